// The scroll bars a window draws in its non-client area (WS_HSCROLL,
// WS_VSCROLL): their ranges and thumb positions.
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
    const ScrollState* s = BarOf(hwnd, bar);
    if (minPos != nullptr) {
        *minPos = s != nullptr ? s->min : 0;
    }
    if (maxPos != nullptr) {
        *maxPos = s != nullptr ? s->max : 0;
    }
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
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
    const ScrollState* s = BarOf(hwnd, bar);
    return s != nullptr ? s->pos : 0;
}
