// Keyboard messages into key codes, and the ring they wait in.
//
// The window procedures of the frame, the sheet windows, the classic
// control panel and the program's edit controls hand every key message to
// KeyMsgTranslate, which keeps the modifier and lock state, maps named keys
// by their Ctrl and Shift column, gives Alt combinations codes of their
// own, turns typed Windows characters into internal ones through the
// country character table, runs the compose machine (Alt+F1) and queues the
// result. A held key takes one slot whose repeat count grows; its release
// drops the repeats not yet read. Plain edit controls that only want text
// call KeyMsgToText instead.
//
// The ring has 64 slots and holds at most 63 keys. The Break key never waits
// behind them: it empties the ring and lands alone in slot 0, so even a full
// ring takes it and a runaway operation polling KeyBreakTest sees it; the
// test answers 1 only until the Break has been read.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "frame/keys/keycodes.h"

// Bits of the modifier word.
constexpr uint16_t kKeyModCtrl = 0x0001;
constexpr uint16_t kKeyModShift = 0x0002;
constexpr uint16_t kKeyModAlt = 0x0004;
constexpr uint16_t kKeyModAltUsed = 0x0008;   // an Alt combination since Alt went down
// Bits of the lock word.
constexpr uint16_t kKeyLockScroll = 0x0001;
constexpr uint16_t kKeyLockCaps = 0x0002;
constexpr uint16_t kKeyLockNum = 0x0004;

constexpr int kKeyRingSlots = 64;

// What a key read leaves in its source record; the edit line's record
// carries one. The reader writes the lock word times 16 into the entry-mode
// bits, clears the indicator request and puts the key's source value (the
// Windows character or key as queued, 0 for a composed one) in hook word B.
struct KeySourceRecord {
    uint16_t flags = 0;
    uint16_t entryModeBits = 0;
    uint16_t indicatorRequest = 0;
    uint16_t hookA = 0;
    uint16_t hookB = 0;
};

using KeyArrivedCallback = void (*)();

// Start and restart (after the country driver was loaded anew): keeps the
// character table (256 internal codes by Windows character, or null: then
// characters are queued as their Windows values) and the callback run when
// a key was queued with notify; clears the modifier and lock words,
// refreshes them from the keyboard and empties the ring. 0.
uint16_t KeyboardInit(const uint16_t* charTable, uint16_t ignored, KeyArrivedCallback arrived);
// The character table of the attached country driver, built with the text
// layer's Windows-set conversion; null when no driver is attached.
const uint16_t* KeyCountryCharTable();

// One keyboard message: WM_KEYDOWN, WM_SYSKEYDOWN, WM_KEYUP, WM_SYSKEYUP and
// WM_CHAR are translated and queued (notify runs the arrival callback); any
// other message (WM_SYSCHAR and the dead-key messages too: a dead key comes
// back as the composed WM_CHAR) only refreshes the modifiers. 1 when a slot
// was written or the newest one got one more repeat, else 0.
uint16_t KeyMsgTranslate(uint16_t message, uint16_t wParam, uint32_t lParam, uint16_t notify);
// Text for a plain edit control: 1 (or the conversion's result) with the
// Windows-set text in buffer, 0 for no text. A failed compose beeps.
uint16_t KeyMsgToText(uint16_t message, uint16_t wParam, uint32_t lParam, char* buffer, uint16_t size);

// The ring's feed for any key source (the keyboard translation, a macro's
// keystrokes, the accelerator of a key): queues one key code, a named key as
// its code (0x18xx, 0x1Bxx, 0x1Cxx) and a character as its Windows value,
// which the country table turns into the internal one. A zero repeat
// queues nothing; any other value one delivery. notify runs the arrival
// callback (the interaction task is asked for). 1 when queued.
uint16_t KeyQueuePut(uint16_t code, uint16_t repeat, uint16_t notify);
KeyEvent KeyQueuePeek();                          // oldest pending, 0 when none

// The keyboard driver's entries.
uint16_t KeyPendingTest();                        // nonzero while a key waits
uint16_t KeyBreakTest();                          // 1 while an unread Break waits
KeyEvent KeyQueueRead(KeySourceRecord* record);   // 0 when the ring is empty
const uint16_t* KeyIndicatorRecord();             // 0, 0, 0, 0, 18, 19, 20, 21
void KeyResetModifiers();
uint16_t KeyShiftState();                         // lock word * 16 + modifier word
uint16_t KeySpareEntry(uint16_t, uint16_t, uint16_t, uint16_t);   // 0

// The keyboard driver record (driver number 5): the entry count, then the
// eight entries in driver order.
struct KeyboardDriverRecord {
    uint16_t count;
    uint16_t (*init)(const uint16_t*, uint16_t, KeyArrivedCallback);
    uint16_t (*pendingTest)();
    uint16_t (*breakTest)();
    KeyEvent (*queueRead)(KeySourceRecord*);
    const uint16_t* (*indicatorRecord)();
    void (*resetModifiers)();
    uint16_t (*shiftState)();
    uint16_t (*spare)(uint16_t, uint16_t, uint16_t, uint16_t);
};
const KeyboardDriverRecord* KeyboardDriver();

// The composing step: the code unchanged when not composing, 0 when the key
// was swallowed, kKeyRefused when the sequence failed, else the composed
// internal code. The state is shared by both translations.
KeyEvent ComposeStep(uint16_t code);

// State read by other parts.
uint16_t KeyModifierWord();
uint16_t KeyLockWord();
// Key-downs since the last key-up as published (above 1: the key repeats);
// readers may reset it.
uint16_t KeyDownCountShared();
void KeyDownCountSharedReset();

// Tests: clears everything, the table and the callback included.
void KeyTranslateReset();
