// The analysis commands of the macro language: a macro line fills the
// command's page from its arguments and the page is confirmed unseen, so
// the what-if tables, the frequency count, the matrix product and inverse
// and the regression do what the line says. The results are checked
// against values the test works out on its own (counts by counting,
// products by their sums, least squares by the normal equations solved
// with Cramer's rule). A wrong argument gives one message and leaves the
// sheet as it was; a page the user fills records the line that plays back
// to the same cells.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/glue/tests/page_fixture.h"
#include "commands/glue/textmacro.h"
#include "commands/macro/pausedargs.h"
#include "commands/macro/play.h"
#include "commands/macro/recorder.h"
#include "commands/tests/macro_fixture.h"
#include "dialogs/windows/windows.h"
#include "display/display.h"
#include "model/analysis/common.h"
#include "model/analysis/regressioncmd.h"
#include "model/analysis/settings.h"
#include "model/structure/structure.h"
#include "platform/screen/testapi.h"

namespace {

using testsupport::CellAt;

// ---- Macros -------------------------------------------------------------------------

class AnalysisMacros : public macrotest::MacroTest {
protected:
    void TearDown() override {
        MacroDialogArgsFree();
        CursorSetKind(1);
        MacroTest::TearDown();
    }
    // Runs a macro of one line (in Z1) to its end, its page's pause included.
    void RunLine(const char* line) {
        Macro(kMacroColumn, 0, {line});
        Name("m", kMacroColumn, 0);
        Boxes().clear();
        Run("m");
        for (int i = 0; i < 30; ++i) {
            HeadlessAdvanceTime(10);
            Settle();
        }
    }
    void Put(int column, int row, double value) {
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", value);
        Enter(column, row, text);
    }
    // A block of values from (column, row), row by row.
    void Block(int column, int row, const std::vector<std::vector<double>>& rows) {
        for (size_t r = 0; r < rows.size(); ++r) {
            for (size_t c = 0; c < rows[r].size(); ++c) {
                Put(column + static_cast<int>(c), row + static_cast<int>(r), rows[r][c]);
            }
        }
    }
    static constexpr int kMacroColumn = 25;
};

// Counts as the command defines them: bin i takes the values above bin
// i - 1 up to bin i; the row after the last bin the values above it.
std::vector<long double> Counts(const std::vector<double>& values, const std::vector<double>& bins) {
    std::vector<long double> counts(bins.size() + 1, 0);
    for (double v : values) {
        size_t i = 0;
        while (i < bins.size() && v > bins[i]) ++i;
        counts[i] += 1;
    }
    return counts;
}

TEST_F(AnalysisMacros, TheFrequencyCommandCountsItsValuesIntoItsBins) {
    struct Case {
        const char* line;
        std::vector<double> values;   // A1 down
        std::vector<double> bins;     // C1 down
    };
    const Case cases[] = {
        {"{FORDELING A1..A4;C1..C3}", {5, 10, 15, 35}, {10, 20, 30}},
        {"{FORDELING A1..A6;C1..C2}", {-1, 0, 0, 2, 7, 7}, {0, 7}},
        {"{FORDELING-DIALOG A1..A5;C1}", {3, 1, 4, 1, 5}, {2}},
    };
    for (const Case& c : cases) {
        SheetClear(0);
        for (size_t i = 0; i < c.values.size(); ++i) Put(0, static_cast<int>(i), c.values[i]);
        for (size_t i = 0; i < c.bins.size(); ++i) Put(2, static_cast<int>(i), c.bins[i]);
        RunLine(c.line);
        EXPECT_TRUE(Boxes().empty()) << c.line << ": " << LastBoxText();
        EXPECT_EQ(DlgModelessCount(), 0) << c.line << ": the page was confirmed unseen";
        std::vector<long double> counts = Counts(c.values, c.bins), got;
        for (size_t i = 0; i < counts.size(); ++i) got.push_back(Empty(3, static_cast<int>(i)) ? -1 : Number(3, static_cast<int>(i)));
        EXPECT_EQ(got, counts) << c.line;
        EXPECT_TRUE(Empty(3, static_cast<int>(counts.size()))) << c.line;
        EXPECT_EQ(MacroPausedCommand(), 0) << c.line;
    }
}

TEST_F(AnalysisMacros, TheWhatIfCommandsFillTheirTablesForOneTwoAndThreeInputs) {
    // f = 100 * A1 + 10 * A2 + A3: each input shows in its own digit.
    const auto f = [](long double a, long double b, long double c) { return 100 * a + 10 * b + c; };
    for (int r = 0; r < 3; ++r) Put(0, r, 0);
    const char* formula = "+A1*100+A2*10+A3";
    Enter(5, 0, formula);   // F1, the three-input table's own formula cell

    // One input: D1..E4, the values down D, the formula atop E.
    Enter(4, 0, formula);
    Block(3, 1, {{1}, {2}, {3}});
    RunLine("{HVA-HVIS-1 D1..E4;A1}");
    EXPECT_TRUE(Boxes().empty()) << LastBoxText();
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(Number(4, i), f(i, 0, 0)) << "one input, row " << i;

    // Two inputs: A1 down the column, A2 across the row of H1..J3.
    Enter(7, 0, formula);
    Block(7, 1, {{1}, {2}});
    Block(8, 0, {{5, 7}});
    RunLine("{HVA-HVIS-2 H1..J3;A1;A2}");
    EXPECT_TRUE(Boxes().empty()) << LastBoxText();
    EXPECT_EQ(Number(8, 1), f(1, 5, 0));
    EXPECT_EQ(Number(9, 2), f(2, 7, 0));

    // Three inputs: the formula in F1; the third input is the corner value.
    Block(11, 0, {{4, 3, 6}, {1}, {2}});
    RunLine("{HVA-HVIS-3 L1..N3;F1;A1;A2;A3}");
    EXPECT_TRUE(Boxes().empty()) << LastBoxText();
    EXPECT_EQ(Number(12, 1), f(1, 3, 4));
    EXPECT_EQ(Number(13, 2), f(2, 6, 4));
    EXPECT_EQ(Number(0, 0), 0) << "the inputs keep their own values";
    EXPECT_EQ(Number(0, 2), 0);
    EXPECT_EQ(DlgModelessCount(), 0);

    // The reset forgets the table's ranges.
    ASSERT_TRUE(RangeIsSet(AnalysisSettingGet(kSetTable)));
    RunLine("{HVA-HVIS-NULLSTILL}");
    EXPECT_TRUE(Boxes().empty()) << LastBoxText();
    EXPECT_FALSE(RangeIsSet(AnalysisSettingGet(kSetTable)));
    EXPECT_FALSE(RangeIsSet(AnalysisSettingGet(AnalysisSettingNumbered(kSetTableInput, 1))));
    EXPECT_EQ(Number(12, 1), f(1, 3, 4)) << "the tables stay as they are";
}

using Matrix = std::vector<std::vector<double>>;

long double Det3(const long double m[3][3]) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

TEST_F(AnalysisMacros, TheMatrixCommandsMultiplyAndInvertWhatTheirArgumentsName) {
    const Matrix a = {{2, 1, 0}, {1, 3, 1}, {0, 1, 4}};
    const Matrix b = {{1, 2}, {0, -1}, {5, 3}};
    Block(0, 0, a);   // A1..C3
    Block(0, 5, b);   // A6..B8

    RunLine("{MULTIPLISER A1..C3;A6..B8;E1}");
    EXPECT_TRUE(Boxes().empty()) << LastBoxText();
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 2; ++j) {
            long double sum = 0;
            for (int k = 0; k < 3; ++k) sum += static_cast<long double>(a[i][k]) * b[k][j];
            EXPECT_NEAR(static_cast<double>(Number(4 + j, i)), static_cast<double>(sum), 1e-12) << i << "," << j;
        }
    }

    // The inverse times the matrix is the identity.
    RunLine("{INVERTER A1..C3;E5}");
    EXPECT_TRUE(Boxes().empty()) << LastBoxText();
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            long double sum = 0;
            for (int k = 0; k < 3; ++k) sum += static_cast<long double>(a[i][k]) * Number(4 + j, 4 + k);
            EXPECT_NEAR(static_cast<double>(sum), i == j ? 1.0 : 0.0, 1e-12) << i << "," << j;
        }
    }
    EXPECT_EQ(DlgModelessCount(), 0);
}

