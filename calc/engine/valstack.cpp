// The value stack: tags, payloads, source cells and numbers side by side in
// fixed arrays. Every push checks for room and every pop for a value, so
// nothing a formula does can write outside the arrays; a refused operation
// sets the fault flag, which the evaluator turns into an ERR result.
#include "calc/engine/valstack.h"

#include <cstring>

#include "calc/engine/fndispatch.h"
#include "calc/engine/numeric.h"
#include "calc/engine/real80.h"
#include "core/memory/pool.h"
#include "core/text/country.h"
#include "core/text/tmbcs.h"

// Holds the operands of a formula while it is evaluated. The stack grows downwards: sp is
// kValStackMax when empty and 0 when full, the top entry lies at sp and the nth one under it at sp
// + n. An entry's tag decides whether its number or its payload counts, and whether the payload is
// a string to be freed. Arithmetic and number conversions go through NumPrimTable, while strings,
// references, special values and stack shaping are handled here directly. Cells and nodes are
// reached through g_calcModel, and range references point into scratch records that last until
// EvalScratchRelease.
ValStack g_valStack;
// Each hook is tested before it is called, so one left null gives a plain outcome: an empty cell,
// a bad reference, ERR for a formula's text, or the country driver's collation.
CalcModelHooks g_calcModel;

namespace {

ValStack& S = g_valStack;

// Evaluation scratch memory: range records made during an evaluation and
// the nodes whose hold is released at its end.
constexpr int kScratchRanges = 64;
constexpr int kScratchNodes = 64;
// Both counts only grow during an evaluation. Dropping a reference does not free its record, so
// the limit of 64 applies to ranges made, not to ranges still on the stack.
struct Scratch {
    bool inUse = false;
    int ranges = 0;
    RangeRecord range[kScratchRanges];
    int nodes = 0;
    uint32_t node[kScratchNodes];
} g_scratch;

// A scratch reference: selector 0 (never a far address of a node) and the
// index + 1 of the record in the offset.
constexpr ValPayload kScratchRefLimit = 0x10000;

// Only tests for room; the caller lowers sp itself. At sp 0 the next entry would land at index -1.
inline bool Room() {
    if (S.sp <= 0) {
        S.fault = true;
        return false;
    }
    return true;
}
// Asks for n entries, not for entry n, so a reader of entry n passes n + 1. On an empty stack of
// 100, sp + 1 is 101 and the test fails.
inline bool HasValue(int n = 1) {
    if (S.sp + n > kValStackMax) {
        S.fault = true;
        return false;
    }
    return true;
}
// Pushes a non-number entry (number slot 0).
inline void PushTagged(uint8_t tag, ValPayload payload) {
    if (!Room()) return;
    --S.sp;
    S.tag[S.sp] = tag;
    S.payload[S.sp] = payload;
    // ValNumberAt returns this slot whatever the tag is, so a string, blank or special value reads
    // as 0 and not as a leftover number.
    S.num[S.sp] = 0;
}
// Clears the payload but leaves the tag, so the caller must retag, overwrite or drop the entry.
// The from-cell flag is masked off before the tag is compared.
inline void FreeIfOwned(int i) {
    if ((S.tag[i] & ~kTagFromCell) == kTagOwnedStr) {
        StrPoolFree(reinterpret_cast<char*>(S.payload[i]));
        S.payload[i] = 0;
    }
}
inline const char* StrOf(int i) { return reinterpret_cast<const char*>(S.payload[i]); }

// Strings compare through the country driver's collation: modes 0 and 4 by
// the collation order, 1 with its flag 1, 2 ignoring case, 3 by the second
// order.
int Collate(const char* a, const char* b, int mode) {
    if (g_calcModel.collate) return g_calcModel.collate(a, b, mode);
    switch (mode) {
        case 1: return CtyCollate(1, a, b);
        case 2: return TmbcsCompareNoCase(a, b);
        case 3: return CtyCollateAlt(a, b);
        default: return CtyCollate(0, a, b);
    }
}

}  // namespace

