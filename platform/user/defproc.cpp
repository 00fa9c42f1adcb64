// Default window handling, the system classes, and moving and sizing by
// the mouse and by the keyboard.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/screen/audio.h"
#include "platform/screen/backend.h"
#include "platform/screen/screen.h"
#include "platform/user/internal.h"

namespace user {

namespace {

// One record serves mouse and keyboard tracking alike. A mouse drag works from start and rect, the
// state when it began, while the arrow keys work from the window's present rectangle and need
// original just for Escape. Assigning Drag{} ends tracking, since active then reads false.
struct Drag {
    bool active = false;
    HWND hwnd = 0;
    int edge = 0;  // 0 moves; else the sizing edge (1 left .. 8 bottom right)
    // Pointer position when a mouse drag began; the keyboard path passes 0, 0 and does not read
    // it.
    POINT start{};
    // Window rectangle when the drag began, in desktop coordinates. DragTrackingMouse measures
    // from it on each event, so clamping in one step does not add up in the next.
    RECT rect{};
    // Moving or sizing from the system menu: the arrow keys move the window
    // (or the chosen edge) in steps, Enter keeps the result, Escape puts the
    // window back where it was.
    bool keyboard = false;
    bool sizing = false;    // SC_SIZE: edge stays 0 until an arrow key picks one
    RECT original{};        // desktop coordinates
    HCURSOR oldCursor = 0;
};
Drag g_drag;

constexpr int kKeyStep = 8;  // pixels per arrow key

// The minimize or maximize button that went down, as window and hit-test code. WM_NCLBUTTONUP acts
// when both match, so letting go elsewhere calls the click off.
HWND g_pressedButtonWnd = 0;
int g_pressedButton = 0;

// Makes a new brush on each call, which the caller owns and has to delete, as WM_ERASEBKGND does.
HBRUSH SysBrush(int index) { return CreateSolidBrush(GetSysColor(index)); }

}  // namespace

void RegisterSystemClasses() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "#32769";
    RegisterClassInternal(&wc, true);
    // Reset between classes, or the background, style and extra bytes of one class would carry
    // over into the next.
    wc = WNDCLASS{};
    wc.lpfnWndProc = MdiClientProc;
    wc.lpszClassName = "MDICLIENT";
    // A system colour is stored as its index plus one, which leaves 0 to mean no brush;
    // WM_ERASEBKGND takes the one off again.
    wc.hbrBackground = static_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    wc.cbWndExtra = 2;
    RegisterClassInternal(&wc, true);
    extern LRESULT MenuPopupProc(HWND, UINT, WPARAM, LPARAM);
    wc = WNDCLASS{};
    wc.lpfnWndProc = MenuPopupProc;
    wc.lpszClassName = "#32768";
    wc.style = CS_SAVEBITS;
    RegisterClassInternal(&wc, true);
    extern LRESULT MessageBoxProc(HWND, UINT, WPARAM, LPARAM);
    wc = WNDCLASS{};
    wc.lpfnWndProc = MessageBoxProc;
    wc.lpszClassName = "#MessageBox";
    wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.cbWndExtra = 4;
    RegisterClassInternal(&wc, true);
    RegisterControlClasses();
    UserRegisterScrollBarClass();
    RegisterDialogClass();
}

// Replaces the whole record, so edge is 0 (a move) and keyboard is false unless the caller sets
// them afterwards. If the window is gone, a drag already under way is left as it was.
void DragStart(HWND hwnd, int x, int y) {
    Window* w = W(hwnd);
    if (w == nullptr) {
        return;
    }
    g_drag = Drag{};
    g_drag.active = true;
    g_drag.hwnd = hwnd;
    g_drag.start = POINT{x, y};
    g_drag.rect = w->window;
}

namespace {
void DragStartEdge(HWND hwnd, int edge, int x, int y) {
    // DragStart clears the record, so the edge has to be set after it; the other way round, sizing
    // would turn into moving.
    DragStart(hwnd, x, y);
    g_drag.edge = edge;
}
}  // namespace

