// Series plotting of line, bar, XY, stacked, mixed and high-low-close-open
// charts: the category loop turns every value into a position on its axis
// and writes its bar, segment, marker, area point, data label and value
// table text into the chunks of its series.
//
// Everything is computed in the vertical layout (categories along x,
// values along y); the writers orient each record on horizontal charts.
// Values are 10-byte reals; positions become 16-bit units only when a
// record is written.
#pragma once

#include <cstdint>

// The series step of build kinds 0, 1, 2, 3, 6 and of each group of a
// high-low-close-open chart; the step of mixed charts. Both answer
// kStepDone, or kStepAbort when a chunk could not be had.
int ChartStepSeries();
int ChartStepMixed();
// Baselines and zero lines of the axes in the run's axis range.
void ChartZeroLines();
// The position from which bars of an axis grow.
uint16_t ChartAxisBaseline(int axis);
// One zero line with its style block.
int ChartDlPutAxisLine(int x0, int y0, int x1, int y1, const uint8_t* style10);
// The category loop over every value of the run; 0, or 255 when a write
// failed.
int ChartPlotCategories();

// Clip results of a value against its axis range.
constexpr int kClipInside = 0;
constexpr int kClipBelow = 1;
constexpr int kClipAbove = 2;

// Clamps *value to the range of an axis (exponents of ten on a
// logarithmic one) and says on which side it lay.
int ChartValueClamp(int axis, bool log, long double* value);
// The percent factor of the current category for a sign (-1 negative);
// 0 when the category has no total of that sign.
long double ChartPercentFactor(int sign, int axis);
// The position of a value between two bounds drawn from p0 to p1
// (log10 of it on a logarithmic axis; not above 0 there gives p0).
long double ChartValueBetween(long double value, long double low, long double high, long double p0, long double p1,
                              bool log);
// The x position where a segment from (x0, previous) to (x1, current)
// reaches the bound, to the nearest unit; 0 when the values are equal.
long double ChartCrossPosition(long double x0, long double x1, long double previous, long double current,
                               long double bound);
// The other coordinate's value where the line through (a0, b0) and
// (a1, b1) reaches a = bound, interpolated in log10 where a flag says so.
long double ChartCrossInterpolate(long double a0, long double b0, long double a1, long double b1, long double bound,
                                  bool logA, bool logB);
// log10 of v when the flag is set.
long double ValLog10If(long double v, bool flag);

// One marker of a symbol (1-24; 0 writes it inactive) at (x, y) of the
// vertical layout, with its style records first when withStyle is set
// (also the radar chart's and the legend's). Without a symbol it is the
// one of the series whose style the plotting loaded last.
constexpr uint8_t kMarkerOfSeries = 0xFF;
int ChartDlPutMarker(uint8_t flags, bool withStyle, uint8_t colour, uint16_t y, uint16_t x,
                     uint8_t symbol = kMarkerOfSeries);
