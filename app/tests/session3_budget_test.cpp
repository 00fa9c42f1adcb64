// A household budget kept over a quarter: labels with Norwegian letters,
// amounts typed with thousands separators, sums, averages, a rounded share
// and a verdict per month, a row total copied down and the month's formulas
// copied across with Ctrl+C and Ctrl+V, a quarter sheet that reads the
// first through the sheets; the amounts given the Norwegian currency, the
// share a percent, the label column dragged wider. Saved, closed and
// opened again, every value, format, width and shown text is as before.
#include <cmath>
#include <cstdlib>

#include "app/tests/session_steps.h"
#include "display/paint/celltext.h"
#include "model/views/collayout.h"
#include "platform/screen/testapi.h"

namespace {

struct Budget : SessionSteps {
    // The value part of a formula cell as the fixtures spell it.
    // The text a cell shows in its column as wide as the column is now.
    static std::string Shown(const char* cell) {
        CellAddr a = testsupport::CellAt(cell);
        CellText t;
        return CellTextGet(a, Width(AddrColumn(a)), 0, &t) ? std::string(t.text, static_cast<size_t>(t.length)) : "";
    }
    static int Width(int column) {
        ColumnLayout v;
        return ColumnLayoutOf(0, 0, &v) && v.widths != nullptr ? v.widths[column] : -1;
    }
    // Drags the right border of a column in the letter band by dx pixels.
    void DragColumnBorder(int column, int dx) {
        PaneGeometry g;
        ASSERT_TRUE(PaneGeometryFor(WindowCurrent(), 0, &g));
        PaneLayout l;
        PaneLayoutCompute(g, &l);
        int x = 0;
        for (size_t i = 0; i < l.columns.size(); ++i) {
            if (l.columns[i] == column) x = l.colX[i] + l.colWidth[i];
        }
        ASSERT_GT(x, 0);
        POINT p{x, l.cells.top - l.frameHeight / 2};
        ClientToScreen(WindowCurrent()->children->area, &p);
        HeadlessPostMouseMove(p.x, p.y);
        HeadlessPostMouseButton(0, true, p.x, p.y);
        main.RunUntilIdle();
        for (int step = 1; step <= 4; ++step) {
            HeadlessPostMouseMove(p.x + dx * step / 4, p.y);
            main.RunUntilIdle();
        }
        HeadlessPostMouseButton(0, false, p.x + dx, p.y);
        main.RunUntilIdle();
    }
    // One row of the budget: its label and three months typed along it.
    void Row(const char* row, const char* label, const char* jan, const char* feb, const char* mar) {
        GoTo(std::string("A") + row);
        Entry(label, VK_RIGHT);
        Entry(jan, VK_RIGHT);
        Entry(feb, VK_RIGHT);
        Entry(mar, VK_RIGHT);
    }
};

constexpr double kAmounts[4][3] = {
    {42500, 42500, 43750.50},
    {-12000, -12000, -12000},
    {-5234.75, -4987.30, -5410},
    {-1890.40, -1620, -980.55},
};

TEST_F(Budget, AQuarterTypedCopiedFormattedSavedAndOpenedAgain) {
    Row("1", "Post", "Jan", "Feb", "Mar");
    Entry("Sum");
    Row("2", "L\xF8nn", "42,500", "42,500", "43,750.50");
    Row("3", "Husleie", "-12,000", "-12,000", "-12,000");
    Row("4", "Mat", "-5,234.75", "-4,987.30", "-5,410");
    Row("5", "Str\xF8m", "-1,890.40", "-1,620", "-980.55");
    EXPECT_EQ(At("A2"), "L'L\x01\x9Bnn") << "a Norwegian letter is kept as its two-byte character";
    EXPECT_EQ(At("D2"), "N43750.5");
    EXPECT_EQ(At("C4"), "N-4987.3");

    GoTo("A6");
    Entry("Sum", VK_RIGHT);
    Entry("@SUM(B2..B5)", VK_DOWN);
    GoTo("A7");
    Entry("Snitt", VK_RIGHT);
    Entry("@AVG(B2..B5)", VK_DOWN);
    GoTo("A8");
    Entry("Spart", VK_RIGHT);
    Entry("@ROUND(B6/B2,3)", VK_DOWN);
    GoTo("A9");
    Entry("Status", VK_RIGHT);
    Entry("@IF(B6>21000,\"god\",\"stram\")");

    // The month's four formulas copied to February and March at once: the
    // copy fills the two-column target.
    GoTo("B6");
    Shift(VK_DOWN);
    Shift(VK_DOWN);
    Shift(VK_DOWN);
    Ctrl('C');
    GoTo("C6");
    Shift(VK_RIGHT);
    Ctrl('V');
    EXPECT_EQ(At("D6").rfind("F@SUM(D2..D5)=", 0), 0u) << At("D6");
    EXPECT_EQ(At("C9").rfind("F@IF(C6>21000,", 0), 0u) << At("C9");

    // The row total copied down the rows and onto the month sums.
    GoTo("E2");
    Entry("@SUM(B2..D2)");
    Ctrl('C');
    Shift(VK_DOWN);
    Shift(VK_DOWN);
    Shift(VK_DOWN);
    Shift(VK_DOWN);
    Ctrl('V');
    EXPECT_EQ(At("E6").rfind("F@SUM(B6..D6)=", 0), 0u) << At("E6");

    // A quarter sheet after the first that reads it through the sheets.
    InsertSheetsAfter(1);
    if (HasFatalFailure()) return;
    GoTo("B:A1");
    Entry("Kvartal", VK_RIGHT);
    Entry("@SUM(A:B6..A:D6)", VK_DOWN);
    Entry("@ROUND(@AVG(A:B4..A:D4),2)", VK_DOWN);
    Entry("@IF(B1>=A:E2*0.5,\"ok\",\"lav\")");

    // Each value against the test's own sums.
    double sums[3] = {};
    for (int m = 0; m < 3; ++m) {
        for (int r = 0; r < 4; ++r) sums[m] += kAmounts[r][m];
    }
    const char* months = "BCD";
    for (int m = 0; m < 3; ++m) {
        std::string col(1, months[m]);
        SCOPED_TRACE(col);
        EXPECT_NEAR(Number((col + "6").c_str()), sums[m], 1e-9);
        EXPECT_NEAR(Number((col + "7").c_str()), sums[m] / 4, 1e-9);
        EXPECT_NEAR(Number((col + "8").c_str()), std::round(sums[m] / kAmounts[0][m] * 1000) / 1000, 1e-12);
        EXPECT_EQ(Value((col + "9").c_str()), sums[m] > 21000 ? "'god" : "'stram");
    }
    for (int r = 0; r < 4; ++r) {
        std::string cell = "E" + std::to_string(r + 2);
        EXPECT_NEAR(Number(cell.c_str()), kAmounts[r][0] + kAmounts[r][1] + kAmounts[r][2], 1e-9) << cell;
    }
    const double quarter = sums[0] + sums[1] + sums[2];
    EXPECT_NEAR(Number("E6"), quarter, 1e-9);
    EXPECT_NEAR(Number("B:B1"), quarter, 1e-9);
    EXPECT_NEAR(Number("B:B2"), std::round((kAmounts[2][0] + kAmounts[2][1] + kAmounts[2][2]) / 3 * 100) / 100, 1e-12);
    EXPECT_EQ(Value("B:B3"), quarter >= (kAmounts[0][0] + kAmounts[0][1] + kAmounts[0][2]) * 0.5 ? "'ok" : "'lav");

    // Formats: the amounts and sums in kroner, the share a percent, the
    // month columns wide enough for them, the label column dragged wider.
    Ctrl(VK_NEXT);
    // Sheet A shows where it was left (the go-to put E2 in the corner):
    // back to its first column, whose border is dragged below.
    GoTo("A1");
    NumberFormat(1, 27, "2", "a:b2..a:e7");
    NumberFormat(7, -1, "1", "a:b8..a:d8");
    for (const char* cell : {"b1", "c1", "d1"}) ColumnWidth(13, cell);
    ColumnWidth(14, "e1");
    const int narrow = Width(0);
    DragColumnBorder(0, 30);
    const int dragged = Width(0);
    EXPECT_GT(dragged, narrow) << "the border followed the mouse";

    // The kroner with the thousands separator and two decimals, the
    // minus before the symbol; the share with one decimal.
    EXPECT_EQ(Shown("A:B2"), "kr42,500.00");
    EXPECT_EQ(Shown("A:B3"), "-kr12,000.00");
    EXPECT_EQ(Shown("A:D4"), "-kr5,410.00");
    EXPECT_EQ(Shown("A:B8"), "55.0%");
    EXPECT_EQ(Shown("A:E6"), "kr72,627.50");

    GoTo("A:A1");
    const ModelText before = ModelText::Now();
    std::map<std::string, std::string> shown;
    for (const char* col : {"A", "B", "C", "D", "E"}) {
        for (int row = 1; row <= 9; ++row) {
            std::string cell = std::string("A:") + col + std::to_string(row);
            shown[cell] = Shown(cell.c_str());
        }
    }
    Shot("session3_budget_before.png");

    SaveCloseAndOpen("budsjett");
    if (HasFatalFailure()) return;
    GoTo("A:A1");
    Shot("session3_budget_after.png");

    EXPECT_EQ(ModelText::Now(), before);
    EXPECT_EQ(Width(0), dragged);
    EXPECT_EQ(Width(4), 14);
    for (const auto& [cell, text] : shown) EXPECT_EQ(Shown(cell.c_str()), text) << cell;
    EXPECT_NEAR(Number("B:B1"), quarter, 1e-9) << "the quarter sheet came back with its value";
}

}  // namespace
