// Logical palettes: palette-relative colours, entries, realisation counts.
#include <vector>

#include "platform/gdi/tests/gdi_test_util.h"

namespace {

// A LOGPALETTE with room for its entries.
struct Pal8 {
    WORD version = 0x300;
    WORD count = 0;
    PALETTEENTRY e[8];
};

HPALETTE MakePalette(std::initializer_list<PALETTEENTRY> entries, WORD version = 0x300) {
    Pal8 p;
    p.version = version;
    for (const PALETTEENTRY& e : entries) p.e[p.count++] = e;
    return CreatePalette(reinterpret_cast<const LOGPALETTE*>(&p));
}

TEST_F(CanvasTest, PaletteRelativeColoursResolveThroughTheSelectedPalette) {
    HPALETTE pal = MakePalette({{10, 20, 30, 0}, {200, 0, 100, 0}, {1, 2, 3, 0}});
    ASSERT_NE(pal, 0);
    // Before selecting: the default palette's static colours (13 is red).
    HBRUSH idx13 = CreateSolidBrush(PALETTEINDEX(13));
    RECT r{0, 0, 4, 4};
    FillRect(dc_, &r, idx13);
    EXPECT_EQ(GetPixel(dc_, 1, 1), kRed);

    HPALETTE old = SelectPalette(dc_, pal, FALSE);
    EXPECT_EQ(old, GetStockObject(DEFAULT_PALETTE));
    struct Case {
        COLORREF color;
        COLORREF shown;
    };
    const Case cases[] = {
        {PALETTEINDEX(1), RGB(200, 0, 100)},
        {PALETTEINDEX(2), RGB(1, 2, 3)},
        {PALETTEINDEX(13), RGB(10, 20, 30)},  // past the end: entry 0
        {PALETTERGB(7, 8, 9), RGB(7, 8, 9)},  // every colour shows as it is
        {RGB(4, 5, 6), RGB(4, 5, 6)},
    };
    for (const Case& c : cases) {
        HBRUSH b = CreateSolidBrush(c.color);
        FillRect(dc_, &r, b);
        EXPECT_EQ(GetPixel(dc_, 2, 2), c.shown) << std::hex << c.color;
        DeleteObject(b);
        EXPECT_EQ(SetPixel(dc_, 10, 10, c.color), c.shown);
        // Text and background colours keep what was set, and draw resolved.
        SetBkColor(dc_, c.color);
        EXPECT_EQ(GetBkColor(dc_), c.color);
        RECT box{20, 20, 24, 24};
        ExtTextOut(dc_, 20, 20, ETO_OPAQUE, &box, "", 0, nullptr);
        EXPECT_EQ(GetPixel(dc_, 21, 21), c.shown) << std::hex << c.color;
        EXPECT_EQ(GetNearestColor(dc_, c.color), c.shown);
    }
    // A changed entry is used by what is drawn next.
    PALETTEENTRY green{0, 255, 0, 0};
    EXPECT_EQ(SetPaletteEntries(pal, 1, 1, &green), 1);
    HBRUSH b = CreateSolidBrush(PALETTEINDEX(1));
    FillRect(dc_, &r, b);
    EXPECT_EQ(GetPixel(dc_, 0, 0), RGB(0, 255, 0));
    DeleteObject(b);

    // Deleting the palette while selected keeps it until it is deselected.
    EXPECT_TRUE(DeleteObject(pal));
    EXPECT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), 3);
    EXPECT_EQ(SelectPalette(dc_, old, FALSE), pal);
    EXPECT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), 0);
    DeleteObject(idx13);
}

