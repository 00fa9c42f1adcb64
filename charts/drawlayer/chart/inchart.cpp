/*
 * Holds, edits and draws the objects inside a chart graphic: its own picture first, then the
 * lines, texts and other shapes added to it. Positions are kept in chart space, kChartSpace units
 * along either axis, and g_space maps them to the frame on the device. ChartSpaceEnter chooses the
 * graphic and, if asked, the frame; the iterators, hit tests and edits then work on what g_edit
 * names. The picture borrows its display list from the companion object, and the list is played
 * once to draw and once to capture shapes for element editing.
 */
#include "charts/drawlayer/chart/inchart.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#include "charts/drawlayer/chart/chartobj.h"
#include "charts/drawlayer/chart/elements.h"
#include "charts/drawlayer/chart/graphic.h"
#include "charts/builder/elements.h"
#include "charts/builder/view.h"
#include "charts/render/dlist.h"
#include "core/text/tmbcs.h"
#include "display/device/device.h"
#include "display/objects/objects.h"
#include "print/graphics.h"

namespace {

// Goes through ChartSpaceSet, which keeps width and height at 1 or more, so ChartSpaceFromDevice
// can divide by them.
ChartSpaceBox g_space;
ChartEditState g_edit;

// For a positive den, rounds to the nearest with halves going away from zero: 7/2 gives 4 and -7/2
// gives -4. A zero den gives 0 instead of a division fault.
int Round(long num, long den) {
    if (den == 0) return 0;
    long half = den / 2;
    return static_cast<int>(num >= 0 ? (num + half) / den : -((-num + half) / den));
}

int Clamp(int v) { return std::clamp(v, 0, kChartSpace - 1); }

// The distance from p to the segment a-b: the sum of the x and y gaps to
// the nearest point, found by halving the segment.
int SegmentDistance(POINT p, POINT a, POINT b) {
    auto gap = [&](long x, long y) { return static_cast<int>(std::labs(p.x - x) + std::labs(p.y - y)); };
    long ax = a.x, ay = a.y, bx = b.x, by = b.y;
    // Sixteen halvings bring a segment of 65536 units down to about one, so the loop needs no
    // other end test.
    for (int i = 0; i < 16; ++i) {
        long mx = (ax + bx) / 2, my = (ay + by) / 2;
        if (gap(ax, ay) < gap(bx, by)) bx = mx, by = my;
        else ax = mx, ay = my;
    }
    return std::min(gap(ax, ay), gap(bx, by));
}

bool BoxEmpty(const int16_t* b) { return b[0] == b[2] || b[1] == b[3]; }

}  // namespace

ChartEditState& ChartEdit() { return g_edit; }
// Element editing holds a pointer to a picture of its own, so it is detached along with the edit
// state.
void ChartEditReset() {
    g_edit = ChartEditState{};
    ChartElemPictureSet(nullptr);
}

ChartLayerObject* ChartLayerObjectsOf(const FmtGraphic* graphic) {
    GraphicFields* f = GraphicFieldsOf(graphic);
    if (f == nullptr) return nullptr;
    // The picture is made on first use and becomes the head of the list. ChartLayerObjectAdd comes
    // through here, so an added object follows the picture even in a graphic that had no list yet.
    if (f->objects == nullptr) {
        auto* picture = new (std::nothrow) ChartLayerObject;
        if (picture == nullptr) return nullptr;
        picture->type = kChartObjPicture;
        picture->drawFlags = 0;
        picture->box[2] = picture->box[3] = kChartSpace - 1;
        f->objects = picture;
    }
    return f->objects;
}

ChartLayerObject* ChartLayerObjectAdd(const FmtGraphic* graphic, uint16_t type) {
    ChartLayerObject* o = ChartLayerObjectsOf(graphic);
    if (o == nullptr) return nullptr;
    while (o->next != nullptr) o = o->next;
    auto* n = new (std::nothrow) ChartLayerObject;
    if (n == nullptr) return nullptr;
    n->type = type;
    // Linked at the tail, so it is drawn after the objects already there. ChartObjSelectAt lets
    // later objects win ties, which matches what lies on top.
    o->next = n;
    return n;
}

