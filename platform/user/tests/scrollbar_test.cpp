// The scroll-bar control: its messages, its alignment styles, the requests
// the mouse and keys send to the parent, and where it draws its thumb.
#include "fixture.h"

namespace {

class ScrollBarTest : public UserTest {
protected:
    // A vertical bar 17 x 200 at (10, 10) of a top-level window's client area.
    void SetUp() override {
        UserTest::SetUp();
        top_ = Top("Bars", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 300, 300);
        bar_ = CreateWindow("SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 10, 10, 17, 200, top_,
                            static_cast<HMENU>(7), 1, nullptr);
        ASSERT_NE(bar_, 0);
        SetScrollRange(bar_, SB_CTL, 0, 100, FALSE);
        SetScrollPos(bar_, SB_CTL, 50, TRUE);
        UserRunUntilIdle();
        Log().clear();
    }
    POINT Desk(int x, int y) const {
        POINT p{x, y};
        ClientToScreen(bar_, &p);
        return p;
    }
    void Down(int y) {
        POINT p = Desk(8, y);
        HeadlessPostMouseMove(p.x, p.y);
        HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, true, p.x, p.y);
        UserRunUntilIdle();
    }
    void Up(int y) {
        POINT p = Desk(8, y);
        HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, false, p.x, p.y);
        UserRunUntilIdle();
    }
    // The WM_VSCROLL codes the parent got, with the control in each.
    std::vector<UINT> Codes() const {
        std::vector<UINT> out;
        for (const Seen& s : Log()) {
            if (s.msg == WM_VSCROLL && s.hwnd == top_) {
                EXPECT_EQ(HIWORD(s.lParam), bar_);
                out.push_back(s.wParam);
            }
        }
        return out;
    }
    HWND top_ = 0;
    HWND bar_ = 0;
};

TEST_F(ScrollBarTest, MessagesKeepRangeAndPosition) {
    EXPECT_EQ(SendMessage(bar_, SBM_GETRANGE, 0, 0), MAKELONG(0, 100));
    struct Case {
        UINT msg;
        WPARAM w;
        LPARAM l;
        LRESULT answer;
        int pos;
    };
    const Case cases[] = {
        {SBM_SETPOS, 70, TRUE, 50, 70},
        {SBM_SETPOS, 500, FALSE, 70, 100},  // held at the end of the range
        {SBM_SETPOS, static_cast<WPARAM>(-3), TRUE, 100, 0},
        {SBM_SETPOS, 30, TRUE, 0, 30},
        {SBM_SETRANGE, FALSE, MAKELPARAM(40, 8192), 30, 40},  // the position follows the range
        {SBM_SETRANGEREDRAW, 0, MAKELPARAM(0, 20), 40, 20},
        {SBM_SETRANGE, TRUE, MAKELPARAM(10, 5), 20, 10},  // reversed: empty at its start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msg);
        EXPECT_EQ(SendMessage(bar_, c.msg, c.w, c.l), c.answer);
        EXPECT_EQ(SendMessage(bar_, SBM_GETPOS, 0, 0), c.pos);
        EXPECT_EQ(GetScrollPos(bar_, SB_CTL), c.pos);
    }
    int lo = 0;
    int hi = 0;
    SetScrollRange(bar_, SB_CTL, -5, 8192, TRUE);
    GetScrollRange(bar_, SB_CTL, &lo, &hi);
    EXPECT_EQ(lo, -5);
    EXPECT_EQ(hi, 8192);
    EXPECT_EQ(SetScrollPos(bar_, SB_CTL, 4000, TRUE), 10);
    EXPECT_EQ(GetScrollPos(bar_, SB_CTL), 4000);

    EXPECT_TRUE(SendMessage(bar_, SBM_ENABLE_ARROWS, ESB_DISABLE_UP, 0));
    EXPECT_FALSE(SendMessage(bar_, SBM_ENABLE_ARROWS, ESB_DISABLE_UP, 0));  // no change
    EXPECT_TRUE(EnableScrollBar(bar_, SB_CTL, ESB_ENABLE_BOTH));

    ShowScrollBar(bar_, SB_CTL, FALSE);
    EXPECT_FALSE(IsWindowVisible(bar_));
    ShowScrollBar(bar_, SB_CTL, TRUE);
    EXPECT_TRUE(IsWindowVisible(bar_));
}

