// Bessel functions of integer order. Each polynomial is written with its
// coefficients from the constant term up and evaluated by Horner's rule.
#include "calc/functions/math_bessel.h"

namespace {

constexpr long double kTwoOverPi = 0.636619772L;
constexpr long double kPiOver4 = 0.785398164L;
constexpr long double kThreePiOver4 = 2.356194491L;
// A larger value starts the downward recurrences further above n, which costs steps and gains
// digits.
constexpr long double kRecurrenceAccuracy = 40;
constexpr long double kBig = 1e10L;
constexpr long double kBigInverse = 1e-10L;

// Works from the last coefficient down: c = {1, 2, 3} at y = 2 goes 3, then 3 * 2 + 2 = 8, then 8
// * 2 + 1 = 17.
template <int N>
Real Poly(Real y, const long double (&c)[N]) {
    Real r(c[N - 1]);
    for (int i = N - 2; i >= 0; --i) r = r * y + Real(c[i]);
    return r;
}

Real I0(Real x) {
    Real ax = RAbs(x);
    if (ax < Real(3.75L)) {
        static const long double c[] = {1.0L, 3.5156229L, 3.0899424L, 1.2067492L, 0.2659732L, 0.0360768L, 0.0045813L};
        Real t = x / Real(3.75L);
        return Poly(t * t, c);
    }
    static const long double c[] = {0.39894228L, 0.01328592L,  0.00225319L,  -0.00157565L, 0.00916281L,
                                    -0.02057706L, 0.02635537L, -0.01647633L, 0.00392377L};
    Real y = Real(3.75L) / ax;
    return RExp(ax) / RSqrt(ax) * Poly(y, c);
}

// I1 is odd. The factor x carries the sign in the first branch; the second works on |x| and has to
// put it back.
Real I1(Real x) {
    Real ax = RAbs(x);
    if (ax < Real(3.75L)) {
        static const long double c[] = {0.5L, 0.87890594L, 0.51498869L, 0.15084934L, 0.02658733L, 0.00301532L, 0.00032411L};
        Real t = x / Real(3.75L);
        return x * Poly(t * t, c);
    }
    static const long double c[] = {0.39894228L, -0.03988024L, -0.00362018L, 0.00163801L, -0.01031555L,
                                    0.02282967L, -0.02895312L, 0.01787654L,  -0.00420059L};
    Real y = Real(3.75L) / ax;
    Real r = RExp(ax) / RSqrt(ax) * Poly(y, c);
    return x < Real(0) ? -r : r;
}

// Needs x > 0, which is left to the caller to ensure. The logarithm carries the singularity at 0,
// so the polynomial only fits the smooth rest.
Real K0(Real x) {
    if (x <= Real(2)) {
        static const long double c[] = {-0.57721566L, 0.42278420L, 0.23069756L, 0.03488590L,
                                        0.00262698L,  0.00010750L, 0.0000074L};
        Real y = x * x / Real(4);
        return -RLn(x / Real(2)) * I0(x) + Poly(y, c);
    }
    static const long double c[] = {1.25331414L, -0.07832358L, 0.02189568L, -0.01062446L,
                                    0.00587872L, -0.00251540L, 0.00053208L};
    Real y = Real(2) / x;
    return RExp(-x) / RSqrt(x) * Poly(y, c);
}

// Here the singular part is 1 / x, and the logarithm multiplies I1 in place of I0. The same x > 0
// is needed.
Real K1(Real x) {
    if (x <= Real(2)) {
        static const long double c[] = {1.0L, 0.15443144L, -0.67278579L, -0.18156897L,
                                        -0.01919402L, -0.00110404L, -0.00004686L};
        Real y = x * x / Real(4);
        return RLn(x / Real(2)) * I1(x) + Real(1) / x * Poly(y, c);
    }
    static const long double c[] = {1.25331414L, 0.23498619L, -0.03655620L, 0.01504268L,
                                    -0.00780353L, 0.00325614L, -0.00068245L};
    Real y = Real(2) / x;
    return RExp(-x) / RSqrt(x) * Poly(y, c);
}

// The asymptotic forms of orders 0 and 1 for |x| >= 8.
const long double kP0[] = {1.0L, -0.001098628628627L, 0.00002734510407L, -0.000002073370639L, 0.0000002093887211L};
const long double kQ0[] = {-0.01562499995L, 0.0001430488765L, -0.000006911147651L, 0.0000007621095161L,
                           -0.0000000934935152L};
// The second kind's Q differs in its last coefficient.
const long double kQ0Y[] = {-0.01562499995L, 0.0001430488765L, -0.000006911147651L, 0.0000007621095161L,
                            -0.0000000934945152L};
const long double kP1[] = {1.0L, 0.00183105L, -0.00003516396496L, 0.000002457520174L, -0.000000240337019L};
const long double kQ1[] = {0.04687499995L, -0.0002002690873L, 0.000008449199096L, -0.00000088228987L,
                           0.000000105787412L};

// sqrt(2/(pi ax)) (P trig1(xi) -/+ z Q trig2(xi)) with xi = ax - phase.
Real Asymptotic(Real ax, long double phase, const long double (&p)[5], const long double (&q)[5], bool secondKind) {
    // The callers come here from 8 upward, so z and y stay within 0 to 1, where the coefficients
    // are meant to be used.
    Real z = Real(8) / ax;
    Real y = z * z;
    Real xi = ax - Real(phase);
    Real pp = Poly(y, p), qq = Poly(y, q);
    Real f = RSqrt(Real(kTwoOverPi) / ax);
    // The second kind swaps sine and cosine and turns the minus into a plus; the phase, pi/4 or 3
    // pi/4, depends on the order.
    if (secondKind) return f * (pp * RSin(xi) + z * qq * RCos(xi));
    return f * (pp * RCos(xi) - z * qq * RSin(xi));
}

// J0 is even, so x * x and |x| suffice and no sign is restored. At 0 the ratio of the constant
// terms gives about 1 + 3e-9.
Real J0(Real x) {
    Real ax = RAbs(x);
    if (ax < Real(8)) {
        static const long double num[] = {57568490574.0L, -13362590354.0L, 651619640.7L,
                                          -11214424.18L,  77392.33017L,    -184.9052456L};
        static const long double den[] = {57568490411.0L, 1029532985.0L, 9494680.718L,
                                          59272.64853L,   267.8532712L,  1.0L};
        Real y = x * x;
        return Poly(y, num) / Poly(y, den);
    }
    return Asymptotic(ax, kPiOver4, kP0, kQ0, false);
}

// J1 is odd: the factor x keeps the sign below 8, and the asymptotic branch restores it at the
// end.
Real J1(Real x) {
    Real ax = RAbs(x);
    if (ax < Real(8)) {
        static const long double num[] = {72362614232.0L, -7895059235.0L, 242396853.1L,
                                          -2972611.439L,  15704.48260L,   -30.16036606L};
        static const long double den[] = {144725228442.0L, 2300535178.0L, 18583304.74L,
                                          99447.43394L,    376.9991397L,  1.0L};
        Real y = x * x;
        return x * Poly(y, num) / Poly(y, den);
    }
    Real r = Asymptotic(ax, kThreePiOver4, kP1, kQ1, false);
    return x < Real(0) ? -r : r;
}

// The rational part covers what is left after the term (2/pi) J0(x) ln x, which is singular at 0,
// so x must be positive.
Real Y0(Real x) {
    if (x < Real(8)) {
        static const long double num[] = {-2957821389.0L, 7062834065.0L, -512359803.6L,
                                          10879881.29L,   -86327.92757L, 228.4622733L};
        static const long double den[] = {40076544269.0L, 745249964.8L, 7189466.438L,
                                          47447.26470L,   226.1030244L, 1.0L};
        Real y = x * x;
        return Poly(y, num) / Poly(y, den) + Real(kTwoOverPi) * J0(x) * RLn(x);
    }
    return Asymptotic(x, kPiOver4, kP0, kQ0Y, true);
}

Real Y1(Real x) {
    if (x < Real(8)) {
        // The last numerator coefficient is 8.511937935e3; the tenfold value
        // that circulates puts Y1(7) at +2.30 instead of -0.3027.
        static const long double num[] = {-4.900604943e12L, 1.275274390e12L, -5.153438139e10L,
                                          7.349264551e8L,   -4.237922726e6L, 8.511937935e3L};
        static const long double den[] = {2.499580570e13L, 4.244419664e11L, 3.733650367e9L, 2.245904002e7L,
                                          1.020426050e5L,  3.549632885e2L,  1.0L};
        Real y = x * x;
        return x * Poly(y, num) / Poly(y, den) + Real(kTwoOverPi) * (J1(x) * RLn(x) - Real(1) / x);
    }
    return Asymptotic(x, kThreePiOver4, kP1, kQ1, true);
}

// For n = 2, sqrt(80) is cut to 8 and the start is 2 * (2 + 8) = 20. The result must stay even,
// because BesselJ relies on that to pick the even orders for its sum.
int StartOrder(int n) {
    Real s = RTrunc(RSqrt(Real(kRecurrenceAccuracy) * Real(n)));
    return 2 * (n + static_cast<int>(RInt(s)));
}

bool OddNegative(Real x, int n) { return x < Real(0) && (n & 1); }

}  // namespace

