// The drawing tools' presses.
#include "charts/drawlayer/mouse/tools.h"

#include <algorithm>
#include <vector>

#include "charts/drawlayer/core/anchor.h"
#include "charts/drawlayer/mouse/commands.h"
#include "charts/drawlayer/mouse/feedback.h"
#include "charts/drawlayer/mouse/hit.h"
#include "charts/drawlayer/mouse/hooks.h"
#include "charts/drawlayer/core/context.h"
#include "charts/drawlayer/core/kinds.h"
#include "charts/drawlayer/mouse/geometry.h"
#include "charts/drawlayer/mouse/select.h"
#include "charts/drawlayer/mouse/track.h"
#include "platform/user/user.h"

namespace {

// These bits share one byte with the shape's own flags, which take the low three: the arrowheads
// in the lowest two and the closed flag above them. ToolDrawLines reads both parts, but passes
// only the low three to the shape.
constexpr uint8_t kLineFlagsFreehand = 0x08;
constexpr uint8_t kLineFlagsLine = 0x10;
constexpr uint8_t kLineFlagsPolyline = 0x20;
constexpr uint16_t kLineTrackMode = 0x191;
constexpr uint16_t kBoxTrackMode = 0x1D2;
constexpr int kPromptPolylineNext = 3904;
constexpr int kPromptPolygonNext = 3906;
constexpr uint8_t kButtonLineColour = 159;

// Set when a new text block goes into editing and cleared by the two release functions below.
// LayerToolBusy hands out a reference, so callers can change it as well.
uint8_t g_busy = 0;

// A new shape of layer points: its translation is the least corner of its
// box and its points are kept relative to it.
DrawObject* ShapeNew(const int16_t* xy, int count, uint8_t shapeFlags, uint8_t curve) {
    DrawObject* o = DrawObjCreate(kDrawKindShape, static_cast<uint16_t>(count));
    if (o == nullptr) return nullptr;
    // The caller must give at least one point. For a line from 50,40 to 10,60 the least corner is
    // 10,40, which becomes the translation, and the stored points are 40,0 and 0,20.
    int lx = xy[0], ly = xy[1];
    for (int i = 1; i < count; ++i) {
        lx = std::min<int>(lx, xy[2 * i]);
        ly = std::min<int>(ly, xy[2 * i + 1]);
    }
    std::vector<int16_t> relative(xy, xy + 2 * count);
    for (int i = 0; i < count; ++i) {
        relative[2 * i] = static_cast<int16_t>(relative[2 * i] - lx);
        relative[2 * i + 1] = static_cast<int16_t>(relative[2 * i + 1] - ly);
    }
    // The object is not linked to the layer yet, so on failure it has to be freed here; the caller
    // sees only null.
    if (DrawShapeSetPoints(o, static_cast<uint16_t>(count), relative.data()) != 0) {
        DrawObjectFree(o);
        return nullptr;
    }
    o->shapeFlags = static_cast<uint8_t>(o->shapeFlags | shapeFlags);
    o->curve = curve;
    ObjSetTranslation(o, lx, ly);
    ObjBoxFromGeometry(o);
    return o;
}

DrawObject* BoxObjectNew(uint8_t kind, int x, int y, int width, int height) {
    DrawObject* o = DrawObjCreate(kind);
    if (o == nullptr) return nullptr;
    // The box starts at 0,0 and the position is carried by the translation alone, as for shapes.
    o->box[0] = 0;
    o->box[1] = 0;
    o->box[2] = static_cast<int16_t>(width);
    o->box[3] = static_cast<int16_t>(height);
    ObjSetTranslation(o, x, y);
    ObjBoxFromGeometry(o);
    return o;
}
// Set by Made before the recordMade hook runs, so the hook can already ask for it. It is null
// until a first object is made.
DrawObject* g_lastMade = nullptr;

// Either sign of a held button is enough: a negative key state or the button bit of the current
// pointer event.
int ButtonState() { return (GetKeyState(VK_LBUTTON) < 0 || (LayerPointerCurrent().events & 0x01)) ? 1 : 0; }

// The order matters: linking comes before the translation is made relative to the box, and the
// layer's box is updated after that. The hook therefore records an object that is selected, linked
// and in its final place.
void Made(DrawObject* object, uint8_t subtype) {
    object->state |= DrawState::kSelected;
    LayerLinkNew(object, subtype);
    // Anchored, the object is placed from its cells: its own translation
    // becomes relative to its box.
    ObjTranslationToBox(object);
    if (SheetObjectHeader* list = LayerCurrent().objectList) DrawObjLayerBox(list, object);
    DrawObjInvalidate(object);
    g_lastMade = object;
    if (auto record = LayerMouseHooksGet().recordMade) record(object);
    LayerSelectionRefresh(1);
}

// Links a new shape and records it: the fill pattern cleared, so that a
// new shape is not filled.
void LayerFinishShape(DrawObject* object, uint8_t type) {
    // Cleared before Made, so that the recorded object already has no fill.
    object->fillPattern = 0;
    Made(object, type);
}

}  // namespace

