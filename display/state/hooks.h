// What the display asks of subsystems above it: the program's wiring fills
// this one table at start-up. An empty slot does nothing (the status bar
// shows nothing).
#pragma once

#include <cstdint>

struct DisplayHooks {
    // Shows (on) or drops a status-bar indicator with its two option words.
    void (*statusIndicatorSet)(int id, bool on, int option1, int option2) = nullptr;
};
void DisplayHooksSet(const DisplayHooks& hooks);
const DisplayHooks& DisplayHooksGet();
