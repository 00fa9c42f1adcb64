// The control panel and the in-cell edit window on the running program, as
// a user sees them: what is typed shows in the panel's edit line and over
// the pointer's cell, with the cursor, and both go when the entry ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frame/editline/editline.h"
#include "frame/panel/panel.h"
#include "model/cells/entry.h"
#include "frame/editline/tests/typing_fixture.h"

namespace {

// Adds to the typing fixture what the panel's tests read back: the text held by the edit line, and
// window positions on the screen, where pixels are looked at.
class PanelTest : public testsupport::TypingSheetTest {
protected:
    static std::string EditLineText() {
        // Zeroed first, so a window without text gives an empty string; a text longer than the
        // buffer comes back cut.
        char text[600] = {};
        GetWindowText(PanelEditWindow(), text, sizeof text);
        return text;
    }
    static RECT ScreenRect(HWND w) {
        RECT r{};
        GetWindowRect(w, &r);
        return r;
    }
};

TEST_F(PanelTest, ThePanelIsDockedBetweenTheMenuBarAndTheSheets) {
    HWND panel = ControlPanelWindow();
    ASSERT_NE(panel, 0);
    EXPECT_TRUE(IsWindowVisible(panel));
    EXPECT_EQ(ControlPanelState(), kPanelShown);
    RECT p = ScreenRect(panel);
    RECT sheet = ScreenRect(area_);
    EXPECT_GT(p.bottom - p.top, 10);
    // The bottom of a RECT is one past its last row, so the panel may touch the sheet but not
    // overlap it.
    EXPECT_LE(p.bottom, sheet.top) << "the panel covers the sheet";
    // The indicator box names the cell pointer.
    RECT box{p.left + 4, p.top + 4, p.left + 60, p.bottom - 4};
    EXPECT_GT(Dark(box), 10) << "no address in the indicator box";
}

TEST_F(PanelTest, TheIndicatorBoxFollowsTheCellPointerMovedByAClick) {
    RECT p = ScreenRect(ControlPanelWindow());
    RECT box{p.left + 4, p.top + 4, p.left + 80, p.bottom - 4};
    // Makes a fingerprint of the box, one digit for each pixel column: the number of dark pixels
    // in it, at most 9, so a column with 12 gives '9'. Two addresses with the same amount of ink
    // still differ by where it lies.
    auto inkColumns = [&] {
        std::string ink;
        for (int x = box.left; x < box.right; ++x) {
            int n = 0;
            for (int y = box.top; y < box.bottom; ++y) n += IsDark(HeadlessPixel(x, y));
            ink += static_cast<char>('0' + std::min(n, 9));
        }
        return ink;
    };
    std::string atA1 = inkColumns();
    // A click moves the pointer without a key reaching the edit line.
    RECT b3 = CellOnScreen(1, 2);
    // Press and release are only posted here, 5 pixels inside B3; Settle lets the program handle
    // them.
    HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, true, b3.left + 5, b3.top + 5);
    HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, false, b3.left + 5, b3.top + 5);
    Settle();
    // Checked first, so that an unchanged box below can only be the box's failure and not a click
    // that missed.
    ASSERT_NE(CellPointerGet(), AddrMake(0, 0, 0)) << "the click did not move the pointer";
    // The clock is moved on and the program settles again, so a redraw that waits for time to pass
    // is done before the box is compared.
    HeadlessAdvanceTime(250);
    Settle();
    EXPECT_NE(inkColumns(), atA1) << "the box still names A1 after the pointer moved";
}

