// The text options dialog: how the next text file is read (split at a
// separator, by the columns of its layout, or a whole line to a cell) and
// the character set it is written in. It edits the one record of text
// import options: OK fixes what it shows for the program run, Cancel puts
// options not yet fixed back to automatic detection.
//
// The sets offered are those the configuration's "Text Import" section
// names (keys of resource text 11778 followed by 1, 2, ...), looked up in
// the resource library's table of character sets (type 400, id 4100:
// entries {u16 list text, i16 set, name NUL-terminated}, ended by set 0).
//
// It opens over the middle of the frame, light grey with white fields and
// lists, and answers help with its own context (F1 opens help on it).
#pragma once

#include "platform/win.h"

// Runs the dialog over `owner`: 1 when it ended with OK, 2 with Cancel.
int TextOptionsDialogRun(HWND owner);
