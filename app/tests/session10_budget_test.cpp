// A household budget typed from scratch with the keys alone: headings with
// the label prefixes (' left, ^ centred, " right), amounts with thousands
// separators, a share as a percent, kroner and a date typed as the country
// settings read them; the remainders built by pointing with the arrows
// while a formula is typed, F4 fixing the saving rate, sums typed with ..
// and pointed with the . key; a formula with a parenthesis too few refused
// and mended in the edit line; F2 edits, Esc puts the cell back, arrows end
// entries. Every value is worked out by the test, and each cell's shown
// text and where its ink lies in its column are read off the screen.
#include <cstdlib>
#include <string>

#include "app/tests/calendar.h"
#include "app/tests/session10_steps.h"

namespace {

struct KeyedBudget : SheetSteps {};

TEST_F(KeyedBudget, AHouseholdBudgetIsTypedPointedAndCheckedCellByCell) {
    // Headings: a plain label, the three prefixes, and a year kept as text.
    Entry("Budsjett", VK_RIGHT);
    Entry("^Jan", VK_RIGHT);
    Entry("\"Feb", VK_RIGHT);
    Entry("'Sum");
    GoTo("A2");
    Entry("'2026", VK_DOWN);
    EXPECT_EQ(At("A1"), "L'Budsjett");
    EXPECT_EQ(At("B1"), "L^Jan");
    EXPECT_EQ(At("C1"), "L\"Feb");
    EXPECT_EQ(At("D1"), "L'Sum");
    EXPECT_EQ(At("A2"), "L'2026") << "a year typed with its prefix stays text";
    EXPECT_TRUE(Pointer("A3")) << "Down ended the entry and moved";

    // The amounts, each row typed left to right and ended by Right; the
    // labels' names have Norwegian letters.
    struct Row {
        const char* label;
        const char* jan;
        const char* feb;
        long double janValue, febValue;
    };
    const Row rows[] = {
        {"L\xF8nn", "32,500", "32,500", 32500, 32500},
        {"Husleie", "12,000.50", "12,000.50", 12000.5L, 12000.5L},
        {"Mat", "kr4,250", "kr3,975.25", 4250, 3975.25L},
        {"Str\xF8m", "1,875.40", "2,210", 1875.4L, 2210},
    };
    int r = 3;
    for (const Row& row : rows) {
        GoTo("A" + std::to_string(r));
        Entry(row.label, VK_RIGHT);
        Entry(row.jan, VK_RIGHT);
        Entry(row.feb, VK_RIGHT);
        ++r;
    }
    r = 3;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const std::string b = "B" + std::to_string(r), c = "C" + std::to_string(r);
        EXPECT_EQ(Number(b), row.janValue);
        EXPECT_EQ(Number(c), row.febValue);
        ++r;
    }
    EXPECT_EQ(At("A3"), "L'L\x01\x9Bnn") << "kept as its two-byte character";
    EXPECT_TRUE(Pointer("D6")) << "each Right moved one cell on";

    // The saving rate as a percent and the day the rent is paid as a date.
    GoTo("A8");
    Entry("Sparerate", VK_RIGHT);
    Entry("15%", VK_RIGHT);
    Entry("12.5%");
    GoTo("A9");
    Entry("Betalt", VK_RIGHT);
    Entry("1/15/2026", VK_RIGHT);
    Entry("2/13/2026");
    EXPECT_EQ(Number("B8"), 0.15L);
    EXPECT_EQ(Number("C8"), 0.125L);
    EXPECT_EQ(Number("B9"), calendar::SheetDay(2026, 1, 15));
    EXPECT_EQ(Number("C9"), calendar::SheetDay(2026, 2, 13));

    // The month's sum typed with .., the next one pointed: @SUM( then the
    // arrows to the first amount, . to anchor, Down to the last.
    GoTo("B7");
    Entry("@SUM(B3..B6)", VK_RIGHT);
    Type("@SUM(");
    Press(VK_UP, 4);
    EXPECT_EQ(Line(), "@SUM(C3");
    Type(".");
    EXPECT_EQ(Line(), "@SUM(C3..C3");
    Press(VK_DOWN, 3);
    EXPECT_EQ(Line(), "@SUM(C3..C6");
    Type(")");
    EXPECT_EQ(Line(), "@SUM(C3..C6)");
    EXPECT_TRUE(Pointer("C7")) << "the pointer is back on the cell being typed";
    Press(VK_RETURN);
    EXPECT_EQ(At("B7").substr(0, At("B7").find('=')), "F@SUM(B3..B6)");
    EXPECT_EQ(At("C7").substr(0, At("C7").find('=')), "F@SUM(C3..C6)");
    const long double janSum = 32500 + 12000.5L + 4250 + 1875.4L;
    const long double febSum = 32500 + 12000.5L + 3975.25L + 2210;
    EXPECT_NEAR(static_cast<double>(Number("B7")), static_cast<double>(janSum), 1e-9);
    EXPECT_NEAR(static_cast<double>(Number("C7")), static_cast<double>(febSum), 1e-9);

