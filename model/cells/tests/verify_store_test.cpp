#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "calc/engine/eval.h"
#include "core/files/openfiles.h"
#include "model/cells/entry.h"
#include "model/cells/formularec.h"
#include "model/cells/store.h"
#include "model/formula/compiler.h"
#include "model/recalc/recalc.h"
#include "testsupport/model_fixture.h"

namespace {

using testsupport::CellAt;

class VerifyStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::StartModel();
        RecalcSetAutomatic(true);
    }
    void TearDown() override {
        CellStoreSetCompactionHooks(nullptr, nullptr);
        ModelReset();
    }
};

// A label longer than 512 bytes is cut at the last whole character: a
// multi-byte character straddling the limit goes whole.
TEST_F(VerifyStoreTest, LongLabelCutKeepsWholeCharacters) {
    struct Case {
        const char* what;
        std::string text;
        size_t kept;  // text bytes stored behind the prefix
    } cases[] = {
        {"single bytes", std::string(600, 'x'), 511},
        {"two-byte character ends at the limit", std::string(509, 'x') + "\x01" "A" + "yyy", 511},
        {"two-byte character straddles the limit", std::string(510, 'x') + "\x01" "A" + "yyy", 510},
        {"three-byte character straddles the limit", std::string(509, 'x') + "\x10" "AB" + "yyy", 509},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CellAddr a = CellAt("A1");
        ASSERT_EQ(CellStoreText(a, c.text.c_str(), '\''), kErrOk);
        ASSERT_NE(TextCellAt(a), nullptr);
        EXPECT_EQ(std::string(TextCellAt(a)), c.text.substr(0, c.kept));
        EXPECT_EQ(LabelPrefixAt(a), '\'');
    }
}

// Every range bracket ends with the range marked for the display; only the
// silent ones (flags 2 and 8) leave the changed bits of recalculation alone.
TEST_F(VerifyStoreTest, RangeFinishMarksTheDisplayEvenWhenSilent) {
    struct Case {
        uint16_t flags;
        bool changedBits;
    } cases[] = {{0, true}, {kRangeChangeSilent2, false}, {kRangeChangeSilent8, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        ChangedMapClear();
        ChangedBitsClearAll();
        SheetChangedBitsClear();
        RangeRecord r;
        r.start = CellAt("B2");
        r.end = CellAt("C4");
        ASSERT_EQ(RangeChangeBegin(r, c.flags), kErrOk);
        ASSERT_EQ(CellStoreNumberValue(CellAt("C3"), 7), kErrOk);
        EXPECT_FALSE(ChangedMapAny());  // nothing per cell inside the bracket
        RangeEditFinish();
        EXPECT_TRUE(ChangedMapAny());
        CellBox b = ChangedMapBox(0);
        EXPECT_EQ(b.firstColumn, 1);
        EXPECT_EQ(b.firstRow, 1);
        EXPECT_EQ(b.lastColumn, 2);
        EXPECT_EQ(b.lastRow, 3);
        EXPECT_TRUE(SheetChangedBitTest(0));
        EXPECT_EQ(ChangedBitTest(CellAt("B2")), c.changedBits);
    }
}

// Removing the range's cells does not depend on the log recording.
TEST_F(VerifyStoreTest, RangeRemoveWithoutTheLogStillEmptiesTheRange) {
    ASSERT_EQ(CellStoreNumberValue(CellAt("A1"), 1), kErrOk);
    ASSERT_EQ(CellStoreText(CellAt("A2"), "x", '\''), kErrOk);
    ASSERT_EQ(CellStoreNumberValue(CellAt("B1"), 3), kErrOk);  // outside
    RangeRecord r;
    r.start = CellAt("A1");
    r.end = CellAt("A5");
    ASSERT_EQ(RangeChangeBegin(r, kRangeUndoSave | kRangeUndoRemove), kErrOk);
    RangeEditFinish();
    EXPECT_EQ(CellRefGet(CellAt("A1")), 0u);
    EXPECT_EQ(CellRefGet(CellAt("A2")), 0u);
    EXPECT_NE(CellRefGet(CellAt("B1")), 0u);
}

// Inside a silent bracket a new formula keeps the value it brings unless it
// is already dirty, volatile or clock-dependent.
TEST_F(VerifyStoreTest, SilentBracketMarksOnlyFormulasThatNeedIt) {
    uint8_t code[kFormulaCodeBuffer];
    CompileResult res;
    ASSERT_EQ(FormulaCompile("+A1*2", CellAt("B1"), code, &res), 0);
    struct Case {
        uint8_t flags;
        bool dirty;
    } cases[] = {{0, false}, {kFormulaDirty, true}, {kFormulaVolatile, true}, {kFormulaClock, true}};
    RangeRecord r;
    r.start = CellAt("B1");
    r.end = CellAt("B4");
    ASSERT_EQ(RangeChangeBegin(r, kRangeChangeSilent8), kErrOk);
    uint32_t row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        CellAddr a = AddrMake(1, row++, 0);
        ASSERT_EQ(FormulaCellStore(a, code, res.codeLength, c.flags), kErrOk);
        FarAddr rec = FormulaRecordAt(a);
        ASSERT_NE(rec, 0u);
        EXPECT_EQ((reinterpret_cast<FormulaRecord*>(CellFarPtr(rec))->flags & kFormulaDirty) != 0, c.dirty);
    }
    RangeEditFinish();
}

