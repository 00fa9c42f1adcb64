#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "calc/engine/eval.h"
#include "calc/engine/fndispatch.h"
#include "calc/engine/numeric.h"
#include "calc/engine/valstack.h"
#include "core/app/mainloop.h"
#include "core/files/openfiles.h"
#include "model/cells/cellheap.h"
#include "model/cells/entry.h"
#include "model/cells/formularec.h"
#include "model/cells/modelhooks.h"
#include "model/cells/slice.h"
#include "model/cells/store.h"
#include "model/formula/compiler.h"
#include "model/recalc/recalc.h"
#include "testsupport/model_fixture.h"

namespace {

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::StartModel();
        RecalcSetAutomatic(true);
    }
    void TearDown() override {
        CellHeapSetSegmentLimit(0);
        CellStoreSetCompactionHooks(nullptr, nullptr);
        ModelReset();
    }
};

TEST_F(StoreTest, MissingLevelsReadEmpty) {
    EXPECT_EQ(CellRefGet(AddrMake(0, 0, 7)), 0u);  // sheet never written
    ASSERT_EQ(CellRefSet(AddrMake(2, 100, 0), CellRefMakeImmediate(2)), 0);
    EXPECT_EQ(CellRefGet(AddrMake(9, 100, 0)), 0u);    // column beyond the highest
    EXPECT_EQ(CellRefGet(AddrMake(2, 2000, 0)), 0u);   // block not held
    EXPECT_EQ(CellRefGet(AddrMake(2, 108, 0)), 0u);    // row outside the held stretch
    EXPECT_EQ(CellRefGet(AddrMake(2, 100, 0)), CellRefMakeImmediate(2));
    EXPECT_EQ(SheetHighestColumn(0), 7);
    EXPECT_EQ(SheetHighestColumn(1), -1);
}

TEST_F(StoreTest, LastCellOfFreshSheetGrowsEverything) {
    CellAddr a = AddrMake(255, 8191, 3);
    ASSERT_EQ(CellRefSet(a, CellRefMakeImmediate(10)), 0);
    EXPECT_EQ(SheetHighestColumn(3), 255);
    EXPECT_EQ(ColumnHighestRow(3, 255), 8191);
    // Block 15 holds rows 8184-8191 only.
    EXPECT_EQ(CellRefGet(AddrMake(255, 8184, 3)), 0u);
    ASSERT_EQ(CellRefSet(AddrMake(255, 8184, 3), CellRefMakeImmediate(4)), 0);
    EXPECT_EQ(CellRefGet(a), CellRefMakeImmediate(10));
    // Growing the block in front keeps the words already held.
    ASSERT_EQ(CellRefSet(AddrMake(255, 7680, 3), CellRefMakeImmediate(6)), 0);
    EXPECT_EQ(CellRefGet(a), CellRefMakeImmediate(10));
    EXPECT_EQ(CellRefGet(AddrMake(255, 8184, 3)), CellRefMakeImmediate(4));
    EXPECT_EQ(SheetNextInUse(0), 3);
    EXPECT_EQ(SheetNextInUse(4), 256);
}

TEST_F(StoreTest, RemovingLowersHighestRow) {
    ASSERT_EQ(CellRefSet(AddrMake(0, 5, 0), CellRefMakeImmediate(2)), 0);
    ASSERT_EQ(CellRefSet(AddrMake(0, 900, 0), CellRefMakeImmediate(4)), 0);
    EXPECT_EQ(CellRefRemove(AddrMake(0, 900, 0)), CellRefMakeImmediate(4));
    EXPECT_EQ(ColumnHighestRow(0, 0), 5);
    EXPECT_EQ(CellRefRemove(AddrMake(0, 5, 0)), CellRefMakeImmediate(2));
    EXPECT_EQ(ColumnHighestRow(0, 0), -1);
    EXPECT_EQ(CellRefRemove(AddrMake(0, 5, 0)), 0u);
}

