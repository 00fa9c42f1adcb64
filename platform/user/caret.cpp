// The caret: one per desktop, owned by the window that created it last.
// It is a record of place, size and show count; the owner draws it while it
// is shown (the edit control puts it into its own painting), so that it
// never fights with a window's painting over inverted pixels.
#include "platform/user/internal.h"

namespace user {

namespace {

struct Caret {
    HWND owner = 0;
    int width = 0;
    int height = 0;
    POINT pos{};
    int shown = 0;  // ShowCaret calls less HideCaret calls; visible above 0
    UINT blink = 530;
};

Caret& C() {
    static Caret caret;
    return caret;
}

void Redraw() {
    Caret& c = C();
    if (c.owner != 0 && W(c.owner) != nullptr) {
        RECT r{c.pos.x, c.pos.y, c.pos.x + c.width, c.pos.y + c.height};
        InvalidateRect(c.owner, &r, FALSE);
    }
}

}  // namespace

}  // namespace user

using namespace user;

BOOL CreateCaret(HWND hwnd, HBITMAP, int width, int height) {
    if (W(hwnd) == nullptr) {
        return FALSE;
    }
    DestroyCaret();
    Caret& c = C();
    c.owner = hwnd;
    c.width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
    c.height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
    c.pos = POINT{0, 0};
    c.shown = 0;
    return TRUE;
}

BOOL DestroyCaret() {
    Caret& c = C();
    if (c.owner == 0) {
        return FALSE;
    }
    if (c.shown > 0) {
        Redraw();
    }
    UINT blink = c.blink;
    c = Caret{};
    c.blink = blink;
    return TRUE;
}

void SetCaretPos(int x, int y) {
    Caret& c = C();
    if (c.owner == 0 || (c.pos.x == x && c.pos.y == y)) {
        return;
    }
    if (c.shown > 0) {
        Redraw();
    }
    c.pos = POINT{x, y};
    if (c.shown > 0) {
        Redraw();
    }
}

void GetCaretPos(POINT* pt) {
    if (pt != nullptr) {
        *pt = C().pos;
    }
}

void ShowCaret(HWND hwnd) {
    Caret& c = C();
    if (c.owner == 0 || (hwnd != 0 && hwnd != c.owner)) {
        return;
    }
    if (++c.shown == 1) {
        Redraw();
    }
}

void HideCaret(HWND hwnd) {
    Caret& c = C();
    if (c.owner == 0 || (hwnd != 0 && hwnd != c.owner)) {
        return;
    }
    if (c.shown-- == 1) {
        Redraw();
    }
}

void SetCaretBlinkTime(UINT ms) { C().blink = ms; }
UINT GetCaretBlinkTime() { return C().blink; }

HWND UserCaretOwner() {
    Caret& c = C();
    if (c.owner != 0 && W(c.owner) == nullptr) {
        c = Caret{};
    }
    return c.owner;
}

BOOL UserCaretVisible() { return UserCaretOwner() != 0 && C().shown > 0 ? TRUE : FALSE; }
