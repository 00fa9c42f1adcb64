// Numbers kept in the cell word are written as the ten-byte reals they
// stand for: a file does not show how the sheet kept its numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/cellref.h"
#include "files/tests/workbook_fixture.h"

namespace {

using wstest::At;

long double Value(uint32_t r) {
    switch (r % 4) {
    case 0: return 128.5L + r;              // compact
    case 1: return -70000.0L * r - 0.25L;   // compact
    case 2: return 1.0L / (r + 3);          // ten bytes
    default: return 100000000.0L * r + 1;   // too large for a word
    }
}

// A file past its first record (which counts the saves).
std::vector<uint8_t> AfterFirstRecord(const std::vector<uint8_t>& f) {
    size_t skip = f.size() < 4 ? f.size() : 4u + (f[2] | f[3] << 8);
    return std::vector<uint8_t>(f.begin() + static_cast<long>(std::min(skip, f.size())), f.end());
}

class CompactNumberFiles : public wstest::WorkbookTest {};

TEST_F(CompactNumberFiles, AreWrittenAsTheRealsTheyStandForAndReadBackCompact) {
    constexpr uint32_t kRows = 200;
    for (uint32_t r = 0; r < kRows; ++r) ASSERT_EQ(CellStoreNumberValue(At(0, r), Value(r)), 0);
    ASSERT_TRUE(CellRefIsCompact(CellRefGet(At(0, 0))));
    ASSERT_TRUE(CellRefIsCompact(CellRefGet(At(0, 1))));
    ASSERT_EQ(DocSaveFile(OnlyFile(), "D:\\WORDS.CW3", {}), 0);

    // The compact ones as cell heap reals, as they were kept before.
    for (uint32_t r = 0; r < kRows; ++r) {
        if (!CellRefIsCompact(CellRefGet(At(0, r)))) continue;
        long double v = Value(r);
        FarAddr far = CellDataAlloc(kCellTypeNumber, 10, 0);
        ASSERT_NE(far, 0u);
        std::memcpy(CellFarPtr(far), &v, 10);
        ASSERT_EQ(CellStoreData(At(0, r), far), 0);
    }
    ASSERT_EQ(DocSaveFile(OnlyFile(), "D:\\HEAP.CW3", {}), 0);
    std::vector<uint8_t> words = AfterFirstRecord(Bytes("WORDS.CW3"));
    ASSERT_GT(words.size(), kRows * 14u);
    EXPECT_TRUE(words == AfterFirstRecord(Bytes("HEAP.CW3")));

    ASSERT_EQ(WorksheetEraseAll(), 0);
    FileId n = -1;
    ASSERT_EQ(DocOpenFile("D:\\WORDS.CW3", nullptr, &n), 0);
    for (uint32_t r = 0; r < kRows; ++r) {
        SCOPED_TRACE(r);
        CellRef ref = CellRefGet(At(0, r));
        EXPECT_EQ(CellRefIsCompact(ref), r % 4 < 2);
        long double v = 0;
        long double want = Value(r);
        ASSERT_TRUE(CellNumberAt(At(0, r), &v));
        EXPECT_EQ(std::memcmp(&v, &want, 10), 0);
    }
}

}  // namespace
