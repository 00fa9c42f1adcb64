// @function names and logical-operator words: typed names compile to their
// function numbers with their argument rules, the built families evaluate,
// and the names come from the resource texts when those are loaded.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "calc/engine/eval.h"
#include "calc/engine/fndispatch.h"
#include "calc/engine/valstack.h"
#include "core/app/restext.h"
#include "model/cells/entry.h"
#include "model/cells/modelhooks.h"
#include "base/bytecode.h"
#include "model/formula/compiler.h"
#include "model/formula/keywords.h"
#include "testsupport/model_fixture.h"

namespace {

const CellAddr kB1 = AddrMake(1, 0, 0);

// A plain resource-text image holding the given texts.
std::vector<uint8_t> RiImage(const std::map<uint16_t, std::string>& texts) {
    std::map<int, std::vector<uint8_t>> pages;
    for (const auto& [id, text] : texts) {
        auto& page = pages[id / 256];
        if (page.empty()) {
            page.assign(513, 0);   // offsets, then one empty text at 512
            for (int i = 0; i < 256; ++i) page[2 * i + 1] = 2;   // 512
        }
        size_t at = page.size();
        page[2 * (id % 256)] = static_cast<uint8_t>(at);
        page[2 * (id % 256) + 1] = static_cast<uint8_t>(at >> 8);
        page.insert(page.end(), text.begin(), text.end());
        page.push_back(0);
    }
    int count = pages.rbegin()->first + 1;
    std::vector<uint8_t> out;
    auto word = [&](size_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    word(kResMagic);
    word(1);
    word(1);
    word(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) word(pages.count(i) ? pages[i].size() : 0);
    for (const auto& [index, page] : pages) out.insert(out.end(), page.begin(), page.end());
    return out;
}

class KeywordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::StartModel();
        ArgSeparatorSet(',');
        FunctionKeywordsBuildFrom(nullptr);
    }
    void TearDown() override {
        ModelReset();
        ResTextFreeMain();
        FunctionKeywordsBuildFrom(nullptr);
    }

    // Compiles text; on success gives the function number and argument
    // count of the call that ends the formula.
    int CompileCall(const char* text, int* number, int* args, bool* rangeOperand = nullptr) {
        uint8_t code[kFormulaCodeBuffer];
        CompileResult r;
        int st = FormulaCompile(text, kB1, code, &r);
        if (st != 0) return st;
        const uint8_t* end = code + r.codeLength;
        const uint8_t* prev = nullptr;
        const uint8_t* last = nullptr;
        if (rangeOperand) *rangeOperand = false;
        for (const uint8_t* p = code; p && p < end && *p != kOpEnd; p = FormulaTokenEnd(p, end)) {
            if (*p == kOpRange && rangeOperand) *rangeOperand = true;
            prev = last;
            last = p;
        }
        *number = -1;
        *args = -1;
        if (last && *last == kOpExtended && prev && *prev == kOpPacked) {
            *number = CodeGetU16(prev + 1) >> 1;
            *args = last[1] - 1;
        } else if (last && *last >= kOpFirstFunction) {
            *number = *last;
            uint8_t spec = FnArgSpecOf(static_cast<uint16_t>(*last));
            *args = (spec & kArgCountByte) ? last[1] : (spec & kArgCountMask);
        }
        FormulaCodeRelease(code, r.codeLength);
        return 0;
    }

    // "n:<value>", "s:<text>", "ERR", "NA" or "compile <status>".
    std::string Eval(const char* text) {
        uint8_t code[kFormulaCodeBuffer];
        CompileResult r;
        int st = FormulaCompile(text, kB1, code, &r);
        if (st) return "compile " + std::to_string(st);
        FormulaEval(code, r.codeLength);
        std::string result = testsupport::PopResultText();
        FormulaCodeRelease(code, r.codeLength);
        return result;
    }
};

