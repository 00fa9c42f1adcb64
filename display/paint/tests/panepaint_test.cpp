// A pane painted on the headless screen: frame, labels running on over
// empty neighbours, right-aligned numbers, asterisks, fills, borders and
// the cell pointer's box; scrolling by one row; the area a change
// invalidates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "calc/engine/fndispatch.h"
#include "display/fonts.h"
#include "display/paint/cellattrs.h"
#include "display/paint/celltext.h"
#include "display/paint/fitwidth.h"
#include "display/paint/geometry.h"
#include "display/paint/paintctx.h"
#include "display/paint/panepaint.h"
#include "display/paint/richtext.h"
#include "model/attrs/attrs.h"
#include "model/attrs/rowheights.h"
#include "model/attrs/fonttable.h"
#include "model/cells/entry.h"
#include "model/numbers/numfmt.h"
#include "model/cells/modelhooks.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"
#include "platform/screen/screen.h"
#include "platform/screen/testapi.h"
#include "testsupport/font_fixture.h"

namespace {

constexpr uint32_t kWhitePx = 0xFFFFFF;

class PanePaintTest : public testsupport::FontTableFixture {
protected:
    void SetUp() override {
        FontTableFixture::SetUp();
        FnDispatchInit();
        g_calcModel = ModelCalcServices();
        if (!ScreenIsOpen()) {
            ASSERT_TRUE(ScreenOpen(kW, kH));
        }
        dc_ = GdiCreateSurfaceDC(ScreenSurface(), POINT{0, 0}, RECT{0, 0, ScreenWidth(), ScreenHeight()});
        ASSERT_NE(dc_, 0);
        std::memset(widths_, 9, sizeof widths_);
        g_.pane = RECT{0, 0, kW, kH};
        g_.widths = widths_;
        g_.pointerColumn = 0;
        g_.pointerRow = 0;
    }
    void TearDown() override {
        PaintContextRelease();
        FontReleaseCurrent();
        GdiDeleteSurfaceDC(dc_);
        FontStockFree();
        FontTableFixture::TearDown();
    }
    void Enter(int column, int row, const char* text) {
        ASSERT_EQ(CellEnterTyped(AddrMake(column, row, 0), text), 0) << text;
    }
    RECT Cell(int column, int row) {
        PaneLayout l;
        PaneLayoutCompute(g_, &l);
        RECT r{0, 0, 0, 0};
        EXPECT_TRUE(PaneCellRect(l, column, row, &r));
        return r;
    }
    // Dark pixels (text, lines) inside r.
    int Dark(RECT r) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                uint32_t p = HeadlessPixel(x, y);
                n += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 0x60;
            }
        return n;
    }
    void PaintAll() { PanePaint(dc_, g_, RECT{0, 0, kW, kH}); }

    static constexpr int kW = 640, kH = 400;
    HDC dc_ = 0;
    uint8_t widths_[256];
    PaneGeometry g_;
};

TEST_F(PanePaintTest, APaneShowsFrameNumbersLabelsAsterisksAndThePointer) {
    Enter(0, 0, "A label running on");
    Enter(1, 2, "1234");
    Enter(2, 3, "123456789012345");   // too wide for 9 characters
    Enter(0, 5, "\"right");
    Enter(2, 5, "next");              // stops nothing: B6 is empty
    RangeRecord yellow = RangeMake(AddrMake(4, 6, 0), AddrMake(4, 6, 0));
    uint8_t fill[14] = {};
    fill[3] = 50;
    fill[4] = 1 | (1 << 2);
    fill[9] = 3 << 2;   // thick bottom border
    uint8_t keep[14] = {};
    ASSERT_EQ(RangeSetStyle(yellow, fill, keep), kErrOk);
    RangeRecord fixed = RangeMake(AddrMake(2, 3, 0), AddrMake(2, 3, 0));
    ASSERT_EQ(RangeSetAttr(fixed, 0x7F, 0x02), kErrOk);
    PaintAll();
    ASSERT_TRUE(HeadlessWritePng("/tmp/dpaint_pane.png"));

    PaneLayout l;
    PaneLayoutCompute(g_, &l);
    // Column letters and row numbers in the frame.
    RECT a1 = Cell(0, 0), b1 = Cell(1, 0), c1 = Cell(2, 0);
    EXPECT_GT(Dark(RECT{b1.left + 2, l.pane.top, b1.right - 2, l.cells.top - 1}), 5) << "letter B";
    RECT a3 = Cell(0, 2);
    EXPECT_GT(Dark(RECT{l.pane.left, a3.top + 2, l.cells.left - 2, a3.bottom - 2}), 5) << "row number 3";
    // The pointer's letter and number (A and 1) are sunk in a darker face.
    uint32_t face = HeadlessPixel(b1.left + 3, l.pane.top + 2) & 0xFFFFFF;
    EXPECT_NE(HeadlessPixel(a1.left + 3, l.pane.top + 2) & 0xFFFFFF, face) << "letter A";
    EXPECT_NE(HeadlessPixel(l.pane.left + 3, a1.top + 3) & 0xFFFFFF, face) << "row number 1";
    EXPECT_GT(Dark(RECT{a1.left + 2, l.pane.top, a1.right - 2, l.cells.top - 1}), 5) << "letter A is still there";
    // The label runs over the empty B1 (and C1 when it needs it).
    EXPECT_GT(Dark(RECT{b1.left + 1, b1.top + 1, b1.right - 1, b1.bottom - 1}), 10);
    (void)c1;
    // The number is right-aligned: ink in the right half only.
    RECT b3 = Cell(1, 2);
    int mid = (b3.left + b3.right) / 2;
    EXPECT_EQ(Dark(RECT{b3.left, b3.top + 1, b3.left + 10, b3.bottom - 1}), 0);
    EXPECT_GT(Dark(RECT{mid, b3.top + 1, b3.right - 1, b3.bottom - 1}), 10);
    // Asterisks over the whole cell, nothing running into D4.
    RECT c4 = Cell(2, 3), d4 = Cell(3, 3);
    EXPECT_GT(Dark(RECT{c4.left, c4.top + 1, mid - b3.left + c4.left, c4.bottom - 1}), 5);
    EXPECT_GT(Dark(RECT{(c4.left + c4.right) / 2, c4.top + 1, c4.right - 1, c4.bottom - 1}), 5);
    EXPECT_EQ(Dark(RECT{d4.left + 1, d4.top + 1, d4.right - 1, d4.bottom - 1}), 0);
    // The fill and the thick bottom border.
    RECT e7 = Cell(4, 6);
    EXPECT_EQ(HeadlessPixel(e7.left + 5, e7.top + 3), 0xFFFF00u);
    EXPECT_EQ(HeadlessPixel(e7.left + 5, e7.bottom - 1), 0u);
    EXPECT_EQ(HeadlessPixel(e7.left + 5, e7.bottom - 2), 0u);
    // The pointer's box around A1, and white inside it.
    EXPECT_EQ(HeadlessPixel(a1.left, (a1.top + a1.bottom) / 2), 0u);
    EXPECT_EQ(HeadlessPixel(a1.right, (a1.top + a1.bottom) / 2), 0u);
    EXPECT_EQ(HeadlessPixel(a1.left + 3, a1.bottom - 3), kWhitePx);
    // A cell nobody wrote stays white inside its grid lines.
    RECT f10 = Cell(5, 9);
    EXPECT_EQ(Dark(RECT{f10.left + 1, f10.top + 1, f10.right - 1, f10.bottom - 1}), 0);
}

