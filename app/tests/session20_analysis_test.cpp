// The Område menu's analysis pages as a planner uses them over a working
// day: a loan's payments laid out in a two-input what-if table and a
// one-input one, the payments counted into price bands whose edges some of
// them hit exactly, a system of equations solved by inverting its matrix and
// checked by multiplying back, a fit through the origin, and a block turned
// on its side. Every number is worked out here, by closed form or by hand
// arithmetic; after each page the sheet must still take entries and
// recalculate.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "app/tests/session_steps.h"

namespace {

struct AnalysisSession : SessionSteps {
    // The number a cell holds or shows, relative to a corner on its sheet.
    static long double N(const char* corner, int row, int column) {
        CellAddr a = testsupport::CellAt(corner);
        CellAddr at = AddrMake(AddrColumn(a) + static_cast<uint32_t>(column), AddrRow(a) + static_cast<uint32_t>(row),
                               AddrSheet(a));
        long double v = 0;
        EXPECT_TRUE(CellNumberAt(at, &v)) << corner << " + " << row << "," << column << " holds " << wstest::CellText(at);
        return v;
    }
    static long double Payment(long double principal, long double yearly, long double years) {
        long double r = yearly / 12;
        return principal * r / (1 - std::pow(1 + r, -years * 12));
    }
    // Område > Analyser > Matrise: Inverter ('I') of a matrix, or
    // Multipliser ('M') of a matrix by a second, into an output corner.
    void MatrixPage(char operation, const char* matrix, const char* second, const char* output) {
        PickNested('O', 'Y', 'M');
        ASSERT_NE(Page(), 0);
        Choose(operation);
        Alt('F');
        Type(matrix);
        if (second != nullptr) {
            Alt('A');
            Type(second);
        }
        Alt('U');
        Type(output);
        Press(VK_RETURN);
    }
    // The sheet still takes an entry and recalculates through it.
    void StillUsable(const char* cell) {
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
        GoTo(cell);
        Entry("21");
        GoTo(CellName(AddrColumn(testsupport::CellAt(cell)) + 1, AddrRow(testsupport::CellAt(cell))));
        Entry(std::string("+") + cell + "*2");
        EXPECT_EQ(N(cell, 0, 1), 42) << "a formula typed after the page";
    }
};

TEST_F(AnalysisSession, LoanPaymentsInWhatIfTablesThenCountedIntoBands) {
    // B1 principal, B2 yearly rate, B3 years; B4 the payment through @PMT.
    TypeRows({{"L\xE5n", "250000"}, {"Rente", "0.05"}, {"\xC5r", "30"}, {"Termin", "@PMT(B1,B2/12,B3*12)"}});
    EXPECT_NEAR(static_cast<double>(N("B4", 0, 0)), static_cast<double>(Payment(250000, 0.05L, 30)), 1e-9);

    // Two inputs: rates down D2..D4, terms across E1..G1, the formula at D1.
    const long double rates[] = {0.03L, 0.045L, 0.07L};
    const long double years[] = {10, 20, 30};
    TypeRows({{"+B4", "10", "20", "30"}, {"0.03"}, {"0.045"}, {"0.07"}}, "D1");
    PickNested('O', 'Y', 'H');
    ASSERT_NE(Page(), 0);
    ASSERT_EQ(Text(Page()), "Hva om-tabell");
    Choose('O');
    Alt('T');
    Type("d1..g4");
    Alt('I');
    Type("b2");
    Alt('N');
    Type("b3");
    Shot("session20_whatif_page.png");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(static_cast<double>(N("E2", i, j)), static_cast<double>(Payment(250000, rates[i], years[j])),
                        1e-9)
                << "rate " << i << ", term " << j;
        }
    }
    // The inputs are as typed and the formula reads them again.
    EXPECT_EQ(At("B2"), "N0.05");
    EXPECT_EQ(At("B3"), "N30");
    EXPECT_NEAR(static_cast<double>(N("B4", 0, 0)), static_cast<double>(Payment(250000, 0.05L, 30)), 1e-9);
    Press(VK_HOME);
    Shot("session20_whatif_two.png");

    // One input: principals down I2..I4, the payment and the total paid
    // (through @ROUND) beside them.
    TypeRows({{"", "+B4", "@ROUND(B4*B3*12,0)"}, {"100000"}, {"123456.78"}, {"1000000"}}, "I1");
    PickNested('O', 'Y', 'H');
    ASSERT_NE(Page(), 0);
    Choose('E');
    Alt('T');
    Type("i1..k4");
    Alt('I');
    Type("b1");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    const long double principals[] = {100000, 123456.78L, 1000000};
    for (int i = 0; i < 3; ++i) {
        long double p = Payment(principals[i], 0.05L, 30);
        EXPECT_NEAR(static_cast<double>(N("J2", i, 0)), static_cast<double>(p), 1e-9) << i;
        EXPECT_EQ(N("K2", i, 0), std::round(p * 360)) << i;
    }
    EXPECT_EQ(At("B1"), "N250000");

    // Undo takes the last table back and leaves the first.
    Ctrl('Z');
    EXPECT_EQ(At("J2"), "");
    EXPECT_EQ(At("K4"), "");
    EXPECT_NEAR(static_cast<double>(N("E2", 0, 0)), static_cast<double>(Payment(250000, 0.03L, 10)), 1e-9);

    // The payments of the two-input table counted into bands of 1000
    // kroner; whole values typed below them sit on the edges exactly.
    TypeRows({{"1000"}, {"2000"}, {"3000"}}, "M1");
    TypeRows({{"2000"}, {"1000"}, {"2414.41"}}, "E6");
    PickNested('O', 'Y', 'F');
    ASSERT_NE(Page(), 0);
    ASSERT_EQ(Text(Page()), "Fordeling");
    // The block below the table holds blanks, which are not counted.
    Alt('V');
    Type("e2..g8");
    Alt('K');
    Type("m1..m3");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    std::vector<long double> counted;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) counted.push_back(Payment(250000, rates[i], years[j]));
    }
    for (long double v : {2000.0L, 1000.0L, 2414.41L}) counted.push_back(v);
    const long double bins[] = {1000, 2000, 3000};
    long double want[4] = {};
    for (long double v : counted) {
        int k = 0;
        while (k < 3 && v > bins[k]) ++k;
        ++want[k];
    }
    for (int k = 0; k < 4; ++k) EXPECT_EQ(N("N1", k, 0), want[k]) << "band " << k;
    Press(VK_HOME);
    Shot("session20_frequency.png");
    StillUsable("A20");
}

