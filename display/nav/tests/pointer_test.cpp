// The cell pointer as the keys move it: arrows at the sheet's edges and the
// title limits, END over blank and filled runs, page moves, Home, goto
// with its three placements, hidden columns, scroll lock, the window that
// follows the pointer, keep-window moves, the record highlight, and what
// add-ins may answer to the move events.
#include <gtest/gtest.h>

#include <string>

#include "core/app/hooks.h"
#include "core/files/openfiles.h"
#include "display/nav/moves.h"
#include "display/nav/pointer.h"
#include "display/state/state.h"
#include "display/state/updates.h"
#include "display/views.h"
#include "testsupport/model_fixture.h"

namespace {

using testsupport::CellAt;

// Drives the move functions against one registered window on a model of four sheets and reads the
// outcome back from the active pane's view. The fixture builds a window of known size, Place and
// Freeze write a starting state straight into the view, a move runs, and the checks compare the
// pointer, the window's top-left cell and the deferred beep. The view, the live display state, the
// pointer-key state and the beep request are shared by all rounds of a table, so what one round
// leaves behind can reach the next.
constexpr HWND kWin = 301;
// 80 characters of cells (eight columns of 9) and 20 rows.
constexpr int kPageRows = 20;
// Derived from the default width: eight columns of 9 take 72 of the 80 characters, and a ninth
// would need 81. A change of the grid width or the default column width moves every expected left
// column below.
constexpr int kShownColumns = 8;

// Rows and columns count from 0 in an address. Column 255 gives 255 / 26 = 9 and 255 % 26 = 21,
// hence "IV". Sheet A gets no prefix, so an expected plain "C3" also asserts that the pointer is
// on the first sheet.
std::string Name(CellAddr a) {
    std::string s;
    int c = AddrColumn(a);
    if (c >= 26) s += static_cast<char>('A' + c / 26 - 1);
    s += static_cast<char>('A' + c % 26);
    s += std::to_string(AddrRow(a) + 1);
    if (AddrSheet(a) != 0) s = std::string(1, static_cast<char>('A' + AddrSheet(a))) + ":" + s;
    return s;
}

class PointerTest : public ::testing::Test {
protected:
    // The resets come before the window is registered, so that it starts from clean display state.
    // The grid size has to be set before PaneSetFullArea, which lays the pane out within it.
    void SetUp() override {
        testsupport::StartModel();
        ASSERT_EQ(FileSheetsInsert(0, 3), kErrOk);   // sheets A to D
        ViewWindowsReset();
        ViewUpdatesReset();
        NavReset();
        EventHooksReset();
        ASSERT_EQ(ViewWindowRegister(kWin, 0), kErrOk);
        WindowDisplayState& s = DisplayStateLive();
        s.gridRows = kPageRows + kPanelLines + 1;
        s.gridColumns = 80 + 2 * kRowFrameColumns;
        PaneSetFullArea(0);
        // These two checks guard the numbers the tables are built on: with another page size the
        // later failures would point at the moves instead of the layout.
        ASSERT_EQ(PanePageRows(0), kPageRows);
        ASSERT_EQ(s.panes[0].visibleColumns, kShownColumns);
    }
    // The hooks go first, so a listener installed by a test cannot answer events during the rest
    // of the teardown or in the next test.
    void TearDown() override {
        EventHooksReset();
        ViewWindowsReset();
        ViewUpdatesReset();
        NavReset();
        ModelReset();
    }