TEST_F(PanePaintTest, NumbersFitOrBecomeAsterisksInPixels) {
    PaintContextBind(dc_, kDeviceSheetWindow);
    const FontMetricsCache* m = FontCacheSelect(0, 133);
    struct Case {
        const char* text;
        int kind, width;
        bool stars;
    };
    const Case cases[] = {
        {"12", kTextNumberRight, 72, false},
        {"123456789012345", kTextNumberRight, 72, true},
        {"*", kTextNumberLeft, 72, true},
        {"1.5", kTextNumberCentre, 10, true},
    };
    for (const Case& c : cases) {
        char text[64];
        std::strcpy(text, c.text);
        int n = static_cast<int>(std::strlen(text));
        int x = TextLayoutPrepare(m, c.kind, 100, c.width, text, &n, sizeof text);
        EXPECT_EQ(text[0] == '*', c.stars) << c.text;
        EXPECT_GE(x, 100) << c.text;
        EXPECT_LE(x + TextWidth(m, text, n), 100 + c.width) << c.text;
    }
    char text[64] = "12";
    int n = 2;
    int x = TextLayoutPrepare(m, kTextNumberRight, 100, 72, text, &n, sizeof text);
    EXPECT_EQ(x + TextWidth(m, text, n), 100 + 72 - 2);   // right-aligned
}

// A proportional font's digits are wider than the character unit the
// formats count in: General gives up decimals until the pixels hold the
// text, where a fixed number of decimals becomes asterisks.
TEST_F(PanePaintTest, GeneralNumbersGiveUpDecimalsToFitThePixels) {
    PaintContextBind(dc_, kDeviceSheetWindow);
    const FontMetricsCache* m = FontCacheSelect(0, 133);
    struct Case {
        const char* typed;
        uint8_t format;      // 0xFF: the default (General)
        const char* shown;   // with room for one pixel less than "4666.667"
    };
    const Case cases[] = {
        {"4666.66666666667", 0xFF, "4666.67"},
        {"4666.66666666667", 0x03, "*"},   // fixed, three decimals
        {"12", 0xFF, "12"},
    };
    int room = TextWidth(m, "4666.667", 8) - 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Enter(1, 4, c.typed);
        CellAddr a = AddrMake(1, 4, 0);
        if (c.format != 0xFF) {
            ASSERT_EQ(RangeSetAttr(RangeMake(a, a), 0x7F, c.format), kErrOk);
        }
        CellText t;
        ASSERT_TRUE(CellTextGet(a, 9, 0, &t, m, room));
        EXPECT_EQ(std::string(t.text).substr(0, std::strlen(c.shown)), c.shown);
        if (t.text[0] != '*') {
            EXPECT_LE(TextWidth(m, t.text, t.length), room);
        }
        ASSERT_EQ(RangeSetAttr(RangeMake(a, a), 0x7F, 0x7F), kErrOk);
    }
}

TEST_F(PanePaintTest, ScrollingOneRowMovesThePixelsAndPaintsOnlyTheNewRow) {
    for (int r = 0; r < 40; ++r) Enter(1, r, std::to_string(r + 1).c_str());
    PaintAll();
    PaneGeometry after = g_;
    after.topRow = 1;
    RECT painted;
    PaneScrollPaint(dc_, g_, after, &painted);
    PaneLayout l;
    PaneLayoutCompute(after, &l);
    EXPECT_EQ(painted.bottom, l.pane.bottom);
    EXPECT_EQ(painted.bottom - painted.top, RowHeightPixels(after, 0));
    std::vector<uint32_t> scrolled(kW * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) scrolled[y * kW + x] = HeadlessPixel(x, y);
    // The same pixels as painting the scrolled pane from scratch.
    g_ = after;
    PaintAll();
    int differ = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) differ += scrolled[y * kW + x] != HeadlessPixel(x, y);
    EXPECT_EQ(differ, 0);
}

