// Number formats against values: every format kind with negative, zero,
// huge, tiny and rounding-boundary values, the fit into the column, dates,
// times, General text and format descriptions.
#include <cstring>
#include <string>

#include "model/numbers/numfmt.h"
#include "model/numbers/tests/numtest.h"

namespace {

// Pushes values on the value stack, has them formatted under a format word and compares the text
// with the expected one. Most checks go through Fmt, while others call the date, General,
// description, currency or cell display routines directly. The formatters take their value from
// the stack, so a test must push one before each such call, and the depth checks show that it was
// popped. Country settings come from the fixture's SetUp, and a test that needs others sets them
// before it formats.
class NumFmtTest : public NumTest {
protected:
    std::string Fmt(long double v, uint32_t word, int width = 20, bool trim = false, int currency = 0) {
        char buf[kNumTextMax + 1];
        ValPushLongDouble(v);
        // The depth is read after the push, so a formatter that pops exactly its own value leaves
        // one less. The null first argument means that the text's offset is not wanted.
        int depth = ValDepth();
        int n = NumberFormatText(nullptr, width, buf, trim, currency, word);
        EXPECT_EQ(ValDepth(), depth - 1) << "the value is popped";
        EXPECT_EQ(static_cast<size_t>(n), std::strlen(buf));
        return buf;
    }
};

// Below 0x70 the low byte of the word holds the kind in its high digit and the decimals in its low
// digit, so 0x42 is comma with two decimals. From 0x70 up each code is a format of its own. Bit
// 0x200 adds parentheses, as 0x271 shows with "(5)".
struct FmtCase {
    long double value;
    uint32_t word;
    int width;
    const char* expected;
};

TEST_F(NumFmtTest, EveryNumberFormatAgainstValues) {
    // A number needs one column more than its characters: "4,567.50" has 8 and fits in 9 but not
    // in 8, where asterisks fill the width. Only the +/- bar may use all columns. General first
    // rounds to what fits and then turns to the scientific form: 123456789 has 9 digits, too many
    // for width 9, and becomes "1.2E+08". Scientific has room for two exponent digits, so 1e-99 is
    // written and 1e100 is not.
    const FmtCase cases[] = {
        // Fixed.
        {4567.5L, 0x02, 20, "4567.50"},
        {-4567.5L, 0x02, 20, "-4567.50"},
        {0, 0x02, 20, "0.00"},
        {0, 0x00, 20, "0"},
        {0.125L, 0x02, 20, "0.13"},        // half away from zero
        {-0.125L, 0x02, 20, "-0.13"},
        {0.5L, 0x00, 20, "1"},
        {-0.4L, 0x00, 20, "0"},            // no minus sign on a rounded zero
        {1e15L, 0x00, 20, "1000000000000000"},
        {1e17L, 0x02, 30, "100000000000000000.00"},   // decimals beyond 18 digits become zeros
        {1e17L, 0x02, 21, "*********************"},   // ... only in a wide enough column
        {1e300L, 0x02, 20, "********************"},
        {1e-300L, 0x02, 20, "0.00"},
        // Scientific.
        {1234.5L, 0x12, 20, "1.23E+03"},
        {0, 0x12, 20, "0.00E+00"},
        {-0.000123456L, 0x12, 20, "-1.23E-04"},
        {9.996L, 0x12, 20, "1.00E+01"},    // rounding carries into the exponent
        {5, 0x10, 20, "5E+00"},
        {1e100L, 0x12, 20, "********************"},
        {1e-99L, 0x11, 20, "1.0E-99"},
        // Currency (US dollar, placed before, parentheses style).
        {1234567.891L, 0x22, 20, "$1,234,567.89"},
        {-1234567.891L, 0x22, 20, "($1,234,567.89)"},
        {0, 0x20, 20, "$0"},
        // Comma.
        {4567.5L, 0x42, 20, "4,567.50"},
        {-4567.5L, 0x42, 20, "(4,567.50)"},
        {999.999L, 0x42, 20, "1,000.00"},
        {123, 0x40, 20, "123"},
        // Percent.
        {0.05L, 0x31, 20, "5.0%"},
        {0.12345L, 0x32, 20, "12.35%"},
        {-0.5L, 0x30, 20, "-50%"},
        // +/-.
        {3.7L, 0x70, 9, "+++"},
        {-2.2L, 0x70, 9, "--"},
        {0.3L, 0x70, 9, "."},
        {12, 0x70, 9, "*********"},
        {9.9L, 0x70, 9, "+++++++++"},      // the bar uses the full width
        // General.
        {1e15L, 0x71, 9, "1.0E+15"},
        {1.25e50L, 0x71, 30, "1.25000000000000000E+50"},   // 17 decimals in a wide column
        {0.000456L, 0x71, 9, "0.000456"},
        {123, 0x71, 9, "123"},
        {-1.5L, 0x71, 9, "-1.5"},
        {1.0L / 3, 0x71, 9, "0.333333"},
        {2.0L / 3, 0x71, 9, "0.666667"},
        {12345678, 0x71, 9, "12345678"},
        {123456789, 0x71, 9, "1.2E+08"},
        {99999999.5L, 0x71, 9, "1.0E+08"},   // rounding carries into a ninth digit
        {-9999999.5L, 0x71, 9, "-1.0E+07"},
        {9999999.5L, 0x71, 9, "10000000"},   // the carry still fits
        {1234567.125L, 0x71, 12, "1234567.125"},
        {0, 0x71, 9, "0"},
        {1e-300L, 0x71, 9, "*********"},
        {5, 0x271, 9, "(5)"},
        {5, 0x75, 9, "5"},                 // Text, Label and Automatic show a value as General
        {5, 0x7D, 9, "5"},
        {5, 0x7E, 9, "5"},
        // Codes that show nothing, without asterisks.
        {5, 0x76, 9, ""},
        {5, 0x50, 9, ""},
        {5, 0x6F, 9, ""},
        {5, 0x7F, 9, ""},
        // Too narrow.
        {4567.5L, 0x42, 8, "********"},
        {4567.5L, 0x42, 9, "4,567.50"},
    };
    for (const FmtCase& c : cases) {
        EXPECT_EQ(Fmt(c.value, c.word, c.width), c.expected)
            << "value " << static_cast<double>(c.value) << " word 0x" << std::hex << c.word;
    }
}

TEST_F(NumFmtTest, BothEnginesRoundAlike) {
    const FmtCase cases[] = {
        {0.125L, 0x02, 20, "0.13"}, {1.0L / 3, 0x71, 9, "0.333333"}, {9.996L, 0x12, 20, "1.00E+01"},
        {4567.5L, 0x42, 20, "4,567.50"},
    };
    // The cases are values that need rounding, such as 0.125 going up to "0.13" and 9.996 carrying
    // into the exponent, where two engines could differ.
    ASSERT_EQ(NumEngineSelect(kNumEngineSoftware), 0);
    for (const FmtCase& c : cases) EXPECT_EQ(Fmt(c.value, c.word, c.width), c.expected);
    // The processor engine is selected again so that TearDown resets the value stack under the
    // engine it was set up with.
    ASSERT_EQ(NumEngineSelect(kNumEngineProcessor), 0);
}

TEST_F(NumFmtTest, PercentTrimKeepsTheIntegerPart) {
    // Trimming removes zeros after the decimal sign and then the sign itself, so "12.500%" becomes
    // "12.5%" and "5.0%" becomes "5%". The zeros of "100%" are before the sign and stay.
    EXPECT_EQ(Fmt(0.05L, 0x31, 20, true), "5%");
    EXPECT_EQ(Fmt(1, 0x30, 20, true), "100%");
    EXPECT_EQ(Fmt(0.125L, 0x33, 20, true), "12.5%");
}

TEST_F(NumFmtTest, SeparatorsAndNegativeStyleFollowTheCountry) {
    ASSERT_EQ(IntlPunctuationSet(3), kErrOk);   // decimal comma, thousands point
    EXPECT_EQ(Fmt(4567.5L, 0x42), "4.567,50");
    EXPECT_EQ(Fmt(0.05L, 0x31), "5,0%");
    EXPECT_EQ(Fmt(1234.5L, 0x12), "1,23E+03");
    ASSERT_EQ(IntlPunctuationSet(5), kErrOk);   // decimal comma, blank thousands
    EXPECT_EQ(Fmt(1234567, 0x40), "1 234 567");
    // Style 0 writes a minus sign where the initial style writes parentheses. The blank thousands
    // separator of choice 5 is still in force.
    ASSERT_EQ(IntlNegativeStyleSet(0), kErrOk);
    EXPECT_EQ(Fmt(-4567.5L, 0x42), "-4 567,50");
}

TEST_F(NumFmtTest, CurrencySymbolPlacesAndForms) {
    // Currency 14 (German mark) goes after the number.
    EXPECT_EQ(Fmt(-12.5L, 0x22, 20, false, 14), "(12.50DM)");
    // The symbols come from the fixture's text table, "kr" under id 14109 and "NOK" under 14159,
    // so no resource file is needed.
    EXPECT_EQ(Fmt(12.5L, 0x22, 20, false, 28), "kr12.50");
    ASSERT_EQ(CurrencyFormSet(0), kErrOk);   // ISO codes, placed before
    EXPECT_EQ(Fmt(12.5L, 0x22, 20, false, 28), "NOK12.50");
    EXPECT_EQ(Fmt(12.5L, 0x22, 20, false, 99), "USD12.50");   // beyond 44: the default currency
}

TEST_F(NumFmtTest, DatesAndTimes) {
    // Day 1 is 1 January 1900, and day 60 is the 29 February that this numbering gives to 1900.
    // Days 1 to 73050 can be shown; 0.5 has no day and 73051 is past the last one, so both give
    // asterisks. Years from 2000 are written with four digits. Times use the fraction, rounded to
    // whole seconds: 0.0208333333 of a day is 1799.999997 seconds and shows as 12:30 AM.
    const FmtCase cases[] = {
        {34334, 0x72, 20, "31-Des-93"},
        {34334, 0x73, 20, "31-Des"},
        {34334, 0x74, 20, "Des-93"},
        {34334, 0x79, 20, "12/31/93"},
        {34334, 0x7A, 20, "12/31"},
        {34334.75L, 0x72, 20, "31-Des-93"},
        {60, 0x72, 20, "29-Feb-00"},
        {36526, 0x72, 20, "01-Jan-2000"},
        {73050, 0x72, 20, "31-Des-2099"},
        {0.5L, 0x72, 20, "********************"},
        {73051, 0x72, 20, "********************"},
        {0.5L, 0x78, 20, "12:00 PM"},
        {0, 0x78, 20, "12:00 AM"},
        {0.75L, 0x77, 20, "06:00:00 PM"},
        {0.0208333333L, 0x78, 20, "12:30 AM"},
        {86399.0L / 86400, 0x7B, 20, "23:59:59"},
        {0.5L, 0x7C, 20, "12:00"},
        {-0.25L, 0x7C, 20, "18:00"},       // a negative value counts from the day before
        {0.9999999L, 0x7B, 20, "00:00:00"}, // 24 hours become 0
    };
    for (const FmtCase& c : cases) {
        EXPECT_EQ(Fmt(c.value, c.word, c.width), c.expected)
            << "value " << static_cast<double>(c.value) << " word 0x" << std::hex << c.word;
    }
}

TEST_F(NumFmtTest, DateWordsAskingForMorePartsThanFitWriteNothing) {
    struct Case {
        uint16_t flags;
        int want;   // the length, -1 refused
        const char* text;
    } cases[] = {
        {0, 2, "12"},
        {2 | 8, 8, "12/31/93"},
        {1 | 4, 8, "93/31/12"},
        {1 | 2 | 4, 11, "93/31/12/93"},   // four parts: as many as there is room for
        {1 | 4 | 8, 11, "93/31/12/31"},
        {1 | 2 | 4 | 8, -1, nullptr},      // five parts
        {0xFF, -1, nullptr},
    };
    // The parts are written in a fixed order: year for flag 1, day for 4, the month, which needs
    // no flag, day for 8 and year for 2. Thus 1 | 4 gives "93/31/12". Four parts take 4 * 2 digits
    // and 3 separators, 11 characters, and a fifth makes the call refuse.
    for (const Case& c : cases) {
        char buffer[kNumTextMax + 1];
        // The fill shows any write, since a refused call must leave the buffer as it was.
        std::memset(buffer, 'x', sizeof buffer);
        int n = DateTextByFlags(93, 12, 31, c.flags, '/', buffer);
        ASSERT_EQ(n, c.want) << "flags " << c.flags;
        if (c.text != nullptr) {
            EXPECT_STREQ(buffer, c.text) << "flags " << c.flags;
        } else {
            for (char ch : buffer) ASSERT_EQ(ch, 'x') << "flags " << c.flags << " wrote into the buffer";
        }
    }
}

TEST_F(NumFmtTest, InternationalFormsAndLongYears) {
    struct Form {
        int date, time;
        const char *longDate, *shortDate, *longTime, *shortTime;
    };
    const Form forms[] = {
        {0, 0, "12/31/93", "12/31", "23:59:59", "23:59"},
        {1, 1, "31/12/93", "31/12", "23.59.59", "23.59"},
        {2, 2, "31.12.93", "31.12", "23,59,59", "23,59"},
        {3, 3, "93-12-31", "12-31", "23t59m59s", "23t59m"},
    };
    // This is the last second of the day, 86399 / 86400, so a value rounded up would show as
    // midnight.
    long double t = (23 * 3600 + 59 * 60 + 59) / 86400.0L;
    for (const Form& f : forms) {
        ASSERT_EQ(IntlDateFormSet(f.date), kErrOk);
        ASSERT_EQ(IntlTimeFormSet(f.time), kErrOk);
        EXPECT_EQ(Fmt(34334, 0x79), f.longDate);
        EXPECT_EQ(Fmt(34334, 0x7A), f.shortDate);
        EXPECT_EQ(Fmt(t, 0x7B), f.longTime);
        EXPECT_EQ(Fmt(t, 0x7C), f.shortTime);
    }
    NumFmtLongYearSet(true);
    // Only years before 2000 change, as 2000 has four digits with either setting.
    EXPECT_EQ(Fmt(34334, 0x72), "31-Des-1993");
    EXPECT_EQ(Fmt(36526, 0x72), "01-Jan-2000");
    // Switched off again because other tests expect two-digit years such as "31-Des-93".
    NumFmtLongYearSet(false);
}

TEST_F(NumFmtTest, GeneralTextOfAnyValue) {
    struct Case {
        long double v;
        const char* expected;
    };
    // General text without a column keeps 18 significant digits. Whole numbers stay plain up to
    // 1e19 and take an exponent from 1e20; small ones stay plain at 0.0001 and change at 0.00001.
    const Case cases[] = {
        {0.1L, "0.1"},
        {-2.5L, "-2.5"},
        {1e19L, "10000000000000000000"},
        {1e20L, "1E+20"},
        {0.0001L, "0.0001"},
        {0.00001L, "1E-05"},
        {123456789012345678.0L, "123456789012345678"},
        {1.0L / 3, "0.333333333333333333"},
        {0, "0"},
    };
    char buf[kNumTextMax + 1];
    for (const Case& c : cases) {
        ValPushLongDouble(c.v);
        ValueToGeneralText(buf);
        EXPECT_STREQ(buf, c.expected) << static_cast<double>(c.v);
    }
    ValPushErr();
    ValueToGeneralText(buf);
    EXPECT_STREQ(buf, "ERR");
    ValPushString("tekst");
    ValueToGeneralText(buf);
    EXPECT_STREQ(buf, "tekst");
    // Numbers, the error value and strings have all been popped by the conversion.
    EXPECT_EQ(ValDepth(), 0);
}

TEST_F(NumFmtTest, DisplayTextOfCellValues) {
    char buf[kNumTextMax + 1];
    NumDisplayRequest r;
    r.buffer = buf;
    r.cellWidth = 9;
    r.labelWidth = 9;
    // A negative number with bit 8 is reported to the painter; unprotected cell.
    r.word = 0x102;
    ValPushLongDouble(-1.5L);
    EXPECT_EQ(ValueToDisplayText(&r), 2 | 4);
    EXPECT_STREQ(buf, "-1.50");
    // Numbers stand at the right with one column kept free: width 9 less 1 and the 5 characters of
    // "-1.50" gives offset 3.
    EXPECT_EQ(r.xOffset, 9 - 1 - 5);
    // The zero label replaces zeros.
    r.word = 0x82;
    // The leading quote is a label prefix: it sets the text to the right and is not shown itself.
    r.zeroLabel = "\"null";
    r.zeroLabelOn = true;
    ValPushZero();
    EXPECT_EQ(ValueToDisplayText(&r), 0);
    EXPECT_STREQ(buf, "null");
    EXPECT_EQ(r.xOffset, 9 - 1 - 4);
    // The same request serves the calls below, so the zero label must not stay on.
    r.zeroLabelOn = false;
    // Labels by prefix.
    ValPushCellLabel("^ab");
    ValueToDisplayText(&r);
    EXPECT_STREQ(buf, "ab");
    EXPECT_EQ(r.xOffset, (9 - 2) / 2);
    ValPushCellLabel("\\-=");
    ValueToDisplayText(&r);
    // The backslash prefix repeats its text, and the two characters of "-=" go into 9 columns 4
    // whole times.
    EXPECT_EQ(r.repeat, 4);
    ValPushCellLabel("'a label much wider than nine");
    // Labels are cut by labelWidth and not by cellWidth, so 12 characters remain although the cell
    // has 9 columns.
    r.labelWidth = 12;
    ValueToDisplayText(&r);
    EXPECT_STREQ(buf, "a label much");
    // Hidden drops the value.
    r.word = 0x76;
    ValPushLongDouble(7);
    ValueToDisplayText(&r);
    EXPECT_STREQ(buf, "");
    r.word = 0x71;
    ValPushNa();
    ValueToDisplayText(&r);
    EXPECT_STREQ(buf, "NA");
    // The hidden value was popped too, although it gave no text.
    EXPECT_EQ(ValDepth(), 0);
}

TEST_F(NumFmtTest, FormatDescriptions) {
    struct Case {
        int flags;
        uint32_t word;
        const char* expected;
    };
    // The letters come from the fixture's texts. Text 1814 has two characters for each code from
    // 0x70 up, so 0x72 finds "D1" and 0x71 finds "G". Below that the kind's letter is followed by
    // the decimals, as in 0x4C with 12. Code 0x7F has no description unless the top bit is set.
    const Case cases[] = {
        {0, 0x7F, ""},
        {2, 0x7F, "U"},
        {0, 0x02, "(F2) "},
        {0, 0x4C, "(,12) "},
        {1, 0x22, "(C2) PR"},
        {0, 0x71, "(G) "},
        {0, 0x72, "(D1) "},
        {0, 0x370, "(+/-()) "},
        {0, 0x7E, "(A) "},
        {0, 0x8000007F, "(S) "},
    };
    char buf[64];
    for (const Case& c : cases) {
        FormatDescription(c.flags, c.word, buf);
        EXPECT_STREQ(buf, c.expected) << std::hex << c.word;
    }
}

TEST_F(NumFmtTest, CurrencyPieceWithoutACurrencyIsTheCommaLayout) {
    char buf[kNumTextMax + 1];
    const struct {
        int currency;
        const char* expected;
    } cases[] = {{-1, "(1,234.50)"}, {0, "($1,234.50)"}, {14, "(1,234.50DM)"}};
    // Currency -1 leaves the symbol out, 0 takes the default currency's and 14 puts its symbol
    // after the number but inside the parentheses.
    for (const auto& c : cases) {
        ValPushLongDouble(-1234.5L);
        EXPECT_EQ(NumFmtCurrency(20, 2, buf, c.currency), static_cast<int>(std::strlen(c.expected)));
        EXPECT_STREQ(buf, c.expected) << c.currency;
    }
    EXPECT_EQ(ValDepth(), 0);
}

// A caller whose characters are wider than its unit: every character is 12
// units wide, "W" 20, the average (the unit) 10.
int WideMeasure(const char* text, int n) {
    int w = 0;
    for (int i = 0; i < n; ++i) w += text[i] == 'W' ? 20 : 12;
    return w;
}
// Returns how many leading characters fit in the width, found by measuring one character more each
// time. With "WWabc" and 20 units the first "W" fits, two would need 40, and the result is 1.
int WideFit(const char* text, int width) {
    int n = 0;
    while (text[n] && WideMeasure(text, n + 1) <= width) ++n;
    return n;
}

TEST_F(NumFmtTest, ScientificFallbackFitsWithTheCallersMetrics) {
    // In 9 units of 10, "1.0E+15" (84) plus the margin does not fit, so
    // General falls back one more decimal, to "1E+15".
    NumTextMetrics wide{10, WideMeasure, WideFit};
    char buf[kNumTextMax + 1];
    // Starts at a value that no offset has, so a call that fails to set it is noticed.
    int x = -1;
    ValPushLongDouble(1e15L);
    NumberFormatText(&x, 9, buf, false, 0, kFmtGeneral, &wide);
    EXPECT_STREQ(buf, "1E+15");
    // The column is 9 * 10 = 90 units; the margin of one unit width and five characters of 12
    // leave an offset of 20.
    EXPECT_EQ(x, 90 - 10 - 60);
}

TEST_F(NumFmtTest, ContinuedLabelStartsByCharacterWidths) {
    // Two average widths (20 units) into "WWabc" cover only one "W".
    NumTextMetrics wide{10, WideMeasure, WideFit};
    char buf[kNumTextMax + 1];
    NumDisplayRequest r;
    r.metrics = &wide;
    r.buffer = buf;
    r.cellWidth = 9;
    r.labelWidth = 9;
    r.continuation = 2;
    r.word = 0x71;
    ValPushCellLabel("'WWabc");
    ValueToDisplayText(&r);
    EXPECT_STREQ(buf, "Wabc");
    // The second request differs in having no metrics, so the continuation of 2 skips two
    // characters instead of 20 units.
    NumDisplayRequest plain;
    plain.buffer = buf;
    plain.cellWidth = 9;
    plain.labelWidth = 9;
    plain.continuation = 2;
    ValPushCellLabel("'WWabc");
    ValueToDisplayText(&plain);
    EXPECT_STREQ(buf, "abc") << "without metrics a width is a character";
}

TEST_F(NumFmtTest, LongResourceTextsInDatesAndTimes) {
    // Month names and time patterns come from a resource file; long ones are
    // written whole, within the text limit.
    std::string month(200, 'M');
    std::string suffix(300, 'x');
    // These entries last for this test only, as SetUp assigns the whole table again.
    TestTexts()[1803] = month;
    TestTexts()[1806] = "::" + suffix;
    // The widths are well above the text lengths, 203, 305 and 206 characters, so that the column
    // fit does not replace the texts with asterisks.
    EXPECT_EQ(Fmt(34334, 0x73, 300), "31-" + month);
    EXPECT_EQ(Fmt(0.25L, 0x78, 400), "06:00" + suffix);
    std::string shown = Fmt(34334, 0x72, 600);
    EXPECT_EQ(shown, "31-" + month + "-93");
}

}  // namespace
