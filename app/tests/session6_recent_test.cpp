// The recent files at the foot of the Fil menu as a user meets them over a
// day's work: six files saved one after the other (one named with
// Norwegian letters), the oldest falling off; a file picked from the list
// moving to the top; a file opened again by its typed name not listed
// twice; a listed file deleted meanwhile told as missing while the program
// goes on; the list kept in the settings when the program ends.
#include "app/tests/session_files_steps.h"

#include "core/app/config.h"
#include "files/dialogs/filedlg.h"
#include "frame/menus/recent.h"

namespace {

struct Recent : FileSessionSteps {
    // A number typed into a fresh window, saved under a name typed on the
    // US keyboard (Norwegian letters where that keyboard has them), closed.
    void SaveOne(const std::string& name, int value) {
        Entry(std::to_string(value));
        FileMenuPick('M');
        ASSERT_NE(Dialog(), 0);
        Session::Type(name);
        Press(VK_RETURN);
        ASSERT_EQ(Dialog(), 0) << Caption(Dialog()) << " " << ErrorBoxText();
        FileMenuPick('K');
        ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    }
};

TEST_F(Recent, TheListFollowsTheFilesOfTheDay) {
    const std::pair<const char*, int> files[] = {
        {"en", 1}, {"to", 2}, {"b\xF8ker", 3}, {"fire", 4}, {"fem", 5}, {"seks", 6},
    };
    for (const auto& [name, value] : files) SaveOne(name, value);
    ASSERT_TRUE(std::filesystem::exists(root / "B\xC3\x98KER.CW4")) << Listing();
    using V = std::vector<std::string>;
    // The most recent first, five at most: the first file fell off.
    EXPECT_EQ(RecentItems(), (V{"&1 SEKS.CW4", "&2 FEM.CW4", "&3 FIRE.CW4", "&4 B\xD8KER.CW4", "&5 TO.CW4"}));
    main.KeyDown(VK_MENU);   // the popup opened, for the screenshot
    main.KeyUp(VK_MENU);
    main.PressKey('F', 'f');
    Shot("s6_recent_six_saved.png");
    Press(VK_ESCAPE, 2);

    // The fourth item opens its file, which moves to the top.
    FileMenuPick('4');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_EQ(Current().at("0:0:0"), "N3");
    EXPECT_EQ(RecentItems(), (V{"&1 B\xD8KER.CW4", "&2 SEKS.CW4", "&3 FEM.CW4", "&4 FIRE.CW4", "&5 TO.CW4"}));

    // Opened again by its typed name: the entry moves up, never doubled.
    OpenTyped("to");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_EQ(RecentItems(), (V{"&1 TO.CW4", "&2 B\xD8KER.CW4", "&3 SEKS.CW4", "&4 FEM.CW4", "&5 FIRE.CW4"}));

    // A listed file deleted meanwhile: its item says so and opens nothing.
    std::filesystem::remove(root / "FEM.CW4");
    int filesOpen = FileCount();
    FileMenuPick('4');
    std::string told = ErrorBoxText();
    Shot("s6_recent_missing.png");
    EXPECT_NE(told.find("FEM.CW4"), std::string::npos) << told;
    for (int i = 0; i < 3 && Dialog() != 0; ++i) Press(VK_RETURN);
    EXPECT_EQ(Dialog(), 0);
    EXPECT_EQ(FileCount(), filesOpen);
    Entry("7");
    EXPECT_EQ(Current().at("0:0:0"), "N7") << "the program goes on";

    // The list is kept in the settings with its paths when the program
    // ends, and the next start shows it again.
    UserAnswerMessageBoxes({'N', 'N', 'N'});
    StartAgain();
    std::vector<std::string> again = RecentItems();
    ASSERT_EQ(again.size(), 5u);
    EXPECT_EQ(again[0], "&1 TO.CW4");
    char first[160] = {};
    IniGetString("FILES", "LastOpen1", "", first, sizeof first);
    EXPECT_EQ(std::string(first), "D:\\TO.CW4");
}

}  // namespace