TEST_F(PanePaintTest, AOneCellChangeInvalidatesOnlyThatCell) {
    RECT r;
    CellAddr b3 = AddrMake(1, 2, 0);
    ASSERT_TRUE(PaneRangeRect(g_, b3, b3, &r));
    RECT cell = Cell(1, 2);
    EXPECT_EQ((r.right - r.left) * (r.bottom - r.top), (cell.right - cell.left) * (cell.bottom - cell.top));
    EXPECT_EQ(r.left, cell.left);
    EXPECT_EQ(r.top, cell.top);
    // A range partly outside the pane is cut at the cell area.
    ASSERT_TRUE(PaneRangeRect(g_, AddrMake(0, 0, 0), AddrMake(255, 0, 0), &r));
    EXPECT_EQ(r.right, kW);
    // Invisible cells invalidate nothing.
    EXPECT_FALSE(PaneRangeRect(g_, AddrMake(200, 5000, 0), AddrMake(200, 5000, 0), &r));
    EXPECT_FALSE(PaneRangeRect(g_, AddrMake(1, 2, 1), AddrMake(1, 2, 1), &r));
}

// What lies under a text on the screen: the rows below its baseline that a
// line in the text's colour crosses, and the columns the text's ink and the
// line take.
struct Under {
    int inkLeft = 0, inkRight = -1;    // the text's ink above the baseline
    std::vector<int> lineRows;         // rows (from the baseline) of a line under the ink
    int lineLeft = 0, lineRight = -1;  // the first line row's extent in the colour
    int leftSide = 0;                  // rows the colour takes in the ink's first column
};

class UnderlineTest : public PanePaintTest {
protected:
    void SetUp() override {
        PanePaintTest::SetUp();
        // The pointer well away, so that its box touches none of the cells.
        g_.pointerColumn = 7;
        g_.pointerRow = 30;
    }
    // A cell with a style of its own: an underline field, a horizontal
    // alignment and negative numbers in red.
    void Style(int column, int row, int underline, int hAlign = 0, bool negativeRed = false, int font = 0) {
        uint8_t rec[14] = {};
        rec[0] = static_cast<uint8_t>(font);
        rec[1] = static_cast<uint8_t>(underline << 5);
        rec[5] = static_cast<uint8_t>(hAlign << 2);
        if (negativeRed) rec[6] |= 0x02;
        uint8_t keep[14] = {};
        CellAddr a = AddrMake(column, row, 0);
        ASSERT_EQ(RangeSetStyle(RangeMake(a, a), rec, keep), kErrOk);
    }
    static uint32_t Rgb(int palette) {
        COLORREF c = PaintColorRgb(palette);
        return static_cast<uint32_t>(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c);
    }
    // Reads the cell's text and lines between columns left and right (the
    // cell itself, or the cells its text runs over).
    Under Read(int row, int left, int right, uint32_t colour, int font = 0) {
        RECT cell = Cell(1, row);
        const FontMetricsCache* m = FontCacheSelect(font, 133);
        int base = cell.bottom - 1 - m->descent - 1;
        Under u;
        u.inkLeft = right;
        for (int y = cell.top + 1; y <= base; ++y)
            for (int x = left; x < right; ++x) {
                if (!IsInk(HeadlessPixel(x, y))) continue;
                u.inkLeft = std::min(u.inkLeft, x);
                u.inkRight = std::max(u.inkRight, x);
            }
        for (int y = base + 1; y < cell.bottom - 1; ++y) {
            int n = 0, first = right, last = -1;
            for (int x = left; x < right; ++x) {
                if ((HeadlessPixel(x, y) & 0xFFFFFF) != colour) continue;
                ++n;
                first = std::min(first, x);
                last = std::max(last, x);
            }
            if (u.inkRight >= u.inkLeft && n >= u.inkRight - u.inkLeft + 1) {
                if (u.lineRows.empty()) u.lineLeft = first, u.lineRight = last;
                u.lineRows.push_back(y - base);
            }
        }
        for (int y = cell.top + 1; y <= base; ++y) u.leftSide += (HeadlessPixel(u.inkLeft, y) & 0xFFFFFF) == colour;
        return u;
    }
    // Text and lines, not the light grey of the grid.
    static bool IsInk(uint32_t p) {
        return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 0x60;
    }
};

// Each underline kind of a cell's style under labels of each alignment and
// under numbers: the line lies below the baseline, under exactly the ink of
// the text (give or take the glyphs' side bearings), in the text's colour.
TEST_F(UnderlineTest, EachKindIsDrawnUnderTheTextInItsColour) {
    struct Case {
        const char* typed;
        int underline, hAlign;
        bool red;
        int lines;     // 0 none, 1 single, 2 double
        bool box;
        int font = 0;
    };
    const Case cases[] = {
        {"'ABC", 1, 0, false, 1, false},
        {"\"ABC", 1, 0, false, 1, false},   // right-aligned label
        {"^ABC", 5, 0, false, 1, false},    // centred; 5 draws single too
        {"ABC", 1, 3, false, 1, false},     // centred by the style
        {"1234", 1, 0, false, 1, false},    // a number, right-aligned
        {"1234", 1, 1, false, 1, false},    // a number aligned left by the style
        {"(45)", 1, 0, true, 1, false},     // red with its number (typed in the parentheses style)
        {"ABC", 2, 0, false, 2, false},
        {"ABC", 3, 0, false, 2, false},
        {"(45)", 7, 0, true, 2, false},
        {"ABC", 4, 0, false, 0, true},      // a box round the text
        {"ABC", 0, 0, false, 0, false},
        {"ABC", 2, 0, false, 1, false, 3},   // 6 points: no room for two lines
        {"ABC", 2, 0, false, 2, false, 2},   // 24 points
    };
    int row = 1;
    for (const Case& c : cases) {
        Enter(1, row, c.typed);
        Style(1, row, c.underline, c.hAlign, c.red, c.font);
        if (c.font == 2) {
            ASSERT_EQ(RowsHeightSet(RangeMake(AddrMake(1, row, 0), AddrMake(1, row, 0)), 30), kErrOk);
        }
        ++row;
    }
    PaintAll();
    ASSERT_TRUE(HeadlessWritePng("/tmp/dpaint_underline.png"));
    row = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " underline " + std::to_string(c.underline));
        RECT cell = Cell(1, row++);
        uint32_t colour = Rgb(c.red ? kPaletteRed : kPaletteBlack);
        Under u = Read(row - 1, cell.left, cell.right - 1, colour, c.font);
        ASSERT_LE(u.inkLeft, u.inkRight) << "the text is drawn";
        if (c.box) {
            EXPECT_GE(u.lineRows.size(), 1u) << "the box's bottom";
            EXPECT_GE(u.leftSide, 12) << "the box's left side from the top of the row";
            continue;
        }
        EXPECT_LE(u.leftSide, 3) << "no box";
        if (c.lines == 0) {
            EXPECT_TRUE(u.lineRows.empty());
            continue;
        }
        ASSERT_FALSE(u.lineRows.empty());
        EXPECT_GE(u.lineRows.front(), 1) << "below the baseline";
        // Under the ink and not beyond it.
        EXPECT_LE(u.lineLeft, u.inkLeft);
        EXPECT_GE(u.lineLeft, u.inkLeft - 2);
        EXPECT_GE(u.lineRight, u.inkRight);
        EXPECT_LE(u.lineRight, u.inkRight + 2);
        // One row for a thin single line; two separate rows for a double one.
        int separate = 1;
        for (size_t k = 1; k < u.lineRows.size(); ++k) separate += u.lineRows[k] != u.lineRows[k - 1] + 1;
        EXPECT_EQ(separate, c.lines);
    }
}

