/*
 * Maps user coordinates to device pixels and turns moves, lines, curves and arrowheads into calls
 * of the paint layer. The transform, clip rectangles and text directions form one shared geometry
 * that can be saved and restored. Scaling and matrix changes end in DevClassify, which picks the
 * simplest point routine that fits. A path collects mapped points from DevPathBegin until it is
 * closed, and DevPathEnd then paints them. Callers reach the routines through a vector that
 * GfxDeviceSelect switches between screen and journal. DeviceStartup allocates the point buffer
 * and installs the line and fill routines, without which lines draw nothing.
 */
#include "display/device/device.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/muldiv.h"
#include "display/device/journaltable.h"
#include "display/device/screen.h"
#include "display/paint/paintctx.h"

namespace {

// Only the geometry inside, g_dev.g, goes into the save frames. Size, origin and value lie outside
// them and are kept by DeviceStatePush instead.
DevState g_dev;
GfxDeviceVector g_vector{};
GfxDeviceAuxRoutines g_aux;
DeviceLayerHooks g_hooks;

// The path: a flag, the figure start and last point (user units), the
// current device point, and the stored device points.
struct PathState {
    // While set, LineToDevice stores points instead of drawing them.
    bool on = false;
    uint32_t start = 0, last = 0;
    int curX = 0, curY = 0;
    POINT* points = nullptr;
    int count = 0;
    int capacity = 0;
    // Set when the buffer cannot grow. It stays set until the path is emptied, so later points are
    // dropped as well.
    bool failed = false;
    // The clip request in force before DevPathBegin widened it; DevPathClose puts it back.
    RECT savedClip{};
};
PathState g_path;
DevReallocFn g_realloc = [](void* block, size_t bytes) { return std::realloc(block, bytes); };
constexpr int kPathFirstCapacity = 500;

// Clamps instead of wrapping, so a coordinate far out of range stays on its own side and does not
// change sign.
int32_t Sat32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}
int16_t Sat16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767)); }

// 16.16 value times an integer, rounded half up to an integer.
inline int RoundFix(int64_t v) {
    // Adding half before the shift gives 2 for 1.5 and -1 for -1.5, as the shift rounds down for
    // negative values too.
    int64_t r = (v + 0x8000) >> 16;
    return static_cast<int>(r < INT32_MIN ? INT32_MIN : r > INT32_MAX ? INT32_MAX : r);
}

// For points that are already in device units.
void PointNone(int*, int*) {}
void PointTranslate(int* x, int* y) {
    const DevTransform& t = g_dev.g.t;
    *x = RoundFix((int64_t{*x} << 16) + t.tx);
    *y = RoundFix((int64_t{*y} << 16) + t.ty);
}
void PointScale(int* x, int* y) {
    const DevTransform& t = g_dev.g.t;
    *x = RoundFix(int64_t{t.a} * *x + t.tx);
    *y = RoundFix(int64_t{t.d} * *y + t.ty);
}
void PointSwap(int* x, int* y) {
    const DevTransform& t = g_dev.g.t;
    // x is overwritten before y is worked out, and y needs the old x.
    int ox = *x;
    *x = RoundFix(int64_t{t.b} * *y + t.tx);
    *y = RoundFix(int64_t{t.c} * ox + t.ty);
}
void PointGeneral(int* x, int* y) {
    const DevTransform& t = g_dev.g.t;
    int64_t ox = *x, oy = *y;
    int nx = RoundFix(t.a * ox + t.b * oy + t.tx);
    int ny = RoundFix(t.c * ox + t.d * oy + t.ty);
    *x = nx;
    *y = ny;
}
void PointTextOrigin(int* x, int* y) {
    *x += g_dev.textOriginX;
    *y += g_dev.textOriginY;
}
void PointTextMatrix(int* x, int* y) {
    const int16_t* m = g_dev.g.textDir;
    int ox = *x;
    *x = static_cast<int>((int64_t{m[0]} * ox + int64_t{m[1]} * *y + 2048) / 4096) + g_dev.textOriginX;
    *y = static_cast<int>((int64_t{m[2]} * ox + int64_t{m[3]} * *y + 2048) / 4096) + g_dev.textOriginY;
}
using PointFn = void (*)(int*, int*);
// DevPointMap uses the transform kind as the index, so the order here must follow the kDevKind
// values.
const PointFn kPointRoutines[7] = {PointNone,      PointTranslate,  PointScale,     PointSwap,
                                   PointGeneral,   PointTextOrigin, PointTextMatrix};

void MapPoint(uint32_t p, int* x, int* y) {
    *x = DevPtX(p);
    *y = DevPtY(p);
    DevPointMap(x, y);
}

