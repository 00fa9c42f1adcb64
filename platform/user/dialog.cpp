// The dialog manager: dialogs from RT_DIALOG templates, the dialog class
// "#32770" and DefDlgProc, keyboard navigation (IsDialogMessage), modal
// loops and the helpers that reach controls by id.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/kernel/resource.h"
#include "platform/screen/screen.h"
#include "platform/user/internal.h"

namespace user {

namespace {

// ---- templates ----

struct ItemTemplate {
    // Position and size in dialog units; MapUnits turns them into pixels once the font is known.
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    // Becomes the control's id, handed to CreateWindowEx in the place of the menu handle.
    uint16_t id = 0;
    uint32_t style = 0;
    // Holds a class name in either case: a one-byte atom has been replaced by the name from
    // PredefinedClass.
    std::string cls;
    std::string text;
};

// The parsed form of a template. It owns its strings, so the bytes it came from are not needed
// once ParseTemplate returns.
struct DialogTemplate {
    uint32_t style = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::string menu;
    // Nonzero when the menu is given by number; it is then used in place of the name.
    uint16_t menuId = 0;
    std::string cls;
    std::string caption;
    uint16_t pointSize = 0;
    std::string face;
    std::vector<ItemTemplate> items;
};

// Walks the template bytes from front to back and refuses to read past the end. Values are
// little-endian and follow each other without padding. A failed read returns false, and the
// callers give up at once instead of resuming.
class Reader {
public:
    Reader(const BYTE* p, size_t n) : p_(p), n_(n) {}
    bool U8(uint8_t* v) {
        if (pos_ + 1 > n_) {
            return false;
        }
        *v = p_[pos_++];
        return true;
    }
    bool U16(uint16_t* v) {
        // Tested before any byte is taken, so a word cut off at the end does not move the
        // position.
        if (pos_ + 2 > n_) {
            return false;
        }
        *v = static_cast<uint16_t>(p_[pos_] | (p_[pos_ + 1] << 8));
        pos_ += 2;
        return true;
    }
    bool I16(int16_t* v) {
        uint16_t u;
        if (!U16(&u)) {
            return false;
        }
        *v = static_cast<int16_t>(u);
        return true;
    }
    bool U32(uint32_t* v) {
        uint16_t lo;
        uint16_t hi;
        // The low word comes first: the bytes 78 56 34 12 give 0x12345678.
        if (!U16(&lo) || !U16(&hi)) {
            return false;
        }
        *v = static_cast<uint32_t>(lo) | (static_cast<uint32_t>(hi) << 16);
        return true;
    }
    // Reads up to and including the terminating zero. If the bytes run out before one is found the
    // result is false, even though s holds the part that was read.
    bool Str(std::string* s) {
        s->clear();
        while (pos_ < n_) {
            uint8_t c = p_[pos_++];
            if (c == 0) {
                return true;
            }
            s->push_back(static_cast<char>(c));
        }
        return false;
    }
    // Looks at the next byte without consuming it; the menu and class fields need this, as their
    // first byte decides how the rest is read.
    bool Peek(uint8_t* v) const {
        if (pos_ >= n_) {
            return false;
        }
        *v = p_[pos_];
        return true;
    }

private:
    const BYTE* p_;
    size_t n_;
    size_t pos_ = 0;
};

// A null result doubles as the test for "not one of the known atoms" in ParseTemplate.
const char* PredefinedClass(uint8_t atom) {
    switch (atom) {
        case 0x80: return "BUTTON";
        case 0x81: return "EDIT";
        case 0x82: return "STATIC";
        case 0x83: return "LISTBOX";
        case 0x84: return "SCROLLBAR";
        case 0x85: return "COMBOBOX";
        default: return nullptr;
    }
}

// Fields have to be read in exactly this order, because each one's place depends on the length of
// those before it. On failure t may be partly filled and must not be used. Bytes after the last
// item are ignored.
bool ParseTemplate(const BYTE* bytes, size_t size, DialogTemplate* t) {
    if (bytes == nullptr) {
        return false;
    }
    Reader r(bytes, size);
    uint8_t count = 0;
    if (!r.U32(&t->style) || !r.U8(&count) || !r.I16(&t->x) || !r.I16(&t->y) || !r.I16(&t->cx) || !r.I16(&t->cy)) {
        return false;
    }
    uint8_t first = 0;
    if (!r.Peek(&first)) {
        return false;
    }
    // 0xFF announces a menu number in the next word. Anything else starts a name, and a lone zero
    // byte is the empty name, meaning no menu.
    if (first == 0xFF) {
        uint8_t skip;
        r.U8(&skip);
        if (!r.U16(&t->menuId)) {
            return false;
        }
    } else if (!r.Str(&t->menu)) {
        return false;
    }
    if (!r.Str(&t->cls) || !r.Str(&t->caption)) {
        return false;
    }
    // Size and typeface are there just when the style says so; reading them regardless would shift
    // everything that follows.
    if ((t->style & DS_SETFONT) != 0 && (!r.U16(&t->pointSize) || !r.Str(&t->face))) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        ItemTemplate it;
        if (!r.I16(&it.x) || !r.I16(&it.y) || !r.I16(&it.cx) || !r.I16(&it.cy) || !r.U16(&it.id) ||
            !r.U32(&it.style)) {
            return false;
        }
        uint8_t c = 0;
        if (!r.Peek(&c)) {
            return false;
        }
        // The first byte tells an atom from a name. 0x80 is consumed alone and becomes "BUTTON",
        // 0x86 to 0x9F fail, and other values begin a zero-terminated name.
        if (PredefinedClass(c) != nullptr) {
            r.U8(&c);
            it.cls = PredefinedClass(c);
        } else if (c >= 0x80 && c < 0xA0) {
            return false;  // an unknown class atom
        } else if (!r.Str(&it.cls)) {
            return false;
        }
        uint8_t extra = 0;
        if (!r.Str(&it.text) || !r.U8(&extra)) {
            return false;
        }
        // Each item ends with a length byte and that many bytes of creation data. They are skipped
        // to reach the next item; the control is created without them.
        for (int k = 0; k < extra; ++k) {
            uint8_t skip;
            if (!r.U8(&skip)) {
                return false;
            }
        }
        t->items.push_back(std::move(it));
    }
    return true;
}

// ---- dialog state ----

struct DialogState {
    // May be null, in which case DefDlgProc handles everything itself.
    DLGPROC proc = nullptr;
    int result = 0;
    // Set by EndDialog; the modal loop watches it and does the actual destroying.
    bool ended = false;
    // Id of the default push button; 0 means there is none.
    uint16_t defId = 0;
    HFONT font = 0;
    // True when the font was created for this dialog, so WM_NCDESTROY has to delete it.
    bool ownFont = false;
    // The control that had the focus last. It gets the focus back when the dialog itself receives
    // WM_SETFOCUS.
    HWND focus = 0;
    bool noIdleMessage = false;  // DS_NOIDLEMSG
    int unitX = 8;  // average character width of the dialog's font
    int unitY = 16;
};

// State per dialog window, entered once the window exists and erased on WM_NCDESTROY.
std::unordered_map<HWND, DialogState>& Dialogs() {
    static std::unordered_map<HWND, DialogState> m;
    return m;
}

// Null for a window that is not a live dialog. The pointer dies with the dialog, and a sent
// message can destroy it, so callers ask again after sending instead of keeping the old pointer.
DialogState* StateOf(HWND dlg) {
    auto it = Dialogs().find(dlg);
    return it != Dialogs().end() ? &it->second : nullptr;
}


// Average width of the letters and height of a font (0: the system font).
void FontUnits(HFONT font, int* cx, int* cy) {
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, font != 0 ? font : GetStockObject(SYSTEM_FONT));
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    DWORD ext = GetTextExtent(dc, kLetters, 52);
    // Adding half of 52 rounds to the nearest pixel: an extent of 390 gives 416 / 52 = 8. If that
    // comes to 0 the font's own average is used, and both results are at least 1, so no unit is
    // ever zero.
    int w = (static_cast<int>(LOWORD(ext)) + 26) / 52;
    *cx = w > 0 ? w : std::max<int>(tm.tmAveCharWidth, 1);
    *cy = std::max<int>(tm.tmHeight, 1);
    // The old font goes back in before the context is deleted, so the measured font is not left
    // selected and its owner can delete it later.
    SelectObject(dc, old);
    DeleteDC(dc);
}

