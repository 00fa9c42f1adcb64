// Metrics, colours and the non-client area: frame, caption, system-menu
// box, minimise and maximise buttons, menu bar and scroll bars.
#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/screen/screen.h"
#include "platform/user/internal.h"

namespace {

// Works out where a window's frame, caption, menu bar, scroll bars and client area lie, tells
// which part holds a given point, and draws those parts. Sizes come from the metrics switch and
// colours from one table shared by the whole program, which SetSysColors can change at run time.
// RecalcClient stores the client rectangle in screen coordinates; HitTest and PaintNonClient then
// read it, so it must run after a window's size or style changes. Both also build on CaptionRect
// and MenuBarRect and repeat the same button arithmetic, so a change to the layout has to be made
// in both to keep clicks on the drawn buttons.
COLORREF g_colors[21] = {
    RGB(192, 192, 192),  // scroll bar
    RGB(192, 192, 192),  // desktop
    RGB(0, 0, 128),      // active caption
    RGB(255, 255, 255),  // inactive caption
    RGB(255, 255, 255),  // menu
    RGB(255, 255, 255),  // window
    RGB(0, 0, 0),        // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(255, 255, 255),  // caption text
    RGB(192, 192, 192),  // active border
    RGB(192, 192, 192),  // inactive border
    RGB(255, 255, 255),  // application workspace
    RGB(0, 0, 128),      // highlight
    RGB(255, 255, 255),  // highlighted text
    RGB(192, 192, 192),  // button face
    RGB(128, 128, 128),  // button shadow
    RGB(128, 128, 128),  // grey text
    RGB(0, 0, 0),        // button text
    RGB(0, 0, 0),        // inactive caption text
    RGB(255, 255, 255),  // button highlight
};

}  // namespace

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN: return ScreenWidth();
        case SM_CYSCREEN: return ScreenHeight();
        case SM_CXVSCROLL: return 17;
        case SM_CYHSCROLL: return 17;
        case SM_CYCAPTION: return 20;
        case SM_CXBORDER: return 1;
        case SM_CYBORDER: return 1;
        case SM_CXDLGFRAME: return 4;
        case SM_CYDLGFRAME: return 4;
        case SM_CYVTHUMB: return 17;
        case SM_CXHTHUMB: return 17;
        case SM_CXICON: return 32;
        case SM_CYICON: return 32;
        case SM_CXCURSOR: return 32;
        case SM_CYCURSOR: return 32;
        case SM_CYMENU: return 18;
        case SM_CXFULLSCREEN: return ScreenWidth();
        // The 19 equals SM_CYCAPTION less SM_CYBORDER, the height that the layout code below takes
        // for a caption.
        case SM_CYFULLSCREEN: return ScreenHeight() - 19;
        case SM_CYKANJIWINDOW: return 0;
        case SM_MOUSEPRESENT: return 1;
        case SM_CYVSCROLL: return 17;
        case SM_CXHSCROLL: return 17;
        case SM_DEBUG: return 0;
        case SM_SWAPBUTTON: return 0;
        case SM_CXMIN: return 100;
        case SM_CYMIN: return 27;
        case SM_CXSIZE: return 18;
        case SM_CYSIZE: return 18;
        case SM_CXFRAME: return 4;
        case SM_CYFRAME: return 4;
        case SM_CXMINTRACK: return 100;
        case SM_CYMINTRACK: return 27;
        case SM_CXDOUBLECLK: return 4;
        case SM_CYDOUBLECLK: return 4;
        case SM_CXICONSPACING: return 64;
        case SM_CYICONSPACING: return 64;
        case SM_MENUDROPALIGNMENT: return 0;
        case SM_PENWINDOWS: return 0;
        case SM_DBCSENABLED: return 0;
        // An unknown index gives 0, which a caller cannot tell from a metric whose real value is
        // 0.
        default: return 0;
    }
}

