#include "display/tabs/tabs.h"

#include <algorithm>
#include <cstring>

#include "base/muldiv.h"
#include "core/app/restext.h"
#include "core/files/openfiles.h"
#include "display/nav/moves.h"
#include "display/state/state.h"
#include "display/state/updates.h"
#include "display/views.h"
#include "display/windows/records.h"
#include "display/windows/sheetwin.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

namespace {

constexpr ErrCode kErrNoDc = 9218;
constexpr ResTextId kNewSheetCaptionId = 50;
constexpr COLORREF kGrey = RGB(128, 128, 128);

TabMetrics g_metrics;
HFONT g_font = 0;
char g_caption[33] = {};

int TextWidth(HDC dc, const char* text) {
    SIZE size{0, 0};
    GetTextExtentPoint(dc, text, static_cast<int>(std::strlen(text)), &size);
    return size.cx;
}

// The tab font (8-point Helv) and the metrics that follow from it. Made
// once; a strip that cannot read the metrics leaves them for the next one.
void MetricsMake(HWND strip) {
    if (g_metrics.ready) return;
    HDC dc = GetDC(strip);
    if (dc == 0) return;
    if (g_font == 0) {
        int height = -MulDivRound(8, GetDeviceCaps(dc, LOGPIXELSY), 72);
        g_font = CreateFont(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Helv");
        if (g_font == 0) g_font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    }
    HGDIOBJ old = SelectObject(dc, g_font);
    TEXTMETRIC tm;
    if (GetTextMetrics(dc, &tm)) {
        TabMetrics& k = g_metrics;
        k.h = tm.tmHeight;
        k.T = 2 * (k.h - 1);
        k.p = k.h / 2 - 1;
        k.b = k.h / 2 - 1;
        k.r = k.h / 4 + 1;
        k.m = (tm.tmMaxCharWidth + 1) & ~1;
        k.s = k.T - k.b - 2;
        ResTextCopy(kNewSheetCaptionId, g_caption, sizeof g_caption);
        k.W = (TextWidth(dc, g_caption) + 2 * k.p) & 0xFF;
        k.R = k.s + k.W + 4;
        k.ready = true;
    }
    SelectObject(dc, old);
    ReleaseDC(strip, dc);
}

int StripIndexOf(HWND strip) {
    int id = GetDlgCtrlID(strip);
    return id == kIdTabStrip1 ? 0 : id == kIdTabStrip2 ? 1 : -1;
}

bool WindowSplit(SheetWindowRecord* r) {
    const WindowDisplayState* s = ViewWindowState(r->window);
    if (!s || !r->children) return false;
    return WindowSplitOffset(*s, 1, r->children->charHeight, r->children->charWidth) != 0 ||
           WindowSplitOffset(*s, 2, r->children->charHeight, r->children->charWidth) != 0;
}

bool FileSheets(SheetWindowRecord* r, int* first, int* last) {
    return FileSheetRange(static_cast<FileId>(ViewWindowFile(r->window)), first, last);
}

int SheetTabWidth(SheetWindowRecord* r, int sheet, HDC dc) {
    const WindowDisplayState* s = ViewWindowState(r->window);
    uint32_t flags = s ? s->viewFlags : 0;
    bool pointShowsHidden = (flags & kVfPointShowHidden) && !(flags & kVfPointHideHidden);
    if (SheetLockedInView(sheet) && !pointShowsHidden) return 0;
    char label[50];
    SheetLabelText(sheet, label, sizeof label);
    return std::max(TextWidth(dc, label), g_metrics.m) + 2 * g_metrics.p;
}

// The sheet a strip marks as selected: its own pane's, except that strip 0
// marks pane 1's while pane 1 is active and zoomed.
int MarkedSheet(SheetWindowRecord* r, int index) {
    const WindowDisplayState* s = ViewWindowState(r->window);
    if (!s) return -1;
    int pane = index;
    if (index == 0 && (s->viewFlags & kVfZoomed) && s->activePane == 1) pane = 1;
    return s->panes[pane].sheet;
}

// Scrolls the tabs so that a sheet's tab lies wholly left of the limit.
void BringIntoView(TabStrip& strip, int sheet) {
    int x = 0;
    TabEntry* e = TabEntryFind(&strip, sheet, &x);
    if (!e) return;
    int L = strip.strip.right - g_metrics.R;
    if (x < 0) {
        strip.offset = static_cast<int16_t>(strip.offset + x);
    } else if (x + e->width > L) {
        strip.offset = static_cast<int16_t>(std::max(0, strip.offset + x + e->width - L));
    }
}

void Line(HDC dc, int x0, int y0, int x1, int y1) {
    MoveTo(dc, x0, y0);
    LineTo(dc, x1, y1);
}

void LabelDraw(HDC dc, const TabStrip& strip, int X, int width, HPEN grey) {
    const TabMetrics& k = g_metrics;
    int left = X - width;
    int top = strip.strip.top;
    int bottom = k.T - k.b - 1;
    SelectObject(dc, GetStockObject(WHITE_PEN));
    Line(dc, left, k.T - k.b, X, k.T - k.b);
    MoveTo(dc, X - 3, top + 1);
    LineTo(dc, left + 2, top + 1);
    LineTo(dc, left + 2, bottom - 1);
    HGDIOBJ old = SelectObject(dc, grey);
    MoveTo(dc, X - 2, top + 2);
    LineTo(dc, X - 2, bottom - 1);
    LineTo(dc, left + 2, bottom - 1);
    SelectObject(dc, old);
    SetTextAlign(dc, TA_CENTER);
    SetTextColor(dc, RGB(0, 0, 0));
    TextOut(dc, (left + X) / 2, top + (bottom - top - k.h) / 2, g_caption, static_cast<int>(std::strlen(g_caption)));
}

void ButtonPlaceDraw(HDC dc, int X, int width) {
    const TabMetrics& k = g_metrics;
    int left = X - width;
    int bottom = k.T - k.b - 1;
    SelectObject(dc, GetStockObject(WHITE_PEN));
    Line(dc, left, k.T - k.b, X, k.T - k.b);
    Line(dc, left, 0, left, bottom + 1);
}

// One sheet tab at left edge x: a trapezium standing on the baseline, its
// label centred. The selected tab stands out: the baseline is broken under
// it and an inner frame lights its bottom and right edges.
void SheetTabDraw(HDC dc, const TabEntry& e, int x, bool selected, HPEN grey) {
    const TabMetrics& k = g_metrics;
    int w = e.width;
    int yb = k.T - k.b + 1;
    int yt = yb - k.r - k.h;
    if (!selected) {
        POINT poly[6] = {{x, yb}, {x + k.p - 3, yt + 1}, {x + k.p, yt}, {x + w - k.p, yt}, {x + w - k.p + 3, yt + 1}, {x + w, yb}};
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
        SetPolyFillMode(dc, WINDING);
        Polygon(dc, poly, 6);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
    } else {
        RECT band{e.rect.left, e.rect.bottom - 2, e.rect.right, e.rect.bottom};
        FillRect(dc, &band, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
        // The inner frame ends above the open band.
        RECT inner{x + k.p, yt + 3, x + w - k.p + 1, yb - 3};
        SelectObject(dc, GetStockObject(WHITE_PEN));
        Line(dc, inner.left, inner.bottom, inner.right, inner.bottom);
        Line(dc, inner.right, inner.top, inner.right, inner.bottom);
        HGDIOBJ old = SelectObject(dc, grey);
        Line(dc, inner.left, inner.top - 1, inner.right, inner.top - 1);
        Line(dc, inner.left - 1, inner.top, inner.left - 1, inner.bottom);
        SelectObject(dc, old);
    }
    SelectObject(dc, GetStockObject(WHITE_PEN));
    MoveTo(dc, x, yb - 1);
    LineTo(dc, x + k.p - 3, yt + 1);
    LineTo(dc, x + k.p, yt);
    LineTo(dc, x + w - k.p, yt);
    HGDIOBJ old = SelectObject(dc, grey);
    LineTo(dc, x + w - k.p + 3, yt + 1);
    LineTo(dc, x + w, yb - 1);
    SelectObject(dc, old);
    char label[50];
    SheetLabelText(e.sheet, label, sizeof label);
    SetTextAlign(dc, TA_CENTER);
    SetTextColor(dc, RGB(0, 0, 0));
    TextOut(dc, x + w / 2, k.T - k.b - k.h - 1, label, static_cast<int>(std::strlen(label)));
}

void StripDraw(SheetWindowRecord* r, TabStrip& strip, int index, HDC dc) {
    const TabMetrics& k = g_metrics;
    const RECT& sr = strip.strip;
    int L = sr.right - k.R;
    int x = -strip.offset;
    int X = sr.right;
    int marked = MarkedSheet(r, index);
    HPEN grey = CreatePen(PS_SOLID, 1, kGrey);
    FillRect(dc, &sr, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    SetBkMode(dc, TRANSPARENT);
    const TabEntry* selected = nullptr;
    int selectedX = 0;
    int total = 0;
    for (TabEntry& e : strip.entries) {
        if (e.kind == kTabKindButton || e.kind == kTabKindLabel) {
            if (e.kind == kTabKindLabel) {
                LabelDraw(dc, strip, X, e.width, grey);
            } else {
                ButtonPlaceDraw(dc, X, e.width);
            }
            e.rect = RECT{static_cast<int16_t>(X - e.width), sr.top, static_cast<int16_t>(X),
                          static_cast<int16_t>(k.T - k.b - 1)};
            X -= e.width;
            if (e.kind == kTabKindButton) {
                // The tabs never cover the label and the button.
                IntersectClipRect(dc, sr.left, sr.top, L, sr.bottom);
                X = std::min(X, L);
            }
            continue;
        }
        if (e.kind != kTabKindSheet) continue;
        e.rect = RECT{static_cast<int16_t>(std::max(x, 0)), static_cast<int16_t>(k.T - k.r - k.b - k.h + 1),
                      static_cast<int16_t>(std::min(x + e.width + 1, L)), static_cast<int16_t>(k.T - k.b + 1)};
        total += e.width;
        if (x + e.width > 0 && x < X && e.width != 0) {
            if (e.sheet == marked) {
                selected = &e;
                selectedX = x;
            } else {
                SheetTabDraw(dc, e, x, false, grey);
            }
        }
        if (x + e.width < 0 || x > L) {
            e.rect.left = 0;
            e.rect.right = 0;
        }
        x += e.width;
    }
    strip.overflow = static_cast<int16_t>(std::max(0, sr.left - strip.offset - sr.right + total + k.R));
    if (strip.button) {
        bool want = strip.offset != 0 || strip.overflow != 0;
        if (want && strip.buttonDisabled) {
            EnableWindow(strip.button, TRUE);
            strip.buttonDisabled = 0;
        } else if (!want && !strip.buttonDisabled) {
            EnableWindow(strip.button, FALSE);
            strip.buttonDisabled = 1;
        }
    }
    SelectObject(dc, GetStockObject(WHITE_PEN));
    Line(dc, sr.left, k.T - k.b, sr.right, k.T - k.b);
    HGDIOBJ old = SelectObject(dc, grey);
    MoveTo(dc, L - 1, sr.top);
    LineTo(dc, L - 1, k.T - k.b - 1);
    LineTo(dc, sr.left, k.T - k.b - 1);
    LineTo(dc, sr.left, sr.top - 1);
    SelectObject(dc, old);
    if (selected && selected->width != 0) SheetTabDraw(dc, *selected, selectedX, true, grey);
    DeleteObject(grey);
    strip.drawnSheet = static_cast<int16_t>(marked);
}

}  // namespace

bool TabClassRegister(HINSTANCE instance) {
    WNDCLASS have{};
    if (GetClassInfo(instance, kTabClass, &have)) return true;
    WNDCLASS wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = TabWndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW));
    wc.lpszClassName = kTabClass;
    return RegisterClass(&wc) != 0;
}

void TabStripAttach(HWND strip) {
    if (GetWindowProc(strip) != TabWndProc) SetWindowProc(strip, TabWndProc);
    MetricsMake(strip);
}

const TabMetrics& TabMetricsGet() { return g_metrics; }
HFONT TabFont() { return g_font; }
int TabStripHeight() { return g_metrics.T; }

TabStrip* TabStripOf(SheetWindowRecord* r, int index) {
    if (!r || !r->children || index < 0 || index > 1) return nullptr;
    return &r->children->strips[index];
}

void TabButtonPlace(TabStrip* strip) {
    const TabMetrics& k = g_metrics;
    strip->buttonRect = RECT{static_cast<int16_t>(strip->strip.right - k.s - k.W - 1),
                             static_cast<int16_t>(strip->strip.top + 1), static_cast<int16_t>(k.s),
                             static_cast<int16_t>(k.s)};
    if (strip->button) {
        MoveWindow(strip->button, strip->buttonRect.left, strip->buttonRect.top, k.s, k.s, TRUE);
    }
}

int SheetLabelText(int sheet, char* buffer, int size) {
    if (size <= 0) return 0;
    int first = FileFirstSheetOfSheet(sheet);
    int n = sheet - std::max(first, 0);
    char text[3] = {};
    if (n < 26) {
        text[0] = static_cast<char>('A' + n);
    } else {
        text[0] = static_cast<char>('A' + n / 26 - 1);
        text[1] = static_cast<char>('A' + n % 26);
    }
    std::strncpy(buffer, text, static_cast<size_t>(size - 1));
    buffer[size - 1] = 0;
    return 0;
}

ErrCode TabsMeasure(SheetWindowRecord* r, int index, HDC dc) {
    TabStrip* strip = TabStripOf(r, index);
    if (!strip) return kErrOk;
    strip->entries.clear();
    const TabMetrics& k = g_metrics;
    strip->entries.push_back(TabEntry{kTabNoSheet, kTabKindLabel, static_cast<uint16_t>(k.W), {}});
    strip->entries.push_back(TabEntry{kTabNoSheet, kTabKindButton, static_cast<uint16_t>(k.s + 4), {}});
    int first = 0, last = -1;
    if (!FileSheets(r, &first, &last)) return kErrOk;
    for (int sheet = first; sheet <= last; ++sheet) {
        strip->entries.push_back(TabEntry{static_cast<uint8_t>(sheet), kTabKindSheet,
                                          static_cast<uint16_t>(SheetTabWidth(r, sheet, dc)), {}});
    }
    return kErrOk;
}

TabEntry* TabEntryFind(TabStrip* strip, int sheet, int* x) {
    int left = -strip->offset;
    for (TabEntry& e : strip->entries) {
        if (e.kind != kTabKindSheet) continue;
        if (e.sheet == sheet) {
            if (x) *x = left;
            return &e;
        }
        left += e.width;
    }
    return nullptr;
}

ErrCode TabsPaint(SheetWindowRecord* r) {
    if (!r || !r->children || !g_metrics.ready) return kErrOk;
    bool split = WindowSplit(r);
    ErrCode err = kErrOk;
    for (int index = 0; index < 2; ++index) {
        TabStrip& strip = r->children->strips[index];
        if (strip.requests == 0 || strip.window == 0) continue;
        HDC dc = GetDC(strip.window);
        if (dc == 0) {
            strip.requests = 0;
            return kErrNoDc;
        }
        HGDIOBJ oldFont = SelectObject(dc, g_font);
        if (strip.requests & kTabReqMeasure) err = TabsMeasure(r, index, dc);
        bool shown = r->view && r->view->sheetTabs;
        if (shown && err == kErrOk && (index == 0 || split) && strip.strip.right > strip.strip.left) {
            int marked = MarkedSheet(r, index);
            if (marked != strip.drawnSheet) BringIntoView(strip, marked);
            StripDraw(r, strip, index, dc);
            ValidateRect(strip.window, nullptr);
        }
        strip.requests = 0;
        SelectObject(dc, oldFont);
        ReleaseDC(strip.window, dc);
    }
    return err;
}

int TabsScroll(SheetWindowRecord* r, int index, int direction, int options) {
    TabStrip* strip = TabStripOf(r, index);
    if (!strip) return 1;
    const TabMetrics& k = g_metrics;
    int unit = k.m / 2 + k.p;
    int steps = 1;
    if (options & 4) {
        if ((direction == 1 && strip->offset == 0) || (direction == 2 && strip->overflow == 0)) return 1;
        steps = (direction == 1 ? strip->offset : strip->overflow) / unit + 1;
    }
    int d = unit * steps;
    if (direction == 1) {
        if (strip->offset == 0) return 1;
        d = std::min<int>(strip->offset, d);
        strip->offset = static_cast<int16_t>(strip->offset - d);
    } else if (direction == 2) {
        if (strip->overflow == 0) return 1;
        d = std::min<int>(strip->overflow, d);
        strip->offset = static_cast<int16_t>(strip->offset + d);
        strip->overflow = static_cast<int16_t>(strip->overflow - d);
    } else {
        return 1;
    }
    // The strip is small: painting it again costs less than keeping the
    // moved pixels.
    strip->requests |= kTabReqWhole;
    TabsPaint(r);
    return 1;
}

// b (the tab shown before) needs no repaint of its own: a selection
// repaints the whole strip.
ErrCode TabsNotify(int request, int a, [[maybe_unused]] int b) {
    ErrCode answer = kErrOk;
    for (SheetWindowRecord* r = SheetWindowNext(nullptr); r; r = r->next) {
        if (r->kind != kKindWorksheet || !r->children) continue;
        int first = 0, last = -1;
        FileSheets(r, &first, &last);
        TabStrip* strips = r->children->strips;
        switch (request) {
            case 1:
            case 16:
            case 17:
            case 1024:
                for (int i = 0; i < 2; ++i) strips[i].requests |= static_cast<uint16_t>(request);
                break;
            case 128:
            case 144:
            case 2048:
                if (a <= last) {
                    for (int i = 0; i < 2; ++i) strips[i].requests |= static_cast<uint16_t>((request & 0xFF7F) | 1);
                }
                if (request == 2048) {
                    for (int i = 0; i < 2; ++i) strips[i].requests |= kTabReqWhole;
                }
                break;
            default:
                // Selecting a tab, renaming: the strip is small enough that a
                // whole repaint of it serves every other request.
                for (int i = 0; i < 2; ++i) {
                    strips[i].requests |= kTabReqWhole;
                    if (a >= first && a <= last) BringIntoView(strips[i], a);
                }
                break;
        }
        ErrCode err = TabsPaint(r);
        if (err != kErrOk) answer = err;
    }
    return answer;
}

void TabsFollowPanes() {
    for (SheetWindowRecord* r = SheetWindowNext(nullptr); r; r = r->next) {
        if (r->kind != kKindWorksheet || !r->children || !g_metrics.ready) continue;
        int first = 0, last = -1;
        FileSheets(r, &first, &last);
        bool any = false;
        for (int index = 0; index < 2; ++index) {
            TabStrip& strip = r->children->strips[index];
            if (strip.strip.right <= strip.strip.left) continue;
            int count = 0;
            int firstShown = -1;
            for (const TabEntry& e : strip.entries) {
                if (e.kind != kTabKindSheet) continue;
                if (count++ == 0) firstShown = e.sheet;
            }
            if (count != last - first + 1 || (count > 0 && firstShown != first)) {
                strip.requests |= kTabReqMeasure | kTabReqWhole;
            }
            if (strip.drawnSheet != MarkedSheet(r, index)) strip.requests |= kTabReqWhole;
            any = any || strip.requests != 0;
        }
        if (any) TabsPaint(r);
    }
}

ErrCode TabMouse(HWND hwnd, UINT msg, WPARAM keys, int x, int y) {
    int index = StripIndexOf(hwnd);
    SheetWindowRecord* r = SheetWindowRecordOf(GetParent(hwnd));
    TabStrip* strip = TabStripOf(r, index);
    if (!strip) return kErrOk;
    if (msg != WM_LBUTTONDOWN) return kErrOk;
    const TabEntry* hit = nullptr;
    for (const TabEntry& e : strip->entries) {
        if (e.rect.left < x && x < e.rect.right && e.rect.top < y && y < e.rect.bottom) {
            hit = &e;
            break;
        }
    }
    if (!hit || hit->kind != kTabKindSheet) return kErrOk;
    if (keys & (MK_SHIFT | MK_CONTROL)) return kErrOk;
    if (r != WindowCurrent()) return kErrOk;
    int before = DisplayPaneSheet();
    int sheet = hit->sheet;
    if (SheetPointerCell(sheet, index == 1 ? 2 : 1, 1) == kAddrNone) return kErrOk;
    ViewUpdateRun();
    SheetAreaInvalidateActive();
    return TabsNotify(64, sheet, before);
}

LRESULT TabWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE:
            MetricsMake(hwnd);
            return 0;
        case WM_MOVE:
            InvalidateRect(hwnd, nullptr, TRUE);
            return 1;
        case WM_SIZE:
            InvalidateRect(hwnd, nullptr, TRUE);
            return 1;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            SheetWindowRecord* r = SheetWindowRecordOf(GetParent(hwnd));
            TabStrip* strip = TabStripOf(r, StripIndexOf(hwnd));
            ErrCode err = kErrOk;
            if (strip) {
                strip->requests |= kTabReqWhole;
                err = TabsPaint(r);
            }
            ValidateRect(hwnd, nullptr);
            return err;
        }
        case kMsgTabScroll: {
            SheetWindowRecord* r = SheetWindowRecordOf(GetParent(hwnd));
            return TabsScroll(r, StripIndexOf(hwnd), static_cast<int>(wParam), static_cast<int>(lParam));
        }
        default:
            break;
    }
    if (msg >= WM_MOUSEFIRST && msg <= WM_LBUTTONDBLCLK + 1) {
        ErrCode err = TabMouse(hwnd, msg, wParam, static_cast<int16_t>(LOWORD(lParam)),
                               static_cast<int16_t>(HIWORD(lParam)));
        return err ? err : 1;
    }
    if (msg == WM_RBUTTONDOWN || msg == WM_RBUTTONUP) return 1;
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
