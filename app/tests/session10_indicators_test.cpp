// The status bar's recalculation words as a user watches them through a
// session in manual recalculation, set on Verktøy > Brukeroppsett >
// Omberegning: the word for waiting changes comes with a changed input
// and with an undo, and goes with F9; a circle typed while calculation
// waits shows its own word once F9 finds it, and both go when the circle
// is broken and F9 pressed; back to automatic, everything is brought up
// to date at once. The End key's word comes and goes with End. Values are
// worked out by the test.
#include <string>

#include "app/tests/session10_steps.h"
#include "commands/props/recalc.h"
#include "core/app/restext.h"
#include "display/state/updates.h"

namespace {

using namespace recalcpage;

struct Indicating : FreshRecalc<SheetSteps> {
    void SetUp() override {
        FreshRecalc<SheetSteps>::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        calc = ResTextById(25);
        ASSERT_FALSE(calc.empty());
    }
    // Verktøy > Brukeroppsett > Omberegning, a choice, OK on both pages.
    void Recalculation(int choice) {
        Pick('E', 'B');
        ASSERT_NE(Page(), 0);
        HWND setup = Page();
        Alt('B');
        ASSERT_NE(Page(), 0);
        ASSERT_EQ(Text(Page()), "Omberegning");
        Choose(choice == kManual ? 'M' : 'A');
        ASSERT_EQ(SendDlgItemMessage(Page(), choice, BM_GETCHECK, 0, 0), 1);
        Press(VK_RETURN);
        if (Page() == setup) Press(VK_RETURN);
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
    }
    bool Waiting() const { return (IndicatorsShown() & kIndCalc) != 0; }
    bool Circle() const { return (IndicatorsShown() & kIndCirc) != 0; }
    bool CalcWord() { return Indicators().find(calc) != std::string::npos; }
    std::string calc;
};

TEST_F(Indicating, CalcAndCircleComeAndGoThroughAManualSession) {
    // Prices and counts, and an order total under them.
    Entry("120", VK_RIGHT);
    Entry("3", VK_DOWN);
    Entry("2", VK_LEFT);
    Entry("45.5");
    GoTo("C1");
    Entry("+A1*B1", VK_DOWN);
    Entry("+A2*B2", VK_DOWN);
    Entry("@SUM(C1..C2)");
    EXPECT_FALSE(Waiting());
    EXPECT_FALSE(CalcWord()) << "'" << Indicators() << "'";

    Recalculation(kManual);
    EXPECT_FALSE(Waiting()) << "nothing waits yet";
    EXPECT_FALSE(CalcWord());

    // A changed count: the total waits, and the status bar says so.
    GoTo("B1");
    Entry("4");
    EXPECT_EQ(Number("C1"), 120 * 3) << "manual: the product waits";
    EXPECT_TRUE(Waiting());
    EXPECT_TRUE(CalcWord()) << "'" << Indicators() << "'";
    main.AdvanceTime(1500);
    Shot("session10_indicators_calc.png");
    Press(VK_F9);
    EXPECT_EQ(Number("C1"), 120 * 4);
    EXPECT_EQ(Number("C3"), 120 * 4 + 45.5L * 2);
    EXPECT_FALSE(Waiting());
    EXPECT_FALSE(CalcWord()) << "'" << Indicators() << "'";

    // A cleared price: F9 takes it out of the total.
    GoTo("A2");
    Press(VK_DELETE);
    EXPECT_EQ(At("A2"), "");
    Press(VK_F9);
    EXPECT_EQ(Number("C3"), 120 * 4);
    EXPECT_FALSE(Waiting());

    // Ctrl+Z brings the price back: the total waits for it again.
    Ctrl('Z');
    EXPECT_EQ(At("A2"), "N45.5");
    EXPECT_TRUE(Waiting()) << "the undone clear is a change";
    Press(VK_F9);
    EXPECT_EQ(Number("C3"), 120 * 4 + 45.5L * 2);
    EXPECT_FALSE(Waiting());

    // A circle typed while in manual mode: D1 reads the total, and the
    // total is made to read D1.
    GoTo("D1");
    Entry("+C3/10");
    GoTo("C3");
    Entry("@SUM(C1..C2)+D1");
    Press(VK_F9);
    EXPECT_TRUE(Circle()) << "F9 found the circle";
    main.AdvanceTime(1500);
    Shot("session10_indicators_circ.png");

    // The circle broken: the total reads the products alone again. The
    // circle's word goes once the sheet is calculated.
    Entry("@SUM(C1..C2)");
    Press(VK_F9);
    EXPECT_FALSE(Circle()) << "'" << Indicators() << "'";
    EXPECT_FALSE(Waiting());
    EXPECT_EQ(Number("C3"), 120 * 4 + 45.5L * 2);
    EXPECT_EQ(Number("D1"), (120 * 4 + 45.5L * 2) / 10);

    // End's word: on with End, off with the arrow that ends the move.
    Press(VK_END);
    const std::string withEnd = Indicators();
    Press(VK_DOWN);
    EXPECT_NE(withEnd, Indicators()) << "End shows a word of its own";

    // Back to automatic: everything is brought up to date at once.
    GoTo("A1");
    Entry("100");
    EXPECT_TRUE(Waiting());
    Recalculation(kAutomatic);
    EXPECT_FALSE(Waiting()) << "'" << Indicators() << "'";
    EXPECT_FALSE(CalcWord());
    EXPECT_EQ(Number("C3"), 100 * 4 + 45.5L * 2);
    EXPECT_EQ(Number("D1"), (100 * 4 + 45.5L * 2) / 10);
}

}  // namespace