TEST_F(StoreTest, EntryKindsAndCompactNumbers) {
    struct Case {
        long double value;
        bool immediate;
    } cases[] = {{5, true}, {-16384, true}, {16383, true}, {16384, false}, {0.05L, true},
                 {0.1L, true}, {0.123456789L, false}, {1e300L, false}, {0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.value));
        CellAddr a = AddrMake(1, 1, 0);
        ASSERT_EQ(CellStoreNumberValue(a, c.value), 0);
        CellRef r = CellRefGet(a);
        EXPECT_EQ(CellRefIsImmediate(r), c.immediate);
        EXPECT_EQ(CellKind(r), kCellNumber);
        long double back = -1;
        ASSERT_TRUE(CellNumberAt(a, &back));
        EXPECT_EQ(back, c.value);
    }
    ASSERT_EQ(CellStoreText(AddrMake(0, 0, 0), "abc", '^'), 0);
    EXPECT_EQ(CellKind(CellRefGet(AddrMake(0, 0, 0))), kCellLabel);
    EXPECT_STREQ(TextCellAt(AddrMake(0, 0, 0)), "abc");
    EXPECT_EQ(LabelPrefixAt(AddrMake(0, 0, 0)), '^');
    ASSERT_EQ(CellStoreSpecial(AddrMake(0, 0, 0), kSpecialNa), 0);
    EXPECT_EQ(CellKind(CellRefGet(AddrMake(0, 0, 0))), kCellNa);
    ASSERT_EQ(CellErase(AddrMake(0, 0, 0)), 0);
    EXPECT_EQ(CellKind(CellRefGet(AddrMake(0, 0, 0))), kCellBlank);
}

TEST_F(StoreTest, LongLabelIsCutAt512) {
    std::string text(600, 'x');
    ASSERT_EQ(CellStoreText(AddrMake(0, 0, 0), text.c_str(), '\''), 0);
    EXPECT_EQ(std::string(TextCellAt(AddrMake(0, 0, 0))).size(), 511u);  // 512 with the prefix
}

TEST_F(StoreTest, EntryFromValueStack) {
    CellAddr a = AddrMake(0, 0, 0);
    ValPushErr();
    ASSERT_EQ(CellEnterEntry(a), 0);
    EXPECT_EQ(CellKind(CellRefGet(a)), kCellErr);
    ValPushString("hi");
    ASSERT_EQ(CellEnterEntry(a), 0);
    EXPECT_STREQ(TextCellAt(a), "hi");
    EXPECT_EQ(LabelPrefixAt(a), '\'');
    ValPushBlank();
    ASSERT_EQ(CellEnterEntry(a), 0);
    EXPECT_EQ(CellRefGet(a), 0u);
    EXPECT_EQ(ValDepth(), 0);
    // Re-entering an equal number with the one-shot option reports nothing.
    ValPushLongDouble(7);
    ASSERT_EQ(CellEnterEntry(a), 0);
    ChangedMapClear();
    CellEntrySkipIfEqualOnce();
    ValPushLongDouble(7);
    ASSERT_EQ(CellEnterEntry(a), 0);
    EXPECT_FALSE(ChangedMapAny());
    EXPECT_EQ(ValDepth(), 0);
}

TEST_F(StoreTest, ProtectedCellRefusesEntry) {
    CellEntrySetProtectionTest([](CellAddr a) { return a == AddrMake(0, 0, 0); });
    ValPushLongDouble(1);
    EXPECT_EQ(CellEnterEntry(AddrMake(0, 0, 0)), kErrProtectedCell);
    EXPECT_EQ(ValDepth(), 0);
    EXPECT_EQ(CellRefGet(AddrMake(0, 0, 0)), 0u);
    CellEntrySetProtectionTest(nullptr);
}

TEST_F(StoreTest, OutOfMemoryKeepsOldContent) {
    ASSERT_EQ(CellStoreText(AddrMake(0, 0, 0), "old", '\''), 0);
    CellHeapSetSegmentLimit(1);
    std::string big(500, 'y');
    ErrCode err = 0;
    for (int i = 0; i < 200 && !err; ++i) err = CellStoreText(AddrMake(1, static_cast<uint32_t>(i), 0), big.c_str(), '\'');
    EXPECT_EQ(err, kErrMemFull);
    EXPECT_STREQ(TextCellAt(AddrMake(0, 0, 0)), "old");
}

