// The frame menu's items and accelerators reach their actions as a user
// picks them: the edit commands run as their macro commands, Undo takes
// back what was typed, Zoom changes the window's zoom, Ctrl+S saves a named
// file and closing the frame asks about changed files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "testsupport/menubar.h"
#include "commands/glue/kindmethod.h"
#include "commands/glue/tests/menu_fixture.h"
#include "commands/macro/recorder.h"
#include "commands/macro/transcriptwin.h"
#include "commands/runner/runner.h"
#include "display/views/windowview.h"
#include "testsupport/model_fixture.h"
#include "platform/screen/screen.h"
#include "platform/screen/testapi.h"
#include "platform/kernel/memory.h"

namespace {

// From the middle of Fil to the middle of Rediger on the menu bar.
constexpr int kEditTitleOffset = 40;

// The commands the runner ran, by id, while the test's bodies stand in.
std::vector<uint16_t> g_ran;

ErrCode RecordRun() {
    g_ran.push_back(CmdState().commandId);
    return kErrOk;
}

struct Menus : FileMenu {
    static constexpr uint16_t kStandIns[] = {3718, 3719, 3720, 3721};
    CmdBody saved[4] = {};

    void SetUp() override {
        FileMenu::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        g_ran.clear();
        for (int i = 0; i < 4; ++i) {
            saved[i] = CmdBodyFor(kStandIns[i]);
            CmdBodySet(kStandIns[i], RecordRun);
        }
    }
    void TearDown() override {
        FileMenu::TearDown();
        for (int i = 0; i < 4; ++i) CmdBodySet(kStandIns[i], saved[i]);
    }
    void Ctrl(char letter) {
        main.KeyDown(VK_CONTROL);
        main.PressKey(static_cast<uint16_t>(letter));
        main.KeyUp(VK_CONTROL);
    }
    // A popup of the menu bar by its letter, then its item's.
    void Pick(char popup, char item) {
        main.KeyDown(VK_MENU);
        main.KeyUp(VK_MENU);
        main.PressKey(static_cast<uint16_t>(popup), static_cast<uint8_t>(popup - 'A' + 'a'));
        main.PressKey(static_cast<uint16_t>(item), static_cast<uint8_t>(item - 'A' + 'a'));
    }
    void ClipboardText(const char* text) {
        ASSERT_TRUE(OpenClipboard(frame));
        EmptyClipboard();
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, std::strlen(text) + 1);
        std::strcpy(static_cast<char*>(GlobalLock(h)), text);
        GlobalUnlock(h);
        SetClipboardData(CF_TEXT, h);
        CloseClipboard();
    }
    // The visible pop-up menu window, 0 when none.
    static HWND PopupWindow() {
        HWND found = 0;
        EnumWindows(
            [](HWND w, LPARAM l) -> BOOL {
                char cls[16] = {};
                GetClassName(w, cls, sizeof cls);
                if (std::string(cls) != "#32768" || !IsWindowVisible(w)) return TRUE;
                *reinterpret_cast<HWND*>(l) = w;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    }
    static uint16_t Zoom() {
        WindowView* view = WindowViewCurrent();
        return view != nullptr ? view->zoom : 0;
    }
};

TEST_F(Menus, EditCommandsRunTheirMacroCommandsFromTheMenuAndTheirKeys) {
    struct Case {
        const char* what;
        char popup;   // 0: the Ctrl key with the letter
        char letter;
        uint16_t command;
    };
    const Case cases[] = {
        {"Rediger > Klipp ut", 'R', 'U', 3721},
        {"Rediger > Kopier", 'R', 'K', 3718},
        {"Rediger > Lim inn", 'R', 'L', 3719},
        {"Ctrl+X", 0, 'X', 3721},
        {"Ctrl+C", 0, 'C', 3718},
        {"Ctrl+V", 0, 'V', 3719},
    };
    // Lim inn applies while the clipboard holds something.
    ClipboardText("12");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_ran.clear();
        if (c.popup != 0) {
            Pick(c.popup, c.letter);
        } else {
            Ctrl(c.letter);
        }
        EXPECT_FALSE(UserMenuActive());
        EXPECT_EQ(g_ran, std::vector<uint16_t>{c.command});
        EXPECT_EQ(Dialog(), 0);

    }
}

TEST_F(Menus, AnItemIsPickedWithTheMouseToo) {
    TypeValues();
    // A click on Fil opens the bar; the pointer moves on to Rediger, whose
    // first item is Angre.
    int y = MenuBarPointOnScreen(frame, 0).y;
    int x = MenuBarPointOnScreen(frame, 12).x;
    HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, true, x, y);
    HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, false, x, y);
    main.RunUntilIdle();
    ASSERT_TRUE(UserMenuActive());
    HeadlessPostMouseMove(x + kEditTitleOffset, y);
    main.RunUntilIdle();
    Screenshot("menus-edit.png");
    HWND popup = PopupWindow();
    ASSERT_NE(popup, 0);
    RECT pr{};
    GetWindowRect(popup, &pr);
    HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, true, pr.left + 20, pr.top + 8);
    HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, false, pr.left + 20, pr.top + 8);
    main.RunUntilIdle();
    EXPECT_FALSE(UserMenuActive());
    EXPECT_EQ(Current(), (std::map<std::string, std::string>{{"0:0:0", "N12"}}));
}