void ChartLayerObjectsFree(GraphicFields* fields) {
    if (fields == nullptr) return;
    for (ChartLayerObject* o = fields->objects; o != nullptr;) {
        // Read before the delete, since the link lies inside the object.
        ChartLayerObject* next = o->next;
        if (g_edit.current == o) g_edit.current = nullptr;
        ChartShapesFree(o->picture);
        // Points and text are released with free, so they must have been allocated with malloc or
        // its kin, while the object itself comes from new.
        std::free(o->points);
        std::free(o->text);
        delete o;
        o = next;
    }
    fields->objects = nullptr;
}

void ChartLayerObjectsForget(GraphicFields* fields) {
    if (fields == nullptr) return;
    for (ChartLayerObject* o = fields->objects; o != nullptr;) {
        ChartLayerObject* next = o->next;
        if (g_edit.current == o) g_edit.current = nullptr;
        // The captured shapes lay in the program's pools, which are gone.
        o->picture.shapes = nullptr;
        std::free(o->points);
        std::free(o->text);
        delete o;
        o = next;
    }
    fields->objects = nullptr;
}

void ChartSpaceSet(const ChartSpaceBox& box) {
    g_space = box;
    // A frame given with negative sizes is measured by its absolute size, and an empty one counts
    // as a single pixel.
    g_space.width = std::max(1, std::abs(box.width));
    g_space.height = std::max(1, std::abs(box.height));
}
const ChartSpaceBox& ChartSpaceGet() { return g_space; }

POINT ChartSpaceFromDevice(POINT d) {
    // In a frame 400 pixels wide, a point 100 pixels from its left edge lands at a quarter of
    // kChartSpace. Points outside the frame are pulled to its edge by Clamp; ChartSpaceToDevice
    // does no such clamping.
    return POINT{Clamp(Round(static_cast<long>(d.x - g_space.x) * kChartSpace, g_space.width)),
                 Clamp(Round(static_cast<long>(d.y - g_space.y) * kChartSpace, g_space.height))};
}

POINT ChartSpaceToDevice(POINT c) {
    return POINT{g_space.x + Round(static_cast<long>(c.x) * g_space.width, kChartSpace),
                 g_space.y + Round(static_cast<long>(c.y) * g_space.height, kChartSpace)};
}

void ChartSpaceEnter(DrawObject* chartObject, int flags, int) {
    ChartObjectFields* f = ChartObjectFieldsOf(chartObject);
    if (f == nullptr) return;
    g_edit.graphic = f->graphic;
    // Without bit 1 in flags just the edited graphic changes, and the mapping set earlier stays in
    // force.
    if (flags & 2) ChartSpaceSet(ChartSpaceBox{f->x, f->y, f->width, f->height});
}

void ChartSpaceLeave(int, int, int) {}

ChartLayerObject* ChartObjNext(ChartLayerObject* object) {
    // A null object starts at the head of the edited graphic's list, which makes the picture if
    // the list is empty. Passing the last object returned continues from there.
    ChartLayerObject* o = object == nullptr ? ChartLayerObjectsOf(g_edit.graphic) : object->next;
    while (o != nullptr && (o->state & kChartObjDeleted) && !g_edit.includeDeleted) o = o->next;
    return o;
}

ChartLayerObject* ChartObjNextSelected(ChartLayerObject* object) {
    for (ChartLayerObject* o = ChartObjNext(object); o != nullptr; o = ChartObjNext(o)) {
        // Deleted objects are left out here even when includeDeleted lets ChartObjNext return
        // them.
        if ((o->state & kChartObjSelected) == 0 || (o->state & kChartObjDeleted)) continue;
        if ((o->state & kChartObjLocked) && !g_edit.includeLocked) continue;
        return o;
    }
    return nullptr;
}