// The transform of a vector: the matrix only.
void MapVector(int* x, int* y) {
    const DevTransform& t = g_dev.g.t;
    int ox = *x;
    // The default case is the full matrix product; the cases above only leave out products known
    // to be zero or one.
    switch (t.kind) {
        case kDevKindNone:
        case kDevKindUnit: break;
        case kDevKindScale:
            *x = RoundFix(int64_t{t.a} * ox);
            *y = RoundFix(int64_t{t.d} * *y);
            break;
        case kDevKindSwap:
            *x = RoundFix(int64_t{t.b} * *y);
            *y = RoundFix(int64_t{t.c} * ox);
            break;
        default:
            *x = RoundFix(int64_t{t.a} * ox + int64_t{t.b} * *y);
            *y = RoundFix(int64_t{t.c} * ox + int64_t{t.d} * *y);
            break;
    }
}

bool PathGrow() {
    // The capacity goes 500, 1000, 2000 and so on, so long paths cost few reallocations.
    int wanted = g_path.capacity == 0 ? kPathFirstCapacity : g_path.capacity * 2;
    void* block = g_realloc(g_path.points, static_cast<size_t>(wanted) * sizeof(POINT));
    // A failed reallocation leaves the old block alone, so the pointer and capacity are changed
    // only after success.
    if (block == nullptr) return false;
    g_path.points = static_cast<POINT*>(block);
    g_path.capacity = wanted;
    return true;
}

void PathStore(int x, int y) {
    if (g_path.failed) return;
    if (g_path.count > 0) {
        // A point equal to the last one is dropped. DevPathEnd relies on this: closing a figure
        // that already ends at its start adds no sixth point to a rectangle.
        const POINT& l = g_path.points[g_path.count - 1];
        if (l.x == x && l.y == y) return;
    }
    if (g_path.count >= g_path.capacity && !PathGrow()) {
        // A polygon missing points would draw a wrong shape: draw none.
        g_path.failed = true;
        return;
    }
    g_path.points[g_path.count++] = POINT{x, y};
}

void PathEmpty() {
    // The block itself is kept for the next path.
    g_path.count = 0;
    g_path.failed = false;
}

// The current device point moves to (x, y), drawn as a line outside a path.
void LineToDevice(int x, int y) {
    if (g_path.on) {
        PathStore(x, y);
    } else if (g_dev.printState != 2 && g_aux.line != nullptr) {
        g_aux.line(g_path.curX, g_path.curY, x, y);
    }
    // The current point moves even when nothing was drawn or stored, or the next line would start
    // from the wrong place.
    g_path.curX = x;
    g_path.curY = y;
}

const RECT& ClipRect() { return Paint().requested; }

void BezierPiece(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t x3, int64_t y3,
                 int depth) {
    // Coordinates carry 16 fraction bits, so repeated halving loses nothing that shows in a pixel.
    auto px = [](int64_t v) { return static_cast<int>((v + 0x8000) >> 16); };
    // The control points are tested along with the ends, because a loop can start and end on one
    // pixel and still swing away from it.
    bool onePixel = px(x0) == px(x3) && px(x1) == px(x3) && px(x2) == px(x3) && px(y0) == px(y3) &&
                    px(y1) == px(y3) && px(y2) == px(y3);
    if (depth == 0 || onePixel) {
        LineToDevice(px(x3), px(y3));
        return;
    }
    // Halving the sides, then the lines between those middles, gives the point at the curve's
    // middle and the control points of both halves.
    int64_t ax = (x0 + x1) / 2, ay = (y0 + y1) / 2;
    int64_t bx = (x1 + x2) / 2, by = (y1 + y2) / 2;
    int64_t cx = (x2 + x3) / 2, cy = (y2 + y3) / 2;
    int64_t abx = (ax + bx) / 2, aby = (ay + by) / 2;
    int64_t bcx = (bx + cx) / 2, bcy = (by + cy) / 2;
    int64_t mx = (abx + bcx) / 2, my = (aby + bcy) / 2;
    // The first half must come first, as LineToDevice joins each end to the current point.
    BezierPiece(x0, y0, ax, ay, abx, aby, mx, my, depth - 1);
    BezierPiece(mx, my, bcx, bcy, cx, cy, x3, y3, depth - 1);
}

// Unit vector of (x, y) with 4096 = 1.0; a zero vector takes `fallback`.
void TextVector(int x, int y, int height, int16_t fallbackX, int16_t fallbackY, int16_t* outX, int16_t* outY) {
    int64_t vx = x, vy = y;
    if (vx == 0 && vy == 0) {
        *outX = fallbackX;
        *outY = fallbackY;
        return;
    }
    // The height only limits the doubling, which stops once the vector or the height reaches 4096.
    // A height of 0 never gets there, but a vector that is not zero does, so the loop ends.
    int64_t h = std::abs(height);
    // Doubling keeps the direction of a short vector exact enough.
    while (DevHypot(vx, vy) < 4096 && h < 4096) {
        vx *= 2;
        vy *= 2;
        h *= 2;
    }
    // Zero vectors have left above, so the length is not 0 in the divisions.
    int32_t len = DevHypot(vx, vy);
    *outX = Sat16(std::llround(static_cast<double>(vx) * 4096.0 / len));
    *outY = Sat16(std::llround(static_cast<double>(vy) * 4096.0 / len));
}

