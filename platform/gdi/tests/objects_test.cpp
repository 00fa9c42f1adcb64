// Stock objects, object lifetime, bitmaps, device capabilities.
#include <cstring>
#include <vector>

#include "platform/gdi/tests/gdi_test_util.h"
#include "platform/kernel/module.h"
#include "platform/kernel/resource.h"

namespace {

// Each handle is fetched twice, deleted and fetched again, and must stay the same number. What
// DeleteObject returns for a stock object is left unchecked; the test holds it to the handle
// alone.
TEST(StockObjectTest, StockObjectsAreSharedAndSurviveDeletion) {
    const int all[] = {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH, NULL_BRUSH,
                       WHITE_PEN, BLACK_PEN, NULL_PEN, OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT,
                       SYSTEM_FONT, DEVICE_DEFAULT_FONT, DEFAULT_PALETTE, SYSTEM_FIXED_FONT};
    for (int i : all) {
        HGDIOBJ h = GetStockObject(i);
        ASSERT_NE(h, 0) << i;
        EXPECT_EQ(GetStockObject(i), h) << i;
        DeleteObject(h);
        EXPECT_EQ(GetStockObject(i), h) << i;
    }
    // Index 9 is the gap between NULL_PEN (8) and OEM_FIXED_FONT (10), 17 is one past
    // SYSTEM_FIXED_FONT (16) and -1 lies below the range, so the lookup must refuse the hole as
    // well as both ends.
    EXPECT_EQ(GetStockObject(9), 0);
    EXPECT_EQ(GetStockObject(17), 0);
    EXPECT_EQ(GetStockObject(-1), 0);

    LOGBRUSH lb;
    // An unchanged handle does not show that the object behind it is intact, so the brush is read
    // back after a deletion.
    DeleteObject(GetStockObject(LTGRAY_BRUSH));
    ASSERT_EQ(GetObject(GetStockObject(LTGRAY_BRUSH), sizeof lb, &lb), static_cast<int>(sizeof lb));
    EXPECT_EQ(lb.lbStyle, BS_SOLID);
    EXPECT_EQ(lb.lbColor, RGB(192, 192, 192));
    LOGFONT lf;
    ASSERT_EQ(GetObject(GetStockObject(SYSTEM_FONT), sizeof lf, &lf), static_cast<int>(sizeof lf));
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
}

TEST(ObjectLifetimeTest, DeletedHandlesAreDeadAndHandlesRecycle) {
    HPEN pen = CreatePen(PS_DASH, 3, kRed);
    LOGPEN lp;
    ASSERT_EQ(GetObject(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
    EXPECT_EQ(lp.lopnStyle, PS_DASH);
    EXPECT_EQ(lp.lopnWidth.x, 3);
    EXPECT_EQ(lp.lopnColor, kRed);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_EQ(GetObject(pen, sizeof lp, &lp), 0);
    EXPECT_FALSE(DeleteObject(pen));
    EXPECT_FALSE(DeleteObject(0));

    // Far more objects than the table holds at once, made and freed in turn.
    for (int i = 0; i < 40000; ++i) {
        // Each brush is freed before the next is made, so a table that reuses its entries needs
        // just one for this loop. The mask keeps red within a byte: round 256 starts again at 0.
        HBRUSH b = CreateSolidBrush(RGB(i & 0xFF, 0, 0));
        ASSERT_NE(b, 0) << i;
        ASSERT_TRUE(DeleteObject(b)) << i;
    }
}

TEST(ObjectLifetimeTest, ObjectsDeletedWhileSelectedGoWhenReleased) {
    HDC dc = CreateCompatibleDC(0);
    HBRUSH b = CreateSolidBrush(kRed);
    HGDIOBJ old = SelectObject(dc, b);
    EXPECT_EQ(old, GetStockObject(WHITE_BRUSH));
    // Deleting a selected brush succeeds, but the DC keeps drawing with it
    // until it lets go; to everyone else it is gone at once.
    EXPECT_TRUE(DeleteObject(b));
    LOGBRUSH lb;
    // The DC still holds the brush, but lookups by handle must already fail: no reading, no second
    // delete, no selecting into another DC.
    EXPECT_EQ(GetObject(b, sizeof lb, &lb), 0);
    EXPECT_FALSE(DeleteObject(b));
    HDC other = CreateCompatibleDC(0);
    EXPECT_EQ(SelectObject(other, b), 0);
    HBITMAP bm = CreateBitmap(4, 4, 1, 24, nullptr);
    SelectObject(dc, bm);
    PatBlt(dc, 0, 0, 4, 4, PATCOPY);
    EXPECT_EQ(GetPixel(dc, 1, 1), kRed);
    // A saved state holds it too.
    int level = SaveDC(dc);
    // White pixels show that the current selection has changed while the saved level still counts
    // as a holder. If SaveDC took no hold, the brush would be freed here and RestoreDC could not
    // paint red again.
    SelectObject(dc, old);
    PatBlt(dc, 0, 0, 4, 4, PATCOPY);
    EXPECT_EQ(GetPixel(dc, 1, 1), kWhite);
    RestoreDC(dc, level);
    PatBlt(dc, 0, 0, 4, 4, PATCOPY);
    EXPECT_EQ(GetPixel(dc, 1, 1), kRed);
    SelectObject(dc, old);  // the last holder lets go: the handle is freed

    // A pen deleted while selected goes with its DC.
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    SelectObject(other, pen);
    EXPECT_TRUE(DeleteObject(pen));
    // Deleting the DC must release what is selected in it; here that is the last hold on the
    // deleted pen.
    EXPECT_TRUE(DeleteDC(other));

    // Selecting a bad handle changes nothing.
    EXPECT_EQ(SelectObject(dc, 0x7777), 0);
    EXPECT_TRUE(DeleteObject(bm));
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));

    // Deferred deletions really free their handles: far more rounds than
    // the table has room for.
    HDC loop = CreateCompatibleDC(0);
    for (int i = 0; i < 40000; ++i) {
        HFONT f = CreateFont(-10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        ASSERT_NE(f, 0) << i;
        HGDIOBJ prev = SelectObject(loop, f);
        ASSERT_TRUE(DeleteObject(f));
        // The font was deleted while selected, so it is this reselection that frees its handle. A
        // release that forgot the pending deletion would use up one entry a round until CreateFont
        // returned 0.
        SelectObject(loop, prev);
    }
    DeleteDC(loop);
}

TEST(BitmapTest, ABitmapGoesIntoOneDCAtATime) {
    HDC a = CreateCompatibleDC(0);
    HDC b = CreateCompatibleDC(0);
    HBITMAP bm = CreateBitmap(10, 10, 1, 24, nullptr);
    HGDIOBJ oldA = SelectObject(a, bm);
    EXPECT_NE(oldA, 0);
    EXPECT_EQ(SelectObject(b, bm), 0);
    // Putting the old bitmap back is what ends a's hold; the same selection into b that gave 0
    // above must now work.
    SelectObject(a, oldA);
    EXPECT_NE(SelectObject(b, bm), 0);
    DeleteDC(b);  // releases it
    EXPECT_TRUE(DeleteObject(bm));
    DeleteDC(a);
}

TEST(BitmapTest, CreateBitmapChecksItsArguments) {
    struct Case {
        int w;
        int h;
        UINT planes;
        UINT bits;
        bool ok;
    };
    // Each refused row breaks one rule: no width, negative height, four planes, 7 bits, one side
    // too long. The last row's 30000 x 30000 pixels at 3 bytes come to 2.7 billion bytes, more
    // than a signed 32-bit size can hold.
    const Case cases[] = {
        {8, 8, 1, 1, true},   {8, 8, 1, 24, true},  {8, 8, 1, 32, true}, {0, 8, 1, 1, false},
        {8, -1, 1, 1, false}, {8, 8, 4, 1, false},  {8, 8, 1, 7, false}, {40000, 8, 1, 1, false},
        {30000, 30000, 1, 24, false},
    };
    for (const Case& c : cases) {
        HBITMAP h = CreateBitmap(c.w, c.h, c.planes, c.bits, nullptr);
        EXPECT_EQ(h != 0, c.ok) << c.w << "x" << c.h << " " << c.planes << "/" << c.bits;
        if (h != 0) {
            BITMAP info;
            ASSERT_EQ(GetObject(h, sizeof info, &info), static_cast<int>(sizeof info));
            EXPECT_EQ(info.bmWidth, c.w);
            EXPECT_EQ(info.bmBitsPixel, c.bits);
            DeleteObject(h);
        }
    }
}

// A DIB as a resource holds it: header, colour table, bottom-up rows.
std::vector<uint8_t> Dib(int w, int h, int bits, const std::vector<uint32_t>& palette,
                         const std::vector<uint8_t>& rows) {
    // Starting from 40 zero bytes leaves the header fields not written below at 0, among them the
    // compression at offset 16, where 0 means plain rows.
    std::vector<uint8_t> d(40, 0);
    // Writes the lowest byte first, whatever the byte order of the machine: 0x0102 becomes 02 01
    // 00 00.
    auto put32 = [&](size_t off, uint32_t v) {
        for (int i = 0; i < 4; ++i) d[off + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, static_cast<uint32_t>(w));
    put32(8, static_cast<uint32_t>(h));
    d[12] = 1;
    d[14] = static_cast<uint8_t>(bits);
    put32(32, static_cast<uint32_t>(palette.size()));
    // Callers write palette colours as 0xRRGGBB; they are stored as blue, green, red and a zero,
    // so 0xFF0000 becomes 0, 0, 255, 0.
    for (uint32_t c : palette) {
        d.push_back(static_cast<uint8_t>(c));
        d.push_back(static_cast<uint8_t>(c >> 8));
        d.push_back(static_cast<uint8_t>(c >> 16));
        d.push_back(0);
    }
    // Rows go in as given: padding and bottom-up order are up to the caller.
    d.insert(d.end(), rows.begin(), rows.end());
    return d;
}

TEST(BitmapTest, DibBytesBecomeBitmaps) {
    // 2x2, 24 bits: bottom row first, each row padded to 4 bytes.
    std::vector<uint8_t> rows = {0, 0, 255, 0, 255, 0, 0, 0,       // bottom: red, green
                                 255, 0, 0, 255, 255, 255, 0, 0};  // top: blue, white
    std::vector<uint8_t> dib = Dib(2, 2, 24, {}, rows);
    HBITMAP bm = GdiCreateBitmapFromDib(dib.data(), static_cast<DWORD>(dib.size()));
    ASSERT_NE(bm, 0);
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, bm);
    // Row 0 on the DC is the top, which comes second in the bytes, so these four pixels check both
    // the flip and the blue-green-red byte order.
    EXPECT_EQ(GetPixel(dc, 0, 0), kBlue);
    EXPECT_EQ(GetPixel(dc, 1, 0), kWhite);
    EXPECT_EQ(GetPixel(dc, 0, 1), kRed);
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 255, 0));
    SelectObject(dc, old);
    DeleteObject(bm);

