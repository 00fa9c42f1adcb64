// The writer's side of the formulas in the other vendor's tokens: the
// hooks through which the formula translation reaches the host and the
// name registry, and the two calls the writer makes per formula cell.
// Cells are given with their sheet counted from the file's first.
#include <cstring>

#include "platform/kernel/memory.h"
#include "translator/formula/foreign.h"
#include "translator/wstate.h"

namespace xl {

namespace {

constexpr uint32_t kCodeRoom = kForeignCodeMax + 16;
constexpr uint16_t kFunctionNames = 5345;
// The tag of a number on the host's value stack.
constexpr uint16_t kValueTagNumber = 1;

struct Formulas {
    ForeignWriter writer;
    HGLOBAL block = 0;
    AddinFar far = 0;
    uint8_t* bytes = nullptr;
};

Formulas& F() {
    static Formulas f;
    return f;
}

bool Block() {
    Formulas& f = F();
    if (f.bytes) return true;
    f.block = GlobalAlloc(GHND, kCodeRoom);
    if (f.block == 0) return false;
    f.far = GlobalLockFar(f.block);
    f.bytes = static_cast<uint8_t*>(FarPtr(f.far));
    return f.bytes != nullptr;
}

uint16_t Absolute(uint16_t sheet) { return static_cast<uint16_t>(W().firstSheet + sheet); }

// The references in a cell's code are the file's: an extract's count from
// its first cell, where the host's count from A1.
uint16_t HostColumn(uint32_t column) { return static_cast<uint16_t>((column + W().originColumn) & 0xFF); }
uint16_t HostRow(uint32_t row) { return static_cast<uint16_t>(((row & 0x1FFF) + W().originRow) & 0x1FFF); }

void HookLog(void*, const std::string& line) { LogLine(line.c_str()); }

ErrCode HookCellCode(void*, CellAddr cell, std::vector<uint8_t>* code) {
    code->clear();
    if (!Block()) return kErrMemory;
    Formulas& f = F();
    AddinFar size = f.far + kForeignCodeMax + 4;
    AbiPutU16(f.bytes + kForeignCodeMax + 4, kForeignCodeMax);
    const WriteState& w = W();
    uint32_t e = w.extract
                     ? Host(1187, {Absolute(AddrSheet(cell)), static_cast<uint16_t>(AddrColumn(cell)),
                                   static_cast<uint16_t>(AddrRow(cell)), Lo(f.far), Hi(f.far), Lo(size), Hi(size),
                                   w.firstSheet, w.originColumn, w.originRow})
                     : Host(1087, {Absolute(AddrSheet(cell)), static_cast<uint16_t>(AddrColumn(cell)),
                                   static_cast<uint16_t>(AddrRow(cell)), Lo(f.far), Hi(f.far), Lo(size), Hi(size)});
    if (e) return static_cast<ErrCode>(e);
    uint16_t n = AbiGetU16(f.bytes + kForeignCodeMax + 4);
    if (n > kForeignCodeMax) return kErrDamaged;
    code->assign(f.bytes, f.bytes + n);
    return 0;
}

std::string HookFormulaText(void*, CellAddr cell) {
    if (!Block()) return std::string();
    Formulas& f = F();
    f.bytes[0] = 0;
    Host(870, {Absolute(AddrSheet(cell)), static_cast<uint16_t>(AddrColumn(cell)), static_cast<uint16_t>(AddrRow(cell)),
               Lo(f.far), Hi(f.far), 512});
    f.bytes[511] = 0;
    return reinterpret_cast<const char*>(f.bytes);
}

std::string HookToWindows(void*, const std::string& text) { return ToWindows(text); }

std::string RangeNameOf(CellAddr first, CellAddr last) {
    if (!Block()) return std::string();
    Formulas& f = F();
    uint32_t n = Host(810, {Absolute(AddrSheet(first)), HostColumn(AddrColumn(first)), HostRow(AddrRow(first)),
                            Absolute(AddrSheet(last)), HostColumn(AddrColumn(last)), HostRow(AddrRow(last)), Lo(f.far),
                            Hi(f.far)});
    if (n == 0 || n > 15) return std::string();
    return std::string(reinterpret_cast<const char*>(f.bytes), n);
}

std::string HookRangeName(void*, CellAddr first, CellAddr last) { return RangeNameOf(first, last); }

uint16_t HookNameIndex(void*, const std::string& name) { return NameNumberOf(name); }

bool HookParseName(void*, const std::string& text, ForeignCorner* first, ForeignCorner* last, uint8_t* kind) {
    if (!Block() || text.size() > 500) return false;
    Formulas& f = F();
    std::memcpy(f.bytes, text.c_str(), text.size() + 1);
    AddinFar out = f.far + 512;
    uint32_t k = Host(720, {Lo(f.far), Hi(f.far), Lo(out), Hi(out)});
    if (k == 0) return false;
    Body b{f.bytes + 512, 12};
    const WriteState& w = W();
    first->sheet = static_cast<uint16_t>(b.U16(0) - w.firstSheet);
    first->column = static_cast<uint16_t>((b.U16(2) - w.originColumn) & 0xFF);
    first->row = static_cast<uint16_t>((b.U16(4) - w.originRow) & 0x1FFF);
    last->sheet = static_cast<uint16_t>(b.U16(6) - w.firstSheet);
    last->column = static_cast<uint16_t>((b.U16(8) - w.originColumn) & 0xFF);
    last->row = static_cast<uint16_t>((b.U16(10) - w.originRow) & 0x1FFF);
    *kind = static_cast<uint8_t>(k);
    return true;
}

bool HookCellNumber(void*, CellAddr at, double* value) {
    WriteState& w = W();
    uint16_t saved = w.abs;
    w.abs = Absolute(AddrSheet(at));
    WCell cell;
    CellGet(HostColumn(AddrColumn(at)), HostRow(AddrRow(at)), &cell);
    w.abs = saved;
    if (cell.kind == 2 || (cell.kind == 3 && cell.result == 1)) {
        *value = cell.value;
        return true;
    }
    return false;
}

// A sub-expression's value, computed by the host at the cell (-1, D1+365):
// true with it when it is a number.
bool HookEvaluate(void*, const uint8_t* code, size_t length, CellAddr cell, double* value) {
    if (!Block() || length == 0 || length > kForeignCodeMax) return false;
    // An extract's code counts its references from the extract's first
    // cell, which the host's evaluation does not: rather than a value of
    // the wrong cells, the argument is taken as not constant.
    if (W().extract) return false;
    Formulas& f = F();
    std::memcpy(f.bytes, code, length);
    if (Host(947, {Lo(f.far), Hi(f.far), static_cast<uint16_t>(length), Absolute(AddrSheet(cell)),
                   static_cast<uint16_t>(AddrColumn(cell)), static_cast<uint16_t>(AddrRow(cell))}))
        return false;
    if (Lo(Host(908, {})) != kValueTagNumber) {
        Host(41, {});
        return false;
    }
    AddinFar out = f.far + kForeignCodeMax + 6;
    Host(45, {Lo(out), Hi(out)});
    long double v = 0;
    std::memcpy(&v, f.bytes + kForeignCodeMax + 6, 10);
    *value = static_cast<double>(v);
    return true;
}

// The program's numbered function a call by name of the file form stands
// for (its functions from 167 on travel so).
uint16_t HookNumberedCall(void*, const uint8_t* code, size_t length, CellAddr cell) {
    if (!Block() || length == 0 || length > kForeignCodeMax) return 0;
    Formulas& f = F();
    std::memcpy(f.bytes, code, length);
    return Lo(Host(1089, {Lo(f.far), Hi(f.far), static_cast<uint16_t>(length), Absolute(AddrSheet(cell)),
                          static_cast<uint16_t>(AddrColumn(cell)), static_cast<uint16_t>(AddrRow(cell))}));
}

std::string HookFunctionName(void*, uint16_t native) {
    const auto* text = static_cast<const char*>(FarPtr(Host(943, {static_cast<uint16_t>(kFunctionNames + native)})));
    return text ? text : "";
}

const uint8_t* HookAttrTable(void*, uint16_t* count) {
    AddinFar out = DataFar() + kDataWord;
    uint32_t far = Host(383, {Lo(out), Hi(out)});
    *count = AbiGetU16(DataBytes() + kDataWord);
    return static_cast<const uint8_t*>(FarPtr(far));
}

XlRefCorner Corner(const ForeignCorner& c) {
    XlRefCorner x;
    x.sheet = c.sheet;
    x.column = c.column;
    x.row = c.row;
    x.flags = c.rel;
    return x;
}

// A reference into another file comes with its file's prefix ("<<"
// and the file's name up to ">"); one of this file with its range's name,
// when it has one.
bool HookSheetReference(void*, bool, const ForeignCorner& first, const ForeignCorner& last, bool,
                        const std::string& text, uint16_t* externSheet, uint16_t* name, bool* thisFile) {
    *thisFile = false;
    if (text.size() > 2 && text.compare(0, 2, "<<") == 0)
        return ExtRefOtherFile(text, first.sheet, Corner(first), Corner(last), externSheet, name);
    *thisFile = true;
    std::string rangeName = text.size() <= 15 ? text : std::string();
    if (rangeName.empty())
        rangeName = RangeNameOf(AddrMake(first.column, first.row, first.sheet), AddrMake(last.column, last.row, last.sheet));
    return ExtRefSheet(first.sheet, Corner(first), Corner(last), rangeName, externSheet, name);
}

bool HookAddinReference(void*, bool, const std::string& file, const std::string& name, const std::string& reference,
                        uint16_t* externSheet, uint16_t* nameIndex) {
    ForeignCorner a, b;
    uint8_t kind = 0;
    // A name of another file (not an add-in's) comes without its range.
    const bool known = !reference.empty() && HookParseName(nullptr, reference, &a, &b, &kind);
    return ExtRefNamed(file, name, Corner(a), Corner(b), externSheet, nameIndex, known);
}

const ForeignWriterHooks kHooks = [] {
    ForeignWriterHooks h;
    h.log = HookLog;
    h.cellCode = HookCellCode;
    h.cellFormulaText = HookFormulaText;
    h.toWindows = HookToWindows;
    h.rangeName = HookRangeName;
    h.nameIndex = HookNameIndex;
    h.parseName = HookParseName;
    h.cellNumber = HookCellNumber;
    h.evaluate = HookEvaluate;
    h.numberedCall = HookNumberedCall;
    h.functionName = HookFunctionName;
    h.fnAttrTable = HookAttrTable;
    h.sheetReference = HookSheetReference;
    h.addinReference = HookAddinReference;
    return h;
}();

}  // namespace

void FormulasWriteBegin() { ForeignWriterBegin(F().writer, &kHooks, nullptr); }

Err CellFormulaTokens(uint16_t sheet, uint16_t column, uint16_t row, std::vector<uint8_t>* tokens, bool* written) {
    std::vector<uint8_t> out;
    bool ok = false;
    ErrCode e = ::FormulaToForeign(F().writer, AddrMake(column, row, sheet), &out, &ok);
    if (e) return e;
    *tokens = std::move(out);
    *written = ok;
    return kOk;
}

Err CellFormulaCollect(uint16_t sheet, uint16_t column, uint16_t row) {
    return ::CollectFormulaNames(F().writer, AddrMake(column, row, sheet));
}

}  // namespace xl