// Measures how far p lies from the object, given the best distance so far. An area that holds the
// point answers best itself: after a line at distance 3 it returns 3, and the caller's <= test
// then prefers the later area.
int ChartObjHit(POINT p, const ChartLayerObject* o, int best) {
    if (o == nullptr) return kChartHitNone;
    int gx = p.x < o->box[0] ? o->box[0] - p.x : (p.x > o->box[2] ? p.x - o->box[2] : 0);
    int gy = p.y < o->box[1] ? o->box[1] - p.y : (p.y > o->box[3] ? p.y - o->box[3] : 0);
    int quick = gx + gy;
    // The gap to the box already exceeds the best, so the segments need no measuring; the value
    // returned loses the caller's comparison.
    if (quick > best) return quick;
    // A filled line counts as an area and is hit anywhere within its box, not just near its
    // strokes.
    const bool area = o->type != kChartObjLine || (o->drawFlags & 4);
    if (area) {
        if (BoxEmpty(o->box) || quick == 0) return best;
        return kChartHitNone;
    }
    if (o->pointCount < 2 || o->points == nullptr) return kChartHitNone;
    int least = kChartHitNone;
    // A closed line has one more segment, from the last point back to the first through the
    // modulo: three points give 0-1, 1-2 and 2-0, but just the first two when open.
    const int segments = (o->shapeFlags & 4) ? o->pointCount : o->pointCount - 1;
    for (int i = 0; i < segments; ++i)
        least = std::min(least, SegmentDistance(p, o->points[i], o->points[(i + 1) % o->pointCount]));
    return least;
}

int ChartObjSelectAt(POINT point, int flags, ChartLayerObject** found) {
    ChartLayerObject* best = nullptr;
    int bestDistance = kChartHitLimit;
    for (ChartLayerObject* o = ChartObjNext(nullptr); o != nullptr; o = ChartObjNext(o)) {
        int d = ChartObjHit(point, o, bestDistance);
        if (d <= bestDistance) {
            bestDistance = d;
            best = o;
        }
    }
    if (found != nullptr) *found = best;
    // Bit 0x20 asks for the cursor alone: no object is selected or deselected. The answer is 37
    // unless the point is on an unlocked picture, where the elements may choose another cursor.
    if (flags & 0x20) {
        if (best == nullptr || best->type != kChartObjPicture || (best->state & kChartObjLocked)) return 37;
        ChartElemPictureSet(&best->picture);
        int cursor = 37;
        ChartElemSelectAt(point, 0x20, &cursor);
        return cursor;
    }
    // The old selection is cleared before the new one is set, because ChartObjDeselectAll can also
    // clear g_edit.current.
    ChartObjDeselectAll();
    if (best == nullptr) return 0;
    best->state |= kChartObjSelected;
    g_edit.current = best;
    // The click goes on to the picture's elements when the picture is unlocked and its class
    // allows it: 0x0102 passes, while 0x0602 fails on its high byte and 0x0003 on its low one.
    if (best->type == kChartObjPicture && (best->state & kChartObjLocked) == 0 && (best->transformClass & 0xFF) <= 2 &&
        (best->transformClass >> 8) != 6) {
        ChartElemPictureSet(&best->picture);
        ChartElemSelectAt(point, 0, nullptr);
    }
    return 1;
}

int ChartObjDeselectAll() {
    for (ChartLayerObject* o = ChartObjNext(nullptr); o != nullptr; o = ChartObjNext(o)) {
        o->state &= static_cast<uint8_t>(~kChartObjSelected);
        if (o->type == kChartObjPicture && g_edit.current == o) {
            ChartElemDeselectAll();
            g_edit.current = nullptr;
        }
    }
    // With no shape selected, whatever else the element selection still holds is cleared too.
    if (ChartElemSel().shape == nullptr) ChartElemSel() = ChartElemSelection{};
    return 0;
}

