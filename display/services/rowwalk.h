// The walk over a row segment of a sheet as its pane shows it, for those
// who turn a row of cells into a line of text (text printing, the text form
// of a range, add-ins): hidden columns take no room, each cell is handed
// over with the span from its column to the next cell that is not empty,
// so that a long label runs on over empty neighbours, and a label that
// starts left of the segment comes first when it can run into it. The
// caller gives the routine that finds the next cell (the standard one
// below, or its own) and the one that receives each cell.
#pragma once

#include <cstdint>

#include "base/addr.h"

// What the receiving routine gets for each cell. Widths and positions are
// in characters of the sheet's column widths.
struct RowCellSpan {
    CellAddr cell = kAddrNone;
    CellAddr next = kAddrNone;   // the next cell of the segment handed over; none: the last
    uint16_t leftPart = 0;       // a cell left of the segment: its columns' width left of it
    uint16_t offset = 0;         // where the span starts in the line
    uint16_t span = 0;           // to the next cell's column or the segment's end
    uint16_t ownWidth = 0;       // the width of the cell's own column
    uint32_t attribute = 0;      // the cell's resolved attribute word
};
// The bytes an add-in's receiving routine reads, at these offsets.
constexpr uint16_t kRowSpanBytes = 26;

using RowNextRoutine = CellAddr (*)(CellAddr cell, int last, int first, void* context);
using RowReceiveRoutine = int32_t (*)(const RowCellSpan& span, void* context);

// Walks count columns of a row from the first column and sheet given as the
// high half of a CellAddr (column << 8 | sheet). The sheet's view is the
// one of the table the active pane uses. Answers the last receiving
// routine's answer, -1 when nothing was handed over.
int32_t RowTextWalk(uint16_t firstColumnAndSheet, int row, int count, RowNextRoutine next,
                    RowReceiveRoutine receive, void* context);
// The finder every caller passes: at the first column, that cell or the
// nearest label to its left that may run into the segment; elsewhere the
// next cell that is not empty. kAddrNone when none.
CellAddr RowNextCellStandard(CellAddr cell, int last, int first, void* context = nullptr);
// The nearest cell that is not empty in a visible column, from start
// towards the bound column (leftwards when the bound lies left of start).
// Only while a walk runs. kAddrNone when none.
CellAddr RowNextCell(CellAddr start, int bound, int first);

// Host service 454: the walk with an add-in's two routines (either may be
// 0: the standard finder; no receiver walks for nothing).
void RowWalkHostServiceInstall();
