// Hatch and pattern brushes, brush origins, PatBlt and ROP3 codes, region
// painting and ScrollDC.
#include <cstdint>

#include "platform/gdi/tests/gdi_test_util.h"

namespace {

bool IsHatch(COLORREF c) { return c == kRed; }

TEST_F(CanvasTest, EveryHatchStyleRepeatsEveryEightPixelsInItsDirection) {
    struct Case {
        int style;
        int perCell;  // hatch pixels in one 8 x 8 cell
        int stepX;    // a hatch pixel's neighbour along the line (0, 0: none)
        int stepY;
    };
    const Case cases[] = {
        {HS_HORIZONTAL, 8, 1, 0}, {HS_VERTICAL, 8, 0, 1},   {HS_FDIAGONAL, 8, 1, 1},
        {HS_BDIAGONAL, 8, -1, 1}, {HS_CROSS, 15, 0, 0},     {HS_DIAGCROSS, 16, 0, 0},
    };
    SetBkColor(dc_, kWhite);
    for (const Case& c : cases) {
        Clear(kWhite);
        HBRUSH b = CreateHatchBrush(c.style, kRed);
        RECT r{0, 0, 32, 32};
        FillRect(dc_, &r, b);
        EXPECT_EQ(CountColor(RECT{0, 0, 32, 32}, kRed), 16 * c.perCell) << c.style;
        for (int y = 0; y < 24; ++y) {
            for (int x = 8; x < 24; ++x) {
                COLORREF p = GetPixel(dc_, x, y);
                EXPECT_EQ(p, GetPixel(dc_, x + 8, y + 8)) << c.style;
                if (IsHatch(p) && (c.stepX != 0 || c.stepY != 0)) {
                    EXPECT_TRUE(IsHatch(GetPixel(dc_, x + c.stepX, y + c.stepY))) << c.style << " " << x << "," << y;
                }
            }
        }
        // The brush origin moves the pattern with it.
        Clear(kWhite);
        SetBrushOrg(dc_, 3, 5);
        FillRect(dc_, &r, b);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                SetBrushOrg(dc_, 0, 0);
                EXPECT_EQ(GetPixel(dc_, x + 3, y + 5) == kRed, IsHatch(GetPixel(dc_, x + 3, y + 5))) << c.style;
            }
        }
        SetBrushOrg(dc_, 0, 0);
        DeleteObject(b);
    }
    EXPECT_EQ(CreateHatchBrush(6, kRed), 0);
}

TEST_F(CanvasTest, PatternBrushesTileFromTheBrushOrigin) {
    // A colour bitmap with one blue pixel at (1, 2) of its 8 x 8 cell.
    HDC mdc = CreateCompatibleDC(dc_);
    HBITMAP cell = CreateCompatibleBitmap(dc_, 8, 8);
    HGDIOBJ old = SelectObject(mdc, cell);
    PatBlt(mdc, 0, 0, 8, 8, WHITENESS);
    SetPixel(mdc, 1, 2, kBlue);
    SelectObject(mdc, old);
    HBRUSH pat = CreatePatternBrush(cell);
    LOGBRUSH lb;
    GetObject(pat, sizeof lb, &lb);
    EXPECT_EQ(lb.lbStyle, BS_PATTERN);

    struct Case {
        int orgX;
        int orgY;
    };
    for (const Case& c : {Case{0, 0}, Case{3, 1}, Case{7, 7}, Case{10, 12}}) {
        Clear(kWhite);
        SetBrushOrg(dc_, c.orgX, c.orgY);
        EXPECT_EQ(GetBrushOrg(dc_), MAKELONG(c.orgX, c.orgY));
        RECT r{0, 0, 32, 32};
        FillRect(dc_, &r, pat);
        EXPECT_EQ(CountColor(r, kBlue), 16) << c.orgX;
        EXPECT_EQ(GetPixel(dc_, (1 + c.orgX) % 8 + 8, (2 + c.orgY) % 8 + 16), kBlue) << c.orgX;
    }
    SetBrushOrg(dc_, 0, 0);

    // A monochrome pattern takes the DC's colours: clear bits the text
    // colour, set bits the background colour.
    const uint8_t bits[16] = {0x7F, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0};
    HBITMAP mono = CreateBitmap(8, 8, 1, 1, bits);
    HBRUSH mpat = CreatePatternBrush(mono);
    SetTextColor(dc_, kRed);
    SetBkColor(dc_, kBlue);
    RECT r{0, 0, 16, 16};
    FillRect(dc_, &r, mpat);
    EXPECT_EQ(CountColor(r, kRed), 4);
    EXPECT_EQ(GetPixel(dc_, 8, 8), kRed);
    EXPECT_EQ(GetPixel(dc_, 9, 8), kBlue);

    for (HGDIOBJ o : {HGDIOBJ(pat), HGDIOBJ(mpat), HGDIOBJ(cell), HGDIOBJ(mono)}) DeleteObject(o);
    DeleteDC(mdc);
}

