// Playing a macro. The interaction engine reads every key through the key
// dispatch, which asks the interpreter for its next key while a macro
// plays; the pump runs the engine until the macro ends, waits for the user
// or has run its share of steps.
#pragma once

#include <cstdint>

// Runs the macro until it ends, waits for the user or has run maxSteps
// engine steps; 1 when it still runs.
int MacroPlay(int maxSteps = 100000);
// The interpreter's Ctrl+letter entry for the key dispatch: 0 when started.
uint16_t MacroStartForLetter(uint16_t letter);
// Plays the started macro once the message loop runs again (when the
// start came from inside a key's handling).
void MacroPlaySoon();
void MacroPlayReset();
