// Annuity, depreciation and cash-flow @functions on both engines, against
// the textbook formulas computed here in long double.
#include <gtest/gtest.h>

#include <cmath>

#include "calc/functions/tests/finance_engines.h"

namespace {

// Both indices count from 0, so At(0, 0) is A1 and At(5, 2) is F3, while the comments and case
// names use the one-based cell names. The third part of the address is 0 in every test here.
CellAddr At(int col, int row) { return AddrMake(static_cast<uint32_t>(col), static_cast<uint32_t>(row), 0); }

// Each test gets the same small sheet, and the members hold range nodes over it that a test hands
// to Code().Range. Changing a cell in SetUp changes the expected figures of every case that reads
// it, above all in CashFlows, which repeats some of the flows by hand.
class FinanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        FakeCells::Get().Install();
        // The cells are installed before the engine starts. If the start fails, the assertion ends
        // SetUp and GoogleTest skips the test body, so no case runs with nodes that are still 0.
        ASSERT_EQ(CalcEngineInit(false), kErrOk);
        // A1..A3: 100 each; B1..B2: -100, 110; C1: a single flow; D1..D3: all positive
        for (int r = 0; r < 3; ++r) cells.SetNumber(At(0, r), 100);
        cells.SetNumber(At(1, 0), -100);
        cells.SetNumber(At(1, 1), 110);
        cells.SetNumber(At(2, 0), -100);
        for (int r = 0; r < 3; ++r) cells.SetNumber(At(3, r), 50);
        // E1..E5: -1000, 300, 400, 400, 300; F1..F3: -100, a label, 120
        const long double flows[] = {-1000, 300, 400, 400, 300};
        for (int r = 0; r < 5; ++r) cells.SetNumber(At(4, r), flows[r]);
        cells.SetNumber(At(5, 0), -100);
        // The label sits between two numbers on purpose: it shows whether a cash flow behind a
        // label keeps its own period or moves up by one.
        cells.SetLabel(At(5, 1), "'x");
        cells.SetNumber(At(5, 2), 120);
        // G1 holds ERR and G2 holds NA. They are kept in separate cells so that a case can tell
        // which of the two an @function passes on.
        cells.SetSpecial(At(6, 0), kSpecialErr);
        cells.SetSpecial(At(6, 1), kSpecialNa);
        hundreds = cells.Node(At(0, 0), At(0, 2));
        twoFlows = cells.Node(At(1, 0), At(1, 1));
        oneFlow = cells.Node(At(2, 0), At(2, 0));
        positive = cells.Node(At(3, 0), At(3, 2));
        project = cells.Node(At(4, 0), At(4, 4));
        withLabel = cells.Node(At(5, 0), At(5, 2));
        errCell = cells.Node(At(6, 0), At(6, 0));
        naCell = cells.Node(At(6, 1), At(6, 1));
    }
    // Drops whatever a failed case left on the value stack, so that the next test starts from
    // depth 0.
    void TearDown() override { ValStackReset(0); }
    FakeCells& cells = FakeCells::Get();
    uint32_t hundreds = 0, twoFlows = 0, oneFlow = 0, positive = 0, project = 0, withLabel = 0, errCell = 0,
             naCell = 0;
};

// Payment that clears principal p over n periods at rate r, for example 1000 at 1% over 12 gives
// 10 / (1 - 1.01^-12), about 88.85. At r = 0 this and the two formulas below become 0 / 0, which
// is why the rate 0 cases state a plain number instead.
long double Pmt(long double p, long double r, long double n) { return p * r / (1 - powl(1 + r, -n)); }
long double Pv(long double c, long double r, long double n) { return c * (1 - powl(1 + r, -n)) / r; }
long double Fv(long double c, long double r, long double n) { return c * (powl(1 + r, n) - 1) / r; }