// A horizontal unit is a quarter of the character width, a vertical one an eighth of the height.
// With units 8 and 16, x = 10 gives 20 and cy = 14 gives 28. Sizes are converted apart from
// positions, so equal controls keep equal sizes wherever they stand.
RECT MapUnits(const DialogState& s, int x, int y, int cx, int cy) {
    int l = x * s.unitX / 4;
    int t = y * s.unitY / 8;
    return RECT{l, t, l + cx * s.unitX / 4, t + cy * s.unitY / 8};
}

// A copy of the child list, since the messages sent while walking it may create or destroy
// children. Its order is the tab order.
std::vector<HWND> Controls(HWND dlg) {
    Window* w = W(dlg);
    return w != nullptr ? w->children : std::vector<HWND>{};
}

DWORD Style(HWND h) { return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)); }

// A control that can take the focus: visible and enabled by its own style
// (the dialog itself may still be hidden).
bool Usable(HWND h) { return (Style(h) & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE; }

// Asks a control which keys it wants and what kind it is. The message, when given, lets the
// control decide for that one key.
UINT DlgCode(HWND h, MSG* m = nullptr) {
    return static_cast<UINT>(SendMessage(h, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(m)));
}

// The direct child of dlg that holds hwnd.
HWND ControlOf(HWND dlg, HWND hwnd) {
    while (hwnd != 0 && GetParent(hwnd) != dlg) {
        // A window that is not a child ends the climb, so an owner is not mistaken for a parent.
        // The result is then 0, meaning hwnd is not inside dlg.
        if ((Style(hwnd) & WS_CHILD) == 0) {
            return 0;
        }
        hwnd = GetParent(hwnd);
    }
    return hwnd;
}

HWND ButtonOfId(HWND dlg, int id) {
    HWND h = GetDlgItem(dlg, id);
    return h;
}

// Pushes the default look to the push button that takes Enter now: the
// focused push button, else the dialog's default button.
void UpdateDefaultLook(HWND dlg, HWND focus) {
    DialogState* s = StateOf(dlg);
    HWND want = 0;
    // Push buttons answer with one of these two bits, depending on whether they have the default
    // look now.
    if (focus != 0 && (DlgCode(focus) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0) {
        want = focus;
    } else if (s != nullptr && s->defId != 0) {
        want = GetDlgItem(dlg, s->defId);
    }
    // Just buttons whose look is wrong get a message. When the focus goes from OK to Cancel, OK
    // turns plain and Cancel default; when it goes on to an edit control, the look returns to the
    // button named by defId.
    for (HWND c : Controls(dlg)) {
        UINT code = DlgCode(c);
        if ((code & DLGC_DEFPUSHBUTTON) != 0 && c != want) {
            SendMessage(c, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        } else if ((code & DLGC_UNDEFPUSHBUTTON) != 0 && c == want) {
            SendMessage(c, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        }
    }
}

void FocusControl(HWND dlg, HWND ctl) {
    if (ctl == 0) {
        return;
    }
    UpdateDefaultLook(dlg, ctl);
    SetFocus(ctl);
    // Fetched after SetFocus, because the focus messages can destroy the dialog.
    if (DialogState* s = StateOf(dlg)) {
        s->focus = ctl;
    }
    // An edit control reached by the keyboard has its whole text selected.
    if (IsWindow(ctl) != 0 && (DlgCode(ctl) & DLGC_HASSETSEL) != 0) {
        // Start and end of the selection are packed into lParam; 0x7FFF as the end covers text of
        // up to that length.
        SendMessage(ctl, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
    }
}

// Packs WM_COMMAND the 16-bit way: the id in wParam, the control's handle in the low word of
// lParam and the notification code in the high word.
void Command(HWND dlg, int id, HWND ctl, UINT code) {
    SendMessage(dlg, WM_COMMAND, static_cast<WPARAM>(id), MAKELPARAM(ctl, static_cast<WORD>(code)));
}

// Takes at most 255 characters, so a mnemonic further along in a text is not seen. A negative
// length is treated as empty.
std::string TextOf(HWND h) {
    char buf[256];
    int n = GetWindowText(h, buf, sizeof buf);
    return std::string(buf, static_cast<size_t>(std::max(n, 0)));
}

// Alt+letter, or a letter where the focused control takes no characters.
bool Mnemonic(HWND dlg, HWND focus, uint8_t ch) {
    uint8_t up = Upper1252(ch);
    if (up == 0) {
        return false;
    }
    std::vector<HWND> v = Controls(dlg);
    if (v.empty()) {
        return false;
    }
    // The search begins after the focused control and wraps round. With four controls and the
    // focus on index 2 the order is 3, 0, 1, 2, so pressing the same letter again goes on to the
    // next control that uses it.
    size_t start = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] == focus) {
            start = i + 1;
        }
    }
    for (size_t k = 0; k < v.size(); ++k) {
        HWND c = v[(start + k) % v.size()];
        if (!Usable(c)) {
            continue;
        }
        UINT code = DlgCode(c);
        // With SS_NOPREFIX an ampersand is plain text. Group boxes are let through, since their
        // style bits are a button's and the test for a static style does not apply to them.
        if ((code & DLGC_STATIC) != 0 && (Style(c) & SS_NOPREFIX) != 0 && (Style(c) & BS_TYPEMASK) != BS_GROUPBOX) {
            continue;
        }
        if (MnemonicOf(TextOf(c).c_str()) != up) {
            continue;
        }
        if ((code & DLGC_STATIC) != 0) {
            // A label names the control that follows it.
            HWND next = GetNextDlgTabItem(dlg, c, FALSE);
            FocusControl(dlg, next);
            return true;
        }
        FocusControl(dlg, c);
        // A button is clicked as well as focused; other controls just get the focus.
        if ((code & DLGC_BUTTON) != 0) {
            ButtonClick(c);
        }
        return true;
    }
    return false;
}

bool ShiftDown() { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }

// Enter: the focused push button, else the default id, else IDOK.
void PressDefault(HWND dlg, HWND focus) {
    // A focused push button wins over the default id, as long as it is visible and enabled.
    if (focus != 0 && (DlgCode(focus) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0 && Usable(focus)) {
        Command(dlg, GetDlgCtrlID(focus), focus, BN_CLICKED);
        return;
    }
    // Asked by message, not read from the state, so that a dialog procedure can answer for itself.
    LRESULT def = SendMessage(dlg, DM_GETDEFID, 0, 0);
    int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
    HWND ctl = ButtonOfId(dlg, id);
    // A disabled default button beeps and sends nothing. If no control has the id the command
    // still goes out, so a dialog without an OK button hears of Enter as IDOK.
    if (ctl != 0 && IsWindowEnabled(ctl) == 0) {
        MessageBeep(0);
        return;
    }
    Command(dlg, id, ctl, BN_CLICKED);
}

void DisableOwners(HWND owner, HWND dlg, std::vector<HWND>* disabled) {
    (void)dlg;
    HWND top = TopLevelOf(owner);
    // A window that is already disabled is not recorded, so the caller will not enable it
    // afterwards. Nested modal dialogs rely on this: the inner one leaves the outer one's owner
    // disabled.
    if (top != 0 && top != Desktop() && IsWindowEnabled(top) != 0) {
        EnableWindow(top, FALSE);
        disabled->push_back(top);
    }
}

}  // namespace

void RegisterDialogClass() {
    WNDCLASS wc;
    wc.style = CS_GLOBALCLASS | CS_SAVEBITS;
    wc.lpfnWndProc = DefDlgProc;
    // The extra bytes hold DWL_MSGRESULT, which DefDlgProc clears and reads around each call of
    // the dialog procedure.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.lpszClassName = "#32770";
    RegisterClassInternal(&wc, true);
}

}  // namespace user

using namespace user;

LONG GetDialogBaseUnits() {
    int cx;
    int cy;
    FontUnits(0, &cx, &cy);
    // Width in the low word, height in the high word: 8 by 16 comes out as 0x00100008.
    return static_cast<LONG>(MAKELONG(static_cast<WORD>(cx), static_cast<WORD>(cy)));
}

void MapDialogRect(HWND dlg, RECT* rect) {
    if (rect == nullptr) {
        return;
    }
    DialogState def;
    DialogState* s = StateOf(dlg);
    // A window without dialog state is measured with the system font.
    if (s == nullptr) {
        FontUnits(0, &def.unitX, &def.unitY);
        s = &def;
    }
    rect->left = rect->left * s->unitX / 4;
    rect->right = rect->right * s->unitX / 4;
    rect->top = rect->top * s->unitY / 8;
    rect->bottom = rect->bottom * s->unitY / 8;
}

// Builds the dialog hidden: parse, font and units, window, controls, WM_INITDIALOG, focus, and
// showing last. Returns 0 for a bad template, a failed window, or a dialog destroyed by its own
// WM_INITDIALOG. Controls that cannot be created are left out and the rest carries on.
HWND UserCreateDialogBytes(HINSTANCE instance, const BYTE* bytes, DWORD size, HWND owner, DLGPROC proc,
                           LPARAM param) {
    DialogTemplate t;
    if (!ParseTemplate(bytes, size, &t)) {
        return 0;
    }
    DialogState st;
    st.proc = proc;
    st.noIdleMessage = (t.style & DS_NOIDLEMSG) != 0;
    if ((t.style & DS_SETFONT) != 0 && !t.face.empty()) {
        HDC ic = CreateCompatibleDC(0);
        int dpi = GetDeviceCaps(ic, LOGPIXELSY);
        DeleteDC(ic);
        // Points to pixels, rounded to the nearest: 8 points at 96 dpi is (768 + 36) / 72 = 11.
        // The minus sign asks for character height instead of cell height.
        int height = -((t.pointSize * (dpi > 0 ? dpi : 96) + 36) / 72);
        st.font = CreateFont(height, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH | FF_SWISS,
                             t.face.c_str());
        st.ownFont = st.font != 0;
    }
    // Has to follow the font, as every size below depends on these units. If no font was made, 0
    // selects the system font.
    FontUnits(st.font, &st.unitX, &st.unitY);
    RECT client = MapUnits(st, t.x, t.y, t.cx, t.cy);
    // WS_VISIBLE is held back so that the user does not see the controls appear one by one; the
    // original bit in t.style is consulted at the end. The DS bits are instructions to this
    // function, not to the window.
    DWORD style = t.style & ~(WS_VISIBLE | DS_SETFONT | DS_MODALFRAME | DS_SYSMODAL | DS_ABSALIGN | DS_LOCALEDIT |
                              DS_NOIDLEMSG);
    DWORD exStyle = (t.style & DS_MODALFRAME) != 0 ? WS_EX_DLGMODALFRAME : 0;
    bool child = (style & WS_CHILD) != 0;
    HMENU menu = 0;
    // For a child window the menu argument is its id, so no menu is loaded.
    if (!child && (t.menuId != 0 || !t.menu.empty())) {
        menu = LoadMenu(instance, t.menuId != 0 ? MAKEINTRESOURCE(t.menuId) : t.menu.c_str());
    }
    // The template gives the size of the client area; frame, caption and menu bar are added around
    // it.
    RECT wr{0, 0, client.right - client.left, client.bottom - client.top};
    AdjustWindowRectEx(&wr, style, menu != 0 ? TRUE : FALSE, exStyle);
    int ww = wr.right - wr.left;
    int wh = wr.bottom - wr.top;
    POINT at{client.left, client.top};
    if (!child) {
        if (BoundWindow() != 0) {
            // The frame is the whole Linux window: a dialog stands in the
            // middle of it, where the user looks.
            at.x = (ScreenWidth() - ww) / 2;
            // The template position is relative to the owner's client area unless DS_ABSALIGN
            // makes it a screen position.
            at.y = (ScreenHeight() - wh) / 2;
        } else if (owner != 0 && (t.style & DS_ABSALIGN) == 0) {
            ClientToScreen(owner, &at);
        }
        // Keep the whole dialog on the desktop.
        at.x = std::max(0, std::min<int>(at.x, ScreenWidth() - ww));
        // The maximum is taken last, so a dialog larger than the screen starts at 0: a height of
        // 500 on 480 lines gives -20, raised to 0, and the caption stays in reach.
        at.y = std::max(0, std::min<int>(at.y, ScreenHeight() - wh));
    }
    const char* cls = t.cls.empty() ? "#32770" : t.cls.c_str();
    HWND dlg = CreateWindowEx(exStyle, cls, t.caption.c_str(), style, at.x, at.y, ww, wh, owner, menu, instance,
                              nullptr);
    if (dlg == 0) {
        if (st.ownFont) {
            DeleteObject(st.font);
        }
        // No window took the menu over, so it has to be destroyed here.
        if (menu != 0) {
            DestroyMenu(menu);
        }
        return 0;
    }
    // Entered after creation, so DefDlgProc finds no state for messages sent during CreateWindowEx
    // and does not pass them to the dialog procedure. From here on the copy in the map is the live
    // one; st serves just for its font.
    Dialogs()[dlg] = st;
    if (st.font != 0) {
        SendMessage(dlg, WM_SETFONT, st.font, 0);
    }
    for (const ItemTemplate& it : t.items) {
        WNDCLASS wc;
        if (GetClassInfo(instance, it.cls.c_str(), &wc) == 0) {
            continue;  // a control class this program has not registered
        }
        RECT r = MapUnits(*StateOf(dlg), it.x, it.y, it.cx, it.cy);
        // WS_CHILD is forced on whatever the template says, and the id travels in the menu
        // argument.
        HWND c = CreateWindowEx(WS_EX_NOPARENTNOTIFY, it.cls.c_str(), it.text.c_str(), it.style | WS_CHILD, r.left,
                                r.top, r.right - r.left, r.bottom - r.top, dlg,
                                static_cast<HMENU>(static_cast<uint16_t>(it.id)), instance, nullptr);
        if (c == 0) {
            continue;
        }
        // Controls stay in template order: that is the tab order.
        if (Window* p = W(dlg)) {
            auto pos = std::find(p->children.begin(), p->children.end(), c);
            if (pos != p->children.end()) {
                p->children.erase(pos);
                p->children.push_back(c);
            }
        }
        if (st.font != 0) {
            SendMessage(c, WM_SETFONT, st.font, 0);
        }
        DialogState* s = StateOf(dlg);
        // The first default push button in template order sets the id; later ones do not replace
        // it.
        if (s != nullptr && s->defId == 0 && it.cls == "BUTTON" && (it.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            s->defId = it.id;
        }
    }
    HWND first = GetNextDlgTabItem(dlg, 0, FALSE);
    // Without a dialog procedure the default focus is set, as if it had returned TRUE.
    LRESULT setFocus = 1;
    if (proc != nullptr) {
        // Called directly, with the first tab stop in wParam. A zero result means the procedure
        // has placed the focus itself.
        setFocus = proc(dlg, WM_INITDIALOG, first, param);
    }
    if (IsWindow(dlg) == 0) {
        return 0;
    }
    DialogState* s = StateOf(dlg);
    if (s != nullptr) {
        HWND f = GetFocus();
        if (setFocus != 0 && first != 0) {
            FocusControl(dlg, first);
        } else if (f != 0 && IsChild(dlg, f) != 0) {
            s->focus = f;
            UpdateDefaultLook(dlg, ControlOf(dlg, f));
        }
    }
    // If the procedure already called EndDialog, the dialog is not shown at all.
    if ((t.style & WS_VISIBLE) != 0 && (s == nullptr || !s->ended)) {
        ShowWindow(dlg, SW_SHOWNORMAL);
    }
    return dlg;
}

HWND CreateDialogIndirectParam(HINSTANCE instance, const void* templ, HWND owner, DLGPROC proc, LPARAM param) {
    // A template given by address alone: it ends where its items end.
    return UserCreateDialogBytes(instance, static_cast<const BYTE*>(templ), 0xFFFF, owner, proc, param);
}

HWND CreateDialogIndirect(HINSTANCE instance, const void* templ, HWND owner, DLGPROC proc) {
    return CreateDialogIndirectParam(instance, templ, owner, proc, 0);
}

namespace {

// Loads a template; *res is the block to free.
bool LoadTemplate(HINSTANCE instance, LPCSTR name, HGLOBAL* res, const BYTE** bytes, DWORD* size) {
    HRSRC r = FindResource(instance, name, RT_DIALOG);
    if (r == 0) {
        return false;
    }
    *res = LoadResource(instance, r);
    if (*res == 0) {
        return false;
    }
    *bytes = static_cast<const BYTE*>(LockResource(*res));
    *size = SizeofResource(instance, r);
    if (*bytes == nullptr) {
        FreeResource(*res);
        return false;
    }
    return true;
}

}  // namespace

HWND CreateDialogParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
    HGLOBAL res = 0;
    const BYTE* bytes = nullptr;
    DWORD size = 0;
    if (!LoadTemplate(instance, templateName, &res, &bytes, &size)) {
        return 0;
    }
    HWND dlg = UserCreateDialogBytes(instance, bytes, size, owner, proc, param);
    // The template has been copied into strings and windows by now, so the block can go while the
    // dialog lives on.
    UnlockResource(res);
    FreeResource(res);
    return dlg;
}

HWND CreateDialog(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc) {
    return CreateDialogParam(instance, templateName, owner, proc, 0);
}

// Runs a dialog until it ends: disable the owner, create, loop over messages, enable the owner,
// destroy, and activate the former window. Returns the value given to EndDialog, or -1 if the
// dialog could not be created.
int UserDialogBoxBytes(HINSTANCE instance, const BYTE* bytes, DWORD size, HWND owner, DLGPROC proc, LPARAM param) {
    std::vector<HWND> disabled;
    DisableOwners(owner, 0, &disabled);
    // Remembered before creation, because showing the dialog changes the active window.
    HWND prevActive = GetActiveWindow();
    HWND dlg = UserCreateDialogBytes(instance, bytes, size, owner, proc, param);
    if (dlg == 0) {
        // A failed creation must not leave the owner disabled.
        for (HWND h : disabled) {
            EnableWindow(h, TRUE);
        }
        return -1;
    }
    DialogState* s = StateOf(dlg);
    // A dialog ended during WM_INITDIALOG is not shown; the loop below leaves at once and the
    // cleanup still runs.
    if (s != nullptr && !s->ended) {
        ShowWindow(dlg, SW_SHOWNORMAL);
        // Showing the dialog can shift the focus, so it is put back on the control chosen at
        // creation.
        if (s->focus != 0 && IsWindow(s->focus) != 0 && GetFocus() != s->focus) {
            SetFocus(s->focus);
        }
    }
    bool idleSent = false;
    uint32_t idleWaited = 0;
    MSG m;
    for (;;) {
        // Looked up on each round, since the message just handled may have ended or destroyed the
        // dialog.
        s = StateOf(dlg);
        if (s == nullptr || s->ended || IsWindow(dlg) == 0) {
            break;
        }
        if (PeekMessage(&m, 0, 0, 0, PM_REMOVE) != 0) {
            idleSent = false;
            if (m.message == WM_QUIT) {
                // The quit message was removed from the queue here, so it is posted again;
                // otherwise the program's main loop would not learn of it.
                PostQuitMessage(static_cast<int>(m.wParam));  // for the loop outside
                EndDialog(dlg, IDCANCEL);
                break;
            }
            if (CallMsgFilterHooks(&m, MSGF_DIALOGBOX)) {
                continue;
            }
            // FALSE means the message belongs to a window outside the dialog; it is dispatched as
            // usual, so other windows keep painting while the dialog is up.
            if (IsDialogMessage(dlg, &m) == 0) {
                TranslateMessage(&m);
                DispatchMessage(&m);
            }
            continue;
        }
        // Out of input: the owner hears of it once per idle spell.
        if (!idleSent) {
            idleSent = true;
            DialogState* cur = StateOf(dlg);
            if (owner != 0 && cur != nullptr && !cur->noIdleMessage && IsWindow(owner) != 0) {
                SendMessage(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, MAKELPARAM(dlg, 0));
            }
            // When the idle hook reports that it did something, the waiting time starts over.
            if (CallModalIdleHook(dlg)) idleWaited = 0;
            // Back to the queue before waiting, because the owner or the hook may have posted
            // messages.
            continue;
        }
        // A true result means there is reason to look at the queue again. Otherwise the wait is
        // given up and the dialog is cancelled below.
        if (WaitForModalInput(&idleWaited)) {
            idleSent = false;
            continue;
        }
        // As if Escape was pressed; a dialog that ignores that still ends.
        Command(dlg, IDCANCEL, GetDlgItem(dlg, IDCANCEL), BN_CLICKED);
        DialogState* after = StateOf(dlg);
        if (after != nullptr && !after->ended) {
            EndDialog(dlg, IDCANCEL);
        }
    }
    s = StateOf(dlg);
    // If the dialog was destroyed without EndDialog its state is gone, and that counts as a
    // cancel.
    int result = s != nullptr ? s->result : IDCANCEL;
    // Enabled before the dialog is destroyed, so that activation can return to the owner; a
    // disabled window would be passed over for another one.
    for (HWND h : disabled) {
        EnableWindow(h, TRUE);
    }
    if (IsWindow(dlg) != 0) {
        DestroyWindow(dlg);
    }
    if (prevActive != 0 && IsWindow(prevActive) != 0) {
        SetActiveWindow(prevActive);
    }
    return result;
}

int DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
    HGLOBAL res = 0;
    const BYTE* bytes = nullptr;
    DWORD size = 0;
    if (!LoadTemplate(instance, templateName, &res, &bytes, &size)) {
        return -1;
    }
    // A copy: the resource block may move while the dialog runs.
    std::vector<BYTE> copy(bytes, bytes + size);
    UnlockResource(res);
    FreeResource(res);
    return UserDialogBoxBytes(instance, copy.data(), static_cast<DWORD>(copy.size()), owner, proc, param);
}

