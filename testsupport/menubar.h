// Where a top-level window's menu bar lies on the desktop, found from the
// window's rectangles: the bar's last row ends just above the client area
// (one line of the frame colour between them), whatever the window draws
// above it.
#pragma once

#include "platform/user/user.h"

// The bar's last row, desktop coordinates.
inline RECT MenuBarOnScreen(HWND window) {
    RECT cr{};
    GetClientRect(window, &cr);
    POINT o{0, 0};
    ClientToScreen(window, &o);
    const int bottom = o.y - 1;
    return RECT{o.x, bottom - GetSystemMetrics(SM_CYMENU), o.x + cr.right, bottom};
}

// The middle of the bar's height, x pixels from its left edge.
inline POINT MenuBarPointOnScreen(HWND window, int x) {
    const RECT bar = MenuBarOnScreen(window);
    return POINT{bar.left + x, (bar.top + bar.bottom) / 2};
}
