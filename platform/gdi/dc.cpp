// Device contexts: creation, attributes, coordinates and clipping.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <strings.h>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/metafile.h"

namespace gdi {

namespace {

// Screen resolution behind GetDeviceCaps and, for a DC without a printer, the scale of the fixed
// mapping modes.
constexpr int kScreenDpi = 96;

// Resets the whole state, then selects the stock objects. The bitmap is not set here: NewDC gives
// one to memory DCs only.
void InitState(DCState& s) {
    s = DCState{};
    s.pen = GetStockObject(BLACK_PEN);
    s.brush = GetStockObject(WHITE_BRUSH);
    s.font = GetStockObject(SYSTEM_FONT);
    s.palette = GetStockObject(DEFAULT_PALETTE);
}

// Hands the new DC to AddObject and returns its handle. Callers that must fill in more fields look
// the DC up again through that handle.
HDC NewDC(DCType type) {
    DC* dc = new DC;
    dc->type = type;
    InitState(dc->st);
    if (type == DCType::Memory) dc->st.bitmap = DefaultBitmap();
    return AddObject(dc);
}

// A zero divisor gives 0, so in ToDevice and ToLogical a zero extent collapses the axis onto the
// origin instead of trapping.
int64_t Div(int64_t a, int64_t b) {
    // Rounded to nearest, halves away from zero.
    if (b == 0) return 0;
    // Extents may be negative. The sign moves to the dividend so that b / 2 below is a positive
    // half.
    if (b < 0) {
        a = -a;
        b = -b;
    }
    // Integer division truncates toward zero, so negative values are rounded as positives and
    // negated: Div(5, 2) is 6 / 2 = 3 and Div(-5, 2) is -(6 / 2) = -3.
    return a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b);
}

// Far beyond any surface, and small enough that adding an origin cannot
// overflow: coordinates past it are held at it.
constexpr int64_t kCoordLimit = int64_t{1} << 24;
int Clamp(int64_t v) { return static_cast<int>(std::clamp(v, -kCoordLimit, kCoordLimit)); }

}  // namespace

// Subtracts the window origin, scales by viewport over window extent, then adds the viewport
// origin. The 64-bit casts keep the difference and the product from overflowing int. With extents
// 254 to (96, -96) and zero origins, (254, 254) becomes (96, -96).
POINT ToDevice(const DC* dc, int x, int y) {
    const DCState& s = dc->st;
    int64_t dx = Div((int64_t{x} - s.winOrg.x) * s.vpExt.cx, s.winExt.cx) + s.vpOrg.x;
    int64_t dy = Div((int64_t{y} - s.winOrg.y) * s.vpExt.cy, s.winExt.cy) + s.vpOrg.y;
    return POINT{Clamp(dx), Clamp(dy)};
}

// The inverse of ToDevice, with extents and origins swapped. Rounding makes it inexact: with 254
// units to 96 pixels, logical 1 maps to device 0 and comes back as 0.
POINT ToLogical(const DC* dc, int x, int y) {
    const DCState& s = dc->st;
    int64_t lx = Div((int64_t{x} - s.vpOrg.x) * s.winExt.cx, s.vpExt.cx) + s.winOrg.x;
    int64_t ly = Div((int64_t{y} - s.vpOrg.y) * s.winExt.cy, s.vpExt.cy) + s.winOrg.y;
    return POINT{Clamp(lx), Clamp(ly)};
}

// Scales a length, not a position: origins play no part and the sign is dropped.
int ScaleX(const DC* dc, int v) {
    const DCState& s = dc->st;
    int64_t r = Div(int64_t{v} * s.vpExt.cx, s.winExt.cx);
    return Clamp(r < 0 ? -r : r);
}

// The result stays non-negative even in modes whose viewport y extent is negative.
int ScaleY(const DC* dc, int v) {
    const DCState& s = dc->st;
    int64_t r = Div(int64_t{v} * s.vpExt.cy, s.winExt.cy);
    return Clamp(r < 0 ? -r : r);
}