COLORREF GetSysColor(int index) {
    // COLOR_BTNHIGHLIGHT is index 20, the last of the 21 entries, so the bound has to move with
    // the table. An index outside it gives 0, the same value as black.
    if (index < 0 || index > COLOR_BTNHIGHLIGHT) {
        return 0;
    }
    return g_colors[index];
}

void SetSysColors(int count, const int* indexes, const COLORREF* colors) {
    if (indexes == nullptr || colors == nullptr) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        // A bad index is skipped and the remaining pairs are still applied.
        if (indexes[i] >= 0 && indexes[i] <= COLOR_BTNHIGHLIGHT) {
            // Keeps the three colour bytes and drops the top one, so 0x020000FF is stored as
            // 0x000000FF, plain red.
            g_colors[indexes[i]] = colors[i] & 0x00FFFFFF;
        }
    }
    // The table is complete before this point, so a handler that calls GetSysColor gets the new
    // colours. The loop runs over a local list of handles, which stays intact if a handler creates
    // or destroys windows.
    std::vector<HWND> tops = user::TopLevelWindows();
    for (HWND h : tops) {
        SendMessage(h, WM_SYSCOLORCHANGE, 0, 0);
    }
    // Marks the windows for repainting without drawing here; the frames and client areas are
    // painted later with the new table.
    user::InvalidateDesktopRect(RECT{0, 0, ScreenWidth(), ScreenHeight()});
}

namespace user {

// A COLORREF has red in its low byte, while the result has red in bits 16 to 23. RGB(0, 0, 128) is
// 0x00800000 as a COLORREF and comes out as 0x00000080.
uint32_t Pixel(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be set; a plain non-zero
// test would give a caption to a window that has just a border.
bool HasCaption(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }

// The first matching style wins: 4 pixels for a sizing frame, then 4 for a dialog frame, then 1
// for a border, else 0.
int FrameWidth(DWORD style, DWORD exStyle) {
    if ((style & WS_THICKFRAME) != 0) {
        return GetSystemMetrics(SM_CXFRAME);
    }
    // The style test is true for WS_DLGFRAME without WS_BORDER. A captioned window has both bits,
    // so without the other frame styles it goes on to the 1-pixel border below.
    if ((exStyle & WS_EX_DLGMODALFRAME) != 0 || (style & WS_CAPTION) == WS_DLGFRAME) {
        return GetSystemMetrics(SM_CXDLGFRAME);
    }
    if ((style & WS_BORDER) != 0) {
        return GetSystemMetrics(SM_CXBORDER);
    }
    return 0;
}

// Child windows are ruled out whatever their menu field holds, because Win32 passes a child's
// control id in the menu parameter. Null is accepted and gives false.
bool HasMenuBar(const Window* w) {
    // The bound window keeps its layout while the Linux window is minimised.
    return w != nullptr && (w->style & WS_CHILD) == 0 && w->menu != 0 &&
           ((w->style & WS_MINIMIZE) == 0 || IsBound(w));
}

RECT CaptionRect(const Window* w) {
    if (!NcHasCaption(w) || (w->style & WS_MINIMIZE) != 0) {
        return RECT{};
    }
    int f = NcFrameWidth(w);
    int h = GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYBORDER);
    return RECT{w->window.left + f, w->window.top + f, w->window.right - f, w->window.top + f + h - 1};
}

RECT MenuBarRect(const Window* w) {
    if (!HasMenuBar(w)) {
        return RECT{};
    }
    int f = NcFrameWidth(w);
    int top = w->window.top + f;
    if (NcHasCaption(w)) {
        top += GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYBORDER);
    }
    // Uses the row count cached by RecalcClient and measures again when that is 0. Continuing from
    // a top of 123, one row gives 123 to 141; the separator line is row 141, and DefaultClient
    // adds 1 for it, so the client starts at 142.
    int rows = w->menuRows > 0 ? w->menuRows : MenuBarRows(w, w->window.right - w->window.left);
    return RECT{w->window.left + f, top, w->window.right - f, top + rows * GetSystemMetrics(SM_CYMENU)};
}

