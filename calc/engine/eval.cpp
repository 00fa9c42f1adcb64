// The formula evaluator. Pass 1 turns the postfix code into linked steps so
// that an IF can skip the branch it does not take; pass 2 runs the steps.
// Both work areas live on the processor stack and are bounded: code that
// would overrun them (code can come from a file) gives ERR.
#include "calc/engine/eval.h"

#include <cfloat>
#include <cstring>

#include "calc/engine/fndispatch.h"
#include "calc/engine/numeric.h"
#include "base/bytecode.h"
#include "core/memory/farmem.h"

EvalHooks g_evalHooks;

namespace eval_detail {
CellAddr gCurrentCell = kAddrNone;
CellAddr gCacheAddr = kAddrNone;
uint8_t gCacheValue[10];
uint32_t gEvalSerial = 0;
}  // namespace eval_detail

namespace {

ValStack& S = g_valStack;

CellAddr& g_currentCell = eval_detail::gCurrentCell;
uint16_t g_dbRow = 0;
int g_dbDepth = 0;
int16_t g_rectSlots[kRectSlots][4] = {};
bool g_rectInit = false;

CellAddr& g_cacheAddr = eval_detail::gCacheAddr;
uint8_t (&g_cacheValue)[10] = eval_detail::gCacheValue;

// One step: 1 byte opcode, its argument count, the operand's place in the
// code, the next step and (for IF) the first step of the else-branch.
constexpr uint16_t kNoStep = 0xFFFF;
constexpr uint8_t kStepJoin = 29;
struct Step {
    uint8_t op;
    uint8_t argc;
    uint16_t next;
    uint16_t alt;
    const uint8_t* operand;
};
// The code buffer is 1,100 bytes, so at most 1,100 tokens and one join per
// IF: the step area holds every formula the compiler or the file reader can
// produce; anything longer is refused with ERR.
constexpr int kMaxSteps = 1200;
constexpr int kMaxPending = 100;

struct Chain {
    uint16_t first;
    uint16_t last;
};

uint8_t ArgSpec(int op) { return FnArgSpecOf(static_cast<uint16_t>(op)); }

// Leaves ERR in place of whatever a failed evaluation left above the base.
void FailTo(int baseDepth) {
    ValStackReset(baseDepth);
    S.fault = false;
    ValPushErr();
}

void RunOperator(uint8_t op) {
    switch (op) {
        case kOpNeg: ValNeg(); break;
        case kOpAdd: ValAdd(); break;
        case kOpSub: ValSub(); break;
        case kOpMul: ValMul(); break;
        case kOpDiv: ValDiv(); break;
        case kOpPow: ValPow(); break;
        case kOpEq: ValOpEqual(); break;
        case kOpNe: ValOpNotEqual(); break;
        case kOpLe: ValOpLessEq(); break;
        case kOpGe: ValOpGreaterEq(); break;
        case kOpLt: ValOpLess(); break;
        case kOpGt: ValOpGreater(); break;
        case kOpAnd: ValAnd(); break;
        case kOpOr: ValOr(); break;
        case kOpNot: ValNot(); break;
        case kOpConcat: ValConcat(); break;
        default: break;
    }
}

void PushCellOperand(const uint8_t* operand) {
    CellAddr a = AddrStripRelFlags(MemRd32(operand));
    if (a == g_cacheAddr) {
        int before = S.sp;
        NumPrimTable.pushReal(g_cacheValue);
        if (S.sp != before) {
            S.tag[S.sp] = kTagNumber | kTagFromCell;
            S.source[S.sp] = a;
        }
        return;
    }
    ValPushCellAt(a);
}

void RunDbField(const uint8_t* operand) {
    CellAddr cell;
    if (!g_evalHooks.dbFieldCell || !g_evalHooks.dbFieldCell(operand, &cell)) {
        ValPushErr();
        return;
    }
    ValPushRange(RangeMake(cell, cell));
}

void RunDbRange(const uint8_t* operand) {
    RangeRecord r;
    if (!g_evalHooks.dbRange || !g_evalHooks.dbRange(operand, &r)) {
        ValPushErr();
        return;
    }
    RangeOrderCorners(&r);
    int shift = static_cast<int>(g_dbRow) - 1;
    CellAddr s = r.start, e = r.end;
    int sr = AddrRow(s) + shift, er = AddrRow(e) + shift;
    if (sr < 0 || er > kMaxRow) {
        ValPushErr();
        return;
    }
    r.start = (s & 0xFFFF0000u) | static_cast<uint32_t>(sr);
    r.end = (e & 0xFFFF0000u) | static_cast<uint32_t>(er);
    ValPushRange(r);
}

void RunAddin(const Step& st) {
    // operand: u16 length, then the data: a 16-bit identifier word and the
    // rest, or, for a call typed or read by its name, the name itself
    // ("@NAME(") with no identifier.
    const uint8_t* p = st.operand;
    uint16_t length = static_cast<uint16_t>(p[0] | (p[1] << 8));
    const uint8_t* data = p + 2;
    bool named = length > 0 && data[0] == '@';
    uint16_t id = !named && length >= 2 ? static_cast<uint16_t>(data[0] | (data[1] << 8)) : 0;
    const uint8_t* rest = named || length < 2 ? data : data + 2;
    if (g_evalHooks.addinCall && g_evalHooks.addinCall(st.argc, id, rest, length)) return;
    ValDropNPushErr(st.argc);
}

void RunDbEqual() {
    int c = ValCompare(4);
    ValPushBool(c == 0);
}

void RunDbDiffer() {
    if (!FnArgsScreen(2, kMaskString)) {
        ValDrop();
        ValPushZero();
        return;
    }
    int c = ValCompare(3);
    ValPushBool(c != 0);
}

}  // namespace

