// The multiple-document interface: the "MDICLIENT" class, the default
// frame and child procedures, and the window menu that lists the children.
#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/user/internal.h"

namespace user {

namespace {

// Resolves a handle to its MDI client, or null when the handle is stale, the window is not flagged
// mdiChild, or the parent has no mdi data. A non-null result therefore means client->mdi can be
// used without another test.
Window* ClientOf(HWND child) {
    Window* c = W(child);
    if (c == nullptr || !c->mdiChild) {
        return nullptr;
    }
    Window* client = W(c->parent);
    return (client != nullptr && client->mdi != nullptr) ? client : nullptr;
}

// Deletes the last windowMenuItems entries of the window menu, then appends a fresh list. The
// count is the only record of which entries belong to the list, so the list must stay at the end
// of the menu and each append must be counted.
void RebuildWindowMenu(Window* client) {
    MdiClientData* d = client->mdi;
    HMENU menu = d->windowMenu;
    if (!IsMenu(menu)) {
        // With the menu gone there is nothing to delete. The count is cleared so that a later,
        // valid menu does not lose entries of its own.
        d->windowMenuItems = 0;
        return;
    }
    for (int i = 0; i < d->windowMenuItems; ++i) {
        int n = GetMenuItemCount(menu);
        if (n <= 0) {
            break;
        }
        DeleteMenu(menu, static_cast<UINT>(n - 1), MF_BYPOSITION);
    }
    d->windowMenuItems = 0;
    std::vector<HWND> listed;
    for (HWND h : d->children) {
        Window* c = W(h);
        if (c != nullptr && (c->style & WS_VISIBLE) != 0) {
            listed.push_back(h);
        }
    }
    if (listed.empty()) {
        return;
    }
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    ++d->windowMenuItems;
    // At most nine children are listed, so each gets a one-digit mnemonic. The digit counts
    // visible children while the command id follows the position among all of them: with A, a
    // hidden B and C, C shows as 2 but carries firstChild + 2.
    for (size_t i = 0; i < listed.size() && i < 9; ++i) {
        Window* c = W(listed[i]);
        char text[160];
        std::snprintf(text, sizeof text, "&%u %s", static_cast<unsigned>(i + 1), c->title.c_str());
        AppendMenu(menu, MF_STRING | (listed[i] == d->active ? MF_CHECKED : 0), c->id, text);
        ++d->windowMenuItems;
    }
}

// Keeps the rule id == firstChild + index in mdi->children, which DefFrameProc relies on to turn a
// command back into a child. Run it after every insertion or removal: with firstChild 100,
// removing index 1 of three moves the last child from 102 to 101.
void Renumber(Window* client) {
    MdiClientData* d = client->mdi;
    for (size_t i = 0; i < d->children.size(); ++i) {
        if (Window* c = W(d->children[i])) {
            c->id = d->firstChild + static_cast<UINT>(i);
        }
    }
}

// Deactivates the old child, records the new one, then raises and activates it. The messages and
// ShowWindow calls run window procedures that may destroy windows, so windows are looked up again
// by handle after them instead of keeping earlier pointers.
void ActivateChild(Window* client, HWND child) {
    MdiClientData* d = client->mdi;
    HWND old = d->active;
    if (old == child) {
        return;
    }
    HWND clientH = client->hwnd;
    // Read before the deactivation messages go out, because their handlers may restore or destroy
    // the old child.
    bool maximized = old != 0 && IsZoomed(old);
    if (old != 0 && W(old) != nullptr) {
        SendMessage(old, WM_NCACTIVATE, FALSE, 0);
        SendMessage(old, WM_MDIACTIVATE, FALSE, MAKELPARAM(child, old));
    }
    client = W(clientH);
    if (client == nullptr || client->mdi == nullptr) {
        return;
    }
    // Recorded before the new child is shown, messaged or focused. DefMDIChildProc activates a
    // child on WM_SETFOCUS unless it is already the active one, so a later assignment would start
    // a nested activation.
    client->mdi->active = child;
    if (child != 0 && W(child) != nullptr) {
        // The maximised state passes from child to child. The new one is maximised before the old
        // one is restored, so that when the old child's WM_SIZE reaches DefMDIChildProc it still
        // finds a zoomed sibling and leaves mdi->maximized set.
        if (maximized) {
            // Only one child is maximised: the new active one.
            if (!IsZoomed(child)) {
                ShowWindow(child, SW_SHOWMAXIMIZED);
            }
            Window* ow = W(old);
            if (ow != nullptr && IsZoomed(old)) {
                if ((ow->style & WS_VISIBLE) == 0) {
                    // One that was hidden while in front stays hidden.
                    RestoreUnshown(ow);
                } else {
                    ShowWindow(old, SW_SHOWNOACTIVATE);
                    if (Window* again = W(old)) {
                        again->style &= ~WS_MAXIMIZE;
                    }
                }
            }
        }
        // Raising the child also puts it first in stacking order, which Stacked, WM_MDINEXT and
        // the choice of a successor depend on.
        SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        SendMessage(child, WM_NCACTIVATE, TRUE, 0);
        SendMessage(child, WM_MDIACTIVATE, TRUE, MAKELPARAM(child, old));
        HWND top = TopLevelOf(clientH);
        // Focus moves only when the client's top-level window is the active one, so switching
        // children in a background frame does not take the keyboard from another window.
        if (top != 0 && top == GetActiveWindow()) {
            SetFocus(child);
        }
    }
    if (Window* c = W(clientH)) {
        if (c->mdi != nullptr) {
            RebuildWindowMenu(c);
        }
    }
    MdiSyncMaximized(clientH);
}

// Children by stacking order, visible ones only.
std::vector<HWND> Stacked(Window* client) {
    // client->children is ordered topmost first and changes as windows are raised, unlike
    // mdi->children, whose order drives the ids. The result is a copy, so callers can move,
    // restore or activate windows while walking it.
    std::vector<HWND> out;
    for (HWND h : client->children) {
        Window* c = W(h);
        if (c != nullptr && c->mdiChild && (c->style & WS_VISIBLE) != 0) {
            out.push_back(h);
        }
    }
    return out;
}

// Walks from the bottom of the stack to the top, so each window is offset down and right from the
// one beneath it. Iconic children are skipped and use up no position.
void Cascade(Window* client) {
    std::vector<HWND> kids = Stacked(client);
    RECT r;
    GetClientRect(client->hwnd, &r);
    int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME) - 1;
    int n = 0;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        if (IsIconic(*it)) {
            continue;
        }
        if (IsZoomed(*it)) {
            ShowWindow(*it, SW_RESTORE);
        }
        // The offset wraps after eight windows: with a step of 22 the eighth sits at 154 and the
        // ninth is back at 0. Sizes are three quarters of the client area, so 800 by 600 gives 600
        // by 450, but never below 100 by 60.
        int off = (n % 8) * step;
        MoveWindow(*it, off, off, std::max(r.right * 3 / 4, 100), std::max(r.bottom * 3 / 4, 60), TRUE);
        ++n;
    }
}

