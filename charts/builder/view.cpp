/*
 * Runs the full-window chart view on top of hooks the frame supplies, and measures chart texts as
 * fractions of that view. All of it works on one global state, g, which holds the hooks, the area,
 * the font being measured and the scales. ChartViewBegin opens the window and ChartViewEnd closes
 * it; in between, ChartViewBuildBegin and ChartViewBuildEnd bracket a build and swap its display
 * scales in and out. Before a text is measured, the area and then the font and direction must be
 * set, because widths are divided by the run derived from them. ChartTrackKey keeps messages
 * moving while the picture waits for a key.
 */
#include "charts/builder/view.h"

#include <algorithm>
#include <cstring>

#include "charts/render/geometry.h"
#include "core/app/mainloop.h"
#include "core/text/tmbcs.h"
#include "frame/keys/dispatch.h"
#include "frame/keys/keycodes.h"
#include "frame/keys/translate.h"
#include "display/fonts.h"
#include "display/layer/fmtmodule.h"
#include "model/attrs/fonttable.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

namespace {

// The longest text, in bytes, that is measured. It sizes the buffers of MeasureWithFontLayer, and
// longer texts are cut to it.
constexpr int kMaxMeasured = 512;
constexpr int kTextViewTitle = 3451;

// The graphic the view shows: the current chart (type 0) over no range.
struct ViewGraphic {
    uint8_t type = 0;
    bool rangeEmpty = true;
};

struct ViewState {
    ChartViewFrameHooks frame;
    ChartTextMeasureFn measure = nullptr;
    bool open = false;
    // Owned here: ChartViewBegin allocates it, and ChartViewEnd and ChartViewReset delete it.
    ViewGraphic* graphic = nullptr;
    uint16_t areaW = 640, areaH = 400;        // ChartViewArea
    uint16_t defaultW = 640, defaultH = 400;  // the area without a view
    // Derived from the area by RunAndCross. A change of areaW or areaH alone does not reach them
    // until RunAndCross is called again.
    uint16_t run = 640, cross = 400;
    uint16_t font = 0;
    uint8_t mode = 0;
    // Set by a repaint and cleared by the next redraw, so that one redraw is skipped while a new
    // build is due.
    bool redrawFlag = false;
    uint16_t scaleH = 0, scaleV = 0;
    // There is room for one saved pair, so builds cannot be nested.
    uint16_t savedScaleH = 0, savedScaleV = 0;
    bool drawing = false;
    void (*windowUpdate)() = nullptr;
    void (*windowRedraw)() = nullptr;
};

ViewState g;

void ViewRepaint();
void ViewRedraw();
void ViewClose() {}

// The screen's resolution in pixels per inch.
int ScreenResolution(int index) {
    HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    int r = ic != 0 ? GetDeviceCaps(ic, index) : 0;
    if (ic != 0) DeleteDC(ic);
    return r > 0 ? r : 96;
}

// The outputs are written only on success; a missing font layer, font entry, font handle or device
// context gives false.
bool MeasureWithFontLayer(uint16_t font, const char* text, int length, int* width, int* height) {
    if (FmtLayerCurrent() == nullptr || FmtFontEntry(font) == nullptr) return false;
    const int per100Points = ChartViewScreenScaleV();
    HFONT f = FmtFontRealise(font, 0, 0, per100Points);
    if (f == 0) return false;
    HDC dc = CreateCompatibleDC(0);
    if (dc == 0) return false;
    HGDIOBJ old = SelectObject(dc, f);
    // Texts are measured as the device draws them: in the Windows set.
    char source[kMaxMeasured + 1], host[kMaxMeasured + 1];
    length = std::clamp(length, 0, kMaxMeasured);
    // The caller's text need not end at length, so the part to measure is copied and terminated
    // before conversion.
    std::memcpy(source, text, static_cast<size_t>(length));
    source[length] = 0;
    TmbcsToHost(source, host, sizeof host);
    SIZE s{};
    // The converted text may have another byte count than the source, so its own length is used.
    bool ok = GetTextExtentPoint(dc, host, static_cast<int>(std::strlen(host)), &s) != 0;
    if (length == 0) {
        // An empty text is as high as the font and takes no width.
        SIZE zero{};
        ok = GetTextExtentPoint(dc, "0", 1, &zero) != 0;
        s = SIZE{0, zero.cy};
    }
    // The old font goes back in before the context is deleted, so the realised font is no longer
    // selected anywhere here.
    SelectObject(dc, old);
    DeleteDC(dc);
    if (!ok) return false;
    *width = s.cx;
    *height = s.cy;
    return true;
}

bool Measure(uint16_t font, const char* text, int length, int* width, int* height) {
    ChartTextMeasureFn fn = g.measure != nullptr ? g.measure : MeasureWithFontLayer;
    return fn(font, text, length, width, height);
}

// A device length as a fraction in 1/65536 of a reach: the ratio x 4096,
// rounded, shifted left by 4; at least 1. -1 when it reaches the reach.
int32_t Fraction(int length, int reach) {
    if (reach <= 0 || length >= reach) return -1;
    // The product is taken in 64 bits. For 8 pixels in a run of 640: (8 * 4096 + 320) / 640 = 51,
    // and 51 * 16 = 816. A length of 0 would give 0 and is raised to 1.
    int32_t f = static_cast<int32_t>((static_cast<int64_t>(length) * 4096 + reach / 2) / reach) << 4;
    return std::max<int32_t>(f, 1);
}

// For an area of 640 by 400, horizontal text has run 640 and cross 400; vertical text has them
// swapped.
void RunAndCross(bool vertical) {
    g.run = vertical ? g.areaH : g.areaW;
    g.cross = vertical ? g.areaW : g.areaH;
}

void ViewRepaint() {
    g.redrawFlag = true;
}

void ViewRedraw() {
    if (g.redrawFlag) g.redrawFlag = false;
}

}  // namespace

