// The standard controls "BUTTON" and "STATIC", drawn in the flat manner of
// the 16-bit desktop: black frames with cut corners, a white and a grey
// bevel on push buttons, square check boxes and round radio buttons.
//
// A button keeps its state in its window bytes: word 0 the check state and
// the highlight and focus bits (BM_GETSTATE), word 2 its font. A static
// control keeps its font in word 0 and its icon in word 2.
#include <algorithm>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/kernel/resource.h"
#include "platform/user/controlkit.h"
#include "platform/user/internal.h"

namespace user {

namespace {

// Implements the window procedures of push, check, radio and group buttons and of static texts,
// frames and icons, with a few helpers that the other controls share. RegisterControlClasses ties
// the procedures to their class names. Input messages change a button's state word, and a changed
// word invalidates the window so that a later WM_PAINT draws it through PaintControl. A finished
// mouse or space-bar press goes to ButtonClick, which moves the check mark of the automatic types
// and then sends BN_CLICKED to the parent. Background brush and text colours are asked of the
// parent at each paint.
constexpr int kBtnState = 0;
constexpr int kBtnFont = 2;
constexpr int kStaticFont = 0;
constexpr int kStaticIcon = 2;

// The style is read afresh on each call because BM_SETSTYLE can change a button's type and
// BM_SETCHECK its WS_TABSTOP bit during the window's life.
DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }
DWORD ButtonType(HWND hwnd) { return StyleOf(hwnd) & BS_TYPEMASK; }

bool IsPush(DWORD type) { return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON; }
bool IsCheck(DWORD type) {
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}
bool IsRadio(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }

// SendMessage returns after the parent has handled the command, so the parent's code runs inside
// the control's own message handling. A control without a parent drops the notification.
void Notify(HWND hwnd, UINT code) {
    HWND parent = GetParent(hwnd);
    if (parent != 0) {
        SendMessage(parent, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(hwnd)), MAKELPARAM(hwnd, static_cast<WORD>(code)));
    }
}

// The brush the parent wants behind the control; its text colours go into hdc.
HBRUSH ParentBrush(HWND hwnd, HDC hdc, UINT kind) {
    HWND parent = GetParent(hwnd);
    LRESULT b = SendMessage(parent != 0 ? parent : hwnd, WM_CTLCOLOR, hdc, MAKELPARAM(hwnd, static_cast<WORD>(kind)));
    return b != 0 ? static_cast<HBRUSH>(b) : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
}

void Fill(HDC hdc, const RECT& r, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(hdc, &r, b);
    DeleteObject(b);
}

// A dotted rectangle, every second pixel.
void FocusDots(HDC hdc, const RECT& r) {
    COLORREF c = GetSysColor(COLOR_WINDOWTEXT);
    for (int x = r.left; x < r.right; x += 2) {
        // The right and bottom edges of a RECT lie outside it, hence the - 1 here and for the
        // right column, which keeps the dots within r.
        SetPixel(hdc, x, r.top, c);
        SetPixel(hdc, x, r.bottom - 1, c);
    }
    for (int y = r.top; y < r.bottom; y += 2) {
        SetPixel(hdc, r.left, y, c);
        SetPixel(hdc, r.right - 1, y, c);
    }
}

// The text's extent when drawn centred in r (single line).
RECT TextBox(HDC hdc, const std::string& text, const RECT& r, UINT align) {
    RECT m{0, 0, 0, 0};
    DrawText(hdc, text.c_str(), -1, &m, DT_CALCRECT | DT_SINGLELINE);
    int w = m.right - m.left;
    int h = m.bottom - m.top;
    RECT out;
    if (align == DT_CENTER) {
        out.left = r.left + (r.right - r.left - w) / 2;
    } else {
        out.left = r.left;
    }
    out.top = r.top + (r.bottom - r.top - h) / 2;
    out.right = out.left + w;
    out.bottom = out.top + h;
    return out;
}

