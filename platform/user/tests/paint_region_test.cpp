// Update regions, scrolling a window's pixels, palettes realised in window
// DCs, and cursors made by the program.
#include "fixture.h"

namespace {

using PaintRegionTest = UserTest;

TEST_F(PaintRegionTest, RegionsInvalidateValidateAndReadBack) {
    HWND w = Top("R", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
    UserRunUntilIdle();
    HRGN rgn = CreateRectRgn(10, 10, 30, 20);
    HRGN out = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetUpdateRgn(w, out, FALSE), NULLREGION);
    EXPECT_TRUE(InvalidateRgn(w, rgn, TRUE));
    EXPECT_EQ(GetUpdateRgn(w, out, FALSE), SIMPLEREGION);
    EXPECT_TRUE(EqualRgn(out, rgn));
    // Validating the left half leaves the right half.
    HRGN left = CreateRectRgn(0, 0, 20, 50);
    EXPECT_TRUE(ValidateRgn(w, left));
    RECT r;
    EXPECT_TRUE(GetUpdateRect(w, &r, FALSE));
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.right, 30);
    EXPECT_TRUE(ValidateRgn(w, 0));
    EXPECT_FALSE(GetUpdateRect(w, &r, FALSE));
    EXPECT_TRUE(InvalidateRgn(w, 0, FALSE));
    EXPECT_TRUE(GetUpdateRect(w, &r, FALSE));
    EXPECT_EQ(r.right, 200);
    EXPECT_FALSE(InvalidateRgn(0xFFF0, rgn, FALSE));
    for (HRGN h : {rgn, out, left}) DeleteObject(h);
}

// Row y of the window's client area is painted in a colour of its own.
LRESULT StripesProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        Log().push_back(Seen{hwnd, msg, wParam, lParam});
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        Log().back().lParam = MAKELPARAM(static_cast<WORD>(ps.rcPaint.top), static_cast<WORD>(ps.rcPaint.bottom));
        for (int y = ps.rcPaint.top; y < ps.rcPaint.bottom; ++y) {
            HBRUSH b = CreateSolidBrush(RGB(y, 50, 150));
            RECT r{0, y, 200, y + 1};
            FillRect(hdc, &r, b);
            DeleteObject(b);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(PaintRegionTest, ScrollWindowMovesPixelsAndRepaintsOnlyTheUncoveredStrip) {
    WNDCLASS wc;
    wc.lpfnWndProc = StripesProc;
    wc.hInstance = 1;
    wc.lpszClassName = "Stripes";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND w = CreateWindow("Stripes", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, 0, 0, 1, nullptr);
    UserRunUntilIdle();
    auto row = [](int y) { return static_cast<uint32_t>((y << 16) | (50 << 8) | 150); };
    ASSERT_EQ(HeadlessPixel(5, 40), row(40));

    // Up by 10 inside rows 20 to 80: rows 70 to 80 are uncovered.
    Log().clear();
    RECT area{0, 20, 200, 80};
    ScrollWindow(w, 0, -10, &area, &area);
    EXPECT_EQ(HeadlessPixel(5, 20), row(30));
    EXPECT_EQ(HeadlessPixel(5, 69), row(79));
    EXPECT_EQ(HeadlessPixel(5, 85), row(85));  // outside the area: unmoved
    RECT upd;
    ASSERT_TRUE(GetUpdateRect(w, &upd, FALSE));
    EXPECT_EQ(upd.top, 70);
    EXPECT_EQ(upd.bottom, 80);
    UserRunUntilIdle();
    ASSERT_EQ(Count(WM_PAINT, w), 1);
    EXPECT_EQ(Last(WM_PAINT)->lParam, MAKELPARAM(70, 80));

    // ScrollWindowEx answers the uncovered area without invalidating it
    // unless asked, and a clip rectangle keeps pixels outside it.
    HRGN got = CreateRectRgn(0, 0, 0, 0);
    RECT box;
    RECT clip{0, 0, 200, 50};
    RECT all{0, 0, 200, 100};
    EXPECT_EQ(ScrollWindowEx(w, 0, 5, &all, &clip, got, &box, 0), SIMPLEREGION);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.bottom, 5);
    EXPECT_FALSE(GetUpdateRect(w, &upd, FALSE));
    // (Rows 20 to 69 showed rows 30 to 79 since the first scroll.)
    EXPECT_EQ(HeadlessPixel(5, 49), row(54));
    EXPECT_EQ(HeadlessPixel(5, 60), row(70));
    EXPECT_EQ(ScrollWindowEx(w, 0, 5, &all, &clip, 0, nullptr, SW_INVALIDATE), SIMPLEREGION);
    EXPECT_TRUE(GetUpdateRect(w, &upd, FALSE));
    DeleteObject(got);
}

