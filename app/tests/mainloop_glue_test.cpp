// The frame glue's services and run-state queries, what the main loop asks
// of it (a recalculation in progress), and the auto-save after a failed save:
// switched off, and able to run again when it is switched back on.
#include <gtest/gtest.h>

#include <vector>

#include "commands/commands.h"
#include "core/app/config.h"
#include "core/app/errors.h"
#include "app/glue.h"
#include "core/app/mainloop.h"
#include "core/undo/undo.h"
#include "exchange/exchange.h"
#include "platform/user/testapi.h"
#include "platform/user/user.h"

namespace {

// Checks state queries by writing the program's global state directly and comparing what the
// functions make of it. The first tests fill the macro state, task flags, undo state or format id
// mask and then call one query or helper, with the fixture resetting the shared tables on both
// sides of each test. The later fixture puts a fake clock source and fake save hooks under the
// auto-save code, so a test can step the clock by hand and count the saves that result.
class GlueTest : public ::testing::Test {
protected:
    void SetUp() override {
        GlueReset();
        CommandsReset();
        TaskTableReset();
    }
    void TearDown() override {
        GlueReset();
        CommandsReset();
        TaskTableReset();
        // A test may leave undo recording, so the state is put back explicitly beside the three
        // resets.
        UndoSetState(kUndoOff);
    }
};

TEST_F(GlueTest, UndoSuspendTwiceResumeOnce) {
    UndoSetState(kUndoRecording);
    UndoSuspend();
    EXPECT_EQ(UndoState(), kUndoOff);
    // If the second call saved the current state again, it would store "off" and the resume below
    // could not bring recording back.
    UndoSuspend();   // the state saved by the first call is kept
    UndoResume();
    EXPECT_EQ(UndoState(), kUndoRecording);
    // A resume with nothing suspended has to leave the state as it is.
    UndoResume();
    EXPECT_EQ(UndoState(), kUndoRecording);
}

TEST_F(GlueTest, MacroRunStateQueries) {
    struct Case {
        uint16_t running, modeA, modeB;
        int isRunning, isActive, pausedPlain, pauseObject, pauseObjectAny;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0, 0},
        {1, 0, 0, 1, 1, 0, 0, 0},
        {1, kMacroSuspended, 0, 0, 1, 0, 0, 0},
        {1, kMacroSpecial, 0, 0, 1, 0, 0, 0},
        {0, kMacroSuspended, 0, 0, 1, 0, 0, 0},
        {0, kMacroSuspended, kMacroB40, 0, 0, 0, 0, 0},
        {0, 0, kMacroPaused, 0, 0, 1, 1, 1},
        {0, 0, kMacroPaused | kMacroPausedCursor, 0, 0, 0, 1, 1},
        {0, 0, kMacroPausedOther, 0, 0, 0, 0, 1},
    };
    // Every row stores this valid address as the pause object, so a null answer can come only from
    // the mode bits and not from a missing object.
    int object = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.running << "/" << c.modeA << "/" << c.modeB);
        // All three fields are written in each row, so no bit from the row before survives. For
        // example, running 0 with kMacroSuspended is not "running" but still "active", and adding
        // kMacroB40 takes away "active" as well.
        g_macroState.running = c.running;
        g_macroState.modeA = c.modeA;
        g_macroState.modeB = c.modeB;
        g_macroState.pauseObject = &object;
        EXPECT_EQ(MacroIsRunning(), c.isRunning);
        EXPECT_EQ(MacroIsActive(), c.isActive);
        EXPECT_EQ(MacroPausedPlain(), c.pausedPlain);
        EXPECT_EQ(MacroPauseObject() != nullptr, c.pauseObject != 0);
        EXPECT_EQ(MacroPauseObjectAny() != nullptr, c.pauseObjectAny != 0);
    }
}

TEST_F(GlueTest, SuspendedMacroIsActiveUnlessModeB40) {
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
        // Adding 0 turns the bool into an int, the type of the other expected values. A row with
        // running 1 and modeA kMacroSpecial gives 0, while running 1 with modeA 0 gives 1.
        EXPECT_EQ(MacroIsRunning(), 0 + (c.running && c.modeA == 0));
        EXPECT_EQ(MacroIsActive(), c.active);
    }
}

