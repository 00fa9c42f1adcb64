// The walk order beside the chain: kept for a large chain whose records lie
// scattered in the heap, let go by every change to the chain, and never a
// cause of a wrong value.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/cells/entry.h"
#include "model/cells/store.h"
#include "model/recalc/recalc.h"
#include "model/structure/copymove.h"
#include "model/structure/structure.h"
#include "model/structure/tests/structfixture.h"

namespace {

using structtest::StructFixture;

// Enough formulas for the walk to keep an order of its own.
constexpr int kRows = 2100;

std::string Cell(const char* column, int row) { return column + std::to_string(row); }

RangeRecord R(const char* text) {
    RangeRecord r = testsupport::RangeAt(text);
    r.kind = kRangeKindPlain;
    return r;
}

class WalkOrderTest : public StructFixture {
protected:
    // Column C holds inputs, column A formulas on them, and column B
    // formulas that read column A in a shuffled order. B is entered first,
    // so its records lie before A's in the heap while the natural order
    // interleaves the two: every step of the walk jumps.
    void EnterScattered(int sheet = 0) {
        std::string prefix = std::string(1, static_cast<char>('A' + sheet)) + ":";
        for (int r = 1; r <= kRows; ++r) {
            int read = 1 + (r * 577) % kRows;  // 577 is prime to kRows: every row once
            Enter((prefix + Cell("B", r)).c_str(), ("+" + Cell("A", read) + "*2").c_str());
        }
        for (int r = 1; r <= kRows; ++r) Enter((prefix + Cell("A", r)).c_str(), ("+" + Cell("C", r) + "+1").c_str());
        for (int r = 1; r <= kRows; ++r) Enter((prefix + Cell("C", r)).c_str(), std::to_string(r).c_str());
    }
    // The chain's cells, or the walk order's (none when it keeps none).
    static std::vector<CellAddr> ChainCells() {
        std::vector<CellAddr> cells(static_cast<size_t>(RecalcFormulaCount()));
        cells.resize(static_cast<size_t>(RecalcChainCells(cells.data(), static_cast<int>(cells.size()))));
        return cells;
    }
    static std::vector<CellAddr> OrderCells() {
        std::vector<CellAddr> cells(static_cast<size_t>(RecalcFormulaCount()) + 1);
        int n = RecalcWalkOrderCells(cells.data(), static_cast<int>(cells.size()));
        cells.resize(n < 0 ? 0 : static_cast<size_t>(n));
        return cells;
    }
    static bool Kept() { return RecalcWalkOrderCells(nullptr, 0) >= 0; }
    // An order kept is the chain's own.
    static void ExpectOrderOfTheChain() {
        if (Kept()) {
            EXPECT_EQ(OrderCells(), ChainCells());
        }
    }
    static void FullRecalc() {
        FormulaMarkAllDirty();
        RecalcIfNeeded(true);
    }
    // Every formula holds what its code gives now.
    static void ExpectCurrent() {
        std::vector<CellAddr> cells = ChainCells();
        ASSERT_EQ(cells.size(), static_cast<size_t>(RecalcFormulaCount()));
        int stale = 0;
        for (CellAddr a : cells)
            if (FormulaEvaluateNow(FormulaRecordAt(a))) ++stale;
        EXPECT_EQ(stale, 0);
    }
};

TEST_F(WalkOrderTest, KeptOnlyForAScatteredChain) {
    // Filled down a column, the chain reads the heap in order: no array.
    for (int r = 1; r <= 2 * kRows; ++r) Enter(Cell("E", r).c_str(), ("+" + Cell("D", r) + "+1").c_str());
    FullRecalc();
    EXPECT_FALSE(Kept());
    EnterScattered();
    FullRecalc();
    ASSERT_TRUE(Kept());
    ExpectOrderOfTheChain();
    EXPECT_EQ(Num("B1"), 2 * (1 + 578));
    // A walk that follows the order computes what the chain's links give.
    Enter("C578", "1000");
    FullRecalc();
    EXPECT_EQ(Num("B1"), 2 * (1000 + 1));
    ExpectCurrent();
}

struct ChainChange {
    const char* name;
    std::function<ErrCode()> change;
    bool undo = false;
};

class WalkOrderChangeTest : public WalkOrderTest, public ::testing::WithParamInterface<ChainChange> {};

// Every change that adds, removes, moves or reorders formulas lets the
// order go (or a recalculation within the command has learnt the new one);
// the next recalculations end current and learn it again.
TEST_P(WalkOrderChangeTest, LetsTheOrderGoAndEndsCurrent) {
    const ChainChange& c = GetParam();
    EnterScattered();
    // Sheet B holds a small chain of its own that a deletion takes.
    for (int r = 1; r <= 50; ++r) Enter(("B:" + Cell("A", r)).c_str(), ("+A:" + Cell("B", r) + "+1").c_str());
    FullRecalc();
    ASSERT_TRUE(Kept());
    BeginCommand();
    ASSERT_EQ(c.change(), kErrOk);
    ExpectOrderOfTheChain();  // let go, or learnt again by a recalculation
    if (c.undo) {
        FullRecalc();
        ASSERT_EQ(UndoCommand(), kErrOk);
        ExpectOrderOfTheChain();
    }
    Enter("A:C1", "500");  // a change that reaches far
    RecalcIfNeeded(false);
    ExpectCurrent();
    FullRecalc();
    EXPECT_TRUE(Kept());
    ExpectOrderOfTheChain();
    ExpectCurrent();
}

const ChainChange kChanges[] = {
    {"InsertRows", [] { return RowsInsert(R("A:A5..A:A6")); }},
    {"DeleteRows", [] { return RowsDelete(R("A:A5..A:A6")); }},
    {"InsertColumn", [] { return ColumnsInsert(R("A:B1")); }},
    {"MoveCells", [] { return RangeMove(R("A:A1..A:B40"), R("A:F1")); }},
    {"EraseFormula", [] { return CellErase(testsupport::CellAt("A:A7")); }},
    {"EnterFormula", [] { return CellEnterTyped(testsupport::CellAt("A:D1"), "+A:B1+1") ? kErrMemFull : kErrOk; }},
    {"DeleteSheet", [] { return SheetsDelete(1, 1); }},
    {"UndoRowDeletion", [] { return RowsDelete(R("A:A5..A:A6")); }, true},
    {"UndoSheetDeletion", [] { return SheetsDelete(1, 1); }, true},
};
INSTANTIATE_TEST_SUITE_P(Changes, WalkOrderChangeTest, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<ChainChange>& info) { return info.param.name; });

}  // namespace
