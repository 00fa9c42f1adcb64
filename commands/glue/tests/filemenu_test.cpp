// The File menu as a user works it: values typed, saved under a name in a
// folder (in the current family and the older one), the file closed and
// opened again by a typed name, from the file list and from the recent-file
// items; a changed file asks before it closes or the program ends; a file
// saved with a password asks for it when opened again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/macro/recorder.h"
#include "core/files/filename.h"
#include "core/files/openfiles.h"
#include "commands/glue/tests/menu_fixture.h"
#include "files/tests/workbook_fixture.h"
#include "frame/menus/recent.h"
#include "platform/dos/dos.h"
#include "platform/user/testapi.h"

namespace {

TEST_F(FileMenu, SavedUnderANameClosedAndOpenedAgainInBothFamilies) {
    struct Case {
        const char* typed;      // what the user types in the name field
        const char* onDisk;     // the file the save leaves
        const char* reopen;     // what the user types to open it
        uint16_t version;       // the version word of the file's first record
    };
    const Case cases[] = {
        {"budget", "BUDGET.CW4", "budget", 0x1002},
        {"old.cw1", "OLD.CW1", "old.cw1", 0x0406},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TypeValues();
        ASSERT_EQ(Current(), Typed());
        SaveAs(c.typed);
        EXPECT_EQ(Dialog(), 0);
        ASSERT_TRUE(std::filesystem::exists(root / c.onDisk)) << Listing();
        EXPECT_EQ(VersionWord(c.onDisk), c.version);
        EXPECT_FALSE(FileIsModified(FileCurrent()));

        FileMenuPick('K');   // Lukk: saved, so nothing is asked
        EXPECT_TRUE(UserMessageBoxes().empty());
        EXPECT_TRUE(Current().empty());

        OpenTyped(c.reopen);
        EXPECT_EQ(Dialog(), 0);
        EXPECT_EQ(Current(), Typed());
        FileMenuPick('K');
    }
}

TEST_F(FileMenu, TheOpenDialogListsTheFilesAndOpensThePickedOne) {
    TypeValues();
    SaveAs("listed");
    FileMenuPick('K');
    ASSERT_TRUE(Current().empty());

    FileMenuPick('P');
    HWND dlg = Dialog();
    ASSERT_NE(dlg, 0);
    Screenshot("menus_open_dialog.png");
    HWND list = GetDlgItem(dlg, 1120);
    ASSERT_NE(list, 0);
    ASSERT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 1);
    char item[64] = {};
    SendMessage(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(item));
    EXPECT_STREQ(item, "listed.cw4");
    // A click on the entry puts it into the name field; OK opens it.
    RECT r{};
    SendMessage(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    POINT p{static_cast<int16_t>((r.left + r.right) / 2), static_cast<int16_t>((r.top + r.bottom) / 2)};
    ClientToScreen(list, &p);
    main.Click(p.x, p.y);
    char name[64] = {};
    GetDlgItemText(dlg, 1152, name, sizeof name);
    EXPECT_STREQ(name, "listed.cw4");
    char info[64] = {};
    GetDlgItemText(dlg, 114, info, sizeof info);   // the file's size
    EXPECT_NE(std::string(info).find(" byte"), std::string::npos) << info;
    main.PressKey(VK_RETURN);
    EXPECT_EQ(Dialog(), 0);
    EXPECT_EQ(Current(), Typed());
}

TEST_F(FileMenu, TheSaveDialogLooksRightAndANameWithoutExtensionGetsTheTypes) {
    TypeValues();
    FileMenuPick('M');
    HWND dlg = Dialog();
    ASSERT_NE(dlg, 0);
    Type("shown");
    Screenshot("menus_save_dialog.png");
    HWND types = GetDlgItem(dlg, 1136);
    ASSERT_NE(types, 0);
    char first[64] = {};
    SendMessage(types, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first));
    EXPECT_STREQ(first, "Calcora");
    // Choosing the text type disables the password box.
    SendMessage(types, CB_SETCURSEL, 4, 0);
    SendMessage(dlg, WM_COMMAND, 1136, MAKELPARAM(0, CBN_SELCHANGE));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, 118)));
    SendMessage(types, CB_SETCURSEL, 0, 0);
    SendMessage(dlg, WM_COMMAND, 1136, MAKELPARAM(0, CBN_SELCHANGE));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, 118)));
    main.PressKey(VK_ESCAPE);
    EXPECT_EQ(Dialog(), 0);
    EXPECT_FALSE(std::filesystem::exists(root / "SHOWN.CW4"));
}

