// Typing into the running program on the headless screen, as a user does:
// keys into the worksheet window store labels, numbers and formulas at the
// cell pointer through the edit line, and the cells show them.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/mainwin.h"
#include "core/app/mainloop.h"
#include "display/services/paneview.h"
#include "display/paint/geometry.h"
#include "display/views.h"
#include "display/windows/sheetwin.h"
#include "frame/editline/editline.h"
#include "model/attrs/fmtcmds.h"
#include "model/cells/entry.h"
#include "model/cells/store.h"
#include "platform/screen/testapi.h"
#include "platform/user/user.h"
#include "frame/editline/tests/typing_fixture.h"

namespace {

class TypingTest : public testsupport::TypingSheetTest {
protected:
    static long double Number(int column, int row) {
        long double v = -1;
        EXPECT_TRUE(CellNumberAt(AddrMake(column, row, 0), &v)) << column << "," << row;
        return v;
    }
};

TEST_F(TypingTest, TwelveAndAFormulaTypedWithEnterShowTwentyFour) {
    ASSERT_EQ(GotoCell(AddrMake(0, 0, 0)), 0);
    Settle();
    Type("12");
    EXPECT_TRUE(EditLineActive());
    // The entry shows in the pointer's cell while it is typed.
    EXPECT_GT(Dark(CellOnScreen(0, 0)), 10);
    EXPECT_EQ(CellRefGet(AddrMake(0, 0, 0)), 0u) << "nothing stored before Enter";
    Press(VK_RETURN);
    EXPECT_FALSE(EditLineActive());
    EXPECT_EQ(Number(0, 0), 12);

    Press(VK_DOWN);
    EXPECT_EQ(CellPointerGet(), AddrMake(0, 1, 0));
    int before = Dark(CellOnScreen(1, 1));   // B2 stays empty throughout
    Type("+A1*2");
    Press(VK_RETURN);
    EXPECT_EQ(Number(0, 1), 24);
    EXPECT_EQ(Dark(CellOnScreen(1, 1)), before);
    // 24 on the screen: the number's ink in A2, right-aligned.
    RECT a2 = CellOnScreen(0, 1);
    EXPECT_GT(Dark(RECT{(a2.left + a2.right) / 2, a2.top, a2.right, a2.bottom}), 10);
    std::string png = std::string(std::getenv("CALCORA_HOME") ? std::getenv("CALCORA_HOME") : "/tmp") + "/../typed.png";
    HeadlessWritePng(png.c_str());
}

TEST_F(TypingTest, AnArrowFinishesTheEntryAndMovesEscapeCancels) {
    ASSERT_EQ(GotoCell(AddrMake(0, 0, 0)), 0);
    Settle();
    Type("'text");
    Press(VK_RIGHT);
    EXPECT_STREQ(TextCellAt(AddrMake(0, 0, 0)), "text");
    EXPECT_EQ(LabelPrefixAt(AddrMake(0, 0, 0)), '\'');
    EXPECT_EQ(CellPointerGet(), AddrMake(1, 0, 0));
    Type("99");
    Press(VK_ESCAPE);
    EXPECT_FALSE(EditLineActive());
    EXPECT_EQ(CellRefGet(AddrMake(1, 0, 0)), 0u);
    EXPECT_EQ(CellPointerGet(), AddrMake(1, 0, 0));
}

TEST_F(TypingTest, AnInvalidFormulaStaysInTheEditLine) {
    Type("+A1*");
    Press(VK_RETURN);
    EXPECT_TRUE(EditLineActive());
    EXPECT_EQ(EditLineErrorShown(), -1);
    EXPECT_STREQ(EditLineRecord().text, "+A1*");
    EXPECT_EQ(CellRefGet(CellPointerGet()), 0u);
    Type("3");
    Press(VK_RETURN);
    EXPECT_FALSE(EditLineActive());
    EXPECT_EQ(FormulaRecordAt(CellPointerGet()) != 0, true);
}

// The number parser of the international settings reads what is typed.
TEST_F(TypingTest, NumbersAreReadWithTheInternationalSettings) {
    struct Case {
        const char* text;
        long double value;
    };
    const Case cases[] = {
        {"50%", 0.5L}, {"1,000", 1000}, {"12 ", 12}, {"-5", -5}, {"1.25E+99", 1.25e99L},
        {"kr5", 5},   // the country's currency string before the number
        {"31-Des-93", 34334},
    };
    int row = 0;
    for (const Case& c : cases) {
        CellAddr a = AddrMake(2, row++, 0);
        EXPECT_EQ(EntryStore(a, c.text), 0) << c.text;
        EXPECT_EQ(EntryErrorTake(), kErrOk) << c.text;
        long double v = 0;
        ASSERT_TRUE(CellNumberAt(a, &v)) << c.text << " was not stored as a number";
        EXPECT_NEAR(static_cast<double>(v), static_cast<double>(c.value), 1e-9 * std::abs(static_cast<double>(c.value))) << c.text;
    }
    EXPECT_EQ(EntryStore(AddrMake(3, 0, 0), "^centred"), 0);
    EXPECT_EQ(LabelPrefixAt(AddrMake(3, 0, 0)), '^');
}

// A label typed without a prefix takes the sheet's label alignment; a typed
// prefix wins over it.
TEST_F(TypingTest, LabelsTakeTheSheetsAlignmentUnlessTypedWithAPrefix) {
    ASSERT_EQ(GlobalLabelPrefixSet(0, '"'), kErrOk);
    ASSERT_EQ(GotoCell(AddrMake(0, 0, 0)), 0);
    Settle();
    Type("right");
    Press(VK_DOWN);
    Type("^mid");
    Press(VK_RETURN);
    EXPECT_EQ(LabelPrefixAt(AddrMake(0, 0, 0)), '"');
    EXPECT_STREQ(TextCellAt(AddrMake(0, 0, 0)), "right");
    EXPECT_EQ(LabelPrefixAt(AddrMake(0, 1, 0)), '^');
    EXPECT_STREQ(TextCellAt(AddrMake(0, 1, 0)), "mid");
}

// Editing a number never turns it into a label, however large or small.
TEST_F(TypingTest, F2ThenEnterKeepsNumbersWhoseGeneralTextIsAsterisks) {
    const long double values[] = {1.25e100L, -3e150L, 7e-120L, 42.5L};
    for (long double v : values) {
        CellAddr a = AddrMake(0, 0, 0);
        ASSERT_EQ(GotoCell(a), 0);
        ASSERT_EQ(CellStoreNumberValue(a, v), kErrOk);
        Settle();
        Press(VK_F2);
        ASSERT_TRUE(EditLineActive()) << static_cast<double>(v);
        EXPECT_EQ(std::strchr(EditLineRecord().text, '*'), nullptr) << EditLineRecord().text;
        Press(VK_RETURN);
        long double back = 0;
        ASSERT_TRUE(CellNumberAt(a, &back)) << static_cast<double>(v) << " became " << (TextCellAt(a) ? TextCellAt(a) : "?");
        EXPECT_NEAR(static_cast<double>(back), static_cast<double>(v), std::abs(static_cast<double>(v)) * 1e-14);
    }
}

}  // namespace
