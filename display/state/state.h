// The display state: what the current sheet window shows and where.
//
// A window is divided into up to three panes, each a rectangle of the
// window's character grid (the first four grid columns hold the row-number
// frame, the top grid rows the control-panel lines). Every pane shows one
// sheet; where in that sheet it looks (cell pointer, top-left cell, frozen
// titles, column widths) is kept per sheet in a SheetView, not per pane, so
// a pane that switches sheets finds each sheet as it left it. SheetViews
// live in two program-wide tables indexed by the program-wide sheet number:
// table 0 serves every pane except pane 1 of a two-pane split, which uses
// table 1 so that both halves of a split may look at different places of
// the same sheet.
//
// Each sheet window keeps its own WindowDisplayState; the live state is the
// active window's (the one before any window exists at start-up). Painting
// an inactive window makes its state live for the time of the paint.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"
#include "platform/types.h"

// ---- the window's display-state flags (WindowDisplayState::viewFlags) ----
constexpr uint32_t kVfLayoutChanged = 0x2;       // the window must be redrawn
constexpr uint32_t kVfFrameHighlights = 0x04;    // frame highlights drawn at all
constexpr uint32_t kVfRowHighlight = 0x08;       // row-number highlight drawn
constexpr uint32_t kVfColumnHighlight = 0x10;    // column-letter highlight drawn
constexpr uint32_t kVfCellLineShown = 0x20;      // the panel's cell line shows the current cell
constexpr uint32_t kVfZoomed = 0x40;             // the active pane is zoomed to the whole window
constexpr uint32_t kVfLinkedScroll = 0x80;       // the panes scroll together
constexpr uint32_t kVfPointerBox = 0x100;        // the pointer box is drawn
constexpr uint32_t kVfCaretDrawn = 0x200;
constexpr uint32_t kVfPointHideHidden = 0x400;
constexpr uint32_t kVfNarrowColumns = 0x2000;    // every column counts as 2 characters
constexpr uint32_t kVfCursorKindCaret = 0x4000;  // set by CursorSetKind for kinds 1, 5, 6, 8
constexpr uint32_t kVfPointShowHidden = 0x8000;
constexpr uint32_t kVfUpdatesHeld = 0x80000;     // window updates held: no scroll-bar updates
constexpr uint32_t kVfRedrawWhole = 0x200000;    // the layout changed: redraw the whole window
constexpr uint32_t kVfOutline = 0x2000000;       // the selection's corner is held: its block shows as an outline
// The first window at start-up, and every later one.
constexpr uint32_t kVfFirstWindow = 0x4086;
constexpr uint32_t kVfLaterWindow = 0x204086;

// A rectangle of the character grid.
struct GridArea {
    uint16_t row = 0;
    uint16_t column = 0;
    uint16_t rows = 0;
    uint16_t columns = 0;
};

// Pane flags.
constexpr uint8_t kPanePointerBoxValid = 0x08;
constexpr uint8_t kPaneInUse = 0x20;        // the pane is in use and shows a sheet
constexpr uint8_t kPaneHiddenSheet = 0x40;  // shows a hidden sheet for the time of pointing

struct PaneRecord {
    GridArea pointerBox;
    GridArea cellArea;        // the scrolling cells: the whole pane less its title bands
    uint16_t sheet = 0;       // program-wide sheet number
    uint16_t visibleColumns = 0;
    GridArea zoomSave;
    GridArea whole;
    uint8_t flags = 0;
    uint8_t reserved = 0;
    GridArea titleRows;
    GridArea titleColumns;
    GridArea corner;
};

constexpr int kDisplayPanes = 3;
constexpr uint16_t kScrollPosUnknown = 0xFFFF;

struct WindowDisplayState {
    PaneRecord panes[kDisplayPanes];
    uint16_t activePane = 0;
    uint16_t paneCount = 1;
    uint16_t titleLimitColumn = 0;
    uint16_t titleLimitRow = 0;
    uint32_t viewFlags = 0;
    uint8_t referenceKind = 0;
    int16_t file = 0;
    uint16_t gridRows = 0;
    uint16_t gridColumns = 0;
    uint16_t horzPos = kScrollPosUnknown;   // last scroll-bar positions sent
    uint16_t vertPos = kScrollPosUnknown;
    // Not of the original record: a split that gives pane 1 its own table
    // even before the pane count says so (set by the split commands).
    bool split = false;
};

