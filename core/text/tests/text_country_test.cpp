// The country driver QZWUSF.DLL through the text layer: conversion at the
// Windows and DOS boundaries, classes, case, and Norwegian and US collation.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/text/country.h"
#include "core/text/tests/text_driver.h"
#include "core/text/tmbcs.h"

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
        {"bl\xE5" "b\xE6r", "bl\x01\xE5" "b\x01\xE6r"},
        {"\x80 \xA0", "\x01\x80 \x01\xA0"},   // euro sign and no-break space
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
    // The limit keeps whole characters and the terminator.
    char small[4];
    EXPECT_EQ(TmbcsFromHost("a\xE6\xE6", small, sizeof small), 0);
    EXPECT_EQ(std::string(small), "a\x01\xE6");
}

TEST(CountryDriver, DosCodePageFollowsTheCountry) {
    // Norway's DOS page is the Nordic one (865), every other country's the
    // multilingual one (850): 0x9B is ø and 0x91 æ in both, 0xD1 is Ð in
    // 850 and a box-drawing character in 865.
    {
        TestCountryDriver driver(kNorway);
        ASSERT_TRUE(driver.attached());
        EXPECT_EQ(FromSet(kTmbcsSetDos, "\x9B\x91"), "\x01\xF8\x01\xE6");
        EXPECT_EQ(ToSet(kTmbcsSetDos, "\x01\xF8\x01\xE6"), "\x9B\x91");
        // A box-drawing character has no Windows form: it keeps its DOS byte.
        EXPECT_EQ(FromSet(kTmbcsSetDos, "\xC4"), "\x02\xC4");
        EXPECT_EQ(ToSet(kTmbcsSetDos, "\x02\xC4"), "\xC4");
        EXPECT_EQ(ToSet(kTmbcsSetWindows, "\x02\xC4"), "?");
        EXPECT_EQ(FromSet(kTmbcsSetDos, "\xD1"), "\x02\xD1");
        // 0x66 chooses the third or the fourth table (code page 850).
        CtySetAltDosTable(1);
        EXPECT_EQ(FromSet(kTmbcsSetDosAlt, "\x9B"), "\x01\xF8");
        EXPECT_EQ(FromSet(kTmbcsSetDosAlt, "\xD1"), "\x01\xD0");   // Ð only in 850
        CtySetAltDosTable(0);
    }
    TestCountryDriver driver(kUs);
    ASSERT_TRUE(driver.attached());
    EXPECT_EQ(FromSet(kTmbcsSetDos, "\x9B\x91"), "\x01\xF8\x01\xE6");
    EXPECT_EQ(FromSet(kTmbcsSetDos, "\xD1"), "\x01\xD0");
}

TEST(CountryDriver, ClassesAndCase) {
    TestCountryDriver driver(kNorway);
    ASSERT_TRUE(driver.attached());
    EXPECT_EQ(TmbcsCharClass(0x01E6, 0xFF), kTmbcsLetter | kTmbcsGraphic | kTmbcsLower);
    EXPECT_EQ(TmbcsCharClass(0x01C5, 0xFF), kTmbcsLetter | kTmbcsGraphic | kTmbcsUpper);
    EXPECT_EQ(TmbcsCharClass(0x01A7, 0xFF), kTmbcsGraphic);   // §
    EXPECT_EQ(TmbcsCharClass(0x01A0, kTmbcsBlank), kTmbcsBlank);
    // ASCII agrees with the fixed table.
    // The driver's answer for one-byte codes agrees with the fixed table.
    for (uint16_t c = 0x20; c < 0x80; ++c) {
        EXPECT_EQ(CtyCharClass(c, 0xFF), TmbcsCharClass(c, 0xFF)) << c;
    }
    EXPECT_EQ(TmbcsFoldCase(0x01E6, kTmbcsUpperMode), 0x01C6u);
    EXPECT_EQ(TmbcsFoldCase(0x01D8, kTmbcsLowerMode), 0x01F8u);
    EXPECT_EQ(TmbcsUpperCode(0x01E5), 0xC5u);
    EXPECT_EQ(TmbcsFoldCase(0x01E9, 4), TmbcsCode('e'));   // é without its accent
    EXPECT_EQ(TmbcsFoldCase(0x01E9, 8), TmbcsCode('E'));

    char s[] = "bl\x01\xE5" "b\x01\xE6r \x01\xF8l";
    TmbcsConvertCase(s, kTmbcsUpperMode);
    EXPECT_EQ(std::string(s), std::string("BL\x01\xC5" "B\x01\xC6R \x01\xD8L"));
    EXPECT_EQ(TmbcsCompareNoCase("\x01\xE6rlig", "\x01\xC6RLIG"), 0);

    // A no-break space counts as a blank.
    const char* cur = " \x01\xA0 x";
    EXPECT_EQ(TmbcsSkipBlanks(cur), 4);
    EXPECT_STREQ(cur, "x");
}

TEST(CountryDriver, CollationNorwegianAndUs) {
    const std::vector<std::string> words = {"Zorro", "\x01\xC5se", "\x01\xD8l", "Aase", "\x01\xC6rlig"};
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
        EXPECT_EQ(sorted(0), (std::vector<std::string>{"Aase", "Zorro", "\x01\xC6rlig", "\x01\xD8l", "\x01\xC5se"}));
        EXPECT_LT(CtyCollate(0, "Zz", "\x01\xC4"), 0);
        EXPECT_LT(CtyCollate(0, "\x01\xC6" "b", "\x01\xC4" "c"), 0);
    }
    TestCountryDriver driver(kUs);
    ASSERT_TRUE(driver.attached());
    // Æ as AE, Ø as O, Å as A with an accent.
    EXPECT_EQ(sorted(0), (std::vector<std::string>{"Aase", "\x01\xC6rlig", "\x01\xC5se", "\x01\xD8l", "Zorro"}));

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
        {0, "e", "\x01\xE9", -1}, {0, "\x01\xE9", "f", -1},
        // Letters with accents differ only by case as plain letters do.
        {1, "\x01\xE5se", "\x01\xC5SE", 0}, {1, "\x01\xE6rlig", "\x01\xC6RLIG", 0},
        {1, "\x01\xF8l", "\x01\xD8L", 0}, {0, "\x01\xE5se", "\x01\xC5se", -1},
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
    EXPECT_EQ(std::string(CtyCodeToText(233)), "\x01\xE9");
    EXPECT_STREQ(CtyCodeToText('A'), "A");
    EXPECT_EQ(CtyCodeToText(0x81), nullptr);   // not a character of the set
    EXPECT_EQ(CtyTextToCode("\x01\xE9xyz"), 233);
    EXPECT_EQ(CtyTextToCode(""), 0);
    char out[32];
    CtyNumberText("1234567", 6, out, sizeof out);
    EXPECT_STREQ(out, "1 234 567");
    CtyNumberText("1234567", 6, out, 4);
    EXPECT_STREQ(out, "1 2");
    EXPECT_EQ(CtyNumberText("12", 9, out, sizeof out), 0);
}

}  // namespace