TEST_F(FinanceTest, AnnuitiesAndTerms) {
    // Arguments are pushed in call order, and Fn takes the opcode and the argument count. PMT is
    // principal, rate, term, but CTERM puts the rate first. At rate -1 PV needs 0^-3 and gives
    // ERR, whereas FV needs only 0^3 and gives 100 * (0 - 1) / -1 = 100. RATE is (200 / 100)^(1/5)
    // - 1, and TERM is ln 1.5 / ln 1.05, about 8.31. A label principal counts as 0, while ERR and
    // NA arguments each come through as themselves.
    const NumberCase cases[] = {
        {"PMT 1000 at 1% over 12", Code().Int(1000).Num(0.01L).Int(12).Fn(56, 3).End(), Near(Pmt(1000, 0.01L, 12))},
        {"PMT at rate 0", Code().Int(1000).Int(0).Int(10).Fn(56, 3).End(), Exactly(100)},
        {"PMT with rate below -1", Code().Int(1000).Num(-1.5L).Int(10).Fn(56, 3).End(), kErrResult},
        {"PV 100 at 10% over 3", Code().Int(100).Num(0.1L).Int(3).Fn(57, 3).End(), Near(Pv(100, 0.1L, 3))},
        {"PV at rate 0", Code().Int(100).Int(0).Int(3).Fn(57, 3).End(), Exactly(300)},
        {"PV at rate -1 (power of zero)", Code().Int(100).Int(-1).Int(3).Fn(57, 3).End(), kErrResult},
        {"PV at rate -1.2", Code().Int(100).Num(-1.2L).Int(3).Fn(57, 3).End(), kErrResult},
        {"FV 100 at 5% over 10", Code().Int(100).Num(0.05L).Int(10).Fn(58, 3).End(), Near(Fv(100, 0.05L, 10))},
        {"FV at rate -1 works", Code().Int(100).Int(-1).Int(3).Fn(58, 3).End(), Near(100)},
        {"FV at rate -1.5", Code().Int(100).Num(-1.5L).Int(3).Fn(58, 3).End(), kErrResult},
        {"RATE 200 from 100 in 5", Code().Int(200).Int(100).Int(5).Fn(116, 3).End(), Near(powl(2, 0.2L) - 1)},
        {"RATE of a negative ratio", Code().Int(-200).Int(100).Int(2).Fn(116, 3).End(), kErrResult},
        {"TERM", Code().Int(100).Num(0.05L).Int(1000).Fn(117, 3).End(),
         Near(logl(1 + 1000 * 0.05L / 100) / logl(1.05L))},
        {"CTERM", Code().Num(0.05L).Int(200).Int(100).Fn(118, 3).End(), Near(logl(2) / logl(1.05L))},
        {"CTERM at rate 0", Code().Int(0).Int(200).Int(100).Fn(118, 3).End(), kErrResult},
        {"PMT of a label principal counts 0", Code().Str("x").Num(0.1L).Int(3).Fn(56, 3).End(), Exactly(0)},
        {"PMT with an ERR argument", Code().Cell(At(6, 0)).Num(0.1L).Int(3).Fn(56, 3).End(), kErrResult},
        {"PMT with an NA argument", Code().Cell(At(6, 1)).Num(0.1L).Int(3).Fn(56, 3).End(), kNaResult},
    };
    RunNumberCases(cases, std::size(cases));
}

