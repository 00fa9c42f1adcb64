// The wiring of the drawing layer's editing side: the undo of list changes
// and texts, the names of drawn objects, what the mouse side hands over
// (drags, the layer commands, properties, activations of buttons and text
// blocks, recorded lines, the tracked transform), the layer's windows for
// in-place editing, and the host services that add-ins use to make and
// manage drawn objects, entered each time the service table is set up.
#include "app/wiring_parts.h"

#include <cstdint>
#include <cstring>

#include "charts/drawlayer/chart/chartmouse.h"
#include "charts/drawlayer/core/find.h"
#include "charts/drawlayer/core/kinds.h"
#include "charts/drawlayer/edit/addinsvc.h"
#include "charts/drawlayer/edit/arrange.h"
#include "charts/drawlayer/edit/editundo.h"
#include "charts/drawlayer/edit/names.h"
#include "charts/drawlayer/edit/props.h"
#include "charts/drawlayer/edit/textedit.h"
#include "charts/drawlayer/mouse/feedback.h"
#include "charts/drawlayer/mouse/hit.h"
#include "charts/drawlayer/mouse/hooks.h"
#include "charts/drawlayer/mouse/track.h"
#include "charts/drawlayer/mouse/windows.h"
#include "display/state/panelerr.h"
#include "core/app/mainloop.h"
#include "display/windows/sheetwin.h"

namespace wiring {

namespace {

HWND SheetArea() {
    SheetWindowRecord* r = WindowCurrent();
    return r != nullptr && r->children != nullptr ? r->children->area : 0;
}

// A move or resize of the selection follows the mouse in the layer's
// tracking loop, its Shift and bounds constraints measured from the
// arranging side's anchor, sizes and bounds.
int ArrangeTrackLoop(int16_t* x, int16_t* y, uint16_t mode) {
    const ArrangeTrack& a = ArrangeTrackGet();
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

// The single object a click just selected, activated by its kind: a chart
// frame by the chart side (which also lets the active chart go when any
// other object is activated), a button by its click, a text block by a
// double click or as the text tool made it. An object that is merely the
// one selected (a single click on a text block, a rubber band, or again
// after its editing ended) stays selected.
void ActivateByKind(DrawObject* object, int byClick) {
    ChartFrameActivate(object, byClick);
    if (object == nullptr || object->kind != kDrawKindTextObject || (object->state & DrawState::kLocked) != 0) return;
    if (byClick != 0) LayerTextObjectActivate(object, 1);
}

// A property query over the selection, stored in out as the request's
// group wants it.
int PropertyQuery(uint32_t selector, void* out) {
    uint16_t id = static_cast<uint16_t>(selector >> 16);
    if (out == nullptr || PropGetCommon(selector) != 0) return -1;
    switch (id) {
    case PropGroup::kFont: {
        int16_t v = PropCommon();
        std::memcpy(out, &v, sizeof v);
        return 0;
    }
    case PropGroup::kAttributes:
        std::memcpy(out, PropAttrCommon(), kAttrItems);
        return 0;
    case PropGroup::kAnchoring:
        *static_cast<uint8_t*>(out) = static_cast<uint8_t>(PropCommon());
        return 0;
    case PropGroup::kButton:
        if ((selector & 0xFFFF) == 0) {
            int16_t v = PropCommon();
            std::memcpy(out, &v, sizeof v);
        } else {
            // The caller gets the common text itself.
            const char* text = PropCommonText();
            std::memcpy(out, &text, sizeof text);
        }
        return 0;
    default:
        return -1;
    }
}

int PropertyApply(int id, const void* source, const void* second) {
    PropValues& v = PropValuesGet();
    v = PropValues{};
    switch (id) {
    case PropGroup::kFont:
        if (source == nullptr || second == nullptr) return -1;
        std::memcpy(v.fontMask, source, kFontDescBytes);
        std::memcpy(v.fontValue, second, kFontDescBytes);
        break;
    case PropGroup::kAttributes:
        if (source == nullptr || second == nullptr) return -1;
        std::memcpy(v.attrMask, source, kAttrItems);
        std::memcpy(v.attrValue, second, kAttrItems);
        break;
    case PropGroup::kAnchoring:
        // The value itself, not a pointer to it.
        v.anchoring = static_cast<uint8_t>(reinterpret_cast<uintptr_t>(source) & 0xFF);
        break;
    case PropGroup::kButton:
        v.label = static_cast<const char*>(source);
        break;
    default:
        return -1;
    }
    ErrCode e = PropSetSelection(static_cast<uint16_t>(id), 1);
    if (e != kErrOk) PanelErrorPost(e);
    return e == kErrOk ? 0 : -1;
}

}  // namespace

void WireDrawEdit() {
    EditUndoRegister();
    DrawObjNameRoutineSet([](const DrawObject* object, char* out, int size) {
        if (out == nullptr || size <= 0) return;
        const char* name = object != nullptr ? DrawObjDisplayName(object) : "";
        size_t n = std::strlen(name);
        if (n > static_cast<size_t>(size - 1)) n = static_cast<size_t>(size - 1);
        std::memcpy(out, name, n);
        out[n] = 0;
    });
    LayerMouseHooks mouse = LayerMouseHooksGet();
    mouse.startDrag = [](int handle, DrawObject*) {
        const LayerPointer& press = LayerPointerCurrent();
        LayerStartDrag(handle, press.x, press.y);
    };
    mouse.command = [](int code, int flag) {
        if (ErrCode e = LayerArrangeCommand(code, flag)) PanelErrorPost(e);
    };
    mouse.commandState = [](int flags) { return SelectionCaps(flags == 0 ? 3 : flags); };
    mouse.propertyQuery = PropertyQuery;
    mouse.propertyApply = PropertyApply;
    mouse.activate = ActivateByKind;
    mouse.editEnd = [](DrawObject* except) { LayerEditEnd(except); };
    mouse.recordSelection = [](DrawObject* object, int mode) {
        LayerRecordSelection(object, static_cast<uint16_t>(mode));
    };
    mouse.recordMade = [](DrawObject* object) { LayerRecordCreated(object); };
    mouse.transformFromPoint = TransformFromPoint;
    mouse.transformPoint = PendingTransformPoint;
    mouse.takesTransform = ObjTakesTransform;
    mouse.transformKind = TransformModeGet;
    LayerMouseHooksSet(mouse);
    ArrangeTrackFnSet(ArrangeTrackLoop);
    ArrangeAreaFnSet(SheetArea);
    LayerEditFocusWatchSet(LayerEditFocusHookInstall);
    LayerEditWindowsSourceSet([] {
        LayerEditWindows w;
        w.buttonBase = LayerButtonBase();
        w.button = LayerButtonWindow();
        w.editBase = LayerEditBase();
        w.edit = LayerEditWindow();
        w.sheetArea = SheetArea();
        w.frame = AppFrameWindow();
        return w;
    });
    static void (*servicesBefore)() = nullptr;
    servicesBefore = g_addinHooks.installServices;
    g_addinHooks.installServices = [] {
        if (servicesBefore != nullptr) servicesBefore();
        DrawAddinServicesInstall();
    };
    DrawAddinServicesInstall();
}

}  // namespace wiring
