// Underlining as a user does it: a label and a number typed into the
// sheet, Ctrl+U on each, and the screen read for the line under them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "frame/editline/tests/typing_fixture.h"
#include "platform/screen/testapi.h"

namespace {

class UnderlineSession : public testsupport::TypingSheetTest {
protected:
    static void Ctrl(uint16_t vk) {
        HeadlessPostKey(VK_CONTROL, true);
        HeadlessPressKey(vk);
        HeadlessPostKey(VK_CONTROL, false);
        Settle();
    }
    // Rows of r that are dark all the way across.
    static int DarkRows(RECT r) {
        int rows = 0;
        for (int y = r.top; y < r.bottom; ++y) {
            int n = 0;
            for (int x = r.left; x < r.right; ++x) n += IsDark(HeadlessPixel(x, y));
            rows += n == r.right - r.left;
        }
        return rows;
    }
    static void Shot(const char* name) {
        const char* tmp = std::getenv("TMPDIR");
        HeadlessWritePng((std::string(tmp != nullptr ? tmp : "/tmp") + "/" + name).c_str());
    }
};

TEST_F(UnderlineSession, CtrlUDrawsALineUnderALabelAndANumber) {
    Type("Sum");
    Press(VK_RETURN);
    Press(VK_DOWN);
    Type("1234");
    Press(VK_RETURN);
    RECT a1 = CellOnScreen(0, 0), a2 = CellOnScreen(0, 1);
    auto under = [&](RECT cell) {
        // The rows from the middle of the cell down, under the ink.
        int mid = (cell.top + cell.bottom) / 2;
        int left = cell.right, right = cell.left - 1;
        for (int y = cell.top; y < cell.bottom; ++y)
            for (int x = cell.left; x < cell.right; ++x)
                if (IsDark(HeadlessPixel(x, y))) left = std::min(left, x), right = std::max(right, x);
        return DarkRows(RECT{left + 2, mid, right - 1, cell.bottom});
    };
    EXPECT_EQ(under(a1), 0) << "no line before Ctrl+U";
    EXPECT_EQ(under(a2), 0);

    Ctrl('U');      // on A2, where the pointer is
    Press(VK_UP);
    Ctrl('U');
    Press(VK_DOWN);   // the pointer's box away from A1
    Press(VK_DOWN);
    Shot("paint_underline_session.png");
    EXPECT_EQ(under(a1), 1) << "a single line under the label";
    EXPECT_EQ(under(a2), 1) << "and under the number";
    // The number's line stays under its digits at the right of the cell.
    RECT lower{static_cast<int16_t>((a2.left + a2.right) / 2), a2.top, a2.right, a2.bottom};
    EXPECT_EQ(under(RECT{a2.left, a2.top, static_cast<int16_t>(a2.left + 10), a2.bottom}), 0);
    EXPECT_EQ(under(lower), 1);

    Ctrl('U');        // A3: nothing there, nothing drawn
    Press(VK_UP);
    Press(VK_UP);
    Ctrl('U');        // off again on A1
    Press(VK_DOWN);
    EXPECT_EQ(under(a1), 0) << "Ctrl+U again takes the line away";
    EXPECT_EQ(under(a2), 1);
}

// A label that runs on over its empty neighbours takes its line along.
TEST_F(UnderlineSession, TheLineOfALongLabelRunsOverTheEmptyNeighbours) {
    Type("Summeringer");
    Type("Summeringer");
    Press(VK_RETURN);
    Ctrl('U');
    Press(VK_DOWN);
    Shot("paint_underline_running.png");
    RECT a1 = CellOnScreen(0, 0), b1 = CellOnScreen(1, 0);
    int mid = (b1.top + b1.bottom) / 2;
    EXPECT_EQ(DarkRows(RECT{a1.left + 4, mid, a1.right, a1.bottom}), 1);
    EXPECT_EQ(DarkRows(RECT{b1.left - 1, mid, b1.left + 20, b1.bottom}), 1) << "on under B1";
}

}  // namespace
