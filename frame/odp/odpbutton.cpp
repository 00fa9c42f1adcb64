// The bitmap buttons. Faces are built once, at the size the button has
// when it is set up, so painting is one BitBlt; the disabled face is built
// only when a button is first drawn disabled, since most never are.
#include "frame/odp/odpbutton.h"

#include <algorithm>
#include <cstring>

#include "core/app/errors.h"

namespace {

// Face list layout: the definition header, the count, 12-byte entries.
constexpr uint16_t kListKindAt = 10;
constexpr uint16_t kListKind = 6;
constexpr uint16_t kListCountAt = 24;
constexpr uint16_t kListEntriesAt = 26;
// An entry holds width and height, the background colour as two words, low word first, and the
// bitmap id at offset 8.
constexpr uint16_t kListEntrySize = 12;

// A held split button repeats after 300 ms and then every 100 ms: the first tick takes 200 from
// 300, and 100 is the floor.
constexpr int16_t kRepeatFirst = 300;
constexpr int16_t kRepeatStep = 200;
constexpr int16_t kRepeatFast = 100;

WNDPROC g_baseProc = nullptr;
int g_extraAt = 0;             // where our 8 bytes start behind the base class's
bool g_commandSeen = false;    // the base handling reported the click itself

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The record pointer lives in 8 window bytes behind the base class's own, as two 32-bit halves.
// Each half passes through uint32_t, since a low half with its top bit set would otherwise be
// sign-extended and spoil the high half. Null means the button has no record.
OdpButtonRecord* Rec(HWND hwnd) {
    if (g_baseProc == nullptr) return nullptr;
    uint64_t lo = static_cast<uint32_t>(GetWindowLong(hwnd, g_extraAt));
    uint64_t hi = static_cast<uint32_t>(GetWindowLong(hwnd, g_extraAt + 4));
    return reinterpret_cast<OdpButtonRecord*>(static_cast<uintptr_t>(lo | (hi << 32)));
}

void RecSet(HWND hwnd, OdpButtonRecord* r) {
    uint64_t v = reinterpret_cast<uintptr_t>(r);
    SetWindowLong(hwnd, g_extraAt, static_cast<LONG>(static_cast<uint32_t>(v)));
    SetWindowLong(hwnd, g_extraAt + 4, static_cast<LONG>(static_cast<uint32_t>(v >> 32)));
}

HINSTANCE ResourceLibrary() { return GetModuleHandle("QZWHEAP.DLL"); }

// Made to match the screen, because a fresh memory DC holds a monochrome bitmap and one compatible
// with that would lose the colours. The caller owns the result; 0 means failure.
HBITMAP NewBitmap(int width, int height) {
    HDC screen = GetDC(0);
    HBITMAP b = screen ? CreateCompatibleBitmap(screen, width, height) : 0;
    if (screen) ReleaseDC(0, screen);
    return b;
}

void Fill(HDC dc, int l, int t, int r, int b, COLORREF colour) {
    RECT rc{static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<int16_t>(r), static_cast<int16_t>(b)};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rc, brush);
    DeleteObject(brush);
}

// A new face being drawn: the bitmap selected into one memory DC, and a
// second DC to copy a picture from. Take() hands the face over; a face not
// taken is deleted.
class FaceCanvas {
public:
    // A bitmap can be selected into just one DC at a time, so source and target need a DC each,
    // and picture must not be selected elsewhere.
    FaceCanvas(int width, int height, HBITMAP picture) : face_(NewBitmap(width, height)) {
        to_ = CreateCompatibleDC(0);
        from_ = CreateCompatibleDC(0);
        if (!Ok()) return;
        oldTo_ = SelectObject(to_, face_);
        oldFrom_ = SelectObject(from_, picture);
    }
    // The old objects go back first, since a bitmap should not be deleted while a DC still holds
    // it. After Take, face_ is 0 and the face lives on.
    ~FaceCanvas() {
        if (to_ && oldTo_) SelectObject(to_, oldTo_);
        if (from_ && oldFrom_) SelectObject(from_, oldFrom_);
        if (to_) DeleteDC(to_);
        if (from_) DeleteDC(from_);
        if (face_) DeleteObject(face_);
    }
    FaceCanvas(const FaceCanvas&) = delete;
    FaceCanvas& operator=(const FaceCanvas&) = delete;
    bool Ok() const { return face_ != 0 && to_ != 0 && from_ != 0; }
    HDC To() const { return to_; }
    HDC From() const { return from_; }
    // Deselects the face so that the caller can select it into another DC. Call it once, and only
    // when Ok() is true; the caller then has to delete the bitmap.
    HBITMAP Take() {
        SelectObject(to_, oldTo_);
        oldTo_ = 0;
        HBITMAP f = face_;
        face_ = 0;
        return f;
    }

private:
    HBITMAP face_ = 0;
    HDC to_ = 0;
    HDC from_ = 0;
    HGDIOBJ oldTo_ = 0;
    HGDIOBJ oldFrom_ = 0;
};