TEST_F(KeywordsTest, NamesCompileToTheirFunctions) {
    struct Case {
        const char* text;
        int number;
        int args;
    } cases[] = {
        // list statistics and databases
        {"@SUM(A1..A3)", 80, 1},
        {"@avg(1,2)", 81, 2},
        {"@NAVG(1,2,3)", 153, 3},
        {"@NCOUNT(A1..A3)", 154, 1},
        {"@NVARS(1,2)", 160, 2},
        {"@SUMPOS(1,-1)", 288, 2},
        {"@DSUM(A1..B3,1,C1..C2)", 91, 3},
        {"@DCOUNTN(A1..B3,1)", 243, 2},
        // mathematics
        {"@ABS(-1)", 33, 1},
        {"@ROUNDUP(2.1)", 172, 1},
        {"@MROUND(7,2,1)", 174, 3},
        {"@FACT(5)", 167, 1},
        {"@BESSELJ(1,2)", 192, 2},
        {"@MODULO(5,3)", 292, 2},
        // date and time
        {"@DATE(2000,1,1)", 54, 3},
        {"@NOW", 55, 0},
        {"@DAYS360(1,2)", 214, 2},
        {"@ADDMONTHS(1,1,2)", 286, 3},
        {"@WEEKDAY(1)", 141, 1},
        {"@WORKDAYS(1,9)", 285, 2},
        // text
        {"@LEFT(\"abc\",2)", 104, 2},
        {"@MID(\"abc\",1,1)", 73, 3},
        {"@PADTEXT(\"a\",3)", 287, 2},
        // lookup and references
        {"@VLOOKUP(1,A1..B3,1)", 85, 3},
        {"@INDEX(A1..B3,0,0,0)", 98, 4},
        {"@MATCH(1,A1..A3)", 246, 2},
        {"@CROSSLOOKUP(A1..C3,\"x\",\"y\")", 255, 3},
        // financial; one more argument turns NPV and MIRR into their
        // extended forms
        {"@PMT(1000,0.1,10)", 56, 3},
        {"@NPV(0.1,A1..A3)", 86, 2},
        {"@NPV(0.1,A1..A3,1)", 290, 3},
        {"@MIRR(A1..A3,0.1,0.1)", 227, 3},
        {"@MIRR(A1..A3,0.1,0.1,1)", 291, 4},
        {"@VDB(1000,100,5,0,5)", 132, 5},
        {"@PRICE(1,2,0.1,0.1,100,2,0)", 231, 7},
        // information
        {"@CELL(\"row\",A1..A1)", 108, 2},
        {"@CURCELL(\"row\")", 79, 1},
        {"@INFO(\"x\")", 124, 1},
        {"@ISEMPTY(A1)", 281, 1},
        // order statistics and distributions
        {"@MEDIAN(1,2,3)", 226, 3},
        {"@NORMAL(0)", 213, 1},
        {"@RANK(1,A1..A3)", 143, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int number = 0, args = 0;
        ASSERT_EQ(CompileCall(c.text, &number, &args), 0);
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(args, c.args);
    }
}

TEST_F(KeywordsTest, EveryNameFindsItsOwnFunction) {
    // Open addressing over the whole table: no name is shadowed by another.
    int named = 0;
    for (uint16_t n = 31; n <= 292; ++n) {
        const char* name = FunctionName(n);
        ASSERT_NE(name, nullptr);
        if (!name[0]) continue;
        ++named;
        EXPECT_EQ(FunctionKeywordFind(name, std::strlen(name)), n - 31) << name;
    }
    EXPECT_GT(named, 0);
    // Numbers that are no @function of their own have no name.
    for (uint16_t n : {114, 122, 165, 166, 270}) EXPECT_STREQ(FunctionName(n), "") << n;
    EXPECT_EQ(FunctionName(30), nullptr);
    EXPECT_EQ(FunctionName(293), nullptr);
}

TEST_F(KeywordsTest, ArgumentRulesAndUnknownNames) {
    const char* refused[] = {
        "@ABS(1,2)",         // more than the fixed count
        "@PMT(1000,0.1)",    // fewer
        "@CHOOSE(1)",        // below the minimum
        "@VDB(1,2,3,4)",
        "@SUM",              // a list function without arguments
        "@NOSUCH(1)",
        "@F80(1)",           // no placeholder names
        "@(1)",
    };
    for (const char* text : refused) {
        int number = 0, args = 0;
        EXPECT_EQ(CompileCall(text, &number, &args), kCompileSyntaxError) << text;
    }
    // The last fixed argument of a function that takes ranges becomes a
    // range even when a single cell is written.
    for (const char* text : {"@COLS(A1)", "@NPV(0.1,A1)", "@N(A1)"}) {
        int number = 0, args = 0;
        bool range = false;
        ASSERT_EQ(CompileCall(text, &number, &args, &range), 0) << text;
        EXPECT_TRUE(range) << text;
    }
    int number = 0, args = 0;
    bool range = true;
    ASSERT_EQ(CompileCall("@ABS(A1)", &number, &args, &range), 0);
    EXPECT_FALSE(range);
}

TEST_F(KeywordsTest, BuiltFamiliesEvaluate) {
    ASSERT_EQ(CellStoreNumberValue(AddrMake(0, 0, 0), 1), 0);       // A1
    ASSERT_EQ(CellStoreText(AddrMake(0, 1, 0), "lbl", '\''), 0);    // A2
    ASSERT_EQ(CellStoreNumberValue(AddrMake(0, 2, 0), 2), 0);       // A3
    struct Case {
        const char* text;
        const char* value;
    } cases[] = {
        // Standard walk (the label counts) against the numbers-only walk.
        {"@SUM(A1..A3)", "n:3"},
        {"@AVG(A1..A3)", "n:1"},
        {"@NAVG(A1..A3)", "n:1.5"},
        {"@COUNT(A1..A3)", "n:3"},
        {"@NCOUNT(A1..A3)", "n:2"},
        {"@MIN(A1..A3)", "n:0"},
        {"@NMIN(A1..A3)", "n:1"},
        {"@MAX(A1..A3)", "n:2"},
        {"@NMAX(A1..A3)", "n:2"},
        {"@VAR(4,6)", "n:1"},
        {"@VARS(4,6)", "n:2"},
        {"@STD(4,6)", "n:1"},
        {"@NVAR(A1..A3)", "n:0.25"},
        {"@NSTDS(A1..A3)", "n:0.7071067812"},
        {"@SUMPOS(1,-2,3)", "n:4"},
        {"@SUMNEG(1,-2,3)", "n:-2"},
        {"@VARS(5)", "ERR"},
        // lazy IF
        {"@IF(1,2,1/0)", "n:2"},
        {"@IF(0,1/0,3)", "n:3"},
        // text cuts
        {"@LEFT(\"abcd\",2)", "s:ab"},
        {"@RIGHT(\"abcd\",3)", "s:bcd"},
        {"@left(\"abcd\",@NA)", "s:abcd"},  // an NA count stands for the whole text
        // basic functions of the dispatch
        {"@ABS(-3)", "n:3"},
        {"@INT(-2.5)", "n:-2"},
        {"@MOD(-7,3)", "n:-1"},
        {"@MODULO(-7,3)", "n:2"},
        {"@ROUND(1250,-2)", "n:1300"},
        {"@CHOOSE(1,10,20,30)", "n:20"},
        {"@SQRT(16)", "n:4"},
        {"@ISNA(@NA)", "n:1"},
        {"@ISERR(@NA)", "n:0"},
        {"@ISSTRING(A2)", "n:1"},
        {"@ISNUMBER(A2)", "n:0"},
        {"@ISEMPTY(B9)", "n:1"},
        {"@TRUE+@FALSE", "n:1"},
        // logical-operator words, in any case
        {"1#and#0", "n:0"},
        {"0#Or#1", "n:1"},
        {"#NOT#1", "n:0"},
        {"@NOSUCH(1)", "compile -1"},
        {"1#XOR#0", "compile -1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Eval(c.text), c.value);
        EXPECT_EQ(ValDepth(), 0);
    }
}

TEST_F(KeywordsTest, NamesComeFromTheResourceTexts) {
    // Renamed texts replace the names; a missing text leaves its function
    // without a name, and a logical word too short to match is skipped.
    std::vector<uint8_t> image = RiImage({
        {kTextFunctionNames + 80 - 31, "SUMMA"},
        {kTextFunctionNames + 59 - 31, "HVIS"},
        {kTextLogicalAnd, "#OG#"},
        {kTextLogicalAnd + 1, "#"},
        {kTextLogicalAnd + 2, "#IKKE#"},
    });
    ResTextFile* table = nullptr;
    ASSERT_EQ(ResTextParse(image.data(), static_cast<uint32_t>(image.size()), &table), kErrOk);
    ASSERT_EQ(FunctionKeywordsBuildFrom(table), kErrOk);
    ResTextFreeOther(table);   // the names were copied
    struct Case {
        const char* text;
        const char* value;
    } cases[] = {
        {"@summa(1,2)", "n:3"},
        {"@HVIS(0,1,2)", "n:2"},
        {"@SUM(1,2)", "compile -1"},
        {"@ABS(-1)", "compile -1"},
        {"1#og#1", "n:1"},
        {"#IKKE#0", "n:1"},
        {"1#AND#1", "compile -1"},
        {"1#OR#1", "compile -1"},
        {"1#0", "compile -1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Eval(c.text), c.value);
    }
    EXPECT_STREQ(FunctionName(80), "SUMMA");
    EXPECT_STREQ(LogicalOperatorText(0), "#OG#");
    FunctionKeywordsBuildFrom(nullptr);
    EXPECT_EQ(Eval("@SUM(1,2)"), "n:3");
}

TEST_F(KeywordsTest, ShippedTextsHoldEveryName) {
    ASSERT_EQ(ResTextLoadMain("QZWTXT1.RI"), kErrOk) << "QZWTXT1.RI is built into the program directory";
    ASSERT_EQ(FunctionKeywordsBuild(), kErrOk);
    for (uint16_t n = 31; n <= 292; ++n) {
        EXPECT_STREQ(ResTextById(static_cast<ResTextId>(kTextFunctionNames + n - 31)), FunctionNameBuiltIn(n))
            << n;
        EXPECT_STREQ(FunctionName(n), FunctionNameBuiltIn(n)) << n;
    }
    const char* words[] = {"#AND#", "#OR#", "#NOT#"};
    for (int i = 0; i < 3; ++i) EXPECT_STREQ(LogicalOperatorText(i), words[i]);
    EXPECT_EQ(Eval("@SUM(1,2)#and#@NCOUNT(1,\"x\")"), "n:1");
}

}  // namespace
