// Row heights and column widths sized to their contents, the flags of a
// row's height word, and the column and row commands of the classic menus.
// Rows follow their fonts (FmtFitRowHeights in print.h); columns follow
// their widest text as the sheet window measures it. The module keeps two
// sets of sheets (those whose layout changed and those with a layout
// request pending) and one of columns whose width changed.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"

// ---- sheets and columns marked ----
// Marks the sheet's layout changed, re-places its drawn objects and
// schedules a redisplay.
void FmtSheetMarkChanged(int sheet);
bool FmtSheetChangedTest(int sheet);
void FmtSheetChangedClear(int sheet);
void FmtSheetLayoutRequestSet(int sheet);
bool FmtSheetLayoutRequestTest(int sheet);
void FmtSheetLayoutRequestClear(int sheet);
// A column whose width changed; setting one re-places the drawn objects of
// every sheet.
void FmtColumnWidthChangedSet(int column);
bool FmtColumnWidthChangedTest(int column);
void FmtColumnWidthChangedClear(int column);

// ---- rows ----
// The height word of a row of the current format-layer sheet becomes bits
// OR (old word AND NOT mask): height in the low byte, 0x4000 a page break
// before the row, 0x8000 an explicit height. 9313 for a row above 8191 or
// without a current sheet; a failure to store is also reported.
ErrCode FmtRowHeightFlagsSet(int row, uint16_t bits, uint16_t mask);
// Every row of the range fitted (mode 0), and one row of the current sheet.
ErrCode FmtFitRowHeightsAll(const RangeRecord& range);
ErrCode FmtFitRowHeightsRow(int row);

// ---- columns ----
// The width in characters that the entries of a column in rows
// firstRow..lastRow need, as the sheet window measures and shows them;
// -1 when no cell there shows anything or there is no window to measure on.
// Cells in the hidden format and cells whose style keeps its width are not
// counted.
int FmtColumnContentWidth(int sheet, int column, int firstRow, int lastRow);
// Sets each column of the range (with flag only the visible ones) to the
// width its entries in the range's rows need; a column without entries
// keeps its width.
ErrCode FmtFitColumnWidths(const RangeRecord& range, bool visibleOnly);
ErrCode FmtFitColumnWidth(int column);

// ---- the classic column and row commands (current format-layer sheet) ----
ErrCode FmtColumnHide(int column);
ErrCode FmtColumnShow(int column);
// width 0 puts the column back to the sheet's default width.
ErrCode FmtColumnWidthSet(int column, int width);
// Over every column of every range of the current selection.
ErrCode FmtSelColumnsWidth(int width);
ErrCode FmtSelColumnsHide();
// Over every row of every range of the current selection.
ErrCode FmtSelRowsFlags(uint16_t bits, uint16_t mask);
