// Showing, placing and stacking windows; activation, focus and capture.
#include <algorithm>

#include "platform/screen/screen.h"
#include "platform/user/internal.h"

namespace user {

namespace {
// Holds the active, focus and capture windows, and changes a window's state, place and stacking
// while sending the messages that go with each change. ShowWindow turns a command into style bits
// and a target rectangle, which Place hands to SetWindowPos; SetWindowPos works out geometry,
// stacking and repainting, and may itself call ShowWindow or ActivateWindow. A parent's children
// list is the stacking order, front first, and top-level windows are found in the desktop's list.
// SendMessage can run a window procedure that destroys windows, so after sending, the code looks
// the handle up again with W and takes null to mean the window is gone.
HWND g_active = 0;
// May be cleared by ActivateWindow before any other window takes the focus, so 0 is a normal value
// even while a window is active.
HWND g_focus = 0;
HWND g_capture = 0;
// True from the first activation until nothing is left to activate. It makes WM_ACTIVATEAPP go out
// when the program as a whole gains or loses activation, not on each switch between its own
// windows.
bool g_appActive = false;

// Sends WM_SIZE with the client size and then WM_MOVE with the client origin relative to the
// parent's client area. Both values of each message are cut to 16 bits; a client corner at 50, 70
// in a parent whose client area starts at 10, 20 is reported as 40, 50.
void SendSizeMove(Window* w, UINT sizeKind) {
    HWND hwnd = w->hwnd;
    Window* p = W(w->parent);
    RECT cr{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    SendMessage(hwnd, WM_SIZE, sizeKind, MAKELPARAM(static_cast<WORD>(cr.right), static_cast<WORD>(cr.bottom)));
    w = W(hwnd);
    if (w == nullptr || p == nullptr) {
        return;
    }
    SendMessage(hwnd, WM_MOVE, 0,
                MAKELPARAM(static_cast<WORD>(w->client.left - p->client.left),
                           static_cast<WORD>(w->client.top - p->client.top)));
}

// Moves hwnd within its parent's stacking order.
void Restack(Window* w, HWND after) {
    Window* p = W(w->parent);
    if (p == nullptr) {
        return;
    }
    auto& v = p->children;
    auto it = std::find(v.begin(), v.end(), w->hwnd);
    if (it == v.end()) {
        return;
    }
    // The window leaves the list before its new place is looked up, because erasing afterwards
    // would shift the position found. With children A, B, C, putting A after C gives B, C and then
    // B, C, A.
    v.erase(it);
    // There is no separate topmost layer: the topmost and not-topmost values both simply mean the
    // front.
    if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
        v.insert(v.begin(), w->hwnd);
    } else if (after == HWND_BOTTOM) {
        v.push_back(w->hwnd);
    } else {
        auto pos = std::find(v.begin(), v.end(), after);
        // A window to insert after that is not among the siblings also means the front.
        if (pos == v.end()) {
            v.insert(v.begin(), w->hwnd);
        } else {
            v.insert(pos + 1, w->hwnd);
        }
    }
}

// Windows owned by w stay above it.
void RaiseOwned(Window* w) {
    Window* p = W(w->parent);
    if (p == nullptr) {
        return;
    }
    // The handles are collected first because Restack changes the very list being walked.
    std::vector<HWND> owned;
    for (HWND h : p->children) {
        Window* o = W(h);
        if (o != nullptr && o->owner == w->hwnd) {
            owned.push_back(h);
        }
    }
    // Raising from the rearmost to the foremost keeps the owned windows in their order. If A is
    // above B, B goes to the front first and then A, which ends as A, B, w.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
        Restack(W(*it), HWND_TOP);
    }
}

// Picks the frontmost top-level window that is visible, enabled and not being destroyed, leaving
// out except and pop-up menus (class #32768). Answers 0 when there is none, which callers take to
// mean that the program has no window left to activate.
HWND NextToActivate(HWND except) {
    Window* d = W(Desktop());
    for (HWND h : d->children) {
        Window* w = W(h);
        if (h != except && w != nullptr && (w->style & WS_VISIBLE) != 0 && (w->style & WS_DISABLED) == 0 &&
            !w->destroying && w->cls->name != "#32768") {
            return h;
        }
    }
    return 0;
}

// Places an icon in a single row along the bottom of the parent, in the slot after as many as
// there are other minimised siblings. With a spacing of 75, an icon of 32 and two others
// minimised, x is the left edge plus 21 plus 150.
RECT IconRect(Window* w) {
    Window* p = W(w->parent);
    int n = 0;
    if (p != nullptr) {
        for (HWND h : p->children) {
            Window* o = W(h);
            if (o != nullptr && o != w && (o->style & WS_MINIMIZE) != 0) {
                ++n;
            }
        }
    }
    RECT pc = p != nullptr ? p->client : RECT{0, 0, ScreenWidth(), ScreenHeight()};
    int spacing = GetSystemMetrics(SM_CXICONSPACING);
    int icon = GetSystemMetrics(SM_CXICON);
    int x = pc.left + (spacing - icon) / 2 + n * spacing;
    int y = pc.bottom - icon - 24;
    return RECT{x, y, x + icon, y + icon};
}

RECT MaximizedRect(Window* w) {
    Window* p = W(w->parent);
    RECT pc = p != nullptr ? p->client : RECT{0, 0, ScreenWidth(), ScreenHeight()};
    int f = FrameWidth(w->style, w->exStyle);
    // The frame is pushed outside the parent's client area so that the window's inside fills it:
    // with a frame of 4 and a 640 by 480 parent this is -4, -4, 644, 484.
    RECT r{pc.left - f, pc.top - f, pc.right + f, pc.bottom + f};
    if (w->mdiChild) {
        r.top -= GetSystemMetrics(SM_CYCAPTION) - 1;  // the caption is merged into the frame's
    }
    if (IsTopLevel(w)) {
        // A top-level window may change its maximised place and size through WM_GETMINMAXINFO.
        // Only those two fields are read back; the track sizes are filled in for the window
        // procedure to see.
        MINMAXINFO mmi;
        mmi.ptMaxSize = POINT{r.right - r.left, r.bottom - r.top};
        mmi.ptMaxPosition = POINT{r.left, r.top};
        mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
        mmi.ptMaxTrackSize = POINT{ScreenWidth() + 2 * f, ScreenHeight() + 2 * f};
        SendMessage(w->hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
        r = RECT{mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + mmi.ptMaxSize.x,
                 mmi.ptMaxPosition.y + mmi.ptMaxSize.y};
    }
    return r;
}

// Remembers the rectangle to restore to, relative to the parent's client area so that it stays
// right when the parent moves. A minimised or maximised window is skipped, which keeps the last
// normal rectangle; callers must therefore call this before they change the style bits.
void SaveNormal(Window* w) {
    if ((w->style & (WS_MINIMIZE | WS_MAXIMIZE)) != 0) {
        return;
    }
    Window* p = W(w->parent);
    int ox = p != nullptr ? p->client.left : 0;
    int oy = p != nullptr ? p->client.top : 0;
    w->normal = Offset(w->window, -ox, -oy);
    w->normalValid = true;
}

// Takes desk in desktop coordinates and turns it into the parent-relative ones SetWindowPos
// expects. The 0x8000 bit marks the call as internal, so WM_WINDOWPOSCHANGED reports no move or
// size, and SendSizeMove then sends WM_SIZE with the right sizeKind, which SetWindowPos could not
// know.
void Place(Window* w, const RECT& desk, UINT sizeKind) {
    Window* p = W(w->parent);
    int ox = p != nullptr ? p->client.left : 0;
    int oy = p != nullptr ? p->client.top : 0;
    SetWindowPos(w->hwnd, 0, desk.left - ox, desk.top - oy, desk.right - desk.left, desk.bottom - desk.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | 0x8000);
    if (Window* again = W(w->hwnd)) {
        SendSizeMove(again, sizeKind);
    }
}

}  // namespace

HWND FocusWindow() { return g_focus; }

// Takes a maximised window back to its normal rectangle without showing or activating it; for a
// window that is not maximised it does nothing. The style bit is cleared before Place, so that
// handlers of the messages see the restored state.
void RestoreUnshown(Window* w) {
    if ((w->style & WS_MAXIMIZE) == 0) {
        return;
    }
    w->style &= ~WS_MAXIMIZE;
    Window* p = W(w->parent);
    if (p == nullptr) {
        return;
    }
    RECT n = w->normalValid ? w->normal : Offset(w->window, -p->client.left, -p->client.top);
    Place(w, Offset(n, p->client.left, p->client.top), SIZE_RESTORED);
}

// Drops every reference to a window that is going away, without sending it WM_KILLFOCUS or
// WM_CAPTURECHANGED.
void OnWindowGone(HWND hwnd) {
    if (g_capture == hwnd) {
        g_capture = 0;
    }
    if (g_focus == hwnd) {
        g_focus = 0;
    }
    if (g_active == hwnd) {
        // Cleared before ActivateWindow runs, so that it finds no old window and sends no
        // deactivation messages to the one that is gone.
        g_active = 0;
        HWND next = NextToActivate(hwnd);
        if (next != 0) {
            ActivateWindow(next, WA_ACTIVE);
        } else {
            g_appActive = false;
        }
        UpdateScreenTitle();
    }
}

void UpdateScreenTitle() {
    // The Linux window is the bound window: its title is that window's.
    if (const char* bound = BoundTitle()) {
        ScreenSetTitle(bound);
        return;
    }
    Window* w = W(g_active);
    ScreenSetTitle(w != nullptr ? w->title.c_str() : "");
}

// Makes the top-level window of hwnd active, with the old window told first, then the program,
// then the new window. A handle with no window here, 0 included, leaves nothing active. The focus
// is taken from a window under another top-level one but not given to hwnd here; SetFocus does
// that after calling this.
void ActivateWindow(HWND hwnd, UINT how) {
    Window* w = W(hwnd);
    if (w != nullptr && !IsTopLevel(w)) {
        hwnd = TopLevelOf(hwnd);
        w = W(hwnd);
    }
    // Stops repeated activation, also when a handler run from below asks for the same window
    // again, since g_active is set before the new window gets its messages.
    if (hwnd == g_active) {
        return;
    }
    HWND old = g_active;
    if (Window* o = W(old)) {
        SendMessage(old, WM_NCACTIVATE, FALSE, 0);
        SendMessage(old, WM_ACTIVATE, WA_INACTIVE, MAKELPARAM(hwnd, IsIconic(old) != 0 ? 1 : 0));
        (void)o;
    }
    if (w == nullptr) {
        g_active = 0;
        if (g_appActive && old != 0 && W(old) != nullptr) {
            SendMessage(old, WM_ACTIVATEAPP, FALSE, 0);
        }
        g_appActive = false;
        if (g_focus != 0) {
            SetFocus(0);
        }
        UpdateScreenTitle();
        return;
    }
    g_active = hwnd;
    // The window goes to the front first and its owned windows after it, so that they end up above
    // it.
    Restack(w, HWND_TOP);
    RaiseOwned(w);
    InvalidateWindowArea(w, true);
    if (!g_appActive) {
        g_appActive = true;
        // A copy is walked, since a WM_ACTIVATEAPP handler may create or destroy top-level windows
        // and so change the desktop's list. Each handle is checked again just before its turn.
        std::vector<HWND> tops = W(Desktop())->children;
        for (HWND h : tops) {
            if (W(h) != nullptr) {
                SendMessage(h, WM_ACTIVATEAPP, TRUE, 0);
            }
        }
    }
    if (g_focus != 0 && TopLevelOf(g_focus) != hwnd) {
        HWND f = g_focus;
        // Cleared before WM_KILLFOCUS is sent, so that GetFocus already answers 0 in the handler.
        g_focus = 0;
        if (W(f) != nullptr) {
            SendMessage(f, WM_KILLFOCUS, 0, 0);
        }
    }
    if (W(hwnd) == nullptr) {
        return;
    }
    SendMessage(hwnd, WM_NCACTIVATE, TRUE, 0);
    if (!IsIconic(hwnd)) {
        // The window coming to the front may realise its palette first.
        UserQueryNewPalette(hwnd);
    }
    SendMessage(hwnd, WM_ACTIVATE, how, MAKELPARAM(old, IsIconic(hwnd) != 0 ? 1 : 0));
    UpdateScreenTitle();
}

}  // namespace user

