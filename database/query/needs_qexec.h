// Entries of other parts of the query engine that the operations call,
// until their owners' headers land.
#pragma once

#include <vector>

#include "core/errcode.h"

struct DbPool;
struct TableObject;
struct CriteriaNode;

// The tree of criteria texts: the record criteria and the join criteria,
// joined by AND; either may be null or empty. 9300 for a text that is not
// criteria.
ErrCode CriteriaFromTexts(DbPool* pool, const std::vector<TableObject*>& tables, const char* records,
                          const char* join, CriteriaNode** out);
