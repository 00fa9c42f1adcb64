// Reading a file of the older family: one record at a time, each checked
// against its length and the sheet before anything is stored. The load mode
// decides what a record does: an open takes everything, a combine only the
// cells (copied, added or subtracted), a name search stops at the name or at
// the first cell, a values load takes the formulas' values instead of their
// code.
#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

#include "base/cellref.h"
#include "calc/engine/valstack.h"
#include "core/files/openfiles.h"
#include "files/records/older.h"
#include "files/records/olderbytes.h"
#include "files/records/views.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "model/cells/formularec.h"
#include "model/cells/store.h"
#include "model/formula/compiler.h"
#include "model/recalc/recalc.h"
#include "model/views/collayout.h"

namespace {

constexpr ErrCode kDamaged = kErrLinkNotWorksheet;
constexpr uint16_t kNone = 0xFFFF;
constexpr uint16_t kCellHead = 5;
constexpr uint16_t kFormulaHead = 15;
constexpr uint16_t kNameBytes = 24;      // name and corners
constexpr uint16_t kFlaggedNameBytes = 25;
constexpr uint16_t kWindowBytes = 32;

class OldReader {
public:
    explicit OldReader(OlderLoad& load) : ld_(load) {}

    ErrCode Run(RecordSource& src) {
        for (;;) {
            uint16_t type = 0, length = 0;
            const uint8_t* body = nullptr;
            bool atEnd = false;
            if (ErrCode e = src.Next(&type, &body, &length, &atEnd)) return e;
            if (atEnd) return kErrContainerRead;  // no end record
            if (length && !body) return kDamaged;
            if (ErrCode e = Dispatch(type, body, length)) return e;
            if (stop_) return kErrOk;
        }
    }

private:
    bool Open() const { return ld_.mode == kOldLoadOpen; }
    bool Combining() const { return ld_.mode == kOldLoadCombine; }
    bool Adding() const { return Combining() && ld_.combine != kOldCombineCopy; }

