// The sheet windows as the worksheet model sees them: what is answered with
// no window, column widths of the active view, the suspension of the
// display mode, the repaint helpers, the cell pointers of the panes and the
// pane-position records that the undo log keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/files/openfiles.h"
#include "core/memory/farmem.h"
#include "display/state/state.h"
#include "display/views.h"
#include "model/attrs/fonttable.h"
#include "model/cells/store.h"
#include "model/views/viewquery.h"

namespace {

// Exercises the state the display keeps for each sheet window, and the calls through which the
// model reaches it. The windows are plain numbers entered with ViewWindowRegister, and painting is
// observed through counters. A test registers windows, sets their panes and sheets, and then acts.
// Calls that name no window work on the active one, which is the first registered until another is
// activated, the active one is removed, or a goto or restore picks the window of another file.
constexpr HWND kSheetA = 201, kSheetB = 202, kOther = 203;

class ViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The window table and the changed bits are global, so they are cleared on both sides of a
        // test: before it against leftovers, after it for whoever runs next.
        ViewWindowsReset();
        SheetChangedBitsClear();
    }
    void TearDown() override {
        ViewWindowsReset();
        SheetChangedBitsClear();
    }
};

TEST_F(ViewsTest, NoWindowShowsNothing) {
    EXPECT_EQ(PaneCurrentSheet(), 0);
    EXPECT_FALSE(SheetLockedInView(0));
    // Without a window there are no widths to read, so each of the four columns counts with the
    // default.
    EXPECT_EQ(ColWidthSum(3, 0, 4), 4 * kColWidthDefault);
    EXPECT_EQ(WindowFindByFile(0), 0);
    // The sheet is marked as changed but no pane shows it, so the repaint below still counts 0.
    SheetChangedBitSet(0);
    EXPECT_EQ(PanesRepaintChanged(), 0);
    WindowsRepaint(kRepaintSheetViews | kRepaintOthers, kRepaintInvalidate | kRepaintUpdate);
    EXPECT_EQ(ViewActiveSheetWindow(), 0);
}

// The model asks through its view-query table: empty, it answers as the
// display does with no window; filled by the display, it follows the windows.
TEST_F(ViewsTest, TheModelsEmptyQueriesAnswerAsTheDisplayWithNoWindow) {
    ModelViewQueriesSet(ModelViewQueries{});
    ViewFlagsSet(kViewFlagMode);
    ModelRowLayoutChanged();
    ModelWindowsRepaint(kRepaintSheetViews, kRepaintInvalidate);
    FmtFontMeasureRequest m;
    EXPECT_EQ(ModelFontMeasure(&m), 0);
    // The display's table is built once and kept, as it is installed and taken out again several
    // times below.
    const ModelViewQueries filled = DisplayViewQueries();
    // With no window registered, the empty table and the display's table must give the same
    // answers, so both passes compare with the same direct calls.
    for (bool installed : {false, true}) {
        ModelViewQueriesSet(installed ? filled : ModelViewQueries{});
        EXPECT_EQ(ModelPaneCurrentSheet(), PaneCurrentSheet()) << installed;
        EXPECT_EQ(ModelSheetLockedInView(0), SheetLockedInView(0)) << installed;
        EXPECT_EQ(ModelActiveSheetWindow(), ViewActiveSheetWindow()) << installed;
        EXPECT_EQ(ModelWindowFindByFile(0), WindowFindByFile(0)) << installed;
        EXPECT_EQ(ModelWindowFile(kSheetA), ViewWindowFile(kSheetA)) << installed;
        EXPECT_EQ(ModelWindowFlags(kSheetA), ViewWindowFlags(kSheetA)) << installed;
        EXPECT_EQ(ModelWindowColWidth(kSheetA, 0, 0, false), WindowColWidth(kSheetA, 0, 0, false)) << installed;
    }
    // Only the display's flags byte differs: no display, no mode.
    EXPECT_EQ(ModelViewFlags(), kViewFlagMode);
    ModelViewQueriesSet(ModelViewQueries{});
    EXPECT_EQ(ModelViewFlags(), 0);

    ASSERT_EQ(ViewWindowRegister(kSheetA, 3), kErrOk);
    ViewPaneSheetSet(kSheetA, 0, 7);
    ViewSheetLockSet(kSheetA, 8, true);
    // Width 0 differs from the default, so the check on column 2 further down can only pass by
    // reading this window's table.
    ViewColWidthSet(kSheetA, 0, 7, 2, 0);
    ViewWindowFlagsSet(kSheetA, kViewFlagMode);
    EXPECT_EQ(ModelPaneCurrentSheet(), 0) << "nothing installed";
    ModelViewQueriesSet(filled);
    EXPECT_EQ(ModelPaneCurrentSheet(), 7);
    EXPECT_TRUE(ModelSheetLockedInView(8));
    EXPECT_EQ(ModelActiveSheetWindow(), kSheetA);
    EXPECT_EQ(ModelWindowFindByFile(3), kSheetA);
    EXPECT_EQ(ModelWindowFile(kSheetA), 3);
    EXPECT_EQ(ModelWindowFlags(kSheetA), kViewFlagMode);
    EXPECT_EQ(ModelWindowColWidth(kSheetA, 7, 2, false), 0);
    ViewRowLayoutClear();
    ModelRowLayoutChanged();
    EXPECT_TRUE(ViewRowLayoutPending());
    // The count is compared with its value just before the call, so earlier repaints do not
    // matter.
    int before = ViewInvalidateCount(kSheetA);
    ModelWindowsRepaint(kRepaintSheetViews, kRepaintInvalidate);
    EXPECT_EQ(ViewInvalidateCount(kSheetA), before + 1);
    ViewRowLayoutClear();
    // The query table is global too, and is left empty so that the display is not reachable
    // through it after this test.
    ModelViewQueriesSet(ModelViewQueries{});
}