// Draws bitmap centred on a fresh width x height bitmap of background.
HBITMAP OdpFaceScaled(HBITMAP picture, COLORREF background, int width, int height) {
    FaceCanvas c(width, height, picture);
    if (!c.Ok()) return 0;
    Fill(c.To(), 0, 0, width, height, background);
    BITMAP info{};
    GetObject(picture, sizeof info, &info);
    // Nothing is stretched. On a width of 40, a picture 24 wide starts at 8, and one 50 wide
    // starts at -5 and loses 5 pixels on each side.
    BitBlt(c.To(), (width - info.bmWidth) / 2, (height - info.bmHeight) / 2, info.bmWidth, info.bmHeight, c.From(), 0,
           0, SRCCOPY);
    return c.Take();
}

// A face drawn 4 pixels smaller, put on a full-size button face 2 pixels in
// (3 when pressed) inside a window-frame rectangle, with a raised or sunken
// edge.
HBITMAP OdpFaceFrame(HBITMAP inner, int width, int height, bool pressed) {
    FaceCanvas c(width, height, inner);
    if (!c.Ok()) return 0;
    HDC to = c.To();
    Fill(to, 0, 0, width, height, GetSysColor(COLOR_BTNFACE));
    // At width 40 the inner face is 36 wide and covers columns 2 to 37 when raised, 3 to 38 when
    // pressed. The shift makes the picture seem to move and still leaves column 39 to the frame.
    int at = pressed ? 3 : 2;
    BitBlt(to, at, at, width - 4, height - 4, c.From(), 0, 0, SRCCOPY);
    COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    COLORREF white = RGB(255, 255, 255);
    Fill(to, 0, 0, width, 1, frame);
    Fill(to, 0, height - 1, width, height, frame);
    Fill(to, 0, 0, 1, height, frame);
    Fill(to, width - 1, 0, width, height, frame);
    if (pressed) {
        Fill(to, 1, 1, width - 1, 2, shadow);
        Fill(to, 1, 1, 2, height - 1, shadow);
    } else {
        // These edges are 2 pixels wide and cover one pixel of the inner face on each side. The
        // shadow is drawn last and so takes the two corners where it meets the white.
        Fill(to, 1, 1, width - 1, 3, white);
        Fill(to, 1, 1, 3, height - 1, white);
        Fill(to, 1, height - 3, width - 1, height - 1, shadow);
        Fill(to, width - 3, 1, width - 1, height - 1, shadow);
    }
    return c.Take();
}

void FaceError(ErrCode e) {
    ErrReport(e);
    ErrShowBox();
}

// Handles are set to 0 once deleted, so a second call does nothing and AttachFacesBuild can refill
// the same record.
void DeleteFaces(OdpButtonRecord* r) {
    for (HBITMAP& f : r->faces) {
        if (f != 0) DeleteObject(f);
        f = 0;
    }
    if (r->disabledFace != 0) DeleteObject(r->disabledFace);
    r->disabledFace = 0;
}

