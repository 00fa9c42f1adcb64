// What tests and the in-process program driver need of the window manager.
#pragma once

#include "platform/types.h"

// Dispatches everything that is ready: screen input, posted messages,
// paints and the timers that are due, until nothing is left (a WM_QUIT met
// on the way is kept for the next GetMessage). Answers the number of
// messages dispatched.
int UserRunUntilIdle();
// As UserRunUntilIdle, translating messages with the given accelerators for
// the given window first (0: none).
int UserRunUntilIdleWith(HWND accelWindow, HACCEL accel);
// True when a WM_QUIT is waiting; its exit code in *code.
bool UserQuitPending(int* code);
void UserClearQuit();
// Shows what was drawn (the backends present at idle time by themselves).
void UserFlushScreen();
// Whether a menu is being tracked (menu bar or pop-up open).
bool UserMenuActive();
// Destroys every window and forgets every class, menu and timer, so that
// each test starts from an empty desktop.
void UserReset();
