// The mouse on the sheet beyond the pane's own handling: the event store
// that every mouse message of the sheet area passes through (add-ins and
// the tracking read the last event from it), the wait that tells a click
// from a double click and a drag, the width or height shown in the status
// line while a border is dragged, and the cursor an add-in may put over
// the sheet.
//
// ClickKind waits in the message loop: it takes the window's mouse
// messages as they come and sleeps (WaitMessage, woken by a timer set to
// the end of the double-click time) in between, never spinning.
#pragma once

#include <cstdint>

#include "platform/types.h"

// The last mouse event of the sheet area.
struct MouseEventRecord {
    HWND capture = 0;       // the window that holds the capture
    int16_t x = 0, y = 0;   // clamped to 0..limit while captured
    int16_t rawX = 0, rawY = 0;
    uint8_t buttons = 0;    // bits below
    uint8_t spare = 0;
    uint16_t keys = 0;      // MK_ flags of the message
    uint16_t pending = 0;   // 0x8000 an event waits, 0x4000 it was taken
    int16_t limitX = 0, limitY = 0;
};
constexpr uint8_t kMouseLeftDown = 0x01;
constexpr uint8_t kMouseRightDown = 0x02;
constexpr uint8_t kMouseLeftDouble = 0x04;
constexpr uint8_t kMouseRightDouble = 0x08;
constexpr uint16_t kMouseEventWaits = 0x8000;
constexpr uint16_t kMouseEventTaken = 0x4000;

// Stores a message (message << 16 | key state) at a point; 1.
int MouseEventStore(uint32_t messageAndKeys, POINT point);
MouseEventRecord& MouseEventRecordGet();
// Takes the waiting event (marks it taken); false when none waits.
bool MouseEventTake(MouseEventRecord* out);
// The capture the event store clamps to: the window and its client size.
void MouseCaptureLimits(HWND window, int width, int height);

// What a press on a frame border turns out to be, decided by the mouse
// messages of the window within the double-click time: 1 a double click,
// 2 the button released, 3 a drag (a move of more than 3 pixels across
// for kind 1, more than 2 down for kind 2, or the time running out).
constexpr int kClickDouble = 1;
constexpr int kClickReleased = 2;
constexpr int kClickDrag = 3;
int ClickKind(HWND window, int kind);

// The dragged width (pixels, shown in whole characters of unit pixels, or
// "hidden" below one) and height (pixels, shown in points) in the status
// line; Clear takes the text away when the drag ends.
void ResizeWidthShow(int pixels, int unit);
void ResizeHeightShow(int pixels, int pixelsPer100Points);
void ResizeShowClear();
// The texts of the status line while dragging.
constexpr uint16_t kTextWidthChars = 3455;
constexpr uint16_t kTextHeightPoints = 3456;
constexpr uint16_t kTextWidthHidden = 3457;

// An add-in's cursor over the sheet: op 0 clears it, 1 sets it (the
// handle form also applies it), 2 applies it. The module form loads the
// cursor id from the module's resources. 1.
int CursorOverrideModule(int op, HINSTANCE module, uint16_t id);
int CursorOverrideHandle(int op, HCURSOR cursor);
// The cursor set, 0 when none.
HCURSOR CursorOverride();

// 367 the add-in cursor, 1122 the DRAGDROPPROMPT setting.
void MouseHostServicesInstall();
