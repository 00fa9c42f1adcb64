/*
 * Plays a chart's display list, either drawing it on the current device or, with kPlayCapture,
 * recording its figures as a linked list of shapes. ChartDlPlay walks the records, follows taken
 * links into other blocks and hands the active ones to Execute, which checks their length and then
 * updates the Player or calls a drawing helper. Order in the list matters, because colours, font,
 * alignment and frame style apply to the records after them. Captured shapes hang on the picture
 * until ChartShapesFree releases them, and ChartShapeDraw outlines one from its stored bytes.
 */
#include "charts/render/play.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "charts/builder/elements.h"
#include "charts/render/dlist.h"
#include "charts/render/geometry.h"
#include "core/memory/farmem.h"
#include "core/memory/pool.h"
#include "core/text/tmbcs.h"
#include "display/device/device.h"
#include "platform/gdi/gdi.h"

namespace {

// While this is null, markers start from a half-size of 3.
int (*g_markerScale)(int) = nullptr;

// The state that records leave for later records. It is created afresh by each ChartDlPlay, so no
// colour or font carries over from an earlier play.
struct Player {
    ChartPicture* picture = nullptr;
    int flags = 0;
    bool capture = false;
    uint16_t element = 0;
    // A negative back or fore means no colour; while either is negative, captured areas are not
    // marked as filled.
    int back = -1, fore = -1, pattern = 1;
    bool dim = false;
    int valign = 0, halign = 0, direction = 0, font = 0, symbol = 1;
    int markerColour = 255;
    int frameStyle = 0, frameColour = 255;
    int markerX = 3, markerY = 3;
    uint8_t* last = nullptr;     // the last captured shape (null: link at the picture)
    // The rectangle that a following frame record marks as framed during capture; null until this
    // play has captured one.
    uint8_t* lastRect = nullptr;
};

// List coordinates count sixteenths of a 4,096-unit grid: 65,535 becomes 4,095.
int X(uint16_t w) { return w / 16; }
// Also turns the axis over, from y up in the list to y down on the device: 0 gives 4,095 and
// 65,535 gives 0.
int Y(uint16_t w) { return 4095 - w / 16; }
uint16_t W(const uint8_t* payload, int i) { return MemRd16(payload + 2 * i); }

// Rect and Polygon add 2 to their path flags for these elements when the caller passed
// kPlayOutlineFrames.
bool OutlineOnly(const Player& p) {
    return (p.flags & kPlayOutlineFrames) &&
           (p.element == 2 || p.element == 3 || (p.element >= 259 && p.element <= 261));
}

// ---- capture ----

uint8_t* ShapeNew(Player& p, uint8_t type, uint32_t size) {
    // The shape gets its header here but joins the picture only through ShapeAppend, so a caller
    // has to append what it receives. Null means that the allocation failed; the figure is then
    // dropped and playing goes on.
    auto* s = static_cast<uint8_t*>(PoolAlloc(kPoolGeneral, size, kTagChartShape));
    if (s == nullptr) return nullptr;
    std::memset(s, 0, size);
    // ChartShapesFree hands this size back to PoolFree, so it has to match the allocation and fit
    // in 16 bits.
    MemWr16(s + kShapeOffSize, static_cast<uint16_t>(size));
    s[kShapeOffType] = type;
    ChartPartRef ref = ChartElementIdentify(p.element);
    MemWr16(s + kShapeOffPart, ref.part);
    MemWr16(s + kShapeOffIndex, ref.index);
    // Texts and markers count as filled whatever the colours, lines never do, and the other types
    // need both a background and a foreground.
    bool filled = type == kShapeText || type == kShapeMarker || (type != kShapeLine && p.back >= 0 && p.fore >= 0);
    s[kShapeOffFlags] = filled ? kShapeFilled : 0;
    return s;
}

// Stores the bounds sorted as left, top, right, bottom and links the shape at the end. The first
// shape hangs on the picture by a near pointer, later ones on their predecessor by a far pointer,
// which is why ChartShapeNext converts.
void ShapeAppend(Player& p, uint8_t* s, int x0, int y0, int x1, int y1) {
    int16_t b[4] = {static_cast<int16_t>(std::min(x0, x1)), static_cast<int16_t>(std::min(y0, y1)),
                    static_cast<int16_t>(std::max(x0, x1)), static_cast<int16_t>(std::max(y0, y1))};
    for (int i = 0; i < 4; ++i) MemWr16(s + kShapeOffBounds + 2 * i, static_cast<uint16_t>(b[i]));
    MemWr32(s + kShapeOffNext, 0);
    if (p.last == nullptr) p.picture->shapes = s;
    else MemWr32(p.last + kShapeOffNext, MemFarOf(s));
    p.last = s;
}

// Starts inside out, so the first point added sets both corners. This works for coordinates from
// -4096 to 4096.
struct Box {
    int x0 = 4096, y0 = 4096, x1 = -4096, y1 = -4096;
    void Add(int x, int y) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
};

// The box of an arc: its ends, the quarter points it passes, the centre of a pie.
Box ArcBox(int rx, int ry, int cx, int cy, int start, int end, bool pie, int depth) {
    // An ellipse reaches its extremes at the quarter points, so the two ends alone would not bound
    // the arc. From 450 to 1350 tenths the units are 8,192 and 24,576, and the quarter point
    // 16,384 between them adds the lowest point, cy + ry.
    Box b;
    int32_t su = AngleToTurnUnits(AngleNormalize(start)), eu = AngleToTurnUnits(AngleNormalize(end));
    int64_t to = eu;
    while (to <= su) to += 65536;
    if (eu == su && !(AngleNormalize(start) == 0 || AngleNormalize(end) == 0)) to = su;
    // Each point is also added depth lower, which covers the second arc of a sector side. An open
    // arc has depth 0, where the two coincide.
    auto add = [&](int32_t u) {
        int dx = IntMulDivRound(rx, Cos16K(u), 0x4000), dy = IntMulDivRound(ry, Sin16K(u), 0x4000);
        b.Add(cx + dx, cy + dy);
        b.Add(cx + dx, cy + dy + depth);
    };
    add(su);
    add(eu);
    for (int64_t q = (su / 16384 + 1) * 16384; q < to; q += 16384) add(static_cast<int32_t>(q & 0xFFFF));
    if (pie) b.Add(cx, cy);
    return b;
}

// Stores centre, radii and the offsets of both ends from the centre instead of the end angles.
// Between them an open arc has two words, middle angle and flags, and a sector one, its depth, so
// the offsets begin at word 6 or 5. ChartShapeDraw reads by the same positions, and both have to
// change together.
void CaptureArc(Player& p, uint8_t type, int rx, int ry, int cx, int cy, int a0, int a1, int depth, int devFlags) {
    int s = AngleNormalize(a0), e = AngleNormalize(a1);
    uint8_t* sh = ShapeNew(p, type, type == kShapeOpenArc ? 42 : 40);
    if (sh == nullptr) return;
    bool full = (s == 0 && e == 3600) || (s == 3600 && e == 0);
    int32_t su = AngleToTurnUnits(s), eu = AngleToTurnUnits(e);
    int sdx = IntMulDivRound(rx, Cos16K(su), 0x4000), sdy = IntMulDivRound(ry, Sin16K(su), 0x4000);
    int edx = IntMulDivRound(rx, Cos16K(eu), 0x4000), edy = IntMulDivRound(ry, Sin16K(eu), 0x4000);
    uint8_t* d = sh + kShapeOffData;
    int at = 0;
    auto put = [&](int v) { MemWr16(d + 2 * at++, static_cast<uint16_t>(v)); };
    put(cx), put(cy), put(rx), put(ry);
    if (type == kShapeOpenArc) {
        // 64 marks coinciding ends, 96 different ones and 32 a full ellipse. A full ellipse has
        // equal end offsets, so without its own value it would look like an arc with no sweep when
        // drawn again.
        int arcFlags = (sdx == edx && sdy == edy) ? 64 : 96;
        if (full) arcFlags = (arcFlags & ~0x40) | 0x20;
        put((s + e + 1) / 2);
        put(arcFlags);
    } else {
        put(depth);
    }
    put(sdx), put(sdy), put(edx), put(edy);
    Box b = ArcBox(rx, ry, cx, cy, s, e, type == kShapeOpenArc && (devFlags & 0x40), depth);
    ShapeAppend(p, sh, b.x0, b.y0, b.x1, b.y1);
}

void CapturePolygon(Player& p, const uint8_t* payload, uint32_t points) {
    // A long polygon is kept as runs that share their end points.
    uint32_t first = 0;
    // Each run takes up to kShapeMaxPoints points and the next begins at the last point of the one
    // before. That limit has to be above 1, since a step of count - 1 would otherwise not advance.
    while (first < points) {
        uint32_t count = std::min<uint32_t>(points - first, kShapeMaxPoints);
        // Four bytes a point, and the six extra units hold the shape's header and the count word.
        uint8_t* sh = ShapeNew(p, kShapePolygon, 4 * (count + 6));
        if (sh == nullptr) return;
        uint8_t* d = sh + kShapeOffData;
        MemWr16(d, static_cast<uint16_t>(count));
        Box b;
        for (uint32_t i = 0; i < count; ++i) {
            int x = X(W(payload, 2 * (first + i))), y = Y(W(payload, 2 * (first + i) + 1));
            MemWr16(d + 2 + 4 * i, static_cast<uint16_t>(x));
            MemWr16(d + 4 + 4 * i, static_cast<uint16_t>(y));
            b.Add(x, y);
        }
        ShapeAppend(p, sh, b.x0, b.y0, b.x1, b.y1);
        // Has to come before the step: going back one point after the final run would start
        // another run at the last point.
        if (first + count >= points) break;
        first += count - 1;
    }
}

// ---- drawing ----

void SetBack(Player& p, int c) {
    // p.back keeps the colour without the dim bit, so the dim record can apply it again either
    // way.
    p.back = c;
    GfxDevice().fillBackground(c < 0 ? -1 : (p.dim ? (c | 0x4000) : c));
}

void Rect(Player& p, const uint8_t* pl, int pathFlags) {
    int x0 = X(W(pl, 0)), y0 = Y(W(pl, 1)), x1 = X(W(pl, 2)), y1 = Y(W(pl, 3));
    if (OutlineOnly(p)) pathFlags |= 2;
    if (p.capture) {
        uint8_t* sh = ShapeNew(p, kShapeRect, 38);
        if (sh == nullptr) return;
        // The four corners in drawing order, beginning at (x0, y1); ChartShapeDraw joins them in
        // this order.
        const int words[8] = {x0, y1, x1, y1, x1, y0, x0, y0};
        for (int i = 0; i < 8; ++i) MemWr16(sh + kShapeOffData + 2 * i, static_cast<uint16_t>(words[i]));
        ShapeAppend(p, sh, x0, y0, x1, y1);
        p.lastRect = sh;
        return;
    }
    GfxDevice().rectangle(DevPt(x0, y0), DevPt(x1, y1), pathFlags);
}

// bytes includes the length word: 14 bytes leave (14 - 2) / 4 = 3 points. Execute therefore passes
// the payload from its very start, not from the first point.
void Polygon(Player& p, const uint8_t* pl, uint32_t bytes, int pathFlags) {
    // Payload word 0 is the length itself; the points follow.
    uint32_t points = (bytes - 2) / 4;
    const uint8_t* pts = pl + 2;
    if (points == 0) return;
    if (OutlineOnly(p)) pathFlags |= 2;
    if (p.capture) {
        CapturePolygon(p, pts, points);
        return;
    }
    GfxDeviceVector& d = GfxDevice();
    d.pathBegin();
    d.moveTo(DevPt(X(W(pts, 0)), Y(W(pts, 1))));
    for (uint32_t i = 1; i < points; ++i) d.lineTo(DevPt(X(W(pts, 2 * i)), Y(W(pts, 2 * i + 1))));
    d.pathEnd(0, pathFlags);
}

void Line(Player& p, int x0, int y0, int x1, int y1) {
    if (p.capture) {
        uint8_t* sh = ShapeNew(p, kShapeLine, 30);
        if (sh == nullptr) return;
        const int words[4] = {x0, y0, x1, y1};
        for (int i = 0; i < 4; ++i) MemWr16(sh + kShapeOffData + 2 * i, static_cast<uint16_t>(words[i]));
        ShapeAppend(p, sh, x0, y0, x1, y1);
        return;
    }
    GfxDevice().moveTo(DevPt(x0, y0));
    GfxDevice().lineTo(DevPt(x1, y1));
}

// Chart angles turn counter-clockwise with y up; on the device (y down)
// the same arc runs from 3600 - a1 to 3600 - a0.
void Arc(Player& p, int rx, int ry, int cx, int cy, int a0, int a1, int devFlags) {
    // A chart arc from 0 to 900 becomes 2700 to 3600, which on the device runs from the top of the
    // ellipse to its right end. The ends change places so that the sweep still goes by increasing
    // angles.
    int s = 3600 - a1, e = 3600 - a0;
    if (p.capture) {
        CaptureArc(p, kShapeOpenArc, rx, ry, cx, cy, s, e, 0, devFlags);
        return;
    }
    GfxDevice().pathBegin();
    // The path is opened and ended here, so ArcDraw is told that it is inside one and receives
    // just the pie bit; the remaining flags go to pathEnd.
    ArcDraw(rx, ry, cx, cy, s, e, (devFlags & kArcPie) | kArcInPath);
    GfxDevice().pathEnd(0, devFlags & 0x06);
}

void SectorSide(Player& p, int rx, int ry, int cx, int cy, int a0, int a1, int depth, int devFlags) {
    int s = 3600 - a1, e = 3600 - a0;
    if (p.capture) {
        CaptureArc(p, kShapeSector, rx, ry, cx, cy, s, e, depth, devFlags);
        return;
    }
    GfxDevice().pathBegin();
    ArcDraw(rx, ry, cx, cy, s, e, kArcInPath);
    // The lower edge is the same arc moved down by depth and run backwards. kArcContinue joins it
    // to the end of the upper arc by a line, so both edges belong to one closed band.
    ArcDraw(rx, ry, cx, cy + depth, e, s, kArcInPath | kArcContinue);
    GfxDevice().pathEnd(0, devFlags & 0x06);
}

void Text(Player& p, const uint8_t* pl) {
    // The cut at 512 leaves room in the 513-byte buffer for the terminator.
    uint16_t n = std::min<uint16_t>(W(pl, 2), 512);
    void* far = MemNearOf(MemRd32(pl + 6));
    if (far == nullptr || n == 0) return;
    int x = X(W(pl, 0)), y = Y(W(pl, 1));
    if (p.capture) {
        uint8_t* sh = ShapeNew(p, kShapeText, 56);
        if (sh == nullptr) return;
        uint8_t* d = sh + kShapeOffData;
        MemWr16(d, static_cast<uint16_t>(x));
        MemWr16(d + 2, static_cast<uint16_t>(y));
        MemWr16(d + 4, static_cast<uint16_t>(p.font));
        // Vertical alignment sits in bits 0-1 and horizontal in bits 2-3, with bit 7 set. The
        // words after it start at odd offsets, so they need the byte-wise layout used here.
        d[6] = static_cast<uint8_t>(0x80 | (p.halign << 2) | p.valign);
        MemWr16(d + 7, static_cast<uint16_t>(p.direction));
        MemWr16(d + 9, n);
        // The far pointer from the list is stored, not the characters, so the text has to stay in
        // place for as long as the shape uses it.
        MemWr32(d + 11, MemRd32(pl + 6));
        // No text extent is measured; the bounds are just the anchor point.
        ShapeAppend(p, sh, x, y, x, y);
        return;
    }
    // The list holds texts in the program's own character set; the device
    // draws the Windows set.
    static char buffer[513], host[513];
    std::memcpy(buffer, far, n);
    buffer[n] = 0;
    // The conversion needs a terminated string, while the list gives a length, hence the copy.
    // Both buffers are static, so a second call overwrites the first one's text.
    TmbcsToHost(buffer, host, sizeof host);
    static const UINT kH[3] = {TA_LEFT, TA_CENTER, TA_RIGHT};
    // The middle of a line has no alignment of its own on the device: it
    // sits on the baseline, as the second-lowest does.
    static const UINT kV[4] = {TA_TOP, TA_BASELINE, TA_BASELINE, TA_BOTTOM};
    DevTextAttrs a;
    a.font = static_cast<int16_t>(p.font);
    a.colour = 255;
    // The tables of record 10 keep halign within 0-2 and valign within 0-3, which these two arrays
    // rely on.
    a.align = static_cast<int16_t>(kH[p.halign] | kV[p.valign]);
    GfxDevice().text(DevPt(x, y), &a, host);
}

void Marker(Player& p, const uint8_t* pl) {
    int x = X(W(pl, 0)), y = Y(W(pl, 1));
    if (p.capture) {
        uint8_t* sh = ShapeNew(p, kShapeMarker, 30);
        if (sh == nullptr) return;
        // Half-sizes come first, then the centre; the symbol number is not kept in the shape.
        const int words[4] = {p.markerX, p.markerY, x, y};
        for (int i = 0; i < 4; ++i) MemWr16(sh + kShapeOffData + 2 * i, static_cast<uint16_t>(words[i]));
        ShapeAppend(p, sh, x - p.markerX, y - p.markerY, x + p.markerX, y + p.markerY);
        return;
    }
    GfxDevice().lineColour(p.markerColour);
    GfxDevice().fillBackground(p.markerColour);
    // The order x, y, half-width, half-height, symbol is the one ChartMarkerSlot unpacks.
    const int16_t words[5] = {static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(p.markerX),
                              static_cast<int16_t>(p.markerY), static_cast<int16_t>(p.symbol)};
    GfxDevice().marker(words);
}

// Runs one record. Bytes 0 and 1 hold the operation and a small immediate value, which for short
// payload records doubles as the length. State records reach the device even during capture;
// figures are then stored instead of drawn.
void Execute(Player& p, const uint8_t* r, uint32_t size) {
    uint8_t op = r[0] & 0x7F;
    uint8_t imm = r[1] & kDlLenMask;
    const uint8_t* pl = r + 2;
    // The payload's words: in a long record word 0 is its length.
    bool longForm = (r[0] & kDlOpPayload) && imm == 0;
    const uint8_t* w = longForm ? pl + 2 : pl;
    // Counts the words after the header, and after the length word in the long form: a long record
    // of 14 bytes has (14 - 4) / 2 = 5. Cases test it through need before reading, so a record
    // that is too short has no effect.
    uint32_t words = longForm ? (size - 4) / 2 : (size - 2) / 2;
    auto need = [&](uint32_t n) { return words >= n; };
    GfxDeviceVector& d = GfxDevice();
    switch (op) {
        case 3:
            if (size < 3) return;
            p.markerColour = pl[0];
            d.lineColour(pl[0]);
            break;
        case 4: d.lineStyle(imm); break;
        case 5:
            if (size >= 3) d.lineWidth(pl[0]);
            break;
        case 6:
            if (size >= 3) SetBack(p, pl[0]);
            break;
        case 7:
            if (size < 3) return;
            p.pattern = pl[0];
            d.fillPattern(pl[0]);
            break;
        case 8:
            // The device still holds the colours sent earlier, so background, pattern and
            // foreground are sent again after the switch.
            p.dim = imm != 0;
            SetBack(p, p.back);
            d.fillPattern(p.pattern);
            d.fillColour(p.fore);
            break;
        case 9:
            if (need(1)) p.element = W(w, 0);
            break;
        case 10: {
            // Bits 0-2 select the vertical and bits 3-4 the horizontal alignment: 0x13 has 3 and 2
            // there, giving valign 1 and halign 1, baseline and centred.
            static const int kVert[8] = {0, 0, 0, 1, 2, 3, 0, 0};
            static const int kHorz[4] = {0, 0, 1, 2};
            p.valign = kVert[imm & 7];
            p.halign = kHorz[(imm >> 3) & 3];
            break;
        }
        case 11:
            if (!need(1)) return;
            p.direction = W(w, 0);
            // Only 0 and 900 change the device's text matrix; another direction is still recorded
            // for captured texts.
            if (p.direction == 0) d.textMatrix(2, 256, 0, 0, 256);
            else if (p.direction == 900) d.textMatrix(2, 0, -256, 256, 0);
            break;
        case 12:
            if (need(1)) p.font = W(w, 0);
            break;
        case 14: p.symbol = imm; break;
        case 15: case 18: if (need(4)) Rect(p, w, 1); break;
        case 17: if (need(4)) Rect(p, w, 7); break;
        case 19: if (need(4)) Rect(p, w, 5); break;
        case 39:
            if (!need(4)) return;
            // The background is switched off before the rectangle, so a captured one is not marked
            // as filled. It stays off until a later record sets a colour.
            SetBack(p, -1);
            Rect(p, w, 3);
            break;
        case 16:
            if (need(4)) Line(p, X(W(w, 0)), Y(W(w, 1)), X(W(w, 2)), Y(W(w, 3)));
            break;
        case 40:
            if (!need(2)) return;
            d.lineColour(-1);
            // A single point, given as a line whose two ends coincide.
            Line(p, X(W(w, 0)), Y(W(w, 1)), X(W(w, 0)), Y(W(w, 1)));
            break;
        case 20: case 21: case 22: case 23: {
            static const int kFlags[4] = {0x46, 0, 0x44, 6};
            if (!need(5)) return;
            // These records carry one radius, used for y; x is scaled from it by the picture's
            // aspect ratio so that the result can look round.
            int ry = W(w, 0) / 16;
            // A zero divisor is replaced by 1, because IntMulDivRound would return 0x7FFF as the
            // radius.
            int rx = IntMulDivRound(ry, p.picture->aspectMul, p.picture->aspectDiv ? p.picture->aspectDiv : 1);
            Arc(p, rx, ry, X(W(w, 1)), Y(W(w, 2)), W(w, 3), W(w, 4), kFlags[op - 20]);
            break;
        }
        case 24: case 25: case 26: {
            static const int kFlags[3] = {6, 0, 4};
            if (longForm) Polygon(p, pl, size - 2, kFlags[op - 24]);
            break;
        }
        case 27:
            // Text is accepted with a payload of exactly 10 bytes: x, y, the length and a
            // four-byte far pointer.
            if (imm == 10) Text(p, pl);
            break;
        case 28:
            if (need(2)) Marker(p, w);
            break;
        case 33: case 34: case 35: {
            static const int kFlags[3] = {0x46, 0, 0x44};
            if (need(6)) Arc(p, W(w, 0) / 16, W(w, 1) / 16, X(W(w, 2)), Y(W(w, 3)), W(w, 4), W(w, 5), kFlags[op - 33]);
            break;
        }
        case 36: case 37: case 38: {
            static const int kFlags[3] = {6, 0, 4};
            if (need(7))
                SectorSide(p, W(w, 0) / 16, W(w, 1) / 16, X(W(w, 2)), Y(W(w, 3)), W(w, 4), W(w, 5), W(w, 6) / 16,
                           kFlags[op - 36]);
            break;
        }
        case 41:
            if (size < 3) return;
            p.fore = pl[0];
            d.fillColour(pl[0]);
            break;
        // Values above 16 stand for negative styles: 26 gives -6 and 31 gives -1.
        case 42: p.frameStyle = imm > 16 ? imm - 32 : imm; break;
        case 43:
            if (size >= 3) p.frameColour = pl[0];
            break;
        case 44:
            if (!need(4) || p.frameStyle == 0) return;
            if (p.capture) {
                // A frame makes no shape of its own during capture; it flags the last captured
                // rectangle, so that record has to come first.
                if (p.lastRect != nullptr) p.lastRect[kShapeOffFlags] |= kShapeFramed;
                return;
            }
            // Packs the colour above the signed style byte, the form ChartFrameSlot takes apart.
            d.areaFill((p.frameColour << 8) | (p.frameStyle & 0xFF), DevPt(X(W(w, 0)), Y(W(w, 1))),
                       DevPt(X(W(w, 2)), Y(W(w, 3))));
            break;
        default: break;
    }
}

}  // namespace

