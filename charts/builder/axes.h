// The value axes of a build: x (0, a value axis only on XY charts), y (1)
// and second y (2). Each used axis gets its scale from its data bounds, a
// scale indicator (thousands, millions, ...) that divides its tick values,
// and the positions of its ticks in the plot area. The results live in the
// layout record (axis low, high, steps and interval count) and are copied
// into the chart record's computed scale fields.
#pragma once

#include <cstdint>

constexpr uint8_t kIndicatorNone = 0xFF;
constexpr uint8_t kIndicatorPower = 7;   // shows 10 to the power after its text

bool ChartAxisUsed(int axis);
// Whether the axis must reach its origin (bars, stacks, areas).
bool ChartAxisOrigin(int axis);
// Computes the axis's scale and indicator.
void ChartAxisScaleSetup(int axis);

// The indicator kind of an exponent n (towards zero from log10 of the
// major step, or a manual one); *power gets the power of ten that divides
// the tick values.
uint8_t ChartAxisIndicatorKind(int n, bool manual, int* power);
// Chooses the indicator of an axis from its major step.
void ChartAxisIndicator(int axis);

// The value of tick i of an axis as its label shows it (divided by the
// indicator's power; the last tick shows the axis high).
long double ChartAxisTickValue(int axis, int i);
// Minor intervals per major interval (at least 1).
int ChartAxisMinorCount(int axis);
// Position units per value unit for an axis from low to high drawn from
// edgeLow to edgeHigh; 0 for an empty axis range.
long double ChartValueToUnit(long double high, long double low, long double edgeLow, long double edgeHigh);
// The y position of tick i of a y axis in a plot area from bottom over
// height units, with the axis's start offset (16-bit arithmetic).
uint16_t ChartAxisTickY(int axis, int i, uint16_t bottom, uint16_t height, uint16_t offset, uint16_t count);
