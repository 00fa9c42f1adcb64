#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/bytecode.h"
#include "calc/engine/fndispatch.h"
#include "calc/engine/numeric.h"
#include "calc/engine/valstack.h"
#include "core/app/hooks.h"
#include "core/files/links.h"
#include "core/files/tests/access_fixture.h"
#include "model/cells/entry.h"
#include "model/cells/formularec.h"
#include "model/cells/modelhooks.h"
#include "model/cells/refnode.h"
#include "model/cells/slice.h"
#include "model/cells/store.h"
#include "model/formula/compiler.h"
#include "model/links/linkcache.h"
#include "model/recalc/recalc.h"
#include "model/recalc/tests/random_graph.h"
#include "testsupport/model_fixture.h"

namespace {

using testsupport::CellAt;
using testsupport::Enter;
using testsupport::Num;

std::vector<int> g_tasks;
int g_macro = 0;

class RecalcTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::StartModel();
        RecalcSetAutomatic(true);
        RecalcSetOrder(kRecalcNatural);
        RecalcSetIterations(1);
        g_tasks.clear();
        g_macro = 0;
        g_recalcHooks.requestTask = [](int t) { g_tasks.push_back(t); };
        g_recalcHooks.macroRunning = [] { return g_macro; };
    }
    void TearDown() override {
        EventHooksReset();
        SliceSetClock(nullptr);
        g_recalcHooks = RecalcHooks{};
        RecalcSetAutomatic(true);
        RecalcSetOrder(kRecalcNatural);
        RecalcSetIterations(1);
        ModelReset();
    }
    bool HasNumber(const char* cell) {
        long double v;
        return CellNumberAt(CellAt(cell), &v);
    }
};

TEST_F(RecalcTest, NaturalOrderPutsReferencedFormulasFirst) {
    Enter("A1", "+B1+1");
    Enter("B1", "+C1*2");
    Enter("C1", "1");
    RecalcIfNeeded(false);
    EXPECT_EQ(Num("B1"), 2);
    EXPECT_EQ(Num("A1"), 3);
    EXPECT_FALSE(RecalcCircular(nullptr));
    // A change flows through the chain in one pass.
    Enter("C1", "5");
    RecalcIfNeeded(false);
    EXPECT_EQ(Num("A1"), 11);
    EXPECT_EQ(RecalcLastPassCount(), 1);
    EXPECT_FALSE(RecalcPending());
}

TEST_F(RecalcTest, OnlyChangedDependantsAreEvaluated) {
    Enter("A1", "1");
    Enter("B1", "+A1+1");
    Enter("C1", "+D1+1");
    RecalcIfNeeded(false);
    uint64_t before = RecalcEvaluationCount();
    Enter("A1", "2");
    RecalcIfNeeded(false);
    EXPECT_EQ(RecalcEvaluationCount() - before, 1u);
    EXPECT_EQ(Num("B1"), 3);
}

TEST_F(RecalcTest, RangeOperandsSeeChangesInsideTheRange) {
    for (int i = 1; i <= 5; ++i) Enter(("A" + std::to_string(i)).c_str(), std::to_string(i).c_str());
    Enter("B1", "@SUM(A1..A5)");
    Enter("C1", "+B1*10");
    RecalcIfNeeded(false);
    EXPECT_EQ(Num("C1"), 150);
    Enter("A3", "103");
    RecalcIfNeeded(false);
    EXPECT_EQ(Num("B1"), 115);
    EXPECT_EQ(Num("C1"), 1150);
}

TEST_F(RecalcTest, FormulasInsideRangesPassChangesOn) {
    Enter("D1", "1");
    Enter("A1", "+D1*2");
    Enter("B1", "@SUM(A1..A2)");
    Enter("C1", "+B1+1");
    RecalcIfNeeded(false);
    EXPECT_EQ(Num("C1"), 3);
    Enter("D1", "5");
    RecalcIfNeeded(false);
    EXPECT_EQ(Num("B1"), 10);
    EXPECT_EQ(Num("C1"), 11);
    // A formula added later that reads a formula nothing read before.
    Enter("E1", "+C1*10");
    RecalcIfNeeded(false);
    Enter("D1", "0");
    RecalcIfNeeded(false);
    EXPECT_EQ(Num("E1"), 10);
}

TEST_F(RecalcTest, ClearingASheetUnlinksItsFormulas) {
    Enter("A1", "1");
    Enter("B1", "+A1+1");
    Enter("B:A1", "+A:A1*3");
    RecalcIfNeeded(false);
    EXPECT_EQ(RecalcFormulaCount(), 2);
    SheetClear(0);
    EXPECT_EQ(RecalcFormulaCount(), 1);
    RecalcIfNeeded(true);  // the chain holds no freed record
    EXPECT_EQ(CellRefGet(CellAt("B1")), 0u);
}

TEST_F(RecalcTest, CircularReferenceIteratesTheGivenCount) {
    RecalcSetIterations(5);
    Enter("A1", "+A2+1");
    Enter("A2", "+A1+1");
    RecalcIfNeeded(false);
    CellAddr where = kAddrNone;
    EXPECT_TRUE(RecalcCircular(&where));
    EXPECT_TRUE(where == CellAt("A1") || where == CellAt("A2"));
    EXPECT_EQ(RecalcLastPassCount(), 5);
    // Each pass adds 2 to each cell of the cycle.
    EXPECT_GE(Num("A1") + Num("A2"), 18);
}