void Tile(Window* client, UINT how) {
    std::vector<HWND> kids;
    for (HWND h : Stacked(client)) {
        Window* c = W(h);
        if (IsIconic(h) || ((how & MDITILE_SKIPDISABLED) != 0 && (c->style & WS_DISABLED) != 0)) {
            continue;
        }
        kids.push_back(h);
    }
    if (kids.empty()) {
        return;
    }
    RECT r;
    GetClientRect(client->hwnd, &r);
    int n = static_cast<int>(kids.size());
    // Finds the smallest square grid that holds n windows, then drops the rows it does not need.
    // Five windows give 3 columns and (5 + 2) / 3 = 2 rows; MDITILE_HORIZONTAL swaps this to 2
    // columns and 3 rows.
    int cols = 1;
    while (cols * cols < n) {
        ++cols;
    }
    int rows = (n + cols - 1) / cols;
    if ((how & MDITILE_HORIZONTAL) != 0) {
        std::swap(cols, rows);
    }
    for (int i = 0; i < n; ++i) {
        if (IsZoomed(kids[i])) {
            ShowWindow(kids[i], SW_RESTORE);
        }
        // Horizontal tiling fills column by column, the other way row by row. Of five windows,
        // index 3 lands at column 1, row 0 when horizontal and at column 0, row 1 otherwise. Cells
        // left over at the end stay empty.
        int col = (how & MDITILE_HORIZONTAL) != 0 ? i / rows : i % cols;
        int row = (how & MDITILE_HORIZONTAL) != 0 ? i % rows : i / cols;
        // Both edges are computed from the full width, not from a rounded cell width, so
        // neighbours share an edge and the last one reaches the border: 100 pixels in 3 columns
        // gives edges 0, 33, 66 and 100.
        int x0 = r.right * col / cols;
        int x1 = r.right * (col + 1) / cols;
        int y0 = r.bottom * row / rows;
        int y1 = r.bottom * (row + 1) / rows;
        MoveWindow(kids[i], x0, y0, x1 - x0, y1 - y0, TRUE);
    }
}