using namespace user;

// Answers whether the window was visible before the call, not whether the call succeeded. A
// command goes through up to three stages: the state change in the switch, then WM_SHOWWINDOW and
// the visible bit if it was hidden, then activation.
BOOL ShowWindow(HWND hwnd, int cmd) {
    Window* w = W(hwnd);
    if (w == nullptr) {
        // A window of another process is asked to change its state the way
        // its own system menu would; it answers in its own time.
        Window* remote = WAny(hwnd);
        if (remote == nullptr || !remote->remote) {
            return FALSE;
        }
        WPARAM sc = 0;
        switch (cmd) {
            case SW_RESTORE: sc = SC_RESTORE; break;
            case SW_MINIMIZE:
            case SW_SHOWMINIMIZED:
            case SW_SHOWMINNOACTIVE: sc = SC_MINIMIZE; break;
            case SW_SHOWMAXIMIZED: sc = SC_MAXIMIZE; break;
            default: return TRUE;
        }
        return PostMessage(hwnd, WM_SYSCOMMAND, sc, 0);
    }
    bool wasVisible = (w->style & WS_VISIBLE) != 0;
    bool top = IsTopLevel(w);
    bool activate = false;
    if (!wasVisible && top && cmd != SW_HIDE) {
        // Binding is tried before the command is carried out, so that the state change below
        // already works on the bound window if it becomes one.
        BindOnShow(w);
        w = W(hwnd);
        if (w == nullptr) {
            return FALSE;
        }
    }
    if (IsBound(w) && BoundShowState(w, cmd)) {
        // The Linux window is what minimises, maximises and restores.
        w = W(hwnd);
        if (w == nullptr) {
            return wasVisible;
        }
        activate = cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMAXIMIZED || cmd == SW_SHOWNORMAL || cmd == SW_RESTORE;
        // The Linux window has dealt with the state, so only showing and activation are left:
        // SW_RESTORE goes on as SW_SHOW, SW_MINIMIZE as SW_SHOWNA.
        cmd = activate ? SW_SHOW : SW_SHOWNA;
    }
    switch (cmd) {
        case SW_HIDE: {
            if (!wasVisible) {
                return FALSE;
            }
            // Sent while the window still counts as visible; the style bit is cleared only
            // afterwards, if the window survived.
            SendMessage(hwnd, WM_SHOWWINDOW, FALSE, 0);
            w = W(hwnd);
            if (w == nullptr) {
                return TRUE;
            }
            w->style &= ~WS_VISIBLE;
            InvalidateDesktopRect(w->window);
            BoundHidden(w);
            if (w->mdiChild) {
                // Another document comes forward first, so that the
                // keyboard goes on to it rather than back into this one.
                MdiChildHidden(w);
                w = W(hwnd);
                if (w == nullptr) {
                    return TRUE;
                }
            }
            if (g_focus == hwnd || IsChild(hwnd, g_focus)) {
                // A child hands the focus to its parent; for any other window it becomes 0. This
                // comes before the activation below, so the focus has left the hidden window by
                // then.
                HWND p = (w->style & WS_CHILD) != 0 ? w->parent : 0;
                SetFocus(p);
            }
            if (g_active == hwnd) {
                HWND next = NextToActivate(hwnd);
                ActivateWindow(next, WA_ACTIVE);
                if (next == 0) {
                    g_active = 0;
                }
            }
            return TRUE;
        }
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE: {
            // The three commands differ only in activation: SW_SHOWMINIMIZED activates the icon,
            // SW_MINIMIZE passes activation to the next window, and SW_SHOWMINNOACTIVE leaves it
            // as it is.
            activate = cmd == SW_SHOWMINIMIZED;
            if ((w->style & WS_MINIMIZE) == 0) {
                // Saved before the style changes, as SaveNormal ignores minimised and maximised
                // windows. A window minimised from maximised thus keeps the rectangle it had
                // before it was maximised.
                SaveNormal(w);
                w->style = (w->style & ~WS_MAXIMIZE) | WS_MINIMIZE;
                RECT old = w->window;
                Place(w, IconRect(w), SIZE_MINIMIZED);
                InvalidateDesktopRect(old);
            }
            w = W(hwnd);
            if (w == nullptr) {
                return wasVisible;
            }
            if (cmd == SW_MINIMIZE && g_active == hwnd) {
                HWND next = NextToActivate(hwnd);
                if (next != 0) {
                    ActivateWindow(next, WA_ACTIVE);
                }
            }
            break;
        }
        case SW_SHOWMAXIMIZED: {
            activate = true;
            if ((w->style & WS_MAXIMIZE) == 0) {
                SaveNormal(w);
                w->style = (w->style & ~WS_MINIMIZE) | WS_MAXIMIZE;
                // Copied because Place changes w->window; the area the window used to cover has to
                // be repainted too.
                RECT old = w->window;
                Place(w, MaximizedRect(w), SIZE_MAXIMIZED);
                InvalidateDesktopRect(old);
            }
            break;
        }
        case SW_SHOWNORMAL:
        case SW_RESTORE:
        case SW_SHOWNOACTIVATE: {
            activate = cmd != SW_SHOWNOACTIVATE;
            if ((w->style & (WS_MINIMIZE | WS_MAXIMIZE)) != 0) {
                w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
                RECT old = w->window;
                Window* p = W(w->parent);
                // The saved rectangle is relative to the parent: a normal left of 40 in a client
                // area starting at 10 becomes 50 on the desktop, and Place takes the 10 off again.
                // With nothing saved, the window keeps its present rectangle.
                RECT n = w->normalValid ? w->normal : Offset(w->window, -p->client.left, -p->client.top);
                Place(w, Offset(n, p->client.left, p->client.top), SIZE_RESTORED);
                InvalidateDesktopRect(old);
            }
            break;
        }
        case SW_SHOW:
            activate = true;
            break;
        case SW_SHOWNA:
        default:
            break;
    }
    w = W(hwnd);
    if (w == nullptr) {
        return wasVisible;
    }
    if (!wasVisible) {
        // The visible bit is set only after WM_SHOWWINDOW, so the handler still finds the window
        // hidden.
        SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
        w = W(hwnd);
        if (w == nullptr) {
            return FALSE;
        }
        w->style |= WS_VISIBLE;
        InvalidateWindowArea(w, true);
        if (IsBound(w)) {
            ScreenShowWindow(true);  // the Linux window appears with its window
        }
    }
    if (activate && top && (w->style & WS_DISABLED) == 0) {
        ActivateWindow(hwnd, WA_ACTIVE);
    } else if (top && g_active == 0 && cmd != SW_SHOWNA && cmd != SW_SHOWMINNOACTIVE && cmd != SW_SHOWNOACTIVATE) {
        ActivateWindow(hwnd, WA_ACTIVE);
    }
    if (activate && w->mdiChild) {
        SendMessage(w->parent, WM_MDIACTIVATE, hwnd, 0);
    }
    return wasVisible ? TRUE : FALSE;
}

