// The main loop, the task scheduler, the clock and the auto-save.
#include "core/app/mainloop.h"

#include <cstdio>
#include <cstring>

#include "core/app/config.h"
#include "core/app/errors.h"
#include "core/app/restext.h"
#include "core/files/filename.h"
#include "core/files/wsversion.h"
#include "core/text/tmbcs.h"
#include "platform/dos/dos.h"
#include "platform/kernel/system.h"
#include "platform/user/user.h"

TaskTable g_taskTable{};
uint16_t AppLoopExit = 0;
int32_t QueryRefreshCountdown = -1;
int32_t QueryRefreshReload = 18;
AutoSaveState g_autoSave{};

namespace {

TaskRoutine g_routines[kTaskCount] = {};
HWND g_frame = 0;
HWND g_mdiClient = 0;
HACCEL g_accel = 0;
DWORD (*g_tick)() = nullptr;
void (*g_wait)() = nullptr;
DWORD g_lastYield = 0;
// Marks that g_lastYield holds a real tick, so the first rate-limited yield goes through whatever
// the clock reads.
bool g_yieldEver = false;
// A WM_QUIT that was taken from the queue ends the main loop even when a
// yield cleared the loop-exit word after it.
bool g_quitSeen = false;
int g_quitCode = 0;
MainLoopHooks g_hooks{};

void (*g_dateSource)(DosDateRecord*) = nullptr;
void (*g_timeSource)(DosTimeRecord*) = nullptr;
// Until the first ClockTask run has stored a day there is nothing to compare with, so start-up
// does not count as a date change.
bool g_dayKnown = false;
uint8_t g_lastDay = 0;
bool g_timeKnown = false;
uint8_t g_lastHour = 0;
uint8_t g_lastMinute = 0;
uint8_t g_lastSecond = 0;

DWORD Now() { return g_tick ? g_tick() : GetTickCount(); }

bool ValidTask(int n) { return n >= 0 && n < kTaskCount; }

bool IsForeground(int n) { return n >= 0 && n <= 2; }
// These and tasks 0 to 2 are only marked ready by TaskRequest and picked up by the loop's scans;
// the other tasks are woken by a posted message.
bool IsIdleKind(int n) { return n == 8 || n == 9 || n == 11 || n == 12; }

// Step 1 (foreground) or 3 (idle) of the loop: the lowest task that is
// ready, run as if its wake-up message had arrived.
bool RunReady(int first, int last, uint16_t need) {
    // One task is run per call, so the main loop looks at the foreground tasks and the message
    // queue again before the next one. Lower numbers win: with 8 and 11 both ready, 8 runs and 11
    // waits for a later pass.
    for (int n = first; n <= last; ++n) {
        if ((g_taskTable.flags[n] & need) == need) {
            g_taskTable.flags[n] = static_cast<uint16_t>((g_taskTable.flags[n] & ~kTaskReady) | kTaskPending);
            TaskRun(n);
            // The task asked through TaskPumpOnce for system messages to be handled before
            // anything else runs. TaskRun clears the flag on entry, so an old request does not
            // carry over into the next task.
            if (g_taskTable.pumpOnce) {
                AppYield(0, 0);
                g_taskTable.pumpOnce = 0;
            }
            return true;
        }
    }
    return false;
}

bool RunForeground() { return RunReady(0, 2, kTaskReady); }
bool RunIdle() { return RunReady(0, kTaskCount - 1, kTaskReady | kTaskIdleAllowed); }

bool MacroRuns() { return g_hooks.macroRunning && g_hooks.macroRunning(); }

void DefaultDate(DosDateRecord* r) {
    DosDateInfo d;
    DosGetSystemDate(&d);
    r->year = static_cast<uint16_t>(d.year - 1900);
    r->month = d.month;
    r->day = d.day;
}

void DefaultTime(DosTimeRecord* r) {
    DosTimeInfo t;
    DosGetSystemTime(&t);
    r->hour = t.hour;
    r->minute = t.minute;
    r->second = t.second;
}

void WriteAutoSave(bool on) { IniPutString(kCfgSection, "auto_save", on ? "Y" : "N"); }

void FillTitle() {
    char text[80] = {};
    ResTextCopy(kTextAutoSaveTitle, text, sizeof text);
    TmbcsToHost(text, g_autoSave.title, sizeof g_autoSave.title);
}

// A valid interval text is a number from 1 to 99.
int ParseInterval(const char* s) {
    if (s == nullptr || *s == 0) {
        return 0;
    }
    int v = 0;
    for (const char* p = s; *p; ++p) {
        // The v > 99 test stops a long digit string before v can overflow: for 1000, v is 100 when
        // the last digit comes up, and the answer is 0. The text 100 passes the loop and fails the
        // final range check.
        if (*p < '0' || *p > '9' || v > 99) {
            return 0;
        }
        v = v * 10 + (*p - '0');
    }
    return v >= 1 && v <= 99 ? v : 0;
}

}  // namespace

