#include "display/tabs/tabs.h"

#include <algorithm>
#include <cstring>

#include "base/muldiv.h"
#include "core/app/restext.h"
#include "core/files/openfiles.h"
#include "core/text/tmbcs.h"
#include "core/undo/undo.h"
#include "dialogs/menus/menus.h"
#include "display/nav/moves.h"
#include "display/point/point.h"
#include "dialogs/controls/controls.h"
#include "frame/editline/editline.h"
#include "frame/point/editpoint.h"
#include "display/paint/paintctx.h"
#include "display/select/selection.h"
#include "display/state/hooks.h"
#include "display/state/panelerr.h"
#include "display/state/state.h"
#include "display/state/updates.h"
#include "display/views.h"
#include "display/windows/records.h"
#include "display/windows/sheetwin.h"
#include "frame/modes/engine.h"
#include "frame/odp/odpbutton.h"
#include "model/cells/store.h"
#include "model/names/sheetnames.h"
#include "model/structure/structure.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/system.h"
#include "platform/user/user.h"

namespace {

// One recorded line of the sheet tabs (merged with a line of the same
// command before it).
template <typename... Args>
void TabMacroLine(const char* format, int merge, Args... args) {
    if (auto line = DisplayHooksGet().macroLine) line(format, merge, args...);
}

constexpr ErrCode kErrNoDc = 9218;
constexpr ResTextId kNewSheetCaptionId = 50;
constexpr COLORREF kGrey = RGB(128, 128, 128);

TabMetrics g_metrics;
HFONT g_font = 0;
// The new-sheet label held down: the strip has the mouse, and the label
// looks pressed while the mouse is over it (drawn so by every paint).
bool g_labelCaptured = false;
bool g_labelPressed = false;

void LabelBandInvert(HDC dc, const RECT& label) {
    HRGN outer = CreateRectRgn(label.left + 2, label.top + 1, label.right - 1, label.bottom);
    HRGN inner = CreateRectRgn(label.left + 4, label.top + 3, label.right - 2, label.bottom - 1);
    CombineRgn(outer, outer, inner, RGN_DIFF);
    InvertRgn(dc, outer);
    DeleteObject(inner);
    DeleteObject(outer);
}

// The sheet whose tab is being renamed in place (-1: none): an unnamed
// one keeps a wide tab for the edit while it is open.
int g_renameWide = -1;
char g_caption[33] = {};

// Sheet names are kept in the program's multi-byte form; the tab font
// speaks the Windows character set.
struct TabText {
    char host[64] = {};
    explicit TabText(const char* text) { TmbcsToHost(text, host, sizeof host); }
    int length() const { return static_cast<int>(std::strlen(host)); }
};

int TextWidth(HDC dc, const char* text) {
    TabText t(text);
    SIZE size{0, 0};
    GetTextExtentPoint(dc, t.host, t.length(), &size);
    return size.cx;
}

void TabTextOut(HDC dc, int x, int y, const char* text) {
    TabText t(text);
    TextOut(dc, x, y, t.host, t.length());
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
        // The caption's width is kept whole: a long caption cut to a byte
        // would let the tabs run under the label.
        k.W = TextWidth(dc, g_caption) + 2 * k.p;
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
    int width = std::max(TextWidth(dc, label), g_metrics.m) + 2 * g_metrics.p;
    if (sheet == g_renameWide) width = std::max(width, 2 * (3 * g_metrics.m + g_metrics.p));
    return width;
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

// A sheet's tab colour as a brush (0: the sheet has none, or no brush).
HBRUSH TabBrush(int sheet) {
    uint16_t colour = SheetTabColor(sheet);
    return colour != 0 ? CreateSolidBrush(PaintColorRgb(colour - 1)) : 0;
}

// The label is white on the darker half of the palette's colours.
COLORREF TabTextColour(int sheet) { return SheetTabColor(sheet) > 96 ? RGB(255, 255, 255) : RGB(0, 0, 0); }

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
    TabTextOut(dc, (left + X) / 2, top + (bottom - top - k.h) / 2, g_caption);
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
        HBRUSH fill = TabBrush(e.sheet);
        HGDIOBJ oldBrush = SelectObject(dc, fill ? fill : GetStockObject(LTGRAY_BRUSH));
        SetPolyFillMode(dc, WINDING);
        Polygon(dc, poly, 6);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        if (fill) DeleteObject(fill);
    } else {
        RECT band{e.rect.left, e.rect.bottom - 2, e.rect.right, e.rect.bottom};
        FillRect(dc, &band, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
        // The inner frame ends above the open band.
        RECT inner{x + k.p, yt + 3, x + w - k.p + 1, yb - 3};
        if (HBRUSH fill = TabBrush(e.sheet)) {
            // The shown sheet's colour fills the frame around its label.
            FillRect(dc, &inner, fill);
            DeleteObject(fill);
        }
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
    SetTextColor(dc, TabTextColour(e.sheet));
    TabTextOut(dc, x + w / 2, k.T - k.b - k.h - 1, label);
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
            if (e.kind == kTabKindLabel && g_labelPressed) LabelBandInvert(dc, e.rect);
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

// Invalidates a tab's rectangle, raised by `raise` pixels at the top.
void InvalidateTab(const TabStrip& strip, const TabEntry& e, int raise) {
    if (strip.window == 0 || e.rect.right <= e.rect.left) return;
    RECT r{e.rect.left, static_cast<int16_t>(e.rect.top - raise), e.rect.right, e.rect.bottom};
    InvalidateRect(strip.window, &r, FALSE);
}

// The band above the tabs where the range marks are drawn, back to the
// strip's grey.
void MarksLineClear(HDC dc, const TabStrip& strip) {
    int L = strip.strip.right - g_metrics.R;
    HPEN grey = CreatePen(PS_SOLID, 1, RGB(192, 192, 192));
    HGDIOBJ old = SelectObject(dc, grey);
    Line(dc, strip.strip.left + 1, strip.strip.top + 1, L - 1, strip.strip.top + 1);
    SelectObject(dc, old);
    DeleteObject(grey);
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

HWND TabScrollButtonCreate(HWND strip) {
    HINSTANCE instance = GetWindowWord(strip, GWW_HINSTANCE);
    if (!OdpButtonRegister(instance)) return 0;
    // Disabled until the tabs do not fit.
    HWND button = CreateWindow(kOdpButtonClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_DISABLED | BS_OWNERDRAW,
                               0, 0, 0, 0, strip, static_cast<HMENU>(kIdTabScrollButton), instance, nullptr);
    if (button == 0) return 0;
    // Cut along its diagonal: the upper-left half scrolls towards the first
    // tab, the lower-right half towards the last, repeating while held.
    static const uint16_t kFaces[3] = {kTabScrollFaceFirst, kTabScrollFaceFirst + 1, kTabScrollFaceFirst + 2};
    if (OdpButtonAttach(button, kFaces, 3, strip, kOdpSplit | kOdpOwnerWindow | kOdpNoToolkitFocus, g_metrics.s,
                        g_metrics.s) != kErrOk) {
        DestroyWindow(button);
        return 0;
    }
    return button;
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
    if (const char* name = SheetNameGet(sheet)) {
        std::strncpy(buffer, name, static_cast<size_t>(size - 1));
        buffer[size - 1] = 0;
        return 1;
    }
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

namespace {

// A digest of the names and tab colours of a file's sheets: the model does
// not tell the strips when a sheet is renamed or coloured, so they compare.
uint32_t LabelsDigest(int first, int last) {
    uint32_t h = 2166136261u;
    auto mix = [&h](uint32_t v) { h = (h ^ v) * 16777619u; };
    for (int sheet = first; sheet <= last; ++sheet) {
        mix(SheetTabColor(sheet));
        if (const char* name = SheetNameGet(sheet)) {
            for (const char* c = name; *c; ++c) mix(static_cast<uint8_t>(*c));
        }
        mix(0x100);
    }
    return h;
}

}  // namespace

namespace {

bool SpansSheets(const RangeRecord& range) { return AddrSheet(range.start) != AddrSheet(range.end); }

// The ranges the marks show: the selection's ranges over several sheets,
// and while pointing with an anchor the range pointed at.
template <typename Each>
void MarkRangesWalk(Each each) {
    RangeRecord range;
    SelIter it;
    bool first = true;
    for (int more = SelListNext(true, &range, &it, true); more == 1; more = SelListNext(false, &range, &it, true)) {
        each(range, first);
        first = false;
    }
    CellAddr anchor = kAddrNone;
    if (PointDisplayIsOn() && PointAnchorIfAnchored(&anchor)) {
        CellAddr c = CellPointerGet();
        RangeRecord pointed = RangeMake(
            AddrMake(std::min(AddrColumn(c), AddrColumn(anchor)), std::min(AddrRow(c), AddrRow(anchor)),
                     std::min(AddrSheet(c), AddrSheet(anchor))),
            AddrMake(std::max(AddrColumn(c), AddrColumn(anchor)), std::max(AddrRow(c), AddrRow(anchor)),
                     std::max(AddrSheet(c), AddrSheet(anchor))));
        each(pointed, first);
    }
}

uint32_t MarksDigest() {
    uint32_t h = 2166136261u;
    MarkRangesWalk([&h](const RangeRecord& range, bool) {
        if (!SpansSheets(range)) return;
        h = (h ^ static_cast<uint32_t>(AddrSheet(range.start))) * 16777619u;
        h = (h ^ (static_cast<uint32_t>(AddrSheet(range.end)) + 0x100)) * 16777619u;
    });
    return h;
}

}  // namespace

void TabRangeMarksDraw(HDC dc, SheetWindowRecord* r, int index) {
    TabStrip* strip = TabStripOf(r, index);
    if (!strip || dc == 0) return;
    // The marks are the current window's selection; another window's strip
    // shows none.
    if (r != WindowCurrent()) {
        strip->marksDrawn = 0;
        return;
    }
    const TabMetrics& k = g_metrics;
    const RECT& sr = strip->strip;
    int L = sr.right - k.R;
    int top = sr.top;
    int saved = SaveDC(dc);
    IntersectClipRect(dc, sr.left, top, L, top + k.r);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    MarkRangesWalk([&](const RangeRecord& range, bool first) {
        if (first && SpansSheets(range)) {
            RECT band{sr.left, static_cast<int16_t>(top + 1), static_cast<int16_t>(L), static_cast<int16_t>(top + 2)};
            FillRect(dc, &band, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
        }
        if (!SpansSheets(range)) return;
        int x = 0;
        const TabEntry* e = TabEntryFind(strip, AddrSheet(range.start), &x);
        if (!e || e->width == 0) return;
        // A tab partly scrolled off at the left starts its mark at the edge.
        int start = x < 0 && e->rect.right != 0 ? x : x + k.p;
        const TabEntry* f = TabEntryFind(strip, AddrSheet(range.end), &x);
        if (!f) return;
        int end = x + f->width - k.p;
        Line(dc, std::max<int>(sr.left + 1, start), top + 1, std::min(L - 1, end), top + 1);
    });
    SelectObject(dc, oldPen);
    RestoreDC(dc, saved);
    strip->marksDrawn = MarksDigest();
}

void TabRangeMarksErase() {
    SheetWindowRecord* r = WindowCurrent();
    if (!r || !r->children || !g_metrics.ready) return;
    bool split = WindowSplit(r);
    for (int index = 0; index < 2; ++index) {
        TabStrip& strip = r->children->strips[index];
        if ((index == 1 && !split) || strip.window == 0 || strip.strip.right <= strip.strip.left) continue;
        HDC dc = GetDC(strip.window);
        if (dc == 0) continue;
        MarksLineClear(dc, strip);
        ReleaseDC(strip.window, dc);
        strip.marksDrawn = 0;
    }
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
    // The labels just measured are the ones drawn: a name put back later
    // (an undone rename) differs from them and is measured again.
    strip->labelsDrawn = LabelsDigest(first, last);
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
        uint16_t req = strip.requests;
        if (req & kTabReqMeasure) err = TabsMeasure(r, index, dc);
        bool shown = r->view && r->view->sheetTabs;
        if (shown && err == kErrOk && (index == 0 || split) && strip.strip.right > strip.strip.left) {
            int marked = MarkedSheet(r, index);
            if (marked != strip.drawnSheet) {
                // The tab drawn raised before is drawn plain again, whoever
                // asked for the new one.
                int x = 0;
                if (TabEntry* old = TabEntryFind(&strip, strip.drawnSheet, &x)) InvalidateTab(strip, *old, 2);
                BringIntoView(strip, marked);
                if (TabEntry* now = TabEntryFind(&strip, marked, &x)) InvalidateTab(strip, *now, 2);
            }
            bool whole = (req & kTabReqWhole) != 0;
            bool draw = whole;
            HRGN update = 0;
            if (!whole && (req & (kTabReqPaintUpdate | kTabReqValidate | kTabReqUpdate))) {
                // Only what was invalidated is drawn again: the update
                // region, not its bounding box.
                RECT box{};
                if (GetUpdateRect(strip.window, &box, FALSE)) {
                    update = CreateRectRgn(0, 0, 0, 0);
                    if (update == 0) {
                        err = kErrNoDc;
                    } else {
                        GetUpdateRgn(strip.window, update, FALSE);
                        draw = true;
                    }
                }
            }
            if (draw) {
                int saved = SaveDC(dc);
                if (update != 0) SelectClipRgn(dc, update);
                StripDraw(r, strip, index, dc);
                RestoreDC(dc, saved);
                ValidateRect(strip.window, nullptr);
            }
            if (update != 0) DeleteObject(update);
            if (req & kTabReqValidate) ValidateRect(strip.window, nullptr);
            if (!draw && (req & kTabReqMarks)) MarksLineClear(dc, strip);
            TabRangeMarksDraw(dc, r, index);
        } else if (index == 1 && !split) {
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

namespace {

// Requests 64 and 4096 in one strip of a window: a's tab is selected and
// brought into view, b's (0: none) drawn plain again. False when the strip
// has no tab for a.
bool TabSelectIn(TabStrip& strip, int index, int request, int a, int b, int first, int last) {
    int x = 0;
    TabEntry* e = TabEntryFind(&strip, a, &x);
    if (!e) return false;
    if (b < first || b > last || (index == 1 && strip.strip.right <= strip.strip.left)) {
        strip.requests |= kTabReqWhole;
        return true;
    }
    strip.requests |= static_cast<uint16_t>(request == 64 ? kTabReqValidate : kTabReqUpdate);
    int L = strip.strip.right - g_metrics.R;
    if (x >= 0 && x + e->width <= L) {
        InvalidateTab(strip, *e, 2);
    } else {
        BringIntoView(strip, a);
        strip.requests |= kTabReqWhole;
    }
    // The baseline is broken under the selected tab only: the band below
    // the new tab and the old one changes.
    const TabMetrics& k = g_metrics;
    auto band = [&](const TabEntry& t) {
        RECT r{t.rect.left, static_cast<int16_t>(k.T - k.b), t.rect.right, strip.strip.bottom};
        if (strip.window && r.right > r.left) InvalidateRect(strip.window, &r, FALSE);
    };
    band(*e);
    if (b != 0) {
        if (TabEntry* old = TabEntryFind(&strip, b, nullptr)) {
            InvalidateTab(strip, *old, 2);
            band(*old);
        }
    }
    return true;
}

}  // namespace

ErrCode TabsNotify(int request, int a, int b) {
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
            case 64:
            case 4096: {
                const WindowDisplayState* s = ViewWindowState(r->window);
                int active = s ? s->activePane : 0;
                int from = 0, to = 1;
                if (request == 64) {
                    // The active pane's strip; a perspective's back panes
                    // have none.
                    if (active == 2) break;
                    from = to = (s && (s->viewFlags & kVfZoomed)) ? 0 : active;
                }
                for (int i = from; i <= to; ++i) {
                    if (!TabSelectIn(strips[i], i, request, a, b, first, last) && a >= first && a <= last) return kErrOk;
                }
                break;
            }
            case 512:
                // A renamed sheet: its tab is measured again.
                for (int i = 0; i < 2; ++i) strips[i].requests |= kTabReqMeasure | kTabReqWhole;
                break;
            default:
                // Bringing a tab into view (256): the strip is small enough
                // that a whole repaint of it serves.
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
            uint32_t labels = LabelsDigest(first, last);
            if (count != last - first + 1 || (count > 0 && firstShown != first) || labels != strip.labelsDrawn) {
                strip.requests |= kTabReqMeasure | kTabReqWhole;
                strip.labelsDrawn = labels;
            }
            if (strip.drawnSheet != MarkedSheet(r, index)) strip.requests |= kTabReqWhole;
            // The selection is not the strips' to be told of: the marks
            // follow it here.
            uint32_t marks = r == WindowCurrent() ? MarksDigest() : 0;
            if (marks != strip.marksDrawn) strip.requests |= kTabReqMarks;
            any = any || strip.requests != 0;
        }
        if (any) TabsPaint(r);
    }
}

namespace {

// The in-place rename: an edit over the tab, ended by Enter (applied),
// Escape (dropped) or the focus going elsewhere (applied).
constexpr UINT kMsgRenameEnd = WM_USER + 319;
constexpr int kIdRenameEdit = 319;
constexpr int kSheetNameLimit = 15;
HWND g_renameEdit = 0;
HWND g_renameStrip = 0;
int g_renameSheet = -1;
WNDPROC g_editProc = nullptr;
HBRUSH g_renameBrush = 0;   // the coloured tab's face under the edit

LRESULT RenameEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
        PostMessage(g_renameStrip, kMsgRenameEnd, wParam == VK_RETURN ? 1 : 0, 0);
        return 0;
    }
    if (msg == WM_CHAR && (wParam == '\r' || wParam == 27)) return 0;
    if (msg == WM_KILLFOCUS && g_renameEdit == hwnd) PostMessage(g_renameStrip, kMsgRenameEnd, 1, 0);
    return CallWindowProc(g_editProc, hwnd, msg, wParam, lParam);
}

void RenameFinish(bool apply) {
    if (g_renameEdit == 0) return;
    char host[kSheetNameLimit + 2] = {};
    GetWindowText(g_renameEdit, host, sizeof host);
    char text[2 * kSheetNameLimit + 4] = {};
    TmbcsFromHost(host, text, sizeof text);
    HWND edit = g_renameEdit;
    HWND strip = g_renameStrip;
    int sheet = g_renameSheet;
    g_renameEdit = 0;
    g_renameWide = -1;
    DestroyWindow(edit);
    if (g_renameBrush) DeleteObject(g_renameBrush);
    g_renameBrush = 0;
    SheetRename(apply, text, sheet, 0);
    if (SheetWindowRecord* r = SheetWindowRecordOf(GetParent(strip))) SetFocus(r->window);
}

ErrCode RenameBegin(HWND hwnd, TabStrip* strip, TabEntry* e) {
    RenameFinish(true);
    const TabMetrics& k = g_metrics;
    char text[50] = {};
    int sheet = e->sheet;
    if (SheetLabelText(sheet, text, sizeof text) == 0) {
        // An unnamed sheet starts with an empty text over a widened tab.
        text[0] = 0;
        g_renameWide = sheet;
    }
    if (ErrCode err = TabsNotify(512, sheet, 0)) return err;
    e = TabEntryFind(strip, sheet, nullptr);
    if (!e) return kErrOk;
    int x = 0;
    if (!TabEntryFind(strip, e->sheet, &x)) return kErrOk;
    int L = strip->strip.right - k.R;
    int left = x + k.p;
    int right = std::min(x + e->width - k.p, std::max(0, L));
    if (right != 0) ++right;
    int top = k.T - k.b - k.h;
    TabText shown(text);
    HWND edit = CreateWindow("EDIT", shown.host, WS_CHILD | WS_VISIBLE | ES_CENTER | ES_AUTOHSCROLL, left, top,
                             std::max(right - left, 1), k.h, hwnd, static_cast<HMENU>(kIdRenameEdit),
                             GetWindowWord(hwnd, GWW_HINSTANCE), nullptr);
    if (edit == 0) return kErrMemFull;
    SendMessage(edit, WM_SETFONT, reinterpret_cast<WPARAM>(g_font), 0);
    SendMessage(edit, EM_LIMITTEXT, kSheetNameLimit, 0);
    SendMessage(edit, EM_SETSEL, 0, MAKELONG(0, 0x7FFF));
    if (uint16_t colour = SheetTabColor(sheet)) g_renameBrush = CreateSolidBrush(PaintColorRgb(colour - 1));
    g_editProc = GetWindowProc(edit);
    SetWindowProc(edit, RenameEditProc);
    g_renameEdit = edit;
    g_renameStrip = hwnd;
    g_renameSheet = e->sheet;
    SetFocus(edit);
    return kErrOk;
}

// The new-sheet label: a sheet after the one the active pane shows.
// The label shown pressed: the band inside its raised frame inverted. The
// strip holds the mouse until the button comes up; the label looks pressed
// while the mouse stays over it.
void LabelPressInvert(HWND hwnd, const RECT& label) {
    HDC dc = GetDC(hwnd);
    if (dc == 0) return;
    LabelBandInvert(dc, label);
    ReleaseDC(hwnd, dc);
    g_labelPressed = !g_labelPressed;
}

const TabEntry* LabelEntry(const TabStrip* strip) {
    for (const TabEntry& e : strip->entries)
        if (e.kind == kTabKindLabel) return &e;
    return nullptr;
}

bool Inside(const RECT& r, int x, int y) { return r.left < x && x < r.right && r.top < y && y < r.bottom; }

// Mouse moves and the release while the label holds the mouse.
void LabelTrack(HWND hwnd, TabStrip* strip, UINT msg, int x, int y) {
    const TabEntry* label = LabelEntry(strip);
    if (!label) return;
    if (msg == WM_MOUSEMOVE) {
        if (Inside(label->rect, x, y) != g_labelPressed) LabelPressInvert(hwnd, label->rect);
    } else if (msg == WM_LBUTTONUP) {
        if (g_labelPressed) LabelPressInvert(hwnd, label->rect);
        g_labelCaptured = false;
        ReleaseCapture();
    }
}

// An OLE drag over the strips: set while the drag library runs a tab
// action; the new sheets such a drag may still insert.
int g_oleTabScroll = 0;
int g_oleInserts = 0;

ErrCode LabelPress(SheetWindowRecord* r, HWND hwnd, TabStrip* strip) {
    bool ole = g_oleTabScroll != 0;
    if (ole) {
        // A drag hovering on the label inserts one sheet at most, and what
        // goes wrong is not shown in the middle of the drag.
        if (g_oleInserts <= 0) return kErrOk;
        --g_oleInserts;
    } else if (FileIsLocked(static_cast<FileId>(ViewWindowFile(r->window)))) {
        return kErrFileSealed;
    }
    ErrCode err = SheetsInsert(DisplayPaneSheet(), 1, true);
    if (err != kErrOk) return ole ? kErrOk : err;
    TabMacroLine("{%m \"%i\";%d}", 0, kMacroSheetInsert, kKeywordSheetAfter, 1);
    err = TabsNotify(17, 0, 0);
    if (ole) return kErrOk;
    if (const TabEntry* label = LabelEntry(strip)) {
        g_labelPressed = false;
        LabelPressInvert(hwnd, label->rect);
        g_labelCaptured = true;
        SetCapture(hwnd);
    }
    return err;
}

// The field or the edit line that takes a pointed reference now: the
// pointer's moves are its reference.
bool ReferencePointed() {
    return RangeEditMousePoints() || (EditLineActive() && (EditPointActive() || EditLineClickPoints()));
}

void ReferenceFollow(bool pressed) {
    if (RangeEditMousePoints()) {
        RangeEditMousePointed(pressed);
    } else {
        EditLinePointFollow();
    }
}

CellAddr OnSheet(CellAddr a, int sheet) { return AddrMake(AddrColumn(a), AddrRow(a), static_cast<uint32_t>(sheet)); }

// A click on sheet t's tab. Plain, it goes to the sheet; Shift carries the
// current range (or the pointer's cell) over to it; Ctrl keeps the other
// ranges. In the ready state each is recorded. While a field or the edit
// line points, the click points there.
ErrCode SheetTabClick(int index, int sheet, WPARAM keys) {
    int before = DisplayPaneSheet();
    bool ready = ModeAtReady();
    bool pointing = !ready && ReferencePointed();
    CellAddr c = CellPointerGet();
    if (keys & MK_SHIFT) {
        RangeRecord range;
        CellAddr anchor = kAddrNone;
        bool had = false;
        if (pointing && PointAnchorIfAnchored(&anchor)) {
            range = RangeMake(AddrMake(std::min(AddrColumn(c), AddrColumn(anchor)), std::min(AddrRow(c), AddrRow(anchor)),
                                       std::min(AddrSheet(c), AddrSheet(anchor))),
                              AddrMake(std::max(AddrColumn(c), AddrColumn(anchor)), std::max(AddrRow(c), AddrRow(anchor)),
                                       std::max(AddrSheet(c), AddrSheet(anchor))));
        } else {
            had = !pointing && SelListCurrent(&range, true) != 0;
            if (!had) range = RangeMake(c, c);
        }
        RangeRecord former = range;
        CellAddr to = kAddrNone;
        if (sheet <= AddrSheet(range.start)) {
            range.start = OnSheet(range.start, sheet);
            to = range.start;
        } else {
            range.end = OnSheet(range.end, sheet);
            to = range.end;
        }
        if (ready) {
            bool several = SelListCount() > 1;
            if (had) {
                SelListSetCurrent(range);
            } else {
                SelListAppend(range);
            }
            RangeRecord one = RangeMake(c, c);
            if (several) {
                TabMacroLine("{%m %r;%r}", 1, kMacroCollectionReplace, &former, &range);
            } else {
                TabMacroLine("{%m %r;%r}", 1, kMacroSelect, &one, &range);
            }
            GotoCell(to);
        } else if (pointing) {
            // The range pointed at reaches over to the sheet.
            if (!PointAnchored()) PointAnchorSet();
            if (GotoCell(to) == 0) ReferenceFollow(false);
        }
    } else {
        if (!(keys & MK_CONTROL) && !pointing) SelListClear();
        CellAddr cell = SheetPointerCell(sheet, index == 1 ? 2 : 1, ready ? 1 : 0);
        if (cell == kAddrNone) return kErrOk;
        if (ready) {
            RangeRecord one = RangeMake(cell, cell);
            TabMacroLine("{%m %r}", 1, kMacroSelectQuiet, &one);
        } else if (pointing) {
            TabClickReference(cell, keys);
        }
    }
    ViewUpdateRun();
    SheetAreaInvalidateActive();
    return TabsNotify(64, DisplayPaneSheet(), before);
}

// One or two letters of either case that number a sheet below 256 (A..IV):
// such a text names a sheet by position and can be no sheet's name.
bool SheetLettersOnly(const char* text) {
    size_t n = std::strlen(text);
    if (n < 1 || n > 2) return false;
    int index = 0;
    for (size_t i = 0; i < n; ++i) {
        char c = static_cast<char>(text[i] & ~0x20);
        if (c < 'A' || c > 'Z') return false;
        index = index * 26 + (c - 'A') + (i + 1 < n ? 1 : 0);
    }
    return index < 256;
}

const TabEntry* EntryAt(const TabStrip* strip, int x, int y) {
    for (const TabEntry& e : strip->entries) {
        if (e.rect.left < x && x < e.rect.right && e.rect.top < y && y < e.rect.bottom) return &e;
    }
    return nullptr;
}

}  // namespace

namespace {

// The line that names the sheet as its label now reads (its letters once
// the name is gone).
void RenameRecord(int sheet) {
    char label[50];
    SheetLabelText(sheet, label, sizeof label);
    TabMacroLine("{%m \"%s\"}", 1, kMacroSheetName, label);
}

}  // namespace

int SheetRename(bool apply, const char* name, int sheet, int options) {
    if (sheet < 0) sheet = DisplayPaneSheet();
    ErrCode err = kErrOk;
    if (apply) {
        while (name && *name == ' ') ++name;
        if (name && *name) {
            int16_t file = static_cast<int16_t>(FileOfSheet(sheet));
            int first = FileFirstSheetOfSheet(sheet);
            int found = SheetFindByName(name, file);
            int foundSheet = found < 0 ? -1 : std::max(first, 0) + found;
            bool isLetters = SheetLettersOnly(name);
            const char* old = SheetNameGet(sheet);
            if ((foundSheet >= 0 && foundSheet != sheet) || (foundSheet == sheet && isLetters)) {
                err = kErrSheetNameTaken;
            } else if (!old || std::strcmp(old, name) != 0) {
                // A rename is a command of its own: Ctrl+Z takes back this
                // name only, not the renames before it.
                UndoBeginCommand();
                err = SheetNameSet(sheet, name);
                SheetChangedBitSet(sheet);
                if (err == kErrOk && !(options & 4)) RenameRecord(sheet);
            }
        } else if (SheetNameGet(sheet)) {
            UndoBeginCommand();
            err = SheetNameSet(sheet, "");
            SheetChangedBitSet(sheet);
            if (err == kErrOk && !(options & 4)) RenameRecord(sheet);
        }
    }
    (void)TabsNotify(512, sheet, 0);
    if (err != kErrOk && !(options & 1)) {
        PanelErrorPost(err);
        ViewUpdateRun();
        return 0;
    }
    return 1;
}

ErrCode TabMouse(HWND hwnd, UINT msg, WPARAM keys, int x, int y) {
    int index = StripIndexOf(hwnd);
    SheetWindowRecord* r = SheetWindowRecordOf(GetParent(hwnd));
    TabStrip* strip = TabStripOf(r, index);
    if (!strip) return kErrOk;
    if (g_labelCaptured && (msg == WM_MOUSEMOVE || msg == WM_LBUTTONUP)) {
        LabelTrack(hwnd, strip, msg, x, y);
        return kErrOk;
    }
    if (msg != WM_LBUTTONDOWN && msg != WM_LBUTTONDBLCLK && msg != WM_RBUTTONDOWN) return kErrOk;
    if (r != WindowCurrent()) return kErrOk;
    const TabEntry* hit = EntryAt(strip, x, y);
    if (!hit) return kErrOk;
    ErrCode err = kErrOk;
    if (msg == WM_LBUTTONDOWN) {
        if (hit->kind == kTabKindSheet) {
            err = SheetTabClick(index, hit->sheet, keys);
        } else if (hit->kind == kTabKindLabel && ModeAtReady()) {
            err = LabelPress(r, hwnd, strip);
        }
    } else if (msg == WM_LBUTTONDBLCLK) {
        if (!ModeAtReady()) return kErrOk;
        if (hit->kind == kTabKindSheet) {
            if (FileIsLocked(static_cast<FileId>(ViewWindowFile(r->window)))) {
                err = kErrFileSealed;
            } else {
                err = RenameBegin(hwnd, strip, const_cast<TabEntry*>(hit));
            }
        } else if (hit->kind == kTabKindLabel) {
            err = LabelPress(r, hwnd, strip);
        }
    } else if (hit->kind == kTabKindSheet && ModeAtReady()) {
        // The right button: the whole sheet, then its quick menu.
        int sheet = hit->sheet;
        if (SheetPointerCell(sheet, index == 1 ? 2 : 1, 1) == kAddrNone) return kErrOk;
        SelListClear();
        SelListAppend(RangeMake(AddrMake(0, 0, static_cast<uint32_t>(sheet)),
                                AddrMake(255, 8191, static_cast<uint32_t>(sheet))));
        ViewWindowUpdate();
        SheetAreaInvalidateActive();
        (void)TabsNotify(64, sheet, -1);
        POINT pt{x, y};
        ClientToScreen(hwnd, &pt);
        MenuQuickShow(pt.x, pt.y);
    }
    if (err != kErrOk) PanelErrorPost(err);
    return err;
}

LRESULT TabWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (g_oleTabScroll != 0) {
        // Whatever a drag's tab action changes, the strip shows whole.
        if (TabStrip* strip = TabStripOf(SheetWindowRecordOf(GetParent(hwnd)), StripIndexOf(hwnd))) strip->requests |= kTabReqWhole;
    }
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
                strip->requests |= kTabReqPaintUpdate;
                err = TabsPaint(r);
            }
            ValidateRect(hwnd, nullptr);
            return err;
        }
        case kMsgRenameEnd:
            RenameFinish(wParam != 0);
            return 0;
        case WM_CTLCOLOR: {
            // The rename edit shows on the tab's own face.
            HDC dc = static_cast<HDC>(wParam);
            uint16_t colour = g_renameSheet >= 0 ? SheetTabColor(g_renameSheet) : 0;
            COLORREF face = colour != 0 ? PaintColorRgb(colour - 1) : RGB(192, 192, 192);
            SetBkColor(dc, face);
            SetTextColor(dc, TabTextColour(g_renameSheet));
            if (colour == 0 || g_renameBrush == 0) return static_cast<LRESULT>(GetStockObject(LTGRAY_BRUSH));
            return static_cast<LRESULT>(g_renameBrush);
        }
        case kMsgTabScroll: {
            SheetWindowRecord* r = SheetWindowRecordOf(GetParent(hwnd));
            int options = static_cast<int>(lParam);
            // The scroll button names its half by a key code: one step, or
            // with Ctrl all the way.
            if (LOWORD(lParam) == kOdpKeyUp || LOWORD(lParam) == kOdpKeyDown)
                options = (GetKeyState(VK_CONTROL) & 0x8000) ? 4 : 0;
            return TabsScroll(r, StripIndexOf(hwnd), static_cast<int>(wParam), options);
        }
        case WM_DRAWITEM: {
            // The scroll button paints itself.
            const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            return d && d->hwndItem ? SendMessage(d->hwndItem, msg, wParam, lParam) : 0;
        }
        case WM_COMMAND: {
            HWND from = static_cast<HWND>(LOWORD(lParam));
            if (from != 0 && GetDlgCtrlID(from) == kIdTabScrollButton) return SendMessage(from, msg, wParam, lParam);
            return 0;
        }
        default:
            break;
    }
    if ((msg >= WM_MOUSEFIRST && msg <= WM_LBUTTONDBLCLK) || msg == WM_RBUTTONDOWN) {
        ErrCode err = TabMouse(hwnd, msg, wParam, static_cast<int16_t>(LOWORD(lParam)),
                               static_cast<int16_t>(HIWORD(lParam)));
        return err ? err : 1;
    }
    if (msg == WM_RBUTTONUP) return 1;
    return DefWindowProc(hwnd, msg, wParam, lParam);
}


