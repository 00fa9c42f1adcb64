// The native block: chunks built one after another, the last flag on the
// final one only, an abandoned chunk ending the chain; and blocks, chart
// data and link descriptors from another process whose lengths do not fit
// refused rather than read past their end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "exchange/clip/clip.h"
#include "exchange/clip/native.h"

namespace {

// Reads a 16-bit value stored low byte first. There is no bounds check here, so at + 1 must lie
// inside b.
uint16_t Word(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

// Builds the eight header bytes by hand: id at 0, length at 2, last flag at 6, each low byte
// first. The length is written as given and need not match the data that follows, which lets the
// cases below state false lengths.
std::vector<uint8_t> Header(uint16_t id, uint32_t length, uint16_t last) {
    return {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(length),
            static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24),
            static_cast<uint8_t>(last), static_cast<uint8_t>(last >> 8)};
}

// Joins headers and raw payload bytes into one block, so a case can put any payload, or none,
// behind a header.
std::vector<uint8_t> Cat(std::vector<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Builds a 3-byte and a 2-byte chunk, then reads the block back both by raw offsets and through
// the lookup functions.
TEST(NativeBlock, CommittedChunksChainWithTheLastFlagOnTheFinalOne) {
    ClipChunkBuilder b;
    uint8_t* p = b.Begin(kChunkSource, 3);
    ASSERT_NE(p, nullptr);
    // The refused Begin must leave the open chunk usable: p is still written through and the chunk
    // is committed afterwards.
    EXPECT_EQ(b.Begin(kChunkImage, 1), nullptr) << "one chunk open at a time";
    std::memcpy(p, "abc", 3);
    ASSERT_EQ(b.End(kChunkSource, true), kErrOk);
    p = b.Begin(kChunkImage, 1);
    ASSERT_NE(p, nullptr);
    // The 2 is the chunk's new total length, not an addition to the 1 asked for at Begin; the size
    // check below counts 8 + 2 for this chunk. Write through the pointer Grow returns, not the
    // earlier one.
    p = b.Grow(kChunkImage, 2);
    ASSERT_NE(p, nullptr);
    p[0] = 'x';
    p[1] = 'y';
    // An End with the wrong id fails without closing the chunk, so the End with the right id still
    // succeeds.
    EXPECT_EQ(b.End(kChunkSource, true), kErrMemFull) << "not the open chunk";
    ASSERT_EQ(b.End(kChunkImage, true), kErrOk);
    const auto& bytes = b.Bytes();
    ASSERT_EQ(bytes.size(), 8u + 3 + 8 + 2);
    EXPECT_EQ(Word(bytes, 6), 0) << "the first is no longer last";
    // The second header starts at 8 + 3 = 11, and its last flag lies 6 bytes into it, at 17.
    EXPECT_EQ(Word(bytes, 11 + 6), 1);
    ASSERT_EQ(ClipNativeCheck(bytes.data(), static_cast<uint32_t>(bytes.size())), kErrOk);
    ClipChunk c;
    ASSERT_TRUE(ClipChunkFind(bytes.data(), static_cast<uint32_t>(bytes.size()), kChunkImage, &c));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.data), c.length), "xy");
    // Id lists end with 0. The chart chunk was not built, so the second list fails on that one id
    // although the source chunk is there.
    uint16_t ids[] = {kChunkSource, kChunkImage, 0};
    EXPECT_TRUE(ClipChunksPresent(bytes.data(), static_cast<uint32_t>(bytes.size()), ids));
    uint16_t more[] = {kChunkSource, kChunkChart, 0};
    EXPECT_FALSE(ClipChunksPresent(bytes.data(), static_cast<uint32_t>(bytes.size()), more));
}

// The 100 bytes asked for at Begin are dropped as well, leaving only the 8 header bytes with id 0
// and length 0. Such a block still passes the check, but the abandoned id cannot be found in it.
TEST(NativeBlock, AnAbandonedChunkIsAnEmptyHeaderThatEndsTheChain) {
    ClipChunkBuilder b;
    ASSERT_NE(b.Begin(kChunkImageOld, 100), nullptr);
    ASSERT_EQ(b.End(kChunkImageOld, false), kErrOk);
    EXPECT_EQ(b.Bytes(), Header(0, 0, 1));
    ClipChunk c;
    EXPECT_FALSE(ClipChunkFind(b.Bytes().data(), 8, kChunkImageOld, &c));
    EXPECT_EQ(ClipNativeCheck(b.Bytes().data(), 8), kErrOk);
}

