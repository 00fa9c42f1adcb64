/*
 * Checks how ranges of cells are walked and how their values reach the value stack. A reference
 * node or a pair of corners starts an iterator, and its moves leave the cell they land on in
 * current; the walking tests turn those addresses into text and compare whole lists, so order
 * counts as much as membership. Other tests pass callbacks that collect cells or take batches of
 * values off the stack, and a nonzero answer from a callback ends the walk. The model and the
 * value stack are shared state: the fixtures start a model with three sheets before a test and
 * reset it afterwards, and the depth checks catch values left behind or taken in excess.
 */
#include "model/cells/rangeiter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/engine/fndispatch.h"
#include "calc/engine/numeric.h"
#include "calc/engine/valstack.h"
#include "core/files/openfiles.h"
#include "model/cells/entry.h"
#include "model/cells/modelhooks.h"
#include "model/cells/refnode.h"
#include "model/cells/store.h"
#include "testsupport/model_fixture.h"

namespace {

using testsupport::CellAt;

// Rows, columns and sheets count from zero inside an address, so sheet 1, column 1, row 1 becomes
// "B:B2". The first sheet gets no prefix, which is why the expected lists say "A1" and not "A:A1".
// Columns are written as one letter, so this works for the first 26 columns.
std::string Name(CellAddr a) {
    if (a == kAddrNone) return "-";
    std::string s;
    if (AddrSheet(a)) s = std::string(1, static_cast<char>('A' + AddrSheet(a))) + ":";
    s += static_cast<char>('A' + AddrColumn(a));
    return s + std::to_string(AddrRow(a) + 1);
}

class RangeIterTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::StartModel();
        ASSERT_EQ(FileSheetsInsert(0, 2), 0);  // sheets A..C
    }
    void TearDown() override { ModelReset(); }
    // The ASSERT returns from this helper alone, not from the test that called it; callers that
    // must stop on a failed entry wrap the call in ASSERT_NO_FATAL_FAILURE.
    static void Enter(const char* cell, const char* typed) { ASSERT_EQ(CellEnterTyped(CellAt(cell), typed), 0); }
    static FarAddr Node(const char* from, const char* to) { return RefNodeForRange(RangeMake(CellAt(from), CellAt(to)), 0); }
    static std::vector<std::string> Walk(FarAddr node, uint16_t filter) {
        RangeIter it;
        std::vector<std::string> seen;
        // A refused range comes back as a one-entry list with the error number, so it can't be
        // mistaken for a range in which no cell passed the filter, which gives an empty list.
        if (!RangeIterInit(node, filter, 0, &it)) return {"error " + std::to_string(it.error)};
        while (RangeIterNext(&it)) seen.push_back(Name(it.current));
        return seen;
    }
};

TEST_F(RangeIterTest, WalksDownColumnsThenAcrossThenSheets) {
    // Far below the other cells, so the stored-cell walk over A1..A8192 must get past a long blank
    // stretch, while the ranges that end in row 9 must leave this cell out.
    Enter("A2000", "5");
    Enter("C3", "+A2000");
    Enter("B:B2", "'x");
    Enter("C:A1", "1");
    struct Case {
        const char* from;
        const char* to;
        uint16_t filter;
        std::vector<std::string> want;
    } cases[] = {
        {"A1", "B2", 0, {"A1", "A2", "B1", "B2"}},
        {"A1", "A8192", kFilterStored, {"A2000"}},
        {"A1", "D8192", kFilterFormulas, {"C3"}},
        {"A:A1", "C:C9", kFilterStored, {"C3", "B:B2", "C:A1"}},
        {"A:A1", "C:C9", kFilterLabels, {"B:B2"}},
        {"C2", "C4", kFilterEmpty, {"C2", "C4"}},
        {"B1", "B9", kFilterStored, {}},
        // Corners written the wrong way round walk the same cells.
        {"B2", "A1", 0, {"A1", "A2", "B1", "B2"}},
    };
    // The filter picks cells without changing the order. In A:A1..C:C9 the stored cells come out
    // sheet by sheet as C3, B:B2, C:A1, and the label filter keeps just B:B2. In C2..C4 the empty
    // filter skips C3, which holds a formula.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + ".." + c.to);
        EXPECT_EQ(Walk(Node(c.from, c.to), c.filter), c.want);
    }
}