// Lays the minimised children out from the bottom left, filling a row to the right before starting
// the next row above it.
void ArrangeIcons(Window* client) {
    RECT r;
    GetClientRect(client->hwnd, &r);
    int spacing = GetSystemMetrics(SM_CXICONSPACING);
    int icon = GetSystemMetrics(SM_CXICON);
    int n = 0;
    for (HWND h : Stacked(client)) {
        if (!IsIconic(h)) {
            continue;
        }
        // At least one per row, since a client narrower than the spacing would otherwise give zero
        // and a division by zero below. A width of 300 with spacing 75 gives 4, so the fifth icon
        // starts the second row.
        int perRow = std::max(1, static_cast<int>(r.right / spacing));
        int x = (n % perRow) * spacing + (spacing - icon) / 2;
        int y = r.bottom - icon - 24 - (n / perRow) * GetSystemMetrics(SM_CYICONSPACING);
        SetWindowPos(h, 0, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ++n;
    }
}

// Creates the window hidden, registers it with the client, and only then shows and activates it.
// Returns 0 for a null structure, or when the child or the client does not exist after creation.
HWND CreateChild(Window* client, const MDICREATESTRUCT* mcs) {
    if (mcs == nullptr) {
        return 0;
    }
    MdiClientData* d = client->mdi;
    HWND clientH = client->hwnd;
    // The caller can add only the minimise, maximise and scroll bar bits; the rest of the style is
    // fixed. WS_VISIBLE is not among them, so the child stays unseen until the ShowWindow calls
    // below.
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                  WS_MAXIMIZEBOX | (static_cast<DWORD>(mcs->style) & (WS_MINIMIZE | WS_MAXIMIZE | WS_HSCROLL | WS_VSCROLL));
    RECT r;
    GetClientRect(clientH, &r);
    int x = mcs->x;
    int y = mcs->y;
    int cx = mcs->cx;
    int cy = mcs->cy;
    int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME) - 1;
    // A default x also replaces y, and a default cx also replaces cy, whatever the caller put
    // there. Only default positions advance cascadeStep, which repeats every eight children.
    if (x == CW_USEDEFAULT) {
        x = (d->cascadeStep % 8) * step;
        y = x;
        ++d->cascadeStep;
    }
    if (cx == CW_USEDEFAULT) {
        cx = std::max(r.right * 3 / 4, 100);
        cy = std::max(r.bottom * 3 / 4, 60);
    }
    // While the client is in the maximised state a new child opens maximised too, even if it was
    // asked to be minimised.
    bool maximize = (mcs->style & WS_MAXIMIZE) != 0 || d->maximized;
    UINT id = d->firstChild + static_cast<UINT>(d->children.size());
    // The maximise and minimise bits are held back and applied through ShowWindow once the child
    // is registered, so that DefMDIChildProc can find the client when the size message arrives.
    HWND child = CreateWindowEx(0, mcs->szClass, mcs->szTitle, style & ~(WS_MAXIMIZE | WS_MINIMIZE), x, y, cx, cy,
                                clientH, static_cast<HMENU>(id), mcs->hOwner, const_cast<MDICREATESTRUCT*>(mcs));
    Window* c = W(child);
    // Creation runs the child's own handlers, which may destroy either window, so both are looked
    // up again before the child is recorded.
    client = W(clientH);
    if (c == nullptr || client == nullptr || client->mdi == nullptr) {
        return 0;
    }
    // Set only after creation has finished; until then ClientOf returns null for this window, and
    // DefMDIChildProc leaves the client's state alone.
    c->mdiChild = true;
    client->mdi->children.push_back(child);
    Renumber(client);
    if (maximize) {
        ShowWindow(child, SW_SHOWMAXIMIZED);
    } else if ((mcs->style & WS_MINIMIZE) != 0) {
        ShowWindow(child, SW_SHOWMINNOACTIVE);
    } else {
        ShowWindow(child, SW_SHOWNOACTIVATE);
    }
    if (Window* cl = W(clientH)) {
        ActivateChild(cl, child);
    }
    return child;
}

}  // namespace

