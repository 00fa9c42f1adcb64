// A user's files on the way out: the document information filled in on
// Fil > Dokumentinformasjon and kept with a password; the file opened again
// with a wrong password, then the right one; a sealed file offered only to
// read. Then changed files closed and the program ended with every answer
// of the save question (Ja, Nei, Avbryt): what each answer keeps on disk
// and in the program.
#include "app/tests/session_files_steps.h"

#include "display/windows/records.h"
#include "files/dialogs/filedlg.h"

namespace {

struct Closing : FileSessionSteps {
    // The texts of the page's five fields.
    static std::vector<std::string> Fields(HWND page) {
        std::vector<std::string> out;
        for (int id = 101; id <= 109; id += 2) {
            char text[200] = {};
            GetDlgItemText(page, id, text, sizeof text);
            out.push_back(text);
        }
        return out;
    }
    // A typed name and a password typed twice in the save dialog.
    void SaveWithPassword(const std::string& name, const std::string& password) {
        FileMenuPick('M');
        ASSERT_NE(Dialog(), 0);
        Type(name);
        Alt('P');
        Press(VK_RETURN);
        HWND set = Dialog();
        ASSERT_NE(set, 0);
        ASSERT_EQ(Caption(set), "Angi passord");
        Type(password);
        Press(VK_TAB);
        Type(password);
        Press(VK_RETURN);
        ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    }
    // The bytes of a file on disk, to see whether a save touched it.
    std::string Bytes(const std::string& name) {
        std::ifstream in(root / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(Closing, DocumentInformationTravelsWithAPasswordProtectedFile) {
    Entry("Hemmelig", VK_DOWN);
    Entry("1234");
    FileMenuPick('I');
    HWND page = Page();
    ASSERT_NE(page, 0);
    EXPECT_EQ(Text(page), "Dokumentinformasjon");
    Type("L\xF8nn 2026");
    Alt('E');
    Type("\xC5rsoppgj\xF8r");
    Alt('N');
    Type("l\xF8nn, skatt");
    Alt('K');
    Type("Bare for styret");
    Shot("s6_docinfo_typed.png");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    SaveWithPassword("lonn", "tre3");
    ASSERT_TRUE(std::filesystem::exists(root / "LONN.CW4")) << Listing();
    EXPECT_EQ(Bytes("LONN.CW4").find("Hemmelig"), std::string::npos) << "the cells are scrambled";
    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();

    // A wrong password is told and the file stays closed; the right one
    // opens it with its information.
    OpenTyped("lonn");
    HWND get = Dialog();
    ASSERT_NE(get, 0);
    ASSERT_EQ(Caption(get), "Hent passord");
    Type("feil");
    Press(VK_RETURN);
    std::string told = ErrorBoxText();
    Shot("s6_wrong_password.png");
    EXPECT_NE(told, "") << "a wrong password is told";
    for (int i = 0; i < 3 && Dialog() != 0; ++i) Press(VK_ESCAPE);
    EXPECT_EQ(Title(), "Uten navn");
    EXPECT_EQ(Current().size(), 0u);

    OpenTyped("lonn");
    get = Dialog();
    ASSERT_NE(get, 0);
    Type("tre3");
    Press(VK_RETURN);
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_EQ(Title(), "LONN.CW4");
    EXPECT_EQ(Here("0:0:1"), "N1234");
    FileMenuPick('I');
    page = Page();
    ASSERT_NE(page, 0);
    std::vector<std::string> fields = Fields(page);
    Shot("s6_docinfo_reopened.png");
    EXPECT_EQ(fields[0], "L\xF8nn 2026");
    EXPECT_EQ(fields[1], "\xC5rsoppgj\xF8r");
    EXPECT_EQ(fields[2], "l\xF8nn, skatt");
    EXPECT_EQ(fields[3], "Bare for styret");
    Press(VK_ESCAPE);
    EXPECT_EQ(Page(), 0);
}

// A file sealed with Fil > Beskytt keeps its seal through a save: opened
// again, its cells refuse entries until the seal is lifted with the same
// password, and a wrong password lifts nothing.
TEST_F(Closing, ASealStaysWithTheSavedFile) {
    Entry("77");
    FileMenuPick('B');
    ASSERT_NE(Page(), 0);
    Type("l\xE5s");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    ASSERT_TRUE(FileIsLocked(FileCurrent()));
    SaveAs("laast");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    OpenTyped("laast");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    ASSERT_EQ(Title(), "LAAST.CW4");
    EXPECT_TRUE(FileIsLocked(FileCurrent())) << "the seal came back with the file";

    struct Case {
        const char* password;
        bool lifted;
    };
    for (const Case& c : {Case{"feil", false}, Case{"l\xE5s", true}}) {
        SCOPED_TRACE(c.password);
        FileMenuPick('B');
        ASSERT_NE(Page(), 0);
        Type(c.password);
        ClickControl(104);   // Opphev
        if (!c.lifted) {
            EXPECT_NE(ErrorBoxText(), "") << "a wrong password is told";
            Shot("s6_seal_wrong_password.png");
        }
        for (int i = 0; i < 3 && Dialog() != 0; ++i) Press(VK_ESCAPE);
        ASSERT_EQ(Dialog(), 0);
        EXPECT_EQ(FileIsLocked(FileCurrent()), !c.lifted);
    }
    Entry("2");
    EXPECT_EQ(Here("0:0:0"), "N2") << "with the seal lifted the cell takes the entry";
}

// Two changed files closed one at a time: Avbryt keeps the file open and
// changed, Nei closes it and leaves the disk as it was, Ja saves first.
TEST_F(Closing, EachAnswerOfTheSaveQuestionOnClose) {
    Entry("1");
    SaveAs("en");
    ASSERT_EQ(Dialog(), 0);
    std::string saved = Bytes("EN.CW4");
    Entry("2");

    struct Case {
        uint16_t key;
        bool staysOpen;
        bool written;
    };
    const Case cases[] = {
        {VK_ESCAPE, true, false},
        {'N', false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        UserClearMessageBoxes();
        UserAnswerMessageBoxes({c.key});
        FileMenuPick('K');
        ASSERT_EQ(UserMessageBoxes().size(), 1u);
        EXPECT_EQ(UserMessageBoxes()[0].text, "Vil du lagre endringene i D:\\EN.CW4?");
        EXPECT_EQ(Title(), c.staysOpen ? "EN.CW4" : "Uten navn");
        EXPECT_EQ(Bytes("EN.CW4") != saved, c.written);
    }
    OpenTyped("en");
    ASSERT_EQ(Dialog(), 0);
    EXPECT_EQ(Here("0:0:0"), "N1") << "Nei kept the disk as it was";
    Entry("3");
    UserClearMessageBoxes();
    UserAnswerMessageBoxes({'J'});
    FileMenuPick('K');
    EXPECT_EQ(UserMessageBoxes().size(), 1u);
    EXPECT_EQ(Dialog(), 0) << "a named file is saved under its name without a dialog";
    OpenTyped("en");
    ASSERT_EQ(Dialog(), 0);
    EXPECT_EQ(Here("0:0:0"), "N3");
}

// Ctrl+F4 or the close box of a changed file's window asks as Fil > Lukk
// does: Avbryt keeps the window and the file, Nei closes both.
TEST_F(Closing, CtrlF4OrTheCloseBoxAsksAsFilLukkDoes) {
    Entry("1");
    SaveAs("to");
    ASSERT_EQ(Dialog(), 0);
    Entry("2");
    UserClearMessageBoxes();
    UserAnswerMessageBoxes({VK_ESCAPE});
    Ctrl(VK_F4);
    ASSERT_EQ(UserMessageBoxes().size(), 1u);
    EXPECT_EQ(UserMessageBoxes()[0].text, "Vil du lagre endringene i D:\\TO.CW4?");
    EXPECT_EQ(Title(), "TO.CW4") << "Avbryt keeps the window";
    EXPECT_EQ(Here("0:0:0"), "N2");
    // The close box sends the window the same system command.
    UserClearMessageBoxes();
    UserAnswerMessageBoxes({'N'});
    PostMessage(WindowCurrent()->window, WM_SYSCOMMAND, SC_CLOSE, 0);
    main.RunUntilIdle();
    EXPECT_EQ(UserMessageBoxes().size(), 1u);
    EXPECT_EQ(Dialog(), 0);
    EXPECT_EQ(Title(), "Uten navn");
}

// Avslutt with three changed files: Avbryt at the second leaves the
// program running with the first saved and the others changed; Nei to
// all ends it and writes nothing more.
TEST_F(Closing, EndingWithSeveralChangedFilesAsksForEach) {
    Entry("10");
    SaveAs("a");
    NewFile();
    Entry("20");
    SaveAs("b");
    NewFile();
    Entry("30");
    SaveAs("c");
    ASSERT_EQ(Dialog(), 0);
    std::map<std::string, std::string> before;
    for (const char* f : {"A.CW4", "B.CW4", "C.CW4"}) before[f] = Bytes(f);
    for (const char* f : {"A.CW4", "B.CW4", "C.CW4"}) {
        SwitchTo(f);
        Entry("99");
    }

    UserClearMessageBoxes();
    UserAnswerMessageBoxes({'J', VK_ESCAPE});
    FileMenuPick('V');
    ASSERT_TRUE(main.Running()) << "Avbryt keeps the program";
    ASSERT_EQ(UserMessageBoxes().size(), 2u);
    EXPECT_EQ(UserMessageBoxes()[0].text, "Vil du lagre endringene i D:\\A.CW4?");
    EXPECT_EQ(UserMessageBoxes()[1].text, "Vil du lagre endringene i D:\\B.CW4?");
    EXPECT_NE(Bytes("A.CW4"), before["A.CW4"]) << "Ja saved the first";
    EXPECT_EQ(Bytes("B.CW4"), before["B.CW4"]);
    EXPECT_EQ(Bytes("C.CW4"), before["C.CW4"]);
    EXPECT_EQ(FileCount(), 3);

    UserClearMessageBoxes();
    UserAnswerMessageBoxes({'N', 'N'});
    FileMenuPick('V');
    EXPECT_EQ(UserMessageBoxes().size(), 2u) << "the saved file is not asked about again";
    EXPECT_TRUE(main.Ended());
    EXPECT_EQ(Bytes("B.CW4"), before["B.CW4"]);
    EXPECT_EQ(Bytes("C.CW4"), before["C.CW4"]);
    AppSetExitHook(nullptr);
    MainLoopSetWait(nullptr);
}

// Avslutt with an untitled changed file: the question names it "Uten navn",
// as its window does; Ja asks for a name; Avbryt in that
// dialog keeps the program and the changes, a name saves and ends it.
TEST_F(Closing, EndingWithAnUntitledFileAsksForItsName) {
    Entry("5");
    for (bool named : {false, true}) {
        SCOPED_TRACE(named);
        UserClearMessageBoxes();
        UserAnswerMessageBoxes({'J'});
        FileMenuPick('V');
        ASSERT_EQ(UserMessageBoxes().size(), 1u);
        EXPECT_EQ(UserMessageBoxes()[0].text, "Vil du lagre endringene i Uten navn?") << "named as its window is";
        HWND dlg = Dialog();
        ASSERT_NE(dlg, 0);
        EXPECT_EQ(Caption(dlg), "Lagre som");
        if (!named) {
            Press(VK_ESCAPE);
            ASSERT_TRUE(main.Running()) << "a cancelled name keeps the program";
            EXPECT_EQ(Dialog(), 0);
            EXPECT_EQ(Here("0:0:0"), "N5");
            EXPECT_TRUE(std::filesystem::is_empty(root)) << Listing();
            continue;
        }
        Type("slutt");
        Press(VK_RETURN);
        EXPECT_TRUE(main.Ended());
        EXPECT_TRUE(std::filesystem::exists(root / "SLUTT.CW4")) << Listing();
    }
    AppSetExitHook(nullptr);
    MainLoopSetWait(nullptr);
}

}  // namespace
