// Writing one sheet as a file of the older family. The records go out in
// the order the family's readers expect: first record, password record,
// active range, cell-store hints, settings, the split (with two windows),
// each window with its column widths, the cursor window, names, add-in
// declarations, cells, formatted empty cells, end record.
// Whatever the family cannot hold is left out or cut, and the save's
// warning word says so; a formula it cannot hold whole fails the save
// before the first record is written.
#include <cstring>
#include <string>

#include "base/cellref.h"
#include "calc/engine/real80.h"
#include "core/files/openfiles.h"
#include "core/files/wsversion.h"
#include "core/text/tmbcs.h"
#include "files/records/older.h"
#include "files/records/olderbytes.h"
#include "files/records/views.h"
#include "model/attrs/attrs.h"
#include "model/attrs/rowheights.h"
#include "model/attrs/stylepool.h"
#include "model/cells/entry.h"
#include "model/cells/formularec.h"
#include "model/cells/store.h"
#include "model/numbers/intl.h"
#include "model/recalc/recalc.h"
#include "model/views/collayout.h"

namespace {

// Labels of the family hold at most this many bytes with their prefix.
constexpr size_t kOldLabelMax = 240;
constexpr uint8_t kFormatDefault = 0xFF;  // the sheet's format, protected
constexpr uint16_t kNoDefaultFont = 32;   // the display's default font
constexpr uint16_t kNoFontAttrs = 255;
constexpr int kStyleCurrencyByte = 12;

uint64_t DoubleBits(long double v) {
    double d = static_cast<double>(v);
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return bits;
}

long double Real10(const uint8_t* p) { return X80ToLd(X80FromBytes(p)); }

class OldWriter {
public:
    OldWriter(RecordSink& sink, uint16_t version, OlderSave& save) : sink_(sink), version_(version), sv_(save) {}

    ErrCode Run() {
        if (!WsVersionIsOlder(version_)) return kErrOlderCannotExpress;
        if (sv_.sheet < 0 || sv_.sheet > kMaxSheet) return kErrBadRef;
        start_ = sv_.start == kAddrNone ? AddrMake(0, 0, static_cast<uint32_t>(sv_.sheet)) : sv_.start;
        if (AddrSheet(start_) != sv_.sheet) return kErrBadRef;
        end_ = sv_.end;
        if (end_ == kAddrNone) {
            // The cells and the formatted cells around them.
            int col = -1;
            empty_ = SheetUsedExtent(sv_.sheet, &col) < 0 && SheetLastAttrRow(sv_.sheet, sv_.sheet) < 0;
            end_ = empty_ ? start_ : ActiveAreaEnd(start_, 0, true);
        }
        if (AddrSheet(end_) != sv_.sheet) return kErrBadRef;
        if (AddrColumn(end_) < AddrColumn(start_) || AddrRow(end_) < AddrRow(start_)) empty_ = true;

        // Every formula first: the add-ins they need are declared before
        // the cells, and a formula the family cannot hold stops the save
        // before anything is written.
        converting_ = true;
        if (ErrCode e = Cells()) return e;
        converting_ = false;
        SheetLook();
        Windows();

        OldBody b;
        b.U16(version_);
        if (ErrCode e = Put(kOldRecBegin, b)) return e;
        if (sv_.passwordCheck) {
            OldBody p;
            p.U16(sv_.passwordCheck);
            if (ErrCode e = Put(kOldRecPassword, p)) return e;
        }
        if (ErrCode e = ActiveRange()) return e;
        if (ErrCode e = Hints()) return e;
        if (ErrCode e = Settings()) return e;
        if (ErrCode e = Split()) return e;
        if (ErrCode e = Window(kOldRecWindow, sv_.view, sv_.defaultWidth, 0)) return e;
        if (ErrCode e = Widths(kOldRecColumnWidth, kOldRecHidden, sv_.widths, sv_.hidden)) return e;
        if (two_) {
            if (ErrCode e = Window(kOldRecWindow2, view2_, defaultWidth2_, 1)) return e;
            if (ErrCode e = Widths(kOldRecColumnWidth2, kOldRecHidden2, widths2_, hidden2_)) return e;
            if (ErrCode e = PutByte(kOldRecCursorWindow, layout_.activePane == 2 ? 2 : 1)) return e;
        }
        if (ErrCode e = Names()) return e;
        if (ErrCode e = Addins()) return e;
        if (ErrCode e = Kept()) return e;
        if (ErrCode e = Cells()) return e;
        if (ErrCode e = Blanks()) return e;
        return sink_.Put(kOldRecEnd, nullptr, 0);
    }

private:
    ErrCode Put(uint16_t type, const OldBody& b) {
        return sink_.Put(type, b.b.data(), static_cast<uint16_t>(b.b.size()));
    }
    ErrCode PutByte(uint16_t type, uint8_t v) {
        OldBody b;
        b.U8(v);
        return Put(type, b);
    }
    void Drop() { sv_.warning = kErrSaveDropped; }