// A negative extent swaps left with right or top with bottom, so the mapped corners are sorted
// again.
RECT ToDeviceRect(const DC* dc, int l, int t, int r, int b) {
    POINT a = ToDevice(dc, l, t);
    POINT c = ToDevice(dc, r, b);
    return RECT{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
}

// Works out where the DC draws: surface, origin, palette and clip, the clip being in surface
// coordinates. It is rebuilt from the DC's current state at every call. On false, t may be partly
// filled and must not be drawn to.
bool MakeTarget(DC* dc, Target& t) {
    t = Target{};
    RECT limit{};
    switch (dc->type) {
        // An information DC has no surface; callers have to cope with the failure, as
        // VisibleDevice and GetNearestColor do.
        case DCType::Info: return false;
        case DCType::Printer:
            if (!PrinterTarget(dc, t)) return false;
            limit = RECT{0, 0, t.surface->width, t.surface->height};
            break;
        case DCType::Memory: {
            Bitmap* bm = LookupAs<Bitmap>(dc->st.bitmap, Kind::Bitmap);
            if (bm == nullptr) return false;
            t.surface = &bm->surface;
            t.mono = bm->mono();
            limit = RECT{0, 0, bm->surface.width, bm->surface.height};
            break;
        }
        case DCType::Display:
            t.surface = ScreenSurface();
            if (t.surface == nullptr) return false;
            limit = RECT{0, 0, t.surface->width, t.surface->height};
            break;
        case DCType::Surface:
            t.surface = dc->surface;
            if (t.surface == nullptr) return false;
            // Set as soon as a target is requested, whether or not pixels follow, and cleared by
            // GdiSurfaceDCTakeDrawn.
            dc->drawn = true;
            // The limit may reach past the surface; cutting it here keeps the clip within the
            // pixels that exist.
            limit = RectIntersect(dc->limit, RECT{0, 0, t.surface->width, t.surface->height});
            t.origin = dc->origin;
            break;
    }
    // A target without pixels is still usable when it has a vector output.
    if (t.surface->pixels == nullptr && t.vector == nullptr) return false;
    t.palette = LookupAs<Palette>(dc->st.palette, Kind::Palette);
    t.clip = Region(limit);
    // Hidden rectangles are already in surface coordinates, like the limit, so they are subtracted
    // without an offset.
    if (dc->type == DCType::Surface) {
        for (const RECT& r : dc->hidden) t.clip.Subtract(Region(r));
    }
    // The DC's own clip is relative to its origin. A copy is shifted, leaving the stored clip as
    // it was: with origin (10, 20), a clip starting at (0, 0) starts at (10, 20) on the surface.
    if (dc->st.hasClip) {
        Region c = dc->st.clip;
        c.Offset(t.origin.x, t.origin.y);
        t.clip.Intersect(c);
    }
    return true;
}

uint32_t ResolveColor(const Target& t, COLORREF c) {
    // A palette index names an entry of the selected palette (entry 0 when
    // the palette is shorter). A 32-bit surface shows every colour as it
    // is, so PALETTERGB needs no nearest-entry match.
    if ((c >> 24) == 1) {
        const std::vector<PALETTEENTRY>& e = t.palette != nullptr ? t.palette->entries : StaticColors();
        // With 256 entries, index 300 falls back to entry 0. An empty palette is caught on the
        // next line and gives black.
        size_t i = (c & 0xFFFF) < e.size() ? (c & 0xFFFF) : 0;
        c = e.empty() ? 0 : RGB(e[i].peRed, e[i].peGreen, e[i].peBlue);
    }
    // The flag byte is masked off, so a PALETTERGB value ends as its plain colour. The reduction
    // for mono bitmaps comes last, on the finished pixel.
    uint32_t p = ToPixel(c & 0x00FFFFFF);
    return t.mono ? MonoPixel(p) : p;
}

namespace {
// Lists the object handles a state refers to. A handle field added to DCState must be added here
// too, or RestoreDC and ReleaseDCReferences will not pass it to ReapDeleted.
void CollectHandles(const DCState& s, std::vector<HGDIOBJ>& out) {
    out.insert(out.end(), {s.pen, s.brush, s.font, s.bitmap, s.palette});
}
}  // namespace

// Gathers the handles of the current and the saved states, clears them, and only then calls
// ReapDeleted, so that by then this DC no longer refers to them. The DC is left without objects,
// so this belongs just before its removal.
void ReleaseDCReferences(DC* dc) {
    std::vector<HGDIOBJ> held;
    CollectHandles(dc->st, held);
    for (const DCState& s : dc->saved) CollectHandles(s, held);
    dc->saved.clear();
    dc->st.pen = dc->st.brush = dc->st.font = dc->st.bitmap = dc->st.palette = 0;
    ReapDeleted(held);
}

}  // namespace gdi

