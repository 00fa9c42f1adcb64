// A house loan worked out by a user: the monthly payment, the present and
// future values and the monthly rate, the first year's interest and
// repayment, and a repayment table of twelve months whose second row is
// copied down with Ctrl+C and Ctrl+V; a small loan's cash flows checked
// with @IRR and @NPV. Then dates typed and computed across month ends and
// leap years, Norwegian month names typed and shown. Every value is
// compared with the test's own closed formulas and calendar.
#include <cmath>
#include <cstdlib>

#include "app/tests/session_steps.h"
#include "display/paint/celltext.h"

namespace {

struct Loan : SessionSteps {
    static std::string Shown(const char* cell, int width) {
        CellText t;
        return CellTextGet(testsupport::CellAt(cell), width, 0, &t) ? std::string(t.text, static_cast<size_t>(t.length))
                                                                    : "";
    }
    // Selects from the pointer down to a typed cell (F5 would drop the
    // selection): Shift+Down the given number of times.
    void ExtendDown(int rows) {
        for (int i = 0; i < rows; ++i) Shift(VK_DOWN);
    }
};

// Days from 30 December 1899 to a civil date of the Gregorian calendar,
// counted day by day from 1 March 1900 (serial 61).
long Serial(int year, int month, int day) {
    auto leap = [](int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    long s = 61;
    int y = 1900;
    int m = 3;
    while (y < year || (y == year && m < month)) {
        s += kDays[m - 1] + (m == 2 && leap(y) ? 1 : 0);
        if (++m > 12) {
            m = 1;
            ++y;
        }
    }
    return s + day - 1;
}

TEST_F(Loan, PaymentValuesAndARepaymentTable) {
    const long double principal = 250000;
    const long double r = 0.045L / 12;
    const int n = 240;
    const long double growth = std::pow(1 + r, n);
    const long double payment = principal * r / (1 - 1 / growth);

    Entry("L\xE5n", VK_RIGHT);
    Entry("250,000");
    GoTo("A2");
    Entry("Rente", VK_RIGHT);
    Entry("4.5%");
    GoTo("A3");
    Entry("\xC5r", VK_RIGHT);
    Entry("20");
    const char* rows[][2] = {
        {"Termin", "@PMT(B1,B2/12,B3*12)"},
        {"N\xE5verdi", "@PV(B4,B2/12,B3*12)"},
        {"Sluttverdi", "@FV(B4,B2/12,B3*12)"},
        {"Rente/mnd", "@RATE(B6,B1,B3*12)"},
        {"Renter 1", "@CUMIPMT(B1,B2/12,B3*12,1,12)"},
        {"Avdrag 1", "@CUMPRINC(B1,B2/12,B3*12,1,12)"},
    };
    for (int i = 0; i < 6; ++i) {
        GoTo("A" + std::to_string(i + 4));
        Entry(rows[i][0], VK_RIGHT);
        Entry(rows[i][1]);
    }
    EXPECT_EQ(At("B2"), "N0.045");

    EXPECT_NEAR(static_cast<double>(Number("B4")), static_cast<double>(payment), 1e-9);
    EXPECT_NEAR(static_cast<double>(Number("B5")), 250000.0, 1e-7) << "the payments are worth the loan";
    // The payments grow to what the loan itself would grow to.
    EXPECT_NEAR(static_cast<double>(Number("B6") / (principal * growth)), 1.0, 1e-15);
    EXPECT_NEAR(static_cast<double>(Number("B7")), static_cast<double>(r), 1e-15);

    // The table: period, interest on the balance before, repayment, and
    // the balance after; the second row copied down ten rows.
    GoTo("A11");
    Entry("1", VK_RIGHT);
    Entry("@IPMT($B$1,$B$2/12,$B$3*12,A11)", VK_RIGHT);
    Entry("+$B$4-B11", VK_RIGHT);
    Entry("+$B$1-C11");
    GoTo("A12");
    Entry("+A11+1", VK_RIGHT);
    Entry("@IPMT($B$1,$B$2/12,$B$3*12,A12)", VK_RIGHT);
    Entry("+$B$4-B12", VK_RIGHT);
    Entry("+D11-C12");
    GoTo("A12");
    Shift(VK_RIGHT);
    Shift(VK_RIGHT);
    Shift(VK_RIGHT);
    Ctrl('C');
    GoTo("A13");
    ExtendDown(9);
    Ctrl('V');
    EXPECT_EQ(At("D22").rfind("F+D21-C22=", 0), 0u) << At("D22");

    long double balance = principal;
    long double interestSum = 0;
    for (int k = 1; k <= 12; ++k) {
        const std::string row = std::to_string(10 + k);
        SCOPED_TRACE("month " + std::to_string(k));
        const long double interest = balance * r;
        balance -= payment - interest;
        interestSum += interest;
        EXPECT_EQ(Number("A" + row), k);
        EXPECT_NEAR(static_cast<double>(Number("B" + row)), static_cast<double>(interest), 1e-8);
        EXPECT_NEAR(static_cast<double>(Number("C" + row)), static_cast<double>(payment - interest), 1e-8);
        EXPECT_NEAR(static_cast<double>(Number("D" + row)), static_cast<double>(balance), 1e-7);
    }
    const long double closed = principal * std::pow(1 + r, 12) - payment * (std::pow(1 + r, 12) - 1) / r;
    EXPECT_NEAR(static_cast<double>(Number("D22")), static_cast<double>(closed), 1e-7);
    EXPECT_NEAR(static_cast<double>(Number("B8")), static_cast<double>(interestSum), 1e-7);
    EXPECT_NEAR(static_cast<double>(Number("B9")), static_cast<double>(principal - closed), 1e-7);

    // A small loan's cash flows: its rate is the rate that priced it.
    GoTo("F1");
    Entry("-12,000", VK_DOWN);
    Entry("@PMT(12000,0.01,12)");
    Ctrl('C');
    ExtendDown(11);
    Ctrl('V');
    GoTo("F14");
    Entry("@IRR(0.05,F1..F13)", VK_DOWN);
    Entry("@NPV(0.01,F2..F13)");
    EXPECT_NEAR(static_cast<double>(Number("F14")), 0.01, 1e-9);
    EXPECT_NEAR(static_cast<double>(Number("F15")), 12000.0, 1e-8);
    GoTo("A1");
    Shot("session3_loan_table.png");
}

TEST_F(Loan, DatesAcrossMonthEndsAndLeapYears) {
    struct DateCase {
        const char* formula;
        long serial;
    };
    const DateCase cases[] = {
        {"@DATE(2024,2,29)+1", Serial(2024, 3, 1)},
        {"@DATE(2023,2,28)+1", Serial(2023, 3, 1)},
        {"@DATE(2000,2,29)+365", Serial(2001, 2, 28)},
        {"@DATE(2024,1,31)+29", Serial(2024, 2, 29)},
        {"@DATE(1900,3,1)", 61},
        {"@DATEVALUE(\"12/31/2024\")", Serial(2024, 12, 31)},
        {"@DATE(2099,12,31)", Serial(2099, 12, 31)},
        {"@DATE(2000,3,1)-1", Serial(2000, 2, 29)},
    };
    int row = 1;
    for (const DateCase& c : cases) {
        GoTo("A" + std::to_string(row));
        Entry(c.formula, VK_RIGHT);
        Entry("@DAY(A" + std::to_string(row) + ")", VK_RIGHT);
        Entry("@MONTH(A" + std::to_string(row) + ")", VK_RIGHT);
        Entry("@YEAR(A" + std::to_string(row) + ")");
        ++row;
    }
    row = 1;
    for (const DateCase& c : cases) {
        const std::string r = std::to_string(row++);
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(Number("A" + r), c.serial);
    }
    // Day, month and year of each, read back through the test's calendar.
    EXPECT_EQ(Number("B1"), 1);
    EXPECT_EQ(Number("C1"), 3);
    EXPECT_EQ(Number("D1"), 124) << "the year counts from 1900";
    EXPECT_EQ(Number("B3"), 28);
    EXPECT_EQ(Number("C3"), 2);
    EXPECT_EQ(Number("D3"), 101);
    EXPECT_EQ(Number("B4"), 29);
    EXPECT_EQ(Number("A7"), 73050) << "the last day a date can have";
    EXPECT_EQ(Number("B8"), 29) << "2000 is a leap year";
    EXPECT_EQ(Number("C8"), 2);

    // Days between dates; a day that does not exist is ERR.
    GoTo("F1");
    Entry("@DATEVALUE(\"12/31/2024\")-@DATE(2024,1,1)", VK_DOWN);
    Entry("@DATE(2023,2,29)", VK_DOWN);
    Entry("@DATE(2024,13,1)", VK_DOWN);
    Entry("@DATE(2100,1,1)");
    EXPECT_EQ(Number("F1"), 365) << "2024 has 366 days";
    EXPECT_EQ(Value("F2"), "ERR");
    EXPECT_EQ(Value("F3"), "ERR");
    EXPECT_EQ(Value("F4"), "ERR") << "past the last day";

    // Dates typed with the Norwegian month names become dates and are shown
    // with those names.
    GoTo("H1");
    Entry("31-Des-2024", VK_DOWN);
    Entry("17-Mai-2024", VK_DOWN);
    Entry("1-Okt-2023");
    EXPECT_EQ(At("H1"), "N" + std::to_string(Serial(2024, 12, 31)));
    EXPECT_EQ(At("H2"), "N" + std::to_string(Serial(2024, 5, 17)));
    EXPECT_EQ(At("H3"), "N" + std::to_string(Serial(2023, 10, 1)));
    EXPECT_EQ(Shown("H1", 12), "31-Des-2024");
    EXPECT_EQ(Shown("H2", 12), "17-Mai-2024");
    EXPECT_EQ(Shown("H3", 12), "01-Okt-2023");
    GoTo("A1");
    Shot("session3_loan_dates.png");
}

}  // namespace
