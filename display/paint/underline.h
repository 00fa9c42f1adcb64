// The lines a cell's text is drawn with: the underline kind a style keeps
// in the three top bits of its font word, turned into a single line, a
// double line or a box around the text, drawn in the text's colour under
// exactly the pixels the text covers. The platform draws no underline of
// its own for cell fonts: where the line goes and how thick it is comes
// from the font's outline metrics, so that all kinds share one placement.
#pragma once

#include "platform/types.h"

struct FontMetricsCache;

enum class TextLine { kNone, kSingle, kDouble, kBox };

// The line of a style's underline field (0..7). 1 and 5 are single; 2, 3,
// 6 and 7 double; 4 a box round the text. A font too small to hold two
// lines below its baseline draws a double one single.
TextLine TextLineOfStyle(int field, bool smallFont);

// The thickness of the line: the font's own up to 12 points, else
// (height + 8) / 16 pixels, never below one pixel.
int TextLineThickness(const FontMetricsCache* m, int points);
// Whether two lines of that thickness and the gap between them fit
// below the baseline within the font's descent.
bool TextLineFontSmall(const FontMetricsCache* m, int thickness);

// Draws the line of a text drawn from x with its baseline at baseline and
// width pixels wide, in a palette colour, inside clip (the text's own
// clip: its cell and the empty neighbours it runs over).
void TextLineDraw(TextLine kind, int x, int width, int baseline, const FontMetricsCache* m, int thickness,
                  int palette, const RECT& clip);
