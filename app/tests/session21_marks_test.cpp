// A teacher's marks for three classes, one sheet each: scores typed with a
// label where a pupil was ill or excused and a blank where nothing was
// handed in. The statistics over the three sheets at once count the labels
// as zeros and skip the blanks (the numbers-only forms and the order
// statistics skip both); grades found by an approximate table lookup and
// by nested @IFs, a bonus by a lookup across a row, names found exactly;
// lookups and picks out of their tables give ERR. Then a missing score
// typed as @NA and an excused one as @ERR: NA and ERR run through every
// statistic, ERR winning, and @ISNA and @ISERR catch them.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "app/tests/session21_steps.h"

namespace {

struct Marks : FormulaSteps {
    // The population (b = 0) or sample (b = 1) variance.
    static long double Variance(const std::vector<long double>& v, int b) {
        const long double mean = std::accumulate(v.begin(), v.end(), 0.0L) / v.size();
        long double s = 0;
        for (long double x : v) s += (x - mean) * (x - mean);
        return s / (v.size() - b);
    }
    static long double Mean(const std::vector<long double>& v) {
        return std::accumulate(v.begin(), v.end(), 0.0L) / v.size();
    }
    static std::string Grade(long double score) {
        const long double edges[] = {95, 85, 70, 55, 40};
        const char* grades[] = {"A", "B", "C", "D", "E"};
        for (int i = 0; i < 5; ++i) {
            if (score >= edges[i]) return grades[i];
        }
        return "F";
    }
};

TEST_F(Marks, ThreeClassesGradedAndSummedThroughTheSheets) {
    InsertSheetsAfter(2);
    ASSERT_EQ(SheetCount(), 3);
    struct Pupil {
        const char* name;
        const char* score;   // "" when nothing was handed in
    };
    const Pupil classes[3][5] = {
        {{"Kari", "78"}, {"\xD8yvind", "91"}, {"Per", "syk"}, {"\xC5se", ""}, {"Lars", "55"}},
        {{"Nina", "62"}, {"Bj\xF8rn", "88"}, {"Ida", "40"}, {"Tor", "100"}, {"Siv", ""}},
        {{"Ola", "70"}, {"M\xE6rta", "fritatt"}, {"Eva", "84"}, {"Jon", "33"}, {"Liv", "95"}},
    };
    const char* sheets[3] = {"a", "b", "c"};
    for (int s = 0; s < 3; ++s) {
        GoTo(std::string(sheets[s]) + ":a1");
        Entry("Navn", VK_RIGHT);
        Entry("Poeng");
        for (int p = 0; p < 5; ++p) {
            GoTo(std::string(sheets[s]) + ":a" + std::to_string(p + 2));
            Entry(classes[s][p].name, VK_RIGHT);
            if (*classes[s][p].score) Entry(classes[s][p].score);
        }
    }
    EXPECT_EQ(At("C:B3"), "L'fritatt");
    std::vector<long double> standard;   // labels as 0, blanks left out
    std::vector<long double> numbers;
    for (const auto& c : classes) {
        for (const Pupil& p : c) {
            if (!*p.score) continue;
            const bool label = p.score[0] >= 'a';
            standard.push_back(label ? 0 : std::stold(p.score));
            if (!label) numbers.push_back(std::stold(p.score));
        }
    }
    std::vector<long double> sorted = numbers;
    std::sort(sorted.begin(), sorted.end());

    // The grade table and a bonus row on the first sheet.
    GoTo("a:g1");
    for (const char* edge : {"0", "40", "55", "70", "85", "95"}) Entry(edge, VK_DOWN);
    GoTo("a:h1");
    for (const char* grade : {"F", "E", "D", "C", "B", "A"}) Entry(grade, VK_DOWN);
    GoTo("a:j1");
    for (const char* edge : {"0", "50", "80", "100"}) Entry(edge, VK_RIGHT);
    GoTo("a:j2");
    for (const char* bonus : {"0", "100", "250", "500"}) Entry(bonus, VK_RIGHT);

    // Grades of the first class: the lookup and nested @IFs side by side,
    // and the bonus.
    GoTo("a:c2");
    Entry("@VLOOKUP(B2,$G$1..$H$6,1)", VK_RIGHT);
    Entry("@IF(B2>=95,\"A\",@IF(B2>=85,\"B\",@IF(B2>=70,\"C\",@IF(B2>=55,\"D\",@IF(B2>=40,\"E\",\"F\")))))", VK_RIGHT);
    Entry("@HLOOKUP(B2,$J$1..$M$2,1)");
    GoTo("a:c2");
    Shift(VK_RIGHT);
    Shift(VK_RIGHT);
    Ctrl('C');
    GoTo("a:c3");
    for (int i = 0; i < 3; ++i) Shift(VK_DOWN);
    Shift(VK_RIGHT);
    Shift(VK_RIGHT);
    Ctrl('V');
    const long double bonusEdges[] = {0, 50, 80, 100};
    const long double bonuses[] = {0, 100, 250, 500};
    for (int p = 0; p < 5; ++p) {
        const std::string r = std::to_string(p + 2);
        const char* typed = classes[0][p].score;
        SCOPED_TRACE(classes[0][p].name);
        if (std::string(typed) == "syk") {
            EXPECT_EQ(Value(("A:C" + r).c_str()), "ERR") << "a word is not found among the scores";
            EXPECT_EQ(Value(("A:D" + r).c_str()), "'F") << "the word counts as 0";
            continue;
        }
        const long double score = *typed ? std::stold(typed) : 0;
        EXPECT_EQ(Value(("A:C" + r).c_str()), "'" + Grade(score));
        EXPECT_EQ(Value(("A:D" + r).c_str()), "'" + Grade(score));
        long double bonus = 0;
        for (int i = 0; i < 4; ++i) {
            if (score >= bonusEdges[i]) bonus = bonuses[i];
        }
        EXPECT_EQ(Number("A:E" + r), bonus);
    }

    // The statistics over the three classes at once, on the last sheet.
    const std::string all = "A:B2..C:B6";
    const std::vector<std::string> stats = {
        "@COUNT(" + all + ")",  "@NCOUNT(" + all + ")", "@SUM(" + all + ")",   "@AVG(" + all + ")",
        "@NAVG(" + all + ")",   "@VAR(" + all + ")",    "@VARS(" + all + ")",  "@STD(" + all + ")",
        "@STDS(" + all + ")",   "@NVAR(" + all + ")",   "@NVARS(" + all + ")", "@NSTDS(" + all + ")",
        "@MIN(" + all + ")",    "@NMIN(" + all + ")",   "@MAX(" + all + ")",   "@MEDIAN(" + all + ")",
        "@LARGE(" + all + ",2)", "@SMALL(" + all + ",1)", "@LARGE(" + all + ",12)",
        "@SUMPRODUCT(A:B2..A:B6,B:B2..B:B6)",
    };
    TypeDown("c:d1", stats);
    const long double sum = std::accumulate(standard.begin(), standard.end(), 0.0L);
    EXPECT_EQ(Number("C:D1"), 13);
    EXPECT_EQ(Number("C:D2"), 11);
    Near("C:D3", sum);
    Near("C:D4", sum / 13);
    Near("C:D5", sum / 11);
    Near("C:D6", Variance(standard, 0));
    Near("C:D7", Variance(standard, 1));
    Near("C:D8", std::sqrt(Variance(standard, 0)));
    Near("C:D9", std::sqrt(Variance(standard, 1)));
    Near("C:D10", Variance(numbers, 0));
    Near("C:D11", Variance(numbers, 1));
    Near("C:D12", std::sqrt(Variance(numbers, 1)));
    EXPECT_EQ(Number("C:D13"), 0) << "a word counts as 0";
    EXPECT_EQ(Number("C:D14"), sorted.front());
    EXPECT_EQ(Number("C:D15"), 100);
    EXPECT_EQ(Number("C:D16"), sorted[sorted.size() / 2]) << "eleven numbers: the sixth";
    EXPECT_EQ(Number("C:D17"), sorted[sorted.size() - 2]);
    EXPECT_EQ(Number("C:D18"), sorted.front());
    EXPECT_EQ(Value("C:D19"), "ERR") << "only eleven numbers";
    EXPECT_EQ(Number("C:D20"), 78 * 62 + 91 * 88) << "words and blanks multiply as 0";
    // The averages as the sheet shows them, then with one decimal.
    char text[32];
    // Eight characters of the nine: two digits, the point and five
    // decimals.
    std::snprintf(text, sizeof text, "%.5Lf", sum / 13);
    EXPECT_EQ(Shown("C:D4"), text);
    NumberFormat(formlist::kFixed, -1, "1", "c:d4..c:d12");
    std::snprintf(text, sizeof text, "%.1Lf", sum / 11);
    EXPECT_EQ(Shown("C:D5"), text);
    Shot("session21_marks_stats.png");

    // Lookups and picks outside their tables.
    TypeDown("a:l5", {"@VLOOKUP(-5,G1..H6,1)", "@VLOOKUP(50,G1..H6,2)", "@VLOOKUP(\"Lars\",A2..B6,0)",
                      "@VLOOKUP(\"lars\",A2..B6,1)", "@VLOOKUP(\"Trond\",A2..B6,1)", "@INDEX(G1..H6,1,5)",
                      "@INDEX(G1..H6,1,6)", "@CHOOSE(3,\"a\",\"b\",\"c\")", "@CHOOSE(2.9,\"a\",\"b\",\"c\")",
                      "@HLOOKUP(120,J1..M2,1)"});
    EXPECT_EQ(Value("A:L5"), "ERR") << "below the first edge";
    EXPECT_EQ(Value("A:L6"), "ERR") << "no third column";
    EXPECT_EQ(Number("A:L7"), 4) << "the place of the name in the column";
    EXPECT_EQ(Number("A:L8"), 55) << "names are found whatever their case";
    EXPECT_EQ(Value("A:L9"), "ERR");
    EXPECT_EQ(Value("A:L10"), "'A");
    EXPECT_EQ(Value("A:L11"), "ERR");
    EXPECT_EQ(Value("A:L12"), "ERR");
    EXPECT_EQ(Value("A:L13"), "'c");
    EXPECT_EQ(Number("A:L14"), 500) << "past the last edge: the last column";

    // A score that is missing typed as NA, then an excused one as ERR.
    TypeDown("c:f1", {"@SUM(" + all + ")", "@AVG(" + all + ")", "@MAX(" + all + ")", "@NAVG(" + all + ")",
                      "@MEDIAN(" + all + ")", "@ISNA(F1)", "@ISERR(F1)", "@IF(@ISNA(F1),\"mangler\",F1)",
                      "@IF(@ISERR(F1),0,F1)", "@COUNT(" + all + ")"});
    GoTo("b:b6");
    Entry("@NA");
    for (const char* cell : {"C:F1", "C:F2", "C:F3", "C:F4", "C:F5"}) {
        EXPECT_EQ(Value(cell), "NA") << cell;
    }
    EXPECT_EQ(Number("C:F6"), 1);
    EXPECT_EQ(Number("C:F7"), 0) << "NA is no ERR";
    EXPECT_EQ(Value("C:F8"), "'mangler");
    EXPECT_EQ(Value("C:F9"), "NA");
    EXPECT_EQ(Number("C:F10"), 14) << "NA is a value that counts";
    EXPECT_EQ(Shown("C:F1"), "NA");
    GoTo("c:b3");
    Entry("@ERR");
    for (const char* cell : {"C:F1", "C:F2", "C:F3", "C:F4", "C:F5"}) {
        EXPECT_EQ(Value(cell), "ERR") << cell << ": ERR wins over NA";
    }
    EXPECT_EQ(Number("C:F6"), 0);
    EXPECT_EQ(Number("C:F7"), 1);
    EXPECT_EQ(Value("C:F8"), "ERR");
    EXPECT_EQ(Number("C:F9"), 0);
    EXPECT_EQ(Value("A:C2"), "'C") << "the first class's grades are not touched";
    GoTo("c:a1");
    Shot("session21_marks_errors.png");
}

TEST_F(Marks, StatisticsOfTooFewValues) {
    Entry("42", VK_DOWN);
    TypeDown("c1", {"@VARS(A1)", "@VAR(A1)", "@STDS(A1)", "@AVG(B1..B3)", "@MAX(B1..B3)", "@NMIN(B1..B3)",
                    "@COUNT(B1..B3)", "@MEDIAN(A1)", "@VARS(A1,A1)"});
    EXPECT_EQ(Value("C1"), "ERR") << "one value has no sample variance";
    EXPECT_EQ(Number("C2"), 0);
    EXPECT_EQ(Value("C3"), "ERR");
    EXPECT_EQ(Value("C4"), "ERR") << "nothing to average";
    EXPECT_EQ(Value("C5"), "ERR");
    EXPECT_EQ(Value("C6"), "ERR");
    EXPECT_EQ(Number("C7"), 0);
    EXPECT_EQ(Number("C8"), 42);
    EXPECT_EQ(Number("C9"), 0) << "the same value twice";
}

// A name looked up is found whatever the case of its letters, the
// Norwegian ones too.
TEST_F(Marks, NorwegianNamesAreFoundWhateverTheirCase) {
    TypeDown("a1", {"Kari", "\xC5se", "\xD8yvind"});
    TypeDown("b1", {"78", "91", "55"});
    TypeDown("d1", {"@VLOOKUP(\"kari\",A1..B3,1)", "@VLOOKUP(\"\xE5se\",A1..B3,1)",
                    "@VLOOKUP(\"\xF8YVIND\",A1..B3,1)"});
    EXPECT_EQ(Number("D1"), 78);
    EXPECT_EQ(Number("D2"), 91);
    EXPECT_EQ(Number("D3"), 55);
}

}  // namespace