// ---- context ----

CellAddr EvalCurrentCell() { return g_currentCell; }

void EvalSetDbRecordRow(uint16_t row) { g_dbRow = row; }
uint16_t EvalDbRecordRow() { return g_dbRow; }
void EvalDbDepthClear() { g_dbDepth = 0; }
int EvalDbDepthRaise() { return ++g_dbDepth; }
void EvalDbDepthLower() {
    if (g_dbDepth > 0) --g_dbDepth;
}

int RectSlotGet(int slot, int16_t out[4]) {
    if (!g_rectInit) {
        for (auto& r : g_rectSlots) r[0] = -1;
        g_rectInit = true;
    }
    if (slot < 0 || slot >= kRectSlots || g_rectSlots[slot][0] == -1) return 0;
    std::memcpy(out, g_rectSlots[slot], sizeof g_rectSlots[slot]);
    return 1;
}
void RectSlotSet(int slot, const int16_t in[4]) {
    if (!g_rectInit) {
        for (auto& r : g_rectSlots) r[0] = -1;
        g_rectInit = true;
    }
    if (slot >= 0 && slot < kRectSlots) std::memcpy(g_rectSlots[slot], in, sizeof g_rectSlots[slot]);
}

// ---- operators ----

void ValNeg() {
    if (ValArg1Numeric()) NumPrimTable.neg();
}
void ValAdd() { NumPrimTable.add(); }
void ValSub() { NumPrimTable.sub(); }
void ValMul() { NumPrimTable.mul(); }
void ValDiv() { NumPrimTable.div(); }
void ValPow() { NumPrimTable.pow(); }
void ValAnd() { NumPrimTable.logicAnd(); }
void ValOr() { NumPrimTable.logicOr(); }
void ValNot() {
    if (ValArg1Numeric()) NumPrimTable.logicNot();
}
void ValMin() { NumPrimTable.min(); }
void ValMax() { NumPrimTable.max(); }
void ValInc() {
    ValPushOne();
    ValAdd();
}
void ValDec() {
    ValPushOne();
    ValSub();
}
void ValMulInt(int32_t v) {
    if (ValArg1Numeric()) NumPrimTable.mulLong(v);
}
void ValMulByPick(int n) {
    ValPick(n);
    ValMul();
}
void ValPushBool(bool v) {
    ValDrop2();
    if (v) ValPushOne();
    else ValPushZero();
}

