// The commands that change the shape of the sheets: insert and delete of
// rows and columns (whole, or only within a range) and of sheets. Each one
// checks the sheet limits and protection before anything moves, then shifts
// attributes, cells, formula references, range nodes and the views as one
// structure change, and takes everything back when a step fails.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"

// Event numbers of the commands (before and after notifications).
constexpr uint16_t kEventColumnsInsert = 144;
constexpr uint16_t kEventRowsInsert = 145;
constexpr uint16_t kEventColumnsDelete = 146;
constexpr uint16_t kEventRowsDelete = 147;
constexpr uint16_t kEventSheetsDelete = 148;
constexpr uint16_t kEventSheetsInsert = 496;

// What the listener of the row and column events gets.
struct StructEventArgs {
    RangeRecord range;
    uint16_t withinRange;
};
// What the listener of the sheet events gets.
struct SheetEventArgs {
    int16_t sheet;
    int16_t count;
    int16_t after;
};

// The rows (columns) of the range; with withinRange only the range's
// columns (rows) move, else whole rows (columns) of the range's sheets (in
// group mode every sheet of the file). 0, 1 from a listener counts as done,
// or: 9313 not a range, 9284 protected, 9249 rows (9478 columns) would be
// pushed past the sheet's edge, 9218 memory.
ErrCode RowsInsert(const RangeRecord& range, bool withinRange = false);
ErrCode RowsDelete(const RangeRecord& range, bool withinRange = false);
ErrCode ColumnsInsert(const RangeRecord& range, bool withinRange = false);
ErrCode ColumnsDelete(const RangeRecord& range, bool withinRange = false);

// count new sheets before sheet (after: behind it), in sheet's file.
// 9499 when more than 256 sheets would exist.
ErrCode SheetsInsert(int sheet, int count, bool after);
// count sheets from first, all of one file. 9302 when the file would keep
// none, 9526 when it would keep no visible sheet, 9284 protected.
ErrCode SheetsDelete(int first, int count);

// Interactive insertion with a count the user changes: Begin inserts one
// sheet before (after) the sheet, Count brings the number inserted to n by
// inserting or deleting at the end of the new run, Cancel deletes them all
// and Finish answers the first new sheet. Each step is a change of its own.
ErrCode SheetsInsertLiveBegin(int sheet, bool after);
ErrCode SheetsInsertLiveCount(int count);
ErrCode SheetsInsertLiveCancel();
int SheetsInsertLiveFinish();