void ChartDlMarkerScaleSet(int (*scale)(int)) { g_markerScale = scale; }

void ChartDlPlay(ChartPicture& picture, int flags) {
    if (FarSelector(picture.list) == 0) return;
    Player p;
    p.picture = &picture;
    p.flags = flags;
    p.capture = (flags & kPlayCapture) != 0;
    if (p.capture) {
        // A locked picture keeps its captured shapes as they are.
        if (picture.captureLock != 0) return;
        // Appends after the shapes already captured.
        for (uint8_t* s = picture.shapes; s != nullptr; s = ChartShapeNext(s)) p.last = s;
    }
    int three = g_markerScale != nullptr ? g_markerScale(3) : 3;
    // Scales the half-size from the reference extent to the 4,096-unit grid: 3 with a reference of
    // 2,048 gives 6. A zero reference leaves it unscaled.
    p.markerX = picture.markerRefX ? static_cast<int>(int64_t{three} * 4096 / picture.markerRefX) : three;
    p.markerY = picture.markerRefY ? static_cast<int>(int64_t{three} * 4096 / picture.markerRefY) : three;
    uint8_t* at = ChartDlNearOf(picture.list);
    uint8_t* data = nullptr;
    uint32_t n = ChartDlBlockData(at, &data);
    if (n == 0) return;
    // Reading ends at the end record; a walk that runs past a block, or
    // follows more links than a list can hold, is a broken list and stops.
    uint32_t links = 0;
    const uint32_t kMaxLinks = 16 * kDlHeadEntries;   // a link in, a wrapper and a link back an entry, and spare
    for (;;) {
        uint32_t offset = static_cast<uint32_t>(at - data);
        uint32_t avail = n + 2 - offset;   // the spare bytes hold the head's end record
        // A size of 0 ends the play, since the walk could not advance over such a record.
        uint32_t size = ChartDlRecordSize(at, avail);
        if (size == 0) return;
        uint8_t op = at[0];
        if (op == kDlOpEnd) return;
        // Inactive and pad records are not executed, but their size still moves the walk on.
        bool active = op != kDlOpPad && (at[1] & kDlFlagActive);
        if (active && op == kDlLink && size >= 6) {
            // A link that is not taken, or has no target, is stepped over like an ordinary record.
            if ((at[1] & kDlFlagTaken) && FarSelector(MemRd32(at + 2)) != 0) {
                uint8_t* next = ChartDlNearOf(MemRd32(at + 2));
                if (next == nullptr || ++links > kMaxLinks) return;
                // data and n have to follow the jump, because offset and avail are measured
                // against the current block.
                n = ChartDlBlockData(next, &data);
                at = next;
                continue;
            }
        } else if (active) {
            Execute(p, at, size);
        }
        at += size;
    }
}