// ---- set-up ----

ErrCode ValStackInit() {
    // Emptied by dropping, so strings still owned by old entries go back to the pool.
    ValStackReset(0);
    S.fault = false;
    g_scratch.inUse = false;
    g_scratch.ranges = 0;
    g_scratch.nodes = 0;
    NumPrimTable.init();
    return kErrOk;
}

// Drops entries one at a time because each may own a string. A depth at or above the present one
// changes nothing, and the fault flag keeps its state.
void ValStackReset(int depth) {
    if (depth < 0) depth = 0;
    while (ValDepth() > depth) ValDrop();
}

// ---- string memory ----
// Strings the stack owns come from the general pool with owner tag 20; a
// string is freed with its length + 1, the size it was allocated with.

char* StrPoolAlloc(size_t n) {
    // n is the length without the terminator, so the limit is tested on n + 1. The pool is started
    // on first use, and null stands for any failure.
    if (n + 1 > kPoolMaxBlock) return nullptr;
    if (!MemIsInitialised() && MemInit() != kErrOk) return nullptr;
    return static_cast<char*>(PoolAlloc(kPoolGeneral, static_cast<uint32_t>(n + 1), kTagString));
}
void StrPoolFree(char* s) {
    // The size is measured again here, so an owned string must keep its length while it lives:
    // "abc" was allocated as 4 bytes and must be freed as 4.
    if (s) PoolFree(s, static_cast<uint32_t>(std::strlen(s) + 1));
}
// Null comes back both for a null source and for a failed allocation; ValPushString turns either
// into ERR.
char* StrDupFar(const char* s) {
    if (!s) return nullptr;
    size_t n = std::strlen(s);
    char* d = StrPoolAlloc(n);
    if (d) std::memcpy(d, s, n + 1);
    return d;
}

// ---- pushes ----

void ValPushZero() { NumPrimTable.pushZero(); }
void ValPushOne() { NumPrimTable.pushOne(); }
void ValPushPi() { NumPrimTable.pushPi(); }
int ValPushInt(int16_t v) {
    // The primitive takes the bytes low first: -7 is 0xFFF9 and goes in as F9, FF.
    uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8)};
    NumPrimTable.pushInt16(b);
    return 2;
}
int ValPushWord(uint16_t v) {
    uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    NumPrimTable.pushWord(b);
    return 2;
}
int ValPushLong(int32_t v) {
    NumPrimTable.pushLong(v);
    return 4;
}
namespace {
// A pushed number that is not normal or zero (an infinity or a non-number
// read from outside) becomes ERR rather than travel through the formulas.
void ScreenTopNumber() {
    if (S.sp < kValStackMax && S.tag[S.sp] == kTagNumber && !X80IsValid(X80FromLd(S.num[S.sp]))) {
        S.tag[S.sp] = kTagErr;
        S.num[S.sp] = 0;
    }
}
}  // namespace
int ValPushFloat(const void* p4) {
    // Comparing sp shows whether the push took place. On a full stack it did not, and the top is
    // then an older value that must not be screened as if it were new.
    int before = S.sp;
    NumPrimTable.pushFloat(p4);
    if (S.sp != before) ScreenTopNumber();
    return 4;
}
int ValPushDouble(const void* p8) {
    int before = S.sp;
    NumPrimTable.pushDouble(p8);
    if (S.sp != before) ScreenTopNumber();
    return 8;
}
void ValPushReal(const void* p10) {
    int before = S.sp;
    NumPrimTable.pushReal(p10);
    if (S.sp != before) ScreenTopNumber();
}
void ValPushLongDouble(long double v) {
    if (!Room()) return;
    --S.sp;
    S.tag[S.sp] = kTagNumber;
    S.payload[S.sp] = 0;
    S.num[S.sp] = v;
    ScreenTopNumber();
}
void ValPushPacked(uint16_t packed) { NumPrimTable.pushPacked(packed); }
void ValPushDecimal(const uint8_t* rec) { NumPrimTable.pushDecimal(rec); }
void ValPushErr() { PushTagged(kTagErr, 0); }
void ValPushNa() { PushTagged(kTagNa, 0); }
void ValPushBlank() { PushTagged(kTagBlank, 0); }

