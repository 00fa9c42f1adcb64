// Drag and drop of cells on the sheet. The border of the selection (or of
// the pointer's own cell when nothing is selected) is a handle: a press on
// it picks the cells up, an outline of where they would land follows the
// mouse, and the release moves them there (with Ctrl held at the release,
// copies them). Escape while the button is held puts them back down where
// they were. The bottom-right corner of the border is a second handle that
// resizes the selection instead; the pane's own press handling does that
// once told the press was on it.
//
// Whole columns or rows move as columns or rows: room is made where they
// land and the sheet closes up where they were.
//
// The cells may be carried out of their window onto another worksheet
// window, another file's as a rule: the outline follows the mouse there,
// and the drop makes that window the active one. Into another file a move
// is a copy that empties the cells it came from (references cannot follow
// cells out of their file; whole columns or rows leave theirs empty).
//
// The move and the copy are the model's own (references follow moved cells,
// copied formulas are re-based), taken back by one undo, and recorded for
// the macro recorder. The [config] key DRAGDROP turns the whole thing off;
// DRAGDROPPROMPT asks before cells that hold something are overwritten.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "display/paint/geometry.h"
#include "display/windows/sheetwin.h"
#include "platform/types.h"

// What a point of a pane's cells lies on.
enum class BorderHit { kNone = 0, kBorder = 1, kCornerHandle = 2 };
// The range whose border is tested: the list's only range, or the
// pointer's cell when the list is empty; none with several ranges or over
// the whole sheet. Only while drag and drop is allowed and the plain
// pointer shows.
BorderHit SelBorderHit(const PaneGeometry& g, int x, int y, RangeRecord* range);
// The same test against one range's rectangle in the pane: a point counts
// in the three pixels just inside each edge.
BorderHit RangeBorderHit(const PaneGeometry& g, const RangeRecord& range, int x, int y);

// Whether the [config] settings allow a drag, and ask before a drop.
bool DragDropAllowed();
bool DragDropPrompts();

// The cursor offered over the border (move, copy with Ctrl, copy with Ctrl
// and Shift, the corner handle) and the one shown while dragging.
enum class DragCursor { kMove, kCopy, kCopyShift, kCorner, kDragging, kDraggingCopy };
HCURSOR DragDropCursor(DragCursor which);
// The cursor the border offers at a point of the active pane; 0 when the
// point is not on it.
HCURSOR DragDropCursorAt(const PaneGeometry& g, int x, int y, bool ctrl, bool shift);

// A left press on the border of the active pane's selection picks the
// cells up: true when it did (the mouse is captured until the release).
bool DragDropBegin(SheetWindowRecord* record, const PaneGeometry& g, int x, int y);
bool DragDropActive();
// The mouse moved to a point (of the sheet area the cells came from) while
// the cells are held; over another worksheet window's sheet area the
// outline goes there.
void DragDropFollow(const PaneGeometry& g, int x, int y);
// Held beyond the pane's cells, the pane scrolls one row or column toward
// the mouse and the outline follows; false when the point lies inside the
// cells or over another worksheet window (nothing to scroll).
bool DragDropScrollStep(const PaneGeometry& g, int x, int y);
// The release: the cells are moved (copied with Ctrl) to where the outline
// stands, in whichever window that is; 0 or the message of the refusal,
// which the panel shows.
ErrCode DragDropDrop(const PaneGeometry& g, int x, int y, bool copy);
// Puts the cells down where they were (Escape, a lost capture).
void DragDropAbandon();
// Where the outline stands now (for the screen and tests).
RangeRecord DragDropTarget();

// The recorder's keywords of a drop.
constexpr int kMacroDragCopy = 3730;
constexpr int kMacroDragMove = 3731;
// ...and of the room made for whole columns or rows and the columns or
// rows they left.
constexpr int kMacroColumnsInsert = 3877;
constexpr int kMacroRowsInsert = 3878;
constexpr int kMacroColumnsDelete = 3982;
constexpr int kMacroRowsDelete = 3983;
// The question asked before a drop overwrites cells.
constexpr uint16_t kTextDropOverwrite = 6990;
