// The host services of outside connections, table definitions and the
// timed refresh, and the view-service types the sheet display hands here.
#pragma once

#include <cstdint>

#include "core/errcode.h"

void ConnServicesInstall();
// View service types 11, 12, 17 and 18 with their one far pointer.
ErrCode ConnViewService(uint16_t type, uint32_t far);
// Service 1114: connects a table for a query-table refresh.
ErrCode DbConnectForRefresh(const char* driver, const char* database, const char* table, const char* rangeName);
