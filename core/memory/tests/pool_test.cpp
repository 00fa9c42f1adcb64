/*
 * Tests the pool allocator, from pool words and the table limits to block layout, reuse, growth
 * and behaviour when memory runs short, and then the slot, list, huge-move and global memory
 * helpers. Many tests work out the exact byte layout of a segment and check it through pointer
 * distances and the held and used totals. Pools with short headers are freed with the size the
 * caller gives, while the others go through the Sized calls, which find the size themselves. The
 * low-memory tests cap the total that may be held and watch the reserve and the registered
 * callbacks. When built with the address sanitizer, a last test checks leak detection through
 * pooled blocks.
 */
#include "core/memory/pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/memory/farmem.h"
#include "testsupport/memory_fixture.h"

namespace {

class PoolTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(testsupport::StartMemory()); }
    void TearDown() override { testsupport::EndMemory(); }
    // Held counts the bytes of the pool's segments, Used those of the blocks handed out, so Held
    // moves in whole units while Used follows each block.
    static uint32_t Held(MemPoolWord pool) {
        uint32_t held = 0;
        uint32_t used = 0;
        PoolUsage(pool, &held, &used);
        return held;
    }
    static uint32_t Used(MemPoolWord pool) {
        uint32_t held = 0;
        uint32_t used = 0;
        PoolUsage(pool, &held, &used);
        return used;
    }
    static uint32_t TotalHeld() {
        uint32_t held = 0;
        MemUsageTotal(&held, nullptr);
        return held;
    }
};

// The low 12 bits are the index, and the top nibble is the complement of the index's lowest
// nibble: 0x123 ends in 3, whose complement is 0xC. The two nibbles cannot both be zero, so no
// valid word is 0, and 0 is free to mean failure.
TEST_F(PoolTest, PoolWordsCarryTheComplementedNibble) {
    EXPECT_EQ(MemPoolWordOf(0), 0xF000);
    EXPECT_EQ(MemPoolWordOf(1), 0xE001);
    EXPECT_EQ(MemPoolWordOf(0x123), 0xC123);
    MemPoolWord p = PoolCreate(0, 0, "x");
    EXPECT_EQ(p & 0x0FFF, 3);   // after pool 0, the general pool and the reserve
    PoolDestroy(p);
    EXPECT_EQ(PoolCreate(0, 0, "y"), p);   // a destroyed index is reused
}

TEST_F(PoolTest, PoolTableStopsAt4096Pools) {
    std::vector<MemPoolWord> made;
    for (;;) {
        MemPoolWord p = PoolCreate(0, 0, "many");
        if (p == 0) {
            break;
        }
        made.push_back(p);
        // Ends the loop with a failure if the table never reports that it is full.
        ASSERT_LE(made.size(), 4096u);
    }
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(made.back() & 0x0FFF, 4095);
    // The index 0xFFF ends in 0xF, whose complement is 0, so here the word equals the index.
    EXPECT_EQ(made.back(), 0x0FFF);
    // A full table still serves its pools, and a destroyed index is taken again.
    void* b = PoolAlloc(made.back(), 20, 7);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(PoolOfPointer(b), made.back());
    PoolDestroy(made[0]);
    EXPECT_EQ(PoolCreate(0, 0, "again"), made[0]);
    // The word in made[0] is valid again because the index was just taken anew, so the loop
    // destroys each pool once.
    for (MemPoolWord p : made) {
        PoolDestroy(p);
    }
}

// The segment table grows by 256 descriptors while it stays within 64 KB
// (4,608 descriptors of 14 bytes); past that a request fails cleanly.
TEST_F(PoolTest, SegmentTableStopsWithin64K) {
    MemReserveArm(0);
    MemPoolWord pool = PoolCreate(kPoolShortHeaders | kPoolNoZeroFill, 0, "segments");
    std::vector<void*> blocks;
    for (;;) {
        void* b = PoolAlloc(pool, 65000, 5);   // one segment each
        if (b == nullptr) {
            break;
        }
        blocks.push_back(b);
        // One more step of 256 would make 4,864 descriptors of 14 bytes, 68,096 bytes and past 64
        // KB, so 4,608 is the ceiling. Pools made at startup use some of them, hence the slightly
        // lower bound after the loop.
        ASSERT_LE(blocks.size(), 4608u);
    }
    EXPECT_GT(blocks.size(), 4600u);
    uint32_t held = 0;
    PoolUsage(pool, &held, nullptr);
    EXPECT_EQ(held, blocks.size() * 65280u);   // 65,002-byte block + header: 16 units of 4,080
    // Giving one back makes room for one more.
    PoolFree(blocks.back(), 65000);
    blocks.back() = PoolAlloc(pool, 65000, 5);
    EXPECT_NE(blocks.back(), nullptr);
    // The freed descriptor was good for exactly one segment, and the table is full again.
    EXPECT_EQ(PoolAlloc(pool, 65000, 5), nullptr);
    PoolDestroy(pool);
    MemReserveArm(1);
}

