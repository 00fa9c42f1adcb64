// The current family's record handlers and writers.
#include "files/records/current.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <vector>
#include <strings.h>

#include "core/files/links.h"
#include "core/files/wsversion.h"
#include "base/bytecode.h"
#include "calc/engine/numeric.h"
#include "calc/engine/valstack.h"
#include "display/state/state.h"
#include "files/records/charthooks.h"
#include "files/records/held.h"
#include "files/records/names.h"
#include "files/records/views.h"
#include "model/attrs/filerecs.h"
#include "model/cells/entry.h"
#include "model/cells/formularec.h"
#include "model/cells/refnode.h"
#include "model/cells/store.h"
#include "model/formula/compiler.h"
#include "model/formula/filecode.h"
#include "model/recalc/recalc.h"
#include "model/views/collayout.h"
#include "print/settings.h"

namespace {

// Tags of type-27 records that belong to subsystems not built yet
// (external links, add-in loads, print settings); they are held for the
// file.
bool HeldTag(uint16_t tag) {
    return tag == 19000 || tag == 19001 || tag == 25001 || (tag >= 10800 && tag <= 10810);
}

// A formula of an opened file reads only the file's own sheets. A reference
// past them (a range extract keeps the references that leave its sheets)
// would land on a sheet of another file: it becomes an error reference, a
// range an invalid one; true when one was. References through a link keep
// the linked file's numbering.
bool OperandsOffSheetsToErrors(uint8_t* code, size_t length, int first, int last) {
    const uint8_t* end = code + length;
    auto inside = [first, last](CellAddr a) {
        int sheet = static_cast<int>(AddrSheet(a));
        return sheet >= first && sheet <= last;
    };
    bool changed = false;
    uint8_t op = 0;
    for (const uint8_t* at = FormulaNextOperand(code, end, &op); at != nullptr && op != kOpEnd;
         at = FormulaNextOperand(at, end, &op)) {
        uint8_t* p = code + (at - code);
        if (op == kOpCell && p + 5 <= end && !inside(CodeGetU32(p + 1))) {
            *p = kOpErrRef;
            changed = true;
        }
        if (op == kOpRange && p + 5 <= end) {
            FarAddr node = CodeGetU32(p + 1);
            if (RefNodeKind(node) == kNodeFormulaRange && !LinkIdIsLink(RefNodeFileId(node))) {
                const uint8_t* n = CellFarPtr(node);
                if (!inside(CodeGetU32(n + 2)) || !inside(CodeGetU32(n + 6))) {
                    RefNodeFree(node);
                    *p = kOpInvalidRef;
                    CodePutU32(p + 1, 0);
                    changed = true;
                }
            }
        }
        at = FormulaTokenEnd(at, end);
        if (at == nullptr) break;
    }
    return changed;
}

bool IsLabelPrefix(char c) { return c == '\'' || c == '"' || c == '^' || c == '\\' || c == '|'; }

long double Real10(const uint8_t* p) {
    long double v = 0;
    std::memcpy(&v, p, 10);
    return v;
}

// A value-mode cell word, owned by the receiver.
CellRef NumberRef(long double v) {
    FarAddr f = CellDataAlloc(kCellTypeNumber, 10, 0);
    if (f) std::memcpy(CellFarPtr(f), &v, 10);
    return f;
}
CellRef SpecialRef(uint16_t code) {
    FarAddr f = CellDataAlloc(kCellTypeSpecial, 2, 0);
    if (f) CodePutU16(CellFarPtr(f), code);
    return f;
}
CellRef LabelRef(const char* text, char prefix) {
    size_t len = strnlen(text, kLabelMaxBytes - 1);
    FarAddr f = CellDataAlloc(kCellTypeLabel, static_cast<uint32_t>(len + 2), 0);
    if (!f) return 0;
    uint8_t* d = CellFarPtr(f);
    d[0] = static_cast<uint8_t>(prefix);
    std::memcpy(d + 1, text, len);
    d[len + 1] = 0;
    return f;
}

ErrCode ValuesEnter(WsLoad& load, CellAddr a, CellRef ref) {
    if (!ref) return kErrMemFull;
    if (!load.valuesCell) {
        CellDataFree(ref);
        return kErrOk;
    }
    return load.valuesCell(load.valuesContext, a, ref);
}

// The packed forms a file may hold with a power-of-two scale whose
// mantissa makes a whole number: stored as the integer form. A zero keeps
// the zero's own form, as typing 0 stores it (the word 0 would mean "no
// exact packed form"), so a reopened book saves to the bytes it came from.
uint16_t PackedFromFile(uint16_t w) {
    int16_t s = static_cast<int16_t>(w);
    uint16_t p = w;
    if ((w & 0x3FF) == 0x00F) p = static_cast<uint16_t>(s >> 9);
    if ((w & 0x3FF) == 0x00D) p = static_cast<uint16_t>(s >> 7);
    return p ? p : kPackedZero;
}

long double PackedValue(uint16_t w) {
    ValPushPacked(w);
    return ValPopLongDouble();
}

// The value bytes of a formula record: 1 number (*v set), 192 ERR, 208 NA,
// 224 a text that follows, 0 none. A real whose bits are no number (an
// infinity or a NaN, which only a damaged file holds) is ERR.
uint8_t FileValueKind(const uint8_t* p, long double* v) {
    if (FormulaValueIsNumber(p)) {
        *v = Real10(p);
        return std::isfinite(*v) ? 1 : kFormulaValueErr;
    }
    return p[7];
}

// The text constants of a formula read from a file in another set, in the
// program's set (code of kFormulaCodeBuffer bytes, converted in place).
// False when the converted code would not fit.
bool CodeStringsToProgramSet(const WsLoad& load, uint8_t* code, size_t* length) {
    uint8_t out[kFormulaCodeBuffer];
    size_t n = 0;
    const uint8_t* end = code + *length;
    const uint8_t* p = code;
    while (p && p < end && *p != kOpEnd) {
        const uint8_t* next = FormulaTokenEnd(p, end);
        if (!next) return false;
        if (*p == kOpString) {
            char text[kFileStringMax * 3 + 1];
            WsFileTextConvert(load.charSet, reinterpret_cast<const char*>(p + 1), text, sizeof text, kWsTextRead);
            size_t t = std::strlen(text) + 1;
            if (n + 1 + t > sizeof out) return false;
            out[n++] = kOpString;
            std::memcpy(out + n, text, t);
            n += t;
        } else {
            size_t t = static_cast<size_t>(next - p);
            if (n + t > sizeof out) return false;
            std::memcpy(out + n, p, t);
            n += t;
        }
        p = next;
    }
    // The end opcode, and the formula's note behind it.
    if (p && p < end) {
        out[n++] = *p++;
        if (p < end && std::memchr(p, 0, static_cast<size_t>(end - p))) {
            char note[kFormulaCodeBuffer];
            WsFileTextConvert(load.charSet, reinterpret_cast<const char*>(p), note, sizeof note, kWsTextRead);
            size_t t = std::strlen(note) + 1;
            if (n + t > sizeof out) return false;
            std::memcpy(out + n, note, t);
            n += t;
        }
    }
    std::memcpy(code, out, n);
    *length = n;
    return true;
}

ErrCode ReadCell(WsLoad& load, uint16_t type, const uint8_t* data, uint16_t length) {
    if (length < 4) return kErrLinkNotWorksheet;
    if (load.mode == kLoadFindName) {
        load.stop = true;   // names come before the cells
        return kErrOk;
    }
    ErrCode e = kErrOk;
    CellAddr a = WsAddrTranslateCell(load, CodeGetU32(data), &e);
    if (e || a == kAddrNone) return e;
    bool values = load.mode == kLoadValues;
    bool arithmetic = load.mode == kLoadCombine && (load.combine == kCombineAdd || load.combine == kCombineSubtract);
    switch (type) {
    case kRecCellErr:
    case kRecCellNa: {
        uint16_t code = type == kRecCellErr ? kSpecialErr : kSpecialNa;
        return values ? ValuesEnter(load, a, SpecialRef(code)) : WsCellStoreSpecial(load, a, code);
    }
    case kRecCellLabel: {
        char converted[kLabelMaxBytes + 1];
        bool cut = false;
        const char* text = WsLoadText(load, data, length, 4, converted, sizeof converted, &cut);
        if (!text) return kErrLinkNotWorksheet;
        if (cut) load.textCut = kErrTextTooLong;
        char prefix = IsLabelPrefix(text[0]) ? text[0] : '\'';
        const char* body = IsLabelPrefix(text[0]) ? text + 1 : text;
        if (values) return ValuesEnter(load, a, LabelRef(body, prefix));
        if (arithmetic) return kErrOk;
        return CellStoreText(a, body, prefix);
    }
    case kRecCellNumber: {
        if (length < 14) return kErrLinkNotWorksheet;
        long double v = 0;
        uint8_t kind = FileValueKind(data + 4, &v);
        if (kind != 1) {
            uint16_t code = kind == kFormulaValueNa ? kSpecialNa : kSpecialErr;
            return values ? ValuesEnter(load, a, SpecialRef(code)) : WsCellStoreSpecial(load, a, code);
        }
        return values ? ValuesEnter(load, a, NumberRef(v)) : WsCellStoreNumber(load, a, v);
    }
    case kRecCellPacked: {
        if (length < 6) return kErrLinkNotWorksheet;
        uint16_t p = PackedFromFile(CodeGetU16(data + 4));
        if (values) return ValuesEnter(load, a, CellRefMakeImmediate(p));
        if (arithmetic) return WsCellStoreNumber(load, a, PackedValue(p));
        return CellStoreData(a, CellRefMakeImmediate(p));
    }
    case kRecCellFormula: {
        if (length < 15 || length - 14 > kFormulaFileMax) return kErrLinkNotWorksheet;
        long double v = 0;
        uint8_t kind = FileValueKind(data + 4, &v);
        if (values || arithmetic) {
            // Only the formula's value is wanted.
            if (kind == 1) return values ? ValuesEnter(load, a, NumberRef(v)) : WsCellStoreNumber(load, a, v);
            if (kind == kFormulaValueErr || kind == kFormulaValueNa) {
                uint16_t code = kind == kFormulaValueErr ? kSpecialErr : kSpecialNa;
                return values ? ValuesEnter(load, a, SpecialRef(code)) : WsCellStoreSpecial(load, a, code);
            }
            return kErrOk;
        }
        uint8_t code[kFormulaCodeBuffer];
        size_t codeLength = 0;
        uint8_t flags = 0;
        FileCodeSheets span;
        e = FormulaCodeConvert(data + 14, length - 14u, code, &codeLength, &flags, a,
                               load.mode == kLoadCombine ? 0x10 : 0x08, &span);
        if (e) return e == kErrMemFull ? e : kErrLinkNotWorksheet;
        // Most formulas refer only to the file's own sheets: the code is
        // walked when the converter saw a sheet outside them, or could not
        // tell.
        const int lastSheet = load.firstSheet + load.sheets - 1;
        const bool mayLeave = !span.known || span.lowest < load.firstSheet || span.highest > lastSheet;
        const bool rewritten = load.mode == kLoadOpen && mayLeave &&
                               OperandsOffSheetsToErrors(code, codeLength, load.firstSheet, lastSheet);
        if (!load.charSet.own && !CodeStringsToProgramSet(load, code, &codeLength)) {
            FormulaCodeRelease(code, codeLength);
            return kErrLinkNotWorksheet;
        }
        if ((e = FormulaCellStore(a, code, codeLength, flags))) return e;
        auto* rec = reinterpret_cast<FormulaRecord*>(CellFarPtr(FormulaRecordAt(a)));
        if (rec && (kind == 1 || kind == kFormulaValueErr || kind == kFormulaValueNa)) {
            if (kind == 1) {
                std::memcpy(rec->value, data + 4, 10);
            } else {
                FormulaValueSetTag(rec->value, kind);
            }
            // A value that was current when saved needs no recalculation
            // (unless a reference of the formula had to change).
            if (load.id.storedState && !rewritten && !(rec->flags & (kFormulaVolatile | kFormulaClock)))
                rec->flags &= static_cast<uint8_t>(~kFormulaDirty);
        }
        return kErrOk;
    }
    default:
        return kErrOk;
    }
}

ErrCode ReadStringResult(WsLoad& load, const uint8_t* data, uint16_t length) {
    if (load.mode == kLoadFindName) return kErrOk;
    if (length < 5) return kErrLinkNotWorksheet;
    char converted[kLabelMaxBytes + 1];
    bool cut = false;
    const char* text = WsLoadText(load, data, length, 4, converted, sizeof converted, &cut);
    if (!text) return kErrLinkNotWorksheet;
    if (cut) load.textCut = kErrTextTooLong;
    ErrCode e = kErrOk;
    CellAddr a = WsAddrTranslateCell(load, CodeGetU32(data), &e);
    if (e || a == kAddrNone) return e;
    if (load.mode == kLoadValues) return ValuesEnter(load, a, *text ? LabelRef(text, '\'') : SpecialRef(kSpecialErr));
    if (load.mode == kLoadCombine && load.combine != kCombineCopy) return kErrOk;
    FarAddr far = FormulaRecordAt(a);
    if (!far) return kErrOk;
    auto* rec = reinterpret_cast<FormulaRecord*>(CellFarPtr(far));
    if (FormulaValueTag(rec->value) == kFormulaValueText) return kErrOk;
    size_t len = std::strlen(text) + 1;
    if (len == 1) {
        FormulaValueSetTag(rec->value, kFormulaValueErr);
        return kErrOk;
    }
    FarAddr t = CellHeapAlloc(0x30, static_cast<uint32_t>(len));
    if (!t) return kErrMemFull;
    std::memcpy(CellFarPtr(t), text, len);
    FormulaValueSetTag(rec->value, kFormulaValueText);
    CodePutU32(rec->value, t);
    CodePutU16(rec->value + 4, static_cast<uint16_t>(len));
    return kErrOk;
}

// Sheets in records count from the file's first sheet; one beyond the
// loaded sheets is a damaged file.
bool SheetLoaded(const WsLoad& load, unsigned sheet) { return static_cast<int>(sheet) < load.sheets; }

// The column-layout records (6 default width, 7 widths, 8 hidden columns)
// begin with {u8 sheet, u8 view table, 2 zero bytes}; the body behind that
// is the column layout's own. A body must fit the 256-column table.
constexpr uint16_t kLayoutHead = 4;

ErrCode ReadColumnLayout(WsLoad& load, uint16_t type, const uint8_t* data, uint16_t length) {
    if (length < kLayoutHead || data[1] > 1 || !SheetLoaded(load, data[0])) return kErrLinkNotWorksheet;
    size_t body = length - kLayoutHead;
    bool fits = type == kRecSheetLayout ? body == 1 : type == kRecColumnWidths ? body % 2 == 0 && body <= 512 : body <= 256;
    if (!fits) return kErrLinkNotWorksheet;
    if (load.mode != kLoadOpen) return kErrOk;
    // The layout lives in the display's views: without a view there (the
    // second table's exist only while a window is split, and a program
    // without a display has none) the record has no home.
    ColumnLayout v;
    if (!ColumnLayoutOf(data[1], load.firstSheet + data[0], &v)) return kErrOk;
    const uint8_t* p = data + kLayoutHead;
    if (type == kRecSheetLayout) ColRecReadDefault(v, p, body);
    else if (type == kRecColumnWidths) ColRecReadWidths(v, 0, p, body);
    else ColRecReadHidden(v, 0, p, body);
    return kErrOk;
}

ErrCode ReadName(WsLoad& load, uint16_t type, const uint8_t* data, uint16_t length) {
    if (length < 18 || !std::memchr(data + 2, 0, 16)) return kErrLinkNotWorksheet;
    uint16_t kind = CodeGetU16(data);
    if (kind == 0) {
        if (length < 26) return kErrLinkNotWorksheet;
        CellAddr s = CodeGetU32(data + 18);
        CellAddr e = CodeGetU32(data + 22);
        // A name may cover cells past the used area, never sheets the file
        // does not have.
        uint8_t lastSheet = AddrSheet(load.id.bof.areaEnd);
        if (AddrRow(s) > kMaxRow || AddrRow(e) > kMaxRow || AddrSheet(s) > lastSheet || AddrSheet(e) > lastSheet)
            return kErrContainerRead;
        if (load.mode == kLoadFindName && type == kRecName) {
            char converted[4 * 16];
            const char* name = WsLoadText(load, data, 18, 2, converted, sizeof converted);
            if (name && load.rangeName) {
                if (ErrCode err = load.rangeName(load.rangeNameContext, name, s, e)) return err;
            }
            if (name && strcasecmp(name, load.soughtName.c_str()) == 0) {
                load.found = true;
                load.foundStart = s;
                load.foundEnd = e;
                load.stop = true;
            }
            return kErrOk;
        }
    }
    if (load.mode != kLoadOpen) return kErrOk;
    if (type == kRecName) return WsNameRecordApply(load, data, length);
    // An external name's reference is a text from byte 18.
    if (kind != 0 && (length <= 18 || !std::memchr(data + 18, 0, length - 18u))) return kErrContainerRead;
    return WsHiddenNameRecordApply(load, data, length);
}

ErrCode ReadCellHints(WsLoad& load, const uint8_t* data, uint16_t length) {
    if (length < 4) return kErrLinkNotWorksheet;
    uint8_t pairs = data[2];
    if (pairs == 0 || pairs > 16 || length != 4 + 4 * pairs) return kErrLinkNotWorksheet;
    if (load.mode == kLoadOpen && !SheetLoaded(load, data[0])) return kErrLinkNotWorksheet;
    for (uint8_t i = 0; i < pairs; ++i) {
        uint16_t first = CodeGetU16(data + 4 + 4 * i);
        uint16_t last = CodeGetU16(data + 6 + 4 * i);
        if (first > last || last > kMaxRow) return kErrLinkNotWorksheet;
    }
    // Hints only: the cell store grows its blocks as cells arrive.
    return kErrOk;
}

ErrCode ReadExtension(WsLoad& load, const uint8_t* data, uint16_t length) {
    if (length < 2) return kErrLinkNotWorksheet;
    uint16_t tag = CodeGetU16(data);
    if (tag == kExtTagSheetName || tag == kExtTagTabColour) return WsSheetExtRecordApply(load, data, length);
    if (load.mode != kLoadOpen) return kErrOk;
    if ((tag == kExtTagLinkItem || tag == kExtTagLinkTarget) && LinkRecordHooksGet().read)
        return LinkRecordHooksGet().read(load.file, data, length);
    if (ChartExtTag(tag) && ChartFileHooksGet().read)
        return ChartFileHooksGet().read(load.file, load.charSet, kRecExtension, data, length);
    if (HeldTag(tag)) return HeldRecordAdd(load.file, kRecExtension, data, length);
    return WsExtRecordRead(data, length);
}

bool Fixed(uint16_t length, uint16_t want) { return length >= want; }

// The print settings of the file being opened: a block record selects the
// block that the text records after it fill.
PrintLoadState g_printLoad;

ErrCode ReadPrint(WsLoad& load, uint16_t type, const uint8_t* data, uint16_t length) {
    if (g_printLoad.file != load.file) {
        g_printLoad = PrintLoadState{};
        g_printLoad.file = load.file;
    }
    if (load.mode != kLoadOpen) {
        // Other loads only judge the records.
        if (type == kRecPrintA) return length < kPrintBlockBytes || data[0] == 0 ? kErrLinkNotWorksheet : kErrOk;
        return length < 3 || data[1] >= kPrintTexts ? kErrLinkNotWorksheet : kErrOk;
    }
    if (load.charSet.own) {
        return type == kRecPrintA ? PrintSettingsReadBlock(g_printLoad, data, length)
                                  : PrintSettingsReadText(g_printLoad, data, length);
    }
    // A file of another character set: the setting's name and the texts in
    // the program's set, the rest of the record as it is.
    std::vector<uint8_t> record(data, data + length);
    if (type == kRecPrintA && length >= kPrintBlockBytes) {
        uint8_t field[17] = {};
        std::memcpy(field, data + 1, 16);
        char converted[4 * 16];
        const char* name = WsLoadText(load, field, sizeof field, 0, converted, sizeof converted);
        std::memset(record.data() + 1, 0, 16);
        if (name) std::memcpy(record.data() + 1, name, std::min<size_t>(std::strlen(name), 15));
        return PrintSettingsReadBlock(g_printLoad, record.data(), length);
    }
    if (type == kRecPrintB && length >= 3) {
        std::vector<char> converted(3 * kPrintTextMax + 1);
        const char* text = WsLoadText(load, data, length, 2, converted.data(), converted.size());
        if (!text) return kErrLinkNotWorksheet;
        size_t n = std::min(std::strlen(text), kPrintTextMax);
        record.resize(2);
        record.insert(record.end(), text, text + n);
        record.push_back(0);
        return PrintSettingsReadText(g_printLoad, record.data(), static_cast<uint16_t>(record.size()));
    }
    return type == kRecPrintA ? PrintSettingsReadBlock(g_printLoad, data, length)
                              : PrintSettingsReadText(g_printLoad, data, length);
}

}  // namespace

