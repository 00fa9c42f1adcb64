// Windows as a user arranges them: two files side by side from Vindu >
// Side ved side and overlapped again with Vindu > Overlappet, Ctrl+F6
// between them; one window split side by side with Vis > Del and the two
// panes scrolled apart, the split lifted; titles frozen and the sheet paged
// down under them; zoom in and out. Each step is looked at in a screenshot.
#include "app/tests/session_steps.h"

#include "display/state/state.h"
#include "display/views/windowview.h"
#include "display/windows/records.h"

namespace {

struct WindowsSession : SessionSteps {
    static RECT Placed(HWND w) {
        RECT r{};
        GetWindowRect(w, &r);
        return r;
    }
    static bool Overlap(const RECT& a, const RECT& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    }
};

TEST_F(WindowsSession, TwoFilesTiledCascadedAndSwitchedWithCtrlF6) {
    Entry("en");
    HWND first = WindowCurrent()->window;
    NewFile();
    Entry("to");
    HWND second = WindowCurrent()->window;
    ASSERT_NE(first, second);

    PickById('I', 679);   // Vindu > Side ved side
    Shot("s2_windows_tiled.png");
    RECT a = Placed(first), b = Placed(second);
    EXPECT_FALSE(Overlap(a, b)) << "tiled windows do not cover each other";
    EXPECT_TRUE(IsWindowVisible(first) && IsWindowVisible(second));

    PickById('I', 680);   // Vindu > Overlappet
    Shot("s2_windows_cascaded.png");
    a = Placed(first);
    b = Placed(second);
    EXPECT_TRUE(Overlap(a, b));
    EXPECT_NE(a.top, b.top) << "each window a step below the other";

    // Ctrl+F6 goes to the other window; typing goes into its file.
    HWND was = WindowCurrent()->window;
    Ctrl(VK_F6);
    EXPECT_NE(WindowCurrent()->window, was);
    Ctrl(VK_F6);
    EXPECT_EQ(WindowCurrent()->window, was);
    Entry("igjen");
    EXPECT_EQ(wstest::CellText(CellPointerGet()), "L'igjen");
    EXPECT_EQ(wstest::Cells(FileCurrent()).size(), 1u) << "the entry replaced the file's one cell";
}

TEST_F(WindowsSession, ASplitTitlesAndZoomSeenOnTheScreen) {
    for (int row = 1; row <= 40; ++row) Entry(std::to_string(row), VK_DOWN);
    Press(VK_HOME);
    Press(VK_RIGHT, 2);
    Entry("midt");
    Press(VK_RIGHT);
    Entry("siste");
    Press(VK_LEFT);

    // Side by side at column C: the right pane scrolls on its own.
    PickById('V', 582);   // Vis > Del
    ASSERT_NE(Page(), 0);
    Choose('S');
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(DisplayStateLive().paneCount, 2);
    Press(VK_F6);         // the other pane
    Press(VK_NEXT, 2);
    Shot("s2_windows_split.png");
    PickById('V', 583);   // Opphev deling
    EXPECT_EQ(DisplayStateLive().paneCount, 1);

    // Titles frozen at row 3: paging down keeps rows 1-2 on the screen.
    Press(VK_HOME);
    Press(VK_DOWN, 2);
    Pick('V', 'F');
    ASSERT_NE(Page(), 0);
    Choose('R');
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0);
    Press(VK_NEXT, 2);
    Shot("s2_windows_titles.png");
    Press(VK_HOME);
    EXPECT_TRUE(Pointer("A3")) << "Home stops below the titles";
    PickById('V', 581);

    // Zoom in twice and out once.
    WindowView* view = WindowViewCurrent();
    ASSERT_NE(view, nullptr);
    const int zoom = view->zoom;
    PickById('V', 577);
    PickById('V', 577);
    EXPECT_GT(WindowViewCurrent()->zoom, zoom);
    Shot("s2_windows_zoomed.png");
    PickById('V', 578);
    EXPECT_GT(WindowViewCurrent()->zoom, zoom);
    PickById('V', 578);
    EXPECT_EQ(WindowViewCurrent()->zoom, zoom) << "out as many steps as in gives the zoom back";
}

}  // namespace
