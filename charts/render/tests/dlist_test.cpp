// Display-list records and blocks: what each writer puts down, read back
// by the length rule, and the blocks that hold them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "charts/render/dlist.h"
#include "charts/render/tests/decoder.h"
#include "core/memory/farmem.h"
#include "core/memory/pool.h"
#include "platform/kernel/memory.h"
#include "testsupport/memory_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Drives the display-list writers on real blocks and reads the records back with the tests' own
// decoder, so the writers are checked against the record format. Setup starts memory and resets
// the shared writer ChartDlW(); allocating a block of kind 0 then aims that writer at the new
// chunk, which is why the put calls name no chunk. Blocks left in blocks_ are freed at teardown,
// before the live count must be zero and memory ends.
class DisplayList : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(testsupport::StartMemory());
        // The writer outlives a test, so a failed flag or chunk pointer left by one test could
        // otherwise reach the next.
        ChartDlW() = ChartDlWriter{};
    }
    void TearDown() override {
        for (uint8_t* b : blocks_) ChartDlBlockFree(b);
        EXPECT_EQ(ChartDlBlocksAlive(), 0);
        testsupport::EndMemory();
    }
    // Hands out a chunk that teardown will free. The null check is an EXPECT because gtest's fatal
    // assertions work only in functions that return void.
    uint8_t* Chunk(uint32_t n) {
        uint8_t* data = ChartDlBlockAlloc(n, 0);
        EXPECT_NE(data, nullptr);
        blocks_.push_back(data);
        return data;
    }
    // Growing a chunk frees the old block, so a test whose chunk grows must put the new address
    // here in place of the old one, or teardown frees a dead pointer.
    std::vector<uint8_t*> blocks_;
};

