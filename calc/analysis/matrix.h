// Matrix kernels of the data analysis commands: the product of two
// matrices and the inverse of a square one. Matrices are dense row-major
// arrays of 80-bit reals held by the caller, so the commands that read
// them from cells and the regression that builds them in memory share one
// arithmetic. Inversion is Gauss-Jordan elimination on a copy scaled by
// its row and column sums, with partial pivoting that settles for the
// first row whose pivot is large enough.
#pragma once

#include <cstdint>

#include "core/errcode.h"

// Largest product (result cells) and largest matrix to invert.
constexpr int kMatrixProductCellsMax = 6553;
constexpr int kMatrixInvertMax = 80;
// Pivots at or above this stay where they are; below the second the
// matrix counts as singular.
constexpr long double kPivotGood = 0.1L;
constexpr long double kPivotSingular = 1e-10L;

// Shape checks of the commands (before anything is read): 0, 9239 the
// product too large, 9235 shapes that do not match; 9416 not square, 9246
// larger than 80 x 80.
ErrCode MatrixProductShapeCheck(int rowsA, int colsA, int sheetsA, int rowsB, int colsB, int sheetsB);
ErrCode MatrixInverseShapeCheck(int rows, int cols);

// out (m x n) = a (m x k) * b (k x n), sums in 80-bit arithmetic.
void MatrixProduct(const long double* a, int m, int k, const long double* b, int n, long double* out);

// out (n x n) = a (n x n) inverted. 0, 9245 when a is singular (also a
// zero row or column), 9218 when the work space cannot be had. a is left
// unchanged.
ErrCode MatrixInverse(const long double* a, int n, long double* out);
