// Moving between sheets with the keys: Ctrl+PgUp to the next sheet and
// Ctrl+PgDn back, over hidden sheets, refused past the first and last
// sheet, END with them through the filled sheets, and each sheet keeping
// its own cell pointer.
#include <gtest/gtest.h>

#include "core/files/openfiles.h"
#include "core/addin/host.h"
#include "display/nav/pointer.h"
#include "display/nav/sheets.h"
#include "display/point/point.h"
#include "frame/editline/editline.h"
#include "display/nav/viewstate.h"
#include "display/state/panelerr.h"
#include "display/state/state.h"
#include "display/views.h"
#include "model/cells/entry.h"
#include "platform/screen/testapi.h"
#include "testsupport/sheet_fixture.h"

namespace {

class SheetMovesTest : public testsupport::SheetWindowTest {
protected:
    void SetUp() override {
        SheetWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(FileSheetsInsert(0, 3), kErrOk);   // sheets A to D
    }
    void Keys(UINT vk, bool ctrl = true) {
        if (ctrl) HeadlessPostKey(VK_CONTROL, true);
        HeadlessPressKey(static_cast<uint16_t>(vk));
        if (ctrl) HeadlessPostKey(VK_CONTROL, false);
        Settle();
    }
};

TEST_F(SheetMovesTest, CtrlPgUpGoesOnAndCtrlPgDnBack) {
    const struct {
        UINT vk;
        int sheet;
    } steps[] = {
        {VK_PRIOR, 1}, {VK_PRIOR, 2}, {VK_PRIOR, 3},
        {VK_PRIOR, 3},   // the last sheet: refused
        {VK_NEXT, 2}, {VK_NEXT, 1}, {VK_NEXT, 0},
        {VK_NEXT, 0},    // the first sheet: refused
    };
    for (const auto& s : steps) {
        Keys(s.vk);
        EXPECT_EQ(DisplayPaneSheet(), s.sheet) << (s.vk == VK_PRIOR ? "Ctrl+PgUp" : "Ctrl+PgDn");
        EXPECT_EQ(AddrSheet(CellPointerGet()), s.sheet);
    }
}

TEST_F(SheetMovesTest, HiddenSheetsArePassedOverAndEachSheetKeepsItsPointer) {
    Keys(VK_DOWN, false);
    Keys(VK_DOWN, false);   // A:A3
    SheetHiddenSet(1);
    SheetHiddenSet(2);
    Keys(VK_PRIOR);
    EXPECT_EQ(DisplayPaneSheet(), 3) << "B and C are hidden";
    EXPECT_EQ(CellPointerGet(), AddrMake(0, 0, 3));
    Keys(VK_RIGHT, false);
    Keys(VK_NEXT);
    EXPECT_EQ(CellPointerGet(), AddrMake(0, 2, 0)) << "A kept its pointer";
    Keys(VK_PRIOR);
    EXPECT_EQ(CellPointerGet(), AddrMake(1, 0, 3)) << "so did D";
    SheetHiddenClear(1);
    SheetHiddenClear(2);
}

TEST_F(SheetMovesTest, EndWithCtrlPgUpGoesThroughTheFilledSheets) {
    for (int sheet = 0; sheet <= 2; ++sheet) ASSERT_EQ(CellEnterTyped(AddrMake(0, 0, static_cast<uint32_t>(sheet)), "1"), 0);
    Settle();
    Keys(VK_END, false);
    Keys(VK_PRIOR);
    EXPECT_EQ(CellPointerGet(), AddrMake(0, 0, 2)) << "the last filled sheet of the run";
    EXPECT_FALSE(EndModeOn());
    // Ctrl+End then Ctrl+PgUp: there is no next file, nothing moves and the
    // file prefix is off again.
    Keys(VK_END);
    EXPECT_TRUE(FilePrefixOn());
    Keys(VK_PRIOR);
    EXPECT_FALSE(FilePrefixOn());
    EXPECT_EQ(DisplayPaneSheet(), 2);
}

TEST_F(SheetMovesTest, ARefusedMoveBeepsUnlessBeepingIsOff) {
    uint32_t before = BeepCount();
    Keys(VK_NEXT);   // before the first sheet
    EXPECT_EQ(BeepCount(), before + 1);
    Keys(VK_PRIOR);
    EXPECT_EQ(BeepCount(), before + 1) << "an allowed move is silent";
    BeepOff();
    Keys(VK_NEXT);
    Keys(VK_NEXT);   // refused again, silently
    EXPECT_EQ(DisplayPaneSheet(), 0);
    EXPECT_EQ(BeepCount(), before + 1);
    BeepOn();
}

TEST_F(SheetMovesTest, ASavedViewStateBringsThePanesAndThePointerBack) {
    for (int i = 0; i < 30; ++i) HeadlessPressKey(VK_DOWN);
    Keys(VK_RIGHT, false);
    Settle();
    CellAddr start = CellPointerGet();
    CellAddr topLeft = TopLeftCell();
    ASSERT_NE(AddrRow(topLeft), 0) << "the window scrolled";
    EXPECT_EQ(ViewStateSave(), -1);
    EXPECT_TRUE(ViewStateSaved());

    Keys(VK_PRIOR);
    Keys(VK_HOME, false);
    ASSERT_EQ(DisplayPaneSheet(), 1);
    EXPECT_EQ(ViewStateReturn(), 0);
    EXPECT_EQ(CellPointerGet(), start);
    EXPECT_EQ(TopLeftCell(), topLeft);
    EXPECT_FALSE(ViewStateSaved()) << "used up";
}

}  // namespace

