// Manual recalculation as a user meets it when entering formulas: a formula
// typed in shows its value at once, whatever way it was typed, while the
// formulas that read it keep their old values, BEREGN stays in the status
// bar and F9 brings everything up to date.
#include "app/tests/session_steps.h"
#include "commands/macro/interp.h"
#include "commands/props/recalc.h"
#include "core/app/restext.h"
#include "frame/statusbar/barwin.h"
#include "frame/statusbar/statusbar.h"

namespace {

struct ManualEntry : FreshRecalc<SessionSteps> {
    void SetUp() override {
        FreshRecalc<SessionSteps>::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        calc = ResTextById(25);
        ASSERT_FALSE(calc.empty());
    }
    void Manual() { ASSERT_EQ(RecalcSettingsApply(true, 0, "1"), 0); }
    bool CalcShown() {
        return std::string(BarPanelTextGet(StatusPanelIdOf(kStatusPanelIndicators))).find(calc) != std::string::npos;
    }
    std::string calc;
};

// A1 holds 2 and A2 (+A1*10) read it before the switch; then A1 becomes 3
// and new formulas are typed: B1 reads A1, C1 reads the stale A2, and D1
// was there before and reads E1, which gets a new formula.
TEST_F(ManualEntry, ATypedFormulaShowsItsValueWhileItsReadersWaitForF9) {
    Entry("2", VK_DOWN);
    Entry("+A1*10");
    GoTo("D1");
    Entry("+E1*2");
    ASSERT_EQ(Value("D1"), "0");
    Manual();
    GoTo("A1");
    Entry("3");
    ASSERT_EQ(Value("A2"), "20") << "manual: the reader waits";

    struct Case {
        const char* cell;
        const char* typed;
        long double value;  // what the formula gives with the cells as they stand
    };
    const Case cases[] = {
        {"B1", "+A1*10", 3 * 10},
        {"C1", "+A2+1", 20 + 1},     // A2 is stale, and the new formula reads what it shows
        {"E1", "@SUM(A1..A2)", 3 + 20},
        {"B3", "(A1+1)/4", (3 + 1) / 4.0L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        GoTo(c.cell);
        Entry(c.typed);
        EXPECT_EQ(Number(c.cell), c.value) << At(c.cell);
    }
    EXPECT_EQ(Value("D1"), "0") << "a formula reading the new E1 keeps its value";
    EXPECT_EQ(Value("A2"), "20");
    EXPECT_TRUE(CalcShown());
    Shot("session3_manualcalc_typed.png");

    Press(VK_F9);
    EXPECT_EQ(Number("A2"), 3 * 10);
    EXPECT_EQ(Number("C1"), 3 * 10 + 1);
    EXPECT_EQ(Number("E1"), 3 + 3 * 10);
    EXPECT_EQ(Number("D1"), (3 + 3 * 10) * 2);
    EXPECT_FALSE(CalcShown());
}

// A formula typed over one that is there already replaces it and shows the
// new value at once.
TEST_F(ManualEntry, AFormulaTypedOverAnotherShowsTheNewValue) {
    Entry("4", VK_DOWN);
    Entry("+A1");
    Manual();
    GoTo("A1");
    Entry("5");
    GoTo("A2");
    Entry("+A1*A1");
    EXPECT_EQ(Number("A2"), 5 * 5);
}

// A macro that types a formula into the pointer's cell enters it as the
// keyboard does; {LA} stores the value its expression has now.
TEST_F(ManualEntry, AFormulaTypedByAMacroShowsItsValue) {
    Entry("8", VK_DOWN);
    Entry("+A1*10");
    Manual();
    GoTo("A1");
    Entry("12");
    GoTo("H1");
    Entry("'+A1/4~", VK_DOWN);
    Entry("{LA B2;A2+1}");
    NameRange("\\d", "h1");
    GoTo("B1");
    Ctrl('D');
    Settle();
    EXPECT_EQ(ErrorBoxText(), "");
    EXPECT_EQ(Number("B1"), 12 / 4.0L);
    EXPECT_EQ(At("B2"), "N81") << "the stale A2 plus one";
    EXPECT_EQ(Value("A2"), "80");
    EXPECT_TRUE(CalcShown());
    Press(VK_F9);
    EXPECT_EQ(Number("A2"), 12 * 10);
    EXPECT_FALSE(CalcShown());
}

// A pasted formula is a copy, not an entry: it waits for F9 like the rest,
// and F9 computes it in its new place.
TEST_F(ManualEntry, APastedFormulaIsComputedByF9) {
    Entry("6", VK_RIGHT);
    Entry("7", VK_DOWN);
    GoTo("A2");
    Entry("+A1*B1");
    Manual();
    GoTo("A1");
    Entry("2");
    GoTo("A2");
    Ctrl('C');
    GoTo("B2");
    Ctrl('V');
    EXPECT_TRUE(CalcShown());
    Shot("session3_manualcalc_pasted.png");
    Press(VK_F9);
    EXPECT_EQ(Number("A2"), 2 * 7);
    EXPECT_EQ(Number("B2"), 7 * 0) << "B1 times the empty C1";
    EXPECT_FALSE(CalcShown());
}

}  // namespace