TEST_F(AnalysisSession, ASystemSolvedByItsInverseMultipliesBackToTheIdentity) {
    // 2x + y - z = 3, -x + 3y + 2z = 17, 4x - y + 5z = 15: x = 1, y = 4, z = 3
    // (by hand: 2+4-3, -1+12+6, 4-4+15).
    const long double a[3][3] = {{2, 1, -1}, {-1, 3, 2}, {4, -1, 5}};
    TypeRows({{"2", "1", "-1", "", "3"}, {"-1", "3", "2", "", "17"}, {"4", "-1", "5", "", "15"}});
    MatrixPage('I', "a1..c3", nullptr, "a6");
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    // A·A⁻¹ from the written inverse, multiplied here.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            long double s = 0;
            for (int k = 0; k < 3; ++k) s += a[i][k] * N("A6", k, j);
            EXPECT_NEAR(static_cast<double>(s), i == j ? 1.0 : 0.0, 1e-9) << i << "," << j;
        }
    }
    // The page multiplies the inverse by the right-hand side: the solution.
    MatrixPage('M', "a6..c8", "e1..e3", "e6");
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    const long double solution[] = {1, 4, 3};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(static_cast<double>(N("E6", i, 0)), static_cast<double>(solution[i]), 1e-9);
    // And the matrix by its inverse on the page: the identity.
    MatrixPage('M', "a1..c3", "a6..c8", "a11");
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(static_cast<double>(N("A11", i, j)), i == j ? 1.0 : 0.0, 1e-9) << i << "," << j;
        }
    }
    // A product that does not fit (3 columns by 2 rows) is refused whole.
    MatrixPage('M', "a1..c3", "a1..c2", "g11");
    EXPECT_NE(ErrorBoxText(), "") << "a product of unfit shapes says so";
    while (Page() != 0) Press(VK_ESCAPE);
    EXPECT_EQ(At("G11"), "");
    Press(VK_HOME);
    Shot("session20_matrix.png");
    // Undo takes the identity back; the inverse stays.
    Ctrl('Z');
    EXPECT_EQ(At("A11"), "");
    EXPECT_NE(At("A6"), "");
    StillUsable("A20");
}

