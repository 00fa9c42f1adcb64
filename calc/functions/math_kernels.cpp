// Numeric kernels of the mathematical @functions.
#include "calc/functions/math_kernels.h"

namespace {

constexpr long double kTiny = 1e-18L;        // rounding kernel's "no fraction left"
constexpr long double kTolerance = 3e-7L;     // incomplete gamma and beta
// Shared by the incomplete gamma and beta loops, which return a bad value if they have not settled
// by then.
constexpr int kMaxSteps = 100;
constexpr long double kSqrtTwoPi = 2.50662827465L;
constexpr int kFactorialMax = 1754;
constexpr int kFactorialTable[9] = {1, 1, 2, 6, 24, 120, 720, 5040, 40320};

bool IsInteger(Real x) {
    long double v = x.v();
    return v == static_cast<long double>(static_cast<int64_t>(v)) || v >= 9.2e18L || v <= -9.2e18L;
}

}  // namespace

// Scales by 10^places, truncates, and steps out by one where the type asks for it. For x = 2.341,
// type 1 and 2 places: 234.1, cut to 234, raised to 235, answer 2.35.
Real FnRoundKernel(Real x, int type, int places) {
    if (x.bad() || places < -100 || places > 100) return Real::Bad();
    if (x == Real(0)) return Real(0);
    Real s = places == 0 ? Real(1) : RPow(Real(10), Real(places));
    Real v = x * s;
    if (v.bad()) return v;
    int b = v < Real(0) ? -1 : 1;
    // Cleaning: a product a few units of the last place off a whole number
    // is taken as that number (19 significant digits are kept).
    Real av = RAbs(v);
    Real w = v;
    Real lg = RTrunc(RLog10(av));
    if (!lg.bad()) {
        int k = static_cast<int>(RInt(lg));
        // 234.1 has k = 2 and is rounded to 16 places, which makes 19 digits in all.
        int digits = 18 - k;
        if (digits >= -100 && digits <= 100) {
            w = RRound(av, digits);
            if (b < 0) w = -w;
        }
    }
    Real rel = (v - w) / v;
    Real u = (!rel.bad() && RAbs(rel) < Real(kTiny)) ? v : w;
    Real t = RTrunc(u);
    // Truncation already gives the right answer when the type points toward zero, so only the two
    // outward cases need a step.
    if ((b == 1 && type == 1) || (b == -1 && type == 2)) {
        Real left = (w - t) / t;
        // With t = 0 the quotient is bad and counts as not whole, so 0.3 of type 1 still goes up
        // to 1.
        bool whole = !left.bad() && RAbs(left) < Real(kTiny);
        if (!whole) t = type == 1 ? t + Real(1) : t - Real(1);
    }
    return t / s;
}

Real FnFactorial(Real n) {
    if (n.bad()) return n;
    Real t = RTrunc(n);
    if (t.bad() || t < Real(0) || t > Real(kFactorialMax)) return Real::Bad();
    int k = static_cast<int>(RInt(t));
    if (k < 9) return Real(kFactorialTable[k]);
    // The product starts from 8! in the table and runs to 32; beyond that Gamma(n + 1) is taken
    // through its logarithm, with rounding error.
    if (k <= 32) {
        Real f(kFactorialTable[8]);
        for (int i = 9; i <= k; ++i) f = f * Real(i);
        return f;
    }
    return RExp(FnLnGamma(t + Real(1)));
}

Real FnLnFactorial(Real n) {
    if (n.bad() || n < Real(0)) return Real::Bad();
    // Uses the direct factorial as far as FnFactorial multiplies it out. Above that there is no
    // upper limit, which FnBinomial and FnPermut need for large counts.
    if (n < Real(33)) return RLn(FnFactorial(n));
    return FnLnGamma(RTrunc(n) + Real(1));
}

