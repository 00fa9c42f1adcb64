// What a key that moves the cell pointer paints again: within a pane that
// does not scroll, the old and the new pointer cell with their column
// letters and row numbers, and the screen then looks exactly as a whole
// repaint would have left it (a label running over the cells, a figure, the
// highlighted frame); a move that scrolls, or one with a block selected,
// paints the whole sheet area.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "display/nav/keys.h"
#include "display/views.h"
#include "display/select/selection.h"
#include "display/services/paneview.h"
#include "display/state/updates.h"
#include "frame/keys/keycodes.h"
#include "model/cells/entry.h"
#include "platform/gdi/gdi.h"
#include "platform/screen/testapi.h"
#include "platform/user/testapi.h"
#include "testsupport/sheet_fixture.h"

namespace {

class PointerRepaintTest : public testsupport::SheetWindowTest {
protected:
    void SetUp() override {
        SheetWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(CellEnterTyped(AddrMake(0, 0, 0), "A heading that runs over three cells"), 0);
        ASSERT_EQ(CellEnterTyped(AddrMake(1, 2, 0), "1234"), 0);
        ASSERT_EQ(CellEnterTyped(AddrMake(2, 3, 0), "Kost"), 0);
        Settle();
    }
    // The share of the sheet area that waits to be painted, in percent.
    int PendingPercent() {
        RECT c{};
        GetClientRect(area_, &c);
        HRGN rgn = CreateRectRgn(0, 0, 0, 0);
        GetUpdateRgn(area_, rgn, FALSE);
        long in = 0;
        for (int y = c.top; y < c.bottom; ++y) {
            for (int x = c.left; x < c.right; ++x) in += PtInRegion(rgn, x, y) ? 1 : 0;
        }
        DeleteObject(rgn);
        const long all = static_cast<long>(c.right - c.left) * (c.bottom - c.top);
        return all > 0 ? static_cast<int>(in * 100 / all) : 0;
    }
    std::vector<uint32_t> AreaPixels() {
        UserFlushScreen();
        RECT c{};
        GetClientRect(area_, &c);
        RECT s = ToScreen(c);
        std::vector<uint32_t> out;
        for (int y = s.top; y < s.bottom; ++y) {
            for (int x = s.left; x < s.right; ++x) out.push_back(HeadlessPixel(x, y));
        }
        return out;
    }
    // A movement key as the interaction runs it: the move, the view update
    // and the repaint it asks for.
    int Move(uint16_t key) {
        PanePointerMoveBegin();
        EXPECT_TRUE(PointerKeyCodeMove(key, 1));
        ViewUpdateRun();
        PanePointerMoveShow();
        return PendingPercent();
    }
};

TEST_F(PointerRepaintTest, AStepWithinThePanePaintsTheTwoCellsAndLooksAsAWholeRepaint) {
    struct Case {
        const char* what;
        uint16_t key;
    };
    // Along the heading's overflow, onto the figure, beside the label.
    const Case steps[] = {{"right onto the heading's overflow", kKeyRight},
                          {"right again", kKeyRight},
                          {"down", kKeyDown},
                          {"down onto the label", kKeyDown},
                          {"left beside the figure", kKeyLeft},
                          {"up onto the figure", kKeyUp},
                          {"home", kKeyHome}};
    for (const Case& c : steps) {
        SCOPED_TRACE(c.what);
        const int pending = Move(c.key);
        EXPECT_GT(pending, 0);
        EXPECT_LT(pending, 30) << "only the two cells and their frame";
        Settle();
        const std::vector<uint32_t> shown = AreaPixels();
        InvalidateRect(area_, nullptr, FALSE);
        Settle();
        EXPECT_TRUE(shown == AreaPixels()) << "the screen is as a whole repaint leaves it";
    }
}

TEST_F(PointerRepaintTest, AStepThatScrollsOrWithABlockSelectedPaintsTheWholeArea) {
    EXPECT_EQ(Move(kKeyPageDown), 100) << "the pane scrolled";
    Settle();
    EXPECT_EQ(Move(kKeyHome), 100) << "and back";
    Settle();
    ASSERT_NE(SelListAppend(RangeMake(AddrMake(0, 0, 0), AddrMake(1, 1, 0))), 0);
    EXPECT_EQ(Move(kKeyDown), 100) << "a block was selected";
    Settle();
}

TEST_F(PointerRepaintTest, AOneCellSelectionLeftByAClickMovesOnWithoutStains) {
    // A click leaves the clicked cell as the selection; the arrows then
    // step on from it.
    ASSERT_NE(SelListAppend(RangeMake(AddrMake(1, 1, 0), AddrMake(1, 1, 0))), 0);
    ASSERT_EQ(GotoCell(AddrMake(1, 1, 0)), 0);
    Settle();
    for (uint16_t key : {kKeyRight, kKeyDown, kKeyLeft, kKeyUp}) {
        SCOPED_TRACE(key);
        Move(key);
        Settle();
        const std::vector<uint32_t> shown = AreaPixels();
        InvalidateRect(area_, nullptr, FALSE);
        Settle();
        EXPECT_TRUE(shown == AreaPixels()) << "the screen is as a whole repaint leaves it";
    }
}

// A command or a macro that sets the pointer or the corner without a key's
// move (Go To, a body that jumps) is shown by the next view update: the
// two pointer cells when the corner stayed, the whole area when it moved,
// nothing when nothing moved.
TEST_F(PointerRepaintTest, APointerOrCornerSetWithoutAKeyShowsAtTheNextViewUpdate) {
    struct Case {
        const char* what;
        void (*set)();
        int least;
        int most;
    };
    const Case cases[] = {
        {"nothing moved", [] {}, 0, 0},
        {"the pointer jumps within the pane", [] { ASSERT_EQ(GotoCell(AddrMake(2, 3, 0)), 0); }, 1, 29},
        {"Go To puts a cell at the corner",
         [] { ASSERT_EQ(ViewStateRestore(RangeMake(AddrMake(4, 9, 0), AddrMake(4, 9, 0))), 0); }, 100, 100},
        {"the pointer jumps back to A1 and the corner with it",
         [] { ASSERT_EQ(ViewStateRestore(RangeMake(AddrMake(0, 0, 0), AddrMake(0, 0, 0))), 0); }, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settle();
        c.set();
        ViewUpdateRun();
        const int pending = PendingPercent();
        EXPECT_GE(pending, c.least);
        EXPECT_LE(pending, c.most);
        Settle();
        const std::vector<uint32_t> shown = AreaPixels();
        InvalidateRect(area_, nullptr, FALSE);
        Settle();
        EXPECT_TRUE(shown == AreaPixels()) << "the screen is as a whole repaint leaves it";
    }
}

}  // namespace