namespace {

// Puts the tracked window at r (desktop coordinates).
void PlaceDragged(const RECT& r) {
    Window* w = W(g_drag.hwnd);
    if (w == nullptr) {
        return;
    }
    // SetWindowPos takes a child's position relative to its parent's client area, while r is in
    // desktop coordinates. With a parent client at (100, 50), a left of 130 becomes 30. Without a
    // parent nothing is subtracted.
    Window* p = W(w->parent);
    int ox = p != nullptr ? p->client.left : 0;
    int oy = p != nullptr ? p->client.top : 0;
    SetWindowPos(g_drag.hwnd, 0, r.left - ox, r.top - oy, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// Opposite edges and corners share a shape: 4 (top left) and 8 (bottom right) both get the falling
// diagonal. Edge 0 gives the general move shape.
WORD EdgeShape(int edge) {
    switch (edge) {
        case 1: case 2: return IDC_SIZEWE;
        case 3: case 6: return IDC_SIZENS;
        case 4: case 8: return IDC_SIZENWSE;
        case 5: case 7: return IDC_SIZENESW;
        default: return IDC_SIZE;
    }
}

// Begins arrow key tracking for SC_MOVE and SC_SIZE chosen without the mouse. DragTrackingKey then
// does the work, and KeyDragEnd closes the session and gives back the cursor saved here.
void KeyDragStart(HWND hwnd, bool sizing) {
    Window* w = W(hwnd);
    if (w == nullptr) {
        return;
    }
    HCURSOR old = GetCursor();
    // Comes before the other fields are filled in, because it wipes the record.
    DragStart(hwnd, 0, 0);
    g_drag.keyboard = true;
    g_drag.sizing = sizing;
    g_drag.original = w->window;
    g_drag.oldCursor = old;
    SetCursorInternal(StandardCursor(IDC_SIZE));
}

// Ends keyboard tracking. The fields are copied out and the record cleared first, so messages sent
// while the window is put back find no active drag.
void KeyDragEnd(bool keep) {
    HWND hwnd = g_drag.hwnd;
    RECT original = g_drag.original;
    HCURSOR old = g_drag.oldCursor;
    bool active = g_drag.active;
    g_drag = Drag{};
    if (active && !keep && W(hwnd) != nullptr) {
        // PlaceDragged takes its target from g_drag.hwnd, so the handle is lent to it for this one
        // call while active stays false.
        g_drag.hwnd = hwnd;
        PlaceDragged(original);
        g_drag.hwnd = 0;
    }
    SetCursorInternal(old);
}

// The edge an arrow key gives when sizing: the first key picks an edge,
// a key across it turns the edge into a corner.
int EdgeAfterKey(int edge, WPARAM vk) {
    switch (edge) {
        case 0:
            // Whatever is not left, right or up counts as down; DragTrackingKey lets just the four
            // arrow keys get this far.
            return vk == VK_LEFT ? 1 : vk == VK_RIGHT ? 2 : vk == VK_UP ? 3 : 6;
        case 1: case 2:
            if (vk == VK_UP) return edge == 1 ? 4 : 5;
            if (vk == VK_DOWN) return edge == 1 ? 7 : 8;
            return edge;
        case 3: case 6:
            if (vk == VK_LEFT) return edge == 3 ? 4 : 7;
            if (vk == VK_RIGHT) return edge == 3 ? 5 : 8;
            return edge;
        default:
            // A corner stays chosen for the rest of the session. Left then Up goes 0, 1, 4, and
            // later arrows move that corner.
            return edge;
    }
}

}  // namespace

// Returns true when the key is consumed by tracking. While a session runs, keys with no meaning
// here are swallowed too, so they do not reach the window that has the focus.
bool DragTrackingKey(UINT msg, WPARAM vk) {
    if (!g_drag.active || !g_drag.keyboard) {
        return false;
    }
    Window* w = W(g_drag.hwnd);
    if (w == nullptr) {
        // The window went away during tracking. Keeping the result avoids placing a dead window,
        // the old cursor comes back, and the key goes on its normal way.
        KeyDragEnd(true);
        return false;
    }
    if (msg != WM_KEYDOWN && msg != WM_SYSKEYDOWN) {
        return true;  // releases are swallowed while tracking
    }
    MSG filter{};
    filter.hwnd = g_drag.hwnd;
    filter.message = msg;
    filter.wParam = vk;
    // Message filter hooks see the key press first, and one that takes it also holds back Enter
    // and Escape.
    if (CallMsgFilterHooks(&filter, g_drag.sizing ? MSGF_SIZE : MSGF_MOVE)) {
        return true;
    }
    switch (vk) {
        case VK_RETURN:
            KeyDragEnd(true);
            return true;
        case VK_ESCAPE:
            KeyDragEnd(false);
            return true;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            break;
        default:
            return true;
    }
    int dx = vk == VK_LEFT ? -kKeyStep : vk == VK_RIGHT ? kKeyStep : 0;
    int dy = vk == VK_UP ? -kKeyStep : vk == VK_DOWN ? kKeyStep : 0;
    // Steps start from where the window stands now, so each press adds another kKeyStep.
    RECT r = w->window;
    if (!g_drag.sizing) {
        PlaceDragged(Offset(r, dx, dy));
        return true;
    }
    int e = g_drag.edge;
    int next = EdgeAfterKey(e, vk);
    // A press that picks or changes the edge just changes the cursor. The first Left selects the
    // left edge; the second Left moves it by 8 pixels.
    if (next != e) {
        g_drag.edge = next;
        SetCursorInternal(StandardCursor(EdgeShape(next)));
        return true;
    }
    int minW = GetSystemMetrics(SM_CXMINTRACK);
    int minH = GetSystemMetrics(SM_CYMINTRACK);
    // The opposite edge stays fixed and the moving one stops at the minimum size. With right at
    // 300 and a minimum width of 100, a left of 196 moved by 8 gives min(204, 200) = 200.
    if (e == 1 || e == 4 || e == 7) r.left = std::min(r.left + dx, r.right - minW);
    if (e == 2 || e == 5 || e == 8) r.right = std::max(r.right + dx, r.left + minW);
    if (e == 3 || e == 4 || e == 5) r.top = std::min(r.top + dy, r.bottom - minH);
    if (e == 6 || e == 7 || e == 8) r.bottom = std::max(r.bottom + dy, r.top + minH);
    PlaceDragged(r);
    return true;
}

// Feeds one mouse event into the drag and returns true if tracking used it. Kind 1 is a click,
// which matters in keyboard mode, and kind 2 ends a mouse drag.
bool DragTrackingMouse(UINT kind, int x, int y) {
    if (!g_drag.active) {
        return false;
    }
    Window* w = W(g_drag.hwnd);
    if (w == nullptr) {
        g_drag.active = false;
        return false;
    }
    // During keyboard tracking the pointer does not move the window, but its events are still
    // consumed.
    if (g_drag.keyboard) {
        // A click keeps what the keys did.
        if (kind == 1) {
            KeyDragEnd(true);
        }
        return true;
    }
    // The distance from the starting point, not from the last event: start (100, 100) and pointer
    // (130, 90) give 30 and -10, added to the rectangle saved at the start.
    int dx = x - g_drag.start.x;
    int dy = y - g_drag.start.y;
    RECT r = g_drag.rect;
    int e = g_drag.edge;
    if (e == 0) {
        r = Offset(r, dx, dy);
    } else {
        int minW = GetSystemMetrics(SM_CXMINTRACK);
        int minH = GetSystemMetrics(SM_CYMINTRACK);
        // The limits are those of DragTrackingKey, but applied to the starting rectangle. A
        // pointer that runs past the limit and comes back meets the edge again where it left it.
        if (e == 1 || e == 4 || e == 7) r.left = std::min(r.left + dx, r.right - minW);
        if (e == 2 || e == 5 || e == 8) r.right = std::max(r.right + dx, r.left + minW);
        if (e == 3 || e == 4 || e == 5) r.top = std::min(r.top + dy, r.bottom - minH);
        if (e == 6 || e == 7 || e == 8) r.bottom = std::max(r.bottom + dy, r.top + minH);
    }
    // From desktop to parent client coordinates, as in PlaceDragged.
    Window* p = W(w->parent);
    int ox = p != nullptr ? p->client.left : 0;
    int oy = p != nullptr ? p->client.top : 0;
    SetWindowPos(g_drag.hwnd, 0, r.left - ox, r.top - oy, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // Ended after the window is placed, so the position of this last event still counts.
    if (kind == 2) {
        g_drag.active = false;
    }
    return true;
}

}  // namespace user

using namespace user;

// Mouse and keyboard input on the frame is turned into WM_SYSCOMMAND and sent back to a window
// rather than carried out on the spot. A window procedure can so catch moving, sizing, closing and
// menus in one place. A handle that names no window gives 0.
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = W(hwnd);
    if (w == nullptr) {
        return 0;
    }
    switch (msg) {
        case WM_NCCREATE: {
            auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
            if (cs != nullptr && cs->lpszName != nullptr) {
                w->title = cs->lpszName;
            }
            // FALSE here would make the creation of the window fail.
            return TRUE;
        }
        case WM_NCCALCSIZE: {
            auto* r = reinterpret_cast<RECT*>(lParam);
            if (r != nullptr) {
                *r = DefaultClient(w, *r);
            }
            return 0;
        }
        case WM_NCHITTEST:
            // The casts keep the sign of the packed coordinates: 0xFFFB is -5, a point left of or
            // above the desktop origin.
            return HitTest(w, static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam)));
        case WM_NCPAINT:
            PaintNonClient(w);
            return 0;
        case WM_NCACTIVATE:
            // Recorded for a hidden window too, so its frame has the right state when it is
            // painted later.
            w->activeFrame = wParam != 0;
            if (Visible(w)) {
                PaintNonClient(w);
            }
            return TRUE;
        case WM_ACTIVATE:
            if (LOWORD(wParam) != WA_INACTIVE && HIWORD(lParam) == 0 && (w->style & WS_MINIMIZE) == 0) {
                HWND f = GetFocus();
                // The focus moves to the window itself just when it lies outside this window's
                // tree; a child that already has it keeps it.
                if (f == 0 || TopLevelOf(f) != hwnd) {
                    SetFocus(hwnd);
                }
            }
            return 0;
        case WM_SETTEXT: {
            auto* text = reinterpret_cast<const char*>(lParam);
            w->title = text != nullptr ? text : "";
            if (HasCaption(w->style) && Visible(w)) {
                PaintNonClient(w);
            }
            if (hwnd == GetActiveWindow() || IsBound(w)) {
                UpdateScreenTitle();
            }
            if (IsTopLevel(w)) {
                IpcRegisterTopLevel(w);  // other processes find it by its new title
            }
            return TRUE;
        }
        case WM_GETTEXT: {
            auto* buf = reinterpret_cast<char*>(lParam);
            // A size of 0 has to leave here, because the subtraction below is unsigned and would
            // wrap to a huge count.
            if (buf == nullptr || wParam == 0) {
                return 0;
            }
            // wParam counts the terminating zero. The title "Notes" with a size of 4 copies "Not"
            // and returns 3.
            size_t n = std::min<size_t>(w->title.size(), static_cast<size_t>(wParam) - 1);
            std::memcpy(buf, w->title.data(), n);
            buf[n] = 0;
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(w->title.size());
        case WM_ERASEBKGND:
        case WM_ICONERASEBKGND: {
            HBRUSH b = w->cls->brush;
            if (b == 0) {
                // Zero tells the sender that the background was not erased.
                return 0;
            }
            bool temp = false;
            // Small values are system colour indexes plus one, not handles: COLOR_WINDOW + 1 is 6
            // and yields colour 5. The brush made for them is deleted below, while a class's own
            // brush must survive.
            if (b <= COLOR_BTNHIGHLIGHT + 1) {
                b = SysBrush(b - 1);
                temp = true;
            }
            RECT r;
            GetClientRect(hwnd, &r);
            FillRect(static_cast<HDC>(wParam), &r, b);
            if (temp) {
                DeleteObject(b);
            }
            return 1;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // The pair validates the update region even though nothing is drawn; without it the
            // window would be asked to paint again and again.
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_QUERYENDSESSION:
        case WM_QUERYOPEN:
            return TRUE;
        case WM_WINDOWPOSCHANGED: {
            auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
            if (pos == nullptr) {
                return 0;
            }
            // WM_SIZE and WM_MOVE are produced here, so a window procedure that keeps
            // WM_WINDOWPOSCHANGED to itself gets neither from this place.
            if ((pos->flags & SWP_NOSIZE) == 0) {
                RECT cr;
                GetClientRect(hwnd, &cr);
                UINT kind = (w->style & WS_MAXIMIZE) != 0 ? SIZE_MAXIMIZED
                            : (w->style & WS_MINIMIZE) != 0 ? SIZE_MINIMIZED
                                                            : SIZE_RESTORED;
                SendMessage(hwnd, WM_SIZE, kind, MAKELPARAM(static_cast<WORD>(cr.right), static_cast<WORD>(cr.bottom)));
            }
            if ((pos->flags & SWP_NOMOVE) == 0) {
                // Looked up afresh because the WM_SIZE handler may have destroyed the window,
                // which would leave w dangling.
                Window* again = W(hwnd);
                Window* p = again != nullptr ? W(again->parent) : nullptr;
                if (again != nullptr && p != nullptr) {
                    SendMessage(hwnd, WM_MOVE, 0,
                                MAKELPARAM(static_cast<WORD>(again->client.left - p->client.left),
                                           static_cast<WORD>(again->client.top - p->client.top)));
                }
            }
            return 0;
        }
        case WM_SYSCOMMAND: {
            // The low four bits carry a hit code or a sizing edge, not part of the command: 0xF004
            // is SC_SIZE (0xF000) with edge 4.
            UINT cmd = wParam & 0xFFF0;
            switch (cmd) {
                case SC_CLOSE:
                    if ((w->cls->style & CS_NOCLOSE) == 0) {
                        // Sent as WM_CLOSE instead of destroying the window here, so its procedure
                        // can ask the user or refuse.
                        SendMessage(hwnd, WM_CLOSE, 0, 0);
                    }
                    return 0;
                case SC_MINIMIZE:
                    ShowWindow(hwnd, SW_MINIMIZE);
                    return 0;
                case SC_MAXIMIZE:
                    ShowWindow(hwnd, SW_SHOWMAXIMIZED);
                    return 0;
                case SC_RESTORE:
                    ShowWindow(hwnd, SW_RESTORE);
                    return 0;
                case SC_KEYMENU:
                    if (w->mdiChild && LOWORD(lParam) == '-') {
                        // Alt+'-': a document's system menu; a maximised one's
                        // stands first in the frame's menu bar.
                        Window* client = W(w->parent);
                        Window* frame = client != nullptr ? W(client->parent) : nullptr;
                        // The frame's menu bar is used just when the MDI client names this very
                        // child as its decorated one; otherwise the child opens its own system
                        // menu.
                        if ((w->style & WS_MAXIMIZE) != 0 && client != nullptr && client->mdi != nullptr &&
                            client->mdi->decoratedChild == hwnd && frame != nullptr) {
                            MenuStartKeyboard(frame->hwnd, '-', false);
                        } else {
                            MenuStartKeyboard(hwnd, ' ', true);
                        }
                        return 0;
                    }
                    // The low word is the character to look up: a space stands for the system
                    // menu, and WM_SYSKEYUP sends 0 when no letter was typed.
                    MenuStartKeyboard(hwnd, static_cast<uint8_t>(LOWORD(lParam)), LOWORD(lParam) == ' ');
                    return 0;
                case SC_MOUSEMENU:
                    MenuStartMouse(hwnd, static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam)));
                    return 0;
                case SC_MOVE:
                    if ((w->style & WS_MAXIMIZE) != 0 || IsBound(w)) {
                        return 0;
                    }
                    // A mouse drag on the caption arrives as SC_MOVE | HTCAPTION, so its low bits
                    // are 2. Zero there means the command was given without the mouse, and the
                    // arrow keys take over.
                    if ((wParam & 0x0F) != 0) {
                        DragStart(hwnd, static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam)));
                    } else {
                        KeyDragStart(hwnd, false);
                    }
                    return 0;
                case SC_SIZE:
                    // Sizing asks for more than moving: a thick frame, and a window that is not
                    // minimized.
                    if ((w->style & (WS_MAXIMIZE | WS_MINIMIZE)) != 0 || (w->style & WS_THICKFRAME) == 0 || IsBound(w)) {
                        return 0;
                    }
                    if ((wParam & 0x0F) != 0) {
                        // The low bits are the edge itself, numbered as in Drag::edge.
                        DragStartEdge(hwnd, wParam & 0x0F, static_cast<int16_t>(LOWORD(lParam)),
                                      static_cast<int16_t>(HIWORD(lParam)));
                    } else {
                        KeyDragStart(hwnd, true);
                    }
                    return 0;
                default:
                    return 0;
            }
        }
        case WM_SYSKEYDOWN:
            if (wParam == VK_MENU) {
                // Bit 30 is set when the key was already down, so an auto-repeat clears the mark.
                // A short tap of Alt opens the menu on release; a long hold does not.
                SetAltAlone((lParam & (1 << 30)) == 0);
            } else {
                SetAltAlone(false);
                // Bit 29 says that Alt is held. The command goes to the top-level window, so
                // Alt+F4 pressed in a child closes the whole window.
                if (wParam == VK_F4 && (lParam & (1 << 29)) != 0) {
                    HWND top = TopLevelOf(hwnd);
                    SendMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0);
                }
            }
            return 0;
        case WM_KEYDOWN:
            SetAltAlone(false);
            return 0;
        case WM_SYSKEYUP:
            // Alt counts if no other key came between press and release; F10 needs no such check.
            if ((wParam == VK_MENU && AltAlone()) || wParam == VK_F10) {
                SetAltAlone(false);
                HWND top = TopLevelOf(hwnd);
                SendMessage(top != 0 ? top : hwnd, WM_SYSCOMMAND, SC_KEYMENU, 0);
            }
            return 0;
        case WM_SYSCHAR: {
            SetAltAlone(false);
            HWND top = TopLevelOf(hwnd);
            // Bit 29 is clear when Alt was not down; such a character is refused with a beep,
            // apart from the space.
            if ((lParam & (1 << 29)) == 0 && wParam != ' ') {
                MessageBeep(0);
                return 0;
            }
            if (wParam == VK_ESCAPE) {
                return 0;
            }
            if (wParam == '-') {
                // Alt+'-' belongs to the MDI child that holds the focus.
                for (Window* c = w; c != nullptr && (c->style & WS_CHILD) != 0; c = W(c->parent)) {
                    if (c->mdiChild) {
                        SendMessage(c->hwnd, WM_SYSCOMMAND, SC_KEYMENU, '-');
                        return 0;
                    }
                }
            }
            SendMessage(top != 0 ? top : hwnd, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam));
            return 0;
        }
        case WM_SETCURSOR: {
            if ((w->style & WS_CHILD) != 0 && w->parent != 0) {
                // The parent is asked first, and through it its own parents. A nonzero answer
                // means one of them set the cursor, and the child must not overwrite it.
                if (SendMessage(w->parent, WM_SETCURSOR, wParam, lParam) != 0) {
                    return TRUE;
                }
            }
            int hit = static_cast<int16_t>(LOWORD(lParam));
            WORD shape = IDC_ARROW;
            switch (hit) {
                case HTCLIENT:
                    if (w->cls->cursor != 0) {
                        SetCursorInternal(w->cls->cursor);
                        return TRUE;
                    }
                    // A class without a cursor leaves the shape alone, so the program can choose
                    // its own as the mouse moves.
                    return FALSE;
                case HTLEFT: case HTRIGHT: shape = IDC_SIZEWE; break;
                case HTTOP: case HTBOTTOM: shape = IDC_SIZENS; break;
                case HTTOPLEFT: case HTBOTTOMRIGHT: shape = IDC_SIZENWSE; break;
                case HTTOPRIGHT: case HTBOTTOMLEFT: shape = IDC_SIZENESW; break;
                case HTERROR:
                    // The high word is the mouse message that led here. Testing it limits the beep
                    // to the button press; mere movement stays silent.
                    if (HIWORD(lParam) == WM_LBUTTONDOWN) {
                        MessageBeep(0);
                    }
                    break;
                default: break;
            }
            SetCursorInternal(StandardCursor(shape));
            return FALSE;
        }
        case WM_MOUSEACTIVATE:
            if ((w->style & WS_CHILD) != 0) {
                LRESULT r = SendMessage(w->parent, WM_MOUSEACTIVATE, wParam, lParam);
                // Zero from the parent means it has no opinion, and the window is then activated.
                if (r != 0) {
                    return r;
                }
            }
            return MA_ACTIVATE;
        case WM_NCLBUTTONDOWN: {
            int x = static_cast<int16_t>(LOWORD(lParam));
            int y = static_cast<int16_t>(HIWORD(lParam));
            switch (static_cast<int>(wParam)) {
                case HTCAPTION:
                    if (IsTopLevel(w)) {
                        // Activated before the move starts, so the window is already in front
                        // while it is dragged.
                        ActivateWindow(hwnd, WA_CLICKACTIVE);
                    }
                    SendMessage(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
                    return 0;
                case HTSYSMENU:
                    SendMessage(hwnd, WM_SYSCOMMAND, SC_KEYMENU, ' ');
                    return 0;
                case HTMENU:
                    SendMessage(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU, lParam);
                    return 0;
                case HTMINBUTTON:
                case HTMAXBUTTON:
                    // Just remembered here; the command follows on release, if that lands on the
                    // same button.
                    g_pressedButtonWnd = hwnd;
                    g_pressedButton = static_cast<int>(wParam);
                    return 0;
                default:
                    if (wParam >= HTLEFT && wParam <= HTBOTTOMRIGHT) {
                        // The hit codes from HTLEFT to HTBOTTOMRIGHT run in the order of the
                        // sizing edges. HTTOPLEFT is 13 and HTLEFT 10, so the edge is 13 - 10 + 1
                        // = 4. The two numberings must stay in step.
                        SendMessage(hwnd, WM_SYSCOMMAND, SC_SIZE | (wParam - HTLEFT + 1), MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
                    }
                    return 0;
            }
        }
        case WM_NCLBUTTONUP:
            if (g_pressedButtonWnd == hwnd && g_pressedButton == static_cast<int>(wParam)) {
                // Cleared before the command is sent, so whatever that sets off finds no button
                // held.
                g_pressedButtonWnd = 0;
                if (wParam == HTMINBUTTON) {
                    SendMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, lParam);
                } else {
                    SendMessage(hwnd, WM_SYSCOMMAND, (w->style & WS_MAXIMIZE) != 0 ? SC_RESTORE : SC_MAXIMIZE, lParam);
                }
            }
            // A release anywhere else on this frame also forgets the press.
            g_pressedButtonWnd = 0;
            return 0;
        case WM_NCLBUTTONDBLCLK:
            // Without a maximize box a double click on the caption does nothing.
            if (wParam == HTCAPTION && (w->style & WS_MAXIMIZEBOX) != 0) {
                SendMessage(hwnd, WM_SYSCOMMAND, (w->style & WS_MAXIMIZE) != 0 ? SC_RESTORE : SC_MAXIMIZE, lParam);
            } else if (wParam == HTSYSMENU) {
                SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
            }
            return 0;
        case WM_CTLCOLOR: {
            HDC hdc = static_cast<HDC>(wParam);
            SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
            SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
            // A stock brush, so the control that asked has nothing to delete.
            return GetStockObject(WHITE_BRUSH);
        }
        case WM_CANCELMODE:
            MenuCancel();
            // The capture is released just if this window holds it; another window's capture is
            // not disturbed.
            if (GetCapture() == hwnd) {
                ReleaseCapture();
            }
            return 0;
        case WM_DROPFILES:
            return 0;
        default:
            return 0;
    }
}

