// A macro session: the user types a macro into cells as labels, names its
// first cell \D with Område > Navn, runs it with Ctrl+D and by its name
// from Verktøy > Makro > Utfør, then records keystrokes with the recorder
// (a column width from the Stil menu among them) and plays the recording
// back from the transcript window.
#include "app/tests/session_steps.h"

#include "commands/commands.h"
#include "commands/macro/interp.h"
#include "commands/macro/recorder.h"
#include "commands/macro/transcript.h"
#include "commands/macro/transcriptwin.h"
#include "core/app/mainloop.h"
#include "frame/editline/editline.h"
#include "model/views/collayout.h"

namespace {

struct MacroSession : SessionSteps {
    // The macro's three lines, typed as labels down column H.
    void TypeMacro() {
        GoTo("H1");
        Entry("{LA B1;5}{LA B2;B1*3}", VK_DOWN);
        Entry("'100~{HOYRE}", VK_DOWN);
        Entry("'+A1/4~");
        EXPECT_EQ(At("H1"), "L'{LA B1;5}{LA B2;B1*3}") << "a line starting with a brace is a label";
        GoTo("A1");
    }
};

TEST_F(MacroSession, AMacroTypedAsLabelsRunsFromItsKeyAndFromTheMenu) {
    TypeMacro();
    NameRange("\\d", "h1");
    Ctrl('D');
    Settle();
    EXPECT_EQ(ErrorBoxText(), "");
    // {LA} stores values; the last line's entry then goes over B1.
    EXPECT_EQ(At("B2"), "N15");
    EXPECT_EQ(At("A1"), "N100") << "the typed keys went to the pointer's cell";
    EXPECT_EQ(At("B1"), "F+A1/4=25");
    EXPECT_TRUE(Pointer("B1")) << "{HOYRE} moved the pointer";
    EXPECT_FALSE(EditLineActive());
    Shot("session_macro_ctrl_key.png");

    // Run again by its name from the menu, on another place.
    GoTo("A5");
    PickNested('E', 'M', 'U');
    ASSERT_NE(Page(), 0);
    ASSERT_EQ(Text(Page()), "Utf\xF8r makro");
    Type("\\d");
    Press(VK_RETURN);
    Settle();
    EXPECT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(At("A5"), "N100");
    EXPECT_EQ(At("B5"), "F+A1/4=25");
    EXPECT_EQ(At("B1"), "N5") << "{LA} wrote over the formula";
}

TEST_F(MacroSession, AMacroThatStopsOnAnErrorSaysWhereAndLeavesTheSheetUsable) {
    GoTo("H1");
    Entry("{LA B1;1}", VK_DOWN);
    Entry("{FINNESIKKE}");
    NameRange("\\j", "h1");
    GoTo("A1");
    Ctrl('J');
    Settle();
    std::string error = ErrorBoxText();
    Shot("session_macro_error.png");
    EXPECT_NE(error, "") << "one message for the unknown keyword";
    EXPECT_EQ(error.find("%s"), std::string::npos) << error;
    while (Page() != 0) Press(VK_RETURN);
    EXPECT_EQ(At("B1"), "N1") << "the lines before the error ran";
    Entry("7");
    EXPECT_EQ(At("A1"), "N7") << "typing works again";
}

// On a busy machine every break check of the macro lets the message loop
// run, and the macro's own next turn comes due inside it: the macro still
// runs each line once, in order, and its error is shown once.
TEST_F(MacroSession, AMacroOnABusyMachineRunsEachLineOnce) {
    GoTo("H1");
    for (int i = 0; i < 6; ++i) Entry("{LA B1;B1+1}", VK_DOWN);
    Entry("{FINNESIKKE}");
    NameRange("\\k", "h1");
    GoTo("A1");
    static DWORD busy = 0;
    MainLoopSetClock([] { return busy += 1000; });
    Ctrl('K');
    Settle();
    MainLoopSetClock(nullptr);
    EXPECT_EQ(Value("B1"), "N6") << "each {LA} once";
    EXPECT_NE(ErrorBoxText().find("(A:H7)"), std::string::npos) << ErrorBoxText();
    while (Page() != 0) Press(VK_RETURN);
    EXPECT_EQ(g_macroState.running, 0);
}

TEST_F(MacroSession, RecordedKeystrokesPlayBackFromTheTranscript) {
    TranscriptDestroy();
    PickNested('E', 'M', 'R');
    Entry("12", VK_DOWN);
    Entry("+A1*2");
    ColumnWidth(14, "e1");
    const std::string recorded = Transcript().text;
    PickNested('E', 'M', 'O');
    EXPECT_EQ(recorded.substr(0, 13), "12{NED}+A1*2~") << "the keys as typed, the move as its keyword";
    EXPECT_NE(recorded.find("{KOLONNEBREDDE 14;E1}"), std::string::npos) << "the page's command: " << recorded;
    EXPECT_EQ(At("A2"), "F+A1*2=24");
    ColumnWidth(9, "e1");   // not recorded any more

    // On another place the same keys give the same entries there.
    GoTo("D1");
    PickNested('E', 'M', 'V');
    HWND control = TranscriptControlWindow();
    ASSERT_NE(control, 0);
    Shot("session_transcript.png");
    // A click into the transcript, its line selected with the keys.
    RECT r{};
    GetWindowRect(control, &r);
    main.Click(r.left + 20, r.top + 8);
    ASSERT_EQ(GetFocus(), control);
    Ctrl(VK_HOME);
    Shift(VK_DOWN);
    Shift(VK_END);
    // The transcript's own quick menu, at the selection.
    main.Click(r.left + 20, r.top + 8, 1);
    // Utfør by its own letter: each letter of the menu picks one item.
    Shot("session_transcript_menu.png");
    main.PressKey('T', 't');
    Settle();
    EXPECT_EQ(ErrorBoxText(), "");
    EXPECT_EQ(At("D1"), "N12");
    EXPECT_EQ(At("D2"), "F+A1*2=24") << "the recorded keys, typed again";
    ColumnLayout layout;
    ASSERT_TRUE(ColumnLayoutOf(0, 0, &layout) && layout.widths != nullptr);
    EXPECT_EQ(layout.widths[4], 14) << "and the width the page gave";
    TranscriptDestroy();
    // A click takes the user back to the sheet, which takes typing again.
    ClickCell("F3");
    Entry("5");
    EXPECT_EQ(At("F3"), "N5");
}

}  // namespace
