// The view undo record (undo log type 4): its first word is a subtype that
// selects the replay, the rest is the subtype's data. The column layout and
// the sheet views each register the subtypes they write.
#pragma once

#include <cstdint>

#include "core/errcode.h"

constexpr uint16_t kUndoView = 4;

using ViewUndoReplay = void (*)(const uint8_t* data, uint16_t size);
// Registers a subtype's replay (0..31) and, once, the record type itself.
void ViewUndoSubtypeSet(uint16_t subtype, ViewUndoReplay replay);
// Writes a record of a subtype: 0, or 9218 (the log refused).
ErrCode ViewUndoRecord(uint16_t subtype, const void* data, uint16_t size);