int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc) {
    return DialogBoxParam(instance, templateName, owner, proc, 0);
}

int DialogBoxIndirectParam(HINSTANCE instance, HGLOBAL templ, HWND owner, DLGPROC proc, LPARAM param) {
    const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(templ));
    if (bytes == nullptr) {
        return -1;
    }
    // The block can be larger than the template; the parser stops after the last item and ignores
    // the rest.
    std::vector<BYTE> copy(bytes, bytes + GlobalSize(templ));
    GlobalUnlock(templ);
    return UserDialogBoxBytes(instance, copy.data(), static_cast<DWORD>(copy.size()), owner, proc, param);
}

int DialogBoxIndirect(HINSTANCE instance, HGLOBAL templ, HWND owner, DLGPROC proc) {
    return DialogBoxIndirectParam(instance, templ, owner, proc, 0);
}

// Just marks the dialog and stores the result. The modal loop destroys the window after the
// present message is done, so a dialog procedure can still use its controls after this call.
// Without dialog state nothing is marked and the result is FALSE.
BOOL EndDialog(HWND dlg, int result) {
    DialogState* s = StateOf(dlg);
    if (s == nullptr) {
        return FALSE;
    }
    s->result = result;
    s->ended = true;
    return TRUE;
}

// Offers each message to the dialog procedure first and falls back to the dialog's own handling
// when that returns 0. Messages for a window without state go straight to the fallback.
LRESULT DefDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    DialogState* s = StateOf(dlg);
    if (s != nullptr && s->proc != nullptr) {
        // Cleared first, so that a value left by an earlier message is not returned for this one.
        SetWindowLong(dlg, DWL_MSGRESULT, 0);
        BOOL r = s->proc(dlg, msg, wParam, lParam);
        if (r != 0) {
            // For these messages the procedure's return value is itself the answer, such as a
            // brush or an item index. For others it just means "handled", and the answer is in
            // DWL_MSGRESULT.
            switch (msg) {
                case WM_CTLCOLOR:
                case WM_COMPAREITEM:
                case WM_VKEYTOITEM:
                case WM_CHARTOITEM:
                case WM_QUERYDRAGICON:
                case WM_INITDIALOG:
                    return r;
                default:
                    return IsWindow(dlg) != 0 ? GetWindowLong(dlg, DWL_MSGRESULT) : 0;
            }
        }
        s = StateOf(dlg);  // the procedure may have destroyed the dialog
    }
    switch (msg) {
        // The last point at which the state exists: the dialog's own font is deleted and the entry
        // erased, after which s must not be used.
        case WM_NCDESTROY:
            if (s != nullptr) {
                if (s->ownFont) {
                    DeleteObject(s->font);
                }
                Dialogs().erase(dlg);
            }
            return DefWindowProc(dlg, msg, wParam, lParam);
        case WM_ERASEBKGND: {
            HDC hdc = static_cast<HDC>(wParam);
            // The background brush is asked for with WM_CTLCOLOR sent to the dialog, so its
            // procedure can choose the colour. White stands in when no brush comes back.
            HBRUSH b = static_cast<HBRUSH>(SendMessage(dlg, WM_CTLCOLOR, hdc, MAKELPARAM(dlg, CTLCOLOR_DLG)));
            RECT rc;
            GetClientRect(dlg, &rc);
            FillRect(hdc, &rc, b != 0 ? b : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            return 1;
        }
        case WM_CLOSE: {
            HWND cancel = GetDlgItem(dlg, IDCANCEL);
            // Closing is treated as Cancel. A disabled Cancel button refuses with a beep, while a
            // dialog without one still gets IDCANCEL. The command is posted, so it is handled
            // after WM_CLOSE has returned.
            if (cancel == 0 || IsWindowEnabled(cancel) != 0) {
                PostMessage(dlg, WM_COMMAND, IDCANCEL, MAKELPARAM(cancel, BN_CLICKED));
            } else {
                MessageBeep(0);
            }
            return 0;
        }
        case WM_ACTIVATE:
            // Remembers the focused control as the dialog loses activation. On the way back
            // DefWindowProc gives the focus to the dialog, and WM_SETFOCUS below hands it to this
            // control.
            if (s != nullptr && LOWORD(wParam) == WA_INACTIVE) {
                HWND f = GetFocus();
                if (f != 0 && IsChild(dlg, f) != 0) {
                    s->focus = f;
                }
            }
            return DefWindowProc(dlg, msg, wParam, lParam);
        case WM_SETFOCUS:
            if (s != nullptr) {
                // The remembered control may have been destroyed or moved elsewhere since; the
                // first tab stop then takes its place.
                HWND f = s->focus != 0 && IsWindow(s->focus) != 0 && IsChild(dlg, s->focus) != 0
                             ? s->focus
                             : GetNextDlgTabItem(dlg, 0, FALSE);
                if (f != 0) {
                    SetFocus(f);
                    s = StateOf(dlg);
                    if (s != nullptr) {
                        s->focus = f;
                    }
                }
            }
            return 0;
        case WM_NEXTDLGCTL: {
            HWND ctl;
            // A nonzero low word means wParam is the handle of the control to go to. Otherwise
            // wParam is a direction, nonzero for backwards.
            if (LOWORD(lParam) != 0) {
                ctl = static_cast<HWND>(wParam);
            } else {
                ctl = GetNextDlgTabItem(dlg, ControlOf(dlg, GetFocus()), wParam != 0 ? TRUE : FALSE);
            }
            FocusControl(dlg, ctl);
            return 0;
        }
        case DM_GETDEFID:
            if (s != nullptr && s->defId != 0) {
                return static_cast<LRESULT>(MAKELONG(s->defId, DC_HASDEFID));
            }
            return 0;
        case DM_SETDEFID:
            if (s != nullptr) {
                s->defId = static_cast<uint16_t>(wParam);
                HWND f = ControlOf(dlg, GetFocus());
                // The look follows at once, so the button that shows the default border is the one
                // Enter will press.
                UpdateDefaultLook(dlg, f);
            }
            return TRUE;
        case WM_SETFONT:
            return 0;
        case WM_GETFONT:
            return s != nullptr ? s->font : 0;
        case WM_COMMAND:
        case WM_INITDIALOG:
            return 0;
        default:
            return DefWindowProc(dlg, msg, wParam, lParam);
    }
}