// Answers 32 when a handle of a selected object is near the device point, else 0. The handle
// number is kept from 1 up, so 0 in g_edit.handle means none.
int ChartObjHandleAt(POINT device) {
    g_edit.handle = 0;
    g_edit.handleObject = nullptr;
    for (ChartLayerObject* o = ChartObjNextSelected(nullptr); o != nullptr; o = ChartObjNextSelected(o)) {
        POINT h[8];
        int n = 0;
        // An open line of at most two points has its handles on the points; a longer or closed one
        // gets the eight of its box.
        if (o->type == kChartObjLine && o->pointCount <= 2 && (o->shapeFlags & 4) == 0 && o->points != nullptr) {
            for (int i = 0; i < o->pointCount; ++i) h[n++] = o->points[i];
        } else {
            const int x0 = o->box[0], y0 = o->box[1], x1 = o->box[2], y1 = o->box[3];
            const int mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
            // Runs round the box from the (x0, y0) corner: odd handle numbers are corners, even
            // ones the middles of the sides.
            const POINT ring[8] = {{x0, y0}, {mx, y0}, {x1, y0}, {x1, my}, {x1, y1}, {mx, y1}, {x0, y1}, {x0, my}};
            std::copy(ring, ring + 8, h);
            n = 8;
        }
        for (int i = 0; i < n; ++i) {
            POINT d = ChartSpaceToDevice(h[i]);
            // Compared in device pixels, so the reach does not change with the frame's size.
            // Offsets of 3 and 2 hit; 3 and 3 miss.
            if (std::abs(d.x - device.x) + std::abs(d.y - device.y) < 6) {
                g_edit.handle = i + 1;
                g_edit.handleObject = o;
                return 32;
            }
        }
    }
    return 0;
}

// Derives box from the points of a line or from the text box of a text. Other types keep their box
// as it stands, since it is their primary data.
void ChartObjBoundingBox(ChartLayerObject* o) {
    if (o == nullptr) return;
    if (o->type == kChartObjLine && o->points != nullptr && o->pointCount > 0) {
        // The starting box is inside out, so the first point replaces all four values.
        int16_t b[4] = {0x7FFF, 0x7FFF, -0x7FFF, -0x7FFF};
        for (int i = 0; i < o->pointCount; ++i) {
            b[0] = static_cast<int16_t>(std::min<long>(b[0], o->points[i].x));
            b[1] = static_cast<int16_t>(std::min<long>(b[1], o->points[i].y));
            b[2] = static_cast<int16_t>(std::max<long>(b[2], o->points[i].x));
            b[3] = static_cast<int16_t>(std::max<long>(b[3], o->points[i].y));
        }
        std::copy(b, b + 4, o->box);
    } else if (o->type == kChartObjText) {
        std::copy(o->textBox, o->textBox + 4, o->box);
    }
}