// Codes beyond the named ones go through the general evaluator, bit by bit.
TEST_F(CanvasTest, Rop3CodesCombinePatternSourceAndDestinationBitwise) {
    HDC src = CreateCompatibleDC(dc_);
    HBITMAP sbm = CreateCompatibleBitmap(dc_, 4, 4);
    HGDIOBJ oldSrc = SelectObject(src, sbm);
    const uint32_t S = 0xA5C30F;
    const uint32_t D = 0x3C5AF0;
    const uint32_t P = 0x0FF066;
    HBRUSH sb = CreateSolidBrush(S);
    RECT all{0, 0, 4, 4};
    FillRect(src, &all, sb);
    HBRUSH pb = CreateSolidBrush(P);
    HGDIOBJ oldBrush = SelectObject(dc_, pb);
    struct Case {
        DWORD rop;
        uint32_t expect;
    };
    const Case cases[] = {
        {0x00B8074A, ((D ^ P) & S) ^ P},     // source picks destination, else pattern
        {0x00E20746, ((P ^ D) & S) ^ D},     // source picks pattern, else destination
        {0x008A0E06, D & (S | ~P)},
        {MERGEPAINT, ~S | D},
        {PATPAINT, D | P | ~S},
        {NOTSRCERASE, ~(S | D)},
        {0x00960169, P ^ S ^ D},
        {0x00690145, ~(P ^ S ^ D)},
    };
    for (const Case& c : cases) {
        Clear(D);
        EXPECT_TRUE(BitBlt(dc_, 10, 10, 4, 4, src, 0, 0, c.rop));
        EXPECT_EQ(GetPixel(dc_, 12, 12), c.expect & 0xFFFFFF) << std::hex << c.rop;
        EXPECT_EQ(GetPixel(dc_, 14, 12), D) << std::hex << c.rop;
    }
    SelectObject(dc_, oldBrush);
    SelectObject(src, oldSrc);
    DeleteObject(pb);
    DeleteObject(sb);
    DeleteObject(sbm);
    DeleteDC(src);
}

