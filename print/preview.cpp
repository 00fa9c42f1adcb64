#include "print/preview.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "display/classic/glue.h"
#include "display/classic/hooks.h"
#include "display/classic/keywait.h"
#include "display/device/device.h"
#include "display/host/fmtkeys.h"
#include "display/layer/fmtmodule.h"
#include "display/paint/paintctx.h"
#include "model/attrs/layer.h"
#include "platform/win.h"
#include "print/printjob.h"
#include "print/render.h"

namespace {

constexpr int kTextPreviewTitle = 3454;
constexpr int kCursorZoomIn = 52;
constexpr int kCursorZoomOut = 53;
constexpr int kDeskPattern = 27;
constexpr int kMarginLineStyle = 7;
// An offset beyond any page: the layout holds it to the page's top.
constexpr int32_t kOffsetTop = -1000000;

struct PreviewWindowState {
    PreviewFrameHooks hooks;
    HWND window = 0;
    WNDPROC before = nullptr;
    HDC dc = 0;
    bool open = false;
    bool laying = false;        // the preview itself changes the window (bars)
    bool redrawQueued = false;  // a key 46 waits in the queue
    int lastCommand = 0;
    // The available size of the pass, which the page's mapping uses.
    int16_t availWidth = 1, availHeight = 1;
    // The block's print colours as the paint context takes them; used
    // once the table holds colours (its white entry 15 is white).
    COLORREF colours[256] = {};
    bool coloursSet = false;
};
PreviewWindowState g;

int16_t Clamp16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767)); }

void WindowSize(int* width, int* height) {
    RECT r{};
    if (g.window != 0) GetClientRect(g.window, &r);
    *width = std::max<int>(1, r.right - r.left);
    *height = std::max<int>(1, r.bottom - r.top);
}

void QueueRedraw() {
    g.redrawQueued = true;
    KeyQueuePush(kPreviewRedraw);
}

// The paint context and the device on the window's DC, in window pixels.
void DeviceOnWindow() {
    if (g.window == 0 || !IsWindow(g.window)) return;
    if (g.dc == 0) g.dc = GetDC(g.window);
    PaintContextBind(g.dc, 0);
    if (g.coloursSet) Paint().colours = g.colours;
    int w = 0, h = 0;
    WindowSize(&w, &h);
    Paint().window = g.window;
    Paint().pageWidth = Clamp16(w);
    Paint().pageHeight = Clamp16(h);
    GfxDevice().resolution(0, w, h);
}

void FillRect(int left, int top, int right, int bottom, int colour, int background, int pattern) {
    if (right <= left || bottom <= top) return;
    GfxDevice().fillColour(colour);
    GfxDevice().fillBackground(background);
    GfxDevice().fillPattern(pattern);
    GfxDevice().rectangle(DevPt(left, top), DevPt(right, bottom), 0);
}

uint16_t SetupWord(const uint8_t* setup, uint32_t offset) {
    return static_cast<uint16_t>(setup[offset] | setup[offset + 1] << 8);
}

const uint8_t* PageSetup() { return PrintJob().page.bytes; }

bool Zoomed(const PreviewState* s) { return s->mode > 0; }
bool MultiPage(const PreviewState* s) { return s->mode < 0; }

// The cell of a slot of the grid (the whole window outside the grid).
RECT CellOf(const PreviewState* s, int slot, int width, int height) {
    if (!MultiPage(s)) return RECT{0, 0, width, height};
    const int columns = PreviewGridColumns(s->mode), rows = PreviewGridRowsOf(s->mode);
    const int cw = width / columns, ch = height / rows;
    const int column = slot % columns, row = slot / columns;
    return RECT{column * cw, row * ch, column * cw + cw, row * ch + ch};
}

// The bars the zoomed page or the page count wants; true when one came or
// went, which changes the window's client size.
bool BarsApply(PreviewState* s) {
    bool h = false, v = false;
    if (Zoomed(s)) {
        h = s->hMax > s->hMin;
        v = s->vMax > s->vMin;
    } else if (s->mode == kPreviewWhole) {
        v = s->pagesToOutput > 1;
    } else {
        v = s->pagesToOutput > PreviewPagesPerScreen(s->mode);
    }
    bool changed = h != s->hBar || v != s->vBar;
    if (changed && g.window != 0) {
        g.laying = true;
        if (h != s->hBar) PreviewScrollBarShow(g.window, SB_HORZ, h);
        if (v != s->vBar) PreviewScrollBarShow(g.window, SB_VERT, v);
        g.laying = false;
    }
    s->hBar = h;
    s->vBar = v;
    if (changed) s->barsChanged = true;
    return changed;
}

