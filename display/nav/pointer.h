// The cell pointer of the active pane and the window around it: setting the
// pointer, scrolling a pane by rows and columns, skipping hidden columns,
// the arrow step and the scroll-lock scroll, the title limits and the
// finishing step that every move ends with.
//
// Everything works on the current SheetView (display/state/state.h): a move
// selects the active pane's view first. Two SheetView flags steer how the
// window follows the pointer: "scrolled away" (the window is free of the
// pointer: it is not scrolled to keep the pointer in view) and "scrolling"
// (a bracket around one move, so that setting the pointer does not end the
// window-free state). The title limits of the live display state keep arrow
// and page moves out of frozen titles that are on screen.
//
// Refused moves raise no error: they ask for the deferred beep, which the
// panel update sounds (DeferredBeepTake).
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"

// ---- the pointer-key state: the first word of the update request bytes ----
constexpr uint16_t kPksScrollLock = 0x08;    // copied from the keyboard by the key fetch
constexpr uint16_t kPksEndMode = 0x10;
constexpr uint16_t kPksFilePrefix = 0x20;    // Ctrl+End: the next file move acts on files
constexpr uint16_t kPksIndicatorLine = 0x100;
uint16_t PointerKeyState();
void PointerKeyStateSet(uint16_t bits, bool on);
bool ScrollLockOn();
bool EndModeOn();
bool FilePrefixOn();

// SheetView flags as the moves use them (same bits as kSvColumnLayout and
// kSvRepaintWhole: a moved pointer makes the view worth saving and redrawn).
constexpr uint8_t kSvViewChanged = 0x01;
constexpr uint8_t kSvPointerChanged = 0x02;

// Pane flags kept by the moves.
constexpr uint8_t kPaneHorzPosValid = 0x02;     // cleared when the left column changes
constexpr uint8_t kPaneVertPosValid = 0x04;     // cleared when the top row changes
constexpr uint8_t kPaneIncremental = 0x10;      // may scroll by reusing the window

// Events whose listeners may change a move.
constexpr uint16_t kEventPageColumns = 608;
constexpr uint16_t kEventPageRows = 616;
constexpr uint16_t kEventPointerInWindow = 626;
constexpr uint16_t kEventEndMove = 640;

// ---- the deferred beep ----
void DeferredBeepRequest();
// The panel update's side: true once per request.
bool DeferredBeepTake();
bool DeferredBeepPending();

// ---- pointer and window of the current view ----
// Each answers the value set (clamped to the sheet).
int PointerColumnSet(int column);
int PointerRowSet(int row);
void PointerSet(int column, int row);
void PaneLeftColumnSet(int column, int pane);
void PaneTopRowSet(int row, int pane);
void PaneScrollRows(int pane, int count);
void PaneScrollColumns(int pane, int count);
// Scrolls a pane so that the cell is its top-left cell.
void PaneScrollTo(int column, int row, int pane);
// Rows of the pane's page (at least 1).
int PanePageRows(int pane);

// The column itself when it is visible (or hidden columns are shown while
// pointing), else the next visible one in the direction; the scan turns at
// the title limit and at column 255 and ends at the column itself when
// none is visible.
int ColumnVisibleFrom(int column, int direction);

// 1 when the pointer lies in the active pane's window.
int PointerInWindow();
// Scrolls the active pane to show the pointer unless the window is free of it.
void PaneShowPointerUnlessFree();

// ---- titles ----
// The first row below the title rows, the first column right of the title
// columns, and the width of the title columns, of the current view.
int TitleRowsEnd();
int TitleColumnsEnd();
int TitleColumnsWidth();
void TitleLimitsForPane(int pane);
void TitleLimitsUpdate();

// ---- the moves ----
// Arrow step: refused at the title limits and the sheet's edges (deferred
// beep, END mode off); in END mode an END move; with scroll lock the window
// scrolls and the pointer stays.
int PointerMoveBy(int dc, int dr);
// Plain step of the current view (the active one for the second form).
int PointerStep(int dc, int dr);
int PointerStepActive(int dc, int dr);
// Scrolls the active pane, pulling the pointer into the window unless the
// move is bracketed.
int WindowScrollBy(int dc, int dr);
int WindowScrollByActive(int dc, int dr);
// The step every move ends with; answers value.
int PointerMoveFinish(int value);
// Clears the view flags that say the pointer box and caret are drawn.
int ViewFlagsClearMoved();
// Keeps linked panes in line with the active one (display/panes/layouts.h
// keeps the panes and does it).
void PanesSyncScroll();

// ---- record highlight: column moves stay within a record ----
bool RecordHighlightMode();
CellAddr RecordHighlightAddress();
int RecordHighlightColumns();
void RecordHighlightSet(bool on, CellAddr address, int columns);

// Back to the state after start-up (tests).
void NavReset();
