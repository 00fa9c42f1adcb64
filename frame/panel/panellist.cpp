// The panel's drop-down lists. The list is a window of its own class that
// draws its items itself: the @function list has separators half as high
// as its items, and both lists must stay one simple window that closes the
// moment the user works elsewhere. The items are copied when the list
// opens, so a name deleted meanwhile cannot pull the text from under it.
#include "frame/panel/panellist.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/app/config.h"
#include "core/app/errors.h"
#include "core/app/restext.h"
#include "core/text/tmbcs.h"
#include "frame/editline/editline.h"
#include "frame/editline/help.h"
#include "frame/keys/translate.h"
#include "frame/modes/engine.h"
#include "frame/modes/table.h"
#include "frame/odp/odpbutton.h"
#include "frame/panel/fnlist.h"
#include "frame/panel/panel.h"
#include "frame/point/editpoint.h"
#include "frame/statusbar/barwin.h"
#include "model/names/namecmds.h"
#include "model/names/rangenames.h"

namespace {

constexpr const char* kAtFuncSection = "ATFUNCS";
// The configuration holds one list item per key, numbered from 0: "Atfunc0", "Atfunc1" and so on.
// AtFuncListLoad builds each key from this stem and the running number, and AtFuncListSave writes
// them back the same way.
constexpr const char* kAtFuncKey = "Atfunc";
constexpr uint16_t kListIdNavigator = 241;
constexpr uint16_t kListIdAtFuncs = 812;
// Sent to the list by its mouse hook: a button went down on another window
// (wParam).
constexpr UINT kPanelListPressedElsewhere = 2155;

// One line of either list. The navigator fills text and detail, the @function list text and
// function. For a configured @function, text is the whole converted name, while function.name may
// be cut to its field.
struct PanelListItem {
    std::string text;       // in the internal set
    std::string detail;     // the navigator's: the name's range
    AtFuncEntry function;   // the @function list's data
};

// A separator is told by its text alone. In the configuration it is an ordinary entry named "-",
// so it takes a number, is loaded and is saved like an @function.
bool IsSeparator(const PanelListItem& item) { return item.text == "-"; }

// An @function chosen at ready, kept while the "@" that starts the entry is on its way through the
// key queue. The text is what follows the "@", and the selection offsets count from the start of
// that text.
struct PendingInsert {
    bool waiting = false;
    std::string text;
    uint16_t selectFrom = 0;
    uint16_t selectTo = 0;
};

// The state of the one list that can be open. A list handle of 0 means closed, and the message
// handling relies on that to ignore what still reaches a window being closed. The items, the font
// and the functions outlive the window: the next load replaces the items, and PanelListReset frees
// the font.
struct PanelListState {
    HWND list = 0;
    HWND frame = 0;
    HWND target = 0;              // the window the focus goes back to
    uint8_t kind = 0;
    // Set when the press that closed the list was on the button that opens it. The click that
    // follows reaches Begin, which takes the flag back and does not open the list again.
    // closedKind tells which button it was.
    bool closedByOwnButton = false;
    uint8_t closedKind = 0;
    std::vector<PanelListItem> items;
    // The configured entries alone, without the two fixed items at the top of the list, so the
    // index here is two less than in items while the @function list is loaded.
    std::vector<AtFuncEntry> functions;   // as last read from the configuration
    uint16_t current = 0;
    uint16_t top = 0;             // first item shown
    int itemHeight = 16;
    HFONT font = 0;
    HHOOK hook = 0;
    PendingInsert pending;
    // Opened by the name key in an entry: a choice replaces these bytes of
    // the entry (the name typed so far, or the reference pointed at).
    bool forEntry = false;
    uint16_t replaceStart = 0;
    uint16_t replaceLength = 0;
};
PanelListState g_list;

void Beep() { MessageBeep(0); }

// The message of the code from the resource texts, in the error box.
void Report(ErrCode e) {
    ErrSetCurrent(e, nullptr);
    ErrShowBox();
}

// The height of an item in pixels. A separator of the @function list takes half, so 20 gives 10.
// Painting, hit testing and scrolling all add up these heights, so they must agree on this one
// place.
int HeightOf(uint16_t i) {
    if (g_list.kind == kPanelListAtFuncs && IsSeparator(g_list.items[i])) return g_list.itemHeight / 2;
    return g_list.itemHeight;
}

// ---- Loading ---------------------------------------------------------------------

void AtFuncListLoad() {
    // Items 0 and 1 are fixed: the entry that opens the full function list, and a separator.
    // Choose tests for index 0 and ListHelp for an index of at least 2, so neither may move.
    g_list.items.clear();
    PanelListItem all;
    all.text = ResTextById(kTextAtFuncAll);
    all.function.description = kTextAtFuncAllHelp;
    g_list.items.push_back(all);
    PanelListItem separator;
    separator.text = "-";
    g_list.items.push_back(separator);
    g_list.functions.clear();
    for (int n = 0;; ++n) {
        char key[24];
        std::snprintf(key, sizeof key, "%s%d", kAtFuncKey, n);
        char value[128];
        // A key that is missing ends the list, even when later ones exist.
        if (IniGetString(kAtFuncSection, key, "", value, sizeof value) == 0) break;
        PanelListItem item;
        // An entry without a name ends the list too, just as a missing key does.
        if (!AtFuncEntryParse(value, &item.function)) break;
        char internal[64];
        // The configuration keeps names in the Windows character set, the list in the internal
        // one. A name that cannot be converted is used as it is.
        if (TmbcsFromSetOrCopy(kTmbcsSetWindows, item.function.name, internal, sizeof internal) == 0) {
            std::snprintf(internal, sizeof internal, "%s", item.function.name);
        }
        item.text = internal;
        // The internal form may run longer than the name's field: cut to it.
        size_t length = std::min(std::strlen(internal), sizeof item.function.name - 1);
        std::memcpy(item.function.name, internal, length);
        item.function.name[length] = '\0';
        g_list.items.push_back(item);
        g_list.functions.push_back(item.function);
    }
}

// Loads the names that stand for ranges, each with the text of its range for the title bar. When
// the names cannot be listed the items stay empty, and Show then beeps instead of opening a
// window.
void NavigatorListLoad() {
    g_list.items.clear();
    std::vector<RangeNameItem> names;
    if (RangeNameListBuild(&names, kListRangesOnly) != kErrOk) return;
    for (const RangeNameItem& n : names) {
        if (n.kind != kItemName) continue;
        PanelListItem item;
        item.text = n.text;
        item.detail = RangeNameItemText(n);
        g_list.items.push_back(item);
    }
    // Sorted without regard to case. Positions therefore differ from those in the names' own list,
    // which is why SelectCurrentName looks a name up by its text.
    std::sort(g_list.items.begin(), g_list.items.end(), [](const PanelListItem& a, const PanelListItem& b) {
        return strcasecmp(a.text.c_str(), b.text.c_str()) < 0;
    });
}

// ---- The title bar ---------------------------------------------------------------

// The highlighted item is described in the frame's title bar: a name with
// its range, an @function with what it does.
void Describe() {
    // The title service is optional, and the current index may lie past the end, so both are
    // checked before an item is read. An item with nothing to say, such as a separator without a
    // description, gives the title bar back to the frame.
    auto title = PanelServicesGet().titleText;
    if (title == nullptr || g_list.list == 0 || g_list.current >= g_list.items.size()) return;
    const PanelListItem& item = g_list.items[g_list.current];
    std::string text;
    if (g_list.kind == kPanelListNavigator) {
        text = item.text + " [" + item.detail + "]";
    } else if (item.function.description != 0 && ResTextExists(item.function.description)) {
        text = ResTextById(item.function.description);
    }
    if (text.empty()) {
        title(nullptr);
        return;
    }
    char host[512];
    TmbcsToHost(text.c_str(), host, sizeof host);
    title(host);
}

void DescribeNothing() {
    if (auto title = PanelServicesGet().titleText) title(nullptr);
}

// ---- Choosing --------------------------------------------------------------------

void Close() {
    HWND list = g_list.list;
    if (list == 0) return;
    // Cleared before anything else, because SetFocus and DestroyWindow send messages to the list
    // while this runs. WM_KILLFOCUS compares its window with this handle and so does not close a
    // second time.
    g_list.list = 0;
    DescribeNothing();
    if (g_list.hook != 0) UnhookWindowsHookEx(g_list.hook);
    g_list.hook = 0;
    // Destroying it shows again what it covered.
    if (GetFocus() == list && g_list.target != 0 && IsWindow(g_list.target)) SetFocus(g_list.target);
    if (IsWindow(list)) DestroyWindow(list);
}

// Puts text into the running entry at its cursor. The selection offsets count from the start of
// the inserted text, and two equal offsets leave just a cursor. The panel is told only after the
// text went in; a refused insertion beeps.
void InsertIntoEntry(const std::string& text, uint16_t selectFrom, uint16_t selectTo) {
    // A reference being pointed at stays as it is; the text goes after it.
    if (EditPointActive()) EditPointEnd();
    if (!EditTextInsert(MainEditRecord(), text.c_str(), selectFrom, selectTo)) {
        Beep();
        return;
    }
    PanelEditChanged();
}

// Inserts the @function with its argument text, the first argument selected so that typing
// replaces it. In an entry this happens at once; at ready it takes two steps, finished by
// AtFuncInsertPending. A text that does not fit the buffer beeps and changes nothing.
void AtFuncInsert(const AtFuncEntry& f) {
    char text[160];
    uint16_t from = 0;
    uint16_t to = 0;
    if (!AtFuncInsertText(f, true, text, sizeof text, &from, &to)) {
        Beep();
        return;
    }
    if (EditLineActive()) {
        InsertIntoEntry(text, from, to);
        return;
    }
    // At ready the "@" is typed, as the user would, so that the entry
    // starts the usual way; the rest follows once it runs.
    g_list.pending.waiting = true;
    g_list.pending.text = text + 1;
    // The offsets lose one because the "@" travels as a key: "@SUM(list)" with 5 to 9 selected
    // waits as "SUM(list)" with 4 to 8. They cannot fall below zero, since the text here begins
    // with "@" and the selection starts after it.
    g_list.pending.selectFrom = static_cast<uint16_t>(from - 1);
    g_list.pending.selectTo = static_cast<uint16_t>(to - 1);
    KeyQueuePut(static_cast<uint8_t>(text[0]), 1, 1);
}

// The name key's list: the name takes the place of what was typed or
// pointed before the cursor.
void NameIntoEntry(const std::string& name) {
    if (!EditTextReplace(MainEditRecord(), g_list.replaceStart, g_list.replaceLength, name.data(), name.size())) {
        Beep();
        return;
    }
    PanelEditChanged();
}

// A chosen name does one of three things: it replaces the bytes given by the name key, goes in at
// the cursor of a running entry, or moves to the range when no entry runs. The order matters,
// since the first case is also a running entry.
void NavigatorChoose(const std::string& name) {
    if (g_list.forEntry && EditLineActive()) {
        NameIntoEntry(name);
        return;
    }
    if (EditLineActive()) {
        uint16_t n = static_cast<uint16_t>(name.size());
        // Both offsets are the length of the name, which leaves the cursor right behind it.
        InsertIntoEntry(name, n, n);
        return;
    }
    if (ErrCode e = GotoRangeText(name.c_str())) Report(e);
}

void Choose() {
    if (g_list.current >= g_list.items.size()) {
        Close();
        return;
    }
    // Item, index and kind are copied before the list closes, because what follows may load the
    // items anew. Closing comes before acting, so the focus is back where the user worked when the
    // text goes in.
    PanelListItem item = g_list.items[g_list.current];
    uint16_t index = g_list.current;
    uint8_t kind = g_list.kind;
    // A separator cannot be chosen, and the list stays open. The test is needed because a mouse
    // press can highlight one.
    if (kind == kPanelListAtFuncs && IsSeparator(item)) return;
    Close();
    if (kind == kPanelListNavigator) {
        NavigatorChoose(item.text);
    } else if (index == 0) {
        FunctionListOpen(g_list.frame);
    } else {
        AtFuncInsert(item.function);
    }
}

// ---- The list window -------------------------------------------------------------

bool ButtonDown(UINT msg) {
    return msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN || msg == WM_LBUTTONDBLCLK ||
           msg == WM_NCLBUTTONDOWN || msg == WM_NCRBUTTONDOWN;
}

// A press anywhere but on the list ends it, whether or not the window
// pressed takes the focus.
LRESULT PanelListMouseHook(int code, WPARAM wParam, LPARAM lParam) {
    auto* msg = reinterpret_cast<MSG*>(lParam);
    // Read before the message is sent, because closing the list unhooks and clears g_list.hook,
    // while the call to the next hook below still needs a handle.
    HHOOK hook = g_list.hook;
    if (code >= 0 && msg != nullptr && g_list.list != 0 && msg->hwnd != g_list.list && ButtonDown(msg->message)) {
        // Sent, not posted, so the list is closed before the pressed window gets its message.
        SendMessage(g_list.list, kPanelListPressedElsewhere, msg->hwnd, 0);
    }
    return CallNextHookEx(hook, code, wParam, lParam);
}

int VisibleHeight() {
    RECT r{};
    GetClientRect(g_list.list, &r);
    return r.bottom - r.top;
}

// The highest first item that still fills the list to its end.
uint16_t MaxTop() {
    int room = VisibleHeight();
    int h = 0;
    int top = static_cast<int>(g_list.items.size());
    while (top > 0 && h + HeightOf(static_cast<uint16_t>(top - 1)) <= room) h += HeightOf(static_cast<uint16_t>(--top));
    return static_cast<uint16_t>(top);
}

// The one place that moves the list. It holds the first item between 0 and MaxTop, so callers may
// pass a value outside the range, such as the one below 0 that a line up at the start gives.
void TopSet(int top) {
    g_list.top = static_cast<uint16_t>(std::clamp(top, 0, static_cast<int>(MaxTop())));
    SetScrollPos(g_list.list, SB_VERT, g_list.top, TRUE);
    InvalidateRect(g_list.list, nullptr, FALSE);
}

// Brings the highlighted item into view with as little movement as possible. An item above the
// window becomes the first one shown; for one below, the top moves down until the heights from it
// to the item fit. With 20-pixel items in 148 pixels, going from top 0 to item 9 stops at top 3.
void ScrollToCurrent() {
    int top = std::min(g_list.top, g_list.current);
    for (;;) {
        int h = 0;
        for (uint16_t i = static_cast<uint16_t>(top); i <= g_list.current && i < g_list.items.size(); ++i) h += HeightOf(i);
        if (h <= VisibleHeight() || top >= g_list.current) break;
        ++top;
    }
    TopSet(top);
}

// The scroll bar of a long list: a line is an item, a page what shows.
void Scroll(UINT request, int position) {
    // Counted in full-height items and at least one, so a page always moves, even in a very low
    // window.
    int page = std::max(1, VisibleHeight() / std::max(1, g_list.itemHeight));
    switch (request) {
        case SB_LINEUP: TopSet(g_list.top - 1); break;
        case SB_LINEDOWN: TopSet(g_list.top + 1); break;
        case SB_PAGEUP: TopSet(g_list.top - page); break;
        case SB_PAGEDOWN: TopSet(g_list.top + page); break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: TopSet(position); break;
        case SB_TOP: TopSet(0); break;
        case SB_BOTTOM: TopSet(MaxTop()); break;
        default: break;
    }
}

// Highlights an item, scrolls to it and describes it in the title bar. The index is held to the
// ends of the list. Choosing the same item again returns early and so repaints nothing, which
// matters while the mouse is dragged.
void SelectItem(int i) {
    int n = static_cast<int>(g_list.items.size());
    if (n == 0) return;
    i = std::clamp(i, 0, n - 1);
    if (g_list.current == i) return;
    g_list.current = static_cast<uint16_t>(i);
    ScrollToCurrent();
    InvalidateRect(g_list.list, nullptr, FALSE);
    Describe();
}

// F1: the help topic of the list, or of the highlighted @function. The
// list closes first, as it does whenever the user works elsewhere.
void ListHelp() {
    uint16_t topic = g_list.kind == kPanelListNavigator ? kHelpTopicNavigator : kHelpTopicFunctionList;
    // The first two items are the full list's entry and its separator, neither of which has a
    // topic of its own, so they keep the topic of the list.
    if (g_list.kind == kPanelListAtFuncs && g_list.current >= 2 && g_list.current < g_list.items.size() &&
        !IsSeparator(g_list.items[g_list.current])) {
        topic = HelpTopicOfFunction(g_list.items[g_list.current].text.c_str());
    }
    Close();
    HelpOpen(topic);
}

// The next item from `from` in a direction that is no separator; `from`
// itself when there is none.
int Step(int from, int direction) {
    // Since the start comes back when nothing is found, SelectItem sees no change at the ends of
    // the list and does nothing.
    int n = static_cast<int>(g_list.items.size());
    for (int i = from + direction; i >= 0 && i < n; i += direction) {
        if (!IsSeparator(g_list.items[i])) return i;
    }
    return from;
}

// The next item after the current one that starts with the character,
// round to the start.
void Search(char c) {
    int n = static_cast<int>(g_list.items.size());
    // Counting up to n tries the current item last, so with a single match the highlight stays
    // where it is. With items 0 to 4 and 3 current, the order is 4, 0, 1, 2, 3.
    for (int k = 1; k <= n; ++k) {
        int i = (g_list.current + k) % n;
        const std::string& t = g_list.items[i].text;
        if (IsSeparator(g_list.items[i]) || t.empty()) continue;
        if (std::toupper(static_cast<unsigned char>(t[0])) == std::toupper(static_cast<unsigned char>(c))) {
            SelectItem(i);
            return;
        }
    }
}

// The item at a height in the window, found by adding up heights from the first item shown. A
// point above the window or below the last item gives -1, which the mouse handling takes as no
// item.
int ItemAt(int y) {
    int at = 0;
    for (uint16_t i = g_list.top; i < g_list.items.size(); ++i) {
        int h = HeightOf(i);
        if (y >= at && y < at + h) return i;
        at += h;
    }
    return -1;
}

void Paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT all{};
    GetClientRect(hwnd, &all);
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &all, white);
    DeleteObject(white);
    HGDIOBJ old = g_list.font ? SelectObject(dc, g_list.font) : 0;
    int y = 0;
    // Starts at the first item shown and stops once the bottom is passed, so an item that fits
    // only in part is still drawn.
    for (uint16_t i = g_list.top; i < g_list.items.size() && y < all.bottom; ++i) {
        int h = HeightOf(i);
        RECT r{all.left, y, all.right, y + h};
        if (IsSeparator(g_list.items[i])) {
            HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
            HGDIOBJ oldPen = SelectObject(dc, pen);
            MoveToEx(dc, r.left + 2, y + h / 2, nullptr);
            LineTo(dc, r.right - 2, y + h / 2);
            SelectObject(dc, oldPen);
            DeleteObject(pen);
        } else {
            bool hot = i == g_list.current;
            COLORREF back = hot ? GetSysColor(COLOR_HIGHLIGHT) : RGB(255, 255, 255);
            HBRUSH b = CreateSolidBrush(back);
            FillRect(dc, &r, b);
            DeleteObject(b);
            char host[256];
            TmbcsToHost(g_list.items[i].text.c_str(), host, sizeof host);
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, hot ? GetSysColor(COLOR_HIGHLIGHTTEXT) : RGB(0, 0, 0));
            // The text is centred in its line. Four fifths of the item height gives back roughly
            // the font height that Show started from: for a height of 20 that is 16, and the text
            // starts 2 pixels down.
            TextOut(dc, r.left + 2, y + (h - (g_list.itemHeight * 4) / 5) / 2, host, static_cast<int>(std::strlen(host)));
        }
        y += h;
    }
    if (old) SelectObject(dc, old);
    EndPaint(hwnd, &ps);
}

