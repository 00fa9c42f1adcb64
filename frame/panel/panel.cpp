// The control panel window, its edit line and the in-cell edit window.
// All three read the edit line's record when they paint; a change of the
// entry only invalidates them (and opens, moves or closes the in-cell
// window), so typing fast costs one paint per window when the queue runs dry.
#include "frame/panel/panel.h"

#include <algorithm>
#include <cstring>

#include "base/addr.h"
#include "core/app/config.h"
#include "core/app/restext.h"
#include "core/undo/undo.h"
#include "core/text/tmbcs.h"
#include "frame/editline/editkeys.h"
#include "frame/editline/editline.h"
#include "frame/keys/keycodes.h"
#include "frame/keys/translate.h"
#include "frame/modes/engine.h"
#include "frame/modes/status.h"
#include "frame/odp/odpbutton.h"
#include "frame/panel/lines.h"
#include "frame/panel/panellist.h"
#include "frame/point/editpoint.h"
#include "model/numbers/numfmt.h"

namespace {

constexpr int kGap = 3;

// The four bitmap buttons between the indicator box and the edit line, in
// their order from the left.
struct PanelButtonSpec {
    uint16_t id;
    uint16_t pressed;
    uint16_t released;
    uint16_t disabled;
    uint32_t flags;
};
constexpr PanelButtonSpec kPanelButtons[4] = {
    {kPanelButtonNavigator, 800, 802, 808, kOdpTwoFace | kOdpFocusReturn},
    {kPanelButtonFunctions, 285, 287, 810, kOdpTwoFace | kOdpFocusReturn},
    {kPanelButtonCancel, 254, 255, 0, kOdpTwoFace},
    {kPanelButtonConfirm, 242, 243, 0, kOdpTwoFace},
};

struct PanelModule {
    HWND frame = 0;
    HWND buttons[4] = {};
    // The entry running was started by a click into the edit line: it
    // shows no cancel and confirm buttons.
    bool startedByClick = false;
    bool buttonsShown = false;
    HWND panel = 0;
    // The floating window an undocked panel lives in, and where it was
    // last put (frame-client coordinates).
    HWND popup = 0;
    POINT popupAt{0, 0};
    HWND edit = 0;
    HWND ice = 0;
    HWND icePane = 0;
    PanelCellLook iceLook{};   // the edited cell's look while the window is open
    HFONT font = 0;
    int rowHeight = 16;
    int maxCharWidth = 0;
    int boxWidth = 80;
    int width = 0;
    uint8_t state = kPanelShown;
    // Rows the edit line shows: a long entry wraps and the line grows
    // downwards over the sheets, one row at a time, until the entry ends.
    int rows = 1;
    uint16_t rowStarts[kPanelWrapMax] = {};
    // The cell line as the display wrote it last, in the Windows character
    // set: the selection's address or name for the box, and the pointer
    // cell's contents, which the edit line shows while no entry runs. The
    // box names the pointer itself until the display writes.
    char address[64] = {};
    char contents[kEditBufferSize * 2] = {};
    // An add-in erased the panel's lines: the box and the edit line stay
    // empty until something they show changes.
    bool cleared = false;
    PanelServices services{};
    // A click into the line at ready starts editing through a posted F2;
    // the cursor goes where the click was once the cell's text is loaded.
    bool clickPending = false;
    POINT clickAt{0, 0};
    // A press in a window that shows the entry, held down: the mouse
    // drags a selection from where it was pressed.
    HWND dragWindow = 0;
    uint16_t dragAnchor = 0;
};
PanelModule g_panel;

COLORREF PanelColour() { return GetSysColor(COLOR_BTNFACE); }

int ButtonSize() { return g_panel.rowHeight + 2; }
RECT BoxRect() { return RECT{kGap, kGap, kGap + g_panel.boxWidth, kGap + ButtonSize()}; }
// The buttons share their border pixel, except for a gap after the first.
RECT ButtonRect(int i) {
    int h = ButtonSize();
    int left = BoxRect().right;
    if (i >= 1) left += h + 2;
    if (i >= 2) left += (i - 1) * (h - 1);
    return RECT{left, kGap, left + h, kGap + h};
}
// The mode indicator's box at the right end of the panel. The floating
// panel is too narrow to spare it (the status bar says the mode).
int IndicatorWidth() { return (g_panel.state & kPanelUndocked) ? 0 : g_panel.boxWidth * 3 / 4; }
RECT IndicatorRect() {
    RECT b = BoxRect();
    int right = std::max<int>(b.right + IndicatorWidth(), g_panel.width - kGap);
    return RECT{right - IndicatorWidth(), kGap, right, b.bottom};
}
RECT EditRect() {
    RECT b = BoxRect();
    RECT i = IndicatorRect();
    int left = ButtonRect(3).right + kGap;
    int gap = IndicatorWidth() > 0 ? 2 * kGap : kGap;
    return RECT{left, kGap, std::max<int>(left, i.left - gap), b.bottom + (g_panel.rows - 1) * g_panel.rowHeight};
}
// The panel's height: its one row, and the rows an entry grows by.
int PanelHeight() { return g_panel.rowHeight + 8 + (g_panel.rows - 1) * g_panel.rowHeight; }
// A cell entry shows its own indicator (label, value, edit, point); any
// other step shows the engine's.
uint16_t ShownIndicator() {
    // An error waiting for a key says so, also over an entry.
    if (ModeIndicatorGet() == kModeIndError) return kModeIndError;
    if (EditLineActive() && (EditLineRecord().flags & kEditCellEntry)) return EditLineIndicator();
    return ModeIndicatorGet();
}

// "A:B7": the sheet letters, the column letters and the row of the pointer.
void PointerAddressText(char* out, size_t size) {
    out[0] = '\0';
    const EditLineServices& s = EditLineServicesGet();
    if (s.pointerCell == nullptr || size < 32) return;
    CellAddr a = s.pointerCell();
    if (a == kAddrNone) return;
    char* p = SheetLettersPut(out, AddrSheet(a), true);
    p = ColumnLettersPut(p, AddrColumn(a));
    p = TextPutUnsigned(p, AddrRow(a) + 1);
    *p = '\0';
}

// Draws text and the cursor bar in r, scrolled so that the cursor stays in
// sight. The text is the edit line's, in the Windows character set.
void EntryDraw(HDC dc, RECT r, bool withCursor, COLORREF ink = RGB(0, 0, 0)) {
    const EditRecord& e = EditLineRecord();
    char shown[kEditBufferSize * 2];
    char head[kEditBufferSize];
    char before[kEditBufferSize * 2];
    TmbcsToHost(e.text, shown, sizeof shown);
    uint16_t n = std::min<uint16_t>(e.cursor, static_cast<uint16_t>(sizeof head - 1));
    std::memcpy(head, e.text, n);
    head[n] = '\0';
    TmbcsToHost(head, before, sizeof before);
    if (e.masked) {
        // A password shows one star per character.
        for (char* p = shown; *p; ++p) *p = '*';
        for (char* p = before; *p; ++p) *p = '*';
    }
    SIZE full{0, 0};
    SIZE upTo{0, 0};
    GetTextExtentPoint(dc, shown, static_cast<int>(std::strlen(shown)), &full);
    GetTextExtentPoint(dc, before, static_cast<int>(std::strlen(before)), &upTo);
    int x = r.left + 2;
    if (x + upTo.cx > r.right - 2) x = r.right - 2 - upTo.cx;
    // Text taller than the room keeps its foot, as a cell draws its text
    // on a low row: the font's leading on top goes, descenders stay.
    int y = r.top + (r.bottom - r.top - full.cy) / 2;
    if (full.cy > r.bottom - r.top) y = r.bottom - full.cy;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ink);
    TextOut(dc, x, y, shown, static_cast<int>(std::strlen(shown)));
    if (e.selected != 0 && !e.masked && e.cursor + e.selected < e.length) {
        // The selected placeholder shows inverted.
        char picked[kEditBufferSize];
        char hostPicked[kEditBufferSize * 2];
        std::memcpy(picked, e.text + e.cursor, e.selected);
        picked[e.selected] = '\0';
        TmbcsToHost(picked, hostPicked, sizeof hostPicked);
        SIZE ps{0, 0};
        GetTextExtentPoint(dc, hostPicked, static_cast<int>(std::strlen(hostPicked)), &ps);
        RECT sel{x + upTo.cx, y, x + upTo.cx + ps.cx, y + (full.cy > 0 ? full.cy : r.bottom - r.top)};
        HBRUSH hb = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
        FillRect(dc, &sel, hb);
        DeleteObject(hb);
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        TextOut(dc, sel.left, y, hostPicked, static_cast<int>(std::strlen(hostPicked)));
        SetTextColor(dc, ink);
    }
    if (withCursor) PatBlt(dc, x + upTo.cx, y, 1, full.cy > 0 ? full.cy : r.bottom - r.top, BLACKNESS);
}

