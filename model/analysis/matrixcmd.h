// The matrix commands on sheet cells: the product of two ranges and the
// inverse of a square range, one matrix per sheet of the range. Both run
// pending recalculation first, check every shape before anything changes,
// then erase the output area (undoably) and write the results as numbers.
#pragma once

#include "base/addr.h"
#include "core/errcode.h"

constexpr uint16_t kEventMatrixMultiply = 512;
constexpr uint16_t kEventMatrixInvert = 240;

// 9484 a collection, 9239 too large, 9235 shapes, 9313 output no range,
// 9474 the result does not fit, 9234 a cell without a number, the
// protection error, 9218 memory.
ErrCode MatrixMultiply(const RangeRecord& a, const RangeRecord& b, const RangeRecord& output);
// As the product, and 9416 not square, 9246 above 80 x 80, 9245 singular.
ErrCode MatrixInvert(const RangeRecord& matrix, const RangeRecord& output);
