/*
 * Draws straight into window DCs, outside WM_PAINT, and reads back screen pixels, presented
 * rectangles and update rectangles to see where the drawing went. Each test first runs the queue
 * until idle, so that the pending first paint is done and can't wipe what the test draws
 * afterwards. A later run lets invalidated windows repaint over that drawing and presents what was
 * drawn. Pixels are in screen coordinates, so a child's place is added to its parent's.
 */
#include "fixture.h"

namespace {

using PaintTest = UserTest;

// Fills at once and invalidates nothing, so the colour stays until something makes the window
// repaint. The brush is passed to FillRect and never selected into the DC, so it can be deleted
// before the DC is released.
void FillClient(HWND hwnd, COLORREF c) {
    HDC hdc = GetDC(hwnd);
    RECT r;
    GetClientRect(hwnd, &r);
    HBRUSH b = CreateSolidBrush(c);
    FillRect(hdc, &r, b);
    DeleteObject(b);
    ReleaseDC(hwnd, hdc);
}

TEST_F(PaintTest, DrawingNeverShowsThroughWindowsAbove) {
    HWND low = Top("Low", WS_POPUP | WS_VISIBLE, 10, 10, 200, 200);
    // The windows overlap from 100 to 210 both ways: (150, 150) lies in both, (250, 250) only in
    // this one and (50, 50) only in the lower one.
    HWND high = Top("High", WS_POPUP | WS_VISIBLE, 100, 100, 200, 200);
    HWND child = Child(low, 1, 0, 0, 40, 40);
    UserRunUntilIdle();
    FillClient(low, RGB(255, 0, 0));
    // A pixel reads back with red in the high byte, the reverse of a COLORREF.
    EXPECT_EQ(HeadlessPixel(50, 50), 0xFF0000u);
    EXPECT_EQ(HeadlessPixel(150, 150), 0xFFFFFFu);  // the window above keeps its pixels
    EXPECT_EQ(HeadlessPixel(250, 250), 0xFFFFFFu);
    // A parent without WS_CLIPCHILDREN draws under its child, which is then repainted.
    EXPECT_EQ(HeadlessPixel(15, 15), 0xFF0000u);
    InvalidateRect(low, nullptr, TRUE);
    UserRunUntilIdle();
    EXPECT_EQ(HeadlessPixel(15, 15), 0xFFFFFFu);
    (void)child;
    (void)high;
    // Hiding the window above repaints what it covered.
    FillClient(low, RGB(0, 0, 255));
    ShowWindow(high, SW_HIDE);
    UserRunUntilIdle();
    EXPECT_EQ(HeadlessPixel(150, 150), 0xFFFFFFu);  // erased with the class brush by the lower window
    EXPECT_EQ(HeadlessPixel(250, 250), 0xC0C0C0u);  // the desktop
}

// What a DC kept from one wait to the next draws reaches the Linux window
// at the next wait, not only what it drew before the first.
TEST_F(PaintTest, ADCKeptAcrossWaitsHasEachDrawingPresented) {
    HWND hwnd = Top("Kept", WS_POPUP | WS_VISIBLE, 20, 30, 120, 80);
    UserRunUntilIdle();
    HDC hdc = GetDC(hwnd);
    RECT r{0, 0, 120, 80};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(hdc, &r, red);
    UserRunUntilIdle();
    // Taking the rectangle also clears it, so the next one tells only of later drawing. The window
    // spans 20 to 140 across and 30 to 110 down; a larger rectangle passes too.
    RECT shown = HeadlessTakePresented();
    EXPECT_TRUE(shown.left <= 20 && shown.top <= 30 && shown.right >= 140 && shown.bottom >= 110);
    FillRect(hdc, &r, red);
    UserRunUntilIdle();
    shown = HeadlessTakePresented();
    EXPECT_TRUE(shown.left <= 20 && shown.top <= 30 && shown.right >= 140 && shown.bottom >= 110)
        << "the second drawing, into the DC the first flush already presented";
    ReleaseDC(hwnd, hdc);
    DeleteObject(red);
    // This round takes away whatever the release left to present, so the next one must come back
    // empty.
    UserRunUntilIdle();
    HeadlessTakePresented();
    UserRunUntilIdle();
    shown = HeadlessTakePresented();
    EXPECT_TRUE(shown.right <= shown.left) << "a released DC asks for nothing more";
}

TEST_F(PaintTest, ClippingChildrenKeepsTheirPixels) {
    HWND parent = Top("P", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 200, 200);
    Child(parent, 1, 10, 10, 50, 50);
    UserRunUntilIdle();
    FillClient(parent, RGB(0, 255, 0));
    EXPECT_EQ(HeadlessPixel(100, 100), 0x00FF00u);
    EXPECT_EQ(HeadlessPixel(20, 20), 0xFFFFFFu);
}

TEST_F(PaintTest, AHiddenWindowOrOneInsideAHiddenWindowDrawsNothing) {
    HWND parent = Top("P", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
    HWND hidden = CreateWindow("RecTest", "", WS_CHILD, 10, 10, 50, 50, parent, static_cast<HMENU>(1), 1, nullptr);
    HWND box = Child(parent, 2, 100, 10, 80, 80);
    // Its corner is at 100 + 10, 10 + 10 on the screen, so it covers (110, 20) to (150, 60) and
    // the pixel at (120, 30) is inside it.
    HWND inner = Child(box, 3, 10, 10, 40, 40);
    UserRunUntilIdle();
    FillClient(hidden, RGB(255, 0, 0));
    EXPECT_EQ(HeadlessPixel(20, 20), 0xFFFFFFu) << "a hidden child";
    ShowWindow(box, SW_HIDE);
    UserRunUntilIdle();
    FillClient(inner, RGB(255, 0, 0));
    EXPECT_EQ(HeadlessPixel(120, 30), 0xFFFFFFu) << "a visible child of a hidden window";
    HDC dc = GetWindowDC(inner);
    RECT all{0, 0, 40, 40};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &all, red);
    DeleteObject(red);
    ReleaseDC(inner, dc);
    EXPECT_EQ(HeadlessPixel(120, 30), 0xFFFFFFu) << "its whole-window DC too";
    // Shown again, the same drawing shows.
    ShowWindow(box, SW_SHOW);
    // The repaint that showing brings has to be over before the fill, or it would erase the red.
    UserRunUntilIdle();
    FillClient(inner, RGB(255, 0, 0));
    EXPECT_EQ(HeadlessPixel(120, 30), 0xFF0000u);
}

TEST_F(PaintTest, OwnDCsKeepTheirStateAndUpdateRectsGrow) {
    WNDCLASS wc;
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "Own";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND w = CreateWindow("Own", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, 0, 0, 0, nullptr);
    UserRunUntilIdle();
    HDC a = GetDC(w);
    SetTextColor(a, RGB(1, 2, 3));
    ReleaseDC(w, a);
    HDC b = GetDC(w);
    EXPECT_EQ(a, b);
    EXPECT_EQ(GetTextColor(b), RGB(1, 2, 3));
    EXPECT_EQ(WindowFromDC(b), w);
    ReleaseDC(w, b);
    RECT r1{10, 10, 20, 20};
    RECT r2{50, 60, 70, 80};
    // The two rectangles don't touch, yet the update rectangle is the box round both: 10, 10 to
    // 70, 80. The queue isn't run in between, as a WM_PAINT could use the area up first.
    InvalidateRect(w, &r1, FALSE);
    InvalidateRect(w, &r2, FALSE);
    RECT u;
    ASSERT_TRUE(GetUpdateRect(w, &u, FALSE));
    EXPECT_EQ(u.left, 10);
    EXPECT_EQ(u.bottom, 80);
    PAINTSTRUCT ps;
    // BeginPaint hands the gathered area over in rcPaint and validates it, which is why no update
    // rectangle is left at the end.
    BeginPaint(w, &ps);
    EXPECT_EQ(ps.rcPaint.right, 70);
    EndPaint(w, &ps);
    EXPECT_FALSE(GetUpdateRect(w, &u, FALSE));
}

}  // namespace
