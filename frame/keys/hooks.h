// What the key translation and the key dispatch ask of the layers above the
// frame controls (sheet display, dialog toolkit, macro run time, recorder)
// and of the frame's own edit line and mode engine, which are built after
// the keys. app/ installs the table at start-up; a null slot has a quiet
// answer (no hook key, no macro, nothing recorded), so the keys run alone
// in tests.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "frame/keys/keycodes.h"

struct KeySourceRecord;
struct KeyListSlot;

struct KeyHooks {
    // ---- Sheet display ----
    // The default beep (MessageBeep when null).
    void (*beep)() = nullptr;
    // The prompt line's alert word, set with every refusal beep.
    void (*alertSet)() = nullptr;
    // A key stopped repeating: when the display's deferred-indicator flag is
    // 0 it sets it and refreshes the selection indicator it held back.
    void (*repeatEnded)() = nullptr;
    // A key read for a record: the entry flags and the record's indicator
    // request go to the indicators.
    void (*indicatorShow)(uint8_t entryFlags, uint16_t request) = nullptr;
    // Indicator id on (1) or off (0), and an update of the view at once
    // (the single-step key shows its indicator through them).
    void (*indicatorSet)(uint16_t id, int on) = nullptr;
    void (*viewUpdateNow)() = nullptr;
    uint16_t (*cursorKind)() = nullptr;           // mouse-cursor kind
    int (*drawnObjectsSelected)() = nullptr;

    // ---- Dialog toolkit ----
    // Its own answer to a raw key read (event 283): 1 when it put a key in *slot.
    uint16_t (*toolkitKeyRead)(KeyEvent* slot) = nullptr;
    // A key was read (after events 284 and 285).
    void (*toolkitKeyNotify)(KeyEvent key) = nullptr;
    // The current window takes Ctrl+letter macros (bit 1 of its root flags);
    // a macro may be started now.
    int (*toolkitCtrlMacrosTaken)() = nullptr;
    int (*toolkitCanStartMacro)() = nullptr;

    // ---- Formatting module's key filters (sheet display) ----
    // Before a raw read, also asked for the repeat count of a movement key:
    // 1 when it put a key of its own queue in *slot.
    uint16_t (*hostKeyRead)(KeyEvent* slot) = nullptr;
    // A key just read (from the ring or a hook): it may change *key.
    void (*hostKeyFilter)(KeyEvent* key) = nullptr;

    // ---- Macro run time ----
    int (*macroRunning)() = nullptr;              // runs and is not suspended
    uint16_t (*macroModeA)() = nullptr;           // mode word A (0x0008: suspended)
    KeyEvent (*macroKeyFor)(KeySourceRecord* record) = nullptr;   // next key of the macro
    void (*macroKeyInput)(KeyEvent key) = nullptr;                // a typed key while it runs
    // Next character of the macro's text (0 at a macro command).
    KeyEvent (*macroPeekChar)() = nullptr;
    ErrCode (*macroStartForLetter)(uint16_t letter) = nullptr;    // 'A'..'Z'
    // Flips the single-step bit; answers the bit as it was.
    int (*stepBitFlip)() = nullptr;

    // ---- Macro recorder ----
    void (*recordSwitchOn)() = nullptr;
    void (*recordText)(const char* text) = nullptr;   // internal-set text
    void (*recordTypedEntryStart)() = nullptr;

    // ---- Edit line (frame/modes) ----
    // Inserts a typed character in the current record: 0 or kKeyRefused.
    KeyEvent (*editInsertChar)(KeyEvent key, int rememberLength) = nullptr;
    KeyEvent (*editKeyRemap)(KeyEvent key) = nullptr;
    // Applies an editing key: 0 used, kKeyRefused refused, else the key.
    KeyEvent (*editCommandKey)(KeyEvent key) = nullptr;
    void (*editRecordSelect)(KeySourceRecord* record) = nullptr;
    void (*editTextReshow)() = nullptr;            // when the text changed
    KeySourceRecord* (*mainEditRecord)() = nullptr;
    void (*editRecordReset)() = nullptr;
    // Records the record's text with the recorder when the record is editing.
    void (*recordEditText)(KeySourceRecord* record) = nullptr;
    // Pointing (frame/modes): a '.', ':' or anchor key while pointing.
    void (*pointAnchorKey)(KeySourceRecord* record, KeyEvent key) = nullptr;

    // ---- Mode engine (frame/modes) ----
    int (*modeIsReady)() = nullptr;
    // A deferred error code waits: raise it again (its copy is cleared); 1 when one waited.
    int (*deferredErrorRaise)() = nullptr;
    void (*highlightClear)() = nullptr;
    void (*returnToReady)() = nullptr;
    // Break bit 1: the cell pointer stays in the form's input range and the
    // mode becomes the form mode.
    void (*formModeEnter)() = nullptr;
    void (*escapeRun)() = nullptr;                 // the current mode's escape record
    void (*slotRun)(const KeyListSlot* slot) = nullptr;   // next mode, then the routine
    // The name key in a reference-taking entry with a list kind: 1 when it
    // switched to the name-list mode.
    int (*nameKeySwitch)() = nullptr;
    void (*helpForMode)() = nullptr;
    // The graph key at a default entry (full-screen chart view and the
    // chart-wait mode, or the error path).
    void (*chartViewKey)() = nullptr;
    // Macro mode word B bit 0x04 (no deferred cell flush) cleared / restored.
    uint16_t (*macroModeBClear)(uint16_t bits) = nullptr;   // answers the old word
    void (*macroModeBRestore)(uint16_t word) = nullptr;
};

void KeyHooksSet(const KeyHooks& hooks);
const KeyHooks& KeyHooksGet();
