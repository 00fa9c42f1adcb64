// The screen routines of the device slots that are not geometry: the
// reset, the clip, rectangles, font scales, cursors and marker bitmaps,
// text, the six drawing attributes, the mapping with its seven point
// routines, and pictures. They draw at once on the paint context's DC; the
// journal table runs them too after recording, so a printer page is drawn
// by the same code.
#pragma once

#include <cstdint>

#include "display/device/device.h"

int DevReset();
int DevClipApply();
int DevClipSet(int left, int top, int right, int bottom);
int DevRectangle(uint32_t corner1, uint32_t corner2, int flags);
int DevFontSelect(int scaleX, int scaleY);
int DevFontReset();
int DevCursorOrBitmap(uint32_t p, int id, int mode);
int DevText(uint32_t position, const DevTextAttrs* attrs, const char* text);
// The pixels per 100 points texts are drawn at: the font scale's second
// word while one is selected, else the text height as the size of 12
// points.
int DevTextPixelsPer100Points();
int DevFillColour(int colour);
int DevFillBackground(int colour);
int DevFillPattern(int pattern);
int DevLineColour(int colour);
int DevLineStyle(int style);
int DevLineWidth(int width);
int DevMapping(int kind);
int DevNoOp(const int16_t words[6]);
// 0, or -3 when the picture cannot be played.
int DevPicture(int kind, HGLOBAL handle);
// Where a picture goes, in device pixels.
void DevPictureRectSet(int left, int top, int right, int bottom);

// Helpers of the slots.
void ClipToUpdateRect();
// An update rectangle the clip keeps within while it is pending.
void DevUpdateRectSet(const RECT* rect);   // null: none pending
void DeviceRectOutline(uint32_t corner1, uint32_t corner2);
void PathHLine(int x1, int y, int x2);
void PathVLine(int x, int y1, int y2);
void RunFontReset();
// A packed DIB's colour table turned to greys; the saved table (free it
// with DibColorsRestore), null when the DIB has no table or memory ran out.
uint8_t* DibToGrey(uint8_t* dib, uint32_t size);
void DibColorsRestore(uint8_t* dib, uint8_t* saved);
// The packed DIB in a block of `size` bytes: 0 when its header, colour
// table and bits all lie inside, else -3.
int DibCheck(const uint8_t* dib, uint32_t size);

// The chart routines behind the marker and area-fill slots. Charts sit
// above the display and install theirs at start-up; until then a marker
// draws nothing and an area fill is a plain fill of its rectangle in the
// fill colour.
int ChartMarkerDraw(const int16_t words[5]);
int ChartAreaFill(int code, uint32_t corner1, uint32_t corner2);
using ChartMarkerRoutine = int (*)(const int16_t words[5]);
using ChartAreaFillRoutine = int (*)(int code, uint32_t corner1, uint32_t corner2);
void DeviceChartRoutinesSet(ChartMarkerRoutine marker, ChartAreaFillRoutine areaFill);
int DrawObjectPicturePlay(void* object, const int16_t* position);
// The print engine's page routines, reached through the formatting module.
int DevPageBegin(const int16_t* metrics);
int DevPageNext();
int DevPageEnd();