// SYD and DDB take cost, salvage, life and period; VDB takes a start and an end instead of the
// period, then an optional factor and an optional no-switch flag. SYD weighs period 1 of 5 as 5 /
// 15 of 900, which is 300, and period 5 as 1 / 15, which is 60. With a salvage of 200, DDB has 216
// left after three periods, so period 4 can take only 16 and period 5 takes 0. VDB from 1 to 3
// covers the second and third periods, 240 + 144 = 384, and half of the first period takes half of
// 400.
TEST_F(FinanceTest, Depreciation) {
    // Double-declining balance over a life of 5 from 1000: 400, 240, 144,
    // 86.4; then the book value 129.6 * 0.6 would fall below a salvage of
    // 100, so period 5 takes 129.6 - 100.
    const NumberCase cases[] = {
        {"SLN", Code().Int(1000).Int(100).Int(9).Fn(119, 3).End(), Near(100)},
        {"SLN over life 0", Code().Int(1000).Int(100).Int(0).Fn(119, 3).End(), kErrResult},
        {"SYD period 1", Code().Int(1000).Int(100).Int(5).Int(1).Fn(120, 4).End(), Near(900.0L * 5 / 15)},
        {"SYD period 5", Code().Int(1000).Int(100).Int(5).Int(5).Fn(120, 4).End(), Near(900.0L / 15)},
        {"SYD period 0", Code().Int(1000).Int(100).Int(5).Int(0).Fn(120, 4).End(), kErrResult},
        {"SYD period beyond life", Code().Int(1000).Int(100).Int(5).Int(6).Fn(120, 4).End(), kErrResult},
        {"DDB period 1", Code().Int(1000).Int(100).Int(5).Int(1).Fn(121, 4).End(), Near(400)},
        {"DDB period 3", Code().Int(1000).Int(100).Int(5).Int(3).Fn(121, 4).End(), Near(144)},
        {"DDB period 4", Code().Int(1000).Int(100).Int(5).Int(4).Fn(121, 4).End(), Near(86.4L)},
        {"DDB period 5 limited by salvage", Code().Int(1000).Int(100).Int(5).Int(5).Fn(121, 4).End(), Near(29.6L)},
        {"DDB book value already at salvage", Code().Int(1000).Int(200).Int(5).Int(5).Fn(121, 4).End(),
         Exactly(0)},
        {"DDB period equal to life, low salvage", Code().Int(1000).Int(10).Int(5).Int(5).Fn(121, 4).End(),
         Near(1000 * powl(0.6L, 4) * 0.4L)},
        {"DDB life 2", Code().Int(1000).Int(100).Int(2).Int(1).Fn(121, 4).End(), kErrResult},
        {"DDB salvage above cost", Code().Int(100).Int(200).Int(5).Int(1).Fn(121, 4).End(), kErrResult},
        {"VDB whole life", Code().Int(1000).Int(100).Int(5).Int(0).Int(5).Fn(132, 5).End(), Near(900)},
        {"VDB first period", Code().Int(1000).Int(100).Int(5).Int(0).Int(1).Fn(132, 5).End(), Near(400)},
        {"VDB periods 1 to 3", Code().Int(1000).Int(100).Int(5).Int(1).Int(3).Fn(132, 5).End(), Near(384)},
        {"VDB salvage 0 switches to straight line", Code().Int(1000).Int(0).Int(5).Int(3).Int(5).Fn(132, 5).End(),
         Near(216)},
        {"VDB salvage 0 no switch", Code().Int(1000).Int(0).Int(5).Int(3).Int(5).Int(2).Int(1).Fn(132, 7).End(),
         Near(86.4L + 129.6L)},
        {"VDB half period", Code().Int(1000).Int(100).Int(5).Int(0).Num(0.5L).Fn(132, 5).End(), Near(200)},
        {"VDB factor 1.5", Code().Int(1000).Int(0).Int(10).Int(0).Int(1).Num(1.5L).Fn(132, 6).End(), Near(150)},
        {"VDB start after end", Code().Int(1000).Int(100).Int(5).Int(3).Int(2).Fn(132, 5).End(), kErrResult},
        {"VDB no-switch 2", Code().Int(1000).Int(100).Int(5).Int(0).Int(1).Int(2).Int(2).Fn(132, 7).End(),
         kErrResult},
        {"VDB four arguments", Code().Int(1000).Int(100).Int(5).Int(0).Fn(132, 4).End(), kErrResult},
    };
    RunNumberCases(cases, std::size(cases));
}

