// Text @functions on Norwegian text and other two-byte characters, typed as
// a user types them: a letter of the Windows set outside ASCII, such as Æ, Ø
// and Å, is the two-byte character 0x01 followed by its Windows code.
#include <string>

#include "app/tests/values_fixture.h"

namespace {

using namespace values;

// Checks that text functions treat a two-byte character as one unit when changing case, measuring,
// slicing and searching, and pins down where bytes count instead. Each test is a table of typed
// formulas and expected answers passed to CheckAll, run once per engine; no cells are filled
// first. The byte after 0x01 is not the number @CODE reports: the pair 0x01 0x92 answers 198.
class ValuesText : public ValuesTest {};

TEST_P(ValuesText, NorwegianLettersChangeCase) {
    // Some literals are split in two because a hex escape swallows every hex digit that follows:
    // "\x86b" would be read as one escape, while "\x8Fs" needs no split. The last case starts at
    // offset 2, counted from zero, so it skips B and l and takes three characters in five bytes.
    const Case cases[] = {
        {"@UPPER(\"bl\x01\x86" "b\x01\x91r og \x01\x9Bl\")", Text("BL\x01\x8F" "B\x01\x92R OG \x01\x9DL")},
        {"@LOWER(\"BL\x01\x8F" "B\x01\x92R OG \x01\x9DL\")", Text("bl\x01\x86" "b\x01\x91r og \x01\x9Bl")},
        {"@PROPER(\"\x01\x91rlig \x01\x9BL \x01\x86S\")", Text("\x01\x92rlig \x01\x9Dl \x01\x8Fs")},
        {"@PROPER(\"hello WORLD\")", Text("Hello World")},
        {"@PROPER(\"o'neil-smith\")", Text("O'Neil-Smith")},
        {"@LENGTH(\"\x01\x92\x01\x9D\x01\x8F\")", Num(3)},
        {"@LENGTH(\"\x01\x41" "bc\")", Num(3)},
        {"@LENGTH(\"\")", Num(0)},
        {"@EXACT(\"\x01\x8F\",\"\x01\x86\")", Num(0)},
        {"@EXACT(\"\x01\x8Fs\",\"\x01\x8Fs\")", Num(1)},
        {"@LEFT(\"\x01\x8Fsane\",2)", Text("\x01\x8Fs")},
        {"@RIGHT(\"Troms\x01\x9B\",2)", Text("s\x01\x9B")},
        {"@MID(\"Bl\x01\x86" "b\x01\x91r\",2,3)", Text("\x01\x86" "b\x01\x91")},
    };
    CheckAll(cases);
}

// Offsets start at zero and step by character: in the @FIND case for c, the answer is 2 though the
// letter lies at byte 3. A start past the end gives empty text, a negative start or count gives
// ERR, and a count that is too large is cut to the text. An NA in the text argument still wins
// over an ERR count.
TEST_P(ValuesText, PositionsCountCharactersNotBytes) {
    const Case cases[] = {
        {"@MID(\"\x01\x41" "bcd\",1,2)", Text("bc")},
        {"@LEFT(\"\x01\x41" "bcd\",1)", Text("\x01\x41")},
        {"@RIGHT(\"ab\x01\x41\",1)", Text("\x01\x41")},
        {"@FIND(\"c\",\"\x01\x41" "bc\",0)", Num(2)},
        {"@MID(\"abc\",5,2)", Text("")},
        {"@MID(\"abc\",-1,2)", kErr},
        {"@MID(\"abc\",0,-1)", kErr},
        {"@LEFT(\"abc\",9)", Text("abc")},
        {"@RIGHT(\"abc\",9)", Text("abc")},
        {"@LEFT(\"abc\",-1)", kErr},
        {"@LEFT(\"abc\",@NA)", Text("abc")},  // an ERR or NA count takes the whole text
        {"@RIGHT(\"abc\",1/0)", Text("abc")},
        {"@LEFT(@NA,1/0)", kNa},
        {"@FIND(\"b\",\"abcb\",2)", Num(3)},
        {"@FIND(\"B\",\"abcb\",0)", kErr},
        {"@FIND(\"b\",\"abcb\",-1)", kErr},
        {"@FIND(\"\x01\x9B\",\"Troms\x01\x9B\",0)", Num(5)},
        {"@REPLACE(\"abcdef\",1,2,\"\x01\x92\x01\x9D\x01\x8F\")", Text("a\x01\x92\x01\x9D\x01\x8F" "def")},
        {"@REPLACE(\"abc\",3,0,\"d\")", Text("abcd")},
        {"@REPLACE(\"abc\",-1,0,\"d\")", kErr},
    };
    CheckAll(cases);
}

TEST_P(ValuesText, BuildingAndCleaningText) {
    // The two length limits behave differently. @REPEAT shortens silently, so 300 two-byte letters
    // (600 bytes) become 256, whereas a join that is too long gives ERR: 300 + 211 passes and 300
    // + 212 does not. When centring leaves an odd number of spaces, the extra one goes on the
    // left, so "ab" in width 5 gets two before and one after.
    const Case cases[] = {
        {"@REPEAT(\"ab\",3)", Text("ababab")},
        {"@REPEAT(\"ab\",0)", Text("")},
        {"@REPEAT(\"ab\",-1)", kErr},
        {"@LENGTH(@REPEAT(\"\x01\x92\",300))", Num(256)},   // cut at 512 bytes, between characters
        {"@LENGTH(@REPEAT(\"x\",300)&@REPEAT(\"y\",211))", Num(511)},
        {"+@REPEAT(\"x\",300)&@REPEAT(\"y\",212)", kErr},      // a joined text holds 511 bytes at most
        {"@TRIM(\"  a   b  \")", Text("a b")},
        {"@TRIM(\"   \")", Text("")},
        {"@PADTEXT(\"ab\",5,1)", Text("  ab ")},
        {"@PADTEXT(\"ab\",5)", Text("ab   ")},
        {"@PADTEXT(\"ab\",5,2)", Text("   ab")},
        {"@PADTEXT(\"abcdef\",5)", Text("abcdef")},
        {"@PADTEXT(\"ab\",513)", kErr},
        {"@PADTEXT(\"ab\",5,3)", kErr},
        {"@CHAR(65)", Text("A")},
        {"@CHAR(0)", kErr},
        {"@CODE(\"A\")", Num(65)},
        {"@CODE(\"\")", kErr},
        {"@CODE(\"\x01\x92\")", Num(198)},
        {"@CHAR(198)", Text("\x01\x92")},
        {"@PADTEXT(\"\x01\x92\",4)", Text("\x01\x92  ")},  // the width counts bytes
        {"+\"bl\x01\x86\"&\"b\x01\x91r\"", Text("bl\x01\x86" "b\x01\x91r")},
        {"+\"a\"&5", kErr},
        {"@UPPER(5)", kErr},
        {"@LENGTH(@NA)", kNa},
    };
    CheckAll(cases);
}

TEST_P(ValuesText, NumbersReadFromTextAndWrittenAsText) {
    // The halves 0.125, 2.5 and -1234.5 can be held exactly in binary, so they show that ties
    // round away from zero; rounding to even would give 0.12, 2 and -1234. A negative decimals
    // argument switches to scientific notation, where -3 shows three significant digits.
    const Case cases[] = {
        {"@VALUE(\" 12.5 \")", Num(12.5L)},
        {"@VALUE(\"\")", Num(0)},
        {"@VALUE(\"12x\")", kErr},
        {"@VALUE(5)", Num(5)},
        {"@VALUE(\"-1e3\")", Num(-1000)},
        {"@STRING(1234.567,2)", Text("1234.57")},
        {"@STRING(-1234.5,0)", Text("-1235")},
        {"@STRING(0.125,2)", Text("0.13")},
        {"@STRING(2.5,0)", Text("3")},
        {"@STRING(0,3)", Text("0.000")},
        {"@STRING(1234.5,-3)", Text("1.23E+03")},
        {"@STRING(1234.5,117)", kErr},
        {"@STRING(1234.5,999)", kErr},
        {"@STRING(@NA,2)", kNa},
    };
    CheckAll(cases);
}

INSTANTIATE_TEST_SUITE_P(BothEngines, ValuesText, ::testing::Bool(), EngineName);

}  // namespace