TEST_F(StoreTest, ChangedListFlushesAtSixteen) {
    ChangedListFlush();
    ChangedBitsClearAll();
    for (uint32_t i = 0; i < 15; ++i) ASSERT_EQ(CellStoreNumberValue(AddrMake(0, i, 0), 1), 0);
    EXPECT_EQ(ChangedListCount(), 15);
    EXPECT_FALSE(ChangedBitTest(AddrMake(0, 3, 0)));
    ASSERT_EQ(CellStoreNumberValue(AddrMake(0, 15, 0), 1), 0);
    EXPECT_EQ(ChangedListCount(), 0);
    EXPECT_TRUE(ChangedBitTest(AddrMake(0, 3, 0)));
    ASSERT_EQ(CellStoreNumberValue(AddrMake(0, 16, 0), 1), 0);
    EXPECT_EQ(ChangedListCount(), 1);
    EXPECT_TRUE(ChangedRangeTest(AddrMake(0, 0, 0), AddrMake(3, 8191, 0)));
    EXPECT_FALSE(ChangedRangeTest(AddrMake(1, 0, 0), AddrMake(3, 8191, 0)));
}

TEST_F(StoreTest, ChangedBitsClearOnlyTouchesItsSheet) {
    ChangedBitsClearAll();
    ChangedBitSet(AddrMake(2, 10, 0));
    ChangedBitSet(AddrMake(2, 10, 1));
    ChangedBitsClear(1);
    EXPECT_TRUE(ChangedBitTest(AddrMake(2, 10, 0)));
    EXPECT_FALSE(ChangedBitTest(AddrMake(2, 10, 1)));  // also the remembered last address
    EXPECT_FALSE(ChangedRangeTest(AddrMake(0, 0, 1), AddrMake(7, 8191, 1)));
}

struct Visit {
    std::vector<CellAddr> seen;
    static int Fn(void* ctx, CellAddr a, CellRef) {
        static_cast<Visit*>(ctx)->seen.push_back(a);
        return 0;
    }
};

TEST_F(StoreTest, ScansAndNavigation) {
    // A1, A2, B1 and column C at row 2000.
    for (CellAddr a : {AddrMake(0, 0, 0), AddrMake(0, 1, 0), AddrMake(1, 0, 0), AddrMake(2, 1999, 0)})
        ASSERT_EQ(CellStoreNumberValue(a, 1), 0);
    Visit cw, rw;
    EXPECT_EQ(SheetScanCells(0, false, 0, Visit::Fn, &cw), 0);
    EXPECT_EQ(SheetScanCells(0, true, 0, Visit::Fn, &rw), 0);
    std::vector<CellAddr> colWise{AddrMake(0, 0, 0), AddrMake(0, 1, 0), AddrMake(1, 0, 0), AddrMake(2, 1999, 0)};
    std::vector<CellAddr> rowWise{AddrMake(0, 0, 0), AddrMake(1, 0, 0), AddrMake(0, 1, 0), AddrMake(2, 1999, 0)};
    EXPECT_EQ(cw.seen, colWise);
    EXPECT_EQ(rw.seen, rowWise);
    CellAddr a = AddrMake(2, 0, 0);
    ASSERT_EQ(ColumnNextCell(&a, kFilterStored), 1);
    EXPECT_EQ(a, AddrMake(2, 1999, 0));
    a = AddrMake(2, 2000, 0);
    EXPECT_EQ(ColumnNextCell(&a, kFilterStored), 0);
    // End+Right from A1 (B1 filled) runs to B1; from B1 it jumps on to IV.
    EXPECT_EQ(CellEndNavigate(AddrMake(0, 0, 0), 3), AddrMake(1, 0, 0));
    EXPECT_EQ(CellEndNavigate(AddrMake(1, 0, 0), 3), AddrMake(255, 0, 0));
    EXPECT_EQ(CellEndNavigate(AddrMake(0, 1, 0), 2), AddrMake(0, 8191, 0));
    EXPECT_EQ(CellEndNavigate(AddrMake(0, 5, 0), 4), AddrMake(0, 1, 0));
    EXPECT_EQ(CellEndNavigate(AddrMake(2, 0, 0), 2), AddrMake(2, 1999, 0));
}