// TRUE means the message is completely dealt with, dispatching included, so the caller must not
// dispatch it again. FALSE is returned for a bad handle or a message to a window outside the
// dialog.
BOOL IsDialogMessage(HWND dlg, MSG* msg) {
    if (msg == nullptr || IsWindow(dlg) == 0) {
        return FALSE;
    }
    if (msg->hwnd != dlg && IsChild(dlg, msg->hwnd) == 0) {
        return FALSE;
    }
    HWND target = msg->hwnd;
    HWND ctl = ControlOf(dlg, target);
    // The window the message is for is asked, not the direct child around it, as it is the one
    // that would receive the key. The dialog itself is not asked.
    UINT code = target != dlg ? DlgCode(target, msg) : 0;
    switch (msg->message) {
        case WM_KEYDOWN:
            if ((code & DLGC_WANTMESSAGE) != 0) {
                break;
            }
            switch (msg->wParam) {
                case VK_TAB: {
                    if ((code & DLGC_WANTTAB) != 0) {
                        // Leaves the inner switch; the key then reaches TranslateMessage and
                        // DispatchMessage below and goes to the control.
                        break;
                    }
                    // With no current control the search starts from 0 and finds the first tab
                    // stop, or the last one with Shift.
                    HWND next = GetNextDlgTabItem(dlg, ctl != dlg ? ctl : 0, ShiftDown() ? TRUE : FALSE);
                    FocusControl(dlg, next);
                    return TRUE;
                }
                case VK_LEFT:
                case VK_UP:
                case VK_RIGHT:
                case VK_DOWN: {
                    if ((code & DLGC_WANTARROWS) != 0 || ctl == 0 || ctl == dlg) {
                        break;
                    }
                    bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
                    HWND next = GetNextDlgGroupItem(dlg, ctl, back ? TRUE : FALSE);
                    if (next != 0 && next != ctl) {
                        FocusControl(dlg, next);
                        // Moving onto an automatic radio button also selects it, so the choice
                        // follows the arrow keys; other controls just get the focus.
                        if ((DlgCode(next) & DLGC_RADIOBUTTON) != 0 &&
                            (Style(next) & BS_TYPEMASK) == BS_AUTORADIOBUTTON) {
                            ButtonClick(next);
                        }
                    }
                    return TRUE;
                }
                case VK_RETURN:
                    PressDefault(dlg, ctl != dlg ? ctl : 0);
                    return TRUE;
                case VK_ESCAPE:
                    // Sent even when the dialog has no Cancel button; the control handle is then
                    // 0.
                    Command(dlg, IDCANCEL, GetDlgItem(dlg, IDCANCEL), BN_CLICKED);
                    return TRUE;
                default:
                    break;
            }
            break;
        case WM_CHAR:
            // A control that takes characters gets the letter as text, so mnemonics without Alt
            // work from controls such as buttons.
            if ((code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE)) != 0) {
                break;
            }
            // Tab, Enter and Escape are navigation keys here, not mnemonics, and their characters
            // are dropped.
            if (msg->wParam == '\t' || msg->wParam == '\r' || msg->wParam == 0x1B) {
                return TRUE;
            }
            if (Mnemonic(dlg, ctl, static_cast<uint8_t>(msg->wParam))) {
                return TRUE;
            }
            break;
        case WM_SYSCHAR:
            // With Alt the letter is tried as a mnemonic even from an edit control. If no control
            // claims it, it is dispatched and can still reach a menu.
            if (Mnemonic(dlg, ctl, static_cast<uint8_t>(msg->wParam))) {
                return TRUE;
            }
            break;
        default:
            break;
    }
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
}