// The entry over several rows, as the wrap laid it out, with the cursor
// on its row and a selected placeholder inverted.
void EntryDrawRows(HDC dc, RECT r) {
    const EditRecord& e = EditLineRecord();
    SetBkMode(dc, TRANSPARENT);
    int last = e.length > 0 ? e.length - 1 : 0;
    for (int i = 0; i < g_panel.rows; ++i) {
        int from = g_panel.rowStarts[i];
        int to = i + 1 < g_panel.rows ? g_panel.rowStarts[i + 1] : last;
        char part[kEditBufferSize];
        char host[kEditBufferSize * 2];
        int y = r.top + 1 + i * g_panel.rowHeight;
        auto extent = [&](int a, int b) {
            std::memcpy(part, e.text + a, static_cast<size_t>(b - a));
            part[b - a] = '\0';
            TmbcsToHost(part, host, sizeof host);
            SIZE s{0, 0};
            GetTextExtentPoint(dc, host, static_cast<int>(std::strlen(host)), &s);
            return static_cast<int>(s.cx);
        };
        extent(from, to);
        SetTextColor(dc, RGB(0, 0, 0));
        TextOut(dc, r.left + 2, y, host, static_cast<int>(std::strlen(host)));
        bool caretHere = e.cursor >= from && (e.cursor < to || i + 1 == g_panel.rows);
        if (!caretHere) continue;
        int x = r.left + 2 + extent(from, e.cursor);
        int end = std::min<int>(e.cursor + e.selected, to);
        if (e.selected != 0 && end > e.cursor) {
            int w = extent(e.cursor, end);
            RECT sel{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + w),
                     static_cast<int16_t>(y + g_panel.rowHeight)};
            HBRUSH hb = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
            FillRect(dc, &sel, hb);
            DeleteObject(hb);
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            TextOut(dc, x, y, host, static_cast<int>(std::strlen(host)));
            SetTextColor(dc, RGB(0, 0, 0));
        }
        PatBlt(dc, x, y, 1, g_panel.rowHeight, BLACKNESS);
    }
}

// The character boundary of the entry nearest to a point of a window that
// shows it, laid out as EntryDraw (one row, scrolled to keep the cursor in
// sight) or EntryDrawRows (the rows of the wrapped line) lays it out.
uint16_t EntryOffsetAt(HWND hwnd, HFONT font, bool wrapped, POINT at) {
    const EditRecord& e = EditLineRecord();
    HDC dc = GetDC(hwnd);
    if (dc == 0) return e.cursor;
    RECT r{};
    GetClientRect(hwnd, &r);
    HGDIOBJ old = font ? SelectObject(dc, font) : 0;
    auto width = [&](int from, int to) {
        char part[kEditBufferSize];
        char host[kEditBufferSize * 2];
        std::memcpy(part, e.text + from, static_cast<size_t>(to - from));
        part[to - from] = '\0';
        TmbcsToHost(part, host, sizeof host);
        if (e.masked) {
            for (char* p = host; *p; ++p) *p = '*';
        }
        SIZE s{0, 0};
        GetTextExtentPoint(dc, host, static_cast<int>(std::strlen(host)), &s);
        return static_cast<int>(s.cx);
    };
    const int end = e.length > 0 ? e.length - 1 : 0;
    int from = 0;
    int to = end;
    int x0 = r.left + 2;
    if (wrapped && g_panel.rows > 1 && g_panel.rowHeight > 0) {
        int row = std::clamp((at.y - r.top - 1) / g_panel.rowHeight, 0, g_panel.rows - 1);
        from = g_panel.rowStarts[row];
        to = row + 1 < g_panel.rows ? g_panel.rowStarts[row + 1] : end;
    } else {
        int upTo = width(0, e.cursor);
        if (x0 + upTo > r.right - 2) x0 = r.right - 2 - upTo;
    }
    int best = from;
    int bestDistance = -1;
    for (int i = from; i <= to;) {
        int d = std::abs(x0 + width(from, i) - at.x);
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
        if (i >= to) break;
        i += std::max(1, TmbcsCharLenAt(e.text + i));
    }
    if (old) SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return static_cast<uint16_t>(std::min(best, end));
}

// A press of the mouse in a window that shows the entry puts the cursor
// at the character boundary nearest to it, in both windows. While a
// reference is pointed, or a prompt's words stand before the text, the
// press places nothing. True when the cursor moved.
bool EntryTakesPresses(HWND hwnd) {
    if (!EditLineActive() || EditPointActive()) return false;
    char line[256];
    bool message = false;
    return hwnd != g_panel.edit || !StatusLineText(line, sizeof line, &message);
}

bool EntryCursorPlace(HWND hwnd, HFONT font, bool wrapped, POINT at) {
    if (!EntryTakesPresses(hwnd)) return false;
    EditRecord& e = MainEditRecord();
    uint16_t offset = EntryOffsetAt(hwnd, font, wrapped, at);
    if (offset == e.cursor && e.selected == 0) return false;
    e.previousCursor = static_cast<int16_t>(e.cursor);
    e.cursor = offset;
    e.selected = 0;
    return true;
}

