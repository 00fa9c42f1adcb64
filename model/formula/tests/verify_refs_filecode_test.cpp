// The file form of range operands that only the own form can carry as they
// are: lost corners and ranges of linked files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/files/filename.h"
#include "core/files/links.h"
#include "model/cells/modelhooks.h"
#include "model/cells/refnode.h"
#include "base/bytecode.h"
#include "model/formula/compiler.h"
#include "model/formula/filecode.h"
#include "testsupport/model_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

class FileFormRefs : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::StartModel();
        LinkTableReset();
    }
    void TearDown() override {
        ModelReset();
        LinkTableReset();
    }
    // A formula that is the one range operand `node`.
    static Bytes RangeFormula(FarAddr node) {
        Bytes code{kOpRange, 0, 0, 0, 0, kOpEnd};
        CodePutU32(&code[1], node);
        return code;
    }
    static Bytes ToFile(const Bytes& code, CellAddr base, uint8_t mode) {
        uint8_t out[512];
        size_t size = sizeof out;
        EXPECT_EQ(FormulaCodeToFile(code.data(), code.size(), 0, out, &size, base, mode), 0);
        return Bytes(out, out + size);
    }
};

// Written in place, lost corners would read back as a range over whatever
// they hold (row 8192 of column IV and the like).
TEST_F(FileFormRefs, LostCornersBecomeAnInvalidReference) {
    RangeRecord lost = RangeMake(AddrMake(0, 0xFFFF, 0), AddrMake(1, 4, 0));
    FarAddr node = RefNodeMake(kNodeInvalid, lost, 0);
    ASSERT_NE(node, 0u);
    Bytes code = RangeFormula(node);
    for (uint8_t mode : {uint8_t{2}, uint8_t{0x22}, uint8_t{0x24}}) {
        SCOPED_TRACE(mode);
        Bytes file = ToFile(code, AddrMake(2, 2, 0), mode);
        ASSERT_EQ(file.size(), 6u);
        EXPECT_EQ(file[0], kOpInvalidRef);
        uint8_t back[kFormulaCodeBuffer];
        size_t len = 0;
        ASSERT_EQ(FormulaCodeConvert(file.data(), file.size(), back, &len, nullptr, AddrMake(2, 2, 0), 8), 0);
        EXPECT_EQ(back[0], kOpInvalidRef);
    }
    FormulaCodeRelease(code.data(), code.size());
    EXPECT_EQ(RefNodeCountInUse(), 0);
}

// No file id travels outside the own form: a linked range goes as its text
// with the file prefix and comes back as a range of the same link.
TEST_F(FileFormRefs, LinkedRangeKeepsItsFile) {
    FileSpec spec;
    ASSERT_EQ(FileSpecFromText(&spec, "C:\\DATA\\OTHER.CW4"), 0);
    FileId link = 0;
    ASSERT_EQ(LinkFindOrAdd(&link, &spec), 0);
    ASSERT_TRUE(LinkIdIsLink(link));
    char prefix[200];
    *FilePrefixFormat(link, prefix) = 0;

    struct Case {
        uint8_t flags;
        uint8_t opcode;
        std::string text;
    } cases[] = {
        {0xFF, kOpRefName, std::string(prefix) + "A:A1..A:B3"},
        {0xC0, kOpRefNameAbs, std::string(prefix) + "$A:$A$1..$A:$B$3"},
    };
    const CellAddr base = AddrMake(4, 4, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        RangeRecord r = RangeMake(AddrMake(0, 0, 0), AddrMake(1, 2, 0));
        r.flags = c.flags;
        FarAddr node = RefNodeForRange(r, link);
        ASSERT_NE(node, 0u);
        Bytes code = RangeFormula(node);
        Bytes file = ToFile(code, base, 2);
        Bytes want{c.opcode};
        want.insert(want.end(), c.text.begin(), c.text.end());
        want.push_back(0);
        want.push_back(kOpEnd);
        EXPECT_EQ(file, want);

        uint8_t back[kFormulaCodeBuffer];
        size_t len = 0;
        ASSERT_EQ(FormulaCodeConvert(file.data(), file.size(), back, &len, nullptr, base, 8), 0);
        ASSERT_EQ(back[0], kOpRange);
        FarAddr again = CodeGetU32(back + 1);
        EXPECT_EQ(RefNodeKind(again), kNodeFormulaRange);
        EXPECT_EQ(RefNodeFileId(again), link);
        EXPECT_EQ(ToFile(Bytes(back, back + len), base, 2), file);
        FormulaCodeRelease(back, len);
        FormulaCodeRelease(code.data(), code.size());
    }
    // A linked single cell stays a range of the link, never a cell here.
    Bytes one{kOpRefName};
    std::string t = std::string(prefix) + "B2";
    one.insert(one.end(), t.begin(), t.end());
    one.push_back(0);
    one.push_back(kOpEnd);
    uint8_t back[kFormulaCodeBuffer];
    size_t len = 0;
    ASSERT_EQ(FormulaCodeConvert(one.data(), one.size(), back, &len, nullptr, base, 8), 0);
    ASSERT_EQ(back[0], kOpRange);
    EXPECT_EQ(RefNodeFileId(CodeGetU32(back + 1)), link);
    FormulaCodeRelease(back, len);
    EXPECT_EQ(RefNodeCountInUse(), 0);
}

// Reading a formula marks its functions used, as compiling it does.
TEST_F(FileFormRefs, ReadFunctionsAreMarkedUsed) {
    // A basic function and an extended one (read back from its named call).
    for (const char* text : {"@SUM(1,2)", "@ISEMPTY(1)"}) {
        SCOPED_TRACE(text);
        uint8_t code[kFormulaCodeBuffer];
        CompileResult cr;
        ASSERT_EQ(FormulaCompile(text, 0, code, &cr), 0);
        Bytes file = ToFile(Bytes(code, code + cr.codeLength), 0, 2);
        for (uint8_t& spec : FnArgSpec) spec = static_cast<uint8_t>(spec & ~kArgUsed);
        uint8_t back[kFormulaCodeBuffer];
        size_t len = 0;
        ASSERT_EQ(FormulaCodeConvert(file.data(), file.size(), back, &len, nullptr, 0, 8), 0);
        // Exactly the one function of the formula.
        int used = 0;
        for (uint8_t spec : FnArgSpec) used += (spec & kArgUsed) ? 1 : 0;
        EXPECT_EQ(used, 1);
    }
}

}  // namespace
