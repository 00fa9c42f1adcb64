// GDI objects: the handle table, stock objects, pens, brushes, fonts,
// regions, and selecting and deleting them.
#include <algorithm>
#include <cstring>

#include "platform/gdi/gdi_internal.h"
#include "platform/kernel/handles.h"

namespace gdi {

namespace {

// Device contexts and drawing objects share one table, as they shared one
// heap; handles step by 4. The table lives as long as the process, so
// objects stay reachable through static destruction.
HandleTable<Object>& Table() {
    static auto* table = new HandleTable<Object>(0x0100, 0xFFFC, 4);
    return *table;
}

// Indexed by the stock constants, with 0 meaning not made yet. Slot 9 is no public stock index; it
// holds the bitmap that DefaultBitmap returns.
HGDIOBJ g_stock[17] = {};
// The DCs that exist, so that checks for selected objects need not walk the
// whole table.
std::vector<HDC>& Dcs() {
    // AddObject appends and RemoveObject erases, so each handle here has a live DC behind it. The
    // two searches below rely on that and use what Table().Get returns without a null test.
    static auto* dcs = new std::vector<HDC>;
    return *dcs;
}
GdiSurface* g_screen = nullptr;

// Adds to the table directly instead of through AddObject. AddObject calls EnsureStock, and while
// MakeStock is still building the first brush g_stock[WHITE_BRUSH] is 0, so that route would start
// MakeStock again without end.
HGDIOBJ AddStock(Object* o) {
    o->stock = true;
    return Table().Add(o);
}

Pen* NewPen(int style, int width, COLORREF c) {
    Pen* p = new Pen;
    p->style = style;
    p->width = width < 0 ? -width : width;
    p->color = KeepColor(c);
    return p;
}

Brush* NewBrush(UINT style, COLORREF c, int hatch) {
    Brush* b = new Brush;
    b->style = style;
    b->color = KeepColor(c);
    b->hatch = hatch;
    return b;
}

Font* NewFont(int height, int weight, BYTE pitchFamily, const char* face) {
    Font* f = new Font;
    f->lf.lfHeight = static_cast<int16_t>(height);
    f->lf.lfWeight = static_cast<int16_t>(weight);
    f->lf.lfPitchAndFamily = pitchFamily;
    std::strncpy(f->lf.lfFaceName, face, LF_FACESIZE - 1);
    return f;
}

// The stock handles, made once on first use.
void MakeStock() {
    // This slot is also the mark that the stock exists: EnsureStock tests it alone.
    g_stock[WHITE_BRUSH] = AddStock(NewBrush(BS_SOLID, RGB(255, 255, 255), 0));
    g_stock[LTGRAY_BRUSH] = AddStock(NewBrush(BS_SOLID, RGB(192, 192, 192), 0));
    g_stock[GRAY_BRUSH] = AddStock(NewBrush(BS_SOLID, RGB(128, 128, 128), 0));
    g_stock[DKGRAY_BRUSH] = AddStock(NewBrush(BS_SOLID, RGB(64, 64, 64), 0));
    g_stock[BLACK_BRUSH] = AddStock(NewBrush(BS_SOLID, RGB(0, 0, 0), 0));
    g_stock[NULL_BRUSH] = AddStock(NewBrush(BS_NULL, 0, 0));
    g_stock[WHITE_PEN] = AddStock(NewPen(PS_SOLID, 1, RGB(255, 255, 255)));
    g_stock[BLACK_PEN] = AddStock(NewPen(PS_SOLID, 1, RGB(0, 0, 0)));
    g_stock[NULL_PEN] = AddStock(NewPen(PS_NULL, 1, 0));
    // Sizes as on a VGA display: the system font bold with 16-pixel cells
    // and 7-pixel average width, the terminal font 8x12, Fixedsys 8x15.
    Font* oem = NewFont(12, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Terminal");
    oem->lf.lfWidth = 8;
    oem->lf.lfCharSet = OEM_CHARSET;
    g_stock[OEM_FIXED_FONT] = AddStock(oem);
    // A negative lfHeight asks for a character height, a positive one for a cell height. So -13
    // means characters 13 units high, while the 16 of the system font includes the internal
    // leading.
    g_stock[ANSI_FIXED_FONT] = AddStock(NewFont(-13, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Courier"));
    g_stock[ANSI_VAR_FONT] = AddStock(NewFont(-11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "Helv"));
    g_stock[SYSTEM_FONT] = AddStock(NewFont(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, "System"));
    g_stock[DEVICE_DEFAULT_FONT] = AddStock(NewFont(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, "System"));
    Palette* pal = new Palette;
    pal->entries = StaticColors();
    g_stock[DEFAULT_PALETTE] = AddStock(pal);
    Font* fixedSys = NewFont(15, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Fixedsys");
    fixedSys->lf.lfWidth = 8;
    g_stock[SYSTEM_FIXED_FONT] = AddStock(fixedSys);
    // The 1x1 monochrome bitmap a new memory DC starts with.
    Bitmap* bm = new Bitmap;
    bm->bitsPixel = 1;
    // The pixel must be in place before the next line takes its address. The surface only points
    // into the vector, so anything that reallocated the pixels would have to set the surface
    // again.
    bm->pixels.assign(1, 0xFFFFFF);
    bm->surface = GdiSurface{bm->pixels.data(), 1, 1, 1};
    g_stock[9] = AddStock(bm);
}

}  // namespace

// Lookup and AddObject both come through here first, so the stock objects enter the table before
// any other object does.
void EnsureStock() {
    if (g_stock[WHITE_BRUSH] == 0) MakeStock();
}

// Also finds objects whose deletion is pending, because a DC may still draw with them. A caller
// that must refuse those tests pendingDelete itself, as SelectObject and GetObject do.
Object* Lookup(HGDIOBJ h) {
    EnsureStock();
    return Table().Get(h);
}

// Takes ownership of obj in every case. When the table has no handle to give, the object is
// deleted and 0 returned, so a caller must not touch obj after a failure.
HGDIOBJ AddObject(Object* obj) {
    EnsureStock();
    HGDIOBJ h = Table().Add(obj);
    if (h == 0) {
        delete obj;
    } else if (obj->kind == Kind::DC) {
        Dcs().push_back(h);
    }
    return h;
}

GdiSurface* ScreenSurface() { return g_screen; }

HBITMAP DefaultBitmap() {
    EnsureStock();
    return g_stock[9];
}

namespace {
// Regions are absent on purpose: selecting one copies it into the clip, so no state keeps a region
// handle and a region can be deleted at once.
bool StateHolds(const DCState& s, HGDIOBJ h) {
    return s.pen == h || s.brush == h || s.font == h || s.bitmap == h || s.palette == h;
}
}  // namespace

// Looks at the current state of every DC and also at its saved states, because a handle in a saved
// state comes back into use when that state is restored.
bool IsSelectedAnywhere(HGDIOBJ h) {
    for (HDC hdc : Dcs()) {
        DC* dc = static_cast<DC*>(Table().Get(hdc));
        if (StateHolds(dc->st, h)) return true;
        for (const DCState& s : dc->saved) {
            if (StateHolds(s, h)) return true;
        }
    }
    return false;
}

// A bitmap counts as held even when it sits only in a saved state, so SelectObject refuses it to
// another DC until that state is gone as well. 0 means no DC has it.
HDC DCHoldingBitmap(HBITMAP h) {
    for (HDC hdc : Dcs()) {
        DC* dc = static_cast<DC*>(Table().Get(hdc));
        if (dc->st.bitmap == h) return hdc;
        for (const DCState& s : dc->saved) {
            if (s.bitmap == h) return hdc;
        }
    }
    return 0;
}

// Removes without asking whether the object is stock or still selected; DeleteObject and
// ReapDeleted settle that first. The metafile code hears of the handle while the object is still
// in the table. An unknown handle gives false, and deleting the null pointer does nothing.
bool RemoveObject(HGDIOBJ h) {
    MetaObjectGone(h);
    Object* o = Table().Remove(h);
    if (o != nullptr && o->kind == Kind::DC) Dcs().erase(std::find(Dcs().begin(), Dcs().end(), h));
    delete o;
    return o != nullptr;
}

// Second half of a deferred DeleteObject. Call it after the DC's state has been given its new
// handle; before that IsSelectedAnywhere still finds the old one and the object stays.
void ReapDeleted(HGDIOBJ h) {
    Object* o = Table().Get(h);
    if (o != nullptr && o->pendingDelete && !IsSelectedAnywhere(h)) RemoveObject(h);
}

void ReapDeleted(const std::vector<HGDIOBJ>& handles) {
    for (HGDIOBJ h : handles) ReapDeleted(h);
}

}  // namespace gdi

using namespace gdi;

// Stores the pointer only, so the surface stays the caller's and must live as long as it is set
// here.
void GdiSetScreenSurface(GdiSurface* screen) { g_screen = screen; }

HGDIOBJ GetStockObject(int index) {
    EnsureStock();
    // 9 lies inside the range but belongs to the internal 1x1 bitmap, so it is refused like an
    // index out of range.
    if (index < 0 || index > SYSTEM_FIXED_FONT || index == 9) return 0;
    return g_stock[index];
}

HPEN CreatePen(int style, int width, COLORREF color) {
    // An unknown style becomes a solid pen instead of a failure, unlike CreateHatchBrush, which
    // answers 0 for an unknown hatch.
    if (style < PS_SOLID || style > PS_INSIDEFRAME) style = PS_SOLID;
    return AddObject(NewPen(style, width, color));
}

HPEN CreatePenIndirect(const LOGPEN* lp) {
    if (lp == nullptr) return 0;
    // The pen width is the x of the point; y is ignored.
    return CreatePen(static_cast<int>(lp->lopnStyle), lp->lopnWidth.x, lp->lopnColor);
}

HBRUSH CreateSolidBrush(COLORREF color) { return AddObject(NewBrush(BS_SOLID, color, 0)); }

HBRUSH CreateHatchBrush(int style, COLORREF color) {
    if (style < HS_HORIZONTAL || style > HS_DIAGCROSS) return 0;
    return AddObject(NewBrush(BS_HATCHED, color, style));
}

// Copies the pixels into the brush, so the bitmap may be changed or deleted afterwards without
// affecting it.
HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    Bitmap* bm = LookupAs<Bitmap>(bitmap, Kind::Bitmap);
    if (bm == nullptr) return 0;
    Brush* b = NewBrush(BS_PATTERN, 0, 0);
    b->patternMono = bm->mono();
    // Smaller bitmaps repeat to fill the 8x8 cell.
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const GdiSurface& s = bm->surface;
            // For a 4x4 bitmap with stride 4, cell x = 5, y = 2 is pattern[21] and reads pixel 2 *
            // 4 + 1 = 9. A bitmap larger than 8x8 gives only its top left corner.
            b->pattern[y * 8 + x] = s.pixels[(y % s.height) * s.stride + (x % s.width)];
        }
    }
    return AddObject(b);
}

// lbHatch has two meanings: the hatch style for BS_HATCHED and a bitmap handle for BS_PATTERN.
// Both go through the public creators, so their checks apply here too.
HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
    if (lb == nullptr) return 0;
    switch (lb->lbStyle) {
        case BS_SOLID: return CreateSolidBrush(lb->lbColor);
        case BS_NULL: return AddObject(NewBrush(BS_NULL, 0, 0));
        case BS_HATCHED: return CreateHatchBrush(lb->lbHatch, lb->lbColor);
        case BS_PATTERN: return CreatePatternBrush(static_cast<HBITMAP>(lb->lbHatch));
        default: return 0;
    }
}