// A double click selects the word around the cursor: the bytes between
// the separators on either side of it, which the next typed character
// replaces. A click on a separator selects nothing.
void EntryWordSelect() {
    if (!EditLineActive() || EditPointActive()) return;
    EditRecord& e = MainEditRecord();
    auto separator = [](char c) { return c == ArgSeparatorChar() || std::strchr(" ;(){}@&+-*/", c) != nullptr; };
    const int end = e.length > 0 ? e.length - 1 : 0;
    int from = std::min<int>(e.cursor, end);
    int to = from;
    while (from > 0 && !separator(e.text[from - 1])) --from;
    while (to < end && !separator(e.text[to])) ++to;
    e.previousCursor = static_cast<int16_t>(e.cursor);
    e.cursor = static_cast<uint16_t>(from);
    e.selected = static_cast<uint16_t>(to - from);
    PanelEditChanged();
}

POINT PointOf(LPARAM lParam) {
    return POINT{static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lParam))),
                 static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lParam)))};
}

void EntryCursorClick(HWND hwnd, HFONT font, bool wrapped, LPARAM lParam) {
    if (EntryCursorPlace(hwnd, font, wrapped, PointOf(lParam))) PanelEditChanged();
    if (!EntryTakesPresses(hwnd) || MainEditRecord().selected != 0) return;
    // The press may go on into a drag that selects.
    g_panel.dragWindow = hwnd;
    g_panel.dragAnchor = MainEditRecord().cursor;
    SetCapture(hwnd);
}

// The mouse moved with its button down after a press in the entry: the
// text between the press and the mouse is selected, as a double click
// selects a word (the next typed character replaces it).
void EntryDragTo(HWND hwnd, HFONT font, bool wrapped, LPARAM lParam) {
    if (g_panel.dragWindow != hwnd || !EntryTakesPresses(hwnd)) return;
    EditRecord& e = MainEditRecord();
    const uint16_t at = EntryOffsetAt(hwnd, font, wrapped, PointOf(lParam));
    const uint16_t from = std::min(at, g_panel.dragAnchor);
    const uint16_t selected = static_cast<uint16_t>(std::max(at, g_panel.dragAnchor) - from);
    if (e.cursor == from && e.selected == selected) return;
    e.previousCursor = static_cast<int16_t>(e.cursor);
    e.cursor = from;
    e.selected = selected;
    PanelEditChanged();
}

// Over the text of an entry the mouse shows the text pointer of any field;
// the windows it lies in would give their own.
bool EntryTextPointer(LPARAM lParam) {
    if (static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lParam))) != HTCLIENT) return false;
    SetCursor(LoadCursor(0, MAKEINTRESOURCE(IDC_IBEAM)));
    return true;
}

void EntryDragEnd(HWND hwnd) {
    if (g_panel.dragWindow != hwnd) return;
    g_panel.dragWindow = 0;
    if (GetCapture() == hwnd) ReleaseCapture();
}

// The panel's lines measure in pixels of the panel's font.
uint16_t LineMeasure(const char* text, uint16_t length) {
    if (g_panel.edit == 0 || text == nullptr || length == 0) return 0;
    char part[kEditBufferSize * 2];
    size_t n = std::min<size_t>(length, sizeof part - 1);
    std::memcpy(part, text, n);
    part[n] = '\0';
    char host[sizeof part * 2];
    TmbcsToHost(part, host, sizeof host);
    SIZE s{0, 0};
    if (HDC dc = GetDC(g_panel.edit)) {
        HGDIOBJ old = g_panel.font ? SelectObject(dc, g_panel.font) : 0;
        GetTextExtentPoint(dc, host, static_cast<int>(std::strlen(host)), &s);
        if (old) SelectObject(dc, old);
        ReleaseDC(g_panel.edit, dc);
    }
    return static_cast<uint16_t>(std::clamp<long>(s.cx, 0, 0xFFFF));
}

// The windowed panel has one line, as wide as its edit line; a text that
// does not fit scrolls rather than growing the panel.
void LineMetricsUpdate() {
    RECT e = EditRect();
    PanelLineMetrics m;
    m.unit = static_cast<uint16_t>(std::max<int>(1, LineMeasure("0", 1)));
    m.width = static_cast<uint16_t>(std::max<int>(m.unit, e.right - e.left - 4));
    m.measure = LineMeasure;
    m.canExpand = false;
    PanelLineMetricsSet(m);
}

// A line pushed over the prompt line: its prompt, then its text scrolled
// as the line says, or the entry when the edit line types into it.
void PushedLineDraw(HDC dc, RECT& r, const PanelLineRecord& line) {
    PanelLinesDraw();
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    int x = r.left + 2;
    char host[kEditBufferSize * 2];
    TmbcsToHost(PanelLinePromptText(line), host, sizeof host);
    SIZE s{0, 0};
    GetTextExtentPoint(dc, "0", 1, &s);
    int y = r.top + std::max<int>(0, (r.bottom - r.top - s.cy) / 2);
    RECT clip{static_cast<int16_t>(x), r.top, static_cast<int16_t>(std::min<int>(r.right, x + line.available)), r.bottom};
    if (host[0] != '\0') {
        ExtTextOut(dc, x, y, ETO_CLIPPED, &clip, host, static_cast<UINT>(std::strlen(host)), nullptr);
        x += line.promptWidth + 4;
    }
    r.left = static_cast<int16_t>(std::min<int>(r.right, x - 2));
    if ((line.flags & kLineEditable) && EditLineActive()) {
        EntryDraw(dc, r, true);
        return;
    }
    if (line.text == nullptr || line.firstShown >= line.length) return;
    char part[kEditBufferSize * 2];
    size_t n = std::min<size_t>(line.length - line.firstShown, sizeof part - 1);
    std::memcpy(part, line.text + line.firstShown, n);
    part[n] = '\0';
    TmbcsToHost(part, host, sizeof host);
    ExtTextOut(dc, x, y, ETO_CLIPPED, &clip, host, static_cast<UINT>(std::strlen(host)), nullptr);
}

