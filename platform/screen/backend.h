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
    // Waits up to timeoutMs for native input or extraFd.
    bool (*wait)(int timeoutMs, int extraFd);
    void (*setTitle)(const char* utf8);
    void (*setCursor)(uint16_t idc);
    void (*setCursorImage)(const ScreenCursorImage& image);
    // Brings the backend's window to the front of the Linux desktop.
    void (*raise)();
};

const ScreenBackend* ScreenHeadlessBackend();
const ScreenBackend* ScreenSdlBackend();  // nullptr when built without SDL

void ScreenQueueEvent(const ScreenEvent& e);
// Gives the surface a new size (keeping what fits) and queues a Resize event.
void ScreenResizeSurface(int width, int height);

// The newest queued event, or nullptr (a backend completes a key event with
// the character its text input brings).
ScreenEvent* ScreenLastQueuedEvent();

// The desktop clipboard's text in UTF-8 (the SDL backend; false elsewhere).
bool ScreenSdlSetClipboardText(const char* utf8);
bool ScreenSdlGetClipboardText(std::string* utf8);
