// Lines and shapes. Thin lines are stepped pixel by pixel as the 16-bit
// drivers did (the last point excluded); shapes and wide lines are rendered
// by cairo without anti-aliasing into a coverage mask, which is then written
// with the DC's raster operation.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include <cairo.h>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/metafile.h"
#include "platform/gdi/printer_internal.h"

namespace gdi {

// Renders `draw` (surface coordinates) into a mask limited to bounds and the
// target's clip box.
bool RenderMask(const Target& t, RECT bounds, const std::function<void(cairo_t*)>& draw, Mask& m) {
    // Returns false with m untouched when nothing falls inside the clip box, so callers must skip
    // ApplyMask then.
    RECT b = RectIntersect(bounds, t.clip.Box());
    if (RectEmpty(b)) return false;
    m.x0 = b.left;
    m.y0 = b.top;
    m.w = b.right - b.left;
    m.h = b.bottom - b.top;
    // Cairo's stride may be wider than the mask, so rows must be stepped by m.stride and not by
    // m.w.
    int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, m.w);
    std::vector<uint8_t> buf(static_cast<size_t>(stride) * m.h, 0);
    cairo_surface_t* s = cairo_image_surface_create_for_data(buf.data(), CAIRO_FORMAT_A8, m.w, m.h, stride);
    cairo_t* cr = cairo_create(s);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // Shifts the origin so that `draw` can use surface coordinates although the buffer starts at
    // the mask's corner.
    cairo_translate(cr, -m.x0, -m.y0);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    draw(cr);
    cairo_destroy(cr);
    // Cairo draws straight into buf, so the surface has to be flushed and destroyed before the
    // buffer is moved into the mask.
    cairo_surface_flush(s);
    cairo_surface_destroy(s);
    // The mask keeps cairo's rows as they are.
    m.stride = stride;
    m.a = std::move(buf);
    return true;
}

