// The message queue: posted and sent messages, input from the desktop,
// paints, timers and WM_QUIT.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>

#include "platform/kernel/profile.h"
#include "platform/screen/screen.h"
#include "platform/user/internal.h"

namespace user {

// Counts the SendMessage calls now on the stack. GetMessage reads it together with the queue's
// dispatchDepth to tell whether a window procedure is still running further up.
int g_sendDepth = 0;
HTASK g_task = 1;

namespace {

// The due field is a tick count that may wrap, so it is compared by signed difference and not with
// a plain less-than. The firedRound field holds the idle round in which the timer last had its
// message taken.
struct Timer {
    HWND hwnd = 0;
    UINT id = 0;
    UINT elapse = 0;
    uint32_t due = 0;
    TIMERPROC proc = nullptr;
    uint32_t firedRound = 0;
};


// The one instance behind Q(). Quit, paints and timers are not kept in the posted deque: Fetch
// makes up their messages on demand, which is how they come after everything that was posted.
struct Queue {
    std::deque<MSG> posted;
    bool quit = false;
    int quitCode = 0;
    std::vector<Timer> timers;
    UINT nextTimerId = 1;
    LONG msgTime = 0;
    DWORD msgPos = 0;
    std::map<std::string, UINT> registered;  // when no global atoms are available
    UINT nextRegistered = 0xC000;
    // Double clicks.
    uint32_t lastDownTime = 0;
    UINT lastDownMsg = 0;
    HWND lastDownHwnd = 0;
    POINT lastDownPt{};
    bool altAlone = false;
    // Together with idleRun this limits each timer to one message per idle round, so a short timer
    // cannot keep a round going forever.
    uint32_t round = 0;
    bool idleRun = false;
    int dispatchDepth = 0;
    HWND lastMouseHwnd = 0;
};

Queue& Q() {
    static Queue q;
    return q;
}

// A range of 0 to 0 means no filter at all; otherwise both ends are included.
bool InRange(UINT msg, UINT first, UINT last) {
    if (first == 0 && last == 0) {
        return true;
    }
    return msg >= first && msg <= last;
}

// A window filter also lets through messages for that window's children, while a filter of 0 takes
// messages for any window.
bool Matches(const MSG& m, HWND hwnd, UINT first, UINT last) {
    if (hwnd != 0 && m.hwnd != hwnd && !IsChild(hwnd, m.hwnd)) {
        return false;
    }
    return InRange(m.message, first, last);
}

DWORD PosWord(POINT p) { return MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y)); }

void Enqueue(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, uint32_t time, POINT pt) {
    MSG m;
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = time;
    m.pt = pt;
    Q().posted.push_back(m);
}

// Packs the key data Windows puts in lParam: a repeat count of 1 in the low word, the scan code in
// bits 16 to 23 and the flags on top. Scan 0x1E pressed with Alt held gives 0x201E0001. The cast
// through int32_t makes the value of a key-up negative, since bit 31 is set.
LPARAM KeyLParam(uint16_t scan, bool alt, bool wasDown, bool up) {
    uint32_t v = 1u | (static_cast<uint32_t>(scan & 0xFF) << 16);
    if (alt) {
        v |= 1u << 29;
    }
    if (wasDown) {
        v |= 1u << 30;
    }
    if (up) {
        v |= 1u << 31;
    }
    return static_cast<LPARAM>(static_cast<int32_t>(v));
}

void CharInput(const ScreenEvent& e);

// A printable character the layout gives a key with AltGr: the backend
// says so, or the key came with Ctrl and Alt held (as Windows sees AltGr).
bool IsAltGrChar(const ScreenEvent& e, bool alt, bool ctrl) {
    if (e.ch < 0x20 || e.ch == 0x7F) {
        return false;
    }
    return e.altGr || (alt && ctrl);
}

