// The least of the sheet display that the worksheet model asks about (the
// view flags, repaint kinds and default column width are the model's, in
// model/views/viewquery.h): the display's view flags byte, the list of sheet windows (the file each one
// shows, its own flags, its panes and their sheets, the column widths of
// its view tables, the sheets it hides or locks), the active window and the
// repaint entry points.
//
// The window's panes, sheets and positions are its display state
// (display/state/state.h); the active window's is the live one.
//
// With no window registered nothing is shown: PaneCurrentSheet answers 0,
// no sheet is locked or hidden, ColWidthSum counts every column at the
// default width 9, WindowFindByFile answers 0 and the repaint helpers do
// nothing.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "base/addr.h"
#include "model/views/viewquery.h"
#include "platform/types.h"

constexpr int kPanesMax = 3;
constexpr int kSheetWindowsMax = 64;

uint8_t ViewFlags();
void ViewFlagsSet(uint8_t flags);
void ViewModeSuspend();
void ViewModeResume();
// The display's immediate mode: invalidations are painted at once.
void ViewImmediateModeSet(bool on);
bool ViewImmediateMode();

// Layout flag for row heights: set when a row changes between the default
// height and an explicit one; the display clears it after laying out.
void ViewRowLayoutChanged();
bool ViewRowLayoutPending();
void ViewRowLayoutClear();

// ---- sheet windows ----
// A window showing a file; sheetView false for windows without a sheet view
// (they only take part in WindowsRepaint). The first registered window
// becomes active. 9218 when the list is full or hwnd is 0 or already there.
ErrCode ViewWindowRegister(HWND hwnd, int file, bool sheetView = true);
void ViewWindowRemove(HWND hwnd);
void ViewWindowsReset();
void ViewWindowActivate(HWND hwnd);
HWND ViewActiveSheetWindow();   // 0 when none
// A window's display state (null for an unknown window); the active
// window's is the live state.
struct WindowDisplayState;
WindowDisplayState* ViewWindowState(HWND hwnd);
// Makes another window's state live for the time of a paint, and back.
void ViewWindowStateLend(HWND hwnd);
void ViewWindowStateReturn();
// The file a window shows (-1 when the window is unknown).
int ViewWindowFile(HWND hwnd);
// The window's own flags byte (same bits as the view flags byte).
void ViewWindowFlagsSet(HWND hwnd, uint8_t flags);
uint8_t ViewWindowFlags(HWND hwnd);
// Split in two: the second pane has its own view table (table 1).
void ViewWindowSplitSet(HWND hwnd, bool split);
bool ViewWindowSplit(HWND hwnd);
// Panes (1..3) and the sheet each shows; the active pane.
void ViewWindowPanesSet(HWND hwnd, int count);
void ViewPaneSheetSet(HWND hwnd, int pane, int sheet);
// The rows a pane shows (none until set).
void ViewPaneRowsSet(HWND hwnd, int pane, int topRow, int count);
void ViewPaneActivate(HWND hwnd, int pane);
int ViewWindowActivePane(HWND hwnd);
// Column widths of a view table (0 hidden); columns start at width 9.
void ViewColWidthSet(HWND hwnd, int table, int sheet, int column, uint8_t width);
uint8_t ViewColWidth(HWND hwnd, int table, int sheet, int column);
// The sheets a window hides or locks to a pane.
void ViewSheetLockSet(HWND hwnd, int sheet, bool locked);
void ViewSheetHiddenSet(HWND hwnd, int sheet, bool hidden);

// ---- cell pointers and pane positions ----
// Each sheet keeps its cell pointer and top-left cell (both at A1 at first)
// in its SheetView of the table the pane uses: a pane switching sheets
// finds each sheet where it left it; pane 1 of a split keeps its own.
// The packed address of the active pane's cell pointer; with no sheet
// window A1 of sheet PaneCurrentSheet().
CellAddr CellPointerGet();
// The top-left cell shown in the active pane (A1 of sheet PaneCurrentSheet()
// with no window).
CellAddr TopLeftCell();
CellAddr ViewPaneCellPointer(HWND hwnd, int pane);   // kAddrNone: no such pane
CellAddr ViewPaneTopLeft(HWND hwnd, int pane);       // kAddrNone: no such pane
// Scrolls a pane: its top-left cell (the first row shown becomes row).
void ViewPaneTopLeftSet(HWND hwnd, int pane, int column, int row);
// Moves the active pane's cell pointer, switching the pane's sheet when
// needed; a sheet of another open file moves to the window showing that
// file. 0 when the pointer was moved; nonzero with no sheet window, for an
// address outside the sheets, a sheet hidden in the window, or a file that
// no window shows.
int GotoCell(CellAddr address);

