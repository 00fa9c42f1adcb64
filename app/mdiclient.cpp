// The MDI client: our superclass over the system's MDI client (the frame
// controls see its keys first) and its active child. The worksheet windows
// are the sheet display's (display/windows/).
#include "app/mainwin.h"
#include "app/mainwin_internal.h"
#include "platform/win.h"

namespace mainwin {

HWND ActiveMdiChild() {
    FrameState& fs = G().fs;
    if (fs.mdiClient == 0) {
        return 0;
    }
    return static_cast<HWND>(LOWORD(static_cast<uintptr_t>(SendMessage(fs.mdiClient, WM_MDIGETACTIVE, 0, 0))));
}

LRESULT MdiClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    MainWinGlobals& g = G();
    if (IsKeyMessage(msg)) {
        TranslateKeyHook(hwnd, msg, wParam, lParam);
    }
    if (g.sysMdiProc == nullptr) {
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    return CallWindowProc(g.sysMdiProc, hwnd, msg, wParam, lParam);
}

}  // namespace mainwin
