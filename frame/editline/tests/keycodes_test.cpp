// The worksheet window's keys reach the edit line through the key
// translation's ring: a held key types as often as it repeats, and the
// named keys the edit line has no use for leave an entry under way alone.
#include <gtest/gtest.h>

#include <cstring>

#include "display/point/point.h"
#include "frame/editline/editline.h"
#include "frame/editline/keycodes.h"
#include "frame/point/editpoint.h"
#include "model/cells/entry.h"
#include "testsupport/sheet_fixture.h"

namespace {

class KeyCodesTest : public testsupport::SheetWindowTest {
protected:
    void TearDown() override {
        // Ending the line also ends pointing, so it comes before the pointing services are
        // emptied, and both before the base class takes its part down.
        EditLineReset();
        EditPointServicesSet(EditPointServices{});
        SheetWindowTest::TearDown();
    }
};

TEST_F(KeyCodesTest, AHeldKeyTypesEachRepeat) {
    ASSERT_EQ(GotoCell(AddrMake(0, 0, 0)), 0);
    Settle();
    // Three presses with no release between them are what a held key sends; the single release
    // follows the loop.
    for (int i = 0; i < 3; ++i) HeadlessPostKey('7', true, '7');
    HeadlessPostKey('7', false);
    Settle();
    ASSERT_TRUE(EditLineActive());
    EXPECT_STREQ(EditLineRecord().text, "777");
}

TEST_F(KeyCodesTest, KeysTheEditLineDoesNotUseLeaveTheEntryAlone) {
    ASSERT_EQ(GotoCell(AddrMake(0, 0, 0)), 0);
    Settle();
    HeadlessPressKey('1', '1');
    HeadlessPressKey('2', '2');
    HeadlessPressKey(VK_F9);
    HeadlessPressKey(VK_F5);
    // Unlike F9 and F5, F4 does reach the edit line during a cell entry. "12" holds no reference
    // or name to rewrite, so the text stays.
    HeadlessPressKey(VK_F4);
    HeadlessPostKey(VK_CONTROL, true);
    // Ctrl+A carries character 1, below 0x20, so it is not typed.
    HeadlessPressKey('A', 1);
    HeadlessPostKey(VK_CONTROL, false);
    Settle();
    ASSERT_TRUE(EditLineActive());
    EXPECT_STREQ(EditLineRecord().text, "12");
    EXPECT_EQ(CellPointerGet(), AddrMake(0, 0, 0));
    // Enter storing 12 shows the entry was still live, not merely displayed.
    HeadlessPressKey(VK_RETURN);
    Settle();
    long double v = 0;
    ASSERT_TRUE(CellNumberAt(AddrMake(0, 0, 0), &v));
    EXPECT_EQ(v, 12);
}

// F4 steps the pointed reference's kind only while pointing.
TEST_F(KeyCodesTest, F4ReachesTheEditLineWhilePointing) {
    EditPointServicesSet(DisplayPointServices());
    // Column 1, row 0 is B1, so Down after '+' points at B2.
    ASSERT_EQ(GotoCell(AddrMake(1, 0, 0)), 0);
    Settle();
    HeadlessPressKey(0xBB, '+');
    HeadlessPressKey(VK_DOWN);
    Settle();
    ASSERT_STREQ(EditLineRecord().text, "+B2");
    HeadlessPressKey(VK_F4);
    Settle();
    EXPECT_NE(std::strchr(EditLineRecord().text, '$'), nullptr) << EditLineRecord().text;
}

TEST(EditKeyTakenTest, CharactersAndTheEditingKeysButNoOtherNamedKey) {
    struct Case {
        EditKey key;
        bool taken;
    };
    // A raw 0x0D is a control character and is not taken, while the named kKeyEnter is. kKeyAbs is
    // refused here only because no entry or pointing is under way, which depends on earlier tests
    // resetting the line.
    const Case cases[] = {
        {'a', true},          {' ', true},          {0x7F, false},        {0x0D, false},
        {kKeyEnter, true},    {kKeyEscape, true},   {kKeyEdit, true},     {kKeyShiftCtrlLeft, true},
        {kKeyCalc, false},    {kKeyGoto, false},    {kKeyAbs, false},     {kKeyCtrlA, false},
        {kKeyAltBase + 'A', false}, {kKeyBreak, false},
    };
    for (const Case& c : cases) EXPECT_EQ(EditKeyTaken(c.key), c.taken) << std::hex << c.key;
}

}  // namespace
