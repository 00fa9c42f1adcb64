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
    static void Enter(const char* cell, const char* typed) { ASSERT_EQ(CellEnterTyped(CellAt(cell), typed), 0); }
    static FarAddr Node(const char* from, const char* to) { return RefNodeForRange(RangeMake(CellAt(from), CellAt(to)), 0); }
    static std::vector<std::string> Walk(FarAddr node, uint16_t filter) {
        RangeIter it;
        std::vector<std::string> seen;
        if (!RangeIterInit(node, filter, 0, &it)) return {"error " + std::to_string(it.error)};
        while (RangeIterNext(&it)) seen.push_back(Name(it.current));
        return seen;
    }
};

TEST_F(RangeIterTest, WalksDownColumnsThenAcrossThenSheets) {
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
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + ".." + c.to);
        EXPECT_EQ(Walk(Node(c.from, c.to), c.filter), c.want);
    }
}

TEST_F(RangeIterTest, FetchPushesEachValue) {
    Enter("A1", "2");
    Enter("A2", "3");
    RangeIter it;
    ASSERT_EQ(RangeIterInit(Node("A1", "A2"), 0, 1, &it), 1);
    long double sum = 0;
    while (RangeIterNext(&it)) sum += ValPopLongDouble();
    EXPECT_EQ(sum, 5);
    EXPECT_EQ(RangeIterNextAddr(&it), kAddrNone);
}

TEST_F(RangeIterTest, StoreRowFillsRowsAndRefusesPastTheEnd) {
    RangeIter it;
    ASSERT_EQ(RangeIterInitCorners(CellAt("B1"), CellAt("C2"), 0, 0, &it), 1);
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
    int depth = ValDepth();
    ValPushLongDouble(7);
    EXPECT_EQ(RangeIterStoreRow(&it, 1), kErrNotIterable);
    EXPECT_EQ(ValDepth(), depth);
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
        it.current = AddrMake(0, AddrRow(it.cursor), 0);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"A1", "B1", "A2", "B2"}));
}

TEST_F(RangeIterTest, ForEachAndCounts) {
    Enter("A1", "1");
    Enter("A3", "'t");
    Enter("B2", "+A1");
    FarAddr n = Node("A1", "B3");
    EXPECT_EQ(RefNodeCountCells(n), 3);
    EXPECT_EQ(RefNodeRows(n), 3);
    EXPECT_EQ(RefNodeColumns(n), 2);
    EXPECT_EQ(RefNodeSheets(n), 1);
    EXPECT_FALSE(RefNodeIsSingleCell(n));
    EXPECT_TRUE(RefNodeIsSingleCell(Node("B2", "B2")));
    // The first nonzero answer stops the walk and comes back.
    int calls = 0;
    int answer = RangeForEach(n, static_cast<uint32_t>(kFilterStored) << 16,
                              [](void* c, CellAddr, CellRef) { return ++*static_cast<int*>(c) == 2 ? 77 : 0; },
                              &calls);
    EXPECT_EQ(answer, 77);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(RangeForEach(0, 0, [](void*, CellAddr, CellRef) { return 0; }, nullptr), kErrNotIterable);
    RangeIter it;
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
        for (Move m : c.moves) {
            int ok = 1;
            switch (m) {
            case kNext: ok = RangeIterNext(&it); break;
            case kInRow: ok = RangeIterNextInRow(&it); break;
            case kRow: ok = RangeIterNextRow(&it); break;
            case kColumn: ok = RangeIterNextColumn(&it); break;
            case kRewindRows: RangeIterRewindRows(&it); ok = 0; break;
            case kRewindColumns: RangeIterRewindColumns(&it); ok = 0; break;
            }
            seen.push_back(ok ? Name(it.current) : "-");
        }
        EXPECT_EQ(seen, c.want);
    }
}

}  // namespace
