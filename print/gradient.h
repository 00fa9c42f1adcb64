// Printer-side drawing aids: graded fills sent to a PostScript printer as
// PostScript through the pass-through escape, and the path primitives that
// build lines, Bézier curves and rectangles as printer paths with the path
// escapes, so that the printer renders a chart's outlines and fills. Both
// draw on the paint context's DC with its clip rectangle and colour table;
// the chart renderer switches them in only where the printer answers the
// escapes (a PDF printer does not, and the paint context draws itself).
#pragma once

#include <cstdint>

#include "platform/types.h"

// Escapes of the printer interface.
constexpr int kEscBeginPath = 4096;
constexpr int kEscClipToPath = 4097;
constexpr int kEscEndPath = 4098;
constexpr int kEscSetPolyMode = 4104;

// The end-path information (26 bytes, the driver's layout).
constexpr int kPathInfoBytes = 26;
struct PathInfo {
    int16_t renderMode = 0;     // 0 no display, 1 outline, 2 fill
    uint8_t fillMode = 1;
    uint8_t bkMode = 1;         // 1 transparent, 2 opaque
    int16_t penStyle = 0;
    int16_t penWidthX = 1, penWidthY = 1;
    uint32_t penColour = 0;
    int16_t brushStyle = 0;
    uint32_t brushColour = 0;
    int16_t brushHatch = 0;
    uint32_t bkColour = 0;
};
void PathInfoPack(const PathInfo& info, uint8_t out[kPathInfoBytes]);
// False when fewer than 26 bytes are given.
bool PathInfoUnpack(const uint8_t* bytes, int count, PathInfo* info);

// The gradient fill patterns.
constexpr int kGradientVertical = 60;
constexpr int kGradientVerticalReversed = 61;
constexpr int kGradientHorizontal = 62;
constexpr int kGradientHorizontalReversed = 63;
inline bool GradientPattern(int pattern) { return pattern >= 60 && pattern <= 63; }

// What the aids draw with: the DC, the clip rectangle in device units,
// the colours of the fill, its background and the line (COLORREF), and the
// fill pattern. PaintContext-like, so tests can give their own.
struct PsContext {
    HDC dc = 0;
    RECT clip{};
    uint32_t fillColour = 0;
    uint32_t fillBackground = 0xFFFFFF;
    uint32_t lineColour = 0;
    int fillPattern = 0;
    int brushStyle = 0;
};
PsContext& PsCurrent();

void PsSend(const char* text);
void PsGradientProcs();
void PsClipToPaintRect();
// 0 outside the clip rectangle, 2 wholly inside, 1 otherwise.
int PolygonClipClass(const POINT* points, int n);
// 0 when nothing was drawn.
int PsGradientFill(const POINT* points, int n, const RECT& bounds);
int PsGradientRect(POINT corner, SIZE size);

// The path primitives.
void PathBoundsAdd(POINT p);
bool PathBoundsVisible();
void PathPolyModeRestore();
void PathClipToPaintRect();
void PathClipRestore();
void PathEnd(bool outline, bool fill, bool closed);
void PathBegin();
void PathMoveTo(POINT p);
void PathLineTo(POINT p);
void PathPolyline(const POINT* points, int n, int flags);
void PathBezier(const POINT points[3]);
void PathClose();
void PathRectangle(int flags, int left, int top, int right, int bottom);
void PathFinish(int flags);
// The path state byte (bit 0 a segment drawn, 2 a clip path, 3 just begun).
uint8_t PathState();
// The end-path information last sent.
const PathInfo& PathLastEnd();
// Whether the printer of the DC renders paths and gradients itself.
bool PathEscapesSupported(HDC dc);