// Offers the key to a running drag first, then treats it as AltGr text, then offers it to an open
// menu, and only then queues it for the focus window. The asyncKeys table tells the state as of
// this event; the state TranslateMessage reads in keys follows later, when Retrieved sees the
// message.
void KeyInput(const ScreenEvent& e) {
    bool down = e.kind == ScreenEventKind::KeyDown;
    uint16_t vk = e.vk & 0xFF;
    // Has to be read before SetKeyDown changes the entry, or an auto-repeat could not be told from
    // a first press.
    bool wasDown = (Kbd().asyncKeys[vk] & 0x80) != 0;
    SetKeyDown(vk, down, true);
    bool alt = (Kbd().asyncKeys[VK_MENU] & 0x80) != 0;
    bool ctrl = (Kbd().asyncKeys[VK_CONTROL] & 0x80) != 0;
    UINT msg = down ? WM_KEYDOWN : WM_KEYUP;
    // Alt+F becomes a system key, but Ctrl+Alt+F stays a plain one. VK_MENU needs its own test
    // because on its release the table already shows Alt as up.
    if ((alt && !ctrl) || vk == VK_F10 || (vk == VK_MENU)) {
        msg = down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
    }
    if (vk == VK_MENU) {
        // An Alt that typed a character, or that the window manager took
        // from us, comes up as a plain key, so that no window takes its
        // release for the menu bar's key.
        if (!down && (Kbd().altTyped || e.focusLost)) {
            msg = WM_KEYUP;
        }
        // Clears the flag on a fresh press and on a release, after the release above has used it.
        // Auto-repeats of a held Alt leave it alone, so a character typed in the meantime is not
        // forgotten.
        if (!wasDown || !down) {
            Kbd().altTyped = false;
        }
    }
    // A key that the drag takes never reaches the queue, so Retrieved will not see it; the key
    // state is therefore brought up to date here.
    if (DragTrackingKey(msg, vk)) {
        SetKeyDown(vk, down, false);
        return;
    }
    if (down && IsAltGrChar(e, alt, ctrl)) {
        // The layout's character for AltGr+key (Ctrl+Alt+key) is typed
        // text: the key-down is no Ctrl+Alt or Alt command.
        SetKeyDown(vk, true, false);
        Kbd().altTyped = Kbd().altTyped || alt;
        ScreenEvent c = e;
        c.kind = ScreenEventKind::Char;
        CharInput(c);
        return;
    }
    if (MenuActive()) {
        uint8_t ch = 0;
        // Only a press carries a character to the menu. The one sent with the event wins; without
        // it, the character is worked out from the key, Shift and Caps Lock.
        if (down) {
            ch = e.ch != 0 ? e.ch
                           : CharOfKey(vk, (Kbd().asyncKeys[VK_SHIFT] & 0x80) != 0, false,
                                       (Kbd().asyncKeys[VK_CAPITAL] & 1) != 0);
        }
        if (MenuTrackingKey(msg, vk, ch)) {
            SetKeyDown(vk, down, false);  // the menu took the key: its state still changes
            return;
        }
    }
    HWND target = FocusWindow();
    // Without a focus window, keys go to the active window as system keys, so WM_KEYDOWN turns
    // into WM_SYSKEYDOWN. With no active window either, the event is dropped.
    if (target == 0) {
        target = GetActiveWindow();
        if (target == 0) {
            return;
        }
        if (msg == WM_KEYDOWN) {
            msg = WM_SYSKEYDOWN;
        } else if (msg == WM_KEYUP) {
            msg = WM_SYSKEYUP;
        }
    }
    // Keeps the event's character until TranslateMessage collects it with TakeKeyChar, as the
    // queued key message has no room for it.
    if (down) {
        RememberKeyChar(vk, e.ch);
    }
    Enqueue(target, msg, vk, KeyLParam(e.scan, alt, wasDown && down, !down), e.time, ScreenMousePos());
}

// Serves both character events and the AltGr text passed on by KeyInput. Unlike a key, a character
// has no fallback to the active window: without a focus window it is dropped.
void CharInput(const ScreenEvent& e) {
    if (MenuActive()) {
        if (MenuTrackingKey(WM_CHAR, 0, e.ch)) {
            return;
        }
    }
    HWND target = FocusWindow();
    if (target == 0) {
        return;
    }
    Enqueue(target, WM_CHAR, e.ch, 1, e.time, ScreenMousePos());
}

UINT ButtonMsg(uint8_t button, bool down) {
    switch (button) {
        case SCREEN_BUTTON_RIGHT: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        case SCREEN_BUTTON_MIDDLE: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        default: return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    }
}

// Reads the state as the event is converted. MouseInput records the button first, so a left press
// already includes MK_LBUTTON and a left release no longer does.
WPARAM MouseKeys() {
    WPARAM k = 0;
    if ((Kbd().asyncKeys[VK_LBUTTON] & 0x80) != 0) k |= MK_LBUTTON;
    if ((Kbd().asyncKeys[VK_RBUTTON] & 0x80) != 0) k |= MK_RBUTTON;
    if ((Kbd().asyncKeys[VK_MBUTTON] & 0x80) != 0) k |= MK_MBUTTON;
    if ((Kbd().asyncKeys[VK_SHIFT] & 0x80) != 0) k |= MK_SHIFT;
    if ((Kbd().asyncKeys[VK_CONTROL] & 0x80) != 0) k |= MK_CONTROL;
    return k;
}

