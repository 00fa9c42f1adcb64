// Handles and feedback of the drawing layer, drawn by inversion on the
// active sheet area: drawing a mark twice takes it away, so the screen
// keeps what lay under it.
#include "charts/drawlayer/mouse/feedback.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "charts/drawlayer/core/context.h"
#include "charts/drawlayer/core/kinds.h"
#include "charts/drawlayer/mouse/geometry.h"
#include "charts/drawlayer/mouse/hooks.h"
#include "charts/drawlayer/mouse/track.h"
#include "display/paint/geometry.h"
#include "display/services/paneview.h"
#include "display/state/state.h"
#include "display/windows/sheetwin.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

namespace {

// Turns layer coordinates into client coordinates and inverts pixels there for handles, rubber
// bands, outlines and moved objects. Drawing goes through a short-lived InvertDc, so a mark
// vanishes only when the same call is repeated with the same points, style and layer origin.
// Handles remember on each object what the screen shows; rubber bands keep their start in shared
// state that an Init call must set before the Track calls. After a partial paint the repair flag
// switches handle changes from inverting to invalidating. The rest works out selection margins,
// scrolls the pane during a drag and clamps points to the layer.
constexpr int kHandleHalf = 2;   // handles are 5 x 5 pixels

// State of the one band being dragged. It outlives the separate Track calls, and each Init
// replaces it whole, so nothing carries over from an earlier drag.
struct Rubber {
    int kind = 0;            // 2 line, 4 arc, 6 rectangle, 7 rounded, 8 ellipse
    int x = 0, y = 0;        // start point
    uint8_t flags = 0;
    int arc = 0;             // 0 undecided, 1 horizontal first, 2 vertical first
};
Rubber g_rubber;
std::vector<int16_t> g_polyline;
SelectionRect g_rects[2];
// True between DrawHandlesRepairBegin and DrawHandlesRepairEnd when at least one drawn handle lay
// in view; DrawHandlesDraw must not invert meanwhile.
bool g_handlesRepair = false;

// Gives 0 when there is no current window or it has no child windows; users of it then draw or
// invalidate nothing.
HWND ActiveArea() {
    SheetWindowRecord* r = WindowCurrent();
    return r != nullptr && r->children != nullptr ? r->children->area : 0;
}

// A device context of the sheet area set for inversion and clipped to the
// pane's cells.
class InvertDc {
public:
    // Leaves dc_ at 0 when there is no area or no context, so every user must test dc() before
    // drawing.
    InvertDc() : area_(ActiveArea()) {
        if (area_ == 0) return;
        dc_ = GetDC(area_);
        if (dc_ == 0) return;
        RECT cells = LayerPaneCells();
        // An empty cell rectangle means the pane's geometry could not be had; clipping to it would
        // hide everything, so the clip is left alone.
        if (cells.right > cells.left) IntersectClipRect(dc_, cells.left, cells.top, cells.right, cells.bottom);
        // R2_NOT makes the pen invert the pixels whatever its colour, and the null brush keeps
        // Rectangle, Ellipse and RoundRect from inverting their insides.
        oldRop_ = SetROP2(dc_, R2_NOT);
        oldPen_ = SelectObject(dc_, GetStockObject(BLACK_PEN));
        oldBrush_ = SelectObject(dc_, GetStockObject(NULL_BRUSH));
    }
    // Puts back the old objects and raster mode before the context is released; after ReleaseDC
    // the handle may no longer be used.
    ~InvertDc() {
        if (dc_ == 0) return;
        SelectObject(dc_, oldBrush_);
        SelectObject(dc_, oldPen_);
        SetROP2(dc_, oldRop_);
        ReleaseDC(area_, dc_);
    }
    InvertDc(const InvertDc&) = delete;
    InvertDc& operator=(const InvertDc&) = delete;
    HDC dc() const { return dc_; }
    // Layer to client.
    static int X(int x) { return x + LayerCurrent().originX; }
    static int Y(int y) { return y + LayerCurrent().originY; }

private:
    HWND area_ = 0;
    HDC dc_ = 0;
    int oldRop_ = 0;
    HGDIOBJ oldPen_ = 0, oldBrush_ = 0;
};

void Line(HDC dc, int x1, int y1, int x2, int y2) {
    POINT p[2] = {{InvertDc::X(x1), InvertDc::Y(y1)}, {InvertDc::X(x2), InvertDc::Y(y2)}};
    Polyline(dc, p, 2);
}

// Inverts with PatBlt, which takes its raster operation as an argument and does not depend on the
// SetROP2 mode. The point is the centre pixel, with two pixels on each side of it.
void Mark(HDC dc, int x, int y, bool hollow) {
    int cx = InvertDc::X(x), cy = InvertDc::Y(y);
    if (hollow) {
        PatBlt(dc, cx - kHandleHalf, cy - kHandleHalf, 2 * kHandleHalf + 1, 1, DSTINVERT);
        PatBlt(dc, cx - kHandleHalf, cy + kHandleHalf, 2 * kHandleHalf + 1, 1, DSTINVERT);
        // The side strips skip the top and bottom rows, 3 pixels high instead of 5. A corner
        // covered by two strips would be inverted twice and so stay unmarked.
        PatBlt(dc, cx - kHandleHalf, cy - kHandleHalf + 1, 1, 2 * kHandleHalf - 1, DSTINVERT);
        PatBlt(dc, cx + kHandleHalf, cy - kHandleHalf + 1, 1, 2 * kHandleHalf - 1, DSTINVERT);
    } else {
        PatBlt(dc, cx - kHandleHalf, cy - kHandleHalf, 2 * kHandleHalf + 1, 2 * kHandleHalf + 1, DSTINVERT);
    }
}

void Order(int* a, int* b) {
    if (*a > *b) std::swap(*a, *b);
}

}  // namespace

