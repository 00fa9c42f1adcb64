/*
 * Tests lists that keep fixed-size elements in a chain of blocks, with blocks taken from the
 * general pool or from a scratch pool. Each test creates a list, binds an iterator to it, and then
 * appends, walks, seeks and removes through that iterator. Small integers serve as elements, so a
 * walk can be compared with an expected sequence, and block counts and pool usage show when a
 * block is taken or given back. The fixture starts the memory system before each test and ends it
 * afterwards, so lists and pools do not carry over.
 */
#include "core/memory/blklist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/memory/farmem.h"
#include "core/memory/pool.h"
#include "core/memory/scratch.h"
#include "testsupport/memory_fixture.h"

namespace {

class BlkListTest : public ::testing::Test {
protected:
    // A fatal failure inside StartMemory returns from that function alone; this wrapper makes it
    // stop SetUp as well, so the test body does not run on memory that never started.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(testsupport::StartMemory()); }
    void TearDown() override { testsupport::EndMemory(); }
    // Being void lets this helper use ASSERT_NE, which returns from the helper but not from the
    // test that called it.
    static void AppendInts(BlkListIter* it, int from, int to) {
        for (int v = from; v < to; ++v) {
            void* e = BlkListAppend(it);
            ASSERT_NE(e, nullptr);
            MemWr32(e, static_cast<uint32_t>(v));
        }
    }
    static std::vector<int> Forward(BlkListIter* it) {
        std::vector<int> out;
        // First places the iterator before the first element, so the first call to Next yields
        // that element. Last and Prev mirror this in Backward.
        BlkListIterFirst(it);
        while (void* e = BlkListIterNext(it)) {
            out.push_back(static_cast<int>(MemRd32(e)));
        }
        return out;
    }
    static std::vector<int> Backward(BlkListIter* it) {
        std::vector<int> out;
        BlkListIterLast(it);
        while (void* e = BlkListIterPrev(it)) {
            out.push_back(static_cast<int>(MemRd32(e)));
        }
        return out;
    }
    static std::vector<int> Range(int from, int to) {
        std::vector<int> v;
        for (int i = from; i < to; ++i) v.push_back(i);
        return v;
    }
};

TEST_F(BlkListTest, CreateLeavesTheHeaderInTheSlot) {
    BlkList* list = BlkListCreate(4, 8, 3, kBlkListGeneralPool);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(MemSlotGet(3), list);
    EXPECT_EQ(BlkListElementSize(list, 3), 4);
    // Eight elements of 4 bytes and 14 bytes of block overhead make 46.
    EXPECT_EQ(BlkListBlockSize(list, 3), 4 * 8 + 14);
    EXPECT_EQ(BlkListCount(3, list), 0);
    EXPECT_EQ(BlkListFirstElement(list, 3), nullptr);
    EXPECT_EQ(PoolBlockTag(list), kTagBlkListHeader);
    BlkListDestroy(list, 3);
    EXPECT_EQ(BlkListCreate(0, 8, -1, kBlkListGeneralPool), nullptr);
    EXPECT_EQ(BlkListCreate(4, 20000, -1, kBlkListGeneralPool), nullptr);   // block over 65,270 bytes
    // Scratch indexes run from 0 to 15, so 17 names no pool that a list could live in.
    EXPECT_EQ(BlkListCreate(4, 8, -1, 17), nullptr);
    BlkListIter none;   // an iterator over a failed create stays harmless
    EXPECT_EQ(BlkListIterInit(0, &none, nullptr), 0);
    EXPECT_EQ(BlkListAppend(&none), nullptr);
    EXPECT_EQ(BlkListIterNext(&none), nullptr);
}

TEST_F(BlkListTest, WalksBothWaysAcrossBlocks) {
    // Ten elements take 10 blocks of one, 4 blocks of three with a single element in the last, or
    // 1 block of a hundred. Together these cover a block change at every step, a partly filled
    // last block and no block change at all.
    for (uint16_t perBlock : {1, 3, 100}) {
        BlkList* list = BlkListCreate(4, perBlock, -1, kBlkListGeneralPool);
        BlkListIter it;
        EXPECT_EQ(BlkListIterInit(0, &it, list), 4);
        AppendInts(&it, 0, 10);
        EXPECT_EQ(BlkListCount(0, list), 10);
        EXPECT_EQ(BlkListBlockCount(list), (10 + perBlock - 1) / perBlock);
        EXPECT_EQ(Forward(&it), Range(0, 10)) << perBlock;
        std::vector<int> back = Range(0, 10);
        std::reverse(back.begin(), back.end());
        EXPECT_EQ(Backward(&it), back) << perBlock;
        EXPECT_EQ(MemRd32(BlkListFirstElement(list, 0)), 0u);
        BlkListDestroy(list, 0);
    }
}

TEST_F(BlkListTest, SeekWalksBlocksOrUsesTheIndex) {
    BlkList* list = BlkListCreate(4, 1, -1, kBlkListGeneralPool);
    BlkListIter it;
    BlkListIterInit(0, &it, list);
    AppendInts(&it, 100, 106);
    EXPECT_EQ(BlkListBlockCount(list), 6);   // one element per block
    // No index exists yet, so this seek has to walk the chain; the same lookups are repeated below
    // once the index is built.
    BlkListIterSeek(&it, 5);
    EXPECT_EQ(MemRd32(BlkListIterCurrent(&it)), 105u);
    EXPECT_EQ(BlkListBuildIndex(list, 0), kErrOk);
    for (uint16_t n = 0; n < 6; ++n) {
        BlkListIterSeek(&it, n);
        EXPECT_EQ(MemRd32(BlkListIterCurrent(&it)), 100u + n);
    }
    BlkListIterSeek(&it, 6);   // past the end
    EXPECT_EQ(BlkListIterCurrent(&it), nullptr);
    // Seek stands on element 2 itself, unlike First, so Next goes on to element 3, which holds
    // 103.
    BlkListIterSeek(&it, 2);
    EXPECT_EQ(MemRd32(BlkListIterNext(&it)), 103u);

    BlkList* wide = BlkListCreate(2, 3, -1, kBlkListGeneralPool);
    BlkListIter w;
    BlkListIterInit(1, &w, wide);
    for (int i = 0; i < 10; ++i) {
        MemWr16(BlkListAppend(&w), static_cast<uint16_t>(i));
    }
    ASSERT_EQ(BlkListBuildIndex(wide, 1), kErrOk);
    // With three elements per block, element 7 lies in block 7 / 3 = 2 at offset 7 % 3 = 1.
    BlkListIterSeek(&w, 7);
    EXPECT_EQ(MemRd16(BlkListIterCurrent(&w)), 7);
    BlkListPopFront(&w);   // the chain no longer starts full: the index goes
    // The blocks are now [1 2] [3 4 5] [6 7 8] [9]. Element 6 is the value 7, while plain division
    // would give block 2, offset 0, and so the value 6.
    BlkListIterSeek(&w, 6);
    EXPECT_EQ(MemRd16(BlkListIterCurrent(&w)), 7);
    BlkListDestroy(wide, 1);
    BlkListDestroy(list, 0);
}

TEST_F(BlkListTest, AppendToAFullBlockTakesExactlyOneNewBlock) {
    BlkList* list = BlkListCreate(8, 4, -1, kBlkListGeneralPool);
    BlkListIter it;
    BlkListIterInit(0, &it, list);
    uint32_t before = 0;
    PoolUsage(kPoolGeneral, nullptr, &before);
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(BlkListAppend(&it), nullptr);
    }
    EXPECT_EQ(BlkListBlockCount(list), 1);
    ASSERT_NE(BlkListAppend(&it), nullptr);
    EXPECT_EQ(BlkListBlockCount(list), 2);
    uint32_t after = 0;
    PoolUsage(kPoolGeneral, nullptr, &after);
    // The new block takes 8 * 4 + 14 = 46 bytes, and the pool adds its 2-byte block header, 48 in
    // all.
    EXPECT_EQ(after - before, 8u * 4 + 14 + 2);
    BlkListDestroy(list, 0);
}

