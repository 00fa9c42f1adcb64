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
    uint32_t attribute = 0;      // the cell's attribute word, its named style resolved
    uint16_t sheetTextSet = 0;   // 1 when the sheet has a text setting for values
    const char* sheetText = nullptr;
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

// The render view's widths (it becomes the current view): the view of the
// sheet the active pane shows, from the table that pane uses.
const uint8_t* RenderViewWidths();

// ---- narrow-column view and frame texts ----
// Host service 119: 1 while every column shows 2 characters wide.
int NarrowViewQuery();
// Host service 405: the one-character mark of a span's cell kind (a blank
// for a cell left of the segment or of another kind) and a 0 byte.
constexpr char kNarrowMarkLabel = '"';
constexpr char kNarrowMarkNumber = '#';
constexpr char kNarrowMarkFormula = '+';
void NarrowViewMark(char* out, const RowCellSpan& span);
// The 1-based row number of a 0-based row; its length.
int RowNumberText(int row, char* out);
// A blank, the sheet's letters within its file and ':'; answers the count
// of the blank and the letters (not the ':').
int SheetPrefixText(int sheet, char* out);
// The letters of a column or of a sheet counted within its file: A to Z,
// then two letters.
int LettersText(int number, char* out);
// A heading line of column letters for count columns from first, laid out
// over width characters of out (blanks where nothing shows); the
// characters used.
int ColumnLettersLine(int sheet, int first, int count, char* out, int width);
void FrameTextsHostServicesInstall();

// Host service 454: the walk with an add-in's two routines (either may be
// 0: the standard finder; no receiver walks for nothing).
void RowWalkHostServiceInstall();