TEST_F(ViewsTest, ColumnWidthsComeFromTheActivePanesTable) {
    ASSERT_EQ(ViewWindowRegister(kSheetA, 0), kErrOk);
    EXPECT_EQ(ViewWindowRegister(kSheetA, 1), kErrMemFull) << "registered twice";
    ViewColWidthSet(kSheetA, 0, 2, 1, 0);
    ViewColWidthSet(kSheetA, 0, 2, 2, 12);
    // Columns 0 to 3 give the default 9, the hidden column's 0, the set 12 and another 9, which
    // makes 30.
    EXPECT_EQ(ColWidthSum(2, 0, 4), 9 + 0 + 12 + 9);
    EXPECT_EQ(ColWidthSum(1, 0, 4), 36) << "widths belong to one sheet";
    // Five columns are asked for from 254 on, but only 254 and 255 exist, so the sum is 2 * 9 =
    // 18.
    EXPECT_EQ(ColWidthSum(2, 254, 5), 18) << "no column past 255";
    // The second pane of a split window has a table of its own.
    ViewWindowSplitSet(kSheetA, true);
    ViewWindowPanesSet(kSheetA, 2);
    ViewPaneActivate(kSheetA, 1);
    ViewPaneSheetSet(kSheetA, 1, 2);
    EXPECT_EQ(PaneCurrentSheet(), 2);
    // Pane 1 shows the same sheet 2 as the widths set above, but those are in the table of pane 0,
    // so all four columns are back at 9. Setting column 3 to 0 here then gives 27.
    EXPECT_EQ(ColWidthSum(2, 0, 4), 36);
    ViewColWidthSet(kSheetA, 1, 2, 3, 0);
    EXPECT_EQ(ColWidthSum(2, 0, 4), 27);
    // Column 1 is 0 in the table of pane 0 and unset in that of pane 1; the default shows that the
    // active pane's table is read.
    EXPECT_EQ(WindowColWidth(kSheetA, 2, 1, false), kColWidthDefault);
}

