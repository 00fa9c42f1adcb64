// Menus on the screen: the layout and drawing of menu bars and pop-ups, and
// the tracking of an open menu by keyboard and mouse.
//
// While a menu is open, the desktop's input goes to the tracker (after the
// MSGF_MENU message filters have seen it), and the chosen command is posted
// to the owner window when the menu closes. The menu bar runs no loop of its
// own; a pop-up menu opened with TrackPopupMenu does, as programs expect:
// the call returns once the menu has closed.
#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/gdi/gdi.h"
#include "platform/screen/screen.h"
#include "platform/user/internal.h"

namespace user {

namespace {

// One open menu in the chain. Level 0 is the menu bar, a placeholder without a menu when the
// system menu is open, or the pop-up itself under TrackPopupMenu.
struct Level {
    HMENU menu = 0;
    HWND wnd = 0;  // the pop-up window; 0 for the menu bar
    // Index into the menu's items, or -1 while nothing is highlighted.
    int sel = -1;
    RECT rect{};   // where the pop-up stands (desktop)
};

// State of the menu being tracked. Start resets it as a whole, so flags of the previous menu do
// not leak into the next.
struct Tracker {
    bool active = false;
    HWND owner = 0;
    bool hasBar = false;   // level 0 is the owner's menu bar
    bool sysMenu = false;  // the system menu is open
    bool popupOnly = false;  // opened by TrackPopupMenu
    bool rightButton = false;  // TPM_RIGHTBUTTON: the right button picks too
    // Ordered from the outermost menu to the innermost; keys go to the last one.
    std::vector<Level> levels;
};
// There is one tracker, so one menu can be open at a time. A SendMessage to the owner may run code
// that closes it, which is why the functions below test active again after sending.
Tracker g_t;

void UpdateSystemMenuStates(Window* w, HMENU sys);

constexpr int kItemPadX = 8;
constexpr int kPopupMarginLeft = 16;
constexpr int kPopupMarginRight = 16;
constexpr int kSeparatorHeight = 8;

HDC MeasureDC() {
    static HDC dc = 0;
    if (dc == 0) {
        dc = CreateCompatibleDC(0);
    }
    return dc;
}

// Turns a label into what is seen on screen: "&Fil" becomes "Fil" and "A && B" becomes "A & B". A
// lone marker at the end is dropped.
std::string Visible(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                out.push_back('&');
                ++i;
            }
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

int TextWidth(const std::string& text) {
    std::string v = Visible(text);
    if (v.empty()) {
        return 0;
    }
    DWORD e = GetTextExtent(MeasureDC(), v.c_str(), static_cast<int>(v.size()));
    // GetTextExtent packs the width into the low word and the height into the high one.
    return LOWORD(e);
}

int TextHeight() {
    TEXTMETRIC tm;
    if (GetTextMetrics(MeasureDC(), &tm) != 0 && tm.tmHeight > 0) {
        return tm.tmHeight;
    }
    return 16;
}

// The child's system-menu box of a maximised MDI child answers to Alt+'-'.
uint8_t ItemMnemonic(const MenuItem& it) {
    return it.mdiItem == MDI_ITEM_SYSBOX ? static_cast<uint8_t>('-') : MnemonicOf(it.text.c_str());
}

// Greyed items count as selectable: they can be highlighted, and Choose stops them later through
// Enabled.
bool Selectable(const MenuItem& it) { return (it.flags & MF_SEPARATOR) == 0; }
bool Enabled(const MenuItem& it) { return (it.flags & (MF_GRAYED | MF_DISABLED)) == 0; }

// Positions of the menu bar's items, relative to the bar's top left corner,
// for a bar the given number of pixels wide. Items that do not fit on a row
// wrap onto the next one (a break flag starts a new row too); each row is
// SM_CYMENU high. Answers the number of rows (at least 1).
int BarLayoutIn(const Menu* m, int width, std::vector<RECT>* out) {
    const int rowH = GetSystemMetrics(SM_CYMENU);
    int x = 0;
    int row = 0;
    // The item count stands for "no help item found yet".
    size_t help = m->items.size();
    std::vector<int> rowOf;
    for (size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem& it = m->items[i];
        int w = 0;
        if (it.mdiItem != 0) {
            // An item of a maximised child has a fixed width, since it carries no text; a
            // separator takes no width in the bar.
            w = GetSystemMetrics(SM_CXSIZE) + 1;
        } else if ((it.flags & MF_SEPARATOR) == 0) {
            w = TextWidth(it.text) + 2 * kItemPadX;
        }
        bool brk = (it.flags & (MF_MENUBARBREAK | MF_MENUBREAK)) != 0;
        // The test for x above 0 keeps an item wider than the bar from leaving an empty row before
        // it. In a bar 200 wide, items of 90, 80 and 60 give 170 after two; 230 would be too much,
        // so the third starts row 1 at x 0.
        if (x > 0 && (brk || x + w > width)) {
            ++row;
            x = 0;
        }
        if ((it.flags & MF_HELP) != 0 && help == m->items.size()) {
            help = i;
        }
        // MenuBarRows passes no vector, because it wants just the number of rows.
        if (out != nullptr) {
            out->push_back(RECT{x, row * rowH, x + w, (row + 1) * rowH});
        }
        rowOf.push_back(row);
        x += w;
    }
    // From the first item marked MF_HELP on, the items of the last row stand
    // at its right end.
    if (out != nullptr && help < out->size() && rowOf[help] == row) {
        // The free space behind the last item is put in front of the help item. In a bar 400 wide
        // whose last row ends at 330, the items from there on move 70 to the right. If the help
        // item stands on an earlier row, nothing moves.
        int shift = width - x;
        if (shift > 0) {
            for (size_t i = help; i < out->size(); ++i) {
                (*out)[i] = Offset((*out)[i], shift, 0);
            }
        }
    }
    return row + 1;
}

// Positions of the menu bar's items (desktop coordinates).
std::vector<RECT> BarLayout(Window* w) {
    std::vector<RECT> out;
    Menu* m = M(w->menu);
    RECT bar = MenuBarRect(w);
    // The result is empty when there is no menu or the bar has no area, so a hit test on it finds
    // nothing.
    if (m == nullptr || Empty(bar)) {
        return out;
    }
    BarLayoutIn(m, bar.right - bar.left, &out);
    for (RECT& r : out) {
        r = Offset(r, bar.left, bar.top);
    }
    return out;
}

int ItemHeight(const MenuItem& it) {
    return (it.flags & MF_SEPARATOR) != 0 ? kSeparatorHeight : std::max(TextHeight() + 2, GetSystemMetrics(SM_CYMENU) - 2);
}

SIZE PopupSize(Menu* m) {
    int width = 0;
    // Starts with the one-pixel frame at the top and bottom.
    int height = 2;
    for (const MenuItem& it : m->items) {
        std::string text = it.text;
        size_t tab = text.find('\t');
        int w = 0;
        if (tab != std::string::npos) {
            // Label and shortcut stand side by side with a gap of 16. A label of 60 and a shortcut
            // of 40 need 116, and with margins and frame the pop-up is 150 wide.
            w = TextWidth(text.substr(0, tab)) + 2 * kItemPadX + TextWidth(text.substr(tab + 1));
        } else {
            w = TextWidth(text);
        }
        width = std::max(width, w);
        height += ItemHeight(it);
    }
    return SIZE{width + kPopupMarginLeft + kPopupMarginRight + 2, height};
}

// Rows relative to the pop-up's corner, starting inside the frame. Drawing, hit testing and
// placing a nested pop-up share this, so what is lit is what the mouse hits. It must add up the
// same heights as PopupSize.
std::vector<RECT> PopupLayout(Menu* m, int width) {
    std::vector<RECT> out;
    int y = 1;
    for (const MenuItem& it : m->items) {
        int h = ItemHeight(it);
        out.push_back(RECT{1, y, width - 1, y + h});
        y += h;
    }
    return out;
}

void SendSelect(HMENU menu, int index) {
    Menu* m = M(menu);
    if (m == nullptr || !IsWindow(g_t.owner)) {
        return;
    }
    // Losing the highlight (index -1) sends nothing.
    if (index < 0 || index >= static_cast<int>(m->items.size())) {
        return;
    }
    const MenuItem& it = m->items[index];
    UINT flags = (it.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR)) | MF_HILITE;
    if (g_t.sysMenu) {
        flags |= MF_SYSMENU;
    }
    // A pop-up item is reported by its menu handle, a command by its id.
    WPARAM id = (it.flags & MF_POPUP) != 0 ? it.popup : static_cast<WPARAM>(it.id);
    SendMessage(g_t.owner, WM_MENUSELECT, id, MAKELPARAM(static_cast<WORD>(flags), menu));
}

void RedrawBar() {
    Window* w = W(g_t.owner);
    if (w != nullptr && HasMenuBar(w)) {
        PaintNonClient(w);
    }
}

void ClosePopupsFrom(size_t level) {
    while (g_t.levels.size() > level) {
        Level l = g_t.levels.back();
        // The level leaves the list before its window is destroyed, so messages sent during the
        // destruction no longer meet it there.
        g_t.levels.pop_back();
        if (l.wnd != 0) {
            DestroyWindow(l.wnd);
        }
    }
}

void Finish() {
    if (!g_t.active) {
        return;
    }
    HWND owner = g_t.owner;
    ClosePopupsFrom(0);
    // Cleared before the bar is painted, because DrawMenuBarInto shows a highlight as long as
    // tracking is active.
    g_t.active = false;
    g_t.sysMenu = false;
    if (Window* w = W(owner)) {
        if (HasMenuBar(w)) {
            PaintNonClient(w);
        }
        // The flags 0xFFFF with no menu tell the owner that the menu has closed. The window is
        // looked up first, as it may be gone by now.
        SendMessage(owner, WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0));
    }
    g_t.owner = 0;
}