TEST_F(RangeIterTest, FetchPushesEachValue) {
    Enter("A1", "2");
    Enter("A2", "3");
    RangeIter it;
    // With the third argument 1, a successful move also pushes the cell's value. The loop pops one
    // value per move, which keeps the stack level: 2 + 3 = 5.
    ASSERT_EQ(RangeIterInit(Node("A1", "A2"), 0, 1, &it), 1);
    long double sum = 0;
    while (RangeIterNext(&it)) sum += ValPopLongDouble();
    EXPECT_EQ(sum, 5);
    // An iterator that has run out stays finished: asking again yields no address.
    EXPECT_EQ(RangeIterNextAddr(&it), kAddrNone);
}

TEST_F(RangeIterTest, StoreRowFillsRowsAndRefusesPastTheEnd) {
    RangeIter it;
    ASSERT_EQ(RangeIterInitCorners(CellAt("B1"), CellAt("C2"), 0, 0, &it), 1);
    // The values of a row are pushed left to right, and the first one pushed lands in the leftmost
    // column. Row 0 puts 1 and 2 in B1 and C1, row 1 puts 11 and 12 in B2 and C2.
    for (int row = 0; row < 2; ++row) {
        ValPushLongDouble(row * 10 + 1);
        ValPushLongDouble(row * 10 + 2);
        EXPECT_EQ(RangeIterStoreRow(&it, 2), kErrOk);
    }
    long double v;
    ASSERT_TRUE(CellNumberAt(CellAt("B1"), &v));
    EXPECT_EQ(v, 1);
    ASSERT_TRUE(CellNumberAt(CellAt("C2"), &v));
    EXPECT_EQ(v, 12);
    // Taken before the push, so the later comparison shows that a refused row still has its value
    // removed from the stack. The caller must not drop it again.
    int depth = ValDepth();
    ValPushLongDouble(7);
    EXPECT_EQ(RangeIterStoreRow(&it, 1), kErrNotIterable);
    EXPECT_EQ(ValDepth(), depth);
    // A reference of 0 means nothing is stored: the refused row did not spill into the cell below
    // the range.
    EXPECT_EQ(CellRefGet(CellAt("B3")), 0u);
}

TEST_F(RangeIterTest, RowWiseMoves) {
    RangeIter it;
    ASSERT_EQ(RangeIterInitCorners(CellAt("A1"), CellAt("B2"), 0, 0, &it), 1);
    std::vector<std::string> seen;
    for (int ok = RangeIterNextRow(&it); ok; ok = RangeIterNextRow(&it)) {
        seen.push_back(Name(it.current));
        while (RangeIterNextInRow(&it)) seen.push_back(Name(it.current));
        RangeIterRewindColumns(&it);
        // A row move straight after a column rewind would give the same row's first cell again,
        // and the loop would never get past row 1. Setting current to column A of the cursor's row
        // makes the next row move go on from A1 to A2.
        it.current = AddrMake(0, AddrRow(it.cursor), 0);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"A1", "B1", "A2", "B2"}));
}

