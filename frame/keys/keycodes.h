// The program's key codes. A key event is 32 bits: the low word is the key
// code, the high word is nonzero only for a three-byte character of the
// internal set. Characters are their internal codes; named keys, Ctrl
// letters and Alt combinations sit in the ranges 0x18xx, 0x1Bxx and 0x1Cxx,
// whose first bytes also start two-byte internal characters, so a key can
// be written into a text (the macro recorder does) like any character.
#pragma once

#include <cstdint>

using KeyCode = uint16_t;
using KeyEvent = uint32_t;

// Named keys.
constexpr KeyCode kKeyHome = 0x1801;
constexpr KeyCode kKeyCtrlHome = 0x1802;
constexpr KeyCode kKeyEnd = 0x1803;
constexpr KeyCode kKeyUp = 0x1804;
constexpr KeyCode kKeyDown = 0x1805;
constexpr KeyCode kKeyLeft = 0x1806;
constexpr KeyCode kKeyRight = 0x1807;
constexpr KeyCode kKeyPageUp = 0x1808;
constexpr KeyCode kKeyPageDown = 0x1809;
constexpr KeyCode kKeyTab = 0x180C;
constexpr KeyCode kKeyWindow = 0x180D;        // F6
constexpr KeyCode kKeyCtrlPageUp = 0x180E;
constexpr KeyCode kKeyCtrlPageDown = 0x180F;
constexpr KeyCode kKeyBreak = 0x1810;         // Ctrl+Break
constexpr KeyCode kKeyEscape = 0x1811;
constexpr KeyCode kKeyEnter = 0x1812;
constexpr KeyCode kKeyInsert = 0x1813;
constexpr KeyCode kKeyDelete = 0x1814;
constexpr KeyCode kKeyBackspace = 0x1815;
constexpr KeyCode kKeyHelp = 0x1816;          // F1
constexpr KeyCode kKeyAbs = 0x1817;           // F4
constexpr KeyCode kKeyGoto = 0x1818;          // F5
constexpr KeyCode kKeyCalc = 0x1819;          // F9
constexpr KeyCode kKeyEdit = 0x181A;          // F2
constexpr KeyCode kKeyName = 0x181B;          // F3
constexpr KeyCode kKeyGraph = 0x181D;
constexpr KeyCode kKeyTable = 0x181E;         // F8
constexpr KeyCode kKeyQuery = 0x181F;         // F7
constexpr KeyCode kKeyCtrlEnd = 0x1822;
constexpr KeyCode kKeyEntryEnd = 0x1845;      // an entry ended by the edit line
constexpr KeyCode kKeyRefused = 0x1846;       // a key the edit line or composing refused
constexpr KeyCode kKeyPointAnchor = 0x184D;
constexpr KeyCode kKeyIgnored = 0x1887;
constexpr KeyCode kKeyPointRange = 0x1896;    // a range field's select button: point in the sheet
constexpr KeyCode kKeyCopy = 0x1899;          // Ctrl+C
constexpr KeyCode kKeyPaste = 0x189A;         // Ctrl+V
constexpr KeyCode kKeyCut = 0x189B;           // Ctrl+X

// Ctrl+A .. Ctrl+Z from the control characters 1-26.
constexpr KeyCode kKeyCtrlA = 0x1828;
constexpr KeyCode kKeyCtrlZ = 0x1841;
constexpr KeyCode kKeyCtrlBase = 0x1827;
// Alt with a letter or digit as the first combination since Alt went down,
// and every other Alt combination: base plus the virtual key.
constexpr KeyCode kKeyAltFirstBase = 0x1B00;
constexpr KeyCode kKeyAltBase = 0x1C00;
constexpr KeyCode kKeyCompose = 0x1C70;       // Alt+F1: starts composing, never queued
constexpr KeyCode kKeyStepToggle = 0x1C71;    // Alt+F2: macro single step on/off
constexpr KeyCode kKeyAltF4 = 0x1C73;

// Inside the translation: no code. Never queued.
constexpr KeyCode kKeyNoCode = 0xFFFE;

// Key-list entries: any character key; the default entry.
constexpr KeyCode kKeyListAnyChar = 0xFFFE;
constexpr KeyCode kKeyListDefault = 0xFFFF;

// A key that is typed as itself (a character, not a named key).
inline bool KeyIsCharacterCode(KeyEvent key) { return key != 0 && ((key >> 16) != 0 || (key & 0xFFFF) < 0x1800); }
