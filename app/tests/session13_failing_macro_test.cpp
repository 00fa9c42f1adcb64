// A macro that stops halfway: it has filled cells, typed an entry, widened
// a column and inserted a row when one of its lines fails. The error box
// names the cell of the line that failed, the sheet takes the user's keys
// again, and one Ctrl+Z takes back everything the macro had done.
#include <string>
#include <vector>

#include "app/tests/session13_steps.h"
#include "core/app/mainloop.h"
#include "frame/editline/editline.h"
#include "model/views/collayout.h"

namespace {

struct FailingMacro : MacroSteps<SessionSteps> {
    void Lines(const std::string& first, const std::vector<std::string>& lines) {
        GoTo(first);
        for (const std::string& line : lines) Entry(line, VK_DOWN);
    }
    static int Width(int column) {
        ColumnLayout v;
        return ColumnLayoutOf(0, 0, &v) && v.widths != nullptr ? v.widths[column] : -1;
    }
};

TEST_F(FailingMacro, TheBoxSaysWhereTheSheetIsUsableAndCtrlZTakesTheRunBack) {
    Lines("A1", {"5", "7", "+A1+A2"});
    // The fourth line is a word the program does not know, or a call of a
    // subroutine that inserts a row and then asks for a width without
    // saying how wide.
    Lines("H10", {"{SETT-INN-RADER A1}", "{KOLONNEBREDDE}", "{RETUR}"});
    NameRange("OPPSETT", "h10");
    struct Case {
        const char* fourth;
        // What the box names: the command and the cell the failing line
        // stands in (the inserted row moved the macro's own lines down).
        const char* named;
        bool rowInserted;
    };
    const Case cases[] = {
        {"{ARBEID}", "{makro} (A:H4)", false},
        {"{OPPSETT}", "{KOLONNEBREDDE} (A:H12)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fourth);
        Lines("H1", {"{LA A1;50}{LA A2;A2*3}", "{VELG C1}'Rapport~", "{KOLONNEBREDDE 16;C1}", c.fourth,
                     "{LA A2;0}"});
        NameRange("\\k", "h1");
        GoTo("B6");
        const ModelText before = ModelText::Now();
        const int width = Width(2);
        Ctrl('K');
        Settle();
        const std::string error = ErrorBoxText();
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
        if (c.rowInserted) Shot("session13_failing_box.png");
        while (Page() != 0) Press(VK_RETURN);
        if (c.rowInserted) Shot("session13_failing_after.png");
        EXPECT_EQ(g_macroState.running, 0);
        // What ran before the failing line stays done; the line after it
        // never ran.
        const int shift = c.rowInserted ? 1 : 0;
        const std::string a1 = "A" + std::to_string(1 + shift), a2 = "A" + std::to_string(2 + shift);
        EXPECT_EQ(Number(a1), 50);
        EXPECT_EQ(Number(a2), 7 * 3) << "{LA A2;0} did not run";
        EXPECT_EQ(At(("C" + std::to_string(1 + shift)).c_str()), "L'Rapport");
        EXPECT_EQ(Width(2), 16);

        // The sheet takes the keys again, and one Ctrl+Z takes back the
        // whole run.
        EXPECT_FALSE(EditLineActive());
        Ctrl('Z');
        EXPECT_EQ(ModelText::Now(), before);
        EXPECT_EQ(Width(2), width);
        EXPECT_EQ(Number("A3"), 5 + 7);
    }
    GoTo("A1");
    Entry("8");
    EXPECT_EQ(Number("A3"), 8 + 7) << "the user works on";
}

// The same failure with a trap set first: no box, the message lands in
// the cell the trap names, the trap's own lines run, and Ctrl+Z still
// takes the whole run back.
TEST_F(FailingMacro, ATrappedFailureShowsNoBoxAndGoesToTheTrap) {
    Lines("A1", {"5", "7", "+A1+A2"});
    Lines("H1", {"{VEDFEIL FEIL;J1}{LA A1;50}", "{KOLONNEBREDDE 999;C1}", "{LA A2;0}"});
    Lines("H10", {"{LA J2;A1+1}{INDIKATOR \"FEIL\"}", "{INDIKATOR}{AVSLUTT}"});
    NameRange("\\k", "h1");
    NameRange("FEIL", "h10");
    GoTo("B6");
    const ModelText before = ModelText::Now();
    Ctrl('K');
    Settle();
    EXPECT_EQ(Page(), 0) << "a trapped error shows no box: " << ErrorBoxText();
    EXPECT_EQ(g_macroState.running, 0);
    EXPECT_EQ(Number("A1"), 50);
    EXPECT_EQ(Number("A2"), 7) << "the line after the failing one did not run";
    EXPECT_EQ(Number("J2"), 51) << "the trap's lines ran";
    EXPECT_EQ(At("J1").substr(0, 2), "L'") << "the message as a label: " << At("J1");
    EXPECT_GT(At("J1").size(), 12u) << "in words";
    Ctrl('Z');
    EXPECT_EQ(ModelText::Now(), before);
}

// On a loaded machine every poll for Break lets the message loop run, so
// the timer that starts a key's macro can come while the engine still
// handles that key. The macro's typed entry must still be stored before
// its next line runs.
struct SlowMachine : FailingMacro {
    static DWORD Tick() { return s_now += 1000; }
    void SetUp() override {
        FailingMacro::SetUp();
        MainLoopSetClock(Tick);
    }
    void TearDown() override {
        MainLoopSetClock(nullptr);
        FailingMacro::TearDown();
    }
    static inline DWORD s_now = 0;
};

TEST_F(SlowMachine, AMacrosTypedEntryIsStoredBeforeItsNextLineRuns) {
    Lines("H1", {"{VELG C1}'Rapport~", "{SETT-INN-RADER A1}"});
    NameRange("\\k", "h1");
    for (int run = 1; run <= 5; ++run) {
        SCOPED_TRACE(run);
        GoTo("B6");
        Ctrl('K');
        Settle();
        EXPECT_EQ(Page(), 0) << ErrorBoxText();
        // The entry went into C1 before the row went in above it.
        EXPECT_EQ(At("C1"), "");
        EXPECT_EQ(At("C2"), "L'Rapport");
        Ctrl('Z');
        EXPECT_EQ(At("C1"), "");
        EXPECT_EQ(At("C2"), "");
    }
}

}  // namespace
