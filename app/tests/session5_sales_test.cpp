// A sales report a user keeps over three sheets, one per region, each with
// two goods over nine weeks: the sheets named on their tabs, each sheet's
// column sums copied across and from sheet to sheet with Rediger > Kopier,
// a grand total and the list statistics over the 3-D range, sheet names
// typed into formulas in either case, each week's share of the grand total
// copied down and across with its absolute reference. Then a row inserted
// inside the summed range on all three sheets and filled in, a column
// deleted on all three, the delete taken back, the report saved and opened
// again and a sheet renamed. Every value is checked against the test's own
// arithmetic.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/tests/session_steps.h"
#include "core/text/tmbcs.h"
#include "display/tabs/tabs.h"
#include "model/names/sheetnames.h"

namespace {

constexpr int kSheets = 3;
constexpr int kWeeks = 9;

struct SalesReport : SessionSteps {
    // What sheet s sold of good g (0 skis, 1 bicycles) in week w; some
    // halves, so that the rounding has something to do.
    static double Sold(int s, int g, int w) { return 100 + 37 * s + 13 * ((w * 5) % 9) + 50 * g + (w % 2 ? 0.5 : 0); }
    // "B:C5" for sheet 1, column 2, row 4 (from 0; the report keeps to
    // columns A to Z).
    static std::string Cell(int sheet, int column, int row) {
        return std::string(1, static_cast<char>('A' + sheet)) + ":" + static_cast<char>('A' + column) +
               std::to_string(row + 1);
    }
    static std::string Num(double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.15g", v);
        return text;
    }
    // A sheet named on its tab: a double click opens the name, the typed
    // text replaces it.
    void NameTab(int sheet, const std::string& name) {
        TypeTabName(sheet, name);
        char expected[16] = {};
        TmbcsFromHost(name.c_str(), expected, sizeof expected);
        ASSERT_NE(SheetNameGet(sheet), nullptr);
        EXPECT_STREQ(SheetNameGet(sheet), expected);
    }
};

TEST_F(SalesReport, ThreeRegionsTotalledThroughTheSheetsAndReshaped) {
    InsertSheetsAfter(2);
    ASSERT_EQ(SheetCount(), kSheets);
    for (int s = 0; s < kSheets; ++s) {
        GoTo(Cell(s, 1, 0));
        Entry("Ski", VK_RIGHT);
        Entry("Sykkel");
        for (int w = 0; w < kWeeks; ++w) {
            GoTo(Cell(s, 0, w + 1));
            Entry("Uke " + std::to_string(w + 1), VK_RIGHT);
            Entry(Num(Sold(s, 0, w)), VK_RIGHT);
            Entry(Num(Sold(s, 1, w)));
        }
    }
    NameTab(0, "Nord");
    NameTab(1, "Vest");
    NameTab(2, "S\xF8r");
    if (HasFatalFailure()) return;

    // Each good's sum on the first sheet, copied across with the keys, then
    // the pair copied to the other sheets with Rediger > Kopier.
    GoTo("A:B12");
    Entry("@SUM(B2..B10)");
    Ctrl('C');
    Press(VK_RIGHT);
    Ctrl('V');
    GoTo("A:B12");
    Shift(VK_RIGHT);
    Pick('R', 'K');
    for (int s = 1; s < kSheets; ++s) {
        GoTo(Cell(s, 1, 11));
        Ctrl('V');
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
    }
    double grand = 0, most = -1, least = 1e9, rounded = 0;
    for (int s = 0; s < kSheets; ++s) {
        for (int g = 0; g < 2; ++g) {
            double sum = 0;
            for (int w = 0; w < kWeeks; ++w) {
                sum += Sold(s, g, w);
                most = std::max(most, Sold(s, g, w));
                least = std::min(least, Sold(s, g, w));
            }
            EXPECT_DOUBLE_EQ(static_cast<double>(Number(Cell(s, 1 + g, 11))), sum) << Cell(s, 1 + g, 11);
            grand += sum;
        }
    }
    const double mean = grand / (kSheets * 2 * kWeeks);
    rounded = std::round(mean * 10) / 10;

    // The grand total and the statistics through the three sheets.
    GoTo("A:F12");
    Entry("@SUM(A:B2..C:C10)");
    const char* stats[] = {"@MAX(A:B2..C:C10)", "@MIN(A:B2..C:C10)", "@AVG(A:B2..C:C10)", "@COUNT(A:B2..C:C10)",
                           "@ROUND(@AVG(A:B2..C:C10),1)"};
    for (int i = 0; i < 5; ++i) {
        GoTo(Cell(0, 7, 1 + i));
        Entry(stats[i]);
    }
    EXPECT_DOUBLE_EQ(static_cast<double>(Number("A:F12")), grand);
    EXPECT_DOUBLE_EQ(static_cast<double>(Number("A:H2")), most);
    EXPECT_DOUBLE_EQ(static_cast<double>(Number("A:H3")), least);
    EXPECT_NEAR(static_cast<double>(Number("A:H4")), mean, 1e-12);
    EXPECT_EQ(Number("A:H5"), kSheets * 2 * kWeeks);
    EXPECT_DOUBLE_EQ(static_cast<double>(Number("A:H6")), rounded);
    // The sheets go by their names in the formula as shown.
    const std::string total = At("A:F12");
    EXPECT_NE(total.find("S\x01\x9Br:C10"), std::string::npos) << total;
    // The names typed in either case, the Norwegian letter too, read the
    // same sheets.
    GoTo("A:J1");
    Entry("@SUM(nord:B2..S\xD8R:C10)");
    EXPECT_EQ(Value("A:J1"), Value("A:F12")) << At("A:J1");
    EXPECT_EQ(At("A:J1").rfind("F@SUM(B2..S\x01\x9Br:C10)=", 0), 0u) << At("A:J1");
    GoTo("A:J2");
    Entry("+vest:b2*2");
    EXPECT_DOUBLE_EQ(static_cast<double>(Number("A:J2")), 2 * Sold(1, 0, 0));

    // Each week's share of the grand total on the first sheet: one formula
    // copied down the weeks and across the two goods.
    GoTo("A:D2");
    Entry("+B2/$F$12");
    Ctrl('C');
    Shift(VK_RIGHT);
    for (int w = 1; w < kWeeks; ++w) Shift(VK_DOWN);
    Ctrl('V');
    for (int w = 0; w < kWeeks; ++w) {
        for (int g = 0; g < 2; ++g) {
            std::string at = Cell(0, 3 + g, w + 1);
            EXPECT_NEAR(static_cast<double>(Number(at)), Sold(0, g, w) / grand, 1e-15) << at;
        }
    }
    EXPECT_EQ(At("A:E10").substr(0, 10), "F+C10/$F$1") << At("A:E10");
    GoTo("A:A1");
    Shot("session5_sales_report.png");

    // A row inserted at week 4 on all three sheets: every range through it
    // grows, nothing changes its value until the new week is filled in.
    Structure(560, 'R', "A:A5..C:A5");
    EXPECT_EQ(At("A:A5"), "");
    EXPECT_EQ(At("A:A6"), "L'Uke 4");
    EXPECT_DOUBLE_EQ(static_cast<double>(Number("A:F13")), grand);
    EXPECT_NE(At("A:F13").find("C11)"), std::string::npos) << At("A:F13");
    EXPECT_NE(At("C:B13").find("B2..B11"), std::string::npos) << At("C:B13");
    const double added[kSheets][2] = {{12.5, 7}, {30, 0.25}, {1000, 4}};
    for (int s = 0; s < kSheets; ++s) {
        GoTo(Cell(s, 1, 4));
        Entry(Num(added[s][0]), VK_RIGHT);
        Entry(Num(added[s][1]));
    }
    double grown = grand;
    for (int s = 0; s < kSheets; ++s) grown += added[s][0] + added[s][1];
    EXPECT_DOUBLE_EQ(static_cast<double>(Number("A:F13")), grown);
    EXPECT_DOUBLE_EQ(static_cast<double>(Number("A:H2")), 1000);
    EXPECT_DOUBLE_EQ(static_cast<double>(Number("A:H3")), 0.25);
    EXPECT_EQ(Number("A:H6"), kSheets * 2 * (kWeeks + 1)) << "the statistics moved down with the row";
    EXPECT_NEAR(static_cast<double>(Number("A:H4")), grown / (kSheets * 2 * (kWeeks + 1)), 1e-12);
    double southSkis = added[2][0];
    for (int w = 0; w < kWeeks; ++w) southSkis += Sold(2, 0, w);
    EXPECT_DOUBLE_EQ(static_cast<double>(Number("C:B13")), southSkis);
    EXPECT_NEAR(static_cast<double>(Number("A:D6")), Sold(0, 0, 3) / grown, 1e-15) << "the share follows the total";
    EXPECT_EQ(At("A:D5"), "") << "the new row has no share formula";

    // The bicycles' column deleted on all three sheets: the grand total
    // and the statistics keep only the skis, the skis' shares move left
    // and the bicycles' shares lose what they read.
    const ModelText beforeDelete = ModelText::Now();
    Structure(561, 'K', "A:C1..C:C1");
    EXPECT_EQ(At("A:B1"), "L'Ski");
    EXPECT_EQ(At("A:C1"), "");
    double skis = 0, skiMost = -1;
    for (int s = 0; s < kSheets; ++s) {
        skis += added[s][0];
        skiMost = std::max(skiMost, added[s][0]);
        for (int w = 0; w < kWeeks; ++w) {
            skis += Sold(s, 0, w);
            skiMost = std::max(skiMost, Sold(s, 0, w));
        }
    }
    EXPECT_DOUBLE_EQ(static_cast<double>(Number("A:E13")), skis) << At("A:E13");
    EXPECT_DOUBLE_EQ(static_cast<double>(Number("A:G2")), skiMost);
    EXPECT_EQ(Number("A:G6"), kSheets * (kWeeks + 1));
    EXPECT_NEAR(static_cast<double>(Number("A:C2")), Sold(0, 0, 0) / skis, 1e-15) << At("A:C2");
    EXPECT_EQ(Value("A:D2"), "ERR") << At("A:D2");
    GoTo("A:A1");
    Shot("session5_sales_deleted.png");

    Ctrl('Z');
    EXPECT_EQ(ModelText::Now(), beforeDelete) << "the delete taken back";
    EXPECT_DOUBLE_EQ(static_cast<double>(Number("A:F13")), grown);

    // Saved and opened again: the named sheets, the formulas through them
    // and their values are as they were.
    SaveCloseAndOpen("salg");
    if (HasFatalFailure()) return;
    EXPECT_EQ(ModelText::Now(), beforeDelete);
    char south[16] = {};
    TmbcsFromHost("S\xF8r", south, sizeof south);
    ASSERT_NE(SheetNameGet(2), nullptr);
    EXPECT_STREQ(SheetNameGet(2), south);
    EXPECT_DOUBLE_EQ(static_cast<double>(Number("A:F13")), grown);

    // A sheet renamed: the formulas that name it follow.
    NameTab(1, "Midt");
    EXPECT_EQ(At("A:J2").rfind("F+Midt:B2*2=", 0), 0u) << At("A:J2");
    EXPECT_DOUBLE_EQ(static_cast<double>(Number("A:J2")), 2 * Sold(1, 0, 0));
}

}  // namespace
