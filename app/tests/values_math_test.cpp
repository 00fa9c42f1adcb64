// Rounding, arithmetic errors, logic and the lookup @functions, typed as a
// user types them.
#include <cmath>

#include "app/tests/values_fixture.h"

namespace {

using namespace values;

// Runs tables of formulas through the fixture's CheckAll, which types each one into the same spare
// cell, recalculates and compares the value. The rounding and arithmetic tests use constants only,
// while the logic and lookup tests first type the cells their formulas refer to. Those cells must
// be in place before CheckAll, and must stay clear of the spare cell IV8000.
class ValuesMath : public ValuesTest {};

// Decimal fractions that binary cannot hold exactly must still round as written: 1.005 to two
// places is 1.01. @ROUNDUP and @ROUNDDOWN go towards plus and minus infinity, so -2.1 gives -2 and
// -3; a third argument of 1 makes them go away from and towards zero instead, giving -3 and -2.
// Places run from -100 to 100, and 101 is ERR even when the number is 0.
TEST_P(ValuesMath, RoundingTakesHalvesAwayFromZero) {
    const Case cases[] = {
        {"@ROUND(2.5,0)", Num(3)},          {"@ROUND(-2.5,0)", Num(-3)},        {"@ROUND(0.125,2)", Num(0.13L)},
        {"@ROUND(1.005,2)", Num(1.01L)},    {"@ROUND(-1.005,2)", Num(-1.01L)},  {"@ROUND(1250,-2)", Num(1300)},
        {"@ROUND(-1250,-2)", Num(-1300)},   {"@ROUND(1234.5678,-2)", Num(1200)}, {"@ROUND(0.5,0)", Num(1)},
        {"@ROUND(1E99,2)", Num(1e99L)},   {"@ROUND(5,101)", kErr},             {"@ROUND(5,-101)", kErr},
        {"@ROUND(5,100)", Num(5)},          {"@ROUND(2.675,2)", Num(2.68L)},     {"@ROUND(@NA,2)", kNa},
        {"@INT(-2.5)", Num(-2)},            {"@INT(0.1*3*10)", Num(3)},
        {"@TRUNC(-2.7)", Num(-2)},          {"@TRUNC(2.789,2)", Num(2.78L)},     {"@TRUNC(-2.789,1)", Num(-2.7L)},
        {"@ROUNDUP(-2.1)", Num(-2)},        {"@ROUNDUP(-2.1,0,1)", Num(-3)},     {"@ROUNDUP(2.01,1)", Num(2.1L)},
        {"@ROUNDDOWN(-2.1)", Num(-3)},      {"@ROUNDDOWN(-2.1,0,1)", Num(-2)},   {"@ROUNDUP(2.1,0,2)", kErr},
        {"@ROUNDUP(0.3*3,1)", Num(0.9L)},   {"@MROUND(7,3)", Num(6)},            {"@MROUND(-7,3)", Num(-6)},
        {"@MROUND(7.5,3)", Num(9)},         {"@MROUND(7,3,1)", Num(9)},          {"@MROUND(7,0)", Num(7)},
        {"@MROUND(7,3,2)", kErr},           {"@EVEN(2.1)", Num(4)},              {"@EVEN(-2.1)", Num(-4)},
        {"@EVEN(0)", Num(0)},               {"@ODD(0)", Num(1)},                 {"@ODD(2)", Num(3)},
        {"@ODD(-2.5)", Num(-3)},            {"@QUOTIENT(-7,2)", Num(-3)},        {"@QUOTIENT(7,0)", kErr},
        {"@SIGN(-0.001)", Num(-1)},         {"@ROUNDUP(0,101)", kErr},           {"@TRUNC(0,-101)", kErr},
        {"@ROUNDDOWN(0,100)", Num(0)},
    };
    CheckAll(cases);
}

// @MOD takes the sign of the dividend and @MODULO that of the divisor, so -7 by 3 gives -1 and 2.
// A negative base needs a whole exponent. The extended type ends near 1.19E4932: 1754! is about
// 10^4930.3 and fits, while 1755!, 10^5000 and @EXP(12000) overflow to ERR. @ATAN2 takes x first,
// which is why (-1,0) gives pi.
TEST_P(ValuesMath, ArithmeticErrorsBecomeErr) {
    const Case cases[] = {
        {"1/0", kErr},          {"0/0", kErr},             {"@SQRT(-1)", kErr},          {"@LN(0)", kErr},
        {"@LOG(-5)", kErr},     {"(-8)^(1/3)", kErr},      {"0^0", kErr},                {"(-2)^3", Num(-8)},
        {"(-2)^2", Num(4)},     {"10^-3", Num(0.001L)},    {"2^0.5", Num(std::sqrt(2.0L))}, {"+10^5000", kErr},
        {"@EXP(12000)", kErr},  {"@MOD(-7,3)", Num(-1)},   {"@MOD(7,-3)", Num(1)},       {"@MODULO(-7,3)", Num(2)},
        {"@MOD(7,0)", kErr},    {"@MOD(6.3,2.1)", Num(0)}, {"@ASIN(2)", kErr},           {"@ATAN2(0,0)", kErr},
        {"@ATAN2(1,1)", Num(std::atan(1.0L))},             {"@ATAN2(-1,0)", Num(std::acos(-1.0L))},
        {"@SIN(@PI/6)", Num(0.5L)},                        {"@COS(1E11)", kErr},
        {"@FACT(8)", Num(40320)}, {"@FACT(20)", Num(2432902008176640000.0L, 1e-15L)},
        {"@FACT(-1)", kErr},    {"@LOG(@FACT(1754))", Num(4930.296503262575L, 1e-9L)},    {"@FACT(1755)", kErr},     {"@COMBIN(10,3)", Num(120)},  {"@COMBIN(3,10)", kErr},
        {"@PERMUT(10,3)", Num(720)}, {"@GAMMA(5)", Num(24, 1e-9L)}, {"@GAMMA(-2)", kErr},
        {"@GAMMA(-2.5)", Num(-8 * std::sqrt(std::acos(-1.0L)) / 15, 1e-8L)},
    };
    CheckAll(cases);
}

// @IF lets an error through from its condition but not from the branch it passes over, so
// @IF(1,2,1/0) is 2. Text and labels count as false or 0. The never typed C9 is both a number and
// empty. @CHOOSE counts from 0 and drops the fraction of its index: 1.9 picks item 1, which is 20,
// and 3 is past the end of a list of three.
TEST_P(ValuesMath, LogicAndErrorsPropagate) {
    // NA and ERR sit in separate cells so that +A1+A2 shows ERR winning, while +A1+1 shows NA
    // passing on alone.
    Put("A1", "@NA");
    Put("A2", "@ERR");
    Put("A3", "'label");
    Put("B1", "1");
    Put("B2", "2");
    const Case cases[] = {
        {"@IF(1,2,1/0)", Num(2)},        {"@IF(0,1/0,3)", Num(3)},          {"@IF(@ERR,1,2)", kErr},
        {"@IF(@NA,1,2)", kNa},           {"@IF(\"yes\",1,2)", Num(2)},      {"@IF(A3,1,2)", Num(2)},
        {"@IF(C9,1,2)", Num(2)},         {"+A1+A2", kErr},                   {"+A1+1", kNa},
        {"+A2*0", kErr},                  {"+A3+1", Num(1)},                  {"+C9+1", Num(1)},
        {"@ISNA(A1)", Num(1)},           {"@ISERR(A1)", Num(0)},            {"@ISERR(A2)", Num(1)},
        {"@ISNA(A1..A2)", Num(0)},       {"@ISNUMBER(C9)", Num(1)},         {"@ISNUMBER(A3)", Num(0)},
        {"@ISSTRING(A3)", Num(1)},       {"@ISEMPTY(C9)", Num(1)},          {"@ISEMPTY(A2)", Num(0)},
        {"@ISERR(1/0)", Num(1)},         {"1#AND#0", Num(0)},               {"1#OR#0", Num(1)},
        {"#NOT#0", Num(1)},              {"#NOT#A1", kNa},                  {"+A3=0", Num(1)},
        {"+\"abc\"=\"abc\"", Num(1)},    {"+\"abc\"<\"abd\"", Num(1)},       {"+B1<B2#AND#B2<3", Num(1)},
        {"@CHOOSE(1,10,20,30)", Num(20)}, {"@CHOOSE(1.9,10,20,30)", Num(20)}, {"@CHOOSE(3,10,20,30)", kErr},
        {"@CHOOSE(-1,10,20)", kErr},     {"+B1..B2", kErr},                 {"@EQUAL(\"abc\",\"abc\")", Num(1)},
    };
    CheckAll(cases);
}

// A numeric key finds the last row whose key is not above it: 25 stops at 20, 40 at 30, and 5 lies
// below the first key, so it is ERR. A text key must match exactly. Offsets count from 0, and
// offset 0 with a text key answers the position, so "thirty" gives 2. @INDEX takes the column
// before the row: (2,1) is C2, 200.
TEST_P(ValuesMath, LookupsFindTheRowOrColumn) {
    // A vertical table at A1..C3 (keys 10, 20, 30) and a horizontal one at
    // E1..G2 (keys apple, pear, plum).
    const char* table[][3] = {{"10", "'ten", "100"}, {"20", "'twenty", "200"}, {"30", "'thirty", "300"}};
    const char* cols[] = {"A", "B", "C"};
    // The row index becomes the sheet row plus one, so table[1][2] lands in C2.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) Put((std::string(cols[c]) + std::to_string(r + 1)).c_str(), table[r][c]);
    // The numbers under the names run from 1 so that a position and a value cannot be confused:
    // "plum" is at position 2 but has 3 below it.
    const char* fruit[][3] = {{"'apple", "'pear", "'plum"}, {"1", "2", "3"}};
    const char* hcols[] = {"E", "F", "G"};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) Put((std::string(hcols[c]) + std::to_string(r + 1)).c_str(), fruit[r][c]);
    const Case cases[] = {
        {"@VLOOKUP(25,A1..C3,2)", Num(200)},    {"@VLOOKUP(20,A1..C3,1)", Text("twenty")},
        {"@VLOOKUP(5,A1..C3,1)", kErr},         {"@VLOOKUP(40,A1..C3,2)", Num(300)},
        {"@VLOOKUP(20,A1..C3,3)", kErr},        {"@VLOOKUP(20,A1..C3,-1)", kErr},
        {"@VLOOKUP(\"thirty\",B1..C3,0)", Num(2)}, {"@VLOOKUP(\"thirty\",B1..C3,1)", Num(300)},
        {"@VLOOKUP(\"none\",B1..C3,1)", kErr},  {"@HLOOKUP(\"pear\",E1..G2,1)", Num(2)},
        {"@HLOOKUP(\"plum\",E1..G2,0)", Num(2)},
        {"@VLOOKUP(@NA,A1..C3,1)", kNa},        {"@INDEX(A1..C3,2,1)", Num(200)},
        {"@INDEX(A1..C3,3,0)", kErr},           {"@INDEX(A1..C3,0,3)", kErr},
        {"@COLS(A1..C3)", Num(3)},              {"@ROWS(A1..C3)", Num(3)},
        {"@SHEETS(A1..C3)", Num(1)},            {"@ADDRESS(1,1,3,5)", Text("$A:$C$5")},
        {"@ADDRESS(8,1,3,5)", Text("A:C5")},    {"@ADDRESS(1,1,257,5)", kErr},
        {"@ISRANGE(5)", Num(0)},                {"@ISRANGE(A1..B2)", Num(1)},
        {"@SUM(@INDIRECT(\"A1..A2\"))", Num(30)}, {"@INDIRECT(\"C2\")", Num(200)},
        {"@INDIRECT(\"no such\")", kErr},
    };
    CheckAll(cases);
}

INSTANTIATE_TEST_SUITE_P(BothEngines, ValuesMath, ::testing::Bool(), EngineName);

}  // namespace