// Each half axis belongs to one quadrant: right to 0, positive y to 1, left to 2, negative y to 3.
// Exact quarter turns therefore get a definite code.
int Quadrant(int x, int y) {
    if (x > 0 && y >= 0) return 0;
    if (x <= 0 && y > 0) return 1;
    if (x < 0 && y <= 0) return 2;
    return 3;
}

// Orientation codes by the quadrants of the baseline and the up vector:
// 0-3 the upright texts turned by quarters, 4-7 their mirror images, the
// rest the combinations no text takes (sheared).
const int16_t kOrientation[4][4] = {
    {8, 0, 9, 4},
    {5, 10, 1, 11},
    {12, 6, 13, 2},
    {3, 14, 7, 15},
};

void DevTextDirection() {
    const int16_t* m = g_dev.g.textDir;
    // Plain text has the baseline (4096, 0) in quadrant 0 and the up vector (0, 4096) in quadrant
    // 1, which gives code 0.
    g_dev.g.textOrientation = kOrientation[Quadrant(m[0], m[2])][Quadrant(m[1], m[3])];
    // With exact unit directions only the origin has to be added; anything else goes through the
    // matrix.
    g_dev.g.textKind = (m[0] == 4096 && m[2] == 0 && m[1] == 0 && m[3] == 4096) ? kDevKindTextOrigin
                                                                                  : kDevKindTextMatrix;
}

}  // namespace

DevState& Dev() { return g_dev; }
GfxDeviceVector& GfxDevice() { return g_vector; }
GfxDeviceAuxRoutines& GfxAux() { return g_aux; }
const DeviceLayerHooks& DeviceHooks() { return g_hooks; }

void DevPointMap(int* x, int* y) {
    uint8_t k = g_dev.g.t.kind;
    // The general transform is the common case of turned drawings: kept
    // here without the call through the table.
    if (k == kDevKindGeneral) {
        PointGeneral(x, y);
        return;
    }
    // A kind beyond the table takes the general routine instead of reading past the end.
    kPointRoutines[k < 7 ? k : uint8_t{kDevKindGeneral}](x, y);
}

// The product of two 16.16 values has 32 fraction bits; the shift brings it back to 16. For
// example 0x18000 times 0x20000, 1.5 times 2, gives 0x30000.
int32_t FixMul(int32_t a, int32_t b) { return Sat32((int64_t{a} * b + 0x8000) >> 16); }

int32_t DevHypot(int64_t x, int64_t y) {
    // Worked in doubles because the squares of large 64-bit values would overflow an integer.
    double h = std::sqrt(static_cast<double>(x) * static_cast<double>(x) + static_cast<double>(y) * static_cast<double>(y));
    return Sat32(std::llround(h));
}

int DeviceVectorLength(int dx, int dy) {
    // The offset is left out on purpose: a length must not depend on where the vector stands. The
    // arguments are copies, so the caller's values stay.
    MapVector(&dx, &dy);
    return DevHypot(dx, dy);
}

int DevOutcode(int x, int y) {
    // The right and bottom edges lie outside: with a clip from 0 to 100, x = 100 gives 2. Codes
    // that share a bit mean that all those points lie beyond the same side.
    const RECT& c = ClipRect();
    int code = 0;
    if (x < c.left) code |= 1;
    else if (x >= c.right) code |= 2;
    if (y < c.top) code |= 4;
    else if (y >= c.bottom) code |= 8;
    return code;
}

// ---- the transform ----

int DevClassify() {
    DevTransform& t = g_dev.g.t;
    int kind;
    // Both pairs present means a free turn or shear; only b and c means the axes are exchanged.
    // The offset plays no part in the choice.
    if ((t.b != 0 || t.c != 0) && (t.a != 0 || t.d != 0)) kind = kDevKindGeneral;
    else if (t.b != 0 || t.c != 0) kind = kDevKindSwap;
    else if (t.a == kFixOne && t.d == kFixOne) kind = kDevKindUnit;
    else kind = kDevKindScale;
    DevMapping(kind);
    // The text directions depend on the matrix, and they are mapped by the kind just chosen, so
    // this comes last.
    DevTextHeight(2);
    return 0;
}