// A bitmap of the resource library centred on the button face, with a
// window-frame line round it; 0 when the bitmap is missing.
HBITMAP AttachFace(uint16_t id, int width, int height, bool outlined, ErrCode* error) {
    HBITMAP picture = LoadBitmap(ResourceLibrary(), MAKEINTRESOURCE(id));
    if (picture == 0) {
        *error = kErrCannotLoad;
        return 0;
    }
    HBITMAP face = OdpFaceScaled(picture, GetSysColor(COLOR_BTNFACE), width, height);
    DeleteObject(picture);
    if (face == 0) {
        *error = kErrWindowNotCreated;
        return 0;
    }
    if (outlined) {
        // Selecting the face here works because Take has released it from the canvas. If no DC can
        // be had, the face is used without its line.
        if (HDC dc = CreateCompatibleDC(0)) {
            HGDIOBJ old = SelectObject(dc, face);
            RECT rc{0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height)};
            HBRUSH line = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
            FrameRect(dc, &rc, line);
            DeleteObject(line);
            SelectObject(dc, old);
            DeleteDC(dc);
        }
    }
    return face;
}

// The faces of an attached button at a size; the first error is answered.
ErrCode AttachFacesBuild(OdpButtonRecord* r, int width, int height) {
    DeleteFaces(r);
    // The size is noted before the test for a button that is too small, so a later WM_SIZE with
    // other dimensions counts as a change and builds the faces.
    r->width = width;
    r->height = height;
    r->split = static_cast<uint16_t>(width);
    ErrCode first = 0;
    if (width <= 4 || height <= 4) return 0;   // laid out later: no face yet
    for (uint16_t i = 0; i < r->bitmapCount; ++i) {
        ErrCode e = 0;
        if ((r->flags & kOdpFrame3d) != 0) {
            HBITMAP inner = AttachFace(r->bitmaps[i], width - 4, height - 4, false, &e);
            // Bitmap i fills the pair 2i, pressed, and 2i + 1, raised, so bitmap 1 goes to faces 2
            // and 3. The test keeps the pair within the four places.
            if (inner != 0 && 2 * i + 1 < 4) {
                r->faces[2 * i] = OdpFaceFrame(inner, width, height, true);
                r->faces[2 * i + 1] = OdpFaceFrame(inner, width, height, false);
            }
            if (inner != 0) DeleteObject(inner);
        } else if (i < 4) {
            r->faces[i] = AttachFace(r->bitmaps[i], width, height, true, &e);
        }
        if (e != 0 && first == 0) first = e;
    }
    return first;
}

OdpToolkitHooks g_toolkit{};

// A window owner is sent the message; a toolkit object is told through the
// toolkit, with the button's window.
void Notify(HWND hwnd, OdpButtonRecord* r, uint16_t what, uint16_t key) {
    // This flag settles the route: with it set the toolkit is not tried, even when the owner
    // window is gone.
    if ((r->flags & kOdpOwnerWindow) != 0) {
        if (r->ownerWindow != 0 && IsWindow(r->ownerWindow)) SendMessage(r->ownerWindow, kOdpNotify, what, key);
        return;
    }
    if ((r->flags & kOdpToolkitOwned) != 0 && r->ownerObject != 0 && g_toolkit.send != nullptr) {
        g_toolkit.send(r->ownerObject, hwnd, static_cast<uint16_t>(kOdpNotify), what, key, 0);
    }
}

// Half 1 is reported with kOdpKeyUp and half 2 with kOdpKeyDown. While checked is 0 no half is
// pressed and nothing is sent.
void NotifyHalf(HWND hwnd, OdpButtonRecord* r) {
    if (r->checked == 0) return;
    Notify(hwnd, r, r->checked, r->checked == 1 ? kOdpKeyUp : kOdpKeyDown);
}

// Split buttons report through NotifyHalf instead. With four faces the button has two states, and
// while checked is set a click on it reports nothing.
void Click(HWND hwnd, OdpButtonRecord* r) {
    if (r->enabled == 0 || (r->flags & kOdpSplit) != 0) return;
    if (r->faceCount == 4 && r->checked != 0) return;
    uint16_t id = (r->flags & kOdpReportCommon) ? kOdpCommonId : static_cast<uint16_t>(GetDlgCtrlID(hwnd));
    Notify(hwnd, r, id, 0);
}