// When the active child is hidden, hands activation to the topmost other visible child. If there
// is none, the hidden child stays active.
void MdiChildHidden(Window* child) {
    Window* client = W(child->parent);
    if (client == nullptr || client->mdi == nullptr || client->mdi->active != child->hwnd) {
        return;
    }
    for (HWND h : client->children) {
        Window* c = W(h);
        if (h != child->hwnd && c != nullptr && c->mdiChild && (c->style & WS_VISIBLE) != 0) {
            ActivateChild(client, h);
            // Must leave the loop here: activation restacks windows and so can change the
            // client->children list being walked.
            return;
        }
    }
}

// Takes a dying child out of the list, renumbers the rest, and picks the topmost other visible
// child as successor if the dying one was active.
void MdiChildDestroyed(Window* child) {
    Window* client = W(child->parent);
    if (client == nullptr || client->mdi == nullptr) {
        return;
    }
    MdiClientData* d = client->mdi;
    auto& v = d->children;
    v.erase(std::remove(v.begin(), v.end(), child->hwnd), v.end());
    Renumber(client);
    if (d->active == child->hwnd) {
        // Cleared before the successor is activated. With no old child, ActivateChild sends no
        // deactivation messages to the dying window and does not maximise the successor on its
        // behalf.
        d->active = 0;
        HWND next = 0;
        for (HWND h : client->children) {
            Window* c = W(h);
            if (h != child->hwnd && c != nullptr && c->mdiChild && (c->style & WS_VISIBLE) != 0) {
                next = h;
                break;
            }
        }
        if (next != 0) {
            ActivateChild(client, next);
        } else {
            // No visible child is left to carry the maximised state, so the next one created opens
            // at its normal size.
            d->maximized = false;
        }
    }
    if (W(client->hwnd) != nullptr && client->mdi != nullptr) {
        RebuildWindowMenu(client);
        MdiSyncMaximized(client->hwnd);
    }
}

