// The regression command: reads the X and Y ranges of the current file's
// command settings (settings.h), fits them by least squares and writes a
// labelled block of results at the output range's top-left cell (nine
// rows, k + 2 columns).
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"

constexpr uint16_t kEventRegressionRun = 219;
constexpr uint16_t kEventRegressionReset = 220;

struct RegressionSettings {
    RangeRecord x;
    RangeRecord y;
    RangeRecord output;
    uint16_t interceptZero = 0;   // 0 compute the intercept, 1 force it to zero
};

// The current file's settings; a null range leaves that one as it is, an
// unset one drops it. 9313 an output that is a list or a collection.
ErrCode RegressionSet(const RangeRecord* x, const RangeRecord* y, const RangeRecord* output, int interceptZero,
                      bool run);
RegressionSettings RegressionGet();
// 9340, 9341 the X and Y ranges, 9342 or 9313 the output, 9441 too many
// variables, 9474 no fit, 9348 no degrees of freedom, 9245 singular, the
// protection error, 9218 memory.
ErrCode RegressionRun();
ErrCode RegressionReset();
void RegressionSettingsClear();
