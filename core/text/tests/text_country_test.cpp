// The country driver QZWUSF.DLL through the text layer: conversion at the
// Windows and DOS boundaries, classes, case, and Norwegian and US collation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/text/country.h"
#include "core/text/tests/text_driver.h"
#include "core/text/tmbcs.h"
#include "platform/screen/screen.h"

namespace {

constexpr int kNorway = 47;
constexpr int kUs = 1;

std::string FromSet(uint8_t set, const std::string& in) {
    char out[64];
    EXPECT_EQ(TmbcsFromSet(set, in.c_str(), out, sizeof out), 1);
    return out;
}

std::string ToSet(uint8_t set, const std::string& in) {
    char out[64];
    EXPECT_EQ(TmbcsToSet(set, in.c_str(), out, sizeof out), 1);
    return out;
}

TEST(CountryDriver, LoadsWithItsInformation) {
    TestCountryDriver driver(kNorway);
    ASSERT_TRUE(driver.attached());
    EXPECT_EQ(CtyCountry(), kNorway);
    EXPECT_EQ(TmbcsNativeSet(), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(CtyInfoBlock() + kCtyInfoCurrency), "kr");
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(CtyLeadRanges()[i], 0);
    }
}

TEST(CountryDriver, WindowsBoundaryRoundTrip) {
    TestCountryDriver driver(kNorway);
    ASSERT_TRUE(driver.attached());
    struct Case {
        std::string host;
        std::string internal;
    };
    const Case cases[] = {
        {"plain ASCII 123", "plain ASCII 123"},
        {"bl\xE5" "b\xE6r", "bl\x01\x86" "b\x01\x91r"},
        {"\x80 \xA0", "\x03\x80 \x01\xFF"},   // euro sign and no-break space
        {"a\tb", "a\x1F\tb"},                  // a control byte keeps its value
    };
    for (const Case& c : cases) {
        char internal[64];
        char host[64];
        EXPECT_EQ(TmbcsFromHost(c.host.c_str(), internal, sizeof internal), 1);
        EXPECT_EQ(std::string(internal), c.internal);
        EXPECT_EQ(TmbcsToHost(internal, host, sizeof host), 1);
        EXPECT_EQ(std::string(host), c.host);
        EXPECT_EQ(FromSet(kTmbcsSetWindows, c.host), c.internal);
    }
    // A Windows text is converted even where the program's own set would
    // be copied: group 1 is not the Windows set.
    char internal[16];
    ASSERT_EQ(TmbcsFromSetOrCopy(kTmbcsSetWindows, "bl\xE5", internal, sizeof internal), 1);
    EXPECT_EQ(std::string(internal), "bl\x01\x86");
    char host[16];
    ASSERT_EQ(TmbcsToSetOrCopy(kTmbcsSetWindows, internal, host, sizeof host), 1);
    EXPECT_EQ(std::string(host), "bl\xE5");
    ASSERT_EQ(TmbcsFromSetOrCopy(TmbcsNativeSet(), "bl\x01\x86", internal, sizeof internal), 1);
    EXPECT_EQ(std::string(internal), "bl\x01\x86");
    // The limit keeps whole characters and the terminator.
    char small[4];
    EXPECT_EQ(TmbcsFromHost("a\xE6\xE6", small, sizeof small), 0);
    EXPECT_EQ(std::string(small), "a\x01\x91");
}

