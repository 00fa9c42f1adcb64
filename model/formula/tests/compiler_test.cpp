/*
 * Compiles formula texts to byte code, in which operands come before their operator, and compares
 * the bytes, the result codes or the evaluated values with expected ones. In both fixtures Compile
 * turns a text into code, and Eval runs that code, takes its result off the value stack as text
 * and then releases the code. The release matters because a range operand is only the address of a
 * reference node kept outside the code. Model, argument separator and international settings are
 * shared by the whole process, so SetUp starts a fresh model and sets the separator, and TearDown
 * resets the model.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/bytecode.h"
#include "calc/engine/eval.h"
#include "calc/engine/valstack.h"
#include "model/cells/entry.h"
#include "model/cells/modelhooks.h"
#include "model/cells/refnode.h"
#include "model/formula/compiler.h"
#include "model/formula/keywords.h"
#include "model/numbers/intl.h"
#include "testsupport/model_fixture.h"

namespace {

// AddrMake takes column, row and sheet, all counted from zero, so column 1 with row 0 is B1.
const CellAddr kB1 = AddrMake(1, 0, 0);

class CompilerTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::StartModel();
        ArgSeparatorSet(',');
    }
    void TearDown() override { ModelReset(); }

    // Compiles as if the text were typed in B1. On failure only the first byte is kept, which is
    // enough to check that the code was cut to a lone end opcode.
    int Compile(const char* text, std::vector<uint8_t>* out, CompileResult* res = nullptr) {
        uint8_t code[kFormulaCodeBuffer];
        CompileResult r;
        int st = FormulaCompile(text, kB1, code, &r);
        // Copied on failure too, so that a test can see how far the compiler had read.
        if (res) *res = r;
        if (st == 0) out->assign(code, code + r.codeLength);
        else out->assign(code, code + 1);
        return st;
    }

    // Evaluates a text; answers "n:<value>", "ERR", "NA" or "s:<text>".
    std::string Eval(const char* text) {
        std::vector<uint8_t> code;
        int st = Compile(text, &code);
        // A refused text gives a string that no expected value matches, so the failing comparison
        // shows the status.
        if (st) return "compile " + std::to_string(st);
        FormulaEval(code.data(), code.size());
        std::string result = testsupport::PopResultText();
        // Comes after the evaluation because running the code may still need the range nodes that
        // this gives up.
        FormulaCodeRelease(code.data(), code.size());
        return result;
    }
};

using Bytes = std::vector<uint8_t>;

// A small whole number is stored after opcode 5 as twice its value, low byte first: 7 gives 14, 0.
// An extended function pushes its number the same way, so 0x0232 is 562, or function 281, and the
// count after kOpExtended includes that number: one argument gives 2. @CHOOSE also carries a
// count, while @MOD has none. Powers group from the left, a leading minus applies after the power,
// and a leading plus leaves no code. A note follows the end opcode and is closed by a zero.
TEST_F(CompilerTest, CodeShapes) {
    struct Case {
        const char* text;
        Bytes code;
    } cases[] = {
        {"1+2*3", {5, 2, 0, 5, 4, 0, 5, 6, 0, kOpMul, kOpAdd, kOpEnd}},
        {"(1+2)*3", {5, 2, 0, 5, 4, 0, kOpAdd, kOpParen, 5, 6, 0, kOpMul, kOpEnd}},
        {"-2^2", {5, 4, 0, 5, 4, 0, kOpPow, kOpNeg, kOpEnd}},
        {"2^3^2", {5, 4, 0, 5, 6, 0, kOpPow, 5, 4, 0, kOpPow, kOpEnd}},
        {"5-2-1", {5, 10, 0, 5, 4, 0, kOpSub, 5, 2, 0, kOpSub, kOpEnd}},
        {"+A1", {kOpCell, 0, 0xE0, 0, 0, kOpEnd}},
        {"=A1", {kOpCell, 0, 0xE0, 0, 0, kOpEnd}},
        {"A1", {kOpCell, 0, 0xE0, 0, 0, kOpEnd}},
        {"$A$1", {kOpCell, 0, 0x00, 0, 0, kOpEnd}},
        {"\"A\"\"B\"", {kOpString, 'A', '"', 'B', 0, kOpEnd}},
        {"1;note", {5, 2, 0, kOpEnd, 'n', 'o', 't', 'e', 0}},
        {"@PI", {38, kOpEnd}},
        {"@ABS(1)", {5, 2, 0, 33, kOpEnd}},
        {"@MOD(7,2)", {5, 14, 0, 5, 4, 0, 47, kOpEnd}},
        {"@CHOOSE(1,2,3)", {5, 2, 0, 5, 4, 0, 5, 6, 0, 48, 3, kOpEnd}},
        {"@ISEMPTY(1)", {5, 2, 0, 5, 0x32, 0x02, kOpExtended, 2, kOpEnd}},
        {"1#AND#0", {5, 2, 0, 5, 0x0D, 0, kOpAnd, kOpEnd}},
        {"#NOT#1", {5, 2, 0, kOpNot, kOpEnd}},
        {"1<>2", {5, 2, 0, 5, 4, 0, kOpNe, kOpEnd}},
        {"1.5", {5, 0x8D, 0x01, kOpEnd}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Bytes code;
        ASSERT_EQ(Compile(c.text, &code), 0);
        EXPECT_EQ(code, c.code);
    }
}

TEST_F(CompilerTest, RangesBecomeNodes) {
    Bytes a, b, c;
    ASSERT_EQ(Compile("@SUM(A1..A10)", &a), 0);
    // One range opcode, four bytes of node address, the function, its argument count and the end
    // opcode make 8.
    ASSERT_EQ(a.size(), 8u);
    EXPECT_EQ(a[0], kOpRange);
    EXPECT_EQ(a[5], 80);
    EXPECT_EQ(a[6], 1);
    RangeRecord r;
    ASSERT_EQ(RefNodeToRange(CodeGetU32(&a[1]), &r), 0);
    EXPECT_EQ(r.start, AddrMake(0, 0, 0));
    EXPECT_EQ(r.end, AddrMake(0, 9, 0));
    // Absolute ranges share one node; relative ones get one each.
    ASSERT_EQ(Compile("@SUM($A$1..$B$2)", &b), 0);
    ASSERT_EQ(Compile("@SUM($A$1..$B$2)", &c), 0);
    EXPECT_EQ(CodeGetU32(&b[1]), CodeGetU32(&c[1]));
    Bytes d;
    ASSERT_EQ(Compile("@SUM(A1..A10)", &d), 0);
    EXPECT_NE(CodeGetU32(&a[1]), CodeGetU32(&d[1]));
    // Counted while b and c both refer to the shared node: releasing b must leave the count alone,
    // and releasing c must lower it by one.
    int before = RefNodeCountInUse();
    FormulaCodeRelease(b.data(), b.size());
    EXPECT_EQ(RefNodeCountInUse(), before);  // still used by c
    FormulaCodeRelease(c.data(), c.size());
    EXPECT_EQ(RefNodeCountInUse(), before - 1);
    // A single cell as the last fixed argument of a range function is a range.
    Bytes e;
    ASSERT_EQ(Compile("@COLS(A1)", &e), 0);
    EXPECT_EQ(e[0], kOpRange);
}

// IW is the column after IV, and IW1 must be refused instead of becoming a name still to be
// defined. #NOT# takes a single operand, so it cannot stand between two.
TEST_F(CompilerTest, SyntaxErrorsAndLimits) {
    struct Case {
        const char* text;
        int result;
        size_t consumed;  // (size_t)-1: not checked
    } cases[] = {
        {"1+", kCompileSyntaxError, 2},
        {"*2", kCompileSyntaxError, (size_t)-1},
        {"(1", kCompileSyntaxError, (size_t)-1},
        {"1)", kCompileSyntaxError, (size_t)-1},
        {"1 2", kCompileSyntaxError, (size_t)-1},
        {"\"abc", kCompileSyntaxError, (size_t)-1},
        {"@NOSUCH(1)", kCompileSyntaxError, (size_t)-1},
        {"@ABS(1,2)", kCompileSyntaxError, (size_t)-1},
        {"@MOD(1)", kCompileSyntaxError, (size_t)-1},
        {"@CHOOSE(1)", kCompileSyntaxError, (size_t)-1},
        {"1#NOT#2", kCompileSyntaxError, (size_t)-1},
        {"IW1", kCompileSyntaxError, (size_t)-1},
        {"@ABS()", kCompileSyntaxError, (size_t)-1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Bytes code;
        CompileResult res;
        EXPECT_EQ(Compile(c.text, &code, &res), c.result);
        EXPECT_EQ(code[0], kOpEnd);
        if (c.consumed != (size_t)-1) {
            // For "1+" the count is 2: the missing operand is noticed only after the plus has been
            // read.
            EXPECT_EQ(res.consumed, c.consumed);
        }
    }
}

TEST_F(CompilerTest, StackAndBufferLimits) {
    // 48 nested parentheses fit beside the start marker; the next does not.
    std::string ok = std::string(24, '(') + "1" + std::string(24, ')');
    // By the count of n + 2 words for n parentheses, 24 need 26 words and fit, while 60 need 62
    // and do not.
    Bytes code;
    EXPECT_EQ(Compile(ok.c_str(), &code), 0);
    std::string deep = std::string(60, '(') + "1" + std::string(60, ')');
    EXPECT_EQ(Compile(deep.c_str(), &code), kErrFormulaTooLong);
    // Code longer than the buffer.
    std::string longText = "\"" + std::string(1200, 'x') + "\"";
    EXPECT_EQ(Compile(longText.c_str(), &code), kErrFormulaTooLong);
    // Ranges compiled before a failure are released.
    int before = RefNodeCountInUse();
    // The range stands before the long string, so its node already exists when the string
    // overflows the code buffer.
    std::string withRange = "@SUM(A1..B2)+\"" + std::string(1200, 'x') + "\"";
    EXPECT_NE(Compile(withRange.c_str(), &code), 0);
    EXPECT_EQ(RefNodeCountInUse(), before);
}

TEST_F(CompilerTest, VolatileFunctionsFlagTheFormula) {
    Bytes code;
    CompileResult res;
    ASSERT_EQ(Compile("@RAND+1", &code, &res), 0);
    EXPECT_EQ(res.formulaFlags & kArgVolatile, kArgVolatile);
    ASSERT_EQ(Compile("1+1", &code, &res), 0);
    EXPECT_EQ(res.formulaFlags, 0);
    // The lookup gives an index that starts at 0 for function 31, so SUM, function 80, has index
    // 49.
    EXPECT_EQ(FunctionKeywordFind("SUM", 3), 80 - 31);
    EXPECT_EQ(FunctionKeywordFind("NOPE", 4), -1);
}

// A3 stays empty and the label in A2 adds nothing, so the sum over A1..A3 is 10. A label or string
// counts as zero, in a comparison as well as in a condition. ERR wins over NA in either order. An
// error in the branch @IF does not choose leaves the result alone, but an error in its condition
// becomes the result. @CHOOSE counts from zero, so 1 picks 20.
TEST_F(CompilerTest, EvaluatesWithPrecedenceAndTypes) {
    ASSERT_EQ(CellStoreNumberValue(AddrMake(0, 0, 0), 10), 0);      // A1
    ASSERT_EQ(CellStoreText(AddrMake(0, 1, 0), "lbl", '\''), 0);    // A2
    struct Case {
        const char* text;
        const char* value;
    } cases[] = {
        {"1+2*3", "n:7"},
        {"(1+2)*3", "n:9"},
        {"-2^2", "n:-4"},
        {"2^3^2", "n:64"},
        {"5-2-1", "n:2"},
        {"+A1*2+1", "n:21"},
        {"A1/4", "n:2.5"},
        {"1/0", "ERR"},
        {"@NA+1", "NA"},
        {"@ERR+@NA", "ERR"},
        {"@NA+@ERR", "ERR"},
        {"\"a\"&\"b\"", "s:ab"},
        {"\"A\"\"B\"", "s:A\"B"},
        {"1&\"b\"", "ERR"},
        {"A2=0", "n:1"},
        {"1<2#AND#2<3", "n:1"},
        {"#NOT#0", "n:1"},
        {"@IF(1,2,1/0)", "n:2"},
        {"@IF(0,1/0,3)", "n:3"},
        {"@IF(@ERR,1,2)", "ERR"},
        {"@IF(\"x\",1,2)", "n:2"},
        {"@SUM(A1..A3)", "n:10"},
        {"@ISEMPTY(B9)", "n:1"},
        {"@CHOOSE(1,10,20,30)", "n:20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Eval(c.text), c.value);
        // Each case must leave the value stack empty, or the next one would start on top of
        // leftovers.
        EXPECT_EQ(ValDepth(), 0);
    }
}

TEST_F(CompilerTest, DamagedCodeEvaluatesToErr) {
    // Code that would overflow the value stack, or that lacks operands, gives
    // ERR and leaves one value.
    Bytes deep;
    for (int i = 0; i < 150; ++i) deep.insert(deep.end(), {kOpPacked, 2, 0});
    // 150 operands and 149 additions would balance to one value, so the depth reached on the way
    // is the only thing wrong with this code.
    for (int i = 0; i < 149; ++i) deep.push_back(kOpAdd);
    deep.push_back(kOpEnd);
    Bytes noOperand{kOpAdd, kOpEnd};
    for (const Bytes* code : {&deep, &noOperand}) {
        FormulaEval(code->data(), code->size());
        // Checked before the pop, which also empties the stack for the second case.
        ASSERT_EQ(ValDepth(), 1);
        uint8_t v[10];
        EXPECT_EQ(ValPopReal(v), kPopErr);
    }
}

// The text starts after the "@". Case is ignored, and an unknown name still moves the cursor:
// "NOSUCH+1" stops at the plus after 6 characters. A text that starts with a terminator moves it
// by 0, and a name that is too long stops it at 50.
TEST_F(CompilerTest, FunctionNameLookupReadsUpToATerminator) {
    struct Case {
        std::string text;
        int index;     // keyword index, -1 unknown
        size_t read;   // characters the cursor moved over
    };
    const Case cases[] = {
        {"sum(A1)", 80 - 31, 3},
        {"Abs,1", 33 - 31, 3},
        {"PI", 38 - 31, 2},
        {"NOSUCH+1", -1, 6},
        {"(A1)", -1, 0},
        {std::string(51, 'S'), -1, 50},  // too long for a name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const char* p = c.text.c_str();
        EXPECT_EQ(FunctionNameLookup(&p), c.index);
        EXPECT_EQ(static_cast<size_t>(p - c.text.c_str()), c.read);
    }
}

}  // namespace

namespace {

using Bytes = std::vector<uint8_t>;

class CompilerLimitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::StartModel();
        // The number tests change the decimal separator in this global block, so the values found
        // here are put back in TearDown. Without that, later tests would read their numbers with a
        // comma as decimal separator.
        savedIntl_ = IntlBlockCur;
        ArgSeparatorSet(',');
    }
    void TearDown() override {
        IntlBlockCur = savedIntl_;
        ArgSeparatorSet(',');
        ModelReset();
    }

    int Compile(const std::string& text, Bytes* out, bool loneRangeCheck = false) {
        uint8_t code[kFormulaCodeBuffer];
        CompileResult r;
        int st = FormulaCompile(text.c_str(), AddrMake(1, 0, 0), code, &r, loneRangeCheck);
        if (st == 0) out->assign(code, code + r.codeLength);
        else out->assign(code, code + 1);
        return st;
    }

    std::string Eval(const std::string& text) {
        Bytes code;
        int st = Compile(text, &code);
        if (st) return "compile " + std::to_string(st);
        FormulaEval(code.data(), code.size());
        std::string result = testsupport::PopResultText();
        FormulaCodeRelease(code.data(), code.size());
        return result;
    }

    IntlBlock savedIntl_{};
};

// Numbers are read like any typed value: the international decimal
// separator, an exponent of one or two digits and a percent sign.
TEST_F(CompilerLimitsTest, NumbersFollowTheValueEntryRules) {
    // Where the comma is the decimal separator, the semicolon separates arguments, so
    // "@MOD(7,5;2)" has the two arguments 7.5 and 2.
    struct Case {
        char decimal;
        char separator;
        const char* text;
        const char* value;
    } cases[] = {
        {'.', ',', "5%", "n:0.05"},
        {'.', ',', "1.5E2+1", "n:151"},
        {'.', ',', "1E100", "compile -1"},  // three exponent digits: "0" is a second operand
        {'.', ',', ".25*4", "n:1"},
        {',', ';', "1,5*2", "n:3"},
        {',', ';', ",5+1", "n:1.5"},
        {',', ';', "@MOD(7,5;2)", "n:1.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Both settings must be in place before Eval, since the compiler reads the text by them.
        IntlBlockCur.decimal = c.decimal;
        ArgSeparatorSet(c.separator);
        EXPECT_EQ(Eval(c.text), c.value);
        EXPECT_EQ(ValDepth(), 0);
    }
}

// ";" starts the note at the outermost level and separates arguments inside
// a call, also when it is the argument separator itself.
TEST_F(CompilerLimitsTest, SemicolonIsNoteOrSeparator) {
    for (char sep : {',', ';'}) {
        SCOPED_TRACE(sep);
        ArgSeparatorSet(sep);
        Bytes code;
        ASSERT_EQ(Compile("1+2; a note", &code), 0);
        // The note is kept exactly as typed, with the space after the semicolon.
        EXPECT_EQ(code, (Bytes{5, 2, 0, 5, 4, 0, kOpAdd, kOpEnd, ' ', 'a', ' ', 'n', 'o', 't', 'e', 0}));
        ASSERT_EQ(Compile("@MOD(7;2);x", &code), 0);
        EXPECT_EQ(code, (Bytes{5, 14, 0, 5, 4, 0, 47, kOpEnd, 'x', 0}));
        // Plain parentheses are neither a call nor the outermost level, so here the semicolon has
        // no meaning.
        EXPECT_EQ(Compile("(1;2)", &code), kCompileSyntaxError);
    }
}

// The operand stack holds 50 words with the start marker: 48 more fit, 49
// raise 9497. The code may reach 1,090 bytes, the end opcode included.
TEST_F(CompilerLimitsTest, StackAndCodeBoundaries) {
    Bytes code;
    // n "(" + operand + ")" are n + 2 words besides the start marker.
    std::string fits = std::string(46, '(') + "1" + std::string(46, ')');
    // 46 parentheses need 48 words, exactly what is left beside the start marker; 47 need 49.
    EXPECT_EQ(Compile(fits, &code), 0);
    std::string over = std::string(47, '(') + "1" + std::string(47, ')');
    EXPECT_EQ(Compile(over, &code), kErrFormulaTooLong);
    EXPECT_EQ(code[0], kOpEnd);

    // A string of n characters compiles to n + 3 bytes.
    ASSERT_EQ(Compile("\"" + std::string(1087, 'x') + "\"", &code), 0);
    // The string opcode, 1087 characters, the closing zero and the end opcode add up to 1,090, the
    // last length accepted.
    EXPECT_EQ(code.size(), 1090u);
    EXPECT_EQ(Compile("\"" + std::string(1088, 'x') + "\"", &code), kErrFormulaTooLong);
    // A note that does not fit is refused, not written past the buffer.
    EXPECT_EQ(Compile("1;" + std::string(1200, 'n'), &code), kErrFormulaTooLong);
}

// Functions 86 and 227 take one more argument by becoming extended
// functions 290 and 291; beyond that, and for others, it is an error.
TEST_F(CompilerLimitsTest, OneMoreArgumentMakesAnotherFunction) {
    // The packed function number shows which function was chosen: 0x01C6 is 454, twice 227, and
    // 0x0246 is 582, twice 291. The count after kOpExtended is the typed arguments plus that
    // number, so three arguments give 4 and four give 5.
    struct Case {
        const char* text;
        int result;
        Bytes code;  // checked on success
    } cases[] = {
        {"@MIRR(1,2,3)", 0, {5, 2, 0, 5, 4, 0, 5, 6, 0, 5, 0xC6, 0x01, kOpExtended, 4, kOpEnd}},
        {"@MIRR(1,2,3,4)", 0, {5, 2, 0, 5, 4, 0, 5, 6, 0, 5, 8, 0, 5, 0x46, 0x02, kOpExtended, 5, kOpEnd}},
        {"@MIRR(1,2,3,4,5)", kCompileSyntaxError, {}},
        {"@MIRR(1,2)", kCompileSyntaxError, {}},
        {"@NPV(1,2,3,4)", kCompileSyntaxError, {}},
        {"@MOD(1,2,3)", kCompileSyntaxError, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Bytes code;
        ASSERT_EQ(Compile(c.text, &code), c.result);
        if (c.result == 0) {
            EXPECT_EQ(code, c.code);
        }
    }
    // NPV's second argument is a range; the third makes it function 290.
    Bytes code;
    ASSERT_EQ(Compile("@NPV(0.1,A1,1)", &code), 0);
    // In order: the packed 0.1, the range, the packed 1, the packed function number, kOpExtended
    // with its count, and the end opcode, 17 bytes in all.
    ASSERT_EQ(code.size(), 3u + 5u + 3u + 3u + 2u + 1u);
    EXPECT_EQ(code[3], kOpRange);
    // The three operands take 3 + 5 + 3 bytes, so the function number starts at 11; 0x0244 is 580,
    // twice 290.
    EXPECT_EQ(Bytes(code.begin() + 11, code.end()), (Bytes{5, 0x44, 0x02, kOpExtended, 4, kOpEnd}));
    FormulaCodeRelease(code.data(), code.size());
}

}  // namespace