// Climbs from the window through its parents and returns the first MDI child met, which may be the
// window itself. The climb ends with 0 at the first window that lacks WS_CHILD.
HWND MdiChildOf(HWND hwnd) {
    Window* w = W(hwnd);
    while (w != nullptr && (w->style & WS_CHILD) != 0) {
        if (w->mdiChild) {
            return w->hwnd;
        }
        w = W(w->parent);
    }
    return 0;
}

// The vertical scroll-bar control among a window's children that the wheel
// at pt moves: the visible, enabled one beside pt, else the first.
HWND VerticalBarChild(HWND parent, POINT pt) {
    HWND first = 0;
    for (HWND c = GetWindow(parent, GW_CHILD); c != 0; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!IsVerticalScrollBarControl(c) || !IsWindowVisible(c) || !IsWindowEnabled(c)) continue;
        RECT r{};
        GetWindowRect(c, &r);
        if (pt.y >= r.top && pt.y < r.bottom) return c;
        if (first == 0) first = c;
    }
    return first;
}

// The 16-bit system has no wheel: a notch scrolls as three clicks on the
// arrows of the vertical bar that belongs to the window under the mouse
// (its own bar, or a scroll-bar control beside it) or to the nearest of its
// parents that has one. A window that takes no input takes no wheel either.
void WheelInput(const ScreenEvent& e) {
    if (e.wheel == 0 || MenuActive() || GetCapture() != 0) return;
    POINT pt{e.x, e.y};
    for (HWND h = WindowFromPoint(pt); h != 0 && h != Desktop(); h = GetParent(h)) {
        if (!IsWindowEnabled(h)) return;
        HWND target = h, bar = 0;
        // With the mouse over a scroll-bar control, the message goes to the control's parent,
        // which is the window that does the scrolling, and names the control in lParam.
        if (IsVerticalScrollBarControl(h)) {
            target = GetParent(h);
            bar = h;
        } else if ((GetWindowLong(h, GWL_STYLE) & WS_VSCROLL) == 0) {
            bar = VerticalBarChild(h, pt);
            if (bar == 0) continue;
        }
        const WPARAM code = e.wheel > 0 ? SB_LINEUP : SB_LINEDOWN;
        // A wheel value of -2 posts six SB_LINEDOWN messages and then one SB_ENDSCROLL. The bar
        // handle in the high word of lParam stays 0 when the window scrolls with its own bar.
        const int lines = 3 * (e.wheel > 0 ? e.wheel : -e.wheel);
        const LPARAM lParam = MAKELPARAM(0, bar);
        for (int i = 0; i < lines; ++i) PostMessage(target, WM_VSCROLL, code, lParam);
        PostMessage(target, WM_VSCROLL, SB_ENDSCROLL, lParam);
        return;
    }
}

