// The task scheduler, the main loop's order of preference, the rate-limited
// yield, the clock and the auto-save.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app/config.h"
#include "core/app/errors.h"
#include "core/app/mainloop.h"
#include "core/app/restext.h"
#include "core/files/filename.h"
#include "core/files/wsversion.h"
#include "platform/kernel/profile.h"
#include "platform/user/testapi.h"
#include "platform/user/user.h"

namespace {

// Tasks and messages write to the same log, so its order is the order in which the loop served
// them.
std::vector<std::string> g_log;
DWORD g_now = 0;
// Stays 0 when a loop ends by other means than running out of work, which the quit test relies on.
int g_waits = 0;

// Time stands still unless a test moves g_now, so the limits can be hit to the millisecond.
DWORD FakeClock() { return g_now; }
// Nothing left to do: end the loop rather than wait.
void StopWaiting() {
    ++g_waits;
    AppLoopExit = 1;
}

// The two probe messages lie on either side of WM_USER (0x0400), because a yield without tasks
// takes just those below it.
constexpr UINT kMsgProbe = WM_USER + 7;
constexpr UINT kMsgSystemProbe = 0x0300;   // below WM_USER

// Plays the frame window: a posted task arrives here as a message and runs through TaskRun,
// leaving a "post" entry ahead of the task's own. Probe messages carry their number in lParam.
LRESULT ProbeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kMsgTaskRun) {
        g_log.push_back("post" + std::to_string(wParam));
        TaskRun(wParam);
        return 0;
    }
    if (msg == kMsgProbe || msg == kMsgSystemProbe) {
        g_log.push_back("msg" + std::to_string(lParam));
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Task routines take no arguments, so the number to log is built into the function itself.
template <int N>
void LogTask() {
    g_log.push_back("t" + std::to_string(N));
}

class MainLoopTest : public ::testing::Test {
protected:
    // The window has to exist before it is named as the frame, and empty hooks are set so that
    // nothing from an earlier test takes part.
    void SetUp() override {
        UserReset();
        TaskTableReset();
        g_log.clear();
        g_now = 100000;
        g_waits = 0;
        MainLoopSetClock(FakeClock);
        MainLoopSetWait(StopWaiting);
        MainLoopSetHooks(MainLoopHooks{});
        WNDCLASS wc;
        wc.lpfnWndProc = ProbeProc;
        wc.lpszClassName = "MainLoopProbe";
        RegisterClass(&wc);
        window_ = CreateWindow("MainLoopProbe", "", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
        ASSERT_NE(window_, 0);
        AppSetFrameWindows(window_, 0);
        // Drains whatever creating the window put into the queue, so that it cannot mix with a
        // test's own messages.
        UserRunUntilIdle();
    }
    void TearDown() override {
        // The frame is forgotten before UserReset does away with the window, so no task can be
        // posted to a dead handle.
        AppSetFrameWindows(0, 0);
        MainLoopSetClock(nullptr);
        MainLoopSetWait(nullptr);
        ClockSetSource(nullptr, nullptr);
        TaskTableReset();
        UserReset();
    }
    void Post(int n) { PostMessage(window_, kMsgProbe, 0, n); }

    HWND window_ = 0;
};

// The requests are made in mixed order to show that rank decides: task 0 is asked for last and
// runs first, then both messages, then idle task 9. Task 1, requested from within 9, overtakes the
// waiting 12.
TEST_F(MainLoopTest, OrderOfPreference) {
    TaskRoutineSet(0, LogTask<0>);
    TaskRoutineSet(1, LogTask<1>);
    TaskRoutineSet(9, [] {
        g_log.push_back("t9");
        // A foreground task requested while an idle task runs comes before
        // the next message.
        TaskRequest(1);
    });
    TaskRoutineSet(12, LogTask<12>);
    TaskRequest(12);
    TaskRequest(9);
    Post(1);
    Post(2);
    TaskRequest(0);
    EXPECT_EQ(AppMainLoop(), 0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"t0", "msg1", "msg2", "t9", "t1", "t12"}));
    // StopWaiting set the exit flag to 1; the loop clears it on its way out, so it can be run
    // again.
    EXPECT_EQ(AppLoopExit, 0);
    for (int n : {0, 1, 9, 12}) {
        // kTaskIdleAllowed is left out of the mask because the idle tasks 9 and 12 may keep it
        // after they have run.
        EXPECT_EQ(g_taskTable.flags[n] & (kTaskPending | kTaskReady | kTaskRunning), 0) << n;
    }
}

