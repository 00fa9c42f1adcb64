// Filling, lines, shapes, raster operations, block transfers and clipping.
#include <cstdint>
#include <vector>

#include "platform/gdi/tests/gdi_test_util.h"

namespace {

TEST_F(CanvasTest, FillRectCoversRectangleLessRightAndBottomEdges) {
    HBRUSH red = CreateSolidBrush(kRed);
    RECT r{10, 10, 20, 15};
    EXPECT_EQ(FillRect(dc_, &r, red), 1);
    EXPECT_EQ(CountColor(RECT{0, 0, kW, kH}, kRed), 10 * 5);
    // (10, 10) and (19, 14) are the first and last pixels inside; the two probes after them lie
    // one step past the right and the bottom edge.
    EXPECT_EQ(GetPixel(dc_, 10, 10), kRed);
    EXPECT_EQ(GetPixel(dc_, 19, 14), kRed);
    EXPECT_EQ(GetPixel(dc_, 20, 14), kWhite);
    EXPECT_EQ(GetPixel(dc_, 19, 15), kWhite);
    // A rectangle given upside down is still filled.
    RECT flipped{40, 30, 30, 20};
    FillRect(dc_, &flipped, red);
    EXPECT_EQ(GetPixel(dc_, 35, 25), kRed);
    DeleteObject(red);
}

TEST_F(CanvasTest, LinesExcludeTheirLastPoint) {
    MoveTo(dc_, 5, 5);
    LineTo(dc_, 15, 5);
    // Pixels 5 to 14 are drawn, ten in all, while the current position still moves on to the
    // excluded end point, where a following line would start.
    EXPECT_EQ(CountColor(RECT{0, 0, kW, kH}, kBlack), 10);
    EXPECT_EQ(GetPixel(dc_, 5, 5), kBlack);
    EXPECT_EQ(GetPixel(dc_, 15, 5), kWhite);
    EXPECT_EQ(GetCurrentPosition(dc_), MAKELONG(15, 5));

    // A diagonal steps one pixel per row.
    Clear(kWhite);
    MoveTo(dc_, 10, 10);
    LineTo(dc_, 30, 20);
    // The line runs 20 across and 10 down, so the longer axis sets the count: 20 pixels, with the
    // loop below checking that no row between is skipped.
    EXPECT_EQ(CountColor(RECT{0, 0, kW, kH}, kBlack), 20);
    for (int y = 10; y < 20; ++y) EXPECT_GE(CountColor(RECT{0, y, kW, y + 1}, kBlack), 1) << y;

    // Polyline: each segment without its end, so a closed square has 4 * side pixels.
    Clear(kWhite);
    // Five points make four segments of 10 pixels. The end that one segment leaves out is the
    // start of the next, so no corner is missing or drawn twice.
    POINT sq[] = {{40, 40}, {50, 40}, {50, 50}, {40, 50}, {40, 40}};
    Polyline(dc_, sq, 5);
    EXPECT_EQ(CountColor(RECT{0, 0, kW, kH}, kBlack), 40);
}

TEST_F(CanvasTest, PenStylesAndWidths) {
    // Styled pens are given a range, since the exact dash pattern is not fixed here. The wide pen
    // must fill 5 rows of 100 pixels and may add up to 6 columns for its rounded ends.
    struct Case {
        int style;
        int width;
        int minPixels;
        int maxPixels;
    };
    // A horizontal line of 100 pixels.
    const Case cases[] = {
        {PS_SOLID, 1, 100, 100},
        {PS_DOT, 1, 40, 60},
        {PS_DASH, 1, 60, 90},
        {PS_NULL, 1, 0, 0},
        {PS_SOLID, 5, 5 * 100, 5 * 106},
    };
    for (const Case& c : cases) {
        Clear(kWhite);
        HPEN pen = CreatePen(c.style, c.width, kRed);
        HGDIOBJ old = SelectObject(dc_, pen);
        // Without this the gaps of the dotted and dashed lines could take the background colour,
        // and the check for pen colour alone would not hold.
        SetBkMode(dc_, TRANSPARENT);
        MoveTo(dc_, 10, 40);
        LineTo(dc_, 110, 40);
        int n = CountColor(RECT{0, 0, kW, kH}, kRed);
        EXPECT_GE(n, c.minPixels) << c.style << "/" << c.width;
        EXPECT_LE(n, c.maxPixels) << c.style << "/" << c.width;
        // Equal counts mean that every pixel that changed has the exact pen colour, so blended
        // edge pixels would fail the test.
        EXPECT_EQ(CountNot(RECT{0, 0, kW, kH}, kWhite), n) << "only pen colour";
        // The pen has to be out of the DC before DeleteObject, whose success is part of the test.
        SelectObject(dc_, old);
        EXPECT_TRUE(DeleteObject(pen));
    }
    // An opaque background fills the gaps of a styled line.
    Clear(kWhite);
    HPEN dot = CreatePen(PS_DOT, 1, kRed);
    HGDIOBJ old = SelectObject(dc_, dot);
    SetBkMode(dc_, OPAQUE);
    SetBkColor(dc_, kBlue);
    MoveTo(dc_, 10, 40);
    LineTo(dc_, 110, 40);
    // Red dashes and blue gaps together must account for all 100 pixels of the line; how they are
    // shared out is left open.
    EXPECT_EQ(CountColor(RECT{0, 40, kW, 41}, kRed) + CountColor(RECT{0, 40, kW, 41}, kBlue), 100);
    SelectObject(dc_, old);
    DeleteObject(dot);
}

TEST_F(CanvasTest, RectangleOutlinesWithPenAndFillsWithBrush) {
    HBRUSH blue = CreateSolidBrush(kBlue);
    HGDIOBJ oldBrush = SelectObject(dc_, blue);
    Rectangle(dc_, 10, 10, 30, 20);
    // The box is 20 by 10 pixels: two full rows of 20 and two columns of the 8 rows between give
    // 56 black pixels, and the inside of 18 by 8 gives 144 blue ones, 200 together.
    EXPECT_EQ(CountColor(RECT{0, 0, kW, kH}, kBlack), 2 * 20 + 2 * 8);
    EXPECT_EQ(CountColor(RECT{0, 0, kW, kH}, kBlue), 18 * 8);
    EXPECT_EQ(GetPixel(dc_, 29, 19), kBlack);
    EXPECT_EQ(GetPixel(dc_, 30, 20), kWhite);

    // Without a pen the filled area is one pixel smaller each way.
    Clear(kWhite);
    SelectObject(dc_, GetStockObject(NULL_PEN));
    Rectangle(dc_, 10, 10, 30, 20);
    // The fill is 19 by 9 here, as the rectangle drawn with the null pen loses its last column and
    // row.
    EXPECT_EQ(CountColor(RECT{0, 0, kW, kH}, kBlue), 19 * 9);

    // Without a brush the inside is left alone.
    Clear(kRed);
    SelectObject(dc_, GetStockObject(BLACK_PEN));
    SelectObject(dc_, GetStockObject(NULL_BRUSH));
    Rectangle(dc_, 10, 10, 30, 20);
    // The canvas was cleared to red, so the 144 inner pixels must still be red when only the
    // outline is drawn.
    EXPECT_EQ(CountColor(RECT{11, 11, 29, 19}, kRed), 18 * 8);

    SelectObject(dc_, oldBrush);
    DeleteObject(blue);
}

TEST_F(CanvasTest, EllipseAndPolygon) {
    HBRUSH blue = CreateSolidBrush(kBlue);
    HGDIOBJ oldBrush = SelectObject(dc_, blue);
    Ellipse(dc_, 10, 10, 50, 50);
    EXPECT_EQ(GetPixel(dc_, 30, 30), kBlue);
    EXPECT_EQ(GetPixel(dc_, 11, 11), kWhite);  // corners of the box stay
    EXPECT_EQ(GetPixel(dc_, 48, 48), kWhite);
    // Nothing may be painted beyond the bounding box, outline included.
    EXPECT_EQ(CountOutside(RECT{10, 10, 50, 50}), 0);
    int blue1 = CountColor(RECT{0, 0, kW, kH}, kBlue);
    // Area of a circle of diameter 40 (less its outline) is about 1257.
    EXPECT_GT(blue1, 1000);
    EXPECT_LT(blue1, 1300);
    EXPECT_GT(CountColor(RECT{0, 0, kW, kH}, kBlack), 100);

    Clear(kWhite);
    // A right-angled triangle with legs of 60, so the area is 1800 and the limits allow 100 either
    // way. The slanted side runs where x + y = 80: (20, 20) lies inside it and (60, 60) outside.
    POINT tri[] = {{10, 10}, {70, 10}, {10, 70}};
    Polygon(dc_, tri, 3);
    int filled = CountNot(RECT{0, 0, kW, kH}, kWhite);
    EXPECT_GT(filled, 1700);  // half of 60 x 60
    EXPECT_LT(filled, 1900);
    EXPECT_EQ(GetPixel(dc_, 20, 20), kBlue);
    EXPECT_EQ(GetPixel(dc_, 60, 60), kWhite);
    SelectObject(dc_, oldBrush);
    DeleteObject(blue);
}

TEST_F(CanvasTest, Rop2CombinesPenWithScreen) {
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0x12, 0x34, 0x56));
    HGDIOBJ old = SelectObject(dc_, pen);
    struct Case {
        int rop;
        COLORREF expect;
    };
    // Pen and screen differ in all three channels, so a result that mixes up channels or operands
    // is noticed. R2_NOT ignores the pen and inverts this colour: F0, 0F, 55 becomes 0F, F0, AA.
    const COLORREF dst = RGB(0xF0, 0x0F, 0x55);
    const Case cases[] = {
        {R2_COPYPEN, RGB(0x12, 0x34, 0x56)},
        {R2_XORPEN, RGB(0x12 ^ 0xF0, 0x34 ^ 0x0F, 0x56 ^ 0x55)},
        {R2_NOT, RGB(0x0F, 0xF0, 0xAA)},
        {R2_NOP, dst},
        {R2_BLACK, kBlack},
        {R2_WHITE, kWhite},
        {R2_MASKPEN, RGB(0x12 & 0xF0, 0x34 & 0x0F, 0x56 & 0x55)},
        {R2_MERGEPEN, RGB(0x12 | 0xF0, 0x34 | 0x0F, 0x56 | 0x55)},
        {R2_NOTCOPYPEN, RGB(0xED, 0xCB, 0xA9)},
    };
    for (const Case& c : cases) {
        Clear(dst);
        SetROP2(dc_, c.rop);
        MoveTo(dc_, 5, 5);
        // The end point is left out, so this line is the single pixel (5, 5). Each pixel is thus
        // combined once, which matters for operations such as XOR.
        LineTo(dc_, 6, 5);
        EXPECT_EQ(GetPixel(dc_, 5, 5), c.expect) << c.rop;
    }
    // Drawing twice with XOR restores the screen.
    Clear(dst);
    SetROP2(dc_, R2_XORPEN);
    // The raster operation applies to the outline and to the inside alike, so the second drawing
    // has to undo both over all 20 by 20 pixels.
    Rectangle(dc_, 0, 0, 20, 20);
    Rectangle(dc_, 0, 0, 20, 20);
    EXPECT_EQ(CountColor(RECT{0, 0, 20, 20}, dst), 400);
    SelectObject(dc_, old);
    DeleteObject(pen);
}

