// Labels may carry attribute sequences: the code 1, 30 followed by an
// optional minus, optional digits (the value, 1 when none) and one command
// character changes the look of the text after it: bold (b), italic (i),
// a colour code 2..7 (c), an underline kind (_), one of the numbered fonts
// (@ the cell's own, A..H fonts 1..8, or the digits' number); the code
// 1, 31 returns to the cell's own look. The painter draws such a label as
// runs of one look each, one after the other on the cell's baseline.
#pragma once

#include <vector>

#include "model/numbers/numfmt.h"

struct CellDisplay;

struct TextRunLook {
    int font = 0;          // 0 the cell's font; 1..8 the numbered fonts 1..8
    bool bold = false, italic = false;
    int underline = 0;     // the underline kinds of a style, 0..7
    int colour = -1;       // palette index; -1 the cell's own colour
};

struct TextRun {
    int start = 0, length = 0;   // bytes of RichText::bytes
    TextRunLook look;
};

struct RichText {
    char bytes[kNumTextMax + 1] = {};   // the text without its codes
    int length = 0;
    std::vector<TextRun> runs;
};

// Whether the text holds a code that changes its look.
bool RichTextHasCodes(const char* text, int n);
// Splits the text into runs, starting from the cell's own look. Codes that
// do not change the look (line breaks, sub- and superscript, the step back)
// are left out of the text.
void RichTextSplit(const char* text, int n, const TextRunLook& cell, RichText* out);
// The palette index of a colour code of a sequence; -1 outside 2..7.
int RichTextColour(int code);

// The look a cell's codes start from and return to: its own bold, italic
// and underline.
TextRunLook RichTextCellLook(const CellDisplay& d);
// The font of a run: the cell's own or a numbered font, made bold or
// italic when the run asks (a font of the layer's table keeps its style).
int RichTextRunFont(const TextRunLook& look, const CellDisplay& d);
// The width of all runs, each in its font at the scale.
int RichTextWidth(const RichText& rich, const CellDisplay& d, int pixelsPer100Points);
