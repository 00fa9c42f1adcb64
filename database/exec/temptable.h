// Temporary record files: the table the query engine keeps its
// intermediate records in when it joins, sorts or groups them. Records are
// packed into one block of 15,871 bytes — a 13-byte directory entry per
// field growing up from the start, the values growing down from the
// trailer — and a full block goes to a private disk file in $TMPDIR in one
// write. The disk file is unlinked as soon as it is made, so that no path
// out of an operation, not even a crash, leaves it behind.
//
// Sorting sorts each block's directories in memory (the values stay put),
// writes every block as a run and merges the runs two at a time between
// two files. Sort keys and the equality of groups use one comparison (the
// value comparison of mode 0: letters as they are, in collation order), so
// that records a sort puts together are the records a group takes as one.
//
// Block layout (S = 15,871, little-endian):
//   directory entry (13 bytes): u32 format code, u16 value length (10 for a
//     number, text bytes with the terminator for labels and strings, else
//     0), u16 value offset, u32 source cell address, u8 kind
//   after the last record an entry whose kind byte is 0x90
//   trailer (last 9 bytes): u32 records in all earlier blocks, u16 records
//     in this block, u16 fields, u8 flags (0xF0 within a run, 0xB0 the last
//     block of a run)
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/errcode.h"
#include "database/tables/table.h"

constexpr uint32_t kDbTempBlockBytes = 15872;
constexpr uint32_t kDbTempBlockUsed = 15871;
constexpr uint32_t kDbTempEntryBytes = 13;
constexpr uint32_t kDbTempTrailerBytes = 9;
constexpr uint8_t kDbTempEndKind = 0x90;
constexpr uint8_t kDbTempRunBlock = 0xF0;
constexpr uint8_t kDbTempRunLast = 0xB0;
// A disk file that cannot be made, read, written or positioned.
constexpr ErrCode kErrDbTempFile = 9278;

struct DbTempFile {
    std::vector<uint8_t> block;  // kDbTempBlockBytes
    uint32_t blocksWritten = 0;
    int fd = -1;
    uint16_t directorySize = 0;  // 13 x fields
    bool changed = false;
    bool distinctKeys = false;   // after a sort: every record had keys of its own
    uint32_t readOffset = 0;
    uint32_t writeOffset = 0;
    uint32_t lowestValue = kDbTempBlockUsed - kDbTempTrailerBytes;
    uint32_t readBlock = 0;      // the disk block the memory block holds when reading
    DbTempFile* next = nullptr;  // every temporary file of the program
};

// A sort key: the field's position in the record, and its direction.
struct DbSortKey {
    uint16_t position = 0;
    bool descending = false;
};

struct DbTempTable : TableObject {
    DbTempFile* file = nullptr;
    std::vector<DbSortKey> keys;
};

extern const TableClass kDbTempTableClass;
bool DbTableIsTemp(const TableObject* t);

// What an operation must release however it ends: each entry is a routine
// and its argument, run from the last to the first.
struct DbCleanupList {
    std::vector<std::pair<void (*)(void*), void*>> entries;
    DbCleanupList() = default;
    DbCleanupList(const DbCleanupList&) = delete;
    DbCleanupList& operator=(const DbCleanupList&) = delete;
    ~DbCleanupList();
};
void DbCleanupAdd(DbCleanupList* list, void (*routine)(void*), void* argument);
// Forgets the entry of that argument (its routine is not run).
void DbCleanupForget(DbCleanupList* list, void* argument);
void DbCleanupRun(DbCleanupList* list);

// A temporary table for records of these field values: one field entry per
// value, in order, its column the position in the record. The table and
// its file are released by the cleanup list. Null when memory is short.
DbTempTable* DbTempTableNew(const std::vector<DbFieldValue>& fields, DbCleanupList* owner);
DbTempFile* DbTempFileNew();
// Makes the file's private disk file: 0, or 9278.
ErrCode DbTempFileCreate(DbTempFile* file);
void DbTempFileRelease(DbTempFile* file);
// The number of temporary files alive in the program (tests).
int DbTempFilesAlive();

// A cursor over a temporary table reading or writing the values given: a
// value whose field belongs to the table reads and writes that field. The
// criteria (null: none) test each record read.
ErrCode DbTempCursorOpen(DbPool* pool, DbTempTable* table, std::vector<DbFieldValue> values,
                         CriteriaNode* criteria, Cursor** out);
// Sorts the cursor's table by its keys (none: nothing to do) and rewinds
// the cursor; records of equal keys keep the order they were appended in.
ErrCode DbTempSort(Cursor* cursor);

// The order of two field values for sort keys and groups alike: blanks,
// numbers, texts, ERR, NA; texts in the comparison of mode 0.
int DbValueOrder(const DbFieldValue& a, const DbFieldValue& b);