// Takes x and y relative to the parent's client area, while the stored rectangles are in desktop
// coordinates. WM_WINDOWPOSCHANGING goes out before anything changes, then come geometry,
// stacking, repainting, showing or activating, and last WM_WINDOWPOSCHANGED, which is sent even if
// nothing changed.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    Window* w = W(hwnd);
    if (w == nullptr || hwnd == Desktop()) {
        return FALSE;
    }
    bool internal = (flags & 0x8000) != 0;  // placement by ShowWindow: it sends WM_SIZE itself
    flags &= 0x03FF;
    if (IsBound(w) && !BoundPlacing()) {
        // The bound window always covers the desktop: a move or a size is
        // the Linux window's, and the desktop's new size comes back to it.
        flags = BoundSetWindowPos(x, y, cx, cy, flags);
        w = W(hwnd);
        if (w == nullptr) {
            return FALSE;
        }
    }
    Window* p = W(w->parent);
    int ox = p->client.left;
    int oy = p->client.top;
    WINDOWPOS pos;
    pos.hwnd = hwnd;
    pos.hwndInsertAfter = insertAfter;
    // Values the flags say to ignore are filled in from the present rectangle, so the handler sees
    // complete numbers. Negative sizes become 0.
    pos.x = (flags & SWP_NOMOVE) != 0 ? w->window.left - ox : x;
    pos.y = (flags & SWP_NOMOVE) != 0 ? w->window.top - oy : y;
    pos.cx = (flags & SWP_NOSIZE) != 0 ? w->window.right - w->window.left : std::max(cx, 0);
    pos.cy = (flags & SWP_NOSIZE) != 0 ? w->window.bottom - w->window.top : std::max(cy, 0);
    pos.flags = flags;
    SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    w = W(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    // The handler may have changed the flags, place and size in pos, so they are read from there
    // from now on.
    flags = pos.flags;
    RECT oldWindow = w->window;
    RECT oldClient = w->client;
    // With a parent client area starting at 10, 20 and pos at 5, 5 sized 100 by 50, this is 15,
    // 25, 115, 75.
    RECT nw{ox + pos.x, oy + pos.y, ox + pos.x + pos.cx, oy + pos.y + pos.cy};
    bool moved = nw.left != oldWindow.left || nw.top != oldWindow.top;
    bool sized = (nw.right - nw.left) != (oldWindow.right - oldWindow.left) ||
                 (nw.bottom - nw.top) != (oldWindow.bottom - oldWindow.top);
    // A plain move is left wholly to OffsetTree; the client area is worked out anew only for a new
    // size or SWP_FRAMECHANGED.
    if (moved) {
        OffsetTree(w, nw.left - oldWindow.left, nw.top - oldWindow.top);
    }
    if (sized || (flags & SWP_FRAMECHANGED) != 0) {
        w->window = nw;
        RecalcClient(w);
    }
    if ((flags & SWP_NOZORDER) == 0) {
        Restack(w, insertAfter);
        if (IsTopLevel(w)) {
            RaiseOwned(w);
        }
    }
    bool visible = Visible(w);
    // The last test holds unless SWP_NOZORDER stands without SWP_FRAMECHANGED, so a call that
    // neither moves, sizes, restacks nor changes the frame repaints nothing.
    if ((flags & SWP_NOREDRAW) == 0 && visible && (moved || sized || (flags & (SWP_NOZORDER | SWP_FRAMECHANGED)) != SWP_NOZORDER)) {
        InvalidateDesktopRect(oldWindow);
        InvalidateWindowArea(w, true);
    }
    (void)oldClient;
    if ((flags & SWP_SHOWWINDOW) != 0 && (w->style & WS_VISIBLE) == 0) {
        ShowWindow(hwnd, (flags & SWP_NOACTIVATE) != 0 ? SW_SHOWNA : SW_SHOW);
    } else if ((flags & SWP_HIDEWINDOW) != 0 && (w->style & WS_VISIBLE) != 0) {
        ShowWindow(hwnd, SW_HIDE);
    } else if ((flags & SWP_NOACTIVATE) == 0 && IsTopLevel(w) && visible) {
        ActivateWindow(hwnd, WA_ACTIVE);
    }
    w = W(hwnd);
    if (w == nullptr) {
        return TRUE;
    }
    // Reports where the window really is now, as showing or activating it may have run code that
    // moved it.
    pos.x = w->window.left - ox;
    pos.y = w->window.top - oy;
    if (!moved) {
        pos.flags |= SWP_NOMOVE;
    }
    if (!sized) {
        pos.flags |= SWP_NOSIZE;
    }
    // Place sends WM_SIZE and WM_MOVE itself right after this call, so the message must not
    // announce the same change.
    if (internal) {
        pos.flags |= SWP_NOMOVE | SWP_NOSIZE;
    }
    SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(hwnd, 0, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint != 0 ? 0 : SWP_NOREDRAW));
}

