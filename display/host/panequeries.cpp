/*
 * Answers the module's questions about the sheet panes: how far a page step goes, where the cell
 * pointer stands on the classic character screen, and how far it is from the pane's corner. The
 * queries take a pane's geometry, lay it out in pixels and convert the result. Those that first
 * scroll the pointer into view do so on a copy of the geometry. Their return value says whether
 * the question was answered; the result itself goes through the out pointers.
 */
#include "display/host/panequeries.h"

#include "display/host/hoststate.h"
#include "display/services/paneview.h"
#include "display/windows/sheetwin.h"
#include "model/attrs/fonttable.h"

namespace {

int Clamp(int v, int low, int high) { return v < low ? low : v > high ? high : v; }

// The active pane's geometry and its layout.
const PaneGeometry& ActivePane(PaneLayout* layout) {
    PaneGeometrySelectActive();
    const PaneGeometry& g = PaneGeometryCurrent();
    PaneLayoutCompute(g, layout);
    return g;
}

}  // namespace

// Walks from start while the summed sizes fit into limit, with a step of 1 or -1. With sizes of
// 20, limit 50 and start 10, step 1 counts items 10 and 11 and answers 12; step -1 counts 9 and 8
// and answers 8.
int PaneStepExtent(const PaneGeometry& g, PaneSizeFn size, int limit, int start, int step, int low, int high) {
    if (step == 0 || size == nullptr) return Clamp(start, low, high);
    // Going back, the item at start is not passed over, so the sum begins with the one before it.
    int i = step < 0 ? start - 1 : start;
    int moved = 0;
    int total = 0;
    while (low <= i && i <= high) {
        total += size(g, i);
        // The moved test lets the first item through even when it alone exceeds the limit, so that
        // paging cannot get stuck on an oversized row or column.
        if (total > limit && moved != 0) break;
        moved += step;
        i += step;
    }
    return Clamp(start + moved, low, high);
}

int PagePixelColumns(int flag, int direction, int* out) {
    if (flag != 0 || out == nullptr) return 0;
    PaneLayout l;
    const PaneGeometry& g = ActivePane(&l);
    *out = PaneStepExtent(g, ColWidthPixels, l.cells.right - l.scrollLeft, g.leftColumn, direction, 0, kMaxColumn);
    return 1;
}

int PagePixelRows(int flag, int direction, int* outTop, int* outPointerRow) {
    if (flag != 0 || outTop == nullptr || outPointerRow == nullptr) return 0;
    PaneLayout l;
    const PaneGeometry& g = ActivePane(&l);
    int height = l.cells.bottom - l.scrollTop;
    // The upper bound is kSheetRows here, so that a step off the end of the sheet shows as a top
    // above kMaxRow; the top row then stays where it is.
    int top = PaneStepExtent(g, RowHeightPixels, height, g.topRow, direction, 0, kSheetRows);
    *outTop = top > kMaxRow ? g.topRow : top;
    // A negative pointer row means the pointer has no row here, so the step starts from the top
    // row.
    int pointer = g.pointerRow < 0 ? g.topRow : g.pointerRow;
    *outPointerRow = PaneStepExtent(g, RowHeightPixels, height, pointer, direction, 0, kMaxRow);
    return 1;
}

// The copy is first laid out to show the pointer, so the test is about the pane as it would then
// stand.
int PointerAtTopLeft(int flag, int* out) {
    if (flag != 0 || out == nullptr) return 0;
    PaneGeometrySelectActive();
    PaneGeometry g = PaneGeometryCurrent();
    PaneColumnsLayout(&g, g.pointerColumn);
    PaneRowsLayout(&g, g.pointerRow);
    *out = g.pointerColumn == g.leftColumn && g.pointerRow == g.topRow ? 1 : 0;
    return 1;
}

namespace {

// The active pane scrolled to show its pointer, and its layout.
PaneGeometry PointerShown(bool columns, bool rows, PaneLayout* layout) {
    // A negative pointer column or row is not scrolled to. The caller gets the adjusted copy and
    // the layout that matches it.
    PaneGeometrySelectActive();
    PaneGeometry g = PaneGeometryCurrent();
    if (columns && g.pointerColumn >= 0) PaneColumnsLayout(&g, g.pointerColumn);
    if (rows && g.pointerRow >= 0) PaneRowsLayout(&g, g.pointerRow);
    PaneLayoutCompute(g, layout);
    return g;
}

// The character cell of the current window's sheet area, in pixels (8 by
// 16 when there is no window).
int CharCell(bool height) {
    SheetWindowRecord* r = WindowCurrent();
    int size = r == nullptr || r->children == nullptr ? 0 : height ? r->children->charHeight : r->children->charWidth;
    // A size of 0 or less, as from a window not yet measured, also falls back; the callers divide
    // by this value.
    return size > 0 ? size : height ? 16 : 8;
}

}  // namespace

int PointerRowLines(int flag, int* out) {
    if (flag != 0 || out == nullptr) return 0;
    PaneLayout l;
    PaneGeometry g = PointerShown(false, true, &l);
    int slot = PaneRowSlot(l, g.pointerRow);
    int top = slot >= 0 ? l.rowY[static_cast<size_t>(slot)] : l.cells.top;
    // A row drawn at 200 in an area that starts at 40 gives 160 / 16 - 1 = 9 lines. A row without
    // a slot counts as the top and ends up as 1.
    int lines = (top - l.cells.top) / CharCell(true) - 1;
    *out = lines < 1 ? 1 : lines;
    return 1;
}

int PointerColumnChars(int flag, int* out) {
    if (flag != 0 || out == nullptr) return 0;
    PaneLayout l;
    PaneGeometry g = PointerShown(true, false, &l);
    int slot = PaneColumnSlot(l, g.pointerColumn);
    int left = slot >= 0 ? l.colX[static_cast<size_t>(slot)] : l.cells.left;
    int chars = (left - l.cells.left) / CharCell(false) - 4;
    // A screen width of 80 allows at most 71; on a very narrow screen the bound is held at 1, so
    // that it does not fall below the lower one.
    int high = FmtHost().screenWidth - 9;
    *out = Clamp(chars, 1, high < 1 ? 1 : high);
    return 1;
}

int PointerOffsetInPane(int pane, int flag, int* outColumn, int* outRow) {
    if (FmtHost().addinId == 0 || flag != 0 || outColumn == nullptr || outRow == nullptr) return 0;
    SheetWindowRecord* r = WindowCurrent();
    PaneGeometry g;
    if (r == nullptr || !PaneGeometryFor(r, pane, &g)) return 0;
    // The sheet current at this point is selected again after the two layouts; a negative number
    // means there is none to go back to.
    int previous = FmtCurrentSheet();
    if (g.pointerColumn >= 0) PaneColumnsLayout(&g, g.pointerColumn);
    if (g.pointerRow >= 0) PaneRowsLayout(&g, g.pointerRow);
    *outColumn = g.leftColumn - g.pointerColumn;
    *outRow = g.topRow - g.pointerRow;
    if (previous >= 0) FmtSheetSelect(previous);
    return 1;
}