// Puts the scheduler and the clock's memory back to their start state. Routines are dropped too,
// so each has to be registered again with TaskRoutineSet; the window handles, clock sources and
// hooks stay.
void TaskTableReset() {
    std::memset(&g_taskTable, 0, sizeof g_taskTable);
    for (int n = 8; n < kTaskCount; ++n) {
        g_taskTable.flags[n] = kTaskIdleAllowed;
    }
    for (TaskRoutine& r : g_routines) {
        r = nullptr;
    }
    AppLoopExit = 0;
    g_quitSeen = false;
    g_quitCode = 0;
    g_yieldEver = false;
    g_lastYield = 0;
    g_dayKnown = false;
    g_timeKnown = false;
    QueryRefreshCountdown = -1;
}

void TaskRoutineSet(int n, TaskRoutine routine) {
    if (ValidTask(n)) {
        g_routines[n] = routine;
    }
}

TaskRoutine TaskRoutineGet(int n) { return ValidTask(n) ? g_routines[n] : nullptr; }

void TaskRequest(int n) {
    if (!ValidTask(n)) {
        return;
    }
    uint16_t& f = g_taskTable.flags[n];
    // A waiting task absorbs further requests, so repeated requests lead to one run. The running
    // bit is not tested, which lets a routine request its own next run.
    if (f & (kTaskPending | kTaskReady)) {
        return;
    }
    if (IsForeground(n) || IsIdleKind(n)) {
        f |= kTaskReady;
        return;
    }
    f |= kTaskPending;
    PostMessage(g_frame, kMsgTaskRun, static_cast<WPARAM>(n), 0);
}

int TaskRequestUnlessMacro(int n) {
    if (!(n == 0 && MacroRuns())) {
        TaskRequest(n);
    }
    return 0;
}

int TaskRequestUnless(int n, int flag) {
    if (flag == 0) {
        TaskRequest(n);
    }
    return 0;
}

int TaskRequestArg(int n) {
    TaskRequest(n);
    return 0;
}

void TaskRequestCurrentUnless(int flag) {
    if (flag == 0) {
        TaskRequest(g_taskTable.current);
    }
}

void TaskRequestPrompt() { TaskRequest(kTaskPrompt); }

// Runs can nest, as when ClockTask runs the auto-save directly, so the current task and the
// suppress flag are saved here and put back afterwards. Only the pending bit is cleared; a task
// called directly while ready keeps its ready bit and stays due.
void TaskRun(int n) {
    if (!ValidTask(n)) {
        return;
    }
    uint8_t savedCurrent = g_taskTable.current;
    uint8_t savedSuppress = g_taskTable.suppress;
    g_taskTable.current = static_cast<uint8_t>(n);
    uint16_t& f = g_taskTable.flags[n];
    f = static_cast<uint16_t>((f & ~kTaskPending) | kTaskRunning);
    g_taskTable.stop = 0;
    g_taskTable.pumpOnce = 0;
    bool foregroundReady = false;
    for (int i = 0; i <= 2; ++i) {
        foregroundReady = foregroundReady || (g_taskTable.flags[i] & kTaskReady) != 0;
    }
    // A foreground task already waiting would make TaskYieldPending tell a later task to give way
    // as soon as it asked. With task 1 ready when task 8 starts, suppress is 1 and the ready bits
    // of tasks 0 to 2 are ignored until task 8 ends.
    g_taskTable.suppress = (n >= 3 && foregroundReady) ? 1 : 0;
    if (g_routines[n]) {
        g_routines[n]();
    }
    g_taskTable.suppress = savedSuppress;
    g_taskTable.flags[n] &= static_cast<uint16_t>(~kTaskRunning);
    g_taskTable.current = savedCurrent;
}

TaskTable* TaskGetControlBlock() { return &g_taskTable; }
int TaskCurrent() { return g_taskTable.current; }
void TaskPumpOnce() { g_taskTable.pumpOnce = 1; }

