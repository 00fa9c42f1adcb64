// @function dispatch: the handler table, argument screening, the extended
// call and the basic @functions.
#include "calc/engine/fndispatch.h"

#include <ctime>

#include "calc/analysis/regression.h"
#include "calc/engine/eval.h"
#include "calc/engine/numeric.h"
#include "base/bytecode.h"

// Routes opcodes and extended function numbers to handlers and gives those handlers shared
// argument checks. FnDispatchInit must fill the table first; then FnCallOpcode runs a handler, and
// opcode 166 leads on to FnCallByNumber, which takes the function number off the stack. Arguments
// lie on g_valStack with the last one on top, and a handler replaces them by one result. Checks
// record what they saw in g_fnScreenState; when FnArgsScreen refuses, NA or ERR is already in
// place as the result and the handler just returns.
FnHandler FnDispatchTable[kFnDispatchEntries + 1];
int g_fnScreenState = 0;

namespace {

ValStack& S = g_valStack;
// Stack depth beneath the arguments of the running extended function. FnCallByNumber sets it; a
// call by opcode leaves it alone.
int g_baseDepth = 0;

// ---- placeholder handlers ----
void FnAnswerErr(int n) { ValDropNPushErr(n); }
void FnAnswerNa(int n) {
    ValDropN(n);
    ValPushNa();
}

// ERR or a wrong kind outranks NA: whichever comes first, the pair ends in state 2, because NA
// raises the state only from 0.
void RecordState(uint8_t tag) {
    if (tag == kTagNa) {
        if (g_fnScreenState < 1) g_fnScreenState = 1;
    } else {
        g_fnScreenState = 2;
    }
}

// Replaces the reference n places down by the value of its single cell, or
// by ERR when it names several cells or does not resolve.
void RefToCellValueAt(int n) {
    RangeRecord r;
    // The stack grows downward, so sp + n is the value n places below the top.
    int pos = S.sp + n;
    bool single = ValRefToRange(S.payload[pos], &r) == kErrOk && r.start == r.end;
    if (!single) {
        S.tag[pos] = kTagErr;
        S.payload[pos] = 0;
        S.num[pos] = 0;
        return;
    }
    int before = S.sp;
    ValPushCellIn(r, r.start);
    if (S.sp == before) {  // no room: the stack fault decides the result
        S.tag[pos] = kTagErr;
        return;
    }
    // The cell's value is now on top and the reference at n + 1. Exchanging the two and dropping
    // the top puts the value where the reference was, with its neighbours unmoved.
    ValExchange(n + 1);
    ValDrop();
}

// A range argument of more than one cell (for the type tests).
bool IsMultiCellRef(int n) {
    if (ValTagAt(n) != kTagRef) return false;
    RangeRecord r;
    // A reference that does not resolve answers false here, so TypeTest goes on to screen it and
    // it turns into ERR.
    return ValRefToRange(ValPayloadAt(n), &r) == kErrOk && r.start != r.end;
}

bool NumArgs(int n) { return ValOperandsToNumbers(n) != 0; }

// ---- basic @functions ----
void FnNa(int n) { FnAnswerNa(n); }
void FnErr(int n) { FnAnswerErr(n); }
// Wraps one engine slot as a one-argument handler. When NumArgs refuses, the argument has already
// been replaced by NA or ERR, so the bare return still leaves one result.
template <void (*Slot)()>
void FnUnary(int n) {
    if (n != 1) {
        FnAnswerErr(n);
        return;
    }
    if (!NumArgs(1)) return;
    Slot();
}
// These wrappers read NumPrimTable when they run, so the registered handlers follow a change of
// numeric engine without being registered again.
void SlotAbs() { NumPrimTable.abs(); }
void SlotTrunc() { NumPrimTable.trunc(); }
void SlotSqrt() { NumPrimTable.sqrt(); }
void SlotLog() { NumPrimTable.log10(); }
void SlotLn() { NumPrimTable.ln(); }
void SlotSin() { NumPrimTable.sin(); }
void SlotCos() { NumPrimTable.cos(); }
void SlotTan() { NumPrimTable.tan(); }
void SlotAsin() { NumPrimTable.asin(); }
void SlotAcos() { NumPrimTable.acos(); }
void SlotExp() { NumPrimTable.exp(); }
void SlotAtan() {
    // atan2 of the number against 1: the point (1, number)
    ValPushOne();
    ValSwap();
    NumPrimTable.atan2();
}
void FnPi(int n) {
    ValDropN(n);
    ValPushPi();
}
void FnAtan2(int n) {
    if (n != 2) {
        FnAnswerErr(n);
        return;
    }
    if (!NumArgs(2)) return;
    NumPrimTable.atan2();
}
void FnMod(int n) {
    if (n != 2) {
        FnAnswerErr(n);
        return;
    }
    if (!NumArgs(2)) return;
    NumPrimTable.mod();
}
void FnChoose(int n) {
    if (n < 2) {
        FnAnswerErr(n);
        return;
    }
    // The selector is the first argument and so the deepest, at n - 1. Working on a copy keeps the
    // choices at their places; ValCollapse(n) later removes the n arguments from under the result.
    ValPick(n - 1);
    if (!NumArgs(1)) {
        ValCollapse(n);
        return;
    }
    NumPrimTable.trunc();
    bool whole = NumPrimTable.cmpLong(0) >= 0 && NumPrimTable.cmpLong(n - 2) <= 0;
    int32_t idx = whole ? ValPopLong() : (ValDrop(), -1);
    if (idx < 0 || idx > n - 2) {
        ValDropNPushErr(n);
        return;
    }
    // Choice 0 lies at n - 2 and later ones nearer the top. With n = 4 and selector 1, place 1 is
    // picked, the second of three choices.
    ValPick(n - 2 - idx);
    ValCollapse(n);
}
void TypeTest(int n, uint8_t testMask) {
    if (n != 1) {
        FnAnswerErr(n);
        return;
    }
    // A range of several cells has no single kind, so the answer is 0 for each of these tests, the
    // ERR test included.
    if (IsMultiCellRef(0)) {
        ValDrop();
        ValPushZero();
        return;
    }
    g_fnScreenState = 0;
    // Screening is used here just to swap a single-cell reference for its value; the state it
    // leaves is not looked at.
    FnArgScreen(0, kMaskNotRef);
    bool hit = (ValTagAt(0) & testMask) != 0;
    ValDrop();
    if (hit) ValPushOne();
    else ValPushZero();
}
void FnIsNa(int n) { TypeTest(n, kTagNa); }
void FnIsErr(int n) { TypeTest(n, kTagErr); }
// 0xE1 holds the number and blank bits of kMaskValue but not the string bits 0x06, so a blank
// counts as a number here.
void FnIsNumber(int n) { TypeTest(n, 0xE1); }
void FnIsString(int n) { TypeTest(n, kTagStringMask); }
void FnIsBlank(int n) { TypeTest(n, kTagBlank); }
void FnFalse(int n) {
    ValDropN(n);
    ValPushZero();
}
void FnTrue(int n) {
    ValDropN(n);
    ValPushOne();
}

uint32_t g_seed = 0;
void FnRand(int n) {
    ValDropN(n);
    // Seed 0 means not seeded yet. The + 1 keeps the clock's seed above 0 even at minute 0, second
    // 0.
    if (g_seed == 0) {
        std::time_t t = std::time(nullptr);
        std::tm tmv{};
        localtime_r(&t, &tmv);
        g_seed = static_cast<uint32_t>(tmv.tm_min * 256 + tmv.tm_sec + 1);
    }
    // seed' = seed * 16807 mod (2^31 - 1), folding the bits above bit 30.
    uint64_t p = static_cast<uint64_t>(g_seed) * 16807u;
    // 2^31 leaves remainder 1 modulo 2^31 - 1, so the high bits may simply be added to the low
    // ones, and one subtraction then suffices. From seed 282475249 the product is 4747561509943:
    // low part 1622647863 plus high part 2210 gives 1622650073.
    uint32_t v = static_cast<uint32_t>((p & 0x7FFFFFFFu) + (p >> 31));
    if (v >= 0x7FFFFFFFu) v -= 0x7FFFFFFFu;
    if (v == 0) v = 1;
    g_seed = v;
    // v lies in 1..2^31 - 2, so the quotient is above 0 and below 1.
    ValPushLong(static_cast<int32_t>(v));
    ValPushLong(0x7FFFFFFF);
    NumPrimTable.div();
}
void FnRound(int n) {
    if (n != 2) {
        FnAnswerErr(n);
        return;
    }
    if (!NumArgs(2)) return;
    int16_t places = ValPopInt();
    if (places < -100 || places > 100) {
        ValDrop();
        ValPushErr();
        return;
    }
    NumPrimTable.round(places);
}
void FnFirstArg(int n) {
    if (n < 1) {
        ValPushErr();
        return;
    }
    // The first argument is the deepest, so dropping the n - 1 above it leaves it as the result,
    // unscreened.
    ValDropN(n - 1);
}
void FnBlank(int n) {
    ValDropN(n);
    ValPushBlank();
}
void NameQuery(int n, bool (*query)(const char*)) {
    if (n != 1) {
        FnAnswerErr(n);
        return;
    }
    if (!FnArgsScreen(1, kMaskString)) return;
    // An unset hook answers 0 rather than ERR.
    bool hit = query && query(ValStringAt(0));
    ValDrop();
    if (hit) ValPushOne();
    else ValPushZero();
}
void FnAddinRunnable(int n) { NameQuery(n, g_evalHooks.addinRunnable); }
void FnAddinFunctionKnown(int n) { NameQuery(n, g_evalHooks.addinFunctionKnown); }
// Remainder with the sign of the divisor, where the engine's mod follows the dividend. FnArgsOk
// leaves refused arguments on the stack, so FnBadArgExit has to clear them.
void FnModFloor(int n) {
    if (n != 2 || !FnArgsOk(2, kMaskValue)) {
        FnBadArgExit();
        return;
    }
    if (!NumArgs(2)) return;
    long double divisor = ValNumberAt(0), dividend = ValNumberAt(1);
    bool opposite = (divisor < 0 && dividend > 0) || (divisor > 0 && dividend < 0);
    ValPick(0);   // dividend, divisor, divisor
    ValExchange(2);
    ValSwap();    // divisor, dividend, divisor
    NumPrimTable.mod();
    // A copy of the divisor still lies under the remainder. For -7 and 3 the remainder is -1 and
    // the signs differ, so adding the divisor gives 2; otherwise the copy is removed. A divisor of
    // 0 made the top ERR, which passes through.
    if (ValTopTag() == kTagNumber && NumPrimTable.sign() != 0 && opposite) {
        ValAdd();
    } else {
        ValCollapse(1);
    }
}

bool g_initialised = false;

}  // namespace