// A press, release or move passes through the drag, the menu, the hit test, activation and the
// cursor before it is queued. Several of these steps send messages whose handlers may destroy the
// window, so the window is looked up again after them.
void MouseInput(const ScreenEvent& e) {
    Queue& q = Q();
    int x = e.x;
    int y = e.y;
    // The button state is recorded before a drag, a menu or a disabled window can swallow the
    // event, so that it stays true to the real button.
    if (e.kind == ScreenEventKind::MouseDown || e.kind == ScreenEventKind::MouseUp) {
        uint16_t vk = e.button == SCREEN_BUTTON_RIGHT ? VK_RBUTTON : e.button == SCREEN_BUTTON_MIDDLE ? VK_MBUTTON : VK_LBUTTON;
        SetKeyDown(vk, e.kind == ScreenEventKind::MouseDown, true);
    }
    UINT kind = e.kind == ScreenEventKind::MouseMove ? 0 : e.kind == ScreenEventKind::MouseDown ? 1 : 2;
    if (e.kind == ScreenEventKind::MouseWheel) {
        WheelInput(e);
        return;
    }
    if (DragTrackingMouse(kind, x, y)) {
        return;
    }
    if (MenuActive() && MenuTrackingMouse(kind, e.button, x, y)) {
        return;
    }
    POINT pt{x, y};
    // A window with the capture gets the event wherever the mouse is. It is then treated as a
    // client hit, with no hit test and no WM_SETCURSOR.
    HWND capture = GetCapture();
    HWND hwnd = capture != 0 ? capture : WindowFromPoint(pt);
    if (hwnd == 0) {
        return;
    }
    int hit = HTCLIENT;
    if (capture == 0) {
        // Only the low 16 bits of the answer count, and they are taken as signed so that negative
        // codes such as HTERROR compare correctly.
        hit = static_cast<int>(static_cast<int16_t>(SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)))));
        if (W(hwnd) == nullptr) {
            return;
        }
    }
    UINT msg = kind == 0 ? WM_MOUSEMOVE : ButtonMsg(e.button, kind == 1);
    Window* w = W(hwnd);
    if (kind == 1) {
        HWND top = TopLevelOf(hwnd);
        // A press on a window whose top-level window is disabled, as under a modal dialog, beeps
        // and goes no further. Moves and releases are not stopped here.
        Window* tw = W(top);
        if (tw != nullptr && (tw->style & WS_DISABLED) != 0) {
            MessageBeep(0);
            return;
        }
        // Asks the window before its top-level window is activated. MA_NOACTIVATE leaves
        // activation alone but still delivers the press; MA_ACTIVATEANDEAT activates and then
        // drops the press.
        if (top != 0 && top != GetActiveWindow()) {
            LRESULT r = SendMessage(hwnd, WM_MOUSEACTIVATE, top, MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(msg)));
            if (r != MA_NOACTIVATE) {
                ActivateWindow(top, WA_CLICKACTIVE);
            }
            if (r == MA_ACTIVATEANDEAT) {
                return;
            }
        }
        // A press the window refuses (a modal page over the child answers
        // HTERROR) must not bring the child forward either.
        HWND mdiChild = hit != HTERROR ? MdiChildOf(hwnd) : 0;
        if (mdiChild != 0) {
            Window* cw = W(mdiChild);
            Window* client = cw != nullptr ? W(cw->parent) : nullptr;
            // The MDI client is told only when another child is active, so clicks inside the
            // active child do not activate it again.
            if (client != nullptr && client->mdi != nullptr && client->mdi->active != mdiChild) {
                SendMessage(client->hwnd, WM_MDIACTIVATE, mdiChild, 0);
            }
        }
        // The activation messages above may have destroyed the window, and w->cls is read further
        // down.
        w = W(hwnd);
        if (w == nullptr) {
            return;
        }
    }
    if (capture == 0) {
        SendMessage(hwnd, WM_SETCURSOR, hwnd, MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(msg)));
        w = W(hwnd);
        if (w == nullptr) {
            return;
        }
    }
    if (hit == HTCLIENT) {
        if (kind == 1) {
            // A second press counts when it is the same button on the same window, in time, and at
            // most 4 pixels away on each axis: after a press at x = 100, 104 still counts and 105
            // does not. The unsigned time difference stays right when the tick count wraps.
            bool dbl = q.lastDownMsg == msg && q.lastDownHwnd == hwnd && e.time - q.lastDownTime <= GetDoubleClickTime() &&
                       std::abs(q.lastDownPt.x - x) <= 4 && std::abs(q.lastDownPt.y - y) <= 4;
            if (dbl && (w->cls->style & CS_DBLCLKS) != 0) {
                msg += 2;  // the matching DBLCLK message
                // Forgetting the press makes a third quick click start a new pair and not a second
                // double click. A window without CS_DBLCLKS gets a plain press instead, which is
                // stored as the new first one.
                q.lastDownMsg = 0;
            } else {
                q.lastDownMsg = msg;
                q.lastDownTime = e.time;
                q.lastDownHwnd = hwnd;
                q.lastDownPt = pt;
            }
        }
        POINT c = pt;
        ScreenToClient(hwnd, &c);
        Enqueue(hwnd, msg, MouseKeys(), MAKELPARAM(static_cast<WORD>(c.x), static_cast<WORD>(c.y)), e.time, pt);
    } else {
        // The non-client messages run in the same order as the client ones, so an offset converts
        // them: WM_LBUTTONDOWN 0x0201 becomes WM_NCLBUTTONDOWN 0x00A1. These carry the hit code in
        // wParam and screen coordinates in lParam, and their double clicks do not depend on
        // CS_DBLCLKS.
        UINT ncmsg = msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
        if (kind == 1) {
            bool dbl = q.lastDownMsg == ncmsg && q.lastDownHwnd == hwnd && e.time - q.lastDownTime <= GetDoubleClickTime() &&
                       std::abs(q.lastDownPt.x - x) <= 4 && std::abs(q.lastDownPt.y - y) <= 4;
            if (dbl) {
                ncmsg += 2;
                q.lastDownMsg = 0;
            } else {
                q.lastDownMsg = ncmsg;
                q.lastDownTime = e.time;
                q.lastDownHwnd = hwnd;
                q.lastDownPt = pt;
            }
        }
        Enqueue(hwnd, ncmsg, static_cast<WPARAM>(hit), MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)), e.time, pt);
    }
}

}  // namespace