// A top-level window comes forward by being activated; a child is only restacked among its
// siblings.
BOOL BringWindowToTop(HWND hwnd) {
    Window* w = W(hwnd);
    if (w == nullptr) {
        Window* remote = WAny(hwnd);
        return (remote != nullptr && remote->remote && IpcActivateRemote(remote)) ? TRUE : FALSE;
    }
    if (IsTopLevel(w)) {
        ActivateWindow(hwnd, WA_ACTIVE);
        return TRUE;
    }
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void AdjustWindowRect(RECT* rect, DWORD style, BOOL menu) { AdjustWindowRectEx(rect, style, menu, 0); }

// Grows a client rectangle to the window rectangle around it. With a frame of 4, a caption of 20,
// a border of 1 and a menu of 18, a rectangle of 0, 0, 100, 50 becomes -4, -42, 104, 54. The menu
// counts as one row.
void AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (rect == nullptr) {
        return;
    }
    int f = FrameWidth(style, exStyle);
    rect->left -= f;
    rect->right += f;
    rect->top -= f;
    rect->bottom += f;
    if (HasCaption(style)) {
        rect->top -= GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYBORDER);
    }
    if (menu != 0) {
        rect->top -= GetSystemMetrics(SM_CYMENU) + 1;
    }
}

// ---- focus, activation, capture ----

