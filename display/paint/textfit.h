// How much of a text fits a width as the sheet shows it: measured in the
// font and format of a given cell, at the window's character unit, so that
// the model can break running text where the screen would (range justify
// reflows labels to the width of the range's columns). Widths are in
// column characters on the way in and pixels on the way out.
#pragma once

#include <cstdint>

#include "base/addr.h"

// The pixel width of the part of text that fits widthChars column
// characters in cell's font; *fitBytes receives its length in bytes (the
// whole text when it all fits, never cutting a double-byte character).
int TextFitInWidth(CellAddr cell, const char* text, int widthChars, uint16_t* fitBytes);
