// A user who works with the mouse: clicks cells, drags over a range to
// select it, copies it from the quick menu of a right click, drags a column
// border wider and double-clicks a border to fit the column to its widest
// entry.
#include "app/tests/session_steps.h"

#include "display/paint/geometry.h"
#include "display/select/selection.h"
#include "display/services/paneview.h"
#include "display/windows/sheetwin.h"
#include "model/views/collayout.h"
#include "platform/screen/testapi.h"

namespace {

struct Mouse : SessionSteps {
    static PaneLayout Layout() {
        PaneGeometry g;
        EXPECT_TRUE(PaneGeometryFor(WindowCurrent(), 0, &g));
        PaneLayout l;
        PaneLayoutCompute(g, &l);
        return l;
    }
    static POINT Screen(int x, int y) {
        POINT p{x, y};
        ClientToScreen(WindowCurrent()->children->area, &p);
        return p;
    }
    // The middle of a cell of the first pane, on the screen.
    static POINT Middle(const char* cell) {
        CellAddr a = testsupport::CellAt(cell);
        RECT r{};
        EXPECT_TRUE(PaneCellRect(Layout(), AddrColumn(a), AddrRow(a), &r)) << cell;
        return Screen((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // Where the right border of a column meets the column-letter band.
    static POINT ColumnBorder(int column) {
        PaneLayout l = Layout();
        int x = 0;
        for (size_t i = 0; i < l.columns.size(); ++i) {
            if (l.columns[i] == column) x = l.colX[i] + l.colWidth[i];
        }
        EXPECT_GT(x, 0) << column;
        return Screen(x, l.cells.top - l.frameHeight / 2);
    }
    void Down(POINT p, uint8_t button = 0) {
        HeadlessPostMouseMove(p.x, p.y);
        HeadlessPostMouseButton(button, true, p.x, p.y);
        main.RunUntilIdle();
    }
    void MoveTo(POINT p) {
        HeadlessPostMouseMove(p.x, p.y);
        main.RunUntilIdle();
    }
    void Up(POINT p, uint8_t button = 0) {
        HeadlessPostMouseButton(button, false, p.x, p.y);
        main.RunUntilIdle();
    }
    void Click(POINT p, uint8_t button = 0) { main.Click(p.x, p.y, button); }
    // Both presses reach the program before it looks again, as a user's
    // quick double click does: a press on a border waits for the second.
    void DoubleClick(POINT p) {
        HeadlessPostMouseMove(p.x, p.y);
        for (int i = 0; i < 2; ++i) {
            HeadlessPostMouseButton(0, true, p.x, p.y);
            HeadlessPostMouseButton(0, false, p.x, p.y);
        }
        main.RunUntilIdle();
    }
    static int Width(int column) {
        ColumnLayout v;
        return ColumnLayoutOf(0, 0, &v) && v.widths != nullptr ? v.widths[column] : -1;
    }
};

TEST_F(Mouse, ClickDragAndTheQuickMenu) {
    Entry("1", VK_DOWN);
    Entry("2", VK_DOWN);
    Entry("3", VK_DOWN);

    Click(Middle("C5"));
    EXPECT_TRUE(Pointer("C5")) << "a click moves the pointer";

    // A drag from A1 to A3 selects the three cells.
    Down(Middle("A1"));
    MoveTo(Middle("A2"));
    MoveTo(Middle("A3"));
    Up(Middle("A3"));
    RangeRecord sel{};
    ASSERT_NE(SelListCurrent(&sel), 0);
    EXPECT_EQ(sel.start, testsupport::CellAt("A1"));
    EXPECT_EQ(sel.end, testsupport::CellAt("A3"));
    Shot("session_mouse_drag.png");

    // A right click on the selection opens the quick menu; Kopier copies
    // the selection, not just the cell clicked.
    Click(Middle("A2"), 1);
    Shot("session_quick_menu.png");
    main.PressKey('K', 'k');
    EXPECT_EQ(Page(), 0) << "the menu closed";
    Click(Middle("C1"));
    EXPECT_TRUE(Pointer("C1"));
    Ctrl('V');
    EXPECT_EQ(At("C1"), "N1");
    EXPECT_EQ(At("C2"), "N2");
    EXPECT_EQ(At("C3"), "N3");
}

TEST_F(Mouse, ColumnBordersDragAndDoubleClickToFit) {
    Entry("ganske lang etikett her", VK_RIGHT);
    Entry("x");
    int before = Width(0);
    ASSERT_GT(before, 0);

    // A drag of A's right border widens A.
    POINT border = ColumnBorder(0);
    Down(border);
    MoveTo(POINT{border.x + 20, border.y});
    MoveTo(POINT{border.x + 40, border.y});
    Up(POINT{border.x + 40, border.y});
    int dragged = Width(0);
    EXPECT_GT(dragged, before) << "the border followed the mouse";
    EXPECT_EQ(At("A1"), "L'ganske lang etikett her") << "a drag on the border changes no cell";
    Shot("session_border_drag.png");

    // A double click on the border fits A to its label.
    border = ColumnBorder(0);
    DoubleClick(border);
    int fitted = Width(0);
    EXPECT_NE(fitted, dragged) << "the double click fitted the column";
    EXPECT_GE(fitted, 18) << "wide enough for the label";
    EXPECT_LE(fitted, 26);
    Shot("session_border_fit.png");
}

}  // namespace
