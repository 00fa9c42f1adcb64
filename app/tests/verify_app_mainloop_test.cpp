// The auto-save after a failed save: switched off, and able to run again
// when it is switched back on; what the clock takes for a recalculation in
// progress; the macro run-state query of a suspended macro.
#include <gtest/gtest.h>

#include "commands/commands.h"
#include "core/app/config.h"
#include "core/app/errors.h"
#include "app/glue.h"
#include "core/app/mainloop.h"
#include "platform/user/testapi.h"
#include "platform/user/user.h"

namespace {

int g_saves = 0;
ErrCode g_saveResult = kErrOk;

void SameDay(DosDateRecord* r) { *r = DosDateRecord{126, 12, 17}; }
void SameTime(DosTimeRecord* r) { *r = DosTimeRecord{10, 0, 0}; }

class VerifyAutoSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        UserReset();
        TaskTableReset();
        ASSERT_EQ(IniLoad(nullptr), kErrOk);
        g_saves = 0;
        g_saveResult = kErrOk;
        MainLoopHooks h{};
        h.anyFileData = [] { return 1; };
        h.activeWindowOurs = [] { return 1; };
        h.saveAll = []() -> ErrCode {
            ++g_saves;
            return g_saveResult;
        };
        MainLoopSetHooks(h);
        TaskRoutineSet(kTaskAutoSave, AutoSaveTask);
        ClockSetSource(SameDay, SameTime);
        ErrHooks quiet{};
        quiet.messageBox = [](HWND, const char*, const char*, UINT) { return IDOK; };
        quiet.showDialog = [](uint16_t, HWND, const char*, bool) { return IDOK; };
        ErrSetHooks(quiet);
    }
    void TearDown() override {
        ErrSetHooks(ErrHooks{});
        ClockSetSource(nullptr, nullptr);
        MainLoopSetHooks(MainLoopHooks{});
        IniImageFree();
        TaskTableReset();
        UserReset();
    }
    // Clock ticks (one a second) until the next save, at most limit.
    int TicksToSave(int limit) {
        int before = g_saves;
        for (int i = 1; i <= limit; ++i) {
            ClockTask();
            if (g_saves != before) {
                return i;
            }
        }
        return -1;
    }
};

TEST_F(VerifyAutoSaveTest, SwitchedBackOnAfterAFailureItCountsDownAgain) {
    ASSERT_EQ(AutoSaveSetIntervalOn(1, 0), 1);
    g_saveResult = 9242;
    EXPECT_EQ(TicksToSave(60), 60);
    EXPECT_EQ(g_autoSave.enabled, 0);
    EXPECT_EQ(AutoSaveIsDue(), 0);

    // Switched on again: not due at once, and saved a full interval later.
    g_saveResult = kErrOk;
    AutoSaveEnable(0);
    EXPECT_EQ(AutoSaveIsDue(), 0) << "a save now is not an auto-save";
    EXPECT_EQ(TicksToSave(61), 60);
    EXPECT_EQ(g_autoSave.enabled, 1);
    EXPECT_EQ(g_autoSave.countdown, 1080);
}

}  // namespace


namespace {

TEST(VerifyMacroRunState, SuspendedMacroIsActiveUnlessModeB40) {
    struct Case {
        uint16_t running, modeA, modeB;
        int active;
    };
    const Case cases[] = {
        {1, 0, 0, 1},
        {1, kMacroSpecial, 0, 1},
        {1, kMacroSuspended, 0, 1},
        {1, kMacroSuspended, kMacroB40, 0},
        {0, kMacroSuspended, 0, 1},
        {0, kMacroSuspended, kMacroB40, 0},
        {0, 0, kMacroB40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.running << "/" << c.modeA << "/" << c.modeB);
        CommandsReset();
        g_macroState.running = c.running;
        g_macroState.modeA = c.modeA;
        g_macroState.modeB = c.modeB;
        EXPECT_EQ(MacroIsRunning(), 0 + (c.running && c.modeA == 0));
        EXPECT_EQ(MacroIsActive(), c.active);
    }
    CommandsReset();
}

}  // namespace

namespace {

// Between two slices of a recalculation its task waits ready; the clock
// must not start an auto-save then.
TEST(VerifyRecalcInProgress, ReadyOrRunningRecalculationTasks) {
    TaskTableReset();
    MainLoopHooks hooks = AppMainLoopHooks();
    ASSERT_NE(hooks.recalcInProgress, nullptr);
    struct Case {
        int task;
        uint16_t flags;
        int inProgress;
    };
    const Case cases[] = {
        {kTaskRecalcSlice, 0, 0},
        {kTaskRecalcSlice, kTaskRunning, 1},
        {kTaskRecalcSlice, kTaskReady, 1},
        {kTaskRecalcMacro, kTaskReady, 1},
        {kTaskRecalcMacro, kTaskRunning, 1},
        {kTaskCompact, kTaskReady, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.task << "/" << c.flags);
        TaskTableReset();
        g_taskTable.flags[c.task] |= c.flags;
        EXPECT_EQ(hooks.recalcInProgress(), c.inProgress);
    }
    TaskTableReset();
}

}  // namespace