TEST_F(CanvasTest, BitBltRasterOperations) {
    HDC src = CreateCompatibleDC(dc_);
    HBITMAP sbm = CreateCompatibleBitmap(dc_, 4, 4);
    HGDIOBJ oldSrc = SelectObject(src, sbm);
    // The red bytes P = F0, S = CC and D = AA hold the eight combinations of pattern, source and
    // destination bits. The red byte of a result is therefore the truth table of its operation:
    // SRCAND gives CC & AA = 88, SRCINVERT gives CC ^ AA = 66.
    const COLORREF S = RGB(0xCC, 0x0F, 0xA5);
    const COLORREF D = RGB(0xAA, 0xF0, 0x3C);
    const COLORREF P = RGB(0xF0, 0x55, 0x99);
    HBRUSH sb = CreateSolidBrush(S);
    RECT all{0, 0, 4, 4};
    FillRect(src, &all, sb);
    HBRUSH pb = CreateSolidBrush(P);
    HGDIOBJ oldBrush = SelectObject(dc_, pb);
    // Applies f to one channel at a time. The mask on the result is needed because ~ works on a
    // whole int: ~CC is negative, and its low byte 33 is the value wanted.
    auto op = [](uint32_t a, uint32_t b, auto f) {
        return RGB(f(a & 0xFF, b & 0xFF) & 0xFF, f((a >> 8) & 0xFF, (b >> 8) & 0xFF) & 0xFF,
                   f((a >> 16) & 0xFF, (b >> 16) & 0xFF) & 0xFF);
    };
    struct Case {
        DWORD rop;
        COLORREF expect;
    };
    const Case cases[] = {
        {SRCCOPY, S},
        {SRCAND, op(S, D, [](int a, int b) { return a & b; })},
        {SRCPAINT, op(S, D, [](int a, int b) { return a | b; })},
        {SRCINVERT, op(S, D, [](int a, int b) { return a ^ b; })},
        {NOTSRCCOPY, op(S, 0, [](int a, int) { return ~a; })},
        {DSTINVERT, op(D, 0, [](int a, int) { return ~a; })},
        {PATCOPY, P},
        {PATINVERT, op(P, D, [](int a, int b) { return a ^ b; })},
        {MERGECOPY, op(P, S, [](int a, int b) { return a & b; })},
        {SRCERASE, op(S, D, [](int a, int b) { return a & ~b; })},
        {BLACKNESS, kBlack},
        {WHITENESS, kWhite},
    };
    for (const Case& c : cases) {
        Clear(D);
        EXPECT_TRUE(BitBlt(dc_, 10, 10, 4, 4, src, 0, 0, c.rop));
        EXPECT_EQ(GetPixel(dc_, 11, 11), c.expect) << std::hex << c.rop;
        // Besides the right colour, exactly the 4 by 4 block must change. An operation whose
        // result equals D would leave nothing to count, hence the choice between 0 and 16.
        EXPECT_EQ(CountNot(RECT{0, 0, kW, kH}, D), c.expect == D ? 0 : 16) << std::hex << c.rop;
    }
    // PatBlt takes only the operations without a source.
    Clear(D);
    EXPECT_TRUE(PatBlt(dc_, 0, 0, 2, 2, PATCOPY));
    EXPECT_EQ(GetPixel(dc_, 1, 1), P);
    // SRCCOPY needs a source, which PatBlt has no way to name, so the call must fail.
    EXPECT_FALSE(PatBlt(dc_, 0, 0, 2, 2, SRCCOPY));

    // Brush and bitmap are taken out of their DCs first, so that the deletions below act on
    // objects no longer in use.
    SelectObject(dc_, oldBrush);
    SelectObject(src, oldSrc);
    DeleteObject(pb);
    DeleteObject(sb);
    DeleteObject(sbm);
    DeleteDC(src);
}

