// The navigation keys of a worksheet window: each key becomes its pointer
// move, repeated as often as the key repeats.
#pragma once

#include <cstdint>

#include "platform/types.h"

// True when the key is a navigation key and its move ran (a refused move
// asks for the deferred beep). Scroll lock is read from the keyboard first.
bool PointerKeyDown(UINT virtualKey, bool ctrl, bool shift, int repeat);
// The same for a key code of the key translation (the arrows, Tab, the page
// keys, Home and End with their Ctrl and Shift forms), count times. The
// Enter keys move nothing and answer true. False for any other code.
bool PointerKeyCodeMove(uint16_t key, uint32_t count);
