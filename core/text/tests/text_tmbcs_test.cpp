// Multi-byte text: walking, editing, case, comparing, searching and the
// designator conversion, without a country driver (ASCII rules) and with a
// small fake driver that has lead bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/text/country.h"
#include "core/text/tmbcs.h"

namespace {

// "a", æ (0x01 E6), a three-byte character, "b".
const char kMixed[] = "a\x01\xE6\x10\x01\x02" "b";

// A zero byte has length 0, which is how walks stop. Prefixes 0x10 and 0x17 mark three-byte
// characters and the other prefixes tried mark two-byte ones. The row for 0xE9 holds while no
// driver is attached; a driver that lists it as a lead byte makes it 2.
TEST(TmbcsWalk, CharLenByFirstByte) {
    struct Case {
        uint8_t byte;
        int len;
    };
    const Case cases[] = {{0x00, 0}, {'A', 1}, {0x7F, 1}, {0x80, 1}, {0xE9, 1}, {0x01, 2},
                          {0x0F, 2}, {0x10, 3}, {0x17, 3}, {0x18, 2}, {0x1F, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(TmbcsCharLen(c.byte), c.len) << std::hex << int(c.byte);
    }
    // A code packs its bytes with the prefix highest, so 0x100102 stands for the bytes 10 01 02.
    EXPECT_EQ(TmbcsCodeLen('a'), 1);
    EXPECT_EQ(TmbcsCodeLen(0x01E6), 2);
    EXPECT_EQ(TmbcsCodeLen(0x100102), 3);
}

TEST(TmbcsWalk, ForwardAndBack) {
    // The characters start at offsets 0, 1, 3 and 6 and the terminator is at 7, so StrSize, which
    // counts the terminator, gives 8.
    const char* cur = kMixed;
    std::vector<TmbcsCode> codes;
    while (TmbcsCode c = TmbcsNextChar(cur)) {
        codes.push_back(c);
    }
    EXPECT_EQ(codes, (std::vector<TmbcsCode>{'a', 0x01E6, 0x100102, 'b'}));
    EXPECT_EQ(cur, kMixed + 7);
    EXPECT_EQ(TmbcsNextChar(cur), 0u);   // at the terminator: not moved
    EXPECT_EQ(cur, kMixed + 7);
    EXPECT_EQ(TmbcsCharCount(kMixed), 4);
    EXPECT_EQ(StrSize(kMixed), 8);

    // Steps back are negative byte counts: b, the three-byte character, the two-byte one, a, then
    // 0 at the start of the string, where the cursor stays.
    const int back[] = {-1, -3, -2, -1, 0};
    for (int expected : back) {
        EXPECT_EQ(TmbcsPrevChar(cur, kMixed), expected);
    }
    EXPECT_EQ(cur, kMixed);
    // A three-byte code has no upper-case form here and yields 0xFFFF.
    EXPECT_EQ(TmbcsUpperCode(0x100102), 0xFFFFu);

    // A character start from the middle of a character.
    EXPECT_EQ(TmbcsCharStart(kMixed, kMixed + 5), kMixed + 3);
    // Offset 5 above is a trail byte and goes back to 3; offset 6 is already a start and stays.
    EXPECT_EQ(TmbcsCharStart(kMixed, kMixed + 6), kMixed + 6);
}

TEST(TmbcsWalk, EmptyAndCutShortStrings) {
    const char* empty = "";
    EXPECT_EQ(TmbcsCharCount(empty), 0);
    EXPECT_EQ(TmbcsNextChar(empty), 0u);
    // A prefix whose trail bytes are missing never reads past the end.
    const char cut[] = "x\x10\x01";
    const char* cur = cut;
    EXPECT_EQ(TmbcsSkipChar(cur), 1);
    // The prefix 0x10 calls for three bytes but two are left, so the step is 2 and ends on the
    // terminator. The cut character still counts as one.
    EXPECT_EQ(TmbcsSkipChar(cur), 2);
    EXPECT_EQ(*cur, 0);
    EXPECT_EQ(TmbcsCharCount(cut), 2);
}

TEST(TmbcsWalk, BlanksAndWords) {
    const char* cur = "   word rest";
    EXPECT_EQ(TmbcsSkipBlanks(cur), 3);
    EXPECT_EQ(TmbcsSkipWord(cur), 4);
    EXPECT_STREQ(cur, " rest");
}

TEST(TmbcsEdit, InsertReplaceDelete) {
    char buf[32] = "abc";
    // The edit calls return the change in length: +2 for inserting a two-byte character, 1 - 2 =
    // -1 for replacing it with X, 3 - 1 = 2 for the next replacement and -3 for the deletion. They
    // take no buffer size, so the caller must leave room for growth.
    EXPECT_EQ(TmbcsInsertChar(buf + 1, 0x01E6), 2);
    EXPECT_EQ(std::string(buf), std::string("a\x01\xE6" "bc"));
    EXPECT_EQ(TmbcsReplaceChar(buf + 1, 'X'), -1);
    EXPECT_STREQ(buf, "aXbc");
    EXPECT_EQ(TmbcsReplaceChar(buf + 2, 0x100102), 2);
    EXPECT_EQ(TmbcsDeleteChar(buf + 2), -3);
    EXPECT_STREQ(buf, "aXc");
    char* cur = buf + 3;
    // The character is written over the terminator at offset 3 and the cursor moves to 5. The
    // append carries on from there and leaves the cursor on the new terminator.
    TmbcsPutChar(cur, 0x01C6);
    EXPECT_EQ(cur, buf + 5);
    StrAppendAtCursor(cur, "!!");
    EXPECT_EQ(std::string(buf), std::string("aXc\x01\xC6!!"));
    EXPECT_EQ(*cur, 0);
}

TEST(TmbcsEdit, CopyWordUpToDelimiterWithinSize) {
    char out[6];
    TmbcsCopyWordRecord r;
    r.cursor = "total,rest";
    r.delimiter = ',';
    r.buffer = out;
    // The size includes the terminator, so "TOTAL" just fits in six bytes. The cursor stops on the
    // delimiter, not after it.
    r.size = sizeof out;
    r.mode = kTmbcsUpperMode;
    EXPECT_EQ(TmbcsCopyWord(r), 5);
    EXPECT_STREQ(out, "TOTAL");
    EXPECT_STREQ(r.cursor, ",rest");
    r.cursor = "abcdefgh";
    EXPECT_EQ(TmbcsCopyWord(r), 5);   // size - 1
}

TEST(TmbcsCase, AsciiRulesWithoutDriver) {
    // The driver is shared state, so it is detached first to keep the result independent of
    // earlier tests.
    CtyDetach();
    EXPECT_EQ(TmbcsFoldCase('a', kTmbcsUpperMode), TmbcsCode('A'));
    EXPECT_EQ(TmbcsFoldCase('A', kTmbcsLowerMode | 8), TmbcsCode('a'));
    EXPECT_EQ(TmbcsFoldCase('1', kTmbcsUpperMode), TmbcsCode('1'));
    // Without a driver a group character has no known case and comes back unchanged.
    EXPECT_EQ(TmbcsFoldCase(0x01E6, kTmbcsUpperMode), 0x01E6u);
    char s[] = "Mixed Case";
    TmbcsConvertCase(s, kTmbcsUpperMode);
    EXPECT_STREQ(s, "MIXED CASE");

    struct Class {
        TmbcsCode code;
        uint16_t bits;
    };
    // The bits add up: C is 0x40 + 0x10 + 0x08 + 0x01. The 0x40 bit marks hexadecimal digits, so
    // 5, C and c have it but Q and q do not. Without a driver a group character gets 0x08 alone.
    const Class classes[] = {{' ', 0x04}, {'!', 0x08}, {'`', 0x08}, {'5', 0x4A}, {'C', 0x59}, {'Q', 0x19},
                             {'c', 0x69}, {'q', 0x29}, {0, 0},      {0x01E6, 0x08}, {0x100102, 0x08}};
    for (const Class& c : classes) {
        EXPECT_EQ(TmbcsCharClass(c.code, 0xFF), c.bits) << std::hex << c.code;
    }
    EXPECT_EQ(TmbcsCharClass('c', kTmbcsHex), kTmbcsHex);
}

TEST(TmbcsCompare, Table) {
    struct Case {
        const char* a;
        const char* b;
        int exact;
        int noCase;
    };
    // Whole character codes are compared, not bytes: "z" sorts below 0x01E6, although the prefix
    // byte 0x01 is lower than "z". A string that is the start of another sorts first.
    const Case cases[] = {
        {"abc", "abd", -1, -1}, {"ab", "abc", -1, -1},     {"abc", "abc", 0, 0},  {"ABC", "abc", -1, 0},
        {"b", "a", 1, 1},       {"", "", 0, 0},            {"", "a", -1, -1},     {"a\x01\xE6", "a", 1, 1},
        {"z", "\x01\xE6", -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TmbcsCompare(c.a, c.b), c.exact) << c.a << " / " << c.b;
        EXPECT_EQ(TmbcsCompareNoCase(c.a, c.b), c.noCase) << c.a << " / " << c.b;
    }
}

TEST(TmbcsCompare, MatchMovesOnlyOnSuccess) {
    const char* text = "Total=5";
    const char* cur = text;
    // A match returns 0 and leaves the cursor just past the matched text; a mismatch returns the
    // sign of the comparison.
    EXPECT_EQ(TmbcsMatchNoCase("TOTAL", cur), 0);
    EXPECT_EQ(*cur, '=');
    cur = text;
    EXPECT_EQ(TmbcsMatch("TOTAL", cur), -1);   // "T" equal, "O" below "o"
    EXPECT_EQ(cur, text);
    // "S" is compared with "=" and is higher, hence 1.
    EXPECT_EQ(TmbcsMatchNoCase("TOTALS", cur), 1);
    EXPECT_EQ(cur, text);
    EXPECT_EQ(TmbcsMatchNoCase("TOTAL=5X", cur), 1);   // the text ends first
}

TEST(TmbcsSearch, FindCharsAndStrings) {
    const char* s = "a,b\x01\xE6,C";
    const char* cur = s;
    EXPECT_EQ(TmbcsFindChar(cur, 0x01E6), 1);
    EXPECT_EQ(cur, s + 3);
    // The search starts after the character under the cursor, so it steps over both bytes at 3 and
    // finds the comma at 5.
    EXPECT_EQ(TmbcsFindCharNext(cur, ','), 1);
    EXPECT_EQ(cur, s + 5);
    cur = s;
    EXPECT_EQ(TmbcsFindChar(cur, 'c'), 0);
    EXPECT_EQ(cur, s);
    EXPECT_EQ(TmbcsFindCharNoCase(cur, 'c'), 1);
    EXPECT_EQ(cur, s + 6);
    cur = s + 6;
    EXPECT_EQ(TmbcsFindLastChar(cur, s, ','), 1);
    EXPECT_EQ(cur, s + 5);
    cur = s + 1;
    // The backward search starts before the cursor: standing on the comma at 1 it sees just "a"
    // and finds nothing.
    EXPECT_EQ(TmbcsFindLastChar(cur, s, ','), 0);

    const char* hay = "one Two three";
    cur = hay;
    // The find calls return 1 for found and 0 for not found, the reverse of the match calls, where
    // 0 means success.
    EXPECT_EQ(TmbcsFind(cur, "two"), 0);
    EXPECT_EQ(TmbcsFindNoCase(cur, "two"), 1);
    EXPECT_EQ(cur, hay + 4);
}

TEST(TmbcsParse, Integers) {
    struct Case {
        const char* text;
        int result;
        int16_t value;
        const char* rest;
    };
    // Digits that overflow 16 bits are consumed although the result is 1, so "40000" leaves an
    // empty rest. Without a digit the cursor does not move, not even past a lone sign.
    const Case cases[] = {
        {"-45x", 0, -45, "x"}, {"+7", 0, 7, ""},         {"32767", 0, 32767, ""},
        {"40000", 1, 0, ""},   {"abc", 1, 0, "abc"},     {"-", 1, 0, "-"},
    };
    for (const Case& c : cases) {
        const char* cur = c.text;
        int16_t v = 0;
        EXPECT_EQ(TmbcsParseInt(cur, v), c.result) << c.text;
        if (c.result == 0) {
            EXPECT_EQ(v, c.value) << c.text;
        }
        EXPECT_STREQ(cur, c.rest) << c.text;
    }
}

TEST(TmbcsConvert, PlainCopyWithoutDriverWithinLimit) {
    CtyDetach();
    char out[4];
    // A result of 0 means the text was cut: four bytes hold three characters and the terminator.
    EXPECT_EQ(TmbcsToHost("abcdef", out, sizeof out), 0);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(TmbcsFromSet(kTmbcsSetDos, "ab", out, sizeof out), 1);
    EXPECT_STREQ(out, "ab");
}

TEST(TmbcsConvert, DesignatorConversion) {
    const uint8_t none[10] = {};
    // Lead bytes are given as pairs of first and last value; unused pairs are zero.
    const uint8_t ranges[10] = {0xE0, 0xEF};
    struct Case {
        uint8_t target;
        uint8_t source;
        const uint8_t* ranges;
        std::string in;
        uint16_t limit;
        int result;
        std::string out;
    };
    // In group 0x12 a single byte E6 is written as 12 12 E6, with the prefix doubled to fill three
    // bytes. When E6 is a lead byte it takes its trail with it, and one prefix is enough: 12 E6
    // 41. With limit 4, two pieces of 01 E6 would leave no room for the terminator, so one is kept
    // and the result is 0.
    const Case cases[] = {
        {1, 5, none, "a\xE6", 16, 1, "a\x01\xE6"},               // plain set into group 1
        {5, 1, none, std::string("a\x01\xE6"), 16, 1, "a\xE6"},   // the prefix is dropped
        {5, 5, none, "a\xE6", 16, 1, "a\xE6"},                    // same set: as it is
        {0x12, 5, none, "\xE6", 16, 1, "\x12\x12\xE6"},           // three-byte group
        {0x12, 5, ranges, "\xE6" "A", 16, 1, "\x12\xE6" "A"},     // a lead byte and its trail
        {0x12, 1, none, std::string("\x12\x12\xE6"), 16, 1, "\x12\x12\xE6"},
        {1, 0x12, none, std::string("\x12\x12\xE6"), 16, 1, "\xE6"},
        {1, 5, none, "\xE6\xE6", 4, 0, "\x01\xE6"},               // the limit cuts a whole piece
        {1, 5, none, "abc", 1, 0, ""},
    };
    for (const Case& c : cases) {
        char out[16];
        // Filling the buffer with Z means the terminator has to come from the conversion, not from
        // leftover zeros.
        std::memset(out, 'Z', sizeof out);
        EXPECT_EQ(TmbcsSetConvert(c.target, c.source, c.limit, out, c.in.c_str(), c.ranges, c.ranges), c.result);
        EXPECT_EQ(std::string(out), c.out) << int(c.target) << "<-" << int(c.source);
    }
}

// A fake driver with lead bytes 0xE0-0xEF and a native set of 7.
uint8_t g_fakeInfo[48];
const uint8_t* FakeInfo() { return g_fakeInfo; }
const void* FakeTable(uint32_t) { return nullptr; }
const void* FakeTable0() { return nullptr; }
// The answer 0x01 differs from the 0x08 a group character gets without a driver, so a test can
// tell that the driver was asked.
uint16_t FakeClass(uint16_t, uint16_t mask) { return static_cast<uint16_t>(0x01 & mask); }
uint16_t FakeFold(uint16_t code, uint16_t) { return code; }
int16_t FakeCollate(uint16_t, const char*, const char*) { return 0; }
const char* FakeCodeToText(uint16_t) { return nullptr; }
uint16_t FakeTextToCode(const char*) { return 0; }
uint16_t FakeNumber(const char*, uint16_t, char*, uint16_t) { return 0; }
uint16_t FakeConvert(const void*, const char*, char* d, uint16_t) {
    d[0] = 0;
    return 1;
}
int16_t FakeCollateAlt(const char*, const char*) { return 0; }

// An entry's index is its ordinal less one. Indexes 9, 10 and 12 stay null, for the ordinals that
// may be missing.
std::vector<void*> FakeEntries() {
    std::vector<void*> e(kCtyEntryCount, nullptr);
    e[0] = reinterpret_cast<void*>(FakeInfo);
    e[1] = reinterpret_cast<void*>(FakeTable);
    e[2] = reinterpret_cast<void*>(FakeTable0);
    e[3] = reinterpret_cast<void*>(FakeTable0);
    e[4] = reinterpret_cast<void*>(FakeClass);
    e[5] = reinterpret_cast<void*>(FakeFold);
    e[6] = reinterpret_cast<void*>(FakeCollate);
    e[7] = reinterpret_cast<void*>(FakeCodeToText);
    e[8] = reinterpret_cast<void*>(FakeTextToCode);
    e[11] = reinterpret_cast<void*>(FakeNumber);
    e[13] = reinterpret_cast<void*>(FakeConvert);
    e[14] = reinterpret_cast<void*>(FakeConvert);
    e[15] = reinterpret_cast<void*>(FakeCollateAlt);
    e[16] = reinterpret_cast<void*>(FakeTable);
    e[17] = reinterpret_cast<void*>(FakeTable0);
    return e;
}

TEST(TmbcsDriver, LeadBytesFromTheInformationBlock) {
    std::memset(g_fakeInfo, 0, sizeof g_fakeInfo);
    // Bytes 30 and 31 of the block hold the first lead-byte range and byte 42 the native set.
    g_fakeInfo[30] = 0xE0;
    g_fakeInfo[31] = 0xEF;
    g_fakeInfo[42] = 7;
    std::vector<void*> e = FakeEntries();
    ASSERT_EQ(CtyAttach(e.data(), kCtyEntryCount), kErrOk);
    EXPECT_EQ(TmbcsNativeSet(), 7);
    EXPECT_EQ(TmbcsCharLen(0xE9), 2);
    EXPECT_EQ(TmbcsCharLen(0xF0), 1);
    // E9 takes "A" as its trail byte and F0 lies outside the range, which makes two characters. A
    // pair is coded as lead byte times 256 plus trail byte, giving 0xE941.
    EXPECT_EQ(TmbcsCharCount("\xE9" "A\xF0"), 2);
    EXPECT_EQ(TmbcsPeekChar("\xE9" "A"), 0xE941u);
    EXPECT_EQ(TmbcsCharClass(0x0180, 0xFF), 0x01);
    // Detaching drops the lead ranges as well; left in place they would change the lengths seen by
    // later tests.
    CtyDetach();
    EXPECT_EQ(TmbcsCharLen(0xE9), 1);
}

TEST(TmbcsDriver, MissingOrdinalIsRefused) {
    std::vector<void*> e = FakeEntries();
    for (int ordinal : {1, 6, 14, 18}) {
        // A fresh copy in each pass leaves exactly one required entry missing, and a refused
        // attach must leave no driver loaded.
        std::vector<void*> copy = e;
        copy[ordinal - 1] = nullptr;
        EXPECT_EQ(CtyAttach(copy.data(), kCtyEntryCount), 9222) << ordinal;
        EXPECT_FALSE(CtyLoaded());
    }
    // The unused ordinals 10, 11 and 13 may be missing.
    EXPECT_EQ(CtyAttach(e.data(), kCtyEntryCount), kErrOk);
    // A count of 17 leaves out ordinal 18, so the table is refused although the entry itself is
    // filled.
    EXPECT_EQ(CtyAttach(e.data(), 17), 9222);
    CtyDetach();
}

}  // namespace
