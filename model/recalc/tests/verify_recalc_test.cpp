#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/app/hooks.h"
#include "model/cells/entry.h"
#include "model/cells/modelhooks.h"
#include "model/cells/refnode.h"
#include "model/cells/slice.h"
#include "model/cells/store.h"
#include "model/recalc/recalc.h"
#include "model/recalc/tests/random_graph.h"
#include "testsupport/model_fixture.h"

namespace {

using testsupport::CellAt;
using testsupport::Enter;
using testsupport::Num;

class RecalcCheck : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::StartModel();
        RecalcSetAutomatic(true);
        RecalcSetOrder(kRecalcNatural);
        RecalcSetIterations(1);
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
};

// A volatile formula that the rebuild puts right after a formula it reads
// can sit earlier in the chain than a volatile formula placed before it;
// recalculations with nothing else to do must still reach it.
TEST_F(RecalcCheck, EveryVolatileFormulaRunsWhateverItsPlaceInTheChain) {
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
TEST_F(RecalcCheck, ManualCommandFindsChangesNotMarkedYet) {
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
TEST_F(RecalcCheck, ChangedTextResultsReachTheirReaders) {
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
TEST_F(RecalcCheck, ChangedNodesAskForRecalculationAndLoseTheirMarkAfterIt) {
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
TEST_F(RecalcCheck, FormulasReadingTheirOwnCellAreCircular) {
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
TEST_F(RecalcCheck, RandomEditsKeepTheChainWhole) {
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
TEST_F(RecalcCheck, SlicedRecalculationWithEditsBetweenSlicesEndsCurrent) {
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
TEST_F(RecalcCheck, ManualMarkingSeesChangesMadeBetweenItsSlices) {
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
TEST_F(RecalcCheck, RefusedRecalculationCountsAsFinished) {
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
