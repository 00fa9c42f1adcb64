// The one drawing state of the program: a device context with its pen,
// brush, clip and text colour, the colour table that turns the program's
// 8-bit palette indices into colours, and the 8 x 8 fill and line patterns.
// Pens and brushes are cached by their colours and pattern, and the clip
// rectangle by its value, so that a pane of cells draws without creating
// objects over and over. The primitives draw in the current DrawAttrs.
//
// The context is bound to one DC at a time; binding another frees the
// objects made for the previous one. Nothing here is reentrant: the
// program paints on its one thread.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "platform/types.h"

// bits 0-7 palette index; bit 14 dim; bit 15 draw lines by XOR; -1 none.
using ColorWord = int16_t;
constexpr ColorWord kColorNone = -1;
constexpr uint16_t kColorDim = 0x4000;
constexpr uint16_t kColorXor = 0x8000;

// Palette indices the display uses by name.
constexpr int kPaletteWhite = 15;
constexpr int kPaletteBlack = 255;
constexpr int kPaletteGrid = 95;
constexpr int kPaletteFrameGrey = 159;
constexpr int kPaletteRed = 129;

// Device flags of the bound context.
constexpr uint16_t kDeviceSheetWindow = 0x01;
constexpr uint16_t kDevicePrinting = 0x10;
constexpr uint16_t kDeviceMetafile = 0x20;

// Fill pattern ids: 0 hollow, 1 solid fill colour, 2 solid background,
// 3-63 8 x 8 patterns (60-63 gradients when enabled), -1..-32 dithers.
constexpr int kPatternHollow = 0;
constexpr int kPatternSolid = 1;
constexpr int kPatternBackground = 2;
constexpr int kLinePatternCount = 14;

struct DrawAttrs {
    ColorWord lineColour = kPaletteBlack;
    int16_t lineStyle = 1;     // 0..7, DashMaskTable
    int16_t lineWidth = 0;     // 0: hairline
    ColorWord fillColour = kColorNone;
    ColorWord fillBackground = kColorNone;
    int16_t pattern = kPatternHollow;
    int16_t patternLine = 0;   // 0 off; else 1-based LinePatternTable index
};

struct PaintContext {
    HDC dc = 0;
    HWND window = 0;
    int16_t pageWidth = 0, pageHeight = 0;
    HPEN pen = 0;
    COLORREF penColour = 0xFFFFFFFF;
    HBRUSH brush = 0;
    COLORREF brushFill = 0xFFFFFFFF, brushBack = 0xFFFFFFFF;
    int brushPattern = -1000;    // 65297 marks a line-pattern brush
    int16_t ppiX = 96, ppiY = 96;
    RECT applied{-1, -1, -1, -1};
    RECT requested{0, 0, 32767, 32767};
    COLORREF textColour = 0xFFFFFFFF;
    int16_t gradientEnabled = 0;
    uint16_t deviceFlags = 0;
    uint16_t currentFont = 9999;
    int16_t runFont = 0;
    int16_t monochrome = 0;      // 8 when the device has fewer than 4 colours
    int16_t colourPlanes = 24;
    int16_t penWidthScale = 8;   // device size of 6 points
    int brushOrgX = 0, brushOrgY = 0;
    int scrollDx = 0, scrollDy = 0;
    bool outlineFeedback = false;
    const COLORREF* colours = nullptr;
};
constexpr int kBrushLinePattern = 65297;

PaintContext& Paint();
DrawAttrs& PaintAttrs();

// 0, or 9218 when the pattern bitmap could not be made (patterns then
// degrade to solid brushes).
ErrCode PaintContextBind(HDC dc, uint16_t deviceFlags);
// Frees the objects of the bound DC and leaves the context unbound.
void PaintContextRelease();
void PaintContextDefaults();

// Clipping: callers request a rectangle; every primitive applies it first.
void PaintClipRequest(int left, int top, int right, int bottom);
void PaintClipApply();
void PaintClipSet(int left, int top, int right, int bottom);

void PaintPenSelect();
void PaintBrushSelect(int band);
void PaintTextColorSet(COLORREF colour);

// Primitives in device units.
void PaintLine(int y1, int x1, int y2, int x2);
void PaintLineXY(int x1, int y1, int x2, int y2);
void PaintPolyline(const POINT* points, int count);
void PaintPolygon(const POINT* points, int count);
void PaintRectFill(int x, int y, int w, int h);
void PaintPatternBar(int x, int y, int w, int h, DWORD rop);
void PaintRectCopy(POINT source, SIZE size, POINT destination);
// Moves the pixels of rect by (dx, dy) inside the DC (clipped to rect) and
// keeps the patterns aligned; *uncovered gets the strip left to paint.
void PaintScrollRect(int dx, int dy, const RECT& rect, RECT* uncovered);

// Colours.
COLORREF PaintColorRgb(int index);            // from the colour table
COLORREF PaintColorWordRgb(ColorWord colour); // dim applied
COLORREF PaintColorByIndex(int index4);       // a 4-bit colour
int ColorIndex4ToPalette(int index4);
int PaletteNearestRgb(COLORREF rgb);          // 1..255
int Color16NearestRgb(COLORREF rgb);          // a 4-bit colour, 0..15
int PaletteReduce(int index);
const COLORREF* DefaultColorTablePtr();

// The pattern-line index of an outline-feedback line of a style (a
// vertical line adds 7); 0 only for style 0, which draws nothing.
int OutlinePatternIndex(int style, bool vertical);
