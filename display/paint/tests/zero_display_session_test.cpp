// A sheet's zero display as a user sees it: zeros typed and computed are
// drawn as the number, as nothing, or as the sheet's zero text placed by
// its own prefix, while the other numbers stay as they are.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "frame/editline/tests/typing_fixture.h"
#include "model/attrs/fmtcmds.h"
#include "model/views/viewquery.h"
#include "platform/screen/testapi.h"

namespace {

class ZeroDisplaySession : public testsupport::TypingSheetTest {
protected:
    static void Shot(const char* name) {
        const char* tmp = std::getenv("TMPDIR");
        HeadlessWritePng((std::string(tmp != nullptr ? tmp : "/tmp") + "/" + name).c_str());
    }
    static RECT LeftHalf(RECT r) { return RECT{r.left, r.top, static_cast<int16_t>((r.left + r.right) / 2), r.bottom}; }
    static RECT RightHalf(RECT r) { return RECT{static_cast<int16_t>((r.left + r.right) / 2), r.top, r.right, r.bottom}; }
};

TEST_F(ZeroDisplaySession, ZeroValuesShowAsTheSheetsZeroSettingSays) {
    Type("0");
    Press(VK_DOWN);
    Type("7");
    Press(VK_DOWN);
    Type("+A2-7");   // a formula whose value is zero
    Press(VK_DOWN);
    Press(VK_DOWN);  // the pointer's box away from the three cells
    const RECT zero = CellOnScreen(0, 0), seven = CellOnScreen(0, 1), computed = CellOnScreen(0, 2);
    const int sevenInk = Dark(seven);
    ASSERT_GT(sevenInk, 0);
    EXPECT_GT(Dark(RightHalf(zero)), 0) << "zeros show as 0 at first";
    EXPECT_EQ(Dark(LeftHalf(zero)), 0);
    EXPECT_GT(Dark(RightHalf(computed)), 0);

    const int sheet = ModelPaneCurrentSheet();
    ASSERT_EQ(GlobalZeroBlank(sheet), kErrOk);
    Settle();
    Shot("paint_zero_blank.png");
    EXPECT_EQ(Dark(zero), 0) << "a blank zero display draws nothing";
    EXPECT_EQ(Dark(computed), 0) << "nor for a formula's zero";
    EXPECT_EQ(Dark(seven), sevenInk) << "other numbers stay";

    // A text with the left prefix stands at the left of the cell.
    ASSERT_EQ(GlobalZeroLabelSet(sheet, "'nil"), kErrOk);
    Settle();
    Shot("paint_zero_text.png");
    EXPECT_GT(Dark(LeftHalf(zero)), 0);
    EXPECT_EQ(Dark(RightHalf(zero)), 0);
    EXPECT_EQ(Dark(LeftHalf(zero)), Dark(LeftHalf(computed)));
    EXPECT_EQ(Dark(seven), sevenInk);

    ASSERT_EQ(GlobalZeroOff(sheet), kErrOk);
    Settle();
    EXPECT_GT(Dark(RightHalf(zero)), 0) << "shown as numbers again";
    EXPECT_EQ(Dark(LeftHalf(zero)), 0);
}

}  // namespace
