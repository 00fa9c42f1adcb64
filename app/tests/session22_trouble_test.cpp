// Saving where the disk will not have it. A user keeps a quarter's figures
// in a folder whose long name has Norwegian letters, reached in the save
// dialog's directory list, and opens it again from the recent files; the
// file is then made read-only by someone else, and later its folder is
// removed. Each save then gives one clear box; the user's typed work stays
// in the sheet and stays changed, the file on disk stays as it was and
// nothing half-written is left beside it; closing, or ending the program,
// with a save that fails keeps the file open. Lagre som somewhere else
// keeps the work; a name too long for the disk is refused by the dialog; a
// read-only copy opens as any file does.
#include <filesystem>
#include <string>

#include "app/tests/session11_steps.h"

namespace {

namespace fs = std::filesystem;

// The folder as the user named it on the desktop, in UTF-8 on disk.
const char* const kFolder = "\xC3\x98konomi for \xC3\xA5ret 2026 - kvartalsrapporter";

struct SavingTrouble : FileDialogSteps {
    // The quarter: three months, their sum and the average.
    void TypeQuarter() {
        TypeRows({{"'Januar", "1250.5"}, {"'Februar", "980.25"}, {"'Mars", "1433"}});
        GoTo("A4");
        Entry("'Sum", VK_RIGHT);
        Entry("@SUM(B1..B3)");
        GoTo("A5");
        Entry("'Snitt", VK_RIGHT);
        Entry("+B4/3");
    }
    void ExpectQuarter(long double march) {
        const long double sum = 1250.5L + 980.25L + march;
        EXPECT_NEAR(static_cast<double>(Number("B4")), static_cast<double>(sum), 1e-9);
        EXPECT_NEAR(static_cast<double>(Number("B5")), static_cast<double>(sum / 3), 1e-9);
    }
    // Everything in a folder on disk, by name.
    static std::string Names(const fs::path& folder) {
        std::string s;
        for (auto& e : fs::directory_iterator(folder)) s += e.path().filename().string() + " ";
        return s;
    }
    static std::string Contents(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The question whether to save, waiting for its answer: Ja.
    void AnswerYes() {
        ASSERT_FALSE(UserMessageBoxes().empty());
        EXPECT_EQ(UserMessageBoxes().back().text.rfind("Vil du lagre endringene i ", 0), 0u)
            << UserMessageBoxes().back().text;
        ASSERT_EQ(UserMessageBoxes().back().answer, 0);
        main.PressKey('J', 'j');
    }
    // The box that waits: its text, answered with Enter; "" when none.
    std::string Box() {
        std::string text = ErrorBoxText();
        if (text.empty() && !UserMessageBoxes().empty() && UserMessageBoxes().back().answer == 0) {
            text = UserMessageBoxes().back().text;
        }
        if (Dialog() != 0) Press(VK_RETURN);
        return text;
    }
};

TEST_F(SavingTrouble, AReadOnlyFileAndAFolderThatIsGoneKeepTheUsersWork) {
    const fs::path folder = root / kFolder;
    fs::create_directories(folder);
    TypeQuarter();
    ExpectQuarter(1433);

    // The folder picked from the directory list by its entry, the name
    // typed.
    FileMenuPick('M');
    HWND dlg = Dialog();
    ASSERT_NE(dlg, 0);
    std::vector<std::string> dirs = Items(dlg, 1121);
    std::string entry;
    for (const std::string& d : dirs) {
        if (!d.empty() && d[0] != '[' && d != "d:\\" && d.find("..") == std::string::npos) entry = d;
    }
    ASSERT_FALSE(entry.empty()) << testing::PrintToString(dirs);
    ASSERT_TRUE(ClickItem(dlg, 1121, entry, 2));
    Shot("s22_trouble_folder.png");
    SetFocus(GetDlgItem(dlg, 1152));
    SendDlgItemMessage(dlg, 1152, EM_SETSEL, 0, MAKELPARAM(0, -1));
    Type("kvartal");
    Press(VK_RETURN);
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    ASSERT_TRUE(fs::exists(folder / "KVARTAL.CW4")) << Names(folder);
    EXPECT_EQ(Title(), "KVARTAL.CW4");

    // Reopened from the recent files after a close: the long folder holds it.
    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    PickRecent("KVARTAL.CW4");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    ExpectQuarter(1433);

    // Someone makes the file read-only; March is corrected and Ctrl+S
    // tells the user and writes nothing.
    const fs::path file = folder / "KVARTAL.CW4";
    const std::string before = Contents(file);
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    GoTo("B3");
    Entry("1500");
    ExpectQuarter(1500);
    UserClearMessageBoxes();
    Ctrl('S');
    Shot("s22_trouble_readonly.png");
    std::string said = Box();
    EXPECT_NE(said.find("KVARTAL.CW4 - Ingen tilgang til filen."), std::string::npos)
        << "a read-only file is not written over in silence: " << said;
    EXPECT_EQ(Dialog(), 0);
    EXPECT_EQ(Contents(file), before) << "the file on disk is as it was";
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::owner_write, fs::perms::none) << "and still read-only";
    EXPECT_EQ(Names(folder), "KVARTAL.CW4 ") << "nothing half-written beside it";
    ExpectQuarter(1500);
    ExpectChangedByTyping();