void ValPushString(const char* s) {
    char* copy = StrDupFar(s);
    if (!copy) {
        ValPushErr();
        return;
    }
    // Tested here although PushTagged tests again: a push refused there would leave the copy with
    // no owner, and it would leak.
    if (!Room()) {
        StrPoolFree(copy);
        return;
    }
    PushTagged(kTagOwnedStr, reinterpret_cast<ValPayload>(copy));
}
// Takes over the string in every case: it is either pushed or freed, so the caller must not use or
// free it afterwards. It has to come from StrPoolAlloc, with its length unchanged.
void ValPushOwnedString(char* s) {
    if (!s) {
        ValPushErr();
        return;
    }
    if (!Room()) {
        StrPoolFree(s);
        return;
    }
    PushTagged(kTagOwnedStr, reinterpret_cast<ValPayload>(s));
}
// Stores the pointer without copying, so the text must outlive the entry.
void ValPushStrConst(const char* s) {
    if (!s) {
        ValPushErr();
        return;
    }
    PushTagged(kTagStrConst, reinterpret_cast<ValPayload>(s));
}
int ValPushCellLabel(const char* labelData) {
    if (!labelData) {
        ValPushErr();
        return 4;
    }
    // Skips the label's first character, so "'label" reads as "label". Empty label data has
    // nothing to skip, and stepping over its terminator would read past the end.
    PushTagged(kTagCellLabel, reinterpret_cast<ValPayload>(labelData[0] ? labelData + 1 : labelData));
    return 4;
}
int ValPushRef(ValPayload ref) {
    PushTagged(kTagRef, ref);
    return 4;
}

void ValPushRange(const RangeRecord& r) {
    if (g_scratch.ranges >= kScratchRanges) {
        ValPushErr();
        return;
    }
    g_scratch.range[g_scratch.ranges] = r;
    g_scratch.range[g_scratch.ranges].kind = kRangeKindPlain;
    ++g_scratch.ranges;
    g_scratch.inUse = true;
    // The count has already gone up, so the first record gets reference 1. That keeps 0 from ever
    // meaning a scratch record.
    PushTagged(kTagRef, static_cast<ValPayload>(g_scratch.ranges));
}

void ValPushRangeOfNode(uint32_t nodeFar) {
    RangeRecord r;
    // A failed look-up is not reported here: an empty range goes on the stack, and ValRefToRange
    // refuses it when the reference is used.
    if (!g_calcModel.nodeToRange || g_calcModel.nodeToRange(nodeFar, &r) != kErrOk) r = RangeEmpty();
    ValPushRange(r);
}

// Pushes a value described by a type byte and returns an operand size that depends on the type: 10
// for a real, 4 for a pointer to text, length + 1 for text to be copied, 0 for ERR and NA.
int ValPushTyped(uint8_t type, const void* p) {
    switch (type) {
        case 1:
            ValPushReal(p);
            return 10;
        case 2:
            ValPushCellLabel(static_cast<const char*>(p));
            return 4;
        case 4:
            ValPushStrConst(static_cast<const char*>(p));
            return 4;
        case 6: {
            const char* s = static_cast<const char*>(p);
            ValPushString(s);
            return s ? static_cast<int>(std::strlen(s)) + 1 : 0;
        }
        case 8: {
            const uint8_t* b = static_cast<const uint8_t*>(p);
            // The top byte is made unsigned before the shift. As a plain int, a byte of 0x80 or
            // more would reach the sign bit and could fill the upper half of a wider payload with
            // ones.
            ValPushRef(static_cast<ValPayload>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24)));
            return 10;
        }
        case 0x40:
            ValPushErr();
            return 0;
        case 0x80:
            ValPushNa();
            return 0;
        default:
            ValPushBlank();
            return 10;
    }
}