// The last stored formula result is cached by address; a cleared sheet
// must not leave it behind.
TEST_F(VerifyStoreTest, ClearingASheetForgetsTheCachedResult) {
    uint8_t code[kFormulaCodeBuffer];
    CompileResult res;
    ASSERT_EQ(FormulaCompile("+A1", CellAt("B1"), code, &res), 0);
    ASSERT_EQ(CellStoreNumberValue(CellAt("A1"), 5), kErrOk);
    long double v99 = 99;
    uint8_t cached[10];
    std::memcpy(cached, &v99, 10);
    EvalResultCacheSet(CellAt("A1"), cached);
    SheetClear(0);
    EvalSetCurrentCell(CellAt("B1"));
    uint8_t out[10] = {};
    if (FormulaEvalNumber(code, res.codeLength, out)) {
        long double v = 0;
        std::memcpy(&v, out, 10);
        EXPECT_EQ(v, 0.0L);
    } else {
        FormulaEval(code, res.codeLength);
        EXPECT_EQ(testsupport::PopResultText(), "n:0");
    }
    FormulaCodeRelease(code, res.codeLength);
}

std::vector<int> g_tasks;

// The full pass while a macro runs only releases emptied arrays; it leaves
// the shrinking of the others to the idle task, which it requests.
TEST_F(VerifyStoreTest, FullCompactionLeavesShrinkingToTheIdleTask) {
    g_tasks.clear();
    CellStoreSetCompactionHooks([](int t) { g_tasks.push_back(t); }, [] { return 1; });
    for (uint32_t r = 0; r < 100; ++r) ASSERT_EQ(CellRefSet(AddrMake(0, r, 0), CellRefMakeImmediate(1)), 0);
    ASSERT_EQ(CellRefSet(AddrMake(0, 600, 0), CellRefMakeImmediate(2)), 0);
    size_t full = CellStoreDirectoryBytes();
    for (uint32_t r = 0; r < 90; ++r) CellRefRemove(AddrMake(0, r, 0), true);
    CellRefRemove(AddrMake(0, 600, 0), true);
    ASSERT_FALSE(g_tasks.empty());
    EXPECT_EQ(g_tasks.back(), kTaskCompactNow);
    g_tasks.clear();
    ASSERT_EQ(CellStoreCompactRun(), 0);
    EXPECT_EQ(full - CellStoreDirectoryBytes(), 8 * sizeof(CellRef));  // block 1 released
    EXPECT_EQ(g_tasks, std::vector<int>{kTaskCompactIdle});
    EXPECT_EQ(CellStoreCompactSlice(), 0);
    // Rows 88..103 are left of the 104 the array held.
    EXPECT_EQ(full - CellStoreDirectoryBytes(), (8 + 88) * sizeof(CellRef));
    for (uint32_t r = 90; r < 100; ++r) EXPECT_EQ(CellRefGet(AddrMake(0, r, 0)), CellRefMakeImmediate(1));
    EXPECT_EQ(CellStoreCompactionPending(), 0u);
}

}  // namespace