TEST_F(BlkListTest, RemoveLastFreesAnEmptiedLastBlock) {
    BlkList* list = BlkListCreate(4, 2, -1, kBlkListGeneralPool);
    BlkListIter it;
    BlkListIterInit(0, &it, list);
    AppendInts(&it, 0, 5);   // blocks: [0 1] [2 3] [4]
    EXPECT_EQ(BlkListBlockCount(list), 3);
    // The call returns the element that is last after the removal, not the removed one: 4 goes,
    // its block is freed, and the pointer leads to 3.
    void* last = BlkListRemoveLast(&it);
    EXPECT_EQ(BlkListBlockCount(list), 2);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(MemRd32(last), 3u);
    EXPECT_EQ(MemRd32(BlkListRemoveLast(&it)), 2u);
    EXPECT_EQ(BlkListCount(0, list), 3);
    AppendInts(&it, 7, 8);
    EXPECT_EQ(Forward(&it), (std::vector<int>{0, 1, 2, 7}));
    // The first block stays when the list runs empty, which is why one block is still counted
    // below.
    while (BlkListCount(0, list) != 0) {
        BlkListRemoveLast(&it);
    }
    EXPECT_EQ(BlkListBlockCount(list), 1);
    EXPECT_EQ(BlkListRemoveLast(&it), nullptr);   // empty: resets the first block
    EXPECT_EQ(BlkListCount(0, list), 0);
    AppendInts(&it, 9, 10);
    EXPECT_EQ(Forward(&it), std::vector<int>{9});
    BlkListDestroy(list, 0);
}