    // Saved under another name in the same folder, the work is kept.
    SaveAs("kvartal2");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_EQ(Title(), "KVARTAL2.CW4");
    EXPECT_FALSE(FileIsModified(FileCurrent()));

    // The folder is removed while the file is open; April goes in.
    fs::permissions(file, fs::perms::owner_all);
    fs::remove_all(folder);
    GoTo("A6");
    Entry("'April", VK_RIGHT);
    Entry("777");
    UserClearMessageBoxes();
    Ctrl('S');
    Shot("s22_trouble_folder_gone.png");
    said = Box();
    EXPECT_NE(said.find("KVARTAL2.CW4 - Filen kan ikke skrives."), std::string::npos)
        << "a folder that is gone is told: " << said;
    EXPECT_EQ(Dialog(), 0);
    EXPECT_FALSE(fs::exists(folder)) << "no folder is made up";
    EXPECT_EQ(At("B6"), "N777");
    ExpectChangedByTyping();

    // Fil > Lukk asks; Ja tries to save, which fails: the file stays open
    // with its work.
    UserClearMessageBoxes();
    FileMenuPick('K');
    AnswerYes();
    said = Box();
    EXPECT_NE(said.find("Filen kan ikke skrives."), std::string::npos) << said;
    for (int i = 0; i < 3 && Dialog() != 0; ++i) Press(VK_ESCAPE);
    EXPECT_EQ(Title(), "KVARTAL2.CW4") << "a file whose save failed is not closed";
    EXPECT_EQ(At("B6"), "N777");
    ExpectQuarter(1500);

    // Lagre som into the session's own folder keeps everything.
    SaveAs("d:\\reddet");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    OpenTyped("reddet");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    ExpectQuarter(1500);
    EXPECT_EQ(At("A6"), "L'April");
    EXPECT_EQ(At("B6"), "N777");

    // A name longer than the DOS layer keeps is refused by the dialog,
    // which stays open for another.
    UserClearMessageBoxes();
    SaveAs("kvartalsrapport");
    ASSERT_EQ(UserMessageBoxes().size(), 1u);
    EXPECT_EQ(UserMessageBoxes()[0].text, "kvartalsrapport\nUgyldig filnavn.");
    Press(VK_RETURN);
    EXPECT_EQ(Caption(Dialog()), "Lagre som");
    Press(VK_ESCAPE);
    EXPECT_EQ(Dialog(), 0);
    EXPECT_EQ(Names(root), "REDDET.CW4 ");

    // A read-only copy, as from a shared folder, opens and shows its work.
    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    fs::copy_file(root / "REDDET.CW4", root / "ARKIV.CW4");
    fs::permissions(root / "ARKIV.CW4", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    OpenTyped("arkiv");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_EQ(Title(), "ARKIV.CW4");
    ExpectQuarter(1500);
    EXPECT_EQ(At("B6"), "N777");

    // A change to it, then Avslutt: Ja cannot save, so the program stays
    // with the change, and the file is as it was.
    const std::string archived = Contents(root / "ARKIV.CW4");
    GoTo("B6");
    Entry("888");
    UserClearMessageBoxes();
    FileMenuPick('V');
    AnswerYes();
    said = Box();
    ASSERT_TRUE(main.Running()) << "a failed save does not end the program";
    EXPECT_NE(said.find("ARKIV.CW4 - Ingen tilgang til filen."), std::string::npos) << said;
    for (int i = 0; i < 3 && Dialog() != 0; ++i) Press(VK_ESCAPE);
    EXPECT_EQ(Title(), "ARKIV.CW4");
    EXPECT_EQ(At("B6"), "N888");
    EXPECT_EQ(Contents(root / "ARKIV.CW4"), archived);
    fs::permissions(root / "ARKIV.CW4", fs::perms::owner_all);
}

}  // namespace
