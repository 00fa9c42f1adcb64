// The order-statistic, distribution and test @functions on both numeric
// engines: moments against their sums, order statistics over sorted
// copies, distributions against closed forms (normal by the error
// function, chi-square with one and two degrees of freedom, F and t with
// small degrees of freedom, binomial and Poisson by their sums), the
// inversions, the tests on ranges, and the subtotal and grand-total pair.
#include <cmath>

#include "calc/functions/tests/math_fixture.h"

namespace {

using namespace fntest;

// The tests pair short formula codes with expected answers in tables that RunRows takes. The
// expected side is worked out in long double from hand sums, closed forms and the standard math
// functions, so it does not lean on the functions under test. The fixture supplies ranges shared
// by the tests, and a test that needs more numbers puts them in columns from 2 on, which leaves
// the shared ones unchanged. The last test builds formula cells byte by byte, because its result
// depends on the code stored in a cell as well as on the cell's number.
constexpr long double kPi = 3.14159265358979323846264338327950288L;

// Distribution function of the standard normal, by erfc rather than 1 + erf so that the lower tail
// loses no digits to cancellation. Phi(0) is 0.5 and Phi(-1) about 0.158655.
long double Phi(long double z) { return 0.5L * std::erfc(-z / std::sqrt(2.0L)); }

// The numbers sit in column 0, rows 0 to 7, and column 1, rows 0 to 3. Expected values in the
// tests are derived from exactly these numbers, so changing one here means reworking the rows that
// use it.
class StatFnTest : public FnTest {
protected:
    void SetUp() override {
        FnTest::SetUp();
        // The squared deviations are 9+1+1+1+0+0+4+16 = 32, the figure behind DEVSQ and the sample
        // deviation below.
        data = Column(0, {2, 4, 4, 4, 5, 5, 7, 9});  // mean 5, population deviation 2
        ones = Column(1, {1, 2, 3, 4});
        // The label lies directly beneath the four numbers, so a range one row longer takes it in.
        // The median of that range must stay 2.5.
        cells.SetLabel(At(1, 4), "'label");
        onesWithLabel = cells.Node(At(1, 0), At(1, 4));
    }
    uint32_t data = 0, ones = 0, onesWithLabel = 0;
};

TEST_F(StatFnTest, MomentsAndMeans) {
    // A copy of the fixture's data; the two must be kept equal.
    const long double v[] = {2, 4, 4, 4, 5, 5, 7, 9};
    long double m4 = 0, logSum = 0, inverseSum = 0;
    for (long double x : v) {
        // Fourth powers about the mean 5: 81+1+1+1+0+0+16+256 = 356. The population kurtosis is
        // then 356 / 8 / 2^4 - 3 = -0.21875.
        m4 += std::pow(x - 5, 4);
        logSum += std::log(x);
        inverseSum += 1 / x;
    }
    // The sample deviation divides the 32 by n - 1 = 7, giving about 2.138. The population
    // deviation of 2 would be wrong in the sample formulas that follow.
    const long double n = 8, s = std::sqrt(32 / 7.0L);
    // The bias-corrected excess kurtosis, here 5.840625 - 4.9 = 0.940625. The factor n - 3 makes
    // it undefined for three values; the table expects ERR there for the population form too.
    const long double sampleKurtosis =
        n * (n + 1) / ((n - 1) * (n - 2) * (n - 3)) * m4 / std::pow(s, 4) - 3 * (n - 1) * (n - 1) / ((n - 2) * (n - 3));
    // 42 is the sum of the cubed deviations, -27-1-1-1+0+0+8+64. The population form is 42 / 8 /
    // 2^3 = 0.65625.
    const long double sampleSkewness = n / ((n - 1) * (n - 2)) * 42 / std::pow(s, 3);
    cells.SetSpecial(At(5, 0), kSpecialNa);
    uint32_t naCell = cells.Node(At(5, 0), At(5, 0));
    // Ten cells this test leaves unset, for the behaviour on an empty list: AVEDEV and KURTOSIS
    // are expected to give 0 there, not ERR.
    uint32_t nothing = cells.Node(At(9, 0), At(9, 9));
    // The second number given to Ext is the count of arguments pushed before it, and must be
    // changed along with them. AVEDEV is (3+1+1+1+0+0+2+4) / 8 = 1.5. WEIGHTAVG pairs 1, 2, 3, 4
    // with the weights 2, 4, 4, 4: the products add up to 38, divided by the weights' sum 14 or,
    // with a third argument of 1, by the count 4.
    const Row rows[] = {
        {"DEVSQ", Code().Range(data).Ext(202, 1).End(), Near(32, 1e-18L)},
        {"AVEDEV", Code().Range(data).Ext(190, 1).End(), Near(1.5L, 1e-18L)},
        {"AVEDEV of nothing", Code().Range(nothing).Ext(190, 1).End(), Exact(0)},
        {"GEOMEAN", Code().Range(data).Ext(210, 1).End(), Near(std::exp(logSum / 8), 1e-17L)},
        {"HARMEAN", Code().Range(data).Ext(211, 1).End(), Near(8 / inverseSum, 1e-17L)},
        {"HARMEAN with a negative value", Code().Range(data).Int(-1).Ext(211, 2).End(), kErr},
        {"SEMEAN", Code().Range(data).Ext(262, 1).End(), Near(s / std::sqrt(8.0L), 1e-17L)},
        {"KURTOSIS population", Code().Range(data).Ext(212, 1).End(), Near(-0.21875L, 1e-17L)},
        {"KURTOSIS sample", Code().Range(data).Int(1).Ext(212, 2).End(), Near(sampleKurtosis, 1e-17L)},
        {"KURTOSIS of three values", Code().Range(cells.Node(At(0, 0), At(0, 2))).Ext(212, 1).End(), kErr},
        {"KURTOSIS of no values", Code().Range(nothing).Ext(212, 1).End(), Exact(0)},
        {"KURTOSIS type 2", Code().Range(data).Int(2).Ext(212, 2).End(), kErr},
        {"SKEWNESS population", Code().Range(data).Ext(219, 1).End(), Near(0.65625L, 1e-17L)},
        {"SKEWNESS sample", Code().Range(data).Int(1).Ext(219, 2).End(), Near(sampleSkewness, 1e-17L)},
        {"SKEWNESS of two values", Code().Int(1).Int(2).Ext(219, 2).End(), kErr},
        {"DEVSQ with an NA cell", Code().Range(data).Range(naCell).Ext(202, 2).End(), kNa},
        {"WEIGHTAVG by the sum of weights", Code().Range(ones).Range(cells.Node(At(0, 0), At(0, 3))).Ext(253, 2).End(),
         Near((2 + 8 + 12 + 16) / 14.0L, 1e-18L)},
        {"WEIGHTAVG by the count", Code().Range(ones).Range(cells.Node(At(0, 0), At(0, 3))).Int(1).Ext(253, 3).End(),
         Near(38 / 4.0L, 1e-18L)},
        {"WEIGHTAVG of unequal ranges", Code().Range(ones).Range(data).Ext(253, 2).End(), kErr},
        {"SUBTOTAL", Code().Range(ones).Int(5).Ext(256, 2).End(), Exact(15)},
    };
    RunRows(rows);
}

TEST_F(StatFnTest, OrderStatisticsOverTheSortedNumbers) {
    // Long runs of equal keys are a hard case for partitioning sorts; whatever the order, both
    // middle values are 7.
    std::vector<long double> equal(1000, 7);
    int row = 0;
    for (long double x : equal) cells.SetNumber(At(6, row++), x);
    uint32_t thousand = cells.Node(At(6, 0), At(6, 999));
    // Percentiles interpolate over n - 1 steps: 0.9 of eight values lies at 0.9 * 7 = 6.3, three
    // tenths of the way from 7 to 9, hence 7.6. PRANK divides by the same steps, so 3 among 1 to 4
    // is 2/3, rounded to 0.67 when no places are given. RANK descending puts 4 behind 5, 5, 7 and
    // 9, hence 5; ascending only the 2 is ahead, hence 2, and the tied fours share that rank.
    const Row rows[] = {
        {"MEDIAN of 1..4", Code().Range(ones).Ext(226, 1).End(), Exact(2.5L)},
        {"MEDIAN skips the label", Code().Range(onesWithLabel).Ext(226, 1).End(), Exact(2.5L)},
        {"MEDIAN of one value", Code().Int(3).Ext(226, 1).End(), Exact(3)},
        {"MEDIAN of 1000 equal values", Code().Range(thousand).Ext(226, 1).End(), Exact(7)},
        {"PERCENTILE 0.5", Code().Num(0.5L).Range(ones).Ext(215, 2).End(), Exact(2.5L)},
        {"PERCENTILE 0", Code().Int(0).Range(data).Ext(215, 2).End(), Exact(2)},
        {"PERCENTILE 1", Code().Int(1).Range(data).Ext(215, 2).End(), Exact(9)},
        {"PERCENTILE 0.9", Code().Num(0.9L).Range(data).Ext(215, 2).End(), Near(7 + 0.3L * 2, 1e-18L)},
        {"PERCENTILE 1.5", Code().Num(1.5L).Range(ones).Ext(215, 2).End(), kErr},
        {"PRANK of 3", Code().Int(3).Range(ones).Ext(217, 2).End(), Near(0.67L, 1e-18L)},
        {"PRANK of 2.5 to 3 places", Code().Num(2.5L).Range(ones).Int(3).Ext(217, 3).End(), Exact(0.5L)},
        {"PRANK below", Code().Num(0.5L).Range(ones).Ext(217, 2).End(), Exact(0)},
        {"PRANK above", Code().Int(5).Range(ones).Ext(217, 2).End(), Exact(1)},
        {"PRANK places 101", Code().Int(3).Range(ones).Int(101).Ext(217, 3).End(), kErr},
        {"LARGE 1", Code().Range(data).Int(1).Ext(258, 2).End(), Exact(9)},
        {"SMALL 2", Code().Range(data).Int(2).Ext(264, 2).End(), Exact(4)},
        {"LARGE 0", Code().Range(data).Int(0).Ext(258, 2).End(), kErr},
        {"SMALL beyond the count", Code().Range(data).Int(9).Ext(264, 2).End(), kErr},
        {"RANK descending", Code().Int(4).Range(data).Fn(143, 2).End(), Exact(5)},
        {"RANK ascending", Code().Int(4).Range(data).Int(1).Fn(143, 3).End(), Exact(2)},
        {"RANK of an absent item", Code().Int(3).Range(data).Fn(143, 2).End(), kErr},
        {"RANK order 2", Code().Int(4).Range(data).Int(2).Fn(143, 3).End(), kErr},
        {"RANK of NA", Code().Fn(31, 0).Range(data).Fn(143, 2).End(), kNa},
    };
    RunRows(rows);
}

// Parameters are chosen where a distribution reduces to an elementary formula. Chi-square gives
// erfc(sqrt(x / 2)) with one degree of freedom and exp(-x / 2) with two, F with 2 and 2 gives 1 /
// (1 + x), so 0.25 at 3, and two-tailed t with one gives 1 - 2 atan(t) / pi, so 0.5 at 1. The
// tolerances differ by row: they are wide for tail areas and inverses, and tight where a single
// exact term is expected.
TEST_F(StatFnTest, DistributionsAgainstClosedForms) {
    // The binomial rows count outcomes out of 1024: exactly 3 is 120, at most 3 is 1+10+45+120 =
    // 176, and at least 3 is 1024-56 = 968. CRITBINOM gives 5 because up to 4 successes make
    // 386/1024, still below one half, and up to 5 make 638/1024. The cumulative POISSON row
    // expects 2.7 to count as 2: with mean 3 the terms are 1+3+4.5 = 8.5 times exp(-3).
    const Row rows[] = {
        {"NORMAL(1.96)", Code().Num(1.96L).Ext(213, 1).End(), Near(Phi(1.96L), 1e-7L)},
        {"NORMAL(-1,1,2)", Code().Int(-1).Int(1).Int(2).Ext(213, 3).End(), Near(Phi(-1), 1e-7L)},
        {"NORMAL inverse of 0.975", Code().Num(0.975L).Int(0).Int(1).Int(1).Ext(213, 4).End(),
         Near(1.959963984540054L, 1e-6L)},
        {"NORMAL inverse of 0.5 is the mean", Code().Num(0.5L).Int(3).Int(2).Int(1).Ext(213, 4).End(), Near(3, 1e-7L)},
        {"NORMAL density", Code().Int(1).Int(0).Int(2).Int(2).Ext(213, 4).End(),
         Near(std::exp(-0.125L) / (2 * std::sqrt(2 * kPi)), 1e-11L)},
        {"NORMAL with std 0", Code().Int(1).Int(0).Int(0).Ext(213, 3).End(), kErr},
        {"NORMAL type 3", Code().Int(1).Int(0).Int(1).Int(3).Ext(213, 4).End(), kErr},
        {"CHIDIST(3.84,1)", Code().Num(3.84L).Int(1).Ext(197, 2).End(), Near(std::erfc(std::sqrt(1.92L)), 1e-6L)},
        {"CHIDIST(2,2)", Code().Int(2).Int(2).Ext(197, 2).End(), Near(std::exp(-1.0L), 1e-6L)},
        {"CHIDIST inverse (0.05,1)", Code().Num(0.05L).Int(1).Int(1).Ext(197, 3).End(), Near(3.841458820694124L, 1e-5L)},
        {"CHIDIST inverse of 1", Code().Int(1).Int(3).Int(1).Ext(197, 3).End(), Exact(0)},
        {"CHIDIST inverse of 0", Code().Int(0).Int(3).Int(1).Ext(197, 3).End(), kErr},
        {"CHIDIST with df 0", Code().Int(1).Int(0).Ext(197, 2).End(), kErr},
        {"FDIST(3,2,2)", Code().Int(3).Int(2).Int(2).Ext(207, 3).End(), Near(0.25L, 1e-6L)},
        {"FDIST(0,2,2)", Code().Int(0).Int(2).Int(2).Ext(207, 3).End(), Exact(1)},
        {"FDIST inverse", Code().Num(0.25L).Int(2).Int(2).Int(1).Ext(207, 4).End(), Near(3, 1e-6L)},
        {"TDIST(1,1)", Code().Int(1).Int(1).Ext(221, 2).End(), Near(0.5L, 1e-6L)},
        {"TDIST(2,1) one tail", Code().Int(2).Int(1).Int(0).Int(1).Ext(221, 4).End(),
         Near((1 - 2 * std::atan(2.0L) / kPi) / 2, 1e-6L)},
        // with one degree of freedom the two-tailed probability p lies at tan((1 - p) pi / 2)
        {"TDIST inverse", Code().Num(0.2L).Int(1).Int(1).Ext(221, 3).End(), Near(std::tan(0.4L * kPi), 1e-6L)},
        {"TDIST inverse one tail", Code().Num(0.1L).Int(1).Int(2).Int(1).Ext(221, 4).End(),
         Near(std::tan(0.4L * kPi), 1e-6L)},
        {"TDIST tails 3", Code().Int(1).Int(1).Int(0).Int(3).Ext(221, 4).End(), kErr},
        {"BINOMIAL exactly 3", Code().Int(10).Int(3).Num(0.5L).Ext(196, 3).End(), Near(120 / 1024.0L, 1e-18L)},
        {"BINOMIAL at least 3", Code().Int(10).Int(3).Num(0.5L).Int(2).Ext(196, 4).End(), Near(968 / 1024.0L, 1e-7L)},
        {"BINOMIAL at most 3", Code().Int(10).Int(3).Num(0.5L).Int(1).Ext(196, 4).End(), Near(176 / 1024.0L, 1e-7L)},
        {"BINOMIAL of 0 with p 0", Code().Int(5).Int(0).Int(0).Ext(196, 3).End(), Exact(1)},
        {"BINOMIAL type 3", Code().Int(10).Int(3).Num(0.5L).Int(3).Ext(196, 4).End(), kErr},
        {"BINOMIAL type -1", Code().Int(10).Int(3).Num(0.5L).Int(-1).Ext(196, 4).End(), kErr},
        {"BINOMIAL more successes than trials", Code().Int(3).Int(4).Num(0.5L).Ext(196, 3).End(), kErr},
        {"CRITBINOM", Code().Int(10).Num(0.5L).Num(0.5L).Ext(201, 3).End(), Exact(5)},
        {"CRITBINOM alpha 1", Code().Int(10).Num(0.5L).Int(1).Ext(201, 3).End(), Exact(10)},
        {"POISSON", Code().Int(2).Int(3).Ext(230, 2).End(), Near(4.5L * std::exp(-3.0L), 1e-9L)},
        {"POISSON cumulative", Code().Num(2.7L).Int(3).Int(1).Ext(230, 3).End(),
         Near(8.5L * std::exp(-3.0L), 1e-6L)},
        {"POISSON of mean 0", Code().Int(2).Int(0).Ext(230, 2).End(), kErr},
        {"GAMMAI(1,2)", Code().Int(1).Int(2).Ext(209, 2).End(), Near(1 - std::exp(-2.0L), 1e-6L)},
        {"GAMMAI complement", Code().Int(1).Int(2).Int(1).Ext(209, 3).End(), Near(std::exp(-2.0L), 1e-6L)},
        {"GAMMAI of a 0", Code().Int(0).Int(2).Ext(209, 2).End(), kErr},
    };
    RunRows(rows);
}

TEST_F(StatFnTest, TestsOnRanges) {
    uint32_t x = Column(2, {1, 2, 3, 4});
    uint32_t y = Column(3, {3, 5, 7, 10});
    // E: 1, blank, 3, 4 beside y: the pair with the blank is skipped
    cells.SetNumber(At(4, 0), 1);
    // Row 1 is left unset on purpose; that is the blank which faces the 5 in y.
    cells.SetNumber(At(4, 2), 3);
    cells.SetNumber(At(4, 3), 4);
    uint32_t gap = cells.Node(At(4, 0), At(4, 3));
    // Means 2 and 4, variances 2 and 8. The pooled variance is 5, so t squared is 4 / (5 * (1/2 +
    // 1/2)) = 0.8, the number in the equal-variance row.
    uint32_t small1 = Column(5, {1, 3}), small2 = Column(6, {2, 6});
    // The paired differences are 1, 2, 1, with mean 4/3 and variance 1/3. The standard error is
    // 1/3, so t = 4 with two degrees of freedom, and p = 1 - 4 / sqrt(18).
    uint32_t p1 = Column(7, {1, 3, 5}), p2 = Column(8, {2, 5, 6});
    // Mean 5 against small1's 2, both with variance 2, gives t squared = 9 / 2 and so the 6.5
    // under the root.
    uint32_t small3 = Column(12, {4, 6});  // the variance of small1
    uint32_t five = Column(9, {1, 2, 3, 4, 5});
    // These two must stay in neighbouring columns, because the table below reads them as one
    // block. As a pair, chi-square is 25/15 + 25/15 = 10/3, halved to 10/6 inside the erfc.
    uint32_t observed = Column(10, {10, 20}), expected = Column(11, {15, 15});
    uint32_t table = cells.Node(At(10, 0), At(11, 1));  // rows (10, 15), (20, 15)

    // Raw sums of products and squares about the means, not divided by a count, so that the rows
    // can divide by n or n - 1 themselves. Both lists must have the same length, since one index
    // walks both.
    auto moments = [](std::vector<long double> a, std::vector<long double> b, long double* sxy, long double* sxx,
                      long double* syy) {
        long double ma = 0, mb = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            ma += a[i] / a.size();
            mb += b[i] / b.size();
        }
        *sxy = *sxx = *syy = 0;
        // A second pass, because the deviations need the finished means.
        for (size_t i = 0; i < a.size(); ++i) {
            *sxy += (a[i] - ma) * (b[i] - mb);
            *sxx += (a[i] - ma) * (a[i] - ma);
            *syy += (b[i] - mb) * (b[i] - mb);
        }
    };
    long double sxy, sxx, syy;
    moments({1, 2, 3, 4}, {3, 5, 7, 10}, &sxy, &sxx, &syy);
    // The count cancels out of a correlation, so the undivided sums 11.5, 5 and 26.75 are enough,
    // giving about 0.994.
    const long double correl = sxy / std::sqrt(sxx * syy);
    long double gxy, gxx, gyy;
    // The blank drops its partner too: y loses the 5, and its mean becomes 20/3 instead of 6.25.
    moments({1, 3, 4}, {3, 7, 10}, &gxy, &gxx, &gyy);
    // chi-square of the 2 x 2 table against row x column / total
    const long double total = 60, rows2[2] = {25, 35}, cols2[2] = {30, 30}, obs2[2][2] = {{10, 15}, {20, 15}};
    long double chiTable = 0;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            // Expected counts are 12.5 in the first row and 17.5 in the second. Each cell is off
            // by 2.5, so the sum is about 1.714, with one degree of freedom.
            long double e = rows2[r] * cols2[c] / total;
            chiTable += (obs2[r][c] - e) * (obs2[r][c] - e) / e;
        }
    // Mean 3 of the five values against 2, with a given deviation of 1: z is sqrt(5), about 2.236.
    const long double z5 = (3 - 2) / (1 / std::sqrt(5.0L));
    const Row rows[] = {
        {"CORREL", Code().Range(x).Range(y).Ext(199, 2).End(), Near(correl, 1e-17L)},
        {"CORREL skips a blank pair", Code().Range(gap).Range(y).Ext(199, 2).End(),
         Near(gxy / std::sqrt(gxx * gyy), 1e-17L)},
        {"CORREL of unequal ranges", Code().Range(x).Range(five).Ext(199, 2).End(), kErr},
        {"COVAR population", Code().Range(x).Range(y).Ext(200, 2).End(), Near(sxy / 4, 1e-17L)},
        {"COVAR sample", Code().Range(x).Range(y).Int(1).Ext(200, 3).End(), Near(sxy / 3, 1e-17L)},
        // F = 8 / 2 with 1 and 1 degrees of freedom: p = 2 (1 - 2 atan(sqrt F) / pi)
        {"FTEST", Code().Range(small1).Range(small2).Ext(208, 2).End(),
         Near(2 * (1 - 2 * std::atan(2.0L) / kPi), 1e-6L)},
        // equal variances, df 2: p = 1 - t / sqrt(t^2 + 2)
        {"TTEST equal variances", Code().Range(small1).Range(small2).Ext(222, 2).End(),
         Near(1 - std::sqrt(0.8L) / std::sqrt(2.8L), 1e-6L)},
        // equal sizes and variances: the unequal-variance form is the same test
        {"TTEST equal sizes and variances", Code().Range(small1).Range(small3).Ext(222, 2).End(),
         Near(1 - 3 / std::sqrt(6.5L * 2), 1e-6L)},
        {"TTEST unequal variances", Code().Range(small1).Range(small3).Int(1).Ext(222, 3).End(),
         Near(1 - 3 / std::sqrt(6.5L * 2), 1e-6L)},
        {"TTEST paired", Code().Range(p1).Range(p2).Int(2).Ext(222, 3).End(), Near(1 - 4 / std::sqrt(18.0L), 1e-6L)},
        {"TTEST paired one tail", Code().Range(p1).Range(p2).Int(2).Int(1).Ext(222, 4).End(),
         Near((1 - 4 / std::sqrt(18.0L)) / 2, 1e-6L)},
        {"TTEST tails 0", Code().Range(p1).Range(p2).Int(2).Int(0).Ext(222, 4).End(), kErr},
        {"ZTEST one range", Code().Range(five).Int(2).Int(1).Ext(223, 3).End(), Near(2 * (1 - Phi(z5)), 5e-7L)},
        {"ZTEST one tail", Code().Range(five).Int(2).Int(1).Int(1).Ext(223, 4).End(), Near(1 - Phi(z5), 5e-7L)},
        {"ZTEST two ranges", Code().Range(five).Int(0).Int(1).Int(2).Range(x).Ext(223, 5).End(),
         Near(2 * (1 - Phi(0.5L / std::sqrt(1 / 5.0L + 1 / 4.0L))), 5e-7L)},
        {"ZTEST std 0", Code().Range(five).Int(2).Int(0).Ext(223, 3).End(), kErr},
        {"CHITEST against expected", Code().Range(observed).Range(expected).Ext(198, 2).End(),
         Near(std::erfc(std::sqrt(10 / 6.0L)), 1e-6L)},
        {"CHITEST of a table", Code().Range(table).Ext(198, 1).End(), Near(std::erfc(std::sqrt(chiTable / 2)), 1e-6L)},
        {"CHITEST of one cell", Code().Range(cells.Node(At(10, 0), At(10, 0))).Ext(198, 1).End(), kErr},
        {"CHITEST of a value", Code().Int(3).Ext(198, 1).End(), kErr},
    };
    RunRows(rows);
}

