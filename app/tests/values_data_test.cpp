// The numbers the data commands write, on both numeric engines: regression
// against a least-squares fit the test solves on its own (by orthogonal
// decomposition, not by the normal equations the program inverts),
// inverses and products of matrices against hand-computed ones, and
// frequency counts against counting in the test, and what-if tables of
// loan payments against the closed form.
#include <cmath>
#include <string>
#include <vector>

#include "app/tests/values_fixture.h"
#include "model/analysis/frequencycmd.h"
#include "model/analysis/matrixcmd.h"
#include "model/analysis/regressioncmd.h"
#include "model/analysis/whatif.h"

namespace {

using namespace values;
using Matrix = std::vector<std::vector<long double>>;

class ValuesData : public ValuesTest {
protected:
    static RangeRecord R(const char* text) {
        const char* p = text;
        RangeRecord r;
        RangeParseText(&p, 0, &r, -1);
        return r;
    }
    static void Block(const char* topLeft, const Matrix& m) {
        CellAddr a = testsupport::CellAt(topLeft);
        for (size_t i = 0; i < m.size(); ++i)
            for (size_t j = 0; j < m[i].size(); ++j)
                ASSERT_EQ(CellStoreNumberValue(AddrMake(AddrColumn(a) + static_cast<uint32_t>(j),
                                                        AddrRow(a) + static_cast<uint32_t>(i), AddrSheet(a)),
                                               m[i][j]),
                          0);
    }
    static long double At(const char* topLeft, int row, int col) {
        CellAddr a = testsupport::CellAt(topLeft);
        long double v = -999;
        EXPECT_TRUE(CellNumberAt(AddrMake(AddrColumn(a) + col, AddrRow(a) + row, AddrSheet(a)), &v));
        return v;
    }
    static long double Number(const char* formula) {
        std::string got = Eval(formula);
        EXPECT_EQ(got.rfind("n:", 0), 0u) << formula << " gave " << got;
        return got.rfind("n:", 0) == 0 ? std::strtold(got.c_str() + 2, nullptr) : -999;
    }
};

// A least-squares fit by modified Gram-Schmidt on the design matrix: the
// coefficients from R b = Qᵀy, the diagonal of (XᵀX)⁻¹ = R⁻¹R⁻ᵀ from R alone.
struct Fit {
    std::vector<long double> beta, inverseDiagonal;
    long double sse = 0;
};
Fit LeastSquares(const Matrix& x, const std::vector<long double>& y, bool intercept) {
    const size_t n = y.size(), p = x[0].size() + (intercept ? 1 : 0);
    Matrix q(p, std::vector<long double>(n));
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < p; ++j) q[j][i] = intercept ? (j == 0 ? 1 : x[i][j - 1]) : x[i][j];
    Matrix r(p, std::vector<long double>(p, 0));
    for (size_t j = 0; j < p; ++j) {
        for (size_t k = 0; k < j; ++k) {
            long double d = 0;
            for (size_t i = 0; i < n; ++i) d += q[k][i] * q[j][i];
            r[k][j] = d;
            for (size_t i = 0; i < n; ++i) q[j][i] -= d * q[k][i];
        }
        long double norm = 0;
        for (size_t i = 0; i < n; ++i) norm += q[j][i] * q[j][i];
        r[j][j] = std::sqrt(norm);
        for (size_t i = 0; i < n; ++i) q[j][i] /= r[j][j];
    }
    Fit f;
    std::vector<long double> qty(p, 0);
    for (size_t j = 0; j < p; ++j)
        for (size_t i = 0; i < n; ++i) qty[j] += q[j][i] * y[i];
    f.beta.assign(p, 0);
    for (size_t j = p; j-- > 0;) {
        long double s = qty[j];
        for (size_t k = j + 1; k < p; ++k) s -= r[j][k] * f.beta[k];
        f.beta[j] = s / r[j][j];
    }
    // R⁻¹ column by column (upper triangular), then the row sums of squares.
    Matrix ri(p, std::vector<long double>(p, 0));
    for (size_t j = 0; j < p; ++j) {
        ri[j][j] = 1 / r[j][j];
        for (size_t i = j; i-- > 0;) {
            long double s = 0;
            for (size_t k = i + 1; k <= j; ++k) s += r[i][k] * ri[k][j];
            ri[i][j] = -s / r[i][i];
        }
    }
    f.inverseDiagonal.assign(p, 0);
    for (size_t i = 0; i < p; ++i)
        for (size_t j = 0; j < p; ++j) f.inverseDiagonal[i] += ri[i][j] * ri[i][j];
    for (size_t i = 0; i < n; ++i) {
        long double fitted = 0;
        for (size_t j = 0; j < p; ++j) fitted += f.beta[j] * (intercept ? (j == 0 ? 1 : x[i][j - 1]) : x[i][j]);
        f.sse += (y[i] - fitted) * (y[i] - fitted);
    }
    return f;
}