// Finds the next visible, enabled control with WS_TABSTOP, in child order and wrapping at the
// ends.
HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous) {
    std::vector<HWND> v = Controls(dlg);
    int n = static_cast<int>(v.size());
    if (n == 0) {
        return 0;
    }
    int at = -1;
    for (int i = 0; i < n; ++i) {
        if (v[i] == ctl) {
            at = i;
        }
    }
    int step = previous != 0 ? -1 : 1;
    // If ctl is not in the list, the start is chosen so that the first step lands on index 0 going
    // forward and on n - 1 going back.
    int start = at >= 0 ? at : (previous != 0 ? 0 : n - 1);
    for (int k = 1; k <= n; ++k) {
        // The remainder of a negative number is negative in C++, so n is added and the remainder
        // taken again: with n = 5, start 0 and one step back, -1 becomes 4.
        HWND c = v[((start + step * k) % n + n) % n];
        if ((Style(c) & WS_TABSTOP) != 0 && Usable(c)) {
            return c;
        }
    }
    // Nothing qualified, so the caller gets back what it passed in, which may be 0.
    return ctl;
}

// Moves within a group, which runs from a control with WS_GROUP up to the one before the next
// WS_GROUP. With the style on indexes 2 and 5 and ctl at 3, the group is 2 to 4. Tab stops play no
// part, so radio buttons without WS_TABSTOP are reached.
HWND GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous) {
    std::vector<HWND> v = Controls(dlg);
    int n = static_cast<int>(v.size());
    int at = -1;
    for (int i = 0; i < n; ++i) {
        if (v[i] == ctl) {
            at = i;
        }
    }
    if (at < 0) {
        return 0;
    }
    int first = at;
    while (first > 0 && (Style(v[first]) & WS_GROUP) == 0) {
        --first;
    }
    int last = at;
    while (last + 1 < n && (Style(v[last + 1]) & WS_GROUP) == 0) {
        ++last;
    }
    int size = last - first + 1;
    int step = previous != 0 ? -1 : 1;
    for (int k = 1; k < size; ++k) {
        // Counted from the start of the group so that it wraps inside it: in the group 2 to 4, one
        // step forward from 4 gives offset (2 + 1) % 3 = 0, which is index 2.
        int i = first + (((at - first) + step * k) % size + size) % size;
        if (Usable(v[i])) {
            return v[i];
        }
    }
    return ctl;
}