// Only bits 0 and 3 count. State 1 gives the selected style, 9 the locked one, and 8 (bit 3
// without bit 0) gives 0; other bits change nothing, so 3 acts like 1.
uint8_t HandleStyleFor(uint8_t state) {
    // The rows (mask, value, style) of the style table.
    static const uint8_t kTable[][3] = {{9, 1, kHandleStyleSelected}, {9, 9, kHandleStyleLocked}, {0, 0, 0}};
    for (const auto& row : kTable) {
        // A zero mask ends the table; tested as a row it would match every state.
        if (row[0] == 0) break;
        if ((state & row[0]) == row[1]) return row[2];
    }
    return 0;
}

// The numbers name positions, not places in the output, so they may have gaps. The box {10, 20,
// 30, 20} gives (10,20), (20,20), (30,20) with numbers 1, 2, 3, while a box of zero width gives 1,
// 7, 8.
int BoxHandles(const int16_t box[4], int16_t xy[16], uint8_t numbers[8]) {
    // x side, y side: 0 least, 1 middle, 2 greatest; clockwise from the
    // top-left corner.
    static const uint8_t kSides[8][2] = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
    const int x0 = box[0], y0 = box[1], x1 = box[2], y1 = box[3];
    const bool flatX = x0 == x1, flatY = y0 == y1;
    int n = 0;
    for (int i = 0; i < 8; ++i) {
        int sx = kSides[i][0], sy = kSides[i][1];
        // A flat box keeps the two corners and the middle of its one side.
        if (flatY && (sy != 0)) continue;
        if (flatX && (sx != 0)) continue;
        // A box that is a single point keeps handle 1 alone, since all eight would fall on the
        // same pixels and cancel each other.
        if (flatY && flatX && i != 0) continue;
        xy[2 * n] = static_cast<int16_t>(sx == 0 ? x0 : sx == 2 ? x1 : (x0 + x1) / 2);
        xy[2 * n + 1] = static_cast<int16_t>(sy == 0 ? y0 : sy == 2 ? y1 : (y0 + y1) / 2);
        numbers[n] = static_cast<uint8_t>(i + 1);
        ++n;
    }
    return n;
}

// Returns 0 for a null object. The arrays must have room for eight handles even though an open
// shape may fill fewer.
int DrawObjHandlePoints(const DrawObject* object, int16_t xy[16], uint8_t numbers[8]) {
    if (object == nullptr) return 0;
    int16_t box[4];
    if (!ObjBoxOnLayer(object, box)) return 0;
    if (object->kind == kDrawKindShape && !(object->shapeFlags & kShapeClosed)) {
        int16_t pts[4];
        int n = ObjPointsOnLayer(object, pts, 2);
        if (n >= 1 && n <= 2) {
            for (int i = 0; i < n; ++i) {
                xy[2 * i] = pts[2 * i];
                xy[2 * i + 1] = pts[2 * i + 1];
                // Each end is named by the corner of the box it lies on.
                bool right = pts[2 * i] == box[2] && box[2] != box[0];
                bool bottom = pts[2 * i + 1] == box[3] && box[3] != box[1];
                // When both ends coincide the box has no size and both would be called 1; the
                // second is made 5 so that the two ends can still be told apart.
                if (n == 2 && i == 1 && pts[0] == pts[2] && pts[1] == pts[3]) right = bottom = true;
                // A line from (10,40) to (50,20) has the box {10, 20, 50, 40}: its first end is
                // left and bottom, so 7, its second right and top, so 3. A horizontal line gets 1
                // and 3, a vertical one 1 and 7.
                numbers[i] = static_cast<uint8_t>(!bottom ? (right ? 3 : 1) : (right ? 5 : 7));
            }
            return n;
        }
    }
    return BoxHandles(box, xy, numbers);
}

