// The format layer keeps ranges of its own beside the cells: each file's
// print range list and the three ranges of its page layout, every drawn
// object's anchoring, and each sheet's column page breaks. When rows,
// columns or sheets are inserted or deleted these follow the cells, by one
// shift model held for the length of one adjustment: an operation, the
// first index that moves, a signed count, and the window of sheets whose
// ranges move.
//
// Every change is journalled in the command's undo before it is made (a
// range's old bytes, an object's anchoring and sheet, a break set), and an
// object whose cells are all deleted is taken out of its list and freed
// only when the undo log lets go of it, so that Ctrl+Z puts ranges, breaks
// and objects back with the cells. Each record names the block it writes
// into and is replayed only while that block is still where it was.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"

struct SheetObjectHeader;

// Operations: rows and columns inserted and deleted; any other value
// shifts sheets.
constexpr uint16_t kFmtShiftRowsIn = 4;
constexpr uint16_t kFmtShiftColumnsIn = 8;
constexpr uint16_t kFmtShiftRowsOut = 64;
constexpr uint16_t kFmtShiftColumnsOut = 128;
constexpr uint16_t kFmtShiftSheets = 0;

struct FmtShiftModel {
    uint16_t operation = kFmtShiftSheets;
    int base = 0;          // the first index that moves
    int delta = 0;         // positive for inserts
    int windowStart = 0;   // ranges on sheets windowStart <= s < windowEnd move
    int windowEnd = 256;
    int result = 0;        // the index FmtShiftIndex computed last
    bool moving = false;   // cells were taken out and put back within a range
};
FmtShiftModel& FmtShift();

// 1, and result = index + delta, when the index moves (at or after base, on
// a sheet of the window); else 0.
int FmtShiftIndex(int index, int sheet);
// The range after the shift: 1 when it had to be emptied (it left the grid
// or all its cells were deleted), else 0. An empty range stays as it is.
int FmtShiftRange(RangeRect* range);
// The drawn objects of the current format-layer sheet's list after the
// shift: objects whose cells were all deleted go, the others take their new
// cells and sheet. A sheet just inserted is left as it is.
ErrCode FmtShiftObjects(SheetObjectHeader* list, uint16_t operation);
// The print ranges, page-layout ranges and drawn objects of every sheet in
// [first, end) that the layer can select.
ErrCode FmtShiftSheets(uint16_t operation, int first, int end);

// The pending row or column change (operation 4, 8, 64 or 128) of the
// layer link: page breaks, ranges and objects of its sheets follow. With
// the move flag only the range's own cells moved, whose formats the
// structure change carried along; the sheets' ranges stay.
ErrCode FmtRowsColsChanged(uint16_t moveFlag, uint16_t operation);
// count sheets from first left: their layer records go, the ranges and
// objects of the later sheets move down (flag: they were a whole file's).
ErrCode FmtSheetsRemoved(int first, int count, uint16_t flag);
// The same for sheets whose records are already gone: only the references
// move down.
ErrCode FmtSheetsDeleted(int first, int count);
// count sheets inserted at first, their records made: the references at
// and after first move up.
ErrCode FmtSheetsInserted(int first, int count);
// Every layer starts afresh: the sheet records, the link's cached state,
// and each open file's sheets their records again.
ErrCode FmtLayerClearAll();

// Registers the replay of the shift's undo records and the release of the
// objects it took out (start-up; tests after UndoInit).
void FmtShiftUndoRegister();
