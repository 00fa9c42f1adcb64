// The window tree, creation and destruction, window words, placement.
#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/gdi/gdi.h"
#include "platform/screen/screen.h"
#include "platform/user/internal.h"

namespace user {

namespace {

// Process-wide window state. The table maps handles to raw pointers and owns nothing itself:
// removing an entry leaves the caller to delete the Window or pass it to Bury.
struct State {
    HandleTable<Window> windows{0x0024, 0xFFF0, 4};
    // Destroyed windows wait here with their handles already gone, so a Window* held further up
    // the call stack stays readable until FreeGraveyard or ResetWindows clears the list.
    std::vector<std::unique_ptr<Window>> graveyard;
    HWND desktop = 0;
    std::unique_ptr<Window> desktopWindow;  // lives as long as the process
    // Counts the overlapped windows placed by default; CreateWindowEx uses it modulo 8 to cascade
    // them.
    int defaultPos = 0;
    // Proxies of other processes' windows have no window procedure that
    // could destroy them: they go with the process.
    ~State() {
        // Handles are gathered first and removed afterwards, so the table does not change while
        // ForEach walks it.
        std::vector<uint16_t> proxies;
        windows.ForEach([&](uint16_t h, Window* w) {
            if (w->remote) {
                proxies.push_back(h);
            }
        });
        for (uint16_t h : proxies) {
            delete windows.Remove(h);
        }
    }
};

State& S() {
    static State s;
    return s;
}

LRESULT DesktopProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_ERASEBKGND) {
        RECT r;
        GetClientRect(hwnd, &r);
        // The brush is made for this one fill and deleted straight after, so repeated erases do
        // not pile up GDI objects.
        HBRUSH b = CreateSolidBrush(GetSysColor(COLOR_BACKGROUND));
        FillRect(static_cast<HDC>(wParam), &r, b);
        DeleteObject(b);
        return 1;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Takes ownership of w. The handle must already be out of the table, or W would go on finding a
// window that is waiting to be freed.
void Bury(Window* w) { S().graveyard.emplace_back(w); }

}  // namespace

// Builds the desktop on the first call and returns at once on later ones. The system classes have
// to be registered first because the desktop looks up its own class.
void EnsureDesktop() {
    State& s = S();
    if (s.desktop != 0) {
        return;
    }
    RegisterSystemClasses();
    auto* w = new Window;
    w->cls = FindClass("#32769", 0, true);
    w->proc = DesktopProc;
    w->style = WS_VISIBLE | WS_CLIPCHILDREN;
    w->window = RECT{0, 0, ScreenWidth(), ScreenHeight()};
    w->client = w->window;
    w->created = true;
    s.desktopWindow.reset(w);
    s.desktop = s.windows.Add(w);
    w->hwnd = s.desktop;
    // The whole desktop starts out dirty with an erase pending, so its first paint fills the
    // background.
    w->update = RECT{0, 0, w->client.right, w->client.bottom};
    w->erase = true;
    GdiSetScreenSurface(ScreenSurface());
}


// Finds local windows and proxies alike. A proxy has only its remote fields and its handle filled
// in by ProxyFor, so code that needs a class, procedure or parent must go through W instead.
Window* WAny(HWND hwnd) {
    if (hwnd == 0) {
        return nullptr;
    }
    return S().windows.Get(hwnd);
}

// Finds windows of this process only; a proxy gives null just like a dead handle. Callers use it
// again after sending messages to learn whether a window survived.
Window* W(HWND hwnd) {
    Window* w = WAny(hwnd);
    return (w != nullptr && !w->remote) ? w : nullptr;
}

HWND Desktop() {
    EnsureDesktop();
    return S().desktop;
}

// Owned pop-ups count as top-level too, since their parent is the desktop and the owner is kept in
// a separate field.
bool IsTopLevel(const Window* w) { return w != nullptr && w->parent == S().desktop && w->hwnd != S().desktop; }

HWND TopLevelOf(HWND hwnd) {
    Window* w = W(hwnd);
    while (w != nullptr && !IsTopLevel(w)) {
        w = W(w->parent);
    }
    return w != nullptr ? w->hwnd : 0;
}

// A window is visible only if it and each ancestor up to the desktop have WS_VISIBLE. A parent
// chain that breaks before the desktop counts as hidden.
bool Visible(const Window* w) {
    while (w != nullptr) {
        if ((w->style & WS_VISIBLE) == 0) {
            return false;
        }
        if (w->hwnd == S().desktop) {
            return true;
        }
        w = W(w->parent);
    }
    return false;
}

// Right and bottom edges are exclusive, so rectangles that merely touch do not overlap:
// {0,0,10,10} and {10,0,20,10} give left 10 and right 10, which is returned as the all-zero
// rectangle.
RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.left >= r.right || r.top >= r.bottom) {
        return RECT{};
    }
    return r;
}

bool Empty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// Gives the bounding box of both. An empty input is ignored rather than merged, otherwise a zero
// rectangle would stretch the result to the origin.
RECT Union(const RECT& a, const RECT& b) {
    if (Empty(a)) {
        return b;
    }
    if (Empty(b)) {
        return a;
    }
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

RECT Offset(RECT r, int dx, int dy) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
    return r;
}

