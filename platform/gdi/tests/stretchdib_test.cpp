// Packed bitmaps stretched onto a DC, the stretching mode a DC keeps, and
// regions of polygons.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/tests/gdi_test_util.h"

namespace {

// A 2 x 2, 8-bit bottom-up DIB: the bottom row red, blue; the top row
// black, white.
struct SmallDib {
    // The palette follows the header directly, as in a packed DIB, which is what lets Info() pass
    // this off as a BITMAPINFO.
    struct {
        BITMAPINFOHEADER bmiHeader;
        RGBQUAD bmiColors[4];
    } info;
    // Palette indexes, each row padded to four bytes: 1, 2 is the bottom row and 0, 3 the top one.
    uint8_t bits[8] = {1, 2, 0, 0, 0, 3, 0, 0};
    SmallDib() {
        info.bmiHeader.biWidth = 2;
        info.bmiHeader.biHeight = 2;
        info.bmiHeader.biBitCount = 8;
        info.bmiHeader.biClrUsed = 4;
        // RGBQUAD lists blue, green, red, so {0, 0, 255, 0} is red and {255, 0, 0, 0} is blue.
        info.bmiColors[0] = RGBQUAD{0, 0, 0, 0};
        info.bmiColors[1] = RGBQUAD{0, 0, 255, 0};
        info.bmiColors[2] = RGBQUAD{255, 0, 0, 0};
        info.bmiColors[3] = RGBQUAD{255, 255, 255, 0};
    }
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(&info); }
};

using StretchDibTest = CanvasTest;

