// The interaction mode around a macro step. A step may run a command in
// the middle of whatever the user's interaction was doing (an entry half
// typed, a prompt on the panel line): before it the mode is put at ready,
// with a cell-pointer handler in place so the step's moves show even on a
// frozen panel, and with the caret shown; after it the mode, the mouse
// cursor kind and the caret come back as they were.
#pragma once

void InteractionModeSuspend();
// Nothing while the cursor kind is 7 (a busy wait): what was saved is kept
// for the resume after the next step, which then brings it back.
void InteractionModeResume();
// Tests: nothing suspended.
void InteractionModeStateReset();