// Tells a long-running routine whether to give way: 1 when a stop was asked for or a
// lower-numbered task waits. In task 8 a pending task 5 gives 1, a pending task 9 does not count.
int TaskYieldPending() {
    if (g_taskTable.stop) {
        return 1;
    }
    for (int i = 0; i < g_taskTable.current && i < kTaskCount; ++i) {
        uint16_t f = g_taskTable.flags[i];
        if (g_taskTable.suppress && i <= 2) {
            f &= static_cast<uint16_t>(~kTaskReady);
        }
        if (f & (kTaskPending | kTaskReady)) {
            return 1;
        }
    }
    return 0;
}

void AppSetFrameWindows(HWND frame, HWND mdiClient) {
    g_frame = frame;
    g_mdiClient = mdiClient;
}
HWND AppFrameWindow() { return g_frame; }
HWND AppMdiClientWindow() { return g_mdiClient; }
void AppSetCurrentAccel(HACCEL accel) { g_accel = accel; }

void MainLoopSetClock(DWORD (*tick)()) { g_tick = tick; }
void MainLoopSetWait(void (*wait)()) { g_wait = wait; }

void MainLoopWait() {
    if (g_wait) {
        g_wait();
    } else {
        WaitMessage();
    }
}
void MainLoopSetHooks(const MainLoopHooks& hooks) { g_hooks = hooks; }