// A left-aligned label runs on over an empty neighbour and its line with
// it, up to the next cell that holds something; a label's line never runs
// under the text of that cell.
TEST_F(UnderlineTest, TheLineRunsOverEmptyNeighboursAsFarAsTheText) {
    Enter(1, 2, "'ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    Style(1, 2, 1);
    Enter(3, 2, "'XYZ");
    Enter(1, 4, "'ABCDEFGHIJKL");
    Style(1, 4, 1);
    PaintAll();
    RECT b = Cell(1, 2), c = Cell(2, 2), d = Cell(3, 2);
    uint32_t black = Rgb(kPaletteBlack);
    // Cut at D3, which holds a label of its own without a line.
    Under cut = Read(2, b.left, c.right - 1, black);
    ASSERT_FALSE(cut.lineRows.empty());
    EXPECT_EQ(cut.lineRight, c.right - 2) << "the line ends where the text is cut";
    Under next = Read(2, d.left, d.right - 1, black);
    EXPECT_TRUE(next.lineRows.empty()) << "D3's text has no line";
    // Ends with the text in C5: not under the rest of the empty row.
    RECT c5 = Cell(2, 4);
    Under run = Read(4, b.left, Cell(4, 4).right, black);
    ASSERT_FALSE(run.lineRows.empty());
    EXPECT_GT(run.lineRight, c5.left);
    EXPECT_LE(run.lineRight, run.inkRight + 2);
}

// A range with the shadow bit casts one shadow to its right and below,
// half a character across and five points down; cells inside the range
// receive none, and neither do cells left of it or above it.
TEST_F(PanePaintTest, ARangesDropShadowFallsToItsRightAndBelow) {
    g_.pointerColumn = 7;
    g_.pointerRow = 30;
    uint8_t rec[14] = {};
    rec[6] = 0x10;
    uint8_t keep[14] = {};
    ASSERT_EQ(RangeSetStyle(RangeMake(AddrMake(1, 1, 0), AddrMake(2, 2, 0)), rec, keep), kErrOk);
    PaintAll();
    ASSERT_TRUE(HeadlessWritePng("/tmp/dpaint_shadow.png"));
    PaneLayout l;
    PaneLayoutCompute(g_, &l);
    const int sx = (l.charUnit + 1) / 2, sy = (5 * l.pixelsPer100Points + 50) / 100;
    auto black = [](RECT r) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += (HeadlessPixel(x, y) & 0xFFFFFF) == 0;
        return n;
    };
    auto area = [](RECT r) { return (r.right - r.left) * (r.bottom - r.top); };
    RECT d2 = Cell(3, 1), d3 = Cell(3, 2), b4 = Cell(1, 3), c4 = Cell(2, 3), d4 = Cell(3, 3);
    struct Case {
        const char* what;
        RECT strip;
        bool shadow;
    };
    const Case cases[] = {
        {"right of the range, from five points down", RECT{d2.left, d2.top + sy, d2.left + sx, d2.bottom}, true},
        {"right of the range, its top", RECT{d2.left, d2.top, d2.left + sx, d2.top + sy}, false},
        {"right of the range, past the strip", RECT{d2.left + sx, d2.top, d2.right - 1, d2.bottom - 1}, false},
        {"right of the second row", RECT{d3.left, d3.top, d3.left + sx, d3.bottom}, true},
        {"below the range, from half a character in", RECT{b4.left + sx, b4.top, b4.right, b4.top + sy}, true},
        {"below the range, its left", RECT{b4.left, b4.top, b4.left + sx, b4.top + sy}, false},
        {"below the range, lower down", RECT{b4.left, b4.top + sy, b4.right - 1, b4.bottom - 1}, false},
        {"below the second column", RECT{c4.left, c4.top, c4.right, c4.top + sy}, true},
        {"the corner", RECT{d4.left, d4.top, d4.left + sx, d4.top + sy}, true},
        {"inside the range", RECT{Cell(2, 2).left, Cell(2, 2).top, Cell(2, 2).right - 1, Cell(2, 2).bottom - 1}, false},
        {"left of the range", RECT{Cell(0, 1).left, Cell(0, 1).top, Cell(0, 1).right - 1, Cell(0, 1).bottom - 1}, false},
        {"above the range", RECT{Cell(1, 0).left, Cell(1, 0).top, Cell(1, 0).right - 1, Cell(1, 0).bottom - 1}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(black(c.strip), c.shadow ? area(c.strip) : 0) << c.what;
    }
}

// A label with codes and the runs it splits into.
template <class Run>
struct SplitCase {
    const char* what;
    std::string text;
    std::vector<Run> runs;
};

// Attribute codes in a label split it into runs of one look; the code
// 1, 31 returns to the cell's own look.
TEST(RichTextTest, CodesSplitALabelIntoRunsOfOneLook) {
    struct Run {
        std::string text;
        int font;
        bool bold, italic;
        int underline, colour;
    };
    using Case = SplitCase<Run>;
    const std::string seq = "\x01\x1E", back = "\x01\x1F";
    const Case cases[] = {
        {"plain", "Total", {{"Total", 0, false, false, 0, -1}}},
        {"bold from the middle", "Tot" + seq + "bal", {{"Tot", 0, false, false, 0, -1}, {"al", 0, true, false, 0, -1}}},
        {"bold and italic, then the cell's look",
         seq + "b" + seq + "iAB" + back + "CD",
         {{"AB", 0, true, true, 0, -1}, {"CD", 0, false, false, 0, -1}}},
        {"a colour code and one outside the table", seq + "3cG" + seq + "9cX",
         {{"G", 0, false, false, 0, 68}, {"X", 0, false, false, 0, -1}}},
        {"a double line, then none", seq + "2_A" + seq + "0_B",
         {{"A", 0, false, false, 2, -1}, {"B", 0, false, false, 0, -1}}},
        {"numbered fonts by letter and by digits", seq + "BX" + seq + "5@Y" + seq + "@Z",
         {{"X", 2, false, false, 0, -1}, {"Y", 5, false, false, 0, -1}, {"Z", 0, false, false, 0, -1}}},
        {"the step back leaves no bytes and starts a run", "A" + back + "B\x01\x1B" "C",
         {{"AB", 0, false, false, 0, -1}, {"C", 0, false, false, 0, -1}}},
        {"a character of the upper half stays whole", seq + "bA\x01\x91", {{"A\x01\x91", 0, true, false, 0, -1}}},
        {"a sequence cut at the end", "A" + seq + "-", {{"A", 0, false, false, 0, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RichTextHasCodes(c.text.data(), static_cast<int>(c.text.size())), c.text != "Total");
        RichText rich;
        RichTextSplit(c.text.data(), static_cast<int>(c.text.size()), TextRunLook{}, &rich);
        ASSERT_EQ(rich.runs.size(), c.runs.size());
        for (size_t k = 0; k < c.runs.size(); ++k) {
            const TextRun& r = rich.runs[k];
            EXPECT_EQ(std::string(rich.bytes + r.start, static_cast<size_t>(r.length)), c.runs[k].text);
            EXPECT_EQ(r.look.font, c.runs[k].font);
            EXPECT_EQ(r.look.bold, c.runs[k].bold);
            EXPECT_EQ(r.look.italic, c.runs[k].italic);
            EXPECT_EQ(r.look.underline, c.runs[k].underline);
            EXPECT_EQ(r.look.colour, c.runs[k].colour);
        }
    }
    // The run after a step back says how often it steps; a step back at
    // the end belongs to the text.
    {
        RichText rich;
        std::string text = "AB\x01\x1B\x01\x1B" "C\x01\x1B";
        RichTextSplit(text.data(), static_cast<int>(text.size()), TextRunLook{}, &rich);
        ASSERT_EQ(rich.runs.size(), 2u);
        EXPECT_EQ(rich.runs[0].stepsBack, 0);
        EXPECT_EQ(rich.runs[1].stepsBack, 2);
        EXPECT_EQ(rich.trailingStepsBack, 1);
    }
    // A bold cell stays bold: a code can only add to its look.
    TextRunLook bold;
    bold.bold = true;
    RichText rich;
    std::string text = seq + "0bA";
    RichTextSplit(text.data(), static_cast<int>(text.size()), bold, &rich);
    ASSERT_EQ(rich.runs.size(), 1u);
    EXPECT_TRUE(rich.runs[0].look.bold);
}

// Line breaks and sub- and superscripts start a run of their own and say
// where it goes; a sub- or superscript takes the numbered font nearest two
// thirds of the size it starts from (below first when two are as near),
// and the value 0 or the cell's look brings the font before it back.
TEST_F(PanePaintTest, BreaksAndScriptsStartRunsInTheFontNearestTwoThirds) {
    struct Run {
        std::string text;
        int font;
        bool lineStart;
        int linesDown;
        std::vector<int> shifts;
    };
    using Case = SplitCase<Run>;
    const std::string seq = "\x01\x1E", back = "\x01\x1F";
    // The numbered fonts 1..8 are 12, 14, 24, 6, 8, 10, 12 and 12 points.
    const Case cases[] = {
        {"back to the line start", "A" + seq + "|B", {{"A", 0, false, 0, {}}, {"B", 0, true, 0, {}}}},
        {"two lines down", "A" + seq + "!" + seq + "!B", {{"A", 0, false, 0, {}}, {"B", 0, true, 2, {}}}},
        {"a subscript of 12 points in 8, then back", "A" + seq + "dB" + seq + "0dC",
         {{"A", 0, false, 0, {}}, {"B", 5, false, 0, {1}}, {"C", 0, false, 0, {}}}},
        {"a superscript two deep, nested in 6, then the cell's look", "A" + seq + "2uB" + seq + "uC" + back + "D",
         {{"A", 0, false, 0, {}}, {"B", 5, false, 0, {-2}}, {"C", 4, false, 0, {-2, -1}}, {"D", 0, false, 0, {}}}},
        {"from 24 points to 14", seq + "C" + seq + "dA", {{"A", 2, false, 0, {1}}}},
        {"from 10 points: 6 and 8 as near, the smaller wins", seq + "F" + seq + "-dA", {{"A", 4, false, 0, {-1}}}},
        {"a 0 with nothing to end changes nothing", "A" + seq + "0uB", {{"AB", 0, false, 0, {}}}},
    };
    CellDisplay cell;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RichText rich;
        RichTextSplit(c.text.data(), static_cast<int>(c.text.size()), RichTextCellLook(cell), &rich);
        ASSERT_EQ(rich.runs.size(), c.runs.size());
        for (size_t k = 0; k < c.runs.size(); ++k) {
            const TextRun& r = rich.runs[k];
            EXPECT_EQ(std::string(rich.bytes + r.start, static_cast<size_t>(r.length)), c.runs[k].text);
            EXPECT_EQ(r.look.font, c.runs[k].font);
            EXPECT_EQ(r.lineStart, c.runs[k].lineStart);
            EXPECT_EQ(r.linesDown, c.runs[k].linesDown);
            std::vector<int> shifts;
            for (int s = 0; s < r.shifts; ++s) shifts.push_back(r.shift[s].value);
            EXPECT_EQ(shifts, c.runs[k].shifts);
        }
    }
}

// The runs after a line break or a sub- or superscript are drawn where the
// codes say: the part after the code is red, so that its ink can be told
// from the black ink before it. A label with line breaks measures as its
// widest line.
TEST_F(UnderlineTest, BreaksAndScriptsMoveTheirRunsInPixels) {
    struct Box {
        int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
        int Height() const { return bottom - top + 1; }
    };
    struct Case {
        const char* what;
        const char* code;
        int row;
    };
    const Case cases[] = {
        {"subscript", "d", 2}, {"superscript", "u", 4}, {"back to the line start", "|", 6}, {"one line down", "!", 8},
        {"red from the start, where a new line begins", "", 10},
    };
    const std::string seq = "\x01\x1E";
    for (const Case& c : cases) {
        // A row tall enough for two lines and a script.
        ASSERT_EQ(RowHeightSet(0, c.row, 40, 30), kErrOk);
        std::string code = c.code;
        std::string text = code.empty() ? "'" + seq + "2cHHH" : "'HHHHHH" + seq + "2c" + seq + code + "HHH";
        ASSERT_EQ(CellEnterTyped(AddrMake(1, c.row, 0), text.c_str()), 0);
        // The first line at the row's top, so that the lines below it show.
        uint8_t rec[14] = {}, keep[14] = {};
        rec[5] = 2;
        CellAddr a = AddrMake(1, c.row, 0);
        ASSERT_EQ(RangeSetStyle(RangeMake(a, a), rec, keep), kErrOk);
    }
    PaintAll();
    ASSERT_TRUE(HeadlessWritePng("/tmp/dpaint_breaks.png"));
    const FontMetricsCache* m = FontCacheSelect(0, 133);
    const int lineHeight = m->height;
    uint32_t red = Rgb(kPaletteRed);
    auto read = [&](int row, Box* black, Box* colour) {
        RECT cell = Cell(1, row);
        for (int y = cell.top + 1; y < cell.bottom - 1; ++y)
            for (int x = cell.left; x < cell.left + 200; ++x) {
                uint32_t p = HeadlessPixel(x, y) & 0xFFFFFF;
                Box* b = p == red ? colour : IsInk(p) ? black : nullptr;
                if (b == nullptr) continue;
                b->left = std::min(b->left, x), b->right = std::max(b->right, x);
                b->top = std::min(b->top, y - cell.top), b->bottom = std::max(b->bottom, y - cell.top);
            }
    };
    Box start, none;
    read(10, &none, &start);
    ASSERT_GE(start.right, 0);
    for (const Case& c : cases) {
        std::string code = c.code;
        if (code.empty()) continue;
        SCOPED_TRACE(c.what);
        Box black, colour;
        read(c.row, &black, &colour);
        ASSERT_GE(black.right, 0);
        ASSERT_GE(colour.right, 0);
        if (code == "d" || code == "u") {
            EXPECT_GT(colour.left, black.right) << "the script follows the text";
            EXPECT_LT(colour.Height(), black.Height()) << "in a smaller font";
            if (code == "d") {
                EXPECT_GT(colour.bottom, black.bottom) << "a subscript sits lower";
            } else {
                EXPECT_LT(colour.top, black.top) << "a superscript sits higher";
            }
        } else {
            // The red run lies where a red text from the start would, a
            // line lower for "!"; the black text goes on right of it.
            int down = code == "!" ? lineHeight : 0;
            EXPECT_EQ(colour.left, start.left);
            EXPECT_EQ(colour.right, start.right);
            EXPECT_EQ(colour.top, start.top + down);
            EXPECT_EQ(colour.bottom, start.bottom + down);
            EXPECT_GT(black.right, colour.right);
        }
    }
    // Measured: the widest line, not the sum of the lines.
    CellDisplay d;
    RichText one, two;
    std::string wide = "HHHHHH", broken = "HHHH" + seq + "!HHHHHH";
    RichTextSplit(wide.data(), static_cast<int>(wide.size()), RichTextCellLook(d), &one);
    RichTextSplit(broken.data(), static_cast<int>(broken.size()), RichTextCellLook(d), &two);
    int lines = 0;
    EXPECT_EQ(RichTextPlace(two, d, 133, nullptr, &lines), RichTextWidth(one, d, 133));
    EXPECT_EQ(lines, 2);
}

// A label with a colour code draws each run in its own colour, one after
// the other, with the line of the cell's underline under both.
TEST_F(UnderlineTest, ARunOfAnotherColourFollowsTheFirstOnTheSameLine) {
    std::string text = "'AAA\x01\x1E" "2cBBB";
    CellAddr a = AddrMake(1, 3, 0);
    ASSERT_EQ(CellEnterTyped(a, text.c_str()), 0);
    ASSERT_NE(TextCellAt(a), nullptr);
    ASSERT_TRUE(RichTextHasCodes(TextCellAt(a), static_cast<int>(std::strlen(TextCellAt(a)))))
        << "the label keeps its codes";
    Style(1, 3, 1);
    PaintAll();
    ASSERT_TRUE(HeadlessWritePng("/tmp/dpaint_runs.png"));
    RECT cell = Cell(1, 3);
    uint32_t black = Rgb(kPaletteBlack), red = Rgb(kPaletteRed);
    auto count = [&](uint32_t colour, int from, int to) {
        int n = 0;
        for (int y = cell.top + 1; y < cell.bottom - 1; ++y)
            for (int x = from; x < to; ++x) n += (HeadlessPixel(x, y) & 0xFFFFFF) == colour;
        return n;
    };
    // The black ink lies left of the red ink; nothing of the codes shows.
    int split = cell.left;
    while (split < cell.right && count(red, split, split + 1) == 0) ++split;
    ASSERT_LT(split, cell.right) << "the second run is red";
    EXPECT_GT(count(black, cell.left, split), 10);
    EXPECT_EQ(count(black, split, cell.right - 1), 0);
    // Each run has its line, in its own colour.
    Under first = Read(3, cell.left, split, black);
    Under second = Read(3, split, cell.right - 1, red);
    EXPECT_FALSE(first.lineRows.empty());
    EXPECT_FALSE(second.lineRows.empty());
}

// A font turned a quarter either way stands its text up in the cell: the
// ink stays inside the cell, taller than wide, on the side the label's
// alignment says, its foot at the row's foot; its underline turns with it
// (a line beside the text, along its whole length).
TEST_F(UnderlineTest, ATurnedFontStandsItsTextUpInsideTheCell) {
    struct Case {
        const char* typed;
        int escapement;
        bool right;
        int underline;
    };
    const Case cases[] = {
        {"'Summer", 900, false, 1},
        {"\"Summer", 900, true, 0},
        {"'Summer", 2700, false, 1},
    };
    int row = 1;
    for (const Case& c : cases) {
        FmtFontDesc d = *FmtFontEntry(0);
        d.escapement = static_cast<int16_t>(c.escapement);
        int font = FmtFontFind(&d, 0);
        ASSERT_GE(font, 32);
        Enter(1, row, c.typed);
        uint8_t rec[14] = {};
        rec[0] = static_cast<uint8_t>(font);
        rec[1] = static_cast<uint8_t>((font >> 8) | (c.underline << 5));
        uint8_t keep[14] = {};
        CellAddr a = AddrMake(1, row, 0);
        ASSERT_EQ(RangeSetStyle(RangeMake(a, a), rec, keep), kErrOk);
        ASSERT_EQ(RowsHeightSet(RangeMake(a, a), 48), kErrOk);
        row += 2;
    }
    PaintAll();
    ASSERT_TRUE(HeadlessWritePng("/tmp/dpaint_turned.png"));
    row = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " turned " + std::to_string(c.escapement));
        RECT cell = Cell(1, row);
        row += 2;
        RECT ink{32767, 32767, -1, -1};
        // Around the cell, within the cell area: the rows between the cases
        // and the neighbouring cells are empty.
        PaneLayout l;
        PaneLayoutCompute(g_, &l);
        for (int y = std::max<int>(cell.top - 15, l.cells.top); y < cell.bottom + 15; ++y)
            for (int x = std::max<int>(cell.left - 30, l.cells.left); x < cell.right + 30; ++x)
                if (IsInk(HeadlessPixel(x, y))) {
                    ink.left = std::min<int>(ink.left, x), ink.top = std::min<int>(ink.top, y);
                    ink.right = std::max<int>(ink.right, x + 1), ink.bottom = std::max<int>(ink.bottom, y + 1);
                }
        ASSERT_LT(ink.left, ink.right) << "something is drawn";
        EXPECT_GE(ink.left, cell.left);
        EXPECT_LE(ink.right, cell.right - 1);
        EXPECT_GE(ink.top, cell.top);
        EXPECT_LE(ink.bottom, cell.bottom - 1);
        EXPECT_GT(ink.bottom - ink.top, 2 * (ink.right - ink.left)) << "standing up";
        EXPECT_GE(ink.bottom, cell.bottom - 6) << "on the row's foot";
        int mid = (cell.left + cell.right) / 2;
        EXPECT_EQ(ink.left > mid, c.right);
        // The line: a column of the ink's edge dark nearly all the way.
        int best = 0;
        for (int x : {ink.left, ink.right - 1}) {
            int n = 0;
            for (int y = ink.top; y < ink.bottom; ++y) n += IsInk(HeadlessPixel(x, y));
            best = std::max(best, n);
        }
        EXPECT_EQ(best >= (ink.bottom - ink.top) * 8 / 10, c.underline != 0);
    }
}