    // What is left after the outgoings, pointed with the arrows: + Up to
    // the pay, - Up to the rent, and so on; the line shows each reference
    // as the pointer moves.
    GoTo("A10");
    Entry("Rest", VK_RIGHT);
    Type("+");
    Press(VK_UP, 7);
    EXPECT_EQ(Line(), "+B3");
    Press(VK_DOWN);
    EXPECT_EQ(Line(), "+B4") << "the reference follows the pointer";
    Press(VK_UP);
    Type("-");
    Press(VK_UP, 6);
    EXPECT_EQ(Line(), "+B3-B4");
    Type("-");
    Press(VK_UP, 5);
    Type("-");
    Press(VK_UP, 4);
    EXPECT_EQ(Line(), "+B3-B4-B5-B6");
    Press(VK_RETURN);
    EXPECT_TRUE(Pointer("B10"));
    const long double janRest = 32500 - 12000.5L - 4250 - 1875.4L;
    EXPECT_NEAR(static_cast<double>(Number("B10")), static_cast<double>(janRest), 1e-9);

    // The saving, pointed at the rate with F4 making it absolute, so that
    // the copy for February keeps the January rate: +$B$8*B10.
    GoTo("A11");
    Entry("Spart", VK_RIGHT);
    Type("+");
    Press(VK_UP, 3);
    EXPECT_EQ(Line(), "+B8");
    Press(VK_F4);
    EXPECT_EQ(Line(), "+$B$8");
    Type("*");
    Press(VK_UP);
    EXPECT_EQ(Line(), "+$B$8*B10");
    Press(VK_RETURN);
    EXPECT_NEAR(static_cast<double>(Number("B11")), static_cast<double>(0.15L * janRest), 1e-9);

    // The February remainder typed with a parenthesis too few: refused,
    // the text stays in the edit line with the cell still empty, and the
    // user adds the parenthesis where it was forgotten.
    GoTo("C10");
    const std::string wrong = "+C3-(C4+C5+C6";
    Type(wrong);
    Press(VK_RETURN);
    ASSERT_TRUE(EditLineActive()) << "a refused formula stays in the edit line";
    EXPECT_EQ(Line(), wrong);
    EXPECT_EQ(EditLineErrorShown(), -1) << "and the panel shows the refusal";
    EXPECT_EQ(At("C10"), "") << "nothing was stored";
    Shot("session10_budget_refused.png");
    Press(VK_END);
    Type(")");
    Press(VK_DOWN);
    EXPECT_FALSE(EditLineActive());
    EXPECT_TRUE(Pointer("C11")) << "Down stored the mended formula and moved";
    const long double febRest = 32500 - (12000.5L + 3975.25L + 2210);
    EXPECT_NEAR(static_cast<double>(Number("C10")), static_cast<double>(febRest), 1e-9);
    Type("+$B$8*C10");
    Press(VK_RETURN);
    EXPECT_NEAR(static_cast<double>(Number("C11")), static_cast<double>(0.15L * febRest), 1e-9);

    // The row sums of column D typed once more; then F2 on the pay of
    // February changes it and Esc, half way through a second change, puts
    // the cell back as it was.
    for (int row = 3; row <= 7; ++row) {
        GoTo("D" + std::to_string(row));
        Entry("@SUM(B" + std::to_string(row) + "..C" + std::to_string(row) + ")");
    }
    GoTo("C3");
    Press(VK_F2);
    EXPECT_EQ(Line(), "32500") << "F2 offers the number as it is kept";
    Press(VK_BACK, 3);
    Type("800");
    Press(VK_RETURN);
    EXPECT_EQ(Number("C3"), 32800);
    EXPECT_NEAR(static_cast<double>(Number("D3")), 32500 + 32800, 1e-9);
    const long double febRest2 = 32800 - (12000.5L + 3975.25L + 2210);
    EXPECT_NEAR(static_cast<double>(Number("C10")), static_cast<double>(febRest2), 1e-9);
    Press(VK_F2);
    Press(VK_BACK, 5);
    Type("1");
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
    EXPECT_FALSE(EditLineActive());
    EXPECT_EQ(Number("C3"), 32800) << "Esc left the cell as it was";

