// Selection and mouse dispatch of the drawing layer.
#include "charts/drawlayer/mouse/select.h"

#include <algorithm>

#include "charts/drawlayer/mouse/commands.h"
#include "charts/drawlayer/mouse/feedback.h"
#include "charts/drawlayer/mouse/hit.h"
#include "charts/drawlayer/mouse/hooks.h"
#include "charts/drawlayer/core/anchor.h"
#include "charts/drawlayer/core/context.h"
#include "charts/drawlayer/core/kinds.h"
#include "charts/drawlayer/mouse/geometry.h"
#include "charts/drawlayer/mouse/tools.h"
#include "charts/drawlayer/mouse/track.h"
#include "display/state/panelerr.h"
#include "display/state/state.h"
#include "platform/user/user.h"

namespace {

// Turns mouse messages into selection changes, tool runs and drags on the drawing layer.
// LayerMouseMessage maps a message to button bits, LayerMouseEvent opens the layer bracket and
// stores the pointer, and a press goes on to LayerMouseDown, which runs a pending tool or selects
// and starts a drag. Selection lives in the state bits of the objects; LayerSelectionRefresh then
// tells the hooks and redraws the handles. The pending tool, click flags and just-selected object
// are shared between these steps, so their order matters. The result says whether the layer took
// the event.
constexpr uint8_t kStateSelected = 0x01;
// Marks a click on an object that was already selected; LayerObjectClicked reads it and clears it
// again.
constexpr uint8_t kStateClickedAgain = 0x02;
constexpr uint8_t kStateLocked = 0x08;
// A bit of the list header, kept by LayerSelectionChanged, that lets DrawLayerDeselectAll skip a
// sheet with nothing selected.
constexpr uint8_t kLayerNothingSelected = 0x20;
constexpr int kPromptSelectRect = 3913;

uint8_t g_tool = 0;
// Set by a click that should activate its object; LayerSelectionChanged uses it once and clears
// it.
DrawObject* g_justSelected = nullptr;
// 0x01 is set once a click has been handled and holds off further plain presses until a move
// without buttons; 0x02 makes LayerMouseDown leave the press untaken; 0x04 marks the first plain
// click on a button object.
uint8_t g_clickFlags = 0;
int g_clickTaken = 0;
int g_kind = 0;
LayerMouseHooks g_hooks;

bool IsButton(const DrawObject* o) { return o->kind == kDrawKindRangeMarker && o->subtype == 13; }
bool IsTextBlock(const DrawObject* o) { return o->kind == kDrawKindRangeMarker && o->subtype == 14; }

// With locked set, locked objects are counted as well; the layer's flags are put back before
// returning.
int SelectedCount(bool locked) {
    uint8_t saved = Layer().flags;
    if (locked) Layer().flags |= LayerFlag::kIterateLocked;
    int n = 0;
    for (DrawObject* o = LayerNextSelected(nullptr); o != nullptr; o = LayerNextSelected(o)) ++n;
    Layer().flags = saved;
    return n;
}

void ToolReleaseOf(uint8_t tool) {
    if (tool == kToolChartFrame) ToolChartRelease();
    if (tool == kToolPlaceMouse) ToolPlaceRelease();
}

void LayerMouseDown() {
    g_clickTaken = 1;
    LayerPointer& p = LayerPointerCurrent();
    if (g_tool != 0) {
        uint8_t tool = g_tool;
        const LayerContext& c = LayerCurrent();
        if (p.events & 0x01) {
            if (c.objectList != nullptr && (c.objectList->flags & kObjHeaderHidden)) {
                PanelErrorPost(kErrDrawingsHidden);
                ToolReleaseOf(tool);
            } else {
                // Cleared before the run, so that a DrawToolCancel reached from inside the tool
                // finds nothing pending.
                g_tool = 0;
                ToolRun(tool);
            }
        } else {
            DrawToolCancel();
            g_clickTaken = 0;
        }
        g_tool = 0;
        return;
    }
    // The handle under the pointer, as the cursor test finds it.
    LayerHandleClear();
    for (DrawObject* o = LayerNextSelected(nullptr); o != nullptr; o = LayerNextSelected(o)) {
        if (LayerHandleHit(o, p.x, p.y)) break;
    }
    // A left press on a handle keeps the selection as it is, ready for a resize. The second button
    // goes through selection even on a handle.
    if (LayerHandleIndex() == 0 || (p.events & 0x02)) LayerSelectByMouse(0x08);
    if (g_clickFlags & 0x02) {
        g_clickTaken = 0;
    } else if (g_hooks.chartPress != nullptr && g_hooks.chartPress()) {
        // A chart being edited took the press.
    } else if (LayerAnySelected(LayerFlag::kIterateLocked)) {
        if (g_hooks.startDrag != nullptr && !(p.events & 0x04))
            g_hooks.startDrag(LayerHandleIndex(), LayerHandleObject());
    } else if (!(g_clickFlags & 0x04)) {
        g_clickTaken = 0;
    }
    g_clickFlags &= static_cast<uint8_t>(~0x04);
    // The default command needs a double click that the layer took, without Shift or Control.
    if ((p.events & 0x04) && !(p.keys & (MK_SHIFT | MK_CONTROL)) && g_clickTaken) {
        if (g_hooks.defaultCommand != nullptr) g_hooks.defaultCommand();
    }
}

}  // namespace