TEST_F(PanelTest, TypingShowsTheEntryInThePanelAndOverTheCellUntilEnter) {
    RECT line = ScreenRect(PanelEditWindow());
    // The line must be blank first, or the dark pixels counted after typing would prove nothing.
    EXPECT_EQ(Dark(line), 0) << "the edit line shows something before typing";
    Type("12");
    EXPECT_EQ(EditLineText(), "12");
    EXPECT_GT(Dark(line), 10) << "the typed text is not on the panel's edit line";
    HWND ice = PanelIceWindow();
    ASSERT_NE(ice, 0) << "no in-cell window while typing";
    EXPECT_TRUE(IsWindowVisible(ice));
    RECT cell = CellOnScreen(0, 0);
    RECT over = ScreenRect(ice);
    // One pixel is allowed on either side, for a window that lies on the cell's border lines.
    EXPECT_GE(over.left, cell.left - 1);
    EXPECT_LE(over.right, cell.right + 1);
    EXPECT_GT(Dark(over), 5) << "the in-cell window shows nothing";

    HeadlessPressKey(VK_RETURN);
    Settle();
    EXPECT_EQ(EditLineText(), "");
    EXPECT_EQ(PanelIceWindow(), 0);
    // At ready the line shows the pointer cell's contents, now the stored entry.
    EXPECT_STREQ(PanelContentsShown(), "12");
    long double v = 0;
    ASSERT_TRUE(CellNumberAt(AddrMake(0, 0, 0), &v));
    EXPECT_EQ(v, 12);
}

TEST_F(PanelTest, AClickIntoTheEditLineEditsTheCurrentCell) {
    Type("12");
    HeadlessPressKey(VK_RETURN);
    Settle();
    // The first entry has to be over, so that the active entry found later can only come from the
    // click.
    ASSERT_FALSE(EditLineActive());
    RECT line = ScreenRect(PanelEditWindow());
    HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, true, line.left + 20, line.top + 5);
    HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, false, line.left + 20, line.top + 5);
    Settle();
    ASSERT_TRUE(EditLineActive());
    EXPECT_EQ(EditLineIndicator(), kIndicatorEdit);
    // Nothing was typed after the click: the 12 is the contents of A1, where Enter left the
    // pointer.
    EXPECT_EQ(EditLineText(), "12");
    EXPECT_NE(PanelIceWindow(), 0);
}

TEST_F(PanelTest, EscapeClosesTheInCellWindowAndEmptiesTheLine) {
    Type("abc");
    ASSERT_NE(PanelIceWindow(), 0);
    HeadlessPressKey(VK_ESCAPE);
    Settle();
    EXPECT_EQ(PanelIceWindow(), 0);
    EXPECT_EQ(EditLineText(), "");
}

TEST_F(PanelTest, ALongEntryWidensTheInCellWindowToTheRightUpToThePaneEdge) {
    Type("a");
    RECT narrow = ScreenRect(PanelIceWindow());
    Type("bcdefghijklmnopqrstuvwxyz");
    RECT wide = ScreenRect(PanelIceWindow());
    // The window grows to the right only, so its left edge stays on the cell.
    EXPECT_EQ(wide.left, narrow.left);
    EXPECT_GT(wide.right, narrow.right);
    // With these the entry is 26 + 8 * 26 = 234 characters long, meant to need more room than the
    // pane has.
    for (int i = 0; i < 8; ++i) Type("abcdefghijklmnopqrstuvwxyz");
    RECT widest = ScreenRect(PanelIceWindow());
    EXPECT_LE(widest.right, ScreenRect(area_).right) << "the in-cell window leaves the pane";
}

TEST_F(PanelTest, AHalfTypedEntryCanBeSeenInAScreenshot) {
    Type("+A1*2");
    EXPECT_EQ(EditLineText(), "+A1*2");
    const char* keep = std::getenv("CALCORA_KEEP_TEST_HOME");
    const char* dir = std::getenv("TMPDIR");
    // The picture is written only when both variables are set; otherwise the test ends with the
    // check of the text.
    if (keep != nullptr && dir != nullptr) {
        std::string path = std::string(dir) + "/panel_entry.png";
        EXPECT_TRUE(HeadlessWritePng(path.c_str()));
    }
}

}  // namespace