int DevIdentity(int keepStack) {
    // Dropping the depth to 0 forgets the saved frames without clearing them.
    if (!keepStack) g_dev.saveDepth = 0;
    DevTransform& t = g_dev.g.t;
    t.a = t.d = kFixOne;
    t.b = t.c = t.tx = t.ty = 0;
    DevClassify();
    DevRect all{g_dev.originX, g_dev.originY, Sat16(int{g_dev.originX} + g_dev.width),
                Sat16(int{g_dev.originY} + g_dev.height)};
    g_dev.g.outer = all;
    g_dev.g.inner = all;
    DevClipApply();
    DevFontReset();
    return 0;
}

int DevResolution(uint32_t value, int width, int height) {
    g_dev.width = Sat16(width);
    g_dev.height = Sat16(height);
    g_dev.value = value;
    // Rounded up to whole bytes for one bit a pixel: a width of 641 gives 81.
    g_dev.rowBytes = Sat16((int64_t{width} + 7) / 8);
    // The origin is cleared before DevIdentity, which builds the clip rectangles from it.
    g_dev.originX = g_dev.originY = 0;
    return DevIdentity(0);
}

int DevTranslate(int dx, int dy) {
    DevTransform& t = g_dev.g.t;
    // The step is given in user units, so it goes through the matrix: at scale 2, a dx of 3 moves
    // the device offset by 6.
    if (t.kind > kDevKindUnit) {
        int64_t fx = int64_t{dx} << 16, fy = int64_t{dy} << 16;
        t.tx = Sat32(int64_t{t.tx} + FixMul(t.a, Sat32(fx)) + FixMul(t.b, Sat32(fy)));
        t.ty = Sat32(int64_t{t.ty} + FixMul(t.c, Sat32(fx)) + FixMul(t.d, Sat32(fy)));
    } else {
        // PointNone ignores the offset, so the kind must be at least unit for the step to show.
        DevMapping(kDevKindUnit);
        t.tx = Sat32(int64_t{t.tx} + (int64_t{dx} << 16));
        t.ty = Sat32(int64_t{t.ty} + (int64_t{dy} << 16));
    }
    return 0;
}

int DevScale(uint32_t numerators, int xd, int yd) {
    auto ratio = [](int n, int d) -> int32_t {
        // A zero denominator leaves that axis unscaled.
        if (d == 0) return kFixOne;
        return Sat32((int64_t{n} << 16) / d);
    };
    int32_t sx = ratio(DevPtX(numerators), xd);
    int32_t sy = ratio(DevPtY(numerators), yd);
    DevTransform& t = g_dev.g.t;
    // a and c multiply the user's x, b and d the user's y. The offset is not touched, so the
    // scaling is about the current user origin.
    t.a = FixMul(t.a, sx);
    t.c = FixMul(t.c, sx);
    t.b = FixMul(t.b, sy);
    t.d = FixMul(t.d, sy);
    return DevClassify();
}

int DevMatrix(const DevMatrixRecord* record, int kind) {
    if (record == nullptr) return 0;
    const int32_t* m = record->m;
    DevTransform& t = g_dev.g.t;
    // Worked out in a copy, because each new element needs several of the old ones. The record
    // applies to a point first and the old transform after it.
    DevTransform n = t;
    n.a = Sat32(int64_t{FixMul(t.a, m[0])} + FixMul(t.b, m[2]));
    n.b = Sat32(int64_t{FixMul(t.a, m[1])} + FixMul(t.b, m[3]));
    n.c = Sat32(int64_t{FixMul(t.c, m[0])} + FixMul(t.d, m[2]));
    n.d = Sat32(int64_t{FixMul(t.c, m[1])} + FixMul(t.d, m[3]));
    int64_t tx = int64_t{t.tx} + FixMul(t.a, m[4]);
    int64_t ty = int64_t{t.ty} + FixMul(t.d, m[5]);
    // For the simpler kinds b and c are zero, and these products would add nothing.
    if (t.kind > kDevKindScale) {
        tx += FixMul(t.b, m[5]);
        ty += FixMul(t.c, m[4]);
    }
    n.tx = Sat32(tx);
    n.ty = Sat32(ty);
    n.kind = static_cast<uint8_t>(std::clamp(kind, 0, 6));
    t = n;
    // The kind is derived again from the new matrix, so the caller's value does not decide the
    // mapping.
    return DevClassify();
}

