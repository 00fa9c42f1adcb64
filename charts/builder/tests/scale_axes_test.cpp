/*
 * Checks how a chart's axes get their bounds, steps, scale indicators and tick positions, starting
 * from typed cells and settings written straight into the chart record. The fixture runs the
 * series pass, scales the three axes in turn, and reads the results back as text from the build's
 * layout. Tests rerun it on the same chart bytes, so settings add up within a test unless it
 * writes them back. The last group calls the tick height arithmetic directly and needs no chart.
 */
#include <gtest/gtest.h>

#include <string>

#include "charts/builder/axes.h"
#include "charts/builder/tests/series_fixture.h"

namespace chart_tests {
namespace {

class AxesTest : public SeriesTest {
protected:
    // The pass and the scale of every axis, as the first steps of a build
    // run them.
    void ScaleAll() {
        // Has to come first: it begins the build and finds the data bounds that the scaling starts
        // from.
        Pass();
        for (int a = 0; a < 3; ++a) ChartAxisScaleSetup(a);
    }
    // Reals take 10 bytes per axis and interval counts 2, hence the two strides.
    std::string Axis(int a) const {
        char buf[128];
        const uint8_t* l = build.layout;
        std::snprintf(buf, sizeof buf, "%.10Lg..%.10Lg step %.10Lg minor %.10Lg intervals %u",
                      ChartRealGet(l + kLayoutOffAxisLow + 10 * a), ChartRealGet(l + kLayoutOffAxisHigh + 10 * a),
                      ChartRealGet(l + kLayoutOffMajorStep + 10 * a), ChartRealGet(l + kLayoutOffMinorStep + 10 * a),
                      MemRd16(l + kLayoutOffIntervals + 2 * a));
        return buf;
    }
    // The record holds four runs of three reals: lows, highs, major steps, minor steps. The high
    // of axis 1 is therefore real 3 + 1 = 4, at byte 40.
    std::string Computed(int a) const {
        char buf[128];
        const uint8_t* c = chart + kChartOffComputedScale;
        std::snprintf(buf, sizeof buf, "%.10Lg..%.10Lg step %.10Lg minor %.10Lg", ChartRealGet(c + 10 * a),
                      ChartRealGet(c + 10 * (3 + a)), ChartRealGet(c + 10 * (6 + a)), ChartRealGet(c + 10 * (9 + a)));
        return buf;
    }
};

TEST_F(AxesTest, EachUsedAxisGetsItsScaleFromItsData) {
    Column("A1", {"0", "95", "40"});
    Column("B1", {"7"});
    Range(0, "A1", "A3");
    Range(1, "B1", "B1");
    chart[kChartOffSeriesAxis + 1] = 2;
    ScaleAll();
    EXPECT_EQ(Axis(1), "0..100 step 20 minor 10 intervals 5");
    EXPECT_EQ(Computed(1), "0..100 step 20 minor 10");
    // One value: the origin is forced and 7.35 gives four intervals of 2.
    EXPECT_EQ(Axis(2), "0..8 step 2 minor 1 intervals 4");
    // The x axis of a line chart is no value axis.
    EXPECT_EQ(Axis(0).substr(0, 4), "0..0");
    EXPECT_FALSE(ChartAxisUsed(0));
}

// A plain line widens 50..90 to 48..92, and 44 over five intervals rounds to steps of 10, so the
// axis starts at 40. Bars and areas pull the low to 0, where 94.5 over five rounds to 20.
TEST_F(AxesTest, BarsAndStacksReachTheOrigin) {
    Column("A1", {"50", "90"});
    Range(0, "A1", "A2");
    struct {
        uint8_t type, format;
        const char* want;
    } cases[] = {
        {kChartLine, 0, "40..100 step 10 minor 5 intervals 6"},
        {kChartBar, 0, "0..100 step 20 minor 10 intervals 5"},
        {kChartLine, kSlotArea, "0..100 step 20 minor 10 intervals 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type) * 10 + c.format);
        Type(c.type);
        chart[kChartOffSeriesFormat] = c.format;
        ScaleAll();
        EXPECT_EQ(Axis(1), c.want);
    }
}

TEST_F(AxesTest, ASecondAxisThatNoSeriesUsesStaysEmpty) {
    Column("A1", {"1", "2"});
    Range(0, "A1", "A2");
    ScaleAll();
    EXPECT_TRUE(ChartAxisUsed(1));
    EXPECT_FALSE(ChartAxisUsed(2));
    EXPECT_EQ(Axis(2), "0..0 step 0 minor 0 intervals 0");
    EXPECT_EQ(build.indicatorKind[2], kIndicatorNone);
}

// Steps of 0.5 up to 100 would make 200 intervals, so the scale is worked out as if no step were
// set.
TEST_F(AxesTest, AManualStepOfMoreThanAHundredIntervalsIsDropped) {
    Column("A1", {"0", "95"});
    Range(0, "A1", "A2");
    chart[kChartOffAxisFlags + 1] |= kChartAxisManualMajor;
    ChartRealSet(chart + kChartOffManualMajor + 10, 0.5L);
    ScaleAll();
    EXPECT_EQ(Axis(1), "0..100 step 20 minor 10 intervals 5");
    // A step giving a hundred intervals or fewer holds.
    ChartRealSet(chart + kChartOffManualMajor + 10, 25);
    ScaleAll();
    EXPECT_EQ(Axis(1), "0..100 step 25 minor 12.5 intervals 4");
    // So does a minor step, within the same limit.
    chart[kChartOffAxisFlags + 1] |= kChartAxisManualMinor;
    // Steps of 0.1 over 0..100 make 1000 minor intervals. The major step of 25 is still set, yet
    // 20 is expected: both manual steps go together.
    ChartRealSet(chart + kChartOffManualMinor + 10, 0.1L);
    ScaleAll();
    EXPECT_EQ(Axis(1), "0..100 step 20 minor 10 intervals 5");
}

TEST_F(AxesTest, ManualLimitsShapeTheAxis) {
    Column("A1", {"3", "40"});
    Range(0, "A1", "A2");
    Manual(1, 10, 5);
    ScaleAll();
    EXPECT_EQ(Axis(1), "5..10 step 1 minor 0.5 intervals 5");
    // On a logarithmic axis the manual steps are not used and bounds not
    // above 0 are left to the data.
    chart[kChartOffScaleType + 1] = kChartScaleLog;
    chart[kChartOffAxisFlags + 1] |= kChartAxisManualMajor;
    ChartRealSet(chart + kChartOffManualMajor + 10, 7);
    // The low of 0 gives way to the data's 3, in the decade from 10^0, and the high of 1000 gives
    // exponent 3.
    Manual(1, 0, 1000);
    ScaleAll();
    EXPECT_EQ(Axis(1), "0..3 step 1 minor 1 intervals 3");
    EXPECT_EQ(build.indicatorKind[1], kIndicatorNone);
}

// Exponents round toward 0 to a multiple of three, so 5 shares kind and power with 3, and 2 gets
// none. Starting power at 99 proves it is written even when there is no indicator.
TEST_F(AxesTest, ScaleIndicatorsFollowTheMajorStep) {
    struct {
        int n;
        bool manual;
        uint8_t kind;
        int power;
    } cases[] = {
        {6, false, 4, 6},  {5, false, 3, 3},  {3, false, 3, 3},   {-3, false, 2, -3}, {-2, false, kIndicatorNone, 0},
        {0, false, kIndicatorNone, 0}, {2, false, kIndicatorNone, 0}, {-6, false, 1, -6}, {-9, false, 0, -9},
        {9, false, kIndicatorPower, 9}, {-12, false, kIndicatorPower, -12}, {7, true, kIndicatorPower, 6},
        {6, true, 4, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        int power = 99;
        EXPECT_EQ(ChartAxisIndicatorKind(c.n, c.manual, &power), c.kind);
        EXPECT_EQ(power, c.power);
    }
}

// Kind 4 divides by 10^6, so the first tick, 2000000, reads 2. A minor step of half the major
// leaves one minor tick between two major ones.
TEST_F(AxesTest, TickValuesAreDividedByTheIndicator) {
    Column("A1", {"0", "9000000"});
    Range(0, "A1", "A2");
    ScaleAll();
    EXPECT_EQ(Axis(1), "0..10000000 step 2000000 minor 1000000 intervals 5");
    EXPECT_EQ(build.indicatorKind[1], 4);
    EXPECT_EQ(ChartAxisTickValue(1, 0), 0);
    EXPECT_EQ(ChartAxisTickValue(1, 1), 2);
    EXPECT_EQ(ChartAxisTickValue(1, 5), 10);
    EXPECT_EQ(ChartAxisMinorCount(1), 1);
    // Logarithmic and percent axes show none; their ticks are powers of
    // ten and per cents.
    chart[kChartOffScaleType + 1] = kChartScaleLog;
    ScaleAll();
    EXPECT_EQ(build.indicatorKind[1], kIndicatorNone);
    EXPECT_EQ(ChartAxisTickValue(1, 2), 100);
    chart[kChartOffScaleType + 1] = 0;
    chart[kChartOffPercent] = 1;
    ScaleAll();
    EXPECT_EQ(build.indicatorKind[1], kIndicatorNone);
    EXPECT_EQ(ChartAxisTickValue(1, 3), 30);
}

// The interval height is cut to a whole number before it is multiplied: 10 over 3 gives 3, so tick
// 3 stands at 9, not 10. The offset shortens both axes but raises only the foot of axis 2. A count
// of 0 gives the bottom.
TEST(ChartAxisTickTest, TicksOfTheYAxesSpreadOverThePlotHeight) {
    struct {
        int axis, i;
        uint16_t bottom, height, offset, count, want;
    } cases[] = {
        {1, 0, 1000, 50000, 0, 5, 1000},     {1, 5, 1000, 50000, 0, 5, 51000}, {1, 2, 1000, 50000, 2000, 4, 25000},
        {2, 0, 1000, 50000, 2000, 4, 3000},  {2, 4, 1000, 50000, 2000, 4, 51000}, {1, 3, 0, 10, 0, 3, 9},
        {1, 1, 500, 1000, 0, 0, 500},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChartAxisTickY(c.axis, c.i, c.bottom, c.height, c.offset, c.count), c.want)
            << c.axis << " " << c.i << " " << c.count;
    }
    // 50000 units over a value span of 100 make 500 per value; an empty span gives 0.
    EXPECT_EQ(ChartValueToUnit(100, 0, 1000, 51000), 500);
    EXPECT_EQ(ChartValueToUnit(5, 5, 1000, 51000), 0);
}

}  // namespace
}  // namespace chart_tests
