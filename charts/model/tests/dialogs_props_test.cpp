// What the dialogs read of the current chart through the property layer:
// the axes' scale values, own or computed by the axis's flag, and the lists
// whose choices depend on the chart.
#include <cstring>
#include <string>
#include <vector>

#include "charts/model/record.h"
#include "charts/model/tests/dialogs_fixture.h"
#include "commands/props/props.h"
#include "commands/tests/macro_fixture.h"
#include "core/app/restext.h"
#include "core/files/openfiles.h"
#include "core/memory/pool.h"

namespace {

using macrotest::MacroTest;

struct ChartProps : MacroTest {
    void SetUp() override {
        MacroTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        chart_ = chartdlgtest::WorkingChart();
        ASSERT_NE(chart_, nullptr);
    }
    void TearDown() override {
        ChartCurrentSet(nullptr);
        MacroTest::TearDown();
    }
    void Real(uint32_t offset, long double v) { std::memcpy(chart_ + offset, &v, kChartRealBytes); }
    // Property p read with action 2 and scale value n.
    static std::string Scale(uint16_t p, int n, uint16_t* status = nullptr) {
        char text[128] = {};
        uint16_t s = 0;
        EXPECT_EQ(PropAccess(p, static_cast<uint16_t>(0xA000 | 2 << 9 | n), text, sizeof text, &s, 0), 0);
        if (status != nullptr) *status = s;
        return text;
    }
    static std::vector<std::string> List(uint16_t property, int kind) {
        PropListRequest r;
        char current[kPropListText] = {}, name[kPropListText] = {}, second[kPropListText] = {};
        r.current = current;
        r.name = name;
        r.nameSize = sizeof name;
        r.second = second;
        uint16_t status = kPropListStart;
        auto* buffer = reinterpret_cast<char*>(&r);
        std::vector<std::string> out;
        EXPECT_EQ(PropAccess(property, static_cast<uint16_t>(0x8000 | kind), buffer, sizeof r, &status, 0), 0);
        for (uint16_t i = 0; i < r.count; ++i) {
            r.item = i;
            status = 0;
            EXPECT_EQ(PropAccess(property, static_cast<uint16_t>(0x8000 | kind), buffer, sizeof r, &status, 0), 0);
            out.push_back(current);
        }
        PropListRequestEnd(&r);
        return out;
    }

    uint8_t* chart_ = nullptr;
};

// Value 4 is the Y axis's upper limit: the chart's own while the axis has
// its manual upper flag, else the computed one; a property whose flag is
// another shows the computed value even then.
TEST_F(ChartProps, AScaleValueIsTheChartsOwnOnlyWhileItsAxisHasTheFlag) {
    Real(kChartOffManualHigh + kChartRealBytes, 100.0L);
    Real(kChartOffComputedScale + 4 * kChartRealBytes, 50.0L);
    chart_[kChartOffAxisFlags + 1] = kChartAxisManualHigh;
    EXPECT_EQ(Scale(322, 4), "100");
    EXPECT_EQ(Scale(321, 4), "50") << "321 tests the lower-limit flag";
    chart_[kChartOffAxisFlags + 1] = 0;
    EXPECT_EQ(Scale(322, 4), "50");

    // Value 7 is the Y axis's major interval, flag 4.
    Real(kChartOffManualMajor + kChartRealBytes, 2.5L);
    Real(kChartOffComputedScale + 7 * kChartRealBytes, 10.0L);
    chart_[kChartOffAxisFlags + 1] = kChartAxisManualMajor;
    EXPECT_EQ(Scale(328, 7), "2.5");
    EXPECT_EQ(Scale(327, 7), "10");
}

TEST_F(ChartProps, WithoutAChartOrBeyondTheTwelveValuesTheNumberIsUnknown) {
    uint16_t status = 0;
    Scale(322, 12, &status);
    EXPECT_EQ(status, kPropStatusUnknown);
    ChartCurrentSet(nullptr);
    Scale(322, 4, &status);
    EXPECT_EQ(status, kPropStatusUnknown);
}

TEST_F(ChartProps, AnXYChartOffersNoPercentageScale) {
    const std::vector<std::string> all = {ResTextById(7393), ResTextById(7394), ResTextById(7395)};
    EXPECT_EQ(List(1317, 25), all);
    chart_[kChartOffType] = kChartXY;
    EXPECT_EQ(List(1317, 25), std::vector<std::string>(all.begin(), all.begin() + 2));
}

TEST_F(ChartProps, TheSeriesListsAreReadFromTheCurrentChart) {
    std::vector<std::string> ranges = List(1300, 11);
    ASSERT_EQ(ranges.size(), 24u);
    EXPECT_EQ(ranges[0], ResTextById(2394));
    EXPECT_EQ(ranges[1], ResTextById(2397));
    chart_[kChartOffType] = kChartPie;
    EXPECT_EQ(List(1300, 11).size(), 4u) << "a pie: the X item and series 0-2";
}

}  // namespace
