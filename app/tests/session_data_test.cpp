// The data commands as a user reaches them: the records typed with the
// keys, the Område menu and its Analyser popup opened with Alt and the
// underlined letters, the pages filled with the keys and the mouse, and the
// results read against values the test computes on its own.
#include "app/tests/session_steps.h"

#include <cmath>
#include <string>
#include <vector>

#include "calc/functions/date_serial.h"
#include "model/cells/entry.h"

namespace {

struct DataSession : SessionSteps {
    static long double Number(const std::string& cell) {
        long double v = 0;
        EXPECT_TRUE(CellNumberAt(testsupport::CellAt(cell.c_str()), &v)) << cell << " " << At(cell.c_str());
        return v;
    }
    static int32_t Serial(int year, int month, int day) { return DateSerialFrom(year - 1900, month, day); }
};

TEST_F(DataSession, AMonthlyFillKeepsTheMonthEndsAndShowsDates) {
    Pick('O', 'F');
    ASSERT_NE(Page(), 0);
    ASSERT_EQ(Text(Page()), "Fyll ut");
    Alt('O');
    Type("a1..a6");
    Press(VK_TAB);
    Type("31-Jan-2026");
    Press(VK_TAB);
    Type("1 m\xE5ned");
    Shot("session_fill_month_page.png");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    const int32_t expected[] = {Serial(2026, 1, 31), Serial(2026, 2, 28), Serial(2026, 3, 31),
                                Serial(2026, 4, 30), Serial(2026, 5, 31), Serial(2026, 6, 30)};
    for (int i = 0; i < 6; ++i) {
        std::string cell = "A" + std::to_string(i + 1);
        EXPECT_EQ(Number(cell), expected[i]) << cell;
    }
    Shot("session_fill_month.png");

    // A plain step with a stop: the fill ends before the stop is passed.
    Pick('O', 'F');
    ASSERT_NE(Page(), 0);
    Alt('O');
    Type("c1..c20");
    Alt('S');
    Type("10");
    Alt('T');
    Type("-2.5");
    Alt('P');
    Type("0");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Number("C" + std::to_string(i + 1)), 10 - 2.5L * i);
    }
    EXPECT_EQ(At("C6"), "") << "nothing past the stop";

    Ctrl('Z');
    EXPECT_EQ(At("C1"), "") << "undo takes the fill back";
    EXPECT_EQ(Number("A2"), expected[1]) << "and only the last one";
}

TEST_F(DataSession, TwoKeysSortTheRecordsBelowTheHeaderRow) {
    TypeRows({{"Avdeling", "Navn", "Salg"},
              {"Nord", "Kari", "300"},
              {"S\xF8r", "Ola", "150"},
              {"Nord", "Per", "450"},
              {"Vest", "Anne", "150"},
              {"S\xF8r", "Lise", "600"},
              {"Nord", "Jon", "300"}});
    Pick('O', 'O');
    ASSERT_NE(Page(), 0);
    ASSERT_EQ(Text(Page()), "Sorter");
    Type("a2..c7");
    Press(VK_TAB);
    Type("a2");
    if (SendDlgItemMessage(Page(), 110, LB_GETCOUNT, 0, 0) > 0) {
        // A page that lists its keys: the first one added with Legg til,
        // the second typed on the new-key line and made descending.
        Alt('L');
        Alt('O');
        Type("c2");
        Alt('F');
    } else {
        // A field for each key, its order beside it.
        Alt('A');
        Type("c2");
        ClickControl(113);
    }
    Shot("session_sort_page.png");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    // The header stays; by department ascending, then sales descending.
    // (The cell keeps the letter in the program's multi-byte form.)
    static const char kSouth[] = "L'S\x01\x9Br";
    const char* expected[][3] = {{"L'Avdeling", "L'Navn", "L'Salg"}, {"L'Nord", "L'Per", "N450"},
                                 {"L'Nord", "L'Kari", "N300"},       {"L'Nord", "L'Jon", "N300"},
                                 {kSouth, "L'Lise", "N600"},         {kSouth, "L'Ola", "N150"},
                                 {"L'Vest", "L'Anne", "N150"}};
    for (int r = 0; r < 7; ++r) {
        for (int c = 0; c < 3; ++c) {
            std::string cell = CellName(static_cast<uint32_t>(c), static_cast<uint32_t>(r));
            EXPECT_EQ(At(cell.c_str()), expected[r][c]) << cell;
        }
    }
    Press(VK_HOME);
    Shot("session_sorted.png");

    Ctrl('Z');
    EXPECT_EQ(At("B2"), "L'Kari") << "undo puts the records back";
    EXPECT_EQ(At("B7"), "L'Jon");
}

