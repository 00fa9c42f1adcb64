#include "display/host/panequeries.h"

#include "display/services/paneview.h"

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

int PaneStepExtent(const PaneGeometry& g, PaneSizeFn size, int limit, int start, int step, int low, int high) {
    if (step == 0 || size == nullptr) return Clamp(start, low, high);
    int i = step < 0 ? start - 1 : start;
    int moved = 0;
    int total = 0;
    while (low <= i && i <= high) {
        total += size(g, i);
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
    int top = PaneStepExtent(g, RowHeightPixels, height, g.topRow, direction, 0, kSheetRows);
    *outTop = top > kMaxRow ? g.topRow : top;
    int pointer = g.pointerRow < 0 ? g.topRow : g.pointerRow;
    *outPointerRow = PaneStepExtent(g, RowHeightPixels, height, pointer, direction, 0, kMaxRow);
    return 1;
}

int PointerAtTopLeft(int flag, int* out) {
    if (flag != 0 || out == nullptr) return 0;
    PaneGeometrySelectActive();
    PaneGeometry g = PaneGeometryCurrent();
    PaneColumnsLayout(&g, g.pointerColumn);
    PaneRowsLayout(&g, g.pointerRow);
    *out = g.pointerColumn == g.leftColumn && g.pointerRow == g.topRow ? 1 : 0;
    return 1;
}