int DevViewport(int left, int top, int right, int bottom, int flags) {
    // The last pixel inside is mapped, not the edge past it, and 1 is added afterwards. At scale
    // 2, left 10 and right 20 map 10 and 19 to 20 and 38, and the right edge becomes 39.
    int xs[4] = {left, right - 1, left, right - 1};
    int ys[4] = {top, bottom - 1, bottom - 1, top};
    // Opposite corners are enough while the axes keep their directions; otherwise all four are
    // needed to find the extremes.
    int corners = g_dev.g.t.kind >= kDevKindSwap ? 4 : 2;
    int l = INT32_MAX, tp = INT32_MAX, r = INT32_MIN, b = INT32_MIN;
    for (int i = 0; i < corners; ++i) {
        int x = xs[i], y = ys[i];
        DevPointMap(&x, &y);
        l = std::min(l, x);
        tp = std::min(tp, y);
        r = std::max(r, x);
        b = std::max(b, y);
    }
    DevRect box{Sat16(l), Sat16(tp), Sat16(int64_t{r} + 1), Sat16(int64_t{b} + 1)};
    g_dev.g.inner = box;
    // The inner rectangle is replaced, but the outer one is only cut down, so a nested viewport
    // cannot draw outside the one around it.
    DevRect& o = g_dev.g.outer;
    o.left = std::max(o.left, box.left);
    o.top = std::max(o.top, box.top);
    o.right = std::min(o.right, box.right);
    o.bottom = std::min(o.bottom, box.bottom);
    // Rectangles that do not meet give an empty result instead of one turned inside out.
    if (o.right < o.left) o.right = o.left;
    if (o.bottom < o.top) o.bottom = o.top;
    // Negative flags set the rectangles and leave the transform as it is.
    if (flags >= 0) {
        // Bit 1 puts the origin at the right with x running left, bit 2 at the bottom with y
        // reversed, and bit 4 exchanges the axes. The step must come first, as it is measured with
        // the matrix before these changes.
        DevTranslate((flags & 1) ? right : left, (flags & 2) ? bottom : top);
        DevTransform& t = g_dev.g.t;
        if (flags & 1) {
            t.a = Sat32(-int64_t{t.a});
            t.c = Sat32(-int64_t{t.c});
        }
        if (flags & 2) {
            t.b = Sat32(-int64_t{t.b});
            t.d = Sat32(-int64_t{t.d});
        }
        if (flags & 4) {
            std::swap(t.a, t.b);
            std::swap(t.c, t.d);
        }
        // A reversed or exchanged axis no longer fits the unit kind, so the kind is chosen again.
        DevClassify();
    }
    DevClipApply();
    PaintClipApply();
    return 0;
}

// ---- the save stack ----

int DevSave() {
    // The depth is counted even when no frame is left. Saves and restores then still pair up, and
    // a restore of such a level leaves the geometry as it stands.
    if (g_dev.saveDepth >= 0 && g_dev.saveDepth < kDevSaveFrames) g_dev.frames[g_dev.saveDepth] = g_dev.g;
    ++g_dev.saveDepth;
    return 0;
}

int DevRestore() {
    --g_dev.saveDepth;
    if (g_dev.saveDepth >= 0 && g_dev.saveDepth < kDevSaveFrames) g_dev.g = g_dev.frames[g_dev.saveDepth];
    // One restore too many changes nothing and does not push the depth below 0 for the next save.
    if (g_dev.saveDepth < 0) g_dev.saveDepth = 0;
    // The point routine follows the restored kind.
    DevMapping(g_dev.g.t.kind);
    // Follows DevMapping because the text directions are mapped with the restored kind.
    DevTextHeight(0);
    DevClipApply();
    return 0;
}

// ---- paths ----

const POINT* DevPathPoints() { return g_path.points; }
int DevPathCount() { return g_path.count; }
void DevPathTruncate(int n) {
    // The count can only shrink; a negative or larger n is ignored.
    if (n >= 0 && n < g_path.count) g_path.count = n;
}
bool DevPathFailed() { return g_path.failed; }
// Null brings back the standard routine. A replacement must return blocks that std::free accepts,
// since DevicePathBufferFree releases them that way, and must be able to enlarge a block it did
// not make itself.
void DevicePathReallocSet(DevReallocFn fn) {
    g_realloc = fn != nullptr ? fn : [](void* block, size_t bytes) { return std::realloc(block, bytes); };
}

ErrCode DevicePathBufferAlloc() {
    // Calling it again is harmless: an existing buffer is kept with its points.
    if (g_path.points != nullptr) return kErrOk;
    g_path.capacity = 0;
    return PathGrow() ? kErrOk : kErrMemFull;
}

void DevicePathBufferFree() {
    std::free(g_path.points);
    g_path.points = nullptr;
    // With the capacity at 0, the next stored point allocates a first block again.
    g_path.capacity = 0;
    g_path.count = 0;
}

int DevPathBegin() {
    // A second begin must not run the rest, or it would save the widened clip as the one to
    // restore.
    if (g_path.on) return 0;
    g_path.savedClip = Paint().requested;
    // DevBezier skips curves outside the request. Inside a path even an unseen curve bounds the
    // filled area, so the request is made very wide.
    PaintClipRequest(-16384, -16384, 16384, 16384);
    g_path.on = true;
    PathEmpty();
    return 0;
}

