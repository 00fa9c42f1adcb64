// The macro commands that change the current chart (type, series, titles,
// axes, grids, legend, pie settings, data labels, series colours), keep
// the preferred chart in the configuration file, and make, name and select
// charts. The bodies read the command runner's argument block and answer a
// message number; every change goes through the chart setters, so one undo
// takes a command back.
#pragma once

#include <cstdint>

#include "core/errcode.h"

constexpr ErrCode kErrChartNameInUse = 9583;
// The tick space of an axis lies in 1..8192.
constexpr int kChartTickSpaceMax = 8192;
constexpr int kChartTypeKeywords = 22;

// Puts the bodies of commands 3822-3846 into the command table.
void ChartMacroCommandsInstall();

// What a chart type and subtype make of the record: the style (byte 27),
// the stacked byte (65), the orientation forced horizontal, the frame
// mode (66 bits 0-1: 2, 1 or kept at 0), the pie flag and the series-type
// code every series gets.
struct ChartTypePlan {
    uint8_t style = 0;
    uint8_t stacked = 0;
    bool horizontal = false;
    uint8_t frameMode = 0;
    uint8_t seriesType = 0;
};
ChartTypePlan ChartTypePlanOf(int type, int subtype);
// Applies a type and subtype to the current chart.
ErrCode ChartTypeApply(int type, int subtype);

// The preferred chart: type, subtype and the major and minor grids of the
// three axes, kept in [chart] of the configuration file.
struct ChartPreferred {
    uint8_t type = 0;
    uint8_t subtype = 0;
    bool grid[3][2] = {};   // axis, major (0) / minor (1)
};
// Reads [chart]; a type word that is none of the chart-type keywords
// leaves the default type.
ChartPreferred ChartPreferredLoad();
ErrCode ChartPreferredSave();
ErrCode ChartPreferredApply();
