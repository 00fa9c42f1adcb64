// The worksheet window kind's method: what the dialog toolkit asks of the
// command glue while a worksheet window is current (the tool kinds pass
// their calls on to it). A bound menu command's dialog command (method 1)
// and a dialog page's command entry (method 3) become the frame method's
// menu and dialog actions; macro text built from a page's or a menu
// command's template (methods 17 and 18) runs as a text macro; the pages
// the worksheet opens itself (Go To) are read as they close.
#pragma once

#include <cstdint>

struct DlgWindowRecord;

int32_t WorksheetKindMethod(DlgWindowRecord* record, uint16_t method, uint32_t a1, uint32_t a2);

// Runs macro text handed over by a command action: zero-terminated lines
// ended by an empty one, `length` bytes before the two final zeros. The text
// is copied. Keyword tokens run as their commands; keystroke codes of the
// classic text menus have no menus to reach and are refused (the error is
// shown). Answers 0 (the toolkit's hook form, page or menu command unused).
int16_t KindMacroTextRun(DlgWindowRecord* record, const char* lines, uint16_t length, uint32_t page,
                         uint16_t menuCommand);
// Whether a line list holds a keystroke code of the classic menus (ESC and
// one byte) rather than only keyword tokens (ESC and two bytes, the first
// with bit 0x80 set).
bool MacroTextHasKeystrokes(const char* lines, uint16_t length);

// Forgets what a program run left (the resource text handed out last).
void KindMethodReset();
