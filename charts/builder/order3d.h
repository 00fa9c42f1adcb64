// The drawing order of 3-D series and the placement of data labels.
//
// Series of a 3-D chart play back to front: the order table of the element
// list (elements.h) says which head entry each series' chunks take. Side
// by side 3-D bars are put in slot order, the first y axis's before the
// second's. In a 3-D stacked bar chart the faces of a smaller value must
// be played after a larger one's of the same category: the plotting step
// writes each category's faces of a series as one group of
// kOverlapGroupBytes in the series' marks chunk, the groups following each
// other from the chunk's element record on, each opening with a marker
// record (op 0x82) whose first payload word is the value word they are
// compared by; ChartSeriesOverlap3d exchanges whole groups.
#pragma once

#include <cstdint>

constexpr uint32_t kOverlapGroupBytes = 86;

void ChartSeriesOrder3d();
void ChartSeriesOverlap3d(int drawKind);
// The group of a category in a series' marks chunk, or null when the chunk
// holds no whole group there.
uint8_t* ChartOverlapGroup(int series, int category);

// Data-label placements: at the value, right of it, below, left, above.
constexpr uint8_t kLabelCentre = 0, kLabelRight = 1, kLabelBelow = 2, kLabelLeft = 3, kLabelAbove = 4;
// The effective data-label placement (0-4) of a series: its placement byte
// by its drawing style.
uint8_t ChartSeriesLabelPlace(int series);
uint8_t ChartLabelPlaceOf(uint8_t style, uint8_t place);