    // What the family has no record for: a zero label, rows of their own
    // height, a default font other than the display's. Cells with a style
    // are found as they are written.
    void SheetLook() {
        if (SheetAttrTextGet(sv_.sheet, nullptr, 0)) Drop();
        if (SheetDefaultFontId(sv_.sheet) != kNoDefaultFont || SheetDefaultFontAttrs(sv_.sheet) != kNoFontAttrs) Drop();
        uint16_t standard = SheetDefaultRowHeight(sv_.sheet);
        for (int r = 0; r <= kMaxRow && !sv_.warning; ++r)
            if ((RowHeightGet(sv_.sheet, r) & 0xFF) != standard) Drop();
    }

    // Whether an attribute word carries more than the family's format
    // byte: a style beyond the default currency of a currency format.
    bool Styled(AttrWord w) const {
        if (!AttrStyleIndex(w)) return false;
        uint8_t rec[kStyleRecordSize];
        AttrWordStyleGet(sv_.sheet, w, rec);
        for (int i = 0; i < kStyleRecordSize; ++i) {
            if (i == kStyleCurrencyByte) {
                if (rec[i] && rec[i] != IntlDefaultCurrency()) return true;
            } else if (rec[i]) {
                return true;
            }
        }
        return false;
    }

    ErrCode ActiveRange() {
        OldBody b;
        b.U16(0);
        b.U16(0);
        b.U16(empty_ ? 0 : static_cast<uint16_t>(AddrColumn(end_) - AddrColumn(start_)));
        b.U16(empty_ ? 0 : static_cast<uint16_t>(AddrRow(end_) - AddrRow(start_)));
        return Put(kOldRecActiveRange, b);
    }

    // For every column with cells, its first and last row: a reader can
    // make room for a column at once.
    ErrCode Hints() {
        if (empty_) return kErrOk;
        OldBody b;
        for (uint32_t c = AddrColumn(start_); c <= AddrColumn(end_); ++c) {
            CellAddr first = AddrMake(c, AddrRow(start_), AddrSheet(start_));
            CellAddr last = AddrMake(c, AddrRow(end_), AddrSheet(start_));
            if (!ColumnNextCell(&first, kFilterStored) || AddrRow(first) > AddrRow(end_)) continue;
            if (!ColumnPrevCell(&last, kFilterStored)) continue;
            b.U16(static_cast<uint16_t>(c - AddrColumn(start_)));
            b.U16(static_cast<uint16_t>(AddrRow(first) - AddrRow(start_)));
            b.U16(static_cast<uint16_t>(AddrRow(last) - AddrRow(start_)));
        }
        return b.b.empty() ? kErrOk : Put(kOldRecHints, b);
    }