// A formula cell: its stored number and its code.
CellRef FormulaCell(FakeCells& cells, long double value, const Code& code) {
    // The vector starts as zeros, so the header bytes not written below stay 0.
    std::vector<uint8_t> rec(kFormulaRecordBytes + code.size());
    X80ToBytes(X80FromLd(value), rec.data() + kFormulaValueOffset);
    // The code length goes in as two bytes, low byte first: 300 would be stored as 0x2C, 0x01.
    rec[kFormulaLengthOffset] = static_cast<uint8_t>(code.size());
    rec[kFormulaLengthOffset + 1] = static_cast<uint8_t>(code.size() >> 8);
    std::copy(code.data(), code.data() + code.size(), rec.begin() + kFormulaRecordBytes);
    return cells.AddData(kCellTypeFormula, rec.data(), rec.size());
}

// A cell counts when its code holds function 256, wherever in the code it stands. The number added
// is the stored one, and the stored numbers are picked so that a wrong choice of cells shows in
// the total.
TEST_F(StatFnTest, GrandTotalAddsTheSubtotalCellsOnly) {
    cells.SetRef(At(20, 0), FormulaCell(cells, 10, Code().Range(ones).Ext(256, 1).End()));
    cells.SetRef(At(20, 1), FormulaCell(cells, 5, Code().Range(ones).Fn(80, 1).End()));
    // A plain number inside the block, which must not be added; neither must the 5 above, whose
    // code calls function 80.
    cells.SetNumber(At(20, 2), 7);
    // On the second sheet, with the subtotal inside a larger expression. Working the code out
    // would give (1 + 10) * 2 = 22, but the cell stores 20, so the expected 30 = 10 + 20 also
    // proves that nothing is recalculated.
    cells.SetRef(At(20, 0, 1), FormulaCell(cells, 20, Code().Int(1).Range(ones).Ext(256, 2).Int(2).Op(kOpMul).End()));
    uint32_t block = cells.Node(At(20, 0, 0), At(20, 2, 1));
    const Row rows[] = {
        {"GRANDTOTAL across sheets", Code().Range(block).Ext(245, 1).End(), Exact(30)},
        {"GRANDTOTAL of a value", Code().Int(3).Ext(245, 1).End(), kErr},
    };
    RunRows(rows);
}

}  // namespace