// Keeps no record of what it drew. DrawHandlesDraw is the caller that keeps handleStyle in step,
// so a direct call leaves that field behind the screen.
void DrawObjHandles(const DrawObject* object, uint8_t style) {
    if (style == 0) return;
    int16_t xy[16];
    uint8_t numbers[8];
    int n = DrawObjHandlePoints(object, xy, numbers);
    if (n == 0) return;
    InvertDc d;
    if (d.dc() == 0) return;
    for (int i = 0; i < n; ++i) Mark(d.dc(), xy[2 * i], xy[2 * i + 1], style == kHandleStyleLocked);
}

namespace {

// Asks for a paint of the client rectangle that holds all of an object's
// handles, each whole; false when none of it lies in the sheet area.
bool HandlesInvalidate(const DrawObject* object) {
    HWND area = ActiveArea();
    if (area == 0 || object == nullptr) return false;
    int16_t xy[16];
    uint8_t numbers[8];
    int n = DrawObjHandlePoints(object, xy, numbers);
    if (n == 0) return false;
    int x0 = xy[0], y0 = xy[1], x1 = xy[0], y1 = xy[1];
    for (int i = 1; i < n; ++i) {
        x0 = std::min<int>(x0, xy[2 * i]);
        y0 = std::min<int>(y0, xy[2 * i + 1]);
        x1 = std::max<int>(x1, xy[2 * i]);
        y1 = std::max<int>(y1, xy[2 * i + 1]);
    }
    // The right and bottom edges of a RECT lie outside it, hence the extra 1 that takes in the
    // last pixel of the outermost handles.
    RECT r{InvertDc::X(x0) - kHandleHalf, InvertDc::Y(y0) - kHandleHalf, InvertDc::X(x1) + kHandleHalf + 1,
           InvertDc::Y(y1) + kHandleHalf + 1};
    RECT client{0, 0, 0, 0};
    GetClientRect(area, &client);
    RECT shown{std::max(r.left, client.left), std::max(r.top, client.top), std::min(r.right, client.right),
               std::min(r.bottom, client.bottom)};
    // Objects wholly out of view report false, so that they alone do not begin a repair: no paint
    // would follow for them.
    if (shown.right <= shown.left || shown.bottom <= shown.top) return false;
    InvalidateRect(area, &shown, FALSE);
    return true;
}

}  // namespace

// handleStyle must match the screen on entry, and the object's handles must still be where they
// were drawn. To move or resize an object, take its handles away first with state 0, then change
// its box; otherwise the erasing pass inverts the new place and leaves the old marks behind.
void DrawHandlesDraw(DrawObject* object, uint8_t state) {
    if (object == nullptr) return;
    uint8_t style = HandleStyleFor(state);
    uint8_t& shown = object->handleStyle;
    // Without this return a repeated call with an unchanged state would still invert twice, which
    // shows as flicker.
    if (shown == style) return;
    if (g_handlesRepair) {
        // What the screen shows there is not known: painted over, and
        // drawn when the repair ends.
        HandlesInvalidate(object);
        // Recorded although nothing is inverted here, so that later calls compare with the style
        // last asked for.
        shown = style;
        return;
    }
    // A change from selected to locked inverts the filled squares away and then draws the hollow
    // ones. Style 0 draws nothing, so showing and hiding take the same two calls.
    DrawObjHandles(object, shown);
    DrawObjHandles(object, style);
    shown = style;
}

// Walks all objects of the layer, not just the selected ones, because a handle may still be on the
// screen for an object whose selection has changed. The handleStyle fields are left as they are.
bool DrawHandlesRepairBegin() {
    bool any = false;
    for (DrawObject* o = LayerNextObject(nullptr); o != nullptr; o = LayerNextObject(o)) {
        // The loop goes on after the first hit: each object with handles needs its own
        // invalidation.
        if (o->handleStyle != 0 && HandlesInvalidate(o)) any = true;
    }
    g_handlesRepair = any;
    return any;
}