// The bytes a request takes, seen as the distance between two blocks cut
// back to back from a fresh segment.
TEST_F(PoolTest, RequestSizesRoundToEvenBlocksOfAtLeastTenBytes) {
    struct Case {
        uint16_t flags;
        uint32_t request;
        uint32_t block;
    };
    // A short header adds 2 bytes and a full one 4; the sum is rounded up to even and to at least
    // 10. With short headers 9 bytes become 11 and then 12; with full headers 7 become 11 and then
    // 12, and 101 become 105 and then 106.
    const Case cases[] = {
        {kPoolShortHeaders, 0, 10}, {kPoolShortHeaders, 1, 10},  {kPoolShortHeaders, 8, 10},
        {kPoolShortHeaders, 9, 12}, {kPoolShortHeaders, 100, 102}, {0, 0, 10},
        {0, 6, 10},                 {0, 7, 12},                   {0, 101, 106},
    };
    for (const Case& c : cases) {
        // The flags also pick the calls: a pool with short headers goes with PoolAlloc, one
        // without them with PoolAllocSized.
        MemPoolWord pool = PoolCreate(c.flags, 0, "sizes");
        auto* a = static_cast<uint8_t*>(c.flags ? PoolAlloc(pool, c.request, 30) : PoolAllocSized(pool, c.request, 30));
        auto* b = static_cast<uint8_t*>(c.flags ? PoolAlloc(pool, c.request, 30) : PoolAllocSized(pool, c.request, 30));
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(static_cast<uint32_t>(b - a), c.block) << "request " << c.request << " flags " << c.flags;
        EXPECT_EQ(Used(pool), 2 * c.block);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 2, 0u);
        PoolDestroy(pool);
    }
}

TEST_F(PoolTest, TagsPoolsAndFarAddressesOfAnyBlock) {
    MemPoolWord shortPool = PoolCreate(kPoolShortHeaders, 0, "s");
    MemPoolWord longPool = PoolCreate(0, 0, "l");
    void* s = PoolAlloc(shortPool, 33, 44);
    void* l = PoolAllocSized(longPool, 33, 45);
    void* g = MemAlloc(5);
    ASSERT_TRUE(s && l && g);
    EXPECT_EQ(PoolBlockTag(s), 44);
    EXPECT_EQ(MemPtrTag(s), 44);
    EXPECT_EQ(PoolBlockTag(l), 45);
    EXPECT_EQ(PoolBlockTag(g), kTagMemAlloc);
    EXPECT_EQ(PoolOfPointer(s), shortPool);
    EXPECT_EQ(PoolOfPointer(l), longPool);
    EXPECT_EQ(PoolOfPointer(g), kPoolGeneral);
    EXPECT_EQ(PoolBlockSize(l), 34);   // 33 rounded to even
    EXPECT_EQ(PoolMaxBlock(), 65270u);
    for (void* p : {s, l, g}) {
        FARADDR far = MemFarOf(p);
        ASSERT_NE(far, 0u);
        EXPECT_EQ(FarPtr(far), p);
        // An offset added to a far address moves by the same number of bytes in the near view, so
        // pointers into a block convert as well.
        EXPECT_EQ(FarPtr(far + 1), static_cast<uint8_t*>(p) + 1);
    }
    EXPECT_EQ(MemFarOf(nullptr), 0u);
}