TEST_F(Menus, UndoTakesBackTheLastEntry) {
    // Ctrl+Z after the formula, Rediger > Angre after a new entry.
    TypeValues();
    ASSERT_EQ(Current(), Typed());
    Ctrl('Z');
    const std::map<std::string, std::string> first = {{"0:0:0", "N12"}};
    EXPECT_EQ(Current(), first);
    Type("7");
    main.PressKey(VK_RETURN);
    ASSERT_EQ(Current().size(), 2u);
    Pick('R', 'A');
    EXPECT_EQ(Current(), first);
}

TEST_F(Menus, ZoomStepsInAndOutWithinItsBounds) {
    struct Case {
        uint16_t from;
        char item;   // I: Zoom inn, U: Zoom ut
        uint16_t to;
    };
    const Case cases[] = {
        {100, 'I', 110}, {390, 'I', 400}, {395, 'I', 395}, {100, 'U', 90}, {35, 'U', 25}, {30, 'U', 30},
    };
    WindowView* view = WindowViewCurrent();
    ASSERT_NE(view, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " " + c.item);
        view->zoom = c.from;
        Pick('V', c.item);
        EXPECT_EQ(Zoom(), c.to);
    }
    // Tilpasset: the percentage chosen for the window, which its item shows.
    view->requestedZoom = 150;
    main.KeyDown(VK_MENU);
    main.KeyUp(VK_MENU);
    main.PressKey('V', 'v');
    char text[40] = {};
    GetMenuString(GetMenu(frame), 579, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "&Tilpasset - 150%");
    main.PressKey('T', 't');
    EXPECT_EQ(Zoom(), 150);
}

TEST_F(Menus, CtrlSSavesANamedFileAndCtrlOOpensTheOpenDialog) {
    TypeValues();
    SaveAs("kept");
    ASSERT_TRUE(std::filesystem::exists(root / "KEPT.CW4"));
    std::filesystem::remove(root / "KEPT.CW4");
    Ctrl('S');
    EXPECT_EQ(Dialog(), 0);
    EXPECT_TRUE(std::filesystem::exists(root / "KEPT.CW4"));
    Ctrl('O');
    HWND dlg = Dialog();
    ASSERT_NE(dlg, 0);
    EXPECT_EQ(Caption(dlg), "\xC5pne fil");
    main.PressKey(VK_ESCAPE);
    EXPECT_EQ(Dialog(), 0);
}

TEST_F(Menus, ClosingTheFrameWithAChangedFileAsksAndCancelKeepsItRunning) {
    TypeValues();
    UserAnswerMessageBoxes({VK_ESCAPE});
    main.KeyDown(VK_MENU);
    main.PressKey(VK_F4);
    main.KeyUp(VK_MENU);
    ASSERT_EQ(UserMessageBoxes().size(), 1u);
    EXPECT_NE(UserMessageBoxes()[0].text.find("lagre"), std::string::npos) << UserMessageBoxes()[0].text;
    ASSERT_TRUE(main.Running());
    EXPECT_EQ(Current(), Typed());
    // Closing the window by its system menu asks the same; No ends it.
    UserClearMessageBoxes();
    UserAnswerMessageBoxes({'N'});
    PostMessage(frame, WM_SYSCOMMAND, SC_CLOSE, 0);
    main.RunUntilIdle();
    EXPECT_EQ(UserMessageBoxes().size(), 1u);
    EXPECT_TRUE(main.Ended());
    AppSetExitHook(nullptr);
    MainLoopSetWait(nullptr);
}

