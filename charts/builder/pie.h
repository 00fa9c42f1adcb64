// Pie and radar charts, and the order in which 3-D series are drawn.
//
// A pie draws the first series as slices of one circle: each slice is an
// element of its own (0x8000 + its number) inside series 0's marks chunk,
// its label in series 0's label chunk. A radar chart draws each category
// as a spoke from one centre and each series as a closed line, markers or
// a band through its values on the spokes, scaled by the y axis.
#pragma once

#include <cstdint>

#include "charts/builder/order3d.h"

int ChartPieStep();
int ChartRadarStep();
// The radar's spokes, rings, labels and series on a circle of radius R
// about (cx, cy) in vertical units, with aspect = horizontal over vertical
// output scale.
int ChartRadarDraw(int cx, int cy, int radius, long double aspect);

// centre + radius x cos (or sin) of an angle in tenths of a degree,
// rounded and held to 0..65535.
int ChartPolarPoint(int radius, int angle, int centre, bool cosine);
