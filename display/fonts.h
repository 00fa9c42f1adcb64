// Measuring a font of the current format layer with the display's real
// fonts, and the font of a cell. The format layers and their font tables
// are the model's (model/attrs/fonttable.h).
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "model/attrs/fonttable.h"

// ---- measuring, and the font of a cell ----
// Nonzero with height, ascent and descent; 0 when no layer is current or
// the font number names no font.
int FmtFontMeasure(FmtFontMeasureRequest* request);
// The font word of a cell's style in the current format-layer sheet, in
// the form of the built-in numbers: bit 3 bold, bit 4 italic, bit 5
// underline; 0 outside the sheet or without a layer.
uint16_t CellFontFlags(int column, int row);
// Selector 0: the size word of the cell's font; 1: the 5-bit orientation
// choice and alignment field.
int CellFontMetric(CellAddr cell, int selector);

// ---- realising fonts for the screen ----
// A GDI font for a font number of the current layer (style: bit 0 bold,
// bit 1 italic, added to the font's own) at a height in pixels per 100
// points, turned by angle tenths of a degree. Fonts are made once and kept
// in the layer's realised-font list, newest first, so that repainting
// creates none. 0 without a layer or when the number names no font.
HFONT FmtFontRealise(int fontId, int style, int angle, int pixelsPer100Points);
// The two stock fonts of the display: -1 the default font, -2 the frame
// font (row numbers and column letters), at a scale; made on first use.
HFONT FontStock(int which, int pixelsPer100Points);
void FontStockFree();