// ---- screening ----

void FnArgScreen(int n, uint8_t mask) {
    // Too few values on the stack is a fault, not a bad argument; state 2 still makes the callers
    // stop.
    if (S.sp + n >= kValStackMax) {
        S.fault = true;
        g_fnScreenState = 2;
        return;
    }
    uint8_t tag = ValTagAt(n);
    if (tag & mask) return;
    // A reference is resolved only when the mask does not accept references, and the value found
    // must then pass the same mask.
    if (tag == kTagRef) {
        RefToCellValueAt(n);
        tag = ValTagAt(n);
        if (tag & mask) return;
    }
    RecordState(tag);
}

namespace {
int FinishScreen(int count) {
    if (g_fnScreenState == 0) return 1;
    ValDropN(count);
    if (g_fnScreenState == 1) ValPushNa();
    else ValPushErr();
    return 0;
}
}  // namespace

int FnArgsScreen(int count, uint8_t mask) {
    g_fnScreenState = 0;
    for (int i = 0; i < count; ++i) FnArgScreen(i, mask);
    return FinishScreen(count);
}

int FnArgsScreenEach(int count, const uint8_t* masks) {
    g_fnScreenState = 0;
    for (int i = 0; i < count; ++i) FnArgScreen(i, masks[i]);
    return FinishScreen(count);
}

