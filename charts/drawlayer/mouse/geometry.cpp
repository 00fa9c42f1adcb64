// Object geometry as the mouse sees it.
#include "charts/drawlayer/mouse/geometry.h"

#include <algorithm>
#include <cmath>

#include "display/paint/geometry.h"
#include "display/services/paneview.h"
#include "display/state/state.h"
#include "display/windows/sheetwin.h"

namespace {

// A point of object space through the object's transform (16.16).
void Through(const DrawTransform& t, int x, int y, int* ox, int* oy) {
    // The factors and the offset are 16.16 while the point is whole, so the sum is 16.16 and is
    // scaled back once, with rounding. With a = 0x8000, c = 0, e = 10 << 16 and x = 6 it is
    // 851968, which gives 13. The 64-bit products keep large factors from overflowing.
    int64_t px = static_cast<int64_t>(t.a) * x + static_cast<int64_t>(t.c) * y + t.e;
    int64_t py = static_cast<int64_t>(t.b) * x + static_cast<int64_t>(t.d) * y + t.f;
    *ox = static_cast<int>(std::llround(static_cast<double>(px) / 65536.0));
    *oy = static_cast<int>(std::llround(static_cast<double>(py) / 65536.0));
}

}  // namespace

// Fails only for a null object, and then leaves box untouched.
bool ObjBoxOnLayer(const DrawObject* object, int16_t box[4]) {
    if (object == nullptr) return false;
    for (int i = 0; i < 4; ++i) box[i] = object->layerBox[i];
    return true;
}

// Gives the number of points written, 0 for anything but a shape with points; xy must hold 2 * max
// numbers.
int ObjPointsOnLayer(const DrawObject* object, int16_t* xy, int max) {
    if (object == nullptr || object->kind != kDrawKindShape || object->points == nullptr) return 0;
    const int n = std::min<int>(object->pointCount, max);
    if (n <= 0) return 0;
    // The points through the object's own transform, then placed on its
    // layer box: the cells it is anchored to move and stretch the box, and
    // the points with it.
    int lx = 0, ly = 0, hx = 0, hy = 0;
    for (int i = 0; i < n; ++i) {
        int x, y;
        Through(object->transform, object->points[2 * i], object->points[2 * i + 1], &x, &y);
        xy[2 * i] = static_cast<int16_t>(x);
        xy[2 * i + 1] = static_cast<int16_t>(y);
        if (i == 0 || x < lx) lx = x;
        if (i == 0 || x > hx) hx = x;
        if (i == 0 || y < ly) ly = y;
        if (i == 0 || y > hy) hy = y;
    }
    const int bw = object->layerBox[2] - object->layerBox[0], bh = object->layerBox[3] - object->layerBox[1];
    for (int i = 0; i < n; ++i) {
        int x = xy[2 * i] - lx, y = xy[2 * i + 1] - ly;
        // A span of zero cannot be divided by, and an equal one needs no scaling. Points that run
        // from 100 to 120 on a box from 300 to 340 double their distances: 105 becomes 5, then 10,
        // then 310.
        if (hx > lx && bw != hx - lx) x = static_cast<int>(std::lround(static_cast<double>(x) * bw / (hx - lx)));
        if (hy > ly && bh != hy - ly) y = static_cast<int>(std::lround(static_cast<double>(y) * bh / (hy - ly)));
        xy[2 * i] = static_cast<int16_t>(object->layerBox[0] + x);
        xy[2 * i + 1] = static_cast<int16_t>(object->layerBox[1] + y);
    }
    return n;
}

// Replaces only the offset; the scaling and rotation factors stay. Of classWord the low byte
// becomes 1 and the high byte is kept.
void ObjSetTranslation(DrawObject* object, int x, int y) {
    // Shifting as unsigned avoids the trouble of shifting a negative number: -3 becomes -196608,
    // which is -3 in 16.16.
    object->transform.e = static_cast<int32_t>(static_cast<uint32_t>(x) << 16);
    object->transform.f = static_cast<int32_t>(static_cast<uint32_t>(y) << 16);
    object->transform.classWord = static_cast<uint16_t>((object->transform.classWord & 0xFF00) | 1);
}

// Makes the offset relative to the box's top-left corner, so layerBox must be up to date first. An
// offset of 120 with a box starting at 100 leaves 20; a second call would subtract the 100 again.
void ObjTranslationToBox(DrawObject* object) {
    object->transform.e -= static_cast<int32_t>(static_cast<uint32_t>(object->layerBox[0]) << 16);
    object->transform.f -= static_cast<int32_t>(static_cast<uint32_t>(object->layerBox[1]) << 16);
}

// Goes the opposite way to ObjPointsOnLayer: the box is derived from the transformed geometry. A
// shape without points gets a box of zeros.
void ObjBoxFromGeometry(DrawObject* object) {
    int xs[4], ys[4], n = 0;
    int lx = 0, ly = 0, hx = 0, hy = 0;
    bool any = false;
    auto take = [&](int x, int y) {
        int ox, oy;
        Through(object->transform, x, y, &ox, &oy);
        // The first point sets all four bounds; starting from zero would always draw the origin
        // into the box.
        if (!any) {
            lx = hx = ox;
            ly = hy = oy;
            any = true;
        }
        lx = std::min(lx, ox);
        hx = std::max(hx, ox);
        ly = std::min(ly, oy);
        hy = std::max(hy, oy);
    };
    if (object->kind == kDrawKindShape) {
        for (int i = 0; i < object->pointCount && object->points != nullptr; ++i)
            take(object->points[2 * i], object->points[2 * i + 1]);
    } else {
        // Here box holds left, top, width and height, unlike layerBox, which holds edges. All four
        // corners are needed because a rotation can make any of them the outermost.
        xs[0] = xs[3] = object->box[0];
        xs[1] = xs[2] = object->box[0] + object->box[2];
        ys[0] = ys[1] = object->box[1];
        ys[2] = ys[3] = object->box[1] + object->box[3];
        for (n = 0; n < 4; ++n) take(xs[n], ys[n]);
    }
    object->layerBox[0] = static_cast<int16_t>(lx);
    object->layerBox[1] = static_cast<int16_t>(ly);
    object->layerBox[2] = static_cast<int16_t>(hx);
    object->layerBox[3] = static_cast<int16_t>(hy);
}

// Gives an empty rectangle when there is no window or no geometry for the active pane; callers
// must test for it before clipping.
RECT LayerPaneCells() {
    SheetWindowRecord* r = WindowCurrent();
    PaneGeometry g;
    if (r == nullptr || !PaneGeometryFor(r, DisplayStateLive().activePane, &g)) return RECT{0, 0, 0, 0};
    PaneLayout l;
    PaneLayoutCompute(g, &l);
    return l.cells;
}