using namespace gdi;

// ---------------------------------------------------------------------------
// Creation.

HDC GdiCreateSurfaceDC(GdiSurface* surface, POINT origin, RECT clip) {
    HDC h = NewDC(DCType::Surface);
    if (DC* dc = gdi::DCOf(h)) {
        // The pointer is kept and followed whenever a target is made, so the surface has to
        // outlive the DC or its use.
        dc->surface = surface;
        dc->origin = origin;
        dc->limit = clip;
    }
    return h;
}

// New geometry discards the hidden rectangles, so GdiSurfaceDCHide has to be called again
// afterwards.
void GdiSetSurfaceDCGeometry(HDC hdc, POINT origin, RECT clip) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr || dc->type != DCType::Surface) return;
    dc->origin = origin;
    dc->limit = clip;
    dc->hidden.clear();
}

// Reads and clears the flag in one call, so a second call returns false until another target has
// been made.
bool GdiSurfaceDCTakeDrawn(HDC hdc) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr || dc->type != DCType::Surface) return false;
    const bool drawn = dc->drawn;
    dc->drawn = false;
    return drawn;
}

// Takes surface coordinates and keeps just the part inside the limit: (0, 0, 50, 50) against a
// limit of (40, 40, 100, 100) stores (40, 40, 50, 50). An empty overlap is not stored.
void GdiSurfaceDCHide(HDC hdc, RECT covered) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr || dc->type != DCType::Surface) return;
    RECT r = RectIntersect(covered, dc->limit);
    if (r.right > r.left && r.bottom > r.top) dc->hidden.push_back(r);
}

// The counterpart of DeleteDC, which refuses this type. References go first, while the DC still
// exists.
BOOL GdiDeleteSurfaceDC(HDC hdc) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr || dc->type != DCType::Surface) return FALSE;
    ReleaseDCReferences(dc);
    return RemoveObject(hdc) ? TRUE : FALSE;
}

// Goes through MakeTarget, so on a surface DC the call also sets the drawn flag.
GdiSurface* GdiGetDCSurface(HDC hdc) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr) return nullptr;
    Target t;
    return MakeTarget(dc, t) ? t.surface : nullptr;
}

// The given DC is merely checked for validity; none of its attributes carry over. Zero is accepted
// as well.
HDC CreateCompatibleDC(HDC hdc) {
    if (hdc != 0 && gdi::DCOf(hdc) == nullptr) return 0;
    return NewDC(DCType::Memory);
}

// The driver name decides, and the device name stands in when it is null. A name other than
// DISPLAY, in any letter case, is passed on as a printer.
HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* initData) {
    const char* name = driver != nullptr ? driver : device;
    if (name == nullptr) return 0;
    if (strcasecmp(name, "DISPLAY") != 0) {
        return GdiCreatePrinterDC(driver, device, output, static_cast<const DEVMODE*>(initData), false);
    }
    return NewDC(DCType::Display);
}

// Same choice as CreateDC, but the display DC is of type Info, for which MakeTarget fails: it
// answers queries and cannot be drawn on.
HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* initData) {
    const char* name = driver != nullptr ? driver : device;
    if (name == nullptr) return 0;
    if (strcasecmp(name, "DISPLAY") != 0) {
        return GdiCreatePrinterDC(driver, device, output, static_cast<const DEVMODE*>(initData), true);
    }
    return NewDC(DCType::Info);
}

namespace gdi {
// Information DCs get the printer too, which is why GetDeviceCaps and SetMapMode test dc->printer
// and not the type.
HDC NewPrinterDC(bool info, PrinterDev* dev) {
    HDC h = NewDC(info ? DCType::Info : DCType::Printer);
    if (DC* dc = DCOf(h)) dc->printer = dev;
    return h;
}
}  // namespace gdi

BOOL DeleteDC(HDC hdc) {
    DC* dc = gdi::DCOf(hdc);
    // Window DCs belong to the window manager.
    if (dc == nullptr || dc->type == DCType::Surface) return FALSE;
    // The printer part and the references are released while dc is still valid; RemoveObject comes
    // last.
    PrinterFree(dc);
    ReleaseDCReferences(dc);
    return RemoveObject(hdc) ? TRUE : FALSE;
}