TEST_F(StoreTest, ActiveAreaEndCoversOneSheetOrTheWholeFile) {
    FileListReset();
    ASSERT_EQ(FileSheetsInsert(0, 2), kErrOk);  // file 0: sheets 0-2
    FileId other = -1;
    ASSERT_EQ(FileListAppend(1, "", &other), kErrOk);  // sheet 3
    ASSERT_EQ(CellStoreNumberValue(AddrMake(4, 9, 0), 1), 0);
    ASSERT_EQ(CellStoreNumberValue(AddrMake(1, 40, 2), 1), 0);
    ASSERT_EQ(CellStoreNumberValue(AddrMake(30, 500, 3), 1), 0);  // other file: not counted
    EXPECT_EQ(ActiveAreaEnd(AddrMake(0, 0, 0), 0, false), AddrMake(4, 9, 0));
    EXPECT_EQ(ActiveAreaEnd(AddrMake(0, 0, 0), 10, false), AddrMake(4, 40, 0));
    EXPECT_EQ(CellEndNavigate(AddrMake(0, 0, 2), 10), AddrMake(4, 40, 2));
    EXPECT_EQ(ActiveAreaEnd(AddrMake(0, 0, 1), 0, false), AddrMake(0, 0, 1));  // empty sheet
}

TEST_F(StoreTest, SlicedScanResumesWithoutSkipOrRepeat) {
    for (uint32_t c = 0; c < 3; ++c)
        for (uint32_t r = 0; r < 1100; r += 3) ASSERT_EQ(CellStoreNumberValue(AddrMake(c, r, 0), 1), 0);
    // A clock that advances a lot on every reading: each block check ends the slice.
    static uint32_t now = 0;
    SliceSetClock([] { return now += 1000; });
    Visit v;
    int slices = 0;
    uint16_t flags = kScanSliced;
    SliceBegin(150);
    while (SheetScanCells(0, false, flags, Visit::Fn, &v) == 1) {
        ++slices;
        flags = kScanSliced | kScanResume;
        // A cell written between slices into the block being walked.
        if (slices == 2) {
            ASSERT_EQ(CellStoreNumberValue(AddrMake(1, 1001, 0), 1), 0);
        }
        SliceBegin(150);
    }
    SliceSetClock(nullptr);
    EXPECT_GT(slices, 2);
    Visit whole;
    SheetScanCells(0, false, 0, Visit::Fn, &whole);
    EXPECT_EQ(v.seen.size(), whole.seen.size());
    EXPECT_EQ(v.seen, whole.seen);
}

}  // namespace