std::string TextOf(HWND hwnd) {
    int n = GetWindowTextLength(hwnd);
    // One byte more than the text, since GetWindowText also writes the closing NUL; the resize
    // below takes it off again.
    std::string s(static_cast<size_t>(n) + 1, '\0');
    GetWindowText(hwnd, s.data(), n + 1);
    s.resize(static_cast<size_t>(n));
    return s;
}

// Draws from the outside in: the parent's brush over the whole area, one or two frame rings, the
// face, the bevel, the text, the focus dots. The parent's brush stays visible in the corner pixels
// that the rings leave out.
void PaintPush(HWND hwnd, HDC hdc, const RECT& rc, WORD state, bool isDefault, bool enabled) {
    HBRUSH bg = ParentBrush(hwnd, hdc, CTLCOLOR_BTN);
    FillRect(hdc, &rc, bg);
    COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    bool pressed = (state & BST_HIGHLIGHT) != 0;
    int thick = isDefault ? 2 : 1;
    // The frame with its corner pixels cut off.
    RECT f = rc;
    // Each ring shrinks f by one pixel, so f ends as the area inside the frame. A default button
    // of 60 by 20 gets two rings, which leaves f as 2, 2, 58, 18.
    for (int i = 0; i < thick; ++i) {
        Fill(hdc, RECT{f.left + 1, f.top, f.right - 1, f.top + 1}, frame);
        Fill(hdc, RECT{f.left + 1, f.bottom - 1, f.right - 1, f.bottom}, frame);
        Fill(hdc, RECT{f.left, f.top + 1, f.left + 1, f.bottom - 1}, frame);
        Fill(hdc, RECT{f.right - 1, f.top + 1, f.right, f.bottom - 1}, frame);
        InflateRect(&f, -1, -1);
    }
    Fill(hdc, f, GetSysColor(COLOR_BTNFACE));
    COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    // A pressed button has a single shadow line at the top and left in place of the raised bevel,
    // and its text moves two pixels right and down with tr.
    if (pressed) {
        Fill(hdc, RECT{f.left, f.top, f.right, f.top + 1}, shadow);
        Fill(hdc, RECT{f.left, f.top, f.left + 1, f.bottom}, shadow);
    } else {
        // Two nested rings of light and shadow. The second ring's lines are shorter by i at one
        // end, so its light strips do not paint over the first ring's shadow. Shadow is drawn
        // after light and therefore wins where they meet, at the top right and bottom left
        // corners.
        for (int i = 0; i < 2; ++i) {
            Fill(hdc, RECT{f.left, f.top + i, f.right - i, f.top + i + 1}, light);
            Fill(hdc, RECT{f.left + i, f.top, f.left + i + 1, f.bottom - i}, light);
            Fill(hdc, RECT{f.left + i, f.bottom - 1 - i, f.right, f.bottom - i}, shadow);
            Fill(hdc, RECT{f.right - 1 - i, f.top + i, f.right - i, f.bottom}, shadow);
        }
    }
    std::string text = TextOf(hwnd);
    RECT tr = f;
    if (pressed) {
        OffsetRect(&tr, 2, 2);
    }
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, enabled ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT));
    DrawText(hdc, text.c_str(), -1, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if ((state & BST_FOCUS) != 0) {
        // Measured from tr, not f, so that the dots follow the shifted text while the button is
        // pressed.
        RECT box = TextBox(hdc, text, tr, DT_CENTER);
        InflateRect(&box, 2, 1);
        FocusDots(hdc, box);
    }
}

