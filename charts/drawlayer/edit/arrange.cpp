/*
 * Moves, resizes, turns and flips the selected objects of the drawing layer, and orders, locks,
 * copies, deletes and groups them. A transform runs in fixed steps that share one ArrangeState:
 * the mode is set, SelectionCenter or a Prepare function fills the track with bounds and fixed
 * point, TransformFromPoint turns a pointer position into the pending 16.16 matrix, and
 * SelectionApplyTransform puts it on each object that takes it. The mode must come first, because
 * it decides which objects are measured at all. Commands enter through LayerArrangeCommand, mouse
 * drags through LayerStartDrag.
 */
#include "charts/drawlayer/edit/arrange.h"

#include <cmath>
#include <vector>

#include "charts/drawlayer/edit/addinsvc.h"
#include "charts/drawlayer/core/anchor.h"
#include "charts/drawlayer/core/context.h"
#include "charts/drawlayer/edit/editobj.h"
#include "platform/win.h"

namespace {

// Hooks set from outside. Without g_track, dragging and free rotation do nothing; without g_area,
// mouse points are taken as they come, in their own window's coordinates.
HWND (*g_area)() = nullptr;
ArrangeTrackFn g_track = nullptr;

// The state of the gesture or command in hand. There is one for the whole program, so a new
// command overwrites the mode, track and matrix of the last.
struct ArrangeState {
    uint8_t mode = 8;
    PendingTransform pending;
    ArrangeTrack track;
    // True only while EditGroupMake runs in LayerGroup; ObjApplyTransform passes it on to
    // EditObjPlaced.
    bool buildingGroup = false;
};

ArrangeState& A() {
    static ArrangeState s;
    return s;
}

// One entry per handle, numbered from 1. In the fixed and moved sides LayerResizePrepare reads 1
// as the least edge and anything else as the greatest; middle has bit 1 for x and bit 2 for y on
// an axis that does not change.
constexpr ResizeHandleEntry kHandles[8] = {
    {1, 1, 0, 2, 2, 3}, {2, 1, 1, 2, 2, 0}, {2, 1, 0, 1, 2, 3}, {2, 2, 2, 1, 2, 0},
    {2, 2, 0, 1, 1, 3}, {2, 2, 1, 1, 1, 0}, {1, 2, 0, 2, 1, 3}, {1, 2, 2, 2, 1, 0},
};

constexpr int64_t kOne = 0x10000;

// Multiplies two 16.16 numbers in 64 bits and rounds halves away from zero: 0.5 times 3 is 0x8000
// * 0x30000 / 0x10000 = 0x18000, that is 1.5.
int32_t FixMul(int32_t a, int32_t b) {
    int64_t p = static_cast<int64_t>(a) * b;
    return static_cast<int32_t>((p + (p >= 0 ? 0x8000 : -0x8000)) / kOne);
}

// n / d as 16.16, rounded; d never 0.
int32_t FixDiv(int64_t n, int64_t d) {
    int64_t q = n * kOne;
    int64_t half = (d >= 0 ? d : -d) / 2;
    // C++ division cuts toward zero, so half the divisor is added in the direction of the
    // quotient's sign. For 2 / 3 this is (131072 + 1) / 3 = 43691, where plain division gives
    // 43690.
    return static_cast<int32_t>((q >= 0) == (d >= 0) ? (q + (d >= 0 ? half : -half)) / d
                                                     : (q - (d >= 0 ? half : -half)) / d);
}

// Holds at the limits instead of wrapping: 40000 becomes 32767, where a bare cast would give
// -25536.
int16_t Clamp16(int32_t v) {
    if (v > 32767) return 32767;
    if (v < -32768) return -32768;
    return static_cast<int16_t>(v);
}

}  // namespace

uint8_t TransformModeGet() { return A().mode; }
void TransformModeSet(uint8_t mode) { A().mode = mode; }
PendingTransform& PendingTransformGet() { return A().pending; }
ArrangeTrack& ArrangeTrackGet() { return A().track; }

// Gives null for 0, which the drag code uses for a move, and for anything above 8.
const ResizeHandleEntry* ResizeHandle(int handle) {
    if (handle < 1 || handle > 8) return nullptr;
    return &kHandles[handle - 1];
}

PendingTransform TransformIdentity() { return PendingTransform{}; }