TEST(CountryDriver, DosCodePageFollowsTheCountry) {
    // Norway's DOS page is the Nordic one (865), every other country's the
    // multilingual one (850): 0x9B is ø and 0x91 æ in both, 0xD1 is Ð in
    // 850 and a box-drawing character in 865.
    {
        TestCountryDriver driver(kNorway);
        ASSERT_TRUE(driver.attached());
        EXPECT_EQ(FromSet(kTmbcsSetDos, "\x9B\x91"), "\x01\x9B\x01\x91");
        EXPECT_EQ(ToSet(kTmbcsSetDos, "\x01\x9B\x01\x91"), "\x9B\x91");
        // A box-drawing character of page 850 is in group 1; one that page
        // lacks keeps its DOS byte; neither has a Windows form.
        EXPECT_EQ(FromSet(kTmbcsSetDos, "\xC4"), "\x01\xC4");
        EXPECT_EQ(ToSet(kTmbcsSetDos, "\x01\xC4"), "\xC4");
        EXPECT_EQ(ToSet(kTmbcsSetWindows, "\x01\xC4"), "?");
        EXPECT_EQ(FromSet(kTmbcsSetDos, "\xB5"), "\x02\xB5");
        EXPECT_EQ(ToSet(kTmbcsSetDos, "\x02\xB5"), "\xB5");
        EXPECT_EQ(ToSet(kTmbcsSetWindows, "\x02\xB5"), "?");
        EXPECT_EQ(FromSet(kTmbcsSetDos, "\xD1"), "\x02\xD1");
        // 0x66 chooses the third or the fourth table (code page 850).
        CtySetAltDosTable(1);
        EXPECT_EQ(FromSet(kTmbcsSetDosAlt, "\x9B"), "\x01\x9B");
        EXPECT_EQ(FromSet(kTmbcsSetDosAlt, "\xD1"), "\x01\xD1");   // Ð only in 850
        CtySetAltDosTable(0);
    }
    TestCountryDriver driver(kUs);
    ASSERT_TRUE(driver.attached());
    EXPECT_EQ(FromSet(kTmbcsSetDos, "\x9B\x91"), "\x01\x9B\x01\x91");
    EXPECT_EQ(FromSet(kTmbcsSetDos, "\xD1"), "\x01\xD1");
}

TEST(CountryDriver, ClassesAndCase) {
    TestCountryDriver driver(kNorway);
    ASSERT_TRUE(driver.attached());
    EXPECT_EQ(TmbcsCharClass(0x0191, 0xFF), kTmbcsLetter | kTmbcsGraphic | kTmbcsLower);
    EXPECT_EQ(TmbcsCharClass(0x018F, 0xFF), kTmbcsLetter | kTmbcsGraphic | kTmbcsUpper);
    EXPECT_EQ(TmbcsCharClass(0x01F5, 0xFF), kTmbcsGraphic);   // §
    EXPECT_EQ(TmbcsCharClass(0x01FF, kTmbcsBlank), kTmbcsBlank);
    // ASCII agrees with the fixed table.
    // The driver's answer for one-byte codes agrees with the fixed table.
    for (uint16_t c = 0x20; c < 0x80; ++c) {
        EXPECT_EQ(CtyCharClass(c, 0xFF), TmbcsCharClass(c, 0xFF)) << c;
    }
    EXPECT_EQ(TmbcsFoldCase(0x0191, kTmbcsUpperMode), 0x0192u);
    EXPECT_EQ(TmbcsFoldCase(0x019D, kTmbcsLowerMode), 0x019Bu);
    EXPECT_EQ(TmbcsUpperCode(0x0186), 0x8Fu);   // the one-byte form of Å
    EXPECT_EQ(TmbcsFoldCase(0x0182, 4), TmbcsCode('e'));   // é without its accent
    EXPECT_EQ(TmbcsFoldCase(0x0182, 8), TmbcsCode('E'));

    char s[] = "bl\x01\x86" "b\x01\x91r \x01\x9Bl";
    TmbcsConvertCase(s, kTmbcsUpperMode);
    EXPECT_EQ(std::string(s), std::string("BL\x01\x8F" "B\x01\x92R \x01\x9DL"));
    EXPECT_EQ(TmbcsCompareNoCase("\x01\x91rlig", "\x01\x92RLIG"), 0);

    // A no-break space counts as a blank.
    const char* cur = " \x01\xFF x";
    EXPECT_EQ(TmbcsSkipBlanks(cur), 4);
    EXPECT_STREQ(cur, "x");
}

