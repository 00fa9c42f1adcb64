/*
 * Keeps one global bar record and runs the child window that draws from it. BarCreate has to come
 * first, because without a window panels cannot be added and text measures as 0. Changes to
 * panels, their visibility or the window size recompute the stored rectangles in Layout, and
 * painting, hit testing and BarPanelRect then read those. Text takes a shorter path: BarPanelMark
 * pulls it through the callback into BarPanelText, which invalidates just that panel. BarDestroy
 * puts the whole record back to its defaults, so panels, callbacks and ids do not outlive the
 * window.
 */
#include "frame/statusbar/barwin.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/text/tmbcs.h"
#include "frame/panel/panel.h"

namespace {

constexpr int kGap = 2;       // between panels and at the bar's ends
constexpr int kPad = 3;       // between a panel's frame and its text
constexpr size_t kMaxPanels = 32;

struct Panel {
    uint16_t width = 0;       // of the text, without the padding
    uint16_t style = 0;
    bool visible = true;
    std::string text;         // internal character set
    // Valid as of the last Layout. An empty rectangle means the visible panel found no room; a
    // hidden panel keeps its old one.
    RECT rect{0, 0, 0, 0};    // inside the sunken frame
};

struct Bar {
    HWND window = 0;
    HFONT font = 0;
    int lineHeight = 13;
    BarCallbacks callbacks{};
    std::vector<Panel> panels;
    // True while a settle message is queued, which folds repeated requests into one callback.
    bool settlePosted = false;
};

// Posted to the bar to look again once the message being handled is done.
constexpr UINT kBarMsgSettle = WM_USER + 1;
Bar g_bar;

// Ids are 1-based and 0 is what BarPanelAdd answers on refusal, so both ends are checked. The
// pointer is good only until panels are added or cleared, since the vector may move its elements.
Panel* PanelOf(uint16_t id) {
    if (id == 0 || id > g_bar.panels.size()) return nullptr;
    return &g_bar.panels[id - 1];
}

int Outer(const Panel& p) { return p.width + 2 * kPad; }

// The panels after the stretch panel are packed against the right edge
// first; the others stand left to right in what remains, a panel that no
// longer fits is left out, and the stretch panel takes the rest.
void Layout() {
    RECT all{};
    if (g_bar.window == 0) return;
    GetClientRect(g_bar.window, &all);
    int16_t top = 3;
    // A bar too low for its frames gets panels of zero height rather than inverted ones.
    int16_t bottom = static_cast<int16_t>(std::max<int>(top, all.bottom - 2));
    // The panel count stands for "no stretch panel". A hidden stretch panel does not count, so all
    // the panels are then laid out from the left.
    size_t stretch = g_bar.panels.size();
    for (size_t i = 0; i < g_bar.panels.size(); ++i) {
        if ((g_bar.panels[i].style & kBarStyleStretch) && g_bar.panels[i].visible) {
            stretch = i;
            break;
        }
    }
    int right = all.right - kGap - 1;
    // The test reads i before the decrement, so the body runs from the last panel down to stretch
    // + 1; with no stretch panel it does not run at all.
    for (size_t i = g_bar.panels.size(); stretch < g_bar.panels.size() && i-- > stretch + 1;) {
        Panel& p = g_bar.panels[i];
        if (!p.visible) continue;
        p.rect = RECT{static_cast<int16_t>(right - Outer(p)), top, static_cast<int16_t>(right), bottom};
        // With a client width of 640 and a last panel of text width 50, right starts at 637, the
        // panel takes 581 to 637, and the next one must end at 578.
        right -= Outer(p) + kGap + 1;
    }
    int x = kGap + 1;
    for (size_t i = 0; i < stretch; ++i) {
        Panel& p = g_bar.panels[i];
        if (!p.visible) continue;
        // Only this panel is dropped: x stays where it is, so a narrower one after it can still be
        // placed.
        if (x + Outer(p) > right) {
            p.rect = RECT{0, 0, 0, 0};
            continue;
        }
        p.rect = RECT{static_cast<int16_t>(x), top, static_cast<int16_t>(x + Outer(p)), bottom};
        x += Outer(p) + kGap + 1;
    }
    if (stretch < g_bar.panels.size()) {
        // When nothing is left the width becomes 0, not negative, and Paint skips the panel.
        g_bar.panels[stretch].rect =
            RECT{static_cast<int16_t>(x), top, static_cast<int16_t>(std::max(x, right)), bottom};
    }
}

void Invalidate(const Panel& p) {
    if (g_bar.window != 0 && p.visible) InvalidateRect(g_bar.window, &p.rect, FALSE);
}

void Paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT all{};
    GetClientRect(hwnd, &all);
    COLORREF faceColour = GetSysColor(COLOR_BTNFACE);
    HBRUSH face = CreateSolidBrush(faceColour);
    FillRect(dc, &all, face);
    DeleteObject(face);
    PanelLine(dc, all.left, all.top, all.right, all.top, GetSysColor(COLOR_BTNSHADOW));
    PanelLine(dc, all.left, all.top + 1, all.right, all.top + 1, RGB(255, 255, 255));
    HGDIOBJ old = g_bar.font ? SelectObject(dc, g_bar.font) : 0;
    SetBkColor(dc, faceColour);
    SetTextColor(dc, RGB(0, 0, 0));
    for (const Panel& p : g_bar.panels) {
        if (!p.visible || p.rect.right <= p.rect.left) continue;
        PanelFrame3d(dc, p.rect, true);
        char host[2 * kBarTextMax];
        TmbcsToHost(p.text.c_str(), host, sizeof host);
        // Centres the line; a bar 21 high gives a panel from 3 to 19, and a 13-pixel line then
        // starts at 3 + (16 - 13) / 2 = 4.
        int y = p.rect.top + std::max(0, (p.rect.bottom - p.rect.top - g_bar.lineHeight) / 2);
        // The opaque fill covers the panel's whole rectangle, not just the text's own extent, and
        // clipping keeps long text inside it.
        ExtTextOut(dc, p.rect.left + kPad, y, ETO_OPAQUE | ETO_CLIPPED, &p.rect, host,
                   static_cast<UINT>(std::strlen(host)), nullptr);
    }
    if (old) SelectObject(dc, old);
    EndPaint(hwnd, &ps);
}