// Four lines just outside the button, in the parent: black when on, the
// parent's background when off.
void FocusFrame(HWND hwnd, bool on) {
    HWND parent = GetParent(hwnd);
    if (parent == 0) return;
    RECT r{};
    GetWindowRect(hwnd, &r);
    POINT tl{r.left, r.top};
    POINT br{r.right, r.bottom};
    ScreenToClient(parent, &tl);
    ScreenToClient(parent, &br);
    HDC dc = GetDC(parent);
    if (dc == 0) return;
    COLORREF c = on ? RGB(0, 0, 0) : GetSysColor(COLOR_BTNFACE);
    // The top and bottom lines reach one pixel past each side and so cover the corners; the side
    // lines run between them.
    Fill(dc, tl.x - 1, tl.y - 1, br.x + 1, tl.y, c);
    Fill(dc, tl.x - 1, br.y, br.x + 1, br.y + 1, c);
    Fill(dc, tl.x - 1, tl.y, tl.x, br.y, c);
    Fill(dc, br.x, tl.y, br.x + 1, br.y, c);
    ReleaseDC(parent, dc);
}

// The disabled face is built on first need and kept in the record. Without a list for it, or when
// it cannot be made, the normal choice applies: face 0 pressed, face 1 at rest.
HBITMAP ChooseFace(OdpButtonRecord* r, const DRAWITEMSTRUCT& d) {
    if (r->enabled == 0 && r->disabledList != 0) {
        if (r->disabledFace == 0) {
            ErrCode e = 0;
            r->disabledFace = OdpFaceFromList(r->disabledList, r->width, r->height, &e);
            if (e != 0) FaceError(e);
        }
        if (r->disabledFace != 0) return r->disabledFace;
    }
    // A split button follows checked, not the owner-draw state. Half 2 has a face of its own only
    // when there are at least three; otherwise both halves share face 0.
    if ((r->flags & kOdpSplit) != 0) {
        if (r->checked == 0) return r->faces[1];
        if (r->checked == 2 && r->faceCount >= 3) return r->faces[2];
        return r->faces[0];
    }
    bool down = (d.itemState & ODS_SELECTED) != 0 && (d.itemState & ODS_FOCUS) != 0;
    return down ? r->faces[0] : r->faces[1];
}

void Paint(HWND hwnd, OdpButtonRecord* r, const DRAWITEMSTRUCT* d) {
    if (d == nullptr) return;
    HBITMAP face = ChooseFace(r, *d);
    int w = d->rcItem.right - d->rcItem.left;
    int h = d->rcItem.bottom - d->rcItem.top;
    // Having no face is a normal case, as when the button is still too small or no list entry
    // fits, and gives a plain area.
    if (face == 0) {
        Fill(d->hDC, d->rcItem.left, d->rcItem.top, d->rcItem.right, d->rcItem.bottom, GetSysColor(COLOR_BTNFACE));
    } else if (HDC from = CreateCompatibleDC(d->hDC)) {
        HGDIOBJ old = SelectObject(from, face);
        BitBlt(d->hDC, d->rcItem.left, d->rcItem.top, w, h, from, 0, 0, SRCCOPY);
        SelectObject(from, old);
        DeleteDC(from);
    }
    if ((r->flags & kOdpFocusFrame) != 0 && (d->itemState & ODS_FOCUS) != 0) FocusFrame(hwnd, true);
}

bool Inside(HWND hwnd, LPARAM lParam) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    // The coordinates are signed: with the mouse captured, a point one pixel left of the button
    // arrives as 0xFFFF and must read as -1.
    int x = static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lParam)));
    int y = static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lParam)));
    return x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom;
}

uint16_t HalfAt(OdpButtonRecord* r, LPARAM lParam) {
    return OdpButtonHalf(r->split, static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lParam))),
                         static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lParam))));
}

