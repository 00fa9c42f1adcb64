// A quarterly report dressed for the eye with the Stil pages over blocks
// the user selects with the mouse: a line round the whole table, a heading
// centred in its cell, a total too wide for its column shown as asterisks.
// The pixels are read back from the screen: the outline black where the
// grid would be grey, the centred heading's ink half way across its cell.
// A figure changed afterwards repaints its own cell and nothing more; Vis >
// Zoom inn widens every column on the screen by a tenth.
#include "app/tests/session_steps.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "display/select/selection.h"
#include "testsupport/sheet_fixture.h"

namespace {

struct DressedReport : SessionSteps {
    void Down(POINT p) {
        HeadlessPostMouseMove(p.x, p.y);
        HeadlessPostMouseButton(0, true, p.x, p.y);
        main.RunUntilIdle();
    }
    // A block selected by a drag from one cell to another.
    void Select(const char* from, const char* to) {
        Down(CellMiddle(from));
        Move(CellMiddle(to));
        Button(CellMiddle(to), false);
        RangeRecord sel{};
        ASSERT_NE(SelListCurrent(&sel), 0);
        ASSERT_EQ(sel.start, testsupport::CellAt(from));
        ASSERT_EQ(sel.end, testsupport::CellAt(to));
    }
    // The pointer away from the table with the arrows, so that its box
    // hides nothing and the pane keeps A1 at its corner.
    void PointerAway() {
        Press(VK_HOME);
        Press(VK_RIGHT, 4);
        Press(VK_DOWN, 8);
    }
    uint32_t Px(int x, int y) {
        UserFlushScreen();
        return main.Pixel(x, y);
    }
    static int Red(uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); }
    static int Green(uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); }
    static int Blue(uint32_t p) { return static_cast<int>(p & 0xFF); }
    static bool Dark(uint32_t p) { return Red(p) < 64 && Green(p) < 64 && Blue(p) < 64; }
    static bool White(uint32_t p) { return p == 0xFFFFFF; }
    // The first and last column of a cell's rectangle that hold ink darker
    // than the cell's white, -1 when none.
    std::pair<int, int> InkColumns(const RECT& r) {
        UserFlushScreen();
        int first = -1, last = -1;
        for (int x = r.left + 2; x < r.right - 2; ++x) {
            for (int y = r.top + 2; y < r.bottom - 2; ++y) {
                if (Dark(main.Pixel(x, y))) {
                    if (first < 0) first = x;
                    last = x;
                    break;
                }
            }
        }
        return {first, last};
    }
    // The entry of a list of the page whose text holds a piece; -1 when none.
    static int ListIndex(HWND page, int id, const std::string& piece) {
        HWND list = GetDlgItem(page, id);
        for (int i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
            char item[80] = {};
            SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
            if (std::string(item).find(piece) != std::string::npos) return i;
        }
        return -1;
    }
};

