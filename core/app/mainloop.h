// The main loop and the task scheduler.
//
// The program is one thread. Its loop interleaves window messages with
// sixteen numbered tasks: ready foreground tasks (0-2) come first, then one
// message, then ready idle tasks (8, 9, 11, 12). Any other task is requested
// by posting message 2128 (wParam = task) to the frame, whose procedure
// answers it with TaskRun. The frame's timer 101 (110 ms) runs task 13 and
// timer 102 (1,000 ms) the clock, task 14, which counts down the query
// refresh (task 10) and the auto-save (task 15).
//
// Long operations call AppYield, which lets the loop run at most once every
// 100 ms, and end their slice when TaskYieldPending answers 1.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "platform/types.h"

constexpr int kTaskCount = 16;
constexpr UINT kMsgTaskRun = 2128;
constexpr UINT kTimerIdle = 101;         // task 13 every 110 ms
constexpr UINT kTimerClock = 102;        // task 14 every 1,000 ms
constexpr UINT kTimerIdleMs = 110;
constexpr UINT kTimerClockMs = 1000;
constexpr uint32_t kYieldIntervalMs = 100;

// Task numbers: the scheduler's sixteen slots, one routine each. Slots 0 to
// 2 are foreground tasks, run before messages.
enum TaskNumber : int {
    kTaskScreenUpdate = 0,
    kTaskRecalcMacro = 1,
    kTaskCellStore = 2,
    kTaskClipFormats = 3,
    kTaskPrompt = 4,
    kTaskEventIdle = 5,
    kTaskChartRebuild = 6,
    kTaskChartDraw = 7,
    kTaskRecalcOrder = 8,
    kTaskRecalcSlice = 9,
    kTaskQueryRefresh = 10,
    kTaskCompact = 11,
    kTaskNameTable = 12,
    kTaskIdleTimer = 13,
    kTaskClock = 14,
    kTaskAutoSave = 15,
};

// Per-task flags.
constexpr uint16_t kTaskPending = 1;     // a wake-up message is posted
constexpr uint16_t kTaskRunning = 2;
constexpr uint16_t kTaskReady = 4;       // the loop will run it
constexpr uint16_t kTaskIdleAllowed = 8;

struct TaskTable {
    uint8_t stop;        // every running yield must stop
    uint8_t pumpOnce;    // after the task, pump system messages once
    uint8_t suppress;    // a task >= 3 runs while one of 0-2 is ready
    uint8_t current;     // the task running now (0 when none)
    uint16_t flags[kTaskCount];
};
extern TaskTable g_taskTable;

using TaskRoutine = void (*)();

// Resets the table (tasks 8-15 idle-allowed, no routines), the loop-exit
// word and the clock state.
void TaskTableReset();
void TaskRoutineSet(int n, TaskRoutine routine);
TaskRoutine TaskRoutineGet(int n);

void TaskRequest(int n);
int TaskRequestUnlessMacro(int n);
int TaskRequestUnless(int n, int flag);
int TaskRequestArg(int n);
void TaskRequestCurrentUnless(int flag);
void TaskRequestPrompt();
void TaskRun(int n);
TaskTable* TaskGetControlBlock();
int TaskCurrent();
void TaskPumpOnce();
int TaskYieldPending();

// The frame window (target of message 2128) and the MDI client; the frame
// sets them when it is created and clears them when it is destroyed.
void AppSetFrameWindows(HWND frame, HWND mdiClient);
HWND AppFrameWindow();
HWND AppMdiClientWindow();
// The accelerator table the dialog toolkit holds (0: none); the main loop
// translates with it for the frame before anything else.
void AppSetCurrentAccel(HACCEL accel);

// The loop-exit word: nonzero ends the main loop or a running yield.
extern uint16_t AppLoopExit;

int AppMainLoop();
int AppPumpMessage(UINT first, UINT last);
int AppYield(int rateLimited, int runTasks);

// Tick source of the yield's rate limit (GetTickCount when null).
void MainLoopSetClock(DWORD (*tick)());
// How the loop waits when nothing is to be done (WaitMessage when null).
void MainLoopSetWait(void (*wait)());
// Waits as the loop does when it has nothing to do (nested loops call it).
void MainLoopWait();

// The clock (task 14) and what it reads.
struct DosTimeRecord { uint8_t hour, minute, second; };
struct DosDateRecord { uint16_t year; uint8_t month, day; };   // year - 1900
void DosGetTime(DosTimeRecord* record);
void DosGetDate(DosDateRecord* record);
// Replaces the DOS date and time (tests).
void ClockSetSource(void (*date)(DosDateRecord*), void (*time)(DosTimeRecord*));
void ClockTask();

// The query-refresh countdown (-1 off) and its reload value.
extern int32_t QueryRefreshCountdown;
extern int32_t QueryRefreshReload;

// What the clock and auto-save ask of the other layers; each may be null.
struct FileSpec;
struct MainLoopHooks {
    int (*macroRunning)();
    int (*recalcInProgress)();
    void (*dateChanged)();            // formulas that depend on the date
    void (*clockDisplay)();           // the minute changed
    int (*programReady)();
    int (*deferredNotifyPending)();
    void (*deferredNotifyDeliver)();
    // Auto-save: the program is busy (cursor kind not 1), no file holds
    // data, the active window is another program's.
    int (*busy)();
    int (*anyFileData)();
    int (*activeWindowOurs)();
    void (*titleShow)(const char* text);   // null restores the title
    uint16_t (*cursorBusy)();              // answers what cursorRestore takes
    void (*cursorRestore)(uint16_t saved);
    ErrCode (*saveAll)();                  // every changed file, auto-save mode
    // The save dialog naming an untitled file for an auto-save (the FileSpec
    // in and out): 0 when the user chose a name. Without it the auto-save
    // counts as cancelled.
    int (*autoSaveNameDialog)(FileSpec* spec);
};
void MainLoopSetHooks(const MainLoopHooks& hooks);

// Auto-save.
constexpr int32_t kAutoSaveTicksPerMinute = 1080;
constexpr int32_t kAutoSaveRetryTicks = 180;
constexpr ResTextId kTextAutoSaveTitle = 10021;
struct AutoSaveState {
    uint16_t enabled;
    uint16_t interval;        // minutes, 1..99
    int32_t reload;           // ticks; -1 off
    int32_t countdown;
    char title[42];
    uint16_t inProgress;
};
extern AutoSaveState g_autoSave;
void AutoSaveStart();         // reads [config] auto_save and auto_save_interval
int AutoSaveSetInterval(int minutes, int write);
int AutoSaveSetIntervalOn(int minutes, int write);
void AutoSaveEnable(int write);
void AutoSaveDisable(int write);
void AutoSaveOff(int write);
int AutoSaveInterval();
int AutoSaveIsDue();
void AutoSaveTask();
// Name for an untitled file during an auto-save: the save dialog
// (autoSaveNameDialog) on spec (a FileSpec); 0 when cancelled. Otherwise
// the format (a worksheet version word) follows the extension: text 3329
// gives the older family's last, text 3330 the current one, anything else
// the current family's other word with *otherFormat set; 1.
int AutoSaveAskName(void* spec, uint16_t* format, uint16_t* otherFormat);
