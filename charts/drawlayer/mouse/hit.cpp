// Distances, handle hits and cursors of the drawing layer.
#include "charts/drawlayer/mouse/hit.h"

#include <algorithm>
#include <cstdlib>

#include "charts/drawlayer/mouse/feedback.h"
#include "charts/drawlayer/core/context.h"
#include "charts/drawlayer/core/kinds.h"
#include "charts/drawlayer/mouse/geometry.h"
#include "charts/drawlayer/mouse/select.h"
#include "charts/drawlayer/mouse/tools.h"
#include "display/services/paneview.h"
#include "display/state/state.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/module.h"
#include "platform/user/user.h"

namespace {

// Measures how far the mouse point lies from drawing objects and turns the result into a hit, a
// handle or a cursor. LayerPointerRead converts a client point to layer coordinates and leaves it
// in the shared pointer record, which the handle and object tests read. For a move, LayerSetCursor
// tries the handles of selected objects first and then the objects themselves through
// LayerSelectByMouse. The handle found stays recorded until it is cleared, so a press can use it
// afterwards. Layer coordinates depend on the current context, so its origin must be up to date
// before a point is read.
int g_handleIndex = 0;
DrawObject* g_handleObject = nullptr;
int g_placeFrame = 0;
LayerPointer g_pointer;


// City-block distance to the box, 0 inside it or on its edges: for the box 10,10,20,20 the point
// 23,8 gives 3 + 2 = 5.
int BoxDistance(const int16_t box[4], int px, int py) {
    int dx = px < box[0] ? box[0] - px : (px > box[2] ? px - box[2] : 0);
    int dy = py < box[1] ? box[1] - py : (py > box[3] ? py - box[3] : 0);
    return dx + dy;
}

// A shape that is hit along its lines rather than inside its outline: a
// line or an open polyline that is not filled.
bool HitAlongLines(const DrawObject* o) {
    // The closed bit alone decides this; the fill is not looked at.
    if (o->kind != kDrawKindShape) return false;
    return !(o->shapeFlags & kShapeClosed);
}

}  // namespace

int PointDistance(int px, int py, int x, int y) { return std::abs(px - x) + std::abs(py - y); }

int PointOnSegment(int px, int py, int ax, int ay, int bx, int by) {
    // Halves of the segment in 1/16 pixels, so that sixteen halvings of a
    // long segment still end near the point.
    long x0 = ax * 16L, y0 = ay * 16L, x1 = bx * 16L, y1 = by * 16L;
    const long qx = px * 16L, qy = py * 16L;
    auto far = [&](long x, long y) { return std::labs(qx - x) + std::labs(qy - y); };
    // Each pass keeps the half beside the nearer end, and on a tie the half beside b. For the
    // segment 0,0 to 10,0 and the point 5,6 both ends are 176 sixteenths away, so the start moves
    // to the middle at 80; that end then stays nearest at 96 sixteenths, which is 6 pixels.
    for (int i = 0; i < 16; ++i) {
        // A segment of no length stops here at once, with both ends on the same point.
        if (std::labs(x1 - x0) + std::labs(y1 - y0) <= 1) break;
        long mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
        if (far(x0, y0) < far(x1, y1)) {
            x1 = mx;
            y1 = my;
        } else {
            x0 = mx;
            y0 = my;
        }
    }
    long d = std::min(far(x0, y0), far(x1, y1));
    // Adding 8 rounds to the nearest pixel: 103 sixteenths give 6, 104 give 7.
    return static_cast<int>((d + 8) / 16);
}

