// The chart legend: a sample in each series' style and its legend text
// (pie charts: the slices), below the plot area or at its right, in one or
// two rows or columns, inside a frame the user may place by hand.
#pragma once

#include <cstdint>

int ChartStepLegend();
// Lays out a legend at the right of the plot area (nothing otherwise).
void ChartLegendAtRight();
// Adds (dx, dy) to every legend sample already written.
void ChartLegendSamplesMove(int dx, int dy);