// The low five bits of the flags byte carry the payload length and words go low byte first: the
// word 900 is 0x0384, so its record is 8B, A0 | 2, 84, 03.
TEST_F(DisplayList, EachWriterPutsDownItsRecordBytes) {
    struct Case {
        const char* what;
        ErrCode (*write)();
        Bytes want;
    } cases[] = {
        {"element", [] { return ChartDlPutElement(0x1234, 0xA0); }, {0x89, 0xA2, 0x34, 0x12}},
        {"active link", [] { return ChartDlPutLink(0xA0, 0x11223344); }, {0x81, 0xA4, 0x44, 0x33, 0x22, 0x11}},
        {"inactive link", [] { return ChartDlPutLink(0, 0); }, {0x81, 0x04, 0, 0, 0, 0}},
        {"immediate", [] { return ChartDlPutImmediate(kDlLineStyle, 0xA0, 3); }, {0x04, 0xA3}},
        {"byte", [] { return ChartDlPutByte(kDlLineColour, 0xA0, 129); }, {0x83, 0xA1, 129}},
        {"word", [] { return ChartDlPutWord(kDlTextAngle, 900, 0xA0); }, {0x8B, 0xA2, 0x84, 0x03}},
        {"pair", [] { return ChartDlPutWordPair(kDlMarkAt, 1, 0x200, 0xA0); }, {0x9C, 0xA4, 1, 0, 0, 2}},
        {"box", [] { return ChartDlPutBox(kDlRect1, 1, 2, 0x300, 0xFFFF, 0xA0); },
         {0x8F, 0xA8, 1, 0, 2, 0, 0, 3, 0xFF, 0xFF}},
        {"quad, long form", [] {
             // Sixteen payload bytes would fit the five length bits, yet polygons use the long
             // form: the length bits stay zero and a length word of 16 follows, which makes 20
             // bytes in all.
             const uint16_t xy[8] = {1, 2, 3, 4, 5, 6, 7, 8};
             return ChartDlPutQuad(kDlPolygon4, 0xA0, xy);
         }, {0x9A, 0xA0, 16, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0}},
        {"hidden box", [] { return ChartDlPutBox(kDlRect7, 0, 0, 0, 0, 0); }, {0x91, 0x08, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"end", [] { return ChartDlPutEnd(); }, {0x7F, 0xA0}},
    };
    for (const Case& c : cases) {
        // A fresh chunk for each case puts the record at offset 0. It is larger than the longest
        // record here, so the chunk does not grow and data stays valid.
        uint8_t* data = Chunk(64);
        ASSERT_EQ(c.write(), kErrOk) << c.what;
        EXPECT_EQ(ChartDlW().pos, c.want.size()) << c.what;
        EXPECT_EQ(Bytes(data, data + c.want.size()), c.want) << c.what;
        bool ok = false;
        auto records = dltest::Records(data, c.want.size(), &ok);
        EXPECT_TRUE(ok) << c.what;
        EXPECT_EQ(records.size(), 1u) << c.what;
    }
}

// A size of 0 means the record does not fit in the bytes given. For example 90 A8 promises 2 + 8 =
// 10 bytes but only 4 are passed, and a long length of 0xFFFF needs 4 + 65535.
TEST_F(DisplayList, TheLengthRuleSizesEveryKindOfRecord) {
    struct Case {
        const char* what;
        Bytes bytes;
        uint32_t want;
    } cases[] = {
        {"pad", {0x00, 0x89}, 1},
        {"immediate", {0x04, 0xA1, 0xFF}, 2},
        {"end", {0x7F, 0xA0}, 2},
        {"short payload", {0x83, 0xA1, 7}, 3},
        {"long form without data", {0x98, 0xA0, 0, 0}, 4},
        {"long form", {0x98, 0xA0, 4, 0, 1, 2, 3, 4}, 8},
        {"inactive records have a length too", {0x90, 0x08, 0, 0, 0, 0, 0, 0, 0, 0}, 10},
        {"payload past the bytes", {0x90, 0xA8, 0, 0}, 0},
        {"long length past the bytes", {0x98, 0xA0, 0xFF, 0xFF, 0}, 0},
        {"header cut", {0x83}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChartDlRecordSize(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), c.want) << c.what;
    }
}

TEST_F(DisplayList, AHeadBlockHoldsInactiveLinksForEveryCodeAndThenTheEnd) {
    uint8_t* head = ChartDlBlockAlloc(kDlHeadBytes, kDlKindHead);
    ASSERT_NE(head, nullptr);
    blocks_.push_back(head);
    // The size word sits just before the data. The 6 bytes beyond the entries match those 4 bytes
    // in front plus the 2-byte end record.
    EXPECT_EQ(MemRd32(head - 4), kDlHeadBytes + 6);
    bool ok = false;
    auto records = dltest::Records(head, kDlHeadBytes + 2, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(records.size(), kDlHeadEntries + 1);
    for (size_t k = 0; k < kDlHeadEntries; ++k) {
        EXPECT_EQ(records[k].op, 0x81);
        EXPECT_EQ(records[k].flags, 0x04);
        EXPECT_EQ(MemRd32(records[k].payload.data()), 0u);
    }
    EXPECT_EQ(records.back().op, 0x7F);
    // Inactive links are stepped over and not followed, so playing an empty head runs through its
    // entries to the end record.
    EXPECT_TRUE(dltest::Played(head).empty());
}

TEST_F(DisplayList, ARecordThatDoesNotFitItsChunkGrowsTheChunkAndMovesItsLink) {
    uint8_t* head = ChartDlBlockAlloc(kDlHeadBytes, kDlKindHead);
    ASSERT_NE(head, nullptr);
    // A chunk whose estimate has room for one box only, linked from entry 5
    // and back to entry 6.
    uint8_t* chunk = ChartDlBlockAlloc(10 + 10, 0);
    ASSERT_NE(chunk, nullptr);
    uint8_t* entry = head + 5 * kDlLinkBytes;
    entry[0] = kDlLink, entry[1] = 0xA4;
    MemWr32(entry + 2, ChartDlFarOf(chunk));
    uint8_t* back = chunk + 20 - kDlLinkBytes;
    back[0] = kDlLink, back[1] = 0xA4;
    MemWr32(back + 2, ChartDlFarOf(entry + kDlLinkBytes));
    // Passing the entry tells the writer which link leads to this chunk, so that link can be
    // changed when the chunk moves.
    ChartDlWriteChunk(chunk, 0, entry);
    ASSERT_EQ(ChartDlPutElement(5, 0xA0), kErrOk);
    for (uint16_t i = 0; i < 500; ++i) ASSERT_EQ(ChartDlPutBox(kDlLine, i, i, i, i, 0xA0), kErrOk);
    uint8_t* grown = ChartDlNearOf(MemRd32(entry + 2));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown, ChartDlW().data);
    // Playing from the head proves both links: entry 5 must lead to the moved chunk, and the back
    // link must have moved with it to reach the end record. One element and 500 boxes make 501.
    auto played = dltest::Played(head);
    ASSERT_EQ(played.size(), 501u);
    for (uint16_t i = 0; i < 500; ++i) EXPECT_EQ(played[1 + i].Word(3), i);
    EXPECT_EQ(ChartDlBlocksAlive(), 2);   // the first chunk is gone
    blocks_.push_back(grown);
    blocks_.push_back(head);
}

TEST_F(DisplayList, ARecordAcrossA64KBoundaryIsReadBackWhole) {
    uint8_t* data = Chunk(70000);
    // The box starts at block offset 65534, two bytes before the boundary, so its op and flags lie
    // in one segment and its coordinates in the next. No link leads to this chunk, hence the null.
    ChartDlWriteChunk(data, 65530, nullptr);
    ASSERT_EQ(ChartDlPutBox(kDlRect1, 0x1111, 0x2222, 0x3333, 0x4444, 0xA0), kErrOk);
    // The data starts 4 bytes into the block: block offset 65536 is data + 65532.
    FARADDR a = ChartDlFarOf(data + 65530), b = ChartDlFarOf(data + 65532);
    // Each further 64 KB of a block is reached through a selector AHINCR higher, with the offset
    // starting again at 0.
    EXPECT_EQ(FarSelector(b), FarSelector(a) + AHINCR);
    EXPECT_EQ(FarOffset(b), 0);
    const auto* far = static_cast<const uint8_t*>(FarPtr(a));
    ASSERT_EQ(far, data + 65530);
    auto records = dltest::Records(far, 10);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Word(3), 0x4444);
    // This is the address of the box's last word, which must also map back correctly from beyond
    // the boundary.
    EXPECT_EQ(static_cast<const uint8_t*>(FarPtr(ChartDlFarOf(data + 65538))), data + 65538);
}