TEST_F(MainLoopTest, PostedTaskRunsThroughTheFrameOnce) {
    TaskRoutineSet(5, LogTask<5>);
    TaskRequest(5);
    EXPECT_EQ(g_taskTable.flags[5], kTaskPending);
    // Already pending: nothing more is posted.
    TaskRequest(5);
    AppMainLoop();
    // A single pair of entries shows that the second request, made while the flag was already
    // pending, posted no second message.
    EXPECT_EQ(g_log, (std::vector<std::string>{"post5", "t5"}));
    EXPECT_EQ(g_taskTable.flags[5], 0);
}

TEST_F(MainLoopTest, TaskRequestedBeforeTheFrameStillRuns) {
    // With no frame window there is nowhere to post the request, so the task has to be remembered
    // by its flag alone.
    AppSetFrameWindows(0, 0);
    TaskRoutineSet(4, LogTask<4>);
    TaskRequest(4);
    AppSetFrameWindows(window_, 0);
    AppMainLoop();
    // There is no "post4" entry: the loop found the pending flag and ran the task itself, without
    // a message.
    EXPECT_EQ(g_log, std::vector<std::string>{"t4"});
    EXPECT_EQ(g_taskTable.flags[4], 0);
}

TEST_F(MainLoopTest, RequestKinds) {
    struct Case {
        int task;
        uint16_t flags;
    };
    // Three ways to be queued: 0 to 2 become ready at once, 3, 4 and 7 are pending and go through
    // the frame, and from 8 up the idle mark is added. Tasks 10 and 15 carry that mark and are
    // pending all the same.
    const Case cases[] = {
        {0, kTaskReady}, {1, kTaskReady}, {2, kTaskReady}, {3, kTaskPending}, {4, kTaskPending},
        {7, kTaskPending}, {8, kTaskIdleAllowed | kTaskReady}, {9, kTaskIdleAllowed | kTaskReady},
        {10, kTaskIdleAllowed | kTaskPending}, {11, kTaskIdleAllowed | kTaskReady},
        {12, kTaskIdleAllowed | kTaskReady}, {15, kTaskIdleAllowed | kTaskPending},
    };
    for (const Case& c : cases) {
        TaskRequest(c.task);
        EXPECT_EQ(g_taskTable.flags[c.task], c.flags) << c.task;
    }
    // Numbers outside 0 to 15 have no entry in the table; these calls must simply return without
    // touching it.
    TaskRequest(16);
    TaskRequest(-1);
}

TEST_F(MainLoopTest, RequestUnlessMacro) {
    static int macro;
    MainLoopHooks h{};
    h.macroRunning = [] { return macro; };
    MainLoopSetHooks(h);
    macro = 1;
    // Task 0 is held back while a macro runs, and the request is dropped, not saved up: the flag
    // is still 0 afterwards. Task 1 goes through regardless.
    TaskRequestUnlessMacro(0);
    EXPECT_EQ(g_taskTable.flags[0], 0);
    TaskRequestUnlessMacro(1);
    EXPECT_EQ(g_taskTable.flags[1], kTaskReady);
    macro = 0;
    TaskRequestUnlessMacro(0);
    EXPECT_EQ(g_taskTable.flags[0], kTaskReady);
}

TEST_F(MainLoopTest, YieldIsRateLimitedTo100ms) {
    Post(1);
    EXPECT_EQ(AppYield(1, 1), 0);
    EXPECT_EQ(g_log, std::vector<std::string>{"msg1"});
    Post(2);
    // 99 ms is still too soon. The refused call must not restart the interval, or the one at
    // exactly 100 ms would be refused as well.
    g_now += 99;
    EXPECT_EQ(AppYield(1, 1), 0);
    EXPECT_EQ(g_log.size(), 1u);   // returned at once, the message waits
    g_now += 1;
    AppYield(1, 1);
    EXPECT_EQ(g_log, (std::vector<std::string>{"msg1", "msg2"}));
    // Without the rate limit every call pumps.
    Post(3);
    // A first argument of 0 switches the limit off, so this pumps although no time has passed
    // since the last call.
    AppYield(0, 1);
    EXPECT_EQ(g_log.size(), 3u);
}