// Kind 0 moves the selected objects by end minus press; another kind scales them about fixed. With
// fixed.x 100, press.x 200 and end.x 300, an x of 150 becomes 100 + 50 * 200 / 100 = 200.
void ChartObjsTransform(int kind, POINT press, POINT end, POINT fixed) {
    for (ChartLayerObject* o = ChartObjNextSelected(nullptr); o != nullptr; o = ChartObjNextSelected(o)) {
        auto map = [&](auto& x, auto& y) {
            if (kind == 0) {
                x += static_cast<int>(end.x - press.x);
                y += static_cast<int>(end.y - press.y);
                return;
            }
            const long sx = press.x - fixed.x, sy = press.y - fixed.y;
            // When the press lies level with the fixed point on an axis, that axis stays
            // unchanged, as there is no span to scale by.
            if (sx != 0) x = static_cast<std::remove_reference_t<decltype(x)>>(fixed.x + Round((x - fixed.x) * (end.x - fixed.x), sx));
            if (sy != 0) y = static_cast<std::remove_reference_t<decltype(y)>>(fixed.y + Round((y - fixed.y) * (end.y - fixed.y), sy));
        };
        if (o->type == kChartObjLine && o->points != nullptr) {
            for (int i = 0; i < o->pointCount; ++i) map(o->points[i].x, o->points[i].y);
            // Hit tests and handles read the box, so it has to follow the moved points.
            ChartObjBoundingBox(o);
            continue;
        }
        // A text is changed through textBox, from which ChartObjBoundingBox then copies box;
        // writing box directly would be overwritten.
        int16_t* b = o->type == kChartObjText ? o->textBox : o->box;
        long x0 = b[0], y0 = b[1], x1 = b[2], y1 = b[3];
        map(x0, y0);
        map(x1, y1);
        // A box turned through zero is flipped, never its contents.
        b[0] = static_cast<int16_t>(std::min(x0, x1));
        b[1] = static_cast<int16_t>(std::min(y0, y1));
        b[2] = static_cast<int16_t>(std::max(x0, x1));
        b[3] = static_cast<int16_t>(std::max(y0, y1));
        ChartObjBoundingBox(o);
    }
}

void ChartObjDeleteSelected() {
    // A selected element inside the picture takes precedence, and the objects are then left alone.
    if (ChartElemSel().shape != nullptr) {
        ChartElemDelete();
        return;
    }
    // The graphic's own picture stays: only what was added to it goes.
    for (ChartLayerObject* o = ChartObjNextSelected(nullptr); o != nullptr; o = ChartObjNextSelected(o))
        if (o->type != kChartObjPicture) o->state |= kChartObjDeleted;
    ChartObjDeselectAll();
    GraphicFields* f = GraphicFieldsOf(g_edit.graphic);
    if (f == nullptr) return;
    // Walks by the address of the link, so removing an object rewrites the head or the previous
    // next alike, and at stays put to examine the successor. Deletion is done apart from the
    // marking pass because ChartObjNextSelected needs the current object to go on.
    for (ChartLayerObject** at = &f->objects; *at != nullptr;) {
        ChartLayerObject* o = *at;
        if ((o->state & kChartObjDeleted) == 0 || o->type == kChartObjPicture) {
            at = &o->next;
            continue;
        }
        *at = o->next;
        std::free(o->points);
        std::free(o->text);
        delete o;
    }
}

bool ChartObjsBoundingBox(int16_t out[4]) {
    int b[4] = {32000, 32000, -32000, -32000};
    bool any = false;
    for (ChartLayerObject* o = ChartObjNextSelected(nullptr); o != nullptr; o = ChartObjNextSelected(o)) {
        any = true;
        b[0] = std::min<int>(b[0], o->box[0]);
        b[1] = std::min<int>(b[1], o->box[1]);
        b[2] = std::max<int>(b[2], o->box[2]);
        b[3] = std::max<int>(b[3], o->box[3]);
    }
    // With nothing selected, out receives the inside-out starting box and the result is false, so
    // callers must test the result first.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<int16_t>(b[i]);
    return any;
}

uint32_t ChartObjState(int flags) {
    if ((flags & 1) == 0) return 0;
    const bool locked = g_edit.current != nullptr && (g_edit.current->state & kChartObjLocked);
    // The answer sits in the high word: 0x20010000 when the current object is unlocked or there is
    // none, 0x00010000 when it is locked.
    return static_cast<uint32_t>(locked ? 1 : 0x2001) << 16;
}