// A press on the list's own scroll bar (screen y): the arrows step a line,
// the track above or below the thumb a page.
void ScrollBarPress(int screenY) {
    RECT c{};
    GetClientRect(g_list.list, &c);
    POINT origin{0, 0};
    ClientToScreen(g_list.list, &origin);
    // The message gives the point on the screen, the scroll bar is measured in the list's client
    // area.
    int y = screenY - origin.y;
    int arrow = GetSystemMetrics(SM_CYVSCROLL);
    int height = c.bottom - c.top;
    if (y < arrow) {
        Scroll(SB_LINEUP, 0);
    } else if (y >= height - arrow) {
        Scroll(SB_LINEDOWN, 0);
    } else {
        // Three arrow heights come off: two for the arrows and one for the thumb. With a height of
        // 148, arrows of 16, and top 1 of at most 3, the track is 100 and the thumb is taken to
        // start at 16 + 33 = 49, so a press at 40 pages up. The two lower bounds of 1 keep the
        // division and the track valid in a small list.
        int track = std::max(1, height - 3 * arrow);
        int maxTop = std::max<int>(1, MaxTop());
        int thumb = arrow + track * g_list.top / maxTop;
        Scroll(y < thumb ? SB_PAGEUP : SB_PAGEDOWN, 0);
    }
}

