// The sheet view services the windows need: the geometry of a pane built
// from the display state (for the painter and the mouse), the sheet area's
// paint, the conversion of a pixel to the column or row under it, the pane
// mouse handling as far as a press that moves the cell pointer, and the
// idle display update that repaints panes of changed sheets.
#pragma once

#include "display/paint/geometry.h"
#include "display/windows/sheetwin.h"
#include "platform/types.h"

// A selection the mouse made on the frame (whole columns, rows) is recorded
// as the selection command's line: the range and the pointer's cell.
constexpr int kMacroSelectRange = 3797;

// Message 2094 of the sheet area and the bars: may the control be used now.
constexpr UINT kMsgControlUsable = 2094;

// The geometry of a pane of a window from its display state; false when
// the pane is not in use or the window has no sheet area.
bool PaneGeometryFor(SheetWindowRecord* record, int pane, PaneGeometry* out);
// Paints every pane of a worksheet window into dc within its update
// rectangle (the whole area when none is pending).
void SheetAreaPaintDefault(SheetWindowRecord* record, HDC dc);
// A mouse message of the sheet area, in the sheet area's client
// coordinates (those of the pane geometry). A left press in the cells
// moves the pointer (Shift: extends the selection to the cell, Ctrl: adds
// a range) and, while the button is held, the mouse drags the selection.
// A press in the other pane of a split makes that pane active first; one
// on the frozen titles leaves the pointer where it is. On the frame, a
// press at the border between two column letters or row numbers drags the
// border: the column's width (in whole characters; narrower than one it is
// hidden) or the row's height (in points) is set where the button comes
// up; a double click on a row border fits the row to its entries. A press
// on the border of the selection drags its cells (display/mouse/dragdrop.h),
// one on its corner handle drags the selection's far corner.
void PaneMouseMessage(SheetWindowRecord* record, UINT msg, WPARAM keys, int x, int y);
// A mouse message of the sheet area while a range is pointed for a field
// of a page: a left press in the cells moves the cell pointer there, and
// while the button is held the pointer follows the mouse. The selection is
// left alone; the caller anchors and reads the range pointed at.
enum class PanePoint { kNone, kPressed, kMoved };
PanePoint PanePointMouse(SheetWindowRecord* record, UINT msg, WPARAM keys, int x, int y);
// The cursor a point of the sheet area asks for beyond the program's own:
// the drag-and-drop cursors over the selection's border and while cells
// are dragged, the resize lines over a border between column letters or
// row numbers, the arrow over frozen titles; 0 elsewhere.
HCURSOR PaneCursorAt(SheetWindowRecord* record, int x, int y);
// The sheet area's timer: while a drag is held beyond the cells the pane
// scrolls on by one row or column at each tick.
void PaneMouseTimer(SheetWindowRecord* record, UINT id);

// Shows a pane whose top row or left column moved (by a scroll bar) from
// where `before` had it: the pixels that stay on the screen are moved and
// only the strip that comes into view is painted, when the pane is the
// window's only one and nothing else waits to be painted; otherwise the
// sheet area is invalidated as a whole.
void PaneScrollShow(SheetWindowRecord* record, int pane, const PaneGeometry& before);

// A key that moves the cell pointer, shown without painting the whole
// sheet area: Begin notes the active pane as it stands before the move,
// Show (after the move and the view update) invalidates only the old and
// the new pointer cell with their column letters and row numbers, when the
// window has one pane that did not scroll and no block is selected before
// or after; anything else invalidates the sheet area as a whole.
void PanePointerMoveBegin();
void PanePointerMoveShow();
// The window update's side of the same: whatever moved the pointer or the
// pane's corner since the screen last showed the active pane (a jump by
// Go To, a macro's keys, a command that sets the pointer) is invalidated
// as a key's move would be: the two pointer cells with their letters and
// numbers when the pane kept its corner, else the whole sheet area.
void PaneShownFollow();

// The current pane's geometry for the conversions below.
void PaneGeometrySelectActive();
const PaneGeometry& PaneGeometryCurrent();
// The column under x in the current pane (256 beyond the last) and the row
// under y (8192 beyond the last); a point left of or above the cells gives
// the one before the first shown. The remainders say where inside.
int ScrollColToPixel(int x);
int ScrollRowToPixel(int y);
struct PixelRemainders {
    int colInside = 0;
    int colToEdge = 0;
    int rowInside = 0;
    int rowToEdge = 0;
};
const PixelRemainders& PixelRemaindersLast();
// The same over an explicit layout.
int ColumnAtPixel(const PaneLayout& layout, int x, int* inside, int* toEdge);
int RowAtPixel(const PaneLayout& layout, int y, int* inside, int* toEdge);

// The idle update: in every pane of every worksheet window that shows a
// changed sheet, invalidates what the changed cells cover on the screen
// (the whole pane when the sheet changed as a whole), then empties the
// model's changed-cell map and changed-sheet bits. 1 when something was
// invalidated.
int IdleDisplayUpdate();