int AppPumpMessage(UINT first, UINT last) {
    MSG msg;
    if (!PeekMessage(&msg, 0, first, last, PM_REMOVE)) {
        return 0;
    }
    if (msg.message == WM_QUIT) {
        g_quitSeen = true;
        g_quitCode = static_cast<int>(msg.wParam);
        AppLoopExit = 1;
        return 1;
    }
    // A task requested before the frame existed was posted to the thread;
    // it runs here rather than staying pending for ever.
    if (msg.hwnd == 0 && msg.message == kMsgTaskRun) {
        TaskRun(msg.wParam);
        return 1;
    }
    // A message consumed as an accelerator must not be dispatched as well, or the keystroke would
    // act twice.
    if (g_accel != 0 && g_frame != 0 && TranslateAccelerator(g_frame, g_accel, &msg)) {
        return 1;
    }
    if (g_mdiClient != 0 && TranslateMDISysAccel(g_mdiClient, &msg)) {
        return 1;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
    return 1;
}

// Each branch that did something starts the pass over, which gives the order: foreground tasks,
// then one message, then an idle task once the queue is empty, then sleep.
int AppMainLoop() {
    while (AppLoopExit == 0 && !g_quitSeen) {
        if (RunForeground()) {
            continue;
        }
        if (AppPumpMessage(0, 0)) {
            continue;
        }
        if (RunIdle()) {
            continue;
        }
        // PeekMessage can deliver messages sent from other threads and still report an empty
        // queue. A handler run that way may have asked for the exit, and waiting now would put it
        // off until the next message.
        if (AppLoopExit != 0 || g_quitSeen) {
            break;
        }
        if (g_wait) {
            g_wait();
        } else {
            WaitMessage();
        }
    }
    AppLoopExit = 0;
    if (g_quitSeen) {
        g_quitSeen = false;
        return g_quitCode;
    }
    return 0;
}

int AppYield(int rateLimited, int runTasks) {
    if (rateLimited) {
        DWORD now = Now();
        // Unsigned subtraction keeps the interval right when the tick count wraps: from 0xFFFFFFF0
        // to 0x10 gives 32.
        if (g_yieldEver && now - g_lastYield < kYieldIntervalMs) {
            return 0;
        }
        g_yieldEver = true;
        g_lastYield = now;
    }
    // An exit requested before the yield belongs to the main loop, so the word is left standing.
    if (AppLoopExit == 1) {
        return 0;
    }
    while (AppLoopExit == 0) {
        if (runTasks && RunForeground()) {
            continue;
        }
        // Without tasks only system messages (below WM_USER) are taken, so
        // posted task wake-ups wait for the loop.
        if (AppPumpMessage(0, runTasks ? 0 : WM_USER - 1)) {
            continue;
        }
        if (runTasks && RunIdle()) {
            continue;
        }
        break;
    }
    AppLoopExit = 0;
    return TaskYieldPending();
}

// ---- The clock ------------------------------------------------------------

void DosGetTime(DosTimeRecord* record) { (g_timeSource ? g_timeSource : DefaultTime)(record); }
void DosGetDate(DosDateRecord* record) { (g_dateSource ? g_dateSource : DefaultDate)(record); }

void ClockSetSource(void (*date)(DosDateRecord*), void (*time)(DosTimeRecord*)) {
    g_dateSource = date;
    g_timeSource = time;
}

namespace {

void AutoSaveCountdown() {
    if (g_autoSave.inProgress || !g_autoSave.enabled || g_autoSave.countdown < 0) {
        return;
    }
    // Steps of 18 can overshoot, so 30 goes to 12 and then to 0 instead of -6, which would read as
    // off. A countdown at 0 is not run again from here until it is reloaded.
    if (g_autoSave.countdown != 0) {
        g_autoSave.countdown -= 18;
        if (g_autoSave.countdown <= 0) {
            g_autoSave.countdown = 0;
            TaskRun(kTaskAutoSave);
        }
    }
}

}  // namespace

void ClockTask() {
    DosDateRecord d{};
    DosGetDate(&d);
    if (g_dayKnown && d.day != g_lastDay && g_hooks.dateChanged) {
        g_hooks.dateChanged();
    }
    g_dayKnown = true;
    g_lastDay = d.day;

    DosTimeRecord t{};
    DosGetTime(&t);
    if (!g_timeKnown || t.hour != g_lastHour || t.minute != g_lastMinute) {
        g_timeKnown = true;
        g_lastHour = t.hour;
        g_lastMinute = t.minute;
        g_lastSecond = t.second;
        if (g_hooks.clockDisplay) {
            g_hooks.clockDisplay();
        }
    }

    if (QueryRefreshCountdown != -1) {
        QueryRefreshCountdown -= 18;
        if (QueryRefreshCountdown <= 0) {
            // Set to exactly 0 before the run, so that a value written by the refresh can be told
            // from none.
            QueryRefreshCountdown = 0;
            TaskRun(kTaskQueryRefresh);
            // The refresh re-arms the countdown; one that did not is off
            // rather than due again every second.
            if (QueryRefreshCountdown == 0) {
                QueryRefreshCountdown = -1;
            }
        }
    }

    // A macro or a recalculation only pauses the auto-save countdown, which later goes on from the
    // same value.
    bool recalc = g_hooks.recalcInProgress && g_hooks.recalcInProgress();
    if (!MacroRuns() && !recalc) {
        AutoSaveCountdown();
    } else {
        TaskRequest(kTaskScreenUpdate);
    }

    if (g_hooks.deferredNotifyPending && g_hooks.deferredNotifyPending() && g_hooks.programReady &&
        g_hooks.programReady() && g_hooks.deferredNotifyDeliver) {
        g_hooks.deferredNotifyDeliver();
    }
}

// ---- Auto-save --------------------------------------------------------------

void AutoSaveStart() {
    g_autoSave.reload = -1;
    g_autoSave.countdown = -1;
    g_autoSave.interval = 10;
    g_autoSave.enabled = 0;
    g_autoSave.title[0] = 0;
    g_autoSave.inProgress = 0;
    char value[16] = {};
    IniGetString(kCfgSection, "auto_save", "", value, sizeof value);
    if (value[0] == 'Y' || value[0] == 'y') {
        // "\x01" stands for an absent key: the default interval then.
        char minutes[16] = {};
        IniGetString(kCfgSection, "auto_save_interval", "\x01", minutes, sizeof minutes);
        if (minutes[0] == '\x01' && minutes[1] == 0) {
            AutoSaveSetIntervalOn(10, 0);
            return;
        }
        int v = ParseInterval(minutes);
        if (v != 0) {
            AutoSaveSetIntervalOn(v, 0);
        }
    }
}

// Restarts the countdown at the full interval but leaves the enabled flag alone. Outside 1 to 99
// it answers 0 and changes nothing.
int AutoSaveSetInterval(int minutes, int write) {
    if (minutes < 1 || minutes > 99) {
        return 0;
    }
    g_autoSave.interval = static_cast<uint16_t>(minutes);
    g_autoSave.reload = static_cast<int32_t>(minutes) * kAutoSaveTicksPerMinute;
    g_autoSave.countdown = g_autoSave.reload;
    FillTitle();
    if (write) {
        IniPutInt(kCfgSection, "auto_save_interval", minutes);
    }
    return 1;
}

int AutoSaveSetIntervalOn(int minutes, int write) {
    if (minutes < 1 || minutes > 99) {
        return 0;
    }
    g_autoSave.interval = static_cast<uint16_t>(minutes);
    g_autoSave.reload = static_cast<int32_t>(minutes) * kAutoSaveTicksPerMinute;
    g_autoSave.countdown = g_autoSave.reload;
    g_autoSave.enabled = 1;
    if (write) {
        WriteAutoSave(true);
        IniPutInt(kCfgSection, "auto_save_interval", minutes);
    }
    return 1;
}

// The countdown is not touched, so an interval must have been set before: at the -1 left by
// AutoSaveStart the clock does not count.
void AutoSaveEnable(int write) {
    g_autoSave.enabled = 1;
    if (write) {
        WriteAutoSave(true);
    }
}

void AutoSaveDisable(int write) {
    g_autoSave.enabled = 0;
    if (write) {
        WriteAutoSave(false);
    }
}

void AutoSaveOff(int write) { AutoSaveDisable(write); }

int AutoSaveInterval() { return g_autoSave.interval; }

// The countdown stands at 0 from the moment the clock starts AutoSaveTask until that task reloads
// it, so a save can find out that it is an automatic one.
int AutoSaveIsDue() { return g_autoSave.enabled && g_autoSave.countdown == 0 ? 1 : 0; }

void AutoSaveTask() {
    // Keeps AutoSaveCountdown from counting, and so from starting a second save, if the clock task
    // runs during this one.
    g_autoSave.inProgress = 1;
    bool busy = g_hooks.busy && g_hooks.busy();
    // A missing anyFileData hook counts as no data, so nothing is saved without it; a missing
    // activeWindowOurs hook does not hold the save back.
    bool data = g_hooks.anyFileData ? g_hooks.anyFileData() != 0 : false;
    bool ours = g_hooks.activeWindowOurs ? g_hooks.activeWindowOurs() != 0 : true;
    if (busy || !data || !ours) {
        g_autoSave.countdown = kAutoSaveRetryTicks;
        g_autoSave.inProgress = 0;
        return;
    }
    if (g_autoSave.title[0] == 0) {
        FillTitle();
    }
    if (g_hooks.titleShow) {
        g_hooks.titleShow(g_autoSave.title);
    }
    uint16_t cursor = g_hooks.cursorBusy ? g_hooks.cursorBusy() : 0;
    ErrCode rc = g_hooks.saveAll ? g_hooks.saveAll() : kErrOk;
    if (rc != kErrOk) {
        const char* first = ResTextById(kErrAutoSaveFailed);
        ErrReportPush(kErrAutoSaveFailed, first, static_cast<uint16_t>(std::strlen(first)));
        ErrReportPush(rc, nullptr, 0);
        const char* last = ResTextById(kErrAutoSaveOff);
        ErrReportText(kErrAutoSaveOff, last, static_cast<uint16_t>(std::strlen(last)));
        // Also writes N to the configuration, so auto-save stays off at the next start.
        AutoSaveDisable(1);
    }
    // Reloaded after a failure too: a countdown left at 0 would never run
    // again once auto-save is switched back on, and AutoSaveIsDue would
    // then call every later save an auto-save.
    g_autoSave.countdown = g_autoSave.reload;
    g_autoSave.title[0] = 0;
    if (g_hooks.titleShow) {
        g_hooks.titleShow(nullptr);
    }
    if (g_hooks.cursorRestore) {
        g_hooks.cursorRestore(cursor);
    }
    g_autoSave.inProgress = 0;
}

int AutoSaveAskName(void* record, uint16_t* format, uint16_t* otherFormat) {
    FileSpec* spec = static_cast<FileSpec*>(record);
    if (spec == nullptr || g_hooks.autoSaveNameDialog == nullptr || g_hooks.autoSaveNameDialog(spec) != 0) {
        return 0;
    }
    const char* ext = "";
    // The extension is stored with its leading separator, so a length of 1 means nothing follows
    // it, and the copy starts one character on.
    if (spec->extLen > 1 && spec->extOff < kFileSpecTextMax) {
        ext = spec->text + spec->extOff + 1;
    }
    char extText[8] = {};
    std::snprintf(extText, sizeof extText, "%s", ext);
    uint16_t f = kWsVersionCurrentOther;
    uint16_t other = 1;
    if (KrnCompareNoCase(extText, ResTextById(3329)) == 0) {
        f = kWsVersionOlderLast;
        other = 0;
    } else if (KrnCompareNoCase(extText, ResTextById(3330)) == 0) {
        f = kWsVersionCurrent;
        other = 0;
    }
    if (format) {
        *format = f;
    }
    // Set to 1 when neither known extension matched and otherwise left untouched, so the caller
    // has to initialise it.
    if (otherFormat && other) {
        *otherFormat = 1;
    }
    return 1;
}