void HorizontalBarSet(PreviewState* s) {
    if (g.window == 0 || !s->hBar) return;
    SetScrollRange(g.window, SB_HORZ, 0, s->hMax - s->hMin, FALSE);
    SetScrollPos(g.window, SB_HORZ, s->hOffset - s->hMin, TRUE);
}

void Layout(PreviewState* s) {
    int w = 0, h = 0;
    // A bar that comes or goes changes the room; three rounds settle it.
    for (int round = 0; round < 3; ++round) {
        WindowSize(&w, &h);
        PreviewPageLayout(&s->page, PageSetup(), w, h);
        if (!BarsApply(s)) break;
    }
    HorizontalBarSet(s);
}

// The blank page of the slot being drawn: shadow, paper, margin frame, and
// the device mapped so that the job's available size fills the printable
// area.
void BlankPageDraw(PreviewState* s) {
    if (g.window == 0) return;
    DeviceOnWindow();
    const PreviewPageRect& p = s->page;
    if (s->mode <= kPreviewWhole) {
        FillRect(p.right, p.top + (p.shadowBottom - p.bottom), p.shadowRight, p.shadowBottom, 255, 255, 1);
        FillRect(p.left + (p.shadowRight - p.right), p.bottom, p.shadowRight, p.shadowBottom, 255, 255, 1);
    }
    FillRect(p.left, p.top, p.right, p.bottom, 15, 15, 1);
    GfxDevice().lineColour(255);
    GfxDevice().lineStyle(kMarginLineStyle);
    const int l = p.areaLeft, t = p.areaTop, r = p.areaLeft + p.areaWidth, b = p.areaTop + p.areaHeight;
    GfxDevice().moveTo(DevPt(l, t));
    GfxDevice().lineTo(DevPt(r, t));
    GfxDevice().lineTo(DevPt(r, b));
    GfxDevice().lineTo(DevPt(l, b));
    GfxDevice().lineTo(DevPt(l, t));
    GfxDevice().lineStyle(1);
    // The job draws in its units from here on, inside the printable area.
    GfxDevice().translate(p.areaLeft, p.areaTop);
    GfxDevice().scale(DevPt(std::max<int>(1, p.areaWidth), std::max<int>(1, p.areaHeight)), g.availWidth,
                      g.availHeight);
    GfxDevice().viewport(0, 0, g.availWidth, g.availHeight, -1);
    if (g.window != 0) ValidateRect(g.window, nullptr);
}

// A view that changed: redrawn from the first page of its screen.
int Restart(PreviewState* s, bool geometry) {
    s->slot = 0;
    s->screenComplete = false;
    if (geometry) s->redrawRequested = true;
    return kPreviewRestartPass;
}

void ModeSet(PreviewState* s, int mode) {
    s->mode = static_cast<int16_t>(mode);
    if (mode <= kPreviewWhole) s->hOffset = s->vOffset = 0;
}

// A scroll command: the scroll message and its end, as the bar sends them.
void ScrollBy(int message, int code) {
    if (g.window == 0) return;
    SendMessage(g.window, static_cast<UINT>(message), static_cast<WPARAM>(code), 0);
    SendMessage(g.window, static_cast<UINT>(message), SB_ENDSCROLL, 0);
}

void EscapeTwice() {
    if (InGlueCommand() != 0) return;
    KeyQueuePush(kPreviewEscapeKey);
    KeyQueuePush(kPreviewEscapeKey);
}

int32_t Clamp32(int32_t v, int32_t low, int32_t high) { return v < low ? low : (v > high ? high : v); }

// The moves of a bar: line, page, thumb, with the position limited.
int32_t ScrollTarget(int code, int position, int32_t now, int32_t line, int32_t page) {
    switch (code) {
        case SB_LINEUP: return now - line;
        case SB_LINEDOWN: return now + line;
        case SB_PAGEUP: return now - page;
        case SB_PAGEDOWN: return now + page;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: return position;
        default: return now;
    }
}

