// The combo box control ("COMBOBOX"): a selection field (an edit control
// for CBS_SIMPLE and CBS_DROPDOWN, drawn by the combo box itself for
// CBS_DROPDOWNLIST) above a list box. A simple combo box shows its list
// always, as a child; the drop-down kinds show it as a pop-up under the
// field while it is dropped, with the mouse captured by it.
//
// The combo box keeps its list's items (CB_ messages become LB_ ones), and
// turns what its edit and list report into CBN_ notifications.
#include <algorithm>
#include <string>
#include <unordered_map>

#include "platform/gdi/gdi.h"
#include "platform/screen/screen.h"
#include "platform/user/controlkit.h"
#include "platform/user/internal.h"

namespace user {

namespace {

// The control identifiers given to the child windows. A pop-up list gets none, and OnChildCommand
// tells the children apart by window handle, not by these numbers.
constexpr UINT kEditId = 1001;
constexpr UINT kListId = 1000;

// The state of one combo box, kept beside the window and found by its handle. Create fills it in
// and WM_NCDESTROY removes it, so a reference to it is good only while the window lives.
struct Combo {
    // Stays 0 for CBS_DROPDOWNLIST; much of the code tests this, not the style, to know whether
    // the field is an edit or drawn here.
    HWND edit = 0;
    HWND list = 0;
    // The edit's own window procedure, to which ComboEditProc hands on what it does not take.
    WNDPROC editProc = nullptr;
    bool dropped = false;
    bool extendedUI = false;
    // True while the combo box as a whole has the focus. Moves between the field, its edit and its
    // list leave it set, so the parent gets one CBN_SETFOCUS and one CBN_KILLFOCUS for the group.
    bool focus = false;
    int fieldH = 0;
    // Height of the list when dropped; Create leaves it at 0 for a simple combo box, whose list is
    // placed by Arrange.
    int listH = 0;
    int width = 0;
    HFONT font = 0;
    // The list's selection at the moment it was dropped, -1 for none. EndPick goes back to it when
    // the pick is given up.
    int selAtDrop = -1;
};

// Adding other combo boxes does not move an entry of an unordered_map, so a Combo& survives the
// creation of another combo box; it is lost once its own entry is erased.
std::unordered_map<HWND, Combo>& Combos() {
    static std::unordered_map<HWND, Combo> m;
    return m;
}

// Null before WM_CREATE and after WM_NCDESTROY. Code that has notified the parent asks again
// through here, because the parent may have destroyed the combo box in its handler.
Combo* C(HWND hwnd) {
    auto it = Combos().find(hwnd);
    return it != Combos().end() ? &it->second : nullptr;
}

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }
// The low two bits of the style are a number, not flags: CBS_SIMPLE is 1, CBS_DROPDOWN 2 and
// CBS_DROPDOWNLIST 3. Compare the result with ==, since a bit test for CBS_SIMPLE would also match
// CBS_DROPDOWNLIST.
DWORD Kind(HWND hwnd) { return StyleOf(hwnd) & 3; }
bool OwnerDraw(HWND hwnd) { return (StyleOf(hwnd) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }
int ButtonWidth() { return GetSystemMetrics(SM_CXVSCROLL); }

// Without a list, which is so during creation and once WM_DESTROY has cleared the handle, the
// answer is CB_ERR. CB_ERR and LB_ERR are both -1, so callers can return the list's answer as
// their own.
LRESULT ToList(const Combo& c, UINT msg, WPARAM wParam, LPARAM lParam) {
    return c.list != 0 ? SendMessage(c.list, msg, wParam, lParam) : CB_ERR;
}

// Asks for the length first and makes the buffer one longer, since LB_GETTEXT writes a closing
// NUL; the last resize cuts that off again. A negative length, as for a bad index, gives an empty
// string.
std::string ItemText(const Combo& c, int i) {
    LRESULT n = ToList(c, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    if (n < 0) {
        return std::string();
    }
    std::string s(static_cast<size_t>(n) + 1, '\0');
    ToList(c, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
    s.resize(static_cast<size_t>(n));
    return s;
}

// The field shows the current item.
void SyncField(HWND hwnd, Combo& c) {
    int cur = static_cast<int>(ToList(c, LB_GETCURSEL, 0, 0));
    if (c.edit != 0) {
        // With nothing selected the edit keeps what the user typed. An owner-drawn item is not
        // copied into the edit either.
        if (cur >= 0 && !OwnerDraw(hwnd)) {
            SetWindowText(c.edit, ItemText(c, cur).c_str());
            // The low word is the start and the high word the end, so this selects from 0 to
            // 0xFFFE, which takes in the whole of an ordinary field's text and lets typing replace
            // it.
            SendMessage(c.edit, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFE));
        }
    }
    InvalidateRect(hwnd, nullptr, FALSE);
}

// The list goes under the window, or above it when it would pass the bottom of the screen and
// there is room above. On a screen 480 high, a box from 400 to 424 with a list of 100 would end at
// 524, so the list takes 300 to 400. With room on neither side it stays below.
RECT ListRectOnScreen(HWND hwnd, const Combo& c) {
    RECT wr;
    GetWindowRect(hwnd, &wr);
    int h = std::max(c.listH, 0);
    RECT r{wr.left, wr.bottom, wr.left + c.width, wr.bottom + h};
    if (r.bottom > ScreenHeight() && wr.top - h >= 0) {
        r.top = wr.top - h;
        r.bottom = wr.top;
    }
    return r;
}

// Opens or closes the pop-up list. A simple combo box, or one already in the wanted state, returns
// at once without a notification, so repeated calls do no harm.
void Drop(HWND hwnd, Combo& c, bool show) {
    if (Kind(hwnd) == CBS_SIMPLE || c.dropped == show) {
        return;
    }
    if (show) {
        // Sent before the list is measured or shown, so that a parent may fill it in answer to
        // CBN_DROPDOWN. That handler may also destroy the combo box, hence the new lookup.
        NotifyParent(hwnd, CBN_DROPDOWN);
        Combo* again = C(hwnd);
        if (again == nullptr) {
            return;
        }
        // Read after the notification, so that a selection the parent has just set is the one a
        // cancelled pick returns to.
        again->selAtDrop = static_cast<int>(ToList(*again, LB_GETCURSEL, 0, 0));
        RECT r = ListRectOnScreen(hwnd, *again);
        // SWP_NOACTIVATE leaves the keyboard with the field; ComboKey passes the moving keys on to
        // the list.
        SetWindowPos(again->list, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_SHOWWINDOW | SWP_NOACTIVATE);
        again->dropped = true;
        // With the capture, the list also gets the mouse clicks that fall outside it, which is how
        // such a click can end the pick.
        SetCapture(again->list);
        InvalidateRect(hwnd, nullptr, FALSE);
    } else {
        // Cleared before the capture is released and the list hidden, so that a second call to
        // close, made from within those steps, stops at the check at the top.
        c.dropped = false;
        // Released only if the list still holds it; a capture since taken by another window is
        // left alone.
        if (GetCapture() == c.list) {
            ReleaseCapture();
        }
        ShowWindow(c.list, SW_HIDE);
        InvalidateRect(hwnd, nullptr, FALSE);
        // Last, because the parent may destroy the combo box here and c would then be gone.
        NotifyParent(hwnd, CBN_CLOSEUP);
    }
}

// The end of a pick in the dropped list: kept (Enter, a click on an item)
// or given up (Escape, a click outside).
void EndPick(HWND hwnd, Combo& c, bool ok) {
    // Moves in the dropped list change its selection at once, so giving up has to put the old one
    // back. Keeping the pick needs no change. The way back sends no CBN_SELCHANGE.
    if (!ok && c.selAtDrop != static_cast<int>(ToList(c, LB_GETCURSEL, 0, 0))) {
        ToList(c, LB_SETCURSEL, static_cast<WPARAM>(c.selAtDrop), 0);
        SyncField(hwnd, c);
    }
    // The parent hears how the pick ended before it hears CBN_CLOSEUP, which comes from Drop. The
    // entry is looked up again in between, since this handler may destroy the window.
    NotifyParent(hwnd, ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
    if (Combo* again = C(hwnd)) {
        Drop(hwnd, *again, false);
    }
}

// A move of the selection by the keyboard while the list is closed.
void Step(HWND hwnd, Combo& c, WPARAM vk) {
    // Zero items and the -1 of a missing list both end here, so the clamp below can count on n - 1
    // being at least 0.
    int n = static_cast<int>(ToList(c, LB_GETCOUNT, 0, 0));
    if (n <= 0) {
        return;
    }
    int cur = static_cast<int>(ToList(c, LB_GETCURSEL, 0, 0));
    int to = cur;
    switch (vk) {
        case VK_UP:
        // With nothing selected cur is -1: Up goes to item 0 by this test, and Down reaches it as
        // -1 + 1.
        case VK_LEFT: to = cur < 0 ? 0 : cur - 1; break;
        case VK_DOWN:
        case VK_RIGHT: to = cur + 1; break;
        case VK_HOME: to = 0; break;
        case VK_END: to = n - 1; break;
        case VK_PRIOR: to = cur - 8; break;
        case VK_NEXT: to = cur + 8; break;
        default: return;
    }
    // Keeps the target inside the list. With 10 items, Page Down from 6 gives 14 and becomes 9;
    // Page Up from 3 gives -5 and becomes 0.
    to = std::max(0, std::min(to, n - 1));
    // At either end the key changes nothing, so the parent gets no CBN_SELCHANGE. When the
    // selection does move, the field is brought up to date before the parent is told.
    if (to != cur) {
        ToList(c, LB_SETCURSEL, static_cast<WPARAM>(to), 0);
        SyncField(hwnd, c);
        NotifyParent(hwnd, CBN_SELCHANGE);
    }
}

bool AltDown() { return (GetKeyState(VK_MENU) & 0x8000) != 0; }

// Keys the combo box takes whether they arrive at it or at its edit.
bool ComboKey(HWND hwnd, UINT msg, WPARAM vk) {
    // Returns true when the key is used up; on false the caller passes it to the edit or to
    // DefWindowProc. The simple kind has nothing to open, so it takes just Up and Down.
    Combo* c = C(hwnd);
    if (c == nullptr || Kind(hwnd) == CBS_SIMPLE) {
        if (c != nullptr && msg == WM_KEYDOWN && (vk == VK_UP || vk == VK_DOWN)) {
            Step(hwnd, *c, vk);
            return true;
        }
        return false;
    }
    // Alt with an arrow normally arrives as WM_SYSKEYDOWN; the test of the key's state also
    // catches it when it comes as WM_KEYDOWN.
    bool altArrow = (msg == WM_SYSKEYDOWN || AltDown()) && (vk == VK_DOWN || vk == VK_UP);
    // Alt with an arrow works in both interfaces, F4 only in the ordinary one. Either key is a
    // toggle, and closing with it keeps the selection.
    if ((msg == WM_KEYDOWN && vk == VK_F4 && !c->extendedUI) || altArrow) {
        if (msg == WM_SYSKEYDOWN) {
            SetAltAlone(false);  // Alt was not pressed alone: no menu on its release
        }
        if (c->dropped) {
            EndPick(hwnd, *c, true);
        } else {
            Drop(hwnd, *c, true);
        }
        return true;
    }
    // Other system keys are left to default handling, so that Alt combinations such as menu
    // letters go on working.
    if (msg != WM_KEYDOWN) {
        return false;
    }
    if (c->dropped) {
        switch (vk) {
            case VK_RETURN: EndPick(hwnd, *c, true); return true;
            case VK_ESCAPE: EndPick(hwnd, *c, false); return true;
            case VK_UP:
            case VK_DOWN:
            case VK_PRIOR:
            case VK_NEXT:
            case VK_HOME:
            case VK_END:
                // The focus is still on the field, so the list would not see these keys by itself.
                SendMessage(c->list, WM_KEYDOWN, vk, 0);
                return true;
            default: return false;
        }
    }
    // In the extended interface a plain Down opens the closed list; otherwise it moves the
    // selection in the step below.
    if (vk == VK_DOWN && c->extendedUI) {
        Drop(hwnd, *c, true);
        return true;
    }
    // With an edit, Left, Right, Home and End belong to its caret and are not taken here. Without
    // one, they all move the selection.
    if (vk == VK_UP || vk == VK_DOWN || (c->edit == 0 && (vk == VK_HOME || vk == VK_END || vk == VK_PRIOR ||
                                                          vk == VK_NEXT || vk == VK_LEFT || vk == VK_RIGHT))) {
        Step(hwnd, *c, vk);
        return true;
    }
    return false;
}

// Stands in front of the edit's own procedure, so the combo box sees keys typed in the edit first.
// Without an entry or a stored procedure there is nothing to call on to, and the message gets
// default handling.
LRESULT ComboEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND combo = GetParent(hwnd);
    Combo* c = C(combo);
    WNDPROC base = c != nullptr ? c->editProc : nullptr;
    if (base == nullptr) {
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    switch (msg) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (ComboKey(combo, msg, wParam)) {
                return 0;
            }
            break;
        case WM_CHAR:
            if (c->dropped && (wParam == '\r' || wParam == 0x1B)) {
                return 0;
            }
            break;
        case WM_GETDLGCODE: {
            // The added bits tell a dialog to leave the arrow keys to the edit and, while the list
            // is down, Enter and Escape too. Otherwise those would press the dialog's default or
            // cancel button instead of ending the pick.
            LRESULT code = CallWindowProc(base, hwnd, msg, wParam, lParam) | DLGC_WANTARROWS;
            return c->dropped ? (code | DLGC_WANTALLKEYS) : code;
        }
        default:
            break;
    }
    return CallWindowProc(base, hwnd, msg, wParam, lParam);
}

void DrawArrowButton(HDC dc, const RECT& b, bool pressed) {
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(dc, &b, face);
    DeleteObject(face);
    FrameRect(dc, &b, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    RECT in{b.left + 1, b.top + 1, b.right - 1, b.bottom - 1};
    if (!pressed) {
        HBRUSH light = CreateSolidBrush(GetSysColor(COLOR_BTNHIGHLIGHT));
        HBRUSH shadow = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
        // The light strips stop one pixel short, so the top right and bottom left corners go to
        // the shadow strips drawn after them.
        RECT t{in.left, in.top, in.right - 1, in.top + 1};
        FillRect(dc, &t, light);
        RECT l{in.left, in.top, in.left + 1, in.bottom - 1};
        FillRect(dc, &l, light);
        RECT bo{in.left, in.bottom - 1, in.right, in.bottom};
        FillRect(dc, &bo, shadow);
        RECT r{in.right - 1, in.top, in.right, in.bottom};
        FillRect(dc, &r, shadow);
        DeleteObject(light);
        DeleteObject(shadow);
    }
    // A down arrow over a short bar.
    int cx = (b.left + b.right) / 2 + (pressed ? 1 : 0);
    // Two pixels up from the middle, to centre the whole glyph; a pressed button shifts it one
    // pixel right and down.
    int cy = (b.top + b.bottom) / 2 - 2 + (pressed ? 1 : 0);
    COLORREF black = GetSysColor(COLOR_BTNTEXT);
    // Each row loses a pixel at both ends: 7, 5, 3 and 1 pixels wide. The bar follows at cy + 5,
    // leaving one empty row under the tip.
    for (int row = 0; row < 4; ++row) {
        for (int x = cx - 3 + row; x <= cx + 3 - row; ++x) {
            SetPixel(dc, x, cy + row, black);
        }
    }
    for (int x = cx - 3; x <= cx + 3; ++x) {
        SetPixel(dc, x, cy + 5, black);
    }
}

// Paints the whole client area, which it must, since WM_ERASEBKGND is answered without erasing.
// Each way out after the font is selected puts the old font back into the device context.
void PaintCombo(HWND hwnd, HDC dc) {
    Combo* pc = C(hwnd);
    if (pc == nullptr) {
        return;
    }
    Combo& c = *pc;
    RECT rc;
    GetClientRect(hwnd, &rc);
    HGDIOBJ oldFont = SelectObject(dc, c.font != 0 ? c.font : GetStockObject(SYSTEM_FONT));
    HBRUSH parentBg = ControlBrush(hwnd, dc, CTLCOLOR_BTN);
    FillRect(dc, &rc, parentBg);
    // The edit and the list are child windows that paint themselves; just the background around
    // them is needed here.
    if (Kind(hwnd) == CBS_SIMPLE) {
        SelectObject(dc, oldFont);
        return;
    }
    RECT field{rc.left, rc.top, rc.right, rc.top + c.fieldH};
    RECT button{field.right - ButtonWidth(), field.top, field.right, field.bottom};
    DrawArrowButton(dc, button, c.dropped);
    if (Kind(hwnd) == CBS_DROPDOWNLIST) {
        // One pixel into the button, so that the two black frames share a line.
        RECT box{field.left, field.top, button.left + 1, field.bottom};
        HBRUSH bg = ControlBrush(hwnd, dc, CTLCOLOR_EDIT);
        // Read after ControlBrush, which is handed dc, and before the code below changes the text
        // colour.
        COLORREF text = IsWindowEnabled(hwnd) != 0 ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
        FillRect(dc, &box, bg);
        FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        RECT inner{box.left + 2, box.top + 2, box.right - 2, box.bottom - 2};
        int cur = static_cast<int>(ToList(c, LB_GETCURSEL, 0, 0));
        if (OwnerDraw(hwnd)) {
            DRAWITEMSTRUCT d;
            d.CtlType = ODT_COMBOBOX;
            d.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
            // With nothing selected this is -1 as an unsigned number, and itemData is 0; an owner
            // has to check for it before using the item.
            d.itemID = static_cast<UINT>(cur);
            d.itemAction = ODA_DRAWENTIRE;
            // The field shows the highlight only while the list is closed; once dropped, the list
            // has the selection to show. The text branch below keeps the same rule.
            d.itemState = (c.focus && !c.dropped ? (ODS_SELECTED | ODS_FOCUS) : 0) |
                          (IsWindowEnabled(hwnd) != 0 ? 0 : ODS_DISABLED);
            d.hwndItem = hwnd;
            d.hDC = dc;
            d.rcItem = inner;
            d.itemData = cur >= 0 ? static_cast<DWORD>(ToList(c, LB_GETITEMDATA, static_cast<WPARAM>(cur), 0)) : 0;
            SendMessage(GetParent(hwnd), WM_DRAWITEM, static_cast<WPARAM>(d.CtlID), reinterpret_cast<LPARAM>(&d));
        } else {
            SetBkMode(dc, TRANSPARENT);
            if (c.focus && !c.dropped) {
                HBRUSH hb = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
                FillRect(dc, &inner, hb);
                DeleteObject(hb);
                SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            } else {
                SetTextColor(dc, text);
            }
            if (cur >= 0) {
                std::string s = ItemText(c, cur);
                RECT tr{inner.left + 1, inner.top, inner.right, inner.bottom};
                // DT_NOPREFIX draws an '&' in an item as itself and does not underline the next
                // letter.
                DrawText(dc, s.c_str(), static_cast<int>(s.size()), &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            }
        }
    }
    SelectObject(dc, oldFont);
}

// Measures in a memory device context, so no window is needed; a font of 0 means the system font.
// The result is at least 1, and the old font is selected back before the context is deleted.
int FontHeight(HFONT font) {
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, font != 0 ? font : GetStockObject(SYSTEM_FONT));
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    DeleteDC(dc);
    return std::max<int>(tm.tmHeight, 1);
}

// Places the field, the edit and the list for the combo box's size.
void Arrange(HWND hwnd, Combo& c) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    int w = rc.right - rc.left;
    if (c.edit != 0) {
        // The edit ends one pixel before the button: with a width of 120 and a button of 16 it is
        // 103 wide. A negative result, in a very narrow box, becomes 0.
        int ew = Kind(hwnd) == CBS_SIMPLE ? w : w - ButtonWidth() - 1;
        MoveWindow(c.edit, 0, 0, std::max(ew, 0), c.fieldH, TRUE);
    }
    // WM_SIZE can arrive before the list exists, hence the check. A pop-up list is not placed here
    // but by Drop. With a field of 22 in a client height of 122, the list starts at 23 and is 99
    // high.
    if (Kind(hwnd) == CBS_SIMPLE && c.list != 0) {
        MoveWindow(c.list, 0, c.fieldH + 1, w, std::max(0, rc.bottom - c.fieldH - 1), TRUE);
    }
}

// Builds the edit, then the list, then settles the heights. An answer of -1 to WM_CREATE makes the
// creation of the whole window fail. The entry is looked up again after a child is made, as
// creation sends messages.
LRESULT Create(HWND hwnd, const CREATESTRUCT* cs) {
    Combo& c = Combos()[hwnd];
    c = Combo{};
    DWORD style = StyleOf(hwnd);
    DWORD kind = style & 3;
    if (kind == 0) {
        kind = CBS_SIMPLE;
    }
    c.fieldH = FontHeight(0) + 6;
    c.width = cs->cx;
    HINSTANCE inst = cs->hInstance;
    if (kind != CBS_DROPDOWNLIST) {
        DWORD es = WS_CHILD | WS_VISIBLE | WS_BORDER |
                   ((style & CBS_AUTOHSCROLL) != 0 ? ES_AUTOHSCROLL : 0) | ES_LEFT;
        c.edit = CreateWindow("EDIT", "", es, 0, 0, cs->cx, c.fieldH, hwnd, static_cast<HMENU>(kEditId), inst, nullptr);
        Combo* again = C(hwnd);
        if (again == nullptr || again->edit == 0) {
            return -1;
        }
        // From here on the edit's messages go through ComboEditProc, which relies on the procedure
        // stored by this line.
        again->editProc = SetWindowProc(again->edit, ComboEditProc);
    }
    Combo& cc = *C(hwnd);
    // LBS_NOTIFY is what makes the list report selections and double clicks. LBS_NOINTEGRALHEIGHT
    // keeps it at the height asked for, where it would else shrink to whole items.
    DWORD ls = WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
    if ((style & CBS_SORT) != 0) {
        ls |= LBS_SORT;
    }
    if ((style & CBS_OWNERDRAWFIXED) != 0) {
        ls |= LBS_OWNERDRAWFIXED;
    }
    if ((style & CBS_OWNERDRAWVARIABLE) != 0) {
        ls |= LBS_OWNERDRAWVARIABLE;
    }
    if ((style & CBS_HASSTRINGS) != 0) {
        ls |= LBS_HASSTRINGS;
    }
    HWND list;
    if (kind == CBS_SIMPLE) {
        list = CreateWindow("LISTBOX", "", ls | WS_CHILD | WS_VISIBLE, 0, cc.fieldH, cs->cx,
                            std::max(0, cs->cy - cc.fieldH), hwnd, static_cast<HMENU>(kListId), inst, nullptr);
    } else {
        // The height given at creation covers field and list together. With a font of 16 the field
        // is 22, so 100 leaves 78 for the list; a height of 22 would leave 0, and the list gets
        // 18, one line and 2 pixels.
        cc.listH = std::max(cs->cy - cc.fieldH, FontHeight(0) + 2);
        // Made without WS_VISIBLE and at 0, 0: it stays hidden until Drop gives it its real place.
        list = CreateWindowEx(WS_EX_TOPMOST, "LISTBOX", "", ls | WS_POPUP, 0, 0, cs->cx, cc.listH, hwnd, 0, inst,
                              nullptr);
    }
    Combo* again = C(hwnd);
    if (again == nullptr || list == 0) {
        return -1;
    }
    again->list = list;
    ListBoxServeCombo(list, hwnd, kind != CBS_SIMPLE);
    if (OwnerDraw(hwnd)) {
        // The field and the items are as high as the owner says.
        for (int which = 0; which < 2; ++which) {
            MEASUREITEMSTRUCT m;
            m.CtlType = ODT_COMBOBOX;
            m.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
            // 0xFFFF, -1 in 16 bits, asks for the height of the field; 0 asks for that of the
            // list's items.
            m.itemID = which == 0 ? 0xFFFF : 0;
            m.itemWidth = static_cast<UINT>(cs->cx);
            // Filled in beforehand, so an owner that does not answer leaves the height of a line
            // of text.
            m.itemHeight = static_cast<UINT>(FontHeight(0));
            SendMessage(GetParent(hwnd), WM_MEASUREITEM, m.CtlID, reinterpret_cast<LPARAM>(&m));
            if (which == 0) {
                again->fieldH = static_cast<int>(m.itemHeight) + 6;
            } else if ((style & CBS_OWNERDRAWFIXED) != 0) {
                SendMessage(list, LB_SETITEMHEIGHT, 0, MAKELPARAM(static_cast<WORD>(m.itemHeight), 0));
            }
        }
    }
    // listH already has its share of the height, so the drop-down kinds can now shrink to the
    // field alone.
    if (kind != CBS_SIMPLE) {
        // The window is the field; the list drops below it.
        SetWindowPos(hwnd, 0, 0, 0, cs->cx, again->fieldH, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Needed even where the size has not changed, because the owner may just have altered fieldH.
    Arrange(hwnd, *again);
    return 0;
}

void OnChildCommand(HWND hwnd, Combo& c, HWND from, UINT code) {
    // The test for 0 matters: a combo box without an edit has 0 there, and a command from no
    // window would match it. The list below is checked the same way.
    if (from == c.edit && c.edit != 0) {
        switch (code) {
            case EN_CHANGE: NotifyParent(hwnd, CBN_EDITCHANGE); break;
            case EN_UPDATE: NotifyParent(hwnd, CBN_EDITUPDATE); break;
            case EN_SETFOCUS:
                if (!c.focus) {
                    c.focus = true;
                    NotifyParent(hwnd, CBN_SETFOCUS);
                }
                break;
            case EN_KILLFOCUS: {
                HWND f = GetFocus();
                // Focus that went to the combo box or its list has not left the group. When it
                // really leaves, an open list is closed and its pick given up before CBN_KILLFOCUS
                // is sent.
                if (f != hwnd && f != c.list && c.focus) {
                    if (c.dropped) {
                        EndPick(hwnd, c, false);
                    }
                    if (Combo* again = C(hwnd)) {
                        again->focus = false;
                    }
                    NotifyParent(hwnd, CBN_KILLFOCUS);
                }
                break;
            }
            case EN_MAXTEXT: MessageBeep(0); break;
            default: break;
        }
        return;
    }
    if (from == c.list && c.list != 0) {
        switch (code) {
            case LBN_SELCHANGE:
                // The field changes first, so a parent that reads the text while handling
                // CBN_SELCHANGE finds the new item.
                SyncField(hwnd, c);
                NotifyParent(hwnd, CBN_SELCHANGE);
                break;
            case LBN_DBLCLK: NotifyParent(hwnd, CBN_DBLCLK); break;
            case LBN_COMBOPICK: EndPick(hwnd, c, true); break;
            case LBN_COMBOCANCEL: EndPick(hwnd, c, false); break;
            case LBN_SETFOCUS:
                if (!c.focus) {
                    c.focus = true;
                    NotifyParent(hwnd, CBN_SETFOCUS);
                }
                break;
            case LBN_ERRSPACE: NotifyParent(hwnd, CBN_ERRSPACE); break;
            default: break;
        }
    }
}

LRESULT ComboProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        // Scroll bars named in the combo box's style belong to its list.
        DWORD s = StyleOf(hwnd);
        // Taken out before default handling of WM_NCCREATE, so the combo box's own frame gets no
        // scroll bars; Create gives the list WS_VSCROLL in every case.
        SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(s & ~(WS_VSCROLL | WS_HSCROLL)));
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    if (msg == WM_CREATE) {
        return Create(hwnd, reinterpret_cast<const CREATESTRUCT*>(lParam));
    }
    Combo* pc = C(hwnd);
    if (pc == nullptr) {
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    Combo& c = *pc;
    switch (msg) {
        case WM_DESTROY:
            // A pop-up list is not a child and does not go with the combo box's children, so it is
            // destroyed here. The handle is cleared first, so that messages arriving meanwhile get
            // CB_ERR from ToList.
            if (c.list != 0 && Kind(hwnd) != CBS_SIMPLE) {
                HWND list = c.list;
                c.list = 0;
                DestroyWindow(list);
            }
            return 0;
        case WM_NCDESTROY:
            // Not at WM_DESTROY: the child edit is destroyed between the two messages, and
            // ComboEditProc still needs the stored procedure for it. Both pc and c are dead after
            // this line.
            Combos().erase(hwnd);
            return DefWindowProc(hwnd, msg, wParam, lParam);
        case WM_SIZE:
            Arrange(hwnd, c);
            return 0;
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS | DLGC_WANTCHARS | (c.dropped ? DLGC_WANTALLKEYS : 0);
        case WM_ERASEBKGND:
            // Claims the background as erased; PaintCombo fills it, which avoids a flash between
            // the two.
            return 1;
        case WM_PAINT:
            return PaintControl(hwnd, PaintCombo);
        case WM_SETFONT:
            // The font still belongs to whoever sent it; the combo box uses the handle and does
            // not delete it.
            c.font = static_cast<HFONT>(wParam);
            if (c.edit != 0) {
                SendMessage(c.edit, WM_SETFONT, wParam, lParam);
            }
            SendMessage(c.list, WM_SETFONT, wParam, lParam);
            if (LOWORD(lParam) != 0) {
                InvalidateRect(hwnd, nullptr, FALSE);
            }
            return 0;
        case WM_GETFONT:
            return c.font;
        case WM_ENABLE:
            if (c.edit != 0) {
                EnableWindow(c.edit, wParam != 0 ? TRUE : FALSE);
            }
            EnableWindow(c.list, wParam != 0 ? TRUE : FALSE);
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_SETFOCUS:
            // The focus is passed on to the edit, and CBN_SETFOCUS is then sent when its
            // EN_SETFOCUS comes in. Only a box without an edit notifies the parent here.
            if (c.edit != 0) {
                SetFocus(c.edit);
                SendMessage(c.edit, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFE));
            } else if (!c.focus) {
                c.focus = true;
                InvalidateRect(hwnd, nullptr, FALSE);
                NotifyParent(hwnd, CBN_SETFOCUS);
            }
            return 0;
        case WM_KILLFOCUS: {
            HWND to = static_cast<HWND>(wParam);
            // The counterpart of EN_KILLFOCUS for a box without an edit: a move to its own list
            // does not count as leaving.
            if (c.edit == 0 && to != c.list && c.focus) {
                if (c.dropped) {
                    EndPick(hwnd, c, false);
                }
                if (Combo* again = C(hwnd)) {
                    again->focus = false;
                }
                InvalidateRect(hwnd, nullptr, FALSE);
                NotifyParent(hwnd, CBN_KILLFOCUS);
            }
            return 0;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            if (Kind(hwnd) == CBS_SIMPLE) {
                return 0;
            }
            // Compared with the window that really holds the focus, so a click on the button does
            // not take it from the edit and select its text anew.
            HWND want = c.edit != 0 ? c.edit : hwnd;
            if (GetFocus() != want) {
                SetFocus(hwnd);
            }
            Combo* again = C(hwnd);
            if (again == nullptr) {
                return 0;
            }
            // The signed cast keeps a coordinate left of the window negative, where it would else
            // become a large number and count as on the button.
            int x = static_cast<int16_t>(LOWORD(lParam));
            RECT rc;
            GetClientRect(hwnd, &rc);
            bool onButton = x >= rc.right - ButtonWidth();
            // Without an edit the whole field opens and closes the list; with one, just the button
            // does.
            if (onButton || again->edit == 0) {
                if (again->dropped) {
                    EndPick(hwnd, *again, true);
                } else {
                    Drop(hwnd, *again, true);
                }
            }
            return 0;
        }
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (ComboKey(hwnd, msg, wParam)) {
                return 0;
            }
            return DefWindowProc(hwnd, msg, wParam, lParam);
        case WM_CHAR:
            // Control characters such as Enter, Escape and Tab are below 0x20 and do not count as
            // type-ahead.
            if (c.edit == 0 && wParam >= 0x20) {
                // Type-ahead: the list picks the next item with the letter.
                SendMessage(c.list, WM_CHAR, wParam, lParam);
            }
            return 0;
        case WM_COMMAND:
            // The low word of lParam holds the child's handle and the high word the notification
            // code.
            OnChildCommand(hwnd, c, static_cast<HWND>(LOWORD(lParam)), HIWORD(lParam));
            return 0;
        // The edit and the list ask their parent, this window, for colours; passing the question
        // up lets the program's window answer for them. The owner-draw messages below go up in the
        // same way.
        case WM_CTLCOLOR:
            return SendMessage(GetParent(hwnd), WM_CTLCOLOR, wParam, lParam);
        case WM_DRAWITEM:
        case WM_MEASUREITEM:
        case WM_DELETEITEM:
        case WM_COMPAREITEM:
            return SendMessage(GetParent(hwnd), msg, wParam, lParam);
        case WM_SETTEXT:
            if (c.edit != 0) {
                SetWindowText(c.edit, reinterpret_cast<LPCSTR>(lParam));
                return TRUE;
            } else {
                // 0xFFFF, -1 in 16 bits, starts the search at the first item. Without an edit,
                // text can be set only if an item matches it; otherwise the selection stays and
                // the answer is CB_ERR.
                LRESULT i = ToList(c, LB_FINDSTRINGEXACT, 0xFFFF, lParam);
                if (i < 0) {
                    return CB_ERR;
                }
                ToList(c, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
                InvalidateRect(hwnd, nullptr, FALSE);
                return TRUE;
            }
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH: {
            if (c.edit != 0) {
                return SendMessage(c.edit, msg, wParam, lParam);
            }
            int cur = static_cast<int>(ToList(c, LB_GETCURSEL, 0, 0));
            std::string s = cur >= 0 ? ItemText(c, cur) : std::string();
            if (msg == WM_GETTEXTLENGTH) {
                return static_cast<LRESULT>(s.size());
            }
            char* buf = reinterpret_cast<char*>(lParam);
            // A size of 0 must stop here, or the subtraction below would wrap to a huge count.
            if (buf == nullptr || wParam == 0) {
                return 0;
            }
            // Leaves room for the NUL, which copy does not write: a buffer of 5 gets 4 characters
            // of a longer text. The result counts the characters without the NUL.
            size_t k = std::min<size_t>(s.size(), static_cast<size_t>(wParam) - 1);
            s.copy(buf, k);
            buf[k] = 0;
            return static_cast<LRESULT>(k);
        }
        case WM_CUT:
        case WM_COPY:
        case WM_PASTE:
        case WM_CLEAR:
        case WM_UNDO:
            return c.edit != 0 ? SendMessage(c.edit, msg, wParam, lParam) : 0;
        case CB_GETEDITSEL:
            return c.edit != 0 ? SendMessage(c.edit, EM_GETSEL, 0, 0) : CB_ERR;
        case CB_SETEDITSEL:
            if (c.edit == 0) {
                return CB_ERR;
            }
            SendMessage(c.edit, EM_SETSEL, 0, lParam);
            return TRUE;
        case CB_LIMITTEXT:
            if (c.edit == 0) {
                return CB_ERR;
            }
            SendMessage(c.edit, EM_LIMITTEXT, wParam, 0);
            return TRUE;
        case CB_ADDSTRING: return ToList(c, LB_ADDSTRING, wParam, lParam);
        case CB_INSERTSTRING: return ToList(c, LB_INSERTSTRING, wParam, lParam);
        // The field is repainted because the deleted item may be the one it shows; the text of an
        // edit stays as it is.
        case CB_DELETESTRING: {
            LRESULT r = ToList(c, LB_DELETESTRING, wParam, lParam);
            InvalidateRect(hwnd, nullptr, FALSE);
            return r;
        }
        case CB_RESETCONTENT:
            ToList(c, LB_RESETCONTENT, 0, 0);
            if (c.edit != 0) {
                SetWindowText(c.edit, "");
            }
            InvalidateRect(hwnd, nullptr, FALSE);
            return CB_OKAY;
        case CB_DIR:
            return DirListFill(hwnd, CB_ADDSTRING, static_cast<UINT>(wParam), reinterpret_cast<const char*>(lParam), CB_ERR);
        case CB_GETCOUNT: return ToList(c, LB_GETCOUNT, 0, 0);
        case CB_GETCURSEL: return ToList(c, LB_GETCURSEL, 0, 0);
        case CB_GETLBTEXT: return ToList(c, LB_GETTEXT, wParam, lParam);
        case CB_GETLBTEXTLEN: return ToList(c, LB_GETTEXTLEN, wParam, lParam);
        case CB_FINDSTRING: return ToList(c, LB_FINDSTRING, wParam, lParam);
        case CB_FINDSTRINGEXACT: return ToList(c, LB_FINDSTRINGEXACT, wParam, lParam);
        case CB_GETITEMDATA: return ToList(c, LB_GETITEMDATA, wParam, lParam);
        case CB_SETITEMDATA: return ToList(c, LB_SETITEMDATA, wParam, lParam);
        case CB_SELECTSTRING: {
            LRESULT r = ToList(c, LB_SELECTSTRING, wParam, lParam);
            if (r >= 0) {
                SyncField(hwnd, c);
            }
            return r;
        }
        case CB_SETCURSEL: {
            LRESULT r = ToList(c, LB_SETCURSEL, wParam, 0);
            // Clearing the selection with -1 also answers LB_ERR, so this empties the edit in that
            // case; SyncField alone would leave the old text. No CBN_SELCHANGE is sent for a
            // change made by the program.
            if (r < 0 && c.edit != 0) {
                SetWindowText(c.edit, "");
            }
            SyncField(hwnd, c);
            return r;
        }
        case CB_SHOWDROPDOWN:
            Drop(hwnd, c, wParam != 0);
            return TRUE;
        case CB_GETDROPPEDSTATE:
            return c.dropped ? TRUE : FALSE;
        case CB_GETDROPPEDCONTROLRECT:
            if (lParam != 0) {
                // For a drop-down kind this is where the list would appear, worked out even while
                // it is closed; a simple box reports where its list really is.
                RECT r = ListRectOnScreen(hwnd, c);
                if (Kind(hwnd) == CBS_SIMPLE) {
                    GetWindowRect(c.list, &r);
                }
                *reinterpret_cast<RECT*>(lParam) = r;
            }
            return CB_OKAY;
        case CB_SETITEMHEIGHT: {
            int h = static_cast<int16_t>(LOWORD(lParam));
            if (h <= 0 || h > 255) {
                return CB_ERR;
            }
            // 0xFFFF, -1 in 16 bits, means the field and another value an item of the list. For a
            // drop-down kind the window keeps its width and takes the new height, since the window
            // is the field.
            if (wParam == 0xFFFF) {
                c.fieldH = h;
                if (Kind(hwnd) != CBS_SIMPLE) {
                    RECT wr;
                    GetWindowRect(hwnd, &wr);
                    SetWindowPos(hwnd, 0, 0, 0, wr.right - wr.left, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
                }
                Arrange(hwnd, c);
                InvalidateRect(hwnd, nullptr, FALSE);
                return CB_OKAY;
            }
            return ToList(c, LB_SETITEMHEIGHT, wParam, lParam);
        }
        case CB_GETITEMHEIGHT:
            return wParam == 0xFFFF ? c.fieldH : ToList(c, LB_GETITEMHEIGHT, wParam, 0);
        case CB_SETEXTENDEDUI:
            c.extendedUI = wParam != 0;
            return CB_OKAY;
        case CB_GETEXTENDEDUI:
            return c.extendedUI ? TRUE : FALSE;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

// Has to run before a window of this class is created. CS_DBLCLKS is what brings WM_LBUTTONDBLCLK,
// which ComboProc treats as another press, so quick clicks on the button each open or close the
// list.
void RegisterComboBoxClass() {
    RegisterControlClass("COMBOBOX", ComboProc, CS_DBLCLKS | CS_GLOBALCLASS, 4);
}

}  // namespace user
