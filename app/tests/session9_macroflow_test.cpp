// Macros a user writes by hand in cells with the flow keywords: a counted
// {FOR} loop over a named subroutine, {HVIS} and {GRENT} choosing a way,
// {LA} storing what was worked out, a subroutine called with arguments
// that {DEFINER} takes as numbers, an error caught by {VEDFEIL}; run with
// Ctrl and a letter and from Verktøy > Makro > Utfør. Then the recorder
// takes down a row inserted from Rediger > Sett inn, and the transcript
// plays the command back on another sheet.
#include <string>
#include <vector>

#include "app/tests/session_steps.h"
#include "commands/macro/recorder.h"
#include "commands/macro/transcript.h"
#include "commands/macro/transcriptwin.h"
#include "frame/editline/editline.h"

namespace {

struct MacroFlow : SessionSteps {
    // Lines typed down a column from a cell.
    void Lines(const std::string& first, const std::vector<std::string>& lines) {
        GoTo(first);
        for (const std::string& line : lines) Entry(line, VK_DOWN);
    }
    void RunByMenu(const std::string& name) {
        PickNested('E', 'M', 'U');
        ASSERT_NE(Page(), 0);
        ASSERT_EQ(Text(Page()), "Utf\xF8r makro");
        Type(name);
        Press(VK_RETURN);
        Settle();
    }
};

TEST_F(MacroFlow, LoopsBranchesSubroutinesAndATrappedErrorRunAsWritten) {
    // The loop adds 1..n into I1, then the total decides the way: a big
    // total goes on to a subroutine called with two arguments.
    Lines("H1", {"{LA I1;0}", "{FOR I2;1;I9;1;SLOYFE}", "{HVIS I1>10}{GRENT STOR}", "{LA I3;1}", "{AVSLUTT}"});
    Lines("H10", {"{LA I1;I1+I2}", "{RETUR}"});
    Lines("H20", {"{LA I3;2}", "{DOBBEL I1*2;7}", "{LA I5;I4+1}", "{AVSLUTT}"});
    Lines("H30", {"{DEFINER J1:V;J2:V}", "{LA I4;J1+J2}", "{RETUR}"});
    NameRange("\\j", "h1");
    NameRange("SLOYFE", "h10");
    NameRange("STOR", "h20");
    NameRange("DOBBEL", "h30");

    struct Run {
        int n;          // the loop's end, typed into I9
        bool byMenu;
    };
    for (const Run& run : {Run{5, false}, Run{3, true}, Run{0, false}}) {
        SCOPED_TRACE(run.n);
        GoTo("I9");
        Entry(std::to_string(run.n));
        GoTo("I4");
        Press(VK_DELETE);
        GoTo("I5");
        Press(VK_DELETE);
        GoTo("A1");
        if (run.byMenu) {
            RunByMenu("\\j");
        } else {
            Ctrl('J');
            Settle();
        }
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
        // The loop's own arguments are not typed into the sheet once it is
        // done: the line goes on after its closing brace.
        EXPECT_FALSE(EditLineActive()) << EditLineRecord().text;
        const int total = run.n * (run.n + 1) / 2;
        EXPECT_EQ(Number("I1"), total);
        // The counter is left one step past the end (at the start when the
        // loop never ran).
        EXPECT_EQ(Number("I2"), run.n >= 1 ? run.n + 1 : 1);
        if (total > 10) {
            EXPECT_EQ(Number("I3"), 2) << "the big way";
            EXPECT_EQ(Number("I4"), total * 2 + 7) << "the arguments, worked out and added";
            EXPECT_EQ(Number("I5"), total * 2 + 8) << "the line after the call ran on return";
            EXPECT_EQ(Number("J1"), total * 2);
            EXPECT_EQ(Number("J2"), 7);
        } else {
            EXPECT_EQ(Number("I3"), 1) << "the small way";
            EXPECT_EQ(At("I4"), "") << "the subroutine did not run";
            EXPECT_EQ(At("I5"), "");
        }
        EXPECT_EQ(g_macroState.running, 0);
    }

    // An error caught: a file that is not there, opened by the macro, sends
    // it to the trap's cell, and the message lands in the cell named for it.
    Lines("K1", {"{VEDFEIL FEIL;K20}", "{LA I6;1}", "{FIL-APNE \"finnesikke.cw4\"}", "{LA I6;2}"});
    Lines("K10", {"{LA I7;I6*99}", "{AVSLUTT}"});
    NameRange("\\k", "k1");
    NameRange("FEIL", "k10");
    GoTo("A1");
    RunByMenu("\\k");
    EXPECT_EQ(Page(), 0) << "a trapped error shows no box: " << ErrorBoxText();
    while (Page() != 0) Press(VK_RETURN);
    EXPECT_EQ(Number("I6"), 1) << "the line after the error did not run";
    EXPECT_EQ(Number("I7"), 99) << "the trap's cell ran";
    EXPECT_EQ(At("K20").substr(0, 1), "L") << At("K20");
    EXPECT_GT(At("K20").size(), 3u) << "the message in words";
    GoTo("H1");
    Shot("session9_macroflow.png");
    GoTo("A1");
    // Typing works again after the macro.
    Entry("4");
    EXPECT_EQ(At("A1"), "N4");
}

// The recorder takes down a row inserted from Rediger > Sett inn; the
// transcript's command, run on another sheet, inserts the row there.
TEST_F(MacroFlow, ARecordedInsertPlaysBackOnAnotherSheet) {
    InsertSheetsAfter(1);
    for (const char* sheet : {"A", "B"}) {
        for (int r = 1; r <= 3; ++r) {
            GoTo(std::string(sheet) + ":A" + std::to_string(r));
            Entry(std::to_string(r * 10));
        }
        GoTo(std::string(sheet) + ":A4");
        Entry("@SUM(A1..A3)");
    }
    GoTo("A:A2");
    TranscriptDestroy();
    PickNested('E', 'M', 'R');
    PickById('R', 560);
    ASSERT_NE(Page(), 0);
    Choose('R');
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    PickNested('E', 'M', 'O');
    const std::string recorded = Transcript().text;
    EXPECT_EQ(At("A:A2"), "");
    EXPECT_EQ(At("A:A3"), "N20");
    EXPECT_EQ(At("A:A5"), "F@SUM(A1..A4)=60");
    EXPECT_NE(recorded.find('{'), std::string::npos) << "the page's command: " << recorded;

    // On sheet B, from the transcript: the same row inserted there.
    GoTo("B:A2");
    PickNested('E', 'M', 'V');
    HWND control = TranscriptControlWindow();
    ASSERT_NE(control, 0);
    RECT r{};
    GetWindowRect(control, &r);
    main.Click(r.left + 20, r.top + 8);
    ASSERT_EQ(GetFocus(), control);
    Ctrl(VK_HOME);
    Shift(VK_DOWN);
    Shift(VK_END);
    main.Click(r.left + 20, r.top + 8, 1);
    main.PressKey('T', 't');
    Settle();
    EXPECT_EQ(ErrorBoxText(), "") << recorded;
    Shot("session9_recorded_insert.png");
    // A click takes the user back to the sheet.
    ClickCell("C5");
    EXPECT_EQ(Page(), 0);
    EXPECT_EQ(At("B:A2"), "") << recorded;
    EXPECT_EQ(At("B:A3"), "N20");
    EXPECT_EQ(At("B:A5"), "F@SUM(A1..A4)=60");
    EXPECT_EQ(At("A:A6"), "") << "sheet A got no second row";
    EXPECT_EQ(At("A:A5"), "F@SUM(A1..A4)=60");
}

}  // namespace
