/*
 * Carries out the device operations that are not geometry, on state kept in three shared places:
 * Dev() for the transform and scales, Paint() for the DC and clip, and PaintAttrs() for colours
 * and line settings. The attribute and font-scale setters store values that the drawing calls read
 * later. Clip calls leave a requested rectangle, which text and pictures put into effect through
 * PaintClipApply just before drawing. A picture goes into the rectangle last given to
 * DevPictureRectSet, so that call comes first.
 */
#include "display/device/screen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/muldiv.h"
#include "display/fonts.h"
#include "display/layer/fmtmodule.h"
#include "display/paint/paintctx.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/memory.h"

namespace {

// While this is false g_update may hold an old rectangle, so g_update must not be read without
// testing the flag first.
bool g_updatePending = false;
RECT g_update{};

int16_t Clamp16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

// Six units of 1/72 inch in device pixels: at 96 pixels per inch 6 * 96 / 72 gives 8. A resolution
// of zero or less counts as 96.
int PenWidthScale() { return MulDivRound(6, Paint().ppiY > 0 ? Paint().ppiY : 96, 72); }

// Putting the value together byte by byte reads little-endian data at any alignment, which matters
// for fields inside a packed DIB.
uint32_t Rd32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Rd16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

// ---- reset and clip ----

int DevReset() {
    // The page size is copied from the paint context, so a changed page size reaches the device
    // state only through another reset.
    DevState& d = Dev();
    d.width = Paint().pageWidth;
    d.height = Paint().pageHeight;
    d.charScale = 80;
    d.offsetX = d.offsetY = 0;
    return DevIdentity(0);
}

// The rectangle is copied, so the caller's may go away. It does not touch the current clip: it
// takes effect at the next DevClipApply or DevClipSet.
void DevUpdateRectSet(const RECT* rect) {
    g_updatePending = rect != nullptr;
    if (rect != nullptr) g_update = *rect;
}

void ClipToUpdateRect() {
    RECT& r = Paint().requested;
    // An empty request is left exactly as it is, and so is every request while no update is
    // pending.
    if (!g_updatePending || r.right <= r.left || r.bottom <= r.top) return;
    RECT i{std::max(r.left, g_update.left), std::max(r.top, g_update.top), std::min(r.right, g_update.right),
           std::min(r.bottom, g_update.bottom)};
    // Rectangles that do not meet would give inverted edges; they become one plain empty rectangle
    // instead. Where they do meet, a request of 0..100 with an update of 50..200 leaves 50..100.
    if (i.right <= i.left || i.bottom <= i.top) i = RECT{0, 0, 0, 0};
    r = i;
}

int DevClipApply() {
    const DevRect& o = Dev().g.outer;
    PaintClipRequest(o.left, o.top, o.right, o.bottom);
    // A full clip must not limit anything, so the transformed clip is opened to a wide fixed range
    // rather than set to the outer rectangle.
    Dev().transformedClip = DevRect{-16384, -16384, 16384, 16384};
    ClipToUpdateRect();
    return 0;
}

int DevClipSet(int left, int top, int right, int bottom) {
    // Right and bottom are exclusive, so the last pixel inside is mapped and the edge is made
    // exclusive again after the swap. Under a mirror x -> 110 - x, the span 10..20 holds pixels 10
    // to 19, which map to 100 and 91; swapped and widened that is 91..101, still ten pixels.
    // Mapping the edge 20 itself would shift the result by one.
    int x1 = left, y1 = top, x2 = right - 1, y2 = bottom - 1;
    DevPointMap(&x1, &y1);
    DevPointMap(&x2, &y2);
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    ++x2;
    ++y2;
    DevState& d = Dev();
    // The transformed clip keeps the mapped rectangle, held only to 16 bits; just the request
    // below is also confined to the outer rectangle.
    d.transformedClip = DevRect{Clamp16(x1), Clamp16(y1), Clamp16(x2), Clamp16(y2)};
    const DevRect& o = d.g.outer;
    int l = std::clamp<int>(x1, o.left, o.right), t = std::clamp<int>(y1, o.top, o.bottom);
    int r = std::clamp<int>(x2, o.left, o.right), b = std::clamp<int>(y2, o.top, o.bottom);
    PaintClipRequest(l, t, r, b);
    ClipToUpdateRect();
    return 0;
}

// ---- rectangles ----

void DeviceRectOutline(uint32_t c1, uint32_t c2) {
    int x1 = DevPtX(c1), y1 = DevPtY(c1), x2 = DevPtX(c2), y2 = DevPtY(c2);
    DevMoveTo(c1);
    DevLineTo(DevPt(x2, y1));
    DevLineTo(DevPt(x2, y2));
    DevLineTo(DevPt(x1, y2));
    DevPathClose();
}

void PathHLine(int x1, int y, int x2) {
    DevMoveTo(DevPt(x1, y));
    DevLineTo(DevPt(x2, y));
}

void PathVLine(int x, int y1, int y2) {
    DevMoveTo(DevPt(x, y1));
    DevLineTo(DevPt(x, y2));
}

int DevRectangle(uint32_t c1, uint32_t c2, int flags) {
    uint8_t kind = Dev().g.t.kind;
    // These two kinds of transform, and an outline with a line width, go through the path code.
    // The shortcut below handles only rectangles that two mapped corners describe.
    if (kind == kDevKindGeneral || kind == kDevKindTextMatrix || (PaintAttrs().lineWidth != 0 && (flags & 4))) {
        DevPathBegin();
        DeviceRectOutline(c1, c2);
        return DevPathEnd(0, flags);
    }
    int x1 = DevPtX(c1), y1 = DevPtY(c1), x2 = DevPtX(c2), y2 = DevPtY(c2);
    if (!(flags & 2)) {
        DevPointMap(&x1, &y1);
        DevPointMap(&x2, &y2);
        if (x2 < x1) std::swap(x1, x2);
        if (y2 < y1) std::swap(y1, y2);
        // Flag 1 takes in the far row and column. Flag 4 moves the near edges in by one, off the
        // outline. Corners 10 and 20 unscaled fill pixels 10 to 19 with no flags, 11 to 19 with
        // flag 4, and 11 to 20 with both.
        if (flags & 1) {
            ++x2;
            ++y2;
        }
        if (flags & 4) {
            ++x1;
            ++y1;
        }
        PaintRectFill(x1, y1, x2 - x1, y2 - y1);
    }
    // The outline comes after the fill because with flags 1 and 4 the fill also covers the far
    // edges. It takes the original corners, not the mapped ones.
    if (flags & 4) DeviceRectOutline(c1, c2);
    return 0;
}

// ---- fonts, cursors and markers ----

int DevFontSelect(int scaleX, int scaleY) {
    DevState& d = Dev();
    d.fontScaleX = Clamp16(scaleX);
    d.fontScaleY = Clamp16(scaleY);
    // Mode 8 is what makes the text routines use the stored scales; DevFontReset only clears the
    // mode and leaves the scales in place, ignored.
    d.fontScaleMode = 8;
    Paint().penWidthScale = static_cast<int16_t>(PenWidthScale());
    return 0;
}

int DevFontReset() {
    // Without a print device record the fonts are the screen's own.
    Dev().fontScaleMode = 0;
    Paint().penWidthScale = static_cast<int16_t>(PenWidthScale());
    return 0;
}

int DevCursorOrBitmap(uint32_t, int, int mode) {
    // The marker bitmaps come with the drawing layer; until then neither a
    // cursor nor a bitmap is there to show.
    if (mode == 0 || mode == 1) return 0;
    return mode - 1;
}

void RunFontReset() { Paint().runFont = 13398; }

// ---- text ----

int DevTextPixelsPer100Points() {
    const DevState& d = Dev();
    if (d.fontScaleMode == 8 && d.fontScaleY > 0) return d.fontScaleY;
    // A height that maps to zero counts as one pixel, so the result stays positive. A mapped
    // height of 16 gives 16 * 100 / 12, rounded to 133.
    const int height = std::max(1, std::abs(DeviceVectorLength(0, d.g.textHeight)));
    return MulDivRound(height, 100, 12);
}

int DevText(uint32_t position, const DevTextAttrs* attrs, const char* text) {
    HDC dc = Paint().dc;
    if (dc == 0 || text == nullptr) return 0;
    DevTextAttrs a = attrs != nullptr ? *attrs : DevTextAttrs{};
    int x, y;
    x = DevPtX(position);
    y = DevPtY(position);
    DevPointMap(&x, &y);
    DevState& d = Dev();
    const int16_t* m = d.g.textDir;
    // The baseline turns with the first direction vector (y grows down).
    int angle = static_cast<int>(std::lround(std::atan2(-static_cast<double>(m[2]), m[0]) * 1800.0 / M_PI));
    // The angle is in tenths of a degree and may be negative; adding a full turn first brings it
    // into 0..3599. Direction words 2458 and 3277 give -531, which becomes 3069.
    angle = (angle + 3600) % 3600;
    int height = std::abs(DeviceVectorLength(0, d.g.textHeight));
    if (height < 1) height = 1;
    // A printer or the preview's page has fonts of its own size: the page's
    // units down are points, so the font scales with the device. A caller
    // whose units are not points (a chart's 4,096 square) names the
    // font's scale itself.
    const int per100Points = DevTextPixelsPer100Points();
    // A hundred inches are 7200 points, hence the factor 72 on a scale per 100 points, and the
    // vector of 7200 where the transform supplies the scale. With neither, 0 is passed.
    int per100Inches = d.fontScaleMode == 8 ? per100Points * 72
                       : d.g.t.kind > kDevKindUnit ? std::abs(DeviceVectorLength(0, 7200))
                                                   : 0;
    HFONT font = FmtPrintFont(dc, a.font, a.style, angle, per100Inches);
    if (font == 0) font = FmtFontRealise(a.font, a.style, angle, per100Points);
    HFONT made = 0;
    if (font == 0) {
        // With a selected font scale the last-resort font is 12 points high: at 133 pixels per 100
        // points that is 16 pixels. The negative height given to CreateFont asks for character
        // height rather than cell height.
        if (d.fontScaleMode == 8) height = std::max(1, MulDivRound(12, per100Points, 100));
        made = CreateFont(-height, 0, angle, angle, (a.style & 1) ? 700 : 400, (a.style & 2) ? 1 : 0, 0, 0, 0, 0, 0,
                          0, 0, "Arial");
        font = made;
    }
    PaintClipApply();
    HGDIOBJ old = SelectObject(dc, font);
    PaintTextColorSet(PaintColorRgb(a.colour & 0xFF));
    UINT oldAlign = SetTextAlign(dc, static_cast<UINT>(a.align));
    // At most 240 bytes are drawn, and the scan stops there even when no terminator has been
    // found.
    int n = static_cast<int>(strnlen(text, 240));
    TextOut(dc, x, y, text, n);
    SetTextAlign(dc, oldAlign);
    SelectObject(dc, old);
    // Only the font created here is deleted; those from the formatting module are not this
    // routine's to free. It must be out of the DC first, which is why the old font is selected
    // back above.
    if (made != 0) DeleteObject(made);
    RunFontReset();
    return 0;
}

// ---- attributes and mapping ----

int DevFillColour(int colour) {
    PaintAttrs().fillColour = static_cast<ColorWord>(colour);
    return 0;
}
int DevFillBackground(int colour) {
    PaintAttrs().fillBackground = static_cast<ColorWord>(colour);
    // Setting the background also switches the pattern, so a caller wanting another pattern must
    // set it after this call.
    PaintAttrs().pattern = kPatternBackground;
    return 0;
}
int DevFillPattern(int pattern) {
    PaintAttrs().pattern = static_cast<int16_t>(pattern);
    return 0;
}
int DevLineColour(int colour) {
    DrawAttrs& a = PaintAttrs();
    a.lineColour = static_cast<ColorWord>(colour);
    // A new line colour resets style and width, so those two have to be set after the colour or
    // they are lost.
    a.lineStyle = 1;
    a.lineWidth = 0;
    return 0;
}
int DevLineStyle(int style) {
    PaintAttrs().lineStyle = static_cast<int16_t>(style & 7);
    return 0;
}
int DevLineWidth(int width) {
    PaintAttrs().lineWidth = static_cast<int16_t>(width);
    return 0;
}

int DevMapping(int kind) {
    // Only the kind changes; the transform's coefficients stay as they were. Values outside 0..6
    // are held to the nearest end.
    Dev().g.t.kind = static_cast<uint8_t>(std::clamp(kind, 0, 6));
    return 0;
}

int DevNoOp(const int16_t*) { return 0; }

// ---- pictures ----

void DevPictureRectSet(int left, int top, int right, int bottom) {
    Dev().picture = DevRect{Clamp16(left), Clamp16(top), Clamp16(right), Clamp16(bottom)};
}

int DibCheck(const uint8_t* dib, uint32_t size) {
    if (dib == nullptr || size < 40) return -3;
    uint32_t header = Rd32(dib);
    if (header < 40 || header > size) return -3;
    BITMAPINFOHEADER h;
    h.biSize = 40;
    h.biWidth = static_cast<LONG>(Rd32(dib + 4));
    h.biHeight = static_cast<LONG>(Rd32(dib + 8));
    h.biPlanes = Rd16(dib + 12);
    h.biBitCount = Rd16(dib + 14);
    h.biCompression = Rd32(dib + 16);
    h.biClrUsed = Rd32(dib + 32);
    int colours = DibColorCount(&h);
    LONG bits = DibBitsBytes(&h);
    if (colours < 0 || bits < 0) return -3;
    // The sum is made in 64 bits so that large sizes cannot wrap and pass the test. A 40-byte
    // header, 256 colours and 256 bytes of bits need 40 + 1024 + 256 = 1320 bytes.
    uint64_t end = uint64_t{header} + uint64_t(colours) * 4 + uint64_t(bits);
    return end <= size ? 0 : -3;
}

uint8_t* DibToGrey(uint8_t* dib, uint32_t size) {
    if (DibCheck(dib, size) != 0) return nullptr;
    BITMAPINFOHEADER h;
    h.biBitCount = Rd16(dib + 14);
    h.biWidth = 1;
    h.biHeight = 1;
    h.biClrUsed = Rd32(dib + 32);
    int colours = DibColorCount(&h);
    if (colours <= 0) return nullptr;
    uint8_t* table = dib + Rd32(dib);
    auto* saved = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(colours) * 4 + 4));
    if (saved == nullptr) return nullptr;
    // The saved block starts with the colour count in its first two bytes, and the original
    // entries follow from byte 4. DibColorsRestore relies on this layout.
    saved[0] = static_cast<uint8_t>(colours);
    saved[1] = static_cast<uint8_t>(colours >> 8);
    std::memcpy(saved + 4, table, static_cast<size_t>(colours) * 4);
    for (int i = 0; i < colours; ++i) {
        uint8_t* q = table + i * 4;
        // Entries are stored blue, green, red and weighted 1, 6 and 3 tenths: pure green becomes
        // 153, pure red 76, pure blue 25, and white stays 255.
        uint8_t grey = static_cast<uint8_t>((6 * q[1] + 3 * q[2] + q[0]) / 10);
        q[0] = q[1] = q[2] = grey;
    }
    return saved;
}

