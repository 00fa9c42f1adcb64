/*
 * Tests the byte, word and string primitives that the memory code is built on, each on small local
 * buffers with literal expected results. The cases sit at the edges: overlapping moves, zero
 * lengths, bytes of 0x80 and above, limits that end just before a difference, and odd addresses.
 * Bytes beyond the range a call may write are often checked too, so a write that runs too far
 * shows up.
 */
#include "core/memory/farmem.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A plain forward byte copy in the first case would read bytes it had just written and give
// "aaaaaaaa". The second case overlaps the other way.
TEST(FarMem, MoveUpByOneDoesNotSmear) {
    char b[] = "abcdefgh";
    MemMove(b + 1, b, 7);
    EXPECT_EQ(std::string(b, 8), "aabcdefg");
    char c[] = "abcdefgh";
    MemMove(c, c + 1, 7);
    EXPECT_EQ(std::string(c, 8), "bcdefghh");
}

TEST(FarMem, ReplicateSpreadsTheFirstBytes) {
    uint8_t rec[12] = {1, 2, 3, 4};
    // The third argument is the total length: the first 4 bytes are repeated until 12 are filled.
    MemReplicate(rec, 4, 12);
    const uint8_t want[12] = {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4};
    EXPECT_EQ(MemCompare(rec, want, 12), 0);
    uint8_t same[4] = {9, 8, 7, 6};
    MemReplicate(same, 4, 3);   // n <= k: nothing
    EXPECT_EQ(same[3], 6);
}

TEST(FarMem, FillCopyCompareFindSwap) {
    uint8_t a[7];
    MemFill(a, 0x1FF, 7);   // low byte only
    EXPECT_EQ(a[6], 0xFF);
    uint8_t b[7];
    MemCopy(b, a, 7);
    EXPECT_EQ(MemCompare(a, b, 7), 0);
    b[3] = 0x80;
    a[3] = 0x7F;
    // The bytes 0x7F and 0x80 order the other way round when read as signed.
    EXPECT_EQ(MemCompare(a, b, 7), -1);   // unsigned bytes
    EXPECT_EQ(MemCompare(b, a, 7), 1);
    EXPECT_EQ(MemCompare(a, b, 3), 0);
    EXPECT_EQ(MemCompare(a, b, 0), 0);
    EXPECT_EQ(MemFindByte(b, 0x80, 7), b + 3);
    EXPECT_EQ(MemFindByte(b, 0x80, 3), nullptr);
    EXPECT_EQ(MemFindByte(b, 0x80, 0), nullptr);
    char x[] = "abc";
    char y[] = "xyz";
    MemSwap(x, y, 3);
    EXPECT_STREQ(x, "xyz");
    EXPECT_STREQ(y, "abc");
    const uint8_t words[] = {1, 0, 0x34, 0x12, 5, 0};
    EXPECT_EQ(WordFind(words, 0x1234, 3), 1);
    // The bytes 0x00 0x34 do stand next to each other, but across two words; the search steps by
    // whole words and must not match there.
    EXPECT_EQ(WordFind(words, 0x3400, 3), -1);
    // The limit counts words, and 5 is the third one.
    EXPECT_EQ(WordFind(words, 5, 2), -1);
}

TEST(FarMem, Strings) {
    EXPECT_EQ(StrLen("abc"), 3);
    EXPECT_EQ(StrSize("abc"), 4);
    char buf[16] = "ab";
    EXPECT_EQ(StrCat(buf, "cd"), buf);
    EXPECT_STREQ(buf, "abcd");
    EXPECT_STREQ(StrCopy(buf, "z"), "z");

    char pad[10];
    MemFill(pad, 'X', 10);
    StrCopyPad(pad, "abc", 8);
    EXPECT_EQ(std::string(pad, 10), std::string("abc\0\0\0\0\0XX", 10));
    StrCopyPad(pad, "abcdefghij", 8);   // no terminator when the source is long
    // Exactly 8 bytes are written in both cases, so the two X bytes behind them survive.
    EXPECT_EQ(std::string(pad, 10), "abcdefghXX");

    struct Case {
        const char* a;
        const char* b;
        int all;
        uint16_t n;
        int limited;
    };
    const Case cases[] = {
        {"abc", "abc", 0, 10, 0},   {"ab", "abc", -1, 10, -1}, {"abd", "abc", 1, 2, 0},
        {"\x80", "a", 1, 1, 1},     {"", "", 0, 0, 0},         {"abc", "abd", -1, 3, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StrCompare(c.a, c.b), c.all) << c.a << " " << c.b;
        EXPECT_EQ(StrCompareN(c.a, c.b, c.n), c.limited) << c.a << " " << c.b;
    }
    const char* self = "same";
    EXPECT_EQ(StrCompare(self, self), 0);
}