// The client area the default handling of WM_NCCALCSIZE gives.
RECT DefaultClient(const Window* w, const RECT& win) {
    if ((w->style & WS_MINIMIZE) != 0 && !IsBound(w)) {
        // A minimised window gets a client area of zero size at its top left corner.
        return RECT{win.left, win.top, win.left, win.top};
    }
    RECT r = win;
    int f = NcFrameWidth(w);
    r.left += f;
    r.right -= f;
    r.top += f;
    r.bottom -= f;
    if (NcHasCaption(w)) {
        r.top += GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYBORDER);
    }
    if (HasMenuBar(w)) {
        r.top += MenuBarRows(w, win.right - win.left) * GetSystemMetrics(SM_CYMENU) + 1;
    }
    if ((w->style & WS_VSCROLL) != 0) {
        // The bar is 17 pixels wide but shares one border line with its neighbour, so it takes 16
        // from the client area.
        r.right -= GetSystemMetrics(SM_CXVSCROLL) - GetSystemMetrics(SM_CXBORDER);
    }
    if ((w->style & WS_HSCROLL) != 0) {
        r.bottom -= GetSystemMetrics(SM_CYHSCROLL) - GetSystemMetrics(SM_CYBORDER);
    }
    // A window smaller than its own frame would end up with its edges crossed. At a width of 6 and
    // a frame of 4, left is 4 and right is 2, so right is raised to 4 and the client is empty.
    if (r.right < r.left) {
        r.right = r.left;
    }
    if (r.bottom < r.top) {
        r.bottom = r.top;
    }
    return r;
}

void RecalcClient(Window* w) {
    Window* p = W(w->parent);
    // Stored before the message below is sent, so that MenuBarRect already sees the row count for
    // the new width if a handler leads to it.
    w->menuRows = HasMenuBar(w) ? MenuBarRows(w, w->window.right - w->window.left) : 0;
    // Without a parent, or before creation is finished, no message is sent: the default layout is
    // taken and children are left where they are.
    if (p == nullptr || !w->created) {
        w->client = DefaultClient(w, w->window);
        return;
    }
    int ox = p->client.left;
    int oy = p->client.top;
    // WM_NCCALCSIZE carries the rectangle in the parent's client coordinates. A window at 110 in a
    // parent whose client starts at 100 is sent as 10, and the same offset is added back
    // afterwards.
    RECT r = Offset(w->window, -ox, -oy);
    HWND hwnd = w->hwnd;
    SendMessage(hwnd, WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&r));
    // The handler may have destroyed the window, so the pointer is looked up again from the
    // handle. The parent's origin was copied to ox and oy for the same reason: p is not used after
    // the message.
    w = W(hwnd);
    if (w == nullptr) {
        return;
    }
    RECT nc = Offset(r, ox, oy);
    // The shift has to be taken before w->client is overwritten. If client.left goes from 104 to
    // 120, dx is 16 and the children move 16 to the right.
    int dx = nc.left - w->client.left;
    int dy = nc.top - w->client.top;
    w->client = nc;
    // Children keep their place relative to the client area.
    for (HWND c : w->children) {
        if (Window* cw = W(c)) {
            OffsetTree(cw, dx, dy);
        }
    }
}

