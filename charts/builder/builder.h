// The chart builder's shared state: what the build loop, the layout steps,
// the legend, the axes and the plotting steps of one build read and write.
// Only one build runs at a time (the chart window's, or a chart object's
// on the spot), so the state is one process-wide record; ChartBuildState
// (series.h) keeps the build kind, the mode words and the layout record.
//
// Positions are virtual units 0..65535, y up. Every step answers one of
// the step results below.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "charts/render/dlist.h"
#include "platform/types.h"

// Step results.
constexpr int kStepGoOn = 0;
constexpr int kStepDone = 1;
constexpr int kStepRestart = 2;
constexpr int kStepAbort = 255;

// The plot area: edges and the values derived from them.
struct ChartPlotArea {
    uint16_t top = 63486, bottom = 2048, left = 2048, right = 63487;
    uint16_t width = 0, height = 0, centreX = 0, centreY = 0;
};
// Recomputes width, height and centre from the edges.
void ChartPlotAreaDerive();

// Where a build draws: the chart window (kind 0) or a chart object (1);
// its two extents in output units.
struct ChartOutputTarget {
    uint8_t kind = 0;
    uint16_t ext1Low = 0, ext1High = 0;     // horizontal extent
    uint16_t ext2Low = 0, ext2High = 0;     // vertical extent
};

// A build request. The chart window keeps one; the drawing layer makes its
// own for a chart object.
constexpr uint8_t kRequestPending = 0x01;
constexpr uint8_t kRequestWindow = 0x40;
constexpr uint8_t kRequestStateFailed = 0x04;
constexpr uint8_t kRequestStateUnplayed = 0x80;
struct ChartBuildRequest {
    uint8_t flags = 0;
    uint8_t* chart = nullptr;
    uint8_t* layout = nullptr;
    uint16_t kind = 0;
    FARADDR list = 0;         // head block of the display list; 0: none
    FARADDR aux = 0;
    uint8_t state = 0;
    ChartOutputTarget* target = nullptr;
};

// The builder's globals. Sections are owned by the part of the builder that
// sets them; the others only read.
struct ChartBuilder {
    // ---- build loop --------------------------------------------------------
    ChartBuildRequest* request = nullptr;
    ChartOutputTarget* target = nullptr;
    uint16_t buildFlags = 0;            // kBuildFlag* of series.h
    uint16_t roomV = 0xC000, roomH = 0xC000;
    uint16_t s1 = 1280, s2 = 1280;      // eight output units in virtual units
    bool gridPending = false;
    uint8_t slotFirst = 0, slotEnd = 23;
    uint8_t axisFirst = 0, axisEnd = 3;
    uint8_t partFirst = 0, partEnd = 2;  // series parts whose chunks are begun (end exclusive)
    uint8_t* head = nullptr;             // head block of the list being built
    bool viewBegun = false;              // the chart window's output is prepared for this build

    // ---- layout ------------------------------------------------------------
    ChartPlotArea plot;
    bool firstPass = true;               // before the value scales were laid out
    uint8_t legendAtRight = 0;           // bit 7 set while the right legend is laid out
    bool horizontal = false;             // the layout is transformed (x, y) -> (y, 65535 - x)
    uint16_t textHeight = 0;             // height of the text last placed
    uint16_t textExtent = 0;             // its extent along its direction
    uint16_t leftAdded = 0;              // value-table first column room of the title step
    uint16_t overhangLeft = 0, overhangRight = 0;
    uint16_t halfDigit = 0;              // half the digit width of the category labels
    bool twoLabelRows = false;
    uint16_t labelBase = 0;              // x of the first category label as written
    uint32_t labelStride = 0;            // and the distance between labels
    // category slots
    uint16_t margin = 0;                 // category margin M
    uint16_t slot = 0;                   // category slot width W
    uint16_t barGroup = 0;               // bar group width
    uint16_t barWidth = 0;               // one bar's width B
    uint16_t barStart = 0, barEnd = 0;   // the first bar's x extent
    // 3-D depth offsets
    uint16_t depthH = 0, depthV = 0;
    // value table
    bool valueTable = false;
    bool tableFirstRow = false, tableFirstColumn = false;
    uint16_t tableRowHeight = 0;
    uint16_t tableTop = 0, tableBottom = 0, tableLeft = 0;
    uint16_t tableRow = 0;               // row counter of the series rows
    // text placement
    bool tickLabelPass = false;          // the value-scale step is taking its tick labels' room
    uint16_t widestLabel = 0;            // widest label of the element being placed (layout word bit 9)
    uint16_t textFont = 0;               // font of the text last measured
    uint16_t lineHeight[2] = {};         // heights of the two title (footnote) lines just placed
    uint16_t lineExtent[2] = {};
    uint16_t tableRowsBottom = 0;        // bottom of the value table's series rows
    bool tableSet = false;               // the value table's rows and columns are known
    uint16_t xCountSeen = 0;             // the X count the label step found, and the shown
    uint16_t xShownWritten = 0;          // count it wrote over it (the step may run twice)

    // ---- legend ------------------------------------------------------------
    uint16_t legendEdge = 0;             // anchor edge of the legend
    uint16_t legendEntrySize = 0;        // E, also the value table's row height rule
    uint16_t legendLayoutWord = 0;       // replaces layout word 7 while the legend at the right is laid out (0: none)

    // ---- axes --------------------------------------------------------------
    uint16_t axisLabelHeight[3] = {};
    uint16_t valueLabelHalf = 0;         // half the widest value-axis label (horizontal charts)
    uint16_t valueLabelOverhang = 0;     // x axis bottom overhang of horizontal charts
    bool scaleDone[3] = {};              // the axis's scale was set up in this build
};
ChartBuilder& ChartB();
// A fresh builder state (the start of a build and the tests).
void ChartBuilderReset();

// The style block of a part's style bytes as the device takes them: 0 the
// line colour, 1 the line style (0 draws no line: turning a series' line
// off clears it), 2 the width; 4 the fill colour, which the fill patterns
// paint as their background (pattern 2 is that background alone), 3 the
// colour their hatching is drawn in, 5 the pattern.
inline ChartDlStyle ChartLineStyleOfBytes(const uint8_t* b) {
    ChartDlStyle s;
    s.lineColour = b[0];
    s.lineStyle = b[1];
    s.lineWidth = b[2];
    return s;
}
inline ChartDlStyle ChartStyleOfBytes(const uint8_t* b) {
    ChartDlStyle s = ChartLineStyleOfBytes(b);
    s.fillFore = b[3];
    s.fillBack = b[4];
    s.fillPattern = b[5];
    return s;
}

// A position computed in reals, to the nearest whole unit of the virtual
// space.
inline int ChartUnitClamp(long double v) { return static_cast<int>(std::clamp<long double>(roundl(v), 0, 65535)); }

// The orientation transform of horizontal charts: (x, y) of the vertical
// layout is written as (y, 65535 - x).
inline void ChartOrient(bool horizontal, int& x, int& y) {
    if (!horizontal) return;
    int t = x;
    x = y;
    y = 65535 - t;
}