// Screens like FnArgsScreen but leaves the arguments in place, so the caller must remove them on a
// refusal.
int FnArgsOk(int count, uint8_t mask) {
    g_fnScreenState = 0;
    for (int i = 0; i < count; ++i) FnArgScreen(i, mask);
    return g_fnScreenState == 0 ? 1 : 0;
}

// Passes only when all count values are references. If the others are all NA the result is NA,
// else ERR: a reference with NA gives NA, a reference with a number gives ERR. g_fnScreenState is
// not touched.
int FnArgsScreenNoRefs(int count) {
    if (S.sp + count > kValStackMax) {
        S.fault = true;
        return 0;
    }
    bool allRefs = true, allNa = true;
    for (int i = 0; i < count; ++i) {
        uint8_t tag = ValTagAt(i);
        if (tag != kTagRef) {
            allRefs = false;
            if (tag != kTagNa) allNa = false;
        }
    }
    if (allRefs) return 1;
    ValDropN(count);
    if (allNa) ValPushNa();
    else ValPushErr();
    return 0;
}

int ValOperandsToNumbers(int count) {
    if (!FnArgsScreen(count, kMaskValue)) return 0;
    for (int i = 0; i < count; ++i) {
        int pos = S.sp + i;
        if (!(S.tag[pos] & kTagNumber)) {
            // An owned string must go back to the pool before its payload, the only pointer held
            // here, is overwritten.
            if ((S.tag[pos] & ~kTagFromCell) == kTagOwnedStr) StrPoolFree(reinterpret_cast<char*>(S.payload[pos]));
            S.payload[pos] = 0;
            S.num[pos] = 0;
        }
        S.tag[pos] = kTagNumber;
    }
    return 1;
}

