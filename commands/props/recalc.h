// The recalculation settings as the recalculation page hands them over on
// OK: automatic or manual, the order and the number of passes a circular
// chain gets. They go through the property layer (781, 769, 577), as a
// macro setting them would; the count is checked first, so a count out of
// range changes none of the three.
#pragma once

#include "core/errcode.h"

constexpr int kRecalcIterationsMax = 50;

// order: 0 natural, 1 by columns, 2 by rows. 0, or the message for the
// count (9231 not a whole number, 9250 above 50, 9251 below 1), or the
// setter's error.
ErrCode RecalcSettingsApply(bool manual, int order, const char* iterations);