// The bar moved: offsets of a zoomed page, the page of the whole-page
// view, or the grid row of the multi-page views. True when the view moved.
bool ScrollMessage(PreviewState* s, bool vertical, int code, int position) {
    int w = 0, h = 0;
    WindowSize(&w, &h);
    if (Zoomed(s)) {
        const int size = vertical ? h : w;
        const int32_t line = std::max(1, size / 8);
        int32_t& offset = vertical ? s->vOffset : s->hOffset;
        const int32_t low = vertical ? s->vMin : s->hMin, high = vertical ? s->vMax : s->hMax;
        const int32_t thumb = position + low;
        const int32_t next = Clamp32(ScrollTarget(code, thumb, offset, line, std::max(1, size - line)), low, high);
        if (next == offset) return false;
        offset = next;
        s->redrawRequested = true;
        if (g.window != 0) SetScrollPos(g.window, vertical ? SB_VERT : SB_HORZ, offset - low, TRUE);
        return true;
    }
    if (!vertical) return false;
    if (s->mode == kPreviewWhole) {
        const int32_t next = Clamp32(ScrollTarget(code, position, s->screenFirst, 1, 1), s->firstOutput,
                                     PreviewLastPage());
        if (next == s->screenFirst) return false;
        s->screenFirst = next;
        PreviewScrollPos();
        return true;
    }
    const int rows = PreviewGridRowsOf(s->mode);
    const int32_t next = Clamp32(ScrollTarget(code, position, PreviewGridRow(), 1, rows), 0, PreviewGridRows() - 1);
    if (next == PreviewGridRow() && PreviewGridFirstPage(next) == s->screenFirst) return false;
    s->screenFirst = PreviewGridFirstPage(next);
    s->redrawRequested = true;
    PreviewScrollPos();
    return true;
}

// The scroll that ended moved the view: drawn anew.
bool g_scrollMoved = false;

// The mouse and the window's own messages that wait, handled before a key
// is read: what they do comes back as queued commands.
void PumpWindowMessages() {
    MSG msg;
    while (PeekMessage(&msg, 0, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE) ||
           (g.window != 0 && PeekMessage(&msg, g.window, 0, 0, PM_REMOVE))) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

void Click(PreviewState* s, int x, int y) {
    int w = 0, h = 0;
    WindowSize(&w, &h);
    if (MultiPage(s)) {
        for (int slot = 0; slot < PreviewPagesPerScreen(s->mode); ++slot) {
            const int32_t page = s->screenFirst + slot;
            if (page > PreviewLastPage()) break;
            PreviewPageRect r;
            PreviewState probe = *s;
            probe.slot = static_cast<int16_t>(slot);
            // The layout reads the slot of the current block.
            PreviewState* keep = PrintJob().preview;
            PrintJob().preview = &probe;
            PreviewPageLayout(&r, PageSetup(), w, h);
            PrintJob().preview = keep;
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
                s->screenFirst = page;
                ModeSet(s, kPreviewWhole);
                s->redrawRequested = true;
                QueueRedraw();
                return;
            }
        }
        return;
    }
    if (s->mode >= kPreviewZoomMost) {
        ModeSet(s, kPreviewWhole);
        s->hOffset = s->vOffset = 0;
    } else {
        // The clicked point comes to the middle of the window, twice as large.
        s->hOffset = 2 * (x - w / 2 + s->hOffset);
        s->vOffset = 2 * (y - h / 2 + s->vOffset);
        s->mode = static_cast<int16_t>(s->mode + 1);
    }
    s->redrawRequested = true;
    QueueRedraw();
}

}  // namespace

// ---- the block ----

PreviewState* PreviewStateNew() {
    auto* s = new (std::nothrow) PreviewState;
    if (s == nullptr) return nullptr;
    const uint8_t* table = PrintColourTable();
    if (table != nullptr) std::memcpy(s->colours, table, sizeof s->colours);
    // The page shows the colours the printer prints.
    const uint8_t* white = s->colours + 15 * 4;
    g.coloursSet = white[0] == 255 && white[1] == 255 && white[2] == 255;
    for (int i = 0; i < 256; ++i) {
        const uint8_t* c = s->colours + i * 4;
        g.colours[i] = static_cast<COLORREF>(c[0] | c[1] << 8 | c[2] << 16);
    }
    return s;
}