// The text is changed in place: each carriage return becomes a zero byte and keys turn to upper
// case up to the first equals sign, so the second one in "x=y" belongs to the value. The low word
// of the result counts the lines, with or without a closing return; the high word is 1 when the
// text ends inside a key.
TEST(FarMem, KeyLinesNormalise) {
    char text[] = "name=Value\rkey2=x=y\rlast";
    uint32_t r = KeyLinesNormalise(sizeof text - 1, text);
    EXPECT_EQ(r & 0xFFFF, 3u);
    EXPECT_EQ(r >> 16, 1u);   // ended inside the key "last"
    EXPECT_EQ(std::string(text, sizeof text - 1), std::string("NAME=Value\0KEY2=x=y\0LAST", 24));

    char ended[] = "a=b\r";
    r = KeyLinesNormalise(sizeof ended - 1, ended);
    EXPECT_EQ(r & 0xFFFF, 1u);
    EXPECT_EQ(r >> 16, 0u);
    char value[] = "a=b";
    EXPECT_EQ(KeyLinesNormalise(3, value), 1u);
}

TEST(FarMem, AsciiRuns) {
    // A run ends at a control byte such as 0x10 or at a byte of 0x80 and above, while 0x7F still
    // counts. The literals are split because a hex escape would swallow the letters a to f that
    // follow it.
    EXPECT_EQ(AsciiRunLen("\x10" "abc", kAsciiRunNoLimit), 0);
    EXPECT_EQ(AsciiRunLen("abc\x81" "d", kAsciiRunNoLimit), 3);
    EXPECT_EQ(AsciiRunLen("abcdef", 4), 4);
    EXPECT_EQ(AsciiRunLen("a\x7F" "b", kAsciiRunNoLimit), 3);
    char dest[8] = "-------";
    EXPECT_EQ(AsciiRunCopy(dest, "xy\x90z", kAsciiRunNoLimit), 2);
    // No terminator is added after the two copied bytes, so the dash behind them is still there.
    EXPECT_STREQ(dest, "xy-----");
    EXPECT_EQ(AsciiRunMatch("abcX", "abcY"), 3);
    EXPECT_EQ(AsciiRunMatch("ab\x90", "ab\x90"), 2);   // equal but not one-byte characters
    char up[] = "aBz\x91q";
    EXPECT_EQ(AsciiRunUpper(up, kAsciiRunNoLimit), 3);
    EXPECT_STREQ(up, "ABZ\x91q");
    char low[] = "ABCD";
    EXPECT_EQ(AsciiRunLower(low, 2), 2);
    EXPECT_STREQ(low, "abCD");
}

TEST(FarMem, UnalignedLoadsAndStores) {
    uint8_t b[9] = {};
    // Both stores start at odd offsets, and the low byte must come first in memory.
    MemWr16(b + 1, 0x1234);
    MemWr32(b + 3, 0xA1B2C3D4);
    EXPECT_EQ(b[1], 0x34);
    EXPECT_EQ(b[2], 0x12);
    EXPECT_EQ(b[3], 0xD4);
    EXPECT_EQ(MemRd16(b + 1), 0x1234);
    EXPECT_EQ(MemRd32(b + 3), 0xA1B2C3D4u);
}

}  // namespace