bool Contains(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Window and client rectangles are kept in screen coordinates, so moving a window means shifting
// its whole subtree by the same amount.
void OffsetTree(Window* w, int dx, int dy) {
    w->window = Offset(w->window, dx, dy);
    w->client = Offset(w->client, dx, dy);
    for (HWND c : w->children) {
        if (Window* cw = W(c)) {
            OffsetTree(cw, dx, dy);
        }
    }
}

}  // namespace user

using namespace user;

WORD GetWindowWord(HWND hwnd, int index) {
    Window* w = W(hwnd);
    if (w == nullptr) {
        return 0;
    }
    switch (index) {
        case GWW_HINSTANCE: return w->instance;
        case GWW_HWNDPARENT: return GetParent(hwnd);
        case GWW_ID: return static_cast<WORD>(w->id);
        default: break;
    }
    // Other indexes are offsets into the extra bytes, which CreateWindowEx sized from the class
    // and filled with zeros.
    return static_cast<WORD>(ReadExtra(w->extra, index, 2));
}

WORD SetWindowWord(HWND hwnd, int index, WORD value) {
    Window* w = W(hwnd);
    if (w == nullptr) {
        return 0;
    }
    // The old value is read through the getter before anything changes, so both functions agree on
    // what an index means.
    WORD old = GetWindowWord(hwnd, index);
    switch (index) {
        case GWW_HINSTANCE: w->instance = value; return old;
        case GWW_ID: w->id = value; return old;
        case GWW_HWNDPARENT:
            // For a child the value is ignored and the current parent is still returned; moving a
            // child in the tree is the job of SetParent.
            if ((w->style & WS_CHILD) == 0) {
                w->owner = value;
            }
            return old;
        default: break;
    }
    return WriteExtra(w->extra, index, 2, value) ? old : 0;
}

LONG GetWindowLong(HWND hwnd, int index) {
    Window* w = W(hwnd);
    if (w == nullptr) {
        return 0;
    }
    switch (index) {
        // The procedure is handed out as a token, which SetWindowLong turns back into a pointer
        // with WndProcFromToken.
        case GWL_WNDPROC: return WndProcToken(w->proc);
        case GWL_STYLE: return static_cast<LONG>(w->style);
        case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
        default: break;
    }
    return static_cast<LONG>(ReadExtra(w->extra, index, 4));
}

LONG SetWindowLong(HWND hwnd, int index, LONG value) {
    Window* w = W(hwnd);
    if (w == nullptr) {
        return 0;
    }
    LONG old = GetWindowLong(hwnd, index);
    switch (index) {
        case GWL_WNDPROC: {
            WNDPROC p = WndProcFromToken(value);
            // A token that resolves to no procedure leaves the current one in place and returns 0.
            if (p == nullptr) {
                return 0;
            }
            w->proc = p;
            return old;
        }
        case GWL_STYLE:
            w->style = static_cast<DWORD>(value);
            return old;
        case GWL_EXSTYLE:
            w->exStyle = static_cast<DWORD>(value);
            return old;
        default: break;
    }
    return WriteExtra(w->extra, index, 4, static_cast<uint32_t>(value)) ? old : 0;
}

// ---- creation ----

HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                  HWND parent, HMENU menu, HINSTANCE instance, void* param) {
    return CreateWindowEx(0, className, windowName, style, x, y, width, height, parent, menu, instance, param);
}

