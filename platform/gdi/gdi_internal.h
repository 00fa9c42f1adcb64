// Internals of the drawing layer shared by its source files.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/region.h"

struct _cairo;

namespace gdi {

struct VectorSink;

enum class Kind : uint8_t { Pen, Brush, Font, Bitmap, Region, Palette, DC };

struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    Kind kind;
    bool stock = false;
    // Deleted by its owner while still selected into a DC: freed as soon
    // as no DC holds it any more.
    bool pendingDelete = false;
};

struct Pen : Object {
    Pen() : Object(Kind::Pen) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

struct Brush : Object {
    Brush() : Object(Kind::Brush) {}
    UINT style = BS_SOLID;
    COLORREF color = 0;
    int hatch = 0;
    // Pattern brushes: 8x8 pixels copied from the bitmap, row by row.
    uint32_t pattern[64] = {};
    bool patternMono = false;
};

struct Bitmap : Object {
    Bitmap() : Object(Kind::Bitmap) {}
    std::vector<uint32_t> pixels;
    GdiSurface surface;
    int bitsPixel = 24;  // 1 for monochrome bitmaps
    bool mono() const { return bitsPixel == 1; }
};

struct RealFont;

struct Font : Object {
    Font() : Object(Kind::Font) {}
    LOGFONT lf;
    // The last realisation and the device height and width it was made for.
    const RealFont* real = nullptr;
    int realHeight = 0;
    int realWidth = 0;
};

struct RegionObj : Object {
    RegionObj() : Object(Kind::Region) {}
    Region rgn;
};

struct Palette : Object {
    Palette() : Object(Kind::Palette) {}
    std::vector<PALETTEENTRY> entries;
    // Cleared by UnrealizeObject and by changed entries: the next
    // realisation maps every entry again.
    bool realized = false;
};

struct DCState {
    HPEN pen = 0;
    HBRUSH brush = 0;
    HFONT font = 0;
    HBITMAP bitmap = 0;
    COLORREF text = 0;
    COLORREF bk = 0xFFFFFF;
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int polyFill = ALTERNATE;
    int stretchMode = BLACKONWHITE;
    UINT textAlign = 0;
    int charExtra = 0;
    int mapMode = MM_TEXT;
    POINT winOrg{};
    POINT vpOrg{};
    SIZE winExt{1, 1};
    SIZE vpExt{1, 1};
    POINT pos{};
    POINT brushOrg{};
    HPALETTE palette = 0;
    bool paletteBackground = false;
    bool hasClip = false;
    Region clip;  // device units, relative to the DC's origin
};

// A printer DC draws onto its device's pages; a printer IC only measures.
enum class DCType : uint8_t { Surface, Memory, Info, Display, Printer };

struct PrinterDev;
struct MetaRecorder;

struct DC : Object {
    DC() : Object(Kind::DC) {}
    DCType type = DCType::Info;
    DCState st;
    std::vector<DCState> saved;
    GdiSurface* surface = nullptr;  // surface and display DCs
    POINT origin{};                 // surface coordinates of device (0,0)
    RECT limit{};                   // surface clip of a surface DC
    // Surface rectangles inside the limit that other windows cover: the
    // DC's visible region is the limit without them, whatever clip region
    // its owner selects.
    std::vector<RECT> hidden;
    // A surface DC asked for its pixels since the window manager last took
    // this mark (GdiSurfaceDCTakeDrawn).
    bool drawn = false;
    // Printer DCs and ICs: the device behind them (owned by the DC).
    PrinterDev* printer = nullptr;
    // A metafile DC: the recorder its drawing calls write to (metafile.cpp).
    MetaRecorder* meta = nullptr;
};

// Handle table access.
Object* Lookup(HGDIOBJ h);
template <typename T>
T* LookupAs(HGDIOBJ h, Kind k) {
    Object* o = Lookup(h);
    return (o != nullptr && o->kind == k) ? static_cast<T*>(o) : nullptr;
}
inline DC* DCOf(HDC h) { return LookupAs<DC>(h, Kind::DC); }
HGDIOBJ AddObject(Object* obj);
void EnsureStock();
GdiSurface* ScreenSurface();
HBITMAP DefaultBitmap();
bool RemoveObject(HGDIOBJ h);

// The pixels a DC draws on and where.
struct Target {
    GdiSurface* surface = nullptr;
    bool mono = false;
    POINT origin{};
    Region clip;  // surface coordinates, already limited to the surface
    const Palette* palette = nullptr;  // resolves palette-relative colours
    // Set for a printer page: shapes, fills and text go to this cairo
    // context as vector output instead of the (pixel-less) surface.
    struct VectorSink* vector = nullptr;
};
bool MakeTarget(DC* dc, Target& t);

// Coordinates.
POINT ToDevice(const DC* dc, int x, int y);  // logical -> device
POINT ToLogical(const DC* dc, int x, int y);
int ScaleX(const DC* dc, int v);              // lengths, always >= 0 for v >= 0
int ScaleY(const DC* dc, int v);
RECT ToDeviceRect(const DC* dc, int l, int t, int r, int b);  // normalised

// Colours: COLORREF (0x00BBGGRR) and surface pixels (0x00RRGGBB).
inline uint32_t ToPixel(COLORREF c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline COLORREF ToColorRef(uint32_t p) {
    return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
}
inline uint32_t MonoPixel(uint32_t p) {
    unsigned sum = ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
    return sum >= 384 ? 0xFFFFFF : 0;
}
uint32_t ResolveColor(const Target& t, COLORREF c);
// A COLORREF as a DC or an object keeps it: the palette-relative kinds
// (PALETTEINDEX, PALETTERGB) keep their high byte, anything else loses it.
inline COLORREF KeepColor(COLORREF c) {
    uint32_t kind = c >> 24;
    return (kind == 1 || kind == 2) ? c : (c & 0x00FFFFFF);
}
// The 20 colours the display keeps in every palette (the default palette).
const std::vector<PALETTEENTRY>& StaticColors();

// Off only in tests that hold the shortcuts for common fills and copies
// against the general raster path.
extern bool g_fastPaths;

uint32_t ApplyRop2(int rop2, uint32_t pen, uint32_t dst);
uint32_t ApplyRop3(uint8_t rop, uint32_t pat, uint32_t src, uint32_t dst);
inline bool RopUsesSource(uint8_t rop) { return (((rop >> 2) ^ rop) & 0x33) != 0; }
inline bool RopUsesPattern(uint8_t rop) { return (((rop >> 4) ^ rop) & 0x0F) != 0; }

// What a brush or pen puts at a surface pixel.
struct Paint {
    bool none = true;       // draws nothing
    bool patterned = false;
    uint32_t solid = 0;
    uint32_t pat[64] = {};
    bool hole[64] = {};     // transparent pattern pixels
    int orgX = 0;
    int orgY = 0;
    // False where the pattern leaves the destination as it is.
    bool At(int x, int y, uint32_t& out) const {
        if (!patterned) {
            out = solid;
            return true;
        }
        unsigned px = static_cast<unsigned>(x) - static_cast<unsigned>(orgX);
        unsigned py = static_cast<unsigned>(y) - static_cast<unsigned>(orgY);
        unsigned i = ((py & 7) << 3) | (px & 7);
        out = pat[i];
        return !hole[i];
    }
};
Paint PaintOfBrush(const DC* dc, const Target& t, HBRUSH brush, bool forceOpaque = false);
Paint PaintOfColor(const Target& t, COLORREF c);

// An 8-bit coverage mask in surface coordinates.
struct Mask {
    int x0 = 0;
    int y0 = 0;
    int w = 0;
    int h = 0;
    int stride = 0;  // bytes from one row of a to the next
    std::vector<uint8_t> a;
};

// Writes paint with rop2 where the mask is set, inside the target's clip.
void ApplyMask(const Target& t, const Mask& m, const Paint& p, int rop2);
// Writes paint with rop2 over a surface rectangle, inside the target's clip.
void ApplyRect(const Target& t, const RECT& r, const Paint& p, int rop2);
void ApplyPixel(const Target& t, int x, int y, const Paint& p, int rop2);
// Renders `draw` (surface coordinates, a cairo_t*) into a mask limited to
// bounds and the target's clip box; false when nothing can show.
bool RenderMask(const Target& t, RECT bounds, const std::function<void(_cairo*)>& draw, Mask& m);

// Fonts (font.cpp).
struct RealFont;
const RealFont* RealizeFont(const DC* dc);

void ReleaseDCReferences(DC* dc);

// Printer devices (printer.cpp).
// Fills the target of a printer DC whose page is open; counts the drawing
// call for the abort procedure. False while no page can take drawing.
bool PrinterTarget(DC* dc, Target& t);
void PrinterFree(DC* dc);
// The answer of GetDeviceCaps for a printer DC or IC.
int PrinterDeviceCaps(const DC* dc, int index);

// Frees those of the handles that were deleted while selected and are no
// longer held by any DC.
void ReapDeleted(const std::vector<HGDIOBJ>& handles);
void ReapDeleted(HGDIOBJ h);
bool IsSelectedAnywhere(HGDIOBJ h);
HDC DCHoldingBitmap(HBITMAP h);

// Metafile recording (metafile.cpp). Each answers true when the DC records
// into a metafile: the caller then draws nothing (state calls still keep
// the DC's state, so measuring goes on working).
bool MetaWords(DC* dc, uint16_t function, std::initializer_list<int> words);
bool MetaPoints(DC* dc, uint16_t function, const POINT* points, int count);
bool MetaText(DC* dc, int x, int y, UINT options, const RECT* rect, const uint8_t* text, int count, const int* dx);
bool MetaSelect(DC* dc, HGDIOBJ object);
bool MetaClipRegion(DC* dc, HRGN region);
bool MetaBlt(DC* dc, int x, int y, int w, int h, DC* src, int xs, int ys, int sw, int sh, DWORD rop);
bool MetaDib(DC* dc, int xd, int yd, int dw, int dh, int xs, int ys, int sw, int sh, const uint8_t* dib, size_t bytes,
             DWORD rop);
// An object leaves the handle table: recordings that hold it free its slot.
void MetaObjectGone(HGDIOBJ object);
void MetaFree(DC* dc);

}  // namespace gdi