int DevMoveTo(uint32_t p) {
    g_path.start = g_path.last = p;
    int x, y;
    MapPoint(p, &x, &y);
    // A move inside a path adds a corner to the same polygon; it does not start a separate one.
    if (g_path.on) PathStore(x, y);
    g_path.curX = x;
    g_path.curY = y;
    return 0;
}

int DevLineTo(uint32_t p) {
    g_path.last = p;
    int x, y;
    MapPoint(p, &x, &y);
    LineToDevice(x, y);
    return 0;
}

int DevPathClose() {
    // The closing line is drawn while the path is still on, so that its end is stored with the
    // other points.
    DevLineTo(g_path.start);
    if (g_path.on) {
        const RECT& c = g_path.savedClip;
        PaintClipRequest(c.left, c.top, c.right, c.bottom);
        g_path.on = false;
    }
    return 0;
}

int DevPathEnd(int, int flags) {
    // A path closed earlier keeps its points in the buffer and can still be painted here.
    if (g_path.last != g_path.start || g_path.on) DevPathClose();
    if (g_path.failed) {
        PathEmpty();
        return kErrMemFull;
    }
    const POINT* p = g_path.points;
    int n = g_path.count;
    // Flag 2 leaves out the filling and flag 4 adds the outline.
    if (!(flags & 2) && n > 0) {
        // Matches four corners and the closing point when the first side is horizontal; other
        // shapes go to the polygon routine. The corners (0,0), (9,0), (9,4), (0,4) become a fill
        // of 10 by 5, as both edge pixels count.
        bool rect = n == 5 && p[0].x == p[3].x && p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y;
        if (rect && g_aux.rectFill != nullptr) {
            int l = std::min(p[0].x, p[2].x), t = std::min(p[0].y, p[2].y);
            int r = std::max(p[0].x, p[2].x), b = std::max(p[0].y, p[2].y);
            g_aux.rectFill(l, t, r - l + 1, b - t + 1);
        } else {
            PaintPolygon(p, n);
        }
    }
    if ((flags & 4) && n > 0) PaintPolyline(p, n);
    return 0;
}

// ---- curves, points and arrowheads ----

int DevBezier(uint32_t c1, uint32_t c2, uint32_t end) {
    int x1, y1, x2, y2, x3, y3;
    MapPoint(c1, &x1, &y1);
    MapPoint(c2, &x2, &y2);
    MapPoint(end, &x3, &y3);
    g_path.last = end;
    int x0 = g_path.curX, y0 = g_path.curY;
    // A curve stays within the hull of its four points, so if all lie beyond one side nothing of
    // it shows. The current point must still move to the end for the next line.
    if ((DevOutcode(x0, y0) & DevOutcode(x1, y1) & DevOutcode(x2, y2) & DevOutcode(x3, y3)) != 0) {
        g_path.curX = x3;
        g_path.curY = y3;
        return 0;
    }
    // The pieces are already in device units, so the mapping is set to none for them and the old
    // kind is put back afterwards.
    uint8_t kind = g_dev.g.t.kind;
    DevMapping(kDevKindNone);
    auto f = [](int v) { return int64_t{v} << 16; };
    // Five halvings give at most 32 lines.
    BezierPiece(f(x0), f(y0), f(x1), f(y1), f(x2), f(y2), f(x3), f(y3), 5);
    DevMapping(kind);
    return 0;
}

int DevPoint(uint32_t p) {
    int x, y;
    MapPoint(p, &x, &y);
    // A point is drawn as a line one pixel long, and only if it lies inside the clip.
    if (DevOutcode(x, y) == 0 && g_aux.line != nullptr) g_aux.line(x, y, x + 1, y);
    return 0;
}