namespace {
// The processor engine's push of a cell number that is always normal or
// zero, written out: immediate and compact words are the commonest cells of
// all, and range walks push millions.
void PushCellNumberLd(long double v) {
    if (!Room()) return;
    --S.sp;
    S.tag[S.sp] = kTagNumber | kTagFromCell;
    S.payload[S.sp] = 0;
    S.num[S.sp] = v;
}
}  // namespace

// Sorts the reference from cheapest to dearest: empty, compact, immediate, and only then a stored
// record fetched through the model. It does not set the source address; ValPushCellAt does that
// afterwards.
void ValPushCellRef(CellRef ref) {
    if (CellRefIsEmpty(ref)) {
        PushTagged(kTagBlank | kTagFromCell, 0);
        return;
    }
    bool processor = NumEngineMode() == kNumEngineProcessor;
    if (processor && CellRefIsCompact(ref)) {
        PushCellNumberLd(CellRefCompactValue(ref));
        return;
    }
    if (CellRefIsImmediate(ref)) {
        if (processor) {
            PushCellNumberLd(NumPackedToLd(CellRefPacked(ref)));
            return;
        }
        int before = S.sp;
        NumPrimTable.pushPacked(CellRefPacked(ref));
        if (S.sp != before) S.tag[S.sp] |= kTagFromCell;  // not the old top when the stack was full
        return;
    }
    uint8_t* data = nullptr;
    // Declared outside the branch that fills it, because data points into it until the switch has
    // pushed the value.
    uint8_t compact[10];
    uint8_t type = 0;
    if (CellRefIsCompact(ref)) {
        // The software engine takes the ten bytes it stands for, the same
        // road as a stored real.
        CellRefCompactReal10(ref, compact);
        data = compact;
        type = kCellTypeNumber;
    } else if (g_calcModel.cellTypeData) {
        type = g_calcModel.cellTypeData(ref, &data);
    }
    if (!data) {
        PushTagged(kTagBlank | kTagFromCell, 0);
        return;
    }
    switch (type) {
        case kCellTypeLabel:
        case kCellTypeLabelAlt:
            PushTagged(kTagCellLabel | kTagFromCell, reinterpret_cast<ValPayload>(data[0] ? data + 1 : data));
            return;
        case kCellTypeFormula: {
            const uint8_t* v = data + kFormulaValueOffset;
            // The last two bytes of a ten-byte real hold its sign and exponent. 0xFFFF there
            // cannot belong to a normal number, so it marks a formula value that is something
            // else, and byte 7 says what.
            if ((v[8] | (v[9] << 8)) != 0xFFFF) {
                int before = S.sp;
                NumPrimTable.pushReal(v);
                if (S.sp != before) {
                    // Screening must come before the flag is added: it compares the tag with
                    // kTagNumber exactly and would pass over a number already marked as from a
                    // cell.
                    ScreenTopNumber();
                    S.tag[S.sp] |= kTagFromCell;
                }
                return;
            }
            switch (v[7]) {
                case 0xC0: PushTagged(kTagErr | kTagFromCell, 0); return;
                case 0xD0: PushTagged(kTagNa | kTagFromCell, 0); return;
                case 0xE0: {
                    uint32_t far = static_cast<uint32_t>(v[0] | (v[1] << 8) | (v[2] << 16)) | (static_cast<uint32_t>(v[3]) << 24);
                    void* text = g_calcModel.farPtr ? g_calcModel.farPtr(far) : nullptr;
                    // Text that cannot be found gives ERR. Text that is found is borrowed, not
                    // copied.
                    if (!text) PushTagged(kTagErr | kTagFromCell, 0);
                    else PushTagged(kTagStrConst | kTagFromCell, reinterpret_cast<ValPayload>(text));
                    return;
                }
                // Not computed yet. The from-cell flag is left off, so the raw tag differs from
                // that of an empty cell: 0x20 against 0x30.
                default: PushTagged(kTagBlank, 0); return;
            }
        }
        case kCellTypeSpecial: {
            uint16_t code = static_cast<uint16_t>(data[0] | (data[1] << 8));
            // Any code other than kSpecialErr reads as NA.
            PushTagged((code == kSpecialErr ? kTagErr : kTagNa) | kTagFromCell, 0);
            return;
        }
        default: {
            int before = S.sp;
            NumPrimTable.pushReal(data);
            if (S.sp != before) {
                ScreenTopNumber();
                S.tag[S.sp] |= kTagFromCell;
            }
            return;
        }
    }
}

