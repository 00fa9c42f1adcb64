// Query operations: Find, Extract, Unique and Delete over the tables of a
// file's query settings or of a caller's request. Each operation is one
// pass: its scratch pool holds the table objects, criteria and cursors,
// and whatever path it leaves by, everything it opened is closed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/addr.h"
#include "core/errcode.h"
#include "model/cells/cellheap.h"

struct TableEntry;

// The kind of an operation is the high word of its operation word; the low
// word is the code the file keeps as its last query.
enum QueryKind : uint16_t {
    kQueryExtract = 1,
    kQueryFind = 2,
    kQueryUnique = 3,
    kQueryDelete = 4,
    kQueryModifyReplace = 5,
    kQueryModifyInsert = 6,
    kQueryModifyExtract = 7,
    kQueryFindRequest = 8,
    kQueryExtractHeader = 9,
    kQueryExtractTexts = 10,
    kQueryUniqueTexts = 11,
    kQueryFindTexts = 12,
    kQueryDeleteTexts = 13,
    kQueryModifyExtractTexts = 14,
    kQueryNothing = 15,
    kQueryModifyReplaceTexts = 16,
    kQueryFieldTexts = 17,
    kQueryFieldTextFirst = 18,
};
constexpr uint32_t QueryOpWord(uint16_t kind, uint16_t code) { return uint32_t(kind) << 16 | code; }

// The codes a file keeps as its last query.
constexpr uint16_t kLastQueryFind = 1;
constexpr uint16_t kLastQueryExtract = 2;
constexpr uint16_t kLastQueryDelete = 3;
constexpr uint16_t kLastQueryUnique = 4;
constexpr uint16_t kLastQueryModify = 5;
constexpr uint16_t kLastQueryGlueDelete = 6;

// The hook events around the operations.
constexpr uint16_t kEventQueryReset = 209;
constexpr uint16_t kEventQueryUnique = 210;
constexpr uint16_t kEventQueryDelete = 211;
constexpr uint16_t kEventQueryExtract = 212;
constexpr uint16_t kEventQueryFind = 213;

// Criteria forms of a request.
constexpr uint8_t kCriteriaFromSetting = 0;
constexpr uint8_t kCriteriaRange = 1;
constexpr uint8_t kCriteriaNative = 2;
constexpr uint8_t kCriteriaTexts = 3;

// The criteria texts of a request (criteria form 3): a record criteria
// and a join criteria (empty: none), and for the kinds that report fields
// as text the caller's record callback: (context, 0, 3 for each matching
// record or 4 for the first, the text, the field's type byte, a continue
// flag the callback may clear) -> status.
using QueryRecordCallback =
    std::function<uint16_t(uint32_t context, uint16_t code, uint16_t kind, const char* text, uint8_t type,
                           uint16_t* more)>;
struct QueryCriteriaTexts {
    std::string records;
    std::string join;
    uint32_t context = 0;
    QueryRecordCallback record;
};

// The longest text a field is reported as.
constexpr size_t kQueryRecordTextMax = 511;

// A caller's request, with its references resolved to ranges.
struct QueryRequest {
    bool hasInputs = false;            // false: the input setting
    std::vector<RangeRecord> inputs;
    bool hasOutput = false;            // false: the output setting
    RangeRecord output;
    uint8_t criteriaForm = kCriteriaFromSetting;
    RangeRecord criteria;
    QueryCriteriaTexts texts;          // criteria form 3
    std::string native;                // criteria form 2: a condition the driver reads
    std::string field;                 // kinds 17 and 18: the field (18: or a formula) to report
    uint32_t count = 0;                // out: records found, written or deleted
    bool countOnly = false;
    RangeRecord found;                 // out (Find requests): the table's range
    // Inputs that stand for outside tables: the table entry at an input's
    // position (null, or no entry there: the input is a sheet range), and
    // the same for the output.
    std::vector<TableEntry*> external;
    TableEntry* outputExternal = nullptr;
};

// The outside table a reference node stands for: a range name of one, or
// a reference to such a name; null for anything else.
TableEntry* QueryOutsideTableOfNode(FarAddr node);

// The host service's 37-byte request block, read from add-in memory:
// inputs (far list of reference nodes ended by 0), output, criteria form,
// criteria, 16 reserved bytes, count, count only, found range.
constexpr uint32_t kQueryRequestBytes = 37;

ErrCode QueryOperation(uint32_t operation, QueryRequest* request);
// The settings-driven operations of the data-query commands.
ErrCode QueryFind();
ErrCode QueryExtract();
ErrCode QueryUnique();
ErrCode QueryDelete();
// Runs the last Extract or Unique again (its result); 2 after a Find, a
// Delete or a pending modify; -1 otherwise.
int QueryRepeat();
ErrCode QueryReset();

// The query settings of the current file: numbered input ranges, the
// criteria range and the output range. A null part is left as it is.
ErrCode QueryRangesSet(const std::vector<RangeRecord>* inputs, const RangeRecord* criteria,
                       const RangeRecord* output);
// The inverse; false parts are absent.
bool QueryInputsGet(std::vector<RangeRecord>* inputs);
bool QueryCriteriaGet(RangeRecord* criteria);
bool QueryOutputGet(RangeRecord* output);
// 1 when the two ranges share cells.
int QueryRangesOverlap(const RangeRecord& a, const RangeRecord& b);
// 1 when two outside tables are one: the same table of the same
// connection, its names as the catalogue spells them compared exactly.
int QueryTablesOverlap(const TableEntry* a, const TableEntry* b);
// The outside tables among the numbered inputs of the current file's
// input setting: the range-name node of the outside table at each position
// (0: the setting's range there). An outside table is not kept with the
// file, as its connection does not outlive the run; a new input list
// (QueryRangesSet with inputs, QueryReset) forgets them.
void QueryInputTablesSet(const std::vector<FarAddr>& nodes);
std::vector<FarAddr> QueryInputTablesGet();

// The count of records the last operation processed (-1: not counted).
int32_t QueryResultCount();
int32_t QueryResultCountSet(int32_t count);