TEST_F(Menus, WhileRecordingAnEditCommandIsWrittenAsItsMacroLine) {
    // Verktøy > Makro > Registrer, Kopier, then Stopp registrering.
    TranscriptDestroy();
    Pick('E', 'M');
    main.PressKey('R', 'r');
    ASSERT_TRUE(RecorderActive());
    Ctrl('C');
    EXPECT_EQ(g_ran, std::vector<uint16_t>{3718});
    EXPECT_NE(Transcript().text.find("{KOPIER}"), std::string::npos) << Transcript().text;
    Pick('E', 'M');
    main.PressKey('O', 'o');
    EXPECT_FALSE(RecorderActive());
    Ctrl('C');
    EXPECT_EQ(Transcript().text.find("{KOPIER}"), Transcript().text.rfind("{KOPIER}")) << "recorded once";
    TranscriptDestroy();
}

TEST_F(Menus, TheTranscriptIsShownFromTheMenuAndItsOwnCommandsReachIt) {
    // Verktøy > Makro > Vis registrering, then its Fjern alt.
    TranscriptDestroy();
    RecorderSwitchOn();
    Transcript().text = "{KOPIER}";
    Transcript().endPosition = static_cast<uint32_t>(Transcript().text.size());
    Pick('E', 'M');
    main.PressKey('V', 'v');
    HWND control = TranscriptControlWindow();
    ASSERT_NE(control, 0);
    EXPECT_TRUE(IsWindowVisible(GetParent(control)));
    PostMessage(frame, WM_COMMAND, 549, 0);
    main.RunUntilIdle();
    EXPECT_EQ(Transcript().text, "");
    RecorderSwitchOff();
    TranscriptWindowDestroy();
    TranscriptDestroy();
}

// The worksheet's own method hands a page's command its controls: Sett inn
// reads the typed range and the rows choice through the toolkit.
TEST_F(Menus, APageCommandReadsItsControlsThroughTheToolkit) {
    testsupport::Enter("B2", "'maal");
    Pick('R', 'S');
    HWND dlg = Dialog();
    ASSERT_NE(dlg, 0);
    EXPECT_EQ(Caption(dlg), "Sett inn");
    Alt('O');
    Type("a1..a2");
    main.PressKey(VK_RETURN);
    EXPECT_EQ(Dialog(), 0);
    EXPECT_EQ(wstest::CellText(testsupport::CellAt("B4")), "L'maal");
}

// The toolkit asks the worksheet for a stored text by id (templates' %S).
TEST_F(Menus, TheWorksheetHandsOutResourceTextsByFarAddress) {
    uint32_t far = static_cast<uint32_t>(WorksheetKindMethod(nullptr, 32, 3718, 1));
    ASSERT_NE(far, 0u);
    EXPECT_STREQ(static_cast<const char*>(FarPtr(far)), "KOPIER");
    EXPECT_EQ(WorksheetKindMethod(nullptr, 32, 3718, 0), 0) << "only the text form 1";
    EXPECT_EQ(WorksheetKindMethod(nullptr, 32, 65001, 1), 0) << "no text of that id";
}

TEST(MacroTextKeystrokes, KeystrokeCodesAreToldFromKeywordTokens) {
    struct Case {
        const char* what;
        std::string lines;
        bool keys;
    };
    const Case cases[] = {
        {"a keyword token", std::string("{\x1B\x80\x86}", 5), false},
        {"a token whose low byte is ESC", std::string("{\x1B\x81\x1B}", 5), false},
        {"the classic menu's keys", std::string("/\x1B\x01\x1B\x06", 5), true},
        {"plain text", "{LET A1;2}", false},
        {"a keystroke in the second line", std::string("{\x1B\x80\x86}\0/\x1B\x07", 9), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MacroTextHasKeystrokes(c.lines.data(), static_cast<uint16_t>(c.lines.size())), c.keys) << c.what;
    }
}

}  // namespace
