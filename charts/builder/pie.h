// Pie and radar charts, and the order in which 3-D series are drawn.
#pragma once

#include <cstdint>

int ChartPieStep();
int ChartRadarStep();

// The drawing order of the series of a 3-D chart (back to front) into the
// element list's order table; the overlap pass of 3-D stacked bars.
void ChartSeriesOrder3d();
void ChartSeriesOverlap3d(int drawKind);
// The effective data-label placement (0-4) of a series.
uint8_t ChartSeriesLabelPlace(int series);