// The step-back code takes the last character's advance back: the run
// after it starts over that character (here a red B over the last black A),
// where without the code it would start after it.
TEST_F(UnderlineTest, AStepBackDrawsTheNextRunOverTheLastCharacter) {
    ASSERT_EQ(CellEnterTyped(AddrMake(1, 1, 0), "'AAA\x01\x1B\x01\x1E" "2cB"), 0);
    ASSERT_EQ(CellEnterTyped(AddrMake(1, 3, 0), "'AAA\x01\x1E" "2cB"), 0);
    PaintAll();
    if (const char* dir = std::getenv("TMPDIR")) HeadlessWritePng((std::string(dir) + "/dpaint_stepback.png").c_str());
    uint32_t black = Rgb(kPaletteBlack), red = Rgb(kPaletteRed);
    // The last column of black ink and the first of red ink in a row.
    auto edges = [&](int row, int* lastBlack, int* firstRed) {
        RECT cell = Cell(1, row);
        *lastBlack = -1;
        *firstRed = 32767;
        for (int y = cell.top + 1; y < cell.bottom - 1; ++y)
            for (int x = cell.left; x < cell.right + 40; ++x) {
                uint32_t p = HeadlessPixel(x, y) & 0xFFFFFF;
                if (p == black) *lastBlack = std::max(*lastBlack, x);
                if (p == red) *firstRed = std::min(*firstRed, x);
            }
    };
    int backBlack, backRed, plainBlack, plainRed;
    edges(1, &backBlack, &backRed);
    edges(3, &plainBlack, &plainRed);
    ASSERT_GE(backBlack, 0);
    ASSERT_LT(backRed, 32767);
    EXPECT_GT(plainRed, plainBlack) << "without the code the B follows the A";
    EXPECT_LT(backRed, backBlack) << "with it the B lies over the last A";
    const FontMetricsCache* m = FontCacheSelect(0, 133);
    EXPECT_NEAR(plainRed - backRed, m->widths[static_cast<uint8_t>('A')], 1) << "one A's advance back";
}

