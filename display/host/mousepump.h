// The formatting module's mouse pump: from the program's idle processing
// it hands one pending mouse event of the sheet panes to the mouse routine
// the module installed, with the tracking state and the input mode; while a
// classic panel key read polls, a mouse event becomes a key instead.
#pragma once

#include <cstdint>

// No pending input event.
constexpr uint16_t kInputEventNone = 0x4000;
// The key a mouse event posts while a panel key read polls.
constexpr uint16_t kKeyMousePolled = 6282;
// Tracking flag: a classic panel key read polls.
constexpr uint16_t kTrackPanelPoll = 0x80;
// The cell pointer not seen by a pump yet.
constexpr uint32_t kPointerUnseen = 0xFFFFFFFF;

struct MouseTracking {
    uint16_t flags = 0;
    uint16_t word = 0;                     // the tracking word handed on
    uint16_t lastEvent = 0;                // the last event word seen
    int x = 0, y = 0;                      // the tracking point, in the sheet area
    uint16_t pendingEvent = kInputEventNone;
    uint8_t deferredRepaint = 0;           // a repaint waits for the update task
    uint16_t dragSteps = 0;
    uint16_t displayMode = 0;              // the display's mode word
    uint32_t pointerSeen = kPointerUnseen; // the cell pointer at the last pump
};
MouseTracking& MouseTrackingGet();

// The pending input event word, taken (kInputEventNone when there is none,
// and while a macro runs outside a command sequence). Without force a
// pending word equal to kInputEventNone stays.
uint16_t PendingInputTake(int force);

// The routine the module gives for the panes' mouse events.
using FmtMouseRoutine = int (*)(uint16_t event, uint16_t tracking, int inputMode, int x, int y);
void FmtMouseRoutineSet(FmtMouseRoutine routine);
FmtMouseRoutine FmtMouseRoutineGet();

// One pump. 0.
int MouseEventPump();
// The pump while the classic menus are enabled. 0.
int FmtMousePumpIfEnabled();
int MousePumpEntry();