TEST_F(CanvasTest, BitBltWithinOneBitmapHandlesOverlap) {
    for (int x = 0; x < 10; ++x) SetPixel(dc_, x, 0, RGB(x * 10, 0, 0));
    // Source columns 0 to 9 overlap destination columns 2 to 11. A plain copy from left to right
    // would overwrite column 2 before reading it, and column 4 would then get the colour of column
    // 0 instead of 20.
    BitBlt(dc_, 2, 0, 10, 1, dc_, 0, 0, SRCCOPY);
    for (int x = 0; x < 10; ++x) EXPECT_EQ(GetPixel(dc_, x + 2, 0), RGB(x * 10, 0, 0)) << x;
}

TEST_F(CanvasTest, MonochromeConversionsUseTheDCColours) {
    HDC mdc = CreateCompatibleDC(dc_);
    HBITMAP mono = CreateBitmap(8, 1, 1, 1, nullptr);
    HGDIOBJ old = SelectObject(mdc, mono);
    // A memory DC takes its depth from the bitmap selected into it, so it reports one bit here.
    EXPECT_EQ(GetDeviceCaps(mdc, BITSPIXEL), 1);

    // Colour to monochrome: the source's background colour becomes white.
    SetPixel(dc_, 0, 0, kRed);
    SetPixel(dc_, 1, 0, kBlue);
    SetBkColor(dc_, kRed);
    // The background colour is read from the DC being copied from, dc_: its red pixel matches and
    // turns white, and blue, like other colours that differ from it, turns black.
    BitBlt(mdc, 0, 0, 2, 1, dc_, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(mdc, 0, 0), kWhite);
    EXPECT_EQ(GetPixel(mdc, 1, 0), kBlack);

    // Monochrome to colour: white takes the background colour, black the text colour.
    SetBkColor(dc_, kBlue);
    SetTextColor(dc_, kRed);
    // The monochrome row now holds white, black. The colours of the destination DC were changed in
    // between, so blue followed by red can come only from them and not from the original pixels.
    BitBlt(dc_, 20, 20, 2, 1, mdc, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(dc_, 20, 20), kBlue);
    EXPECT_EQ(GetPixel(dc_, 21, 20), kRed);

    // Bits in, bits out (rows padded to 16 bits, set bit = white).
    const uint8_t bits[2] = {0xA5, 0x00};
    EXPECT_EQ(SetBitmapBits(mono, 2, bits), 2);
    uint8_t back[2] = {};
    EXPECT_EQ(GetBitmapBits(mono, 2, back), 2);
    EXPECT_EQ(back[0], 0xA5);
    EXPECT_EQ(GetPixel(mdc, 0, 0), kWhite);
    EXPECT_EQ(GetPixel(mdc, 1, 0), kBlack);

    SelectObject(mdc, old);
    DeleteObject(mono);
    DeleteDC(mdc);
}

