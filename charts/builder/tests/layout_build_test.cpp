// The layout inside the whole build: what a build leaves in the chart
// record for the chart's editor, and a plot placed by hand.
#include <gtest/gtest.h>

#include "charts/builder/layout.h"
#include "charts/builder/tests/build_fixture.h"
#include "charts/builder/view.h"
#include "charts/model/setters.h"

namespace chart_tests {
namespace {

inline bool TenByTwenty(uint16_t, const char*, int length, int* width, int* height) {
    *width = 10 * length;
    *height = 20;
    return true;
}

class LayoutBuild : public BuildTest {
protected:
    void SetUp() override {
        BuildTest::SetUp();
        ChartViewReset();
        ChartTextMeasureSet(TenByTwenty);
        ChartCurrentSet(chart);
        Column("A1", {"10", "20", "30", "40"});
        Column("B1", {"North", "South", "East", "West"});
        Range(0, "A1", "A4");
        Range(23, "B1", "B4");
        ASSERT_EQ(ChartTextSet(0, "Units sold"), kErrOk);
        ASSERT_EQ(ChartTextSet(12, "Sales by region"), kErrOk);
        ASSERT_EQ(ChartTextSet(14, "Source: ledger"), kErrOk);
    }
    void TearDown() override {
        ChartCurrentSet(nullptr);
        ChartTextMeasureSet(nullptr);
        ChartViewReset();
        BuildTest::TearDown();
    }
    struct Box {
        uint16_t left, top, right, bottom;
    };
    Box Stored(int group) const {
        const uint8_t* p = chart + kChartOffPlacementParams + 8 * group;
        return Box{MemRd16(p), MemRd16(p + 2), MemRd16(p + 4), MemRd16(p + 6)};
    }
    void Store(int group, Box b) {
        uint8_t* p = chart + kChartOffPlacementParams + 8 * group;
        MemWr16(p, b.left);
        MemWr16(p + 2, b.top);
        MemWr16(p + 4, b.right);
        MemWr16(p + 6, b.bottom);
    }
};

TEST_F(LayoutBuild, EveryAutomaticBuildStoresTheRectanglesOfItsBlocks) {
    for (uint8_t type : {kChartLine, kChartBar}) {
        SCOPED_TRACE(static_cast<int>(type));
        Type(type);
        for (int g = 0; g < 4; ++g) Store(g, Box{});
        Build();
        ASSERT_NE(Head(), nullptr);
        Box title = Stored(0), foot = Stored(1), legend = Stored(2), plot = Stored(3);
        EXPECT_EQ(title.top, 63486);
        EXPECT_GT(title.right, title.left);
        EXPECT_EQ(foot.bottom, 2048);
        EXPECT_GT(foot.top, foot.bottom);
        EXPECT_GT(legend.right, legend.left);
        EXPECT_GT(legend.top, legend.bottom);
        // The plot lies under the title and over the footnotes, and gave
        // room at its right to the legend (a new chart's legend stands
        // there).
        EXPECT_LT(plot.top, title.bottom);
        EXPECT_GT(plot.bottom, foot.top);
        EXPECT_LT(plot.right, 63487 - 1536);
        EXPECT_GT(legend.right, plot.right);
        EXPECT_LT(plot.left, plot.right);
    }
}

TEST_F(LayoutBuild, APlotPlacedByHandIsGrownToItsLeastSizeAndStoredBack) {
    struct {
        Box stored;
        Box grown;
    } cases[] = {
        {{0x4000, 0x6000, 0x9000, 0x5000}, {0x4000, 0x6280, 0x9000, 0x4D80}},
        {{0x4000, 0x6000, 0x4800, 0x5000}, {0x3980, 0x6280, 0x4E80, 0x4D80}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.right);
        chart[kChartOffPlacement + 3] = 0x30;
        Store(3, c.stored);
        Build();
        Box s = Stored(3);
        EXPECT_EQ(s.left, c.grown.left);
        EXPECT_EQ(s.top, c.grown.top);
        EXPECT_EQ(s.right, c.grown.right);
        EXPECT_EQ(s.bottom, c.grown.bottom);
        EXPECT_EQ(chart[kChartOffPlacement + 3], 0x10);
    }
}

}  // namespace
}  // namespace chart_tests