void OpenPopup(HMENU popup, int x, int y, int indexInParent) {
    Menu* m = M(popup);
    if (m == nullptr) {
        return;
    }
    // A system menu opened from elsewhere (a maximised document's box in
    // the frame's bar) follows its own window's state too.
    if (Window* sw = W(m->sysOwner)) {
        if (sw->sysMenu == popup) {
            UpdateSystemMenuStates(sw, popup);
        }
    }
    // The owner may add, remove or grey items here, so the pop-up is measured after this call.
    SendMessage(g_t.owner, WM_INITMENUPOPUP, popup,
                MAKELPARAM(static_cast<WORD>(std::max(indexInParent, 0)), g_t.sysMenu ? 1 : 0));
    // The handler may have destroyed the menu or ended the tracking, so both are checked again.
    m = M(popup);
    if (m == nullptr || !g_t.active) {
        return;
    }
    SIZE s = PopupSize(m);
    int sw = ScreenWidth();
    int sh = ScreenHeight();
    // Pushed back onto the screen: a pop-up 200 wide at x 500 on a screen 640 wide moves to 440.
    // One larger than the screen starts at 0.
    if (x + s.cx > sw) {
        x = std::max(0, sw - s.cx);
    }
    if (y + s.cy > sh) {
        y = std::max(0, sh - s.cy);
    }
    Level l;
    l.menu = popup;
    l.rect = RECT{x, y, x + s.cx, y + s.cy};
    g_t.levels.push_back(l);
    size_t idx = g_t.levels.size() - 1;
    HWND wnd = CreateWindowEx(0, "#32768", "", WS_POPUP | WS_CLIPSIBLINGS, x, y, s.cx, s.cy, 0, 0, 0, nullptr);
    // Without a window the level is taken back. Callers learn that nothing opened from the number
    // of levels, since there is no return value.
    if (wnd == 0) {
        g_t.levels.pop_back();
        return;
    }
    // DrawPopup finds its level by this handle, so it is set before the window is shown. Showing
    // without activation leaves the owner active.
    g_t.levels[idx].wnd = wnd;
    ShowWindow(wnd, SW_SHOWNA);
}

