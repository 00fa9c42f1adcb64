// Event hooks: operations are bracketed by a before and an after notification
// to one registered listener. Nothing is called unless the listener switched
// on the event's bits, so an operation pays one bit test when nobody listens.
//
// Caller pattern:
//   if (EventBeforeBit(e)) { r = EventNotify(e, &args); if (r == 1) return 0; if (r) return r; }
//   result = operation();
//   if (EventAfterBit(e)) result = EventNotifyPost(e, result, &args);
#pragma once

#include <cstdint>

#include "core/errcode.h"

constexpr uint16_t kEventCount = 792;
constexpr uint16_t kEventWords = 99;       // two bits per event, eight events a word
constexpr uint16_t kEventAuxWords = 100;

constexpr uint16_t kEventBitAfter = 1;
constexpr uint16_t kEventBitBefore = 2;

// Events raised by the application core.
constexpr uint16_t kEventIdle = 0;
constexpr uint16_t kEventUndoDiscard = 1;
constexpr uint16_t kEventExit = 5;
constexpr uint16_t kEventUndo = 7;
constexpr uint16_t kEventShellCommand = 288;
constexpr uint16_t kEventLibraryLoad = 480;
constexpr uint16_t kEventLibraryFree = 488;
constexpr uint16_t kEventUpdateAfterChange = 584;

// The record handed to the listener.
struct EventRecord {
    uint16_t event;
    uint16_t phase;    // 0 before, 1 after
    uint16_t result;   // the operation's result so far
    uint16_t value;    // always 0 here
    uint16_t answer;   // the listener's answer
};

struct EventHookCall {
    EventRecord* record;
    const void* args;  // the operation's arguments, as the caller laid them out
};

// The listener answers; the answer is also kept in record->answer.
using EventHookProc = uint16_t (*)(EventHookCall* call);

// Before: 0 go on; 1 the listener refused or did it (the caller reports
// success); anything else an ErrCode the caller returns instead.
uint16_t EventNotify(uint16_t e, const void* args = nullptr);
// After: answers the result the caller passes on.
uint16_t EventNotifyPost(uint16_t e, uint16_t result, const void* args = nullptr);
uint16_t EventCombine(uint16_t answer, uint16_t incoming, uint16_t phase);

EventHookProc EventHookSet(EventHookProc proc);   // answers the previous one
EventHookProc EventHookGet();
uint16_t EventBitsSetWord(uint16_t w, uint16_t bits);
uint16_t EventBitsOn(uint16_t e, uint16_t bits);
uint16_t EventBitsOff(uint16_t e, uint16_t bits);
uint16_t EventBitsWord(uint16_t w);                // 0 for w out of range

bool EventBeforeBit(uint16_t e);
bool EventAfterBit(uint16_t e);

// The second table of words beside the bits, read by add-ins by word index;
// owners of events fill it at start-up.
uint16_t EventAuxWord(uint16_t w);
void EventAuxWordSet(uint16_t w, uint16_t value);

// Routine of tasks 5 and 13: the idle tick, event 0 before.
void EventIdleTask();

// Drops the listener and clears every bit (start-up and tests), the
// program's own listener's too.
void EventHooksReset();

// The program's own listener: a part of the program that must follow some
// events whatever add-ins listen to (the display's format layer follows
// files and sheets as they come and go). It has bits of its own and is
// called before the add-ins' listener for the phases it switched on; a
// nonzero before answer of it is the answer, and its after answer becomes
// the result the add-ins' listener is handed.
void EventProgramHookSet(EventHookProc proc);
uint16_t EventProgramBitsOn(uint16_t e, uint16_t bits);
