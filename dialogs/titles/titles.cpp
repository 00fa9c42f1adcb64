// The title-bar record: metrics read once, the two stored texts and the text
// on show.
#include "dialogs/titles/titles.h"

#include <cstring>

#include "core/text/tmbcs.h"
#include "dialogs/menus/menus.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

namespace {

// Shows short texts in the frame's caption and keeps one shared record of what is stored and what
// is on show. TitleBarAttach resets that record and reads the metrics TitleBarArea computes with,
// so it comes first. TitleBarSetText converts a text into one of the record's own buffers and
// hands it to TitleBarShow, which resolves null to a stored text, tries the window title and
// otherwise paints into the window DC. The pointers in stored and onShow refer to the record's
// buffers or are null.
struct TitleBar {
    HWND frame = 0;
    int buttonWidth = 0, frameX = 0, frameY = 0, borderX = 0, borderY = 0, caption = 0, restoreWidth = 0;
    int width = 0;
    const char* onShow = nullptr;
    const char* stored[2] = {};
    char buffer[2][kTitleTextMax + 4] = {};
    char transient[kTitleTextMax + 4] = {};
    char shown[kTitleTextMax + 4] = {};   // a caller's text kept while it shows
};

TitleBar g;

}  // namespace

void TitleBarAttach(HWND frame) {
    g = TitleBar{};
    g.frame = frame;
    g.buttonWidth = GetSystemMetrics(SM_CXSIZE);
    g.frameX = GetSystemMetrics(SM_CXFRAME);
    g.frameY = GetSystemMetrics(SM_CYFRAME);
    g.borderX = GetSystemMetrics(SM_CXBORDER);
    g.borderY = GetSystemMetrics(SM_CYBORDER);
    g.caption = GetSystemMetrics(SM_CYCAPTION);
    g.restoreWidth = g.buttonWidth;
}

// With width 640, frameX 4, borderX 1 and both button widths 18, left is 4 + 1 + 18 = 23 and right
// is 640 - 8 - 54 - 4 = 574, which leaves room for the buttons at both ends.
void TitleBarArea(int width, RECT* area) {
    area->left = g.frameX + g.borderX + g.buttonWidth;
    area->top = g.frameY;
    area->right = width - 8 * g.borderX - 3 * g.restoreWidth - g.frameX;
    area->bottom = area->top + g.caption - 2 * g.borderY;
}

int TitleBarShow(const char* text) {
    if (text == nullptr) {
        text = g.stored[1] != nullptr ? g.stored[1] : g.stored[0];
    }
    // The caption is drawn again long after the caller's text (a menu
    // item's prompt in a local buffer) has gone, so a text of the caller's
    // own is kept here.
    if (text != nullptr && text != g.buffer[0] && text != g.buffer[1] && text != g.transient && text != g.shown) {
        // A text of 80 bytes or more fills the count without a terminator, so the next line sets
        // one.
        std::strncpy(g.shown, text, kTitleTextMax);
        g.shown[kTitleTextMax] = '\0';
        text = g.shown;
    }
    if (g.frame == 0 || !IsWindow(g.frame)) {
        g.onShow = text;
        return 0;
    }
    // A frame whose caption the window manager draws shows the text as its
    // window's title.
    if (UserShowCaptionText(g.frame, text) != FALSE) {
        g.onShow = text;
        return 0;
    }
    if (text == nullptr) {
        if (g.onShow != nullptr) {
            // Cleared before the call because SetWindowPos sends messages to the frame before it
            // returns, and a handler asking for the text on show must get null.
            g.onShow = nullptr;
            SetWindowPos(g.frame, 0, 0, 0, 0, 0,
                         SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        }
        return 0;
    }
    HDC dc = GetWindowDC(g.frame);
    if (dc == 0) {
        return 0;
    }
    RECT window{};
    GetWindowRect(g.frame, &window);
    g.width = window.right - window.left;
    RECT area{};
    TitleBarArea(g.width, &area);
    // Clipping keeps a long text off the caption buttons.
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    g.onShow = text;
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)));
    TextOut(dc, area.left + 8, area.top + 1, text, static_cast<int>(std::strlen(text)));
    ReleaseDC(g.frame, dc);
    return 0;
}

int TitleBarSetText(uint16_t flags, const char* text, int keep) {
    int slot = (flags & kTitleSecond) != 0 ? 1 : 0;
    if ((flags & kTitleSet) != 0 && text != nullptr) {
        if (keep != 0) {
            TmbcsToHost(text, g.buffer[slot], kTitleTextMax);
            g.stored[slot] = g.buffer[slot];
            return TitleBarShow(g.buffer[slot]);
        }
        TmbcsToHost(text, g.transient, kTitleTextMax);
        return TitleBarShow(g.transient);
    }
    // With keep 0 the stored text stays, so the call takes a passing text down and falls back to
    // the stored one.
    if (keep != 0) {
        g.stored[slot] = nullptr;
    }
    return TitleBarShow(nullptr);
}

int TitleBarTextActive() {
    if ((MenuQuickTracking() & 1) != 0) {
        return 0;
    }
    return g.stored[0] != nullptr || g.stored[1] != nullptr || g.onShow != nullptr ? 1 : 0;
}

const char* TitleBarOnShow() { return g.onShow; }