LRESULT BarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_ERASEBKGND:
            // Claims the erase as done, since Paint fills the whole background itself; erasing
            // first would flicker.
            return 1;
        case WM_PAINT:
            Paint(hwnd);
            if (g_bar.callbacks.painted != nullptr) g_bar.callbacks.painted();
            return 0;
        case kBarMsgSettle:
            // Cleared before the callback so that a request made from inside it posts a new
            // message instead of being lost.
            g_bar.settlePosted = false;
            if (g_bar.callbacks.settled != nullptr) g_bar.callbacks.settled();
            return 0;
        case WM_SIZE:
            Layout();
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_LBUTTONDOWN: {
            // The halves are sign-extended, as client coordinates are signed 16-bit values here.
            POINT at{static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lParam))),
                     static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lParam)))};
            for (size_t i = 0; i < g_bar.panels.size(); ++i) {
                const Panel& p = g_bar.panels[i];
                // PtInRect is false for an empty rectangle, so a panel left out for lack of room
                // takes no clicks.
                if (p.visible && PtInRect(&p.rect, at) && g_bar.callbacks.click != nullptr) {
                    g_bar.callbacks.click(static_cast<uint16_t>(i + 1));
                    break;
                }
            }
            return 0;
        }
        default:
            break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

HWND BarCreate(HWND frame, HINSTANCE instance, const BarCallbacks& callbacks) {
    WNDCLASS have{};
    // The class outlives the window, so creating the bar again must not register it twice.
    if (!GetClassInfo(instance, kStatusBarClass, &have)) {
        WNDCLASS wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = BarProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW));
        wc.lpszClassName = kStatusBarClass;
        if (RegisterClass(&wc) == 0) return 0;
    }
    BarDestroy();
    // Must follow BarDestroy, which wipes the record, and precede CreateWindow, which already
    // sends messages to BarProc.
    g_bar.callbacks = callbacks;
    g_bar.font = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Helv");
    g_bar.window = CreateWindow(kStatusBarClass, nullptr, WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, frame, 0, instance,
                                nullptr);
    if (g_bar.window == 0) {
        BarDestroy();
        return 0;
    }
    if (HDC dc = GetDC(g_bar.window)) {
        HGDIOBJ old = g_bar.font ? SelectObject(dc, g_bar.font) : 0;
        TEXTMETRIC tm{};
        GetTextMetrics(dc, &tm);
        // If measuring fails, the default of 13 stays and BarHeight still gives a usable value.
        if (tm.tmHeight > 0) g_bar.lineHeight = tm.tmHeight;
        if (old) SelectObject(dc, old);
        ReleaseDC(g_bar.window, dc);
    }
    return g_bar.window;
}

