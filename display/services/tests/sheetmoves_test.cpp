// Moving between sheets with the keys: Ctrl+PgUp to the next sheet and
// Ctrl+PgDn back, over hidden sheets, refused past the first and last
// sheet, END with them through the filled sheets, and each sheet keeping
// its own cell pointer.
#include <gtest/gtest.h>

#include "core/files/openfiles.h"
#include "display/nav/pointer.h"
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
