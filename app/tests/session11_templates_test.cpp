// An invoice template kept in a folder of its own: a sheet with its
// headings and formulas saved there as a template, with a title and a
// comment; Fil > Ny finds it with Bla gjennom, lists it by its title, shows
// its comment when it is chosen and makes a new file from it, which is
// saved under a name of its own while the template stays as it was. The
// next Fil > Ny offers the same template again; one deleted meanwhile is
// told as missing, and no file is made.
#include "app/tests/session11_steps.h"

namespace {

struct Templates : FileDialogSteps {
    void SetUp() override {
        FileDialogSteps::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        std::filesystem::create_directories(root / "MALER");
    }
    std::string Chosen(HWND page) {
        HWND list = GetDlgItem(page, 101);
        int at = static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0));
        char text[400] = {};
        if (at >= 0) SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
        std::string t = text;
        return t.substr(0, t.find("  "));
    }
    // Fil > Ny with the template of that title chosen in the list, the
    // plain-worksheet box cleared, and OK.
    void NewFromChosen(HWND page) {
        if (SendDlgItemMessage(page, 110, BM_GETCHECK, 0, 0) != 0) Alt('V');
        EXPECT_EQ(SendDlgItemMessage(page, 110, BM_GETCHECK, 0, 0), 0);
        ClickControl(IDOK);
    }
};

TEST_F(Templates, ATemplateFromItsOwnFolderMakesNewFilesAndAMissingOneIsTold) {
    Entry("Faktura", VK_DOWN);
    Entry("Antall", VK_RIGHT);
    Entry("Pris", VK_RIGHT);
    Entry("+A3*B3");
    FileMenuPick('I');
    ASSERT_NE(Page(), 0);
    Type("Faktura med mva");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    FileMenuPick('M');
    ASSERT_NE(Dialog(), 0);
    Type("d:\\maler\\faktura.ct4");
    Alt('M');
    Type("Antall ganger pris");
    Press(VK_RETURN);
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    ASSERT_TRUE(std::filesystem::exists(root / "MALER" / "FAKTURA.CT4")) << Listing();
    const std::string saved = Bytes("MALER/FAKTURA.CT4");
    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();

    // Found with Bla gjennom in its folder, listed by its title.
    FileMenuPick('N');
    HWND page = Page();
    ASSERT_NE(page, 0);
    ASSERT_EQ(Text(page), "Ny fil");
    Alt('B');
    HWND browse = Dialog();
    ASSERT_NE(browse, page);
    ASSERT_EQ(Caption(browse), "Bla gjennom");
    Type("d:\\maler\\faktura.ct4");
    Press(VK_RETURN);
    ASSERT_EQ(Dialog(), page) << ErrorBoxText();
    Alt('M');
    Press(VK_END);
    EXPECT_EQ(Chosen(page), "Faktura med mva");
    EXPECT_EQ(FieldText(page, 103), "Antall ganger pris") << "the chosen template's comment";
    EXPECT_EQ(FieldText(page, 105), "FAKTURA.CT4");
    Shot("s11_template_chosen.png");
    NewFromChosen(page);
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_EQ(Here("0:0:0"), "L'Faktura");
    EXPECT_EQ(Here("0:2:1"), "F+A3*B3=0");
    GoTo("A3");
    Entry("3", VK_RIGHT);
    Entry("12.5");
    EXPECT_EQ(Here("0:2:1"), "F+A3*B3=37.5");

    // Saved under a name of its own; the template is as it was.
    FileMenuPick('L');
    ASSERT_NE(Dialog(), 0);
    ASSERT_EQ(Caption(Dialog()), "Lagre som") << "a file made from a template asks for its name";
    Type("d:\\mars");
    Press(VK_RETURN);
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_TRUE(std::filesystem::exists(root / "MARS.CW4")) << Listing();
    EXPECT_EQ(Title(), "MARS.CW4");
    EXPECT_EQ(Bytes("MALER/FAKTURA.CT4"), saved);

    // The next Fil > Ny offers it again; deleted meanwhile, it is told.
    int files = FileCount();
    FileMenuPick('N');
    page = Page();
    ASSERT_NE(page, 0);
    Alt('M');
    Press(VK_HOME);
    EXPECT_EQ(Chosen(page), "Faktura med mva");
    std::filesystem::remove(root / "MALER" / "FAKTURA.CT4");
    NewFromChosen(page);
    std::string told = ErrorBoxText();
    Shot("s11_template_missing.png");
    EXPECT_NE(told.find("finnes ikke"), std::string::npos) << "a missing template is told: " << told;
    for (int i = 0; i < 3 && Dialog() != 0; ++i) Press(VK_RETURN);
    EXPECT_EQ(Dialog(), 0);
    EXPECT_EQ(FileCount(), files) << "no file is made";
}

}  // namespace
