// A shopping list a user types with Norwegian letters: goods, prices with a
// label where a price is unknown and a blank where none was typed, and
// counts. The list statistics count the label as a zero and skip the blank
// (the numbers-only forms skip both); the lookups find goods by their
// Norwegian names; the text functions work on the typed labels letter by
// letter. A change of one price reaches every formula.
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "app/tests/session_steps.h"

namespace {

struct Shopping : SessionSteps {
    void TypeList() {
        const char* rows[][3] = {
            {"Vare", "Pris", "Antall"},
            {"br\xF8" "d", "39.9", "2"},
            {"eple", "12.5", ""},
            {"\xF8l", "utsolgt", "6"},
            {"\xE6rfugl", "89", "1"},
            {"\xE5kerb\xE6r", "", "3"},
        };
        for (int r = 0; r < 6; ++r) {
            GoTo("A" + std::to_string(r + 1));
            for (int c = 0; c < 3; ++c) {
                if (*rows[r][c]) Type(rows[r][c]);
                Press(VK_RIGHT);
            }
        }
    }
    // The population statistics of a list, as the test works them out.
    static double Mean(const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0) / v.size(); }
    static double Variance(const std::vector<double>& v) {
        double m = Mean(v);
        double s = 0;
        for (double x : v) s += (x - m) * (x - m);
        return s / v.size();
    }
};

TEST_F(Shopping, StatisticsLookupsAndTextOverTypedNorwegianGoods) {
    TypeList();
    EXPECT_EQ(At("A4"), "L'\x01\x9Bl");
    EXPECT_EQ(At("B4"), "L'utsolgt");
    EXPECT_EQ(At("B6"), "") << "nothing typed";

    const char* formulas[] = {
        "@COUNT(B2..B6)",  "@SUM(B2..B6)",   "@AVG(B2..B6)",   "@STD(B2..B6)",   "@VAR(B2..B6)",
        "@NCOUNT(B2..B6)", "@NAVG(B2..B6)",  "@MIN(B2..B6)",   "@MAX(B2..B6)",   "@NMIN(B2..B6)",
        "@VLOOKUP(\"\xF8l\",A2..C6,2)",      "@VLOOKUP(\"\xE6rfugl\",A2..C6,1)", "@HLOOKUP(\"Antall\",A1..C6,5)",
        "@INDEX(A1..C6,1,4)",                "@CHOOSE(2,A2,A3,A4)",              "@MATCH(\"\xE5kerb\xE6r\",A1..A6,0)",
        "@UPPER(A2)",      "@PROPER(A6)",    "@LEFT(A5,2)",    "@MID(A6,1,3)",   "@LENGTH(A6)",
        "@REPLACE(A2,2,1,\"\xE6\")",         "@VLOOKUP(\"kaffe\",A2..C6,1)",
    };
    int row = 1;
    for (const char* f : formulas) {
        GoTo("E" + std::to_string(row++));
        Entry(f);
    }

    // Values against the test's own: the label counts as 0, the blank not
    // at all; the numbers-only forms skip both.
    const std::vector<double> counted = {39.9, 12.5, 0, 89};
    const std::vector<double> numbers = {39.9, 12.5, 89};
    EXPECT_EQ(Number("E1"), 4);
    EXPECT_NEAR(Number("E2"), 141.4, 1e-12);
    EXPECT_NEAR(Number("E3"), Mean(counted), 1e-12);
    EXPECT_NEAR(Number("E4"), std::sqrt(Variance(counted)), 1e-12);
    EXPECT_NEAR(Number("E5"), Variance(counted), 1e-10);
    EXPECT_EQ(Number("E6"), 3);
    EXPECT_NEAR(Number("E7"), Mean(numbers), 1e-12);
    EXPECT_EQ(Number("E8"), 0) << "the label counts as 0";
    EXPECT_EQ(Number("E9"), 89);
    EXPECT_NEAR(Number("E10"), 12.5, 1e-12);
    EXPECT_EQ(Number("E11"), 6) << "\xF8l found by its name";
    EXPECT_EQ(Number("E12"), 89);
    EXPECT_EQ(Number("E13"), 3) << "five rows below the heading";
    EXPECT_EQ(Number("E14"), 89) << "column 1, row 4 of the list";
    EXPECT_EQ(Value("E15"), "'\x01\x9Bl");
    EXPECT_EQ(Number("E16"), 5);
    EXPECT_EQ(Value("E17"), "'BR\x01\x9D" "D");
    EXPECT_EQ(Value("E18"), "'\x01\x8Fkerb\x01\x91r");
    EXPECT_EQ(Value("E19"), "'\x01\x91r");
    EXPECT_EQ(Value("E20"), "'ker");
    EXPECT_EQ(Number("E21"), 7) << "each Norwegian letter is one character";
    EXPECT_EQ(Value("E22"), "'br\x01\x91" "d");
    EXPECT_EQ(Value("E23"), "ERR") << "no such goods";
    GoTo("A1");
    Shot("session3_lookup_list.png");

    // The unknown price typed: every statistic and lookup follows.
    GoTo("B4");
    Entry("45");
    const std::vector<double> all = {39.9, 12.5, 45, 89};
    EXPECT_EQ(Number("E1"), 4);
    EXPECT_NEAR(Number("E3"), Mean(all), 1e-12);
    EXPECT_NEAR(Number("E4"), std::sqrt(Variance(all)), 1e-12);
    EXPECT_EQ(Number("E6"), 4);
    EXPECT_NEAR(Number("E8"), 12.5, 1e-12);
    // And the blank filled in: the count grows by one.
    GoTo("B6");
    Entry("20");
    EXPECT_EQ(Number("E1"), 5);
    EXPECT_NEAR(Number("E2"), 206.4, 1e-12);
}

}  // namespace
