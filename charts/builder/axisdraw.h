// The drawing half of the value axes: the value-scale step (scales,
// indicators and tick labels taking their room), tick marks and grid
// lines, the helpers that turn values into positions, and the 3-D area
// bands.
//
// Positions are those of the upright layout (categories along x, values
// along y); the styled writers exchange x and y on horizontal charts.
#pragma once

#include <cstdint>

int ChartStepValueScales();
// Tick labels of every used value axis, last to first.
int ChartAxisTickLabels();
// Tick marks and grid lines of every axis that has them.
int ChartAxisGrid();

// Where tick i of an axis lies: a mark (grid false) from (x0, y0) to
// (x1, y1), or the grid line across the whole plot area.
struct ChartTickLine {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
ChartTickLine ChartAxisTickPos(int axis, int i, bool grid);
// Moves the tick labels written by the value-scale step along their axes
// to the ticks of the plot area as it is now.
void ChartTickLabelsFollowAxes();
// The number of ticks intervals along an axis: the interval count of a
// value axis, the category steps of a category axis.
int ChartAxisTickCount(int axis);

// The low and high of an axis as reals (decade exponents on a logarithmic axis).
long double ChartAxisRealLow(int axis);
long double ChartAxisRealHigh(int axis);
// pos0 + (value - low) x factor, rounded and kept within 0..65535.
long double ChartValueInterpolate(long double value, long double low, long double factor, long double pos0);
// Copies an axis's computed scale into the chart record's automatic fields.
void ChartAxisResultStore(int axis);
// 3-D area bands of series s between its values and the band below it;
// upper and lower hold n points as (x, y) pairs, left to right.
int ChartDlAreaBand3d(int series, const uint16_t* upper, const uint16_t* lower, uint32_t n);
int ChartDlAreaTop3d(int series, const uint16_t* upper, uint32_t n);
// The nearest earlier area series on the same axis with at least as many
// values, or -1 (the axis).
int ChartAreaBelow(int series);
