// Walking a range cell by cell: down each column, then the next column,
// then the next sheet. With a filter only matching cells are visited, and
// columns and sheets without stored cells are passed over. With fetch each
// visited cell's value is pushed on the value stack.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "model/cells/addr.h"
#include "model/cells/cellheap.h"
#include "model/cells/cellref.h"

// Cell filters of the iterator (as the store's scans): 0 every cell,
// 1 empty cells, 4 formulas, 0x800 labels, anything else stored cells.
struct RangeIter {
    uint16_t done = 1;
    uint16_t filter = 0;
    uint16_t fetch = 0;
    void* link = nullptr;        // cached copy of a closed linked file (none yet)
    CellAddr current = kAddrNone;
    CellAddr cursor = kAddrNone; // the next candidate
    CellAddr start = kAddrNone;
    CellAddr end = kAddrNone;
    ErrCode error = kErrOk;      // why the initialisation failed
};

// 1, or 0 with it->error set (9305, 9313, 9484, 9330).
int RangeIterInit(FarAddr node, uint16_t filter, uint16_t fetch, RangeIter* it);
int RangeIterInitCorners(CellAddr start, CellAddr end, uint16_t filter, uint16_t fetch, RangeIter* it);
// From the node's start cell down to row 8192, across `columns` columns.
int RangeIterInitToLastRow(FarAddr node, uint16_t columns, RangeIter* it);

// 1 and it->current set, 0 at the end.
int RangeIterNext(RangeIter* it);
CellAddr RangeIterNextAddr(RangeIter* it);  // -1 at the end
// Row-wise moves: to the right within the row; to the first column of the
// next row; to the next column (its first row); to the next sheet.
int RangeIterNextInRow(RangeIter* it);
int RangeIterNextRow(RangeIter* it);
int RangeIterNextColumn(RangeIter* it);
int RangeIterNextSheet(RangeIter* it);
// Back to the first row of the current column / first column of the row.
void RangeIterRewindRows(RangeIter* it);
void RangeIterRewindColumns(RangeIter* it);

// Stores the `count` values on top of the value stack into the iterator's
// current row, the topmost into the rightmost of them, and moves to the
// next row; past the end the values are dropped and 9330 answered.
ErrCode RangeIterStoreRow(RangeIter* it, int count);
ErrCode RangeIterClearRow(RangeIter* it, int count);

// Calls fn(ctx, address, ref) for the cells of a node: options high word
// the cell filter, low word fetch. Stops at the first nonzero answer and
// gives it back; 9330 when the node cannot be walked.
using RangeCellFn = int (*)(void* ctx, CellAddr a, CellRef ref);
int RangeForEach(FarAddr node, uint32_t options, RangeCellFn fn, void* ctx);

// Counts and tests on nodes (on the resolved range; -1 / 0 when it does
// not resolve).
CellAddr RefNodeStart(FarAddr node);
CellAddr RefNodeEnd(FarAddr node);
int RefNodeRows(FarAddr node);
int RefNodeColumns(FarAddr node);
int RefNodeSheets(FarAddr node);
int RefNodeCountCells(FarAddr node);  // stored non-empty cells
bool RefNodeIsSingleCell(FarAddr node);
// Both corners, -1 on error.
void RefNodeCorners(FarAddr node, CellAddr* start, CellAddr* end);