TEST_F(PoolTest, ZeroFillOnlyWithoutTheNoZeroFillFlag) {
    MemPoolWord zeroed = PoolCreate(kPoolShortHeaders, 0, "z");
    // Without this second block, freeing the next one would empty the segment and release it, and
    // the address comparison below would prove nothing.
    auto* keep = static_cast<uint8_t*>(PoolAlloc(zeroed, 40, 1));   // keeps the segment
    auto* a = static_cast<uint8_t*>(PoolAlloc(zeroed, 40, 1));
    std::memset(a, 0xAB, 40);
    PoolFree(a, 40);
    auto* b = static_cast<uint8_t*>(PoolAlloc(zeroed, 40, 1));
    ASSERT_EQ(a, b);
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(b[i], 0) << i;
    }
    auto* gkeep = static_cast<uint8_t*>(MemAlloc(40));
    auto* c = static_cast<uint8_t*>(MemAlloc(40));
    std::memset(c, 0xCD, 40);
    MemFree(c, 40);
    auto* d = static_cast<uint8_t*>(MemAlloc(40));
    ASSERT_EQ(c, d);
    // The general pool does not clear blocks, so the old fill is still there in the reused one.
    EXPECT_EQ(d[10], 0xCD);
    (void)keep;
    (void)gkeep;
}

// A segment is given back when its last block is freed, in whatever order the blocks go. The empty
// pool stays usable and takes a new segment on the next request.
TEST_F(PoolTest, FreeingTheLastBlockReleasesTheSegment) {
    MemPoolWord pool = PoolCreate(kPoolShortHeaders, 0, "r");
    void* a = PoolAlloc(pool, 100, 1);
    void* b = PoolAlloc(pool, 300, 1);
    EXPECT_EQ(Held(pool), kPoolDefaultUnit);
    PoolFree(a, 100);
    EXPECT_EQ(Held(pool), kPoolDefaultUnit);
    PoolFree(b, 300);
    EXPECT_EQ(Held(pool), 0u);
    void* c = PoolAlloc(pool, 10, 1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Held(pool), kPoolDefaultUnit);
}

TEST_F(PoolTest, UnsplitBlockKeepsItsSlackAndFreesExactly) {
    // Unit 64: a 30-byte request (32-byte block) leaves a 26-byte free block,
    // which a 20-byte request (22 bytes) takes whole with 4 bytes of slack.
    MemPoolWord pool = PoolCreate(kPoolShortHeaders, 64, "slack");
    auto* a = static_cast<uint8_t*>(PoolAlloc(pool, 30, 1));
    auto* b = static_cast<uint8_t*>(PoolAlloc(pool, 20, 1));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b - a, 32);
    EXPECT_EQ(Held(pool), 64u);
    // The 32-byte block and the whole 26-byte one make 58, all that a 64-byte segment has left
    // after its 6-byte header.
    EXPECT_EQ(Used(pool), 58u);
    // The caller passes 20, yet all 26 bytes must come back, or the 4 bytes of slack would be lost
    // and the segment could never become empty.
    PoolFree(b, 20);
    EXPECT_EQ(Used(pool), 32u);
    EXPECT_EQ(PoolAlloc(pool, 20, 1), b);
    EXPECT_EQ(Used(pool), 58u);
    PoolFree(b, 20);
    PoolFree(a, 30);
    EXPECT_EQ(Held(pool), 0u);
}

TEST_F(PoolTest, FreeingBothNeighboursOfAFreeBlockMergesAllThree) {
    MemPoolWord pool = PoolCreate(kPoolShortHeaders, 0, "merge");
    auto* a = static_cast<uint8_t*>(PoolAlloc(pool, 900, 1));
    auto* b = static_cast<uint8_t*>(PoolAlloc(pool, 900, 1));
    auto* c = static_cast<uint8_t*>(PoolAlloc(pool, 900, 1));
    void* keep = PoolAlloc(pool, 900, 1);
    // The middle block goes first, so freeing a has to merge with the free block above it and
    // freeing c with the free one below it.
    PoolFree(b, 900);
    PoolFree(a, 900);
    PoolFree(c, 900);
    // The rest of the segment (4080 - 6 - 4 * 902 bytes) is smaller than the
    // three merged blocks, which a request of their joint size takes whole.
    void* big = PoolAlloc(pool, 3 * 902 - 2, 1);
    EXPECT_EQ(big, a);
    (void)keep;
}