// The ids go in as chart, source, image and come out in ascending order, so the mask keeps no
// insertion order. A pop from the empty mask gives 0.
TEST(NativeBlock, TheChunkMaskGivesItsIdsFromTheLowest) {
    uint32_t mask = 0;
    uint16_t ids[] = {kChunkChart, kChunkSource, 0};
    ClipChunkMaskAddList(ids, &mask);
    ClipChunkMaskAdd(kChunkImage, &mask);
    EXPECT_EQ(ClipChunkMaskPop(&mask), kChunkSource);
    EXPECT_EQ(ClipChunkMaskPop(&mask), kChunkImage);
    EXPECT_EQ(ClipChunkMaskPop(&mask), kChunkChart);
    EXPECT_EQ(ClipChunkMaskPop(&mask), 0);
}

// The path has 10 characters; the other 9 bytes hold the range and the path's ending zero, 19 in
// all.
TEST(NativeBlock, TheSourceChunkKeepsTheRangeAndThePath) {
    RangeRecord r = RangeMake(AddrMake(1, 2, 0), AddrMake(3, 4, 1));
    std::vector<uint8_t> data = ClipSourceChunkData(r, "C:\\BOK.WK4");
    EXPECT_EQ(data.size(), 10u + 9) << "path length + 9";
    ClipChunk c{kChunkSource, static_cast<uint32_t>(data.size()), data.data()};
    RangeRecord back{};
    std::string path;
    ASSERT_EQ(ClipSourceChunkRead(c, &back, &path), kErrOk);
    EXPECT_EQ(back.start, r.start);
    EXPECT_EQ(back.end, r.end);
    EXPECT_EQ(path, "C:\\BOK.WK4");
    // A path without its end within the chunk.
    c.length = static_cast<uint32_t>(data.size() - 1);
    // One byte less puts the ending zero outside the chunk. The reader has to stop at c.length,
    // even though the byte is still there in memory.
    EXPECT_EQ(ClipSourceChunkRead(c, &back, &path), kErrMemFull);
}

