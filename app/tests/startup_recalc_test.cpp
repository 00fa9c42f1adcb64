// The program started in full (real frame, every subsystem's start-up) in
// this process: typed entries go through cell entry, and the recalculation
// they request runs from the main loop's task scheduler, not at once.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/app/config.h"
#include "core/app/mainloop.h"
#include "app/mainwin.h"
#include "app/startup.h"
#include "testsupport/full_start.h"
#include "base/addr.h"
#include "model/cells/entry.h"
#include "model/cells/store.h"
#include "model/names/nametable.h"
#include "model/recalc/recalc.h"
#include "platform/kernel/module.h"
#include "platform/kernel/system.h"
#include "platform/screen/testapi.h"
#include "platform/user/testapi.h"
#include "platform/user/user.h"

namespace {

std::vector<int> g_exits;
int g_waits = 0;

// The loop has nothing left to do: end this run of it.
void StopWhenIdle() {
    ++g_waits;
    AppLoopExit = 1;
}

long double ValueAt(CellAddr a) {
    long double v = -1;
    EXPECT_TRUE(CellNumberAt(a, &v));
    return v;
}

class FullStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::HaveProgramFiles()) {
            GTEST_SKIP() << "the resource or container library is not built";
        }
        g_exits.clear();
        g_waits = 0;
        testsupport::FullStartPrepare([](int code) { g_exits.push_back(code); }, StopWhenIdle);
    }
    void TearDown() override { testsupport::FullStartEnd(); }
    int Start() { return testsupport::FullStart(); }
};

TEST_F(FullStartTest, TypedFormulaRecalculatesThroughTheScheduler) {
    ASSERT_EQ(Start(), 0);
    ASSERT_EQ(AppStartState, kStateRunning);
    ASSERT_NE(AppFrameWindow(), 0);
    EXPECT_TRUE(UserMessageBoxes().empty());
    // The start-up's own work (the first prompt) runs and the loop idles.
    EXPECT_EQ(AppMainLoop(), 0);
    EXPECT_GE(g_waits, 1);

    const CellAddr a1 = AddrMake(0, 0, 0);
    const CellAddr b1 = AddrMake(1, 0, 0);
    const CellAddr c1 = AddrMake(2, 0, 0);
    ASSERT_EQ(CellEnterTyped(a1, "10"), 0);
    ASSERT_EQ(CellEnterTyped(b1, "+A1*2"), 0);
    ASSERT_EQ(CellEnterTyped(c1, "@SUM(A1..B1)"), 0);
    // Cell entry only asked for the background recalculation (task 9).
    EXPECT_TRUE(g_taskTable.flags[kTaskRecalcSlice] & kTaskReady);
    EXPECT_TRUE(RecalcPending());

    EXPECT_EQ(AppMainLoop(), 0);
    EXPECT_FALSE(g_taskTable.flags[kTaskRecalcSlice] & (kTaskReady | kTaskPending));
    EXPECT_FALSE(RecalcPending());
    EXPECT_EQ(ValueAt(b1), 20);
    EXPECT_EQ(ValueAt(c1), 30);

    // A changed number: the dependants keep their values until the loop
    // has run the task.
    ASSERT_EQ(CellEnterTyped(a1, "7"), 0);
    EXPECT_EQ(ValueAt(b1), 20);
    EXPECT_TRUE(g_taskTable.flags[kTaskRecalcSlice] & kTaskReady);
    EXPECT_EQ(AppMainLoop(), 0);
    EXPECT_EQ(ValueAt(b1), 14);
    EXPECT_EQ(ValueAt(c1), 21);

    EXPECT_EQ(AppExit(), kErrOk);
    EXPECT_EQ(g_exits, std::vector<int>{0});
    EXPECT_EQ(AppFrameWindow(), 0);
    EXPECT_TRUE(UserMessageBoxes().empty());
}

// The model's idle work is requested by the model and done by the loop:
// the cell store's compaction (task 11) after cells were erased, and the
// name tables' compaction (task 12) after a name lost its last entry.
TEST_F(FullStartTest, IdleCompactionRunsFromTheLoop) {
    ASSERT_EQ(Start(), 0);
    EXPECT_EQ(AppMainLoop(), 0);

    for (uint32_t row = 0; row < 40; ++row) {
        ASSERT_EQ(CellEnterTyped(AddrMake(3, row, 0), "1.5"), 0);
    }
    EXPECT_EQ(AppMainLoop(), 0);
    for (uint32_t row = 0; row < 40; ++row) {
        ASSERT_EQ(CellErase(AddrMake(3, row, 0)), 0);
    }
    EXPECT_NE(CellStoreCompactionPending(), 0u);
    EXPECT_TRUE(g_taskTable.flags[kTaskCompact] & kTaskReady);

    NameTable* table = nullptr;
    void* data = nullptr;
    ASSERT_EQ(NameTableInsert(&table, "BUDSJETT", 0, 4, &data), 1);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(NameTableRemove(table, data), kErrOk);
    EXPECT_EQ(NameTableSlotCount(table), 1);
    EXPECT_TRUE(g_taskTable.flags[kTaskNameTable] & kTaskReady);

    EXPECT_EQ(AppMainLoop(), 0);
    EXPECT_EQ(CellStoreCompactionPending(), 0u);
    EXPECT_FALSE(g_taskTable.flags[kTaskCompact] & (kTaskReady | kTaskPending));
    EXPECT_EQ(NameTableSlotCount(table), 0);
    EXPECT_FALSE(g_taskTable.flags[kTaskNameTable] & (kTaskReady | kTaskPending));
    NameTableDelete(&table);

    EXPECT_EQ(AppExit(), kErrOk);
    EXPECT_EQ(g_exits, std::vector<int>{0});
}

// A second full start in the same process after a shut-down finds nothing
// of the first one: the ladder left no pointer into freed pools.
TEST_F(FullStartTest, StartsAgainAfterShutdown) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        SetUp();
        ASSERT_EQ(Start(), 0);
        const CellAddr a1 = AddrMake(0, 0, 0);
        const CellAddr a2 = AddrMake(0, 1, 0);
        EXPECT_EQ(CellRefGet(a1), 0u);
        EXPECT_EQ(CellRefGet(a2), 0u);
        ASSERT_EQ(CellEnterTyped(a1, "'label"), 0);
        ASSERT_EQ(CellEnterTyped(a2, "+A1&\"x\""), 0);
        EXPECT_EQ(AppMainLoop(), 0);
        EXPECT_EQ(AppExit(), kErrOk);
        EXPECT_EQ(g_exits, std::vector<int>{0});
    }
}

}  // namespace