LRESULT PanelListWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_ERASEBKGND:
            // Paint fills the whole client area, so erasing first would only make the list
            // flicker.
            return 1;
        case WM_PAINT:
            Paint(hwnd);
            return 0;
        case WM_GETDLGCODE:
            return 0x8F;
        case WM_VSCROLL:
            Scroll(static_cast<UINT>(wParam), static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lParam))));
            return 0;
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONDBLCLK:
            // Only the vertical scroll bar is handled here. Its press ends with this return, so
            // the default handling does not track the bar as well.
            if (wParam != HTVSCROLL) break;
            ScrollBarPress(static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lParam))));
            return 0;
        case kPanelListPressedElsewhere: {
            // A message that arrives after Close has cleared the handle is dropped, as in
            // WM_KILLFOCUS below.
            if (hwnd != g_list.list) return 0;
            uint16_t own = g_list.kind == kPanelListNavigator ? kPanelButtonNavigator : kPanelButtonFunctions;
            // Recorded before Close, while the kind of the open list is known. The press then goes
            // on to the button, whose click ends in Begin.
            if (static_cast<HWND>(wParam) == PanelButtonWindow(own)) {
                g_list.closedByOwnButton = true;
                g_list.closedKind = g_list.kind;
            }
            Close();
            return 0;
        }
        case WM_KILLFOCUS: {
            if (hwnd != g_list.list) return 0;
            HWND to = static_cast<HWND>(wParam);
            // A press on the list's own button closes it; the button's
            // click then must not open it again.
            uint16_t own = g_list.kind == kPanelListNavigator ? kPanelButtonNavigator : kPanelButtonFunctions;
            if (to != 0 && to == PanelButtonWindow(own)) {
                g_list.closedByOwnButton = true;
                g_list.closedKind = g_list.kind;
            }
            Close();
            return 0;
        }
        case WM_KEYDOWN:
            switch (wParam) {
                case VK_UP:
                case VK_LEFT:
                case VK_PRIOR:
                    // The page keys move by one item, as the arrows do. Step passes over the
                    // separators.
                    SelectItem(Step(g_list.current, -1));
                    return 0;
                case VK_DOWN:
                case VK_RIGHT:
                case VK_NEXT:
                    SelectItem(Step(g_list.current, 1));
                    return 0;
                case VK_HOME:
                    // Items 0 and last may be read without a check, because Show opens no window
                    // for an empty list.
                    SelectItem(IsSeparator(g_list.items[0]) ? Step(0, 1) : 0);
                    return 0;
                case VK_END: {
                    int last = static_cast<int>(g_list.items.size()) - 1;
                    SelectItem(IsSeparator(g_list.items[last]) ? Step(last, -1) : last);
                    return 0;
                }
                case VK_RETURN:
                    Choose();
                    return 0;
                case VK_ESCAPE:
                    Close();
                    return 0;
                case VK_F1:
                    ListHelp();
                    return 0;
                default:
                    return 0;
            }
        case WM_CHAR: {
            char c = static_cast<char>(wParam);
            if (c == '\r' || c == 27) return 0;   // taken with the key itself
            if (c == ' ') {
                Choose();
            } else if (static_cast<unsigned char>(c) > ' ') {
                Search(c);
            }
            return 0;
        }
        case WM_SYSKEYDOWN:
            if (wParam == VK_F4) {
                Close();
                return 0;
            }
            break;
        case WM_LBUTTONDOWN: {
            // With the mouse captured, the highlight follows a drag and the release arrives here
            // even when it happens outside the list.
            SetCapture(hwnd);
            int i = ItemAt(static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lParam))));
            if (i >= 0) SelectItem(i);
            return 0;
        }
        case WM_MOUSEMOVE: {
            if (GetCapture() != hwnd) return 0;
            int i = ItemAt(static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lParam))));
            if (i >= 0 && !IsSeparator(g_list.items[i])) SelectItem(i);
            return 0;
        }
        case WM_LBUTTONUP: {
            // Only a release that ends a press begun on the list chooses an item. A release
            // outside closes the list without choosing, and one on a separator or below the last
            // item leaves it open.
            bool held = GetCapture() == hwnd;
            if (held) ReleaseCapture();
            POINT p{static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lParam))),
                    static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lParam)))};
            RECT r{};
            GetClientRect(hwnd, &r);
            bool inside = p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
            if (!inside) {
                Close();
            } else if (held) {
                int i = ItemAt(p.y);
                if (i >= 0 && !IsSeparator(g_list.items[i])) {
                    g_list.current = static_cast<uint16_t>(i);
                    Choose();
                }
            }
            return 0;
        }
        default:
            break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The window the choice goes back to: where the user worked before the