// Checks class and parent, links the new window into the tree, then sends WM_NCCREATE, WM_CREATE,
// WM_SIZE and WM_MOVE before showing it. A handler may destroy the window during these messages,
// so it is looked up again by handle along the way and 0 is returned if it has gone.
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
    EnsureDesktop();
    State& s = S();
    WndClass* cls = FindClass(className, instance, true);
    if (cls == nullptr) {
        return 0;
    }
    Window* parentW = nullptr;
    HWND owner = 0;
    // A child needs a live local parent. Other windows hang off the desktop, and the parent
    // argument only names their owner.
    if ((style & WS_CHILD) != 0) {
        parentW = W(parent);
        if (parentW == nullptr) {
            return 0;
        }
    } else {
        parentW = W(s.desktop);
        if (parent != 0) {
            if (W(parent) == nullptr) {
                return 0;
            }
            // The owner is lifted to its top-level ancestor: passing a button inside a frame makes
            // the frame the owner.
            owner = TopLevelOf(parent);
        }
    }
    auto* w = new Window;
    w->cls = cls;
    w->proc = cls->proc;
    w->style = style;
    w->exStyle = exStyle;
    w->title = windowName != nullptr ? windowName : "";
    w->parent = parentW->hwnd;
    w->owner = owner;
    w->instance = instance;
    w->extra.assign(static_cast<size_t>(cls->wndExtra), 0);
    if ((style & (WS_CHILD | WS_POPUP)) == 0) {
        w->style |= WS_CAPTION | WS_CLIPSIBLINGS;  // overlapped windows always have a caption
    }
    if ((style & WS_CHILD) == 0) {
        w->style |= WS_CLIPSIBLINGS;
    }
    HWND hwnd = s.windows.Add(w);
    // Without a handle the window is not yet linked to a parent or counted in its class, so
    // deleting it is all the clean-up needed.
    if (hwnd == 0) {
        delete w;
        return 0;
    }
    w->hwnd = hwnd;
    // Balanced by the decrement in FreeTree, which also runs when creation is refused later on.
    ++cls->windows;
    // The menu argument has two meanings: for a child it is the control id, otherwise a menu
    // handle. The class menu is loaded only when the caller passes none.
    if ((style & WS_CHILD) != 0) {
        w->id = menu;
    } else if (menu != 0) {
        w->menu = menu;
    } else if (cls->menuId != 0 || !cls->menuName.empty()) {
        w->menu = LoadMenu(cls->instance, cls->menuId != 0 ? MAKEINTRESOURCE(cls->menuId) : cls->menuName.c_str());
    }
    // The menu remembers which window shows it as a bar; FreeTree clears this link before
    // destroying the menu.
    if (Menu* m = M(w->menu)) {
        m->bar = hwnd;
    }
    // Default placement of overlapped windows: cascaded from the top left.
    int sw = ScreenWidth();
    int sh = ScreenHeight();
    if ((style & (WS_CHILD | WS_POPUP)) == 0) {
        // A default x also replaces y. With a caption plus frame of 24 pixels the first window
        // lands at 0,0, the third at 48,48, and the ninth starts again at 0,0.
        if (x == CW_USEDEFAULT) {
            int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
            x = (s.defaultPos % 8) * step;
            y = x;
            ++s.defaultPos;
        }
        // A default width also replaces the height, both with three quarters of the screen: 640 by
        // 480 gives 480 by 360.
        if (width == CW_USEDEFAULT) {
            width = sw * 3 / 4;
            height = sh * 3 / 4;
        }
    }
    // Defaults still left here belong to children and pop-ups, or to a y or height given alone.
    // They become 0 so that the marker value does not reach the rectangle arithmetic.
    if (x == CW_USEDEFAULT) {
        x = 0;
        y = 0;
    }
    if (width == CW_USEDEFAULT) {
        width = 0;
        height = 0;
    }
    if (y == CW_USEDEFAULT) {
        y = 0;
    }
    if (height == CW_USEDEFAULT) {
        height = 0;
    }
    // A negative size is raised to 0, which keeps right from falling left of left and bottom from
    // rising above top.
    width = std::max(width, 0);
    height = std::max(height, 0);
    // Every new window starts on top of its siblings.
    parentW->children.insert(parentW->children.begin(), hwnd);
    // The caller's position is relative to the parent's client area: x = 10 under a client that
    // starts at 100 is stored as 110. For top-level windows the desktop starts at 0,0 and nothing
    // changes.
    int ox = parentW->client.left;
    int oy = parentW->client.top;
    w->window = RECT{ox + x, oy + y, ox + x + width, oy + y + height};
    w->client = w->window;
    // The show bits are set aside so the window stays hidden during its creation messages;
    // ShowWindow at the end applies them as a real state change.
    DWORD showBits = w->style & (WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    w->style &= ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);

    CREATESTRUCT cs;
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.cx = width;
    cs.cy = height;
    cs.x = x;
    cs.y = y;
    // The procedure is given the style the caller asked for, without the bits added above and with
    // the show bits still in it.
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    // Returning 0 refuses the window. The separate lookup after this covers a handler that
    // destroyed the window yet returned nonzero.
    if (SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) == 0) {
        DestroyWindow(hwnd);
        return 0;
    }
    if (W(hwnd) == nullptr) {
        return 0;
    }
    w->created = true;
    // Until now the client area equalled the whole window. It is worked out before WM_CREATE so
    // the handler can place its children by the real client size.
    RecalcClient(w);
    // Here only -1 refuses the window; 0 is the normal success value, the opposite of WM_NCCREATE.
    if (SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return 0;
    }
    w = W(hwnd);
    if (w == nullptr) {
        return 0;
    }
    RECT cr;
    GetClientRect(hwnd, &cr);
    SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(cr.right), static_cast<WORD>(cr.bottom)));
    POINT org{w->client.left - parentW->client.left, w->client.top - parentW->client.top};
    SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(org.x), static_cast<WORD>(org.y)));
    if ((style & WS_CHILD) != 0 && (exStyle & WS_EX_NOPARENTNOTIFY) == 0) {
        SendMessage(parent, WM_PARENTNOTIFY, WM_CREATE, MAKELPARAM(hwnd, static_cast<WORD>(w->id)));
    }
    if (W(hwnd) == nullptr) {
        return 0;
    }
    // Published to other processes only once the creation messages have gone through, so a refused
    // window is not announced.
    if (IsTopLevel(W(hwnd))) {
        IpcRegisterTopLevel(W(hwnd));
    }
    // Maximised wins over minimised if both bits were given, and each goes through ShowWindow just
    // once.
    if ((showBits & WS_MAXIMIZE) != 0) {
        ShowWindow(hwnd, SW_SHOWMAXIMIZED);
    } else if ((showBits & WS_MINIMIZE) != 0) {
        ShowWindow(hwnd, (showBits & WS_VISIBLE) != 0 ? SW_SHOWMINIMIZED : SW_MINIMIZE);
    } else if ((showBits & WS_VISIBLE) != 0) {
        ShowWindow(hwnd, SW_SHOW);
    }
    // Showing sends messages as well, so the handle is checked a last time before it is returned.
    return W(hwnd) != nullptr ? hwnd : 0;
}