PendingTransform TransformCompose(const PendingTransform& first, const PendingTransform& later) {
    // A point p goes through first (p' = p M1 + t1), then later (p'' = p' M2 + t2).
    PendingTransform r;
    r.a = FixMul(first.a, later.a) + FixMul(first.b, later.c);
    r.b = FixMul(first.a, later.b) + FixMul(first.b, later.d);
    r.c = FixMul(first.c, later.a) + FixMul(first.d, later.c);
    r.d = FixMul(first.c, later.b) + FixMul(first.d, later.d);
    // The first shift goes through the later matrix before the later shift is added. Shifting by
    // -10 and then doubling with a shift of 5 gives e = -10 * 2 + 5 = -15, so x = 10 lands on 5.
    r.e = FixMul(first.e, later.a) + FixMul(first.f, later.c) + later.e;
    r.f = FixMul(first.e, later.b) + FixMul(first.f, later.d) + later.f;
    bool identity = r.a == kOne && r.d == kOne && r.b == 0 && r.c == 0;
    // The high byte is 5 when only a shift is left and 6 when the matrix also scales, turns or
    // mirrors; the low byte is taken from the later transform.
    r.classWord = static_cast<uint16_t>((identity ? 0x0500 : 0x0600) | (later.classWord & 0xFF));
    return r;
}

// Whole coordinates times 16.16 factors are summed in 64 bits and rounded once at the end, halves
// away from zero: with a = 1.5 and no shift, 3 gives 5 and -3 gives -5.
void TransformPoint(const PendingTransform& t, int32_t x, int32_t y, int32_t* outX, int32_t* outY) {
    int64_t px = static_cast<int64_t>(t.a) * x + static_cast<int64_t>(t.c) * y + t.e;
    int64_t py = static_cast<int64_t>(t.b) * x + static_cast<int64_t>(t.d) * y + t.f;
    auto round = [](int64_t v) { return static_cast<int32_t>((v + (v >= 0 ? 0x8000 : -0x8000)) / kOne); };
    if (outX != nullptr) *outX = round(px);
    if (outY != nullptr) *outY = round(py);
}

// Builds the pending matrix from the mode, the track and the pointer. It takes points relative to
// the anchor and puts them back relative to the fixed point, so whoever applies it must first
// shift by minus the anchor.
void TransformFromPoint(int x, int y) {
    ArrangeState& s = A();
    ArrangeTrack& t = s.track;
    PendingTransform p = TransformIdentity();
    int32_t dx = x - t.anchorX;
    int32_t dy = y - t.anchorY;
    switch (s.mode) {
    case TransformMode::kMove:
        // A move keeps the unit matrix and makes the pointer the new fixed point. With the anchor
        // at 100 and the pointer at 130, a point at 110 goes to 110 - 100 + 130 = 140.
        t.fixedX = Clamp16(x);
        t.fixedY = Clamp16(y);
        break;
    case TransformMode::kResize: {
        const ResizeHandleEntry* h = ResizeHandle(t.handle);
        bool middleX = h != nullptr && (h->middle & 1) != 0;
        bool middleY = h != nullptr && (h->middle & 2) != 0;
        // The factor is the pointer's distance from the fixed side over the distance the moved
        // side had: 150 over 100 gives 1.5. Past the fixed side it turns negative, which mirrors.
        p.a = middleX ? static_cast<int32_t>(kOne) : FixDiv(dx, t.sizeX == 0 ? 1 : t.sizeX);
        p.d = middleY ? static_cast<int32_t>(kOne) : FixDiv(dy, t.sizeY == 0 ? 1 : t.sizeY);
        break;
    }
    case TransformMode::kRotate:
    case TransformMode::kQuarterTurn: {
        // A fixed direction takes the pointer's place and yields a = 0, b = 1, c = -1, d = 0: a
        // point right of the anchor ends up below it, a clockwise turn on the screen.
        if (s.mode == TransformMode::kQuarterTurn) {
            dx = 0;
            dy = -1024;
        }
        while (dy < -1024 || dy > 1024) {
            dx >>= 1;
            dy >>= 1;
        }
        double g = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
        // The pointer lies on the anchor and gives no direction; the unit matrix stays and nothing
        // is divided by zero.
        if (g < 1) break;
        // Dividing by the length gives cosine and sine. For dx = 3 and dy = -4 the length is 5, so
        // a = 0.6 or 39322 and b = 0.8 or 52429. A pointer straight to the right gives the unit
        // matrix.
        auto fix = [g](int32_t v) { return static_cast<int32_t>(std::lround(v * 65536.0 / g)); };
        p.a = fix(dx);
        p.b = fix(-dy);
        p.c = fix(dy);
        p.d = fix(dx);
        break;
    }
    case TransformMode::kFlipX:
        // Anchor and fixed point are both the selection's centre here, so the flip stays in place:
        // with the centre at 50, x = 60 goes to -(60 - 50) + 50 = 40.
        p.a = -p.a;
        break;
    case TransformMode::kFlipY:
        p.d = -p.d;
        break;
    default:
        break;
    }
    // The product fits 32 bits because the fixed point is kept within 16 bits; Clamp16 sees to
    // that for a move.
    p.e = static_cast<int32_t>(t.fixedX) * static_cast<int32_t>(kOne);
    p.f = static_cast<int32_t>(t.fixedY) * static_cast<int32_t>(kOne);
    bool identity = p.a == kOne && p.d == kOne && p.b == 0 && p.c == 0;
    p.classWord = identity ? 0x0500 : 0x0600;
    s.pending = p;
}

