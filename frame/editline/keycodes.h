// The key codes the worksheet window's edit line acts on. The key
// translation runs in front of the edit line: the window's key messages are
// queued as key codes and read back from the ring, and only the codes below
// reach the edit line; every other named key is the navigation's or nobody's.
#pragma once

#include <cstdint>

#include "frame/keys/keycodes.h"

using EditKey = KeyEvent;

// The text moves of the edit line and the keys that become them.
constexpr KeyCode kKeyFiveLeft = 0x180A;
constexpr KeyCode kKeyFiveRight = 0x180B;
constexpr KeyCode kKeyShiftTab = 0x1881;
constexpr KeyCode kKeyCtrlRight = 0x1890;
constexpr KeyCode kKeyCtrlLeft = 0x1891;
constexpr KeyCode kKeyShiftCtrlRight = 0x1892;
constexpr KeyCode kKeyShiftCtrlLeft = 0x1893;

inline bool EditKeyIsCharacter(EditKey k) { return k >= 0x20 && KeyIsCharacterCode(k); }

// True for a typed character (not a control character, not Delete), for
// the named keys the edit line edits, finishes or cancels an entry with,
// and for F4 while a reference is being pointed at.
bool EditKeyTaken(EditKey key);