void ButtonsPlace() {
    for (int i = 0; i < 4; ++i) {
        if (g_panel.buttons[i] == 0) continue;
        RECT r = ButtonRect(i);
        SetWindowPos(g_panel.buttons[i], 0, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
}

void ChildrenPlace() {
    ButtonsPlace();
    RECT e = EditRect();
    if (g_panel.edit) MoveWindow(g_panel.edit, e.left, e.top, e.right - e.left, e.bottom - e.top, TRUE);
    LineMetricsUpdate();
}

// Cancel and confirm show while an entry runs, unless a click into the
// edit line started it.
void ConfirmButtonsShow(bool show) {
    if (show == g_panel.buttonsShown) return;
    g_panel.buttonsShown = show;
    for (int i = 2; i < 4; ++i) {
        if (g_panel.buttons[i] == 0) continue;
        SetWindowPos(g_panel.buttons[i], 0, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE |
                         (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
        InvalidateRect(g_panel.buttons[i], nullptr, FALSE);
    }
    RECT gap = ButtonRect(2);
    gap.right = ButtonRect(3).right;
    InvalidateRect(g_panel.panel, &gap, FALSE);
}

// A button was clicked. The keys go into the key ring, so an entry ends the
// same way whether Enter is typed or the button pressed.
void ButtonAction(uint16_t id) {
    if (id == kPanelButtonNavigator) {
        NavigatorOpen(g_panel.frame);
        return;
    }
    if (id == kPanelButtonFunctions) {
        AtFuncSelectorOpen(g_panel.frame, 1);
        return;
    }
    if (!EditLineActive()) return;
    EditRecord& e = MainEditRecord();
    switch (id) {
        case kPanelButtonConfirm:
            KeyQueuePut(kKeyEnter, 1, 1);
            break;
        case kPanelButtonCancel:
            // Escape only clears a text being edited; the button ends the
            // entry in one press.
            if ((e.flags & kEditModeEditing) && e.text[0] != '\0') {
                EditTextSet(e, "");
                PanelEditChanged();
            }
            KeyQueuePut(kKeyEscape, 1, 1);
            break;
        default:
            break;
    }
}

LRESULT PanelProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_DRAWITEM:
        case WM_COMMAND: {
            // The buttons draw and report themselves.
            HWND child = msg == WM_DRAWITEM ? reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem
                                            : static_cast<HWND>(LOWORD(static_cast<uintptr_t>(lParam)));
            if (child != 0 && IsWindow(child)) return SendMessage(child, msg, wParam, lParam);
            return 0;
        }
        case kOdpNotify:
            ButtonAction(static_cast<uint16_t>(wParam));
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT all{};
            GetClientRect(hwnd, &all);
            HBRUSH face = CreateSolidBrush(PanelColour());
            FillRect(dc, &all, face);
            DeleteObject(face);
            // The raised outer frame.
            RECT inner{all.left + 1, all.top + 1, all.right - 1, all.bottom - 1};
            PanelFrame3d(dc, inner, false);
            RECT box = BoxRect();
            PanelFrame3d(dc, box, true);
            char address[sizeof g_panel.address];
            if (g_panel.cleared) {
                address[0] = '\0';
            } else if (g_panel.address[0] != '\0') {
                std::memcpy(address, g_panel.address, sizeof address);
            } else {
                PointerAddressText(address, sizeof address);
            }
            HGDIOBJ old = g_panel.font ? SelectObject(dc, g_panel.font) : 0;
            SetBkColor(dc, PanelColour());
            SetTextColor(dc, RGB(0, 0, 0));
            ExtTextOut(dc, box.left + 1, box.top + 1, ETO_OPAQUE | ETO_CLIPPED, &box, address,
                       static_cast<UINT>(std::strlen(address)), nullptr);
            if (old) SelectObject(dc, old);
            PanelFrame3d(dc, EditRect(), true);
            RECT ind = IndicatorRect();
            if (ind.right <= ind.left) {
                EndPaint(hwnd, &ps);
                return 0;
            }
            PanelFrame3d(dc, ind, true);
            const char* word = ModeIndicatorText(ShownIndicator());
            char hostWord[64];
            TmbcsToHost(word, hostWord, sizeof hostWord);
            old = g_panel.font ? SelectObject(dc, g_panel.font) : 0;
            SetBkColor(dc, PanelColour());
            SIZE ws{0, 0};
            GetTextExtentPoint(dc, hostWord, static_cast<int>(std::strlen(hostWord)), &ws);
            ExtTextOut(dc, std::max<int>(ind.left + 1, (ind.left + ind.right - ws.cx) / 2), ind.top + 1,
                       ETO_OPAQUE | ETO_CLIPPED, &ind, hostWord, static_cast<UINT>(std::strlen(hostWord)), nullptr);
            if (old) SelectObject(dc, old);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_SIZE: {
            int cx = LOWORD(static_cast<uintptr_t>(lParam));
            int cy = HIWORD(static_cast<uintptr_t>(lParam));
            if (cx <= 0 || cy <= 0) return 0;
            g_panel.width = cx;
            ChildrenPlace();
            return 0;
        }
        default:
            break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Paints a window that shows the entry: its background, then the entry
// with its cursor in the panel's font while one runs.
void PaintEntryWindow(HWND hwnd, COLORREF background) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r{};
    GetClientRect(hwnd, &r);
    HBRUSH b = CreateSolidBrush(background);
    FillRect(dc, &r, b);
    DeleteObject(b);
    if (hwnd == g_panel.edit && g_panel.cleared) {
        EndPaint(hwnd, &ps);
        return;
    }
    HGDIOBJ old = g_panel.font ? SelectObject(dc, g_panel.font) : 0;
    // The panel's line says what a prompt asks, or the message that waits
    // for a key, before the text being typed.
    char line[256];
    bool message = false;
    bool status = hwnd == g_panel.edit && StatusLineText(line, sizeof line, &message);
    const PanelLineRecord* top = PanelLineTop();
    if (status && !message && top != nullptr) {
        PushedLineDraw(dc, r, *top);
    } else if (status) {
        char host[512];
        TmbcsToHost(line, host, sizeof host);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, message ? RGB(128, 0, 0) : RGB(0, 0, 0));
        SIZE s{0, 0};
        GetTextExtentPoint(dc, host, static_cast<int>(std::strlen(host)), &s);
        int y = r.top + std::max<int>(0, (r.bottom - r.top - s.cy) / 2);
        TextOut(dc, r.left + 2, y, host, static_cast<int>(std::strlen(host)));
        r.left = static_cast<int16_t>(std::min<int>(r.right, r.left + 2 + s.cx + 4));
        // The line a message carries follows it: the panel has one row.
        char carried[256];
        if (message && StatusPanelLineText(carried, sizeof carried)) {
            TmbcsToHost(carried, host, sizeof host);
            SetTextColor(dc, RGB(0, 0, 0));
            GetTextExtentPoint(dc, host, static_cast<int>(std::strlen(host)), &s);
            TextOut(dc, r.left + 4, y, host, static_cast<int>(std::strlen(host)));
            r.left = static_cast<int16_t>(std::min<int>(r.right, r.left + 4 + s.cx + 4));
        }
    }
    if (status && !message && top != nullptr) {
        // Drawn with its line.
    } else if (EditLineActive() && !message && hwnd == g_panel.edit && g_panel.rows > 1) {
        EntryDrawRows(dc, r);
    } else if (EditLineActive() && !message) {
        EntryDraw(dc, r, true);
    } else if (hwnd == g_panel.edit && !EditLineActive() && !status && g_panel.contents[0] != '\0') {
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        const char* c = g_panel.contents;
        SIZE s{0, 0};
        GetTextExtentPoint(dc, c, static_cast<int>(std::strlen(c)), &s);
        int y = r.top + std::max<int>(0, (r.bottom - r.top - s.cy) / 2);
        TextOut(dc, r.left + 2, y, c, static_cast<int>(std::strlen(c)));
    }
    if (old) SelectObject(dc, old);
    EndPaint(hwnd, &ps);
}

LRESULT PanelEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_LBUTTONDOWN:
            // A click into the line with no entry running edits the current
            // cell, as F2 does, with the cursor where the click was; the key
            // goes to the window that has the focus (the sheet), so it takes
            // the same path as a typed F2. During an entry the click moves
            // the cursor.
            if (!EditLineActive()) {
                g_panel.startedByClick = true;
                g_panel.clickPending = true;
                g_panel.clickAt = PointOf(lParam);
                if (HWND focus = GetFocus()) PostMessage(focus, WM_KEYDOWN, VK_F2, 1);
            } else {
                EntryCursorClick(hwnd, g_panel.font, true, lParam);
            }
            return 0;
        case WM_MOUSEMOVE:
            if (wParam & MK_LBUTTON) EntryDragTo(hwnd, g_panel.font, true, lParam);
            return 0;
        case WM_SETCURSOR:
            if (EntryTextPointer(lParam)) return TRUE;
            break;
        case WM_LBUTTONUP:
            EntryDragEnd(hwnd);
            return 0;
        case WM_LBUTTONDBLCLK:
            // The first press placed the cursor.
            EntryWordSelect();
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            // The line is white while an entry runs and takes the panel's
            // colour when there is nothing to edit.
            PaintEntryWindow(hwnd, EditLineActive() ? RGB(255, 255, 255) : PanelColour());
            return 0;
        default:
            break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

constexpr DWORD kPopupStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU;
constexpr const char* kPanelCfgSection = "CONTROL PANEL";
constexpr const char* kPanelCfgKey = "cpstate";

LRESULT PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_MOVE:
            // Where the user dragged it is where it shows next time.
            if ((g_panel.state & kPanelUndocked) && g_panel.frame != 0) {
                RECT r{};
                GetWindowRect(hwnd, &r);
                POINT at{r.left, r.top};
                ScreenToClient(g_panel.frame, &at);
                g_panel.popupAt = at;
            }
            break;
        case WM_CLOSE:
            // The panel has no close of its own: docking brings it back.
            return 0;
        default:
            break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The frame lays its children out again (the panel's room at the top
// comes or goes).
void FrameRelayout() {
    if (g_panel.frame == 0 || !IsWindow(g_panel.frame)) return;
    RECT r{};
    GetClientRect(g_panel.frame, &r);
    SendMessage(g_panel.frame, WM_SIZE, IsZoomed(g_panel.frame) ? SIZE_MAXIMIZED : SIZE_RESTORED,
                MAKELPARAM(static_cast<WORD>(r.right), static_cast<WORD>(r.bottom)));
}

// The floating window holds the panel at the frame's width, at most half
// the screen wide.
void PopupSize() {
    if (g_panel.popup == 0 || g_panel.frame == 0) return;
    RECT client{};
    GetClientRect(g_panel.frame, &client);
    int width = client.right;
    int half = GetSystemMetrics(SM_CXSCREEN) / 2;
    if (half > 0) width = std::min(width, half);
    width = std::max(width, 4 * ButtonSize() + g_panel.boxWidth + 3 * kGap);
    int height = PanelHeight();
    RECT outer{0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height)};
    AdjustWindowRect(&outer, kPopupStyle, FALSE);
    MoveWindow(g_panel.popup, g_panel.popupAt.x, g_panel.popupAt.y, outer.right - outer.left,
               outer.bottom - outer.top, FALSE);
    MoveWindow(g_panel.panel, 0, 0, width, height, TRUE);
}

// An undocked panel shows only while an entry is typed.
void PopupFollowEntry() {
    if (!(g_panel.state & kPanelUndocked) || g_panel.popup == 0) return;
    bool want = EditLineActive();
    bool displayed = (g_panel.state & kPanelShown) != 0;
    if (want && !displayed) {
        g_panel.state |= kPanelShown;
        PopupSize();
        // Shown without taking the focus: the keys still go to the sheet.
        SetWindowPos(g_panel.popup, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    } else if (!want && displayed) {
        ShowWindow(g_panel.popup, SW_HIDE);
        g_panel.state &= static_cast<uint8_t>(~kPanelShown);
    }
}

void DockingUndo(void* payload, uint16_t size) {
    if (size < 1) return;
    bool show = static_cast<const uint8_t*>(payload)[0] != 0;
    ControlPanelSetVisible(show, false);
    IniPutInt(kPanelCfgSection, kPanelCfgKey, show ? 1 : 0);
}

LRESULT IceFrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_LBUTTONDOWN: {
            const PanelCellLook& look = g_panel.iceLook;
            EntryCursorClick(hwnd, look.font != 0 ? look.font : g_panel.font, false, lParam);
            return 0;
        }
        case WM_MOUSEMOVE:
            if (wParam & MK_LBUTTON) {
                const PanelCellLook& look = g_panel.iceLook;
                EntryDragTo(hwnd, look.font != 0 ? look.font : g_panel.font, false, lParam);
            }
            return 0;
        case WM_SETCURSOR:
            if (EntryTextPointer(lParam)) return TRUE;
            break;
        case WM_LBUTTONUP:
            EntryDragEnd(hwnd);
            return 0;
        case WM_LBUTTONDBLCLK:
            EntryWordSelect();
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            // The entry shows as the cell will show it: its font, its ink on
            // its fill.
            const PanelCellLook& look = g_panel.iceLook;
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT r{};
            GetClientRect(hwnd, &r);
            HBRUSH b = CreateSolidBrush(look.back);
            FillRect(dc, &r, b);
            DeleteObject(b);
            HFONT font = look.font != 0 ? look.font : g_panel.font;
            HGDIOBJ old = font ? SelectObject(dc, font) : 0;
            if (EditLineActive()) EntryDraw(dc, r, true, look.text);
            if (old) SelectObject(dc, old);
            EndPaint(hwnd, &ps);
            return 0;
        }
        default:
            break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The window's rectangle in its parent's client area.
RECT ScreenRectIn(HWND parent, HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    POINT tl{r.left, r.top};
    POINT br{r.right, r.bottom};
    ScreenToClient(parent, &tl);
    ScreenToClient(parent, &br);
    return RECT{tl.x, tl.y, br.x, br.y};
}

void IceClose() {
    if (g_panel.ice == 0) return;
    // A drag begun in the window ends with it.
    if (g_panel.dragWindow == g_panel.ice) g_panel.dragWindow = 0;
    HWND pane = g_panel.icePane;
    RECT r{};
    if (!IsWindow(g_panel.ice)) {
        g_panel.ice = 0;
        g_panel.icePane = 0;
        return;
    }
    GetWindowRect(g_panel.ice, &r);
    DestroyWindow(g_panel.ice);
    g_panel.ice = 0;
    g_panel.icePane = 0;
    if (pane && IsWindow(pane)) {
        POINT tl{r.left, r.top};
        POINT br{r.right, r.bottom};
        ScreenToClient(pane, &tl);
        ScreenToClient(pane, &br);
        RECT covered{tl.x, tl.y, br.x, br.y};
        InvalidateRect(pane, &covered, TRUE);
    }
}

// Opens the in-cell window inside the pointer's cell (within the pointer's
// box) or fits it to the text. A left-aligned cell's window widens to the
// right with the text; a right-aligned one over whole columns to its left,
// a centred one half to the left; never past the pane's cells, after which
// the text scrolls to keep the cursor in sight.
void IceFit() {
    HWND pane = 0;
    RECT cell{};
    if (g_panel.services.pointerCellRect == nullptr || !g_panel.services.pointerCellRect(&pane, &cell) || pane == 0) {
        IceClose();
        return;
    }
    if (g_panel.ice != 0 && (g_panel.icePane != pane || !IsWindow(g_panel.ice))) IceClose();
    PanelCellLook look;
    bool known = g_panel.services.cellLook != nullptr && g_panel.services.cellLook(pane, &look);
    if (!known) look = PanelCellLook{};
    // The window starts just below the cell's top line: the cell's own text
    // begins on the row under it, and would peek out above a lower window.
    RECT inside{cell.left + 2, cell.top + 1, cell.right - 1, cell.bottom - 1};
    int width = inside.right - inside.left;
    int height = std::max<int>(1, inside.bottom - inside.top);
    if (HDC dc = GetDC(pane)) {
        HFONT font = look.font != 0 ? look.font : g_panel.font;
        HGDIOBJ old = font ? SelectObject(dc, font) : 0;
        // A cell font taller than its row still shows whole while typing;
        // one that fits the row keeps inside the pointer's box, whose
        // bottom line would otherwise be covered.
        TEXTMETRIC tm{};
        if (GetTextMetrics(dc, &tm) && tm.tmHeight > cell.bottom - cell.top) height = tm.tmHeight;
        char shown[kEditBufferSize * 2];
        TmbcsToHost(EditLineRecord().text, shown, sizeof shown);
        SIZE s{0, 0};
        GetTextExtentPoint(dc, shown, static_cast<int>(std::strlen(shown)), &s);
        width = std::max<int>(width, s.cx + 6);
        if (old) SelectObject(dc, old);
        ReleaseDC(pane, dc);
    }
    RECT client{};
    GetClientRect(pane, &client);
    int left = inside.left;
    if (known && look.align != kIceAlignLeft) {
        IceSpan span = IceCoverSpan(look, width + (inside.left - cell.left) + (cell.right - inside.right));
        left = std::max<int>(span.left + 2, look.cells.left);
        width = std::min<int>(span.right, look.cells.right) - 1 - left;
    }
    width = std::max<int>(1, std::min<int>(width, client.right - left));
    height = std::max<int>(1, std::min<int>(height, client.bottom - inside.top));
    g_panel.iceLook = look;
    if (g_panel.ice == 0) {
        g_panel.ice = CreateWindow(kPanelIceFrameClass, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, left,
                                   inside.top, width, height, pane, static_cast<HMENU>(3),
                                   static_cast<HINSTANCE>(GetWindowWord(pane, GWW_HINSTANCE)), nullptr);
        g_panel.icePane = pane;
        return;
    }
    RECT now = ScreenRectIn(pane, g_panel.ice);
    if (now.right - now.left != width || now.left != left) {
        MoveWindow(g_panel.ice, left, inside.top, width, height, TRUE);
    }
    InvalidateRect(g_panel.ice, nullptr, FALSE);
}

}  // namespace

void PanelLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF c) {
    HPEN pen = CreatePen(PS_SOLID, 1, c);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
    SelectObject(dc, old);
    DeleteObject(pen);
}