void LayerMouseHooksSet(const LayerMouseHooks& hooks) { g_hooks = hooks; }
const LayerMouseHooks& LayerMouseHooksGet() { return g_hooks; }

uint8_t& PendingDrawTool() { return g_tool; }
DrawObject*& LayerJustSelected() { return g_justSelected; }
uint8_t& LayerClickFlags() { return g_clickFlags; }
int LayerSelectionKind() { return g_kind; }

int LayerMouseEvent(int buttons, int kind, int x, int y, uint16_t keys) {
    // A move with a button held belongs to whoever took the press.
    if (kind != kLayerEventPress && (buttons & 3) != 0) return 0;
    RECT cells = LayerPaneCells();
    bool inPane = x >= cells.left && x < cells.right && y >= cells.top && y < cells.bottom;
    if (!inPane) {
        // A press outside the cells gives up a pending tool; a move outside leaves it waiting.
        if (kind == kLayerEventPress) DrawToolCancel();
        return 0;
    }
    SheetObjectHeader* list = SheetObjectList(DisplayPaneSheet());
    if (list == nullptr) return 0;
    // The bracket sets the layer origin, which LayerPointerRead needs, so it must be opened first.
    DrawLayerBeginUpdate(list, 3, 0x140);
    const LayerContext& c = LayerCurrent();
    g_clickTaken = 0;
    LayerPointer& p = LayerPointerCurrent();
    // The event bits go in before the press is handled, because the selection code reads them from
    // the pointer record and not from the arguments.
    p.events = static_cast<uint8_t>(buttons & 7);
    LayerPointerRead(x, y, keys);
    if (x >= c.originX && x < c.originX + c.extentX && y >= c.originY && y < c.originY + c.extentY) {
        if (kind == kLayerEventPress) {
            // A double click or a pending tool gets through even when an earlier click has not yet
            // been followed by a move.
            if (!(g_clickFlags & 0x01) || (buttons & 4) || g_tool != 0) LayerMouseDown();
            // Shift or Control can deselect the last object, which leaves LayerMouseDown with an
            // untaken press; this flag keeps the click from falling through to the cells.
            if (Layer().flags & LayerFlag::kClickTaken) g_clickTaken = 1;
            // A second-button press ends the click state at once instead of waiting for the next
            // move.
            if (buttons & 2) {
                Layer().flags &= static_cast<uint8_t>(~LayerFlag::kClickTaken);
                g_clickFlags &= static_cast<uint8_t>(~0x03);
            }
        } else if ((buttons & 3) == 0) {
            Layer().flags &= static_cast<uint8_t>(~LayerFlag::kClickTaken);
            g_clickFlags &= static_cast<uint8_t>(~0x03);
            g_clickTaken = LayerSetCursor(x, y) != 0 ? 1 : 0;
        }
    }
    DrawLayerEndUpdate(0, 0x100);
    return g_clickTaken;
}