    ErrCode Dispatch(uint16_t type, const uint8_t* d, uint16_t n) {
        if (type != kOldRecStringResult) {
            pendingFormula_ = kAddrNone;
            afterFormula_ = type == kOldRecFormula;
        }
        switch (type) {
        case kOldRecBegin:
            return kDamaged;  // a second first record
        case kOldRecEnd:
            stop_ = true;
            if (ErrCode e = RunFlush()) return e;
            return Open() ? ApplySettings() : kErrOk;
        case kOldRecRecalcMode:
            if (n < 1) return kDamaged;
            ld_.settings.recalcAutomatic = d[0] != 0;
            return kErrOk;
        case kOldRecRecalcOrder:
            if (n < 1) return kDamaged;
            ld_.settings.recalcOrder = d[0] == 0 ? kRecalcNatural : d[0] == 1 ? kRecalcColumnWise : kRecalcRowWise;
            return kErrOk;
        case kOldRecIterations:
            if (n < 1) return kDamaged;
            ld_.settings.iterations = d[0] ? d[0] : 1;
            return kErrOk;
        case kOldRecProtect:
            if (n < 1) return kDamaged;
            ld_.settings.protect = d[0] != 0;
            return kErrOk;
        case kOldRecLabelPrefix:
            if (n < 1) return kDamaged;
            if (d[0] != '\'' && d[0] != '"' && d[0] != '^') return kErrContainerRead;
            ld_.settings.labelPrefix = static_cast<char>(d[0]);
            return kErrOk;
        case kOldRecActiveRange:
            return ActiveRange(d, n);
        case kOldRecWindow:
        case kOldRecWindow2:
            // The first window gives the sheet its default format and
            // column width; each its cell pointer, top-left cell, titles
            // and its pane's place in the window.
            if (n < kWindowBytes) return kDamaged;
            if (type == kOldRecWindow) {
                windowSeen_ = true;
                ld_.settings.defaultFormat = static_cast<uint8_t>(d[4] & kAttrFormatMask);
                ld_.settings.defaultWidth = d[6];
                if (Open()) {
                    WindowView(d, &ld_.view);
                    ld_.viewRead = true;
                    PanePlace(d, &layout_.panes[0]);
                }
            } else if (Open()) {
                ld_.secondWindow = true;
                ld_.defaultWidth2 = d[6];
                WindowView(d, &ld_.view2);
                PanePlace(d, &layout_.panes[1]);
            }
            return kErrOk;
        case kOldRecSplit:
            // How the window was split follows from the places of the two
            // panes: the byte is only checked for being there.
            return n < 1 ? kDamaged : kErrOk;
        case kOldRecLinkedScroll:
            // A word; a body of its low byte alone reads the same.
            if (n < 1) return kDamaged;
            layout_.scrollTogether = d[0] != 0 || (n >= 2 && d[1] != 0);
            return kErrOk;
        case kOldRecCursorWindow:
            if (n < 1) return kDamaged;
            layout_.activePane = d[0] == 2 ? 2 : 1;
            return kErrOk;
        case kOldRecColumnWidth:
        case kOldRecColumnWidth2:
            if (n < 3 || CodeGetU16(d) > kMaxColumn) return kDamaged;
            if (Open()) (type == kOldRecColumnWidth ? ld_.widths : ld_.widths2)[d[0]] = d[2];
            return kErrOk;
        case kOldRecHidden:
        case kOldRecHidden2:
            if (n < 32) return kDamaged;
            if (Open()) std::memcpy(type == kOldRecHidden ? ld_.hidden : ld_.hidden2, d, 32);
            return kErrOk;
        case kOldRecName:
            return Name(d, n >= kNameBytes, true);
        case kOldRecFlaggedName:
            // The flag follows the corners (byte 24), as the writer puts it.
            return Name(d, n >= kFlaggedNameBytes, n >= kFlaggedNameBytes && d[24] != 0);
        case kOldRecAddin:
            return Addin(d, n);
        case kOldRecBlank:
        case kOldRecInteger:
        case kOldRecNumber:
        case kOldRecLabel:
        case kOldRecFormula:
            return Cell(type, d, n);
        case kOldRecStringResult:
            return StringResult(d, n);
        case kOldRecPassword:
            // The stream unscrambles what follows; the driver checks the word.
            if (n < 2) return kDamaged;
            ld_.passwordCheck = CodeGetU16(d);
            return kErrOk;
        case kOldRecHints:
            return Hints(n, d);
        default:
            // Types past 150 mean nothing; settings without a home in the
            // model are kept.
            return Keep(type, d, n);
        }
    }

    ErrCode Keep(uint16_t type, const uint8_t* d, uint16_t n) {
        for (const OlderKeptType& k : kOldKeptTypes) {
            if (k.type != type) continue;
            if (n < k.least || (k.text && !std::memchr(d, 0, n))) return kDamaged;
            if (!Open()) return kErrOk;
            if (type == 24) ld_.whatIfWord = d[0];
            if (type == 25) ld_.queryWord = d[24];
            if (type == 103) ld_.regressionWord = d[24] ? 1 : 0;
            HeldRecord r;
            r.type = type;
            r.olderFamily = true;
            r.data.assign(d, d + n);
            ld_.kept.push_back(std::move(r));
            return kErrOk;
        }
        return kErrOk;
    }

    // Titles always; the pointer and the top-left cell only when the
    // pointer lies inside the file's range (at or past its base corner).
    // Fields past the sheet are brought back to its edge.
    void WindowView(const uint8_t* d, ViewRecordFields* out) const {
        auto column = [](uint16_t v) { return static_cast<uint8_t>(v > kMaxColumn ? kMaxColumn : v); };
        auto row = [](uint16_t v) { return static_cast<uint16_t>(v > kMaxRow ? kMaxRow : v); };
        ViewRecordFields v;
        uint16_t pc = CodeGetU16(d);
        uint16_t pr = CodeGetU16(d + 2);
        if (pc >= baseColumn_ && pr >= baseRow_) {
            v.pointerColumn = column(static_cast<uint16_t>(pc - baseColumn_));
            v.pointerRow = row(static_cast<uint16_t>(pr - baseRow_));
            v.leftColumn = column(CodeGetU16(d + 12));
            v.topRow = row(CodeGetU16(d + 14));
        }
        v.titleColumns = column(CodeGetU16(d + 16));
        v.titleRows = row(CodeGetU16(d + 18));
        v.firstTitleColumn = column(CodeGetU16(d + 20));
        v.firstTitleRow = row(CodeGetU16(d + 22));
        *out = v;
    }

