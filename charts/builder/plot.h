// Series plotting of line, bar, XY, stacked, mixed and high-low-close-open
// charts: the category loop turns every value into a position on its axis
// and writes its bar, segment, marker, area point, data label and value
// table text into the chunks of its series.
#pragma once

#include <cstdint>

// The series step of build kinds 0, 1, 2, 3, 6 and of each group of a
// high-low-close-open chart; the step of mixed charts.
int ChartStepSeries();
int ChartStepMixed();
// Baselines and zero lines of the axes in the run's axis range.
void ChartZeroLines();
// The position from which bars of an axis grow.
uint16_t ChartAxisBaseline(int axis);
// One marker of a style's symbol at (x, y) of the vertical layout
// (also the radar chart's and the legend's).
int ChartDlPutMarker(uint8_t flags, bool withStyle, uint8_t colour, uint16_t y, uint16_t x);