uint8_t& LayerToolBusy() { return g_busy; }
DrawObject* ToolLastMade() { return g_lastMade; }

// Each round tracks one segment from the last point. A press adds a point, Esc removes one or
// cancels, and a release or a double click ends the figure. The points collected then become a
// single shape.
void ToolDrawLines(uint8_t flags) {
    LayerSelectAll(0x8000);
    std::vector<int16_t> points;
    // Each point takes two entries, x and then y. With room for the full number reserved, the data
    // does not move while DrawPolylineSet is given its address.
    points.reserve(2 * kPolylinePoints);
    const bool polyline = (flags & kLineFlagsPolyline) != 0;
    const bool freehand = (flags & kLineFlagsFreehand) != 0;
    TrackState& t = TrackStateCurrent();
    t.polyline = polyline || freehand;
    LayerPointer& p = LayerPointerCurrent();
    points.push_back(static_cast<int16_t>(p.x));
    points.push_back(static_cast<int16_t>(p.y));
    bool cancelled = false;
    int16_t x = static_cast<int16_t>(p.x), y = static_cast<int16_t>(p.y);
    // The segments collected so far stay inverted on the screen until the
    // figure ends.
    auto collected = [&] {
        // Inverting the same segments twice takes them off the screen. A change to the points
        // therefore needs this call before it, to remove the old figure, and after it, to show the
        // new one.
        DrawPolylineSet(points.data(), static_cast<int>(points.size() / 2));
        DrawPolylineRedraw();
    };
    for (;;) {
        int count = static_cast<int>(points.size() / 2);
        t.anchorX = points[points.size() - 2];
        t.anchorY = points[points.size() - 1];
        DrawRubberLineInit(flags, t.anchorX, t.anchorY);
        t.freehand = freehand;
        uint16_t mode = kLineTrackMode;
        int result;
        if (polyline) {
            // The first call starts with the button down from the click that set the last point
            // and waits for its release. The second starts with the button up, shows the prompt
            // and waits for the next press.
            result = DrawTrack(0, &x, &y, DrawRubberSegmentTrack, 1, &mode);
            if ((result & 0xFF) == kTrackReleased) {
                // The mode is passed by address, so it is set again before it is used a second
                // time.
                mode = kLineTrackMode;
                int prompt = (flags & kShapeClosed) ? kPromptPolygonNext : kPromptPolylineNext;
                result = DrawTrack(prompt, &x, &y, DrawRubberSegmentTrack, 0, &mode);
            }
        } else {
            result = DrawTrack(0, &x, &y, freehand ? DrawRubberSegmentTrack : DrawRubberLineTrack, ButtonState(),
                               &mode);
        }
        // The double click is compared as a whole value; the other results count by their low byte
        // only.
        int code = result == kTrackDoubleClick ? result : (result & 0xFF);
        if (code == kTrackReleased) break;
        if (code == kTrackDoubleClick) break;
        if (code == kTrackCancelled) {
            if (count > 1) {
                // Esc takes the last point back.
                if (polyline || freehand) collected();
                points.resize(points.size() - 2);
                if (polyline || freehand) collected();
                // The pointer goes back to the point that is now last, where the next segment
                // starts.
                CursorToLayerPoint(points[points.size() - 2], points[points.size() - 1]);
                continue;
            }
            cancelled = true;
            break;
        }
        if (code == kTrackPressed) {
            // With the figure full, a further press ends it and its point is not added.
            if (count >= kPolylinePoints) break;
            if (PointDistance(x, y, t.anchorX, t.anchorY) < 6) continue;
            if (polyline || freehand) collected();
            points.push_back(x);
            points.push_back(y);
            if (polyline || freehand) collected();
            continue;
        }
        cancelled = true;
        break;
    }
    // Two points, four entries, are the least that have a segment on the screen to take off.
    if (t.polyline && points.size() >= 4) collected();
    // The place where tracking ended becomes the last point only if it is far enough from the one
    // before. A plain line gets its second point here: released at 6,0 it has two, at 5,0 only its
    // start, and it is dropped below.
    if (!cancelled && static_cast<int>(points.size() / 2) < kPolylinePoints &&
        PointDistance(x, y, t.anchorX, t.anchorY) > 5 &&
        !(points.size() >= 2 && x == points[points.size() - 2] && y == points[points.size() - 1])) {
        points.push_back(x);
        points.push_back(y);
    }
    t.polyline = false;
    t.freehand = false;
    // The points are local to this call, so the drawing code must let go of them before it
    // returns.
    DrawPolylineSet(nullptr, 0);
    int count = static_cast<int>(points.size() / 2);
    if (cancelled || count < 2) {
        DrawToolEnd(0);
        return;
    }
    // Two points make a plain line whichever tool drew them; the other types need at least three.
    uint8_t type = 1;
    if (count > 2) {
        if (freehand) {
            type = 5;
        } else if (flags & kShapeClosed) {
            type = 3;
        } else if (polyline) {
            type = 2;
        }
    }
    // The mask keeps arrowheads and the closed flag: 0x13 gives 3 and 0x24 gives 4.
    DrawObject* o = ShapeNew(points.data(), count, static_cast<uint8_t>(flags & 7), 0);
    if (o == nullptr) {
        DrawToolEnd(0);
        return;
    }
    LayerFinishShape(o, type);
    DrawPromptClear();
}

