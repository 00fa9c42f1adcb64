// How wide a column must be to show all its entries whole. Measured as the
// painter draws them: each cell's text in its own font at the pane's
// scale, a number in full rather than as the asterisks or the shortened
// General text a narrow column would show.
#pragma once

#include "display/paint/geometry.h"
#include "platform/types.h"

// The width in characters that shows every entry of a column on the
// geometry's sheet, at most the widest a column can be; 0 when the column
// holds no entry. dc is any DC of the sheet window.
int ColumnWidestChars(HDC dc, const PaneGeometry& g, int column);