    ErrCode Settings() {
        uint16_t iterations = RecalcGetIterations();
        if (ErrCode e = PutByte(kOldRecIterations, static_cast<uint8_t>(iterations > 255 ? 255 : iterations))) return e;
        if (ErrCode e = PutByte(kOldRecRecalcMode, RecalcIsAutomatic() ? 255 : 0)) return e;
        uint8_t order = RecalcGetOrder();
        if (ErrCode e = PutByte(kOldRecRecalcOrder, order == kRecalcNatural ? 0 : order == kRecalcColumnWise ? 1 : 255))
            return e;
        bool protect = (SheetAttrDefault(sv_.sheet) & kAttrProtected) != 0;
        if (ErrCode e = PutByte(kOldRecProtect, protect ? 255 : 0)) return e;
        char prefix = SheetLabelPrefix(sv_.sheet);
        if (prefix != '\'' && prefix != '"' && prefix != '^') {
            prefix = '\'';
            Drop();
        }
        return PutByte(kOldRecLabelPrefix, static_cast<uint8_t>(prefix));
    }

    // The window of a whole save: one pane, or a window split in two,
    // whose second pane shows the sheet's view of the second view table
    // with its own column layout. A perspective and a zoomed pane have no
    // form here: the window goes as one pane, or unzoomed.
    void Windows() {
        FileId file = FileOfSheet(sv_.sheet);
        int first = 0, last = -1;
        if (sv_.start != kAddrNone || file < 0 || !FileSheetRange(file, &first, &last)) return;
        layout_ = WsWindowLayoutOf(file, first, last);
        if (layout_.paneCount > 2) Drop();
        two_ = layout_.paneCount == 2;
        if (!two_) return;
        if (layout_.flag6) Drop();
        if (!WsSheetViewFieldsGet(1, sv_.sheet, &view2_)) view2_ = sv_.view;
        if (!OlderColumnsCollect(1, sv_.sheet, &defaultWidth2_, widths2_, hidden2_)) {
            defaultWidth2_ = sv_.defaultWidth;
            std::memcpy(widths2_, sv_.widths, sizeof widths2_);
            std::memcpy(hidden2_, sv_.hidden, sizeof hidden2_);
        }
    }

    // With two windows: side by side (1) when both panes start on the same
    // row of the window, else one above the other (255); and whether they
    // scroll together, as a word. A window of one pane has no split record,
    // and no scrolling record unless its scrolling is linked (a reader
    // takes both as off).
    ErrCode Split() {
        if (two_) {
            bool sideBySide = layout_.panes[0].firstRow == layout_.panes[1].firstRow;
            if (ErrCode e = PutByte(kOldRecSplit, sideBySide ? 1 : 255)) return e;
        } else if (!layout_.scrollTogether) {
            return kErrOk;
        }
        OldBody b;
        b.U16(layout_.scrollTogether ? 255 : 0);
        return Put(kOldRecLinkedScroll, b);
    }

    // A window record: the sheet's cell pointer, top-left cell and titles
    // in this window, where its pane sits (the family's usual place with
    // one window), and the sheet's default format and column width.
    ErrCode Window(uint16_t type, const ViewRecordFields& v, uint8_t defaultWidth, int pane) {
        OldBody b;
        b.Zeros(32);
        auto put = [&](size_t at, int value) {
            uint16_t w = static_cast<uint16_t>(value < 0 ? 0 : value);
            b.b[at] = static_cast<uint8_t>(w);
            b.b[at + 1] = static_cast<uint8_t>(w >> 8);
        };
        int column = static_cast<int>(AddrColumn(start_));
        int row = static_cast<int>(AddrRow(start_));
        put(0, v.pointerColumn - column);
        put(2, v.pointerRow - row);
        put(12, v.leftColumn - column);
        put(14, v.topRow - row);
        put(16, v.titleColumns);
        put(18, v.titleRows);
        put(20, v.firstTitleColumn - column);
        put(22, v.firstTitleRow - row);
        b.b[4] = static_cast<uint8_t>(SheetAttrDefault(sv_.sheet) & kAttrFormatMask);
        b.b[6] = defaultWidth;
        WindowLayoutPane place;
        place.attribute = 8;
        place.rows = 20;
        place.columns = 72;
        place.firstColumn = 4;
        place.firstRow = 4;
        if (two_) place = layout_.panes[pane];
        put(8, place.attribute);
        put(10, place.rows);
        put(24, place.firstColumn);
        put(26, place.firstRow);
        put(28, place.columns);
        return Put(type, b);
    }