// For a split button checked holds the half under the pressed mouse, 1 or 2, or 0 for none. A
// press reports its half at once and starts the timer, whose ticks in OdpButtonProc repeat the
// report until release.
LRESULT SplitMouse(HWND hwnd, OdpButtonRecord* r, UINT msg, LPARAM lParam) {
    switch (msg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            r->checked = HalfAt(r, lParam);
            InvalidateRect(hwnd, nullptr, FALSE);
            NotifyHalf(hwnd, r);
            r->interval = kRepeatFirst;
            SetTimer(hwnd, kOdpRepeatTimer, static_cast<UINT>(r->interval), nullptr);
            SetCapture(hwnd);
            r->captured = 1;
            return 0;
        case WM_MOUSEMOVE:
            if (r->captured != 0) {
                // Off the button checked drops to 0 while capture and timer go on, so ticks send
                // nothing until the mouse comes back.
                uint16_t half = Inside(hwnd, lParam) ? HalfAt(r, lParam) : 0;
                if (half != r->checked) {
                    r->checked = half;
                    InvalidateRect(hwnd, nullptr, FALSE);
                }
            }
            return 0;
        default:  // WM_LBUTTONUP
            KillTimer(hwnd, kOdpRepeatTimer);
            if (r->captured != 0) ReleaseCapture();
            r->captured = 0;
            r->checked = 0;
            r->interval = kRepeatFirst;
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
    }
}

// With kOdpFocusReturn the focus goes back after a release outside the button; with
// kOdpNoToolkitFocus or kOdpOwnerWindow it goes back wherever the release was. Other buttons keep
// it.
void ReturnFocus(HWND hwnd, OdpButtonRecord* r, bool releasedOutside) {
    HWND to = 0;
    if ((r->flags & kOdpFocusReturn) != 0 && releasedOutside) {
        to = r->focusReturn;
    } else if ((r->flags & (kOdpNoToolkitFocus | kOdpOwnerWindow)) != 0) {
        // A window owner has no toolkit focus to take: the focus goes back
        // to where the user was working.
        to = r->focusReturn;
    }
    // The focus is moved only if the button still has it, so a click handler that put it elsewhere
    // is not overruled.
    if (to != 0 && to != hwnd && IsWindow(to) && GetFocus() == hwnd) SetFocus(to);
}