// The cycle ends when one of its formulas is replaced by a number: the
// circular state (and its indicator) goes at the next recalculation.
TEST_F(RecalcTest, ACycleBrokenByANumberIsCircularNoMore) {
    Enter("A1", "+A2+1");
    Enter("A2", "+A1+1");
    RecalcIfNeeded(false);
    ASSERT_TRUE(RecalcCircular(nullptr));
    Enter("A2", "5");
    RecalcIfNeeded(false);
    EXPECT_FALSE(RecalcCircular(nullptr));
    EXPECT_EQ(Num("A1"), 6);
    Enter("B1", "+B1*2");  // a cell reading itself is a cycle too
    RecalcIfNeeded(false);
    ASSERT_TRUE(RecalcCircular(nullptr));
    Enter("B1", "'text");
    RecalcIfNeeded(false);
    EXPECT_FALSE(RecalcCircular(nullptr));
}

TEST_F(RecalcTest, ManualModeMarksButDoesNotEvaluate) {
    Enter("A1", "1");
    Enter("B1", "+A1*2");
    RecalcIfNeeded(false);
    EXPECT_EQ(Num("B1"), 2);
    RecalcSetAutomatic(false);
    Enter("A1", "5");
    RecalcSliceStart();
    RecalcIfNeeded(false);
    EXPECT_EQ(Num("B1"), 2);
    RecalcIfNeeded(true);
    EXPECT_EQ(Num("B1"), 10);
}

// A change made behind cell entry's back (as a move does) is found by its
// changed bit: only the formulas reading that cell become dirty.
TEST_F(RecalcTest, MarkChangedMarksOnlyTheReaders) {
    Enter("A1", "1");
    Enter("B1", "+A1*2");
    Enter("B2", "+A2*2");
    RecalcIfNeeded(true);
    auto dirty = [](const char* cell) {
        return (reinterpret_cast<const FormulaRecord*>(CellFarPtr(FormulaRecordAt(CellAt(cell))))->flags &
                kFormulaDirty) != 0;
    };
    ASSERT_FALSE(dirty("B1"));
    ValPushLongDouble(7);
    ASSERT_EQ(CellRefSet(CellAt("A1"), CellRefMakeImmediate(ValPopPacked())), 0);
    ChangedBitSet(CellAt("A1"));
    RecalcFlagsAdd(kChangeCheckRefs | kChangeBits);
    RecalcMarkChanged();
    EXPECT_TRUE(dirty("B1"));
    EXPECT_FALSE(dirty("B2"));
    EXPECT_EQ(Num("B1"), 2);  // marked, not evaluated
    RecalcIfNeeded(true);
    EXPECT_EQ(Num("B1"), 14);
}

TEST_F(RecalcTest, NewFormulaInManualModeShowsItsValueAtOnce) {
    RecalcSetAutomatic(false);
    Enter("A1", "4");
    Enter("C1", "+B1+1");
    EXPECT_EQ(Num("C1"), 1);  // B1 is still empty
    Enter("B1", "+A1*3");
    EXPECT_EQ(Num("B1"), 12);
    EXPECT_EQ(Num("C1"), 1);  // its dependant waits
    RecalcIfNeeded(true);
    EXPECT_EQ(Num("C1"), 13);
}

// A formula stored from code (read from a file, copied) is no entry: in
// manual mode it waits, even right after a store that failed with the
// new-formula flag set.
TEST_F(RecalcTest, OnlyEnteredFormulasAreEvaluatedAtOnce) {
    RecalcSetAutomatic(false);
    Enter("A1", "4");
    uint8_t code[kFormulaCodeBuffer];
    CompileResult res;
    ASSERT_EQ(FormulaCompile("+A1*3", CellAt("B1"), code, &res), 0);
    CellEntrySetNewFormula(true);
    ASSERT_NE(FormulaCellStore(CellAt("B1"), code, 0, 0), kErrOk);
    ASSERT_EQ(FormulaCellStore(CellAt("B1"), code, res.codeLength, res.formulaFlags), kErrOk);
    EXPECT_FALSE(HasNumber("B1"));
    RecalcIfNeeded(true);
    EXPECT_EQ(Num("B1"), 12);
}

TEST_F(RecalcTest, VolatileFormulasRunEveryTime) {
    Enter("A1", "@RAND");
    Enter("B1", "1+1");
    RecalcIfNeeded(false);
    long double first = Num("A1");
    uint64_t before = RecalcEvaluationCount();
    RecalcIfNeeded(true);
    EXPECT_EQ(RecalcEvaluationCount() - before, 1u);
    EXPECT_NE(Num("A1"), first);
}