TEST_F(ScrollBarTest, AlignmentStylesGiveTheStandardThickness) {
    struct Case {
        DWORD style;
        RECT expect;  // in the parent's client area
    };
    const int cxv = GetSystemMetrics(SM_CXVSCROLL);
    const int cyh = GetSystemMetrics(SM_CYHSCROLL);
    const Case cases[] = {
        {SBS_HORZ, {20, 30, 120, 70}},
        {SBS_HORZ | SBS_TOPALIGN, {20, 30, 120, 30 + cyh}},
        {SBS_HORZ | SBS_BOTTOMALIGN, {20, 70 - cyh, 120, 70}},
        {SBS_VERT | SBS_LEFTALIGN, {20, 30, 20 + cxv, 70}},
        {SBS_VERT | SBS_RIGHTALIGN, {120 - cxv, 30, 120, 70}},
        {SBS_SIZEBOX | SBS_SIZEBOXBOTTOMRIGHTALIGN, {120 - cxv, 70 - cyh, 120, 70}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        HWND b = CreateWindow("SCROLLBAR", "", WS_CHILD | WS_VISIBLE | c.style, 20, 30, 100, 40, top_, 0, 1,
                              nullptr);
        ASSERT_NE(b, 0);
        RECT r;
        GetWindowRect(b, &r);
        POINT tl{r.left, r.top};
        ScreenToClient(top_, &tl);
        EXPECT_EQ(tl.x, c.expect.left);
        EXPECT_EQ(tl.y, c.expect.top);
        EXPECT_EQ(r.right - r.left, c.expect.right - c.expect.left);
        EXPECT_EQ(r.bottom - r.top, c.expect.bottom - c.expect.top);
        DestroyWindow(b);
    }
    // The class is there for superclassing, as a system class is.
    WNDCLASS wc;
    EXPECT_TRUE(GetClassInfo(0, "SCROLLBAR", &wc));
    EXPECT_NE(wc.lpfnWndProc, nullptr);
}

TEST_F(ScrollBarTest, ClicksSendTheirRequestsThenEndScroll) {
    // The thumb of position 50 of 0..100 sits in the middle of the track.
    struct Case {
        int y;
        UINT code;
    };
    const Case cases[] = {{5, SB_LINEUP}, {40, SB_PAGEUP}, {160, SB_PAGEDOWN}, {195, SB_LINEDOWN}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        Log().clear();
        Down(c.y);
        EXPECT_EQ(GetCapture(), bar_);
        Up(c.y);
        EXPECT_EQ(Codes(), (std::vector<UINT>{c.code, SB_ENDSCROLL}));
        EXPECT_EQ(GetCapture(), 0);
        EXPECT_EQ(GetScrollPos(bar_, SB_CTL), 50);  // the parent moves the thumb, not the bar
    }
    // Held down, the request repeats.
    Log().clear();
    Down(5);
    HeadlessAdvanceTime(450);
    UserRunUntilIdle();
    HeadlessAdvanceTime(60);
    UserRunUntilIdle();
    Up(5);
    std::vector<UINT> codes = Codes();
    ASSERT_GE(codes.size(), 4u);
    EXPECT_EQ(codes[1], SB_LINEUP);
    EXPECT_EQ(codes.back(), SB_ENDSCROLL);

    // A disabled arrow and an empty range send nothing.
    SendMessage(bar_, SBM_ENABLE_ARROWS, ESB_DISABLE_UP, 0);
    Log().clear();
    Down(5);
    Up(5);
    EXPECT_TRUE(Codes().empty());
    SendMessage(bar_, SBM_ENABLE_ARROWS, ESB_ENABLE_BOTH, 0);
    SetScrollRange(bar_, SB_CTL, 0, 0, TRUE);
    Down(40);
    Up(40);
    EXPECT_TRUE(Codes().empty());
}

TEST_F(ScrollBarTest, DraggingTheThumbTracksThenSetsThePosition) {
    Down(100);  // on the thumb
    POINT p = Desk(8, 140);
    HeadlessPostMouseMove(p.x, p.y);
    UserRunUntilIdle();
    const Seen* track = Last(WM_VSCROLL);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->wParam, SB_THUMBTRACK);
    int tracked = static_cast<int16_t>(LOWORD(track->lParam));
    EXPECT_GT(tracked, 70);
    EXPECT_LT(tracked, 85);
    // Dragged past the end: the end of the range.
    p = Desk(8, 400);
    HeadlessPostMouseMove(p.x, p.y);
    UserRunUntilIdle();
    EXPECT_EQ(LOWORD(Last(WM_VSCROLL)->lParam), 100);
    Log().clear();
    Up(400);
    EXPECT_EQ(Codes(), (std::vector<UINT>{SB_THUMBPOSITION, SB_ENDSCROLL}));
    EXPECT_EQ(LOWORD(Log().front().lParam), 100);
}

TEST_F(ScrollBarTest, KeysSendRequestsWhenTheBarHasTheFocus) {
    SetFocus(bar_);
    const std::pair<WORD, UINT> keys[] = {{VK_UP, SB_LINEUP},     {VK_DOWN, SB_LINEDOWN}, {VK_PRIOR, SB_PAGEUP},
                                          {VK_NEXT, SB_PAGEDOWN}, {VK_HOME, SB_TOP},      {VK_END, SB_BOTTOM}};
    for (const auto& [vk, code] : keys) {
        Log().clear();
        Key(vk);
        UserRunUntilIdle();
        EXPECT_EQ(Codes(), (std::vector<UINT>{code, SB_ENDSCROLL})) << vk;
    }
}

TEST_F(ScrollBarTest, TheThumbIsDrawnWhereThePositionPutsIt) {
    // The thumb is a raised button on the flat track: its top row inside
    // the frame is the white highlight.
    const uint32_t highlight = 0xFFFFFF;
    auto thumbRow = [&] {
        for (int y = 17; y < 184; ++y) {
            POINT p = Desk(8, y);
            if (HeadlessPixel(p.x, p.y) == highlight && HeadlessPixel(p.x - 4, p.y) == highlight) {
                return y;
            }
        }
        return -1;
    };
    struct Case {
        int pos;
        int minRow;
        int maxRow;
    };
    const Case cases[] = {{0, 17, 18}, {50, 90, 95}, {100, 166, 170}};
    for (const Case& c : cases) {
        SetScrollPos(bar_, SB_CTL, c.pos, TRUE);
        UserRunUntilIdle();
        int row = thumbRow();
        EXPECT_GE(row, c.minRow) << c.pos;
        EXPECT_LE(row, c.maxRow) << c.pos;
    }
    // No thumb without a range, or when the bar is disabled.
    EnableWindow(bar_, FALSE);
    UserRunUntilIdle();
    EXPECT_EQ(thumbRow(), -1);
}

}  // namespace