// A pop-up is repainted when its paint message comes; the bar is part of the frame and is painted
// at once.
void InvalidateLevel(const Level& l) {
    if (l.wnd != 0) {
        InvalidateRect(l.wnd, nullptr, TRUE);
    } else {
        RedrawBar();
    }
}

void Select(size_t level, int index) {
    if (level >= g_t.levels.size()) {
        return;
    }
    Level& l = g_t.levels[level];
    // Stops repeated WM_MENUSELECT messages and redraws while the mouse moves within one item.
    if (l.sel == index) {
        return;
    }
    l.sel = index;
    InvalidateLevel(l);
    SendSelect(l.menu, index);
}

// Opens the pop-up of the selected item of a level.
void OpenSelected(size_t level) {
    // A copy, because closing and opening pop-ups changes the vector and would leave a reference
    // dangling.
    Level l = g_t.levels[level];
    Menu* m = M(l.menu);
    if (m == nullptr || l.sel < 0 || l.sel >= static_cast<int>(m->items.size())) {
        return;
    }
    const MenuItem& it = m->items[l.sel];
    if ((it.flags & MF_POPUP) == 0 || !Enabled(it)) {
        return;
    }
    // Pop-ups of a formerly selected item go first; the new one then becomes level + 1.
    ClosePopupsFrom(level + 1);
    HMENU popup = it.popup;
    int x = 0;
    int y = 0;
    if (l.wnd == 0) {
        Window* w = W(g_t.owner);
        std::vector<RECT> r = BarLayout(w);
        x = r[l.sel].left;
        y = r[l.sel].bottom + 1;
    } else {
        std::vector<RECT> r = PopupLayout(m, l.rect.right - l.rect.left);
        x = l.rect.right - 4;
        // One pixel up makes up for the new pop-up's frame, so its first row lines up with the
        // parent item. For a pop-up at 100 and an item at 41, y is 140 and the first row starts at
        // 141.
        y = l.rect.top + r[l.sel].top - 1;
    }
    OpenPopup(popup, x, y, l.sel);
    // OpenPopup may have opened nothing; the first selectable item is highlighted only if the new
    // level exists.
    if (g_t.levels.size() > level + 1) {
        Menu* pm = M(popup);
        if (pm != nullptr) {
            for (size_t i = 0; i < pm->items.size(); ++i) {
                if (Selectable(pm->items[i])) {
                    Select(level + 1, static_cast<int>(i));
                    break;
                }
            }
        }
    }
}

void Choose(size_t level, int index) {
    Level l = g_t.levels[level];
    Menu* m = M(l.menu);
    if (m == nullptr || index < 0 || index >= static_cast<int>(m->items.size())) {
        return;
    }
    // Copied, because Select below sends WM_MENUSELECT and its handler may change the menu.
    const MenuItem it = m->items[index];
    if (!Selectable(it)) {
        return;
    }
    Select(level, index);
    if ((it.flags & MF_POPUP) != 0) {
        OpenSelected(level);
        return;
    }
    // A greyed item stays highlighted and the menu stays open.
    if (!Enabled(it)) {
        return;
    }
    // Owner and kind of menu are saved because Finish clears them. The menu closes before the
    // command is posted, so the owner handles it with no menu open.
    HWND owner = g_t.owner;
    bool sys = g_t.sysMenu;
    Finish();
    // The kind of tracking decides the message, not the id: SC_RESTORE picked in a frame's bar
    // arrives as WM_COMMAND.
    if (sys) {
        PostMessage(owner, WM_SYSCOMMAND, static_cast<WPARAM>(it.id), 0);
    } else {
        PostMessage(owner, WM_COMMAND, static_cast<WPARAM>(it.id), 0);
    }
}

