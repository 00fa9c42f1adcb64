/*
 * Keeps one cell marked as the find match and adapts display calls to the hooks of range input.
 * FindMatchShow stores the cell and invalidates the sheet area; FindMatchPaint draws the mark
 * later, when a pane is painted. The hooks pass straight on to the view, pointer and cursor
 * functions.
 */
#include "display/services/modelviews.h"

#include "display/display.h"
#include "display/nav/viewstate.h"
#include "display/paint/geometry.h"
#include "display/state/state.h"
#include "display/state/updates.h"
#include "display/views.h"
#include "display/windows/sheetwin.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

namespace {

CellAddr g_match = kAddrNone;

bool SheetShown(int sheet) { return !SheetLockedInView(sheet); }

bool ColumnShown(int sheet, int column) {
    if (column < 0 || column > 255) return false;
    SheetView* v = SheetViewOf(0, sheet);
    // A sheet without a view counts the column as shown; otherwise width 0 means hidden.
    return !v || v->widths[column] != 0;
}

void ViewSave() { ViewStateSave(); }
void ViewRestore() { ViewStateReturn(); }

void PointerMove(CellAddr cell) {
    if (GotoCell(cell) == 0) SheetAreaInvalidateActive();
}

void PanelShow() { ViewUpdateRun(); }

void CursorSet(int kind) { CursorSetKind(static_cast<uint16_t>(kind)); }

}  // namespace

void FindMatchShow(CellAddr cell, uint16_t, uint16_t length) {
    if (length == 0) {
        // Tested before g_match is cleared, so clearing an absent mark causes no repaint.
        if (g_match != kAddrNone) SheetAreaInvalidateActive();
        g_match = kAddrNone;
        return;
    }
    g_match = cell;
    GotoCell(cell);
    SheetAreaInvalidateActive();
}

CellAddr FindMatchCell() { return g_match; }

void FindMatchPaint(HDC dc, const PaneGeometry& g, const PaneLayout& l, const RECT& dirty) {
    if (g_match == kAddrNone || AddrSheet(g_match) != g.sheet) return;
    RECT cell;
    if (!PaneCellRect(l, AddrColumn(g_match), AddrRow(g_match), &cell)) return;
    // Inside the pointer box, which keeps its two pixels.
    RECT inside{cell.left + 2, cell.top + 2, cell.right - 2, cell.bottom - 2};
    RECT shown;
    // Inverting twice restores the pixels, so only the part within dirty is touched.
    if (!IntersectRect(&shown, &inside, &dirty)) return;
    SaveDC(dc);
    // Drops the clip region, leaving shown as the bound; RestoreDC brings the caller's clip back.
    SelectClipRgn(dc, 0);
    InvertRect(dc, &shown);
    RestoreDC(dc, -1);
}

RangeInputHooks DisplayRangeInputHooks() {
    RangeInputHooks h;
    h.sheetShown = SheetShown;
    h.columnShown = ColumnShown;
    h.viewSave = ViewSave;
    h.viewRestore = ViewRestore;
    h.pointerMove = PointerMove;
    h.panelShow = PanelShow;
    h.cursorSet = CursorSet;
    return h;
}
