/*
 * Tests the lowest layer, which turns token bytes into FormulaToken objects and back, without the
 * translator or its fixture. The layout depends on a version that TokenVersionSet keeps as shared
 * state, so it has to be set before a read, a write or a size query. Reading moves the position in
 * a TokenStream and returns the folded code, or -1 when the bytes are no complete token. The last
 * tests cover constant array values and the small records.
 */
#include <gtest/gtest.h>

#include <vector>

#include "translator/formula/tokens.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Sets the version and reads one token from the start of the bytes. The version stays set
// afterwards, so a later direct write uses it unless it is set again.
int Read(uint8_t version, const Bytes& b, FormulaToken* t, size_t* advanced = nullptr) {
    TokenVersionSet(version);
    TokenStream s{b.data(), b.size(), 0};
    const int code = ReadToken(&s, t);
    if (advanced) *advanced = s.pos;
    return code;
}

// When bit 0x40 is set, bit 0x20 is set too, and then the low six bits are kept: 0x44 becomes 0x64
// and then 0x24. 0x80 lacks bit 0x40 and therefore folds to 0x00.
TEST(FormulaTokens, TheThreeClassesOfACodeFoldOntoOne) {
    const struct {
        uint8_t raw;
        uint8_t folded;
    } cases[] = {{0x24, 0x24}, {0x44, 0x24}, {0x64, 0x24}, {0x59, 0x39}, {0x40, 0x20}, {0xC0, 0x20},
                 {0x80, 0x00}, {0x00, 0x00}, {0x03, 0x03}, {0x83, 0x03}, {0x7D, 0x3D}};
    for (const auto& c : cases) EXPECT_EQ(TokenFold(c.raw), c.folded) << int(c.raw);
}

