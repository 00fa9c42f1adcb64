// The data block a chart takes from around the cell pointer.
#include <gtest/gtest.h>

#include "charts/model/findranges.h"
#include "charts/model/tests/ranges_fixture.h"

namespace ranges_test {
namespace {

// Runs the search for a chart's data block around a cell pointer and checks the parts it finds:
// region, data, X labels, legend and titles. Found reads one part of the kept result as text, or
// "none" when there is none. ChartSelRunAt searches anew on each call, while ChartSelRun leaves a
// result that is already there. That result is shared state, so the fixture drops it before each
// test.
std::string Found(int which) {
    RangeRecord r;
    return ChartSelResultGet(which, &r) ? Text(r) : "none";
}

class PointerRangesTest : public RangesTest {
protected:
    void SetUp() override {
        RangesTest::SetUp();
        // The by-rows tests change this to 1, so it is put back to 0 before each test.
        ChartRangeOrientationSet(0);
        ChartSelReset();
    }
    // A title over the first column, a header row, months down column A,
    // a total column and a row of @SUM totals.
    void TypeBudget() {
        Fill("A1", {{"Salg 1999"},
                    {"", "Nord", "Sør", "Vest", "Sum"},
                    {"Jan", "10", "20", "30", "@SUM(B3..D3)"},
                    {"Feb", "11", "21", "31", "@SUM(B4..D4)"},
                    {"Mar", "12", "22", "32", "@SUM(B5..D5)"},
                    {"Sum", "@SUM(B3..B5)", "@SUM(C3..C5)", "@SUM(D3..D5)", "@SUM(E3..E5)"}});
    }
};

TEST_F(PointerRangesTest, ABudgetGivesItsNumbersWithoutTotalsAndItsLabelsApart) {
    TypeBudget();
    ChartSelRunAt(CellAt("C4"));
    ASSERT_NE(ChartSelResultBlock(), nullptr);
    EXPECT_EQ(Found(kChartSelRegion), "A1..E6");
    // Column E and row 6 hold the @SUM totals, so the data stop at D5 although the region runs to
    // E6.
    EXPECT_EQ(Found(kChartSelData), "B3..D5");
    EXPECT_EQ(Found(kChartSelXLabels), "A3..A5");
    EXPECT_EQ(Found(kChartSelLegend), "A1..E2");
    EXPECT_EQ(Found(kChartSelTitle1), "A1..E1");
    EXPECT_EQ(Found(kChartSelTitle2), "none");
    EXPECT_EQ(ChartSelHasXLabels(), 1);
    EXPECT_EQ(ChartSelHasLegendRow(), 1);
    EXPECT_EQ(ChartSelResultBlock()->dataRows, 3);
    // The column count is 4 while B3..D5 is three columns wide, so the width of the data has to
    // come from the range and not from this field.
    EXPECT_EQ(ChartSelResultBlock()->dataColumns, 4);
}

TEST_F(PointerRangesTest, ABlankPointerBesideTheTableStillFindsIt) {
    struct Case {
        const char* pointer;
        const char* region;
    };
    // The table fills B3..D6 with a blank top-left cell; a blank pointer
    // looks one row up, two down, one column left and two right.
    const Case cases[] = {
        {"C3", "B3..D6"}, {"B3", "B3..D6"}, {"C2", "B3..D6"}, {"C1", "B3..D6"}, {"C7", "B3..D6"},
        {"A4", "B3..D6"}, {"E5", "B3..D6"}, {"C8", "none"},   {"F5", "none"},   {"C20", "none"},
    };
    Fill("B3", {{"", "Øst", "Vest"}, {"Q1", "1", "2"}, {"Q2", "3", "4"}, {"Q3", "5", "6"}});
    // From C1 the search looks two rows down and meets the header in row 3. From C8 it looks one
    // row up, to the blank row 7, and finds nothing. From E5 one column left is D, inside the
    // table, but from F5 it is the blank column E.
    for (const Case& c : cases) {
        RangeRecord r;
        std::string region = ChartSelRegionAround(CellAt(c.pointer), &r) ? Text(r) : "none";
        EXPECT_EQ(region, c.region) << c.pointer;
        ChartSelRunAt(CellAt(c.pointer));
        // Wherever the pointer stood, dropping header row 3 and label column B from B3..D6 leaves
        // C4..D6.
        EXPECT_EQ(Found(kChartSelData), std::string(c.region) == "none" ? "none" : "C4..D6") << c.pointer;
    }
}

TEST_F(PointerRangesTest, TheBlockShapesDecideLegendAndLabels) {
    struct Case {
        const char* name;
        std::initializer_list<std::initializer_list<const char*>> rows;
        const char* data;
        const char* xLabels;   // "none" when not found
        int legendFlag;
    };
    // A label that starts with a backslash repeats its character across the cell, so "\\-" draws a
    // line. Such a row under the header counts with the header, and the data start at row 3. A row
    // of "\\=" at the bottom is left out like a total row.
    const Case cases[] = {
        {"numbers only", {{"1", "2", "3"}, {"4", "5", "6"}}, "A1..C2", "none", 0},
        {"header underlined", {{"", "Øst", "Vest"}, {"", "\\-", "\\-"}, {"Jan", "1", "2"}, {"Feb", "3", "4"}},
         "B3..C4", "A3..A4", 1},
        {"header without row labels", {{"Øst", "Vest"}, {"1", "2"}, {"3", "4"}}, "A2..B3", "none", 1},
        {"one blank row under the header", {{"Øst", "Vest"}, {"", ""}, {"1", "2"}, {"3", "4"}}, "A3..B4", "none", 1},
        {"repeat-label total row", {{"Øst", "Vest"}, {"1", "2"}, {"3", "4"}, {"\\=", "\\="}}, "A2..B3", "none", 1},
    };
    for (const Case& c : cases) {
        // Emptied first, since cells left from a larger case would join the next table.
        ModelReset();
        Fill("A1", c.rows);
        ChartSelRunAt(CellAt("A1"));
        EXPECT_EQ(Found(kChartSelData), c.data) << c.name;
        // X labels count as found only when the range is there and the flag is set as well.
        EXPECT_EQ(Found(kChartSelXLabels) != "none" && ChartSelHasXLabels() ? Found(kChartSelXLabels) : "none", c.xLabels)
            << c.name;
        EXPECT_EQ(ChartSelHasLegendRow(), c.legendFlag) << c.name;
    }
}

TEST_F(PointerRangesTest, TwoTitleLinesAreBothFound) {
    Fill("A1", {{"Salg"}, {"Budsjett 1999"}, {"", "Nord", "Sør", "Vest"}, {"Jan", "1", "2", "3"}, {"Feb", "4", "5", "6"}});
    ChartSelRunAt(CellAt("B4"));
    // Each title is typed in column A alone, but its range takes the full width of the table, A to
    // D.
    EXPECT_EQ(Found(kChartSelTitle1), "A1..D1");
    EXPECT_EQ(Found(kChartSelTitle2), "A2..D2");
    EXPECT_EQ(Found(kChartSelData), "B4..D5");
    EXPECT_EQ(Found(kChartSelXLabels), "A4..A5");
}

TEST_F(PointerRangesTest, ByRowsTheLegendRowIsTheHeaderLineAloneShiftedPastTheLabels) {
    TypeBudget();
    ChartRangeOrientationSet(1);
    ChartSelRunAt(CellAt("C4"));
    // By columns the legend was A1..E2. By rows the title line goes and the range moves one column
    // right, so A2..E2 becomes B2..F2.
    EXPECT_EQ(Found(kChartSelLegend), "B2..F2");
    EXPECT_EQ(Found(kChartSelData), "B3..D5");
}

TEST_F(PointerRangesTest, ByRowsALegendRowAtTheRightEdgeStaysThere) {
    ChartRangeOrientationSet(1);
    Fill("IU1", {{"", "Øst"}, {"Jan", "1"}, {"Feb", "2"}});
    ChartSelRunAt(CellAt("IV2"));
    EXPECT_EQ(Found(kChartSelData), "IV2..IV3");
    // Column IV is the last one. Moving IU1..IV1 right would end past the sheet, so the range
    // stays.
    EXPECT_EQ(Found(kChartSelLegend), "IU1..IV1");
}

TEST_F(PointerRangesTest, DataDownToTheLastRowStayInsideTheSheet) {
    Fill("A8189", {{"Øst", "Vest"}, {"1", "2"}, {"3", "4"}});
    ChartSelRunAt(CellAt("A8191"));
    EXPECT_EQ(Found(kChartSelRegion), "A8189..B8191");
    EXPECT_EQ(Found(kChartSelData), "A8190..B8191");
    // A header on the last row has no data below it.
    ModelReset();
    Fill("A8192", {{"Øst", "Vest"}});
    ChartSelRunAt(CellAt("B8192"));
    // Row 8192 is the last row, so this header can have no numbers under it and there is no region
    // at all.
    EXPECT_EQ(Found(kChartSelRegion), "none");
}

TEST_F(PointerRangesTest, ABlankSheetGivesNoResult) {
    ChartSelRunAt(CellAt("D10"));
    // Without a result the block pointer is null and the readers return 0, so a caller has to
    // check before using either.
    EXPECT_EQ(ChartSelResultBlock(), nullptr);
    RangeRecord r;
    EXPECT_EQ(ChartSelResultGet(kChartSelData, &r), 0);
    EXPECT_EQ(ChartSelHasXLabels(), 0);
}

TEST_F(PointerRangesTest, TheResultIsKeptUntilReset) {
    TypeBudget();
    ChartSelRunAt(CellAt("C4"));
    Enter("A20", "1");
    ChartSelRun();   // kept: the pointer is not looked at again
    EXPECT_EQ(Found(kChartSelData), "B3..D5");
    // Only the reset drops the result here; the new entry in A20 did not.
    ChartSelReset();
    EXPECT_EQ(ChartSelResultBlock(), nullptr);
}

}  // namespace
}  // namespace ranges_test