void ValPushCellAt(CellAddr addr) {
    CellRef ref = g_calcModel.cellRefAt ? g_calcModel.cellRefAt(addr) : kCellRefEmpty;
    int before = S.sp;
    ValPushCellRef(ref);
    // Written only after a real push; on a full stack it would give the old top entry a cell it
    // did not come from.
    if (S.sp != before) S.source[S.sp] = addr;
}

CellRef ValCellRefIn(const RangeRecord& r, CellAddr addr) {
    if (r.link != 0) return g_calcModel.linkCellRefAt ? g_calcModel.linkCellRefAt(r.link, addr) : kCellRefEmpty;
    return g_calcModel.cellRefAt ? g_calcModel.cellRefAt(addr) : kCellRefEmpty;
}

void ValPushCellIn(const RangeRecord& r, CellAddr addr) {
    if (r.link == 0) return ValPushCellAt(addr);
    // A cached cell has no place in the store to be named as a source.
    ValPushCellRef(ValCellRefIn(r, addr));
}

// fn runs after each push and is expected to take the value off again; with a null fn all n values
// stay on the stack. seen is added to, not set, and counts blank cells as well.
void ValPushCellListAccum(const CellRef* cells, int n, ValAccumFn fn, void* ctx, uint32_t* seen) {
    for (int i = 0; i < n; ++i) {
        ValPushCellRef(cells[i]);
        if (fn) fn(ctx);
    }
    if (seen) *seen += static_cast<uint32_t>(n);
}

// ---- pops and reads ----

uint8_t ValPopReal(void* p10) {
    if (!HasValue()) {
        std::memset(p10, 0, 10);
        return kPopErr;
    }
    uint8_t tag = ValTopTag();
    // Strings, blanks and references also report kPopNumber and leave ten zero bytes; only ERR and
    // NA have kinds of their own here.
    uint8_t kind = tag == kTagErr ? kPopErr : (tag == kTagNa ? kPopNa : kPopNumber);
    if (tag & kTagNumber) {
        NumPrimTable.popReal(p10);
    } else {
        std::memset(p10, 0, 10);
        ValDrop();
    }
    return kind;
}

// Returns 0 for anything that is not a number, ERR and NA included, so a caller who cares must
// look at the tag first.
long double ValPopLongDouble() {
    if (!HasValue()) return 0;
    long double v = (S.tag[S.sp] & kTagNumber) ? S.num[S.sp] : 0;
    ValDrop();
    return v;
}

uint8_t ValPopResult(void* p10, char** text, ValPayload* ref) {
    if (text) *text = nullptr;
    if (S.sp < kValStackMax && (S.tag[S.sp] & kTagNumber)) {
        // The commonest result: both engines keep the 10 bytes of the real
        // at the start of the number slot.
        std::memcpy(p10, &S.num[S.sp], 10);
        // Stepping sp is enough, since a number owns no memory to free.
        ++S.sp;
        return kPopNumber;
    }
    if (!HasValue()) {
        std::memset(p10, 0, 10);
        return kPopErr;
    }
    uint8_t tag = ValTopTag();
    if (tag & kTagStringMask) {
        char* s;
        if (tag == kTagOwnedStr) {
            s = reinterpret_cast<char*>(S.payload[S.sp]);
            // The drop below frees owned strings. With the tag changed to blank it leaves this one
            // alone, and the caller now owns it.
            S.tag[S.sp] = kTagBlank;  // handed over
        } else {
            // Borrowed text is copied so that the caller can free the result the same way in both
            // cases. If the copy fails, the result is ERR.
            s = StrDupFar(StrOf(S.sp));
        }
        ValDrop();
        std::memset(p10, 0, 10);
        if (!s) return kPopErr;
        if (text) *text = s;
        else StrPoolFree(s);
        return kPopText;
    }
    if (tag == kTagRef) {
        if (ref) *ref = S.payload[S.sp];
        ValDrop();
        std::memset(p10, 0, 10);
        return kPopRef;
    }
    return ValPopReal(p10);
}

