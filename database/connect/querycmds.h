// The query-table commands through the query library's current query, its
// options and sort keys, and the external request with the user's own
// statement.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/errcode.h"
#include "database/external/driver.h"

// ---- the query-table commands and the external request ----
struct ArgSlot;
struct QueryTableArgs {
    uint16_t command = 0;
    const ArgSlot* first = nullptr;   // the table (a range or a reference)
    const ArgSlot* second = nullptr;  // the range
    std::string firstText, secondText;  // the two as they were written
    const ArgSlot* criteriaRange = nullptr;
    std::string criteria;
    std::vector<std::string> fields;
    int32_t limit = 0;
    std::string name;
};
ErrCode QueryCommandRun(const QueryTableArgs& a);
// Clears the query's state bit unless a modify is pending (11270).
ErrCode QueryCheckState();
ErrCode QueryOptionSet(uint16_t option, int32_t value, int32_t number);
ErrCode QuerySortKey(uint16_t command, const char* field, int32_t ascending, int32_t position);
// Renames the current query table (query library ordinal 27).
ErrCode QueryTableRename(const char* name);
// Runs a request with the user's own text against an external table.
ErrCode QueryExternalRequest(const char* text, uint32_t tableNode, const ArgSlot* a2, const ArgSlot* a3);
