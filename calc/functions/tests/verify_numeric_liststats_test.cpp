// List statistics over cells the numbers-only walk must pass by, and the
// order of errors of the sum of products.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "calc/engine/tests/fakecells.h"
#include "calc/functions/liststats.h"

namespace {

CellAddr Cell(int col, int row) { return AddrMake(static_cast<uint32_t>(col), static_cast<uint32_t>(row), 0); }

class ListWalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        FakeCells::Get().Install();
        ASSERT_EQ(CalcEngineInit(false), kErrOk);
        // 1, a stored cell without a value (a blank), 2
        cells.SetPacked(Cell(0, 0), 2);
        cells.SetRef(Cell(0, 1), 0x7FFF0000u);
        cells.SetPacked(Cell(0, 2), 4);
        withBlank = cells.Node(Cell(0, 0), Cell(0, 2));
        cells.SetSpecial(Cell(2, 0), kSpecialErr);
        cells.SetSpecial(Cell(2, 1), kSpecialNa);
        errCell = cells.Node(Cell(2, 0), Cell(2, 0));
        naCell = cells.Node(Cell(2, 1), Cell(2, 1));
    }
    void TearDown() override { ValStackReset(0); }
    FakeCells& cells = FakeCells::Get();
    uint32_t withBlank = 0, errCell = 0, naCell = 0;
};

TEST_F(ListWalkTest, NumbersOnlyWalkSkipsStoredBlanks) {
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
TEST_F(ListWalkTest, SumProductErrorOrder) {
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
TEST_F(ListWalkTest, CountingNumbersRemembersErrAndNa) {
    enum Arg { kBlankRange, kErrRange, kNaRange, kBadRange, kFive, kText };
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
        uint8_t status = 0xFF;
        EXPECT_EQ(ListCountNumbers(n, &status), c.count);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(ValDepth(), n);
        ValStackReset(0);
    }
}

// A query stand-in that finds its three arguments right beneath the running
// value, as every delivery hands them over: it refuses to deliver otherwise.
TEST_F(ListWalkTest, EveryDatabaseDeliverySeesItsArguments) {
    g_evalHooks = EvalHooks{};
    g_evalHooks.dbArgsCheck = [](int, int) -> uint8_t { return kTagRef; };
    g_evalHooks.dbDeliver = [](int n, void (*step)(void*), void* ctx) -> int {
        if (n != 3 || ValTagAt(1) != kTagRef || ValTagAt(2) != kTagNumber || ValTagAt(3) != kTagRef) return -1;
        for (long double v : {1.0L, 2.0L, 3.0L, 6.0L}) {
            ValPushLongDouble(v);
            step(ctx);
        }
        return 4;
    };
    const struct {
        uint8_t op;
        long double expect;
    } cases[] = {{91, 12}, {92, 3}, {96, 3.5L}, {133, 14.0L / 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.op);
        EvalResult r = EvalCode(Code().Range(withBlank).Int(1).Range(withBlank).Fn(c.op, 3).End());
        EXPECT_EQ(r.kind, kPopNumber);
        EXPECT_NEAR(static_cast<double>(r.value), static_cast<double>(c.expect), 1e-15);
        EXPECT_EQ(ValDepth(), 0);
    }
    g_evalHooks = EvalHooks{};
}

// The sum of products takes as many ranges as a call can hold.
TEST_F(ListWalkTest, SumProductOfManyRanges) {
    cells.SetPacked(Cell(4, 0), 4);  // 2
    cells.SetPacked(Cell(4, 1), 2);  // 1
    const uint32_t pair = cells.Node(Cell(4, 0), Cell(4, 1));
    for (int ranges : {2, 33, 40}) {
        SCOPED_TRACE(ranges);
        Code call;
        for (int i = 0; i < ranges; ++i) call.Range(pair);
        EvalResult r = EvalCode(call.Fn(125, static_cast<uint8_t>(ranges)).End());
        EXPECT_EQ(r.kind, kPopNumber);
        EXPECT_EQ(r.value, std::ldexp(1.0L, ranges) + 1);
        EXPECT_EQ(ValDepth(), 0);
    }
}

}  // namespace