void PaintCheckOrRadio(HWND hwnd, HDC hdc, const RECT& rc, WORD state, DWORD style, bool enabled) {
    HBRUSH bg = ParentBrush(hwnd, hdc, CTLCOLOR_BTN);
    FillRect(hdc, &rc, bg);
    TEXTMETRIC tm;
    GetTextMetrics(hdc, &tm);
    int box = 12;
    bool leftText = (style & BS_LEFTTEXT) != 0;
    // The 12-pixel box is centred in height: in an area 20 high it spans rows 4 to 15. With
    // BS_LEFTTEXT it stands at the right edge and the text takes the space on its left.
    int top = rc.top + (rc.bottom - rc.top - box) / 2;
    int left = leftText ? rc.right - box : rc.left;
    RECT b{left, top, left + box, top + box};
    COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    int check = state & BST_CHECKMASK;
    bool pressed = (state & BST_HIGHLIGHT) != 0;
    DWORD type = style & BS_TYPEMASK;
    HPEN pen = CreatePen(PS_SOLID, 1, frame);
    HGDIOBJ oldPen = SelectObject(hdc, pen);
    if (IsRadio(type)) {
        HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(WHITE_BRUSH));
        Ellipse(hdc, b.left, b.top, b.right, b.bottom);
        if (pressed) {
            // The null brush makes this second ring an outline only, so a pressed radio button
            // gets a thicker border and keeps its white inside. The old brush is put back after
            // the dot is drawn.
            SelectObject(hdc, GetStockObject(NULL_BRUSH));
            Ellipse(hdc, b.left + 1, b.top + 1, b.right - 1, b.bottom - 1);
        }
        if (check != 0) {
            SelectObject(hdc, GetStockObject(BLACK_BRUSH));
            Ellipse(hdc, b.left + 3, b.top + 3, b.right - 3, b.bottom - 3);
        }
        SelectObject(hdc, oldBrush);
    } else {
        // Check value 2, the third state, is shown by a shadow-coloured filling and no cross;
        // value 1 gets the cross below.
        Fill(hdc, b, check == 2 ? GetSysColor(COLOR_BTNSHADOW) : GetSysColor(COLOR_WINDOW));
        FrameRect(hdc, &b, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        if (pressed) {
            RECT in = b;
            InflateRect(&in, -1, -1);
            FrameRect(hdc, &in, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        }
        if (check == 1) {
            // LineTo leaves out its end point, so the ends lie one pixel beyond the box: the first
            // line's last pixel is right - 1, bottom - 1, the second's is left, bottom - 1.
            MoveTo(hdc, b.left, b.top);
            LineTo(hdc, b.right, b.bottom);
            MoveTo(hdc, b.right - 1, b.top);
            LineTo(hdc, b.left - 1, b.bottom);
        }
    }
    // The pen must leave the device context before it is deleted, as GDI does not delete a
    // selected object properly.
    SelectObject(hdc, oldPen);
    DeleteObject(pen);
    std::string text = TextOf(hwnd);
    RECT tr = rc;
    if (leftText) {
        tr.right = b.left - 4;
    } else {
        tr.left = b.right + 4;
    }
    SetBkMode(hdc, TRANSPARENT);
    // An enabled control keeps the text colour that the parent set while answering WM_CTLCOLOR;
    // only the disabled one overrides it.
    if (!enabled) {
        SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    }
    DrawText(hdc, text.c_str(), -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if ((state & BST_FOCUS) != 0) {
        RECT fb = TextBox(hdc, text, tr, DT_LEFT);
        InflateRect(&fb, 1, 1);
        // The dots are kept inside the client area, because a long text can measure wider than the
        // control.
        IntersectRect(&fb, &fb, &rc);
        FocusDots(hdc, fb);
    }
}

void PaintGroup(HWND hwnd, HDC hdc, const RECT& rc, bool enabled) {
    HBRUSH bg = ParentBrush(hwnd, hdc, CTLCOLOR_BTN);
    TEXTMETRIC tm;
    GetTextMetrics(hdc, &tm);
    // The frame's top line runs through the middle of the caption: with a text height of 16 it
    // lies 8 pixels below the top. The inside of the box is not filled, so what is there stays
    // visible.
    int line = rc.top + tm.tmHeight / 2;
    RECT f{rc.left, line, rc.right, rc.bottom};
    FrameRect(hdc, &f, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    std::string text = TextOf(hwnd);
    if (!text.empty()) {
        RECT m{0, 0, 0, 0};
        DrawText(hdc, text.c_str(), -1, &m, DT_CALCRECT | DT_SINGLELINE);
        // Clears a gap in the line that was just drawn, two pixels wider than the text on either
        // side. A caption 40 wide gives a gap from 8 to 52 and text from 10 to 50.
        RECT tr{rc.left + 8, rc.top, rc.left + 8 + (m.right - m.left) + 4, rc.top + tm.tmHeight};
        FillRect(hdc, &tr, bg);
        tr.left += 2;
        SetBkMode(hdc, TRANSPARENT);
        if (!enabled) {
            SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
        }
        DrawText(hdc, text.c_str(), -1, &tr, DT_LEFT | DT_TOP | DT_SINGLELINE);
    }
}

void PaintButton(HWND hwnd, HDC hdc) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    DWORD style = StyleOf(hwnd);
    DWORD type = style & BS_TYPEMASK;
    WORD state = GetWindowWord(hwnd, kBtnState);
    bool enabled = IsWindowEnabled(hwnd) != 0;
    HFONT font = static_cast<HFONT>(GetWindowWord(hwnd, kBtnFont));
    // The font is selected before anything is measured or the parent is asked, so the painters'
    // text metrics and the parent both see the control's font. Without a font from WM_SETFONT the
    // system font serves.
    HGDIOBJ oldFont = SelectObject(hdc, font != 0 ? font : GetStockObject(SYSTEM_FONT));
    // The parent draws the whole button; nothing is filled here first. The structure lives on the
    // stack, so the parent may use it only while it handles the message.
    if (type == BS_OWNERDRAW) {
        DRAWITEMSTRUCT dis;
        dis.CtlType = ODT_BUTTON;
        dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = ((state & BST_HIGHLIGHT) != 0 ? ODS_SELECTED : 0) | ((state & BST_FOCUS) != 0 ? ODS_FOCUS : 0) |
                        (enabled ? 0 : ODS_DISABLED);
        dis.hwndItem = hwnd;
        dis.hDC = hdc;
        dis.rcItem = rc;
        SendMessage(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    } else if (IsPush(type) || type == BS_USERBUTTON) {
        PaintPush(hwnd, hdc, rc, state, type == BS_DEFPUSHBUTTON, enabled);
    } else if (type == BS_GROUPBOX) {
        PaintGroup(hwnd, hdc, rc, enabled);
    } else {
        PaintCheckOrRadio(hwnd, hdc, rc, state, style, enabled);
    }
    SelectObject(hdc, oldFont);
}

// All changes of the state word after creation go through here. An unchanged word causes no
// repaint, and the repaint asks for no erasing since the painters cover their own background.
void SetState(HWND hwnd, WORD state) {
    if (GetWindowWord(hwnd, kBtnState) != state) {
        SetWindowWord(hwnd, kBtnState, state);
        InvalidateRect(hwnd, nullptr, FALSE);
    }
}

void Highlight(HWND hwnd, bool on) {
    WORD s = GetWindowWord(hwnd, kBtnState);
    WORD n = static_cast<WORD>(on ? (s | BST_HIGHLIGHT) : (s & ~BST_HIGHLIGHT));
    if (n != s) {
        SetState(hwnd, n);
        // An owner-drawn button is painted at once, so the parent gets WM_DRAWITEM for the new
        // state before the click's WM_COMMAND. The other types wait for their next WM_PAINT.
        if (ButtonType(hwnd) == BS_OWNERDRAW) {
            UpdateWindow(hwnd);
        }
    }
}

// The radio buttons of the group that holds hwnd, within its parent.
void UncheckGroupRadios(HWND hwnd) {
    HWND parent = GetParent(hwnd);
    Window* p = W(parent);
    if (p == nullptr) {
        return;
    }
    const std::vector<HWND>& v = p->children;
    size_t at = 0;
    while (at < v.size() && v[at] != hwnd) {
        ++at;
    }
    if (at == v.size()) {
        return;
    }
    size_t first = at;
    // Walks back to the child with WS_GROUP that opens the group, or to the first child if none
    // has it; the loop below ends before the next one with WS_GROUP. For children A (group), B, C,
    // D (group) and hwnd C, first is A and the buttons A and B are cleared.
    while (first > 0 && (StyleOf(v[first]) & WS_GROUP) == 0) {
        --first;
    }
    for (size_t i = first; i < v.size(); ++i) {
        if (i != first && (StyleOf(v[i]) & WS_GROUP) != 0) {
            break;
        }
        // The dialog code is asked instead of the window class, so radio buttons of derived
        // classes are cleared too and other controls in the group are left alone.
        if (v[i] != hwnd && SendMessage(v[i], WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) {
            SendMessage(v[i], BM_SETCHECK, 0, 0);
        }
    }
}

// What the two control procedures do alike: keep the font handle in a
// window word.
LRESULT SetControlFont(HWND hwnd, int fontWord, WPARAM wParam, LPARAM lParam) {
    // Only the handle is kept; nothing here deletes the font, so it must outlive its use by the
    // control. The low word of lParam asks for a redraw.
    SetWindowWord(hwnd, fontWord, static_cast<WORD>(wParam));
    if (LOWORD(lParam) != 0) {
        InvalidateRect(hwnd, nullptr, FALSE);
    }
    return 0;
}

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    DWORD type = ButtonType(hwnd);
    switch (msg) {
        case WM_CREATE:
            SetWindowWord(hwnd, kBtnState, 0);
            return 0;
        case WM_GETDLGCODE:
            if (type == BS_DEFPUSHBUTTON) {
                return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
            }
            if (type == BS_PUSHBUTTON) {
                return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
            }
            if (IsRadio(type)) {
                return DLGC_BUTTON | DLGC_RADIOBUTTON;
            }
            if (type == BS_GROUPBOX) {
                return DLGC_STATIC;
            }
            return DLGC_BUTTON;
        case WM_ERASEBKGND:
            // Reports the background as erased, so no class brush is painted first; the painters
            // fill with the parent's brush, which avoids flicker.
            return 1;
        case WM_PAINT:
            return PaintControl(hwnd, PaintButton);
        case WM_SETFONT:
            return SetControlFont(hwnd, kBtnFont, wParam, lParam);
        case WM_GETFONT:
            return GetWindowWord(hwnd, kBtnFont);
        case WM_SETTEXT:
        case WM_ENABLE: {
            // The default handling comes first because it stores the new text or enabled state
            // that the repaint will read.
            LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
            InvalidateRect(hwnd, nullptr, FALSE);
            return r;
        }
        case WM_SETFOCUS:
            SetState(hwnd, static_cast<WORD>(GetWindowWord(hwnd, kBtnState) | BST_FOCUS));
            return 0;
        case WM_KILLFOCUS:
            // Losing the focus also drops the highlight, which cancels a press under way: the
            // later release of the space bar finds no highlight and does not click.
            SetState(hwnd, static_cast<WORD>(GetWindowWord(hwnd, kBtnState) & ~(BST_FOCUS | BST_HIGHLIGHT)));
            if (GetCapture() == hwnd) {
                ReleaseCapture();
            }
            return 0;
        case WM_LBUTTONDOWN:
        // The class has CS_DBLCLKS, so the second of two quick presses arrives as a double click.
        // It is handled as a plain press, and fast clicking counts every time.
        case WM_LBUTTONDBLCLK:
            if (type == BS_GROUPBOX) {
                return 0;
            }
            // The capture brings moves and the release here even when the mouse leaves the button,
            // which the two cases below depend on.
            SetCapture(hwnd);
            if (GetFocus() != hwnd) {
                SetFocus(hwnd);
            }
            Highlight(hwnd, true);
            return 0;
        case WM_MOUSEMOVE:
            if (GetCapture() == hwnd) {
                RECT rc;
                GetClientRect(hwnd, &rc);
                // Coordinates are signed: with the capture held, a point left of the button comes
                // as 0xFFFB, meaning -5. Without the cast it would be 65531. The highlight goes
                // off outside and comes back inside.
                Highlight(hwnd, Contains(rc, static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))));
            }
            return 0;
        case WM_LBUTTONUP:
            if (GetCapture() == hwnd) {
                ReleaseCapture();
                RECT rc;
                GetClientRect(hwnd, &rc);
                bool inside = Contains(rc, static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam)));
                // Read before the highlight is cleared, since the click needs both a release
                // inside and a button still shown pressed. Capture and highlight are given up
                // before ButtonClick, because the parent's handler may run long or open a dialog.
                bool was = (GetWindowWord(hwnd, kBtnState) & BST_HIGHLIGHT) != 0;
                Highlight(hwnd, false);
                if (inside && was) {
                    ButtonClick(hwnd);
                }
            }
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_SPACE && type != BS_GROUPBOX) {
                Highlight(hwnd, true);
                return 0;
            }
            return DefWindowProc(hwnd, msg, wParam, lParam);
        case WM_KEYUP:
            // The highlight bit tells that the press began here and was not cancelled; a lone key
            // release goes to the default handling.
            if (wParam == VK_SPACE && (GetWindowWord(hwnd, kBtnState) & BST_HIGHLIGHT) != 0) {
                Highlight(hwnd, false);
                ButtonClick(hwnd);
                return 0;
            }
            return DefWindowProc(hwnd, msg, wParam, lParam);
        case BM_GETCHECK:
            return GetWindowWord(hwnd, kBtnState) & BST_CHECKMASK;
        case BM_SETCHECK: {
            if (!IsCheck(type) && !IsRadio(type)) {
                return 0;
            }
            UINT check = wParam;
            // Values out of range count as checked, and so does 2 on a type without a third state.
            // The sender gets no notification from this message, and other radio buttons of the
            // group stay as they are: ButtonClick does both.
            if (check > 2 || (check == 2 && type != BS_3STATE && type != BS_AUTO3STATE)) {
                check = 1;
            }
            SetState(hwnd, static_cast<WORD>((GetWindowWord(hwnd, kBtnState) & ~BST_CHECKMASK) | check));
            // A checked radio button alone in the tab order of its group.
            if (IsRadio(type)) {
                DWORD s = StyleOf(hwnd);
                SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(check != 0 ? (s | WS_TABSTOP) : (s & ~WS_TABSTOP)));
            }
            return 0;
        }
        case BM_GETSTATE:
            return GetWindowWord(hwnd, kBtnState);
        case BM_SETSTATE:
            Highlight(hwnd, wParam != 0);
            return 0;
        case BM_SETSTYLE: {
            DWORD s = StyleOf(hwnd);
            // Only the low byte of the style is replaced, so window bits such as WS_VISIBLE or
            // WS_TABSTOP survive: 0x50010000 with wParam 1 becomes 0x50010001.
            SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>((s & ~0xFFu) | (wParam & 0xFFu)));
            if (LOWORD(lParam) != 0) {
                InvalidateRect(hwnd, nullptr, FALSE);
            }
            return 0;
        }
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