int16_t ValPopInt() {
    // Preset to 0x8000, low byte first, so an empty stack yields -32768.
    uint8_t b[2] = {0, 0x80};
    if (HasValue()) NumPrimTable.popInt16(b);
    return static_cast<int16_t>(b[0] | (b[1] << 8));
}
int32_t ValPopLong() { return HasValue() ? NumPrimTable.popLong() : INT32_MIN; }
int16_t ValPopTrunc() {
    if (!HasValue()) return INT16_MIN;
    NumPrimTable.trunc();
    return ValPopInt();
}
int32_t ValPopLongTrunc() {
    if (!HasValue()) return INT32_MIN;
    NumPrimTable.trunc();
    return ValPopLong();
}
void ValPopFloat(void* p4) {
    if (HasValue()) NumPrimTable.popFloat(p4);
}
int ValPopDouble(void* p8) { return HasValue() ? NumPrimTable.popDouble(p8) : 0; }
uint16_t ValPopPacked() { return HasValue() ? NumPrimTable.popPacked() : 0; }
int ValPopDecimal(uint8_t* rec, int digits) { return HasValue() ? NumPrimTable.popDecimal(rec, digits) : 1; }

// Null means an empty stack, a value that is no string, or a failed copy; in the last two cases
// the entry is still dropped. A string returned belongs to the caller.
char* ValPopString() {
    if (!HasValue()) return nullptr;
    uint8_t tag = ValTopTag();
    char* s = nullptr;
    if (tag == kTagOwnedStr) {
        s = reinterpret_cast<char*>(S.payload[S.sp]);
        S.tag[S.sp] = kTagBlank;
    } else if (tag & kTagStringMask) {
        s = StrDupFar(StrOf(S.sp));
    }
    ValDrop();
    return s;
}

ValPayload ValPopPayload() {
    if (!HasValue()) return 0;
    // Read before the drop, which sets the payload of an owned string to 0.
    ValPayload p = S.payload[S.sp];
    ValDrop();
    return p;
}
ValPayload ValPayloadAt(int n) { return HasValue(n + 1) ? S.payload[S.sp + n] : 0; }

int ValSign() { return NumPrimTable.sign(); }
int ValCompareNumbers() { return NumPrimTable.cmp(); }
int ValCompareInt(int16_t v) { return NumPrimTable.cmpInt16(v); }

// Never returns null: a missing entry, a value that is no string and a null payload all read as
// "".
const char* ValStringAt(int n) {
    if (!HasValue(n + 1)) return "";
    if (!(S.tag[S.sp + n] & kTagStringMask)) return "";
    const char* s = StrOf(S.sp + n);
    return s ? s : "";
}
long double ValNumberAt(int n) { return HasValue(n + 1) ? S.num[S.sp + n] : 0; }

namespace {
// Rank of unlike kinds: blank < string < NA < number < ERR (a reference
// ranks with ERR).
int KindRank(uint8_t tag) {
    // Expects tags without the from-cell flag. With it, a blank would miss its case below and rank
    // with ERR.
    if (tag & kTagStringMask) return 1;
    if (tag & kTagNumber) return 3;
    switch (tag) {
        case kTagBlank: return 0;
        case kTagNa: return 2;
        default: return 4;
    }
}
}  // namespace

