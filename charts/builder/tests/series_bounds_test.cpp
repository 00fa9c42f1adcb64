#include <gtest/gtest.h>

#include <string>

#include "charts/builder/tests/series_fixture.h"

namespace chart_tests {
namespace {

class SeriesBoundsTest : public SeriesTest {
protected:
    // Series 0 and 1 in columns A and B, rows 1 and 2.
    void TwoSeries(const char* a1, const char* a2, const char* b1, const char* b2) {
        Column("A1", {a1, a2});
        Column("B1", {b1, b2});
        Range(0, "A1", "A2");
        Range(1, "B1", "B2");
    }
    void Format(int series, uint8_t format) { chart[kChartOffSeriesFormat + series] = format; }
};

TEST_F(SeriesBoundsTest, StackedSeriesBoundTheirCategoryTotals) {
    // Categories (3, 4) and (-2, 5) give (3, 7) and (-2, 5).
    TwoSeries("3", "-2", "4", "5");
    struct {
        const char* what;
        uint8_t type, stacked, percent, frame;
        const char* want;
    } cases[] = {
        {"stacked bars", kChartStackedBar, 0, 0, 0, "-2..7"},
        {"stacked line", kChartLine, 1, 0, 0, "-2..7"},
        {"bars side by side", kChartBar, 0, 0, 0, "-2..5"},
        {"line", kChartLine, 0, 0, 0, "-2..5"},
        // A percent axis bounds every series by itself.
        {"stacked percent bars", kChartStackedBar, 0, 1, 0, "-2..5"},
        {"stacked 3-D bars", kChartStackedBar, 0, 0, kChartFrame3D, "-2..7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Type(c.type);
        chart[kChartOffStacked] = c.stacked;
        chart[kChartOffPercent] = c.percent;
        chart[kChartOffFrameFlags] = c.frame;
        EXPECT_EQ(Pass(), 0);
        EXPECT_EQ(Bounds(1), c.want);
        EXPECT_EQ(Count(0), 2);
        EXPECT_EQ(Count(1), 2);
    }
}

TEST_F(SeriesBoundsTest, StacksStartAtTheirFirstValue) {
    struct {
        const char* what;
        const char* a1, *a2, *b1, *b2;
        const char* want;
    } cases[] = {
        {"only positive", "3", "1", "4", "2", "1..7"},
        {"only negative", "-3", "-1", "-4", "-2", "-7..-1"},
        // Blank, label, ERR and NA cells add nothing; a label counts as 0.
        {"blank and ERR cells", "", "@ERR", "4", "2", "2..4"},
        {"a label", "'x", "@NA", "4", "2", "0..4"},
        {"only ignored values", "@ERR", "@NA", "", "", "0..0"},
    };
    Type(kChartStackedBar);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ModelReset();
        FileSheetsInsert(0, 1);
        TwoSeries(c.a1, c.a2, c.b1, c.b2);
        Pass();
        EXPECT_EQ(Bounds(1), c.want);
    }
}

TEST_F(SeriesBoundsTest, AreaSeriesStackUnlessTheSeriesStandInDepth) {
    TwoSeries("1", "2", "3", "-4");
    Format(0, kSlotArea);
    Format(1, kSlotArea);
    Type(kChartLine);
    // Area values not above 0 are dropped: (1, 4) and (2, 2).
    Pass();
    EXPECT_EQ(Bounds(1), "1..4");
    chart[kChartOffFrameFlags] = kChartFrameDepth;
    Pass();
    EXPECT_EQ(Bounds(1), "1..3");
    chart[kChartOffFrameFlags] = kChartFrame3D;
    Pass();
    EXPECT_EQ(Bounds(1), "1..4");
}

TEST_F(SeriesBoundsTest, MixedChartsStackOnlyTheirAreas) {
    Column("A1", {"10", "20"});   // series 0: bars
    Column("D1", {"-5", "1"});    // series 3: a line
    Column("E1", {"20", "30"});   // series 4: an area
    Column("F1", {"15", "1"});    // series 5: an area
    Type(kChartMixed);
    Range(0, "A1", "A2");
    Range(3, "D1", "D2");
    Range(4, "E1", "E2");
    Range(5, "F1", "F2");
    Format(4, kSlotArea);
    Format(5, kSlotArea);
    Pass();
    EXPECT_EQ(Bounds(1), "-5..35");
    // Series 5 on the second y axis leaves the first one's areas alone.
    chart[kChartOffSeriesAxis + 5] = 2;
    Pass();
    EXPECT_EQ(Bounds(1), "-5..30");
    EXPECT_EQ(Bounds(2), "1..15");
}

TEST_F(SeriesBoundsTest, HighLowCloseOpenPartsAreCutToTheirShorterPair) {
    Column("A1", {"12", "14", "13", "15"});
    Column("B1", {"8", "9", "7"});
    Column("C1", {"10", "11", "12", "13", "14"});
    Column("E1", {"1000", "2000"});
    Range(0, "A1", "A4");
    Range(1, "B1", "B3");
    Range(2, "C1", "C5");
    Range(4, "E1", "E2");
    Type(kChartHLCO);
    // A logarithmic axis setting is not for these charts.
    chart[kChartOffScaleType + 1] = kChartScaleLog;
    Pass();
    EXPECT_EQ(Count(0), 3);
    EXPECT_EQ(Count(1), 3);
    EXPECT_EQ(Count(2), 5);
    EXPECT_EQ(Count(4), 2);
    EXPECT_EQ(Bounds(1), "7..2000");
    // Without a low series there is nothing to pair: close and open go too.
    SlotNodes().erase(ChartSlotOf(1, 0));
    Pass();
    EXPECT_EQ(Count(0), 0);
    EXPECT_EQ(Count(2), 0);
    EXPECT_EQ(Count(4), 2);
}

TEST_F(SeriesBoundsTest, LogarithmicAxesBoundOnlyPositiveValues) {
    Column("A1", {"0", "-3", "5", "50"});
    Range(0, "A1", "A4");
    chart[kChartOffScaleType + 1] = kChartScaleLog;
    Pass();
    EXPECT_EQ(Bounds(1), "5..50");
    EXPECT_EQ(Count(0), 4);
    // Stacked: zero and negative values add nothing either.
    ModelReset();
    FileSheetsInsert(0, 1);
    TwoSeries("0", "-2", "4", "5");
    Type(kChartStackedBar);
    Pass();
    EXPECT_EQ(Bounds(1), "4..5");
}

TEST_F(SeriesBoundsTest, ManualBoundsReplaceTheData) {
    TwoSeries("3", "-2", "4", "5");
    // Both bounds: the data are only counted; a high below the low is
    // reported and kept as given.
    Manual(1, 10, 5);
    EXPECT_EQ(Pass(), 1);
    EXPECT_EQ(Bounds(1), "10..5");
    EXPECT_EQ(Count(0), 2);
    Manual(1, -10, 20);
    EXPECT_EQ(Pass(), 0);
    EXPECT_EQ(Bounds(1), "-10..20");
    // One bound: the other comes from the data.
    chart[kChartOffAxisFlags + 1] = kChartAxisManualHigh;
    Pass();
    EXPECT_EQ(Bounds(1), "-2..20");
}

TEST_F(SeriesBoundsTest, LogarithmicManualBoundsNotAboveZeroLeaveTheDataBounds) {
    Column("A1", {"3", "4000"});
    Range(0, "A1", "A2");
    chart[kChartOffScaleType + 1] = kChartScaleLog;
    Manual(1, -1, 0);
    EXPECT_EQ(Pass(), 0);
    EXPECT_EQ(Bounds(1), "3..4000");
    uint8_t either = 0;
    bool both = true;
    EXPECT_EQ(ChartAxisScaleType(1, &either, &both), kChartAxisLog);
    EXPECT_EQ(either, 0);
    EXPECT_FALSE(both);
    Manual(1, -1, 500);
    Pass();
    EXPECT_EQ(Bounds(1), "3..500");
}

TEST_F(SeriesBoundsTest, AnAxisWithoutValuesIsBoundedByZero) {
    Column("A1", {"@ERR", "", "@NA"});
    Range(0, "A1", "A3");
    Pass();
    EXPECT_EQ(Bounds(1), "0..0");
    EXPECT_EQ(Bounds(2), "0..0");
    EXPECT_EQ(Count(0), 3);
}

TEST_F(SeriesBoundsTest, PercentAxesGetTheStackBoundsOfEachCategory) {
    TwoSeries("3", "-2", "4", "5");
    Column("C1", {"1", "1"});
    Range(2, "C1", "C2");
    Type(kChartStackedBar);
    chart[kChartOffPercent] = 1;
    Pass();
    // The plotting step has started series 0 again.
    ASSERT_TRUE(ChartSeriesIterStart(build.range[0], &build.values[0]));
    // Three bars: (3, 8) then (-2, 6); the area group has no series on a
    // bar chart and gives 0 and 0.
    std::string seen;
    for (int category = 0; category < 3; ++category) {
        ChartStackCategory(1, category);
        long double v[4];
        for (int i = 3; i >= 0; --i) v[i] = ValPopLongDouble();
        char buf[96];
        std::snprintf(buf, sizeof buf, "%s(%Lg %Lg | %Lg %Lg)", seen.empty() ? "" : " ", v[0], v[1], v[2], v[3]);
        seen += buf;
    }
    EXPECT_EQ(seen, "(0 0 | 3 8) (0 0 | -2 6) (0 0 | 0 0)");
    // The series' own iterator is left where it was.
    EXPECT_EQ(ChartSeriesNextValue(0), kValueNumber);
    EXPECT_EQ(ValPopLongDouble(), 3);
}

}  // namespace
}  // namespace chart_tests