    // Where a window's pane sits in the window grid; the display fits a
    // place its grid cannot hold.
    static void PanePlace(const uint8_t* d, WindowLayoutPane* out) {
        auto byte = [](uint16_t v) { return static_cast<uint8_t>(v > 255 ? 255 : v); };
        out->sheet = 0;
        out->attribute = byte(CodeGetU16(d + 8));
        out->rows = byte(CodeGetU16(d + 10));
        out->firstColumn = byte(CodeGetU16(d + 24));
        out->firstRow = byte(CodeGetU16(d + 26));
        out->columns = byte(CodeGetU16(d + 28));
    }

    // The end of an open: the window shows one pane, or two when the file
    // has a second window, whose views and column layout go into the
    // second view table. A file without a window record leaves the window
    // as it is.
    ErrCode ApplyWindows() {
        FileId file = FileOfSheet(ld_.sheet);
        if (!windowSeen_ || file < 0) return kErrOk;
        WindowLayoutRecord layout = layout_;
        layout.paneCount = ld_.secondWindow ? 2 : 1;
        if (!ld_.secondWindow) layout.activePane = 1;
        if (ErrCode e = WsWindowLayoutTake(file, ld_.sheet, 1, layout)) return e;
        if (!ld_.secondWindow) return kErrOk;
        if (ErrCode e = WsSheetViewFieldsSet(1, ld_.sheet, ld_.view2)) return e;
        OlderColumnsApply(1, ld_.sheet, ld_.defaultWidth2, ld_.widths2, ld_.hidden2);
        return kErrOk;
    }

    ErrCode ActiveRange(const uint8_t* d, uint16_t n) {
        if (n < 8) return kDamaged;
        uint16_t sc = CodeGetU16(d), sr = CodeGetU16(d + 2), ec = CodeGetU16(d + 4), er = CodeGetU16(d + 6);
        baseColumn_ = (sc <= kMaxColumn && sr <= kMaxRow) ? sc : 0;
        baseRow_ = (sc <= kMaxColumn && sr <= kMaxRow) ? sr : 0;
        if (ec == kNone) return kErrOk;  // nothing declared
        if (ec > kMaxColumn || er > kMaxRow) return kDamaged;
        declared_ = true;
        ld_.activeEndColumn = ec;
        ld_.activeEndRow = er;
        // A combine that cannot take the whole file takes none of it.
        if (Combining()) {
            int lastColumn = std::min<int>(ec, AddrColumn(ld_.sourceEnd)) - AddrColumn(ld_.sourceStart);
            int lastRow = std::min<int>(er, AddrRow(ld_.sourceEnd)) - AddrRow(ld_.sourceStart);
            if (ld_.targetColumn + lastColumn > kMaxColumn || ld_.targetRow + lastRow > kMaxRow)
                return kErrCombineOffSheet;
        }
        return kErrOk;
    }