int LayerMouseMessage(unsigned msg, uint16_t keys, int x, int y) {
    switch (msg) {
        case WM_LBUTTONDOWN: return LayerMouseEvent(1, kLayerEventPress, x, y, keys);
        case WM_LBUTTONDBLCLK: return LayerMouseEvent(1 | 4, kLayerEventPress, x, y, keys);
        // Bit 1 is set for either button, since it means a press; bit 2 tells that it was the
        // second one.
        case WM_RBUTTONDOWN: return LayerMouseEvent(1 | 2, kLayerEventPress, x, y, keys);
        case WM_MOUSEMOVE:
            return LayerMouseEvent((keys & MK_LBUTTON ? 1 : 0) | (keys & MK_RBUTTON ? 2 : 0), kLayerEventMove, x, y,
                                   keys);
        default: return 0;
    }
}

// With 0x08 the object under the pointer is picked, and adding 0x20 only reports its cursor;
// without 0x08 the user drags a selection rectangle. In mode, 0x8000 stands for extending and
// 0x4000 for a double click.
int LayerSelectByMouse(uint16_t flags) {
    LayerPointer& p = LayerPointerCurrent();
    DrawObject* found = nullptr;
    int mode = 2;
    if (flags & 0x08) {
        bool extending = (p.keys & (MK_SHIFT | MK_CONTROL)) && !(p.events & 0x02);
        if (extending) mode |= 0x8000;
        if (p.events & 0x04) mode |= 0x4000;
        int limit = 6;
        for (DrawObject* o = LayerNextObject(nullptr); o != nullptr; o = LayerNextObject(o)) {
            if (!DrawObjVisible(o)) continue;
            int d = ObjectDistance(limit, p.x, p.y, o);
            // On a tie the later object, drawn on top, wins.
            if (d <= limit) {
                limit = d;
                found = o;
            }
        }
        if (flags & 0x20) return LayerCursorFor(found, extending ? -1 : mode);
        if (found != nullptr) {
            bool plainButton = IsButton(found) && !(p.events & 0x02);
            // An object that is already selected keeps the others selected, so that they can be
            // dragged together. A plain click on a button leaves the rest of the selection alone
            // too.
            if (!(found->state & kStateSelected) && !extending && !plainButton) LayerSelectAll(0);
            if (extending) {
                found->state ^= kStateSelected;
                if (!LayerAnySelected(LayerFlag::kIterateLocked)) Layer().flags |= LayerFlag::kClickTaken;
            } else {
                // This test must come before the selected bit is set, or a first click would look
                // like a repeated one.
                if (found->state & kStateSelected) found->state |= kStateClickedAgain;
                found->state |= kStateSelected;
            }
            LayerObjectClicked(found, mode);
        } else {
            // A click on nothing clears the selection even with Shift or Control held.
            LayerSelectAll(0);
        }
        g_clickFlags |= 0x01;
    } else {
        LayerSelectAll(0x8000);
        TrackState& t = TrackStateCurrent();
        t.anchorX = p.x;
        t.anchorY = p.y;
        int16_t x = static_cast<int16_t>(p.x), y = static_cast<int16_t>(p.y);
        uint16_t trackMode = 0x1C0;
        int result = DrawTrack(kPromptSelectRect, &x, &y, DrawRubberRectTrack, 1, &trackMode);
        if (result != kTrackCancelled) {
            // Sorting the corners lets the drag run in any direction: from 80 back to 20 gives 20
            // to 80.
            int x1 = std::min<int>(t.anchorX, x), x2 = std::max<int>(t.anchorX, x);
            int y1 = std::min<int>(t.anchorY, y), y2 = std::max<int>(t.anchorY, y);
            for (DrawObject* o = LayerNextObject(nullptr); o != nullptr; o = LayerNextObject(o)) {
                int16_t box[4];
                if (!ObjBoxOnLayer(o, box)) continue;
                // The whole box must lie within the rectangle; touching or crossing it is not
                // enough.
                if (box[0] >= x1 && box[2] <= x2 && box[1] >= y1 && box[3] <= y2) {
                    o->state |= kStateSelected;
                    LayerObjectClicked(o, 1);
                }
            }
        }
        // A cancelled drag gets here too: the old selection is already gone, and the hook and
        // refresh below still run.
        mode = 1;
        DrawPromptClear();
    }
    if (g_hooks.recordSelection != nullptr) g_hooks.recordSelection(found, mode);
    LayerSelectionRefresh(1);
    return 0;
}