namespace {

// Removes from a the pixels set in b (same geometry).
void MaskSubtract(Mask& a, const Mask& b) {
    // Masks rendered with the same bounds and target share this geometry; with different ones the
    // index i would mean different pixels, so a is left alone.
    if (a.x0 != b.x0 || a.y0 != b.y0 || a.w != b.w || a.h != b.h || a.stride != b.stride) return;
    for (size_t i = 0; i < a.a.size(); ++i) {
        if (b.a[i] >= 128) a.a[i] = 0;
    }
}

const Pen* PenOf(const DC* dc) { return LookupAs<Pen>(dc->st.pen, Kind::Pen); }

// A handle that yields no pen counts as an invisible pen, so callers may use the pointer once this
// returns true.
bool PenVisible(const Pen* p) { return p != nullptr && p->style != PS_NULL; }

int PenWidth(const DC* dc, const Pen* p) {
    // The width follows the horizontal scale, and a pen that scales down to nothing still draws
    // one pixel. The pen must not be null.
    int w = ScaleX(dc, p->width);
    return w < 1 ? 1 : w;
}

// On/off run lengths of the styled pens, in pixels.
const std::vector<int>& StylePattern(int style) {
    // Even positions are drawn and odd ones are gaps, so each list needs an even number of entries
    // to repeat properly. An empty list means a solid line. The lists are static because
    // references to them are returned.
    static const std::vector<int> dash{18, 6};
    static const std::vector<int> dot{3, 3};
    static const std::vector<int> dashDot{9, 6, 3, 6};
    static const std::vector<int> dashDotDot{9, 3, 3, 3, 3, 3};
    static const std::vector<int> solid{};
    switch (style) {
        case PS_DASH: return dash;
        case PS_DOT: return dot;
        case PS_DASHDOT: return dashDot;
        case PS_DASHDOTDOT: return dashDotDot;
        default: return solid;
    }
}

// One thin line in surface coordinates from a to b, b excluded. Pixel i
// along the major axis sits at the nearest minor position (the midpoint
// rule), so only the steps inside the clip box need visiting.
void ThinLine(const DC* dc, const Target& t, POINT a, POINT b, const Pen* pen) {
    RECT clip = t.clip.Box();
    if (RectEmpty(clip)) return;
    Paint fore = PaintOfColor(t, pen->color);
    Paint back = PaintOfColor(t, dc->st.bk);
    const std::vector<int>& pat = StylePattern(pen->style);
    int patLen = 0;
    for (int v : pat) patLen += v;
    int rop = dc->st.rop2;
    // Widened before subtracting, since the difference of two ints may not fit in an int.
    int64_t dxA = std::abs(int64_t{b.x} - a.x);
    int64_t dyA = std::abs(int64_t{b.y} - a.y);
    int sx = a.x < b.x ? 1 : -1;
    int sy = a.y < b.y ? 1 : -1;
    bool xMajor = dxA >= dyA;
    int64_t n = xMajor ? dxA : dyA;
    // A line whose ends coincide has no pixels once b is left out; returning here also keeps the
    // division in the loop from dividing by zero.
    if (n == 0) return;
    // Steps whose major coordinate lies inside the clip box.
    int64_t lo = xMajor ? clip.left : clip.top;
    int64_t hi = (xMajor ? clip.right : clip.bottom) - 1;
    int64_t start = xMajor ? a.x : a.y;
    int64_t dir = xMajor ? sx : sy;
    // Turns the clip range into step numbers for either direction. From x = 10 to 0 with clip
    // columns 3 to 7, dir is -1, so i0 = 10 - 7 = 3 and i1 = 10 - 3 = 7, which visits x = 7 down
    // to 3.
    int64_t i0 = dir > 0 ? lo - start : start - hi;
    int64_t i1 = dir > 0 ? hi - start : start - lo;
    i0 = std::max<int64_t>(i0, 0);
    // Stopping at n - 1 is what excludes b.
    i1 = std::min<int64_t>(i1, n - 1);
    // On a printer page the pixels of a run along one row or column go out
    // as one rectangle: a rule across the page is one fill, not thousands.
    RECT run{};
    const Paint* runPaint = nullptr;
    // Writes the pending run and forgets it; with no run pending it does nothing.
    auto flush = [&]() {
        if (runPaint != nullptr) ApplyRect(t, run, *runPaint, rop);
        runPaint = nullptr;
    };
    auto put = [&](int x, int y, const Paint& p) {
        if (t.vector == nullptr) {
            ApplyPixel(t, x, y, p, rop);
            return;
        }
        // Comparing addresses is enough to tell the colours apart, because `fore` and `back` both
        // live until the loop has ended.
        if (runPaint == &p) {
            // A run one pixel high grows sideways at either end, since the line may go left or
            // right. The test below does the same for columns. A single pixel may grow either way,
            // and its first neighbour settles the direction.
            if (y == run.top && y + 1 == run.bottom && (x == run.right || x + 1 == run.left)) {
                run.left = std::min(run.left, x);
                run.right = std::max(run.right, x + 1);
                return;
            }
            if (x == run.left && x + 1 == run.right && (y == run.bottom || y + 1 == run.top)) {
                run.top = std::min(run.top, y);
                run.bottom = std::max(run.bottom, y + 1);
                return;
            }
        }
        // A diagonal step or a change of paint ends the run and starts a new one with this pixel.
        flush();
        run = RECT{x, y, x + 1, y + 1};
        runPaint = &p;
    };
    for (int64_t i = i0; i <= i1; ++i) {
        // Adding half the divisor rounds to the nearest minor step. With dxA = 10 and dyA = 4,
        // step 3 gives (24 + 10) / 20 = 1 and step 4 gives (32 + 10) / 20 = 2. Products are 64-bit
        // so that long lines do not overflow.
        int64_t minor = xMajor ? (2 * i * dyA + dxA) / (2 * dxA) : (2 * i * dxA + dyA) / (2 * dyA);
        int x = static_cast<int>(xMajor ? a.x + sx * i : a.x + sx * minor);
        int y = static_cast<int>(xMajor ? a.y + sy * minor : a.y + sy * i);
        bool on = true;
        if (patLen > 0) {
            // The phase counts from the line's start and not from the first visible step, so
            // clipping does not shift the dashes. For dash-dot (9, 6, 3, 6, total 24), step 40 has
            // phase 16; taking off 9 and 6 leaves 1 in segment 2, which is drawn.
            int64_t phase = i % patLen;
            size_t seg = 0;
            while (phase >= pat[seg]) phase -= pat[seg++];
            on = seg % 2 == 0;
        }
        if (on) {
            put(x, y, fore);
        } else if (dc->st.bkMode == OPAQUE) {
            put(x, y, back);
        } else {
            flush();
        }
    }
    // The last run is still pending when the loop ends and would be lost without this.
    flush();
}

RECT PointsBox(const std::vector<POINT>& pts, int grow) {
    // Needs at least one point. The extra 1 in the result makes right and bottom exclusive: a lone
    // point at x = 5 with no growth spans 5 to 6.
    RECT b{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (const POINT& p : pts) {
        b.left = std::min(b.left, p.x);
        b.top = std::min(b.top, p.y);
        b.right = std::max(b.right, p.x);
        b.bottom = std::max(b.bottom, p.y);
    }
    return RECT{b.left - grow, b.top - grow, b.right + grow + 1, b.bottom + grow + 1};
}

// Wide lines through the points (surface coordinates), round ends and joins.
void WidePath(const DC* dc, const Target& t, const std::vector<POINT>& pts, bool closed, int width,
              const Pen* pen) {
    Mask m;
    // The box grows by the full pen width, which leaves room for the round ends and joins that
    // reach half a width beyond the points.
    bool any = RenderMask(t, PointsBox(pts, width), [&](cairo_t* cr) {
        cairo_set_line_width(cr, width);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // Adding 0.5 runs the path through pixel centres, as integer coordinates in cairo lie on
        // pixel corners.
        cairo_move_to(cr, pts[0].x + 0.5, pts[0].y + 0.5);
        for (size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].x + 0.5, pts[i].y + 0.5);
        if (closed) cairo_close_path(cr);
        cairo_stroke(cr);
    }, m);
    // The whole path is one mask, so where segments overlap the raster operation is applied once;
    // drawn one by one under an XOR mode, the joints would cancel out. The pen's dash style has no
    // effect here.
    if (any) ApplyMask(t, m, PaintOfColor(t, pen->color), dc->st.rop2);
}

// Points of a polyline in surface coordinates.
std::vector<POINT> SurfacePoints(const DC* dc, const Target& t, const POINT* pts, int count) {
    std::vector<POINT> out;
    out.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        POINT p = ToDevice(dc, pts[i].x, pts[i].y);
        // ToDevice maps logical to device coordinates; the target's origin then moves them to
        // where the DC lies on its surface.
        out.push_back(POINT{p.x + t.origin.x, p.y + t.origin.y});
    }
    return out;
}