TEST_F(CanvasTest, HatchBrushUsesBackgroundUnlessTransparent) {
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, kRed);
    RECT r{0, 0, 16, 16};
    SetBkColor(dc_, kBlue);
    FillRect(dc_, &r, hatch);
    // The square has 16 * 16 = 256 pixels, and each must be either hatch line or background. With
    // a transparent background the same sum holds against the white canvas, which shows that the
    // gaps were left alone.
    EXPECT_EQ(CountColor(r, kRed) + CountColor(r, kBlue), 256);
    EXPECT_GT(CountColor(r, kRed), 40);
    Clear(kWhite);
    SetBkMode(dc_, TRANSPARENT);
    FillRect(dc_, &r, hatch);
    EXPECT_EQ(CountColor(r, kRed) + CountColor(r, kWhite), 256);
    DeleteObject(hatch);
}

// Every drawing call stays inside the clip.
TEST_F(CanvasTest, DrawingNeverLeavesTheClip) {
    HBRUSH blue = CreateSolidBrush(kBlue);
    HPEN wide = CreatePen(PS_SOLID, 7, kRed);
    HDC src = CreateCompatibleDC(dc_);
    // As large as the canvas, so that the block transfers reach beyond the clip on all sides.
    HBITMAP sbm = CreateCompatibleBitmap(dc_, kW, kH);
    SelectObject(src, sbm);
    // Shapes and fills here are larger than the clip, and lines and text cross its edges, so a
    // call that ignored it would leave marks outside. The entry that selects the wide pen puts a
    // stock pen back itself, which keeps the pen out of the later entries.
    const std::vector<std::pair<const char*, std::function<void()>>> ops = {
        {"FillRect", [&] { RECT r{-10, -10, 500, 500}; FillRect(dc_, &r, blue); }},
        {"Rectangle", [&] { Rectangle(dc_, 0, 0, kW, kH); }},
        {"Ellipse", [&] { Ellipse(dc_, -20, -20, kW + 20, kH + 20); }},
        {"wide lines", [&] { SelectObject(dc_, wide); MoveTo(dc_, 0, 0); LineTo(dc_, kW, kH);
                             MoveTo(dc_, 0, 30); LineTo(dc_, kW, 30); SelectObject(dc_, GetStockObject(BLACK_PEN)); }},
        {"polygon", [&] { POINT p[] = {{-50, 40}, {60, -50}, {200, 40}, {60, 150}}; Polygon(dc_, p, 4); }},
        {"TextOut", [&] { TextOut(dc_, 0, 25, "WWWWWWWWWWWWWWWW", 16); }},
        {"DrawText", [&] { RECT r{0, 0, kW, kH}; DrawText(dc_, "MMMM MMMM MMMM MMMM MMMM MMMM MMMM", -1, &r, DT_WORDBREAK | DT_NOCLIP); }},
        {"BitBlt", [&] { BitBlt(dc_, 0, 0, kW, kH, src, 0, 0, BLACKNESS); BitBlt(dc_, 0, 0, kW, kH, src, 0, 0, SRCCOPY); }},
        {"PatBlt", [&] { PatBlt(dc_, 0, 0, kW, kH, DSTINVERT); }},
        {"SetPixel", [&] { for (int i = 0; i < kW; ++i) SetPixel(dc_, i, 30, kRed); }},
        {"InvertRect", [&] { RECT r{0, 0, kW, kH}; InvertRect(dc_, &r); }},
    };
    const RECT clip{30, 20, 70, 50};
    for (const auto& [name, draw] : ops) {
        // The canvas is wiped before the clip is set, and the counting waits until RestoreDC has
        // removed it. SaveDC comes before the brush and the clip so that both are undone for the
        // next entry.
        Clear(kWhite);
        SaveDC(dc_);
        SelectObject(dc_, blue);
        IntersectClipRect(dc_, clip.left, clip.top, clip.right, clip.bottom);
        draw();
        RestoreDC(dc_, -1);  // reading pixels is clipped too
        EXPECT_EQ(CountOutside(clip), 0) << name;
        // A call that painted nothing would pass the check above, so something must also have
        // changed inside.
        EXPECT_GT(CountNot(clip, kWhite), 0) << name << " drew nothing";
    }
    DeleteDC(src);
    DeleteObject(sbm);
    DeleteObject(wide);
    DeleteObject(blue);
}