HICON LoadStaticIcon(HINSTANCE instance, const char* name) {
    if (name == nullptr || *name == 0) {
        return 0;
    }
    HICON icon = LoadIcon(instance, name);
    // A name not found in the program's module is tried again with instance 0, where the system's
    // own icons are. The result is 0 if both fail or the name is null or empty.
    if (icon == 0 && instance != 0) {
        icon = LoadIcon(0, name);
    }
    return icon;
}

void PaintStatic(HWND hwnd, HDC hdc) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    DWORD style = StyleOf(hwnd);
    DWORD type = style & SS_TYPEMASK;
    // Icons, rectangles and frames are finished inside this switch and return before any font is
    // selected; the text types go on below.
    switch (type) {
        case SS_ICON: {
            HBRUSH bg = ParentBrush(hwnd, hdc, CTLCOLOR_STATIC);
            FillRect(hdc, &rc, bg);
            DrawIcon(hdc, 0, 0, static_cast<HICON>(GetWindowWord(hwnd, kStaticIcon)));
            return;
        }
        case SS_BLACKRECT: Fill(hdc, rc, GetSysColor(COLOR_WINDOWFRAME)); return;
        case SS_GRAYRECT: Fill(hdc, rc, GetSysColor(COLOR_BACKGROUND)); return;
        case SS_WHITERECT: Fill(hdc, rc, GetSysColor(COLOR_WINDOW)); return;
        case SS_BLACKFRAME:
        case SS_GRAYFRAME:
        case SS_WHITEFRAME: {
            COLORREF c = type == SS_BLACKFRAME  ? GetSysColor(COLOR_WINDOWFRAME)
                         : type == SS_GRAYFRAME ? GetSysColor(COLOR_BACKGROUND)
                                                : GetSysColor(COLOR_WINDOW);
            HBRUSH b = CreateSolidBrush(c);
            FrameRect(hdc, &rc, b);
            DeleteObject(b);
            return;
        }
        case SS_USERITEM:
            return;
        default:
            break;
    }
    HFONT font = static_cast<HFONT>(GetWindowWord(hwnd, kStaticFont));
    HGDIOBJ oldFont = SelectObject(hdc, font != 0 ? font : GetStockObject(SYSTEM_FONT));
    HBRUSH bg = ParentBrush(hwnd, hdc, CTLCOLOR_STATIC);
    // SS_SIMPLE does not fill its area, so a shorter new text does not wipe the rest of a longer
    // old one by itself.
    if (type != SS_SIMPLE) {
        FillRect(hdc, &rc, bg);
    }
    UINT fmt = DT_EXPANDTABS;
    switch (type) {
        case SS_CENTER: fmt |= DT_CENTER | DT_WORDBREAK; break;
        case SS_RIGHT: fmt |= DT_RIGHT | DT_WORDBREAK; break;
        case SS_SIMPLE: fmt |= DT_SINGLELINE; break;
        // Without DT_WORDBREAK long lines are not wrapped, but line breaks in the text still count
        // because DT_SINGLELINE is not set.
        case SS_LEFTNOWORDWRAP: break;
        default: fmt |= DT_WORDBREAK; break;
    }
    if ((style & SS_NOPREFIX) != 0) {
        fmt |= DT_NOPREFIX;
    }
    SetBkMode(hdc, TRANSPARENT);
    if (IsWindowEnabled(hwnd) == 0) {
        SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    }
    std::string text = TextOf(hwnd);
    DrawText(hdc, text.c_str(), -1, &rc, fmt);
    SelectObject(hdc, oldFont);
}

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    DWORD type = StyleOf(hwnd) & SS_TYPEMASK;
    switch (msg) {
        case WM_CREATE:
            if (type == SS_ICON) {
                auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
                // For an icon control the window's text is the name of the icon resource. If it
                // loads, the control takes the system's icon size whatever size was asked for; if
                // not, it keeps the given size.
                HICON icon = LoadStaticIcon(cs->hInstance, cs->lpszName);
                SetWindowWord(hwnd, kStaticIcon, icon);
                if (icon != 0) {
                    SetWindowPos(hwnd, 0, 0, 0, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON),
                                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
                }
            }
            return 0;
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            return PaintControl(hwnd, PaintStatic);
        case WM_SETFONT:
            return SetControlFont(hwnd, kStaticFont, wParam, lParam);
        case WM_GETFONT:
            return GetWindowWord(hwnd, kStaticFont);
        case WM_SETTEXT: {
            LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
            InvalidateRect(hwnd, nullptr, FALSE);
            return r;
        }
        case WM_ENABLE:
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case STM_SETICON: {
            // The former handle goes back to the sender and neither icon is destroyed here. The
            // control's size is not adapted to the new icon.
            WORD old = GetWindowWord(hwnd, kStaticIcon);
            SetWindowWord(hwnd, kStaticIcon, static_cast<WORD>(wParam));
            InvalidateRect(hwnd, nullptr, FALSE);
            return old;
        }
        case STM_GETICON:
            return GetWindowWord(hwnd, kStaticIcon);
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

LRESULT PaintControl(HWND hwnd, void (*paint)(HWND, HDC)) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (hdc != 0) {
        paint(hwnd, hdc);
    }
    // EndPaint is called even without a device context, so each BeginPaint has its partner.
    EndPaint(hwnd, &ps);
    return 0;
}

