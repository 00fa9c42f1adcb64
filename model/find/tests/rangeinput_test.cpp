/*
 * Exercises data entry through a range: starting on it, moving among its unprotected cells,
 * recognising movement keys and checking a range against what the view shows. The range, the
 * current cell and the hooks live behind free functions, so they outlast a single test and the
 * fixture resets them on both sides of each one. Cells start out protected, so a test has to open
 * some before an entry can begin.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/files/openfiles.h"
#include "core/undo/undo.h"
#include "model/attrs/attrs.h"
#include "model/attrs/stylepool.h"
#include "model/cells/modelhooks.h"
#include "model/find/rangeinput.h"
#include "testsupport/memory_fixture.h"
#include "testsupport/model_fixture.h"

namespace {

using testsupport::CellAt;

class RangeInput : public ::testing::Test {
protected:
    // A fatal assertion inside a helper returns from that helper only; the wrapper makes SetUp
    // stop as well.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(testsupport::StartUndo(ModelRegisterUndo));
        testsupport::StartModel();
        ASSERT_EQ(FileSheetsInsert(0, 1), kErrOk);  // sheets A and B
        StylePoolsReset();
        ASSERT_EQ(AttrInit(false), kErrOk);
        RangeInputReset();
        RangeInputSetHooks(RangeInputHooks{});
    }
    // GoogleTest runs this even after a fatal failure in SetUp, so the calls may meet a half-built
    // fixture.
    void TearDown() override {
        RangeInputReset();
        RangeInputSetHooks(RangeInputHooks{});
        UndoDiscard(kUndoNotRecording);
        AttrTerm();
        StylePoolsReset();
        ModelReset();
        testsupport::EndUndo();
    }
    static void Unprotect(const char* cell) {
        ASSERT_EQ(CellAttrSet(CellAt(cell), kAttrInitial & ~kAttrProtected), kErrOk);
    }
    static RangeRecord Range(const char* a, const char* b) { return RangeMake(CellAt(a), CellAt(b)); }
};

TEST_F(RangeInput, AFullyProtectedRangeIsRefusedBeforeTheListenerHears) {
    RangeRecord r = Range("A1", "C3");
    EXPECT_EQ(RangeInputBegin(r), kErrNoUnprotectedCell);
    EXPECT_FALSE(RangeInputActive());
    // An empty record gets a different error from a real range that has no open cell.
    EXPECT_EQ(RangeInputBegin(RangeRecord{}), kErrNotARange);
}

TEST_F(RangeInput, TheFirstCellKeyLandsOnTheOnlyUnprotectedCell) {
    Unprotect("C3");
    ASSERT_EQ(RangeInputBegin(Range("A1", "C3")), kErrOk);
    EXPECT_TRUE(RangeInputActive());
    EXPECT_EQ(RangeInputCell(), CellAt("C3"));
    ASSERT_EQ(RangeInputMove(kCmdFirstCell), kErrOk);
    EXPECT_EQ(RangeInputCell(), CellAt("C3"));
    RangeInputEnd();
    EXPECT_FALSE(RangeInputActive());
}

TEST_F(RangeInput, MovesWrapRowsColumnsAndSheets) {
    // Two sheets of a 2 x 2 range, every cell open.
    for (const char* c : {"A1", "B1", "A2", "B2", "B:A1", "B:B1", "B:A2", "B:B2"}) Unprotect(c);
    ASSERT_EQ(RangeInputBegin(RangeMake(CellAt("A1"), CellAt("B:B2"))), kErrOk);
    // Each step starts where the previous one ended, so the order matters. Right runs along the
    // row, then to the next row, then the next sheet: B1, A2, B2, B:A1. Past the last cell B:B2 it
    // returns to A1.
    struct Step {
        uint16_t command;
        const char* cell;
    } steps[] = {
        {kCmdRight, "B1"},  {kCmdRight, "A2"},   {kCmdRight, "B2"},   {kCmdRight, "B:A1"},
        {kCmdLeft, "B2"},   {kCmdDown, "B:A1"},  {kCmdDown, "B:A2"},  {kCmdUp, "B:A1"},
        {kCmdUp, "B2"},
        {kCmdLastCell, "B:B2"}, {kCmdRight, "A1"}, {kCmdLeft, "B:B2"}, {kCmdNextSheet, "B2"},
        {kCmdPrevSheet, "B:B2"}, {6256, "A1"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.cell);
        // Fatal, because the later steps depend on this position.
        ASSERT_EQ(RangeInputMove(s.command), kErrOk);
        EXPECT_EQ(RangeInputCell(), CellAt(s.cell));
    }
}

TEST_F(RangeInput, ProtectedCellsArePassedOver) {
    Unprotect("A1");
    Unprotect("C2");
    ASSERT_EQ(RangeInputBegin(Range("A1", "C2")), kErrOk);
    EXPECT_EQ(RangeInputCell(), CellAt("A1"));
    // Passes over B1, C1, A2 and B2, all still protected.
    ASSERT_EQ(RangeInputMove(kCmdRight), kErrOk);
    EXPECT_EQ(RangeInputCell(), CellAt("C2"));
    ASSERT_EQ(RangeInputMove(kCmdDown), kErrOk);  // down column C, then on to A
    EXPECT_EQ(RangeInputCell(), CellAt("A1"));
}

TEST_F(RangeInput, OnlyMovementKeysAreTaken) {
    // 0 means the key is taken, -1 that it is not. 6146 is refused between 6145 and 6151, so the
    // accepted codes are not one unbroken span.
    for (uint16_t c : {6145, 6151, 6162, 6266}) EXPECT_EQ(RangeInputKey(c), 0) << c;
    for (uint16_t c : {6146, 6200, 1}) EXPECT_EQ(RangeInputKey(c), -1) << c;
}

TEST_F(RangeInput, TheCheckAsksTheViewForSheetsAndColumns) {
    Unprotect("B2");
    RangeInputHooks h;
    // Columns count from 0, so this hides C: A1..B3 passes and A1..C3 is refused.
    h.columnShown = [](int, int column) { return column != 2; };
    RangeInputSetHooks(h);
    EXPECT_EQ(RangeInputCheck(Range("A1", "B3")), kErrOk);
    EXPECT_EQ(RangeInputCheck(Range("A1", "C3")), kErrInputNotShown);
    // The macro kind positions on the first unprotected cell.
    ASSERT_EQ(RangeInputPosition(Range("A1", "B3"), true), kErrOk);
    // A1, B1 and A2 come earlier but are protected.
    EXPECT_EQ(RangeInputCell(), CellAt("B2"));
}

}  // namespace
