// Saved view states: a command that lets the user point around the sheets
// (a range prompt, range input, a dialog's range box) keeps where the
// window stood first, and puts the panes and the cell pointer back when it
// ends, whatever the pointing did in between.
#pragma once

#include <cstdint>

#include "base/addr.h"

// Keeps the pane positions of the active window and the cell the command
// started on (the cell pointer). Always -1, as the host service answers.
int ViewStateSave();
// True while a saved state waits.
bool ViewStateSaved();
// The cell the saved state started on (kAddrNone when none).
CellAddr ViewStateSavedCell();
// Leaves point display and puts the panes back as saved (the state stays
// saved); 0, or 1 when no window shows the saved file any more.
int ViewStateReset();
// ViewStateReset, then the pointer back on the saved cell, and the saved
// state is used up.
int ViewStateReturn();
// Forgets the saved state (a new session, tests).
void ViewStateForget();