TEST_F(MainLoopTest, YieldWithoutTasksTakesOnlySystemMessages) {
    TaskRoutineSet(0, LogTask<0>);
    TaskRoutineSet(9, LogTask<9>);
    TaskRequest(0);
    TaskRequest(9);
    Post(1);
    PostMessage(window_, kMsgSystemProbe, 0, 2);
    // With the second argument 0 no task runs, and the message above WM_USER stays queued although
    // it was posted first.
    AppYield(0, 0);
    EXPECT_EQ(g_log, std::vector<std::string>{"msg2"});
    AppYield(0, 1);
    // The work left behind is still intact and comes out in the usual rank: foreground task,
    // message, idle task.
    EXPECT_EQ(g_log, (std::vector<std::string>{"msg2", "t0", "msg1", "t9"}));
}

TEST_F(MainLoopTest, YieldReturnsAtOnceWhenTheLoopIsEnding) {
    Post(1);
    AppLoopExit = 1;
    EXPECT_EQ(AppYield(0, 1), 0);
    EXPECT_TRUE(g_log.empty());
    // Put back by hand, because neither SetUp nor TearDown touches this flag.
    AppLoopExit = 0;
}

TEST_F(MainLoopTest, YieldPendingAndSuppress) {
    static int answer;
    // Task 5 yields while foreground task 0 is ready: suppressed.
    TaskRoutineSet(5, [] { answer = TaskYieldPending(); });
    // Task 0 is requested but not run, so it stays ready during both runs of task 5 below and
    // suppression is on for each of them.
    TaskRequest(0);
    TaskRun(5);
    EXPECT_EQ(answer, 0);
    // A pending task below the current one stops the yield.
    TaskRequest(4);
    TaskRun(5);
    EXPECT_EQ(answer, 1);
    // A foreground task is never suppressed: a ready lower one stops it.
    TaskTableReset();
    TaskRoutineSet(2, [] { answer = TaskYieldPending(); });
    TaskRequest(1);
    TaskRun(2);
    EXPECT_EQ(answer, 1);
    // The stop byte stops every yield.
    TaskTableReset();
    TaskRoutineSet(12, [] {
        g_taskTable.stop = 1;
        answer = TaskYieldPending();
    });
    TaskRun(12);
    EXPECT_EQ(answer, 1);
    // Outside any task the stop byte still counts; it is not cleared when the task that set it
    // ends.
    EXPECT_EQ(TaskYieldPending(), 1);   // until the next task runs
}

// Task 3 runs 14 from inside itself. The inner run must put back the current number and the
// suppress flag, or the rest of task 3 would yield as if it were 14.
TEST_F(MainLoopTest, NestedRunRestoresCurrentAndSuppress) {
    static std::vector<int> seen;
    seen.clear();
    TaskRoutineSet(3, [] {
        seen.push_back(TaskCurrent());
        seen.push_back(g_taskTable.suppress);
        TaskRun(14);
        seen.push_back(TaskCurrent());
        seen.push_back(g_taskTable.suppress);
    });
    TaskRoutineSet(14, [] {
        seen.push_back(TaskCurrent());
        // The outer task keeps its running flag while the inner one is at work.
        seen.push_back(g_taskTable.flags[3] & kTaskRunning ? 1 : 0);
    });
    // A ready foreground task is what turns suppression on, which is why 1 is seen in the second
    // and last places.
    TaskRequest(2);
    TaskRun(3);
    EXPECT_EQ(seen, (std::vector<int>{3, 1, 14, 1, 3, 1}));
    EXPECT_EQ(TaskCurrent(), 0);
    EXPECT_EQ(g_taskTable.suppress, 0);
}