void ToolDrawBox(int shape) {
    LayerSelectAll(0x8000);
    LayerPointer& p = LayerPointerCurrent();
    TrackState& t = TrackStateCurrent();
    t.anchorX = p.x;
    t.anchorY = p.y;
    DrawRubberBoxInit(shape, p.x, p.y);
    int16_t x = static_cast<int16_t>(p.x), y = static_cast<int16_t>(p.y);
    uint16_t mode = kBoxTrackMode;
    int result = DrawTrack(0, &x, &y, DrawRubberBoxTrack, ButtonState(), &mode);
    // The start is read back from the tracking state and not from the press, so a change made to
    // it during the drag counts. The corners may be in any order, since ShapeNew finds the least
    // one itself.
    const int x1 = t.anchorX, y1 = t.anchorY, x2 = x, y2 = y;
    if ((result & 0xFF) == kTrackCancelled || PointDistance(x1, y1, x2, y2) <= 6) {
        DrawToolEnd(0);
        return;
    }
    DrawObject* o = nullptr;
    if (shape == 4) {
        // For a drag from 0,0 to 60,40 the middle point is 0,40 when the arc sets out vertically
        // and 60,0 otherwise.
        bool vertical = DrawRubberArcVertical() != 0;
        int16_t xy[6] = {static_cast<int16_t>(x1), static_cast<int16_t>(y1),
                         static_cast<int16_t>(vertical ? x1 : x2), static_cast<int16_t>(vertical ? y2 : y1),
                         static_cast<int16_t>(x2), static_cast<int16_t>(y2)};
        o = ShapeNew(xy, 3, 0x08, 2);
    } else {
        // The corners run round the box from the start, and the closed flag joins the last to the
        // first. Shapes 6, 7 and 8 give the curves 0, 1 and 2.
        int16_t xy[8] = {static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2),
                         static_cast<int16_t>(y1), static_cast<int16_t>(x2), static_cast<int16_t>(y2),
                         static_cast<int16_t>(x1), static_cast<int16_t>(y2)};
        o = ShapeNew(xy, 4, kShapeClosed, static_cast<uint8_t>(shape - 6));
    }
    if (o == nullptr) {
        DrawToolEnd(0);
        return;
    }
    LayerFinishShape(o, static_cast<uint8_t>(shape));
}

