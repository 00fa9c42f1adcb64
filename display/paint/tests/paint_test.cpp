// The paint context, pane geometry, cell display attributes, cell texts and
// a painted pane checked pixel by pixel on the headless screen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "calc/engine/fndispatch.h"
#include "display/fonts.h"
#include "display/paint/cellattrs.h"
#include "display/paint/celltext.h"
#include "display/paint/fixed.h"
#include "display/paint/geometry.h"
#include "display/paint/paintctx.h"
#include "display/paint/panepaint.h"
#include "model/attrs/rowheights.h"
#include "model/cells/entry.h"
#include "model/cells/modelhooks.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"
#include "platform/screen/screen.h"
#include "platform/screen/testapi.h"
#include "testsupport/font_fixture.h"

namespace {

// ---- fixed point ----

TEST(FixedPointTest, DivisionsAndProductsKeepTheirSignsAndLimits) {
    struct Case {
        int32_t a;
        int16_t b;
        int32_t div;
    };
    // Quotients lose their fraction toward zero: -7 / 2 gives -3, not -4. A zero divisor answers
    // 65536 whatever the sign of the dividend, except that 0 / 0 is 0.
    const Case cases[] = {
        {-7, 2, -3}, {7, -2, -3}, {0, 5, 0}, {12345, 0, 65536}, {-12345, 0, 65536}, {0, 0, 0},
        {0x7FFFFFFF, 1, 0x7FFFFFFF}, {100000, 3, 33333}, {-100000, -3, 33333},
    };
    for (const Case& c : cases) EXPECT_EQ(DivFix(c.a, c.b), c.div) << c.a << " / " << c.b;
    // Ratios are 16.16 fixed point: 65536 / 3 is 21845.33, cut to 21845, and -1 / 2 is -32768.
    EXPECT_EQ(FixRatio(1, 3), 21845);
    EXPECT_EQ(FixRatio(-1, 2), -32768);
    EXPECT_EQ(MulFix(100000, -3), -300000);
    EXPECT_EQ(MulFix(0x40000000, 4), 0);   // only the low 32 bits are kept
}

// ---- the paint context ----

TEST(PaintColourTest, ColourWordsAndTables) {
    EXPECT_EQ(PaintColorRgb(0), RGB(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(PaintColorRgb(95), RGB(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(PaintColorRgb(255), RGB(0, 0, 0));
    EXPECT_EQ(PaintColorRgb(129), RGB(0xFF, 0, 0));
    // Dimming takes white from 0xFF to 0xBF in each channel, about three quarters.
    EXPECT_EQ(PaintColorWordRgb(static_cast<ColorWord>(kColorDim)), RGB(0xBF, 0xBF, 0xBF));
    EXPECT_EQ(ColorIndex4ToPalette(2), 129);
    // The way back from a colour to an index lands on the same 129 that gave pure red above.
    EXPECT_EQ(PaletteNearestRgb(RGB(0xFF, 0, 0)), 129);
}

TEST(PaintColourTest, OutlineLinesOfEveryStyleUseAPatternOfTheTable) {
    EXPECT_EQ(OutlinePatternIndex(0, false), 0);   // style 0 draws nothing
    for (int style = 1; style < 8; ++style) {
        for (bool vertical : {false, true}) {
            // Indices count from 1, as 0 stands for no line. Those up to 7 are for horizontal
            // lines and those above 7 for vertical ones.
            int index = OutlinePatternIndex(style, vertical);
            EXPECT_GE(index, 1) << style;
            EXPECT_LE(index, kLinePatternCount) << style;
            EXPECT_EQ(index > 7, vertical) << style;
        }
    }
    EXPECT_EQ(OutlinePatternIndex(3, false), 6);
    EXPECT_EQ(OutlinePatternIndex(6, true), 8);
    EXPECT_EQ(OutlinePatternIndex(7, false), 7);
}

// Gives each test a white bitmap of 128 by 64 pixels bound to the paint context. The context and
// its attributes are shared state outside the fixture, so SetUp resets the attributes and tests
// change them through PaintAttrs().
class CanvasFixture : public ::testing::Test {
protected:
    static constexpr int kW = 128, kH = 64;
    void SetUp() override {
        screen_ = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
        dc_ = CreateCompatibleDC(0);
        // The bitmap is made for the screen and not for dc_, since a new memory DC holds a
        // monochrome bitmap and would yield another one without colours.
        bmp_ = CreateCompatibleBitmap(screen_, kW, kH);
        // The former bitmap is kept because TearDown must select it back before bmp_ can be
        // deleted.
        old_ = SelectObject(dc_, bmp_);
        ASSERT_EQ(PaintContextBind(dc_, kDeviceSheetWindow), kErrOk);
        PaintAttrs() = DrawAttrs{};
        // Both colours are white and the pattern paints the background colour, so the fill below
        // clears the whole canvas.
        PaintAttrs().fillColour = PaintAttrs().fillBackground = kPaletteWhite;
        PaintAttrs().pattern = kPatternBackground;
        PaintClipRequest(0, 0, kW, kH);
        PaintRectFill(0, 0, kW, kH);
    }
    void TearDown() override {
        // The context lets go of dc_ before the DC is taken apart.
        PaintContextRelease();
        SelectObject(dc_, old_);
        DeleteObject(bmp_);
        DeleteDC(dc_);
        DeleteDC(screen_);
    }
    // Right and bottom are exclusive, as usual for a RECT, so {0, 0, 8, 8} covers 64 pixels. The
    // fills take a width and height instead: PaintRectFill(8, 0, 8, 8) matches {8, 0, 16, 8}.
    int Count(RECT r, COLORREF c) const {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += GetPixel(dc_, x, y) == c;
        return n;
    }
    HDC screen_ = 0, dc_ = 0;
    HBITMAP bmp_ = 0;
    HGDIOBJ old_ = 0;
};

TEST_F(CanvasFixture, FillsFollowTheirPatternAndNothingIsDrawnWithoutAFill) {
    DrawAttrs& a = PaintAttrs();
    a.fillColour = 129;
    a.fillBackground = 168;
    a.pattern = kPatternHollow;
    PaintRectFill(0, 0, 8, 8);
    // A hollow fill leaves the white canvas as it was, so the solid fill below can use the same
    // square.
    EXPECT_EQ(Count({0, 0, 8, 8}, RGB(255, 255, 255)), 64);
    a.pattern = kPatternSolid;
    PaintRectFill(0, 0, 8, 8);
    EXPECT_EQ(Count({0, 0, 8, 8}, RGB(255, 0, 0)), 64);
    // The background pattern ignores the red fill colour and paints palette entry 168, blue.
    a.pattern = kPatternBackground;
    PaintRectFill(8, 0, 8, 8);
    EXPECT_EQ(Count({8, 0, 16, 8}, RGB(0, 0, 0xFF)), 64);
    a.pattern = 27;   // checkerboard: half each
    PaintRectFill(16, 0, 8, 8);
    EXPECT_EQ(Count({16, 0, 24, 8}, RGB(255, 0, 0)), 32);
    // Even with a solid pattern, a fill colour of none leaves its square untouched.
    a.fillColour = kColorNone;
    a.pattern = kPatternSolid;
    PaintRectFill(24, 0, 8, 8);
    EXPECT_EQ(Count({24, 0, 32, 8}, RGB(255, 255, 255)), 64);
}

TEST_F(CanvasFixture, GradientRunsFromBackgroundOnTheLeftToTheFillColourOnTheRight) {
    DrawAttrs& a = PaintAttrs();
    Paint().gradientEnabled = 1;
    a.fillColour = 255;
    a.fillBackground = kPaletteWhite;
    a.pattern = 60;
    PaintRectFill(0, 0, 64, 8);
    // The ends are checked exactly, no black in the two left columns and 2 * 8 = 16 black pixels
    // in the two right ones. Between them only the halves are compared, which leaves the dither
    // free.
    EXPECT_EQ(Count({0, 0, 2, 8}, RGB(0, 0, 0)), 0);
    EXPECT_EQ(Count({62, 0, 64, 8}, RGB(0, 0, 0)), 16);
    EXPECT_GT(Count({32, 0, 64, 8}, RGB(0, 0, 0)), Count({0, 0, 32, 8}, RGB(0, 0, 0)));
}

TEST_F(CanvasFixture, LinesOfStyleZeroDrawNothingAndXorLinesUndoThemselves) {
    DrawAttrs& a = PaintAttrs();
    a.lineColour = 255;
    a.lineStyle = 0;
    // The arguments run row before column: this line lies in pixel row 5 from x 0 to 50, which is
    // why the counts look at {0, 5, 50, 6}.
    PaintLine(5, 0, 5, 50);
    EXPECT_EQ(Count({0, 5, 50, 6}, RGB(0, 0, 0)), 0);
    a.lineStyle = 1;
    a.lineColour = static_cast<ColorWord>(kPaletteRed | kColorXor);
    PaintLine(5, 0, 5, 50);
    // The first XOR line must change all 50 pixels, and the same line drawn again must bring back
    // all 50 white ones.
    EXPECT_EQ(Count({0, 5, 50, 6}, RGB(255, 255, 255)), 0);
    PaintLine(5, 0, 5, 50);
    EXPECT_EQ(Count({0, 5, 50, 6}, RGB(255, 255, 255)), 50);
    // Outline feedback of a solid line uses a valid dash pattern.
    a.lineColour = 255;
    Paint().outlineFeedback = true;
    PaintLine(10, 0, 10, 64);
    Paint().outlineFeedback = false;
    int dark = Count({0, 10, 64, 11}, RGB(0, 0, 0));
    // Some pixels dark but fewer than 64 means the line came out dashed.
    EXPECT_GT(dark, 0);
    EXPECT_LT(dark, 64);
}

// ---- geometry ----

class GeometryTest : public testsupport::FontTableFixture {
protected:
    PaneGeometry Pane(int width, int height) {
        PaneGeometry g;
        g.pane = RECT{0, 0, width, height};
        // Sets every column to 9 characters, which is 72 pixels at zoom 100, or 8 pixels a
        // character.
        std::memset(widths_, 9, sizeof widths_);
        // The geometry points at the fixture's array, so a test can change widths_ after this call
        // and g sees it.
        g.widths = widths_;
        return g;
    }
    uint8_t widths_[256];
};

TEST_F(GeometryTest, WidthsInCharactersBecomePixelsAtTheZoom) {
    PaneGeometry g = Pane(640, 400);
    widths_[3] = 0;
    widths_[4] = 20;
    struct Case {
        int column, zoom, pixels;
    };
    // Column 4 has 20 characters, so 20 * 8 = 160 pixels. Columns 256 and -1 lie outside the table
    // and get the standard 9 characters.
    const Case cases[] = {{0, 100, 72}, {3, 100, 0}, {4, 100, 160}, {0, 200, 144}, {0, 50, 36}, {256, 100, 72}, {-1, 100, 72}};
    for (const Case& c : cases) {
        g.zoom = c.zoom;
        EXPECT_EQ(ColWidthPixels(g, c.column), c.pixels) << c.column << " at " << c.zoom;
    }
    g.zoom = 100;
    EXPECT_EQ(ColSpanChars(g, 2, 5), 9 + 0 + 20);
    // A span taken backwards is the same sum with its sign turned.
    EXPECT_EQ(ColSpanChars(g, 5, 2), -29);
    g.sheet = 256;
    // The table holds 0 for column 3, so the 9 shows that it is not consulted for sheet 256.
    EXPECT_EQ(ColWidthChars(g, 3), 9);
}

TEST_F(GeometryTest, RowHeightsScaleWithZoomAndResolution) {
    PaneGeometry g = Pane(640, 400);
    // 96 pixels an inch over 72 points an inch is 1.33 pixels a point.
    EXPECT_EQ(PanePixelsPer100Points(g), 133);
    ASSERT_EQ(RowHeightSet(0, 4, 12, 9), kErrOk);
    // 12 points at 133 pixels per 100 come to 15.96, shown as 16.
    EXPECT_EQ(RowHeightPixels(g, 4), 16);
    ASSERT_EQ(RowHeightSet(0, 5, 0, 0), kErrOk);
    // A row of height 0 still takes one pixel.
    EXPECT_EQ(RowHeightPixels(g, 5), 1);
    int standard = RowHeightPixels(g, 0);
    // The end row is left out: from 5 back to 3 the span holds row 3, of standard height, and row
    // 4 with its 16 pixels.
    EXPECT_EQ(RowSpanPixels(g, 5, 3), -(standard + 16));
    // The span runs past row 8191, the last of the sheet, and the rows beyond count with the
    // standard height.
    EXPECT_EQ(RowSpanHeight(0, 8190, 8200), 10 * RowHeight(0, 0));
}

TEST_F(GeometryTest, LayoutListsTheVisibleColumnsAndRowsAfterTheTitles) {
    PaneGeometry g = Pane(400, 200);
    widths_[6] = 0;
    g.leftColumn = 5;
    g.topRow = 10;
    g.titleColumns = 1;
    g.firstTitleColumn = 0;
    PaneLayout l;
    PaneLayoutCompute(g, &l);
    ASSERT_GE(l.columns.size(), 4u);
    // The title column comes first and the scrolled columns follow from leftColumn, so slot 1 is
    // column 5.
    EXPECT_EQ(l.columns[0], 0);
    EXPECT_EQ(l.columns[1], 5);
    // A hidden column keeps its slot with width 0, so slots after it still match their columns.
    EXPECT_EQ(l.colWidth[2], 0);   // hidden column 6
    EXPECT_EQ(l.scrollLeft, l.cells.left + 72);
    EXPECT_EQ(l.rows[0], 10);
    // The last row listed reaches the bottom edge or passes it, so a row only partly visible is
    // included.
    EXPECT_GE(l.rowY.back() + l.rowHeight.back(), l.cells.bottom);
    POINT edge{l.cells.right, l.cells.top};
    // The right edge is already outside, while the top left corner below is inside.
    EXPECT_FALSE(PanePointInCells(l, edge));
    POINT inside{l.cells.left, l.cells.top};
    EXPECT_TRUE(PanePointInCells(l, inside));
}

TEST_F(GeometryTest, AColumnRightOfThePaneBecomesItsRightmostWholeColumnSkippingHiddenOnes) {
    PaneGeometry g = Pane(400, 200);
    PaneLayout l;
    PaneLayoutCompute(g, &l);
    int cellWidth = l.cells.right - l.cells.left;   // 400 - 40 = 360: five columns of 72
    ASSERT_EQ(cellWidth, 360);
    PaneColumnsLayout(&g, 10);
    EXPECT_EQ(g.leftColumn, 6);   // columns 6..10 fill 360 pixels
    widths_[8] = 0;
    g.leftColumn = 0;
    PaneColumnsLayout(&g, 10);
    // With column 8 hidden, columns 5, 6, 7, 9 and 10 fill the 5 * 72 = 360 pixels.
    EXPECT_EQ(g.leftColumn, 5);
    PaneColumnsLayout(&g, 2);
    // Column 2 lies left of the pane, so it becomes the left column itself instead of the
    // rightmost.
    EXPECT_EQ(g.leftColumn, 2);
    PaneRowsLayout(&g, 100);
    // The layout is a snapshot and has to be computed again after g has moved.
    PaneLayoutCompute(g, &l);
    EXPECT_EQ(PaneRowSlot(l, 100) >= 0, true);
}

TEST_F(GeometryTest, HiddenColumnScansEndWhenNoColumnIsVisible) {
    PaneGeometry g = Pane(400, 200);
    std::memset(widths_, 0, sizeof widths_);
    // With nothing visible the scan ends and answers the column it started from.
    EXPECT_EQ(ColumnNextVisible(g, 10, 1, 0), 10);
    EXPECT_EQ(ColumnNextVisible(g, 10, -1, 4), 10);
    // This scan answers 256, one past the last column, where ColumnNextVisible gives back its
    // start.
    EXPECT_EQ(PaneNextVisibleCol(g, 10), 256);
    widths_[3] = 9;
    EXPECT_EQ(ColumnNextVisible(g, 10, 1, 0), 3);    // bounces at 255 and comes back
    EXPECT_EQ(ColumnNextVisible(g, 10, -1, 0), 3);
    EXPECT_EQ(ColumnNextVisible(g, 10, 1, 5), 10);   // 3 lies before the title limit
    widths_[200] = 9;
    // Column 200 is met on the way right, so the scan no longer turns back to 3.
    EXPECT_EQ(ColumnNextVisible(g, 10, 1, 0), 200);
    EXPECT_EQ(PaneNextVisibleCol(g, 10), 200);
}

// ---- cell display attributes ----

TEST(CellAttrsTest, StyleRecordsExpandToWhatTheScreenShows) {
    struct Case {
        const char* name;
        uint8_t rec[14];
        int hAlign, fill, pattern, left, right, top, bottom;
        bool runOn, red;
    };
    // Alignment and pattern sit from bit 2 up in bytes 5 and 4. In the borders case byte 10 holds
    // top in its low half and right in its high half, byte 11 holds left, and bottom comes from
    // byte 9, again from bit 2. Pattern 27 is kept, while 0 and 1 both show as 2.
    const Case cases[] = {
        {"default", {}, 0, -1, 2, 0, 0, 0, 0, false, false},
        {"right aligned", {0, 0, 0, 0, 0, 2 << 2}, kAlignRight, -1, 2, 0, 0, 0, 0, false, false},
        {"yellow fill", {0, 0, 0, 50, 1 | (1 << 2)}, 0, 50, 2, 0, 0, 0, 0, false, false},
        {"pattern 27", {0, 0, 0, 50, 1 | (27 << 2)}, 0, 50, 27, 0, 0, 0, 0, false, false},
        {"run on, negatives red", {0, 0, 0, 0, 0, 0, 0x0A}, 0, -1, 2, 0, 0, 0, 0, true, true},
        {"borders", {0, 0, 0, 0, 0, 0, 0, 0, 0, 3 << 2, 0x21, 0x02}, 0, -1, 2, 2, 2, 1, 3, false, false},
    };
    for (const Case& c : cases) {
        CellDisplay d;
        CellDisplayFromStyle(c.rec, &d);
        EXPECT_EQ(d.hAlign, c.hAlign) << c.name;
        EXPECT_EQ(d.fillColour, c.fill) << c.name;
        EXPECT_EQ(d.pattern, c.pattern) << c.name;
        EXPECT_EQ(d.border[kEdgeLeft], c.left) << c.name;
        EXPECT_EQ(d.border[kEdgeRight], c.right) << c.name;
        EXPECT_EQ(d.border[kEdgeTop], c.top) << c.name;
        EXPECT_EQ(d.border[kEdgeBottom], c.bottom) << c.name;
        EXPECT_EQ(d.runOn, c.runOn) << c.name;
        EXPECT_EQ(d.negativeRed, c.red) << c.name;
    }
}

TEST(CellAttrsTest, BordersBetweenNeighboursFollowTheirRanks) {
    struct Case {
        int ownStyle, ownColour, otherStyle, otherColour, style, colour;
    };
    // In the last two cases one side has style 0, no line, and the other side's line wins
    // whichever side it is on.
    const Case cases[] = {
        {3, 1, 2, 4, 2, 4},   // double (8) beats thick (7), in the neighbour's colour
        {2, 4, 3, 1, 2, 4},   // ... and from the other side
        {1, 0, 1, 2, 1, 0},   // equal thin: colour rank 32 beats 23
        {1, 2, 1, 0, 1, 0},   // ... the neighbour's on the other side
        {1, 5, 1, 5, 1, 5},   // a tie goes to the neighbour
        {0, 0, 1, 3, 1, 3},
        {6, 2, 0, 0, 6, 2},
    };
    for (const Case& c : cases) {
        int style = -1, colour = -1;
        BorderResolve(c.ownStyle, c.ownColour, c.otherStyle, c.otherColour, &style, &colour);
        EXPECT_EQ(style, c.style) << c.ownStyle << " vs " << c.otherStyle;
        EXPECT_EQ(colour, c.colour) << c.ownStyle << " vs " << c.otherStyle;
    }
    // Codes rank double above thick, so styles 2 and 3 trade places. Style 7 shares code 1 with
    // thin, which is why only styles 0 to 3 are tried on the way back.
    EXPECT_EQ(BorderCode(2), 3);
    EXPECT_EQ(BorderCode(3), 2);
    EXPECT_EQ(BorderCode(7), 1);
    for (int style : {0, 1, 2, 3}) EXPECT_EQ(BorderStyleOfCode(BorderCode(style)), style);
}

class AttrWordTest : public testsupport::FontTableFixture {};

TEST_F(AttrWordTest, TheDisplayWordPacksFontFillAndBordersAndUnpacksThem) {
    uint8_t rec[14] = {};
    rec[0] = 1 | kFontBoldBit;   // numbered font 2, bold
    rec[3] = 50;                 // yellow background
    rec[4] = 1 | (1 << 2);       // pattern 1: shade level 3
    rec[6] = 0x08 | 0x02;
    rec[10] = 0x21;              // top thin, right double
    rec[11] = 0x03;              // left thick
    uint32_t w = CellAttrWord(rec);
    // The low three bits hold the font counted from 0, so 1 is numbered font 2, and bit 3 is bold.
    EXPECT_EQ(w & 7, 1u);
    EXPECT_NE(w & (1u << 3), 0u);
    EXPECT_EQ((w >> 16) & 7, 6u);        // classic yellow
    EXPECT_EQ((w >> 19) & 3, 3u);
    EXPECT_NE(w & (1u << 23), 0u);
    EXPECT_NE(w & (1u << 15), 0u);
    // The fields hold border codes, not styles: the thick left edge, style 3, is stored as 2 and
    // the double right edge, style 2, as 3.
    EXPECT_EQ((w >> 24) & 3, 2u);        // thick
    EXPECT_EQ((w >> 26) & 3, 3u);        // double
    EXPECT_EQ((w >> 28) & 3, 1u);        // thin
    uint8_t back[14], second[14];
    FmtAttrsForCell(back, second, w);
    // The mask limits the comparison to the font number and its style bits.
    EXPECT_EQ(back[0] & 0x1F, rec[0]);
    EXPECT_EQ(back[3], 50);
    EXPECT_EQ(back[10], rec[10]);
    EXPECT_EQ(back[11] & 0x0F, rec[11]);
    // Row 8192 and column 256 are the first ones outside the sheet, and both give an empty word.
    EXPECT_EQ(CellAttrWordAt(3, 8192), 0u);
    EXPECT_EQ(CellAttrWordAt(256, 0), 0u);
}

}  // namespace