void RegisterControlClass(const char* name, WNDPROC proc, UINT style, int extraBytes) {
    WNDCLASS wc;
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = extraBytes;
    wc.lpszClassName = name;
    RegisterClassInternal(&wc, true);
}

void ButtonClick(HWND hwnd) {
    // A button or a class built on the button class (it answers the
    // button's dialog codes); anything else is not clicked.
    constexpr UINT kButtonCodes = DLGC_BUTTON | DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON | DLGC_RADIOBUTTON;
    // The button procedure itself is accepted without asking; a class with another procedure must
    // answer WM_GETDLGCODE with a button code. An invalid handle ends the test first, so no
    // message goes to it.
    if (W(hwnd) == nullptr ||
        (GetClassProc(hwnd) != ButtonProc && (SendMessage(hwnd, WM_GETDLGCODE, 0, 0) & kButtonCodes) == 0)) {
        return;
    }
    DWORD type = ButtonType(hwnd);
    UINT check = static_cast<UINT>(SendMessage(hwnd, BM_GETCHECK, 0, 0));
    // The three-state box goes 0, 1, 2 and back to 0. The types without "AUTO" only notify, and
    // the parent must set the check itself. BN_CLICKED comes last, so the parent's handler already
    // reads the new marks; a group box sends none.
    switch (type) {
        case BS_AUTOCHECKBOX: SendMessage(hwnd, BM_SETCHECK, check == 0 ? 1 : 0, 0); break;
        case BS_AUTO3STATE: SendMessage(hwnd, BM_SETCHECK, (check + 1) % 3, 0); break;
        case BS_AUTORADIOBUTTON:
            SendMessage(hwnd, BM_SETCHECK, 1, 0);
            UncheckGroupRadios(hwnd);
            break;
        case BS_GROUPBOX: return;
        default: break;
    }
    Notify(hwnd, BN_CLICKED);
}