TEST_F(CanvasTest, ClipRegionsExcludeAndRestore) {
    HBRUSH red = CreateSolidBrush(kRed);
    RECT all{0, 0, kW, kH};
    // A region of two separate rectangles.
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    HRGN b = CreateRectRgn(20, 0, 30, 10);
    // CombineRgn writes into a region that already exists, so an empty one is made to receive the
    // result.
    HRGN both = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(both, a, b, RGN_OR), COMPLEXREGION);
    EXPECT_EQ(SelectClipRgn(dc_, both), COMPLEXREGION);
    FillRect(dc_, &all, red);
    // Two squares of 10 by 10 give 200 pixels; the gap from x = 10 to 19 must stay unpainted,
    // though it lies within the clip box that runs from 0 to 30.
    EXPECT_EQ(CountColor(all, kRed), 200);
    EXPECT_EQ(GetPixel(dc_, 15, 5), CLR_INVALID);  // outside the clip
    RECT box;
    EXPECT_EQ(GetClipBox(dc_, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 30);

    // The DC keeps a copy: changing the region later does not move the clip.
    SetRectRgn(both, 0, 0, kW, kH);
    Clear(kWhite);
    FillRect(dc_, &all, red);
    EXPECT_EQ(CountColor(all, kRed), 200);

    // Excluding a rectangle punches a hole; RestoreDC brings the old clip back.
    SelectClipRgn(dc_, 0);
    int saved = SaveDC(dc_);
    ExcludeClipRect(dc_, 10, 10, 20, 20);
    Clear(kWhite);
    FillRect(dc_, &all, red);
    // The hole is 10 by 10 pixels, hence 100 fewer than the full canvas.
    EXPECT_EQ(CountColor(all, kRed), kW * kH - 100);
    EXPECT_FALSE(PtVisible(dc_, 15, 15));
    EXPECT_TRUE(RestoreDC(dc_, saved));
    EXPECT_TRUE(PtVisible(dc_, 15, 15));
    FillRect(dc_, &all, red);
    EXPECT_EQ(CountColor(all, kRed), kW * kH);
    // Restoring a level also discards it, so the same number cannot be used twice.
    EXPECT_FALSE(RestoreDC(dc_, saved));  // that level is gone

    for (HRGN r : {a, b, both}) EXPECT_TRUE(DeleteObject(r));
    DeleteObject(red);
}