void PreviewStateFree(PreviewState* state) { delete state; }

PreviewState* PreviewCurrent() { return PrintJob().preview; }

int32_t PreviewLastPage() {
    const PreviewState* s = PreviewCurrent();
    if (s == nullptr) return 0;
    return s->firstOutput + std::max<int32_t>(1, s->pagesToOutput) - 1;
}

// ---- the grid ----

int PreviewPagesPerScreen(int mode) {
    switch (mode) {
        case -1: return 2;
        case -2: return 4;
        case -3: return 9;
        case -4: return 16;
        default: return 1;
    }
}
int PreviewGridColumns(int mode) { return mode == -1 ? 2 : mode == -2 ? 2 : mode == -3 ? 3 : mode == -4 ? 4 : 1; }
int PreviewGridRowsOf(int mode) { return mode == -1 ? 1 : mode == -2 ? 2 : mode == -3 ? 3 : mode == -4 ? 4 : 1; }

int PreviewGridRows() {
    const PreviewState* s = PreviewCurrent();
    if (s == nullptr) return 1;
    const int columns = PreviewGridColumns(s->mode);
    return std::max<int>(1, static_cast<int>((std::max<int32_t>(1, s->pagesToOutput) + columns - 1) / columns));
}

int PreviewGridRow() {
    const PreviewState* s = PreviewCurrent();
    if (s == nullptr) return 0;
    return static_cast<int>(std::max<int32_t>(0, s->screenFirst - s->firstOutput) / PreviewGridColumns(s->mode));
}

int32_t PreviewGridFirstPage(int row) {
    const PreviewState* s = PreviewCurrent();
    if (s == nullptr) return 1;
    return s->firstOutput + static_cast<int32_t>(row) * PreviewGridColumns(s->mode);
}

// ---- layout ----

void PreviewPageLayout(PreviewPageRect* out, const uint8_t* setup, int windowWidth, int windowHeight) {
    PreviewState* s = PreviewCurrent();
    if (out == nullptr || setup == nullptr || s == nullptr) return;
    const int paperW = std::max<int>(1, SetupWord(setup, FmtPage::kPageWidth));
    const int paperH = std::max<int>(1, SetupWord(setup, FmtPage::kPageHeight));
    const RECT cell = CellOf(s, s->slot, windowWidth, windowHeight);
    const int cw = std::max<int>(1, cell.right - cell.left), ch = std::max<int>(1, cell.bottom - cell.top);
    const int ppiX = std::max<int>(1, Paint().ppiX), ppiY = std::max<int>(1, Paint().ppiY);
    // The paper's proportions on a screen whose pixels need not be square.
    int64_t height = ch - ch / 16;
    int64_t width = height * paperW * ppiX / (int64_t{paperH} * ppiY);
    if (width > cw - cw / 16) {
        width = cw - cw / 16;
        height = width * paperH * ppiY / (int64_t{paperW} * ppiX);
    }
    if (s->mode > 0) {
        width <<= s->mode;
        height <<= s->mode;
    }
    width = std::clamp<int64_t>(width, 1, 30000);
    height = std::clamp<int64_t>(height, 1, 30000);
    // A zoomed page keeps within the window; one smaller than the window is centred.
    if (s->mode > 0) {
        // A page larger than the window scrolls until its edge and a strip
        // of the desk show.
        const int64_t spareW = width - cw, spareH = height - ch;
        s->hMax = static_cast<int32_t>(spareW > 0 ? spareW / 2 + cw / 32 : 0);
        s->vMax = static_cast<int32_t>(spareH > 0 ? spareH / 2 + ch / 32 : 0);
        s->hMin = -s->hMax;
        s->vMin = -s->vMax;
        s->hOffset = Clamp32(s->hOffset, s->hMin, s->hMax);
        s->vOffset = Clamp32(s->vOffset, s->vMin, s->vMax);
    } else {
        s->hMin = s->hMax = s->vMin = s->vMax = 0;
        s->hOffset = s->vOffset = 0;
    }
    const int64_t left = cell.left + (cw - width) / 2 - s->hOffset;
    const int64_t top = cell.top + (ch - height) / 2 - s->vOffset;
    PreviewPageRect r;
    r.width = Clamp16(width);
    r.height = Clamp16(height);
    r.left = Clamp16(left);
    r.top = Clamp16(top);
    r.right = Clamp16(left + width);
    r.bottom = Clamp16(top + height);
    r.shadowRight = Clamp16(left + width + std::max(1, cw / 64));
    r.shadowBottom = Clamp16(top + height + std::max(1, ch / 64));
    const int64_t ml = SetupWord(setup, FmtPage::kMarginLeft), mr = SetupWord(setup, FmtPage::kMarginRight);
    const int64_t mt = SetupWord(setup, FmtPage::kMarginTop), mb = SetupWord(setup, FmtPage::kMarginBottom);
    // Margins wider than the paper leave no printable area, never a negative one.
    r.areaLeft = Clamp16(left + std::min<int64_t>(ml, paperW) * width / paperW);
    r.areaTop = Clamp16(top + std::min<int64_t>(mt, paperH) * height / paperH);
    r.areaWidth = Clamp16(std::max<int64_t>(0, paperW - ml - mr) * width / paperW);
    r.areaHeight = Clamp16(std::max<int64_t>(0, paperH - mt - mb) * height / paperH);
    r.paperWidth = Clamp16(paperW);
    r.paperHeight = Clamp16(paperH);
    *out = r;
}

