// What a cell shows for a typed value in each number format, on the running
// program with its own country settings: the text the sheet paints, worked
// out here digit by digit.
#include <string>

#include "app/tests/values_fixture.h"
#include "display/paint/celltext.h"
#include "model/attrs/fmtcmds.h"

namespace {

using namespace values;

// Holds one row of a table that is typed, formatted and read back as display text. CheckShown
// gives each row its own cell in column A, enters and formats all of them, recalculates once, and
// only then compares the texts. The currency test follows the same path by hand in column B,
// because it sets a currency and decimals instead of a format code. The expected texts depend on
// the country settings the program starts with.
struct Shown {
    const char* typed;
    // For fixed, scientific, percent and comma codes the low hex digit is the number of decimals:
    // 0x42 shows 4,567.50 and 0x40 shows none. From 0x70 up the low digit chooses a format
    // instead.
    uint8_t format;   // code with its decimals
    bool parens;      // parentheses around every number
    // Used only when the text is read; the column itself is not resized.
    int width;        // column width in characters
    const char* text;
};

class ValuesScreen : public ValuesTest {
protected:
    // Gives the cell a format as the range format commands do, one
    // command for the code and one for the parentheses.
    static void Format(const char* cell, uint8_t code, bool parens) {
        // Each command works on a range, so the single cell is given as both corners.
        CellAddr a = testsupport::CellAt(cell);
        PendingFormatSet(code);
        ASSERT_EQ(RangeApplyPendingFormat(RangeMake(a, a)), kErrOk) << cell;
        if (!parens) return;
        // The second command must leave the code from the first in place: -5 with 0x02 and
        // parentheses has to show (-5.00), with its two decimals.
        PendingParensSet(true);
        ASSERT_EQ(RangeApplyPendingFormat(RangeMake(a, a)), kErrOk) << cell;
    }
    static std::string ShownText(const char* cell, int width) {
        CellText t;
        // No text and an empty text both come back as "", which is what the hidden format expects.
        if (!CellTextGet(testsupport::CellAt(cell), width, 0, &t)) return "";
        return std::string(t.text, static_cast<size_t>(t.length));
    }
    template <size_t N>
    void CheckShown(const Shown (&cases)[N]) {
        for (size_t i = 0; i < N; ++i) {
            std::string cell = "A" + std::to_string(i + 1);
            Put(cell.c_str(), cases[i].typed);
            Format(cell.c_str(), cases[i].format, cases[i].parens);
        }
        // Rows such as +1/3 are formulas, so they are recalculated before any text is read.
        RecalcIfNeeded(true);
        for (size_t i = 0; i < N; ++i) {
            std::string cell = "A" + std::to_string(i + 1);
            EXPECT_EQ(ShownText(cell.c_str(), cases[i].width), cases[i].text)
                << cases[i].typed << " in format 0x" << std::hex << int(cases[i].format) << " width " << std::dec
                << cases[i].width;
        }
    }
};

// Halves go away from zero, so -0.005 shows -0.01 and -12.5 percent shows -13%, but a value that
// rounds to zero loses its minus. Rounding can carry into a new digit: 9.996 becomes 1.00E+01.
// 1E20 with two decimals needs 24 characters, so a width of 12 fills with asterisks. The 0x70
// format draws one sign per whole unit, dropping the fraction.
TEST_P(ValuesScreen, FixedCommaPercentAndScientific) {
    const Shown cases[] = {
        {"1234.567", 0x02, false, 12, "1234.57"},
        {"-0.005", 0x02, false, 12, "-0.01"},
        {"0.4", 0x00, false, 12, "0"},
        {"-0.4", 0x00, false, 12, "0"},
        {"2.5", 0x00, false, 12, "3"},
        {"+1/3", 0x03, false, 12, "0.333"},
        {"4567.5", 0x42, false, 12, "4,567.50"},
        {"-4567.5", 0x42, false, 12, "-4,567.50"},  // the country's minus style,
        {"1234567", 0x40, false, 12, "1,234,567"},
        {"999.999", 0x42, false, 12, "1,000.00"},
        {"0.05", 0x31, false, 12, "5.0%"},
        {"-0.125", 0x30, false, 12, "-13%"},
        {"1234.5", 0x12, false, 12, "1.23E+03"},
        {"-0.000123456", 0x12, false, 12, "-1.23E-04"},
        {"9.996", 0x12, false, 12, "1.00E+01"},
        {"0", 0x12, false, 12, "0.00E+00"},
        {"5", 0x00, true, 12, "(5)"},
        {"-5", 0x02, true, 12, "(-5.00)"},
        {"+1/0", 0x02, false, 12, "ERR"},
        {"@NA", 0x02, false, 12, "NA"},
        {"1234.5", 0x76, false, 12, ""},   // hidden
        {"1E20", 0x02, false, 12, "************"},
        {"3.7", 0x70, false, 9, "+++"},
        {"-2.2", 0x70, false, 9, "--"},
    };
    CheckShown(cases);
}

// The minus comes before a leading symbol, as in -$1,234.50. The yen and pound texts are split
// into two literals because a hex escape would otherwise take in the digits that follow it.
TEST_P(ValuesScreen, CurrenciesTakeTheirSymbolOnTheirSide) {
    struct Money {
        const char* typed;
        int currency;   // 0: the default currency
        int decimals;
        const char* text;
    } cases[] = {
        {"1234.5", 0, 2, "$1,234.50"},
        {"-1234.5", 0, 2, "-$1,234.50"},
        {"1234.5", 28, 2, "kr1,234.50"},      // Norwegian krone, before the number
        {"1234.5", 39, 2, "1,234.50kr"},      // Swedish krona, after it
        {"-1234.5", 39, 2, "-1,234.50kr"},
        {"1234567.891", 22, 0, "\x01\xBE" "1,234,568"},   // yen
        {"0.005", 6, 2, "\x01\x9C" "0.01"},               // pound, half away from zero
        {"999.996", 14, 2, "1,000.00DM"},
    };
    // Every typed value is a plain constant, so this test needs no recalculation before the texts
    // are read.
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string cell = "B" + std::to_string(i + 1);
        CellAddr a = testsupport::CellAt(cell.c_str());
        Put(cell.c_str(), cases[i].typed);
        PendingCurrencySet(cases[i].currency);
        // The decimals are set apart from the currency and round the number: yen with 0 turns
        // 1234567.891 into 1,234,568.
        PendingFormatDecimals(static_cast<uint32_t>(cases[i].decimals));
        ASSERT_EQ(RangeApplyPendingFormat(RangeMake(a, a)), kErrOk);
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string cell = "B" + std::to_string(i + 1);
        EXPECT_EQ(ShownText(cell.c_str(), 14), cases[i].text) << cases[i].typed << " in currency " << cases[i].currency;
    }
}

