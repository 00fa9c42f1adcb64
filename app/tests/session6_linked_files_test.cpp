// Three files a user keeps in a folder of their own: each made with Fil >
// Ny, typed and saved there (the folder picked in the directory list with
// the mouse, a name typed with its folder, the older family picked from the
// type list), the folder made the default directory, the windows switched
// from the Vindu menu and closed, a formula in the first linking the other
// two. The linked file is then opened alone from the file list, changed
// and saved; the first file opened again keeps its link, which reads the
// new value, and keeps it through the previous family (the oldest family
// refuses the save with a message).
#include "app/tests/session_files_steps.h"

#include "display/windows/records.h"
#include "files/dialogs/filedlg.h"

namespace {

struct ThreeFiles : FileSessionSteps {
    void SetUp() override {
        FileSessionSteps::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        std::filesystem::create_directories(root / "ARBEID");
    }
    // A field of the dialog clicked, its text selected as a user would
    // select it to type over it.
    void ClickField(HWND dlg, int id) {
        RECT r{};
        GetWindowRect(GetDlgItem(dlg, id), &r);
        main.Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        SendDlgItemMessage(dlg, id, EM_SETSEL, 0, MAKELPARAM(0, -1));
    }
    static std::string FolderShown(HWND dlg) {
        char text[160] = {};
        GetDlgItemText(dlg, 1088, text, sizeof text);
        return text;
    }
};

TEST_F(ThreeFiles, FilesKeptInAFolderAreLinkedClosedChangedAndOpenedAgain) {
    // The first file: its folder picked in the directory list.
    Entry("Sum pris");
    FileMenuPick('M');
    HWND dlg = Dialog();
    ASSERT_NE(dlg, 0);
    ASSERT_TRUE(ClickItem(dlg, 1121, "arbeid", 2)) << testing::PrintToString(Items(dlg, 1121));
    EXPECT_EQ(FolderShown(dlg), "d:\\arbeid");
    ClickField(dlg, 1152);
    Type("budsjett");
    Shot("s6_three_save_in_folder.png");
    Press(VK_RETURN);
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_TRUE(std::filesystem::exists(root / "ARBEID" / "BUDSJETT.CW4")) << Listing();
    EXPECT_EQ(Title(), "BUDSJETT.CW4");

    // The second: its folder typed before its name.
    NewFile();
    Entry("250");
    FileMenuPick('M');
    ASSERT_NE(Dialog(), 0);
    Type("d:\\arbeid\\priser");
    Press(VK_RETURN);
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_TRUE(std::filesystem::exists(root / "ARBEID" / "PRISER.CW4"));
    EXPECT_EQ(Title(), "PRISER.CW4");

    // The third in the older family, picked from the type list with the
    // keys: the name gets that family's extension.
    NewFile();
    Entry("4");
    FileMenuPick('M');
    dlg = Dialog();
    ASSERT_NE(dlg, 0);
    EXPECT_EQ(FolderShown(dlg), "d:\\arbeid") << "the dialog opens where the last file went";
    HWND types = GetDlgItem(dlg, 1136);
    SetFocus(types);
    Press(VK_DOWN, 2);
    char family[80] = {};
    GetWindowText(types, family, sizeof family);
    EXPECT_NE(std::string(family).find("cw1"), std::string::npos) << family;
    SetFocus(GetDlgItem(dlg, 1152));
    SetDlgItemText(dlg, 1152, "");
    Type("antall");
    Press(VK_RETURN);
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_TRUE(std::filesystem::exists(root / "ARBEID" / "ANTALL.CW1")) << Listing();
    EXPECT_EQ(Title(), "ANTALL.CW1");

    // The folder made the default directory, where a file named without
    // its folder is looked for.
    Pick('E', 'B');   // Verktøy > Brukeroppsett
    HWND page = Page();
    ASSERT_NE(page, 0);
    ASSERT_EQ(Text(page), "Brukeroppsett");
    // The start-up directory would take the place of the one typed.
    if (SendDlgItemMessage(page, 110, BM_GETCHECK, 0, 0) == 1) Alt('O');
    Alt('K');
    Press(VK_END);
    Press(VK_BACK, 12);
    Type("d:\\arbeid");
    Shot("s6_three_setup.png");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_STREQ(FileDefaultDir(), "D:\\ARBEID\\");

    // The two files closed from their windows, reached from the Vindu
    // menu; the link typed in the first file reads them from disk.
    for (const char* title : {"PRISER.CW4", "ANTALL.CW1"}) {
        SwitchTo(title);
        FileMenuPick('K');
        ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    }
    ASSERT_EQ(Title(), "BUDSJETT.CW4");
    GoTo("B1");
    Entry("+<<PRISER.CW4>>A1*<<ANTALL.CW1>>A1");
    EXPECT_EQ(Here("0:1:0"), "F+<<PRISER.CW4>>A:A1..A:A1*<<ANTALL.CW1>>A:A1..A:A1=1000");
    FileMenuPick('L');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();

    // The linked file opened alone from the file list, changed and saved.
    FileMenuPick('P');
    dlg = Dialog();
    ASSERT_NE(dlg, 0);
    if (FolderShown(dlg) != "d:\\arbeid") {
        ASSERT_TRUE(ClickItem(dlg, 1121, "arbeid", 2));
    }
    ASSERT_TRUE(ClickItem(dlg, 1120, "priser.cw4", 2)) << testing::PrintToString(Items(dlg, 1120));
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    ASSERT_EQ(Title(), "PRISER.CW4");
    Entry("300");
    FileMenuPick('L');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();

    // The first file opened again keeps its link.
    FileMenuPick('P');
    dlg = Dialog();
    ASSERT_NE(dlg, 0);
    ASSERT_TRUE(ClickItem(dlg, 1120, "budsjett.cw4", 1));
    Shot("s6_three_open_list.png");
    Press(VK_RETURN);
    for (int i = 0; i < 3 && Dialog() != 0; ++i) {
        ADD_FAILURE() << "a box on opening: " << Caption(Dialog()) << " " << ErrorBoxText();
        Press(VK_RETURN);
    }
    ASSERT_EQ(Title(), "BUDSJETT.CW4");
    // The link keeps its files; read again (the cell entered anew with F2)
    // it gives the saved change.
    EXPECT_EQ(Here("0:1:0").substr(0, Here("0:1:0").rfind('=')),
              "F+<<PRISER.CW4>>A:A1..A:A1*<<ANTALL.CW1>>A:A1..A:A1");
    GoTo("B1");
    Press(VK_F2);
    Press(VK_RETURN);
    EXPECT_EQ(Here("0:1:0"), "F+<<PRISER.CW4>>A:A1..A:A1*<<ANTALL.CW1>>A:A1..A:A1=1200");
    Shot("s6_three_link_reopened.png");

    // The oldest family keeps no links: the save is refused with a message
    // that says why, and writes nothing. The previous family keeps them.
    SaveAs("budsjett.cw1");
    std::string told = ErrorBoxText();
    EXPECT_NE(told.find("eldre filformatet"), std::string::npos) << told;
    for (int i = 0; i < 3 && Dialog() != 0; ++i) Press(VK_ESCAPE);
    ASSERT_EQ(Dialog(), 0);
    EXPECT_FALSE(std::filesystem::exists(root / "ARBEID" / "BUDSJETT.CW1"));
    EXPECT_EQ(Title(), "BUDSJETT.CW4");

    SaveAs("budsjett.cw3");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_TRUE(std::filesystem::exists(root / "ARBEID" / "BUDSJETT.CW3")) << "beside the first";
    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    OpenTyped("budsjett.cw3");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_EQ(Title(), "BUDSJETT.CW3");
    EXPECT_EQ(Here("0:0:0"), "L'Sum pris");
    EXPECT_EQ(Here("0:1:0"), "F+<<PRISER.CW4>>A:A1..A:A1*<<ANTALL.CW1>>A:A1..A:A1=1200");
}

// The save dialog opens in the folder the last file was saved in; when
// that folder is gone, in the default directory.
TEST_F(ThreeFiles, TheSaveDialogOpensWhereTheLastFileWent) {
    Entry("1");
    FileMenuPick('M');
    HWND dlg = Dialog();
    ASSERT_NE(dlg, 0);
    ASSERT_TRUE(ClickItem(dlg, 1121, "arbeid", 2)) << testing::PrintToString(Items(dlg, 1121));
    ClickField(dlg, 1152);
    Type("en");
    Press(VK_RETURN);
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    ASSERT_TRUE(std::filesystem::exists(root / "ARBEID" / "EN.CW4")) << Listing();

    struct Case {
        bool moved;
        const char* shown;
    };
    for (const Case& c : {Case{false, "d:\\arbeid"}, Case{true, "d:\\"}}) {
        SCOPED_TRACE(c.shown);
        if (c.moved) std::filesystem::rename(root / "ARBEID", root / "ARKIV");
        FileMenuPick('M');
        dlg = Dialog();
        ASSERT_NE(dlg, 0);
        EXPECT_EQ(FolderShown(dlg), c.shown);
        Press(VK_ESCAPE);
        ASSERT_EQ(Dialog(), 0);
    }
}

// A closed file of the older family gives a formula its numbers, labels,
// formula values and range names, as a file of the current family does.
TEST_F(ThreeFiles, AClosedFileOfTheOlderFamilyGivesItsCellsAndNames) {
    Entry("4", VK_DOWN);
    Entry("6", VK_DOWN);
    Entry("'tekst", VK_DOWN);
    Entry("+A1*10");
    NameRange("antall", "a1..a2");
    SaveAs("gml.cw1");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    ASSERT_EQ(Current().size(), 0u);

    Entry("@SUM(<<GML.CW1>>ANTALL)", VK_DOWN);
    Entry("+<<GML.CW1>>A4+1", VK_DOWN);
    Entry("@LENGTH(<<GML.CW1>>A3)");
    EXPECT_EQ(Here("0:0:0"), "F@SUM(<<GML.CW1>>ANTALL)=10");
    EXPECT_EQ(Here("0:0:1"), "F+<<GML.CW1>>A:A4..A:A4+1=41");
    EXPECT_EQ(Here("0:0:2"), "F@LENGTH(<<GML.CW1>>A:A3..A:A3)=5");
    EXPECT_EQ(Current().size(), 3u) << "nothing of the linked file lands in this one";
}

}  // namespace
