// Logical palettes and the simulated system palette.
//
// Every pixel is 32 bits, so drawing never needs the system palette: a
// palette index is resolved against the DC's palette when drawn. The system
// palette is kept anyway, as a display with 256 colours keeps it, so that a
// realisation answers how many entries it mapped and the window manager can
// tell windows when the mapping changed: the 20 static colours sit at both
// ends, the foreground palette owns the free slots, and a background
// palette may only take slots still free.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "platform/gdi/gdi_internal.h"

namespace gdi {

// The order matters: GetSystemPaletteEntries shows the first ten in slots 0 to 9 and the last ten
// in 246 to 255. The list must keep exactly 2 * kStaticHalf entries, and the default palette is a
// copy of it.
const std::vector<PALETTEENTRY>& StaticColors() {
    static const std::vector<PALETTEENTRY> colors = {
        {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},
        {0, 0, 128, 0},     {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0},
        {192, 220, 192, 0}, {166, 202, 240, 0}, {255, 251, 240, 0}, {160, 160, 164, 0},
        {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
        {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
    };
    return colors;
}

namespace {

constexpr size_t kSystemSize = 256;
constexpr size_t kStaticHalf = 10;

// Only slots 10 to 245 are ever filled; the static ends are answered from StaticColors instead.
// owner is the palette that took the slot, 0 while it is free.
struct SystemSlot {
    bool used = false;
    HPALETTE owner = 0;
    PALETTEENTRY color;
};

struct SystemPalette {
    std::array<SystemSlot, kSystemSize> slots;
    HPALETTE foreground = 0;
};

SystemPalette& Sys() {
    static SystemPalette s;
    return s;
}

bool SameColor(const PALETTEENTRY& a, const PALETTEENTRY& b) {
    return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue;
}

bool MatchesStatic(const PALETTEENTRY& e) {
    for (const PALETTEENTRY& s : StaticColors()) {
        if (SameColor(s, e)) return true;
    }
    return false;
}

// Whether the system palette already shows the entry in a slot of `owner`
// (or, for collapsible entries, anywhere).
bool Shown(const SystemPalette& sys, const PALETTEENTRY& e, HPALETTE owner) {
    // An entry flagged PC_NOCOLLAPSE or PC_RESERVED may not share: a static colour or another
    // palette's slot of the same colour does not count for it, only a slot its own palette has.
    bool collapse = (e.peFlags & (PC_NOCOLLAPSE | PC_RESERVED)) == 0;
    if (collapse && MatchesStatic(e)) return true;
    for (size_t i = kStaticHalf; i < kSystemSize - kStaticHalf; ++i) {
        const SystemSlot& s = sys.slots[i];
        if (s.used && SameColor(s.color, e) && (collapse || s.owner == owner)) return true;
    }
    return false;
}

// Returns how many slots were newly taken, not how many entries the palette has. Entries already
// shown count nothing, so realising an unchanged foreground palette whose entries all have slots
// gives 0.
UINT Realize(HPALETTE h, Palette* pal, bool background) {
    SystemPalette& sys = Sys();
    // The default palette needs no slots beyond the static ones. Leaving here also keeps the
    // current foreground palette in its place.
    if (h == GetStockObject(DEFAULT_PALETTE)) return 0;
    if (!background && sys.foreground != h) {
        // A new foreground palette takes the free slots over.
        for (size_t i = kStaticHalf; i < kSystemSize - kStaticHalf; ++i) sys.slots[i] = SystemSlot{};
        sys.foreground = h;
        pal->realized = false;
    }
    if (pal->realized && background) return 0;
    // The entries may have changed since the last realisation, so the palette's own slots are
    // released before mapping, or old colours would go on occupying them. Slots of other palettes
    // stay.
    if (!pal->realized && !background) {
        for (size_t i = kStaticHalf; i < kSystemSize - kStaticHalf; ++i) {
            if (sys.slots[i].owner == h) sys.slots[i] = SystemSlot{};
        }
    }
    UINT mapped = 0;
    // Runs forward only, which is enough because no slot is freed inside the loop.
    size_t next = kStaticHalf;
    for (const PALETTEENTRY& e : pal->entries) {
        // Shown also sees slots filled earlier in this loop, so a colour repeated in the palette
        // takes one slot. With all 236 middle slots free, 256 different entries that match no
        // static colour map 236 and then stop.
        if ((e.peFlags & PC_EXPLICIT) != 0 || Shown(sys, e, h)) continue;
        while (next < kSystemSize - kStaticHalf && sys.slots[next].used) ++next;
        if (next >= kSystemSize - kStaticHalf) break;  // full: the rest maps to nearest colours
        sys.slots[next] = SystemSlot{true, h, e};
        ++mapped;
    }
    pal->realized = true;
    return mapped;
}

Palette* PaletteOf(HPALETTE h) { return LookupAs<Palette>(h, Kind::Palette); }

}  // namespace

}  // namespace gdi

using namespace gdi;

HPALETTE CreatePalette(const LOGPALETTE* lp) {
    if (lp == nullptr || lp->palVersion != 0x300 || lp->palNumEntries == 0) return 0;
    Palette* p = new Palette;
    const PALETTEENTRY* e = lp->palPalEntry;
    // The entries are copied, so the caller may free its LOGPALETTE. It must really hold
    // palNumEntries entries, as nothing here can check that.
    p->entries.assign(e, e + lp->palNumEntries);
    return AddObject(p);
}

// Changes only the DC's state; the system palette is untouched until GdiRealizePalette, which
// reads the background choice stored here.
HPALETTE SelectPalette(HDC hdc, HPALETTE h, BOOL forceBackground) {
    DC* dc = gdi::DCOf(hdc);
    Palette* p = PaletteOf(h);
    if (dc == nullptr || p == nullptr || p->pendingDelete) return 0;
    HPALETTE old = dc->st.palette;
    dc->st.palette = h;
    dc->st.paletteBackground = forceBackground != 0;
    // Comes after the new handle is stored, since a palette whose deletion was pending can go only
    // once this DC no longer holds it.
    ReapDeleted(old);
    return old;
}

// GDI_ERROR means no DC or no palette; 0 is a success that took no new slots.
UINT GdiRealizePalette(HDC hdc) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr) return GDI_ERROR;
    Palette* p = PaletteOf(dc->st.palette);
    if (p == nullptr) return GDI_ERROR;
    return Realize(dc->st.palette, p, dc->st.paletteBackground);
}