TEST_F(CanvasTest, PatBltWithAPatternedBrush) {
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, kRed);
    SelectObject(dc_, hatch);
    SetBkColor(dc_, kBlue);
    RECT r{0, 0, 16, 16};
    struct Case {
        DWORD rop;
        int red;
        int blue;
        int white;
    };
    const Case cases[] = {
        {PATCOPY, 60, 196, 0},
        {PATINVERT, 0, 0, 0},  // white ^ red = cyan, white ^ blue = yellow
        {DSTINVERT, 0, 0, 0},
        {BLACKNESS, 0, 0, 0},
        {WHITENESS, 0, 0, 256},
    };
    for (const Case& c : cases) {
        Clear(kWhite);
        EXPECT_TRUE(PatBlt(dc_, 0, 0, 16, 16, c.rop));
        EXPECT_EQ(CountColor(r, kRed), c.red) << std::hex << c.rop;
        EXPECT_EQ(CountColor(r, kBlue), c.blue) << std::hex << c.rop;
        EXPECT_EQ(CountColor(r, kWhite), c.white) << std::hex << c.rop;
        EXPECT_EQ(CountOutside(r), 0) << std::hex << c.rop;
    }
    Clear(kWhite);
    PatBlt(dc_, 0, 0, 16, 16, PATINVERT);
    EXPECT_EQ(CountColor(r, RGB(0, 255, 255)), 60);
    EXPECT_EQ(CountColor(r, RGB(255, 255, 0)), 196);
    // PATINVERT twice gives the screen back: how outlines are drawn and erased.
    Clear(kWhite);
    PatBlt(dc_, 2, 2, 10, 1, PATINVERT);
    PatBlt(dc_, 2, 2, 10, 1, PATINVERT);
    EXPECT_EQ(CountNot(RECT{0, 0, kW, kH}, kWhite), 0);
    SelectObject(dc_, GetStockObject(WHITE_BRUSH));
    DeleteObject(hatch);
}

TEST_F(CanvasTest, RegionsAreFilledFramedPaintedAndInverted) {
    // An L: a 20 x 10 bar with a 10 x 10 block under its left half.
    HRGN l = CreateRectRgn(10, 10, 30, 20);
    HRGN foot = CreateRectRgn(10, 20, 20, 30);
    CombineRgn(l, l, foot, RGN_OR);
    HBRUSH red = CreateSolidBrush(kRed);
    const int area = 20 * 10 + 10 * 10;

    EXPECT_TRUE(FillRgn(dc_, l, red));
    EXPECT_EQ(CountColor(RECT{0, 0, kW, kH}, kRed), area);
    EXPECT_EQ(GetPixel(dc_, 25, 25), kWhite);

    EXPECT_TRUE(InvertRgn(dc_, l));
    EXPECT_EQ(CountColor(RECT{0, 0, kW, kH}, RGB(0, 255, 255)), area);
    EXPECT_TRUE(InvertRgn(dc_, l));
    EXPECT_EQ(CountColor(RECT{0, 0, kW, kH}, kRed), area);

    Clear(kWhite);
    EXPECT_TRUE(FrameRgn(dc_, l, red, 1, 1));
    // The pixels of the L with a side outside it.
    EXPECT_EQ(CountColor(RECT{0, 0, kW, kH}, kRed), 20 + 10 + 8 + 19 + 9 + 9);
    EXPECT_EQ(GetPixel(dc_, 15, 15), kWhite);
    EXPECT_EQ(GetPixel(dc_, 10, 29), kRed);

    Clear(kWhite);
    SelectObject(dc_, red);
    EXPECT_TRUE(PaintRgn(dc_, l));
    EXPECT_EQ(CountColor(RECT{0, 0, kW, kH}, kRed), area);
    SelectObject(dc_, GetStockObject(WHITE_BRUSH));

    // Selected as the clip, it limits what is drawn.
    Clear(kWhite);
    EXPECT_EQ(SelectClipRgn(dc_, l), COMPLEXREGION);
    PatBlt(dc_, 0, 0, kW, kH, BLACKNESS);
    EXPECT_EQ(CountColor(RECT{0, 0, kW, kH}, kBlack), area);
    SelectClipRgn(dc_, 0);
    DeleteObject(red);
    DeleteObject(l);
    DeleteObject(foot);
}

class ScrollDCTest : public CanvasTest {
protected:
    // Row y is coloured by y, so a moved row shows where it came from.
    void Stripes() {
        for (int y = 0; y < kH; ++y) {
            HBRUSH b = CreateSolidBrush(RGB(y, 100, 200));
            RECT r{0, y, kW, y + 1};
            FillRect(dc_, &r, b);
            DeleteObject(b);
        }
    }
    COLORREF Row(int y) const { return RGB(y, 100, 200); }
};

