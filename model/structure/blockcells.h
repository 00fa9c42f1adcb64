// Cells of a block as the structure commands see them: whether any is
// stored, and taking them out (each kept for undo) before the block is
// deleted or overwritten.
#pragma once

#include "base/addr.h"
#include "core/errcode.h"

// Whether any cell is stored in the ordered block.
bool BlockHasCells(CellAddr start, CellAddr end);
// Removes every stored cell of the block that lies outside the keep block
// (kAddrNone: none kept), each written to the undo log first. 0 or 9218
// (the cells removed so far stay removed; the caller rolls the log back).
ErrCode BlockCellsRemove(CellAddr start, CellAddr end, CellAddr keepStart, CellAddr keepEnd);

// Stores a label unless the cell holds that text already (with that prefix
// when one is given): an equal label gets no undo record and no change mark.
ErrCode CellLabelSetIfChanged(CellAddr a, const char* text, char prefix);
// The range-erase command after the protection check, as a unit of its own
// (the previous command's records are let go first).
ErrCode RangeEraseChecked(const RangeRecord& range);
