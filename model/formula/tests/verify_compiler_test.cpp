#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/engine/eval.h"
#include "calc/engine/valstack.h"
#include "model/cells/modelhooks.h"
#include "model/cells/refnode.h"
#include "base/bytecode.h"
#include "model/formula/compiler.h"
#include "model/numbers/intl.h"
#include "testsupport/model_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

class CompilerLimitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::StartModel();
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
        EXPECT_EQ(code, (Bytes{5, 2, 0, 5, 4, 0, kOpAdd, kOpEnd, ' ', 'a', ' ', 'n', 'o', 't', 'e', 0}));
        ASSERT_EQ(Compile("@MOD(7;2);x", &code), 0);
        EXPECT_EQ(code, (Bytes{5, 14, 0, 5, 4, 0, 47, kOpEnd, 'x', 0}));
        EXPECT_EQ(Compile("(1;2)", &code), kCompileSyntaxError);
    }
}

// The operand stack holds 50 words with the start marker: 48 more fit, 49
// raise 9497. The code may reach 1,090 bytes, the end opcode included.
TEST_F(CompilerLimitsTest, StackAndCodeBoundaries) {
    Bytes code;
    // n "(" + operand + ")" are n + 2 words besides the start marker.
    std::string fits = std::string(46, '(') + "1" + std::string(46, ')');
    EXPECT_EQ(Compile(fits, &code), 0);
    std::string over = std::string(47, '(') + "1" + std::string(47, ')');
    EXPECT_EQ(Compile(over, &code), kErrFormulaTooLong);
    EXPECT_EQ(code[0], kOpEnd);

    // A string of n characters compiles to n + 3 bytes.
    ASSERT_EQ(Compile("\"" + std::string(1087, 'x') + "\"", &code), 0);
    EXPECT_EQ(code.size(), 1090u);
    EXPECT_EQ(Compile("\"" + std::string(1088, 'x') + "\"", &code), kErrFormulaTooLong);
    // A note that does not fit is refused, not written past the buffer.
    EXPECT_EQ(Compile("1;" + std::string(1200, 'n'), &code), kErrFormulaTooLong);
}

// Functions 86 and 227 take one more argument by becoming extended
// functions 290 and 291; beyond that, and for others, it is an error.
TEST_F(CompilerLimitsTest, OneMoreArgumentMakesAnotherFunction) {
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
    ASSERT_EQ(code.size(), 3u + 5u + 3u + 3u + 2u + 1u);
    EXPECT_EQ(code[3], kOpRange);
    EXPECT_EQ(Bytes(code.begin() + 11, code.end()), (Bytes{5, 0x44, 0x02, kOpExtended, 4, kOpEnd}));
    FormulaCodeRelease(code.data(), code.size());
}

}  // namespace