void SetDlgItemText(HWND dlg, int id, LPCSTR text) {
    HWND c = GetDlgItem(dlg, id);
    if (c != 0) {
        SetWindowText(c, text);
    }
}

int GetDlgItemText(HWND dlg, int id, LPSTR buffer, int size) {
    HWND c = GetDlgItem(dlg, id);
    if (c == 0) {
        // A missing control gives an empty string, so the caller does not read an uninitialized
        // buffer.
        if (buffer != nullptr && size > 0) {
            buffer[0] = 0;
        }
        return 0;
    }
    return GetWindowText(c, buffer, size);
}

void SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned) {
    char buf[16];
    if (isSigned != 0) {
        // A signed value is cut to 16 bits first, so 0xFFFF is written as -1; unsigned it is
        // written as 65535.
        std::snprintf(buf, sizeof buf, "%d", static_cast<int>(static_cast<int16_t>(value)));
    } else {
        std::snprintf(buf, sizeof buf, "%u", static_cast<unsigned>(value));
    }
    SetDlgItemText(dlg, id, buf);
}

// Reads the whole text as one decimal number with blanks allowed around it. Since 0 is also a
// valid number, translated is what tells a failure from a zero.
UINT GetDlgItemInt(HWND dlg, int id, BOOL* translated, BOOL isSigned) {
    if (translated != nullptr) {
        *translated = FALSE;
    }
    char buf[64];
    if (GetDlgItemText(dlg, id, buf, sizeof buf) <= 0) {
        return 0;
    }
    const char* p = buf;
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    bool negative = false;
    // Without isSigned the minus is not consumed, and the digit test below rejects it.
    if (*p == '-' && isSigned != 0) {
        negative = true;
        ++p;
    }
    if (*p < '0' || *p > '9') {
        return 0;
    }
    long value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p - '0');
        // Checked after each digit, so a long row of digits is refused before value could
        // overflow.
        if (value > 65535) {
            return 0;
        }
        ++p;
    }
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    // Anything left over makes the whole text invalid: "12a" fails instead of giving 12.
    if (*p != 0) {
        return 0;
    }
    if (negative) {
        value = -value;
    }
    // 40000 passes unsigned and fails signed; -32768 is the lowest signed value accepted.
    if (isSigned != 0 ? (value < -32768 || value > 32767) : value > 65535) {
        return 0;
    }
    if (translated != nullptr) {
        *translated = TRUE;
    }
    // A negative number comes back as its 16-bit pattern: -5 gives 65531, which the caller casts
    // to a signed 16-bit value.
    return static_cast<UINT>(static_cast<uint16_t>(value));
}

void CheckDlgButton(HWND dlg, int id, UINT check) { SendDlgItemMessage(dlg, id, BM_SETCHECK, check, 0); }

UINT IsDlgButtonChecked(HWND dlg, int id) {
    return static_cast<UINT>(SendDlgItemMessage(dlg, id, BM_GETCHECK, 0, 0));
}

void CheckRadioButton(HWND dlg, int first, int last, int check) {
    // The buttons need consecutive ids. Each one in the range but check is cleared, ids without a
    // control are passed over, and a check outside the range clears them all.
    for (int id = first; id <= last; ++id) {
        SendDlgItemMessage(dlg, id, BM_SETCHECK, id == check ? 1 : 0, 0);
    }
}

LRESULT SendDlgItemMessage(HWND dlg, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND c = GetDlgItem(dlg, id);
    // A missing control gives 0, which cannot be told from a control that answered 0.
    return c != 0 ? SendMessage(c, msg, wParam, lParam) : 0;
}