TEST_F(RecalcTest, ScanOrders) {
    // B1 (row 1) and A2 (column A): row-wise evaluates B1 first, column-wise A2.
    struct Case {
        uint8_t order;
        long double a2;
    } cases[] = {{kRecalcRowWise, 10}, {kRecalcColumnWise, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        ModelReset();
        RecalcSetOrder(c.order);
        Enter("C1", "7");
        Enter("B1", "+C1");
        Enter("A2", "+B1+1");
        RecalcIfNeeded(false);
        RecalcIfNeeded(true);  // both settled at 7 and 8
        Enter("C1", "9");
        RecalcIfNeeded(false);
        EXPECT_EQ(Num("B1"), 9);
        EXPECT_EQ(Num("A2"), c.a2);
    }
}

TEST_F(RecalcTest, SlicesYieldAndResume) {
    for (int i = 0; i < 300; ++i) {
        std::string cell = "A" + std::to_string(i + 1);
        std::string text = i == 0 ? "1" : "+A" + std::to_string(i) + "+1";
        Enter(cell.c_str(), text.c_str());
    }
    static uint32_t now = 0;
    SliceSetClock([] { return now += 7; });  // every reading moves the clock on
    g_tasks.clear();
    int slices = 0;
    while (RecalcSliceStart()) {
        ++slices;
        if (slices == 3) {
            Enter("A1", "1001");  // a change between slices
        }
        ASSERT_LT(slices, 10000);
    }
    EXPECT_GT(slices, 3);
    EXPECT_FALSE(g_tasks.empty());
    EXPECT_NE(std::count(g_tasks.begin(), g_tasks.end(), kRecalcTaskIdle), 0);
    EXPECT_EQ(Num("A300"), 1300);
}

TEST_F(RecalcTest, MacroRunWakesForegroundTask) {
    g_macro = 1;
    Enter("A1", "1");
    ASSERT_FALSE(g_tasks.empty());
    EXPECT_EQ(g_tasks.back(), kRecalcTaskForeground);
    Enter("B1", "+A1+1");
    EXPECT_EQ(RecalcForeground(), 0);
    EXPECT_EQ(Num("B1"), 2);
}

TEST_F(RecalcTest, ReplacingAndErasingFormulasKeepsTheChain) {
    Enter("A1", "+B1+1");
    Enter("B1", "2");
    Enter("C1", "+A1+1");
    RecalcIfNeeded(false);
    EXPECT_EQ(RecalcFormulaCount(), 2);
    ValPushErr();
    ASSERT_EQ(CellEnterEntry(CellAt("A1")), 0);
    EXPECT_EQ(CellKind(CellRefGet(CellAt("A1"))), kCellErr);
    EXPECT_EQ(RecalcFormulaCount(), 1);
    RecalcIfNeeded(false);
    long double v;
    EXPECT_FALSE(CellNumberAt(CellAt("C1"), &v));  // C1 is ERR now
    ASSERT_EQ(CellErase(CellAt("C1")), 0);
    EXPECT_EQ(RecalcFormulaCount(), 0);
    RecalcIfNeeded(true);
}

}  // namespace


namespace {

std::vector<uint16_t> g_events;

TEST_F(RecalcTest, EventsBracketChangesAndRecalculation) {
    EventHooksReset();
    g_events.clear();
    EventHookSet([](EventHookCall* call) -> uint16_t {
        g_events.push_back(static_cast<uint16_t>(call->record->event * 2 + call->record->phase));
        return 0;
    });
    EventBitsOn(634, kEventBitAfter);
    EventBitsOn(306, kEventBitBefore | kEventBitAfter);
    EventBitsOn(89, kEventBitBefore | kEventBitAfter);
    EventBitsOn(712, kEventBitAfter);
    Enter("A1", "1");
    RecalcIfNeeded(false);
    RangeRecord r = RangeMake(CellAt("A1"), CellAt("B2"));
    ASSERT_EQ(RangeClear(r), 0);
    std::vector<uint16_t> want{634 * 2 + 1, 306 * 2, 306 * 2 + 1, 89 * 2, 712 * 2 + 1, 89 * 2 + 1};
    EXPECT_EQ(g_events, want);
    EXPECT_EQ(CellRefGet(CellAt("A1")), 0u);
    // A listener that answers 1 before a clear refuses it quietly.
    Enter("A1", "1");
    EventHookSet([](EventHookCall* call) -> uint16_t { return call->record->event == 89 ? 1 : 0; });
    EXPECT_EQ(RangeClear(r), 0);
    EXPECT_NE(CellRefGet(CellAt("A1")), 0u);
    EventHookSet(nullptr);
    EventHooksReset();
}

}  // namespace

