// Menu items whose commands belong to parts the program lacks (mail,
// links to other programs' data, the style gallery, the help viewer)
// answer with a box when a user picks them, as the menu's other such items
// do, instead of doing nothing.
#include "app/tests/session_steps.h"

namespace {

struct Unavailable : SessionSteps {};

TEST_F(Unavailable, EachItemOfAMissingPartSaysSoAndTheSheetGoesOn) {
    Entry("12", VK_DOWN);
    struct Case {
        const char* menu;
        char popup;
        char inner;   // 0: the item is on the popup itself
        char item;
        const char* says;
    };
    const char* const kLibrary = "Kan ikke laste";
    const char* const kHelp = "Hjelpen kan ikke vises";
    const Case cases[] = {
        {"Fil > Send post", 'F', 0, 'O', kLibrary},
        {"Rediger > Koplinger", 'R', 0, 'I', kLibrary},
        {"Stil > Galleri", 'S', 0, 'G', kLibrary},
        {"Hjelp > Register", 'H', 0, 'R', kHelp},
        {"Hjelp > Tastatur", 'H', 0, 'T', kHelp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu);
        if (c.inner != 0) {
            PickNested(c.popup, c.inner, c.item);
        } else {
            Pick(c.popup, c.item);
        }
        main.RunUntilIdle();
        ASSERT_NE(Page(), 0) << "the item does nothing";
        std::string text = ErrorBoxText();
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        Press(VK_RETURN);
        ASSERT_EQ(Page(), 0);
        // The sheet takes its keys again and nothing in it changed.
        EXPECT_EQ(At("A1"), "N12");
    }
    Entry("7");
    EXPECT_EQ(At("A2"), "N7");
}

// The Analyser menu lists only the pages it has.
TEST_F(Unavailable, TheAnalysisMenuHasNoItemWithoutACommand) {
    HMENU bar = GetMenu(frame);
    bool found = false;
    for (int i = 0; i < GetMenuItemCount(bar) && !found; ++i) {
        HMENU popup = GetSubMenu(bar, i);
        for (int j = 0; popup != 0 && j < GetMenuItemCount(popup); ++j) {
            HMENU inner = GetSubMenu(popup, j);
            if (inner != 0 && GetMenuState(inner, 646, MF_BYCOMMAND) != static_cast<UINT>(-1)) {
                found = true;
                EXPECT_EQ(GetMenuState(inner, 648, MF_BYCOMMAND), static_cast<UINT>(-1));
            }
        }
    }
    EXPECT_TRUE(found);
}

// A row put in while the sheet's last row holds something would push it off
// the sheet: the box says there is no room, and nothing moved.
TEST_F(Unavailable, ARowInsertThatWouldPushTheLastRowOffSaysThereIsNoRoom) {
    Entry("1");
    GoTo("A8192");
    Entry("last");
    const ModelText before = ModelText::Now();
    PickById('R', 560);   // Rediger > Sett inn
    ASSERT_NE(Page(), 0);
    Choose('R');
    Alt('O');
    Type("A1");
    Press(VK_RETURN);
    std::string text = ErrorBoxText();
    EXPECT_NE(text.find("ikke plass"), std::string::npos) << text;
    while (Page() != 0) Press(VK_ESCAPE);
    EXPECT_EQ(ModelText::Now(), before);
    EXPECT_EQ(At("A8192"), "L'last");
}

}  // namespace
