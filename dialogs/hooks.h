// What the toolkit asks of the subsystems above it (the key translator and
// edit line of the frame layer, the command glue and macro run time, the
// display's beeps and cursors). app/ installs the table at start-up; every
// slot left null has a quiet answer, so the toolkit runs alone in tests.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct DlgWindowRecord;
using DlgMethodProc = int32_t (*)(DlgWindowRecord* record, uint16_t method, uint32_t a1, uint32_t a2);

struct DlgHooks {
    // Keyboard (frame layer): next translated key of the key buffer (0: none);
    // queue a key; translate a window key message (answers the key produced,
    // 0 none); make a key the edit line's pending key; is an escape pending.
    uint32_t (*keyNext)() = nullptr;
    void (*keyQueue)(uint16_t key, uint16_t notify) = nullptr;
    uint32_t (*keyMsgTranslate)(UINT message, WPARAM wParam, LPARAM lParam) = nullptr;
    void (*keyToPending)(uint32_t key) = nullptr;
    int (*escapePending)() = nullptr;
    // The character a key below 6145 produces, 0 when none (command glue).
    uint16_t (*keyText)(uint32_t key) = nullptr;
    // Classic text menu (command glue): active, and its first-key flag.
    int (*classicMenuActive)() = nullptr;
    int (*classicMenuFirstKey)() = nullptr;
    void (*classicMenuFirstKeySet)() = nullptr;
    // The control-panel edit line has suppressed yields / its nesting guard.
    int (*editLineNoYield)() = nullptr;
    int (*editLineNesting)() = nullptr;
    // Macro run time: running, its state word, paused plainly.
    int (*macroActive)() = nullptr;
    uint16_t (*macroState)() = nullptr;
    int (*macroPausedPlain)() = nullptr;
    // Display: the default beep, the mouse cursor kind, a pending panel error.
    void (*beep)() = nullptr;
    void (*cursorSetKind)(uint16_t kind) = nullptr;
    void (*panelErrorShow)() = nullptr;
    // Help for a topic of the open dialog.
    void (*helpShow)(uint16_t topic) = nullptr;
    // The worksheet kind's method procedure (command glue).
    DlgMethodProc worksheetMethod = nullptr;
    // The error box for a window record: nonzero when the user chose to stop.
    int (*errorBox)(DlgWindowRecord* record) = nullptr;
    // Evaluation of an edit control's text in place (F9): the internal-set
    // text in a buffer of `size` bytes, the caret's byte offset in it; the
    // buffer receives the text of the value. Nonzero when the text cannot be
    // evaluated or its value does not fit.
    int (*entryEvaluate)(char* buffer, uint16_t size, uint16_t caret) = nullptr;
};

void DlgHooksSet(const DlgHooks& hooks);
const DlgHooks& DlgHooksGet();
