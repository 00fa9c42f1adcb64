// The reader's side of the formula translation: what the formulas ask of
// the reader (its log, its native records, the cells of a value, the STRING
// record after a formula, where each foreign sheet starts) and of the host
// (whether its worksheet reader takes a formula's code, so that code it
// would refuse makes the formula untranslatable instead of failing the
// open).
#include <cstring>

#include "platform/kernel/memory.h"
#include "base/bytecode.h"
#include "translator/formula/formula.h"
#include "translator/formula/tokens.h"
#include "translator/formula/translate.h"
#include "translator/xlator.h"

namespace xl {

namespace {

constexpr uint32_t kCodeBytes = 2100;

struct Formulas {
    FormulaReader reader;
    FormulaReaderHooks hooks;
    uint8_t block[kNativeBlockBytes] = {};
    HGLOBAL code = 0;
    AddinFar codeFar = 0;
    FormulaSheetMap map = nullptr;
    void* mapUser = nullptr;
    // The defined names of the file, by their 1-based number in file order:
    // a formula that names one gets its definition in its place.
    std::vector<FormulaName> names;
    uint32_t sheetStart = 0;   // the record after the current sheet's BOF
    // The texts of the EXTERNSHEET records in force, in file order, and
    // the definitions of the EXTERNNAME records after each.
    std::vector<std::string> externs;
    std::vector<std::vector<std::vector<uint8_t>>> externNames;
    // The other files the workbook's formulas read, each logged once.
    std::vector<std::string> otherFiles;
};

Formulas& F() {
    static Formulas f;
    return f;
}

void HookLog(void*, const std::string& line) { LogLine(line.c_str()); }

ErrCode HookPutRecord(void*, uint16_t kind, const uint8_t* body, size_t length) {
    return NativeEmit(kind, body, static_cast<uint32_t>(length));
}

ErrCode HookPutValueCell(void*, uint16_t row, uint16_t column, const FormulaCellValue& value) {
    const FormulaReader& rd = F().reader;
    uint32_t cell = CellPack(row, static_cast<uint8_t>(column), static_cast<uint8_t>(rd.sheet));
    switch (value.kind) {
    case kValueNumber:
        return NativeNumber(cell, value.number);
    case kValueBool:
        return NativeInteger(cell, value.number != 0 ? 1 : 0);
    case kValueText:
        return NativeLabel(cell, reinterpret_cast<const uint8_t*>(value.text.data()),
                           static_cast<uint32_t>(value.text.size()), '\'');
    case kValueNa:
        return NativeNa(cell);
    case kValueErr:
        return NativeError(cell);
    default:
        return kOk;
    }
}

ErrCode HookName(void*, uint16_t index, FormulaName* out) {
    const auto& names = F().names;
    if (index == 0 || index > names.size()) return kErrDamaged;
    *out = names[index - 1];
    return kOk;
}
// The file name an EXTERNSHEET text encodes: drive, root, directory and
// parent codes spelt out, the path codes 5 to 9 and the brackets around the
// file name dropped, the sheet part after "]" left off.
std::string DecodedPath(const std::string& text, size_t from, uint8_t* pathCode = nullptr) {
    std::string name;
    if (pathCode) *pathCode = 0;
    for (size_t i = from; i < text.size(); ++i) {
        const auto c = static_cast<uint8_t>(text[i]);
        if (c >= 5 && c <= 9 && pathCode) *pathCode = c;
        if (c == 1) {
            if (++i >= text.size()) break;
            name += text[i];
            name += ":\\";
        } else if (c == 2 || c == 3) {
            // One separator, also after a drive's own.
            if (name.empty() || name.back() != '\\') name += '\\';
        } else if (c == 4) {
            name += "..\\";
        } else if (c < 10 || c == '[') {
            continue;
        } else if (c == ']') {
            break;
        } else {
            name += static_cast<char>(c);
        }
    }
    return name;
}

bool Printable(uint8_t c) { return c >= 0x20 && c != 0x7F; }

// An entry of the external sheet table by its place (from 0). The sheet
// itself, and a file name that is the name of a sheet of the workbook
// being read, are sheets of this file; everything else is left to the
// formula to give up on.
bool HookExternSheet(void*, uint16_t index, ExternSheet* out) {
    const Formulas& f = F();
    if (index >= f.externs.size()) return false;
    const std::string& text = f.externs[index];
    *out = ExternSheet{};
    if (text.empty()) return true;
    const auto a = static_cast<uint8_t>(text[0]);
    if (a == 2) {
        out->kind = kExternThisFile;
        out->sheet = f.reader.sheet;
        return true;
    }
    std::string name;
    if (a == 1) {
        name = DecodedPath(text, 1);
    } else if (Printable(a) && text.find('\x03') == std::string::npos) {
        name = DecodedPath(text, 0);
    } else {
        return true;
    }
    uint16_t sheet = 0;
    if (XlatorSheetNamed(name, &sheet)) {
        out->kind = kExternThisFile;
        out->sheet = sheet;
    }
    return true;
}
// An external name of a sheet of this workbook whose definition is one
// reference (a cell, or a range of one sheet): that reference on the
// sheet the entry names, as the program's own code. A name of another
// file or program has no such reference: its formula keeps its value
// (kind 0). An entry the file does not hold is damaged.
ErrCode HookExternName(void*, uint16_t externIndex, uint16_t nameIndex, ExternName* out) {
    const Formulas& f = F();
    ExternSheet e;
    if (externIndex >= f.externNames.size() || !HookExternSheet(nullptr, externIndex, &e)) return kErrDamaged;
    if (e.kind != kExternThisFile) {
        *out = ExternName{};
        return kErrOk;
    }
    if (nameIndex == 0 || nameIndex > f.externNames[externIndex].size()) return kErrDamaged;
    const std::vector<uint8_t>& t = f.externNames[externIndex][nameIndex - 1u];
    if (t.empty()) return kErrDamaged;
    const uint8_t token = static_cast<uint8_t>((t[0] & 0x40) ? (t[0] & 0x3F) | 0x20 : t[0] & 0x3F);
    auto u16 = [&](size_t at) { return static_cast<uint16_t>(t[at] | (t[at + 1] << 8)); };
    auto place = [&](uint16_t rowField, uint8_t column, uint8_t* rel) {
        *rel = static_cast<uint8_t>(((rowField & 0x4000) ? kRelColumn : 0) | ((rowField & 0x8000) ? kRelRow | kRelSheet : 0));
        return NativeCellAddr(CellPosFromForeign(e.sheet, column, rowField & 0x3FFF));
    };
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out->code.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    *out = ExternName{};
    out->kind = 1;
    if (token == 0x24 && t.size() >= 4) {
        uint8_t rel = 0;
        CellAddr a = place(u16(1), t[3], &rel);
        out->code.push_back(kOpCell);
        out->code.push_back(static_cast<uint8_t>(0xC0 | rel | (rel << 3)));
        put32(a);
        return kOk;
    }
    if (token == 0x25 && t.size() >= 7) {
        uint8_t ra = 0, rb = 0;
        CellAddr a = place(u16(1), t[5], &ra);
        CellAddr b = place(u16(3), t[6], &rb);
        out->code.push_back(kOpRange);
        out->code.push_back(static_cast<uint8_t>(0xC0 | ra | (rb << 3)));
        put32(a);
        put32(b);
        return kOk;
    }
    return kErrDamaged;
}

uint16_t HookNativeSheetOf(void*, uint16_t foreign) {
    Formulas& f = F();
    return f.map ? f.map(f.mapUser, foreign) : foreign;
}

double Rk(uint32_t rk) {
    double v = 0;
    if (rk & 2) {
        v = static_cast<double>(static_cast<int32_t>(rk) >> 2);
    } else {
        uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 1) ? v / 100.0 : v;
}

// The value a cell record of the current sheet holds; false when the
// record is of another cell.
bool CellRecordValue(const Record& r, uint16_t row, uint16_t column, FormulaCellValue* out) {
    Body b{r.body, r.length};
    const bool v2 = R().version == 2;
    const uint32_t at = v2 ? 7 : 6;
    if (r.kind == 0xBD) {
        if (r.length < 6 || (r.length - 6) % 6 != 0 || b.U16(0) != row) return false;
        uint16_t first = b.U16(2);
        uint32_t n = (r.length - 6) / 6;
        if (column < first || column >= first + n) return false;
        out->kind = kValueNumber;
        out->number = Rk(b.U32(4 + 6 * (column - first) + 2));
        return true;
    }
    if (!b.Has(0, 4) || b.U16(0) != row || b.U16(2) != column) return false;
    switch (r.kind) {
    case 0x02: out->kind = kValueNumber; out->number = b.U16(7); return v2;
    case 0x03: out->kind = kValueNumber; out->number = b.F64(at); return b.Has(at, 8);
    case 0x7E: out->kind = kValueNumber; out->number = Rk(b.U32(6)); return b.Has(6, 4);
    case 0x04:
    case 0xD6: {
        uint32_t n = v2 ? b.U8(at) : b.U16(at);
        uint32_t textAt = at + (v2 ? 1 : 2);
        if (!b.Has(textAt, n)) return false;
        out->kind = kValueText;
        out->text.assign(reinterpret_cast<const char*>(r.body + textAt), n);
        return true;
    }
    case 0x05:
        if (!b.Has(at, 2)) return false;
        if (b.U8(at + 1)) {
            out->kind = b.U8(at) == 0x2A ? kValueNa : kValueErr;
        } else {
            out->kind = kValueBool;
            out->number = b.U8(at) ? 1 : 0;
        }
        return true;
    case 0x06: {
        if (!b.Has(at, 8)) return false;
        uint8_t value[10];
        uint8_t error = 0;
        out->kind = FormulaResultToValue(r.body + at, value, &out->number, &error);
        return true;
    }
    default:
        return false;
    }
}

// The value of a cell of the workbook, from its own record. The sheet's
// INDEX leads to the block of the cell's row when it can be trusted (it
// need not be there, and what it gives is checked against the records
// found); otherwise the sheet is read from its start. The reader goes
// back to where it was.
namespace {

constexpr uint16_t kIndexKind = 0x0B;
constexpr uint16_t kRowKind = 0x08;
constexpr uint16_t kDbCellKind = 0xD7;
constexpr uint16_t kRowsPerBlock = 32;

bool IsCellKind(uint16_t kind) {
    return (kind >= 0x01 && kind <= 0x06) || kind == 0x7E || kind == 0xBD || kind == 0xBE || kind == 0xD6;
}

// A sheet of the workbook: the record after its BOF, and what its INDEX
// positions count from (the BUNDLEHEADER of a bundled sheet, else the
// stream's start).
struct SheetPlace {
    uint32_t start = 0;
    uint32_t base = 0;
};

// Where the block of the row starts by the sheet's INDEX (its first ROW
// record), checked against the records found there; 0 when the sheet has
// no INDEX to trust (the sheet is scanned then). *outside: the row lies
// outside the rows the INDEX gives, so the sheet has no record of it.
uint32_t IndexedBlock(const SheetPlace& place, uint16_t row, bool* outside) {
    *outside = false;
    const uint16_t v = R().version;
    Record r;
    bool more = false;
    if (RecordSeek(place.start) || RecordNext(&r, &more) || !more || r.kind != kIndexKind) return 0;
    Body b{r.body, r.length};
    const uint32_t positionsAt = v == 2 ? 8 : 12;
    if (!b.Has(0, positionsAt)) return 0;
    uint16_t first = b.U16(4), end = b.U16(6);
    if (row < first || row >= end) {
        *outside = true;
        return 0;
    }
    uint32_t block = (row - first) / kRowsPerBlock;
    uint32_t count = (r.length - positionsAt) / 4;
    if (block >= count) return 0;
    uint64_t position = static_cast<uint64_t>(b.U32(positionsAt + 4 * block)) + place.base;
    if (position <= place.start || position >= StreamSize()) return 0;
    uint32_t at = static_cast<uint32_t>(position);
    if (RecordSeek(at)) return 0;
    if (v == 5) {
        // A DBCELL after the block, its first word the way back to the
        // block's first ROW.
        if (RecordNext(&r, &more) || !more || r.kind != kDbCellKind || r.length < 4) return 0;
        uint32_t back = Body{r.body, r.length}.U32(0);
        if (back == 0 || back >= at || at - back <= place.start) return 0;
        at -= back;
        if (RecordSeek(at)) return 0;
    }
    uint16_t number = 0, length = 0;
    if (RecordPeek(&number, &length, &more) || !more || (number & kMask) != kRowKind) return 0;
    return at;
}

// The cell's record in the block the INDEX gave: the block's ROW records,
// then its cells (in whatever order the writer put them); the search ends
// with the block.
bool FoundInBlock(uint32_t block, uint16_t row, uint16_t column, FormulaCellValue* out) {
    if (RecordSeek(block) != kOk) return false;
    bool cells = false;
    for (;;) {
        Record r;
        bool more = false;
        if (RecordNext(&r, &more) || !more) return false;
        if (r.kind == kRowKind) {
            if (cells) return false;
            continue;
        }
        if (!IsCellKind(r.kind)) {
            if (r.kind == 0x09 || r.kind == 0x0A || r.kind == kDbCellKind) return false;
            continue;
        }
        cells = true;
        if (CellRecordValue(r, row, column, out)) return true;
    }
}

// The cell's record anywhere in the sheet, embedded substreams passed over.
bool FoundInSheet(const SheetPlace& place, uint16_t row, uint16_t column, FormulaCellValue* out) {
    if (RecordSeek(place.start)) return false;
    int depth = 0;
    for (;;) {
        Record r;
        bool more = false;
        if (RecordNext(&r, &more) || !more) return false;
        if (r.kind == 0x09) {
            ++depth;
            continue;
        }
        if (r.kind == 0x0A) {
            if (depth-- == 0) return false;
            continue;
        }
        if (depth == 0 && CellRecordValue(r, row, column, out)) return true;
    }
}

bool LookupIn(const SheetPlace& place, uint16_t row, uint16_t column, FormulaCellValue* out) {
    const uint32_t back = RecordTell();
    bool outside = false;
    bool found = false;
    uint32_t block = IndexedBlock(place, row, &outside);
    if (!outside) found = block != 0 ? FoundInBlock(block, row, column, out) : FoundInSheet(place, row, column, out);
    RecordSeek(back);
    return found;
}

// The place of the sheet being read.
SheetPlace CurrentPlace() {
    SheetPlace place;
    place.start = F().sheetStart;
    uint32_t bof = 0;
    uint16_t first = 0;
    if (!XlatorSheetPlace(F().reader.sheet, &bof, &place.base, &first)) place.base = 0;
    return place;
}

}  // namespace

bool HookCellValue(void*, uint16_t row, uint16_t column, FormulaCellValue* out) {
    return LookupIn(CurrentPlace(), row, column, out);
}

// A cell of any sheet of the workbook by its host sheet and row: the
// sheet there, that sheet's INDEX; a host sheet past the first of its
// sheet holds the rows from 8,192 on.
bool HookSheetCellValue(void*, uint16_t hostSheet, uint16_t hostRow, uint16_t column, FormulaCellValue* out) {
    uint32_t bof = 0;
    SheetPlace place;
    uint16_t first = 0;
    if (!XlatorSheetPlace(hostSheet, &bof, &place.base, &first)) {
        // A file of one sheet: its host sheets start at the reader's.
        const uint16_t current = F().reader.sheet;
        if (hostSheet < current || hostSheet > current + 1) return false;
        uint32_t row = static_cast<uint32_t>(hostSheet - current) * kHostRows + hostRow;
        return row < 2u * kHostRows && HookCellValue(nullptr, static_cast<uint16_t>(row), column, out);
    }
    uint32_t row = static_cast<uint32_t>(hostSheet - first) * kHostRows + hostRow;
    if (row >= 2u * kHostRows) return false;
    if (first == F().reader.sheet) return HookCellValue(nullptr, static_cast<uint16_t>(row), column, out);
    // The record after that sheet's BOF.
    const uint32_t back = RecordTell();
    Record r;
    bool more = false;
    bool bofRead = RecordSeek(bof) == kOk && RecordNext(&r, &more) == kOk && more && r.kind == 0x09;
    place.start = RecordTell();
    RecordSeek(back);
    return bofRead && LookupIn(place, static_cast<uint16_t>(row), column, out);
}

// The STRING record right after the formula: taken here, so the reader
// does not see it again.
bool HookStringResult(void*, std::string* text) {
    uint16_t number = 0;
    uint16_t length = 0;
    bool more = false;
    if (RecordPeek(&number, &length, &more) || !more || (number & kMask) != 0x07) return false;
    Record r;
    if (RecordNext(&r, &more) || !more) return false;
    Body b{r.body, r.length};
    const bool v2 = R().version == 2;
    uint32_t n = v2 ? b.U8(0) : b.U16(0);
    uint32_t at = v2 ? 1 : 2;
    if (!b.Has(at, n)) return false;
    text->assign(reinterpret_cast<const char*>(r.body + at), n);
    return true;
}

// The SHRFMLA record that follows the first cell of a shared formula,
// before the next ROW or the sheet's end: its tokens. The reader goes back
// to where it was and passes the record over when it meets it.
bool HookSharedFormula(void*, std::vector<uint8_t>* tokens) {
    uint32_t back = RecordTell();
    bool found = false;
    for (;;) {
        Record r;
        bool more = false;
        if (RecordNext(&r, &more) || !more) break;
        if (r.kind == 0x08 || r.kind == 0x0A || r.kind == 0x09) break;
        if (r.kind != 0xBC) continue;
        Body b{r.body, r.length};
        uint32_t n = b.U16(8);
        if (!b.Has(10, n)) break;
        tokens->assign(r.body + 10, r.body + r.length);
        tokens->resize(n);
        found = true;
        break;
    }
    RecordSeek(back);
    return found;
}

// Whether the host's worksheet reader takes the code at that cell.
ErrCode CodeTaken(const uint8_t* code, size_t length, uint16_t sheet, uint16_t column, uint16_t row) {
    Formulas& f = F();
    if (f.code == 0) {
        f.code = GlobalAlloc(GHND, kCodeBytes);
        if (f.code == 0) return kErrMemory;
        f.codeFar = GlobalLockFar(f.code);
    }
    if (length > kCodeBytes) return kErrDamaged;
    std::memcpy(FarPtr(f.codeFar), code, length);
    return static_cast<ErrCode>(Host(1088, {Lo(f.codeFar), Hi(f.codeFar), static_cast<uint16_t>(length), sheet,
                                             column, row}));
}

// The host's function attribute table: its count in the out word, the
// bytes by the far address the host answers.
const uint8_t* FnAttrTable(uint16_t* count) {
    AddinFar out = DataFar() + kDataWord;
    AddinFar table = Host(383, {Lo(out), Hi(out)});
    const uint8_t* w = DataBytes() + kDataWord;
    *count = static_cast<uint16_t>(w[0] | (w[1] << 8));
    const auto* bytes = static_cast<const uint8_t*>(FarPtr(table));
    if (!bytes) *count = 0;
    return bytes;
}

}  // namespace

void FormulasBegin(uint16_t version, FormulaSheetMap map, void* user) {
    Formulas& f = F();
    f.reader = FormulaReader{};
    f.otherFiles.clear();
    f.reader.version = static_cast<uint8_t>(version);
    TokenBundleSet(R().kind == 2);
    f.reader.block = f.block;
    f.hooks = FormulaReaderHooks{};
    f.hooks.log = HookLog;
    f.hooks.putRecord = HookPutRecord;
    f.hooks.putValueCell = HookPutValueCell;
    f.hooks.name = HookName;
    f.hooks.externSheet = HookExternSheet;
    f.hooks.externName = HookExternName;
    f.hooks.nativeSheetOf = HookNativeSheetOf;
    f.hooks.cellValue = HookCellValue;
    f.hooks.sheetCellValue = HookSheetCellValue;
    f.hooks.stringResult = HookStringResult;
    f.hooks.sharedFormula = HookSharedFormula;
    f.reader.hooks = &f.hooks;
    f.map = map;
    f.mapUser = user;
    f.externs.clear();
    NeedsHost host;
    host.fnAttrTableGet = FnAttrTable;
    host.formulaCodeFromFileForm = CodeTaken;
    NeedsHostInstall(host);
}

void FormulasExternCount() {
    F().externs.clear();
    F().externNames.clear();
}

void FormulasExternSheet(const uint8_t* body, uint32_t length) {
    Body b{body, length};
    uint32_t n = b.U8(0);
    // A text longer than its record keeps what the record holds.
    if (!b.Has(1, n)) n = length > 0 ? length - 1 : 0;
    F().externs.emplace_back(reinterpret_cast<const char*>(body + 1), n);
    F().externNames.emplace_back();
}

void FormulasExternName(const uint8_t* body, uint32_t length) {
    Body b{body, length};
    Formulas& f = F();
    if (f.externNames.empty()) return;
    // Where the name's length byte is, and whether a definition with its
    // length word follows the name: version 2 has no options; versions 3
    // and 4 have none when option bit 1 is set; in version 5 the options
    // choose the form, and only the standard name (bits 3 and 4 clear)
    // has one, after four bytes of its own.
    const uint16_t v = R().version;
    const uint16_t options = v == 2 ? 0 : b.U16(0);
    uint32_t lengthAt = 2;
    bool defined = true;
    if (v == 2) {
        lengthAt = 0;
    } else if (v == 5) {
        lengthAt = 6;
        defined = (options & 0x18) == 0;
    } else {
        defined = (options & 0x02) == 0;
    }
    std::vector<uint8_t> tokens;
    uint32_t n = b.U8(lengthAt);
    uint32_t at = lengthAt + 1 + n;
    if (defined && b.Has(lengthAt + 1, n) && b.Has(at, 2)) {
        uint32_t size = b.U16(at);
        if (b.Has(at + 2, size)) tokens.assign(body + at + 2, body + at + 2 + size);
    }
    f.externNames.back().push_back(std::move(tokens));
}

namespace {

constexpr uint16_t kTextOtherFilesHead = 3097;   // 3097-3099 before the files
constexpr uint16_t kTextOtherFilesTail = 3100;   // 3100-3104 after them

// The path code of an encoded name and the text that says where it lies.
const char* PathCodeText(uint8_t code) {
    switch (code) {
    case 5: return XlatorText(3111);
    case 6: return XlatorText(3107);
    case 7: return XlatorText(3108);
    case 8: return XlatorText(3106);
    case 9: return XlatorText(3109);
    default: return "";
    }
}

// The other file an entry of the external sheet table names (an encoded
// path, or a plain name that is no sheet of the workbook being read);
// false for the sheets of this file, add-ins and links to programs.
bool OtherFileOf(const std::string& text, std::string* name, uint8_t* pathCode) {
    if (text.empty()) return false;
    const auto a = static_cast<uint8_t>(text[0]);
    if (a == 1) {
        *name = DecodedPath(text, 1, pathCode);
    } else if (Printable(a) && a != ':' && text.find('\x03') == std::string::npos) {
        *name = DecodedPath(text, 0, pathCode);
    } else {
        return false;
    }
    uint16_t sheet = 0;
    return !name->empty() && !XlatorSheetNamed(*name, &sheet);
}

}  // namespace

// The other files the formulas of the sheet just read could reach through
// the external sheet table, each named once in the log, under the first
// sheet whose table has it: their cells' values are those the other program
// saved, for the formulas that read them keep their values.
void FormulasSheetEnd() {
    Formulas& f = F();
    bool headed = false;
    for (const std::string& text : f.externs) {
        std::string name;
        uint8_t code = 0;
        if (!OtherFileOf(text, &name, &code)) continue;
        bool seen = false;
        for (const std::string& listed : f.otherFiles) seen = seen || listed == name;
        if (seen) continue;
        f.otherFiles.push_back(name);
        if (!headed) {
            headed = true;
            for (uint16_t t = kTextOtherFilesHead; t < kTextOtherFilesTail; ++t) LogText(XlatorText(t));
        }
        char shown[kDataTextBytes];
        AddinFar far = DataFar() + kDataNote;
        uint32_t m = TextToInternal(reinterpret_cast<const uint8_t*>(name.data()), static_cast<uint32_t>(name.size()),
                                    far, DataBytes() + kDataNote, sizeof shown - 1);
        std::memcpy(shown, DataBytes() + kDataNote, m);
        shown[m] = 0;
        std::string line = PathCodeText(code);
        if (!line.empty()) line += ' ';
        LogLine((line + shown).c_str());
    }
    if (headed) {
        for (uint16_t t = kTextOtherFilesTail; t <= kTextOtherFilesTail + 4; ++t) LogText(XlatorText(t));
    }
}

// The token layout of bundles is the run's alone.
void FormulasEnd() { TokenBundleSet(false); }

void FormulasSheet(uint16_t hostSheet) {
    F().reader.sheet = hostSheet;
    F().sheetStart = RecordTell();
}

void FormulasNamesClear() { F().names.clear(); }

// A NAME record: its text and its definition's tokens (and the constant
// arrays after them). A record too short for what it declares is damage.
Err FormulasName(const uint8_t* body, uint32_t length) {
    Body b{body, length};
    const uint16_t v = R().version;
    // Version 2: flags in bytes 0 and 1, the shortcut at 2, the lengths at
    // 3 and 4, the text from 5.
    uint32_t nameLength = b.U8(3);
    uint32_t defLength = v == 2 ? b.U8(4) : b.U16(4);
    uint32_t at = v == 2 ? 5 : v == 5 ? 14 : 6;
    if (!b.Has(at, nameLength) || !b.Has(at + nameLength, defLength)) return kErrDamaged;
    FormulaName n;
    n.usable = false;
    n.text.assign(reinterpret_cast<const char*>(body + at), nameLength);
    const uint8_t* def = body + at + nameLength;
    n.tokens.assign(def, def + defLength);
    // Version 2 keeps a second copy of the definition's length after it.
    uint32_t extraAt = at + nameLength + defLength + (v == 2 ? 1 : 0);
    if (extraAt < length) n.extra.assign(body + extraAt, body + length);
    F().names.push_back(std::move(n));
    return kOk;
}

Err FormulaRecord(uint16_t kind, const uint8_t* body, uint32_t length) {
    FormulaReader& rd = F().reader;
    switch (kind) {
    case 0x06: return FormulaCellToNative(rd, body, length);
    case 0x21: return ArrayFormulaToNative(rd, body, length);
    case 0x36: return TableFormulaToNative(rd, body, length);
    case 0x37: return Table2FormulaToNative(rd, body, length);
    default: return kOk;
    }
}

}  // namespace xl