int DevArrowhead(int size, uint32_t tail, uint32_t head) {
    int tx, ty, hx, hy;
    MapPoint(tail, &tx, &ty);
    MapPoint(head, &hx, &hy);
    int vx = tx - hx, vy = ty - hy;
    // Without a direction there is no arrowhead to draw.
    if (vx == 0 && vy == 0) return 0;
    int s = MulDivRound(size, kDevArrowScale, 7);
    // With five times the length as divisor, the factors 4 and 3 below give 0.8 and 0.6 of the
    // size along and across the shaft. For a tail at (0,0), a head at (100,0) and s = 10, the tip
    // is at (108,0) and the barbs at (92,6) and (92,-6).
    int64_t len5 = int64_t{DevHypot(vx, vy)} * 5;
    int L = static_cast<int>(std::min<int64_t>(len5, 0x7FFFFFFF));
    auto off = [&](int64_t combination) {
        return MulDivRound(s, static_cast<int>(std::clamp<int64_t>(combination, INT32_MIN, INT32_MAX)), L);
    };
    int tipX = hx - off(4 * int64_t{vx}), tipY = hy - off(4 * int64_t{vy});
    int ax = hx + off(4 * int64_t{vx} + 3 * int64_t{vy}), ay = hy + off(4 * int64_t{vy} - 3 * int64_t{vx});
    int bx = hx + off(4 * int64_t{vx} - 3 * int64_t{vy}), by = hy + off(4 * int64_t{vy} + 3 * int64_t{vx});
    // The corners are device points already, so the path is built without mapping; the restore
    // brings the former kind back.
    DevSave();
    DevMapping(kDevKindNone);
    DevPathBegin();
    DevMoveTo(DevPt(tipX, tipY));
    DevLineTo(DevPt(ax, ay));
    DevLineTo(DevPt(bx, by));
    DevPathEnd(0, 4);
    DevRestore();
    return 0;
}

// ---- text geometry ----

int DevTextMatrix(int height, int x1, int y1, int x2, int y2) {
    MapVector(&x1, &y1);
    MapVector(&x2, &y2);
    int16_t* m = g_dev.g.textDir;
    int16_t v1x, v1y, v2x, v2y;
    // A baseline that maps to nothing becomes (4096, 0) and an up vector (0, 4096), so the text
    // falls back to upright.
    TextVector(x1, y1, height, 4096, 0, &v1x, &v1y);
    TextVector(x2, y2, height, 0, 4096, &v2x, &v2y);
    // m0, m1 give device x from text x and y; m2, m3 device y.
    m[0] = v1x;
    m[2] = v1y;
    m[1] = v2x;
    m[3] = v2y;
    g_dev.g.textHeight = Sat16(height);
    DevTextDirection();
    return 0;
}

// The two user axes serve as directions, so the text follows whatever turn the transform has.
int DevTextHeight(int height) { return DevTextMatrix(height, 256, 0, 0, 256); }

int DevAreaFill(int code, uint32_t c1, uint32_t c2) { return ChartAreaFill(code, c1, c2); }

// ---- selection ----

const GfxDeviceVector& GfxScreenTable() {
    // The entries are matched to the vector's members by position, so a routine moved here would
    // be called in place of another.
    static const GfxDeviceVector table = {
        DevReset,       DevResolution,    DevIdentity,     DevSave,         DevRestore,
        DevViewport,    DevClassify,      DevTranslate,    DevScale,        DevMatrix,
        DevClipApply,   DevClipSet,       ChartMarkerDraw, DevRectangle,    DevArrowhead,
        DevPoint,       DevBezier,        DevFontSelect,   DevFontReset,    DevCursorOrBitmap,
        DevText,        DevPageBegin,     DevPageNext,     DevPageEnd,      DevPathBegin,
        DevPathEnd,     DevPathClose,     DevMoveTo,       DevLineTo,       DevFillColour,
        DevFillBackground, DevFillPattern, DevLineColour,  DevLineStyle,    DevLineWidth,
        DevMapping,     DevTextMatrix,    DevTextHeight,   DevNoOp,         DevPicture,
        DevAreaFill,    DrawObjectPicturePlay,
    };
    return table;
}

int GfxDeviceScreen() {
    g_vector = GfxScreenTable();
    return 0;
}

int GfxDeviceSelect(int which, int screenFirst) {
    if (screenFirst) g_vector = GfxScreenTable();
    g_vector = which == 0 ? GfxJournalTable() : GfxScreenTable();
    // While the journal records, lines move the current point and draw
    // nothing: the journal's reader draws them.
    g_dev.printState = which == 0 ? 2 : 0;
    DeviceHooksInstall();
    return 0;
}

int GfxDeviceAux() {
    g_aux.rectCopy = PaintRectCopy;
    g_aux.rectFill = PaintRectFill;
    g_aux.line = PaintLineXY;
    return 0;
}

int GfxDeviceControl(int character, const char* name, int) {
    // A comma installs the paint routines. A minus selects the journal when a name is given, and
    // the screen when it is null.
    if (character == ',') GfxDeviceAux();
    else if (character == '-') GfxDeviceSelect(name != nullptr ? 0 : 1, 1);
    return 0;
}

int GfxDeviceOpen(const char*, const char*, const char*) {
    // The three texts are not used: opening always ends on the screen device.
    GfxDeviceAux();
    // The control answers 0 always; a refusal would ask for an idle update.
    return GfxDeviceControl('-', nullptr, 0) != 0 ? 1 : 0;
}