TEST_F(MainLoopTest, PumpOnceAfterATask) {
    TaskRoutineSet(0, [] {
        g_log.push_back("t0");
        // Merely asks for a pump: it happens once the task has returned, and the flag is used up
        // by it.
        TaskPumpOnce();
    });
    TaskRequest(0);
    PostMessage(window_, kMsgSystemProbe, 0, 1);
    Post(2);
    AppLoopExit = 0;
    AppMainLoop();
    // The system message was taken by the pump right after the task.
    EXPECT_EQ(g_log, (std::vector<std::string>{"t0", "msg1", "msg2"}));
    EXPECT_EQ(g_taskTable.pumpOnce, 0);
}

TEST_F(MainLoopTest, QuitEndsTheLoopWithItsCode) {
    PostQuitMessage(3);
    EXPECT_EQ(AppMainLoop(), 3);
    // The quit message ended the loop by itself; the wait function, which would also have stopped
    // it, was never reached.
    EXPECT_EQ(g_waits, 0);
}

// ---- The clock ----------------------------------------------------------------------

DosDateRecord g_date{126, 12, 17};
DosTimeRecord g_time{10, 30, 0};
// Hands out copies of the globals, so a test moves the date or time by changing a field between
// two ClockTask calls.
void FakeDate(DosDateRecord* r) { *r = g_date; }
void FakeTime(DosTimeRecord* r) { *r = g_time; }

TEST_F(MainLoopTest, ClockDateTimeAndQueryRefresh) {
    static int dateChanges;
    static int clockShows;
    g_date = DosDateRecord{126, 12, 17};
    g_time = DosTimeRecord{10, 30, 0};
    dateChanges = 0;
    clockShows = 0;
    MainLoopHooks h{};
    h.dateChanged = [] { ++dateChanges; };
    h.clockDisplay = [] { ++clockShows; };
    MainLoopSetHooks(h);
    ClockSetSource(FakeDate, FakeTime);
    TaskRoutineSet(10, LogTask<10>);
    // Each ClockTask call takes 18 off, so 36 lasts for two calls: 18 after the first, 0 after the
    // second, which then runs task 10.
    QueryRefreshCountdown = 36;

    // The first call has no earlier date to compare with, so it must not count as a change of day,
    // though the clock is drawn.
    ClockTask();   // first day seen: nothing recalculated
    EXPECT_EQ(dateChanges, 0);
    EXPECT_EQ(clockShows, 1);
    EXPECT_TRUE(g_log.empty());
    g_time.second = 30;
    ClockTask();   // only the second changed
    EXPECT_EQ(clockShows, 1);
    EXPECT_EQ(g_log, std::vector<std::string>{"t10"});
    // Day and minute change together, so a single call must trigger both the date hook and a
    // redraw.
    g_date.day = 18;
    g_time.minute = 31;
    ClockTask();
    EXPECT_EQ(dateChanges, 1);
    EXPECT_EQ(clockShows, 2);
    // The refresh did not re-arm: the countdown is off, not due again.
    EXPECT_EQ(QueryRefreshCountdown, -1);
    EXPECT_EQ(g_log.size(), 1u);
}

// ---- Auto-save --------------------------------------------------------------------------

class AutoSaveTest : public MainLoopTest {
protected:
    void SetUp() override {
        // The base SetUp comes first because it empties the hooks and the task table; anything set
        // before it would be lost.
        MainLoopTest::SetUp();
        ASSERT_EQ(IniLoad(nullptr), kErrOk);
        saves_ = 0;
        saveResult_ = kErrOk;
        busy_ = 0;
        ours_ = 1;
        MainLoopHooks h{};
        h.busy = [] { return busy_; };
        h.anyFileData = [] { return 1; };
        h.activeWindowOurs = [] { return ours_; };
        h.saveAll = []() -> ErrCode {
            ++saves_;
            return saveResult_;
        };
        MainLoopSetHooks(h);
        // Ties the real routine to its task number, so a countdown that runs out in ClockTask ends
        // in the saveAll hook.
        TaskRoutineSet(kTaskAutoSave, AutoSaveTask);
    }
    void TearDown() override {
        ErrHooks none{};
        ErrSetHooks(none);
        // Drops the settings held in memory, so that one test's values do not answer the next
        // test's reads.
        IniImageFree();
        MainLoopTest::TearDown();
    }
    // Static so that hooks without captures can reach them. They outlive a single test, and SetUp
    // gives each a fresh value.
    static inline int saves_ = 0;
    static inline ErrCode saveResult_ = 0;
    static inline int busy_ = 0;
    static inline int ours_ = 1;
};