// Freed small blocks wait on lists of their size; a request of another size
// that finds no room gets them merged back before the pool grows.
TEST_F(PoolTest, FreedSmallBlocksAreMergedBeforeThePoolGrows) {
    MemPoolWord pool = PoolCreate(kPoolShortHeaders, 0, "flush");
    std::vector<void*> blocks;
    for (int i = 0; i < 200; ++i) {
        blocks.push_back(PoolAlloc(pool, 18, 1));   // 20-byte blocks
    }
    uint32_t held = Held(pool);
    EXPECT_EQ(held, kPoolDefaultUnit);
    // Fill the rest of the segment.
    uint32_t rest = held - 6 - 200 * 20;
    void* tail = PoolAlloc(pool, rest - 2, 1);
    ASSERT_NE(tail, nullptr);
    // One small block and the tail stay in use, so the segment is kept. The 199 freed blocks lie
    // side by side and make 3,980 bytes once merged.
    for (int i = 0; i < 199; ++i) {
        PoolFree(blocks[i], 18);
    }
    auto* big = static_cast<uint8_t*>(PoolAlloc(pool, 3000, 1));
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(Held(pool), held);       // no growth: the merged blocks served
    EXPECT_EQ(big, static_cast<uint8_t*>(blocks[0]));
    std::memset(big, 0x5A, 3000);
    // The large request took 3,002 bytes with its header, and the next small block is cut right
    // behind it.
    EXPECT_EQ(PoolAlloc(pool, 18, 1), static_cast<uint8_t*>(blocks[0]) + 3002);
    PoolFree(big, 3000);
}

TEST_F(PoolTest, LargeRequestsAndSegmentGrowth) {
    MemPoolWord pool = PoolCreate(kPoolShortHeaders, 0, "big");
    // With headers this is 5,000 + 2 + 6 = 5,008 bytes, more than one unit of 4,080.
    void* a = PoolAlloc(pool, 5000, 1);   // two units
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Held(pool), 2u * kPoolDefaultUnit);
    // Only 8,160 - 5,008 = 3,152 bytes are free, less than the 3,202 needed, so a third unit is
    // added. Both blocks keep the same selector, which shows that the segment grew and was not
    // replaced.
    void* b = PoolAlloc(pool, 3200, 1);   // grows the segment in place
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Held(pool), 3u * kPoolDefaultUnit);
    EXPECT_EQ(FarSelector(MemFarOf(a)), FarSelector(MemFarOf(b)));
    // The first segment already has 8,210 bytes in use, and 60,002 more would go past the 64 KB
    // that one selector can address.
    void* c = PoolAlloc(pool, 60000, 1);  // too big to grow into: a new segment
    ASSERT_NE(c, nullptr);
    EXPECT_NE(FarSelector(MemFarOf(a)), FarSelector(MemFarOf(c)));
    EXPECT_LE(Held(pool), 3u * kPoolDefaultUnit + kPoolMaxSegment);

    for (uint16_t flags : {uint16_t{kPoolShortHeaders}, uint16_t{0}}) {
        MemPoolWord p = PoolCreate(flags, 0, "max");
        // With short headers this is 65,270 + 2 + 6 = 65,278 bytes, which just fits 16 units of
        // 4,080, or 65,280.
        void* m = flags ? PoolAlloc(p, 65270, 1) : PoolAllocSized(p, 65270, 1);
        ASSERT_NE(m, nullptr);
        std::memset(m, 1, 65270);
        EXPECT_EQ(flags ? PoolAlloc(p, 65271, 1) : PoolAllocSized(p, 65271, 1), nullptr);
        EXPECT_LE(Held(p), kPoolMaxSegment);
        PoolDestroy(p);
    }
}

TEST_F(PoolTest, ReallocKeepsContentsAndTag) {
    auto* a = static_cast<uint8_t*>(PoolAlloc(kPoolGeneral, 20, 33));
    std::memcpy(a, "0123456789abcdefghij", 20);
    // Shrinking leaves the block where it is and keeps its contents, and the next call still gives
    // 20 as the old size so that all 20 bytes are carried over.
    EXPECT_EQ(PoolRealloc(a, 20, 10), a);
    auto* b = static_cast<uint8_t*>(PoolRealloc(a, 20, 500));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(std::memcmp(b, "0123456789abcdefghij", 20), 0);
    EXPECT_EQ(PoolBlockTag(b), 33);

    auto* s = static_cast<uint8_t*>(PoolAllocSized(kPoolZero, 20, 34));
    std::memcpy(s, "abcdefghijklmnopqrst", 20);
    EXPECT_EQ(PoolReallocSized(s, 20), s);
    auto* t = static_cast<uint8_t*>(PoolReallocSized(s, 400));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::memcmp(t, "abcdefghijklmnopqrst", 20), 0);
    EXPECT_GE(PoolBlockSize(t), 400);
    EXPECT_EQ(PoolBlockTag(t), 34);
    // A block from the general pool is freed with its new size, while the sized block needs none.
    PoolFree(b, 500);
    PoolFreeSized(t);
}