TEST(CountryDriver, CollationNorwegianAndUs) {
    const std::vector<std::string> words = {"Zorro", "\x01\x8Fse", "\x01\x9Dl", "Aase", "\x01\x92rlig"};
    auto sorted = [&](uint16_t mode) {
        std::vector<std::string> w = words;
        std::sort(w.begin(), w.end(),
                  [&](const std::string& a, const std::string& b) { return CtyCollate(mode, a.c_str(), b.c_str()) < 0; });
        return w;
    };
    {
        TestCountryDriver driver(kNorway);
        ASSERT_TRUE(driver.attached());
        // Æ Ø Å come after Z; Ä sorts with Æ.
        EXPECT_EQ(sorted(0), (std::vector<std::string>{"Aase", "Zorro", "\x01\x92rlig", "\x01\x9Dl", "\x01\x8Fse"}));
        EXPECT_LT(CtyCollate(0, "Zz", "\x01\x8E"), 0);
        EXPECT_LT(CtyCollate(0, "\x01\x92" "b", "\x01\x8E" "c"), 0);
    }
    TestCountryDriver driver(kUs);
    ASSERT_TRUE(driver.attached());
    // Æ as AE, Ø as O, Å as A with an accent.
    EXPECT_EQ(sorted(0), (std::vector<std::string>{"Aase", "\x01\x92rlig", "\x01\x8Fse", "\x01\x9Dl", "Zorro"}));

    struct Case {
        uint16_t mode;
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {0, "abc", "ABC", -1},   // lower before upper
        {1, "abc", "ABC", 0},    // flag 1 ignores case
        {0, "abc", "abd", -1},   {0, "ab", "abc", -1}, {0, "10", "9", -1}, {0, "z", "9", 1},
        {0, "e", "\x01\x82", -1}, {0, "\x01\x82", "f", -1},
        // Letters with accents differ only by case as plain letters do.
        {1, "\x01\x86se", "\x01\x8FSE", 0}, {1, "\x01\x91rlig", "\x01\x92RLIG", 0},
        {1, "\x01\x9Bl", "\x01\x9DL", 0}, {0, "\x01\x86se", "\x01\x8Fse", -1},
    };
    for (const Case& c : cases) {
        int r = CtyCollate(c.mode, c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b << " mode " << c.mode;
    }
    // The second order is exact.
    EXPECT_EQ(CtyCollateAlt("abc", "abc"), 0);
    EXPECT_NE(CtyCollateAlt("abc", "ABC"), 0);
}

TEST(CountryDriver, CharacterTextsAndNumbers) {
    TestCountryDriver driver(kNorway);
    ASSERT_TRUE(driver.attached());
    ASSERT_NE(CtyCodeToText(233), nullptr);
    EXPECT_EQ(std::string(CtyCodeToText(233)), "\x01\x82");
    EXPECT_STREQ(CtyCodeToText('A'), "A");
    EXPECT_EQ(CtyCodeToText(0x81), nullptr);   // not a character of the set
    EXPECT_EQ(CtyTextToCode("\x01\x82xyz"), 233);
    EXPECT_EQ(CtyTextToCode(""), 0);
    char out[32];
    CtyNumberText("1234567", 6, out, sizeof out);
    EXPECT_STREQ(out, "1 234 567");
    CtyNumberText("1234567", 6, out, 4);
    EXPECT_STREQ(out, "1 2");
    EXPECT_EQ(CtyNumberText("12", 9, out, sizeof out), 0);
}

// Code group 1 is code page 850, as other programs' worksheet files keep
// it: a letter of the Windows set is 0x01 and its page-850 byte inside the
// program, and goes back to its Windows byte and its UTF-8 on the desktop.
TEST(CountryDriver, WesternLettersAreTheirPage850BytesInGroupOne) {
    TestCountryDriver driver(kNorway);
    ASSERT_TRUE(driver.attached());
    CtySetAltDosTable(1);   // designator 0x66 reads code page 850 itself
    struct Case {
        const char* utf8;
        uint8_t cp850;
        uint8_t cp1252;
    };
    const Case cases[] = {
        {"æ", 0x91, 0xE6}, {"ø", 0x9B, 0xF8}, {"å", 0x86, 0xE5}, {"Æ", 0x92, 0xC6}, {"Ø", 0x9D, 0xD8},
        {"Å", 0x8F, 0xC5}, {"é", 0x82, 0xE9}, {"è", 0x8A, 0xE8}, {"ê", 0x88, 0xEA}, {"ë", 0x89, 0xEB},
        {"à", 0x85, 0xE0}, {"á", 0xA0, 0xE1}, {"â", 0x83, 0xE2}, {"ä", 0x84, 0xE4}, {"ö", 0x94, 0xF6},
        {"ü", 0x81, 0xFC}, {"ñ", 0xA4, 0xF1}, {"ç", 0x87, 0xE7}, {"ß", 0xE1, 0xDF}, {"É", 0x90, 0xC9},
        {"Ä", 0x8E, 0xC4}, {"Ö", 0x99, 0xD6}, {"Ü", 0x9A, 0xDC}, {"Ñ", 0xA5, 0xD1}, {"Ç", 0x80, 0xC7},
        {"£", 0x9C, 0xA3}, {"§", 0xF5, 0xA7}, {"½", 0xAB, 0xBD}, {"ÿ", 0x98, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        const char* u = c.utf8;
        const uint8_t windows = ScreenUtf8ToCp1252(&u);
        ASSERT_EQ(windows, c.cp1252);
        const std::string host(1, static_cast<char>(windows));
        const std::string internal = std::string("\x01") + static_cast<char>(c.cp850);
        char out[8];
        ASSERT_EQ(TmbcsFromHost(host.c_str(), out, sizeof out), 1);
        EXPECT_EQ(std::string(out), internal);
        ASSERT_EQ(TmbcsToHost(internal.c_str(), out, sizeof out), 1);
        EXPECT_EQ(std::string(out), host);
        char utf8[8];
        ASSERT_GT(ScreenCp1252ToUtf8(out, utf8, sizeof utf8), 0);
        EXPECT_STREQ(utf8, c.utf8);
        // The page's own byte reads as the same character, and goes back.
        EXPECT_EQ(FromSet(kTmbcsSetDosAlt, std::string(1, static_cast<char>(c.cp850))), internal);
        EXPECT_EQ(ToSet(kTmbcsSetDosAlt, internal), std::string(1, static_cast<char>(c.cp850)));
        // @CHAR and @CODE keep the Windows codes.
        ASSERT_NE(CtyCodeToText(windows), nullptr);
        EXPECT_EQ(std::string(CtyCodeToText(windows)), internal);
        EXPECT_EQ(CtyTextToCode(internal.c_str()), windows);
        // A lone page-850 byte is the same character as its group-1 form.
        EXPECT_EQ(TmbcsCharClass(c.cp850, 0xFF), TmbcsCharClass(TmbcsPeekChar(internal.c_str()), 0xFF));
    }
    CtySetAltDosTable(0);
}

// Windows characters that page 850 lacks keep a form of their own and
// cross the Windows boundary unchanged.
TEST(CountryDriver, WindowsCharactersOutsidePage850RoundTrip) {
    TestCountryDriver driver(kNorway);
    ASSERT_TRUE(driver.attached());
    for (const char* utf8 : {"€", "Š", "Œ", "“", "—", "…", "Ÿ", "š"}) {
        SCOPED_TRACE(utf8);
        const char* u = utf8;
        const std::string host(1, static_cast<char>(ScreenUtf8ToCp1252(&u)));
        char internal[8];
        char back[8];
        ASSERT_EQ(TmbcsFromHost(host.c_str(), internal, sizeof internal), 1);
        EXPECT_EQ(std::strlen(internal), 2u);
        EXPECT_NE(internal[0], '\x01');
        ASSERT_EQ(TmbcsToHost(internal, back, sizeof back), 1);
        EXPECT_EQ(std::string(back), host);
        EXPECT_EQ(CtyTextToCode(internal), static_cast<uint8_t>(host[0]));
    }
}

// Case and order answer by the letter, whichever form holds it.
TEST(CountryDriver, CaseFollowsTheLetterInEveryForm) {
    TestCountryDriver driver(kNorway);
    ASSERT_TRUE(driver.attached());
    struct Case {
        TmbcsCode code;
        uint16_t mode;
        TmbcsCode want;
    };
    const Case cases[] = {
        {0x0191, kTmbcsUpperMode, 0x0192},   // æ Æ
        {0x91, kTmbcsUpperMode, 0x92},       // a lone byte stays a lone byte
        {0x019D, kTmbcsLowerMode, 0x019B},   // Ø ø
        {0x0181, kTmbcsUpperMode, 0x019A},   // ü Ü
        {0x0198, kTmbcsUpperMode, 0x039F},   // ÿ Ÿ: the upper case is a Windows character
        {0x039A, kTmbcsUpperMode, 0x038A},   // š Š
        {0x038A, kTmbcsLowerMode, 0x039A},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TmbcsFoldCase(c.code, c.mode), c.want) << std::hex << c.code;
    }
    char s[16] = "\x01\x98 \x91";
    TmbcsConvertCase(s, kTmbcsUpperMode, sizeof s);
    EXPECT_EQ(std::string(s), "\x03\x9F \x92");
    EXPECT_EQ(TmbcsCompareNoCase("\x01\x86" "b\x01\x91r", "\x01\x8F" "B\x01\x92R"), 0);
}

}  // namespace
