// The drawing half of the axes: tick marks and grid lines where the scales
// put them, the tick labels' elements, positions from values, and the 3-D
// area bands.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "charts/builder/axisdraw.h"
#include "charts/builder/tests/draw_fixture.h"

namespace chart_tests {
namespace {

class AxisDrawTest : public DrawTest {
protected:
    // A line chart whose y axis runs 0..100 in five steps of 20 (minor 10).
    void HundredScale() {
        Column("A1", {"0", "95", "40", "10", "70"});
        Range(0, "A1", "A5");
        chart[kChartOffAxisFlags + 0] = 0;
        chart[kChartOffAxisFlags + 2] = 0;
    }
    static constexpr int kStep = (63486 - 2048) / 5;   // 12,287
};

TEST_F(AxisDrawTest, MajorTicksAndGridLinesLieAtTheScaleSteps) {
    HundredScale();
    chart[kChartOffAxisFlags + 1] = 0x10 | kChartAxisMajorGrid;
    Begin();
    ASSERT_EQ(MemRd16(build.layout + kLayoutOffIntervals + 2), 5);
    EXPECT_EQ(ChartAxisGrid(), 0);
    auto ticks = Ops(15, kDlLine);
    auto grid = Ops(9, kDlLine);
    ASSERT_EQ(ticks.size(), 6u);
    ASSERT_EQ(grid.size(), 6u);
    for (int i = 0; i <= 5; ++i) {
        SCOPED_TRACE(i);
        int y = 2048 + i * kStep;
        // A mark reaches two thirds of an eight-unit size into the plot,
        // from 256 units outside it while the axis has no labels; a grid
        // line crosses the plot.
        EXPECT_EQ(ticks[i].Word(0), 2048 - 256);
        EXPECT_EQ(ticks[i].Word(2), 2048 + 853);
        EXPECT_EQ(ticks[i].Word(1), y);
        EXPECT_EQ(grid[i].Word(0), 2048);
        EXPECT_EQ(grid[i].Word(2), 63487);
        EXPECT_EQ(grid[i].Word(1), y);
        EXPECT_EQ(grid[i].Word(3), y);
    }
    // With its labels written the marks start at the plot's edge.
    ChartAxisTickLabels();
    ChartAxisGrid();
    ticks = Ops(15, kDlLine);
    ASSERT_EQ(ticks.size(), 6u);
    EXPECT_EQ(ticks[3].Word(0), ChartB().plot.left);
    // Each chunk is drawn in its part's style first.
    ASSERT_FALSE(Chunk(9).empty());
    EXPECT_EQ(Chunk(9)[0].op, kDlLineColour);
    // No minor marks or lines were asked for, and no other axis has any.
    EXPECT_TRUE(Chunk(18).empty());
    EXPECT_TRUE(Chunk(12).empty());
    EXPECT_TRUE(Chunk(14).empty());
    EXPECT_TRUE(Chunk(16).empty());
}

TEST_F(AxisDrawTest, OnAHorizontalChartTheValueAxisMarksMeetItsLineAtTheTop) {
    HundredScale();
    Type(kChartBar);
    chart[kChartOffOrientation] = 1;
    chart[kChartOffAxisFlags + 1] = 0x10;
    Begin();
    ChartB().horizontal = true;
    ChartAxisTickLabels();
    ChartAxisGrid();
    // The vertical layout's left edge is the picture's top (65535 - x), its
    // heights the picture's x.
    auto ticks = Ops(15, kDlLine);
    auto labels = Ops(6, kDlText);
    ASSERT_EQ(ticks.size(), 6u);
    ASSERT_EQ(labels.size(), 6u);
    const ChartPlotArea& p = ChartB().plot;
    for (int i = 0; i <= 5; ++i) {
        SCOPED_TRACE(i);
        int y = p.bottom + i * (p.height / 5);
        EXPECT_EQ(ticks[i].Word(0), y);
        EXPECT_EQ(ticks[i].Word(1), 65535 - p.left);
        EXPECT_EQ(ticks[i].Word(3), 65535 - p.left - 853);
        EXPECT_EQ(labels[i].Word(0), y);
        EXPECT_GT(labels[i].Word(1), ticks[i].Word(1));
    }
}

TEST_F(AxisDrawTest, MinorMarksLieBetweenTheMajorOnesAndAreShorterWithoutAGrid) {
    HundredScale();
    chart[kChartOffAxisFlags + 1] = 0x20;
    Begin();
    ASSERT_EQ(ChartAxisMinorCount(1), 1);
    ChartAxisGrid();
    auto minor = Ops(18, kDlLine);
    ASSERT_EQ(minor.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(minor[i].Word(1), 2048 + i * kStep + kStep / 2, 1) << i;
        EXPECT_EQ(minor[i].Word(2) - minor[i].Word(0), 853 * 3 / 4) << i;
    }
    EXPECT_TRUE(Chunk(15).empty());
}

TEST_F(AxisDrawTest, OnA3DChartGridLinesRunOnAcrossTheBackWall) {
    HundredScale();
    chart[kChartOffAxisFlags + 1] = kChartAxisMajorGrid;
    Begin();
    ChartDlDepth().on = true;
    ChartDlDepth().dx = 1000;
    ChartDlDepth().dy = 500;
    ChartAxisGrid();
    auto grid = Ops(9, kDlLine);
    ASSERT_EQ(grid.size(), 12u);
    // Tick 2: from the front edge along the side wall to the back wall (the
    // plot area), then across it.
    const auto& side = grid[4];
    const auto& back = grid[5];
    int y = 2048 + 2 * kStep;
    EXPECT_EQ(side.Word(0), 2048 - 1000);
    EXPECT_EQ(side.Word(1), y - 500);
    EXPECT_EQ(side.Word(2), 2048);
    EXPECT_EQ(side.Word(3), y);
    EXPECT_EQ(back.Word(0), 2048);
    EXPECT_EQ(back.Word(2), 63487);
    EXPECT_EQ(back.Word(3), y);
}

TEST_F(AxisDrawTest, CategoryGridLinesBetweenShownLabelsAreInactive) {
    HundredScale();
    chart[kChartOffAxisFlags + 0] = kChartAxisMajorGrid;
    chart[kChartOffAxisFlags + 1] = 0;
    MemWr16(chart + kChartOffWords, 2);   // every second category label shows
    Begin();
    ChartB().margin = 1792;
    ChartB().slot = 14000;
    ChartAxisGrid();
    // Five points of a line chart: four steps, five lines.
    auto grid = Ops(8, kDlLine);
    ASSERT_EQ(grid.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(grid[i].Word(0), 2048 + 1792 + 14000 * i);
        EXPECT_EQ(grid[i].Word(1), 2048);
        EXPECT_EQ(grid[i].Word(3), 63486);
        EXPECT_EQ((grid[i].flags & kDlFlagActive) != 0, i % 2 == 0);
    }
}

TEST_F(AxisDrawTest, TickLabelsAreWrittenOnlyForUsedValueAxes) {
    HundredScale();
    Begin();
    EXPECT_EQ(ChartStepValueScales(), kStepGoOn);
    EXPECT_FALSE(ChartB().firstPass);
    // Six labels up the y axis, in the room they took at the left of the
    // plot (ending just short of its new edge) at the tick heights; the
    // category axis of a line chart and the unused second y axis have none.
    auto labels = Ops(6, kDlText);
    ASSERT_EQ(labels.size(), 6u);
    EXPECT_GT(ChartB().plot.left, 2048);
    for (int i = 0; i <= 5; ++i) {
        EXPECT_EQ(labels[i].Word(0), ChartB().plot.left - 256) << i;
        EXPECT_EQ(labels[i].Word(1), 2048 + i * kStep) << i;
    }
    EXPECT_TRUE(Chunk(5).empty());
    EXPECT_TRUE(Chunk(7).empty());
    EXPECT_EQ(ChartB().plot.right, 63487);
    EXPECT_EQ(ChartB().axisLabelHeight[2], 0);
}

TEST_F(AxisDrawTest, TheValueScalesStepSetsUpAnAxisTheFirstStepLeftAlone) {
    HundredScale();
    Pass();
    EXPECT_EQ(ChartStepValueScales(), kStepGoOn);
    EXPECT_EQ(MemRd16(build.layout + kLayoutOffIntervals + 2), 5);
    EXPECT_EQ(ChartRealGet(chart + kChartOffComputedScale + 10 * 4), 100);
    // A second run keeps the scale instead of widening it again.
    EXPECT_EQ(ChartStepValueScales(), kStepGoOn);
    EXPECT_EQ(ChartAxisRealHigh(1), 100);
    EXPECT_EQ(ChartAxisRealLow(1), 0);
}

TEST_F(AxisDrawTest, AManualStepOfMoreThanAHundredIntervalsGivesTheAutomaticLabels) {
    HundredScale();
    chart[kChartOffAxisFlags + 1] |= kChartAxisManualMajor;
    ChartRealSet(chart + kChartOffManualMajor + 10, 0.5L);
    Pass();
    ChartStepValueScales();
    EXPECT_EQ(MemRd16(build.layout + kLayoutOffIntervals + 2), 5);
    EXPECT_EQ(Ops(6, kDlText).size(), 6u);
}

TEST_F(AxisDrawTest, EachAxisPutsItsTicksAlongItsOwnEdge) {
    // An XY chart: x values 0..10 in five steps of 2, y on the second axis.
    Type(kChartXY);
    Column("A1", {"0", "9.5", "4"});
    Column("B1", {"0", "95", "40"});
    Range(23, "A1", "A3");
    Range(0, "B1", "B3");
    chart[kChartOffSeriesAxis + 0] = 2;
    Begin();
    ASSERT_TRUE(ChartAxisUsed(0));
    ASSERT_TRUE(ChartAxisUsed(2));
    ASSERT_EQ(MemRd16(build.layout + kLayoutOffIntervals + 0), 5);
    ChartAxisTickLabels();
    // Positions in the plot area the labels left.
    const ChartPlotArea& p = ChartB().plot;
    const int step = p.width / 5, ystep = p.height / 5;
    struct {
        int axis, i;
        bool grid;
        int x0, y0, x1, y1;
    } cases[] = {
        {0, 0, false, p.left, p.bottom, p.left, p.bottom + 853},
        {0, 3, false, p.left + 3 * step, p.bottom, p.left + 3 * step, p.bottom + 853},
        {0, 3, true, p.left + 3 * step, p.bottom, p.left + 3 * step, p.top},
        {2, 1, false, p.right, p.bottom + ystep, p.right - 853, p.bottom + ystep},
        {2, 1, true, p.left, p.bottom + ystep, p.right, p.bottom + ystep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.axis * 100 + c.i * 10 + c.grid);
        ChartTickLine t = ChartAxisTickPos(c.axis, c.i, c.grid);
        EXPECT_EQ(t.x0, c.x0);
        EXPECT_EQ(t.y0, c.y0);
        EXPECT_EQ(t.x1, c.x1);
        EXPECT_EQ(t.y1, c.y1);
    }
    // Both value axes have their labels; the unused y axis has none.
    EXPECT_EQ(Ops(5, kDlText).size(), 6u);
    EXPECT_EQ(Ops(7, kDlText).size(), 6u);
    EXPECT_TRUE(Chunk(6).empty());
}

TEST_F(AxisDrawTest, AFailedAllocationEndsTheStepsWithTheAbortResult) {
    HundredScale();
    chart[kChartOffAxisFlags + 1] = 0x10 | kChartAxisMajorGrid;
    Begin();
    ChartDlW().failed = true;
    EXPECT_EQ(ChartStepValueScales(), kStepAbort);
    EXPECT_EQ(ChartAxisGrid(), kStepAbort);
    ChartDlW().failed = false;
}

TEST(AxisValues, InterpolatedPositionsStayWithinTheVirtualSpace) {
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    struct {
        long double value, low, factor, pos0, want;
    } cases[] = {
        {50, 0, 10, 1000, 1500}, {0.26L, 0, 10, 1000, 1003}, {-1e9L, 0, 10, 1000, 0},
        {1e9L, 0, 10, 1000, 65535}, {nan, 0, 10, 1000, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ChartValueInterpolate(c.value, c.low, c.factor, c.pos0), c.want);
}

TEST_F(AxisDrawTest, AreaBandsAreFourPointFacesAndOn3DChartsGetDimmedEndFacesFromTheFrontToTheBack) {
    Column("A1", {"1", "2", "3"});
    Range(0, "A1", "A3");
    Begin();
    const uint16_t upper[] = {1000, 5000, 2000, 6000, 3000, 5500};
    const uint16_t lower[] = {1000, 2048, 2000, 2048, 3000, 2048};
    ChartEstimateInput in;
    ASSERT_NE(ChartElementBegin(93, 6, in), nullptr);
    EXPECT_EQ(ChartDlAreaBand3d(0, upper, lower, 3), 0);
    auto flat = Chunk(93);
    ASSERT_EQ(flat.size(), 2u);
    EXPECT_EQ(flat[0].op, kDlPolygon4);
    const uint16_t want0[8] = {1000, 5000, 2000, 6000, 2000, 2048, 1000, 2048};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(flat[0].Word(i + 1), want0[i]) << i;

    ChartDlDepth().on = true;
    ChartDlDepth().dx = 400;
    ChartDlDepth().dy = 300;
    ASSERT_NE(ChartElementBegin(93, 6, in), nullptr);
    ChartDlAreaBand3d(0, upper, lower, 3);
    auto deep = Chunk(93);
    ASSERT_EQ(deep.size(), 10u);
    EXPECT_EQ(deep[1].op, kDlElement);
    EXPECT_EQ(deep[1].Word(0), 24);
    EXPECT_EQ(deep[2].op, kDlDim);
    EXPECT_EQ(deep[2].flags & kDlLenMask, 1);
    const uint16_t side[8] = {1600, 5700, 2000, 6000, 2000, 2048, 1600, 1748};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(deep[3].Word(i + 1), side[i]) << i;
    EXPECT_EQ(deep[4].op, kDlDim);
    EXPECT_EQ(deep[4].flags & kDlLenMask, 0);

    ASSERT_NE(ChartElementBegin(93, 6, in), nullptr);
    ChartDlAreaTop3d(0, upper, 3);
    auto top = Chunk(93);
    ASSERT_EQ(top.size(), 2u);
    const uint16_t top1[8] = {1600, 5700, 2600, 5200, 3000, 5500, 2000, 6000};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(top[1].Word(i + 1), top1[i]) << i;
}

TEST_F(AxisDrawTest, AnAreaStandsOnTheNearestEarlierAreaWithAsManyValues) {
    Column("A1", {"1", "2", "3"});
    Column("B1", {"1", "2", "3"});
    Column("C1", {"1", "2", "3"});
    Column("D1", {"1", "2", "3", "4"});
    Column("E1", {"1", "2"});
    Range(0, "A1", "A3");
    Range(1, "B1", "B3");
    Range(2, "C1", "C3");
    Range(3, "D1", "D4");
    Range(4, "E1", "E2");
    for (int s : {0, 2, 3, 4}) chart[kChartOffSeriesFormat + s] = kSeriesFormatArea;
    Begin();
    EXPECT_EQ(ChartAreaBelow(0), -1);
    EXPECT_EQ(ChartAreaBelow(2), 0);    // series 1 is a line
    EXPECT_EQ(ChartAreaBelow(3), -1);   // none earlier has four values
    EXPECT_EQ(ChartAreaBelow(4), 3);
}

}  // namespace
}  // namespace chart_tests