// ---- scroll bars ----

void PreviewScrollBarShow(HWND window, int bar, bool show) {
    if (window == 0) return;
    ShowScrollBar(window, bar, show ? TRUE : FALSE);
}

void PreviewScrollRanges() {
    PreviewState* s = PreviewCurrent();
    if (s == nullptr || g.window == 0 || !s->vBar) return;
    if (Zoomed(s)) {
        SetScrollRange(g.window, SB_VERT, 0, s->vMax - s->vMin, FALSE);
    } else if (s->mode == kPreviewWhole) {
        SetScrollRange(g.window, SB_VERT, s->firstOutput, PreviewLastPage(), FALSE);
    } else {
        SetScrollRange(g.window, SB_VERT, 0, PreviewGridRows() - 1, FALSE);
    }
    PreviewScrollPos();
}

void PreviewScrollPos() {
    PreviewState* s = PreviewCurrent();
    if (s == nullptr || g.window == 0 || !s->vBar) return;
    const int position = Zoomed(s) ? s->vOffset - s->vMin
                                   : (s->mode == kPreviewWhole ? s->screenFirst : PreviewGridRow());
    SetScrollPos(g.window, SB_VERT, position, TRUE);
}

// ---- drawing ----

void PreviewClear(int flag) {
    if (g.window == 0) return;
    DeviceOnWindow();
    int w = 0, h = 0;
    WindowSize(&w, &h);
    if (flag == 0) {
        FillRect(0, 0, w, h, 255, 15, kDeskPattern);
    } else {
        FillRect(0, 0, w, h, 15, 15, 1);
    }
}

int PreviewBeginPage(const int16_t* metrics) {
    PreviewState* s = PreviewCurrent();
    if (s == nullptr) return 0;
    if (metrics != nullptr) {
        g.availWidth = std::max<int16_t>(1, metrics[0]);
        g.availHeight = std::max<int16_t>(1, metrics[1]);
    }
    const PrintJobState& job = PrintJob();
    s->firstOutput = job.firstOutput;
    s->pagesToOutput = std::max<int32_t>(1, job.pagesToOutput);
    if (s->firstTime) {
        s->screenFirst = std::max(s->screenFirst, s->firstOutput);
        s->firstTime = false;
        s->redrawRequested = true;
    }
    // A redraw is under way: an exposure from now on asks for another.
    g.redrawQueued = false;
    DeviceOnWindow();
    Layout(s);
    if (s->slot == 0 && (s->redrawRequested || s->barsChanged || MultiPage(s))) {
        PreviewClear(0);
        s->redrawRequested = false;
        s->barsChanged = false;
    }
    PreviewScrollRanges();
    BlankPageDraw(s);
    return 0;
}

int32_t PreviewPageShown() {
    const PreviewState* s = PreviewCurrent();
    return s == nullptr ? 0 : s->screenFirst + s->slot;
}