int GfxDeviceRequest(const uint8_t* record) {
    if (record == nullptr) return 0;
    // Words are stored low byte first. For kind 3 the character is in bytes 2 and 3 and a pointer
    // follows from byte 4; other kinds need only the first word.
    int kind = record[0] | (record[1] << 8);
    switch (kind) {
        case 3: {
            int character = record[2] | (record[3] << 8);
            const char* name = nullptr;
            // Copied bytewise because a pointer at offset 4 need not be aligned.
            std::memcpy(&name, record + 4, sizeof name);
            return GfxDeviceControl(character, name, 0);
        }
        case 4: return GfxDeviceOpen(nullptr, nullptr, nullptr);
        case 5: return GfxDeviceAux();
        default: return 0;
    }
}

void DeviceHooksInstall() {
    g_hooks.vectorLength = DeviceVectorLength;
    g_hooks.markerDraw = ChartMarkerDraw;
    g_hooks.areaFill = ChartAreaFill;
}

// ---- the device state of a whole drawing ----

namespace {

// There is one slot, not a stack: only the outermost push fills it and only the matching pop reads
// it.
struct SavedDevice {
    int nesting = 0;
    HDC dc = 0;
    uint16_t flags = 0;
    int16_t width = 0, height = 0;
    uint32_t value = 0;
    int16_t cellWidth = 0, cellHeight = 0;
    DevGeometry g;
    int16_t originX = 0, originY = 0;
};
SavedDevice g_saved;
int16_t g_cellWidth = 8, g_cellHeight = 8;

ErrCode SelectRecord(const DeviceRecord& r) {
    if (r.dc == 0) return kErrMemFull;
    ErrCode e = PaintContextBind(r.dc, r.deviceFlags);
    if (e != kErrOk) return e;
    // The cast keeps the low 16 bits, so -1 becomes 65535 and not a full 32-bit value.
    // DevResolution also clears the origin, which is why the page's origin is set after it.
    DevResolution(static_cast<uint32_t>(static_cast<uint16_t>(r.third)), r.width, r.height);
    g_dev.originX = Sat16(r.page.left);
    g_dev.originY = Sat16(r.page.top);
    return kErrOk;
}

}  // namespace

int16_t DeviceCellWidth() { return g_cellWidth; }
int16_t DeviceCellHeight() { return g_cellHeight; }

ErrCode DeviceStatePush() {
    // Inner pushes only raise the count; saving again would overwrite the state of the outermost
    // caller.
    if (g_saved.nesting++ != 0) return kErrOk;
    g_saved.dc = Paint().dc;
    g_saved.flags = Paint().deviceFlags;
    g_saved.width = g_dev.width;
    g_saved.height = g_dev.height;
    g_saved.value = g_dev.value;
    g_saved.cellWidth = g_cellWidth;
    g_saved.cellHeight = g_cellHeight;
    g_saved.g = g_dev.g;
    g_saved.originX = g_dev.originX;
    g_saved.originY = g_dev.originY;
    return kErrOk;
}

ErrCode DeviceStatePop() {
    // A pop without a push is ignored, so the count cannot go negative.
    if (g_saved.nesting <= 0) return kErrOk;
    if (--g_saved.nesting != 0) return kErrOk;
    ErrCode e = PaintContextBind(g_saved.dc, g_saved.flags);
    if (e != kErrOk) return e;
    g_dev.width = g_saved.width;
    g_dev.height = g_saved.height;
    g_dev.value = g_saved.value;
    g_cellWidth = g_saved.cellWidth;
    g_cellHeight = g_saved.cellHeight;
    g_dev.g = g_saved.g;
    g_dev.originX = g_saved.originX;
    g_dev.originY = g_saved.originY;
    // Comes after the geometry is copied back, since it needs the restored kind.
    DevMapping(g_dev.g.t.kind);
    return kErrOk;
}

ErrCode DevicePrinterSelect(const DeviceRecord& record) {
    // The two zeros are the cell sizes, which SelectRecord does not read, so a printer keeps the
    // cell size in force.
    return SelectRecord(DeviceRecord{record.dc, static_cast<uint16_t>(record.deviceFlags | kDevicePrinting),
                                     record.width, record.height, record.third, record.page, 0, 0});
}

ErrCode DeviceAltSelect(const DeviceRecord& record) {
    ErrCode e = SelectRecord(record);
    if (e != kErrOk) return e;
    // Set only after the record was accepted, so a failure leaves the old cell size.
    g_cellWidth = record.cellWidth;
    g_cellHeight = record.cellHeight;
    return kErrOk;
}

ErrCode DeviceStartup() {
    // The allocation comes first: if it fails, neither the vector nor the paint routines have been
    // changed.
    if (DevicePathBufferAlloc() != kErrOk) return kErrMemFull;
    GfxDeviceScreen();
    GfxDeviceOpen("D1_STD3", "", "SPECIAL");
    DevReset();
    return kErrOk;
}