// The returned depth is the level that brings this state back through RestoreDC. Handles are
// saved, not the objects behind them.
int SaveDC(HDC hdc) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr) return 0;
    MetaWords(dc, META_SAVEDC, {});
    dc->saved.push_back(dc->st);
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int level) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr || dc->saved.empty()) return FALSE;
    // The level is recorded as passed in, before a negative one is resolved against this DC's own
    // stack.
    MetaWords(dc, META_RESTOREDC, {level});
    int n = static_cast<int>(dc->saved.size());
    // Negative levels count from the top: with three saved states, -1 becomes 3 and -3 becomes 1.
    if (level < 0) level = n + 1 + level;
    if (level < 1 || level > n) return FALSE;
    DCState s = dc->saved[static_cast<size_t>(level - 1)];
    std::vector<HGDIOBJ> dropped;
    CollectHandles(dc->st, dropped);
    // Starts at the state just above the restored one. The restored state itself is left out
    // because its handles become current again.
    for (size_t i = static_cast<size_t>(level); i < dc->saved.size(); ++i) CollectHandles(dc->saved[i], dropped);
    // The restored level is removed along with those above it: restoring level 2 of 3 leaves one
    // saved state.
    dc->saved.resize(static_cast<size_t>(level - 1));
    // The saved bitmap may meanwhile have gone into another DC.
    HDC holder = s.bitmap == DefaultBitmap() ? 0 : DCHoldingBitmap(s.bitmap);
    // Keeps a bitmap from being selected into two DCs at once. The default bitmap is exempt, since
    // many DCs may hold it.
    if (s.bitmap != 0 && holder != 0 && holder != hdc) s.bitmap = DefaultBitmap();
    dc->st = s;
    // Has to follow the assignment of dc->st, so that the dropped handles are no longer selected
    // here.
    ReapDeleted(dropped);
    return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr) return 0;
    if (dc->printer != nullptr) return PrinterDeviceCaps(dc, index);
    // Fallback size for when there is no screen surface.
    int w = 640;
    int h = 480;
    bool mono = false;
    if (dc->type == DCType::Memory) {
        // A memory DC reports colour or monochrome according to its selected bitmap, so the answer
        // can change with the selection.
        if (Bitmap* bm = LookupAs<Bitmap>(dc->st.bitmap, Kind::Bitmap)) mono = bm->mono();
    }
    if (GdiSurface* s = ScreenSurface()) {
        w = s->width;
        h = s->height;
    }
    switch (index) {
        case DRIVERVERSION: return 0x0300;
        case TECHNOLOGY: return DT_RASDISPLAY;
        // Millimetres are pixels times 25.4 over the dpi, kept in integers: 640 * 254 / 960 gives
        // 169.
        case HORZSIZE: return w * 254 / (kScreenDpi * 10);
        case VERTSIZE: return h * 254 / (kScreenDpi * 10);
        case HORZRES: return w;
        case VERTRES: return h;
        case BITSPIXEL: return mono ? 1 : 24;
        case PLANES: return 1;
        case NUMBRUSHES: return -1;
        case NUMPENS: return -1;
        case NUMMARKERS: return 0;
        case NUMFONTS: return 0;
        // A true-colour display; a count above 16 keeps callers off their
        // monochrome and 16-colour paths.
        case NUMCOLORS: return mono ? 2 : 256;
        case PDEVICESIZE: return 0;
        case CURVECAPS: return 0x00FF;
        case LINECAPS: return 0x00FE;
        case POLYGONALCAPS: return 0x00FF;
        case TEXTCAPS: return 0x7E00;
        case CLIPCAPS: return 1;
        case RASTERCAPS: return RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP |
                                RC_DIBTODEV | RC_BIGFONT | RC_STRETCHBLT;
        case ASPECTX: return 36;
        case ASPECTY: return 36;
        // The diagonal of a 36 by 36 pixel: the root of 2592 is about 51.
        case ASPECTXY: return 51;
        case LOGPIXELSX: return kScreenDpi;
        case LOGPIXELSY: return kScreenDpi;
        case SIZEPALETTE: return 0;
        case NUMRESERVED: return 0;
        case COLORRES: return 24;
        default: return 0;
    }
}

// ---------------------------------------------------------------------------
// Attributes.

