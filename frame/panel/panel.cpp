// The control panel window, its edit line and the in-cell edit window.
// All three read the edit line's record when they paint; a change of the
// entry only invalidates them (and opens, moves or closes the in-cell
// window), so typing fast costs one paint per window when the queue runs dry.
#include "frame/panel/panel.h"

#include <algorithm>
#include <cstring>

#include "base/addr.h"
#include "core/text/tmbcs.h"
#include "frame/editline/editline.h"
#include "frame/keys/keycodes.h"
#include "frame/keys/translate.h"
#include "frame/modes/engine.h"
#include "frame/modes/status.h"
#include "frame/odp/odpbutton.h"
#include "frame/panel/panellist.h"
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
    HWND edit = 0;
    HWND ice = 0;
    HWND icePane = 0;
    HFONT font = 0;
    int rowHeight = 16;
    int boxWidth = 80;
    int width = 0;
    uint8_t state = kPanelShown;
    // The cell line as the display wrote it last, in the Windows character
    // set: the selection's address or name for the box, and the pointer
    // cell's contents, which the edit line shows while no entry runs. The
    // box names the pointer itself until the display writes.
    char address[64] = {};
    char contents[kEditBufferSize * 2] = {};
    PanelServices services{};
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
// The mode indicator's box at the right end of the panel.
int IndicatorWidth() { return g_panel.boxWidth * 3 / 4; }
RECT IndicatorRect() {
    RECT b = BoxRect();
    int right = std::max<int>(b.right + IndicatorWidth(), g_panel.width - kGap);
    return RECT{right - IndicatorWidth(), kGap, right, b.bottom};
}
RECT EditRect() {
    RECT b = BoxRect();
    RECT i = IndicatorRect();
    int left = ButtonRect(3).right + kGap;
    return RECT{left, kGap, std::max<int>(left, i.left - 2 * kGap), b.bottom};
}
// A cell entry shows its own indicator (label, value, edit, point); any
// other step shows the engine's.
uint16_t ShownIndicator() {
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
void EntryDraw(HDC dc, RECT r, bool withCursor) {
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
    int y = r.top + std::max<int>(0, (r.bottom - r.top - full.cy) / 2);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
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
        SetTextColor(dc, RGB(0, 0, 0));
    }
    if (withCursor) PatBlt(dc, x + upTo.cx, y, 1, full.cy > 0 ? full.cy : r.bottom - r.top, BLACKNESS);
}

