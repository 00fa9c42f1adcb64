/*
 * Inverts and multiplies matrices that lie in cell blocks and checks the results as numbers or
 * column texts. The test data are flat vectors, row by row, with element (i, j) at i * columns +
 * j, while AddrMake takes the column before the row. An inverse is judged by multiplying it with
 * its source. The failure tests expect an error code for wrong shape, size, content or output
 * place, and some look at the output cells afterwards to see that nothing was written.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/analysis/matrixcmd.h"
#include "model/analysis/tests/analysis_fixture.h"

namespace analysis_test {
namespace {

class MatrixCommandTest : public AnalysisTest {
protected:
    // Writes an n x m block of numbers row by row from a cell.
    static void Put(const char* topLeft, int rows, int cols, const std::vector<double>& v) {
        // The vector must hold at least rows * cols numbers, as the index into it is not checked.
        CellAddr a = CellAt(topLeft);
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < cols; ++j)
                ASSERT_EQ(CellStoreNumberValue(AddrMake(AddrColumn(a) + j, AddrRow(a) + i, AddrSheet(a)),
                                               v[static_cast<size_t>(i * cols + j)]),
                          0);
    }
    // Row and col count from 0 at the top-left cell. A cell without a number fails the
    // expectation, but the test goes on with the remaining elements.
    static long double At(CellAddr topLeft, int row, int col) {
        long double v = -999;
        EXPECT_TRUE(CellNumberAt(AddrMake(AddrColumn(topLeft) + col, AddrRow(topLeft) + row, AddrSheet(topLeft)), &v));
        return v;
    }
};

TEST_F(MatrixCommandTest, InversesOfSmallMatrices) {
    struct Case {
        const char* name;
        int n;
        std::vector<double> m, inverse;
    };
    // The matrix with units far apart has entries from 4e-6 to 1e6 but a determinant of 4 - 6 =
    // -2, so it must not be taken for singular. Its inverse is left empty and only the product is
    // checked.
    const Case cases[] = {
        {"one by one", 1, {4}, {0.25}},
        {"exchange needs a row swap", 2, {0, 1, 1, 0}, {0, 1, 1, 0}},
        {"symmetric", 2, {2, 1, 1, 3}, {0.6, -0.2, -0.2, 0.4}},
        {"units far apart", 2, {1e6, 2, 3, 4e-6}, {}},
        {"three by three", 3, {2, -1, 0, -1, 2, -1, 0, -1, 2}, {0.75, 0.5, 0.25, 0.5, 1, 0.5, 0.25, 0.5, 0.75}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        Put("A1", c.n, c.n, c.m);
        // For n = 3 this gives A1..C3, which ends before the output at E1.
        std::string range = std::string("A1..") + static_cast<char>('A' + c.n - 1) + std::to_string(c.n);
        ASSERT_EQ(MatrixInvert(R(range.c_str()), R("E1")), 0);
        CellAddr out = CellAt("E1");
        for (int i = 0; i < c.n; ++i)
            for (int j = 0; j < c.n; ++j) {
                // Row i of the source times column j of the result must give 1 on the diagonal and
                // 0 elsewhere. The source comes from the case, not from the cells.
                long double sum = 0;
                for (int k = 0; k < c.n; ++k) sum += static_cast<long double>(c.m[i * c.n + k]) * At(out, k, j);
                EXPECT_NEAR(static_cast<double>(sum), i == j ? 1.0 : 0.0, 1e-12) << i << "," << j;
                if (!c.inverse.empty()) {
                    EXPECT_NEAR(static_cast<double>(At(out, i, j)), c.inverse[i * c.n + j], 1e-15);
                }
            }
    }
}

TEST_F(MatrixCommandTest, FailuresAndTheirChecksComeBeforeAnyChange) {
    struct Case {
        const char* name;
        std::vector<double> m;  // 3 x 3, NaN leaves the cell blank
        const char* matrix;
        const char* output;
        ErrCode expected;
    };
    double blank = std::nan("");
    const std::vector<double> good = {2, -1, 0, -1, 2, -1, 0, -1, 2};
    // Dependent rows means here that the second row is twice the first. From IU1 only two columns
    // are left and from E8191 only two rows, where the inverse needs three of each.
    const Case cases[] = {
        {"zero row", {1, 2, 3, 0, 0, 0, 4, 5, 6}, "A1..C3", "E1", kErrMatrixSingular},
        {"dependent rows", {1, 2, 3, 2, 4, 6, 1, 0, 1}, "A1..C3", "E1", kErrMatrixSingular},
        {"not square", good, "A1..C2", "E1", kErrMatrixNotSquare},
        {"blank cell", {2, -1, 0, -1, blank, -1, 0, -1, 2}, "A1..C3", "E1", kErrMatrixNotNumber},
        {"output past the last column", good, "A1..C3", "IU1", kErrOutputNoFit},
        {"output past the last row", good, "A1..C3", "E8191", kErrOutputNoFit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        // Index i goes to column i % 3 and row i / 3. The cells are filled for each case, even
        // where the range given takes in only part of them.
        for (int i = 0; i < 9; ++i)
            if (!std::isnan(c.m[i])) {
                ASSERT_EQ(CellStoreNumberValue(AddrMake(i % 3, i / 3, 0), c.m[i]), 0);
            }
        EXPECT_EQ(MatrixInvert(R(c.matrix), R(c.output)), c.expected);
    }
    // Larger than 80 x 80 is refused before a cell is read.
    EXPECT_EQ(MatrixInvert(R("A1..CC81"), R("A100")), kErrMatrixOver80);
    RangeRecord collection = R("A1..C3");
    collection.kind = 3;
    EXPECT_EQ(MatrixInvert(collection, R("E1")), kErrCollection);
    // The matrix is good here, so the empty output range is what gets refused.
    EXPECT_EQ(MatrixInvert(R("A1..C3"), RangeRecord{}), kErrNotARange);
}

// The singularity is found before the output is touched, so a refused
// inverse erases nothing: not the cells at the output, and not the matrix
// itself when the output lies over it.
TEST_F(MatrixCommandTest, SingularMatrixLeavesTheOutputAsItWas) {
    // The second row is twice the first: 1 * 4 - 2 * 2 = 0.
    Put("A1", 2, 2, {1, 2, 2, 4});
    Enter("E1", "'keep");
    EXPECT_EQ(Command([] { return MatrixInvert(R("A1..B2"), R("E1")); }), kErrMatrixSingular);
    EXPECT_EQ(Show("E1"), "'keep");
    EXPECT_EQ(Command([] { return MatrixInvert(R("A1..B2"), R("A1")); }), kErrMatrixSingular);
    EXPECT_EQ(Column("A1", 2), "1|2");
    EXPECT_EQ(Column("B1", 2), "2|4");
}

TEST_F(MatrixCommandTest, ProductIsTakenSheetBySheet) {
    // Sheet A: [1 2 3; 4 5 6] x [1 0; 0 1; 1 1]; sheet B the same times 2.
    Put("A:A1", 2, 3, {1, 2, 3, 4, 5, 6});
    Put("A:E1", 3, 2, {1, 0, 0, 1, 1, 1});
    Put("B:A1", 2, 3, {2, 4, 6, 8, 10, 12});
    Put("B:E1", 3, 2, {1, 0, 0, 1, 1, 1});
    ASSERT_EQ(MatrixMultiply(R("A:A1..B:C2"), R("A:E1..B:F3"), R("A:H1")), 0);
    // The first row gives 1 + 3 = 4 and 2 + 3 = 5, the second 4 + 6 = 10 and 5 + 6 = 11. Sheet B
    // doubles one factor only, so its results are doubled, not fourfold.
    EXPECT_EQ(Column("A:H1", 2), "4|10");
    EXPECT_EQ(Column("A:I1", 2), "5|11");
    EXPECT_EQ(Column("B:H1", 2), "8|20");
    EXPECT_EQ(Column("B:I1", 2), "10|22");
}

TEST_F(MatrixCommandTest, ProductShapeFailures) {
    Put("A1", 2, 2, {1, 2, 3, 4});
    Put("E1", 3, 1, {1, 2, 3});
    // Two columns on the left do not match three rows on the right.
    EXPECT_EQ(MatrixMultiply(R("A1..B2"), R("E1..E3"), R("H1")), kErrMatrixShapes);
    // Rows and columns would fit here, but the second factor spans two sheets and the first only
    // one.
    EXPECT_EQ(MatrixMultiply(R("A1..B2"), R("A:E1..B:E2"), R("H1")), kErrMatrixShapes);
    // BN is column 66, so 100 x 66 times 66 x 66 fits in shape and is refused for its size alone.
    EXPECT_EQ(MatrixMultiply(R("A1..BN100"), R("A1..BN66"), R("H1")), kErrMatrixTooLarge);
    EXPECT_EQ(MatrixMultiply(R("A1..B2"), R("E1..E3"), R("H1")), kErrMatrixShapes);
    // The second factor now has two rows and fits, which leaves the label in A2 as the reason for
    // the refusal.
    Put("E1", 2, 1, {1, 1});
    Enter("A2", "'x");
    EXPECT_EQ(MatrixMultiply(R("A1..B2"), R("E1..E2"), R("H1")), kErrMatrixNotNumber);
    // H1 was the output of each refused product above and is still blank.
    EXPECT_EQ(Show("H1"), "");
}

}  // namespace
}  // namespace analysis_test
