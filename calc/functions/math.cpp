// Mathematical and special @functions: the rounding family, products and
// sums of squares, trigonometric and hyperbolic extensions, factorial,
// gamma and beta, the error function and the Bessel functions of integer
// order. All are extended functions, called through the extended call with
// their arguments screened for ERR and NA already.
#include "calc/engine/fndispatch.h"
#include "calc/engine/valstack.h"
#include "calc/functions/math_args.h"
#include "calc/functions/math_bessel.h"
#include "calc/functions/math_kernels.h"
#include "calc/functions/stat_walk.h"

namespace {

// Read by Cot alone in this file, to tell an argument too large for the tangent from a pole.
constexpr long double kTrigLimit = 13493037704.5L;  // pi * 2^32, as the engine's
constexpr long double kRadPerDeg = 0.017453292519943295L;
constexpr long double kDegPerRad = 57.29577951308232L;
constexpr long double kTwoOverSqrtPi = 1.1283791670955126L;

// One number argument, one result.
template <Real (*F)(Real)>
void Unary(int n) {
    // Both checks make the bad-argument exit themselves, so nothing may be pushed before this
    // return.
    if (!FnCountIn(n, 1, 1) || !FnNumberArgs(1)) return;
    FnAnswer(1, F(ValRealAt(0)));
}

// ---- rounding and integers ----

// Places argument (default 0) and mode argument (default 0) of the
// rounding functions; false when out of range.
bool PlacesAndMode(int n, int* places, int* mode) {
    *places = 0;
    *mode = 0;
    // Position 0 is the last argument, so places sits at 0 when there are two arguments and at 1
    // when the mode follows it.
    if (n >= 2) {
        Real p = FnIntArg(n - 2);
        // Tested after truncation, so 100.9 passes as 100 and 101 is refused. FnRoundKernel
        // accepts the same range.
        if (p < Real(-100) || p > Real(100)) return false;
        *places = static_cast<int>(RInt(p));
    }
    if (n >= 3) {
        Real m = FnIntArg(0);
        if (!(m == Real(0)) && !(m == Real(1))) return false;
        *mode = static_cast<int>(RInt(m));
    }
    return true;
}

// type for positive x and for negative x
void RoundFamily(int n, int maxArgs, const int types[2][2]) {
    if (!FnCountIn(n, 1, maxArgs) || !FnNumberArgs(n)) return;
    int places = 0, mode = 0;
    if (!PlacesAndMode(n, &places, &mode)) {
        FnAnswer(n, Real::Bad());
        return;
    }
    Real x = ValRealAt(n - 1);
    // The row is the mode, the column the sign of x. In the kernel type 1 goes toward plus
    // infinity and type 2 toward minus infinity, so a table whose columns differ rounds by
    // magnitude instead of direction.
    int type = types[mode][x < Real(0) ? 1 : 0];
    FnAnswer(n, FnRoundKernel(x, type, places));
}

// Pairs type 2 with positive and type 1 with negative x, which cuts toward zero: -2.7 gives -2.
// The mode stays 0 here, as two arguments are the limit.
void FnTruncPlaces(int n) {
    static const int kTypes[2][2] = {{2, 1}, {2, 1}};
    RoundFamily(n, 2, kTypes);
}
// Mode 0 goes toward plus infinity, mode 1 away from zero: -2.5 gives -2 in mode 0 and -3 in mode
// 1.
void FnRoundUp(int n) {
    static const int kTypes[2][2] = {{1, 1}, {1, 2}};
    RoundFamily(n, 3, kTypes);
}
// Mode 0 goes toward minus infinity, mode 1 toward zero: -2.5 gives -3, then -2.
void FnRoundDown(int n) {
    static const int kTypes[2][2] = {{2, 2}, {2, 1}};
    RoundFamily(n, 3, kTypes);
}

void FnRoundMultiple(int n) {
    if (!FnCountIn(n, 2, 3) || !FnNumberArgs(n)) return;
    Real x = ValRealAt(n - 1), m = ValRealAt(n - 2);
    Real dir = n == 3 ? FnIntArg(0) : Real(0);
    if (!(dir == Real(0)) && !(dir == Real(1)) && !(dir == Real(-1))) {
        FnAnswer(n, Real::Bad());
        return;
    }
    // Returning x for a zero multiple also keeps the division below from having a zero divisor.
    if (m == Real(0) || x == Real(0)) {
        FnAnswer(n, x);
        return;
    }
    Real am = RAbs(m);
    Real q = RAbs(x) / am;
    // q is a magnitude, so the direction turns round for negative x. With x = -7, m = 5 and
    // direction 1, d is -1, q = 1.4 is cut to 1 and the answer is -5, the next multiple upward.
    int d = static_cast<int>(RInt(dir)) * (x < Real(0) ? -1 : 1);
    if (d == -1) {
        q = RTrunc(q);
    } else if (d == 1) {
        Real t = RTrunc(q);
        q = t < q ? t + Real(1) : t;
    } else {
        q = RRound(q, 0);
    }
    Real r = q * am;
    FnAnswer(n, x < Real(0) ? -r : r);
}

// Rounds away from zero to a whole number, then goes one further the same way if the parity is
// wrong: 2.3 goes to 3 and on to 4 for even, and 0 goes to 1 for odd.
void EvenOdd(int n, bool odd) {
    if (!FnCountIn(n, 1, 1) || !FnNumberArgs(1)) return;
    Real x = ValRealAt(0);
    bool neg = x < Real(0);
    Real r = x;
    if (!(RTrunc(x) == x)) r = FnRoundKernel(x, neg ? 2 : 1, 0);
    Real rem = RMod(r, Real(2));
    // Compares the remainder with 0 rather than 1, so a negative r is judged rightly whichever
    // sign RMod gives it.
    bool isOdd = !rem.bad() && !(rem == Real(0));
    if (isOdd != odd) r = neg ? r - Real(1) : r + Real(1);
    FnAnswer(1, RKeepBad(r, rem));
}
void FnEven(int n) { EvenOdd(n, false); }
void FnOdd(int n) { EvenOdd(n, true); }

void FnQuotient(int n) {
    if (!FnCountIn(n, 2, 2) || !FnNumberArgs(2)) return;
    FnAnswer(2, RTrunc(ValRealAt(1) / ValRealAt(0)));
}

Real Sign(Real x) { return Real(x < Real(0) ? -1 : (x > Real(0) ? 1 : 0)); }

// ---- products and sums ----

struct ListAcc {
    Real acc;
    // Lets the product take its first number as it is, and makes a list without numbers answer 0.
    bool any = false;
    bool square = false;
    // Held as flags until the walk ends, so ERR outranks NA whichever is met first.
    bool err = false, na = false;
};
// Callback for WalkArgValues, with the ListAcc as ctx. Values that are neither numbers, ERR nor NA
// are passed over.
void AccValue(void* ctx, uint8_t tag, long double v) {
    auto* a = static_cast<ListAcc*>(ctx);
    if (tag & kTagNumber) {
        Real x(v);
        if (a->square) a->acc = a->acc + x * x;
        else a->acc = a->any ? a->acc * x : x;
        a->any = true;
    } else if (tag == kTagErr) {
        a->err = true;
    } else if (tag == kTagNa) {
        a->na = true;
    }
}
void ListReduce(int n, bool square) {
    if (n < 1) {
        FnBadArgExit();
        return;
    }
    ListAcc a;
    a.square = square;
    // Position n - 1 is the first argument, so the walk follows the written order. A failed walk
    // counts as ERR.
    for (int i = n - 1; i >= 0; --i)
        if (!WalkArgValues(i, AccValue, &a)) a.err = true;
    ValDropN(n);
    if (a.err) ValPushErr();
    else if (a.na) ValPushNa();
    else ValPushRealValue(a.any ? a.acc : Real(0));
}
void FnProduct(int n) { ListReduce(n, false); }
void FnSumSquares(int n) { ListReduce(n, true); }

// Adds coefficient i times x to the power p + i * m, with i from 0. For x = 2, p = 0, m = 1 and
// coefficients 1, 2, 3 that is 1 + 4 + 12 = 17.
void FnSeriesSum(int n) {
    if (!FnCountIn(n, 4, 4)) return;
    // x, n and m are numbers; the coefficients a range or a number
    g_fnScreenState = 0;
    // The outcome is read from g_fnScreenState after the loop, hence the reset before it. Position
    // 0 is left out because it may be a range.
    for (int i = 1; i <= 3; ++i) FnArgScreen(i, kTagNumber);
    if (g_fnScreenState != 0) {
        FnBadArgExit();
        return;
    }
    Real x = ValRealAt(3), p = ValRealAt(2), m = ValRealAt(1);
    NumberList coef;
    if (!CollectOrAnswer(1, &coef)) {
        ValCollapse(3);
        return;
    }
    Real sum(0);
    for (size_t i = 0; i < coef.values.size(); ++i) {
        Real power = p + Real(static_cast<long double>(i)) * m;
        sum = sum + Real(coef.values[i]) * RPow(x, power);
    }
    FnAnswer(4, sum);
}

// One side of the sum of squared differences: a number or a range.
struct Side {
    // While this is false, At gives the same value for any index, so one number is paired with
    // each cell of the other side.
    bool range = false;
    RangeRecord r{};
    uint8_t tag = 0;
    long double value = 0;
    uint32_t count = 1;
    void At(uint32_t i, uint8_t* t, long double* v) const {
        if (range) {
            CellValue(RangeCellAt(r, i), t, v);
        } else {
            *t = tag;
            *v = value;
        }
    }
};
bool SideOf(int pos, Side* s) {
    if (ValTagAt(pos) == kTagRef) {
        if (ValRefToRange(ValPayloadAt(pos), &s->r) != kErrOk) return false;
        s->range = true;
        s->count = RangeCellCount(s->r);
        return true;
    }
    s->tag = ValTagAt(pos);
    s->value = ValNumberAt(pos);
    return (s->tag & kTagNumber) != 0;
}
void FnSumXMinusYSquared(int n) {
    if (!FnCountIn(n, 2, 2)) return;
    Side a, b;
    // Two ranges must have equally many cells but may differ in shape, since cells are paired by
    // index.
    if (!SideOf(1, &a) || !SideOf(0, &b) || (a.range && b.range && a.count != b.count)) {
        FnBadArgExit();
        return;
    }
    uint32_t count = a.range ? a.count : b.count;
    Real sum(0);
    bool err = false, na = false;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t ta, tb;
        long double va, vb;
        a.At(i, &ta, &va);
        b.At(i, &tb, &vb);
        // Must come before the skip below, which would pass over a pair whose error cell has no
        // number bit. The loop runs on, so a later ERR still outranks an earlier NA.
        if (ta == kTagErr || tb == kTagErr) err = true;
        else if (ta == kTagNa || tb == kTagNa) na = true;
        if (!(ta & kTagNumber) || !(tb & kTagNumber)) continue;
        Real d = Real(va) - Real(vb);
        sum = sum + d * d;
    }
    ValDropN(2);
    if (err) ValPushErr();
    else if (na) ValPushNa();
    else ValPushRealValue(sum);
}