HFONT CreateFontIndirect(const LOGFONT* lf) {
    if (lf == nullptr) return 0;
    Font* f = new Font;
    f->lf = *lf;
    // The caller's face name may fill the whole array without a terminator; this cuts it to
    // LF_FACESIZE - 1 characters.
    f->lf.lfFaceName[LF_FACESIZE - 1] = '\0';
    return AddObject(f);
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                 BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outputPrecision,
                 BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, LPCSTR face) {
    LOGFONT lf;
    lf.lfHeight = static_cast<int16_t>(height);
    lf.lfWidth = static_cast<int16_t>(width);
    lf.lfEscapement = static_cast<int16_t>(escapement);
    lf.lfOrientation = static_cast<int16_t>(orientation);
    lf.lfWeight = static_cast<int16_t>(weight);
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strikeOut;
    lf.lfCharSet = charSet;
    lf.lfOutPrecision = outputPrecision;
    lf.lfClipPrecision = clipPrecision;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitchAndFamily;
    if (face != nullptr) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

// Returns the handle replaced, so that the caller can select it back, or 0 with nothing changed.
// Palettes fall into the default case and are refused, since they go through SelectPalette.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
    DC* dc = gdi::DCOf(hdc);
    Object* o = Lookup(h);
    if (dc == nullptr || o == nullptr || o->pendingDelete) return 0;
    HGDIOBJ old = 0;
    switch (o->kind) {
        case Kind::Pen: old = dc->st.pen; dc->st.pen = h; break;
        case Kind::Brush: old = dc->st.brush; dc->st.brush = h; break;
        case Kind::Font: old = dc->st.font; dc->st.font = h; break;
        case Kind::Bitmap: {
            // A bitmap goes into one memory DC at a time.
            if (dc->type != DCType::Memory) return 0;
            // (The 1x1 bitmap new memory DCs start with is shared by all.)
            HDC holder = o->stock ? 0 : DCHoldingBitmap(h);
            // Selecting a bitmap again into the DC that already has it is allowed; only a
            // different holder refuses it.
            if (holder != 0 && holder != hdc) return 0;
            old = dc->st.bitmap;
            dc->st.bitmap = h;
            break;
        }
        // Returns the region type instead of a previous handle, and leaves before MetaSelect and
        // ReapDeleted, since no handle in the state was replaced.
        case Kind::Region: {
            // Selecting a region sets the clip to a copy of it.
            return static_cast<HGDIOBJ>(SelectClipRgn(hdc, h));
        }
        default: return 0;
    }
    MetaSelect(dc, h);
    // Has to follow the switch: only now has this DC let go of old, and if its deletion was
    // pending and no other state holds it, it is freed here.
    ReapDeleted(old);
    return old;
}