// Tells where a point would land under the pending transform without touching an object, shifting
// to the anchor first just as ObjApplyTransform does.
void PendingTransformPoint(int x, int y, int* outX, int* outY) {
    const ArrangeTrack& t = A().track;
    PendingTransform toAnchor = TransformIdentity();
    toAnchor.e = -static_cast<int32_t>(t.anchorX) * static_cast<int32_t>(kOne);
    toAnchor.f = -static_cast<int32_t>(t.anchorY) * static_cast<int32_t>(kOne);
    int32_t px = 0, py = 0;
    TransformPoint(TransformCompose(toAnchor, A().pending), x, y, &px, &py);
    if (outX != nullptr) *outX = px;
    if (outY != nullptr) *outY = py;
}

// Judges by the current mode, so the mode must be set before the selection is measured. An object
// that does not take the transform is left out of the bounds and is not moved with the rest.
bool ObjTakesTransform(const DrawObject* obj) {
    if (obj == nullptr) return false;
    uint8_t mode = A().mode;
    bool moveOrSize = mode == TransformMode::kMove || mode == TransformMode::kResize;
    bool rotate = mode == TransformMode::kRotate || mode == TransformMode::kQuarterTurn;
    switch (EditObjKind(obj)) {
    case kEditKindGroup:
        // One member that refuses keeps the whole group out, at every depth of nesting. An empty
        // group takes the transform.
        for (DrawObject* m = EditGroupMembers(obj); m != nullptr; m = m->next) {
            if (!ObjTakesTransform(m)) return false;
        }
        return true;
    case kEditKindChart: {
        if (moveOrSize) return true;
        int type = EditObjGraphicType(obj);
        // Charts turn only with graphic types 0 to 4, and are never flipped.
        return rotate && type >= 0 && type <= 4;
    }
    case kEditKindAddin:
        // The add-in decides through its flags: 2 allows moving and 4 allows resizing. Turns and
        // flips are never taken.
        if (mode == TransformMode::kMove) return (EditAddinFlags(obj) & 2) != 0;
        if (mode == TransformMode::kResize) return (EditAddinFlags(obj) & 4) != 0;
        return false;
    case kEditKindTextObj:
        if (moveOrSize) return true;
        return rotate && EditObjSubtype(obj) == 14;
    case kEditKindPicture:
        return moveOrSize;
    default:
        return true;
    }
}

// Gives 0 when at least one object was measured and 1 when none was, the reverse of a bool. With 1
// the bounds stay inverted, least 32000 and greatest -32000, and must not be used.
int SelectionBounds() {
    ArrangeTrack& t = A().track;
    t.leastX = t.leastY = 32000;
    t.greatestX = t.greatestY = -32000;
    bool any = false;
    EditForEachSelected(false, [&](DrawObject* o) {
        if (!ObjTakesTransform(o)) return;
        int16_t box[4];
        EditObjLayerBox(o, box);
        if (box[0] < t.leastX) t.leastX = box[0];
        if (box[1] < t.leastY) t.leastY = box[1];
        if (box[2] > t.greatestX) t.greatestX = box[2];
        if (box[3] > t.greatestY) t.greatestY = box[3];
        any = true;
    });
    return any ? 0 : 1;
}

int SelectionCenter(int16_t* x, int16_t* y) {
    if (SelectionBounds() != 0) return 1;
    ArrangeTrack& t = A().track;
    // The added 1 rounds the middle up for positive sums: 10 and 21 give 32 / 2 = 16. Anchor and
    // fixed point start equal, so flips and turns go round the centre.
    t.anchorX = t.fixedX = static_cast<int16_t>((t.leastX + t.greatestX + 1) / 2);
    t.anchorY = t.fixedY = static_cast<int16_t>((t.leastY + t.greatestY + 1) / 2);
    // At least 1, since TransformFromPoint divides by the sizes and LayerGroup hands them to
    // EditGroupMake.
    t.sizeX = static_cast<int16_t>(t.greatestX - t.leastX < 1 ? 1 : t.greatestX - t.leastX);
    t.sizeY = static_cast<int16_t>(t.greatestY - t.leastY < 1 ? 1 : t.greatestY - t.leastY);
    if (x != nullptr) *x = t.anchorX;
    if (y != nullptr) *y = t.anchorY;
    return 0;
}