int ValArg1Numeric() {
    // Shortcut for the common case: a value that is already a number skips the screening and keeps
    // its other tag bits.
    if (S.sp < kValStackMax && (S.tag[S.sp] & kTagNumber)) return 1;
    return ValOperandsToNumbers(1);
}

int ValArgs2Numeric() {
    if (S.sp + 1 < kValStackMax && (S.tag[S.sp] & S.tag[S.sp + 1] & kTagNumber)) return 1;
    return ValOperandsToNumbers(2);
}

uint8_t FnDbArgScreen(int count) {
    // The depth is raised before the hook is looked at and is not lowered again here, even when
    // the answer is ERR.
    int depth = EvalDbDepthRaise();
    if (!g_evalHooks.dbArgsCheck) return kTagErr;
    return g_evalHooks.dbArgsCheck(count, depth);
}

// Valid only inside a handler run by FnCallByNumber, whose g_baseDepth tells how many values to
// clear. A lone ERR or NA left by a screener is kept as the result; anything else becomes ERR.
void FnBadArgExit() {
    int above = ValDepth() - g_baseDepth;
    if (above == 1 && (ValTopTag() & kTagErrNaMask)) return;
    if (above > 0) ValDropN(above);
    ValPushErr();
}

int FnCallBaseDepth() { return g_baseDepth; }

// Too large a number is not brought to the nearest limit: 40000 gives -32767, which a real -32767
// gives as well.
int FnArgIntClamped() {
    NumPrimTable.trunc();
    if (NumPrimTable.cmpInt16(-32767) < 0 || NumPrimTable.cmpInt16(32767) > 0) {
        ValDrop();
        return -32767;
    }
    return ValPopInt();
}

int FnArgIndex(int limit, bool* outOfRange) {
    NumPrimTable.trunc();
    bool out = NumPrimTable.cmpLong(0) < 0 || NumPrimTable.cmpLong(limit) > 0;
    if (outOfRange) *outOfRange = out;
    if (out) {
        ValDrop();
        return -1;
    }
    return ValPopLong();
}

const uint8_t* FnArgSpecTable(uint16_t* count) {
    if (count) *count = kFunctionCount;
    return FnArgSpec;
}

// A seed that reduces to 0, such as 0 or 0x7FFFFFFF, counts as unseeded, so the next FnRand takes
// the clock.
void FnRandomSeed(uint32_t seed) { g_seed = seed % 0x7FFFFFFFu; }

// ---- the extended call ----

void FnCallByNumber(int n) {
    if (n < 1) {
        ValPushNa();
        return;
    }
    // The function number is the last argument; an ERR or NA there is the
    // result (it must not turn into some function's number).
    uint8_t numberTag = ValTopTag();
    if (numberTag == kTagErr || numberTag == kTagNa) {
        ValCollapse(n - 1);
        return;
    }
    int c = ValPopInt();
    int args = n - 1;
    if (c < kExtendedFirst || c > kExtendedLast) {
        ValDropN(args);
        ValPushNa();
        return;
    }
    // The blank test, 281, must see ERR and NA itself to answer 0 for them. For the others ERR
    // wins over NA. A reference to an ERR cell passes this loop, since its tag is that of a
    // reference.
    if (c != 281) {
        bool err = false, na = false;
        for (int i = 0; i < args; ++i) {
            uint8_t t = ValTagAt(i);
            if (t == kTagErr) err = true;
            else if (t == kTagNa) na = true;
        }
        if (err || na) {
            ValDropN(args);
            if (err) ValPushErr();
            else ValPushNa();
            return;
        }
    }
    // Saved and put back so that an extended call made inside a handler does not lose the outer
    // call's base.
    int savedBase = g_baseDepth;
    g_baseDepth = ValDepth() - args;
    FnDispatchTable[FnEntryOfExtended(c)](args);
    g_baseDepth = savedBase;
}

