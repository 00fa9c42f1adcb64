// Turned text as a user makes it: a label typed into the sheet and turned
// by the orientation command of a macro. Its row grows to hold the turned
// text, and a right-aligned label turned on a slant runs left over the
// empty cells beside it, never over one that holds something.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/glue/textmacro.h"
#include "commands/macro/play.h"
#include "display/paint/geometry.h"
#include "display/services/turnedfit.h"
#include "frame/editline/tests/typing_fixture.h"
#include "platform/screen/testapi.h"
#include "testsupport/model_fixture.h"

namespace {

class TurnedSession : public testsupport::TypingSheetTest {
protected:
    // One line of macro text run as a macro runs it.
    static void Macro(const char* line) {
        std::string all = std::string(line) + '\0' + '\0';
        char* block = static_cast<char*>(std::malloc(all.size()));
        ASSERT_NE(block, nullptr);
        std::memcpy(block, all.data(), all.size());
        MacroRunText(block, 0, nullptr, nullptr);
        MacroPlay();
        Settle();
    }
    // The box of the dark pixels of a screen rectangle (empty: left > right).
    static RECT Ink(RECT r) {
        RECT ink{32767, 32767, -1, -1};
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (IsDark(HeadlessPixel(x, y))) {
                    ink.left = std::min<int>(ink.left, x), ink.top = std::min<int>(ink.top, y);
                    ink.right = std::max<int>(ink.right, x + 1), ink.bottom = std::max<int>(ink.bottom, y + 1);
                }
        return ink;
    }
    static void Shot(const char* name) {
        const char* tmp = std::getenv("TMPDIR");
        HeadlessWritePng((std::string(tmp != nullptr ? tmp : "/tmp") + "/" + name).c_str());
    }
};

TEST_F(TurnedSession, ARowGrowsToHoldATurnedLabelWhole) {
    Type("Quarterly");
    Press(VK_RETURN);
    const int upright = RowHeight(0, 0);
    Macro("{RETNING 4;90;A1}");
    Shot("turned-row.png");
    const int turned = RowHeight(0, 0);
    EXPECT_GT(turned, 3 * upright) << "the row holds the label standing up";
    HDC dc = GetDC(area_);
    EXPECT_GE(turned, TurnedTextRowPoints(dc, testsupport::CellAt("A1")));
    ReleaseDC(area_, dc);
    Press(VK_DOWN);   // the pointer's box off the cell
    Shot("turned-row-down.png");
    RECT cell = CellOnScreen(0, 0);
    RECT ink = Ink(cell);
    ASSERT_LT(ink.left, ink.right) << "the label shows";
    EXPECT_GT(ink.bottom - ink.top, 3 * (ink.right - ink.left)) << "standing up";
    // Undone, the label stands upright in a row of its font's height.
    HeadlessPostKey(VK_CONTROL, true);
    Press('Z');
    HeadlessPostKey(VK_CONTROL, false);
    Settle();
    EXPECT_EQ(RowHeight(0, 0), upright) << "the undo takes the row's height back";
    // Whole: as long as the label is wide when upright.
    Macro("{RETNING 4;90;A1}");
    ink = Ink(CellOnScreen(0, 0));
    Macro("{RETNING 0;;A1}");
    RECT flat = Ink(CellOnScreen(0, 0));
    EXPECT_GE(ink.bottom - ink.top, flat.right - flat.left - 1);
    EXPECT_EQ(RowHeight(0, 0), upright) << "back upright, the row follows its font again";
}

// A longer text stored into a turned cell needs a taller row: the refit
// after an entry grows it; an upright cell's entry leaves its row alone.
TEST_F(TurnedSession, ALongerTextInATurnedCellRefitsItsRow) {
    testsupport::Enter("A1", "'Sales");
    testsupport::Enter("B3", "'Upright");
    Macro("{RETNING 4;90;A1}");
    const int shorter = RowHeight(0, 0), upright = RowHeight(0, 2);
    testsupport::Enter("A1", "'Sales over the whole year");
    EXPECT_EQ(RowHeight(0, 0), shorter) << "storing alone does not refit";
    ASSERT_EQ(RowHeightsRefitForCell(RangeMake(testsupport::CellAt("A1"), testsupport::CellAt("A1"))), kErrOk);
    EXPECT_GT(RowHeight(0, 0), 2 * shorter);
    testsupport::Enter("B3", "'Upright and much longer");
    ASSERT_EQ(RowHeightsRefitForCell(RangeMake(testsupport::CellAt("B3"), testsupport::CellAt("B3"))), kErrOk);
    EXPECT_EQ(RowHeight(0, 2), upright);
}

TEST_F(TurnedSession, ARightAlignedLabelOnASlantRunsLeftOverEmptyCells) {
    // E1 and E2 hold the same label turned by 20 degrees; D1 beside the
    // first is empty, D2 beside the second holds a blank label.
    testsupport::Enter("E1", "\"Summer sales figures");
    testsupport::Enter("E2", "\"Summer sales figures");
    testsupport::Enter("D2", "' ");
    Macro("{RETNING 4;20;E1..E2}");
    Shot("turned-left.png");
    RECT open = CellOnScreen(3, 0), held = CellOnScreen(3, 1);
    RECT inOpen = Ink(open);
    EXPECT_LT(inOpen.left, inOpen.right) << "the label runs over the empty cell";
    RECT inHeld = Ink(held);
    EXPECT_GT(inHeld.left, inHeld.right) << "but not over one that holds something";
    // Its own cell shows it too, and its right end stays in its cell.
    RECT own = CellOnScreen(4, 0);
    RECT inOwn = Ink(own);
    EXPECT_LT(inOwn.left, inOwn.right);
    RECT right = CellOnScreen(5, 0);
    RECT inRight = Ink(right);
    EXPECT_GT(inRight.left, inRight.right) << "nothing to its right";
}

}  // namespace
