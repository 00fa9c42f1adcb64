// What a display backend provides to the desktop (not part of the interface).
#pragma once

#include <string>

#include "platform/screen/screen.h"

struct ScreenBackend {
    const char* name;
    // Creates the backend's window; may change width/height to what it got.
    bool (*open)(int* width, int* height);
    void (*close)();
    void (*present)(const GdiSurface& surface, const RECT& dirty);
    // Moves pending native input into the desktop's queue (ScreenQueueEvent).
    void (*pump)();
    // Waits up to timeoutMs for native input or any of the descriptors
    // (those below 0 left out).
    bool (*wait)(int timeoutMs, const int* fds, int count);
    void (*setTitle)(const char* utf8);
    void (*setCursor)(uint16_t idc);
    void (*setCursorImage)(const ScreenCursorImage& image);
    // Brings the backend's window to the front of the Linux desktop.
    void (*raise)();
    void (*show)(bool show);
    // Asks for the state; the answer comes as a State event.
    void (*setState)(ScreenWindowState state);
    // The window's left and top on the display.
    POINT (*position)();
    // Moves and sizes the window; a new size comes as ScreenResizeSurface.
    void (*move)(int x, int y, int width, int height);
    void (*setMinSize)(int width, int height);
    void (*setIcon)(int width, int height, const uint32_t* argb);
};

const ScreenBackend* ScreenHeadlessBackend();
const ScreenBackend* ScreenSdlBackend();  // nullptr when built without SDL

void ScreenQueueEvent(const ScreenEvent& e);
// Queues a State event (the window manager changed the window's state).
void ScreenQueueState(ScreenWindowState state);
// Gives the surface a new size (keeping what fits) and queues a Resize event.
void ScreenResizeSurface(int width, int height);

// The newest queued event, or nullptr (a backend completes a key event with
// the character its text input brings).
ScreenEvent* ScreenLastQueuedEvent();

// Polls the descriptors (those below 0 left out) for input, up to timeoutMs
// (-1 without limit); false when none is given or none became readable.
bool ScreenPollFds(const int* fds, int count, int timeoutMs);
