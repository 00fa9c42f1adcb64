// The small adapter that turns a worksheet window's key-down and character
// messages into the program's key codes for the edit line, until the key
// translation and dispatch run in front of it; then only the two routines
// below go away.
#pragma once

#include <cstdint>

#include "frame/keys/keycodes.h"
#include "platform/types.h"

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

// The code of a key-down, or 0 when the edit line has none for it (the
// key then gives nothing, or only its following character does).
EditKey EditKeyFromVirtual(UINT virtualKey, bool ctrl, bool shift);
// The code of a typed character of the Windows character set; 0 for the
// control characters, which their key-downs already gave.
EditKey EditKeyFromChar(uint8_t ch);
