/*
 * Checks the state that selecting and pointing keep between calls: a saved range, a first address,
 * a reference base, the point mode hooks and a collection of sub-ranges. The plain tests call the
 * helpers directly and reset them first, while those on the fixture run against a started model
 * and remove their hooks afterwards. Hooks are lambdas without captures that reach file-level
 * variables, so each test sets those variables before it relies on them. Results are then read
 * both from the answers and from what the hooks recorded.
 */
#include "model/cells/selection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "core/files/openfiles.h"
#include "model/cells/modelhooks.h"
#include "model/cells/refnode.h"
#include "testsupport/model_fixture.h"

namespace {

CellAddr g_pointer = kAddrNone;

TEST(Selection, SavedSlotAndFirstAddress) {
    SelectionHelpersReset();
    RangeRecord a = RangeMake(AddrMake(0, 0, 0), AddrMake(1, 1, 0));
    // With false the range passed in is ignored and the saved one is handed over, so even an
    // argument with good corners gives kAddrNone while the slot is empty.
    EXPECT_EQ(SelectionSaveSlot(a, false).start, kAddrNone);  // nothing pushed
    SelectionSaveSlot(a, true);
    // Handing the range over empties the slot, so the same call finds nothing the second time.
    EXPECT_EQ(SelectionSaveSlot(RangeRecord{}, false).end, a.end);
    EXPECT_EQ(SelectionSaveSlot(RangeRecord{}, false).start, kAddrNone);
    RefFirstAddrSave(AddrMake(2, 2, 0));
    RefFirstAddrSave(AddrMake(3, 3, 0));  // one is kept already
    EXPECT_EQ(RefFirstAddrTake(), AddrMake(2, 2, 0));
    EXPECT_EQ(RefFirstAddrTake(), kAddrNone);
}

TEST(Selection, ReferenceBaseNestsAndRestores) {
    SelectionHelpersReset();
    g_pointer = AddrMake(1, 1, 0);
    RefBaseSetCellPointerHooks([] { return g_pointer; }, [](CellAddr a) { g_pointer = a; });
    RefBaseBegin();
    // Only the outermost begin takes the pointer as base. This one just deepens the nesting, and
    // it needs an end of its own.
    RefBaseBegin();
    g_pointer = AddrMake(5, 5, 0);
    EXPECT_EQ(RefBaseGet(), AddrMake(1, 1, 0));
    // Moves the pointer back to the base through the setter hook, without closing a bracket.
    RefBaseRestore();
    EXPECT_EQ(g_pointer, AddrMake(1, 1, 0));
    RefBaseEnd();
    g_pointer = AddrMake(7, 7, 0);
    EXPECT_EQ(RefBaseGet(), AddrMake(1, 1, 0));  // still inside the outer bracket
    RefBaseEnd();
    // With every bracket closed the base is simply the current pointer again.
    EXPECT_EQ(RefBaseGet(), AddrMake(7, 7, 0));
    RefBaseSetCellPointerHooks(nullptr, nullptr);
    // Asking changes the state: the same call answers 1 first and 0 the next time.
    EXPECT_EQ(RefPrefixMode(2), 1);
    EXPECT_EQ(RefPrefixMode(2), 0);
}

TEST(Selection, WholeColumnsAndNodes) {
    struct Case {
        uint32_t c0, r0, c1, r1;
        int want;
        uint8_t flags;
    } cases[] = {
        {1, 0, 2, 8191, 255, 0x80},  // normalised: corners in order
        {0, 0, 255, 8191, 255, 255},
        {1, 1, 2, 8191, 0, 0},
    };
    for (const auto& c : cases) {
        RangeRecord r = RangeMake(AddrMake(c.c0, c.r0, 0), AddrMake(c.c1, c.r1, 0));
        // Cleared first, so the flags compared below come from RangeWholeColumns alone.
        r.flags = 0;
        EXPECT_EQ(RangeWholeColumns(&r, true), c.want);
        EXPECT_EQ(r.flags, c.flags);
    }
    // This test has no fixture, so it resets the model itself before and after using nodes.
    ModelReset();
    RangeRecord r = RangeMake(AddrMake(1, 2, 0), AddrMake(3, 4, 0));
    FarAddr node = RefNodeForRange(r, 0);
    RangeRecord back;
    ASSERT_TRUE(RangeRecordFromNode(&back, node));
    EXPECT_EQ(back.start, r.start);
    EXPECT_EQ(back.end, r.end);
    EXPECT_EQ(back.flags, r.flags);
    const uint16_t list[] = {5, 9, 12};
    EXPECT_EQ(WordListFind(12, list, 3), 2);
    EXPECT_EQ(WordListFind(7, list, 3), -1);
    ModelReset();
}

// With a model: point mode asking the dialogs, the lock of a sheet's file,
// and the selection collection kept as hidden names.
class SelectionModel : public ::testing::Test {
protected:
    void SetUp() override { testsupport::StartModel(); }
    void TearDown() override {
        // Empty hook sets replace the test's own, so no later test calls into them.
        SelCollectionSetHooks(SelCollectionHooks{});
        PointModeSetHooks(PointModeHooks{});
        SelectionHelpersReset();
        ModelReset();
    }
};

// A toolkit stand-in: object 1 is the frame's, 10 the dialog's edit object,
// 11 and 12 its other objects.
struct FakeToolkit {
    uint16_t dialog = 0;
    std::vector<std::pair<uint16_t, uint16_t>> sent;
    // Indexed by object number, hence 13 entries for numbers up to 12. A reply that is not set is
    // 0.
    long replies[13] = {};
};
FakeToolkit g_toolkit;

TEST_F(SelectionModel, PointModeQueriesAskTheRightObject) {
    // The toolkit is shared at file level, so messages and replies from an earlier run are dropped
    // here.
    g_toolkit = FakeToolkit{};
    PointModeHooks h;
    h.activeDialog = [] { return g_toolkit.dialog; };
    h.dialogEdit = [](uint16_t) -> uint16_t { return 10; };
    h.frameObject = []() -> uint16_t { return 1; };
    h.send = [](uint16_t object, uint16_t message, long) {
        g_toolkit.sent.push_back({object, message});
        return g_toolkit.replies[object];
    };
    h.dialogObjects = [](uint16_t, uint16_t* list, int max) {
        const uint16_t objects[] = {10, 11, 12};
        // The list may be shorter than the objects on offer, so no more than max entries are
        // written.
        int n = std::min(max, 3);
        std::copy(objects, objects + n, list);
        return n;
    };
    h.commandRunning = [] { return true; };
    PointModeSetHooks(h);

    g_toolkit.replies[1] = 1;
    EXPECT_TRUE(PointModeTakesRef());  // no dialog: the frame's object answers
    EXPECT_EQ(g_toolkit.sent.back(), (std::pair<uint16_t, uint16_t>{1, kMsgTakesPointedRef}));
    g_toolkit.dialog = 5;
    // With a dialog active the question goes to its edit object, whose reply is still 0. The
    // frame's 1 must not count any more.
    EXPECT_FALSE(PointModeTakesRef());
    EXPECT_EQ(g_toolkit.sent.back(), (std::pair<uint16_t, uint16_t>{10, kMsgTakesPointedRef}));
    g_toolkit.replies[10] = 3;
    EXPECT_EQ(PointModeNotify(0), 3);
    EXPECT_EQ(g_toolkit.sent.back().second, kMsgPointNotify);

    // The broadcast keeps the last answer that is not -20.
    g_toolkit.replies[11] = 6;
    g_toolkit.replies[12] = kPointAnswerIgnored;
    // Object 10 answers 3, 11 answers 6 and 12 the ignored value, so 6 is the last one that
    // counts.
    EXPECT_EQ(PointModeBroadcast(2), 6);
    g_toolkit.dialog = 0;
    EXPECT_EQ(PointModeBroadcast(2), 0);  // no dialog, nobody to ask
    EXPECT_TRUE(PointCommandRunning());

    PointModeSetHooks(PointModeHooks{});
    // Without hooks the questions answer false.
    EXPECT_FALSE(PointModeTakesRef());
    EXPECT_FALSE(PointCommandRunning());
}

TEST_F(SelectionModel, SheetFileLockFollowsTheFileOfTheSheet) {
    FileId second = -1;
    // The first file holds sheet 0, so the two sheets of this one are 1 and 2. Locking it must
    // show on sheet 2 and not on sheet 0.
    ASSERT_EQ(FileListAppend(2, "", &second), 0);
    FileSetLocked(second, true);
    EXPECT_FALSE(SheetFileIsLocked(0));
    EXPECT_TRUE(SheetFileIsLocked(2));
    EXPECT_FALSE(SheetFileIsLocked(200));  // no file holds it
}

std::vector<std::pair<bool, CellAddr>> g_recorded;
std::vector<CellAddr> g_applied;

TEST_F(SelectionModel, CollectionKeepsOrderAndClears) {
    g_recorded.clear();
    g_applied.clear();
    SelCollectionHooks hooks;
    hooks.record = [](bool first, const RangeRecord& r) { g_recorded.push_back({first, r.start}); };
    hooks.apply = [](const RangeRecord* rs, int n) {
        for (int i = 0; i < n; ++i) g_applied.push_back(rs[i].start);
    };
    SelCollectionSetHooks(hooks);
    // Twelve sub-ranges: the order is the order they came in, not the
    // names' collating order ("GuiPrimRng10" before "GuiPrimRng2").
    std::vector<CellAddr> starts;
    for (uint32_t i = 0; i < 12; ++i) {
        CellAddr a = AddrMake(i, i, 0);
        starts.push_back(a);
        // Range i covers three rows of column i, from row i to i + 2, so each start is different
        // and a wrong order shows up.
        ASSERT_EQ(SelCollectionAdd(RangeMake(a, AddrMake(i, i + 2, 0))), 0);
    }
    ASSERT_EQ(SelCollectionCount(), 12);
    RangeRecord r;
    // Position 9 is past the point where collated names would have moved the two-digit ones
    // forward. Positions run from 0 to 11, so 12 is refused.
    ASSERT_TRUE(SelCollectionGet(9, &r));
    EXPECT_EQ(r.start, starts[9]);
    EXPECT_EQ(r.end, AddrMake(9, 11, 0));
    EXPECT_FALSE(SelCollectionGet(12, &r));

    EXPECT_EQ(SelCollectionApply(), 12);
    EXPECT_EQ(g_applied, starts);
    EXPECT_EQ(SelCollectionRecord(), 12);
    ASSERT_EQ(g_recorded.size(), 12u);
    EXPECT_TRUE(g_recorded[0].first);
    // Only the first range is recorded with the flag set, which separates the start of a selection
    // from the ranges added to it.
    for (size_t i = 1; i < g_recorded.size(); ++i) EXPECT_FALSE(g_recorded[i].first);

    SelCollectionClear();
    EXPECT_EQ(SelCollectionCount(), 0);
    // The answer is the number of ranges applied, so an empty collection gives 0 and not an error.
    EXPECT_EQ(SelCollectionApply(), 0);
    // A new collection starts its index again.
    ASSERT_EQ(SelCollectionAdd(RangeMake(starts[3], starts[3])), 0);
    ASSERT_TRUE(SelCollectionGet(0, &r));
    EXPECT_EQ(r.start, starts[3]);
}

}  // namespace
