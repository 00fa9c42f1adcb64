// Putting clipboard data into the worksheet: the program's own cells
// (copied or moved with the worksheet model's copy and move), text entered
// as typed, and the clear of a range. Each is one undo unit: a failure
// takes back what it had done.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/addr.h"
#include "base/cellref.h"
#include "core/errcode.h"
#include "model/attrs/attrs.h"

// The block a paste of rows x columns x sheets fills at the ordered
// target, by the worksheet copy's rule: from the target's first cell the
// source's size along each axis where the source is deeper than one; where
// it is one deep, the whole of a target the user selected (the source row,
// column or sheet repeats along it). 9478 past the sheet's edge.
ErrCode ClipPasteBlock(const RangeRecord& target, int rows, int columns, int sheets, bool selectionGiven,
                       RangeRecord* block);
// Copies the parts of the source over the paste block at the target.
ErrCode ClipCopyCells(const RangeRecord& source, const RangeRecord& target, uint16_t parts, bool selectionGiven);
// Moves the source to the target's first cell; *moved gets where it went.
ErrCode ClipMoveCells(const RangeRecord& source, const RangeRecord& target, uint16_t parts, RangeRecord* moved);
// Enters the text's fields as typed entries over the paste block.
ErrCode ClipPasteText(const std::string& text, const RangeRecord& target, uint16_t parts, bool selectionGiven);
// Clears contents (operation bit 1) and formats (bits 2 and 4) of a range.
ErrCode ClipClearRange(const RangeRecord& ordered, uint16_t operation);
// Fills the target, cell by cell over the smaller of its and the source's
// size, with formulas that refer to the corresponding source cells ("+" and
// the address; "?" in place of "+" with asQuery).
ErrCode ClipPasteRefs(const RangeRecord& target, const RangeRecord& source, bool asQuery);

// What a cut took out of its source: the cells' own words (their data kept
// alive, formulas out of the recalculation chain) and, when formats were
// cut, the attribute words of every cell of the range, row by row. A paste
// puts them back where they were, so that the move that follows carries the
// references to them along.
struct ClipHeldCells {
    RangeRecord range{};
    std::vector<std::pair<CellAddr, CellRef>> cells;
    std::vector<AttrWord> attrs;
    bool formats = false;
    bool Empty() const { return cells.empty() && attrs.empty(); }
};
// Takes the parts of the range out (contents, and formats unless the parts
// leave them), recorded for undo: the undo of the cut gives the cells back
// from the log's own copy. 9218 memory; on failure nothing is taken.
ErrCode ClipCutTake(const RangeRecord& ordered, uint16_t parts, ClipHeldCells* held);
// Puts the held cells back over their range; the words belong to the cells
// again and *held is emptied.
ErrCode ClipHeldRestore(ClipHeldCells* held);
// Frees what is held (the clipboard no longer offers the cut).
void ClipHeldRelease(ClipHeldCells* held);
