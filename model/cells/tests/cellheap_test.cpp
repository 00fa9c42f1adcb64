#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "model/cells/cellheap.h"
#include "base/cellref.h"
#include "model/cells/modelhooks.h"

namespace {

class CellHeapTest : public ::testing::Test {
protected:
    void SetUp() override { ModelReset(); }
    void TearDown() override {
        CellHeapSetSegmentLimit(0);
        ModelReset();
    }
};

// Blocks of different tags, interleaved, each keep their tag and their bytes;
// data blocks carry no header, so a block costs its size (at least the 4 bytes
// of a free-list link).
TEST_F(CellHeapTest, InterleavedTagsKeepTagAndData) {
    struct Case {
        uint8_t tag;
        uint32_t size;
        uint32_t cost;
    };
    const Case cases[] = {
        {kCellTypeSpecial, 2, 4}, {kCellTypeNumber, 10, 10}, {kCellTypeFormula, 43, 43},
        {kCellTypeLabel, 1, 4},   {0x20, 16, 16},            {kCellTypeNumber, 10, 10},
        {kCellTypeLabel, 513, 513},
    };
    std::vector<FarAddr> fars;
    size_t expectInUse = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        FarAddr far = CellHeapAlloc(cases[i].tag, cases[i].size);
        ASSERT_NE(far, 0u) << i;
        // A data address must read as a data word of the cell store.
        EXPECT_TRUE(CellRefIsData(far)) << i;
        std::memset(CellFarPtr(far), static_cast<int>(0xA0 + i), cases[i].size);
        expectInUse += cases[i].cost;
        EXPECT_EQ(CellHeapBytesInUse(), expectInUse) << i;
        fars.push_back(far);
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(CellHeapTag(fars[i]), cases[i].tag) << i;
        const uint8_t* p = CellFarPtr(fars[i]);
        for (uint32_t k = 0; k < cases[i].size; ++k) ASSERT_EQ(p[k], 0xA0 + i) << i << " byte " << k;
    }
    for (size_t i = 0; i < std::size(cases); ++i) CellHeapFree(fars[i], cases[i].size);
    EXPECT_EQ(CellHeapBytesInUse(), 0u);
}

// A freed block is reused only by the same tag: handing it to another tag
// would change the type of the block's neighbours in its segment.
TEST_F(CellHeapTest, FreedBlockReusedBySameTagOnly) {
    FarAddr a = CellHeapAlloc(kCellTypeNumber, 10);
    FarAddr b = CellHeapAlloc(kCellTypeNumber, 10);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    CellHeapFree(a, 10);
    FarAddr other = CellHeapAlloc(kCellTypeLabel, 10);
    ASSERT_NE(other, 0u);
    EXPECT_NE(other, a);
    EXPECT_EQ(CellHeapTag(other), kCellTypeLabel);
    EXPECT_EQ(CellHeapTag(b), kCellTypeNumber);
    EXPECT_EQ(CellHeapAlloc(kCellTypeNumber, 10), a);
    // Sizes below the link size share the 4-byte list.
    FarAddr s = CellHeapAlloc(kCellTypeSpecial, 2);
    CellHeapFree(s, 2);
    EXPECT_EQ(CellHeapAlloc(kCellTypeSpecial, 3), s);
}

TEST_F(CellHeapTest, SegmentLimitsAndBlockSizes) {
    CellHeapSetSegmentLimit(1);
    FarAddr whole = CellHeapAlloc(kCellTypeLabel, 0x10000);  // a block may fill a segment
    ASSERT_NE(whole, 0u);
    EXPECT_EQ(CellHeapAlloc(kCellTypeLabel, 4), 0u);   // no room left in it
    EXPECT_EQ(CellHeapAlloc(kCellTypeNumber, 10), 0u);  // another tag needs its own segment
    CellHeapFree(whole, 0x10000);
    EXPECT_EQ(CellHeapAlloc(kCellTypeLabel, 0x10000), whole);
    CellHeapSetSegmentLimit(0);
    EXPECT_EQ(CellHeapAlloc(kCellTypeLabel, 0x10001), 0u);  // larger than a segment
    FarAddr n = CellHeapAlloc(kCellTypeNumber, 10);
    ASSERT_NE(n, 0u);
    EXPECT_EQ(CellHeapTag(n), kCellTypeNumber);
    EXPECT_EQ(CellHeapBytesHeld(), 2u * 0x10000);
}

}  // namespace
