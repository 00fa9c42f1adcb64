// The in-cell edit window as the cell shows its text: it spreads over the
// columns on the side the cell keeps its text to, and shows the entry in
// the cell's font and colours. Driven with keys on the running program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "frame/editline/editline.h"
#include "frame/editline/tests/typing_fixture.h"
#include "frame/panel/panel.h"
#include "model/attrs/fontattrs.h"

namespace {

// The palette's red.
constexpr uint8_t kRed = 129;

class InCellTest : public testsupport::TypingSheetTest {
protected:
    static RECT ScreenRect(HWND w) {
        RECT r{};
        GetWindowRect(w, &r);
        return r;
    }
    // Stores a text into the pointer's cell and leaves the pointer there.
    void Store(const char* text) {
        CellAddr at = CellPointerGet();
        Type(text);
        Press(VK_RETURN);
        ASSERT_FALSE(EditLineActive());
        ASSERT_EQ(CellPointerGet(), at) << "Enter moved the pointer";
    }
    void Shot(const char* name) {
        const char* keep = std::getenv("CALCORA_KEEP_TEST_HOME");
        const char* dir = std::getenv("TMPDIR");
        if (keep == nullptr || dir == nullptr) return;
        std::string path = std::string(dir) + "/" + name + ".png";
        EXPECT_TRUE(HeadlessWritePng(path.c_str()));
    }
    // Rows of the rectangle that hold ink.
    static int InkRows(RECT r) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y) {
            bool ink = false;
            for (int x = r.left; x < r.right && !ink; ++x) ink = IsDark(HeadlessPixel(x, y));
            n += ink;
        }
        return n;
    }
};

// What a long entry typed over a cell does to the in-cell window, by the
// text the cell held before: the window's left edge at whole columns
// (in slots left of the cell; 0 the cell's own) and whether its right edge
// passes the cell's.
TEST_F(InCellTest, ALongEntrySpreadsOverTheColumnsOnTheSideTheCellKeepsItsTextTo) {
    struct Case {
        int column;
        const char* before;   // nullptr: an empty cell
        int columnsLeft;
        bool growsRight;
    } cases[] = {
        {2, nullptr, 0, true},     // empty: as a label, to the right
        {2, "'left", 0, true},
        {2, "\"right", 1, false},  // the extra width (under a column) from B
        {2, "5", 1, false},        // a number keeps to the right
        {2, "^mid", 1, true},      // half on the left, a whole column of it
        {0, "\"right", 0, true},   // the first column grows to the right only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before ? c.before : "(empty)");
        while (AddrColumn(CellPointerGet()) < c.column) Press(VK_RIGHT);
        while (AddrColumn(CellPointerGet()) > c.column) Press(VK_LEFT);
        if (c.before != nullptr) Store(c.before);
        RECT cell = CellOnScreen(c.column, 0);
        Type("abcdefghijklmno");
        HWND ice = PanelIceWindow();
        ASSERT_NE(ice, 0);
        RECT over = ScreenRect(ice);
        RECT from = CellOnScreen(c.column - c.columnsLeft, 0);
        EXPECT_NEAR(over.left, from.left, 2) << "left edge";
        if (c.growsRight) {
            EXPECT_GT(over.right, cell.right + 2) << "does not grow to the right";
        } else {
            EXPECT_NEAR(over.right, cell.right, 2) << "grows past the cell's right edge";
        }
        EXPECT_GT(Dark(over), 10) << "the entry does not show";
        if (c.column == 2 && c.columnsLeft == 1 && !c.growsRight) Shot("incell_right");
        if (c.before != nullptr && c.before[0] == '^') Shot("incell_centre");
        Press(VK_ESCAPE);
        ASSERT_EQ(PanelIceWindow(), 0);
    }
}

TEST_F(InCellTest, ARightAlignedCellsWindowGrowsLeftAColumnAtATimeAndStopsAtTheFirst) {
    Press(VK_RIGHT);
    Press(VK_RIGHT);
    Store("\"r");
    Type("a");
    RECT narrow = ScreenRect(PanelIceWindow());
    Type("bcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz");
    RECT wide = ScreenRect(PanelIceWindow());
    EXPECT_LT(wide.left, narrow.left);
    EXPECT_NEAR(wide.left, CellOnScreen(0, 0).left, 2) << "not spread to column A";
    // Once no column is left on the left, the rest goes to the right.
    EXPECT_GT(wide.right, narrow.right + 2);
}

TEST_F(InCellTest, TheEntryShowsInTheCellsFontAndColours) {
    // B1 bold, 14 points, in a colour of its own.
    FontRequest big = FontRequestBoldItalic(1, -1);
    big.mask.size = 0;
    big.value.size = 14;
    big.mask.lineSize = 0;
    big.value.lineSize = 0;
    big.mask.colourFlags = 0xFE;
    big.value.colourFlags = 1;
    big.mask.textColour = 0;
    big.value.textColour = kRed;
    ASSERT_EQ(RangeSetFont(RangeMake(AddrMake(1, 0, 0), AddrMake(1, 0, 0)), big), 0);
    Settle();

    Type("Hxy");
    RECT plain = ScreenRect(PanelIceWindow());
    int plainRows = InkRows(plain), plainInk = Dark(plain);
    Press(VK_ESCAPE);

    Press(VK_RIGHT);
    Type("Hxy");
    RECT bold = ScreenRect(PanelIceWindow());
    Shot("incell_bold");
    EXPECT_GT(InkRows(bold), plainRows + 2) << "the entry is not in the cell's larger font";
    EXPECT_GT(Dark(bold), plainInk * 3 / 2) << "the entry is not in the cell's bold font";
    int red = 0;
    for (int y = bold.top; y < bold.bottom; ++y)
        for (int x = bold.left; x < bold.right; ++x) {
            uint32_t p = HeadlessPixel(x, y);
            red += ((p >> 16) & 0xFF) > 0xA0 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60;
        }
    EXPECT_GT(red, 10) << "the entry is not in the cell's text colour";
}

// The span of an in-cell window over a row of columns 50 pixels wide from
// x 30, the cell in the fourth slot (x 180..230), as the width it needs.
TEST(InCellSpan, WholeColumnsOnTheCellsSide) {
    PanelCellLook look;
    for (int i = 0; i < 8; ++i) {
        look.columns.push_back(10 + i);
        look.colX.push_back(30 + 50 * i);
        look.colWidth.push_back(50);
    }
    look.slot = 3;
    struct Case {
        uint8_t align;
        int width;
        int left, right;
    } cases[] = {
        {kIceAlignLeft, 40, 180, 230},    // fits the cell
        {kIceAlignLeft, 120, 180, 330},   // two more on the right
        {kIceAlignRight, 40, 180, 230},
        {kIceAlignRight, 60, 130, 230},   // 10 more: a whole column left
        {kIceAlignRight, 150, 80, 230},   // 100 more: two
        {kIceAlignRight, 300, 30, 330},   // the first slot, then the rest right
        {kIceAlignCentre, 60, 130, 280},  // 5 left still takes a whole column
        {kIceAlignCentre, 150, 130, 280}, // 50 left, 50 right
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "align " << int(c.align) << " width " << c.width);
        look.align = c.align;
        IceSpan s = IceCoverSpan(look, c.width);
        EXPECT_EQ(s.left, c.left);
        EXPECT_EQ(s.right, c.right);
    }
    // Past the pane's last column there is nothing more to take.
    look.align = kIceAlignLeft;
    EXPECT_EQ(IceCoverSpan(look, 1000).right, 430);
}

}  // namespace