TEST(RegionTest, CombineReportsTheShape) {
    // a and b touch at x = 10 without sharing a pixel, as right edges are excluded, which is why
    // RGN_AND of the two is empty. a and c share {5,5,10,10}; taking that corner from a leaves an
    // L shape, which needs more than one rectangle but keeps the box of a.
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    HRGN b = CreateRectRgn(10, 0, 20, 10);
    HRGN c = CreateRectRgn(5, 5, 15, 15);
    HRGN d = CreateRectRgn(0, 0, 0, 0);
    struct Case {
        HRGN s1;
        HRGN s2;
        int mode;
        int type;
        RECT box;
    };
    const Case cases[] = {
        {a, b, RGN_OR, SIMPLEREGION, {0, 0, 20, 10}},  // adjacent halves make one rectangle
        {a, b, RGN_AND, NULLREGION, {0, 0, 0, 0}},
        {a, c, RGN_AND, SIMPLEREGION, {5, 5, 10, 10}},
        {a, c, RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}},
        {a, c, RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}},
        {c, c, RGN_DIFF, NULLREGION, {0, 0, 0, 0}},
        {c, 0, RGN_COPY, SIMPLEREGION, {5, 5, 15, 15}},
    };
    for (const Case& k : cases) {
        // The same region d receives every result, so each call must replace what the last one
        // left, even when the new result is empty.
        EXPECT_EQ(CombineRgn(d, k.s1, k.s2, k.mode), k.type) << k.mode;
        RECT box;
        GetRgnBox(d, &box);
        EXPECT_EQ(box.left, k.box.left) << k.mode;
        EXPECT_EQ(box.top, k.box.top) << k.mode;
        EXPECT_EQ(box.right, k.box.right) << k.mode;
        EXPECT_EQ(box.bottom, k.box.bottom) << k.mode;
    }
    CombineRgn(d, a, c, RGN_DIFF);
    // (2, 2) lies in a alone and stays; (7, 7) lies in both and is cut away.
    EXPECT_TRUE(PtInRegion(d, 2, 2));
    EXPECT_FALSE(PtInRegion(d, 7, 7));
    // RGN_OR needs both sources, unlike RGN_COPY above, and an unknown mode is refused as well.
    EXPECT_EQ(CombineRgn(d, a, 0, RGN_OR), ERROR);
    EXPECT_EQ(CombineRgn(d, a, b, 99), ERROR);
    for (HRGN r : {a, b, c, d}) DeleteObject(r);
}