namespace {

std::vector<int> g_compactTasks;

// Removing cells leaves their arrays until the idle task shrinks or
// releases them; the cells left keep their values.
TEST_F(StoreTest, CompactionShrinksAndReleasesArrays) {
    g_compactTasks.clear();
    CellStoreSetCompactionHooks([](int t) { g_compactTasks.push_back(t); }, [] { return 0; });
    for (uint32_t r = 0; r < 100; ++r) ASSERT_EQ(CellRefSet(AddrMake(0, r, 0), CellRefMakeImmediate(1)), 0);
    ASSERT_EQ(CellRefSet(AddrMake(0, 600, 0), CellRefMakeImmediate(2)), 0);
    size_t full = CellStoreDirectoryBytes();
    for (uint32_t r = 0; r < 90; ++r) CellRefRemove(AddrMake(0, r, 0), true);
    CellRefRemove(AddrMake(0, 600, 0), true);  // block 1 is empty now
    EXPECT_EQ(g_compactTasks, std::vector<int>{kTaskCompact});  // requested once
    EXPECT_EQ(CellStoreDirectoryBytes(), full);
    EXPECT_EQ(CellStoreCompactSlice(), 0);
    // Rows 88..99 stay (whole groups of 8 in front dropped), block 1 gone.
    // (The array held rows 0..103 and block 1 rows 600..607.)
    EXPECT_EQ(full - CellStoreDirectoryBytes(), (104 + 8 - 16) * sizeof(CellRef));
    EXPECT_EQ(CellStoreCompactionPending(), 0u);
    for (uint32_t r = 90; r < 100; ++r) EXPECT_EQ(CellRefGet(AddrMake(0, r, 0)), CellRefMakeImmediate(1));
    EXPECT_EQ(CellRefGet(AddrMake(0, 89, 0)), 0u);
    // The array grows again in front when a cell returns there.
    ASSERT_EQ(CellRefSet(AddrMake(0, 3, 0), CellRefMakeImmediate(3)), 0);
    EXPECT_EQ(CellRefGet(AddrMake(0, 3, 0)), CellRefMakeImmediate(3));
    EXPECT_EQ(CellRefGet(AddrMake(0, 95, 0)), CellRefMakeImmediate(1));
    // While a macro runs the full pass is asked for at once.
    CellStoreSetCompactionHooks([](int t) { g_compactTasks.push_back(t); }, [] { return 1; });
    CellRefRemove(AddrMake(0, 3, 0), true);
    EXPECT_EQ(g_compactTasks.back(), kTaskCellStore);
    EXPECT_EQ(CellStoreCompactRun(), 0);
    CellStoreSetCompactionHooks(nullptr, nullptr);
}

}  // namespace

namespace {

std::vector<int> Bits(const uint8_t* bitmap) {
    std::vector<int> out;
    for (int c = BitmapFindNext(bitmap, 0); c >= 0; c = BitmapFindNext(bitmap, c + 1)) out.push_back(c);
    return out;
}

// Shown rows are exact per column; other rows are known by the box only.
TEST_F(StoreTest, ChangedMapKeepsShownRowsExact) {
    ChangedMapClear();
    ASSERT_EQ(ChangedMapSize(3), kErrOk);
    ChangedMapAddRows(10, 0, 5);  // only rows 10..12 fit
    int cursor = 0, row = -1, sheet = -1, n = 0;
    while (ChangedMapNextRow(&cursor, &row, &sheet)) ++n;
    EXPECT_EQ(n, 3);
    CellMarkChanged(AddrMake(4, 10, 0));
    CellMarkChanged(AddrMake(7, 10, 0));
    CellMarkChanged(AddrMake(2, 40, 0));  // no entry: the box grows
    EXPECT_EQ(Bits(ChangedMapRowBits(AddrMake(0, 10, 0), true)), (std::vector<int>{4, 7}));
    EXPECT_TRUE(ChangedMapTest(AddrMake(7, 10, 0)));
    EXPECT_FALSE(ChangedMapTest(AddrMake(5, 10, 0)));
    EXPECT_TRUE(ChangedMapTest(AddrMake(9, 40, 0)));    // no entry: taken as changed
    EXPECT_FALSE(ChangedMapTest(AddrMake(9, 41, 0)));   // outside the box
    EXPECT_FALSE(ChangedMapTest(AddrMake(9, 10, 1)));   // another sheet's box is empty
    CellBox b = ChangedMapBox(0);
    EXPECT_EQ(b.firstColumn, 2);
    EXPECT_EQ(b.lastRow, 40);
    ChangedMapMarkRange(AddrMake(0, 11, 0), AddrMake(1, 12, 0));
    EXPECT_EQ(Bits(ChangedMapRowBits(AddrMake(0, 12, 0), true)), (std::vector<int>{0, 1}));
    EXPECT_EQ(BitmapFindPrev(ChangedMapRowBits(AddrMake(0, 10, 0), true), 6), 4);
    EXPECT_EQ(BitmapFindPrev(ChangedMapRowBits(AddrMake(0, 10, 0), true), 3), -1);
}

TEST_F(StoreTest, ChangedMapShifts) {
    ChangedMapClear();
    ASSERT_EQ(ChangedMapSize(8), kErrOk);
    ChangedMapAddRows(5, 0, 3);  // 5, 6, 7
    CellMarkChanged(AddrMake(3, 6, 0));
    CellMarkChanged(AddrMake(3, 7, 0));
    // Two rows deleted at 6: the entries of rows 6 and 7 would land before
    // row 6 and are dropped; row 5 lies before the change and stays.
    ChangedMapShiftRows(0, 0, 6, -2);
    int cursor = 0, row = -1, sheet = -1;
    std::vector<int> rows;
    while (ChangedMapNextRow(&cursor, &row, &sheet)) rows.push_back(row);
    EXPECT_EQ(rows, std::vector<int>{5});
    CellBox b = ChangedMapBox(0);
    EXPECT_EQ(b.firstRow, 6);  // stopped at the row
    // A sheet with an empty box is taken as changed in column A.
    b = ChangedMapBox(1);
    EXPECT_EQ(b.firstColumn, 0xFFFF);
    ChangedMapShiftRows(1, 1, 0, 1);
    b = ChangedMapBox(1);
    EXPECT_EQ(b.firstColumn, 0);
    EXPECT_EQ(b.lastRow, 8191);
    // Columns: bits at 3 and up move right by 2; the two shifted in are set.
    CellMarkChanged(AddrMake(4, 5, 0));
    ChangedMapShiftColumns(0, 0, 3, 2);
    EXPECT_EQ(Bits(ChangedMapRowBits(AddrMake(0, 5, 0), true)), (std::vector<int>{3, 4, 6}));
}

}  // namespace

