/*
 * Checks how a chart's series are read from sheet cells into typed values, labels, styles and axis
 * bounds, and how the chart's bytes choose build kind, draw style, axes and drawing order. The
 * tests fill columns, point chart slots at ranges and set bytes in chart, then either run Pass and
 * read its counts and bounds, or call ChartBuildBegin and step a series by hand. Stepping by hand
 * needs the range in build.range and a ChartSeriesIterStart before the first value. A value read
 * also leaves a number on the value stack, which the caller must pop or drop. Chart and build are
 * shared state, so the table tests set their bytes before they begin a build again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/cellref.h"
#include "charts/model/rangenames.h"
#include "model/names/rangenames.h"
#include "charts/builder/tests/series_fixture.h"
#include "model/attrs/attrs.h"
#include "model/numbers/numfmt.h"

namespace chart_tests {
namespace {

// "kind:value" for each value of a series until it is exhausted.
std::string Values(int series, int most = 20) {
    std::string out;
    // The cap ends the loop even if a series never reports its end, so a broken iterator fails the
    // comparison instead of hanging the test.
    for (int i = 0; i < most; ++i) {
        uint8_t kind = ChartSeriesNextValue(series);
        // The number is popped whatever the kind, also for the end marker, so the value stack is
        // level again when the loop stops.
        long double v = ValPopLongDouble();
        char buf[48];
        std::snprintf(buf, sizeof buf, "%s%u:%.6Lg", out.empty() ? "" : " ", static_cast<unsigned>(kind), v);
        out += buf;
        // The closing kind is appended before the loop stops, which is why the expected strings
        // finish with "3:0" or "4:0".
        if (kind == kValueExhausted || kind == kValueNoRange) break;
    }
    return out;
}

class SeriesValuesTest : public SeriesTest {
protected:
    void SetUp() override {
        // The base set-up comes first, because Column and Range below work on the sheet and chart
        // it prepares.
        SeriesTest::SetUp();
        // numbers, a label, a blank, ERR and NA results, a negative number,
        // a formula and a zero
        Column("A1", {"3", "'text", "", "@ERR", "@NA", "-2", "+A1*2", "0"});
        Range(0, "A1", "A8");
    }
};

TEST_F(SeriesValuesTest, EachCellBecomesANumberOfItsKind) {
    // The same eight cells are read three times. The cell holding -2 shows the difference: "6:-2"
    // on a linear axis, but "11:0" on a logarithmic one and in an area series.
    struct {
        const char* what;
        uint8_t scaleType;   // of the y axis
        uint8_t format;      // series 0's format byte
        const char* want;
    } cases[] = {
        {"line series on a linear axis", kChartScaleLinear, 0, "6:3 5:0 5:0 11:0 11:0 6:-2 6:6 6:0 3:0"},
        // Labels, blanks and values not above 0 have nothing to show.
        {"logarithmic axis", kChartScaleLog, 0, "6:3 11:0 11:0 11:0 11:0 11:0 6:6 11:0 3:0"},
        {"area series", kChartScaleLinear, kSlotArea, "6:3 5:0 11:0 11:0 11:0 11:0 6:6 11:0 3:0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Scale types are stored per axis and index 1 is the y axis. Both bytes are set before
        // ChartBuildBegin so that the build starts from them.
        chart[kChartOffScaleType + 1] = c.scaleType;
        chart[kChartOffSeriesFormat] = c.format;
        ASSERT_TRUE(ChartBuildBegin(&build, chart));
        // Slots other than 0 have no range here and get 0, which is what makes series 1 answer
        // "4:0" below.
        for (int s = 0; s < kChartSeriesSlots; ++s) build.range[s] = ChartSeriesRange(s, 0);
        ASSERT_TRUE(ChartSeriesIterStart(build.range[0], &build.values[0]));
        EXPECT_EQ(Values(0), c.want);
        // Past the end a series stays exhausted; a slot without a range has
        // none.
        EXPECT_EQ(Values(0, 1), "3:0");
        EXPECT_EQ(Values(1, 1), "4:0");
    }
}

// Besides the number on the stack, a read leaves the value's sign and the kind of its cell in
// build. Labels, blanks, ERR and NA have sign 0 just like a real zero, so the cell kind is needed
// to tell them apart.
TEST_F(SeriesValuesTest, TheSignAndTheCellOfEachValueAreKept) {
    ASSERT_TRUE(ChartBuildBegin(&build, chart));
    build.range[0] = ChartSeriesRange(0, 0);
    ASSERT_TRUE(ChartSeriesIterStart(build.range[0], &build.values[0]));
    std::vector<std::pair<int, int>> seen;
    while (ChartSeriesNextValue(0) != kValueExhausted) {
        // The sign and cell kind live in build and not on the value stack, so they can still be
        // read after the drop.
        ValDrop();
        seen.push_back({build.valueSign, build.valueCell});
    }
    // The read that ended the loop pushed a number too, and the loop body did not run to drop it.
    ValDrop();
    std::vector<std::pair<int, int>> want = {{1, kCellNumber}, {0, kCellLabel}, {0, kCellBlank}, {0, kCellErr},
                                             {0, kCellNa},     {-1, kCellNumber}, {1, kCellNumber}, {0, kCellNumber}};
    EXPECT_EQ(seen, want);
}

// Labels show a cell as its format displays it: B1 gives "1234.50", while the formula in B5 gives
// its result 2469. B6 has the text format and shows the formula itself. The blank and ERR cells
// have no label, nor has the empty B7, and the eighth call is past the end of the range.
TEST_F(SeriesValuesTest, LabelRangesGiveTheTextsOfTheirCells) {
    Column("B1", {"1234.5", "'Q1", "", "@ERR", "+B1*2", "+B1*3"});
    // The mask clears the low seven bits, which hold the number format, and keeps the other
    // attributes of the cell. The format put in here is the one that shows 1234.5 as 1234.50.
    ASSERT_EQ(CellAttrSet(testsupport::CellAt("B1"), (CellAttrWordGet(testsupport::CellAt("B1")) & ~0x7Fu) | 0x02), 0);
    ASSERT_EQ(CellAttrSet(testsupport::CellAt("B6"), (CellAttrWordGet(testsupport::CellAt("B6")) & ~0x7Fu) | kFmtText),
              0);
    // The last argument picks which range of the series is set: 1 is the label range, and leaving
    // it out means the values.
    Range(0, "B1", "B7", 1);
    ASSERT_TRUE(ChartBuildBegin(&build, chart));
    std::vector<std::string> texts;
    char text[64];
    // Eight calls for seven cells, so that the answer past the end is checked as well.
    for (int i = 0; i < 8; ++i) {
        bool has = ChartSeriesNextLabel(0, text, sizeof text, 9);
        texts.push_back(has ? text : "-");
    }
    std::vector<std::string> want = {"1234.50", "Q1", "-", "-", "2469", "+B1*3", "-", "-"};
    EXPECT_EQ(texts, want);
}

// The value 254 in this text colour byte hides the labels, and the label range then reads as 0
// although its slot is still filled.
TEST_F(SeriesValuesTest, HiddenDataLabelTextsHideTheLabelRanges) {
    Range(0, "A1", "A2", 1);
    chart[kChartOffTextColour + 2] = 254;
    ASSERT_TRUE(ChartBuildBegin(&build, chart));
    EXPECT_EQ(ChartSeriesRange(0, 1), 0u);
    // No new ChartBuildBegin follows: the range lookup reads the chart's byte at the time of the
    // call.
    chart[kChartOffTextColour + 2] = 0;
    EXPECT_NE(ChartSeriesRange(0, 1), 0u);
}

// Each series keeps its own count, and the x range is counted apart from them. Longest is the
// largest series count, 5 here, and the bounds of axis 1 cover both series: 1 to 3 and 4 to 8 give
// "1..8".
TEST_F(SeriesTest, SeriesOfDifferentLengthsAreCountedEach) {
    Column("A1", {"1", "2", "3"});
    Column("B1", {"4", "5", "6", "7", "8"});
    Column("C1", {"'a", "'b", "'c", "'d"});
    Range(0, "A1", "A3");
    Range(1, "B1", "B5");
    Range(kChartSlotXRange, "C1", "C4");
    EXPECT_EQ(Pass(), 0);
    EXPECT_EQ(Count(0), 3);
    EXPECT_EQ(Count(1), 5);
    EXPECT_EQ(Count(2), 0);
    EXPECT_EQ(XCount(), 4);
    EXPECT_EQ(Longest(), 5);
    EXPECT_EQ(Bounds(1), "1..8");
    // Blank cells of a range are categories too.
    Range(0, "A1", "A10");
    Pass();
    EXPECT_EQ(Count(0), 10);
    EXPECT_EQ(Longest(), 10);
}

// Series s gets s + 1 cells holding 100 * s + r, so a mixed-up series shows in its count or in the
// bounds. The largest value is 100 * 22 + 22 = 2222, and the longest series has 23 values.
TEST_F(SeriesTest, AllTwentyThreeSeriesAreRead) {
    for (int s = 0; s < kChartMaxSeries; ++s) {
        CellAddr top = AddrMake(s, 0, 0);
        for (int r = 0; r <= s; ++r) ASSERT_EQ(CellEnterTyped(AddrMake(s, r, 0), std::to_string(100 * s + r).c_str()), 0);
        // The node is written straight into the slot, since the corners are computed addresses and
        // not the cell names Range takes.
        SlotNodes()[ChartSlotOf(s, 0)] = RefNodeForRange(RangeMake(top, AddrMake(s, s, 0)), 0);
    }
    Pass();
    for (int s = 0; s < kChartMaxSeries; ++s) EXPECT_EQ(Count(s), s + 1) << s;
    EXPECT_EQ(Longest(), 23);
    EXPECT_EQ(Bounds(1), "0..2222");
    // Nothing is plotted on the second y axis, and an axis without values reports "0..0".
    EXPECT_EQ(Bounds(2), "0..0");
}

TEST_F(SeriesTest, XYChartsTakeTheirXValuesFromTheXRangeOrTheFirstSeries) {
    Column("A1", {"1", "2", "3"});
    Column("B1", {"10", "20", "30", "40"});
    Column("C1", {"5", "50"});
    Type(kChartXY);
    Range(0, "B1", "B4");
    Range(1, "C1", "C2");
    // Without an X range series 0 gives the x values and is no series.
    Pass();
    EXPECT_EQ(XCount(), 4);
    EXPECT_EQ(Count(0), 0);
    EXPECT_EQ(Count(1), 2);
    EXPECT_EQ(Bounds(0), "10..40");
    EXPECT_EQ(Bounds(1), "5..50");
    // With one, each series is cut to the number of x values.
    Range(kChartSlotXRange, "A1", "A3");
    Pass();
    EXPECT_EQ(XCount(), 3);
    // Series 0 has four cells but there are three x values, so its fourth value, 40, is not
    // counted.
    EXPECT_EQ(Count(0), 3);
    EXPECT_EQ(Bounds(0), "1..3");
    EXPECT_EQ(Bounds(1), "5..50");
    // The x values of other charts are category labels: counted only.
    Type(kChartLine);
    Pass();
    EXPECT_EQ(XCount(), 3);
    EXPECT_EQ(Bounds(0), "0..0");
}

// Of the five value cells just 5 and 7 make slices: the negative, the blank and the label are left
// out. The x range has four cells, one of them blank, and counts 3.
TEST_F(SeriesTest, PiesCountOnlyTheSlicesTheyDraw) {
    Column("A1", {"'x", "", "'z", "'w"});
    Column("B1", {"5", "-1", "", "'t", "7"});
    Type(kChartPie);
    Range(kChartSlotXRange, "A1", "A4");
    Range(0, "B1", "B5");
    Pass();
    EXPECT_EQ(XCount(), 3);
    EXPECT_EQ(Count(0), 2);
}

// A series longer than the limit is cut to kChartSeriesValueMax instead of letting its count run
// over. The cut does not disturb the next series, which still gets its full 8192 cells. The
// columns are empty, so this also relies on blanks being counted.
TEST_F(SeriesTest, ASeriesStopsAtTheMostValuesItCanCount) {
    // Five whole columns: 40960 cells.
    Range(0, "A1", "E8192");
    Range(1, "F1", "F8192");
    Pass();
    EXPECT_EQ(Count(0), kChartSeriesValueMax);
    EXPECT_EQ(Count(1), 8192);
    EXPECT_EQ(Longest(), kChartSeriesValueMax);
}

// Range 2 of a series holds colour numbers and range 3 pattern numbers, read in step with the
// values. The first value has colour number 3 and pattern number 2, which give 68/17. The fourth
// has colour number 16, which wraps to 1 and gives 255.
TEST_F(SeriesTest, ValueRangesStyleEachValue) {
    Column("A1", {"1", "2", "3", "4"});
    Column("C1", {"3", "", "'x", "16"});
    Column("D1", {"2", ""});
    Range(0, "A1", "A4");
    Range(0, "C1", "C4", 2);
    Range(0, "D1", "D2", 3);
    Pass();
    EXPECT_TRUE(ChartSeriesRestyles(0));
    EXPECT_FALSE(ChartSeriesRestyles(1));
    // The loop must begin at the first value, so the iterator is started again after the pass.
    ASSERT_TRUE(ChartSeriesIterStart(build.range[0], &build.values[0]));
    std::vector<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        ChartSeriesNextValue(0);
        ValDrop();
        // The call takes no position, so it is made once after each value is read. 200 and 9 are
        // the series' own colour and pattern, returned when a cell gives none. 77 is the colour
        // used for number 0.
        ChartValueStyle st = ChartSeriesValueStyle(0, 200, 9, 77);
        seen.push_back(std::to_string(st.colour) + "/" + std::to_string(st.pattern));
    }
    // A blank colour cell takes the first colour of the cycle; a label
    // keeps the series' own; a pattern range shorter than the series gives
    // the own pattern past its end.
    std::vector<std::string> want = {"68/17", "255/9", "200/9", "255/9"};
    // The second value has a blank pattern cell, D2, and that keeps the own pattern 9 just as the
    // missing cells after it do.
    EXPECT_EQ(seen, want);
    // An area series keeps one style.
    chart[kChartOffSeriesFormat] = kSlotArea;
    Pass();
    EXPECT_FALSE(ChartSeriesRestyles(0));
}

// On a pie, 100 or more in the colour range means exploded, and the rest picks the colour: 104 is
// an exploded slice with colour number 4, which gives 168. The 2 stays in place and gives 129.
TEST_F(SeriesTest, PieSlicesOfAHundredOrMoreAreExploded) {
    Column("A1", {"5", "6"});
    Column("B1", {"104", "2"});
    Type(kChartPie);
    Range(0, "A1", "A2");
    Range(0, "B1", "B2", 2);
    Pass();
    EXPECT_TRUE(ChartSeriesRestyles(0));
    ASSERT_TRUE(ChartSeriesIterStart(build.range[0], &build.values[0]));
    ChartSeriesNextValue(0);
    ValDrop();
    ChartValueStyle first = ChartSeriesValueStyle(0, 200, 9, 77);
    ChartSeriesNextValue(0);
    ValDrop();
    ChartValueStyle second = ChartSeriesValueStyle(0, 200, 9, 77);
    EXPECT_EQ(first.colour, 168);
    EXPECT_TRUE(first.exploded);
    EXPECT_EQ(second.colour, 129);
    EXPECT_FALSE(second.exploded);
}

// The order is plain (0 to 0, 22 to 22) or fully reversed (0 to 22, 22 to 0). Bars are reversed by
// the depth flag but not by the 3D flag, while lines are reversed by the 3D flag.
TEST_F(SeriesTest, SeriesInDepthAreDrawnFromTheLastOne) {
    struct {
        uint8_t type, frame;
        int order0, order22;   // the drawing places of series 0 and 22
    } cases[] = {
        {kChartBar, 0, 0, 22},
        {kChartBar, kChartFrameDepth, 22, 0},
        {kChartBar, kChartFrame3D, 0, 22},
        {kChartLine, kChartFrame3D, 22, 0},
        {kChartLine, 0, 0, 22},
    };
    for (const auto& c : cases) {
        // Type and frame are folded into one number, so a failure names its row.
        SCOPED_TRACE(static_cast<int>(c.type) * 10 + c.frame);
        Type(c.type);
        chart[kChartOffFrameFlags] = c.frame;
        ASSERT_TRUE(ChartBuildBegin(&build, chart));
        EXPECT_EQ(build.order[0], c.order0);
        EXPECT_EQ(build.order[22], c.order22);
    }
}

// The other tests take ranges from the fixture's slot nodes. Here they are looked up by the hidden
// range names made from the slot and the chart.
TEST_F(SeriesTest, RangesComeFromTheChartsHiddenNames) {
    // With the node source removed, the lookup has to go through the names.
    ChartSlotNodeSourceSet(nullptr);
    chart[kChartOffKind] = kChartKindWorking;
    Column("A1", {"4", "9"});
    Column("B1", {"'a", "'b"});
    ASSERT_EQ(RangeNameHiddenAssign(ChartRangeName(ChartSlotOf(0, 0), chart), testsupport::CellAt("A1"),
                                    testsupport::CellAt("A2"), 0),
              kErrOk);
    ASSERT_EQ(RangeNameHiddenAssign(ChartRangeName(kChartSlotX, chart), testsupport::CellAt("B1"),
                                    testsupport::CellAt("B2"), 0),
              kErrOk);
    Pass();
    EXPECT_EQ(Count(0), 2);
    EXPECT_EQ(XCount(), 2);
    EXPECT_EQ(Bounds(1), "4..9");
    // The names do not belong to this chart alone, so they are cleared to keep them out of later
    // tests.
    RangeNamesReset();
}

// With no range at all, counts are 0 and the bounds fall back to "0..0" instead of keeping limits
// from an earlier pass.
TEST_F(SeriesTest, AChartWithoutRangesHasNoValues) {
    // A slot node of 0 stands for no range.
    SlotNodes()[ChartSlotOf(0, 0)] = 0;
    Pass();
    EXPECT_EQ(Longest(), 0);
    EXPECT_EQ(XCount(), 0);
    EXPECT_EQ(Bounds(1), "0..0");
    EXPECT_FALSE(ChartSeriesRangeExists(0));
    // Chart texts take their cells from their own slots.
    SlotNodes()[kChartSlotTextCells + 12] = Node("A1", "A1");
    EXPECT_NE(ChartTextRange(12), 0u);
    EXPECT_EQ(ChartTextRange(11), 0u);
    EXPECT_EQ(ChartTextRange(16), 0u);
}

// Numbers are cut to whole ones and wrap after 15: 16.9 becomes 16, then 1, and gives 255 like 1
// does, while 15 gives the same as 0. Negative numbers count as 0. On a pie 100 is taken off first
// and marks the slice exploded, so 107 is number 7 there, but 107 mod 15 = 2 elsewhere.
TEST(ChartValueColourTest, ValueRangesPickColoursAndPatternsFromTheirTables) {
    struct {
        long double number;
        bool pie;
        uint8_t colour, pattern;
        bool exploded;
    } cases[] = {
        {0, false, 77, 2, false},    {1, false, 255, 1, false},  {8, false, 157, 2, false},
        {14, false, 64, 31, false},  {15, false, 77, 2, false},  {16.9L, false, 255, 1, false},
        {-3, false, 77, 2, false},   {107, true, 118, 6, true},  {100, true, 77, 2, true},
        {107, false, 129, 17, false}, {99, true, 0, 25, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<double>(c.number)) + (c.pie ? " pie" : ""));
        // It starts as the opposite of the expected answer, so the check passes only if
        // ChartValueColour writes it in both cases.
        bool exploded = !c.exploded;
        EXPECT_EQ(ChartValueColour(c.number, c.pie, 77, &exploded), c.colour);
        EXPECT_EQ(exploded, c.exploded);
        EXPECT_EQ(ChartValuePattern(c.number, c.pie, &exploded), c.pattern);
    }
}

// Some chart types ignore options: a pie or radar chart is not horizontal with orientation 1, and
// the high-low variant is not stacked with its byte set. Bars with the depth flag are 3D, but they
// stand in depth only while they are not stacked.
TEST_F(SeriesTest, BuildKindsAndOptionsFollowTheChartType) {
    struct {
        uint8_t type, frame, stacked, orientation;
        int kind;
        bool horizontal, isStacked, threeD, inDepth;
    } cases[] = {
        {kChartLine, 0, 0, 0, kBuildLine, false, false, false, false},
        {kChartStackedBar, 0, 0, 1, kBuildBar, true, true, false, false},
        {kChartBarVariant, kChartFrame3D, 0, 0, kBuildBar, false, true, false, false},
        {kChartBar, kChartFrameDepth, 0, 0, kBuildBar, false, false, true, true},
        {kChartBar, kChartFrameDepth, 1, 0, kBuildBar, false, true, true, false},
        {kChartPie, 0, 0, 1, kBuildPie, false, false, false, false},
        {kChartHLCOVariant, kChartFrame3D, 1, 0, kBuildHlco, false, false, false, false},
        {kChartRadar, kChartFrame3D, 0, 1, kBuildRadar, false, false, false, false},
        {11, 0, 0, 0, kBuildKind11, false, false, false, false},
        {12, 0, 0, 0, -1, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        chart[kChartOffType] = c.type;
        chart[kChartOffFrameFlags] = c.frame;
        chart[kChartOffStacked] = c.stacked;
        chart[kChartOffOrientation] = c.orientation;
        // A fresh state for each row keeps flags of the row before from showing up in this one.
        ChartBuildState s;
        EXPECT_EQ(ChartBuildKind(chart, &s), c.kind);
        // A type without a builder answers -1, and its options are not looked at.
        if (c.kind < 0) continue;
        EXPECT_EQ((s.flags & kBuildFlagHorizontal) != 0, c.horizontal);
        EXPECT_EQ((s.flags & kBuildFlagStacked) != 0, c.isStacked);
        EXPECT_EQ(s.threeD, c.threeD);
        EXPECT_EQ(s.inDepth, c.inDepth);
    }
}

}  // namespace
}  // namespace chart_tests

namespace chart_tests {
namespace {

// The area format wins over the style of the line, high-low and radar families. Otherwise the
// family decides, partly by series number: on a mixed chart series 1 is a bar (1) and series 4 a
// line (0), and on a high-low chart series 4 is a bar.
TEST_F(SeriesTest, DrawStylesFollowTheChartFamilyAndTheSeriesFormat) {
    struct {
        uint8_t type, stacked, format;
        int series;
        uint8_t want;
    } cases[] = {
        {kChartLine, 0, 0, 0, 0},         {kChartLine, 0, kSlotArea, 0, 10}, {kChartBar, 0, 0, 0, 1},
        {kChartStackedBar, 0, 0, 1, 3},   {kChartBar, 1, 0, 2, 3},           {kChartMixed, 0, 0, 1, 1},
        {kChartMixed, 0, 0, 4, 0},        {kChartHLCO, 0, 0, 1, 0},          {kChartHLCO, 0, 0, 3, 0},
        {kChartHLCOVariant, 0, 0, 3, 5},  {kChartHLCO, 0, 0, 4, 1},          {kChartHLCO, 0, kSlotArea, 5, 10},
        {kChartPie, 0, 0, 0, 4},          {kChartRadar, 0, kSlotArea, 0, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " series " + std::to_string(c.series));
        Type(c.type);
        chart[kChartOffStacked] = c.stacked;
        // There are six format bytes. They are cleared so that the format of the row before does
        // not stay behind in another series.
        std::memset(chart + kChartOffSeriesFormat, 0, 6);
        chart[kChartOffSeriesFormat + c.series % 6] = c.format;
        ASSERT_TRUE(ChartBuildBegin(&build, chart));
        EXPECT_EQ(ChartSeriesDrawStyle(c.series), c.want);
    }
}

// The answer is 1 or 2 axes for the series from first up to, but not including, end. With series 3
// on the second axis, 0 to 23 needs two axes, while 0 to 3 stops just before it and needs one.
TEST_F(SeriesTest, TwoYAxesAreUsedWhenSeriesWithValuesNeedThem) {
    Column("A1", {"1"});
    for (int s = 0; s < 5; ++s) Range(s, "A1", "A1");
    struct {
        uint8_t type;
        int secondAxisSeries;   // -1: none
        int first, end;
        int want;
    } cases[] = {
        {kChartLine, -1, 0, 23, 1}, {kChartLine, 3, 0, 23, 2}, {kChartLine, 3, 0, 3, 1},
        {kChartLine, 6, 0, 23, 1},  // series 6 has no range
        // On a mixed chart only a bar counts for the second axis.
        {kChartMixed, 3, 0, 23, 1}, {kChartMixed, 1, 0, 23, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.secondAxisSeries));
        Type(c.type);
        // The axis bytes all start at 1, the first axis, and then one at most is moved to the
        // second.
        std::memset(chart + kChartOffSeriesAxis, 1, 6);
        if (c.secondAxisSeries >= 0 && c.secondAxisSeries < 6) chart[kChartOffSeriesAxis + c.secondAxisSeries] = 2;
        ASSERT_TRUE(ChartBuildBegin(&build, chart));
        EXPECT_EQ(ChartSeriesMix(c.first, c.end), c.want);
    }
}

// The high four bits hold two pairs: 0x10 and 0x20 give the tick word, 0x40 and 0x80 the grid.
// Within each pair the lower bit counts 2 and the higher one 1, so 0xD0 gives grid 3 and tick 2.
TEST_F(SeriesTest, AxisFlagsGiveTicksAndGrids) {
    struct {
        uint8_t flags;
        int grid;
        uint8_t tick;
    } cases[] = {
        {0x00, 0, 0}, {0x10, 0, 2}, {0x20, 0, 1}, {0x30, 0, 3}, {0x40, 2, 0}, {0x80, 1, 0}, {0xD0, 3, 2},
    };
    for (const auto& c : cases) {
        chart[kChartOffAxisFlags + 2] = c.flags;
        ASSERT_TRUE(ChartBuildBegin(&build, chart));
        EXPECT_EQ(ChartAxisTickGrid(2), c.grid) << static_cast<int>(c.flags);
        EXPECT_EQ(build.tickWord[2], c.tick) << static_cast<int>(c.flags);
    }
}

}  // namespace
}  // namespace chart_tests