uint8_t* ChartShapeNext(const uint8_t* s) {
    return s != nullptr ? static_cast<uint8_t*>(MemNearOf(MemRd32(s + kShapeOffNext))) : nullptr;
}

void ChartShapesFree(ChartPicture& picture) {
    uint8_t* s = picture.shapes;
    while (s != nullptr) {
        // The next pointer and the size are both stored inside the shape, so they are read before
        // it is freed.
        uint8_t* next = ChartShapeNext(s);
        PoolFree(s, MemRd16(s + kShapeOffSize));
        s = next;
    }
    picture.shapes = nullptr;
}

int ChartShapeDraw(const uint8_t* s, int) {
    if (s == nullptr) return 0;
    GfxDeviceVector& d = GfxDevice();
    const uint8_t* w = s + kShapeOffData;
    // Words are read as signed, since offsets from a centre and points beyond the edge can be
    // negative.
    auto word = [&](int i) { return static_cast<int16_t>(MemRd16(w + 2 * i)); };
    auto bound = [&](int i) { return static_cast<int16_t>(MemRd16(s + kShapeOffBounds + 2 * i)); };
    switch (s[kShapeOffType]) {
        case kShapeLine:
            d.pathBegin();
            d.moveTo(DevPt(word(0), word(1)));
            d.lineTo(DevPt(word(2), word(3)));
            return d.pathEnd(0, 6);
        case kShapeRect:
            d.pathBegin();
            d.moveTo(DevPt(word(0), word(1)));
            for (int i = 1; i < 4; ++i) d.lineTo(DevPt(word(2 * i), word(2 * i + 1)));
            return d.pathEnd(0, 6);
        case kShapePolygon: {
            // Word 0 is the count and the points follow from word 1. Each run of a divided long
            // polygon is a shape of its own and is drawn as a separate path.
            int n = word(0);
            if (n <= 0) return 0;
            d.pathBegin();
            d.moveTo(DevPt(word(1), word(2)));
            for (int i = 1; i < n; ++i) d.lineTo(DevPt(word(1 + 2 * i), word(2 + 2 * i)));
            return d.pathEnd(0, 6);
        }
        case kShapeOpenArc:
        case kShapeSector: {
            int cx = word(0), cy = word(1), rx = word(2), ry = word(3);
            int at = s[kShapeOffType] == kShapeOpenArc ? 6 : 5;
            auto tenths = [&](int dx, int dy) {
                // Recovers the angle from a stored offset. Dividing by the radii undoes the
                // stretching of the ellipse: with radii 200 and 100, the offset (0, -100) becomes
                // (0, -1), or -900 tenths, and then 2700. A zero radius counts as an offset of 0.
                double a = std::atan2(ry != 0 ? double(dy) / ry : 0.0, rx != 0 ? double(dx) / rx : 0.0);
                int t = static_cast<int>(std::lround(a * 1800.0 / M_PI));
                return t < 0 ? t + 3600 : t;
            };
            int start = tenths(word(at), word(at + 1)), end = tenths(word(at + 2), word(at + 3));
            int arcFlags = s[kShapeOffType] == kShapeOpenArc ? word(5) : 0;
            if ((arcFlags & 0x60) == 0x20) start = 0, end = 3600;   // a full ellipse
            d.pathBegin();
            if (s[kShapeOffType] == kShapeOpenArc) {
                // Bit 0x40 is set in the stored flags of arcs that are not full, so these are
                // closed through the centre; a full ellipse carries 0x20 alone and is not.
                ArcDraw(rx, ry, cx, cy, start, end, (arcFlags & kArcPie) | kArcInPath);
            } else {
                ArcDraw(rx, ry, cx, cy, start, end, kArcInPath);
                // Swapping start and end and setting kArcContinue rebuilds the band in the same
                // way as SectorSide.
                ArcDraw(rx, ry, cx, cy + word(4), end, start, kArcInPath | kArcContinue);
            }
            return d.pathEnd(0, 6);
        }
        default:
            // Texts and markers show as the outline of their box.
            d.pathBegin();
            d.moveTo(DevPt(bound(0), bound(1)));
            d.lineTo(DevPt(bound(2), bound(1)));
            d.lineTo(DevPt(bound(2), bound(3)));
            d.lineTo(DevPt(bound(0), bound(3)));
            return d.pathEnd(0, 6);
    }
}
