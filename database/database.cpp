// Database and query entry points.
#include "database/database.h"

#include "core/app/mainloop.h"

namespace {

uint32_t g_refreshes = 0;

}  // namespace

void QueryRefreshTask() {
    QueryRefreshCountdown = QueryRefreshReload;
    QueryTablesRefresh(-1, 1);
}

ErrCode QueryRefreshArm() {
    QueryRefreshCountdown = QueryRefreshReload;
    return kErrOk;
}

void QueryRefreshDisarm() { QueryRefreshCountdown = -1; }

void QueryTablesRefresh(int, int) { ++g_refreshes; }

void DatabaseRefresh(int) {}

void DbConnectionsCloseAll() {}

uint32_t QueryRefreshCount() { return g_refreshes; }