TEST_F(AnalysisSession, AFitThroughTheOriginAgainstTheNormalEquations) {
    const double x1[] = {1, 2, 3, 4, 5, 6};
    const double x2[] = {3, 1, 4, 1, 5, 9};
    const double y[] = {7.1, 6.9, 13.2, 10.1, 17.8, 27.3};
    TypeRows(NumberRows({x1, x2, y}, 6));
    // Without a constant: [Σx1² Σx1x2; Σx1x2 Σx2²] b = [Σx1y; Σx2y], by
    // Cramer's rule.
    double s11 = 0, s12 = 0, s22 = 0, t1 = 0, t2 = 0;
    for (int i = 0; i < 6; ++i) {
        s11 += x1[i] * x1[i];
        s12 += x1[i] * x2[i];
        s22 += x2[i] * x2[i];
        t1 += x1[i] * y[i];
        t2 += x2[i] * y[i];
    }
    double det = s11 * s22 - s12 * s12;
    double b1 = (t1 * s22 - s12 * t2) / det, b2 = (s11 * t2 - s12 * t1) / det;
    // R² keeps measuring the spread about the mean, constant or not.
    double mean = 0;
    for (double v : y) mean += v / 6;
    double sse = 0, sst = 0;
    for (int i = 0; i < 6; ++i) {
        double e = y[i] - b1 * x1[i] - b2 * x2[i];
        sse += e * e;
        sst += (y[i] - mean) * (y[i] - mean);
    }

    PickNested('O', 'Y', 'R');
    ASSERT_NE(Page(), 0);
    Type("a1..b6");
    Alt('Y');
    Type("c1..c6");
    Alt('U');
    Type("e1");
    Choose('K');
    EXPECT_EQ(SendDlgItemMessage(Page(), 110, BM_GETCHECK, 0, 0), 1);
    Shot("session20_regression_page.png");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    Press(VK_HOME);
    Shot("session20_regression_origin.png");
    EXPECT_EQ(N("H2", 0, 0), 0) << "no constant";
    EXPECT_NEAR(static_cast<double>(N("G8", 0, 0)), b1, 1e-9);
    EXPECT_NEAR(static_cast<double>(N("H8", 0, 0)), b2, 1e-9);
    EXPECT_EQ(N("H5", 0, 0), 6) << "observations";
    EXPECT_EQ(N("H6", 0, 0), 4) << "degrees of freedom: six less two";
    double r2 = 1 - sse / sst;
    EXPECT_NEAR(static_cast<double>(N("H4", 0, 0)), r2, 1e-9) << "R squared";
    StillUsable("A20");
}

TEST_F(AnalysisSession, ABlockOfLabelsNumbersAndFormulasTurnedOnItsSide) {
    TypeRows({{"Vare", "Pris", "Antall", "Sum"},
              {"Epler", "12.5", "4", "+B2*C2"},
              {"P\xE6rer", "8", "10", "+B3*C3"}});
    Pick('O', 'T');
    ASSERT_NE(Page(), 0);
    ASSERT_EQ(Text(Page()), "Transponer");
    Alt('F');
    Type("a1..d3");
    Alt('T');
    Type("f1");
    Choose('R');
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    // Four rows of three: the labels as typed, the sums as their values.
    const char* labels[] = {"L'Vare", "L'Epler"};
    EXPECT_EQ(At("F1"), labels[0]);
    EXPECT_EQ(At("G1"), labels[1]);
    EXPECT_EQ(N("G2", 0, 0), 12.5L);
    EXPECT_EQ(N("H2", 0, 0), 8);
    EXPECT_EQ(N("G3", 0, 0), 4);
    EXPECT_EQ(N("H3", 0, 0), 10);
    EXPECT_EQ(N("G4", 0, 0), 50);
    EXPECT_EQ(N("H4", 0, 0), 80);
    EXPECT_EQ(At("F4"), "L'Sum");
    EXPECT_EQ(At("I1"), "") << "three columns, not four";
    EXPECT_EQ(At("F5"), "") << "four rows";
    Press(VK_HOME);
    Shot("session20_transposed.png");
    Ctrl('Z');
    EXPECT_EQ(At("F1"), "");
    EXPECT_EQ(At("H4"), "");
    StillUsable("A20");
}

// Days since the serial count's origin, by the civil calendar.
long double DateSerial(int year, unsigned month, unsigned day) {
    using namespace std::chrono;
    return static_cast<long double>(
        (sys_days{std::chrono::year{year} / month / day} - sys_days{1899y / December / 30}).count());
}

