// The texts of the tick labels: divided by the scale indicator, every n-th
// shown, the last one the axis high.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "charts/builder/axisdraw.h"
#include "charts/builder/tests/draw_fixture.h"
#include "platform/kernel/memory.h"

namespace chart_tests {
namespace {

class TickLabelTest : public DrawTest {
protected:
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

}  // namespace
}  // namespace chart_tests
