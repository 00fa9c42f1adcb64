// Undo of the chart table's commands: a created, saved, used or deleted
// chart comes back as it was, with its ranges and watches.
#include "charts/model/tests/names_fixture.h"

namespace chartnames {
namespace {

// Each test sets up its charts first and calls BeginCommand directly before the step under test,
// so that UndoCommand reverts that step and not the preparation.
class ChartNamesUndo : public NamesFixture {
protected:
    // The record without the address of its watch list, which a replay
    // makes anew.
    static std::vector<uint8_t> Kept(const uint8_t* chart) {
        std::vector<uint8_t> b = Bytes(chart);
        std::fill(b.begin() + kChartOffWatchList, b.begin() + kChartOffWatchList + 4, 0);
        return b;
    }
    // Gives a pie chart whose only range is slot 25 on A1..A5, or null if it could not be created.
    // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
    // returns one.
    uint8_t* MakePlan() {
        uint8_t* plan = nullptr;
        EXPECT_EQ(ChartNameFindOrCreate("Plan", &plan), kErrOk);
        if (plan != nullptr) {
            ChartRecordInit(plan);
            plan[kChartOffType] = kChartPie;
            Define(25, plan, "A1..A5");
        }
        return plan;
    }
};

TEST_F(ChartNamesUndo, UndoTakesACreatedChartOutOfTheTable) {
    BeginCommand();
    uint8_t* plan = nullptr;
    ASSERT_EQ(ChartNameFindOrCreate("Plan", &plan), kErrOk);
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(ChartNameLookup("Plan", &plan), kErrChartAbsent);
    // The key is free again.
    ASSERT_EQ(ChartNameFindOrCreate("Other", &plan), kErrOk);
    // Key 2 is the first key of a named chart; a key still held by the undone Plan would give 3
    // here.
    EXPECT_EQ(plan[kChartOffKind], 2);
}

TEST_F(ChartNamesUndo, UndoGivesADeletedChartBackWithItsRangesAndWatch) {
    uint8_t* plan = MakePlan();
    ASSERT_NE(plan, nullptr);
    const std::vector<uint8_t> before = Kept(plan);
    BeginCommand();
    ASSERT_EQ(ChartDeleteNamed("Plan"), kErrOk);
    ASSERT_EQ(ChartNameLookup("Plan", &plan), kErrChartAbsent);
    ASSERT_EQ(UndoCommand(), kErrOk);

    // The chart is looked up anew because the failed lookup above set the pointer to null.
    ASSERT_EQ(ChartNameLookup("Plan", &plan), kErrOk);
    EXPECT_EQ(Kept(plan), before);
    EXPECT_EQ(SlotRange(25, plan), "0:0,0..0,4");
    EXPECT_EQ(ChartWatched(25, plan), 1);
    EXPECT_EQ(RangeWatchCount(), 1);
}

TEST_F(ChartNamesUndo, UndoOfASaveAsTakesTheNewChartAway) {
    working[kChartOffType] = kChartBar;
    Define(25, working, "A1..A5");
    BeginCommand();
    ASSERT_EQ(ChartSaveAs("Plan"), kErrOk);
    uint8_t* plan = nullptr;
    ASSERT_EQ(ChartNameLookup("Plan", &plan), kErrOk);
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(ChartNameLookup("Plan", &plan), kErrChartAbsent);
    // The one watch left is that of the working chart's own slot 25; the copy's watch went with
    // the copy.
    EXPECT_EQ(RangeWatchCount(), 1);
    // Plan had key 2 as the first named chart, so this record rebuilds the hidden name its slot 25
    // would have.
    uint8_t key2[kChartRecordBytes] = {};
    key2[kChartOffKind] = 2;
    EXPECT_EQ(ChartRangeNode(25, 0, key2), 0u);
}

TEST_F(ChartNamesUndo, UndoOfUsingANamedChartGivesTheOldChartBack) {
    ASSERT_NE(MakePlan(), nullptr);
    working[kChartOffType] = kChartLine;
    Define(25, working, "C1..C5");
    // Plan has a range in slot 25 but none in slot 26, so the undo has to restore both a replaced
    // range and one without a counterpart.
    Define(26, working, "D1..D5");
    const std::vector<uint8_t> before = Kept(working);
    BeginCommand();
    ASSERT_EQ(ChartUseNamed("Plan"), kErrOk);
    ASSERT_EQ(working[kChartOffType], kChartPie);
    ASSERT_EQ(UndoCommand(), kErrOk);

    EXPECT_EQ(Kept(working), before);
    EXPECT_EQ(SlotRange(25, working), "0:2,0..2,4");
    EXPECT_EQ(SlotRange(26, working), "0:3,0..3,4");
    EXPECT_EQ(ChartWatched(25, working), 1);
    EXPECT_EQ(ChartWatched(26, working), 1);
}

TEST_F(ChartNamesUndo, UndoOfAWatchRemovesItAgain) {
    // Assigning the hidden name directly sets no watch, so the watch is the only thing the command
    // adds and the undo takes away.
    ASSERT_EQ(RangeNameHiddenAssign(ChartRangeName(25, working), At("A1"), At("A5"), 0), kErrOk);
    BeginCommand();
    ASSERT_EQ(ChartWatch(25, working), kErrOk);
    ASSERT_EQ(ChartWatched(25, working), 1);
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(ChartWatched(25, working), 0);
    EXPECT_EQ(RangeWatchCount(), 0);
}

}  // namespace
}  // namespace chartnames