void ObjApplyTransform(DrawObject* obj) {
    if (obj == nullptr) return;
    ArrangeState& s = A();
    // Journalled before the first change, so that the record holds the old state.
    EditJournalObject(obj);
    // A copy, because the correction below depends on this object's box and must not reach the
    // next object.
    PendingTransform p = s.pending;
    if (s.mode == TransformMode::kResize && !EditObjMirrors(obj)) {
        // Such an object keeps its face: a factor through zero moves the
        // object to the other side of the fixed point instead of mirroring.
        int16_t box[4];
        EditObjLayerBox(obj, box);
        if (p.a < 0) {
            // Twice the distance from the anchor to the box's centre. With anchor and fixed point
            // at 100, a box from 120 to 140 and a = -0.5, far is 60, a becomes 0.5 and the shift
            // drops by 30: the box goes to 80 to 90, just where the mirrored one would lie.
            int32_t far = (box[0] + box[2]) - 2 * s.track.anchorX;
            p.a = -p.a;
            p.e += FixMul(static_cast<int32_t>(-far) * static_cast<int32_t>(kOne), p.a);
        }
        if (p.d < 0) {
            int32_t far = (box[1] + box[3]) - 2 * s.track.anchorY;
            p.d = -p.d;
            p.f += FixMul(static_cast<int32_t>(-far) * static_cast<int32_t>(kOne), p.d);
        }
    }
    PendingTransform toAnchor = TransformIdentity();
    toAnchor.e = -static_cast<int32_t>(s.track.anchorX) * static_cast<int32_t>(kOne);
    toAnchor.f = -static_cast<int32_t>(s.track.anchorY) * static_cast<int32_t>(kOne);
    PendingTransform step = TransformCompose(toAnchor, p);
    int16_t box[4];
    EditObjLayerBox(obj, box);
    EditFoldPlacement(obj);
    // The step comes after the object's own transform, as it works in layer coordinates; the other
    // order would scale and turn about the wrong point.
    EditObjTransformSet(obj, TransformCompose(EditObjTransform(obj), step));
    // The box follows the object at once; the layer recomputes it from the
    // outline where it can.
    int32_t xs[4], ys[4];
    // All four corners are mapped, because after a turn the least and greatest values can come
    // from any of them.
    TransformPoint(step, box[0], box[1], &xs[0], &ys[0]);
    TransformPoint(step, box[2], box[1], &xs[1], &ys[1]);
    TransformPoint(step, box[2], box[3], &xs[2], &ys[2]);
    TransformPoint(step, box[0], box[3], &xs[3], &ys[3]);
    int32_t lx = xs[0], ly = ys[0], gx = xs[0], gy = ys[0];
    for (int i = 1; i < 4; ++i) {
        lx = xs[i] < lx ? xs[i] : lx;
        ly = ys[i] < ly ? ys[i] : ly;
        gx = xs[i] > gx ? xs[i] : gx;
        gy = ys[i] > gy ? ys[i] : gy;
    }
    const int16_t mapped[4] = {Clamp16(lx), Clamp16(ly), Clamp16(gx), Clamp16(gy)};
    EditObjLayerBoxSet(obj, mapped);
    // Moves, flips and quarter turns map a box onto a box exactly; a free
    // turn or a resize is measured again from the outline.
    bool exact = s.mode == TransformMode::kMove || s.mode == TransformMode::kQuarterTurn ||
                 s.mode == TransformMode::kFlipX || s.mode == TransformMode::kFlipY;
    EditObjPlaced(obj, s.buildingGroup, !exact);
}