#define GDI_ATTR(Type, SetName, GetName, field, fail, record)  \
    Type SetName(HDC hdc, Type v) {                     \
        DC* dc = gdi::DCOf(hdc);                       \
        if (dc == nullptr) return fail;                 \
        MetaWords(dc, record, {static_cast<int>(v)});   \
        Type old = dc->st.field;                        \
        dc->st.field = v;                               \
        return old;                                     \
    }                                                   \
    Type GetName(HDC hdc) {                             \
        DC* dc = gdi::DCOf(hdc);                       \
        return dc != nullptr ? dc->st.field : fail;     \
    }

// These setters store the value without a range check. They return 0 for a bad handle, which may
// also be a legitimate old value.
GDI_ATTR(UINT, SetTextAlign, GetTextAlign, textAlign, 0, META_SETTEXTALIGN)
GDI_ATTR(int, SetTextCharacterExtra, GetTextCharacterExtra, charExtra, 0, META_SETTEXTCHAREXTRA)
#undef GDI_ATTR

COLORREF SetTextColor(HDC hdc, COLORREF c) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr) return CLR_INVALID;
    // The record holds 16-bit words, low word first: 0x00332211 is written as 0x2211, 0x0033.
    MetaWords(dc, META_SETTEXTCOLOR, {static_cast<int>(c & 0xFFFF), static_cast<int>(c >> 16)});
    COLORREF old = dc->st.text;
    // The record above got the colour as passed; the state, and so GetTextColor, gets the result
    // of KeepColor.
    dc->st.text = KeepColor(c);
    return old;
}
// A bad handle gives 0, which is also black, whereas the setter reports CLR_INVALID.
COLORREF GetTextColor(HDC hdc) {
    DC* dc = gdi::DCOf(hdc);
    return dc != nullptr ? dc->st.text : 0;
}
COLORREF SetBkColor(HDC hdc, COLORREF c) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr) return CLR_INVALID;
    MetaWords(dc, META_SETBKCOLOR, {static_cast<int>(c & 0xFFFF), static_cast<int>(c >> 16)});
    COLORREF old = dc->st.bk;
    dc->st.bk = KeepColor(c);
    return old;
}
COLORREF GetBkColor(HDC hdc) {
    DC* dc = gdi::DCOf(hdc);
    return dc != nullptr ? dc->st.bk : 0;
}

// An unknown mode is neither recorded nor stored. Zero is not a valid mode, so it marks failure
// unambiguously.
int SetBkMode(HDC hdc, int mode) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
    MetaWords(dc, META_SETBKMODE, {mode});
    int old = dc->st.bkMode;
    dc->st.bkMode = mode;
    return old;
}
int GetBkMode(HDC hdc) {
    DC* dc = gdi::DCOf(hdc);
    return dc != nullptr ? dc->st.bkMode : 0;
}

// The raster operation codes are consecutive, so a range check covers them.
int SetROP2(HDC hdc, int mode) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr || mode < R2_BLACK || mode > R2_WHITE) return 0;
    MetaWords(dc, META_SETROP2, {mode});
    int old = dc->st.rop2;
    dc->st.rop2 = mode;
    return old;
}
int GetROP2(HDC hdc) {
    DC* dc = gdi::DCOf(hdc);
    return dc != nullptr ? dc->st.rop2 : 0;
}

int SetPolyFillMode(HDC hdc, int mode) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr || (mode != ALTERNATE && mode != WINDING)) return 0;
    MetaWords(dc, META_SETPOLYFILLMODE, {mode});
    int old = dc->st.polyFill;
    dc->st.polyFill = mode;
    return old;
}
int GetPolyFillMode(HDC hdc) {
    DC* dc = gdi::DCOf(hdc);
    return dc != nullptr ? dc->st.polyFill : 0;
}

COLORREF GetNearestColor(HDC hdc, COLORREF c) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr) return CLR_INVALID;
    Target t;
    if (!MakeTarget(dc, t)) {
        // A failed MakeTarget can leave t half filled, so it starts afresh with just the palette,
        // which index colours need.
        t = Target{};
        t.palette = LookupAs<Palette>(dc->st.palette, Kind::Palette);
    }
    return ToColorRef(ResolveColor(t, c));
}