namespace {

// Sends the destroy messages without freeing anything. For a parent A with child B the order is
// WM_DESTROY to A, WM_DESTROY to B, WM_NCDESTROY to B, WM_NCDESTROY to A.
void SendDestroyTree(HWND hwnd) {
    Window* w = W(hwnd);
    if (w == nullptr) {
        return;
    }
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    w = W(hwnd);
    if (w == nullptr) {
        return;
    }
    // Works on a copy because handlers may destroy or create children while the loop runs.
    std::vector<HWND> kids = w->children;
    for (HWND c : kids) {
        Window* cw = W(c);
        // A child already being destroyed is skipped so it does not get its messages twice.
        // Setting the flag also makes a DestroyWindow call on it from a handler return at once.
        if (cw != nullptr && !cw->destroying) {
            cw->destroying = true;
            SendDestroyTree(c);
        }
    }
    SendMessage(hwnd, WM_NCDESTROY, 0, 0);
}

// Takes a subtree apart after its messages were sent. Children go first, then the other parts of
// the window manager drop their references while the handle still resolves, and last the handle is
// removed and the memory buried.
void FreeTree(HWND hwnd) {
    State& s = S();
    Window* w = W(hwnd);
    if (w == nullptr) {
        return;
    }
    // The copy is needed: each FreeTree call on a child erases that child from w->children.
    std::vector<HWND> kids = w->children;
    for (HWND c : kids) {
        FreeTree(c);
    }
    OnWindowGone(hwnd);
    BoundGone(hwnd);
    KillTimersOf(hwnd);
    RemoveMessagesFor(hwnd);
    MenuWindowGone(hwnd);
    if (w->mdiChild) {
        MdiChildDestroyed(w);
    }
    // This also runs for a window whose creation was refused before it was registered, so
    // unregistering must cope with an unknown window.
    if (IsTopLevel(w)) {
        IpcUnregisterTopLevel(w);
    }
    ReleaseWindowDCs(w);
    // Only non-child windows destroy their menu here. The bar link is cleared first, and only if
    // it still points at this window.
    if (w->menu != 0 && (w->style & WS_CHILD) == 0) {
        if (Menu* m = M(w->menu)) {
            if (m->bar == hwnd) {
                m->bar = 0;
            }
        }
        DestroyMenu(w->menu);
    }
    if (w->sysMenu != 0) {
        DestroyMenu(w->sysMenu);
    }
    delete w->mdi;
    w->mdi = nullptr;
    if (Window* p = W(w->parent)) {
        auto& v = p->children;
        v.erase(std::remove(v.begin(), v.end(), hwnd), v.end());
    }
    --w->cls->windows;
    // Once the handle is gone W returns null for it, while pointers still held by callers stay
    // readable in the graveyard.
    s.windows.Remove(hwnd);
    Bury(w);
}

}  // namespace

// Hides the window, destroys the windows it owns, notifies the parent, sends the destroy messages
// and finally frees the tree. The desktop is refused, and a repeated call during destruction
// returns TRUE without doing anything.
BOOL DestroyWindow(HWND hwnd) {
    State& s = S();
    Window* w = W(hwnd);
    if (w == nullptr || hwnd == s.desktop) {
        return FALSE;
    }
    if (w->destroying) {
        return TRUE;
    }
    // Set before the first message goes out, so a handler that calls DestroyWindow again does not
    // start a second pass.
    w->destroying = true;
    // Area and visibility are saved now because hiding and freeing the window would lose them; the
    // last step needs both to repaint what was underneath.
    RECT area = w->window;
    bool wasVisible = Visible(w);
    // Hide first: the window leaves the screen before its procedure is told.
    if ((w->style & WS_VISIBLE) != 0) {
        ShowWindow(hwnd, SW_HIDE);
    }
    // Owned pop-ups go first.
    std::vector<HWND> owned;
    s.windows.ForEach([&](uint16_t h, Window* o) {
        if (o->owner == hwnd && !o->remote) {
            owned.push_back(h);
        }
    });
    for (HWND o : owned) {
        DestroyWindow(o);
    }
    w = W(hwnd);
    if (w == nullptr) {
        return TRUE;
    }
    HWND parent = w->parent;
    bool notify = (w->style & WS_CHILD) != 0 && (w->exStyle & WS_EX_NOPARENTNOTIFY) == 0;
    UINT id = w->id;
    if (notify) {
        // The parent hears of it while the child still exists, so it can still query the handle.
        SendMessage(parent, WM_PARENTNOTIFY, WM_DESTROY, MAKELPARAM(hwnd, static_cast<WORD>(id)));
    }
    SendDestroyTree(hwnd);
    FreeTree(hwnd);
    if (wasVisible) {
        InvalidateDesktopRect(area);
    }
    return TRUE;
}

// A proxy counts as a window too; this looks only in the local table and does not ask the other
// process.
BOOL IsWindow(HWND hwnd) { return WAny(hwnd) != nullptr ? TRUE : FALSE; }

