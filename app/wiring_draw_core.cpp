// The wiring of the drawing layer's core: the pane paint draws a sheet's
// drawn objects, the output geometry takes the print module's zoom, drawn
// graphics are the formatting module's records, and a chart object made
// from record bytes gets a fresh layer context and what shows its graphic.
#include "app/wiring_parts.h"

#include "charts/drawlayer/chart/chartobj.h"
#include "charts/drawlayer/chart/graphic.h"
#include "charts/drawlayer/chart/place.h"
#include "charts/drawlayer/core/anchor.h"
#include "charts/drawlayer/core/context.h"
#include "charts/drawlayer/core/draw.h"
#include "charts/drawlayer/core/find.h"
#include "display/objects/record.h"
#include "display/paint/geometry.h"
#include "model/views/collayout.h"
#include "display/state/hooks.h"
#include "print/graphics.h"
#include "platform/gdi/gdi.h"
#include "print/printjob.h"

namespace wiring {

void WireDrawCore() {
    DisplayHooks display = DisplayHooksGet();
    display.drawnObjectsPaint = DrawLayerPaneObjectsPaint;
    DisplayHooksSet(display);

    DrawOutputGeometry output;
    output.scaleByZoom = ScaleByZoom;
    // The sheet's own widths: no pane need show it.
    output.columnWidthChars = [](int sheet, int column) {
        ColumnLayout v;
        if (column < 0 || column > 255 || !ColumnLayoutOf(0, sheet, &v) || v.widths == nullptr) return kColumnWidthStandard;
        return static_cast<int>(v.widths[column]);
    };
    DrawOutputGeometrySet(output);

    DrawHooks draw = DrawHooksGet();
    draw.graphicType = [](const void* graphic) { return static_cast<int>(static_cast<const FmtGraphic*>(graphic)->kind); };
    draw.graphicFlags = [](void* graphic) { return &static_cast<FmtGraphic*>(graphic)->flags; };
    draw.graphicName = [](void* graphic) { return static_cast<FmtGraphic*>(graphic)->name; };
    draw.graphicHandle = [](void* graphic) { return &static_cast<FmtGraphic*>(graphic)->handle; };
    // Bitmaps are GDI objects; metafiles go with the picture code.
    draw.pictureDelete = [](uint16_t handle, int which) {
        if (which == 118 || which == 119) DeleteObject(static_cast<HGDIOBJ>(handle));
    };
    DrawHooksSet(draw);

    DrawObjDeleteRoutineSet([](SheetObjectHeader* layer, DrawObject* object) { return FmtDrawLinkDelete(layer, object); });

    DrawRecordHooks record;
    record.chartContextNew = LayerContextAllocFor;
    DrawRecordHooksSet(record);

    // A graphic read from a companion sits over its range until its frame
    // is made there; a frame read whole shows its graphic as one dragged
    // out does.
    FmtGraphicHooks graphics;
    graphics.range = [](FmtGraphic* graphic) -> RangeRect* {
        GraphicFields* f = GraphicFieldsOf(graphic);
        return f != nullptr ? &f->range : nullptr;
    };
    // Made while a file loads, when no pane may show it yet: measured in the
    // output geometry, which needs none. Both corners follow their cells,
    // so the frame shows over them on any pane.
    graphics.frameFromRange = [](FmtGraphic* graphic) {
        const DrawRegion saved = DrawCurrentRegion();
        DrawCurrentRegion() = DrawRegion{};
        DrawCurrentRegion().output = true;
        const int answer = DrawChartFromRange(graphic);
        DrawCurrentRegion() = saved;
        return answer;
    };
    graphics.chartObjectMade = [](DrawObject* object, FmtGraphic* graphic) {
        ChartObjectFieldsDrop(object);
        return ChartObjectFieldsMake(object, graphic);
    };
    graphics.chartObjectGone = ChartObjectFieldsDrop;
    graphics.graphicMade = [](FmtGraphic* graphic) { GraphicFieldsDrop(graphic); };
    FmtGraphicHooksSet(graphics);
}

}  // namespace wiring
