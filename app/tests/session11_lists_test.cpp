// Lists on the pages worked with the keys: a name picked in Gå til's list
// by typing its first letter (again for the next name of that letter),
// Home and End, Enter taking it and Escape leaving the pointer where it
// was; Verktøy > Makro > Utfør's list of names the same way.
#include "app/tests/session11_steps.h"

namespace {

struct KeyboardLists : FileDialogSteps {
    static std::string Selected(HWND page, int id) {
        HWND list = GetDlgItem(page, id);
        int at = static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0));
        char text[80] = {};
        if (at >= 0) SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
        return text;
    }
};

TEST_F(KeyboardLists, ANameIsPickedInGoToByItsFirstLetter) {
    NameRange("alfa", "a1..a3");
    NameRange("beta", "c5");
    NameRange("bilag", "d7");
    NameRange("gamma", "e10");
    struct Step {
        std::vector<uint16_t> keys;   // letters are typed, others pressed
        const char* selected;
        const char* pointer;          // after Enter
    };
    const Step steps[] = {
        {{'G'}, "GAMMA", "E10"},
        {{'B'}, "BETA", "C5"},
        {{'B', 'B'}, "BILAG", "D7"},
        {{VK_END}, "GAMMA", "E10"},
        {{VK_HOME}, "ALFA", "A1"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.selected);
        GoTo("B2");
        Press(VK_F5);
        HWND page = Page();
        ASSERT_NE(page, 0);
        Alt('O');
        ASSERT_EQ(GetFocus(), GetDlgItem(page, 103)) << "the list is reached by its letter";
        for (uint16_t k : s.keys) {
            if (k >= 'A' && k <= 'Z') {
                Type(std::string(1, static_cast<char>(k + 'a' - 'A')));
            } else {
                Press(k);
            }
        }
        EXPECT_EQ(Selected(page, 103), s.selected);
        if (std::string(s.selected) == "BILAG") Shot("s11_goto_list.png");
        Press(VK_RETURN);
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
        EXPECT_TRUE(Pointer(s.pointer)) << "the pointer goes to the name";
    }
    GoTo("B2");
    Press(VK_F5);
    Alt('O');
    Type("g");
    Press(VK_ESCAPE);
    EXPECT_EQ(Page(), 0);
    EXPECT_TRUE(Pointer("B2")) << "Escape leaves the pointer";
}

}  // namespace
