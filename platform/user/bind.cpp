// The one top-level window that is the Linux window: it fills the desktop,
// the window manager draws its caption, frame and boxes, and what the user
// does to the Linux window (size, minimise, maximise, restore, close) is
// done to it, as what the program does to it is asked of the Linux window.
#include <algorithm>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/screen/screen.h"
#include "platform/user/internal.h"

namespace user {

namespace {

struct Binding {
    HWND hwnd = 0;
    bool captionText = false;  // the title shows the program's caption text
    std::string text;
    bool placing = false;
    // A box bound alone takes the Linux window to its own size; the size
    // before comes back when it goes.
    bool box = false;
    int savedWidth = 0;
    int savedHeight = 0;
};

Binding& B() {
    static Binding b;
    return b;
}

ScreenWindowState StateOf(const Window* w) {
    if ((w->style & WS_MINIMIZE) != 0) {
        return ScreenWindowState::Minimized;
    }
    if ((w->style & WS_MAXIMIZE) != 0) {
        return ScreenWindowState::Maximized;
    }
    return ScreenWindowState::Normal;
}

UINT SizeKindOf(ScreenWindowState s) {
    switch (s) {
        case ScreenWindowState::Minimized: return SIZE_MINIMIZED;
        case ScreenWindowState::Maximized: return SIZE_MAXIMIZED;
        default: return SIZE_RESTORED;
    }
}

void SendSize(HWND hwnd, UINT kind) {
    Window* w = W(hwnd);
    if (w == nullptr) {
        return;
    }
    int cx = w->client.right - w->client.left;
    int cy = w->client.bottom - w->client.top;
    SendMessage(hwnd, WM_SIZE, kind, MAKELPARAM(static_cast<WORD>(cx), static_cast<WORD>(cy)));
}

// Puts the bound window over the whole desktop. The frame it no longer
// draws changes its client area even when its size stays.
void PlaceOverDesktop(HWND hwnd, bool frameChanged) {
    Window* w = W(hwnd);
    if (w == nullptr) {
        return;
    }
    int width = ScreenWidth();
    int height = ScreenHeight();
    RECT oldWindow = w->window;
    RECT oldClient = w->client;
    Binding& b = B();
    bool was = b.placing;
    b.placing = true;
    SetWindowPos(hwnd, 0, 0, 0, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE | (frameChanged ? SWP_FRAMECHANGED : 0));
    b.placing = was;
    w = W(hwnd);
    if (w == nullptr) {
        return;
    }
    bool sized = oldWindow.right - oldWindow.left != width || oldWindow.bottom - oldWindow.top != height;
    bool clientSized = oldClient.right - oldClient.left != w->client.right - w->client.left ||
                       oldClient.bottom - oldClient.top != w->client.bottom - w->client.top;
    if (!sized && clientSized) {
        SendSize(hwnd, SizeKindOf(StateOf(w)));
    }
}

// The class icon as the Linux window's: drawn once on black and once on
// white, a pixel both show alike is the icon's, one that differs lets the
// background through.
void GiveIcon(const Window* w) {
    HICON icon = w->cls != nullptr ? w->cls->icon : 0;
    if (icon == 0) {
        return;
    }
    constexpr int kSize = 32;
    std::vector<uint32_t> onBlack(kSize * kSize, 0x000000u);
    std::vector<uint32_t> onWhite(kSize * kSize, 0xFFFFFFu);
    for (std::vector<uint32_t>* pixels : {&onBlack, &onWhite}) {
        GdiSurface s;
        s.pixels = pixels->data();
        s.width = kSize;
        s.height = kSize;
        s.stride = kSize;
        HDC hdc = GdiCreateSurfaceDC(&s, POINT{0, 0}, RECT{0, 0, kSize, kSize});
        if (hdc == 0) {
            return;
        }
        DrawIcon(hdc, 0, 0, icon);
        GdiDeleteSurfaceDC(hdc);
    }
    std::vector<uint32_t> argb(kSize * kSize);
    for (size_t i = 0; i < argb.size(); ++i) {
        uint32_t a = onBlack[i] & 0x00FFFFFFu;
        argb[i] = a == (onWhite[i] & 0x00FFFFFFu) ? (0xFF000000u | a) : 0u;
    }
    ScreenSetIcon(kSize, kSize, argb);
}

void GiveMinSize(HWND hwnd) {
    MINMAXINFO mmi{};
    mmi.ptMaxSize = POINT{ScreenWidth(), ScreenHeight()};
    mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    mmi.ptMaxTrackSize = POINT{16384, 16384};
    SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    ScreenSetMinSize(std::max<int>(mmi.ptMinTrackSize.x, 1), std::max<int>(mmi.ptMinTrackSize.y, 1));
}

void Unbind() {
    Binding& b = B();
    bool box = b.box;
    int width = b.savedWidth;
    int height = b.savedHeight;
    b = Binding{};
    ScreenShowWindow(false);
    if (box && width > 0 && height > 0) {
        RECT at = ScreenWindowPlacement();
        ScreenMoveWindow(at.left, at.top, width, height);
        if (ScreenWidth() == width && ScreenHeight() == height) {
            DesktopResized(width, height);
        }
    }
}

}  // namespace

HWND BoundWindow() { return W(B().hwnd) != nullptr ? B().hwnd : 0; }

bool IsBound(const Window* w) { return w != nullptr && B().hwnd != 0 && w->hwnd == B().hwnd; }

int NcFrameWidth(const Window* w) { return IsBound(w) ? 0 : FrameWidth(w->style, w->exStyle); }

bool NcHasCaption(const Window* w) { return !IsBound(w) && HasCaption(w->style); }

bool BoundPlacing() { return B().placing; }

const char* BoundTitle() {
    Window* w = W(BoundWindow());
    if (w == nullptr) {
        return nullptr;
    }
    return B().captionText ? B().text.c_str() : w->title.c_str();
}

void BindOnShow(Window* w) {
    // While nothing is on the Linux desktop, the first window with a
    // caption is what the user must see: the frame, or a box shown alone
    // (even one whose owner was never shown there).
    if (BoundWindow() != 0 || w->remote || !IsTopLevel(w) || !HasCaption(w->style) || w->destroying) {
        return;
    }
    Binding& b = B();
    HWND hwnd = w->hwnd;
    b.hwnd = hwnd;
    if ((w->style & WS_POPUP) != 0) {
        // A box: the Linux window takes the size of what it shows inside.
        int cw = w->client.right - w->client.left;
        int ch = w->client.bottom - w->client.top;
        if (cw > 0 && ch > 0) {
            b.box = true;
            b.savedWidth = ScreenWidth();
            b.savedHeight = ScreenHeight();
            RECT at = ScreenWindowPlacement();
            ScreenMoveWindow(at.left, at.top, cw, ch);
            Window* d = W(Desktop());
            if (d != nullptr && (d->window.right != ScreenWidth() || d->window.bottom != ScreenHeight())) {
                DesktopResized(ScreenWidth(), ScreenHeight());
            }
        }
    }
    PlaceOverDesktop(hwnd, true);
    w = W(hwnd);
    if (w == nullptr) {
        return;
    }
    UpdateScreenTitle();
    GiveIcon(w);
    GiveMinSize(hwnd);
}

bool BoundShowState(Window* w, int cmd) {
    ScreenWindowState want;
    switch (cmd) {
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
            want = ScreenWindowState::Minimized;
            break;
        case SW_SHOWMAXIMIZED:
            want = ScreenWindowState::Maximized;
            break;
        case SW_SHOWNORMAL:
        case SW_RESTORE:
        case SW_SHOWNOACTIVATE:
            want = ScreenWindowState::Normal;
            break;
        default:
            return false;
    }
    if (StateOf(w) == want) {
        return true;
    }
    // The window shows the state at once; the window manager's answer finds
    // it so and changes nothing.
    ScreenSetWindowState(want);
    BoundFollowState(want);
    return true;
}

UINT BoundSetWindowPos(int x, int y, int cx, int cy, UINT flags) {
    if ((flags & (SWP_NOMOVE | SWP_NOSIZE)) == (SWP_NOMOVE | SWP_NOSIZE)) {
        return flags;
    }
    RECT at = ScreenWindowPlacement();
    int nx = (flags & SWP_NOMOVE) != 0 ? at.left : x;
    int ny = (flags & SWP_NOMOVE) != 0 ? at.top : y;
    int ncx = (flags & SWP_NOSIZE) != 0 ? ScreenWidth() : cx;
    int ncy = (flags & SWP_NOSIZE) != 0 ? ScreenHeight() : cy;
    if (nx != at.left || ny != at.top || ncx != ScreenWidth() || ncy != ScreenHeight()) {
        ScreenMoveWindow(nx, ny, ncx, ncy);
        // A backend that sized the desktop at once is followed at once; the
        // Resize event that comes later finds it done.
        Window* d = W(Desktop());
        if (d != nullptr && (d->window.right != ScreenWidth() || d->window.bottom != ScreenHeight())) {
            DesktopResized(ScreenWidth(), ScreenHeight());
        }
    }
    return flags | SWP_NOMOVE | SWP_NOSIZE;
}

void BoundFollowDesktop(int, int) {
    HWND hwnd = BoundWindow();
    if (hwnd != 0) {
        PlaceOverDesktop(hwnd, false);
    }
}

void BoundFollowState(ScreenWindowState state) {
    HWND hwnd = BoundWindow();
    Window* w = W(hwnd);
    if (w == nullptr || StateOf(w) == state) {
        return;
    }
    bool wasMinimized = (w->style & WS_MINIMIZE) != 0;
    w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
    if (state == ScreenWindowState::Minimized) {
        w->style |= WS_MINIMIZE;
    } else if (state == ScreenWindowState::Maximized) {
        w->style |= WS_MAXIMIZE;
    }
    SendSize(hwnd, SizeKindOf(state));
    w = W(hwnd);
    if (w != nullptr && wasMinimized && Visible(w)) {
        InvalidateWindowArea(w, true);
    }
}

bool BoundClose() {
    HWND hwnd = BoundWindow();
    if (hwnd == 0) {
        return false;
    }
    // A modal dialog that disabled the window keeps it: it must be
    // answered first.
    if (IsWindowEnabled(hwnd) != 0) {
        PostMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    return true;
}

void BoundHidden(Window* w) {
    if (IsBound(w)) {
        ScreenShowWindow(false);
    }
}

void BoundGone(HWND hwnd) {
    if (B().hwnd != 0 && B().hwnd == hwnd) {
        Unbind();
    }
}

void ResetBinding() {
    if (B().hwnd != 0) {
        Unbind();
    }
    B() = Binding{};
}

}  // namespace user

using namespace user;

BOOL UserLinuxWindowRect(HWND hwnd, RECT* rect) {
    if (hwnd == 0 || hwnd != BoundWindow() || rect == nullptr) {
        return FALSE;
    }
    *rect = ScreenWindowPlacement();
    return TRUE;
}

BOOL UserShowCaptionText(HWND hwnd, const char* text) {
    Window* w = W(hwnd);
    if (w == nullptr || !IsBound(w)) {
        return FALSE;
    }
    Binding& b = B();
    b.captionText = text != nullptr;
    b.text = text != nullptr ? text : "";
    UpdateScreenTitle();
    return TRUE;
}