TEST_F(AnalysisMacros, TheRegressionCommandFitsItsRangesWithTheConstantItNames) {
    // Two X columns (A, B) and Y (C), seven observations.
    const double x1[7] = {1, 2, 3, 4, 5, 6, 7};
    const double x2[7] = {2, 1, 4, 3, 6, 5, 9};
    const double y[7] = {3.1, 4.2, 7.9, 8.1, 12.2, 11.8, 17.5};
    for (int i = 0; i < 7; ++i) {
        Put(0, i, x1[i]);
        Put(1, i, x2[i]);
        Put(2, i, y[i]);
    }
    // Each run has its own output and constant: the page shows the line's,
    // not what the run before it kept.
    struct Case {
        const char* line;
        bool constant;
        int q;   // the output's column
    };
    const Case cases[] = {
        {"{REGRESJON A1..B7;C1..C7;E1;\"BEREGN\"}", true, 4},
        {"{REGRESJON A1..B7;C1..C7;J1;\"NULL\"}", false, 9},
        {"{REGRESJON-DIALOG A1..B7;C1..C7;O1;BEREGN}", true, 14},
    };
    for (const Case& c : cases) {
        // The normal equations of the columns (1, x1, x2) or (x1, x2).
        std::vector<const double*> cols;
        static const double kOnes[7] = {1, 1, 1, 1, 1, 1, 1};
        if (c.constant) cols.push_back(kOnes);
        cols.push_back(x1);
        cols.push_back(x2);
        size_t n = cols.size();
        long double m[3][3] = {}, rhs[3] = {};
        for (size_t i = 0; i < n; ++i) {
            for (size_t j = 0; j < n; ++j) {
                for (int k = 0; k < 7; ++k) m[i][j] += static_cast<long double>(cols[i][k]) * cols[j][k];
            }
            for (int k = 0; k < 7; ++k) rhs[i] += static_cast<long double>(cols[i][k]) * y[k];
        }
        std::vector<long double> beta(n);
        if (n == 2) {
            long double d = m[0][0] * m[1][1] - m[0][1] * m[1][0];
            beta[0] = (rhs[0] * m[1][1] - m[0][1] * rhs[1]) / d;
            beta[1] = (m[0][0] * rhs[1] - rhs[0] * m[1][0]) / d;
        } else {
            for (size_t k = 0; k < 3; ++k) {
                long double s[3][3];
                for (int i = 0; i < 3; ++i) {
                    for (int j = 0; j < 3; ++j) s[i][j] = static_cast<size_t>(j) == k ? rhs[i] : m[i][j];
                }
                beta[k] = Det3(s) / Det3(m);
            }
        }
        long double constant = c.constant ? beta[0] : 0, b1 = beta[n - 2], b2 = beta[n - 1];
        long double mean = 0, sse = 0, sst = 0;
        for (double v : y) mean += v / 7;
        for (int i = 0; i < 7; ++i) {
            long double fit = constant + b1 * x1[i] + b2 * x2[i];
            sse += (y[i] - fit) * (y[i] - fit);
            sst += (y[i] - mean) * (y[i] - mean);
        }

        RunLine(c.line);
        EXPECT_TRUE(Boxes().empty()) << c.line << ": " << LastBoxText();
        EXPECT_EQ(DlgModelessCount(), 0) << c.line;
        EXPECT_NEAR(static_cast<double>(Number(c.q + 3, 1)), static_cast<double>(constant), 1e-9) << c.line;
        EXPECT_NEAR(static_cast<double>(Number(c.q + 2, 7)), static_cast<double>(b1), 1e-9) << c.line;
        EXPECT_NEAR(static_cast<double>(Number(c.q + 3, 7)), static_cast<double>(b2), 1e-9) << c.line;
        EXPECT_NEAR(static_cast<double>(Number(c.q + 3, 3)), static_cast<double>(1 - sse / sst), 1e-9) << c.line;
        EXPECT_EQ(Number(c.q + 3, 5), c.constant ? 4 : 5) << c.line << ": degrees of freedom";
    }

    // The reset forgets the ranges and computes the constant again.
    RunLine("{REGRESJON-NULLSTILL}");
    EXPECT_TRUE(Boxes().empty()) << LastBoxText();
    RegressionSettings s = RegressionGet();
    EXPECT_FALSE(RangeIsSet(s.x));
    EXPECT_FALSE(RangeIsSet(s.output));
    EXPECT_EQ(s.interceptZero, 0);
}

