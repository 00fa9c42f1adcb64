// The first top-level window with a caption shown is the Linux window: it
// covers the desktop without a frame of its own, the Linux window's title
// is its title, and it is let go when it goes.
#include "fixture.h"

namespace {

using BindTest = UserTest;

TEST_F(BindTest, TheFirstCaptionedWindowShownCoversTheDesktopAndNamesTheWindow) {
    EXPECT_FALSE(HeadlessWindow().shown);
    HWND top = Top("Regneark");
    ASSERT_NE(top, 0);
    EXPECT_TRUE(HeadlessWindow().shown);
    RECT wr;
    GetWindowRect(top, &wr);
    EXPECT_EQ(wr.left, 0);
    EXPECT_EQ(wr.top, 0);
    EXPECT_EQ(wr.right, ScreenWidth());
    EXPECT_EQ(wr.bottom, ScreenHeight());
    RECT cr;
    GetClientRect(top, &cr);
    EXPECT_EQ(cr.right, ScreenWidth()) << "no border of its own";
    EXPECT_EQ(cr.bottom, ScreenHeight()) << "no caption of its own";
    EXPECT_EQ(HeadlessTitle(), "Regneark");
    // A second window keeps its frame, and the title stays the bound one's
    // while the other is active.
    HWND other = Top("Annet", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 200, 150);
    ASSERT_NE(other, 0);
    EXPECT_EQ(GetActiveWindow(), other);
    GetClientRect(other, &cr);
    EXPECT_LT(cr.bottom, 150 - GetSystemMetrics(SM_CYCAPTION));
    EXPECT_EQ(HeadlessTitle(), "Regneark");
    SetWindowText(top, "Budsjett");
    EXPECT_EQ(HeadlessTitle(), "Budsjett");
    // Moving and sizing are the window manager's: greyed in its system menu.
    SetActiveWindow(top);
    HeadlessPostKey(VK_MENU, true);
    HeadlessPostKey(VK_SPACE, true, ' ');
    HeadlessPostKey(VK_SPACE, false);
    HeadlessPostKey(VK_MENU, false);
    UserRunUntilIdle();
    ASSERT_TRUE(UserMenuActive());
    HMENU sys = GetSystemMenu(top, FALSE);
    EXPECT_EQ(GetMenuState(sys, SC_MOVE, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    EXPECT_EQ(GetMenuState(sys, SC_SIZE, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    EXPECT_EQ(GetMenuState(sys, SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED, 0u);
    Key(VK_ESCAPE);
    Key(VK_ESCAPE);
    UserRunUntilIdle();
    // Gone: the Linux window hides, and the next window shown takes its place.
    DestroyWindow(top);
    EXPECT_FALSE(HeadlessWindow().shown);
    ShowWindow(other, SW_HIDE);
    ShowWindow(other, SW_SHOW);
    EXPECT_TRUE(HeadlessWindow().shown);
    GetWindowRect(other, &wr);
    EXPECT_EQ(wr.right, ScreenWidth());
    EXPECT_EQ(HeadlessTitle(), "Annet");
}

TEST_F(BindTest, AWindowWithoutACaptionShowsNothingOnTheLinuxDesktop) {
    HWND popup = Top("", WS_POPUP | WS_VISIBLE, 10, 10, 100, 80);
    ASSERT_NE(popup, 0);
    EXPECT_FALSE(HeadlessWindow().shown);
    RECT wr;
    GetWindowRect(popup, &wr);
    EXPECT_EQ(wr.right - wr.left, 100) << "it keeps its own size";
}

TEST_F(BindTest, TheLinuxCloseIsTheSystemCloseAndWaitsForAModalOwner) {
    HWND top = Top("Ramme");
    ASSERT_NE(top, 0);
    EnableWindow(top, FALSE);
    Log().clear();
    HeadlessPostClose();
    UserRunUntilIdle();
    EXPECT_EQ(Count(WM_SYSCOMMAND, top), 0) << "disabled by a dialog: nothing happens";
    EXPECT_TRUE(IsWindow(top));
    EnableWindow(top, TRUE);
    HeadlessPostClose();
    UserRunUntilIdle();
    const Seen* sc = Last(WM_SYSCOMMAND);
    ASSERT_NE(sc, nullptr);
    EXPECT_EQ(sc->wParam & 0xFFF0, static_cast<WPARAM>(SC_CLOSE));
    EXPECT_FALSE(IsWindow(top)) << "the default close destroys it";

    // With its system menu open, the menu closes first and the close goes on.
    top = Top("Ramme");
    ASSERT_NE(top, 0);
    AltKey(VK_SPACE);
    UserRunUntilIdle();
    ASSERT_TRUE(UserMenuActive());
    HeadlessPostClose();
    UserRunUntilIdle();
    EXPECT_FALSE(UserMenuActive());
    EXPECT_FALSE(IsWindow(top));
}

}  // namespace