HRGN ObjectOutlineRegion(const DrawObject* object) {
    int16_t box[4];
    if (object == nullptr || !ObjBoxOnLayer(object, box)) return 0;
    int16_t xy[2 * kPolylinePoints];
    int n = object->kind == kDrawKindShape ? ObjPointsOnLayer(object, xy, kPolylinePoints) : 0;
    // A closed figure of four or more corners that is not an axis-aligned
    // rectangle keeps its own outline; everything else its box.
    bool rectangle = n != 4 || ((xy[1] == xy[3] && xy[2] == xy[4] && xy[5] == xy[7] && xy[6] == xy[0]) ||
                                (xy[0] == xy[2] && xy[3] == xy[5] && xy[4] == xy[6] && xy[7] == xy[1]));
    // Triangles keep their own outline too. The rectangle flag counts only for four points, where
    // its two tests cover a first side that runs horizontally and one that runs vertically.
    if (n >= 3 && (object->shapeFlags & kShapeClosed) && !(n == 4 && rectangle)) {
        POINT pts[kPolylinePoints];
        for (int i = 0; i < n; ++i) pts[i] = POINT{xy[2 * i], xy[2 * i + 1]};
        return CreatePolygonRgn(pts, n, WINDING);
    }
    // GDI leaves the right and bottom edges out of a rectangle region, so 1 is added to keep the
    // object's last pixel column and row inside.
    return CreateRectRgn(box[0], box[1], box[2] + 1, box[3] + 1);
}

int ObjectDistance(int limit, int px, int py, const DrawObject* object) {
    if (object == nullptr) return kLayerFar;
    if (object->kind == kDrawKindRangeFrame) return kLayerFar;
    // A group is as near as its nearest member; nested groups recurse, and a group without members
    // stays far.
    if (object->kind == kDrawKindGroup) {
        int best = kLayerFar;
        for (const DrawObject* m = object->members; m != nullptr; m = m->next)
            best = std::min(best, ObjectDistance(limit, px, py, m));
        return best;
    }
    int16_t box[4];
    if (!ObjBoxOnLayer(object, box)) return kLayerFar;
    int d = BoxDistance(box, px, py);
    // Too far from the box means too far for a hit, so the point list and the GDI region are not
    // built.
    if (d > limit) return d;
    if (HitAlongLines(object)) {
        int16_t xy[2 * kPolylinePoints];
        int n = ObjPointsOnLayer(object, xy, kPolylinePoints);
        if (n == 1) return PointDistance(px, py, xy[0], xy[1]);
        int best = kLayerFar;
        for (int i = 0; i + 1 < n; ++i)
            best = std::min(best, PointOnSegment(px, py, xy[2 * i], xy[2 * i + 1], xy[2 * i + 2], xy[2 * i + 3]));
        return best;
    }
    // A box without width or height encloses nothing to be inside of, so the distance to it is the
    // answer.
    if (box[0] == box[2] || box[1] == box[3]) return d;
    HRGN region = ObjectOutlineRegion(object);
    if (region == 0) return kLayerFar;
    bool inside = PtInRegion(region, px, py) != 0;
    DeleteObject(region);
    // Inside a closed outline the answer is the limit itself, not 0, so that a caller testing d <=
    // limit sees a tie. After a line at distance 2 has lowered the limit to 2, a later closed
    // object around the point returns 2 and wins.
    return inside ? limit : kLayerFar;
}

int LayerHandleIndex() { return g_handleIndex; }
DrawObject* LayerHandleObject() { return g_handleObject; }
void LayerHandleClear() {
    g_handleIndex = 0;
    g_handleObject = nullptr;
}

// The first handle in range is recorded. A miss leaves an earlier record in place, so callers run
// LayerHandleClear before testing a series of objects.
int LayerHandleHit(DrawObject* object, int px, int py) {
    int16_t xy[16];
    uint8_t numbers[8];
    int n = DrawObjHandlePoints(object, xy, numbers);
    // A line's two ends are a pixel more generous than a box's handles.
    bool ends = object->kind == kDrawKindShape && n == 2 && !(object->shapeFlags & kShapeClosed);
    for (int i = 0; i < n; ++i) {
        int d = PointDistance(px, py, xy[2 * i], xy[2 * i + 1]);
        if (ends ? d < 6 : d <= 5) {
            g_handleIndex = numbers[i];
            g_handleObject = object;
            return kCursorOverHandle;
        }
    }
    return 0;
}

int LayerHitCursor() {
    LayerHandleClear();
    for (DrawObject* o = LayerNextSelected(nullptr); o != nullptr; o = LayerNextSelected(o)) {
        if (LayerHandleHit(o, g_pointer.x, g_pointer.y)) return kCursorOverHandle;
    }
    // 0x08 asks for the search under the pointer, and 0x20 makes it return a cursor before any
    // selection is changed.
    return LayerSelectByMouse(0x28);
}

