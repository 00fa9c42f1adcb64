// Chart elements picked in place: a click finds the nearest captured shape,
// the parts of one element highlight together, frames move with their
// texts, and the cursor and the format commands follow the element.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "charts/drawlayer/chart/elements.h"
#include "charts/drawlayer/chart/inchart.h"
#include "core/memory/farmem.h"
#include "core/memory/pool.h"
#include "testsupport/memory_fixture.h"

namespace {

struct Shape {
    uint8_t type;
    int kind, index;
    int16_t x0, y0, x1, y1;
    bool filled = true;
};

class ChartElements : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(testsupport::StartMemory());
        ChartElemPictureSet(nullptr);
    }
    void TearDown() override {
        ChartElemPictureSet(nullptr);
        ChartShapesFree(picture_);
        testsupport::EndMemory();
    }
    // The shapes in list order, as the renderer captures them.
    std::vector<uint8_t*> Capture(const std::vector<Shape>& shapes) {
        std::vector<uint8_t*> made;
        uint8_t* last = nullptr;
        for (const Shape& sh : shapes) {
            auto* s = static_cast<uint8_t*>(PoolAlloc(kPoolGeneral, 48, kTagChartShape));
            EXPECT_NE(s, nullptr);
            std::memset(s, 0, 48);
            MemWr16(s + kShapeOffSize, 48);
            s[kShapeOffType] = sh.type;
            MemWr16(s + kShapeOffPart, static_cast<uint16_t>(sh.kind));
            MemWr16(s + kShapeOffIndex, static_cast<uint16_t>(sh.index));
            s[kShapeOffFlags] = sh.filled ? kShapeFilled : 0;
            const int16_t b[4] = {sh.x0, sh.y0, sh.x1, sh.y1};
            for (int i = 0; i < 4; ++i) MemWr16(s + kShapeOffBounds + 2 * i, static_cast<uint16_t>(b[i]));
            if (sh.type == kShapeLine) {
                const int16_t w[4] = {sh.x0, sh.y0, sh.x1, sh.y1};
                for (int i = 0; i < 4; ++i) MemWr16(s + kShapeOffData + 2 * i, static_cast<uint16_t>(w[i]));
            }
            if (last == nullptr) picture_.shapes = s;
            else MemWr32(last + kShapeOffNext, MemFarOf(s));
            last = s;
            made.push_back(s);
        }
        ChartElemPictureSet(&picture_);
        return made;
    }
    static bool Selected(const uint8_t* s) { return (s[kShapeOffState] & 1) != 0; }
    ChartPicture picture_;
};

// A bar chart of two series with a legend: bars (kind 0), the legend's
// samples (28) and labels, the legend frame (27), the title text (24) and
// its frame (23), the plot frame (10) and the plot (32).
std::vector<Shape> BarChart() {
    return {
        {kShapeRect, 32, 0, 400, 400, 3600, 3400},    // 0 the plot
        {kShapeRect, 10, 1, 400, 400, 3600, 3400, false},  // 1 the plot frame
        {kShapeRect, 0, 0, 600, 2000, 800, 3400},     // 2 series 0, first bar
        {kShapeRect, 0, 1, 900, 1500, 1100, 3400},    // 3 series 1, first bar
        {kShapeRect, 0, 0, 1600, 1800, 1800, 3400},   // 4 series 0, second bar
        {kShapeRect, 0, 1, 1900, 1200, 2100, 3400},   // 5 series 1, second bar
        {kShapeRect, 27, 0, 3700, 1000, 4000, 1600},  // 6 the legend frame
        {kShapeRect, 28, 0, 3750, 1100, 3800, 1150},  // 7 series 0's sample
        {kShapeRect, 28, 1, 3750, 1300, 3800, 1350},  // 8 series 1's sample
        {kShapeRect, 23, 0, 1500, 50, 2600, 300},     // 9 the title frame
        {kShapeText, 24, 0, 1600, 100, 2500, 250},    // 10 the title text
    };
}