namespace {

std::string Name(CellAddr a) {
    char buf[32];
    AddrFormatText(a, 7, a, buf, sizeof buf, 0);
    return buf;
}

std::vector<std::string> Chain() {
    CellAddr cells[64];
    int n = RecalcChainCells(cells, 64);
    std::vector<std::string> out;
    for (int i = 0; i < n && i < 64; ++i) out.push_back(Name(cells[i]));
    return out;
}

TEST_F(RecalcTest, OrderRebuildPlacesReferencedFormulasBeforeTheirReaders) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> entries;
        std::vector<std::string> chain;
    } cases[] = {
        // The last formula referred to is expanded and placed first.
        {"siblings", {{"A1", "+B1+C1"}, {"B1", "+D1"}, {"C1", "+D2"}}, {"C1", "B1", "A1"}},
        // C1 reads B1 too: B1 must precede C1 although A1 visited it first.
        {"shared", {{"A1", "+B1+C1"}, {"C1", "+B1+1"}, {"B1", "+D1"}}, {"B1", "C1", "A1"}},
        {"chain", {{"A1", "+A2"}, {"A2", "+A3"}, {"A3", "+A4"}}, {"A3", "A2", "A1"}},
        // A cycle is placed where it is closed.
        {"cycle", {{"A1", "+A2+1"}, {"A2", "+A1+1"}}, {"A1", "A2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelReset();
        for (const auto& e : c.entries) Enter(e.first, e.second);
        RecalcIfNeeded(true);
        EXPECT_EQ(Chain(), c.chain);
    }
}

TEST_F(RecalcTest, IterationFollowsTheChainOrderOfACycle) {
    RecalcSetIterations(5);
    Enter("A1", "+A2+1");
    Enter("A2", "+A1+1");
    RecalcIfNeeded(false);
    CellAddr where = kAddrNone;
    ASSERT_TRUE(RecalcCircular(&where));
    EXPECT_EQ(where, CellAt("A1"));
    // A1 comes first in every pass: 1, 2, 3, ... 9 and 10 after five passes.
    EXPECT_EQ(Num("A1"), 9);
    EXPECT_EQ(Num("A2"), 10);
}

// Formulas over a random acyclic graph, entered in random order: after
// every change of the inputs each formula equals the sum of what it reads
// plus one, whatever way the rebuild chained them.
TEST_F(RecalcTest, RandomGraphsStayConsistent) {
    testsupport::TestRandom rnd{12345};
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        ModelReset();
        constexpr int kInputs = 4, kFormulas = 40;
        // Cell i of column B (rows 1..40) reads inputs (column A) or cells of
        // lower index; a few read a range of column B.
        auto g = testsupport::RandomSumGraph::Make(rnd, kInputs, kFormulas, 3, 3, 4);
        g.EnterShuffled(rnd);
        for (int change = 0; change < 4; ++change) {
            int input = static_cast<int>(rnd(kInputs));
            int value = static_cast<int>(rnd(50));
            Enter(("A" + std::to_string(input + 1)).c_str(), std::to_string(value).c_str());
            RecalcIfNeeded(false);
            ASSERT_NO_FATAL_FAILURE(g.ExpectCurrent());
        }
    }
}

// Thousands of formulas, many read through ranges: while the order is
// rebuilt, hundreds of them wait for their readers at once.
TEST_F(RecalcTest, LargeRandomGraphsStayConsistent) {
    testsupport::TestRandom rnd{777};
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ModelReset();
        constexpr int kInputs = 8;
        auto g = testsupport::RandomSumGraph::Make(rnd, kInputs, 3000, 3, 3, 16);
        g.EnterShuffled(rnd);
        RecalcIfNeeded(false);
        ASSERT_NO_FATAL_FAILURE(g.ExpectCurrent());
        for (int change = 0; change < 3; ++change) {
            int input = static_cast<int>(rnd(kInputs));
            Enter(("A" + std::to_string(input + 1)).c_str(), std::to_string(rnd(50)).c_str());
            RecalcIfNeeded(false);
            ASSERT_NO_FATAL_FAILURE(g.ExpectCurrent());
        }
    }
}

TEST_F(RecalcTest, OrderRebuildRunsInSlicesAndSurvivesRemovals) {
    for (int i = 1; i <= 200; ++i) {
        std::string text = "+A" + std::to_string(i + 1) + "+1";
        Enter(("A" + std::to_string(i)).c_str(), text.c_str());
    }
    Enter("A201", "1");
    Enter("C1", "@RAND");  // last in the old chain: not placed when the rebuild is abandoned
    static uint32_t now = 0;
    SliceSetClock([] { return now += 20; });
    g_tasks.clear();
    RecalcOrderRequest(1);
    int slices = 0;
    while (RecalcOrderSlice()) {
        ++slices;
        if (slices == 2) {
            // A formula goes while the rebuild is half done: the rebuild is
            // abandoned and requested again, the chain stays whole.
            ASSERT_EQ(CellErase(CellAt("A150")), 0);
            EXPECT_EQ(RecalcFormulaCount(), 200);
            Enter("A150", "7");
        }
        ASSERT_LT(slices, 10000);
    }
    EXPECT_GT(slices, 2);
    EXPECT_NE(std::count(g_tasks.begin(), g_tasks.end(), kRecalcTaskOrder), 0);
    SliceSetClock(nullptr);
    RecalcIfNeeded(true);
    EXPECT_EQ(RecalcChainCells(nullptr, 0), 200);
    EXPECT_EQ(Num("A149"), 8);
    EXPECT_EQ(Num("A1"), 156);
    // The volatile formula still runs in every recalculation.
    long double r = Num("C1");
    RecalcIfNeeded(true);
    EXPECT_NE(Num("C1"), r);
}

