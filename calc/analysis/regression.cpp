/*
 * Fits a linear model to numbers held in memory and answers one chosen statistic of that fit to a
 * worksheet formula. FnRegressionStat checks its arguments on the value stack, has ReadRange copy
 * both ranges into row-major arrays and passes these to RegressionCompute, which fills a result
 * record. The requested figure is then picked from that record by its attribute number. A
 * statistic that cannot be formed travels as NaN and turns into an error value only when the
 * answer is pushed.
 */
#include "calc/analysis/regression.h"

#include <cmath>
#include <limits>
#include <memory>
#include <new>

#include "calc/analysis/matrix.h"
#include "calc/engine/fndispatch.h"
#include "calc/engine/valstack.h"

namespace {

long double NaN() { return std::numeric_limits<long double>::quiet_NaN(); }

}  // namespace

// The result is filled in stages: n, k and df are stored before the later checks, so they can be
// read even when the degrees of freedom run out or the inverse fails. Too many variables returns
// before anything is written.
ErrCode RegressionCompute(const long double* x, const long double* y, int n, int k, bool intercept,
                          RegressionResult* out) {
    if (k > kRegressionVariablesMax) return kErrTooManyVariables;
    int c = intercept ? 1 : 0;
    int p = k + c;
    out->n = n;
    out->k = k;
    out->df = n - k - c;
    if (out->df <= 0) return kErrNoDegreesOfFreedom;
    size_t np = static_cast<size_t>(n) * p;
    size_t pp = static_cast<size_t>(p) * p;
    // X*, its transpose, the normal matrix and its inverse, X*'Y, the
    // coefficients, the fitted values.
    std::unique_ptr<long double[]> work(new (std::nothrow) long double[2 * np + 2 * pp + 2 * p + n]);
    if (!work) return kErrMemFull;
    // The block is cut into seven consecutive pieces whose sizes must add up to the allocation.
    // With n = 4, k = 1 and an intercept, p is 2 and 8 + 8 + 4 + 4 + 2 + 2 + 4 gives 32 elements.
    long double* xs = work.get();
    long double* xt = xs + np;
    long double* a = xt + np;
    long double* ainv = a + pp;
    long double* b = ainv + pp;
    long double* beta = b + p;
    long double* fitted = beta + p;
    for (int i = 0; i < n; ++i) {
        if (c) xs[static_cast<size_t>(i) * p] = 1;
        for (int j = 0; j < k; ++j) xs[static_cast<size_t>(i) * p + c + j] = x[static_cast<size_t>(i) * k + j];
    }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < p; ++j) xt[static_cast<size_t>(j) * n + i] = xs[static_cast<size_t>(i) * p + j];
    MatrixProduct(xt, p, n, xs, p, a);
    if (ErrCode err = MatrixInverse(a, p, ainv)) return err;
    MatrixProduct(xt, p, n, y, 1, b);
    MatrixProduct(ainv, p, p, b, 1, beta);
    MatrixProduct(xs, n, p, beta, 1, fitted);
    long double sse = 0, mean = 0, sst = 0;
    for (int i = 0; i < n; ++i) {
        long double d = y[i] - fitted[i];
        sse += d * d;
        mean += y[i];
    }
    mean /= n;
    for (int i = 0; i < n; ++i) sst += (y[i] - mean) * (y[i] - mean);
    long double s = std::sqrt(sse / out->df);
    out->stdErrY = s;
    // With y = 5, 5, 5 there is no variation to explain and SST is 0; NaN avoids the division.
    out->r2 = sst != 0 ? 1 - sse / sst : NaN();
    out->constant = c ? beta[0] : 0;
    for (int j = 0; j < k; ++j) {
        out->coef[j] = beta[c + j];
        // The variance factor of a coefficient is its diagonal cell in the inverse. With an
        // intercept and two variables p is 3, so j = 1 reads cell 2 * 3 + 2 = 8, the last one.
        long double d = ainv[static_cast<size_t>(c + j) * p + c + j];
        out->stdErr[j] = d >= 0 ? std::sqrt(d) * s : NaN();
    }
    return kErrOk;
}

