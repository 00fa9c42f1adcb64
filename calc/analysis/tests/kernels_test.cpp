/*
 * Checks the numeric kernels directly on in-memory data, without a worksheet. Matrix and
 * regression results are compared with identities or hand-computable sums, and the bin search with
 * a plain linear count. The fill tests run a series through Series or Dates, which join the
 * produced values into one string, so a wrong value and a wrong length both show up in a single
 * comparison.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calc/analysis/fill.h"
#include "calc/analysis/frequency.h"
#include "calc/analysis/matrix.h"
#include "calc/analysis/regression.h"

namespace {

// Each matrix is given as rows, columns and a third extent. The last two product cases fail for
// different reasons: 3 columns against 2 rows, then matching inner sizes but third extents of 2
// and 1.
TEST(MatrixKernels, ShapeLimits) {
    EXPECT_EQ(MatrixProductShapeCheck(100, 66, 1, 66, 66, 1), kErrMatrixTooLarge);  // 6600 cells
    EXPECT_EQ(MatrixProductShapeCheck(99, 66, 1, 66, 66, 1), kErrOk);              // 6534 cells
    EXPECT_EQ(MatrixProductShapeCheck(2, 3, 1, 2, 2, 1), kErrMatrixShapes);
    EXPECT_EQ(MatrixProductShapeCheck(2, 3, 2, 3, 2, 1), kErrMatrixShapes);
    EXPECT_EQ(MatrixInverseShapeCheck(2, 3), kErrMatrixNotSquare);
    EXPECT_EQ(MatrixInverseShapeCheck(81, 81), kErrMatrixOver80);
    EXPECT_EQ(MatrixInverseShapeCheck(80, 80), kErrOk);
}

TEST(MatrixKernels, EightyByEightyInvertsToTheIdentityProduct) {
    // A diagonally weighted matrix with every entry set: the scaled
    // elimination must bring A * inverse back to the identity.
    const int n = 80;
    std::vector<long double> a(n * n), inv(n * n), prod(n * n);
    // Off-diagonal entries are at most 1/2, so a row's 79 others sum to less than 40 against a
    // diagonal of 80, and an inverse must exist. The matrix is not symmetric (1/3 at row 0, column
    // 1, but 1/2 at row 1, column 0), so mixing up rows and columns would show.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) a[i * n + j] = (i == j) ? n : 1.0L / (1 + i + 2 * j);
    ASSERT_EQ(MatrixInverse(a.data(), n, inv.data()), kErrOk);
    MatrixProduct(a.data(), n, n, inv.data(), n, prod.data());
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) ASSERT_NEAR(static_cast<double>(prod[i * n + j]), i == j ? 1.0 : 0.0, 1e-14);
}

TEST(MatrixKernels, SingularMatrices) {
    const std::vector<std::vector<long double>> cases = {
        {0, 0, 0, 0},               // nothing at all
        {1, 2, 0, 0},               // a zero row
        {1, 0, 2, 0},               // a zero column
        {1, 2, 2, 4},               // dependent rows
        {1, 2, 3, 4, 5, 6, 7, 8, 9},
    };
    for (const auto& m : cases) {
        // The size is inferred from the value count, so a case must have 4 or 9 values. In the 3
        // by 3 case the first and third rows add up to twice the second.
        int n = m.size() == 4 ? 2 : 3;
        std::vector<long double> out(m.size());
        EXPECT_EQ(MatrixInverse(m.data(), n, out.data()), kErrMatrixSingular) << n << " " << static_cast<double>(m[0]);
    }
}

TEST(RegressionKernel, ExactLineAndForcedZero) {
    // The points lie exactly on y = 2x + 1, and four observations less two coefficients leave 2
    // degrees of freedom.
    const long double x[] = {1, 2, 3, 4};
    const long double y[] = {3, 5, 7, 9};
    RegressionResult r;
    ASSERT_EQ(RegressionCompute(x, y, 4, 1, true, &r), kErrOk);
    EXPECT_NEAR(static_cast<double>(r.constant), 1, 1e-15);
    EXPECT_NEAR(static_cast<double>(r.coef[0]), 2, 1e-15);
    EXPECT_NEAR(static_cast<double>(r.r2), 1, 1e-15);
    EXPECT_EQ(r.df, 2);
    // Through the origin: slope = Sxy / Sxx, and R squared still measures
    // against the mean.
    ASSERT_EQ(RegressionCompute(x, y, 4, 1, false, &r), kErrOk);
    // Sxy is 70 and Sxx is 1 + 4 + 9 + 16 = 30, a slope of about 2.33.
    double slope = (3 + 10 + 21 + 36) / 30.0;
    EXPECT_EQ(r.constant, 0);
    EXPECT_NEAR(static_cast<double>(r.coef[0]), slope, 1e-15);
    double sse = 0;
    for (int i = 0; i < 4; ++i) sse += std::pow(static_cast<double>(y[i]) - slope * static_cast<double>(x[i]), 2);
    // The 20 is SST: y has mean 6, and its squared deviations are 9, 1, 1 and 9.
    EXPECT_NEAR(static_cast<double>(r.r2), 1 - sse / 20, 1e-14);
    // Two points with an intercept leave 2 - 1 - 1 = 0 degrees of freedom; without it one remains
    // and the fit succeeds.
    EXPECT_EQ(RegressionCompute(x, y, 2, 1, true, &r), kErrNoDegreesOfFreedom);
    EXPECT_EQ(RegressionCompute(x, y, 2, 1, false, &r), kErrOk);
}

TEST(FrequencySearch, PositionsAgainstALinearCount) {
    for (int n = 1; n <= 40; ++n) {
        // Doubling keeps half values exact in integers and covers values below, on, between and
        // above the bins.
        for (int twice = -1; twice <= 2 * n + 2; ++twice) {
            // Bins 1..n (times two); value twice / 2.
            struct Ctx {
                int value2;
            } ctx{twice};
            // The callback answers the sign of bin m against the value. The expected position is
            // the first bin not below the value: 1.5 and 2 both give 2, and anything above n gives
            // n + 1.
            int pos = FrequencyBinPosition(
                n, [](void* c, int m) { int v = static_cast<Ctx*>(c)->value2; return (2 * m > v) - (2 * m < v); }, &ctx);
            int expected = 1;
            while (expected <= n && 2 * expected < twice) ++expected;
            ASSERT_EQ(pos, expected) << "n=" << n << " value=" << twice / 2.0;
        }
    }
}

// Serial of a date in the 1900 system (year, month, day).
long double Serial(int year, int month, int day) {
    DateParts d;
    // DateParts counts years from 1900, so 2001 is stored as 101.
    d.year = year - 1900;
    d.month = month;
    d.day = day;
    int32_t s = 0;
    EXPECT_TRUE(DateSerialOf(d, &s));
    return s;
}

// The cell limit is tested before the next value is requested; without it a step of 0 would never
// end. Ten significant digits hide the rounding of fractions such as 13/24.
std::string Series(long double start, long double step, long double stop, uint16_t unit, int cells) {
    FillSeries s;
    FillSeriesBegin(&s, start, step, stop, unit);
    std::string out;
    long double v;
    for (int k = 0; k < cells && FillSeriesNext(&s, &v); ++k) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%s%.10Lg", k ? "|" : "", v);
        out += buf;
    }
    return out;
}

// The default stop of 80000 lies beyond the serials of 2099, so it does not cut off a rising
// series. Converting to an integer drops any time of day before the date is split.
std::string Dates(long double start, long double step, uint16_t unit, int cells, long double stop = 80000) {
    FillSeries s;
    FillSeriesBegin(&s, start, step, stop, unit);
    std::string out;
    long double v;
    for (int k = 0; k < cells && FillSeriesNext(&s, &v); ++k) {
        DateParts d;
        EXPECT_TRUE(DateSplit(static_cast<int32_t>(v), &d));
        char buf[40];
        std::snprintf(buf, sizeof buf, "%s%d-%02d-%02d", k ? "|" : "", 1900 + d.year, d.month, d.day);
        out += buf;
    }
    return out;
}

TEST(FillSeries, ArithmeticSteps) {
    struct Case {
        long double start, step, stop;
        uint16_t unit;
        const char* expected;
    };
    // The stop bounds the series in the direction of the step: 10, 7, 4, 1 ends because -2 would
    // pass 0. An hour is 1/24 of a day and 30 minutes are 1/48, hence the fractions.
    const Case cases[] = {
        {1, 2, 8, kFillPlain, "1|3|5|7"},
        {10, -3, 0, kFillPlain, "10|7|4|1"},
        {4, 0, 0, kFillPlain, "4|4|4|4|4|4"},      // a step of 0 fills the range
        {1, 1, 3, kFillPlain, "1|2|3"},            // the stop itself is written
        {100, 2, 101, kFillWeeks, "100"},
        {100, 1, 200, kFillWeeks, "100|107|114|121|128|135"},
        {0.5, 1, 1, kFillHours, "0.5|0.5416666667|0.5833333333|0.625|0.6666666667|0.7083333333"},
        {0, 30, 1, kFillMinutes, "0|0.02083333333|0.04166666667|0.0625|0.08333333333|0.1041666667"},
    };
    for (const Case& c : cases) EXPECT_EQ(Series(c.start, c.step, c.stop, c.unit, 6), c.expected);
}

TEST(FillSeries, CalendarStepsAcrossMonthEnds) {
    // March returns to the 31st after February's 28th, so the day comes from the start date and
    // not from the previous, shortened one.
    EXPECT_EQ(Dates(Serial(2001, 1, 31), 1, kFillMonths, 5), "2001-01-31|2001-02-28|2001-03-31|2001-04-30|2001-05-31");
    EXPECT_EQ(Dates(Serial(2000, 1, 31), 1, kFillMonths, 3), "2000-01-31|2000-02-29|2000-03-31");
    EXPECT_EQ(Dates(Serial(1999, 12, 30), 1, kFillQuarters, 4), "1999-12-30|2000-03-30|2000-06-30|2000-09-30");
    EXPECT_EQ(Dates(Serial(2000, 3, 31), -1, kFillMonths, 4, 0), "2000-03-31|2000-02-29|2000-01-31|1999-12-31");
    EXPECT_EQ(Dates(Serial(2000, 2, 29), 1, kFillYears, 3), "2000-02-29|2001-02-28|2002-02-28");
    // Fourteen months carry over the year end: May 2001 plus 12 is May 2002, plus 2 is July.
    EXPECT_EQ(Dates(Serial(2001, 5, 15), 14, kFillMonths, 2), "2001-05-15|2002-07-15");
    // A month step of 2.7 is rounded to 3.
    EXPECT_EQ(Dates(Serial(2001, 1, 10), 2.7L, kFillMonths, 2), "2001-01-10|2001-04-10");
    // The year 2099 is the last: a yearly fill stops after it.
    EXPECT_EQ(Dates(Serial(2097, 6, 1), 1, kFillYears, 6), "2097-06-01|2098-06-01|2099-06-01");
    // The time of day rides along.
    EXPECT_EQ(Series(Serial(2001, 1, 31) + 0.25L, 1, 80000, kFillMonths, 2), "36922.25|36950.25");
}

}  // namespace
