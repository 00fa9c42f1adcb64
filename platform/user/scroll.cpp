// The scroll bars a window draws in its non-client area (WS_HSCROLL,
// WS_VSCROLL): their ranges and thumb positions. SB_CTL names a scroll-bar
// control, which keeps its own (scrollbar.cpp): the calls become its
// messages.
#include "platform/user/internal.h"

namespace user {
namespace {

// The state of a window's own bar, or null when the window has no such bar.
ScrollState* BarOf(HWND hwnd, int bar) {
    Window* w = W(hwnd);
    if (w == nullptr) {
        return nullptr;
    }
    if (bar == SB_HORZ && (w->style & WS_HSCROLL) != 0) {
        return &w->scroll[SB_HORZ];
    }
    if (bar == SB_VERT && (w->style & WS_VSCROLL) != 0) {
        return &w->scroll[SB_VERT];
    }
    return nullptr;
}

int Clamp(const ScrollState& s, int pos) {
    if (pos < s.min) {
        return s.min;
    }
    if (pos > s.max) {
        return s.max;
    }
    return pos;
}

void Redraw(HWND hwnd) {
    if (Window* w = W(hwnd)) {
        w->ncDirty = true;
    }
}

}  // namespace
}  // namespace user

using namespace user;

void SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
    if (bar == SB_CTL) {
        SendMessage(hwnd, SBM_SETRANGE, redraw != 0 ? 1 : 0,
                    MAKELPARAM(static_cast<WORD>(minPos), static_cast<WORD>(maxPos)));
        return;
    }
    ScrollState* s = BarOf(hwnd, bar);
    if (s == nullptr) {
        return;
    }
    if (maxPos < minPos) {
        maxPos = minPos;
    }
    s->min = minPos;
    s->max = maxPos;
    s->pos = Clamp(*s, s->pos);
    if (redraw) {
        Redraw(hwnd);
    }
}

void GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos) {
    if (bar == SB_CTL) {
        DWORD r = IsWindow(hwnd) ? static_cast<DWORD>(SendMessage(hwnd, SBM_GETRANGE, 0, 0)) : 0;
        if (minPos != nullptr) {
            *minPos = static_cast<int16_t>(LOWORD(r));
        }
        if (maxPos != nullptr) {
            *maxPos = static_cast<int16_t>(HIWORD(r));
        }
        return;
    }
    const ScrollState* s = BarOf(hwnd, bar);
    if (minPos != nullptr) {
        *minPos = s != nullptr ? s->min : 0;
    }
    if (maxPos != nullptr) {
        *maxPos = s != nullptr ? s->max : 0;
    }
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    if (bar == SB_CTL) {
        return IsWindow(hwnd) ? static_cast<int>(SendMessage(hwnd, SBM_SETPOS, static_cast<WPARAM>(pos), redraw))
                              : 0;
    }
    ScrollState* s = BarOf(hwnd, bar);
    if (s == nullptr) {
        return 0;
    }
    int previous = s->pos;
    s->pos = Clamp(*s, pos);
    if (redraw && s->pos != previous) {
        Redraw(hwnd);
    }
    return previous;
}

int GetScrollPos(HWND hwnd, int bar) {
    if (bar == SB_CTL) {
        return IsWindow(hwnd) ? static_cast<int>(static_cast<int16_t>(SendMessage(hwnd, SBM_GETPOS, 0, 0))) : 0;
    }
    const ScrollState* s = BarOf(hwnd, bar);
    return s != nullptr ? s->pos : 0;
}

void ShowScrollBar(HWND hwnd, int bar, BOOL show) {
    if (bar == SB_CTL) {
        ShowWindow(hwnd, show != 0 ? SW_SHOW : SW_HIDE);
        return;
    }
    DWORD bits = 0;
    if (bar == SB_HORZ || bar == SB_BOTH) {
        bits |= WS_HSCROLL;
    }
    if (bar == SB_VERT || bar == SB_BOTH) {
        bits |= WS_VSCROLL;
    }
    Window* w = W(hwnd);
    if (w == nullptr || bits == 0) {
        return;
    }
    DWORD style = show != 0 ? (w->style | bits) : (w->style & ~bits);
    if (style == w->style) {
        return;
    }
    // The client area grows or shrinks by the bar: the frame is laid out again.
    SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(style));
    SetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

BOOL EnableScrollBar(HWND hwnd, int bar, UINT arrows) {
    if (bar == SB_CTL) {
        return IsWindow(hwnd) ? static_cast<BOOL>(SendMessage(hwnd, SBM_ENABLE_ARROWS, arrows, 0)) : FALSE;
    }
    // A window's own bars keep no disabled arrows: they are drawn usable.
    return W(hwnd) != nullptr ? TRUE : FALSE;
}
