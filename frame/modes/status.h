// The status message slots and the prompt line. Several parts of the
// program may want a message shown at once, so messages go into four
// numbered slots and the first used one is shown; the prompt line says what
// the current prompt asks for. The control panel reads both when it paints.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/errcode.h"

constexpr int kStatusSlots = 4;
// Flags of PromptLineSet.
constexpr uint16_t kPromptLineText = 0x1000;
constexpr uint16_t kPromptLineId = 0x2000;
constexpr uint16_t kPromptLineOwned = 0x4000;

// Slot n gets a message code (nonzero) or else a text; an owned text is
// freed when the slot is cleared.
void StatusMessageSet(int n, ErrCode code, bool owned, const char* text);
// Slot 0 with the error indicator (the previous one is kept).
void StatusMessageShowCode(ErrCode code);
void StatusMessageBusy(const char* text, bool owned);
// Back to the kept indicator, slot 0 cleared.
void StatusMessageRestore();
void StatusMessageClear(int n);
void StatusMessageRefresh();
// A message id (flag 0x2000) or a text (0x1000; 0x4000 the line owns it);
// neither keeps the current prompt line. Id 0 clears it.
void PromptLineSet(uint16_t id, const char* text, uint16_t flags);

// What the panel shows beside the entry: the first used slot's message
// (*isMessage true) or the prompt line; false when there is neither. The
// text is in the internal character set.
bool StatusLineText(char* out, size_t size, bool* isMessage);
// The shown code of the first used slot, 0 when none holds a code.
ErrCode StatusShownCode();
// Something the panel shows changed.
void StatusChanged();

void StatusReset();
