// Recalculation as a user meets it: formulas typed before the cells they
// use, long chains, iteration over circular references, volatile and manual
// recalculation, and sums over large ranges that must add exactly as the
// cells are read, in range order.
#include <cmath>
#include <string>

#include "app/tests/values_fixture.h"
#include "core/files/openfiles.h"

namespace {

using namespace values;

class ValuesRecalc : public ValuesTest {
protected:
    static long double Number(const char* cell) {
        long double v = 0;
        EXPECT_TRUE(CellNumberAt(testsupport::CellAt(cell), &v)) << cell;
        return v;
    }
    static std::string Cell(const char* column, int row) { return column + std::to_string(row); }
};

TEST_P(ValuesRecalc, FormulasFollowTheCellsTheyUseWhateverTheEntryOrder) {
    Put("A1", "+B1+1");
    Put("B1", "2");
    RecalcIfNeeded(true);
    EXPECT_EQ(Number("A1"), 3);
    // A chain typed from its end to its start: C200 = C199 + 1 ... C2 = C1 + 1.
    for (int row = 200; row >= 2; --row)
        Put(Cell("C", row).c_str(), ("+" + Cell("C", row - 1) + "+1").c_str());
    Put("C1", "5");
    RecalcIfNeeded(true);
    EXPECT_EQ(Number("C200"), 5 + 199);
    Put("C1", "-1000.5");
    RecalcIfNeeded(true);
    EXPECT_EQ(Number("C200"), -1000.5L + 199);
    EXPECT_EQ(Number("C100"), -1000.5L + 99);
}

TEST_P(ValuesRecalc, TextAndErrorResultsReachTheirDependants) {
    Put("B1", "'ab");
    Put("A1", "@UPPER(B1)");
    Put("C1", "@EXACT(A1,\"CD\")");
    Put("D1", "@LENGTH(A1)");
    Put("B2", "0");
    Put("A2", "+1/B2");
    Put("C2", "+A2+1");
    Put("D2", "@ISERR(C2)");
    RecalcIfNeeded(true);
    EXPECT_EQ(ValueAt("C1"), "n:0");
    EXPECT_EQ(ValueAt("D1"), "n:2");
    EXPECT_EQ(ValueAt("C2"), "ERR");
    EXPECT_EQ(ValueAt("D2"), "n:1");
    // A text of the same length but other letters is a change too.
    Put("B1", "'cd");
    Put("B2", "4");
    RecalcIfNeeded(true);
    EXPECT_EQ(ValueAt("A1"), "s:CD");
    EXPECT_EQ(ValueAt("C1"), "n:1");
    EXPECT_EQ(ValueAt("C2"), "n:1.25");
    EXPECT_EQ(ValueAt("D2"), "n:0");
    Put("B1", "@NA");
    RecalcIfNeeded(true);
    EXPECT_EQ(ValueAt("C1"), "NA");
    EXPECT_EQ(ValueAt("D1"), "NA");
}

// The cells a text names are found only when the formula runs, so the
// formula runs in every recalculation.
TEST_P(ValuesRecalc, IndirectFollowsTheCellsItNames) {
    Put("B1", "1");
    Put("B2", "2");
    Put("A1", "@SUM(@INDIRECT(\"B1..B2\"))");
    RecalcIfNeeded(true);
    EXPECT_EQ(ValueAt("A1"), "n:3");
    Put("B1", "10");
    RecalcIfNeeded(true);
    EXPECT_EQ(ValueAt("A1"), "n:12");
}

TEST_P(ValuesRecalc, IterationRepeatsPassesOverACircularReference) {
    // x = 1 + x/2 from 0: after n passes 2 - 2^(1-n).
    const struct {
        uint16_t iterations;
        long double value;
    } cases[] = {{1, 1}, {5, 2 - std::ldexp(1.0L, -4)}, {50, 2 - std::ldexp(1.0L, -49)}};
    for (const auto& c : cases) {
        RecalcSetIterations(c.iterations);
        Put("A1", "+1+A1/2");
        RecalcIfNeeded(true);
        EXPECT_EQ(Number("A1"), c.value) << c.iterations << " iterations";
        ASSERT_EQ(CellErase(testsupport::CellAt("A1")), kErrOk);
        RecalcIfNeeded(true);
    }
    // Two cells that each add one to the other: five passes add ten.
    RecalcSetIterations(5);
    Put("B1", "+B2+1");
    Put("B2", "+B1+1");
    RecalcIfNeeded(true);
    long double b1 = Number("B1"), b2 = Number("B2");
    EXPECT_EQ(std::fabs(b1 - b2), 1) << b1 << " " << b2;
    EXPECT_EQ(std::max(b1, b2), 10);
    RecalcSetIterations(1);
}

TEST_P(ValuesRecalc, ManualModeLeavesValuesUntilTheRecalculation) {
    Put("A1", "1");
    Put("A2", "+A1*10");
    RecalcIfNeeded(true);
    RecalcSetAutomatic(false);
    Put("A1", "2");
    RecalcIfNeeded(false);
    EXPECT_EQ(Number("A2"), 10);
    RecalcIfNeeded(true);
    EXPECT_EQ(Number("A2"), 20);
    RecalcSetAutomatic(true);
}

TEST_P(ValuesRecalc, VolatileRandomNumbersStayInsideTheUnitInterval) {
    Put("A1", "@RAND");
    Put("A2", "1");
    Put("A3", "+A2");
    long double previous = -1;
    int changes = 0;
    for (int i = 0; i < 20; ++i) {
        Put("A2", std::to_string(i).c_str());  // any change recalculates the volatile cell too
        RecalcIfNeeded(true);
        long double r = Number("A1");
        EXPECT_GT(r, 0);
        EXPECT_LT(r, 1);
        changes += r != previous;
        previous = r;
    }
    EXPECT_EQ(changes, 20);
}

TEST_P(ValuesRecalc, SumsAddEveryCellInRangeOrder) {
    ASSERT_EQ(FileSheetsInsert(0, 1), 0);  // sheets A and B
    // Whole numbers (packed in the cells), decimals and large reals, on two
    // sheets and three columns, with a label and blanks between them.
    const char* columns[] = {"A", "B", "C"};
    for (int sheet = 0; sheet < 2; ++sheet) {
        for (int c = 0; c < 3; ++c) {
            for (int row = 1; row <= 400; ++row) {
                std::string cell = std::string(sheet ? "B:" : "A:") + columns[c] + std::to_string(row);
                char typed[48];
                switch ((row + c + sheet) % 5) {
                case 0: std::snprintf(typed, sizeof typed, "%d", row * 7 - 900); break;
                case 1: std::snprintf(typed, sizeof typed, "%d.%d", row, c + 1); break;
                case 2: std::snprintf(typed, sizeof typed, "1.2345678901234%dE%d", row % 10, row % 30); break;
                case 3: std::snprintf(typed, sizeof typed, "-0.000%d", row); break;
                default: std::snprintf(typed, sizeof typed, row % 2 ? "'label" : ""); break;
                }
                if (typed[0]) Put(cell.c_str(), typed);
            }
        }
    }
    // The sum read cell by cell: down each column, then across, then the
    // next sheet, adding in the engine's extended precision.
    long double sum = 0, sumOneSheet = 0;
    int count = 0;
    for (int sheet = 0; sheet < 2; ++sheet) {
        for (int c = 0; c < 3; ++c) {
            for (int row = 1; row <= 400; ++row) {
                std::string cell = std::string(sheet ? "B:" : "A:") + columns[c] + std::to_string(row);
                long double v = 0;
                if (CellNumberAt(testsupport::CellAt(cell.c_str()), &v)) {
                    sum += v;
                    ++count;
                }
            }
        }
        if (sheet == 0) sumOneSheet = sum;
    }
    ASSERT_EQ(Eval("@NCOUNT(A:A1..B:C400)", "A:F1"), "n:" + std::to_string(count));
    Put("A:F2", "@SUM(A:A1..B:C400)");
    Put("A:F3", "@SUM(A:A1..A:C400)");
    Put("A:F4", "@NAVG(A:A1..B:C400)");
    RecalcIfNeeded(true);
    EXPECT_EQ(Number("A:F2"), sum);
    EXPECT_EQ(Number("A:F3"), sumOneSheet);
    EXPECT_EQ(Number("A:F4"), sum / count);
}

INSTANTIATE_TEST_SUITE_P(BothEngines, ValuesRecalc, ::testing::Bool(), EngineName);

}  // namespace