BOOL DeleteObject(HGDIOBJ h) {
    Object* o = Lookup(h);
    if (o == nullptr || o->kind == Kind::DC) return FALSE;
    // Stock objects stay; deleting one is harmless and answers success.
    if (o->stock) return TRUE;
    // The first DeleteObject already answered TRUE for this handle, so a second one fails although
    // the object still exists.
    if (o->pendingDelete) return FALSE;
    // An object still selected into a DC goes when the last DC lets go of
    // it, so the DC never draws with a freed handle.
    if (IsSelectedAnywhere(h)) {
        // The object keeps its handle and can still be drawn with, but SelectObject and
        // SelectPalette no longer accept it. ReapDeleted frees it later.
        o->pendingDelete = true;
        return TRUE;
    }
    return RemoveObject(h) ? TRUE : FALSE;
}

BOOL UnrealizeObject(HGDIOBJ h) {
    Object* o = Lookup(h);
    if (o == nullptr || o->kind == Kind::DC) return FALSE;
    // A brush is aligned to the DC's brush origin whenever it is used, so
    // only a palette has something to forget.
    if (o->kind == Kind::Palette) static_cast<Palette*>(o)->realized = false;
    return TRUE;
}

int GetObject(HGDIOBJ h, int size, void* buffer) {
    Object* o = Lookup(h);
    if (o == nullptr || o->pendingDelete || size < 0) return 0;
    // Copies no more than the caller's size and returns the bytes copied. With a null buffer it
    // returns the full record size and ignores size, so a caller can ask first how much room is
    // needed.
    auto put = [&](const void* rec, int recSize) {
        if (buffer == nullptr) return recSize;
        int n = std::min(size, recSize);
        std::memcpy(buffer, rec, static_cast<size_t>(n));
        return n;
    };
    switch (o->kind) {
        case Kind::Pen: {
            const Pen* p = static_cast<Pen*>(o);
            LOGPEN lp;
            lp.lopnStyle = static_cast<UINT>(p->style);
            lp.lopnWidth = POINT{p->width, 0};
            lp.lopnColor = p->color;
            return put(&lp, sizeof lp);
        }
        case Kind::Brush: {
            const Brush* b = static_cast<Brush*>(o);
            LOGBRUSH lb;
            lb.lbStyle = b->style;
            lb.lbColor = b->color;
            lb.lbHatch = static_cast<int16_t>(b->hatch);
            return put(&lb, sizeof lb);
        }
        case Kind::Font: return put(&static_cast<Font*>(o)->lf, sizeof(LOGFONT));
        case Kind::Palette: {
            // Only the number of entries is reported; the colours themselves come from
            // GetPaletteEntries.
            WORD count = static_cast<WORD>(static_cast<Palette*>(o)->entries.size());
            return put(&count, sizeof count);
        }
        case Kind::Bitmap: {
            const Bitmap* b = static_cast<Bitmap*>(o);
            BITMAP bm;
            bm.bmType = 0;
            bm.bmWidth = static_cast<int16_t>(b->surface.width);
            bm.bmHeight = static_cast<int16_t>(b->surface.height);
            int rowBits = b->surface.width * b->bitsPixel;
            // Rows are rounded up to whole 16-bit words, as in a device bitmap: 17 monochrome
            // pixels give (17 + 15) / 16 = 2 words, so 4 bytes. This describes bitsPixel, not the
            // stride of the surface in memory.
            bm.bmWidthBytes = static_cast<int16_t>(((rowBits + 15) / 16) * 2);
            bm.bmPlanes = 1;
            bm.bmBitsPixel = static_cast<BYTE>(b->bitsPixel);
            return put(&bm, sizeof bm);
        }
        default: return 0;
    }
}