namespace {

using testsupport::CellAt;

// A label longer than 512 bytes is cut at the last whole character: a
// multi-byte character straddling the limit goes whole.
TEST_F(StoreTest, LongLabelCutKeepsWholeCharacters) {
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
TEST_F(StoreTest, RangeFinishMarksTheDisplayEvenWhenSilent) {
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
TEST_F(StoreTest, RangeRemoveWithoutTheLogStillEmptiesTheRange) {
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
TEST_F(StoreTest, SilentBracketMarksOnlyFormulasThatNeedIt) {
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
TEST_F(StoreTest, ClearingASheetForgetsTheCachedResult) {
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
TEST_F(StoreTest, FullCompactionLeavesShrinkingToTheIdleTask) {
    g_tasks.clear();
    CellStoreSetCompactionHooks([](int t) { g_tasks.push_back(t); }, [] { return 1; });
    for (uint32_t r = 0; r < 100; ++r) ASSERT_EQ(CellRefSet(AddrMake(0, r, 0), CellRefMakeImmediate(1)), 0);
    ASSERT_EQ(CellRefSet(AddrMake(0, 600, 0), CellRefMakeImmediate(2)), 0);
    size_t full = CellStoreDirectoryBytes();
    for (uint32_t r = 0; r < 90; ++r) CellRefRemove(AddrMake(0, r, 0), true);
    CellRefRemove(AddrMake(0, 600, 0), true);
    ASSERT_FALSE(g_tasks.empty());
    EXPECT_EQ(g_tasks.back(), kTaskCellStore);
    g_tasks.clear();
    ASSERT_EQ(CellStoreCompactRun(), 0);
    EXPECT_EQ(full - CellStoreDirectoryBytes(), 8 * sizeof(CellRef));  // block 1 released
    EXPECT_EQ(g_tasks, std::vector<int>{kTaskCompact});
    EXPECT_EQ(CellStoreCompactSlice(), 0);
    // Rows 88..103 are left of the 104 the array held.
    EXPECT_EQ(full - CellStoreDirectoryBytes(), (8 + 88) * sizeof(CellRef));
    for (uint32_t r = 90; r < 100; ++r) EXPECT_EQ(CellRefGet(AddrMake(0, r, 0)), CellRefMakeImmediate(1));
    EXPECT_EQ(CellStoreCompactionPending(), 0u);
}

}  // namespace