namespace {
// c = top against second; the operator compares left (second) with right (top).
template <bool (*Test)(int)>
void Comparison() {
    if (!FnArgsScreen(2, kMaskValue)) return;
    int c = ValCompare(0);
    ValPushBool(Test(-c));
}
bool IsEq(int c) { return c == 0; }
bool IsNe(int c) { return c != 0; }
bool IsLt(int c) { return c < 0; }
bool IsGt(int c) { return c > 0; }
bool IsLe(int c) { return c <= 0; }
bool IsGe(int c) { return c >= 0; }
}  // namespace

void ValOpEqual() { Comparison<IsEq>(); }
void ValOpNotEqual() { Comparison<IsNe>(); }
void ValOpLess() { Comparison<IsLt>(); }
void ValOpGreater() { Comparison<IsGt>(); }
void ValOpLessEq() { Comparison<IsLe>(); }
void ValOpGreaterEq() { Comparison<IsGe>(); }

void ValConcat() {
    if (!FnArgsScreen(2, kMaskString)) return;
    const char* left = ValStringAt(1);
    const char* right = ValStringAt(0);
    size_t a = std::strlen(left), b = std::strlen(right);
    if (a + b > kValStringMax) {
        ValDropNPushErr(2);
        return;
    }
    char* s = StrPoolAlloc(a + b);
    if (!s) {
        ValDropNPushErr(2);
        return;
    }
    std::memcpy(s, left, a);
    std::memcpy(s + a, right, b + 1);
    ValDrop2();
    ValPushOwnedString(s);
}

// ---- the evaluation ----

namespace {

// Resolves references left at the end: one cell gives its value, anything
// else ERR.
void EvalEndRefs() {
    while (ValDepth() > 0 && ValTopTag() == kTagRef) {
        RangeRecord r;
        if (ValRefToRange(ValPayloadAt(0), &r) == kErrOk && r.start == r.end) {
            ValPushCellIn(r, r.start);
            ValCollapse(1);
        } else {
            ValTopToErr();
        }
    }
}

// Length of a NUL-terminated string operand within the code, -1 when it
// runs past the end.
int StringLength(const uint8_t* p, const uint8_t* end) {
    const void* z = std::memchr(p, 0, static_cast<size_t>(end - p));
    return z ? static_cast<int>(static_cast<const uint8_t*>(z) - p) : -1;
}

// A nested evaluation (an @function that evaluates another formula) keeps
// its own stack faults: they become its ERR result, and a fault the outer
// evaluation had already met is still there afterwards.
struct FaultScope {
    bool outer;
    FaultScope() : outer(S.fault) { S.fault = false; }
    ~FaultScope() { S.fault = outer; }
};

}  // namespace