TEST_P(ValuesData, RegressionAgreesWithAnOrthogonalFit) {
    // Three variables of different scales over ten observations.
    const Matrix x = {{1, 20, 0.5}, {2, 18, 0.1}, {3, 25, 0.9}, {4, 11, 0.3}, {5, 30, 0.7},
                      {6, 16, 0.2}, {7, 21, 0.8}, {8, 9, 0.4},  {9, 27, 0.6}, {10, 14, 0.05}};
    const std::vector<long double> y = {31.2, 27.9, 41.0, 22.4, 50.3, 30.1, 44.8, 25.5, 52.0, 31.7};
    Block("A1", x);
    for (size_t i = 0; i < y.size(); ++i) Block(("D" + std::to_string(i + 1)).c_str(), {{y[i]}});
    long double mean = 0, sst = 0;
    for (long double v : y) mean += v / 10;
    for (long double v : y) sst += (v - mean) * (v - mean);
    for (bool intercept : {true, false}) {
        SCOPED_TRACE(intercept ? "with a constant" : "through the origin");
        const Fit f = LeastSquares(x, y, intercept);
        const int c = intercept ? 1 : 0, df = 10 - 3 - c;
        const long double s = std::sqrt(f.sse / df);
        const std::string tail = intercept ? ")" : ",0)";
        auto stat = [&](int code) { return Number(("@REGRESSION(A1..C10,D1..D10," + std::to_string(code) + tail).c_str()); };
        EXPECT_NEAR(static_cast<double>(stat(1)), intercept ? static_cast<double>(f.beta[0]) : 0.0, 1e-10);
        EXPECT_NEAR(static_cast<double>(stat(2)), static_cast<double>(s), 1e-10);
        // Through the origin R² still measures the squares about the mean.
        EXPECT_NEAR(static_cast<double>(stat(3)), static_cast<double>(1 - f.sse / sst), 1e-12);
        EXPECT_EQ(stat(4), 10);
        EXPECT_EQ(stat(5), df);
        for (int v = 0; v < 3; ++v) {
            EXPECT_NEAR(static_cast<double>(stat(101 + v)), static_cast<double>(f.beta[c + v]), 1e-9) << v;
            EXPECT_NEAR(static_cast<double>(stat(201 + v)),
                        static_cast<double>(std::sqrt(f.inverseDiagonal[c + v]) * s), 1e-9)
                << v;
        }
        // The command writes the same numbers into its block.
        RangeRecord rx = R("A1..C10"), ry = R("D1..D10"), out = R("F1");
        ASSERT_EQ(RegressionSet(&rx, &ry, &out, intercept ? 0 : 1, true), 0);
        EXPECT_NEAR(static_cast<double>(At("I2", 0, 0)), intercept ? static_cast<double>(f.beta[0]) : 0.0, 1e-10);
        EXPECT_NEAR(static_cast<double>(At("I4", 0, 0)), static_cast<double>(1 - f.sse / sst), 1e-12);
        for (int v = 0; v < 3; ++v) {
            EXPECT_NEAR(static_cast<double>(At("H8", 0, v)), static_cast<double>(f.beta[c + v]), 1e-9);
            EXPECT_NEAR(static_cast<double>(At("H9", 0, v)),
                        static_cast<double>(std::sqrt(f.inverseDiagonal[c + v]) * s), 1e-9);
        }
    }
}