// Lanczos approximation, for positive x; FnGamma brings negative arguments here by reflection.
Real FnLnGamma(Real x) {
    static const long double kCoef[6] = {76.18009173L,   -86.50532033L,   24.01409822L,
                                         -1.231739516L,  0.00120858003L, -0.00000536382L};
    Real y = x - Real(1);
    Real tmp = y + Real(5.5L);
    tmp = tmp - (y + Real(0.5L)) * RLn(tmp);
    Real ser(1);
    for (int j = 0; j < 6; ++j) ser = ser + Real(kCoef[j]) / (y + Real(j + 1));
    return -tmp + RLn(Real(kSqrtTwoPi) * ser);
}

bool FnIsPole(Real x) { return x <= Real(0) && IsInteger(x); }

Real FnGamma(Real x) {
    if (x.bad() || FnIsPole(x)) return Real::Bad();
    if (x < Real(0)) {
        Real pi = RPi();
        // Reflection: for x = -0.5 the sine is -1 and gamma(1.5) about 0.886, giving about -3.545.
        // Poles were refused above, where the sine would be 0.
        return pi / (RSin(pi * x) * RExp(FnLnGamma(Real(1) - x)));
    }
    return RExp(FnLnGamma(x));
}

namespace {
// e^(-x + a ln x - ln Gamma(a)): the factor both incomplete gamma forms share.
Real GammaFactor(Real x, Real a) { return RExp(-x + a * RLn(x) - FnLnGamma(a)); }
}  // namespace

// The regularised lower function P by its power series. It takes x before a, the reverse of
// FnGammaP.
Real FnGammaSeries(Real x, Real a) {
    if (x.bad() || a.bad()) return Real::Bad();
    // Answered here because GammaFactor needs ln x.
    if (x == Real(0)) return Real(0);
    Real ap = a;
    Real del = Real(1) / a;
    Real sum = del;
    for (int i = 0; i < kMaxSteps; ++i) {
        ap = ap + Real(1);
        del = del * x / ap;
        sum = sum + del;
        if (sum.bad()) return sum;
        if (RAbs(del) < RAbs(sum) * Real(kTolerance)) return sum * GammaFactor(x, a);
    }
    return Real::Bad();
}

// The regularised upper function Q as a continued fraction. fac rescales the numerators and
// denominators each round so that they do not overflow.
Real FnGammaFraction(Real x, Real a) {
    if (x.bad() || a.bad()) return Real::Bad();
    Real a0(1), a1 = x, b0(0), b1(1), fac(1), gold(0);
    for (int n = 1; n <= kMaxSteps; ++n) {
        Real an(n);
        Real ana = an - a;
        a0 = (a1 + a0 * ana) * fac;
        b0 = (b1 + b0 * ana) * fac;
        Real anf = an * fac;
        a1 = x * a0 + anf * a1;
        b1 = x * b0 + anf * b1;
        if (a1.bad() || b1.bad()) return Real::Bad();
        if (!(a1 == Real(0))) {
            fac = Real(1) / a1;
            Real g = b1 * fac;
            Real change = (g - gold) / g;
            if (change.bad()) return change;
            if (RAbs(change) < Real(kTolerance)) return GammaFactor(x, a) * g;
            gold = g;
        }
    }
    return Real::Bad();
}

Real FnGammaP(Real a, Real x) {
    // The series settles quickly below a + 1 and the fraction above it, so each is used on its own
    // side.
    if (x < a + Real(1)) return FnGammaSeries(x, a);
    return Real(1) - FnGammaFraction(x, a);
}

Real FnGammaQ(Real a, Real x) {
    if (x < a + Real(1)) return Real(1) - FnGammaSeries(x, a);
    return FnGammaFraction(x, a);
}

namespace {
Real BetaFraction(Real a, Real b, Real x) {
    Real qab = a + b, qap = a + Real(1), qam = a - Real(1);
    Real am(1), bm(1), az(1);
    Real bz = Real(1) - qab * x / qap;
    for (int m = 1; m <= kMaxSteps; ++m) {
        Real em(m), tem(2 * m);
        Real d = em * (b - em) * x / ((qam + tem) * (a + tem));
        Real ap = az + d * am;
        Real bp = bz + d * bm;
        d = -(a + em) * (qab + em) * x / ((qap + tem) * (a + tem));
        Real app = ap + d * az;
        Real bpp = bp + d * bz;
        Real aold = az;
        // Dividing by bpp scales the denominator to 1, which is why bz is simply set so.
        am = ap / bpp;
        bm = bp / bpp;
        az = app / bpp;
        bz = Real(1);
        if (az.bad() || am.bad() || bm.bad()) return Real::Bad();
        if (RAbs(az - aold) < Real(kTolerance) * RAbs(az)) return az;
    }
    return Real::Bad();
}
}  // namespace