namespace {

// Runs one step other than IF and its join.
inline void RunStep(const Step& st) {
    switch (st.op) {
        case kOpNumber:
        case kOpConstant:
        case kOpDbReal:
            ValPushReal(st.operand);
            break;
        case kOpCell:
            PushCellOperand(st.operand);
            break;
        case kOpRange:
        case kOpRefName:
        case kOpRefNameAbs:
            ValPushRef(MemRd32(st.operand));
            break;
        case kOpInvalidRef:
            ValPushRef(kValRefInvalid);
            break;
        case kOpErrRef:
        case kOpReserved:
            ValPushErr();
            break;
        case kOpTypedRef: {
            const uint8_t* rec =
                g_calcModel.farPtr ? static_cast<const uint8_t*>(g_calcModel.farPtr(MemRd32(st.operand))) : nullptr;
            if (rec) ValPushTyped(rec[8], rec + 9);
            else ValPushErr();
            break;
        }
        case kOpPacked:
            NumPrimTable.pushPacked(static_cast<uint16_t>(st.operand[0] | (st.operand[1] << 8)));
            break;
        case kOpString:
            ValPushStrConst(reinterpret_cast<const char*>(st.operand));
            break;
        case kStepJoin:
            break;
        case kOpAddinCall:
            RunAddin(st);
            break;
        case kOpDbField:
            RunDbField(st.operand);
            break;
        case kOpDbRange:
            RunDbRange(st.operand);
            break;
        case kOpDbEqual:
            RunDbEqual();
            break;
        case kOpDbDiffer:
            RunDbDiffer();
            break;
        default:
            if (st.op < kOpFirstFunction) RunOperator(st.op);
            else FnDispatchTable[FnEntryOfOpcode(st.op)](st.argc);
            break;
    }
}

// One token of the code: its step (opcode, argument count, operand), how
// many pending operands it takes and whether it makes one.
struct Token {
    Step step;
    int takes;
    bool makes;
    const uint8_t* next;
};

// Reads the token at p; false when it is malformed or runs past the end.
inline bool ReadToken(const uint8_t* p, const uint8_t* end, Token* t) {
    uint8_t op = *p;
    const uint8_t* operand = p + 1;
    t->step.op = op;
    t->step.argc = 0;
    t->step.next = kNoStep;
    t->step.alt = kNoStep;
    t->step.operand = operand;
    t->takes = 0;
    t->makes = true;
    auto fixed = [&](int n) {
        t->next = operand + n;
        return end - operand >= n;
    };
    switch (op) {
        case kOpEnd:
            t->makes = false;
            t->next = operand;
            return true;
        case kOpNumber:
        case kOpConstant:
        case kOpDbReal:
            return fixed(10);
        case kOpCell:
        case kOpRange:
        case kOpRefName:
        case kOpRefNameAbs:
        case kOpInvalidRef:
        case kOpErrRef:
        case kOpTypedRef:
        case kOpReserved:
        case kOpDbField:
        case kOpDbRange:
            return fixed(4);
        case kOpPacked:
            return fixed(2);
        case kOpString: {
            int len = StringLength(operand, end);
            t->next = operand + len + 1;
            return len >= 0;
        }
        case kOpParen:
        case kOpUPlus:
            t->makes = false;
            t->next = operand;
            return true;
        case kOpNeg:
        case kOpNot:
            t->takes = 1;
            t->step.argc = 1;
            t->next = operand;
            return true;
        case kOpIf:
            t->takes = 3;
            t->step.argc = 3;
            t->next = operand;
            return true;
        case kOpAddinCall: {
            if (end - operand < 3) return false;
            uint16_t length = static_cast<uint16_t>(operand[1] | (operand[2] << 8));
            if (end - (operand + 3) < length) return false;
            t->takes = operand[0];
            t->step.argc = operand[0];
            t->step.operand = operand + 1;
            t->next = operand + 3 + length;
            return true;
        }
        case kOpDbEqual:
        case kOpDbDiffer:
            t->takes = 2;
            t->step.argc = 2;
            t->next = operand;
            return true;
        default:
            if ((op >= kOpAdd && op <= kOpOr) || op == kOpConcat) {
                t->takes = 2;
                t->step.argc = 2;
                t->next = operand;
                return true;
            }
            if (op >= kOpFirstFunction && op <= kOpFunction214) {
                uint8_t spec = ArgSpec(op);
                int argc = spec & kArgCountMask;
                if (spec & kArgCountByte) {
                    if (end - operand < 1) return false;
                    argc = operand[0];
                    ++operand;
                }
                t->takes = argc;
                t->step.argc = static_cast<uint8_t>(argc);
                t->step.operand = nullptr;
                t->next = operand;
                return true;
            }
            if (op > kOpDbDiffer) {
                t->step.op = kOpNumber;
                return fixed(10);
            }
            return false;  // an opcode with no meaning here
    }
}

// Checks the whole code: well-formed tokens, operand counts that add up to
// one result within the pending list, an end. Reports whether an IF occurs.
bool ScanCode(const uint8_t* p, const uint8_t* end, bool* hasIf) {
    int pending = 0;
    *hasIf = false;
    Token t;
    while (p < end) {
        if (!ReadToken(p, end, &t)) return false;
        if (t.step.op == kOpEnd) return pending == 1;
        if (t.takes > pending) return false;
        pending -= t.takes;
        if (t.makes && ++pending > kMaxPending) return false;
        if (t.step.op == kOpIf) *hasIf = true;
        p = t.next;
    }
    return false;  // no end
}

// Runs code with an IF: pass 1 links the steps so that each IF has its two
// branches and a join; pass 2 runs only the chosen branch.
bool RunWithSteps(const uint8_t* p, const uint8_t* end) {
    Step steps[kMaxSteps];
    Chain pending[kMaxPending];
    int nSteps = 0, nPending = 0;
    Token t;
    while (p < end) {
        if (!ReadToken(p, end, &t)) return false;
        uint8_t op = t.step.op;
        if (op == kOpEnd) break;
        p = t.next;
        if (!t.makes) continue;
        if (nSteps + 2 > kMaxSteps || t.takes > nPending) return false;
        int step = nSteps++;
        steps[step] = t.step;
        if (op == kOpIf) {
            int join = nSteps++;
            steps[join] = Step{kStepJoin, 0, kNoStep, kNoStep, nullptr};
            Chain cond = pending[nPending - 3], thenC = pending[nPending - 2], elseC = pending[nPending - 1];
            nPending -= 3;
            steps[cond.last].next = static_cast<uint16_t>(step);
            steps[step].next = thenC.first;
            steps[step].alt = elseC.first;
            steps[thenC.last].next = static_cast<uint16_t>(join);
            steps[elseC.last].next = static_cast<uint16_t>(join);
            pending[nPending++] = Chain{cond.first, static_cast<uint16_t>(join)};
            continue;
        }
        Chain c{static_cast<uint16_t>(step), static_cast<uint16_t>(step)};
        if (t.takes > 0) {
            int base = nPending - t.takes;
            c.first = pending[base].first;
            for (int i = base; i < nPending - 1; ++i) steps[pending[i].last].next = pending[i + 1].first;
            steps[pending[nPending - 1].last].next = static_cast<uint16_t>(step);
            nPending = base;
        }
        if (nPending >= kMaxPending) return false;
        pending[nPending++] = c;
    }
    if (nPending != 1) return false;

    uint16_t at = pending[0].first;
    while (at != kNoStep) {
        const Step& st = steps[at];
        uint16_t next = st.next;
        if (st.op == kOpIf) {
            if (!ValArg1Numeric()) {
                // ERR or NA condition: it is the result, and neither branch
                // runs; the IF's join step was made right after it.
                next = static_cast<uint16_t>(at + 1);
            } else {
                bool nonzero = NumPrimTable.isZero() == 0;
                ValDrop();
                next = nonzero ? st.next : st.alt;
            }
        } else {
            RunStep(st);
        }
        if (S.fault) break;
        at = next;
    }
    return true;
}

// Runs code without an IF token by token, as postfix code runs, checking
// each token as it goes (pending operands, operand bytes, an end). False
// when the code is malformed; the caller then turns the result into ERR.
bool RunDirect(const uint8_t* p, const uint8_t* end) {
    int pending = 0;
    while (p < end) {
        uint8_t op = *p;
        const uint8_t* operand = p + 1;
        switch (op) {
            case kOpEnd:
                return pending == 1;
            case kOpCell:
                if (end - operand < 4) return false;
                PushCellOperand(operand);
                p = operand + 4;
                ++pending;
                break;
            case kOpPacked:
                if (end - operand < 2) return false;
                NumPrimTable.pushPacked(static_cast<uint16_t>(operand[0] | (operand[1] << 8)));
                p = operand + 2;
                ++pending;
                break;
            case kOpAdd:
                if (pending < 2) return false;
                NumPrimTable.add();
                --pending;
                p = operand;
                break;
            case kOpMul:
                if (pending < 2) return false;
                NumPrimTable.mul();
                --pending;
                p = operand;
                break;
            case kOpParen:
            case kOpUPlus:
                p = operand;
                break;
            default: {
                Token t;
                if (!ReadToken(p, end, &t)) return false;
                if (t.takes > pending) return false;
                pending += (t.makes ? 1 : 0) - t.takes;
                p = t.next;
                if (t.makes) RunStep(t.step);
                break;
            }
        }
        if (S.fault) return true;  // the caller sees the fault
    }
    return false;  // no end
}

// ---- the fast path of plain arithmetic ----
// Most formulas are numbers, cells holding numbers and + - * / (like
// "+A1*2+1"). On the processor engine such code runs here on local reals,
// with the same long double operations as the engine's slots, and leaves one
// number. Whatever is not plain — another kind of value or opcode, a result
// the engine would turn into ERR, malformed code, a full value stack —
// answers false before the value stack is touched, and the general path then
// evaluates the code from the start and gives the exact result.

constexpr int kFastDepth = 32;

// The general path keeps every operand on the value stack, so code runs
// into a full stack there (and gives ERR) where the fast path would not:
// the fast path runs only when the stack has room for all it could hold.
inline bool FastRoom() { return S.sp > kFastDepth; }

// Normal or zero, read from the 10 bytes of a real.
inline bool FastValidBytes(const uint8_t* p) {
    uint64_t m;
    uint16_t se;
    std::memcpy(&m, p, 8);
    std::memcpy(&se, p + 8, 2);
    unsigned e = se & 0x7FFFu;
    if (e == 0) return m == 0;
    return e != 0x7FFFu && (m >> 63) != 0;
}
// Read in one 80-bit load straight from the ten bytes: a copy into a local
// first is written in two pieces and read back in one, which the processor
// cannot forward from its store buffer (a stall per operand).
inline long double FastLoad(const uint8_t* p) {
    long double v;
#if defined(__x86_64__) || defined(__i386__)
    asm("fldt %1" : "=t"(v) : "m"(*reinterpret_cast<const uint8_t(*)[10]>(p)));
#else
    v = 0;
    std::memcpy(&v, p, 10);
#endif
    return v;
}
// The engine's check of a computed result: normal or zero. The
// coprocessor classifies the register itself; comparing against the
// smallest and largest reals would load two 10-byte constants per result.
enum FastKind { kFastNormal, kFastZero, kFastOther };
inline FastKind FastClass(long double v) {
#if defined(__x86_64__) || defined(__i386__)
    uint16_t sw;
    asm("fxam\n\tfnstsw %0" : "=a"(sw) : "t"(v));
    uint16_t cls = sw & 0x4500;  // C3, C2, C0
    return cls == 0x0400 ? kFastNormal : cls == 0x4000 ? kFastZero : kFastOther;
#else
    if (v == 0) return kFastZero;
    long double m = __builtin_fabsl(v);
    return m >= LDBL_MIN && m <= LDBL_MAX ? kFastNormal : kFastOther;
#endif
}

// A cell operand that holds a number; false for anything else.
inline bool FastCellNumber(CellAddr a, long double* out) {
    const uint8_t* bytes;
    if (a == g_cacheAddr) {
        bytes = g_cacheValue;
    } else {
        if (!g_calcModel.cellRefAt) return false;
        CellRef ref = g_calcModel.cellRefAt(a);
        if (CellRefIsImmediate(ref)) {
            *out = NumPackedToLd(CellRefPacked(ref));
            return true;
        }
        if (CellRefIsCompact(ref)) {
            *out = CellRefCompactValue(ref);  // always a normal number
            return true;
        }
        if (CellRefIsEmpty(ref) || !g_calcModel.cellTypeData) return false;
        uint8_t* data = nullptr;
        uint8_t type = g_calcModel.cellTypeData(ref, &data);
        if (!data) return false;
        if (type == kCellTypeFormula) {
            bytes = data + kFormulaValueOffset;
            if (bytes[8] == 0xFF && bytes[9] == 0xFF) return false;  // text, ERR, NA
        } else if (type == kCellTypeNumber || type == kCellTypeNumberAlt) {
            bytes = data;
        } else {
            return false;
        }
    }
    if (!FastValidBytes(bytes)) return false;
    *out = FastLoad(bytes);
    return true;
}

// One of + - * / as the engine's slots compute it; false where the engine
// gives ERR (division by zero, overflow, underflow).
inline bool FastBinary(uint8_t op, long double a, long double b, long double* out) {
    long double r;
    switch (op) {
        case kOpAdd:
            r = a + b;
            break;
        case kOpSub:
            r = a - b;
            break;
        case kOpMul:
            r = a * b;
            break;
        default:
            if (b == 0) return false;
            r = a / b;
            break;
    }
    FastKind kind = FastClass(r);
    if (kind == kFastOther) return false;
    // A zero product of nonzero factors, or a zero quotient of a nonzero
    // dividend, underflowed.
    if (kind == kFastZero && ((op == kOpMul && a != 0 && b != 0) || (op == kOpDiv && a != 0))) return false;
    *out = r;
    return true;
}

// Stores the result at *value (written only on success: the number is
// stored once, where the caller wants it) and answers the cell the result is
// the value of in *cell (kAddrNone when it was computed).
bool RunFast(const uint8_t* p, const uint8_t* end, long double* value, CellAddr* cell) {
    // The top value is kept apart from the ones beneath it, and an operand
    // that an operator takes at once (left-deep code such as "+A1*2+1") is
    // combined with the top without being stored: most formulas then need no
    // memory for their values. Values beneath the top only ever come back as
    // the left operand of an operator; whether the top is a cell's own value
    // (the value stack marks those) is all that must be remembered.
    long double below[kFastDepth];
    long double top = 0;
    int n = 0;  // values, the top included
    bool topFromCell = false;
    CellAddr topSource = 0;
    while (p < end) {
        uint8_t op = *p;
        const uint8_t* operand = p + 1;
        long double v;
        bool vFromCell = false;
        CellAddr vSource = 0;
        switch (op) {
            case kOpCell:
                if (end - operand < 4 || n == kFastDepth) return false;
                vSource = AddrStripRelFlags(MemRd32(operand));
                // The look-up is a call: the top waits beneath, so that no
                // value of the processor's number stack lives across it.
                if (n) below[n - 1] = top;
                if (!FastCellNumber(vSource, &v)) return false;
                if (n) top = below[n - 1];
                vFromCell = true;
                p = operand + 4;
                break;
            case kOpPacked:
                if (end - operand < 2) return false;
                v = NumPackedToLd(static_cast<uint16_t>(operand[0] | (operand[1] << 8)));
                p = operand + 2;
                break;
            case kOpNumber:
            case kOpConstant:
                if (end - operand < 10 || !FastValidBytes(operand)) return false;
                v = FastLoad(operand);
                p = operand + 10;
                break;
            case kOpAdd:
            case kOpSub:
            case kOpMul:
            case kOpDiv:
                if (n < 2 || !FastBinary(op, below[n - 2], top, &top)) return false;
                --n;
                topFromCell = false;
                p = operand;
                continue;
            case kOpNeg:
                // The sign changes; a cell's value stays marked as read from
                // the cell, as on the value stack.
                if (n < 1) return false;
                top = -top;
                p = operand;
                continue;
            case kOpParen:
            case kOpUPlus:
                p = operand;
                continue;
            case kOpEnd:
                if (n != 1) return false;
                *value = top;
                *cell = topFromCell ? topSource : kAddrNone;
                return true;
            default:
                return false;
        }
        // An operand: taken at once by an operator that follows it.
        if (n && p < end && *p >= kOpAdd && *p <= kOpDiv) {
            if (!FastBinary(*p, top, v, &top)) return false;
            topFromCell = false;
            ++p;
            continue;
        }
        if (n == kFastDepth) return false;
        if (n) below[n - 1] = top;
        top = v;
        ++n;
        topFromCell = vFromCell;
        topSource = vSource;
    }
    return false;  // no end
}

}  // namespace