void ButtonsPlace() {
    for (int i = 0; i < 4; ++i) {
        if (g_panel.buttons[i] == 0) continue;
        RECT r = ButtonRect(i);
        SetWindowPos(g_panel.buttons[i], 0, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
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
            if (g_panel.address[0] != '\0') {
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
            ButtonsPlace();
            RECT e = EditRect();
            if (g_panel.edit) MoveWindow(g_panel.edit, e.left, e.top, e.right - e.left, e.bottom - e.top, TRUE);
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
    HGDIOBJ old = g_panel.font ? SelectObject(dc, g_panel.font) : 0;
    // The panel's line says what a prompt asks, or the message that waits
    // for a key, before the text being typed.
    char line[256];
    bool message = false;
    bool status = hwnd == g_panel.edit && StatusLineText(line, sizeof line, &message);
    if (status) {
        char host[512];
        TmbcsToHost(line, host, sizeof host);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, message ? RGB(128, 0, 0) : RGB(0, 0, 0));
        SIZE s{0, 0};
        GetTextExtentPoint(dc, host, static_cast<int>(std::strlen(host)), &s);
        int y = r.top + std::max<int>(0, (r.bottom - r.top - s.cy) / 2);
        TextOut(dc, r.left + 2, y, host, static_cast<int>(std::strlen(host)));
        r.left = static_cast<int16_t>(std::min<int>(r.right, r.left + 2 + s.cx + 4));
    }
    if (EditLineActive() && !message) {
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
            // cell, as F2 does; the key goes to the window that has the focus
            // (the sheet), so it takes the same path as a typed F2.
            if (!EditLineActive()) {
                g_panel.startedByClick = true;
                if (HWND focus = GetFocus()) PostMessage(focus, WM_KEYDOWN, VK_F2, 1);
            }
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

LRESULT IceFrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            PaintEntryWindow(hwnd, RGB(255, 255, 255));
            return 0;
        default:
            break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

void IceClose() {
    if (g_panel.ice == 0) return;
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
// box) or fits it to the text: it widens to the right, never past the
// pane's edge, after which the text scrolls to keep the cursor in sight.
void IceFit() {
    HWND pane = 0;
    RECT cell{};
    if (g_panel.services.pointerCellRect == nullptr || !g_panel.services.pointerCellRect(&pane, &cell) || pane == 0) {
        IceClose();
        return;
    }
    if (g_panel.ice != 0 && (g_panel.icePane != pane || !IsWindow(g_panel.ice))) IceClose();
    RECT inside{cell.left + 2, cell.top + 2, cell.right - 1, cell.bottom - 1};
    int width = inside.right - inside.left;
    if (HDC dc = GetDC(pane)) {
        HGDIOBJ old = g_panel.font ? SelectObject(dc, g_panel.font) : 0;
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
    width = std::max<int>(1, std::min<int>(width, client.right - inside.left));
    int height = std::max<int>(1, inside.bottom - inside.top);
    if (g_panel.ice == 0) {
        g_panel.ice = CreateWindow(kPanelIceFrameClass, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, inside.left,
                                   inside.top, width, height, pane, static_cast<HMENU>(3),
                                   static_cast<HINSTANCE>(GetWindowWord(pane, GWW_HINSTANCE)), nullptr);
        g_panel.icePane = pane;
        return;
    }
    RECT now{};
    GetClientRect(g_panel.ice, &now);
    if (now.right != width) {
        MoveWindow(g_panel.ice, inside.left, inside.top, width, height, TRUE);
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

}  // namespace

const char* PanelAddressShown() { return g_panel.address; }
const char* PanelContentsShown() { return g_panel.contents; }

void PanelCellLineShow(const char* address, CellAddr cell) {
    char host[sizeof g_panel.address];
    TmbcsToHost(address != nullptr ? address : "", host, sizeof host);
    char contents[sizeof g_panel.contents];
    ReadyContentsText(cell, contents, sizeof contents);
    if (std::strcmp(host, g_panel.address) != 0) {
        std::memcpy(g_panel.address, host, sizeof host);
        RECT box = BoxRect();
        if (g_panel.panel != 0) InvalidateRect(g_panel.panel, &box, FALSE);
    }
    if (std::strcmp(contents, g_panel.contents) != 0) {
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

ErrCode ControlPanelCreate(HWND frame, HINSTANCE instance) {
    if (!PanelClassRegister(instance, kControlPanelClass, PanelProc, CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS) ||
        !PanelClassRegister(instance, kPanelEditClass, PanelEditProc, CS_DBLCLKS) ||
        !PanelClassRegister(instance, kPanelIceFrameClass, IceFrameProc, CS_DBLCLKS) || !OdpButtonRegister(instance)) {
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
        SIZE s{0, 0};
        GetTextExtentPoint(dc, "W:W0000.", 8, &s);
        if (s.cx > 0) g_panel.boxWidth = 2 * s.cx + 4;
        if (old) SelectObject(dc, old);
        ReleaseDC(g_panel.panel, dc);
    }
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
    return kErrOk;
}

void ControlPanelDestroy() {
    PanelListReset();
    IceClose();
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
    int height = g_panel.rowHeight + 8;
    MoveWindow(g_panel.panel, 0, 0, width, height, TRUE);
    return height;
}

void PanelEditChanged() {
    if (g_panel.edit == 0) return;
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
    if (g_panel.panel == 0) return;
    InvalidateRect(g_panel.edit, nullptr, FALSE);
    RECT ind = IndicatorRect();
    InvalidateRect(g_panel.panel, &ind, FALSE);
}
