// Database and query: what the scheduler, the shut-down ladder and the
// host services need of the query engine, and the timed refresh of
// data-query output.
//
// The refresh counts down in clock units: the clock task lowers the
// countdown by 18 a run and asks for task 10 when it reaches 0; the task
// re-arms it from the interval (the interval count times 18) and runs the
// file's last Extract or Unique again, the what-if tables and the
// container objects' data. A stopped countdown is -1.
#pragma once

#include <cstdint>

#include "core/errcode.h"

// The interval counts the setting and the services accept.
constexpr uint16_t kRefreshCountMin = 1;
constexpr uint16_t kRefreshCountMax = 3640;
// Undo record of a countdown start: the countdown word before it.
constexpr uint16_t kUndoTypeRefresh = 79;

// Task 10.
void QueryRefreshTask();
// Arms the countdown with the interval, or switches it off.
ErrCode QueryRefreshArm();
void QueryRefreshDisarm();
// The interval count: 9628 for a count outside 1 to 3,640, which changes
// nothing.
ErrCode QueryRefreshCountSet(uint32_t count);
uint16_t QueryRefreshCountGet();
// The interval from the count, its old value going to the undo log first.
ErrCode QueryRefreshIntervalSetUndoable();
// Starts the countdown (9448 while undo is switched on); the old countdown
// goes to the undo log so that an undo restores or stops it.
ErrCode QueryRefreshStart();
// Puts the countdown in the undo log and stops it.
void RefreshStop();
void QueryTablesRefresh(int file, int all);
void DatabaseRefresh(int mode);
// Closes every external database connection (shut-down).
void DbConnectionsCloseAll();
// Refreshes run since start-up, and the flag each refresh sets.
uint32_t QueryRefreshCount();
bool QueryRefreshDone();
// What the refresh reaches above the query engine: the what-if tables'
// recalculation and the container objects' walk. Unset: nothing to do.
struct RefreshHooks {
    int (*whatIfRecalc)() = nullptr;
    int (*containerRefresh)() = nullptr;
    void (*statusShow)(ErrCode rc) = nullptr;
    int (*lastQueryCode)() = nullptr;
};
void RefreshHooksSet(const RefreshHooks& hooks);
// The INTERVAL setting reads and writes the interval count.
void QueryRefreshSettingInstall();