// Random traffic: every block keeps its own bytes, and when all are freed the
// pool holds nothing.
TEST_F(PoolTest, RandomTrafficKeepsBlocksIntact) {
    for (uint16_t flags : {uint16_t{kPoolShortHeaders | kPoolNoZeroFill}, uint16_t{0}}) {
        MemPoolWord pool = PoolCreate(flags, 0, "random");
        // The seed is fixed for each kind of pool, so a failing step can be reproduced.
        std::mt19937 rng(flags + 7);
        // Each live block remembers its size and fill byte, so damage done by a neighbour, a merge
        // or a reused block is found when the block is checked.
        struct Live {
            uint8_t* p;
            uint32_t size;
            uint8_t fill;
        };
        std::vector<Live> live;
        for (int step = 0; step < 20000; ++step) {
            // Allocations are slightly more frequent than frees, so the set of live blocks grows
            // while the frees leave gaps among them.
            bool alloc = live.empty() || rng() % 100 < 55;
            if (alloc) {
                // Most sizes stay below 120 bytes and about one in eight ranges up to 2,999, which
                // mixes small freed blocks with large requests. Zero occurs too.
                uint32_t size = rng() % 8 == 0 ? rng() % 3000 : rng() % 120;
                auto* p = static_cast<uint8_t*>(flags ? PoolAlloc(pool, size, 7) : PoolAllocSized(pool, size, 7));
                ASSERT_NE(p, nullptr);
                auto fill = static_cast<uint8_t>(rng());
                std::memset(p, fill, size);
                live.push_back({p, size, fill});
            } else {
                size_t i = rng() % live.size();
                Live l = live[i];
                for (uint32_t k = 0; k < l.size; ++k) {
                    ASSERT_EQ(l.p[k], l.fill) << "step " << step;
                }
                if (flags) {
                    PoolFree(l.p, l.size);
                } else {
                    PoolFreeSized(l.p);
                }
                // The last entry fills the gap, which avoids shifting the vector; the order of the
                // live blocks does not matter.
                live[i] = live.back();
                live.pop_back();
            }
        }
        for (const Live& l : live) {
            for (uint32_t k = 0; k < l.size; ++k) {
                ASSERT_EQ(l.p[k], l.fill);
            }
            if (flags) {
                PoolFree(l.p, l.size);
            } else {
                PoolFreeSized(l.p);
            }
        }
        // Holding nothing at the end means that every free block was merged until each segment was
        // empty and given back.
        EXPECT_EQ(Held(pool), 0u);
        PoolDestroy(pool);
    }
}

// --- low memory --------------------------------------------------------------

int g_callbackRuns = 0;
// The block that FreeHoard can give up. It is set back to null after the free, so a second run of
// the callback does not free it twice.
void* g_hoard = nullptr;
void FreeHoard(uint16_t reason) {
    ++g_callbackRuns;
    EXPECT_EQ(reason, 1);
    if (g_hoard != nullptr) {
        PoolFree(g_hoard, 3000);
        g_hoard = nullptr;
    }
}
void FreeNothing(uint16_t) { ++g_callbackRuns; }

