/*
 * Keeps one record of the sheet area's last mouse event, with buttons, keys and a clamped
 * position, which callers can take or read in place. ClickKind runs its own message loop after a
 * press and feeds the release it swallows back into that record. The resize functions turn pixels
 * into characters or points and share one text buffer and one status slot. The cursor functions
 * share one override, reached by module and id or by handle, and two host services expose part of
 * this to add-ins.
 */
#include "display/mouse/tracking.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/muldiv.h"
#include "core/addin/host.h"
#include "core/app/restext.h"
#include "display/mouse/dragdrop.h"
#include "frame/modes/status.h"
#include "platform/user/user.h"

namespace {

MouseEventRecord g_event;

// The status slot the dragged width goes to: slot 0 is the error's.
constexpr int kResizeSlot = 1;
char g_resizeText[64] = {};

// Far from any id the sheet area's own timers use.
constexpr UINT kClickKindTimer = 0x7A31;

HCURSOR g_override = 0;
HINSTANCE g_overrideModule = 0;
uint16_t g_overrideId = 0;

// The unit text is loaded from the resources and cut to 47 characters; snprintf then bounds the
// whole line to the shared buffer.
void ResizeTextShow(int value, uint16_t unitText) {
    char unit[48] = {};
    ResTextCopy(unitText, unit, sizeof unit);
    std::snprintf(g_resizeText, sizeof g_resizeText, "%d %s", value, unit);
    StatusTextShow(kResizeSlot, g_resizeText, false);
}

}  // namespace

// Button bits build up over messages, while position, keys and the waiting flag are replaced each
// time, so an event nobody took is overwritten by the next.
int MouseEventStore(uint32_t messageAndKeys, POINT point) {
    MouseEventRecord& e = g_event;
    UINT msg = messageAndKeys >> 16;
    uint16_t keys = static_cast<uint16_t>(messageAndKeys & 0xFFFF);
    switch (msg) {
        case WM_LBUTTONDOWN: e.buttons |= kMouseLeftDown; break;
        case WM_LBUTTONUP: e.buttons &= static_cast<uint8_t>(~(kMouseLeftDown | kMouseLeftDouble)); break;
        // Windows sends the second press of a double click as this message instead of a
        // button-down, so the down bit must be set here too.
        case WM_LBUTTONDBLCLK: e.buttons |= kMouseLeftDouble | kMouseLeftDown; break;
        case WM_RBUTTONDOWN:
            // A right press is ignored while the left button is held, so it leaves no bit behind
            // during a left drag.
            if (!(e.buttons & kMouseLeftDown)) e.buttons |= kMouseRightDown;
            break;
        case WM_RBUTTONUP: e.buttons &= static_cast<uint8_t>(~(kMouseRightDown | kMouseRightDouble)); break;
        case WM_RBUTTONDBLCLK: e.buttons |= kMouseRightDouble; break;
        default: break;
    }
    e.x = static_cast<int16_t>(point.x);
    e.y = static_cast<int16_t>(point.y);
    // Clamping needs both the window given to MouseCaptureLimits and the live capture. With limitX
    // 200, an x of -5 is kept as rawX -5 and x 0. Without capture the raw fields keep their
    // earlier values.
    if (e.capture != 0 && GetCapture() == e.capture) {
        e.rawX = e.x;
        e.rawY = e.y;
        if (e.x < 0) e.x = 0;
        if (e.y < 0) e.y = 0;
        if (e.x > e.limitX) e.x = e.limitX;
        if (e.y > e.limitY) e.y = e.limitY;
    }
    e.keys = keys;
    e.pending = kMouseEventWaits;
    return 1;
}

MouseEventRecord& MouseEventRecordGet() { return g_event; }

// The taken flag is set before the copy, so the caller's record carries it as well. With nothing
// waiting, out is left untouched.
bool MouseEventTake(MouseEventRecord* out) {
    if (!(g_event.pending & kMouseEventWaits)) return false;
    g_event.pending = kMouseEventTaken;
    if (out) *out = g_event;
    return true;
}

void MouseCaptureLimits(HWND window, int width, int height) {
    g_event.capture = window;
    g_event.limitX = static_cast<int16_t>(width < 0 ? 0 : width);
    g_event.limitY = static_cast<int16_t>(height < 0 ? 0 : height);
}