    ErrCode Name(const uint8_t* d, bool longEnough, bool rangeForm) {
        if (!longEnough) return kDamaged;
        if (!std::memchr(d, 0, kOldNameBytes)) return kDamaged;
        if (d[0] == 0 || Combining()) return kErrOk;
        OlderName name;
        char text[kOldNameBytes];
        if (!OldTextConvert(ld_.textConvert, reinterpret_cast<const char*>(d), text, sizeof text, 0)) return kDamaged;
        name.text = text;
        name.rangeForm = rangeForm;
        uint16_t c[4];
        for (int i = 0; i < 4; ++i) c[i] = CodeGetU16(d + kOldNameBytes + 2 * i);
        if (c[0] != kNone && c[1] != kNone && c[2] != kNone && c[3] != kNone) {
            for (int i = 0; i < 4; i += 2) {
                if (c[i] > kMaxColumn || c[i + 1] > kMaxRow || c[i] < baseColumn_ || c[i + 1] < baseRow_) return kDamaged;
            }
            name.startColumn = static_cast<uint16_t>(c[0] - baseColumn_);
            name.startRow = static_cast<uint16_t>(c[1] - baseRow_);
            name.endColumn = static_cast<uint16_t>(c[2] - baseColumn_);
            name.endRow = static_cast<uint16_t>(c[3] - baseRow_);
        }
        if (ld_.mode == kOldLoadFindName) {
            if (strcasecmp(name.text.c_str(), ld_.soughtName.c_str()) == 0) {
                ld_.nameFound = true;
                ld_.found = name;
                stop_ = true;
            }
            return kErrOk;
        }
        ld_.names.push_back(name);
        return kErrOk;
    }

    ErrCode Addin(const uint8_t* d, uint16_t n) {
        if (n < 3) return kDamaged;
        if (d[0] < kOldAddinFirst || d[0] > kOldAddinLast) return kDamaged;
        const void* nul = std::memchr(d + 2, 0, n - 2u);
        if (!nul) return kDamaged;
        size_t len = static_cast<size_t>(static_cast<const uint8_t*>(nul) - (d + 2));
        if (len == 0 || len > kOldAddinNameMax) return kDamaged;
        ld_.addins.Of(d[0]).assign(reinterpret_cast<const char*>(d + 2), len);
        return kErrOk;
    }

    ErrCode Hints(uint16_t n, const uint8_t* d) {
        // (column, first row, last row) triples: the store grows as cells
        // come, so they are only checked.
        if (n % 6) return kDamaged;
        for (uint16_t i = 0; i < n; i += 6) {
            if (CodeGetU16(d + i) > kMaxColumn || CodeGetU16(d + i + 2) > kMaxRow || CodeGetU16(d + i + 4) > kMaxRow)
                return kDamaged;
        }
        return kErrOk;
    }

    // The cell a record names, in the program's numbering; *skip when a
    // combine does not take it (outside the source box).
    ErrCode Address(const uint8_t* d, CellAddr* out, uint16_t* fileColumn, uint16_t* fileRow, bool* skip) {
        uint16_t col = CodeGetU16(d + 1), row = CodeGetU16(d + 3);
        *skip = false;
        if (col > kMaxColumn || row > kMaxRow) return kDamaged;
        if (declared_ && (col > ld_.activeEndColumn || row > ld_.activeEndRow)) return kDamaged;
        uint32_t c = col, r = row;
        if (Combining()) {
            const CellAddr s = ld_.sourceStart, e = ld_.sourceEnd;
            if (col < AddrColumn(s) || col > AddrColumn(e) || row < AddrRow(s) || row > AddrRow(e)) {
                *skip = true;
                return kErrOk;
            }
            c = c - AddrColumn(s) + ld_.targetColumn;
            r = r - AddrRow(s) + ld_.targetRow;
            if (c > kMaxColumn || r > kMaxRow) return kErrCombineOffSheet;
        }
        *out = AddrMake(c, r, static_cast<uint32_t>(ld_.sheet));
        *fileColumn = col;
        *fileRow = row;
        return kErrOk;
    }

    ErrCode Cell(uint16_t type, const uint8_t* d, uint16_t n) {
        if (n < kCellHead) return kDamaged;
        CellAddr a;
        uint16_t fc, fr;
        bool skip = false;
        if (ErrCode e = Address(d, &a, &fc, &fr, &skip)) return e;
        if (skip) return kErrOk;
        if (ld_.mode == kOldLoadFindName) {
            // Names come before the cells: the search is over.
            stop_ = true;
            return kErrOk;
        }
        if (ErrCode e = Content(type, a, fc, fr, d, n)) return e;
        return RunAdd(a, d[0]);
    }