HWND SetFocus(HWND hwnd) {
    HWND old = g_focus;
    if (hwnd == g_focus) {
        return old;
    }
    Window* w = W(hwnd);
    if (hwnd != 0 && w == nullptr) {
        // The focus cannot move into another process: that process is asked
        // to activate its window, and takes the focus there.
        Window* remote = WAny(hwnd);
        if (remote != nullptr && remote->remote && IpcActivateRemote(remote)) {
            return old;
        }
        return 0;
    }
    if (w != nullptr) {
        HWND top = TopLevelOf(hwnd);
        if (top != g_active) {
            ActivateWindow(top, WA_ACTIVE);
            // Handlers run by the activation may already have given hwnd the focus; going on would
            // send the messages twice.
            if (g_focus == hwnd) {
                return old;
            }
        }
    }
    // Read again because the activation may have taken the focus from the old window and told it
    // so already.
    HWND prev = g_focus;
    g_focus = hwnd;
    if (prev != 0 && W(prev) != nullptr) {
        SendMessage(prev, WM_KILLFOCUS, hwnd, 0);
    }
    // The WM_KILLFOCUS handler may have moved the focus or destroyed hwnd, in which case
    // WM_SETFOCUS would be untrue.
    if (hwnd != 0 && W(hwnd) != nullptr && g_focus == hwnd) {
        SendMessage(hwnd, WM_SETFOCUS, prev, 0);
    }
    return old;
}