// A one-pixel frame just outside r: shadow top and left, white bottom and
// right when sunken; the other way round when raised.
void PanelFrame3d(HDC dc, RECT r, bool sunken) {
    COLORREF dark = GetSysColor(COLOR_BTNSHADOW);
    COLORREF light = RGB(255, 255, 255);
    COLORREF tl = sunken ? dark : light;
    COLORREF br = sunken ? light : dark;
    PanelLine(dc, r.left - 1, r.top - 1, r.right, r.top - 1, tl);
    PanelLine(dc, r.left - 1, r.top - 1, r.left - 1, r.bottom, tl);
    PanelLine(dc, r.left - 1, r.bottom, r.right + 1, r.bottom, br);
    PanelLine(dc, r.right, r.top - 1, r.right, r.bottom, br);
}

IceSpan IceCoverSpan(const PanelCellLook& look, int width) {
    IceSpan span;
    int n = static_cast<int>(look.columns.size());
    int s = look.slot;
    if (s < 0 || s >= n || look.colX.size() < look.columns.size() || look.colWidth.size() < look.columns.size())
        return span;
    int own = look.colWidth[s];
    int beyond = std::max(0, width - own);
    int leftWant = look.align == kIceAlignRight ? beyond : look.align == kIceAlignCentre ? beyond / 2 : 0;
    int first = s, taken = 0;
    // The columns on the left are taken whole, so the window grows by what
    // they add beyond the share wanted of them.
    while (taken < leftWant && first > 0) {
        --first;
        taken += look.colWidth[first];
    }
    int total = std::max(width, own + taken + (beyond - std::min(beyond, leftWant)));
    int last = first, sum = look.colWidth[first];
    while (sum < total && last + 1 < n) {
        ++last;
        sum += look.colWidth[last];
    }
    span.left = look.colX[first];
    span.right = look.colX[last] + look.colWidth[last];
    return span;
}