TEST_F(AutoSaveTest, StartFromConfig) {
    struct Case {
        const char* autoSave;       // null: absent
        const char* interval;       // null: absent
        uint16_t enabled;
        uint16_t minutes;
        int32_t countdown;
    };
    // The countdown is minutes * 60 * 18, so 10 gives 10800 and 99 gives 106920, which needs more
    // than 16 bits. The interval must be a whole number from 1 to 99. An absent one falls back to
    // 10, but a bad one switches auto-save off altogether.
    const Case cases[] = {
        {nullptr, nullptr, 0, 10, -1},
        {"", "5", 0, 10, -1},
        {"Y", nullptr, 1, 10, 10800},
        {"yes", "25", 1, 25, 27000},
        {"Y", "99", 1, 99, 106920},   // no 16-bit wrap
        {"Y", "0", 0, 10, -1},
        {"Y", "100", 0, 10, -1},
        {"Y", "1x", 0, 10, -1},
        {"N", "5", 0, 10, -1},
        {"n", nullptr, 0, 10, -1},
        {"X", "5", 0, 10, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.autoSave ? c.autoSave : "<absent>") << " / "
                                        << (c.interval ? c.interval : "<absent>"));
        // A null value removes the key.
        WritePrivateProfileString(kCfgSection, "auto_save", c.autoSave, IniPath());
        WritePrivateProfileString(kCfgSection, "auto_save_interval", c.interval, IniPath());
        // The keys were written straight to the file, so the copy in memory must go or
        // AutoSaveStart would still see the previous case.
        IniImageFree();
        AutoSaveStart();
        EXPECT_EQ(g_autoSave.enabled, c.enabled);
        EXPECT_EQ(g_autoSave.interval, c.minutes);
        EXPECT_EQ(g_autoSave.countdown, c.countdown);
        EXPECT_EQ(g_autoSave.reload, c.countdown);
    }
}

TEST_F(AutoSaveTest, IntervalSettingsAndWriteBack) {
    // 0 and 100 lie just outside the allowed range and are refused with a return of 0; 99 is the
    // last value accepted.
    EXPECT_EQ(AutoSaveSetIntervalOn(0, 1), 0);
    EXPECT_EQ(AutoSaveSetInterval(100, 1), 0);
    // The second argument asks for the setting to be written back, which is what the reads below
    // depend on.
    EXPECT_EQ(AutoSaveSetIntervalOn(99, 1), 1);
    EXPECT_EQ(g_autoSave.reload, 106920);
    char text[16] = {};
    IniGetString(kCfgSection, "auto_save", "", text, sizeof text);
    EXPECT_STREQ(text, "Y");
    IniGetString(kCfgSection, "auto_save_interval", "", text, sizeof text);
    EXPECT_STREQ(text, "99");
    AutoSaveDisable(1);
    IniGetString(kCfgSection, "auto_save", "", text, sizeof text);
    EXPECT_STREQ(text, "N");
    // A switched-off auto-save is not due, whatever its countdown says.
    EXPECT_EQ(AutoSaveIsDue(), 0);
}

TEST_F(AutoSaveTest, CountdownRunsTheSaveAndReloads) {
    AutoSaveSetIntervalOn(1, 0);
    // Two calls' worth at 18 each. The first leaves 18 and saves nothing; the second reaches 0,
    // saves once and reloads 1080, which is one minute.
    g_autoSave.countdown = 36;
    ClockSetSource(FakeDate, FakeTime);
    ClockTask();
    EXPECT_EQ(saves_, 0);
    EXPECT_EQ(g_autoSave.countdown, 18);
    ClockTask();
    EXPECT_EQ(saves_, 1);
    EXPECT_EQ(g_autoSave.countdown, 1080);
    EXPECT_EQ(g_autoSave.inProgress, 0);
}

