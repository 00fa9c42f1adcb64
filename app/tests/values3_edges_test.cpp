// @functions at the edges a bookkeeper meets: annuities at a rate that is a
// leftover of a sum meant to be 0, 30/360 day counts between ends of
// February, list statistics over ranges that hold labels, blanks, ERR and
// NA, and numbers written as text in a given width. Each value is worked
// out here from the closed form or by hand.
#include <cmath>

#include "app/tests/values_fixture.h"

namespace {

using namespace values;

class ValuesEdges : public ValuesTest {};

// A rate typed as 1.1-1-0.1 is 2E-20 in the number format, not 0: so close
// to 0 that 1 + r is 1, so the closed forms divided 0 by 0 (ERR) or gave 0.
// An annuity at a rate that small is the one at rate 0; just below 0 the
// closed forms were a few per cent off.
TEST_P(ValuesEdges, AnnuitiesAtARateLeftOverFromASum) {
    const long double tiny = 1.1L - 1 - 0.1L;
    const long double below = 1.05L - 1 - 0.05L;   // -4.4E-20, where 1 + r is not 1
    ASSERT_NE(tiny, 0);
    ASSERT_LT(below, 0);
    // (1 + r)^n - 1 by the binomial series, which for small r needs no
    // difference of nearly equal numbers.
    auto growth = [](long double r, long double n) {
        long double term = 1, sum = 0;
        for (int k = 1; k <= 12; ++k) {
            term *= (n - k + 1) / k * r;
            sum += term;
        }
        return sum;
    };
    auto pmt = [&](long double p, long double r, long double n) { return p * r / -growth(r, -n); };
    auto pv = [&](long double c, long double r, long double n) { return c * -growth(r, -n) / r; };
    auto fv = [&](long double c, long double r, long double n) { return c * growth(r, n) / r; };
    const Case cases[] = {
        {"@PMT(1200,1.1-1-0.1,12)", Num(100, 1e-15L)},
        {"@PMT(1200,1.05-1-0.05,12)", Num(100, 1e-15L)},
        {"@PV(100,1.1-1-0.1,12)", Num(1200, 1e-15L)},
        {"@PV(100,1.05-1-0.05,12)", Num(1200, 1e-15L)},
        {"@FV(100,1.1-1-0.1,12)", Num(1200, 1e-15L)},
        {"@FV(100,1.05-1-0.05,12)", Num(1200, 1e-15L)},
        {"@PMTDUE(1200,1.1-1-0.1,12)", Num(100, 1e-15L)},
        // Small rates a user does type, against the series.
        {"@PMT(1200,1E-7,12)", Num(pmt(1200, 1e-7L, 12), 1e-15L)},
        {"@PMT(1200,-1E-7,12)", Num(pmt(1200, -1e-7L, 12), 1e-15L)},
        {"@PV(100,1E-9,360)", Num(pv(100, 1e-9L, 360), 1e-15L)},
        {"@FV(100,-1E-9,360)", Num(fv(100, -1e-9L, 360), 1e-15L)},
        // Far from 0 nothing changes: the textbook forms.
        {"@PMT(1000,0.01,12)", Num(1000 * 0.01L / (1 - std::pow(1.01L, -12)))},
        {"@FV(100,0.05,10)", Num(100 * (std::pow(1.05L, 10) - 1) / 0.05L)},
        {"@FV(1,1E-7,1E12)", kErr},   // e to the 100,000th power
        {"@PMT(1000,0,10)", Num(100)},
    };
    CheckAll(cases);
}

// From the last day of one February to the last day of another is a whole
// number of 30-day months; a date counted to itself is no days.
TEST_P(ValuesEdges, DayCountsBetweenEndsOfFebruary) {
    const Case cases[] = {
        {"@DAYS360(@DATE(2001,2,28),@DATE(2001,2,28))", Num(0)},
        {"@DAYS360(@DATE(2000,2,29),@DATE(2000,2,29))", Num(0)},
        {"@DAYS360(@DATE(2001,2,28),@DATE(2002,2,28))", Num(360)},
        {"@DAYS360(@DATE(2000,2,29),@DATE(2001,2,28))", Num(360)},
        {"@DAYS360(@DATE(2001,2,28),@DATE(2004,2,29))", Num(1080)},
        {"@DAYS360(@DATE(2001,2,28),@DATE(2004,2,28))", Num(1078)},   // 28 February 2004 ends no month
        {"@DAYS360(@DATE(2001,1,31),@DATE(2001,2,28))", Num(28)},     // only a start at February's end
        {"@DAYS360(@DATE(2001,2,15),@DATE(2001,2,28))", Num(13)},
        {"@DAYS360(@DATE(2001,2,28),@DATE(2001,3,31))", Num(30)},
        {"@D360(@DATE(2001,2,28),@DATE(2002,2,28))", Num(360)},
    };
    CheckAll(cases);
}

// The weekday, date-difference and date-information functions take a date
// argument by its integer part: a time of day on 31 December 2099, the
// last day of the range, is that day.
TEST_P(ValuesEdges, TheLastDayOfTheRangeWithATimeOfDay) {
    Put("A1", "@DATE(2099,12,31)+@TIME(18,0,0)");
    const Case cases[] = {
        {"@WEEKDAY(A1)", Num(3)},
        {"@DATEDIF(@DATE(2099,1,1),A1,\"d\")", Num(364)},
        {"@DATEDIF(A1,@DATE(2099,1,1),\"m\")", Num(-11)},
        {"@DATEINFO(A1,12)", Num(365)},
        {"@DATEINFO(A1,7)", Num(31)},
        {"@DATEDIF(1,A1+1,\"d\")", kErr},
        {"@DATEINFO(0.5,12)", kErr},
    };
    CheckAll(cases);
}

// The two walks of a range: the standard one counts a label as 0 and a
// value; the numbers-only one skips labels and blanks. A1..A4: 1, a label,
// a blank, 2. B1..B3: ERR, NA, 5. D1..D5 empty.
TEST_P(ValuesEdges, ListStatisticsOverLabelsBlanksAndErrors) {
    Put("A1", "1");
    Put("A2", "'x");
    Put("A4", "2");
    Put("B1", "@ERR");
    Put("B2", "@NA");
    Put("B3", "5");
    const Case cases[] = {
        {"@SUM(A1..A4)", Num(3)},          {"@AVG(A1..A4)", Num(1)},          {"@NAVG(A1..A4)", Num(1.5L)},
        {"@COUNT(A1..A4)", Num(3)},        {"@NCOUNT(A1..A4)", Num(2)},       {"@MIN(A1..A4)", Num(0)},
        {"@NMIN(A1..A4)", Num(1)},         {"@MAX(A1..A4)", Num(2)},          {"@VAR(A1..A4)", Num(2.0L / 3)},
        {"@VARS(A1..A4)", Num(1)},         {"@NVAR(A1..A4)", Num(0.25L)},     {"@NVARS(A1..A4)", Num(0.5L)},
        {"@STD(A1..A4)", Num(std::sqrt(2.0L / 3))},                           {"@NSTDS(A1..A4)", Num(std::sqrt(0.5L))},
        {"@MAX(D1..D5)", kErr},            {"@AVG(D1..D5)", kErr},            {"@COUNT(D1..D5)", Num(0)},
        {"@VAR(5)", Num(0)},               {"@VARS(5)", kErr},                {"@NVARS(A1)", kErr},
        {"@NMAX(A2)", kErr},               {"@SUM(B1..B3)", kErr},            {"@SUM(B2..B3)", kNa},
        {"@COUNT(B1..B3)", Num(3)},        {"@MAX(B2..B3)", kNa},             {"@NMAX(B1..B3)", kErr},
        {"@SUM(\"a\",1)", Num(1)},         {"@AVG(\"a\",1)", Num(0.5L)},      {"@NAVG(\"a\",1)", Num(1)},
        {"@SUMPOS(A1..A4,-3)", Num(3)},    {"@SUMNEG(A1..A4,-3)", Num(-3)},   {"@SUMPRODUCT(A1..A2,A4..A5)", Num(2)},
        {"@SUMPRODUCT(A1..A2,A1..B1)", kErr},
    };
    CheckAll(cases);
}

// @STRING in General notation of a width (codes 10000 on): the number as
// General writes it, else scientific with as many decimals as the width
// leaves, else ERR.
TEST_P(ValuesEdges, NumbersWrittenAsTextInAWidth) {
    const Case cases[] = {
        {"@STRING(1234.5,10009)", Text("1234.5")},
        {"@STRING(1E15,10009)", Text("1.000E+15")},
        {"@STRING(-1E15,10009)", Text("-1.00E+15")},
        {"@STRING(-123456,10006)", Text("-1E+05")},
        {"@STRING(2/3,10005)", Text("0.67")},
        {"@STRING(5,10002)", Text("5")},
        {"@STRING(0.5,10003)", Text("1")},
        {"@STRING(1234.5,10004)", kErr},
        {"@STRING(-5,10002)", kErr},
        {"@STRING(123,10000)", kErr},
        {"@STRING(-0.004,2)", Text("0.00")},    // no minus before a rounded zero
        {"@STRING(-0.5,0)", Text("-1")},
        {"@STRING(-1234.5,1000)", Text("-$1,235")},
        {"@STRING(1E-5,-18)", Text("1.00000000000000000E-05")},
    };
    CheckAll(cases);
}

INSTANTIATE_TEST_SUITE_P(BothEngines, ValuesEdges, ::testing::Bool(), EngineName);

}  // namespace