TEST(FormulaTokens, OperandSizesFollowTheVersion) {
    const struct {
        Bytes bytes;
        uint8_t version;
        int code;
        // Counts the code byte as well. The choose of version 4 takes 1 + 11 = 12 bytes and that
        // of version 2 takes 1 + 6 = 7. It is compared only for tokens that could be read.
        size_t advanced;
    } cases[] = {
        {{0x18, 0, 0}, 4, -1, 1},                       // no token of that code
        {{0x78, 1, 2}, 2, 0x38, 3},                     // the array class of a command call
        {{0x1E, 1, 0}, 2, 0x1E, 3},
        {{0x21, 5}, 3, 0x21, 2},
        {{0x21, 5, 0}, 4, 0x21, 3},
        {{0x22, 2, 4}, 2, 0x22, 3},
        {{0x22, 2, 4, 0}, 5, 0x22, 4},
        {Bytes(11, 0), 4, 0, 1},                        // a raw 0 makes no object
        // a choose of three: 3 + 8 bytes in version 4, 2 + 4 in version 2
        {{0x19, 0x04, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 4, 0x19, 12},
        {{0x19, 0x04, 3, 0, 0, 0, 0}, 2, 0x19, 7},
        {{0x3A, 0, 0}, 4, 0x3A, 1},                     // no 3-D references before version 5
        {{0x26, 0, 0, 0, 0, 3, 0, 0x1E, 1, 0}, 4, 0x26, 10},
        {{0x29, 3, 0x1E, 1, 0}, 2, 0x29, 5},
        {{0x29, 9, 0x1E, 1, 0}, 2, -1, 1},              // sub-expression longer than the stream
        {{0x1F, 0, 0, 0}, 4, -1, 1},                    // cut short
    };
    for (const auto& c : cases) {
        FormulaToken t;
        size_t advanced = 0;
        EXPECT_EQ(Read(c.version, c.bytes, &t, &advanced), c.code) << int(c.bytes[0]) << " v" << int(c.version);
        if (c.code >= 0) {
            EXPECT_EQ(advanced, c.advanced) << int(c.bytes[0]) << " v" << int(c.version);
        }
    }
}

TEST(FormulaTokens, AStringOf255CharactersHasAnOperandOf256Bytes) {
    Bytes b{0x17, 255};
    // The two bytes already there are the code and the length, so the resize adds exactly 255
    // characters.
    b.resize(257, 'a');
    FormulaToken t;
    size_t advanced = 0;
    ASSERT_EQ(Read(4, b, &t, &advanced), 0x17);
    EXPECT_EQ(t.text.size(), 255u);
    // The body is the length byte plus 255 characters. 256 does not fit in one byte, so the size
    // must be kept in a wider type.
    EXPECT_EQ(TokenBodySize(0x17, t), 256);
    EXPECT_EQ(advanced, 257u);
}

TEST(FormulaTokens, AThreeDReferenceBeforeVersion5LeavesTheObjectZero) {
    FormulaToken t;
    ASSERT_EQ(Read(4, {0x3A}, &t), 0x3A);
    EXPECT_EQ(t.externSheet, 0);
    EXPECT_EQ(t.first.row, 0);
    // After the code come the sheet entry 0xFFFF, read as the signed value -1, eight bytes that
    // are passed over, the first and last sheet, the row word and the column. In version 4 the
    // same code has no operand at all.
    Bytes v5{0x3A, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 3, 0, 0x05, 0xC0, 7};
    ASSERT_EQ(Read(5, v5, &t), 0x3A);
    EXPECT_EQ(t.externSheet, -1);
    EXPECT_EQ(t.firstSheet, 2);
    EXPECT_EQ(t.lastSheet, 3);
    EXPECT_EQ(t.first.row, 5);
    EXPECT_EQ(t.first.column, 7);
}

TEST(FormulaTokens, RowWordsCarryBothRelativeFlags) {
    FormulaToken t;
    // The row word is 0xC005. Its low 14 bits are the row 5, bit 15 makes the row relative and bit
    // 14 the column.
    ASSERT_EQ(Read(4, {0x24, 0x05, 0xC0, 3}, &t), 0x24);
    EXPECT_EQ(t.first.row, 5);
    EXPECT_EQ(t.first.rowRelative, 1);
    EXPECT_EQ(t.first.columnRelative, 1);
    EXPECT_EQ(t.first.column, 3);
    // Writing normalises a flag word to 1 and stores it back.
    FormulaToken w;
    w.first.row = 5;
    w.first.rowRelative = 7;
    w.first.columnRelative = 0;
    Bytes out;
    TokenVersionSet(4);
    // The row flag 7 counts as 1, so the word becomes 0x8005 and is written low byte first. The
    // writer changes the token it is given, so a caller cannot count on the old flag afterwards.
    WriteTokenByCode(&out, 0x24, &w);
    EXPECT_EQ(out, (Bytes{0x24, 0x05, 0x80, 0}));
    EXPECT_EQ(w.first.rowRelative, 1);
}

TEST(FormulaTokens, WrittenTokensReadBackInEachVersion) {
    for (uint8_t version : {2, 3, 4, 5}) {
        TokenVersionSet(version);
        FormulaToken call;
        call.countByte = 2;
        call.index = 41;
        call.command = 1;
        Bytes out;
        WriteTokenByCode(&out, 0x22, &call);
        FormulaToken back;
        ASSERT_EQ(Read(version, out, &back), 0x22);
        EXPECT_EQ(back.index, 41);
        EXPECT_EQ(back.countByte, 2);
        // The command flag is written only from version 4 on. In versions 2 and 3 it is lost and
        // reads back as 0, while index and count survive.
        EXPECT_EQ(back.command, version >= 4 ? 1 : 0);
    }
}

TEST(FormulaTokens, ConstantArrayValuesOfTheThreeKinds) {
    // A header of two columns and one row, then the number 1.0, the text "hi", a boolean in eight
    // bytes and an error. The header promises two values but four reads follow: ReadArrayValue
    // sees only the stream, so the caller must do the counting.
    const Bytes b{2, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 2, 2, 'h', 'i', 4, 1, 0, 0, 0, 0, 0, 0, 0, 16, 0};
    TokenStream s{b.data(), b.size(), 0};
    ArrayHeader h;
    ASSERT_TRUE(ReadArrayHeader(&s, &h));
    EXPECT_EQ(h.columns, 2);
    EXPECT_EQ(h.rows, 1);
    ArrayValue v;
    ASSERT_TRUE(ReadArrayValue(&s, &v));
    EXPECT_EQ(v.number, 1.0);
    ASSERT_TRUE(ReadArrayValue(&s, &v));
    EXPECT_EQ(v.text, "hi");
    ASSERT_TRUE(ReadArrayValue(&s, &v));
    EXPECT_EQ(v.boolean, 1);
    EXPECT_FALSE(ReadArrayValue(&s, &v));  // an error value is not read
    // The column count is a single byte, so 0 stands for 256.
    const Bytes wide{0, 1, 0};
    TokenStream w{wide.data(), wide.size(), 0};
    ASSERT_TRUE(ReadArrayHeader(&w, &h));
    EXPECT_EQ(h.columns, 256);
}

TEST(FormulaTokens, TheSmallRecordsBesideTheTokens) {
    // A size of 0 means that the version has no such small record. Kind 0x38, for example, has
    // four bytes up to version 4 and none in version 5.
    const struct {
        uint16_t kind;
        uint8_t version;
        size_t size;
    } cases[] = {{0x38, 2, 4}, {0x38, 4, 4}, {0x38, 5, 0}, {0x39, 3, 2}, {0x39, 5, 0}, {0x58, 3, 2}, {0x58, 4, 0}};
    for (const auto& c : cases) {
        TokenVersionSet(c.version);
        EXPECT_EQ(SmallRecordBodySize(c.kind), c.size) << c.kind << " v" << int(c.version);
    }
    TokenVersionSet(4);
    SmallRecord r;
    r.word[0] = 0x1234;
    r.word[1] = 7;
    Bytes out;
    WriteSmallRecord(0x38, r, &out);
    EXPECT_EQ(out, (Bytes{0x34, 0x12, 7, 0}));
    SmallRecord back;
    EXPECT_TRUE(ReadSmallRecord(0x38, out.data(), out.size(), &back));
    EXPECT_EQ(back.word[1], 7);
    // Three bytes cannot hold the two words of this record, so the read fails.
    EXPECT_FALSE(ReadSmallRecord(0x38, out.data(), 3, &back));
}

}  // namespace