TEST_F(FileMenu, CommentsTypedInTheSaveDialogGoWithTheFile) {
    TypeValues();
    FileMenuPick('M');
    HWND dlg = Dialog();
    ASSERT_NE(dlg, 0);
    Type("noted");
    Alt('M');   // Kommentarer
    Type("Tall for mars");
    Alt('N');   // back to the name
    main.PressKey(VK_RETURN);
    EXPECT_EQ(Dialog(), 0);
    FileMenuPick('K');
    OpenTyped("noted");
    DocPropsBlock* block = FileGetDocProps(FileCurrent());
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->text[DocPropTextIndex(0)], "Tall for mars");
}

TEST_F(FileMenu, ReplacingAFileAsksFirst) {
    TypeValues();
    SaveAs("twice");
    ASSERT_TRUE(std::filesystem::exists(root / "TWICE.CW4"));
    main.PressKey(VK_UP);
    Type("99");
    main.PressKey(VK_RETURN);
    FileMenuPick('M');
    Type("twice");
    main.PressKey(VK_RETURN);
    HWND ask = Dialog();
    ASSERT_NE(ask, 0);
    EXPECT_EQ(Caption(ask), "Fillagringsvalg");
    main.PressKey(VK_ESCAPE);   // cancelled: the Save As dialog stays
    HWND dlg = Dialog();
    ASSERT_NE(dlg, 0);
    EXPECT_EQ(Caption(dlg), "Lagre som");
    main.PressKey(VK_RETURN);
    ASSERT_EQ(Caption(Dialog()), "Fillagringsvalg");
    Alt('B');                   // Bytt ut
    EXPECT_EQ(Dialog(), 0);
    EXPECT_FALSE(FileIsModified(FileCurrent()));
    // Replaced: the file on disk holds the new value.
    FileMenuPick('K');
    OpenTyped("twice");
    EXPECT_EQ(wstest::CellText(AddrMake(0, 0, static_cast<uint32_t>(FileFirstSheet(FileCurrent())))), "N99");
}

TEST_F(FileMenu, SaveWritesANamedFileUnderItsNameWithoutAsking) {
    TypeValues();
    SaveAs("plain");
    main.PressKey(VK_UP);
    Type("30");
    main.PressKey(VK_RETURN);
    FileMenuPick('L');
    EXPECT_EQ(Dialog(), 0);
    FileMenuPick('K');
    ASSERT_TRUE(Current().empty());
    OpenTyped("plain");
    EXPECT_EQ(Current(), (std::map<std::string, std::string>{{"0:0:0", "N30"}, {"0:0:1", "F+A1*2=60"}}));
}

TEST_F(FileMenu, ClosingAChangedFileAsksWhetherToSaveIt) {
    TypeValues();
    ExpectChangedByTyping();
    // Cancel keeps the file open and changed.
    UserAnswerMessageBoxes({VK_ESCAPE});
    FileMenuPick('K');
    ASSERT_EQ(UserMessageBoxes().size(), 1u);
    EXPECT_NE(UserMessageBoxes()[0].text.find("lagre"), std::string::npos) << UserMessageBoxes()[0].text;
    EXPECT_EQ(Current(), Typed());
    // No closes it without a save.
    UserClearMessageBoxes();
    UserAnswerMessageBoxes({'N'});
    FileMenuPick('K');
    EXPECT_EQ(UserMessageBoxes().size(), 1u);
    EXPECT_TRUE(Current().empty());
    EXPECT_TRUE(std::filesystem::is_empty(root));
    // Yes on an untitled file asks for a name and saves under it.
    TypeValues();
    ExpectChangedByTyping();
    UserClearMessageBoxes();
    UserAnswerMessageBoxes({'J'});
    FileMenuPick('K');
    HWND dlg = Dialog();
    ASSERT_NE(dlg, 0);
    EXPECT_EQ(Caption(dlg), "Lagre som");
    Type("kept");
    main.PressKey(VK_RETURN);
    EXPECT_TRUE(std::filesystem::exists(root / "KEPT.CW4"));
    EXPECT_TRUE(Current().empty());
}

TEST_F(FileMenu, EndingTheProgramWithAChangedFileAsks) {
    TypeValues();
    ExpectChangedByTyping();
    UserAnswerMessageBoxes({VK_ESCAPE});
    FileMenuPick('V');
    EXPECT_EQ(UserMessageBoxes().size(), 1u);
    ASSERT_TRUE(main.Running());
    UserAnswerMessageBoxes({'N'});
    FileMenuPick('V');
    EXPECT_TRUE(main.Ended());
    AppSetExitHook(nullptr);
    MainLoopSetWait(nullptr);
}