// Formulas entered between the slices of a rebuild join the records it has
// not reached yet; none is lost or taken twice.
TEST_F(RecalcTest, OrderRebuildTakesFormulasEnteredBetweenItsSlices) {
    for (int i = 1; i <= 200; ++i) {
        std::string text = "+A" + std::to_string(i + 1) + "+1";
        Enter(("A" + std::to_string(i)).c_str(), text.c_str());
    }
    Enter("A201", "1");
    static uint32_t now = 0;
    SliceSetClock([] { return now += 20; });
    RecalcOrderRequest(1);
    int slices = 0;
    while (RecalcOrderSlice()) {
        ++slices;
        if (slices == 2) {
            Enter("B2", "+B1+1");  // its reference comes later
            Enter("B1", "+A1*2");
        }
        ASSERT_LT(slices, 10000);
    }
    EXPECT_GT(slices, 2);
    SliceSetClock(nullptr);
    RecalcIfNeeded(true);
    std::vector<CellAddr> chain(300);
    ASSERT_EQ(RecalcChainCells(chain.data(), 300), 202);
    chain.resize(202);
    std::sort(chain.begin(), chain.end());
    EXPECT_EQ(std::adjacent_find(chain.begin(), chain.end()), chain.end());
    EXPECT_EQ(Num("A1"), 201);
    EXPECT_EQ(Num("B1"), 402);
    EXPECT_EQ(Num("B2"), 403);
}

}  // namespace

namespace {

// A changed range node makes its readers recalculate once; its mark goes
// when the recalculation is over.
TEST_F(RecalcTest, ChangedRangeNodesAreCheckedOnce) {
    Enter("A1", "1");
    Enter("B1", "@SUM(A1..A2)");
    RecalcIfNeeded(false);
    FarAddr rec = FormulaRecordAt(CellAt("B1"));
    ASSERT_NE(rec, 0u);
    const FormulaRecord* r = reinterpret_cast<const FormulaRecord*>(CellFarPtr(rec));
    FarAddr node = CodeGetU32(r->code + 1 + 0);  // the first token is the range
    ASSERT_EQ(r->code[0], kOpRange);
    uint64_t before = RecalcEvaluationCount();
    RefNodeChanged(node);
    EXPECT_TRUE(RecalcPending());
    RecalcIfNeeded(false);
    EXPECT_EQ(RecalcEvaluationCount() - before, 1u);
    EXPECT_FALSE(RefNodeIsChanged(node));
    RecalcIfNeeded(true);
    EXPECT_EQ(RecalcEvaluationCount() - before, 1u);
}

}  // namespace

namespace {

// Manual mode marks in slices too; the recalculation command then brings
// every reader of the changed cell up to date.
TEST_F(RecalcTest, ManualMarkingRunsInSlices) {
    Enter("A1", "1");
    for (int i = 1; i <= 300; ++i) Enter(("B" + std::to_string(i)).c_str(), ("+A1+" + std::to_string(i)).c_str());
    RecalcIfNeeded(false);
    RecalcSetAutomatic(false);
    Enter("A1", "1000");
    static uint32_t now = 0;
    SliceSetClock([] { return now += 100; });  // a slice is over at its second look
    int slices = 0;
    while (RecalcSliceStart()) ASSERT_LT(++slices, 1000);
    EXPECT_GT(slices, 1);
    SliceSetClock(nullptr);
    EXPECT_EQ(Num("B300"), 301);  // marked, not evaluated
    RecalcIfNeeded(true);
    EXPECT_EQ(Num("B1"), 1001);
    EXPECT_EQ(Num("B300"), 1300);
}

}  // namespace

namespace {

using testsupport::CellAt;
using testsupport::Enter;
using testsupport::Num;

// A volatile formula that the rebuild puts right after a formula it reads
// can sit earlier in the chain than a volatile formula placed before it;
// recalculations with nothing else to do must still reach it.
TEST_F(RecalcTest, EveryVolatileFormulaRunsWhateverItsPlaceInTheChain) {
    Enter("A1", "+D1+C1");    // places C1, D1, then itself after D1
    Enter("E1", "@RAND");     // placed next
    Enter("B1", "+C1+@RAND");  // goes right after C1: ahead of E1
    Enter("C1", "1+1");
    Enter("D1", "2+2");
    RecalcIfNeeded(true);
    long double b = Num("B1"), e = Num("E1");
    RecalcIfNeeded(true);
    EXPECT_NE(Num("E1"), e);
    EXPECT_NE(Num("B1"), b);
}

}  // namespace

namespace {

// The recalculation command in manual mode finds changes that the idle
// marking has not looked at yet, through cells and ranges alike.
TEST_F(RecalcTest, ManualCommandFindsChangesNotMarkedYet) {
    Enter("A1", "1");
    Enter("B1", "+A1*2");
    Enter("C1", "@SUM(A1..A3)");
    RecalcIfNeeded(false);
    RecalcSetAutomatic(false);
    Enter("A1", "5");
    RecalcIfNeeded(true);
    EXPECT_EQ(Num("B1"), 10);
    EXPECT_EQ(Num("C1"), 5);
}

// Text results are compared by their bytes: a new text reaches the
// formulas reading it.
TEST_F(RecalcTest, ChangedTextResultsReachTheirReaders) {
    Enter("A1", "1");
    Enter("B1", "@IF(A1>1,\"big\",\"small\")");
    Enter("C1", "@IF(B1=\"big\",3,5)");
    RecalcIfNeeded(false);
    EXPECT_EQ(Num("C1"), 5);
    Enter("A1", "2");
    RecalcIfNeeded(false);
    EXPECT_EQ(Num("C1"), 3);
}

}  // namespace

