// Undo of what the byte journal of an object cannot hold: the shape of a
// sheet's list (which objects, in which order, which group holds which
// members, their states), and an object's text and macro blocks. A command
// records the list before it reorders, groups, ungroups, duplicates or
// deletes; objects it takes out are kept until the undo log lets go of the
// command, so an undo puts the very same objects back. Objects made after
// the record and still in the list when it is replayed are freed then.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/errcode.h"
#include "display/objects/objects.h"

constexpr uint16_t kUndoTypeDrawList = 101;
constexpr uint16_t kUndoTypeDrawText = 102;
constexpr int16_t kUndoReleaseDrawObject = -73;

// Registers the replay and release routines with the undo log.
void EditUndoRegister();
// Records the list's shape (nothing while undo does not record); 9218 when
// the record cannot be made, and the caller changes nothing then.
ErrCode EditUndoLayerSnapshot(SheetObjectHeader* list);
// An object taken out of its list: freed when the undo log lets go of the
// command (at once when undo does not record).
void EditUndoDeferFree(DrawObject* obj);
// A text object's text or a button's macro replaced, undoably; 9218 (and
// nothing changed) when memory is exhausted.
ErrCode EditUndoTextSet(DrawObject* obj, const char* text);
ErrCode EditUndoMacroSet(DrawObject* obj, const char* macro, uint16_t length);
// Bytes of an object's field outside its journalled part, recorded before
// they change.
void EditUndoBytes(DrawObject* obj, void* field, size_t n);
