// Where a group range and selected ranges keep their labels and numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "charts/model/findranges.h"
#include "charts/model/record.h"
#include "charts/model/tests/ranges_fixture.h"

namespace ranges_test {
namespace {

// Checks how selected ranges and a group range are divided into data series, legends and X labels.
// Plan passes a list of ranges to ChartSelectionPlanMake, and Series and Legends print the entries
// of the plan. SplitOf sends one block through ChartGroupSplit, which changes a record in place
// and reports by flags what it found. A plan carries its own orientation, 1 for a series per row
// and 0 for a series per column. A split reads the shared group orientation, which has to be set
// first, and replaces an automatic setting with its choice.
class SelectionRangesTest : public RangesTest {
protected:
    // The plan is returned even when none could be made, so made_ has to be checked before its
    // fields are read. Each call overwrites made_.
    ChartSelectionPlan Plan(std::vector<const char*> ranges, int type = kChartBar) {
        std::vector<RangeRecord> rs;
        for (const char* r : ranges) rs.push_back(R(r));
        ChartSelectionPlan plan;
        made_ = ChartSelectionPlanMake(rs.data(), static_cast<int>(rs.size()), type, &plan);
        return plan;
    }
    static std::string Series(const ChartSelectionPlan& p) {
        std::string s;
        for (int i = 0; i < p.series; ++i) s += (i ? " " : "") + Text(p.data[i]);
        return s;
    }
    static std::string Legends(const ChartSelectionPlan& p) {
        std::string s;
        // A series without a legend cell prints as "-", because CellText gives that for kAddrNone.
        for (int i = 0; i < p.series; ++i) s += (i ? " " : "") + CellText(p.legendCell[i]);
        return s;
    }
    int made_ = 0;
};

TEST_F(SelectionRangesTest, ACrossTableGivesEachRowASeriesNamedByItsHeader) {
    Fill("A1", {{"", "Jan", "Feb", "Mar"}, {"Nord", "1", "2", "3"}, {"Sør", "4", "5", "6"}});
    ChartSelectionPlan p = Plan({"A1..D3"});
    ASSERT_EQ(made_, 1);
    // Without its headers the table is two rows by three columns, wider than tall, so each row
    // becomes a series and the top headers become X.
    EXPECT_EQ(p.orientation, 1);
    EXPECT_EQ(Series(p), "B2..D2 B3..D3");
    EXPECT_EQ(Legends(p), "A2 A3");
    ASSERT_TRUE(p.hasX);
    EXPECT_EQ(Text(p.x), "B1..D1");
}

TEST_F(SelectionRangesTest, ABlankCornerWithOneHeaderLineLeavesExactlyThatLineOut) {
    struct Case {
        const char* name;
        std::initializer_list<std::initializer_list<const char*>> rows;
        const char* series;
    };
    // With row 1 left out the first case is three by three, and equal sides give a series per row.
    // With column A left out the second is three rows by two columns, taller than wide, which
    // gives a series per column.
    const Case cases[] = {
        // Headers across the top only: the data start one row down.
        {"header row", {{"", "Øst", "Vest"}, {"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}},
         "A2..C2 A3..C3 A4..C4"},
        // Headers down the left only: the data start one column right.
        {"header column", {{"", "1", "2"}, {"Øst", "3", "4"}, {"Vest", "5", "6"}}, "B1..B3 C1..C3"},
    };
    for (const Case& c : cases) {
        ModelReset();
        Fill("A1", c.rows);
        // The block is chosen by the number of rows, and just the first case has four. A case of
        // another size needs its own range here.
        ChartSelectionPlan p = Plan({c.rows.size() == 4 ? "A1..C4" : "A1..C3"});
        EXPECT_EQ(Series(p), c.series) << c.name;
    }
}

TEST_F(SelectionRangesTest, TheShapesOfTheSelectedBlocksDecideTheOrientation) {
    struct Case {
        const char* name;
        std::vector<const char*> ranges;
        int orientation;
    };
    // One block taller than wide is enough for a series per column: 3 x 4 alone would go by rows,
    // but a 3 x 2 block after it turns the whole plan to 0. A single cell does not decide against
    // the column that follows it.
    const Case cases[] = {
        {"two 3 x 4 blocks", {"A1..D3", "F1..I3"}, 1},
        {"two 5 x 2 blocks", {"A1..B5", "F1..G5"}, 0},
        {"one column", {"A1..A5"}, 0},
        {"one row", {"A1..D1"}, 1},
        {"3 x 4 then 3 x 2", {"A1..D3", "F1..G3"}, 0},
        {"one cell, then a column", {"A1", "F1..F4"}, 0},
    };
    // Fills A1..I5 with numbers, so no block loses a line to headers and its shape alone decides
    // the orientation.
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 9; ++c) ASSERT_EQ(CellStoreNumberValue(AddrMake(c, r, 0), r * 10 + c + 1), kErrOk);
    }
    for (const Case& c : cases) {
        ChartSelectionPlan p = Plan(c.ranges);
        EXPECT_EQ(p.orientation, c.orientation) << c.name;
    }
}

TEST_F(SelectionRangesTest, ThirtyColumnsGiveTwentyThreeSeries) {
    for (int c = 0; c < 30; ++c) {
        for (int r = 0; r < 40; ++r) ASSERT_EQ(CellStoreNumberValue(AddrMake(c, r, 0), r + c), kErrOk);
    }
    ChartSelectionPlan p = Plan({"A1..AD40"});
    EXPECT_EQ(p.orientation, 0);
    // The block is 40 rows by 30 columns, so the series go by columns. The plan stops at 23, with
    // index 22 on column W, and leaves out X to AD.
    ASSERT_EQ(p.series, 23);
    EXPECT_EQ(Text(p.data[22]), "W1..W40");
}

TEST_F(SelectionRangesTest, OnlyFiftySelectedRangesAreRead) {
    // Sixty single cells down column A: numbers, except the last ten
    // labels, which lie past the fifty read and name nothing.
    std::vector<RangeRecord> rs;
    for (int r = 0; r < 60; ++r) {
        if (r < 50) {
            ASSERT_EQ(CellStoreNumberValue(AddrMake(0, r, 0), r), kErrOk);
        } else {
            ASSERT_EQ(CellStoreText(AddrMake(0, r, 0), "Navn", '\''), kErrOk);
        }
        rs.push_back(RangeMake(AddrMake(0, r, 0), AddrMake(0, r, 0)));
    }
    ChartSelectionPlan p;
    ASSERT_EQ(ChartSelectionPlanMake(rs.data(), 60, kChartBar, &p), 1);
    // Each of the fifty cells read could be a series of its own, but the plan has room for 23.
    EXPECT_EQ(p.series, 23);
    // A label selected alone names a series that has no header, so one of the last ten cells would
    // show up here if it were read.
    for (int i = 0; i < p.series; ++i) EXPECT_EQ(p.legendCell[i], kAddrNone) << i;
}

TEST_F(SelectionRangesTest, ALabelSelectedAloneNamesTheFirstSeriesWithoutAHeaderAndIsNeverTheX) {
    Fill("A1", {{"Nord", "", "Øst", "Vest"}, {"", "", "1", "2"}, {"", "", "3", "4"}});
    Fill("A5", {{"1"}, {"2"}});
    // C1..D3 has its own header row; A5..A6 has none and takes A1.
    ChartSelectionPlan p = Plan({"C1..D3", "A5..A6", "A1"});
    // Series follow the order of the selection. C2..D3 is as wide as tall and would go by rows,
    // but the column A5..A6 turns the plan to columns.
    EXPECT_EQ(Series(p), "C2..C3 D2..D3 A5..A6");
    EXPECT_EQ(Legends(p), "C1 D1 A1");
    EXPECT_FALSE(p.hasX);
}

TEST_F(SelectionRangesTest, LabelsOnlyGiveNoPlan) {
    Fill("A1", {{"Nord", "Sør"}, {"Øst", "Vest"}});
    // The returned plan is not used, as made_ alone tells that none was made.
    Plan({"A1..B1", "A2", "B2"});
    EXPECT_EQ(made_, 0);
    Plan({});
    EXPECT_EQ(made_, 0);
}

TEST_F(SelectionRangesTest, AnXYChartTakesItsXValuesFromTheFirstDataLine) {
    Fill("A1", {{"", "Kost", "Pris"}, {"Jan", "1", "2"}, {"Feb", "3", "4"}, {"Mar", "5", "6"}, {"Apr", "7", "8"}});
    ChartSelectionPlan p = Plan({"A1..C5"}, kChartXY);
    EXPECT_EQ(p.orientation, 0);
    ASSERT_TRUE(p.hasX);
    // For XY the first data column, B, becomes X and leaves the series. The months in column A are
    // then neither X nor series, and the one legend is C1.
    EXPECT_EQ(Text(p.x), "B2..B5");
    EXPECT_EQ(Series(p), "C2..C5");
    EXPECT_EQ(Legends(p), "C1");
    // A bar chart takes the months as X and both columns as series.
    p = Plan({"A1..C5"});
    EXPECT_EQ(Text(p.x), "A2..A5");
    EXPECT_EQ(Series(p), "B2..B5 C2..C5");
    EXPECT_EQ(Legends(p), "B1 C1");
}

// ---- group ranges ----

struct Split {
    std::string corner, a, b, label;
    uint16_t flags;
};

// Only start and end are filled in before the call. The flags tell which of the other fields were
// set, so a part is read only when its flag is there and is "-" otherwise.
Split SplitOf(const char* block, uint16_t orientation, int type = kChartBar) {
    ChartGroupOrientationSet(orientation);
    RangeRecord r = R(block);
    ChartGroupSplitRecord rec;
    rec.start = r.start;
    rec.end = r.end;
    ChartGroupSplit(&rec, type);
    Split s;
    // The split moves rec.start from the first cell of the block to the first data cell, for
    // example from A1 to B2.
    s.corner = CellText(rec.start);
    s.a = rec.flags & kSplitRangeA ? Text(rec.aStart, rec.aEnd) : "-";
    s.b = rec.flags & kSplitRangeB ? Text(rec.bStart, rec.bEnd) : "-";
    s.label = rec.flags & kSplitCornerLabel ? CellText(rec.cornerStart) : "-";
    s.flags = rec.flags;
    return s;
}

TEST_F(SelectionRangesTest, AGroupRangeSplitsIntoCornerLabelsAndData) {
    Fill("A1", {{"Salg", "Nord", "Sør"}, {"Jan", "1", "2"}, {"Feb", "3", "4"}, {"Mar", "5", "6"}});
    struct Case {
        uint16_t orientation;
        const char* a;
        const char* b;
        uint16_t byRows;
        uint16_t after;   // the orientation kept afterwards
    };
    // Range A runs along a series and range B has one cell per series. By columns they are the
    // left labels A2..A4 and the top row B1..C1, and by rows the two change places.
    const Case cases[] = {
        {kChartGroupByColumns, "A2..A4", "B1..C1", 0, kChartGroupByColumns},
        {kChartGroupByRows, "B1..C1", "A2..A4", kSplitByRows, kChartGroupByRows},
        // Three rows of data, two columns: taller than wide, by columns.
        {kChartGroupAutomatic, "A2..A4", "B1..C1", 0, kChartGroupByColumns},
    };
    for (const Case& c : cases) {
        Split s = SplitOf("A1..C4", c.orientation);
        EXPECT_EQ(s.corner, "B2") << c.orientation;
        EXPECT_EQ(s.a, c.a) << c.orientation;
        EXPECT_EQ(s.b, c.b) << c.orientation;
        EXPECT_EQ(s.label, "A1") << c.orientation;
        EXPECT_EQ(s.flags & kSplitByRows, c.byRows) << c.orientation;
        // An automatic orientation does not stay automatic: the choice made from the shape of the
        // data is kept for later calls.
        EXPECT_EQ(ChartGroupOrientation(), c.after) << c.orientation;
    }
}

TEST_F(SelectionRangesTest, AnXYGroupTakesItsFirstDataColumnAsXValues) {
    Fill("A1", {{"", "Kost", "Pris"}, {"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}});
    Split s = SplitOf("A1..C4", kChartGroupByColumns, kChartXY);
    EXPECT_EQ(s.corner, "B2");
    // Column A holds numbers, yet for XY it becomes range A, the X values, and the data start at
    // B2. The corner A1 is blank, so there is no corner label.
    EXPECT_EQ(s.a, "A2..A4");
    EXPECT_EQ(s.b, "B1..C1");
    EXPECT_EQ(s.label, "-");
    // A bar chart takes all three columns as data.
    s = SplitOf("A1..C4", kChartGroupByColumns);
    // For a bar chart just the header row is split off, so the data start at A2 and range B covers
    // all three columns, blank A1 included.
    EXPECT_EQ(s.corner, "A2");
    EXPECT_EQ(s.a, "-");
    EXPECT_EQ(s.b, "A1..C1");
}

TEST_F(SelectionRangesTest, AGroupOfNumbersOnlyHasNoLabels) {
    Fill("B2", {{"1", "2", "3", "4"}, {"5", "6", "7", "8"}});
    Split s = SplitOf("B2..E3", kChartGroupAutomatic);
    EXPECT_EQ(s.corner, "B2");
    EXPECT_EQ(s.a, "-");
    EXPECT_EQ(s.b, "-");
    EXPECT_EQ(s.label, "-");
    // Two rows by four columns is wider than tall, so the automatic choice is by rows.
    EXPECT_EQ(ChartGroupOrientation(), kChartGroupByRows);
    // One cell: by rows, and nothing else.
    s = SplitOf("B2..B2", kChartGroupAutomatic);
    // The whole flag word is compared, which shows that no label flag is set beside the
    // orientation.
    EXPECT_EQ(s.flags, kSplitByRows);
}

TEST_F(SelectionRangesTest, TheDataCornerBacksOffOverNumbersTheDiagonalPassed) {
    struct Case {
        const char* name;
        std::initializer_list<std::initializer_list<const char*>> rows;
        const char* block;
        const char* corner;
    };
    // The search steps down the diagonal past blanks and labels to the first number, then backs
    // off while numbers lie behind it. In the second case it reaches B2, finds a number above it
    // and ends at B1. In the third it finds one to the left and ends at A2. Without numbers the
    // first cell is the corner.
    const Case cases[] = {
        {"cross table", {{"", "Øst", "Vest"}, {"Jan", "1", "2"}, {"Feb", "3", "4"}}, "A1..C3", "B2"},
        {"numbers in the first row", {{"", "1", "2"}, {"Jan", "3", "4"}}, "A1..C2", "B1"},
        {"a number under a blank first cell", {{"", "Øst"}, {"1", "2"}, {"3", "4"}}, "A1..B3", "A2"},
        {"labels only", {{"Øst", "Vest"}}, "A1..B1", "A1"},
    };
    for (const Case& c : cases) {
        ModelReset();
        Fill("A1", c.rows);
        RangeRecord r = R(c.block);
        EXPECT_EQ(CellText(ChartDataCorner(r.start, r.end)), c.corner) << c.name;
    }
}

}  // namespace
}  // namespace ranges_test