void LayerSelectAll(uint16_t flags) {
    bool select = (flags & 1) != 0;
    for (DrawObject* o = LayerNextObject(nullptr); o != nullptr; o = LayerNextObject(o)) {
        if (select) {
            o->state |= kStateSelected;
            LayerObjectClicked(o, 0);
        } else {
            o->state &= static_cast<uint8_t>(~kStateSelected);
        }
    }
    // 0x8000 redraws the handles, and 0x4000 adds the report of the change; 0x4000 alone reports
    // without drawing, and neither bit changes only the state bits.
    if (flags & 0x8000) {
        LayerSelectionRefresh((flags & 0x4000) ? 1 : 0);
    } else if (flags & 0x4000) {
        LayerSelectionChanged(1);
    }
}

void DrawLayerDeselectAll() {
    SheetObjectHeader* list = SheetObjectList(DisplayPaneSheet());
    if (list == nullptr || (list->flags & kLayerNothingSelected)) return;
    DrawLayerBeginUpdate(list, 3, 0x100);
    LayerSelectAll(0x8000 | 0x4000);
    DrawLayerEndUpdate(0, 0x100);
}

void LayerDeselectList(SheetObjectHeader* list) {
    if (list == nullptr) return;
    DrawLayerBeginUpdate(list, 3, 0x100);
    // For a list of another sheet the state bits are cleared, but LayerSelectionChanged returns
    // before it reaches the hooks.
    LayerSelectAll(0x8000 | 0x4000);
    DrawLayerEndUpdate(0, 0x100);
}

int DrawToolCancel() {
    if (g_tool == 0) return 0;
    uint8_t tool = g_tool;
    // When the bracket is refused there is nothing to close, and only the pending tool is dropped.
    if (DrawLayerCommandBegin(7) == 0) {
        ToolReleaseOf(tool);
        g_tool = 0;
        DrawPromptClear();
        DrawLayerCommandEnd(0, 7);
    } else {
        g_tool = 0;
    }
    return 1;
}

void LayerSelectionRefresh(int changed) {
    // The change is reported before drawing, because the hooks may alter the selection. Deselected
    // objects are passed on too, with a state that lacks the selected bit.
    if (changed) LayerSelectionChanged(1);
    for (DrawObject* o = LayerNextObject(nullptr); o != nullptr; o = LayerNextObject(o)) DrawHandlesDraw(o, o->state);
}