TEST_F(AnalysisMacros, TheParseCommandSplitsItsInputAtItsOutput) {
    // V and E are the first letters of the value and label field kinds.
    Enter(0, 0, "|V>>*E>>");
    Enter(0, 1, "'12 ab");
    Enter(0, 2, "'7  xyz");
    RunLine("{ANALYSER A1..A3;C1}");
    EXPECT_TRUE(Boxes().empty()) << LastBoxText();
    EXPECT_EQ(DlgModelessCount(), 0);
    EXPECT_EQ(Number(2, 0), 12);
    EXPECT_EQ(Label(3, 0), "ab");
    EXPECT_EQ(Number(2, 1), 7);
    EXPECT_EQ(Label(3, 1), "xyz");
}

TEST_F(AnalysisMacros, AWrongArgumentGivesOneMessageAndChangesNothing) {
    const char* lines[] = {
        "{FORDELING A1..A3;IV1..IV2}",          // no column right of the bins
        "{HVA-HVIS-2 D1..E1;A1;A2}",            // a table without a row of values
        "{INVERTER A1..B3;D1}",                 // not square
        "{INVERTER C1..D2;F1}",                 // singular
        "{MULTIPLISER A1..A3;C1..C2;F1}",       // columns of the first, rows of the second
        "{REGRESJON A1..A3;B1..B2;F1;BEREGN}",  // Y does not match X
        "{REGRESJON A1..A3;B1..B3;F1;KANSKJE}", // no such constant
    };
    for (const char* line : lines) {
        SheetClear(0);
        Block(0, 0, {{1, 3, 2, 4}, {2, 5, 4, 8}, {3, 4}});
        Enter(4, 0, "+A1");
        RunLine(line);
        EXPECT_EQ(Boxes().size(), 1u) << line << ": one message";
        EXPECT_EQ(DlgModelessCount(), 0) << line;
        EXPECT_EQ(MacroPausedCommand(), 0) << line;
        for (int column : {3, 5, 6}) {
            for (int row = 0; row < 9; ++row) {
                bool kept = column == 3 && row < 2;
                EXPECT_EQ(Empty(column, row), !kept) << line << " " << column << "," << row;
            }
        }
        EXPECT_EQ(Number(0, 0), 1) << line;
    }
}