// Sits in front of the system button procedure, which gets whatever a case does not finish.
// Windows sends WM_DRAWITEM and WM_COMMAND to the parent, so the parent has to pass them on to the
// button for it to be drawn.
LRESULT OdpButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    OdpButtonRecord* r = Rec(hwnd);
    if (r == nullptr) return CallWindowProc(g_baseProc, hwnd, msg, wParam, lParam);
    switch (msg) {
        case WM_DRAWITEM:
            Paint(hwnd, r, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return 1;
        case WM_COMMAND:
            g_commandSeen = true;
            Click(hwnd, r);
            return 0;
        case WM_ENABLE:
            r->enabled = wParam != 0 ? 1 : 0;
            break;
        case WM_SETFOCUS:
            // A disabled button hands the focus straight back to the window that lost it, and the
            // base procedure is not told.
            if (r->enabled == 0) {
                HWND lost = static_cast<HWND>(wParam);
                if (lost != 0 && IsWindow(lost)) SetFocus(lost);
                return 0;
            }
            // Fills focusReturn only while it is empty; a mouse press replaces it with the window
            // that has the focus at that moment.
            if (r->focusReturn == 0 && static_cast<HWND>(wParam) != hwnd) r->focusReturn = static_cast<HWND>(wParam);
            break;
        case WM_KILLFOCUS:
            if ((r->flags & kOdpFocusFrame) != 0) FocusFrame(hwnd, false);
            break;
        case WM_SIZE: {
            int w = LOWORD(static_cast<uintptr_t>(lParam));
            int h = HIWORD(static_cast<uintptr_t>(lParam));
            if ((r->flags & kOdpSplit) != 0) r->split = static_cast<uint16_t>(w);
            // OdpButtonAttach sets bitmapCount, and its buttons get new faces for a new size. The
            // comparison avoids rebuilding faces for a size already noted.
            if (r->bitmapCount != 0 && w > 0 && h > 0 && (w != r->width || h != r->height)) {
                AttachFacesBuild(r, w, h);
                InvalidateRect(hwnd, nullptr, FALSE);
            }
            break;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (r->enabled == 0) return 0;
            if (HWND f = GetFocus(); f != hwnd) r->focusReturn = f;
            if ((r->flags & kOdpSplit) != 0) return SplitMouse(hwnd, r, msg, lParam);
            break;
        case WM_MOUSEMOVE:
            if ((r->flags & kOdpSplit) != 0) return SplitMouse(hwnd, r, msg, lParam);
            break;
        case WM_LBUTTONUP: {
            if ((r->flags & kOdpSplit) != 0) return SplitMouse(hwnd, r, msg, lParam);
            // Capture and highlight are read before the base procedure runs, because it releases
            // the one and clears the other.
            bool held = GetCapture() == hwnd;
            bool highlighted = (SendMessage(hwnd, BM_GETSTATE, 0, 0) & BST_HIGHLIGHT) != 0;
            bool inside = Inside(hwnd, lParam);
            g_commandSeen = false;
            LRESULT res = CallWindowProc(g_baseProc, hwnd, msg, wParam, lParam);
            // The base handling reports a click to the parent, which hands it
            // back as WM_COMMAND; when it does not, the click is ours to report.
            if (held && highlighted && inside && !g_commandSeen) Click(hwnd, r);
            ReturnFocus(hwnd, r, !inside);
            return res;
        }
        case WM_TIMER:
            if (wParam != kOdpRepeatTimer) break;
            if (r->checked != 0) NotifyHalf(hwnd, r);
            // The first tick turns 300 into 100 and sets the timer again under the same id, which
            // replaces the old one. Later ticks find 100 and leave it running.
            if (r->interval > kRepeatFast) {
                r->interval = static_cast<int16_t>(r->interval - kRepeatStep);
                if (r->interval < kRepeatFast) r->interval = kRepeatFast;
                SetTimer(hwnd, kOdpRepeatTimer, static_cast<UINT>(r->interval), nullptr);
            }
            return 0;
        case kOdpGetValue:
            // The value is the inverse of checked: an unchecked button reads as 1. Buttons without
            // four faces have no value and answer 0.
            if (r->faceCount != 4 || lParam == 0) return 0;
            *reinterpret_cast<uint16_t*>(lParam) = r->checked == 0 ? 1 : 0;
            return 1;
        case kOdpSetValue:
            // wParam uses the same inverted scale, so a match with checked means a change. With
            // checked 0 the value reads 1; setting 0 matches, swaps the face pairs and makes
            // checked 1, and the value then reads 0. Setting 1 would have done nothing. The swap
            // lets ChooseFace go on using faces 0 and 1.
            if (r->faceCount == 4 && wParam == r->checked) {
                std::swap(r->faces[0], r->faces[2]);
                std::swap(r->faces[1], r->faces[3]);
                r->checked = r->checked == 0 ? 1 : 0;
                InvalidateRect(hwnd, nullptr, FALSE);
            }
            return 0;
        case kOdpFocusWindow:
            return static_cast<LRESULT>(r->focusReturn);
        case WM_DESTROY: {
            KillTimer(hwnd, kOdpRepeatTimer);
            DeleteFaces(r);
            // Cleared before the record is deleted, so that later messages such as WM_NCDESTROY
            // find no record and go to the base procedure.
            RecSet(hwnd, nullptr);
            delete r;
            return CallWindowProc(g_baseProc, hwnd, msg, wParam, lParam);
        }
        default:
            break;
    }
    return CallWindowProc(g_baseProc, hwnd, msg, wParam, lParam);
}

}  // namespace