namespace {
// A window of another process answers with the state its process published.
BOOL RemoteStateHas(HWND hwnd, uint16_t bit) {
    Window* w = WAny(hwnd);
    uint16_t state = 0;
    return (w != nullptr && w->remote && IpcRemoteState(w, &state) && (state & bit) != 0) ? TRUE : FALSE;
}
}  // namespace

BOOL IsWindowVisible(HWND hwnd) {
    Window* w = W(hwnd);
    if (w == nullptr) {
        return RemoteStateHas(hwnd, 0x0001);
    }
    return Visible(w) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
    Window* w = W(hwnd);
    if (w == nullptr) {
        return RemoteStateHas(hwnd, 0x0002);
    }
    return (w->style & WS_MINIMIZE) != 0 ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
    Window* w = W(hwnd);
    if (w == nullptr) {
        return RemoteStateHas(hwnd, 0x0004);
    }
    return (w->style & WS_MAXIMIZE) != 0 ? TRUE : FALSE;
}

// Looks only at the window's own bit, not at disabled ancestors. Proxies report FALSE.
BOOL IsWindowEnabled(HWND hwnd) {
    Window* w = W(hwnd);
    return (w != nullptr && (w->style & WS_DISABLED) == 0) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Window* w = W(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    BOOL wasDisabled = (w->style & WS_DISABLED) != 0 ? TRUE : FALSE;
    // Equal sides mean there is nothing to change: enabling an enabled window compares true with
    // true and returns without sending WM_ENABLE. The result is the earlier disabled state, not
    // success.
    if ((enable != 0) == (wasDisabled == 0)) {
        return wasDisabled;
    }
    if (enable != 0) {
        w->style &= ~WS_DISABLED;
    } else {
        w->style |= WS_DISABLED;
        HWND f = GetFocus();
        // Focus is dropped when it sits in the window or one of its descendants, so keys stop
        // going to a disabled subtree.
        if (f == hwnd || IsChild(hwnd, f)) {
            SetFocus(0);
        }
        if (GetCapture() == hwnd) {
            ReleaseCapture();
        }
    }
    SendMessage(hwnd, WM_ENABLE, enable != 0 ? 1 : 0, 0);
    return wasDisabled;
}

// Climbs through WS_CHILD windows, so indirect descendants count. The climb ends at the first
// non-child, so an owned pop-up is not a child of its owner.
BOOL IsChild(HWND parent, HWND hwnd) {
    Window* w = W(hwnd);
    while (w != nullptr && (w->style & WS_CHILD) != 0) {
        if (w->parent == parent) {
            return TRUE;
        }
        w = W(w->parent);
    }
    return FALSE;
}

HWND GetParent(HWND hwnd) {
    Window* w = W(hwnd);
    if (w == nullptr) {
        return 0;
    }
    if ((w->style & WS_CHILD) != 0) {
        return w->parent;
    }
    // For a top-level window this is the owner, or 0 without one; the desktop is not reported as
    // its parent.
    return w->owner;
}

HWND SetParent(HWND hwnd, HWND newParent) {
    Window* w = W(hwnd);
    if (w == nullptr) {
        return 0;
    }
    Window* np = newParent != 0 ? W(newParent) : W(Desktop());
    // Refuses the window itself and its own descendants as the new parent, which would turn the
    // tree into a loop.
    if (np == nullptr || np == w || IsChild(hwnd, np->hwnd)) {
        return 0;
    }
    Window* op = W(w->parent);
    HWND old = w->parent;
    RECT area = w->window;
    // The offset to the old parent's client area is kept. A window at 130 in a client starting at
    // 100 has offset 30; under a client starting at 200 it moves by 200 + 30 - 130 = 100, to 230.
    int rx = w->window.left - (op != nullptr ? op->client.left : 0);
    int ry = w->window.top - (op != nullptr ? op->client.top : 0);
    if (op != nullptr) {
        auto& v = op->children;
        v.erase(std::remove(v.begin(), v.end(), hwnd), v.end());
    }
    np->children.insert(np->children.begin(), hwnd);
    w->parent = np->hwnd;
    OffsetTree(w, np->client.left + rx - w->window.left, np->client.top + ry - w->window.top);
    // Two repaints are needed: the old area shows what lay beneath, and the window draws itself at
    // its new place.
    InvalidateDesktopRect(area);
    InvalidateWindowArea(w, true);
    // The desktop as former parent is reported as 0, so a window that was top-level gives the same
    // result as a refused call.
    return old == S().desktop ? 0 : old;
}

HWND GetDesktopWindow() { return Desktop(); }

HWND GetTopWindow(HWND hwnd) {
    Window* w = W(hwnd != 0 ? hwnd : Desktop());
    if (w == nullptr || w->children.empty()) {
        return 0;
    }
    // Children are listed from front to back, so the first entry is the topmost.
    return w->children.front();
}

HWND GetWindow(HWND hwnd, UINT cmd) {
    Window* w = W(hwnd);
    if (w == nullptr) {
        return 0;
    }
    if (cmd == GW_CHILD) {
        return w->children.empty() ? 0 : w->children.front();
    }
    if (cmd == GW_OWNER) {
        return (w->style & WS_CHILD) != 0 ? 0 : w->owner;
    }
    // The remaining commands walk the siblings in the parent's list. Next is one step further back
    // in z-order, previous one step nearer the front, and 0 marks either end.
    Window* p = W(w->parent);
    if (p == nullptr) {
        return 0;
    }
    auto& v = p->children;
    auto it = std::find(v.begin(), v.end(), hwnd);
    switch (cmd) {
        case GW_HWNDFIRST: return v.front();
        case GW_HWNDLAST: return v.back();
        case GW_HWNDNEXT: return (it == v.end() || it + 1 == v.end()) ? 0 : *(it + 1);
        case GW_HWNDPREV: return (it == v.begin() || it == v.end()) ? 0 : *(it - 1);
        default: return 0;
    }
}

HWND GetNextWindow(HWND hwnd, UINT flag) { return GetWindow(hwnd, flag); }

namespace {
// Visits each child before its own children. It walks a copy of the list and skips handles that
// died meanwhile, so the callback may destroy windows. False means the callback asked to stop, and
// it ends the outer levels too.
bool EnumTree(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
    Window* w = W(parent);
    if (w == nullptr) {
        return true;
    }
    std::vector<HWND> kids = w->children;
    for (HWND c : kids) {
        if (W(c) == nullptr) {
            continue;
        }
        if (proc(c, lParam) == 0) {
            return false;
        }
        if (!EnumTree(c, proc, lParam)) {
            return false;
        }
    }
    return true;
}
}  // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
    if (proc == nullptr || W(parent) == nullptr) {
        return FALSE;
    }
    return EnumTree(parent, proc, lParam) ? TRUE : FALSE;
}

