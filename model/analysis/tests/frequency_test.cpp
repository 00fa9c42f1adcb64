/*
 * Counts the values of a range into a column of bins and reads the counts from the column to the
 * right of the bins. There is one count more than there are bins, for the values above the last.
 * The tests compare counts with fixed texts or with a plain loop, and check error codes, a
 * repeated run and undo.
 */
#include <gtest/gtest.h>

#include "model/analysis/frequencycmd.h"
#include "model/analysis/tests/analysis_fixture.h"
#include "model/attrs/attrs.h"

namespace analysis_test {
namespace {

using FrequencyTest = AnalysisTest;

TEST_F(FrequencyTest, CountsFallIntoTheirBins) {
    struct Case {
        const char* name;
        std::initializer_list<const char*> values;
        const char* counts;   // bins 10, 20, 30 and the row above
    };
    // In the first case 5 and 10 fall into bin 10, 15 into bin 20 and 35 above bin 30. A bin takes
    // values up to and including its own number, so 10.0001 already belongs to bin 20.
    const Case cases[] = {
        {"a value on a bin counts in it", {"5", "10", "15", "35"}, "2|1|0|1"},
        {"labels and blanks are not counted", {"'x", "", "25", "'10"}, "0|0|1|0"},
        // NA ranks below every number, ERR above.
        {"NA counts in the first bin, ERR above the last", {"@ERR", "@NA", "20"}, "1|1|0|1"},
        {"below the first bin", {"-100", "0", "10.0001", "30"}, "2|1|1|0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        Fill("D1", {{"10"}, {"20"}, {"30"}});
        int i = 0;
        for (const char* v : c.values) {
            if (*v) {
                ASSERT_EQ(CellEnterTyped(AddrMake(0, i, 0), v), 0);
            }
            // The row advances for an empty entry too, which leaves a real blank cell inside the
            // counted range.
            ++i;
        }
        // @ERR and @NA are formulas, so their values are brought up to date before the count.
        RecalcIfNeeded(true);
        ASSERT_EQ(FrequencyRun(R("A1..B10"), R("D1..D3")), 0);
        EXPECT_EQ(Column("E1", 4), c.counts);
    }
}

TEST_F(FrequencyTest, ManyBinsAgreeWithCounting) {
    // 37 bins of step 3; every value from -5 to 120 lands where a plain
    // count of the bins below it says.
    for (int b = 0; b < 37; ++b) ASSERT_EQ(CellStoreNumberValue(AddrMake(3, b, 0), 3 * b), 0);
    for (int v = -5; v <= 120; ++v) ASSERT_EQ(CellStoreNumberValue(AddrMake(0, v + 5, 0), v), 0);
    ASSERT_EQ(FrequencyRun(R("A1..A126"), R("D1..D37")), 0);
    // The bins run from 0 to 108. Six values, -5 to 0, fall into the first, three into each later
    // bin and twelve, 109 to 120, above the last: 126 in all.
    int expected[38] = {};
    for (int v = -5; v <= 120; ++v) {
        int pos = 0;
        while (pos < 37 && v > 3 * pos) ++pos;
        ++expected[pos];
    }
    for (int b = 0; b < 38; ++b) {
        long double n = -1;
        ASSERT_TRUE(CellNumberAt(AddrMake(4, b, 0), &n));
        EXPECT_EQ(n, expected[b]) << "bin " << b;
    }
}

TEST_F(FrequencyTest, RunningTwiceGivesTheSameCounts) {
    Fill("A1", {{"1"}, {"2"}, {"3"}});
    Fill("D1", {{"2"}});
    ASSERT_EQ(FrequencyRun(R("A1..A3"), R("D1")), 0);
    ASSERT_EQ(FrequencyRun(R("A1..A3"), R("D1")), 0);
    // Counts that were added to the old ones would read 4|2 after the second run.
    EXPECT_EQ(Column("E1", 2), "2|1");
}

TEST_F(FrequencyTest, Refusals) {
    Fill("A1", {{"1"}});
    RangeRecord collection = R("A1");
    collection.kind = 3;
    EXPECT_EQ(FrequencyRun(collection, R("D1..D3")), kErrCollection);
    EXPECT_EQ(FrequencyRun(R("A1"), R("A:D1..B:D3")), kErrBinsSheets);
    // Column IV is the last, so there is no room to its right. Bins down to row 8192 leave no row
    // for the extra count.
    EXPECT_EQ(FrequencyRun(R("A1"), R("IV1..IV3")), kErrOutputRange);
    EXPECT_EQ(FrequencyRun(R("A1"), R("D8190..D8192")), kErrOutputRange);
    ASSERT_EQ(SheetProtectSet(0, true), 0);
    EXPECT_EQ(FrequencyRun(R("A1"), R("D1..D3")), kErrProtectedCell);
    EXPECT_EQ(Show("E1"), "");
    ASSERT_EQ(SheetProtectSet(0, false), 0);
}

}  // namespace
}  // namespace analysis_test

namespace analysis_test {
namespace {

TEST_F(FrequencyTest, UndoTakesTheCountsAway) {
    Fill("A1", {{"1"}, {"5"}});
    Fill("D1", {{"2"}});
    // E2 is where the count above the only bin goes, so undo has a label to restore there.
    Enter("E2", "'old");
    ASSERT_EQ(Command([] { return FrequencyRun(R("A1..A2"), R("D1")); }), 0);
    EXPECT_EQ(Column("E1", 2), "1|1");
    ASSERT_EQ(UndoCommand(), 0);
    EXPECT_EQ(Column("E1", 2), "|'old");
}

}  // namespace
}  // namespace analysis_test
