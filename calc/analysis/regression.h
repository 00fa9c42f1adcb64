// Multiple linear regression by least squares: the normal equations
// X*'X* b = X*'Y are built in memory (X* is X with a leading column of
// ones when the intercept is computed) and solved with the matrix kernels'
// product and Gauss-Jordan inverse. The sheet command and the @function
// share this computation; the @function is registered here.
#pragma once

#include <cstdint>

#include "core/errcode.h"

constexpr int kRegressionVariablesMax = 75;

struct RegressionResult {
    int n = 0;                 // observations
    int k = 0;                 // independent variables
    int df = 0;                // n - k - c
    long double constant = 0;  // 0 when forced to zero
    long double stdErrY = 0;   // standard error of the Y estimate
    long double r2 = 0;        // 1 - SSE/SST, SST about the mean
    long double coef[kRegressionVariablesMax] = {};
    long double stdErr[kRegressionVariablesMax] = {};
};

// x: n rows of k values (row-major); y: n values. 0, 9441 more than 75
// variables, 9348 no degrees of freedom, 9245 a singular normal matrix,
// 9218 out of memory. Statistics that overflow come back as NaN.
ErrCode RegressionCompute(const long double* x, const long double* y, int n, int k, bool intercept,
                          RegressionResult* out);

// Registers the @function (extended 218) with the dispatch table.
void FnRegisterRegression();
