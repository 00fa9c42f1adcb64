// A small invoicing workbook kept over a day, all from the Fil menu: made
// with Fil > Ny and typed, saved into a folder reached in the directory
// list by its first letter and Enter, saved again over its own name picked
// from the file list (each answer of the replace question), saved in the
// older family picked from the type list, closed, and opened again by its
// typed name, from the file list, from another drive chosen in the drive
// box and from the recent files of the Fil menu. The document information
// typed makes the file changed, so closing asks; Avslutt with two changed
// files saves both when told to, and the next start finds what was saved.
#include "app/tests/session11_steps.h"

namespace {

struct InvoiceDay : FileDialogSteps {
    std::filesystem::path archive;

    void SetUp() override {
        FileDialogSteps::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        archive = root.string() + "-arkiv";
        std::filesystem::create_directories(archive);
        ASSERT_EQ(DosMapDrive(4, archive.c_str()), 0);
    }
    void TearDown() override {
        FileDialogSteps::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(archive, ec);
    }
    // An invoice's lines: goods, count, price and the line's sum, then the
    // total, the VAT at 25 % and what is owed.
    void TypeInvoice() {
        const char* rows[][3] = {{"Kaffe", "3", "49.5"}, {"Te", "2", "32"}, {"Sukker", "5", "18.9"}};
        for (const char* head : {"Vare", "Antall", "Pris"}) Entry(head, VK_RIGHT);
        Entry("Sum");
        for (int r = 0; r < 3; ++r) {
            std::string row = std::to_string(r + 2);
            GoTo("A" + row);
            Entry(rows[r][0], VK_RIGHT);
            Entry(rows[r][1], VK_RIGHT);
            Entry(rows[r][2], VK_RIGHT);
            Entry("+B" + row + "*C" + row);
        }
        GoTo("C5");
        Entry("'Sum", VK_RIGHT);
        Entry("@SUM(D2..D4)");
        GoTo("C6");
        Entry("'Mva", VK_RIGHT);
        Entry("+D5*0.25");
        GoTo("C7");
        Entry("'Totalt", VK_RIGHT);
        Entry("+D5+D6");
    }
    void ExpectTotals(long double count2) {
        long double sum = count2 * 49.5L + 2 * 32 + 5 * 18.9L;
        EXPECT_NEAR(HereNumber("0:3:4"), sum, 1e-9);
        EXPECT_NEAR(HereNumber("0:3:5"), sum / 4, 1e-9);
        EXPECT_NEAR(HereNumber("0:3:6"), sum * 5 / 4, 1e-9);
    }
};

TEST_F(InvoiceDay, SavedReplacedKeptInTwoFamiliesAndOpenedEveryWay) {
    // A first file on the archive drive, by its typed path.
    NewFile();
    Entry("Arkiv 2026");
    SaveAs("e:\\arkiv");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    ASSERT_TRUE(std::filesystem::exists(archive / "ARKIV.CW4"));
    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();

    NewFile();
    TypeInvoice();
    ExpectTotals(3);

    // A folder made on disk while the program runs, reached from the
    // directory list with the keys alone.
    std::filesystem::create_directories(root / "FAKTURA");
    FileMenuPick('M');
    HWND dlg = Dialog();
    ASSERT_NE(dlg, 0);
    // Back to the drive's root first: the dialog opens where the last
    // file went.
    EXPECT_EQ(FolderShown(dlg), "e:\\");
    Alt('N');
    Type("d:\\");
    Press(VK_RETURN);
    ASSERT_EQ(Dialog(), dlg);
    Alt('K');
    ASSERT_EQ(GetFocus(), GetDlgItem(dlg, 1121)) << "Kataloger reaches the directory list";
    EXPECT_EQ(Items(dlg, 1121), (std::vector<std::string>{"d:\\", "faktura"}));
    Type("f");   // the folder's first letter
    Press(VK_RETURN);
    ASSERT_EQ(Dialog(), dlg) << "Enter in the directory list opens the folder, it saves nothing";
    EXPECT_EQ(FolderShown(dlg), "d:\\faktura");
    Alt('N');
    Type("jan");
    Shot("s11_invoice_save_in_folder.png");
    Press(VK_RETURN);
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    ASSERT_TRUE(std::filesystem::exists(root / "FAKTURA" / "JAN.CW4")) << Listing();
    EXPECT_EQ(Title(), "JAN.CW4");
    std::string first = Bytes("FAKTURA/JAN.CW4");

    // A count changed, and the file saved over its own name picked from
    // the file list: Avbryt leads back to the name and writes nothing,
    // Reservekopi keeps the old file beside the new one.
    GoTo("B2");
    Entry("4");
    ExpectTotals(4);
    struct Answer {
        int button;
        bool written;
    };
    for (const Answer& a : {Answer{IDCANCEL, false}, Answer{141, true}}) {
        SCOPED_TRACE(a.button);
        FileMenuPick('M');
        dlg = Dialog();
        ASSERT_NE(dlg, 0);
        EXPECT_EQ(FolderShown(dlg), "d:\\faktura") << "the dialog opens where the file is";
        ASSERT_TRUE(ClickItem(dlg, 1120, "jan.cw4", 1)) << testing::PrintToString(Items(dlg, 1120));
        EXPECT_EQ(FieldText(dlg, 1152), "jan.cw4");
        Press(VK_RETURN);
        HWND ask = Dialog();
        ASSERT_NE(ask, dlg);
        ASSERT_EQ(Caption(ask), "Fillagringsvalg");
        if (a.button == 141) Shot("s11_invoice_replace_question.png");
        ClickControl(a.button);
        if (a.button == IDCANCEL) {
            ASSERT_EQ(Dialog(), dlg);
            Press(VK_ESCAPE);
        }
        ASSERT_EQ(Dialog(), 0) << Caption(Dialog()) << " " << ErrorBoxText();
        EXPECT_EQ(Bytes("FAKTURA/JAN.CW4") != first, a.written);
    }
    EXPECT_TRUE(std::filesystem::exists(root / "FAKTURA" / "JAN.BAK")) << Listing();
    EXPECT_EQ(Bytes("FAKTURA/JAN.BAK"), first) << "the backup is the file as it was";
    EXPECT_FALSE(FileIsModified(FileCurrent()));

    // The older family picked from the type list with the keys.
    FileMenuPick('M');
    dlg = Dialog();
    ASSERT_NE(dlg, 0);
    Alt('T');
    ASSERT_EQ(GetFocus(), GetDlgItem(dlg, 1136)) << "the type list has the letter first";
    std::vector<std::string> types = ComboItems(dlg, 1136);
    int older = -1;
    for (size_t i = 0; i < types.size(); ++i) {
        if (types[i].find("cw3") != std::string::npos) older = static_cast<int>(i);
    }
    ASSERT_GE(older, 1) << testing::PrintToString(types);
    Press(VK_HOME);
    Press(VK_DOWN, older);
    EXPECT_NE(Text(GetDlgItem(dlg, 1136)).find("cw3"), std::string::npos);
    Alt('N');
    Press(VK_END);
    Press(VK_BACK, 20);
    Type("jan");
    Press(VK_RETURN);
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_TRUE(std::filesystem::exists(root / "FAKTURA" / "JAN.CW3")) << Listing();
    EXPECT_EQ(Title(), "JAN.CW3");
    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << "a file just saved closes without a question: " << ErrorBoxText();
    EXPECT_EQ(Title(), "Uten navn");

    // Opened by its typed path, then from the file list with the keys.
    OpenTyped("d:\\faktura\\jan.cw4");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_EQ(Title(), "JAN.CW4");
    ExpectTotals(4);
    FileMenuPick('K');
    FileMenuPick('P');
    dlg = Dialog();
    ASSERT_NE(dlg, 0);
    EXPECT_EQ(FolderShown(dlg), "d:\\faktura");
    std::vector<std::string> files = Items(dlg, 1120);
    auto cw3 = std::find(files.begin(), files.end(), "jan.cw3");
    ASSERT_NE(cw3, files.end()) << testing::PrintToString(files);
    Press(VK_TAB);
    ASSERT_EQ(GetFocus(), GetDlgItem(dlg, 1120)) << "Tab goes from the name to the file list";
    Press(VK_HOME);
    Press(VK_DOWN, static_cast<int>(cw3 - files.begin()));
    EXPECT_EQ(FieldText(dlg, 1152), "jan.cw3");
    Press(VK_RETURN);
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_EQ(Title(), "JAN.CW3");
    ExpectTotals(4);
    EXPECT_EQ(Here("0:0:3"), "L'Sukker");

    // The archive reached with the drive box: its letter typed there.
    FileMenuPick('P');
    dlg = Dialog();
    ASSERT_NE(dlg, 0);
    HWND drives = GetDlgItem(dlg, 1137);
    for (int i = 0; i < 3 && GetFocus() != drives; ++i) Alt('T');
    ASSERT_EQ(GetFocus(), drives) << "Stasjoner is reached by its letter";
    Type("e");
    EXPECT_EQ(FolderShown(dlg), "e:\\");
    Shot("s11_invoice_open_other_drive.png");
    ASSERT_TRUE(ClickItem(dlg, 1120, "arkiv.cw4", 2)) << testing::PrintToString(Items(dlg, 1120));
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_EQ(Title(), "ARKIV.CW4");
    EXPECT_EQ(Here("0:0:0"), "L'Arkiv 2026");

    // The recent files: the latest first, each file once.
    using V = std::vector<std::string>;
    EXPECT_EQ(RecentItems(), (V{"&1 ARKIV.CW4", "&2 JAN.CW3", "&3 JAN.CW4"}));
    FileMenuPick('3');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_EQ(Title(), "JAN.CW4");
    EXPECT_EQ(RecentItems(), (V{"&1 JAN.CW4", "&2 ARKIV.CW4", "&3 JAN.CW3"}));

    // The document information typed marks the file changed: closing asks,
    // Ja saves it, and the file opened again shows it.
    FileMenuPick('I');
    HWND page = Page();
    ASSERT_NE(page, 0);
    Type("Faktura 1001");
    Alt('E');
    Type("Kaffebaren");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    UserClearMessageBoxes();
    UserAnswerMessageBoxes({'J'});
    FileMenuPick('K');
    ASSERT_EQ(UserMessageBoxes().size(), 1u) << "the information changed the file";
    EXPECT_EQ(UserMessageBoxes()[0].text, "Vil du lagre endringene i D:\\FAKTURA\\JAN.CW4?");
    EXPECT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_NE(Title(), "JAN.CW4");
    PickRecent("JAN.CW4");
    ASSERT_EQ(Title(), "JAN.CW4");
    FileMenuPick('I');
    page = Page();
    ASSERT_NE(page, 0);
    EXPECT_EQ(FieldText(page, 101), "Faktura 1001");
    EXPECT_EQ(FieldText(page, 103), "Kaffebaren");
    Press(VK_ESCAPE);

    // Both files changed, Avslutt answered Ja for each: both are saved and
    // the next start opens them with the changes.
    GoTo("B3");
    Entry("6");
    SwitchTo("ARKIV.CW4");
    GoTo("A1");
    Entry("Arkiv 2027");
    UserClearMessageBoxes();
    UserAnswerMessageBoxes({'J', 'J'});
    FileMenuPick('V');
    EXPECT_EQ(UserMessageBoxes().size(), 2u);
    EXPECT_TRUE(main.Ended());
    AppSetExitHook(nullptr);
    MainLoopSetWait(nullptr);
    StartAgain();
    PickRecent("ARKIV.CW4");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    ASSERT_EQ(Title(), "ARKIV.CW4");
    EXPECT_EQ(Here("0:0:0"), "L'Arkiv 2027");
    PickRecent("JAN.CW4");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    ASSERT_EQ(Title(), "JAN.CW4");
    EXPECT_NEAR(HereNumber("0:3:4"), 4 * 49.5L + 6 * 32 + 5 * 18.9L, 1e-9);
}

}  // namespace