TEST_F(ViewsTest, HiddenAndLockedSheetsOfTheActiveWindow) {
    ASSERT_EQ(ViewWindowRegister(kSheetA, 0), kErrOk);
    ASSERT_EQ(ViewWindowRegister(kSheetB, 1), kErrOk);
    SheetHiddenSet(4);
    ViewSheetLockSet(kSheetA, 5, true);
    ViewSheetHiddenSet(kSheetB, 6, true);
    // The query does not tell the two kinds apart: sheet 4 is hidden and sheet 5 is locked, and
    // both answer true.
    EXPECT_TRUE(SheetLockedInView(4));
    EXPECT_TRUE(SheetLockedInView(5));
    EXPECT_FALSE(SheetLockedInView(6)) << "hidden in another window";
    SheetHiddenClear(4);
    EXPECT_FALSE(SheetLockedInView(4));
    ViewWindowActivate(kSheetB);
    EXPECT_TRUE(SheetLockedInView(6));
    EXPECT_EQ(WindowFindByFile(1), kSheetB);
    // With the active window removed, the remaining one takes over.
    ViewWindowRemove(kSheetB);
    EXPECT_EQ(ViewActiveSheetWindow(), kSheetA);
}

TEST_F(ViewsTest, HiddenSheetsMoveWithTheirSheetsInEveryWindow) {
    // Window A hides sheets 1 and 4 and locks 6; window B hides 5.
    const struct {
        int start, count;
        std::vector<int> hiddenA, lockedA, hiddenB;
    } cases[] = {
        {2, 3, {1, 7}, {9}, {8}},   // three sheets entered before sheet 2
        {0, 1, {2, 8}, {10}, {9}},  // one before the first sheet
        {3, -5, {2, 3}, {5}, {4}},  // sheets 3..7 left: the rest close up
        {2, -1, {2}, {4}, {3}},     // hidden sheet 2 left with its mark
    };
    ASSERT_EQ(ViewWindowRegister(kSheetA, 0), kErrOk);
    ASSERT_EQ(ViewWindowRegister(kSheetB, 1), kErrOk);
    for (int s : {1, 4}) ViewSheetHiddenSet(kSheetA, s, true);
    ViewSheetLockSet(kSheetA, 6, true);
    ViewSheetHiddenSet(kSheetB, 5, true);
    // The query looks only at the active window, so each call activates the window it asks about
    // and leaves it active.
    auto members = [](HWND w) {
        ViewWindowActivate(w);
        std::vector<int> in;
        for (int s = 0; s < 256; ++s)
            if (SheetLockedInView(s)) in.push_back(s);
        return in;
    };
    // The cases build on each other, as the windows are not reset in between. Hidden sheet 4 of
    // window A goes to 7 when three sheets enter before 2, to 8 when one enters before 0, to 3
    // when sheets 3 to 7 leave, and to 2 when sheet 2 leaves. Reordering the rows would break the
    // expected sets.
    for (const auto& c : cases) {
        SheetViewsShift(c.start, c.count);
        std::vector<int> a = c.hiddenA;
        // Hidden and locked sheets come back from members in one rising list, so the expected ones
        // are merged and sorted the same way.
        a.insert(a.end(), c.lockedA.begin(), c.lockedA.end());
        std::sort(a.begin(), a.end());
        EXPECT_EQ(members(kSheetA), a) << c.start << " " << c.count;
        EXPECT_EQ(members(kSheetB), c.hiddenB) << c.start << " " << c.count;
    }
}

TEST_F(ViewsTest, SuspendingKeepsTheModeBit) {
    // The extra bit 0x01 is there to show that suspending and resuming leave the other flags
    // alone.
    ViewFlagsSet(kViewFlagMode | 0x01);
    EXPECT_TRUE(ViewModeActive(ViewFlags()));
    ViewModeSuspend();
    EXPECT_EQ(ViewFlags(), kViewFlagMode | kViewFlagSuspend | 0x01);
    EXPECT_FALSE(ViewModeActive(ViewFlags()));
    ViewModeResume();
    EXPECT_EQ(ViewFlags(), kViewFlagMode | 0x01);
    // The flags byte is cleared by hand, since the reset in the fixture names only windows and
    // changed bits.
    ViewFlagsSet(0);
}

