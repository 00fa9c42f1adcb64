// The mouse cursor over the sheet: the hourglass while the program is busy
// (busy phases nest) or waiting, the pointing cursor while pointing, the
// arrow otherwise, and the sheet area showing the kind's cursor when the
// mouse moves over it.
#include <gtest/gtest.h>

#include "display/display.h"
#include "platform/screen/testapi.h"
#include "testsupport/sheet_fixture.h"

namespace {

class CursorTest : public testsupport::SheetWindowTest {
protected:
    void TearDown() override {
        while (CursorBusyNesting() > 0) CursorSetKind(0x40 | kCursorNormal);
        CursorSetKind(kCursorNormal);
        SheetWindowTest::TearDown();
    }
};

TEST_F(CursorTest, BusyPhasesNestAndShowTheHourglassUntilTheLastEnds) {
    CursorSetKind(kCursorNormal);
    CursorRefresh(kCursorNormal);
    EXPECT_EQ(HeadlessCursorShape(), IDC_ARROW);

    uint16_t before = CursorSetKind(0x80 | kCursorNormal);
    EXPECT_EQ(before, kCursorNormal);
    EXPECT_EQ(HeadlessCursorShape(), IDC_WAIT) << "a busy phase shows at once";
    CursorSetKind(0x80 | kCursorNormal);
    CursorSetKind(0x40 | kCursorNormal);
    EXPECT_EQ(CursorBusyNesting(), 1);
    EXPECT_EQ(HeadlessCursorShape(), IDC_WAIT) << "the outer phase is still open";
    CursorSetKind(0x40 | kCursorNormal);
    EXPECT_EQ(CursorBusyNesting(), 0);
    EXPECT_EQ(HeadlessCursorShape(), IDC_ARROW);
    // An end without a phase open changes nothing.
    CursorSetKind(0x40 | kCursorNormal);
    EXPECT_EQ(CursorBusyNesting(), 0);
}

TEST_F(CursorTest, EachKindHasItsCursorOverTheCells) {
    const struct {
        uint16_t kind;
        uint16_t shape;
    } cases[] = {
        {0, IDC_WAIT},
        {15, IDC_WAIT},   // kind 0 at once
        {kCursorBusy, IDC_WAIT},
        {5, HEADLESS_CURSOR_IMAGE},
        {6, IDC_ARROW},
        {kCursorNormal, IDC_ARROW},
    };
    RECT area{0, 0, 0, 0};
    GetWindowRect(area_, &area);
    int x = (area.left + area.right) / 2, y = (area.top + area.bottom) / 2;
    for (const auto& c : cases) {
        CursorSetKind(c.kind);
        SetCursor(0);
        // The mouse moved over the cells: the area sets the kind's cursor.
        HeadlessPostMouseMove(x, y);
        Settle();
        EXPECT_EQ(HeadlessCursorShape(), c.shape) << "kind " << c.kind;
        x ^= 1;
    }
}

}  // namespace
