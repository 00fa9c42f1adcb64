// The build loop's own steps, run on a build the test begins itself.
#include <gtest/gtest.h>

#include "charts/builder/tests/build_fixture.h"

namespace chart_tests {
namespace {

// Calls single steps without ChartBuildStart() or ChartBuildTask(), so SetUp() points the builder
// at the request and target itself. Each Init() that begins a build is paired with a
// ChartBuildEnd().
class BuildStepsTest : public BuildTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(BuildTest::SetUp());
        Column("A1", {"10", "20", "30"});
        Column("B1", {"1", "2", "4"});
        Range(0, "A1", "A3");
        ChartB().request = &request;
        ChartB().target = &target;
    }
    // ChartStepInit on a build begun as the loop begins it.
    int Init() {
        // EXPECT, because the fatal ASSERT macros cannot be used in a function that returns a
        // value; callers assert the step's answer instead.
        EXPECT_TRUE(ChartBuildBegin(&build, chart));
        return ChartStepInit();
    }
};

TEST_F(BuildStepsTest, InitStartsThePlotAreaAndTheFlagsOfTheKind) {
    struct {
        const char* what;
        uint8_t type, frame, legend;
        bool firstPass;
        uint8_t legendAtRight, partEnd;
    } cases[] = {
        {"line", kChartLine, 0, 0, true, 0, 3},
        {"bar", kChartBar, 0, 0, true, 0, 2},
        {"bar, legend at the right", kChartBar, 0, 0x04, true, 1, 2},
        {"bar, legend at the right, value table", kChartBar, kChartFrameValueTable, 0x04, true, 0, 2},
        {"pie", kChartPie, 0, 0, false, 0, 2},
        {"radar", kChartRadar, 0, 0, false, 0, 3},
        {"type 11", 11, 0, 0, false, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Type(c.type);
        chart[kChartOffFrameFlags] = c.frame;
        chart[kChartOffPlacement + 2] = c.legend;
        // Wrong values are planted first, so that the checks fail if the step merely keeps what
        // the previous case left.
        ChartB().plot.top = 100;
        ChartB().gridPending = false;
        ASSERT_EQ(Init(), kStepGoOn);
        const ChartPlotArea& p = ChartB().plot;
        EXPECT_EQ(p.left, 2048);
        EXPECT_EQ(p.right, 63487);
        EXPECT_EQ(p.bottom, 2048);
        EXPECT_EQ(p.top, 63486);
        EXPECT_EQ(p.height, 63486 - 2048);
        EXPECT_EQ(ChartB().firstPass, c.firstPass);
        // The legend bit 0x04 sets this flag only while the value table is off; with both on, 0 is
        // expected.
        EXPECT_EQ(ChartB().legendAtRight, c.legendAtRight);
        EXPECT_EQ(ChartB().partEnd, c.partEnd);
        EXPECT_TRUE(ChartB().gridPending);
        EXPECT_EQ(ChartB().slotEnd, 23);
        EXPECT_EQ(ChartB().axisEnd, 3);
        ChartBuildEnd();
    }
}

TEST_F(BuildStepsTest, InitScalesTheUsedAxesAndFilesTheSeriesInDrawingOrder) {
    Type(kChartLine);
    chart[kChartOffFrameFlags] = kChartFrame3D;
    ASSERT_EQ(Init(), kStepGoOn);
    // The y axis got its scale, copied into the chart's computed fields;
    // the x axis of a line chart is no value axis.
    EXPECT_GE(ChartRealGet(chart + kChartOffComputedScale + 10 * (3 + 1)), 30.0L);
    // Values lie 10 bytes apart, so index 3 + 1 is the y axis at offset 40 and 3 + 0 the x axis at
    // offset 30. The y value must reach the largest entry, 30, while x stays 0.
    EXPECT_EQ(ChartRealGet(chart + kChartOffComputedScale + 10 * (3 + 0)), 0.0L);
    // A 3-D line chart draws its last series first.
    EXPECT_EQ(ChartElements().order[0], 22);
    EXPECT_EQ(ChartElements().order[22], 0);
    EXPECT_TRUE(ChartElements().threeD);
    ChartBuildEnd();

    Type(kChartXY);
    // An XY chart does scale its x axis, here from B1 to B3, whose largest value is 4. Without the
    // 3-D flag the drawing order starts at slot 0 again.
    Range(kChartSlotXRange, "B1", "B3");
    chart[kChartOffFrameFlags] = 0;
    ASSERT_EQ(Init(), kStepGoOn);
    EXPECT_GE(ChartRealGet(chart + kChartOffComputedScale + 10 * (3 + 0)), 4.0L);
    EXPECT_EQ(ChartElements().order[0], 0);
    ChartBuildEnd();
}

TEST_F(BuildStepsTest, KeepPlotAreaRecordsTheSidesOfThePlot) {
    Type(11);
    ASSERT_EQ(Init(), kStepGoOn);
    // Sides that differ from Init()'s 2048 and 63487 prove that the step records the current plot
    // area, left in the first word and right in the third.
    ChartB().plot.left = 5000;
    ChartB().plot.right = 50000;
    EXPECT_EQ(ChartStepKeepPlotArea(), kStepGoOn);
    const uint8_t* rect = build.layout + kLayoutOffPlotRect;
    EXPECT_EQ(MemRd16(rect), 5000);
    EXPECT_EQ(MemRd16(rect + 4), 50000);
    ChartBuildEnd();
}

}  // namespace
}  // namespace chart_tests
