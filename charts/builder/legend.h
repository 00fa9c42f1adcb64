// The chart legend: a sample in each series' style and its legend text
// (pie charts: the slices), below the plot area or at its right, in one or
// two rows or columns, inside a frame the user may place by hand.
//
// The legend is laid out in the picture's own coordinates (y up): below
// the plot its rows run along x from the plot's bottom edge; at the right
// its columns run down from the top. Entry s has its text in element
// 197 + s and its sample in 220 + s; the frame is element 196.
#pragma once

#include <cstdint>

#include "charts/render/dlist.h"

int ChartStepLegend();
// Lays out a legend at the right of the plot area (nothing otherwise).
void ChartLegendAtRight();
// Adds (dx, dy) to every legend sample already written: both points of a
// line or box and the point of a marker.
void ChartLegendSamplesMove(int dx, int dy);

// The legend's entries as they are measured and placed.
struct ChartLegendEntry {
    uint8_t slot = 0;              // series slot, or slice number of a pie
    uint8_t sample = kDlLine;      // kDlLine, kDlRect5 or kDlMarkAt
    bool marker = false;           // a line with a marker at its middle
    uint8_t sizeClass = 13;
    uint16_t width = 0;            // measured text width
    uint16_t length = 0;
    char text[128] = {};
    uint16_t textX = 0, sampleX = 0, rowY = 0;
};
struct ChartLegendLayout {
    int n = 0;                     // entries
    int k = 0;                     // entries per row (or column)
    bool twoRows = false;
    uint16_t textHeight = 0;       // tallest entry font
    uint16_t entry = 0;            // E
    uint16_t sampleWidth = 0;      // w
    uint16_t widest = 0;           // T
    uint16_t entryWidth = 0;       // A
    uint16_t gap = 0;              // l
    uint16_t rowWidth = 0;
    uint16_t height = 0;           // H (at the right: the column height)
    ChartLegendEntry entries[23];
};
// Measures the entries with texts cut to extent (0xFFFF: unlimited);
// answers whether an entry slot was passed over for want of a text.
bool ChartLegendMeasure(ChartLegendLayout* lay, uint16_t extent);
// The entry size E for k entries per row (and the sample width w).
uint16_t ChartLegendEntrySize(ChartLegendLayout* lay, int k);