// Each record's total reads its own record's cells: the sort moves the
// formulas with their records, and undo gives back every formula as it was.
TEST_F(DataSession, ASortedRecordsFormulaStillReadsItsOwnRecord) {
    TypeRows({{"3", "+A1*10"}, {"1", "+A2*10"}, {"2", "+A3*10"}});
    Pick('O', 'O');
    ASSERT_NE(Page(), 0);
    Type("a1..b3");
    Alt('O');
    Type("a1");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    const char* sorted[][2] = {{"N1", "F+A1*10=10"}, {"N2", "F+A2*10=20"}, {"N3", "F+A3*10=30"}};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(At(CellName(0, static_cast<uint32_t>(r)).c_str()), sorted[r][0]) << "row " << r + 1;
        EXPECT_EQ(At(CellName(1, static_cast<uint32_t>(r)).c_str()), sorted[r][1]) << "row " << r + 1;
    }
    Shot("session_sorted_formulas.png");

    Ctrl('Z');
    const char* typed[][2] = {{"N3", "F+A1*10=30"}, {"N1", "F+A2*10=10"}, {"N2", "F+A3*10=20"}};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(At(CellName(0, static_cast<uint32_t>(r)).c_str()), typed[r][0]) << "undone, row " << r + 1;
        EXPECT_EQ(At(CellName(1, static_cast<uint32_t>(r)).c_str()), typed[r][1]) << "undone, row " << r + 1;
    }
}

TEST_F(DataSession, RegressionOfTwoVariablesAgreesWithLeastSquares) {
    const double x1[] = {1, 2, 3, 4, 5, 6, 7};
    const double x2[] = {2, 1, 4, 3, 6, 5, 9};
    const double y[] = {3.1, 4.2, 7.9, 8.1, 12.2, 11.8, 17.5};
    TypeRows(NumberRows({x1, x2, y}, 7));

    // The normal equations, solved here by Cramer's rule.
    double s[3][3] = {}, t[3] = {};
    for (int i = 0; i < 7; ++i) {
        const double v[3] = {1, x1[i], x2[i]};
        for (int r = 0; r < 3; ++r) {
            t[r] += v[r] * y[i];
            for (int c = 0; c < 3; ++c) s[r][c] += v[r] * v[c];
        }
    }
    auto det = [](double m[3][3]) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    double beta[3];
    for (int k = 0; k < 3; ++k) {
        double m[3][3];
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) m[r][c] = c == k ? t[r] : s[r][c];
        }
        beta[k] = det(m) / det(s);
    }
    double mean = 0;
    for (double v : y) mean += v / 7;
    double residual = 0, total = 0;
    for (int i = 0; i < 7; ++i) {
        double fit = beta[0] + beta[1] * x1[i] + beta[2] * x2[i];
        residual += (y[i] - fit) * (y[i] - fit);
        total += (y[i] - mean) * (y[i] - mean);
    }

    PickNested('O', 'Y', 'R');
    ASSERT_NE(Page(), 0);
    ASSERT_EQ(Text(Page()), "Regresjon");
    Type("a1..b7");
    Alt('Y');
    Type("c1..c7");
    Alt('U');
    Type("e1");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    Press(VK_HOME);
    Shot("session_regression.png");
    EXPECT_NEAR(static_cast<double>(Number("H2")), beta[0], 1e-9) << "the constant";
    EXPECT_NEAR(static_cast<double>(Number("G8")), beta[1], 1e-9) << "the first X coefficient";
    EXPECT_NEAR(static_cast<double>(Number("H8")), beta[2], 1e-9) << "the second X coefficient";
    EXPECT_NEAR(static_cast<double>(Number("H4")), 1 - residual / total, 1e-9) << "R squared";
    EXPECT_EQ(Number("H5"), 7) << "observations";
    EXPECT_EQ(Number("H6"), 4) << "degrees of freedom";
}

TEST_F(DataSession, ASingularMatrixIsRefusedAndNothingIsWritten) {
    TypeRows({{"1", "2"}, {"2", "4"}});
    PickNested('O', 'Y', 'M');
    ASSERT_NE(Page(), 0);
    ASSERT_EQ(Text(Page()), "Matrise");
    Alt('I');
    Alt('F');
    Type("a1..b2");
    Alt('U');
    Type("d1");
    Press(VK_RETURN);
    std::string error = ErrorBoxText();
    Shot("session_matrix_singular.png");
    EXPECT_NE(error, "") << "one clear message";
    while (Page() != 0) Press(VK_ESCAPE);
    EXPECT_EQ(At("D1"), "") << "no half-written inverse";
    EXPECT_EQ(At("E2"), "");
}

}  // namespace
