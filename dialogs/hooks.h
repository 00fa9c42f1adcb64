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

    // ---- Command actions (dialogs/commands/) ----
    // The command glue runs macro text as a command sequence: `lines` are
    // zero-terminated lines ended by an empty one (`length` bytes before the
    // two final zeros), from a dialog page (far) or, with page 0, from a bound
    // menu command. The glue copies what it keeps. 0, or a negative error.
    int16_t (*macroRunText)(DlgWindowRecord* record, const char* lines, uint16_t length, uint32_t page,
                            uint16_t menuCommand) = nullptr;
    // The recorder: insert lines into the transcript (null lines: the running
    // command's recording is complete); take back what it recorded since its
    // pending mark; recording suspended.
    int16_t (*transcriptInsert)(const char* lines, uint16_t length, int single, int insert) = nullptr;
    void (*transcriptTakeBack)() = nullptr;
    int (*recordSuspended)() = nullptr;
    // A command sequence of the glue is running; a macro waits on an object.
    int (*inGlueCommand)() = nullptr;
    int (*macroPausedOnObject)() = nullptr;
    // The range pointed at while a dialog was up: settle it (release only, or
    // make it the selection), record it as macro text; 0 when none is held.
    int16_t (*heldRangeSettle)(int releaseOnly) = nullptr;
    int16_t (*heldRangeRecord)() = nullptr;
    // Refill list binding `binding` of a page (far).
    void (*listBindingRefill)(uint32_t page, uint8_t binding) = nullptr;
    // A list control's choice changed to `item`: the property it is bound
    // to takes it, and the lists that follow that list are loaded again.
    int16_t (*listValueSet)(uint32_t control, uint16_t item) = nullptr;
    // Fill a page (far) that is opening from the program's state; *key
    // receives a key the page starts with once shown, or 0. 0, or an error.
    int16_t (*pageFill)(uint32_t page, uint16_t* key) = nullptr;
    // Texts for templates: the window mode's property text, the active chart
    // object's name (null: none), and the keyword texts of a font's
    // pitch-and-family and character set joined by ';' into `out`.
    const char* (*modePropertyText)() = nullptr;
    const char* (*chartActiveName)() = nullptr;
    int (*fontFamilyCharsetText)(uint8_t pitchFamily, uint8_t charset, char* out, uint16_t size) = nullptr;
    // ---- end of command actions ----
};

void DlgHooksSet(const DlgHooks& hooks);
const DlgHooks& DlgHooksGet();
