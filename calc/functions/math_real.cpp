// Numbers inside the @functions, stepped through the numeric engine.
#include "calc/functions/math_real.h"

#include "calc/engine/eval.h"
#include "calc/engine/numeric.h"
#include "calc/engine/valstack.h"

namespace {

// Runs one engine routine on values pushed for it and pops the answer.
Real Run(void (*step)(), Real a) {
    // Bad input comes back before the stack is touched, so a chain of steps stays bad from its
    // first failure on.
    if (a.bad()) return a;
    int depth = ValDepth();
    ValPushLongDouble(a.v());
    if (ValDepth() != depth + 1) return Real::Bad();
    step();
    bool bad = ValTopTag() != kTagNumber;
    long double v = ValPopLongDouble();
    return bad ? Real::Bad() : Real(v);
}

// The operands are pushed left first, so b is on top when the step runs. Every failure path puts
// the stack back to its starting depth.
Real Run2(void (*step)(), Real a, Real b) {
    if (a.bad()) return a;
    if (b.bad()) return b;
    int depth = ValDepth();
    ValPushLongDouble(a.v());
    ValPushLongDouble(b.v());
    if (ValDepth() != depth + 2) {
        // The first push may have succeeded where the second failed, so resetting to depth removes
        // a lone operand too.
        ValStackReset(depth);
        return Real::Bad();
    }
    step();
    if (ValDepth() != depth + 1) {
        ValStackReset(depth);
        return Real::Bad();
    }
    bool bad = ValTopTag() != kTagNumber;
    long double v = ValPopLongDouble();
    return bad ? Real::Bad() : Real(v);
}

}  // namespace

// Each lambda reads NumPrimTable when it is called, so a step uses the routine the table holds at
// that moment.
Real operator+(Real a, Real b) { return Run2([] { NumPrimTable.add(); }, a, b); }
Real operator-(Real a, Real b) { return Run2([] { NumPrimTable.sub(); }, a, b); }
Real operator*(Real a, Real b) { return Run2([] { NumPrimTable.mul(); }, a, b); }
Real operator/(Real a, Real b) { return Run2([] { NumPrimTable.div(); }, a, b); }
Real RPow(Real x, Real y) { return Run2([] { NumPrimTable.pow(); }, x, y); }
Real RMod(Real a, Real b) { return Run2([] { NumPrimTable.mod(); }, a, b); }
Real RSqrt(Real x) { return Run([] { NumPrimTable.sqrt(); }, x); }
Real RLn(Real x) { return Run([] { NumPrimTable.ln(); }, x); }
Real RLog10(Real x) { return Run([] { NumPrimTable.log10(); }, x); }
Real RExp(Real x) { return Run([] { NumPrimTable.exp(); }, x); }
Real RSin(Real x) { return Run([] { NumPrimTable.sin(); }, x); }
Real RCos(Real x) { return Run([] { NumPrimTable.cos(); }, x); }
Real RTan(Real x) { return Run([] { NumPrimTable.tan(); }, x); }
Real RAsin(Real x) { return Run([] { NumPrimTable.asin(); }, x); }
Real RAcos(Real x) { return Run([] { NumPrimTable.acos(); }, x); }
// The order is x then y: 1 goes in as the abscissa and the argument as the ordinate.
Real RAtan(Real x) { return Run2([] { NumPrimTable.atan2(); }, Real(1), x); }
Real RTrunc(Real x) { return Run([] { NumPrimTable.trunc(); }, x); }

// Written out apart from Run because the rounding routine takes places as an argument, which a
// plain step pointer cannot carry.
Real RRound(Real x, int places) {
    if (x.bad()) return x;
    int depth = ValDepth();
    ValPushLongDouble(x.v());
    if (ValDepth() != depth + 1) return Real::Bad();
    NumPrimTable.round(places);
    bool bad = ValTopTag() != kTagNumber;
    long double v = ValPopLongDouble();
    return bad ? Real::Bad() : Real(v);
}

Real RPi() {
    ValPushPi();
    return Real(ValPopLongDouble());
}

void ValPushRealValue(Real x) {
    if (x.bad()) ValPushErr();
    else ValPushLongDouble(x.v());
}

Real ValRealAt(int n) { return Real(ValNumberAt(n)); }

// The limits lie just inside the 64-bit range, about 9.223e18, because casting a larger value
// would be undefined. The bad flag is not looked at and a bad value gives 0, so callers test bad()
// first.
int64_t RInt(Real x) {
    long double v = x.v();
    if (v >= 9.2e18L) return INT64_MAX;
    if (v <= -9.2e18L) return INT64_MIN;
    return static_cast<int64_t>(v);
}