    // 4 bits with a palette.
    std::vector<uint8_t> rows4 = {0x10, 0, 0, 0};  // one row: index 1, index 0
    // Colour 0 is green and colour 1 red. The high half of a byte is the left pixel, so 0x10 must
    // show red, then green.
    std::vector<uint8_t> dib4 = Dib(2, 1, 4, {0x00FF00, 0xFF0000}, rows4);
    bm = GdiCreateBitmapFromDib(dib4.data(), static_cast<DWORD>(dib4.size()));
    ASSERT_NE(bm, 0);
    old = SelectObject(dc, bm);
    EXPECT_EQ(GetPixel(dc, 0, 0), kRed);
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 255, 0));
    SelectObject(dc, old);
    DeleteObject(bm);

    // Black and white 1-bit DIBs become monochrome bitmaps.
    std::vector<uint8_t> dib1 = Dib(8, 1, 1, {0x000000, 0xFFFFFF}, {0xF0, 0, 0, 0});
    bm = GdiCreateBitmapFromDib(dib1.data(), static_cast<DWORD>(dib1.size()));
    BITMAP info;
    GetObject(bm, sizeof info, &info);
    EXPECT_EQ(info.bmBitsPixel, 1);
    DeleteObject(bm);
    DeleteDC(dc);
}