HWND GetFocus() { return g_focus; }

// Answers the window active before the call; 0 means there was none or that the call was refused,
// as for a child window.
HWND SetActiveWindow(HWND hwnd) {
    HWND old = g_active;
    Window* w = W(hwnd);
    if (w == nullptr) {
        Window* remote = WAny(hwnd);
        return (remote != nullptr && remote->remote && IpcActivateRemote(remote)) ? old : 0;
    }
    if (!IsTopLevel(w)) {
        return 0;
    }
    ActivateWindow(hwnd, WA_ACTIVE);
    return old;
}

HWND GetActiveWindow() { return g_active; }

namespace {
// The window that loses the capture hears of it after the change, so that
// a drag it was tracking can end; lParam names the window that has it now.
void CaptureChanged(HWND old, HWND now) {
    if (old != 0 && old != now && W(old) != nullptr) SendMessage(old, WM_CAPTURECHANGED, 0, static_cast<LPARAM>(now));
}
}  // namespace

HWND SetCapture(HWND hwnd) {
    HWND old = g_capture;
    // A handle with no window here ends the present capture instead of setting a new one.
    g_capture = W(hwnd) != nullptr ? hwnd : 0;
    CaptureChanged(old, g_capture);
    return old;
}

HWND GetCapture() { return g_capture; }

void ReleaseCapture() {
    HWND old = g_capture;
    g_capture = 0;
    CaptureChanged(old, 0);
}

// Answers the frontmost visible window owned directly by hwnd, or hwnd itself when there is none.
// It goes by stacking order, not by a record of past activation.
HWND GetLastActivePopup(HWND hwnd) {
    Window* d = W(Desktop());
    for (HWND h : d->children) {
        Window* o = W(h);
        if (o != nullptr && o->owner == hwnd && (o->style & WS_VISIBLE) != 0) {
            return h;
        }
    }
    return hwnd;
}

namespace user {
// Forgets everything without sending messages, so no window procedure runs during a reset.
void ResetFocusState() {
    g_active = 0;
    g_focus = 0;
    g_capture = 0;
    g_appActive = false;
}
}  // namespace user
