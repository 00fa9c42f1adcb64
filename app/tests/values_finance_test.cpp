// Annuity, depreciation and cash-flow @functions typed as a user types
// them, against the textbook formulas and a root finder of the test's own.
#include <cmath>

#include "app/tests/values_fixture.h"

namespace {

using namespace values;

// Checks annuity, depreciation and cash-flow formulas against values computed independently here.
// The three helpers give closed forms for equal payments at the end of each period, and a
// bisection supplies the expected internal rates of return. The helpers divide by the rate or by a
// term that vanishes with it, so cases with a rate of 0 use plain numbers instead. The fixture
// fills the cells before each test, and the arrays in the cash-flow test must match them.
long double Pmt(long double p, long double r, long double n) { return p * r / (1 - std::pow(1 + r, -n)); }
long double Pv(long double c, long double r, long double n) { return c * (1 - std::pow(1 + r, -n)) / r; }
long double Fv(long double c, long double r, long double n) { return c * (std::pow(1 + r, n) - 1) / r; }

// The rate at which the cash flows' present value is 0, by bisection.
long double IrrByBisection(const long double* flows, int n, long double lo, long double hi) {
    // Flow i is discounted i periods, so the first is not discounted at all, whereas @NPV already
    // discounts its first flow by one.
    auto npv = [&](long double r) {
        long double s = 0;
        for (int i = 0; i < n; ++i) s += flows[i] / std::pow(1 + r, i);
        return s;
    };
    // Two hundred halvings shrink the starting interval far below long double precision, so no
    // convergence test is needed.
    for (int i = 0; i < 200; ++i) {
        long double mid = (lo + hi) / 2;
        // The root stays between lo and hi only if the value changes sign between them at the
        // start. For the loan on -0.5 to 1, the first middle is 0.25: the value is 120 at lo and
        // -12 there, so hi moves down towards the root at 0.1.
        if ((npv(lo) < 0) == (npv(mid) < 0)) lo = mid;
        else hi = mid;
    }
    return (lo + hi) / 2;
}

class ValuesFinance : public ValuesTest {
protected:
    void SetUp() override {
        ValuesTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it must be
        // tested here before any cell is filled.
        if (IsSkipped() || HasFatalFailure()) return;
        // A1..A3 three payments of 100; B1..B5 a project; C1..C2 a loan
        // repaid; D1 a single flow; E1..E3 only inflows; F1..F3 a label
        // amid the flows; G1 ERR, G2 NA.
        for (const char* c : {"A1", "A2", "A3"}) Put(c, "100");
        const char* project[] = {"-1000", "300", "400", "400", "300"};
        for (int i = 0; i < 5; ++i) Put(("B" + std::to_string(i + 1)).c_str(), project[i]);
        Put("C1", "-100");
        Put("C2", "110");
        Put("D1", "-100");
        for (const char* c : {"E1", "E2", "E3"}) Put(c, "50");
        Put("F1", "-100");
        Put("F2", "'x");
        Put("F3", "120");
        Put("G1", "@ERR");
        Put("G2", "@NA");
    }
};

// @PV rejects a rate of -1 while @FV accepts it, and both reject rates below it. Text counts as 0,
// so the payment on it is 0, but ERR and NA carry through to the result.
TEST_P(ValuesFinance, AnnuitiesMatchTheirClosedForms) {
    const Case cases[] = {
        {"@PMT(1000,0.01,12)", Num(Pmt(1000, 0.01L, 12))},
        {"@PMT(250000,0.05/12,360)", Num(Pmt(250000, 0.05L / 12, 360))},
        {"@PMT(1000,0,10)", Num(100)},
        {"@PMT(1000,-1.5,10)", kErr},
        {"@PV(100,0.1,3)", Num(Pv(100, 0.1L, 3))},
        {"@PV(100,0,3)", Num(300)},
        {"@PV(100,-1,3)", kErr},
        {"@PV(100,-1.2,3)", kErr},
        {"@FV(100,0.05,10)", Num(Fv(100, 0.05L, 10))},
        {"@FV(100,-1,3)", Num(100)},  // ((0)^3 - 1) / -1
        {"@FV(100,-1.5,3)", kErr},
        {"@RATE(2000,1000,10)", Num(std::pow(2.0L, 0.1L) - 1)},
        {"@RATE(-2000,1000,3)", kErr},
        {"@TERM(100,0.05,1000)", Num(std::log(1 + 1000 * 0.05L / 100) / std::log(1.05L))},
        {"@CTERM(0.05,2000,1000)", Num(std::log(2.0L) / std::log(1.05L))},
        {"@CTERM(0,2000,1000)", kErr},
        {"@PMT(@NA,0.1,3)", kNa},
        {"@PMT(@ERR,0.1,@NA)", kErr},
        {"@PMT(\"1000\",0.1,3)", Num(0)},
        {"@PMT(G1,0.1,3)", kErr},
        {"@PMT(F2,0.1,3)", Num(0)},  // a label argument counts 0
    };
    CheckAll(cases);
}

// Declining balance takes 2/5 of the book value each year: 400, 240, 144. After three years 216 is
// left, and @VDB switches to the straight line because 216 / 2 = 108 exceeds 86.4. With a seventh
// argument of 1, the last year takes the whole 129.6 left after four declining years.
TEST_P(ValuesFinance, DepreciationFollowsTheBookValue) {
    const Case cases[] = {
        {"@SLN(1000,100,5)", Num(180)},
        {"@SYD(1000,100,5,1)", Num(300)},
        {"@SYD(1000,100,5,5)", Num(60)},
        {"@SYD(1000,100,5,0)", kErr},
        {"@SYD(1000,100,5,6)", kErr},
        {"@DDB(1000,100,5,1)", Num(400)},
        {"@DDB(1000,100,5,3)", Num(144)},
        {"@DDB(1000,100,5,5)", Num(1000 * std::pow(0.6L, 4) - 100)},  // limited by salvage
        {"@DDB(1000,100,2,1)", kErr},
        {"@DDB(1000,100,5,6)", kErr},
        {"@DDB(100,1000,5,1)", kErr},
        {"@VDB(1000,100,5,0,5)", Num(900)},
        {"@VDB(1000,100,5,0,1)", Num(400)},
        {"@VDB(1000,100,5,1,2)", Num(240)},
        {"@VDB(1000,0,5,0,5)", Num(1000)},
        {"@VDB(1000,0,5,3,4)", Num(108)},  // the switch to straight line
        {"@VDB(1000,0,5,4,5,2,1)", Num(129.6L)},
        {"@VDB(1000,0,5,0,0.5)", Num(200)},
        {"@VDB(1000,100,5,2,1)", kErr},
        {"@VDB(1000,100,5,0,5,2,2)", kErr},
        {"@VDB(1000,100,5,5,6)", kErr},
        {"@VDB(1000,100,5,0,9)", Num(900)},  // an end beyond the life is the life
    };
    CheckAll(cases);
}

// A label holds its place in time: in F1..F3 the 120 is still discounted three periods. @IRR needs
// flows of both signs, so a single flow or only inflows is an error.
TEST_P(ValuesFinance, CashFlowsDiscountEveryCell) {
    // These repeat the values SetUp puts in B1..B5 and C1..C2, so a change must be made in both
    // places. Each has a single change of sign, hence one positive root, and both starting guesses
    // for the project must reach the same one.
    const long double project[] = {-1000, 300, 400, 400, 300};
    const long double loan[] = {-100, 110};
    const Case cases[] = {
        {"@NPV(0.1,A1..A3)", Num(100 / 1.1L + 100 / (1.1L * 1.1L) + 100 / (1.1L * 1.1L * 1.1L))},
        {"@NPV(0,A1..A3)", Num(300)},
        {"@NPV(-1,A1..A3)", kErr},
        {"@NPV(0.1,F1..F3)", Num(-100 / 1.1L + 120 / (1.1L * 1.1L * 1.1L))},
        {"@NPV(0.1,G1..G2)", kErr},
        {"@IRR(0.1,C1..C2)", Num(IrrByBisection(loan, 2, -0.5L, 1), 1e-7L)},
        {"@IRR(0.1,B1..B5)", Num(IrrByBisection(project, 5, 0, 1), 1e-7L)},
        {"@IRR(0.5,B1..B5)", Num(IrrByBisection(project, 5, 0, 1), 1e-7L)},
        {"@IRR(0.1,D1)", kErr},
        {"@IRR(0.1,E1..E3)", kErr},
        {"@IRR(0.1,G1..G2)", kErr},
        {"@IRR(@NA,C1..C2)", kNa},
    };
    CheckAll(cases);
}

INSTANTIATE_TEST_SUITE_P(BothEngines, ValuesFinance, ::testing::Bool(), EngineName);

}  // namespace