// Derives a class from the system's button by copying its settings, replacing procedure, name and
// instance, and adding 8 window bytes for the record pointer. This must come before any button is
// set up, because OdpButtonCreate and OdpButtonAttach refuse while g_baseProc is null.
bool OdpButtonRegister(HINSTANCE instance) {
    WNDCLASS have{};
    if (GetClassInfo(instance, kOdpButtonClass, &have)) return true;
    WNDCLASS base{};
    if (!GetClassInfo(0, "button", &base)) return false;
    g_baseProc = base.lpfnWndProc;
    g_extraAt = base.cbWndExtra;
    WNDCLASS wc = base;
    wc.lpfnWndProc = OdpButtonProc;
    wc.cbWndExtra = base.cbWndExtra + 8;
    wc.hInstance = instance;
    wc.lpszClassName = kOdpButtonClass;
    return RegisterClass(&wc) != 0;
}

// Picks an entry of a face list and draws its bitmap centred at the wanted size. When no entry
// fits, 0 is returned with *error still 0; the other failures set it. The caller owns the bitmap.
HBITMAP OdpFaceFromList(uint16_t listId, int width, int height, ErrCode* error) {
    *error = 0;
    HINSTANCE lib = ResourceLibrary();
    HRSRC found = lib ? FindResource(lib, MAKEINTRESOURCE(listId), RT_RCDATA) : 0;
    HGLOBAL loaded = found ? LoadResource(lib, found) : 0;
    const uint8_t* p = loaded ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
    if (p == nullptr) {
        if (loaded) FreeResource(loaded);
        *error = kErrCannotLoad;
        return 0;
    }
    DWORD size = SizeofResource(lib, found);
    uint16_t count = size >= kListEntriesAt ? Word(p + kListCountAt) : 0;
    // Refuses a list of another kind or one cut short: 3 entries need 26 + 3 * 12 = 62 bytes.
    if (size < kListEntriesAt || Word(p + kListKindAt) != kListKind ||
        kListEntriesAt + static_cast<DWORD>(count) * kListEntrySize > size) {
        UnlockResource(loaded);
        FreeResource(loaded);
        *error = kErrCannotLoad;
        return 0;
    }
    const uint8_t* best = nullptr;
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* e = p + kListEntriesAt + i * kListEntrySize;
        // The last entry that fits wins, not the largest, so the order of the list matters. From
        // squares of 16, 24 and 32 in that order, a 30 by 30 button gets 24.
        if (Word(e) <= width && Word(e + 2) <= height) best = e;
    }
    // Id and colour are copied out here because best points into the resource, which is unlocked
    // next.
    uint16_t bitmapId = best ? Word(best + 8) : 0;
    COLORREF background = 0;
    if (best != nullptr) background = static_cast<COLORREF>(Word(best + 4) | (static_cast<uint32_t>(Word(best + 6)) << 16));
    UnlockResource(loaded);
    FreeResource(loaded);
    if (best == nullptr) return 0;
    HBITMAP picture = LoadBitmap(lib, MAKEINTRESOURCE(bitmapId));
    if (picture == 0) {
        *error = kErrCannotLoad;
        return 0;
    }
    HBITMAP face = OdpFaceScaled(picture, background, width, height);
    DeleteObject(picture);
    if (face == 0) *error = kErrWindowNotCreated;
    return face;
}

// Cuts the button along the diagonal from (split, 0) to (0, split). With split 20, (5, 5) adds up
// to 10 and is half 1, (15, 10) gives 25 and is half 2, and (10, 10) lies on the line and is
// neither.
uint16_t OdpButtonHalf(uint16_t split, int x, int y) {
    if (x + y < split) return 1;
    if (x + y > split) return 2;
    return 0;
}