ErrCode WsRecDispatchCur(WsLoad& load, uint16_t type, const uint8_t* data, uint16_t length) {
    bool open = load.mode == kLoadOpen;
    switch (type) {
    case kRecBof:
        g_printLoad = PrintLoadState{};
        return kErrOk;
    case kRecEof:
        load.endSeen = true;
        load.stop = true;
        return open ? WsViewsLoadFinish(load) : kErrOk;
    case kRecPassword:
        // Scrambling starts with the record after this one. Without a key
        // the open found no password record right behind the first one:
        // this one stands where none may, and the file is damaged (asking
        // for a password here could never unscramble what went before).
        load.key.index = 0;
        if (load.key.hash) load.reader->SetKey(&load.key, false);
        else return kErrLinkNotWorksheet;
        return kErrOk;
    case kRecRecalc:
        if (!Fixed(length, 6)) return kErrLinkNotWorksheet;
        if (open) {
            RecalcSetIterations(CodeGetU16(data + 4));
            uint16_t order = CodeGetU16(data + 2);
            RecalcSetOrder(order == 0 ? kRecalcNatural : order == 1 ? kRecalcColumnWise : kRecalcRowWise);
            RecalcSetAutomatic(CodeGetU16(data) != 0);
        }
        return kErrOk;
    case kRecView:
        return WsWindowLayoutRecordRead(load, data, length);
    case kRecPane:
        return WsViewRecordRead(load, data, length);
    case kRecLayoutExt:
        return WsHiddenSheetsRecordRead(load, data, length);
    case kRecSheetLayout:
    case kRecColumnWidths:
    case kRecHiddenColumns:
        return ReadColumnLayout(load, type, data, length);
    case kRecName:
    case kRecNameHidden:
        return ReadName(load, type, data, length);
    case kRecRegression:
        if (!Fixed(length, 1)) return kErrLinkNotWorksheet;
        return open ? FileSetWord80(load.file, length >= 2 ? CodeGetU16(data) : data[0]) : kErrOk;
    case kRecQuery:
        if (!Fixed(length, 1)) return kErrLinkNotWorksheet;
        return open ? FileSetWord78(load.file, length >= 2 ? CodeGetU16(data) : data[0]) : kErrOk;
    case kRecLock:
        if (length != 16 && length != 18) return kErrLinkNotWorksheet;
        if (open) {
            bool reservedOnly = length == 18 && CodeGetU16(data + 16) == 1;
            FileSetLockPassword(load.file, data);
            FileSetLockWords(load.file, reservedOnly ? 0 : 1, reservedOnly ? 1 : 0);
        }
        return kErrOk;
    case kRecNumbers:
        if (!Fixed(length, 30)) return kErrLinkNotWorksheet;
        if (open) {
            FileSetNumber136(load.file, data);
            FileSetNumber146(load.file, data + 10);
            FileSetNumber156(load.file, data + 20);
        }
        return kErrOk;
    case kRecAttributes:
        if (!open) return kErrOk;
        return WsAttrRecordRead(data, length, load.firstSheet);
    case kRecCellErr:
    case kRecCellNa:
    case kRecCellLabel:
    case kRecCellNumber:
    case kRecCellPacked:
    case kRecCellFormula:
        return ReadCell(load, type, data, length);
    case kRecStringResult:
        return ReadStringResult(load, data, length);
    case kRecExtension:
        return ReadExtension(load, data, length);
    case kRecSettingChar:
        if (!Fixed(length, 3)) return kErrLinkNotWorksheet;
        if (open) {
            if (ErrCode e = FileSetWord128(load.file, CodeGetU16(data))) return e;
            // One character, in the file's set, of at most four bytes.
            char raw[5] = {};
            for (uint16_t i = 2; i < length && i < 6 && data[i]; ++i) raw[i - 2] = static_cast<char>(data[i]);
            char converted[8] = {};
            const char* text = raw;
            if (!load.charSet.own) {
                WsFileTextConvert(load.charSet, raw, converted, sizeof converted, kWsTextRead);
                text = converted;
            }
            uint32_t ch = 0;
            for (int i = 0; i < 4 && text[i]; ++i) ch |= static_cast<uint32_t>(static_cast<uint8_t>(text[i])) << (8 * i);
            return FileSetCharCode(load.file, ch);
        }
        return kErrOk;
    case kRecHiddenNameCounts: {
        if (length != 4 || CodeGetU16(data) > 2) return kErrLinkNotWorksheet;
        if (!open) return kErrOk;
        uint16_t counts[3];
        FileGetHiddenNameCounts(load.file, counts);
        counts[CodeGetU16(data)] = CodeGetU16(data + 2);
        return FileSetHiddenNameCounts(load.file, counts);
    }
    case kRecCellHints:
        return ReadCellHints(load, data, length);
    case kRecLayoutDefault:
        return WsViewOptionRecordRead(load, data, length);
    case kRecPrintA:
    case kRecPrintB:
        return ReadPrint(load, type, data, length);
    case kRecChart:
    case kRecChartText:
        if (open && ChartFileHooksGet().read) return ChartFileHooksGet().read(load.file, load.charSet, type, data, length);
        return open ? HeldRecordAdd(load.file, type, data, length) : kErrOk;
    case kRecSettingSlots:
    case kRecAddinEntry:
        // Records of subsystems not built yet: held and written back.
        return open ? HeldRecordAdd(load.file, type, data, length) : kErrOk;
    default:
        return kErrOk;   // later types are not ours to judge
    }
}

