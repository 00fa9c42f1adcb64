// Pane layouts of a worksheet window: one pane, two after a split (one
// above the other, or side by side), or three in perspective (consecutive
// sheets of the file stacked one behind the other), with linked scrolling
// that keeps the panes in line along the split (in perspective, on the
// same cells), the move of the cell pointer from pane to pane, and the
// titles frozen in a pane.
//
// A split gives the second pane its own views (table 1 of the SheetViews),
// copied from the first pane's views of the window's file so that both
// halves start where the window stood; a copy drops the title rows (one
// above the other) or the title columns (side by side), which would
// otherwise show twice. Clearing the split frees the copies and the first
// pane takes the whole window again, with its own pointer. The perspective
// needs no copies: each of its panes shows another sheet, each sheet with
// its own view.
//
// Pane areas are kept in character cells of the window grid (display
// state): a pane's whole area starts one grid row below the column letters
// of its own frame, and the second pane of a side-by-side split starts five
// grid columns after the first pane's cells, where its row numbers go. The
// split routines choose the grid so that the pixels the painter gives each
// pane hold exactly the rows and columns the grid counts.
//
// Every routine works on the active sheet window (the live display state);
// with no window they refuse (-1) and change nothing.
#pragma once

#include "core/errcode.h"

constexpr int kLayoutRefused = -1;

// Events raised around the layout commands; a listener answering 1 ends the
// command quietly, any other nonzero answer is the command's result.
constexpr uint16_t kEventSplitClear = 169;
constexpr uint16_t kEventSplitHorizontal = 149;
constexpr uint16_t kEventSplitVertical = 150;
constexpr uint16_t kEventSplitPerspective = 168;

// ---- the commands ----
// Splits the single pane at the cell pointer: one above the other with the
// pointer's row first in the lower pane, or side by side with the
// pointer's column first in the right pane. 0, or -1 with more than one
// pane or when the pointer leaves no room.
int SplitHorizontal();
int SplitVertical();
// Perspective: three panes stacked as if one behind the other, each a
// step to the right, showing three consecutive visible sheets of the
// window's file (the front pane at the bottom has the first of them). The
// pane whose sheet the pointer is on becomes active; a file with fewer
// sheets leaves the back panes without one. No tab row is shown. 0, or -1
// with more than one pane.
int SplitPerspective();
// The split dialog's choice: one above the other, side by side or the
// perspective at the pointer, the panes scrolling together or not. As the
// commands above.
constexpr int kSplitAbove = 1;
constexpr int kSplitSideBySide = 2;
constexpr int kSplitPerspective = 3;
int SplitWindow(int kind, bool linked);
// Back to one pane: 0, or -1 with one pane.
int SplitClear();
// Splits at a pixel offset of the sheet area, from its top (one above the
// other) or from its left (side by side), as dragging a split box does;
// linked chooses whether the panes scroll together. An offset too near an
// edge (fewer than two rows or five columns on one side) clears the split
// instead. 0, or -1 when no window is active.
int WindowSplitAt(bool above, int pixels, bool linked);
// Switch linked scrolling; the query answers 1 when it is on.
ErrCode LinkedScrollOn();
ErrCode LinkedScrollOff();
int LinkedScrollQuery();

// ---- zoom ----
// The active pane of a split fills the window (and back): the other pane
// keeps its place for when the zoom ends; F6 still goes over to it. Nothing
// with one pane. Always 0.
int PaneZoomToggle();
void PaneZoomSet(bool on);

// ---- panes ----
// F6: the next pane that shows a sheet becomes active. Always -1.
int PaneNext();
// Makes a pane active (its own pointer takes over): 0, or 1 for a pane
// that is not shown.
int PaneActivate(int pane);
// Keeps a linked pane in line with `pane` (the active one after a pointer
// move, the scrolled one after a scroll bar): one above the other the
// other pane takes its left column and pointer column, side by side its
// top row and pointer row; in perspective the other panes take its whole
// position. Nothing with one pane or without linking.
void PaneSyncFrom(int pane);
// In perspective, the sheet the active pane moves to: a pane that shows it
// becomes active; otherwise the three panes move on so that the front
// pane (going back) or the back pane (going on) shows it. False when the
// window is not in perspective.
bool PerspectiveGotoSheet(int sheet);
// Puts a pane on a position: left column and top row, and its pointer at
// (column, row).
void PaneAlignTo(int column, int row, int pane, int top, int left);
// Lays the panes out again after the window grid changed size: the split
// stays where it was as far as it still fits.
void PanesFitWindow();

// ---- queries ----
// The page height (rows) of pane 0..2 of the active window; *height gets
// it too and *fit the number of sheet columns that fit. 0 for a pane
// index outside 0..2, a pane not in use or no window (the outs are then 0).
int PaneGeometryQuery(int pane, uint16_t* height, uint16_t* fit);
// Computes again how many columns fit in pane p; in perspective, when the
// sheets of p's file share one view record, in every pane that shows a
// sheet that is not hidden. p's view is selected afterwards.
void PaneColumnsRecount(int pane);
// The hidden sheets among count sheets from first (0 while narrow-column
// view shows every sheet).
int HiddenSheetsInRange(int first, int count);
// 1 when the current sheet window is maximised.
int WindowIsMaximized();

// ---- frozen titles ----
constexpr int kTitlesRows = 1;
constexpr int kTitlesColumns = 2;
constexpr int kTitlesBoth = 3;
// Freezes the rows above and/or the columns left of the cell pointer in the
// active pane (9264 when a column that would be frozen is hidden), or
// unfreezes them; the panes are laid out again.
ErrCode TitlesFreeze(int kind);
ErrCode TitlesUnfreeze();
