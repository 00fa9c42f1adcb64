// Pushing a range's values in batches, and single cells at offsets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/engine/valstack.h"
#include "core/files/openfiles.h"
#include "model/cells/entry.h"
#include "model/cells/rangeiter.h"
#include "model/cells/refnode.h"
#include "testsupport/model_fixture.h"

namespace {

using testsupport::CellAt;

// Totals of one RangeValuesPush call, reached through the untyped context pointer. The counters
// only grow, so a test that compares them starts with a new one.
struct Tally {
    long double sum = 0;
    int values = 0;
    int batches = 0;
    int largestBatch = 0;
    int depthSeen = 0;  // deepest stack a batch was handed over on
    std::vector<CellAddr> formulas;
    int stopAfter = 0;  // answer 7 at this batch (0: never)
};

// The values arrive on the value stack, not as an argument: count says how many lie on top, and
// the callback has to pop exactly that many. A count of 0 announces a formula cell by its address,
// with no value to pop. Popping takes the last value first, so only order-free totals are kept.
int Consume(void* ctx, int count, const CellAddr* cells) {
    auto* t = static_cast<Tally*>(ctx);
    if (count == 0) {
        t->formulas.push_back(cells[0]);
        return 0;
    }
    ++t->batches;
    if (count > t->largestBatch) t->largestBatch = count;
    // Read before the pops, so it includes the values the caller already had on the stack.
    if (ValDepth() > t->depthSeen) t->depthSeen = ValDepth();
    for (int i = 0; i < count; ++i) {
        t->sum += ValPopLongDouble();
        ++t->values;
    }
    // By now batches is at least 1, so a stopAfter of 0 never matches.
    return t->batches == t->stopAfter ? 7 : 0;
}

class RangeValues : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::StartModel();
        ASSERT_EQ(FileSheetsInsert(0, 1), 0);  // sheets A..B
        // 1..300 down column A (more than the value stack holds), a formula
        // and a label in column B.
        for (int row = 1; row <= 300; ++row) {
            std::string cell = "A" + std::to_string(row);
            ASSERT_EQ(CellEnterTyped(CellAt(cell.c_str()), std::to_string(row).c_str()), 0);
        }
        // In column B only rows 2 and 4 are filled, so stored cells and blank cells give different
        // counts there.
        ASSERT_EQ(CellEnterTyped(CellAt("B2"), "+A1*10"), 0);
        ASSERT_EQ(CellEnterTyped(CellAt("B4"), "'text"), 0);
    }
    void TearDown() override {
        // The value stack is emptied first, so a test that stops halfway leaves nothing on it for
        // the next one.
        ValDropN(ValDepth());
        ModelReset();
    }
    static RangeRecord R(const char* from, const char* to) { return RangeMake(CellAt(from), CellAt(to)); }
};

TEST_F(RangeValues, BatchesNeverOverfillTheStack) {
    struct Case {
        const char* what;
        int preFilled;  // values the caller already has on the stack
    };
    // With five places left, the 300 values need at least 60 batches, and each has to fit above
    // the caller's values.
    const Case cases[] = {{"empty stack", 0}, {"nearly full stack", kValStackMax - 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < c.preFilled; ++i) ValPushZero();
        Tally t;
        ASSERT_EQ(RangeValuesPush(R("A1", "A300"), 0, Consume, &t), 0);
        // The zeros pushed beforehand would not change the sum if they were consumed by mistake;
        // this count and the final depth would show it.
        EXPECT_EQ(t.values, 300);
        EXPECT_EQ(t.sum, 300 * 301 / 2);
        EXPECT_LE(t.depthSeen, kValStackMax);
        EXPECT_LE(t.largestBatch, kValStackMax - c.preFilled);
        EXPECT_GT(t.batches, 1);
        EXPECT_EQ(ValDepth(), c.preFilled);
        ValDropN(ValDepth());
    }
}