void ChartViewFrameHooksSet(const ChartViewFrameHooks& hooks) { g.frame = hooks; }
const ChartViewFrameHooks& ChartViewFrameHooksGet() { return g.frame; }

void ChartViewWindowRoutinesSet(void (*update)(), void (*redraw)()) {
    g.windowUpdate = update;
    g.windowRedraw = redraw;
}

namespace {

void RepaintCallback() {
    // The flag is set before the window's update runs, so ChartViewRedrawPending already answers
    // true inside it.
    ViewRepaint();
    if (g.windowUpdate != nullptr) g.windowUpdate();
}

void RedrawCallback() {
    // A redraw that follows a repaint just uses up the flag, because the old list would show an
    // outdated picture. The next redraw plays the list.
    if (g.redrawFlag) {
        ViewRedraw();
        return;
    }
    if (g.windowRedraw != nullptr) g.windowRedraw();
}

}  // namespace

// Only the first call with first = 1 opens the window; later calls just reset the graphic. If the
// open hook is missing or fails, nothing is marked open and -1 is returned.
int ChartViewBegin(int first) {
    if (first == 1 && !g.open) {
        ChartGraphViewRecord record;
        const char* title = FmtText(kTextViewTitle);
        record.title = title != nullptr && *title != 0 ? title : nullptr;
        record.repaint = RepaintCallback;
        record.redraw = RedrawCallback;
        record.close = ViewClose;
        record.flags[2] = 1;
        record.flags[3] = 1;
        // The record is local to this block, so the hook must take what it needs from it before it
        // returns.
        if (g.frame.open == nullptr || g.frame.open(&record) != 0) return -1;
        g.open = true;
        g.redrawFlag = false;
        SetCursor(LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW)));
        // A failed allocation leaves null, which the check below turns into -1. The window is open
        // by then and stays so until ChartViewEnd(1).
        if (g.graphic == nullptr) g.graphic = new (std::nothrow) ViewGraphic;
    }
    if (g.graphic == nullptr) return -1;
    g.graphic->type = 0;
    g.graphic->rangeEmpty = true;
    return 0;
}

void ChartViewEnd(int last) {
    if (last != 1) return;
    // The view still counts as open while the hook runs, so ChartViewWindow keeps answering during
    // the close.
    if (g.open && g.frame.close != nullptr) g.frame.close();
    g.open = false;
    g.redrawFlag = false;
    delete g.graphic;
    g.graphic = nullptr;
}

bool ChartViewIsOpen() { return g.open; }

HWND ChartViewWindow() { return g.open && g.frame.window != nullptr ? g.frame.window() : 0; }

bool ChartViewWindowSize(uint16_t* width, uint16_t* height) {
    HWND w = ChartViewWindow();
    RECT r{};
    // On false the outputs are left alone. ChartViewAreaSet relies on that to keep its default
    // size.
    if (w == 0 || !IsWindow(w)) return false;
    GetClientRect(w, &r);
    *width = static_cast<uint16_t>(std::clamp<long>(r.right - r.left, 1, 32767));
    *height = static_cast<uint16_t>(std::clamp<long>(r.bottom - r.top, 1, 32767));
    return true;
}