void DrawHandlesRepairEnd() { g_handlesRepair = false; }
bool DrawHandlesRepairPending() { return g_handlesRepair; }

void DrawRubberLineInit(uint8_t flags, int x, int y) {
    g_rubber = Rubber{2, x, y, static_cast<uint8_t>(flags & 3), 0};
}

// Setting arc back to 0 lets the next arc choose its direction anew.
void DrawRubberBoxInit(int kind, int x, int y) { g_rubber = Rubber{kind, x, y, 0, 0}; }

// Also 0 while the mouse has not yet left the start point, when the direction is still undecided.
int DrawRubberArcVertical() { return g_rubber.arc == 2 ? 1 : 0; }

// Called with the old point to erase and with the new one to draw. The erasing call must pass the
// same keys and mode too, since TrackConstrain may shift the point according to them.
void DrawRubberLineTrack(int x, int y, uint16_t keys, uint16_t mode) {
    TrackConstrain(&x, &y, keys, mode);
    InvertDc d;
    if (d.dc() != 0) Line(d.dc(), g_rubber.x, g_rubber.y, x, y);
}

void DrawRubberBoxTrack(int x, int y, uint16_t keys, uint16_t mode) {
    TrackConstrain(&x, &y, keys, mode);
    InvertDc d;
    if (d.dc() == 0) return;
    int x1 = g_rubber.x, y1 = g_rubber.y, x2 = x, y2 = y;
    if (g_rubber.kind == 4) {
        // The first movement decides the way the arc starts out.
        if (g_rubber.arc == 0 && x2 != x1) g_rubber.arc = 1;
        if (g_rubber.arc == 0 && y2 != y1) g_rubber.arc = 2;
        int cx = g_rubber.arc == 2 ? x1 : x2, cy = g_rubber.arc == 2 ? y2 : y1;
        // A quarter ellipse from the start to the end round the corner.
        POINT pts[17];
        // Sixteen steps over 90 degrees. At t = 0 both branches give the start point and at the
        // last step the end point; with arc 2, y changes first and the curve bends round (x1, y2),
        // otherwise x changes first and it bends round (x2, y1).
        for (int i = 0; i <= 16; ++i) {
            double t = i * (M_PI / 2) / 16;
            double px, py;
            if (g_rubber.arc == 2) {
                px = x2 + (x1 - x2) * std::cos(t);
                py = y1 + (y2 - y1) * std::sin(t);
            } else {
                px = x1 + (x2 - x1) * std::sin(t);
                py = y2 + (y1 - y2) * std::cos(t);
            }
            pts[i] = POINT{InvertDc::X(static_cast<int>(std::lround(px))), InvertDc::Y(static_cast<int>(std::lround(py)))};
        }
        (void)cx;
        (void)cy;
        Polyline(d.dc(), pts, 17);
        return;
    }
    // Dragging up or left puts the end before the start. The corners are sorted so that the extra
    // pixel below is added on the right and bottom sides.
    Order(&x1, &x2);
    Order(&y1, &y2);
    // GDI leaves out the right and bottom edge of these shapes; one more pixel puts the outline on
    // the mouse point itself.
    int l = InvertDc::X(x1), t = InvertDc::Y(y1), r = InvertDc::X(x2) + 1, b = InvertDc::Y(y2) + 1;
    if (g_rubber.kind == 7) {
        RoundRect(d.dc(), l, t, r, b, 16, 16);
    } else if (g_rubber.kind == 8) {
        Ellipse(d.dc(), l, t, r, b);
    } else {
        Rectangle(d.dc(), l, t, r, b);
    }
}

// Starts from the tracker's anchor, not from g_rubber, and uses the point as it comes, without
// TrackConstrain.
void DrawRubberRectTrack(int x, int y, uint16_t, uint16_t) {
    const TrackState& s = TrackStateCurrent();
    DrawRectOutline(s.anchorX, s.anchorY, x, y);
}

// Needs no Init call, since the line starts at the tracker's anchor. Where the hollow mark crosses
// the line, pixels are inverted twice, but repeating the whole call still restores them.
void DrawRubberSegmentTrack(int x, int y, uint16_t keys, uint16_t mode) {
    TrackConstrain(&x, &y, keys, mode);
    InvertDc d;
    if (d.dc() == 0) return;
    const TrackState& s = TrackStateCurrent();
    Line(d.dc(), s.anchorX, s.anchorY, x, y);
    Mark(d.dc(), x, y, true);
}

