// Key dispatch: every key the interaction acts on is read here one at a
// time from the ring (or from a running macro), offered to the key-read
// events, kept aside in the pending-key slot, given to the edit line's
// editing keys and the Ctrl+letter macros, and what is left is matched
// against the key list of the current key-list mode.
//
// The pending slot is how the classic engine hands a key to a window: the
// ready mode's default entry puts the key back, and the window that has the
// focus takes it next.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "frame/keys/keycodes.h"
#include "frame/keys/translate.h"

// Flag bits of a key source record that the dispatch reads.
constexpr uint16_t kEditFlagActive = 0x0001;       // keys go through the editing operations
constexpr uint16_t kEditFlagPrefilled = 0x0002;
constexpr uint16_t kEditFlagPointing = 0x0100;
constexpr uint16_t kEditFlagReuseKey = 0x0800;     // the next read takes the current key again

// Events raised around key reads.
constexpr uint16_t kEventKeyReadFor = 282;
constexpr uint16_t kEventKeyReadRaw = 283;
constexpr uint16_t kEventKeyReadForAfter = 284;
constexpr uint16_t kEventKeyReadRawAfter = 285;

// Indicators the single-step key switches.
constexpr uint16_t kIndicatorMacro = 8;
constexpr uint16_t kIndicatorStep = 264;

// Bits of the break flags.
constexpr uint8_t kBreakRead = 0x01;
constexpr uint8_t kBreakToForm = 0x02;

constexpr uint8_t kEntryFlagOverwrite = 0x80;

// ---- Key sources ----
KeyEvent KeyReadRaw(KeySourceRecord* record);   // fills the pending slot, does not take it
KeyEvent KeyTakePending();
KeyEvent KeyTakeFor(KeySourceRecord* record);
KeyEvent KeyReadFor(KeySourceRecord* record, int noMacro);
KeyEvent KeyPeekNext();
void KeyToPending(KeyEvent key);
void KeyFlushPending();
void KeyHoldOn();          // every key reads as Escape; macros neither give nor take keys
void KeyHoldKeyboard();    // macros neither give nor take keys
void KeyHoldOff();
int16_t KeyHoldWord();
uint8_t* EntryFlagsAddress();
void EntryFlagsClearOverwrite();

uint8_t KeyAvailableFlag();
// Task 4 sets it while it runs and whenever it wants to run again.
void KeyAvailableSet(uint8_t on);
KeyEvent KeyPendingSlot();
KeyEvent CurrentKeyEvent();
void CurrentKeyEventSet(KeyEvent key);
uint32_t& MoveRepeatCount();
uint8_t& BreakFlags();
uint8_t BreakFlagsGet();
uint16_t& KeyPromptFlags();

// ---- Dispatch ----
// Reads one key for the record and applies the edit line's keys: 0 when the
// key was used up, else the key to act on.
KeyEvent KeyTranslateEvent(KeySourceRecord* record, int noMacro);
// Ctrl+letter for the control panel's edit window: true when the key was a
// Ctrl letter (used up), without recording and without beeping.
bool KeyCtrlMacroTry(KeyEvent key);

// A slot of the current key-list mode: the key (kKeyListAnyChar any
// character, kKeyListDefault the default entry, 0 the end), the routine and
// the next mode (0 none) that the engine runs for it.
struct KeyListSlot {
    uint16_t key;
    void (*routine)();
    uint16_t nextMode;
};
constexpr int kKeyListSlots = 60;   // 59 entries and the end slot

// Makes slots (up to an end slot or count, at most 59 entries) the current
// key list.
void KeyListPrepare(const KeyListSlot* slots, uint16_t count);
// One step of a key-list mode.
void KeyListRun();
// The ready mode's default entry.
void ReadyDefaultKey();
// Set by ReadyDefaultKey: the engine stops (1), the mode stays ready.
uint16_t& ReadyStateWord();

void KeyBeep();

// ---- Recorder ----
void RecordSwitchOn();
void RecordKey(KeyEvent key);
void RecordKeyText(KeySourceRecord* record, KeyEvent key);
void RecordTypedEntryStart();
void RecordText(const char* text);

// Tests: everything back to its start.
void KeyDispatchReset();