// ---- writers ----

namespace {

struct Writer {
    WsStreamWriter& out;
    WsSave& save;
    ErrCode Put(uint16_t type, const uint8_t* data, uint16_t length) { return out.Put(type, data, length); }
    // Held records of one or two types, in the order the file had them (a
    // chart text belongs to the chart record before it).
    ErrCode Held(uint16_t type, uint16_t other = 0xFFFF) {
        const std::vector<HeldRecord>* held = HeldRecordsOf(save.file);
        if (!held) return kErrOk;
        for (const HeldRecord& r : *held)
            if ((r.type == type || r.type == other) && r.type != kRecExtension && !r.olderFamily)
                if (ErrCode e = Put(r.type, r.data.data(), static_cast<uint16_t>(r.data.size()))) return e;
        return kErrOk;
    }
    ErrCode HeldExtensions(bool print) {
        const std::vector<HeldRecord>* held = HeldRecordsOf(save.file);
        // The links write what the file has now in place of what it brought.
        const LinkRecordHooks& links = LinkRecordHooksGet();
        if (held) {
            for (const HeldRecord& r : *held) {
                if (r.type != kRecExtension || r.olderFamily) continue;
                uint16_t tag = HeldRecordTag(r);
                if ((tag >= 10800 && tag <= 10810) != print) continue;
                if (links.write && (tag == kExtTagLinkItem || tag == kExtTagLinkTarget)) continue;
                if (ErrCode e = Put(r.type, r.data.data(), static_cast<uint16_t>(r.data.size()))) return e;
            }
        }
        if (print || !links.write) return kErrOk;
        std::vector<std::vector<uint8_t>> records;
        if (ErrCode e = links.write(save.file, &records)) return e;
        for (const std::vector<uint8_t>& r : records)
            if (ErrCode e = Put(kRecExtension, r.data(), static_cast<uint16_t>(r.size()))) return e;
        return kErrOk;
    }
};

// The charts write what the file has now; without them the records the
// file brought go back.
ErrCode WriteCharts(Writer& w) {
    const ChartFileHooks& charts = ChartFileHooksGet();
    if (!charts.write) return w.Held(kRecChart, kRecChartText);
    return charts.write(w.save.file, [](void* context, uint16_t type, const uint8_t* body, uint16_t length) {
        return static_cast<Writer*>(context)->Put(type, body, length);
    }, &w);
}

ErrCode PrintSink(void* context, uint16_t type, const uint8_t* data, uint16_t length) {
    return static_cast<Writer*>(context)->Put(type, data, length);
}

CellAddr Relative(const WsSave& s, CellAddr a) {
    return AddrMake(static_cast<uint32_t>(AddrColumn(a) - AddrColumn(s.origin)),
                    static_cast<uint32_t>(AddrRow(a) - AddrRow(s.origin)),
                    static_cast<uint32_t>(AddrSheet(a) - s.firstSheet));
}

ErrCode WriteBof(Writer& w) {
    WsSave& s = w.save;
    uint8_t b[kCurrentBofBytes] = {};
    CodePutU16(b, s.version);
    CodePutU16(b + 2, 4);
    CodePutU32(b + 4, AddrMake(0, 0, 0));
    CodePutU32(b + 8, AddrMake(s.columns - 1u, s.rows - 1u, static_cast<uint32_t>(s.lastSheet - s.firstSheet)));
    CodePutU16(b + 12, s.saveCount);
    CodePutU16(b + 14, 32);
    b[16] = WsOwnCharSetCode();
    b[17] = RecalcPending() || s.extract ? 0 : 8;
    return w.out.PutPlain(kRecBof, b, sizeof b);
}

ErrCode WritePassword(Writer& w) {
    if (!w.save.key.hash) return kErrOk;
    uint8_t b[16];
    WsPasswordRecordMake(w.save.key, b);
    ErrCode e = w.out.PutPlain(kRecPassword, b, sizeof b);
    // Every record after this one is scrambled, from the key's start.
    w.save.key.index = 0;
    w.out.SetKey(&w.save.key, false);
    return e;
}

// Type 31: per column with cells, the cell-store blocks that hold cells,
// as (row of the block's first cell, last row of the block).
ErrCode WriteCellHints(Writer& w) {
    constexpr int kBlockRows = 512;
    for (int sheet = w.save.firstSheet; sheet <= w.save.lastSheet; ++sheet) {
        int highest = SheetHighestColumn(sheet);
        for (int column = 0; column <= highest; ++column) {
            uint8_t b[4 + 16 * 4] = {static_cast<uint8_t>(sheet - w.save.firstSheet), static_cast<uint8_t>(column), 0, 0};
            uint8_t pairs = 0;
            for (int block = 0; block < 16; ++block) {
                CellAddr a = AddrMake(static_cast<uint32_t>(column), static_cast<uint32_t>(block * kBlockRows),
                                      static_cast<uint32_t>(sheet));
                if (!ColumnNextCell(&a, kFilterStored) || AddrColumn(a) != column || AddrSheet(a) != sheet) break;
                int row = AddrRow(a);
                block = row / kBlockRows;
                CodePutU16(b + 4 + 4 * pairs, static_cast<uint16_t>(row));
                CodePutU16(b + 6 + 4 * pairs, static_cast<uint16_t>(block * kBlockRows + kBlockRows - 1));
                ++pairs;
            }
            if (!pairs) continue;
            b[2] = pairs;
            if (ErrCode e = w.Put(kRecCellHints, b, static_cast<uint16_t>(4 + 4 * pairs))) return e;
        }
    }
    return kErrOk;
}

ErrCode WriteRecalc(Writer& w) {
    uint8_t b[6];
    CodePutU16(b, RecalcIsAutomatic() ? 1 : 0);
    CodePutU16(b + 2, RecalcGetOrder());
    CodePutU16(b + 4, RecalcGetIterations());
    return w.Put(kRecRecalc, b, sizeof b);
}

// One kind of column-layout record for every saved sheet with a view, in
// both view tables; a sheet whose layout has nothing of that kind to say
// writes none.
ErrCode WriteColumnLayout(Writer& w, uint16_t type) {
    for (int table = 0; table <= 1; ++table) {
        for (int sheet = w.save.firstSheet; sheet <= w.save.lastSheet; ++sheet) {
            if (!SheetViewExists(table, sheet)) continue;
            ColumnLayout v;
            if (!ColumnLayoutOf(table, sheet, &v)) continue;
            uint8_t b[kLayoutHead + 512] = {static_cast<uint8_t>(sheet - w.save.firstSheet), static_cast<uint8_t>(table)};
            size_t n = 0;
            if (type == kRecSheetLayout) {
                if (*v.defaultWidth != kColumnWidthDefault) n = ColRecDefaultBody(v, b + kLayoutHead, 1);
            } else if (type == kRecColumnWidths) {
                n = ColRecWidthsBody(v, 0, b + kLayoutHead, 512);
            } else {
                n = ColRecHiddenBody(v, 0, b + kLayoutHead, 256);
            }
            if (!n) continue;
            if (ErrCode e = w.Put(type, b, static_cast<uint16_t>(kLayoutHead + n))) return e;
        }
    }
    return kErrOk;
}

ErrCode WriteByte(Writer& w, uint16_t type, uint16_t value) {
    uint8_t b = static_cast<uint8_t>(value);
    return w.Put(type, &b, 1);
}

ErrCode WriteLock(Writer& w) {
    uint16_t locked = 0;
    uint16_t reserved = 0;
    FileGetLockWords(w.save.file, &locked, &reserved);
    if (!locked && !reserved) return kErrOk;
    uint8_t b[18];
    FileGetLockPassword(w.save.file, b);
    CodePutU16(b + 16, locked ? 0 : 1);
    return w.Put(kRecLock, b, sizeof b);
}

ErrCode WriteNumbers(Writer& w) {
    uint8_t b[32] = {};
    FileGetNumbers136(w.save.file, b);
    return w.Put(kRecNumbers, b, sizeof b);
}

ErrCode AttrSink(void* ctx, uint16_t type, uint16_t length, const uint8_t* data) {
    return static_cast<Writer*>(ctx)->Put(type, data, length);
}

struct CellWalk {
    Writer* w;
    ErrCode error = kErrOk;
};

ErrCode WriteFormula(Writer& w, CellAddr a, const FormulaRecord* rec) {
    uint8_t b[14 + kFormulaFileMax];
    CellAddr rel = Relative(w.save, a);
    CodePutU32(b, rel);
    uint8_t tag = FormulaValueTag(rec->value);
    const char* text = nullptr;
    if (tag == 1) {
        std::memcpy(b + 4, rec->value, 10);
    } else {
        // The in-memory value holds an address; the file holds only its tag.
        FormulaValueSetTag(b + 4, tag);
        if (tag == kFormulaValueText) text = reinterpret_cast<const char*>(CellFarPtr(FormulaValueTextFar(rec->value)));
    }
    if (!w.save.formulas) {
        switch (tag) {
        case 1: return w.Put(kRecCellNumber, b, 14);
        case kFormulaValueErr: return w.Put(kRecCellErr, b, 4);
        case kFormulaValueNa: return w.Put(kRecCellNa, b, 4);
        case kFormulaValueText: {
            uint8_t t[4 + kLabelMaxBytes + 1];
            CodePutU32(t, rel);
            size_t n = text ? strnlen(text, kLabelMaxBytes - 1) : 0;
            t[4] = '\'';
            if (n) std::memcpy(t + 5, text, n);
            t[5 + n] = 0;
            return w.Put(kRecCellLabel, t, static_cast<uint16_t>(6 + n));
        }
        default: return kErrOk;
        }
    }
    size_t size = kFormulaFileMax;
    // A save keeps references as they are (sheets counted within the file);
    // an extract counts them from its origin, where its first cell lands.
    ErrCode e = FormulaCodeToFile(rec->code, rec->CodeLength(), rec->flags, b + 14, &size, w.save.origin,
                                  w.save.extract ? 0x24 : 0x22);
    if (e) return e;
    if ((e = w.Put(kRecCellFormula, b, static_cast<uint16_t>(14 + size)))) return e;
    if (tag == kFormulaValueText && text) {
        uint8_t t[4 + kWsRecordMaxLength];
        CodePutU32(t, rel);
        size_t n = strnlen(text, kWsRecordMaxLength - 5);
        std::memcpy(t + 4, text, n);
        t[4 + n] = 0;
        return w.Put(kRecStringResult, t, static_cast<uint16_t>(5 + n));
    }
    return kErrOk;
}

int WriteCell(void* ctx, CellAddr a, CellRef ref) {
    auto* walk = static_cast<CellWalk*>(ctx);
    Writer& w = *walk->w;
    uint8_t b[4 + kLabelMaxBytes + 2];
    CodePutU32(b, Relative(w.save, a));
    uint8_t* data = nullptr;
    ErrCode e = kErrOk;
    switch (CellRefTypeData(ref, &data)) {
    case kCellTypeLabel: {
        size_t n = strnlen(reinterpret_cast<const char*>(data), kLabelMaxBytes);
        std::memcpy(b + 4, data, n);
        b[4 + n] = 0;
        e = w.Put(kRecCellLabel, b, static_cast<uint16_t>(5 + n));
        break;
    }
    case kCellTypeLabelAlt: {
        const uint8_t* t = data + 4;
        size_t n = strnlen(reinterpret_cast<const char*>(t), kLabelMaxBytes);
        std::memcpy(b + 4, t, n);
        b[4 + n] = 0;
        e = w.Put(kRecCellLabel, b, static_cast<uint16_t>(5 + n));
        break;
    }
    case kCellTypeNumber:
        if (data) std::memcpy(b + 4, data, 10);
        else CellRefCompactReal10(ref, b + 4);
        e = w.Put(kRecCellNumber, b, 14);
        break;
    case kCellTypeNumberAlt:
        CodePutU16(b + 4, CodeGetU16(data));
        e = w.Put(kRecCellPacked, b, 6);
        break;
    case kCellTypeImmediate:
        CodePutU16(b + 4, CellRefPacked(ref));
        e = w.Put(kRecCellPacked, b, 6);
        break;
    case kCellTypeSpecial:
        e = w.Put(CodeGetU16(data) == kSpecialErr ? kRecCellErr : kRecCellNa, b, 4);
        break;
    case kCellTypeFormula:
        e = WriteFormula(w, a, reinterpret_cast<const FormulaRecord*>(data));
        break;
    default:
        break;
    }
    walk->error = e;
    return e ? 1 : 0;
}

ErrCode WriteCells(Writer& w) {
    CellWalk walk{&w};
    const WsSave& s = w.save;
    for (int sheet = s.firstSheet; sheet <= s.lastSheet; ++sheet) {
        if (SheetHighestColumn(sheet) < 0) continue;
        CellAddr start = AddrMake(AddrColumn(s.origin), AddrRow(s.origin), static_cast<uint32_t>(sheet));
        CellAddr end = AddrMake(AddrColumn(s.origin) + s.columns - 1u, AddrRow(s.origin) + s.rows - 1u,
                                static_cast<uint32_t>(sheet));
        RangeForEachStored(start, end, kFilterStored, WriteCell, &walk);
        if (walk.error) return walk.error;
    }
    return kErrOk;
}

ErrCode WriteSettingChar(Writer& w) {
    uint8_t b[6] = {};
    CodePutU16(b, FileGetWord128(w.save.file));
    uint32_t ch = FileGetCharCode(w.save.file);
    for (int i = 0; i < 3 && (ch >> (8 * i)) & 0xFF; ++i) b[2 + i] = static_cast<uint8_t>(ch >> (8 * i));
    return w.Put(kRecSettingChar, b, sizeof b);
}

ErrCode WriteHiddenNameCounts(Writer& w) {
    uint16_t counts[3];
    FileGetHiddenNameCounts(w.save.file, counts);
    for (uint16_t i = 0; i < 3; ++i) {
        uint8_t b[4];
        CodePutU16(b, i);
        CodePutU16(b + 2, counts[i]);
        if (ErrCode e = w.Put(kRecHiddenNameCounts, b, 4)) return e;
    }
    return kErrOk;
}

}  // namespace

