// The cell store: one CellRef word per stored cell, kept per sheet in a
// column directory (grown in groups of 8 columns) and per column in sixteen
// 512-row blocks, each holding only the stretch of rows written (grown in
// steps of 8 rows). Empty cells, packed numbers and compact reals cost no
// allocation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/errcode.h"
#include "base/addr.h"
#include "model/cells/cellheap.h"
#include "base/cellref.h"

// ---- lookup and update ----
// The change count: raised by every change of a stored word and by a
// number's data rewritten in place (CellStoreNoteDataChanged), so that a
// result taken from stored numbers can tell whether it still holds.
namespace store_detail {
extern uint32_t gGeneration;
}
inline void CellStoreNoteDataChanged() { ++store_detail::gGeneration; }
inline const uint32_t* CellStoreGeneration() { return &store_detail::gGeneration; }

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

// ---- compaction ----
// Scheduler tasks (core/app/mainloop.h): kTaskCellStore at once while a
// macro runs, kTaskCompact in idle slices.
// The scheduler's request routine and the macro question (start-up).
void CellStoreSetCompactionHooks(void (*requestTask)(int task), int (*macroRunning)());
// Counts freed cells; the first note requests the idle task (task 2 at
// once while a macro runs).
void CellStoreNoteCompaction();
// Task 11: one 150 ms slice that releases the arrays of emptied blocks and
// shrinks the others to the rows they use; 0 done, 1 more to do (task 11
// requested again), 9218 when memory ran out (the place is kept).
int CellStoreCompactSlice();
// Task 2: a full pass without time limit that only releases the arrays of
// emptied blocks, then requests task 11 to shrink the arrays left; 0 or
// 9218.
int CellStoreCompactRun();
uint32_t CellStoreCompactionPending();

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
bool ChangedRangeTest(CellAddr start, CellAddr end);
// Clears the changed bits of one sheet's columns.
void ChangedBitsClear(int sheet);
void ChangedBitsClearAll();
bool ChangedBitsAnySet();
// The addresses whose bits were set since all were last cleared (a cell
// may appear more than once, and its bit may have been cleared by sheet
// since): the count, or -1 when more were set than the log keeps.
constexpr int kChangedLogMax = 1024;
int ChangedBitsLogged(const CellAddr** addrs);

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
// The display keeps exact per-column bits for the rows it shows (added with
// ChangedMapAddRows, at most the capacity given to ChangedMapSize); other
// rows are known by the sheet's box only.
void CellMarkChanged(CellAddr a);
void ChangedMapMarkRange(CellAddr start, CellAddr end);
CellBox ChangedMapBox(int sheet);
bool ChangedMapAny();
// Empties the boxes, the row entries and the changed flag.
void ChangedMapClear();
ErrCode ChangedMapSize(int rows);       // capacity; keeps a larger one; resets
void ChangedMapReset();                 // no row entries (boxes kept)
void ChangedMapAddRows(int row, int sheet, int count);
// The 256-bit column bitmap of (row, sheet): all ones for a row without an
// entry; unless exact, all zeros when the row lies outside the sheet's box.
const uint8_t* ChangedMapRowBits(CellAddr a, bool exact);
bool ChangedMapTest(CellAddr a);
// Rows (columns) at or past `row` (`column`) in the sheets given move by
// delta: entries that fall before it are dropped, box edges stop at it; an
// empty box becomes column 0, rows 0-8191. Columns shifted in are marked.
void ChangedMapShiftRows(int firstSheet, int lastSheet, int row, int delta);
void ChangedMapShiftColumns(int firstSheet, int lastSheet, int column, int delta);
// Lists the row entries: 1 with row and sheet, 0 at the end (cursor from 0).
int ChangedMapNextRow(int* cursor, int* row, int* sheet);
// The first set bit at or after (at or before) column, -1 when none.
int BitmapFindNext(const uint8_t* bitmap, int column);
int BitmapFindPrev(const uint8_t* bitmap, int column);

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
int RangeForEachStored(CellAddr start, CellAddr end, uint16_t filter, CellScanFn fn, void* ctx);
// The stored words of an ordered range in the same order, a stretch of one
// column at a time: fn gets the address of the first word and `count`
// consecutive words down the column (empty ones among them). Stretches with
// no stored word are skipped. The words may move once a cell is stored, so
// fn must store none. Answers 0 or the first nonzero answer of fn.
using CellRunFn = int (*)(void* ctx, CellAddr first, const CellRef* words, uint32_t count);
int RangeForEachRun(CellAddr start, CellAddr end, CellRunFn fn, void* ctx);

// End of the active area: the highest used column and row of the address's
// sheet (mode 0) or of all sheets of its file (mode 10); `formatted` also
// counts rows and columns that carry formats.
CellAddr ActiveAreaEnd(CellAddr a, int mode, bool formatted);
// End+arrow: 1 left, 2 down, 3 right, 4 up, 6 previous sheet, 8 next sheet;
// 0 and 10 give the end of the active area.
CellAddr CellEndNavigate(CellAddr a, int direction);