bool ChartViewRedrawPending() { return g.redrawFlag; }

// Without a window the area stays as it was. The scales in force are saved before the screen's
// replace them, and ChartViewBuildEnd puts them back.
void ChartViewBuildBegin() {
    uint16_t w = 0, h = 0;
    if (ChartViewWindowSize(&w, &h)) {
        g.areaW = w;
        g.areaH = h;
    }
    g.drawing = true;
    g.savedScaleH = g.scaleH;
    g.savedScaleV = g.scaleV;
    g.scaleH = ChartViewScreenScaleH();
    g.scaleV = ChartViewScreenScaleV();
}

uint16_t ChartViewScreenScaleH() {
    // At 96 pixels per inch this is 100 * 96 / 1000 = 9.6, rounded to 10.
    return static_cast<uint16_t>(IntMulDivRound(100, ScreenResolution(LOGPIXELSX), 1000));
}
uint16_t ChartViewScreenScaleV() {
    // At 96 pixels per inch this is 100 * 96 / 72 = 133.3, rounded to 133: the pixels in 100
    // points.
    return static_cast<uint16_t>(IntMulDivRound(100, ScreenResolution(LOGPIXELSY), 72));
}

void ChartViewBuildEnd() {
    // Without a build under way there is nothing saved to restore, so a second call changes
    // nothing.
    if (!g.drawing) return;
    g.scaleH = g.savedScaleH;
    g.scaleV = g.savedScaleV;
    g.drawing = false;
}

uint16_t ChartViewScaleH() { return g.scaleH; }
uint16_t ChartViewScaleV() { return g.scaleV; }

void ChartViewAreaSet(ChartBuildRequest* request) {
    if (request == nullptr || request->target == nullptr) return;
    ChartOutputTarget& t = *request->target;
    g.mode = t.kind == 0 ? 0 : 1;
    uint16_t w = g.defaultW, h = g.defaultH;
    if (g.mode == 0) {
        // The answer is not needed: without a window, w and h still hold the defaults.
        ChartViewWindowSize(&w, &h);
    } else {
        // Extents include both ends, so 0 to 639 is 640 wide. Reversed extents give 1 and not a
        // size of 0 or less.
        w = static_cast<uint16_t>(std::max(1, t.ext1High - t.ext1Low + 1));
        h = static_cast<uint16_t>(std::max(1, t.ext2High - t.ext2Low + 1));
    }
    g.areaW = w;
    g.areaH = h;
    t.ext1Low = 0;
    t.ext1High = static_cast<uint16_t>(w - 1);
    t.ext2Low = 0;
    t.ext2High = static_cast<uint16_t>(h - 1);
    RunAndCross(false);
}

uint16_t ChartViewAreaWidth() { return g.areaW; }
uint16_t ChartViewAreaHeight() { return g.areaH; }

void ChartViewTextArea(const ChartBuildRequest* request, uint16_t font, bool vertical) {
    if (request != nullptr && request->target != nullptr) {
        const ChartOutputTarget& t = *request->target;
        g.areaW = static_cast<uint16_t>(std::max(1, t.ext1High - t.ext1Low + 1));
        g.areaH = static_cast<uint16_t>(std::max(1, t.ext2High - t.ext2Low + 1));
    }
    // This comes after the area is set, since it derives run and cross from it.
    ChartViewFontSet(font, vertical);
}

void ChartViewFontSet(uint16_t font, bool vertical) {
    g.font = font;
    RunAndCross(vertical);
}

// With a "0" of 8 by 16 pixels in an area of 640 by 400 the answers are 816 and 2624. The outputs
// are written only when 0 is returned.
int ChartTextCellSize(uint16_t font, uint32_t* width, uint32_t* height) {
    int w = 0, h = 0;
    if (!Measure(font, "0", 1, &w, &h)) return 1;
    int32_t fw = Fraction(w, g.run), fh = Fraction(h, g.cross);
    if (fw < 0 || fh < 0) return -1;
    *width = static_cast<uint32_t>(fw);
    *height = static_cast<uint32_t>(fh);
    return 0;
}

