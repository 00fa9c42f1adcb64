// Invalidation, WM_PAINT and the device contexts of windows.
//
// Every window draws straight onto the desktop surface. A window DC is
// clipped to the window's part of its ancestors' client areas, with the
// windows stacked above it cut out, so drawing never shows through
// another window; a parent without WS_CLIPCHILDREN draws under its children,
// which are then repainted after it.
#include <algorithm>
#include <map>

#include "platform/gdi/gdi.h"
#include "platform/screen/screen.h"
#include "platform/user/internal.h"

namespace user {

namespace {

struct DcInfo {
    HWND hwnd = 0;
    bool own = false;  // belongs to the window or its class: kept on release
    // Between GetDC (or BeginPaint) and ReleaseDC: what it draws may reach
    // the screen at any flush, so its area is presented at each one.
    bool held = false;
    RECT clip{};       // surface pixels it may draw on
};

std::map<HDC, DcInfo>& Dcs() {
    static std::map<HDC, DcInfo> m;
    return m;
}

RECT g_dirty{};

RECT ToClient(const Window* w, const RECT& desk) { return Offset(desk, -w->client.left, -w->client.top); }

void AddUpdate(Window* w, const RECT& clientRect, bool erase) {
    RECT full{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    RECT r = Intersect(clientRect, full);
    if (Empty(r)) {
        return;
    }
    w->update = Union(w->update, r);
    if (erase) {
        w->erase = true;
    }
}

void InvalidateChildren(Window* w, const RECT& desk) {
    for (HWND c : w->children) {
        Window* cw = W(c);
        if (cw == nullptr || (cw->style & WS_VISIBLE) == 0) {
            continue;
        }
        RECT hit = Intersect(desk, cw->window);
        if (Empty(hit)) {
            continue;
        }
        if (!(Contains(cw->client, hit.left, hit.top) && hit.right <= cw->client.right &&
              hit.bottom <= cw->client.bottom)) {
            cw->ncDirty = true;
        }
        AddUpdate(cw, ToClient(cw, hit), true);
        InvalidateChildren(cw, hit);
    }
}

void InvalidateUnder(Window* w, const RECT& r) {
    if ((w->style & WS_VISIBLE) == 0) {
        return;
    }
    RECT hit = Intersect(r, w->window);
    if (Empty(hit)) {
        return;
    }
    RECT inClient = Intersect(hit, w->client);
    if (!(inClient.left == hit.left && inClient.top == hit.top && inClient.right == hit.right &&
          inClient.bottom == hit.bottom)) {
        w->ncDirty = true;
    }
    if (!Empty(inClient)) {
        AddUpdate(w, ToClient(w, inClient), true);
    }
    for (HWND c : w->children) {
        if (Window* cw = W(c)) {
            InvalidateUnder(cw, r);
        }
    }
}

bool FindIn(Window* w, HWND filter, HWND* out) {
    if ((w->style & WS_VISIBLE) == 0) {
        return false;
    }
    if (w->ncDirty) {
        w->ncDirty = false;
        HWND h = w->hwnd;
        SendMessage(h, WM_NCPAINT, 0, 0);
        w = W(h);
        if (w == nullptr) {
            return false;
        }
    }
    if (!Empty(w->update) && (filter == 0 || filter == w->hwnd)) {
        *out = w->hwnd;
        return true;
    }
    std::vector<HWND> kids = w->children;
    // Lower windows first, so that those above are painted last.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        Window* cw = W(*it);
        if (cw != nullptr && FindIn(cw, filter, out)) {
            return true;
        }
    }
    return false;
}

}  // namespace

void MarkDirtyScreen(const RECT& r) { g_dirty = Union(g_dirty, r); }

void FlushScreen() {
    // A DC kept across waits (a preview drawing page after page into the
    // one it got) draws after the flush that presented its creation.
    for (const auto& [hdc, info] : Dcs()) {
        if (info.held && GdiSurfaceDCTakeDrawn(hdc)) g_dirty = Union(g_dirty, info.clip);
    }
    if (!Empty(g_dirty)) {
        ScreenPresent(g_dirty);
        g_dirty = RECT{};
    }
}

void InvalidateDesktopRect(const RECT& r) {
    Window* d = W(Desktop());
    if (d == nullptr || Empty(r)) {
        return;
    }
    InvalidateUnder(d, r);
}

void InvalidateWindowArea(Window* w, bool nc) {
    if (nc) {
        w->ncDirty = true;
    }
    AddUpdate(w, RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top}, true);
    for (HWND c : w->children) {
        Window* cw = W(c);
        if (cw != nullptr && (cw->style & WS_VISIBLE) != 0) {
            InvalidateWindowArea(cw, true);
        }
    }
}

