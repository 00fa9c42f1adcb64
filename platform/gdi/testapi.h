// What tests need of the drawing layer beyond its API: a switch that sends
// every fill and copy through the general raster path, so that the shortcuts
// for the common cases can be compared with it pixel for pixel. Program code
// never includes it.
#pragma once

void GdiUseFastPaths(bool on);