// ---------------------------------------------------------------------------
// Regions.

namespace {
// Points into the region object itself, so changes made through it are changes to the region, and
// it is valid only until the handle is deleted. Null for a handle of any other kind.
Region* RegionOf(HRGN h) {
    RegionObj* r = LookupAs<RegionObj>(h, Kind::Region);
    return r != nullptr ? &r->rgn : nullptr;
}
}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    RegionObj* r = new RegionObj;
    // Corners may come in any order: (10, 10, 0, 0) is stored as (0, 0, 10, 10).
    r->rgn.SetRect(RECT{std::min(left, right), std::min(top, bottom), std::max(left, right),
                        std::max(top, bottom)});
    return AddObject(r);
}

HRGN CreateRectRgnIndirect(const RECT* rc) {
    if (rc == nullptr) return 0;
    return CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom);
}

void SetRectRgn(HRGN h, int left, int top, int right, int bottom) {
    if (Region* r = RegionOf(h)) {
        r->SetRect(RECT{std::min(left, right), std::min(top, bottom), std::max(left, right),
                        std::max(top, bottom)});
    }
}

// dest must already be a region, as its contents are replaced and no handle is made. RGN_COPY
// never looks at src2, which may then be 0.
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
    Region* d = RegionOf(dest);
    Region* a = RegionOf(src1);
    if (d == nullptr || a == nullptr) return ERROR;
    if (mode == RGN_COPY) {
        *d = *a;
        return d->Type();
    }
    Region* b = RegionOf(src2);
    if (b == nullptr) return ERROR;
    // Worked out in a separate region so that dest may be the same handle as src1 or src2, and so
    // that an unknown mode leaves dest as it was.
    Region result = *a;
    switch (mode) {
        case RGN_AND: result.Intersect(*b); break;
        case RGN_OR: result.Union(*b); break;
        case RGN_XOR: result.Xor(*b); break;
        case RGN_DIFF: result.Subtract(*b); break;
        default: return ERROR;
    }
    *d = result;
    return d->Type();
}

// Moves the region object only. A clip selected from it earlier is a copy and stays where it was.
int OffsetRgn(HRGN h, int dx, int dy) {
    Region* r = RegionOf(h);
    if (r == nullptr) return ERROR;
    r->Offset(dx, dy);
    return r->Type();
}

int GetRgnBox(HRGN h, RECT* rc) {
    Region* r = RegionOf(h);
    // On ERROR the caller's rectangle is left unwritten.
    if (r == nullptr || rc == nullptr) return ERROR;
    *rc = r->Box();
    return r->Type();
}

BOOL PtInRegion(HRGN h, int x, int y) {
    Region* r = RegionOf(h);
    return (r != nullptr && r->Contains(x, y)) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN h, const RECT* rc) {
    Region* r = RegionOf(h);
    return (r != nullptr && rc != nullptr && r->Overlaps(*rc)) ? TRUE : FALSE;
}

BOOL EqualRgn(HRGN a, HRGN b) {
    Region* ra = RegionOf(a);
    Region* rb = RegionOf(b);
    // A handle that is no region equals nothing, not even itself.
    return (ra != nullptr && rb != nullptr && ra->Equals(*rb)) ? TRUE : FALSE;
}