void WsSaveExtentOfRange(WsSave& save, CellAddr start, CellAddr end) {
    AddrOrderCorners(&start, &end);
    save.extract = true;
    save.origin = start;
    save.firstSheet = AddrSheet(start);
    save.lastSheet = AddrSheet(end);
    save.columns = static_cast<uint16_t>(AddrColumn(end) - AddrColumn(start) + 1);
    save.rows = static_cast<uint16_t>((AddrRow(end) & 0x1FFF) - (AddrRow(start) & 0x1FFF) + 1);
}

void WsSaveExtent(WsSave& save) {
    FileSheetRange(save.file, &save.firstSheet, &save.lastSheet);
    save.extract = false;
    save.origin = AddrMake(0, 0, static_cast<uint32_t>(save.firstSheet));
    int columns = 0;
    int rows = 0;
    for (int sheet = save.firstSheet; sheet <= save.lastSheet; ++sheet) {
        int column = -1;
        int row = SheetUsedExtent(sheet, &column);
        if (column + 1 > columns) columns = column + 1;
        if (row + 1 > rows) rows = row + 1;
    }
    save.columns = static_cast<uint16_t>(columns ? columns : 1);
    save.rows = static_cast<uint16_t>(rows ? rows : 1);
}

ErrCode WsCurWriteAll(WsStreamWriter& out, WsSave& save) {
    Writer w{out, save};
    // What the file keeps by its own sheets and columns (held records,
    // layout, attributes, its lock) belongs to a whole-file save; an
    // extract writes its cells and the settings.
    bool whole = !save.extract;
    ErrCode e = kErrOk;
    if (!e) e = WriteBof(w);
    if (!e) e = WritePassword(w);
    if (!e && whole) e = w.Held(kRecAddinEntry);
    if (!e && whole) e = WriteCellHints(w);
    if (!e) e = WriteRecalc(w);
    if (!e) e = WsWindowLayoutRecordWrite(out, save);
    if (!e) e = WsViewRecordsWrite(out, save);
    if (!e && whole) e = WriteColumnLayout(w, kRecSheetLayout);
    if (!e && whole) e = WriteColumnLayout(w, kRecColumnWidths);
    if (!e && whole) e = WriteColumnLayout(w, kRecHiddenColumns);
    if (!e && whole) e = WsNameRecordsWrite(out, save);
    if (!e) e = WriteByte(w, kRecQuery, FileGetWord78(save.file));
    if (!e) e = WriteByte(w, kRecRegression, FileGetWord80(save.file));
    if (!e && whole) e = w.Held(kRecSettingSlots);
    if (!e && whole) e = WriteLock(w);
    if (!e) e = WriteNumbers(w);
    if (!e && whole) e = PrintSettingsWriteAll(save.file, PrintSink, &w);
    if (!e && whole) e = w.HeldExtensions(true);
    if (!e && whole) e = WriteCharts(w);
    if (!e) e = WsSheetExtRecordsWrite(out, save);
    if (!e && whole) e = w.HeldExtensions(false);
    if (!e && whole) e = WsAttrRecordsWrite(save.file, true, AttrSink, &w);
    if (!e && whole) e = WsRowAttrRecordsWrite(save.file, AttrSink, &w);
    if (!e) e = WriteCells(w);
    if (!e) e = WriteSettingChar(w);
    if (!e) e = WriteHiddenNameCounts(w);
    // The container family keeps no display option record.
    if (!e && whole && save.version != kWsVersionCurrentOther) e = WsViewOptionRecordWrite(out, save);
    if (!e && whole) e = WsHiddenSheetsRecordWrite(out, save);
    if (!e) e = out.Put(kRecEof, nullptr, 0);
    return e;
}