// A plain number leaves one place of the column free: at width 9, 12345678 fits and 123456789
// turns scientific. Decimals are cut to fit, so 2/3 shows 0.666667 and its negative one digit
// less. Scientific form also keeps a place for a sign, so 1E15 shows 1.0E+15 although 1.00E+15 has
// eight characters. A closing parenthesis may use the last place, as in (1234567). At width 5,
// 12345 fits in neither form and gives asterisks.
TEST_P(ValuesScreen, GeneralInNarrowColumns) {
    const Shown cases[] = {
        {"123", 0x71, false, 9, "123"},
        {"-1.5", 0x71, false, 9, "-1.5"},
        {"0.000456", 0x71, false, 9, "0.000456"},
        {"-0.000456", 0x71, false, 9, "-0.00046"},
        {"1E15", 0x71, false, 9, "1.0E+15"},
        {"123456789012", 0x71, false, 9, "1.2E+11"},
        {"1234567", 0x71, false, 9, "1234567"},
        {"+2/3", 0x71, false, 9, "0.666667"},
        {"+2/3", 0x71, false, 12, "0.666666667"},
        {"-2/3", 0x71, false, 9, "-0.66667"},
        {"0", 0x71, false, 9, "0"},
        {"123456789", 0x71, false, 9, "1.2E+08"},
        {"12345678", 0x71, false, 9, "12345678"},
        {"0.1234567", 0x71, false, 9, "0.123457"},
        {"-0.1234567", 0x71, false, 9, "-0.12346"},
        {"0.00001234", 0x71, false, 9, "0.000012"},
        {"0.000001234", 0x71, false, 9, "1.2E-06"},
        {"0.001234", 0x71, false, 7, "0.0012"},
        {"0.5", 0x71, false, 5, "0.5"},
        {"1E20", 0x71, false, 30, "100000000000000000000"},
        {"123.456", 0x71, false, 9, "123.456"},
        {"99999.99999", 0x71, false, 9, "100000"},
        {"9999999.5", 0x71, false, 9, "10000000"},
        {"-1234567.8", 0x71, false, 9, "-1234568"},
        {"-12345678", 0x71, false, 9, "-1.2E+07"},
        {"1234", 0x71, false, 5, "1234"},
        {"12345", 0x71, false, 5, "*****"},
        {"-123", 0x71, false, 5, "-123"},
        {"0.25", 0x71, false, 6, "0.25"},
        {"1.23456789", 0x71, false, 7, "1.2346"},
        {"1E15", 0x71, false, 7, "1E+15"},
        {"1E15", 0x71, false, 10, "1.00E+15"},
        {"+1/3", 0x71, false, 26, "0.333333333333333333"},
        {"123456789012345678901234", 0x71, false, 26, "123456789012345679000000"},  // 18 digits, the 19th rounding
        {"1.5", 0x71, true, 9, "(1.5)"},
        {"1234567", 0x71, true, 9, "(1234567)"},
    };
    CheckShown(cases);
}