// A set of 256 members: member n is bit 15 - (n mod 16) of word n div 16.
struct BitSet256 {
    uint16_t header = 0;
    uint16_t words[16] = {};
};
bool BitSet256Test(const BitSet256& set, int n);   // false for n outside 0..255
void BitSet256Put(BitSet256& set, int n, bool member);

// SheetView flags.
constexpr uint8_t kSvColumnLayout = 0x01;   // column layout changed
constexpr uint8_t kSvRepaintWhole = 0x02;   // no reuse of the window contents by scrolling
constexpr uint8_t kSvTopLeftMoved = 0x04;   // the scroll bars must follow
constexpr uint8_t kSvScrolledAway = 0x08;   // the next pointer move brings the pointer back
constexpr uint8_t kSvScrolling = 0x10;      // a scroll is under way
constexpr uint8_t kColumnWidthDefault = 9;
constexpr uint16_t kPaintedNever = 0xFFFF;

struct SheetView {
    uint16_t pointerRow = 0;
    uint16_t topRow = 0;
    uint16_t firstTitleRow = 0;
    uint16_t titleRows = 0;
    uint8_t pointerColumn = 0;
    uint8_t leftColumn = 0;
    uint8_t firstTitleColumn = 0;
    uint8_t titleColumns = 0;
    uint8_t widths[256];          // characters; 0 = hidden
    uint8_t endMark = 255;
    uint8_t defaultWidth = kColumnWidthDefault;
    BitSet256 explicitWidths;
    uint8_t savedWidths[256] = {};   // the width a hidden column had
    uint8_t hiddenCount = 0;
    uint8_t flags = kSvRepaintWhole;
    uint8_t reserved = 0;
    uint16_t paintedLeft = kPaintedNever;
    uint16_t paintedTop = kPaintedNever;
    SheetView();
};

// ---- the live state ----
// The active window's state; with no window the start-up state.
WindowDisplayState& DisplayStateLive();
// Points the live state at a window's state (null: the start-up state).
void DisplayStateLiveSet(WindowDisplayState* state);
// Back to the state after start-up: no window, every SheetView freed.
void DisplayStateReset();

// ---- SheetViews ----
// Table choice: pane 1 of a two-pane window (or a split one) uses table 1.
int SheetViewTableOfPane(const WindowDisplayState& s, int pane);
// The SheetView of a sheet in a table, created on first use; null for a
// sheet outside 0..255 or a table other than 0 and 1, or memory exhausted.
SheetView* SheetViewOf(int table, int sheet);
// Whether a SheetView exists (without creating one).
bool SheetViewExists(int table, int sheet);
void SheetViewFree(int table, int sheet);
// The selectors make the SheetView current and answer it.
SheetView* SheetViewSelectPane(int pane);
SheetView* SheetViewSelectActive();
SheetView* SheetViewSelectSheet(int sheet);      // from the active pane's table
SheetView* SheetViewSelectIn(int sheet, int table);
SheetView* SheetViewCurrent();                   // null before the first selection
// Shifts both tables for count sheets inserted (count > 0) or deleted at
// start: the views move with their sheets, and so do the windows' hidden
// sheets.
void SheetViewsShift(int start, int count);

// ---- queries of the live state ----
int PaneActiveIndex();
// 0 one pane, 3 three; two panes: 1 one above the other, 2 side by side.
int PaneLayoutKind();
bool ViewPaneZoomed();
// The active pane's sheet of the live state.
int DisplayPaneSheet();

// ---- pane areas ----
// The grid extent and panel line count a new window is laid out with.
// The active pane scrolls to its pointer unless showPointer is false (a
// file's layout keeps the places the file gave its views).
void PaneSetColumns(int pane, int first, int count, bool showPointer = true);
void PaneSetRows(int pane, int first, int count, bool showPointer = true);
void PaneSetFullArea(int pane, bool showPointer = true);
void PaneVisibleColumnsUpdate(int pane);
// How many columns from first fit in width characters of the current
// SheetView (at least 1); countPartial counts a partly visible one.
int ColumnsThatFit(int first, int width, bool countPartial);
// Scrolls a pane so that its cell pointer lies in the cell area.
void PaneShowPointer(int pane);
void PaneShowPointerActive();
// The panel line count the full pane area leaves for the control panel.
constexpr int kPanelLines = 3;
// Grid columns of the row-number frame.
constexpr int kRowFrameColumns = 4;

// ---- other windows' state ----
// Pixel offset of a split from the top (kind 1) or left (kind 2) of the
// sheet area; kind 3: 1 when three panes are shown.
int WindowSplitOffset(const WindowDisplayState& s, int kind, int rowHeight, int charWidth);
