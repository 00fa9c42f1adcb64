// The style pool: sharing of equal records, reserved slots, growth by pages,
// the full pool, marks and undo.
#include <cstring>

#include "model/attrs/tests/attrtest.h"

namespace {

using StylePoolTest = AttrTest;

// Walks the undo log from its head and counts the records, so a test can compare the count before
// and after a call.
int UndoRecords() {
    int n = 0;
    for (void* r = UndoHead(); r; r = UndoRecordNext(r)) ++n;
    return n;
}

// Twelve bits of k go into the first two bytes, so values from 0 to 4095 give different records: k
// = 3840 (0xF00) gives bytes 0x00 and 0x0F. Byte 12 is set to 1 so that even k = 0 differs from
// the all-zero record, which has index 0.
StyleRecord Distinct(int k) {
    StyleRecord r{};
    r.b[0] = static_cast<uint8_t>(k & 0xFF);
    r.b[1] = static_cast<uint8_t>((k >> 8) & 0x0F);
    r.b[12] = 1;
    return r;
}

TEST_F(StylePoolTest, EqualRecordsShareOneSlot) {
    StylePool* pool = StylePoolNew();
    ASSERT_NE(pool, nullptr);
    uint16_t idx = 99;
    StyleRecord zero{};
    EXPECT_EQ(StylePoolAdd(pool, zero.b, &idx), kErrOk);
    EXPECT_EQ(idx, 0);
    UndoBeginCommand();
    StyleRecord r = Distinct(5);
    uint16_t a = 0, b = 0;
    ASSERT_EQ(StylePoolAdd(pool, r.b, &a), kErrOk);
    EXPECT_EQ(a, 17) << "slots 1..16 are reserved";
    // Counted after the first add, so what that add logged is already included and the second add
    // must leave the number unchanged.
    int records = UndoRecords();
    ASSERT_EQ(StylePoolAdd(pool, r.b, &b), kErrOk);
    EXPECT_EQ(a, b);
    EXPECT_EQ(UndoRecords(), records) << "finding writes no undo record";
    EXPECT_EQ(std::memcmp(StyleRecordPtr(pool, a), r.b, kStyleRecordSize), 0);
    // Undo frees the slot again.
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_FALSE(StyleSlotInUse(pool, a));
    uint16_t found = 0;
    EXPECT_FALSE(StylePoolFind(pool, r.b, &found));
    StylePoolFree(pool);
}

TEST_F(StylePoolTest, PagesGrowAndTheFullPoolRefuses) {
    UndoDiscard(kUndoNotRecording);
    StylePool* pool = StylePoolNew();
    uint16_t idx = 0;
    int k = 1;
    // The first page offers slots 17 to 255, which is 239 records; the last of them lands on 255.
    for (; k <= 239; ++k) ASSERT_EQ(StylePoolAdd(pool, Distinct(k).b, &idx), kErrOk);
    EXPECT_EQ(idx, 255);
    ASSERT_EQ(StylePoolAdd(pool, Distinct(k++).b, &idx), kErrOk);
    EXPECT_EQ(idx, 256) << "the first record of a new page takes its slot 0";
    // The second page skips sixteen slots as well: after 256 comes 256 + 17 = 273.
    ASSERT_EQ(StylePoolAdd(pool, Distinct(k++).b, &idx), kErrOk);
    EXPECT_EQ(idx, 273);
    // Indexes end at 0x0FFF, so there are 16 pages: 239 records in the first and 240 in each of
    // the other fifteen, 239 + 15 * 240 = 3839.
    for (; k <= 3839; ++k) ASSERT_EQ(StylePoolAdd(pool, Distinct(k).b, &idx), kErrOk) << k;
    EXPECT_EQ(idx, 0x0FFF);
    EXPECT_EQ(StylePoolAdd(pool, Distinct(k).b, &idx), kErrStylePoolFull) << "the 3,841st distinct record";
    // Records already there are still found.
    EXPECT_EQ(StylePoolAdd(pool, Distinct(7).b, &idx), kErrOk);
    StylePoolFree(pool);
}

TEST_F(StylePoolTest, HashAndMarks) {
    StyleRecord r{};
    EXPECT_EQ(StyleRecordHash(r.b), 127);
    r.b[1] = 0x01;
    r.b[2] = 0x7F;   // sum 0x80: low seven bits 0, byte 1 has a low nibble
    EXPECT_EQ(StyleRecordHash(r.b), 1);
    StylePool* pool = StylePoolNew();
    uint16_t a = 0;
    ASSERT_EQ(StylePoolAdd(pool, Distinct(3).b, &a), kErrOk);
    StylePoolMarkUsed(pool, a);
    EXPECT_TRUE(StylePoolIsMarked(pool, a));
    uint16_t again = 0;
    EXPECT_TRUE(StylePoolFind(pool, Distinct(3).b, &again)) << "the mark does not hide the record";
    StylePoolClearMarks(pool);
    EXPECT_FALSE(StylePoolIsMarked(pool, a));
    // Storing at an index allocates its page and is undone to the old bytes.
    UndoBeginCommand();
    // Index 0x0520 is slot 0x20 of page 5, a page that the single add above did not reach.
    ASSERT_EQ(StyleRecordStore(pool, 0x0520, Distinct(9).b), kErrOk);
    EXPECT_TRUE(StyleSlotInUse(pool, 0x0520));
    ASSERT_EQ(UndoCommand(), kErrOk);
    StyleRecord zero{};
    EXPECT_EQ(std::memcmp(StyleRecordPtr(pool, 0x0520), zero.b, kStyleRecordSize), 0);
    StylePoolFree(pool);
}

TEST_F(StylePoolTest, FilesKeepTheirOwnPools) {
    FileId second = 0;
    ASSERT_EQ(FileListAppend(2, "B.CW4", &second), kErrOk);
    int firstOfSecond = FileFirstSheet(second);
    EXPECT_NE(SheetStylePool(0), SheetStylePool(firstOfSecond));
    EXPECT_EQ(SheetStylePool(firstOfSecond), SheetStylePool(firstOfSecond + 1));
    UndoBeginCommand();
    // The pointer is kept across the removal, so the check below demands the same pool object and
    // not an equal copy.
    StylePool* p = FileStylePool(second);
    ASSERT_EQ(StylePoolRemove(second), kErrOk);
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(FileStylePool(second), p) << "undo reattaches the pool";
}

}  // namespace
