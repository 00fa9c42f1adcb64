// The control panel docked and floating: an undocked panel leaves its room
// at the top of the frame to the sheets and floats in a small captioned
// window that shows only while an entry is typed; the choice is one undo
// step and is kept for the next start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/app/config.h"
#include "core/undo/undo.h"
#include "frame/editline/editline.h"
#include "frame/editline/tests/typing_fixture.h"
#include "frame/panel/panel.h"
#include "frame/panel/tests/panel_fixture.h"
#include "model/cells/entry.h"
#include "testsupport/full_start.h"

namespace {

class PanelDockingTest : public testsupport::TypingSheetTest {
protected:
    static HWND Frame() { return GetParent(ControlPanelPopupWindow()); }
    // The top of the window that holds the sheets, in the frame's client
    // area.
    int SheetsTop() {
        HWND mdi = area_;
        while (mdi != 0 && GetParent(mdi) != Frame()) mdi = GetParent(mdi);
        EXPECT_NE(mdi, 0);
        RECT r{};
        GetWindowRect(mdi, &r);
        POINT at{r.left, r.top};
        ScreenToClient(Frame(), &at);
        return at.y;
    }
    static std::string PanelText() {
        char text[600] = {};
        GetWindowText(PanelEditWindow(), text, sizeof text);
        return text;
    }
    static int Setting() { return IniGetInt("CONTROL PANEL", "cpstate", -1); }
    static void Shot(const char* name) { testsupport::PanelKeepScreenshot(name); }
    // The program ended and started again with the settings file kept.
    void StartAgain() {
        ViewWindowsReset();
        testsupport::FullStartEnd();
        AppStartupReset();
        AppStartFaultsClear();
        AppSetExitHook([](int) {});
        MainLoopSetWait([] { AppLoopExit = 1; });
        UserClearMessageBoxes();
        AppInstallFrameOps();
        ASSERT_EQ(testsupport::FullStart(), 0);
        Settle();
        record_ = WindowCurrent();
        ASSERT_NE(record_, nullptr);
        area_ = record_->children->area;
    }
};

TEST_F(PanelDockingTest, AFloatingPanelShowsOnlyWhileAnEntryIsTyped) {
    ASSERT_NE(ControlPanelPopupWindow(), 0);
    ASSERT_EQ(ControlPanelState(), kPanelShown);
    int dockedTop = SheetsTop();
    EXPECT_GT(dockedTop, 0) << "the docked panel takes the top of the frame";

    EXPECT_TRUE(ControlPanelSetVisible(false, true)) << "it was docked";
    Settle();
    EXPECT_EQ(ControlPanelState(), kPanelUndocked);
    EXPECT_EQ(GetParent(ControlPanelWindow()), ControlPanelPopupWindow());
    EXPECT_FALSE(IsWindowVisible(ControlPanelPopupWindow())) << "nothing is typed yet";
    EXPECT_EQ(SheetsTop(), 0) << "the sheets take the panel's room";
    EXPECT_EQ(Setting(), 0);
    char caption[64] = {};
    GetWindowText(ControlPanelPopupWindow(), caption, sizeof caption);
    EXPECT_STREQ(caption, "Kontrollpanel");

    Type("12");
    EXPECT_TRUE(IsWindowVisible(ControlPanelPopupWindow()));
    EXPECT_EQ(ControlPanelState(), kPanelUndocked | kPanelShown);
    EXPECT_EQ(PanelText(), "12");
    RECT popup{};
    GetWindowRect(ControlPanelPopupWindow(), &popup);
    EXPECT_LE(popup.right - popup.left, GetSystemMetrics(SM_CXSCREEN) / 2 + 16) << "at most half the screen wide";
    Shot("panel_floating.png");
    Press(VK_RETURN);
    EXPECT_FALSE(IsWindowVisible(ControlPanelPopupWindow())) << "the entry ended";
    EXPECT_EQ(ControlPanelState(), kPanelUndocked);
    EXPECT_EQ(GetFocus() != ControlPanelPopupWindow(), true);
    Shot("panel_floating_gone.png");

    EXPECT_FALSE(ControlPanelSetVisible(true, true)) << "it was floating";
    Settle();
    EXPECT_EQ(ControlPanelState(), kPanelShown);
    EXPECT_EQ(SheetsTop(), dockedTop);
    EXPECT_EQ(Setting(), 1);
}

TEST_F(PanelDockingTest, UndoDocksAgainAndTheNextStartKeepsTheChoice) {
    UndoBeginCommand();
    ControlPanelSetVisible(false, true);
    ASSERT_EQ(ControlPanelState(), kPanelUndocked);
    if (UndoIsEnabled()) {
        EXPECT_EQ(UndoCommand(), kErrOk);
        Settle();
        EXPECT_EQ(ControlPanelState(), kPanelShown) << "the undo docks the panel again";
        EXPECT_EQ(Setting(), 1);
        ControlPanelSetVisible(false, true);
    }
    StartAgain();
    EXPECT_EQ(ControlPanelState(), kPanelUndocked) << "the panel starts where the user left it";
    EXPECT_EQ(SheetsTop(), 0);
    ControlPanelSetVisible(true, true);
    EXPECT_EQ(Setting(), 1);
}

}  // namespace