TEST_F(RangeIterTest, ForEachAndCounts) {
    Enter("A1", "1");
    Enter("A3", "'t");
    Enter("B2", "+A1");
    FarAddr n = Node("A1", "B3");
    // Counts the stored cells A1, A3 and B2, not the six positions in the range; the rows and
    // columns below measure the range's shape, whatever it holds.
    EXPECT_EQ(RefNodeCountCells(n), 3);
    EXPECT_EQ(RefNodeRows(n), 3);
    EXPECT_EQ(RefNodeColumns(n), 2);
    EXPECT_EQ(RefNodeSheets(n), 1);
    EXPECT_FALSE(RefNodeIsSingleCell(n));
    EXPECT_TRUE(RefNodeIsSingleCell(Node("B2", "B2")));
    // The first nonzero answer stops the walk and comes back.
    int calls = 0;
    // The filter travels in the upper 16 bits of the flags argument. Three stored cells pass it
    // and the callback answers 77 on the second, so a count of 2 proves that the third was not
    // visited.
    int answer = RangeForEach(n, static_cast<uint32_t>(kFilterStored) << 16,
                              [](void* c, CellAddr, CellRef) { return ++*static_cast<int*>(c) == 2 ? 77 : 0; },
                              &calls);
    EXPECT_EQ(answer, 77);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(RangeForEach(0, 0, [](void*, CellAddr, CellRef) { return 0; }, nullptr), kErrNotIterable);
    RangeIter it;
    // A failed start returns 0 and leaves the reason in the iterator's error field, which Walk
    // turns into text.
    EXPECT_EQ(RangeIterInit(0, 0, 0, &it), 0);
    EXPECT_EQ(it.error, kErrNotIterable);
}

