// The navigation keys of a worksheet window: each key becomes its pointer
// move, repeated as often as the key repeats.
#pragma once

#include "platform/types.h"

// True when the key is a navigation key and its move ran (a refused move
// asks for the deferred beep). Scroll lock is read from the keyboard first.
bool PointerKeyDown(UINT virtualKey, bool ctrl, bool shift, int repeat);