// Takes screen coordinates. The order of the tests decides overlaps: client area first, then the
// frame, caption, menu bar and scroll bars.
int HitTest(const Window* w, int x, int y) {
    if (!Contains(w->window, x, y)) {
        return HTNOWHERE;
    }
    if ((w->style & WS_MINIMIZE) != 0 && !IsBound(w)) {
        return HTCAPTION;
    }
    if (Contains(w->client, x, y)) {
        return HTCLIENT;
    }
    int f = NcFrameWidth(w);
    const RECT& r = w->window;
    if ((w->style & WS_THICKFRAME) != 0 && (w->style & WS_MAXIMIZE) == 0 && f > 0) {
        // A corner reaches 18 pixels along the edges although the frame is just 4 thick. In a
        // window at 0, 0 the point (10, 2) is HTTOPLEFT, while (30, 2) is HTTOP.
        int corner = GetSystemMetrics(SM_CXSIZE);
        bool left = x < r.left + f;
        bool right = x >= r.right - f;
        bool top = y < r.top + f;
        bool bottom = y >= r.bottom - f;
        if (left || right || top || bottom) {
            bool nearLeft = x < r.left + corner;
            bool nearRight = x >= r.right - corner;
            bool nearTop = y < r.top + corner;
            bool nearBottom = y >= r.bottom - corner;
            // Corners must be tested before the plain sides, since a point in a corner also
            // satisfies left, right, top or bottom.
            if ((top && nearLeft) || (left && nearTop)) return HTTOPLEFT;
            if ((top && nearRight) || (right && nearTop)) return HTTOPRIGHT;
            if ((bottom && nearLeft) || (left && nearBottom)) return HTBOTTOMLEFT;
            if ((bottom && nearRight) || (right && nearBottom)) return HTBOTTOMRIGHT;
            if (left) return HTLEFT;
            if (right) return HTRIGHT;
            if (top) return HTTOP;
            return HTBOTTOM;
        }
    } else if (f > 0 && (x < r.left + f || x >= r.right - f || y < r.top + f || y >= r.bottom - f)) {
        // A maximised window with a sizing frame also comes here, so its edges do not report a
        // sizing code.
        return HTBORDER;
    }
    RECT cap = CaptionRect(w);
    // The bottom is included because the line below the caption, which CaptionRect leaves out,
    // counts as caption.
    if (!Empty(cap) && y >= cap.top && y <= cap.bottom) {
        int size = GetSystemMetrics(SM_CXSIZE);
        // The extra pixel is the vertical line drawn at the right of the box.
        if ((w->style & WS_SYSMENU) != 0 && x < cap.left + size + 1) {
            return HTSYSMENU;
        }
        int right = cap.right;
        if ((w->style & WS_MAXIMIZEBOX) != 0) {
            if (x >= right - size - 1) {
                return HTMAXBUTTON;
            }
            // Moves the edge past the maximise button and its line, so the minimise button is
            // looked for beside it. With cap.right 300, maximise covers 281 to 299 and minimise
            // 262 to 280; without a maximise box, minimise takes 281 to 299.
            right -= size + 1;
        }
        if ((w->style & WS_MINIMIZEBOX) != 0 && x >= right - size - 1) {
            return HTMINBUTTON;
        }
        return HTCAPTION;
    }
    RECT bar = MenuBarRect(w);
    // Stretched by one row to take in the line below the bar.
    if (!Empty(bar) && Contains(RECT{bar.left, bar.top, bar.right, bar.bottom + 1}, x, y)) {
        return HTMENU;
    }
    if ((w->style & WS_VSCROLL) != 0 && x >= w->client.right && y < w->client.bottom) {
        return HTVSCROLL;
    }
    if ((w->style & WS_HSCROLL) != 0 && y >= w->client.bottom && x < w->client.right) {
        return HTHSCROLL;
    }
    // The square where the two scroll bars meet fails both tests above and ends here.
    return HTBORDER;
}

