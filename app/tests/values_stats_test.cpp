// Order statistics, moments and paired tests over ranges that hold labels,
// blanks, ERR and NA among their numbers, typed as a user types them.
#include <cmath>

#include "app/tests/values_fixture.h"

namespace {

using namespace values;

// Checks order statistics, moments, distributions and paired measures against answers worked out
// by hand for one small sample. SetUp fills the sheet through Put before each test body runs, and
// the bodies then list formulas with their expected answers and hand them to CheckAll. All the
// tests share those cells, so changing one sample value shifts expectations throughout. B10 and E5
// are left unfilled on purpose, because the blank cells are part of what is tested.
class ValuesStats : public ValuesTest {
protected:
    // A skip or fatal failure inside the base SetUp returns only from that function, so it is
    // checked again here before any cell is typed.
    void SetUp() override {
        ValuesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // B1..B10: the sample 2, 4, 4, 4, 5, 5, 7, 9 (mean 5, population
        // deviation 2), then a label and a blank. C1..C3: 5, ERR, NA.
        // D1..D5 against E1..E5: y = 2x, the last pair with a blank.
        const char* sample[] = {"2", "4", "4", "4", "5", "5", "7", "9"};
        for (int i = 0; i < 8; ++i) Put(("B" + std::to_string(i + 1)).c_str(), sample[i]);
        Put("B9", "'x");
        Put("C1", "5");
        Put("C2", "@ERR");
        Put("C3", "@NA");
        for (int i = 1; i <= 5; ++i) Put(("D" + std::to_string(i)).c_str(), std::to_string(i).c_str());
        for (int i = 1; i <= 4; ++i) Put(("E" + std::to_string(i)).c_str(), std::to_string(2 * i).c_str());
    }
};

TEST_P(ValuesStats, OrderStatisticsSkipLabelsAndBlanks) {
    const Case cases[] = {
        {"@MEDIAN(B1..B10)", Num(4.5L)},           {"@MEDIAN(7)", Num(7)},
        {"@PERCENTILE(0.25,B1..B10)", Num(4)},      {"@PERCENTILE(0.9,B1..B10)", Num(7.6L)},
        {"@PERCENTILE(0,B1..B10)", Num(2)},         {"@PERCENTILE(1,B1..B10)", Num(9)},
        {"@PERCENTILE(1.5,B1..B10)", kErr},         {"@LARGE(B1..B10,2)", Num(7)},
        {"@SMALL(B1..B10,3)", Num(4)},              {"@LARGE(B1..B10,0)", kErr},
        {"@SMALL(B1..B10,9)", kErr},                {"@RANK(5,B1..B10)", Num(3)},
        {"@RANK(5,B1..B10,1)", Num(5)},             {"@RANK(6,B1..B10)", kErr},
        {"@MEDIAN(C1..C3)", kErr},                  {"@MEDIAN(C1,C3)", kNa},
        {"@LARGE(C1..C3,1)", kErr},
    };
    CheckAll(cases);
}

TEST_P(ValuesStats, MomentsAndMeans) {
    const long double lnSum = std::log(2.0L) + 3 * std::log(4.0L) + 2 * std::log(5.0L) + std::log(7.0L) +
                              std::log(9.0L);
    // Each term is weighted by how often the value occurs in the sample, as in lnSum.
    const long double inverseSum = 1 / 2.0L + 3 / 4.0L + 2 / 5.0L + 1 / 7.0L + 1 / 9.0L;
    // The deviations from 5 give sums of squares 32, cubes 42 and fourth powers 356. Skewness is
    // (42 / 8) / 2^3 and kurtosis (356 / 8) / 2^4 - 3, both with the population deviation, while
    // the standard error uses n - 1: sqrt(32 / 7 / 8).
    const Case cases[] = {
        {"@DEVSQ(B1..B10)", Num(32)},
        {"@AVEDEV(B1..B10)", Num(1.5L)},
        {"@GEOMEAN(B1..B10)", Num(std::exp(lnSum / 8))},
        {"@HARMEAN(B1..B10)", Num(8 / inverseSum)},
        {"@HARMEAN(B1..B10,-1)", kErr},
        {"@SEMEAN(B1..B10)", Num(std::sqrt(256.0L / 448))},
        {"@KURTOSIS(B1..B10)", Num(356.0L / 128 - 3)},
        {"@SKEWNESS(B1..B10)", Num(42.0L / 64)},
        {"@KURTOSIS(B1..B3)", kErr},
        {"@SKEWNESS(B1..B2)", kErr},
        {"@GEOMEAN(C1..C3)", kErr},
        {"@DEVSQ(C1,C3)", kNa},
    };
    CheckAll(cases);
}

TEST_P(ValuesStats, DistributionsTheirInversesAndTests) {
    // C11..C18 hold 1..8 beside the sample (t and F references worked out
    // by integrating the densities).
    for (int i = 1; i <= 8; ++i) Put(("C" + std::to_string(10 + i)).c_str(), std::to_string(i).c_str());
    const long double e = std::exp(1.0L);
    // @CRITBINOM at 0.95 is 8 because seven successes reach only 968/1024 = 0.945. Modes 1 and 2
    // of @BINOMIAL both include the 3 itself: 176 outcomes for at most three, 968 for at least
    // three.
    const Case cases[] = {
        {"@NORMAL(0.5,10,2,1)", Num(10, 0)},   // the middle is the mean itself
        {"@NORMAL(0.975,0,1,1)", Num(1.959963985L, 1e-6L)},
        {"@NORMAL(0.025,0,1,1)", Num(-1.959963985L, 1e-6L)},
        {"@CHIDIST(0.05,1,1)", Num(3.841458821L, 1e-6L)},
        {"@TDIST(0.05,10,1)", Num(2.228138852L, 1e-7L)},
        {"@TDIST(0.05,10,1,1)", Num(1.812461123L, 1e-7L)},
        {"@FDIST(0.05,2,10,1)", Num(4.102821015L, 1e-6L)},
        {"@CRITBINOM(10,0.5,0.5)", Num(5)},
        {"@CRITBINOM(10,0.5,0.95)", Num(8)},
        {"@BINOMIAL(10,3,0.5)", Num(120.0L / 1024)},
        {"@BINOMIAL(10,3,0.5,1)", Num(176.0L / 1024, 1e-9L)},
        {"@BINOMIAL(10,3,0.5,2)", Num(968.0L / 1024, 1e-9L)},
        {"@BINOMIAL(10,3,0.5,3)", kErr},
        {"@POISSON(3,2)", Num(8 / (6 * e * e), 1e-9L)},
        {"@PRANK(5,B1..B10)", Num(0.57L)},
        {"@PRANK(5,B1..B10,4)", Num(0.5714L)},
        {"@PRANK(1,B1..B10)", Num(0)},
        {"@WEIGHTAVG(B1..B8,C11..C18)", Num(214.0L / 36)},
        {"@WEIGHTAVG(B1..B8,C11..C18,1)", Num(26.75L)},
        {"@ZTEST(B1..B8,4,2)", Num(0.157299207L, 1e-6L)},
        {"@TTEST(B1..B8,C11..C18)", Num(0.670222328L, 1e-7L)},
        {"@FTEST(B1..B8,C11..C18)", Num(0.728860029L, 1e-7L)},
    };
    CheckAll(cases);
}

TEST_P(ValuesStats, PairsWithABlankAreSkipped) {
    // Four pairs remain, with cross products summing to 10, divided by 4 or, with the last
    // argument 1, by 3.
    const Case cases[] = {
        {"@CORREL(D1..D5,E1..E5)", Num(1)},
        {"@COVAR(D1..D5,E1..E5)", Num(2.5L)},
        {"@COVAR(D1..D5,E1..E5,1)", Num(10.0L / 3)},
        {"@CORREL(D1..D5,E1..E4)", kErr},
        {"@CORREL(D1..D3,C1..C3)", kErr},
    };
    CheckAll(cases);
}

INSTANTIATE_TEST_SUITE_P(BothEngines, ValuesStats, ::testing::Bool(), EngineName);

}  // namespace
