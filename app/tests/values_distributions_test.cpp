// Distributions, their inverses and the tests on ranges, typed as a user
// types them, against the closed forms that small degrees of freedom have
// (chi-square with 2 degrees is an exponential, Student's t with 1 or 2
// and F with 2 and 2 have elementary tails), and the order statistics over
// long runs of equal values.
#include <cmath>
#include <string>

#include "app/tests/values_fixture.h"

namespace {

using namespace values;

class ValuesDistributions : public ValuesTest {};

const long double kPi = std::acos(-1.0L);

long double Phi(long double z) { return std::erfc(-z / std::sqrt(2.0L)) / 2; }

TEST_P(ValuesDistributions, TailsAgainstClosedForms) {
    // The normal distribution is a five-term approximation (about 1e-7);
    // the gamma and beta iterations stop at a relative 3e-7.
    const long double t = 3e-7L;
    const Case cases[] = {
        {"@NORMAL(1.96)", Num(Phi(1.96L), t)},
        {"@NORMAL(-1)", Num(Phi(-1), t)},
        {"@NORMAL(13,10,2)", Num(Phi(1.5L), t)},
        {"@NORMAL(13,10,2,2)", Num(std::exp(-9 / 8.0L) / (2 * std::sqrt(2 * kPi)))},
        {"@NORMAL(1,0,0)", kErr},
        {"@NORMAL(1,0,1,3)", kErr},
        {"@CHIDIST(3,2)", Num(std::exp(-1.5L), t)},
        {"@CHIDIST(5,4)", Num(std::exp(-2.5L) * 3.5L, t)},
        {"@CHIDIST(2,1)", Num(std::erfc(1.0L), t)},
        {"@CHIDIST(0,3)", Num(1)},
        {"@CHIDIST(-1,3)", kErr},
        {"@CHIDIST(1,0)", kErr},
        {"@FDIST(3,2,2)", Num(0.25L, t)},
        {"@FDIST(1.5,2,6)", Num(std::pow(1 + 2 * 1.5L / 6, -3), t)},
        {"@FDIST(0,3,5)", Num(1)},
        {"@TDIST(1,1)", Num(0.5L, t)},
        {"@TDIST(2,1)", Num(1 - 2 * std::atan(2.0L) / kPi, t)},
        {"@TDIST(2,1,0,1)", Num((1 - 2 * std::atan(2.0L) / kPi) / 2, t)},
        {"@TDIST(1.5,2)", Num(1 - 1.5L / std::sqrt(2 + 2.25L), t)},
        {"@TDIST(-1.5,2)", Num(1 - 1.5L / std::sqrt(2 + 2.25L), t)},
        {"@TDIST(1,2,0,3)", kErr},
        {"@POISSON(3,2,1)", Num(std::exp(-2.0L) * (1 + 2 + 2 + 4 / 3.0L), t)},
        {"@POISSON(0,2)", Num(std::exp(-2.0L), 1e-9L)},
        {"@POISSON(3,0)", kErr},
        {"@BINOMIAL(4,0,0.3,2)", Num(1)},
        {"@BINOMIAL(4,4,1)", Num(1)},
        {"@BINOMIAL(4,5,0.3)", kErr},
    };
    CheckAll(cases);
}

TEST_P(ValuesDistributions, InversesFindTheTailAgain) {
    // The searches find the tail again as closely as the tails are
    // computed. At t = 1 on one degree (and F = 1 on 1 and 1) the tail's
    // fraction changes sides exactly where the probability is one half.
    const Case cases[] = {
        {"@CHIDIST(0.2,2,1)", Num(-2 * std::log(0.2L), 1e-6L)},
        {"@CHIDIST(1,2,1)", Num(0)},
        {"@CHIDIST(0,2,1)", kErr},
        {"@FDIST(0.2,2,2,1)", Num(4, 1e-6L)},
        {"@FDIST(1,2,2,1)", Num(0)},
        {"@TDIST(0.5,1,1)", Num(1, 1e-8L)},
        {"@TDIST(0.25,1,1,1)", Num(1, 1e-8L)},
        {"@TDIST(0.5,1,2)", Num(1, 1e-8L)},
        {"@FDIST(0.5,1,1,1)", Num(1, 1e-8L)},
        {"@TDIST(0.4,2,1)", Num(std::sqrt(2 * 0.36L / (1 - 0.36L)), 1e-8L)},
        {"@TDIST(1.5,2,1)", kErr},
    };
    CheckAll(cases);
}

TEST_P(ValuesDistributions, TestsOnRanges) {
    // A1..A3 and B1..B3: two samples of three; C1..C3 expected counts for
    // A; E1..F2 a two by two table of counts.
    const char* a[] = {"4", "7", "10"};
    const char* b[] = {"3", "5", "4"};
    const char* e[] = {"6", "6", "9"};
    for (int i = 0; i < 3; ++i) {
        Put(("A" + std::to_string(i + 1)).c_str(), a[i]);
        Put(("B" + std::to_string(i + 1)).c_str(), b[i]);
        Put(("C" + std::to_string(i + 1)).c_str(), e[i]);
    }
    Put("E1", "10");
    Put("F1", "20");
    Put("E2", "30");
    Put("F2", "40");
    // Sample variances 9 and 1; F = 9 on 2 and 2 degrees: p = 2 / (1 + 9).
    // Paired differences 1, 2, 6 (mean 3, variance 7): t on 2 degrees.
    const long double tPaired = 3 / std::sqrt(7 / 3.0L);
    // Pooled: means 7 and 4, pooled variance 5, t = 3 / sqrt(5 * 2/3).
    const long double tPooled = 3 / std::sqrt(5 * 2 / 3.0L);
    const long double pooledP = [&] {
        // Four degrees: the two-tailed probability is 1 - t (6 + t²) / (4 + t²)^(3/2).
        const long double x = tPooled;
        return 1 - x * (6 + x * x) / std::pow(4 + x * x, 1.5L);
    }();
    const long double chiExpected = 4 / 6.0L + 1 / 6.0L + 1 / 9.0L;   // on 2 degrees
    // The table's expected counts: 12, 18, 28, 42; one degree of freedom.
    const long double chiTable = 4 / 12.0L + 4 / 18.0L + 4 / 28.0L + 4 / 42.0L;
    const long double z = (7 - 4 - 1) / std::sqrt(4 / 3.0L + 1 / 3.0L);
    const Case cases[] = {
        {"@FTEST(A1..A3,B1..B3)", Num(0.2L, 1e-6L)},
        {"@TTEST(A1..A3,B1..B3,2)", Num(1 - tPaired / std::sqrt(2 + tPaired * tPaired), 1e-6L)},
        {"@TTEST(A1..A3,B1..B3,2,1)", Num((1 - tPaired / std::sqrt(2 + tPaired * tPaired)) / 2, 1e-6L)},
        {"@TTEST(A1..A3,B1..B3)", Num(pooledP, 1e-6L)},
        {"@TTEST(A1..A3,B1..B3,3)", kErr},
        {"@CHITEST(A1..A3,C1..C3)", Num(std::exp(-chiExpected / 2), 1e-6L)},
        {"@CHITEST(E1..F2)", Num(std::erfc(std::sqrt(chiTable / 2)), 1e-6L)},
        {"@CHITEST(A1..A3,C1..C2)", kErr},
        {"@ZTEST(A1..A3,1,2,2,B1..B3,0,1)", Num(2 * (1 - Phi(z)), 1e-6L)},
        {"@ZTEST(A1..A3,7,2,1)", Num(0.5L, 1e-7L)},
        {"@ZTEST(A1..A3,7,0)", kErr},
        {"@COVAR(A1..A3,B1..B3,1)", Num(1.5L)},
    };
    CheckAll(cases);
}

TEST_P(ValuesDistributions, LongRunsOfEqualValues) {
    // A thousand equal values (and a few others) sort without running out
    // of room for pending parts.
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(CellStoreNumberValue(AddrMake(0, static_cast<uint32_t>(i), 0), 7), 0);
    ASSERT_EQ(CellStoreNumberValue(AddrMake(0, 1000, 0), 1), 0);
    ASSERT_EQ(CellStoreNumberValue(AddrMake(0, 1001, 0), 100), 0);
    const Case cases[] = {
        {"@MEDIAN(A1..A1002)", Num(7)},          {"@PERCENTILE(0,A1..A1002)", Num(1)},
        {"@PERCENTILE(1,A1..A1002)", Num(100)},  {"@PERCENTILE(0.9995,A1..A1002)", Num(7 + (0.9995L * 1001 - 1000) * 93)},
        {"@LARGE(A1..A1002,1)", Num(100)},       {"@SMALL(A1..A1002,2)", Num(7)},
        {"@RANK(7,A1..A1002)", Num(2)},          {"@RANK(7,A1..A1002,1)", Num(2)},
        {"@PRANK(7,A1..A1002)", Num(0)},
    };
    CheckAll(cases);
}

TEST_P(ValuesDistributions, GrandTotalAddsOnlyTheSubtotals) {
    Put("A1", "1");
    Put("A2", "2");
    Put("A3", "@SUBTOTAL(A1..A2)");
    Put("A4", "4");
    Put("A5", "@SUBTOTAL(A4)");
    Put("A6", "@SUM(A1..A5)");
    const Case cases[] = {
        {"@GRANDTOTAL(A1..A6)", Num(7)},
        {"@GRANDTOTAL(A1..A2)", Num(0)},
        {"@SUBTOTAL(A1..A2,10)", Num(13)},
    };
    CheckAll(cases);
}

INSTANTIATE_TEST_SUITE_P(BothEngines, ValuesDistributions, ::testing::Bool(), EngineName);

}  // namespace
