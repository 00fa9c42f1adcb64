// Queries over several tables, run in stages: each table is read once
// through the conditions on it alone into a temporary table holding only
// the fields the query still needs; pairs of tables are joined by their
// equalities (both sides sorted by the join keys and merged when one side
// has distinct keys, else block by block as a product filtered by the
// conditions); what remains is combined by nested loops, and the last
// conditions filter the result. Every intermediate table is a temporary
// record file owned by the caller's cleanup list.
#pragma once

#include <vector>

#include "core/errcode.h"
#include "database/exec/temptable.h"

// The criteria's top-level conjuncts, and the tables each refers to.
struct DbJoinLeaf {
    const CriteriaNode* node = nullptr;
    std::vector<TableObject*> tables;  // in the order of the query's tables
    bool applied = false;
};

// The records of several tables that meet the criteria, as one temporary
// table read through the returned cursor: its values are `values` (the
// output fields and whatever else the caller reads), each rebound to the
// joined table, with their output columns kept. The cursor is rewound.
ErrCode DbJoinPlan(DbPool* pool, DbCleanupList* cleanup, const std::vector<TableObject*>& tables,
                   const std::vector<DbFieldValue>& values, CriteriaNode* criteria, Cursor** out);

// The sort-merge join of two cursors on temporary tables sorted by the
// pairs of fields (first input's position, second input's position): every
// record of the second meets the one record of the first with equal keys;
// each pair goes to the result through the field map.
struct DbFieldMapEntry {
    uint8_t source = 0;     // 0 the first input, 1 the second
    uint16_t position = 0;  // the field's position in its source record
};
ErrCode DbMergeJoin(Cursor* first, Cursor* second, Cursor* result, const std::vector<DbFieldMapEntry>& map,
                    const std::vector<std::pair<uint16_t, uint16_t>>& keys);
// The product of two cursors on temporary tables, block by block, each
// combined record appended to the result through the field map (the
// result's own criteria, if any, are tested when it is read back).
ErrCode DbJoinTwo(Cursor* first, Cursor* second, Cursor* result, const std::vector<DbFieldMapEntry>& map);
