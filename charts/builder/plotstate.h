// What the plotting routines share during one series step: the per-axis
// baselines fixed by the zero lines, and the plot state of one run of the
// category loop (per series: chunk write positions, previous points, clip
// states and raw values for the cuts; per axis: unit factors, running sums
// and the tops that stacks grow from).
//
// A write position is kept as (chunk, offset, owning link) rather than a
// pointer: a chunk whose estimate was short is moved to a larger block by
// the writer, and the position must follow it.
#pragma once

#include <cstdint>
#include <vector>

#include "charts/builder/series.h"
#include "charts/render/dlist.h"

namespace plot {

struct Cursor {
    uint8_t* data = nullptr;   // chunk block; null: the element has no chunk
    uint32_t pos = 0;
    uint8_t* owner = nullptr;
    explicit operator bool() const { return data != nullptr; }
};
// Points the writer at a cursor; false when it has no chunk.
bool Enter(const Cursor& c);
// Takes the writer's position (and block, when it grew) back into c.
void Leave(Cursor& c);
// The cursor the writer has right after ChartElementBegin.
Cursor FromWriter();

// The style of a series as its shapes use it (a colour of 0 is no colour).
struct SeriesLook {
    uint8_t lineColour = 0, lineWidth = 0, lineStyle = 0;
    uint8_t fillFore = 0, fillBack = 0, pattern = 0;
    uint8_t marker = 0;
    bool restyles = false;
};

struct Series {
    Cursor marks, markers, labels;
    uint16_t count = 0;
    uint16_t shown = 0;            // values that get data labels
    uint16_t prevY[2] = {};        // per stacking group
    bool prevShown = false, isShown = true;
    uint8_t clipPrev = 0, clipCur = 0;
    long double rawPrev = 0, rawCur = 0, clampedPrev = 0, cumPrev = 0;
    uint16_t firstX = 0, firstY = 0;
    uint16_t tableRow = 0;         // its row of the value table
    SeriesLook look;
    uint8_t areaFlags = 0;
    std::vector<uint16_t> area;    // the upper edge of an area, (x, y) pairs as written
};

struct Axis {
    long double factor = 0;
    long double current = 0;
    long double sumPos[2] = {}, sumNeg[2] = {};
    uint16_t prevTop[2][2] = {}, curTop[2][2] = {};   // [negative][group]
    bool carriesArea = false;
    long double stack[2][2] = {};                     // [group][low, high] of the category
};

struct ChartPlotState {
    Series s[23];
    Axis ax[3];
    int sign = 0;                  // of the current value: 1, 0, -1
    bool negative = false;
    int g = 0;                     // stacking group of the series being drawn
    uint8_t valueKind = 0;
    int x0 = 0, x1 = 0;
    uint16_t category = 0;
    bool anyPercent = false;
    bool toggle = false;
    // XY: the X value of the category
    uint8_t xKind = kValueNumber;
    long double xCur = 0, xPrev = 0;
    uint8_t xClipCur = 0, xClipPrev = 0;
    // series in depth
    int stepH = 0, stepV = 0, depthH = 0, depthV = 0;
};
ChartPlotState& S();

// Per run of the series step.
struct Run {
    uint16_t baseline[3] = {};
    long double baseValue[3] = {};
    int axisSign[3] = {1, 1, 1};
    int firstBar[3] = {-1, -1, -1};
    bool stacked3d = false;
    uint16_t barStart = 0, barEnd = 0;
};
Run& R();

// Axis facts of the current build.
long double Low(int axis);
long double High(int axis);
bool Log(int axis);
bool Percent(int axis);
bool Manual(int axis);
bool XY();
// Whether stacking applies to the current value, and whether it is done
// on values (running sums) on this axis.
bool Stacks();
bool StacksOnValues(int axis);

// The value-to-position rule; *pos gets the position (axis 0 only).
int ChartValuePosition(int axis, long double p0, long double p1, long double value, long double* pos);
void ChartPlotBar(int s);
void ChartPlotPoint(int s);
void ChartStackedBarShift(int s);
// One shape of series s at cursor c (the series' marks unless told).
void ChartDlPutSeriesShape(int s, Cursor* c, uint8_t flags, int x0, int y0, int x1, int y1, uint8_t op);
// Closes an area series' polygon over the area below it or the baseline.
void ChartAreaClose(int s);
// Data label of a value at (x, y).
void DataLabel(int s, int x, int y);
// The look of a series for the value just read; the marker symbol of the
// last look taken.
SeriesLook LookOf(int s);
uint8_t LastMarker();
// Orients a point of the vertical layout for a record written directly.
void Orient(int* x, int* y);

}  // namespace plot
