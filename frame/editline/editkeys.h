// The editing keys: what each key code does to an edit record, and the
// worksheet window's edit line driven by key codes, which the window reads
// from the key translation's ring. Kept apart from editline.h, which the
// entry's services and its readers need without the key codes.
#pragma once

#include "frame/editline/editline.h"
#include "frame/editline/keycodes.h"

// Overwrite mode (the insert key flips it; a return to ready clears it).
bool EditOverwrite();
void EditOverwriteSet(bool on);

// Applies one key to the record: 0 when it was used, kKeyRefused when it
// was refused, or the key itself (or Escape, when a first entry lost its
// last character) when the caller must act on it.
EditKey EditApplyKey(EditRecord& r, EditKey key);
EditKey EditInsertChar(EditRecord& r, EditKey code);
EditKey EditDeleteChar(EditRecord& r, EditKey key);
EditKey EditCommandKey(EditRecord& r, EditKey key);
// Cursor moves of editing mode; false when the key is no move.
bool EditMoveKey(EditRecord& r, EditKey key);
// Where the cursor goes on the row above (-1) or below (1) as the panel
// lays the record's text out: the byte offset, -1 when the text has no
// rows there to move on (the key is not used), -2 when there is no row in
// that direction (dropped while editing).
using EditRowPosition = int (*)(const EditRecord& r, int direction);
void EditRowPositionSet(EditRowPosition routine);

// One key code for the worksheet window's edit line (a code EditKeyTaken
// accepts).
EditLineAnswer EditLineKey(EditKey key);
