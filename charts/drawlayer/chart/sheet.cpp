/*
 * Reports the active pane's sheet and the size of its cell area, and clears the selection of a
 * sheet's objects. Both queries select the active pane first, because they read the shared current
 * pane geometry.
 */
#include "charts/drawlayer/chart/sheet.h"

#include <algorithm>

#include "charts/drawlayer/mouse/select.h"
#include "display/objects/objects.h"
#include "display/paint/geometry.h"
#include "display/services/paneview.h"

void ChartLayerDeselectAll(SheetObjectHeader* header) {
    if (header == nullptr) return;
    // The layer's own deselection redraws the handles of the active sheet.
    if (header->sheet == ChartLayerActiveSheet()) DrawLayerDeselectAll();
    // Bit 0 of state marks a selected object; the other bits are kept.
    for (DrawObject* o = header->first; o != nullptr; o = o->next) o->state &= static_cast<uint8_t>(~1);
}

int ChartLayerActiveSheet() {
    PaneGeometrySelectActive();
    return PaneGeometryCurrent().sheet;
}

void ChartLayerVisibleArea(int* left, int* top, int* right, int* bottom) {
    PaneGeometrySelectActive();
    const PaneGeometry& g = PaneGeometryCurrent();
    PaneLayout l;
    PaneLayoutCompute(g, &l);
    *left = 0;
    *top = 0;
    *right = std::max<int>(0, l.cells.right - l.cells.left);
    *bottom = std::max<int>(0, l.cells.bottom - l.cells.top);
}