// Pane-position record (kPanePositionsSize bytes, little-endian):
//   +0  u16 file shown by the active sheet window (0xFFFF: no window)
//   +2  pane 0: u32 top-left cell, u32 cell pointer
//   +10 pane 1: the same
//   +18 pane 2: the same
// A pane the window does not show has both addresses 0xFFFFFFFF.
constexpr int kPanePositionsSize = 26;
void PanePositionsSave(uint8_t record[kPanePositionsSize]);
// Activates the window showing the record's file and puts each recorded
// pane back; panes with addresses outside the sheets are left as they are.
// Nonzero when no window shows the file (nothing changes then).
int PanePositionsRestore(const uint8_t record[kPanePositionsSize]);
// Lays the sheet windows out again after an undo: they are repainted.
void WindowRelayout();
// Goes to a range: the cell pointer moves to its top-left corner (as
// GotoCell) and the pane scrolls so that this cell is its top-left cell.
// Nonzero when the pointer could not be moved (nothing changes then).
int ViewStateRestore(const RangeRecord& range);

// ---- what the model asks ----
// The model's view-query table filled with the display's answers (the
// routines below and FmtFontMeasure); start-up installs it with
// ModelViewQueriesSet, and so do tests that run the model with a display.
ModelViewQueries DisplayViewQueries();

// A window opened for a file, or a file read into its window, once the
// file's views are read: the panes take the places the file's layout
// record (28 bytes) gives them (the sheets, the active pane and linked
// scrolling are the caller's), as far as the window's grid holds them,
// else one pane; a perspective is laid out afresh for the window. The
// views keep the places the file gave them: nothing scrolls to a pointer.
void WindowLayoutFromFile(HWND window, const uint8_t* record, int firstSheet);
// The sheet of the active window's active pane; 0 when no window.
int PaneCurrentSheet();
// Locked to a pane or hidden in the active window.
bool SheetLockedInView(int sheet);
// Hidden-sheet set of the active window.
void SheetHiddenSet(int sheet);
void SheetHiddenClear(int sheet);
// Every window's hidden and locked sheets after count sheets entered the
// numbering at start (count < 0: -count left it): the sets move with their
// sheets, and the sheets that left drop out.
void ViewSheetSetsShift(int start, int count);
// Sum of the widths of count columns from the first in the active view.
int ColWidthSum(int sheet, int firstColumn, int count);
// Width of a column in the view table of a window (the active pane's
// table, or with secondPane the second pane's table of a split window).
uint8_t WindowColWidth(HWND hwnd, int sheet, int column, bool secondPane);

// Repaints: counters kept per window and pane for the tests.
int PaneRepaint(HWND hwnd, int pane);   // 1
void PaneGeometrySelect(HWND hwnd, int pane);
void WindowInvalidate(HWND hwnd);
void WindowUpdateNow(HWND hwnd);
int ViewPaneRepaints(HWND hwnd, int pane);
int ViewGeometryCount(HWND hwnd);
int ViewInvalidateCount(HWND hwnd);
int ViewUpdateNowCount(HWND hwnd);

// ---- the repaint helpers of attribute changes ----
// The sheet window showing a file; 0 when none.
HWND WindowFindByFile(int file);
void WindowsRepaint(int which, int how);
// Every pane whose sheet is marked changed is repainted (its window current
// for the time); the active pane's geometry is then recomputed when any
// was. Answers the number of panes painted.
int PanesRepaintChanged();
// Marks for redisplay every cell formatted Text in the rows the panes of
// the sheet windows show: such a cell shows its formula, whose text may
// change when nothing marked the cell (after recalculation, sheets
// inserted or deleted).
void TextFormatRedisplay();