void FnCallOpcode(int op, int n) {
    if (op < kOpFirstFunction || op > kOpFunction214) {
        ValDropNPushErr(n);
        return;
    }
    // Opcodes 31..214 use entries 127..310 and extended numbers 167..292 use 1..126, so the two
    // ranges never meet.
    FnDispatchTable[FnEntryOfOpcode(op)](n);
}

// ---- the table ----

void FnRegisterOpcode(int op, FnHandler h) {
    if (op >= kOpFirstFunction && op <= kOpFunction214) FnDispatchTable[FnEntryOfOpcode(op)] = h;
}
void FnRegisterExtended(int number, FnHandler h) {
    if (number >= kExtendedFirst && number <= kExtendedLast) FnDispatchTable[FnEntryOfExtended(number)] = h;
}

void FnDispatchInit() {
    // Later registrations replace earlier ones, so the ERR and NA defaults must be set before the
    // real handlers.
    if (g_initialised) return;
    g_initialised = true;
    FnDispatchTable[0] = FnAnswerErr;
    // Functions of later families answer ERR until they are built.
    for (int k = 1; k <= kFnDispatchEntries; ++k) FnDispatchTable[k] = FnAnswerErr;
    FnRegisterOpcode(165, FnAnswerNa);
    // The loop starts at 167 because 166 is the extended call, registered below.
    for (int op = 167; op <= 213; ++op) FnRegisterOpcode(op, FnAnswerNa);
    FnRegisterOpcode(114, FnAnswerErr);
    FnRegisterOpcode(kOpAddinCall, FnAnswerErr);
    FnRegisterOpcode(kOpExtended, FnCallByNumber);

    FnRegisterOpcode(31, FnNa);
    FnRegisterOpcode(32, FnErr);
    FnRegisterOpcode(33, FnUnary<SlotAbs>);
    FnRegisterOpcode(34, FnUnary<SlotTrunc>);
    FnRegisterOpcode(35, FnUnary<SlotSqrt>);
    FnRegisterOpcode(36, FnUnary<SlotLog>);
    FnRegisterOpcode(37, FnUnary<SlotLn>);
    FnRegisterOpcode(38, FnPi);
    FnRegisterOpcode(39, FnUnary<SlotSin>);
    FnRegisterOpcode(40, FnUnary<SlotCos>);
    FnRegisterOpcode(41, FnUnary<SlotTan>);
    FnRegisterOpcode(42, FnAtan2);
    FnRegisterOpcode(43, FnUnary<SlotAtan>);
    FnRegisterOpcode(44, FnUnary<SlotAsin>);
    FnRegisterOpcode(45, FnUnary<SlotAcos>);
    FnRegisterOpcode(46, FnUnary<SlotExp>);
    FnRegisterOpcode(47, FnMod);
    FnRegisterOpcode(48, FnChoose);
    FnRegisterOpcode(49, FnIsNa);
    FnRegisterOpcode(50, FnIsErr);
    FnRegisterOpcode(51, FnFalse);
    FnRegisterOpcode(52, FnTrue);
    FnRegisterOpcode(53, FnRand);
    FnRegisterOpcode(63, FnRound);
    FnRegisterOpcode(68, FnIsNumber);
    FnRegisterOpcode(69, FnIsString);
    FnRegisterOpcode(128, FnFirstArg);
    FnRegisterOpcode(138, FnBlank);
    FnRegisterOpcode(139, FnAddinRunnable);
    FnRegisterOpcode(140, FnAddinFunctionKnown);
    FnRegisterExtended(281, FnIsBlank);
    FnRegisterExtended(292, FnModFloor);

    FnRegisterListStatistics();
    FnRegisterTextCut();
    FnRegisterMath();
    FnRegisterDateTime();
    FnRegisterFinance();
    FnRegisterText();
    FnRegisterLookup();
    FnRegisterStatistics();
    FnRegisterInformation();
    FnRegisterRegression();
}