void PanelServicesSet(const PanelServices& services) { g_panel.services = services; }
const PanelServices& PanelServicesGet() { return g_panel.services; }

namespace {

// The cell's contents as the panel shows them at ready: the text editing
// the cell would start with; nothing for a blank cell, nor for a hidden
// cell while it is protected.
void ReadyContentsText(CellAddr cell, char* out, uint16_t size) {
    out[0] = '\0';
    const EditLineServices& s = EditLineServicesGet();
    if (cell == kAddrNone || s.cellText == nullptr) return;
    if (s.cellFormat != nullptr && s.cellFormat(cell) == kFmtHidden && s.cellProtected != nullptr &&
        s.cellProtected(cell) != kErrOk) {
        return;
    }
    char text[kEditBufferSize];
    if (s.cellText(cell, text, sizeof text) <= 0) return;
    text[sizeof text - 1] = '\0';
    TmbcsToHost(text, out, size);
}

// Something the erased lines show changed: they show again.
void PanelClearEnd() {
    if (!g_panel.cleared) return;
    g_panel.cleared = false;
    if (g_panel.panel == 0) return;
    RECT box = BoxRect();
    InvalidateRect(g_panel.panel, &box, FALSE);
    InvalidateRect(g_panel.edit, nullptr, FALSE);
}

}  // namespace

ErrCode PanelClear() {
    if (g_panel.cleared) return kErrOk;
    g_panel.cleared = true;
    if (g_panel.panel == 0) return kErrOk;
    RECT box = BoxRect();
    InvalidateRect(g_panel.panel, &box, FALSE);
    InvalidateRect(g_panel.edit, nullptr, FALSE);
    return kErrOk;
}

bool PanelCleared() { return g_panel.cleared; }

const char* PanelAddressShown() { return g_panel.address; }
const char* PanelContentsShown() { return g_panel.contents; }

