// The scroll-bar control ("SCROLLBAR"): range, position and disabled
// arrows, drawn as the 16-bit system drew them (framed arrow boxes at both
// ends, a square thumb on a flat track), and the mouse and keyboard
// tracking that sends WM_HSCROLL or WM_VSCROLL to the parent. The control
// never moves its own thumb for a request: the parent answers with
// SetScrollPos. Only while the thumb is dragged does the control draw it
// where the mouse holds it.
#include <algorithm>
#include <map>

#include "platform/gdi/gdi.h"
#include "platform/user/internal.h"

namespace user {
namespace {

// The areas in their order along the bar. None also stands for a disabled arrow, a bar without a
// thumb and a mouse that is not tracking.
enum class Part : uint8_t { None, LineUp, PageUp, Thumb, PageDown, LineDown };

constexpr UINT kRepeatTimer = 0x5342;
// Milliseconds: a held arrow or page area repeats first after 400, then every 50, about twenty
// times a second.
constexpr UINT kFirstDelay = 400;
constexpr UINT kRepeatDelay = 50;

// The state of one control, made in WM_CREATE and erased in WM_NCDESTROY. SetRangeOf and
// SBM_SETPOS keep min <= pos <= max. A drag changes trackPos only; pos waits for the parent's
// answer.
struct Bar {
    int min = 0;
    int max = 0;
    int pos = 0;
    UINT disabledArrows = ESB_ENABLE_BOTH;
    // Other than None only from a button press until EndTracking.
    Part tracking = Part::None;
    bool pressed = false;  // the tracked part is under the mouse
    int grab = 0;          // mouse offset into the thumb when it was taken
    int trackPos = 0;      // the dragged thumb's position
    // A key press has sent a request, so the next key release owes the parent an SB_ENDSCROLL.
    bool keyScrolled = false;
};

// Map entries stay at their address while others come and go, so a Bar pointer holds until its own
// window's entry is erased.
std::map<HWND, Bar>& Bars() {
    static std::map<HWND, Bar> bars;
    return bars;
}

// Null for a window that is not a scroll-bar control, and for one whose entry WM_NCDESTROY has
// erased. Check it again after any message to the parent.
Bar* BarOf(HWND hwnd) {
    auto it = Bars().find(hwnd);
    return it == Bars().end() ? nullptr : &it->second;
}

bool Vertical(HWND hwnd) { return (GetWindowLong(hwnd, GWL_STYLE) & SBS_VERT) != 0; }
bool SizeBox(HWND hwnd) { return (GetWindowLong(hwnd, GWL_STYLE) & SBS_SIZEBOX) != 0; }

// The bar's layout along its length.
struct Layout {
    int length = 0;
    int thick = 0;
    int arrow = 0;       // each arrow box
    int trackStart = 0;  // the track between the arrow boxes
    int trackEnd = 0;
    int thumb = 0;       // thumb size, 0 when no thumb shows
    int thumbStart = 0;
};

// Painting, hit testing and dragging all take their geometry from here, so they agree. Example:
// length 100, arrows 16 and thumb 16 give a track from 15 to 85 and 54 pixels of room; position 50
// in a range of 0 to 100 puts the thumb at 15 + 27 = 42.
Layout LayoutOf(HWND hwnd, const Bar& b, int pos) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    bool v = Vertical(hwnd);
    Layout l;
    l.length = v ? rc.bottom : rc.right;
    l.thick = v ? rc.right : rc.bottom;
    // On a short bar each arrow box gets at most half the length, so the two do not overlap.
    l.arrow = std::min(v ? GetSystemMetrics(SM_CYVSCROLL) : GetSystemMetrics(SM_CXHSCROLL), l.length / 2);
    // The arrow boxes share their border lines with the track.
    l.trackStart = l.arrow - 1;
    l.trackEnd = l.length - l.arrow + 1;
    int size = v ? GetSystemMetrics(SM_CYVTHUMB) : GetSystemMetrics(SM_CXHTHUMB);
    // An empty range, a disabled window or both arrows disabled leaves the bar without a thumb.
    // The max > min test also keeps span below from being zero.
    bool usable = b.max > b.min && IsWindowEnabled(hwnd) && b.disabledArrows != ESB_DISABLE_BOTH;
    if (usable && l.trackEnd - l.trackStart >= size) {
        l.thumb = size;
        int room = l.trackEnd - l.trackStart - size;
        long span = static_cast<long>(b.max) - b.min;
        l.thumbStart = l.trackStart + static_cast<int>((static_cast<long>(pos) - b.min) * room / span);
    }
    return l;
}

int Along(HWND hwnd, POINT p) { return Vertical(hwnd) ? p.y : p.x; }

Part HitPart(HWND hwnd, const Bar& b, POINT p, int pos) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    if (!PtInRect(&rc, p)) {
        return Part::None;
    }
    Layout l = LayoutOf(hwnd, b, pos);
    int at = Along(hwnd, p);
    // The arrows are tested before the track because the track overlaps each box by one line. A
    // disabled arrow gives None, so pressing it starts no tracking.
    if (at < l.arrow) {
        return (b.disabledArrows & ESB_DISABLE_LTUP) != 0 ? Part::None : Part::LineUp;
    }
    if (at >= l.length - l.arrow) {
        return (b.disabledArrows & ESB_DISABLE_RTDN) != 0 ? Part::None : Part::LineDown;
    }
    // Without a thumb there is nothing to page towards, so the whole track is dead.
    if (l.thumb == 0) {
        return Part::None;
    }
    // With the thumb at 42 and 16 long, 41 is PageUp, 42 to 57 is Thumb and 58 onwards is
    // PageDown.
    if (at < l.thumbStart) {
        return Part::PageUp;
    }
    if (at < l.thumbStart + l.thumb) {
        return Part::Thumb;
    }
    return Part::PageDown;
}

