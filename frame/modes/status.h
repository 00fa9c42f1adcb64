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
// Slot n gets a code or a text without the error indicator.
void StatusErrorShow(ErrCode code, int n);
void StatusTextShow(int n, const char* text, bool owned);
// The line the next message carries under it: a message id
// (kStatusPanelLineNone or 0: none) or a null-terminated list of texts,
// which is copied (owned: the texts and the list are freed here).
constexpr uint16_t kStatusPanelLineNone = 0xFFFE;
void StatusPanelLineSet(uint16_t id);
void StatusPanelLineList(const char* const* texts, bool owned);
// The line the shown message carries; false when it carries none.
bool StatusPanelLineText(char* out, size_t size);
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
