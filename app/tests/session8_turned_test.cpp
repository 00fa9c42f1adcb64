// Month headings with Norwegian letters stood on end by a macro the user
// types into cells ({RETNING}) and runs with its Ctrl key: the heading row
// grows to hold them, the figures below keep their rows, Ctrl+Z takes the
// turn and the row's height back, and the macro run again turns them once
// more. Saved under a name with Norwegian letters, the window's title and
// the Vindu list show the name as typed.
#include "app/tests/session_steps.h"

#include "display/paint/geometry.h"

namespace {

struct TurnedHeadings : SessionSteps {
    static std::string Title(HWND w) {
        char text[80] = {};
        GetWindowText(w, text, sizeof text);
        return text;
    }
    // The window entries at the foot of the Vindu menu.
    std::vector<std::string> WindowList() {
        HMENU bar = GetMenu(frame);
        std::vector<std::string> out;
        for (int i = 0; i < GetMenuItemCount(bar); ++i) {
            char text[80] = {};
            GetMenuString(bar, i, text, sizeof text, MF_BYPOSITION);
            if (std::string(text) != "V&indu") continue;
            HMENU menu = GetSubMenu(bar, i);
            for (int k = 0; k < GetMenuItemCount(menu); ++k) {
                char item[80] = {};
                GetMenuString(menu, k, item, sizeof item, MF_BYPOSITION);
                if (item[0] == '&' && item[1] >= '1' && item[1] <= '9') out.push_back(item);
            }
        }
        return out;
    }
    void Park() {
        Press(VK_HOME);
        Press(VK_DOWN, 6);
    }
};

TEST_F(TurnedHeadings, HeadingsStoodOnEndUndoneTurnedAgainAndKeptUnderANorwegianName) {
    const char* months[] = {"Januar", "Februar", "M\xE5" "ned \xF8" "k"};
    GoTo("B1");
    for (const char* m : months) Entry(m, VK_RIGHT);
    GoTo("B2");
    for (const char* v : {"1200", "-350", "980"}) Entry(v, VK_RIGHT);
    GoTo("H1");
    Entry("{RETNING 4;90;B1..D1}");
    NameRange("\\d", "h1");
    Press(VK_HOME);
    const int upright = RowHeight(0, 0), figures = RowHeight(0, 1);
    ASSERT_GT(upright, 0);

    Ctrl('D');
    Settle();
    ASSERT_EQ(ErrorBoxText(), "");
    const int turned = RowHeight(0, 0);
    EXPECT_GT(turned, 3 * upright) << "the heading row holds the months standing up";
    EXPECT_EQ(RowHeight(0, 1), figures) << "the figures keep their row";
    Park();
    Shot("session8_turned_headings.png");
    const std::vector<uint32_t> turnedPixels = BlockPixels(4, 2);

    Ctrl('Z');
    EXPECT_EQ(RowHeight(0, 0), upright) << "the undo takes the row's height back";
    Shot("session8_turned_undone.png");
    Ctrl('D');
    Settle();
    EXPECT_EQ(RowHeight(0, 0), turned);
    Park();
    EXPECT_EQ(BlockPixels(4, 2), turnedPixels) << "turned again, the headings look as before";

    // Saved as "månedøk": the title and the Vindu list spell it so.
    SaveAs("m\xE5" "ned\xF8" "k");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    const std::string name = "M\xC5" "NED\xD8" "K.CW4";
    EXPECT_NE(Title(WindowCurrent()->window).find(name), std::string::npos) << Title(WindowCurrent()->window);
    const std::vector<std::string> list = WindowList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_NE(list[0].find(name), std::string::npos) << list[0];
    Shot("session8_turned_saved.png");
}

}  // namespace