// A column of money: the format shows negatives in parentheses, and every
// number keeps room for the closing one at its right. The negative number
// hangs its parenthesis there, so that its digits end where the positive
// number's end; a format without parentheses keeps no room.
TEST_F(UnderlineTest, DigitsOfPositiveAndNegativeMoneyLineUp) {
    constexpr AttrWord kComma2 = kFmtComma | 2, kFixed2 = kFmtFixed | 2;
    const struct {
        int row;
        const char* typed;
        AttrWord format;
        const char* shown;
    } cells[] = {
        {1, "1234", kComma2, "1,234.00"},
        {2, "(1234)", kComma2, "(1,234.00)"},   // typed in the parentheses style
        {3, "1234", kFixed2, "1234.00"},
    };
    widths_[1] = 12;
    for (const auto& c : cells) {
        CellAddr a = AddrMake(1, c.row, 0);
        ASSERT_EQ(CellEnterTyped(a, c.typed), 0);
        ASSERT_EQ(RangeSetAttr(RangeMake(a, a), 0x7F, c.format), kErrOk);
        CellText t;
        ASSERT_TRUE(CellTextGet(a, 12, 0, &t));
        ASSERT_STREQ(t.text, c.shown);
    }
    PaintAll();
    if (const char* dir = std::getenv("TMPDIR")) HeadlessWritePng((std::string(dir) + "/dpaint_parens.png").c_str());
    // Ink per pixel column of a cell, from its left edge.
    auto profile = [&](int row) {
        RECT cell = Cell(1, row);
        std::vector<int> ink(static_cast<size_t>(cell.right - cell.left), 0);
        for (int y = cell.top + 1; y < cell.bottom - 1; ++y)
            for (int x = cell.left; x < cell.right - 1; ++x)
                ink[static_cast<size_t>(x - cell.left)] += IsInk(HeadlessPixel(x, y));
        return ink;
    };
    auto last = [](const std::vector<int>& ink) {
        int at = -1;
        for (size_t x = 0; x < ink.size(); ++x)
            if (ink[x] > 0) at = static_cast<int>(x);
        return at;
    };
    std::vector<int> positive = profile(1), negative = profile(2), fixed = profile(3);
    int end = last(positive);
    ASSERT_GT(end, 12);
    EXPECT_GT(last(negative), end) << "the parenthesis lies right of the digits";
    EXPECT_LE(last(negative), static_cast<int>(negative.size()) - 3) << "inside its cell, clear of the grid";
    for (int x = end - 12; x <= end; ++x)
        EXPECT_EQ(negative[static_cast<size_t>(x)], positive[static_cast<size_t>(x)]) << "last digits, column " << x;
    const FontMetricsCache* m = FontCacheSelect(0, 133);
    EXPECT_EQ(last(fixed), end + m->widths[static_cast<uint8_t>(')')]) << "no room kept without parentheses";
}