// Date formats ignore the fraction of the serial and time formats use nothing else. A negative
// time wraps into the day, so -0.25 is three quarters of a day, 18:00:00. 0.99999999 is less than
// a millisecond short of midnight and must show 00:00, not 23:59. The longest texts have 11
// characters, which a width of 12 still holds.
TEST_P(ValuesScreen, DatesAndTimes) {
    const Shown cases[] = {
        {"@DATE(2001,12,31)", 0x72, false, 12, "31-Des-2001"},  // years from 2000 on in full,
        {"@DATE(2024,3,5)", 0x73, false, 12, "05-Mar"},
        {"@DATE(1999,1,9)", 0x74, false, 12, "Jan-99"},
        {"@DATE(2024,3,5)", 0x79, false, 12, "03/05/2024"},   // month first, as the settings say
        {"@DATE(1999,3,5)", 0x79, false, 12, "03/05/99"},
        {"@DATE(2024,3,5)", 0x7A, false, 12, "03/05"},
        {"@DATE(2024,3,5)+0.75", 0x72, false, 12, "05-Mar-2024"},
        {"0.5", 0x78, false, 12, "12:00 PM"},
        {"0", 0x78, false, 12, "12:00 AM"},
        {"+@TIME(13,47,12)", 0x77, false, 12, "01:47:12 PM"},
        {"+@TIME(13,47,12)", 0x7B, false, 12, "13:47:12"},
        {"0.99999999", 0x7C, false, 12, "00:00"},
        {"-0.25", 0x7B, false, 12, "18:00:00"},
        {"0.5", 0x72, false, 12, "************"},  // no date below serial 1,
    };
    CheckShown(cases);
}

// Bool() supplies false and true, so each table is shown once per number engine and must give
// identical text.
INSTANTIATE_TEST_SUITE_P(BothEngines, ValuesScreen, ::testing::Bool(), EngineName);

}  // namespace