UINT GetPaletteEntries(HPALETTE h, UINT start, UINT count, PALETTEENTRY* out) {
    Palette* p = PaletteOf(h);
    if (p == nullptr) return 0;
    size_t n = p->entries.size();
    if (out == nullptr) return static_cast<UINT>(n);
    if (start >= n) return 0;
    // Asking for 10 entries from 15 in a palette of 20 gives 5. The test above keeps n - start
    // from wrapping round.
    UINT k = static_cast<UINT>(std::min<size_t>(count, n - start));
    std::copy_n(p->entries.begin() + start, k, out);
    return k;
}

UINT SetPaletteEntries(HPALETTE h, UINT start, UINT count, const PALETTEENTRY* in) {
    Palette* p = PaletteOf(h);
    // The stock palette is shared by every DC that selects it, so it cannot be changed.
    if (p == nullptr || in == nullptr || p->stock) return 0;
    size_t n = p->entries.size();
    if (start >= n) return 0;
    UINT k = static_cast<UINT>(std::min<size_t>(count, n - start));
    std::copy_n(in, k, p->entries.begin() + start);
    p->realized = false;
    return k;
}

void AnimatePalette(HPALETTE h, UINT start, UINT count, const PALETTEENTRY* in) {
    Palette* p = PaletteOf(h);
    if (p == nullptr || in == nullptr || p->stock) return;
    size_t n = p->entries.size();
    for (UINT i = 0; i < count && start + static_cast<size_t>(i) < n; ++i) {
        PALETTEENTRY& e = p->entries[start + i];
        // Only entries marked PC_RESERVED change. A skipped entry still uses up its colour in the
        // input, so in[i] always belongs to entry start + i.
        if ((e.peFlags & PC_RESERVED) == 0) continue;
        e = in[i];
        // The flag is put back whatever the input says, so the entry can be animated again.
        e.peFlags = PC_RESERVED;
    }
}

BOOL ResizePalette(HPALETTE h, UINT count) {
    Palette* p = PaletteOf(h);
    // Refusing 0 here, as CreatePalette does, keeps a palette from becoming empty.
    if (p == nullptr || p->stock || count == 0) return FALSE;
    p->entries.resize(count);
    p->realized = false;
    return TRUE;
}

UINT GetNearestPaletteIndex(HPALETTE h, COLORREF c) {
    Palette* p = PaletteOf(h);
    if (p == nullptr || p->entries.empty()) return GDI_ERROR;
    UINT best = 0;
    long bestDist = -1;
    for (size_t i = 0; i < p->entries.size(); ++i) {
        const PALETTEENTRY& e = p->entries[i];
        long dr = long{e.peRed} - GetRValue(c);
        long dg = long{e.peGreen} - GetGValue(c);
        long db = long{e.peBlue} - GetBValue(c);
        long d = dr * dr + dg * dg + db * db;
        // The strict comparison lets the lowest index win a tie, and -1 marks that nothing is
        // chosen yet. With black and white entries, RGB(100, 100, 100) is 30000 from black and
        // 72075 from white, so black wins.
        if (bestDist < 0 || d < bestDist) {
            bestDist = d;
            best = static_cast<UINT>(i);
        }
    }
    return best;
}

UINT GetSystemPaletteEntries(HDC hdc, UINT start, UINT count, PALETTEENTRY* out) {
    if (gdi::DCOf(hdc) == nullptr) return 0;
    // A null buffer asks for the size of the system palette, whatever start and count say.
    if (out == nullptr) return static_cast<UINT>(kSystemSize);
    const SystemPalette& sys = Sys();
    const std::vector<PALETTEENTRY>& st = StaticColors();
    UINT k = 0;
    for (UINT i = start; i < kSystemSize && k < count; ++i, ++k) {
        PALETTEENTRY e;
        if (i < kStaticHalf) {
            e = st[i];
        } else if (i >= kSystemSize - kStaticHalf) {
            // Maps the upper end onto the second half of the static list: slot 246 gives 246 - 236
            // = 10 and slot 255 gives 19.
            e = st[i - (kSystemSize - 2 * kStaticHalf)];
        } else if (sys.slots[i].used) {
            e = sys.slots[i].color;
        }
        e.peFlags = 0;
        out[k] = e;
    }
    return k;
}

// Forgets the slots and the foreground palette. The realized flags of the palettes themselves are
// not touched.
void GdiResetSystemPalette() { Sys() = SystemPalette{}; }