namespace {

// A changed node keeps its mark until a recalculation has let every
// formula look at it; whether a recalculation is asked for depends on the
// node's kind.
TEST_F(RecalcTest, ChangedNodesAskForRecalculationAndLoseTheirMarkAfterIt) {
    struct Case {
        const char* name;
        FarAddr node;
        bool requests;
    } cases[] = {
        {"file range", RefNodeForRange(RangeMake(CellAt("A1"), CellAt("B2")), 0), true},
        {"shared range", RefNodeForRange(RangeMake(AddrMake(0, 0, 0), AddrMake(1, 1, 0)), 0), true},
        {"plain name", RefNodeAlloc(kNodeName), true},
        {"name of a file", RefNodeAlloc(kNodeNameOfFile), false},
        {"other name", RefNodeAlloc(kNodeNameOther), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.node, 0u);
        RecalcIfNeeded(true);
        ASSERT_FALSE(RecalcPending());
        RefNodeChanged(c.node);
        EXPECT_EQ(RecalcPending(), c.requests);
        EXPECT_TRUE(RefNodeIsChanged(c.node));
        RecalcIfNeeded(true);
        EXPECT_FALSE(RefNodeIsChanged(c.node)) << "kind " << int(RefNodeKind(c.node));
    }
}

}  // namespace

namespace {

// A formula that reads its own cell, directly or through a range, closes
// a cycle on itself; the rebuild still puts the formulas it reads first.
TEST_F(RecalcTest, FormulasReadingTheirOwnCellAreCircular) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> entries;
        std::vector<CellAddr> chain;
    } cases[] = {
        {"own cell", {{"A1", "+A1+1"}}, {CellAt("A1")}},
        {"range around it", {{"C1", "1"}, {"B1", "@SUM(A1..B2)+C1"}}, {CellAt("B1")}},
        {"own cell and another formula", {{"A1", "+A1+B1"}, {"B1", "+C1*2"}, {"C1", "1"}}, {CellAt("B1"), CellAt("A1")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelReset();
        for (const auto& e : c.entries) Enter(e.first, e.second);
        RecalcIfNeeded(true);
        CellAddr where = kAddrNone;
        EXPECT_TRUE(RecalcCircular(&where));
        EXPECT_EQ(where, c.chain.back());
        std::vector<CellAddr> chain(8);
        chain.resize(static_cast<size_t>(RecalcChainCells(chain.data(), 8)));
        EXPECT_EQ(chain, c.chain);
    }
    // Iteration goes on around the one-formula cycle.
    ModelReset();
    RecalcSetIterations(4);
    Enter("A1", "+A1+1");
    RecalcIfNeeded(true);
    EXPECT_EQ(Num("A1"), 4);
}

}  // namespace

namespace {

// Random edits, cycles and self references included, interleaved with
// sliced rebuilds and recalculations: the chain always holds every formula
// once and nothing freed.
TEST_F(RecalcTest, RandomEditsKeepTheChainWhole) {
    testsupport::TestRandom rnd{777};
    static uint32_t now = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        ModelReset();
        RecalcSetIterations(static_cast<uint16_t>(1 + rnd(3)));
        constexpr int kCells = 20;
        auto cell = [](int i) { return std::string(1, static_cast<char>('A' + i % 4)) + std::to_string(1 + i / 4); };
        for (int step = 0; step < 60; ++step) {
            int i = static_cast<int>(rnd(kCells));
            uint32_t what = rnd(10);
            if (what == 0) {
                ASSERT_EQ(CellErase(CellAt(cell(i).c_str())), 0);
            } else if (what == 1) {
                Enter(cell(i).c_str(), std::to_string(rnd(9)).c_str());
            } else if (what == 2) {
                int a = static_cast<int>(rnd(kCells)), b = static_cast<int>(rnd(kCells));
                Enter(cell(i).c_str(), ("@SUM(" + cell(a) + ".." + cell(b) + ")+1").c_str());
            } else if (what == 3) {
                SliceSetClock([] { return now += 40; });
                while (RecalcOrderSlice()) {
                    if (rnd(3) == 0) {
                        ASSERT_EQ(CellErase(CellAt(cell(static_cast<int>(rnd(kCells))).c_str())), 0);
                    }
                }
                SliceSetClock(nullptr);
            } else if (what == 4) {
                SliceSetClock([] { return now += 40; });
                int n = 0;
                while (RecalcSliceStart() && ++n < 1000) {
                    if (rnd(4) == 0) {
                        Enter(cell(static_cast<int>(rnd(kCells))).c_str(), "3");
                    }
                }
                SliceSetClock(nullptr);
            } else if (what == 5) {
                RecalcIfNeeded(true);
            } else {
                int a = static_cast<int>(rnd(kCells)), b = static_cast<int>(rnd(kCells));
                Enter(cell(i).c_str(), ("+" + cell(a) + "+" + cell(b)).c_str());
            }
        }
        RecalcIfNeeded(true);
        int formulas = 0;
        for (int i = 0; i < kCells; ++i) {
            if (FormulaRecordAt(CellAt(cell(i).c_str()))) ++formulas;
        }
        EXPECT_EQ(RecalcFormulaCount(), formulas);
        EXPECT_EQ(RecalcChainCells(nullptr, 0), formulas);
    }
}

}  // namespace

