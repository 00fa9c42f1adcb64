// A pane painted on the headless screen: frame, labels running on over
// empty neighbours, right-aligned numbers, asterisks, fills, borders and
// the cell pointer's box; scrolling by one row; the area a change
// invalidates.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "calc/engine/fndispatch.h"
#include "display/fonts.h"
#include "display/paint/celltext.h"
#include "display/paint/geometry.h"
#include "display/paint/paintctx.h"
#include "display/paint/panepaint.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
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

}  // namespace