// ---- trigonometric extensions ----

Real SqrtPi(Real x) { return RSqrt(x * RPi()); }
Real ErfDerivative(Real x) { return Real(kTwoOverSqrtPi) * RExp(-(x * x)); }
Real GaussExp(Real x) { return RExp(-(x * x)); }
Real Radians(Real x) { return x * Real(kRadPerDeg); }
Real Degrees(Real x) { return x * Real(kDegPerRad); }
Real Cot(Real x) {
    Real t = RTan(x);
    if (t.bad()) {
        // a tangent that fails inside the argument limit is a pole of the
        // tangent, where the cotangent is 0
        if (x >= Real(kTrigLimit) || x <= Real(-kTrigLimit)) return t;
        return Real(0);
    }
    return Real(1) / t;
}
Real Csc(Real x) { return Real(1) / RSin(x); }
Real Sec(Real x) { return Real(1) / RCos(x); }
// Runs from 0 to pi without a jump at x = 0: -1 gives 3 pi / 4, not -pi / 4.
Real Acot(Real x) { return RPi() / Real(2) - RAtan(x); }
Real Acsc(Real x) { return RAsin(Real(1) / x); }
Real Asec(Real x) { return RAcos(Real(1) / x); }

// ---- hyperbolic functions ----

Real Sinh(Real x) {
    // There is no far branch as in Tanh, because sinh itself grows like e^|x| / 2 and overflows
    // with the exponential.
    Real e = RExp(x);
    return (e - Real(1) / e) / Real(2);
}
Real Cosh(Real x) {
    Real e = RExp(x);
    return (e + Real(1) / e) / Real(2);
}
// Beyond this magnitude e^-2|x| is lost beside 1 in 64 bits, so tanh and
// coth are ±1 and sech and csch ±2e^-|x|; taking them so keeps e^|x| from
// overflowing where the answer is a plain number.
const Real kHyperbolicFar(40);
Real Tanh(Real x) {
    if (RAbs(x) > kHyperbolicFar) return Sign(x);
    Real e = RExp(x);
    Real ie = Real(1) / e;
    return (e - ie) / (e + ie);
}
Real Sech(Real x) {
    if (RAbs(x) > kHyperbolicFar) return Real(2) * RExp(-RAbs(x));
    Real e = RExp(x);
    return Real(2) / (e + Real(1) / e);
}
Real Csch(Real x) {
    if (RAbs(x) > kHyperbolicFar) return Sign(x) * Real(2) * RExp(-RAbs(x));
    Real e = RExp(x);
    return Real(2) / (e - Real(1) / e);
}
Real Coth(Real x) {
    if (RAbs(x) > kHyperbolicFar) return Sign(x);
    Real e = RExp(x);
    Real ie = Real(1) / e;
    return (e + ie) / (e - ie);
}
// Works on |x| because x + sqrt(x * x + 1) nearly cancels for large negative x. For -0.75 the sum
// is 0.75 + 1.25 = 2, so the answer is -ln 2.
Real Asinh(Real x) {
    Real a = RAbs(x);
    Real r = RLn(a + RSqrt(a * a + Real(1)));
    return x < Real(0) ? -r : r;
}
Real Acosh(Real x) { return RLn(x + RSqrt(x * x - Real(1))); }
Real Atanh(Real x) { return RLn((Real(1) + x) / (Real(1) - x)) / Real(2); }
Real Asech(Real x) {
    Real inv = Real(1) / x;
    return RLn(inv + RSqrt(inv * inv - Real(1)));
}
Real Acsch(Real x) {
    Real r = RLn((Real(1) + RSqrt(x * x + Real(1))) / RAbs(x));
    return x < Real(0) ? -r : r;
}
Real Acoth(Real x) { return RLn((Real(1) + x) / (x - Real(1))) / Real(2); }