void PanelCellLineShow(const char* address, CellAddr cell) {
    char host[sizeof g_panel.address];
    TmbcsToHost(address != nullptr ? address : "", host, sizeof host);
    char contents[sizeof g_panel.contents];
    ReadyContentsText(cell, contents, sizeof contents);
    if (std::strcmp(host, g_panel.address) != 0) {
        PanelClearEnd();
        std::memcpy(g_panel.address, host, sizeof host);
        RECT box = BoxRect();
        if (g_panel.panel != 0) InvalidateRect(g_panel.panel, &box, FALSE);
    }
    if (std::strcmp(contents, g_panel.contents) != 0) {
        PanelClearEnd();
        std::memcpy(g_panel.contents, contents, sizeof contents);
        if (g_panel.edit != 0 && !EditLineActive()) InvalidateRect(g_panel.edit, nullptr, FALSE);
    }
}

bool PanelClassRegister(HINSTANCE instance, const char* name, WNDPROC proc, UINT style) {
    WNDCLASS have{};
    if (GetClassInfo(instance, name, &have)) return true;
    WNDCLASS wc{};
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW));
    wc.lpszClassName = name;
    return RegisterClass(&wc) != 0;
}

namespace {

// Up and down while editing a long entry: the cursor goes to the row above
// or below, as near its place across as the row's characters allow.
int EntryRowPosition(const EditRecord& r, int direction) {
    if (&r != &EditLineRecord() || g_panel.rows <= 1) return -1;
    int last = r.length > 0 ? r.length - 1 : 0;
    auto rowEnd = [&](int i) { return i + 1 < g_panel.rows ? g_panel.rowStarts[i + 1] : last; };
    int row = 0;
    for (int i = 1; i < g_panel.rows; ++i)
        if (r.cursor >= g_panel.rowStarts[i]) row = i;
    int to = row + direction;
    if (to < 0 || to >= g_panel.rows) return -2;
    uint16_t x = LineMeasure(r.text + g_panel.rowStarts[row], static_cast<uint16_t>(r.cursor - g_panel.rowStarts[row]));
    int start = g_panel.rowStarts[to];
    int at = start;
    // The widest start of the target row that is no wider than x.
    const char* p = r.text + start;
    while (p < r.text + rowEnd(to)) {
        const char* next = p;
        TmbcsSkipChar(next);
        if (LineMeasure(r.text + start, static_cast<uint16_t>(next - r.text - start)) > x) break;
        p = next;
        at = static_cast<int>(p - r.text);
    }
    // A row that breaks within the text keeps its last place for the next
    // row's start.
    if (at == rowEnd(to) && to + 1 < g_panel.rows && at > start) {
        const char* q = r.text + at;
        TmbcsPrevChar(q, r.text + start);
        at = static_cast<int>(q - r.text);
    }
    return at;
}

}  // namespace

ErrCode ControlPanelCreate(HWND frame, HINSTANCE instance) {
    if (!PanelClassRegister(instance, kControlPanelClass, PanelProc, CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS) ||
        !PanelClassRegister(instance, kPanelEditClass, PanelEditProc, CS_DBLCLKS) ||
        !PanelClassRegister(instance, kPanelIceFrameClass, IceFrameProc, CS_DBLCLKS) ||
        !PanelClassRegister(instance, kPanelPopupClass, PopupProc, CS_VREDRAW | CS_HREDRAW | CS_NOCLOSE) ||
        !OdpButtonRegister(instance)) {
        return kErrWindowNotCreated;
    }
    g_panel.frame = frame;
    g_panel.state = kPanelShown;
    g_panel.font = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Helv");
    // The panel paints round its children, so the buttons are never
    // painted over between their own paints.
    g_panel.panel = CreateWindow(kControlPanelClass, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                 0, 0, 0, 0, frame, 0, instance, nullptr);
    if (g_panel.panel == 0) return kErrWindowNotCreated;
    if (HDC dc = GetDC(g_panel.panel)) {
        HGDIOBJ old = g_panel.font ? SelectObject(dc, g_panel.font) : 0;
        TEXTMETRIC tm{};
        GetTextMetrics(dc, &tm);
        if (tm.tmHeight > 0) g_panel.rowHeight = tm.tmHeight;
        g_panel.maxCharWidth = tm.tmMaxCharWidth;
        SIZE s{0, 0};
        GetTextExtentPoint(dc, "W:W0000.", 8, &s);
        if (s.cx > 0) g_panel.boxWidth = 2 * s.cx + 4;
        if (old) SelectObject(dc, old);
        ReleaseDC(g_panel.panel, dc);
    }
    g_panel.popup = CreateWindow(kPanelPopupClass, ResTextById(345), kPopupStyle, 0, 0, 0, 0, frame, 0, instance,
                                 nullptr);
    EditRowPositionSet(EntryRowPosition);
    g_panel.edit = CreateWindow(kPanelEditClass, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                                g_panel.panel, 0, instance, nullptr);
    if (g_panel.edit == 0) {
        DestroyWindow(g_panel.panel);
        g_panel.panel = 0;
        return kErrWindowNotCreated;
    }
    int h = ButtonSize();
    for (int i = 0; i < 4; ++i) {
        const PanelButtonSpec& b = kPanelButtons[i];
        RECT r = ButtonRect(i);
        // The list buttons always show; cancel and confirm wait for an entry.
        bool list = i < 2;
        HWND w = CreateWindow(kOdpButtonClass, nullptr,
                              WS_CHILD | WS_CLIPSIBLINGS | BS_OWNERDRAW | (list ? WS_VISIBLE : 0),
                              r.left, r.top, h, h, g_panel.panel, static_cast<HMENU>(b.id), instance, nullptr);
        if (w == 0) {
            DestroyWindow(g_panel.panel);
            g_panel.panel = 0;
            return kErrWindowNotCreated;
        }
        g_panel.buttons[i] = w;
        // A face that cannot be built has been reported; the button stays,
        // without its picture.
        const uint16_t faces[2] = {b.pressed, b.released};
        OdpButtonCreate(w, faces, 2, nullptr, g_panel.panel, b.flags | kOdpOwnerWindow, h, h, b.disabled);
    }
    // The panel starts where the user left it.
    if (IniGetInt(kPanelCfgSection, kPanelCfgKey, 1) == 0) ControlPanelSetVisible(false, false);
    return kErrOk;
}

bool ControlPanelSetVisible(bool show, bool record) {
    bool docked = (g_panel.state & kPanelUndocked) == 0;
    if (g_panel.panel == 0 || docked == show) return docked;
    if (!show) {
        if (g_panel.popup == 0) return docked;
        SetParent(g_panel.panel, g_panel.popup);
        g_panel.state = static_cast<uint8_t>((g_panel.state & ~kPanelShown) | kPanelUndocked);
        PopupSize();
        ShowWindow(g_panel.popup, SW_HIDE);
        // An entry under way keeps its panel in sight.
        PopupFollowEntry();
    } else {
        if (g_panel.popup != 0) ShowWindow(g_panel.popup, SW_HIDE);
        SetParent(g_panel.panel, g_panel.frame);
        g_panel.state = static_cast<uint8_t>((g_panel.state & ~kPanelUndocked) | kPanelShown);
        ShowWindow(g_panel.panel, SW_SHOWNOACTIVATE);
    }
    // The mode indicator comes or goes with the dock.
    ChildrenPlace();
    InvalidateRect(g_panel.panel, nullptr, TRUE);
    FrameRelayout();
    if (record) {
        const uint8_t previous[2] = {static_cast<uint8_t>(docked ? 1 : 0), 0};
        UndoRegisterType(kUndoControlPanel, DockingUndo);
        UndoRecordBytes(kUndoControlPanel, previous, sizeof previous);
        IniPutInt(kPanelCfgSection, kPanelCfgKey, show ? 1 : 0);
    }
    return docked;
}