// Turns one event of the desktop into messages; false when there was none.
// Input is taken one event at a time, only when no posted message is
// waiting, so that a menu or a drag started by one event sees the next.
bool ConvertOneScreenEvent() {
    ScreenEvent e;
    if (!ScreenPollEvent(&e)) {
        return false;
    }
    {
        switch (e.kind) {
            case ScreenEventKind::KeyDown:
            case ScreenEventKind::KeyUp:
                KeyInput(e);
                break;
            case ScreenEventKind::Char:
                CharInput(e);
                break;
            case ScreenEventKind::MouseMove:
            case ScreenEventKind::MouseDown:
            case ScreenEventKind::MouseUp:
            case ScreenEventKind::MouseWheel:
                MouseInput(e);
                break;
            case ScreenEventKind::Resize:
                DesktopResized(e.x, e.y);
                break;
            case ScreenEventKind::Drop:
                DropInput(e);
                break;
            case ScreenEventKind::State:
                BoundFollowState(e.state);
                break;
            case ScreenEventKind::Close: {
                // Closing the Linux window is closing the window it shows.
                if (BoundClose()) {
                    break;
                }
                // Without an active window, the topmost one is asked to close. WM_CLOSE is posted,
                // so the program can still refuse; only when there is no window at all does the
                // queue quit outright.
                HWND target = GetActiveWindow();
                if (target == 0) {
                    target = GetTopWindow(0);
                }
                if (target != 0) {
                    PostMessage(target, WM_CLOSE, 0, 0);
                } else {
                    PostQuitMessage(0);
                }
                break;
            }
        }
    }
    return true;
}

// Converts everything that is waiting, where Fetch stops as soon as a message matches.
void QueueInputFromScreen() {
    while (ConvertOneScreenEvent()) {
    }
}

void PostInternal(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Enqueue(hwnd, msg, wParam, lParam, ScreenTickCount(), ScreenMousePos());
}

void RemoveMessagesFor(HWND hwnd) {
    auto& p = Q().posted;
    p.erase(std::remove_if(p.begin(), p.end(), [hwnd](const MSG& m) { return m.hwnd == hwnd; }), p.end());
}

// ---- timers ----

bool TimerDue(HWND filter, UINT first, UINT last, MSG* out, bool remove) {
    Queue& q = Q();
    if (!InRange(WM_TIMER, first, last)) {
        return false;
    }
    uint32_t now = ScreenTickCount();
    for (Timer& t : q.timers) {
        if (filter != 0 && t.hwnd != filter) {
            continue;
        }
        if (q.idleRun && t.firedRound == q.round) {
            continue;
        }
        // The signed difference survives a wrap of the tick count: with due at 0xFFFFFFFB and now
        // at 5, it is 10 and the timer is due.
        if (static_cast<int32_t>(now - t.due) < 0) {
            continue;
        }
        out->hwnd = t.hwnd;
        out->message = WM_TIMER;
        out->wParam = static_cast<WPARAM>(t.id);
        out->lParam = reinterpret_cast<LPARAM>(t.proc);
        out->time = now;
        out->pt = ScreenMousePos();
        // The next time counts from now, so missed periods are not made up: a 100 ms timer due at
        // 1000 but taken at 1250 fires once and is next due at 1350. A mere peek leaves the timer
        // due.
        if (remove) {
            t.due = now + t.elapse;
            t.firedRound = q.round;
        }
        return true;
    }
    return false;
}

// Gives the milliseconds until the nearest timer, 0 when one is overdue and -1 when there are
// none. The result goes straight to WaitForInput as its timeout.
int NextTimerWait() {
    Queue& q = Q();
    if (q.timers.empty()) {
        return -1;
    }
    uint32_t now = ScreenTickCount();
    int best = -1;
    for (const Timer& t : q.timers) {
        int32_t d = static_cast<int32_t>(t.due - now);
        int wait = d < 0 ? 0 : d;
        if (best < 0 || wait < best) {
            best = wait;
        }
    }
    return best;
}

void KillTimersOf(HWND hwnd) {
    auto& t = Q().timers;
    t.erase(std::remove_if(t.begin(), t.end(), [hwnd](const Timer& x) { return x.hwnd == hwnd; }), t.end());
}

// Registered message numbers are left in place, so a name keeps its number across a reset.
void ResetQueue() {
    Queue& q = Q();
    q.posted.clear();
    q.quit = false;
    q.timers.clear();
    q.nextTimerId = 1;
    ResetKeyboardState();
    ResetHooks();
    q.lastDownMsg = 0;
    q.altAlone = false;
}

void SetAltAlone(bool v) { Q().altAlone = v; }
bool AltAlone() { return Q().altAlone; }