TEST_F(AnalysisSession, ImportedLinesParsedByAFormatLineMadeFromTheFirst) {
    TypeRows({{"Epler    12.5   31-Jan-2026"}, {"P\xE6rer     8     15-Feb-2026"}, {"Plommer  abc    1-Mar-2026"}});
    Pick('O', 'A');
    ASSERT_NE(Page(), 0);
    ASSERT_EQ(Text(Page()), "Analyser syntaks");
    Alt('I');
    Type("a1..a3");
    Alt('U');
    Type("c1");
    Choose('F');
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    // The format line goes in above the lines, in a row of its own, which
    // takes the output down with it.
    EXPECT_EQ(At("A1"), "L|E>>>>****V>>>***D>>>>>>>>>>");
    EXPECT_EQ(At("A2"), "L'Epler    12.5   31-Jan-2026") << "the line itself stays";
    EXPECT_EQ(At("C1"), "");
    EXPECT_EQ(At("C2"), "L'Epler");
    EXPECT_EQ(N("D2", 0, 0), 12.5L);
    EXPECT_EQ(N("E2", 0, 0), DateSerial(2026, 1, 31));
    EXPECT_EQ(N("E3", 0, 0), DateSerial(2026, 2, 15));
    EXPECT_EQ(At("C3"), "L'P\x01\x91rer");
    EXPECT_EQ(N("D3", 0, 0), 8);
    EXPECT_EQ(At("D4"), "L'abc") << "no number: kept as text";
    EXPECT_EQ(N("E4", 0, 0), DateSerial(2026, 3, 1));
    // The dates show as dates; the numbers keep the sheet's format.
    EXPECT_NE(CellAttrWordGet(testsupport::CellAt("E2")), CellAttrWordGet(testsupport::CellAt("D2")));
    EXPECT_EQ(CellAttrWordGet(testsupport::CellAt("E2")), CellAttrWordGet(testsupport::CellAt("E4")));
    EXPECT_EQ(At("F2"), "") << "three fields, three columns";
    Press(VK_HOME);
    Shot("session20_parse.png");
    StillUsable("A20");
}

// A weekly fill that runs over two sheets: down the first sheet's column,
// then on into the next sheet, ending before the stop is passed.
TEST_F(AnalysisSession, AWeeklyFillRunsOnIntoTheNextSheetAndStopsAtTheStop) {
    InsertSheetsAfter(1);
    ASSERT_EQ(SheetCount(), 2);
    Pick('O', 'F');
    ASSERT_NE(Page(), 0);
    Alt('O');
    Type("a:a1..b:a3");
    Alt('S');
    Type("5-Jan-2026");
    Alt('T');
    Type("1 uke");
    Alt('P');
    Type("1-Feb-2026");
    Shot("session20_fill_page.png");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    const std::pair<const char*, long double> written[] = {
        {"A:A1", DateSerial(2026, 1, 5)},  {"A:A2", DateSerial(2026, 1, 12)}, {"A:A3", DateSerial(2026, 1, 19)},
        {"B:A1", DateSerial(2026, 1, 26)},
    };
    for (const auto& [cell, serial] : written) EXPECT_EQ(N(cell, 0, 0), serial) << cell;
    EXPECT_EQ(At("B:A2"), "") << "2 February is past the stop";
    EXPECT_EQ(At("B:A3"), "");
    EXPECT_EQ(CellAttrWordGet(testsupport::CellAt("B:A1")), CellAttrWordGet(testsupport::CellAt("A:A1")))
        << "the second sheet's date shows as the first's";
    Press(VK_HOME);
    Shot("session20_fill_sheets.png");
    Ctrl('Z');
    EXPECT_EQ(At("A:A1"), "");
    EXPECT_EQ(At("B:A1"), "");
}

