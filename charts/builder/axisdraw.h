// The drawing half of the value axes: the value-scale step (scales,
// indicators and tick labels taking their room), tick marks and grid
// lines, the helpers that turn values into positions, and the 3-D area
// bands.
#pragma once

#include <cstdint>

int ChartStepValueScales();
// Tick labels of every used value axis, last to first.
int ChartAxisTickLabels();
// Tick marks and grid lines of every axis that has them.
int ChartAxisGrid();
// The low and high of an axis as reals (decade exponents on a logarithmic axis).
long double ChartAxisRealLow(int axis);
long double ChartAxisRealHigh(int axis);
// pos0 + (value - low) x factor, to 16 bits, for a value between the
// bounds whose unit factor is given.
long double ChartValueInterpolate(long double value, long double low, long double factor, long double pos0);
// Copies an axis's computed scale into the chart record's automatic fields.
void ChartAxisResultStore(int axis);
// 3-D area bands of series s between its values and the band below it.
int ChartDlAreaBand3d(int series, const uint16_t* upper, const uint16_t* lower, uint32_t n);
int ChartDlAreaTop3d(int series, const uint16_t* upper, uint32_t n);
// The nearest earlier area series on the same axis with at least as many
// values, or -1 (the axis).
int ChartAreaBelow(int series);
