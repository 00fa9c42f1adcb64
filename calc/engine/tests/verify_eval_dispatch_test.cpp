// Argument order and pass-through rules of the basic @functions and IF that
// a plausible slip would break.
#include <gtest/gtest.h>

#include "calc/engine/tests/fakecells.h"

namespace {

const CellAddr A1 = AddrMake(0, 0, 0);
const CellAddr A2 = AddrMake(0, 1, 0);
const CellAddr B1 = AddrMake(1, 0, 0);

class VerifyDispatch : public ::testing::Test {
protected:
    void SetUp() override {
        FakeCells::Get().Install();
        ASSERT_EQ(CalcEngineInit(false), kErrOk);
        EvalResultCacheClear();
        cells.SetLabel(A1, "'abc");
        cells.SetPacked(A2, 4);  // 2
        cells.SetSpecial(B1, kSpecialNa);
    }
    void TearDown() override { ValStackReset(0); }
    FakeCells& cells = FakeCells::Get();
};

TEST_F(VerifyDispatch, ResultsByCase) {
    const long double pi = X80ToLd(kX80Pi);
    struct Case {
        const char* name;
        Code code;
        uint8_t kind;
        long double value;
        const char* text;
    };
    const Case cases[] = {
        // the second argument is y
        {"@ATAN2(1,0)", Code().Int(1).Int(0).Fn(42, 2).End(), kPopNumber, 0, nullptr},
        {"@ATAN2(-1,0)", Code().Int(-1).Int(0).Fn(42, 2).End(), kPopNumber, pi, nullptr},
        {"@ATAN(-1)", Code().Int(-1).Fn(43, 1).End(), kPopNumber, -pi / 4, nullptr},
        // the remainder takes the sign of the first argument
        {"@MOD(-7,3)", Code().Int(-7).Int(3).Fn(47, 2).End(), kPopNumber, -1, nullptr},
        // an NA condition is the result; a range of several cells is ERR
        {"IF(NA,1,2)", Code().Cell(B1).Int(1).Int(2).Fn(kOpIf, 3).End(), kPopNa, 0, nullptr},
        {"IF(A1..A2,1,2)", Code().Range(cells.Node(A1, A2)).Int(1).Int(2).Fn(kOpIf, 3).End(), kPopErr, 0, nullptr},
        // opcode 128 keeps its first argument as it stands: the reference
        // is resolved only at the end of the formula
        {"128(A1..A1,2)", Code().Range(cells.Node(A1, A1)).Int(2).Fn(128, 2).End(), kPopText, 0, "abc"},
        {"@CHOOSE(\"x\",10,20)", Code().Str("x").Int(10).Int(20).Fn(48, 3).End(), kPopNumber, 10, nullptr},
        // placeholders
        {"opcode 165", Code().Fn(165, 0).End(), kPopNa, 0, nullptr},
        {"opcode 190", Code().Int(1).Int(2).Fn(190, 2).End(), kPopNa, 0, nullptr},
        // the invalid range is an error to the type tests
        {"@ISERR(invalid range)", Code().Op4(kOpInvalidRef, 0).Fn(50, 1).End(), kPopNumber, 1, nullptr},
        {"@ISSTRING(A1..A2)", Code().Range(cells.Node(A1, A2)).Fn(69, 1).End(), kPopNumber, 0, nullptr},
        // an extended number is rounded
        {"@@(-7.6 mod 3 by 291.6)", Code().Num(-7.6L).Int(3).Num(291.6L).Op(kOpExtended).Op(3).End(), kPopNumber,
         -7.6L + 9, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EvalResult r = EvalCode(c.code);
        EXPECT_EQ(r.kind, c.kind);
        if (c.kind == kPopNumber) {
            EXPECT_NEAR(static_cast<double>(r.value), static_cast<double>(c.value), 1e-15);
        }
        if (c.text) {
            EXPECT_EQ(r.text, c.text);
        }
        EXPECT_EQ(ValDepth(), 0);
    }
}

}  // namespace