TEST_F(DisplayList, AnAreaOfMorePointsThanOneRecordHoldsIsWrittenAsStripsThatShareTheirEdges) {
    // Both edges together have 40000 points of 4 bytes, 160000 bytes, while a record's length word
    // reaches only 65535. The x values, up to 59997, still fit 16 bits and are all different, so a
    // strip's start can be recognised.
    const uint32_t n = 20000;
    std::vector<uint16_t> upper(2 * n), lower(2 * n);
    for (uint32_t i = 0; i < n; ++i) {
        upper[2 * i] = lower[2 * i] = static_cast<uint16_t>(i * 3);
        upper[2 * i + 1] = static_cast<uint16_t>(40000 + i % 7);
        lower[2 * i + 1] = static_cast<uint16_t>(1000);
    }
    uint8_t* data = Chunk(64);
    ASSERT_EQ(ChartDlPutBand(kDlPolygon6, 0xA0, upper.data(), lower.data(), n), kErrOk);
    data = ChartDlW().data;   // the chunk grew
    // The 64-byte chunk was replaced while growing, so teardown must free the new block.
    blocks_.back() = data;
    bool ok = false;
    auto records = dltest::Records(data, ChartDlW().pos, &ok);
    ASSERT_TRUE(ok);
    ASSERT_GE(records.size(), 2u);
    uint32_t next = 0;   // the next upper point a strip must begin with
    for (const auto& r : records) {
        EXPECT_EQ(r.op, 0x98);
        // Word 0 of a long record is its length in bytes, and a point takes 4. The coordinates
        // therefore start at word 1.
        uint32_t points = r.Word(0) / 4;
        EXPECT_LE(points, kDlPolygonMaxPoints);
        uint32_t k = points / 2;
        // First the upper points left to right, then the lower ones back.
        EXPECT_EQ(r.Word(1), upper[2 * next]);
        EXPECT_EQ(r.Word(1 + 2 * (k - 1)), upper[2 * (next + k - 1)]);
        EXPECT_EQ(r.Word(1 + 2 * k), lower[2 * (next + k - 1)]);
        EXPECT_EQ(r.Word(1 + 2 * (points - 1)), lower[2 * next]);
        // A strip of k upper points covers k - 1 steps, and its last point begins the next strip.
        // Advancing by k would leave a gap between strips.
        next += k - 1;
    }
    EXPECT_EQ(next, n - 1);
    EXPECT_EQ(ChartDlPutPolygon(kDlPolygon6, 0xA0, upper.data(), kDlPolygonMaxPoints + 1), kErrLinkNotWorksheet);
}

