// How wide a column must be to show all its entries whole. Measured as the
// painter draws them: each cell's text in its own font at the pane's
// scale, a number in full rather than as the asterisks or the shortened
// General text a narrow column would show.
#pragma once

#include "core/errcode.h"
#include "display/paint/geometry.h"
#include "platform/types.h"

// The width in characters that shows every entry of a column on the
// geometry's sheet, at most the widest a column can be; 0 when the column
// holds no entry. dc is any DC of the sheet window.
int ColumnWidestChars(HDC dc, const PaneGeometry& g, int column);

// Fits columns first..last of sheets firstSheet..lastSheet to their widest
// entries as the active window shows them (a column without entries and a
// hidden one keep their width): the column fit of the macros. 0, or the
// error of setting a width.
ErrCode ColumnsFitWidest(int firstSheet, int lastSheet, int firstColumn, int lastColumn);
