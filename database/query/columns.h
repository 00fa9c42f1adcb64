// Output columns whose heading is a formula: an aggregate (@SUM, @AVG,
// @COUNT, @MIN or @MAX of one field) sums up each group of records; any
// other formula is computed for each record written, its field references
// read from that record. The records' fields a column reads are among the
// values the input plan delivers, so that a column reads the same record
// whether it comes from a sheet, a sorted temporary table or a join.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/errcode.h"
#include "database/criteria/fieldvalue.h"
#include "database/tables/table.h"

// Aggregate flags of an output value.
constexpr uint8_t kAggMin = 0x08;
constexpr uint8_t kAggMax = 0x10;
constexpr uint8_t kAggSum = 0x20;
constexpr uint8_t kAggAvg = 0x40;
constexpr uint8_t kAggCount = 0x80;

struct QueryColumn {
    int16_t column = 0;       // in the output range
    uint8_t aggregate = 0;    // 0: computed
    std::vector<uint8_t> code;                       // computed: with field tokens
    std::vector<std::pair<size_t, int>> patches;     // field token offset, value index
    int argument = -1;        // aggregate: the value index of its field
    long double total = 0;
    uint32_t count = 0;
    uint8_t errorKind = 0;    // ERR or NA met in the group
    DbFieldValue result;
};

struct QueryColumns {
    std::vector<QueryColumn> list;
    // Stands for the columns in the written values (no table holds it).
    FieldEntry entry;
    bool HasAggregates() const;
};

// Relates the formula headings of the output range: each field a column
// reads is added to `values` (flag 0x02, no output column) when it is not
// there yet. 9402 for a formula that cannot be related.
ErrCode QueryColumnsRelate(const RangeRecord& output, const std::vector<TableObject*>& inputs,
                           std::vector<DbFieldValue>* values, QueryColumns* columns);
// One formula's code as a column (the field-text kinds' formula).
ErrCode QueryColumnsRelateCode(const uint8_t* code, size_t length, int16_t column,
                               const std::vector<TableObject*>& inputs, std::vector<DbFieldValue>* values,
                               QueryColumns* columns);
// The value of each computed column for the record of `values`.
void QueryColumnsCompute(QueryColumns* columns, const std::vector<DbFieldValue>& values);
void QueryColumnsReset(QueryColumns* columns);
void QueryColumnsAccumulate(QueryColumns* columns, const std::vector<DbFieldValue>& values);
// The aggregates' results of the group.
void QueryColumnsFinish(QueryColumns* columns);
// The record as written: the plan's values and the columns' results.
void QueryColumnsAppend(QueryColumns* columns, std::vector<DbFieldValue>* out);