TEST(BitmapTest, DamagedDibBytesAreRefused) {
    // An undamaged DIB of 40 + 16 = 56 bytes is accepted first, so that each refusal below can be
    // put down to the one change made.
    std::vector<uint8_t> good = Dib(2, 2, 24, {}, std::vector<uint8_t>(16, 0));
    HBITMAP ok = GdiCreateBitmapFromDib(good.data(), static_cast<DWORD>(good.size()));
    ASSERT_NE(ok, 0);
    DeleteObject(ok);
    struct Case {
        const char* what;
        size_t offset;  // byte to change (SIZE_MAX: truncate instead)
        uint8_t value;
        size_t keep;
    };
    // Offsets are into the header, where one byte is enough: 0x10 at offset 1 turns the size 0x28
    // into 0x1028 (4136), 0x7F at offset 7 makes the width 0x7F000002, and 200 colours would need
    // 800 bytes of table.
    const Case cases[] = {
        {"rows cut short", SIZE_MAX, 0, good.size() - 1},
        {"header only", SIZE_MAX, 0, 40},
        {"too short for any header", SIZE_MAX, 0, 8},
        {"header size past the end", 1, 0x10, good.size()},
        {"width huge", 7, 0x7F, good.size()},
        {"width zero", 4, 0, good.size()},
        {"bit count 5", 14, 5, good.size()},
        {"compressed", 16, 1, good.size()},
        {"two planes", 12, 2, good.size()},
        {"colour table past the end", 32, 200, good.size()},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        if (c.offset != SIZE_MAX) bad[c.offset] = c.value;
        bad.resize(c.keep);
        EXPECT_EQ(GdiCreateBitmapFromDib(bad.data(), static_cast<DWORD>(bad.size())), 0) << c.what;
    }
    EXPECT_EQ(GdiCreateBitmapFromDib(nullptr, 100), 0);
    EXPECT_EQ(LoadBitmap(0, MAKEINTRESOURCE(1)), 0);
}