// After a rewind the next move starts at the rewound place (the first
// column of the current row, or the first row of the current column), not
// back at the range's start.
TEST_F(RangeIterTest, MovesAfterARewindStartWhereItPointsTo) {
    enum Move { kNext, kInRow, kRow, kColumn, kRewindRows, kRewindColumns };
    struct Case {
        const char* name;
        std::vector<Move> moves;
        std::vector<std::string> want;  // it.current after each move ("-" when it failed)
    } cases[] = {
        {"columns rewound in row 2",
         {kInRow, kRow, kInRow, kRewindColumns, kInRow, kInRow},
         {"A1", "A2", "B2", "-", "A2", "B2"}},
        {"rows rewound in column B",
         {kNext, kNext, kNext, kNext, kRewindRows, kInRow, kNext},
         {"A1", "A2", "A3", "B1", "-", "B1", "B2"}},
        {"rewound then next row", {kInRow, kRow, kRow, kRewindColumns, kRow}, {"A1", "A2", "A3", "-", "A3"}},
        {"rewound then next column", {kNext, kNext, kRewindRows, kColumn}, {"A1", "A2", "-", "A1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RangeIter it;
        ASSERT_EQ(RangeIterInitCorners(CellAt("A1"), CellAt("B3"), 0, 0, &it), 1);
        std::vector<std::string> seen;
        // On a fresh iterator the first move lands on A1 whichever kind it is. In the second case
        // four plain moves reach B1, the row rewind points back at B1, the in-row move then lands
        // there instead of stepping right, and the next plain move goes down to B2.
        for (Move m : c.moves) {
            int ok = 1;
            switch (m) {
            case kNext: ok = RangeIterNext(&it); break;
            case kInRow: ok = RangeIterNextInRow(&it); break;
            case kRow: ok = RangeIterNextRow(&it); break;
            case kColumn: ok = RangeIterNextColumn(&it); break;
            // A rewind lands on no cell until the next move, so it is recorded as "-"; this keeps
            // one entry in seen for each move in the case.
            case kRewindRows: RangeIterRewindRows(&it); ok = 0; break;
            case kRewindColumns: RangeIterRewindColumns(&it); ok = 0; break;
            }
            seen.push_back(ok ? Name(it.current) : "-");
        }
        EXPECT_EQ(seen, c.want);
    }
}

// Answers 0 so that the walk carries on to the end of the range.
int CollectCells(void* ctx, CellAddr a, CellRef) {
    static_cast<std::vector<CellAddr>*>(ctx)->push_back(a);
    return 0;
}

TEST_F(RangeIterTest, ForEachValueWalksTheReferenceOnTop) {
    Enter("A2", "4");
    RangeRecord absolute = RangeMake(CellAt("A1"), CellAt("B2"));
    // Clears the low six bits of flags and keeps the top two, so 0xFF would become 0xC0.
    absolute.flags = static_cast<uint8_t>(absolute.flags & ~0x3F);
    FarAddr node = RefNodeForRange(absolute, 0);
    ValPushOne();  // below the reference, left alone
    ValPushRangeOfNode(node);
    std::vector<CellAddr> seen;
    EXPECT_EQ(RangeForEachValue(CollectCells, &seen), 0);
    // No filter is in force, so the three blank cells are visited along with A2.
    EXPECT_EQ(seen, (std::vector<CellAddr>{CellAt("A1"), CellAt("A2"), CellAt("B1"), CellAt("B2")}));
    // The walk used up the reference, and the number pushed before it is on top again.
    EXPECT_EQ(ValDepth(), 1);
    EXPECT_EQ(ValTopTag(), kTagNumber);

    // A first nonzero answer ends the walk.
    ValPushRangeOfNode(node);
    int calls = 0;
    EXPECT_EQ(RangeForEachValue([](void* c, CellAddr, CellRef) { return ++*static_cast<int*>(c) == 2 ? 9 : 0; },
                                &calls),
              9);
    EXPECT_EQ(calls, 2);

    // What is no usable reference becomes ERR.
    FarAddr undefined = RefNodeAlloc(kNodeUndefinedName);
    ValPushRangeOfNode(undefined);
    seen.clear();
    // The bad reference is replaced by ERR in its place on the stack, and the callback is not
    // called.
    EXPECT_EQ(RangeForEachValue(CollectCells, &seen), kErrBadRef);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(ValTopTag(), kTagErr);
    // Removes that ERR to bring the number pushed at the start back to the top for the next check.
    ValDrop();
    EXPECT_EQ(RangeForEachValue(CollectCells, &seen), kErrBadRef);  // the number below
    EXPECT_EQ(ValTopTag(), kTagErr);
    ValStackReset();
    EXPECT_EQ(RangeForEachValue(CollectCells, &seen), kErrBadRef);  // empty stack
    // With nothing to replace, ERR is pushed, so the depth goes from 0 to 1.
    EXPECT_EQ(ValDepth(), 1);
    ValStackReset();
}

// Pushing a range's values in batches, and single cells at offsets.
struct Tally {
    long double sum = 0;
    int values = 0;
    int batches = 0;
    int largestBatch = 0;
    int depthSeen = 0;  // deepest stack a batch was handed over on
    std::vector<CellAddr> formulas;
    int stopAfter = 0;  // answer 7 at this batch (0: never)
};

// Follows the callback's two forms. A count of 0 reports one formula cell in cells[0] with no
// value to pop; any other count means that many values are on the stack, and all of them must be
// popped here.
int Consume(void* ctx, int count, const CellAddr* cells) {
    auto* t = static_cast<Tally*>(ctx);
    if (count == 0) {
        t->formulas.push_back(cells[0]);
        return 0;
    }
    ++t->batches;
    if (count > t->largestBatch) t->largestBatch = count;
    // Measured before the pops, while the batch is still on the stack together with whatever the
    // caller had there.
    if (ValDepth() > t->depthSeen) t->depthSeen = ValDepth();
    for (int i = 0; i < count; ++i) {
        t->sum += ValPopLongDouble();
        ++t->values;
    }
    // batches is at least 1 by now, so a stopAfter of 0 never matches.
    return t->batches == t->stopAfter ? 7 : 0;
}

class RangeValues : public RangeIterTest {
protected:
    void SetUp() override {
        // A fatal failure inside the base SetUp would otherwise return from that function alone,
        // and the cells below would be entered into a half-prepared model.
        ASSERT_NO_FATAL_FAILURE(RangeIterTest::SetUp());
        // 1..300 down column A (more than the value stack holds), a formula
        // and a label in column B.
        for (int row = 1; row <= 300; ++row) {
            std::string cell = "A" + std::to_string(row);
            ASSERT_NO_FATAL_FAILURE(Enter(cell.c_str(), std::to_string(row).c_str()));
        }
        ASSERT_NO_FATAL_FAILURE(Enter("B2", "+A1*10"));
        ASSERT_NO_FATAL_FAILURE(Enter("B4", "'text"));
    }
    void TearDown() override {
        // A test may end with values on the stack, as the one that fills it completely does; they
        // are dropped here before the model is reset.
        ValDropN(ValDepth());
        RangeIterTest::TearDown();
    }
    static RangeRecord R(const char* from, const char* to) { return RangeMake(CellAt(from), CellAt(to)); }
};

TEST_F(RangeValues, BatchesNeverOverfillTheStack) {
    struct Case {
        const char* what;
        int preFilled;  // values the caller already has on the stack
    };
    // The second case leaves five free slots, so a batch can hold at most 5 values and the 300
    // cells need at least 60 batches.
    const Case cases[] = {{"empty stack", 0}, {"nearly full stack", kValStackMax - 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < c.preFilled; ++i) ValPushZero();
        Tally t;
        ASSERT_EQ(RangeValuesPush(R("A1", "A300"), 0, Consume, &t), 0);
        EXPECT_EQ(t.values, 300);
        // 1 + 2 + ... + 300 = 45150, so a cell that was skipped and another pushed twice would
        // show even though the count is right.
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
    // A1..B10 has ten numbers in column A plus the formula B2 and the label B4, which makes 12
    // stored cells; with blanks it is 2 columns of 10, or 20. The formulas-only flag hands B2 over
    // as an address and pushes no value.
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
    EXPECT_EQ(RangeValuesPush(R("A1", "A300"), 0, Consume, &t), 7);
    EXPECT_EQ(t.batches, 1);
    EXPECT_EQ(ValDepth(), 0);
    // A zeroed record is refused as a bad reference.
    EXPECT_EQ(RangeValuesPush(RangeRecord{}, 0, Consume, &t), kErrBadRef);
    // A caller that leaves no room at all gets an error, not an overflow.
    for (int i = 0; i < kValStackMax; ++i) ValPushZero();
    // With no free slot not even a batch of one value fits. The walk is refused and the caller's
    // values stay where they are.
    EXPECT_EQ(RangeValuesPush(R("A1", "A3"), 0, Consume, &t), kErrNotIterable);
    EXPECT_EQ(ValDepth(), kValStackMax);
}

TEST_F(RangeValues, CellsAtOffsets) {
    FarAddr node = RefNodeForRange(R("A2", "B5"), 0);
    struct Case {
        int column, row, sheet;
        const char* cell;  // nullptr: outside
    };
    // Offsets count from the range's first cell, A2, so column 1, row 3 is B5. The range is 2
    // columns, 4 rows and 1 sheet in size, and the outside cases go one past each of these limits
    // and one before the first column.
    const Case cases[] = {
        {0, 0, 0, "A2"}, {1, 3, 0, "B5"}, {0, 2, 0, "A4"},
        {2, 0, 0, nullptr}, {0, 4, 0, nullptr}, {0, 0, 1, nullptr}, {-1, 0, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.column) + "," + std::to_string(c.row));
        CellAddr want = c.cell ? CellAt(c.cell) : kAddrNone;
        EXPECT_EQ(RangeCellAtOffset(node, c.column, c.row, c.sheet), want);
        EXPECT_EQ(RangePushCellAt(node, c.column, c.row, c.sheet), c.cell ? 0 : -1);
        // A refused push leaves nothing on the stack, so the value is popped only when the cell
        // lies inside the range.
        EXPECT_EQ(ValDepth(), c.cell ? 1 : 0);
        if (c.cell) {
            // Cells in column A hold their own row number, so A4 has row index 3 and gives 4. B5
            // is blank and is pushed as 0.
            EXPECT_EQ(ValPopLongDouble(), AddrColumn(want) == 0 ? AddrRow(want) + 1 : 0);
        }
    }
    EXPECT_EQ(RangeFirstCellPush(node, false), 0);
    EXPECT_EQ(ValPopLongDouble(), 2);
    // The flag demands a range of a single cell. A2..B5 is refused without a push, while A7..A7
    // passes and gives 7.
    EXPECT_EQ(RangeFirstCellPush(node, true), -1);  // more than one cell
    EXPECT_EQ(RangeFirstCellPush(RefNodeForRange(R("A7", "A7"), 0), true), 0);
    EXPECT_EQ(ValPopLongDouble(), 7);
    EXPECT_EQ(RangeFirstCellPush(0, false), -1);
    EXPECT_EQ(ValDepth(), 0);
}

}  // namespace