// panel's button took the click.
HWND TargetWindow(uint16_t button) {
    HWND focus = GetFocus();
    HWND b = PanelButtonWindow(button);
    if (focus != 0 && focus == b) {
        // When the button has taken the focus, its record tells which window had it before.
        if (const OdpButtonRecord* r = OdpButtonGet(b)) focus = r->focusReturn;
    }
    return focus;
}

RECT ScreenRectOf(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r;
}

// Opens the list of the kind with the items loaded; 0 or the error.
ErrCode Show(HWND frame, uint8_t kind) {
    if (g_list.items.empty()) {
        Beep();
        return kErrOk;
    }
    HINSTANCE instance = static_cast<HINSTANCE>(GetWindowWord(frame, GWW_HINSTANCE));
    if (!PanelClassRegister(instance, kPanelListClass, PanelListWndProc, CS_DBLCLKS)) return kErrWindowNotCreated;
    // The font is made once and kept for later lists until PanelListReset.
    if (g_list.font == 0) g_list.font = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Helv");
    g_list.kind = kind;
    g_list.frame = frame;
    // The longest text is measured in the list's own font and in the Windows character set, the
    // form in which Paint draws it.
    int longest = 0;
    if (HDC dc = GetDC(frame)) {
        HGDIOBJ old = g_list.font ? SelectObject(dc, g_list.font) : 0;
        TEXTMETRIC tm{};
        GetTextMetrics(dc, &tm);
        // A quarter of the font height is added as spacing, so a font 16 high gives items of 20.
        // If the font cannot be measured, the last height stays.
        if (tm.tmHeight > 0) g_list.itemHeight = tm.tmHeight + tm.tmHeight / 4;
        for (const PanelListItem& item : g_list.items) {
            char host[256];
            TmbcsToHost(item.text.c_str(), host, sizeof host);
            SIZE s{0, 0};
            GetTextExtentPoint(dc, host, static_cast<int>(std::strlen(host)), &s);
            longest = std::max<int>(longest, s.cx);
        }
        if (old) SelectObject(dc, old);
        ReleaseDC(frame, dc);
    }
    // Placed in the frame's client area, under the panel's buttons.
    uint16_t own = kind == kPanelListNavigator ? kPanelButtonNavigator : kPanelButtonFunctions;
    RECT button = ScreenRectOf(PanelButtonWindow(own));
    RECT panel = ScreenRectOf(ControlPanelWindow());
    RECT client{};
    GetClientRect(frame, &client);
    POINT origin{0, 0};
    ClientToScreen(frame, &origin);
    // Button, panel and status bar are measured on the screen, but a child window is placed in the
    // frame's client area, so the client origin is taken off.
    int top = button.bottom + 1 - origin.y;
    int left = 0;
    int width = 0;
    int height = 0;
    for (uint16_t i = 0; i < g_list.items.size(); ++i) height += HeightOf(i);
    // The list ends at the status bar.
    int bottom = client.bottom;
    HWND status = BarWindow();
    if (status != 0 && IsWindow(status) && IsWindowVisible(status) && GetParent(status) == frame) {
        bottom = std::min<int>(bottom, ScreenRectOf(status).top - origin.y);
    }
    int room = bottom - top;
    // The 2 is for the one-pixel border above and below. Ten items of 20 need 202 pixels; with
    // room for 150 the list gets a scroll bar and that height, which leaves 148 inside.
    bool scrolls = height + 2 > room;
    int bar = scrolls ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    if (kind == kPanelListNavigator) {
        left = panel.left + 1 - origin.x;
        // The navigator reaches from the panel's left edge to its button at least, and further
        // when a name needs it.
        width = std::max<int>(button.right - panel.left - 2, longest + 6 + bar);
    } else {
        width = longest + 3 + 6 + bar;
        left = button.left - origin.x;
        // The @function list starts under its button. If it would pass the frame's right edge it
        // ends near the button's right edge instead, but does not start left of the panel.
        if (left + width > client.right) {
            left = std::max<int>(button.right - 2 - width - origin.x, panel.left + 1 - origin.x);
        }
    }
    height = std::min(height + 2, room);
    // With no room between the button and the status bar there is nothing to show. This also
    // catches a negative room, before a window is made with it.
    if (height <= 2) {
        Beep();
        return kErrOk;
    }
    g_list.top = 0;
    // Made hidden. MaxTop and ScrollToCurrent measure the client area, so the window must exist
    // first, and showing it only after the scrolling avoids a first picture at the wrong place.
    g_list.list = CreateWindow(kPanelListClass, nullptr,
                               WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER | (scrolls ? WS_VSCROLL : 0), left, top, width,
                               height, frame,
                               static_cast<HMENU>(kind == kPanelListNavigator ? kListIdNavigator : kListIdAtFuncs),
                               instance, nullptr);
    if (g_list.list == 0) return kErrWindowNotCreated;
    if (scrolls) SetScrollRange(g_list.list, SB_VERT, 0, MaxTop(), FALSE);
    ScrollToCurrent();
    // Hooked only once the window exists, so the error return above has nothing to undo. Close
    // removes it.
    g_list.hook = SetWindowsHookEx(WH_GETMESSAGE, PanelListMouseHook, 0, 0);
    SetWindowPos(g_list.list, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    SetFocus(g_list.list);
    Describe();
    return kErrOk;
}

// Common start of both buttons: false when the press only closed the list.
bool Begin(uint8_t kind, uint16_t button) {
    if (g_list.closedByOwnButton) {
        // The flag counts for one click only. It is cleared even when the other button was
        // pressed, which then opens its own list.
        g_list.closedByOwnButton = false;
        if (g_list.closedKind == kind) {
            if (g_list.target != 0 && IsWindow(g_list.target)) SetFocus(g_list.target);
            return false;
        }
    }
    // Closed before the target is asked for: closing gives the focus back, while with the list
    // still open the target would be the list itself.
    if (g_list.list != 0) Close();
    g_list.target = TargetWindow(button);
    g_list.forEntry = false;
    return true;
}

// The navigator selects the name of the pointer's cell when it has one.
void SelectCurrentName() {
    g_list.current = 0;
    const EditLineServices& s = EditLineServicesGet();
    if (s.pointerCell == nullptr) return;
    CellAddr a = s.pointerCell();
    RangeRecord r{};
    // The name is looked up for a range of just the pointer's cell, start and end being the same.
    r.start = a;
    r.end = a;
    FarAddr name = RangeFindName(r);
    if (name == 0) return;
    const char* text = RangeNameText(name);
    for (uint16_t i = 0; i < g_list.items.size(); ++i) {
        if (text != nullptr && strcasecmp(g_list.items[i].text.c_str(), text) == 0) g_list.current = i;
    }
}

}  // namespace