namespace {

// One message from the queue, if one matches.
bool Fetch(MSG* out, HWND hwnd, UINT first, UINT last, bool remove) {
    Queue& q = Q();
    IpcPumpNow();
    ClipboardPumpNow();
    for (;;) {
        for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
            if (Matches(*it, hwnd, first, last)) {
                *out = *it;
                if (remove) {
                    q.posted.erase(it);
                }
                return true;
            }
        }
        // The queue is searched again after each event, because an event may add no message,
        // several, or one the filter rejects. Rejected messages stay queued for a later call.
        if (!ConvertOneScreenEvent()) {
            break;
        }
    }
    // Quit is reported only to callers without a window filter, and a peek leaves the flag set for
    // the next call.
    if (q.quit && hwnd == 0 && InRange(WM_QUIT, first, last)) {
        *out = MSG{};
        out->message = WM_QUIT;
        out->wParam = static_cast<WPARAM>(q.quitCode);
        out->time = ScreenTickCount();
        if (remove) {
            q.quit = false;
        }
        return true;
    }
    HWND paint = 0;
    // The remove flag plays no part here: the same window is reported again for as long as
    // FindPaintWindow finds it.
    if (InRange(WM_PAINT, first, last) && FindPaintWindow(hwnd, &paint)) {
        *out = MSG{};
        out->hwnd = paint;
        out->message = WM_PAINT;
        out->time = ScreenTickCount();
        out->pt = ScreenMousePos();
        return true;
    }
    return TimerDue(hwnd, first, last, out, remove);
}

// Records the time and position for GetMessageTime and GetMessagePos, even after a peek. Key state
// and hooks wait for removal, so the program sees keys change in step with the messages it takes
// and not with the hardware.
void Retrieved(MSG* msg, bool removed) {
    Queue& q = Q();
    q.msgTime = static_cast<LONG>(msg->time);
    q.msgPos = PosWord(msg->pt);
    if (removed) {
        switch (msg->message) {
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN:
                SetKeyDown(msg->wParam, true, false);
                KeyDownTaken(static_cast<uint16_t>(msg->wParam));
                break;
            case WM_KEYUP:
            case WM_SYSKEYUP:
                SetKeyDown(msg->wParam, false, false);
                break;
            case WM_LBUTTONDOWN:
            case WM_NCLBUTTONDOWN:
                SetKeyDown(VK_LBUTTON, true, false);
                break;
            case WM_LBUTTONUP:
            case WM_NCLBUTTONUP:
                SetKeyDown(VK_LBUTTON, false, false);
                break;
            case WM_RBUTTONDOWN:
                SetKeyDown(VK_RBUTTON, true, false);
                break;
            case WM_RBUTTONUP:
                SetKeyDown(VK_RBUTTON, false, false);
                break;
            default:
                break;
        }
        CallGetMessageHooks(msg);
    }
}

}  // namespace

int DispatchDepth() { return Q().dispatchDepth; }

// The round goes up before any timer is checked. The first round is thus 1, and new timers, which
// start with firedRound 0, may fire in it.
void BeginIdleRound() {
    Queue& q = Q();
    ++q.round;
    q.idleRun = true;
}

void EndIdleRound() { Q().idleRun = false; }

}  // namespace user

using namespace user;

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT flags) {
    if (msg == nullptr) {
        return FALSE;
    }
    bool remove = (flags & PM_REMOVE) != 0;
    if (!Fetch(msg, hwnd, first, last, remove)) {
        FlushScreen();
        return FALSE;
    }
    Retrieved(msg, remove);
    return TRUE;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last) {
    if (msg == nullptr) {
        return FALSE;
    }
    // FreeGraveyard has to wait until no window procedure called by SendMessage or DispatchMessage
    // is on the stack, as in a nested message loop, because those calls may still be using what it
    // frees.
    if (g_sendDepth == 0 && Q().dispatchDepth == 0) {
        FreeGraveyard();
    }
    // A wait can end without a matching message, for example after an event that was consumed or
    // one the filter rejects, so the search starts over each time.
    for (;;) {
        if (Fetch(msg, hwnd, first, last, true)) {
            Retrieved(msg, true);
            return msg->message == WM_QUIT ? FALSE : TRUE;
        }
        FlushScreen();
        WaitForInput(NextTimerWait());
    }
}

// Peeks first, because a message that is already queued would not wake the wait. It waits only
// once, so it may return before a message has arrived.
void WaitMessage() {
    MSG m;
    if (Fetch(&m, 0, 0, 0, false)) {
        return;
    }
    FlushScreen();
    WaitForInput(NextTimerWait());
}

