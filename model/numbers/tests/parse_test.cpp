// Reading typed numbers, dates and times with each country setting.
#include <cstring>
#include <string>

#include "core/text/country.h"
#include "core/text/tmbcs.h"
#include "model/numbers/numfmt.h"
#include "model/numbers/parse.h"
#include "model/numbers/tests/numtest.h"
#include "testsupport/folding_driver.h"

namespace {

// Gives typed text to the number reader and checks how many bytes it used, the value it pushed and
// the format it recognised. Most tests hold tables of cases that go through Read, either by
// CheckCases or in a loop of their own. What a text means depends on the country settings, so each
// table is run after the negative style, punctuation, date form or time form it needs has been
// set. Later tests format values and read the text back, so that both directions must agree. Tests
// that load the format list or attach a country driver release it themselves at their end.
class ParseTest : public NumTest {
protected:
    void SetUp() override {
        NumTest::SetUp();
        // With a fixed default year a date typed without one gives the same day number whenever
        // the tests run: "12/31" is 34334. TearDown takes the year back with -1.
        ParseDefaultYearSet(93);
        DateContextCellSet(kAddrNone);
    }
    void TearDown() override {
        ParseDefaultYearSet(-1);
        NumTest::TearDown();
    }

public:
    // Bytes used; the value popped into *v.
    int Read(const std::string& text, long double* v, uint32_t* format) {
        int depth = ValDepth();
        int n = TextToNumber(text.c_str(), static_cast<int>(text.size()), format);
        // Zero bytes used means that nothing was pushed, so there is no value to pop. *v then
        // keeps what the caller put there, and the date cases rely on this when "des" expects -1.
        if (n == 0) {
            EXPECT_EQ(ValDepth(), depth) << text << ": nothing is left on the stack";
            return 0;
        }
        EXPECT_EQ(ValDepth(), depth + 1) << text;
        *v = ValPopLongDouble();
        return n;
    }
};

// The format is only the low byte of the word: 0x41 is comma with one decimal, and 0x7F means that
// the text shows no particular format.
struct ParseCase {
    const char* text;
    int used;
    long double value;
    uint32_t format;
};

// Read has to be public for this function, which is outside the class, to be given it as a member
// pointer.
void CheckCases(ParseTest* t, const ParseCase* cases, size_t n, int (ParseTest::*read)(const std::string&, long double*, uint32_t*)) {
    for (size_t i = 0; i < n; ++i) {
        const ParseCase& c = cases[i];
        // The start values match no case, so a result that was never written shows up as a
        // difference.
        long double v = -999;
        uint32_t f = 0xDEAD;
        int used = (t->*read)(c.text, &v, &f);
        EXPECT_EQ(used, c.used) << c.text;
        // After a refused text there is no value or format to compare, and a wrong byte count has
        // already been reported above.
        if (used && c.used) {
            EXPECT_EQ(v, c.value) << c.text;
            EXPECT_EQ(f & 0xFF, c.format) << c.text;
        }
    }
}

TEST_F(ParseTest, NumbersWithTheMinusStyle) {
    ASSERT_EQ(IntlNegativeStyleSet(0), kErrOk);
    // The reader takes the longest beginning that makes a number: "1,23" uses 1 byte, since the
    // comma has no three digits after it, and "1/0" stops before the slash. The decimals typed set
    // the format, so "1.5E3" gives 0x11. Values keep 18 digits, which is why 999999999999999999.5
    // becomes 1e18.
    const ParseCase cases[] = {
        {"4,567.5", 7, 4567.5L, 0x41},
        {"1,23", 1, 1, 0x7F},                 // a group needs three digits
        {"1,234,567", 9, 1234567, 0x40},
        {"-1,234.", 7, -1234, 0x40},
        {"12.5%", 5, 0.125L, 0x31},
        {"1.5E3", 5, 1500, 0x11},
        {"2E+05", 5, 200000, 0x10},
        {"1.5E", 4, 1.5L, 0x7F},              // an E at the end is taken with the number
        {"1.5Ex", 3, 1.5L, 0x7F},
        {"3 1/2", 5, 3.5L, 0x7F},
        {"-3 1/2", 6, -3.5L, 0x7F},
        {"1/4", 3, 0.25L, 0x7F},
        {"1/0", 1, 1, 0x7F},
        {"0.000123", 8, 0.000123L, 0x7F},
        {"-42", 3, -42, 0x7F},
        {"+7", 2, 7, 0x7F},
        {"1234567890123456789", 19, 1234567890123456790.0L, 0x7F},   // the 19th digit rounds
        {"999999999999999999.5", 20, 1e18L, 0x7F},
        {"abc", 0, 0, 0},
        {".", 0, 0, 0},
        {"0.0000000000000000001E-99", 0, 0, 0},   // beyond the exponent range
        {"1E100", 1, 1, 0x7F},                  // three exponent digits end the number before the E
    };
    CheckCases(this, cases, sizeof cases / sizeof cases[0], &ParseTest::Read);
}

TEST_F(ParseTest, NumbersWithTheParenthesesStyle) {
    ASSERT_EQ(IntlNegativeStyleSet(1), kErrOk);
    // In this style the parentheses must come as a pair, and a leading minus is refused. The byte
    // count includes both parentheses.
    const ParseCase cases[] = {
        {"(42)", 4, -42, 0x7F},
        {"-42", 0, 0, 0},
        {"(42", 0, 0, 0},
        {"(1,000.5)", 9, -1000.5L, 0x41},
    };
    CheckCases(this, cases, sizeof cases / sizeof cases[0], &ParseTest::Read);
}

TEST_F(ParseTest, NumbersWithOtherPunctuation) {
    ASSERT_EQ(IntlNegativeStyleSet(0), kErrOk);
    ASSERT_EQ(IntlPunctuationSet(3), kErrOk);
    const ParseCase comma[] = {
        {"4.567,5", 7, 4567.5L, 0x41},
        {"12,5%", 5, 0.125L, 0x31},
        {"1,5", 3, 1.5L, 0x7F},
    };
    CheckCases(this, comma, sizeof comma / sizeof comma[0], &ParseTest::Read);
    ASSERT_EQ(IntlPunctuationSet(5), kErrOk);
    // The blank separates thousands here only when three digits follow, so "1 234,5" is one number
    // while "3 1/2" is still a whole number and a fraction.
    const ParseCase blank[] = {
        {"1 234,5", 7, 1234.5L, 0x41},
        {"3 1/2", 5, 3.5L, 0x7F},
    };
    CheckCases(this, blank, sizeof blank / sizeof blank[0], &ParseTest::Read);
}

TEST_F(ParseTest, CurrencySymbolsOfEnabledCurrencies) {
    ASSERT_EQ(IntlNegativeStyleSet(0), kErrOk);
    ASSERT_EQ(NumFmtListLoad(), 0);
    // The settings' own currency string is another sign here, so that only
    // the list decides about the dollar.
    ASSERT_EQ(IntlCurrencyStringSet("\xA4", 1, 1), kErrOk);
    long double v = 0;
    uint32_t f = 0;
    EXPECT_EQ(Read("$12.50", &v, &f), 0) << "disabled currencies are not recognised";
    // The number itself is read, 5 bytes, and the symbol of a disabled currency is left over.
    EXPECT_EQ(Read("12.50DM", &v, &f), 5);
    // The map gives the position among the currencies, and the first currency's entry number has
    // to be added to reach the list entry.
    NumFmtListEnable(kNumFmtListFirstCurrency + NumFmtListCurrencyMap(2, kCurrencyUs), true);
    NumFmtListEnable(kNumFmtListFirstCurrency + NumFmtListCurrencyMap(2, 14), true);
    NumFmtListEnable(kNumFmtListFirstCurrency + NumFmtListCurrencyMap(2, 28), true);
    // A symbol may be in either letter case and have a blank between it and the number. A currency
    // also wins over the comma format: "KR 1,000" gives 0x20, not 0x40.
    const ParseCase cases[] = {
        {"$12.50", 6, 12.5L, 0x22},
        {"-$3", 3, -3, 0x20},
        {"12.50DM", 7, 12.5L, 0x22},
        {"12.50 dm", 8, 12.5L, 0x22},
        {"KR 1,000", 8, 1000, 0x20},
    };
    CheckCases(this, cases, sizeof cases / sizeof cases[0], &ParseTest::Read);
    Read("12dm", &v, &f);
    // This tells about the latest reading only, as the plain "12" below sets it back to no
    // currency.
    EXPECT_EQ(NumParseCurrency(), 14);
    Read("12", &v, &f);
    EXPECT_EQ(NumParseCurrency(), kNoCurrency);
    NumFmtListFree();
}

// The currency string of the country settings is read on its side of the
// number whether or not the list enables a currency with that symbol.
TEST_F(ParseTest, TheSettingsOwnCurrencyStringIsReadOnItsSide) {
    ASSERT_EQ(NumFmtListLoad(), 0);
    struct Case {
        const char* symbol;
        int prefix;
        const char* text;
        int used;
        long double value;
        bool sign;   // a currency was recognised
    };
    // A sign on its wrong side is not skipped. After the number it is left unread, so "5kr" uses 1
    // byte, and before the number it stops the reading, so "Fr7" uses none.
    const Case cases[] = {
        {"kr", 1, "kr5", 3, 5, true},
        {"kr", 1, "KR 1,000", 8, 1000, true},
        {"kr", 1, "5kr", 1, 5, false},   // a prefix sign is not read after the number
        {"Fr", 0, "7 Fr", 4, 7, true},
        {"Fr", 0, "Fr7", 0, 0, false},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(IntlCurrencyStringSet(c.symbol, static_cast<int>(std::strlen(c.symbol)), c.prefix), kErrOk);
        long double v = 0;
        uint32_t f = 0;
        EXPECT_EQ(Read(c.text, &v, &f), c.used) << c.text;
        if (c.used > 0) {
            EXPECT_EQ(v, c.value) << c.text;
            EXPECT_EQ(NumParseCurrency() != kNoCurrency, c.sign) << c.text;
        }
    }
    NumFmtListFree();
}

TEST_F(ParseTest, DatesWithEachDateForm) {
    struct Case {
        int form;
        const char* text;
        int used;
        long double value;
        uint32_t format;
    };
    // A year is counted from 1900, which makes 100 the year 2000, or typed in full. A month with a
    // year stands for its first day, so "Des-93" is 34304, 30 less than 31 December.
    const Case cases[] = {
        {0, "31-Des", 6, 34334, 0x73},
        {0, "31-des-93", 9, 34334, 0x72},
        {0, "31-Des-1993", 11, 34334, 0x72},
        {0, "Des-93", 6, 34304, 0x74},
        {0, "des 93", 3, 34304, 0x74},       // the blank stands for the default year
        {0, "des", 0, -1, 0},                // a month name alone is a heading
        {0, "12/31/93", 8, 34334, 0x79},
        {0, "12/31", 5, 12.0L / 31, 0x7F},      // a whole simple fraction is no date
        {0, "1/1/100", 7, 36526, 0x79},
        {0, "2/29/00", 7, 60, 0x79},
        {0, "2/29/01", 4, 2.0L / 29, 0x7F},     // no such date: the fraction before it
        {1, "31/12/93", 8, 34334, 0x79},
        {2, "31.12.93", 8, 34334, 0x79},
        {3, "93-12-31", 8, 34334, 0x79},
        {3, "1993-12-31", 10, 34334, 0x79},
        {3, "2099-12-31", 10, 73050, 0x79},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(IntlDateFormSet(c.form), kErrOk);
        long double v = -1;
        uint32_t f = 0;
        EXPECT_EQ(Read(c.text, &v, &f), c.used) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(f & 0xFF, c.format) << c.text;
    }
}

TEST_F(ParseTest, TwoNumberDatesTakeTheDefaultYear) {
    struct Case {
        int form;
        const char* text;
    };
    const Case cases[] = {{0, "12/31"}, {1, "31/12"}, {2, "31.12"}, {2, " 31.12 rest"}};
    for (const Case& c : cases) {
        ASSERT_EQ(IntlDateFormSet(c.form), kErrOk);
        int len = static_cast<int>(std::string(c.text).size());
        // This reader takes the length first and, unlike the general one, accepts "12/31" as a
        // date and not as a fraction. It also passes over a leading blank and ignores text after
        // the date.
        ASSERT_GT(TextParseDate(len, c.text), 0) << c.text;
        EXPECT_EQ(ValPopLongDouble(), 34334) << c.text;
        // The format is not returned but kept as the entry format, here the short international
        // date.
        EXPECT_EQ(EntryFormatGet(), 0x7Au);
    }
    EXPECT_EQ(TextParseDate(2, "31"), 0) << "a lone number is no date";
    EXPECT_EQ(TextParseDate(5, "32/12"), 0);
}

TEST_F(ParseTest, TimesInTwelveHourAndInternationalForms) {
    // The fraction of a day from whole seconds: 12:30:00 is 45000 / 86400.
    auto frac = [](int h, int m, int s) { return (3600 * h + 60 * m + s) / 86400.0L; };
    struct Case {
        int form;
        const char* text;
        int used;
        long double value;
        uint32_t format;
    };
    // A text with AM or PM gives 0x77 with seconds and 0x78 without, one on the 24-hour clock 0x7B
    // and 0x7C. When hour or minute is out of range, only the number before the separator is read,
    // so "9:60" gives 9.
    const Case cases[] = {
        {0, "12:30 PM", 8, frac(12, 30, 0), 0x78},
        {0, "12:30 AM", 8, frac(0, 30, 0), 0x78},
        {0, "1:05:09 pm", 10, frac(13, 5, 9), 0x77},
        {0, "23:59:59", 8, frac(23, 59, 59), 0x7B},
        {0, "9:05", 4, frac(9, 5, 0), 0x7C},
        {0, "24:00", 2, 24, 0x7F},                // hour 24 is no time
        {0, "9:60", 1, 9, 0x7F},
        {1, "23.59.59", 8, frac(23, 59, 59), 0x7B},
        {3, "23t59m59s", 9, frac(23, 59, 59), 0x7B},
        {3, "7t05m00s", 8, frac(7, 5, 0), 0x7B},
        {3, "7t05m", 5, frac(7, 5, 0), 0x7C},    // as the short form writes it
        {3, "7t05", 1, 7, 0x7F},                 // the minutes' mark is part of the pattern
    };
    for (const Case& c : cases) {
        ASSERT_EQ(IntlTimeFormSet(c.form), kErrOk);
        long double v = -1;
        uint32_t f = 0;
        EXPECT_EQ(Read(c.text, &v, &f), c.used) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(f & 0xFF, c.format) << c.text;
    }
}

TEST_F(ParseTest, WhatTheFirstCharacterTells) {
    for (char c : std::string("0123456789.+-=@#(")) EXPECT_TRUE(InputStartsValue(c)) << c;
    for (char c : std::string("a'\" ")) EXPECT_FALSE(InputStartsValue(c)) << c;
    EXPECT_TRUE(InputStartsValue('$'));
    for (char c : std::string("'\"^\\|")) EXPECT_TRUE(IsLabelPrefix(c));
    EXPECT_FALSE(IsLabelPrefix('a'));
    EXPECT_TRUE(InputStartsCurrencyOrMonth("Jan-93"));
    EXPECT_FALSE(InputStartsCurrencyOrMonth("Foo"));
}

TEST_F(ParseTest, ParsedNumbersFormatBackToTheirText) {
    // Typing a value and showing it in the format it was typed in gives the
    // same text back.
    ASSERT_EQ(IntlNegativeStyleSet(0), kErrOk);
    // The decimals are part of the format that was read, so the last zero of "4,567.50" comes back
    // through 0x42.
    const char* texts[] = {"4,567.50", "12.5%", "1.50E+03", "-1,234,567.891", "0.05%"};
    for (const char* t : texts) {
        long double v = 0;
        uint32_t f = 0;
        ASSERT_GT(Read(t, &v, &f), 0) << t;
        ValPushLongDouble(v);
        char buf[kNumTextMax + 1];
        NumberFormatText(nullptr, 30, buf, false, 0, f);
        EXPECT_STREQ(buf, t);
    }
}

TEST_F(ParseTest, EveryPunctuationChoiceReadsWhatItWrites) {
    ASSERT_EQ(IntlNegativeStyleSet(0), kErrOk);
    // Odd choices have the decimal comma and even ones the decimal point. The thousands sign is a
    // comma or a point in choices 0 to 3 and a blank in 4 to 7.
    const char* expected[8] = {"-1,234.5", "-1.234,5", "-1,234.5", "-1.234,5",
                               "-1 234.5", "-1 234,5", "-1 234.5", "-1 234,5"};
    for (int c = 0; c < 8; ++c) {
        ASSERT_EQ(IntlPunctuationSet(c), kErrOk);
        char buf[kNumTextMax + 1];
        ValPushLongDouble(-1234.5L);
        NumberFormatText(nullptr, 20, buf, false, 0, 0x41);
        EXPECT_STREQ(buf, expected[c]) << c;
        long double v = 0;
        uint32_t f = 0;
        EXPECT_EQ(Read(buf, &v, &f), 8) << c;
        EXPECT_EQ(v, -1234.5L) << c;
        // The whole word is compared here, so no bit above the low byte may be set either.
        EXPECT_EQ(f, 0x41u) << c;
    }
}

// A country driver of our own whose two-byte characters 0x0FB0..0x0FB9,
// 0x0FAB and 0x0FAD are wide forms of the digits, "+" and "-".
uint16_t WideDigitsFold(uint16_t code) {
    // The offset from 0x0FB0 is the digit's value, so 0x0FB1 becomes "1".
    if (code >= 0x0FB0 && code <= 0x0FB9) return static_cast<uint16_t>('0' + code - 0x0FB0);
    if (code == 0x0FAB) return '+';
    if (code == 0x0FAD) return '-';
    // Zero says that the character has no narrow form, which is how 0x0FBA, just after the wide 9,
    // comes to be refused.
    return 0;
}

TEST_F(ParseTest, WideDigitsAndSignsCountAsDigits) {
    ASSERT_EQ(testsupport::AttachFoldingDriver(WideDigitsFold), kErrOk);
    ASSERT_EQ(IntlNegativeStyleSet(0), kErrOk);
    // "\x0f\xb1" is a wide 1, "\x0f\xad" a wide minus.
    const ParseCase cases[] = {
        {"\x0f\xb1\x0f\xb2", 4, 12, 0x7F},
        {"\x0f\xad\x0f\xb4.\x0f\xb5", 7, -4.5L, 0x7F},
        {"1,\x0f\xb2\x0f\xb3\x0f\xb4", 8, 1234, 0x40},
        {"\x0f\xb3\x0f\xb1-Des", 8, 34334, 0x73},
        {"\x0f\xb1\x0f\xb2:30 PM", 10, (12 * 60 + 30) / 1440.0L, 0x78},
        {"\x0f\xb2x", 2, 2, 0x7F},              // only the digit is used
        {"\x0f\xba" "a", 0, 0, 0},                 // another two-byte character is no digit
    };
    // The counts are in bytes and not characters: a wide minus, a wide 4, a point and a wide 5
    // make 2 + 2 + 1 + 2 = 7.
    CheckCases(this, cases, sizeof cases / sizeof cases[0], &ParseTest::Read);
    // Detached here because the fixture does not do it, and later tests would otherwise read with
    // this driver.
    CtyDetach();
}

}  // namespace