// ---- factorial, gamma, beta ----

Real Factorial(Real x) {
    // Tested before truncation, so -0.5 is refused although FnFactorial would cut it to 0. 1754!
    // is the largest factorial an 80-bit long double holds.
    if (x < Real(0) || x > Real(1754)) return Real::Bad();
    return RTrunc(FnFactorial(x));
}
// Gamma(-0.5) is about -3.54 and so has no logarithm, while gamma(-1.5) is about 2.36 and gives
// 0.86.
Real LnGammaAny(Real x) {
    if (FnIsPole(x)) return Real::Bad();
    // below 0 the logarithm of the reflected gamma: ERR where it is negative
    if (x < Real(0)) return RLn(FnGamma(x));
    return FnLnGamma(x);
}

void FnCombin(int n) {
    if (!FnCountIn(n, 2, 2) || !FnNumberArgs(2)) return;
    FnAnswer(2, FnBinomial(FnIntArg(1), FnIntArg(0)));
}

void FnPermut(int n) {
    if (!FnCountIn(n, 2, 2) || !FnNumberArgs(2)) return;
    Real nn = FnIntArg(1), k = FnIntArg(0);
    // Has to precede the conversion to unsigned below. A k above nn passes here and reaches the
    // logarithms, where FnLnFactorial refuses the negative nn - k.
    if (k < Real(0)) {
        FnAnswer(2, Real::Bad());
        return;
    }
    // Counted exactly while the product fits 128 bits, then rounded once,
    // so a count the 64-bit significand holds comes out to its last digit.
    if (!(k > nn) && nn < Real(9.2e18L)) {
        uint64_t a = static_cast<uint64_t>(nn.v()), b = static_cast<uint64_t>(k.v());
        unsigned __int128 p = 1;
        const unsigned __int128 most = ~static_cast<unsigned __int128>(0);
        bool fits = true;
        for (uint64_t i = 0; i < b && fits; ++i) {
            // Tested before multiplying, so p cannot wrap. The divisor is at least 1 because i < b
            // <= a. A huge k ends the loop early too, since 35! already exceeds 128 bits.
            fits = p <= most / (a - i);
            if (fits) p *= a - i;
        }
        if (fits) {
            FnAnswer(2, Real(static_cast<long double>(p)));
            return;
        }
    }
    Real e = RExp(FnLnFactorial(nn) - FnLnFactorial(nn - k)) + Real(0.5L);
    FnAnswer(2, RTrunc(e));
}