void SelectionApplyTransform() {
    EditForEachSelected(false, [](DrawObject* o) {
        if (ObjTakesTransform(o)) ObjApplyTransform(o);
    });
    // The track's bounds go through the same step as the objects, so they still describe the
    // selection afterwards.
    ArrangeTrack& t = A().track;
    PendingTransform toAnchor = TransformIdentity();
    toAnchor.e = -static_cast<int32_t>(t.anchorX) * static_cast<int32_t>(kOne);
    toAnchor.f = -static_cast<int32_t>(t.anchorY) * static_cast<int32_t>(kOne);
    PendingTransform step = TransformCompose(toAnchor, A().pending);
    int32_t x0, y0, x1, y1;
    TransformPoint(step, t.leastX, t.leastY, &x0, &y0);
    TransformPoint(step, t.greatestX, t.greatestY, &x1, &y1);
    // A flip, a quarter turn or a negative factor swaps the sides, so they are put in order again.
    t.leastX = Clamp16(x0 < x1 ? x0 : x1);
    t.greatestX = Clamp16(x0 < x1 ? x1 : x0);
    t.leastY = Clamp16(y0 < y1 ? y0 : y1);
    t.greatestY = Clamp16(y0 < y1 ? y1 : y0);
}

ErrCode LayerTransformCommand(uint8_t mode) {
    if (EditChartLayerActive()) return kErrOk;
    // Set before SelectionCenter, which measures only what takes this mode. A selection with
    // nothing to transform counts as success.
    A().mode = mode;
    int16_t cx, cy;
    if (SelectionCenter(&cx, &cy) != 0) return kErrOk;
    int16_t x = cx, y = cy;
    if (mode == TransformMode::kRotate) {
        // Rotating with the mouse tracks from a point right of the
        // selection; a cancel or an unchanged point turns nothing.
        if (g_track == nullptr) return kErrOk;
        int16_t startX = static_cast<int16_t>(A().track.greatestX + 20);
        x = startX;
        y = cy;
        int end = g_track(&x, &y, 0x171);
        // The low byte 12 is the tracker's answer for a cancel.
        if ((end & 0xFF) == 12 || (x == startX && y == cy)) return kErrOk;
    }
    TransformFromPoint(x, y);
    SelectionApplyTransform();
    EditForEachSelected(false, [](DrawObject* o) { EditRefresh(o, 13); });
    EditAfterEdit();
    return kErrOk;
}