TEST_P(ValuesData, CollinearVariablesHaveNoFit) {
    // The third column is the sum of the first two.
    const Matrix x = {{1, 4, 5}, {2, 3, 5}, {3, 8, 11}, {4, 1, 5}, {5, 9, 14}, {6, 2, 8}};
    Block("A1", x);
    Block("D1", {{3}, {4}, {9}, {2}, {12}, {5}});
    const Case cases[] = {
        {"@REGRESSION(A1..C6,D1..D6,101)", kErr},
        {"@REGRESSION(A1..C6,D1..D6,3)", kErr},
        {"@REGRESSION(A1..C6,D1..D6,4)", Num(6)},   // the count needs no fit
        {"@REGRESSION(A1..B6,D1..D6,4)", Num(6)},
    };
    CheckAll(cases);
    RangeRecord rx = R("A1..C6"), ry = R("D1..D6"), out = R("F1");
    EXPECT_EQ(RegressionSet(&rx, &ry, &out, 0, true), kErrMatrixSingular);
}

TEST_P(ValuesData, InversesAgainstHandComputedOnes) {
    struct Case {
        const char* name;
        Matrix m, inverse;
        long double tolerance;
    };
    const Case cases[] = {
        // A leading zero needs a row exchange.
        {"row exchange", {{0, 2, 1}, {1, 0, 0}, {0, 1, 1}}, {{0, 1, 0}, {1, 0, -1}, {-1, 0, 2}}, 1e-15L},
        {"negative entries", {{4, -2}, {-3, 1}}, {{-0.5L, -1}, {-1.5L, -2}}, 1e-15L},
        // Close to singular: the inverse of the 4 x 4 Hilbert matrix has
        // whole entries up to 6480.
        {"Hilbert",
         {{1, 1 / 2.0L, 1 / 3.0L, 1 / 4.0L},
          {1 / 2.0L, 1 / 3.0L, 1 / 4.0L, 1 / 5.0L},
          {1 / 3.0L, 1 / 4.0L, 1 / 5.0L, 1 / 6.0L},
          {1 / 4.0L, 1 / 5.0L, 1 / 6.0L, 1 / 7.0L}},
         {{16, -120, 240, -140}, {-120, 1200, -2700, 1680}, {240, -2700, 6480, -4200}, {-140, 1680, -4200, 2800}},
         1e-8L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.m.size());
        Block("A20", c.m);
        std::string range = std::string("A20..") + static_cast<char>('A' + n - 1) + std::to_string(19 + n);
        ASSERT_EQ(MatrixInvert(R(range.c_str()), R("G20")), 0);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                long double want = c.inverse[i][j];
                EXPECT_NEAR(static_cast<double>(At("G20", i, j)), static_cast<double>(want),
                            static_cast<double>(c.tolerance * std::max<long double>(1, std::fabs(want))))
                    << i << "," << j;
            }
    }
    // A matrix one step from singular is refused and the output left empty.
    Block("A30", {{1, 2}, {2, 4}});
    EXPECT_EQ(MatrixInvert(R("A30..B31"), R("G30")), kErrMatrixSingular);
    EXPECT_EQ(ValueAt("G30"), "");
}

TEST_P(ValuesData, ProductsAgainstHandComputedOnes) {
    Block("A1", {{1, 2, 3}, {4, 5, 6}});
    Block("A5", {{7, 8}, {9, 10}, {11, 12}});
    ASSERT_EQ(MatrixMultiply(R("A1..C2"), R("A5..B7"), R("E1")), 0);
    const long double want[2][2] = {{58, 64}, {139, 154}};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) EXPECT_EQ(At("E1", i, j), want[i][j]) << i << "," << j;
    // Fractions that are not exact in binary still sum as the engines do.
    Block("A10", {{0.1L, 0.2L}});
    Block("A12", {{0.3L}, {0.7L}});
    ASSERT_EQ(MatrixMultiply(R("A10..B10"), R("A12..A13"), R("E10")), 0);
    EXPECT_NEAR(static_cast<double>(At("E10", 0, 0)), 0.17, 1e-15);
    EXPECT_EQ(MatrixMultiply(R("A1..C2"), R("A1..C2"), R("E20")), kErrMatrixShapes);
}