// Returns 1 when the top is the greater, -1 when the one under it is, and pops neither. Modes 1, 3
// and 4 rank unlike kinds first; modes 0 and 2 go straight to the number slots unless both are
// strings, so "x" over 5 compares 0 with 5 and gives -1.
int ValCompare(int mode) {
    if (!HasValue(2)) return 0;
    uint8_t top = ValTagAt(0), under = ValTagAt(1);
    bool topStr = (top & kTagStringMask) != 0, underStr = (under & kTagStringMask) != 0;
    if (mode == 1 || mode == 3 || mode == 4) {
        // An owned and a constant string have different tags but are the same kind, so they go on
        // to collation instead of being ranked.
        if (top != under && !(topStr && underStr)) {
            int rt = KindRank(top), ru = KindRank(under);
            if (rt != ru) return rt > ru ? 1 : -1;
            // same rank, different tags (ERR against a reference)
            return 0;
        }
        if (top & kTagSpecialMask) {
            // Mode 4 answers "greater" for two equal special values, so NA never equals NA there;
            // modes 1 and 3 call them equal.
            if (mode == 4) return 1;
            return 0;
        }
    }
    if (topStr && underStr) {
        int c = Collate(StrOf(S.sp), StrOf(S.sp + 1), mode);
        return c > 0 ? 1 : (c < 0 ? -1 : 0);
    }
    return NumPrimTable.cmp();
}

// ---- stack shaping ----

void ValDrop() {
    if (!HasValue()) return;
    FreeIfOwned(S.sp);
    ++S.sp;
}
void ValDrop2() {
    ValDrop();
    ValDrop();
}
void ValDropN(int n) {
    for (int i = 0; i < n; ++i) ValDrop();
}
void ValDropNPushErr(int n) {
    ValDropN(n);
    ValPushErr();
}
void ValCollapse(int n) {
    if (n <= 0) return;
    // Brings the top down to the place where it will stay, then drops what now lies above it: with
    // n = 2, 1 2 3 becomes 3 2 1 and then 3.
    ValExchange(n);
    ValDropN(n);
}
void ValSwap() { ValExchange(1); }
void ValExchange(int n) {
    if (n <= 0 || !HasValue(n + 1)) return;
    int a = S.sp, b = S.sp + n;
    long double t = S.num[a];
    S.num[a] = S.num[b];
    S.num[b] = t;
    if ((S.tag[a] & kTagNumber) && (S.tag[b] & kTagNumber)) return;
    // Source addresses are not exchanged, so the flag comes off both entries; kept, it would tie a
    // value to the other entry's cell.
    uint8_t ta = static_cast<uint8_t>(S.tag[a] & ~kTagFromCell);
    S.tag[a] = static_cast<uint8_t>(S.tag[b] & ~kTagFromCell);
    S.tag[b] = ta;
    ValPayload p = S.payload[a];
    S.payload[a] = S.payload[b];
    S.payload[b] = p;
}
void ValRemoveAt(int n) {
    if (n < 0 || !HasValue(n + 1)) return;
    if (n == 0) {
        ValDrop();
        return;
    }
    // The top fills the gap, so only one entry moves however deep n is, but the order changes:
    // removing 1 from 1 2 3 leaves 3 2.
    int a = S.sp, b = S.sp + n;
    FreeIfOwned(b);
    S.tag[b] = S.tag[a];
    S.payload[b] = S.payload[a];
    S.num[b] = S.num[a];
    S.source[b] = S.source[a];
    // Not ValDrop: a string owned by the old top now belongs to slot b, and dropping would free
    // it.
    ++S.sp;
}
namespace {
// from is an array index, not a depth, so it still names the same entry after sp moves.
void CopyFrom(int from, bool keepSource) {
    if (!Room()) return;
    uint8_t tag = S.tag[from];
    ValPayload payload = S.payload[from];
    if ((tag & ~kTagFromCell) == kTagOwnedStr) {
        char* d = StrDupFar(reinterpret_cast<const char*>(payload));
        // Without memory for the copy an ERR is pushed instead, so the depth still grows by one as
        // the caller expects.
        if (!d) {
            ValPushErr();
            return;
        }
        payload = reinterpret_cast<ValPayload>(d);
    }
    --S.sp;
    S.tag[S.sp] = keepSource ? tag : static_cast<uint8_t>(tag & ~kTagFromCell);
    S.payload[S.sp] = payload;
    S.num[S.sp] = S.num[from];
    S.source[S.sp] = keepSource ? S.source[from] : kAddrNone;
}
}  // namespace
void ValDup() { ValPick(0); }
void ValPick(int n) {
    if (n < 0 || !HasValue(n + 1)) return;
    CopyFrom(S.sp + n, false);
}
void ValPickWithSource(int n) {
    if (n < 0 || !HasValue(n + 1)) return;
    CopyFrom(S.sp + n, true);
}
// Pops no value: it strips the entry's kind and leaves a number with whatever the number slot
// holds, which is 0 for an entry pushed as a string or special value.
void ValPopTag() {
    if (!HasValue()) return;
    FreeIfOwned(S.sp);
    S.tag[S.sp] = kTagNumber;
    S.payload[S.sp] = 0;
}
void ValTopToErr() {
    if (!HasValue()) return;
    FreeIfOwned(S.sp);
    S.tag[S.sp] = kTagErr;
    S.payload[S.sp] = 0;
    S.num[S.sp] = 0;
}
void ValTopToNa() {
    if (!HasValue()) return;
    FreeIfOwned(S.sp);
    S.tag[S.sp] = kTagNa;
    S.payload[S.sp] = 0;
    S.num[S.sp] = 0;
}
// Records only the address; the from-cell flag in the tag is left as it was.
void ValSetSource(CellAddr addr) {
    if (HasValue()) S.source[S.sp] = addr;
}

