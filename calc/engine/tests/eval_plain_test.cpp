// Plain arithmetic (numbers, cells holding numbers, + - * /) takes a quicker
// road on the processor engine; the software engine always runs the general
// evaluation. Both must leave the same value, tag and source cell for every
// code, plain or not.
#include <gtest/gtest.h>

#include <cfloat>

#include "calc/engine/tests/fakecells.h"

namespace {

const CellAddr A1 = AddrMake(0, 0, 0);
const CellAddr A2 = AddrMake(0, 1, 0);
const CellAddr B1 = AddrMake(1, 0, 0);
const CellAddr B2 = AddrMake(1, 1, 0);
const CellAddr C1 = AddrMake(2, 0, 0);
const CellAddr C2 = AddrMake(2, 1, 0);
const CellAddr D1 = AddrMake(3, 0, 0);
const CellAddr D2 = AddrMake(3, 1, 0);
const CellAddr E1 = AddrMake(4, 0, 0);
const CellAddr E2 = AddrMake(4, 1, 0);
const CellAddr F1 = AddrMake(5, 0, 0);
const CellAddr F2 = AddrMake(5, 1, 0);

// What an evaluation leaves on top of the value stack.
struct Left {
    int depth;
    uint8_t rawTag;  // with the read-from-cell bit
    X80 bits;
    CellAddr source;  // only meaningful for values read from a cell
};

Left EvalOn(int mode, const Code& code, int valuesBefore = 0) {
    NumEngineSelect(mode);
    ValStackInit();
    for (int i = 0; i < valuesBefore; ++i) ValPushInt(static_cast<int16_t>(i));
    FormulaEval(code.data(), code.size());
    Left l{ValDepth(), ValRawTagAt(0), X80FromLd(g_valStack.num[g_valStack.sp]), kAddrNone};
    if (l.rawTag & kTagFromCell) l.source = g_valStack.source[g_valStack.sp];
    ValStackReset(0);
    NumEngineSelect(kNumEngineProcessor);
    return l;
}

void ExpectSame(const Left& hw, const Left& sw) {
    EXPECT_EQ(hw.depth, sw.depth);
    EXPECT_EQ(hw.rawTag, sw.rawTag);
    EXPECT_EQ(hw.bits.m, sw.bits.m) << std::hex << hw.bits.m << " vs " << sw.bits.m;
    EXPECT_EQ(hw.bits.se, sw.bits.se);
    EXPECT_EQ(hw.source, sw.source);
}

class EvalPlainTest : public ::testing::Test {
protected:
    void SetUp() override {
        FakeCells::Get().Install();
        ASSERT_EQ(CalcEngineInit(false), kErrOk);
        EvalResultCacheClear();
        cells.SetPacked(A1, 10);  // 5
        cells.SetNumber(A2, 2.5L);
        cells.SetFormulaNumber(B1, 7);
        cells.SetLabel(B2, "'label");
        // C1 stays empty
        cells.SetSpecial(C2, kSpecialErr);
        cells.SetFormulaTag(D1, 208);  // NA
        SetRawNumber(D2, X80Make(false, 0, 1));              // subnormal
        SetRawNumber(E1, X80Make(false, kX80Bias, 1ull << 62));  // integer bit clear
        cells.SetNumber(E2, 1e4000L);
        cells.SetNumber(F1, LDBL_MIN);
        cells.SetFormulaText(F2, "text");
    }
    void TearDown() override {
        ValStackReset(0);
        EvalResultCacheClear();
    }
    void SetRawNumber(CellAddr a, X80 x) {
        uint8_t b[10];
        X80ToBytes(x, b);
        cells.SetRef(a, cells.AddData(kCellTypeNumber, b, 10));
    }
    FakeCells& cells = FakeCells::Get();
};

TEST_F(EvalPlainTest, SameResultOnBothRoads) {
    Code rightDeep;  // 40 values wait for their operators: beyond the quick road's depth
    for (int i = 1; i <= 40; ++i) rightDeep.Int(i);
    for (int i = 1; i < 40; ++i) rightDeep.Op(kOpSub);
    rightDeep.End();
    Code truncatedCell = Code().Int(1);
    truncatedCell.bytes().push_back(kOpCell);
    truncatedCell.bytes().push_back(0);
    struct Case {
        const char* formula;
        Code code;
        bool plain;  // taken by the quick road
        uint8_t kind;
        long double value;
    };
    const Case cases[] = {
        {"+A1*2+1", Code().Cell(A1).Int(2).Op(kOpMul).Int(1).Op(kOpAdd).End(), true, kPopNumber, 11},
        {"A2-B1", Code().Cell(A2).Cell(B1).Op(kOpSub).End(), true, kPopNumber, -4.5L},
        {"A1-(A2-B1)", Code().Cell(A1).Cell(A2).Cell(B1).Op(kOpSub).Op(kOpParen).Op(kOpSub).End(), true,
         kPopNumber, 9.5L},
        {"A1*(2+A2)/4", Code().Cell(A1).Int(2).Cell(A2).Op(kOpAdd).Op(kOpParen).Op(kOpMul).Int(4).Op(kOpDiv).End(),
         true, kPopNumber, 5.625L},
        {"+A1 (a cell's own value)", Code().Cell(A1).End(), true, kPopNumber, 5},
        {"-(A2) (still the cell's)", Code().Cell(A2).Op(kOpParen).Op(kOpNeg).Op(kOpUPlus).End(), true, kPopNumber,
         -2.5L},
        {"A1*1 (computed)", Code().Cell(A1).Int(1).Op(kOpMul).End(), true, kPopNumber, 5},
        {"1.5/3", Code().Num(1.5L).Int(3).Op(kOpDiv).End(), true, kPopNumber, 0.5L},
        {"1/3 rounds as the engine", Code().Int(1).Int(3).Op(kOpDiv).End(), true, kPopNumber, 1.0L / 3},
        {"scaled packed 1/20*20", Code().Packed((1 << 4) | (2 << 1) | 1).Int(20).Op(kOpMul).End(), true,
         kPopNumber, 1},
        {"A2-A2", Code().Cell(A2).Cell(A2).Op(kOpSub).End(), true, kPopNumber, 0},
        {"40 values deep", rightDeep, false, kPopNumber, -20},
        // results the engine turns into ERR
        {"1/0", Code().Int(1).Int(0).Op(kOpDiv).End(), false, kPopErr, 0},
        {"overflow E2*E2", Code().Cell(E2).Cell(E2).Op(kOpMul).End(), false, kPopErr, 0},
        {"underflow to zero F1*F1", Code().Cell(F1).Cell(F1).Op(kOpMul).End(), false, kPopErr, 0},
        {"underflow to zero F1/E2", Code().Cell(F1).Cell(E2).Op(kOpDiv).End(), false, kPopErr, 0},
        {"subnormal result F1/2", Code().Cell(F1).Int(2).Op(kOpDiv).End(), false, kPopErr, 0},
        {"subnormal result F1-F1*1.5", Code().Cell(F1).Cell(F1).Num(1.5L).Op(kOpMul).Op(kOpSub).End(), false,
         kPopErr, 0},
        // an ERR in the middle is not hidden by what follows
        {"1/(E2*E2)", Code().Int(1).Cell(E2).Cell(E2).Op(kOpMul).Op(kOpDiv).End(), false, kPopErr, 0},
        {"F1/2*4", Code().Cell(F1).Int(2).Op(kOpDiv).Int(4).Op(kOpMul).End(), false, kPopErr, 0},
        // cells that do not hold a plain number
        {"subnormal cell", Code().Cell(D2).Int(1).Op(kOpAdd).End(), false, kPopErr, 0},
        {"cell without integer bit", Code().Cell(E1).Int(1).Op(kOpAdd).End(), false, kPopErr, 0},
        {"label+1", Code().Cell(B2).Int(1).Op(kOpAdd).End(), false, kPopNumber, 1},
        {"empty*3", Code().Cell(C1).Int(3).Op(kOpMul).End(), false, kPopNumber, 0},
        {"ERR cell+1", Code().Cell(C2).Int(1).Op(kOpAdd).End(), false, kPopErr, 0},
        {"NA formula+1", Code().Cell(D1).Int(1).Op(kOpAdd).End(), false, kPopNa, 0},
        {"text formula+1", Code().Cell(F2).Int(1).Op(kOpAdd).End(), false, kPopNumber, 1},
        // other operators and malformed code
        {"2^3", Code().Int(2).Int(3).Op(kOpPow).End(), false, kPopNumber, 8},
        {"no end", Code().Cell(A1).Int(1).Op(kOpAdd), false, kPopErr, 0},
        {"operator without operands", Code().Int(1).Op(kOpAdd).End(), false, kPopErr, 0},
        {"two results", Code().Int(1).Cell(A1).End(), false, kPopErr, 0},
        {"truncated cell operand", truncatedCell, false, kPopErr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        Left hw = EvalOn(kNumEngineProcessor, c.code);
        Left sw = EvalOn(kNumEngineSoftware, c.code);
        ExpectSame(hw, sw);

        // the number-only entry: the quick road or nothing at all
        uint8_t real[10] = {};
        EXPECT_EQ(FormulaEvalNumber(c.code.data(), c.code.size(), real), c.plain);
        EXPECT_EQ(ValDepth(), 0);
        if (c.plain) {
            X80 x = X80FromBytes(real);
            EXPECT_EQ(x.m, hw.bits.m);
            EXPECT_EQ(x.se, hw.bits.se);
        }

        FormulaEval(c.code.data(), c.code.size());
        uint8_t buf[10];
        char* text = nullptr;
        ValPayload ref = 0;
        EXPECT_EQ(ValPopResult(buf, &text, &ref), c.kind);
        if (text) StrPoolFree(text);
        if (c.kind == kPopNumber) {
            EXPECT_EQ(X80ToLd(X80FromBytes(buf)), c.value);
        }
    }
    // the software engine never takes the quick road
    NumEngineSelect(kNumEngineSoftware);
    uint8_t real[10];
    Code plain = Code().Cell(A1).Int(2).Op(kOpMul).End();
    EXPECT_FALSE(FormulaEvalNumber(plain.data(), plain.size(), real));
    NumEngineSelect(kNumEngineProcessor);
}

TEST_F(EvalPlainTest, CachedResultOfTheLastFormula) {
    uint8_t v[10];
    X80ToBytes(X80FromLd(42.0L), v);
    EvalResultCacheSet(B1, v);  // B1 holds 7 in the store; the cache is newer
    Code code = Code().Cell(B1).Int(1).Op(kOpAdd).End();
    Left hw = EvalOn(kNumEngineProcessor, code);
    ExpectSame(hw, EvalOn(kNumEngineSoftware, code));
    EXPECT_EQ(X80ToLd(hw.bits), 43);
    // a cached pattern that is no plain number goes the general way
    X80ToBytes(X80Make(false, 0x7FFF, 1ull << 63), v);  // infinity
    EvalResultCacheSet(B1, v);
    ExpectSame(EvalOn(kNumEngineProcessor, code), EvalOn(kNumEngineSoftware, code));
}

TEST_F(EvalPlainTest, ValuesAlreadyOnTheStackLimitTheDepth) {
    // 32 values wait for their operators: with more than 68 values already
    // on the stack the general evaluation runs out of room and gives ERR,
    // and the quick road must do the same.
    Code deep;
    for (int i = 0; i < 32; ++i) deep.Cell(A1);
    for (int i = 0; i < 31; ++i) deep.Op(kOpAdd);
    deep.End();
    for (int before : {0, 67, 68, 69, 80, 99}) {
        SCOPED_TRACE(before);
        Left hw = EvalOn(kNumEngineProcessor, deep, before);
        ExpectSame(hw, EvalOn(kNumEngineSoftware, deep, before));
        EXPECT_EQ(hw.depth, before + 1);
        EXPECT_EQ(hw.rawTag, before + 32 > kValStackMax ? kTagErr : kTagNumber);
    }
    // the number-only entry leaves such code to the general evaluation
    for (int i = 0; i < 69; ++i) ValPushInt(1);
    uint8_t real[10];
    EXPECT_FALSE(FormulaEvalNumber(deep.data(), deep.size(), real));
    EXPECT_EQ(ValDepth(), 69);
}

}  // namespace