TEST(RegionTest, HolesPunchedAndFilledAgainGiveTheRectangleBack) {
    HRGN whole = CreateRectRgn(0, 0, 400, 400);
    HRGN work = CreateRectRgn(0, 0, 400, 400);
    HRGN holes = CreateRectRgn(0, 0, 0, 0);
    HRGN hole = CreateRectRgn(0, 0, 0, 0);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            // Each of the 400 cells is 20 pixels wide and gets a hole of 10 by 10 in its middle,
            // with 5 pixels of margin. Cell 19 has its hole from 385 to 394, so (390, 390) is
            // inside the last one.
            SetRectRgn(hole, x * 20 + 5, y * 20 + 5, x * 20 + 15, y * 20 + 15);
            // The work region is both source and destination, so the result must not disturb the
            // operand while it is being read.
            CombineRgn(work, work, hole, RGN_DIFF);
            CombineRgn(holes, holes, hole, RGN_OR);
        }
    }
    EXPECT_FALSE(PtInRegion(work, 10, 10));
    EXPECT_TRUE(PtInRegion(work, 20, 20));
    EXPECT_TRUE(PtInRegion(holes, 390, 390));
    // The heavily cut region and its 400 holes must join back into a single rectangle; covering
    // the right area is not enough for SIMPLEREGION.
    EXPECT_EQ(CombineRgn(work, work, holes, RGN_OR), SIMPLEREGION);
    EXPECT_TRUE(EqualRgn(work, whole));
    for (HRGN r : {whole, work, holes, hole}) DeleteObject(r);
}

TEST(SurfaceDCTest, OriginAndClipPlaceTheDrawing) {
    std::vector<uint32_t> px(200 * 100, 0x00FFFFFF);
    // The surface only points at the pixels in px, so both locals must outlive the DC that draws
    // on them.
    GdiSurface s{px.data(), 200, 100, 200};
    // The clip is given in surface coordinates and the origin is where logical (0, 0) falls. The
    // visible part is therefore 50 by 40 pixels, and GetClipBox below reports it relative to the
    // origin.
    HDC dc = GdiCreateSurfaceDC(&s, POINT{50, 20}, RECT{50, 20, 100, 60});
    ASSERT_NE(dc, 0);
    auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * 200 + x]; };
    auto countChanged = [&] {
        int n = 0;
        for (uint32_t p : px) n += p != 0x00FFFFFF;
        return n;
    };
    SetPixel(dc, 0, 0, kRed);
    EXPECT_EQ(at(50, 20), 0x00FF0000u);  // surface pixels are 0x00RRGGBB
    EXPECT_EQ(GetPixel(dc, 0, 0), kRed);
    HBRUSH blue = CreateSolidBrush(kBlue);
    RECT huge{-1000, -1000, 1000, 1000};
    FillRect(dc, &huge, blue);
    // The red pixel set earlier lies inside the filled area, so it adds nothing to the 2000
    // changed pixels.
    EXPECT_EQ(countChanged(), 50 * 40);
    RECT box;
    GetClipBox(dc, &box);
    EXPECT_EQ(box.right, 50);
    EXPECT_EQ(box.bottom, 40);

    // Moving the window: the same DC now draws elsewhere.
    GdiSetSurfaceDCGeometry(dc, POINT{0, 0}, RECT{0, 0, 10, 10});
    HBRUSH red = CreateSolidBrush(kRed);
    FillRect(dc, &huge, red);
    EXPECT_EQ(at(0, 0), 0x00FF0000u);
    EXPECT_EQ(at(10, 10), 0x00FFFFFFu);
    // A clip rectangle of the DC stays relative to its origin.
    GdiSetSurfaceDCGeometry(dc, POINT{100, 50}, RECT{0, 0, 200, 100});
    // Logical 0 to 4 is surface column 100 to 104 after the move. Column 105 is the first outside,
    // and none of the earlier fills reached it.
    IntersectClipRect(dc, 0, 0, 5, 5);
    FillRect(dc, &huge, blue);
    EXPECT_EQ(at(100, 50), 0x000000FFu);
    EXPECT_EQ(at(105, 50), 0x00FFFFFFu);

    // The refused DeleteDC must leave the DC intact, since the proper call after it still has to
    // succeed, and to succeed just once.
    EXPECT_FALSE(DeleteDC(dc));  // window DCs go through their own call
    EXPECT_TRUE(GdiDeleteSurfaceDC(dc));
    EXPECT_FALSE(GdiDeleteSurfaceDC(dc));
    DeleteObject(blue);
    DeleteObject(red);
}

