/*
 * Checks that the ranges kept by the sort, fill, regression, parse and table commands stay
 * attached to their cells when rows are inserted or deleted. Settings are stored first, the sheet
 * is then changed, and the range is either read back or used by running the command again. The
 * last test looks at how they are kept: as hidden names of the current file, which disappear when
 * the settings are cleared.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "model/analysis/fillcmd.h"
#include "model/analysis/parsecmd.h"
#include "model/analysis/regressioncmd.h"
#include "model/analysis/sortcmd.h"
#include "model/analysis/tests/analysis_fixture.h"
#include "model/analysis/whatif.h"
#include "model/analysis/whatif_labeled.h"
#include "model/cells/refnode.h"
#include "model/structure/structure.h"

namespace analysis_test {
namespace {

// The sheet is left out, as these tests stay on one sheet. An unset range must be caught first,
// since its addresses mean nothing.
std::string Text(const RangeRecord& r) {
    if (!RangeIsSet(r)) return "none";
    RangeRecord o = RangeOrdered(r);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%c%d..%c%d", 'A' + AddrColumn(o.start), AddrRow(o.start) + 1,
                  'A' + AddrColumn(o.end), AddrRow(o.end) + 1);
    return buf;
}

class SettingsTest : public AnalysisTest {
protected:
    static void Data(const char* range) {
        RangeRecord r = R(range);
        // The false stores the range without sorting, which leaves room to change the rows before
        // SortRun.
        ASSERT_EQ(SortSetDataRange(&r, false), 0);
    }
    static void Key(int n, const char* cell, char order) { ASSERT_EQ(SortSetKey(n, R(cell), order), 0); }
};

// Each command's kept range, set at B3..C4, read back after rows are
// inserted above it and then deleted inside it.
TEST_F(SettingsTest, EveryKeptRangeFollowsInsertedAndDeletedRows) {
    // Pairing a setter with a getter lets one loop put commands with different interfaces through
    // the same steps.
    struct Case {
        const char* what;
        std::function<ErrCode(const RangeRecord&)> set;
        std::function<RangeRecord()> get;
    };
    const Case cases[] = {
        {"sort data", [](const RangeRecord& r) { return SortSetDataRange(&r, false); },
         [] { RangeRecord r; SortGetDataRange(&r); return r; }},
        {"sort key 3", [](const RangeRecord& r) { return SortSetKey(3, r, SortAscendingLetter()); },
         [] { RangeRecord r; char o; return SortGetKey(3, &r, &o) ? r : RangeRecord{}; }},
        {"fill range", [](const RangeRecord& r) { return FillSetSettings(&r, nullptr, nullptr, nullptr, nullptr, false); },
         [] { return FillGetSettings().range; }},
        {"regression x", [](const RangeRecord& r) { return RegressionSet(&r, nullptr, nullptr, -1, false); },
         [] { return RegressionGet().x; }},
        {"regression output", [](const RangeRecord& r) { return RegressionSet(nullptr, nullptr, &r, -1, false); },
         [] { return RegressionGet().output; }},
        {"parse output", [](const RangeRecord& r) { return ParseSetRanges(nullptr, &r, false, false); },
         [] { RangeRecord in, out; ParseGetRanges(&in, &out); return out; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // There is no reset between cases: each sets its own range afresh, and the row changes of
        // earlier cases do not matter to it.
        ASSERT_EQ(c.set(R("B3..C4")), 0);
        EXPECT_EQ(Text(c.get()), "B3..C4");
        ASSERT_EQ(RowsInsert(R("A1..A2")), 0);
        EXPECT_EQ(Text(c.get()), "B5..C6");
        // One cell is enough to name the row to delete. Row 6 is the lower of the two rows now in
        // the range, so the range shrinks instead of moving.
        ASSERT_EQ(RowsDelete(R("A6")), 0);
        EXPECT_EQ(Text(c.get()), "B5..C5");
        // Deleting every row of it leaves the command without the range.
        ASSERT_EQ(RowsDelete(R("A5")), 0);
        EXPECT_EQ(Text(c.get()), "none");
    }
}

TEST_F(SettingsTest, SortRunsOnTheRowsItsRangeWasMovedTo) {
    Fill("A1", {{"3", "'c"}, {"1", "'a"}, {"2", "'b"}});
    Data("A1..B3");
    Key(1, "A1", SortAscendingLetter());
    ASSERT_EQ(RowsInsert(R("A1")), 0);
    // The range is now A2..B4, so this 9 lies above it and must stay on top; a sort still using
    // A1..B3 would move it.
    Enter("A1", "9");
    ASSERT_EQ(SortRun(), 0);
    EXPECT_EQ(Column("A1", 4), "9|1|2|3");
    EXPECT_EQ(Column("B1", 4), "|'a|'b|'c");
}

TEST_F(SettingsTest, ATableRunAgainUsesItsMovedCells) {
    Enter("A1", "0");
    Enter("C1", "+A1*2");
    Fill("B2", {{"1"}, {"2"}});
    ASSERT_EQ(WhatIfOne(R("B1..C3"), R("A1")), 0);
    ASSERT_EQ(RowsInsert(R("A1")), 0);
    // The table has moved to B2..C4 and its input cell to A2. Replacing the 2 by 5 makes the
    // second result 5 * 2 = 10, which shows that the table was really computed again.
    Enter("B4", "5");
    ASSERT_EQ(WhatIfAgain(), 0);
    EXPECT_EQ(Column("C3", 2), "2|10");
    // The input cell must hold its own value again after the run, not the last one tried.
    EXPECT_EQ(Show("A2"), "0");
}

TEST_F(SettingsTest, TheSettingsAreHiddenNamesOfTheFile) {
    Data("A1..B3");
    RangeRecord r = R("D1");
    ASSERT_EQ(FillSetSettings(&r, nullptr, nullptr, nullptr, nullptr, false), 0);
    std::string names;
    RangeNameWalk(static_cast<int16_t>(FileCurrent()), [](FarAddr n, void* ctx) {
        auto* s = static_cast<std::string*>(ctx);
        const char* t = RangeNameText(n);
        *s += (t[0] == 0x19 ? std::string("^") + (t + 1) : std::string(t)) +
              (RangeNameKind(n) == kNodeNameOther ? " hidden " : " shown ");
        return 0;
    }, &names);
    EXPECT_EQ(names, "^FLR hidden ^SRD hidden ");
    ASSERT_EQ(SortReset(), 0);
    FillClearRange();
    EXPECT_EQ(RangeNameCount(static_cast<int16_t>(FileCurrent())), 0);
}

}  // namespace
}  // namespace analysis_test