TEST_F(PoolTest, ShortageGivesUpTheReserveFirstAndRetakesItLater) {
    MemPoolWord pool = PoolCreate(kPoolShortHeaders, 0, "short");
    // The pool has no segment yet, so the request below must add one, and with the limit at the
    // present total that works only if the reserve gives way.
    MemTestSetLimit(TotalHeld());   // nothing more may be added
    EXPECT_EQ(MemReserveSpent(), 0);
    void* p = PoolAlloc(pool, 1000, 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(MemReserveSpent(), 1);
    PoolFree(p, 1000);   // the segment goes, and the reserve comes back
    EXPECT_EQ(MemReserveSpent(), 0);
}

TEST_F(PoolTest, CompactionCallbacksRunOnceAndTheAllocationIsRetriedOnce) {
    // With the reserve armed, the shortage could be met before the callbacks are asked.
    MemReserveArm(0);
    MemPoolWord pool = PoolCreate(kPoolShortHeaders, 0, "cb");
    g_hoard = PoolAlloc(pool, 3000, 1);
    ASSERT_NE(g_hoard, nullptr);
    g_callbackRuns = 0;
    int32_t id = MemNotifyRegister(FreeHoard);
    ASSERT_GT(id, 0);
    int32_t spare = MemNotifyRegister(FreeNothing);   // so the general pool has room for one more node
    MemNotifyRemove(spare);
    MemTestSetLimit(TotalHeld());
    MemPoolWord other = PoolCreate(kPoolShortHeaders, 0, "other");
    // The hoard is the only block of its pool, so freeing it gives back a whole unit of 4,080
    // bytes, enough for the segment that 2,000 bytes need.
    void* p = PoolAlloc(other, 2000, 1);
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(g_callbackRuns, 1);
    EXPECT_EQ(MemNotifyRemove(id), kErrOk);

    // A callback that frees nothing: one run, one retry, then failure.
    g_callbackRuns = 0;
    int32_t id2 = MemNotifyRegister(FreeNothing);
    // This needs five units, 20,400 bytes, and the callback gives nothing back, so the single
    // retry fails as well.
    EXPECT_EQ(PoolAlloc(other, 20000, 1), nullptr);
    EXPECT_EQ(g_callbackRuns, 1);
    MemNotifyRemove(id2);
}

// Ids grow with each registration. The calls with b + 100 and -1 must leave both callbacks in
// place, which the two runs counted afterwards confirm; once a is removed, one more run brings the
// count to 3.
TEST_F(PoolTest, RemovingAnUnknownNotificationIdChangesNothing) {
    g_callbackRuns = 0;
    int32_t a = MemNotifyRegister(FreeNothing);
    int32_t b = MemNotifyRegister(FreeNothing);
    ASSERT_GT(b, a);
    EXPECT_NE(MemNotifyRemove(b + 100), kErrOk);
    EXPECT_NE(MemNotifyRemove(-1), kErrOk);
    MemNotifyAll();
    EXPECT_EQ(g_callbackRuns, 2);
    EXPECT_EQ(MemNotifyRemove(a), kErrOk);
    EXPECT_NE(MemNotifyRemove(a), kErrOk);   // a second removal is refused too
    MemNotifyAll();
    EXPECT_EQ(g_callbackRuns, 3);
    EXPECT_EQ(MemNotifyRemove(b), kErrOk);
}

TEST_F(PoolTest, NotifyAllRestoresTheWorkingSlots) {
    int x = 0;
    MemSlotSet(0, &x);
    MemSlotSet(3, &x);
    // The callback overwrites both slots, as one that allocates through them might, and the caller
    // must still find its own pointers there afterwards.
    int32_t id = MemNotifyRegister([](uint16_t) { MemSlotSet(0, nullptr); MemSlotSet(3, nullptr); });
    MemNotifyAll();
    EXPECT_EQ(MemSlotGet(0), &x);
    EXPECT_EQ(MemSlotGet(3), &x);
    MemNotifyRemove(id);
}

// --- slots, strings and lists ------------------------------------------------------

TEST_F(PoolTest, SlotsAndStringCopies) {
    char* s = MemStrDupToSlot(2, "hello");
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "hello");
    EXPECT_EQ(MemSlotGet(2), s);
    EXPECT_EQ(MemSlotTag(2), kTagString);
    // Storing a pointer returns the low word of its far address, which is the offset part.
    EXPECT_EQ(MemSlotSet(1, s), static_cast<uint16_t>(MemFarOf(s) & 0xFFFF));
    MemStrFree(s);
    void* p = MemAllocToSlot(42, 16, 5);
    EXPECT_EQ(MemSlotGet(5), p);
    EXPECT_EQ(MemPtrTag(p), 42);
    // A null pointer is skipped and reported as 0, while a real free reports 1.
    EXPECT_EQ(MemFreeIfSet(nullptr, 16), 0);
    EXPECT_EQ(MemFreeIfSet(p, 16), 1);
    MemSlotSetNumbered(p, 4);
    EXPECT_EQ(MemSlotGetNumbered(4), p);
    // A slot number out of range reads as null.
    EXPECT_EQ(MemSlotGet(99), nullptr);
    EXPECT_EQ(MakeFarPtr(0x1234, 0x5678), 0x12345678u);
}

