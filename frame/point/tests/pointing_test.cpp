// Pointing while a formula is typed, on the running program: movement keys
// move the cell pointer and write the pointed reference into the edit line;
// '.' anchors a range, F4 steps the reference kinds, and a typed operator
// or Enter ends pointing with the pointer back on the cell being edited.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "display/point/point.h"
#include "display/views.h"
#include "frame/editline/editkeys.h"
#include "frame/point/editpoint.h"
#include "model/cells/entry.h"
#include "model/cells/store.h"
#include "platform/screen/testapi.h"
#include "platform/user/user.h"
#include "testsupport/sheet_fixture.h"

namespace {

class PointingTest : public testsupport::SheetWindowTest {
protected:
    void SetUp() override {
        SheetWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        EditPointServicesSet(DisplayPointServices());
    }
    void TearDown() override {
        EditLineReset();
        EditPointServicesSet(EditPointServices{});
        SheetWindowTest::TearDown();
    }
};

// A sequence of keys: text between brackets is typed, character by
// character; outside them each letter names a key.
std::vector<EditKey> Keys(const char* spec) {
    std::vector<EditKey> out;
    bool typing = false;
    for (const char* p = spec; *p; ++p) {
        if (*p == '[' || *p == ']') {
            typing = *p == '[';
        } else if (typing) {
            out.push_back(static_cast<EditKey>(static_cast<uint8_t>(*p)));
        } else {
            switch (*p) {
                case 'D': out.push_back(kKeyDown); break;
                case 'U': out.push_back(kKeyUp); break;
                case 'R': out.push_back(kKeyRight); break;
                case 'L': out.push_back(kKeyLeft); break;
                case '4': out.push_back(kKeyAbs); break;
                case 'E': out.push_back(kKeyEscape); break;
                case 'B': out.push_back(kKeyBackspace); break;
                default: ADD_FAILURE() << "no key named " << *p; break;
            }
        }
    }
    return out;
}

TEST_F(PointingTest, TheEditLineShowsThePointedReference) {
    // Each case starts in B1 with an empty edit line: D, U, R, L the
    // arrows, 4 is F4, E Escape, B Backspace.
    struct Case {
        const char* typed;
        const char* text;    // the edit line afterwards
        bool pointing;
    };
    const Case cases[] = {
        {"[+]DD", "+B3", true},
        {"[+]DDU", "+B2", true},
        {"[+]R", "+C1", true},
        {"[(]D", "(B2", true},
        {"[@SUM(]D[.]DD", "@SUM(B2..B4", true},
        {"[+]D[.]DR", "+B2..C3", true},
        // Pointing upwards from the anchor still writes the top corner first.
        {"[+]DDD[.]UUL", "+A2..B4", true},
        // '.' turns the free corner round: anchor C2, pointer B3, then left.
        {"[+]D[.]DR[.]L", "+A2..C3", true},
        {"[+]D4", "+$B$2", true},
        // The mixed kinds keep the sheet absolute, so its part is written
        // for the text to read back as the same reference.
        {"[+]D44", "+$A:B$2", true},
        {"[+]D444", "+$A:$B2", true},
        {"[+]D4444", "+$A:B2", true},
        {"[+]D44444", "+A:$B$2", true},
        {"[+]D44444444", "+B2", true},
        {"[+]D[.]D4", "+$B$2..$B$3", true},
        // A typed operator ends pointing; the next arrow points again from
        // the cell being edited.
        {"[+]D[*]", "+B2*", false},
        {"[+]D[*]D", "+B2*B2", true},
        {"[+]D[,]D", "+B2,B2", true},
        // Escape: an anchored range falls back to its anchor; then it ends.
        {"[+]D[.]DDE", "+B2", true},
        {"[+]DE", "+B2", false},
        // Backspace collapses an anchored range to the pointer.
        {"[+]D[.]DB", "+B3", true},
        // After an operand an arrow does not point.
        {"[+A1]D", "", false},
        {"[12]D", "", false},
        {"['+]D", "", false},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(GotoCell(AddrMake(1, 0, 0)), 0);
        EditLineReset();
        for (EditKey k : Keys(c.typed)) EditLineKey(k);
        EXPECT_EQ(std::string(EditLineRecord().text), c.text) << c.typed;
        EXPECT_EQ(EditPointActive(), c.pointing) << c.typed;
        if (c.pointing) {
            EXPECT_EQ(EditLineIndicator(), kIndicatorPoint) << c.typed;
        }
        EditLineReset();
        EXPECT_FALSE(PointDisplayIsOn()) << c.typed;
        EXPECT_EQ(CellPointerGet(), AddrMake(1, 0, 0)) << c.typed << ": back on the cell being edited";
    }
}

TEST_F(PointingTest, APointedFormulaTypedWithKeysIsStoredInTheCellBeingEdited) {
    ASSERT_EQ(GotoCell(AddrMake(1, 2, 0)), 0);
    Settle();
    HeadlessPressKey('2', '2');
    HeadlessPressKey('1', '1');
    HeadlessPressKey(VK_RETURN);
    Settle();
    ASSERT_EQ(GotoCell(AddrMake(1, 0, 0)), 0);
    Settle();

    HeadlessPressKey(0xBB, '+');
    HeadlessPressKey(VK_DOWN);
    HeadlessPressKey(VK_DOWN);
    Settle();
    EXPECT_EQ(std::string(EditLineRecord().text), "+B3");
    EXPECT_EQ(CellPointerGet(), AddrMake(1, 2, 0)) << "the pointer is on the pointed cell";
    HeadlessPressKey(0x6A, '*');
    HeadlessPressKey('2', '2');
    Settle();
    EXPECT_EQ(CellPointerGet(), AddrMake(1, 0, 0)) << "the operator ended pointing";
    HeadlessPressKey(VK_RETURN);
    Settle();

    EXPECT_FALSE(EditLineActive());
    EXPECT_EQ(CellPointerGet(), AddrMake(1, 0, 0));
    long double v = 0;
    ASSERT_TRUE(CellNumberAt(AddrMake(1, 0, 0), &v));
    EXPECT_EQ(v, 42);
}

TEST_F(PointingTest, EnterWhilePointingStoresTheFormulaAndReturnsThePointer) {
    ASSERT_EQ(GotoCell(AddrMake(1, 0, 0)), 0);
    Settle();
    HeadlessPressKey(0xBB, '+');
    HeadlessPressKey(VK_DOWN);
    HeadlessPressKey(VK_RIGHT);
    HeadlessPressKey(VK_RETURN);
    Settle();
    EXPECT_FALSE(EditLineActive());
    EXPECT_FALSE(EditPointActive());
    EXPECT_EQ(CellPointerGet(), AddrMake(1, 0, 0));
    EXPECT_NE(CellRefGet(AddrMake(1, 0, 0)), 0u) << "the formula +C2 is stored in B1";
}

}  // namespace
