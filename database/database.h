// Database and query: what the scheduler and the shut-down ladder need.
// Until the query layer is built, no table or connection exists.
#pragma once

#include <cstdint>

#include "core/errcode.h"

// Task 10: re-arms the refresh countdown from its reload value and
// refreshes the query tables.
void QueryRefreshTask();
// Arms the countdown with the reload value, or switches it off.
ErrCode QueryRefreshArm();
void QueryRefreshDisarm();
void QueryTablesRefresh(int file, int all);
void DatabaseRefresh(int mode);
// Closes every external database connection (shut-down).
void DbConnectionsCloseAll();
uint32_t QueryRefreshCount();
