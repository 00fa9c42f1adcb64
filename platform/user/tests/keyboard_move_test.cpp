/*
 * Checks moving and sizing a window with the keyboard after SC_MOVE or SC_SIZE. The tests make
 * top-level windows, start the command by message or from the system menu, feed keys or mouse
 * events and compare window rectangles. The fixture's message log tells who got the keys: during
 * tracking the window sees no WM_KEYDOWN, and after tracking has ended or was refused the keys
 * reach a window again. UserRunUntilIdle has to run after the input and before a result is read.
 */
#include <string>
#include <vector>

#include "fixture.h"

namespace {

using KeyboardMoveTest = UserTest;

// Movement of the four edges in pixels, after minus before. A plain move shifts opposite edges
// alike, so {16, 8, 16, 8} is 16 to the right and 8 down.
struct Delta {
    int left;
    int top;
    int right;
    int bottom;
};

// Moving and sizing from the system menu: arrow keys move in steps of 8
// pixels, Enter keeps the result, Escape puts the window back.
TEST_F(KeyboardMoveTest, ArrowKeysMoveOrSizeUntilEnterOrEscape) {
    BindAside();  // the window tested keeps its own frame and caption
    struct Case {
        const char* what;
        UINT command;
        std::vector<WORD> keys;
        Delta expect;
    };
    // When sizing, the first arrow only picks an edge, so two VK_RIGHT give 8 and not 16. An arrow
    // across that axis adds a second edge, again without a step: left, left, up, up gives -8 and
    // -8.
    const std::vector<Case> cases = {
        {"move right twice and down", SC_MOVE, {VK_RIGHT, VK_RIGHT, VK_DOWN, VK_RETURN}, {16, 8, 16, 8}},
        {"move, then escape", SC_MOVE, {VK_LEFT, VK_UP, VK_ESCAPE}, {0, 0, 0, 0}},
        {"the first key picks the right edge", SC_SIZE, {VK_RIGHT, VK_RIGHT, VK_RETURN}, {0, 0, 8, 0}},
        {"left edge, then the top-left corner", SC_SIZE, {VK_LEFT, VK_LEFT, VK_UP, VK_UP, VK_RETURN}, {-8, -8, 0, 0}},
        {"top edge moved down", SC_SIZE, {VK_UP, VK_DOWN, VK_DOWN, VK_RETURN}, {0, 16, 0, 0}},
        {"bottom-right corner", SC_SIZE, {VK_RIGHT, VK_DOWN, VK_DOWN, VK_RIGHT, VK_RETURN}, {0, 0, 8, 8}},
        {"size, then escape", SC_SIZE, {VK_DOWN, VK_DOWN, VK_DOWN, VK_ESCAPE}, {0, 0, 0, 0}},
        // Keys along the other axis than the chosen edge's do nothing.
        {"other keys are ignored", SC_SIZE, {VK_RIGHT, VK_LEFT, 'A', VK_RETURN}, {0, 0, -8, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND w = Top("Flytt", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
        UserRunUntilIdle();
        RECT before;
        GetWindowRect(w, &before);
        PostMessage(w, WM_SYSCOMMAND, c.command, 0);
        UserRunUntilIdle();
        EXPECT_EQ(HeadlessCursorShape(), IDC_SIZE);
        // Not cleared again in this case, so the count of 1 at the end also shows that none of the
        // tracking keys got through.
        Log().clear();
        for (WORD k : c.keys) {
            Key(k);
        }
        UserRunUntilIdle();
        RECT after;
        GetWindowRect(w, &after);
        EXPECT_EQ(after.left - before.left, c.expect.left);
        EXPECT_EQ(after.top - before.top, c.expect.top);
        EXPECT_EQ(after.right - before.right, c.expect.right);
        EXPECT_EQ(after.bottom - before.bottom, c.expect.bottom);
        EXPECT_EQ(Count(WM_KEYDOWN, w), 0);  // the keys went to the tracking
        EXPECT_NE(HeadlessCursorShape(), IDC_SIZE);
        // Tracking has ended: keys reach the window again.
        Key(VK_RIGHT);
        UserRunUntilIdle();
        EXPECT_EQ(Count(WM_KEYDOWN, w), 1);
        DestroyWindow(w);
    }
}

TEST_F(KeyboardMoveTest, SizingStopsAtTheSmallestTrackingSize) {
    BindAside();  // the window tested keeps its own frame and caption
    HWND w = Top("Liten", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
    UserRunUntilIdle();
    // The call returns with tracking still on, since the keys that drive and end it come
    // afterwards.
    SendMessage(w, WM_SYSCOMMAND, SC_SIZE, 0);
    Key(VK_DOWN);
    // 40 steps of 8 are 320 pixels, more than the height of 200, so only the limit keeps the
    // bottom edge from passing the top. The 60 steps below do the same for the width.
    for (int i = 0; i < 40; ++i) {
        Key(VK_UP);
    }
    Key(VK_RIGHT);  // the bottom edge turns into the bottom-right corner
    for (int i = 0; i < 60; ++i) {
        Key(VK_LEFT);
    }
    Key(VK_RETURN);
    UserRunUntilIdle();
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 100);
    EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYMINTRACK));
    EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXMINTRACK));
}