// Reads a configuration value: the name up to a comma or blank, then two text numbers. "SUM, 12,
// 34" gives SUM, description 12 and argument 34. A missing number stays 0, and "-" alone is a
// separator. A name too long for its field is cut; an empty one fails.
bool AtFuncEntryParse(const char* value, AtFuncEntry* out) {
    *out = AtFuncEntry{};
    const char* p = value;
    size_t n = 0;
    while (p[n] != '\0' && p[n] != ',' && p[n] != ' ' && p[n] != '\t') ++n;
    if (n == 0) return false;
    n = std::min(n, sizeof out->name - 1);
    std::memcpy(out->name, p, n);
    out->name[n] = '\0';
    p += n;
    uint16_t* ids[2] = {&out->description, &out->argument};
    for (uint16_t* id : ids) {
        while (*p != '\0' && !std::isdigit(static_cast<unsigned char>(*p))) ++p;
        uint32_t v = 0;
        while (std::isdigit(static_cast<unsigned char>(*p))) {
            // Held at 65535, the most a field takes. As v never exceeds that, the next
            // multiplication by ten stays within 32 bits.
            v = std::min<uint32_t>(v * 10 + static_cast<uint32_t>(*p - '0'), 0xFFFF);
            ++p;
        }
        *id = static_cast<uint16_t>(v);
    }
    return true;
}

