#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/bytecode.h"
#include "core/files/filename.h"
#include "core/files/links.h"
#include "model/cells/modelhooks.h"
#include "model/cells/refnode.h"
#include "model/formula/compiler.h"
#include "model/formula/decompile.h"
#include "model/formula/filecode.h"
#include "model/names/rangenames.h"
#include "testsupport/model_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

class FileCodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::StartModel();
    }
    void TearDown() override { ModelReset(); }

    Bytes CompileAt(const char* text, CellAddr at) {
        uint8_t code[kFormulaCodeBuffer];
        CompileResult r;
        EXPECT_EQ(FormulaCompile(text, at, code, &r), 0) << text;
        return Bytes(code, code + r.codeLength);
    }
    Bytes ToFile(const Bytes& code, CellAddr base, uint8_t mode, uint8_t flags = 0) {
        uint8_t out[2048];
        size_t size = sizeof out;
        EXPECT_EQ(FormulaCodeToFile(code.data(), code.size(), flags, out, &size, base, mode), 0);
        return Bytes(out, out + size);
    }
};

TEST_F(FileCodeTest, RoundTripsInOwnAndFileForms) {
    const CellAddr base = AddrMake(2, 2, 0);
    const char* texts[] = {"1+2*3", "+A1*2+1", "$B$2", "@SUM(A1..B5)", "@SUM($A$1..$B$2)", "\"text\"",
                           "@ISEMPTY(A1)", "1;note", "@CHOOSE(1,2,3)", "1.5*-A1"};
    for (uint8_t mode : {uint8_t{0}, uint8_t{2}}) {
        for (const char* t : texts) {
            SCOPED_TRACE(std::string(t) + " mode " + std::to_string(mode));
            Bytes code = CompileAt(t, base);
            Bytes file = ToFile(code, base, mode);
            // The own form revives the very nodes, as undo does once the code is gone.
            if (mode == 0) {
                FormulaCodeRelease(code.data(), code.size());
            }
            uint8_t back[kFormulaCodeBuffer];
            size_t len = 0;
            uint8_t flags = 0;
            ASSERT_EQ(FormulaCodeConvert(file.data(), file.size(), back, &len, &flags, base, mode == 0 ? 0 : 1), 0);
            EXPECT_EQ(ToFile(Bytes(back, back + len), base, mode), file);
            if (mode == 0) {
                EXPECT_EQ(Bytes(back, back + len), code);
            }
            FormulaCodeRelease(back, len);
            if (mode != 0) {
                FormulaCodeRelease(code.data(), code.size());
            }
        }
    }
    EXPECT_EQ(RefNodeCountInUse(), 0);
}

// A name not defined yet goes to a file as its text and comes back as the
// same undefined name (once the model has forgotten it, as after a close), or
// as its range when the name has been defined by then.
TEST_F(FileCodeTest, UndefinedNamesTravelAsTheirText) {
    const CellAddr base = AddrMake(2, 2, 0);
    Bytes code = CompileAt("+UNDEF+1", base);
    Bytes file = ToFile(code, base, 0x24);
    FormulaCodeRelease(code.data(), code.size());
    ASSERT_NE(std::string(file.begin(), file.end()).find("UNDEF"), std::string::npos);
    ModelReset();
    uint8_t back[kFormulaCodeBuffer];
    size_t len = 0;
    uint8_t flags = 0;
    ASSERT_EQ(FormulaCodeConvert(file.data(), file.size(), back, &len, &flags, base, 0x10), 0);
    char text[256];
    ASSERT_GT(FormulaDecompileText(back, len, base, text, sizeof text, kDecompileNames), 0u);
    EXPECT_STREQ(text, "+UNDEF+1");
    EXPECT_EQ(ToFile(Bytes(back, back + len), base, 0x24), file);
    FormulaCodeRelease(back, len);

    ASSERT_EQ(RangeNameAssign("UNDEF", AddrMake(0, 0, 0), AddrMake(0, 0, 0), 0), kErrOk);
    ASSERT_EQ(FormulaCodeConvert(file.data(), file.size(), back, &len, &flags, base, 0x10), 0);
    EXPECT_EQ(back[0], kOpCell) << "a defined single-cell name reads as its cell";
    FormulaCodeRelease(back, len);
}

