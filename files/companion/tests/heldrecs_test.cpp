// Printer fonts that a companion holds for the printing module: kept as
// read, written back in order outside a container, dropped with their file,
// and checked enough that a damaged companion is reported.
#include <gtest/gtest.h>

#include "files/companion/heldstore.h"
#include "files/companion/tests/companion_records.h"

namespace companiontest {
namespace {

const std::vector<std::pair<int, int (*)(int, int)>> kHeldWriters = {{182, FmtWriteHeld}};

Bytes PrinterFont(int index) {
    Bytes b;
    Put16(&b, static_cast<uint32_t>(index));
    b.insert(b.end(), {1, 2, 3, 4, 5, 6});
    for (char c : std::string("Courier 10cpi")) b.push_back(static_cast<uint8_t>(c));
    b.push_back(0);
    return b;
}

// The records after the header of a file, up to its end record.
Bytes Body(const Bytes& file, size_t headerBytes) { return Bytes(file.begin() + static_cast<long>(headerBytes), file.end() - 4); }

TEST_F(CompanionRecordsTest, HeldPrinterFontsAreWrittenBackByteForByteOutsideAContainer) {
    Bytes records = Cat({Record(182, PrinterFont(2)), Record(182, PrinterFont(7))});
    Bytes header = Header(kFmtKindCurrent, 1);
    WriteBytes("HELD.FC3", Cat({header, records, EndRecord()}));
    ASSERT_EQ(Read("HELD.FC3", kFmtKindCurrent), 0);
    ASSERT_NE(FmtHeldRecords(0), nullptr);
    EXPECT_EQ(FmtHeldRecords(0)->size(), 2u);

    ASSERT_EQ(Write("AGAIN.FC3", kFmtKindCurrent, kHeldWriters), 0);
    EXPECT_EQ(Body(ReadBytes("AGAIN.FC3"), header.size()), records);
    EXPECT_EQ(CompanionReaderVerdict(HostPath("AGAIN.FC3")), "");
    ASSERT_EQ(Write("INSIDE.FC3", kFmtKindCurrent, kHeldWriters, true), 0);
    EXPECT_EQ(Body(ReadBytes("INSIDE.FC3"), header.size()), Bytes{});
}

TEST_F(CompanionRecordsTest, ALoadWithoutTheStylesGroupKeepsThePrinterFontsHeld) {
    WriteBytes("HELD.FC3", Cat({Header(kFmtKindCurrent, 1), Record(182, PrinterFont(1)), EndRecord()}));
    ASSERT_EQ(Read("HELD.FC3", kFmtKindCurrent), 0);
    WriteBytes("EMPTY.FC3", Cat({Header(kFmtKindCurrent, 1), EndRecord()}));
    ASSERT_EQ(Read("EMPTY.FC3", kFmtKindCurrent, kFmtGroupGraphics), 0);
    ASSERT_NE(FmtHeldRecords(0), nullptr);
    EXPECT_EQ(FmtHeldRecords(0)->size(), 1u);

    // Reading the same companion again does not double what is held.
    ASSERT_EQ(Read("HELD.FC3", kFmtKindCurrent), 0);
    ASSERT_EQ(Read("HELD.FC3", kFmtKindCurrent), 0);
    EXPECT_EQ(FmtHeldRecords(0)->size(), 1u);

    FmtHeldDrop(0);
    EXPECT_EQ(FmtHeldRecords(0), nullptr);
}

TEST_F(CompanionRecordsTest, APrinterFontIndexOf8MakesADamagedCompanion) {
    WriteBytes("DAMAGED.FC3", Cat({Header(kFmtKindCurrent, 1), Record(182, PrinterFont(8)), EndRecord()}));
    EXPECT_EQ(Read("DAMAGED.FC3", kFmtKindCurrent), kFmtDamaged);
    EXPECT_TRUE(FmtIo().damaged);
}

}  // namespace
}  // namespace companiontest