// A rectangle along the bar (from, to) across its whole thickness.
RECT Span(HWND hwnd, int from, int to) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    return Vertical(hwnd) ? RECT{0, from, rc.right, to} : RECT{from, 0, to, rc.bottom};
}

void Fill(HDC hdc, const RECT& r, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(hdc, &r, b);
    DeleteObject(b);
}

void Frame(HDC hdc, const RECT& r) {
    HBRUSH b = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
    FrameRect(hdc, &r, b);
    DeleteObject(b);
}

// A raised button face inside a framed box; pressed, it is flat with a
// shadow along its top and left.
void ButtonBox(HDC hdc, const RECT& r, bool pressed) {
    Fill(hdc, r, GetSysColor(COLOR_BTNFACE));
    // Leaves a one-pixel edge for the frame, which is drawn last.
    RECT in{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    if (pressed) {
        Fill(hdc, RECT{in.left, in.top, in.right, in.top + 1}, GetSysColor(COLOR_BTNSHADOW));
        Fill(hdc, RECT{in.left, in.top, in.left + 1, in.bottom}, GetSysColor(COLOR_BTNSHADOW));
    } else {
        Fill(hdc, RECT{in.left, in.top, in.right - 1, in.top + 1}, GetSysColor(COLOR_BTNHIGHLIGHT));
        Fill(hdc, RECT{in.left, in.top, in.left + 1, in.bottom - 1}, GetSysColor(COLOR_BTNHIGHLIGHT));
        // The shadow is two pixels thick and drawn after the highlight, so it wins where they
        // meet.
        Fill(hdc, RECT{in.left, in.bottom - 2, in.right, in.bottom}, GetSysColor(COLOR_BTNSHADOW));
        Fill(hdc, RECT{in.right - 2, in.top, in.right, in.bottom}, GetSysColor(COLOR_BTNSHADOW));
    }
    Frame(hdc, r);
}

// A filled triangle pointing to the start (dir -1) or the end (dir 1).
void Arrow(HDC hdc, const RECT& box, bool vertical, int dir, bool grey, int shift) {
    // Drawn as four one-pixel slices of width 2 * half + 1: 1, 3, 5, 7 towards the start, and the
    // reverse towards the end. shift moves the arrow one pixel right and down with a pressed
    // button.
    int cx = (box.left + box.right) / 2 - 1 + shift;
    int cy = (box.top + box.bottom) / 2 - 1 + shift;
    COLORREF c = grey ? GetSysColor(COLOR_GRAYTEXT) : GetSysColor(COLOR_BTNTEXT);
    for (int i = 0; i < 4; ++i) {
        int half = dir < 0 ? i : 3 - i;
        RECT r = vertical ? RECT{cx - half, cy - 1 + i, cx + half + 1, cy + i}
                          : RECT{cx - 1 + i, cy - half, cx + i, cy + half + 1};
        Fill(hdc, r, c);
    }
}

void Paint(HWND hwnd, HDC hdc) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    // A size box has no arrows or thumb and is a plain face.
    if (SizeBox(hwnd)) {
        Fill(hdc, rc, GetSysColor(COLOR_BTNFACE));
        return;
    }
    Bar* b = BarOf(hwnd);
    if (b == nullptr) {
        return;
    }
    bool v = Vertical(hwnd);
    // During a drag the thumb follows the mouse; otherwise it shows the position the parent last
    // set.
    int pos = b->tracking == Part::Thumb ? b->trackPos : b->pos;
    Layout l = LayoutOf(hwnd, *b, pos);
    Fill(hdc, rc, GetSysColor(COLOR_SCROLLBAR));
    Frame(hdc, rc);
    bool enabled = IsWindowEnabled(hwnd) != 0 && b->max > b->min;
    RECT up = Span(hwnd, 0, l.arrow);
    RECT down = Span(hwnd, l.length - l.arrow, l.length);
    bool upPressed = b->tracking == Part::LineUp && b->pressed;
    bool downPressed = b->tracking == Part::LineDown && b->pressed;
    ButtonBox(hdc, up, upPressed);
    ButtonBox(hdc, down, downPressed);
    Arrow(hdc, up, v, -1, !enabled || (b->disabledArrows & ESB_DISABLE_LTUP) != 0, upPressed ? 1 : 0);
    Arrow(hdc, down, v, 1, !enabled || (b->disabledArrows & ESB_DISABLE_RTDN) != 0, downPressed ? 1 : 0);
    if (l.thumb == 0) {
        return;
    }
    // A page area held down shows inverted up to the thumb.
    if (b->pressed && b->tracking == Part::PageUp) {
        // The range along the bar and the InflateRect across it both leave out the frame lines,
        // which would otherwise be inverted too.
        RECT r = Span(hwnd, l.trackStart + 1, l.thumbStart);
        InflateRect(&r, v ? -1 : 0, v ? 0 : -1);
        InvertRect(hdc, &r);
    } else if (b->pressed && b->tracking == Part::PageDown) {
        RECT r = Span(hwnd, l.thumbStart + l.thumb, l.trackEnd - 1);
        InflateRect(&r, v ? -1 : 0, v ? 0 : -1);
        InvertRect(hdc, &r);
    }
    ButtonBox(hdc, Span(hwnd, l.thumbStart, l.thumbStart + l.thumb), false);
}

