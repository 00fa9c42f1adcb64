#include "core/memory/scratch.h"

#include <gtest/gtest.h>

#include <cstring>

#include "testsupport/memory_fixture.h"

namespace {

class ScratchTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(testsupport::StartMemory()); }
    void TearDown() override { testsupport::EndMemory(); }
    static uint32_t Used(uint16_t index) {
        uint32_t used = 0;
        PoolUsage(ScratchPoolWord(index), nullptr, &used);
        return used;
    }
};

TEST_F(ScratchTest, ChunksOfAtLeast1023Bytes) {
    uint16_t s = ScratchPoolOpen();
    ASSERT_LT(s, kScratchPoolCount);
    auto* a = static_cast<uint8_t*>(ScratchAlloc(1017, 1, s));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(MemSlotGet(1), a);
    EXPECT_EQ(Used(s), 1026u);   // one chunk of 1,023 bytes (a 1,026-byte block), no room left
    auto* b = static_cast<uint8_t*>(ScratchAlloc(1, -1, s));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Used(s), 2u * 1026);
    ScratchRelease(1, s);
    EXPECT_EQ(Used(s), 1026u);   // the emptied chunk went back, the one below is current
    auto* c = static_cast<uint8_t*>(ScratchAlloc(3000, -1, s));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Used(s), 1026u + 3008);   // a chunk of 3,006 bytes
    ScratchRelease(3000, s);
    EXPECT_EQ(Used(s), 1026u);
    ScratchRelease(1017, s);
    EXPECT_EQ(Used(s), 0u);
    ScratchPoolClose(s);
}

TEST_F(ScratchTest, LastInFirstOutAddresses) {
    uint16_t s = ScratchPoolOpen();
    auto* a = static_cast<uint8_t*>(ScratchAlloc(10, -1, s));
    auto* b = static_cast<uint8_t*>(ScratchAlloc(20, -1, s));
    EXPECT_EQ(a - b, 20);   // the newest allocation is the lowest address
    ScratchRelease(20, s);
    EXPECT_EQ(ScratchAlloc(20, -1, s), b);
    char* copy = ScratchStrDup(s, 2, "text");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "text");
    EXPECT_EQ(copy + 5, reinterpret_cast<char*>(b));
    ScratchPoolClose(s);
    EXPECT_EQ(ScratchPoolWord(s), 0);
}

TEST_F(ScratchTest, InvalidEntriesAndFailedChunks) {
    int x = 0;
    MemSlotSet(4, &x);
    EXPECT_EQ(ScratchAlloc(10, 4, kScratchNone), nullptr);
    EXPECT_EQ(MemSlotGet(4), nullptr);
    ScratchRelease(10, kScratchNone);   // harmless

    uint16_t s = ScratchPoolOpen();
    void* a = ScratchAlloc(1000, -1, s);
    ASSERT_NE(a, nullptr);
    uint32_t held = 0;
    MemUsageTotal(&held, nullptr);
    MemReserveArm(0);
    MemTestSetLimit(held);
    MemSlotSet(4, &x);
    EXPECT_EQ(ScratchAlloc(5000, 4, s), nullptr);   // a chunk the segment cannot hold
    EXPECT_EQ(MemSlotGet(4), nullptr);
    MemTestSetLimit(0);
    // The entry is unchanged: the next small request still comes from the first chunk.
    EXPECT_EQ(static_cast<uint8_t*>(ScratchAlloc(10, -1, s)), static_cast<uint8_t*>(a) - 10);

    uint16_t opened[kScratchPoolCount];
    int n = 0;
    for (uint16_t i; (i = ScratchPoolOpen()) != kScratchNone;) {
        opened[n++] = i;
    }
    EXPECT_EQ(n, kScratchPoolCount - 1);
    for (int i = 0; i < n; ++i) {
        ScratchPoolClose(opened[i]);
    }
    ScratchPoolClose(s);
}

TEST_F(ScratchTest, RecordBufferCache) {
    uint16_t size = 0;
    EXPECT_EQ(MemBufCacheTake(&size), nullptr);   // closed
    EXPECT_EQ(MemBufCacheClose(7, 9), MAKELONG(7, 9));
    ASSERT_EQ(MemBufCacheOpen(3), 3);
    void* a = MemBufCacheTake(&size);
    EXPECT_EQ(size, kMemBufUsable);
    void* b = MemBufCacheTake(&size);
    void* c = MemBufCacheTake(&size);
    ASSERT_TRUE(a && b && c);
    std::memset(a, 1, kMemBufUsable);
    EXPECT_EQ(MemBufCacheTake(&size), nullptr);   // all out
    MemBufCacheGive(a);                            // the first handed out goes to the end
    EXPECT_EQ(MemBufCacheTake(&size), a);
    MemBufCacheGive(b);
    MemBufCacheGive(c);
    MemBufCacheGive(c);   // not out any more: ignored
    EXPECT_EQ(MemBufCacheTake(&size), b);          // the oldest free buffer
    EXPECT_EQ(MemBufCacheTake(&size), c);
    EXPECT_EQ(MemBufCacheTake(&size), nullptr);
    EXPECT_EQ(MemBufCacheOpen(1), 1);              // adds one at the end
    EXPECT_EQ(MemBufCacheCount(), 4);
    EXPECT_NE(MemBufCacheTake(&size), nullptr);
    EXPECT_EQ(MemBufCacheClose(), 0u);
    EXPECT_EQ(MemBufCacheTake(&size), nullptr);
}

TEST_F(ScratchTest, BufferCacheThatCannotGrowIsDestroyed) {
    ASSERT_EQ(MemBufCacheOpen(1), 1);
    uint32_t held = 0;
    MemUsageTotal(&held, nullptr);
    MemReserveArm(0);
    MemTestSetLimit(held + 20000);   // room for about one more buffer
    EXPECT_EQ(MemBufCacheOpen(3), 0);
    EXPECT_EQ(MemBufCacheCount(), 0);
    uint16_t size = 0;
    EXPECT_EQ(MemBufCacheTake(&size), nullptr);
}

}  // namespace