// Also wakes on the IPC and clipboard descriptors, whose traffic Fetch pumps at its start.
void user::WaitForInput(int timeoutMs) {
    const int fds[2] = {IpcFd(), ClipboardFd()};
    ScreenWaitFds(timeoutMs, fds, 2);
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd == HWND_BROADCAST) {
        std::vector<HWND> tops = W(Desktop())->children;
        for (HWND h : tops) {
            Window* w = W(h);
            if (w != nullptr && w->cls->name != "#32768") {
                PostInternal(h, msg, wParam, lParam);
            }
        }
        // Only numbers from 0xC000 up, the range RegisterWindowMessage hands out, are passed on to
        // IpcBroadcastMessage.
        if (msg >= 0xC000) {
            IpcBroadcastMessage(msg, wParam, lParam);
        }
        return TRUE;
    }
    if (hwnd == 0) {
        PostInternal(0, msg, wParam, lParam);
        return TRUE;
    }
    Window* w = WAny(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    if (w->remote) {
        return IpcPostRemote(w, msg, wParam, lParam) ? TRUE : FALSE;
    }
    PostInternal(hwnd, msg, wParam, lParam);
    return TRUE;
}

BOOL PostAppMessage(HTASK task, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (task != g_task) {
        return FALSE;
    }
    PostInternal(0, msg, wParam, lParam);
    return TRUE;
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd == HWND_BROADCAST) {
        // Works on a copy of the list, since the procedures called in the loop may create or
        // destroy windows. Each handle is looked up again just before it is used, for the same
        // reason.
        std::vector<HWND> tops = W(Desktop())->children;
        for (HWND h : tops) {
            Window* w = W(h);
            if (w != nullptr && w->cls->name != "#32768") {
                SendMessage(h, msg, wParam, lParam);
            }
        }
        if (msg >= 0xC000) {
            IpcBroadcastMessage(msg, wParam, lParam);
        }
        return 0;
    }
    Window* w = WAny(hwnd);
    if (w == nullptr) {
        return 0;
    }
    if (w->remote) {
        // Another process cannot answer synchronously: the message is posted.
        IpcPostRemote(w, msg, wParam, lParam);
        return 0;
    }
    // The procedure is called directly, past the queue. Nothing reads w after the call, because
    // the handler may have destroyed the window.
    WNDPROC proc = w->proc;
    ++g_sendDepth;
    LRESULT r = proc(hwnd, msg, wParam, lParam);
    --g_sendDepth;
    return r;
}

// Only sets a flag, so messages already posted are still delivered first. A second call before the
// quit is fetched replaces the exit code and does not add another WM_QUIT.
void PostQuitMessage(int exitCode) {
    Queue& q = Q();
    q.quit = true;
    q.quitCode = exitCode;
}

BOOL TranslateMessage(const MSG* msg) {
    if (msg == nullptr) {
        return FALSE;
    }
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) {
        return (msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP) ? TRUE : FALSE;
    }
    uint16_t vk = msg->wParam & 0xFF;
    Queue& q = Q();
    bool alt = (Kbd().keys[VK_MENU] & 0x80) != 0;
    // Ctrl is ignored while Alt is down, so that Ctrl+Alt+key does not turn into a control
    // character.
    bool ctrl = (Kbd().keys[VK_CONTROL] & 0x80) != 0 && !alt;
    uint8_t ch = TakeKeyChar(vk);
    // The character remembered by KeyInput is preferred. A capital letter that arrives with Alt
    // held but Shift up is worked out again from the key, so Alt+F does not report a shifted F
    // unless CharOfKey says so.
    if (ch == 0 || (alt && ch >= 'A' && ch <= 'Z' && (Kbd().keys[VK_SHIFT] & 0x80) == 0)) {
        ch = CharOfKey(vk, (Kbd().keys[VK_SHIFT] & 0x80) != 0, ctrl, (Kbd().keys[VK_CAPITAL] & 1) != 0);
    }
    if (ch == 0) {
        return TRUE;
    }
    UINT out = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    if (msg->message == WM_SYSKEYDOWN && !alt) {
        out = WM_CHAR;  // F10 and keys without a focus window
    }
    // The character comes before any other posted message, as if it had
    // been typed right after the key.
    MSG m = *msg;
    m.message = out;
    m.wParam = ch;
    q.posted.push_front(m);
    return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (msg == nullptr) {
        return 0;
    }
    // A timer with a procedure bypasses the window and gets the current tick count, not the time
    // stored in the message.
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, static_cast<DWORD>(ScreenTickCount()));
        return 0;
    }
    // The window may have been destroyed since the message was fetched; the message is then
    // dropped with a result of 0.
    Window* w = W(msg->hwnd);
    if (w == nullptr) {
        return 0;
    }
    Queue& q = Q();
    ++q.dispatchDepth;
    LRESULT r = w->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    --q.dispatchDepth;
    return r;
}