void DibColorsRestore(uint8_t* dib, uint8_t* saved) {
    if (dib == nullptr || saved == nullptr) return;
    int colours = saved[0] | (saved[1] << 8);
    std::memcpy(dib + Rd32(dib), saved + 4, static_cast<size_t>(colours) * 4);
    // The block is freed here, so each saved table can be restored once only.
    std::free(saved);
}

int DevPicture(int kind, HGLOBAL handle) {
    if (handle == 0) return -3;
    HDC dc = Paint().dc;
    if (dc == 0) return -3;
    const DevRect& p = Dev().picture;
    int width = p.right - p.left, height = p.bottom - p.top;
    // Saving before the kinds part lets every later failure fall through to the one RestoreDC
    // below.
    int saved = SaveDC(dc);
    int result = 0;
    if (kind == 5) {
        // Metafiles are played once the picture code can play them; on a
        // metafile DC nothing is played in any case.
        result = (Paint().deviceFlags & kDeviceMetafile) ? 0 : -3;
    } else {
        auto* dib = static_cast<uint8_t*>(GlobalLock(handle));
        uint32_t size = GlobalSize(handle);
        if (dib == nullptr || DibCheck(dib, size) != 0) {
            result = -3;
        } else {
            HDC screen = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
            if (screen == 0) {
                result = -3;
            } else {
                SetStretchBltMode(dc, STRETCH_DELETESCANS);
                uint32_t header = Rd32(dib);
                BITMAPINFOHEADER h;
                h.biBitCount = Rd16(dib + 14);
                h.biWidth = static_cast<LONG>(Rd32(dib + 4));
                h.biHeight = static_cast<LONG>(Rd32(dib + 8));
                h.biClrUsed = Rd32(dib + 32);
                int colours = DibColorCount(&h);
                // A negative height marks a top-down DIB; the row count must be positive, while
                // the header keeps the sign.
                int rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
                // The DIB's header and table as the platform reads them.
                struct {
                    BITMAPINFOHEADER bmiHeader;
                    RGBQUAD bmiColors[256];
                } info;
                info.bmiHeader = h;
                info.bmiHeader.biClrUsed = static_cast<DWORD>(colours);
                for (int i = 0; i < colours && i < 256; ++i) {
                    const uint8_t* q = dib + header + i * 4;
                    info.bmiColors[i] = RGBQUAD{q[0], q[1], q[2], 0};
                }
                const uint8_t* bits = dib + header + colours * 4;
                PaintClipApply();
                StretchDIBits(dc, p.left, p.top, width - 1, height - 1, 0, 0, h.biWidth, rows, bits,
                              reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
                DeleteDC(screen);
            }
        }
        if (dib != nullptr) GlobalUnlock(handle);
    }
    RestoreDC(dc, saved);
    // RestoreDC has brought back the earlier clip, so the record of the applied one no longer
    // holds. The -1 edges mark it as unknown, and the next PaintClipApply sets the clip again.
    Paint().applied = RECT{-1, -1, -1, -1};
    return result;
}

// ---- the least chart, object and page routines ----

namespace {
ChartMarkerRoutine g_chartMarker = nullptr;
ChartAreaFillRoutine g_chartAreaFill = nullptr;
}  // namespace

// Both pointers are replaced together; a null one brings back the built-in behaviour for its slot.
void DeviceChartRoutinesSet(ChartMarkerRoutine marker, ChartAreaFillRoutine areaFill) {
    g_chartMarker = marker;
    g_chartAreaFill = areaFill;
}

int ChartMarkerDraw(const int16_t* words) { return g_chartMarker != nullptr ? g_chartMarker(words) : 0; }

int ChartAreaFill(int code, uint32_t c1, uint32_t c2) {
    if (g_chartAreaFill != nullptr) return g_chartAreaFill(code, c1, c2);
    int x1 = DevPtX(c1), y1 = DevPtY(c1), x2 = DevPtX(c2), y2 = DevPtY(c2);
    DevPointMap(&x1, &y1);
    DevPointMap(&x2, &y2);
    // A mirroring transform can reverse the corners, and the fill needs a positive width and
    // height. The far edges are left out: 10 to 20 unscaled fills ten pixels.
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    PaintRectFill(x1, y1, x2 - x1, y2 - y1);
    return 0;
}

int DrawObjectPicturePlay(void*, const int16_t*) { return 0; }

int DevPageBegin(const int16_t* metrics) { return PrintPageBegin(metrics); }
int DevPageNext() { return PrintPageNext(); }
int DevPageEnd() { return PrintPageEnd(); }
