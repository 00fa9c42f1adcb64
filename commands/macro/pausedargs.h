// The arguments a macro gave a dialog command, kept while the macro waits
// on that command's dialog. The dialog's fields read them instead of the
// program's own state, so the dialog opens with what the macro asked for
// and its handlers carry the command out with those values. The argument
// block itself is reused by the next command, so the kept copy owns its
// texts. One copy at a time: the next dialog command or the macro's end
// frees it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/errcode.h"

// Copies the current command's parsed arguments for command `command`,
// freeing the previous copy. 0 or 9218.
ErrCode MacroDialogArgsSave(uint16_t command);
void MacroDialogArgsFree();
// The kept copy as the object a paused macro waits on; null when none.
void* MacroDialogArgsObject();

// The command whose dialog a paused macro waits on; 0 when no macro is
// paused on a dialog.
uint16_t MacroPausedCommand();
// 1 when a macro is paused (on a dialog or at the edit line): *command is
// the paused command's id, *notPlain 0 for a plain dialog pause, else 1.
int MacroPauseInfo(uint16_t* command, uint16_t* notPlain);

// Argument n (1-based) of the paused dialog command: 1 when it was given.
int MacroPausedArgPresent(int n);
// Argument n as the dialog's field wants it: 1 when written, 0 for n = 0,
// n above the count or an omitted argument. A keyword writes its index as
// a 16-bit word; a text is copied; ERR, NA and numbers are written in
// General format, a range as its address. The sort command's key number
// (3992, argument 1) writes its value less one as a word, the position of
// the key in the dialog's list.
int MacroPausedArgText(int n, char* buffer, size_t size);