namespace {

// Recalculation in slices with inputs and formulas entered between the
// slices, and rebuild slices run in between: once it is done every formula
// of a random acyclic graph holds what it reads.
TEST_F(RecalcTest, SlicedRecalculationWithEditsBetweenSlicesEndsCurrent) {
    testsupport::TestRandom rnd{4242};
    static uint32_t now = 0;
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        ModelReset();
        constexpr int kIn = 3, kF = 30;
        auto g = testsupport::RandomSumGraph::Make(rnd, kIn, kF, 2, 2, 3);
        g.EnterShuffled(rnd);
        for (int change = 0; change < 6; ++change) {
            Enter(("A" + std::to_string(rnd(kIn) + 1)).c_str(), std::to_string(rnd(50)).c_str());
            SliceSetClock([] { return now += 30; });
            int n = 0;
            while (RecalcSliceStart() && ++n < 10000) {
                if (rnd(5) == 0) Enter(("A" + std::to_string(rnd(kIn) + 1)).c_str(), std::to_string(rnd(50)).c_str());
                if (rnd(7) == 0) {
                    int i = static_cast<int>(rnd(kF));
                    Enter(("B" + std::to_string(i + 1)).c_str(), g.text[i].c_str());
                }
                if (rnd(5) == 0) RecalcOrderSlice();
            }
            SliceSetClock(nullptr);
            RecalcIfNeeded(false);
            ASSERT_NO_FATAL_FAILURE(g.ExpectCurrent());
        }
    }
}

}  // namespace

namespace {

// A change made while the manual marking is half way through the chain
// still reaches the formulas the marking has already passed.
TEST_F(RecalcTest, ManualMarkingSeesChangesMadeBetweenItsSlices) {
    Enter("A1", "1");
    Enter("A2", "1");
    Enter("C1", "+A2*2");  // early in the chain
    for (int i = 1; i <= 300; ++i) Enter(("B" + std::to_string(i)).c_str(), ("+A1+" + std::to_string(i)).c_str());
    RecalcIfNeeded(false);
    RecalcSetAutomatic(false);
    Enter("A1", "1000");
    static uint32_t now = 0;
    SliceSetClock([] { return now += 100; });
    ASSERT_EQ(RecalcSliceStart(), 1);  // stopped part way
    Enter("A2", "50");
    int slices = 0;
    while (RecalcSliceStart()) ASSERT_LT(++slices, 1000);
    SliceSetClock(nullptr);
    EXPECT_EQ(Num("C1"), 2);  // marked, not evaluated
    RecalcIfNeeded(true);
    EXPECT_EQ(Num("B300"), 1300);
    EXPECT_EQ(Num("C1"), 100);
}

}  // namespace

namespace {

// A listener refusing the recalculation ends it as if it had finished:
// nothing is left pending and the values stay; later changes recalculate.
TEST_F(RecalcTest, RefusedRecalculationCountsAsFinished) {
    Enter("A1", "1");
    Enter("B1", "+A1+1");
    RecalcIfNeeded(false);
    EventHooksReset();
    EventHookSet([](EventHookCall* call) -> uint16_t { return call->record->event == 306 ? 1 : 0; });
    EventBitsOn(306, kEventBitBefore);
    Enter("A1", "5");
    RecalcIfNeeded(false);
    EXPECT_FALSE(RecalcPending());
    EXPECT_EQ(Num("B1"), 2);
    EventHookSet(nullptr);
    EventHooksReset();
    Enter("A1", "7");
    RecalcIfNeeded(false);
    EXPECT_EQ(Num("B1"), 8);
}
}  // namespace

// Range operands of a linked file that is not open name cells of that
// file, not of the program's sheets with the same numbers: they neither
// order formulas nor make them recalculate when program cells change.

namespace {

using testsupport::CellAt;
using testsupport::Enter;

class RecalcLinkCheck : public FilesTest {
protected:
    FileId link = -1;
    void SetUp() override {
        FilesTest::SetUp();
        testsupport::StartModel();
        LinkTableReset();
        LinkCacheFreeAll();
        MakeFile("SOURCE.CW4", "worksheet");
        FileSpec s = Spec("D:\\SOURCE.CW4");
        ASSERT_EQ(LinkFindOrAdd(&link, &s), 0);
        LinkCacheEntry* e = nullptr;
        LinkCacheMake(link, AddrMake(0, 0, 0), AddrMake(1, 9, 0), &e);
        ASSERT_NE(e, nullptr);
    }
    void TearDown() override {
        LinkCacheFreeAll();
        LinkTableReset();
        ModelReset();
        FilesTest::TearDown();
    }
};

TEST_F(RecalcLinkCheck, ClosedLinkRangesAreNoProgramCells) {
    Enter("A1", "+B1+1");
    Enter("B1", "@SUM(C5..C6)");
    // B1 sums A1..B2 of the linked file's first sheet instead.
    FormulaRecord* rec = reinterpret_cast<FormulaRecord*>(CellFarPtr(FormulaRecordAt(CellAt("B1"))));
    ASSERT_EQ(rec->code[0], kOpRange);
    FarAddr linked = RefNodeForRange(RangeMake(AddrMake(0, 0, 0), AddrMake(1, 1, 0)), link);
    ASSERT_NE(linked, 0u);
    RefNodeFree(CodeGetU32(rec->code + 1));
    CodePutU32(rec->code + 1, linked);
    RecalcOrderRequest(1);
    RecalcIfNeeded(true);
    EXPECT_FALSE(RecalcCircular(nullptr));  // A1 is no cell of the linked file
    uint64_t before = RecalcEvaluationCount();
    Enter("A2", "5");
    RecalcIfNeeded(false);
    EXPECT_EQ(RecalcEvaluationCount(), before);
}

}  // namespace