namespace {

// Refreshes what moved and tells add-in owners.
void AfterTransform() {
    EditForEachSelected(false, [](DrawObject* o) {
        EditRefresh(o, 15);
        if (EditObjKind(o) == kEditKindAddin) AddinObjectNotify(o);
    });
    EditAfterEdit();
}

// A mouse message's point in layer coordinates of the sheet area.
void MessageOnLayer(const MSG& m, int* x, int* y) {
    // Read as signed, since the pointer can be left of or above the window while the mouse is
    // captured. A point from another window goes through screen coordinates to reach the area's
    // own.
    POINT p{static_cast<int16_t>(LOWORD(m.lParam)), static_cast<int16_t>(HIWORD(m.lParam))};
    HWND area = g_area != nullptr ? g_area() : 0;
    if (area != 0 && m.hwnd != area) {
        ClientToScreen(m.hwnd, &p);
        ScreenToClient(area, &p);
    }
    *x = p.x - LayerCurrent().originX;
    *y = p.y - LayerCurrent().originY;
}

// Waits while the button stays down for the pointer to move more than 4
// pixels from the press (on a handle any move): false when it is let go
// first.
bool WaitForDragStart(int pressX, int pressY, bool onHandle) {
    for (int rounds = 0; rounds < 100000; ++rounds) {
        MSG m;
        // Only mouse messages are taken from the queue; the others stay for the main loop.
        if (PeekMessage(&m, 0, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
            if (m.message == WM_LBUTTONUP) return false;
            if (m.message != WM_MOUSEMOVE) continue;
            int x = 0, y = 0;
            MessageOnLayer(m, &x, &y);
            int dx = x - pressX, dy = y - pressY;
            // Compared as squares, 16 being 4 times 4: a move of (3, 3) gives 18 and starts the
            // drag, (4, 0) gives 16 and does not.
            if (onHandle ? (dx != 0 || dy != 0) : dx * dx + dy * dy > 16) return true;
            continue;
        }
        // Asked when no mouse message waits, so that a release whose message never came here still
        // ends the wait.
        if ((GetAsyncKeyState(VK_LBUTTON) & 0x8000) == 0) return false;
        WaitMessage();
    }
    return false;
}

}  // namespace

void ArrangeTrackFnSet(ArrangeTrackFn fn) { g_track = fn; }
void ArrangeAreaFnSet(HWND (*area)()) { g_area = area; }

// Measures the selection, then puts the anchor on the grip instead of the centre. The selection
// thus moves by pointer minus grip and does not jump to centre itself under the pointer.
bool LayerMovePrepare(int gripX, int gripY) {
    A().mode = TransformMode::kMove;
    if (SelectionCenter(nullptr, nullptr) != 0) return false;
    ArrangeTrack& t = A().track;
    t.gripX = static_cast<int16_t>(gripX);
    t.gripY = static_cast<int16_t>(gripY);
    t.anchorX = t.gripX;
    t.anchorY = t.gripY;
    return true;
}

bool LayerResizePrepare(int handle) {
    const ResizeHandleEntry* h = ResizeHandle(handle);
    if (h == nullptr) return false;
    A().mode = TransformMode::kResize;
    int16_t cx, cy;
    if (SelectionCenter(&cx, &cy) != 0) return false;
    ArrangeTrack& t = A().track;
    t.handle = static_cast<uint8_t>(handle);
    // The side across from the handle stays put and becomes the anchor. On a middle axis the
    // centre serves, and as the factor there is 1, nothing changes along it.
    int16_t fx = (h->middle & 1) != 0 ? cx : (h->fixedX == 1 ? t.leastX : t.greatestX);
    int16_t fy = (h->middle & 2) != 0 ? cy : (h->fixedY == 1 ? t.leastY : t.greatestY);
    int16_t sideX = h->movedX == 1 ? t.leastX : t.greatestX;
    int16_t sideY = h->movedY == 1 ? t.leastY : t.greatestY;
    t.anchorX = t.fixedX = fx;
    t.anchorY = t.fixedY = fy;
    // The size keeps its sign. With the fixed side at 200 and the moved side at 100 it is -100; a
    // pointer at 50 gives -150 / -100 = 1.5. 0 becomes 1 to keep the division defined.
    t.sizeX = static_cast<int16_t>(sideX - fx == 0 ? 1 : sideX - fx);
    t.sizeY = static_cast<int16_t>(sideY - fy == 0 ? 1 : sideY - fy);
    return true;
}

// Takes x and y as the new place of the grip set by an earlier LayerMovePrepare, which must have
// run. The preparation is repeated to measure the selection as it is now.
void LayerMoveSelectionTo(int x, int y) {
    ArrangeTrack& t = A().track;
    if (!LayerMovePrepare(t.gripX, t.gripY)) return;
    // Nothing moved, so nothing is journalled, refreshed or told to an add-in.
    if (x == t.anchorX && y == t.anchorY) return;
    TransformFromPoint(x, y);
    SelectionApplyTransform();
    AfterTransform();
}

void LayerResizeSelectionTo(int handle, int x, int y) {
    if (!LayerResizePrepare(handle)) return;
    TransformFromPoint(x, y);
    SelectionApplyTransform();
    AfterTransform();
}

// Runs a whole drag: wait for real movement, prepare for the handle (0 means move), let the
// tracker follow the pointer, then apply the result. Objects change only after tracking has ended,
// so a cancel needs nothing undone.
void LayerStartDrag(int handle, int pressX, int pressY) {
    if (EditSelectedCount(true) == 0) return;
    if (!WaitForDragStart(pressX, pressY, handle != 0)) return;
    bool ready = handle != 0 ? LayerResizePrepare(handle) : LayerMovePrepare(pressX, pressY);
    if (!ready || g_track == nullptr) return;
    int16_t x = static_cast<int16_t>(pressX), y = static_cast<int16_t>(pressY);
    const ResizeHandleEntry* h = ResizeHandle(handle);
    uint16_t mode = handle != 0 ? static_cast<uint16_t>((h != nullptr ? h->constraint : 0) | 0x1D0) : 0x1D9;
    DrawObject* addin = nullptr;
    if (EditSelectedCount(true) == 1) {
        EditForEachSelected(true, [&](DrawObject* o) {
            if (EditObjKind(o) == kEditKindAddin) addin = o;
        });
        // A lone add-in object is tracked with an extra bit, 0x800 for a resize and 0x400 for a
        // move.
        if (addin != nullptr) mode = static_cast<uint16_t>(mode | (handle != 0 ? 0x800 : 0x400));
    }
    int end = g_track(&x, &y, mode);
    if ((end & 0xFF) == 12) return;   // cancelled
    if (handle == 0 && x == pressX && y == pressY) return;
    if (addin != nullptr && handle == 0) {
        // A lone add-in object moves by whole cells.
        DrawCorner from, to;
        DrawPointToCell(pressX, pressY, &from);
        DrawPointToCell(x, y, &to);
        // Only the difference of the two cells counts: pressed in row 4 and let go in row 6 of the
        // same column, the object goes down 2 rows. The mode is still kMove from LayerMovePrepare,
        // so AfterTransform reports a move to the add-in.
        AddinObjectMoveByCells(addin, to.row - from.row, to.column - from.column);
        AfterTransform();
        return;
    }
    TransformFromPoint(x, y);
    SelectionApplyTransform();
    AfterTransform();
}

// The flag picks one of two opposite actions: front or back, flip x or y, group or ungroup, lock
// or unlock. The other codes ignore it, and unknown codes do nothing and report success.
ErrCode LayerArrangeCommand(int code, int flag) {
    switch (code) {
    case 300: return LayerOrder(flag != 0);
    case 301: return LayerTransformCommand(flag != 0 ? TransformMode::kFlipX : TransformMode::kFlipY);
    case 302: return LayerTransformCommand(TransformMode::kRotate);
    case 303: return LayerTransformCommand(TransformMode::kQuarterTurn);
    case 304: return flag != 0 ? LayerGroup() : LayerUngroup();
    case 305: return LayerLock(flag != 0 ? kEditStateLocked : 0);
    case 306: return LayerDuplicate();
    case 307: return LayerClearSelected();
    default: return kErrOk;
    }
}

ErrCode LayerOrder(bool toFront) {
    if (ErrCode e = EditJournalLayer()) return e;
    std::vector<DrawObject*> taken;
    // Collected before anything is unlinked, since the walk over the selection must not run on a
    // list that changes under it.
    EditForEachSelected(false, [&](DrawObject* o) { taken.push_back(o); });
    if (taken.empty()) return kErrOk;
    for (DrawObject* o : taken) EditUnlink(o);
    int place = 0;
    if (toFront) {
        place = 1 << 30;
    } else {
        SheetObjectHeader* h = EditLayerList();
        for (DrawObject* o = h != nullptr ? h->first : nullptr; o != nullptr; o = o->next) {
            // Sending to the back stops above the leading range frames and add-in objects. With
            // two of them the first object gets place 2 and the next 3, so the selection keeps its
            // own order. The selected objects are already unlinked and don't count.
            uint8_t k = EditObjKind(o);
            if (k != kEditKindRangeFrame && k != kEditKindAddin) break;
            ++place;
        }
    }
    for (DrawObject* o : taken) {
        EditRelink(o, place);
        if (!toFront) ++place;
    }
    EditAfterEdit();
    return kErrOk;
}

ErrCode LayerLock(uint8_t bits) {
    if (ErrCode e = EditJournalLayer()) return e;
    EditForEachSelected(true, [bits](DrawObject* o) {
        // Only the lock bit changes; the selection and other state bits are carried over.
        EditObjStateSet(o, static_cast<uint8_t>((EditObjState(o) & ~kEditStateLocked) | (bits & kEditStateLocked)));
    });
    EditMarkSheetChanged();
    EditAfterEdit();
    return kErrOk;
}

ErrCode LayerDuplicate() {
    if (ErrCode e = EditJournalLayer()) return e;
    A().mode = TransformMode::kMove;
    std::vector<DrawObject*> sources;
    EditForEachSelected(true, [&](DrawObject* o) {
        uint8_t k = EditObjKind(o);
        // Charts, text objects and pictures are not duplicated by this command.
        if (k != kEditKindChart && k != kEditKindTextObj && k != kEditKindPicture) sources.push_back(o);
    });
    bool any = false;
    for (DrawObject* src : sources) {
        DrawObject* copy = EditCopy(src);
        if (copy == nullptr) break;   // what was copied so far stays
        EditRelink(copy, EditPlaceOf(src) + 1);
        // The selection passes from the source to its copy, so that the shift and the reordering
        // below work on the copies. The copy is unlocked even if its source is locked.
        EditObjStateSet(src, static_cast<uint8_t>(EditObjState(src) & ~kEditStateSelected));
        EditObjStateSet(copy, static_cast<uint8_t>((EditObjState(copy) & ~kEditStateLocked) | kEditStateSelected));
        EditNewNumber(copy);
        any = true;
    }
    if (!any) return kErrOk;
    int16_t cx, cy;
    if (SelectionCenter(&cx, &cy) == 0) {
        // SelectionCenter has put the anchor on the centre, so this moves the selection by 12 to
        // the right and 12 down.
        TransformFromPoint(cx + 12, cy + 12);
        SelectionApplyTransform();
    }
    return LayerOrder(true);
}

ErrCode LayerClearSelected() {
    if (ErrCode e = EditJournalLayer()) return e;
    EditForEachSelected(true, [](DrawObject* o) {
        // Add-in objects stay when the user clears the selection; AddinObjDelete is their way out.
        if (EditObjKind(o) == kEditKindAddin) return;
        EditJournalObject(o);
        // Only marked here and removed by EditDeleteMarked afterwards, so the list stays whole
        // during the walk.
        EditObjStateSet(o, static_cast<uint8_t>((EditObjState(o) & ~kEditStateSelected) | kEditStateDelete));
    });
    EditDeleteMarked();
    EditAfterEdit();
    return kErrOk;
}

ErrCode LayerGroup() {
    std::vector<DrawObject*> members;
    bool tooDeep = false;
    EditForEachSelected(false, [&](DrawObject* o) {
        // Grouping adds a level, so a member already at the greatest depth refuses the whole
        // command before anything is changed.
        if (EditGroupDepth(o) >= kDrawGroupDepthMax) tooDeep = true;
        members.push_back(o);
    });
    if (tooDeep) return kErrGroupTooDeep;
    if (members.size() < 2) return kErrOk;
    ArrangeState& s = A();
    s.mode = TransformMode::kMove;
    if (SelectionCenter(nullptr, nullptr) != 0) return kErrOk;
    // The group takes the list place of its first member, read before EditGroupMake touches the
    // members.
    int place = EditPlaceOf(members.front());
    PendingTransform origin = TransformIdentity();
    // The group's origin is the least corner of the selection's bounds, which SelectionCenter has
    // just measured.
    origin.e = static_cast<int32_t>(s.track.leastX) * static_cast<int32_t>(kOne);
    origin.f = static_cast<int32_t>(s.track.leastY) * static_cast<int32_t>(kOne);
    DrawObject* group = nullptr;
    s.buildingGroup = true;
    ErrCode rc = EditGroupMake(members.data(), static_cast<int>(members.size()), place, origin, s.track.sizeX,
                               s.track.sizeY, &group);
    s.buildingGroup = false;
    if (rc != kErrOk) return rc;
    EditAfterEdit();
    return kErrOk;
}

ErrCode LayerUngroup() {
    std::vector<DrawObject*> groups;
    EditForEachSelected(false, [&](DrawObject* o) {
        if (EditObjKind(o) == kEditKindGroup) groups.push_back(o);
    });
    if (groups.empty()) return kErrOk;
    // The members come out in place, so nothing is allocated past this
    // record: an ungroup either happens whole or not at all.
    if (ErrCode e = EditJournalLayer()) return e;
    for (DrawObject* g : groups) {
        if (ErrCode rc = EditUngroupInPlace(g)) return rc;
    }
    EditAfterEdit();
    return kErrOk;
}

void AddinObjectMoveByCells(DrawObject* obj, int rows, int columns) {
    if (obj == nullptr || (rows == 0 && columns == 0)) return;
    EditJournalObject(obj);
    // The whole cell extent moves by the offset, kept on the sheet.
    RangeRect r = DrawObjectCellRange(obj);
    if (RangeRectIsNone(r)) return;
    // The offset is cut, not the corners, so the object keeps its size: rows 5 to 7 moved by -10
    // are moved by -5 and end at 0 to 2.
    if (static_cast<int>(r.startRow) + rows < 0) rows = -static_cast<int>(r.startRow);
    if (static_cast<int>(r.endRow) + rows > 8191) rows = 8191 - static_cast<int>(r.endRow);
    if (static_cast<int>(r.startColumn) + columns < 0) columns = -static_cast<int>(r.startColumn);
    if (static_cast<int>(r.endColumn) + columns > 255) columns = 255 - static_cast<int>(r.endColumn);
    r.startRow = static_cast<uint16_t>(r.startRow + rows);
    r.endRow = static_cast<uint16_t>(r.endRow + rows);
    r.startColumn = static_cast<uint8_t>(r.startColumn + columns);
    r.endColumn = static_cast<uint8_t>(r.endColumn + columns);
    EditResetTransform(obj);
    EditAnchorToRange(obj, r, 0);
    EditMarkChangedArea(obj);
}

void AddinObjectNotify(DrawObject* obj) {
    if (obj == nullptr || EditObjKind(obj) != kEditKindAddin) return;
    uint8_t mode = A().mode;
    // Only moves and resizes have an operation to report; the mode left by the last gesture tells
    // which. The answer is not used, and an object without a callback is passed over by
    // AddinObjCallback.
    if (mode != TransformMode::kMove && mode != TransformMode::kResize) return;
    uint32_t answer = 0;
    AddinObjCallback(obj, mode == TransformMode::kMove ? AddinObjOp::kMoved : AddinObjOp::kResized, 0, &answer);
}