// Between two slices of a recalculation its task waits ready; the clock
// must not start an auto-save then.
TEST_F(GlueTest, RecalculationInProgressWhileItsTaskIsReadyOrRunning) {
    // The hooks are fetched and called directly here, without being installed in the main loop.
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
        // The bits are added to whatever flags the reset gave the task. Either the ready or the
        // running bit on either recalculation task counts, but a ready kTaskCompact does not.
        g_taskTable.flags[c.task] |= c.flags;
        EXPECT_EQ(hooks.recalcInProgress(), c.inProgress);
    }
}

TEST_F(GlueTest, FlaggedFrameAndResume) {
    // The frames are built from the tail because each one points to the next: first, second,
    // third. Only third carries a 1, so the search from the head has to walk the whole chain to
    // find it.
    MacroFrame third{nullptr, 1, 0};
    MacroFrame second{&third, 0, 0};
    MacroFrame first{&second, 0, 0};
    g_macroState.frames = &first;
    EXPECT_EQ(MacroFindFlaggedFrame(), &third);
    g_macroState.frameCursor = &first;
    // Starting on first, two steps reach second and third and answer 1; the next step finds the
    // end of the chain and answers 0.
    EXPECT_EQ(MacroFrameNext(), 1);
    EXPECT_EQ(MacroFrameNext(), 1);
    EXPECT_EQ(MacroFrameNext(), 0);

    // Two pause bits are set together to show that resuming clears both, marks the macro as
    // running and leaves the resume flag of the third frame at 0.
    g_macroState.modeB = kMacroPaused | kMacroPausedOther;
    MacroResumeAfterPause();
    EXPECT_EQ(third.resumeFlag, 0);
    EXPECT_EQ(g_macroState.running, 1);
    EXPECT_EQ(g_macroState.modeB, 0);
}

TEST_F(GlueTest, AutoexecWithoutTheSettingRunsNothing) {
    CfgAutoexec = 0;
    AutoexecRun();
    EXPECT_EQ(g_macroState.running, 0);
    // The one-shot skip is used up even when the setting is on.
    CfgAutoexec = 1;
    AutoexecSkipOnce = 1;
    AutoexecRun();
    EXPECT_EQ(AutoexecSkipOnce, 0);
    EXPECT_EQ(g_macroState.running, 0);
}

TEST_F(GlueTest, TextIdSortSmallCounts) {
    // With a single entry the 7 is overwritten by 0 and the call answers 1. A count of 0 also
    // answers 1.
    uint16_t table[1] = {7};
    EXPECT_EQ(TextIdSort(1, table, 5376), 1);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(TextIdSort(0, table, 5376), 1);
}

TEST_F(GlueTest, FormatIdsComeBack) {
    ExchangeReset();
    std::vector<uint16_t> ids;
    for (int i = 0; i < 16; ++i) {
        ids.push_back(FormatIdAlloc());
    }
    // Ids are multiples of 2048: the first is 1 * 2048 and the sixteenth is 16 * 2048 = 32768,
    // which still fits 16 bits. With all sixteen out, the next request answers 0.
    EXPECT_EQ(ids.front(), 2048);
    EXPECT_EQ(ids.back(), 32768);
    EXPECT_EQ(FormatIdAlloc(), 0);
    // This is the one free id, so the next request can only return it.
    FormatIdFree(3 * 2048);
    EXPECT_EQ(FormatIdAlloc(), 3 * 2048);
    FormatIdFree(0);   // not an id: nothing changes
    EXPECT_EQ(FormatIdAlloc(), 0);
}

TEST_F(GlueTest, RangeRecordHelpers) {
    uint8_t a[49];
    uint8_t b[49];
    // The two records are reset differently: the last byte of the first becomes 0, while the first
    // byte of the second becomes 0xFF.
    RangeRecordPairReset(a, b);
    EXPECT_EQ(a[48], 0);
    EXPECT_EQ(b[0], 0xFF);
    PromptAnswerSet(42, 0, kPromptAnswerWord);
    EXPECT_EQ(PromptAnswerGet(), 42);
}