void ChartElementPicturesRelease(const FmtGraphic* graphic) {
    GraphicFields* f = GraphicFieldsOf(graphic);
    if (f == nullptr) return;
    for (ChartLayerObject* o = f->objects; o != nullptr; o = o->next) {
        if (o->type != kChartObjPicture) continue;
        // Element editing lets go of this picture before its shapes are freed, or it would keep a
        // pointer into them.
        if (ChartElemPicture() == &o->picture) {
            ChartElemDeselectAll();
            ChartElemPictureSet(nullptr);
        }
        ChartShapesFree(o->picture);
        // A null shapes pointer and a zero list make the next PictureReady and playback set both
        // up again.
        o->picture.shapes = nullptr;
        o->picture.list = 0;
    }
    if (graphic != nullptr) {
        if (ChartObjectFields* cf = ChartObjectFieldsOf(graphic->object)) {
            // The companion's fields own the list and the picture merely copies its handle, so it
            // is freed here once.
            if (cf->list != 0) ChartDlFreeAll(ChartDlNearOf(cf->list));
            cf->list = 0;
        }
    }
}

namespace {

// The picture object's list: the companion's, built when it has none.
void PictureReady(const FmtGraphic* graphic, DrawObject* companion, ChartLayerObject* o) {
    ChartObjectFields* cf = ChartObjectFieldsOf(companion);
    // Fields are made just for a companion that really belongs to this graphic.
    if (cf == nullptr && companion != nullptr && companion->graphic == graphic &&
        ChartObjectFieldsMake(companion, const_cast<FmtGraphic*>(graphic)) == kErrOk)
        cf = ChartObjectFieldsOf(companion);
    if (cf == nullptr) return;
    // Shapes captured from an earlier list do not fit the one about to be built, so they go first.
    if (cf->list == 0) {
        ChartShapesFree(o->picture);
        o->picture.shapes = nullptr;
        ChartObjectBuild(const_cast<FmtGraphic*>(graphic), companion);
    }
    // Still 0 if the build produced nothing; callers test it before playing.
    o->picture.list = cf->list;
    // Markers of three pixels a side, whatever the frame's size.
    o->picture.markerRefX = static_cast<uint16_t>(std::clamp(3 * std::max<int>(1, cf->width), 1, 65535));
    o->picture.markerRefY = static_cast<uint16_t>(std::clamp(3 * std::max<int>(1, cf->height), 1, 65535));
}

}  // namespace

int ChartPictureSelectElement(DrawObject* chartObject, const char* item, int flags) {
    ChartObjectFields* cf = ChartObjectFieldsOf(chartObject);
    if (cf == nullptr) return 0;
    const GraphicFields* gf = GraphicFieldsOf(cf->graphic);
    if (gf == nullptr || cf->graphic->kind > kGraphicNamedChart) return 0;
    // Bit 1 sets the mapping to this chart's frame before any shape is captured or selected.
    ChartSpaceEnter(chartObject, 2, 0);
    int found = 0;
    for (ChartLayerObject* o = ChartLayerObjectsOf(cf->graphic); o != nullptr; o = o->next) {
        if (o->type != kChartObjPicture) continue;
        PictureReady(cf->graphic, chartObject, o);
        // Captures the shapes if they are missing, so the search by name has something to look
        // through.
        if (o->picture.shapes == nullptr && o->picture.list != 0) ChartDlPlay(o->picture, kPlayCapture);
        ChartElemPictureSet(&o->picture);
        // Bit 0 searches without touching the object selection; otherwise the picture itself
        // becomes the selected, current object first.
        if (flags & 1) {
            found = ChartElemSelectByName(1, item);
        } else {
            o->state |= kChartObjSelected;
            g_edit.current = o;
            found = ChartElemSelectByName(2, item);
        }
        break;
    }
    ChartSpaceLeave(found, 2, 0);
    return found;
}

namespace {
int g_textDevice = 0, g_textScreen = 0;

int TextScaled(int screenScale) {
    // Until both sizes are positive, the screen's scale passes through unchanged. With 300 device
    // and 96 screen pixels, a scale of 100 becomes 312; the product is taken in 64 bits and the
    // result held within 1 to 32767.
    if (g_textDevice <= 0 || g_textScreen <= 0) return screenScale;
    const long long v = static_cast<long long>(screenScale) * g_textDevice / g_textScreen;
    return static_cast<int>(std::clamp<long long>(v, 1, 32767));
}
}  // namespace

