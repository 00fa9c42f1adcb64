// Macros that run long, call themselves and fail. A counted loop of
// thousands of steps is stopped with Ctrl+Break part way: the box says it
// was broken off and where, the sheet takes the user's keys, and one
// Ctrl+Z takes back what the run had done; run again without a break it
// goes to its end. A subroutine that calls itself with an argument works
// out a factorial, each level returning into the one that called it. And
// a macro that fails shows one box with its message, naming the command
// and its cell where the line itself is written wrong.
#include <string>

#include "app/tests/session25_steps.h"
#include "core/app/mainloop.h"
#include "frame/editline/editline.h"
#include "platform/screen/testapi.h"

namespace {

struct Breaking : Session25Steps {
    // The user's Ctrl+Break, pressed once the macro has looked at the
    // clock a number of times: by then it is well into its loop. Every
    // look lets the message loop run, as on a busy machine, so the keys
    // reach the macro at its next check for Break.
    static DWORD Clock() {
        s_now += 1000;
        if (s_looks > 0 && --s_looks == 0) {
            HeadlessPostKey(VK_CONTROL, true);
            HeadlessPostKey(VK_CANCEL, true);
            HeadlessPostKey(VK_CANCEL, false);
            HeadlessPostKey(VK_CONTROL, false);
        }
        return s_now;
    }
    void TearDown() override {
        MainLoopSetClock(nullptr);
        Session25Steps::TearDown();
    }
    static inline DWORD s_now = 0;
    static inline int s_looks = 0;
};

TEST_F(Breaking, CtrlBreakStopsALongLoopAndCtrlZTakesTheRunBack) {
    constexpr int kEnd = 3000;
    Lines("H1", {"{LA K2;0}{FOR K1;1;" + std::to_string(kEnd) + ";1;STEG}", "{LA K2;1}{AVSLUTT}"});
    Lines("H10", {"{LA K3;K3+K1}", "{RETUR}"});
    NameRange("\\w", "h1");
    NameRange("STEG", "h10");
    GoTo("K3");
    Entry("0");
    GoTo("B2");
    const ModelText before = ModelText::Now();

    s_looks = 40;
    MainLoopSetClock(Clock);
    Ctrl('W');
    Settle();
    MainLoopSetClock(nullptr);
    EXPECT_EQ(s_looks, 0) << "the user got to press Ctrl+Break";
    const std::string error = ErrorBoxText();
    // Broken off in the loop's subroutine, where nearly all the steps are
    // spent: at its work or at its return.
    const bool inSubroutine = error == "Avbrutt. {LA} (A:H10)" || error == "Avbrutt. {RETUR} (A:H10)" ||
                              error == "Avbrutt. {RETUR} (A:H11)";
    EXPECT_TRUE(inSubroutine) << error;
    Shot("session25_break_box.png");
    while (Page() != 0) Press(VK_RETURN);
    EXPECT_EQ(g_macroState.running, 0);

    // Broken off inside the loop: the counter ran part of the way, the
    // total holds exactly the steps that ran, and the end never came.
    const long double k = Number("K1");
    EXPECT_GT(k, 1);
    EXPECT_LT(k, kEnd);
    const long double total = Number("K3");
    EXPECT_TRUE(total == k * (k + 1) / 2 || total == (k - 1) * k / 2) << "K1 " << k << " K3 " << total;
    EXPECT_EQ(Number("K2"), 0) << "the line after the loop did not run";
    EXPECT_FALSE(EditLineActive());
    EXPECT_TRUE(Pointer("B2"));

    // One Ctrl+Z takes the whole run back.
    Ctrl('Z');
    EXPECT_EQ(ModelText::Now(), before);
    // The sheet takes the user's keys.
    Entry("9");
    EXPECT_EQ(At("B2"), "N9");

    // Without a break the loop runs to its end.
    Ctrl('W');
    Settle();
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(Number("K1"), kEnd + 1) << "one step past the end";
    EXPECT_EQ(Number("K3"), static_cast<long double>(kEnd) * (kEnd + 1) / 2);
    EXPECT_EQ(Number("K2"), 1);
    Shot("session25_break_rerun.png");
}

TEST_F(Breaking, ASubroutineCallsItselfAndEachLevelReturnsIntoItsCaller) {
    // M2 = M1!, one call level for each factor.
    Lines("H1", {"{LA M2;1}{LA M4;0}{FAKT M1}", "{LA M5;M2*2}{AVSLUTT}"});
    Lines("H10", {"{DEFINER M3:V}{LA M4;M4+1}{HVIS M3<=1}{RETUR}", "{LA M2;M2*M3}{FAKT M3-1}{RETUR}"});
    NameRange("\\f", "h1");
    NameRange("FAKT", "h10");
    for (int n : {1, 5, 12, 20}) {
        SCOPED_TRACE(n);
        GoTo("M1");
        Entry(std::to_string(n));
        Ctrl('F');
        Settle();
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
        ASSERT_EQ(g_macroState.running, 0);
        long double f = 1;
        for (int i = 2; i <= n; ++i) f *= i;
        EXPECT_EQ(Number("M2"), f);
        EXPECT_EQ(Number("M4"), n) << "one level for each factor";
        EXPECT_EQ(Number("M3"), 1) << "the innermost level's argument";
        EXPECT_EQ(Number("M5"), 2 * f) << "the caller's line after the call ran once the levels were done";
    }
}

// A mistake in how a command is written (a missing or wrong argument, a
// branch to a name that is not there, a word the program does not know)
// is shown with the command and the cell it stands in; a command that
// fails at its work shows its own message.
TEST_F(Breaking, AFailingMacroShowsOneBoxWithItsMessage) {
    Lines("H30", {"{LA N2;N2+1}", "{RETUR}"});
    NameRange("STEG", "h30");
    struct Case {
        const char* second;   // the line that fails, in H2
        const char* box;
    };
    const Case cases[] = {
        {"{FOR N1;1;@ERR;1;STEG}", "Et argument til makrokommandoen har feil verdi. {FOR} (A:H2)"},
        {"{LA N1}", "Makrokommandoen mangler argumenter. {LA} (A:H2)"},
        {"{GRENT FINNESIKKE}", "En makroadresse er ikke lenger gyldig. Makroen er avsluttet. {GRENT} (A:H2)"},
        {"{KOLONNEBREDDE 14;C1}{ARBEID}", "Ukjent makrokommando. {makro} (A:H2)"},
        {"{FORBRUDD}", "L\xF8kkebrudd utenfor en tellende l\xF8kke."},
        {"{FIL-APNE \"finnesikke.cw4\"}", "Ugyldig filnavn eller bane."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        GoTo("N2");
        Entry("0");
        Lines("H1", {"{LA N3;5}", c.second, "{LA N3;6}"});
        NameRange("\\g", "h1");
        GoTo("A1");
        Ctrl('G');
        Settle();
        EXPECT_EQ(ErrorBoxText(), c.box);
        ASSERT_NE(Page(), 0);
        if (c.second[1] == 'G') Shot("session25_failing_branch.png");
        Press(VK_RETURN);
        EXPECT_EQ(Page(), 0) << "one box: " << ErrorBoxText();
        EXPECT_EQ(g_macroState.running, 0);
        EXPECT_EQ(Number("N3"), 5) << "the line before ran, the one after did not";
        EXPECT_EQ(Number("N2"), 0) << "no loop step ran";
        EXPECT_FALSE(EditLineActive());
        Entry("1");
        EXPECT_EQ(At("A1"), "N1") << "typing works again";
    }
}

}  // namespace
