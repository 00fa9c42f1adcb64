/*
 * Drives a range iterator over A1..B3 through scripted moves and compares the cell it stands on
 * after each one with a list of expected names. Each script gets a fresh iterator, so no position
 * carries over from one case to the next. Moves that find a cell are recorded by name, while
 * rewinds and failed moves are recorded as "-", which keeps both lists at one entry per move. The
 * fixture starts the model before each test and resets it afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/cells/modelhooks.h"
#include "model/cells/rangeiter.h"
#include "model/cells/refnode.h"
#include "model/cells/store.h"
#include "testsupport/model_fixture.h"

namespace {

using testsupport::CellAt;

// Column and row count from zero, so column 1, row 2 gives "B3". The single letter limits this to
// columns 0 to 25.
std::string Name(CellAddr a) {
    if (a == kAddrNone) return "-";
    std::string s(1, static_cast<char>('A' + AddrColumn(a)));
    return s + std::to_string(AddrRow(a) + 1);
}

class RangeIterCheck : public ::testing::Test {
protected:
    void SetUp() override { testsupport::StartModel(); }
    void TearDown() override { ModelReset(); }
};

// After a rewind the next move starts at the rewound place (the first
// column of the current row, or the first row of the current column), not
// back at the range's start.
TEST_F(RangeIterCheck, MovesAfterARewindStartWhereItPointsTo) {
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
            // A rewind only repositions and yields no cell, so ok = 0 records "-" instead of
            // it.current.
            case kRewindRows: RangeIterRewindRows(&it); ok = 0; break;
            case kRewindColumns: RangeIterRewindColumns(&it); ok = 0; break;
            }
            seen.push_back(ok ? Name(it.current) : "-");
        }
        EXPECT_EQ(seen, c.want);
    }
}

}  // namespace
