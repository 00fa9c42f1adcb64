#include <gtest/gtest.h>

#include <string>

#include "calc/engine/fndispatch.h"
#include "calc/engine/numeric.h"
#include "calc/engine/valstack.h"
#include "core/app/hooks.h"
#include "core/files/openfiles.h"
#include "core/memory/pool.h"
#include "core/undo/undo.h"
#include "model/cells/entry.h"
#include "model/cells/modelhooks.h"
#include "model/cells/refnode.h"
#include "model/cells/store.h"
#include "model/recalc/recalc.h"
#include "testsupport/memory_fixture.h"
#include "testsupport/model_fixture.h"

namespace {

using testsupport::CellAt;

// What a cell shows: its number, its label with prefix, "ERR", "NA",
// "=" plus the formula's value, or "" when blank.
std::string Show(const char* cell) {
    CellAddr a = CellAt(cell);
    CellRef r = CellRefGet(a);
    long double v;
    switch (CellKind(r)) {
    case kCellBlank: return "";
    case kCellLabel: return std::string(1, LabelPrefixAt(a)) + TextCellAt(a);
    case kCellErr: return "ERR";
    case kCellNa: return "NA";
    case kCellFormula: return CellNumberAt(a, &v) ? "=" + std::to_string(static_cast<long long>(v)) : "=?";
    default: return CellNumberAt(a, &v) ? std::to_string(static_cast<double>(v)) : "?";
    }
}

class EntryUndoTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(testsupport::StartUndo(CellEntryUndoRegister));
        testsupport::StartModel();
    }
    void TearDown() override {
        UndoDiscard(kUndoNotRecording);
        ModelReset();
        testsupport::EndUndo();
    }
    static void Enter(const char* cell, const char* typed) {
        ASSERT_EQ(CellEnterTyped(CellAt(cell), typed), 0) << typed;
    }
    // One command: its changes are taken back by the next UndoCommand.
    static void Command(const char* cell, const char* typed) {
        UndoBeginCommand();
        Enter(cell, typed);
        UndoMarkStep();
    }
};

// Every kind of content replaced by every other comes back on undo.
TEST_F(EntryUndoTest, UndoPutsBackWhatACellHeld) {
    const char* contents[] = {"", "5", "5.25", "'label", "^centred", "+A9*2"};
    for (const char* before : contents) {
        for (const char* after : contents) {
            SCOPED_TRACE(std::string(before) + " -> " + after);
            ModelReset();
            UndoDiscard(kUndoRecording);
            Enter("A9", "21");
            if (*before) Enter("B1", before);
            else CellErase(CellAt("B1"));
            RecalcIfNeeded(true);
            std::string shown = Show("B1");
            UndoBeginCommand();
            if (*after) Enter("B1", after);
            else ASSERT_EQ(CellErase(CellAt("B1")), 0);
            ASSERT_EQ(UndoCommand(), kErrOk);
            RecalcIfNeeded(true);
            EXPECT_EQ(Show("B1"), shown);
        }
    }
}

TEST_F(EntryUndoTest, UndoneFormulaGetsItsRangeBackAndRecalculates) {
    Enter("A1", "1");
    Enter("A2", "2");
    Enter("B1", "@SUM(A1..A2)");
    RecalcIfNeeded(false);
    UndoBeginCommand();
    Enter("B1", "'gone");
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(RefNodeCountInUse(), 1);
    Enter("A2", "40");
    RecalcIfNeeded(false);
    EXPECT_EQ(Show("B1"), "=41");
}

TEST_F(EntryUndoTest, RangeSavedOnceComesBackWhole) {
    Enter("A1", "1");
    Enter("A2", "'two");
    Enter("B2", "+A1*3");
    RecalcIfNeeded(false);
    UndoBeginCommand();
    RangeRecord r = RangeMake(CellAt("A1"), CellAt("B3"));
    ASSERT_EQ(RangeChangeBegin(r, kRangeUndoSave | kRangeUndoRemove), kErrOk);
    EXPECT_EQ(Show("A1"), "");
    // Cells written inside the bracket need no records of their own.
    CellStoreNumberValue(CellAt("A3"), 9);
    RangeEditFinish();
    ASSERT_EQ(UndoCommand(), kErrOk);
    RecalcIfNeeded(false);
    EXPECT_EQ(Show("A1"), "1.000000");
    EXPECT_EQ(Show("A2"), "'two");
    EXPECT_EQ(Show("A3"), "");
    EXPECT_EQ(Show("B2"), "=3");
}