// Builds the text for an entry and the selection over its first argument. "SUM" with the argument
// text "(list)" gives "@SUM(list)" and 5 to 9, which is "list". Without a "(" both offsets are the
// text's end. False when the text does not fit; the offsets are then not set.
bool AtFuncInsertText(const AtFuncEntry& f, bool withAt, char* out, uint16_t size, uint16_t* selectFrom,
                      uint16_t* selectTo) {
    const char* argument = f.argument != 0 && ResTextExists(f.argument) ? ResTextById(f.argument) : "";
    int n = std::snprintf(out, size, "%s%s%s", withAt ? "@" : "", f.name, argument);
    if (n < 0 || n >= size) return false;
    // The first argument runs from after the "(" to the first separator
    // or the ")".
    size_t head = std::strlen(out) - std::strlen(argument);
    const char* open = std::strchr(argument, '(');
    *selectFrom = *selectTo = static_cast<uint16_t>(n);
    if (open == nullptr) return true;
    size_t from = head + static_cast<size_t>(open - argument) + 1;
    size_t to = from;
    while (out[to] != '\0' && out[to] != ';' && out[to] != ',' && out[to] != ')') ++to;
    *selectFrom = static_cast<uint16_t>(from);
    *selectTo = static_cast<uint16_t>(to);
    return true;
}