    ErrCode Widths(uint16_t widthType, uint16_t hiddenType, const uint8_t* widths, const uint8_t* hidden) {
        bool anyHidden = false;
        for (int c = AddrColumn(start_); c <= kMaxColumn; ++c) {
            int fc = c - AddrColumn(start_);
            if (hidden[c / 8] & (1 << (c % 8))) anyHidden = true;
            if (!widths[c]) continue;
            OldBody b;
            b.U16(static_cast<uint16_t>(fc));
            b.U8(widths[c]);
            if (ErrCode e = Put(widthType, b)) return e;
        }
        if (!anyHidden) return kErrOk;
        OldBody b;
        b.Zeros(32);
        for (int c = AddrColumn(start_); c <= kMaxColumn; ++c) {
            int fc = c - AddrColumn(start_);
            if (hidden[c / 8] & (1 << (c % 8))) b.b[static_cast<size_t>(fc / 8)] |= static_cast<uint8_t>(1 << (fc % 8));
        }
        return Put(hiddenType, b);
    }

    // Named ranges: 16 bytes of name, the corners, and a flag byte (1 for a
    // range, 0 for a single cell) right behind them.
    ErrCode Names() {
        for (const OlderName& n : sv_.names) {
            char text[kOldNameBytes];
            if (n.text.empty() || !OldTextConvert(sv_.textConvert, n.text.c_str(), text, sizeof text, 1)) {
                Drop();
                continue;
            }
            size_t textLength = std::strlen(text);
            uint16_t c[4] = {0xFFFF, 0, 0xFFFF, 0};
            if (!n.IsUndefined()) {
                int sc = n.startColumn - AddrColumn(start_), sr = n.startRow - AddrRow(start_);
                int ec = n.endColumn - AddrColumn(start_), er = n.endRow - AddrRow(start_);
                if (sc < 0 || sr < 0 || ec < 0 || er < 0 || n.endColumn > kMaxColumn || n.endRow > kMaxRow) {
                    Drop();  // outside what is saved
                    continue;
                }
                c[0] = static_cast<uint16_t>(sc);
                c[1] = static_cast<uint16_t>(sr);
                c[2] = static_cast<uint16_t>(ec);
                c[3] = static_cast<uint16_t>(er);
            }
            OldBody b;
            b.Bytes(text, textLength);
            b.Zeros(kOldNameBytes - textLength);
            for (uint16_t w : c) b.U16(w);
            bool range = n.rangeForm || c[0] != c[2] || c[1] != c[3];
            b.U8(range ? 1 : 0);
            if (ErrCode e = Put(kOldRecFlaggedName, b)) return e;
        }
        return kErrOk;
    }

    ErrCode Kept() {
        for (const std::vector<HeldRecord>* made : {&sv_.print, &sv_.charts})
            for (const HeldRecord& r : *made)
                if (ErrCode e = sink_.Put(r.type, r.data.data(), static_cast<uint16_t>(r.data.size()))) return e;
        if (!sv_.kept) return kErrOk;
        for (const HeldRecord& r : *sv_.kept) {
            if (!r.olderFamily) continue;
            if (ErrCode e = sink_.Put(r.type, r.data.data(), static_cast<uint16_t>(r.data.size()))) return e;
        }
        return kErrOk;
    }

    ErrCode Addins() {
        for (int op = kOldAddinFirst; op <= kOldAddinLast; ++op) {
            const std::string& name = addins_.Of(static_cast<uint8_t>(op));
            if (name.empty()) continue;
            OldBody b;
            b.U8(static_cast<uint8_t>(op));
            b.U8(0);
            b.Bytes(name.data(), name.size());
            b.U8(0);
            if (ErrCode e = Put(kOldRecAddin, b)) return e;
        }
        return kErrOk;
    }

