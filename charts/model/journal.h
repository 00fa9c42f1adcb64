// Undo of chart changes: every change to a chart record is journalled
// (undo type 2) before it is made, and replayed by the undo log.
#pragma once

#include <cstdint>

#include "core/errcode.h"

// A kind-12 record with the n bytes now at p (n at most 1,038).
ErrCode ChartJournalBytes(const void* p, uint32_t n);
// A zero-filled pooled block (owner tag 39) whose allocation undo frees.
ErrCode ChartBlockAlloc(uint32_t size, uint8_t** out);
// Journals n bytes of a chart record at offset (n at most 492); n = 0 only
// marks which chart the records before it belong to.
ErrCode ChartJournalField(uint8_t* chart, uint32_t offset, uint32_t n);
// A sub-record stream as one record, marked as the current chart's.
ErrCode ChartJournalOps(const uint8_t* bytes, uint32_t length);
// The undo log's handler of type-2 records.
ErrCode ChartUndoReplay(const uint8_t* record, uint32_t length);
// Re-establishes the current chart after an undo command.
void ChartCurrentAfterUndo();
