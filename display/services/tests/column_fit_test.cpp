// A double click on the border between two column letters fits the column
// to its widest entry, as a user sees it: the label that was cut at its
// neighbour shows whole and the column is no wider than it needs; a column
// selected whole brings the other selected columns along; an empty column
// keeps its width.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "display/paint/geometry.h"
#include "display/state/state.h"
#include "model/cells/entry.h"
#include "platform/screen/testapi.h"
#include "testsupport/sheet_fixture.h"

namespace {

class ColumnFitTest : public testsupport::SheetWindowTest {
protected:
    void SetUp() override {
        SheetWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // B2's label is cut at C2, which holds an entry; D holds a long
        // label of its own; E is empty.
        ASSERT_EQ(CellEnterTyped(AddrMake(1, 1, 0), "Quarterly totals, all regions"), 0);
        ASSERT_EQ(CellEnterTyped(AddrMake(2, 1, 0), "x"), 0);
        ASSERT_EQ(CellEnterTyped(AddrMake(3, 2, 0), "Another rather long label"), 0);
        Settle();
    }
    static uint8_t Width(int column) { return SheetViewOf(0, 0)->widths[column]; }
    // The point in the column letters just inside a column's right border.
    POINT RightBorderOf(int column) {
        PaneLayout l = Layout();
        int slot = -1;
        for (size_t i = 0; i < l.columns.size(); ++i)
            if (l.columns[i] == column) slot = static_cast<int>(i);
        EXPECT_GE(slot, 0) << "column " << column << " is not in the pane";
        if (slot < 0) return POINT{0, 0};
        POINT p{l.colX[slot] + l.colWidth[slot] - 2, (l.pane.top + l.cells.top) / 2};
        ClientToScreen(area_, &p);
        return p;
    }
    static void DoubleClick(POINT p) {
        for (int i = 0; i < 2; ++i) {
            HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, true, p.x, p.y);
            HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, false, p.x, p.y);
        }
        Settle();
    }
    static void Click(POINT p, bool shift = false) {
        if (shift) HeadlessPostKey(VK_SHIFT, true);
        HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, true, p.x, p.y);
        HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, false, p.x, p.y);
        if (shift) HeadlessPostKey(VK_SHIFT, false);
        Settle();
    }
    // The columns of a cell's inside (its grid lines left out) that hold ink.
    int InkRight(int column, int row) {
        RECT c{0, 0, 0, 0};
        EXPECT_TRUE(PaneCellRect(Layout(), column, row, &c));
        RECT s = ToScreen(RECT{static_cast<int16_t>(c.left + 1), static_cast<int16_t>(c.top + 1),
                               static_cast<int16_t>(c.right - 1), static_cast<int16_t>(c.bottom - 1)});
        int last = -1;
        for (int x = s.left; x < s.right; ++x)
            for (int y = s.top; y < s.bottom; ++y)
                if (IsDark(HeadlessPixel(x, y))) last = x - s.left;
        return last;
    }
    static void KeepScreenshot(const char* name) {
        const char* keep = std::getenv("CALCORA_KEEP_TEST_HOME");
        const char* dir = std::getenv("TMPDIR");
        if (keep == nullptr || dir == nullptr) return;
        EXPECT_TRUE(HeadlessWritePng((std::string(dir) + "/" + name).c_str()));
    }
};

TEST_F(ColumnFitTest, ADoubleClickOnAColumnBorderFitsTheColumnToItsWidestEntry) {
    ASSERT_EQ(Width(1), 9);
    int unit = Layout().charUnit;
    // Cut at C: the ink runs to the cell's right edge.
    EXPECT_GE(InkRight(1, 1), 9 * unit - 6);

    DoubleClick(RightBorderOf(1));
    int fitted = Width(1);
    EXPECT_GT(fitted, 9) << "column B did not widen";
    // The whole label shows with room to spare of less than a character.
    int ink = InkRight(1, 1);
    int inside = fitted * unit - 2;
    EXPECT_LT(ink, inside - 1) << "the label still touches C";
    EXPECT_GE(ink, inside - unit - 4) << "the column is wider than its label needs";
    KeepScreenshot("column-fit.png");

    // Again: nothing more to fit.
    DoubleClick(RightBorderOf(1));
    EXPECT_EQ(Width(1), fitted);
    // An empty column keeps its width; C (one letter) narrows to it.
    DoubleClick(RightBorderOf(4));
    EXPECT_EQ(Width(4), 9);
    DoubleClick(RightBorderOf(2));
    EXPECT_LT(Width(2), 3);
    EXPECT_GT(Width(2), 0);
}

TEST_F(ColumnFitTest, AColumnSelectedWholeFitsEveryColumnSelectedWithIt) {
    // C and D selected whole by their letters, then D's right border.
    PaneLayout l = Layout();
    POINT c{l.colX[2] + l.colWidth[2] / 2, (l.pane.top + l.cells.top) / 2};
    POINT d{l.colX[3] + l.colWidth[3] / 2, c.y};
    ClientToScreen(area_, &c);
    ClientToScreen(area_, &d);
    Click(c);
    Click(d, true);
    DoubleClick(RightBorderOf(3));
    EXPECT_LT(Width(2), 3) << "C, selected with D, was not fitted";
    EXPECT_GT(Width(3), 9) << "D was not fitted";
    EXPECT_EQ(Width(1), 9) << "B is not selected";
}

}  // namespace
