// Text @functions over a small fixture: character counting of multi-byte
// text, the bounds of positions and counts, the 512-byte cut, and the
// number services reached through the text hook table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "calc/functions/tests/finance_engines.h"
#include "calc/functions/text_hooks.h"

namespace {

CellAddr At(int col, int row) { return AddrMake(static_cast<uint32_t>(col), static_cast<uint32_t>(row), 0); }

// Stand-ins for the model's number reader and formats: decimal text in and
// out, enough to see what the @functions do around them.
int ReadNumber(const char* text, int length) {
    // The text comes with a length, while strtold needs a terminator, hence the copy.
    std::string s(text, static_cast<size_t>(length));
    char* end = nullptr;
    long double v = strtold(s.c_str(), &end);
    // No number was found: nothing is pushed, and 0 tells the caller so. Pushing here would leave
    // a stray value on the stack.
    if (end == s.c_str()) return 0;
    ValPushLongDouble(v);
    // The result is the count of bytes used, leading blanks included, so the caller can judge the
    // rest. "  12.5  " gives 6, with only blanks left over; "12 kr" gives 2, and the word behind
    // it makes VALUE answer ERR.
    return static_cast<int>(end - s.c_str());
}
// Pops the value and prints it with the digits filling the star in the pattern. The patterns have
// no L modifier, so the value must be passed as double. The bound of 513 is 512 bytes of text and
// the terminator.
int Format(const char* pattern, int digits, char* buffer) {
    long double v = ValPopLongDouble();
    return std::snprintf(buffer, 513, pattern, digits, static_cast<double>(v));
}
int FormatFixed(int d, char* b) { return Format("%.*f", d, b); }
int FormatCurrency(int d, char* b) {
    long double v = ValPopLongDouble();
    return std::snprintf(b, 513, "kr %.*f", d, static_cast<double>(v));
}
int FormatScientific(int d, char* b) { return Format("%.*E", d, b); }
int FormatGeneral(int w, char* b) {
    long double v = ValPopLongDouble();
    int n = std::snprintf(b, 513, "%.15Lg", v);
    // 600 is longer than the 512-byte text limit, so it cannot pass for a length that fits.
    // 123456789 needs nine characters: at width 8 the STRING row expects 1.23E+08 instead, and at
    // width 4 it expects ERR.
    return n <= w ? n : 600;  // too wide: the caller falls back
}

// The ranges are named after their first cell, because the S and N rows depend on that cell alone.
// Column 3 is left unset to serve as the empty case.
class TextTest : public ::testing::Test {
protected:
    void SetUp() override {
        FakeCells::Get().Install();
        ASSERT_EQ(CalcEngineInit(false), kErrOk);
        g_fnTextHooks = FnTextHooks{ReadNumber, FormatFixed, FormatCurrency, FormatScientific, FormatGeneral};
        cells.SetNumber(At(0, 0), 5);
        // The leading ^ is an alignment prefix and not part of the text: LENGTH of this cell is 6.
        cells.SetLabel(At(0, 1), "^middle");
        cells.SetSpecial(At(0, 2), kSpecialErr);
        cells.SetSpecial(At(0, 3), kSpecialNa);
        cells.SetFormulaText(At(0, 4), "computed");
        numberFirst = cells.Node(At(0, 0), At(0, 1));
        // The second cell is the ERR one. The S and N rows still expect a plain answer, which
        // shows that it is not looked at.
        labelFirst = cells.Node(At(0, 1), At(0, 2));
        textFirst = cells.Node(At(0, 4), At(0, 4));
        emptyFirst = cells.Node(At(3, 0), At(3, 1));
    }
    void TearDown() override {
        // The table outlives the test object, so it is emptied here for whichever test runs next.
        g_fnTextHooks = FnTextHooks{};
        ValStackReset(0);
    }
    FakeCells& cells = FakeCells::Get();
    uint32_t numberFirst = 0, labelFirst = 0, textFirst = 0, emptyFirst = 0;
};

TEST_F(TextTest, FunctionsOfText) {
    // The pieces are joined at run time because a hex escape takes every hex digit that follows
    // it: "\x01A" would be the single byte 0x1A.
    const std::string twoByte = std::string("\x01") + "A" + "bc";  // one two-byte character, then b and c
    // Two copies make 600 bytes. REPEAT is expected to cut that to 512, whereas REPLACE with a
    // result of the same length must answer ERR.
    const std::string long300(300, 'x');
    // 300 bytes whose two-byte character, in the second copy, starts at byte 511
    const std::string straddling = std::string(211, 'y') + "\x01" "A" + std::string(87, 'y');
    // Positions count characters from 0, so MID from 1 for 3 gives "bcd" and FIND from 2 in "abcb"
    // gives 3. CODE of a two-byte character puts the first byte on top: 0x01 and 0x41 make 0x0141.
    // PROPER starts a new word after anything that is not a letter, hence "1St O'Neil". Centring
    // "ab" in 5 leaves three blanks, and the odd one goes to the left.
    const WantCase cases[] = {
        {"LENGTH counts characters", Code().Str(twoByte).Fn(70, 1).End(), WantNumber(3)},
        {"LENGTH of a label cell", Code().Cell(At(0, 1)).Fn(70, 1).End(), WantNumber(6)},
        {"LENGTH of a number", Code().Int(5).Fn(70, 1).End(), kWantErr},
        {"LENGTH of NA", Code().Cell(At(0, 3)).Fn(70, 1).End(), kWantNa},
        {"MID", Code().Str("abcdef").Int(1).Int(3).Fn(73, 3).End(), WantText("bcd")},
        {"MID from a two-byte character", Code().Str(twoByte).Int(0).Int(2).Fn(73, 3).End(), WantText("\x01" "Ab")},
        {"MID beyond the end", Code().Str("abc").Int(10).Int(2).Fn(73, 3).End(), WantText("")},
        {"MID with a negative count", Code().Str("abc").Int(0).Int(-1).Fn(73, 3).End(), kWantErr},
        {"MID with a negative start", Code().Str("abc").Int(-1).Int(1).Fn(73, 3).End(), kWantErr},
        {"CHAR 65", Code().Int(65).Fn(74, 1).End(), WantText("A")},
        {"CHAR 0", Code().Int(0).Fn(74, 1).End(), kWantErr},
        {"CODE", Code().Str("Ab").Fn(75, 1).End(), WantNumber(65)},
        {"CODE of a two-byte character", Code().Str(twoByte).Fn(75, 1).End(), WantNumber(0x0141)},
        {"CODE of an empty text", Code().Str("").Fn(75, 1).End(), kWantErr},
        {"FIND b from 2", Code().Str("b").Str("abcb").Int(2).Fn(76, 3).End(), WantNumber(3)},
        {"FIND B is case-sensitive", Code().Str("B").Str("abcb").Int(0).Fn(76, 3).End(), kWantErr},
        {"FIND counts characters", Code().Str("c").Str(twoByte).Int(0).Fn(76, 3).End(), WantNumber(2)},
        {"FIND from a negative start", Code().Str("b").Str("abc").Int(-1).Fn(76, 3).End(), kWantErr},
        {"REPEAT", Code().Str("ab").Int(3).Fn(101, 2).End(), WantText("ababab")},
        {"REPEAT cuts at 512 bytes", Code().Str(long300).Int(2).Fn(101, 2).End(), WantText(std::string(512, 'x'))},
        {"REPEAT cuts on a character boundary", Code().Str(straddling).Int(2).Fn(101, 2).End(),
         WantText(straddling + std::string(211, 'y'))},
        {"REPEAT negative", Code().Str("ab").Int(-1).Fn(101, 2).End(), kWantErr},
        {"UPPER", Code().Str("abC1").Fn(102, 1).End(), WantText("ABC1")},
        {"LOWER", Code().Str("AbC1").Fn(103, 1).End(), WantText("abc1")},
        {"REPLACE", Code().Str("abcdef").Int(1).Int(2).Str("XYZ").Fn(106, 4).End(), WantText("aXYZdef")},
        {"REPLACE past the end appends", Code().Str("abc").Int(5).Int(1).Str("d").Fn(106, 4).End(), WantText("abcd")},
        {"REPLACE too long", Code().Str(long300).Int(0).Int(0).Str(long300).Fn(106, 4).End(), kWantErr},
        {"REPLACE negative count", Code().Str("abc").Int(0).Int(-2).Str("d").Fn(106, 4).End(), kWantErr},
        {"PROPER", Code().Str("hello WORLD").Fn(107, 1).End(), WantText("Hello World")},
        {"PROPER after digits", Code().Str("1st o'neil").Fn(107, 1).End(), WantText("1St O'Neil")},
        {"TRIM", Code().Str("  a   b  ").Fn(109, 1).End(), WantText("a b")},
        {"CLEAN removes control characters", Code().Str(std::string("a\x01\x05" "b")).Fn(110, 1).End(),
         WantText("ab")},
        {"CLEAN keeps letters", Code().Str("abc").Fn(110, 1).End(), WantText("abc")},
        {"S of a number cell", Code().Range(numberFirst).Fn(111, 1).End(), WantText("")},
        {"S of a label cell", Code().Range(labelFirst).Fn(111, 1).End(), WantText("middle")},
        {"S of a formula's text", Code().Range(textFirst).Fn(111, 1).End(), WantText("computed")},
        {"S of an empty cell", Code().Range(emptyFirst).Fn(111, 1).End(), WantText("")},
        {"S of a value", Code().Str("x").Fn(111, 1).End(), kWantErr},
        {"N of a label cell", Code().Range(labelFirst).Fn(112, 1).End(), WantNumber(0)},
        {"N of a number cell", Code().Range(numberFirst).Fn(112, 1).End(), WantNumber(5)},
        {"EXACT same", Code().Str("Ab").Str("Ab").Fn(113, 2).End(), WantNumber(1)},
        {"EXACT differs in case", Code().Str("Ab").Str("ab").Fn(113, 2).End(), WantNumber(0)},
        {"EQUAL numbers", Code().Int(2).Int(2).Fn(130, 2).End(), WantNumber(1)},
        {"EQUAL number and text", Code().Int(0).Str("a").Fn(130, 2).End(), WantNumber(0)},
        {"PADTEXT centred", Code().Str("ab").Int(5).Int(1).Ext(287, 3).End(), WantText("  ab ")},
        {"PADTEXT on the right", Code().Str("ab").Int(4).Ext(287, 2).End(), WantText("ab  ")},
        {"PADTEXT on the left", Code().Str("ab").Int(4).Int(2).Ext(287, 3).End(), WantText("  ab")},
        {"PADTEXT narrower than the text", Code().Str("abcdef").Int(3).Ext(287, 2).End(), WantText("abcdef")},
        {"PADTEXT width 513", Code().Str("ab").Int(513).Ext(287, 2).End(), kWantErr},
        {"PADTEXT alignment 3", Code().Str("ab").Int(5).Int(3).Ext(287, 3).End(), kWantErr},
    };
    RunWantCases(cases, std::size(cases));
}

TEST_F(TextTest, NumbersAndTheirText) {
    // The second argument of STRING selects both the format and its size: 2 is fixed with two
    // decimals, 1001 currency with one, -3 scientific with three significant digits, and 10006
    // general with width 6. The values 117 and 999 lie between these groups and must give ERR.
    const WantCase cases[] = {
        {"VALUE of text", Code().Str("  12.5  ").Fn(71, 1).End(), WantNumber(12.5L)},
        {"VALUE of blanks", Code().Str("   ").Fn(71, 1).End(), WantNumber(0)},
        {"VALUE with a trailing word", Code().Str("12 kr").Fn(71, 1).End(), kWantErr},
        {"VALUE of no number", Code().Str("abc").Fn(71, 1).End(), kWantErr},
        {"VALUE of a number", Code().Int(7).Fn(71, 1).End(), WantNumber(7)},
        {"VALUE of NA", Code().Cell(At(0, 3)).Fn(71, 1).End(), kWantNa},
        {"STRING fixed", Code().Num(3.14159L).Int(2).Fn(72, 2).End(), WantText("3.14")},
        {"STRING currency", Code().Num(2.5L).Int(1001).Fn(72, 2).End(), WantText("kr 2.5")},
        {"STRING scientific", Code().Int(1500).Int(-3).Fn(72, 2).End(), WantText("1.50E+03")},
        {"STRING general that fits", Code().Int(1500).Int(10006).Fn(72, 2).End(), WantText("1500")},
        {"STRING general falls back to scientific", Code().Num(123456789.0L).Int(10008).Fn(72, 2).End(),
         WantText("1.23E+08")},
        {"STRING general too narrow", Code().Num(123456789.0L).Int(10004).Fn(72, 2).End(), kWantErr},
        {"STRING 117", Code().Int(5).Int(117).Fn(72, 2).End(), kWantErr},
        {"STRING 999", Code().Int(5).Int(999).Fn(72, 2).End(), kWantErr},
    };
    RunWantCases(cases, std::size(cases));
}

TEST_F(TextTest, WithoutTheNumberServicesTheirFunctionsAnswerErr) {
    // Undoes what SetUp installed. Both codes below would succeed with the services present, so an
    // ERR can only come from their absence.
    g_fnTextHooks = FnTextHooks{};
    const WantCase cases[] = {
        {"VALUE", Code().Str("12").Fn(71, 1).End(), kWantErr},
        {"STRING", Code().Int(5).Int(2).Fn(72, 2).End(), kWantErr},
    };
    RunWantCases(cases, std::size(cases));
}

}  // namespace