TEST_F(AutoSaveTest, RetriedEveryTenSecondsWhileNotPossible) {
    AutoSaveSetIntervalOn(1, 0);
    // The first pass is blocked by the busy hook alone and the second by the foreign window alone,
    // so each condition is shown to be enough.
    for (int which = 0; which < 2; ++which) {
        busy_ = which == 0;
        ours_ = which == 1 ? 0 : 1;
        g_autoSave.countdown = 0;
        AutoSaveTask();
        EXPECT_EQ(saves_, 0);
        // 180 is ten seconds at 18 a second: a short retry in place of the full interval of 1080.
        EXPECT_EQ(g_autoSave.countdown, 180);
    }
}

TEST_F(AutoSaveTest, FailureSwitchesAutoSaveOff) {
    // The failed save reports an error, so both kinds of box are given an answer here.
    ErrHooks quiet{};
    quiet.messageBox = [](HWND, const char*, const char*, UINT) { return IDOK; };
    quiet.showDialog = [](uint16_t, HWND, const char*, bool) { return IDOK; };
    ErrSetHooks(quiet);
    // Writes "Y" first, so that the "N" read back at the end must come from the failure.
    AutoSaveSetIntervalOn(5, 1);
    saveResult_ = 9242;
    g_autoSave.countdown = 0;
    AutoSaveTask();
    EXPECT_EQ(saves_, 1);
    EXPECT_EQ(g_autoSave.enabled, 0);
    char text[4] = {};
    IniGetString(kCfgSection, "auto_save", "", text, sizeof text);
    EXPECT_STREQ(text, "N");
}

// The name of an untitled file comes from the save dialog; the format of
// the auto-save follows the extension chosen there.
TEST(AutoSaveName, FormatFollowsTheChosenExtension) {
    // This test has no fixture, so it loads and frees the texts and empties the hooks itself.
    ASSERT_EQ(ResTextLoadMain("QZWTXT1.RI"), kErrOk);
    static std::string chosen;
    // The two extensions come from the text file, so the cases follow the texts and are not tied
    // to a spelling.
    const std::string older = ResTextById(3329);
    const std::string current = ResTextById(3330);
    ASSERT_FALSE(older.empty());
    ASSERT_FALSE(current.empty());
    struct Case {
        std::string name;
        uint16_t format;
        uint16_t other;
    };
    const Case cases[] = {
        {"C:\\BOOK." + older, kWsVersionOlderLast, 0},
        {"C:\\BOOK." + current, kWsVersionCurrent, 0},
        {"C:\\BOOK.XYZ", kWsVersionCurrentOther, 1},
    };
    MainLoopHooks hooks{};
    // The hook returns 0 for a name given. An error from FileSpecFromText is nonzero and counts as
    // no name, like the cancel below.
    hooks.autoSaveNameDialog = [](FileSpec* spec) { return static_cast<int>(FileSpecFromText(spec, chosen.c_str())); };
    MainLoopSetHooks(hooks);
    for (const Case& c : cases) {
        chosen = c.name;
        FileSpec spec;
        uint16_t format = 0;
        uint16_t other = 0;
        EXPECT_EQ(AutoSaveAskName(&spec, &format, &other), 1) << c.name;
        EXPECT_EQ(format, c.format) << c.name;
        EXPECT_EQ(other, c.other) << c.name;
    }
    // A cancelled dialog, and no dialog at all, give no name.
    hooks.autoSaveNameDialog = [](FileSpec*) { return 1; };
    MainLoopSetHooks(hooks);
    FileSpec spec;
    uint16_t format = 0;
    // The last argument may be null when the caller does not want that flag.
    EXPECT_EQ(AutoSaveAskName(&spec, &format, nullptr), 0);
    MainLoopSetHooks(MainLoopHooks{});
    EXPECT_EQ(AutoSaveAskName(&spec, &format, nullptr), 0);
    // Neither failing call has touched the caller's format.
    EXPECT_EQ(format, 0);
    ResTextFreeMain();
}

}  // namespace
