// A hidden sheet shown while a formula points: Ctrl+PgUp onto it shows it
// (its pane flagged, the sheet out of the hidden set); when the pointing
// ends the sheet is hidden again and the pane back on a visible sheet.
#include <gtest/gtest.h>

#include "display/state/state.h"
#include "display/tabs/tests/tabs_fixture.h"
#include "display/views.h"
#include "frame/editline/editline.h"

namespace {

// The cases drive the program with headless key presses and read the result from the live display
// state: '+' opens an entry, Ctrl+PgUp points from sheet 0 onto hidden sheet 1, and Enter or
// Escape ends it. Settle runs before the state is checked.
class HiddenPointing : public SheetTabsTest {
protected:
    void TearDown() override {
        // A failed ASSERT can leave an entry open, so the edit line is reset before the base
        // fixture is torn down.
        EditLineReset();
        SheetTabsTest::TearDown();
    }
    static const PaneRecord& Active() {
        // Looked up anew on each call, because pointing can change the pane's sheet between two
        // checks.
        const WindowDisplayState& s = DisplayStateLive();
        return s.panes[s.activePane];
    }
    static void CtrlKey(uint16_t vk) {
        HeadlessPostKey(VK_CONTROL, true);
        HeadlessPressKey(vk);
        HeadlessPostKey(VK_CONTROL, false);
    }
};

TEST_F(HiddenPointing, PointingOntoAHiddenSheetShowsItUntilThePointingEnds) {
    AddSheets(2);
    SheetHiddenSet(1);
    // 17 is 0x0001 + 0x0010, so the strips remeasure their tabs and repaint whole.
    ASSERT_EQ(TabsNotify(17, 0, 0), kErrOk);
    Settle();
    HeadlessPressKey(0xBB, '+');
    Settle();
    ASSERT_TRUE(EditLineActive());
    CtrlKey(VK_PRIOR);
    Settle();
    EXPECT_EQ(Active().sheet, 1) << "pointing goes onto the hidden sheet";
    EXPECT_NE(Active().flags & kPaneHiddenSheet, 0);
    EXPECT_FALSE(SheetLockedInView(1)) << "shown for the time of pointing";
    EXPECT_STREQ(EditLineRecord().text, "+B:A1");

    HeadlessPressKey(VK_RETURN);
    Settle();
    EXPECT_FALSE(EditLineActive());
    EXPECT_EQ(Active().sheet, 0) << "back where the entry was made";
    EXPECT_EQ(Active().flags & kPaneHiddenSheet, 0);
    EXPECT_TRUE(SheetLockedInView(1)) << "hidden again";
    EXPECT_FALSE(SheetLockedInView(0)) << "and no other sheet hidden in its place";
    // Sheet 1 is hidden again by now, so the test itself must take it out of the hidden set.
    SheetHiddenClear(1);
}

TEST_F(HiddenPointing, EscapeEndsTheShowingAsWell) {
    AddSheets(2);
    SheetHiddenSet(1);
    ASSERT_EQ(TabsNotify(17, 0, 0), kErrOk);
    Settle();
    HeadlessPressKey(0xBB, '+');
    Settle();
    CtrlKey(VK_PRIOR);
    Settle();
    ASSERT_EQ(Active().sheet, 1);
    HeadlessPressKey(VK_ESCAPE);
    HeadlessPressKey(VK_ESCAPE);
    Settle();
    // Either visible sheet, 0 or 2, is accepted here; the checks below make sure neither was
    // hidden instead.
    EXPECT_NE(Active().sheet, 1);
    EXPECT_EQ(Active().flags & kPaneHiddenSheet, 0);
    EXPECT_TRUE(SheetLockedInView(1));
    EXPECT_FALSE(SheetLockedInView(0));
    EXPECT_FALSE(SheetLockedInView(2));
    SheetHiddenClear(1);
}

}  // namespace