    ErrCode Content(uint16_t type, CellAddr a, uint16_t fc, uint16_t fr, const uint8_t* d, uint16_t n) {
        const uint8_t* v = d + kCellHead;
        uint16_t left = static_cast<uint16_t>(n - kCellHead);
        switch (type) {
        case kOldRecBlank:
            return kErrOk;  // only its format
        case kOldRecInteger:
            if (left < 2) return kDamaged;
            ValPushInt(static_cast<int16_t>(CodeGetU16(v)));
            return StoreValueOf(a, fc, fr);
        case kOldRecNumber:
            if (left < 8) return kDamaged;
            OldPushNumberField(v);
            return StoreValueOf(a, fc, fr);
        case kOldRecLabel: {
            const void* nul = std::memchr(v, 0, left);
            if (!nul) return kDamaged;
            size_t len = static_cast<size_t>(static_cast<const uint8_t*>(nul) - v);
            if (len > kLabelMaxBytes) return kDamaged;
            if (Adding()) return kErrOk;
            char text[kLabelMaxBytes + 1];
            if (!OldTextConvert(ld_.textConvert, reinterpret_cast<const char*>(v), text, sizeof text, 0))
                return kDamaged;
            bool prefixed = IsPrefix(text[0]);
            return StoreLabel(a, fc, fr, prefixed ? text + 1 : text, prefixed ? text[0] : ld_.settings.labelPrefix);
        }
        default:
            return Formula(a, fc, fr, d, n);
        }
    }

    // The format bytes of cells that follow each other along a row go to
    // the attribute layer as one run. A cell's format byte is the low byte
    // of its attribute word: the format and the protection bit. Opens and
    // copies take them; values, name searches and adding combines do not.
    ErrCode RunAdd(CellAddr a, uint8_t format) {
        if (!(Open() || (Combining() && !Adding()))) return kErrOk;
        // A new sheet's cells are already 0xFF: unformatted and protected.
        if (Open() && format == 0xFF) return RunFlush();
        bool continues = !run_.empty() && AddrSheet(a) == AddrSheet(runStart_) && AddrRow(a) == AddrRow(runStart_) &&
                         AddrColumn(a) == AddrColumn(runStart_) + run_.size();
        if (!continues) {
            if (ErrCode e = RunFlush()) return e;
            runStart_ = a;
        }
        run_.push_back(format);
        return AddrColumn(a) == kMaxColumn ? RunFlush() : kErrOk;
    }
    ErrCode RunFlush() {
        if (run_.empty()) return kErrOk;
        ErrCode e = CellAttrWordsSet(runStart_, static_cast<int>(run_.size()), run_.data(), 0);
        run_.clear();
        return e;
    }

    static bool IsPrefix(char c) { return c == '\'' || c == '"' || c == '^' || c == '\\' || c == '|'; }

    bool HandsOver() const { return ld_.mode == kOldLoadValues && ld_.valuesCell; }

    // Values mode with a receiver: the cell word goes to it, at the cell's
    // address in the file.
    ErrCode HandOver(uint16_t fc, uint16_t fr, CellRef ref) {
        if (!ref) return kErrMemFull;
        return ld_.valuesCell(ld_.valuesContext, AddrMake(fc, fr, 0), ref);
    }

    ErrCode StoreLabel(CellAddr a, uint16_t fc, uint16_t fr, const char* text, char prefix) {
        if (!HandsOver()) return CellStoreText(a, text, prefix);
        size_t len = std::strlen(text);
        FarAddr f = CellDataAlloc(kCellTypeLabel, static_cast<uint32_t>(len + 2), 0);
        if (!f) return kErrMemFull;
        uint8_t* p = CellFarPtr(f);
        p[0] = static_cast<uint8_t>(prefix);
        std::memcpy(p + 1, text, len + 1);
        return HandOver(fc, fr, f);
    }

