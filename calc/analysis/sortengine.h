// The record sort engine: an in-place quicksort over records it never sees.
// It asks a compare routine which of two records comes first and a swap
// routine to exchange them, both chosen by a mode: rows of a worksheet data
// range (0), records of a query result (1), named elements of a list kept
// in memory (2 with the flagged elements last, 4 by name only) and lists of
// resource-text numbers (3). Median-of-three pivots, an explicit stack of
// 25 pairs (the larger part waits, the smaller is sorted next), parts of
// nine records or fewer are left to one final insertion pass. The sort is
// not stable. The first error a swap answers ends it.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"

// (context, i, j): negative, 0 or positive when record i sorts before,
// with or after record j.
using SortCompareFn = int (*)(void* ctx, int i, int j);
// (context, i, j): 0 or a message number that stops the sort.
using SortSwapFn = ErrCode (*)(void* ctx, int i, int j);

struct SortMode {
    SortCompareFn compare = nullptr;
    SortSwapFn swap = nullptr;
    ErrCode (*setup)(void* ctx, int n) = nullptr;            // may be null
    ErrCode (*finish)(void* ctx, int n, ErrCode result) = nullptr;  // may be null; answers the result
};

constexpr int kSortModeRows = 0;
constexpr int kSortModeQuery = 1;
constexpr int kSortModeFlaggedNames = 2;
constexpr int kSortModeTexts = 3;
constexpr int kSortModeNames = 4;

// Sorts n records with the routines of a mode; the context is the mode's
// (below). 0, 9218 when the rows mode cannot allocate its row index, or
// the first nonzero answer of a swap (or of the finish step).
ErrCode SortRecords(int n, int mode, void* ctx);
// The same with routines of the caller's own.
ErrCode SortRecordsWith(int n, const SortMode& m, void* ctx);

// ---- mode 0: the rows of a data range, sheet by sheet ----
// One entry of the key table, in key order; the first is the primary key.
struct SortKey {
    uint16_t descending;  // 1 descending, 0 ascending
    uint16_t column;      // the low 8 bits are the column
};
struct SortRowsContext {
    CellAddr firstRow = 0;           // any cell of the data range's first row, on the sheet being sorted
    const SortKey* keys = nullptr;
    int keyCount = 0;
    // Applies the order: index[k] is the row offset (from firstRow) of the
    // record that belongs at offset k. Called after a sort that ended
    // without error.
    ErrCode (*apply)(void* applyCtx, const uint16_t* index, int n) = nullptr;
    void* applyCtx = nullptr;
    // Kept by the engine while it runs.
    uint16_t* index = nullptr;
    int held = -1;                   // record whose first key value is on the value stack
};

// ---- mode 1: query result records ----
// A field entry is 13 bytes: the type byte of ValPushTyped, then its value.
constexpr int kQueryFieldBytes = 13;
struct SortQueryKey {
    uint16_t order;   // 1 descending
    uint16_t field;   // field number within a record
};
struct SortQueryContext {
    const uint8_t* records = nullptr;  // record r's field f at records + r * recordBytes + f * 13
    int recordBytes = 0;
    const SortQueryKey* keys = nullptr;
    int keyCount = 0;
    uint16_t* order = nullptr;         // the record order array, permuted
    bool* duplicates = nullptr;        // cleared when two different records are equal on every key
};

// ---- modes 2 and 4: named elements in one array ----
constexpr uint8_t kSortElementFlagLast = 0x10;
struct SortNamesContext {
    uint8_t* elements = nullptr;
    int elementBytes = 0;
    int nameOffset = 0;   // zero-terminated name within an element
    int flagOffset = 0;   // flag byte (mode 2)
};

// ---- mode 3: resource-text numbers ----
struct SortTextsContext {
    uint16_t* ids = nullptr;
};