TEST_P(ValuesData, FrequencyCountsEqualValuesLabelsAndBlanks) {
    // Values A1..A12: two on each bin edge, a label, a blank, ERR and NA.
    // ERR and NA are counted where they sort among numbers: ERR above every
    // number, NA below.
    const char* values[] = {"10", "10", "20", "20", "5", "15", "35", "'x", "", "@ERR", "@NA", "-3"};
    for (int i = 0; i < 12; ++i)
        if (*values[i]) Put(("A" + std::to_string(i + 1)).c_str(), values[i]);
    Put("C1", "10");
    Put("C2", "20");
    Put("C3", "30");
    ASSERT_EQ(FrequencyRun(R("A1..A12"), R("C1..C3")), 0);
    long double numbers[] = {10, 10, 20, 20, 5, 15, 35, -3};
    long double bins[] = {10, 20, 30};
    int counted[4] = {};
    for (long double v : numbers) {
        int k = 0;
        while (k < 3 && v > bins[k]) ++k;
        ++counted[k];
    }
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(At("D1", k, 0), counted[k] + (k == 0 || k == 3 ? 1 : 0)) << "row " << k;
}

TEST_P(ValuesData, WhatIfTablesRecomputeThroughTheSheet) {
    // A1 principal, A2 yearly rate, A3 years; A4 the monthly payment
    // through an intermediate cell A5 (the monthly rate).
    Put("A1", "250000");
    Put("A2", "0.05");
    Put("A3", "30");
    Put("A5", "+A2/12");
    Put("A4", "@PMT(A1,A5,A3*12)");
    auto payment = [](long double principal, long double yearly, long double years) {
        long double r = yearly / 12;
        return principal * r / (1 - std::pow(1 + r, -years * 12));
    };
    // Rates down C2..C4, terms across D1..F1, the formula at C1.
    Put("C1", "+A4");
    const long double rates[] = {0.03L, 0.045L, 0.07L};
    const long double years[] = {10, 20, 30};
    for (int i = 0; i < 3; ++i) {
        Block(("C" + std::to_string(i + 2)).c_str(), {{rates[i]}});
        Block((std::string(1, static_cast<char>('D' + i)) + "1").c_str(), {{years[i]}});
    }
    ASSERT_EQ(WhatIfTwo(R("C1..F4"), R("A2"), R("A3")), 0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(static_cast<double>(At("D2", i, j)), static_cast<double>(payment(250000, rates[i], years[j])),
                        1e-9)
                << i << "," << j;
    // One input: the principal down H2..H4, the payment and the rate beside it.
    Put("I1", "+A4");
    Put("J1", "+A5*1200");
    const long double principals[] = {100000, 123456.78L, 1e6L};
    for (int i = 0; i < 3; ++i) Block(("H" + std::to_string(i + 2)).c_str(), {{principals[i]}});
    ASSERT_EQ(WhatIfOne(R("H1..J4"), R("A1")), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(static_cast<double>(At("I2", i, 0)), static_cast<double>(payment(principals[i], 0.05L, 30)), 1e-9);
        EXPECT_NEAR(static_cast<double>(At("J2", i, 0)), 5, 1e-12);
    }
    // The inputs are back and the sheet recalculates from them.
    RecalcIfNeeded(true);
    EXPECT_EQ(ValueAt("A1"), "n:250000");
    EXPECT_EQ(ValueAt("A3"), "n:30");
    EXPECT_NEAR(static_cast<double>(At("A4", 0, 0)), static_cast<double>(payment(250000, 0.05L, 30)), 1e-9);
}

TEST_P(ValuesData, RepeatedBinsCountOnlyInTheFirst) {
    // Bins 10, 10, 10, 20: a value of 10 lies in the first bin; nothing lies
    // above 10 and up to 10.
    const char* values[] = {"5", "10", "10", "10", "15", "25"};
    for (int i = 0; i < 6; ++i) Put(("A" + std::to_string(i + 1)).c_str(), values[i]);
    const char* bins[] = {"10", "10", "10", "20"};
    for (int i = 0; i < 4; ++i) Put(("C" + std::to_string(i + 1)).c_str(), bins[i]);
    ASSERT_EQ(FrequencyRun(R("A1..A6"), R("C1..C4")), 0);
    const int want[] = {4, 0, 0, 1, 1};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(At("D1", k, 0), want[k]) << "row " << k;
}

INSTANTIATE_TEST_SUITE_P(BothEngines, ValuesData, ::testing::Bool(), EngineName);

}  // namespace