// This process's top-level windows in z-order, then those the user's
// other processes of the program registered (through proxies), so that a
// program can find and bring forward a window of another of its copies.
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
    if (proc == nullptr) {
        return FALSE;
    }
    std::vector<HWND> tops = TopLevelWindows();
    for (HWND h : tops) {
        // Each handle is checked again just before its call, because an earlier callback may have
        // destroyed it.
        if (W(h) != nullptr && proc(h, lParam) == 0) {
            return FALSE;
        }
    }
    for (HWND h : IpcRemoteTopLevels()) {
        if (WAny(h) != nullptr && proc(h, lParam) == 0) {
            return FALSE;
        }
    }
    return TRUE;
}

// Searches local top-level windows from front to back before asking other processes. A null class
// or title matches anything; a given title must match exactly.
HWND FindWindow(LPCSTR className, LPCSTR windowName) {
    Window* d = W(Desktop());
    for (HWND h : d->children) {
        Window* w = W(h);
        if (w == nullptr) {
            continue;
        }
        if (className != nullptr && !NameEq(w->cls->name, className)) {
            continue;
        }
        if (windowName != nullptr && w->title != windowName) {
            continue;
        }
        return h;
    }
    HWND remote = 0;
    if (IpcFindRemote(className, windowName, &remote)) {
        return remote;
    }
    return 0;
}

namespace user {
// Only this process's windows: the window manager's own walks (painting,
// palettes, message boxes) never reach into other processes.
std::vector<HWND> TopLevelWindows() {
    std::vector<HWND> tops;
    for (HWND h : W(Desktop())->children) {
        if (W(h) != nullptr) {
            tops.push_back(h);
        }
    }
    return tops;
}

// A local handle for a window of another process (the same one each time).
HWND ProxyFor(int32_t pid, uint16_t remoteHwnd) {
    State& s = S();
    HWND found = 0;
    s.windows.ForEach([&](uint16_t h, Window* w) {
        if (w->remote && w->remotePid == pid && w->remoteHwnd == remoteHwnd) {
            found = h;
        }
    });
    if (found != 0) {
        return found;
    }
    auto* w = new Window;
    w->remote = true;
    w->remotePid = pid;
    w->remoteHwnd = remoteHwnd;
    HWND h = s.windows.Add(w);
    if (h == 0) {
        delete w;
        return 0;
    }
    w->hwnd = h;
    return h;
}
}  // namespace user

int GetDlgCtrlID(HWND hwnd) {
    Window* w = W(hwnd);
    return w != nullptr ? static_cast<int>(w->id) : 0;
}

// Searches direct children only. If several share an id, the frontmost wins.
HWND GetDlgItem(HWND parent, int id) {
    Window* w = W(parent);
    if (w == nullptr) {
        return 0;
    }
    for (HWND c : w->children) {
        Window* cw = W(c);
        if (cw != nullptr && static_cast<int>(cw->id) == id) {
            return c;
        }
    }
    return 0;
}

// Goes through a message rather than setting the title directly, so a window procedure can handle
// its own text.
void SetWindowText(HWND hwnd, LPCSTR text) { SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)); }