int PreviewCommand(uint16_t code) {
    PreviewState* s = PreviewCurrent();
    if (s == nullptr) return kPreviewEscape;
    const int32_t last = PreviewLastPage();
    switch (code) {
        case kPreviewLeft:
        case kPreviewRight:
            if (!s->hBar) return kPreviewKeepWaiting;
            ScrollBy(WM_HSCROLL, code == kPreviewLeft ? SB_LINEUP : SB_LINEDOWN);
            return kPreviewKeepWaiting;
        case kPreviewUp:
        case kPreviewDown:
        case kPreviewPageUp:
        case kPreviewPageDown:
            if (!s->vBar) return kPreviewKeepWaiting;
            ScrollBy(WM_VSCROLL, code == kPreviewUp         ? SB_LINEUP
                                 : code == kPreviewDown     ? SB_LINEDOWN
                                 : code == kPreviewPageUp   ? SB_PAGEUP
                                                            : SB_PAGEDOWN);
            return kPreviewKeepWaiting;
        case kPreviewBreak:
        case kPreviewEscape:
            return code;
        case kPreviewEnter:
        case kPreviewBackspace:
            if (s->screenFirst + s->slot >= last) return kPreviewKeepWaiting;
            if (Zoomed(s)) {
                // The job goes on with the next page onto a fresh blank one.
                ++s->screenFirst;
                BlankPageDraw(s);
                return code;
            }
            ++s->screenFirst;
            return Restart(s, MultiPage(s));
        case kPreviewWholePage:
            ModeSet(s, kPreviewWhole);
            return Restart(s, true);
        case kPreviewZoomIn:
            if (s->mode >= kPreviewZoomMost) return kPreviewKeepWaiting;
            if (s->mode >= 1) {
                s->hOffset *= 2;
                s->vOffset *= 2;
            } else {
                // A page zoomed from the whole view is read from its top.
                s->vOffset = kOffsetTop;
            }
            ModeSet(s, s->mode + 1);
            return Restart(s, true);
        case kPreviewZoomOut:
            if (s->mode <= kPreviewNine) return kPreviewKeepWaiting;
            if (s->mode >= 2) {
                s->hOffset /= 2;
                s->vOffset /= 2;
            }
            ModeSet(s, s->mode - 1);
            return Restart(s, true);
        case kPreviewRedraw:
            g.redrawQueued = false;
            return Restart(s, true);
        case kPreviewIconWhole:
            if (s->mode == kPreviewWhole) return kPreviewKeepWaiting;
            ModeSet(s, kPreviewWhole);
            return Restart(s, true);
        case kPreviewIconTwo:
            if (s->mode == kPreviewTwo) return kPreviewKeepWaiting;
            ModeSet(s, kPreviewTwo);
            return Restart(s, true);
        case kPreviewIconSheet:
            s->pending = kPreviewBackToSheet;
            EscapeTwice();
            return kPreviewBackToSheet;
        case kPreviewIconClose:
            EscapeTwice();
            return kPreviewEscape;
        case kPreviewIconMulti:
            ModeSet(s, s->mode == kPreviewFour ? kPreviewNine : kPreviewFour);
            return Restart(s, true);
        case kPreviewIconPrevious:
            if (s->screenFirst <= s->firstOutput) return kPreviewKeepWaiting;
            if (Zoomed(s)) {
                --s->screenFirst;
                BlankPageDraw(s);
                return kPreviewPrevious;
            }
            --s->screenFirst;
            return Restart(s, MultiPage(s));
        default:
            return kPreviewKeepWaiting;
    }
}

uint16_t PreviewKeyCommand(uint32_t key) {
    if ((key >> 16) != 0) return 0;
    const uint16_t code = static_cast<uint16_t>(key);
    switch (code) {
        case 0x1806: return kPreviewLeft;
        case 0x1807: return kPreviewRight;
        case 0x1810: return kPreviewBreak;
        case 0x1811: return kPreviewEscape;
        case 0x1812: return kPreviewEnter;
        case 0x1815: return kPreviewBackspace;
        case 0x1816: return kPreviewHelp;
        case kPreviewUp:
        case kPreviewDown:
        case kPreviewPageUp:
        case kPreviewPageDown:
        case kPreviewIconPrevious:
            return code;
        default:
            break;
    }
    if (code >= kPreviewIconWhole && code <= kPreviewIconMulti) return code;
    // Characters and the codes the preview queues for itself.
    if (code < 0x100) return code;
    return 0;
}

