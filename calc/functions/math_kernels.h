// The numeric kernels of the mathematical @functions that the statistical,
// date and financial families reuse: the rounding kernel, factorials and
// the gamma function, the incomplete gamma and beta functions, the error
// function and the normal distribution. Each follows its published
// approximation (the six-term log-gamma, the five-term normal tail, the
// 100-step series and continued fractions), so results are those of the
// approximation, not of exact mathematics; a failed step or an exhausted
// iteration gives a bad value.
#pragma once

#include "calc/functions/math_real.h"

// Rounding kernel: type 0 truncates, 1 rounds up (toward +inf), 2 rounds
// down (toward -inf), to places decimals (-100..100, else bad).
Real FnRoundKernel(Real x, int type, int places);
// n! of trunc(n): 0..1754, else bad.
Real FnFactorial(Real n);
Real FnLnFactorial(Real n);
// ln Gamma(x) by the six-term form; meant for x > 0.
Real FnLnGamma(Real x);
// Gamma(x) for any x that is not a pole (reflection below 0).
Real FnGamma(Real x);
// 0 or a negative integer.
bool FnIsPole(Real x);
// Regularised incomplete gamma: P(a, x) by the series, Q(a, x) by the
// continued fraction, and the pair chosen as the callers do (series below
// a + 1).
Real FnGammaSeries(Real x, Real a);
Real FnGammaFraction(Real x, Real a);
Real FnGammaP(Real a, Real x);
Real FnGammaQ(Real a, Real x);
// Regularised incomplete beta I_x(a, b); x outside 0..1 is bad.
Real FnIncBeta(Real x, Real a, Real b);
Real FnErfc(Real x);
// Standard normal distribution of z >= 0.
Real FnNormalCdf(Real z);
// Phi(z) for any z (1 - Phi(|z|) below 0).
Real FnNormalCdfAny(Real z);
// Binomial coefficient of integers n >= k >= 0: exact while it fits the
// significand, else by logarithms of factorials. Bad for k > n or k < 0.
Real FnBinomial(Real n, Real k);