// Brings the frame's menu bar and title in line with whichever child is maximised now. It compares
// the wanted state with what decoratedMenu, decoratedChild and titleDecorated say was applied, so
// it can be called after any change and repeat calls do nothing new.
void MdiSyncMaximized(HWND clientH) {
    Window* client = W(clientH);
    if (client == nullptr || client->mdi == nullptr) {
        return;
    }
    MdiClientData* d = client->mdi;
    Window* frame = W(client->parent);
    // During teardown only the added menu items are taken back; the title is left as it is.
    if (client->destroying || frame == nullptr || frame->destroying) {
        if (d->decoratedMenu != 0) {
            MenuRemoveMdiItems(d->decoratedMenu);
            d->decoratedMenu = 0;
            d->decoratedChild = 0;
        }
        return;
    }
    // The maximised child: the active one, or any other shown maximised.
    HWND zoomed = 0;
    Window* a = W(d->active);
    if (a != nullptr && (a->style & (WS_MAXIMIZE | WS_VISIBLE)) == (WS_MAXIMIZE | WS_VISIBLE) && !a->destroying) {
        zoomed = d->active;
    }
    for (size_t i = 0; zoomed == 0 && i < d->children.size(); ++i) {
        Window* c = W(d->children[i]);
        if (c != nullptr && (c->style & (WS_MAXIMIZE | WS_VISIBLE)) == (WS_MAXIMIZE | WS_VISIBLE) && !c->destroying) {
            zoomed = d->children[i];
        }
    }
    // A frame that is itself a child window has no menu bar, so its menu field is not used and
    // only the title is decorated.
    HMENU bar = frame != nullptr && (frame->style & WS_CHILD) == 0 && IsMenu(frame->menu) ? frame->menu : 0;
    HMENU sys = zoomed != 0 ? GetSystemMenu(zoomed, FALSE) : 0;
    bool changed = false;
    // Items are removed when no child is maximised, the frame has another bar, another child is
    // maximised, or the items are no longer in the bar. Clearing decoratedMenu lets the next block
    // add them again where they are still wanted.
    if (d->decoratedMenu != 0 &&
        (zoomed == 0 || d->decoratedMenu != bar || d->decoratedChild != zoomed || !MenuHasMdiItems(bar, sys))) {
        MenuRemoveMdiItems(d->decoratedMenu);
        d->decoratedMenu = 0;
        d->decoratedChild = 0;
        changed = true;
    }
    if (zoomed != 0 && bar != 0 && d->decoratedMenu == 0) {
        MenuAddMdiItems(bar, sys);
        d->decoratedMenu = bar;
        d->decoratedChild = zoomed;
        changed = true;
    }
    if (frame == nullptr) {
        return;
    }
    HWND frameH = frame->hwnd;
    // The frame's title names the maximised child: "Frame - [Child]".
    if (zoomed != 0) {
        // The plain title is saved only on the first decoration; saving it again would take in the
        // child's name and nest it. "Editor" with child "a.txt" becomes "Editor - [a.txt]", and an
        // empty frame title gives "[a.txt]".
        if (!d->titleDecorated) {
            d->frameTitle = frame->title;
            d->titleDecorated = true;
        }
        const std::string& child = W(zoomed)->title;
        std::string title = d->frameTitle.empty() ? "[" + child + "]" : d->frameTitle + " - [" + child + "]";
        if (frame->title != title) {
            // Goes straight to DefWindowProc, not through the frame's own procedure. DefFrameProc
            // would store the composed text as the plain title and call back into this function.
            DefWindowProc(frameH, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(title.c_str()));
        }
    } else if (d->titleDecorated) {
        d->titleDecorated = false;
        std::string title = d->frameTitle;
        DefWindowProc(frameH, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(title.c_str()));
    }
    if (changed) {
        DrawMenuBar(frameH);
    }
}