namespace {

class PanelRowsTest : public testsupport::TypingSheetTest {
protected:
    static RECT ScreenRect(HWND w) {
        RECT r{};
        GetWindowRect(w, &r);
        return r;
    }
    // The pixels of a screen rectangle, row by row.
    static std::vector<uint32_t> Pixels(RECT r) {
        std::vector<uint32_t> px;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) px.push_back(HeadlessPixel(x, y));
        return px;
    }
};

TEST_F(PanelRowsTest, ALongEntryGrowsTheEditLineDownwardsAndEndingItGivesTheSheetBack) {
    RECT panel = ScreenRect(ControlPanelWindow());
    RECT line = ScreenRect(PanelEditWindow());
    int oneRow = line.bottom - line.top;
    // What lies under the rows the line will grow by.
    RECT under{panel.left, panel.bottom, panel.right, static_cast<int16_t>(panel.bottom + 3 * oneRow)};
    std::vector<uint32_t> before = Pixels(under);

    Type("Dette er en lang kommentar som ikke far plass pa en linje i kontrollpanelet og fortsetter");
    RECT grown = ScreenRect(PanelEditWindow());
    EXPECT_GT(grown.bottom - grown.top, oneRow + oneRow / 2) << "the line grew by a row";
    EXPECT_EQ(grown.top, line.top);
    EXPECT_EQ(grown.right - grown.left, line.right - line.left) << "it grows downwards only";
    // The beginning of the entry stays in sight on the first row.
    RECT firstRow{line.left, line.top, static_cast<int16_t>(line.left + 40), line.bottom};
    EXPECT_GT(Dark(firstRow), 10);
    RECT secondRow{line.left, line.bottom, line.right, static_cast<int16_t>(line.bottom + oneRow - 2)};
    EXPECT_GT(Dark(secondRow), 10) << "the rest shows on the next row";
    testsupport::PanelKeepScreenshot("panel_rows.png");

    Press(VK_RETURN);
    EXPECT_EQ(ScreenRect(PanelEditWindow()).bottom, line.bottom) << "one row again";
    EXPECT_EQ(ScreenRect(ControlPanelWindow()).bottom, panel.bottom);
    // The first cell's text now shows where the line had grown over, so
    // compare below it: the rows of the sheet the entry left alone.
    RECT rest{under.left, static_cast<int16_t>(under.top + 2 * oneRow), under.right, under.bottom};
    std::vector<uint32_t> after = Pixels(rest);
    std::vector<uint32_t> expected(before.end() - static_cast<long>(after.size()), before.end());
    EXPECT_EQ(after, expected) << "the sheet under the grown line is painted again";
}

TEST_F(PanelRowsTest, UpAndDownWhileEditingMoveTheCursorBetweenTheRows) {
    const std::string text = "Dette er en lang kommentar som ikke far plass pa en linje i kontrollpanelet";
    Type(text.c_str());
    Press(VK_RETURN);
    Press(VK_F2);
    ASSERT_TRUE(EditLineActive());
    const EditRecord& e = EditLineRecord();
    // The label comes back with its prefix.
    const size_t length = text.size() + 1;
    ASSERT_EQ(e.cursor, length) << "editing starts at the end";
    Press(VK_UP);
    EXPECT_TRUE(EditLineActive()) << "the key stays in the entry";
    uint16_t above = e.cursor;
    EXPECT_LT(above, length);
    EXPECT_GT(above, 0);
    Press(VK_HOME);
    Press(VK_UP);
    EXPECT_EQ(e.cursor, 0) << "no row above the first: the key is dropped";
    EXPECT_TRUE(EditLineActive());
    Press(VK_DOWN);
    EXPECT_GT(e.cursor, 0);
    // The next row down, near the left: where the rows break depends on the
    // panel's width, so it is found by going up again to the very start.
    const uint16_t below = e.cursor;
    EXPECT_LT(below, length);
    Press(VK_UP);
    EXPECT_EQ(e.cursor, 0) << "the next row down was entered near the left (" << below << ")";
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
    // A short entry has one row: Up ends it and moves the pointer.
    Press(VK_DOWN);
    Type("12");
    Press(VK_F2);
    Press(VK_UP);
    EXPECT_FALSE(EditLineActive());
}

}  // namespace
