// Page breaks as the print job and the sheet display see them. Two lists,
// one of rows and one of columns, each ordered by sheet and then position,
// hold every break: the forced ones the user set (a row's page-break flag,
// a column's bit in the sheet's layer record) and those pagination finds
// for the print areas of each file: page starts, and the starts and ends
// of the areas. A row break applies to a span of columns and a column break
// to a span of rows, so that print areas side by side keep their own pages.
//
// Pagination works on the file's page set-up as the printer sees it; when
// the set-up asks for compression it first measures at the smallest scale
// (15 per cent) and then chooses the scale that makes the print fit, stored
// in the layer's page set-up.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"

enum FmtBreakKind : uint16_t {
    kBreakPageStart = 0,   // the first print area's start, and each new page
    kBreakForced = 1,      // set by the user
    kBreakArea = 2,        // a later area's start, or the row after an area
};
constexpr uint8_t kBreakAllAreas = 0xFF;

struct FmtPageBreak {
    FmtPageBreak* next = nullptr;
    uint16_t kind = kBreakPageStart;
    uint16_t page = 0;
    uint8_t sheet = 0;
    uint8_t area = kBreakAllAreas;   // print-area index
    uint16_t position = 0;           // row (0-8192) or column (0-256)
    uint16_t first = 0;              // the span: columns of a row break, rows of a column break
    uint16_t last = 0;
};

struct FmtBreakList {
    FmtPageBreak* head = nullptr;
};
FmtBreakList* FmtRowBreaks();
FmtBreakList* FmtColumnBreaks();

// Inserts a break of the current format-layer sheet and print area (the
// span: everything for a forced break, else the current area's columns for
// a row break or rows for a column break). An entry with the same area,
// position and span takes kind 0 and its page number when the new one is a
// page start, and stays as it is otherwise. 9218 when memory is short.
ErrCode FmtPageBreakAdd(FmtBreakList* list, bool columnList, int position, int kind, int page);
// The next entry of sheet after `after` (null: from the start) whose
// position lies in from..to and whose span meets spanFirst..spanLast.
const FmtPageBreak* FmtPageBreakFind(const FmtBreakList* list, int sheet, int from, int to, int spanFirst,
                                     int spanLast, const FmtPageBreak* after = nullptr);
// The break mark of a cell for the screen: from the row list 1 shifted
// left by the kind of the break before the row, ORed with 1 (a page start)
// or 2 (another kind) from the column list; 0 when none.
int FmtPageBreakMark(int sheet, int row, int column);
void FmtPageBreakListsFree();
// The print-area index new entries get (kBreakAllAreas outside
// pagination); while it is not kBreakAllAreas the screen's marks pass over
// area breaks.
void FmtPageBreakAreaSet(int index);

// Recomputes the page breaks of a file's print areas; 9620 (and no breaks
// for the file) when the margins leave no room on the paper.
ErrCode FmtRepaginateSheet(int file);
// Frees both lists, adds every sheet's forced breaks and paginates every
// file; the first error of a file (its breaks stay empty).
// (The display reaches it as FmtRepaginateAll through the module services.)
ErrCode FmtPaginateAll();
// -1 repaginates everything; a column 0-255 sets its forced break on the
// current format-layer sheet (with undo).
ErrCode FmtColumnBreakSet(int column);
// Pages across x pages down of a file's layer, in 32 bits.
int32_t FmtPageTotal(int file);

// What the display and the print job ask.
// The display's break mark of a cell (FmtPageBreakMark).
int PrintBreakKind(CellAddr cell);
// A page or forced break before the row (in the span of the column), or
// before the column (in the span of the row). Area breaks do not start pages:
// later areas follow on the page while they fit.
bool PrintRowBreakBefore(int sheet, int row, int column);
bool PrintColumnBreakBefore(int sheet, int column, int row);
// Recomputes every sheet's page breaks.
void PrintRepaginateAll();
// Hands every break of sheet that falls into rows firstRow..lastRow (row
// breaks) or columns firstColumn..lastColumn (column breaks) and meets the
// other span to the callback: vertical for a column break, its position
// and its span clipped to the window.
void PrintPageBreaksWalk(int sheet, int firstRow, int lastRow, int firstColumn, int lastColumn,
                         void (*line)(void* context, bool vertical, int position, int first, int last),
                         void* context);
