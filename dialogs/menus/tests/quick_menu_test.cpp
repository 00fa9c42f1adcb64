// The quick menu after a real start: a right click in the cells opens the
// worksheet's popup of the quick menus, with the items its bindings leave.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "dialogs/menus/menus.h"
#include "dialogs/menus/tests/running_program.h"
#include "platform/screen/screen.h"
#include "platform/screen/testapi.h"
#include "platform/user/testapi.h"

namespace {

// What the frame is told while a popup opens (the frame owns the quick menus).
WNDPROC g_framePrevious = nullptr;
std::vector<HMENU> g_popupsOpened;
std::vector<UINT> g_commands;

LRESULT FrameSpy(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITMENUPOPUP && HIWORD(lParam) == 0) {
        g_popupsOpened.push_back(static_cast<HMENU>(wParam));
    }
    if (msg == WM_COMMAND) {
        g_commands.push_back(static_cast<UINT>(wParam));
    }
    return CallWindowProc(g_framePrevious, hwnd, msg, wParam, lParam);
}


std::set<UINT> Ids(HMENU menu) {
    std::set<UINT> ids;
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
        UINT id = GetMenuItemID(menu, i);
        if (id != 0) {
            ids.insert(id);
        }
    }
    return ids;
}

// A pop-up menu keeps the program in the menu's own loop until it closes;
// there the program waits for the user as its main loop does.
struct QuickMenu : RunningProgram {
    UserModalIdleHook previous = nullptr;
    void SetUp() override {
        RunningProgram::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        previous = UserSetModalIdleHook([](HWND) { ProgramDriver::WaitHook(); });
        g_popupsOpened.clear();
        g_commands.clear();
        g_framePrevious = SetWindowProc(frame, FrameSpy);
    }
    void TearDown() override {
        if (frame != 0 && IsWindow(frame)) {
            SetWindowProc(frame, g_framePrevious);
        }
        UserSetModalIdleHook(previous);
        RunningProgram::TearDown();
    }
    POINT CellAreaCentre() {
        HWND sheetArea = FindVisible(frame, "QzrWSheetArea");
        EXPECT_NE(sheetArea, 0) << "the worksheet's cell area";
        RECT area{};
        GetWindowRect(sheetArea, &area);
        return POINT{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
    }
};

TEST_F(QuickMenu, RightClickInTheCellsOpensTheWorksheetQuickMenu) {
    POINT centre = CellAreaCentre();
    int x = centre.x, y = centre.y;

    // A left click leaves no menu; the right button opens one at the click.
    main.Click(x, y, SCREEN_BUTTON_LEFT);
    EXPECT_FALSE(UserMenuActive());
    HeadlessPostMouseMove(x, y);
    HeadlessPostMouseButton(SCREEN_BUTTON_RIGHT, true, x, y);
    main.RunUntilIdle();
    ASSERT_TRUE(UserMenuActive());
    ASSERT_EQ(g_popupsOpened.size(), 1u);
    HMENU popup = g_popupsOpened.front();
    Screenshot("worksheet_quick_menu.png");

    // The worksheet's popup: its clipboard items, one copy pair of the six,
    // nothing of the other kinds' popups and no text template.
    std::set<UINT> ids = Ids(popup);
    std::string all = MenuTexts(popup);
    EXPECT_EQ(all.find('%'), std::string::npos) << all;
    for (UINT kept : {540u, 637u, 641u, 585u, 586u}) {
        EXPECT_EQ(ids.count(kept), 1u) << kept << " " << all;
    }
    int copies = 0;
    for (UINT copy = 554; copy <= 559; ++copy) {
        copies += static_cast<int>(ids.count(copy));
    }
    EXPECT_EQ(copies, 2) << all;
    for (UINT foreign : {649u, 664u, 675u, 567u}) {
        EXPECT_EQ(ids.count(foreign), 0u) << foreign << " " << all;
    }
    // A plain cell has none of the size items, and no separator stands
    // where they would.
    int n = GetMenuItemCount(popup);
    ASSERT_GT(n, 0);
    EXPECT_EQ(GetMenuState(popup, n - 1, MF_BYPOSITION) & MF_SEPARATOR, 0u) << all;

    // Releasing the button where it was pressed keeps the menu; Escape closes it.
    HeadlessPostMouseButton(SCREEN_BUTTON_RIGHT, false, x, y);
    main.RunUntilIdle();
    EXPECT_TRUE(UserMenuActive()) << "a click without a drag keeps the quick menu open";
    main.PressKey(VK_ESCAPE);
    EXPECT_FALSE(UserMenuActive());
    EXPECT_TRUE(g_commands.empty());
    Quit();
}

TEST_F(QuickMenu, DraggingWithTheRightButtonPicksTheItemWhereItIsReleased) {
    POINT centre = CellAreaCentre();
    int x = centre.x, y = centre.y;
    HeadlessPostMouseMove(x, y);
    HeadlessPostMouseButton(SCREEN_BUTTON_RIGHT, true, x, y);
    main.RunUntilIdle();
    ASSERT_TRUE(UserMenuActive());
    ASSERT_EQ(g_popupsOpened.size(), 1u);
    HMENU popup = g_popupsOpened.front();
    HWND popupWindow = FindVisible(0, "#32768");
    ASSERT_NE(popupWindow, 0);
    RECT pr{};
    GetWindowRect(popupWindow, &pr);

    // A moment later the pointer moves onto the first item with the button
    // held, and lets go there.
    UINT first = GetMenuItemID(popup, 0);
    ASSERT_NE(first, 0u);
    ASSERT_NE(first, 0xFFFFu);
    HeadlessAdvanceTime(400);
    int ix = (pr.left + pr.right) / 2, iy = pr.top + 10;
    HeadlessPostMouseMove(ix, iy);
    HeadlessPostMouseButton(SCREEN_BUTTON_RIGHT, false, ix, iy);
    main.RunUntilIdle();
    EXPECT_FALSE(UserMenuActive());
    ASSERT_FALSE(g_commands.empty());
    EXPECT_EQ(g_commands.front(), first);
    Quit();
}

}  // namespace
