// Conversions between numbers, column letters and hexadecimal text, the
// position and heading lookups, and the information @functions, typed as a
// user types them.
#include "app/tests/values_fixture.h"

namespace {

using namespace values;

// Adds nothing to the fixture. It gives these tests a suite name of their own, which the TEST_P
// lines and the instantiation at the end must share.
class ValuesConvert : public ValuesTest {};

// The hexadecimal functions work on 32-bit two's complement, so FFFFFFFF is -1, 80000000 is
// -2147483648, and 2147483648 no longer fits and gives ERR. Fractions are cut towards zero before
// conversion: 255.9 gives FF and -0.5 gives 0. @COLLETTER goes both ways, by the type of its
// argument. Letters count in base 26 with no zero digit: AZ is 1*26+26 = 52, and IV is 9*26+22 =
// 256, the last column accepted.
TEST_P(ValuesConvert, HexadecimalTextAndColumnLetters) {
    const Case cases[] = {
        {"@HEXTONUM(\"FFFFFFFF\")", Num(-1)},        {"@HEXTONUM(\"ff\")", Num(255)},
        {"@HEXTONUM(\"7FFFFFFF\")", Num(2147483647)}, {"@HEXTONUM(\"80000000\")", Num(-2147483648.0L)},
        {"@HEXTONUM(\"123456789\")", kErr},          {"@HEXTONUM(\"1G\")", kErr},
        {"@HEXTONUM(\"0\")", Num(0)},                {"@HEXTONUM(12)", kErr},
        {"@NUMTOHEX(-1)", Text("FFFFFFFF")},         {"@NUMTOHEX(255.9)", Text("FF")},
        {"@NUMTOHEX(0)", Text("0")},                 {"@NUMTOHEX(-2147483648)", Text("80000000")},
        {"@NUMTOHEX(2147483647)", Text("7FFFFFFF")}, {"@NUMTOHEX(2147483648)", kErr},
        {"@NUMTOHEX(-0.5)", Text("0")},              {"@HEXTONUM(@NUMTOHEX(-123456))", Num(-123456)},
        {"@COLLETTER(256)", Text("IV")},             {"@COLLETTER(27)", Text("AA")},
        {"@COLLETTER(26)", Text("Z")},               {"@COLLETTER(52)", Text("AZ")},
        {"@COLLETTER(1.9)", Text("A")},              {"@COLLETTER(257)", kErr},
        {"@COLLETTER(0)", kErr},                     {"@COLLETTER(\"IV\")", Num(256)},
        {"@COLLETTER(\"iv\")", Num(256)},            {"@COLLETTER(\"z\")", Num(26)},
        {"@COLLETTER(\"IW\")", kErr},                {"@COLLETTER(\"A1\")", kErr},
        {"@COLLETTER(\"AAA\")", kErr},
    };
    CheckAll(cases);
}

// @CODE reads only the first character, and a lead byte with its letter counts as one, hence the
// length of 1. In these literals a hex escape runs on through any following hex digit; the r and
// the s after the escapes end them, while a letter from a to f would be swallowed.
TEST_P(ValuesConvert, NorwegianLettersKeepTheirCodes) {
    // The program's character set writes æ, ø and å (and their capitals)
    // as a lead byte 1 and the letter's Windows code; @CODE and @CHAR speak
    // the national codes the country driver gives, so ø is 248.
    const Case cases[] = {
        {"@CODE(\"\x01\x91rlig\")", Num(230)},        {"@CODE(\"\x01\x9B\")", Num(248)},
        {"@CODE(\"\x01\x8Fs\")", Num(197)},           {"@CHAR(229)", Text("\x01\x86")},
        {"@CHAR(216)", Text("\x01\x9D")},             {"@CODE(@CHAR(230))", Num(230)},
        {"@LENGTH(@CHAR(248))", Num(1)},              {"@EXACT(@CHAR(229),\"\x01\x86\")", Num(1)},
        {"@CODE(@CHAR(128))", Num(128)},              {"@CHAR(65536)", kErr},
    };
    CheckAll(cases);
}

// Positions count from 0, so 30, third in column A, is at 2. Type 0 wants an equal value. Type 1,
// also the default, takes the last value not above the one sought in an ascending range: 35 stops
// at 30. Type 2 takes the last value not below it in a descending range: 35 stops at 40, position
// 1. A value beyond the starting end gives ERR.
TEST_P(ValuesConvert, PositionOfAValueInARange) {
    // A1..A5 ascending 10..50, B1..B5 descending 50..10, C1..C3 fruit.
    for (int i = 1; i <= 5; ++i) {
        // Both columns hold the same five values in opposite order: i = 2 puts 20 in A2 and 40 in
        // B2.
        Put(("A" + std::to_string(i)).c_str(), std::to_string(10 * i).c_str());
        Put(("B" + std::to_string(i)).c_str(), std::to_string(60 - 10 * i).c_str());
    }
    Put("C1", "'apple");
    Put("C2", "'pear");
    Put("C3", "'plum");
    const Case cases[] = {
        {"@MATCH(30,A1..A5,0)", Num(2)},       {"@MATCH(35,A1..A5,0)", kErr},
        {"@MATCH(35,A1..A5,1)", Num(2)},       {"@MATCH(35,A1..A5)", Num(2)},
        {"@MATCH(50,A1..A5,1)", Num(4)},       {"@MATCH(60,A1..A5,1)", Num(4)},
        {"@MATCH(5,A1..A5,1)", kErr},          {"@MATCH(35,B1..B5,2)", Num(1)},
        {"@MATCH(5,B1..B5,2)", Num(4)},        {"@MATCH(60,B1..B5,2)", kErr},
        {"@MATCH(\"pear\",C1..C3,0)", Num(1)}, {"@MATCH(5,C1..C3,0)", kErr},
        {"@MATCH(30,A1..A5,3)", kErr},
    };
    CheckAll(cases);
}

TEST_P(ValuesConvert, LookupByHeadingsAndTheLargestCell) {
    // E1..G3: column headings q1, q2 across, row headings north, south down.
    Put("F1", "'q1");
    Put("G1", "'q2");
    Put("E2", "'north");
    Put("E3", "'south");
    // Each value spells its place, row digit first, so 22 can only come from south and q2, and a
    // swapped lookup would show.
    Put("F2", "11");
    Put("G2", "12");
    Put("F3", "21");
    Put("G3", "22");
    // The largest value, 9, stands in H2, H3 and I1, so the answer shows how ties fall: the first
    // cell met wins, in the order of the arguments. That is H2 when H1..H3 comes first and I1 when
    // I1..I1 does.
    Put("H1", "5");
    Put("H2", "9");
    Put("H3", "9");
    Put("I1", "9");
    const Case cases[] = {
        {"@CROSSLOOKUP(E1..G3,\"q2\",\"south\")", Num(22)},
        {"@CROSSLOOKUP(E1..G3,\"Q1\",\"NORTH\")", Num(11)},
        {"@CROSSLOOKUP(E1..G3,\"q3\",\"south\")", kErr},
        {"@CROSSLOOKUP(E1..G1,\"q2\",\"south\")", kErr},
        {"@CROSSLOOKUP(E1..G3,5,\"south\")", kErr},
        {"@MAXCELL(H1..H3)", Text("$A:$H$2")},
        {"@MAXCELL(H1..H3,I1..I1)", Text("$A:$H$2")},
        {"@MAXCELL(I1..I1,H1..H3)", Text("$A:$I$1")},
        {"@MINCELL(H1..H3,I1..I1)", Text("$A:$H$1")},
        {"@MAXCELL(C10..C12)", kNa},
    };
    CheckAll(cases);
}

// The attribute names and the type answers are Norwegian. A range answers for its top left cell,
// so C5..D9 gives row 5. The @CURCELL cases rely on the cell pointer still being in A1 after the
// two entries.
TEST_P(ValuesConvert, InformationAboutCellsAndTheProgram) {
    Put("C5", "'north");
    Put("D5", "12.5");
    const Case cases[] = {
        {"@CELL(\"kol\",C5)", Num(3)},              {"@CELL(\"rad\",C5..D9)", Num(5)},
        {"@CELL(\"adresse\",C5)", Text("$C$5")},    {"@CELL(\"koord\",D5)", Text("$A:$D$5")},
        {"@CELL(\"innhold\",D5)", Num(12.5L)},      {"@CELL(\"prefiks\",C5)", Text("'")},
        {"@CELL(\"prefiks\",D5)", Text("")},        {"@CELL(\"type\",C5)", Text("etikett")},
        {"@CELL(\"type\",Z99)", Text("tom")},       {"@CELL(\"type\",D5)", Text("tall")},
        {"@CELL(\"beskytt\",Z99)", Num(1)},         {"@CELL(\"ark\",D5)", Num(1)},
        {"@CELL(\"ingen slik\",D5)", kErr},         {"@CELL(5,D5)", kErr},
        {"@CURCELL(\"kol\")", Num(1)},              {"@CURCELL(\"rad\")", Num(1)},
        {"@INFO(\"beregning\")", kErr},             {"@INFO(\"sirkel\")", Num(0)},
        {"@INFO(\"antallfiler\")", Num(1)},         {"@INFO(\"ingen slik\")", kErr},
        {"@INFO(\"tallmotor\")", Text(GetParam() ? "Programvare" : "Prosessor")},
    };
    CheckAll(cases);
}

// Bool() runs every test above once with false and once with true; the tallmotor case expects
// Programvare for true and Prosessor for false.
INSTANTIATE_TEST_SUITE_P(BothEngines, ValuesConvert, ::testing::Bool(), EngineName);

}  // namespace