// Unlike most setters here, this one writes no metafile record.
DWORD SetBrushOrg(HDC hdc, int x, int y) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr) return 0;
    POINT old = dc->st.brushOrg;
    dc->st.brushOrg = POINT{x, y};
    return MAKELONG(static_cast<WORD>(old.x), static_cast<WORD>(old.y));
}
DWORD GetBrushOrg(HDC hdc) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr) return 0;
    return MAKELONG(static_cast<WORD>(dc->st.brushOrg.x), static_cast<WORD>(dc->st.brushOrg.y));
}

// ---------------------------------------------------------------------------
// Coordinates.

namespace {

// Each coordinate is cut to 16 bits: (-1, 2) packs to 0x0002FFFF, and the caller must sign-extend
// the halves. The state itself keeps full ints.
DWORD PackPoint(POINT p) { return MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y)); }
DWORD PackSize(SIZE s) { return MAKELONG(static_cast<WORD>(s.cx), static_cast<WORD>(s.cy)); }

// Units per inch of the fixed mapping modes (y grows upwards in them).
int UnitsPerInch(int mode) {
    switch (mode) {
        case MM_LOMETRIC: return 254;
        case MM_HIMETRIC: return 2540;
        case MM_LOENGLISH: return 100;
        case MM_HIENGLISH: return 1000;
        case MM_TWIPS: return 1440;
        // Zero marks modes without a fixed scale; SetMapMode branches on it.
        default: return 0;
    }
}

// Isotropic mode keeps one unit the same size on both axes.
void FixIsotropic(DCState& s) {
    if (s.mapMode != MM_ISOTROPIC) return;
    // Scales are compared in thousandths of a device unit per logical unit; a zero window extent
    // counts as 1 to avoid dividing by zero.
    int64_t xs = static_cast<int64_t>(s.vpExt.cx) * 1000 / (s.winExt.cx == 0 ? 1 : s.winExt.cx);
    int64_t ys = static_cast<int64_t>(s.vpExt.cy) * 1000 / (s.winExt.cy == 0 ? 1 : s.winExt.cy);
    int64_t ax = xs < 0 ? -xs : xs;
    int64_t ay = ys < 0 ? -ys : ys;
    // The axis with the larger scale is shrunk to match the other, and its sign survives because
    // ax and ay are magnitudes. Window (100, 100) and viewport (200, 100) give scales 2000 and
    // 1000, so cx becomes 200 * 1000 / 2000 = 100.
    if (ax > ay) {
        int64_t v = static_cast<int64_t>(s.vpExt.cx) * ay / (ax == 0 ? 1 : ax);
        s.vpExt.cx = static_cast<int>(v);
    } else if (ay > ax) {
        int64_t v = static_cast<int64_t>(s.vpExt.cy) * ax / (ay == 0 ? 1 : ay);
        s.vpExt.cy = static_cast<int>(v);
    }
}

}  // namespace

int SetMapMode(HDC hdc, int mode) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
    MetaWords(dc, META_SETMAPMODE, {mode});
    int old = dc->st.mapMode;
    dc->st.mapMode = mode;
    int upi = UnitsPerInch(mode);
    if (mode == MM_TEXT) {
        // A mode change resets extents but leaves both origins alone.
        dc->st.winExt = SIZE{1, 1};
        dc->st.vpExt = SIZE{1, 1};
    } else if (upi != 0) {
        int dpi = dc->printer != nullptr ? PrinterDeviceCaps(dc, LOGPIXELSY) : kScreenDpi;
        dc->st.winExt = SIZE{upi, upi};
        // The negative y extent makes y grow upwards. In MM_LOENGLISH on the screen, 100 units
        // span 96 pixels.
        dc->st.vpExt = SIZE{dpi, -dpi};
    } else if (old != MM_ISOTROPIC && old != MM_ANISOTROPIC) {
        // Isotropic and anisotropic start from the previous scale.
        FixIsotropic(dc->st);
    }
    return old;
}
int GetMapMode(HDC hdc) {
    DC* dc = gdi::DCOf(hdc);
    return dc != nullptr ? dc->st.mapMode : 0;
}

