// What the in-cell edit window needs of the sheet display: the columns the
// pane shows, so that the window can spread over whole neighbours, and the
// look of the edited cell (font, colours and the side its text keeps to),
// so that typing shows the text as the cell will.
#pragma once

#include "frame/panel/panel.h"
#include "platform/types.h"

// The look of the cell an entry is typed into (the pointer's cell, or the
// cell the entry began in while a formula points elsewhere) as the current
// window's first pane shows it; false when that pane is not the given one
// or the cell is not in sight.
bool InCellLookGet(HWND pane, PanelCellLook* look);
