// The wiring of the charts and graphics placed on sheets: a chart frame's
// contents drawn by the layer's drawing of one object, the graphic's state
// byte it reads, and the dialog templates' name of the active chart
// object.
#include "app/wiring_parts.h"

#include "charts/drawlayer/chart/chartobj.h"
#include "charts/drawlayer/chart/graphic.h"
#include "charts/drawlayer/chart/inchart.h"
#include "charts/drawlayer/core/draw.h"
#include "print/graphics.h"

namespace wiring {

void WireDrawChart() {
    DrawHooks draw = DrawHooksGet();
    draw.graphicPlay = [](void* graphic, int flags) {
        auto* g = static_cast<FmtGraphic*>(graphic);
        ChartLayerObjectsDraw(g, g->object, flags);
    };
    draw.graphicState = [](void* graphic) -> uint8_t* {
        GraphicFields* f = GraphicFieldsOf(static_cast<FmtGraphic*>(graphic));
        return f != nullptr ? &f->state : nullptr;
    };
    DrawHooksSet(draw);

    g_dialogs.chartActiveName = ChartActiveName;
    DlgHooksSet(g_dialogs);
}

}  // namespace wiring
