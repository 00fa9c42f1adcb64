// Split panes on the headless screen, driven as a user drives them: the
// split boxes dragged with the mouse, the panes scrolled by their bars, F6
// and clicks moving the pointer from pane to pane, titles frozen while the
// rest scrolls, and the borders of column letters and row numbers dragged
// to resize.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/app/hooks.h"
#include "display/nav/moves.h"
#include "display/nav/pointer.h"
#include "display/panes/layouts.h"
#include "display/state/state.h"
#include "display/views.h"
#include "model/attrs/rowheights.h"
#include "model/cells/entry.h"
#include "platform/screen/testapi.h"
#include "display/panes/tests/pane_fixture.h"

namespace {

// Drives a live worksheet window with posted mouse, key and scroll messages and compares three
// views of the outcome: the display state, the layout computed from it, and the dark pixels on the
// screen. The fixture fills column A and row 1 so that a scrolled pane still has something to
// paint. A helper chain leads from a pane's geometry to its layout, then to a cell's screen
// rectangle and the point to click. Input only takes effect once the program has settled, so the
// helpers settle before a test reads anything. Layouts are snapshots and have to be taken again
// after a drag, while views are live references.
class PanesTest : public panetest::PaneWindowTest {
protected:
    void SetUp() override {
        PaneWindowTest::SetUp();
        // The return in the base SetUp leaves only that function, so the skip or failure has to be
        // asked for again here before cells are entered into a sheet that may not exist.
        if (IsSkipped() || HasFatalFailure()) return;
        // Column A numbers its rows; row 1 names the columns B to Z.
        for (int r = 1; r < 300; ++r) {
            // Row index 1 gets "2" and index 299 gets "300", so the text equals the row number on
            // screen. Both loops start at 1 and leave A1 empty, which is why the paint checks look
            // at other cells.
            char text[16];
            std::snprintf(text, sizeof text, "%d", r + 1);
            ASSERT_EQ(CellEnterTyped(AddrMake(0, r, 0), text), 0);
        }
        for (int c = 1; c < 26; ++c) {
            char text[8];
            std::snprintf(text, sizeof text, "Col%c", 'A' + c);
            ASSERT_EQ(CellEnterTyped(AddrMake(c, 0, 0), text), 0);
        }
        Settle();
    }
    // Finds the view of the sheet the pane shows at this moment, in that pane's own table, so two
    // panes on one sheet can differ in top row and pointer. The result refers to the live view: a
    // test that compares before and after copies the field to an int first.
    static SheetView& ViewOf(int pane) {
        const WindowDisplayState& s = State();
        return *SheetViewOf(SheetViewTableOfPane(s, pane), s.panes[pane].sheet);
    }
    // Returns a value, and an ASSERT may only stand in a void function, so a pane without geometry
    // is reported by EXPECT and the test runs on.
    PaneGeometry Geometry(int pane) {
        PaneGeometry g;
        EXPECT_TRUE(PaneGeometryFor(record_, pane, &g)) << "pane " << pane;
        return g;
    }
    // Works from the geometry of the moment. Borders and row lists in a layout taken earlier do
    // not follow a later drag, split or scroll.
    PaneLayout LayoutOf(int pane) {
        PaneLayout l;
        PaneLayoutCompute(Geometry(pane), &l);
        return l;
    }
    // The inside of a cell of a pane, on the screen.
    RECT CellOnScreen(int pane, int column, int row) {
        RECT r{0, 0, 0, 0};
        EXPECT_TRUE(PaneCellRect(LayoutOf(pane), column, row, &r)) << column << "," << row << " in pane " << pane;
        // Two pixels come off each side so that the cell's edges stay out of the dark pixel count:
        // a cell from 100 to 172 is looked at from 102 to 170. The sums are int, and braces do not
        // narrow them to 16 bits without the casts.
        return ToScreen(RECT{static_cast<int16_t>(r.left + 2), static_cast<int16_t>(r.top + 2),
                             static_cast<int16_t>(r.right - 2), static_cast<int16_t>(r.bottom - 2)});
    }
    static POINT Middle(RECT r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    // Press and release fall on the same point with no move between, which is what sets a click
    // apart from a drag of no length to the eye of the tests below.
    static void Click(POINT p) {
        HeadlessPostMouseButton(0, true, p.x, p.y);
        HeadlessPostMouseButton(0, false, p.x, p.y);
        Settle();
    }
    static void Key(uint16_t vk) {
        HeadlessPressKey(vk);
        Settle();
    }
    // GetWindowRect answers in screen coordinates, the ones the posted mouse events take. The box
    // is looked up at each call because it travels with the split.
    RECT BoxOnScreen(int box) {
        RECT r{};
        GetWindowRect(record_->children->boxes[box], &r);
        return r;
    }
    // Drags the box that splits one pane above the other to y of the area.
    void SplitRowsByMouse(int y) { Drag(Middle(BoxOnScreen(1)), POINT{Middle(BoxOnScreen(1)).x, AreaPoint(0, y).y}); }
    // The target x counts from the left edge of the sheet area, while y stays that of the box, so
    // the drag runs level.
    void SplitColumnsByMouse(int x) {
        Drag(Middle(BoxOnScreen(0)), POINT{AreaPoint(x, 0).x, Middle(BoxOnScreen(0)).y});
    }
    // The high word of lParam carries the bar's handle and the low word a position of 0. The
    // handle is what tells the two vertical or the two horizontal bars apart, since both send the
    // same message.
    void Scroll(UINT msg, int code, HWND bar) {
        SendMessage(record_->window, msg, static_cast<WPARAM>(code), MAKELONG(0, bar));
        Settle();
    }
    // Writes a picture for a person to look at, and only where TMPDIR is set; no check depends on
    // it.
    static void Shot(const char* name) {
        if (const char* dir = std::getenv("TMPDIR")) HeadlessWritePng((std::string(dir) + "/" + name).c_str());
    }
    int RowHeightPx() const { return record_->children->charHeight; }
};

TEST_F(PanesTest, DraggingTheSplitBoxDownSplitsTheWindowAndBothPanesPaint) {
    SplitRowsByMouse(12 * RowHeightPx());
    ASSERT_EQ(State().paneCount, 2);
    EXPECT_EQ(PaneLayoutKind(), 1) << "one pane above the other";
    PaneGeometry upper = Geometry(0), lower = Geometry(1);
    // The drag ends at twelve character heights from the top of the area, and the split must land
    // exactly on that pixel.
    EXPECT_EQ(upper.pane.bottom, 12 * RowHeightPx());
    EXPECT_GE(lower.pane.top, upper.pane.bottom);
    // The lower pane goes on where the upper one ends.
    PaneLayout top = LayoutOf(0), bottom = LayoutOf(1);
    // The first lower row is the upper pane's top row plus the rows that fit in it: with top row 0
    // and 11 rows of cells, the lower pane would begin at row index 11.
    EXPECT_EQ(bottom.rows.front(), ViewOf(0).topRow + State().panes[0].cellArea.rows);
    // Equality passes too, so the last row in the upper layout may be the one that opens the lower
    // pane.
    EXPECT_GE(bottom.rows.front(), top.rows.back());
    // Both panes show their own column letters and numbers.
    EXPECT_GT(Dark(ToScreen(RECT{static_cast<int16_t>(bottom.cells.left), static_cast<int16_t>(bottom.pane.top),
                                 static_cast<int16_t>(bottom.cells.left + 40),
                                 static_cast<int16_t>(bottom.cells.top)})),
              0)
        << "the lower pane's column letters";
    EXPECT_GT(Dark(CellOnScreen(1, 0, bottom.rows.front())), 0) << "a number in the lower pane";
    // Row index 3 holds the text "4". A1 would not do, as it is empty.
    EXPECT_GT(Dark(CellOnScreen(0, 0, 3)), 0) << "a number in the upper pane";
    EXPECT_NE(record_->children->vert2, 0);
    EXPECT_TRUE(IsWindowVisible(record_->children->vert2));
    RECT bar2{};
    // A window can count as visible with no height at all, so the bar's rectangle is measured as
    // well.
    GetWindowRect(record_->children->vert2, &bar2);
    EXPECT_GT(bar2.bottom - bar2.top, 0) << "the lower pane has its own vertical bar";
    Shot("panes-split-rows.png");
}

TEST_F(PanesTest, LinkedPanesFollowEachOtherOnlyAlongTheSplit) {
    struct Case {
        bool linked;
        int otherLeftAfterColumnScroll;
    };
    for (const Case& c : {Case{true, 1}, Case{false, 0}}) {
        SCOPED_TRACE(c.linked ? "linked" : "not linked");
        // The round before leaves the view scrolled to column 1 and the pointer in column 2. Going
        // back to A1 at the top left gives both rounds the same start.
        ASSERT_EQ(PointerMoveTo(AddrMake(0, 0, 0), kPlaceTopLeft), kErrOk);
        SplitRowsByMouse(12 * RowHeightPx());
        ASSERT_EQ(State().paneCount, 2);
        // Linking is set in both rounds instead of relying on the default, since the setting of
        // one round could carry over to the next.
        if (c.linked) {
            ASSERT_EQ(LinkedScrollOn(), kErrOk);
        } else {
            ASSERT_EQ(LinkedScrollOff(), kErrOk);
        }
        int upperTop = ViewOf(0).topRow;
        int lowerTop = ViewOf(1).topRow;
        // The lower pane's own bar scrolls only the lower pane's rows.
        Scroll(WM_VSCROLL, SB_PAGEDOWN, record_->children->vert2);
        EXPECT_GT(ViewOf(1).topRow, lowerTop);
        EXPECT_EQ(ViewOf(0).topRow, upperTop) << "rows are not linked one above the other";
        // The shared horizontal bar scrolls the active (upper) pane; linked,
        // the lower pane takes the same left column.
        Scroll(WM_HSCROLL, SB_LINEDOWN, record_->children->horz1);
        // One line to the right takes the active pane from column 0 to 1. The other pane reads 1
        // when linked and stays at 0 when not.
        EXPECT_EQ(ViewOf(0).leftColumn, 1);
        EXPECT_EQ(ViewOf(1).leftColumn, c.otherLeftAfterColumnScroll);
        // Moving the pointer right in the upper pane moves the lower
        // pane's pointer column with it when linked.
        Key(VK_RIGHT);
        // Two presses take the pointer from column 0 to 2, past the left column 1 reached by the
        // scroll, so the pointer's link is told apart from the scroll's.
        Key(VK_RIGHT);
        EXPECT_EQ(ViewOf(0).pointerColumn, 2);
        EXPECT_EQ(ViewOf(1).pointerColumn, c.linked ? 2 : 0);
        // Leaves a single pane, so that the next round can make its own split.
        ASSERT_EQ(SplitClear(), 0);
    }
}

TEST_F(PanesTest, SideBySidePanesShareTheirRowsWhenLinked) {
    // The split falls forty character widths from the left of the area, which leaves columns on
    // both sides of it.
    SplitColumnsByMouse(40 * record_->children->charWidth);
    ASSERT_EQ(State().paneCount, 2);
    ASSERT_EQ(PaneLayoutKind(), 2);
    // Asked before anything in this test sets the link, so it shows the default; the shared rows
    // checked at the end rest on it.
    EXPECT_TRUE(LinkedScrollQuery()) << "a new window scrolls its panes together";
    PaneGeometry left = Geometry(0), right = Geometry(1);
    EXPECT_EQ(left.pane.right, right.pane.left);
    EXPECT_GT(Dark(CellOnScreen(1, LayoutOf(1).columns.front(), 0)), 0) << "a column name in the right pane";
    // The right pane's own horizontal bar moves only its columns.
    int leftColumn = ViewOf(0).leftColumn;
    int rightColumn = ViewOf(1).leftColumn;
    Scroll(WM_HSCROLL, SB_LINEDOWN, record_->children->horz2);
    // The right pane does not begin at column 0, so the step is measured from where it stood
    // before the scroll.
    EXPECT_EQ(ViewOf(1).leftColumn, rightColumn + 1);
    EXPECT_EQ(ViewOf(0).leftColumn, leftColumn);
    // The shared vertical bar moves both panes' rows.
    Scroll(WM_VSCROLL, SB_PAGEDOWN, record_->children->vert1);
    EXPECT_GT(ViewOf(0).topRow, 0);
    // The view of pane 0 must have left row 0 first; otherwise two panes that never moved would
    // pass as equal.
    EXPECT_EQ(ViewOf(1).topRow, ViewOf(0).topRow);
    Shot("panes-split-columns.png");
}

TEST_F(PanesTest, F6AndClicksMoveThePointerFromPaneToPane) {
    SplitRowsByMouse(10 * RowHeightPx());
    ASSERT_EQ(State().paneCount, 2);
    ASSERT_EQ(State().activePane, 0);
    Key(VK_F6);
    EXPECT_EQ(State().activePane, 1);
    // Taken after F6 and kept as a number, because the checks below ask whether this row holds
    // still while the other pane's pointer moves.
    int upperRow = ViewOf(0).pointerRow;
    RECT upperCell = CellOnScreen(0, ViewOf(0).pointerColumn, upperRow);
    // Text alone darkens some pixels, so more than half of the cell is asked for: an inside of 60
    // by 12 pixels has 720, and over 360 of them must be dark.
    EXPECT_GT(Dark(upperCell), (upperCell.right - upperCell.left) * (upperCell.bottom - upperCell.top) / 2)
        << "the pane left behind shows its pointer as a solid cell";
    int lowerRow = ViewOf(1).pointerRow;
    Key(VK_DOWN);
    EXPECT_EQ(ViewOf(1).pointerRow, lowerRow + 1) << "the lower pane has its own pointer";
    EXPECT_EQ(ViewOf(0).pointerRow, upperRow);
    // The pointer of the program is that of the active pane, so the same call gives the lower row
    // here and the upper row once F6 has gone back.
    EXPECT_EQ(AddrRow(CellPointerGet()), lowerRow + 1);
    Key(VK_F6);
    EXPECT_EQ(State().activePane, 0);
    EXPECT_EQ(AddrRow(CellPointerGet()), upperRow);

    // A click in the lower pane makes it active and puts the pointer there.
    int row = LayoutOf(1).rows[2];
    // The third row of the lower layout is surely inside that pane, and column 3 differs from the
    // pointer's column so far, so both parts of the address have to change.
    Click(Middle(CellOnScreen(1, 3, row)));
    EXPECT_EQ(State().activePane, 1);
    EXPECT_EQ(CellPointerGet(), AddrMake(3, row, 0));
    EXPECT_EQ(ViewOf(0).pointerColumn, 3) << "linked, the upper pane's pointer column follows";
    Shot("panes-pointer-lower.png");
}

TEST_F(PanesTest, TheSplitCommandsWorkAtThePointerAndRefuseWhereNoRoomIsLeft) {
    EXPECT_EQ(SplitClear(), kLayoutRefused) << "nothing to clear with one pane";
    // The split goes above the pointer's row. From A1 that would leave the upper pane without a
    // row, and the command answers with a refusal instead of 0.
    EXPECT_EQ(SplitHorizontal(), kLayoutRefused) << "the pointer on the window's top row";
    ASSERT_EQ(GotoCell(AddrMake(0, 9, 0)), 0);
    // With the pointer on row index 9 the upper pane keeps rows 0 to 8, nine in all, and the lower
    // one opens at 9. The pointer's own row now lies below the split, so the upper pane's pointer
    // steps back to 8.
    ASSERT_EQ(SplitHorizontal(), 0);
    EXPECT_EQ(State().paneCount, 2);
    EXPECT_EQ(ViewOf(1).topRow, 9) << "the pointer's row starts the lower pane";
    EXPECT_EQ(ViewOf(0).pointerRow, 8) << "the pointer stays above the split";
    EXPECT_EQ(State().panes[0].cellArea.rows, 9);
    EXPECT_EQ(SplitHorizontal(), kLayoutRefused) << "already split";
    EXPECT_EQ(SplitVertical(), kLayoutRefused);
    ASSERT_EQ(SplitClear(), 0);
    EXPECT_EQ(State().paneCount, 1);
    // Table 1 belongs to the second pane; its view of sheet 0 must go with the pane, or a later
    // split could find old scroll positions.
    EXPECT_FALSE(SheetViewExists(1, 0)) << "the second pane's views are gone";

    ASSERT_EQ(GotoCell(AddrMake(2, 0, 0)), 0);
    // The same rule across: column index 2 starts the right pane, A and B stay on the left, and
    // the left pointer steps back to column 1.
    ASSERT_EQ(SplitVertical(), 0);
    EXPECT_EQ(PaneLayoutKind(), 2);
    EXPECT_EQ(ViewOf(1).leftColumn, 2);
    EXPECT_EQ(ViewOf(0).pointerColumn, 1);
    EXPECT_EQ(State().panes[0].visibleColumns, 2);
    EXPECT_EQ(LayoutOf(1).columns.front(), 2);
    ASSERT_EQ(SplitClear(), 0);
    ASSERT_EQ(GotoCell(AddrMake(0, 0, 0)), 0);
    EXPECT_EQ(SplitVertical(), kLayoutRefused) << "the pointer in the first column";

    // The split dialog's way: at the pointer, scrolling apart.
    ASSERT_EQ(GotoCell(AddrMake(0, 6, 0)), 0);
    // The second argument is the link, so passing false both splits the window and turns linked
    // scrolling off, which the query then reports as 0.
    ASSERT_EQ(SplitWindow(kSplitAbove, false), 0);
    EXPECT_EQ(PaneLayoutKind(), 1);
    EXPECT_EQ(LinkedScrollQuery(), 0);
}

// A non-zero answer from the hook stops the command. The call's details are not looked at, as the
// answer is the same for any event.
uint16_t RefuseEverything(EventHookCall*) { return 1; }

TEST_F(PanesTest, AnAddInCanRefuseASplitBeforeItIsMade) {
    ASSERT_EQ(GotoCell(AddrMake(0, 9, 0)), 0);
    // The hook that was set before comes back as the result and is put in again below, so that no
    // later test runs with its splits refused.
    EventHookProc before = EventHookSet(RefuseEverything);
    EventBitsOn(kEventSplitHorizontal, kEventBitBefore);
    // A refusal by the hook returns 0 and not kLayoutRefused, so the pane count is what shows that
    // nothing was split.
    EXPECT_EQ(SplitHorizontal(), 0) << "refused quietly";
    EXPECT_EQ(State().paneCount, 1);
    EventBitsOff(kEventSplitHorizontal, kEventBitBefore);
    EventHookSet(before);
    // The same command at the same pointer now splits, which proves that the hook, and not a lack
    // of room, held it back.
    EXPECT_EQ(SplitHorizontal(), 0);
    EXPECT_EQ(State().paneCount, 2);
}

TEST_F(PanesTest, DraggingTheSplitBoxToTheEdgeMakesOnePaneAgain) {
    SplitRowsByMouse(12 * RowHeightPx());
    ASSERT_EQ(State().paneCount, 2);
    // The second drag picks the box up at twelve rows, where the first one left it, and carries
    // the existing split to five.
    SplitRowsByMouse(5 * RowHeightPx());
    ASSERT_EQ(State().paneCount, 2) << "moved, not cleared";
    EXPECT_EQ(Geometry(0).pane.bottom, 5 * RowHeightPx());
    SplitRowsByMouse(0);
    EXPECT_EQ(State().paneCount, 1);
    // Row index 20 lies below the old split at twelve rows, so it can be painted here only if the
    // upper pane has taken over the lower one's space.
    EXPECT_GT(Dark(CellOnScreen(0, 0, 20)), 0) << "the one pane paints the whole area";
}

TEST_F(PanesTest, AZoomedPaneFillsTheWindowUntilTheZoomEnds) {
    // With a single pane the command succeeds and changes nothing, so the return value alone does
    // not tell whether a pane is zoomed.
    EXPECT_EQ(PaneZoomToggle(), 0);
    EXPECT_FALSE(ViewPaneZoomed()) << "one pane has nothing to zoom";
    SplitRowsByMouse(10 * RowHeightPx());
    ASSERT_EQ(State().paneCount, 2);
    // The zoom takes the active pane, so the lower one is made active first; the upper pane
    // already starts at the top and would prove less.
    Key(VK_F6);
    ASSERT_EQ(State().activePane, 1);
    int lowerTop = ViewOf(1).topRow;
    ASSERT_EQ(PaneZoomToggle(), 0);
    Settle();
    EXPECT_TRUE(ViewPaneZoomed());
    EXPECT_EQ(Geometry(1).pane.top, 0) << "the lower pane fills the area";
    EXPECT_GT(Dark(CellOnScreen(1, 0, lowerTop + 15)), 0);
    EXPECT_EQ(LayoutOf(1).rows.front(), lowerTop);
    // The second bar may be hidden or merely shrunk to no height: either passes. Its rectangle is
    // measured only if it is visible.
    EXPECT_FALSE(IsWindowVisible(record_->children->vert2) &&
                 [&] { RECT b{}; GetWindowRect(record_->children->vert2, &b); return b.bottom > b.top; }())
        << "one vertical bar while zoomed";
    ASSERT_EQ(PaneZoomToggle(), 0);
    Settle();
    EXPECT_FALSE(ViewPaneZoomed());
    EXPECT_EQ(Geometry(0).pane.bottom, 10 * RowHeightPx()) << "the split is back where it was";
    EXPECT_EQ(ViewOf(1).topRow, lowerTop);
}

TEST_F(PanesTest, ASplitWindowMadeSmallerKeepsItsSplitAsLongAsBothPanesFit) {
    SplitRowsByMouse(6 * RowHeightPx());
    ASSERT_EQ(State().paneCount, 2);
    RECT w{};
    GetWindowRect(record_->window, &w);
    POINT o{w.left, w.top};
    // The window's rectangle is in screen coordinates, but MoveWindow places a child in its
    // parent's client area. The converted corner serves both moves, as only the height changes.
    ScreenToClient(GetParent(record_->window), &o);
    MoveWindow(record_->window, o.x, o.y, w.right - w.left, (w.bottom - w.top) * 3 / 4, TRUE);
    Settle();
    ASSERT_EQ(State().paneCount, 2);
    EXPECT_EQ(Geometry(0).pane.bottom, 6 * RowHeightPx()) << "the split stays where it was";
    RECT area{};
    GetClientRect(area_, &area);
    // The lower pane's rows plus one more for its column letters must end within the area, with up
    // to one row height of tolerance.
    EXPECT_LE(Geometry(1).pane.top + (State().panes[1].cellArea.rows + 1) * RowHeightPx(), area.bottom + RowHeightPx())
        << "the lower pane takes what is left";
    // Eight row heights for the whole window leave at most two below a split at six, too little
    // for a second pane.
    MoveWindow(record_->window, o.x, o.y, w.right - w.left, 8 * RowHeightPx(), TRUE);
    Settle();
    EXPECT_EQ(State().paneCount, 1) << "no room for two panes";
    EXPECT_FALSE(SheetViewExists(1, 0));
}

// ---- frozen titles ----

TEST_F(PanesTest, FrozenTitlesStayWhileTheRestScrollsAndThePointerCannotEnterThem) {
    ASSERT_EQ(GotoCell(AddrMake(2, 3, 0)), 0);   // C4
    // Freezing takes what lies above and left of the pointer: from C4 that is rows 0 to 2 and
    // columns 0 and 1.
    ASSERT_EQ(TitlesFreeze(kTitlesBoth), kErrOk);
    Settle();
    ASSERT_EQ(ViewOf(0).titleRows, 3);
    ASSERT_EQ(ViewOf(0).titleColumns, 2);
    Key(VK_NEXT);
    Key(VK_NEXT);
    Key(VK_TAB);
    PaneLayout l = LayoutOf(0);
    // The sizes are asserted before the lists are indexed, so a layout that is too short ends the
    // test instead of reading past its end.
    ASSERT_GE(l.columns.size(), 3u);
    EXPECT_EQ(l.columns[0], 0);
    EXPECT_EQ(l.columns[1], 1);
    // A layout lists the frozen columns first and the scrolled ones right after, so the numbers
    // jump from 1 to some column beyond 2. Rows do the same after index 2.
    EXPECT_GT(l.columns[2], 2) << "right of the title columns the sheet scrolled";
    ASSERT_GE(l.rows.size(), 5u);
    EXPECT_EQ(l.rows[0], 0);
    EXPECT_EQ(l.rows[1], 1);
    EXPECT_EQ(l.rows[2], 2);
    EXPECT_GT(l.rows[3], 20) << "below the titles the sheet scrolled";
    EXPECT_GT(Dark(CellOnScreen(0, l.columns[2], 0)), 0) << "the column names stay on top";
    EXPECT_GT(Dark(CellOnScreen(0, 0, l.rows[3])), 0);
    Shot("panes-titles.png");

    struct Move {
        const char* what;
        uint16_t vk;
        CellAddr from;
        CellAddr expected;
    };
    // The limit is the corner C4. Home from H41 therefore ends at C4 and not A1, and Page Up from
    // D6 stops at row index 3 although a page reaches further.
    const Move moves[] = {
        {"up from the first row below the titles", VK_UP, AddrMake(4, 3, 0), AddrMake(4, 3, 0)},
        {"left from the first column right of them", VK_LEFT, AddrMake(2, 10, 0), AddrMake(2, 10, 0)},
        {"down goes on", VK_DOWN, AddrMake(4, 3, 0), AddrMake(4, 4, 0)},
        {"Home stops below and right of the titles", VK_HOME, AddrMake(7, 40, 0), AddrMake(2, 3, 0)},
        {"Page Up stops at the titles", VK_PRIOR, AddrMake(3, 5, 0), AddrMake(3, 3, 0)},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.what);
        // Each move starts from its own cell, so the result does not depend on the move before it.
        PointerMoveTo(m.from, kPlaceAsNeeded);
        Settle();
        Key(m.vk);
        EXPECT_EQ(CellPointerGet(), m.expected);
    }
    // A click on a title cell leaves the pointer where it is.
    PointerMoveTo(AddrMake(4, 6, 0), kPlaceAsNeeded);
    Settle();
    Click(Middle(CellOnScreen(0, 0, 1)));
    EXPECT_EQ(CellPointerGet(), AddrMake(4, 6, 0));