int PreviewEndPage() {
    PreviewState* s = PreviewCurrent();
    if (s == nullptr) return kPreviewEscape;
    if (MultiPage(s) && !s->screenComplete) {
        if (s->slot + 1 < PreviewPagesPerScreen(s->mode) && s->screenFirst + s->slot < PreviewLastPage()) {
            ++s->slot;
            s->pending = kPreviewRestartPass;
            return kPreviewNextOnScreen;
        }
    }
    PreviewScrollPos();
    if (g.window != 0) ValidateRect(g.window, nullptr);
    for (;;) {
        // The codes queued for the preview (its own redraws, the icons'
        // commands) come before the keyboard's.
        PumpWindowMessages();
        FmtKeyRecord queued;
        const uint32_t key = FmtKeyFilterQueue(&queued, 0) != 0 ? queued.key : ClassicPromptKey();
        const uint16_t code = PreviewKeyCommand(key);
        if (code == 0 || code == kPreviewHelp) continue;
        const int result = PreviewCommand(code);
        if (result == kPreviewKeepWaiting) continue;
        // What slot 23 reports once the job's page loop has stopped.
        switch (result) {
            case kPreviewRestartPass:
            case kPreviewRestartPages:
            case kPreviewBackToSheet: s->pending = static_cast<int16_t>(result); break;
            case kPreviewPrevious: s->pending = kPreviewRestartPages; break;
            default: s->pending = 0; break;
        }
        return result;
    }
}

int PreviewFinish() {
    PreviewState* s = PreviewCurrent();
    if (s == nullptr) return 0;
    const int pending = s->pending;
    s->pending = 0;
    g.lastCommand = pending;
    if (pending == kPreviewRestartPass || pending == kPreviewRestartPages || pending == kPreviewBackToSheet) {
        return pending;
    }
    return 0;
}

void PreviewSlotsInstall() {
    GfxDeviceSelect(1, 0);
    GfxDeviceVector& v = GfxDevice();
    v.pageBegin = PreviewBeginPage;
    v.pageNext = PreviewEndPage;
    v.pageEnd = PreviewFinish;
}

void PreviewPageAdjust() {
    PreviewState* s = PreviewCurrent();
    if (s == nullptr || !MultiPage(s)) return;
    const int32_t last = PreviewLastPage();
    if (s->screenFirst > last) s->screenFirst = std::max(s->firstOutput, last - PreviewPagesPerScreen(s->mode) + 1);
    if (s->screenFirst < s->firstOutput) s->screenFirst = s->firstOutput;
}

void PreviewScreenDone() {
    PreviewState* s = PreviewCurrent();
    if (s == nullptr || !MultiPage(s)) return;
    // The slot drawn for a page that never came shows the desk again.
    int w = 0, h = 0;
    WindowSize(&w, &h);
    if (g.window != 0) {
        const RECT cell = CellOf(s, s->slot, w, h);
        DeviceOnWindow();
        FillRect(cell.left, cell.top, cell.right, cell.bottom, 255, 15, kDeskPattern);
    }
    s->screenComplete = true;
}

void PreviewFontMarksReset() {
    // The preview draws with the display's fonts, realised for each size
    // as the text asks: no marks to clear.
}

// ---- cursor, window and frame ----

void PrintCursorSet() {
    POINT pt{};
    GetCursorPos(&pt);
    const PreviewState* s = PreviewCurrent();
    HCURSOR cursor = 0;
    if (g.window != 0 && s != nullptr && WindowFromPoint(pt) == g.window) {
        if (HMODULE lib = GetModuleHandle("QZWHEAP.DLL")) {
            cursor = LoadCursor(lib, MAKEINTRESOURCE(s->mode == kPreviewZoomMost ? kCursorZoomOut : kCursorZoomIn));
        }
    }
    if (cursor == 0) cursor = LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW));
    SetCursor(cursor);
}