// UpdateWindow paints at once, so a pressed arrow or moved thumb is visible before the parent
// handles the notification that follows. No erase is asked for, as Paint covers the whole client
// area.
void Redraw(HWND hwnd) {
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
}

// The position goes in the low word, cut to 16 bits, and the control's handle in the high word.
// SendMessage returns only after the parent has handled it, and the parent may destroy the control
// meanwhile, so a Bar must be looked up again before it is used after this call.
void Notify(HWND hwnd, UINT code, int pos) {
    HWND parent = GetParent(hwnd);
    if (parent != 0) {
        SendMessage(parent, Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, code,
                    MAKELPARAM(static_cast<WORD>(pos), hwnd));
    }
}

// Callers deal with Thumb and None beforehand, so the default is not reached from them.
UINT CodeOf(Part p) {
    switch (p) {
        case Part::LineUp: return SB_LINEUP;
        case Part::PageUp: return SB_PAGEUP;
        case Part::PageDown: return SB_PAGEDOWN;
        case Part::LineDown: return SB_LINEDOWN;
        default: return SB_ENDSCROLL;
    }
}

// The position a thumb dragged to `at` (its leading edge) stands for.
int PosOfThumb(HWND hwnd, const Bar& b, int at) {
    // The inverse of LayoutOf. Only the room matters here, and that does not depend on the
    // position, so b.min serves. With the numbers there, a leading edge at 42 gives (27 * 100 +
    // 27) / 54 = 50.
    Layout l = LayoutOf(hwnd, b, b.min);
    int room = l.trackEnd - l.trackStart - l.thumb;
    if (room <= 0) {
        return b.min;
    }
    // Dragging beyond either end gives exactly min or max.
    at = std::clamp(at, l.trackStart, l.trackStart + room);
    long span = static_cast<long>(b.max) - b.min;
    // Adding half the room rounds to the nearest position instead of down.
    return b.min + static_cast<int>(((at - l.trackStart) * span + room / 2) / room);
}

