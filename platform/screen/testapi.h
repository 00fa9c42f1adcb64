// What tests and the in-process program driver need of the desktop: input
// posted on the headless desktop, pixels read back, screenshots, a clock the
// test moves, and what the program last asked of the backend (title, mouse
// pointer, raising the window). Program code never includes it.
#pragma once

#include <string>
#include <vector>

#include "platform/screen/screen.h"

void HeadlessPostKey(uint16_t vk, bool down, uint8_t ch = 0, uint16_t scan = 0);
// Down and up of one key.
void HeadlessPressKey(uint16_t vk, uint8_t ch = 0);
void HeadlessPostChar(uint8_t ch);
// A held key let go because the Linux window lost the keyboard to the
// window manager (Alt+Tab), not released by the user.
void HeadlessPostFocusLostKeyUp(uint16_t vk);
// AltGr+key as the Linux desktop brings it: Right Alt (VK_MENU) goes down,
// the key gives the layout's character ch for AltGr, both come up.
void HeadlessPressAltGrKey(uint16_t vk, uint8_t ch);
void HeadlessPostMouseMove(int x, int y);
void HeadlessPostMouseButton(uint8_t button, bool down, int x, int y);
void HeadlessPostWheel(int steps, int x, int y);
void HeadlessResize(int width, int height);
void HeadlessPostClose();
// The user minimised, maximised or restored the Linux window with the
// window manager's buttons.
void HeadlessPostWindowState(ScreenWindowState state);
// Files dropped from the file manager: Linux paths at a desktop point.
void HeadlessPostDrop(const std::vector<std::string>& paths, int x, int y);

// 0x00RRGGBB of a desktop pixel; 0xFFFFFFFF outside the desktop.
uint32_t HeadlessPixel(int x, int y);
// Number of pixels of the given colour inside r.
int HeadlessCountPixels(const RECT& r, uint32_t rgb);
bool HeadlessWritePng(const char* path);
// The bounds of what was handed to the Linux window since the last call
// (empty when nothing was).
RECT HeadlessTakePresented();

void HeadlessAdvanceTime(uint32_t ms);

// How often ScreenRaise was called (for every backend).
int HeadlessRaiseCount();

// What the program last asked of the Linux window (every backend): shown,
// minimum size, icon, and the place and state it asked for.
struct HeadlessWindowAsked {
    bool shown = false;
    int minWidth = 0;
    int minHeight = 0;
    int iconWidth = 0;
    int iconHeight = 0;
    std::vector<uint32_t> icon;
    POINT position{};
    int stateRequests = 0;  // ScreenSetWindowState calls
    ScreenWindowState requested = ScreenWindowState::Normal;
};
const HeadlessWindowAsked& HeadlessWindow();

// The last text given to ScreenSetTitle.
std::string HeadlessTitle();

// The mouse pointer last shown (for every backend): the IDC_ number of a
// standard shape (0 when hidden), or HEADLESS_CURSOR_IMAGE when the program
// gave an image of its own, which HeadlessCursorImage then holds.
constexpr uint16_t HEADLESS_CURSOR_IMAGE = 0xFFFF;
uint16_t HeadlessCursorShape();
const ScreenCursorImage& HeadlessCursorImage();