// Fitting a column to a label measures what it shows: its codes take no
// room.
TEST_F(PanePaintTest, AColumnFitsALabelWithCodesByItsRuns) {
    std::string coded = "'A", plain = "'A";
    for (int i = 0; i < 10; ++i) coded += std::string("\x01\x1E") + (i % 2 ? "0b" : "b") + "A", plain += "A";
    Enter(1, 0, coded.c_str());
    Enter(2, 0, plain.c_str());
    int codedChars = ColumnWidestChars(dc_, g_, 1), plainChars = ColumnWidestChars(dc_, g_, 2);
    EXPECT_GE(codedChars, plainChars) << "half the letters are bold";
    EXPECT_LE(codedChars, plainChars + 1);
}

// A justified label is spread over its cell, a pixel in from each side,
// its spaces first and then its letters; one that ends a sentence stays
// left-aligned. The underline runs under the spread text.
TEST_F(UnderlineTest, AJustifiedLabelSpreadsOverItsCell) {
    struct Case {
        const char* typed;
        bool spread;
    };
    const Case cases[] = {
        {"'Sum up", true},
        {"'ABC", true},       // no spaces: the letters move apart
        {"'Sum up.", false},
        {"'Sum up:", false},
    };
    int row = 1;
    for (const Case& c : cases) {
        Enter(1, row, c.typed);
        Style(1, row, 1, 5);
        Enter(0, row, "'x");      // A and C hold something: no running on
        Enter(2, row, "'x");
        ++row;
    }
    PaintAll();
    ASSERT_TRUE(HeadlessWritePng("/tmp/dpaint_justify.png"));
    row = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        RECT cell = Cell(1, row);
        Under u = Read(row++, cell.left, cell.right - 1, Rgb(kPaletteBlack));
        ASSERT_LE(u.inkLeft, u.inkRight);
        EXPECT_LE(u.inkLeft, cell.left + 3);
        if (c.spread) {
            EXPECT_GE(u.inkRight, cell.right - 5) << "the text reaches the cell's right side";
            EXPECT_LE(u.inkRight, cell.right - 2) << "and leaves the grid line alone";
        } else {
            EXPECT_LT(u.inkRight, cell.right - 12) << "left-aligned";
        }
        ASSERT_FALSE(u.lineRows.empty());
        EXPECT_GE(u.lineRight, u.inkRight);
        EXPECT_LE(u.lineRight, u.inkRight + 2);
    }
}

}  // namespace