Real FnIncBeta(Real x, Real a, Real b) {
    if (x.bad() || a.bad() || b.bad()) return Real::Bad();
    if (x < Real(0) || x > Real(1)) return Real::Bad();
    Real bt(0);
    // The ends are left out because ln 0 would fail; bt = 0 then gives the plain answers 0 and 1.
    if (!(x == Real(0)) && !(x == Real(1))) {
        bt = RExp(FnLnGamma(a + b) - FnLnGamma(a) - FnLnGamma(b) + a * RLn(x) + b * RLn(Real(1) - x));
    }
    if (x < (a + Real(1)) / (a + b + Real(2))) return bt * BetaFraction(a, b, x) / a;
    // Uses I_x(a, b) = 1 - I_(1-x)(b, a), which moves x to the side where the fraction settles
    // quickly.
    return Real(1) - bt * BetaFraction(b, a, Real(1) - x) / b;
}

Real FnErfc(Real x) {
    if (x.bad()) return x;
    if (x < Real(0)) return Real(2) - FnErfc(-x);
    Real y = x * x;
    Real a(0.5L);
    if (y < a + Real(1)) return Real(1) - FnGammaSeries(y, a);
    // Q(1/2, x * x) directly, so a small tail is not lost in a subtraction from 1.
    return FnGammaFraction(y, a);
}

// The approximation is meant for z >= 0; FnNormalCdfAny mirrors negative z onto it.
Real FnNormalCdf(Real z) {
    Real zz = RExp(-(z * z) / Real(2)) / Real(kSqrtTwoPi);
    Real t = Real(1) / (Real(1) + Real(0.2316419L) * z);
    Real p = t * (Real(0.31938153L) +
                  t * (Real(-0.356563782L) + t * (Real(1.781477937L) + t * (Real(-1.821255978L) + t * Real(1.330274429L)))));
    return Real(1) - zz * p;
}

Real FnNormalCdfAny(Real z) {
    if (z < Real(0)) return Real(1) - FnNormalCdf(-z);
    return FnNormalCdf(z);
}

Real FnBinomial(Real n, Real k) {
    if (n.bad() || k.bad()) return Real::Bad();
    if (k < Real(0) || n < Real(0) || k > n) return Real::Bad();
    // Counted exactly while the count fits 128 bits, then rounded once: the
    // logarithms lose the last digits of counts the 64-bit significand
    // holds exactly (also those beyond 2^64 that end in binary zeros).
    if (n < Real(9.2e18L)) {
        uint64_t nn = static_cast<uint64_t>(n.v()), kk = static_cast<uint64_t>(k.v());
        // Choosing 48 of 50 equals choosing 2, so the loop takes the shorter way.
        if (kk > nn - kk) kk = nn - kk;
        unsigned __int128 c = 1;
        const unsigned __int128 most = ~static_cast<unsigned __int128>(0);
        bool fits = true;
        for (uint64_t i = 0; i < kk && fits; ++i) {
            fits = c <= most / (nn - i);
            // Divides without remainder, as c is a binomial count after each step: for 50 over 2
            // it goes 50, then 50 * 49 / 2 = 1225.
            if (fits) c = c * (nn - i) / (i + 1);
        }
        if (fits) return Real(static_cast<long double>(c));
    }
    // Adding a half before the cut rounds to the nearest whole count.
    Real e = RExp(FnLnFactorial(n) - FnLnFactorial(k) - FnLnFactorial(n - k)) + Real(0.5L);
    return RTrunc(e);
}