// ---- evaluation scratch memory ----

ErrCode EvalScratchRegister(uint32_t nodeFar) {
    // When the table is full the node is not recorded, so EvalScratchRelease will not release it.
    if (g_scratch.nodes >= kScratchNodes) return kErrMemFull;
    g_scratch.node[g_scratch.nodes++] = nodeFar;
    g_scratch.inUse = true;
    return kErrOk;
}

bool EvalScratchInUse() { return g_scratch.inUse; }

void EvalScratchRelease() {
    if (!g_scratch.inUse) return;
    g_scratch.inUse = false;
    // Done before the nodes are released, while the label text can still be read. Only the top
    // entry, the formula's result, is rescued; labels deeper in the stack keep their borrowed
    // pointers.
    if (ValDepth() > 0 && ValTopTag() == kTagCellLabel) {
        char* copy = StrDupFar(StrOf(S.sp));
        if (copy) {
            S.tag[S.sp] = kTagOwnedStr;
            S.payload[S.sp] = reinterpret_cast<ValPayload>(copy);
        } else {
            ValTopToErr();
        }
    }
    // Released in the reverse order of registration.
    for (int i = g_scratch.nodes - 1; i >= 0; --i)
        if (g_calcModel.nodeRelease) g_calcModel.nodeRelease(g_scratch.node[i]);
    g_scratch.nodes = 0;
    // From here on, old scratch references fail in ValRefToRange until new ranges reuse their
    // numbers.
    g_scratch.ranges = 0;
}

ErrCode ValRefToRange(ValPayload ref, RangeRecord* out) {
    // References 1 to 0xFFFF are scratch records, anything else goes to the model as a node. With
    // two ranges made, reference 3 is refused.
    if (ref > 0 && ref < kScratchRefLimit) {
        if (ref > static_cast<ValPayload>(g_scratch.ranges)) return kErrBadRef;
        *out = g_scratch.range[ref - 1];
        if (out->start == kAddrNone) return kErrBadRef;
        return kErrOk;
    }
    if (!g_calcModel.nodeToRange) return kErrBadRef;
    return g_calcModel.nodeToRange(static_cast<uint32_t>(ref), out);
}
