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

LRESULT FrameSpy(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITMENUPOPUP && HIWORD(lParam) == 0) {
        g_popupsOpened.push_back(static_cast<HMENU>(wParam));
    }
    return CallWindowProc(g_framePrevious, hwnd, msg, wParam, lParam);
}

HWND g_found = 0;
BOOL FindSheetArea(HWND child, LPARAM) {
    char cls[32] = {};
    GetClassName(child, cls, sizeof cls);
    if (std::strcmp(cls, "QzrWSheetArea") == 0 && IsWindowVisible(child)) {
        g_found = child;
        return FALSE;
    }
    return TRUE;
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

struct QuickMenu : RunningProgram {};

TEST_F(QuickMenu, RightClickInTheCellsOpensTheWorksheetQuickMenu) {
    g_popupsOpened.clear();
    g_framePrevious = SetWindowProc(frame, FrameSpy);

    g_found = 0;
    EnumChildWindows(frame, FindSheetArea, 0);
    ASSERT_NE(g_found, 0) << "the worksheet's cell area";
    RECT area{};
    GetWindowRect(g_found, &area);
    int x = (area.left + area.right) / 2, y = (area.top + area.bottom) / 2;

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

    // Releasing the button where it was pressed keeps the menu; Escape closes it.
    HeadlessPostMouseButton(SCREEN_BUTTON_RIGHT, false, x, y);
    main.RunUntilIdle();
    EXPECT_TRUE(UserMenuActive()) << "a click without a drag keeps the quick menu open";
    main.PressKey(VK_ESCAPE);
    EXPECT_FALSE(UserMenuActive());

    SetWindowProc(frame, g_framePrevious);
    Quit();
}

}  // namespace