namespace {

void Fill(HDC hdc, const RECT& r, COLORREF c) {
    // Callers work out thin strips from window sizes, so an empty rectangle is expected in small
    // windows and draws nothing.
    if (Empty(r)) {
        return;
    }
    HBRUSH b = CreateSolidBrush(c);
    FillRect(hdc, &r, b);
    DeleteObject(b);
}

// The line is one pixel thick and lies inside r, so adjoining boxes can share a border by
// overlapping by one pixel.
void FrameLine(HDC hdc, const RECT& r, COLORREF c) {
    Fill(hdc, RECT{r.left, r.top, r.right, r.top + 1}, c);
    Fill(hdc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, c);
    Fill(hdc, RECT{r.left, r.top, r.left + 1, r.bottom}, c);
    Fill(hdc, RECT{r.right - 1, r.top, r.right, r.bottom}, c);
}

// A raised button of the caption: face, white highlight, grey shadow.
void Button(HDC hdc, const RECT& r) {
    // The order matters: the face covers the whole button, then the edges go on top, with the
    // two-pixel shadow last so that it wins where it meets the highlight.
    Fill(hdc, r, GetSysColor(COLOR_BTNFACE));
    Fill(hdc, RECT{r.left, r.top, r.right - 1, r.top + 1}, GetSysColor(COLOR_BTNHIGHLIGHT));
    Fill(hdc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, GetSysColor(COLOR_BTNHIGHLIGHT));
    Fill(hdc, RECT{r.left, r.bottom - 2, r.right, r.bottom}, GetSysColor(COLOR_BTNSHADOW));
    Fill(hdc, RECT{r.right - 2, r.top, r.right, r.bottom}, GetSysColor(COLOR_BTNSHADOW));
}

// A filled triangle pointing up (dir -1) or down (dir 1), centred at cx, cy.
void Triangle(HDC hdc, int cx, int cy, int dir) {
    for (int i = 0; i < 4; ++i) {
        // Half the width of row i. Pointing up it runs 0, 1, 2, 3, giving rows of 1, 3, 5 and 7
        // pixels; pointing down it runs the other way.
        int half = dir < 0 ? i : 3 - i;
        Fill(hdc, RECT{cx - half, cy - 2 + i, cx + half + 1, cy - 1 + i}, RGB(0, 0, 0));
    }
}

// The same arrow pointing left (dir < 0) or right.
void SideTriangle(HDC hdc, int cx, int cy, int dir) {
    for (int i = 0; i < 4; ++i) {
        // Here i counts columns from left to right, so the narrow end is on the left for dir < 0.
        int half = dir < 0 ? i : 3 - i;
        Fill(hdc, RECT{cx - 2 + i, cy - half, cx - 1 + i, cy + half + 1}, RGB(0, 0, 0));
    }
}

// Arrow boxes at both ends and, when the range is not empty and the track has
// room for it, a square thumb placed by the position within the range.
void DrawScrollBar(HDC hdc, const RECT& r, bool vertical, const ScrollState& state) {
    Fill(hdc, r, GetSysColor(COLOR_SCROLLBAR));
    FrameLine(hdc, r, GetSysColor(COLOR_WINDOWFRAME));
    // The bar's thickness is also the length of the arrow boxes and the thumb, which makes them
    // square.
    int s = vertical ? (r.right - r.left) : (r.bottom - r.top);
    RECT a = vertical ? RECT{r.left, r.top, r.right, r.top + s} : RECT{r.left, r.top, r.left + s, r.bottom};
    RECT b = vertical ? RECT{r.left, r.bottom - s, r.right, r.bottom} : RECT{r.right - s, r.top, r.right, r.bottom};
    // Matches the order of the loop: the first box points up or left, and dir is flipped for the
    // second.
    int dir = -1;
    for (const RECT& box : {a, b}) {
        Button(hdc, RECT{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1});
        FrameLine(hdc, box, GetSysColor(COLOR_WINDOWFRAME));
        int cx = (box.left + box.right) / 2;
        int cy = (box.top + box.bottom) / 2;
        if (vertical) {
            Triangle(hdc, cx, cy, dir);
        } else {
            SideTriangle(hdc, cx, cy, dir);
        }
        dir = 1;
    }
    int length = vertical ? (r.bottom - r.top) : (r.right - r.left);
    // The arrow boxes share their border lines with the thumb.
    int track = length - 2 * s + 2;
    // Besides leaving out a thumb that would not fit, this ensures that span below is above zero
    // before it is used as a divisor.
    if (state.max <= state.min || track < s) {
        return;
    }
    long span = static_cast<long>(state.max) - state.min;
    // The thumb's travel is the track less its own length. A 200-pixel bar 17 thick has a track of
    // 168 and a travel of 151, so position 50 in 0 to 100 gives an offset of 75. The
    // multiplication is done in long, which is wider than int on 64-bit Linux. The thumb stays on
    // its track as long as pos lies within min and max.
    int offset = static_cast<int>((static_cast<long>(state.pos) - state.min) * (track - s) / span);
    int start = (vertical ? r.top : r.left) + s - 1 + offset;
    RECT t = vertical ? RECT{r.left, start, r.right, start + s} : RECT{start, r.top, start + s, r.bottom};
    Button(hdc, RECT{t.left + 1, t.top + 1, t.right - 1, t.bottom - 1});
    FrameLine(hdc, t, GetSysColor(COLOR_WINDOWFRAME));
}

}  // namespace