void FormulaEval(const uint8_t* code, size_t size) {
    ++eval_detail::gEvalSerial;
    CellAddr cell;
    if (NumEngineMode() == kNumEngineProcessor && code && size && FastRoom() &&
        RunFast(code, code + size, &S.num[S.sp - 1], &cell)) {
        // The slot above the top was free: the number went straight into it.
        --S.sp;
        S.payload[S.sp] = 0;
        if (cell != kAddrNone) {
            S.tag[S.sp] = kTagNumber | kTagFromCell;
            S.source[S.sp] = cell;
        } else {
            S.tag[S.sp] = kTagNumber;
        }
        if (ValDepth() == 1) EvalScratchRelease();
        return;
    }
    const int baseDepth = ValDepth();
    FaultScope faultScope;
    if (!code || size == 0) {
        FailTo(baseDepth);
        return;
    }
    const uint8_t* end = code + size;

    // Direct call: the code starts with an @function that takes arguments;
    // they are on the stack already.
    uint8_t first = code[0];
    if (first >= kOpFirstFunction && first <= kOpFunction214 && first != kOpIf && first != kOpAddinCall) {
        uint8_t spec = ArgSpec(first);
        int argc = spec & kArgCountMask;
        if (spec & kArgCountByte) argc = size > 1 ? code[1] : -1;
        if (argc > 0) {
            if (argc > baseDepth) {
                ValPushErr();
                return;
            }
            FnDispatchTable[FnEntryOfOpcode(first)](argc);
            if (S.fault || ValDepth() != baseDepth - argc + 1) FailTo(baseDepth - argc);
            return;
        }
    }

    // Without an IF the code runs as it stands. The byte of the IF opcode
    // may also occur inside operands; such code takes the step path too,
    // which gives the same result. Code can come from a file: both paths
    // check every token, and bad code leaves ERR in place of its work.
    bool ok;
    if (!std::memchr(code, kOpIf, size)) {
        ok = RunDirect(code, end);
    } else {
        bool hasIf = false;
        ok = ScanCode(code, end, &hasIf) && RunWithSteps(code, end);
    }
    if (!ok) {
        FailTo(baseDepth);
        return;
    }
    if (S.fault || ValDepth() != baseDepth + 1) {
        FailTo(baseDepth);
        return;
    }
    EvalEndRefs();
    if (ValDepth() == 1) EvalScratchRelease();
}

bool FormulaEvalNumber(const uint8_t* code, size_t size, uint8_t* real10) {
    long double value;
    CellAddr cell;
    if (NumEngineMode() != kNumEngineProcessor || !code || !size || !FastRoom() ||
        !RunFast(code, code + size, &value, &cell))
        return false;
    // As a value pushed and popped at the base of the stack would.
    if (ValDepth() == 0) EvalScratchRelease();
    std::memcpy(real10, &value, 10);
    return true;
}

void FormulaEvalAtCell(const uint8_t* code, CellAddr cellPointer, size_t size) {
    if (g_evalHooks.recalcIfNeeded) g_evalHooks.recalcIfNeeded();
    EvalDbDepthClear();
    g_currentCell = cellPointer;
    FormulaEval(code, size);
}

ErrCode CalcEngineInit(bool softwareSwitch) {
    ErrCode e = NumEngineChoose(softwareSwitch);
    if (e != kErrOk) return e;
    e = ValStackInit();
    if (e != kErrOk) return e;
    FnDispatchInit();
    return kErrOk;
}
