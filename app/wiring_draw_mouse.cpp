// The wiring of the drawing layer's mouse side: the sheet area hands its
// presses, moves and cursor requests to the layer first and tells it when
// it painted; the keys ask whether drawn objects are selected; opening a
// file clears the selection; the Tools menu's drawing items and the
// arranging items choose tools and run layer commands; the display's start
// makes the layer's windows. What the mouse side hands over to the editing
// side (its LayerMouseHooks) is wired with that side.
#include "app/wiring_parts.h"
#include "charts/drawlayer/core/context.h"
#include "charts/drawlayer/mouse/commands.h"
#include "charts/drawlayer/mouse/feedback.h"
#include "charts/drawlayer/mouse/select.h"
#include "charts/drawlayer/mouse/windows.h"
#include "commands/glue/framemethod.h"
#include "display/host/calls.h"
#include "frame/keys/hooks.h"

namespace wiring {

namespace {

void (*g_prepareBefore)() = nullptr;

// The display's start prepares the layer: whatever was installed before,
// then the layer's windows (again after a restart, when the frame that
// held them is gone).
void PrepareLayer() {
    if (g_prepareBefore != nullptr) g_prepareBefore();
    if (!IsWindow(LayerEditWindow())) DrawLayerWindowsInit(AppFrameWindow(), AppInstance, ResLibHandle());
}

}  // namespace

void WireDrawMouse() {
    DisplayHooks display = DisplayHooksGet();
    display.layerMouse = LayerMouseMessage;
    display.layerSetCursor = [](int x, int y) { return LayerMouseEvent(0, kLayerEventMove, x, y, 0); };
    display.layerPainted = LayerMarksRepaint;
    DisplayHooksSet(display);
    KeyHooks keys = KeyHooksGet();
    keys.drawnObjectsSelected = LayerObjectsSelected;
    KeyHooksSet(keys);
    g_fileOpen.clearDrawSelection = DrawLayerDeselectAll;
    FileSetOpenHooks(g_fileOpen);
    FrameDrawLayerActionSet(DrawMenuAction);
    // The layer's bracket shows the selection through the mouse side.
    LayerHooks& layer = LayerHooksGet();
    layer.selectionChanged = LayerSelectionChanged;
    layer.selectionRefresh = LayerSelectionRefresh;
    layer.promptClear = DrawPromptClear;
    layer.selectionRect = DrawSelectionRect;
    // What a press, a drag and the layer commands do to the selection,
    // and what activating an object does, are the editing side's wiring.
    FmtHostCalls& calls = FmtHostCallsGet();
    if (calls.drawLayerPrepare != PrepareLayer) g_prepareBefore = calls.drawLayerPrepare;
    calls.drawLayerPrepare = PrepareLayer;
}

}  // namespace wiring
