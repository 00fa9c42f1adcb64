/*
 * Multiplies and inverts dense matrices held in the caller's arrays. The shape checks stand apart
 * from the arithmetic: MatrixProduct tests nothing itself, so its caller must have matched the
 * shapes. MatrixInverse scales a copy of the input, reduces it to the identity while applying the
 * same row steps to a second matrix that starts as the identity, and finally takes the scaling out
 * of that second matrix.
 */
#include "calc/analysis/matrix.h"

#include <cmath>
#include <memory>
#include <new>
#include <utility>

ErrCode MatrixProductShapeCheck(int rowsA, int colsA, int sheetsA, int rowsB, int colsB, int sheetsB) {
    // The size is tested first, so a pair that is both too large and mismatched reports the size.
    if (static_cast<long>(rowsA) * colsB > kMatrixProductCellsMax) return kErrMatrixTooLarge;
    if (colsA != rowsB || sheetsA != sheetsB) return kErrMatrixShapes;
    return kErrOk;
}

ErrCode MatrixInverseShapeCheck(int rows, int cols) {
    if (rows != cols) return kErrMatrixNotSquare;
    if (rows > kMatrixInvertMax) return kErrMatrixOver80;
    return kErrOk;
}

// `out` must not overlap `a` or `b`: results are written while later sums still read the inputs.
void MatrixProduct(const long double* a, int m, int k, const long double* b, int n, long double* out) {
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < n; ++j) {
            long double sum = 0;
            for (int p = 0; p < k; ++p) sum += a[i * k + p] * b[p * n + j];
            out[i * n + j] = sum;
        }
    }
}

namespace {

bool Finite(long double v) { return std::isfinite(v); }

}  // namespace

ErrCode MatrixInverse(const long double* src, int n, long double* out) {
    if (n <= 0) return kErrOk;
    // One block: both matrices, the row and column factors, and the row
    // pointers of both matrices.
    size_t nn = static_cast<size_t>(n) * n;
    // The trailing () zeroes the block; the row and column sums and the off-diagonal cells of X
    // rely on it.
    std::unique_ptr<long double[]> block(new (std::nothrow) long double[2 * nn + 2 * static_cast<size_t>(n)]());
    std::unique_ptr<long double*[]> rows(new (std::nothrow) long double*[2 * static_cast<size_t>(n)]);
    if (!block || !rows) return kErrMemFull;
    long double* aStore = block.get();
    long double* xStore = block.get() + nn;
    long double* factors = block.get() + 2 * nn;
    long double** A = rows.get();
    long double** X = rows.get() + n;
    // Row pointers, so that a pivot exchange swaps two pointers.
    for (int i = 0; i < n; ++i) {
        A[i] = &aStore[static_cast<size_t>(i) * n];
        X[i] = &xStore[static_cast<size_t>(i) * n];
    }
    long double* r = factors;      // row sums, then row factors
    long double* K = factors + n;  // column sums
    long double total = 0;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            long double v = src[i * n + j];
            A[i][j] = v;
            long double m = std::fabs(v);
            r[i] += m;
            K[j] += m;
            total += m;
        }
        X[i][i] = 1;
    }
    // Scaling brings every row and column to a comparable size, so that the
    // fixed pivot thresholds mean the same whatever the units of the data.
    for (int i = 0; i < n; ++i) {
        // A matrix of zeros gives 0 / 0 here, which is not finite and so counts as singular.
        r[i] = r[i] / total;
        if (!Finite(r[i])) return kErrMatrixSingular;
        for (int j = 0; j < n; ++j) {
            // For rows 3 1 and 1 3 the sums are 4 and the total 8, so r is 0.5, d is 2 and the
            // first row becomes 1.5 0.5. A zero row or column makes d 0.
            long double d = K[j] * r[i];
            if (d == 0) return kErrMatrixSingular;
            A[i][j] /= d;
            if (!Finite(A[i][j])) return kErrMatrixSingular;
        }
    }
    for (int i = 0; i < n; ++i) {
        int best = i;
        long double bestMag = std::fabs(A[i][i]);
        // The search runs only when the diagonal is too small, and stops at the first row that is
        // good enough; if none is, the largest found is used.
        if (bestMag < kPivotGood) {
            for (int k = i + 1; k < n; ++k) {
                long double m = std::fabs(A[k][i]);
                if (m > bestMag) {
                    bestMag = m;
                    best = k;
                }
                if (m >= kPivotGood) break;
            }
        }
        if (bestMag < kPivotSingular) return kErrMatrixSingular;
        if (best != i) {
            std::swap(A[i], A[best]);
            std::swap(X[i], X[best]);
        }
        long double p = 1 / A[i][i];
        for (int j = i; j < n; ++j) A[i][j] *= p;
        for (int j = 0; j < n; ++j) X[i][j] *= p;
        for (int j = 0; j < n; ++j) {
            if (j == i) continue;
            // Held in a variable because the next loop clears A[j][i] in its first step. Rows
            // above the pivot are cleared too, so no back substitution is needed.
            long double f = A[j][i];
            if (f == 0) continue;
            for (int c = i; c < n; ++c) A[j][c] -= f * A[i][c];
            for (int c = 0; c < n; ++c) X[j][c] -= f * X[i][c];
        }
    }
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            // The factors cross over: row i of the inverse belongs to column i of the input and
            // takes its column sum, while column j takes the factor of row j. In the example above
            // 0.75 / (4 x 0.5) gives 0.375.
            long double v = X[i][j] / (K[i] * r[j]);
            if (!Finite(v)) return kErrMatrixSingular;
            out[i * n + j] = v;
        }
    }
    return kErrOk;
}
