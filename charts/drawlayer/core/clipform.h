// The private clipboard form of drawn objects: the selected objects of a
// sheet, with their graphics and texts, as the companion file's records in
// the shared memory stream. A copy writes them; a paste makes them again on
// top of a sheet's list, renumbered, selected alone and moved to the paste
// position. What carries the stream to and from the clipboard is the
// caller's.
#pragma once

#include "base/addr.h"
#include "core/errcode.h"

// The selected objects of the sheet into the stream: 0, 1 when none is
// selected, 9218 when memory is exhausted.
ErrCode DrawLayerCopySelected(int sheet);
// The stream's objects onto the cell's sheet, their top-left corner in that
// cell: 0 and *count the objects made, 1 when the stream holds none (or is
// damaged: nothing is made), 9218 when memory is exhausted. The layer is
// redrawn.
ErrCode DrawLayerPasteAt(CellAddr at, int* count);
