/*
 * Supplies the checked arithmetic, argument reading and range reading that financial @functions
 * are built on. A handler copies its arguments into an array, computes with a FinCalc whose
 * failure flag stays set once raised, and lets FinFinish replace the arguments with the value or
 * ERR. For ranges, FinWalkRange resolves the reference and FinRun turns stored cells into
 * stretches of numbers for a callback. FinRangeFlows uses that walk with KeepFlows to collect the
 * nonzero values in a FinFlows.
 */
#include "calc/functions/fin_num.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "calc/engine/fndispatch.h"
#include "calc/engine/numeric.h"
#include "calc/functions/math_real.h"
#include "calc/functions/stat_walk.h"

namespace {

bool Valid(long double v) {
    // A NaN fails both comparisons, infinities exceed LDBL_MAX and denormals fall below LDBL_MIN,
    // so all of them are refused.
    long double m = fabsl(v);
    return v == 0 || (m >= LDBL_MIN && m <= LDBL_MAX);
}

// The steps beyond the four operations run through the engine's slots.
long double Take(FinCalc& f, Real r) {
    if (r.bad()) f.bad = true;
    return r.bad() ? 0 : r.v();
}

}  // namespace

// After a failure the engine is no longer called and 0 is returned, so callers may chain steps and
// test bad only at the end.
long double FinCalc::Pow(long double x, long double y) { return bad ? 0 : Take(*this, RPow(x, y)); }
long double FinCalc::Ln(long double x) { return bad ? 0 : Take(*this, RLn(x)); }
long double FinCalc::Exp(long double x) { return bad ? 0 : Take(*this, RExp(x)); }
long double FinCalc::Sqrt(long double x) { return bad ? 0 : Take(*this, RSqrt(x)); }
long double FinCalc::Trunc(long double x) { return bad ? 0 : Take(*this, RTrunc(x)); }
long double FinCalc::Round(long double x, int places) { return bad ? 0 : Take(*this, RRound(x, places)); }
long double FinCalc::Div(long double a, long double b) {
    if (b == 0) {
        bad = true;
        return 0;
    }
    return Check(a / b);
}
// Returns v unchanged even when it fails, so the flag and not the value tells of the failure.
long double FinCalc::Check(long double v) {
    if (!Valid(v)) bad = true;
    return v;
}

bool FinArgsNumeric(int n, long double* args) {
    if (!ValOperandsToNumbers(n)) return false;
    // Position 0 is the last argument, so the index is reversed: with n = 3, args[0] comes from
    // position 2.
    for (int i = 0; i < n; ++i) args[i] = ValNumberAt(n - 1 - i);
    return true;
}

bool FinArgsExtended(int n, long double* args) {
    if (!FnArgsOk(n, kTagNumber | kTagBlank)) {
        FnBadArgExit();
        return false;
    }
    for (int i = 0; i < n; ++i) args[i] = (ValTagAt(n - 1 - i) & kTagNumber) ? ValNumberAt(n - 1 - i) : 0;
    return true;
}

void FinFinish(int n, const FinCalc& f, long double v) {
    ValDropN(n);
    // The value is tested again because a routine may end in plain operators that never went
    // through Check.
    if (f.bad || !Valid(v)) ValPushErr();
    else ValPushLongDouble(v + 0.0L);  // no negative zero
}

namespace {

// Values are handed on in stretches of at most this many cells.
constexpr uint32_t kFinChunk = 256;

struct RangeWalk {
    const RangeRecord* range;
    FinRunFn fn;
    void* ctx;
    uint8_t status;
};

// Hands on a run in pieces of up to kFinChunk: 600 cells go as 256, 256 and 88, starting at base,
// base + 256 and base + 512. An ERR cell drops the piece being filled, but earlier pieces have
// already reached the callback, so its results count only once the status is known.
int FinRun(void* ctx, CellAddr first, const CellRef* words, uint32_t count) {
    auto* w = static_cast<RangeWalk*>(ctx);
    uint32_t base = RangeIndexOf(*w->range, first);
    long double values[kFinChunk];
    for (uint32_t done = 0; done < count; done += kFinChunk) {
        uint32_t n = count - done < kFinChunk ? count - done : kFinChunk;
        for (uint32_t i = 0; i < n; ++i) {
            CellRef ref = words[done + i];
            if (WordHoldsNumber(ref)) {
                values[i] = WordNumber(ref);  // the commonest cell, kept out of memory
                continue;
            }
            values[i] = 0;
            if (CellRefIsEmpty(ref)) continue;
            uint8_t tag;
            long double v;
            if (!StoredWordValueSlow(ref, &tag, &v) || tag == kTagErr) {
                w->status |= 3;  // ERR wins whatever follows
                return 1;
            }
            if (tag == kTagNa) w->status |= 1;
            else if (tag & kTagNumber) values[i] = v;
        }
        w->fn(w->ctx, base + done, values, n);
    }
    return 0;
}

void KeepFlows(void* ctx, uint32_t first, const long double* values, uint32_t count) {
    auto* flows = static_cast<FinFlows*>(ctx);
    // The callback cannot stop the walk, so bit 4 marks that memory ran out and later stretches
    // are ignored.
    if (flows->status & 4) return;
    for (uint32_t i = 0; i < count; ++i) {
        if (values[i] != 0 && !flows->Add(first + i, values[i])) {
            flows->status |= 4;
            return;
        }
    }
}

}  // namespace

bool FinWalkRange(ValPayload ref, FinRunFn fn, void* ctx, uint32_t* cells, uint8_t* status) {
    *status = 0;
    *cells = 0;
    RangeRecord r;
    if (ValRefToRange(ref, &r) != kErrOk) return false;
    *cells = RangeCellCount(r);
    RangeWalk walk{&r, fn, ctx, 0};
    WalkStoredRuns(r, FinRun, &walk);
    *status = walk.status;
    return true;
}

FinFlows::~FinFlows() { std::free(items_); }

bool FinFlows::Add(uint32_t index, long double value) {
    if (size_ == capacity_) {
        size_t grown = capacity_ ? capacity_ * 2 : 64;
        if (grown > SIZE_MAX / sizeof(FinFlow)) return false;
        // The result is held apart first: when realloc fails the old block stays valid and is
        // still freed by the destructor.
        void* moved = std::realloc(items_, grown * sizeof(FinFlow));
        if (!moved) return false;
        items_ = static_cast<FinFlow*>(moved);
        capacity_ = grown;
    }
    items_[size_++] = FinFlow{index, value};
    return true;
}

bool FinRangeFlows(ValPayload ref, FinFlows* out) {
    out->Clear();
    uint8_t status = 0;
    if (!FinWalkRange(ref, KeepFlows, out, &out->cells, &status)) return false;
    // The out-of-memory bit must be read before the walk's own status overwrites it.
    bool full = out->status & 4;
    out->status = status;
    return !full;
}