    // Values mode: the value on top of the value stack, stored or handed
    // over.
    ErrCode StoreValueOf(CellAddr a, uint16_t fc, uint16_t fr) {
        if (!HandsOver()) return StoreValue(a);
        uint8_t tag = ValTopTag();
        if (tag == kTagNumber) {
            FarAddr f = CellDataAlloc(kCellTypeNumber, 10, 0);
            if (!f) {
                ValDrop();
                return kErrMemFull;
            }
            ValPopReal(CellFarPtr(f));
            return HandOver(fc, fr, f);
        }
        ValDrop();
        FarAddr f = CellDataAlloc(kCellTypeSpecial, 2, 0);
        if (!f) return kErrMemFull;
        CodePutU16(CellFarPtr(f), tag == kTagNa ? kSpecialNa : kSpecialErr);
        return HandOver(fc, fr, f);
    }

    // The value on top of the value stack into a cell: stored, or added to
    // (subtracted from) a number or blank cell when combining so.
    ErrCode StoreValue(CellAddr a) {
        if (!Adding()) return CellStoreNumber(a);
        if (ValTopTag() != kTagNumber) {
            ValDrop();
            return kErrOk;
        }
        long double v = ValPopLongDouble();
        long double have = 0;
        uint8_t kind = CellKind(CellRefGet(a));
        if (kind == kCellNumber) {
            CellNumberAt(a, &have);
        } else if (kind != kCellBlank) {
            return kErrOk;  // labels and formulas stay as they are
        }
        ValPushLongDouble(ld_.combine == kOldCombineAdd ? have + v : have - v);
        return CellStoreNumber(a);
    }

    ErrCode Formula(CellAddr a, uint16_t fc, uint16_t fr, const uint8_t* d, uint16_t n) {
        if (n < kFormulaHead) return kDamaged;
        uint16_t codeLength = CodeGetU16(d + 13);
        if (codeLength == 0 || codeLength > n - kFormulaHead) return kDamaged;
        const uint8_t* value = d + 5;
        if (Adding()) {
            // Only a number result is combined.
            uint64_t bits = OldGetU64(value);
            if ((bits & 0xFFF0000000000000ull) == 0x7FF0000000000000ull) return kErrOk;
            OldPushNumberField(value);
            return StoreValue(a);
        }
        if (ld_.mode == kOldLoadValues) {
            pendingFormula_ = a;
            pendingColumn_ = fc;
            pendingRow_ = fr;
            if (OldGetU64(value) == kOldBitsText) return kErrOk;  // the text follows
            OldPushNumberField(value);
            return StoreValueOf(a, fc, fr);
        }
        OlderFormulaPlace place;
        place.version = ld_.version;
        place.cell = a;
        place.fileColumn = fc;
        place.fileRow = fr;
        place.baseColumn = baseColumn_;
        place.baseRow = baseRow_;
        place.combining = Combining();
        place.addins = &ld_.addins;
        place.textConvert = ld_.textConvert;
        uint8_t code[kFormulaCodeBuffer];
        size_t length = 0;
        uint8_t flags = 0;
        if (ErrCode e = OlderFormulaToCode(d + kFormulaHead, codeLength, place, code, &length, &flags)) return e;
        if (ErrCode e = FormulaCellStore(a, code, length, flags)) {
            FormulaCodeRelease(code, length);
            return e;
        }
        FarAddr far = FormulaRecordAt(a);
        if (!far) return kErrMemFull;
        auto* rec = reinterpret_cast<FormulaRecord*>(CellFarPtr(far));
        OldPushNumberField(value);
        uint8_t tag = ValTopTag();
        if (tag == kTagNumber) {
            ValPopReal(rec->value);
        } else {
            ValDrop();
            FormulaValueSetTag(rec->value, tag == kTagNa ? kFormulaValueNa : kFormulaValueErr);
        }
        pendingFormula_ = a;
        return kErrOk;
    }

