// The chart the chart dialog and command tests work on: the current file's
// working chart, made current.
#pragma once

#include <gtest/gtest.h>

#include "charts/model/record.h"
#include "charts/model/working.h"
#include "core/files/openfiles.h"

namespace chartdlgtest {

inline uint8_t* WorkingChart() {
    FileId file = FileCurrent();
    uint8_t* chart = ChartWorkingOf(file);
    if (chart == nullptr) {
        EXPECT_EQ(ChartWorkingNew(file), 0);
        chart = ChartWorkingOf(file);
    }
    if (chart != nullptr) ChartCurrentSet(chart);
    return chart;
}

}  // namespace chartdlgtest