bool FindPaintWindow(HWND filter, HWND* out) {
    Window* d = W(Desktop());
    return d != nullptr && FindIn(d, filter, out);
}

RECT VisibleClip(const Window* w, bool client) {
    // A hidden window, or one inside a hidden window, has no pixels on the
    // screen: whatever it draws must not show.
    if ((w->style & WS_VISIBLE) == 0) {
        return RECT{0, 0, 0, 0};
    }
    RECT r = client ? w->client : w->window;
    const Window* p = W(w->parent);
    while (p != nullptr) {
        if (p->hwnd != Desktop() && (p->style & WS_VISIBLE) == 0) {
            return RECT{0, 0, 0, 0};
        }
        r = Intersect(r, p->client);
        if (p->hwnd == Desktop()) {
            break;
        }
        p = W(p->parent);
    }
    return Intersect(r, RECT{0, 0, ScreenWidth(), ScreenHeight()});
}

// Windows above w take their rectangles out of the DC's visible region
// (not its clip region, which the window's owner may replace).
void ExcludeOverlaps(HDC hdc, const Window* w) {
    auto exclude = [&](const RECT& desk) { GdiSurfaceDCHide(hdc, desk); };
    const Window* cur = w;
    while (cur != nullptr && cur->hwnd != Desktop()) {
        const Window* p = W(cur->parent);
        if (p == nullptr) {
            break;
        }
        // A child draws over the siblings above it unless it clips them;
        // top-level windows always do.
        bool clips = (cur->style & WS_CLIPSIBLINGS) != 0 || p->hwnd == Desktop();
        for (HWND s : p->children) {
            if (!clips || s == cur->hwnd) {
                break;
            }
            const Window* sw = W(s);
            if (sw != nullptr && (sw->style & WS_VISIBLE) != 0 && !Empty(Intersect(sw->window, w->window))) {
                exclude(sw->window);
            }
        }
        cur = p;
    }
}

// A window that clips its children does not draw where they stand.
void ExcludeChildren(HDC hdc, const Window* w) {
    for (HWND c : w->children) {
        const Window* cw = W(c);
        if (cw != nullptr && (cw->style & WS_VISIBLE) != 0) GdiSurfaceDCHide(hdc, cw->window);
    }
}

HDC MakeWindowDC(Window* w, bool client, const RECT* extraClip, RECT* clipOut) {
    RECT clip = VisibleClip(w, client);
    if (extraClip != nullptr) {
        clip = Intersect(clip, *extraClip);
    }
    const RECT& base = client ? w->client : w->window;
    POINT origin{base.left, base.top};
    HDC hdc = GdiCreateSurfaceDC(ScreenSurface(), origin, clip);
    if (hdc == 0) {
        return 0;
    }
    ExcludeOverlaps(hdc, w);
    if (client && (w->style & WS_CLIPCHILDREN) != 0) ExcludeChildren(hdc, w);
    MarkDirtyScreen(clip);
    if (clipOut != nullptr) *clipOut = clip;
    return hdc;
}

namespace {

// The DC a window paints its client area with: its own, its class's or a
// fresh one.
HDC ClientDC(Window* w, const RECT* extraClip) {
    UINT cs = w->cls->style;
    HDC* keep = nullptr;
    if ((cs & CS_OWNDC) != 0) {
        keep = &w->ownDC;
    } else if ((cs & CS_CLASSDC) != 0) {
        keep = &w->cls->classDC;
    }
    if (keep == nullptr) {
        RECT drawn{};
        HDC hdc = MakeWindowDC(w, true, extraClip, &drawn);
        if (hdc != 0) {
            Dcs()[hdc] = DcInfo{w->hwnd, false, true, drawn};
        }
        return hdc;
    }
    RECT clip = VisibleClip(w, true);
    if (extraClip != nullptr) {
        clip = Intersect(clip, *extraClip);
    }
    POINT origin{w->client.left, w->client.top};
    if (*keep == 0) {
        *keep = GdiCreateSurfaceDC(ScreenSurface(), origin, clip);
        if (*keep == 0) {
            return 0;
        }
    } else {
        GdiSetSurfaceDCGeometry(*keep, origin, clip);
    }
    ExcludeOverlaps(*keep, w);
    if ((w->style & WS_CLIPCHILDREN) != 0) ExcludeChildren(*keep, w);
    MarkDirtyScreen(clip);
    Dcs()[*keep] = DcInfo{w->hwnd, true, true, clip};
    return *keep;
}

}  // namespace