int GetWindowText(HWND hwnd, LPSTR buffer, int size) {
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    // Cleared first, so a failed lookup leaves an empty string in the buffer.
    buffer[0] = 0;
    if (W(hwnd) == nullptr) {
        Window* remote = WAny(hwnd);
        if (remote == nullptr || !remote->remote) {
            return 0;
        }
        // A longer title is cut to the buffer, never written past it.
        int whole = IpcRemoteTitle(remote, buffer, size);
        // IpcRemoteTitle reports the full length, but the result must be the number of characters
        // copied: a title of 25 with a buffer of 10 gives 9, leaving room for the terminator.
        return whole < 0 ? 0 : std::min(whole, size - 1);
    }
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(std::min(size, 0xFFFF)),
                                        reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) {
    if (W(hwnd) == nullptr) {
        Window* remote = WAny(hwnd);
        // A null buffer of size 0 asks for the length alone.
        int whole = (remote != nullptr && remote->remote) ? IpcRemoteTitle(remote, nullptr, 0) : 0;
        return whole < 0 ? 0 : whole;
    }
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// ---- placement ----

void GetWindowRect(HWND hwnd, RECT* rect) {
    Window* w = W(hwnd);
    if (rect == nullptr) {
        return;
    }
    *rect = w != nullptr ? w->window : RECT{};
}

void GetClientRect(HWND hwnd, RECT* rect) {
    Window* w = W(hwnd);
    // An unknown or remote window yields a zero rectangle, so callers do not read uninitialised
    // values.
    if (rect == nullptr) {
        return;
    }
    *rect = w != nullptr ? RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top} : RECT{};
}

void ClientToScreen(HWND hwnd, POINT* pt) {
    Window* w = W(hwnd);
    if (w == nullptr || pt == nullptr) {
        return;
    }
    pt->x += w->client.left;
    pt->y += w->client.top;
}

void ScreenToClient(HWND hwnd, POINT* pt) {
    Window* w = W(hwnd);
    if (w == nullptr || pt == nullptr) {
        return;
    }
    pt->x -= w->client.left;
    pt->y -= w->client.top;
}

// Both client origins are in screen coordinates, so their difference is the shift: from a client
// at 100 to one at 40 adds 60 to x. A zero handle stands for the desktop, meaning screen
// coordinates.
void MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
    Window* f = W(from != 0 ? from : Desktop());
    Window* t = W(to != 0 ? to : Desktop());
    if (f == nullptr || t == nullptr || points == nullptr) {
        return;
    }
    for (UINT i = 0; i < count; ++i) {
        points[i].x += f->client.left - t->client.left;
        points[i].y += f->client.top - t->client.top;
    }
}

namespace {
// Finds the innermost visible window at a screen point. The first sibling hit from the front
// decides, and those behind it are not tried. A hit on the frame or on a minimised window gives
// that window without descending further.
HWND DeepestAt(Window* w, int x, int y, bool skipDisabled) {
    for (HWND c : w->children) {
        Window* cw = W(c);
        if (cw == nullptr || (cw->style & WS_VISIBLE) == 0 || !Contains(cw->window, x, y)) {
            continue;
        }
        if (skipDisabled && (cw->style & WS_DISABLED) != 0) {
            // A disabled child gives the point to its parent; a disabled
            // top-level window still owns it.
            return (cw->style & WS_CHILD) != 0 ? w->hwnd : c;
        }
        if ((cw->style & WS_MINIMIZE) == 0 && Contains(cw->client, x, y)) {
            return DeepestAt(cw, x, y, skipDisabled);
        }
        return c;
    }
    return w->hwnd;
}
}  // namespace

HWND WindowFromPoint(POINT pt) {
    Window* d = W(Desktop());
    HWND h = DeepestAt(d, pt.x, pt.y, true);
    // A point over the bare desktop is reported as no window.
    return h == d->hwnd ? 0 : h;
}

// The point is in the parent's client coordinates. Unlike WindowFromPoint this looks one level
// deep and counts hidden and disabled children. Outside the parent the result is 0, inside it but
// over no child the parent itself.
HWND ChildWindowFromPoint(HWND parent, POINT pt) {
    Window* w = W(parent);
    if (w == nullptr) {
        return 0;
    }
    POINT s{pt.x + w->client.left, pt.y + w->client.top};
    if (!Contains(w->window, s.x, s.y)) {
        return 0;
    }
    for (HWND c : w->children) {
        Window* cw = W(c);
        if (cw != nullptr && Contains(cw->window, s.x, s.y)) {
            return c;
        }
    }
    return parent;
}