// ---- Pages the user fills -----------------------------------------------------------------

struct AnalysisPages : pagetest::PageTest {
    void TearDown() override {
        RecorderSwitchOff();
        PageTest::TearDown();
    }
    // The recorded line that starts with `head`, up to its closing brace.
    static std::string LineOf(const std::string& head) {
        const std::string& text = Transcript().text;
        size_t at = text.find(head);
        if (at == std::string::npos) return std::string();
        return text.substr(at, text.find('}', at) + 1 - at);
    }
    void Play(const std::string& line) {
        std::string all = line + '\0' + '\0';
        char* block = static_cast<char*>(std::malloc(all.size()));
        std::memcpy(block, all.data(), all.size());
        MacroRunText(block, 1, nullptr, nullptr);
        MacroPlay();
        for (int i = 0; i < 3; ++i) Continue();
    }
    static void Enter(const char* cell, const char* typed) { testsupport::Enter(cell, typed); }
    static void Fill(const char* first, const std::vector<const char*>& down) {
        CellAddr a = CellAt(first);
        for (size_t i = 0; i < down.size(); ++i) {
            CellAddr at = AddrMake(AddrColumn(a), AddrRow(a) + static_cast<uint32_t>(i), AddrSheet(a));
            ASSERT_EQ(CellEnterTyped(at, down[i]), 0) << down[i];
        }
    }
    // The cells of a block, row by row, as the model shows them.
    static std::string Cells(const char* first, int columns, int rows) {
        std::string out;
        CellAddr a = CellAt(first);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                out += wstest::CellText(AddrMake(AddrColumn(a) + static_cast<uint32_t>(c),
                                                 AddrRow(a) + static_cast<uint32_t>(r), AddrSheet(a)));
                out += c + 1 < columns ? "," : ";";
            }
        }
        return out;
    }
};

