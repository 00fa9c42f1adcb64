// The classic control panel's character lines. The classic panel window
// keeps a grid of 16-bit cells, 80 columns by as many lines as the window
// is high: the low byte a character, the high byte an attribute (0x07
// shows highlighted). The formatting module's menus and prompts write
// whole lines of cells into it, erase lines, and write texts at a cursor.
// The grid itself belongs to the program's main windows, which install the
// hooks below; without them every write is dropped.
//
// Lines 0 to 2 are the panel proper; lines 3 and up exist only while the
// window has been made higher (the font list). While a command sequence of
// the command glue runs a classic menu silently, lines 0 to 2 are not
// erased.
#pragma once

#include <cstdint>

#include "platform/types.h"

constexpr int kClassicScreenWidth = 80;
constexpr uint16_t kCellHighlight = 0x0700;
constexpr int kClassicPanelLines = 3;

struct ClassicGridHooks {
    // The grid's cells with its size; null when the window has none.
    uint16_t* (*cells)(int* columns, int* lines) = nullptr;
    // Lines first..first+count-1 changed: repaint them.
    void (*changed)(int first, int count) = nullptr;
    // The frame's numbered shell services (2 show or hide the window,
    // 3 size it).
    intptr_t (*shell)(int n, intptr_t a, intptr_t b) = nullptr;
};
void ClassicGridHooksSet(const ClassicGridHooks& hooks);
const ClassicGridHooks& ClassicGridHooksGet();

// The classic screen's width in characters.
int ClassicScreenWidth();

// Writes count cells to a line, in place of what it showed; cells past the
// grid's width are dropped. A line outside the grid writes nothing.
void PanelLineWrite(int line, const uint16_t* cells, int count);
// Erases count lines from first, as far as they may be written now.
void PanelLineErase(int first, int count);
bool PanelTopLinesEnabled();
bool PanelLowerLinesEnabled();
// Set while a glue sequence runs a classic menu without display.
void PanelGlueFlagSet(uint8_t on);
uint8_t PanelGlueFlag();

// The text cursor: a column and a line of the grid.
void PanelTextGoto(int column, int line);
// Writes the bytes of a text at the cursor with the current text attribute
// and moves the cursor past them.
void PanelTextWrite(const char* text);
void PanelTextAttributeSet(uint16_t attribute);
void PanelTextFinish();

// Reads a line back (tests and repaints): up to n cells, the count read.
int PanelLineRead(int line, uint16_t* out, int n);
// The characters of a line as text, blanks for empty cells.
int PanelLineText(int line, char* out, int size);

// The classic panel window through the frame's shell services: shown (1)
// or hidden (0); sized by kind: 1 the three panel lines, 0 the given number
// of lines. The sheet display's ClassicWindowShow keeps the view mode with
// it; these only move the window.
void ClassicGridShow(int show);
void ClassicGridSize(int kind, int lines);

// ---- the display vector the sheet display draws the panel through ----
// Positions and widths are display units; on the character grid one
// character cell is one unit, and every character takes one cell. An
// attribute word has the attribute in its low half (1 highlighted, 0
// normal) and the height in rows in its high half (0 counts as 1).
constexpr uint32_t kPanelAttrHighlight = 1;
int PanelUnitWidth();
// Cursor to a character cell, or to a display-unit position of a row.
void PanelCursorTo(int column, int row);
void PanelCursorToUnits(int x, int row);
int PanelCursorColumn();
int PanelCursorRow();
// Writes n bytes of a text at the cursor and moves the cursor past them:
// the cells keep their attributes (a highlight set before stays), or take
// the attribute given.
void PanelCharsWrite(const char* text, int n);
void PanelCharsWriteAttr(const char* text, int n, uint32_t attribute);
// Gives width cells from the cursor the attribute, keeping their
// characters, over the height's rows.
void PanelAttributeOver(int width, uint32_t attribute);
// Blanks width cells from the cursor with the attribute over the height's
// rows.
void PanelSpanFill(int width, uint32_t attribute);
// The width of n bytes of a text; how many of them fit in a width (the
// width used into *used when asked). Widths count characters, fits
// answer bytes.
int PanelTextWidthOf(const char* text, int n);
int PanelTextFitIn(int width, const char* text, int n, int* used);

// Tests: hooks and cursor back to nothing.
void ClassicGridReset();