// PopFront removes the first element and returns the one that then follows. From [0 1] [2 3] [4]
// the first call drops 0 and yields 1; the second drops 1, frees the block and yields 2. Removing
// the sole element left yields null, as does a call on an empty list, and both leave a list that
// can be appended to again.
TEST_F(BlkListTest, PopFrontWalksThroughBlocks) {
    BlkList* list = BlkListCreate(4, 2, -1, kBlkListGeneralPool);
    BlkListIter it;
    BlkListIterInit(0, &it, list);
    AppendInts(&it, 0, 5);
    BlkListIterFirst(&it);
    BlkListIterNext(&it);
    EXPECT_EQ(MemRd32(BlkListPopFront(&it)), 1u);
    EXPECT_EQ(MemRd32(BlkListPopFront(&it)), 2u);   // the first block emptied and went
    EXPECT_EQ(BlkListBlockCount(list), 2);
    EXPECT_EQ(Forward(&it), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(MemRd32(BlkListFirstElement(list, 0)), 2u);
    BlkListPopFront(&it);
    BlkListPopFront(&it);
    EXPECT_EQ(BlkListPopFront(&it), nullptr);
    EXPECT_EQ(BlkListCount(0, list), 0);
    EXPECT_EQ(BlkListPopFront(&it), nullptr);
    AppendInts(&it, 5, 8);
    EXPECT_EQ(Forward(&it), (std::vector<int>{5, 6, 7}));
    BlkListDestroy(list, 0);
}

TEST_F(BlkListTest, FailedAppendLeavesTheListUnchanged) {
    BlkList* list = BlkListCreate(1000, 4, -1, kBlkListGeneralPool);
    BlkListIter it;
    BlkListIterInit(0, &it, list);
    for (int i = 0; i < 4; ++i) {
        MemFill(BlkListAppend(&it), static_cast<uint16_t>(i), 1000);
    }
    uint32_t held = 0;
    MemUsageTotal(&held, nullptr);
    // With the reserve disarmed, a shortage cannot be met by giving it up, and the append has to
    // report the failure.
    MemReserveArm(0);
    MemTestSetLimit(held);
    // Four elements fill the first block, so the fifth needs a new one. The failed attempt must
    // change neither count, or the retry below would leave a gap or an extra block.
    EXPECT_EQ(BlkListAppend(&it), nullptr);
    EXPECT_EQ(BlkListCount(0, list), 4);
    EXPECT_EQ(BlkListBlockCount(list), 1);
    MemTestSetLimit(0);
    void* e = BlkListAppend(&it);
    ASSERT_NE(e, nullptr);
    MemFill(e, 4, 1000);
    EXPECT_EQ(BlkListCount(0, list), 5);
    int n = 0;
    BlkListIterFirst(&it);
    while (auto* p = static_cast<uint8_t*>(BlkListIterNext(&it))) {
        // The last byte of each 1,000-byte element is compared, which shows that neighbours do not
        // overlap and that the failed append wrote over nothing.
        EXPECT_EQ(p[999], n);
        ++n;
    }
    EXPECT_EQ(n, 5);
    BlkListDestroy(list, 0);
}

TEST_F(BlkListTest, ScratchListsGoWithTheirPool) {
    uint16_t s = ScratchPoolOpen();
    BlkList* list = BlkListCreate(4, 2, -1, s);
    ASSERT_NE(list, nullptr);
    BlkListIter it;
    BlkListIterInit(0, &it, list);
    AppendInts(&it, 0, 7);
    EXPECT_EQ(Forward(&it), Range(0, 7));
    uint32_t used = 0;
    PoolUsage(ScratchPoolWord(s), nullptr, &used);
    BlkListDestroy(list, 0);
    uint32_t after = 0;
    PoolUsage(ScratchPoolWord(s), nullptr, &after);
    EXPECT_EQ(after, used);   // destroying frees nothing
    // The list's header and blocks were cut from this pool, so closing it is what gives their
    // memory back.
    ScratchPoolClose(s);
    EXPECT_EQ(ScratchPoolWord(s), 0);
}

// A scratch list keeps an emptied last block in its chain; once elements are
// removed from the block before it, that block is no longer full and a block
// table built earlier would place later elements wrongly.
TEST_F(BlkListTest, SeekInAScratchListAfterRemovalsFindsEveryElement) {
    uint16_t s = ScratchPoolOpen();
    BlkList* list = BlkListCreate(4, 2, -1, s);
    ASSERT_NE(list, nullptr);
    BlkListIter it;
    BlkListIterInit(0, &it, list);
    AppendInts(&it, 0, 6);                       // blocks [0 1] [2 3] [4 5]
    ASSERT_EQ(BlkListBuildIndex(list, 0), kErrOk);
    for (int i = 0; i < 3; ++i) {
        BlkListRemoveLast(&it);                  // [0 1] [2] [] left in the chain
    }
    AppendInts(&it, 10, 12);
    // The expected order comes from a forward walk, so the test checks that seek and walk agree
    // without fixing which block takes the new elements.
    std::vector<int> want = Forward(&it);
    ASSERT_EQ(want.size(), 5u);
    for (uint16_t n = 0; n < want.size(); ++n) {
        BlkListIterSeek(&it, n);
        void* e = BlkListIterCurrent(&it);
        ASSERT_NE(e, nullptr) << n;
        EXPECT_EQ(static_cast<int>(MemRd32(e)), want[n]) << n;
    }
    ScratchPoolClose(s);
}

// Checks that a copy matches its source in block size and contents, and that the Copy forms work
// on an iterator kept as raw bytes inside a larger record. Positions carry over from one call to
// the next through those bytes alone: seek to 3, forward to 4, back to 3.
TEST_F(BlkListTest, CopyAndTheRecordForms) {
    BlkList* list = BlkListCreate(4, 3, -1, kBlkListGeneralPool);
    BlkListIter it;
    BlkListIterInit(0, &it, list);
    AppendInts(&it, 0, 8);
    BlkList* copy = BlkListCopy(list, kBlkListGeneralPool, 1, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(BlkListBlockSize(copy, 1), BlkListBlockSize(list, 0));
    BlkListIter c;
    BlkListIterInit(1, &c, copy);
    EXPECT_EQ(Forward(&c), Range(0, 8));

    uint8_t record[20];
    std::memset(record, 0xEE, sizeof record);
    EXPECT_EQ(BlkListIterInitCopy(2, record, copy), 4);
    EXPECT_EQ(record[16], 0xEE);   // only the iterator's 16 bytes are written
    BlkListIterSeekCopy(record, 3);
    EXPECT_EQ(MemRd32(BlkListIterCurrentCopy(record)), 3u);
    EXPECT_EQ(MemRd32(BlkListIterNextCopy(record)), 4u);
    EXPECT_EQ(MemRd32(BlkListIterPrevCopy(record)), 3u);
    BlkListIterLastCopy(record);
    MemWr32(BlkListAppendCopy(record), 99);
    EXPECT_EQ(BlkListCount(2, copy), 9);
    // The appended 99 is removed, and the returned pointer leads to 7, the last element again.
    EXPECT_EQ(MemRd32(BlkListRemoveLastCopy(record)), 7u);
    BlkListIterFirstCopy(record);
    BlkListIterNextCopy(record);
    EXPECT_EQ(MemRd32(BlkListPopFrontCopy(record)), 1u);

    // A copy that runs out of memory half way is given back whole.
    uint32_t held = 0;
    uint32_t usedBefore = 0;
    MemUsageTotal(&held, &usedBefore);
    BlkList* big = BlkListCreate(1000, 8, -1, kBlkListGeneralPool);
    BlkListIter b;
    BlkListIterInit(0, &b, big);
    for (int i = 0; i < 40; ++i) {
        ASSERT_NE(BlkListAppend(&b), nullptr);
    }
    MemUsageTotal(&held, nullptr);
    MemReserveArm(0);
    // The 40 elements fill five blocks of 8 * 1,000 + 14 = 8,014 bytes. A copy needs 40,070 bytes
    // for its blocks, about twice the 20,000 that the limit adds.
    MemTestSetLimit(held + 20000);
    EXPECT_EQ(BlkListCopy(big, kBlkListGeneralPool, -1, 0), nullptr);
    MemTestSetLimit(0);
    BlkListDestroy(big, 0);
    uint32_t usedAfter = 0;
    MemUsageTotal(nullptr, &usedAfter);
    // The first figure was taken before the big list existed, so after its destruction a block
    // left over from the failed copy would show as a difference.
    EXPECT_EQ(usedAfter, usedBefore);
    BlkListDestroy(copy, 1);
    BlkListDestroy(list, 0);
}

}  // namespace