TEST_F(FinanceTest, CashFlows) {
    // The first flow is already discounted by one full period, so three hundreds at 10% come to
    // 90.91 + 82.64 + 75.13, about 248.69.
    const long double npv3 = 100 / 1.1L + 100 / (1.1L * 1.1L) + 100 / (1.1L * 1.1L * 1.1L);
    // IRR of the project: the root of sum c_i x^(4-i), by bisection here.
    auto npvAt = [](long double r) {
        // These repeat the flows that SetUp stores in E1..E5. Both lists must be changed together,
        // or the root found here no longer belongs to the range the engine reads.
        const long double f[] = {-1000, 300, 400, 400, 300};
        long double s = 0;
        // Here the first flow is not discounted, unlike in the NPV cases. The two sums differ only
        // by a factor 1 / (1 + r), which does not move the root.
        for (int i = 0; i < 5; ++i) s += f[i] / powl(1 + r, i);
        return s;
    };
    // The root lies between these bounds: the sum is 400 at rate 0 and -681.25 at rate 1. The
    // flows change sign once, so there is just one root to find. Other flows may need a wider
    // bracket.
    long double lo = 0, hi = 1;
    // Each pass halves the bracket, so 200 passes go well beyond the precision of a long double.
    for (int i = 0; i < 200; ++i) {
        // The sum falls as the rate rises: a positive value at the midpoint means the rate is too
        // low, so lo moves up, otherwise hi moves down.
        long double m = (lo + hi) / 2;
        (npvAt(m) > 0 ? lo : hi) = m;
    }
    // The rate or the guess comes first, then the range. With the label counted as 0 in its own
    // place, 120 is still divided by 1.1^3. IRR is allowed 1e-9 because its result is compared
    // with a root found by another method. Flows without a change of sign have no rate to find and
    // give ERR. NA as a guess gives NA, but NA inside the flow range gives ERR.
    const NumberCase cases[] = {
        {"NPV of three hundreds at 10%", Code().Num(0.1L).Range(hundreds).Fn(86, 2).End(), Near(npv3)},
        {"NPV counts a label as 0", Code().Num(0.1L).Range(withLabel).Fn(86, 2).End(),
         Near(-100 / 1.1L + 120 / (1.1L * 1.1L * 1.1L))},
        {"NPV with 1 + rate 0", Code().Int(-1).Range(hundreds).Fn(86, 2).End(), kErrResult},
        {"NPV of a value", Code().Num(0.1L).Int(100).Fn(86, 2).End(), kErrResult},
        {"NPV with an ERR cell", Code().Num(0.1L).Range(errCell).Fn(86, 2).End(), kErrResult},
        {"IRR of -100, 110", Code().Num(0.05L).Range(twoFlows).Fn(89, 2).End(), Near(0.1L, 1e-9L)},
        {"IRR of a project", Code().Num(0.1L).Range(project).Fn(89, 2).End(), Near(lo, 1e-9L)},
        {"IRR of one flow", Code().Num(0.1L).Range(oneFlow).Fn(89, 2).End(), kErrResult},
        {"IRR of positive flows", Code().Num(0.1L).Range(positive).Fn(89, 2).End(), kErrResult},
        {"IRR with an ERR guess", Code().Cell(At(6, 0)).Range(twoFlows).Fn(89, 2).End(), kErrResult},
        {"IRR with an NA guess", Code().Cell(At(6, 1)).Range(twoFlows).Fn(89, 2).End(), kNaResult},
        {"IRR of a value", Code().Num(0.1L).Int(3).Fn(89, 2).End(), kErrResult},
        {"IRR over an NA cell", Code().Num(0.1L).Range(cells.Node(At(6, 1), At(6, 1))).Fn(89, 2).End(), kErrResult},
    };
    RunNumberCases(cases, std::size(cases));
}

}  // namespace
