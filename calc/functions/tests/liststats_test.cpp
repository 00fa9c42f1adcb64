// List statistics and the database @functions over a small fixture of
// cells: the numbers-only walk past stored blanks, the order of errors of
// the sum of products, and what each database delivery sees.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calc/engine/tests/fakecells.h"
#include "calc/functions/liststats.h"

namespace {

// Column and row count from 0, so At(1, 2) is B3.
CellAddr At(int col, int row) { return AddrMake(static_cast<uint32_t>(col), static_cast<uint32_t>(row), 0); }

// The ranges mix numbers with a label, an empty cell, a stored blank, ERR and NA, because the list
// @functions differ mainly in how they treat those. DatabaseTest builds on the same cells.
class ListStatsTest : public ::testing::Test {
protected:
    void SetUp() override {
        FakeCells::Get().Install();
        ASSERT_EQ(CalcEngineInit(false), kErrOk);
        // column A: 1, a label, 2; column B: 4, 6 (B3 empty); C1 ERR; C2 NA
        cells.SetPacked(At(0, 0), 2);
        // This label separates the two families of @functions: the ordinary ones count it as 0,
        // the numbers-only ones pass over it.
        cells.SetLabel(At(0, 1), "'x");
        cells.SetPacked(At(0, 2), 4);
        cells.SetNumber(At(1, 0), 4);
        // B2 gets its 6 as the result of a formula, so sums over column B read both a stored
        // number and a formula's value.
        cells.SetFormulaNumber(At(1, 1), 6);
        cells.SetSpecial(At(2, 0), kSpecialErr);
        cells.SetSpecial(At(2, 1), kSpecialNa);
        colA = cells.Node(At(0, 0), At(0, 2));
        colB = cells.Node(At(1, 0), At(1, 2));
        // None of F1..F10 is stored, so this range delivers nothing at all, unlike column D, whose
        // middle cell is stored but has no value.
        empty = cells.Node(At(5, 0), At(5, 9));
        errCell = cells.Node(At(2, 0), At(2, 0));
        naCell = cells.Node(At(2, 1), At(2, 1));
        // One row of two cells, A1..B1. It has as many cells as A1..A2 but another shape, which
        // the sum of products must refuse.
        rowAB = cells.Node(At(0, 0), At(1, 0));
        // column D: 1, a stored cell without a value (a blank), 2
        cells.SetPacked(At(3, 0), 2);
        cells.SetRef(At(3, 1), 0x7FFF0000u);
        cells.SetPacked(At(3, 2), 4);
        withBlank = cells.Node(At(3, 0), At(3, 2));
    }
    void TearDown() override { ValStackReset(0); }
    FakeCells& cells = FakeCells::Get();
    uint32_t colA = 0, colB = 0, empty = 0, errCell = 0, naCell = 0, rowAB = 0, withBlank = 0;
};

// The value matters only when the kind is kPopNumber; for ERR and NA it is a filler that Check
// does not read.
struct Expect {
    uint8_t kind;
    long double value;
};
Expect Num(long double v) { return {kPopNumber, v}; }
const Expect kErr{kPopErr, 0};
const Expect kNa{kPopNa, 0};

// Compares kind first and value second, then requires an empty stack: an evaluation must consume
// all of its arguments, also when it ends in ERR or NA.
void Check(const EvalResult& r, const Expect& e) {
    EXPECT_EQ(r.kind, e.kind);
    if (e.kind == kPopNumber) {
        // EXPECT_NEAR works in double, hence the casts. From 8 upwards neighbouring doubles lie
        // further apart than 1e-15, so such results must round to exactly the same double.
        EXPECT_NEAR(static_cast<double>(r.value), static_cast<double>(e.value), 1e-15);
    }
    EXPECT_EQ(ValDepth(), 0);
}

TEST_F(ListStatsTest, ListFunctions) {
    struct Case {
        const char* name;
        Code code;
        Expect expect;
    };
    // The mean of 1, 4, 2, 4, 6, 7 is 24 / 6 = 4 and the squared deviations add up to 26. The
    // population variance is 26 / 6, and var * 6 / 5 turns it into the sample variance 26 / 5 =
    // 5.2.
    const long double var = (std::pow(1.0L - 4, 2) + std::pow(4.0L - 4, 2) + std::pow(2.0L - 4, 2) +
                             std::pow(4.0L - 4, 2) + std::pow(6.0L - 4, 2) + std::pow(7.0L - 4, 2)) /
                            6;
    // Opcodes 80 to 84, 87 and 88 count the label in A2 as 0, so the average of column A is 3 / 3
    // = 1; the numbers-only ones from 153 on see just 1 and 2 and give 1.5. The empty B3 is not
    // counted, which leaves 1, 0, 2, 4, 6 with mean 2.6 for the variance of both columns. ERR wins
    // over NA even when NA comes first. The sum of products is 1 * 4 + 0 * 6 + 2 * 0 = 4, with the
    // label and the empty cell as 0.
    const Case cases[] = {
        {"SUM(A1..A3)", Code().Range(colA).Fn(80, 1).End(), Num(3)},
        {"SUM(A1..A3,B1..B3,10)", Code().Range(colA).Range(colB).Int(10).Fn(80, 3).End(), Num(23)},
        {"AVG(A1..A3) counts the label", Code().Range(colA).Fn(81, 1).End(), Num(1)},
        {"numbers-only AVG(A1..A3)", Code().Range(colA).Fn(153, 1).End(), Num(1.5L)},
        {"COUNT(A1..A3)", Code().Range(colA).Fn(82, 1).End(), Num(3)},
        {"numbers-only COUNT(A1..A3)", Code().Range(colA).Fn(154, 1).End(), Num(2)},
        {"COUNT of a direct string", Code().Str("s").Int(1).Fn(82, 2).End(), Num(2)},
        {"numbers-only COUNT of a direct string", Code().Str("s").Int(1).Fn(154, 2).End(), Num(1)},
        {"COUNT(bad range)", Code().Range(cells.BadNode()).Fn(82, 1).End(), kErr},
        {"MIN(A1..A3) counts the label 0", Code().Range(colA).Fn(83, 1).End(), Num(0)},
        {"numbers-only MIN(A1..A3)", Code().Range(colA).Fn(156, 1).End(), Num(1)},
        {"MAX(A1..A3,B1..B3)", Code().Range(colA).Range(colB).Fn(84, 2).End(), Num(6)},
        {"MAX(empty range)", Code().Range(empty).Fn(84, 1).End(), kErr},
        {"MIN(-5,empty)", Code().Int(-5).Range(empty).Fn(83, 2).End(), Num(-5)},
        {"SUM with ERR cell", Code().Range(colA).Range(errCell).Fn(80, 2).End(), kErr},
        {"SUM with NA cell", Code().Range(colA).Range(naCell).Fn(80, 2).End(), kNa},
        {"SUM with NA then ERR", Code().Range(naCell).Range(errCell).Fn(80, 2).End(), kErr},
        {"MAX with NA", Code().Int(3).Range(naCell).Fn(84, 2).End(), kNa},
        {"VAR population of one value", Code().Int(5).Fn(87, 1).End(), Num(0)},
        {"VAR sample of one value", Code().Int(5).Fn(135, 1).End(), kErr},
        {"VAR population", Code().Int(1).Int(4).Int(2).Int(4).Int(6).Int(7).Fn(87, 6).End(), Num(var)},
        {"STD population", Code().Int(1).Int(4).Int(2).Int(4).Int(6).Int(7).Fn(88, 6).End(), Num(std::sqrt(var))},
        {"VAR sample", Code().Int(1).Int(4).Int(2).Int(4).Int(6).Int(7).Fn(135, 6).End(), Num(var * 6 / 5)},
        {"STD sample", Code().Int(1).Int(4).Int(2).Int(4).Int(6).Int(7).Fn(136, 6).End(),
         Num(std::sqrt(var * 6 / 5))},
        {"VAR of ranges (label counts 0)", Code().Range(colA).Range(colB).Fn(87, 2).End(),
         Num((std::pow(1 - 2.6L, 2) + std::pow(0 - 2.6L, 2) + std::pow(2 - 2.6L, 2) + std::pow(4 - 2.6L, 2) +
              std::pow(6 - 2.6L, 2)) /
             5)},
        {"numbers-only VAR population", Code().Range(colA).Fn(158, 1).End(), Num(0.25L)},
        {"numbers-only VAR sample", Code().Range(colA).Fn(160, 1).End(), Num(0.5L)},
        {"numbers-only STD population", Code().Range(colA).Fn(157, 1).End(), Num(0.5L)},
        {"numbers-only STD sample", Code().Range(colA).Fn(159, 1).End(), Num(std::sqrt(0.5L))},
        {"VAR with ERR", Code().Int(1).Range(errCell).Fn(87, 2).End(), kErr},
        {"non-negative sum", Code().Int(-3).Int(4).Int(0).Int(5).Ext(288, 4).End(), Num(9)},
        {"non-positive sum", Code().Int(-3).Int(4).Int(-1).Int(5).Ext(289, 4).End(), Num(-4)},
        {"SUMPRODUCT(A1..A3,B1..B3)", Code().Range(colA).Range(colB).Fn(125, 2).End(), Num(4)},
        {"SUMPRODUCT 2x1 with 1x2", Code().Range(cells.Node(At(0, 0), At(0, 1))).Range(rowAB).Fn(125, 2).End(),
         kErr},
        {"SUMPRODUCT of a value", Code().Range(colA).Int(3).Fn(125, 2).End(), kErr},
        {"SUMPRODUCT NA value only", Code().Range(colA).Fn(31, 0).Fn(125, 2).End(), kNa},
    };
    for (const auto& c : cases) {
        // Names the case in the failure message, since all cases fail at the same lines of Check.
        SCOPED_TRACE(c.name);
        Check(EvalCode(c.code), c.expect);
    }
}

TEST_F(ListStatsTest, NinetySevenArgumentsToVarianceGiveErr) {
    // the compiler keeps formulas below 50 pending operands; a direct call
    // reaches the limit all the same
    for (int i = 0; i < 97; ++i) ValPushInt(static_cast<int16_t>(i % 5));
    // This code holds the call alone, because its 97 operands are already on the stack.
    // FormulaEval leaves the result there, so the depth must be 1 afterwards and not 0.
    Code direct = Code().Fn(87, 97).End();
    FormulaEval(direct.data(), direct.size());
    ASSERT_EQ(ValDepth(), 1);
    EXPECT_EQ(ValTopTag(), kTagErr);
    // Removes the ERR before the next round; otherwise the 96 operands would lie on top of it and
    // the final depth would be 2.
    ValDrop();
    // One operand fewer is still accepted. The values are 48 zeros and 48 ones with mean 0.5, so
    // the variance is exactly 0.25 and can be compared without a tolerance.
    for (int i = 0; i < 96; ++i) ValPushInt(static_cast<int16_t>(i % 2));
    Code direct96 = Code().Fn(87, 96).End();
    FormulaEval(direct96.data(), direct96.size());
    ASSERT_EQ(ValDepth(), 1);
    EXPECT_EQ(ValPopLongDouble(), 0.25L);
}

TEST_F(ListStatsTest, NumbersOnlyWalkSkipsStoredBlanks) {
    // D1..D3 hold 1, a blank and 2. A blank taken as 0 would show in every row: count 3, average 1
    // and minimum 0 instead of 2, 1.5 and 1. The expected values are exact in binary, which allows
    // EXPECT_EQ below.
    const struct {
        const char* name;
        uint8_t op;
        long double expect;
    } cases[] = {
        {"count", 154, 2}, {"average", 153, 1.5L}, {"minimum", 156, 1}, {"population variance", 158, 0.25L},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EvalResult r = EvalCode(Code().Range(withBlank).Fn(c.op, 1).End());
        EXPECT_EQ(r.kind, kPopNumber);
        EXPECT_EQ(r.value, c.expect);
        EXPECT_EQ(ValDepth(), 0);
    }
}

// NA wins only when nothing else is wrong: a range that does not resolve
// beside an NA argument gives ERR.
TEST_F(ListStatsTest, SumProductErrorOrder) {
    // The first two rows swap the arguments to show that position does not decide. The third has a
    // range that resolves, so the NA beside it is free to come through.
    const struct {
        const char* name;
        Code code;
        uint8_t kind;
    } cases[] = {
        {"bad range and NA", Code().Range(cells.BadNode()).Fn(31, 0).Fn(125, 2).End(), kPopErr},
        {"NA and bad range", Code().Fn(31, 0).Range(cells.BadNode()).Fn(125, 2).End(), kPopErr},
        {"good range and NA", Code().Range(withBlank).Fn(31, 0).Fn(125, 2).End(), kPopNa},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EvalResult r = EvalCode(c.code);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(ValDepth(), 0);
    }
}

// The first count of the collecting @functions: numbers only, ERR and NA
// remembered (ERR wins), the arguments left in place.
TEST_F(ListStatsTest, CountingNumbersRemembersErrAndNa) {
    // Each name stands for one push in the switch below, so that a case can list its arguments in
    // order. A new name needs its own push there, or the depth check fails.
    enum Arg { kBlankRange, kErrRange, kNaRange, kBadRange, kFive, kText };
    // Status 0 means neither ERR nor NA was met, 1 means NA only, and 3 means ERR, whether or not
    // NA was met too. Counting goes on after an error: ERR, 5, NA still counts the 5 and ends with
    // 1 and status 3. A direct text adds nothing to the count.
    const struct {
        const char* name;
        std::vector<Arg> args;
        uint32_t count;
        uint8_t status;
    } cases[] = {
        {"range with a blank", {kBlankRange}, 2, 0},
        {"direct number and text", {kBlankRange, kFive, kText}, 3, 0},
        {"NA only", {kBlankRange, kNaRange}, 2, 1},
        {"NA then ERR", {kNaRange, kErrRange}, 0, 3},
        {"ERR then NA", {kErrRange, kFive, kNaRange}, 1, 3},
        {"range that does not resolve", {kBadRange, kFive}, 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Pushing in list order leaves the last argument on top, as a real call would.
        for (Arg a : c.args) {
            switch (a) {
                case kBlankRange: ValPushRangeOfNode(withBlank); break;
                case kErrRange: ValPushRangeOfNode(errCell); break;
                case kNaRange: ValPushRangeOfNode(naCell); break;
                case kBadRange: ValPushRangeOfNode(cells.BadNode()); break;
                case kFive: ValPushInt(5); break;
                case kText: ValPushString("x"); break;
            }
        }
        const int n = static_cast<int>(c.args.size());
        // No case expects 0xFF, so the test also fails if the function leaves the status unwritten
        // when there is nothing to report.
        uint8_t status = 0xFF;
        EXPECT_EQ(ListCountNumbers(n, &status), c.count);
        EXPECT_EQ(status, c.status);
        // The arguments must still be there after the count, because a collecting @function has to
        // walk them a second time to fetch the numbers.
        EXPECT_EQ(ValDepth(), n);
        // Since the count keeps its arguments, they are dropped here; otherwise the next case
        // would find them beneath its own and fail the depth check.
        ValStackReset(0);
    }
}

// The sum of products takes as many ranges as a call can hold.
TEST_F(ListStatsTest, SumProductOfManyRanges) {
    // The packed form holds twice the value here, as in SetUp, where 2 stands for 1.
    cells.SetPacked(At(4, 0), 4);  // 2
    cells.SetPacked(At(4, 1), 2);  // 1
    const uint32_t pair = cells.Node(At(4, 0), At(4, 1));
    // All three counts stay below the 50 pending operands at which the compiler stops, so the
    // calls can go through EvalCode.
    for (int ranges : {2, 33, 40}) {
        SCOPED_TRACE(ranges);
        Code call;
        for (int i = 0; i < ranges; ++i) call.Range(pair);
        EvalResult r = EvalCode(call.Fn(125, static_cast<uint8_t>(ranges)).End());
        EXPECT_EQ(r.kind, kPopNumber);
        // With the same pair in every range the sum is 2^n + 1^n, for example 5 for two ranges.
        // Even 2^40 + 1 is exact in a long double, so a single lost or doubled range shows up.
        EXPECT_EQ(r.value, std::ldexp(1.0L, ranges) + 1);
        EXPECT_EQ(ValDepth(), 0);
    }
}

// A query engine stand-in: the matching records' field values.
struct FakeQuery {
    // Numbers are delivered before strings, whatever order a case has in mind, since the two lists
    // are kept apart.
    std::vector<long double> values;
    std::vector<std::string> strings;
    // Makes the argument check answer ERR, as for a call whose arguments the query engine refuses.
    bool bad = false;
    static FakeQuery& Get() {
        // The hook lambdas capture nothing and find their records through this one instance. It
        // outlives each test, so DatabaseTest::SetUp replaces its contents.
        static FakeQuery q;
        return q;
    }
};

class DatabaseTest : public ListStatsTest {
protected:
    void SetUp() override {
        // The base fixture goes first, because Db needs the nodes it creates for columns A and B.
        ListStatsTest::SetUp();
        FakeQuery::Get() = FakeQuery{};
        g_evalHooks = EvalHooks{};
        g_evalHooks.dbArgsCheck = [](int, int) -> uint8_t { return FakeQuery::Get().bad ? kTagErr : kTagRef; };
        // For each record the value is pushed first and step is called second, since the step
        // takes the running value from the top of the stack. The ctx pointer belongs to the caller
        // and is passed on untouched. The return value is the number of records delivered.
        g_evalHooks.dbDeliver = [](int, void (*step)(void*), void* ctx) -> int {
            auto& q = FakeQuery::Get();
            for (long double v : q.values) {
                ValPushLongDouble(v);
                step(ctx);
            }
            for (const auto& s : q.strings) {
                ValPushString(s.c_str());
                step(ctx);
            }
            return static_cast<int>(q.values.size() + q.strings.size());
        };
    }
    void TearDown() override {
        // Hooks are global and are cleared here, so that tests of the plain ListStatsTest fixture
        // do not find a query engine.
        g_evalHooks = EvalHooks{};
        ListStatsTest::TearDown();
    }
    Code Db(uint8_t op) { return Code().Range(colA).Int(1).Range(colB).Fn(op, 3).End(); }
};

TEST_F(DatabaseTest, DatabaseFunctions) {
    struct Case {
        const char* name;
        std::vector<long double> values;
        std::vector<std::string> strings;
        uint8_t op;
        Expect expect;
    };
    // For 1, 2, 3 the squared deviations add up to 2, giving 2 / 3 for the population and 2 / 2 =
    // 1 for the sample. DCOUNT includes the string. An average or a maximum of no records is ERR,
    // a sample variance needs at least two, and DGET accepts exactly one.
    const Case cases[] = {
        {"DSUM", {1, 2, 3}, {}, 91, Num(6)},
        {"DAVG", {1, 2, 3}, {}, 92, Num(2)},
        {"DAVG of nothing", {}, {}, 92, kErr},
        {"DCOUNT", {1, 2, 3}, {"s"}, 93, Num(4)},
        {"DMIN", {5, 2, 3}, {}, 94, Num(2)},
        {"DMAX", {5, 2, 3}, {}, 95, Num(5)},
        {"DMAX of nothing", {}, {}, 95, kErr},
        {"DVAR", {1, 2, 3}, {}, 96, Num(2.0L / 3)},
        {"DSTD", {1, 2, 3}, {}, 97, Num(std::sqrt(2.0L / 3))},
        {"DVARS", {1, 2, 3}, {}, 133, Num(1)},
        {"DSTDS", {1, 2, 3}, {}, 134, Num(1)},
        {"DVARS of one", {4}, {}, 133, kErr},
        {"DGET of one", {4}, {}, 127, Num(4)},
        {"DGET of two", {4, 5}, {}, 127, kErr},
        {"DGET of none", {}, {}, 127, kErr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The records must be in place before the evaluation, because the hook reads them only
        // when the @function asks for delivery.
        FakeQuery::Get().values = c.values;
        FakeQuery::Get().strings = c.strings;
        Check(EvalCode(Db(c.op)), c.expect);
    }
    // Refused arguments must end in ERR with all three of them removed from the stack, which Check
    // verifies.
    FakeQuery::Get().bad = true;
    Check(EvalCode(Db(91)), kErr);
}

TEST_F(DatabaseTest, CountOfNonStrings) {
    FakeQuery::Get().values = {1, 2};
    FakeQuery::Get().strings = {"a", "b", "c"};
    // Five records are delivered and the three strings are left out, so the answer is 2. The
    // criteria range may be missing, but a number in its place or a fourth argument gives ERR.
    Check(EvalCode(Code().Range(colA).Int(1).Range(colB).Ext(243, 3).End()), Num(2));
    Check(EvalCode(Code().Range(colA).Int(1).Ext(243, 2).End()), Num(2));
    Check(EvalCode(Code().Range(colA).Int(1).Int(3).Ext(243, 3).End()), kErr);
    Check(EvalCode(Code().Range(colA).Int(1).Range(colB).Int(0).Ext(243, 4).End()), kErr);
}

TEST_F(DatabaseTest, NoQueryEngineGivesErr) {
    // Takes away the hooks that SetUp installed. Without them even a count has to answer ERR and
    // still clear its arguments.
    g_evalHooks = EvalHooks{};
    Check(EvalCode(Db(91)), kErr);
    Check(EvalCode(Db(93)), kErr);
}

// A query stand-in that finds its three arguments right beneath the running
// value, as every delivery hands them over: it refuses to deliver otherwise.
TEST_F(DatabaseTest, EveryDeliverySeesItsArguments) {
    g_evalHooks.dbDeliver = [](int n, void (*step)(void*), void* ctx) -> int {
        // Position 0 is the value on top, here the running value. Beneath it must come the
        // criteria range, the field number and the input range, in that order from the top. An
        // @function that keeps something of its own in between gets -1 and no records, and its
        // case fails.
        if (n != 3 || ValTagAt(1) != kTagRef || ValTagAt(2) != kTagNumber || ValTagAt(3) != kTagRef) return -1;
        // These four have sum 12 and mean 3, and their squared deviations 4, 1, 0 and 9 add up to
        // 14. That gives 14 / 4 = 3.5 for the population variance and 14 / 3 for the sample.
        for (long double v : {1.0L, 2.0L, 3.0L, 6.0L}) {
            ValPushLongDouble(v);
            step(ctx);
        }
        return 4;
    };
    // The opcodes cover sum, average, count and both variances, so that accumulators of different
    // kinds each have to keep the arguments in reach during delivery.
    const struct {
        uint8_t op;
        long double expect;
    } cases[] = {{91, 12}, {92, 3}, {93, 4}, {96, 3.5L}, {133, 14.0L / 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.op);
        EvalResult r = EvalCode(Db(c.op));
        EXPECT_EQ(r.kind, kPopNumber);
        EXPECT_NEAR(static_cast<double>(r.value), static_cast<double>(c.expect), 1e-15);
        EXPECT_EQ(ValDepth(), 0);
    }
}

}  // namespace
