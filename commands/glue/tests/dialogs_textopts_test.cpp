// The text options dialog on the running program, reached from Fil > Åpne
// with the text type chosen: what a user picks there (a separator of his
// own, the file's columns, one column, the character set) is how the next
// text file is read; Cancel leaves the options to find the separator
// themselves; the own separator field keeps three characters and is not
// left empty.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "commands/glue/tests/menu_fixture.h"
#include "files/text/textopts.h"
#include "platform/user/testapi.h"

namespace {

constexpr int kDelimited = 110;
constexpr int kColumns = 111;
constexpr int kOneColumn = 112;
constexpr int kSeparators = 113;
constexpr int kOwn = 115;
constexpr int kSets = 116;

struct TextOptionsDialog : FileMenu {
    void SetUp() override {
        FileMenu::SetUp();
        TextOptionsForget();
    }
    void TearDown() override {
        FileMenu::TearDown();
        TextOptionsForget();
    }
    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream out(root / name, std::ios::binary);
        out << bytes;
    }
    // Fil > Åpne with the text type, the file's name typed, then the
    // Tekstalt... button by its letter: the options dialog waits.
    HWND OpenOptions(const std::string& name) {
        FileMenuPick('P');
        HWND open = Dialog();
        EXPECT_NE(open, 0);
        Alt('T');
        for (int i = 0; i < 2; ++i) main.PressKey(VK_DOWN);   // Tekst
        Alt('N');
        Type(name);
        Alt('A');
        HWND dlg = Dialog();
        EXPECT_NE(dlg, open);
        EXPECT_EQ(Caption(dlg), "Tekstalternativer");
        return dlg;
    }
    static bool Checked(HWND dlg, int id) { return IsDlgButtonChecked(dlg, id) != 0; }
    static std::string Chosen(HWND dlg, int id) {
        char text[130] = {};
        LRESULT at = SendDlgItemMessage(dlg, id, CB_GETCURSEL, 0, 0);
        if (at >= 0) SendDlgItemMessage(dlg, id, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
        return text;
    }
    static std::string Items(HWND dlg, int id) {
        std::string out;
        int n = static_cast<int>(SendDlgItemMessage(dlg, id, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            char text[130] = {};
            SendDlgItemMessage(dlg, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            out += "[" + std::string(text) + "]";
        }
        return out;
    }
    static bool Shown(HWND dlg, int id) { return IsWindowVisible(GetDlgItem(dlg, id)) != 0; }
    // The Open dialog's OK, by the mouse: the focus stays on Tekstalt...,
    // where Enter would press that button again.
    void OpenOk() {
        HWND open = Dialog();
        ASSERT_EQ(Caption(open), "\xC5pne fil");
        RECT r{};
        GetWindowRect(GetDlgItem(open, IDOK), &r);
        main.Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
};

TEST_F(TextOptionsDialog, AnOwnSeparatorChosenThereSplitsTheTextFileOpened) {
    Write("liste.txt", "navn|pris|land\r\nEpler|12|NO\r\n");
    HWND dlg = OpenOptions("liste.txt");
    // The file holds none of the separators looked for: its columns.
    EXPECT_TRUE(Checked(dlg, kColumns));
    EXPECT_EQ(Items(dlg, kSeparators), "[Tabulator][Komma][Semikolon][Mellomrom][Annet tegn]");
    EXPECT_EQ(Items(dlg, kSets), "[Windows][DOS eller OS/2]") << "the sets the configuration names";
    EXPECT_EQ(Chosen(dlg, kSets), "Windows");
    EXPECT_FALSE(Shown(dlg, kOwn));

    Alt('S');   // Skilletegn: the focus goes on to the separators
    EXPECT_TRUE(Checked(dlg, kDelimited));
    for (int i = 0; i < 4; ++i) main.PressKey(VK_DOWN);
    EXPECT_EQ(Chosen(dlg, kSeparators), "Annet tegn");
    EXPECT_TRUE(Shown(dlg, kOwn)) << "an own separator is asked for";
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, kOwn));
    Type("|");
    main.WritePng(std::string(getenv("TMPDIR") != nullptr ? getenv("TMPDIR") : "/tmp") + "/dialogs_textopts.png");
    main.PressKey(VK_RETURN);
    EXPECT_EQ(Caption(Dialog()), "\xC5pne fil") << "back in the Open dialog";
    EXPECT_EQ(TextOptionsType(false), kTextOwnDelimiter);
    OpenOk();
    EXPECT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_EQ(Current(), (std::map<std::string, std::string>{{"0:0:0", "L'navn"}, {"0:1:0", "L'pris"},
                                                             {"0:2:0", "L'land"}, {"0:0:1", "L'Epler"},
                                                             {"0:1:1", "N12"}, {"0:2:1", "L'NO"}}));

    // Once fixed, the options are there the next time: the own separator
    // shown again.
    dlg = OpenOptions("liste.txt");
    EXPECT_TRUE(Checked(dlg, kDelimited));
    EXPECT_EQ(Chosen(dlg, kSeparators), "Annet tegn");
    char own[16] = {};
    GetDlgItemText(dlg, kOwn, own, sizeof own);
    EXPECT_STREQ(own, "|");
    main.PressKey(VK_ESCAPE);
    main.PressKey(VK_ESCAPE);
    EXPECT_EQ(Dialog(), 0);
}

TEST_F(TextOptionsDialog, OneColumnAndTheDosSetAreHowTheNextFileIsRead) {
    // "Pærer" written in the DOS set (æ is 0x91 there).
    Write("dos.txt", "P\x91rer;7;9\r\n");
    HWND dlg = OpenOptions("dos.txt");
    EXPECT_TRUE(Checked(dlg, kDelimited)) << "the semicolons were found";
    EXPECT_EQ(Chosen(dlg, kSeparators), "Semikolon");
    Alt('A');
    EXPECT_TRUE(Checked(dlg, kOneColumn));
    Alt('E');
    main.PressKey(VK_DOWN);
    EXPECT_EQ(Chosen(dlg, kSets), "DOS eller OS/2");
    main.PressKey(VK_RETURN);
    EXPECT_EQ(TextOptionsType(false), kTextWholeLine);
    EXPECT_EQ(TextOptionsCharSet(false), kTextSetDos);
    OpenOk();
    EXPECT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_EQ(Current(), (std::map<std::string, std::string>{{"0:0:0", "L'P\x01\x91rer;7;9"}}));
}

TEST_F(TextOptionsDialog, CancelLeavesTheOptionsToFindTheSeparatorThemselves) {
    Write("semi.txt", "a;b;c\r\n1;2;3\r\n");
    HWND dlg = OpenOptions("semi.txt");
    Alt('F');
    EXPECT_TRUE(Checked(dlg, kColumns));
    main.PressKey(VK_ESCAPE);
    EXPECT_EQ(Caption(Dialog()), "\xC5pne fil");
    EXPECT_EQ(TextOptionsType(false), kTextAutomatic);
    OpenOk();
    EXPECT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_EQ(Current(), (std::map<std::string, std::string>{
                             {"0:0:0", "L'a"}, {"0:1:0", "L'b"}, {"0:2:0", "L'c"},
                             {"0:0:1", "N1"}, {"0:1:1", "N2"}, {"0:2:1", "N3"}}));
}

TEST_F(TextOptionsDialog, TheOwnSeparatorKeepsThreeCharactersAndIsNotLeftEmpty) {
    Write("x.txt", "a\r\n");
    HWND dlg = OpenOptions("x.txt");
    Alt('S');
    for (int i = 0; i < 4; ++i) main.PressKey(VK_DOWN);
    Type("abcd");
    char own[16] = {};
    GetDlgItemText(dlg, kOwn, own, sizeof own);
    EXPECT_STREQ(own, "abc") << "a fourth character gives way";
    for (int i = 0; i < 3; ++i) main.PressKey(VK_BACK);
    main.PressKey(VK_RETURN);
    EXPECT_EQ(Dialog(), dlg) << "an empty own separator is refused";
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, kOwn));
    Type("##");
    main.PressKey(VK_RETURN);
    EXPECT_EQ(Caption(Dialog()), "\xC5pne fil");
    const char* own2 = nullptr;
    EXPECT_EQ(TextOptionsDelimiter(&own2), kTextOwnDelimiter);
    ASSERT_NE(own2, nullptr);
    EXPECT_STREQ(own2, "##");
    main.PressKey(VK_ESCAPE);
}