TEST(PaletteTest, EntriesAreReadAndWrittenWithinTheirCount) {
    EXPECT_EQ(MakePalette({{1, 1, 1, 0}}, 0x200), 0);  // wrong version
    EXPECT_EQ(MakePalette({}), 0);                     // no entries
    auto make = [] { return MakePalette({{1, 1, 1, 0}, {2, 2, 2, 0}, {3, 3, 3, 0}, {4, 4, 4, 0}}); };
    HPALETTE pal = make();
    WORD count = 0;
    EXPECT_EQ(GetObject(pal, sizeof count, &count), 2);
    EXPECT_EQ(count, 4);
    struct Case {
        UINT start;
        UINT count;
        UINT answered;
    };
    const Case cases[] = {{0, 4, 4}, {1, 2, 2}, {2, 10, 2}, {3, 1, 1}, {4, 1, 0}, {100, 1, 0}};
    for (const Case& c : cases) {
        PALETTEENTRY out[8] = {};
        EXPECT_EQ(GetPaletteEntries(pal, c.start, c.count, out), c.answered) << c.start << "," << c.count;
        if (c.answered > 0) {
            EXPECT_EQ(out[0].peRed, c.start + 1);
        }
        PALETTEENTRY in[8];
        for (PALETTEENTRY& e : in) e = PALETTEENTRY{9, 9, 9, 0};
        EXPECT_EQ(SetPaletteEntries(pal, c.start, c.count, in), c.answered);
        DeleteObject(pal);
        pal = make();
    }
    // The default palette holds the 20 static colours and cannot change.
    HPALETTE def = GetStockObject(DEFAULT_PALETTE);
    EXPECT_EQ(GetPaletteEntries(def, 0, 0, nullptr), 20);
    PALETTEENTRY white;
    GetPaletteEntries(def, 19, 1, &white);
    EXPECT_EQ(white.peRed + white.peGreen + white.peBlue, 3 * 255);
    EXPECT_EQ(SetPaletteEntries(def, 0, 1, &white), 0);

    // Nearest index, resizing, animation of reserved entries only.
    HPALETTE anim = MakePalette({{0, 0, 0, PC_RESERVED}, {100, 100, 100, 0}, {250, 0, 0, PC_RESERVED}});
    EXPECT_EQ(GetNearestPaletteIndex(anim, RGB(240, 10, 10)), 2);
    EXPECT_EQ(GetNearestPaletteIndex(anim, RGB(90, 90, 120)), 1);
    PALETTEENTRY blue[3] = {{0, 0, 255, 0}, {0, 0, 255, 0}, {0, 0, 255, 0}};
    AnimatePalette(anim, 0, 3, blue);
    PALETTEENTRY now[3];
    GetPaletteEntries(anim, 0, 3, now);
    EXPECT_EQ(now[0].peBlue, 255);
    EXPECT_EQ(now[1].peBlue, 100);  // not reserved: left alone
    EXPECT_EQ(now[2].peBlue, 255);
    EXPECT_TRUE(ResizePalette(anim, 5));
    EXPECT_EQ(GetPaletteEntries(anim, 0, 0, nullptr), 5);
    EXPECT_FALSE(ResizePalette(anim, 0));
    DeleteObject(anim);
    DeleteObject(pal);
}

TEST(PaletteTest, RealisingCountsTheEntriesNewlyMapped) {
    GdiResetSystemPalette();
    HDC dc = CreateCompatibleDC(0);
    // Two entries are static colours (black, white): they need no slot.
    HPALETTE fg = MakePalette({{0, 0, 0, 0}, {11, 22, 33, 0}, {44, 55, 66, 0}, {255, 255, 255, 0},
                               {255, 255, 255, PC_NOCOLLAPSE}});
    HPALETTE bg = MakePalette({{11, 22, 33, 0}, {77, 88, 99, 0}});
    EXPECT_EQ(GdiRealizePalette(dc), 0);  // the default palette is always there

    SelectPalette(dc, fg, FALSE);
    EXPECT_EQ(GdiRealizePalette(dc), 3);
    EXPECT_EQ(GdiRealizePalette(dc), 0);  // nothing new the second time
    PALETTEENTRY slot;
    EXPECT_EQ(GetSystemPaletteEntries(dc, 10, 1, &slot), 1);
    EXPECT_EQ(slot.peRed, 11);
    EXPECT_EQ(GetSystemPaletteEntries(dc, 0, 0, nullptr), 256);

    // Unrealised, it is mapped from scratch.
    EXPECT_TRUE(UnrealizeObject(fg));
    EXPECT_EQ(GdiRealizePalette(dc), 3);

    // A background palette takes free slots for colours not yet shown.
    SelectPalette(dc, bg, TRUE);
    EXPECT_EQ(GdiRealizePalette(dc), 1);
    EXPECT_EQ(GdiRealizePalette(dc), 0);
    // Made foreground, it takes the slots over and maps all its colours.
    SelectPalette(dc, bg, FALSE);
    EXPECT_EQ(GdiRealizePalette(dc), 2);

    SelectPalette(dc, GetStockObject(DEFAULT_PALETTE), FALSE);
    EXPECT_EQ(GdiRealizePalette(0), GDI_ERROR);
    DeleteDC(dc);
    DeleteObject(fg);
    DeleteObject(bg);
    GdiResetSystemPalette();
}

}  // namespace
