// What tests and the in-process program driver need of the window manager.
#pragma once

#include <string>
#include <vector>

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
// Modal dialogs and message boxes on the headless desktop: when a modal
// loop runs out of input, the hook (when set) is called with the dialog or
// box so that a test can post keys or clicks; timers that are about due are
// waited for, for about a second in all; after that a dialog ends as
// cancelled (IDCANCEL), a message box with the answer of Escape (IDCANCEL
// where the box has no Cancel and no lone OK), and either is counted here,
// so that a test never waits for ever. Setting a hook answers the one it
// replaces.
using UserModalIdleHook = void (*)(HWND dlg);
UserModalIdleHook UserSetModalIdleHook(UserModalIdleHook hook);
int UserDialogsAbandoned();

// The message boxes shown on the headless desktop since the last clear, in
// the order they were shown, with the answer each ended with (0 while it is
// still up).
struct UserMessageBox {
    std::string caption;
    std::string text;
    UINT style = 0;
    int answer = 0;
};
const std::vector<UserMessageBox>& UserMessageBoxes();
void UserClearMessageBoxes();
// Answers the next message boxes by keys: each time a message box runs out
// of input, the next key of the list is pressed in it (VK_RETURN, VK_ESCAPE,
// VK_TAB, or 'A'..'Z' for the underlined letter of a button), so that
// {VK_TAB, VK_RETURN} answers one box with its second button, and {'N',
// VK_RETURN} answers two boxes. Keys add to those not used yet. It works
// through the modal idle hook: dialogs that are not message boxes, and
// boxes once the keys are used up, go to the hook set before (a hook set
// after replaces this one). UserReset drops the keys left.
void UserAnswerMessageBoxes(std::vector<UINT> keys);
// Destroys every window and forgets every class, menu and timer, so that
// each test starts from an empty desktop.
void UserReset();

// The image of an ICON or CURSOR resource: width x height pixels from the
// top row down, 0xFFRRGGBB where the image covers the screen and 0 where
// the screen shows through (inverted where invert is 1).
struct UserIconImage {
    int width = 0;
    int height = 0;
    int hotX = 0;  // cursors only
    int hotY = 0;
    std::vector<uint32_t> pixels;
    std::vector<uint8_t> invert;
};
// Decodes the bytes LockResource gives for one image (a cursor's begin with
// its hot spot); false when they do not hold a whole image of 1, 4, 8, 24
// or 32 bits per pixel up to 256 x 256.
bool UserDecodeIconBytes(const BYTE* bytes, DWORD size, bool cursor, UserIconImage* out);

// Connects drive ("A" to "Z", letter case ignored) to a remote name for
// WNetGetConnection; a null or empty remote name disconnects it. UserReset
// disconnects every drive.
void UserTestSetNetConnection(char drive, const char* remote);

// How often MessageBeep was called since the process started.
int UserBeepCount();

// Forgets the clipboard's contents, viewers and formats (tests).
void UserResetClipboard();