// The list calls are not told where the links are, so next and prev must stay the first two
// members, in this order.
struct Node {
    Node* next;
    Node* prev;
    int value;
};

std::vector<int> Walk(Node* head) {
    std::vector<int> out;
    for (Node* n = head; n != nullptr; n = n->next) {
        out.push_back(n->value);
    }
    return out;
}

// Position 0 inserts at the head, -1 at the tail, and a position from 1 up puts the node at that
// index. With three nodes, 3 is already out of range and does not append; the call returns 0 and
// the list stays as it was.
TEST_F(PoolTest, ListInsertAndUnlink) {
    struct Case {
        int position;
        int result;
        std::vector<int> after;
    };
    // Inserting 9 into the list 1 2 3.
    const Case cases[] = {
        {0, 1, {9, 1, 2, 3}}, {-1, 1, {1, 2, 3, 9}}, {1, 1, {1, 9, 2, 3}},
        {2, 1, {1, 2, 9, 3}}, {3, 0, {1, 2, 3}},     {-2, 0, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        Node n[3] = {{nullptr, nullptr, 1}, {nullptr, nullptr, 2}, {nullptr, nullptr, 3}};
        void* head = nullptr;
        void* tail = nullptr;
        for (Node& x : n) {
            ASSERT_EQ(MemListInsert(&x, -1, &head, &tail), 1);
        }
        Node nine{nullptr, nullptr, 9};
        EXPECT_EQ(MemListInsert(&nine, c.position, &head, &tail), c.result) << c.position;
        EXPECT_EQ(Walk(static_cast<Node*>(head)), c.after) << c.position;
        EXPECT_EQ(static_cast<Node*>(tail)->next, nullptr);
    }
    // An empty list takes the node at any of these positions, even 5, and both head and tail then
    // point to it.
    for (int position : {0, -1, 5}) {
        Node only{nullptr, nullptr, 7};
        void* head = nullptr;
        void* tail = nullptr;
        EXPECT_EQ(MemListInsert(&only, position, &head, &tail), 1);
        EXPECT_EQ(head, &only);
        EXPECT_EQ(tail, &only);
    }
    EXPECT_EQ(MemListInsert(nullptr, 0, nullptr, nullptr), 0);

    Node n[3] = {{nullptr, nullptr, 1}, {nullptr, nullptr, 2}, {nullptr, nullptr, 3}};
    void* head = nullptr;
    void* tail = nullptr;
    for (Node& x : n) {
        MemListInsert(&x, -1, &head, &tail);
    }
    // Removing the tail and then the head leaves the middle node alone, so both ends have to move
    // to it.
    EXPECT_NE(MemListUnlink(&n[2], &head, &tail), 0);
    EXPECT_EQ(tail, &n[1]);
    EXPECT_NE(MemListUnlink(&n[0], &head, &tail), 0);
    EXPECT_EQ(head, &n[1]);
    EXPECT_EQ(Walk(static_cast<Node*>(head)), std::vector<int>{2});
    EXPECT_EQ(MemListUnlink(nullptr, &head, &tail), 0);
}

// The 200,000 bytes span more than three times 64 KB, so the move has to go beyond what a single
// 16-bit offset can reach.
TEST_F(PoolTest, HugeMoveAndStackCheck) {
    std::vector<uint8_t> src(200000);
    for (size_t i = 0; i < src.size(); ++i) {
        src[i] = static_cast<uint8_t>(i * 7);
    }
    std::vector<uint8_t> dst(200000);
    EXPECT_EQ(HugeMemMove(dst.data(), src.data(), 200000), dst.data());
    EXPECT_EQ(dst, src);
    EXPECT_EQ(StackBelowFloor1800(), 0);
}

TEST_F(PoolTest, HugeMoveAcrossTiledSelectors) {
    HGLOBAL a = GlobalAlloc(GMEM_MOVEABLE, 200000);
    HGLOBAL b = GlobalAlloc(GMEM_MOVEABLE, 200000);
    auto* pa = static_cast<uint8_t*>(GlobalLock(a));
    auto* pb = static_cast<uint8_t*>(GlobalLock(b));
    ASSERT_TRUE(pa && pb);
    for (uint32_t i = 0; i < 200000; ++i) {
        // The pattern repeats every 251 bytes, and 65,536 leaves a remainder of 25 when divided by
        // 251. A piece taken 64 KB too early or too late would therefore not match.
        pa[i] = static_cast<uint8_t>(i % 251);
    }
    std::memset(pb, 0, 200000);
    // From offset 5 of the source to offset 100 of the destination: the pieces
    // end at different places in the two blocks.
    FARADDR src = MakeFar(GlobalSelector(a), 5);
    FARADDR dst = MakeFar(GlobalSelector(b), 100);
    // Counting 64 KB per selector, the source reaches its first boundary after 65,531 bytes and
    // the destination after 65,436, so the move must be split at both.
    EXPECT_EQ(HugeMemMoveFar(dst, src, 150000), dst);
    EXPECT_EQ(pb[99], 0);
    for (uint32_t i = 0; i < 150000; ++i) {
        ASSERT_EQ(pb[100 + i], pa[5 + i]) << i;
    }
    // The move fills offsets 100 to 150,099, so this byte and the one at 99 are the neighbours
    // that must stay zero.
    EXPECT_EQ(pb[150100], 0);
    GlobalUnlock(a);
    GlobalUnlock(b);
    GlobalFree(a);
    GlobalFree(b);
}

TEST_F(PoolTest, GlobalWrappers) {
    void* p = GlobalAllocLocked(100000);
    ASSERT_NE(p, nullptr);
    std::memset(p, 1, 100000);
    int local = 0;
    // The address of a local variable is not a global block, so the call refuses it and returns 1;
    // success is 0.
    EXPECT_EQ(GlobalFreeLocked(&local), 1);
    EXPECT_EQ(GlobalFreeLocked(p), 0);
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>

namespace {

// Combining a pointer with this value by exclusive or hides it from a scan of memory, and doing it
// a second time gives the pointer back.
constexpr uintptr_t kHide = 0x5A5A5A5A5A5A5A5Au;

// Out of line, so that no copy of the pointer stays in the test's own frame.
[[gnu::noinline]] void PlaceObject(void** slot) { *slot = new std::vector<int>(100, 7); }
[[gnu::noinline]] uintptr_t TakeObjectHidden(void** slot) {
    uintptr_t hidden = reinterpret_cast<uintptr_t>(*slot) ^ kHide;
    *slot = nullptr;
    return hidden;
}

// The leak checker must see pointers kept in pooled blocks: an object whose
// only pointer sits in a pool is alive, and becomes a leak once that pointer
// is gone.
TEST_F(PoolTest, TheLeakCheckerSeesPointersKeptOnlyInPooledBlocks) {
    MemPoolWord pool = PoolCreate(0, 0, "roots");
    // Room for two pointers leaves space for one aligned slot wherever the block starts: with
    // 8-byte pointers, rounding up from an even address skips at most 6 of the 16 bytes.
    void* block = PoolAllocSized(pool, 2 * sizeof(void*), 1);
    ASSERT_NE(block, nullptr);
    // Blocks are only word aligned; the checker reads pointer-aligned slots.
    auto at = (reinterpret_cast<uintptr_t>(block) + alignof(void*) - 1) & ~(uintptr_t{alignof(void*)} - 1);
    auto* slot = reinterpret_cast<void**>(at);
    PlaceObject(slot);
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "held only by a pooled block";
    // Kept where the checker cannot read it as a pointer, the object is a leak.
    volatile uintptr_t hidden = TakeObjectHidden(slot);
    // The recoverable check reports a leak through its result and lets the program go on, so the
    // test can expect one here and still clean up.
    EXPECT_NE(__lsan_do_recoverable_leak_check(), 0) << "the pooled pointer is gone";
    // The pointer is restored and the object deleted, so that no real leak is left for the check
    // at program exit.
    delete reinterpret_cast<std::vector<int>*>(hidden ^ kHide);
    PoolFreeSized(block);
    PoolDestroy(pool);
}

}  // namespace
#endif
