// Printer fonts, graphics and drawn objects that a companion holds for
// their owners: kept as read, written back in order, dropped with their
// file, and checked enough that a damaged companion is reported.
#include <gtest/gtest.h>

#include "files/companion/heldstore.h"
#include "files/companion/tests/companion_records.h"

namespace companiontest {
namespace {

const std::vector<std::pair<int, int (*)(int, int)>> kHeldWriters = {
    {182, FmtWriteHeld}, {183, FmtWriteHeld}, {191, FmtWriteHeld}, {192, FmtWriteHeld}, {194, FmtWriteHeld},
    {201, FmtWriteHeld}, {202, FmtWriteHeld}, {203, FmtWriteHeld}, {204, FmtWriteHeld}};

Bytes PrinterFont(int index) {
    Bytes b;
    Put16(&b, static_cast<uint32_t>(index));
    b.insert(b.end(), {1, 2, 3, 4, 5, 6});
    for (char c : std::string("Courier 10cpi")) b.push_back(static_cast<uint8_t>(c));
    b.push_back(0);
    return b;
}

// A graphic record: its kind and picture size where the chunks are checked
// against them, the rest a pattern, the name "PIE.PIC".
Bytes Graphic(int kind, uint32_t pictureSize) {
    Bytes b(104, 0);
    for (int i = 0; i < 38; ++i) b[static_cast<size_t>(i)] = static_cast<uint8_t>(0xA0 + i);
    b[10] = static_cast<uint8_t>(kind);
    b[11] = 0;
    b[34] = static_cast<uint8_t>(pictureSize);
    b[35] = static_cast<uint8_t>(pictureSize >> 8);
    b[36] = static_cast<uint8_t>(pictureSize >> 16);
    b[37] = static_cast<uint8_t>(pictureSize >> 24);
    const char* name = "PIE.PIC";
    for (int i = 0; name[i] != 0; ++i) b[static_cast<size_t>(38 + i)] = static_cast<uint8_t>(name[i]);
    return b;
}

// A chunk element of a picture: kind 8, size chunk + 52, a drawing style,
// then the chunk's bytes.
Bytes Chunk(const Bytes& data, int sizeWord = -1) {
    Bytes b;
    Put16(&b, 8);
    Put16(&b, sizeWord >= 0 ? static_cast<uint32_t>(sizeWord) : static_cast<uint32_t>(data.size() + 52));
    for (int i = 0; i < 34; ++i) b.push_back(static_cast<uint8_t>(i));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Bytes Pattern(size_t n, int seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + static_cast<size_t>(seed));
    return b;
}

// A BITMAP structure (width bytes, height, planes) and its bits.
Bytes Bitmap(int widthBytes, int height, int planes, size_t bits) {
    Bytes b;
    Put16(&b, 0);
    Put16(&b, static_cast<uint32_t>(widthBytes * 8));
    Put16(&b, static_cast<uint32_t>(height));
    Put16(&b, static_cast<uint32_t>(widthBytes));
    b.push_back(static_cast<uint8_t>(planes));
    b.push_back(1);
    Put32(&b, 0);
    Bytes data = Pattern(bits, 3);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Bytes DrawnObject(int kind, size_t length) {
    Bytes b = Pattern(length, kind);
    b[0] = static_cast<uint8_t>(kind);
    return b;
}

Bytes Text() {
    Bytes b;
    Put16(&b, 5);
    for (char c : std::string("Total")) b.push_back(static_cast<uint8_t>(c));
    return b;
}

// The records after the header of a file, up to its end record.
Bytes Body(const Bytes& file, size_t headerBytes) { return Bytes(file.begin() + static_cast<long>(headerBytes), file.end() - 4); }

TEST_F(CompanionRecordsTest, AHeldPictureOf4500BytesIsWrittenBackByteForByte) {
    Bytes picture = Pattern(4500, 1);
    Bytes records = Cat({Record(182, PrinterFont(2)), Record(183, Graphic(5, 4500)), Record(192, Pattern(26, 2)),
                         Record(194, Pattern(34, 4)),
                         Record(191, Chunk(Bytes(picture.begin(), picture.begin() + 2000))),
                         Record(191, Chunk(Bytes(picture.begin() + 2000, picture.begin() + 4000))),
                         Record(191, Chunk(Bytes(picture.begin() + 4000, picture.end())))});
    Bytes header = Header(kFmtKindCurrent, 1);
    WriteBytes("HELD.FC3", Cat({header, records, EndRecord()}));
    ASSERT_EQ(Read("HELD.FC3", kFmtKindCurrent), 0);

    const std::vector<FmtHeldRecord>* held = FmtHeldRecords(0);
    ASSERT_NE(held, nullptr);
    std::vector<size_t> chunks;
    for (const FmtHeldRecord& r : *held) {
        if (r.type == 191) chunks.push_back(r.body.size() - 38);
    }
    EXPECT_EQ(chunks, (std::vector<size_t>{2000, 2000, 500}));

    ASSERT_EQ(Write("AGAIN.FC3", kFmtKindCurrent, kHeldWriters), 0);
    EXPECT_EQ(Body(ReadBytes("AGAIN.FC3"), header.size()), records);
    EXPECT_EQ(CompanionReaderVerdict(HostPath("AGAIN.FC3")), "");

    // Inside a container printer fonts are not written.
    ASSERT_EQ(Write("INSIDE.FC3", kFmtKindCurrent, kHeldWriters, true), 0);
    EXPECT_EQ(Body(ReadBytes("INSIDE.FC3"), header.size()), Bytes(records.begin() + 4 + 2 + 6 + 14, records.end()));
}

TEST_F(CompanionRecordsTest, ALoadOfSomeGroupsReplacesOnlyWhatIsHeldOfThem) {
    WriteBytes("HELD.FC3", Cat({Header(kFmtKindCurrent, 1), Record(182, PrinterFont(1)),
                                Record(183, Graphic(2, 0)), EndRecord()}));
    ASSERT_EQ(Read("HELD.FC3", kFmtKindCurrent), 0);
    WriteBytes("EMPTY.FC3", Cat({Header(kFmtKindCurrent, 1), EndRecord()}));
    ASSERT_EQ(Read("EMPTY.FC3", kFmtKindCurrent, kFmtGroupGraphics), 0);
    ASSERT_NE(FmtHeldRecords(0), nullptr);
    ASSERT_EQ(FmtHeldRecords(0)->size(), 1u);
    EXPECT_EQ(FmtHeldRecords(0)->at(0).type, 182);

    // Reading the same companion again does not double what is held.
    ASSERT_EQ(Read("HELD.FC3", kFmtKindCurrent), 0);
    ASSERT_EQ(Read("HELD.FC3", kFmtKindCurrent), 0);
    EXPECT_EQ(FmtHeldRecords(0)->size(), 2u);

    FmtHeldDrop(0);
    EXPECT_EQ(FmtHeldRecords(0), nullptr);
}

TEST_F(CompanionRecordsTest, DrawnObjectsAreWrittenBackPerSheetInsideAContainerOnly) {
    Bytes sheet1 = Cat({Record(202, DrawnObject(2, 60)), Record(204, Pattern(19, 5)), Record(202, DrawnObject(10, 70)),
                        Record(209, Text()), Record(204, Pattern(19, 6)), Record(202, DrawnObject(5, 60)),
                        Record(183, Graphic(2, 0)), Record(192, Pattern(26, 7)), Record(204, Pattern(19, 8))});
    Bytes sheet0 = Cat({Record(202, DrawnObject(4, 50)), Record(203, {1, 2, 3, 4}), Record(202, DrawnObject(2, 40)),
                        Record(204, Pattern(19, 9))});
    Bytes header = Header(kFmtKindCurrent, 1);
    WriteBytes("DRAWN.FC3", Cat({header, Record(201, {1}), sheet1, Record(201, {0}), sheet0, EndRecord()}));
    ASSERT_EQ(Read("DRAWN.FC3", kFmtKindCurrent, 0xFFFF, true), 0);

    ASSERT_EQ(Write("INSIDE.FC3", kFmtKindCurrent, kHeldWriters, true), 0);
    EXPECT_EQ(FmtIo().warning, 0);
    EXPECT_EQ(Body(ReadBytes("INSIDE.FC3"), header.size()), Cat({Record(201, {0}), sheet0, Record(201, {1}), sheet1}));

    ASSERT_EQ(Write("OUTSIDE.FC3", kFmtKindCurrent, kHeldWriters), 0);
    EXPECT_EQ(FmtIo().warning, 9539);
    EXPECT_EQ(Body(ReadBytes("OUTSIDE.FC3"), header.size()), Bytes{});
}

struct HeldCase {
    const char* what;
    Bytes records;
    bool container = false;
};

TEST_F(CompanionRecordsTest, DamagedHeldRecordsMakeADamagedCompanion) {
    Bytes small = Pattern(300, 2);
    const HeldCase cases[] = {
        {"a printer font index of 8", Record(182, PrinterFont(8))},
        {"a size word that disagrees with its record", Cat({Record(183, Graphic(5, 300)), Record(191, Chunk(small, 351))})},
        {"chunks beyond the picture size",
         Cat({Record(183, Graphic(5, 500)), Record(191, Chunk(small)), Record(191, Chunk(small))})},
        {"a chunk of a graphic without a picture", Cat({Record(183, Graphic(2, 0)), Record(191, Chunk(small))})},
        {"an element before any graphic", Record(191, Chunk(small))},
        {"a chunk element shorter than its head",
         Cat({Record(183, Graphic(5, 10)), Record(191, Cat({Bytes{8, 0, 40, 0}, Bytes(22, 0)}))})},
        {"bitmap bits beyond its chunks",
         Cat({Record(183, Graphic(6, 14 + 20)), Record(191, Chunk(Bitmap(10, 3, 1, 20)))})},
        {"bitmap sizes whose product is 2 to the 32nd",
         Cat({Record(183, Graphic(7, 14 + 20)), Record(191, Chunk(Bitmap(0x8000, 0x8000, 4, 20)))})},
        {"a bitmap too short for its structure", Cat({Record(183, Graphic(6, 10)), Record(191, Chunk(Pattern(10, 1)))})},
        {"a non-empty 193", Record(193, {1})},
        {"a chart without its graphic",
         Cat({Record(201, {0}), Record(202, DrawnObject(5, 60)), Record(204, Pattern(19, 1))}), true},
        {"a text object without its text",
         Cat({Record(201, {0}), Record(202, DrawnObject(10, 70)), Record(204, Pattern(19, 1))}), true},
        {"a chart at the end of the data", Cat({Record(201, {0}), Record(202, DrawnObject(5, 60))}), true},
    };
    for (const HeldCase& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes("DAMAGED.FC3", Cat({Header(kFmtKindCurrent, 1), c.records, EndRecord()}));
        EXPECT_EQ(Read("DAMAGED.FC3", kFmtKindCurrent, 0xFFFF, c.container), kFmtDamaged);
        EXPECT_TRUE(FmtIo().damaged);
    }
}

TEST_F(CompanionRecordsTest, BitmapsThatAddUpAndPackedBitmapsInAContainerAreHeld) {
    Bytes twoChunks = Bitmap(100, 20, 1, 2000);
    const HeldCase cases[] = {
        {"a bitmap and exactly its bits", Cat({Record(183, Graphic(6, 14 + 30)), Record(191, Chunk(Bitmap(10, 3, 1, 30)))})},
        {"a bitmap over two chunks",
         Cat({Record(183, Graphic(7, 2014)), Record(191, Chunk(Bytes(twoChunks.begin(), twoChunks.begin() + 2000))),
              Record(191, Chunk(Bytes(twoChunks.begin() + 2000, twoChunks.end())))})},
        {"a packed bitmap inside a container", Cat({Record(183, Graphic(6, 40)), Record(191, Chunk(Pattern(40, 1)))}),
         true},
        {"a graphic of another kind without chunks", Cat({Record(183, Graphic(2, 0)), Record(192, Pattern(26, 1))})},
    };
    for (const HeldCase& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes("HELD.FC3", Cat({Header(kFmtKindCurrent, 1), c.records, EndRecord()}));
        EXPECT_EQ(Read("HELD.FC3", kFmtKindCurrent, 0xFFFF, c.container), 0);
        EXPECT_FALSE(FmtIo().damaged);
    }
}

}  // namespace
}  // namespace companiontest
