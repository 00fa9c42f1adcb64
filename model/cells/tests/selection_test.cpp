#include "model/cells/selection.h"

#include <gtest/gtest.h>

#include "model/cells/modelhooks.h"
#include "model/cells/refnode.h"

namespace {

CellAddr g_pointer = kAddrNone;

TEST(Selection, SavedSlotAndFirstAddress) {
    SelectionHelpersReset();
    RangeRecord a = RangeMake(AddrMake(0, 0, 0), AddrMake(1, 1, 0));
    EXPECT_EQ(SelectionSaveSlot(a, false).start, kAddrNone);  // nothing pushed
    SelectionSaveSlot(a, true);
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
    RefBaseBegin();
    g_pointer = AddrMake(5, 5, 0);
    EXPECT_EQ(RefBaseGet(), AddrMake(1, 1, 0));
    RefBaseRestore();
    EXPECT_EQ(g_pointer, AddrMake(1, 1, 0));
    RefBaseEnd();
    g_pointer = AddrMake(7, 7, 0);
    EXPECT_EQ(RefBaseGet(), AddrMake(1, 1, 0));  // still inside the outer bracket
    RefBaseEnd();
    EXPECT_EQ(RefBaseGet(), AddrMake(7, 7, 0));
    RefBaseSetCellPointerHooks(nullptr, nullptr);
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
        r.flags = 0;
        EXPECT_EQ(RangeWholeColumns(&r, true), c.want);
        EXPECT_EQ(r.flags, c.flags);
    }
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

}  // namespace