// The way back to idle for both a release and a cancel. The state is copied and cleared before any
// message goes out, and b is not touched after Notify, because the parent may destroy the control.
// Without notify the dragged position is dropped.
void EndTracking(HWND hwnd, Bar& b, bool notify) {
    Part was = b.tracking;
    int trackPos = b.trackPos;
    b.tracking = Part::None;
    b.pressed = false;
    KillTimer(hwnd, kRepeatTimer);
    if (GetCapture() == hwnd) {
        ReleaseCapture();
    }
    if (notify) {
        // The final position goes out before SB_ENDSCROLL. pos itself is unchanged, so unless the
        // parent answers with SetScrollPos, the redraw below puts the thumb back where it was.
        if (was == Part::Thumb) {
            Notify(hwnd, SB_THUMBPOSITION, trackPos);
        }
        Notify(hwnd, SB_ENDSCROLL, 0);
    }
    if (IsWindow(hwnd)) {
        Redraw(hwnd);
    }
}

// Captured mouse coordinates can be negative, so each word is sign-extended: 0xFFFB is -5, not
// 65531.
POINT PointOf(LPARAM lParam) {
    return POINT{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
}

// A reversed range collapses to its lower bound: 10 to 5 becomes 10 to 10, which shows no thumb.
// The position is pulled into the new range.
void SetRangeOf(HWND hwnd, Bar& b, int lo, int hi, bool redraw) {
    if (hi < lo) {
        hi = lo;
    }
    b.min = lo;
    b.max = hi;
    b.pos = std::clamp(b.pos, lo, hi);
    if (redraw) {
        Redraw(hwnd);
    }
}

LRESULT ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE: {
            // Starts from a fresh state, replacing anything still stored under the same handle
            // value.
            Bars()[hwnd] = Bar{};
            const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
            DWORD style = static_cast<DWORD>(cs->style);
            int x = cs->x;
            int y = cs->y;
            int w = cs->cx;
            int h = cs->cy;
            int cxv = GetSystemMetrics(SM_CXVSCROLL);
            int cyh = GetSystemMetrics(SM_CYHSCROLL);
            // The alignment styles give the bar its standard thickness at
            // one side of the rectangle it was made with.
            if ((style & SBS_SIZEBOX) != 0) {
                // The far edge stays in place: a width of 100 with a standard width of 16 moves x
                // by 84 and then makes the width 16. The right and bottom alignments below work
                // the same way.
                if ((style & SBS_SIZEBOXBOTTOMRIGHTALIGN) != 0) {
                    x += w - cxv;
                    y += h - cyh;
                }
                if ((style & (SBS_SIZEBOXTOPLEFTALIGN | SBS_SIZEBOXBOTTOMRIGHTALIGN)) != 0) {
                    w = cxv;
                    h = cyh;
                }
            } else if ((style & SBS_VERT) != 0) {
                if ((style & SBS_RIGHTALIGN) != 0) {
                    x += w - cxv;
                }
                if ((style & (SBS_LEFTALIGN | SBS_RIGHTALIGN)) != 0) {
                    w = cxv;
                }
            } else {
                if ((style & SBS_BOTTOMALIGN) != 0) {
                    y += h - cyh;
                }
                if ((style & (SBS_TOPALIGN | SBS_BOTTOMALIGN)) != 0) {
                    h = cyh;
                }
            }
            if (x != cs->x || y != cs->y || w != cs->cx || h != cs->cy) {
                SetWindowPos(hwnd, 0, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
            }
            return 0;
        }
        case WM_NCDESTROY:
            Bars().erase(hwnd);
            break;
        // Reports the background as erased: Paint fills everything itself, and a separate erase
        // would flicker.
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC hdc = BeginPaint(hwnd, &ps);
            if (hdc != 0) {
                Paint(hwnd, hdc);
            }
            EndPaint(hwnd, &ps);
            return 0;
        }
        // Whether the thumb shows and the colour of the arrows both depend on the enabled state.
        case WM_ENABLE:
            Redraw(hwnd);
            return 0;
        case SBM_SETPOS: {
            Bar* b = BarOf(hwnd);
            if (b == nullptr) {
                return 0;
            }
            int old = b->pos;
            // The position arrives as a 16-bit value in wParam, so 0xFFF6 means -10 before
            // clamping. The old position is returned, and lParam asks for a redraw.
            b->pos = std::clamp(static_cast<int>(static_cast<int16_t>(wParam)), b->min, b->max);
            if (lParam != 0 && b->pos != old) {
                Redraw(hwnd);
            }
            return old;
        }
        case SBM_GETPOS: {
            Bar* b = BarOf(hwnd);
            return b != nullptr ? b->pos : 0;
        }
        case SBM_SETRANGE:
        case SBM_SETRANGEREDRAW: {
            Bar* b = BarOf(hwnd);
            if (b == nullptr) {
                return 0;
            }
            // Read before SetRangeOf, which may clamp it, since the previous position is the
            // result.
            int old = b->pos;
            SetRangeOf(hwnd, *b, static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam)),
                       msg == SBM_SETRANGEREDRAW || wParam != 0);
            return old;
        }
        case SBM_GETRANGE: {
            Bar* b = BarOf(hwnd);
            return b != nullptr ? static_cast<LRESULT>(MAKELONG(static_cast<WORD>(b->min), static_cast<WORD>(b->max)))
                                : 0;
        }
        case SBM_ENABLE_ARROWS: {
            Bar* b = BarOf(hwnd);
            if (b == nullptr) {
                return FALSE;
            }
            // Only the two disable bits are kept. The result is TRUE only when they change, so
            // setting the same state twice gives FALSE and no redraw.
            UINT flags = wParam & ESB_DISABLE_BOTH;
            if (flags == b->disabledArrows) {
                return FALSE;
            }
            b->disabledArrows = flags;
            Redraw(hwnd);
            return TRUE;
        }
        case WM_LBUTTONDOWN:
        // The class asks for double clicks, so the second of two quick presses arrives as this
        // message and must count as a press too.
        case WM_LBUTTONDBLCLK: {
            Bar* b = BarOf(hwnd);
            if (b == nullptr || SizeBox(hwnd) || !IsWindowEnabled(hwnd)) {
                return 0;
            }
            POINT p = PointOf(lParam);
            Part part = HitPart(hwnd, *b, p, b->pos);
            if (part == Part::None) {
                return 0;
            }
            // Capture brings moves and the release here even when the mouse has left the control.
            SetCapture(hwnd);
            b->tracking = part;
            b->pressed = true;
            if (part == Part::Thumb) {
                b->trackPos = b->pos;
                // Remembers where the thumb was taken, so that it does not jump to the mouse.
                // Pressing at 50 with the thumb at 42 gives 8; moving to 51 then puts its edge at
                // 43.
                b->grab = Along(hwnd, p) - LayoutOf(hwnd, *b, b->pos).thumbStart;
                Redraw(hwnd);
                return 0;
            }
            Redraw(hwnd);
            Notify(hwnd, CodeOf(part), b->pos);
            // The parent may have destroyed the control or ended the tracking during Notify. The
            // repeat starts only if the same part is still held.
            if ((b = BarOf(hwnd)) != nullptr && b->tracking == part) {
                SetTimer(hwnd, kRepeatTimer, kFirstDelay, nullptr);
            }
            return 0;
        }
        case WM_MOUSEMOVE: {
            Bar* b = BarOf(hwnd);
            if (b == nullptr || b->tracking == Part::None) {
                return 0;
            }
            POINT p = PointOf(lParam);
            if (b->tracking == Part::Thumb) {
                int pos = PosOfThumb(hwnd, *b, Along(hwnd, p) - b->grab);
                // Small moves that land on the same position send nothing.
                if (pos != b->trackPos) {
                    b->trackPos = pos;
                    Redraw(hwnd);
                    Notify(hwnd, SB_THUMBTRACK, pos);
                }
                return 0;
            }
            // Leaving the held part only releases it visually. Tracking and capture go on, and
            // coming back presses it again.
            bool in = HitPart(hwnd, *b, p, b->pos) == b->tracking;
            if (in != b->pressed) {
                b->pressed = in;
                Redraw(hwnd);
            }
            return 0;
        }
        case WM_TIMER: {
            Bar* b = BarOf(hwnd);
            if (wParam != kRepeatTimer || b == nullptr) {
                return 0;
            }
            // A drag does not repeat, and a timer message may still arrive after tracking has
            // ended.
            if (b->tracking == Part::None || b->tracking == Part::Thumb) {
                KillTimer(hwnd, kRepeatTimer);
                return 0;
            }
            // Setting the same timer again replaces the long first delay with the short one. It is
            // done before Notify, after which the window may be gone.
            SetTimer(hwnd, kRepeatTimer, kRepeatDelay, nullptr);
            // A page request repeats until the thumb reaches the mouse.
            POINT p;
            GetCursorPos(&p);
            ScreenToClient(hwnd, &p);
            // While the mouse is off the held part nothing is sent, but the timer runs on, so
            // repeating resumes when it returns.
            if (HitPart(hwnd, *b, p, b->pos) == b->tracking) {
                Notify(hwnd, CodeOf(b->tracking), b->pos);
            }
            return 0;
        }
        case WM_LBUTTONUP: {
            Bar* b = BarOf(hwnd);
            if (b != nullptr && b->tracking != Part::None) {
                EndTracking(hwnd, *b, true);
            }
            return 0;
        }
        // The drag is given up without telling the parent, and the thumb returns to pos.
        case WM_CANCELMODE: {
            Bar* b = BarOf(hwnd);
            if (b != nullptr && b->tracking != Part::None) {
                EndTracking(hwnd, *b, false);
            }
            return 0;
        }
        case WM_GETDLGCODE:
            // Keeps a dialog from using the arrow keys to move the focus away.
            return DLGC_WANTARROWS;
        case WM_KEYDOWN: {
            Bar* b = BarOf(hwnd);
            if (b == nullptr || SizeBox(hwnd)) {
                return 0;
            }
            // Marks a key that does not scroll. Zero would not do, because SB_LINEUP is 0.
            UINT code = 0xFFFF;
            switch (wParam) {
                case VK_UP: case VK_LEFT: code = SB_LINEUP; break;
                case VK_DOWN: case VK_RIGHT: code = SB_LINEDOWN; break;
                case VK_PRIOR: code = SB_PAGEUP; break;
                case VK_NEXT: code = SB_PAGEDOWN; break;
                case VK_HOME: code = SB_TOP; break;
                case VK_END: code = SB_BOTTOM; break;
                default: break;
            }
            if (code != 0xFFFF) {
                // Set before Notify, since b may no longer be valid afterwards.
                b->keyScrolled = true;
                Notify(hwnd, code, b->pos);
            }
            return 0;
        }
        case WM_KEYUP: {
            Bar* b = BarOf(hwnd);
            // However often a held key repeated, its release sends a single SB_ENDSCROLL.
            if (b != nullptr && b->keyScrolled) {
                b->keyScrolled = false;
                Notify(hwnd, SB_ENDSCROLL, 0);
            }
            return 0;
        }
        default:
            break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace
// The BarOf test comes first because the style bits mean something else for other window classes.
bool IsVerticalScrollBarControl(HWND hwnd) { return BarOf(hwnd) != nullptr && Vertical(hwnd) && !SizeBox(hwnd); }

}  // namespace user

void UserRegisterScrollBarClass() {
    // Makes a repeated call harmless: an existing class is kept.
    if (user::FindClass("SCROLLBAR", 0, true) != nullptr) {
        return;
    }
    WNDCLASS wc;
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = user::ScrollBarProc;
    wc.lpszClassName = "SCROLLBAR";
    user::RegisterClassInternal(&wc, true);
}