TEST_F(TextOptionsDialog, ASpaceAMacroLeftReadsAsTheFilesColumnsUntilTheUserChoosesIt) {
    struct Case {
        bool fixed;   // the space chosen by the user (OK), or left by a macro's import
        int button;
        const char* separator;
    };
    const Case cases[] = {{false, kColumns, "Tabulator"}, {true, kDelimited, "Mellomrom"}};
    Write("rom.txt", "a b c\r\n1 2 3\r\n");
    for (const Case& c : cases) {
        TextOptionsForget();
        TextOptionsSetType(nullptr, kTextSpace, c.fixed);
        HWND dlg = OpenOptions("rom.txt");
        EXPECT_TRUE(Checked(dlg, c.button)) << c.fixed;
        EXPECT_EQ(Chosen(dlg, kSeparators), c.separator) << c.fixed;
        EXPECT_FALSE(Shown(dlg, kOwn));
        EXPECT_EQ(TextOptionsType(false), kTextSpace) << "looking leaves the options as they were";
        main.PressKey(VK_ESCAPE);
        // Cancel gives unfixed options back to detection; fixed ones stay.
        EXPECT_EQ(TextOptionsType(false), c.fixed ? kTextSpace : kTextAutomatic);
        main.PressKey(VK_ESCAPE);
        EXPECT_EQ(Dialog(), 0);
    }
}

