#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/bytecode.h"
#include "core/files/filename.h"
#include "core/files/links.h"
#include "core/files/openfiles.h"
#include "model/cells/entry.h"
#include "model/cells/modelhooks.h"
#include "model/cells/refnode.h"
#include "model/formula/compiler.h"
#include "model/formula/decompile.h"
#include "model/formula/keywords.h"
#include "model/links/linkcache.h"
#include "model/names/rangenames.h"
#include "testsupport/model_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

const CellAddr kC5 = AddrMake(2, 4, 0);

class Decompile : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::StartModel();
        LinkTableReset();
        // Whatever another suite left cached lived in a heap gone since.
        LinkCacheForget();
        RangeNamesReset();
        ArgSeparatorSet(',');
        // Two sheets, so that references to a second sheet are of this file.
        ASSERT_EQ(FileSheetsInsert(0, 2), kErrOk);
    }
    void TearDown() override {
        for (Bytes& c : kept_) FormulaCodeRelease(c.data(), c.size());
        LinkCacheFreeAll();
        RangeNamesReset();
        ModelReset();
        LinkTableReset();
    }

    // Compiles at C5; the code is released when the test ends.
    int Compile(const std::string& text, Bytes* out) {
        uint8_t code[kFormulaCodeBuffer];
        CompileResult r;
        int st = FormulaCompile(text.c_str(), kC5, code, &r);
        if (st) return st;
        out->assign(code, code + r.codeLength);
        kept_.push_back(*out);
        return 0;
    }
    static std::string Text(const Bytes& code, uint8_t options = 0) {
        char buf[1200];
        FormulaDecompileText(code.data(), code.size(), kC5, buf, sizeof buf, options);
        return buf;
    }
    // The code with every range node written out as its bytes, so that two
    // compilations compare by what they refer to.
    static std::string Shape(const Bytes& code) {
        std::string s;
        const uint8_t* p = code.data();
        const uint8_t* end = p + code.size();
        while (p && p < end) {
            const uint8_t* next = FormulaTokenEnd(p, end);
            if (!next) next = end;
            if (*p == kOpRange) {
                FarAddr node = CodeGetU32(p + 1);
                const uint8_t* d = CellFarPtr(node);
                uint8_t kind = d[0] & 0x0F;
                s += "[node " + std::to_string(kind) + ":";
                if (kind == kNodeNameRef) s += (FormulaNameRefIsAbsolute(node) ? "$" : "") + std::string(RefNodeName(node));
                else s.append(reinterpret_cast<const char*>(d + 1), 11);
                s += "]";
            } else {
                s.append(reinterpret_cast<const char*>(p), static_cast<size_t>(next - p));
            }
            if (*p == kOpEnd) {
                s.append(reinterpret_cast<const char*>(next), static_cast<size_t>(end - next));
                break;
            }
            p = next;
        }
        return s;
    }

    // Compile, decompile, compile again: the same code and the same text.
    void ExpectFixedPoint(const std::string& typed, uint8_t options, const std::string& expected = "") {
        SCOPED_TRACE(typed);
        Bytes first, second;
        ASSERT_EQ(Compile(typed, &first), 0);
        std::string text = Text(first, options);
        if (!expected.empty()) {
            EXPECT_EQ(text, expected);
        }
        ASSERT_EQ(Compile(text, &second), 0) << text;
        EXPECT_EQ(Shape(first), Shape(second)) << text;
        EXPECT_EQ(Text(second, options), text);
    }

    std::vector<Bytes> kept_;
};

TEST_F(Decompile, OperatorsParenthesesStringsAndNotesComeBackAsTyped) {
    struct Case {
        const char* typed;
        const char* text;
    } cases[] = {
        {"1+2*3", "1+2*3"},
        {"(1+2)*3", "(1+2)*3"},
        {"+5", "+5"},
        {"-5", "-5"},
        {"-2^2", "-2^2"},
        {"(-2)^2", "(-2)^2"},
        {"2^3^2", "2^3^2"},
        {"7-2-4", "7-2-4"},
        {"7-(2-4)", "7-(2-4)"},
        {"1/2", "+1/2"},  // would read as a fraction
        {"1=2", "1=2"},
        {"1<>2", "1<>2"},
        {"1<=2", "1<=2"},
        {"1>=2", "1>=2"},
        {"1<2", "1<2"},
        {"1>2", "1>2"},
        {"1#and#2", "1#AND#2"},
        {"1#OR#2", "1#OR#2"},
        {"#NOT#1", "#NOT#1"},
        {"++1", "++1"},
        {"\"a\"&\"b\"", "+\"a\"&\"b\""},
        {"\"A\"\"B\"", "+\"A\"\"B\""},
        {"1.5E+20*2", ""},
        {"0.1+1", ""},
        {"A1 + 2", "+A1+2"},
        {"+2 + A1", "2+A1"},
        {"1+2;a remark", "1+2;a remark"},
        {"A1;", "+A1;"},
    };
    for (const auto& c : cases) ExpectFixedPoint(c.typed, 0, c.text);
}