    // The text result of the formula just read.
    ErrCode StringResult(const uint8_t* d, uint16_t n) {
        // The text follows the cell head of the formula. Earlier builds
        // wrote the text alone; such a record has no NUL at byte 2 unless
        // it is a two-character text, three bytes long in all.
        if (n > kCellHead && d[2] == 0) {
            d += kCellHead;
            n = static_cast<uint16_t>(n - kCellHead);
        }
        const void* nul = n ? std::memchr(d, 0, n) : nullptr;
        if (!nul) return kDamaged;
        size_t len = static_cast<size_t>(static_cast<const uint8_t*>(nul) - d) + 1;
        if (len > kLabelMaxBytes) return kDamaged;
        if (!afterFormula_) return kDamaged;  // no formula before it
        afterFormula_ = false;
        if (pendingFormula_ == kAddrNone) return kErrOk;  // its formula was not taken
        CellAddr a = pendingFormula_;
        pendingFormula_ = kAddrNone;
        char text[kLabelMaxBytes + 1];
        if (!OldTextConvert(ld_.textConvert, reinterpret_cast<const char*>(d), text, sizeof text, 0)) return kDamaged;
        len = std::strlen(text) + 1;
        if (ld_.mode == kOldLoadValues) return StoreLabel(a, pendingColumn_, pendingRow_, text, '\'');
        FarAddr far = FormulaRecordAt(a);
        if (!far) return kDamaged;
        FarAddr t = CellHeapAlloc(0x30, static_cast<uint32_t>(len));
        if (!t) return kErrMemFull;
        std::memcpy(CellFarPtr(t), text, len);
        auto* rec = reinterpret_cast<FormulaRecord*>(CellFarPtr(far));
        FormulaValueSetTag(rec->value, kFormulaValueText);
        CodePutU32(rec->value, t);
        CodePutU16(rec->value + 4, static_cast<uint16_t>(len));
        return kErrOk;
    }

    ErrCode ApplySettings() {
        const OlderSettings& s = ld_.settings;
        RecalcSetAutomatic(s.recalcAutomatic);
        RecalcSetOrder(s.recalcOrder);
        RecalcSetIterations(s.iterations);
        if (ErrCode e = SheetLabelPrefixSet(ld_.sheet, s.labelPrefix)) return e;
        if (windowSeen_) {
            if (ErrCode e = SheetDefaultSet(ld_.sheet, kAttrFormatMask, s.defaultFormat)) return e;
        }
        if (ErrCode e = SheetProtectSet(ld_.sheet, s.protect)) return e;
        return ApplyWindows();
    }

    OlderLoad& ld_;
    bool stop_ = false;
    bool declared_ = false;
    uint16_t baseColumn_ = 0, baseRow_ = 0;
    CellAddr pendingFormula_ = kAddrNone;
    uint16_t pendingColumn_ = 0, pendingRow_ = 0;
    bool afterFormula_ = false;
    bool windowSeen_ = false;
    WindowLayoutRecord layout_;
    CellAddr runStart_ = kAddrNone;
    std::vector<AttrWord> run_;
};

}  // namespace

void OlderColumnsApply(int table, int sheet, uint8_t defaultWidth, const uint8_t widths[256], const uint8_t hidden[32]) {
    ColumnLayout v;
    if (!ColumnLayoutOf(table, sheet, &v)) return;
    ColRecReadDefault(v, &defaultWidth, 1);
    uint8_t body[512];
    size_t n = 0;
    for (int c = 0; c < 256; ++c) {
        if (!widths[c]) continue;
        body[n++] = static_cast<uint8_t>(c);
        body[n++] = widths[c];
    }
    ColRecReadWidths(v, 0, body, n);
    n = 0;
    for (int c = 0; c < 256; ++c)
        if (hidden[c / 8] & (1 << (c % 8))) body[n++] = static_cast<uint8_t>(c);
    ColRecReadHidden(v, 0, body, n);
}

ErrCode OlderFileRead(RecordSource& src, OlderLoad& load) {
    if (load.sheet < 0 || load.sheet > kMaxSheet) return kErrBadRef;
    OldReader r(load);
    return r.Run(src);
}
