// The mouse wheel: a notch over the sheet scrolls it three rows, as three
// clicks on the bar's arrow would, and back; over a page's list it scrolls
// the list; while a page is open the sheet behind it stays where it is.
#include "app/tests/session_steps.h"

#include "display/state/state.h"
#include "platform/screen/testapi.h"

namespace {

struct Wheel : SessionSteps {
    static int TopRow() {
        PaneGeometry g;
        EXPECT_TRUE(PaneGeometryFor(WindowCurrent(), 0, &g));
        return g.topRow;
    }
    void Turn(int notches, POINT at) {
        HeadlessPostWheel(notches, at.x, at.y);
        main.RunUntilIdle();
    }
};

TEST_F(Wheel, ANotchScrollsTheSheetThreeRowsAndAListItsLines) {
    const POINT b5 = CellMiddle("B5");
    ASSERT_EQ(TopRow(), 0);
    Turn(-1, b5);
    EXPECT_EQ(TopRow(), 3) << "one notch towards the user";
    Turn(-2, b5);
    EXPECT_EQ(TopRow(), 9);
    Turn(1, b5);
    EXPECT_EQ(TopRow(), 6);
    Turn(5, b5);
    EXPECT_EQ(TopRow(), 0) << "no further than the first row";
    EXPECT_TRUE(Pointer("A1")) << "the wheel moves the view, not the cell pointer";

    // F5's list of range names scrolls under the wheel; the sheet behind
    // the page does not.
    for (int i = 1; i <= 30; ++i) NameRange("NAVN" + std::to_string(100 + i), "c" + std::to_string(i));
    Press(VK_F5);
    HWND page = Page();
    ASSERT_NE(page, 0);
    HWND list = GetDlgItem(page, 103);
    ASSERT_NE(list, 0);
    ASSERT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 0);
    RECT r{};
    GetWindowRect(list, &r);
    Turn(-1, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 3);
    Turn(-1, b5);
    EXPECT_EQ(TopRow(), 0) << "the sheet behind an open page stays";
    Press(VK_ESCAPE);
    EXPECT_EQ(Page(), 0);
}

}  // namespace