TEST_F(Decompile, EveryReferenceFormIsWrittenRelativeToTheFormulasCell) {
    struct Case {
        const char* typed;
        const char* text;
    } cases[] = {
        {"A1", "+A1"},
        {"$A$1", "+$A$1"},
        {"$A1", "+$A1"},
        {"A$1", "+A$1"},
        {"a1", "+A1"},
        {"IV8192", "+IV8192"},
        {"B:C3", "+B:C3"},
        {"$B:$C$3", "+$B:$C$3"},
        {"A:$C$3", "+A:$C$3"},
        {"A1..B2", "+A1..B2"},
        {"$A$1..$B$2", "+$A$1..$B$2"},
        {"A1.B2", "+A1..B2"},
        {"A:A1..B:B2", "+A1..B:B2"},
        {"!A1", "+A1..A1"},
        {"@SUM(A1..A3,B:C1)", "@SUM(A1..A3,B:C1)"},
        {"@COLS(A1)", "@COLS(A1)"},
        {"A1 * B2", "+A1*B2"},
        {"@SUM(A1 , B1)", "@SUM(A1,B1)"},
    };
    for (const auto& c : cases) ExpectFixedPoint(c.typed, 0, c.text);
}

TEST_F(Decompile, FilePrefixedReferencesKeepTheirFile) {
    // The linked file is not open: the reference keeps the link's own sheets.
    ExpectFixedPoint("+<<OTHER.CW4>>A1", 0);
    ExpectFixedPoint("@SUM(<<OTHER.CW4>>A1..B3)", 0);
    ExpectFixedPoint("+<<OTHER.CW4>>A1 + 2", 0);
    // Names of the linked file, "$" kept, whether the file gives them or not.
    for (const char* typed : {"+<<OTHER.CW4>>TOTAL", "+<<OTHER.CW4>>$TOTAL*2", "@SUM(<<OTHER.CW4>>$TOTAL)",
                              "@SUM(<<OTHER.CW4>>TOTAL,<<OTHER.CW4>>$TOTAL)"}) {
        ExpectFixedPoint(typed, 0, typed);
    }
    FileSpec spec;
    ASSERT_EQ(FileSpecFromText(&spec, "OTHER.CW4"), 0);
    FileId link = 0;
    ASSERT_EQ(LinkFindOrAdd(&link, &spec), 0);
    ASSERT_EQ(RangeNameLinkedUpdate(link, "RATE", AddrMake(1, 1, 0), AddrMake(1, 1, 0)), kErrOk);
    ExpectFixedPoint("+<<OTHER.CW4>>$RATE+<<OTHER.CW4>>RATE", kDecompileNames, "+<<OTHER.CW4>>$RATE+<<OTHER.CW4>>RATE");
    // An absolute range the file names is written as the name with "$"
    // (which compiles to the reference to the name).
    Bytes code;
    ASSERT_EQ(Compile("@SUM(<<OTHER.CW4>>$B$2..$B$2)", &code), 0);
    EXPECT_EQ(Text(code, kDecompileNames), "@SUM(<<OTHER.CW4>>$RATE)");
    ASSERT_EQ(Compile("+<<OTHER.CW4>>A1", &code), 0);
    EXPECT_NE(Text(code).find("<<"), std::string::npos);
    EXPECT_NE(Text(code).find("OTHER.CW4>>"), std::string::npos);
}