TEST_F(StretchDibTest, ABottomUpDibIsDrawnTopRowFirstAndStretchedByWholePixels) {
    SmallDib dib;
    // Two pixels over twenty make each source pixel a 10 x 10 block, hence the 100 red ones below.
    // The result is the number of source rows, not of rows drawn.
    EXPECT_EQ(StretchDIBits(dc_, 10, 10, 20, 20, 0, 0, 2, 2, dib.bits, dib.Info(), DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(GetPixel(dc_, 10, 10), kBlack);
    EXPECT_EQ(GetPixel(dc_, 29, 19), kWhite);
    EXPECT_EQ(GetPixel(dc_, 10, 20), kRed);
    EXPECT_EQ(GetPixel(dc_, 29, 29), kBlue);
    EXPECT_EQ(CountColor(RECT{10, 20, 20, 30}, kRed), 100);
    EXPECT_EQ(CountOutside(RECT{10, 10, 30, 30}), 0);
}

TEST_F(StretchDibTest, ASourceRectangleCountsItsRowsFromTheBottom) {
    SmallDib dib;
    // Row 0 from the bottom, column 1: blue only.
    EXPECT_EQ(StretchDIBits(dc_, 0, 0, 4, 4, 1, 0, 1, 1, dib.bits, dib.Info(), DIB_RGB_COLORS, SRCCOPY), 1);
    EXPECT_EQ(CountColor(RECT{0, 0, 4, 4}, kBlue), 16);
}

TEST_F(StretchDibTest, HeadersThatDescribeNoBitmapDrawNothing) {
    struct Case {
        const char* what;
        // Each entry breaks one header field of an otherwise good DIB, so a failure points at the
        // check for that field.
        void (*spoil)(BITMAPINFOHEADER&);
    } cases[] = {
        {"short header", [](BITMAPINFOHEADER& h) { h.biSize = 12; }},
        {"two planes", [](BITMAPINFOHEADER& h) { h.biPlanes = 2; }},
        {"compressed", [](BITMAPINFOHEADER& h) { h.biCompression = 1; }},
        {"odd depth", [](BITMAPINFOHEADER& h) { h.biBitCount = 7; }},
        {"more colours than the depth has", [](BITMAPINFOHEADER& h) { h.biClrUsed = 300; }},
        {"no width", [](BITMAPINFOHEADER& h) { h.biWidth = 0; }},
    };
    for (const Case& c : cases) {
        SmallDib dib;
        c.spoil(dib.info.bmiHeader);
        EXPECT_EQ(StretchDIBits(dc_, 0, 0, 8, 8, 0, 0, 2, 2, dib.bits, dib.Info(), DIB_RGB_COLORS, SRCCOPY), 0)
            << c.what;
        // An empty rectangle leaves the whole canvas outside it, so this checks that no pixel
        // changed.
        EXPECT_EQ(CountOutside(RECT{0, 0, 0, 0}), 0) << c.what;
    }
}

TEST_F(StretchDibTest, TheColourAndBitSizesOfAHeaderAreThoseOfItsRows) {
    BITMAPINFOHEADER h;
    h.biWidth = 3;
    // A negative height marks a top-down DIB; the sizes below use its absolute value.
    h.biHeight = -5;
    h.biBitCount = 4;
    EXPECT_EQ(DibColorCount(&h), 16);
    // Rows are padded to 32 bits: 3 pixels of 4 bits are 12 bits, so 4 bytes a row and 20 in all.
    // At 24 bits the 9 bytes become 12, so 60.
    EXPECT_EQ(DibBitsBytes(&h), 4 * 5);
    h.biBitCount = 24;
    EXPECT_EQ(DibColorCount(&h), 0);
    EXPECT_EQ(DibBitsBytes(&h), 12 * 5);
}

TEST_F(StretchDibTest, TheStretchingModeIsKeptPerDcAndSavedWithIt) {
    EXPECT_EQ(GetStretchBltMode(dc_), BLACKONWHITE);
    // The setter returns the mode it replaces, and 0 when it refuses a mode or a DC, as at the end
    // of this test.
    EXPECT_EQ(SetStretchBltMode(dc_, STRETCH_DELETESCANS), BLACKONWHITE);
    int saved = SaveDC(dc_);
    SetStretchBltMode(dc_, STRETCH_ORSCANS);
    RestoreDC(dc_, saved);
    // STRETCH_DELETESCANS and COLORONCOLOR are two names for one value, so this is the mode set
    // before SaveDC.
    EXPECT_EQ(GetStretchBltMode(dc_), COLORONCOLOR);
    EXPECT_EQ(SetStretchBltMode(dc_, 9), 0);
    EXPECT_EQ(SetStretchBltMode(0, 1), 0);
}

TEST(PolygonRgn, ARegionHoldsThePixelsWhoseCentresThePolygonCovers) {
    POINT square[] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
    HRGN r = CreatePolygonRgn(square, 4, ALTERNATE);
    ASSERT_NE(r, 0);
    RECT box{};
    EXPECT_EQ(GetRgnBox(r, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.top, 10);
    EXPECT_EQ(box.right, 20);
    EXPECT_EQ(box.bottom, 20);
    DeleteObject(r);

    POINT triangle[] = {{0, 0}, {10, 0}, {0, 10}};
    r = CreatePolygonRgn(triangle, 3, WINDING);
    EXPECT_TRUE(PtInRegion(r, 0, 0));
    // The slanted edge is x + y = 10. Pixel (4, 4) has its centre at 4.5 + 4.5 = 9, inside; (5, 5)
    // has it at 11, outside.
    EXPECT_TRUE(PtInRegion(r, 4, 4));
    EXPECT_FALSE(PtInRegion(r, 5, 5));
    EXPECT_FALSE(PtInRegion(r, 9, 9));
    DeleteObject(r);
}

TEST(PolygonRgn, TheFillModeDecidesWhetherAnOverlapIsAHole) {
    // A five-pointed star drawn in one stroke: its centre is wound twice.
    POINT star[] = {{50, 0}, {79, 90}, {2, 35}, {98, 35}, {21, 90}};
    HRGN alternate = CreatePolygonRgn(star, 5, ALTERNATE);
    HRGN winding = CreatePolygonRgn(star, 5, WINDING);
    // The centre is wound twice: an even count is outside under ALTERNATE, while any count but
    // zero is inside under WINDING. The tip at (50, 10) is wound once, so it is inside in both
    // modes.
    EXPECT_FALSE(PtInRegion(alternate, 50, 50));
    EXPECT_TRUE(PtInRegion(winding, 50, 50));
    EXPECT_TRUE(PtInRegion(alternate, 50, 10));
    DeleteObject(alternate);
    DeleteObject(winding);
}

TEST(PolygonRgn, TooFewPointsOrAnUnknownModeMakeNoRegion) {
    // Three points in spite of the name: the first call passes a count of 2, and the last needs a
    // full triangle so that only the mode 0 can be at fault.
    POINT two[] = {{0, 0}, {5, 5}, {0, 5}};
    EXPECT_EQ(CreatePolygonRgn(two, 2, ALTERNATE), 0);
    EXPECT_EQ(CreatePolygonRgn(nullptr, 3, ALTERNATE), 0);
    EXPECT_EQ(CreatePolygonRgn(two, 3, 0), 0);
}

}  // namespace