void TabClickReference(CellAddr cell, WPARAM keys) {
    if (!ReferencePointed()) return;
    // A plain click points at the cell alone; with Ctrl the range pointed
    // at so far stays anchored.
    if (!(keys & MK_CONTROL)) PointAnchorCollapse();
    if (GotoCell(cell) != 0) return;
    ReferenceFollow(!(keys & MK_CONTROL));
}

namespace {

// The drag delay the hover waits add (WIN.INI [windows] DragScrollDelay,
// read on first use) and the hover state of a drag.
int g_dragDelay = -1;
const TabEntry* g_hovered = nullptr;
DWORD g_hoverDue = 0;
bool g_hoverReached = false;
DWORD g_scrollDue = 0;
bool g_scrollStarted = false;

int DragDelay() {
    if (g_dragDelay < 0) g_dragDelay = std::max(0, GetProfileInt("windows", "DragScrollDelay", 50));
    return g_dragDelay;
}

bool Passed(DWORD now, DWORD due) { return static_cast<int32_t>(now - due) >= 0; }

}  // namespace

void TabDragDelaySet(int ms) { g_dragDelay = ms < 0 ? -1 : ms; }

int OLETABFORWARD(HWND hwnd, POINT point, uint32_t* out) {
    if (out) *out = 0;
    SheetWindowRecord* r = SheetWindowRecordOf(GetParent(hwnd));
    int index = StripIndexOf(hwnd);
    TabStrip* strip = TabStripOf(r, index);
    if (!strip) return 0;
    const TabEntry* hit = EntryAt(strip, point.x, point.y);
    if (!hit) {
        g_hovered = nullptr;
        return 0;
    }
    // The entry as the drag library keeps it: the strip and the entry's
    // place in it, never a pointer into the entries.
    if (out) *out = (static_cast<uint32_t>(index + 1) << 16) | static_cast<uint32_t>(hit - strip->entries.data() + 1);
    DWORD now = GetTickCount();
    if (hit != g_hovered) {
        g_hovered = hit;
        g_hoverDue = now + static_cast<DWORD>(DragDelay() + 270);
        g_hoverReached = false;
        return 1;
    }
    if (g_hoverReached || !Passed(now, g_hoverDue)) return 1;
    g_hoverReached = true;
    int before = DisplayPaneSheet();
    SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
    // The entries may have been measured again.
    g_hovered = nullptr;
    if (DisplayPaneSheet() != before && r->children && r->children->area) {
        InvalidateRect(r->children->area, nullptr, FALSE);
        UpdateWindow(r->children->area);
    }
    return 1;
}

int OLE2INITIALIZETABSCROLL(HWND, int flag, uint32_t) {
    g_oleTabScroll = flag;
    g_oleInserts = flag != 0 ? 1 : 0;
    g_hovered = nullptr;
    g_scrollStarted = false;
    return flag;
}

int OLE2TABSCROLL(HWND button, POINT point) {
    DWORD now = GetTickCount();
    if (g_scrollStarted && !Passed(now, g_scrollDue)) return 0;
    g_scrollStarted = true;
    g_scrollDue = now + static_cast<DWORD>(DragDelay() + 150);
    RECT rc{};
    GetClientRect(button, &rc);
    int part = point.x < 0 || point.y < 0 || point.x >= rc.right || point.y >= rc.bottom
                   ? 0
                   : OdpButtonHalf(static_cast<uint16_t>(rc.right), point.x, point.y);
    if (part == 0) return 0;
    int saved = g_oleTabScroll;
    g_oleTabScroll = 1;
    SendMessage(GetParent(button), kMsgTabScroll, static_cast<WPARAM>(part), 1);
    g_oleTabScroll = saved;
    return 1;
}
