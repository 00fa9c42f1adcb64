// @LEFT and @RIGHT, including the screening of the count.
#include <gtest/gtest.h>

#include "calc/engine/tests/fakecells.h"

namespace {

// Runs the two functions that cut a text from its left or right end, and checks the kind of
// result, the text and the stack after each call. The set-up stores an ERR cell, an NA cell and a
// label, so that errors can arrive through either argument. The table's main concern is which
// argument decides when one of them is an error or the count is out of range.
class TextCutTest : public ::testing::Test {
protected:
    void SetUp() override {
        FakeCells::Get().Install();
        ASSERT_EQ(CalcEngineInit(false), kErrOk);
        FakeCells::Get().SetSpecial(AddrMake(0, 0, 0), kSpecialErr);
        FakeCells::Get().SetSpecial(AddrMake(0, 1, 0), kSpecialNa);
        FakeCells::Get().SetLabel(AddrMake(0, 2, 0), "'label");
    }
    void TearDown() override { ValStackReset(0); }
};

TEST_F(TextCutTest, LeftAndRight) {
    const CellAddr errCell = AddrMake(0, 0, 0), naCell = AddrMake(0, 1, 0), label = AddrMake(0, 2, 0);
    struct Case {
        const char* name;
        Code code;
        uint8_t kind;
        // Null for the ERR and NA rows, where the comparison of texts is skipped.
        const char* text;
    };
    // "\x01" stands apart from "Abc" because the escape would otherwise take in A, b and c, all of
    // them hex digits.
    const std::string twoByte = std::string("\x01") + "Abc";  // one two-byte character, then b and c
    const Case cases[] = {
        {"LEFT 3", Code().Str("abcdef").Int(3).Fn(104, 2).End(), kPopText, "abc"},
        {"RIGHT 2", Code().Str("abcdef").Int(2).Fn(105, 2).End(), kPopText, "ef"},
        {"RIGHT beyond", Code().Str("abc").Int(10).Fn(105, 2).End(), kPopText, "abc"},
        {"LEFT 0", Code().Str("abc").Int(0).Fn(104, 2).End(), kPopText, ""},
        {"LEFT 2.9", Code().Str("abc").Num(2.9L).Fn(104, 2).End(), kPopText, "ab"},
        {"LEFT of a label", Code().Cell(label).Int(3).Fn(104, 2).End(), kPopText, "lab"},
        {"LEFT -1", Code().Str("abc").Int(-1).Fn(104, 2).End(), kPopErr, nullptr},
        {"LEFT of a number", Code().Int(5).Int(1).Fn(104, 2).End(), kPopErr, nullptr},
        // An ERR or NA count takes the whole text; the text's own NA stays.
        {"LEFT with ERR count", Code().Str("abc").Cell(errCell).Fn(104, 2).End(), kPopText, "abc"},
        {"RIGHT with NA count", Code().Str("abc").Cell(naCell).Fn(105, 2).End(), kPopText, "abc"},
        {"LEFT of NA text, ERR count", Code().Cell(naCell).Cell(errCell).Fn(104, 2).End(), kPopNa, nullptr},
        {"LEFT of two-byte character", Code().Str(twoByte).Int(1).Fn(104, 2).End(), kPopText, "\x01" "A"},
        {"RIGHT 2 after two-byte character", Code().Str(twoByte).Int(2).Fn(105, 2).End(), kPopText, "bc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EvalResult r = EvalCode(c.code);
        EXPECT_EQ(r.kind, c.kind);
        if (c.text) {
            EXPECT_EQ(r.text, c.text);
        }
        // Every call, failed ones included, must have removed its arguments and result by now.
        EXPECT_EQ(ValDepth(), 0);
    }
}

}  // namespace