// A range whose corners were lost (start row -1) comes back from the own
// form as an invalid range, not as a range that resolves to nonsense.
TEST_F(FileCodeTest, InvalidRangeSurvivesTheOwnForm) {
    RangeRecord lost = RangeMake(AddrMake(0, 0xFFFF, 0), AddrMake(1, 4, 0));
    FarAddr node = RefNodeMake(kNodeInvalid, lost, 0);
    ASSERT_NE(node, 0u);
    EXPECT_EQ(RefNodeKind(node), kNodeInvalid);
    EXPECT_EQ(RefNodeMake(kNodeName, lost, 0), 0u);
    Bytes code{kOpRange, 0, 0, 0, 0, kOpEnd};
    CodePutU32(&code[1], node);
    Bytes file = ToFile(code, 0, 0);
    FormulaCodeRelease(code.data(), code.size());
    uint8_t back[kFormulaCodeBuffer];
    size_t len = 0;
    ASSERT_EQ(FormulaCodeConvert(file.data(), file.size(), back, &len, nullptr, 0, 0), 0);
    ASSERT_EQ(back[0], kOpRange);
    FarAddr again = CodeGetU32(back + 1);
    EXPECT_EQ(again, node);  // revived
    EXPECT_EQ(RefNodeKind(again), kNodeInvalid);
    RangeRecord r;
    EXPECT_EQ(RefNodeToRange(again, &r), kErrBadRef);
    FormulaCodeRelease(back, len);
    EXPECT_EQ(RefNodeCountInUse(), 0);
}

TEST_F(FileCodeTest, ExtendedFunctionTravelsAsNamedCall) {
    Bytes code = CompileAt("@ISEMPTY(1)", 0);
    Bytes file = ToFile(code, 0, 2);
    std::string name = "@<<@Qzr>>ISEMPTY(";
    Bytes want{kOpPacked, 2, 0, kOpAddinCall, 1, static_cast<uint8_t>(7 + 13), 0, 24, 1};
    want.insert(want.end(), name.begin(), name.end());
    want.push_back(0);
    want.push_back(kOpEnd);
    EXPECT_EQ(file, want);
    uint8_t back[kFormulaCodeBuffer];
    size_t len = 0;
    ASSERT_EQ(FormulaCodeConvert(file.data(), file.size(), back, &len, nullptr, 0, 8), 0);
    EXPECT_EQ(Bytes(back, back + len), code);
}

TEST_F(FileCodeTest, AddinCallHeaderFollowsFormulaFlags) {
    Bytes code{kOpAddinCall, 0, 3, 0, 'F', 'O', 'O', kOpEnd};
    struct Case {
        uint8_t flags;
        Bytes file;
        uint8_t readFlags;
    } cases[] = {
        {0x20, {kOpAddinCall, 0, 3, 0, 'F', 'O', 'O', kOpEnd}, 0x20},
        {0x40, {kOpAddinCall, 0, 5, 0, 24, 1, 'F', 'O', 'O', kOpEnd}, 0x40},
        {0x00, {kOpAddinCall, 0, 5, 0, 24, 2, 'F', 'O', 'O', kOpEnd}, 0x00},
    };
    for (const auto& c : cases) {
        Bytes file = ToFile(code, 0, 2, c.flags);
        EXPECT_EQ(file, c.file);
        uint8_t back[kFormulaCodeBuffer];
        size_t len = 0;
        uint8_t flags = 0;
        ASSERT_EQ(FormulaCodeConvert(file.data(), file.size(), back, &len, &flags, 0, 8), 0);
        EXPECT_EQ(Bytes(back, back + len), code);
        EXPECT_EQ(flags & 0x60, c.readFlags);
    }
}