namespace {

// A change to a few cells finds the formulas to evaluate through the
// readers index instead of walking the chain; whichever way the work is
// found, the values must be those that evaluating every formula gives.

// Numbers as they are; anything else (text, ERR, empty) as -1e300.
std::vector<long double> NumbersOf(const std::vector<std::string>& cells) {
    std::vector<long double> out;
    for (const std::string& c : cells) {
        long double v;
        out.push_back(CellNumberAt(CellAt(c.c_str()), &v) ? v : -1e300L);
    }
    return out;
}

TEST_F(RecalcTest, RandomEditsEndWithTheValuesOfAFullRecalculation) {
    testsupport::TestRandom rnd{4242};
    std::vector<std::string> cells;
    for (int i = 0; i < 24; ++i) cells.push_back(std::string(1, static_cast<char>('A' + i % 4)) + std::to_string(1 + i / 4));
    auto pick = [&] { return cells[rnd(static_cast<uint32_t>(cells.size()))]; };
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        ModelReset();
        for (int step = 0; step < 40; ++step) {
            SCOPED_TRACE(step);
            uint32_t what = rnd(8);
            std::string at = pick();
            if (what == 0) {
                ASSERT_EQ(CellErase(CellAt(at.c_str())), 0);
            } else if (what == 1) {
                Enter(at.c_str(), ("+" + pick() + "*2+" + pick()).c_str());
            } else if (what == 2) {
                Enter(at.c_str(), ("@SUM(" + pick() + ".." + pick() + ")+1").c_str());
            } else {
                // Numbers most of the time: the small changes.
                Enter(at.c_str(), std::to_string(rnd(9)).c_str());
            }
            RecalcIfNeeded(false);
            if (RecalcCircular(nullptr)) continue;  // iteration depends on the order
            std::vector<long double> got = NumbersOf(cells);
            FormulaMarkAllDirty();
            RecalcIfNeeded(true);
            ASSERT_EQ(got, NumbersOf(cells));
        }
    }
}

// Changes that reach more formulas than the search takes on are left to
// the walk of the chain.
TEST_F(RecalcTest, ChangesReachingManyFormulasEndCurrent) {
    constexpr int kLength = 2000;
    Enter("A1", "1");
    for (int r = 2; r <= kLength; ++r) Enter(("A" + std::to_string(r)).c_str(), ("+A" + std::to_string(r - 1) + "+1").c_str());
    Enter("B1", "+A1*3");
    RecalcIfNeeded(false);
    for (int v : {5, 6, 100}) {
        uint64_t before = RecalcEvaluationCount();
        Enter("A1", std::to_string(v).c_str());
        RecalcIfNeeded(false);
        EXPECT_EQ(Num(("A" + std::to_string(kLength)).c_str()), v + kLength - 1);
        EXPECT_EQ(Num("B1"), 3 * v);
        EXPECT_EQ(RecalcEvaluationCount() - before, static_cast<uint64_t>(kLength));  // A2.. and B1
    }
}

// A formula that reads two changed formulas is evaluated once, after both,
// and formulas that read nothing changed are left alone.
TEST_F(RecalcTest, ReadersComeAfterEverythingTheyRead) {
    Enter("A1", "1");
    Enter("D1", "+B1+C1");  // entered before what it reads
    Enter("C1", "+B1+1");
    Enter("B1", "+A1*2");
    Enter("E1", "+F1+1");
    Enter("F1", "7");
    RecalcIfNeeded(false);
    EXPECT_EQ(Num("D1"), 5);
    for (int v : {2, 10, -3}) {
        uint64_t before = RecalcEvaluationCount();
        // Stored as a number whatever the negative style ("-3" may be read
        // as a formula).
        ASSERT_EQ(CellStoreNumberValue(CellAt("A1"), v), 0);
        RecalcIfNeeded(false);
        EXPECT_EQ(Num("B1"), 2 * v);
        EXPECT_EQ(Num("C1"), 2 * v + 1);
        EXPECT_EQ(Num("D1"), 4 * v + 1);
        EXPECT_EQ(RecalcEvaluationCount() - before, 3u);
    }
    // A reader removed since the index was built is struck out of it.
    Enter("C1", "4");
    RecalcIfNeeded(false);
    Enter("A1", "1");
    RecalcIfNeeded(false);
    EXPECT_EQ(Num("D1"), 6);
    EXPECT_EQ(Num("E1"), 8);
}

}  // namespace