void FnBeta(int n) {
    if (!FnCountIn(n, 2, 2) || !FnNumberArgs(2)) return;
    Real a = ValRealAt(1), b = ValRealAt(0);
    Real ab = a + b;
    if (FnIsPole(a) || FnIsPole(b) || FnIsPole(ab)) {
        FnAnswer(2, Real::Bad());
        return;
    }
    Real r = RExp(LnGammaAny(a) + LnGammaAny(b) - LnGammaAny(ab));
    // The logarithms come first because gammas can overflow where their quotient does not. They
    // fail when a gamma is negative, and then the direct form serves: a = -0.5, b = 2 gives -4.
    if (r.bad()) r = FnGamma(a) * FnGamma(b) / FnGamma(ab);
    FnAnswer(2, r);
}

void FnBetaIncomplete(int n) {
    if (!FnCountIn(n, 3, 3) || !FnNumberArgs(3)) return;
    // The arguments arrive as a, b, x, while FnIncBeta takes x first.
    FnAnswer(3, FnIncBeta(ValRealAt(0), ValRealAt(2), ValRealAt(1)));
}

// ---- error function ----

void FnErf(int n) {
    if (!FnCountIn(n, 1, 2) || !FnNumberArgs(n)) return;
    if (n == 1) {
        FnAnswer(1, Real(1) - FnErfc(ValRealAt(0)));
        return;
    }
    // Equals erf(upper) - erf(lower). Taking the complements keeps digits where both erf values
    // are close to 1.
    FnAnswer(2, FnErfc(ValRealAt(1)) - FnErfc(ValRealAt(0)));
}

