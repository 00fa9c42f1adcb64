// Labels may carry attribute sequences: the code 1, 30 followed by an
// optional minus, optional digits (the value, 1 when none) and one command
// character changes the look of the text after it: bold (b), italic (i),
// a colour code 2..7 (c), an underline kind (_), one of the numbered fonts
// (@ the cell's own, A..H fonts 1..8, or the digits' number); the code
// 1, 31 returns to the cell's own look. A sequence may also break the line
// (| back to the line start, ! the same and one line down) or lower (d) or
// raise (u) the text after it by a third of a line per unit in a font about
// two thirds the size; d or u with the value 0 undoes the last of them. The
// painter draws such a label as runs of one look each, each at its place.
#pragma once

#include <vector>

#include "model/numbers/numfmt.h"

struct CellDisplay;

struct TextRunLook {
    int font = 0;          // 0 the cell's font; 1..8 the numbered fonts 1..8
    bool bold = false, italic = false;
    int underline = 0;     // the underline kinds of a style, 0..7
    int colour = -1;       // palette index; -1 the cell's own colour
    int baseFont = 0;      // the cell's font id: a sub- or superscript scales from its size
};

// A sub- or superscript in force: its depth in units (down positive) and
// the look before it, whose line height gives the unit and whose font comes
// back when it ends.
struct ScriptShift {
    int value = 0;
    TextRunLook before;
};
constexpr int kScriptDepthMax = 4;

struct TextRun {
    int start = 0, length = 0;   // bytes of RichText::bytes
    TextRunLook look;
    // Line breaks before the run: back to the line start, and lines down,
    // each the line height of downLook (the look of the last one).
    bool lineStart = false;
    int linesDown = 0;
    TextRunLook downLook;
    int shifts = 0;   // sub- and superscripts in force, innermost last
    ScriptShift shift[kScriptDepthMax];
    // Step-back codes before the run: it starts that many advances of the
    // character before it further left, over that character.
    int stepsBack = 0;
};

// Where a run goes: x from the line start, y from the first line's
// baseline (down positive), and the font it is drawn in.
struct RunPlace {
    int x = 0, y = 0, font = 0;
};

struct RichText {
    char bytes[kNumTextMax + 1] = {};   // the text without its codes
    int length = 0;
    std::vector<TextRun> runs;
    // Step-back codes after the last run: the text's advance ends that
    // many advances of its last character sooner, so that the character
    // hangs past an alignment edge.
    int trailingStepsBack = 0;
};

// Whether the text holds a code that changes its look.
bool RichTextHasCodes(const char* text, int n);
// Splits the text into runs, starting from the cell's own look. The codes
// themselves are left out of the text; a step-back code (1, 27) starts a
// new run, placed back over the character before it.
void RichTextSplit(const char* text, int n, const TextRunLook& cell, RichText* out);
// The text of a label whose look cannot change along it (letters turned
// or stacked as one): its codes are left out, in place. Answers the
// length left.
int RichTextPlain(char* text, int n);
// The palette index of a colour code of a sequence; -1 outside 2..7.
int RichTextColour(int code);

// The look a cell's codes start from and return to: its own bold, italic
// and underline.
TextRunLook RichTextCellLook(const CellDisplay& d);
// The font of a run: the cell's own or a numbered font, made bold or
// italic when the run asks (a font of the layer's table keeps its style).
int RichTextRunFont(const TextRunLook& look, const CellDisplay& d);
// Places the runs, each measured in its font at the scale; answers the
// width of the widest line and, when asked, the number of lines.
int RichTextPlace(const RichText& rich, const CellDisplay& d, int pixelsPer100Points, std::vector<RunPlace>* places,
                  int* lines = nullptr);
// The width of the widest line of the runs.
int RichTextWidth(const RichText& rich, const CellDisplay& d, int pixelsPer100Points);
