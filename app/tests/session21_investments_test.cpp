// An investment club's workbook, typed with the keys: a bond bought between
// two coupon dates (its price from a yield, the yield back from the price
// cell, its duration), savings paid at the start of each month, a loan's
// interest over a few months, a mortgage with half-yearly interest, a
// declining-balance write-down and the modified rate of return of a
// project; then a season of the club's returns against an index, with
// correlation, covariance, the shape of the spread and the distributions
// it is judged by. Every value is the test's own closed form or a value of
// the C++ library. The figures are read in the fixed format; the workbook
// is saved, the program started again on the software engine (-s) with the
// file, and the same formulas typed there give the same values.
#include <cmath>
#include <string>
#include <vector>

#include "app/tests/session21_steps.h"
#include "calc/engine/numeric.h"

namespace {

std::string D(int y, int m, int d) {
    return "@DATE(" + std::to_string(y) + "," + std::to_string(m) + "," + std::to_string(d) + ")";
}

struct Figure {
    std::string formula;
    long double value;
    long double rel;   // relative tolerance; 0 exactly
};

struct Investments : FormulaSteps {
    void TearDown() override {
        // The next session of this process starts on the processor's engine.
        g_numEngineMode = kNumEngineProcessor;
        FormulaSteps::TearDown();
    }
    void TypeAndCheck(const std::string& column, const std::vector<Figure>& figures) {
        GoTo(column + "1");
        for (const Figure& f : figures) Entry(f.formula, VK_DOWN);
        int row = 1;
        for (const Figure& f : figures) {
            SCOPED_TRACE(f.formula);
            Near(column + std::to_string(row++), f.value, f.rel);
        }
    }
};

TEST_F(Investments, BondsSavingsLoansAndAClubsReturns) {
    // The bond: settled 15 February 2008, maturing 15 November 2017, a
    // coupon of 5.75 % twice a year, priced to yield 6.5 %, 30/360 days.
    // From the last coupon (15 November) 90 of the half year's 180 days
    // have run, and 20 coupons are still to come.
    const long double v = 1 + 0.065L / 2, coupon = 100 * 0.0575L / 2;
    long double price = 100 / std::pow(v, 19.5L) - coupon * 0.5L;
    for (int k = 0; k < 20; ++k) price += coupon / std::pow(v, k + 0.5L);
    // Another, settled on a coupon date (1 July 2018) and running to
    // 1 January 2048, 8 % against 9 %, actual days: 59 half years.
    const long double dv = 1.045L;
    long double weighted = 0, worth = 0;
    for (int i = 1; i <= 59; ++i) {
        const long double flow = 4 + (i == 59 ? 100 : 0);
        weighted += i * flow / std::pow(dv, static_cast<long double>(i));
        worth += flow / std::pow(dv, static_cast<long double>(i));
    }
    const long double duration = weighted / (2 * worth);
    // Savings and loans at 1 % a month.
    const long double due = 10000 / 1.01L * 0.01L / (1 - std::pow(1.01L, -12.0L));
    const long double payment = 10000 * 0.01L / (1 - std::pow(1.01L, -12.0L));
    long double balance = 10000, spring = 0;
    for (int k = 1; k <= 6; ++k) {
        const long double interest = balance * 0.01L;
        if (k >= 4) spring += interest;
        balance -= payment - interest;
    }
    const long double half = std::pow(1.03L, 1.0L / 6);
    const long double d = 1 - std::pow(0.1L, 0.2L);
    const long double reinvested = 300 * 1.12L * 1.12L + 400 * 1.12L + 500;

    GoTo("H1");
    for (const char* flow : {"-1000", "300", "400", "500"}) Entry(flow, VK_DOWN);
    const std::vector<Figure> money = {
        {"@PRICE(" + D(2008, 2, 15) + "," + D(2017, 11, 15) + ",0.0575,0.065,100,2,0)", price, 1e-14L},
        {"@YIELD(" + D(2008, 2, 15) + "," + D(2017, 11, 15) + ",0.0575,A1,100,2,0)", 0.065L, 1e-10L},
        {"@DURATION(" + D(2018, 7, 1) + "," + D(2048, 1, 1) + ",0.08,0.09,2,1)", duration, 1e-14L},
        {"@MDURATION(" + D(2018, 7, 1) + "," + D(2048, 1, 1) + ",0.08,0.09,2,1)", duration / dv, 1e-14L},
        {"@PMTEX(10000,0.01,12,1)", due, 1e-14L},
        {"@FVEX(100,0.01,12,1,1000)", 100 * 1.01L * (std::pow(1.01L, 12.0L) - 1) / 0.01L + 1000 * std::pow(1.01L, 12.0L),
         1e-14L},
        {"@PVEX(100,0.01,12,0,500)", 100 * (1 - std::pow(1.01L, -12.0L)) / 0.01L + 500 / std::pow(1.01L, 12.0L), 1e-14L},
        {"@NPER(100,0.01,2000)", std::log(1 + 2000 * 0.01L / 100) / std::log(1.01L), 1e-14L},
        {"@NPER(100,0,2000,0,500)", 15, 0},
        {"@CUMIPMT(10000,0.01,12,4,6)", spring, 1e-12L},
        {"@CUMPRINC(10000,0.01,12,1,12)", 10000, 1e-12L},
        {"@CUMPRINC(12000,0,120,1,12)", 1200, 0},   // no interest: every payment repays
        {"@MORTGAGE(100000,0.06,300)", 100000 * (half - 1) / (1 - std::pow(half, -300.0L)), 1e-14L},
        {"@DB(10000,1000,5,3)", 10000 * d * (1 - d) * (1 - d), 1e-14L},
        {"@DB(10000,0,5,2)", 1600, 1e-15L},
        {"@MIRREX(H1..H4,0.1,0.12,1)", std::pow(reinvested / 1000, 1.0L / 3) - 1, 1e-14L},
    };
    TypeAndCheck("A", money);

    // The season's returns in per cent: the club's and the index's.
    const std::vector<long double> club = {2, 4, 4, 4, 5, 5, 7, 9};
    const std::vector<long double> index = {1, 3, 2, 5, 4, 6, 8, 9};
    GoTo("I1");
    for (long double r : club) Entry(std::to_string(static_cast<int>(r)), VK_DOWN);
    GoTo("J1");
    for (long double r : index) Entry(std::to_string(static_cast<int>(r)), VK_DOWN);
    const long double n = 8;
    long double mx = 0, my = 0;
    for (int i = 0; i < 8; ++i) {
        mx += club[static_cast<size_t>(i)] / n;
        my += index[static_cast<size_t>(i)] / n;
    }
    long double sxy = 0, sxx = 0, syy = 0, s3 = 0, s4 = 0, logs = 0, inverses = 0;
    for (int i = 0; i < 8; ++i) {
        const long double x = club[static_cast<size_t>(i)] - mx, y = index[static_cast<size_t>(i)] - my;
        sxy += x * y;
        sxx += x * x;
        syy += y * y;
        s3 += x * x * x;
        s4 += x * x * x * x;
        logs += std::log(club[static_cast<size_t>(i)]);
        inverses += 1 / club[static_cast<size_t>(i)];
    }
    const long double sd = std::sqrt(sxx / n), ss = std::sqrt(sxx / (n - 1));
    const std::vector<Figure> spread = {
        {"@CORREL(I1..I8,J1..J8)", sxy / std::sqrt(sxx * syy), 1e-15L},
        {"@COVAR(I1..I8,J1..J8,1)", sxy / (n - 1), 1e-15L},
        {"@DEVSQ(I1..I8)", sxx, 1e-15L},
        {"@GEOMEAN(I1..I8)", std::exp(logs / n), 1e-15L},
        {"@HARMEAN(I1..I8)", n / inverses, 1e-15L},
        {"@KURTOSIS(I1..I8)", s4 / (n * sd * sd * sd * sd) - 3, 1e-14L},
        {"@SKEWNESS(I1..I8,1)", n / ((n - 1) * (n - 2)) * s3 / (ss * ss * ss), 1e-14L},
        {"@PERCENTILE(0.9,I1..I8)", 7 + 0.3L * (9 - 7), 1e-15L},
        {"@RANK(5,I1..I8)", 3, 0},
        {"@MEDIAN(I1..I8)", 4.5L, 0},
        {"@WEIGHTAVG(I1..I8,J1..J8)", (2 * 1 + 4 * 3 + 4 * 2 + 4 * 5 + 5 * 4 + 5 * 6 + 7 * 8 + 9 * 9) / 38.0L, 1e-15L},
        // The normal curve is an approximation good to about 1e-7.
        {"@NORMAL(1.96)", 0.5L * std::erfc(-1.96L / std::sqrt(2.0L)), 1e-7L},
        // The density divides by the root of 2 pi written to 11 digits.
        {"@NORMAL(1,2,3,2)", std::exp(-1.0L / 18) / (3 * std::sqrt(2 * 3.14159265358979323846L)), 1e-11L},
        {"@BINOMIAL(10,3,0.5)", 120 / 1024.0L, 1e-15L},
        {"@POISSON(3,2)", std::exp(-2.0L) * 8 / 6, 1e-9L},
        {"@CHIDIST(3.84,1)", std::erfc(std::sqrt(1.92L)), 1e-6L},
        {"@BESSELY(7,1)", std::cyl_neumann(1.0L, 7.0L), 1e-6L},
        {"@BESSELJ(2.5,3)", std::cyl_bessel_j(3.0L, 2.5L), 1e-6L},
    };
    TypeAndCheck("D", spread);

    // The rates and the bond as the club reads them: four decimals.
    for (const char* column : {"a1", "d1"}) ColumnWidth(12, column);
    NumberFormat(formlist::kFixed, -1, "4", "a1..a16");
    char text[32];
    std::snprintf(text, sizeof text, "%.4Lf", price);
    EXPECT_EQ(Shown("A1", 12), text);
    EXPECT_EQ(Shown("A2", 12), "0.0650");
    std::snprintf(text, sizeof text, "%.4Lf", duration);
    EXPECT_EQ(Shown("A3", 12), text);
    EXPECT_EQ(Shown("A12", 12), "1200.0000");
    GoTo("A1");
    Shot("session21_investments.png");

    // Saved, and opened again by a program started on the software
    // engine: the same formulas typed beside the first come to the same
    // values, digit for digit.
    const auto before = wstest::Cells(FileCurrent());
    SaveAs("fond");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    StartAgain("-s D:\\FOND.CW4");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    ASSERT_EQ(g_numEngineMode, kNumEngineSoftware);
    EXPECT_EQ(wstest::Cells(FileCurrent()), before);
    TypeAndCheck("B", money);
    TypeAndCheck("E", spread);
    for (size_t row = 1; row <= money.size(); ++row) {
        EXPECT_EQ(Value(("B" + std::to_string(row)).c_str()), Value(("A" + std::to_string(row)).c_str())) << row;
    }
    for (size_t row = 1; row <= spread.size(); ++row) {
        EXPECT_EQ(Value(("E" + std::to_string(row)).c_str()), Value(("D" + std::to_string(row)).c_str())) << row;
    }
}

}  // namespace
