// The frame menu after a real start: the bindings decide which items show.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "dialogs/menus/menus.h"
#include "dialogs/menus/tests/running_program.h"
#include "platform/screen/testapi.h"
#include "platform/user/testapi.h"

namespace {

// Adds nothing to the running program; it only gives the tests their suite name.
struct FrameMenu : RunningProgram {};

TEST_F(FrameMenu, FileMenuShowsOnlyTheItemsOfAPlainWorksheetWithoutTemplatesOrTwins) {
    HMENU bar = GetMenu(frame);
    ASSERT_NE(bar, 0);

    // The bar: the worksheet takes Range; Chart, Query and Transcript stay away.
    std::string barText = MenuTexts(bar);
    // The literal is split because a hex escape takes in every hex digit that follows, and d and e
    // are hex digits.
    EXPECT_NE(barText.find("&Omr\xE5" "de"), std::string::npos) << barText;
    EXPECT_EQ(barText.find("&Diagram"), std::string::npos) << barText;
    EXPECT_EQ(barText.find("S&p\xF8" "rring"), std::string::npos) << barText;
    EXPECT_EQ(barText.find("&Transkript"), std::string::npos) << barText;

    // Pressing and releasing Alt alone activates the bar; F then opens the popup by its mnemonic.
    // The items are read only after that, when they have been brought up to date for display.
    main.KeyDown(VK_MENU);
    main.KeyUp(VK_MENU);
    main.PressKey('F', 'f');
    ASSERT_TRUE(UserMenuActive());
    Screenshot("frame_file_menu.png");

    HMENU file = GetSubMenu(bar, 0);
    std::vector<MenuItem> items = MenuItems(file);
    std::string all = MenuTexts(file);
    std::set<std::string> seen;
    for (const MenuItem& i : items) {
        if (i.id == 0) {
            continue;   // separators
        }
        // A percent sign would mean that a text template is showing instead of a finished text.
        EXPECT_EQ(i.text.find('%'), std::string::npos) << all;
        // Two equal texts would mean that both items of a swap pair are present.
        EXPECT_TRUE(seen.insert(i.text).second) << "twice: " << i.text << " in " << all;
    }
    // GetMenuState answers -1 for an id the menu does not hold, so these must be gone, not merely
    // grayed.
    for (UINT gone : {465u, 523u, 524u, 526u, 528u, 536u}) {
        EXPECT_EQ(GetMenuState(file, gone, MF_BYCOMMAND), static_cast<UINT>(-1)) << gone << " " << all;
    }
    // The counterpart check: without it a popup that had lost all its items would pass.
    for (UINT kept : {520u, 521u, 522u, 525u, 527u, 533u, 535u}) {
        EXPECT_NE(GetMenuState(file, kept, MF_BYCOMMAND), static_cast<UINT>(-1)) << kept << " " << all;
    }

    // The first Escape closes the popup and leaves the bar active; the second leaves the bar.
    main.PressKey(VK_ESCAPE);
    main.PressKey(VK_ESCAPE);
    EXPECT_FALSE(UserMenuActive());

    // Opening it again changes nothing: removed items stay in the list.
    main.KeyDown(VK_MENU);
    main.KeyUp(VK_MENU);
    main.PressKey('F', 'f');
    EXPECT_EQ(MenuTexts(file), all);
    main.PressKey(VK_ESCAPE);
    main.PressKey(VK_ESCAPE);

    Quit();
}

}  // namespace
