// The sheet display's paint of a pane hands the drawing layer the pane's
// DC after the cells: the objects of the pane's sheet are drawn over them,
// back to front, through the screen device, limited to what the paint
// must redraw.
#include <algorithm>

#include "charts/drawlayer/core/anchor.h"
#include "charts/drawlayer/core/context.h"
#include "charts/drawlayer/core/draw.h"
#include "charts/drawlayer/core/kinds.h"
#include "display/device/device.h"
#include "display/device/screen.h"
#include "display/paint/geometry.h"
#include "display/paint/paintctx.h"

// Saves the device, its state, the attributes, the current region and the page size, sets them up
// for the pane, walks the sheet's list and then puts the saved values back. dc is only tested for
// null; the drawing goes through GfxDevice(). The early returns all come before the first change,
// so they have nothing to undo.
void DrawLayerPaneObjectsPaint(HDC dc, const PaneGeometry& pane, const RECT& dirty) {
    SheetObjectHeader* list = SheetObjectList(pane.sheet);
    if (dc == 0 || list == nullptr || list->first == nullptr) return;
    PaneLayout l;
    PaneLayoutCompute(pane, &l);
    // The paint area is the dirty rectangle cut to the scrolled cells: with dirty.left 0 and
    // scrollLeft 40 it starts at 40. When the two do not meet, right ends up at or below left, or
    // bottom at or below top, and nothing is drawn.
    RECT area{std::max<LONG>(dirty.left, l.scrollLeft), std::max<LONG>(dirty.top, l.scrollTop),
              std::min(dirty.right, l.cells.right), std::min(dirty.bottom, l.cells.bottom)};
    if (area.right <= area.left || area.bottom <= area.top) return;

    // The device as the pane's painter left it comes back afterwards.
    const GfxDeviceVector savedVector = GfxDevice();
    const DevState savedState = Dev();
    const DrawAttrs savedAttrs = PaintAttrs();
    const DrawRegion savedRegion = DrawCurrentRegion();
    const int16_t savedWidth = Paint().pageWidth, savedHeight = Paint().pageHeight;
    Paint().pageWidth = static_cast<int16_t>(l.cells.right);
    Paint().pageHeight = static_cast<int16_t>(l.cells.bottom);
    GfxDeviceScreen();
    GfxDeviceAux();
    GfxDevice().reset();
    PaintAttrs() = DrawAttrs{};

    DrawScreenPaneSet(&pane);
    LayerContextPush();
    LayerState& layer = Layer();
    const int16_t savedFirstRow = layer.firstRow, savedFirstColumn = layer.firstColumn;
    // Inside an open update bracket the layer keeps its first row and column. Otherwise they must
    // be set before LayerViewGeometry runs, and the same test further down must see the same depth
    // to put them back.
    if (layer.updateDepth == 0) {
        layer.firstRow = static_cast<int16_t>(pane.topRow);
        layer.firstColumn = static_cast<int16_t>(pane.leftColumn);
    }
    LayerCurrent().objectList = list;
    LayerViewGeometry();
    DrawRegion& region = DrawCurrentRegion();
    const int rows = static_cast<int>(l.rows.size()), columns = static_cast<int>(l.columns.size());
    // The region reaches one row and column past the visible cells on each side, held to the
    // sheet: topRow 10 with 20 rows gives 9 to 30, and topRow 0 starts at 0.
    region.firstRow = std::max(pane.topRow - 1, 0);
    region.lastRow = std::min(pane.topRow + rows, 8191);
    region.firstColumn = std::max(pane.leftColumn - 1, 0);
    region.lastColumn = std::min(pane.leftColumn + columns, 255);
    region.sheet = pane.sheet;

    GfxDevice().clipSet(area.left, area.top, area.right, area.bottom);
    DrawPaintRectSet(&area);
    for (DrawObject* o = list->first; o != nullptr; o = o->next) {
        if (!DrawObjVisible(o)) continue;
        DrawObjLayerBox(list, o);
        if (DrawObjOutsidePaint(o)) continue;
        DrawObjDraw(o, kDrawFlagRedraw);
    }
    // area is a local, so its address is withdrawn before the function returns.
    DrawPaintRectSet(nullptr);

    if (layer.updateDepth == 0) {
        layer.firstRow = savedFirstRow;
        layer.firstColumn = savedFirstColumn;
    }
    LayerContextPop();
    DrawScreenPaneSet(nullptr);
    DrawCurrentRegion() = savedRegion;
    PaintAttrs() = savedAttrs;
    Dev() = savedState;
    GfxDevice() = savedVector;
    Paint().pageWidth = savedWidth;
    Paint().pageHeight = savedHeight;
    PaintClipRequest(0, 0, 32767, 32767);
}

// Draws with the caller's flags on whatever device and clip are already set, and swaps only the
// current region and the layer context. Unlike the pane paint it makes no outside test.
void DrawObjectsInRegion(SheetObjectHeader* list, const DrawRegion& region, int flags) {
    if (list == nullptr || list->first == nullptr) return;
    const DrawRegion saved = DrawCurrentRegion();
    DrawCurrentRegion() = region;
    LayerContextPush();
    LayerCurrent().objectList = list;
    for (DrawObject* o = list->first; o != nullptr; o = o->next) {
        if (!DrawObjVisible(o)) continue;
        DrawObjDraw(o, flags);
    }
    LayerContextPop();
    DrawCurrentRegion() = saved;
}