Real BesselI(Real x, int n) {
    if (n == 0) return I0(x);
    if (n == 1) return I1(x);
    // Orders from 1 up are 0 at x = 0, and the division below could not be done.
    if (x == Real(0)) return Real(0);
    Real tox = Real(2) / RAbs(x);
    // The recurrence runs downward from arbitrary values 0 and 1, since upward it would be
    // unstable for I. The terms are right up to one common factor, which the last step removes.
    Real bip(0), bi(1), ans(0);
    for (int j = StartOrder(n); j > 0; --j) {
        Real bim = bip + Real(j) * tox * bi;
        bip = bi;
        bi = bim;
        if (bi.bad()) return bi;
        // ans is scaled along with the two running terms; otherwise its ratio to the final bi
        // would be lost.
        if (RAbs(bi) > Real(kBig)) {
            ans = ans * Real(kBigInverse);
            bi = bi * Real(kBigInverse);
            bip = bip * Real(kBigInverse);
        }
        // After the shift bi holds order j - 1 and bip order j, so this catches order n.
        if (j == n) ans = bip;
    }
    // bi has come down to order 0, so I0(x) / bi is the missing factor.
    Real r = ans * I0(x) / bi;
    return OddNegative(x, n) ? -r : r;
}

Real BesselJ(Real x, int n) {
    if (n == 0) return J0(x);
    if (n == 1) return J1(x);
    if (x == Real(0)) return Real(0);
    Real ax = RAbs(x);
    Real tox = Real(2) / ax;
    Real ans;
    // Upward recurrence is stable while |x| exceeds the order; otherwise rounding errors would
    // swamp the result and the downward form is used.
    if (ax > Real(n)) {
        Real bjm = J0(ax), bj = J1(ax);
        // Each pass leaves order j + 1 in bj, so the last one, j = n - 1, leaves order n.
        for (int j = 1; j < n; ++j) {
            Real bjp = Real(j) * tox * bj - bjm;
            bjm = bj;
            bj = bjp;
        }
        ans = bj;
    } else {
        Real bjp(0), bj(1), sum(0);
        ans = Real(0);
        bool add = false;
        for (int j = StartOrder(n); j > 0; --j) {
            Real bjm = Real(j) * tox * bj - bjp;
            bjp = bj;
            bj = bjm;
            if (bj.bad()) return bj;
            if (RAbs(bj) > Real(kBig)) {
                bj = bj * Real(kBigInverse);
                bjp = bjp * Real(kBigInverse);
                ans = ans * Real(kBigInverse);
                sum = sum * Real(kBigInverse);
            }
            // From an even start the first pass yields an odd order, which is skipped; after that
            // each second pass adds an even order, the last being order 0.
            if (add) sum = sum + bj;
            add = !add;
            if (j == n) ans = bjp;
        }
        // Normalises by J0 + 2 (J2 + J4 + ...) = 1. sum already contains order 0 once, so doubling
        // counts it twice and one bj is taken off.
        sum = Real(2) * sum - bj;
        ans = ans / sum;
    }
    return OddNegative(x, n) ? -ans : ans;
}

// K grows with the order, so running upward from K0 and K1 is stable for any positive x.
Real BesselK(Real x, int n) {
    if (n == 0) return K0(x);
    if (n == 1) return K1(x);
    Real tox = Real(2) / x;
    Real bkm = K0(x), bk = K1(x);
    for (int j = 1; j < n; ++j) {
        Real bkp = bkm + Real(j) * tox * bk;
        bkm = bk;
        bk = bkp;
        // Small x with a high order overflows; stopping here saves the remaining steps.
        if (bk.bad()) return bk;
    }
    return bk;
}

// Upward like BesselK, but with the previous term subtracted.
Real BesselY(Real x, int n) {
    if (n == 0) return Y0(x);
    if (n == 1) return Y1(x);
    Real tox = Real(2) / x;
    Real bym = Y0(x), by = Y1(x);
    for (int j = 1; j < n; ++j) {
        Real byp = Real(j) * tox * by - bym;
        bym = by;
        by = byp;
        if (by.bad()) return by;
    }
    return by;
}
