// The chart view: the frame's full-window graph view the chart window
// draws in, the display scales of a build into it, and the text metrics
// the builder lays its texts out by. Widths and heights are fractions in
// 1/65536 of the view's run (along the text) and cross (across it): a
// text of width w takes w virtual units of a chart drawn over the view.
//
// Texts are measured with the fonts the screen draws them in (the font
// layer's realised fonts at the screen's resolution), so what the layout
// reserves is what the window shows.
#pragma once

#include <cstdint>

#include "charts/builder/builder.h"
#include "platform/types.h"

// What the frame's graph view is opened with: a title, three callbacks
// and four flag bytes. The frame calls repaint when the view needs a new
// picture (its size changed), redraw when its window must be painted
// again, close when it goes away.
struct ChartGraphViewRecord {
    const char* title = nullptr;
    void (*repaint)() = nullptr;
    void (*redraw)() = nullptr;
    void (*close)() = nullptr;
    uint8_t flags[4] = {};
};

// The frame's side of the view (app/ installs it): open answers 0 when
// the view is shown, -1 when it cannot be; window is the view's window
// while it is open (0 otherwise).
struct ChartViewFrameHooks {
    int (*open)(const ChartGraphViewRecord* record) = nullptr;
    void (*close)() = nullptr;
    HWND (*window)() = nullptr;
};
void ChartViewFrameHooksSet(const ChartViewFrameHooks& hooks);
// The same frame view serves the other full-window views (graphics, picture
// files).
const ChartViewFrameHooks& ChartViewFrameHooksGet();
// What the view's callbacks ask of the chart window: update (a new build
// of its chart) and redraw (its list played again).
void ChartViewWindowRoutinesSet(void (*update)(), void (*redraw)());

// Opens the graph view (first = 1); 0 when the view and its graphic are
// there, -1 otherwise.
int ChartViewBegin(int first);
// Closes the view (last = 1) and restores the display routines.
void ChartViewEnd(int last);
bool ChartViewIsOpen();
// The view's window (0 when none) and its client size.
HWND ChartViewWindow();
bool ChartViewWindowSize(uint16_t* width, uint16_t* height);
// Whether the repaint callback ran since the last redraw (a new build is
// on its way, so the redraw has nothing new to show).
bool ChartViewRedrawPending();

// Around a build into the view: the display scale words of the build
// (100 x the horizontal resolution / 1000, 100 x the vertical / 72).
void ChartViewBuildBegin();
void ChartViewBuildEnd();
uint16_t ChartViewScaleH();
uint16_t ChartViewScaleV();
// The screen's display scale words, the ones a build into the view
// measures its texts with; playing a list with them as the device's font
// scale draws each text at the size it was measured at.
uint16_t ChartViewScreenScaleH();
uint16_t ChartViewScreenScaleV();

// The area of a request: a window request (target kind 0) takes the graph
// window's size, a chart object's the extents its target holds; the
// target's extents become 0 .. width - 1, 0 .. height - 1.
void ChartViewAreaSet(ChartBuildRequest* request);
uint16_t ChartViewAreaWidth();
uint16_t ChartViewAreaHeight();
// The area of the request's target, and the font and direction of the
// text element measured next.
void ChartViewTextArea(const ChartBuildRequest* request, uint16_t font, bool vertical);

// The font being measured (a format-layer font of a chart text element)
// and whether the text runs vertically (direction 900).
void ChartViewFontSet(uint16_t font, bool vertical);
// Measures "0" in a font: 0, -1 when it does not fit the view, 1 when
// there is no font table.
int ChartTextCellSize(uint16_t font, uint32_t* width, uint32_t* height);
// The width of a text (at most 512 bytes) in the current font (at least
// 1); -1 when it does not fit; 1 when there is no font table.
int32_t ChartTextWidth(int length, const char* text);
// The longest leading part of a text narrower than size: its byte count
// in *count and its width (as ChartTextWidth answers it).
int32_t ChartTextFit(int length, const char* text, uint32_t size, int* count);

// The measuring routine behind the three: the size in device pixels of a
// text in a format-layer font; false when there is no font table. The
// builder's tests put a fixed cell in its place.
using ChartTextMeasureFn = bool (*)(uint16_t font, const char* text, int length, int* width, int* height);
void ChartTextMeasureSet(ChartTextMeasureFn measure);   // null: the font layer's
// The area texts are measured against when no view is open (tests).
void ChartViewAreaSetSize(uint16_t width, uint16_t height);

// Waits for one translated key with the input mode of graph viewing.
uint16_t ChartTrackKey();

// Forgets the view's state (tests).
void ChartViewReset();