// Expects the button to be down already; distances count from the cursor's place at entry, in
// screen coordinates like the messages' pt. A release does not end the wait, since a second press
// may still make it a double click.
int ClickKind(HWND window, int kind) {
    POINT start{0, 0};
    GetCursorPos(&start);
    // The end of the double-click time comes as a timer message, so that
    // the wait sleeps in the message loop until something happens.
    SetTimer(window, kClickKindTimer, GetDoubleClickTime(), nullptr);
    bool released = false;
    int answer = kClickDrag;
    // Input for other windows waits until the press is decided; the rest
    // (paints, other timers) is handled as the message loop would.
    std::vector<MSG> aside;
    for (;;) {
        MSG m;
        // The window's own mouse messages are taken before anything else, so a release already
        // queued counts before the timer message decides.
        if (PeekMessage(&m, window, WM_MOUSEMOVE, WM_LBUTTONDBLCLK, PM_REMOVE)) {
            if (m.message == WM_LBUTTONDBLCLK) {
                answer = kClickDouble;
                break;
            }
            if (m.message == WM_LBUTTONUP) {
                // The release is the event store's, as the pane would have
                // seen it.
                released = true;
                // The casts to int16_t keep the sign: a low word of 0xFFFB is x -5, left of the
                // window, not 65531.
                MouseEventStore(static_cast<uint32_t>(WM_LBUTTONUP) << 16 | (m.wParam & 0xFFFF),
                                POINT{static_cast<int16_t>(LOWORD(m.lParam)), static_cast<int16_t>(HIWORD(m.lParam))});
                continue;
            }
            // After the release, moves no longer count. For kind 1, 3 pixels across is still a
            // click and 4 is a drag; for kind 2, 3 down is enough.
            if (m.message == WM_MOUSEMOVE && !released) {
                int dx = std::abs(m.pt.x - start.x);
                int dy = std::abs(m.pt.y - start.y);
                if ((kind == 1 && dx > 3) || (kind == 2 && dy > 2)) {
                    answer = kClickDrag;
                    break;
                }
            }
            continue;
        }
        if (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
            if (m.message == WM_TIMER && m.hwnd == window && m.wParam == kClickKindTimer) {
                answer = released ? kClickReleased : kClickDrag;
                break;
            }
            // Quit ends the wait at once and is posted again below, so that the outer message loop
            // also sees it.
            if (m.message == WM_QUIT) {
                aside.push_back(m);
                answer = released ? kClickReleased : kClickDrag;
                break;
            }
            bool input = (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) ||
                         (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
                         (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK);
            if (input) {
                aside.push_back(m);
            } else {
                DispatchMessage(&m);
            }
            continue;
        }
        // A message dispatched above may have destroyed the window; its timer would then never
        // arrive and the wait would not end.
        if (!IsWindow(window)) break;
        WaitMessage();
    }
    if (IsWindow(window)) KillTimer(window, kClickKindTimer);
    // Posted back only after the loop, in their order of arrival; doing it inside would make
    // PeekMessage fetch the same messages again and again.
    for (const MSG& m : aside) {
        if (m.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(m.wParam));
        } else {
            PostMessage(m.hwnd, m.message, m.wParam, m.lParam);
        }
    }
    return answer;
}

void ResizeWidthShow(int pixels, int unit) {
    // Whole characters only: 50 pixels at 8 per character show 6, and 7 pixels show the hidden
    // text, as does a unit of 0.
    int chars = unit > 0 ? pixels / unit : 0;
    if (chars > 0) {
        ResizeTextShow(chars, kTextWidthChars);
        return;
    }
    ResTextCopy(kTextWidthHidden, g_resizeText, sizeof g_resizeText);
    StatusTextShow(kResizeSlot, g_resizeText, false);
}

void ResizeHeightShow(int pixels, int pixelsPer100Points) {
    // With 133 pixels per 100 points, 20 pixels give 15 points. Zero or negative input shows 1,
    // and the result is held to 1..255.
    int points = pixels <= 0 || pixelsPer100Points <= 0 ? 1 : MulDivRound(pixels, 100, pixelsPer100Points);
    if (points < 1) points = 1;
    if (points > 255) points = 255;
    ResizeTextShow(points, kTextHeightPoints);
}

void ResizeShowClear() {
    StatusMessageClear(kResizeSlot);
    g_resizeText[0] = 0;
}

// Setting only loads the cursor; the screen changes when op 2 applies it. Other ops do nothing,
// and the answer is 1 in every case.
int CursorOverrideModule(int op, HINSTANCE module, uint16_t id) {
    if (op == 0) {
        g_overrideModule = 0;
        g_overrideId = 0;
        g_override = 0;
    } else if (op == 1) {
        g_overrideModule = module;
        g_overrideId = id;
        g_override = LoadCursor(module, MAKEINTRESOURCE(id));
    } else if (op == 2 && g_override != 0) {
        SetCursor(g_override);
    }
    return 1;
}

int CursorOverrideHandle(int op, HCURSOR cursor) {
    if (op == 0) {
        g_override = 0;
        g_overrideModule = 0;
        g_overrideId = 0;
    } else if (op == 1) {
        g_override = cursor;
        // Setting a handle of 0 ends the override but leaves the cursor on the screen as it is.
        if (cursor != 0) SetCursor(cursor);
    } else if (op == 2 && g_override != 0) {
        SetCursor(g_override);
    }
    return 1;
}

HCURSOR CursorOverride() { return g_override; }

// Arguments arrive as 16-bit words, so the module handle is widened from one word.
void MouseHostServicesInstall() {
    // 367: op, module, cursor id.
    HostServiceInstall(367, [](const uint16_t* w) -> uint32_t {
        return static_cast<uint32_t>(CursorOverrideModule(w[0], static_cast<HINSTANCE>(w[1]), w[2]));
    }, 3);
    HostServiceInstall(1122, [](const uint16_t*) -> uint32_t { return DragDropPrompts() ? 1 : 0; }, 0);
}
