// The list box control ("LISTBOX").
//
// Items are kept in order with their text, their 32-bit value and their
// selection bit; an owner-drawn list without LBS_HASSTRINGS keeps the value
// it was given as the item itself. A single-selection list has one current
// item (or none); multiple-selection lists have a caret item (the one with
// the focus rectangle) and an anchor for extended selection. The count of
// items stays within 16 bits: an add beyond that fails with LB_ERRSPACE and
// keeps the items there are.
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/user/controlkit.h"
#include "platform/user/internal.h"

namespace user {

namespace {

// Insert checks this before adding, so the highest index is 32766. Indexes therefore fit a signed
// 16-bit word and never collide with 0xFFFF, which the messages use for "none", "all" or "at the
// end".
constexpr int kMaxItems = 0x7FFF;

struct Item {
    std::string text;
    DWORD data = 0;
    // The selection as painted and as reported by LB_GETSEL. In a single-selection list SetCur
    // keeps it in step with List::cur.
    bool sel = false;
    int height = 0;  // owner-drawn variable lists
};

// The state of one list window, kept in Lists() from WM_NCCREATE until WM_NCDESTROY.
struct List {
    std::vector<Item> items;
    // Current item of a single-selection list, -1 for none. Insertions and deletions shift it so
    // that it stays on the same item.
    int cur = -1;
    // Stays 0 in an empty list, so the item count must be checked before it is used as an index.
    int caret = 0;
    // The fixed end of a Shift selection. A plain pick or a Ctrl toggle moves it, a Shift pick
    // doesn't.
    int anchor = 0;
    // First item shown. Code may set it out of range as long as UpdateScroll follows, which clamps
    // it to 0..MaxTop.
    int top = 0;
    // Height of every row except in LBS_OWNERDRAWVARIABLE lists, where each item has its own. The
    // 16 is a start value until Metrics or Measure sets it.
    int itemH = 16;
    int aveW = 8;
    HFONT font = 0;
    bool focus = false;
    bool tracking = false;
    std::vector<int> tabs;  // pixels
    int hExtent = 0;
    // Combo box this list serves, or 0. When set, notifications go to the combo, and owner-draw
    // requests go to the combo's parent under the combo's id.
    HWND combo = 0;
    // A dropped list never takes the focus or the capture itself; it reports picks and cancels to
    // its combo.
    bool dropDown = false;
    bool vscroll = false;  // created with WS_VSCROLL: the bar comes and goes
};

// An unordered_map keeps references to its elements valid when others are added, so a List&
// survives the creation of further list boxes. Only erasing its own entry ends it.
std::unordered_map<HWND, List>& Lists() {
    static std::unordered_map<HWND, List> m;
    return m;
}

// Null before WM_NCCREATE and after WM_NCDESTROY. Code that has sent messages must ask again,
// since a handler may have destroyed the window.
List* L(HWND hwnd) {
    auto it = Lists().find(hwnd);
    return it != Lists().end() ? &it->second : nullptr;
}

// Read afresh at each use, because the WS_VSCROLL bit changes while the list lives.
DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }
bool MultiSel(HWND hwnd) { return (StyleOf(hwnd) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
bool Extended(HWND hwnd) { return (StyleOf(hwnd) & LBS_EXTENDEDSEL) != 0; }
bool OwnerDraw(HWND hwnd) { return (StyleOf(hwnd) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
bool Variable(HWND hwnd) { return (StyleOf(hwnd) & LBS_OWNERDRAWVARIABLE) != 0; }
// An ordinary list always holds strings; only an owner-drawn one needs LBS_HASSTRINGS to do so.
bool HasStrings(HWND hwnd) { return !OwnerDraw(hwnd) || (StyleOf(hwnd) & LBS_HASSTRINGS) != 0; }
int Count(const List& l) { return static_cast<int>(l.items.size()); }

// Where notifications and owner-draw requests go, and as what.
HWND Owner(HWND hwnd, const List& l) { return l.combo != 0 ? GetParent(l.combo) : GetParent(hwnd); }
UINT CtlType(const List& l) { return l.combo != 0 ? ODT_COMBOBOX : ODT_LISTBOX; }
UINT CtlId(HWND hwnd, const List& l) { return static_cast<UINT>(GetDlgCtrlID(l.combo != 0 ? l.combo : hwnd)); }

// Reports an event to the combo or the parent. The receiver's handler runs before this returns and
// may change or destroy the list, so callers either stop here or look the list up again.
void Tell(HWND hwnd, const List& l, UINT code) {
    if (l.combo != 0) {
        // The combo gets the list's handle in the low word of lParam and the code in the high
        // word.
        SendMessage(l.combo, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(hwnd)), MAKELPARAM(hwnd, static_cast<WORD>(code)));
        return;
    }
    // These three reach the parent even without LBS_NOTIFY.
    bool always = code == LBN_SETFOCUS || code == LBN_KILLFOCUS || code == LBN_ERRSPACE;
    if (always || (StyleOf(hwnd) & LBS_NOTIFY) != 0) {
        NotifyParent(hwnd, code);
    }
}

// An index outside the list gives the common height. An item's own height counts as at least 1, so
// loops that add up rows always advance.
int ItemHeight(HWND hwnd, const List& l, int i) {
    if (Variable(hwnd) && i >= 0 && i < Count(l)) {
        return std::max(1, l.items[static_cast<size_t>(i)].height);
    }
    return l.itemH;
}

int ClientHeight(HWND hwnd) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    return rc.bottom - rc.top;
}

// Items wholly shown from the top item down (at least one).
int PageSize(HWND hwnd, const List& l) {
    int h = ClientHeight(hwnd);
    int n = 0;
    int y = 0;
    for (int i = l.top; i < Count(l); ++i) {
        y += ItemHeight(hwnd, l, i);
        // A row cut off by the bottom edge doesn't count.
        if (y > h) {
            break;
        }
        ++n;
    }
    // Either the list is empty or the top item alone is taller than the client area. The page is
    // then estimated from the common height: 100 pixels with rows of 16 give 6.
    if (n == 0) {
        n = std::max(1, h / std::max(1, l.itemH));
    }
    return std::max(1, n);
}

// The largest top index that leaves no needless gap at the end, found by stacking rows upwards
// from the last one. Ten rows of 16 in 50 pixels: three fit (48), so the answer is 7.
int MaxTop(HWND hwnd, const List& l) {
    int h = ClientHeight(hwnd);
    int y = 0;
    int i = Count(l);
    while (i > 0 && y + ItemHeight(hwnd, l, i - 1) <= h) {
        y += ItemHeight(hwnd, l, i - 1);
        --i;
    }
    // If even the last item is too tall to fit, i is still Count; this brings it back to the last
    // index, or to 0 in an empty list.
    return std::min(i, std::max(0, Count(l) - 1));
}

// Gives client coordinates also for items scrolled out of view. Above the top they are negative:
// with top 3 and rows of 16, item 1 starts at -32.
bool ItemRect(HWND hwnd, const List& l, int i, RECT* r) {
    if (i < 0 || i >= Count(l)) {
        return false;
    }
    RECT rc;
    GetClientRect(hwnd, &rc);
    int y = 0;
    if (i >= l.top) {
        for (int k = l.top; k < i; ++k) {
            y += ItemHeight(hwnd, l, k);
        }
    } else {
        for (int k = i; k < l.top; ++k) {
            y -= ItemHeight(hwnd, l, k);
        }
    }
    *r = RECT{rc.left, y, rc.right, y + ItemHeight(hwnd, l, i)};
    return true;
}

// Maps a client y to an item, also outside the client area during a drag. Above it the answer is
// the item just before the top, so the list scrolls up row by row; below the last row it is the
// last item. An empty list can give -1 or 0, so callers check the count.
int ItemAt(HWND hwnd, const List& l, int y) {
    if (y < 0) {
        return l.top > 0 ? l.top - 1 : 0;
    }
    int at = 0;
    for (int i = l.top; i < Count(l); ++i) {
        int h = ItemHeight(hwnd, l, i);
        if (y < at + h) {
            return i;
        }
        at += h;
    }
    return Count(l) - 1;
}

void Repaint(HWND hwnd) {
    if ((StyleOf(hwnd) & LBS_NOREDRAW) == 0) {
        // No erase is asked for, because PaintList fills the whole background itself.
        InvalidateRect(hwnd, nullptr, FALSE);
    }
}

// Has to follow each change to the items, their heights, the window size or top. It brings top
// back into range even for a list without a scroll bar.
void UpdateScroll(HWND hwnd, List& l) {
    l.top = std::max(0, std::min(l.top, MaxTop(hwnd, l)));
    if (!l.vscroll) {
        return;
    }
    // The bar shows only while some item lies out of view, unless the list
    // asks to keep it.
    int maxTop = MaxTop(hwnd, l);
    SetScrollRange(hwnd, SB_VERT, 0, maxTop, FALSE);
    SetScrollPos(hwnd, SB_VERT, l.top, TRUE);
    bool show = maxTop > 0 || (StyleOf(hwnd) & LBS_DISABLENOSCROLL) != 0;
    // Compares with the bar's actual state, so ShowScrollBar is called only when the bar has to
    // come or go.
    if (show != ((StyleOf(hwnd) & WS_VSCROLL) != 0)) {
        ShowScrollBar(hwnd, SB_VERT, show ? TRUE : FALSE);
    }
}

// Scrolls no further than needed to show item i.
void ShowItem(HWND hwnd, List& l, int i) {
    if (i < 0 || i >= Count(l)) {
        return;
    }
    if (i < l.top) {
        l.top = i;
    } else {
        // Moves one row at a time because with variable heights the page size depends on top. With
        // ten equal rows, five to a page, top 0 and i = 7, top stops at 3, which shows 3 to 7. The
        // second test ends the loop at i itself when that item is taller than the view.
        while (i >= l.top + PageSize(hwnd, l) && l.top < i) {
            ++l.top;
        }
    }
    UpdateScroll(hwnd, l);
}

// Tells the owner that an owner-drawn item is going. Must be called while the item is still in the
// vector, since its value is read from there.
void SendDelete(HWND hwnd, const List& l, int i) {
    if (!OwnerDraw(hwnd)) {
        return;
    }
    DELETEITEMSTRUCT d;
    d.CtlType = CtlType(l);
    d.CtlID = CtlId(hwnd, l);
    d.itemID = static_cast<UINT>(i);
    d.hwndItem = l.combo != 0 ? l.combo : hwnd;
    d.itemData = l.items[static_cast<size_t>(i)].data;
    SendMessage(Owner(hwnd, l), WM_DELETEITEM, static_cast<WPARAM>(d.CtlID), reinterpret_cast<LPARAM>(&d));
}

// Asks the owner for a height. An index in range sets that item's own height; otherwise the common
// height is set, which is how WM_CREATE uses it with index 0 on a list that is still empty.
void Measure(HWND hwnd, List& l, int i) {
    MEASUREITEMSTRUCT m;
    m.CtlType = CtlType(l);
    m.CtlID = CtlId(hwnd, l);
    m.itemID = static_cast<UINT>(i);
    // Filled in beforehand, so an owner that doesn't answer leaves the height as it was.
    m.itemHeight = static_cast<UINT>(l.itemH);
    if (i >= 0 && i < Count(l)) {
        m.itemData = l.items[static_cast<size_t>(i)].data;
    }
    RECT rc;
    GetClientRect(hwnd, &rc);
    m.itemWidth = static_cast<UINT>(rc.right - rc.left);
    SendMessage(Owner(hwnd, l), WM_MEASUREITEM, static_cast<WPARAM>(m.CtlID), reinterpret_cast<LPARAM>(&m));
    if (i >= 0 && i < Count(l)) {
        l.items[static_cast<size_t>(i)].height = std::max<int>(1, m.itemHeight);
    } else {
        l.itemH = std::max<int>(1, m.itemHeight);
    }
}

// Where a new item goes in a sorted list.
int SortedPlace(HWND hwnd, const List& l, const Item& item) {
    // Binary search over lo..hi, which works only while the items are in order. LB_INSERTSTRING
    // names its place and doesn't come through here.
    int lo = 0;
    int hi = Count(l);
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        const Item& other = l.items[static_cast<size_t>(mid)];
        int c;
        if (HasStrings(hwnd)) {
            c = CompareNoCase(item.text, other.text);
        } else {
            COMPAREITEMSTRUCT ci;
            ci.CtlType = CtlType(l);
            ci.CtlID = CtlId(hwnd, l);
            ci.hwndItem = l.combo != 0 ? l.combo : hwnd;
            // The new item has no index yet; the owner has to compare by the item values.
            ci.itemID1 = 0xFFFF;
            ci.itemData1 = item.data;
            ci.itemID2 = static_cast<UINT>(mid);
            ci.itemData2 = other.data;
            c = static_cast<int>(SendMessage(Owner(hwnd, l), WM_COMPAREITEM, static_cast<WPARAM>(ci.CtlID),
                                             reinterpret_cast<LPARAM>(&ci)));
        }
        // Equal items go to the right, so a new one lands after those already there. Adding "b" to
        // a, b, c: the middle item is equal, lo becomes 2, then "c" is greater, and the result is
        // 2.
        if (c < 0) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}

// Adds one item and returns its index. A negative at means "choose the place"; otherwise at must
// lie within 0..Count, which LB_INSERTSTRING checks against the upper end.
LRESULT Insert(HWND hwnd, List& l, int at, LPARAM lParam) {
    if (Count(l) >= kMaxItems) {
        Tell(hwnd, l, LBN_ERRSPACE);
        return LB_ERRSPACE;
    }
    Item item;
    if (HasStrings(hwnd)) {
        const char* s = reinterpret_cast<const char*>(lParam);
        item.text = s != nullptr ? s : "";
    } else {
        // With strings the value stays 0 until LB_SETITEMDATA sets it.
        item.data = static_cast<DWORD>(lParam);
    }
    if (at < 0) {
        at = (StyleOf(hwnd) & LBS_SORT) != 0 ? SortedPlace(hwnd, l, item) : Count(l);
    }
    l.items.insert(l.items.begin() + at, item);
    // Keeps the selection on the same item: with cur 4, an insertion at 2 makes it 5.
    if (l.cur >= at) {
        ++l.cur;
    }
    // The count test covers the first item of an empty list: the caret is already 0 there, and
    // moving it to 1 would put it past the end.
    if (l.caret >= at && Count(l) > 1) {
        ++l.caret;
    }
    // Only after the insertion, because Measure reads the item's value and stores its height by
    // index.
    if (Variable(hwnd)) {
        Measure(hwnd, l, at);
    }
    UpdateScroll(hwnd, l);
    Repaint(hwnd);
    return at;
}

const char* Text(const Item& it) { return it.text.c_str(); }

// A list without strings compares the 32-bit value and ignores exact. With strings, exact asks for
// the whole text and otherwise the beginning is enough, both without regard to case.
bool Matches(HWND hwnd, const Item& it, LPARAM lParam, bool exact) {
    if (!HasStrings(hwnd)) {
        return it.data == static_cast<DWORD>(lParam);
    }
    const char* s = reinterpret_cast<const char*>(lParam);
    std::string want = s != nullptr ? s : "";
    return exact ? CompareNoCase(it.text, want) == 0 : StartsNoCase(it.text, want);
}

// The first item after start (wrapping) that matches; LB_ERR when none.
LRESULT Find(HWND hwnd, const List& l, WPARAM start, LPARAM lParam, bool exact) {
    int n = Count(l);
    // With 5 items and start 3 the order is 4, 0, 1, 2, 3, so the start item itself is tried last.
    // In an empty list the loop body never runs, which also keeps the modulo from dividing by
    // zero.
    int from = start == 0xFFFF || start >= n ? 0 : start + 1;
    for (int k = 0; k < n; ++k) {
        int i = (from + k) % n;
        if (Matches(hwnd, l.items[static_cast<size_t>(i)], lParam, exact)) {
            return i;
        }
    }
    return LB_ERR;
}

// Moves the selection of a single-selection list. An index out of range clears it and leaves the
// caret and the scroll position alone. It sends no notification; UserPick does that for moves made
// by the user.
void SetCur(HWND hwnd, List& l, int i) {
    if (l.cur >= 0 && l.cur < Count(l)) {
        l.items[static_cast<size_t>(l.cur)].sel = false;
    }
    l.cur = i >= 0 && i < Count(l) ? i : -1;
    if (l.cur >= 0) {
        l.items[static_cast<size_t>(l.cur)].sel = true;
        l.caret = l.cur;
        ShowItem(hwnd, l, l.cur);
    }
    Repaint(hwnd);
}

// Sets the bits from a to b, both included, in either order: anchor 6 and pick 2 cover 2 to 6.
void SelectRange(List& l, int a, int b, bool on) {
    if (a > b) {
        std::swap(a, b);
    }
    // The count test also covers an empty list, for which callers pass 0 and -1; swapped, that is
    // -1 to 0, and nothing is touched.
    for (int i = std::max(0, a); i <= b && i < Count(l); ++i) {
        l.items[static_cast<size_t>(i)].sel = on;
    }
}

// A user's move of the caret to i (a click or a key): what it selects
// depends on the kind of list and the shift keys.
void UserPick(HWND hwnd, List& l, int i, bool shift, bool ctrl, bool toggle) {
    if (i < 0 || i >= Count(l)) {
        return;
    }
    bool changed = false;
    if (!MultiSel(hwnd)) {
        // Compared before SetCur overwrites cur. Picking the current item again thus sends no
        // LBN_SELCHANGE.
        changed = l.cur != i;
        SetCur(hwnd, l, i);
    } else if (!Extended(hwnd)) {
        l.caret = i;
        // In a plain multiple-selection list, moving with the arrow keys only carries the caret; a
        // click or the space bar passes toggle and flips the item.
        if (toggle) {
            l.items[static_cast<size_t>(i)].sel = !l.items[static_cast<size_t>(i)].sel;
            changed = true;
        }
    } else {
        l.caret = i;
        if (shift) {
            // Shift alone replaces the selection with the range; Shift with Ctrl adds the range to
            // it.
            if (!ctrl) {
                SelectRange(l, 0, Count(l) - 1, false);
            }
            // The anchor stays put, so a following Shift pick starts from the same item. With
            // anchor 3, picking 6 and then 1 leaves 1 to 3 selected.
            SelectRange(l, l.anchor, i, true);
        } else if (ctrl) {
            // Ctrl with an arrow key moves the caret and keeps the selection as it is.
            if (toggle) {
                l.items[static_cast<size_t>(i)].sel = !l.items[static_cast<size_t>(i)].sel;
                l.anchor = i;
            }
        } else {
            SelectRange(l, 0, Count(l) - 1, false);
            l.items[static_cast<size_t>(i)].sel = true;
            l.anchor = i;
        }
        changed = true;
    }
    ShowItem(hwnd, l, i);
    Repaint(hwnd);
    // Comes last because the owner's handler may destroy the list; l isn't touched after it.
    if (changed) {
        Tell(hwnd, l, LBN_SELCHANGE);
    }
}

// The high bit of GetKeyState tells whether the key is down; the low bit is only the toggle state.
bool KeyIsPressed(WORD vk) { return (GetKeyState(vk) & 0x8000) != 0; }

// Draws the text in runs between tabs, each run starting at its tab stop. Stops are measured from
// x0, not from the edge of the window.
void DrawTabbed(HDC dc, const List& l, const std::string& s, int x0, int y, bool useTabs) {
    int x = x0;
    size_t run = 0;
    int tabIndex = 0;
    // Runs one step past the last character, so the final run is drawn by the same code.
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || (useTabs && s[i] == '\t')) {
            if (i > run) {
                TextOut(dc, x, y, s.data() + run, static_cast<int>(i - run));
                x += LOWORD(GetTextExtent(dc, s.data() + run, static_cast<int>(i - run)));
            }
            if (i < s.size()) {
                int rel = x - x0;
                int stop;
                // Several stops are used one after the other. A single stop is a repeating
                // distance, and without stops, or once they are used up, the distance is eight
                // average characters or that single stop.
                if (l.tabs.size() > 1 && tabIndex < static_cast<int>(l.tabs.size())) {
                    stop = l.tabs[static_cast<size_t>(tabIndex)];
                } else {
                    int every = l.tabs.size() == 1 ? l.tabs[0] : 8 * l.aveW;
                    every = std::max(every, 1);
                    // The next multiple beyond the text: with a distance of 64 and text ending at
                    // 70, the stop is 128.
                    stop = (rel / every + 1) * every;
                }
                // Text that already reaches past its stop carries on where it is, not backwards
                // over itself.
                x = x0 + std::max(stop, rel);
                ++tabIndex;
            }
            run = i + 1;
        }
    }
}

// Draws from the top item down to the bottom edge, including a last row that is only partly in
// view.
void PaintList(HWND hwnd, HDC dc) {
    List* pl = L(hwnd);
    if (pl == nullptr) {
        return;
    }
    List& l = *pl;
    RECT rc;
    GetClientRect(hwnd, &rc);
    HGDIOBJ oldFont = SelectObject(dc, l.font != 0 ? l.font : GetStockObject(SYSTEM_FONT));
    HBRUSH bg = ControlBrush(l.combo != 0 ? l.combo : hwnd, dc, CTLCOLOR_LISTBOX);
    // Read after ControlBrush, because answering a control colour request may set the text colour
    // on this dc. A disabled list is grey whatever colour was set.
    COLORREF textColor = IsWindowEnabled(hwnd) != 0 ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    FillRect(dc, &rc, bg);
    SetBkMode(dc, TRANSPARENT);
    bool useTabs = (StyleOf(hwnd) & LBS_USETABSTOPS) != 0;
    int y = 0;
    for (int i = l.top; i < Count(l) && y < rc.bottom; ++i) {
        const Item& it = l.items[static_cast<size_t>(i)];
        int h = ItemHeight(hwnd, l, i);
        RECT r{rc.left, y, rc.right, y + h};
        bool hasFocus = l.focus && i == l.caret;
        if (OwnerDraw(hwnd)) {
            DRAWITEMSTRUCT d;
            d.CtlType = CtlType(l);
            d.CtlID = CtlId(hwnd, l);
            d.itemID = static_cast<UINT>(i);
            d.itemAction = ODA_DRAWENTIRE;
            d.itemState = (it.sel ? ODS_SELECTED : 0) | (hasFocus ? ODS_FOCUS : 0) |
                          (IsWindowEnabled(hwnd) != 0 ? 0 : ODS_DISABLED);
            d.hwndItem = hwnd;
            d.hDC = dc;
            d.rcItem = r;
            d.itemData = it.data;
            SendMessage(Owner(hwnd, l), WM_DRAWITEM, static_cast<WPARAM>(d.CtlID), reinterpret_cast<LPARAM>(&d));
        } else {
            if (it.sel) {
                HBRUSH hb = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
                FillRect(dc, &r, hb);
                DeleteObject(hb);
                SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            } else {
                // Set for each row, since a selected row before it leaves the highlight colour in
                // the dc.
                SetTextColor(dc, textColor);
            }
            DrawTabbed(dc, l, it.text, r.left + 2, r.top, useTabs);
            // Only the selected item of a single-selection list in a combo goes without the
            // rectangle; there the highlight alone marks it.
            if (hasFocus && (MultiSel(hwnd) || !it.sel || l.combo == 0)) {
                // The dotted focus rectangle, every second pixel.
                COLORREF c = it.sel ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_WINDOWTEXT);
                for (int x = r.left; x < r.right; x += 2) {
                    SetPixel(dc, x, r.top, c);
                    SetPixel(dc, x, r.bottom - 1, c);
                }
                for (int yy = r.top; yy < r.bottom; yy += 2) {
                    SetPixel(dc, r.left, yy, c);
                    SetPixel(dc, r.right - 1, yy, c);
                }
            }
        }
        y += h;
    }
    SelectObject(dc, oldFont);
}

