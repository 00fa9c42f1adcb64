// The frequency distribution command: counts the values of a range that
// fall in each interval of a column of bins and writes the counts in the
// column right of the bins, with one more row for the values above the
// last bin.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"

constexpr uint16_t kEventFrequencyRun = 176;

// 9484 a values collection, 9432 bins on several sheets, 9313 bins not a
// range, 9342 no room right of or below the bins, the protection error,
// errors of the cell store.
ErrCode FrequencyRun(const RangeRecord& values, const RangeRecord& bins);
