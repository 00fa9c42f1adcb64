// The clipboard of the worksheet: cut, copy, paste and clear of cell
// ranges, queued by the commands and carried out later by task 3 of the
// scheduler, so that a transfer never cuts into a half-done command.
//
// A copy puts the range on the system clipboard as text (cells separated
// by tabs, rows ended by CR LF, in the Windows character set) and keeps a
// record of its own: the source range, a marker format on the clipboard
// that says the text is ours, and a fingerprint of the source cells. While
// the marker is there and the source still matches its fingerprint, a
// paste inside the program copies the cells themselves (formulas re-based,
// attributes carried); a cut pasted so moves them, and references follow.
// Otherwise a paste reads the clipboard text as typed entries.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "commands/bodies/clipcmds.h"   // modes, parts, capabilities
#include "core/errcode.h"

// What the target (null: the window's selection) allows.
uint16_t LinkTargetCaps(const RangeRecord* target);
// The same for the menus: the selection's capabilities.
uint16_t LinkSelectionCaps();

// Queues a copy, cut (parts with kClipPartCut) or paste. The target is the
// source of a copy; for a paste its first cell, or with selectionGiven a
// block the clipboard's cells repeat over. 9548 a format that is not
// accepted, 9549 nothing to paste, 9361 objects into a locked file, 9284 a
// protected destination or cut source, 9218 memory.
ErrCode ClipTransferQueue(const RangeRecord& target, uint16_t mode, uint16_t parts, uint16_t second,
                          int selectionGiven, const char* format, int rangeGiven);
// Queues the clear of a range with the operation word. 9284 protected
// cells, 9361 formats of a locked file.
ErrCode ClipRequestQueue(const RangeRecord& range, uint16_t operation, uint16_t option1, uint16_t option2);

// Task 3: runs the queued requests in order; the first error stops the run
// and is reported as the pending command error.
void ClipQueueRun();
bool ClipQueueEmpty();
// The error of the last request that failed (0 after a clean run).
ErrCode ClipLastRunError();

// The program's own copy is on the clipboard and its source unchanged.
bool ClipOwnCopyLive();
// The file's cells can no longer be pasted as cells (-1: any file's).
void ClipSourceFileClosed(int file);
void ClipReset();