// The load and the highlight come before Show, which needs the items for its size and scrolls to
// the current one.
ErrCode NavigatorOpen(HWND frame) {
    if (!Begin(kPanelListNavigator, kPanelButtonNavigator)) return kErrOk;
    NavigatorListLoad();
    SelectCurrentName();
    ErrCode e = Show(frame, kPanelListNavigator);
    if (e != kErrOk) Report(e);
    return e;
}

ErrCode NameListOpenForEntry(uint16_t start, uint16_t length) {
    HWND panel = ControlPanelWindow();
    HWND frame = panel != 0 ? GetParent(panel) : 0;
    if (frame == 0) return kErrWindowNotCreated;
    // This call comes from a key, not from the button, so a flag left by an earlier press must not
    // swallow it.
    g_list.closedByOwnButton = false;
    if (!Begin(kPanelListNavigator, kPanelButtonNavigator)) return kErrOk;
    NavigatorListLoad();
    if (g_list.items.empty()) {
        Beep();
        return kErrOk;
    }
    // Set after Begin, which clears it. From here a choice replaces the given bytes of the entry
    // instead of going in at the cursor.
    g_list.forEntry = true;
    g_list.replaceStart = start;
    g_list.replaceLength = length;
    // The first name that starts as the typed part does is highlighted.
    g_list.current = 0;
    std::string text = EditLineRecord().text;
    std::string typed = start < text.size() ? text.substr(start, length) : std::string();
    // A leading "$" is not part of a name, so it is left out of the comparison: "$SAL" highlights
    // the first name that starts with "SAL" in either case.
    if (!typed.empty() && typed[0] == '$') typed.erase(0, 1);
    for (uint16_t i = 0; i < g_list.items.size() && !typed.empty(); ++i) {
        if (strncasecmp(g_list.items[i].text.c_str(), typed.c_str(), typed.size()) == 0) {
            g_list.current = i;
            break;
        }
    }
    ErrCode e = Show(frame, kPanelListNavigator);
    if (e != kErrOk) Report(e);
    return e;
}