TEST_F(ScrollDCTest, PixelsMoveInsideTheClipAndTheUncoveredStripIsReported) {
    struct Case {
        int dx;
        int dy;
        RECT scroll;
        RECT expectUpdate;
    };
    const Case cases[] = {
        {0, -5, {10, 10, 50, 60}, {10, 55, 50, 60}},  // up: the bottom strip is uncovered
        {0, 7, {10, 10, 50, 60}, {10, 10, 50, 17}},   // down: the top strip
        {-4, 0, {10, 10, 50, 60}, {46, 10, 50, 60}},  // left: the right strip
        {0, 80, {10, 10, 50, 60}, {10, 10, 50, 60}},  // farther than the area: all of it
    };
    for (const Case& c : cases) {
        Stripes();
        HRGN upd = CreateRectRgn(0, 0, 0, 0);
        RECT box{};
        EXPECT_TRUE(ScrollDC(dc_, c.dx, c.dy, &c.scroll, &c.scroll, upd, &box));
        EXPECT_EQ(box.left, c.expectUpdate.left) << c.dy;
        EXPECT_EQ(box.top, c.expectUpdate.top) << c.dy;
        EXPECT_EQ(box.right, c.expectUpdate.right) << c.dy;
        EXPECT_EQ(box.bottom, c.expectUpdate.bottom) << c.dy;
        RECT rb;
        EXPECT_EQ(GetRgnBox(upd, &rb), SIMPLEREGION);
        EXPECT_EQ(rb.top, c.expectUpdate.top);
        // Moved rows inside, untouched rows outside the area.
        if (c.dx == 0 && c.dy == -5) {
            EXPECT_EQ(GetPixel(dc_, 20, 10), Row(15));
            EXPECT_EQ(GetPixel(dc_, 20, 54), Row(59));
            EXPECT_EQ(GetPixel(dc_, 20, 55), Row(55));  // uncovered: left as it was
        }
        if (c.dy == 7) {
            EXPECT_EQ(GetPixel(dc_, 20, 59), Row(52));
        }
        EXPECT_EQ(GetPixel(dc_, 5, 30), Row(30));
        EXPECT_EQ(GetPixel(dc_, 20, 5), Row(5));
        EXPECT_EQ(GetPixel(dc_, 20, 65), Row(65));
        DeleteObject(upd);
    }
}

TEST_F(ScrollDCTest, HiddenSourcePixelsBecomePartOfTheUpdate) {
    Stripes();
    // Rows 30 to 40 cannot be drawn: what would come from them must be painted.
    ExcludeClipRect(dc_, 0, 30, kW, 40);
    RECT area{0, 0, kW, kH};
    HRGN upd = CreateRectRgn(0, 0, 0, 0);
    EXPECT_TRUE(ScrollDC(dc_, 0, -10, &area, &area, upd, nullptr));
    EXPECT_TRUE(PtInRegion(upd, 5, 75));   // uncovered at the bottom
    EXPECT_TRUE(PtInRegion(upd, 5, 25));   // its source was hidden
    EXPECT_FALSE(PtInRegion(upd, 5, 35));  // cannot be seen: nothing to paint
    EXPECT_FALSE(PtInRegion(upd, 5, 10));
    SelectClipRgn(dc_, 0);
    EXPECT_EQ(GetPixel(dc_, 5, 10), Row(20));
    EXPECT_EQ(GetPixel(dc_, 5, 35), Row(35));  // under the exclusion: unchanged
    DeleteObject(upd);

    // A clip rectangle smaller than the area: only it changes.
    Stripes();
    RECT clip{0, 0, kW, 20};
    EXPECT_TRUE(ScrollDC(dc_, 0, -10, &area, &clip, 0, nullptr));
    EXPECT_EQ(GetPixel(dc_, 5, 19), Row(29));
    EXPECT_EQ(GetPixel(dc_, 5, 25), Row(25));
    EXPECT_FALSE(ScrollDC(0, 0, 1, &area, &area, 0, nullptr));
}

}  // namespace