// Gives a button its record, with faces from up to four lists. A face that fails does not undo the
// set-up: the record is installed with what could be built, and the first error is shown and
// returned. Arguments that are refused show no box and leave the button as it was.
ErrCode OdpButtonCreate(HWND button, const uint16_t* faceLists, uint16_t faceCount, void* owner, HWND ownerWindow,
                        uint32_t flags, int width, int height, uint16_t disabledList) {
    if (g_baseProc == nullptr || button == 0 || faceLists == nullptr || faceCount == 0 || faceCount > 4) {
        return kErrWindowNotCreated;
    }
    auto* r = new OdpButtonRecord;
    r->owner = owner;
    r->ownerWindow = ownerWindow;
    r->faceCount = faceCount;
    r->flags = flags;
    r->disabledList = disabledList;
    r->enabled = IsWindowEnabled(button) ? 1 : 0;
    r->width = width;
    r->height = height;
    r->split = static_cast<uint16_t>(width);
    ErrCode first = 0;
    if ((flags & kOdpFrame3d) != 0) {
        // Each list gives a raised and a sunken face drawn round a smaller one.
        for (uint16_t i = 0, at = 0; i < faceCount && at < 4; ++i) {
            ErrCode e = 0;
            HBITMAP inner = OdpFaceFromList(faceLists[i], width - 4, height - 4, &e);
            if (e != 0 && first == 0) first = e;
            if (inner == 0) {
                // A list without a face still uses up its two places, so the next pair starts at
                // an even index with its pressed face first.
                at += 2;
                continue;
            }
            r->faces[at++] = OdpFaceFrame(inner, width, height, true);
            if (at < 4) r->faces[at++] = OdpFaceFrame(inner, width, height, false);
            DeleteObject(inner);
        }
    } else {
        for (uint16_t i = 0; i < faceCount; ++i) {
            ErrCode e = 0;
            r->faces[i] = OdpFaceFromList(faceLists[i], width, height, &e);
            if (e != 0 && first == 0) first = e;
        }
    }
    // The window owns its record: an earlier one is freed here with its bitmaps, and WM_DESTROY
    // frees the new one.
    if (Rec(button) != nullptr) {
        DeleteFaces(Rec(button));
        delete Rec(button);
    }
    RecSet(button, r);
    if (first != 0) FaceError(first);
    return first;
}

ErrCode OdpButtonAttach(HWND button, const uint16_t* bitmaps, uint16_t count, HWND ownerWindow, uint32_t flags,
                        int width, int height) {
    // A 3D frame makes two faces of each bitmap, so at most two bitmaps fit the four places;
    // without it four do.
    uint16_t faces = (flags & kOdpFrame3d) != 0 ? static_cast<uint16_t>(2 * count) : count;
    if (g_baseProc == nullptr || button == 0 || bitmaps == nullptr || count == 0 || faces > 4) {
        return kErrWindowNotCreated;
    }
    auto* r = new OdpButtonRecord;
    r->ownerWindow = ownerWindow;
    r->faceCount = faces;
    r->flags = flags;
    r->enabled = IsWindowEnabled(button) ? 1 : 0;
    r->bitmapCount = count;
    for (uint16_t i = 0; i < count; ++i) r->bitmaps[i] = bitmaps[i];
    // A button 4 pixels or less in either direction gets no faces here and no error; WM_SIZE
    // builds them once it has grown.
    ErrCode first = AttachFacesBuild(r, width, height);
    if (OdpButtonRecord* old = Rec(button)) {
        DeleteFaces(old);
        delete old;
    }
    RecSet(button, r);
    if (first != 0) FaceError(first);
    return first;
}

// Changes the receiver but not the flags, which still decide whether Notify uses the window at
// all.
void OdpButtonSetOwner(HWND button, void* owner, HWND ownerWindow) {
    OdpButtonRecord* r = Rec(button);
    if (r == nullptr) return;
    r->owner = owner;
    r->ownerWindow = ownerWindow;
}

void OdpButtonSetToolkitOwner(HWND button, uint32_t object) {
    if (OdpButtonRecord* r = Rec(button)) r->ownerObject = object;
}

void OdpToolkitHooksSet(const OdpToolkitHooks& hooks) { g_toolkit = hooks; }
const OdpToolkitHooks& OdpToolkitHooksGet() { return g_toolkit; }

const OdpButtonRecord* OdpButtonGet(HWND button) {
    // The class procedure is checked before Rec, because in a window of another class the bytes at
    // that offset would not hold a record pointer.
    if (button == 0 || !IsWindow(button) || GetClassProc(button) != OdpButtonProc) return nullptr;
    return Rec(button);
}
