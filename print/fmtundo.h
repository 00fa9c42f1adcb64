// The formatting module's undo primitives: every change to the format layer
// saves what it overwrites as a record of the undo log before it is made
// (display/undo/fmtundo.h has the records and their replay). Nothing is
// recorded while recording is suppressed or the log does not record; the
// change itself still happens then.
//
// Bytes that lie in no place undo may write back into (memory the layer does
// not own) are not recorded: the saving routines answer 9491 (callers treat
// it as success) rather than keep an address that may not outlive the log.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/errcode.h"

// The module's undo buffer: a byte record holds at most its size less 5
// bytes, so longer saves go as several records. A size of 0 saves nothing.
constexpr uint16_t kFmtUndoBufferDefault = 512;
void FmtUndoBufferSizeSet(uint16_t bytes);
uint16_t FmtUndoBufferSize();
// The text of the message that tells the user undo was lost: a failed
// append reports it and answers the append's error.
constexpr int kFmtTextUndoLost = 4400;

// Zeroed block the layer may keep; an undo frees it again. Null when
// memory is exhausted (or the allocation could not be recorded).
void* FmtAllocUndoBlock(uint32_t bytes);
// Gives back a block of FmtAllocUndoBlock: while undo records it stays
// until the log lets go of it, so an undo may point at it again.
void FmtBlockGiveBack(void* block);
ErrCode FmtUndoSaveBytesAt(void* address, uint32_t n);
ErrCode FmtUndoRecordRaw(const uint8_t* record, uint16_t length);
// Puts the tag into the buffer's first byte and records the buffer.
ErrCode FmtUndoRecordTag(uint8_t* buffer, uint8_t tag, uint16_t length);
// Frees a block of FmtAllocUndoBlock and marks the layer changed (at once
// while nothing records, else when the undo log lets go of it).
void FmtFreeUndo(void* block);
// FmtFreeUndo for a block, answering next, so that chains can be walked.
void* FmtBlockFreeNext(void* block, void* next);
// Frees the block a field points to and clears the field with undo.
void FmtPtrFieldFree(void** field);
// Frees a chain of blocks linked through their first pointer whose head is
// *head, clearing the head first (with undo).
void FmtChainFree(void** head);
ErrCode FmtCopyUndoBytes(void* dest, const void* src, uint32_t n);
// FmtCopyUndoBytes only when the n bytes differ: equal bytes record nothing.
ErrCode FmtMemCopyIfDiffers(void* dest, const void* src, uint32_t n);
void* FmtSetPtrUndoField(void** field, void* value);
ErrCode FmtStrCopyIfDiffersField(char* field, size_t fieldBytes, const char* text);
// A record that restores count bytes of the view of the window showing
// file (offsets of the view record); 9324 for fields that are not
// recorded view fields.
ErrCode FmtUndoRecordViewData(int file, uint16_t offset, uint16_t count, const uint8_t* bytes);
// Saves numbered font n (0-7) of the current layer before a change.
ErrCode FmtFontUndoRecordFont(int n);
// Frees every set entry of a 256-entry pointer table (blocks of
// FmtAllocUndoBlock), clearing each with undo.
void FmtPtrTableFreeAll(void** table);
