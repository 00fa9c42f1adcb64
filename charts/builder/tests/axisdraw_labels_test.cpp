// The texts of the tick labels: divided by the scale indicator, every n-th
// shown, the last one the axis high.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "charts/builder/axisdraw.h"
#include "charts/builder/tests/draw_fixture.h"
#include "charts/model/styles.h"
#include "platform/kernel/memory.h"

namespace chart_tests {
namespace {

class TickLabelTest : public DrawTest {
protected:
    // Labels measured in the chart's own fonts, as a chart that has been
    // styled has them.
    void Begin() {
        ASSERT_EQ(ChartStyleBlockEnsure(chart), kErrOk);
        DrawTest::Begin();
    }
    // The texts of an axis's labels, inactive ones in brackets.
    static std::vector<std::string> Labels(int axis) {
        std::vector<std::string> out;
        for (const auto& r : Ops(static_cast<uint16_t>(5 + axis), kDlText)) {
            const char* p = static_cast<const char*>(FarPtr(MemRd32(r.payload.data() + 6)));
            std::string t = p ? std::string(p, r.Word(2)) : "";
            out.push_back((r.flags & kDlFlagActive) ? t : "[" + t + "]");
        }
        return out;
    }
};

TEST_F(TickLabelTest, LabelsAreDividedByTheIndicatorsPowerOfTen) {
    Column("A1", {"500000", "9000000"});
    Range(0, "A1", "A2");
    Manual(1, 500000, 10500000, kChartAxisManualLow | kChartAxisManualHigh | kChartAxisManualMajor);
    ChartRealSet(chart + kChartOffManualMajor + 10, 2000000);
    Begin();
    ASSERT_EQ(build.indicatorKind[1], 4);
    ChartAxisTickLabels();
    EXPECT_EQ(Labels(1), (std::vector<std::string>{"0.5", "2.5", "4.5", "6.5", "8.5", "10.5"}));
}

TEST_F(TickLabelTest, OnlyEveryNthLabelShows) {
    Column("A1", {"0", "95"});
    Range(0, "A1", "A2");
    MemWr16(chart + kChartOffExtension + 2, 2);
    Begin();
    ChartAxisTickLabels();
    EXPECT_EQ(Labels(1), (std::vector<std::string>{"0", "[20]", "40", "[60]", "80", "[100]"}));
}

TEST_F(TickLabelTest, ALogarithmicAxisLabelsItsPowersOfTenWithoutAnIndicator) {
    Column("A1", {"3", "4000"});
    Range(0, "A1", "A2");
    chart[kChartOffScaleType + 1] = kChartScaleLog;
    Begin();
    ASSERT_EQ(build.indicatorKind[1], kIndicatorNone);
    ChartAxisTickLabels();
    EXPECT_EQ(Labels(1), (std::vector<std::string>{"1", "10", "100", "1000", "10000"}));
}

TEST_F(TickLabelTest, CrowdedXLabelsOfAnXYChartGoToTwoRows) {
    Type(kChartXY);
    Column("B1", {"1", "2"});
    Range(23, "A1", "A2");
    Range(0, "B1", "B2");
    chart[kChartOffNumberFormat] = 0x01;   // fixed, one decimal
    // An axis 0..n in steps of 1 whose tick spacing is less than a label's
    // width (two digits and a decimal, "10.0") but leaves the label's own
    // extent (twice the spacing) room for it, in the fonts at hand.
    ASSERT_EQ(ChartStyleBlockEnsure(chart), kErrOk);
    ChartViewFontSet(ChartTextFontGet(chart, 1), false);
    uint32_t cw = 0, ch = 0;
    ChartTextCellSize(ChartTextFontGet(chart, 1), &cw, &ch);
    const int wide = ChartTextWidth(4, "10.0");
    const int room = 5 * static_cast<int>(cw);
    int count = 0;
    for (int n = 10; n < 100; ++n) {
        int spacing = (63487 - 2048) / n;
        // (the y labels take some of the width first)
        if (spacing < wide && 2 * spacing > room + 1024) {
            count = n;
            break;
        }
    }
    ASSERT_NE(count, 0) << wide;
    const std::string last = std::to_string(count - 5);
    Column("A1", {"0", last.c_str()});
    Manual(0, 0, count, kChartAxisManualLow | kChartAxisManualHigh | kChartAxisManualMajor);
    ChartRealSet(chart + kChartOffManualMajor, 1);
    Begin();
    ASSERT_EQ(MemRd16(build.layout + kLayoutOffIntervals), count);
    ChartAxisTickLabels();
    auto labels = Ops(5, kDlText);
    ASSERT_EQ(labels.size(), static_cast<size_t>(count) + 1);
    EXPECT_EQ(Labels(0)[count], std::to_string(count) + ".0");
    // Every other label one text height lower; the room rule then counts
    // the height twice.
    EXPECT_GT(labels[0].Word(1), labels[1].Word(1));
    EXPECT_EQ(labels[0].Word(1), labels[2].Word(1));
    EXPECT_EQ(ChartB().axisLabelHeight[0], 0);
}

}  // namespace
}  // namespace chart_tests