void DrawObjMoveOutline(const DrawObject* object) {
    const LayerMouseHooks& hooks = LayerMouseHooksGet();
    auto through = [&](int x, int y) {
        int ox = x, oy = y;
        // With no hook set the points pass unchanged, and the outline lies on the object itself.
        if (hooks.transformPoint != nullptr) hooks.transformPoint(x, y, &ox, &oy);
        return POINT{InvertDc::X(ox), InvertDc::Y(oy)};
    };
    InvertDc d;
    if (d.dc() == 0 || object == nullptr) return;
    int16_t xy[2 * 51];
    int n = object->kind == kDrawKindShape && object->pointCount <= 50 ? ObjPointsOnLayer(object, xy, 50) : 0;
    std::vector<POINT> pts;
    if (n >= 2) {
        for (int i = 0; i < n; ++i) pts.push_back(through(xy[2 * i], xy[2 * i + 1]));
        // Polyline does not join the last point to the first, so the first is added again.
        if (object->shapeFlags & kShapeClosed) pts.push_back(pts.front());
    } else {
        int16_t box[4];
        ObjBoxOnLayer(object, box);
        // The corners go through the transform one by one, so the box of a rotated object is drawn
        // turned and not as an upright rectangle.
        pts = {through(box[0], box[1]), through(box[2], box[1]), through(box[2], box[3]), through(box[0], box[3]),
               through(box[0], box[1])};
    }
    Polyline(d.dc(), pts.data(), static_cast<int>(pts.size()));
}

void DrawTransformTrack(int x, int y, uint16_t keys, uint16_t mode) {
    TrackConstrain(&x, &y, keys, mode);
    const LayerMouseHooks& hooks = LayerMouseHooksGet();
    // Must come before the outlines, which read the transform through transformPoint. Setting it
    // from the point on each call is what lets a repeat with the old point erase the old outlines.
    if (hooks.transformFromPoint != nullptr) hooks.transformFromPoint(x, y);
    for (DrawObject* o = LayerNextSelected(nullptr); o != nullptr; o = LayerNextSelected(o)) {
        if (hooks.takesTransform == nullptr || hooks.takesTransform(o)) DrawObjMoveOutline(o);
    }
}

// Counts points, not numbers, and copies them, so the caller's array need not live on. A count of
// zero or less empties the polyline.
void DrawPolylineSet(const int16_t* xy, int count) { g_polyline.assign(xy, xy + 2 * std::max(0, count)); }

void DrawPolylineRedraw() {
    // Four numbers are two points, the least that makes a line.
    if (g_polyline.size() < 4) return;
    InvertDc d;
    if (d.dc() == 0) return;
    std::vector<POINT> pts;
    for (size_t i = 0; i + 1 < g_polyline.size(); i += 2)
        pts.push_back(POINT{InvertDc::X(g_polyline[i]), InvertDc::Y(g_polyline[i + 1])});
    Polyline(d.dc(), pts.data(), static_cast<int>(pts.size()));
}

void DrawRectOutline(int x1, int y1, int x2, int y2) {
    InvertDc d;
    if (d.dc() == 0) return;
    Order(&x1, &x2);
    Order(&y1, &y2);
    Rectangle(d.dc(), InvertDc::X(x1), InvertDc::Y(y1), InvertDc::X(x2) + 1, InvertDc::Y(y2) + 1);
}

void DrawLineOutline(int x1, int y1, int x2, int y2) {
    InvertDc d;
    if (d.dc() != 0) Line(d.dc(), x1, y1, x2, y2);
}

void DrawFeedbackFlush() {}

// Covers the box as it is now. When an object moves, call this before and after the change so that
// both places are painted.
void DrawObjInvalidate(const DrawObject* object) {
    HWND area = ActiveArea();
    if (area == 0 || object == nullptr) return;
    const LayerContext& c = LayerCurrent();
    const int margin = 4 + DrawObjSelectionMargin(object, 0);
    RECT r{object->layerBox[0] + c.originX - margin, object->layerBox[1] + c.originY - margin,
           object->layerBox[2] + c.originX + margin + 1, object->layerBox[3] + c.originY + margin + 1};
    InvalidateRect(area, &r, FALSE);
}