// Lengths one too large, 0 where a chain needs more, and 2^32 - 1 (which
// wraps a 32-bit sum back inside the block).
TEST(NativeBlock, ABlockWhoseLengthsDoNotFitIsRefused) {
    // With 2^32 - 1 the payload starts at 8 and a 32-bit sum gives 7. With 2^32 - 8 the second
    // payload starts at 16 and the sum wraps to 8, the second header's own offset, well inside the
    // 24-byte block. Comparing the length with the bytes left avoids both.
    struct Case {
        const char* what;
        std::vector<uint8_t> block;
        ErrCode result;
    } cases[] = {
        {"one chunk that fits", Cat({Header(kChunkSource, 2, 1), {1, 2}}), kErrOk},
        {"a length one too large", Cat({Header(kChunkSource, 3, 1), {1, 2}}), kErrMemFull},
        {"a length of 2^32 - 1", Cat({Header(kChunkSource, 0xFFFFFFFFu, 1), {1, 2}}), kErrMemFull},
        {"a second header of 2^32 - 8",
         Cat({Header(kChunkSource, 0, 0), Header(kChunkImage, 0xFFFFFFF8u, 1), {0, 0, 0, 0, 0, 0, 0, 0}}), kErrMemFull},
        {"a chain that runs out before its last chunk", Cat({Header(kChunkSource, 0, 0)}), kErrMemFull},
        {"a header cut short", Cat({Header(kChunkSource, 0, 0), {0, 8, 0}}), kErrMemFull},
        {"an empty block", {}, kErrMemFull},
        {"a zero length last chunk", Header(kChunkImage, 0, 1), kErrOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The empty block's data() may be null, so a size of 0 has to be refused before a byte is
        // read.
        EXPECT_EQ(ClipNativeCheck(c.block.data(), static_cast<uint32_t>(c.block.size())), c.result);
        // The find's result is not compared, because some of these blocks hold an image chunk and
        // others do not.
        ClipChunk chunk;
        // Finding a chunk never reads past the block either.
        ClipChunkFind(c.block.data(), static_cast<uint32_t>(c.block.size()), kChunkImage, &chunk);
    }
}

// Lays out the source length in 4 bytes, two zero bytes, the source data, the chart length in 4
// bytes and the chart data. l1 and l2 are the lengths stated, realL1 and realL2 the bytes really
// there; ChartData(3, 3, 2, 2) is 6 + 3 + 4 + 2 = 15 bytes.
std::vector<uint8_t> ChartData(uint32_t l1, uint32_t realL1, uint32_t l2, uint32_t realL2) {
    std::vector<uint8_t> d = {static_cast<uint8_t>(l1), static_cast<uint8_t>(l1 >> 8), static_cast<uint8_t>(l1 >> 16),
                              static_cast<uint8_t>(l1 >> 24), 0, 0};
    d.insert(d.end(), realL1, 's');
    d.insert(d.end(), {static_cast<uint8_t>(l2), static_cast<uint8_t>(l2 >> 8), static_cast<uint8_t>(l2 >> 16),
                       static_cast<uint8_t>(l2 >> 24)});
    d.insert(d.end(), realL2, 'c');
    return d;
}

// A source length of 4 over 3 real bytes takes one byte of the chart length, leaving 3 where 4 are
// needed. A chart length of 2^32 - 1 starts at offset 13 and would wrap to 12 in 32 bits, inside
// the 15 bytes.
TEST(NativeBlock, ChartDataSplitsIntoSourceAndChartChunks) {
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        ErrCode result;
    } cases[] = {
        {"both fit", ChartData(3, 3, 2, 2), kErrOk},
        {"a chart length of 0", ChartData(3, 3, 0, 0), kErrOk},
        {"a source length one too large", ChartData(4, 3, 0, 0), kErrMemFull},
        {"a chart length one too large", ChartData(3, 3, 3, 2), kErrMemFull},
        {"a source length of 2^32 - 1", ChartData(0xFFFFFFFFu, 3, 0, 0), kErrMemFull},
        {"a chart length of 2^32 - 1", ChartData(3, 3, 0xFFFFFFFFu, 2), kErrMemFull},
        {"no room for the chart length", std::vector<uint8_t>{3, 0, 0, 0, 0, 0, 's', 's', 's', 0}, kErrMemFull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own builder, so chunks made by one split cannot affect the next.
        ClipChunkBuilder b;
        EXPECT_EQ(ClipChartDataSplit(c.data.data(), static_cast<uint32_t>(c.data.size()), &b), c.result);
    }
    // A chart length of 0 must still produce a chart chunk, since a lookup tells an empty chunk
    // from an absent one.
    ClipChunkBuilder b;
    std::vector<uint8_t> empty = ChartData(3, 3, 0, 0);
    ASSERT_EQ(ClipChartDataSplit(empty.data(), static_cast<uint32_t>(empty.size()), &b), kErrOk);
    ClipChunk chart;
    ASSERT_TRUE(ClipChunkFind(b.Bytes().data(), static_cast<uint32_t>(b.Bytes().size()), kChunkChart, &chart));
    EXPECT_EQ(chart.length, 0u) << "an empty chart chunk";
}

// The data is three strings, each ended by a zero. The explicit sizes keep the embedded zeros:
// "App" ends at 4 bytes, "Topic" at 10, "A1" at 13, and a 14th byte is the optional second zero.
// At 12 bytes the item has no end within the data and is refused.
TEST(LinkDescriptor, ItsStringsAreReadWithinTheData) {
    struct Case {
        const char* what;
        std::string data;
        ErrCode result;
    } cases[] = {
        {"whole", std::string("App\0Topic\0A1\0\0", 14), kErrOk},
        {"no double end", std::string("App\0Topic\0A1\0", 13), kErrOk},
        {"the item without its end", std::string("App\0Topic\0A1", 12), kErrLinkDescriptor},
        {"only an application", std::string("App\0", 4), kErrLinkDescriptor},
        {"nothing", std::string(), kErrLinkDescriptor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string app, topic, item;
        EXPECT_EQ(ClipLinkDescriptorParse(reinterpret_cast<const uint8_t*>(c.data.data()),
                                          static_cast<uint32_t>(c.data.size()), &app, &topic, &item),
                  c.result);
        // The strings are compared only on success; their contents after a refusal are not part of
        // what is tested.
        if (c.result == kErrOk) {
            EXPECT_EQ(app, "App");
            EXPECT_EQ(topic, "Topic");
            EXPECT_EQ(item, "A1");
        }
    }
}

}  // namespace