// Window procedure of the client. The mdi data exists only from WM_CREATE on; earlier messages
// other than the two creation ones get default handling, so the cases below can use w->mdi freely.
LRESULT MdiClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = W(hwnd);
    if (w == nullptr) {
        return 0;
    }
    if (w->mdi == nullptr && msg != WM_CREATE && msg != WM_NCCREATE) {
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    switch (msg) {
        case WM_CREATE: {
            auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
            w->mdi = new MdiClientData;
            if (cs != nullptr && cs->lpCreateParams != nullptr) {
                auto* ccs = static_cast<CLIENTCREATESTRUCT*>(cs->lpCreateParams);
                w->mdi->windowMenu = ccs->hWindowMenu;
                w->mdi->firstChild = ccs->idFirstChild;
            }
            if (Window* frame = W(w->parent)) {
                w->mdi->frameMenu = frame->menu;
            }
            return 0;
        }
        case WM_MDICREATE:
            return CreateChild(w, reinterpret_cast<const MDICREATESTRUCT*>(lParam));
        case WM_MDIDESTROY:
            // Here and in the cases below, a handle that is not a child of this very client is
            // ignored.
            if (ClientOf(wParam) == w) {
                DestroyWindow(wParam);
            }
            return 0;
        case WM_MDIACTIVATE:
            if (ClientOf(wParam) == w) {
                // A minimised child is restored before it is activated. ShowWindow can run
                // handlers, so the client is looked up again afterwards.
                if (IsIconic(wParam)) {
                    ShowWindow(wParam, SW_RESTORE);
                }
                if (Window* again = W(hwnd)) {
                    ActivateChild(again, wParam);
                }
            }
            return 0;
        case WM_MDIGETACTIVE:
            // The low word holds the active child and the high word the maximised flag, so only
            // the low 16 bits of the handle survive.
            return static_cast<LRESULT>(MAKELONG(w->mdi->active, w->mdi->maximized ? 1 : 0));
        case WM_MDINEXT: {
            HWND from = wParam != 0 ? wParam : w->mdi->active;
            std::vector<HWND> kids = Stacked(w);
            if (kids.size() < 2 || from == 0) {
                return 0;
            }
            HWND target = 0;
            if (lParam == 0) {
                // The bottom window comes up; the current one goes below the rest.
                target = kids.back() == from ? kids[kids.size() - 2] : kids.back();
                // With A, B, C from top to bottom and A current, B is activated and A sent to the
                // bottom, leaving B, C, A, so repeated calls visit each child in turn. A nonzero
                // lParam instead raises C, giving C, A, B, which steps the other way.
                if (kids.front() == from) {
                    target = kids[1];
                    ActivateChild(w, target);
                    SetWindowPos(from, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
                    return 0;
                }
            } else {
                target = kids.back();
            }
            ActivateChild(w, target);
            return 0;
        }
        case WM_MDIMAXIMIZE:
            if (ClientOf(wParam) == w) {
                ShowWindow(wParam, SW_SHOWMAXIMIZED);
            }
            return 0;
        case WM_MDIRESTORE:
            if (ClientOf(wParam) == w) {
                ShowWindow(wParam, SW_RESTORE);
            }
            return 0;
        case WM_MDITILE:
            Tile(w, wParam);
            return TRUE;
        case WM_MDICASCADE:
            Cascade(w);
            return TRUE;
        case WM_MDIICONARRANGE:
            ArrangeIcons(w);
            return 0;
        // The low word is the new frame menu and the high word the new window menu; zero leaves
        // the respective one in place. Returns the previous frame menu, which is detached and not
        // destroyed, so it can be set again later.
        case WM_MDISETMENU: {
            HMENU frameMenu = LOWORD(lParam);
            HMENU windowMenu = HIWORD(lParam);
            HMENU old = w->mdi->frameMenu;
            Window* frame = W(w->parent);
            if (frameMenu != 0 && frame != nullptr) {
                // A maximised child's items leave the old bar with it.
                if (w->mdi->decoratedMenu != 0) {
                    MenuRemoveMdiItems(w->mdi->decoratedMenu);
                    w->mdi->decoratedMenu = 0;
                    w->mdi->decoratedChild = 0;
                }
                old = frame->menu;
                // Take the child list out of the old window menu first.
                int keep = w->mdi->windowMenuItems;
                // Zeroed so that RebuildWindowMenu does not delete that many entries from the menu
                // it fills next.
                w->mdi->windowMenuItems = 0;
                if (IsMenu(w->mdi->windowMenu)) {
                    for (int i = 0; i < keep; ++i) {
                        int n = GetMenuItemCount(w->mdi->windowMenu);
                        if (n > 0) {
                            RemoveMenu(w->mdi->windowMenu, static_cast<UINT>(n - 1), MF_BYPOSITION);
                        }
                    }
                }
                Menu* m = M(frame->menu);
                // The old menu's link to its window is dropped only if it still names this frame.
                if (m != nullptr && m->bar == frame->hwnd) {
                    m->bar = 0;
                }
                frame->menu = 0;  // SetMenu must not destroy the old menu
                SetMenu(frame->hwnd, frameMenu);
                w->mdi->frameMenu = frameMenu;
            }
            if (windowMenu != 0 && IsMenu(windowMenu)) {
                w->mdi->windowMenu = windowMenu;
            }
            RebuildWindowMenu(w);
            MdiSyncMaximized(hwnd);
            return old;
        }
        case WM_SETFOCUS:
            // Focus given to the client is passed on to the active child, the last step of the
            // route that starts at the frame's WM_SETFOCUS.
            if (w->mdi->active != 0 && W(w->mdi->active) != nullptr) {
                SetFocus(w->mdi->active);
            }
            return 0;
        case WM_SIZE:
            if (w->mdi->active != 0 && IsZoomed(w->mdi->active)) {
                HWND a = w->mdi->active;
                if (Window* c = W(a)) {
                    // The bit is dropped so that ShowWindow does not take the child as already
                    // maximised and fits it to the new client size.
                    c->style &= ~WS_MAXIMIZE;
                    ShowWindow(a, SW_SHOWMAXIMIZED);
                }
            }
            return 0;
        case WM_DESTROY:
            // The frame's menu bar can outlive the client, so the child's items must not stay
            // behind in it.
            if (w->mdi->decoratedMenu != 0) {
                MenuRemoveMdiItems(w->mdi->decoratedMenu);
                w->mdi->decoratedMenu = 0;
            }
            return 0;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace user

using namespace user;

// Default procedure for the frame: passes child commands, focus, caption state and size on to the
// client or the active child. With no valid client, messages other than WM_SETFOCUS and WM_SIZE
// get plain default handling.
LRESULT DefFrameProc(HWND hwnd, HWND mdiClient, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* client = W(mdiClient);
    MdiClientData* d = client != nullptr ? client->mdi : nullptr;
    switch (msg) {
        case WM_COMMAND:
            // Ids from firstChild up to the child count select a child: with firstChild 100 and
            // three children, 101 means children[1]. A nonzero low word in lParam marks a
            // control's notification, which must not be taken for a menu choice even if the ids
            // coincide.
            if (d != nullptr && wParam >= d->firstChild && wParam < d->firstChild + d->children.size() &&
                LOWORD(lParam) == 0) {
                HWND child = d->children[wParam - d->firstChild];
                SendMessage(mdiClient, WM_MDIACTIVATE, child, 0);
                return 0;
            }
            // System command values start at 0xF000, so such a command reaching the frame is
            // handed to the active child; SC_CLOSE closes the child, not the frame.
            if (d != nullptr && wParam >= 0xF000 && d->active != 0) {
                return SendMessage(d->active, WM_SYSCOMMAND, wParam, lParam);
            }
            break;
        case WM_NCACTIVATE:
            if (d != nullptr && d->active != 0) {
                SendMessage(d->active, WM_NCACTIVATE, wParam, lParam);
            }
            break;
        case WM_SETFOCUS:
            if (client != nullptr) {
                SetFocus(mdiClient);
            }
            return 0;
        case WM_SIZE:
            if (client != nullptr) {
                MoveWindow(mdiClient, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
            }
            return 0;
        case WM_SETTEXT:
            // While the title is decorated, new text replaces only the saved plain title, and
            // MdiSyncMaximized composes the visible one. Otherwise the text takes the default
            // route.
            if (d != nullptr && d->titleDecorated && client->parent == hwnd) {
                // The new title goes before the maximised child's name.
                auto* text = reinterpret_cast<const char*>(lParam);
                d->frameTitle = text != nullptr ? text : "";
                MdiSyncMaximized(mdiClient);
                return TRUE;
            }
            break;
        default:
            break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT DefMDIChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* client = ClientOf(hwnd);
    switch (msg) {
        case WM_SETFOCUS:
        case WM_CHILDACTIVATE:
            if (client != nullptr && client->mdi->active != hwnd) {
                ActivateChild(client, hwnd);
            }
            return 0;
        case WM_SIZE:
            if (client != nullptr) {
                if (wParam == SIZE_MAXIMIZED) {
                    client->mdi->maximized = true;
                } else if (client->mdi->active == hwnd || wParam == SIZE_RESTORED) {
                    bool any = false;
                    for (HWND h : client->mdi->children) {
                        if (h != hwnd && IsZoomed(h)) {
                            any = true;
                        }
                    }
                    client->mdi->maximized = any;
                }
                MdiSyncMaximized(client->hwnd);
            }
            break;
        case WM_SYSCOMMAND:
            // The low four bits of a system command are used by the system itself, so they are
            // masked off before comparing.
            switch (wParam & 0xFFF0) {
                case SC_NEXTWINDOW:
                    if (client != nullptr) {
                        SendMessage(client->hwnd, WM_MDINEXT, hwnd, 0);
                    }
                    return 0;
                case SC_PREVWINDOW:
                    if (client != nullptr) {
                        SendMessage(client->hwnd, WM_MDINEXT, hwnd, 1);
                    }
                    return 0;
                default:
                    break;
            }
            break;
        case WM_SETTEXT: {
            // The default handler stores the new title first, because the window menu and the
            // frame title are both rebuilt from it.
            LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
            client = ClientOf(hwnd);
            if (client != nullptr) {
                RebuildWindowMenu(client);
                MdiSyncMaximized(client->hwnd);
            }
            return r;
        }
        case WM_GETMINMAXINFO:
            return 0;
        default:
            break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Turns Ctrl+F4, Ctrl+F6 and Ctrl+Tab into system commands for the active child, with Shift
// reversing the direction; DefMDIChildProc then forwards the switching ones to the client as
// WM_MDINEXT. TRUE means the key was used and the caller should not dispatch it further.
BOOL TranslateMDISysAccel(HWND mdiClient, MSG* msg) {
    Window* client = W(mdiClient);
    if (client == nullptr || client->mdi == nullptr || msg == nullptr) {
        return FALSE;
    }
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) {
        return FALSE;
    }
    HWND active = client->mdi->active;
    // Ctrl must be down and Alt up; 0x8000 is the bit GetKeyState sets for a key that is held.
    if (active == 0 || (GetKeyState(VK_CONTROL) & 0x8000) == 0 || (GetKeyState(VK_MENU) & 0x8000) != 0) {
        return FALSE;
    }
    UINT cmd = 0;
    switch (msg->wParam) {
        case VK_F4:
            cmd = SC_CLOSE;
            break;
        case VK_F6:
        case VK_TAB:
            cmd = (GetKeyState(VK_SHIFT) & 0x8000) != 0 ? SC_PREVWINDOW : SC_NEXTWINDOW;
            break;
        default:
            return FALSE;
    }
    SendMessage(active, WM_SYSCOMMAND, cmd, 0);
    return TRUE;
}

// Returns the height of one icon row however many rows were laid out, or 0 when the window is not
// an MDI client.
UINT ArrangeIconicWindows(HWND hwnd) {
    Window* w = W(hwnd);
    if (w == nullptr || w->mdi == nullptr) {
        return 0;
    }
    ArrangeIcons(w);
    return static_cast<UINT>(GetSystemMetrics(SM_CYICONSPACING));
}