TEST_F(KeyboardMoveTest, ChosenFromTheSystemMenuAndEndedByAClick) {
    BindAside();  // the window tested keeps its own frame and caption
    HWND w = Top("Meny", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
    UserRunUntilIdle();
    AltKey(VK_SPACE);
    UserRunUntilIdle();
    ASSERT_TRUE(UserMenuActive());
    Key('F');  // &Flytt
    UserRunUntilIdle();
    EXPECT_FALSE(UserMenuActive());
    ASSERT_NE(Last(WM_SYSCOMMAND), nullptr);
    EXPECT_EQ(Last(WM_SYSCOMMAND)->wParam, SC_MOVE);
    Key(VK_LEFT);
    HeadlessPostMouseMove(400, 400);  // the mouse does not move it ...
    HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, true, 400, 400);  // ... a click keeps the place
    HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, false, 400, 400);
    // Comes after the click has ended tracking, so it must not count: one step from 100 gives 92,
    // two would give 84.
    Key(VK_LEFT);
    UserRunUntilIdle();
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 92);
    EXPECT_EQ(r.top, 100);
}

TEST_F(KeyboardMoveTest, MaximisedOrFixedWindowsRefuse) {
    HWND big = Top("Stor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
    ShowWindow(big, SW_SHOWMAXIMIZED);
    // No WS_THICKFRAME, so there is no sizing border and SC_SIZE has to be refused.
    HWND fixed = Top("Fast", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 50, 50, 200, 100);
    struct Case {
        HWND hwnd;
        UINT command;
    };
    for (Case c : {Case{big, SC_MOVE}, Case{big, SC_SIZE}, Case{fixed, SC_SIZE}}) {
        SetActiveWindow(c.hwnd);
        UserRunUntilIdle();
        RECT before;
        GetWindowRect(c.hwnd, &before);
        Log().clear();
        SendMessage(c.hwnd, WM_SYSCOMMAND, c.command, 0);
        Key(VK_RIGHT);
        Key(VK_RETURN);
        UserRunUntilIdle();
        RECT after;
        GetWindowRect(c.hwnd, &after);
        EXPECT_TRUE(EqualRect(&before, &after));
        // Both the arrow and Enter arrive, so no tracking was started that could have taken them.
        EXPECT_EQ(Count(WM_KEYDOWN, c.hwnd), 2);
    }
}

TEST_F(KeyboardMoveTest, AWindowDestroyedWhileTrackedEndsTheTracking) {
    HWND w = Top("Borte", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
    HWND other = Top("Annen", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 100, 100);
    UserRunUntilIdle();
    SendMessage(w, WM_SYSCOMMAND, SC_MOVE, 0);
    // Destroyed in the middle of tracking, with no Enter or Escape. If tracking outlived its
    // window, it would swallow the key meant for the other one.
    DestroyWindow(w);
    SetActiveWindow(other);
    Log().clear();
    Key(VK_RIGHT);
    UserRunUntilIdle();
    EXPECT_EQ(Count(WM_KEYDOWN, other), 1);
}

}  // namespace
