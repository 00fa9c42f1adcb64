// A macro's own mode indicator, as a user meets it: a macro typed into
// cells as labels and run by its Ctrl key puts its word where KLAR stands
// (the status bar's mode panel and the frame's caption), keeps it while the
// user types, takes it away again, and Ctrl+Z brings back the indicator
// each run replaced. A macro that stops at {?} for the user's entry and
// changes the indicator in the middle of it leaves the entry and the mode
// as they were. The command typed into the transcript plays back too.
#include "app/tests/session_steps.h"

#include "commands/macro/interp.h"
#include "commands/macro/recorder.h"
#include "commands/macro/transcriptwin.h"
#include "core/app/restext.h"
#include "dialogs/titles/titles.h"
#include "display/display.h"
#include "display/state/updates.h"
#include "frame/editline/editline.h"
#include "frame/modes/engine.h"
#include "frame/statusbar/barwin.h"
#include "frame/statusbar/statusbar.h"
#include "platform/screen/testapi.h"

namespace {

struct ModeIndicatorSession : SessionSteps {
    static std::string ModePanel() { return BarPanelTextGet(StatusPanelIdOf(kStatusPanelMode)); }
    static std::string Caption() {
        const char* shown = TitleBarOnShow();
        return shown != nullptr ? shown : "<caption>";
    }
    // The pixels of the frame's caption bar.
    std::vector<uint32_t> CaptionPixels() {
        RECT r{};
        GetWindowRect(frame, &r);
        UserFlushScreen();
        std::vector<uint32_t> out;
        for (int y = r.top + 4; y < r.top + 18; ++y) {
            for (int x = r.left + 24; x < r.right - 40; ++x) out.push_back(main.Pixel(x, y));
        }
        return out;
    }
    static std::string Ready() { return ResTextById(4880 + kModeIndReady); }
    // A pause plays on from a timer once Enter ended it.
    void PlayOn() {
        for (int i = 0; i < 20 && g_macroState.running != 0 && Page() == 0; ++i) {
            HeadlessAdvanceTime(10);
            main.RunUntilIdle();
        }
    }
};

TEST_F(ModeIndicatorSession, AMacroShowsItsOwnIndicatorUntilItClearsItAndUndoBringsTheOldOneBack) {
    // Three macros, a blank row after each.
    GoTo("H1");
    Entry("{INDIKATOR \"BUDSJETT\"}");
    GoTo("H3");
    Entry("{INDIKATOR}");
    GoTo("H5");
    Entry("{INDIKATOR \"\"}");
    NameRange("\\d", "h1");
    NameRange("\\k", "h3");
    NameRange("\\j", "h5");
    GoTo("A1");
    ASSERT_EQ(ModePanel(), Ready());
    ASSERT_EQ(Caption(), "<caption>");

    Ctrl('D');
    Settle();
    EXPECT_EQ(ErrorBoxText(), "");
    EXPECT_EQ(ModePanel(), "BUDSJETT");
    EXPECT_EQ(Caption(), "BUDSJETT") << "the caption carries it too";
    Shot("mode_indicator_custom.png");
    // The caption drawn again, as when the frame loses and gets back the
    // focus, still carries the word.
    const std::vector<uint32_t> shown = CaptionPixels();
    PostMessage(frame, WM_NCACTIVATE, FALSE, 0);
    PostMessage(frame, WM_NCACTIVATE, TRUE, 0);
    main.RunUntilIdle();
    EXPECT_EQ(CaptionPixels(), shown) << "the word is drawn over the caption again";

    // Typing does not take it away: the macro's word stands for every mode.
    Type("12");
    EXPECT_EQ(ModePanel(), "BUDSJETT");
    Press(VK_RETURN);
    EXPECT_EQ(At("A1"), "N12");
    EXPECT_EQ(ModePanel(), "BUDSJETT");

    Ctrl('K');
    Settle();
    EXPECT_EQ(ModePanel(), Ready()) << "the standard indicator is back";
    EXPECT_EQ(Caption(), "<caption>");
    Shot("mode_indicator_cleared.png");

    // Undo of the clearing brings the macro's word back, and undo of a
    // setting the indicator there was before it.
    Ctrl('Z');
    EXPECT_EQ(ModePanel(), "BUDSJETT");
    EXPECT_EQ(Caption(), "BUDSJETT");
    Ctrl('J');
    Settle();
    EXPECT_EQ(ModePanel(), " ") << "an empty text shows as one blank";
    Ctrl('Z');
    EXPECT_EQ(ModePanel(), "BUDSJETT");
    EXPECT_EQ(At("A1"), "N12") << "only the indicator was taken back";
    Ctrl('K');
    Settle();
    EXPECT_EQ(ModePanel(), Ready());
}

TEST_F(ModeIndicatorSession, AnIndicatorSetWhileThePauseWaitsLeavesTheEntryAndTheModeAsTheyWere) {
    GoTo("H1");
    // The second pause comes after the command, with the entry still open.
    Entry("{?}{INDIKATOR \"SVAR\"}{?}~{LA B1;A1*2}{INDIKATOR}");
    NameRange("\\t", "h1");
    GoTo("A1");
    const uint16_t mode = ViewMode();
    const uint16_t cursor = MouseCursorKind();

    Ctrl('T');
    Settle();
    ASSERT_EQ(g_macroState.running, 1) << "the macro waits at {?}";
    Type("21");
    ASSERT_TRUE(EditLineActive());
    Press(VK_RETURN);   // ends the first pause, not the entry
    PlayOn();
    ASSERT_EQ(g_macroState.running, 1) << "the macro waits at its second {?}";
    EXPECT_EQ(ModePanel(), "SVAR");
    ASSERT_TRUE(EditLineActive()) << "the command ran in the middle of the entry";
    EXPECT_STREQ(EditLineRecord().text, "21");
    Shot("mode_indicator_pause.png");

    Type("3");
    Press(VK_RETURN);
    PlayOn();
    EXPECT_EQ(g_macroState.running, 0);
    EXPECT_EQ(ErrorBoxText(), "");
    EXPECT_EQ(At("A1"), "N213") << "the entry went on after the command";
    EXPECT_EQ(At("B1"), "N426");
    EXPECT_EQ(ModePanel(), Ready());
    EXPECT_EQ(ViewMode(), mode);
    EXPECT_EQ(MouseCursorKind(), cursor);
    EXPECT_FALSE(EditLineActive());
    Entry("5");
    EXPECT_EQ(At("A1"), "N5") << "typing works as before";
}

// A line typed into the transcript window by the user, selected with the
// keys and run with Utfør of the window's menu.
TEST_F(ModeIndicatorSession, TheCommandPlaysBackFromTheTranscript) {
    TranscriptDestroy();
    PickNested('E', 'M', 'V');
    HWND control = TranscriptControlWindow();
    ASSERT_NE(control, 0);
    RECT r{};
    GetWindowRect(control, &r);
    main.Click(r.left + 20, r.top + 8);
    ASSERT_EQ(GetFocus(), control);
    Type("{INDIKATOR \"LAGRET\"}");
    Ctrl(VK_HOME);
    Shift(VK_END);
    main.Click(r.left + 20, r.top + 8, 1);
    main.PressKey('T', 't');
    Settle();
    EXPECT_EQ(ErrorBoxText(), "");
    EXPECT_EQ(ModePanel(), "LAGRET");
    TranscriptDestroy();
    ClickCell("A1");
    Shot("mode_indicator_transcript.png");
}

}  // namespace
