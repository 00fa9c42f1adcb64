// A small firm's accountant works out what a van loses in value over its
// five years, typed with the keys: straight line, sum of the years' digits,
// double declining balance, and the variable declining balance with its
// switch to straight line, each year's row typed once and copied down with
// Ctrl+C and Ctrl+V, the sums checked to come to cost less salvage. Then
// the savings plans at the edges of their arguments (no interest, a rate
// of -100 % and below), terms and rates, and the cash flows of an
// investment. Each value is held against the test's own arithmetic, and
// the table is read in the default format and in the comma format.
#include <cmath>
#include <cstdio>
#include <string>

#include "app/tests/session21_steps.h"

namespace {

// Double declining balance for one period, as an accountant reckons it:
// the book value falls by 2/life a year, never below salvage.
long double Ddb(long double cost, long double salvage, int life, int period) {
    long double book = cost;
    for (int p = 1; p < period; ++p) book *= 1 - 2.0L / life;
    const long double after = book * (1 - 2.0L / life);
    if (after >= salvage) return book - after;
    return book > salvage ? book - salvage : 0;
}

// Declining balance by a factor over whole years, switching to straight
// line over the remaining life once that gives more (unless told not to;
// then the last year takes whatever is left above salvage). The sum of the
// years after `start` up to `end`.
long double Vdb(long double cost, long double salvage, int life, int start, int end, long double factor,
                bool noSwitch) {
    long double book = cost;
    long double total = 0;
    bool straight = false;
    long double even = 0;
    for (int p = 1; p <= life; ++p) {
        const long double declining = book * factor / life;
        long double take = declining;
        if (!noSwitch) {
            const long double line = straight ? even : (book - salvage) / (life - p + 1);
            if (declining < line) {
                take = line;
                if (!straight) even = line;
                straight = true;
            }
        }
        if (book - take > salvage) {
            book -= take;
            if (noSwitch && p == life) {
                take += book - salvage;
                book = salvage;
            }
        } else {
            take = book - salvage;
            book = salvage;
        }
        if (p > start && p <= end) total += take;
    }
    return total;
}

// The rate at which cash flows (the first now, one a year after) are worth
// nothing, found by halving an interval.
long double RootRate(const std::vector<long double>& flows) {
    auto worth = [&](long double r) {
        long double s = 0;
        for (size_t i = 0; i < flows.size(); ++i) s += flows[i] / std::pow(1 + r, static_cast<long double>(i));
        return s;
    };
    long double lo = -0.9L;
    long double hi = 1.0L;
    for (int i = 0; i < 200; ++i) {
        const long double mid = (lo + hi) / 2;
        (worth(mid) > 0 ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

std::string Fixed(long double v, int places) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*Lf", places, v);
    return text;
}

// The comma format's text: thousands grouped with commas, two decimals.
std::string Comma2(long double v) {
    std::string digits = Fixed(std::fabs(v), 2);
    std::string whole = digits.substr(0, digits.size() - 3);
    for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3) whole.insert(static_cast<size_t>(at), ",");
    return (v < 0 ? "-" : "") + whole + digits.substr(digits.size() - 3);
}

struct Depreciation : FormulaSteps {};

TEST_F(Depreciation, AVanWrittenDownFiveWaysOverItsLife) {
    const long double cost = 450000;
    const long double salvage = 50000;
    const int life = 5;

    TypeDown("A1", {"Varebil", "Restverdi", "Levetid"});
    TypeDown("B1", {"450000", "50,000", "5"});
    TypeDown("A4", {"\xC5r", "1"});
    GoTo("B4");
    Entry("Sum \xE5rssiffer", VK_RIGHT);
    Entry("Saldo", VK_RIGHT);
    Entry("Variabel", VK_RIGHT);
    Entry("Faktor 1,5");
    // The first year's row, typed once: the sum-of-digits row pointed at
    // with the arrows as the user builds it.
    GoTo("A6");
    Entry("+A5+1");
    GoTo("B5");
    Type("@SYD($B$1,$B$2,$B$3,");
    Press(VK_LEFT);
    Type(")");
    Press(VK_RIGHT);
    Entry("@DDB($B$1,$B$2,$B$3,A5)", VK_RIGHT);
    Entry("@VDB($B$1,$B$2,$B$3,A5-1,A5)", VK_RIGHT);
    Entry("@VDB($B$1,$B$2,$B$3,A5-1,A5,1.5)");
    EXPECT_EQ(At("B5").rfind("F@SYD($B$1,$B$2,$B$3,A5)=", 0), 0u) << At("B5");
    // A6..E6 copied down to row 9.
    GoTo("A6");
    Ctrl('C');
    GoTo("A7");
    Shift(VK_DOWN);
    Shift(VK_DOWN);
    Ctrl('V');
    GoTo("B5");
    for (int i = 0; i < 3; ++i) Shift(VK_RIGHT);
    Ctrl('C');
    GoTo("B6");
    for (int i = 0; i < 3; ++i) Shift(VK_DOWN);
    for (int i = 0; i < 3; ++i) Shift(VK_RIGHT);
    Ctrl('V');
    TypeDown("A10", {"Sum", "Line\xE6r"});
    GoTo("B10");
    Entry("@SUM(B5..B9)", VK_RIGHT);
    Entry("@SUM(C5..C9)", VK_RIGHT);
    Entry("@SUM(D5..D9)", VK_RIGHT);
    Entry("@SUM(E5..E9)");
    GoTo("B11");
    Entry("@SLN(B1,B2,B3)");

    for (int year = 1; year <= life; ++year) {
        const std::string row = std::to_string(4 + year);
        SCOPED_TRACE("year " + std::to_string(year));
        EXPECT_EQ(Number("A" + row), year);
        Near("B" + row, (cost - salvage) * (life - year + 1) / 15);
        Near("C" + row, Ddb(cost, salvage, life, year));
        Near("D" + row, Vdb(cost, salvage, life, year - 1, year, 2, false));
        Near("E" + row, Vdb(cost, salvage, life, year - 1, year, 1.5L, false));
    }
    for (const char* total : {"B10", "C10", "D10", "E10"}) Near(total, cost - salvage);
    Near("B11", (cost - salvage) / life);
    // The factor 1.5 switches to straight line in the fourth year.
    Near("E8", (cost * 0.7L * 0.7L * 0.7L - salvage) / 2);

    // What the table shows before any format: the general form in the
    // default nine characters.
    EXPECT_EQ(Shown("B5"), "133333.3");
    EXPECT_EQ(Shown("C5"), "180000");
    EXPECT_EQ(Shown("C9"), "8320");
    EXPECT_EQ(Shown("B11"), "80000");
    GoTo("A1");
    Shot("session21_depreciation_general.png");

    // The comma format with two decimals over the table, in columns wide
    // enough for it.
    for (const char* column : {"b1", "c1", "d1", "e1"}) ColumnWidth(12, column);
    NumberFormat(formlist::kComma, -1, "2", "b5..e11");
    for (int year = 1; year <= life; ++year) {
        const std::string row = std::to_string(4 + year);
        SCOPED_TRACE("year " + std::to_string(year));
        EXPECT_EQ(Shown("B" + row, 12), Comma2((cost - salvage) * (life - year + 1) / 15));
        EXPECT_EQ(Shown("C" + row, 12), Comma2(Ddb(cost, salvage, life, year)));
        EXPECT_EQ(Shown("E" + row, 12), Comma2(Vdb(cost, salvage, life, year - 1, year, 1.5L, false)));
    }
    EXPECT_EQ(Shown("B10", 12), "400,000.00");
    EXPECT_EQ(Shown("B11", 12), "80,000.00");
    GoTo("A1");
    Shot("session21_depreciation_comma.png");

    // The edges of the depreciation functions, typed beside the table.
    struct Case {
        const char* formula;
        long double value;   // NAN: ERR
    };
    const Case cases[] = {
        {"@DDB(1000,100,2,1)", NAN},           // a life of two years is refused
        {"@DDB(1000,100,5,6)", NAN},           // past the life
        {"@DDB(1000,100,5,0)", NAN},
        {"@DDB(1000,1200,5,1)", NAN},          // salvage above cost
        {"@SYD(1000,100,5,0)", NAN},
        {"@SYD(1000,100,5,6)", NAN},
        {"@VDB(1000,100,5,0,5)", 900},
        {"@VDB(1000,100,5,0,7)", 900},         // an end beyond the life is the life
        {"@VDB(1000,0,5,0,5)", 1000},
        {"@VDB(1000,0,5,3,5)", 216},           // the two straight-line years
        {"@VDB(1000,0,5,4,5,2,1)", Vdb(1000, 0, 5, 4, 5, 2, true)},
        {"@VDB(1000,100,5,0.5,1.5)", 320},     // periods aligned on the half year
        {"@VDB(1000,100,5,3,2)", NAN},         // start after end
        {"@VDB(1000,100,5,0,5,2,2)", NAN},     // no-switch neither 0 nor 1
        {"@SLN(1000,100,0)", NAN},             // division by a life of 0
    };
    WorkedDown("G", cases, true, [](const std::string&) { return 1e-12L; });
    EXPECT_DOUBLE_EQ(static_cast<double>(Vdb(1000, 0, 5, 4, 5, 2, true)), 129.6) << "the test's own reckoning";
}

TEST_F(Depreciation, SavingsPlansTermsAndCashFlowsAtTheirEdges) {
    // Cash flows typed down three columns: level payments, the same with
    // a label where one is not known, and an investment.
    TypeDown("I1", {"100", "100", "100"});
    TypeDown("J1", {"100", "ukjent", "100"});
    TypeDown("K1", {"-1000", "300", "400", "500"});
    TypeDown("L1", {"-100", "110"});

    struct Case {
        const char* formula;
        long double value;   // NAN: ERR
    };
    const long double r = 0.05L / 12;
    const Case cases[] = {
        {"@PMT(1000,0,10)", 100},
        {"@PV(100,0,10)", 1000},
        {"@FV(100,0,10)", 1000},
        {"@FV(100,-1,5)", 100},                  // the power of 0
        {"@FV(100,-1.5,5)", NAN},
        {"@PV(100,-1,5)", NAN},
        {"@PV(100,-1.2,5)", NAN},
        {"@PMT(1000,-1.2,5)", NAN},
        {"@TERM(2000,0.05/12,100000)", std::log(1 + 100000 * r / 2000) / std::log(1 + r)},
        {"@CTERM(0.04,20000,10000)", std::log(2.0L) / std::log(1.04L)},
        {"@CTERM(0,20000,10000)", NAN},          // no interest never doubles
        {"@RATE(20000,10000,18)", std::pow(2.0L, 1.0L / 18) - 1},
        {"@RATE(-100,100,2)", NAN},              // the root of a negative ratio
        {"@PMT(250000,6%/12,360)", 250000 * 0.005L / (1 - std::pow(1.005L, -360.0L))},
        {"@NPV(0.1,I1..I3)", 100 / 1.1L + 100 / 1.21L + 100 / 1.331L},
        {"@NPV(0.1,J1..J3)", 100 / 1.1L + 100 / 1.331L},   // the label counts as 0
        {"@NPV(-1,I1..I3)", NAN},
        {"@IRR(0.1,K1..K4)", RootRate({-1000, 300, 400, 500})},
        {"@IRR(0,L1..L2)", 0.1L},
        {"@IRR(0.1,K1..K1)", NAN},               // one cash flow
        {"@IRR(0.1,I1..I3)", NAN},               // nothing paid out
    };
    // The rate of return stops within its tolerance.
    WorkedDown("A", cases, false, [](const std::string& f) { return f.rfind("@IRR", 0) == 0 ? 1e-7L : 1e-12L; });

    // The rates and terms in the fixed format with four decimals.
    ColumnWidth(12, "a1");
    NumberFormat(formlist::kFixed, -1, "4", "a9..a19");
    EXPECT_EQ(Shown("A9", 12), Fixed(std::log(1 + 100000 * r / 2000) / std::log(1 + r), 4));
    EXPECT_EQ(Shown("A12", 12), Fixed(std::pow(2.0L, 1.0L / 18) - 1, 4));
    EXPECT_EQ(Shown("A13", 12), "ERR");
    EXPECT_EQ(Shown("A18", 12), Fixed(RootRate({-1000, 300, 400, 500}), 4));
    GoTo("A1");
    Shot("session21_savings.png");

    // A cash flow changed: the rate of return follows.
    GoTo("K4");
    Entry("800");
    Near("A18", RootRate({-1000, 300, 400, 800}), 1e-7L);
}

}  // namespace
