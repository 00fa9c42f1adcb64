// The cell store: one CellRef word per stored cell, kept per sheet in a
// column directory (grown in groups of 8 columns) and per column in sixteen
// 512-row blocks, each holding only the stretch of rows written (grown in
// steps of 8 rows). Empty cells and compact numbers cost no allocation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/errcode.h"
#include "model/cells/addr.h"
#include "model/cells/cellheap.h"
#include "model/cells/cellref.h"

// ---- lookup and update ----
CellRef CellRefGet(CellAddr a);
inline CellRef CellRefAt(CellAddr a) { return CellRefGet(a); }
// 0, or 1 when memory ran out (nothing stored).
int CellRefSet(CellAddr a, CellRef ref);
// Clears and answers the stored word (0 when none). With `note`, a column
// left empty releases its last block.
CellRef CellRefRemove(CellAddr a, bool note = true);

// Typed cell data from the cell heap (0 when out of memory) and its release.
FarAddr CellDataAlloc(uint8_t type, uint32_t size, int sheet);
// Frees the data of a word (nothing for empty and immediate words).
void CellDataFree(CellRef ref);

// ---- sheets and columns ----
int SheetHighestColumn(int sheet);       // -1 when the sheet holds no cells
int SheetNextInUse(int sheet);           // first sheet >= sheet with cells, 256 when none
int ColumnHighestRow(int sheet, int column);  // -1 when none
// Highest used row over all columns (-1 when none); *column the highest
// column that has cells.
int SheetUsedExtent(int sheet, int* column);
// Drops every cell of a sheet (file closed); frees cell data.
void SheetClear(int sheet);
// Everything: start of a new session and tests.
void CellStoreReset();
// Bytes held by directories and block arrays (the typed data is in the
// cell heap).
size_t CellStoreDirectoryBytes();

// ---- changed bits (recalculation's view) ----
void ChangedBitSet(CellAddr a);
bool ChangedBitTest(CellAddr a);
// Any changed bit inside an ordered range.
bool ChangedRangeAny(CellAddr start, CellAddr end);
void ChangedBitsClearAll();
bool ChangedBitsAnySet();

// The changed-sheet bitmap: one bit per sheet whose cells changed.
void SheetChangedBitSet(int sheet);
bool SheetChangedBitTest(int sheet);
void SheetChangedBitsClear();

// ---- changed-cell map (display's view), kept as per-sheet boxes ----
struct CellBox {
    uint16_t firstColumn = 0xFFFF;
    uint16_t firstRow = 0;
    uint16_t lastColumn = 0;
    uint16_t lastRow = 0;
};
void CellMarkChanged(CellAddr a);
void ChangedMapMarkRange(CellAddr start, CellAddr end);
CellBox ChangedMapBox(int sheet);
bool ChangedMapAny();
void ChangedMapClear();

// ---- scans ----
// Cell filters.
constexpr uint16_t kFilterEmpty = 1;
constexpr uint16_t kFilterFormulas = 4;
constexpr uint16_t kFilterLabels = 0x800;
constexpr uint16_t kFilterStored = 2;

// Moves down the column from *a (inclusive) to the next cell matching the
// filter; 1 and *a set, 0 when none.
int ColumnNextCell(CellAddr* a, uint16_t filter);
// Moves up from *a (inclusive); 1 and *a set, 0 when none.
int ColumnPrevCell(CellAddr* a, uint16_t filter);

// Callback of the scans: (address, ref) -> 0 to go on.
using CellScanFn = int (*)(void* ctx, CellAddr a, CellRef ref);
constexpr uint16_t kScanFormulasOnly = 4;
constexpr uint16_t kScanSliced = 2;
constexpr uint16_t kScanResume = 0x200;
// Every stored cell of a sheet, column-wise or row-wise. Sliced scans stop
// with 1 when the slice is over and continue from there with kScanResume.
// Answers 0 when done or the first nonzero callback result.
int SheetScanCells(int sheet, bool rowWise, uint16_t flags, CellScanFn fn, void* ctx);
// Stored cells of an ordered range, sheet by sheet, column by column.
int RangeForEachStoredCell(CellAddr start, CellAddr end, uint16_t filter, CellScanFn fn, void* ctx);

// End+arrow: 1 left, 2 down, 3 right, 4 up, 6 previous sheet, 8 next sheet.
CellAddr CellEndNavigate(CellAddr a, int direction);