void ReleaseWindowDCs(Window* w) {
    auto& m = Dcs();
    for (auto it = m.begin(); it != m.end();) {
        if (it->second.hwnd == w->hwnd) {
            if (!it->second.own) {
                GdiDeleteSurfaceDC(it->first);
            }
            it = m.erase(it);
        } else {
            ++it;
        }
    }
    if (w->ownDC != 0) {
        GdiDeleteSurfaceDC(w->ownDC);
        w->ownDC = 0;
    }
}

void SendPaintMessages(HWND hwnd) {
    Window* w = W(hwnd);
    if (w == nullptr || !Visible(w)) {
        return;
    }
    if (w->ncDirty) {
        w->ncDirty = false;
        SendMessage(hwnd, WM_NCPAINT, 0, 0);
        w = W(hwnd);
    }
    if (w != nullptr && !Empty(w->update)) {
        SendMessage(hwnd, WM_PAINT, 0, 0);
    }
}

}  // namespace user

using namespace user;

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    if (hwnd == 0) {
        InvalidateDesktopRect(RECT{0, 0, ScreenWidth(), ScreenHeight()});
        return TRUE;
    }
    Window* w = W(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    RECT full{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    RECT r = rect != nullptr ? Intersect(*rect, full) : full;
    if (Empty(r)) {
        return TRUE;
    }
    AddUpdate(w, r, erase != 0);
    if ((w->style & WS_CLIPCHILDREN) == 0) {
        InvalidateChildren(w, Offset(r, w->client.left, w->client.top));
    }
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    Window* w = W(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    if (rect == nullptr) {
        w->update = RECT{};
        w->erase = false;
        return TRUE;
    }
    RECT rest;
    SubtractRect(&rest, &w->update, rect);
    w->update = rest;
    if (Empty(w->update)) {
        w->erase = false;
    }
    return TRUE;
}

void UpdateWindow(HWND hwnd) { SendPaintMessages(hwnd); }

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase) {
    Window* w = W(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    if (rect != nullptr) {
        *rect = w->update;
    }
    if (Empty(w->update)) {
        return FALSE;
    }
    if (erase != 0 && w->erase) {
        RECT clip = Offset(w->update, w->client.left, w->client.top);
        HDC hdc = ClientDC(w, &clip);
        if (hdc != 0) {
            w->erase = SendMessage(hwnd, WM_ERASEBKGND, hdc, 0) == 0;
            ReleaseDC(hwnd, hdc);
        }
    }
    return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    Window* w = W(hwnd);
    if (w == nullptr || ps == nullptr) {
        return 0;
    }
    if (w->ncDirty) {
        w->ncDirty = false;
        SendMessage(hwnd, WM_NCPAINT, 0, 0);
        w = W(hwnd);
        if (w == nullptr) {
            return 0;
        }
    }
    RECT upd = w->update;
    bool erase = w->erase;
    w->update = RECT{};
    w->erase = false;
    *ps = PAINTSTRUCT{};
    ps->rcPaint = upd;
    RECT clip = Offset(upd, w->client.left, w->client.top);
    HDC hdc = ClientDC(w, &clip);
    ps->hdc = hdc;
    if (hdc == 0) {
        return 0;
    }
    w->painting = true;
    if (erase && !Empty(upd)) {
        ps->fErase = SendMessage(hwnd, WM_ERASEBKGND, hdc, 0) == 0 ? TRUE : FALSE;
    }
    return hdc;
}

void EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (Window* w = W(hwnd)) {
        w->painting = false;
    }
    if (ps != nullptr && ps->hdc != 0) {
        ReleaseDC(hwnd, ps->hdc);
    }
}

HDC GetDC(HWND hwnd) {
    if (hwnd == 0) {
        hwnd = Desktop();
    }
    Window* w = W(hwnd);
    if (w == nullptr) {
        return 0;
    }
    return ClientDC(w, nullptr);
}

HDC GetWindowDC(HWND hwnd) {
    if (hwnd == 0) {
        hwnd = Desktop();
    }
    Window* w = W(hwnd);
    if (w == nullptr) {
        return 0;
    }
    RECT drawn{};
    HDC hdc = MakeWindowDC(w, false, nullptr, &drawn);
    if (hdc != 0) {
        Dcs()[hdc] = DcInfo{hwnd, false, true, drawn};
    }
    return hdc;
}

int ReleaseDC(HWND hwnd, HDC hdc) {
    auto& m = Dcs();
    auto it = m.find(hdc);
    if (it == m.end()) {
        return 0;
    }
    (void)hwnd;
    if (!it->second.own) {
        GdiDeleteSurfaceDC(hdc);
        m.erase(it);
    } else {
        it->second.held = false;
    }
    return 1;
}

HWND WindowFromDC(HDC hdc) {
    auto& m = Dcs();
    auto it = m.find(hdc);
    return it == m.end() ? 0 : it->second.hwnd;
}

BOOL LockWindowUpdate(HWND) { return TRUE; }

// The window's update area is one rectangle: a region adds its box.
BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
    if (rgn == 0) {
        return InvalidateRect(hwnd, nullptr, erase);
    }
    RECT box;
    int kind = GetRgnBox(rgn, &box);
    if (kind == ERROR) {
        return FALSE;
    }
    if (kind == NULLREGION) {
        return W(hwnd) != nullptr ? TRUE : FALSE;
    }
    return InvalidateRect(hwnd, &box, erase);
}

