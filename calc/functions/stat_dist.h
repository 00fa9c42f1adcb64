// Probability distributions of the statistical @functions and their
// inverses by bracketing and bisection.
#pragma once

#include "calc/functions/math_real.h"

// Upper tails.
Real StatChiTail(Real x, Real df);                 // Q(df/2, x/2)
Real StatFTail(Real x, Real df1, Real df2);        // 1 at x = 0
Real StatTTail(Real t, Real df);                   // two-tailed P(|T| >= |t|)
// Inverses of the upper tails for 0 < p <= 1 (p = 1 gives 0).
Real StatChiInverse(Real p, Real df);
Real StatFInverse(Real p, Real df1, Real df2);
Real StatTInverse(Real p, Real df);
// The z with Phi(z) = p, 0 < p < 1.
Real StatNormalInverse(Real p);
// Binomial probabilities: P(X = k), P(X >= k), P(X <= k).
Real StatBinomialExact(Real n, Real k, Real p);
Real StatBinomialAtLeast(Real n, Real k, Real p);
Real StatBinomialAtMost(Real n, Real k, Real p);
