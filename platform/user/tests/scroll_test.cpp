// The scroll bars of a window's non-client area: range, position and the
// thumb they draw.
#include "fixture.h"

namespace {

using ScrollTest = UserTest;

TEST_F(ScrollTest, RangeAndPositionReadBackAndStayInRange) {
    HWND w = Top("S", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL);
    int lo = -1;
    int hi = -1;
    GetScrollRange(w, SB_VERT, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 100);

    SetScrollRange(w, SB_VERT, 0, 8191, FALSE);
    SetScrollRange(w, SB_HORZ, 0, 255, FALSE);
    GetScrollRange(w, SB_VERT, &lo, &hi);
    EXPECT_EQ(hi, 8191);
    GetScrollRange(w, SB_HORZ, &lo, &hi);
    EXPECT_EQ(hi, 255);

    struct Case {
        int bar;
        int set;
        int kept;
    };
    const Case cases[] = {
        {SB_VERT, 500, 500},
        {SB_VERT, 9000, 8191},   // beyond the end: the end
        {SB_VERT, -4, 0},        // before the start: the start
        {SB_HORZ, 255, 255},
        {SB_HORZ, 256, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        int before = GetScrollPos(w, c.bar);
        EXPECT_EQ(SetScrollPos(w, c.bar, c.set, TRUE), before);
        EXPECT_EQ(GetScrollPos(w, c.bar), c.kept);
    }
    // The two bars are independent.
    EXPECT_EQ(GetScrollPos(w, SB_VERT), 0);
    EXPECT_EQ(GetScrollPos(w, SB_HORZ), 255);

    // A smaller range pulls the position in; a reversed one is empty.
    SetScrollRange(w, SB_HORZ, 0, 10, FALSE);
    EXPECT_EQ(GetScrollPos(w, SB_HORZ), 10);
    SetScrollRange(w, SB_HORZ, 5, 2, FALSE);
    GetScrollRange(w, SB_HORZ, &lo, &hi);
    EXPECT_EQ(lo, 5);
    EXPECT_EQ(hi, 5);
    EXPECT_EQ(GetScrollPos(w, SB_HORZ), 5);
}

TEST_F(ScrollTest, WindowsWithoutTheBarKeepNothing) {
    HWND plain = Top("P", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_VSCROLL);
    SetScrollRange(plain, SB_HORZ, 0, 50, FALSE);
    EXPECT_EQ(SetScrollPos(plain, SB_HORZ, 20, FALSE), 0);
    EXPECT_EQ(GetScrollPos(plain, SB_HORZ), 0);
    int lo = -1;
    int hi = -1;
    GetScrollRange(plain, SB_HORZ, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 0);
    // Only the window's own bars are kept here.
    EXPECT_EQ(SetScrollPos(plain, SB_CTL, 20, FALSE), 0);
    GetScrollRange(plain, SB_BOTH, &lo, &hi);
    EXPECT_EQ(hi, 0);
    // A stale handle.
    DestroyWindow(plain);
    EXPECT_EQ(SetScrollPos(plain, SB_VERT, 20, FALSE), 0);
    EXPECT_EQ(GetScrollPos(plain, SB_VERT), 0);
}

// Shadow pixels of the thumb in the upper and the lower half of
// the vertical bar's track.
struct ThumbHalves {
    int upper;
    int lower;
};
ThumbHalves Thumb() {
    // The window is 200 x 200 at 0, 0: the bar is the 17 pixels at the right,
    // its arrow boxes the top and bottom 17 pixels. The
    // column next to the client area is left out: the client's erase reaches it.
    return ThumbHalves{HeadlessCountPixels(RECT{185, 20, 200, 100}, 0x808080u),
                       HeadlessCountPixels(RECT{185, 100, 200, 180}, 0x808080u)};
}

TEST_F(ScrollTest, TheThumbFollowsThePosition) {
    HWND w = Top("T", WS_POPUP | WS_VISIBLE | WS_VSCROLL, 0, 0, 200, 200);
    SetScrollRange(w, SB_VERT, 0, 0, TRUE);
    UserRunUntilIdle();
    // An empty range draws no thumb.
    EXPECT_EQ(Thumb().upper, 0);
    EXPECT_EQ(Thumb().lower, 0);

    SetScrollRange(w, SB_VERT, 0, 1000, TRUE);
    UserRunUntilIdle();
    EXPECT_GT(Thumb().upper, 0);
    EXPECT_EQ(Thumb().lower, 0);

    SetScrollPos(w, SB_VERT, 1000, TRUE);
    UserRunUntilIdle();
    EXPECT_EQ(Thumb().upper, 0);
    EXPECT_GT(Thumb().lower, 0);

    // Without the redraw flag the bar keeps its picture until it is drawn.
    SetScrollPos(w, SB_VERT, 0, FALSE);
    UserRunUntilIdle();
    EXPECT_EQ(Thumb().upper, 0);
    SetWindowPos(w, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    UserRunUntilIdle();
    EXPECT_GT(Thumb().upper, 0);
}

}  // namespace
