// Norwegian letters in file names: a user saves under a name typed with
// ø, æ and å through Fil > Lagre som and finds the file again, by name and
// in the list of Fil > Åpne.
#include <filesystem>
#include <string>
#include <vector>

#include "app/tests/session_steps.h"
#include "platform/user/commdlg.h"

namespace {

struct NorwegianInput : SessionSteps {
    // The names the open dialog's file list shows.
    static std::vector<std::string> ListedFiles(HWND dlg) {
        std::vector<std::string> out;
        HWND list = GetDlgItem(dlg, lst1);
        int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            char text[260] = {};
            SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            out.push_back(text);
        }
        return out;
    }
};

// A name with Norwegian letters reaches the disk as the DOS layer spells
// it (upper case, the same letters) and opens again by the typed name.
TEST_F(NorwegianInput, AFileNamedWithNorwegianLettersIsSavedAndOpenedAgain) {
    Entry("5");
    SaveAs("l\xF8nn\xE6\xE5");
    EXPECT_EQ(ErrorBoxText(), "");
    for (int i = 0; i < 3 && Dialog() != 0; ++i) Press(VK_ESCAPE);
    EXPECT_TRUE(std::filesystem::exists(root / "L\u00D8NN\u00C6\u00C5.CW4")) << Listing();
    EXPECT_EQ(Caption(WindowCurrent()->window), "L\xD8NN\xC6\xC5.CW4") << "the window's title shows the letters";
    FileMenuPick('K');
    ASSERT_EQ(At("A1"), "");
    OpenTyped("l\xF8nn\xE6\xE5.cw4");
    EXPECT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_EQ(At("A1"), "N5");
}

// The open dialog lists the file in lower case with its own letters, and
// picking it from the list opens it.
TEST_F(NorwegianInput, TheOpenDialogListsTheNameWithItsLettersAndOpensItFromTheList) {
    Entry("7");
    SaveAs("\xC6rf\xF8");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    FileMenuPick('K');
    ASSERT_EQ(At("A1"), "");
    FileMenuPick('P');
    HWND dlg = Dialog();
    ASSERT_NE(dlg, 0);
    std::vector<std::string> listed = ListedFiles(dlg);
    ASSERT_EQ(listed, std::vector<std::string>{"\xE6rf\xF8.cw4"});
    Shot("session3_filenames_open.png");
    HWND list = GetDlgItem(dlg, lst1);
    SetFocus(list);
    Press(VK_HOME);
    Press(VK_RETURN);
    EXPECT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_EQ(At("A1"), "N7");
}

}  // namespace
