// The series pass of a build: every series is walked once, its values are
// counted, and each axis gets the smallest and largest value it must show
// (its data low and high in the layout record), stacked series adding up
// category by category. The plotting steps ask for the same stack bounds of
// one category at a time.
#pragma once

#include <cstdint>

#include "charts/builder/series.h"

constexpr uint8_t kChartAxisLinear = 0;
constexpr uint8_t kChartAxisLog = 1;
constexpr uint8_t kChartAxisPercent = 2;

// Stacking groups.
constexpr uint8_t kStackBars = 8;
constexpr uint8_t kStackAreas = 4;
constexpr uint8_t kStackOther = 1;

struct ChartSeriesWork {
    uint16_t kind = 0;
    uint16_t percent[3] = {};
    uint16_t scaleType[3] = {};
    uint16_t manual[3] = {};        // 255 when both bounds are manual
    uint16_t axis[kChartSeriesSlots] = {};
    RangeIter* iter[kChartSeriesSlots] = {};
    uint16_t count[kChartSeriesSlots] = {};
    uint16_t group[kChartSeriesSlots] = {};
    uint8_t stacking = 0;           // the groups that stack
    uint8_t* low[3] = {};
    uint8_t* high[3] = {};
};
ChartSeriesWork* ChartSeriesWorkCurrent();

// The scale type of an axis of the current build; *eitherManual gets 255
// when either bound is manual (always 0 for the x axis outside XY charts),
// *bothManual whether both are. On a logarithmic axis a manual bound not
// above 0 does not count as manual.
uint8_t ChartAxisScaleType(int axis, uint8_t* eitherManual, bool* bothManual = nullptr);
// Whether the manual low (bound 0) or high (bound 1) of an axis holds.
bool ChartAxisManualBound(int axis, int bound);

// 1 bar-like, 10 an area series of a line-like build, 0 any other.
int ChartSeriesGroupClass(int series);
uint8_t ChartSeriesGroup(int series);

// The series pass. Answers 1 when an axis with both bounds manual has its
// manual high below its manual low.
int ChartSeriesBounds();

// For the plotting steps: pushes the (low, high) stack bounds of one
// category of an axis, first of the area group, then of group 1 or of the
// bars; category 0 starts the walk again.
void ChartStackCategory(int axis, int category);
