// What reaches the program while a sheet window, the transcript or a cell
// entry holds it: each window kind translates only its own accelerator
// keys, an entry being typed keeps the mouse from the menus and the other
// windows until it ends, and the boxes of the window system speak the
// user's language.
#include <cstdlib>
#include <string>

#include "testsupport/menubar.h"
#include "app/tests/session_steps.h"
#include "commands/macro/transcriptwin.h"
#include "dialogs/dialogs.h"
#include "dialogs/startup/startup.h"
#include "dialogs/windows/windows.h"
#include "frame/editline/editline.h"
#include "platform/screen/testapi.h"

namespace {

struct ToolkitInput : SessionSteps {
    void TearDown() override {
        TranscriptWindowDestroy();
        SessionSteps::TearDown();
    }
    static uint16_t CurrentKind() {
        DlgWindowRecord* w = DlgCtx().current;
        return w != nullptr && w->kind != nullptr ? w->kind->kindId : 0;
    }
    // The caption of the dialog the user answers now ("" for the frame and
    // the transcript).
    std::string Answering() {
        HWND w = GetActiveWindow();
        return w != 0 && w != frame && w != transcript ? Text(w) : "";
    }
    HWND transcript = 0;
    // The middle of the frame's menu bar item at x pixels from its left.
    POINT MenuBarPoint(int x) {
        return MenuBarPointOnScreen(frame, x);
    }
    void ShotIfAsked(const char* name) {
        if (const char* dir = std::getenv("CALCORA_SCREENSHOTS")) {
            HeadlessWritePng((std::string(dir) + "/" + name).c_str());
        }
    }
};

TEST_F(ToolkitInput, TheSheetsKeysActOnlyWhileASheetWindowIsCurrent) {
    GoTo("A1");
    Entry("5");
    ASSERT_EQ(CurrentKind(), 401);
    Press(VK_F5);
    EXPECT_EQ(Answering(), "G\xE5 til") << "F5 is the sheet's Go To";
    Press(VK_ESCAPE);
    ASSERT_EQ(Answering(), "");

    transcript = TranscriptShow(kTranscriptShowCreate);
    ASSERT_NE(transcript, 0);
    RECT t{};
    GetWindowRect(TranscriptControlWindow(), &t);
    main.Click(t.left + 20, t.top + 8);
    ASSERT_EQ(CurrentKind(), 1600) << "the transcript's kind is current";
    Press(VK_F5);
    EXPECT_EQ(Answering(), "") << "no Go To from the transcript";
    // The file keys work in every kind.
    Ctrl('O');
    EXPECT_EQ(Answering(), "\xC5pne fil") << "Ctrl+O opens a file from the transcript too";
    Press(VK_ESCAPE);
    ASSERT_EQ(Answering(), "");

    // Back in the sheet, its keys are back.
    SetFocus(frame);
    ClickCell("B2");
    ASSERT_EQ(CurrentKind(), 401);
    Press(VK_F5);
    EXPECT_EQ(Answering(), "G\xE5 til");
    Press(VK_ESCAPE);
}

TEST_F(ToolkitInput, AnEntryKeepsTheMenusFromTheMouseUntilItEnds) {
    GoTo("B2");
    EXPECT_EQ(DlgInputFilterMode(), 0);
    Type("abc");
    ASSERT_TRUE(EditLineActive());
    EXPECT_EQ(DlgInputFilterMode(), 4) << "the entry holds the input";
    POINT file = MenuBarPoint(12);
    main.Click(file.x, file.y);
    EXPECT_FALSE(UserMenuActive()) << "a menu click during the entry is refused";
    EXPECT_TRUE(EditLineActive()) << "and the entry goes on";
    Type("d");
    // A click into the sheet window the entry belongs to is no menu: it
    // stores the entry and moves the pointer.
    ClickCell("D4");
    EXPECT_FALSE(EditLineActive());
    EXPECT_EQ(At("B2"), "L'abcd");
    EXPECT_TRUE(Pointer("D4"));
    EXPECT_EQ(DlgInputFilterMode(), 0) << "the entry gave the input back";

    main.Click(file.x, file.y);
    EXPECT_TRUE(UserMenuActive()) << "with no entry the menu opens";
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
    EXPECT_FALSE(UserMenuActive());
}

TEST_F(ToolkitInput, AnEntryCancelledOrStoredByKeysGivesTheInputBack) {
    struct Case {
        const char* typed;
        uint16_t end;
    } cases[] = {{"12", VK_RETURN}, {"abc", VK_ESCAPE}, {"7", VK_DOWN}};
    for (const Case& c : cases) {
        GoTo("C3");
        Type(c.typed);
        EXPECT_EQ(DlgInputFilterMode(), 4) << c.typed;
        Press(c.end);
        if (EditLineActive()) Press(VK_ESCAPE);  // Escape first clears the text
        EXPECT_FALSE(EditLineActive()) << c.typed;
        EXPECT_EQ(DlgInputFilterMode(), 0) << c.typed;
    }
}

}  // namespace