void ChartLayerTextScaleSet(int devicePixels, int screenPixels) {
    g_textDevice = devicePixels;
    g_textScreen = screenPixels;
}

void ChartLayerObjectsDraw(const FmtGraphic* graphic, DrawObject* companion, int) {
    GfxDeviceVector& d = GfxDevice();
    for (ChartLayerObject* o = ChartLayerObjectsOf(graphic); o != nullptr; o = o->next) {
        if (o->state & kChartObjDeleted) continue;
        if (o->type == kChartObjPicture) {
            const GraphicFields* gf = GraphicFieldsOf(graphic);
            // Just the current chart and named charts have a picture built from a display list.
            if (gf == nullptr || graphic->kind > kGraphicNamedChart) continue;
            PictureReady(graphic, companion, o);
            if (o->picture.list == 0) continue;
            // The list's texts take the screen's font scale, the one the
            // build measured them with.
            d.fontSelect(TextScaled(ChartViewScreenScaleH()), TextScaled(ChartViewScreenScaleV()));
            ChartDlPlay(o->picture, 0);
            // The shapes are captured afresh for the element editing.
            if (o->picture.shapes == nullptr) ChartDlPlay(o->picture, kPlayCapture);
            continue;
        }
        if (o->drawFlags & 1) {
            d.lineColour(o->lineColour);
            d.lineStyle(o->lineStyle);
            d.lineWidth(o->lineWidth);
        }
        if (o->drawFlags & 4) d.fillBackground(o->fillBack);
        // Turns the object's flags into the device's mode: outline gives 2, fill gives 4, both
        // give 6.
        const int mode = ((o->drawFlags & 1) ? 2 : 0) | ((o->drawFlags & 4) ? 4 : 0);
        if (o->type == kChartObjLine && o->points != nullptr && o->pointCount >= 2) {
            d.pathBegin();
            d.moveTo(DevPt(o->points[0].x, o->points[0].y));
            for (int i = 1; i < o->pointCount; ++i) d.lineTo(DevPt(o->points[i].x, o->points[i].y));
            if (o->shapeFlags & 4) d.pathClose();
            d.pathEnd(0, mode);
            if (o->shapeFlags & 3) {
                // The arrowhead grows with the line: a width of 1 gives 10, a width of 3 gives 14.
                // Each head takes its direction from the neighbouring point, which exists because
                // at least two points were required above.
                const int size = (o->lineWidth + 4) * 2;
                const int n = o->pointCount;
                if (o->shapeFlags & 2)
                    d.arrowhead(size, DevPt(o->points[n - 2].x, o->points[n - 2].y),
                                DevPt(o->points[n - 1].x, o->points[n - 1].y));
                if (o->shapeFlags & 1)
                    d.arrowhead(size, DevPt(o->points[1].x, o->points[1].y), DevPt(o->points[0].x, o->points[0].y));
            }
        } else if (o->type == kChartObjText) {
            d.rectangle(DevPt(o->textBox[0], o->textBox[1]), DevPt(o->textBox[2], o->textBox[3]), mode);
            if ((o->drawFlags & 2) && o->text != nullptr) {
                DevTextAttrs attrs;
                attrs.colour = o->lineColour;
                // Drawn in the Windows set, stored in the program's own.
                std::vector<char> host(std::min<size_t>(3 * std::strlen(o->text) + 4, 65535), 0);
                // The buffer allows three bytes for each stored byte plus four, so 10 bytes get
                // 34. It is capped at 65535 because the size is passed in 16 bits.
                TmbcsToHost(o->text, host.data(), static_cast<uint16_t>(host.size()));
                d.text(DevPt(o->textBox[0], o->textBox[1]), &attrs, host.data());
            }
        }
    }
}
