// The control panel's cell line on the running program: the selection
// indicator box names where the cell pointer is (or the selection, or a
// range name that covers it) and the edit line shows the cell's contents,
// following the pointer as keys and the mouse move it, at once, with no
// time passing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "display/views.h"
#include "frame/panel/panel.h"
#include "frame/panel/tests/panel_fixture.h"
#include "model/names/rangenames.h"

namespace {

class PanelCellLineTest : public testsupport::PanelMouseTest {
protected:
    void SetUp() override {
        PanelMouseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        RECT p = ScreenRect(ControlPanelWindow());
        RECT edit = ScreenRect(PanelEditWindow());
        box_ = RECT{p.left + 4, p.top + 4, p.left + 80, p.bottom - 4};
        line_ = RECT{edit.left + 1, edit.top + 1, edit.right - 1, edit.bottom - 1};
    }
    // The ink of a screen rectangle column by column: two texts drawn the
    // same way give the same string.
    static std::string Ink(RECT r) {
        std::string ink;
        for (int x = r.left; x < r.right; ++x) {
            int n = 0;
            for (int y = r.top; y < r.bottom; ++y) n += IsDark(HeadlessPixel(x, y));
            ink += static_cast<char>('0' + std::min(n, 9));
        }
        return ink;
    }
    void Enter(const char* text) {
        Type(text);
        Press(VK_RETURN);
    }
    void ClickCell(int column, int row) {
        RECT c = CellOnScreen(column, row);
        ClickAt(c.left + 5, c.top + 5);
    }

    RECT box_{};
    RECT line_{};
};

TEST_F(PanelCellLineTest, TheBoxFollowsThePointerMovedByKeysAndByTheMouse) {
    EXPECT_STREQ(PanelAddressShown(), "A:A1");
    std::string atA1 = Ink(box_);
    ASSERT_NE(atA1.find_first_not_of('0'), std::string::npos) << "the box shows no address";

    struct Case {
        std::vector<uint16_t> keys;
        const char* address;
    };
    const Case cases[] = {
        {{VK_RIGHT}, "A:B1"},
        {{VK_DOWN, VK_DOWN}, "A:B3"},
        {{VK_LEFT}, "A:A3"},
        {{VK_HOME}, "A:A1"},
        {{VK_END, VK_DOWN}, "A:A8192"},  // over blank cells to the sheet's last row
    };
    for (const Case& c : cases) {
        for (uint16_t vk : c.keys) Press(vk);
        EXPECT_STREQ(PanelAddressShown(), c.address);
    }
    // What is drawn follows too: B3 reached by the keys and by a click
    // look alike and unlike A1.
    Press(VK_HOME);
    Press(VK_RIGHT);
    Press(VK_DOWN);
    Press(VK_DOWN);
    ASSERT_STREQ(PanelAddressShown(), "A:B3");
    std::string byKeys = Ink(box_);
    EXPECT_NE(byKeys, atA1) << "the box still shows A1 after the keys moved the pointer";
    KeepScreenshot("cellline-keys-b3.png");

    Press(VK_HOME);
    EXPECT_EQ(Ink(box_), atA1);
    ClickCell(1, 2);
    ASSERT_EQ(CellPointerGet(), AddrMake(1, 2, 0)) << "the click did not move the pointer";
    EXPECT_STREQ(PanelAddressShown(), "A:B3");
    EXPECT_EQ(Ink(box_), byKeys) << "the box does not show B3 after the click";
    ClickCell(0, 0);
    EXPECT_EQ(Ink(box_), atA1);
}

TEST_F(PanelCellLineTest, TheEditLineShowsThePointerCellsContentsAndNothingOnABlankCell) {
    Enter("12");
    Press(VK_RIGHT);
    Enter("abc");
    Press(VK_RIGHT);
    Enter("+A1*2");
    Press(VK_HOME);

    struct Case {
        int column;
        const char* contents;
    };
    const Case cases[] = {
        {0, "12"},
        {1, "'abc"},
        {2, "+A1*2"},
        {3, ""},
    };
    std::string previous;
    for (const Case& c : cases) {
        ClickCell(c.column, 0);
        EXPECT_STREQ(PanelContentsShown(), c.contents) << "column " << c.column << " " << PanelAddressShown();
        std::string ink = Ink(line_);
        bool blank = ink.find_first_not_of('0') == std::string::npos;
        EXPECT_EQ(blank, c.contents[0] == '\0') << "column " << c.column;
        EXPECT_NE(ink, previous) << "the edit line kept the last cell's contents at column " << c.column;
        previous = ink;
    }
    // A stored entry shows at once, with the pointer where it was.
    Press(VK_LEFT);
    Enter("7");
    EXPECT_STREQ(PanelContentsShown(), "7");
    Press(VK_HOME);
    KeepScreenshot("cellline-contents.png");
}

TEST_F(PanelCellLineTest, TheBoxNamesTheSelectionOrTheRangeNameThatCoversIt) {
    Press(VK_RIGHT);
    for (uint16_t vk : {VK_RIGHT, VK_DOWN}) {
        HeadlessPostKey(VK_SHIFT, true);
        HeadlessPressKey(vk);
        HeadlessPostKey(VK_SHIFT, false);
    }
    Settle();
    EXPECT_STREQ(PanelAddressShown(), "A:B1..A:C2");

    ASSERT_EQ(RangeNameAssign("TOTALS", AddrMake(1, 0, 0), AddrMake(2, 1, 0), 0), kErrOk);
    Press(VK_RIGHT);  // the selection goes; the pointer's cell has no name
    EXPECT_STREQ(PanelAddressShown(), "A:D2");
    ClickCell(1, 0);
    RECT c = CellOnScreen(2, 1);
    HeadlessPostKey(VK_SHIFT, true);
    HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, true, c.left + 5, c.top + 5);
    HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, false, c.left + 5, c.top + 5);
    HeadlessPostKey(VK_SHIFT, false);
    Settle();
    EXPECT_STREQ(PanelAddressShown(), "TOTALS");
}

}  // namespace
