// A bookkeeper's rounding and integer sums at their edges, typed one under
// the other: halves rounded away from zero either side of it, truncation,
// rounding up and down in both modes, to multiples, to even and odd,
// remainders of negative numbers with either sign, integer division, and
// division by zero; factorials, counts of choices that must come out exact
// to the last digit, and numbers at the ends of the range. The results are
// read in the default format and after the fixed format of Stil >
// Numerisk format. Then labels worked with the text @functions: numbers
// read from text and written as text, repeats cut at the longest text a
// cell can hold, replacements, and Norwegian letters. Last, formulas the
// program refuses (an argument too few or too many, a name it does not
// know) stay on the edit line with a message, over a cell whose value
// they leave alone.
#include <cmath>
#include <string>
#include <vector>

#include "app/tests/session21_steps.h"
#include "display/paint/cellattrs.h"
#include "frame/editline/editline.h"

namespace {

struct Rounding : FormulaSteps {
    static std::string Line() { return EditLineActive() ? EditLineRecord().text : ""; }
};

struct Case {
    const char* formula;
    long double value;   // NAN: ERR
};

TEST_F(Rounding, HalvesNegativesRemaindersAndExactCounts) {
    // n! and the binomial coefficient by exact integer arithmetic.
    unsigned long long fact20 = 1;
    for (unsigned long long k = 2; k <= 20; ++k) fact20 *= k;
    unsigned long long choose = 1;   // 60 over 30, kept exact step by step
    for (unsigned long long k = 1; k <= 30; ++k) choose = choose * (30 + k) / k;
    unsigned long long permut = 1;
    for (unsigned long long k = 11; k <= 20; ++k) permut *= k;
    // 30!/15! needs 68 bits, but ends in 15 binary zeros: the number holds
    // it exactly.
    unsigned __int128 permutWide = 1;
    for (unsigned k = 16; k <= 30; ++k) permutWide *= k;

    const std::vector<Case> cases = {
        {"@ROUND(2.5,0)", 3},
        {"@ROUND(-2.5,0)", -3},
        {"@ROUND(0.125,2)", 0.13L},
        {"@ROUND(-0.125,2)", -0.13L},
        {"@ROUND(1250,-2)", 1300},
        {"@ROUND(-1250,-2)", -1300},
        {"@ROUND(123.456,101)", NAN},
        {"@INT(-2.7)", -2},
        {"@INT((0.1+0.7)*10)", 8},
        {"@TRUNC(-2.789,2)", -2.78L},
        {"@ROUNDUP(-2.1)", -2},
        {"@ROUNDUP(-2.1,0,1)", -3},
        {"@ROUNDDOWN(-2.1)", -3},
        {"@ROUNDDOWN(-2.1,0,1)", -2},
        {"@ROUNDUP(2.001,2)", 2.01L},
        {"@ROUNDUP(2.3,0,2)", NAN},
        {"@MROUND(7.5,5)", 10},
        {"@MROUND(-7.5,5)", -10},
        {"@MROUND(7,5,-1)", 5},
        {"@MROUND(7,5,1)", 10},
        {"@MROUND(7,0)", 7},
        {"@EVEN(-2.1)", -4},
        {"@EVEN(0)", 0},
        {"@ODD(0)", 1},
        {"@ODD(-2)", -3},
        {"@MOD(-7,3)", -1},
        {"@MOD(7,-3)", 1},
        {"@MODULO(-7,3)", 2},
        {"@MODULO(7,-3)", -2},
        {"@MODULO(6,-3)", 0},
        {"@MOD(5.5,2)", 1.5L},
        {"@MOD(5,0)", NAN},
        {"@QUOTIENT(-7,2)", -3},
        {"@QUOTIENT(7,0)", NAN},
        {"+1/0", NAN},
        {"+0/0", NAN},
        {"@SQRT(-4)", NAN},
        {"@LN(0)", NAN},
        {"@SIGN(-0.001)", -1},
        {"@FACT(20)", static_cast<long double>(fact20)},
        {"@FACT(1755)", NAN},
        {"@COMBIN(60,30)", static_cast<long double>(choose)},
        {"@COMBIN(5,6)", NAN},
        {"@PERMUT(20,10)", static_cast<long double>(permut)},
        {"@PERMUT(30,15)", static_cast<long double>(permutWide)},
    };
    WorkedDown("A", cases, true, [](const std::string&) { return 1e-18L; });
    // Counts that fit the number's 64 bits come out to the last digit.
    EXPECT_EQ(Number("A40"), static_cast<long double>(fact20));
    EXPECT_EQ(Number("A42"), static_cast<long double>(choose));
    EXPECT_EQ(Number("A44"), static_cast<long double>(permut));
    EXPECT_EQ(Value("A45"), "2.0284320493172736e+20") << "to the last digit";

    // Beyond the range of a double and down to the smallest normal number
    // of the ten-byte reals.
    TypeDown("C1", {"+1E99^6", "+2^-16382", "+2^-16382*2^16382", "+1E99^60"});
    Near("C1", std::pow(1e99L, 6.0L), 1e-15L);
    EXPECT_GT(Number("C2"), 0) << At("C2");
    Near("C2", std::ldexp(1.0L, -16382), 1e-15L);
    Near("C3", 1, 1e-15L);
    EXPECT_EQ(Value("C4"), "ERR") << "past the largest number";

    // What the sheet shows in the default format, nine characters wide.
    EXPECT_EQ(Shown("A2"), "-3");
    EXPECT_EQ(Shown("A4"), "-0.13");
    EXPECT_EQ(Shown("A6"), "-1300");
    EXPECT_EQ(Shown("A10"), "-2.78");
    EXPECT_EQ(Shown("A31"), "1.5");
    GoTo("A1");
    Shot("session21_rounding_general.png");
    // And with two fixed decimals.
    NumberFormat(formlist::kFixed, -1, "2", "a1..a39");
    EXPECT_EQ(Shown("A1"), "3.00");
    EXPECT_EQ(Shown("A2"), "-3.00");
    EXPECT_EQ(Shown("A4"), "-0.13");
    EXPECT_EQ(Shown("A6"), "-1300.00");
    EXPECT_EQ(Shown("A7"), "ERR");
    EXPECT_EQ(Shown("A15"), "2.01");
    EXPECT_EQ(Shown("A26"), "-1.00");
    GoTo("A1");
    Shot("session21_rounding_fixed.png");
}

TEST_F(Rounding, LabelsReadAndWrittenByTheTextFunctions) {
    const std::string a = "\xE6", o = "\xF8", aa = "\xE5", AA = "\xC5";
    struct TextCase {
        std::string formula;
        std::string value;   // as the fixtures spell it: a text with its prefix, a number, ERR
    };
    const std::vector<TextCase> cases = {
        {"@VALUE(\"  -3.25  \")", "-3.25"},
        {"@VALUE(\"3.25x\")", "ERR"},
        {"@VALUE(\"\")", "0"},
        {"@VALUE(7)", "7"},
        {"@VALUE(\"1E3\")", "1000"},
        {"@VALUE(\"1,234.5\")", "1234.5"},
        {"@STRING(1234.5,117)", "ERR"},
        {"@STRING(1234.5,999)", "ERR"},
        {"@STRING(0.000123,-3)", "'1.23E-04"},
        {"@STRING(2.5,0)", "'3"},
        {"@LENGTH(@REPEAT(\"" + a + o + aa + "-\",200))", "292"},
        {"@LENGTH(@REPEAT(\"x\",600))", "512"},
        {"@REPEAT(\"ab\",-1)", "ERR"},
        {"@REPLACE(\"Bl" + aa + "b" + a + "r\",2,1,\"aa\")", Label("Blaab" + a + "r")},
        {"@REPLACE(@REPEAT(\"x\",500),0,0,@REPEAT(\"y\",13))", "ERR"},
        {"@MID(\"Gr" + o + "nnsaker\",20,3)", "'"},
        {"@MID(\"Gr" + o + "nnsaker\",-1,3)", "ERR"},
        {"@LEFT(\"Gr" + o + "nnsaker\",-1)", "ERR"},
        {"@RIGHT(\"" + o + "l\",10)", Label(o + "l")},
        {"@PROPER(\"" + a + "rlig " + aa + "s-" + o + "y\")", Label("\xC6rlig \xC5s-\xD8y")},
        {"@CODE(\"\")", "ERR"},
        {"@PADTEXT(\"ab\",5,1)", "'  ab "},
        {"@FIND(\"" + aa + "\",\"Bl" + aa + "b" + a + "r p" + aa + " " + AA + "s\",3)", "8"},
        {"@EXACT(\"" + AA + "s\",\"" + aa + "s\")", "0"},
        {"@UPPER(\"" + a + o + aa + "\")=\"" + std::string("\xC6\xD8\xC5") + "\"", "1"},
    };
    GoTo("B1");
    for (const TextCase& c : cases) Entry(c.formula, VK_DOWN);
    int row = 1;
    for (const TextCase& c : cases) {
        const std::string cell = "B" + std::to_string(row++);
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(Value(cell.c_str()), c.value);
    }
    // The texts with Norwegian letters as the sheet draws them.
    ColumnWidth(16, "b1");
    GoTo("B1");
    Press(VK_DOWN, 24);
    Shot("session21_text.png");
}

TEST_F(Rounding, RefusedFormulasWaitOnTheLineOverAValueTheyLeaveAlone) {
    Entry("1234.5");
    const char* refused[] = {
        "@ROUND(2.5)", "@PMT(1000,0.05)", "@SLN(1,2,3,4)", "@ROUNDD(1,2)", "@DATE(2024,1)", "@PI(1)", "@IF(1,2)",
        "@VDB(1000,100,5,0)",
    };
    for (const char* typed : refused) {
        SCOPED_TRACE(typed);
        GoTo("A1");
        Type(typed);
        Press(VK_RETURN);
        EXPECT_TRUE(EditLineActive()) << "the typed text is kept: " << At("A1");
        EXPECT_EQ(Line(), typed);
        EXPECT_NE(EditLineErrorShown(), 0) << "a message says why";
        if (std::string(typed) == "@ROUNDD(1,2)") Shot("session21_refused.png");
        Press(VK_ESCAPE);
        if (EditLineActive()) Press(VK_ESCAPE);
        EXPECT_FALSE(EditLineActive());
        EXPECT_EQ(At("A1"), "N1234.5") << "the value typed before stays";
    }
    // Mended on the line, the formula is taken.
    GoTo("A2");
    Type("@ROUND(A1)");
    Press(VK_RETURN);
    ASSERT_TRUE(EditLineActive());
    Press(VK_END);
    Press(VK_LEFT);
    Entry(",-2");
    EXPECT_FALSE(EditLineActive());
    EXPECT_EQ(Value("A2"), "1200");
}

TEST_F(Rounding, FormulasTypedInSmallLettersWorkedOnTheLineAndPointed) {
    Entry("10", VK_DOWN);
    Entry("20", VK_DOWN);
    // Names and addresses in small letters are taken and kept in capitals.
    Entry("@sum(a1..a2)*@pi", VK_DOWN);
    EXPECT_EQ(At("A3").rfind("F@SUM(A1..A2)*@PI=94.2477", 0), 0u) << At("A3");
    // F9 on the line puts the formula's value in its place.
    Type("@pmt(1000,0,10)");
    Press(VK_F9);
    EXPECT_EQ(Line(), "100");
    Press(VK_RETURN);
    EXPECT_EQ(At("A4"), "N100");
    // A stored formula wrapped in a rounding on the line: the caret moved
    // with Home, Right and End.
    GoTo("A3");
    Press(VK_F2);
    Press(VK_HOME);
    Press(VK_RIGHT);
    Type("ROUND(@");
    Press(VK_END);
    Type(",1)");
    EXPECT_EQ(Line(), "@ROUND(@SUM(A1..A2)*@PI,1)");
    Press(VK_RETURN);
    EXPECT_EQ(At("A3"), "F@ROUND(@SUM(A1..A2)*@PI,1)=94.2");
    EXPECT_EQ(Shown("A3"), "94.2");
    // The arrows point after an opening parenthesis and a comma.
    GoTo("B1");
    Type("@IF(");
    Press(VK_LEFT);
    Type(">15,");
    Press(VK_LEFT);
    Press(VK_DOWN);
    Type(",0)");
    Press(VK_RETURN);
    EXPECT_EQ(At("B1"), "F@IF(A1>15,A2,0)=0");
    GoTo("A1");
    Entry("16");
    EXPECT_EQ(Value("B1"), "20");
}

// A formula's text shows as a typed label does: with its own leading
// blanks, and placed as the cell's alignment says.
TEST_F(Rounding, AFormulasTextKeepsItsBlanksAndTheCellsAlignment) {
    Entry("'  ab", VK_DOWN);
    Entry("@PADTEXT(\"ab\",6,2)", VK_DOWN);
    Entry("+\"tekst\"");
    EXPECT_EQ(Shown("A1"), "  ab");
    EXPECT_EQ(Shown("A2"), "    ab");
    const struct {
        int align;
        int kind;
    } cases[] = {{0, kTextLeftInWidth}, {kAlignLeft, kTextLeftInWidth}, {kAlignCentre, kTextCentreInWidth},
                 {kAlignRight, kTextRightInWidth}};
    for (const auto& c : cases) {
        CellText t;
        ASSERT_TRUE(CellTextGet(testsupport::CellAt("A3"), 9, c.align, &t));
        EXPECT_EQ(t.kind, c.kind) << c.align;
        EXPECT_EQ(std::string(t.text, static_cast<size_t>(t.length)), "tekst");
    }
}

}  // namespace
