#include "calc/functions/fin_num.h"

#include <cfloat>
#include <cmath>

#include "calc/engine/fndispatch.h"
#include "calc/engine/numeric.h"
#include "calc/functions/math_real.h"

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

bool FinRangeValues(ValPayload ref, std::vector<long double>* out, uint8_t* status) {
    *status = 0;
    RangeRecord r;
    if (ValRefToRange(ref, &r) != kErrOk) return false;
    for (unsigned sh = AddrSheet(r.start); sh <= AddrSheet(r.end); ++sh)
        for (unsigned c = AddrColumn(r.start); c <= AddrColumn(r.end); ++c)
            for (unsigned row = AddrRow(r.start); row <= AddrRow(r.end); ++row) {
                ValPushCellAt(AddrMake(c, row, sh));
                uint8_t tag = ValTopTag();
                if (tag == kTagErr) *status |= 3;
                else if (tag == kTagNa) *status |= 1;
                out->push_back((tag & kTagNumber) ? ValNumberAt(0) : 0);
                ValDrop();
            }
    return true;
}
