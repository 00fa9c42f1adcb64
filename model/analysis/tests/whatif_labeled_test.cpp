#include <gtest/gtest.h>

#include <string>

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

std::string Picked() {
    int kind = -1, index = -1;
    RangeRecord bound;
    if (!WhatIfLabeledPicked(&kind, &index, &bound)) return "none";
    RangeRecord o = RangeOrdered(bound);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%c%d %c%d..%c%d", "DAS"[kind], index, 'A' + AddrColumn(o.start),
                  AddrRow(o.start) + 1, 'A' + AddrColumn(o.end), AddrRow(o.end) + 1);
    return buf;
}

// Two down variables (columns B and C of B5..C7) and one across variable
// (row 3 of E3..F3), counted in that order.
TEST_F(LabeledTableTest, PickersBindTheCurrentVariable) {
    RangeRecord d = R("B5..C7"), a = R("E3..F3");
    EXPECT_EQ(WhatIfLabeledPickStep(kWhatIfPickReset), kErrTableNoVariable);
    ASSERT_EQ(WhatIfLabeledSetRanges(nullptr, nullptr, &d, &a, nullptr), 0);
    ASSERT_EQ(WhatIfLabeledSetInput(kVarAcross, 0, R("A1")), 0);

    struct Pick {
        const char* cell;
        ErrCode result;
        const char* picked;
    };
    const Pick cells[] = {
        {"C6", 0, "D1 C6..C6"},     // no input cell yet: the cell itself
        {"F3", 0, "A0 A1..A1"},     // the across variable's input cell
        {"B7", 0, "D0 B7..B7"},
        {"G9", kErrTableCellNotVariable, "D0 B7..B7"},
    };
    for (const Pick& p : cells) {
        SCOPED_TRACE(p.cell);
        EXPECT_EQ(WhatIfLabeledPickCell(R(p.cell)), p.result);
        EXPECT_EQ(Picked(), p.picked);
    }
    RangeRecord list = R("C6");
    list.kind = 3;
    EXPECT_EQ(WhatIfLabeledPickCell(list), kErrTableNotRange);

    // By number: the variable's line of its range; -1 the first without an input cell.
    EXPECT_EQ(WhatIfLabeledPickIndex(2), 0);
    EXPECT_EQ(Picked(), "A0 E3..F3");
    EXPECT_EQ(WhatIfLabeledPickIndex(3), kErrTableNoVariable);
    EXPECT_EQ(WhatIfLabeledPickIndex(-1), 0);
    EXPECT_EQ(Picked(), "D0 B5..B7");
    ASSERT_EQ(WhatIfLabeledSetInput(kVarDown, 0, R("A2")), 0);
    EXPECT_EQ(WhatIfLabeledPickIndex(-1), 0);
    EXPECT_EQ(Picked(), "D1 C5..C7");
    ASSERT_EQ(WhatIfLabeledSetInput(kVarDown, 1, R("A3")), 0);
    EXPECT_EQ(WhatIfLabeledPickIndex(-1), kWhatIfPickPast);
    EXPECT_EQ(WhatIfLabeledPickCell(R("C5")), 0);
    EXPECT_EQ(Picked(), "D1 A3..A3");

    // The stepping walk: down, down, across, then past the last.
    std::string walk;
    for (int how : {kWhatIfPickReset, kWhatIfPickNext, kWhatIfPickCurrent, kWhatIfPickNext, kWhatIfPickNext}) {
        ErrCode e = WhatIfLabeledPickStep(how);
        walk += e == 0 ? Picked() + "|" : std::to_string(e) + "|";
    }
    EXPECT_EQ(walk, "D0 B5..B7|D1 C5..C7|D1 C5..C7|A0 E3..F3|2|");

    // A down range set anew counts its variables anew: their input cells go.
    RangeRecord narrow = R("B5..B7");
    ASSERT_EQ(WhatIfLabeledSetRanges(nullptr, nullptr, &narrow, nullptr, nullptr), 0);
    EXPECT_EQ(WhatIfLabeledVariableCount(kVarDown), 1);
    EXPECT_EQ(WhatIfLabeledPickIndex(-1), 0);
    EXPECT_EQ(Picked(), "D0 B5..B7");
}

}  // namespace
}  // namespace analysis_test