void LayerSelectionChanged(int check) {
    const LayerContext& c = LayerCurrent();
    if (c.objectList == nullptr) return;
    if (check && c.objectList->sheet != DisplayPaneSheet()) return;
    DrawObject* single = nullptr;
    int count = 0;
    int byClick = 0;
    if (g_justSelected != nullptr) {
        single = g_justSelected;
        // Cleared before the hooks run, so that a nested call does not activate the object a
        // second time.
        g_justSelected = nullptr;
        count = 1;
        byClick = 1;
    } else if (check) {
        count = SelectedCount(true);
        if (count == 1) {
            uint8_t saved = Layer().flags;
            // The count included locked objects, so the lookup must as well, or a single locked
            // object would not be found.
            Layer().flags |= LayerFlag::kIterateLocked;
            single = LayerNextSelected(nullptr);
            Layer().flags = saved;
        }
    }
    if (g_hooks.editEnd != nullptr) g_hooks.editEnd(single);
    if (count == 1 && single != nullptr && g_hooks.activate != nullptr) g_hooks.activate(single, byClick);
    // Counted again, since the editing and activation hooks may have changed the selection.
    int selected = SelectedCount(true);
    if (check) {
        if (selected > 0) {
            c.objectList->flags &= static_cast<uint8_t>(~kLayerNothingSelected);
        } else {
            c.objectList->flags |= kLayerNothingSelected;
        }
    }
    int kind = 0;
    if (selected > 1) {
        kind = 2;
    } else if (selected == 1) {
        uint8_t saved = Layer().flags;
        Layer().flags |= LayerFlag::kIterateLocked;
        DrawObject* o = LayerNextSelected(nullptr);
        Layer().flags = saved;
        if (o == nullptr) {
            kind = 0;
        } else if (o->kind == kDrawKindChart) {
            kind = 1;
        } else if (o->kind == 9) {
            kind = o->subtype;
        } else if (IsButton(o) && byClick) {
            // A clicked button leaves the previous selection kind in force.
            return;
        } else {
            kind = 2;
        }
    }
    g_kind = kind;
}

void LayerObjectClicked(DrawObject* object, int mode) {
    if (object == nullptr || !(object->state & kStateSelected)) return;
    LayerPointer& p = LayerPointerCurrent();
    int how = mode & 0xFF;
    bool extending = (mode & 0x8000) != 0;
    // Selecting all passes 0 and the rectangle passes 1; neither may keep a range frame or an
    // object of kind 9 selected.
    if (how != 2) {
        if (object->kind == kDrawKindRangeFrame || object->kind == 9) object->state &= static_cast<uint8_t>(~kStateSelected);
    } else {
        switch (object->kind) {
            case kDrawKindChart:
                // The object's own bit is already set, so a count of 1 means that it is the only
                // one.
                if (!extending && SelectedCount(true) <= 1) g_justSelected = object;
                break;
            case kDrawKindRangeMarker:
                if (IsButton(object)) {
                    // Only a first plain press of the left button activates; a button already
                    // selected is left for dragging.
                    if (!extending && !(object->state & kStateClickedAgain) && !(p.events & 0x02)) {
                        g_justSelected = object;
                        g_clickFlags |= 0x04;
                    }
                } else if (IsTextBlock(object)) {
                    // A text block needs a double click, must not be locked and must be the only
                    // selected object.
                    if ((mode & 0x4000) && !(object->state & kStateLocked) && SelectedCount(true) == 1)
                        g_justSelected = object;
                }
                break;
            case kDrawKindRangeFrame:
                object->state &= static_cast<uint8_t>(~kStateSelected);
                break;
            default:
                break;
        }
    }
    object->state &= static_cast<uint8_t>(~kStateClickedAgain);
}

int LayerObjectsSelected() {
    SheetObjectHeader* list = SheetObjectList(DisplayPaneSheet());
    if (list == nullptr) return 0;
    // Walks the list directly, so it needs no open bracket and counts locked objects.
    for (DrawObject* o = list->first; o != nullptr; o = o->next) {
        if (o->state & kStateSelected) return 1;
    }
    return 0;
}

void LayerMarksRepaint() {
    SheetObjectHeader* list = SheetObjectList(DisplayPaneSheet());
    if (list == nullptr || list->first == nullptr) {
        DrawHandlesRepairEnd();
        return;
    }
    DrawLayerBeginUpdate(list, 3, 0x100);
    // The paint may have covered some handles and not others: unless this
    // is the paint that covered them all, they are painted over first.
    if (DrawHandlesRepairPending() || !DrawHandlesRepairBegin()) {
        DrawHandlesRepairEnd();
        for (DrawObject* o = LayerNextObject(nullptr); o != nullptr; o = LayerNextObject(o)) o->handleStyle = 0;
        // The 0 redraws the handles without reporting a change, so a repaint does not run the
        // activation hook.
        LayerSelectionRefresh(0);
    }
    DrawLayerEndUpdate(0, 0x100);
}