void DrawMdiBarItem(HDC hdc, const RECT& r, uint8_t kind, bool pressed) {
    COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    if (kind == MDI_ITEM_SYSBOX) {
        // A document's system-menu box: a short bar on a grey face.
        Fill(hdc, r, GetSysColor(COLOR_BTNFACE));
        Fill(hdc, RECT{r.right - 1, r.top, r.right, r.bottom}, frame);
        int by = (r.top + r.bottom) / 2 - 1;
        Fill(hdc, RECT{r.left + 6, by + 1, r.right - 4, by + 3}, GetSysColor(COLOR_BTNSHADOW));
        Fill(hdc, RECT{r.left + 5, by, r.right - 5, by + 2}, RGB(255, 255, 255));
        FrameLine(hdc, RECT{r.left + 5, by, r.right - 5, by + 2}, frame);
    } else {
        // Kinds other than MDI_ITEM_SYSBOX get this button with an up and a down triangle, like
        // the maximise button of a maximised window.
        Fill(hdc, RECT{r.left, r.top, r.left + 1, r.bottom}, frame);
        RECT b{r.left + 1, r.top, r.right, r.bottom};
        Button(hdc, b);
        int cx = (b.left + b.right) / 2 - 1;
        int cy = (b.top + b.bottom) / 2;
        Triangle(hdc, cx, cy - 3, -1);
        Triangle(hdc, cx, cy + 3, 1);
    }
    if (pressed) {
        RECT inv = r;
        // Inverts the pixels already drawn, so it has to come after the item itself.
        InvertRect(hdc, &inv);
    }
}

void DrawTextIn(HDC hdc, const char* text, RECT r, UINT format, COLORREF color) {
    int oldMode = SetBkMode(hdc, TRANSPARENT);
    COLORREF oldColor = SetTextColor(hdc, color);
    // The length of -1 means the text must end in a zero byte. The text colour and background mode
    // are put back afterwards, so the caller's DC keeps its settings.
    DrawText(hdc, text, -1, &r, format);
    SetTextColor(hdc, oldColor);
    SetBkMode(hdc, oldMode);
}