BOOL ValidateRgn(HWND hwnd, HRGN rgn) {
    Window* w = W(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    if (rgn == 0) {
        return ValidateRect(hwnd, nullptr);
    }
    // What is left invalid must stay one rectangle that holds it all: the
    // update shrinks only where the region covers it across a whole side.
    HRGN rest = CreateRectRgnIndirect(&w->update);
    CombineRgn(rest, rest, rgn, RGN_DIFF);
    RECT box;
    GetRgnBox(rest, &box);
    DeleteObject(rest);
    w->update = box;
    if (Empty(w->update)) {
        w->update = RECT{};
        w->erase = false;
    }
    return TRUE;
}

int GetUpdateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
    RECT r;
    if (W(hwnd) == nullptr) {
        return ERROR;
    }
    BOOL any = GetUpdateRect(hwnd, &r, erase);
    if (any == 0) {
        r = RECT{};
    }
    SetRectRgn(rgn, r.left, r.top, r.right, r.bottom);
    return GetRgnBox(rgn, &r);
}

int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, RECT* updateRect,
                   UINT flags) {
    Window* w = W(hwnd);
    if (w == nullptr) {
        return ERROR;
    }
    RECT full{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    RECT area = scroll != nullptr ? Intersect(*scroll, full) : full;
    RECT limit = clip != nullptr ? Intersect(*clip, full) : full;
    HRGN uncovered = CreateRectRgn(0, 0, 0, 0);
    HDC hdc = ClientDC(w, nullptr);
    if (hdc != 0) {
        ScrollDC(hdc, dx, dy, &area, &limit, uncovered, nullptr);
        ReleaseDC(hwnd, hdc);
    } else {
        SetRectRgn(uncovered, limit.left, limit.top, limit.right, limit.bottom);
    }
    // A part of the update area inside the scrolled area moves with it.
    RECT pending = Intersect(w->update, area);
    if (!Empty(pending)) {
        RECT moved = Intersect(Offset(pending, dx, dy), limit);
        w->update = Union(w->update, moved);
    }
    if ((flags & SW_SCROLLCHILDREN) != 0 || scroll == nullptr) {
        for (HWND c : w->children) {
            Window* cw = W(c);
            if (cw == nullptr) {
                continue;
            }
            RECT cr = Offset(cw->window, -w->client.left, -w->client.top);
            if (scroll == nullptr || !Empty(Intersect(cr, area))) {
                OffsetTree(cw, dx, dy);
            }
        }
    }
    if ((flags & SW_INVALIDATE) != 0) {
        InvalidateRgn(hwnd, uncovered, (flags & SW_ERASE) != 0 ? TRUE : FALSE);
    }
    RECT box;
    int kind = GetRgnBox(uncovered, &box);
    if (update != 0) {
        CombineRgn(update, uncovered, 0, RGN_COPY);
    }
    if (updateRect != nullptr) {
        *updateRect = box;
    }
    DeleteObject(uncovered);
    return kind;
}

// Windows with their children are scrolled whole; the uncovered area is
// invalidated and erased.
void ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
    ScrollWindowEx(hwnd, dx, dy, scroll, clip, 0, nullptr, SW_INVALIDATE | SW_ERASE);
}