    ErrCode Cells() {
        if (empty_) return kErrOk;
        return static_cast<ErrCode>(RangeForEachStored(start_, end_, kFilterStored, CellThunk, this));
    }
    static int CellThunk(void* ctx, CellAddr a, CellRef ref) { return static_cast<OldWriter*>(ctx)->Cell(a, ref); }

    // Empty cells with a format of their own, row by row.
    ErrCode Blanks() {
        if (empty_) return kErrOk;
        int first = AddrColumn(start_), n = AddrColumn(end_) - first + 1;
        AttrWord words[kMaxColumn + 1];
        for (uint32_t r = AddrRow(start_); r <= AddrRow(end_); ++r) {
            CellAddr row = AddrMake(static_cast<uint32_t>(first), r, AddrSheet(start_));
            CellAttrRunGet(row, n, words);
            for (int i = 0; i < n; ++i) {
                if (!sv_.warning && Styled(words[i])) Drop();
                if ((words[i] & 0xFF) == kFormatDefault) continue;
                CellAddr a = row + static_cast<CellAddr>(i) * 0x1000000u;
                if (!CellRefIsEmpty(CellRefGet(a))) continue;
                OldBody b;
                Head(b, a);
                if (ErrCode e = Put(kOldRecBlank, b)) return e;
            }
        }
        return kErrOk;
    }

    // A cell's format byte: the low byte of its attribute word.
    void Head(OldBody& b, CellAddr a) {
        AttrWord w = CellAttrWordGet(a);
        if (!sv_.warning && Styled(w)) Drop();
        b.U8(static_cast<uint8_t>(w & 0xFF));
        b.U16(static_cast<uint16_t>(AddrColumn(a) - AddrColumn(start_)));
        b.U16(static_cast<uint16_t>(AddrRow(a) - AddrRow(start_)));
    }

    ErrCode Cell(CellAddr a, CellRef ref) {
        uint8_t kind = CellKind(ref);
        if (converting_) return kind == kCellFormula && sv_.formulas ? Formula(a, nullptr) : kErrOk;
        switch (kind) {
        case kCellLabel:
            return Label(a, kOldRecLabel, LabelPrefixAt(a), TextCellAt(a));
        case kCellNumber: {
            long double v = 0;
            CellNumberAt(a, &v);
            return Number(a, v);
        }
        case kCellErr:
        case kCellNa:
            return Special(a, kind == kCellErr ? kOldBitsErr : kOldBitsNa);
        case kCellFormula:
            return sv_.formulas ? Formula(a, &ref) : FormulaValue(a);
        default:
            return kErrOk;
        }
    }

    ErrCode Label(CellAddr a, uint16_t type, char prefix, const char* text) {
        if (!text) return kErrOk;
        OldBody b;
        // A formula's string result carries the cell head of its formula.
        Head(b, a);
        if (type == kOldRecLabel) b.U8(static_cast<uint8_t>(prefix ? prefix : '\''));
        size_t room = type == kOldRecLabel ? kOldLabelMax - 1 : kLabelMaxBytes;
        std::string kept(text);
        if (kept.size() > room) {
            // Cut at a whole character: a lead byte without its trail would
            // read back as another character.
            kept.resize(static_cast<size_t>(TmbcsCharStart(text, text + room) - text));
            Drop();
        }
        char converted[kLabelMaxBytes + 1];
        if (!OldTextConvert(sv_.textConvert, kept.c_str(), converted, sizeof converted, 1)) {
            converted[0] = 0;
            Drop();
        }
        size_t len = std::strlen(converted);
        if (len > room) {
            len = room;
            Drop();
        }
        b.Bytes(converted, len);
        b.U8(0);
        return Put(type, b);
    }

    ErrCode Number(CellAddr a, long double v) {
        OldBody b;
        Head(b, a);
        if (v >= -32768.0L && v <= 32767.0L && v == static_cast<long double>(static_cast<int16_t>(v))) {
            b.U16(static_cast<uint16_t>(static_cast<int16_t>(v)));
            return Put(kOldRecInteger, b);
        }
        b.U64(DoubleBits(v));
        return Put(kOldRecNumber, b);
    }