// A reference to an open file stays a range of its link: while the file is
// open it resolves onto the file's sheets, and once the file closes it is
// still the link's, read from the kept values and written with its file.
TEST_F(Decompile, AReferenceToAnOpenFileStaysALinkThatOutlivesIt) {
    FileId other = -1;
    ASSERT_EQ(FileListAppend(2, "C:\\OPEN.CW4", &other), kErrOk);
    int first = FileFirstSheet(other);
    ASSERT_GT(first, 0);
    ASSERT_EQ(CellStoreNumberValue(AddrMake(0, 0, static_cast<uint32_t>(first + 1)), 42), kErrOk);
    // The link to it is matched to the open file (the link layer does this
    // when a file opens).
    FileSpec spec;
    ASSERT_EQ(FileSpecFromText(&spec, "C:\\OPEN.CW4"), 0);
    FileId link = 0;
    ASSERT_EQ(LinkFindOrAdd(&link, &spec), 0);
    ASSERT_EQ(LinkSetOpen(LinkIndexOf(link), other, 0, false), 0);
    ASSERT_TRUE(LinkIdIsOpen(link));
    Bytes code;
    ASSERT_EQ(Compile("+<<C:\\OPEN.CW4>>B:A1*2", &code), 0);
    ASSERT_EQ(code[0], kOpRange);
    FarAddr node = CodeGetU32(&code[1]);
    EXPECT_EQ(RefNodeFileId(node), link);
    RangeRecord r;
    ASSERT_EQ(RefNodeToRange(node, &r, kResolveNoLinked), kErrOk);
    EXPECT_EQ(r.start, AddrMake(0, 0, static_cast<uint32_t>(first + 1)));
    EXPECT_EQ(r.link, 0) << "read from the store while the file is open";
    EXPECT_EQ(Compile("+<<C:\\OPEN.CW4>>C:A1", &code), kCompileSyntaxError) << "the open file has two sheets";

    // The file closes: the same node is the link's second sheet, read from
    // the kept values, and its text still names the file.
    ASSERT_EQ(LinkSetOpen(LinkIndexOf(link), -1, 0, false), 0);
    ASSERT_FALSE(LinkIdIsOpen(link));
    RangeNamesLinkState(link, 1);   // what the link layer tells the model
    ASSERT_EQ(RefNodeToRange(node, &r, kResolveLoadLinked), kErrOk);
    EXPECT_EQ(r.start, AddrMake(0, 0, 1));
    EXPECT_EQ(r.link, link);
    EXPECT_EQ(Text(code), "+<<C:\\OPEN.CW4>>B:A1..B:A1*2");
    ASSERT_EQ(LinkSetOpen(LinkIndexOf(link), other, 0, false), 0);
    std::string text = Text(code);
    EXPECT_NE(text.find("OPEN.CW4>>"), std::string::npos) << text;
    ExpectFixedPoint("+<<C:\\OPEN.CW4>>B:A1*2", 0);
    ExpectFixedPoint("@SUM(<<C:\\OPEN.CW4>>A:A1..B:B2)", 0);
    // The open file's names, with and without "$".
    ASSERT_EQ(RangeNameAssign("SALES", AddrMake(0, 0, static_cast<uint32_t>(first)),
                              AddrMake(0, 2, static_cast<uint32_t>(first)), 0),
              kErrOk);
    ExpectFixedPoint("@SUM(<<C:\\OPEN.CW4>>$SALES)", 0, "@SUM(<<C:\\OPEN.CW4>>$SALES)");
    ExpectFixedPoint("@SUM(<<C:\\OPEN.CW4>>SALES)", 0, "@SUM(<<C:\\OPEN.CW4>>SALES)");
}

TEST_F(Decompile, ARefusedFormulaLeavesNoUndefinedName) {
    int16_t file = FileOfSheet(0);
    Bytes code;
    EXPECT_EQ(Compile("+NEWNAME+", &code), kCompileSyntaxError);
    EXPECT_EQ(RangeNameFind("NEWNAME", file), 0u);
    uint8_t buf[kFormulaCodeBuffer];
    CompileResult r;
    EXPECT_EQ(FormulaCompile("ALONE", kC5, buf, &r, true), kCompileSyntaxError);
    EXPECT_EQ(RangeNameFind("ALONE", file), 0u);
    ASSERT_EQ(Compile("+KEPT", &code), 0);
    EXPECT_NE(RangeNameFind("KEPT", file), 0u);
}

TEST_F(Decompile, RangeNamesComeBackWhenAsked) {
    ASSERT_EQ(RangeNameAssign("sales", AddrMake(0, 0, 0), AddrMake(1, 2, 0), 0), kErrOk);
    ASSERT_EQ(RangeNameAssign("rate", AddrMake(3, 0, 0), AddrMake(3, 0, 0), 0), kErrOk);
    ASSERT_EQ(RangeNameAssign("ab12", AddrMake(4, 0, 0), AddrMake(4, 2, 0), 0), kErrOk);
    ASSERT_EQ(RangeNameAssign("q1", AddrMake(5, 0, 0), AddrMake(5, 0, 0), 0), kErrOk);
    struct Case {
        const char* typed;
        const char* named;
        const char* plain;
    } cases[] = {
        {"@SUM(SALES)", "@SUM(SALES)", "@SUM(A1..B3)"},
        {"@SUM($sales)", "@SUM($SALES)", "@SUM($A$1..$B$3)"},
        {"RATE*2", "+RATE*2", "+D1*2"},
        {"$RATE*2", "+$RATE*2", "+$D$1*2"},
        {"+A1..B3", "+SALES", "+A1..B3"},
        // Mixed references are no name's: the name would lose the "$".
        {"+$D1", "+$D1", "+$D1"},
        // A name that reads as a cell address would mean that cell when
        // typed back: the range stays a range.
        {"@SUM(E1..E3)", "@SUM(E1..E3)", "@SUM(E1..E3)"},
        {"+F1*2", "+F1*2", "+F1*2"},
    };
    for (const auto& c : cases) {
        ExpectFixedPoint(c.typed, kDecompileNames, c.named);
        ExpectFixedPoint(c.typed, 0, c.plain);
    }
}

