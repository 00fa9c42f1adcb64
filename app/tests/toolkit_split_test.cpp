// The split flag of a window says that its second pane has views of its
// own; whatever makes or clears the split (the commands, the split box, a
// file's layout) sets it, so that what reads the flag (grouping the sheets,
// the file written) treats the panes as the window shows them.
#include "app/tests/framed_window_fixture.h"

#include "display/panes/layouts.h"
#include "display/views.h"
#include "display/windows/sheetwin.h"
#include "model/views/groups.h"

namespace {

using wstest::At;

class ToolkitSplitTest : public FramedWindowTest {
protected:
    static bool Split() { return ViewWindowSplit(ViewActiveSheetWindow()); }
    static int SplitBoxRows() { return WindowSplitAt(true, 10 * WindowCurrent()->children->charHeight, false); }
    static int SplitBoxColumns() { return WindowSplitAt(false, 20 * WindowCurrent()->children->charWidth, false); }
};

TEST_F(ToolkitSplitTest, EveryWayOfSplittingSetsTheFlagAndClearingClearsIt) {
    const struct {
        const char* way;
        int (*split)();
        bool flag;
    } cases[] = {
        {"above, by the command", SplitHorizontal, true},
        {"beside, by the command", SplitVertical, true},
        {"above, by the split box", SplitBoxRows, true},
        {"beside, by the split box", SplitBoxColumns, true},
        {"perspective", SplitPerspective, false},
    };
    ASSERT_EQ(GotoCell(At(3, 11, FileFirstSheet(OnlyFile()))), 0);
    wstest::Settle();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        ASSERT_FALSE(Split());
        ASSERT_EQ(c.split(), 0);
        wstest::Settle();
        EXPECT_GT(State().paneCount, 1);
        EXPECT_EQ(Split(), c.flag);
        ASSERT_EQ(SplitClear(), 0);
        wstest::Settle();
        EXPECT_EQ(State().paneCount, 1);
        EXPECT_FALSE(Split());
    }
}

TEST_F(ToolkitSplitTest, GroupingAWindowSplitByTheCommandGroupsTheSecondPaneToo) {
    // Two sheets; the window split one above the other by the command.
    ASSERT_EQ(FileSheetsInsert(OnlyFile(), 1), 0);
    const int first = FileFirstSheet(OnlyFile());
    ASSERT_EQ(GotoCell(At(3, 11, first)), 0);
    wstest::Settle();
    ASSERT_EQ(SplitHorizontal(), 0);
    wstest::Settle();
    // The lower pane (the second view table) scrolled on the first sheet,
    // not on the second.
    SheetView* lowerFirst = SheetViewOf(1, first);
    SheetView* lowerSecond = SheetViewOf(1, first + 1);
    ASSERT_NE(lowerFirst, nullptr);
    ASSERT_NE(lowerSecond, nullptr);
    lowerFirst->topRow = 40;
    lowerFirst->pointerRow = 41;
    lowerSecond->topRow = 0;
    lowerSecond->pointerRow = 0;

    // Grouping gives every sheet the pointer's sheet's views, in both panes.
    ASSERT_EQ(SheetsGroup(), 0);
    EXPECT_EQ(SheetViewOf(1, first + 1)->topRow, 40) << "the second pane's view is grouped";
    EXPECT_EQ(SheetViewOf(1, first + 1)->pointerRow, 41);
    SheetsUngroup();
}

}  // namespace
