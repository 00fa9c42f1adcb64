// Big, tiny and awkward numbers as a user meets them: 0.1 + 0.2, a half
// cent rounded, 1E308 and -1E-308 built by formulas, a third, a large
// amount, a small negative share and 1E15, each shown in the General,
// Fixed, Comma and Scientific forms of the Stil menu in columns of the
// default nine characters. Then ERR and NA carried through every operator,
// division by zero, a circular reference that turns on CIRC until the
// circle is broken, typed halves rounded to cents, and values at the ends
// of the range kept through a save.
#include <cmath>
#include <cstdlib>

#include "app/tests/session_steps.h"
#include "display/paint/celltext.h"
#include "display/state/updates.h"
#include "frame/statusbar/statusbar.h"

namespace {

struct OddNumbers : SessionSteps {
    // The text a cell's format gives in a column nine characters wide,
    // counted in characters (the painter still turns a text wider than the
    // column's pixels into asterisks).
    static std::string Shown(const std::string& cell) {
        CellText t;
        return CellTextGet(testsupport::CellAt(cell.c_str()), 9, 0, &t) ? std::string(t.text, static_cast<size_t>(t.length))
                                                                      : "";
    }
};

// Places of the families in the format list.
constexpr int kFixed = 2;
constexpr int kScientific = 3;
constexpr int kComma = 4;
constexpr int kGeneral = 5;

struct Forms {
    const char* typed;
    const char* general;
    const char* fixed2;
    const char* comma2;
    const char* scientific2;
};

TEST_F(OddNumbers, EachValueInEachFormatOfANarrowColumn) {
    // What each form shows nine characters wide, worked out by hand: a
    // form that cannot show a value in the column fills it with asterisks
    // (a number keeps one character's margin on the right, so nine
    // characters of text do not fit).
    const Forms rows[] = {
        {"+0.1+0.2", "0.3", "0.30", "0.30", "3.00E-01"},
        {"@ROUND(2.675,2)", "2.68", "2.68", "2.68", "2.68E+00"},
        {"+1E99^3*1E11", "*********", "*********", "*********", "*********"},
        {"+1E-99^3/-1E11", "*********", nullptr, nullptr, "*********"},
        {"+1/3", "0.333333", "0.33", "0.33", "3.33E-01"},
        {"1234567.891", "1234568", "*********", "*********", "1.23E+06"},
        {"-0.000456", "-0.00046", nullptr, nullptr, "*********"},
        {"1E15", "1.0E+15", "*********", "*********", "1.00E+15"},
        {"@ROUND(-0.001,2)", "0", nullptr, nullptr, "0.00E+00"},
        {"-4567.5", "-4567.5", "-4567.50", "*********", "*********"},
    };
    const int n = static_cast<int>(sizeof rows / sizeof rows[0]);
    // Column A keeps the sheet's default form; B to E get the four forms.
    for (const char* col : {"A", "B", "C", "D", "E"}) {
        for (int i = 0; i < n; ++i) {
            GoTo(col + std::to_string(i + 1));
            Entry(rows[i].typed);
        }
    }
    const std::string last = std::to_string(n);
    NumberFormat(kGeneral, -1, nullptr, "b1..b" + last);
    NumberFormat(kFixed, -1, "2", "c1..c" + last);
    NumberFormat(kComma, -1, "2", "d1..d" + last);
    NumberFormat(kScientific, -1, "2", "e1..e" + last);
    GoTo("A1");
    Shot("session3_numbers_formats.png");

    // The values themselves, against the test's own arithmetic.
    EXPECT_NEAR(static_cast<double>(Number("A1")), 0.3, 1e-17);
    EXPECT_EQ(Number("A2"), 2.68L) << "a half rounds away from zero";
    EXPECT_NEAR(static_cast<double>(Number("A3") / 1e308L), 1.0, 1e-15);
    EXPECT_NEAR(static_cast<double>(Number("A4") * 1e308L), -1.0, 1e-15);
    EXPECT_NEAR(static_cast<double>(Number("A5")), 1.0 / 3, 1e-16);
    EXPECT_EQ(Number("A9"), 0.0L);

    for (int i = 0; i < n; ++i) {
        const std::string row = std::to_string(i + 1);
        SCOPED_TRACE(rows[i].typed);
        EXPECT_EQ(Shown("B" + row), rows[i].general);
        if (rows[i].fixed2) {
            EXPECT_EQ(Shown("C" + row), rows[i].fixed2);
        }
        if (rows[i].comma2) {
            EXPECT_EQ(Shown("D" + row), rows[i].comma2);
        }
        EXPECT_EQ(Shown("E" + row), rows[i].scientific2);
    }
    // A negative zero is zero: no form shows it with a minus.
    for (const char* cell : {"A9", "B9", "C9", "D9"}) {
        EXPECT_EQ(Shown(cell).find('-'), std::string::npos) << cell << " shows " << Shown(cell);
    }
}

TEST_F(OddNumbers, ErrAndNaGoThroughEveryOperatorAndErrWins) {
    Entry("@ERR", VK_DOWN);
    Entry("@NA", VK_DOWN);
    Entry("5", VK_DOWN);
    Entry("tekst", VK_DOWN);
    ASSERT_EQ(Value("A1"), "ERR");
    ASSERT_EQ(Value("A2"), "NA");

    struct Op {
        const char* formula;
        const char* value;
    };
    const Op ops[] = {
        {"+A1+A3", "ERR"},        {"+A3-A2", "NA"},        {"+A2*A3", "NA"},       {"+A3/A1", "ERR"},
        {"+A2^2", "NA"},          {"+A3^A1", "ERR"},       {"-A1", "ERR"},         {"-A2", "NA"},
        {"+A1=A3", "ERR"},        {"+A2<>A3", "NA"},       {"+A3<A1", "ERR"},      {"+A2>A3", "NA"},
        {"+A1<=A3", "ERR"},       {"+A2>=A3", "NA"},       {"+A1#AND#A3", "ERR"},  {"+A2#OR#A3", "NA"},
        {"#NOT#A1", "ERR"},       {"#NOT#A2", "NA"},       {"+A4&A1", "ERR"},      {"+A4&A2", "NA"},
        {"+A1+A2", "ERR"},        {"+A2+A1", "ERR"},       {"+A2*A1", "ERR"},      {"+A1&A2", "ERR"},
        {"@IF(A2,1,2)", "NA"},    {"@IF(A1,1,2)", "ERR"},  {"@SUM(A1..A4)", "ERR"}, {"@SUM(A2..A4)", "NA"},
        // Division by zero, and the branch an IF does not take.
        {"+A3/0", "ERR"},         {"+0/0", "ERR"},         {"@IF(1,2,1/0)", "2"},  {"@IF(0,1/0,3)", "3"},
        {"+A3/(A3-5)", "ERR"},    {"+A4+A3", "5"},         {"+A4&\"!\"", "'tekst!"},
    };
    int row = 1;
    for (const Op& op : ops) {
        GoTo("C" + std::to_string(row));
        Entry(op.formula);
        const std::string cell = "C" + std::to_string(row);
        EXPECT_EQ(Value(cell.c_str()), op.value) << op.formula << " gave " << At(cell.c_str());
        ++row;
    }
    GoTo("A1");
    Shot("session3_numbers_errors.png");

    // ERR and NA show as their texts, right-aligned, in every form.
    EXPECT_EQ(Shown("C1"), "ERR");
    EXPECT_EQ(Shown("C2"), "NA");

    // The ERR cell replaced by a number: every formula that read it
    // follows.
    GoTo("A1");
    Entry("2");
    EXPECT_EQ(Value("C1"), "7");
    EXPECT_EQ(Value("C4"), "2.5");
    EXPECT_EQ(Value("C15"), "1");
    EXPECT_EQ(Value("C21"), "NA") << "NA stays once ERR is gone";
}

TEST_F(OddNumbers, ACircleTurnsOnCircUntilItIsBroken) {
    Entry("+B1+1", VK_RIGHT);
    EXPECT_EQ(IndicatorsShown() & kIndCirc, 0) << "no circle yet: B1 is blank";
    Entry("+A1*2");
    EXPECT_NE(IndicatorsShown() & kIndCirc, 0) << "A1 and B1 read each other";
    EXPECT_NE(StatusIndicatorWord() & kStatusIndCirc, 0) << "the status bar was told";
    main.AdvanceTime(1500);
    Shot("session3_numbers_circ.png");

    // The circle broken by a number: CIRC goes and the chain computes.
    Entry("10");
    EXPECT_EQ(IndicatorsShown() & kIndCirc, 0);
    EXPECT_EQ(Value("A1"), "11");
    Shot("session3_numbers_nocirc.png");

    // A formula that reads its own cell through a sum is a circle too.
    GoTo("C5");
    Entry("@SUM(C1..C10)");
    EXPECT_NE(IndicatorsShown() & kIndCirc, 0);
    Press(VK_DELETE);
    EXPECT_EQ(IndicatorsShown() & kIndCirc, 0) << "the circle went with the formula";
}

// Halves that binary fractions cannot hold exactly, rounded by @ROUND and
// by the Fixed form: each rounds away from zero as the decimal digits
// typed say, not as the nearest binary fraction would.
TEST_F(OddNumbers, TypedHalvesRoundAwayFromZero) {
    struct Half {
        const char* typed;
        const char* rounded;   // @ROUND to two places (whole numbers: none)
        const char* fixed2;    // the typed number shown with two decimals
    };
    const Half halves[] = {
        {"1.005", "1.01", "1.01"},     {"2.675", "2.68", "2.68"},   {"1.015", "1.02", "1.02"},
        {"0.285", "0.29", "0.29"},     {"-1.005", "-1.01", "-1.01"}, {"0.125", "0.13", "0.13"},
        {"1234.565", "1234.57", "1234.57"}, {"8.345", "8.35", "8.35"}, {"-0.015", "-0.02", "-0.02"},
    };
    int row = 1;
    for (const Half& h : halves) {
        const std::string r = std::to_string(row++);
        GoTo("A" + r);
        Entry(h.typed, VK_RIGHT);
        Entry("@ROUND(A" + r + ",2)", VK_RIGHT);
        Entry("+A" + r);
    }
    NumberFormat(kFixed, -1, "2", "c1..c" + std::to_string(row - 1));
    GoTo("A1");
    Shot("session3_numbers_halves.png");
    row = 1;
    for (const Half& h : halves) {
        const std::string r = std::to_string(row++);
        SCOPED_TRACE(h.typed);
        EXPECT_EQ(Value(("B" + r).c_str()), h.rounded);
        EXPECT_EQ(Shown("C" + r), h.fixed2);
    }
}

// Values at the ends of the range kept through a save in each family: a
// formula's value beyond what eight bytes can hold, a tiny one, a negative
// zero, ERR and NA.
TEST_F(OddNumbers, ExtremeValuesComeBackFromTheFile) {
    Entry("+1E99^3*1E11", VK_DOWN);
    Entry("+1E99^3*1E11*1000", VK_DOWN);
    Entry("+1E-99^3/-1E11", VK_DOWN);
    Entry("@ROUND(-0.001,2)", VK_DOWN);
    Entry("+1/0", VK_DOWN);
    Entry("@NA", VK_DOWN);
    Entry("0.1", VK_DOWN);
    Entry("+A7*3");
    std::vector<std::string> values;
    for (int r = 1; r <= 8; ++r) values.push_back(Value(("A" + std::to_string(r)).c_str()));
    EXPECT_EQ(values[4], "ERR");
    EXPECT_EQ(values[5], "NA");
    const ModelText before = ModelText::Now();
    SaveCloseAndOpen("ytre");
    if (HasFatalFailure()) return;
    EXPECT_EQ(ModelText::Now(), before);
    for (int r = 1; r <= 8; ++r) {
        EXPECT_EQ(Value(("A" + std::to_string(r)).c_str()), values[static_cast<size_t>(r - 1)]) << "A" << r;
    }
}

}  // namespace
