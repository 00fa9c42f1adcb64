// Distributions and their inverses.
#include "calc/functions/stat_dist.h"

#include "calc/functions/math_kernels.h"

namespace {

constexpr long double kRootTolerance = 1e-10L;
constexpr int kMaxHalvings = 100;
constexpr long double kNormalUpper = 10;

// x^k that takes 0^0 as 1 (an empty product of probabilities).
Real PowCount(Real x, Real k) { return k == Real(0) ? Real(1) : RPow(x, k); }

// The root of tail(x) = p for a tail that falls from 1 as x grows:
// doubling brackets it, halving finds it.
template <class Tail>
Real InvertTail(Real p, Tail tail) {
    if (p.bad() || !(p > Real(0)) || p > Real(1)) return Real::Bad();
    if (p == Real(1)) return Real(0);
    Real hi(1), lo(0);
    int doublings = 0;
    for (;;) {
        Real t = tail(hi);
        if (t.bad()) return t;
        if (!(t > p)) break;
        if (++doublings > kMaxHalvings) return Real::Bad();
        hi = hi * Real(2);
    }
    if (doublings > 0) lo = hi / Real(2);
    for (int i = 0; i < kMaxHalvings; ++i) {
        Real mid = (lo + hi) / Real(2);
        Real t = tail(mid);
        if (t.bad()) return t;
        if (RAbs(t - p) < Real(kRootTolerance)) return mid;
        if (t > p) lo = mid;
        else hi = mid;
    }
    // The tails are good to a few parts in 10^7 and may step where their
    // fraction changes sides (the t tail of 1 degree at 1), so the computed
    // tail can pass p without coming within the tolerance. The bracket has
    // closed on that crossing by now: it is the root.
    return (lo + hi) / Real(2);
}

}  // namespace

Real StatChiTail(Real x, Real df) { return FnGammaQ(df / Real(2), x / Real(2)); }

Real StatFTail(Real x, Real df1, Real df2) {
    if (x == Real(0)) return Real(1);
    return FnIncBeta(df2 / (df2 + df1 * x), df2 / Real(2), df1 / Real(2));
}

Real StatTTail(Real t, Real df) { return FnIncBeta(df / (df + t * t), df / Real(2), Real(0.5L)); }

Real StatChiInverse(Real p, Real df) {
    // the search runs on the gamma variable x/2
    Real a = df / Real(2);
    Real g = InvertTail(p, [&](Real x) { return FnGammaQ(a, x); });
    return g * Real(2);
}

Real StatFInverse(Real p, Real df1, Real df2) {
    return InvertTail(p, [&](Real x) { return StatFTail(x, df1, df2); });
}

Real StatTInverse(Real p, Real df) {
    return InvertTail(p, [&](Real x) { return StatTTail(x, df); });
}

Real StatNormalInverse(Real p) {
    if (p.bad() || !(p > Real(0)) || !(p < Real(1))) return Real::Bad();
    // The middle is the mean itself: the approximation of the distribution
    // is 5e-10 off there, which the bisection can never settle, and the
    // rational fallback would answer a z of about 1e-7 instead of 0.
    if (p == Real(0.5L)) return Real(0);
    bool negate = p <= Real(0.5L);
    Real s = negate ? Real(1) - p : p;
    Real lo(0), hi(kNormalUpper);
    for (int i = 0; i < kMaxHalvings; ++i) {
        Real mid = (lo + hi) / Real(2);
        Real f = FnNormalCdf(mid);
        if (f.bad()) return f;
        if (RAbs(f - s) < Real(kRootTolerance)) return negate ? -mid : mid;
        if (f > s) hi = mid;
        else lo = mid;
    }
    Real t = RSqrt(RLn(Real(1) / (s * s)));
    Real z = t - (Real(2.515517L) + Real(0.802853L) * t + Real(0.010328L) * t * t) /
                     (Real(1) + Real(1.432788L) * t + Real(0.189269L) * t * t + Real(0.001308L) * t * t * t);
    return negate ? -z : z;
}

Real StatBinomialExact(Real n, Real k, Real p) {
    return FnBinomial(n, k) * PowCount(p, k) * PowCount(Real(1) - p, n - k);
}

Real StatBinomialAtLeast(Real n, Real k, Real p) {
    if (k == Real(0)) return Real(1);
    return FnIncBeta(p, k, n - k + Real(1));
}

Real StatBinomialAtMost(Real n, Real k, Real p) {
    return Real(1) - StatBinomialAtLeast(n, k, p) + StatBinomialExact(n, k, p);
}