// ---- cursors ----

void SetCursorPos(int x, int y) {
    ScreenEvent e;
    e.kind = ScreenEventKind::MouseMove;
    e.x = x;
    e.y = y;
    ScreenQueueEvent(e);
}

namespace {
int g_beeps = 0;
}  // namespace

// A beep sounds on the audio device without waiting for it, and is counted
// either way, so that a refusal that beeps can be seen where nothing sounds.
void MessageBeep(UINT) {
    ++g_beeps;
    AudioBeep();
}

int UserBeepCount() { return g_beeps; }

void DragAcceptFiles(HWND hwnd, BOOL accept) {
    Window* w = W(hwnd);
    if (w == nullptr) {
        return;
    }
    // The flag and the extended style bit say the same thing and have to change together.
    w->acceptFiles = accept != 0;
    if (accept != 0) {
        w->exStyle |= WS_EX_ACCEPTFILES;
    } else {
        w->exStyle &= ~WS_EX_ACCEPTFILES;
    }
}

namespace user {
// Drops a running drag without putting the window or its saved cursor back. g_pressedButton may
// keep its value, since it is read just after the window has matched.
void ResetCursors() {
    ResetCursorTable();
    g_drag = Drag{};
    g_pressedButtonWnd = 0;
}
}  // namespace user
