// Where a pane's cells fall on the screen. A pane is painted from an
// explicit PaneGeometry: its rectangle (frame included), the sheet it
// shows, the top-left cell, the frozen title columns and rows, the zoom and
// the column widths of its view. PaneLayoutCompute turns that into the
// pixel positions of every visible column and row; the helpers answer the
// widths, spans and positions the painter, the pointer movement and the
// mouse code need.
//
// Column widths are kept in characters and scaled by the column unit (the
// pixels of one width character at the pane's zoom); row heights are kept
// in points by the model and scaled by the zoom and the device's vertical
// resolution.
#pragma once

#include <cstdint>
#include <vector>

#include "base/addr.h"
#include "platform/types.h"

struct WindowView;

constexpr int kColumnWidthStandard = 9;
constexpr int kSheetColumns = 256;
constexpr int kSheetRows = 8192;

struct PaneGeometry {
    int sheet = 0;
    RECT pane{0, 0, 0, 0};        // in the window's client area, frame included
    int leftColumn = 0;           // first scrolling column
    int topRow = 0;               // first scrolling row
    int titleColumns = 0, firstTitleColumn = 0;
    int titleRows = 0, firstTitleRow = 0;
    int zoom = 100;               // percent
    int dpiX = 96, dpiY = 96;
    int charWidth = 8;            // pixels of one width character at 100 %
    bool frame = true;            // column letters and row numbers shown
    bool grid = true;
    int gridColour = 95;          // palette index
    bool pageBreaks = false;      // the print's page breaks shown as dashed lines
    int defaultFormat = 0x71;
    // Column widths in characters (0 hidden); null: every column 9 wide.
    const uint8_t* widths = nullptr;
    // The cell pointer of the pane (-1: not shown).
    int pointerColumn = -1, pointerRow = -1;
    // The other pane of a split shows where its pointer stays as a solid
    // (inverted) cell (-1: none).
    int solidColumn = -1, solidRow = -1;
    // The window's view, whose selection is shown inverted (null: none).
    const WindowView* view = nullptr;
};

struct PaneLayout {
    RECT pane{0, 0, 0, 0};
    RECT cells{0, 0, 0, 0};       // the cell area
    int scrollLeft = 0, scrollTop = 0;   // after the title columns and rows
    int charUnit = 8;             // pixels of one width character
    int pixelsPer100Points = 133;
    int frameHeight = 0;          // the column-letter band
    int frameWidth = 0;           // the row-number band
    // Visible slots: title columns first, then the scrolling ones; the
    // last one may be cut by the right edge. Hidden columns have width 0.
    std::vector<int> columns, colX, colWidth;
    std::vector<int> rows, rowY, rowHeight;
};

// ---- units ----
// Width in characters of a column (0 hidden); 9 outside 0..255.
int ColWidthChars(const PaneGeometry& g, int column);
int ColWidthPixels(const PaneGeometry& g, int column);
int PaneCharUnit(const PaneGeometry& g);
int PanePixelsPer100Points(const PaneGeometry& g);
// A row's height in points (the sheet's default beyond row 8191) and in
// pixels (at least 1).
int RowHeight(int sheet, int row);
int RowHeightPixels(const PaneGeometry& g, int row);
// Signed sums over columns a..b-1 (negative when b < a).
int ColSpanChars(const PaneGeometry& g, int a, int b);
int ColSpanPixels(const PaneGeometry& g, int a, int b);
int32_t RowSpanHeight(int sheet, int a, int b);
int RowSpanPixels(const PaneGeometry& g, int a, int b);

// ---- the layout ----
void PaneLayoutCompute(const PaneGeometry& g, PaneLayout* out);
// Column and row of a visible slot.
int PaneColAt(const PaneGeometry& g, int slot);
int PaneRowAt(const PaneGeometry& g, int slot);
// The slot showing a column or row; -1 when not visible.
int PaneColumnSlot(const PaneLayout& l, int column);
int PaneRowSlot(const PaneLayout& l, int row);
// The pixel rectangle of a cell, clipped to the cell area; false when the
// cell is not visible.
bool PaneCellRect(const PaneLayout& l, int column, int row, RECT* out);
// Points on the right or bottom edge lie outside.
bool PanePointInPane(const PaneLayout& l, POINT p);
bool PanePointInCells(const PaneLayout& l, POINT p);

// Scrolls the geometry so that a column (row) is visible: when it lies
// right of (below) the pane it becomes the rightmost (bottom) whole one,
// skipping hidden columns; left of (above) it, it becomes the first.
void PaneColumnsLayout(PaneGeometry* g, int column);
void PaneRowsLayout(PaneGeometry* g, int row);

// ---- hidden columns ----
// The first column after `column` (and after the title columns) whose
// width is not 0; 256 when there is none.
int PaneNextVisibleCol(const PaneGeometry& g, int column);
// The first visible column from c stepping by direction (+1 or -1); the
// scan turns at titleLimit and at column 255. When no column between them
// is visible it ends and answers c.
int ColumnNextVisible(const PaneGeometry& g, int c, int direction, int titleLimit);