TEST(FormatIdGlue, FreedIdsAreHandedOutAgain) {
    ExchangeReset();
    const uint16_t a = FormatIdAlloc();
    const uint16_t b = FormatIdAlloc();
    const uint16_t c = FormatIdAlloc();
    ASSERT_EQ(a, 2048);
    ASSERT_EQ(b, 4096);
    ASSERT_EQ(c, 6144);
    FormatIdFree(b);
    // The three ids occupy bits 0, 1 and 2 of the mask, 0x0007. Freeing 4096 clears bit 1 and
    // leaves 0x0005.
    EXPECT_EQ(*FormatIdMask(), 0x0005);
    // Ids that no bit stands for leave the mask alone.
    for (uint16_t bogus : {uint16_t{0}, uint16_t{1}, uint16_t{2047}}) {
        FormatIdFree(bogus);
        EXPECT_EQ(*FormatIdMask(), 0x0005) << bogus;
    }
    // The gap at bit 1 is filled before a new bit is used, so the answer is 4096 and not 8192.
    EXPECT_EQ(FormatIdAlloc(), b);
    ExchangeReset();
}


// The save hook captures nothing and works through these two: it counts the attempt and answers
// with the result the test has chosen.
int g_saves = 0;
ErrCode g_saveResult = kErrOk;

// Date and time never advance, so the countdown is driven by the number of ClockTask calls and not
// by elapsed time.
void SameDay(DosDateRecord* r) { *r = DosDateRecord{126, 12, 17}; }
void SameTime(DosTimeRecord* r) { *r = DosTimeRecord{10, 0, 0}; }

class AutoSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        UserReset();
        TaskTableReset();
        ASSERT_EQ(IniLoad(nullptr), kErrOk);
        g_saves = 0;
        g_saveResult = kErrOk;
        MainLoopHooks h{};
        // Both conditions are held at true, which leaves the countdown and the enabled state as
        // what the test varies.
        h.anyFileData = [] { return 1; };
        h.activeWindowOurs = [] { return 1; };
        h.saveAll = []() -> ErrCode {
            ++g_saves;
            return g_saveResult;
        };
        MainLoopSetHooks(h);
        // Connects the real auto-save routine to its task, so that a due clock tick can get
        // through to the saveAll hook.
        TaskRoutineSet(kTaskAutoSave, AutoSaveTask);
        ClockSetSource(SameDay, SameTime);
        // The failed save may report an error. These answers come back at once, so the test never
        // waits for a user.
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
        // Compares against the count at entry, so earlier saves do not matter. The result is the
        // number of the tick that saved, starting at 1, or -1 if none did.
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

TEST_F(AutoSaveTest, SwitchedBackOnAfterAFailureItCountsDownAgain) {
    ASSERT_EQ(AutoSaveSetIntervalOn(1, 0), 1);
    g_saveResult = 9242;
    // The attempt happens on tick 60 and is counted although it fails; the failure then switches
    // auto-save off.
    EXPECT_EQ(TicksToSave(60), 60);
    EXPECT_EQ(g_autoSave.enabled, 0);
    EXPECT_EQ(AutoSaveIsDue(), 0);

    // Switched on again: not due at once, and saved a full interval later.
    g_saveResult = kErrOk;
    AutoSaveEnable(0);
    EXPECT_EQ(AutoSaveIsDue(), 0) << "a save now is not an auto-save";
    // The limit is one above the expected 60, so a save that comes one tick late shows up as 61
    // instead of -1.
    EXPECT_EQ(TicksToSave(61), 60);
    EXPECT_EQ(g_autoSave.enabled, 1);
    // After the successful save the countdown stands at its full value again, ready for the next
    // interval.
    EXPECT_EQ(g_autoSave.countdown, 1080);
}

}  // namespace