// ---- Bessel functions ----

template <Real (*F)(Real, int), bool kPositiveX>
void Bessel(int n) {
    if (!FnCountIn(n, 2, 2) || !FnNumberArgs(2)) return;
    Real x = ValRealAt(1), order = FnIntArg(0);
    // K and Y contain ln x and 1 / x and so need x > 0. The order was truncated before this test,
    // so -0.5 counts as 0.
    if (order < Real(0) || order > Real(kBesselOrderMax) || (kPositiveX && !(x > Real(0)))) {
        FnBadArgExit();
        return;
    }
    FnAnswer(2, F(x, static_cast<int>(RInt(order))));
}

}  // namespace

// Ties the numbers of the extended call to their handlers. Kernels registered directly, such as
// FnGamma, get no range check on the way and must refuse bad values themselves.
void FnRegisterMath() {
    FnRegisterExtended(252, FnTruncPlaces);
    FnRegisterExtended(172, FnRoundUp);
    FnRegisterExtended(173, FnRoundDown);
    FnRegisterExtended(174, FnRoundMultiple);
    FnRegisterExtended(257, FnEven);
    FnRegisterExtended(259, FnOdd);
    FnRegisterExtended(260, FnQuotient);
    FnRegisterExtended(250, Unary<Sign>);
    FnRegisterExtended(233, FnProduct);
    FnRegisterExtended(251, FnSumSquares);
    FnRegisterExtended(263, FnSeriesSum);
    FnRegisterExtended(265, FnSumXMinusYSquared);
    FnRegisterExtended(220, Unary<SqrtPi>);
    FnRegisterExtended(205, Unary<ErfDerivative>);
    FnRegisterExtended(206, Unary<GaussExp>);
    FnRegisterExtended(242, Unary<Radians>);
    FnRegisterExtended(248, Unary<Degrees>);
    FnRegisterExtended(237, Unary<Cot>);
    FnRegisterExtended(238, Unary<Csc>);
    FnRegisterExtended(249, Unary<Sec>);
    FnRegisterExtended(234, Unary<Acot>);
    FnRegisterExtended(235, Unary<Acsc>);
    FnRegisterExtended(236, Unary<Asec>);
    FnRegisterExtended(170, Unary<Sinh>);
    FnRegisterExtended(171, Unary<Asinh>);
    FnRegisterExtended(180, Unary<Cosh>);
    FnRegisterExtended(184, Unary<Acosh>);
    FnRegisterExtended(181, Unary<Tanh>);
    FnRegisterExtended(185, Unary<Atanh>);
    FnRegisterExtended(182, Unary<Sech>);
    FnRegisterExtended(186, Unary<Asech>);
    FnRegisterExtended(239, Unary<Csch>);
    FnRegisterExtended(187, Unary<Acsch>);
    FnRegisterExtended(183, Unary<Coth>);
    FnRegisterExtended(188, Unary<Acoth>);
    FnRegisterExtended(167, Unary<Factorial>);
    FnRegisterExtended(178, Unary<FnLnFactorial>);
    FnRegisterExtended(175, Unary<LnGammaAny>);
    FnRegisterExtended(176, Unary<FnGamma>);
    FnRegisterExtended(177, FnCombin);
    FnRegisterExtended(216, FnPermut);
    FnRegisterExtended(179, FnBeta);
    FnRegisterExtended(195, FnBetaIncomplete);
    FnRegisterExtended(203, FnErf);
    FnRegisterExtended(204, Unary<FnErfc>);
    FnRegisterExtended(191, Bessel<BesselI, false>);
    FnRegisterExtended(192, Bessel<BesselJ, false>);
    FnRegisterExtended(193, Bessel<BesselK, true>);
    FnRegisterExtended(194, Bessel<BesselY, true>);
}
