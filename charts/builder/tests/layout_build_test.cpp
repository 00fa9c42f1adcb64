// The layout inside the whole build: what a build leaves in the chart
// record for the chart's editor, and a plot placed by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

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

// Where a build puts the category labels, the points and bars they name,
// the tick labels and the axis title, read back from the list: in a large
// target and in one the size of a small chart frame on the sheet.
class ChartGeometry : public LayoutBuild {
protected:
    struct Span {
        int left, right;
    };
    // The texts of an element as (x, y, text).
    std::vector<dltest::Record> TextsOf(uint16_t code) const {
        std::vector<dltest::Record> out;
        for (auto& r : Element(code)) {
            if (r.op == kDlText) out.push_back(r);
        }
        return out;
    }
    // Virtual units across one pixel of the target.
    double UnitsX() const { return 65536.0 / (target.ext1High - target.ext1Low + 1); }
    // The left edge of the plot frame (its background box).
    int FrameLeft() const {
        for (auto& r : Element(2)) {
            if (r.op == kDlRect1b) return std::min(r.Word(0), r.Word(2));
        }
        return -1;
    }
    void Target(int width, int height) {
        target.ext1Low = target.ext2Low = 0;
        target.ext1High = static_cast<uint16_t>(width - 1);
        target.ext2High = static_cast<uint16_t>(height - 1);
    }
};

TEST_F(ChartGeometry, CategoryLabelsStandUnderTheirPointsAndUnderTheMiddleOfTheirBars) {
    for (uint8_t type : {kChartLine, kChartBar}) {
        for (int width : {1000, 300, -300}) {
            // A negative width: the same chart turned on its side, the
            // categories running down the left.
            const bool turned = width < 0;
            width = std::abs(width);
            SCOPED_TRACE(std::to_string(type) + " in " + std::to_string(width) + (turned ? " turned" : ""));
            Type(type);
            chart[kChartOffOrientation] = turned ? 1 : 0;
            Target(width, width * 2 / 3);
            Build();
            ASSERT_NE(Head(), nullptr);
            auto labels = TextsOf(195);
            ASSERT_EQ(labels.size(), 4u);
            std::vector<int> at;
            // Along the category axis: x, or y when turned.
            const int w = turned ? 1 : 0;
            if (type == kChartLine) {
                for (auto& r : Element(138)) {
                    if (r.op == kDlMarkAt) at.push_back(r.Word(w));
                }
            } else {
                for (auto& r : Element(93)) {
                    if (r.op == kDlRect1 || r.op == kDlRect7 || r.op == kDlRect1b || r.op == kDlRect5)
                        at.push_back((r.Word(w) + r.Word(w + 2)) / 2);
                }
            }
            ASSERT_EQ(at.size(), 4u);
            // Within a pixel: the label's middle is the point's or bar's.
            const double pixel = turned ? 65536.0 / (width * 2 / 3) : UnitsX();
            for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(labels[k].Word(w), at[k], pixel) << k;
        }
    }
}

TEST_F(ChartGeometry, TickLabelsLieInsideTheChartJustLeftOfThePlotFrameAndRightOfTheAxisTitle) {
    Column("A1", {"1000", "2500", "4000", "6000"});
    for (bool titled : {false, true}) {
        for (int width : {1000, 300, 200}) {
            SCOPED_TRACE(std::string(titled ? "titled" : "untitled") + " in " + std::to_string(width));
            ASSERT_EQ(ChartTextSet(10, titled ? "Kroner" : nullptr), kErrOk);
            Type(kChartLine);
            Target(width, width * 2 / 3);
            Build();
            ASSERT_NE(Head(), nullptr);
            const int frame = FrameLeft();
            ASSERT_GT(frame, 0);
            auto ticks = TextsOf(6);
            ASSERT_GE(ticks.size(), 2u);
            int leftmost = 65535;
            for (auto& r : ticks) {
                // Right-aligned: the text ends at its x.
                const int w = static_cast<int>(10 * r.Word(2) * UnitsX());
                EXPECT_LT(r.Word(0), frame) << "ends left of the frame";
                EXPECT_GT(r.Word(0), frame - 1024) << "and close to it";
                EXPECT_GE(r.Word(0) - w, 0) << "starts inside the chart";
                leftmost = std::min(leftmost, r.Word(0) - w);
            }
            auto title = TextsOf(193);
            if (!titled) {
                EXPECT_TRUE(title.empty());
                continue;
            }
            ASSERT_EQ(title.size(), 1u);
            // Turned up the side and hung from its anchor: its 20 pixels of
            // height run right from x.
            const int titleRight = static_cast<int>(title[0].Word(0) + 20 * UnitsX());
            EXPECT_GE(title[0].Word(0), 0);
            EXPECT_LE(titleRight, leftmost) << "the title stays clear of the tick labels";
        }
    }
}

TEST_F(ChartGeometry, TickLabelsStandAtTheirTickMarksUprightAndTurned) {
    Column("A1", {"1000", "2500", "4000", "6000"});
    for (uint8_t type : {kChartLine, kChartBar}) {
        for (bool turned : {false, true}) {
            SCOPED_TRACE(std::to_string(type) + (turned ? " turned" : ""));
            Type(type);
            chart[kChartOffOrientation] = turned ? 1 : 0;
            Target(300, 200);
            Build();
            ASSERT_NE(Head(), nullptr);
            // The y axis's labels and its tick marks (element 15), along
            // the axis: y upright, x when turned.
            const int w = turned ? 0 : 1;
            std::vector<int> marks;
            for (auto& r : Element(15)) {
                if (r.op == kDlLine) marks.push_back(r.Word(w));
            }
            auto labels = TextsOf(6);
            ASSERT_GE(marks.size(), 2u);
            ASSERT_EQ(labels.size(), marks.size());
            for (size_t i = 0; i < marks.size(); ++i) EXPECT_NEAR(labels[i].Word(w), marks[i], 2) << i;
        }
    }
}

}  // namespace
}  // namespace chart_tests
