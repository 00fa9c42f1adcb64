// Shared inside the main windows only: the one block of state the frame,
// its child windows, the shell services and the resource-library load keep
// together, and the few routines one of those files calls in another.
#pragma once

#include <cstdint>

#include "app/mainwin.h"
#include "app/startup.h"
#include "core/app/restext.h"
#include "platform/win.h"

namespace mainwin {

struct MainWinGlobals {
    FrameState fs{};
    FrameHostHooks host{};
    FrameHooks hooks{};
    HINSTANCE resLib = 0;
    uint16_t classBits = 0;
    bool traceClasses = false;   // the macro trace and key-edit classes
    WNDPROC sysScrollProc = nullptr;
    WNDPROC sysMdiProc = nullptr;
    HBRUSH ctlBrush = 0;
    // Dual accelerator commands.
    bool dualLoaded = false;
    uint16_t dualCount = 0;
    uint16_t dualCommand[kDualAccelCount]{};
    KeyCode dualKey[kDualAccelCount]{};
    // The nested modal loop.
    uint16_t modalExit = 0;
    MailRecord mail{};
};

MainWinGlobals& G();

inline HINSTANCE ProgramInstance() { return AppInstance; }

// A resource text in the Windows character set.
void TextToWindows(ResTextId id, char* out, uint16_t size);

inline bool IsKeyMessage(UINT msg) { return msg >= WM_KEYFIRST && msg <= WM_KEYLAST; }
bool TranslateKeyHook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The frame (frame.cpp).
LRESULT FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void DisplayContextFree();

// The client window with the layer mode, and the control panel (clientwin.cpp).
LRESULT ClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT PanelProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Places the control-panel window with a client area of 80 characters by
// the given number of lines of its font.
void PanelPlace(int lines, bool move);
void LayerEnter(uint16_t flags, const char* title);
// The layer mode of a view record: its title, and its callbacks until it
// is left.
void LayerEnterView(const LayerViewRecord* record);
void LayerLeave();

// The MDI client and its children (mdiclient.cpp).
LRESULT MdiClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
HWND ActiveMdiChild();

}  // namespace mainwin