namespace {

// Reads the numbers of a range argument in rows (sheet must be one);
// false when the range is on several sheets or holds a non-number.
bool ReadRange(ValPayload ref, int* rows, int* cols, std::unique_ptr<long double[]>* values) {
    RangeRecord r;
    if (ValRefToRange(ref, &r) != kErrOk) return false;
    RangeRecordNormalize(&r);
    if (AddrSheet(r.start) != AddrSheet(r.end)) return false;
    *rows = AddrRow(r.end) - AddrRow(r.start) + 1;
    *cols = AddrColumn(r.end) - AddrColumn(r.start) + 1;
    values->reset(new (std::nothrow) long double[static_cast<size_t>(*rows) * *cols]);
    if (!*values) return false;
    for (int i = 0; i < *rows; ++i) {
        for (int j = 0; j < *cols; ++j) {
            // The row offset goes into the low bits and the column offset starts at bit 24: i = 2,
            // j = 1 adds 0x01000002.
            ValPushCellAt(r.start + static_cast<CellAddr>(i) + (static_cast<CellAddr>(j) << 24));
            // The tag has to be read before the pop removes it, and the pop comes before the test
            // so that a rejected cell leaves nothing on the stack.
            bool number = ValTopTag() == kTagNumber;
            (*values)[static_cast<size_t>(i) * *cols + j] = ValPopLongDouble();
            if (!number) return false;
        }
    }
    return true;
}

// Extended 218: X range, Y range, attribute [, compute].
void FnRegressionStat(int n) {
    if (n < 3 || n > 4) {
        FnBadArgExit();
        return;
    }
    int compute = 1;
    if (n == 4) {
        if (ValTopTag() != kTagNumber) {
            FnBadArgExit();
            return;
        }
        // The optional argument is on top; popping it leaves the same three-argument layout for
        // the checks below.
        long double v = ValPopLongDouble();
        if (v != 0 && v != 1) {
            FnBadArgExit();
            return;
        }
        compute = static_cast<int>(v);
    }
    if (ValTopTag() != kTagNumber || ValTagAt(1) != kTagRef || ValTagAt(2) != kTagRef) {
        FnBadArgExit();
        return;
    }
    long double attrValue = ValPopLongDouble();
    // Fractions are dropped, so 2.9 asks for attribute 2, while 0.5 becomes 0 and is refused.
    int attr = static_cast<int>(std::trunc(attrValue));
    bool known = (attr >= 1 && attr <= 5) || (attr >= 101 && attr <= 175) || (attr >= 201 && attr <= 275);
    ValPayload yRef = ValPayloadAt(0), xRef = ValPayloadAt(1);
    if (!known) {
        FnBadArgExit();
        return;
    }
    int xRows = 0, xCols = 0, yRows = 0, yCols = 0;
    std::unique_ptr<long double[]> x, y;
    bool ok = ReadRange(xRef, &xRows, &xCols, &x) && xCols <= kRegressionVariablesMax &&
              ReadRange(yRef, &yRows, &yCols, &y) && yRows == xRows && yCols == 1;
    // Both references leave the stack whether or not reading worked, so each path below has one
    // answer to push.
    ValDropN(2);
    if (!ok) {
        ValPushErr();
        return;
    }
    // The count of observations needs neither degrees of freedom nor a
    // solvable system.
    if (attr == 4) {
        ValPushLongDouble(xRows);
        return;
    }
    RegressionResult res;
    ErrCode err = RegressionCompute(x.get(), y.get(), xRows, xCols, compute == 1, &res);
    if (attr == 5) {
        // A singular system still has valid degrees of freedom, since df is stored before the
        // inverse is tried.
        if (res.df > 0 && err != kErrMemFull) ValPushLongDouble(res.df);
        else ValPushErr();
        return;
    }
    if (err != kErrOk) {
        ValPushErr();
        return;
    }
    long double v;
    if (attr == 1) v = res.constant;
    else if (attr == 2) v = res.stdErrY;
    else if (attr == 3) v = res.r2;
    else if (attr <= 175) {
        // With two variables, 102 reads coef[1] and 103 is an error, although the array has room
        // for it.
        if (attr - 100 > res.k) {
            ValPushErr();
            return;
        }
        v = res.coef[attr - 101];
    } else {
        if (attr - 200 > res.k) {
            ValPushErr();
            return;
        }
        v = res.stdErr[attr - 201];
    }
    // Catches infinities from overflow as well as the NaN markers.
    if (!std::isfinite(v)) ValPushErr();
    else ValPushLongDouble(v);
}

}  // namespace

void FnRegisterRegression() { FnRegisterExtended(218, FnRegressionStat); }