BOOL FlashWindow(HWND hwnd, BOOL invert) {
    Window* w = W(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    BOOL was = w->activeFrame ? TRUE : FALSE;
    // A nonzero invert toggles the frame's look; zero puts it back to match whether the window is
    // really active. Only ncDirty is set here, so nothing is drawn in this call.
    w->activeFrame = invert != 0 ? !w->activeFrame : (GetActiveWindow() == hwnd);
    w->ncDirty = true;
    return was;
}

BOOL OpenIcon(HWND hwnd) { return ShowWindow(hwnd, SW_SHOWNORMAL); }
void CloseWindow(HWND hwnd) { ShowWindow(hwnd, SW_MINIMIZE); }
BOOL IsWindowUnicode(HWND) { return FALSE; }

// ---- rectangles ----

void SetRect(RECT* r, int left, int top, int right, int bottom) {
    if (r != nullptr) {
        *r = RECT{left, top, right, bottom};
    }
}
void SetRectEmpty(RECT* r) {
    if (r != nullptr) {
        *r = RECT{};
    }
}
BOOL CopyRect(RECT* dest, const RECT* src) {
    if (dest == nullptr || src == nullptr) {
        return FALSE;
    }
    *dest = *src;
    return TRUE;
}
BOOL IsRectEmpty(const RECT* r) { return (r == nullptr || Empty(*r)) ? TRUE : FALSE; }
BOOL PtInRect(const RECT* r, POINT pt) { return (r != nullptr && Contains(*r, pt.x, pt.y)) ? TRUE : FALSE; }
void OffsetRect(RECT* r, int dx, int dy) {
    if (r != nullptr) {
        *r = Offset(*r, dx, dy);
    }
}
// Negative amounts shrink the rectangle. Shrinking past the middle leaves the edges crossed, which
// Empty treats as empty.
void InflateRect(RECT* r, int dx, int dy) {
    if (r != nullptr) {
        r->left -= dx;
        r->right += dx;
        r->top -= dy;
        r->bottom += dy;
    }
}
// The result is built before it is stored, so dest may be the same rectangle as a or b.
BOOL IntersectRect(RECT* dest, const RECT* a, const RECT* b) {
    if (dest == nullptr || a == nullptr || b == nullptr) {
        return FALSE;
    }
    *dest = Intersect(*a, *b);
    return Empty(*dest) ? FALSE : TRUE;
}
BOOL UnionRect(RECT* dest, const RECT* a, const RECT* b) {
    if (dest == nullptr || a == nullptr || b == nullptr) {
        return FALSE;
    }
    *dest = Union(*a, *b);
    return Empty(*dest) ? FALSE : TRUE;
}
// Cuts b out of a only when the overlap spans the full height or width of a, since otherwise the
// rest would not be a rectangle. From {0,0,100,50}, {60,-10,200,80} leaves {0,0,60,50}; a strip
// through the middle or a bite from a corner leaves a unchanged.
BOOL SubtractRect(RECT* dest, const RECT* a, const RECT* b) {
    if (dest == nullptr || a == nullptr || b == nullptr) {
        return FALSE;
    }
    RECT r = *a;
    RECT i = Intersect(*a, *b);
    if (!Empty(i)) {
        if (i.top <= r.top && i.bottom >= r.bottom) {
            if (i.left <= r.left) {
                r.left = std::max(r.left, i.right);
            } else if (i.right >= r.right) {
                r.right = std::min(r.right, i.left);
            }
        } else if (i.left <= r.left && i.right >= r.right) {
            if (i.top <= r.top) {
                r.top = std::max(r.top, i.bottom);
            } else if (i.bottom >= r.bottom) {
                r.bottom = std::min(r.bottom, i.top);
            }
        }
    }
    *dest = Empty(r) ? RECT{} : r;
    return Empty(r) ? FALSE : TRUE;
}
// Compares edges exactly, so two empty rectangles with different edges are not equal. A null
// pointer on either side gives FALSE, even if both are null.
BOOL EqualRect(const RECT* a, const RECT* b) {
    return (a != nullptr && b != nullptr && a->left == b->left && a->top == b->top && a->right == b->right &&
            a->bottom == b->bottom)
               ? TRUE
               : FALSE;
}

// ---- reset (tests) ----

namespace user {
void ResetWindows() {
    State& s = S();
    if (s.desktop != 0) {
        std::vector<HWND> tops = W(s.desktop)->children;
        for (HWND h : tops) {
            // Goes through the normal path, so window procedures still get their destroy messages.
            // The list is a copy because each call removes entries from the desktop's children.
            DestroyWindow(h);
        }
        std::vector<HWND> proxies;
        s.windows.ForEach([&](uint16_t h, Window* w) {
            if (w->remote) {
                proxies.push_back(h);
            }
        });
        for (HWND h : proxies) {
            Bury(s.windows.Remove(h));
        }
    }
    // Frees the buried windows for good; Window pointers taken before the reset are invalid from
    // here on.
    s.graveyard.clear();
    ResetClasses();
    s.defaultPos = 0;
    // The desktop window itself survives with its handle. It is fitted to the current screen size
    // and marked for a full repaint.
    if (Window* d = W(s.desktop)) {
        d->window = RECT{0, 0, ScreenWidth(), ScreenHeight()};
        d->client = d->window;
        d->update = RECT{0, 0, d->client.right, d->client.bottom};
        d->erase = true;
    }
}

// Call this only where no function up the stack still holds a pointer to a destroyed window, since
// this is what ends their lifetime.
void FreeGraveyard() { S().graveyard.clear(); }

void DesktopResized(int width, int height) {
    Window* d = W(Desktop());
    d->window = RECT{0, 0, width, height};
    d->client = d->window;
    std::vector<HWND> tops = d->children;
    for (HWND h : tops) {
        Window* w = W(h);
        // Maximised windows are refitted to the new size. Bound ones are left out of this loop,
        // and BoundFollowDesktop gets the new size afterwards.
        if (w != nullptr && (w->style & WS_MAXIMIZE) != 0 && !IsBound(w)) {
            int f = FrameWidth(w->style, w->exStyle);
            // The frame is pushed just past the screen edges. With a frame of 4 on 800 by 600 the
            // window goes to -4,-4 with a size of 808 by 608, so its inside fills the screen.
            SetWindowPos(h, 0, -f, -f, width + 2 * f, height + 2 * f, SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    BoundFollowDesktop(width, height);
    InvalidateDesktopRect(d->window);
}

}  // namespace user