struct Pal4 {
    WORD version = 0x300;
    WORD count = 2;
    PALETTEENTRY e[2] = {{12, 34, 56, 0}, {65, 43, 21, 0}};
};

TEST_F(PaintRegionTest, RealisingAChangedPaletteTellsEveryTopLevelWindow) {
    GdiResetSystemPalette();
    HWND a = Top("A", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 200, 100);
    HWND b = Top("B", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 200, 200, 100);
    Pal4 lp;
    HPALETTE pal = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&lp));
    HDC hdc = GetDC(a);
    SelectPalette(hdc, pal, FALSE);
    Log().clear();
    EXPECT_EQ(RealizePalette(hdc), 2);
    EXPECT_EQ(Count(WM_PALETTECHANGED, a), 1);
    EXPECT_EQ(Count(WM_PALETTECHANGED, b), 1);
    EXPECT_EQ(Last(WM_PALETTECHANGED)->wParam, a);
    // Nothing changed the second time: no message.
    Log().clear();
    EXPECT_EQ(RealizePalette(hdc), 0);
    EXPECT_EQ(Count(WM_PALETTECHANGED), 0);
    // Drawing with a palette index in the window uses the palette.
    HBRUSH br = CreateSolidBrush(PALETTEINDEX(1));
    RECT r{0, 0, 5, 5};
    FillRect(hdc, &r, br);
    POINT p{2, 2};
    ClientToScreen(a, &p);
    EXPECT_EQ(HeadlessPixel(p.x, p.y), 0x412B15u);
    DeleteObject(br);
    SelectPalette(hdc, GetStockObject(DEFAULT_PALETTE), FALSE);
    ReleaseDC(a, hdc);

    // A memory DC changes nothing on screen: no window is told.
    HDC mem = CreateCompatibleDC(0);
    UnrealizeObject(pal);
    SelectPalette(mem, pal, FALSE);
    Log().clear();
    EXPECT_EQ(RealizePalette(mem), 2);
    EXPECT_EQ(Count(WM_PALETTECHANGED), 0);
    SelectPalette(mem, GetStockObject(DEFAULT_PALETTE), FALSE);
    DeleteDC(mem);

    Log().clear();
    UserQueryNewPalette(a);
    EXPECT_EQ(Count(WM_QUERYNEWPALETTE, a), 1);
    DeleteObject(pal);
    GdiResetSystemPalette();
}

