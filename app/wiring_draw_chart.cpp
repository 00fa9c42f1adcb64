// The wiring of the charts and graphics placed on sheets: a chart frame's
// contents drawn by the layer's drawing of one object, the graphic's state
// byte it reads, the chart tool's press, the activation of a selected
// frame and the presses inside one being edited, and the dialog templates'
// name of the active chart object.
#include "app/wiring_parts.h"

#include <cstdlib>


#include "charts/drawlayer/chart/chartmouse.h"
#include "charts/drawlayer/chart/chartobj.h"
#include "charts/drawlayer/chart/graphic.h"
#include "charts/drawlayer/chart/inchart.h"
#include "charts/drawlayer/core/anchor.h"
#include "charts/drawlayer/core/draw.h"
#include "charts/drawlayer/mouse/hooks.h"
#include "display/device/device.h"
#include "display/objects/objects.h"
#include "print/graphics.h"

namespace wiring {

namespace {

void (*g_activateBefore)(DrawObject*, int) = nullptr;
int (*g_pressBefore)() = nullptr;

// A frame is this part's to activate; any other object goes on to what
// was installed before (buttons and text blocks).
void Activate(DrawObject* object, int byClick) {
    ChartFrameActivate(object, byClick);
    if (object != nullptr && object->kind != kDrawKindChart && g_activateBefore != nullptr)
        g_activateBefore(object, byClick);
}

int Press() { return ChartFramePress() || (g_pressBefore != nullptr && g_pressBefore()) ? 1 : 0; }

}  // namespace

void WireDrawChart() {
    // The layer's other parts activate buttons and text blocks; a chart
    // frame is this part's.
    // Installed again at every start: what came before is kept only when
    // it is not these.
    LayerMouseHooks mouse = LayerMouseHooksGet();
    if (mouse.activate != Activate) g_activateBefore = mouse.activate;
    if (mouse.chartPress != Press) g_pressBefore = mouse.chartPress;
    mouse.chartFrame = ChartFrameToolPress;
    mouse.activate = Activate;
    mouse.chartPress = Press;
    LayerMouseHooksSet(mouse);

    DrawHooks draw = DrawHooksGet();
    draw.graphicPlay = [](void* graphic, int flags) {
        auto* g = static_cast<FmtGraphic*>(graphic);
        // On a page or a picture the frame (mapped onto the 4,095 square
        // by the caller) has other pixels than on the screen its chart was
        // laid out for: its texts scale with it.
        auto* frame = static_cast<DrawObject*>(g->object);
        const int screenHeight = frame != nullptr ? frame->layerBox[3] - frame->layerBox[1] : 0;
        if (DrawCurrentRegion().output && screenHeight > 0)
            ChartLayerTextScaleSet(std::abs(DeviceVectorLength(0, 4095)), screenHeight);
        ChartLayerObjectsDraw(g, g->object, flags);
        ChartLayerTextScaleSet(0, 0);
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