TEST_F(ViewsTest, WindowsRepaintChoosesWindowsAndHow) {
    struct Case {
        // In immediate mode an invalidated window is updated at once, even when only
        // kRepaintInvalidate is asked for. With how at 0 nothing happens in either mode.
        int which, how;
        bool immediate;
        int sheetInvalidated, sheetUpdated, otherInvalidated, otherUpdated;
    } cases[] = {
        {kRepaintSheetViews, kRepaintInvalidate, false, 1, 0, 0, 0},
        {kRepaintOthers, kRepaintUpdate, false, 0, 0, 0, 1},
        {kRepaintSheetViews | kRepaintOthers, kRepaintInvalidate | kRepaintUpdate, false, 1, 1, 1, 1},
        {kRepaintSheetViews, kRepaintInvalidate, true, 1, 1, 0, 0},
        {kRepaintOthers, 0, true, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Registering the windows afresh starts their counters at 0, so each case can expect
        // absolute counts.
        ViewWindowsReset();
        ASSERT_EQ(ViewWindowRegister(kSheetA, 0), kErrOk);
        // The last argument registers a window without a sheet view, which makes it one of the
        // kRepaintOthers group.
        ASSERT_EQ(ViewWindowRegister(kOther, 0, false), kErrOk);
        ViewImmediateModeSet(c.immediate);
        WindowsRepaint(c.which, c.how);
        EXPECT_EQ(ViewInvalidateCount(kSheetA), c.sheetInvalidated) << c.which << "/" << c.how;
        EXPECT_EQ(ViewUpdateNowCount(kSheetA), c.sheetUpdated) << c.which << "/" << c.how;
        EXPECT_EQ(ViewInvalidateCount(kOther), c.otherInvalidated) << c.which << "/" << c.how;
        EXPECT_EQ(ViewUpdateNowCount(kOther), c.otherUpdated) << c.which << "/" << c.how;
    }
    // Both windows were registered with file 0, yet only the one with a sheet view is found for
    // it.
    EXPECT_EQ(WindowFindByFile(0), kSheetA) << "a window without a sheet view shows no file";
}

TEST_F(ViewsTest, PanesOfChangedSheetsAreRepainted) {
    ASSERT_EQ(ViewWindowRegister(kSheetA, 0), kErrOk);
    ASSERT_EQ(ViewWindowRegister(kSheetB, 1), kErrOk);
    ViewWindowPanesSet(kSheetA, 2);
    ViewPaneSheetSet(kSheetA, 0, 0);
    ViewPaneSheetSet(kSheetA, 1, 1);
    ViewPaneSheetSet(kSheetB, 0, 4);
    EXPECT_EQ(PanesRepaintChanged(), 0);
    EXPECT_EQ(ViewGeometryCount(kSheetA), 0) << "nothing painted, no new geometry";
    SheetChangedBitSet(1);
    SheetChangedBitSet(4);
    // The result counts panes, not windows: pane 1 of A shows sheet 1 and pane 0 of B shows sheet
    // 4, while sheet 0 in A's first pane is unchanged.
    EXPECT_EQ(PanesRepaintChanged(), 2);
    EXPECT_EQ(ViewPaneRepaints(kSheetA, 0), 0);
    EXPECT_EQ(ViewPaneRepaints(kSheetA, 1), 1);
    EXPECT_EQ(ViewPaneRepaints(kSheetB, 0), 1);
    EXPECT_EQ(ViewGeometryCount(kSheetA), 1);
    EXPECT_EQ(ViewGeometryCount(kSheetB), 0);
    EXPECT_EQ(ViewActiveSheetWindow(), kSheetA) << "the active window comes back";
}

TEST_F(ViewsTest, NoWindowPointerIsA1AndNothingMoves) {
    EXPECT_EQ(CellPointerGet(), AddrMake(0, 0, 0));
    EXPECT_EQ(TopLeftCell(), AddrMake(0, 0, 0));
    // GotoCell and the two restore calls return 0 for success, so any other value means that they
    // refused.
    EXPECT_NE(GotoCell(AddrMake(2, 3, 0)), 0);
    EXPECT_NE(ViewStateRestore(RangeMake(AddrMake(2, 3, 0), AddrMake(2, 3, 0))), 0);
    EXPECT_EQ(CellPointerGet(), AddrMake(0, 0, 0));

    uint8_t record[kPanePositionsSize];
    // The filler differs from 0xFF, so a byte that the save fails to write shows up in the loop
    // below.
    std::memset(record, 0x5A, sizeof record);
    PanePositionsSave(record);
    EXPECT_EQ(MemRd16(record), 0xFFFF);
    for (int i = 2; i < kPanePositionsSize; ++i) EXPECT_EQ(record[i], 0xFF) << "byte " << i;
    // The record saved without a window carries 0xFFFF as its file, and restoring it is refused.
    EXPECT_NE(PanePositionsRestore(record), 0);
    EXPECT_EQ(ViewPaneCellPointer(kSheetA, 0), kAddrNone);
}

TEST_F(ViewsTest, EachSheetKeepsItsCellPointerPerPaneTable) {
    ASSERT_EQ(ViewWindowRegister(kSheetA, 0), kErrOk);
    ViewWindowPanesSet(kSheetA, 2);
    ViewPaneSheetSet(kSheetA, 1, 2);
    EXPECT_EQ(CellPointerGet(), AddrMake(0, 0, 0)) << "a new pane starts at A1";
    ASSERT_EQ(GotoCell(AddrMake(3, 10, 0)), 0);
    EXPECT_EQ(CellPointerGet(), AddrMake(3, 10, 0));
    // The goto moved only the active pane 0; pane 1 still stands at A1 of its own sheet.
    EXPECT_EQ(ViewPaneCellPointer(kSheetA, 1), AddrMake(0, 0, 2));

    ViewPaneActivate(kSheetA, 1);
    EXPECT_EQ(CellPointerGet(), AddrMake(0, 0, 2));
    // Another sheet is switched into the active pane only.
    ASSERT_EQ(GotoCell(AddrMake(7, 8191, 5)), 0);
    EXPECT_EQ(PaneCurrentSheet(), 5);
    EXPECT_EQ(CellPointerGet(), AddrMake(7, 8191, 5));
    EXPECT_EQ(ViewPaneCellPointer(kSheetA, 0), AddrMake(3, 10, 0));
    // The pointer belongs to the sheet: a pane switching to another sheet
    // finds that sheet's pointer, and back again its own.
    ViewPaneSheetSet(kSheetA, 1, 6);
    EXPECT_EQ(CellPointerGet(), AddrMake(0, 0, 6));
    // Sheet 6 gets the same column and row as sheet 5, so the sheet part of the address is what
    // tells the two pointers apart below.
    ASSERT_EQ(GotoCell(AddrMake(7, 8191, 6)), 0);
    ViewPaneSheetSet(kSheetA, 1, 5);
    EXPECT_EQ(CellPointerGet(), AddrMake(7, 8191, 5));
    ViewPaneSheetSet(kSheetA, 1, 6);

    // Cells that cannot be gone to leave the pointer where it is.
    ViewSheetHiddenSet(kSheetA, 9, true);
    // The three ways to be refused: no address at all, a row one past the last row 8191, and a
    // valid cell on a sheet hidden in this window.
    const CellAddr refused[] = {kAddrNone, AddrMake(0, 8192, 0), AddrMake(1, 1, 9)};
    for (CellAddr a : refused) {
        EXPECT_NE(GotoCell(a), 0) << std::hex << a;
        EXPECT_EQ(CellPointerGet(), AddrMake(7, 8191, 6)) << std::hex << a;
    }
    EXPECT_EQ(ViewPaneCellPointer(kSheetA, 2), kAddrNone) << "the window shows two panes";
}

// A sheet of another open file: the pointer moves in the window showing
// that file, which becomes active; a file no window shows is refused.
TEST_F(ViewsTest, GotoCellGoesToTheWindowOfTheSheetsFile) {
    // Sheet numbers run on over the open files in the order they were appended, so a sheet number
    // alone tells which file, and so which window, is meant.
    FileListReset();                       // file 0: sheet 0
    FileId second = -1, third = -1;
    ASSERT_EQ(FileListAppend(2, "B.CW4", &second), kErrOk);   // sheets 1-2
    ASSERT_EQ(FileListAppend(1, "C.CW4", &third), kErrOk);    // sheet 3
    ASSERT_EQ(ViewWindowRegister(kSheetA, 0), kErrOk);
    ASSERT_EQ(ViewWindowRegister(kSheetB, second), kErrOk);
    ASSERT_EQ(ViewActiveSheetWindow(), kSheetA);

    ASSERT_EQ(GotoCell(AddrMake(4, 4, 2)), 0);
    EXPECT_EQ(ViewActiveSheetWindow(), kSheetB);
    EXPECT_EQ(ViewPaneCellPointer(kSheetB, 0), AddrMake(4, 4, 2));
    EXPECT_EQ(ViewPaneCellPointer(kSheetA, 0), AddrMake(0, 0, 0));

    // Sheet 3 is a valid sheet of the third file, but no window shows that file; both the active
    // window and its pointer must stay as they were.
    EXPECT_NE(GotoCell(AddrMake(1, 1, 3)), 0);
    EXPECT_EQ(ViewActiveSheetWindow(), kSheetB);
    EXPECT_EQ(CellPointerGet(), AddrMake(4, 4, 2));
    FileListReset();
}

TEST_F(ViewsTest, PanePositionsRoundTripWithTwoPanes) {
    ASSERT_EQ(ViewWindowRegister(kSheetA, 0), kErrOk);
    ASSERT_EQ(ViewWindowRegister(kSheetB, 7), kErrOk);
    // GotoCell works on the active pane of the active window, so the window and then each pane is
    // activated before its pointer is set.
    ViewWindowActivate(kSheetB);
    ViewWindowPanesSet(kSheetB, 2);
    ASSERT_EQ(GotoCell(AddrMake(2, 5, 1)), 0);
    // Only column and row are given; the sheet is the one the pane shows, which the goto above has
    // set to 1. The saved top-left is therefore (1, 3) on sheet 1.
    ViewPaneTopLeftSet(kSheetB, 0, 1, 3);
    ViewPaneActivate(kSheetB, 1);
    ASSERT_EQ(GotoCell(AddrMake(255, 8000, 4)), 0);
    ViewPaneTopLeftSet(kSheetB, 1, 250, 7990);

    uint8_t saved[kPanePositionsSize];
    PanePositionsSave(saved);
    // The layout the undo log keeps: file, then top-left and pointer per pane.
    EXPECT_EQ(MemRd16(saved), 7);
    // The file takes 2 bytes and each pane 8, 4 for the top-left and 4 for the pointer, so pane n
    // starts at 2 + 8 * n: pane 1 at 10 and the unused third at 18.
    EXPECT_EQ(MemRd32(saved + 2), AddrMake(1, 3, 1));
    EXPECT_EQ(MemRd32(saved + 6), AddrMake(2, 5, 1));
    EXPECT_EQ(MemRd32(saved + 10), AddrMake(250, 7990, 4));
    EXPECT_EQ(MemRd32(saved + 14), AddrMake(255, 8000, 4));
    EXPECT_EQ(MemRd32(saved + 18), kAddrNone);
    EXPECT_EQ(MemRd32(saved + 22), kAddrNone);

    // Everything moves, and another window becomes active.
    ASSERT_EQ(GotoCell(AddrMake(0, 0, 6)), 0);
    ViewPaneTopLeftSet(kSheetB, 1, 0, 0);
    ViewPaneActivate(kSheetB, 0);
    ASSERT_EQ(GotoCell(AddrMake(9, 9, 3)), 0);
    ViewWindowActivate(kSheetA);

    ASSERT_EQ(PanePositionsRestore(saved), 0);
    EXPECT_EQ(ViewActiveSheetWindow(), kSheetB) << "the record's file is selected";
    EXPECT_EQ(ViewPaneCellPointer(kSheetB, 0), AddrMake(2, 5, 1));
    EXPECT_EQ(ViewPaneTopLeft(kSheetB, 0), AddrMake(1, 3, 1));
    EXPECT_EQ(ViewPaneCellPointer(kSheetB, 1), AddrMake(255, 8000, 4));
    EXPECT_EQ(ViewPaneTopLeft(kSheetB, 1), AddrMake(250, 7990, 4));
    uint8_t again[kPanePositionsSize];
    PanePositionsSave(again);
    // Saving once more and comparing all bytes also covers the file number and the slots of the
    // pane that is not there.
    EXPECT_EQ(std::memcmp(saved, again, sizeof saved), 0);

    // A record of a file no window shows changes nothing; a pane whose
    // addresses lie outside the sheets is left as it is.
    uint8_t other[kPanePositionsSize];
    std::memcpy(other, saved, sizeof other);
    // The registered windows show files 0 and 7, so no window matches file 3.
    MemWr16(other, 3);
    EXPECT_NE(PanePositionsRestore(other), 0);
    std::memcpy(other, saved, sizeof other);
    MemWr32(other + 2, AddrMake(0, 0, 0));
    // Row 9000 lies past the last row, so pane 0 is passed over as a whole although its top-left
    // is valid. Pane 1 is still restored, and the call returns 0.
    MemWr32(other + 6, AddrMake(0, 9000, 0));
    MemWr32(other + 10, AddrMake(0, 0, 2));
    MemWr32(other + 14, AddrMake(0, 1, 2));
    ASSERT_EQ(PanePositionsRestore(other), 0);
    EXPECT_EQ(ViewPaneCellPointer(kSheetB, 0), AddrMake(2, 5, 1));
    EXPECT_EQ(ViewPaneCellPointer(kSheetB, 1), AddrMake(0, 1, 2));
}

TEST_F(ViewsTest, GoingToARangeScrollsItsCornerToTheTopLeft) {
    ASSERT_EQ(ViewWindowRegister(kSheetA, 0), kErrOk);
    ViewPaneRowsSet(kSheetA, 0, 0, 20);
    // Corners written the other way round: the pointer goes to the lowest.
    RangeRecord r = RangeMake(AddrMake(5, 40, 3), AddrMake(2, 30, 3));
    ASSERT_EQ(ViewStateRestore(r), 0);
    EXPECT_EQ(CellPointerGet(), AddrMake(2, 30, 3));
    EXPECT_EQ(TopLeftCell(), AddrMake(2, 30, 3));
    EXPECT_EQ(PaneCurrentSheet(), 3);
    // A single cell (no end corner) is gone to as it is.
    RangeRecord single;
    // Only the start is set, and the end keeps the value a new record has.
    single.start = AddrMake(1, 2, 0);
    ASSERT_EQ(ViewStateRestore(single), 0);
    EXPECT_EQ(CellPointerGet(), AddrMake(1, 2, 0));
    // An empty range has no cell to go to, so it is refused and the view stays at the single cell
    // from before.
    EXPECT_NE(ViewStateRestore(RangeEmpty()), 0);
    EXPECT_EQ(TopLeftCell(), AddrMake(1, 2, 0));
}

TEST_F(ViewsTest, RelayoutRepaintsTheSheetWindows) {
    ASSERT_EQ(ViewWindowRegister(kSheetA, 0), kErrOk);
    // The second window has no sheet view and is there to show that the relayout passes it over.
    ASSERT_EQ(ViewWindowRegister(kOther, 0, false), kErrOk);
    WindowRelayout();
    EXPECT_EQ(ViewInvalidateCount(kSheetA), 1);
    EXPECT_EQ(ViewInvalidateCount(kOther), 0);
}

}  // namespace