void StrokePoints(const DC* dc, const Target& t, const std::vector<POINT>& pts, bool closed) {
    const Pen* pen = PenOf(dc);
    if (!PenVisible(pen) || pts.size() < 2) return;
    int w = PenWidth(dc, pen);
    if (w > 1) {
        WidePath(dc, t, pts, closed, w, pen);
        return;
    }
    // Each segment leaves out its end point and the next one starts there, so a joint is not
    // written twice. The final point of an open line stays undrawn.
    for (size_t i = 0; i + 1 < pts.size(); ++i) ThinLine(dc, t, pts[i], pts[i + 1], pen);
    if (closed) ThinLine(dc, t, pts.back(), pts.front(), pen);
}

RECT SurfaceRect(const DC* dc, const Target& t, int l, int tp, int r, int b) {
    RECT d = ToDeviceRect(dc, l, tp, r, b);
    return RECT{d.left + t.origin.x, d.top + t.origin.y, d.right + t.origin.x, d.bottom + t.origin.y};
}

// A closed shape: its interior with the brush, its outline with the pen.
// `path` adds the shape's path inset by `inset` pixels from the box.
void Shape(DC* dc, const Target& t, RECT box, const std::function<void(cairo_t*, double)>& path) {
    const Pen* pen = PenOf(dc);
    bool outline = PenVisible(pen);
    int w = outline ? PenWidth(dc, pen) : 0;
    Mask fill;
    Mask border;
    // The shape covers the box less its right and bottom edges.
    RECT area{box.left, box.top, box.right, box.bottom};
    bool hasFill = RenderMask(t, area, [&](cairo_t* cr) {
        // Without an outline the path is inset by half a pixel on each side, which makes the
        // filled shape one pixel smaller in both directions.
        path(cr, outline ? 0.0 : 0.5);
        cairo_fill(cr);
    }, fill);
    // The border would use the same area, so if this mask is empty there is no outline to draw
    // either.
    if (!hasFill) return;
    if (outline) {
        RenderMask(t, area, [&](cairo_t* cr) {
            cairo_set_line_width(cr, w);
            // A stroke spreads half its width to both sides of the path. With w = 4 the path is
            // inset by 2, so the stroke reaches exactly to the box and 4 pixels inwards.
            path(cr, w / 2.0);
            cairo_stroke(cr);
        }, border);
        // Must come before either mask is applied: it makes fill and border disjoint, so raster
        // operations that combine with the destination touch each pixel once.
        MaskSubtract(fill, border);
    }
    ApplyMask(t, fill, PaintOfBrush(dc, t, dc->st.brush), dc->st.rop2);
    if (outline) ApplyMask(t, border, PaintOfColor(t, pen->color), dc->st.rop2);
}

}  // namespace

}  // namespace gdi