namespace {

// While a formula points, Ctrl+PgUp stops on a hidden sheet: its tab shows
// and the reference may name it. When the entry ends the sheet is hidden
// again when the pointer leaves it.
TEST_F(SheetMovesTest, PointingShowsAHiddenSheetAndHidesItAfterwards) {
    SheetHiddenSet(1);
    HeadlessPressKey(0xBB, '+');
    Settle();
    Keys(VK_PRIOR);
    EXPECT_EQ(AddrSheet(CellPointerGet()), 1u) << "the hidden B is pointed at";
    EXPECT_FALSE(SheetLockedInView(1)) << "shown for the time of pointing";
    EXPECT_NE(DisplayStateLive().panes[0].flags & kPaneHiddenSheet, 0);
    Keys(VK_PRIOR);
    EXPECT_EQ(AddrSheet(CellPointerGet()), 2u);
    EXPECT_TRUE(SheetLockedInView(1)) << "left behind, B is hidden again";
    Keys(VK_NEXT);
    EXPECT_EQ(AddrSheet(CellPointerGet()), 1u);
    HeadlessPressKey(VK_ESCAPE);
    HeadlessPressKey(VK_ESCAPE);
    Settle();
    EXPECT_EQ(DisplayStateLive().panes[0].flags & kPaneHiddenSheet, 0) << "pointing over";
    SheetHiddenClear(1);
}

TEST_F(SheetMovesTest, CommonWidthsOverSheetsAndColumns) {
    // Widths in the active pane's views of sheets A and B.
    const struct {
        int sheet, column, width;
    } widths[] = {{0, 0, 9}, {0, 1, 0}, {0, 2, 9}, {0, 3, 10}, {1, 0, 9}, {1, 1, 0}, {1, 2, 9}};
    for (const auto& w : widths) {
        SheetView* v = SheetViewOf(0, w.sheet);
        ASSERT_NE(v, nullptr);
        v->widths[w.column] = static_cast<uint8_t>(w.width);
    }
    const struct {
        int firstColumn, lastColumn, lastSheet;
        uint16_t common;
    } cases[] = {
        {0, 2, 0, 9},        // 9, 0, 9: the hidden one does not count
        {2, 3, 0, 0xFFFF},   // 9, 10
        {1, 1, 1, 0},        // hidden everywhere
        {0, 2, 1, 9},        // over two sheets
    };
    for (const auto& c : cases) {
        RangeRecord r = RangeMake(AddrMake(static_cast<uint32_t>(c.firstColumn), 0, 0),
                                  AddrMake(static_cast<uint32_t>(c.lastColumn), 0, static_cast<uint32_t>(c.lastSheet)));
        EXPECT_EQ(ColWidthsCommon(r), c.common) << c.firstColumn << ".." << c.lastColumn;
    }
    EXPECT_EQ(ColWidthSumActive(0, 4), 28);
    EXPECT_EQ(ColumnsFitBack(3, 19, false), 2) << "C and D make 19";
    EXPECT_EQ(ColumnsFitBack(3, 20, false), 0) << "A is where 20 is reached";
    EXPECT_EQ(ColumnsFitBack(3, 20, true), 1) << "A would not fit whole: one column right of it";
    EXPECT_EQ(ColumnsFitBack(3, 5, false), 3) << "D alone makes up the width";
}

// The sheet moves as an add-in reaches them.
TEST_F(SheetMovesTest, HostServicesGoToSheetsAndKeepTheViewState) {
    uint16_t sheet = 2;
    EXPECT_EQ(HostDispatch(89, 1, &sheet), 0u);
    EXPECT_EQ(DisplayPaneSheet(), 2);
    sheet = 40;
    EXPECT_EQ(HostDispatch(89, 1, &sheet), 9390u) << "beyond the last sheet";
    EXPECT_EQ(DisplayPaneSheet(), 2);
    uint16_t back = static_cast<uint16_t>(-1);
    EXPECT_EQ(HostDispatch(114, 1, &back), 0u);
    EXPECT_EQ(DisplayPaneSheet(), 1) << "Ctrl+PgDn";
    EXPECT_EQ(HostDispatch(864, 0, nullptr), TopLeftCell());
    EXPECT_EQ(HostDispatch(357, 0, nullptr), 0xFFFFFFFFu) << "the save answers -1";
    sheet = 3;
    HostDispatch(89, 1, &sheet);
    EXPECT_EQ(HostDispatch(358, 0, nullptr), 0u);
    EXPECT_EQ(DisplayPaneSheet(), 1) << "the reset brings the saved panes back";
    uint16_t file = 7;
    EXPECT_EQ(HostDispatch(487, 1, &file), 9390u) << "no such file";
    sheet = 300;
    EXPECT_EQ(HostDispatch(188, 1, &sheet), 0u);
    sheet = 0;
    EXPECT_EQ(HostDispatch(188, 1, &sheet), 1u);
}

}  // namespace
