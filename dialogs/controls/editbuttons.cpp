// The small square buttons an edit field carries at its right end: the spin
// button, whose upper half steps the value up and lower half down (at once,
// again after 300 ms while held, then every 100 ms), and the drop-down
// button that opens and closes the field's list. They are children of the
// dialog, drawn here with the raised face of the other push buttons and an
// arrow, and never take the focus: the user keeps typing in the field. A
// press is told to the field's window as message 2108 (the half's key code
// for a spin button, the id 292 for the drop-down button).
#include <map>

#include "dialogs/controls/controls.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

namespace {

constexpr const char* kClass = "ZovEditButton";
constexpr UINT kRepeatTimer = 10;
constexpr UINT kRepeatFirst = 300;
constexpr UINT kRepeatNext = 100;

struct Button {
    HWND edit = 0;
    uint16_t kind = 0;      // kEditButtonSpin or kEditButtonDrop
    uint16_t pressed = 0;   // spin: the half held (1 upper, 2 lower); drop: 1 while held
    bool captured = false;
};
std::map<HWND, Button> g_buttons;

void Tell(const Button& b) {
    if (b.edit == 0 || !IsWindow(b.edit)) {
        return;
    }
    if (b.kind == kEditButtonSpin) {
        SendMessage(b.edit, kEditButtonPressed, b.pressed, b.pressed == 1 ? 0x1804 : 0x1805);
    } else {
        SendMessage(b.edit, kEditButtonPressed, kEditDropButtonId, 0);
    }
}

void Fill(HDC dc, int l, int t, int r, int b, COLORREF c) {
    HBRUSH brush = CreateSolidBrush(c);
    RECT rc{l, t, r, b};
    FillRect(dc, &rc, brush);
    DeleteObject(brush);
}

// A raised (or, held, sunken) face over [l, r) x [t, b).
void Face(HDC dc, int l, int t, int r, int b, bool down) {
    Fill(dc, l, t, r, b, GetSysColor(COLOR_BTNFACE));
    COLORREF light = down ? GetSysColor(COLOR_BTNSHADOW) : RGB(255, 255, 255);
    COLORREF dark = down ? GetSysColor(COLOR_BTNFACE) : GetSysColor(COLOR_BTNSHADOW);
    Fill(dc, l, t, r - 1, t + 1, light);
    Fill(dc, l, t, l + 1, b - 1, light);
    Fill(dc, l, b - 1, r, b, dark);
    Fill(dc, r - 1, t, r, b, dark);
}

// A black triangle of height h with its point up or down, centred at (cx, cy).
void Arrow(HDC dc, int cx, int cy, int h, bool up) {
    for (int i = 0; i < h; ++i) {
        int half = up ? i : h - 1 - i;
        int y = cy - h / 2 + i;
        Fill(dc, cx - half, y, cx + half + 1, y + 1, RGB(0, 0, 0));
    }
}

void Paint(HWND hwnd, const Button& b) {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd, &ps);
    RECT rc{};
    GetClientRect(hwnd, &rc);
    int w = rc.right, h = rc.bottom;
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    FrameRect(dc, &rc, black);
    DeleteObject(black);
    int arrow = h / 6 > 1 ? h / 6 : 2;
    if (b.kind == kEditButtonSpin) {
        int mid = h / 2;
        Face(dc, 1, 1, w - 1, mid, b.pressed == 1);
        Face(dc, 1, mid, w - 1, h - 1, b.pressed == 2);
        Fill(dc, 1, mid, w - 1, mid + 1, RGB(0, 0, 0));
        Arrow(dc, w / 2, (1 + mid) / 2 + 1, arrow, true);
        Arrow(dc, w / 2, (mid + h - 1) / 2 + 1, arrow, false);
    } else {
        Face(dc, 1, 1, w - 1, h - 1, b.pressed != 0);
        Arrow(dc, w / 2, h / 2 - 1, arrow + 1, false);
        Fill(dc, w / 2 - arrow, h / 2 + arrow, w / 2 + arrow + 1, h / 2 + arrow + 1, RGB(0, 0, 0));
    }
    EndPaint(hwnd, &ps);
}

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto it = g_buttons.find(hwnd);
    if (it == g_buttons.end()) {
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    Button& b = it->second;
    switch (msg) {
        case WM_PAINT:
            Paint(hwnd, b);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_MOUSEACTIVATE:
            return MA_NOACTIVATE;
        case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: {
            if (!IsWindowEnabled(hwnd)) {
                return 0;
            }
            RECT rc{};
            GetClientRect(hwnd, &rc);
            int y = static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lParam)));
            b.pressed = b.kind == kEditButtonSpin ? (y < rc.bottom / 2 ? 1 : 2) : 1;
            SetCapture(hwnd);
            b.captured = true;
            InvalidateRect(hwnd, nullptr, FALSE);
            if (b.kind == kEditButtonSpin) {
                Tell(b);
                SetTimer(hwnd, kRepeatTimer, kRepeatFirst, nullptr);
            }
            return 0;
        }
        case WM_TIMER:
            if (wParam == kRepeatTimer && b.pressed != 0) {
                Tell(b);
                SetTimer(hwnd, kRepeatTimer, kRepeatNext, nullptr);
            }
            return 0;
        case WM_LBUTTONUP: {
            if (!b.captured) {
                return 0;
            }
            KillTimer(hwnd, kRepeatTimer);
            ReleaseCapture();
            b.captured = false;
            RECT rc{};
            GetClientRect(hwnd, &rc);
            int x = static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lParam)));
            int y = static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lParam)));
            bool inside = x >= 0 && y >= 0 && x < rc.right && y < rc.bottom;
            uint16_t was = b.pressed;
            b.pressed = 0;
            InvalidateRect(hwnd, nullptr, FALSE);
            if (b.kind == kEditButtonDrop && was != 0 && inside) {
                Tell(b);
            }
            return 0;
        }
        case WM_DESTROY:
            KillTimer(hwnd, kRepeatTimer);
            g_buttons.erase(it);
            return 0;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

HWND EditButtonCreate(HWND edit, uint16_t kind, uint16_t id) {
    WNDCLASS have{};
    if (!GetClassInfo(0, kClass, &have)) {
        WNDCLASS wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = ButtonProc;
        wc.lpszClassName = kClass;
        if (RegisterClass(&wc) == 0) {
            return 0;
        }
    }
    HWND dialog = GetParent(edit);
    HWND button = CreateWindow(kClass, "", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, dialog,
                               static_cast<HMENU>(id), 0, nullptr);
    if (button != 0) {
        g_buttons[button] = Button{edit, kind, 0, false};
    }
    return button;
}
