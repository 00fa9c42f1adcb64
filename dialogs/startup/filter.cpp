// The input filter, GDI and resource wrappers, and the zoom animation.
#include <chrono>
#include <thread>

#include "core/app/mainloop.h"
#include "dialogs/hooks.h"
#include "dialogs/runtime/runtime.h"
#include "dialogs/startup/startup.h"
#include "dialogs/windows/windows.h"
#include "frame/editline/editline.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/resource.h"
#include "platform/kernel/system.h"
#include "platform/user/user.h"

namespace {

// The mode and window are set together by DlgInputFilterSetMode and consulted for each hit test;
// mode 0 goes with no window.
uint16_t g_mode = 0;
HWND g_window = 0;
bool g_appActive = true;
DlgZoomState g_zoom;

DWORD RealTick() { return GetCurrentTime(); }

// Waits with the message loop running; never longer than asked.
void RealWait(DWORD ms) {
    DWORD start = GetCurrentTime();
    MSG msg{};
    while (GetCurrentTime() - start < ms) {
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        DWORD left = ms - (GetCurrentTime() - start);
        // The time may run out between the loop test and this line. With 10 ms asked and 12
        // passed, the unsigned difference wraps to a huge value, which would otherwise look like a
        // long wait.
        if (left > ms) {
            break;
        }
        // Sleeps are at most 5 ms so that messages are still handled promptly.
        std::this_thread::sleep_for(std::chrono::milliseconds(left < 5 ? left : 5));
    }
}

DWORD (*g_tick)() = RealTick;
void (*g_wait)(DWORD) = RealWait;

// PATINVERT combines the selected brush with the screen by exclusive or, so drawing the same
// rectangle a second time restores what was there. The caller must have selected the brush and
// must keep it unchanged between the two calls.
void Frame(HDC dc, const RECT& r) {
    int w = r.right - r.left, h = r.bottom - r.top;
    PatBlt(dc, r.left, r.top, w, 1, PATINVERT);
    PatBlt(dc, r.left, r.bottom - 1, w, 1, PATINVERT);
    PatBlt(dc, r.left, r.top, 1, h, PATINVERT);
    PatBlt(dc, r.right - 1, r.top, 1, h, PATINVERT);
}

}  // namespace

void DlgAppActiveSet(bool active) { g_appActive = active; }

void DlgInputFilterReset() {
    g_mode = 0;
    g_window = 0;
    g_appActive = true;
}

// Returns the mode that was in force, so a caller can put it back later. Mode 32 ignores the
// window passed and takes the active MDI child; a mode outside the list keeps the window already
// set.
uint16_t DlgInputFilterSetMode(uint16_t mode, HWND window) {
    uint16_t previous = g_mode;
    HWND filter = g_window;
    switch (mode) {
        case 0: filter = 0; break;
        case 1: case 2: case 4: case 8: case 16: filter = window; break;
        case 32: filter = static_cast<HWND>(SendMessage(DlgCtx().mdiClient, WM_MDIGETACTIVE, 0, 0)); break;
        default: break;
    }
    if (mode == 0) {
        g_mode = 0;
        g_window = 0;
    } else if (filter != 0 && IsWindow(filter)) {
        g_window = filter;
        g_mode = mode;
    } else {
        g_window = 0;
    }
    return previous;
}

uint16_t DlgInputFilterMode() { return g_mode; }

uint16_t DlgInputFilterGet(HWND* window) {
    if (window != nullptr) {
        *window = g_window;
    }
    return g_mode;
}

// Turns a hit-test result into HTERROR when the click is to be refused, and otherwise passes it
// on. The order of the tests matters: an inactive application passes everything, and a menu, an
// open dialog or a running macro decides before the filter window is looked at.
int32_t DlgInputFilterHit(int32_t hit, HWND window, UINT, WPARAM, LPARAM lParam) {
    const DlgHooks& h = DlgHooksGet();
    if (!g_appActive || g_mode == kFilterRemember) {
        return hit;
    }
    if (h.classicMenuActive != nullptr && h.classicMenuActive() != 0) {
        return HTERROR;
    }
    if (g_mode == 0 && (DlgRt().dialogOpen != 0 || DlgRt().menuCommandGuard != 0)) {
        return HTERROR;
    }
    if (h.macroActive != nullptr && h.macroActive() != 0) {
        // While a macro runs, only the minimise and maximise boxes still answer.
        return hit == HTREDUCE || hit == HTZOOM ? hit : HTERROR;
    }
    if (g_mode == 0) {
        return hit;
    }
    DlgWindowRecord* w = DlgCtx().current;
    DlgFar pc = w != nullptr && w->kind != nullptr ? w->kind->counter : 0;
    bool inside = window == g_window;
    // In edit-line mode the current object may claim a window outside the filter window as its
    // own.
    if (!inside && g_mode == kFilterEditLine && pc != 0 &&
        DlgSend(pc, w->window, kDlgMsgFilterInside, 0, static_cast<uint16_t>(window), static_cast<uint32_t>(lParam)) != 0) {
        inside = true;
    }
    // Children count as inside at any depth, so the parent chain is climbed until the filter
    // window or the top is reached.
    for (HWND p = inside ? 0 : GetParent(window); p != 0 && !inside; p = GetParent(p)) {
        inside = p == g_window;
    }
    if (inside) {
        return hit;
    }
    // 0x21 covers modes 1 and 32, which refuse everything outside without asking. For the
    // remaining modes the window under the mouse is asked next, and its 0 means refusal.
    if ((g_mode & 0x21) != 0) {
        return HTERROR;
    }
    if (SendMessage(window, kDlgMsgMouseOutside, static_cast<WPARAM>(window), lParam) == 0) {
        return HTERROR;
    }
    if (g_mode == kFilterEditLine && pc != 0 &&
        DlgSend(pc, w->window, kDlgMsgFilterRefuse, 0, static_cast<uint16_t>(window), static_cast<uint32_t>(lParam)) != 0) {
        return HTERROR;
    }
    // The sheet's own edit line is no toolkit object: it answers itself.
    if (g_mode == kFilterEditLine && pc == 0 &&
        EditLineClickRefused(window, static_cast<HWND>(SendMessage(DlgCtx().mdiClient, WM_MDIGETACTIVE, 0, 0)))) {
        return HTERROR;
    }
    // Outside the filter window only the client area and the caption stay usable; a hit on a
    // scroll bar or a sizing border is refused.
    return hit == HTCLIENT || hit == HTCAPTION ? hit : HTERROR;
}