// Measures the font in a memory dc. The old font goes back before the dc is deleted, so ours isn't
// selected into a dc that goes away.
void Metrics(HWND hwnd, List& l) {
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, l.font != 0 ? l.font : GetStockObject(SYSTEM_FONT));
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    DeleteDC(dc);
    l.aveW = std::max<int>(tm.tmAveCharWidth, 1);
    // An owner-drawn list gets its height from WM_MEASUREITEM or LB_SETITEMHEIGHT, so a new font
    // must not overwrite it.
    if (!OwnerDraw(hwnd)) {
        l.itemH = std::max<int>(tm.tmHeight, 1);
    }
}

// Without LBS_NOINTEGRALHEIGHT the list shows whole items only.
void IntegralHeight(HWND hwnd, const List& l) {
    // With variable heights there is no single row height to round to.
    if ((StyleOf(hwnd) & LBS_NOINTEGRALHEIGHT) != 0 || Variable(hwnd)) {
        return;
    }
    int h = ClientHeight(hwnd);
    if (h <= 0) {
        return;
    }
    // Rounds down, but never below one row. A client height of 100 with rows of 16 gives 96, so
    // the window loses 4 pixels; a height of 10 gives 16, and it grows by 6.
    int want = std::max(1, h / l.itemH) * l.itemH;
    if (want != h) {
        RECT wr;
        GetWindowRect(hwnd, &wr);
        // Changes the outer height by the client difference, so borders stay as they are.
        SetWindowPos(hwnd, 0, 0, 0, wr.right - wr.left, wr.bottom - wr.top - (h - want),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

LRESULT OnKey(HWND hwnd, List& l, WPARAM vk) {
    if ((StyleOf(hwnd) & LBS_WANTKEYBOARDINPUT) != 0 && l.combo == 0) {
        LRESULT r = SendMessage(GetParent(hwnd), WM_VKEYTOITEM, vk, MAKELPARAM(hwnd, static_cast<WORD>(l.caret)));
        // The parent's answer decides: -2 means it has dealt with the key, an index picks that
        // item, and -1 goes on to the normal handling below.
        if (r == -2) {
            return 0;
        }
        if (r >= 0) {
            UserPick(hwnd, l, static_cast<int>(r), false, false, false);
            return 0;
        }
    }
    if (Count(l) == 0) {
        return 0;
    }
    bool shift = KeyIsPressed(VK_SHIFT);
    bool ctrl = KeyIsPressed(VK_CONTROL);
    int from = MultiSel(hwnd) ? l.caret : (l.cur >= 0 ? l.cur : -1);
    int page = PageSize(hwnd, l);
    int to;
    switch (vk) {
        case VK_UP:
        case VK_LEFT: to = from - 1; break;
        case VK_DOWN:
        case VK_RIGHT: to = from + 1; break;
        // Paging moves one row less than a page, so a row of the old view stays visible; with 6
        // rows to a page it moves 5. It always moves at least one.
        case VK_PRIOR: to = from - (page - 1 > 0 ? page - 1 : 1); break;
        case VK_NEXT: to = from + (page - 1 > 0 ? page - 1 : 1); break;
        case VK_HOME: to = 0; break;
        case VK_END: to = Count(l) - 1; break;
        case VK_SPACE:
            if (MultiSel(hwnd)) {
                // A plain multiple-selection list always toggles on space. An extended one toggles
                // only with Ctrl; without it, space selects the caret item alone, or a range with
                // Shift.
                UserPick(hwnd, l, l.caret, shift, !Extended(hwnd) || ctrl, true);
            }
            return 0;
        default: return 0;
    }
    // With no current item there is nothing to move from, so the pick lands on the first one.
    if (from < 0) {
        to = 0;
    }
    // Up on the first item or Down on the last picks the same item again, which a single-selection
    // list doesn't report as a change.
    to = std::max(0, std::min(to, Count(l) - 1));
    UserPick(hwnd, l, to, shift, ctrl, false);
    return 0;
}

LRESULT OnChar(HWND hwnd, List& l, uint8_t ch) {
    // Only a list without strings asks its parent here; one with strings can search its own texts
    // below. A negative answer picks nothing.
    if ((StyleOf(hwnd) & LBS_WANTKEYBOARDINPUT) != 0 && !HasStrings(hwnd) && l.combo == 0) {
        LRESULT r = SendMessage(GetParent(hwnd), WM_CHARTOITEM, ch, MAKELPARAM(hwnd, static_cast<WORD>(l.caret)));
        if (r >= 0) {
            UserPick(hwnd, l, static_cast<int>(r), false, false, false);
        }
        return 0;
    }
    if (!HasStrings(hwnd) || ch < 0x20 || Count(l) == 0) {
        return 0;
    }
    // The next item that starts with the letter, after the current one.
    int from = MultiSel(hwnd) ? l.caret : l.cur;
    std::string want(1, static_cast<char>(ch));
    int n = Count(l);
    // k goes up to n, so the current item is tried last and typing a letter again walks through
    // the items that start with it. With no current item, -1 + 1 starts at index 0.
    for (int k = 1; k <= n; ++k) {
        int i = ((from < 0 ? -1 : from) + k) % n;
        if (StartsNoCase(l.items[static_cast<size_t>(i)].text, want)) {
            UserPick(hwnd, l, i, false, false, false);
            return 0;
        }
    }
    return 0;
}

// Creates the list's state at WM_NCCREATE and drops it at WM_NCDESTROY; outside that span messages
// get the default handling.
LRESULT ListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        Lists()[hwnd] = List{};
        // Remembered here because UpdateScroll later switches the style bit on and off with the
        // bar.
        Lists()[hwnd].vscroll = (StyleOf(hwnd) & WS_VSCROLL) != 0;
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    List* pl = L(hwnd);
    if (pl == nullptr) {
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    List& l = *pl;
    // The count as the message arrives. After an insertion or deletion it is out of date, and
    // Count(l) has to be used.
    int n = Count(l);
    switch (msg) {
        case WM_CREATE:
            // Each step needs the one before: the font gives a row height, Measure offers that
            // height to the owner, IntegralHeight divides by the result, and the scroll range
            // depends on the final size.
            Metrics(hwnd, l);
            if (OwnerDraw(hwnd) && !Variable(hwnd)) {
                Measure(hwnd, l, 0);
            }
            IntegralHeight(hwnd, l);
            UpdateScroll(hwnd, l);
            return 0;
        case WM_NCDESTROY:
            // The owner is told about each item first, while the values still exist; erasing the
            // entry ends the life of l.
            for (int i = 0; i < n; ++i) {
                SendDelete(hwnd, l, i);
            }
            Lists().erase(hwnd);
            return DefWindowProc(hwnd, msg, wParam, lParam);
        case WM_SIZE:
            // A list sized by its owner after it was made keeps to whole
            // items too; the shrink comes back here once, already whole.
            IntegralHeight(hwnd, l);
            UpdateScroll(hwnd, l);
            Repaint(hwnd);
            return 0;
        case WM_GETDLGCODE:
            // Keeps the dialog from using arrow keys and characters for its own navigation.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_ERASEBKGND:
            // Claims the erase as done: PaintList fills the background, and erasing first would
            // only flicker.
            return 1;
        case WM_PAINT:
            return PaintControl(hwnd, PaintList);
        case WM_SETFONT:
            l.font = static_cast<HFONT>(wParam);
            Metrics(hwnd, l);
            // Another font gives other item heights.
            IntegralHeight(hwnd, l);
            UpdateScroll(hwnd, l);
            // The low word of lParam says whether the sender wants a redraw.
            if (LOWORD(lParam) != 0) {
                Repaint(hwnd);
            }
            return 0;
        case WM_GETFONT:
            return l.font;
        case WM_ENABLE:
            Repaint(hwnd);
            return 0;
        case WM_SETFOCUS:
            l.focus = true;
            Repaint(hwnd);
            Tell(hwnd, l, LBN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            l.focus = false;
            Repaint(hwnd);
            Tell(hwnd, l, LBN_KILLFOCUS);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            // Coordinates are signed: outside the window, 0xFFFB means -5, not 65531.
            int x = static_cast<int16_t>(LOWORD(lParam));
            int y = static_cast<int16_t>(HIWORD(lParam));
            RECT rc;
            GetClientRect(hwnd, &rc);
            // A click outside a dropped list closes it without a pick.
            if (l.dropDown && !Contains(rc, x, y)) {
                Tell(hwnd, l, LBN_COMBOCANCEL);
                return 0;
            }
            // A dropped list leaves the focus where it is.
            if (!l.dropDown && GetFocus() != hwnd) {
                SetFocus(hwnd);
            }
            // SetFocus sends messages whose handlers may have destroyed the list, so l can't be
            // used from here on.
            List* again = L(hwnd);
            if (again == nullptr || Count(*again) == 0) {
                return 0;
            }
            int i = ItemAt(hwnd, *again, y);
            UserPick(hwnd, *again, i, (wParam & MK_SHIFT) != 0, (wParam & MK_CONTROL) != 0, true);
            // The same holds after UserPick, which may have sent LBN_SELCHANGE.
            again = L(hwnd);
            if (again == nullptr) {
                return 0;
            }
            if (msg == WM_LBUTTONDBLCLK) {
                Tell(hwnd, *again, LBN_DBLCLK);
            } else if (!again->dropDown) {
                // Dragging selects in single-selection and extended lists. In a plain
                // multiple-selection list each click toggles one item, so there is no drag to
                // follow.
                again->tracking = !MultiSel(hwnd) || Extended(hwnd);
                if (again->tracking) {
                    SetCapture(hwnd);
                }
            }
            return 0;
        }
        case WM_MOUSEMOVE:
            if (l.tracking && GetCapture() == hwnd && n > 0) {
                int i = ItemAt(hwnd, l, static_cast<int16_t>(HIWORD(lParam)));
                if (i != (MultiSel(hwnd) ? l.caret : l.cur)) {
                    // Picks only when the pointer reaches another item. In an extended list the
                    // drag counts as a Shift pick, so the range grows and shrinks from the item
                    // first clicked.
                    UserPick(hwnd, l, i, Extended(hwnd), false, false);
                }
            }
            return 0;
        case WM_LBUTTONUP: {
            if (l.tracking) {
                l.tracking = false;
                if (GetCapture() == hwnd) {
                    ReleaseCapture();
                }
            }
            if (l.dropDown) {
                RECT rc;
                GetClientRect(hwnd, &rc);
                // A dropped list picks when the button is released, and only inside its client
                // area; a release elsewhere leaves it open.
                if (Contains(rc, static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam)))) {
                    Tell(hwnd, l, LBN_COMBOPICK);
                }
            }
            return 0;
        }
        case WM_KEYDOWN:
            return OnKey(hwnd, l, wParam);
        case WM_CHAR:
            return OnChar(hwnd, l, static_cast<uint8_t>(wParam));
        case WM_VSCROLL: {
            int page = PageSize(hwnd, l);
            // The cases may push top below 0 or past the end; UpdateScroll clamps it. SB_BOTTOM
            // relies on this, setting top to n and ending at MaxTop.
            switch (wParam) {
                case SB_LINEUP: --l.top; break;
                case SB_LINEDOWN: ++l.top; break;
                case SB_PAGEUP: l.top -= page; break;
                case SB_PAGEDOWN: l.top += page; break;
                case SB_TOP: l.top = 0; break;
                case SB_BOTTOM: l.top = n; break;
                case SB_THUMBPOSITION:
                case SB_THUMBTRACK: l.top = static_cast<int16_t>(LOWORD(lParam)); break;
                default: break;
            }
            UpdateScroll(hwnd, l);
            Repaint(hwnd);
            return 0;
        }
        case LB_ADDSTRING:
            return Insert(hwnd, l, -1, lParam);
        case LB_INSERTSTRING: {
            // 0xFFFF means the end. Since a definite place goes to Insert, LBS_SORT has no effect
            // here.
            int at = wParam == 0xFFFF ? n : static_cast<int>(wParam);
            if (at > n) {
                return LB_ERR;
            }
            return Insert(hwnd, l, at, lParam);
        }
        case LB_DELETESTRING: {
            int i = static_cast<int>(wParam);
            if (wParam == 0xFFFF || i >= n) {
                return LB_ERR;
            }
            // Before the erase, because it reads the item's value.
            SendDelete(hwnd, l, i);
            l.items.erase(l.items.begin() + i);
            // Deleting the current item leaves none selected; an item further up the list moves
            // cur down by one.
            if (l.cur == i) {
                l.cur = -1;
            } else if (l.cur > i) {
                --l.cur;
            }
            // The caret follows its item. If its own item goes, it stays and so names the next
            // one, unless that was the last: with 5 items and the caret on 4, deleting 4 moves it
            // to 3.
            if (l.caret > i || (l.caret == i && l.caret >= Count(l))) {
                l.caret = std::max(0, l.caret - 1);
            }
            l.anchor = std::min(l.anchor, std::max(0, Count(l) - 1));
            UpdateScroll(hwnd, l);
            Repaint(hwnd);
            return Count(l);
        }
        case LB_RESETCONTENT:
            for (int i = 0; i < n; ++i) {
                SendDelete(hwnd, l, i);
            }
            l.items.clear();
            l.cur = -1;
            l.caret = 0;
            l.anchor = 0;
            l.top = 0;
            UpdateScroll(hwnd, l);
            Repaint(hwnd);
            return 0;
        case LB_SETSEL: {
            if (!MultiSel(hwnd)) {
                return LB_ERR;
            }
            int i = LOWORD(lParam);
            // 0xFFFF stands for all items and leaves the caret where it is.
            if (i == 0xFFFF) {
                SelectRange(l, 0, n - 1, wParam != 0);
            } else if (i >= n) {
                return LB_ERR;
            } else {
                l.items[static_cast<size_t>(i)].sel = wParam != 0;
                l.caret = i;
                ShowItem(hwnd, l, i);
            }
            Repaint(hwnd);
            return 0;
        }
        case LB_SETCURSEL:
            if (MultiSel(hwnd)) {
                return LB_ERR;
            }
            // Clearing the selection with 0xFFFF works but is answered with LB_ERR, as is an index
            // past the end, which clears it too.
            if (wParam == 0xFFFF || static_cast<int>(wParam) >= n) {
                SetCur(hwnd, l, -1);
                return LB_ERR;
            }
            SetCur(hwnd, l, static_cast<int>(wParam));
            return l.cur;
        case LB_GETSEL:
            if (static_cast<int>(wParam) >= n || wParam == 0xFFFF) {
                return LB_ERR;
            }
            return l.items[wParam].sel ? 1 : 0;
        case LB_GETCURSEL:
            // A multiple-selection list has no current item, so the caret is reported.
            if (MultiSel(hwnd)) {
                return n > 0 ? l.caret : LB_ERR;
            }
            return l.cur >= 0 ? l.cur : LB_ERR;
        case LB_GETTEXT: {
            if (static_cast<int>(wParam) >= n || wParam == 0xFFFF || lParam == 0) {
                return LB_ERR;
            }
            const Item& it = l.items[wParam];
            if (!HasStrings(hwnd)) {
                DWORD v = it.data;
                // Without strings the "text" is the 32-bit value itself, which matches the length
                // of 4 that LB_GETTEXTLEN reports.
                std::memcpy(reinterpret_cast<void*>(lParam), &v, sizeof v);
                return sizeof v;
            }
            // Copies the terminator as well, so the caller's buffer needs one byte more than
            // LB_GETTEXTLEN says.
            std::memcpy(reinterpret_cast<char*>(lParam), Text(it), it.text.size() + 1);
            return static_cast<LRESULT>(it.text.size());
        }
        case LB_GETTEXTLEN:
            if (static_cast<int>(wParam) >= n || wParam == 0xFFFF) {
                return LB_ERR;
            }
            return HasStrings(hwnd) ? static_cast<LRESULT>(l.items[wParam].text.size()) : 4;
        case LB_GETCOUNT:
            return n;
        case LB_SELECTSTRING: {
            LRESULT i = Find(hwnd, l, wParam, lParam, false);
            if (i == LB_ERR || MultiSel(hwnd)) {
                return LB_ERR;
            }
            SetCur(hwnd, l, static_cast<int>(i));
            return i;
        }
        case LB_FINDSTRING:
            return Find(hwnd, l, wParam, lParam, false);
        case LB_FINDSTRINGEXACT:
            return Find(hwnd, l, wParam, lParam, true);
        case LB_GETTOPINDEX:
            return l.top;
        case LB_SETTOPINDEX:
            // An empty list accepts index 0, its only sensible top.
            if (static_cast<int>(wParam) >= n && !(n == 0 && wParam == 0)) {
                return LB_ERR;
            }
            l.top = static_cast<int>(wParam);
            UpdateScroll(hwnd, l);
            Repaint(hwnd);
            return 0;
        case LB_GETSELCOUNT: {
            if (!MultiSel(hwnd)) {
                return LB_ERR;
            }
            return std::count_if(l.items.begin(), l.items.end(), [](const Item& it) { return it.sel; });
        }
        case LB_GETSELITEMS: {
            if (!MultiSel(hwnd) || lParam == 0) {
                return LB_ERR;
            }
            int* out = reinterpret_cast<int*>(lParam);
            int k = 0;
            // wParam is the room in the caller's array; further selected items are left out. The
            // indexes come in rising order.
            for (int i = 0; i < n && k < static_cast<int>(wParam); ++i) {
                if (l.items[static_cast<size_t>(i)].sel) {
                    out[k++] = i;
                }
            }
            return k;
        }
        case LB_SETTABSTOPS: {
            if ((StyleOf(hwnd) & LBS_USETABSTOPS) == 0) {
                return FALSE;
            }
            l.tabs.clear();
            const int* stops = reinterpret_cast<const int*>(lParam);
            for (int i = 0; i < static_cast<int>(wParam) && stops != nullptr; ++i) {
                // Uses the width of the current font: a stop of 32 units with an average width of
                // 8 becomes 64 pixels.
                l.tabs.push_back(stops[i] * l.aveW / 4);  // dialog units to pixels
            }
            Repaint(hwnd);
            return TRUE;
        }
        case LB_GETHORIZONTALEXTENT:
            return l.hExtent;
        case LB_SETHORIZONTALEXTENT:
            l.hExtent = wParam;
            return 0;
        case LB_GETITEMRECT: {
            RECT r;
            if (lParam == 0 || !ItemRect(hwnd, l, static_cast<int>(wParam), &r)) {
                return LB_ERR;
            }
            *reinterpret_cast<RECT*>(lParam) = r;
            return TRUE;
        }
        case LB_GETITEMDATA:
            if (static_cast<int>(wParam) >= n || wParam == 0xFFFF) {
                return LB_ERR;
            }
            return static_cast<LRESULT>(l.items[wParam].data);
        case LB_SETITEMDATA:
            if (static_cast<int>(wParam) >= n || wParam == 0xFFFF) {
                return LB_ERR;
            }
            l.items[wParam].data = static_cast<DWORD>(lParam);
            return TRUE;
        case LB_SELITEMRANGE:
            if (!MultiSel(hwnd)) {
                return LB_ERR;
            }
            // First and last item come in the two words of lParam; SelectRange cuts the range to
            // the items there are.
            SelectRange(l, LOWORD(lParam), HIWORD(lParam), wParam != 0);
            Repaint(hwnd);
            return 0;
        case LB_SETCARETINDEX:
            if (static_cast<int>(wParam) >= n || wParam == 0xFFFF) {
                return LB_ERR;
            }
            l.caret = static_cast<int>(wParam);
            if (!MultiSel(hwnd)) {
                // A single-selection list has no separate caret, so moving it selects the item.
                SetCur(hwnd, l, l.caret);
            }
            ShowItem(hwnd, l, l.caret);
            Repaint(hwnd);
            return 0;
        case LB_GETCARETINDEX:
            return MultiSel(hwnd) ? l.caret : (l.cur >= 0 ? l.cur : 0);
        case LB_SETITEMHEIGHT: {
            int h = static_cast<int16_t>(LOWORD(lParam));
            if (h <= 0 || h > 255) {
                return LB_ERR;
            }
            // With variable heights wParam names the item to change; otherwise it is ignored and
            // the height holds for all rows.
            if (Variable(hwnd)) {
                if (static_cast<int>(wParam) >= n) {
                    return LB_ERR;
                }
                l.items[wParam].height = h;
            } else {
                l.itemH = h;
            }
            UpdateScroll(hwnd, l);
            Repaint(hwnd);
            return 0;
        }
        case LB_GETITEMHEIGHT:
            if (Variable(hwnd)) {
                return static_cast<int>(wParam) < n ? l.items[wParam].height : LB_ERR;
            }
            return l.itemH;
        case LB_DIR:
            return DirListFill(hwnd, LB_ADDSTRING, static_cast<UINT>(wParam), reinterpret_cast<const char*>(lParam), LB_ERR);
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

// Ties a list to its combo. It works only once the list window exists, as the state is made at
// WM_NCCREATE; what the list sent while being created has gone to its own parent.
void ListBoxServeCombo(HWND list, HWND combo, bool dropDown) {
    if (List* l = L(list)) {
        l->combo = combo;
        l->dropDown = dropDown;
    }
}

void RegisterListBoxClass() {
    // CS_DBLCLKS is what makes WM_LBUTTONDBLCLK arrive; without it LBN_DBLCLK would never be sent.
    RegisterControlClass("LISTBOX", ListProc, CS_DBLCLKS | CS_GLOBALCLASS, 4);
}

}  // namespace user