void ToolDrawTextObject(int subtype) {
    LayerSelectAll(0x8000);
    LayerPointer& p = LayerPointerCurrent();
    TrackState& t = TrackStateCurrent();
    t.anchorX = p.x;
    t.anchorY = p.y;
    DrawRubberBoxInit(6, p.x, p.y);
    int16_t x = static_cast<int16_t>(p.x), y = static_cast<int16_t>(p.y);
    uint16_t mode = kBoxTrackMode;
    int result = DrawTrack(0, &x, &y, DrawRubberBoxTrack, ButtonState(), &mode);
    if ((result & 0xFF) == kTrackCancelled) {
        DrawToolEnd(0);
        return;
    }
    int x1 = std::min<int>(t.anchorX, x), x2 = std::max<int>(t.anchorX, x);
    int y1 = std::min<int>(t.anchorY, y), y2 = std::max<int>(t.anchorY, y);
    if (PointDistance(t.anchorX, t.anchorY, x, y) <= 40) {
        // A click or a short drag gets the standard size from the start.
        x1 = t.anchorX;
        // The standard size runs right and down from the press even if the short drag went up or
        // left.
        y1 = t.anchorY;
        x2 = x1 + (subtype == 13 ? 100 : 150);
        y2 = y1 + (subtype == 13 ? 50 : 150);
    }
    // This comes after the size is chosen, because a standard size can reach further than the drag
    // did.
    TrackKeepInView(&x1, &y1, &x2, &y2);
    DrawObject* o = BoxObjectNew(kDrawKindTextObject, x1, y1, x2 - x1, y2 - y1);
    if (o == nullptr) {
        DrawToolEnd(0);
        return;
    }
    if (subtype == 13) o->lineColour = kButtonLineColour;
    // A new text block is edited at once: the selection change of its
    // linking takes it as the object just selected, as a double click
    // would. Set any later, it would stay behind and the next click, on
    // whatever, would count as a click on the block.
    if (subtype == 14) LayerJustSelected() = o;
    Made(o, static_cast<uint8_t>(subtype));
    if (subtype == 14) {
        g_busy = 1;
    } else if (auto run = LayerMouseHooksGet().defaultCommand) {
        run();
    }
}

void ToolSelectRectangle() {
    LayerSelectByMouse(0x10);
    DrawToolEnd(1);
}

void ToolChartRelease() {
    if (auto release = LayerMouseHooksGet().chartRelease) release();
    g_busy = 0;
}

void ToolPlaceRelease() {
    if (auto release = LayerMouseHooksGet().placeRelease) release();
    g_busy = 0;
}

void ToolRun(uint8_t code) {
    // The table is indexed by the distance from kToolLine, so its order must follow the tool codes
    // up to kToolDoubleArrow, one entry for each.
    static const uint8_t kLineFlags[] = {0x10, 0x20, 0x24, 0x08, 0x11, 0x12, 0x13};
    if (code >= kToolLine && code <= kToolDoubleArrow) {
        ToolDrawLines(kLineFlags[code - kToolLine]);
    } else if (code >= kToolRectangle && code <= kToolEllipse) {
        ToolDrawBox(code - kToolRectangle + 6);
    } else if (code == kToolArc) {
        ToolDrawBox(4);
    } else if (code == kToolButton || code == kToolTextBlock) {
        ToolDrawTextObject(code == kToolButton ? 13 : 14);
    } else if (code == kToolChartFrame) {
        if (auto frame = LayerMouseHooksGet().chartFrame) {
            frame();
        } else {
            // Without a hook to do the work the tool is released at once, so that the busy mark
            // does not stay set.
            ToolChartRelease();
        }
    } else if (code == kToolPlaceMouse) {
        if (auto place = LayerMouseHooksGet().placeObject) {
            place(1);
        } else {
            ToolPlaceRelease();
        }
    } else if (code == kToolSelectRect) {
        ToolSelectRectangle();
    }
}