HBRUSH GdiBrushCreate(COLORREF colour) {
    HBRUSH b = CreateSolidBrush(colour);
    // The fallback is a stock object, which Windows lets a caller delete without harm, so both
    // results can be released the same way.
    return b != 0 ? b : static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
}

HPEN GdiPenCreate(int style, int width, COLORREF colour) {
    HPEN p = CreatePen(style, width, colour);
    return p != 0 ? p : static_cast<HPEN>(GetStockObject(BLACK_PEN));
}

HCURSOR ResCursorLoad(HINSTANCE module, LPCSTR name) {
    HCURSOR c = LoadCursor(module, name);
    return c != 0 ? c : LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW));
}

HICON ResIconLoad(HINSTANCE module, LPCSTR name) {
    HICON i = LoadIcon(module, name);
    return i != 0 ? i : LoadIcon(0, MAKEINTRESOURCE(IDI_HAND));
}

int ResStringLoad(HINSTANCE module, uint16_t id, char* buffer, int size) {
    int n = LoadString(module, id, buffer, size);
    // A failed load leaves an empty string, so the buffer can be read without checking the result.
    // With a size of 0 it is not touched.
    if (n <= 0 && size > 0) {
        buffer[0] = 0;
        return 0;
    }
    return n;
}

DlgZoomState& DlgZoom() { return g_zoom; }

void DlgZoomClockSet(DWORD (*tick)(), void (*wait)(DWORD)) {
    g_tick = tick != nullptr ? tick : RealTick;
    g_wait = wait != nullptr ? wait : RealWait;
}

// Draws n + 2 frames from one rectangle to the other and erases each one t passes after drawing
// it, directly on the screen. The arrays hold 11 entries, so steps must not exceed 9.
void DlgZoomRect(const RECT* from, const RECT* to) {
    HDC dc = GetDC(0);
    if (dc == 0) {
        return;
    }
    HGDIOBJ gray = GetStockObject(GRAY_BRUSH);
    if (gray == 0) {
        ReleaseDC(0, dc);
        return;
    }
    HGDIOBJ old = SelectObject(dc, gray);
    const int n = g_zoom.steps;
    const int t = g_zoom.trail;
    RECT rects[11];
    bool drawn[11] = {};
    rects[0] = *from;
    for (int j = 1; j <= n; ++j) {
        // With n = 4 and left edges 0 and 100, the steps lie at 20, 40, 60 and 80; the two ends
        // are stored exactly.
        rects[j].left = from->left + (to->left - from->left) * j / (n + 1);
        rects[j].top = from->top + (to->top - from->top) * j / (n + 1);
        rects[j].right = from->right + (to->right - from->right) * j / (n + 1);
        rects[j].bottom = from->bottom + (to->bottom - from->bottom) * j / (n + 1);
    }
    rects[n + 1] = *to;
    // With n = 4 and t = 2 the interval is 150 / 7 = 21 ms. The first deadline is 5 intervals, 105
    // ms, and the last, at j = 7, is 252 ms.
    DWORD interval = static_cast<DWORD>(150 / (n + t + 1));
    // Deadlines are differences from the start, so a wrapping tick count
    // needs no waiting.
    DWORD start = g_tick();
    int count = 0;
    // The t extra passes draw nothing new; they erase the frames still showing, down to n + 1 in
    // the last pass.
    for (int j = 0; j <= n + t + 1; ++j) {
        DWORD deadline = static_cast<DWORD>(j + 5) * interval;
        if (j <= n + 1) {
            // Only a calibrating run leaves out frames that are already late; their number shows
            // what the display can keep up with.
            if (!(g_zoom.calibrating && g_tick() - start > deadline)) {
                Frame(dc, rects[j]);
                drawn[j] = true;
                ++count;
            }
        }
        // A frame that was left out must not be erased, because inverting it would draw it
        // instead.
        if (j >= t && drawn[j - t]) {
            Frame(dc, rects[j - t]);
        }
        DWORD now = g_tick() - start;
        if (now < deadline) {
            g_wait(deadline - now);
        }
    }
    if (g_zoom.calibrating) {
        g_zoom.calibrating = 0;
        if (count > g_zoom.minimum) {
            g_zoom.minimum = static_cast<int16_t>(count);
        }
        // Fewer than n + 2 frames means some were late, so later runs use the largest count seen,
        // held to 9 for the arrays above. With n = 8 and 6 frames drawn, and no larger count
        // before, steps becomes 6.
        if (count < n + 2) {
            g_zoom.steps = static_cast<int16_t>(g_zoom.minimum < 9 ? g_zoom.minimum : 9);
        }
    }
    // The old brush goes back before the screen's device context is released.
    SelectObject(dc, old);
    ReleaseDC(0, dc);
}
