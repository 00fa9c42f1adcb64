// Rows that hold turned text. Printing fits a row to the fonts of its
// cells measured upright and marks the rows whose styles it cannot fit
// that way; a turned text needs the height of the box it takes once
// turned, which grows with its length. The display, which turns it, fits
// such rows after printing has: each grows to the tallest turned box of
// its cells, placed as the painter places it.
#pragma once

#include "base/addr.h"
#include "core/errcode.h"
#include "model/views/rowfit.h"
#include "platform/types.h"

// The height in points a cell's turned text needs in its row (its box and
// the air the painter keeps above and below it) at 100 %; 0 when the cell
// shows nothing turned. dc is any DC of the screen.
int TurnedTextRowPoints(HDC dc, CellAddr a);

// The model's row fit with the turned rows added: inner's fit, then every
// row of the range whose height follows its fonts and that holds turned
// text grows to the tallest of them (at most 255 points); a row never
// shrinks below what inner gave it.
ModelRowFit TurnedRowFit(const ModelRowFit& inner);

// After an entry into a cell: its row is fitted again when the cell's
// style asks for a fit of its own (a turned font, or the style's own-fit
// flag), as a new text changes the box a turned text takes.
ErrCode RowHeightsRefitForCell(const RangeRecord& range);