using namespace gdi;

DWORD MoveTo(HDC hdc, int x, int y) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr) return 0;
    // Arguments are recorded last to first, y before x, as in the other record calls here.
    // Recording does not end the call, because the position must move in the DC as well.
    MetaWords(dc, META_MOVETO, {y, x});
    POINT to{x, y};
    PrinterPathAdd(dc, 0, &to, 1);
    POINT old = dc->st.pos;
    dc->st.pos = POINT{x, y};
    // Both coordinates are cut to 16 bits to fit the result; MoveToEx hands back the full values.
    return MAKELONG(static_cast<WORD>(old.x), static_cast<WORD>(old.y));
}

BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr) return FALSE;
    MetaWords(dc, META_MOVETO, {y, x});
    POINT to{x, y};
    PrinterPathAdd(dc, 0, &to, 1);
    // Has to be read out before the next line overwrites the position.
    if (previous != nullptr) *previous = dc->st.pos;
    dc->st.pos = POINT{x, y};
    return TRUE;
}

DWORD GetCurrentPosition(HDC hdc) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr) return 0;
    return MAKELONG(static_cast<WORD>(dc->st.pos.x), static_cast<WORD>(dc->st.pos.y));
}

BOOL LineTo(HDC hdc, int x, int y) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr) return FALSE;
    POINT to{x, y};
    // A true result means the printer path took the segment, so nothing is drawn, but the current
    // position still moves to the end point.
    if (PrinterPathAdd(dc, 1, &to, 1)) {
        dc->st.pos = to;
        return TRUE;
    }
    // The start is saved before the position moves. The position changes even if the line is then
    // recorded in a metafile or no target can be made.
    POINT from = dc->st.pos;
    dc->st.pos = POINT{x, y};
    if (MetaWords(dc, META_LINETO, {y, x})) return TRUE;
    Target t;
    if (!MakeTarget(dc, t)) return FALSE;
    POINT pts[2] = {from, POINT{x, y}};
    StrokePoints(dc, t, SurfacePoints(dc, t, pts, 2), false);
    return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* pts, int count) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr || pts == nullptr || count < 2) return FALSE;
    // Either call returning true means the points were taken elsewhere and drawing is skipped. The
    // metafile is asked first, and if it accepts, the printer path is not called. The current
    // position is neither used nor changed.
    if (MetaPoints(dc, META_POLYLINE, pts, count) || PrinterPathAdd(dc, 2, pts, count)) return TRUE;
    Target t;
    if (!MakeTarget(dc, t)) return FALSE;
    StrokePoints(dc, t, SurfacePoints(dc, t, pts, count), false);
    return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* pts, int count) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr || pts == nullptr || count < 2) return FALSE;
    if (MetaPoints(dc, META_POLYGON, pts, count) || PrinterPathAdd(dc, 3, pts, count)) return TRUE;
    Target t;
    if (!MakeTarget(dc, t)) return FALSE;
    std::vector<POINT> sp = SurfacePoints(dc, t, pts, count);
    Mask m;
    if (RenderMask(t, PointsBox(sp, 0), [&](cairo_t* cr) {
            // The DC's fill mode matters where the outline crosses itself: winding can fill
            // overlaps that even-odd leaves open.
            cairo_set_fill_rule(cr, dc->st.polyFill == WINDING ? CAIRO_FILL_RULE_WINDING
                                                               : CAIRO_FILL_RULE_EVEN_ODD);
            cairo_move_to(cr, sp[0].x + 0.5, sp[0].y + 0.5);
            for (size_t i = 1; i < sp.size(); ++i) cairo_line_to(cr, sp[i].x + 0.5, sp[i].y + 0.5);
            cairo_close_path(cr);
            cairo_fill(cr);
        }, m)) {
        ApplyMask(t, m, PaintOfBrush(dc, t, dc->st.brush), dc->st.rop2);
    }
    // Drawn after the interior, so the outline lies on top. It runs even if the fill produced no
    // mask, and `true` adds the edge from the last point to the first.
    StrokePoints(dc, t, sp, true);
    return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr) return FALSE;
    if (MetaWords(dc, META_RECTANGLE, {bottom, right, top, left})) return TRUE;
    // The printer path receives the rectangle as two opposite corners in logical coordinates, not
    // as four points.
    const POINT corners[2] = {POINT{left, top}, POINT{right, bottom}};
    if (PrinterPathAdd(dc, 4, corners, 2)) return TRUE;
    Target t;
    if (!MakeTarget(dc, t)) return FALSE;
    RECT r = SurfaceRect(dc, t, left, top, right, bottom);
    const Pen* pen = PenOf(dc);
    int rop = dc->st.rop2;
    Paint brush = PaintOfBrush(dc, t, dc->st.brush);
    if (!PenVisible(pen)) {
        // Without an outline the filled area is one pixel smaller each way.
        ApplyRect(t, RECT{r.left, r.top, r.right - 1, r.bottom - 1}, brush, rop);
        return TRUE;
    }
    if (RectEmpty(r)) return TRUE;
    int w = PenWidth(dc, pen);
    bool styled = w == 1 && pen->style != PS_SOLID && pen->style != PS_INSIDEFRAME;
    // The outline is centred on the edge, or inside it for inside-frame pens.
    int half = pen->style == PS_INSIDEFRAME ? 0 : w / 2;
    // For a centred pen with w = 3 and a box from 10 to 20, half is 1 and outer runs from 9 to 21.
    // The left band covers pixels 9 to 11 around 10, the right one 18 to 20 around 19, the box's
    // last pixel.
    RECT outer{r.left - half, r.top - half, r.right - half + (w - 1), r.bottom - half + (w - 1)};
    if (w == 1) outer = r;
    RECT inner{outer.left + w, outer.top + w, outer.right - w, outer.bottom - w};
    // The brush stays inside the outline's band, and if a wide pen leaves no interior it is not
    // applied.
    if (!RectEmpty(inner)) ApplyRect(t, inner, brush, rop);
    if (styled) {
        // Right and bottom are exclusive in r, so the corners step back by one pixel. The pen is
        // one pixel wide here, so StrokePoints takes the thin-line route, which knows the dash
        // patterns.
        std::vector<POINT> pts{POINT{r.left, r.top}, POINT{r.right - 1, r.top},
                               POINT{r.right - 1, r.bottom - 1}, POINT{r.left, r.bottom - 1}};
        StrokePoints(dc, t, pts, true);
        return TRUE;
    }
    Paint p = PaintOfColor(t, pen->color);
    Region frame(outer);
    // Cutting the interior out leaves a frame made of rectangles, so solid outlines need no
    // coverage mask.
    frame.Subtract(Region(inner));
    for (const RECT& q : frame.Rects()) ApplyRect(t, q, p, rop);
    return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr) return FALSE;
    if (MetaWords(dc, META_ELLIPSE, {bottom, right, top, left})) return TRUE;
    Target t;
    if (!MakeTarget(dc, t)) return FALSE;
    RECT r = SurfaceRect(dc, t, left, top, right, bottom);
    if (RectEmpty(r)) return TRUE;
    Shape(dc, t, r, [&](cairo_t* cr, double inset) {
        double rx = (r.right - r.left) / 2.0 - inset;
        double ry = (r.bottom - r.top) / 2.0 - inset;
        // A pen wider than the shape leaves no radius: a box 4 wide with a pen of 6 gives 2 - 3 =
        // -1. No path is added, and the border mask stays blank.
        if (rx <= 0 || ry <= 0) return;
        cairo_save(cr);
        cairo_translate(cr, (r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0);
        cairo_scale(cr, rx, ry);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        // The scale is undone before Shape strokes the path; otherwise the pen width would be
        // stretched by the radii as well.
        cairo_restore(cr);
    });
    return TRUE;
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr) return FALSE;
    if (MetaWords(dc, META_ROUNDRECT, {height, width, bottom, right, top, left})) return TRUE;
    Target t;
    if (!MakeTarget(dc, t)) return FALSE;
    RECT r = SurfaceRect(dc, t, left, top, right, bottom);
    if (RectEmpty(r)) return TRUE;
    // Width and height are full diameters of the corner ellipse, limited to the box and then
    // halved: a width of 30 on a box 20 wide gives a radius of 10.
    double ex = std::min(ScaleX(dc, width), r.right - r.left) / 2.0;
    double ey = std::min(ScaleY(dc, height), r.bottom - r.top) / 2.0;
    Shape(dc, t, r, [&](cairo_t* cr, double inset) {
        double l = r.left + inset;
        double tp = r.top + inset;
        double rr = r.right - inset;
        double bb = r.bottom - inset;
        if (rr <= l || bb <= tp) return;
        // The small minimum keeps the scale factors above zero, as cairo goes into an error state
        // on a zero scale. Corners that thin look square.
        double ax = std::max(ex - inset, 0.01);
        double ay = std::max(ey - inset, 0.01);
        cairo_new_sub_path(cr);
        auto corner = [&](double cx, double cy, double a0) {
            cairo_save(cr);
            cairo_translate(cr, cx, cy);
            cairo_scale(cr, ax, ay);
            cairo_arc(cr, 0, 0, 1, a0, a0 + M_PI / 2);
            cairo_restore(cr);
        };
        // The corners run clockwise from the top right; y points down, so -M_PI / 2 is the top of
        // the circle. Cairo joins each arc to the previous one with a straight line, which forms
        // the sides, and closing the path adds the top edge.
        corner(rr - ax, tp + ay, -M_PI / 2);
        corner(rr - ax, bb - ay, 0);
        corner(l + ax, bb - ay, M_PI / 2);
        corner(l + ax, tp + ay, M_PI);
        cairo_close_path(cr);
    });
    return TRUE;
}