void PaintNonClient(Window* w) {
    if (w->hwnd == Desktop() || !Visible(w)) {
        return;
    }
    // This DC has its origin at the window's top left corner and is not entered in the table that
    // ReleaseDC searches. It must therefore be freed with GdiDeleteSurfaceDC on each way out of
    // this function.
    HDC hdc = MakeWindowDC(w, false, nullptr);
    if (hdc == 0) {
        return;
    }
    const RECT win{0, 0, w->window.right - w->window.left, w->window.bottom - w->window.top};
    // Stored rectangles are in screen coordinates and the DC counts from the window's corner: with
    // window.left 100, a caption starting at 104 is drawn from 4.
    auto local = [&](const RECT& r) { return Offset(r, -w->window.left, -w->window.top); };
    bool active = w->activeFrame;
    COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    if ((w->style & WS_MINIMIZE) != 0 && !IsBound(w)) {
        if (w->cls->icon != 0) {
            // The class icon over the parent's background.
            Window* p = W(w->parent);
            COLORREF back = GetSysColor(COLOR_BACKGROUND);
            if (p != nullptr && p->hwnd != Desktop()) {
                HBRUSH pb = p->cls->brush;
                // A class brush from 1 to 21 stands for a system colour index plus one, so 16
                // means index 15, the button face. Other values are real brush handles or none,
                // and the workspace colour is used instead.
                back = pb >= 1 && pb <= COLOR_BTNHIGHLIGHT + 1 ? GetSysColor(pb - 1) : GetSysColor(COLOR_APPWORKSPACE);
            }
            Fill(hdc, win, back);
            DrawIcon(hdc, (win.right - GetSystemMetrics(SM_CXICON)) / 2, (win.bottom - GetSystemMetrics(SM_CYICON)) / 2,
                     w->cls->icon);
            GdiDeleteSurfaceDC(hdc);
            return;
        }
        // Without a class icon: a framed box.
        Fill(hdc, win, GetSysColor(COLOR_WINDOW));
        FrameLine(hdc, win, frame);
        Fill(hdc, RECT{4, 4, win.right - 4, 10}, GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        FrameLine(hdc, RECT{4, 4, win.right - 4, win.bottom - 4}, frame);
        GdiDeleteSurfaceDC(hdc);
        return;
    }
    int f = NcFrameWidth(w);
    if (f > 0) {
        FrameLine(hdc, win, frame);
        if (f > 1) {
            COLORREF border = GetSysColor(active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER);
            // A fixed frame is filled with the caption colour, a sizing frame with the border
            // colour.
            if ((w->style & WS_THICKFRAME) == 0) {
                border = GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
            }
            // With a frame of 4, ring 0 is the outer line, rings 1 and 2 take the border colour
            // and ring 3 is the inner line.
            for (int i = 1; i < f - 1; ++i) {
                FrameLine(hdc, RECT{i, i, win.right - i, win.bottom - i}, border);
            }
            FrameLine(hdc, RECT{f - 1, f - 1, win.right - f + 1, win.bottom - f + 1}, frame);
            if ((w->style & WS_THICKFRAME) != 0) {
                // The notches that mark the sizing corners.
                int c = GetSystemMetrics(SM_CYCAPTION) + f - 1;
                // Here c is 20 + 4 - 1 = 23. The far notches subtract c + 1 to mirror the near
                // ones: in a window 200 wide they stand at columns 23 and 176, with 23 pixels
                // outside each.
                Fill(hdc, RECT{0, c, f, c + 1}, frame);
                Fill(hdc, RECT{win.right - f, c, win.right, c + 1}, frame);
                Fill(hdc, RECT{0, win.bottom - c - 1, f, win.bottom - c}, frame);
                Fill(hdc, RECT{win.right - f, win.bottom - c - 1, win.right, win.bottom - c}, frame);
                Fill(hdc, RECT{c, 0, c + 1, f}, frame);
                Fill(hdc, RECT{c, win.bottom - f, c + 1, win.bottom}, frame);
                Fill(hdc, RECT{win.right - c - 1, 0, win.right - c, f}, frame);
                Fill(hdc, RECT{win.right - c - 1, win.bottom - f, win.right - c, win.bottom}, frame);
            }
        }
    }
    RECT cap = CaptionRect(w);
    if (!Empty(cap)) {
        RECT c = local(cap);
        Fill(hdc, c, GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        Fill(hdc, RECT{c.left, c.bottom, c.right, c.bottom + 1}, frame);
        int size = GetSystemMetrics(SM_CXSIZE);
        // Starts as the whole caption and is narrowed by the boxes drawn below, so that the title
        // is centred in the space left over.
        RECT text = c;
        if ((w->style & WS_SYSMENU) != 0) {
            RECT box{c.left, c.top, c.left + size, c.bottom};
            Fill(hdc, box, GetSysColor(COLOR_BTNFACE));
            Fill(hdc, RECT{box.right, c.top, box.right + 1, c.bottom}, frame);
            // The bar of the system-menu box, with its shadow.
            int by = (box.top + box.bottom) / 2 - 1;
            // The shadow lies one pixel right and down and is drawn first, so the bar covers most
            // of it. The frame then takes the outer rows of the three-row bar and leaves one white
            // row.
            Fill(hdc, RECT{box.left + 4, by + 1, box.right - 3, by + 4}, GetSysColor(COLOR_BTNSHADOW));
            Fill(hdc, RECT{box.left + 3, by, box.right - 4, by + 3}, RGB(255, 255, 255));
            FrameLine(hdc, RECT{box.left + 3, by, box.right - 4, by + 3}, frame);
            text.left = box.right + 1;
        }
        int right = c.right;
        if ((w->style & WS_MAXIMIZEBOX) != 0) {
            RECT b{right - size, c.top, right, c.bottom};
            Fill(hdc, RECT{b.left - 1, c.top, b.left, c.bottom}, frame);
            Button(hdc, b);
            int cx = (b.left + b.right) / 2 - 1;
            int cy = (b.top + b.bottom) / 2;
            if ((w->style & WS_MAXIMIZE) != 0) {
                Triangle(hdc, cx, cy - 3, -1);
                Triangle(hdc, cx, cy + 3, 1);
            } else {
                Triangle(hdc, cx, cy, -1);
            }
            // Steps over the button and its line, the same 19 pixels that HitTest subtracts.
            right = b.left - 1;
        }
        if ((w->style & WS_MINIMIZEBOX) != 0) {
            RECT b{right - size, c.top, right, c.bottom};
            Fill(hdc, RECT{b.left - 1, c.top, b.left, c.bottom}, frame);
            Button(hdc, b);
            Triangle(hdc, (b.left + b.right) / 2 - 1, (b.top + b.bottom) / 2, 1);
            right = b.left - 1;
        }
        text.right = right;
        // DT_NOPREFIX shows an ampersand in the title as it is, not as an underline for the next
        // letter.
        DrawTextIn(hdc, w->title.c_str(), text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX,
                   GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    }
    RECT bar = MenuBarRect(w);
    if (!Empty(bar)) {
        RECT b = local(bar);
        DrawMenuBarInto(w, hdc, b);
        Fill(hdc, RECT{b.left, b.bottom, b.right, b.bottom + 1}, frame);
    }
    if ((w->style & WS_VSCROLL) != 0) {
        int sx = GetSystemMetrics(SM_CXVSCROLL);
        // Starts one pixel before the client edge and one row above it, so that border lines
        // overlap. With client.right 300 the bar covers columns 299 to 315, ending 16 past the
        // client, which is what DefaultClient set aside.
        RECT r{w->client.right - 1, w->client.top - 1, w->client.right - 1 + sx, w->client.bottom + 1};
        DrawScrollBar(hdc, local(r), true, w->scroll[SB_VERT]);
    }
    if ((w->style & WS_HSCROLL) != 0) {
        int sy = GetSystemMetrics(SM_CYHSCROLL);
        RECT r{w->client.left - 1, w->client.bottom - 1, w->client.right + 1, w->client.bottom - 1 + sy};
        DrawScrollBar(hdc, local(r), false, w->scroll[SB_HORZ]);
    }
    if ((w->style & WS_VSCROLL) != 0 && (w->style & WS_HSCROLL) != 0) {
        // The 16 is the thickness of a bar less its shared border line.
        Fill(hdc, local(RECT{w->client.right, w->client.bottom, w->client.right + 16, w->client.bottom + 16}),
             GetSysColor(COLOR_BTNFACE));
    }
    GdiDeleteSurfaceDC(hdc);
}

}  // namespace user