TEST_F(EntryUndoTest, LabelPrefixChangeIsUndoable) {
    Enter("A1", "'text");
    UndoBeginCommand();
    ASSERT_EQ(CellLabelPrefixSet(CellAt("A1"), '^'), kErrOk);
    EXPECT_EQ(Show("A1"), "^text");
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(Show("A1"), "'text");
}

// A log that cannot take the record stops the change: the cell keeps its
// content and the caller hears 9218.
TEST_F(EntryUndoTest, ARefusedRecordLeavesTheCellAlone) {
    Enter("A1", "'old");
    UndoBeginCommand();
    MemTestSetLimit(1);
    EXPECT_EQ(CellEnterTyped(CellAt("A1"), "'a much longer replacement text"), kErrMemFull);
    MemTestSetLimit(0);
    EXPECT_EQ(Show("A1"), "'old");
}

// The top value goes in compact when it can, as a real when asked, and ERR
// and NA as special cells.
TEST_F(EntryUndoTest, StoreNumberFromTheValueStack) {
    struct Case {
        const char* what;
        void (*push)();
        bool asReal;
        uint8_t type;
    };
    const Case cases[] = {
        {"integer", [] { ValPushLongDouble(5); }, false, kCellTypeImmediate},
        {"integer as real", [] { ValPushLongDouble(5); }, true, kCellTypeNumber},
        {"fraction", [] { ValPushLongDouble(1.0L / 3); }, false, kCellTypeNumber},
        {"ERR", [] { ValPushErr(); }, false, kCellTypeSpecial},
        {"NA", [] { ValPushNa(); }, true, kCellTypeSpecial},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int depth = ValDepth();
        c.push();
        ASSERT_EQ(c.asReal ? CellStoreReal(CellAt("C1")) : CellStoreNumber(CellAt("C1")), kErrOk);
        EXPECT_EQ(ValDepth(), depth);
        EXPECT_EQ(CellRefType(CellRefGet(CellAt("C1"))), c.type);
    }
    EXPECT_EQ(Show("C1"), "NA");
}

// A formula taken out of a cell keeps its data and leaves the chain; put
// back elsewhere it is linked again and computes there.
TEST_F(EntryUndoTest, TakeAndReplaceAFormula) {
    Enter("A1", "4");
    Enter("B1", "+A1*2");
    RecalcIfNeeded(true);
    CellRef ref = 0;
    UndoBeginCommand();
    ASSERT_EQ(CellTake(CellAt("B1"), &ref, true), kErrOk);
    ASSERT_EQ(CellRefType(ref), kCellTypeFormula);
    EXPECT_EQ(Show("B1"), "");
    ASSERT_EQ(CellReplaceRef(CellAt("B3"), ref), kErrOk);
    Enter("A1", "10");
    RecalcIfNeeded(true);
    EXPECT_EQ(Show("B3"), "=20");
    const char* text = "x";
    EXPECT_EQ(FormulaValueKind(reinterpret_cast<const FormulaRecord*>(CellFarPtr(ref)), &text), 1);
    EXPECT_EQ(text, nullptr);
    size_t length = 0;
    ASSERT_NE(FormulaCodeAt(CellAt("B3"), &length), nullptr);
    EXPECT_GT(length, 0u);
    EXPECT_EQ(FormulaCodeAt(CellAt("A1"), &length), nullptr);
    CellRef none = 1;
    EXPECT_EQ(CellTake(CellAt("Z9"), &none, false), kErrOk);
    EXPECT_EQ(none, 0u);
}

}  // namespace
