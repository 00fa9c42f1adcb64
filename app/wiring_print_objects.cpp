// The wiring of drawn objects on printed pages: the page renderer hands
// each area's cells to the drawing layer's region painter, which draws the
// objects over them in the output geometry (the print module's column
// widths, row heights and zoom), and measures a chart printed alone in the
// same units. Objects keep their place on the screen: measuring for the
// page leaves their layer boxes as they were.
#include "app/wiring_parts.h"

#include <algorithm>

#include "charts/drawlayer/chart/place.h"
#include "charts/drawlayer/core/anchor.h"
#include "charts/drawlayer/core/context.h"
#include "charts/drawlayer/core/draw.h"
#include "model/views/collayout.h"
#include "print/printjob.h"
#include "print/render.h"

namespace wiring {

namespace {

constexpr int kDefaultWidthChars = 9;

// The column widths the page renderer prints with.
int PrintColumnChars(int sheet, int column) {
    ColumnLayout v;
    if (column < 0 || column > 255) return 0;
    if (!ColumnLayoutOf(0, sheet, &v) || v.widths == nullptr) return kDefaultWidthChars;
    return v.widths[column];
}

DrawRegion RegionOf(const PrintObjectArea& area) {
    DrawRegion r;
    r.output = true;
    r.sheet = area.sheet;
    r.originRow = area.originRow;
    r.originColumn = area.originColumn;
    r.firstRow = area.firstRow;
    r.lastRow = area.lastRow;
    r.firstColumn = area.firstColumn;
    r.lastColumn = area.lastColumn;
    r.pixelX = area.x;
    r.pixelY = area.y;
    r.zoom = area.zoom;
    return r;
}

void AreaDraw(SheetObjectHeader* list, const PrintObjectArea& area, int flags) {
    DrawObjectsInRegion(list, RegionOf(area), flags);
}

bool ObjectBox(SheetObjectHeader* list, DrawObject* object, const PrintObjectArea& area, int* left, int* top,
               int* right, int* bottom) {
    if (list == nullptr || object == nullptr) return false;
    DrawRegion& region = DrawCurrentRegion();
    const DrawRegion saved = region;
    int16_t screenBox[4];
    std::copy(std::begin(object->layerBox), std::end(object->layerBox), screenBox);
    region = RegionOf(area);
    region.pixelX = region.pixelY = 0;
    LayerContextPush();
    LayerCurrent().objectList = list;
    DrawObjLayerBox(list, object);
    const int16_t* b = object->layerBox;
    const bool measured = b[2] > b[0] || b[3] > b[1];
    if (measured) {
        *left = b[0];
        *top = b[1];
        *right = b[2];
        *bottom = b[3];
    }
    LayerContextPop();
    std::copy(std::begin(screenBox), std::end(screenBox), object->layerBox);
    region = saved;
    return measured;
}

}  // namespace

void WirePrintObjects() {
    PrintObjectHooks hooks;
    hooks.draw = AreaDraw;
    hooks.box = ObjectBox;
    hooks.replace = [] { DrawObjRefreshSheets(1); };
    PrintObjectHooksSet(hooks);

    // Printed objects stand on the cells as the page renderer prints them.
    DrawOutputGeometry output;
    output.scaleByZoom = ScaleByZoom;
    output.columnWidthChars = PrintColumnChars;
    output.rowHeight = RowHeight;
    DrawOutputGeometrySet(output);
}

}  // namespace wiring
