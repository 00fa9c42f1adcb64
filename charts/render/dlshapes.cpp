/*
 * Turns shapes given in upright int coordinates into display-list records, flat or with depth.
 * Points pass through Orient and U inside Quad or Box just before they are written, so the code
 * above those two works out its geometry, depth offsets included, without regard to horizontal
 * charts. g_depth steers this and is filled through ChartDlDepth before shapes are written.
 * Element and style records go ahead of their shape, and a failure leaves the records already
 * written in place.
 */
#include "charts/render/dlshapes.h"

#include <algorithm>
#include <utility>

namespace {

ChartDl3d g_depth;

// Clamping keeps points pushed out by the depth offsets at the edge: 70000 becomes 65535, where a
// bare cast would wrap it to 4464.
uint16_t U(int v) { return static_cast<uint16_t>(std::clamp(v, 0, 65535)); }

// A point of the upright chart as written. Horizontal charts turn the
// upright layout a quarter: (x, y) is written as (y, 65535 - x), the same
// transform the layout, axes and texts use, so that shapes meet them.
void Orient(int* x, int* y) {
    if (!g_depth.horizontal) return;
    int t = *x;
    *x = *y;
    *y = 65535 - t;
}

ErrCode Quad(uint8_t op, uint8_t flags, const int pts[8]) {
    uint16_t xy[8];
    for (int i = 0; i < 4; ++i) {
        int x = pts[2 * i], y = pts[2 * i + 1];
        Orient(&x, &y);
        xy[2 * i] = U(x);
        xy[2 * i + 1] = U(y);
    }
    return ChartDlPutQuad(op, flags, xy);
}

ErrCode Box(uint8_t op, uint8_t flags, int x0, int y0, int x1, int y1) {
    // The turn can reverse the corner order: (0, 0) to (10, 20) is written as (0, 65535) to (20,
    // 65525).
    Orient(&x0, &y0);
    Orient(&x1, &y1);
    return ChartDlPutBox(op, U(x0), U(y0), U(x1), U(y1), flags);
}

}  // namespace

ChartDl3d& ChartDlDepth() { return g_depth; }

ErrCode ChartDlPutStyledLine(const ChartDlStyle* style, uint8_t flags, int x0, int y0, int x1, int y1) {
    if (style != nullptr && ChartDlPutStyle(flags, *style) != kErrOk) return kErrMemFull;
    return Box(kDlLine, flags, x0, y0, x1, y1);
}

uint32_t ChartDlPutStyledLineAt(uint32_t pos, const ChartDlStyle* style, uint8_t flags, int x0, int y0, int x1,
                                int y1) {
    ChartDlWriter& w = ChartDlW();
    uint32_t saved = w.pos;
    w.pos = pos;
    bool ok = ChartDlPutStyledLine(style, flags, x0, y0, x1, y1) == kErrOk;
    uint32_t after = ok ? w.pos : pos;
    // The writer does not end up before its old position. With pos 50 and the writer at 200, an
    // unstyled line takes 10 bytes, the answer is 60 and the writer returns to 200.
    w.pos = std::max(saved, after);
    return after;
}

ErrCode ChartDlPutStyledShape(const ChartDlStyle* style, uint8_t op, uint8_t flags, int series, int x0, int y0,
                              int x1, int y1) {
    if (style != nullptr && ChartDlPutStyle(flags, *style) != kErrOk) return kErrMemFull;
    if (!g_depth.on) return Box(op, flags, x0, y0, x1, y1);
    if (op == kDlLine) return ChartDlFace3d(flags, x0, y0, x1, y1);
    if (style != nullptr && ChartDlPutByte(kDlFillPattern, flags, style->fillPattern) != kErrOk) return kErrMemFull;
    return ChartDlBar3d(flags, series, x0, y0, x1, y1);
}

ErrCode ChartDlFace3d(uint8_t flags, int x0, int y0, int x1, int y1) {
    const int dx = g_depth.dx, dy = g_depth.dy;
    // Tested first, so a single point also lands here. With offsets 10 and 5, the edge (0, 100) to
    // (50, 100) gives (0, 100), (50, 100), (60, 105), (10, 105).
    if (y0 == y1) {
        const int p[8] = {x0, y0, x1, y0, x1 + dx, y0 + dy, x0 + dx, y0 + dy};
        return Quad(kDlPolygon4, flags, p);
    }
    if (x0 == x1) {
        const int p[8] = {x0, y0, x0, y1, x0 + dx, y1 + dy, x0 + dx, y0 + dy};
        return Quad(kDlPolygon4, flags, p);
    }
    // Neither coordinate is shared, so the whole box is moved to the back plane.
    const int p[8] = {x0 + dx, y0 + dy, x1 + dx, y0 + dy, x1 + dx, y1 + dy, x0 + dx, y1 + dy};
    return Quad(kDlPolygon4, flags, p);
}

