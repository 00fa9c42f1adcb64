// What a cell's style record means on the screen: its font, alignment,
// colours, fill and borders (CellDisplayFromStyle), the 32-bit display
// attribute word that packs the same into a form add-ins exchange
// (CellAttrWord), and the resolution of a border between two neighbours,
// where the stronger style wins.
#pragma once

#include <cstdint>

// Horizontal alignment codes of style byte 5 bits 2-4.
constexpr int kAlignDefault = 0;
constexpr int kAlignLeft = 1;
constexpr int kAlignRight = 2;
constexpr int kAlignCentre = 3;
constexpr int kAlignJustify = 5;

// Edges in the order the border word keeps them.
enum BorderEdge { kEdgeLeft = 0, kEdgeRight = 1, kEdgeTop = 2, kEdgeBottom = 3 };

struct CellDisplay {
    uint16_t fontId = 0;       // 0..31 built-in numbers, 32+ table slots
    bool bold = false, italic = false;
    int underline = 0;         // 0..7
    int hAlign = kAlignDefault;
    int vAlign = 0;            // 0 baseline, 1 centred, 2 top, 3 bottom
    int textColour = -1;       // palette index; -1 the sheet's default
    int fillColour = -1;       // palette index; -1 the sheet's background
    int patternColour = -1;
    int pattern = 2;           // at least 2 (solid background)
    bool runOn = false;        // text may run on into the next column
    bool negativeRed = false;
    bool shadow = false;
    uint8_t border[4] = {};       // styles 0..9 by BorderEdge
    uint8_t borderColour[4] = {}; // 4-bit colour indices
};

void CellDisplayFromStyle(const uint8_t* style14, CellDisplay* out);

// The display attribute word of a style record; 0 without a current format
// layer.
uint32_t CellAttrWord(const uint8_t* style14);
// The word of a cell of the current format-layer sheet; 0 for a row above
// 8191 or a column above 255.
uint32_t CellAttrWordAt(int column, int row);
// Back from a word to a style record (the inverse of CellAttrWord as far as
// the word carries it).
void FmtAttrsForCell(uint8_t* out14, uint8_t* second14, uint32_t word);
// Border style to the word's 2-bit code and back.
int BorderCode(int style);
int BorderStyleOfCode(int code);
// The shade level (0..3) of a fill pattern.
int PatternShade(int pattern);

// Precedence of border styles and of 4-bit border colours.
int BorderRank(int style);
int BorderColorRank(int colour);
// The border of one edge between a cell and its neighbour across that edge
// (the neighbour's facing style and colour): the cell's own style wins
// only when it ranks strictly higher; on equal rank the colours decide the
// same way.
void BorderResolve(int ownStyle, int ownColour, int otherStyle, int otherColour, int* style, int* colour);