TEST_F(Decompile, UndefinedNamesAreWrittenAsTypedAndFollowTheirDefinition) {
    Bytes code;
    ASSERT_EQ(Compile("@SUM(COSTS)+costs*2", &code), 0);
    EXPECT_EQ(Text(code), "@SUM(COSTS)+COSTS*2");
    ExpectFixedPoint("@SUM(COSTS)+costs*2", 0);
    FarAddr name = RangeNameFind("COSTS", FileOfSheet(0));
    ASSERT_NE(name, 0u);
    EXPECT_EQ(RangeNameKind(name), kNodeUndefinedName);
    // Once defined, the references are the name's range.
    ASSERT_EQ(RangeNameAssign("COSTS", AddrMake(0, 0, 0), AddrMake(0, 3, 0), 0), kErrOk);
    EXPECT_EQ(Text(code), "@SUM(A1..A4)+A1..A4*2");
    EXPECT_EQ(Text(code, kDecompileNames), "@SUM(COSTS)+COSTS*2");
    // Written with "$" before it is defined, the name becomes an absolute
    // reference to its range.
    Bytes dollar;
    ASSERT_EQ(Compile("@SUM($RENTS)+RENTS", &dollar), 0);
    EXPECT_EQ(Text(dollar), "@SUM($RENTS)+RENTS");
    ExpectFixedPoint("@SUM($RENTS)+RENTS", 0);
    ASSERT_EQ(RangeNameAssign("RENTS", AddrMake(1, 0, 0), AddrMake(1, 1, 0), 0), kErrOk);
    EXPECT_EQ(Text(dollar), "@SUM($B$1..$B$2)+B1..B2");
    EXPECT_EQ(Text(dollar, kDecompileNames), "@SUM($RENTS)+RENTS");
}

TEST_F(Decompile, EveryFunctionNameOfTheKeywordTable) {
    int seen = 0;
    for (uint16_t number = 31; number < 31 + kFunctionCount; ++number) {
        const char* name = FunctionName(number);
        if (!name || !*name) continue;
        uint8_t spec = FnArgSpecOf(number);
        int count = spec & kArgCountMask;
        if ((spec & kArgCountByte) && count == 0) count = 1;
        std::string text = std::string("@") + name;
        if (count > 0) {
            text += "(";
            for (int i = 0; i < count; ++i) text += i ? ",A1..B2" : "A1..B2";
            text += ")";
        }
        ExpectFixedPoint(text, 0, text);
        ++seen;
    }
    EXPECT_GT(seen, 200);
}

TEST_F(Decompile, ExtendedFunctionsHideTheirNumber) {
    // Number 166 and above (214 aside) travel as a packed number and 166.
    const char* name = FunctionName(168);
    ASSERT_NE(name, nullptr);
    uint8_t spec = FnArgSpecOf(168);
    int count = spec & kArgCountMask;
    std::string text = std::string("@") + name + "(";
    for (int i = 0; i < count; ++i) text += i ? ",1" : "1";
    text += ")";
    Bytes code;
    ASSERT_EQ(Compile(text, &code), 0);
    ASSERT_GE(code.size(), 4u);
    EXPECT_EQ(code[code.size() - 3], kOpExtended);
    EXPECT_EQ(Text(code), text);
}

TEST_F(Decompile, ShortBuffersCutTheTextAndCellsWithoutFormulaGiveNothing) {
    Bytes code;
    ASSERT_EQ(Compile("@SUM(A1..B2)+123456", &code), 0);
    char buf[8];
    size_t n = FormulaDecompileText(code.data(), code.size(), kC5, buf, sizeof buf);
    EXPECT_EQ(n, 8u);
    EXPECT_STREQ(buf, "@SUM(A1");
    char cell[32] = "x";
    EXPECT_EQ(CellFormulaDecompile(AddrMake(9, 9, 0), cell, sizeof cell, 0), 0u);
    EXPECT_STREQ(cell, "");
    ASSERT_EQ(CellEnterTyped(AddrMake(1, 1, 0), "+A1*2"), 0);
    EXPECT_GT(CellFormulaText(AddrMake(1, 1, 0), cell, sizeof cell), 0u);
    EXPECT_STREQ(cell, "+A1*2");
}

}  // namespace
