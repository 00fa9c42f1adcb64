/*
 * Reads the active pane's sheet and visible cell area for the placing code, selecting that pane's
 * geometry before each reading, and clears bit 0, the selection, across a sheet's objects.
 */
#include "charts/drawlayer/chart/needs_layer.h"

#include <algorithm>

#include "display/objects/objects.h"
#include "display/paint/geometry.h"
#include "display/services/paneview.h"
#include "core/memory/farmem.h"
#include "platform/kernel/memory.h"

void NeedsDeselectAll(SheetObjectHeader* header) {
    if (header == nullptr) return;
    for (DrawObject* o = header->first; o != nullptr; o = o->next) o->state &= static_cast<uint8_t>(~1);
}

int NeedsLayerFontsMarkUsed(int, int) { return 0; }

int NeedsActiveSheet() {
    PaneGeometrySelectActive();
    return PaneGeometryCurrent().sheet;
}

// Cells from 40 to 640 across come out as 0 to 600; a negative extent becomes 0.
void NeedsVisibleArea(int* left, int* top, int* right, int* bottom) {
    PaneGeometrySelectActive();
    const PaneGeometry& g = PaneGeometryCurrent();
    PaneLayout l;
    PaneLayoutCompute(g, &l);
    *left = 0;
    *top = 0;
    *right = std::max<int>(0, l.cells.right - l.cells.left);
    *bottom = std::max<int>(0, l.cells.bottom - l.cells.top);
}