HWND ControlPanelPopupWindow() { return g_panel.popup; }

void ControlPanelDestroy() {
    EditRowPositionSet(nullptr);
    PanelListReset();
    IceClose();
    if (g_panel.panel != 0) IniPutInt(kPanelCfgSection, kPanelCfgKey, (g_panel.state & kPanelUndocked) ? 0 : 1);
    if (g_panel.popup != 0 && IsWindow(g_panel.popup)) {
        // The panel goes with the frame, not with its floating window.
        if (g_panel.panel != 0 && IsWindow(g_panel.panel)) SetParent(g_panel.panel, g_panel.frame);
        DestroyWindow(g_panel.popup);
    }
    if (g_panel.panel != 0 && IsWindow(g_panel.panel)) DestroyWindow(g_panel.panel);
    if (g_panel.font != 0) DeleteObject(g_panel.font);
    PanelServices keep = g_panel.services;
    g_panel = PanelModule{};
    g_panel.services = keep;
}

HWND ControlPanelWindow() { return g_panel.panel; }
HWND PanelEditWindow() { return g_panel.edit; }
HWND PanelButtonWindow(uint16_t id) {
    for (int i = 0; i < 4; ++i) {
        if (kPanelButtons[i].id == id) return g_panel.buttons[i];
    }
    return 0;
}
HWND PanelIceWindow() { return g_panel.ice; }
uint8_t ControlPanelState() { return g_panel.state; }

int ControlPanelPlace(int width) {
    if (g_panel.panel == 0 || (g_panel.state & kPanelUndocked) != 0) return 0;
    // The rows an entry grows by lie over the sheets; they take no room.
    MoveWindow(g_panel.panel, 0, 0, width, PanelHeight(), TRUE);
    return g_panel.rowHeight + 8;
}

namespace {

// The entry's rows at the edit line's width (one while it fits, or while
// no entry runs); the panel grows or shrinks when their number changes.
void EntryRowsFit() {
    const EditRecord& e = EditLineRecord();
    int rows = 1;
    g_panel.rowStarts[0] = 0;
    const PanelLineMetrics& m = PanelLineMetricsGet();
    bool typed = EditLineActive() && !e.masked && e.length > 1 && g_panel.panel != 0 && m.measure != nullptr;
    // Most entries fit: the widest character times the bytes says so
    // without measuring, else one measure does.
    uint16_t bytes = static_cast<uint16_t>(e.length > 0 ? e.length - 1 : 0);
    bool surelyFits = g_panel.maxCharWidth > 0 && static_cast<uint32_t>(bytes + 1) * g_panel.maxCharWidth <= m.width;
    if (typed && !surelyFits && PanelLineTop() == nullptr && m.measure(e.text, bytes) + m.unit > m.width) {
        // One character's room is kept for the cursor at a row's end; a
        // row breaks after its last blank, as an edit window wraps words.
        uint32_t width = m.width > m.unit ? m.width - m.unit : m.width;
        uint16_t length = static_cast<uint16_t>(e.length - 1);
        uint16_t at = 0;
        rows = 0;
        while (rows < kPanelWrapMax) {
            g_panel.rowStarts[rows++] = at;
            uint16_t next[2] = {};
            if (PanelTextWrap(e.text + at, static_cast<uint16_t>(length - at), width, width, next, 2) < 2) break;
            uint16_t end = static_cast<uint16_t>(at + next[1]);
            uint16_t blank = end;
            auto blankAt = [&](uint16_t i) { return e.text[i] == ' ' && TmbcsCharStart(e.text, e.text + i) == e.text + i; };
            while (blank > at && !blankAt(static_cast<uint16_t>(blank - 1)) && !blankAt(end)) --blank;
            at = blank > at ? blank : end;
        }
    }
    if (rows == g_panel.rows) return;
    g_panel.rows = rows;
    if (g_panel.state & kPanelUndocked) {
        PopupSize();
    } else {
        RECT r{};
        GetClientRect(g_panel.panel, &r);
        MoveWindow(g_panel.panel, 0, 0, r.right, PanelHeight(), TRUE);
        // Over the sheets, not under them.
        SetWindowPos(g_panel.panel, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    ChildrenPlace();
    InvalidateRect(g_panel.panel, nullptr, TRUE);
}

}  // namespace


void PanelEditChanged() {
    PanelClearEnd();
    // A prompt's editable line takes the text being typed into it.
    const PanelLineRecord* top = PanelLineTop();
    if (top != nullptr && (top->flags & kLineEditable) && EditLineActive()) {
        const EditRecord& e = EditLineRecord();
        PanelLineSetText(e.text, 0, static_cast<int16_t>(e.cursor));
    }
    if (g_panel.edit == 0) return;
    if (g_panel.clickPending) {
        // The entry the click started has its text now: the cursor goes
        // where the line was clicked. The line showed the cell's text from
        // its start then.
        g_panel.clickPending = false;
        if (EditLineActive() && g_panel.startedByClick) {
            EditRecord& e = MainEditRecord();
            e.cursor = 0;
            e.cursor = EntryOffsetAt(g_panel.edit, g_panel.font, false, g_panel.clickAt);
            e.selected = 0;
        }
    }
    char shown[kEditBufferSize * 2];
    TmbcsToHost(EditLineActive() ? EditLineRecord().text : "", shown, sizeof shown);
    SetWindowText(g_panel.edit, shown);
    InvalidateRect(g_panel.edit, nullptr, FALSE);
    RECT box = BoxRect();
    InvalidateRect(g_panel.panel, &box, FALSE);
    RECT ind = IndicatorRect();
    InvalidateRect(g_panel.panel, &ind, FALSE);
    if (!EditLineActive()) g_panel.startedByClick = false;
    ConfirmButtonsShow(EditLineActive() && !g_panel.startedByClick);
    PopupFollowEntry();
    EntryRowsFit();

    // Only a cell entry has the in-cell window; a prompt types on the line.
    // An @function chosen at ready writes its rest once its "@" started
    // the entry (which calls here again).
    AtFuncInsertPending();
    if (EditLineActive() && (EditLineRecord().flags & kEditCellEntry)) {
        IceFit();
    } else {
        IceClose();
    }
}

void PanelStatusChanged() {
    PanelClearEnd();
    if (g_panel.panel == 0) return;
    InvalidateRect(g_panel.edit, nullptr, FALSE);
    RECT ind = IndicatorRect();
    InvalidateRect(g_panel.panel, &ind, FALSE);
}