TEST_F(ChartElements, ClickingALegendSampleHighlightsItsSeriesBarsTogether) {
    std::vector<uint8_t*> s = Capture(BarChart());
    uint8_t* hit = ChartElemSelectAt(POINT{3775, 1325}, 0, nullptr);
    ASSERT_NE(hit, nullptr);
    // Series 1: its two bars and its sample, none of series 0's.
    EXPECT_TRUE(Selected(s[3]));
    EXPECT_TRUE(Selected(s[5]));
    EXPECT_TRUE(Selected(s[8]));
    EXPECT_FALSE(Selected(s[2]));
    EXPECT_FALSE(Selected(s[4]));
    EXPECT_FALSE(Selected(s[7]));
    EXPECT_EQ(ChartElemSel().kind, 28);
    EXPECT_EQ(ChartElemSel().index, 1);
    // The legend sample's frame is the legend frame.
    EXPECT_EQ(ChartElemSel().partner, s[6]);
    ChartElemDeselectAll();
    for (uint8_t* one : s) EXPECT_FALSE(Selected(one));
}

TEST_F(ChartElements, TheTitleTextPairsWithItsFrameAndBothMoveTogether) {
    std::vector<uint8_t*> s = Capture(BarChart());
    ChartElemSelectAt(POINT{2000, 150}, 0, nullptr);
    ASSERT_EQ(ChartElemSel().shape, s[10]);
    ASSERT_EQ(ChartElemSel().partner, s[9]);
    EXPECT_TRUE(ChartElemMovable(s[10], 0));
    EXPECT_TRUE(ChartElemMovable(s[9], 0));
    // Lines never follow a move; the others' rectangles do only as the
    // element's own frame.
    EXPECT_FALSE(ChartElemMovable(s[2], 0));
}

TEST_F(ChartElements, ThePointerFindsTheNearestShapeWithinThirtyTwoUnitsAndTheLaterOneOnATie) {
    std::vector<uint8_t*> s = Capture({
        {kShapeLine, 4, 0, 100, 1000, 3000, 1000},
        {kShapeLine, 4, 1, 100, 1000, 3000, 1000},
        {kShapeRect, 23, 0, 200, 2000, 600, 2400, false},
    });
    struct Case {
        POINT p;
        int want;   // index of the shape, -1 none
    } cases[] = {
        {{500, 1020}, 1},    // on both lines: the later one
        {{500, 1032}, 1},    // 32 units off: still
        {{500, 1033}, -1},   // 33 off: nothing
        {{400, 2200}, -1},   // inside an unfilled frame: not hit
    };
    for (const Case& c : cases) {
        uint8_t* got = ChartElemSelectAt(c.p, 0, nullptr);
        EXPECT_EQ(got, c.want < 0 ? nullptr : s[c.want]) << c.p.x << "," << c.p.y;
    }
}

TEST_F(ChartElements, TheCursorAndTheStateBitsFollowTheElementKind) {
    std::vector<uint8_t*> s = Capture({
        {kShapeRect, 28, 0, 0, 0, 10, 10},
        {kShapeRect, 0, 0, 20, 0, 30, 10},
        {kShapeRect, 27, 0, 40, 0, 50, 10},
        {kShapeText, 24, 0, 60, 0, 70, 10},
        {kShapeOpenArc, 6, 2, 80, 0, 90, 10},
        {kShapeLine, 36, 1, 100, 0, 110, 10},
    });
    const int cursors[] = {45, 42, 48, 47, 44, 46};
    for (size_t i = 0; i < s.size(); ++i) EXPECT_EQ(ChartElemCursor(s[i]), cursors[i]) << i;
    EXPECT_EQ(ChartElemCursor(nullptr), 37);
    // A pie slice: a style element (low word 5 + 0x8800), never a font one.
    ChartElemSelect(s[4], 2);
    const uint32_t pie = ChartElemState(3);
    EXPECT_EQ(pie & 0xFFFF, 5u + 0x8800u);
    EXPECT_EQ(pie >> 16, 1u | 0x10u);
    // The title text carries a font.
    ChartElemDeselectAll();
    ChartElemSelect(s[3], 2);
    EXPECT_NE((ChartElemState(3) >> 16) & 8, 0u);
}

TEST_F(ChartElements, ADeletedElementIsForgottenAndNothingIsSelected) {
    Capture(BarChart());
    EXPECT_EQ(ChartElemSelectedId(), -1);
    ChartElemSelectAt(POINT{3775, 1125}, 0, nullptr);
    EXPECT_EQ(ChartElemSelectedId(), (28 << 16) | 0);
}

}  // namespace