int LayerCursorFor(const DrawObject* object, int mode) {
    if (object == nullptr) return 0;
    bool selected = (object->state & 0x01) != 0;
    if (mode < 0) return object->kind == 9 ? kCursorOverObject : kCursorExtendUnselected + (selected ? 1 : 0);
    int count = 0;
    // Two are enough to know that the selection is multiple, so the walk stops there.
    for (DrawObject* o = LayerNextSelected(nullptr); o != nullptr && count < 2; o = LayerNextSelected(o)) ++count;
    if (count > 1) return kCursorOverObject;
    if (object->kind == kDrawKindRangeMarker && object->subtype == 13)
        return selected ? kCursorOverObject : kCursorOverButton;
    if (object->kind == kDrawKindRangeMarker && object->subtype == 14) return kCursorTextBlock;
    return kCursorOverObject;
}

int ToolPlaceCursor() {
    int id = kCursorPlaceFirst + g_placeFrame / 4;
    // The count runs from 0 to 23: 0-3 give cursor 56, 20-23 give 61, and then it starts over.
    g_placeFrame = (g_placeFrame + 1) % 24;
    return id;
}
void ToolPlaceCursorReset() { g_placeFrame = 0; }

HCURSOR LayerCursorHandle(int id) {
    if (id == kCursorTextBlock) return LoadCursor(0, MAKEINTRESOURCE(IDC_IBEAM));
    // GetModuleHandle adds no reference, so nothing is freed here. A library that is not loaded,
    // or has no such cursor, leads to the system arrow.
    if (HMODULE lib = GetModuleHandle("QZWHEAP.DLL")) {
        if (HCURSOR c = LoadCursor(lib, MAKEINTRESOURCE(id))) return c;
    }
    return LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW));
}

LayerPointer& LayerPointerCurrent() { return g_pointer; }

uint8_t LayerPointerRead(int clientX, int clientY, uint16_t keys) {
    const LayerContext& c = LayerCurrent();
    g_pointer.clientX = clientX;
    g_pointer.clientY = clientY;
    // With an origin of -162, client x 30 becomes layer x 192.
    g_pointer.x = clientX - c.originX;
    g_pointer.y = clientY - c.originY;
    g_pointer.keys = keys;
    // The event bits are not set here; they are whatever the caller stored before the call.
    return g_pointer.events;
}

CellAddr LayerPointToCell(int clientX, int clientY) {
    PaneGeometrySelectActive();
    int column = ScrollColToPixel(clientX), row = ScrollRowToPixel(clientY);
    // The clamps keep the address within 256 columns and 8192 rows when the point maps outside
    // them.
    column = std::clamp(column, 0, 255);
    row = std::clamp(row, 0, 8191);
    return AddrMake(static_cast<uint32_t>(column), static_cast<uint32_t>(row),
                    static_cast<uint32_t>(PaneGeometryCurrent().sheet));
}

int LayerSetCursor(int x, int y) {
    if (Layer().flags & LayerFlag::kTracking) return 0;
    const LayerContext& c = LayerCurrent();
    RECT cells = LayerPaneCells();
    if (x < cells.left || x >= cells.right || y < cells.top || y >= cells.bottom) return 0;
    if (c.objectList == nullptr || c.objectList->sheet != DisplayPaneSheet()) return 0;
    uint8_t tool = PendingDrawTool();
    if (tool == 0) {
        int id = LayerHitCursor();
        if (id != 0) SetCursor(LayerCursorHandle(id));
        return id;
    }
    if (c.objectList->flags & kObjHeaderHidden) return 0;
    int id = kCursorShapeTool;
    if (tool == kToolChartFrame) {
        id = kCursorChartTool;
    } else if (tool == kToolPlaceMouse) {
        id = ToolPlaceCursor();
    } else if (tool == kToolFreehand) {
        id = kCursorFreehandTool;
    }
    SetCursor(LayerCursorHandle(id));
    // With a tool pending the answer is 1, not the cursor's id; callers can rely only on zero or
    // not zero.
    return 1;
}