TEST_F(RangeValues, WhichCellsArePushed) {
    struct Case {
        const char* what;
        const char* from;
        const char* to;
        uint16_t flags;
        int values;
        int formulas;
    };
    // A1..B10 stores ten numbers, the formula in B2 and the label in B4, which makes 12 values;
    // with blanks it is 2 columns by 10 rows, 20. With formulas only, B2 is reported by address
    // and pushes no value. B:A1 is on sheet B, which is empty, not in column B.
    const Case cases[] = {
        {"stored cells", "A1", "B10", 0, 12, 0},
        {"every cell, blanks included", "A1", "B10", kPushEveryCell, 20, 0},
        {"formulas only", "A1", "B10", kPushFormulasOnly, 0, 1},
        {"an empty sheet", "B:A1", "B:C9", 0, 0, 0},
        // Corners written the wrong way round push the same cells.
        {"reversed corners", "B10", "A1", 0, 12, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Tally t;
        ASSERT_EQ(RangeValuesPush(R(c.from, c.to), c.flags, Consume, &t), 0);
        EXPECT_EQ(t.values, c.values);
        EXPECT_EQ(static_cast<int>(t.formulas.size()), c.formulas);
        EXPECT_EQ(ValDepth(), 0);
    }
    Tally t;
    RangeValuesPush(R("A1", "B10"), kPushFormulasOnly, Consume, &t);
    EXPECT_EQ(t.formulas, std::vector<CellAddr>{CellAt("B2")});
}

TEST_F(RangeValues, StopsAtTheFirstAnswerAndLeavesTheStackAsItWas) {
    Tally t;
    t.stopAfter = 1;
    // The callback's own answer comes back unchanged, and the rest of the range is not pushed.
    EXPECT_EQ(RangeValuesPush(R("A1", "A300"), 0, Consume, &t), 7);
    EXPECT_EQ(t.batches, 1);
    EXPECT_EQ(ValDepth(), 0);
    EXPECT_EQ(RangeValuesPush(RangeRecord{}, 0, Consume, &t), kErrBadRef);
    // A caller that leaves no room at all gets an error, not an overflow.
    for (int i = 0; i < kValStackMax; ++i) ValPushZero();
    EXPECT_EQ(RangeValuesPush(R("A1", "A3"), 0, Consume, &t), kErrNotIterable);
    // The caller's values are all still there after the refusal.
    EXPECT_EQ(ValDepth(), kValStackMax);
}

TEST_F(RangeValues, CellsAtOffsets) {
    // The range is 2 columns by 4 rows on one sheet, so the valid offsets are columns 0 to 1, rows
    // 0 to 3 and sheet 0. The outside cases go one step past each of these, or one before the
    // first column.
    FarAddr node = RefNodeForRange(R("A2", "B5"), 0);
    struct Case {
        int column, row, sheet;
        const char* cell;  // nullptr: outside
    };
    const Case cases[] = {
        {0, 0, 0, "A2"}, {1, 3, 0, "B5"}, {0, 2, 0, "A4"},
        {2, 0, 0, nullptr}, {0, 4, 0, nullptr}, {0, 0, 1, nullptr}, {-1, 0, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.column) + "," + std::to_string(c.row));
        CellAddr want = c.cell ? CellAt(c.cell) : kAddrNone;
        EXPECT_EQ(RangeCellAtOffset(node, c.column, c.row, c.sheet), want);
        EXPECT_EQ(RangePushCellAt(node, c.column, c.row, c.sheet), c.cell ? 0 : -1);
        // An offset outside the range pushes nothing, so a caller must check the result before it
        // pops.
        EXPECT_EQ(ValDepth(), c.cell ? 1 : 0);
        if (c.cell) {
            // Column A holds its own row number, and rows count from 0: A4 is row 3 and gives 4.
            // B5 is blank and pushes 0.
            EXPECT_EQ(ValPopLongDouble(), AddrColumn(want) == 0 ? AddrRow(want) + 1 : 0);
        }
    }
    // With false the first cell of a larger range will do, here A2 with the value 2; with true the
    // range has to be a single cell.
    EXPECT_EQ(RangeFirstCellPush(node, false), 0);
    EXPECT_EQ(ValPopLongDouble(), 2);
    EXPECT_EQ(RangeFirstCellPush(node, true), -1);  // more than one cell
    EXPECT_EQ(RangeFirstCellPush(RefNodeForRange(R("A7", "A7"), 0), true), 0);
    EXPECT_EQ(ValPopLongDouble(), 7);
    EXPECT_EQ(RangeFirstCellPush(0, false), -1);
    EXPECT_EQ(ValDepth(), 0);
}

}  // namespace
