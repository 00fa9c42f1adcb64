// Small services through which the dialog toolkit, the control panel and
// the keyboard layer reach the sheet without knowing it: the protection of
// the cell at the cell pointer, storing an entry typed in the control
// panel's edit line, undo from the menu, counting and copying characters of
// the internal set. (Running a macro by name is the macro run time's.)
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "platform/types.h"

// 9284 when the cell at the cell pointer is protected, else 0.
ErrCode CellPointerProtected();
// Stores a finished entry into the cell at the cell pointer: 0, or the
// error (a text that looked like a formula and did not compile gives 9296
// with *errorPos where the compiler stopped; otherwise *errorPos is -1).
// On success the pointer moves as the key that finished the entry asks.
ErrCode PanelEntryStore(const char* text, int16_t* errorPos);
// 0 when undo can run (the log is on and holds a unit), else 9491.
ErrCode UndoAvailable();
// Undoes the last command when undo is available and no macro is active;
// otherwise nothing happens and nothing is shown.
void UndoFromMenu(uint32_t argument);
// The toolkit's command layer brackets its own commands: no undo unit of
// the interaction's own while the value is set.
void ToolkitUndoUnitFlag(uint16_t value);
uint16_t ToolkitUndoUnitFlagGet();

// A key's internal character (lead byte, when not 0, and character byte)
// in the Windows set, into the caller's buffer: the length written.
struct KeyCharRecord {
    uint16_t size;
    char* buffer;
    uint8_t lead;
    uint8_t character;
};
uint16_t KeyCharToHost(const KeyCharRecord* record);
// Moves the cursor over count internal characters; the bytes stepped.
int TextSkipChars(const char** cursor, int count);
// Skips `skip` characters, then copies `count` characters (at most limit - 1
// bytes when a limit is given) and ends them with a zero: the length.
int TextCharsCopy(const char* text, int skip, int count, char* out, int limit);
// The internal character code at the start of the text.
uint32_t TextFirstCharCode(const char* text);
void WindowDestroyIfAny(HWND window);