TEST_F(DressedReport, AnOutlineACentredHeadingAndAsterisksShowAsTheUserSetThem) {
    Entry("Region", VK_RIGHT);
    Entry("Salg", VK_RIGHT);
    Entry("Kost");
    GoTo("A2");
    for (const char* r : {"Nord", "Midt", "S\xF8r"}) Entry(r, VK_DOWN);
    GoTo("B2");
    for (const char* v : {"1200", "3400", "560"}) Entry(v, VK_DOWN);
    GoTo("C2");
    for (const char* v : {"800", "2100", "300"}) Entry(v, VK_DOWN);
    GoTo("A6");
    Entry("Sum");
    // A total of millions: with separators and two decimals it needs more than
    // the column's nine characters.
    GoTo("B6");
    Entry("1234567.5");
    Press(VK_HOME);

    // A line round the whole table.
    Select("A1", "C4");
    PickById('S', 587);
    HWND page = Page();
    ASSERT_NE(page, 0);
    ASSERT_EQ(Text(page), "Linjer og farger");
    Choose('M');
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();

    // The heading centred in its cell.
    ClickCell("B1");
    Pick('S', 'J');
    ASSERT_NE(Page(), 0);
    Choose('M');
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();

    // The total in the comma format with two decimals: "1,234,567.50"
    // is twelve characters in a nine-character column.
    ClickCell("B6");
    Pick('S', 'N');
    page = Page();
    ASSERT_NE(page, 0);
    const int comma = ListIndex(page, 101, "Tusenskille og");
    ASSERT_GE(comma, 0);
    Press(VK_HOME);
    Press(VK_DOWN, comma);
    Alt('D');
    Press(VK_BACK);
    Type("2");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();

    // The pointer away from the table so that its box hides nothing.
    PointerAway();
    Shot("s17_report_dressed.png");

    // The outline: black along the table's four sides, only the grey grid
    // between cells inside and outside it. Each probe walks a few pixels
    // across the cell edge, where the line may be drawn on either side of
    // the grid line.
    auto darkAcrossRow = [&](int x, int y) {
        for (int d = -2; d <= 2; ++d) {
            if (Dark(Px(x, y + d))) return true;
        }
        return false;
    };
    auto darkAcrossColumn = [&](int x, int y) {
        for (int d = -2; d <= 2; ++d) {
            if (Dark(Px(x + d, y))) return true;
        }
        return false;
    };
    const RECT a1 = CellOnScreen("A1"), c4 = CellOnScreen("C4"), b3 = CellOnScreen("B3"), a5 = CellOnScreen("A5");
    const int midX = (CellOnScreen("B2").left + CellOnScreen("B2").right) / 2;
    const int midY = (b3.top + b3.bottom) / 2;
    EXPECT_TRUE(darkAcrossRow(midX, a1.top)) << "top of the table";
    EXPECT_TRUE(darkAcrossRow(midX, c4.bottom)) << "foot of the table";
    EXPECT_TRUE(darkAcrossColumn(a1.left, midY)) << "left side";
    EXPECT_TRUE(darkAcrossColumn(c4.right, midY)) << "right side";
    // Probes clear of the text: the figures stand at their cells' right.
    EXPECT_FALSE(darkAcrossRow(b3.left + 4, b3.top)) << "no line between B2 and B3";
    EXPECT_FALSE(darkAcrossColumn(b3.left, midY)) << "no line between A3 and B3";
    EXPECT_FALSE(darkAcrossRow((a5.left + a5.right) / 2, a5.bottom)) << "nothing under A5";

    // The centred heading: as much room left of its ink as right of it.
    const RECT b1 = CellOnScreen("B1");
    auto [first, last] = InkColumns(b1);
    ASSERT_GE(first, 0) << "the heading has ink";
    const int leftRoom = first - b1.left, rightRoom = b1.right - 1 - last;
    EXPECT_LE(std::abs(leftRoom - rightRoom), 3) << "left " << leftRoom << " right " << rightRoom;
    // The label of the same row stays at its cell's left.
    auto [labelFirst, labelLast] = InkColumns(CellOnScreen("A1"));
    EXPECT_LE(labelFirst - a1.left, 6) << labelLast;

    // The total: a row of asterisks filling the column, not a cut number.
    EXPECT_EQ(Value("B6"), "N1234567.5");
    const RECT b6 = CellOnScreen("B6");
    auto [starFirst, starLast] = InkColumns(b6);
    ASSERT_GE(starFirst, 0);
    EXPECT_LT(starFirst - b6.left, (b6.right - b6.left) / 4) << "the asterisks start near the left";
    EXPECT_GT(starLast, b6.right - (b6.right - b6.left) / 4) << "and end near the right";
    ColumnWidth(14, "B6");
    PointerAway();
    const RECT wide = CellOnScreen("B6");
    auto [numFirst, numLast] = InkColumns(wide);
    EXPECT_GT(numFirst - wide.left, 6) << "widened, the number stands to the right, not filling the cell";
    EXPECT_GE(numLast, wide.right - 12) << numFirst;
    Shot("s17_report_widened.png");

    // A figure changed: only its own cell is painted again.
    Press(VK_HOME);
    Press(VK_RIGHT, 2);
    Press(VK_DOWN, 2);
    Type("2150");
    const RECT c3 = CellOnScreen("C3");
    RECT client{};
    HWND area = WindowCurrent()->children->area;
    GetClientRect(area, &client);
    std::vector<RECT> paints;
    {
        testsupport::PaintRecorder recorder(area);
        Press(VK_RETURN);
        paints = testsupport::PaintRecorder::Paints();
    }
    EXPECT_EQ(Value("C3"), "N2150");
    ASSERT_FALSE(paints.empty()) << "the new figure was painted";
    for (RECT r : paints) {
        POINT tl{r.left, r.top}, br{r.right, r.bottom};
        ClientToScreen(area, &tl);
        ClientToScreen(area, &br);
        // A pixel of slack for the grid lines.
        EXPECT_GE(tl.x, c3.left - 2);
        EXPECT_LE(br.x, c3.right + 2);
        EXPECT_GE(tl.y, c3.top - 2);
        EXPECT_LE(br.y, c3.bottom + 2);
    }
    auto [figureFirst, figureLast] = InkColumns(c3);
    EXPECT_GT(figureFirst, c3.left + 4) << "the new figure stands at the right";
    EXPECT_GE(figureLast, c3.right - 10) << figureFirst;

    // Zoom in: each column a tenth wider on the screen.
    const int widthA = CellOnScreen("A1").right - CellOnScreen("A1").left;
    const int widthB = CellOnScreen("B1").right - CellOnScreen("B1").left;
    // The program starts at the zoom its settings give (not always 100 %).
    const int zoom = WindowViewCurrent()->zoom;
    PickById('V', 577);
    ASSERT_EQ(WindowViewCurrent()->zoom, zoom + 10);
    const int zoomedA = CellOnScreen("A1").right - CellOnScreen("A1").left;
    const int zoomedB = CellOnScreen("B1").right - CellOnScreen("B1").left;
    // Widths go in whole pixels per character, so a wide column may be off
    // by a few pixels; never by more than a twentieth.
    EXPECT_NEAR(zoomedA, widthA * (zoom + 10.0) / zoom, widthA / 20.0 + 1);
    EXPECT_NEAR(zoomedB, widthB * (zoom + 10.0) / zoom, widthB / 20.0 + 1);
    Shot("s17_report_zoomed.png");
    PickById('V', 578);
    EXPECT_EQ(WindowViewCurrent()->zoom, zoom);
    EXPECT_EQ(CellOnScreen("A1").right - CellOnScreen("A1").left, widthA);
}

}  // namespace
