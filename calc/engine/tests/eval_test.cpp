// The evaluator on hand-built byte code, and the @function dispatch.
#include <gtest/gtest.h>

#include "calc/engine/tests/fakecells.h"

namespace {

// AddrMake takes the column before the row, both counted from 0: A2 is (0, 1) and B1 is (1, 0).
const CellAddr A1 = AddrMake(0, 0, 0);
const CellAddr A2 = AddrMake(0, 1, 0);
const CellAddr B1 = AddrMake(1, 0, 0);
const CellAddr B2 = AddrMake(1, 1, 0);

// Tests share one FakeCells instance and the engine's global state. Those that change g_evalHooks,
// FnDispatchTable or the database record row put them back themselves.
class EvalTest : public ::testing::Test {
protected:
    void SetUp() override {
        FakeCells::Get().Install();
        ASSERT_EQ(CalcEngineInit(false), kErrOk);
        EvalResultCacheClear();
    }
    // Drops whatever is left on the value stack, also when an ASSERT cut the test short.
    void TearDown() override { ValStackReset(0); }
    FakeCells& cells = FakeCells::Get();
};

// Check looks at value for kPopNumber and at text when it is not null, so the other fields of a
// row are mere fillers.
struct Expect {
    uint8_t kind;
    long double value;
    const char* text;
};
// Compares one popped result with the expectation. The depth test applies to failures as well:
// code that gives ERR must not leave operands behind. Numbers are compared exactly, so an expected
// value has to match the engine's result to the last bit.
void Check(const EvalResult& r, const Expect& e) {
    EXPECT_EQ(r.kind, e.kind);
    if (e.kind == kPopNumber) {
        EXPECT_EQ(r.value, e.value);
    }
    if (e.text) {
        EXPECT_EQ(r.text, e.text);
    }
    EXPECT_EQ(ValDepth(), 0);
}
const Expect Num(long double v) { return Expect{kPopNumber, v, nullptr}; }
const Expect Text(const char* t) { return Expect{kPopText, 0, t}; }
const Expect kErr{kPopErr, 0, nullptr};
const Expect kNa{kPopNa, 0, nullptr};

// The rows hold postfix code; the formula text serves the failure messages alone. 7-2-1 becomes 7
// 2 - 1 - and gives 4, and -2^2 applies the power before the negation and gives -4.
TEST_F(EvalTest, OperatorsAsCompiled) {
    cells.SetPacked(A1, 10);  // 5
    cells.SetLabel(A2, "'label");
    cells.SetSpecial(B1, kSpecialNa);
    struct Case {
        const char* formula;
        Code code;
        Expect expect;
    };
    // ERR wins over NA on either side: in NA+1/0 the division yields ERR, which then meets NA. A
    // label or an empty cell counts as 0 in arithmetic, but joining text with a number or an empty
    // cell is ERR. A one-cell range reads as that cell, 5 for A1, while a two-cell range has no
    // single value.
    const Case cases[] = {
        {"+A1*2+1", Code().Cell(A1).Int(2).Op(kOpMul).Int(1).Op(kOpAdd).End(), Num(11)},
        {"1+2*3", Code().Int(1).Int(2).Int(3).Op(kOpMul).Op(kOpAdd).End(), Num(7)},
        {"(1+2)*3", Code().Int(1).Int(2).Op(kOpAdd).Op(kOpParen).Int(3).Op(kOpMul).End(), Num(9)},
        {"-2^2", Code().Int(2).Int(2).Op(kOpPow).Op(kOpNeg).End(), Num(-4)},
        {"+-+3", Code().Int(3).Op(kOpUPlus).Op(kOpNeg).End(), Num(-3)},
        {"7-2-1", Code().Int(7).Int(2).Op(kOpSub).Int(1).Op(kOpSub).End(), Num(4)},
        {"8/4/2", Code().Int(8).Int(4).Op(kOpDiv).Int(2).Op(kOpDiv).End(), Num(1)},
        {"1.5 real", Code().Num(1.5L).End(), Num(1.5L)},
        {"#NOT#0", Code().Int(0).Op(kOpNot).End(), Num(1)},
        {"1#AND#0#OR#1", Code().Int(1).Int(0).Op(kOpAnd).Int(1).Op(kOpOr).End(), Num(1)},
        {"3>2", Code().Int(3).Int(2).Op(kOpGt).End(), Num(1)},
        {"3<=2", Code().Int(3).Int(2).Op(kOpLe).End(), Num(0)},
        {"2<>2", Code().Int(2).Int(2).Op(kOpNe).End(), Num(0)},
        {"label=0", Code().Cell(A2).Int(0).Op(kOpEq).End(), Num(1)},
        {"\"abc\"<\"abd\"", Code().Str("abc").Str("abd").Op(kOpLt).End(), Num(1)},
        {"label+1", Code().Cell(A2).Int(1).Op(kOpAdd).End(), Num(1)},
        {"empty*3", Code().Cell(B2).Int(3).Op(kOpMul).End(), Num(0)},
        {"1/0", Code().Int(1).Int(0).Op(kOpDiv).End(), kErr},
        {"NA+1", Code().Cell(B1).Int(1).Op(kOpAdd).End(), kNa},
        {"NA+1/0", Code().Cell(B1).Int(1).Int(0).Op(kOpDiv).Op(kOpAdd).End(), kErr},
        {"1/0+NA", Code().Int(1).Int(0).Op(kOpDiv).Cell(B1).Op(kOpAdd).End(), kErr},
        {"NA=1", Code().Cell(B1).Int(1).Op(kOpEq).End(), kNa},
        {"\"ab\"&\"cd\"", Code().Str("ab").Str("cd").Op(kOpConcat).End(), Text("abcd")},
        {"label&\"!\"", Code().Cell(A2).Str("!").Op(kOpConcat).End(), Text("label!")},
        {"\"a\"&1", Code().Str("a").Int(1).Op(kOpConcat).End(), kErr},
        {"\"a\"&empty", Code().Str("a").Cell(B2).Op(kOpConcat).End(), kErr},
        {"\"a\"&NA", Code().Str("a").Cell(B1).Op(kOpConcat).End(), kNa},
        {"error reference", Code().Op4(kOpErrRef, A1).End(), kErr},
        {"invalid range", Code().Op4(kOpInvalidRef, 0).End(), kErr},
        {"one-cell range", Code().Range(cells.Node(A1, A1)).End(), Num(5)},
        {"two-cell range", Code().Range(cells.Node(A1, A2)).End(), kErr},
        {"range that does not resolve", Code().Range(cells.BadNode()).End(), kErr},
        {"one-cell range + 1", Code().Range(cells.Node(A1, A1)).Int(1).Op(kOpAdd).End(), Num(6)},
        {"note after the end", Code().Int(4).End().Str("note"), Num(4)},
        {"IF byte inside an operand", Code().Str(";").Str("x").Op(kOpConcat).End(), Text(";x")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        Check(EvalCode(c.code), c.expect);
    }
}

TEST_F(EvalTest, OperandsFromOutsideTheFormula) {
    cells.SetPacked(A1, 10);
    // Packed 10 and 14 read back as 5 and 7, so the results below show which of the two cells was
    // reached.
    cells.SetPacked(A2, 14);
    // opcode 12: a record whose byte 8 is a value type, the value from byte 9
    std::string rec(9, '\0');
    rec[8] = 1;
    uint8_t real[10];
    X80ToBytes(X80FromLd(2.5L), real);
    rec.append(reinterpret_cast<char*>(real), 10);
    uint32_t recFar = cells.Text(rec);
    Check(EvalCode(Code().Op4(kOpTypedRef, recFar).End()), Num(2.5L));
    // add-in call without an add-in host: its arguments go, ERR comes
    Code addin = Code().Int(1).Int(2);
    for (uint8_t b : {uint8_t{122}, uint8_t{2}, uint8_t{3}, uint8_t{0}, uint8_t{7}, uint8_t{0}, uint8_t{9}}) addin.bytes().push_back(b);
    addin.End();
    // Check also wants an empty stack, so the two pushed arguments must be gone and not just lie
    // under the ERR.
    Check(EvalCode(addin), kErr);
    // database operands: the field cell of the current record, and a range
    // moved down by the record row - 1
    Check(EvalCode(Code().Op4(kOpDbField, 0).End()), kErr);
    // Without a hook the same operand gave ERR just above; with this one it names A2 and gives 7.
    g_evalHooks.dbFieldCell = [](const uint8_t*, CellAddr* cell) {
        *cell = A2;
        return true;
    };
    g_evalHooks.dbRange = [](const uint8_t*, RangeRecord* r) {
        *r = RangeMake(A1, A1);
        return true;
    };
    Check(EvalCode(Code().Op4(kOpDbField, 0).End()), Num(7));
    // Row 2 moves the hook's A1..A1 down by 2 - 1 = 1 row to A2, hence 7. Row 1 below moves it by
    // nothing, so A1 gives 5 and the sum is 6.
    EvalSetDbRecordRow(2);
    Check(EvalCode(Code().Op4(kOpDbRange, 0).End()), Num(7));
    EvalSetDbRecordRow(1);
    Check(EvalCode(Code().Op4(kOpDbRange, 0).Int(1).Op(kOpAdd).End()), Num(6));
    // The hooks are global; emptying them keeps the lambdas above out of later tests.
    g_evalHooks = EvalHooks{};
    // opcodes 217 and 219
    Check(EvalCode(Code().Str("a").Str("a").Op(kOpDbEqual).End()), Num(1));
    Check(EvalCode(Code().Str("a").Str("b").Op(kOpDbDiffer).End()), Num(1));
    // Text against a number gives 0 here, where two unequal texts gave 1.
    Check(EvalCode(Code().Str("a").Int(1).Op(kOpDbDiffer).End()), Num(0));
}

// Holds both sides of the limit: 300 + 212 = 512 characters give ERR, 300 + 211 = 511 still give
// text.
TEST_F(EvalTest, ConcatenationLimit) {
    std::string s300(300, 'x');
    Check(EvalCode(Code().Str(s300).Str(std::string(212, 'y')).Op(kOpConcat).End()), kErr);
    EvalResult r = EvalCode(Code().Str(s300).Str(std::string(211, 'y')).Op(kOpConcat).End());
    EXPECT_EQ(r.kind, kPopText);
    EXPECT_EQ(r.text.size(), 511u);
}

// Counts how often the volatile no-argument function runs.
int g_calls = 0;
// Takes the place of opcode 53's handler: it removes its n arguments and leaves one value. 7 is
// not an operand in the rows of the IF test, so a result of 7 shows that this function supplied
// it.
void CountingFn(int n) {
    ValDropN(n);
    ++g_calls;
    ValPushInt(7);
}

TEST_F(EvalTest, IfEvaluatesOnlyTheChosenBranch) {
    // The rows call opcode 53 without arguments, so its entry must ask for none and take no count
    // byte. If not, the test stops before the handler is swapped.
    ASSERT_EQ(FnArgSpecOf(53) & (kArgCountMask | kArgCountByte), 0);
    FnHandler saved = FnDispatchTable[FnEntryOfOpcode(53)];
    FnDispatchTable[FnEntryOfOpcode(53)] = CountingFn;
    struct Case {
        const char* formula;
        Code code;
        Expect expect;
        int calls;
    };
    // The call count shows what the result alone cannot: a branch not chosen must not run. A
    // condition of 1/0 is itself the result and neither branch runs; a string condition picks the
    // third argument. In the nested row the inner IF gives 4, the outer one passes it on, and
    // adding 1 makes 5 with no call.
    const Case cases[] = {
        {"IF(1,2,1/0)", Code().Int(1).Int(2).Int(1).Int(0).Op(kOpDiv).Fn(kOpIf, 3).End(), Num(2), 0},
        {"IF(1,2,f)", Code().Int(1).Int(2).Fn(53, 0).Fn(kOpIf, 3).End(), Num(2), 0},
        {"IF(0,3,f)", Code().Int(0).Int(3).Fn(53, 0).Fn(kOpIf, 3).End(), Num(7), 1},
        {"IF(1/0,f,f)", Code().Int(1).Int(0).Op(kOpDiv).Fn(53, 0).Fn(53, 0).Fn(kOpIf, 3).End(), kErr, 0},
        {"IF(\"s\",f,3)", Code().Str("s").Fn(53, 0).Int(3).Fn(kOpIf, 3).End(), Num(3), 0},
        {"IF(1,IF(0,f,4),f)+1",
         Code().Int(1).Int(0).Fn(53, 0).Int(4).Fn(kOpIf, 3).Fn(53, 0).Fn(kOpIf, 3).Int(1).Op(kOpAdd).End(), Num(5), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        g_calls = 0;
        Check(EvalCode(c.code), c.expect);
        EXPECT_EQ(g_calls, c.calls);
    }
    // The table is global, and the random number test needs the real opcode 53. From the swap to
    // this line there are EXPECTs but no ASSERT, so a failing row does not skip the restore.
    FnDispatchTable[FnEntryOfOpcode(53)] = saved;
}

TEST_F(EvalTest, CachedResultIsUsedWithoutLookUp) {
    cells.SetPacked(A1, 10);
    uint8_t v[10];
    X80ToBytes(X80FromLd(42.0L), v);
    EvalResultCacheSet(A1, v);
    // A1 holds 5 in the store, so 42 must come from the cache. Once that is cleared, the same code
    // reads 5.
    Check(EvalCode(Code().Cell(A1).End()), Num(42));
    EvalResultCacheClear();
    Check(EvalCode(Code().Cell(A1).End()), Num(5));
    // relative markers in the row word are not part of the address
    Check(EvalCode(Code().Cell(AddrWithRelFlags(A1, 7)).End()), Num(5));
}

TEST_F(EvalTest, DirectCallRunsOnValuesAlreadyPushed) {
    ValPushInt(2);
    ValPushInt(3);
    ValPushInt(4);
    // The code pushes no operands of its own. Opcode 80 with a count of 3 takes the 2, 3 and 4
    // that lay on the stack before FormulaEval began and leaves their sum, 9.
    Code c = Code().Fn(80, 3).End();
    FormulaEval(c.data(), c.size());
    ASSERT_EQ(ValDepth(), 1);
    EXPECT_EQ(ValPopLongDouble(), 9);
}

TEST_F(EvalTest, MalformedOrOversizedCodeGivesErr) {
    struct Case {
        const char* name;
        Code code;
    };
    Code pendingOverflow;
    for (int i = 0; i < 101; ++i) pendingOverflow.Int(1);
    for (int i = 0; i < 100; ++i) pendingOverflow.Op(kOpAdd);
    pendingOverflow.End();
    Code stepOverflow;  // an IF whose branch needs more steps than the step area holds
    stepOverflow.Int(1).Int(0);
    // The branch adds 700 times, which is 1400 steps, yet holds few values at once. So the step
    // area runs out and not the stack.
    for (int i = 0; i < 700; ++i) stepOverflow.Int(1).Op(kOpAdd);
    stepOverflow.Int(0).Fn(kOpIf, 3).End();
    Code deepStack;  // 60 pending operands fit the list but not beside 50 values
    for (int i = 0; i < 60; ++i) deepStack.Int(1);
    for (int i = 0; i < 59; ++i) deepStack.Op(kOpAdd);
    deepStack.End();
    Code truncated = Code().Int(1);
    truncated.bytes().push_back(kOpNumber);
    truncated.bytes().push_back(1);
    Code unterminated;
    unterminated.bytes().push_back(kOpString);
    unterminated.bytes().push_back('a');
    const Case cases[] = {
        {"no end", Code().Int(1)},
        {"operator without operands", Code().Op(kOpAdd).End()},
        {"two results", Code().Int(1).Int(2).End()},
        {"empty", Code().End()},
        {"pending list overflow", pendingOverflow},
        {"step area overflow", stepOverflow},
        {"truncated real", truncated},
        {"string without end", unterminated},
        {"unknown opcode", Code().Op(13).End()},
        {"IF without operands", Code().Int(1).Fn(kOpIf, 3).End()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Check(EvalCode(c.code), kErr);
    }
    // values of an outer evaluation stay untouched when an inner one fails
    for (int i = 0; i < 50; ++i) ValPushInt(static_cast<int16_t>(i));
    // The operators are balanced, so the code is well formed. On top of 50 values it asks for room
    // for 110, and it must fail without writing over those 50.
    FormulaEval(deepStack.data(), deepStack.size());
    EXPECT_EQ(ValDepth(), 51);
    EXPECT_EQ(ValTopTag(), kTagErr);
    // Index 0 is the ERR, so index 1 is the last value pushed before the call, 49.
    EXPECT_EQ(ValNumberAt(1), 49);
    EXPECT_FALSE(ValFault());
}

// ---- dispatch ----

TEST_F(EvalTest, ExtendedCallScreening) {
    cells.SetSpecial(A1, kSpecialErr);
    struct Case {
        const char* name;
        Code code;
        Expect expect;
    };
    // 281 takes ERR as an ordinary argument and answers 0, while 288 lets it through as the
    // result. 292 gives a remainder with the divisor's sign: -7 mod 3 is -7 + 9 = 2, and 7 mod -3
    // is 7 - 9 = -2.
    const Case cases[] = {
        {"number 166", Code().Int(1).Ext(166, 1).End(), kNa},
        {"number 293", Code().Int(1).Ext(293, 1).End(), kNa},
        {"number 100", Code().Int(1).Ext(100, 1).End(), kNa},
        {"281 of ERR", Code().Cell(A1).Ext(281, 1).End(), Num(0)},
        {"281 of blank", Code().Cell(B2).Ext(281, 1).End(), Num(1)},
        {"288 of ERR", Code().Cell(A1).Ext(288, 1).End(), kErr},
        {"250 through the extended call", Code().Num(-0.5L).Ext(250, 1).End(), Num(-1)},
        {"292: -7 mod 3", Code().Int(-7).Int(3).Ext(292, 2).End(), Num(2)},
        {"292: 7 mod -3", Code().Int(7).Int(-3).Ext(292, 2).End(), Num(-2)},
        {"292: 6 mod 3", Code().Int(6).Int(3).Ext(292, 2).End(), Num(0)},
        {"292 with three arguments", Code().Int(6).Int(3).Int(1).Ext(292, 3).End(), kErr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Check(EvalCode(c.code), c.expect);
    }
    // the function number itself ERR or NA: that is the result
    ValPushInt(1);
    ValPushErr();
    // The count of 2 covers the argument and the function number on top of it; one result replaces
    // both.
    FnCallByNumber(2);
    ASSERT_EQ(ValDepth(), 1);
    EXPECT_EQ(ValTopTag(), kTagErr);
    ValDrop();
    ValPushInt(1);
    ValPushNa();
    FnCallByNumber(2);
    EXPECT_EQ(ValTopTag(), kTagNa);
}

TEST_F(EvalTest, BasicFunctions) {
    cells.SetSpecial(A1, kSpecialNa);
    cells.SetLabel(A2, "'lbl");
    cells.SetPacked(B1, 2);
    struct Case {
        const char* name;
        Code code;
        Expect expect;
    };
    // @CHOOSE counts from 0 and drops a fraction: 1 and 1.9 both pick 20, and 3 is past the three
    // choices. @INT cuts toward zero, so -2.9 gives -2. @MOD takes the sign of its first argument,
    // so 7 and -3 give 1 where extended function 292 gives -2. @ROUND takes the tie 1250 up to
    // 1300, not to the even 1200.
    const Case cases[] = {
        {"@NA", Code().Fn(31, 0).End(), kNa},
        {"@ERR", Code().Fn(32, 0).End(), kErr},
        {"@ABS(-3)", Code().Int(-3).Fn(33, 1).End(), Num(3)},
        {"@INT(-2.9)", Code().Num(-2.9L).Fn(34, 1).End(), Num(-2)},
        {"@SQRT(-4)", Code().Int(-4).Fn(35, 1).End(), kErr},
        {"@LOG(1000)", Code().Int(1000).Fn(36, 1).End(), Num(3)},
        {"@MOD(7,-3)", Code().Int(7).Int(-3).Fn(47, 2).End(), Num(1)},
        {"@CHOOSE(1,10,20,30)", Code().Int(1).Int(10).Int(20).Int(30).Fn(48, 4).End(), Num(20)},
        {"@CHOOSE(3,10,20,30)", Code().Int(3).Int(10).Int(20).Int(30).Fn(48, 4).End(), kErr},
        {"@CHOOSE(1.9,10,20,30)", Code().Num(1.9L).Int(10).Int(20).Int(30).Fn(48, 4).End(), Num(20)},
        {"@CHOOSE(-1,10,20)", Code().Int(-1).Int(10).Int(20).Fn(48, 3).End(), kErr},
        {"@CHOOSE(NA,10,20)", Code().Cell(A1).Int(10).Int(20).Fn(48, 3).End(), kNa},
        {"@ISNA(two cells)", Code().Range(cells.Node(A1, A2)).Fn(49, 1).End(), Num(0)},
        {"@ISNA(NA cell)", Code().Range(cells.Node(A1, A1)).Fn(49, 1).End(), Num(1)},
        {"@ISERR(NA)", Code().Cell(A1).Fn(50, 1).End(), Num(0)},
        {"@ISNUMBER(blank)", Code().Cell(B2).Fn(68, 1).End(), Num(1)},
        {"@ISNUMBER(label)", Code().Cell(A2).Fn(68, 1).End(), Num(0)},
        {"@ISSTRING(label)", Code().Cell(A2).Fn(69, 1).End(), Num(1)},
        {"@FALSE", Code().Fn(51, 0).End(), Num(0)},
        {"@TRUE", Code().Fn(52, 0).End(), Num(1)},
        {"@ROUND(1250,-2)", Code().Int(1250).Int(-2).Fn(63, 2).End(), Num(1300)},
        {"@ROUND(1,101)", Code().Int(1).Int(101).Fn(63, 2).End(), kErr},
        {"@PI", Code().Fn(38, 0).End(), Num(X80ToLd(kX80Pi))},
        {"@ATAN2(0,0)", Code().Int(0).Int(0).Fn(42, 2).End(), kErr},
        {"@LENGTH(\"abc\")", Code().Str("abc").Fn(70, 1).End(), Num(3)},
        {"opcode 114", Code().Fn(114, 0).End(), kErr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Check(EvalCode(c.code), c.expect);
    }
}

TEST_F(EvalTest, RandomNumbersStayInsideTheOpenInterval) {
    // 1 and 0x7FFFFFFE are the lowest and highest states below the modulus 2147483647. 127773 is
    // that modulus divided by the multiplier 16807, rounded down.
    for (uint32_t seed : {1u, 2u, 0x7FFFFFFEu, 127773u, 16807u}) {
        FnRandomSeed(seed);
        for (int i = 0; i < 200; ++i) {
            EvalResult r = EvalCode(Code().Fn(53, 0).End());
            ASSERT_EQ(r.kind, kPopNumber);
            EXPECT_GT(r.value, 0);
            EXPECT_LT(r.value, 1);
        }
    }
    FnRandomSeed(1);
    // From seed 1 the first state is 1 * 16807, and the result is that state divided by the
    // modulus.
    EXPECT_EQ(EvalCode(Code().Fn(53, 0).End()).value, 16807.0L / 2147483647.0L);
}

TEST_F(EvalTest, ScreeningLetsErrWinOverNa) {
    struct Case {
        void (*under)();
        void (*top)();
        uint8_t result;
    };
    // The function in under is called first, so its value lies deeper. The first two rows swap ERR
    // and NA to show that position does not matter; the last has an invalid reference count as
    // ERR.
    const Case cases[] = {
        {ValPushNa, ValPushErr, kTagErr},
        {ValPushErr, ValPushNa, kTagErr},
        {ValPushNa, ValPushNa, kTagNa},
        {ValPushNa, [] { ValPushRef(kValRefInvalid); }, kTagErr},
    };
    for (const auto& c : cases) {
        c.under();
        c.top();
        // A return of 0 goes with both arguments being replaced by the one value that is the
        // result.
        EXPECT_EQ(FnArgsScreen(2, kMaskValue), 0);
        EXPECT_EQ(ValDepth(), 1);
        EXPECT_EQ(ValTopTag(), c.result);
        ValDrop();
    }
    ValPushInt(1);
    ValPushNa();
    EXPECT_EQ(FnArgsScreenNoRefs(2), 0);
    EXPECT_EQ(ValTopTag(), kTagErr);
    ValDrop();
    ValPushNa();
    ValPushRef(kValRefInvalid);
    // FnArgsScreen turned this same pair, NA under an invalid reference, into ERR; this variant
    // answers NA.
    EXPECT_EQ(FnArgsScreenNoRefs(2), 0);
    EXPECT_EQ(ValTopTag(), kTagNa);
}

// Argument order and pass-through rules of the basic @functions and IF that
// a plausible slip would break.
TEST_F(EvalTest, ArgumentOrderAndPassThroughOfBasicFunctions) {
    cells.SetLabel(A1, "'abc");
    cells.SetPacked(A2, 4);  // 2
    cells.SetSpecial(B1, kSpecialNa);
    const long double pi = X80ToLd(kX80Pi);
    struct Case {
        const char* name;
        Code code;
        uint8_t kind;
        long double value;
        const char* text;
    };
    // With x and y exchanged, @ATAN2(1,0) would give pi/2 in place of 0. In the last row 291.6
    // rounds to 292, the remainder function, and -7.6 mod 3 is -7.6 + 9 = 1.4; cutting to 291
    // would miss it.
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
            // A tolerance replaces Check's exact comparison, because values such as -pi / 4 and
            // -7.6 + 9 may differ in their last bits depending on how they were computed.
            EXPECT_NEAR(static_cast<double>(r.value), static_cast<double>(c.value), 1e-15);
        }
        if (c.text) {
            EXPECT_EQ(r.text, c.text);
        }
        EXPECT_EQ(ValDepth(), 0);
    }
}

}  // namespace