int32_t ChartTextWidth(int length, const char* text) {
    length = std::clamp(length, 0, kMaxMeasured);
    if (text == nullptr) length = 0;
    int w = 0, h = 0;
    if (!Measure(g.font, text != nullptr ? text : "", length, &w, &h)) return 1;
    return Fraction(w, g.run);
}

// The length is halved towards the longest part that fits. With 8 pixels a character, 10
// characters and a limit of 30, it tries 5, 2, 3 and 4, and ends with 3 characters, 24 pixels
// wide. When nothing fits, *count is 0 and the answer is 1.
int32_t ChartTextFit(int length, const char* text, uint32_t size, int* count) {
    *count = 0;
    length = std::clamp(length, 0, kMaxMeasured);
    if (text == nullptr) length = 0;
    int w = 0, h = 0;
    // Measuring "0" only tests that measuring works at all, so the results inside the loop need no
    // check.
    if (size == 0 || !Measure(g.font, "0", 1, &w, &h)) return 1;
    // Turns the size back into pixels, the reverse of Fraction: 816 in a run of 640 gives (51 *
    // 640 + 2048) / 4096 = 8. The comparison below is strict, so a text of exactly 8 pixels does
    // not fit.
    const int64_t limit = ((static_cast<int64_t>(size / 16) * g.run) + 2048) / 4096;
    // Widths grow with the length: the longest part below the limit is
    // found by halving.
    int lo = 0, hi = length;
    int width = 0;
    while (lo < hi) {
        // Rounded up, so that mid is above lo. Rounded down, lo = 0 and hi = 1 would try 0 over
        // and over without an end.
        int mid = (lo + hi + 1) / 2;
        Measure(g.font, text, mid, &w, &h);
        if (w < limit) {
            lo = mid;
            width = w;
        } else {
            hi = mid - 1;
        }
    }
    *count = lo;
    if (lo == 0) width = 0;
    return Fraction(width, g.run);
}

void ChartTextMeasureSet(ChartTextMeasureFn measure) { g.measure = measure; }

// Sets the current area and the one used without a window alike, at least 1 each way so that
// nothing is divided by 0.
void ChartViewAreaSetSize(uint16_t width, uint16_t height) {
    g.defaultW = g.areaW = std::max<uint16_t>(width, 1);
    g.defaultH = g.areaH = std::max<uint16_t>(height, 1);
    RunAndCross(false);
}

uint16_t ChartTrackKey() {
    // The picture stays up while the tasks that build and play it run:
    // every message but the keys is handled as the main loop would.
    for (;;) {
        // Keys already translated are taken before new messages. A read that yields 0 falls
        // through to the message queue.
        if (KeyPendingTest() != 0) {
            KeyEvent key = KeyQueueRead(nullptr);
            if (key != 0) {
                // The key's character is the view's too: it types nothing
                // into the sheet the view gives back.
                MSG ch;
                while (PeekMessage(&ch, 0, WM_CHAR, WM_CHAR, PM_REMOVE)) {
                }
                KeyFlushPending();
                return static_cast<uint16_t>(key);
            }
        }
        MSG msg;
        if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // The quit message has been removed from the queue here, so it is posted again for
                // the main loop to find, and the view ends as if Escape was pressed.
                PostQuitMessage(static_cast<int>(msg.wParam));
                return static_cast<uint16_t>(kKeyEscape);
            }
            TranslateMessage(&msg);
            if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN || msg.message == WM_CHAR ||
                msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP) {
                // Key messages go to the translator and not to a window; the key they produce is
                // picked up at the top of the next turn.
                KeyMsgTranslate(static_cast<uint16_t>(msg.message), static_cast<uint16_t>(msg.wParam),
                                static_cast<uint32_t>(msg.lParam), 0);
                continue;
            }
            DispatchMessage(&msg);
            continue;
        }
        // Reached only when the queue is empty, so waiting messages are handled before the loop
        // gives up or waits.
        if (AppLoopExit != 0) return static_cast<uint16_t>(kKeyEscape);
        MainLoopWait();
    }
}

void ChartViewReset() {
    ChartViewFrameHooks frame = g.frame;
    void (*update)() = g.windowUpdate;
    void (*redraw)() = g.windowRedraw;
    // The graphic is deleted before g is replaced, which would otherwise lose the pointer. The
    // hooks and window routines are carried over, while a measuring routine set by a test is
    // dropped.
    delete g.graphic;
    g = ViewState{};
    g.frame = frame;
    g.windowUpdate = update;
    g.windowRedraw = redraw;
}