TEST_F(TextOptionsDialog, SitsOverTheFrameInLightGreyAndAnswersF1WithItsHelp) {
    Write("x.txt", "a;b\r\n");
    HWND dlg = OpenOptions("x.txt");
    RECT d{}, f{};
    GetWindowRect(dlg, &d);
    GetWindowRect(frame, &f);
    EXPECT_NEAR((d.left + d.right) / 2, (f.left + f.right) / 2, 1);
    EXPECT_NEAR((d.top + d.bottom) / 2, (f.top + f.bottom) / 2, 1);
    // The face is light grey; the lists and the typed field are white.
    RECT face{};
    GetWindowRect(GetDlgItem(dlg, kColumns), &face);
    EXPECT_EQ(main.Pixel(face.right - 2, face.bottom - 2) & 0xFFFFFF, 0xC0C0C0u);
    RECT sets{};
    GetWindowRect(GetDlgItem(dlg, kSets), &sets);
    EXPECT_EQ(main.Pixel(sets.left + 4, sets.bottom - 3) & 0xFFFFFF, 0xFFFFFFu);
    main.WritePng(std::string(getenv("TMPDIR") != nullptr ? getenv("TMPDIR") : "/tmp") + "/dialogs_textopts_face.png");

    EXPECT_EQ(SendMessage(dlg, 2164, 0, 0), 467);
    main.PressKey(VK_F1);
    EXPECT_NE(Dialog(), dlg);
    EXPECT_EQ(ErrorBoxText(), "Hjelpen kan ikke vises: hjelpefilen QZRW.HLP er ikke tilgjengelig.");
    main.PressKey(VK_RETURN);
    EXPECT_EQ(Dialog(), dlg) << "the options wait again";
    main.PressKey(VK_ESCAPE);
    main.PressKey(VK_ESCAPE);
    EXPECT_EQ(Dialog(), 0);
}

}  // namespace