SelectionRect& DrawSelectionRectGet(int which) { return g_rects[which != 0 ? 1 : 0]; }

// Returns the larger of the margin passed in and what the object needs. A group hands the running
// margin from member to member, nested groups included, and so ends with the widest.
int DrawObjSelectionMargin(const DrawObject* object, int margin) {
    if (object == nullptr) return margin;
    if (object->kind == kDrawKindGroup) {
        for (const DrawObject* m = object->members; m != nullptr; m = m->next)
            margin = DrawObjSelectionMargin(m, margin);
        return margin;
    }
    // Line width in the display's unit (7 to a pixel), arrowheads wider.
    int width = object->lineWidth;
    int w = width * 1 / 7;
    // A width of 14 needs 2 pixels as a plain line, but (28 + 8) / 7 = 5 with an arrowhead.
    if (object->kind == kDrawKindShape && (object->shapeFlags & 3)) w = (2 * width + 8) / 7;
    return std::max(margin, w);
}

// Works as a cache: it computes only while left is -1, so whoever changes the selection or a
// selected object must set left back to -1 first.
void DrawSelectionRect(int which) {
    SelectionRect& r = DrawSelectionRectGet(which);
    if (r.left != -1) return;
    bool any = false;
    int16_t all[4] = {0, 0, 0, 0};
    int margin = 0;
    for (DrawObject* o = LayerNextSelected(nullptr); o != nullptr; o = LayerNextSelected(o)) {
        int16_t box[4];
        if (!ObjBoxOnLayer(o, box)) continue;
        if (!any) {
            // The first box is copied whole; comparing it with the zeros in all would stretch the
            // result to the layer's origin.
            std::copy(box, box + 4, all);
            any = true;
        } else {
            all[0] = std::min(all[0], box[0]);
            all[1] = std::min(all[1], box[1]);
            all[2] = std::max(all[2], box[2]);
            all[3] = std::max(all[3], box[3]);
        }
        margin = std::max(margin, DrawObjSelectionMargin(o, 0));
    }
    if (!any) {
        r = SelectionRect{-1, -1, -1, -1};
        r.left = -2;   // computed, and empty
        return;
    }
    r.left = static_cast<int16_t>(all[0] - margin);
    // -1 is kept for "not computed". A least x of 3 with a margin of 4 would give just that, so
    // the rectangle is made one pixel wider.
    if (r.left == -1) r.left = -2;
    r.top = static_cast<int16_t>(all[1] - margin);
    r.right = static_cast<int16_t>(all[2] + margin);
    r.bottom = static_cast<int16_t>(all[3] + margin);
}

// Returns 1 when the pane moved and 0 at the edge of the sheet or for an unknown direction, so a
// caller can tell when to stop.
int TrackScroll(int direction) {
    SheetWindowRecord* r = WindowCurrent();
    if (r == nullptr) return 0;
    int pane = DisplayStateLive().activePane;
    SheetView* v = SheetViewSelectPane(pane);
    if (v == nullptr) return 0;
    int moved = 0;
    switch (direction) {
        case 1: if (v->leftColumn > 0) { --v->leftColumn; moved = 1; } break;
        case 2: if (v->leftColumn < 255) { ++v->leftColumn; moved = 1; } break;
        case 3: if (v->topRow > 0) { --v->topRow; moved = 1; } break;
        case 4: if (v->topRow < 8191) { ++v->topRow; moved = 1; } break;
        default: break;
    }
    if (moved) {
        if (direction <= 2) PaneVisibleColumnsUpdate(pane);
        v->flags |= kSvTopLeftMoved | kSvScrolledAway;
        SheetAreaInvalidateActive();
        // Paints at once instead of waiting for the message loop, so that feedback drawn next is
        // inverted over the scrolled picture. It must follow the invalidation, as UpdateWindow
        // does nothing without a pending region.
        if (r->children != nullptr && r->children->area != 0) UpdateWindow(r->children->area);
    }
    SheetViewSelectActive();
    return moved;
}

// The inner max keeps the upper bound from falling below 0 on an empty layer, since std::clamp
// needs ordered bounds. With a limit of 100, 120 becomes 99 and -5 becomes 0.
void DrawPointClamp(int* x, int* y) {
    const LayerContext& c = LayerCurrent();
    *x = std::clamp(*x, 0, std::max(0, c.limitX - 1));
    *y = std::clamp(*y, 0, std::max(0, c.limitY - 1));
}