TEST_F(FileCodeTest, OffsetModeStoresDistancesFromTheCell) {
    Bytes code = CompileAt("+A1", AddrMake(2, 2, 0));  // in C3
    Bytes file = ToFile(code, AddrMake(2, 2, 0), 0x24);
    ASSERT_EQ(file.size(), 7u);
    EXPECT_EQ(file[1], 7);  // all parts relative
    EXPECT_EQ(CodeGetU32(&file[2]), AddrMake(254, 8190, 0));
}

TEST_F(FileCodeTest, ReadingLimitsAndDamage) {
    // A 600-byte string is cut to 513.
    Bytes file{kOpString};
    file.insert(file.end(), 600, 'x');
    file.push_back(0);
    file.push_back(kOpEnd);
    uint8_t back[kFormulaCodeBuffer];
    size_t len = 0;
    ASSERT_EQ(FormulaCodeConvert(file.data(), file.size(), back, &len, nullptr, 0, 8), 0);
    EXPECT_EQ(len, 1 + 513 + 1 + 1u);
    // A name text that is a single cell becomes a cell operand.
    Bytes name{kOpRefName, 'B', '2', 0, kOpEnd};
    ASSERT_EQ(FormulaCodeConvert(name.data(), name.size(), back, &len, nullptr, 0, 1), 0);
    EXPECT_EQ(back[0], kOpCell);
    // Damaged code gives an error, never a read past the end, and no nodes stay.
    const Bytes damaged[] = {
        {kOpNumber, 1, 2, 3},                                   // cut operand
        {kOpPacked, 2, 0},                                      // no end
        {kOpString, 'a', 'b'},                                  // unterminated string
        {kOpAdd, kOpEnd},                                       // operator without operands
        {kOpRange, 0xFF, 0, 0, 0, 0, 1, 0, 0, 0, kOpAddinCall, 0, 0xFF, 0xFF, kOpEnd},  // call past the end
        {kOpRefName, '1', 'x', '.', 'y', 0, kOpEnd},            // neither a range nor a name
    };
    for (const auto& d : damaged) {
        EXPECT_NE(FormulaCodeConvert(d.data(), d.size(), back, &len, nullptr, 0, 1), 0);
        EXPECT_EQ(back[0], kOpEnd);
    }
    EXPECT_EQ(RefNodeCountInUse(), 0);
    // Too long for the code buffer.
    Bytes big;
    for (int i = 0; i < 400; ++i) big.insert(big.end(), {kOpPacked, 2, 0});
    big.push_back(kOpEnd);
    EXPECT_EQ(FormulaCodeConvert(big.data(), big.size(), back, &len, nullptr, 0, 1), kErrFormulaTooLong);
    // The file form does not fit the caller's buffer.
    Bytes code = CompileAt("@SUM(A1..B2)", 0);
    uint8_t small[6];
    size_t size = sizeof small;
    EXPECT_EQ(FormulaCodeToFile(code.data(), code.size(), 0, small, &size, 0, 2), kErrFileCodeTooSmall);
    FormulaCodeRelease(code.data(), code.size());
    // A cell grows by a byte in the file form: a room of the code's own
    // length is refused when the tokens after it no longer fit, and nothing
    // is written past the room.
    Bytes cell = CompileAt("+A1*2+1+3+4", 0);
    std::vector<uint8_t> exact(cell.size());
    size = exact.size();
    EXPECT_EQ(FormulaCodeToFile(cell.data(), cell.size(), 0, exact.data(), &size, 0, 2), kErrFileCodeTooSmall);
    std::vector<uint8_t> enough(cell.size() + 1);
    size = enough.size();
    EXPECT_EQ(FormulaCodeToFile(cell.data(), cell.size(), 0, enough.data(), &size, 0, 2), 0);
    EXPECT_EQ(size, cell.size() + 1);
}

}  // namespace

// The file form of range operands that only the own form can carry as they
// are: lost corners and ranges of linked files.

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
