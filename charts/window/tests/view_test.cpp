// The chart view's text metrics: a text's width and the digit cell as
// fractions in 1/65536 of the view's run and cross, the longest part of a
// text that fits, and the view's begin and end around the frame's graph
// view.
#include <gtest/gtest.h>

#include <cstring>

#include "charts/builder/view.h"

namespace {

// Ten pixels a byte, nine for a full stop; a digit cell is 10 x 20.
bool TenAByte(uint16_t, const char* text, int length, int* width, int* height) {
    *width = 0;
    for (int i = 0; i < length; ++i) *width += text[i] == '.' ? 9 : 10;
    *height = 20;
    return true;
}

class ViewMetrics : public ::testing::Test {
protected:
    void SetUp() override {
        ChartViewReset();
        ChartTextMeasureSet(TenAByte);
        ChartViewAreaSetSize(100, 400);
        ChartViewFontSet(3, false);
    }
    void TearDown() override {
        ChartTextMeasureSet(nullptr);
        ChartViewReset();
    }
};

TEST_F(ViewMetrics, AWidthIsAFractionOfTheRunBelowOne) {
    struct Case {
        const char* text;
        int32_t width;
    };
    const Case cases[] = {
        {"xxxxxxxxxx", -1},                 // exactly the run
        {"xxxxxxxxx.", 4055 << 4},          // one pixel narrower: just below 65536
        {"xxxxx", 2048 << 4},               // half the run
        {"", 1},                            // nothing takes the least width
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChartTextWidth(static_cast<int>(std::strlen(c.text)), c.text), c.width) << c.text;
    }
}

TEST_F(ViewMetrics, AVerticalTextRunsAlongTheAreasHeight) {
    ChartViewFontSet(3, true);
    EXPECT_EQ(ChartTextWidth(10, "xxxxxxxxxx"), 1024 << 4);
    uint32_t w = 0, h = 0;
    ASSERT_EQ(ChartTextCellSize(3, &w, &h), 0);
    EXPECT_EQ(w, 102u << 4);    // 10 of 400
    EXPECT_EQ(h, 819u << 4);    // 20 of 100
}

TEST_F(ViewMetrics, TheDigitCellFailsWhenItDoesNotFitTheView) {
    uint32_t w = 0, h = 0;
    ASSERT_EQ(ChartTextCellSize(3, &w, &h), 0);
    EXPECT_EQ(w, 410u << 4);
    EXPECT_EQ(h, 205u << 4);
    ChartViewAreaSetSize(10, 400);
    EXPECT_EQ(ChartTextCellSize(3, &w, &h), -1);
}

TEST_F(ViewMetrics, TheFittingPartStaysBelowTheLimit) {
    struct Case {
        const char* text;
        uint32_t size;
        int count;
        int32_t width;
    };
    const Case cases[] = {
        // Half the run (50 pixels): four bytes are 40, five would be 50.
        {"abcdefgh", 32768, 4, 1638 << 4},
        {"abcdefgh", 65535, 8, 3277 << 4},   // all of it fits below the run
        {"abcdefgh", 100, 0, 1},             // not even the first
        {"abcdefgh", 0, 0, 1},               // no size
    };
    for (const Case& c : cases) {
        int count = -1;
        EXPECT_EQ(ChartTextFit(static_cast<int>(std::strlen(c.text)), c.text, c.size, &count), c.width) << c.size;
        EXPECT_EQ(count, c.count) << c.size;
    }
    // A text longer than the run fits only its leading part.
    int count = 0;
    EXPECT_EQ(ChartTextFit(20, "xxxxxxxxxxxxxxxxxxxx", 65535, &count), 3686 << 4);
    EXPECT_EQ(count, 9);
}

TEST_F(ViewMetrics, WithoutAFontTableEveryTextTakesTheLeastRoom) {
    ChartTextMeasureSet(nullptr);   // the font layer's, and no layer is current
    uint32_t w = 7, h = 7;
    EXPECT_EQ(ChartTextCellSize(3, &w, &h), 1);
    EXPECT_EQ(ChartTextWidth(4, "Salg"), 1);
    int count = 5;
    EXPECT_EQ(ChartTextFit(4, "Salg", 30000, &count), 1);
    EXPECT_EQ(count, 0);
}

int g_opened = 0, g_closed = 0;

TEST(ChartView, EndingAViewThatWasNeverOpenedClosesNothing) {
    ChartViewReset();
    g_opened = g_closed = 0;
    ChartViewFrameHooks frame;
    frame.open = [](const ChartGraphViewRecord* r) {
        ++g_opened;
        EXPECT_NE(r->repaint, nullptr);
        EXPECT_NE(r->redraw, nullptr);
        EXPECT_NE(r->close, nullptr);
        EXPECT_EQ(r->flags[0], 0);
        EXPECT_EQ(r->flags[1], 0);
        EXPECT_EQ(r->flags[2], 1);
        EXPECT_EQ(r->flags[3], 1);
        return 0;
    };
    frame.close = [] { ++g_closed; };
    ChartViewFrameHooksSet(frame);
    ChartViewEnd(1);
    EXPECT_EQ(g_closed, 0);
    EXPECT_FALSE(ChartViewIsOpen());

    ASSERT_EQ(ChartViewBegin(1), 0);
    EXPECT_EQ(ChartViewBegin(1), 0) << "a second begin keeps the one view";
    EXPECT_EQ(g_opened, 1);
    ChartViewEnd(0);
    EXPECT_TRUE(ChartViewIsOpen()) << "only the last end closes";
    ChartViewEnd(1);
    EXPECT_EQ(g_closed, 1);
    EXPECT_FALSE(ChartViewIsOpen());

    // A frame that cannot show the view leaves it closed.
    frame.open = [](const ChartGraphViewRecord*) { return -1; };
    ChartViewFrameHooksSet(frame);
    EXPECT_EQ(ChartViewBegin(1), -1);
    EXPECT_FALSE(ChartViewIsOpen());
    ChartViewFrameHooksSet(ChartViewFrameHooks{});
    ChartViewReset();
}

}  // namespace
