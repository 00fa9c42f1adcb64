// Macros typed into cells as labels and run as a user runs them: by name
// and by their Ctrl+letter key, storing values, branching, looping,
// calling subroutines with arguments, pausing for input, stopping on
// Ctrl+Break, and their errors shown or taken by the error trap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/macro/helpers.h"
#include "core/app/restext.h"
#include "commands/tests/macro_fixture.h"
#include "frame/keys/hooks.h"
#include "frame/keys/translate.h"
#include "platform/screen/testapi.h"

namespace {

using macrotest::MacroTest;

// H1 to H3 hold one macro line each. `{LA cell;value}` stores straight into the named cell and
// leaves the pointer alone, so the plain keys of the third line start from A1: 12 and `~` enter
// there, `{NED}` moves to A2, and 34 is entered there without a further move.
TEST_F(MacroTest, TypedKeysAndStoredValuesReachTheCells) {
    Macro(7, 0, {"{LA B1;5}{LA B2;\"fem\"}", "{LA B3;B1*2}", "12~{NED}34~"});
    Name("START", 7, 0);
    Run("START");
    EXPECT_EQ(g_macroState.running, 0);
    EXPECT_EQ(Number(1, 0), 5);
    EXPECT_EQ(Label(1, 1), "fem");
    EXPECT_EQ(Number(1, 2), 10);
    // The typed entries went to the cell pointer, the keystroke moved it.
    EXPECT_EQ(Number(0, 0), 12);
    EXPECT_EQ(Number(0, 1), 34);
    EXPECT_EQ(CellPointerGet(), At(0, 1));
    EXPECT_TRUE(Boxes().empty()) << LastBoxText();
}

// An empty label is still a cell, so H2 only passes control on to H3. H4 holds nothing at all,
// which ends the macro before it can reach H5.
TEST_F(MacroTest, EmptyLabelsAreSkippedAndABlankCellEndsTheMacro) {
    Macro(7, 0, {"{LA A1;1}", "", "{LA A2;2}"});
    Macro(7, 4, {"{LA A3;3}"});   // after the blank H4
    Name("M", 7, 0);
    Run("M");
    EXPECT_EQ(Number(0, 0), 1);
    EXPECT_EQ(Number(0, 1), 2);
    EXPECT_EQ(CellRefGet(At(0, 2)), 0u);
}

TEST_F(MacroTest, ConditionsSkipTheRestOfTheLineAndBranchesJump) {
    struct Case {
        const char* condition;
        bool taken;
    };
    // A number other than zero is true, and zero or a text is false. The comparisons read A1,
    // which each round sets to 7.
    const Case cases[] = {{"{HVIS 2}", true}, {"{HVIS 0}", false}, {"{HVIS \"tekst\"}", false},
                          {"{HVIS A1>3}", true}, {"{HVIS A1<3}", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        CommandsReset();
        ASSERT_EQ(CellStoreNumberValue(At(0, 0), 7), 0);
        // B1 and B2 show which way the macro went, so the mark left by the previous case has to go
        // first.
        ASSERT_EQ(CellErase(At(1, 0)), 0);
        ASSERT_EQ(CellErase(At(1, 1)), 0);
        // A true condition runs on into the branch to H10, which fills B2. A false one drops the
        // rest of the line, so H2 fills B1 and ends the macro.
        std::string line = std::string(c.condition) + "{GRENT H10}";
        Macro(7, 0, {line.c_str(), "{LA B1;1}{AVSLUTT}"});
        Macro(7, 9, {"{LA B2;2}"});
        Name("IF", 7, 0);
        Run("IF");
        EXPECT_EQ(CellRefGet(At(1, 1)) != 0, c.taken);
        EXPECT_EQ(CellRefGet(At(1, 0)) != 0, !c.taken);
    }
}

TEST_F(MacroTest, ACountedLoopRunsItsBodyWithTheCounter) {
    // The arguments are counter cell, start, stop, step and body. The body at H10 is called like a
    // subroutine, and when the loop is done the macro goes on at H2, where E1 copies the final
    // counter.
    Macro(7, 0, {"{LA D1;0}{FOR C1;1;5;1;H10}", "{LA E1;C1}"});
    Macro(7, 9, {"{LA D1;D1+C1}"});
    Name("LOOP", 7, 0);
    Run("LOOP");
    EXPECT_EQ(Number(3, 0), 15);   // 1 + 2 + 3 + 4 + 5
    EXPECT_EQ(Number(2, 0), 6);    // the counter stops one step past the end
    EXPECT_EQ(Number(4, 0), 6);
    EXPECT_EQ(MacroFrameDepth(), 0);
}

// The stop is tested before the first call: with start 5, stop 1 and step 1, D1 keeps its 0 and
// never gets 99.
TEST_F(MacroTest, ALoopWhoseStartIsPastItsStopNeverCallsItsBody) {
    Macro(7, 0, {"{LA D1;0}{FOR C1;5;1;1;H10}"});
    Macro(7, 9, {"{LA D1;99}"});
    Name("LOOP", 7, 0);
    Run("LOOP");
    EXPECT_EQ(Number(3, 0), 0);
}

TEST_F(MacroTest, LoopBreakEndsTheLoopAndOutsideALoopIsAnError) {
    Macro(7, 0, {"{FOR C1;1;100;1;H10}{LA E1;C1}"});
    // In rounds 1 and 2 the condition is false, so the next line stores the counter in D1. Round 3
    // breaks before that line, leaving D1 at 2 and C1 at 3, and the macro resumes right after the
    // `FOR` on the same line.
    Macro(7, 9, {"{HVIS C1=3}{FORBRUDD}", "{LA D1;C1}"});
    Name("LOOP", 7, 0);
    Run("LOOP");
    EXPECT_EQ(Number(4, 0), 3);
    EXPECT_EQ(Number(3, 0), 2);

    Macro(7, 20, {"{FORBRUDD}"});
    Name("BAD", 7, 20);
    Run("BAD");
    EXPECT_EQ(g_macroState.running, 0);
    EXPECT_EQ(CmdResult(), kErrMacroLoopBreak);
}

TEST_F(MacroTest, ASubroutineReceivesItsArgumentsAndReturns) {
    Macro(7, 0, {"{SUB 4+3;\"x;y\"}{LA C1;\"etter\"}"});
    // `:V` makes the first argument a value, so 4+3 arrives in E1 as 7. E2 has no letter and takes
    // its argument as text, the quotes keeping the semicolon inside it. `{RETUR}` leaves before
    // H12, so E4 stays blank.
    Macro(7, 9, {"{DEFINER E1:V;E2}", "{LA E3;E1*2}{RETUR}", "{LA E4;\"aldri\"}"});
    Name("MAIN", 7, 0);
    Name("SUB", 7, 9);
    Run("MAIN");
    EXPECT_EQ(Number(4, 0), 7);
    EXPECT_EQ(Label(4, 1), "x;y");
    EXPECT_EQ(Number(4, 2), 14);
    EXPECT_EQ(CellRefGet(At(4, 3)), 0u);
    EXPECT_EQ(Label(2, 0), "etter");
    EXPECT_EQ(MacroFrameDepth(), 0);
}

// Arguments are stored before the shortage is reported: E1 has its 1 although the call ends in an
// error.
TEST_F(MacroTest, FewerArgumentsThanDefinedStoreThosePassedAndReport) {
    Macro(7, 0, {"{SUB 1}"});
    Macro(7, 9, {"{DEFINER E1:V;E2:V}"});
    Name("MAIN", 7, 0);
    Name("SUB", 7, 9);
    Run("MAIN");
    EXPECT_EQ(Number(4, 0), 1);
    EXPECT_EQ(CellRefGet(At(4, 1)), 0u);
    EXPECT_EQ(CmdResult(), kErrMacroArgsFewer);
}

TEST_F(MacroTest, APauseLetsTheUserTypeUntilEnter) {
    Macro(7, 0, {"{?}~{LA F1;1}"});
    Name("ASK", 7, 0);
    Run("ASK");
    EXPECT_EQ(g_macroState.running, 1);
    EXPECT_NE(g_macroState.modeA & kMacroWait, 0);
    EXPECT_EQ(CellRefGet(At(5, 0)), 0u) << "the macro waits";
    // The user types into the sheet; Enter ends the pause, not the entry.
    HeadlessPressKey('4', '4');
    HeadlessPressKey('2', '2');
    Settle();
    EXPECT_TRUE(EditLineActive());
    // This Enter only releases `{?}`. The entry 42 is still open in the edit line until the
    // macro's own `~` completes it.
    HeadlessPressKey(VK_RETURN);
    // The macro plays on from a timer: the clock moves on for it to fire.
    for (int i = 0; i < 20 && g_macroState.running; ++i) {
        HeadlessAdvanceTime(10);
        Settle();
    }
    EXPECT_EQ(g_macroState.running, 0);
    EXPECT_EQ(Number(0, 0), 42) << "the macro's ~ entered what the user typed";
    EXPECT_EQ(Number(5, 0), 1);
}

TEST_F(MacroTest, CtrlBreakStopsARunningMacroUnlessBreakIsOff) {
    Macro(7, 0, {"{LA A1;A1+1}{GRENT H1}"});
    Name("SPIN", 7, 0);
    // The macro branches to itself for ever, so `Run` would not come back. `MacroPlay` with a
    // limit returns 1 while the macro is still running and 0 once it has ended.
    ASSERT_EQ(MacroRunByName("SPIN"), 0);
    EXPECT_EQ(MacroPlay(200), 1) << "the loop runs on";
    KeyQueuePut(kKeyBreak, 1, 0);
    EXPECT_EQ(MacroPlay(200), 0);
    EXPECT_EQ(CmdResult(), kErrLockBreak);
    EXPECT_GT(Number(0, 0), 10);
    ASSERT_FALSE(Boxes().empty());

    CommandsReset();
    Macro(7, 0, {"{BRUDD-AV}{LA A1;A1+1}{GRENT H1}"});
    Name("SPIN", 7, 0);
    ASSERT_EQ(MacroRunByName("SPIN"), 0);
    // `{BRUDD-AV}` has to be carried out before the Break key is queued, so the macro plays a
    // little first.
    MacroPlay(50);
    KeyQueuePut(kKeyBreak, 1, 0);
    EXPECT_EQ(MacroPlay(50), 1) << "Break is ignored while it is off";
    // The macro is still looping here and has to be ended by force before teardown.
    MacroEndForced();
    KeyFlushPending();
}

// `VEDFEIL` takes the cell to branch to and the cell for the message. `{FORBRUDD}` outside a loop
// supplies the error, and the rest of its line is dropped.
TEST_F(MacroTest, AnErrorInsideTheTrapGoesToTheTrapsCell) {
    Macro(7, 0, {"{VEDFEIL H10;G1}{FORBRUDD}{LA A1;1}"});
    Macro(7, 9, {"{LA A2;2}"});
    Name("TRAP", 7, 0);
    Run("TRAP");
    EXPECT_EQ(Label(6, 0), ResTextById(kErrMacroLoopBreak));
    EXPECT_EQ(Number(0, 1), 2) << "the macro went on at the branch";
    EXPECT_EQ(CellRefGet(At(0, 0)), 0u);
    EXPECT_TRUE(Boxes().empty()) << LastBoxText();
    EXPECT_FALSE(MacroErrorTrapArmed()) << "a trap is used once";
}

// `{LA}` lacks its required arguments. That error bypasses the armed trap: the box appears and the
// branch at H10 is not taken.
TEST_F(MacroTest, ArgumentErrorsAreShownEvenWithATrap) {
    Macro(7, 0, {"{VEDFEIL H10;G1}{LA}"});
    Macro(7, 9, {"{LA A2;2}"});
    Name("TRAP", 7, 0);
    Run("TRAP");
    EXPECT_EQ(CellRefGet(At(0, 1)), 0u);
    EXPECT_EQ(CmdResult(), kErrMacroArgsMissing);
    EXPECT_FALSE(Boxes().empty());
}

TEST_F(MacroTest, AnErrorOutsideATrapShowsItsMessageWithTheCell) {
    Macro(7, 0, {"{LA A1;1}", "{FINNESIKKE 3}", "{LA A2;2}"});
    Name("BAD", 7, 0);
    Run("BAD");
    EXPECT_EQ(g_macroState.running, 0);
    EXPECT_EQ(Number(0, 0), 1);
    EXPECT_EQ(CellRefGet(At(0, 1)), 0u) << "the macro stopped";
    std::string text = LastBoxText();
    EXPECT_NE(text.find(ResTextById(kErrMacroUnknownCommand)), std::string::npos) << text;
    EXPECT_NE(text.find("H2"), std::string::npos) << text;
}

// The name is a backslash and the letter, escaped here for C++.
TEST_F(MacroTest, ACtrlLetterRunsTheMacroNamedBackslashLetter) {
    Macro(7, 0, {"{LA C3;33}{NED}"});
    Name("\\J", 7, 0);
    // The sheet's window takes Ctrl+letter macros (the dialog toolkit says
    // so while it is at rest).
    HeadlessPostKey(VK_CONTROL, true);
    HeadlessPressKey('J', 10);   // Ctrl+J: no accelerator takes it
    HeadlessPostKey(VK_CONTROL, false);
    Settle();
    for (int i = 0; i < 20 && g_macroState.running; ++i) Settle();
    EXPECT_EQ(Number(2, 2), 33);
    EXPECT_EQ(CellPointerGet(), At(0, 1)) << "the macro's keys reached the sheet";
    // Counting from Ctrl+A, 25 further is Ctrl+Z. With no such name the call returns 0 and starts
    // nothing.
    EXPECT_EQ(MacroRunKeyMacro(kKeyCtrlA + 25), 0) << "no macro named \\Z";
}

TEST_F(MacroTest, AnEmptyBracePairDoesNothingAndABraceWithABlankIsAnError) {
    Macro(7, 0, {"{}{LA A1;1}"});
    Name("E", 7, 0);
    Run("E");
    EXPECT_EQ(Number(0, 0), 1);

    Macro(7, 10, {"{ }{LA A2;1}"});
    Name("S", 7, 10);
    Run("S");
    EXPECT_EQ(CmdResult(), kErrMacroSyntax);
    EXPECT_EQ(CellRefGet(At(0, 1)), 0u);
}

// The name wins over the keyword. The routine has no `{RETUR}`: the blank H11 ends it, and control
// returns to the rest of H1, which stores A2.
TEST_F(MacroTest, ARangeNameThatIsAlsoAKeywordIsCalledAsASubroutine) {
    Macro(7, 0, {"{PIP}{LA A2;2}"});
    Macro(7, 9, {"{LA A1;1}"});
    Name("MAIN", 7, 0);
    Name("PIP", 7, 9);
    Run("MAIN");
    EXPECT_EQ(Number(0, 0), 1);
    EXPECT_EQ(Number(0, 1), 2);
}

// The macro changes the shape of the sheet under its own lines: the line it
// stands on, the cell a routine returns to and the trap's cells move with
// their cells, and the macro goes on where its next line went.
TEST_F(MacroTest, AMacroGoesOnAtItsNextLineWhereverItsCellsMoved) {
    struct Case {
        const char* what;
        std::vector<const char*> main;   // from H1, named MAIN
        std::vector<const char*> sub;    // from H10, named SUB
        int column, row;                 // the cell its last line stores
        long double value;
    };
    // Inserting two rows at A1 moves H1 and H2 to H3 and H4, so the next line is read from H4.
    // `FLYTT` takes the destination first, so the third case moves the lines to J1 and J2. In the
    // last case one inserted row moves the trap's cells from H10 and G1 to H11 and G2. That case
    // must stay last, because G2 is read after the loop and each round begins by erasing it.
    const Case cases[] = {
        {"rows inserted above its own line", {"{SETT-INN-RADER A1;2}", "{LA A10;1}"}, {}, 0, 9, 1},
        {"a routine returns into its caller's moved line", {"{SUB}{LA A1;7}"}, {"{SETT-INN-RADER A1}{RETUR}"}, 0,
         0, 7},
        {"its own lines moved away", {"{FLYTT J1;H1..H2}", "{LA A1;1}"}, {}, 0, 0, 1},
        {"the trap's cells moved", {"{VEDFEIL SUB;G1}{SETT-INN-RADER A1}{FORBRUDD}"}, {"{LA A1;3}"}, 0, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CommandsReset();
        // Columns A to J and 16 rows cover every place to which the previous case may have moved
        // its lines, J included.
        for (int column = 0; column < 10; ++column) {
            for (int row = 0; row < 16; ++row) ASSERT_EQ(CellErase(At(column, row)), 0);
        }
        Boxes().clear();
        for (size_t i = 0; i < c.main.size(); ++i) ASSERT_EQ(CellStoreText(At(7, static_cast<int>(i)), c.main[i], '\''), 0);
        for (size_t i = 0; i < c.sub.size(); ++i) {
            ASSERT_EQ(CellStoreText(At(7, 9 + static_cast<int>(i)), c.sub[i], '\''), 0);
        }
        // The names are assigned anew each round, since the last case may have moved the cells
        // they stood for.
        Name("MAIN", 7, 0);
        Name("SUB", 7, 9);
        Run("MAIN");
        EXPECT_EQ(g_macroState.running, 0);
        EXPECT_EQ(Number(c.column, c.row), c.value);
        EXPECT_TRUE(Boxes().empty()) << LastBoxText();
    }
    // The message of the error the trap took went to the trap's moved cell.
    EXPECT_EQ(Label(6, 1), ResTextById(kErrMacroLoopBreak));
}

// Moving A1 onto H1 replaces the line being run with the number 5. There is then no line to
// continue from, so H2 is not reached.
TEST_F(MacroTest, AMacroWhoseOwnCellIsOverwrittenEndsWithItsMessage) {
    ASSERT_EQ(CellEnterTyped(At(0, 0), "5"), 0);
    Macro(7, 0, {"{FLYTT H1;A1}", "{LA A2;2}"});
    Name("MAIN", 7, 0);
    Run("MAIN");
    EXPECT_EQ(g_macroState.running, 0);
    EXPECT_EQ(Number(7, 0), 5);
    EXPECT_EQ(CellRefGet(At(0, 1)), 0u) << "the macro stopped";
    EXPECT_NE(LastBoxText().find(ResTextById(kErrInputNotShown)), std::string::npos) << LastBoxText();
}

// The routine calls itself before it can return, so each call adds a frame until the limit refuses
// one. The error also unwinds the frames, leaving depth 0.
TEST_F(MacroTest, SubroutinesNestTooDeepAreRefusedWithTheMacroError) {
    Macro(7, 0, {"{LA A1;A1+1}{REKURSJON}"});
    Name("REKURSJON", 7, 0);
    Run("REKURSJON");
    EXPECT_EQ(g_macroState.running, 0);
    EXPECT_EQ(CmdResult(), kErrMacroNestedTooDeep);
    EXPECT_EQ(MacroFrameDepth(), 0);
}

}  // namespace

namespace {

using macrotest::MacroTest;

TEST_F(MacroTest, SingleSteppingRunsOneStepForEachKeyPressed) {
    Macro(7, 0, {"{LA A1;1}{LA A2;2}"});
    Name("STEP", 7, 0);
    // Flag 1 turns single stepping on, so `Run` returns with the macro started but its first
    // command not yet carried out.
    MacroStateFlagsSet(1);
    Run("STEP");
    EXPECT_EQ(g_macroState.running, 1);
    EXPECT_EQ(CellRefGet(At(0, 0)), 0u) << "no step without a key";
    // The queued key releases one step, which `MacroKeyFor` carries out: A1 is stored and A2 is
    // not. With the flag cleared, `MacroPlay` runs the rest without keys.
    KeyQueuePut('x', 1, 0);
    MacroKeyFor(0);
    EXPECT_EQ(Number(0, 0), 1);
    EXPECT_EQ(CellRefGet(At(0, 1)), 0u);
    MacroStateFlagsSet(0);
    MacroPlay();
    EXPECT_EQ(Number(0, 1), 2);
    EXPECT_EQ(g_macroState.running, 0);
}

}  // namespace