int NextSelectable(Menu* m, int from, int step) {
    int n = static_cast<int>(m->items.size());
    if (n == 0) {
        return -1;
    }
    int i = from;
    for (int k = 0; k < n; ++k) {
        // Adding n keeps the value from going negative when stepping back: from 0 with 5 items, (0
        // - 1 + 5) % 5 is 4. A start of -1 with step 1 gives 0. Separators are passed over, and a
        // menu of nothing else gives -1.
        i = (i + step + n) % n;
        if (Selectable(m->items[i])) {
            return i;
        }
    }
    return -1;
}

bool Start(HWND owner) {
    // A second menu is refused while one is open; callers then leave the open one alone.
    if (g_t.active) {
        return false;
    }
    g_t = Tracker{};
    g_t.active = true;
    g_t.owner = owner;
    return true;
}

bool TryMnemonic(size_t level, uint8_t ch) {
    Level& l = g_t.levels[level];
    Menu* m = M(l.menu);
    if (m == nullptr) {
        return false;
    }
    uint8_t up = Upper1252(ch);
    for (size_t i = 0; i < m->items.size(); ++i) {
        if (Selectable(m->items[i]) && ItemMnemonic(m->items[i]) == up) {
            Choose(level, static_cast<int>(i));
            return true;
        }
    }
    // No item has this letter, so the owner is asked. The high word of its answer decides: 2 picks
    // the item in the low word, 1 closes the menu, anything else beeps.
    LRESULT r = SendMessage(g_t.owner, WM_MENUCHAR, ch,
                            MAKELPARAM(static_cast<WORD>((l.wnd != 0 ? MF_POPUP : 0) | (g_t.sysMenu ? MF_SYSMENU : 0)), l.menu));
    // The owner may have closed the menu while answering; the key still counts as used.
    if (!g_t.active) {
        return true;
    }
    switch (HIWORD(r)) {
        case 2:
            Choose(level, LOWORD(r));
            return true;
        case 1:
            Finish();
            return true;
        default:
            MessageBeep(0);
            return true;
    }
}

// The system menu's items follow the window's state.
void UpdateSystemMenuStates(Window* w, HMENU sys) {
    bool zoomed = (w->style & WS_MAXIMIZE) != 0;
    bool iconic = (w->style & WS_MINIMIZE) != 0;
    // An item the program has deleted is simply not found by EnableMenuItem. For an unbound window
    // with sizing frame and both boxes, the normal state greys just Restore, while the maximised
    // state leaves Restore and Minimise enabled.
    EnableMenuItem(sys, SC_RESTORE, MF_BYCOMMAND | ((zoomed || iconic) ? MF_ENABLED : MF_GRAYED));
    // The bound window is moved and sized by the window manager, not inside the desktop.
    bool bound = IsBound(w);
    EnableMenuItem(sys, SC_MOVE, MF_BYCOMMAND | ((zoomed || bound) ? MF_GRAYED : MF_ENABLED));
    EnableMenuItem(sys, SC_SIZE,
                   MF_BYCOMMAND | ((zoomed || iconic || bound || (w->style & WS_THICKFRAME) == 0) ? MF_GRAYED : MF_ENABLED));
    EnableMenuItem(sys, SC_MINIMIZE, MF_BYCOMMAND | ((iconic || (w->style & WS_MINIMIZEBOX) == 0) ? MF_GRAYED : MF_ENABLED));
    EnableMenuItem(sys, SC_MAXIMIZE, MF_BYCOMMAND | ((zoomed || (w->style & WS_MAXIMIZEBOX) == 0) ? MF_GRAYED : MF_ENABLED));
}

void OpenSystemMenu(Window* w) {
    HMENU sys = GetSystemMenu(w->hwnd, FALSE);
    // Set before OpenPopup, which passes it on in WM_INITMENUPOPUP.
    g_t.sysMenu = true;
    RECT cap = CaptionRect(w);
    // A window without a caption opens the menu at its top left corner instead.
    int x = Empty(cap) ? w->window.left : cap.left;
    int y = Empty(cap) ? w->window.top : cap.bottom + 1;
    UpdateSystemMenuStates(w, sys);
    // An empty level 0 stands where the bar would be, so the system menu is level 1. The Escape
    // handling counts on this.
    Level bar;
    bar.menu = 0;
    g_t.levels.push_back(bar);
    OpenPopup(sys, x, y, 0);
    // More than the placeholder means the pop-up did open; otherwise tracking ends here.
    if (g_t.levels.size() > 1) {
        Menu* m = M(sys);
        int first = NextSelectable(m, -1, 1);
        Select(1, first);
    } else {
        Finish();
    }
}