void BarDestroy() {
    // A handle left from a desktop that was reset may name another window.
    char name[32] = {};
    if (g_bar.window != 0 && IsWindow(g_bar.window) && GetClassName(g_bar.window, name, sizeof name) > 0 &&
        std::strcmp(name, kStatusBarClass) == 0) {
        DestroyWindow(g_bar.window);
    }
    // The font goes after the window that paints with it.
    if (g_bar.font != 0) DeleteObject(g_bar.font);
    g_bar = Bar{};
}

HWND BarWindow() { return g_bar.window; }

void BarSettleLater() {
    if (g_bar.window == 0 || g_bar.settlePosted) return;
    // If posting fails the flag stays false, so the next request tries again.
    g_bar.settlePosted = PostMessage(g_bar.window, kBarMsgSettle, 0, 0) != 0;
}

int BarHeight() { return g_bar.lineHeight + 8; }

void BarPlace(int x, int y, int width, int height) {
    if (g_bar.window == 0) return;
    MoveWindow(g_bar.window, x, y, width, height, TRUE);
    // MoveWindow brings WM_SIZE only when the size changes, so the layout is also done here.
    Layout();
    ShowWindow(g_bar.window, SW_SHOWNA);
    InvalidateRect(g_bar.window, nullptr, FALSE);
}

// Measures in the font Paint uses and leaves out the padding: a result of 40 passed to BarPanelAdd
// occupies 46 pixels.
int BarTextWidth(const char* text) {
    if (g_bar.window == 0 || text == nullptr) return 0;
    char host[2 * kBarTextMax];
    TmbcsToHost(text, host, sizeof host);
    SIZE s{0, 0};
    if (HDC dc = GetDC(g_bar.window)) {
        HGDIOBJ old = g_bar.font ? SelectObject(dc, g_bar.font) : 0;
        GetTextExtentPoint(dc, host, static_cast<int>(std::strlen(host)), &s);
        if (old) SelectObject(dc, old);
        ReleaseDC(g_bar.window, dc);
    }
    return s.cx;
}

uint16_t BarPanelAdd(uint16_t width, uint16_t style) {
    if (g_bar.window == 0 || g_bar.panels.size() >= kMaxPanels) return 0;
    Panel p;
    p.width = width;
    p.style = style;
    g_bar.panels.push_back(p);
    Layout();
    InvalidateRect(g_bar.window, nullptr, FALSE);
    return static_cast<uint16_t>(g_bar.panels.size());
}

void BarPanelsClear() {
    g_bar.panels.clear();
    if (g_bar.window != 0) InvalidateRect(g_bar.window, nullptr, FALSE);
}

uint16_t BarPanelCount() { return static_cast<uint16_t>(g_bar.panels.size()); }

void BarPanelText(uint16_t id, const char* text) {
    Panel* p = PanelOf(id);
    if (p == nullptr) return;
    const char* t = text != nullptr ? text : "";
    // Saves the repaint on periodic updates that bring the same text.
    if (p->text == t) return;
    p->text = t;
    // A hidden panel stores the text but invalidates nothing; it appears when the panel is shown.
    Invalidate(*p);
}

void BarPanelMark(uint16_t id) {
    if (PanelOf(id) == nullptr || g_bar.callbacks.text == nullptr) return;
    char buffer[kBarTextMax] = {};
    if (g_bar.callbacks.text(id, buffer) == kBarKeepText) return;
    // Guarantees an end to the string even if the callback filled all 256 bytes.
    buffer[kBarTextMax - 1] = '\0';
    BarPanelText(id, buffer);
}

void BarPanelShow(uint16_t id, bool on) {
    Panel* p = PanelOf(id);
    if (p == nullptr || p->visible == on) return;
    p->visible = on;
    // Showing or hiding one panel can shift the others or change which one stretches, so the whole
    // bar is laid out and repainted.
    Layout();
    if (g_bar.window != 0) InvalidateRect(g_bar.window, nullptr, FALSE);
}

bool BarPanelVisible(uint16_t id) {
    const Panel* p = PanelOf(id);
    return p != nullptr && p->visible;
}

// The pointer refers to the panel's own string, so copy it before changing that text or the set of
// panels.
const char* BarPanelTextGet(uint16_t id) {
    const Panel* p = PanelOf(id);
    return p != nullptr ? p->text.c_str() : "";
}

// A visible panel that found no room still answers true, with an empty rectangle.
bool BarPanelRect(uint16_t id, RECT* out) {
    const Panel* p = PanelOf(id);
    if (p == nullptr || !p->visible) return false;
    *out = p->rect;
    return true;
}
