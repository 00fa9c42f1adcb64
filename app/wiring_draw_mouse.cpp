// The wiring of the drawing layer's mouse side: the sheet area hands its
// presses, moves and cursor requests to the layer first and tells it when
// it painted; the keys ask whether drawn objects are selected; opening a
// file clears the selection; the Tools menu's drawing items and the
// arranging items choose tools and run layer commands; the display's start
// makes the layer's windows.
#include "app/wiring_parts.h"
#include "charts/drawlayer/chart/chartobj.h"
#include "charts/drawlayer/core/context.h"
#include "charts/drawlayer/edit/arrange.h"
#include "charts/drawlayer/edit/props.h"
#include "charts/drawlayer/edit/textedit.h"
#include "charts/drawlayer/mouse/commands.h"
#include "charts/drawlayer/mouse/feedback.h"
#include "charts/drawlayer/mouse/hooks.h"
#include "charts/drawlayer/mouse/track.h"
#include "display/windows/sheetwin.h"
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

HWND ActiveArea() {
    SheetWindowRecord* r = WindowCurrent();
    return r != nullptr && r->children != nullptr ? r->children->area : 0;
}

// A move or resize of the selection follows the mouse in the layer's
// tracking loop, its constraints measured from the arranging side's
// anchor, sizes and bounds.
int ArrangeTrack(int16_t* x, int16_t* y, uint16_t mode) {
    const ::ArrangeTrack& a = ArrangeTrackGet();
    TrackState& t = TrackStateCurrent();
    t.anchorX = a.anchorX;
    t.anchorY = a.anchorY;
    t.sizeW = a.sizeX;
    t.sizeH = a.sizeY;
    t.boundsX1 = a.leastX;
    t.boundsY1 = a.leastY;
    t.boundsX2 = a.greatestX;
    t.boundsY2 = a.greatestY;
    return DrawTrack(0, x, y, DrawTransformTrack, 1, &mode);
}

void ActivateByKind(DrawObject* object, int byClick) {
    if (object == nullptr) return;
    if (object->kind == kDrawKindChart) {
        ChartObjectActivate(object, byClick);
    } else if (object->kind == kDrawKindTextObject) {
        LayerTextObjectActivate(object, byClick ? 1 : 0);
    }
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
    // What a press, a drag and the layer commands do to the selection is
    // the arranging side's; activating an object is its kind's.
    LayerMouseHooks mouse = LayerMouseHooksGet();
    mouse.startDrag = [](int handle, DrawObject*) { LayerStartDrag(handle); };
    mouse.command = [](int code, int flag) { LayerArrangeCommand(code, flag); };
    mouse.commandState = [](int) {
        return (SelectionCaps(2) & 0xFFFFu) | ((SelectionCaps(1) | 0x0001u) << 16);
    };
    mouse.activate = ActivateByKind;
    mouse.editEnd = [](DrawObject* keep) { LayerEditEnd(keep); };
    mouse.transformFromPoint = TransformFromPoint;
    mouse.transformPoint = [](int x, int y, int* outX, int* outY) {
        int32_t ox = x, oy = y;
        TransformPoint(PendingTransformGet(), x, y, &ox, &oy);
        *outX = ox;
        *outY = oy;
    };
    mouse.takesTransform = ObjTakesTransform;
    mouse.transformKind = TransformModeGet;
    LayerMouseHooksSet(mouse);
    ArrangeTrackFnSet(ArrangeTrack);
    ArrangeAreaFnSet(ActiveArea);
    FmtHostCalls& calls = FmtHostCallsGet();
    if (calls.drawLayerPrepare != PrepareLayer) g_prepareBefore = calls.drawLayerPrepare;
    calls.drawLayerPrepare = PrepareLayer;
}

}  // namespace wiring
