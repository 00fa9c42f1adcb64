// The host services in the running program: the formatting module's keys
// reach the interaction through the program's key path, and the pointer's
// place is answered from the window the user sees.
#include <gtest/gtest.h>

#include "display/host/fmtkeys.h"
#include "display/host/hoststate.h"
#include "display/host/mousepump.h"
#include "display/host/panequeries.h"
#include "display/classic/glue.h"
#include "display/layer/layerlink.h"
#include "display/windows/sheetwin.h"
#include "display/views.h"
#include "model/cells/entry.h"
#include "testsupport/sheet_fixture.h"

namespace {

class HostSessionTest : public testsupport::SheetWindowTest {
protected:
    // The key queue and host state are cleared before the base fixture sets up its window, so that
    // no key left by an earlier test can be typed into the new sheet.
    void SetUp() override {
        FmtKeyQueueClear();
        FmtHostReset();
        testsupport::SheetWindowTest::SetUp();
    }
    void TearDown() override {
        FmtKeyQueueClear();
        FmtHostReset();
        testsupport::SheetWindowTest::TearDown();
    }
};

TEST_F(HostSessionTest, KeysTheModuleQueuesAreTypedIntoTheSheet) {
    if (IsSkipped() || HasFatalFailure()) return;
    // Classic code 11 is Enter.
    for (uint16_t key : {uint16_t{'4'}, uint16_t{'2'}, uint16_t{11}}) FmtKeyQueueAppend(key);
    // Appending merely queues the keys; they are typed while the program settles. The empty queue
    // shows that all three were taken, and the 42 in A1 that Enter completed the entry.
    Settle();
    EXPECT_EQ(FmtKeyQueueCount(), 0);
    long double v = 0;
    ASSERT_TRUE(CellNumberAt(AddrMake(0, 0, 0), &v));
    EXPECT_EQ(v, 42.0L);
}

TEST_F(HostSessionTest, ThePointersPlaceIsAnsweredInCharacterCells) {
    if (IsSkipped() || HasFatalFailure()) return;
    FmtHost().screenWidth = 80;
    int lines = 0;
    int chars = 0;
    // At the top-left cell: the least answers.
    ASSERT_EQ(PointerRowLines(0, &lines), 1);
    ASSERT_EQ(PointerColumnChars(0, &chars), 1);
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(chars, 1);
    // With 1 as the first argument the query declines with 0, even though the pointer is in view.
    EXPECT_EQ(PointerRowLines(1, &lines), 0);

    ASSERT_EQ(GotoCell(AddrMake(5, 10, 0)), 0);
    Settle();
    PaneLayout l = Layout();
    // The slot is the row's place in the visible layout, negative when the row is not shown, so it
    // is checked before it serves as an index.
    int row = PaneRowSlot(l, 10);
    int column = PaneColumnSlot(l, 5);
    ASSERT_GE(row, 0);
    ASSERT_GE(column, 0);
    ASSERT_EQ(PointerRowLines(0, &lines), 1);
    ASSERT_EQ(PointerColumnChars(0, &chars), 1);
    // Pixels from the top of the cells, divided by the character height, less 1; 160 pixels at 16
    // would give 9. At the top-left cell this would be -1, and -4 for columns, yet 1 was answered
    // there: results are held to at least 1.
    EXPECT_EQ(lines, (l.rowY[static_cast<size_t>(row)] - l.cells.top) / WindowCurrent()->children->charHeight - 1);
    EXPECT_EQ(chars, (l.colX[static_cast<size_t>(column)] - l.cells.left) / WindowCurrent()->children->charWidth - 4);
    // Makes sure that the comparisons above did not merely meet that lower limit.
    EXPECT_GT(lines, 1);
    EXPECT_GT(chars, 1);

    // The offset of the top-left cell only once the module is registered.
    int dc = 1;
    int dr = 1;
    EXPECT_EQ(PointerOffsetInPane(0, 0, &dc, &dr), 0);
    FmtHost().addinId = 7;
    ASSERT_EQ(PointerOffsetInPane(0, 0, &dc, &dr), 1);
    // Counted from the pointer to the top-left cell, hence negative: column 0 less 5 and row 0
    // less 10.
    EXPECT_EQ(dc, -5);
    EXPECT_EQ(dr, -10);
}

TEST_F(HostSessionTest, APointerMovedUnderAStillMouseIsFollowedOnceAsTheLastEvent) {
    if (IsSkipped() || HasFatalFailure()) return;
    static int calls = 0;
    static uint16_t seen = 0;
    calls = 0;
    FmtMouseRoutineSet([](uint16_t event, uint16_t, int, int, int) {
        ++calls;
        seen = event;
        return 0;
    });
    FmtHost().inputMode = [] { return 1; };
    PaneLayout l = Layout();
    MouseTracking& t = MouseTrackingGet();
    t = MouseTracking{};
    // Two pixels inside the cell area, because a mouse outside it is not followed. No event is
    // pending, so a call can come only from the pointer's move.
    t.x = l.cells.left + 2;
    t.y = l.cells.top + 2;
    t.lastEvent = 0x0001;
    t.displayMode = 3;
    MouseEventPump();   // notes where the pointer stands
    EXPECT_EQ(calls, 0);
    ASSERT_EQ(GotoCell(AddrMake(2, 3, 0)), 0);
    // The pointer has left the place noted by the first run, so the pump repeats lastEvent once
    // and notes the new place.
    MouseEventPump();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, 0x0001);
    MouseEventPump();
    EXPECT_EQ(calls, 1) << "the pointer did not move again";
    // Outside the pane nothing is followed.
    t.x = -50;
    ASSERT_EQ(GotoCell(AddrMake(4, 3, 0)), 0);
    MouseEventPump();
    EXPECT_EQ(calls, 1);
    // The fixture does not clear the mouse routine or the tracking record, so both are put back
    // here.
    FmtMouseRoutineSet(nullptr);
    t = MouseTracking{};
}

}  // namespace