void NotifyParent(HWND hwnd, UINT code) { Notify(hwnd, code); }

HBRUSH ControlBrush(HWND hwnd, HDC hdc, UINT kind) { return ParentBrush(hwnd, hdc, kind); }

uint8_t Lower1252(uint8_t c) {
    if (c >= 'A' && c <= 'Z') {
        return static_cast<uint8_t>(c + 32);
    }
    // The accented capitals lie 32 below their small letters, as 0xC4 and 0xE4 do. 0xD7 is the
    // multiplication sign and has no case. The letters below 0xA0 are apart: three have a distance
    // of 16, and 0x9F pairs with 0xFF.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) {
        return static_cast<uint8_t>(c + 32);
    }
    if (c == 0x8A || c == 0x8C || c == 0x8E) {
        return static_cast<uint8_t>(c + 16);
    }
    if (c == 0x9F) {
        return 0xFF;
    }
    return c;
}

int CompareNoCase(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // The unsigned casts make letters above 0x7F sort after the ASCII ones; as signed chars
        // they would be negative. If one text is the start of the other, the shorter comes first:
        // "AB" against "abc" gives -1.
        uint8_t x = Upper1252(static_cast<uint8_t>(a[i]));
        uint8_t y = Upper1252(static_cast<uint8_t>(b[i]));
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool StartsNoCase(const std::string& text, const std::string& prefix) {
    // The length test comes first so that a text shorter than the prefix fails at once. An empty
    // prefix matches any text.
    return text.size() >= prefix.size() && CompareNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

void RegisterControlClasses() {
    RegisterEditClass();
    RegisterListBoxClass();
    RegisterComboBoxClass();
    // Four extra bytes hold the two window words at offsets 0 and 2; a further word needs a larger
    // count here and in its class's offsets.
    RegisterControlClass("BUTTON", ButtonProc, CS_DBLCLKS | CS_GLOBALCLASS, 4);
    RegisterControlClass("STATIC", StaticProc, CS_GLOBALCLASS, 4);
}

}  // namespace user
