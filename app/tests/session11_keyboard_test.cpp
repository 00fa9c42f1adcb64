// Brukeroppsett worked with the keys alone by a user who sets up the
// program: its fields reached by their letters; values out of range, or no
// number at all, refused with a message that says which way they are out
// and nothing of the setup changed; Escape leaving everything as it was;
// Tab and Shift+Tab walking the page round; a check box turned by its
// letter and by Space, saving by itself turned on every quarter of an
// hour, Enter taking the page; what was taken shows when the page opens
// again and holds at the next start.
#include "app/tests/session11_steps.h"

namespace {

struct KeyboardSetup : FileDialogSteps {
    void OpenSetup() {
        Pick('E', 'B');
        ASSERT_NE(Page(), 0);
        ASSERT_EQ(Text(Page()), "Brukeroppsett");
    }
    // A field reached by its letter and typed over.
    void Retype(char letter, const std::string& text) {
        Alt(letter);
        Press(VK_END);
        Press(VK_BACK, 20);
        Type(text);
    }
    bool Checked(int id) { return SendDlgItemMessage(Page(), id, BM_GETCHECK, 0, 0) == 1; }
    // The recent-files count and the minutes between saves as the page
    // shows them when it opens.
    std::pair<std::string, std::string> Shown() {
        OpenSetup();
        std::pair<std::string, std::string> out{FieldText(Page(), 103), FieldText(Page(), 105)};
        Press(VK_ESCAPE);
        EXPECT_EQ(Page(), 0);
        return out;
    }
};

TEST_F(KeyboardSetup, FieldsOutOfRangeAreRefusedAndTheSetupKeptByTheKeys) {
    const std::pair<std::string, std::string> before = Shown();
    ASSERT_EQ(before.first, std::to_string(RecentFilesCount()));

    struct Case {
        char letter;
        const char* typed;
        const char* told;   // words the message must hold
    };
    const Case refused[] = {
        {'N', "6", "h\xF8yeste"}, {'N', "-1", "laveste"}, {'N', "abc", "helt tall"},
        {'M', "0", "laveste"},    {'M', "100", "h\xF8yeste"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.typed);
        OpenSetup();
        Retype(c.letter, c.typed);
        if (std::string(c.typed) == "100") Shot("s11_setup_typed.png");
        Press(VK_RETURN);
        std::string told = ErrorBoxText();
        EXPECT_NE(told, "") << "the value is refused with a message";
        EXPECT_NE(told.find(c.told), std::string::npos) << told;
        if (std::string(c.typed) == "100") Shot("s11_setup_refused.png");
        for (int i = 0; i < 3 && Page() != 0; ++i) Press(ErrorBoxText().empty() ? VK_ESCAPE : VK_RETURN);
        ASSERT_EQ(Page(), 0);
        EXPECT_EQ(Shown(), before) << "nothing of the setup changed";
    }

    // The count of passes on Omberegning, reached from the setup, the same.
    OpenSetup();
    Alt('B');
    ASSERT_EQ(Text(Page()), "Omberegning");
    Alt('I');
    Press(VK_END);
    Press(VK_BACK, 5);
    Type("mange");
    Press(VK_RETURN);
    std::string told = ErrorBoxText();
    EXPECT_NE(told.find("helt tall"), std::string::npos) << "a text that is no number: " << told;
    for (int i = 0; i < 3 && Page() != 0; ++i) Press(ErrorBoxText().empty() ? VK_ESCAPE : VK_RETURN);
    ASSERT_EQ(Page(), 0);

    // Escape leaves the settings as they were.
    OpenSetup();
    Retype('N', "2");
    Retype('M', "30");
    Press(VK_ESCAPE);
    ASSERT_EQ(Page(), 0);
    EXPECT_EQ(Shown(), before);

    // Tab walks the page from top to bottom and round, Shift+Tab back.
    OpenSetup();
    const int order[] = {101, 110, 103, 111, 112, 113, 105, 114, 115, IDOK, IDCANCEL, 106, 101};
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), order[0]) << "the page opens in its first field";
    for (size_t i = 1; i < std::size(order); ++i) {
        Press(VK_TAB);
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), order[i]) << "Tab number " << i;
    }
    for (size_t i = std::size(order) - 1; i-- > 0;) {
        Shift(VK_TAB);
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), order[i]) << "Shift+Tab to " << order[i];
    }
    Press(VK_ESCAPE);

    // The letter of a check box turns it, and Space turns it back; Enter in
    // a field takes the page.
    OpenSetup();
    HWND page = Page();
    bool undo = Checked(112);
    Alt('A');
    EXPECT_EQ(Checked(112), !undo) << "the letter of a check box turns it";
    EXPECT_EQ(GetFocus(), GetDlgItem(page, 112));
    Press(VK_SPACE);
    EXPECT_EQ(Checked(112), undo) << "Space turns it back";
    Press(VK_SPACE);
    // Saving by itself every quarter of an hour.
    if (!Checked(113)) Alt('T');
    EXPECT_TRUE(Checked(113));
    Retype('N', "3");
    Retype('M', "15");
    Shot("s11_setup_keys.png");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(RecentFilesCount(), 3);
    EXPECT_EQ(Shown(), (std::pair<std::string, std::string>{"3", "15"}));
    OpenSetup();
    EXPECT_EQ(Checked(112), !undo);
    EXPECT_TRUE(Checked(113));
    Press(VK_ESCAPE);

    // The next start keeps what the page took.
    StartAgain();
    EXPECT_EQ(Shown(), (std::pair<std::string, std::string>{"3", "15"}));
}

}  // namespace