ErrCode ChartDlBar3d(uint8_t flags, int k, int x0, int y0, int x1, int y1) {
    const int dx = g_depth.dx, dy = g_depth.dy;
    // Ordered corners are needed because the top face hangs on y1 and the side face on x1; a bar
    // given downwards would otherwise get its top face at the lower edge.
    if (x1 < x0) std::swap(x0, x1);
    if (y1 < y0) std::swap(y0, y1);
    const int top[8] = {x0, y1, x1, y1, x1 + dx, y1 + dy, x0 + dx, y1 + dy};
    const int side[8] = {x1, y0, x1 + dx, y0 + dy, x1 + dx, y1 + dy, x1, y1};
    if (ChartDlPutElement(static_cast<uint16_t>(262 + 2 * k), kDlFlagsVisible) != kErrOk ||
        Box(kDlRect5, flags, x0, y0, x1, y1) != kErrOk ||
        ChartDlPutElement(static_cast<uint16_t>(263 + 2 * k), kDlFlagsVisible) != kErrOk ||
        Quad(kDlPolygon4, flags, top) != kErrOk || Quad(kDlPolygon4, flags, side) != kErrOk)
        return kErrMemFull;
    return kErrOk;
}

ErrCode ChartDlFrame3d(uint8_t flags, int x0, int y0, int x1, int y1, uint8_t walls) {
    const int dx = g_depth.dx, dy = g_depth.dy;
    const int back[8] = {x0 + dx, y0 + dy, x1 + dx, y0 + dy, x1 + dx, y1 + dy, x0 + dx, y1 + dy};
    const int floor[8] = {x0, y0, x1, y0, x1 + dx, y0 + dy, x0 + dx, y0 + dy};
    const int side[8] = {x0, y0, x0 + dx, y0 + dy, x0 + dx, y1 + dy, x0, y1};
    struct Wall {
        uint16_t code;
        const int* pts;
    } wallsDrawn[3] = {{259, back}, {261, side}, {260, floor}};
    // The walls are drawn whatever the wall flags say; those affect only the edges below.
    for (const Wall& w : wallsDrawn) {
        if (ChartDlPutElement(w.code, kDlFlagsVisible) != kErrOk || Quad(kDlPolygon0, flags, w.pts) != kErrOk)
            return kErrMemFull;
    }
    // The edges: the axis lines along the floor's front (x) and the side
    // wall's front (y), then the back and right edges.
    struct Edge {
        uint16_t code;
        uint8_t hide;
        int a, b, c, d;
    } edges[] = {
        {256, kWallHideFloor, x0, y0, x1, y0},
        {257, kWallHideLeft, x0, y0, x0, y1},
        {259, kWallHideBack, x0 + dx, y1 + dy, x1 + dx, y1 + dy},
        {259, kWallHideBack, x1 + dx, y0 + dy, x1 + dx, y1 + dy},
        {258, kWallHideRight, x1, y0, x1 + dx, y0 + dy},
        {261, kWallHideLeft, x0, y1, x0 + dx, y1 + dy},
    };
    for (const Edge& e : edges) {
        // A hidden edge is still written, with its active flags cleared, so the frame takes the
        // same number of bytes for any wall flags.
        if (ChartDlPutElement(e.code, kDlFlagsVisible) != kErrOk ||
            Box(kDlLine, (walls & e.hide) ? uint8_t{0} : flags, e.a, e.b, e.c, e.d) != kErrOk)
            return kErrMemFull;
    }
    return kErrOk;
}

ErrCode ChartDlGridLine(uint16_t code, const ChartDlStyle& style, uint8_t op, uint8_t flags, int x0, int y0, int x1,
                        int y1) {
    if (ChartDlPutElement(code, kDlFlagsVisible) != kErrOk || ChartDlPutStyle(flags, style) != kErrOk)
        return kErrMemFull;
    // Goes straight to Box, so a grid line stays flat even when depth is on.
    return Box(op, flags, x0, y0, x1, y1);
}
