// Text on the page: the font cache that turns a font number into a font
// selected in the paint context's DC (with a width table for measuring
// without asking the device), the placement of a text in a cell (alignment
// kinds, asterisks for a number that does not fit, repeated labels) and
// the text a cell shows: labels by their prefix and style, values and
// formulas through the model's number formats.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "model/numbers/numfmt.h"
#include "platform/types.h"

struct FmtFontDesc;

// Stock font ids.
constexpr int kFontDefault = -1;
constexpr int kFontFrame = -2;

struct FontMetricsCache {
    int ascent = 0, descent = 0, height = 0;
    int internalLeading = 0;   // the room for accents above the capitals
    int angle = 0;             // tenths of a degree counter-clockwise, 0..3599
    bool stacked = false;      // its letters stand one below the other
    // The font's own underline: pixels below the baseline and thickness.
    int underlinePosition = 1, underlineThickness = 1;
    int widths[256] = {};
};

// How a font of the layer stands in a cell, from its orientation choice:
// upright or turned by its own angle, stacked, or stood on end rising (90
// degrees) or falling (270). The choices that stand it on end or stack it
// carry no angle of their own.
struct FontStand {
    int angle = 0;   // tenths of a degree, 0..3599
    bool stacked = false;
};
FontStand FontStandOf(const FmtFontDesc* d);

// Selects font id (stock ids below 0) for the pane's scale; falls back on
// the default stock font. Answers the selected font's metrics.
const FontMetricsCache* FontCacheSelect(int id, int pixelsPer100Points);
// Forgets the cached font (a layer changed, a new DC).
void FontReleaseCurrent();
// A paint pass begins: the DC may have had another font selected since the
// last pass (a class DC is shared), so the next select selects again; the
// measured metrics stay.
void FontCacheNewPass();
// Cell text is kept in the program's own multi-byte form, while the fonts
// speak the Windows character set: text is converted before it is measured
// or drawn, or a two-byte character shows as a box and measures as two.
// Answers the length of the converted text (at most capacity - 1 bytes).
int ScreenText(const char* text, int n, char* out, int capacity);
int TextWidth(const FontMetricsCache* m, const char* text, int n);

// The box a text of width pixels turned by its font's angle takes, about
// its start point on the baseline (y down).
struct TurnedBox {
    int left = 0, top = 0, right = 0, bottom = 0;
};
TurnedBox TextTurnedBox(const FontMetricsCache* m, int width);
// The height of n letters stacked one below the other: each line but the
// first gives back the font's internal leading, the room above the
// capitals that the letter above already leaves empty.
int StackedHeight(const FontMetricsCache* m, int n);
// The width of the widest of a text's letters: what it takes stacked.
int StackedWidth(const FontMetricsCache* m, const char* text, int n);
// Pixels a turned text keeps clear of its row's top and of its foot.
constexpr int kTurnedAirTop = 1;
constexpr int kTurnedAirFoot = 2;

// Placement kinds.
constexpr int kTextCentreOnPoint = 1;
constexpr int kTextRightOnPoint = 2;
constexpr int kTextJustify = 3;
constexpr int kTextCentreInWidth = 6;
constexpr int kTextRightInWidth = 7;
constexpr int kTextRepeat = 8;
constexpr int kTextNumberRight = 9;
constexpr int kTextNumberLeft = 10;
constexpr int kTextNumberCentre = 11;
constexpr int kTextLeftInWidth = 12;   // left-aligned label, 1 pixel in

// Pixels a number keeps clear of its cell's sides, both together.
constexpr int kNumberAir = 4;

// Places a text of n bytes in the width from x: answers the x to draw at.
// Numbers that do not fit (kinds 9-11) become asterisks filling the width
// (text and *n replaced); a repeated label is repeated to fill the width.
int TextLayoutPrepare(const FontMetricsCache* m, int kind, int x, int width, char* text, int* n, int capacity);

// How a justified text of n shown bytes fills width: extra pixels after
// each space (at most four spaces' width, at least minus half a space) and
// after each character but the last, the first charsLeft of them one more.
void TextJustifySpacing(const FontMetricsCache* m, const char* shown, int n, int width, int* perSpace, int* perChar,
                        int* charsLeft);

// What a cell shows.
struct CellText {
    char text[kNumTextMax + 1] = {};
    int length = 0;
    int kind = 0;          // placement kind
    bool label = false;    // a label (may run on into empty neighbours)
    bool runsLeft = false; // right-aligned or centred label: may run left
    bool negative = false; // a negative value or an error (shown red when asked)
    bool redAsked = false; // the cell's format asks for negatives in red
    // A number whose format shows negatives in parentheses keeps room at its
    // right for the closing one, so that positive and negative numbers of a
    // column line up their digits; a number that ends in one hangs it there:
    // its advance steps back over the parenthesis (as the step-back code of
    // a label's runs does), past the edge the number is aligned on.
    bool parenRoom = false;
    bool hangsParen = false;
};

// The pixels a number keeps at its right for the closing parenthesis of
// its format: the width of ')' in its font when the format asks for the
// room and the number does not hang one there already, else 0.
int NumberParenRoom(const FontMetricsCache* m, const CellText& t);
// Fills out for the cell; false when the cell is empty or shows nothing.
// widthChars is the column's width for the number formats. With the font's
// metrics, a number whose text is wider than roomPixels is formatted again
// for fewer characters, so that General shows the digits the pixels hold
// (a proportional font's digits are wider than the character unit).
bool CellTextGet(CellAddr a, int widthChars, int hAlign, CellText* out, const FontMetricsCache* m = nullptr,
                 int roomPixels = 0);