TEST_F(PaintRegionTest, CreatedCursorsShowTheirImageAndTheCursorCanBeConfined) {
    // 16 x 2: row 0 black then white, row 1 screen then inverted.
    const BYTE andBits[4] = {0x00, 0x00, 0xFF, 0xFF};
    const BYTE xorBits[4] = {0x00, 0xFF, 0x00, 0xFF};
    HCURSOR c = CreateCursor(1, 3, 1, 16, 2, andBits, xorBits);
    ASSERT_NE(c, 0);
    SetCursor(c);
    EXPECT_EQ(GetCursor(), c);
    EXPECT_EQ(HeadlessCursorShape(), HEADLESS_CURSOR_IMAGE);
    const ScreenCursorImage& img = HeadlessCursorImage();
    EXPECT_EQ(img.width, 16);
    EXPECT_EQ(img.hotX, 3);
    EXPECT_EQ(img.hotY, 1);
    EXPECT_EQ(img.pixels[0], 0xFF000000u);
    EXPECT_EQ(img.pixels[8], 0xFFFFFFFFu);
    EXPECT_EQ(img.pixels[16], 0u);
    EXPECT_EQ(img.pixels[24], 0xFF000000u);
    EXPECT_EQ(CreateCursor(1, 16, 0, 16, 2, andBits, xorBits), 0);  // hot spot outside
    EXPECT_EQ(CreateCursor(1, 0, 0, 16, 2, nullptr, xorBits), 0);

    RECT box{100, 100, 150, 140};
    ClipCursor(&box);
    RECT got;
    GetClipCursor(&got);
    EXPECT_EQ(got.right, 150);
    HeadlessPostMouseMove(10, 300);
    UserRunUntilIdle();
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, 139);
    ClipCursor(nullptr);
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 10);
    GetClipCursor(&got);
    EXPECT_EQ(got.left, 0);
}

}  // namespace

namespace {

// A child window draws over the siblings above it unless it has
// WS_CLIPSIBLINGS (a group box listed before the buttons it frames must not
// hide them, and overlapping MDI children do clip each other).
TEST_F(PaintRegionTest, ChildrenClipTheirSiblingsOnlyWhenAsked) {
    struct Case {
        DWORD lowerStyle;
        bool drawnOver;
    } cases[] = {{0, true}, {WS_CLIPSIBLINGS, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lowerStyle);
        HWND top = Top("P", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
        // A new window starts on top of its siblings.
        HWND lower = CreateWindow("STATIC", "", WS_CHILD | WS_VISIBLE | c.lowerStyle, 0, 0, 100, 50, top, 0, 0,
                                  nullptr);
        HWND above = CreateWindow("STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 50, top, 0, 0, nullptr);
        ASSERT_NE(above, 0);
        ASSERT_NE(lower, 0);
        UserRunUntilIdle();
        HDC dc = GetDC(lower);
        RECT r{0, 0, 100, 50};
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ReleaseDC(lower, dc);
        UserFlushScreen();
        EXPECT_EQ(HeadlessPixel(10, 10) == 0x000000u, c.drawnOver);
        DestroyWindow(top);
    }
}

}  // namespace

namespace {

// What covers a window is taken out of its DC's visible region, so neither
// a child of a lower window nor a clip region its owner selects draws over
// the sibling above (two overlapping document windows, the lower one
// repainting its sheet).
TEST_F(PaintRegionTest, AWindowBelowNeverDrawsOverTheOneAbove) {
    HWND top = Top("P", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
    HWND lower = CreateWindow("STATIC", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 120, 80, top, 0, 0, nullptr);
    HWND inner = CreateWindow("STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 120, 80, lower, 0, 0, nullptr);
    HWND above = CreateWindow("STATIC", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 60, 40, 120, 50, top, 0, 0,
                              nullptr);
    ASSERT_NE(inner, 0);
    ASSERT_NE(above, 0);
    UserRunUntilIdle();
    for (bool ownClip : {false, true}) {
        SCOPED_TRACE(ownClip);
        HDC dc = GetDC(inner);
        if (ownClip) {
            HRGN all = CreateRectRgn(0, 0, 120, 80);
            SelectClipRgn(dc, all);
            DeleteObject(all);
        }
        RECT r{0, 0, 120, 80};
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ReleaseDC(inner, dc);
        UserFlushScreen();
        EXPECT_EQ(HeadlessPixel(10, 10), 0x000000u) << "its own uncovered part";
        EXPECT_NE(HeadlessPixel(80, 60), 0x000000u) << "the window above";
        InvalidateRect(above, nullptr, TRUE);
        UserRunUntilIdle();
    }
    DestroyWindow(top);
}

}  // namespace
