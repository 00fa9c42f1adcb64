/*
 * Checks that recalculation settings changed through the RecalcSetting calls can be undone, that
 * switching to manual first finishes pending work, and that range watchers hear of recalculated
 * cells. Mode, order and iteration count are global state, so the fixture sets them to automatic,
 * natural and 1 both before and after each test. The tests enter cells, which leaves work pending,
 * then change a setting or recalculate and read back values, flags or the undo head.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/undo/undo.h"
#include "model/cells/entry.h"
#include "model/cells/modelhooks.h"
#include "model/cells/refnode.h"
#include "model/cells/store.h"
#include "model/recalc/recalc.h"
#include "model/recalc/settings.h"
#include "model/recalc/watch.h"
#include "testsupport/memory_fixture.h"
#include "testsupport/model_fixture.h"

namespace {

using testsupport::CellAt;

void RegisterReplays() {
    ModelRegisterUndo();
    RecalcSettingsUndoRegister();
}

class RecalcSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure inside a helper only returns from that helper; the wrapper makes SetUp
        // stop as well.
        ASSERT_NO_FATAL_FAILURE(testsupport::StartUndo(RegisterReplays));
        testsupport::StartModel();
        RecalcSetAutomatic(true);
        RecalcSetOrder(kRecalcNatural);
        RecalcSetIterations(1);
        RecalcOwedClear();
    }
    void TearDown() override {
        RangeWatchReset();
        RecalcSetAutomatic(true);
        RecalcSetOrder(kRecalcNatural);
        RecalcSetIterations(1);
        UndoDiscard(kUndoNotRecording);
        ModelReset();
        testsupport::EndUndo();
    }
    // Drops what was recorded so far and opens a new command, so a later UndoCommand goes back to
    // the state at this call.
    static void Command() {
        UndoDiscard(kUndoRecording);
        UndoBeginCommand();
    }
};

TEST_F(RecalcSettingsTest, SwitchingToManualRunsWhatIsPendingFirst) {
    testsupport::Enter("A1", "2");
    testsupport::Enter("A2", "+A1*3");
    ASSERT_TRUE(RecalcPending());
    Command();
    // The switch itself has to compute A2 = 2*3 = 6, as no recalculation is called here.
    ASSERT_EQ(RecalcSettingManual(), kErrOk);
    EXPECT_FALSE(RecalcPending());
    EXPECT_EQ(testsupport::Num("A2"), 6);
    EXPECT_EQ(RecalcModeText(), 6678);
    // Work left in manual mode is owed when automatic comes back.
    testsupport::Enter("A1", "5");
    EXPECT_TRUE(RecalcNeeded());
    // Returning to automatic does not recalculate by itself: A2 becomes 5*3 = 15 only in
    // RecalcIfNeeded.
    ASSERT_EQ(RecalcSettingAutomatic(), kErrOk);
    EXPECT_TRUE(RecalcNeeded());
    RecalcIfNeeded(false);
    EXPECT_FALSE(RecalcNeeded());
    EXPECT_EQ(testsupport::Num("A2"), 15);
}

TEST_F(RecalcSettingsTest, UndoPutsBackTheSettingsOfThatMoment) {
    ASSERT_EQ(RecalcSettingIterations(4), kErrOk);
    ASSERT_EQ(RecalcSettingOrder(kRecalcRowWise), kErrOk);
    EXPECT_EQ(RecalcOrderText(), 6681);
    // Undo must land on 4 and row-wise, set before this point, not on the fixture's 1 and natural.
    Command();
    ASSERT_EQ(RecalcSettingManual(), kErrOk);
    ASSERT_EQ(RecalcSettingIterations(9), kErrOk);
    ASSERT_EQ(RecalcSettingOrder(kRecalcNatural), kErrOk);
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_TRUE(RecalcIsAutomatic());
    EXPECT_EQ(RecalcGetOrder(), kRecalcRowWise);
    EXPECT_EQ(RecalcGetIterations(), 4);
}

TEST_F(RecalcSettingsTest, TheOrderItAlreadyHasWritesNoRecord) {
    Command();
    void* head = UndoHead();
    ASSERT_EQ(RecalcSettingOrder(kRecalcNatural), kErrOk);
    // An unmoved head shows that nothing was recorded.
    EXPECT_EQ(UndoHead(), head);
    ASSERT_EQ(RecalcSettingOrder(kRecalcColumnWise), kErrOk);
    EXPECT_NE(UndoHead(), head);
    RecalcSaveIterations();
    RecalcSetIterations(50);
    RecalcRestoreIterations();
    EXPECT_EQ(RecalcGetIterations(), 1);
}

std::vector<uint16_t> g_called;
int Called(void*, uint16_t value) {
    g_called.push_back(value);
    return 0;
}

// A watcher hears of its range only when a recalculation changed it.
TEST_F(RecalcSettingsTest, AWatchedRangeIsReportedWhenItsCellsChange) {
    g_called.clear();
    testsupport::Enter("A1", "1");
    testsupport::Enter("B1", "+A1");
    testsupport::Enter("D1", "7");
    RecalcIfNeeded(true);
    // The entries above changed B1 and D1; clearing the map lets the first walk find nothing to
    // report.
    ChangedMapClear();
    FarAddr watched = RefNodeForRange(RangeMake(CellAt("B1"), CellAt("B1")), 0);
    FarAddr other = RefNodeForRange(RangeMake(CellAt("D1"), CellAt("D1")), 0);
    RangeWatch* w1 = RangeWatchAdd(Called, 1, nullptr, watched);
    RangeWatch* w2 = RangeWatchAdd(Called, 2, nullptr, other);
    ASSERT_NE(w1, nullptr);
    EXPECT_EQ(RangeWatchCount(), 2);
    EXPECT_EQ(RangeWatchWalk(true), 0);
    EXPECT_TRUE(g_called.empty());
    // A1 is in neither watched range. Its change reaches B1 through the formula, while D1 stays 7,
    // so only the value 1 is logged.
    testsupport::Enter("A1", "3");
    RecalcIfNeeded(true);
    EXPECT_EQ(g_called, std::vector<uint16_t>{1});
    RangeWatchFree(w1);
    RangeWatchFree(w2);
    EXPECT_EQ(RangeWatchCount(), 0);
    RefNodeFree(watched);
    RefNodeFree(other);
}

}  // namespace
