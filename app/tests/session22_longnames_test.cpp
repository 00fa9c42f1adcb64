// Names of files as the user and the disk spell them. Files brought from
// the desktop under names DOS cannot spell (a long name with blanks, a
// short one in lower case with a Norwegian letter) are shown by their DOS
// names; opened from the list or by the typed name, changed and saved with
// Ctrl+S or over themselves with a backup from Lagre som, they keep the
// names the user gave them, hold the new work, and leave nothing beside
// them but the backup asked for. Files picked several at once from the
// open dialog's list are known by their own names.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

#include "app/tests/session11_steps.h"

namespace {

namespace fs = std::filesystem;

const char* const kLong = "Budsjett for 2026.cw4";
const char* const kLower = "l\xC3\xB8nn.cw4";   // lønn.cw4 in UTF-8

struct BroughtNames : FileDialogSteps {
    // Everything in the session's folder, by its name on disk.
    std::vector<std::string> OnDisk() {
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(root)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string Contents(const std::string& name) {
        std::ifstream in(root / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(BroughtNames, FilesWithNamesDosCannotSpellKeepThemThroughEverySave) {
    Entry("'Husleie", VK_RIGHT);
    Entry("9500");
    SaveAs("kopi");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    fs::copy_file(root / "KOPI.CW4", root / kLower);
    fs::rename(root / "KOPI.CW4", root / kLong);

    // The long name, picked from the list by the name the dialog shows.
    FileMenuPick('P');
    HWND dlg = Dialog();
    ASSERT_NE(dlg, 0);
    std::vector<std::string> items = Items(dlg, 1120);
    ASSERT_EQ(items.size(), 2u) << testing::PrintToString(items);
    EXPECT_EQ(items[1], "l\xF8nn.cw4");
    const std::string shortName = items[0];
    Shot("s22_longnames_open.png");
    EXPECT_EQ(shortName.find('~') != std::string::npos && shortName.size() == 12, true) << shortName;
    ASSERT_TRUE(ClickItem(dlg, 1120, shortName, 2));
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_EQ(Here("0:1:0"), "N9500");

    GoTo("B1");
    Entry("9800");
    Ctrl('S');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_EQ(OnDisk(), (std::vector<std::string>{kLong, kLower})) << "the long name stays the file's";
    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    std::string upper = shortName;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    PickRecent(upper);
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_EQ(Here("0:1:0"), "N9800") << "the saved change is in the file of the long name";

    // The lower-case name, typed with its letter, saved over itself with a
    // backup from Lagre som.
    OpenTyped("l\xF8nn");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_EQ(Title(), "l\xF8nn.cw4") << "titled as the disk spells it";
    const std::string before = Contents(kLower);
    GoTo("B1");
    Entry("10100");
    SaveAs("l\xF8nn");
    ASSERT_EQ(Caption(Dialog()), "Fillagringsvalg");
    Alt('R');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    const std::string backup = "L\xC3\x98NN.BAK";
    EXPECT_EQ(OnDisk(), (std::vector<std::string>{kLong, backup, kLower})) << "the lower-case name stays";
    EXPECT_EQ(Contents(backup), before) << "the backup holds what the file held";
    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    OpenTyped("l\xF8nn");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_EQ(Here("0:1:0"), "N10100");
}

// Two files picked at once from Fil > Åpne's list, which names them in
// lower case: each is known by its own name, so it is titled as when
// opened alone, opening it again is refused, and a link typed to one reads
// the open file and follows its changes.
TEST_F(BroughtNames, FilesPickedSeveralAtOnceAreKnownByTheirOwnNames) {
    for (const char* name : {"en", "to", "tre"}) {
        if (std::string(name) != "en") NewFile();
        Entry(std::to_string(std::string(name) == "en" ? 1 : std::string(name) == "to" ? 2 : 3));
        SaveAs(name);
        ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    }
    for (const char* title : {"TRE.CW4", "TO.CW4", "EN.CW4"}) {
        SwitchTo(title);
        FileMenuPick('K');
        ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    }
    ASSERT_EQ(FileCount(), 1);

    FileMenuPick('P');
    HWND dlg = Dialog();
    ASSERT_NE(dlg, 0);
    ASSERT_TRUE(ClickItem(dlg, 1120, "en.cw4", 1));
    main.KeyDown(VK_CONTROL);
    ASSERT_TRUE(ClickItem(dlg, 1120, "tre.cw4", 1));
    main.KeyUp(VK_CONTROL);
    Shot("s22_several_picked.png");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, 115))) << "several files are not combined at once";
    Press(VK_RETURN);
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    ASSERT_EQ(FileCount(), 2);
    EXPECT_EQ(Title(), "TRE.CW4") << "titled as when opened alone";
    EXPECT_EQ(std::string(FileGetPath(FileCurrent())), "D:\\TRE.CW4");

    UserClearMessageBoxes();
    OpenTyped("tre");
    EXPECT_NE(ErrorBoxText().find("Filen er allerede \xE5pen."), std::string::npos) << ErrorBoxText();
    for (int i = 0; i < 3 && Dialog() != 0; ++i) Press(VK_ESCAPE);
    EXPECT_EQ(FileCount(), 2) << "one file is not open twice";

    GoTo("B1");
    Entry("+<<EN.CW4>>A1*2");
    EXPECT_EQ(Here("0:1:0"), "F+<<EN.CW4>>A:A1..A:A1*2=2");
    SwitchTo("EN.CW4");
    GoTo("A1");
    Entry("5");
    SwitchTo("TRE.CW4");
    EXPECT_EQ(Here("0:1:0"), "F+<<EN.CW4>>A:A1..A:A1*2=10") << "the link reads the open file";
}

}  // namespace