// Fourteen records, more than a quick pass can put in order alone: the
// region mixes blanks, labels, @NA, numbers and @ERR, and ties in it are
// broken by the amount, largest first. The order is worked out here from
// the kinds' ranking (blank, label, NA, number, ERR) and the values.
TEST_F(AnalysisSession, FourteenRecordsByAMixedRegionThenAmountDescending) {
    struct Record {
        std::string name, region;
        int amount;
    };
    const std::vector<Record> records = {
        {"Kari", "Nord", 5},  {"Ola", "", 7},      {"Per", "Vest", 1},   {"Anne", "@NA", 4},  {"Lise", "12", 9},
        {"Jon", "Nord", 8},   {"Nils", "@ERR", 2}, {"Eva", "Vest", 6},   {"Tor", "3", 3},     {"Siv", "", 10},
        {"Geir", "Nord", 11}, {"Mona", "12", 13},  {"Arne", "@NA", 14}, {"Liv", "Vest", 12},
    };
    std::vector<std::vector<std::string>> rows = {{"Navn", "Region", "Bel\xF8p"}};
    for (const Record& r : records) rows.push_back({r.name, r.region, std::to_string(r.amount)});
    TypeRows(rows);
    auto rank = [](const std::string& region) {
        if (region.empty()) return 0;
        if (region == "@NA") return 2;
        if (region == "@ERR") return 4;
        return std::isdigit(static_cast<unsigned char>(region[0])) ? 3 : 1;
    };
    std::vector<Record> sorted = records;
    std::sort(sorted.begin(), sorted.end(), [&](const Record& a, const Record& b) {
        if (rank(a.region) != rank(b.region)) return rank(a.region) < rank(b.region);
        if (rank(a.region) == 3 && a.region != b.region) return std::stoi(a.region) < std::stoi(b.region);
        if (rank(a.region) == 1 && a.region != b.region) return a.region < b.region;
        return a.amount > b.amount;
    });

    Pick('O', 'O');
    ASSERT_NE(Page(), 0);
    Alt('D');
    Type("a2..c15");
    Alt('O');
    Type("b2");
    Alt('L');
    Alt('O');
    Type("c2");
    Alt('F');
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(At("A1"), "L'Navn") << "the header stays";
    for (size_t i = 0; i < sorted.size(); ++i) {
        std::string row = std::to_string(i + 2);
        EXPECT_EQ(At(("A" + row).c_str()), "L'" + sorted[i].name) << "row " << row;
        EXPECT_EQ(N(("C" + row).c_str(), 0, 0), sorted[i].amount) << "row " << row;
    }
    Press(VK_HOME);
    Shot("session20_sorted.png");

    Ctrl('Z');
    for (size_t i = 0; i < records.size(); ++i) {
        std::string row = std::to_string(i + 2);
        EXPECT_EQ(At(("A" + row).c_str()), "L'" + records[i].name) << "undone, row " << row;
    }
    StillUsable("A20");
}

// A matrix inverted over itself, as a user short of room does: a regular
// one turns into its inverse, a singular one is refused and keeps its
// numbers. Over two sheets, a singular second sheet leaves the first
// sheet's output unwritten too.
TEST_F(AnalysisSession, AMatrixInvertedOverItselfKeepsItsNumbersWhenRefused) {
    auto invert = [&](const char* matrix, const char* output) { MatrixPage('I', matrix, nullptr, output); };
    // [[2, 1], [1, 1]] has determinant 1 and the inverse [[1, -1], [-1, 2]].
    TypeRows({{"2", "1"}, {"1", "1"}, {"", ""}, {"1", "2"}, {"2", "4"}});
    invert("a1..b2", "a1");
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    const char* inverse[][2] = {{"A1", "N1"}, {"B1", "N-1"}, {"A2", "N-1"}, {"B2", "N2"}};
    for (const auto& [cell, text] : inverse) EXPECT_EQ(At(cell), text) << cell;

    // [[1, 2], [2, 4]]: the second row is twice the first.
    invert("a4..b5", "a4");
    const std::string singular = ErrorBoxText();
    EXPECT_NE(singular, "") << "the refusal is shown";
    while (Page() != 0) Press(VK_ESCAPE);
    const char* kept[][2] = {{"A4", "N1"}, {"B4", "N2"}, {"A5", "N2"}, {"B5", "N4"}};
    for (const auto& [cell, text] : kept) EXPECT_EQ(At(cell), text) << cell << " keeps its number";

    // Sheet A regular, sheet B singular; the output's old contents stay.
    InsertSheetsAfter(1);
    TypeRows({{"4", "0"}, {"0", "5"}}, "A:D1");
    TypeRows({{"3", "6"}, {"1", "2"}}, "B:D1");
    TypeRows({{"gammel"}}, "A:G1");
    invert("a:d1..b:e2", "a:g1");
    EXPECT_EQ(ErrorBoxText(), singular);
    while (Page() != 0) Press(VK_ESCAPE);
    EXPECT_EQ(At("A:G1"), "L'gammel") << "nothing written when one sheet is refused";
    EXPECT_EQ(At("A:H2"), "");
    EXPECT_EQ(At("B:G1"), "");
    Press(VK_HOME);
    Shot("session20_matrix_refused.png");
    StillUsable("A:A20");
}

}  // namespace