int PopupItemAt(const Level& l, int x, int y) {
    Menu* m = M(l.menu);
    if (m == nullptr || !Contains(l.rect, x, y)) {
        // A point on the frame of the pop-up also ends up as -1, since no row covers it.
        return -1;
    }
    std::vector<RECT> r = PopupLayout(m, l.rect.right - l.rect.left);
    for (size_t i = 0; i < r.size(); ++i) {
        if (Contains(Offset(r[i], l.rect.left, l.rect.top), x, y)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void DrawPopup(HWND hwnd, HDC hdc) {
    const Level* l = nullptr;
    for (const Level& lv : g_t.levels) {
        if (lv.wnd == hwnd) {
            l = &lv;
        }
    }
    RECT client;
    GetClientRect(hwnd, &client);
    HBRUSH bg = CreateSolidBrush(GetSysColor(COLOR_MENU));
    FillRect(hdc, &client, bg);
    DeleteObject(bg);
    HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
    FrameRect(hdc, &client, frame);
    // With no level for this window, background and frame are still drawn; the frame brush must be
    // deleted on each way out.
    if (l == nullptr) {
        DeleteObject(frame);
        return;
    }
    Menu* m = M(l->menu);
    if (m == nullptr) {
        DeleteObject(frame);
        return;
    }
    std::vector<RECT> rects = PopupLayout(m, client.right);
    for (size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem& it = m->items[i];
        RECT r = rects[i];
        if ((it.flags & MF_SEPARATOR) != 0) {
            RECT line{r.left, (r.top + r.bottom) / 2, r.right, (r.top + r.bottom) / 2 + 1};
            FillRect(hdc, &line, frame);
            continue;
        }
        bool hot = static_cast<int>(i) == l->sel;
        COLORREF text = GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
        // Grey wins over the highlight colour, so a greyed item under the bar still reads as
        // greyed.
        if (!Enabled(it)) {
            text = GetSysColor(COLOR_GRAYTEXT);
        }
        if (hot) {
            HBRUSH hb = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
            FillRect(hdc, &r, hb);
            DeleteObject(hb);
        }
        if ((it.flags & MF_CHECKED) != 0) {
            // A check mark in the left margin.
            HBRUSH cb = CreateSolidBrush(text);
            int cx = r.left + 4;
            int cy = (r.top + r.bottom) / 2;
            // Two strokes of columns two pixels high: three going down to the right, then five
            // going up, 8 pixels wide together.
            for (int k = 0; k < 3; ++k) {
                RECT a{cx + k, cy + k - 1, cx + k + 1, cy + k + 1};
                FillRect(hdc, &a, cb);
            }
            for (int k = 0; k < 5; ++k) {
                RECT a{cx + 3 + k, cy + 1 - k, cx + 4 + k, cy + 3 - k};
                FillRect(hdc, &a, cb);
            }
            DeleteObject(cb);
        }
        std::string label = it.text;
        std::string accel;
        size_t tab = label.find('\t');
        if (tab != std::string::npos) {
            accel = label.substr(tab + 1);
            label = label.substr(0, tab);
        }
        // Label and shortcut share this rectangle, one set left and the other right; PopupSize has
        // left room for both.
        RECT tr{r.left + kPopupMarginLeft, r.top, r.right - kPopupMarginRight, r.bottom};
        DrawTextIn(hdc, label.c_str(), tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE, text);
        if (!accel.empty()) {
            DrawTextIn(hdc, accel.c_str(), tr, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, text);
        }
        if ((it.flags & MF_POPUP) != 0) {
            HBRUSH ab = CreateSolidBrush(text);
            int ax = r.right - 8;
            int ay = (r.top + r.bottom) / 2;
            // Four columns of 7, 5, 3 and 1 pixels form a triangle pointing right.
            for (int k = 0; k < 4; ++k) {
                RECT a{ax + k, ay - 3 + k, ax + k + 1, ay + 4 - k};
                FillRect(hdc, &a, ab);
            }
            DeleteObject(ab);
        }
    }
    DeleteObject(frame);
}

}  // namespace

int MenuBarRows(const Window* w, int windowWidth) {
    Menu* m = M(w->menu);
    if (m == nullptr) {
        return 1;
    }
    int f = NcFrameWidth(w);
    // The width is a parameter, so the rows can be worked out for a width the caller chooses. Both
    // frame sides come off: 300 with a frame of 4 leaves 292, and the result does not fall below
    // 1.
    return BarLayoutIn(m, std::max(windowWidth - 2 * f, 1), nullptr);
}

bool MenuActive() { return g_t.active; }

void MenuCancel() { Finish(); }

void MenuWindowGone(HWND hwnd) {
    if (!g_t.active) {
        return;
    }
    // Without its owner the menu has nobody to send a command to, so tracking ends.
    if (g_t.owner == hwnd) {
        Finish();
        return;
    }
    for (Level& l : g_t.levels) {
        if (l.wnd == hwnd) {
            // Clearing the handle keeps ClosePopupsFrom from destroying the window a second time.
            l.wnd = 0;
        }
    }
}

void MenuStartKeyboard(HWND hwnd, uint8_t ch, bool sysMenu) {
    Window* w = W(hwnd);
    if (w == nullptr || (w->style & WS_DISABLED) != 0) {
        return;
    }
    bool bar = HasMenuBar(w);
    // A letter pressed in a window without a bar cannot match anything and beeps; a call without a
    // letter goes on to the system menu.
    if (!bar && !sysMenu && ch != 0) {
        MessageBeep(0);
        return;
    }
    if (!bar && (w->style & WS_SYSMENU) == 0) {
        return;
    }
    if (!Start(hwnd)) {
        return;
    }
    SendMessage(hwnd, WM_INITMENU, bar ? w->menu : GetSystemMenu(hwnd, FALSE), 0);
    // The handler of WM_INITMENU may destroy the window, swap its menu or end tracking, so the
    // window is looked up again and its menu read after this point.
    w = W(hwnd);
    if (w == nullptr || !g_t.active) {
        Finish();
        return;
    }
    if (sysMenu || !bar) {
        OpenSystemMenu(w);
        return;
    }
    g_t.hasBar = true;
    Level l;
    l.menu = w->menu;
    g_t.levels.push_back(l);
    // Without a letter the first item is highlighted and no pop-up opens until another key comes.
    if (ch == 0) {
        Menu* m = M(w->menu);
        int first = m != nullptr ? NextSelectable(m, -1, 1) : -1;
        Select(0, first);
        return;
    }
    Menu* m = M(w->menu);
    uint8_t up = Upper1252(ch);
    for (size_t i = 0; m != nullptr && i < m->items.size(); ++i) {
        if (Selectable(m->items[i]) && ItemMnemonic(m->items[i]) == up) {
            // A bar item with a pop-up opens it; a plain command is posted at once.
            Choose(0, static_cast<int>(i));
            return;
        }
    }
    // The owner gets a say before the letter is given up: 2 picks an item, 0 closes with a beep
    // and other answers close silently.
    LRESULT r = SendMessage(hwnd, WM_MENUCHAR, ch, MAKELPARAM(0, w->menu));
    if (HIWORD(r) == 2 && g_t.active) {
        Choose(0, LOWORD(r));
        return;
    }
    Finish();
    if (HIWORD(r) == 0) {
        MessageBeep(0);
    }
}

void MenuStartMouse(HWND hwnd, int x, int y) {
    Window* w = W(hwnd);
    if (w == nullptr || !HasMenuBar(w)) {
        return;
    }
    int item = MenuBarHitItem(w, x, y);
    // The hit test comes before Start, so a click on the empty part of the bar does not begin
    // tracking.
    if (item < 0 || !Start(hwnd)) {
        return;
    }
    SendMessage(hwnd, WM_INITMENU, w->menu, 0);
    w = W(hwnd);
    if (w == nullptr || !g_t.active) {
        Finish();
        return;
    }
    g_t.hasBar = true;
    Level l;
    l.menu = w->menu;
    g_t.levels.push_back(l);
    Choose(0, item);
}

int MenuBarHitItem(Window* w, int x, int y) {
    std::vector<RECT> r = BarLayout(w);
    for (size_t i = 0; i < r.size(); ++i) {
        if (Contains(r[i], x, y)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool MenuTrackingKey(UINT msg, WPARAM vk, uint8_t ch) {
    if (!g_t.active) {
        return false;
    }
    bool down = msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN;
    bool isChar = msg == WM_CHAR || msg == WM_SYSCHAR;
    if (!down && !isChar) {
        // Returning true tells the caller that the key is used up.
        return true;  // key releases are swallowed while a menu is open
    }
    if (g_t.levels.empty()) {
        Finish();
        return true;
    }
    size_t level = g_t.levels.size() - 1;
    // A copy of the innermost level, since the cases below close and open levels.
    Level cur = g_t.levels[level];
    Menu* m = M(cur.menu);
    bool inBar = g_t.hasBar && level == 0;
    MSG filter{};
    filter.hwnd = g_t.owner;
    filter.message = msg;
    filter.wParam = vk;
    // The filters come before any handling; a filter that takes the key leaves the menu as it is.
    if (CallMsgFilterHooks(&filter, MSGF_MENU)) {
        return true;
    }
    if (down) {
        switch (vk) {
            case VK_MENU:
            case VK_F10:
                Finish();
                return true;
            case VK_ESCAPE:
                // Escape goes back one level, and from the bar it ends tracking.
                if (g_t.hasBar) {
                    if (level > 0) {
                        ClosePopupsFrom(level);
                        InvalidateLevel(g_t.levels.back());
                    } else {
                        Finish();
                    }
                } else {
                    // The outermost pop-up is level 1 under the system menu's placeholder and
                    // level 0 under TrackPopupMenu; Escape there closes the whole menu.
                    if (level > (g_t.sysMenu ? 1u : 0u)) {
                        ClosePopupsFrom(level);
                    } else {
                        Finish();
                    }
                }
                return true;
            case VK_LEFT:
            case VK_RIGHT: {
                int step = vk == VK_LEFT ? -1 : 1;
                if (!inBar && m != nullptr && vk == VK_RIGHT && cur.sel >= 0 &&
                    (m->items[cur.sel].flags & MF_POPUP) != 0) {
                    OpenSelected(level);
                    return true;
                }
                // From a pop-up nested in another, Left goes back one step. From level 1 it falls
                // through and moves along the bar.
                if (!inBar && level >= 2 && vk == VK_LEFT) {
                    ClosePopupsFrom(level);
                    return true;
                }
                if (g_t.hasBar) {
                    Menu* bar = M(g_t.levels[0].menu);
                    if (bar == nullptr) {
                        return true;
                    }
                    // Read before the pop-ups close, so that moving along the bar opens the
                    // neighbour's pop-up just when one was open before.
                    bool wasOpen = g_t.levels.size() > 1;
                    ClosePopupsFrom(1);
                    int next = NextSelectable(bar, g_t.levels[0].sel, step);
                    Select(0, next);
                    if (wasOpen) {
                        OpenSelected(0);
                    }
                }
                return true;
            }
            case VK_UP:
            case VK_DOWN:
                if (inBar) {
                    OpenSelected(0);
                } else if (m != nullptr) {
                    // With nothing selected, Down starts from -1 and reaches item 0. Up starts
                    // from 0 and wraps to the last item; from -1 it would land on the last but
                    // one.
                    int next = NextSelectable(m, cur.sel < 0 ? (vk == VK_UP ? 0 : -1) : cur.sel, vk == VK_UP ? -1 : 1);
                    Select(level, next);
                }
                return true;
            case VK_RETURN:
                if (cur.sel >= 0) {
                    Choose(level, cur.sel);
                }
                return true;
            default:
                break;
        }
    }
    // Control characters such as Tab are no mnemonics and are swallowed.
    if (ch >= 0x20 && !(inBar && cur.menu == 0)) {
        TryMnemonic(level, ch);
    }
    return true;
}

namespace {

UINT MouseMessage(UINT kind, int button) {
    // Kind 0 is a move, 1 a press, and other values a release.
    if (kind == 0) {
        return WM_MOUSEMOVE;
    }
    bool down = kind == 1;
    switch (button) {
        case SCREEN_BUTTON_RIGHT: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        case SCREEN_BUTTON_MIDDLE: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        default: return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    }
}

}  // namespace

bool MenuTrackingMouse(UINT kind, int button, int x, int y) {
    if (!g_t.active) {
        return false;
    }
    // The message filters see the input first and may take it or change it
    // (a program turns a right-button drag into a left-button pick).
    MSG filter{};
    POINT pt{x, y};
    filter.hwnd = WindowFromPoint(pt);
    // Outside any window the filters get the menu's owner as the target.
    if (filter.hwnd == 0) {
        filter.hwnd = g_t.owner;
    }
    filter.message = MouseMessage(kind, button);
    filter.pt = pt;
    filter.time = ScreenTickCount();
    if (CallMsgFilterHooks(&filter, MSGF_MENU)) {
        return true;
    }
    // Kind and button are read back from the message, so a filter's change takes effect. Other
    // messages, such as the middle button's, keep the values passed in.
    switch (filter.message) {
        case WM_MOUSEMOVE: kind = 0; break;
        case WM_LBUTTONDOWN: kind = 1; button = SCREEN_BUTTON_LEFT; break;
        case WM_LBUTTONUP: kind = 2; button = SCREEN_BUTTON_LEFT; break;
        case WM_RBUTTONDOWN: kind = 1; button = SCREEN_BUTTON_RIGHT; break;
        case WM_RBUTTONUP: kind = 2; button = SCREEN_BUTTON_RIGHT; break;
        default: break;
    }
    // A filter may have closed the menu; the input is still used up.
    if (!g_t.active) {
        return true;
    }
    // A pop-up menu tracked for the left button lets the right button's
    // press and release inside it go by (the release of the click that
    // opened it must not pick the item under the pointer).
    bool ignoredButton = g_t.popupOnly && !g_t.rightButton && kind != 0 && button != SCREEN_BUTTON_LEFT;
    // The innermost pop-up under the point.
    for (size_t i = g_t.levels.size(); i-- > 0;) {
        const Level& l = g_t.levels[i];
        // The bar and the system menu's placeholder have no window; the bar is tested after the
        // loop.
        if (l.wnd == 0) {
            continue;
        }
        if (Contains(l.rect, x, y)) {
            if (ignoredButton) {
                return true;
            }
            int item = PopupItemAt(l, x, y);
            if (kind == 0 || kind == 1) {
                // Moving within the selected item changes nothing, so its open pop-up stays.
                if (item >= 0 && item != l.sel) {
                    Select(i, item);
                    ClosePopupsFrom(i + 1);
                    Menu* m = M(g_t.levels[i].menu);
                    if (m != nullptr && (m->items[item].flags & MF_POPUP) != 0) {
                        OpenSelected(i);
                    }
                }
            } else if (item >= 0) {
                // Releasing the button picks; pressing just highlights and opens. This allows
                // press, drag and release in one go.
                Choose(i, item);
            }
            // A point on the pop-up's frame picks nothing and does not close the menu.
            return true;
        }
    }
    if (g_t.hasBar) {
        Window* w = W(g_t.owner);
        int item = w != nullptr ? MenuBarHitItem(w, x, y) : -1;
        if (item >= 0) {
            if (kind == 1 && item == g_t.levels[0].sel && g_t.levels.size() > 1) {
                Finish();  // a second click on the open item closes the menu
                return true;
            }
            // Moving along the bar switches pop-ups when one is open; with the bar merely
            // highlighted, a press is needed.
            if (kind == 1 || (kind == 0 && g_t.levels.size() > 1 && item != g_t.levels[0].sel)) {
                ClosePopupsFrom(1);
                Select(0, item);
                Choose(0, item);
            }
            return true;
        }
    }
    // A press elsewhere closes the menu. A release elsewhere does not, so the menu stays open
    // after the click that opened it.
    if (kind == 1) {
        Finish();
    }
    return true;
}

void DrawMenuBarInto(Window* w, HDC hdc, const RECT& bar) {
    HBRUSH bg = CreateSolidBrush(GetSysColor(COLOR_MENU));
    FillRect(hdc, &bar, bg);
    DeleteObject(bg);
    Menu* m = M(w->menu);
    if (m == nullptr) {
        return;
    }
    std::vector<RECT> layout = BarLayout(w);
    // The highlight belongs to the tracked owner; bars of other windows are drawn plain.
    bool tracking = g_t.active && g_t.hasBar && g_t.owner == w->hwnd && !g_t.levels.empty();
    for (size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem& it = m->items[i];
        if ((it.flags & MF_SEPARATOR) != 0) {
            continue;
        }
        // The layout is in desktop coordinates and the drawing in window ones: with the window at
        // x 100, an item at 108 is drawn at 8.
        RECT r = Offset(layout[i], -w->window.left, -w->window.top);
        bool hot = tracking && g_t.levels[0].sel == static_cast<int>(i);
        if (it.mdiItem != 0) {
            DrawMdiBarItem(hdc, r, it.mdiItem, hot);
            continue;
        }
        COLORREF text = GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
        if (!Enabled(it)) {
            text = GetSysColor(COLOR_GRAYTEXT);
        }
        if (hot) {
            HBRUSH hb = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
            FillRect(hdc, &r, hb);
            DeleteObject(hb);
        }
        DrawTextIn(hdc, it.text.c_str(), r, DT_CENTER | DT_VCENTER | DT_SINGLELINE, text);
    }
}

// Closes the open menu when the menu is one of its levels (it is being
// destroyed).
void MenuCloseIfOpen(HMENU menu) {
    if (g_t.active) {
        for (const Level& l : g_t.levels) {
            if (l.menu == menu) {
                Finish();
                // Finish empties the list being walked, so the loop must stop here.
                break;
            }
        }
    }
}

LRESULT MenuPopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC hdc = BeginPaint(hwnd, &ps);
            if (hdc != 0) {
                DrawPopup(hwnd, hdc);
            }
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            // Claims the erasing as done, because DrawPopup fills the whole client area itself;
            // erasing before it would flicker.
            return 1;
        case WM_MOUSEACTIVATE:
            // A click in the pop-up must not take activation away from the owner.
            return MA_NOACTIVATE;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace user

using namespace user;

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    Menu* m = M(menu);
    if (m == nullptr || W(owner) == nullptr || !Start(owner)) {
        return FALSE;
    }
    SendMessage(owner, WM_INITMENU, menu, 0);
    // The owner may have destroyed the menu or ended tracking while handling WM_INITMENU.
    m = M(menu);
    if (m == nullptr || !g_t.active) {
        Finish();
        return FALSE;
    }
    SIZE s = PopupSize(m);
    // The width decides where the left edge goes: for x 300 and a pop-up 120 wide, right alignment
    // starts at 180 and centring at 240.
    if ((flags & TPM_RIGHTALIGN) != 0) {
        x -= s.cx;
    } else if ((flags & TPM_CENTERALIGN) != 0) {
        x -= s.cx / 2;
    }
    g_t.popupOnly = true;
    g_t.rightButton = (flags & TPM_RIGHTBUTTON) != 0;
    OpenPopup(menu, x, y, 0);
    // No level means the pop-up could not be opened or has been closed already.
    if (g_t.levels.empty()) {
        Finish();
        return FALSE;
    }
    // The menu's own loop: input reaches the tracker as messages are pulled.
    bool idleSent = false;
    uint32_t idleWaited = 0;
    MSG msg;
    while (g_t.active) {
        // Looking pulls the desktop's input through the tracker; a message
        // left behind by the menu's closing (its command) is the caller's.
        bool any = PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE) != 0;
        if (!g_t.active) {
            break;
        }
        if (any && PeekMessage(&msg, 0, 0, 0, PM_REMOVE) != 0) {
            idleSent = false;
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop outside
                Finish();
                break;
            }
            if (CallMsgFilterHooks(&msg, MSGF_MENU)) {
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessage(&msg);
            continue;
        }
        // The second look may also have pulled input that closed the menu.
        if (!g_t.active) {
            break;
        }
        // WM_ENTERIDLE goes out once per idle stretch; a message or new input arms it again.
        if (!idleSent) {
            idleSent = true;
            HWND popupWnd = g_t.levels.empty() ? 0 : g_t.levels.back().wnd;
            if (IsWindow(owner) != 0) {
                SendMessage(owner, WM_ENTERIDLE, MSGF_MENU, MAKELPARAM(popupWnd, 0));
            }
            // An idle hook that answers true starts the waiting time from zero.
            if (CallModalIdleHook(owner)) idleWaited = 0;
            continue;
        }
        if (WaitForModalInput(&idleWaited)) {
            idleSent = false;
            continue;
        }
        Finish();  // nobody is there to answer the menu
    }
    // TRUE says that the menu was shown, not that something was picked. A chosen command waits in
    // the queue as a posted message, so the caller gets it after this returns.
    return TRUE;
}

DWORD GetMenuCheckMarkDimensions() { return MAKELONG(13, 13); }

BOOL EndMenu() {
    Finish();
    return TRUE;
}