void PreviewFrameCallback(int which) {
    if (which != 2) return;
    PreviewState* s = PreviewCurrent();
    if (s == nullptr) return;
    if (s->closeRequested) {
        s->pending = 0;
        KeyQueuePush(kPreviewEscapeKey);
        return;
    }
    s->redrawRequested = true;
    if (!g.redrawQueued) QueueRedraw();
}

LRESULT PreviewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    PreviewState* s = PreviewCurrent();
    switch (message) {
        case WM_HSCROLL:
        case WM_VSCROLL: {
            if (s == nullptr) return 0;
            const int code = LOWORD(static_cast<uintptr_t>(wParam));
            if (code == SB_ENDSCROLL) {
                if (g_scrollMoved) {
                    g_scrollMoved = false;
                    QueueRedraw();
                }
                return 0;
            }
            // The thumb's position comes in the low word of lParam.
            const int position = LOWORD(static_cast<uintptr_t>(lParam));
            if (ScrollMessage(s, message == WM_VSCROLL, code, position)) g_scrollMoved = true;
            return 0;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:   // the second click of two quick ones counts as well
            if (s != nullptr) {
                Click(s, static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lParam))),
                      static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lParam))));
            }
            return 0;
        case WM_SETCURSOR:
            if (LOWORD(static_cast<uintptr_t>(lParam)) == HTCLIENT) {
                PrintCursorSet();
                return TRUE;
            }
            break;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(window, &ps);
            EndPaint(window, &ps);
            // What the window showed is gone: the pages are drawn anew.
            if (!g.laying) PreviewFrameCallback(2);
            return 0;
        }
        case WM_SIZE:
            if (!g.laying) PreviewFrameCallback(2);
            break;
        case WM_DESTROY:
            // The frame goes away under the preview: the job is asked to
            // stop, and nothing more is drawn into the window.
            if (s != nullptr) s->closeRequested = true;
            PreviewFrameCallback(2);
            if (g.dc != 0) ReleaseDC(window, g.dc);
            if (Paint().dc == g.dc) PaintContextRelease();
            g.dc = 0;
            g.window = 0;
            break;
        default:
            break;
    }
    return g.before != nullptr ? CallWindowProc(g.before, window, message, wParam, lParam)
                               : DefWindowProc(window, message, wParam, lParam);
}

int PreviewOpen() {
    // A job that follows one ended with -4 finds the frame still open.
    if (g.open) {
        if (g.window == 0) return 0;
        // The new block starts without bars; the window is made to agree.
        g.laying = true;
        ShowScrollBar(g.window, SB_BOTH, FALSE);
        g.laying = false;
        PreviewSlotsInstall();
        return 1;
    }
    if (g.hooks.enter == nullptr) return 0;
    const char* title = FmtText(kTextPreviewTitle);
    HWND window = g.hooks.enter(title != nullptr && *title != 0 ? title : nullptr);
    if (window == 0) return 0;
    g.window = window;
    g.before = SetWindowProc(window, PreviewWndProc);
    g.open = true;
    g.redrawQueued = false;
    // What the window showed before is covered by the first screen.
    g.laying = true;
    UpdateWindow(window);
    ValidateRect(window, nullptr);
    // The bars come as the view asks for them.
    ShowScrollBar(window, SB_BOTH, FALSE);
    g.laying = false;
    g.dc = GetDC(window);
    PreviewSlotsInstall();
    return 1;
}

void PreviewClose() {
    if (!g.open) return;
    if (g.window != 0 && IsWindow(g.window)) {
        ShowScrollBar(g.window, SB_BOTH, FALSE);
        SetWindowProc(g.window, g.before);
        if (g.dc != 0) ReleaseDC(g.window, g.dc);
    }
    if (Paint().dc == g.dc) PaintContextRelease();
    GfxDeviceSelect(1, 0);
    g.dc = 0;
    g.window = 0;
    g.before = nullptr;
    g.open = false;
    if (g.hooks.leave != nullptr) g.hooks.leave();
}

bool PreviewIsOpen() { return g.open; }
HWND PreviewWindow() { return g.window; }
int PreviewLastCommand() { return g.lastCommand; }
void PreviewLastCommandSet(int command) { g.lastCommand = command; }

void PreviewFrameHooksSet(const PreviewFrameHooks& hooks) { g.hooks = hooks; }
PreviewFrameHooks& PreviewFrameHooksGet() { return g.hooks; }