    // Selects the active pane's view at each call, so after a sheet or pane switch it gives the
    // view now shown. A reference kept from before the switch still means the earlier view.
    SheetView& View() { return *SheetViewSelectActive(); }
    // Puts the pointer and the window's top-left cell somewhere directly.
    void Place(const char* pointer, int left = -1, int top = -1) {
        // No move code runs here, so nothing beeps, scrolls or changes the view's flags; a
        // "scrolled away" flag from an earlier move survives. The sheet part of the name is
        // ignored, and -1 leaves that side of the window as it is.
        SheetView& v = View();
        CellAddr a = CellAt(pointer);
        v.pointerColumn = AddrColumn(a);
        v.pointerRow = AddrRow(a);
        if (left >= 0) v.leftColumn = static_cast<uint8_t>(left);
        if (top >= 0) v.topRow = static_cast<uint16_t>(top);
        // Both are derived from the window position just written and would be stale otherwise:
        // page moves count on the visible columns, arrows on the title limits.
        PaneVisibleColumnsUpdate(0);
        TitleLimitsUpdate();
    }
    std::string Pointer() { return Name(CellPointerGet()); }
    int Top() { return View().topRow; }
    int Left() { return View().leftColumn; }
    // Titles start at the sheet's first row and column and the window begins right behind them.
    // Freeze(2, 1) freezes rows 1 and 2 and column A, and puts B3 in the top-left corner.
    void Freeze(int rows, int columns) {
        SheetView& v = View();
        v.firstTitleRow = 0;
        v.titleRows = static_cast<uint16_t>(rows);
        v.firstTitleColumn = 0;
        v.titleColumns = static_cast<uint8_t>(columns);
        v.topRow = static_cast<uint16_t>(rows);
        v.leftColumn = static_cast<uint8_t>(columns);
        PaneVisibleColumnsUpdate(0);
        TitleLimitsUpdate();
    }
};

// ---- arrows ----

TEST_F(PointerTest, ArrowsStopAtTheSheetsEdgesWithADeferredBeep) {
    struct Case {
        const char* from;
        int dc, dr;
        const char* to;
        bool beep;
    };
    // A step that overshoots is clamped without a beep: from C8190, row index 8189 + 5 = 8194
    // becomes 8191. Only a step that starts at the edge it points to is refused and beeps.
    const Case cases[] = {
        {"A1", -1, 0, "A1", true},        {"A1", 0, -1, "A1", true},
        {"IV1", 1, 0, "IV1", true},       {"A8192", 0, 1, "A8192", true},
        {"IV8192", 1, 0, "IV8192", true}, {"B2", -1, 0, "A2", false},
        {"B2", 0, -1, "B1", false},       {"IU5", 1, 0, "IV5", false},
        {"C8191", 0, 1, "C8192", false},  {"C5", 0, 3, "C8", false},
        {"C8190", 0, 5, "C8192", false},  {"C5", -7, 0, "A5", false},
    };
    for (const Case& c : cases) {
        Place(c.from, 0, 0);
        // Drops a request left from before, so the check after the move sees this move's beep
        // alone.
        DeferredBeepTake();
        PointerMoveBy(c.dc, c.dr);
        EXPECT_EQ(Pointer(), c.to) << c.from << " " << c.dc << "," << c.dr;
        EXPECT_EQ(DeferredBeepTake(), c.beep) << c.from << " " << c.dc << "," << c.dr;
    }
}

TEST_F(PointerTest, ARefusedArrowEndsEndMode) {
    Place("A1", 0, 0);
    EndKey();
    ASSERT_TRUE(EndModeOn());
    PointerMoveBy(0, -1);
    EXPECT_FALSE(EndModeOn());
    EXPECT_TRUE(DeferredBeepTake());
    EXPECT_EQ(Pointer(), "A1");
}

TEST_F(PointerTest, TheWindowFollowsThePointer) {
    Place("A1", 0, 0);
    for (int i = 0; i < 25; ++i) PointerMoveBy(0, 1);
    EXPECT_EQ(Pointer(), "A26");
    // Row index 25 as the last of 20 rows gives a top row of 25 - 19 = 6.
    EXPECT_EQ(Top(), 26 - kPageRows) << "the pointer's row is the window's last";
    for (int i = 0; i < 9; ++i) PointerMoveBy(1, 0);
    EXPECT_EQ(Pointer(), "J26");
    // Column J is index 9, so the window starts at 9 - 8 + 1 = 2 and shows C to J.
    EXPECT_EQ(Left(), 9 - kShownColumns + 1) << "column J is the last one fully shown";
    for (int i = 0; i < 9; ++i) PointerMoveBy(-1, 0);
    EXPECT_EQ(Left(), 0);
    PointerMoveBy(0, -25);
    EXPECT_EQ(Pointer(), "A1");
    EXPECT_EQ(Top(), 0);
    EXPECT_TRUE(View().flags & kSvTopLeftMoved) << "the scroll bars must follow";
}

// ---- hidden columns ----

TEST_F(PointerTest, ArrowsSkipHiddenColumns) {
    // A width of 0 is what hides a column here; the tests change the view's width bytes directly.
    SheetView& v = View();
    v.widths[3] = v.widths[4] = 0;     // D and E
    v.widths[0] = 0;                   // A
    v.widths[254] = v.widths[255] = 0; // IU and IV
    struct Case {
        const char* from;
        int dc;
        const char* to;
    };
    // The last case lands on the same cell as the first: two steps from C aim at E, which is
    // hidden, and the skip continues to F.
    const Case cases[] = {
        {"C1", 1, "F1"},
        {"F1", -1, "C1"},
        {"B1", -1, "B1"},      // A is hidden: the scan turns right at the limit
        {"IT1", 1, "IT1"},     // IU and IV hidden: the scan turns left at IV
        {"C1", 2, "F1"},
    };
    for (const Case& c : cases) {
        // The window starts at column B because A is hidden.
        Place(c.from, 1, 0);
        PointerMoveBy(c.dc, 0);
        EXPECT_EQ(Pointer(), c.to) << c.from << " by " << c.dc;
        EXPECT_NE(View().widths[View().pointerColumn], 0);
    }
}

TEST_F(PointerTest, WithEveryColumnHiddenTheSkipEndsWhereItStarted) {
    SheetView& v = View();
    for (uint8_t& w : v.widths) w = 0;
    EXPECT_EQ(ColumnVisibleFrom(7, 1), 7);
    EXPECT_EQ(ColumnVisibleFrom(7, -1), 7);
    Place("H1", 0, 0);
    PointerMoveBy(1, 0);
    // Only the row is pinned, as no column is visible to land on; the move must also return at
    // all, which needs the skip to end.
    EXPECT_EQ(AddrRow(CellPointerGet()), 0);
}

// ---- END ----

class EndMoveTest : public PointerTest {
protected:
    void SetUp() override {
        PointerTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so without this check the
        // cells would be entered into a half-built model.
        if (HasFatalFailure()) return;
        // A run B2:B5, a single B10, a row run D20:G20.
        for (const char* cell : {"B2", "B3", "B4", "B5", "B10"}) testsupport::Enter(cell, "1");
        for (const char* cell : {"D20", "E20", "F20", "G20"}) testsupport::Enter(cell, "'x");
    }
};

TEST_F(EndMoveTest, EndAndAnArrowGoToTheEndOfARunOrTheNextFilledCell) {
    struct Case {
        const char* from;
        int dc, dr;
        const char* to;
    };
    // A filled cell whose neighbour is blank counts as the end of its run, so B5 jumps on to B10
    // instead of staying. Column C is empty, so C7 going up runs to row 1. Reaching the sheet's
    // edge this way is a completed move and does not beep.
    const Case cases[] = {
        {"B1", 0, 1, "B2"},       // blank: to the next filled cell
        {"B2", 0, 1, "B5"},       // filled: to the end of the run
        {"B5", 0, 1, "B10"},
        {"B10", 0, 1, "B8192"},   // nothing below: the sheet's edge
        {"B10", 0, -1, "B5"},
        {"B4", 0, -1, "B2"},
        {"A20", 1, 0, "D20"},
        {"D20", 1, 0, "G20"},
        {"G20", 1, 0, "IV20"},
        {"G20", -1, 0, "D20"},
        {"C7", 0, -1, "C1"},
    };
    for (const Case& c : cases) {
        Place(c.from, 0, 0);
        EndKey();
        ASSERT_TRUE(EndModeOn());
        PointerMoveBy(c.dc, c.dr);
        EXPECT_EQ(Pointer(), c.to) << "End from " << c.from << " by " << c.dc << "," << c.dr;
        EXPECT_FALSE(EndModeOn()) << c.from;
        EXPECT_FALSE(DeferredBeepTake()) << c.from;
    }
}

TEST_F(EndMoveTest, EndRightAtTheLastColumnOnlyEndsEndMode) {
    // Left column 248 shows 248 to 255, so IV is in the window and the only thing left to refuse
    // is the step itself.
    Place("IV3", 248, 0);
    EndKey();
    PointerMoveBy(1, 0);
    EXPECT_EQ(Pointer(), "IV3");
    EXPECT_FALSE(EndModeOn());
    EXPECT_TRUE(DeferredBeepTake());
}

TEST_F(EndMoveTest, EndHomeGoesToTheEndOfTheActiveArea) {
    Place("A1", 0, 0);
    EndKey();
    HomeKey();
    // Column G and row 20 both come from the run in row 20, the furthest filled cells in either
    // direction.
    EXPECT_EQ(Pointer(), "G20");
    EXPECT_FALSE(EndModeOn());
}

TEST_F(EndMoveTest, EndAndTheIndicatorLine) {
    // Cleared first, so the indicator request seen below can only come from EndKey.
    ViewRequests().bytes[1] = 0;
    EndKey();
    EXPECT_TRUE(EndModeOn());
    EXPECT_TRUE(ViewRequests().bytes[1] & kReq1IndicatorLine);
    EndKey();
    EXPECT_FALSE(EndModeOn());
}

// ---- pages ----

TEST_F(PointerTest, PageUpAndDownMoveWindowAndPointerByAPage) {
    struct Case {
        const char* from;
        int top;
        int pages;
        int result;
        const char* to;
        int newTop;
        bool beep;
    };
    // The result counts whole pages asked for, not rows scrolled: from top row 2 the window moves
    // up by 2 and the answer is still -20. From top row 8170 it can move down only to 8192 - 20 =
    // 8172, while the pointer, 8179 + 20, is clamped to row index 8191.
    const Case cases[] = {
        {"A1", 0, 1, kPageRows, "A21", 20, false},
        {"C5", 0, 2, 2 * kPageRows, "C45", 40, false},
        {"C45", 40, -1, -kPageRows, "C25", 20, false},
        {"C7", 2, -1, -kPageRows, "A1", 0, false},   // not a whole page left
        {"A1", 0, -1, 0, "A1", 0, true},
        {"A8192", 8172, 1, 0, "A8192", 8172, true},
        {"A8180", 8170, 1, kPageRows, "A8192", 8172, false},   // the window stops at the last row
    };
    for (const Case& c : cases) {
        Place(c.from, 0, c.top);
        DeferredBeepTake();
        EXPECT_EQ(PagePointerMove(c.pages), c.result) << c.from;
        // Only rows are compared, so the column letters in the table carry no meaning; the C7 case
        // names A1 for its row.
        EXPECT_EQ(AddrRow(CellPointerGet()), AddrRow(CellAt(c.to))) << c.from << " by " << c.pages;
        EXPECT_EQ(Top(), c.newTop) << c.from << " by " << c.pages;
        EXPECT_EQ(DeferredBeepTake(), c.beep) << c.from;
    }
}

TEST_F(PointerTest, PageLeftAndRightMoveTheWindowByItsColumns) {
    struct Case {
        int left;
        int pages;
        int result;
        int newLeft;
        bool beep;
    };
    // A page right that would reach column 255 or pass it is refused whole, not shortened: 247 + 8
    // = 255 stays at 247, while 240 + 8 = 248 goes through. A page left is shortened instead, from
    // 3 to 0.
    const Case cases[] = {
        {0, 1, kShownColumns, kShownColumns, false},
        {8, -1, -kShownColumns, 0, false},
        {3, -1, -3, 0, false},
        {0, -1, 0, 0, true},
        {0, 2, 2 * kShownColumns, 2 * kShownColumns, false},
        {240, 1, 8, 248, false},
        {247, 1, 0, 247, true},    // column IV never becomes the left column
        {250, 1, 0, 250, true},
    };
    for (const Case& c : cases) {
        Place("A1", c.left, 0);
        // Starting on the left column lets one check serve all cases: after a refused page the
        // pointer must still equal the unchanged left column.
        View().pointerColumn = static_cast<uint8_t>(c.left);
        DeferredBeepTake();
        EXPECT_EQ(PageColumnsMove(c.pages), c.result) << c.left << " by " << c.pages;
        EXPECT_EQ(Left(), c.newLeft) << c.left << " by " << c.pages;
        EXPECT_EQ(View().pointerColumn, c.newLeft) << "the pointer goes to the new left column";
        EXPECT_EQ(DeferredBeepTake(), c.beep) << c.left << " by " << c.pages;
    }
}

TEST_F(PointerTest, WideColumnsMakeShorterPages) {
    SheetView& v = View();
    // Set before Place, which recomputes the visible columns. A, B and C take 9 + 9 + 40 = 58, and
    // D would make 98. From D on, 40 + 4 * 9 = 76 fits and a fifth narrow column would make 85.
    v.widths[2] = 40;
    v.widths[3] = 40;
    Place("A1", 0, 0);
    EXPECT_EQ(PageColumnsMove(1), 3) << "A, B and C fill the window";
    EXPECT_EQ(PageColumnsMove(1), 5) << "D and four columns of 9";
    // Counted leftwards from column I: H, G, F and E take 36, D makes 76, and C would make 116.
    // The page back therefore ends at D again.
    EXPECT_EQ(PageColumnsMove(-1), -5);
    EXPECT_EQ(Left(), 3);
}

// ---- titles and Home ----

TEST_F(PointerTest, HomeGoesBelowAndRightOfFrozenTitles) {
    Place("J50", 5, 40);
    HomeKey();
    EXPECT_EQ(Pointer(), "A1");
    EXPECT_EQ(Top(), 0);
    EXPECT_EQ(Left(), 0);

    Freeze(2, 1);
    Place("J50", 5, 40);
    HomeKey();
    EXPECT_EQ(Pointer(), "B3");
    EXPECT_EQ(Top(), 2);
    EXPECT_EQ(Left(), 1);
    EXPECT_EQ(TopLeftHomeCell(0, 0), CellAt("B3"));
}

TEST_F(PointerTest, ArrowsAndPagesStayOutOfTitlesOnScreen) {
    Freeze(2, 1);
    Place("C3");
    PointerMoveBy(0, -1);
    EXPECT_EQ(Pointer(), "C3");
    EXPECT_TRUE(DeferredBeepTake());
    Place("B4");
    PointerMoveBy(-1, 0);
    EXPECT_EQ(Pointer(), "B4");
    EXPECT_TRUE(DeferredBeepTake());
    Place("C3", 1, 2);
    EXPECT_EQ(PagePointerMove(-1), 0);
    EXPECT_TRUE(DeferredBeepTake());
    // With two title rows, 15 - 20 stops at top row 2 rather than 0, and the pointer, 19 - 20,
    // stops at the same limit.
    Place("C20", 1, 15);
    PagePointerMove(-1);
    EXPECT_EQ(Top(), 2) << "the window stops below the titles";
    EXPECT_EQ(Pointer(), "C3");
}

TEST_F(PointerTest, AGotoIntoTheTitlesReleasesTheLimitsUntilTheWindowMoves) {
    Freeze(2, 1);
    Place("C5");
    ASSERT_EQ(DisplayStateLive().titleLimitRow, 2);
    // A goto is not held back by the title limits, unlike arrows and pages.
    ASSERT_EQ(PointerMoveTo(CellAt("A1"), kPlaceAsNeeded), kErrOk);
    EXPECT_EQ(Pointer(), "A1");
    // The window scrolled into the titles to show the pointer: no limits.
    EXPECT_EQ(DisplayStateLive().titleLimitRow, 0);
    EXPECT_EQ(DisplayStateLive().titleLimitColumn, 0);
}

// ---- goto ----

TEST_F(PointerTest, GotoPlacesTheCellInOneOfThreeWays) {
    struct Case {
        const char* target;
        int kind;
        int left, top;   // before
        int newLeft, newTop;
    };
    // Z100 is column 25, row 99. As needed, it becomes the last column and row shown: left 25 - 7
    // = 18, top 99 - 19 = 80. When hidden and placed top left, the window starts at 25, 99. B2
    // lies before the window at 10, 50, so the window moves back just to 1, 1.
    const Case cases[] = {
        {"Z100", kPlaceAsNeeded, 0, 0, 25 - kShownColumns + 1, 100 - kPageRows},
        {"C5", kPlaceAsNeeded, 0, 0, 0, 0},
        {"C5", kPlaceTopLeftIfHidden, 0, 0, 0, 0},
        {"Z100", kPlaceTopLeftIfHidden, 0, 0, 25, 99},
        {"C5", kPlaceTopLeft, 0, 0, 2, 4},
        {"B2", kPlaceAsNeeded, 10, 50, 1, 1},
    };
    for (const Case& c : cases) {
        Place("A1", c.left, c.top);
        ASSERT_EQ(PointerMoveTo(CellAt(c.target), c.kind), kErrOk);
        EXPECT_EQ(Pointer(), c.target);
        EXPECT_EQ(Left(), c.newLeft) << c.target << " kind " << c.kind;
        EXPECT_EQ(Top(), c.newTop) << c.target << " kind " << c.kind;
    }
}

TEST_F(PointerTest, GotoAnotherSheetSwitchesThePane) {
    Place("C3", 0, 0);
    ASSERT_EQ(GotoCellShow(CellAt("C:E7")), kErrOk);
    EXPECT_EQ(Pointer(), "C:E7");
    EXPECT_EQ(DisplayPaneSheet(), 2);
    // Back on A the pointer is where it was.
    ASSERT_EQ(PointerMoveTo(SheetPointerCell(0, 1, 0), kPlaceAsNeeded), kErrOk);
    // Each sheet has its own view in the pane, so the move on sheet C left A's pointer alone.
    EXPECT_EQ(Pointer(), "C3");
}

TEST_F(PointerTest, GotoBeyondTheLastSheetChangesNothing) {
    Place("C3", 0, 0);
    // Sheet index 9 lies past sheet D. The error has to be found before the pointer or the pane's
    // sheet is touched, as the two checks below require.
    EXPECT_EQ(PointerMoveTo(AddrMake(1, 1, 9), kPlaceAsNeeded), kErrSheetBeyondLast);
    EXPECT_EQ(WindowScrollToCell(AddrMake(1, 1, 9)), kErrSheetBeyondLast);
    EXPECT_EQ(Pointer(), "C3");
    EXPECT_EQ(DisplayPaneSheet(), 0);
}

// ---- scroll lock and keep-window moves ----

TEST_F(PointerTest, ScrollLockMovesTheWindowNotThePointer) {
    Place("B2", 0, 0);
    PointerKeyStateSet(kPksScrollLock, true);
    // Three steps more than a page, so that row 2 is certain to have left the window.
    for (int i = 0; i < kPageRows + 3; ++i) PointerMoveBy(0, 1);
    PointerMoveBy(2, 0);
    EXPECT_EQ(Pointer(), "B2");
    EXPECT_EQ(Top(), kPageRows + 3);
    EXPECT_EQ(Left(), 2);
    EXPECT_EQ(PointerInWindow(), 0);
    EXPECT_TRUE(View().flags & kSvScrolledAway);
    // At the top the window does not move and nothing beeps.
    Place("B2", 0, 0);
    PointerMoveBy(0, -1);
    EXPECT_EQ(Top(), 0);
    EXPECT_FALSE(DeferredBeepTake());

    // The next ordinary move brings the window back.
    Place("B2", 2, kPageRows + 3);
    // Place writes no flags, so the free window is set up by hand; the pointer, at row index 1, is
    // above top row 23.
    View().flags |= kSvScrolledAway;
    PointerKeyStateSet(kPksScrollLock, false);
    PointerMoveBy(0, 1);
    EXPECT_EQ(Pointer(), "B3");
    EXPECT_EQ(PointerInWindow(), 1);
    EXPECT_FALSE(View().flags & kSvScrolledAway);
}

TEST_F(PointerTest, WindowScrollWithoutTheBracketPullsThePointerAlong) {
    Place("B2", 0, 0);
    // Called directly, the scroll has no bracket around it, so the pointer is pulled to the
    // nearest row still shown: top row 5 takes it from row 2 to row 6. PointerMoveBy under scroll
    // lock leaves it behind.
    WindowScrollBy(0, 5);
    EXPECT_EQ(Pointer(), "B6");
    WindowScrollBy(3, 0);
    EXPECT_EQ(Pointer(), "D6");
    EXPECT_EQ(Top(), 5);
    EXPECT_EQ(Left(), 3);
}

TEST_F(PointerTest, KeepWindowMovesLeaveTheWindowUntilItFollows) {
    Place("A1", 0, 0);
    ASSERT_EQ(GotoCellKeepWindow(CellAt("Z100")), kErrOk);
    EXPECT_EQ(Pointer(), "Z100");
    EXPECT_EQ(Top(), 0);
    EXPECT_EQ(Left(), 0);
    PointerSetKeepWindow(CellAt("AB300"));
    EXPECT_EQ(Pointer(), "AB300");
    EXPECT_EQ(Top(), 0);
    // Ends the free state: row index 299 becomes the last row shown, so the top row is 280.
    WindowFollowPointer(1);
    EXPECT_EQ(Top(), 300 - kPageRows);
    EXPECT_EQ(PointerInWindow(), 1);

    ASSERT_EQ(WindowScrollToCell(CellAt("D40")), kErrOk);
    EXPECT_EQ(Top(), 39);
    EXPECT_EQ(Left(), 3);
    EXPECT_EQ(Pointer(), "AB300");
    ASSERT_EQ(GotoCellAtTopLeft(CellAt("E9")), kErrOk);
    EXPECT_EQ(Pointer(), "E9");
    EXPECT_EQ(Top(), 8);
    EXPECT_EQ(Left(), 4);
    EXPECT_FALSE(View().flags & kSvScrolledAway);
}

// ---- split windows ----

TEST_F(PointerTest, TheSecondPaneOfASplitMovesItsOwnPointerAndLinkedPanesScrollTogether) {
    // The second pane has to exist before it gets rows and columns, and is activated last. Each
    // pane takes 40 of the 80 characters.
    ViewWindowPanesSet(kWin, 2);
    PaneSetRows(0, kPanelLines + 1, kPageRows);
    PaneSetRows(1, kPanelLines + 1, kPageRows);
    PaneSetColumns(0, kRowFrameColumns, 40);
    PaneSetColumns(1, kRowFrameColumns + 40, 40);   // side by side
    ViewPaneActivate(kWin, 1);
    PointerMoveBy(0, 3);
    EXPECT_EQ(Pointer(), "A4");
    EXPECT_EQ(SheetViewOf(1, 0)->pointerRow, 3);
    EXPECT_EQ(SheetViewOf(0, 0)->pointerRow, 0) << "the first pane keeps its pointer";

    // Linked only after the separate pointers were checked; linked from the start, the first pane
    // would have followed the arrow move too.
    DisplayStateLive().viewFlags |= kVfLinkedScroll;
    PagePointerMove(1);
    EXPECT_EQ(SheetViewOf(1, 0)->topRow, kPageRows);
    EXPECT_EQ(SheetViewOf(0, 0)->topRow, kPageRows) << "side by side, linked panes share the top row";
    EXPECT_EQ(SheetViewOf(0, 0)->pointerRow, 3 + kPageRows) << "and the pointer's row";
    EXPECT_EQ(SheetViewOf(0, 0)->pointerColumn, 0);
}

// ---- record highlight ----

TEST_F(PointerTest, ARecordBoundsColumnMovesSilently) {
    Place("A1", 0, 0);
    ASSERT_EQ(RecordHighlightBegin(), kErrOk);
    // Three columns from C make the record C to E. The top row is 199 - 10 = 189.
    ASSERT_EQ(RecordHighlightGoto(CellAt("C200"), 3), kErrOk);
    EXPECT_EQ(Pointer(), "C200");
    EXPECT_EQ(Top(), 199 - kPageRows / 2) << "the record's row is in the middle";
    PointerMoveBy(1, 0);
    PointerMoveBy(1, 0);
    EXPECT_EQ(Pointer(), "E200");
    PointerMoveBy(1, 0);
    EXPECT_EQ(Pointer(), "E200");
    // From E, three to the left would be B, outside the record. The move is dropped whole, not
    // shortened to C.
    PointerMoveBy(-3, 0);
    EXPECT_EQ(Pointer(), "E200");
    EXPECT_FALSE(DeferredBeepTake());
    PointerMoveBy(0, 1);
    EXPECT_EQ(Pointer(), "E201");
    // Ending the highlight restores the window but not the pointer, which stays at E201, and frees
    // column moves again.
    ASSERT_EQ(RecordHighlightEnd(), kErrOk);
    EXPECT_EQ(Top(), 0) << "the window goes back where it was";
    PointerMoveBy(1, 0);
    EXPECT_EQ(Pointer(), "F201");
}

// ---- add-in answers ----

struct Answers {
    // The listener is a plain function with no context of its own, so a test passes its answers
    // through this global. The fields are 16 bits wide so that values beyond the sheet reach the
    // move unshortened.
    CellAddr endTarget = 0;
    uint16_t topRow = 0, pointerRow = 0, leftColumn = 0;
};
Answers g_answers;

// An answer is written into the event's own arguments, which arrive as const, hence the casts.
// Returning 1 reports the event as answered; other events return 0 and stay untouched.
uint16_t Listener(EventHookCall* call) {
    switch (call->record->event) {
    case kEventEndMove:
        static_cast<EndMoveEvent*>(const_cast<void*>(call->args))->target = g_answers.endTarget;
        return 1;
    case kEventPageRows: {
        auto* e = static_cast<PageRowsEvent*>(const_cast<void*>(call->args));
        e->topRow = g_answers.topRow;
        e->pointerRow = g_answers.pointerRow;
        return 1;
    }
    case kEventPageColumns:
        static_cast<PageColumnsEvent*>(const_cast<void*>(call->args))->leftColumn = g_answers.leftColumn;
        return 1;
    default:
        return 0;
    }
}

TEST_F(PointerTest, AnswersOfAddInsAreKeptWithinTheSheet) {
    EventHookSet(Listener);
    // Setting the hook is not enough: each event also needs its bit on to be sent before the move
    // is made.
    for (uint16_t e : {kEventEndMove, kEventPageRows, kEventPageColumns}) EventBitsOn(e, kEventBitBefore);

    // Row index 9000 is clamped to 8191, the column is kept.
    g_answers.endTarget = AddrMake(5, 9000, 0);
    Place("A1", 0, 0);
    EndKey();
    PointerMoveBy(0, 1);
    EXPECT_EQ(Pointer(), "F8192");

    // The sheet in the answer is not followed: the name without a prefix shows that the pointer
    // stays on sheet A.
    g_answers.endTarget = AddrMake(5, 4, 200);   // no file holds sheet 200
    Place("A1", 0, 0);
    PointerEndMove(kEndDown);
    EXPECT_EQ(Pointer(), "F5");

    // The two rows have different limits: the top row stops at 8192 - 20 = 8172, the pointer at
    // 8191.
    g_answers.topRow = 9000;
    g_answers.pointerRow = 60000;
    Place("A1", 0, 0);
    PagePointerMove(1);
    EXPECT_EQ(Pointer(), "A8192");
    EXPECT_EQ(Top(), 8192 - kPageRows);

    // Cut to a byte, 300 would turn into column 44 and pass as valid, so the range check must come
    // before the value is stored.
    g_answers.leftColumn = 300;
    Place("A1", 0, 0);
    EXPECT_EQ(PageColumnsMove(1), 0) << "column 300 is refused as IV would be";
    EXPECT_EQ(Left(), 0);
    // The same answer of 300 meets the other rule when paging left: it is clamped to 255 instead
    // of refused.
    Place("A1", 20, 0);
    View().pointerColumn = 20;
    PageColumnsMove(-1);
    EXPECT_EQ(Left(), 255);
    EXPECT_EQ(View().pointerColumn, 255);
}

}  // namespace
