// The sheet windows as the worksheet model sees them: what is answered with
// no window, column widths of the active view, the suspension of the
// display mode, and the repaint helpers.
#include <gtest/gtest.h>

#include "display/views.h"
#include "model/cells/store.h"

namespace {

constexpr HWND kSheetA = 201, kSheetB = 202, kOther = 203;

class ViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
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
    EXPECT_EQ(ColWidthSum(3, 0, 4), 4 * kColWidthDefault);
    EXPECT_EQ(WindowFindByFile(0), 0);
    SheetChangedBitSet(0);
    EXPECT_EQ(PanesRepaintChanged(), 0);
    WindowsRepaint(kRepaintSheetViews | kRepaintOthers, kRepaintInvalidate | kRepaintUpdate);
    EXPECT_EQ(ViewActiveSheetWindow(), 0);
}

TEST_F(ViewsTest, ColumnWidthsComeFromTheActivePanesTable) {
    ASSERT_EQ(ViewWindowRegister(kSheetA, 0), kErrOk);
    EXPECT_EQ(ViewWindowRegister(kSheetA, 1), kErrMemFull) << "registered twice";
    ViewColWidthSet(kSheetA, 0, 2, 1, 0);
    ViewColWidthSet(kSheetA, 0, 2, 2, 12);
    EXPECT_EQ(ColWidthSum(2, 0, 4), 9 + 0 + 12 + 9);
    EXPECT_EQ(ColWidthSum(1, 0, 4), 36) << "widths belong to one sheet";
    EXPECT_EQ(ColWidthSum(2, 254, 5), 18) << "no column past 255";
    // The second pane of a split window has a table of its own.
    ViewWindowSplitSet(kSheetA, true);
    ViewWindowPanesSet(kSheetA, 2);
    ViewPaneActivate(kSheetA, 1);
    ViewPaneSheetSet(kSheetA, 1, 2);
    EXPECT_EQ(PaneCurrentSheet(), 2);
    EXPECT_EQ(ColWidthSum(2, 0, 4), 36);
    ViewColWidthSet(kSheetA, 1, 2, 3, 0);
    EXPECT_EQ(ColWidthSum(2, 0, 4), 27);
    EXPECT_EQ(WindowColWidth(kSheetA, 2, 1, false), kColWidthDefault);
}

TEST_F(ViewsTest, HiddenAndLockedSheetsOfTheActiveWindow) {
    ASSERT_EQ(ViewWindowRegister(kSheetA, 0), kErrOk);
    ASSERT_EQ(ViewWindowRegister(kSheetB, 1), kErrOk);
    SheetHiddenSet(4);
    ViewSheetLockSet(kSheetA, 5, true);
    ViewSheetHiddenSet(kSheetB, 6, true);
    EXPECT_TRUE(SheetLockedInView(4));
    EXPECT_TRUE(SheetLockedInView(5));
    EXPECT_FALSE(SheetLockedInView(6)) << "hidden in another window";
    SheetHiddenClear(4);
    EXPECT_FALSE(SheetLockedInView(4));
    ViewWindowActivate(kSheetB);
    EXPECT_TRUE(SheetLockedInView(6));
    EXPECT_EQ(WindowFindByFile(1), kSheetB);
    ViewWindowRemove(kSheetB);
    EXPECT_EQ(ViewActiveSheetWindow(), kSheetA);
}

TEST_F(ViewsTest, SuspendingKeepsTheModeBit) {
    ViewFlagsSet(kViewFlagMode | 0x01);
    EXPECT_TRUE(ViewModeActive(ViewFlags()));
    ViewModeSuspend();
    EXPECT_EQ(ViewFlags(), kViewFlagMode | kViewFlagSuspend | 0x01);
    EXPECT_FALSE(ViewModeActive(ViewFlags()));
    ViewModeResume();
    EXPECT_EQ(ViewFlags(), kViewFlagMode | 0x01);
    ViewFlagsSet(0);
}

TEST_F(ViewsTest, WindowsRepaintChoosesWindowsAndHow) {
    struct Case {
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
        ViewWindowsReset();
        ASSERT_EQ(ViewWindowRegister(kSheetA, 0), kErrOk);
        ASSERT_EQ(ViewWindowRegister(kOther, 0, false), kErrOk);
        ViewImmediateModeSet(c.immediate);
        WindowsRepaint(c.which, c.how);
        EXPECT_EQ(ViewInvalidateCount(kSheetA), c.sheetInvalidated) << c.which << "/" << c.how;
        EXPECT_EQ(ViewUpdateNowCount(kSheetA), c.sheetUpdated) << c.which << "/" << c.how;
        EXPECT_EQ(ViewInvalidateCount(kOther), c.otherInvalidated) << c.which << "/" << c.how;
        EXPECT_EQ(ViewUpdateNowCount(kOther), c.otherUpdated) << c.which << "/" << c.how;
    }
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
    EXPECT_EQ(PanesRepaintChanged(), 2);
    EXPECT_EQ(ViewPaneRepaints(kSheetA, 0), 0);
    EXPECT_EQ(ViewPaneRepaints(kSheetA, 1), 1);
    EXPECT_EQ(ViewPaneRepaints(kSheetB, 0), 1);
    EXPECT_EQ(ViewGeometryCount(kSheetA), 1);
    EXPECT_EQ(ViewGeometryCount(kSheetB), 0);
    EXPECT_EQ(ViewActiveSheetWindow(), kSheetA) << "the active window comes back";
}

}  // namespace