void AtFuncInsertChosen(const AtFuncEntry& f) { AtFuncInsert(f); }

ErrCode AtFuncSelectorOpen(HWND frame, uint16_t show) {
    // With show 0 only the configuration is read again, which is what AtFuncCustomCount and
    // AtFuncCustomEntry then answer from.
    if (show == 0) {
        AtFuncListLoad();
        return kErrOk;
    }
    if (!Begin(kPanelListAtFuncs, kPanelButtonFunctions)) return kErrOk;
    // Only a typed cell entry or the ready state takes an @function.
    bool entry = EditLineActive() && (EditLineRecord().flags & kEditCellEntry) != 0;
    if (!entry && !(ModeAtReady() && !EditLineActive())) {
        Beep();
        return kErrOk;
    }
    const EditLineServices& s = EditLineServicesGet();
    // Tested before the list opens, so the user is not offered a choice that the cell would
    // refuse.
    if (s.pointerCell != nullptr && s.cellProtected != nullptr && s.cellProtected(s.pointerCell()) != kErrOk) {
        Report(kErrProtectedCell);
        return kErrProtectedCell;
    }
    AtFuncListLoad();
    g_list.current = 0;
    ErrCode e = Show(frame, kPanelListAtFuncs);
    if (e != kErrOk) Report(e);
    return e;
}

// Writes the @function list in place of the old one. The keys are numbered anew without gaps,
// because loading stops at the first missing one. Separators in a row become one: SUM, -, -, AVG
// is written as Atfunc0 to Atfunc2. On failure it stops at once, and the keys written so far stay.
bool AtFuncListSave(const AtFuncEntry* entries, size_t count) {
    if (IniPutString(kAtFuncSection, nullptr, nullptr) == 0) return false;
    int k = 0;
    bool afterSeparator = false;
    for (size_t i = 0; i < count; ++i) {
        const AtFuncEntry& e = entries[i];
        bool separator = std::strcmp(e.name, "-") == 0;
        if (separator && afterSeparator) continue;
        afterSeparator = separator;
        char name[64];
        if (TmbcsToSetOrCopy(kTmbcsSetWindows, e.name, name, sizeof name) == 0) {
            std::snprintf(name, sizeof name, "%s", e.name);
        }
        char key[24];
        char value[96];
        std::snprintf(key, sizeof key, "%s%d", kAtFuncKey, k++);
        std::snprintf(value, sizeof value, "%s, %u, %u", name, e.description, e.argument);
        if (IniPutString(kAtFuncSection, key, value) == 0) return false;
    }
    return true;
}

// Counts the entries as read last by AtFuncListLoad, separators included. AtFuncListSave does not
// change them, so a saved list shows here only after the next load.
uint16_t AtFuncCustomCount() { return static_cast<uint16_t>(g_list.functions.size()); }

bool AtFuncCustomEntry(uint16_t i, AtFuncEntry* out) {
    if (i >= g_list.functions.size()) return false;
    *out = g_list.functions[i];
    return true;
}

HWND PanelListWindow() { return g_list.list; }
uint8_t PanelListKind() { return g_list.list != 0 ? g_list.kind : 0; }
uint16_t PanelListCount() { return g_list.list != 0 ? static_cast<uint16_t>(g_list.items.size()) : 0; }
// The text belongs to the list's items and holds only until they are loaded again.
const char* PanelListText(uint16_t i) {
    return g_list.list != 0 && i < g_list.items.size() ? g_list.items[i].text.c_str() : "";
}
// Unlike the kind, count and text, which answer as empty once the list is closed, this keeps the
// last index.
uint16_t PanelListCurrent() { return g_list.current; }
void PanelListClose() { Close(); }

// Second half of AtFuncInsert at ready. While no entry runs the text goes on waiting; the first
// call that finds one settles it, either inserting the rest or giving it up.
void AtFuncInsertPending() {
    if (!g_list.pending.waiting || !EditLineActive()) return;
    g_list.pending.waiting = false;
    // Only the entry the "@" started takes the rest.
    if (std::strcmp(EditLineRecord().text, "@") != 0) return;
    // Copied and cleared before the insertion, so that a call coming back here during it finds
    // nothing waiting.
    PendingInsert p = g_list.pending;
    g_list.pending = PendingInsert{};
    InsertIntoEntry(p.text, p.selectFrom, p.selectTo);
}

void PanelListReset() {
    Close();
    // The font is freed after the window that draws with it is gone, and before the state is
    // overwritten, which would lose its handle. A waiting @function is dropped with the rest.
    if (g_list.font != 0) DeleteObject(g_list.font);
    g_list = PanelListState{};
}