TEST_F(FileMenu, APasswordSetOnSaveIsAskedForOnOpen) {
    TypeValues();
    SaveAs("secret", true);
    HWND set = Dialog();
    ASSERT_NE(set, 0);
    EXPECT_EQ(Caption(set), "Angi passord");
    // Two different entries are refused and asked again.
    Type("abc");
    main.PressKey(VK_TAB);
    Type("abd");
    main.PressKey(VK_RETURN);
    EXPECT_EQ(ErrorBoxText(), "Passordene er ikke like. Skriv passordet p\xE5 nytt.");
    main.PressKey(VK_RETURN);
    ASSERT_EQ(Dialog(), set);
    SetDlgItemText(set, 144, "");
    SetDlgItemText(set, 146, "");
    Type("abc");
    main.PressKey(VK_TAB);
    Type("abc");
    main.PressKey(VK_RETURN);
    EXPECT_EQ(Dialog(), 0);
    ASSERT_TRUE(std::filesystem::exists(root / "SECRET.CW4"));
    FileMenuPick('K');
    ASSERT_TRUE(Current().empty());

    // From the recent-file item: a cancelled question is told, not
    // passed over in silence.
    FileMenuPick('1');
    HWND ask = Dialog();
    ASSERT_NE(ask, 0);
    EXPECT_EQ(Caption(ask), "Hent passord");
    main.PressKey(VK_ESCAPE);
    EXPECT_EQ(ErrorBoxText(), "D:\\SECRET.CW4 - Filen er beskyttet med passord.");
    main.PressKey(VK_RETURN);
    EXPECT_EQ(Dialog(), 0);
    EXPECT_TRUE(Current().empty());

    OpenTyped("secret");
    HWND get = Dialog();
    ASSERT_NE(get, 0);
    EXPECT_EQ(Caption(get), "Hent passord");
    Type("abc");
    main.PressKey(VK_RETURN);
    EXPECT_EQ(Dialog(), 0);
    EXPECT_EQ(Current(), Typed());
}

TEST_F(FileMenu, RecentFileItemsOpenTheirFiles) {
    TypeValues();
    SaveAs("first");
    FileMenuPick('K');
    Type("7");
    main.PressKey(VK_RETURN);
    SaveAs("second");
    FileMenuPick('K');

    HMENU bar = GetMenu(frame);
    HMENU file = GetSubMenu(bar, 0);
    std::string texts = MenuTexts(file);
    EXPECT_NE(texts.find("[&1 SECOND.CW4] [&2 FIRST.CW4]"), std::string::npos) << texts;

    FileMenuPick('2');
    EXPECT_EQ(Current(), Typed());
    // The file just opened moves to the top.
    texts = MenuTexts(file);
    EXPECT_NE(texts.find("[&1 FIRST.CW4] [&2 SECOND.CW4]"), std::string::npos) << texts;
}


TEST_F(FileMenu, SavesAndOpensAreRecordedAsMacroLines) {
    TypeValues();
    // A transcript of its own, which the next program run does not inherit.
    TranscriptDestroy();
    RecorderSwitchOn();
    SaveAs("rec");
    FileMenuPick('K');
    OpenTyped("rec");
    const std::string& text = Transcript().text;
    EXPECT_NE(text.find("{FIL-LAGRE \"D:\\REC.CW4\";\"Calcora\";;\"Erstatt\"}"), std::string::npos) << text;
    EXPECT_NE(text.find("{FIL-APNE \"D:\\REC.CW4\";;\"NEI\";\"Ny fil\"}"), std::string::npos) << text;
    RecorderSwitchOff();
    TranscriptDestroy();
}


TEST_F(FileMenu, SeveralFilesPickedInTheOpenDialogAllOpen) {
    TypeValues();
    SaveAs("one");
    FileMenuPick('K');
    Type("5");
    main.PressKey(VK_RETURN);
    SaveAs("two");
    FileMenuPick('K');

    FileMenuPick('P');
    HWND dlg = Dialog();
    ASSERT_NE(dlg, 0);
    HWND list = GetDlgItem(dlg, 1120);
    ASSERT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 2);
    auto itemPoint = [&](int i) {
        RECT r{};
        SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        POINT p{static_cast<int16_t>((r.left + r.right) / 2), static_cast<int16_t>((r.top + r.bottom) / 2)};
        ClientToScreen(list, &p);
        return p;
    };
    POINT first = itemPoint(0);
    POINT second = itemPoint(1);
    main.Click(first.x, first.y);
    main.KeyDown(VK_SHIFT);
    main.Click(second.x, second.y);
    main.KeyUp(VK_SHIFT);
    main.PressKey(VK_RETURN);
    EXPECT_EQ(Dialog(), 0);
    ASSERT_EQ(FileCount(), 2);
    EXPECT_EQ(wstest::Cells(FileNumberAt(0)), Typed());
    EXPECT_EQ(wstest::Cells(FileNumberAt(1)), (std::map<std::string, std::string>{{"0:0:0", "N5"}}));
}

}  // namespace
