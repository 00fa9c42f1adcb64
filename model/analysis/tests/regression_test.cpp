/*
 * Checks the regression command and the @REGRESSION function against fits computed separately in
 * the test. PutData lays the X columns out from A1 with Y right after them, RegressionSet stores
 * the ranges and can run at once, and Num reads the statistics back from fixed places in the
 * output block. LeastSquares supplies the expected coefficients and residual sum. The remaining
 * tests cover refused ranges, single statistics asked for by number, and undo. Data must be in the
 * cells before a command runs or a formula is recalculated.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/analysis/regressioncmd.h"
#include "model/analysis/tests/analysis_fixture.h"

namespace analysis_test {
namespace {

// Least squares by modified Gram-Schmidt on the design matrix itself: a
// different road from the normal equations the program takes.
struct Fit {
    std::vector<double> beta;  // constant first when an intercept is fitted
    // Sum of squared residuals, y minus the fitted value.
    double sse = 0;
};
// Needs at least one row, rows of equal width and linearly independent columns: a dependent column
// would leave a zero norm to divide by.
Fit LeastSquares(const std::vector<std::vector<double>>& x, const std::vector<double>& y, bool intercept) {
    size_t n = y.size(), p = x[0].size() + (intercept ? 1 : 0);
    // q is held column by column, q[j][i] being column j at observation i, the other way round
    // from x.
    std::vector<std::vector<double>> q(p, std::vector<double>(n));
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < p; ++j) q[j][i] = intercept ? (j == 0 ? 1 : x[i][j - 1]) : x[i][j];
    std::vector<std::vector<double>> r(p, std::vector<double>(p, 0));
    for (size_t j = 0; j < p; ++j) {
        for (size_t k = 0; k < j; ++k) {
            double d = 0;
            // The product is taken with column j as already reduced by the earlier columns, which
            // is what makes this the modified form and limits the build-up of rounding errors.
            for (size_t i = 0; i < n; ++i) d += q[k][i] * q[j][i];
            r[k][j] = d;
            for (size_t i = 0; i < n; ++i) q[j][i] -= d * q[k][i];
        }
        double norm = 0;
        for (size_t i = 0; i < n; ++i) norm += q[j][i] * q[j][i];
        r[j][j] = std::sqrt(norm);
        for (size_t i = 0; i < n; ++i) q[j][i] /= r[j][j];
    }
    std::vector<double> qty(p, 0);
    for (size_t j = 0; j < p; ++j)
        for (size_t i = 0; i < n; ++i) qty[j] += q[j][i] * y[i];
    Fit f;
    f.beta.assign(p, 0);
    // Back substitution goes from the last coefficient to the first, since each needs the later
    // ones. The test j-- > 0 lets an unsigned index count down through 0 without wrapping round.
    for (size_t j = p; j-- > 0;) {
        double s = qty[j];
        for (size_t k = j + 1; k < p; ++k) s -= r[j][k] * f.beta[k];
        f.beta[j] = s / r[j][j];
    }
    for (size_t i = 0; i < n; ++i) {
        double fitted = 0;
        // The fitted values come from x again because q no longer holds the original columns.
        for (size_t j = 0; j < p; ++j) fitted += (intercept ? (j == 0 ? 1 : x[i][j - 1]) : x[i][j]) * f.beta[j];
        f.sse += (y[i] - fitted) * (y[i] - fitted);
    }
    return f;
}

class RegressionTest : public AnalysisTest {
protected:
    void SetUp() override {
        // The base setup goes first; clearing afterwards makes each test start without kept
        // regression ranges.
        AnalysisTest::SetUp();
        RegressionSettingsClear();
    }
    // X in A1.., Y in the column after X.
    void PutData(const std::vector<std::vector<double>>& x, const std::vector<double>& y) {
        for (size_t i = 0; i < y.size(); ++i) {
            for (size_t j = 0; j < x[i].size(); ++j)
                ASSERT_EQ(CellStoreNumberValue(AddrMake(static_cast<uint32_t>(j), static_cast<uint32_t>(i), 0), x[i][j]), 0);
            ASSERT_EQ(CellStoreNumberValue(AddrMake(static_cast<uint32_t>(x[i].size()), static_cast<uint32_t>(i), 0), y[i]), 0);
        }
    }
    static double Num(CellAddr a) {
        // If the cell holds no number the expectation fails and -999 is returned, so the test
        // carries on with a value that stands out.
        long double v = -999;
        EXPECT_TRUE(CellNumberAt(a, &v));
        return static_cast<double>(v);
    }
};

TEST_F(RegressionTest, CommandAgreesWithAnIndependentLeastSquaresFit) {
    const std::vector<std::vector<double>> x = {{1, 7}, {2, 3}, {3, 8}, {4, 1}, {5, 9}, {6, 4}, {7, 4}, {8, 2}};
    const std::vector<double> y = {12.1, 9.8, 17.2, 9.1, 21.5, 15.0, 16.8, 15.9};
    for (bool intercept : {true, false}) {
        SCOPED_TRACE(intercept ? "intercept" : "through the origin");
        Reset();
        PutData(x, y);
        RangeRecord rx = R("A1..B8"), ry = R("C1..C8"), out = R("E1");
        // The fourth argument is 1 for a line through the origin and 0 for a fitted constant; the
        // final true runs the command at once.
        ASSERT_EQ(RegressionSet(&rx, &ry, &out, intercept ? 0 : 1, true), 0);
        Fit f = LeastSquares(x, y, intercept);
        int c = intercept ? 1 : 0;
        // Eight observations less two X columns leave 6 degrees of freedom through the origin, and
        // 5 when a constant is fitted as well.
        int df = 8 - 2 - c;
        double mean = 0, sst = 0;
        for (double v : y) mean += v / 8;
        // The total is taken about the mean in both passes, so R squared through the origin is
        // expected on that same basis.
        for (double v : y) sst += (v - mean) * (v - mean);
        EXPECT_NEAR(Num(CellAt("H2")), intercept ? f.beta[0] : 0.0, 1e-9);
        EXPECT_NEAR(Num(CellAt("H3")), std::sqrt(f.sse / df), 1e-9);
        EXPECT_NEAR(Num(CellAt("H4")), 1 - f.sse / sst, 1e-9);
        EXPECT_EQ(Num(CellAt("H5")), 8);
        EXPECT_EQ(Num(CellAt("H6")), df);
        // Coefficients start in the third column of the block. The offset c steps over the
        // constant, which comes first in beta when it is fitted.
        EXPECT_NEAR(Num(CellAt("G8")), f.beta[c], 1e-9);
        EXPECT_NEAR(Num(CellAt("H8")), f.beta[c + 1], 1e-9);
        EXPECT_GT(Num(CellAt("G9")), 0);
        // The labels are left-aligned text.
        for (const char* label : {"F1", "E2", "E3", "E4", "E5", "E6", "E8", "E9"}) EXPECT_EQ(LabelPrefixAt(CellAt(label)), '\'') << label;
    }
}

TEST_F(RegressionTest, StandardErrorsOfASimpleLine) {
    // y = 1 + 2x with alternating residuals: the textbook formulas give the
    // standard error of the slope s / sqrt(Sxx).
    const std::vector<std::vector<double>> x = {{1}, {2}, {3}, {4}, {5}, {6}};
    const std::vector<double> y = {3.5, 4.5, 7.5, 8.5, 11.5, 12.5};
    PutData(x, y);
    // A block four columns wide and nine rows high is just enough for one X column: the standard
    // error lands on row 9.
    RangeRecord rx = R("A1..A6"), ry = R("B1..B6"), out = R("D1..G9");
    ASSERT_EQ(RegressionSet(&rx, &ry, &out, 0, true), 0);
    // For x = 1 to 6 the mean is 3.5, and the squared deviations add up to 2 * (6.25 + 2.25 +
    // 0.25) = 17.5.
    double mx = 3.5, sxx = 17.5, sxy = 0, my = 0;
    for (double v : y) my += v / 6;
    for (int i = 0; i < 6; ++i) sxy += (x[i][0] - mx) * (y[i] - my);
    double slope = sxy / sxx, icpt = my - slope * mx, sse = 0;
    for (int i = 0; i < 6; ++i) sse += std::pow(y[i] - icpt - slope * x[i][0], 2);
    // Six points less a slope and a constant leave 4 degrees of freedom.
    double s = std::sqrt(sse / 4);
    EXPECT_NEAR(Num(CellAt("F8")), slope, 1e-12);
    EXPECT_NEAR(Num(CellAt("G2")), icpt, 1e-12);
    EXPECT_NEAR(Num(CellAt("F9")), s / std::sqrt(sxx), 1e-12);
}

TEST_F(RegressionTest, ChecksOfTheCommand) {
    struct Case {
        const char* name;
        const char* x;
        const char* y;
        const char* out;
        int interceptZero;
        ErrCode expected;
    };
    // Three rows and two X columns give 3 - 2 - 1 = 0 degrees of freedom with a constant, and 1
    // without. A single output cell marks the corner of the block, while a larger range also
    // limits it. Nine rows from E8185 would reach row 8193, past the bottom of the sheet.
    const Case cases[] = {
        {"n = k + 1 leaves no degrees of freedom", "A1..B3", "C1..C3", "E1", 0, kErrNoDegreesOfFreedom},
        {"through the origin it leaves one", "A1..B3", "C1..C3", "E1", 1, kErrOk},
        {"identical columns are singular", "A1..A4,A1", "C1..C4", "E1", 0, kErrMatrixSingular},
        {"three output columns are too few", "A1..B4", "C1..C4", "E1..G12", 0, kErrOutputRange},
        {"Y shorter than X", "A1..B4", "C1..C3", "E1", 0, kErrRegressionY},
        {"Y two columns wide", "A1..A4", "B1..C4", "E1", 0, kErrRegressionY},
        {"X on two sheets", "A:A1..B:B4", "C1..C4", "E1", 0, kErrRegressionX},
        {"X holding a label", "A1..B5", "C1..C5", "E1", 0, kErrRegressionX},
        {"no room at the bottom", "A1..B4", "C1..C4", "E8185", 0, kErrOutputNoFit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        PutData({{1, 2}, {2, 1}, {3, 5}, {4, 3}}, {1, 2, 4, 3});
        Enter("A5", "'text");
        RangeRecord rx = R(c.x), ry = R(c.y), out = R(c.out);
        // The odd text in the table serves as a mark for this case; the range really used is set
        // below, once B repeats the 1 to 4 of column A.
        if (std::string(c.x) == "A1..A4,A1") {
            // Two identical columns: copy A into B.
            for (int i = 0; i < 4; ++i) ASSERT_EQ(CellStoreNumberValue(AddrMake(1, i, 0), i + 1), 0);
            rx = R("A1..B4");
        }
        // Storing the ranges succeeds even for the bad cases; the checks are made by
        // RegressionRun.
        ASSERT_EQ(RegressionSet(&rx, &ry, &out, c.interceptZero, false), 0);
        EXPECT_EQ(RegressionRun(), c.expected);
    }
}

TEST_F(RegressionTest, AtFunctionAnswersOneStatistic) {
    PutData({{1, 7}, {2, 3}, {3, 8}, {4, 1}, {5, 9}}, {12.1, 9.8, 17.2, 9.1, 21.5});
    Fit f = LeastSquares({{1, 7}, {2, 3}, {3, 8}, {4, 1}, {5, 9}}, {12.1, 9.8, 17.2, 9.1, 21.5}, true);
    struct Case {
        const char* formula;
        double expected;  // NaN: ERR
    };
    const double err = std::nan("");
    // The third argument picks the statistic: 1 is the constant, 4 the count, 5 the degrees of
    // freedom, and 101 onwards the coefficients. The optional fourth argument works the opposite
    // way to RegressionSet: here 0 forces the line through the origin, so 5 - 2 = 3 degrees of
    // freedom remain.
    const Case cases[] = {
        {"@REGRESSION(A1..B5,C1..C5,1)", f.beta[0]},
        {"@REGRESSION(A1..B5,C1..C5,101)", f.beta[1]},
        {"@REGRESSION(A1..B5,C1..C5,102)", f.beta[2]},
        {"@REGRESSION(A1..B5,C1..C5,103)", err},   // a variable beyond k
        {"@REGRESSION(A1..B5,C1..C5,203)", err},
        {"@REGRESSION(A1..B5,C1..C5,4)", 5},
        {"@REGRESSION(A1..B5,C1..C5,5)", 2},
        {"@REGRESSION(A1..B5,C1..C5,1,0)", 0},
        {"@REGRESSION(A1..B5,C1..C5,5,0)", 3},
        {"@REGRESSION(A1..B5,C1..C5,1,2)", err},   // compute must be 0 or 1
        {"@REGRESSION(A1..B5,C1..C5,6)", err},
        {"@REGRESSION(A1..B5,C1..C5,176)", err},
        {"@REGRESSION(A1..B5,C1..C4,1)", err},     // Y shape
        // The count needs no degrees of freedom; the rest do.
        {"@REGRESSION(A1..B3,C1..C3,4)", 3},
        {"@REGRESSION(A1..B3,C1..C3,5)", err},
        {"@REGRESSION(A1..B3,C1..C3,1)", err},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        Enter("Z1", c.formula);
        RecalcIfNeeded(true);
        // NaN compares unequal even to itself, so it has to be recognised with isnan before any
        // numeric comparison.
        if (std::isnan(c.expected)) {
            EXPECT_EQ(Show("Z1"), "ERR");
        } else {
            EXPECT_NEAR(Num(CellAt("Z1")), c.expected, 1e-9);
        }
    }
    // A singular system still has its count and its degrees of freedom.
    for (int i = 0; i < 5; ++i) ASSERT_EQ(CellStoreNumberValue(AddrMake(1, i, 0), 2 * (i + 1)), 0);
    Enter("Z2", "@REGRESSION(A1..B5,C1..C5,4)");
    Enter("Z3", "@REGRESSION(A1..B5,C1..C5,5)");
    Enter("Z4", "@REGRESSION(A1..B5,C1..C5,101)");
    RecalcIfNeeded(true);
    EXPECT_EQ(Show("Z2"), "5");
    EXPECT_EQ(Show("Z3"), "2");
    EXPECT_EQ(Show("Z4"), "ERR");
}

TEST_F(RegressionTest, UndoTakesTheBlockAway) {
    PutData({{1}, {2}, {3}, {4}}, {2, 4, 5, 8});
    RangeRecord rx = R("A1..A4"), ry = R("B1..B4"), out = R("D1");
    ASSERT_EQ(RegressionSet(&rx, &ry, &out, 0, false), 0);
    ASSERT_EQ(Command([] { return RegressionRun(); }), 0);
    EXPECT_NE(Show("G2"), "");
    ASSERT_EQ(UndoCommand(), 0);
    // The cells are samples from the whole block, from its heading to the standard error on row 9,
    // so a partial undo would show.
    for (const char* cell : {"E1", "D2", "G2", "G6", "F8", "F9"}) EXPECT_EQ(Show(cell), "") << cell;
}

}  // namespace
}  // namespace analysis_test