    ASSERT_EQ(TitlesUnfreeze(), kErrOk);
    Settle();
    EXPECT_EQ(ViewOf(0).titleRows, 0);
    Key(VK_UP);
    EXPECT_EQ(AddrRow(CellPointerGet()), 5u) << "free again";
}

TEST_F(PanesTest, ASplitOneAboveTheOtherKeepsTheTitleColumnsButNotTheTitleRowsBelow) {
    ASSERT_EQ(GotoCell(AddrMake(1, 2, 0)), 0);   // B3
    ASSERT_EQ(TitlesFreeze(kTitlesBoth), kErrOk);
    SplitRowsByMouse(12 * RowHeightPx());
    ASSERT_EQ(State().paneCount, 2);
    // The freeze at B3 gave two title rows and one title column. The lower pane takes over the
    // column but starts its rows without titles.
    EXPECT_EQ(ViewOf(1).titleRows, 0);
    EXPECT_EQ(ViewOf(1).titleColumns, 1);
    EXPECT_EQ(LayoutOf(1).columns.front(), 0) << "column A stays frozen in the lower pane";
}

// ---- resizing by the frame ----

TEST_F(PanesTest, DraggingAColumnBorderSetsTheWidthInTheModel) {
    PaneLayout l = LayoutOf(0);
    int unit = l.charUnit;
    // Halfway between the top of the pane and the top of the cells lies the strip of column
    // letters, where a border can be caught.
    int letters = (l.pane.top + l.cells.top) / 2;
    // The border between B and C, dragged three characters right; over it
    // the cursor offers to resize.
    int border = l.colX[2];
    POINT over = AreaPoint(border - 1, letters);
    HeadlessPostMouseMove(over.x, over.y);
    Settle();
    EXPECT_EQ(HeadlessCursorShape(), IDC_SIZEWE);
    POINT middle = AreaPoint(l.colX[2] + l.colWidth[2] / 2, letters);
    HeadlessPostMouseMove(middle.x, middle.y);
    Settle();
    EXPECT_NE(HeadlessCursorShape(), IDC_SIZEWE);
    Drag(AreaPoint(border - 1, letters), AreaPoint(border - 1 + 3 * unit, letters));
    // Widths count characters: three units to the right turn B's 9 into 12. The drag two units
    // back from C's side makes it 10.
    EXPECT_EQ(SheetViewOf(0, 0)->widths[1], 12);
    EXPECT_EQ(LayoutOf(0).colWidth[1], 12 * unit) << "the pane paints the new width";

    // From column C's side of its left border the same border moves.
    border = LayoutOf(0).colX[2];
    Drag(AreaPoint(border + 1, letters), AreaPoint(border + 1 - 2 * unit, letters));
    EXPECT_EQ(SheetViewOf(0, 0)->widths[1], 10);

    // Dragged left beyond its own width the column is hidden, and what is
    // left of the drag shortens the column on its left.
    border = LayoutOf(0).colX[2];
    // Eleven units left are one more than B's width of 10. Ten bring B to 0, and the last one
    // takes A from 9 to 8.
    Drag(AreaPoint(border - 1, letters), AreaPoint(border - 1 - 11 * unit, letters));
    EXPECT_EQ(SheetViewOf(0, 0)->widths[1], 0);
    EXPECT_EQ(SheetViewOf(0, 0)->widths[0], 8);

    // A click on a border changes nothing.
    border = LayoutOf(0).colX[3];
    Click(AreaPoint(border - 1, letters));
    EXPECT_EQ(SheetViewOf(0, 0)->widths[2], 9);

    // Column A's right edge is reached only from B's side.
    int widthA = SheetViewOf(0, 0)->widths[0];
    l = LayoutOf(0);
    // Starts on A's own last pixel and pulls 30 pixels right, with B hidden beside it; the width
    // of A must not change.
    Drag(AreaPoint(l.colX[0] + l.colWidth[0] - 1, letters), AreaPoint(l.colX[0] + l.colWidth[0] + 30, letters));
    EXPECT_EQ(SheetViewOf(0, 0)->widths[0], widthA);
}

TEST_F(PanesTest, DraggingARowBorderSetsTheHeightAndADoubleClickFitsIt) {
    PaneLayout l = LayoutOf(0);
    int numbers = (l.pane.left + l.cells.left) / 2;
    // The bottom border of row 3.
    int border = l.rowY[2] + l.rowHeight[2];
    int pixels = l.rowHeight[2] + 10;
    Drag(AreaPoint(numbers, border - 1), AreaPoint(numbers, border - 1 + 10));
    // The low byte holds the height in points; the other bits are masked off. At 125 pixels to 100
    // points, a row of 30 pixels would be stored as 24.
    EXPECT_EQ(RowHeightGet(0, 2) & 0xFF, MulDivRound(pixels, 100, l.pixelsPer100Points));
    EXPECT_EQ(LayoutOf(0).rowHeight[2], pixels);

    // Up beyond its top: the least height.
    border = LayoutOf(0).rowY[2] + LayoutOf(0).rowHeight[2];
    Drag(AreaPoint(numbers, border - 1), AreaPoint(numbers, border - 1 - 60));
    // A row stops at 1 where a column dragged too far goes to 0, so this drag does not hide the
    // row.
    EXPECT_EQ(RowHeightGet(0, 2) & 0xFF, 1);

    // A double click on the border fits the row to its entry again.
    l = LayoutOf(0);
    border = l.rowY[2] + l.rowHeight[2];
    // Aimed one pixel lower than the drags, on the next row's side of the border, and still it is
    // row 3 that gets fitted.
    panetest::MouseDoubleClick(AreaPoint(numbers, border));
    Settle();
    EXPECT_GT(RowHeightGet(0, 2) & 0xFF, 1);
}

}  // namespace
