// The window manager's side of palettes: realising a palette in a window's
// DC tells every top-level window when the system palette changed, so that
// each can realise its own again, and a window being activated is asked to
// realise its palette in the foreground.
#include "platform/gdi/gdi.h"
#include "platform/user/internal.h"

using namespace user;

UINT RealizePalette(HDC hdc) {
    UINT mapped = GdiRealizePalette(hdc);
    if (mapped == GDI_ERROR || mapped == 0) {
        return mapped;
    }
    HWND from = WindowFromDC(hdc);
    if (from == 0) {
        return mapped;  // a memory DC: no window shows the change
    }
    for (HWND top : TopLevelWindows()) {
        if (IsWindow(top)) {
            SendMessage(top, WM_PALETTECHANGED, from, 0);
        }
    }
    return mapped;
}

BOOL UserQueryNewPalette(HWND hwnd) {
    return IsWindow(hwnd) ? static_cast<BOOL>(SendMessage(hwnd, WM_QUERYNEWPALETTE, 0, 0) != 0) : FALSE;
}
