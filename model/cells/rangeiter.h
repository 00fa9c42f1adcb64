// Walking a range cell by cell: down each column, then the next column,
// then the next sheet. With a filter only matching cells are visited, and
// columns and sheets without stored cells are passed over. With fetch each
// visited cell's value is pushed on the value stack.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "base/addr.h"
#include "model/cells/cellheap.h"
#include "base/cellref.h"
#include "model/cells/refnode.h"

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

// Takes the reference on top of the value stack and calls fn for each
// cell of its range (every cell, in iterator order); stops at the first
// nonzero answer and gives it back. A top value that is no reference or
// does not resolve is replaced by ERR and 9305 answered.
int RangeForEachValue(RangeCellFn fn, void* ctx);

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
// The resolved range, or the empty range (start -1) when the node does not
// resolve.
RangeRecord RefNodeToRangeOrEmpty(FarAddr node);
// The range-form bit of the resolved range's flags (64 when unresolvable).
int RefNodeIsRangeForm(FarAddr node);
// True when the node does not resolve or its range carries the range-form
// bit.
bool RefNodeUnresolvedOrRangeForm(FarAddr node);

// Pushes the values of a range's cells in batches, each batch handed to
// fn(ctx, count, cells), which takes the `count` values off the stack;
// batches never overfill the value stack. Flags: kPushEveryCell includes
// empty cells (blank values), otherwise only stored cells are pushed;
// kPushFormulasOnly pushes nothing and calls fn once per formula cell
// (count 0, its address in cells[0]). Stops at the first nonzero answer and
// gives it back; 9305 for a range without corners.
constexpr uint16_t kPushEveryCell = 1;
constexpr uint16_t kPushFormulasOnly = 4;
using RangeBatchFn = int (*)(void* ctx, int count, const CellAddr* cells);
int RangeValuesPush(const RangeRecord& r, uint16_t flags, RangeBatchFn fn, void* ctx);
// The same for a range of a linked file (its own sheet numbering), read
// from the file when it is open, else from the link's cached cells.
int RangeValuesPushLinked(int16_t link, const RangeRecord& r, uint16_t flags, RangeBatchFn fn, void* ctx);

// The cell at a (column, row, sheet) offset inside the resolved range; -1
// when the node does not resolve or the offset falls outside.
CellAddr RangeCellAtOffset(FarAddr node, int column, int row, int sheet);
// Pushes that cell's value; -1 (nothing pushed) when outside, else 0.
int RangePushCellAt(FarAddr node, int column, int row, int sheet);
// Pushes the start cell's value; -1 when the node does not resolve or,
// with singleOnly, when the range has more than one cell.
int RangeFirstCellPush(FarAddr node, bool singleOnly);

// ---- reference text ----
struct FileSpec;
// The file prefix "<<name>>" of a reference: 1 none, 2 "?" (any file),
// 3 "*", a name longer than 156 characters or no file spec, 0 a spec read
// into *spec. The cursor moves past a prefix that was read (0 and 2).
int RefParseFilePrefix(const char** cursor, FileSpec* spec);

// Options of RefParseText.
constexpr uint16_t kRefParseTerminated = 0x01;    // a terminator may follow
constexpr uint16_t kRefParseSheetBeyond = 0x04;   // accept a sheet beyond the file
constexpr uint16_t kRefParseNameNode = 0x08;      // always make a name node
constexpr uint16_t kRefParseNoDefault = 0x10;     // no default sheet
constexpr uint16_t kRefParseAsWritten = 0x20;     // keep the corners as written
constexpr uint16_t kRefParseNameFirst = 0x40;     // try a range name first
constexpr uint16_t kRefParsePrefixPlain = 0x80;   // prefixed: no default sheet, no name node

// Reads a reference from the text at *cursor, relative to the sheet of the
// reference base when it belongs to file `fileId` (-1: the base's file),
// else that file's first sheet. *result gets the range (kind 15; sheets
// of a prefixed file in that file's own numbering); *node a name node
// for it when one is made (option 0x08, or a file prefix without 0x80),
// else 0. Answers 0, 9304 (bad prefix), 9305 (no reference, unknown name),
// 9218 (no memory for the node).
ErrCode RefParseText(FarAddr* node, const char** cursor, int16_t fileId, RangeRecord* result, uint16_t options);
// The whole text as a reference resolved to a program-wide range (a
// prefixed file must be open); 0 or 9305/9304.
ErrCode RefParseAndResolve(const char* text, int16_t fileId, RangeRecord* out, uint16_t options);

// Installs the link table's and cache's services into node resolution
// (start-up; also done when this unit is linked in).
void RefNodeInstallLinkServices();
// Parses the text as a reference in the cell pointer's sheet and moves the
// view to it; 0, or -1 when the text is no reference of an open file.
int GotoRefText(const char* text);
// True for an empty text or one that parses to something usable as a
// range.
bool RefTextIsRange(const char* text);
