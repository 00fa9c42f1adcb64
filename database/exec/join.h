// Queries over several tables, run in stages: each table is read once
// through the conditions on it alone into a temporary table holding only
// the fields the query still needs; pairs of tables are joined by their
// equalities (both sides sorted by the join keys and merged when one side
// has distinct keys, else as a product filtered by the conditions); what
// remains is combined by nested loops, and the last conditions filter the
// result. Every intermediate table is a temporary record file owned by the
// caller's cleanup list; conditions keep naming the fields of the input
// tables, and each intermediate table knows where those fields lie in its
// records.
#pragma once

#include <functional>
#include <vector>

#include "core/errcode.h"
#include "database/exec/temptable.h"

// The records of several tables that meet the criteria, as one temporary
// table read through the returned cursor: its values are `values` (the
// output fields and whatever else the caller reads), each rebound to the
// joined table with its flags and output column kept. The cursor is
// rewound.
ErrCode DbJoinPlan(DbPool* pool, DbCleanupList* cleanup, const std::vector<TableObject*>& tables,
                   const std::vector<DbFieldValue>& values, CriteriaNode* criteria, Cursor** out);

// Where a field of the joined record comes from.
struct DbFieldMapEntry {
    uint8_t source = 0;     // 0 the first input, 1 the second
    uint16_t position = 0;  // the field's position in its source record
};
// Whether a combined record is kept.
using DbJoinFilter = std::function<bool(const std::vector<DbFieldValue>& record)>;

// The sort-merge join of two cursors on temporary tables sorted by the
// pairs of key positions (first input's, second input's), the first with
// distinct keys: every record of the second meets the one record of the
// first whose keys compare equal in the sort's own comparison.
ErrCode DbMergeJoin(Cursor* first, Cursor* second, Cursor* result, const std::vector<DbFieldMapEntry>& map,
                    const std::vector<std::pair<uint16_t, uint16_t>>& keys, const DbJoinFilter& keep);
// The product of two cursors on temporary tables, a run of outer records
// at a time against one pass of the inner: each combined record that the
// filter keeps is appended to the result.
ErrCode DbJoinTwo(Cursor* first, Cursor* second, Cursor* result, const std::vector<DbFieldMapEntry>& map,
                  const DbJoinFilter& keep);
