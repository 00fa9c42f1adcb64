#include <gtest/gtest.h>

#include "model/analysis/common.h"
#include "model/analysis/tests/analysis_fixture.h"
#include "model/analysis/whatif.h"
#include "model/analysis/whatif_labeled.h"

namespace analysis_test {
namespace {

// Formulas "Sum" (A1 + B1) and "Product" (A1 * B1) in H1..I2; the table
// D5..D7 names a formula in each row; the across variable (input A1) takes
// 10 and 20 from E3..F3; the down variable (input B1) takes its values from
// the column left of the table.
class LabeledTableTest : public AnalysisTest {
protected:
    void SetUp() override {
        AnalysisTest::SetUp();
        WhatIfSettingsClear();
        WhatIfLabeledSetFillChar('-');
        Fill("H1", {{"'Sum", "'Product"}, {"+A1+B1", "+A1*B1"}});
        Fill("E3", {{"10", "20"}});
        Fill("D5", {{"'Sum"}, {"'--Product--"}, {"'Sum"}});
        Enter("A1", "0");
        Enter("B1", "'keep");
    }
    static void Ranges(const char* down) {
        RangeRecord f = R("H1..I2"), t = R("D5..D7"), a = R("E3..F3");
        RangeRecord d = down ? R(down) : RangeRecord{};
        WhatIfLabeledSetRanges(&f, &t, down ? &d : nullptr, &a, nullptr);
        ASSERT_EQ(WhatIfLabeledSetInput(kVarAcross, 0, R("A1")), 0);
        if (down) {
            ASSERT_EQ(WhatIfLabeledSetInput(kVarDown, 0, R("B1")), 0);
        }
    }
};

TEST_F(LabeledTableTest, RowsPickFormulasAndColumnsPickValues) {
    Fill("C5", {{"1"}, {""}, {"3"}});
    Ranges("C5..C7");
    ASSERT_EQ(WhatIfLabeled(), 0);
    // Row 6 has no value of its own: it takes row 5's.
    EXPECT_EQ(Column("E5", 3), "11|10|13");
    EXPECT_EQ(Column("F5", 3), "21|20|23");
    // The inputs are as they were.
    EXPECT_EQ(Show("A1"), "0");
    EXPECT_EQ(Show("B1"), "'keep");
    EXPECT_EQ(WhatIfLastKind(), 4);
    // Again runs it with the same settings.
    Enter("E3", "100");
    ASSERT_EQ(WhatIfAgain(), 0);
    EXPECT_EQ(Show("E5"), "101");
}

TEST_F(LabeledTableTest, ChecksInTheirOrder) {
    EXPECT_EQ(WhatIfLabeled(), kErrTableRangeMissing);
    RangeRecord f = R("H1..I2"), t = R("D5..D7"), a = R("E3..F3"), wide = R("D5..E7"), empty = R("K5..K7");
    WhatIfLabeledSetRanges(&f, &t, nullptr, nullptr, nullptr);
    EXPECT_EQ(WhatIfLabeled(), kErrTableNoVariable);
    WhatIfLabeledSetRanges(nullptr, nullptr, nullptr, &a, nullptr);
    EXPECT_EQ(WhatIfLabeled(), kErrTableInputMissing);
    ASSERT_EQ(WhatIfLabeledSetInput(kVarAcross, 0, R("A1")), 0);
    EXPECT_EQ(WhatIfLabeledSetInput(kVarAcross, 1, R("A2")), kErrTableNoVariable);
    WhatIfLabeledSetRanges(nullptr, &wide, nullptr, nullptr, nullptr);
    EXPECT_EQ(WhatIfLabeled(), kErrTableShape);
    WhatIfLabeledSetRanges(nullptr, &empty, nullptr, nullptr, nullptr);
    EXPECT_EQ(WhatIfLabeled(), kErrTableEmpty);
    WhatIfLabeledSetRanges(nullptr, &t, nullptr, nullptr, nullptr);
    EXPECT_EQ(WhatIfLabeled(), 0);
    EXPECT_EQ(Column("E5", 3), "10|0|10");
    ASSERT_EQ(WhatIfLabeledReset(), 0);
    EXPECT_EQ(WhatIfLabeled(), kErrTableRangeMissing);
}

TEST_F(LabeledTableTest, ValuesInTheWayOfTheResultsAreRefused) {
    // Across values in row 6, among the table's rows.
    Fill("E6", {{"10", "20"}});
    RangeRecord f = R("H1..I2"), t = R("D5..D7"), a = R("E6..F6");
    WhatIfLabeledSetRanges(&f, &t, nullptr, &a, nullptr);
    ASSERT_EQ(WhatIfLabeledSetInput(kVarAcross, 0, R("A1")), 0);
    EXPECT_EQ(WhatIfLabeled(), kErrTableSameLine);
    EXPECT_EQ(Show("E5"), "");
}

TEST_F(LabeledTableTest, UndoTakesTheResultsBack) {
    Fill("C5", {{"1"}, {"2"}, {"3"}});
    Ranges("C5..C7");
    ASSERT_EQ(Command([] { return WhatIfLabeled(); }), 0);
    EXPECT_EQ(Column("E5", 3), "11|20|13");
    ASSERT_EQ(UndoCommand(), 0);
    EXPECT_EQ(Column("E5", 3), "||");
    EXPECT_EQ(Show("B1"), "'keep");
}

}  // namespace
}  // namespace analysis_test