TEST_F(DisplayList, TextsArePooledCopiesThatTheChunkFreesAndAnEmptyTextIsInactive) {
    uint32_t heldBefore = 0, usedBefore = 0;
    MemUsageTotal(&heldBefore, &usedBefore);
    uint8_t* data = Chunk(200);
    ChartDlTextAttrs attrs{3, 0x0B, 900};
    ASSERT_EQ(ChartDlPutText(&attrs, 0xA0, 100, 200, "Sales", 5), kErrOk);
    ASSERT_EQ(ChartDlPutText(nullptr, 0xA0, 1, 2, "", 0), kErrOk);
    auto records = dltest::Records(data, ChartDlW().pos);
    // Three attribute records and a text come from the first call; the null attributes of the
    // second leave just its text record.
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].op, 0x8C);
    EXPECT_EQ(records[0].Word(0), 3);
    EXPECT_EQ(records[1].op, 0x0A);
    EXPECT_EQ(records[1].flags, 0xA0 | 0x0B);
    EXPECT_EQ(records[2].Word(0), 900);
    const auto& text = records[3];
    EXPECT_EQ(text.op, 0x9B);
    // The payload is 10 bytes: x, y and the text length as words, then a far pointer to the copy
    // at byte 6.
    EXPECT_EQ(text.flags, 0xAA);
    EXPECT_EQ(text.Word(2), 5);
    const auto* copy = static_cast<const char*>(MemNearOf(MemRd32(text.payload.data() + 6)));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::memcmp(copy, "Sales", 5), 0);
    EXPECT_EQ(PoolBlockTag(copy), kTagChartText);
    // The active bits are dropped although 0xA0 was asked for, but the length stays so that
    // readers can step over the record.
    EXPECT_EQ(records[4].flags, 0x0A);
    EXPECT_EQ(MemRd32(records[4].payload.data() + 6), 0u);
    uint32_t heldWith = 0, usedWith = 0;
    MemUsageTotal(&heldWith, &usedWith);
    EXPECT_GT(usedWith, usedBefore);
    ChartDlBlockFree(data);
    // The block is already freed, and teardown must not free it again.
    blocks_.clear();
    uint32_t heldAfter = 0, usedAfter = 0;
    MemUsageTotal(&heldAfter, &usedAfter);
    EXPECT_EQ(usedAfter, usedBefore);
}

TEST_F(DisplayList, AFailedWriterWritesNothingMore) {
    uint8_t* data = Chunk(32);
    // The chunk has ample room for the box, so the refusals below can come only from this flag.
    ChartDlW().failed = true;
    EXPECT_EQ(ChartDlPutBox(kDlRect1, 1, 1, 1, 1, 0xA0), kErrMemFull);
    EXPECT_EQ(ChartDlPutEnd(), kErrMemFull);
    EXPECT_EQ(ChartDlW().pos, 0u);
    EXPECT_EQ(data[0], 0);
}

}  // namespace