    // What the columns show, nine characters wide: numbers as they were
    // typed, with their separators and currency; a number needs a
    // character to spare, so nine characters of digits show asterisks.
    struct ShownCase {
        const char* cell;
        const char* text;
    };
    const ShownCase shown[] = {
        {"B3", "32,500"},     {"C3", "32,800"},   {"B4", "*********"}, {"B5", "kr4,250"},
        {"C5", "*********"}, {"B6", "1,875.40"}, {"B8", "15%"},       {"C8", "12.5%"},
        {"A2", "2026"},       {"D1", "Sum"},
    };
    for (const ShownCase& s : shown) {
        EXPECT_EQ(Shown(s.cell), s.text) << s.cell;
    }

    // On the screen: the headings sit as their prefixes say, numbers
    // right, a centred heading in the middle of its column.
    // The pointer parked on an empty cell in sight.
    Press(VK_HOME);
    Press(VK_RIGHT, 4);
    Press(VK_DOWN);
    const int w = WidthOf("B1");
    ASSERT_GT(w, 20) << "column B is on the screen";
    Ink jan = InkOf("B1"), feb = InkOf("C1"), sum = InkOf("D1"), pay = InkOf("B3"), rate = InkOf("B8");
    EXPECT_LT(InkOf("A1").from, 6) << "a plain label starts at the left";
    EXPECT_LT(std::abs(jan.Middle() - w / 2), 4) << "^ centres: " << jan.from << ".." << jan.to;
    EXPECT_GT(feb.to, w - 7) << "\" puts the label at the right";
    EXPECT_LT(sum.from, 6) << "' puts it at the left";
    EXPECT_GT(pay.to, w - 7) << "numbers stand at the right";
    EXPECT_GT(pay.from, 8) << "and keep clear of the left";
    EXPECT_GT(rate.to, w - 7);
    EXPECT_GT(InkOf("A2").to, 0);
    EXPECT_LT(InkOf("A2").from, 6) << "the year typed as text stands at the left";
    Shot("session10_budget.png");

    // Narrowed to five characters, the amounts no longer fit and show
    // asterisks; the labels are cut, never starred.
    ColumnWidth(5, "B1");
    EXPECT_EQ(Shown("B3", 5), "*****");
    EXPECT_EQ(Shown("B8", 5), "15%") << "a short number still fits";
    EXPECT_EQ(Shown("B1", 5), "Jan");
    Shot("session10_budget_narrow.png");
}

}  // namespace

namespace {

// Numbers worked out by formulas and pasted as values (Rediger > Lim inn
// utvalg > Verdier), then opened with F2 and entered again unchanged: each
// stays the number it was, however far beyond what can be typed. Before,
// 1E+120 came back as the label "1000000000000000000000E+99".
TEST_F(KeyedBudget, ANumberBeyondAnyTypedFormIsKeptThroughF2AndEnter) {
    struct Case {
        const char* formula;
        const char* kept;   // the pasted number, as the model keeps it
    };
    const Case cases[] = {
        {"+1E50*1E40", "N1e+90"},
        {"+1E50*1E50", "N1e+100"},
        {"+1E60*1E60", "N1e+120"},
        {"-1E99*1E99*100", "N-1e+200"},
        {"+1E-60*1E-60", "N1e-120"},
        {"+1.5", "N1.5"},
    };
    int row = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        const std::string formula = "C" + std::to_string(row), number = "D" + std::to_string(row);
        GoTo(formula);
        Entry(c.formula);
        Ctrl('C');
        GoTo(number);
        Pick('R', 'T');
        ASSERT_NE(Page(), 0);
        Alt('V');
        Press(VK_RETURN);
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
        ASSERT_EQ(At(number.c_str()), c.kept);
        Press(VK_F2);
        ASSERT_TRUE(EditLineActive());
        EXPECT_EQ(Line().find('*'), std::string::npos) << "the edit line never gets asterisks: " << Line();
        Press(VK_RETURN);
        EXPECT_FALSE(EditLineActive());
        EXPECT_EQ(At(number.c_str()), c.kept) << "F2 and Enter left the number as it was";
        ++row;
    }
    // Changed in the edit line, the entry is the user's: a digit typed
    // before the offered text makes a new number.
    GoTo("D6");
    Press(VK_F2);
    Press(VK_HOME);
    Type("2");
    Press(VK_RETURN);
    EXPECT_EQ(At("D6"), "N21.5");
}

}  // namespace