    ErrCode Special(CellAddr a, uint64_t bits) {
        OldBody b;
        Head(b, a);
        b.U64(bits);
        return Put(kOldRecNumber, b);
    }

    // A formula's record, with its text result in a record of its own. In
    // the first pass (no ref) only its conversion is made.
    ErrCode Formula(CellAddr a, const CellRef* ref) {
        size_t length = 0;
        const uint8_t* code = FormulaCodeAt(a, &length);
        if (!code) return kErrOk;
        OlderFormulaPlace place;
        place.version = version_;
        place.cell = a;
        place.fileColumn = static_cast<uint16_t>(AddrColumn(a) - AddrColumn(start_));
        place.fileRow = static_cast<uint16_t>(AddrRow(a) - AddrRow(start_));
        place.textConvert = sv_.textConvert;
        uint8_t bytes[kOldFormulaFileMax];
        size_t written = 0;
        uint16_t warning = 0;
        if (ErrCode e = OlderFormulaFromCode(code, length, place, &addins_, bytes, sizeof bytes, &written, &warning))
            return e;
        if (warning) Drop();
        if (!ref) return kErrOk;
        const auto* rec = reinterpret_cast<const FormulaRecord*>(CellFarPtr(FormulaRecordAt(a)));
        const char* text = nullptr;
        uint8_t tag = FormulaValueKind(rec, &text);
        OldBody b;
        Head(b, a);
        switch (tag) {
        case 1: b.U64(DoubleBits(Real10(rec->value))); break;
        case kFormulaValueText: b.U64(kOldBitsText); break;
        case kFormulaValueErr: b.U64(kOldBitsErr); break;
        case kFormulaValueNa: b.U64(kOldBitsNa); break;
        default: b.U64(0); break;  // not computed yet
        }
        b.U16(static_cast<uint16_t>(written));
        b.Bytes(bytes, written);
        if (ErrCode e = Put(kOldRecFormula, b)) return e;
        if (tag == kFormulaValueText && text) return Label(a, kOldRecStringResult, 0, text);
        return kErrOk;
    }

    // A formula written as its value (the extract-values saves).
    ErrCode FormulaValue(CellAddr a) {
        const auto* rec = reinterpret_cast<const FormulaRecord*>(CellFarPtr(FormulaRecordAt(a)));
        const char* text = nullptr;
        switch (FormulaValueKind(rec, &text)) {
        case 1: return Number(a, Real10(rec->value));
        case kFormulaValueText: return Label(a, kOldRecLabel, '\'', text);
        case kFormulaValueErr: return Special(a, kOldBitsErr);
        case kFormulaValueNa: return Special(a, kOldBitsNa);
        default: return kErrOk;
        }
    }

    RecordSink& sink_;
    uint16_t version_;
    OlderSave& sv_;
    CellAddr start_ = 0, end_ = 0;
    bool empty_ = false;
    bool converting_ = false;
    OlderAddins addins_;
    // The window (Windows()).
    WindowLayoutRecord layout_;
    bool two_ = false;
    ViewRecordFields view2_;
    uint8_t defaultWidth2_ = 9;
    uint8_t widths2_[256] = {};
    uint8_t hidden2_[32] = {};
};

}  // namespace

bool OlderColumnsCollect(int table, int sheet, uint8_t* defaultWidth, uint8_t widths[256], uint8_t hidden[32]) {
    ColumnLayout v;
    if (!ColumnLayoutOf(table, sheet, &v)) return false;
    *defaultWidth = *v.defaultWidth;
    for (int c = 0; c < 256; ++c) {
        if (ColExplicit(v, c)) widths[c] = v.widths[c] ? v.widths[c] : v.savedWidths[c];
        if (!v.widths[c]) hidden[c / 8] = static_cast<uint8_t>(hidden[c / 8] | (1 << (c % 8)));
    }
    return true;
}

ErrCode OlderFileWrite(RecordSink& sink, uint16_t version, OlderSave& save) {
    save.warning = 0;
    OldWriter w(sink, version, save);
    return w.Run();
}
