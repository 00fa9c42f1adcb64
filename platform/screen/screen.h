// The process's desktop: one pixel surface on which every top-level window
// of the process lives, the input that arrives for it, and the backend that
// shows it (an SDL window, or memory only for tests and CI).
//
// The backend is chosen by CALCORA_SCREEN ("headless" or "sdl"); without it
// the SDL backend is used when a display exists, else the headless one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/surface.h"
#include "platform/types.h"

enum class ScreenEventKind : uint8_t {
    KeyDown,
    KeyUp,
    Char,         // a character without a key of its own (text input)
    MouseMove,
    MouseDown,
    MouseUp,
    MouseWheel,
    Resize,       // the desktop has a new size (the surface already has it)
    Close,        // the user closed the desktop's window
    Drop,         // files were dropped at (x, y); drop names them for ScreenTakeDrop
    State,        // the Linux window was minimised, maximised or restored (state)
};

// What the window manager shows of the Linux window.
enum class ScreenWindowState : uint8_t { Normal, Minimized, Maximized };

enum ScreenButton : uint8_t { SCREEN_BUTTON_LEFT = 0, SCREEN_BUTTON_RIGHT = 1, SCREEN_BUTTON_MIDDLE = 2 };

struct ScreenEvent {
    ScreenEventKind kind = ScreenEventKind::MouseMove;
    uint16_t vk = 0;      // virtual key (keys)
    uint16_t scan = 0;    // scan code (keys)
    uint8_t ch = 0;       // code-page-1252 character the key gives, 0 if none
    bool repeat = false;  // key held down
    bool altGr = false;   // ch is what the layout gives the key with AltGr (Right Alt) held
    bool focusLost = false;  // a key-up because the window lost the keyboard, not a release
    int x = 0;            // desktop coordinates (mouse)
    int y = 0;
    uint8_t button = 0;   // ScreenButton
    int wheel = 0;        // wheel steps, positive away from the user
    uint32_t time = 0;    // ScreenTickCount at arrival
    uint32_t drop = 0;    // the number of a drop's paths (Drop)
    ScreenWindowState state = ScreenWindowState::Normal;  // State
};

// Opens the desktop (once per process); width or height 0 takes the
// backend's default (CALCORA_SCREEN_SIZE="WxH" overrides it): for the SDL
// backend 3/4 of the display's usable area. Every other call opens the
// desktop on first use. The Linux window is created hidden.
bool ScreenOpen(int width = 0, int height = 0);
void ScreenClose();
bool ScreenIsOpen();
bool ScreenIsHeadless();
const char* ScreenBackendName();

// The desktop surface. The object stays at one address for the life of the
// process; its fields change when the desktop is resized.
GdiSurface* ScreenSurface();
int ScreenWidth();
int ScreenHeight();

// Shows the given part of the surface (desktop coordinates).
void ScreenPresent(const RECT& dirty);

// Input. ScreenWait returns true as soon as an event is queued or extraFd
// (when >= 0) is readable, false after timeoutMs (-1 waits without limit).
bool ScreenPollEvent(ScreenEvent* out);
bool ScreenPeekEvent(ScreenEvent* out);
bool ScreenHasEvent();
bool ScreenWait(int timeoutMs, int extraFd = -1);
// As ScreenWait, for any of count descriptors (those below 0 are left out).
bool ScreenWaitFds(int timeoutMs, const int* fds, int count);
POINT ScreenMousePos();

// Milliseconds since the process's desktop clock started. Tests may move
// the headless clock forward (HeadlessAdvanceTime).
uint32_t ScreenTickCount();

// The Linux window's title follows the active top-level window (text in
// code page 1252).
void ScreenSetTitle(const char* text);

// The Linux window behind the desktop. It stays hidden until shown, so a
// process that never shows a window shows nothing on the Linux desktop.
void ScreenShowWindow(bool show);
bool ScreenWindowShown();
// Asks the window manager to minimise, maximise or restore the window; a
// State event follows when it did.
void ScreenSetWindowState(ScreenWindowState state);
// The state the last State event brought (Normal before any).
ScreenWindowState ScreenWindowStateNow();
// The Linux window's place on the Linux display: its left and top; its size
// is the desktop's.
RECT ScreenWindowPlacement();
// Moves the Linux window to (x, y) of the display and sizes it; a Resize
// event follows when the size changed.
void ScreenMoveWindow(int x, int y, int width, int height);
// The smallest size the window manager may give the window.
void ScreenSetMinSize(int width, int height);
// The window's icon: width x height pixels, row by row from the top, each
// 0xAARRGGBB (the backend keeps a copy).
void ScreenSetIcon(int width, int height, const std::vector<uint32_t>& argb);

// Brings the desktop's Linux window to the front (restoring it when it is
// minimised): another process of ours activated one of our windows.
void ScreenRaise();

// The shape of the mouse pointer over the desktop (an IDC_ number, 0 hides).
void ScreenSetCursorShape(uint16_t idc);

// A pointer drawn by the program: width x height pixels, row by row from
// the top, each 0xAARRGGBB with alpha 0 (transparent) or 255 (opaque);
// the hot spot is the pixel that points.
struct ScreenCursorImage {
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    std::vector<uint32_t> pixels;
};
// Shows the image as the mouse pointer (the backend keeps a copy).
void ScreenSetCursorImage(const ScreenCursorImage& image);

// Code page 1252 <-> UTF-8, where the desktop meets Linux.
int ScreenCp1252ToUtf8(const char* in, char* out, int outSize);
// Decodes one UTF-8 character at s (advancing it); 0 when it has no
// code-page-1252 form.
uint8_t ScreenUtf8ToCp1252(const char** s);

// Files dropped on the desktop: one drop's Linux paths (UTF-8), in the order
// they came, at a point in desktop coordinates. The paths wait until the
// Drop event's number takes them; a number is taken once.
void ScreenQueueDrop(const std::vector<std::string>& paths, int x, int y);
bool ScreenTakeDrop(uint32_t drop, std::vector<std::string>* paths);
