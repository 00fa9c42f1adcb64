// The frame menu after a real start: the bindings decide which items show.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "core/app/mainloop.h"
#include "app/mainwin.h"
#include "app/startup.h"
#include "app/testapi.h"
#include "app/wiring.h"
#include "dialogs/menus/menus.h"
#include "launcher/preloader.h"
#include "platform/screen/testapi.h"
#include "platform/user/testapi.h"
#include "platform/win.h"
#include "testsupport/driver.h"
#include "testsupport/full_start.h"

namespace {

struct Item {
    std::string text;
    UINT id;
    UINT state;
};

std::vector<Item> Items(HMENU menu) {
    std::vector<Item> out;
    int n = GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
        char text[80] = {};
        GetMenuString(menu, i, text, sizeof text, MF_BYPOSITION);
        out.push_back({text, GetMenuItemID(menu, i), GetMenuState(menu, i, MF_BYPOSITION)});
    }
    return out;
}

std::string Dump(const std::vector<Item>& items) {
    std::string s;
    for (const Item& i : items) {
        s += "[" + i.text + "] ";
    }
    return s;
}

TEST(FrameMenu, FileMenuShowsOnlyTheItemsOfAPlainWorksheetWithoutTemplatesOrTwins) {
    if (!testsupport::HaveProgramFiles()) {
        GTEST_SKIP() << "program files not built";
    }
    HINSTANCE instance = PreloaderInitProgram(0, nullptr);
    ASSERT_NE(instance, 0);
    testsupport::FullStartPrepare([](int) {}, ProgramDriver::WaitHook);

    ProgramDriver main;
    ASSERT_TRUE(main.Start([instance] { return WINMAIN(instance, 0, "", SW_SHOWNORMAL); }));
    ASSERT_TRUE(main.Running());
    HWND frame = AppFrameWindow();
    ASSERT_NE(frame, 0);
    HMENU bar = GetMenu(frame);
    ASSERT_NE(bar, 0);

    // The bar: the worksheet takes Range; Chart, Query and Transcript stay away.
    std::vector<Item> barItems = Items(bar);
    std::string barText = Dump(barItems);
    EXPECT_NE(barText.find("&Omr\xE5" "de"), std::string::npos) << barText;
    EXPECT_EQ(barText.find("&Diagram"), std::string::npos) << barText;
    EXPECT_EQ(barText.find("S&p\xF8" "rring"), std::string::npos) << barText;
    EXPECT_EQ(barText.find("&Transkript"), std::string::npos) << barText;

    main.KeyDown(VK_MENU);
    main.KeyUp(VK_MENU);
    main.PressKey('F', 'f');
    ASSERT_TRUE(UserMenuActive());
    const char* tmp = std::getenv("TMPDIR");
    main.WritePng(std::string(tmp != nullptr ? tmp : "/tmp") + "/frame_file_menu.png");

    HMENU file = GetSubMenu(bar, 0);
    std::vector<Item> items = Items(file);
    std::string all = Dump(items);
    std::set<std::string> seen;
    for (const Item& i : items) {
        if (i.id == 0) {
            continue;   // separators
        }
        EXPECT_EQ(i.text.find('%'), std::string::npos) << all;
        EXPECT_TRUE(seen.insert(i.text).second) << "twice: " << i.text << " in " << all;
    }
    for (UINT gone : {465u, 523u, 524u, 526u, 528u, 536u}) {
        EXPECT_EQ(GetMenuState(file, gone, MF_BYCOMMAND), static_cast<UINT>(-1)) << gone << " " << all;
    }
    for (UINT kept : {520u, 521u, 522u, 525u, 527u, 533u, 535u}) {
        EXPECT_NE(GetMenuState(file, kept, MF_BYCOMMAND), static_cast<UINT>(-1)) << kept << " " << all;
    }

    main.PressKey(VK_ESCAPE);
    main.PressKey(VK_ESCAPE);
    EXPECT_FALSE(UserMenuActive());

    // Opening it again changes nothing: removed items stay in the list.
    main.KeyDown(VK_MENU);
    main.KeyUp(VK_MENU);
    main.PressKey('F', 'f');
    EXPECT_EQ(Dump(Items(file)), all);
    main.PressKey(VK_ESCAPE);
    main.PressKey(VK_ESCAPE);

    main.KeyDown(VK_MENU);
    main.PressKey(VK_F4);
    if (main.Running()) {
        main.KeyUp(VK_MENU);
    }
    EXPECT_TRUE(main.Ended());
    AppSetExitHook(nullptr);
    MainLoopSetWait(nullptr);
}

}  // namespace