UINT RegisterWindowMessage(LPCSTR name) {
    if (name == nullptr || *name == 0) {
        return 0;
    }
    UINT atom = GlobalAtomFor(name);
    if (atom >= 0xC000) {
        return atom;
    }
    Queue& q = Q();
    std::string key;
    // The fallback table is keyed by the name in upper case, so "MyMsg" and "MYMSG" share one
    // number. It hands out 0xC000 to 0xFFFE and answers 0 after that.
    for (const char* p = name; *p != 0; ++p) {
        key.push_back(static_cast<char>(Upper1252(static_cast<uint8_t>(*p))));
    }
    auto it = q.registered.find(key);
    if (it != q.registered.end()) {
        return it->second;
    }
    if (q.nextRegistered == 0xFFFF) {
        return 0;
    }
    UINT v = q.nextRegistered++;
    q.registered[key] = v;
    return v;
}

LONG GetMessageTime() { return Q().msgTime; }
DWORD GetMessagePos() { return Q().msgPos; }
LONG GetMessageExtraInfo() { return 0; }
BOOL InSendMessage() { return FALSE; }

// Only checks the size; the deque grows as needed.
BOOL SetMessageQueue(int size) { return (size >= 1 && size <= 120) ? TRUE : FALSE; }

DWORD GetQueueStatus(UINT) {
    MSG m;
    return PeekMessage(&m, 0, 0, 0, PM_NOREMOVE) != 0 ? 1 : 0;
}

BOOL GetInputState() {
    // Converts the waiting desktop events first, so that input not yet turned into messages counts
    // too.
    QueueInputFromScreen();
    for (const MSG& m : Q().posted) {
        if ((m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) ||
            (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
            (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK)) {
            return TRUE;
        }
    }
    return FALSE;
}

void ReplyMessage(LRESULT) {}

UINT SetTimer(HWND hwnd, UINT id, UINT elapse, TIMERPROC proc) {
    Queue& q = Q();
    if (hwnd != 0 && W(hwnd) == nullptr) {
        return 0;
    }
    // A timer of 0 ms stands for "as soon as the queue is idle": the first
    // one is due at once, repeats come at least a millisecond apart.
    UINT e = std::max<UINT>(elapse, 1);
    uint32_t now = ScreenTickCount();
    uint32_t first = now + (elapse == 0 ? 0 : e);
    if (hwnd != 0) {
        // Setting a timer that already exists for this window and id restarts it in place, so it
        // works even when the table is full.
        for (Timer& t : q.timers) {
            if (t.hwnd == hwnd && t.id == id) {
                t.elapse = e;
                t.due = first;
                t.proc = proc;
                // An id of 0 is answered with 1, because 0 would read as failure.
                return id != 0 ? id : 1;
            }
        }
    }
    // The 16-bit system had a fixed number of timers for everyone.
    if (q.timers.size() >= 32) {
        return 0;
    }
    Timer t;
    t.hwnd = hwnd;
    // Without a window the caller's id is ignored and a fresh one is assigned. The counter skips 0
    // when it wraps, since 0 means failure.
    if (hwnd == 0) {
        id = q.nextTimerId++;
        if (q.nextTimerId == 0) {
            q.nextTimerId = 1;
        }
    }
    t.id = id;
    t.elapse = e;
    t.due = first;
    t.proc = proc;
    t.firedRound = 0;
    q.timers.push_back(t);
    return hwnd != 0 ? (id != 0 ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT id) {
    auto& t = Q().timers;
    for (auto it = t.begin(); it != t.end(); ++it) {
        if (it->hwnd == hwnd && it->id == id) {
            t.erase(it);
            // Any WM_TIMER for this timer still in the posted queue goes with it, so none turns up
            // after the kill.
            auto& p = Q().posted;
            p.erase(std::remove_if(p.begin(), p.end(),
                                   [&](const MSG& m) { return m.hwnd == hwnd && m.message == WM_TIMER && m.wParam == id; }),
                    p.end());
            return TRUE;
        }
    }
    return FALSE;
}

namespace {
// 0 until first asked: WIN.INI is read then, after the program has set up
// its Windows directory.
UINT g_doubleClickTime = 0;
constexpr UINT kDoubleClickDefault = 500;
}  // namespace

UINT GetDoubleClickTime() {
    if (g_doubleClickTime == 0) {
        int ms = GetProfileInt("windows", "DoubleClickSpeed", static_cast<int>(kDoubleClickDefault));
        // A zero or negative setting falls back to the default. The stored value is thus never 0,
        // and the profile is read only once.
        g_doubleClickTime = ms > 0 ? static_cast<UINT>(ms) : kDoubleClickDefault;
    }
    return g_doubleClickTime;
}

// Storing the default for 0 keeps the variable from looking unread, which would make
// GetDoubleClickTime go back to the profile.
void SetDoubleClickTime(UINT ms) { g_doubleClickTime = ms != 0 ? ms : kDoubleClickDefault; }
