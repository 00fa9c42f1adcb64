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
    long double m = fabsl(v);
    return v == 0 || (m >= LDBL_MIN && m <= LDBL_MAX);
}

// The steps beyond the four operations run through the engine's slots.
long double Take(FinCalc& f, Real r) {
    if (r.bad()) f.bad = true;
    return r.bad() ? 0 : r.v();
}

}  // namespace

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
long double FinCalc::Check(long double v) {
    if (!Valid(v)) bad = true;
    return v;
}

bool FinArgsNumeric(int n, long double* args) {
    if (!ValOperandsToNumbers(n)) return false;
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
    if (f.bad || !Valid(v)) ValPushErr();
    else ValPushLongDouble(v + 0.0L);  // no negative zero
}

namespace {

struct RangeWalk {
    const RangeRecord* range;
    FinCellFn fn;
    void* ctx;
    uint8_t status;
};

int FinCell(void* ctx, CellAddr addr, uint8_t tag, long double value) {
    auto* w = static_cast<RangeWalk*>(ctx);
    if (tag == kTagErr) {
        w->status |= 3;
        return 1;  // ERR wins whatever follows
    }
    if (tag == kTagNa) w->status |= 1;
    else if ((tag & kTagNumber) && value != 0) w->fn(w->ctx, RangeIndexOf(*w->range, addr), value);
    return 0;
}

void KeepFlow(void* ctx, uint32_t index, long double value) {
    auto* flows = static_cast<FinFlows*>(ctx);
    if (flows->status & 4) return;
    if (!flows->Add(index, value)) flows->status |= 4;
}

}  // namespace

bool FinWalkRange(ValPayload ref, FinCellFn fn, void* ctx, uint32_t* cells, uint8_t* status) {
    *status = 0;
    *cells = 0;
    RangeRecord r;
    if (ValRefToRange(ref, &r) != kErrOk) return false;
    *cells = RangeCellCount(r);
    RangeWalk walk{&r, fn, ctx, 0};
    if (!WalkStoredCells(r, FinCell, &walk)) walk.status |= 3;  // a cell that cannot be read
    *status = walk.status;
    return true;
}

FinFlows::~FinFlows() { std::free(items_); }

bool FinFlows::Add(uint32_t index, long double value) {
    if (size_ == capacity_) {
        size_t grown = capacity_ ? capacity_ * 2 : 64;
        if (grown > SIZE_MAX / sizeof(FinFlow)) return false;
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
    if (!FinWalkRange(ref, KeepFlow, out, &out->cells, &status)) return false;
    bool full = out->status & 4;
    out->status = status;
    return !full;
}
