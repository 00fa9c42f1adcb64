#include <gtest/gtest.h>

#include "model/analysis/common.h"
#include "model/analysis/tests/analysis_fixture.h"
#include "model/analysis/whatif.h"

namespace analysis_test {
namespace {

class WhatIfTest : public AnalysisTest {
protected:
    void SetUp() override {
        AnalysisTest::SetUp();
        WhatIfSettingsClear();
    }
};

// The table's formulas are recalculated for each input: the input cell's
// dependants (a chain through another cell) follow.
TEST_F(WhatIfTest, OneInputTableRecomputesThroughTheChain) {
    Enter("A1", "7");            // the input cell
    Enter("A2", "+A1*2");        // an intermediate formula
    Fill("C1", {{"", "+A2+1", "+A1*A1"},
                {"1"},
                {"2"},
                {"10"}});
    ASSERT_EQ(WhatIfOne(R("C1..E4"), R("A1")), 0);
    EXPECT_EQ(Column("D2", 3), "3|5|21");
    EXPECT_EQ(Column("E2", 3), "1|4|100");
    // The input and the sheet are as before.
    RecalcIfNeeded(true);
    EXPECT_EQ(Show("A1"), "7");
    EXPECT_EQ(Show("A2"), "14");
    EXPECT_EQ(WhatIfLastKind(), 1);
}

TEST_F(WhatIfTest, OneInputTableEdgeCases) {
    // A formula input comes back as a formula; one row stores nothing; a
    // blank result is 0 and a label result a label.
    Enter("B9", "3");
    Enter("A1", "+B9");
    Fill("C1", {{"", "@IF(A1>1,\"big\",@NA)", "+A5"}});
    ASSERT_EQ(WhatIfOne(R("C1..E1"), R("A1")), 0);
    EXPECT_EQ(Show("D2"), "");
    Fill("C2", {{"0"}, {"5"}});
    ASSERT_EQ(WhatIfOne(R("C1..E3"), R("A1")), 0);
    EXPECT_EQ(Column("D2", 2), "NA|'big");
    EXPECT_EQ(Column("E2", 2), "0|0");
    ASSERT_NE(FormulaRecordAt(CellAt("A1")), 0u);
    EXPECT_EQ(WhatIfOne(R("C1..E3"), RangeRecord{}), kAnalysisNothing);
    RangeRecord collection = R("A1");
    collection.kind = 3;
    EXPECT_EQ(WhatIfOne(R("C1..E3"), collection), kErrTableNotRange);
}

TEST_F(WhatIfTest, TwoInputTable) {
    Fill("A1", {{"0", "0"}});
    Fill("C1", {{"+A1*10+B1", "1", "2", "3"},
                {"4"},
                {"5"}});
    ASSERT_EQ(WhatIfTwo(R("C1..F3"), R("A1"), R("B1")), 0);
    EXPECT_EQ(Column("D2", 2), "41|51");
    EXPECT_EQ(Column("E2", 2), "42|52");
    EXPECT_EQ(Column("F2", 2), "43|53");
    EXPECT_EQ(Show("A1"), "0");
    // Fewer than two rows: nothing happens.
    EXPECT_EQ(WhatIfTwo(R("C1..G1"), R("A1"), R("B1")), kAnalysisNothing);
    EXPECT_EQ(Show("G1"), "");
}

TEST_F(WhatIfTest, ThreeInputTableOnePerSheetAndAgain) {
    Fill("A:A1", {{"0", "0", "0", "+A:A1*100+A:B1*10+A:C1"}});
    for (const char* sheet : {"A:", "B:"}) {
        std::string corner = std::string(sheet) + "E1";
        Fill(corner.c_str(), {{sheet[0] == 'A' ? "1" : "2", "1", "2"},
                              {"3"},
                              {"4"}});
    }
    ASSERT_EQ(WhatIfThree(R("A:E1..B:G3"), R("A:D1"), R("A:A1"), R("A:B1"), R("A:C1")), 0);
    EXPECT_EQ(Column("A:F2", 2), "311|411");
    EXPECT_EQ(Column("A:G2", 2), "321|421");
    EXPECT_EQ(Column("B:F2", 2), "312|412");
    EXPECT_EQ(Column("B:G2", 2), "322|422");
    // Again: new row values are picked up with the same five arguments.
    Enter("A:E2", "9");
    ASSERT_EQ(WhatIfAgain(), 0);
    EXPECT_EQ(Show("A:F2"), "911");
    EXPECT_EQ(WhatIfLastKind(), 3);
}

TEST_F(WhatIfTest, AgainWithoutATableDoesNothing) { EXPECT_EQ(WhatIfAgain(), kAnalysisNothing); }

TEST_F(WhatIfTest, UndoTakesTheTableBackAndKeepsTheInput) {
    Enter("A1", "'note");
    Fill("C1", {{"", "+A1*2"}, {"1"}, {"2"}});
    ASSERT_EQ(Command([] { return WhatIfOne(R("C1..D3"), R("A1")); }), 0);
    EXPECT_EQ(Column("D2", 2), "2|4");
    EXPECT_EQ(Show("A1"), "'note");
    ASSERT_EQ(UndoCommand(), 0);
    EXPECT_EQ(Column("D2", 2), "|");
    EXPECT_EQ(Show("A1"), "'note");
}

}  // namespace
}  // namespace analysis_test