// Coordinates from outside (a damaged file, a stray message) never overflow
// or make a drawing call run away.
TEST_F(CanvasTest, ExtremeCoordinatesAreHarmless) {
    constexpr int kMax = 2147483647;
    // Written as a difference because 2147483648 does not fit an int, so its negative cannot be
    // written as an int literal.
    constexpr int kMin = -2147483647 - 1;
    HBRUSH red = CreateSolidBrush(kRed);
    RECT huge{kMin, kMin, kMax, kMax};
    FillRect(dc_, &huge, red);
    EXPECT_EQ(CountColor(RECT{0, 0, kW, kH}, kRed), kW * kH);
    Clear(kWhite);
    MoveTo(dc_, kMin, kMin);
    // The distance from kMin to kMax is 4294967295, more than a 32-bit int can hold, so both the
    // length and the slope of such a line need wider arithmetic.
    LineTo(dc_, kMax, kMax);
    MoveTo(dc_, kMin, 10);
    LineTo(dc_, kMax, 10);
    // Allows for one missing pixel in the row.
    EXPECT_GT(CountColor(RECT{0, 10, kW, 11}, kBlack), kW - 2);
    // Nothing is checked after the ellipse and the text: the point is that the calls return.
    Ellipse(dc_, kMin, kMin, kMax, kMax);
    TextOut(dc_, kMax, kMax, "abc", 3);
    // The two origins together shift logical (0, 0) by more than an int can express, so the pixel
    // read next must be reported as outside the surface and not wrap round onto it.
    SetViewportOrg(dc_, kMax, kMax);
    SetWindowOrg(dc_, kMin, kMin);
    EXPECT_EQ(GetPixel(dc_, 0, 0), CLR_INVALID);
    SetPixel(dc_, kMax, kMin, kRed);
    DeleteObject(red);
}

TEST_F(CanvasTest, MappingModesAndOrigins) {
    HBRUSH red = CreateSolidBrush(kRed);
    // Logical (100, 100) now falls on device pixel (0, 0), which the second read confirms after
    // the origin is set back.
    SetWindowOrg(dc_, 100, 100);
    RECT r{100, 100, 110, 110};
    FillRect(dc_, &r, red);
    EXPECT_EQ(GetPixel(dc_, 100, 100), kRed);
    SetWindowOrg(dc_, 0, 0);
    EXPECT_EQ(GetPixel(dc_, 0, 0), kRed);
    EXPECT_EQ(CountColor(RECT{0, 0, kW, kH}, kRed), 100);

    // Hundredths of an inch, y upwards: half an inch is 48 pixels at 96 per inch.
    Clear(kWhite);
    SetMapMode(dc_, MM_LOENGLISH);
    // With y pointing upwards, logical y = 0 is device row 60 and logical 50 is row 60 - 48 = 12.
    // The rectangle, given with top 50 above bottom 0, covers rows 12 to 59 and columns 0 to 47.
    SetViewportOrg(dc_, 0, 60);
    RECT half{0, 50, 50, 0};
    FillRect(dc_, &half, red);
    POINT p{50, 50};
    LPtoDP(dc_, &p, 1);
    EXPECT_EQ(p.x, 48);
    EXPECT_EQ(p.y, 60 - 48);
    DPtoLP(dc_, &p, 1);
    EXPECT_EQ(p.x, 50);
    EXPECT_EQ(p.y, 50);
    // Back to one unit per pixel before counting, so that the rectangle and the probes below are
    // read as device pixels.
    SetMapMode(dc_, MM_TEXT);
    SetViewportOrg(dc_, 0, 0);
    EXPECT_EQ(CountColor(RECT{0, 0, kW, kH}, kRed), 48 * 48);
    EXPECT_EQ(GetPixel(dc_, 0, 12), kRed);
    EXPECT_EQ(GetPixel(dc_, 47, 59), kRed);
    DeleteObject(red);
}

}  // namespace