DWORD SetViewportOrg(HDC hdc, int x, int y) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr) return 0;
    // Metafile records store parameters last to first, hence y before x here and in the calls
    // below.
    MetaWords(dc, META_SETVIEWPORTORG, {y, x});
    POINT old = dc->st.vpOrg;
    dc->st.vpOrg = POINT{x, y};
    return PackPoint(old);
}
DWORD GetViewportOrg(HDC hdc) {
    DC* dc = gdi::DCOf(hdc);
    return dc != nullptr ? PackPoint(dc->st.vpOrg) : 0;
}
DWORD SetWindowOrg(HDC hdc, int x, int y) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr) return 0;
    MetaWords(dc, META_SETWINDOWORG, {y, x});
    POINT old = dc->st.winOrg;
    dc->st.winOrg = POINT{x, y};
    return PackPoint(old);
}
DWORD GetWindowOrg(HDC hdc) {
    DC* dc = gdi::DCOf(hdc);
    return dc != nullptr ? PackPoint(dc->st.winOrg) : 0;
}
// The offset is in device units, as the viewport origin is.
DWORD OffsetViewportOrg(HDC hdc, int dx, int dy) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr) return 0;
    MetaWords(dc, META_OFFSETVIEWPORTORG, {dy, dx});
    POINT old = dc->st.vpOrg;
    dc->st.vpOrg = POINT{old.x + dx, old.y + dy};
    return PackPoint(old);
}
// The offset is in logical units. ToDevice subtracts this origin, so with positive extents a
// positive offset moves output left and up.
DWORD OffsetWindowOrg(HDC hdc, int dx, int dy) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr) return 0;
    MetaWords(dc, META_OFFSETWINDOWORG, {dy, dx});
    POINT old = dc->st.winOrg;
    dc->st.winOrg = POINT{old.x + dx, old.y + dy};
    return PackPoint(old);
}
DWORD SetViewportExt(HDC hdc, int x, int y) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr) return 0;
    // Recorded even when the current mode ignores the new extents.
    MetaWords(dc, META_SETVIEWPORTEXT, {y, x});
    SIZE old = dc->st.vpExt;
    // Extents only change in the two scalable modes, and never to zero.
    if ((dc->st.mapMode == MM_ISOTROPIC || dc->st.mapMode == MM_ANISOTROPIC) && x != 0 && y != 0) {
        dc->st.vpExt = SIZE{x, y};
        // In isotropic mode the stored extent can end up smaller than the one passed in, so
        // GetViewportExt may report another size.
        FixIsotropic(dc->st);
    }
    return PackSize(old);
}
DWORD GetViewportExt(HDC hdc) {
    DC* dc = gdi::DCOf(hdc);
    return dc != nullptr ? PackSize(dc->st.vpExt) : 0;
}
DWORD SetWindowExt(HDC hdc, int x, int y) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr) return 0;
    MetaWords(dc, META_SETWINDOWEXT, {y, x});
    SIZE old = dc->st.winExt;
    if ((dc->st.mapMode == MM_ISOTROPIC || dc->st.mapMode == MM_ANISOTROPIC) && x != 0 && y != 0) {
        dc->st.winExt = SIZE{x, y};
        // The refit alters the viewport extent, not the window extent just set. It starts from the
        // viewport as already shrunk, so in isotropic mode the window extent should be set first.
        FixIsotropic(dc->st);
    }
    return PackSize(old);
}
DWORD GetWindowExt(HDC hdc) {
    DC* dc = gdi::DCOf(hdc);
    return dc != nullptr ? PackSize(dc->st.winExt) : 0;
}

// Converts in place. A count of zero or less succeeds without touching pts, which may then be
// null.
BOOL LPtoDP(HDC hdc, POINT* pts, int count) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr || (pts == nullptr && count > 0)) return FALSE;
    for (int i = 0; i < count; ++i) pts[i] = ToDevice(dc, pts[i].x, pts[i].y);
    return TRUE;
}

BOOL DPtoLP(HDC hdc, POINT* pts, int count) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr || (pts == nullptr && count > 0)) return FALSE;
    for (int i = 0; i < count; ++i) pts[i] = ToLogical(dc, pts[i].x, pts[i].y);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Clipping. The DC keeps its clip in device units; without one, the DC
// draws wherever its surface (and a window DC's own limit) allows.

