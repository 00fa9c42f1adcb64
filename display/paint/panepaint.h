// Painting a pane: the frame (column letters, row numbers and the corner),
// then row by row the cell backgrounds, the grid, the cell texts (labels
// running on over empty neighbours, numbers right-aligned or asterisks),
// the borders resolved between neighbours, and the box of the cell
// pointer. Only what lies in the dirty rectangle is drawn.
//
// Scrolling by fewer rows or columns than the pane shows moves the pixels
// and paints only the uncovered strip. A change to some cells invalidates
// exactly their rectangles.
#pragma once

#include "base/addr.h"
#include "display/paint/geometry.h"
#include "platform/types.h"

// The sheet area's WM_PAINT: paints the pane into dc inside dirty.
void PanePaint(HDC dc, const PaneGeometry& g, const RECT& dirty);

// Moves the pane from `before` to `after`: when only the top row or only
// the left column changed, by less than the pane shows, the pixels are
// moved and the new strip painted; otherwise the whole pane. *painted gets
// what was painted (null: not wanted).
void PaneScrollPaint(HDC dc, const PaneGeometry& before, const PaneGeometry& after, RECT* painted);

// The rectangle the cells of a range cover in the pane (clipped to the
// cell area); false when none of them is visible.
bool PaneRangeRect(const PaneGeometry& g, CellAddr start, CellAddr end, RECT* out);
// Invalidates exactly that rectangle in the window; false when nothing of
// the range is visible (nothing is invalidated then).
bool PaneInvalidateCells(HWND hwnd, const PaneGeometry& g, CellAddr start, CellAddr end);

// The columns a label covered when it was last painted running over its
// neighbours (its own column included); false when it stayed in its cell
// or was not painted as a label.
bool PaneOverflowLast(CellAddr a, int* first, int* last);
// Forgets every such span (a new session).
void PaneOverflowForget();