TEST(BitmapTest, LoadBitmapReadsTheModulesResources) {
    std::vector<uint8_t> dib = Dib(1, 1, 24, {}, {0, 0, 255, 0});
    std::vector<uint8_t> bad(dib.begin(), dib.begin() + 20);
    const KrnResource res[] = {
        {nullptr, 2, nullptr, 7, dib.data(), static_cast<uint32_t>(dib.size())},
        {nullptr, 2, "LOGO", 0, dib.data(), static_cast<uint32_t>(dib.size())},
        {nullptr, 2, nullptr, 8, bad.data(), static_cast<uint32_t>(bad.size())},
    };
    HINSTANCE inst = KrnInitProgram("GDITEST", 0, nullptr, nullptr, 0, res, 3);
    ASSERT_NE(inst, 0);
    HDC dc = CreateCompatibleDC(0);
    // One image is reached by number, by name in another letter case than the table's LOGO, and by
    // the text form of the number.
    for (LPCSTR name : {MAKEINTRESOURCE(7), static_cast<LPCSTR>("logo"), static_cast<LPCSTR>("#7")}) {
        HBITMAP bm = LoadBitmap(inst, name);
        ASSERT_NE(bm, 0);
        HGDIOBJ old = SelectObject(dc, bm);
        EXPECT_EQ(GetPixel(dc, 0, 0), kRed);
        SelectObject(dc, old);
        DeleteObject(bm);
    }
    EXPECT_EQ(LoadBitmap(inst, MAKEINTRESOURCE(8)), 0) << "damaged";
    EXPECT_EQ(LoadBitmap(inst, MAKEINTRESOURCE(9)), 0) << "missing";
    DeleteDC(dc);
}

TEST(DeviceCapsTest, DisplayAnswers) {
    HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(ic, 0);
    EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(ic, TECHNOLOGY), DT_RASDISPLAY);
    EXPECT_EQ(GetDeviceCaps(ic, PLANES), 1);
    EXPECT_EQ(GetDeviceCaps(ic, BITSPIXEL), 24);
    EXPECT_GE(GetDeviceCaps(ic, NUMCOLORS), 4);
    EXPECT_TRUE(GetDeviceCaps(ic, RASTERCAPS) & RC_BITBLT);
    // With no screen surface set the width is 640. The same DC answers 800 once a surface is set,
    // so the size is looked up at the call and not fixed when the DC is made.
    EXPECT_EQ(GetDeviceCaps(ic, HORZRES), 640);
    std::vector<uint32_t> px(800 * 600, 0);
    GdiSurface screen{px.data(), 800, 600, 800};
    GdiSetScreenSurface(&screen);
    EXPECT_EQ(GetDeviceCaps(ic, HORZRES), 800);
    EXPECT_EQ(GetDeviceCaps(ic, VERTRES), 600);
    // The display DC draws on the screen; the information DC draws nothing.
    HDC disp = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    EXPECT_EQ(SetPixel(disp, 3, 4, kRed), kRed);
    // Screen pixels are 0x00RRGGBB, whereas a COLORREF keeps red in its low byte, so the two ends
    // must be swapped on the way. Row 4, column 3 is index 4 * 800 + 3 = 3203.
    EXPECT_EQ(px[4 * 800 + 3], 0x00FF0000u);
    EXPECT_EQ(SetPixel(ic, 3, 4, kBlue), CLR_INVALID);
    // The surface points at locals of this test and has to be unset before they go. The display DC
    // outlives it and must then refuse to draw.
    GdiSetScreenSurface(nullptr);
    EXPECT_EQ(SetPixel(disp, 3, 4, kBlue), CLR_INVALID);
    EXPECT_EQ(CreateDC("PRINTER", nullptr, nullptr, nullptr), 0);
    DeleteDC(disp);
    DeleteDC(ic);
}

}  // namespace