struct PageCase {
    const char* what;
    std::vector<std::pair<const char*, std::vector<const char*>>> columns;   // first cell, values down
    uint16_t page;
    const char* letters;
    std::vector<std::pair<char, const char*>> typed;   // Alt+letter (0: as the page opens), then text
    const char* line;                                  // the line recorded
    const char* result;                                // the first cell of what the command writes
    int columnsOut, rowsOut;
};

TEST_F(AnalysisPages, EachPageRecordsALineThatPlaysBackToTheSameCells) {
    const PageCase cases[] = {
        {"frequency", {{"A1", {"1", "3", "5", "7", "9"}}, {"C1", {"4", "8"}}}, 645, "OYF",
         {{0, "a1..a5"}, {'K', "c1..c2"}}, "{FORDELING A1..A5;C1..C2}", "D1", 1, 3},
        {"what-if", {{"A1", {"0"}}, {"D2", {"1", "2", "3"}}, {"E1", {"+A1*A1"}}}, 642, "OYH",
         {{0, "d1..e4"}, {'I', "a1"}}, "{HVA-HVIS-1 D1..E4;A1}", "E2", 1, 3},
        {"what-if two", {{"A1", {"0", "0"}}, {"G1", {"+A1*10+A2", "1", "2"}}, {"H1", {"5"}}, {"I1", {"7"}}}, 642,
         "OYH", {{'O', ""}, {'T', "g1..i3"}, {'I', "a1"}, {'N', "a2"}}, "{HVA-HVIS-2 G1..I3;A1;A2}", "H2", 2, 2},
        {"inverse", {{"A1", {"4", "2"}}, {"B1", {"7", "6"}}}, 646, "OYM",
         {{'I', ""}, {'F', "a1..b2"}, {'U', "d1"}}, "{INVERTER A1..B2;D1}", "D1", 2, 2},
        {"product", {{"A1", {"4", "2"}}, {"B1", {"7", "6"}}}, 646, "OYM",
         {{'F', "a1..b2"}, {'A', "a1..b2"}, {'U', "d1"}}, "{MULTIPLISER A1..B2;A1..B2;D1}", "D1", 2, 2},
        {"regression", {{"A1", {"1", "2", "3", "4"}}, {"B1", {"3", "5", "7.5", "9"}}}, 647, "OYR",
         {{0, "a1..a4"}, {'Y', "b1..b4"}, {'U', "d1"}}, "{REGRESJON A1..A4;B1..B4;D1;\"BEREGN\"}", "G2", 1, 5},
        {"parse", {{"A1", {"|V>>*E>>", "'12 ab"}}}, 639, "", {{0, "a1..a2"}, {'U', "c1"}}, "{ANALYSER A1..A2;C1}",
         "C1", 2, 1},
        {"transpose", {{"A1", {"1"}}, {"B1", {"2"}}, {"C1", {"'tre"}}}, 640, "OT", {{0, "a1..c1"}, {'T', "e2"}},
         "{TRANSPONER E2;\"RADER-KOLONNER\";A1..C1}", "E2", 1, 3},
    };
    for (const PageCase& c : cases) {
        const auto fresh = [&] {
            SheetClear(0);
            for (const auto& column : c.columns) Fill(column.first, column.second);
        };
        fresh();
        RecorderSwitchOn();
        Open(c.page, c.letters);
        for (const auto& [letter, text] : c.typed) {
            if (letter != 0) Alt(letter);
            Type(text);
        }
        Screenshot((std::string("analysis_page_") + c.what + ".png").c_str());
        Press(VK_RETURN);
        ASSERT_TRUE(Closed()) << c.what << ": " << ErrorText();
        std::string made = Cells(c.result, c.columnsOut, c.rowsOut);
        std::string line = LineOf(c.line[0] == '{' ? std::string(c.line).substr(0, std::string(c.line).find(' ')) : "");
        EXPECT_EQ(line, c.line) << c.what << "\n" << Transcript().text;
        RecorderSwitchOff();
        RecorderReset();

        fresh();
        Play(line);
        EXPECT_EQ(Cells(c.result, c.columnsOut, c.rowsOut), made) << c.what << ": played back";
        EXPECT_EQ(DlgModelessCount(), 0) << c.what;
    }
}

}  // namespace