namespace {

// The region the DC may draw in, in device units.
Region VisibleDevice(DC* dc) {
    Target t;
    // Without a target the DC's own clip counts, or else the whole printer page or screen, so clip
    // queries also work on information DCs.
    if (!MakeTarget(dc, t)) {
        if (dc->st.hasClip) return dc->st.clip;
        int w = 640;
        int h = 480;
        if (dc->printer != nullptr) {
            w = PrinterDeviceCaps(dc, HORZRES);
            h = PrinterDeviceCaps(dc, VERTRES);
        } else if (GdiSurface* s = ScreenSurface()) {
            w = s->width;
            h = s->height;
        }
        return Region(RECT{0, 0, w, h});
    }
    // MakeTarget's clip is in surface coordinates; subtracting the origin brings it back to the
    // DC's device units.
    t.clip.Offset(-t.origin.x, -t.origin.y);
    return t.clip;
}

// Starts the DC's own clip from what is visible when it has none yet.
Region& OwnClip(DC* dc) {
    if (!dc->st.hasClip) {
        // Starts from the 16-bit coordinate range, not from the present surface, so the stored
        // clip does not freeze today's window limits. MakeTarget cuts it to the surface later.
        dc->st.clip = Region(RECT{-32768, -32768, 32767, 32767});
        dc->st.hasClip = true;
    }
    return dc->st.clip;
}

}  // namespace

int SelectClipRgn(HDC hdc, HRGN h) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr) return ERROR;
    MetaClipRegion(dc, h);
    // A zero handle removes the DC's own clip, leaving just the limits of the surface.
    if (h == 0) {
        dc->st.hasClip = false;
        dc->st.clip = Region();
        return VisibleDevice(dc).Type();
    }
    RegionObj* r = LookupAs<RegionObj>(h, Kind::Region);
    if (r == nullptr) return ERROR;
    // The region is taken in device units and is not mapped through ToDevice, unlike the
    // rectangles of the calls below.
    dc->st.clip = r->rgn;
    dc->st.hasClip = true;
    // The result describes what remains visible, not the region passed in: one lying wholly
    // outside the surface reports as empty.
    return VisibleDevice(dc).Type();
}

int IntersectClipRect(HDC hdc, int l, int t, int r, int b) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr) return ERROR;
    MetaWords(dc, META_INTERSECTCLIPRECT, {b, r, t, l});
    // The rectangle is mapped with the current extents and origins; later mapping changes do not
    // move the stored clip.
    OwnClip(dc).Intersect(ToDeviceRect(dc, l, t, r, b));
    return VisibleDevice(dc).Type();
}

int ExcludeClipRect(HDC hdc, int l, int t, int r, int b) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr) return ERROR;
    MetaWords(dc, META_EXCLUDECLIPRECT, {b, r, t, l});
    // Without a clip of its own the DC first gets the wide rectangle from OwnClip, so there is
    // something to cut from.
    OwnClip(dc).Subtract(Region(ToDeviceRect(dc, l, t, r, b)));
    return VisibleDevice(dc).Type();
}

int OffsetClipRgn(HDC hdc, int dx, int dy) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr) return ERROR;
    MetaWords(dc, META_OFFSETCLIPRGN, {dy, dx});
    if (dc->st.hasClip) {
        // Mapping two points and taking the difference cancels the origins but keeps the
        // direction, which ScaleX and ScaleY would lose. In MM_LOENGLISH on the screen, dy = 100
        // moves the clip by -96.
        POINT a = ToDevice(dc, 0, 0);
        POINT b = ToDevice(dc, dx, dy);
        dc->st.clip.Offset(b.x - a.x, b.y - a.y);
    }
    return VisibleDevice(dc).Type();
}

int GetClipBox(HDC hdc, RECT* rc) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr || rc == nullptr) return ERROR;
    Region v = VisibleDevice(dc);
    RECT b = v.Box();
    // The box is returned in logical units. In modes where y grows upwards its top and bottom
    // swap, so the corners are sorted below.
    POINT a = ToLogical(dc, b.left, b.top);
    POINT c = ToLogical(dc, b.right, b.bottom);
    *rc = RECT{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
    return v.Type();
}

BOOL PtVisible(HDC hdc, int x, int y) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr) return FALSE;
    // The point is logical, while the visible region is in device units.
    POINT p = ToDevice(dc, x, y);
    return VisibleDevice(dc).Contains(p.x, p.y) ? TRUE : FALSE;
}

// Any overlap is enough; the rectangle need not be wholly visible.
BOOL RectVisible(HDC hdc, const RECT* rc) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr || rc == nullptr) return FALSE;
    return VisibleDevice(dc).Overlaps(ToDeviceRect(dc, rc->left, rc->top, rc->right, rc->bottom))
               ? TRUE
               : FALSE;
}
