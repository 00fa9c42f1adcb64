/*
 * Draws drawn objects by setting up the current device and sending each kind to its own routine.
 * DrawObjDraw is the entry: it saves the device, applies the object's anchor transform and
 * attributes, draws the body and then the frame, and restores; a group does the same for each
 * member by recursion. DrawObjOutsidePaint is a separate test against the rectangle kept by
 * DrawPaintRectSet. Content this code can't draw itself, such as graphics and button windows, goes
 * through the hooks in g_hooks, and an empty slot is passed over. Whether output is for the screen
 * is read from the current region, so that region must be set before an object is drawn.
 */
#include "charts/drawlayer/core/draw.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "charts/drawlayer/core/anchor.h"
#include "charts/drawlayer/core/context.h"
#include "charts/drawlayer/core/kinds.h"
#include "charts/render/geometry.h"
#include "core/text/tmbcs.h"
#include "display/device/device.h"
#include "display/device/screen.h"
#include "display/fonts.h"
#include "display/paint/geometry.h"
#include "display/paint/paintctx.h"
#include "model/attrs/fonttable.h"
#include "platform/gdi/gdi.h"

namespace {

DrawHooks g_hooks;
// While this is false, g_paintRect is not read and DrawObjOutsidePaint lets everything through.
bool g_paintRectSet = false;
RECT g_paintRect{0, 0, 0, 0};

// Curve arithmetic runs in long long and is clamped only here, so a coordinate of 40000 becomes
// 32767 instead of wrapping to a negative number.
uint32_t Pt(long long x, long long y) {
    return DevPt(static_cast<int>(std::clamp<long long>(x, -32768, 32767)),
                 static_cast<int>(std::clamp<long long>(y, -32768, 32767)));
}

// points is a flat array of x, y pairs. The index is not checked here; callers test pointCount
// first.
int PX(const DrawObject* o, int i) { return o->points[2 * i]; }
int PY(const DrawObject* o, int i) { return o->points[2 * i + 1]; }

// A point pulled from s towards q by k / 10000.
long long Pull(int s, int q, int k) { return s + static_cast<long long>(q - s) * k / 10000; }

// The segment starts at the device's current point, so a moveTo or an earlier segment must come
// before it.
void Bezier(long long c1x, long long c1y, long long c2x, long long c2y, long long ex, long long ey) {
    GfxDevice().bezier(Pt(c1x, c1y), Pt(c2x, c2y), Pt(ex, ey));
}

bool ForOutput() { return DrawCurrentRegion().output; }

// The device's pixel rectangle of the object's box under the current
// transform, ordered.
RECT DeviceBox(const DrawObject* o) {
    int x0, y0, x1, y1;
    DrawObjBoxCorners(o, &x0, &y0, &x1, &y1);
    // A mirroring or turning transform can swap the corners, hence the min and max below.
    DevPointMap(&x0, &y0);
    DevPointMap(&x1, &y1);
    return RECT{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

// Passes the corners unmapped and leaves the transform to the device. DeviceBox maps them itself,
// for code that goes on to reset the transform.
void BoxRect(const DrawObject* o, int flags) {
    int x0, y0, x1, y1;
    DrawObjBoxCorners(o, &x0, &y0, &x1, &y1);
    GfxDevice().rectangle(DevPt(x0, y0), DevPt(x1, y1), flags);
}

void SetLine(const DrawObject* o) {
    GfxDeviceVector& dev = GfxDevice();
    dev.lineColour(o->lineColour);
    dev.lineStyle(o->lineStyle);
    dev.lineWidth(o->lineWidth);
}

void DrawFrame(const DrawObject* o, int x0, int y0, int x1, int y1) {
    // Style in the low byte, colour above it: style 2 with colour 5 gives 0x0502.
    const int code = (o->frameStyle & 0xFF) | (o->frameColour << 8);
    GfxDevice().areaFill(code, DevPt(x0, y0), DevPt(x1, y1));
}

void DrawChartObject(DrawObject* o, int flags) {
    GfxDeviceVector& dev = GfxDevice();
    uint8_t* graphicFlags = g_hooks.graphicFlags != nullptr && o->graphic != nullptr ? g_hooks.graphicFlags(o->graphic) : nullptr;
    // On the screen, a graphic with flag 0x80 gets only a patterned box, or nothing when the
    // object has no fill pattern. For output its contents are always considered.
    const bool placeholder = !ForOutput() && graphicFlags != nullptr && (*graphicFlags & 0x80) != 0;
    if (!placeholder) {
        BoxRect(o, 1);
        RangeRect r;
        // The comma operator fills r only once the anchor mode has matched, and r is read only
        // after that. A chart spanning more than 1000 rows or 100 columns from start to end keeps
        // its box and outline, but its contents are not played.
        const bool anchoredWide =
            (o->anchor[DrawAnchor::kMode] & 0x83) == kAnchorBoth &&
            (DrawObjCellExtent(&r, o), r.endRow - r.startRow > 1000 || r.endColumn - r.startColumn > 100);
        if (!anchoredWide && o->graphic != nullptr) {
            // Only these two flags pass from the caller. Force can come only from the graphic's
            // own state byte.
            int f = flags & (kDrawFlagPictures | kDrawFlagRedraw);
            if (uint8_t* state = g_hooks.graphicState != nullptr ? g_hooks.graphicState(o->graphic) : nullptr) {
                if (*state & 0x04) f |= kDrawFlagPictures;
                // A one-shot request: the bit is cleared as it turns into kDrawFlagForce, so the
                // next draw is not forced again. It stays set while the contents are skipped.
                if (*state & 0x02) {
                    f |= kDrawFlagForce;
                    *state &= static_cast<uint8_t>(~0x02);
                }
            }
            DrawGraphicInBox(o->graphic, POINT{o->box[0], o->box[1]}, SIZE{o->box[2], o->box[3]}, f);
        }
        // The outline comes after the contents so that it lies on top, and the line attributes are
        // set afresh so that it does not depend on what the graphic left in the device.
        SetLine(o);
        BoxRect(o, 6);
    } else if (o->fillPattern != 0) {
        // Fixed colours and pattern replace the object's own, whose pattern only decides whether
        // the box appears.
        dev.fillColour(255);
        dev.fillBackground(15);
        dev.fillPattern(17);
        BoxRect(o, 5);
    }
}

void DrawPicture(DrawObject* o) {
    GfxDeviceVector& dev = GfxDevice();
    BoxRect(o, 1);
    // Must be taken before the transform is reset, because DeviceBox maps through the transform in
    // force. The picture itself is then placed in plain device pixels.
    const RECT box = DeviceBox(o);
    dev.save();
    DrawDeviceTransformReset();
    dev.viewport(box.left, box.top, box.right, box.bottom, -1);
    const int16_t position[4] = {static_cast<int16_t>(box.left), static_cast<int16_t>(box.top),
                                 static_cast<int16_t>(box.right), static_cast<int16_t>(box.bottom)};
    if (o->data != nullptr) dev.objectPicture(o, position);
    // Brings back the object's transform, which the closing BoxRect needs since it passes unmapped
    // corners.
    dev.restore();
    dev.clipApply();
    BoxRect(o, 6);
}

}  // namespace

void DrawHooksSet(const DrawHooks& hooks) { g_hooks = hooks; }
DrawHooks& DrawHooksGet() { return g_hooks; }

// For a pull from 0 towards a corner at 100, the elliptic factor gives 55, the rounded one 100
// (the corner itself) and the default 0, which leaves the control point on the segment's end.
int DrawCurveFactor(uint8_t curve) {
    switch (curve) {
    case kCurveRounded: return 10000;
    case kCurveElliptic: return 5523;
    default: return 0;
    }
}

// Only adds to the path; DrawObjDraw opens it before and ends it after. There are three routes: a
// quarter arc, straight sides, and smoothed corners.
void DrawShapePath(const DrawObject* o) {
    if (o == nullptr || o->kind != kDrawKindShape || o->points == nullptr || o->pointCount == 0) return;
    GfxDeviceVector& dev = GfxDevice();
    const int n = o->pointCount;
    const bool closed = (o->shapeFlags & kShapeClosed) != 0;
    // An arc needs its start, corner and end points; with fewer it is drawn by the general code
    // below.
    if ((o->shapeFlags & kShapeArc) && n >= 3) {
        const int k = DrawCurveFactor(o->curve);
        dev.moveTo(DevPt(PX(o, 0), PY(o, 0)));
        // Point 1 is the corner both control points are pulled towards. For (0,0), (100,0),
        // (100,100) with the elliptic factor they are (55,0) and (100,45).
        Bezier(Pull(PX(o, 0), PX(o, 1), k), Pull(PY(o, 0), PY(o, 1), k), Pull(PX(o, 2), PX(o, 1), k),
               Pull(PY(o, 2), PY(o, 1), k), PX(o, 2), PY(o, 2));
        if (o->fillPattern != 0) {
            // To the centre of the quarter ellipse, and back.
            if (PX(o, 1) == PX(o, 2)) dev.lineTo(DevPt(PX(o, 0), PY(o, 2)));
            else dev.lineTo(DevPt(PX(o, 2), PY(o, 0)));
            dev.pathClose();
        } else {
            // Starts a new figure at the arc's end. DrawObjDraw closes an open shape's path and
            // does not cut that back for arcs, so without this move an unfilled arc would gain a
            // chord.
            dev.moveTo(DevPt(PX(o, 2), PY(o, 2)));
        }
        return;
    }
    if (o->curve == kCurveStraight) {
        dev.moveTo(DevPt(PX(o, 0), PY(o, 0)));
        for (int i = 1; i < n; ++i) dev.lineTo(DevPt(PX(o, i), PY(o, i)));
    } else {
        const int k = DrawCurveFactor(o->curve);
        long long sx, sy;
        // A closed curve has no end vertex to start from, so it starts midway between the last and
        // first points.
        if (closed) {
            sx = (PX(o, n - 1) + PX(o, 0)) / 2;
            sy = (PY(o, n - 1) + PY(o, 0)) / 2;
        } else {
            sx = PX(o, 0);
            sy = PY(o, 0);
        }
        // Kept so that the last segment of a closed curve ends exactly where the first began.
        const long long startX = sx, startY = sy;
        dev.moveTo(Pt(sx, sy));
        // Each vertex is the corner of one segment running between the midpoints of its two sides.
        // In a closed square (0,0), (100,0), (100,100), (0,100) the first segment goes from (0,50)
        // to (50,0), with elliptic control points (0,23) and (23,0).
        for (int i = 0; i < n; ++i) {
            const int qx = PX(o, i), qy = PY(o, i);
            long long ex, ey;
            if (i + 1 < n) {
                ex = (qx + PX(o, i + 1)) / 2;
                ey = (qy + PY(o, i + 1)) / 2;
            } else if (closed) {
                ex = startX;
                ey = startY;
            } else {
                // An open curve ends on its last vertex, as it began on its first, so its first
                // and last segments are straight and only inner corners are smoothed.
                ex = qx;
                ey = qy;
            }
            Bezier(sx + (qx - sx) * k / 10000, sy + (qy - sy) * k / 10000, ex + (qx - ex) * k / 10000,
                   ey + (qy - ey) * k / 10000, ex, ey);
            sx = ex;
            sy = ey;
        }
    }
    if (closed) dev.pathClose();
}

void DrawShapeArrows(const DrawObject* o) {
    if (o == nullptr || o->kind != kDrawKindShape || o->points == nullptr || o->pointCount < 2) return;
    if (o->lineStyle == 0 || (o->shapeFlags & kShapeClosed)) return;
    if (!(o->shapeFlags & (kShapeArrowFirst | kShapeArrowLast))) return;
    GfxDeviceVector& dev = GfxDevice();
    // DrawObjOutsidePaint repeats this size as 2 * lineWidth + 8. Change both together, or
    // arrowheads may be cut off at the edge of a repaint.
    const int size = (o->lineWidth + 4) * 2;
    // The head is filled in the line's colour. Line colours with bit 0x80, other than 255, leave
    // the object's own fill colours in force.
    if (!(o->lineColour & 0x80) || o->lineColour == 255) {
        dev.fillBackground(o->lineColour);
        dev.fillColour(o->lineColour);
    }
    const int n = o->pointCount;
    // The first point given is the neighbour and the second the tip, so the head points along the
    // end segment.
    if (o->shapeFlags & kShapeArrowFirst) dev.arrowhead(size, DevPt(PX(o, 1), PY(o, 1)), DevPt(PX(o, 0), PY(o, 0)));
    if (o->shapeFlags & kShapeArrowLast)
        dev.arrowhead(size, DevPt(PX(o, n - 2), PY(o, n - 2)), DevPt(PX(o, n - 1), PY(o, n - 1)));
}

void DrawObjDraw(DrawObject* o, int flags) {
    if (o == nullptr) return;
    DrawDeviceReady();
    GfxDeviceVector& dev = GfxDevice();
    // Leaves before the save, so there is nothing to restore.
    if (o->kind == kDrawKindAddin && ForOutput()) return;
    dev.save();
    // Set inside the save, so the restore at the end removes it before the next object is drawn.
    DrawObjAnchorTransform(o, 0);
    SetLine(o);
    dev.fillBackground(o->fillBackground);
    dev.fillPattern(o->fillPattern);
    dev.fillColour(o->fillColour);
    switch (o->kind) {
    case kDrawKindShape: {
        dev.pathBegin();
        DrawShapePath(o);
        if (!(o->shapeFlags & kShapeClosed)) {
            // The count taken before closing lets DevPathTruncate drop what pathClose added for an
            // open shape. An arc is left out because DrawShapePath has already arranged its end.
            const int before = DevPathCount();
            dev.pathClose();
            if (!(o->shapeFlags & kShapeArc)) DevPathTruncate(before);
        }
        dev.pathEnd(0, o->fillPattern == 0 ? 6 : 5);
        // Must follow pathEnd: arrows change the fill colours, which would otherwise show in the
        // shape's own fill.
        DrawShapeArrows(o);
        break;
    }
    case kDrawKindGroup:
        DrawGroupDrawEnter();
        // Members are drawn in list order, so later ones cover earlier ones. Each sets its own
        // attributes, and nested groups recurse through the same case.
        for (DrawObject* m = o->members; m != nullptr; m = m->next) DrawObjDraw(m, flags);
        DrawGroupDrawLeave();
        break;
    case kDrawKindChart: DrawChartObject(o, flags); break;
    case kDrawKindTextObject:
        if (o->subtype == DrawSubtype::kButton) DrawButton(o);
        else if (o->subtype == DrawSubtype::kTextBlock) DrawTextBlock(o, 5);
        else if (o->subtype == DrawSubtype::kWindow) DrawWindowObject(o);
        break;
    case kDrawKindPicture: DrawPicture(o); break;
    default: break;   // add-in objects and range frames: only their frame
    }
    if (o->frameStyle != 0) {
        // Points 0 and 2 are opposite corners, so a rectangle's frame follows its points and not
        // its box.
        if (o->kind == kDrawKindShape && o->subtype == DrawSubtype::kRectangle && o->pointCount >= 3) {
            DrawFrame(o, PX(o, 0), PY(o, 0), PX(o, 2), PY(o, 2));
        } else {
            uint8_t* graphicFlags =
                o->kind == kDrawKindChart && g_hooks.graphicFlags != nullptr && o->graphic != nullptr ? g_hooks.graphicFlags(o->graphic) : nullptr;
            const bool placeholder = !ForOutput() && graphicFlags != nullptr && (*graphicFlags & 0x80) != 0;
            // Groups, buttons, other shapes and charts shown as placeholders get no frame, even
            // with a frame style set.
            const bool framed = (o->kind == kDrawKindChart && !placeholder) || o->kind == kDrawKindAddin ||
                                (o->kind == kDrawKindTextObject && o->subtype != DrawSubtype::kButton) ||
                                o->kind == kDrawKindRangeFrame || o->kind == kDrawKindPicture;
            if (framed) {
                int x0, y0, x1, y1;
                DrawObjBoxCorners(o, &x0, &y0, &x1, &y1);
                DrawFrame(o, x0, y0, x1, y1);
            }
        }
    }
    dev.restore();
}

void DrawPaintRectSet(const RECT* rect) {
    g_paintRectSet = rect != nullptr;
    // The rectangle is copied, so the caller's may go away. Passing null lifts the limit.
    if (rect != nullptr) g_paintRect = *rect;
}

int DrawObjOutsidePaint(DrawObject* o) {
    if (o == nullptr || !g_paintRectSet) return 0;
    // A window object is never skipped, so DrawWindowObject can place its window on each draw.
    if (o->kind == kDrawKindTextObject && o->subtype == DrawSubtype::kWindow) return 0;
    int margin;
    if (o->kind == kDrawKindGroup) {
        // A fixed allowance for the group as a whole; the members' own line widths are not looked
        // at.
        margin = 3 * std::max(1, static_cast<int>(Paint().penWidthScale));
    } else {
        // The product is taken before the division: width 14 at scale 1 gives a margin of 3, and
        // thin lines still get 1.
        margin = o->lineWidth * std::max(1, static_cast<int>(Paint().penWidthScale)) / 7 + 1;
        if (o->kind == kDrawKindShape && (o->shapeFlags & (kShapeArrowFirst | kShapeArrowLast)))
            margin = std::max(margin, (2 * o->lineWidth + 8) * kDevArrowScale / 7 + 1);
        if (o->frameStyle != 0) {
            int16_t m[4] = {0, 0, 0, 0};
            FrameStyleMargins(static_cast<int8_t>(o->frameStyle), m);
            // The zero in the list keeps negative frame margins from shrinking the box.
            margin += std::max({m[0], m[1], m[2], m[3], int16_t{0}});
        }
    }
    const DrawRegion& r = DrawCurrentRegion();
    const int left = o->layerBox[0] + r.pixelX - margin, top = o->layerBox[1] + r.pixelY - margin;
    const int right = o->layerBox[2] + r.pixelX + margin, bottom = o->layerBox[3] + r.pixelY + margin;
    // The paint rectangle's right and bottom edges are exclusive. With a paint range of 100 to
    // 200, an object ending at 100 is drawn and one starting at 200 is not.
    if (right < g_paintRect.left || left >= g_paintRect.right || bottom < g_paintRect.top || top >= g_paintRect.bottom) return 1;
    return 0;
}

// ---- text objects ----

char* DrawTextStripCodes(char* text) {
    static char empty[1] = {0};
    if (text == nullptr) return empty;
    // The text only shrinks, so the write position never passes the read position and no second
    // buffer is needed.
    char* w = text;
    for (const char* r = text; *r != 0;) {
        if (r[0] == '\r' && r[1] != '\n') {
            // A soft break: the carriage return with the breaks after it.
            ++r;
            while (*r == '\r' || *r == '\n') ++r;
            continue;
        }
        *w++ = *r++;
    }
    *w = 0;
    return text;
}

RECT DrawTextEditRect(DrawObject* o) {
    if (o == nullptr) return RECT{0, 0, 0, 0};
    RECT box = DeviceBox(o);
    const DevTransform& t = Dev().g.t;
    // Under rotation the two mapped corners no longer give the width and height. The rectangle is
    // rebuilt upright about the same centre from the mapped side lengths: a 200 by 50 block turned
    // a quarter is edited at 200 by 50, not 50 by 200.
    if (o->subtype == DrawSubtype::kTextBlock && (t.b != 0 || t.c != 0)) {
        const int w = DeviceVectorLength(o->box[2], 0), h = DeviceVectorLength(0, o->box[3]);
        const int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
        box = RECT{cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h};
    }
    return box;
}

void DrawTextLayout(DrawObject* o) {
    if (o == nullptr || o->subtype != DrawSubtype::kTextBlock || o->text == nullptr) return;
    if (g_hooks.textLayout != nullptr) g_hooks.textLayout(o);
}

namespace {

// The line's characters of the justification stop set: a line ending in
// one is set flush left.
bool JustifyStop(char c) { return c == ':' || c == '.' || c == '!' || c == '?' || c == ' ' || c == ';' || c == ','; }

// Bits 2 to 4 of the font's orientation code choose 7 right, 6 centred, 3 justified or 0 left. A
// code of 12 gives 3 and so centred text; a font without an entry is set left.
int TextAlignCode(const DrawObject* o) {
    const FmtFontDesc* d = FmtFontEntry(o->fontId);
    const int bits = d != nullptr ? (d->orientationCode >> 2) & 7 : 0;
    switch (bits) {
    case 2: return 7;
    case 3: return 6;
    case 5: return 3;
    default: return 0;
    }
}

// Device pixels per 100 points: the pane's on the screen; on a page or a
// picture, what the output transform makes of 100 points (a printer has
// many more pixels to the point than the screen, a preview fewer).
int PixelsPer100Points() {
    if (!ForOutput()) return DrawUnitV();
    return std::max(1, DeviceVectorLength(0, 100));
}

// A size of zero or less counts as 10 points. At 133 pixels per 100 points, 12 points give 15
// pixels.
int FontPixels(const DrawObject* o, int perHundred) {
    int points = FmtFontSize(o->fontId);
    if (points <= 0) points = 10;
    return std::max(1, points * perHundred / 100);
}

// Measures with whatever font is selected in dc, so the caller selects the text's font first. The
// n characters need no terminator, and without a dc the width is 0.
int TextWidth(HDC dc, const char* s, int n) {
    SIZE size{0, 0};
    if (dc != 0 && n > 0) GetTextExtentPoint(dc, s, n, &size);
    return size.cx;
}

}  // namespace

void DrawTextBlock(DrawObject* o, int mode) {
    if (o == nullptr) return;
    GfxDeviceVector& dev = GfxDevice();
    // Layout uses an edit window shared by all blocks, so it waits while another block is being
    // edited. relayout stays set, and a later draw does the work.
    if (o->relayout && (Layer().editingText == nullptr || Layer().editingText == o)) {
        DrawTextLayout(o);
        o->relayout = 0;
    }
    BoxRect(o, mode);
    if (o->text == nullptr || o->text[0] == 0) return;
    dev.save();
    // Untransformed text is placed in device pixels with the transform reset. Otherwise the box
    // stays in the object's units and the device maps the text with it.
    const bool transformed = !DrawTransformIsIdentity(o->transform) || Dev().g.t.kind > kDevKindScale || Dev().printState == 2;
    RECT box;
    const int perHundred = PixelsPer100Points();
    const int fontHeight = FontPixels(o, perHundred);
    // Half the pen's width plus a third of the font height: line width 14 at scale 1 with a 15
    // pixel font gives 1 + 5 = 6.
    const int inset = (o->lineWidth * std::max(1, static_cast<int>(Paint().penWidthScale)) / 7) / 2 + fontHeight / 3;
    if (!transformed) {
        box = DeviceBox(o);
        DrawDeviceTransformReset();
    } else {
        int x0, y0, x1, y1;
        DrawObjBoxCorners(o, &x0, &y0, &x1, &y1);
        box = RECT{x0, y0, x1, y1};
    }
    box.left += inset;
    box.top += inset;
    box.right -= inset;
    dev.clipSet(box.left, box.top, box.right, box.bottom);
    // The text's size: pixels per 100 points of the geometry in force.
    dev.fontSelect(perHundred, perHundred);
    DevTextAttrs attrs;
    attrs.font = static_cast<int16_t>(o->fontId);
    const FmtFontDesc* desc = FmtFontEntry(o->fontId);
    attrs.colour = 255;
    (void)desc;
    const int code = TextAlignCode(o);
    HDC dc = Paint().dc;
    // This selection serves measuring in TextWidth; the device's own font was chosen above. Both
    // use perHundred so that measured and drawn widths agree.
    HFONT font = dc != 0 ? FmtFontRealise(o->fontId, 0, 0, perHundred) : 0;
    HGDIOBJ oldFont = font != 0 ? SelectObject(dc, font) : 0;
    const int lineHeight = std::max(1, fontHeight * 6 / 5);
    int y = box.top;
    // The device draws the Windows character set; the stored text is the
    // program's own (its letters beyond ASCII take two bytes there).
    const size_t stored = std::strlen(o->text);
    // Room for three bytes per stored byte and a little more, capped because the size is passed on
    // as 16 bits.
    std::vector<char> host(std::min<size_t>(3 * stored + 4, 65535), 0);
    TmbcsToHost(o->text, host.data(), static_cast<uint16_t>(host.size()));
    const char* p = host.data();
    char line[256];
    // A last line may overhang the box by up to half the font height; the clip cuts what sticks
    // out.
    while (*p != 0 && y + fontHeight <= box.bottom + fontHeight / 2) {
        const char* end = p;
        while (*end != 0 && *end != '\r' && *end != '\n') ++end;
        // One character of the buffer is kept for the terminator. Trailing spaces are then
        // dropped, so right-aligned and centred lines are placed by their visible text.
        int n = static_cast<int>(std::min<long>(end - p, static_cast<long>(sizeof line - 1)));
        std::memcpy(line, p, static_cast<size_t>(n));
        while (n > 0 && line[n - 1] == ' ') --n;
        line[n] = 0;
        // Past the line's breaks; every line feed after the first adds a
        // line of space.
        int feeds = 0;
        p = end;
        if (*p == '\r') {
            ++p;
            while (*p == '\r' || *p == '\n') {
                if (*p == '\n' && ++feeds > 1) y += lineHeight;
                ++p;
            }
        } else if (*p == '\n') {
            ++p;
        }
        const int baseline = y + fontHeight;
        int lineCode = code;
        // Read after the breaks were skipped, so a closing CR LF does not hide that this is the
        // last line.
        const bool lastOfBlock = *p == 0;
        // The test for an empty line comes first because the next one reads line[n - 1].
        if (lineCode == 3 && (n == 0 || JustifyStop(line[n - 1]) || lastOfBlock)) lineCode = 0;
        if (lineCode == 3) {
            // Justified: the words spread over the box's width.
            int words = 0, wordsWidth = 0;
            for (int i = 0; i < n;) {
                while (i < n && line[i] == ' ') ++i;
                int j = i;
                while (j < n && line[j] != ' ') ++j;
                if (j > i) {
                    ++words;
                    wordsWidth += TextWidth(dc, line + i, j - i);
                }
                i = j;
            }
            // A box 100 wide with words of 20, 30 and 20 leaves 30 for two gaps of 15, putting the
            // words at 0, 35 and 80. A single word gets no gap, and words too wide for the box
            // follow one another without space.
            const int gap = words > 1 ? std::max(0, (box.right - box.left) - wordsWidth) / (words - 1) : 0;
            int x = box.left;
            attrs.align = TA_LEFT | TA_BASELINE;
            for (int i = 0; i < n;) {
                while (i < n && line[i] == ' ') ++i;
                int j = i;
                while (j < n && line[j] != ' ') ++j;
                if (j > i) {
                    // A word is at most the line's 255 characters, so it fits with its terminator.
                    char word[256];
                    std::memcpy(word, line + i, static_cast<size_t>(j - i));
                    word[j - i] = 0;
                    dev.text(DevPt(x, baseline), &attrs, word);
                    x += TextWidth(dc, line + i, j - i) + gap;
                }
                i = j;
            }
        } else {
            int x = box.left;
            attrs.align = TA_LEFT | TA_BASELINE;
            if (lineCode == 7) {
                x = box.right;
                attrs.align = TA_RIGHT | TA_BASELINE;
            } else if (lineCode == 6) {
                x = (box.left + box.right) / 2;
                attrs.align = TA_CENTER | TA_BASELINE;
            }
            if (n > 0) dev.text(DevPt(x, baseline), &attrs, line);
        }
        y += lineHeight;
    }
    // The earlier font goes back into dc, which belongs to the paint context and is used after
    // this block.
    if (oldFont != 0) SelectObject(dc, oldFont);
    dev.fontReset();
    dev.restore();
    dev.clipApply();
}

void DrawButton(DrawObject* o) {
    if (o == nullptr || ForOutput()) return;
    const RECT box = DeviceBox(o);
    if (g_hooks.buttonPaint != nullptr) g_hooks.buttonPaint(o, box);
    GfxDeviceVector& dev = GfxDevice();
    int x0, y0, x1, y1;
    DrawObjBoxCorners(o, &x0, &y0, &x1, &y1);
    // Four separate strokes. The last three start one unit in from the corner, so no side begins
    // on the point where the previous one ended.
    dev.moveTo(DevPt(x0, y0));
    dev.lineTo(DevPt(x1, y0));
    dev.moveTo(DevPt(x1, y0 + 1));
    dev.lineTo(DevPt(x1, y1));
    dev.moveTo(DevPt(x1 - 1, y1));
    dev.lineTo(DevPt(x0, y1));
    dev.moveTo(DevPt(x0, y1 - 1));
    dev.lineTo(DevPt(x0, y0 + 1));
}

void DrawWindowObject(DrawObject* o) {
    if (o == nullptr || ForOutput()) return;
    const RECT box = DeviceBox(o);
    if (g_hooks.windowPlace != nullptr) g_hooks.windowPlace(o, box);
    // Set on every screen draw, even when no hook placed the window.
    o->relayout = 1;
}

void DrawGraphicInBox(void* graphic, POINT origin, SIZE size, int flags) {
    if (graphic == nullptr) return;
    GfxDeviceVector& dev = GfxDevice();
    dev.save();
    dev.viewport(origin.x, origin.y, origin.x + size.cx, origin.y + size.cy, -1);
    dev.translate(origin.x, origin.y);
    // Maps 4095 units of the graphic onto the box: at a width of 819 and an origin of 50, x = 1000
    // lands at 250. The translation comes first so that the origin counts in the caller's units.
    dev.scale(DevPt(size.cx, size.cy), 4095, 4095);
    if (g_hooks.graphicPlay != nullptr) g_hooks.graphicPlay(graphic, flags);
    // With flag 4 the restored clip is not applied here and is left to the caller. DrawChartObject
    // never passes that flag.
    if (!(flags & 4)) {
        dev.restore();
        dev.clipApply();
    } else {
        dev.restore();
    }
}
