// Filling by example: the sequence the first cells of a range begin is
// written into the rest of it; the cells a selection's corner handle is
// dragged over continue each of its lines; sheets inserted beside a sheet
// whose name reads as a sequence are named after it. The pattern of a
// range or line lives only while it is written.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "charts/fill/pattern.h"
#include "core/errcode.h"

// The menu command: the range given when it has more than one cell, or
// else each range of the selection of more than one cell, in the
// selection's order.
// Every range is checked for protection before anything is written; the
// first error ends the command. One undo takes it all back.
ErrCode FillCommand(const RangeRecord* range);

// One range from its first cell; skipSecond fills from the first cell
// alone, without looking for a step in the next.
ErrCode FillRange(const RangeRecord& range, bool skipSecond);

// Writes the pattern over first..last (sheet by sheet, column by column,
// row by row); the first sourceCount positions are the examples and are
// left as they are. With formats the cells take the first cell's formats
// and its label prefix. The first store that fails ends the write.
ErrCode FillWrite(const RangeRecord& target, int sourceCount, const FillPattern& p, bool formats);

// The corner handle let go: source is the block the selection held when it
// was pressed, corner the cell where the mouse let go. Beyond the block the
// gained rows (dragged down or up) or columns (right or left) continue each
// line of the block; inside it the cells left behind are erased. The
// selection becomes the resulting block.
ErrCode FillDragExtend(const RangeRecord& source, CellAddr corner);

// count sheets inserted beside a sheet with the given name: first is the
// first new sheet, after whether they follow it. When the name reads as a
// sequence the new sheets are named as its continuation (before it: its
// predecessors); a name the sheets refuse leaves its sheet unnamed.
ErrCode FillSheetNames(const char* name, int first, int count, bool after);
