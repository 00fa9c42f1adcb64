// Range names of another file: formulas name a closed file's ranges by the
// names the file gives them and read its cached cells; when the file is
// opened they follow its own names and cells, and when it is closed again
// they read what its file on disk holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/engine/valstack.h"
#include "core/files/links.h"
#include "core/files/tests/access_fixture.h"
#include "model/cells/entry.h"
#include "base/bytecode.h"
#include "model/cells/rangeiter.h"
#include "model/cells/refnode.h"
#include "model/cells/store.h"
#include "model/formula/decompile.h"
#include "model/formula/filecode.h"
#include "model/links/linkcache.h"
#include "model/names/rangenames.h"
#include "model/recalc/recalc.h"
#include "model/structure/structure.h"
#include "testsupport/model_fixture.h"

namespace {

uint16_t Packed(int v) {
    ValPushLongDouble(v);
    return ValPopPacked();
}

// The file on disk: column A of its first sheet holds 100, 101, ...,
// column B 200, 201, ...; its range names are these.
struct DiskName {
    const char* text;
    CellAddr start;
    CellAddr end;
};
std::vector<DiskName> gDiskNames;
int gNameReads = 0;
int gBoxReads = 0;

ErrCode ReadBox(FileHandle*, LinkCacheEntry* entry, uint8_t sheet, CellAddr start, CellAddr end) {
    ++gBoxReads;
    for (uint32_t c = AddrColumn(start); c <= AddrColumn(end) && c < 2; ++c) {
        for (uint32_t row = AddrRow(start); row <= AddrRow(end) && row < 20; ++row) {
            if (sheet != 0) continue;
            int v = static_cast<int>(100 * (c + 1) + row);
            if (ErrCode e = LinkCellEnter(AddrMake(c, row, 0), entry, CellRefMakeImmediate(Packed(v)))) return e;
        }
    }
    return kErrOk;
}

ErrCode ReadNames(FileHandle*, FileId link) {
    ++gNameReads;
    for (const DiskName& n : gDiskNames) {
        if (ErrCode e = RangeNameLinkedUpdate(link, n.text, n.start, n.end)) return e;
    }
    return kErrOk;
}

class LinkedNames : public FilesTest {
protected:
    static constexpr const char* kPath = "D:\\SOURCE.CW4";
    FileId link = -1;
    void SetUp() override {
        FilesTest::SetUp();
        testsupport::StartModel();
        RangeNamesReset();
        LinkTableReset();
        LinkCacheFreeAll();
        ArgSeparatorSet(',');
        gDiskNames = {{"SALES", AddrMake(0, 0, 0), AddrMake(0, 2, 0)}, {"RATE", AddrMake(1, 1, 0), AddrMake(1, 1, 0)}};
        gNameReads = 0;
        gBoxReads = 0;
        LinkCacheReader reader;
        reader.readBox = ReadBox;
        reader.readNames = ReadNames;
        LinkCacheSetReader(reader);
        // As start-up wires them: the link table tells the names when a
        // linked file opens, and a closing file hands its names over.
        LinkHooks hooks;
        hooks.refState = [](FileId id, int state) { RangeNamesLinkState(id, state); };
        LinkSetHooks(hooks);
        FileListSetTearDownHook([](FileId n) { RangeNamesFileClosed(n); });
        MakeFile("SOURCE.CW4", "worksheet");
        FileSpec s = Spec(kPath);
        ASSERT_EQ(LinkFindOrAdd(&link, &s), 0);
    }
    void TearDown() override {
        FileListSetTearDownHook(nullptr);
        LinkSetHooks(LinkHooks{});
        LinkCacheSetReader(LinkCacheReader{});
        ValDropN(ValDepth());
        RangeNamesReset();
        LinkCacheFreeAll();
        LinkTableReset();
        ModelReset();
        FilesTest::TearDown();
    }
    // Opens the file as it is now: its first sheet holds 1, 2, 3, ... in
    // column A, and SALES names A1..A3 there.
    FileId Open() {
        FileId n = -1;
        EXPECT_EQ(FileListAppend(1, kPath, &n), kErrOk);
        const uint32_t first = static_cast<uint32_t>(FileFirstSheet(n));
        for (uint32_t row = 0; row < 10; ++row) {
            EXPECT_EQ(CellStoreNumberValue(AddrMake(0, row, first), row + 1), kErrOk);
        }
        EXPECT_EQ(RangeNameAssign("SALES", AddrMake(0, 0, first), AddrMake(0, 2, first), 0), kErrOk);
        EXPECT_EQ(LinkUpdateOpenState(), kErrOk);
        EXPECT_TRUE(LinkIdIsOpen(link));
        return n;
    }
    void Close(FileId n) {
        ASSERT_EQ(LinkDetachFile(n), kErrOk);
        ASSERT_EQ(FileRemove(n), kErrOk);
        EXPECT_FALSE(LinkIdIsOpen(link));
    }
    static void Enter(const char* cell, const char* text) { testsupport::Enter(cell, text); }
    static long double Value(const char* cell) {
        RecalcIfNeeded(true);
        long double v = -999;
        if (!CellNumberAt(testsupport::CellAt(cell), &v)) return -1;  // ERR
        return v;
    }
    // The sum of what the model reads for a range operand of the formula
    // (the first unless told): while the file is closed, the cells the
    // link's cache holds.
    static long double Read(const char* cell, int operand = 1) {
        size_t length = 0;
        const uint8_t* code = FormulaCodeAt(testsupport::CellAt(cell), &length);
        const uint8_t* end = code ? code + length : nullptr;
        for (const uint8_t* p = code; p && p < end && *p != kOpEnd; p = FormulaTokenEnd(p, end)) {
            if (*p != kOpRange || --operand > 0) continue;
            RangeIter it;
            if (!RangeIterInit(CodeGetU32(p + 1), 0, 1, &it)) return -1;
            long double sum = 0;
            while (RangeIterNext(&it)) sum += ValPopLongDouble();
            return sum;
        }
        return -2;
    }
    static std::string Text(const char* cell) {
        char buf[512];
        CellFormulaText(testsupport::CellAt(cell), buf, sizeof buf);
        return buf;
    }
    uint8_t KindOf(const char* name) const { return RangeNameKind(RangeNameFind(name, link)); }
};

TEST_F(LinkedNames, AClosedFilesNamesAreReadFromItAndTheirCellsFromTheCache) {
    struct Case {
        const char* typed;
        long double read;    // the cells the reference reads (-1: none)
        const char* name;    // the link's name it made
        uint8_t kind;
        const char* shown = nullptr;  // how the text writes it, when not by the name
    } cases[] = {
        {"@SUM(<<D:\\SOURCE.CW4>>SALES)", 100 + 101 + 102, "SALES", kNodeLinkedName},
        {"+<<D:\\SOURCE.CW4>>rate*2", 201, "RATE", kNodeLinkedName},
        {"@SUM(<<D:\\SOURCE.CW4>>MISSING)", -1, "MISSING", kNodeUndefinedName},
        {"@SUM(<<D:\\SOURCE.CW4>>A1..B2)", 100 + 101 + 200 + 201, nullptr, 0, "A:A1..A:B2"},
    };
    int row = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string cell = "C" + std::to_string(row++);
        Enter(cell.c_str(), c.typed);
        EXPECT_EQ(Read(cell.c_str()), c.read);
        if (c.name) {
            EXPECT_EQ(KindOf(c.name), c.kind);
        }
        // The text names the file (and the name), and compiles to the same.
        std::string text = Text(cell.c_str());
        EXPECT_NE(text.find("SOURCE.CW4>>" + std::string(c.shown ? c.shown : c.name)), std::string::npos) << text;
        Enter("E1", text.c_str());
        EXPECT_EQ(Text("E1"), text);
    }
    // SALES had the file's names read, RATE was known by then, and a name
    // the file did not give was looked for once more.
    EXPECT_EQ(gNameReads, 2);
    // The names are the link's, not the formula's file's.
    EXPECT_EQ(RangeNameFind("SALES", FileOfSheet(0)), 0u);
}

TEST_F(LinkedNames, ANameTheFileGivesAnotherRangeIsReadAgain) {
    Enter("C1", "@SUM(<<D:\\SOURCE.CW4>>SALES)");
    Enter("C2", "@SUM(<<D:\\SOURCE.CW4>>LATER)");
    EXPECT_EQ(Read("C1"), 303);
    EXPECT_EQ(Read("C2"), -1);
    // The file was read again: SALES is A2..A4 now, and it gives LATER.
    ASSERT_EQ(RangeNameLinkedUpdate(link, "SALES", AddrMake(0, 1, 0), AddrMake(0, 3, 0)), kErrOk);
    ASSERT_EQ(RangeNameLinkedUpdate(link, "LATER", AddrMake(1, 0, 0), AddrMake(1, 1, 0)), kErrOk);
    ASSERT_EQ(LinkCacheLoad(LinkCacheGet(link, false)), kErrOk);
    EXPECT_EQ(Read("C1"), 101 + 102 + 103);
    EXPECT_EQ(Read("C2"), 200 + 201);
    EXPECT_EQ(KindOf("LATER"), kNodeLinkedName);
    EXPECT_EQ(Text("C2"), "@SUM(<<D:\\SOURCE.CW4>>LATER)");
}

// Formulas written while the file was closed read it once it is open, follow
// its changes while it stays open, and read its file on disk once it is
// closed again.
TEST_F(LinkedNames, FormulasFollowTheFileWhenItOpensAndReadTheCacheWhenItCloses) {
    Enter("C1", "@SUM(<<D:\\SOURCE.CW4>>SALES)");
    Enter("C2", "@SUM(<<D:\\SOURCE.CW4>>A1..A3)");
    EXPECT_EQ(Read("C1"), 303);
    EXPECT_EQ(Read("C2"), 303);

    FileId n = Open();
    EXPECT_EQ(KindOf("SALES"), kNodeDoubleRef);
    EXPECT_EQ(Value("C1"), 1 + 2 + 3);
    EXPECT_EQ(Value("C2"), 1 + 2 + 3);
    // A row inserted above the name in the open file: the name and the
    // formula's range of the file move with their cells.
    const uint32_t first = static_cast<uint32_t>(FileFirstSheet(n));
    ASSERT_EQ(RowsInsert(RangeMake(AddrMake(0, 0, first), AddrMake(0, 0, first))), kErrOk);
    EXPECT_EQ(Value("C1"), 6);
    EXPECT_EQ(Value("C2"), 6);
    // The open file redefines the name: the link's name follows.
    ASSERT_EQ(RangeNameAssign("SALES", AddrMake(0, 1, first), AddrMake(0, 2, first), kAssignRedefine), kErrOk);
    EXPECT_EQ(Value("C1"), 1 + 2);
    // Formulas written while it is open name it the same way.
    Enter("C3", "+<<D:\\SOURCE.CW4>>SALES");
    EXPECT_EQ(Text("C3"), "+<<D:\\SOURCE.CW4>>SALES");

    // Saved as it is now, and closed: the names and ranges read the file on
    // disk, counted in the file's own sheet.
    gDiskNames[0] = {"SALES", AddrMake(0, 1, 0), AddrMake(0, 2, 0)};
    Close(n);
    EXPECT_EQ(KindOf("SALES"), kNodeLinkedName);
    RangeRecord kept;
    ASSERT_EQ(RangeNameRange(RangeNameFind("SALES", link), &kept), kErrOk);
    EXPECT_EQ(kept.start, AddrMake(0, 1, 0));
    EXPECT_EQ(kept.end, AddrMake(0, 2, 0));
    EXPECT_EQ(Read("C1"), 101 + 102);
    EXPECT_EQ(Read("C2"), 101 + 102 + 103);
    EXPECT_EQ(Text("C1"), "@SUM(<<D:\\SOURCE.CW4>>SALES)");
}

TEST_F(LinkedNames, ANameTheOpenFileDoesNotDefineIsUndefinedWhileItIsOpen) {
    Enter("C1", "+<<D:\\SOURCE.CW4>>RATE");
    EXPECT_EQ(Read("C1"), 201);
    FileId n = Open();
    EXPECT_EQ(KindOf("RATE"), kNodeUndefinedName);
    EXPECT_EQ(Value("C1"), -1);
    // Defined there later, the formula reads it.
    const uint32_t first = static_cast<uint32_t>(FileFirstSheet(n));
    ASSERT_EQ(RangeNameAssign("RATE", AddrMake(0, 4, first), AddrMake(0, 4, first), 0), kErrOk);
    EXPECT_EQ(KindOf("RATE"), kNodeDoubleRef);
    EXPECT_EQ(Value("C1"), 5);
    // Deleting the open file's name leaves the link's name standing for
    // nothing, not for freed memory.
    ASSERT_EQ(RangeNameDelete(RangeNameFind("RATE", n)), kErrOk);
    EXPECT_EQ(Value("C1"), -1);
    Close(n);
    // Closed, the file on disk gives the name again.
    EXPECT_EQ(KindOf("RATE"), kNodeLinkedName);
    EXPECT_EQ(Read("C1"), 201);
}

// A file that formulas reach only by ranges, no names: closing it reads its
// cells from the file on disk again.
TEST_F(LinkedNames, RangesAloneReadTheFileOnDiskAgainWhenItCloses) {
    Enter("C1", "@SUM(<<D:\\SOURCE.CW4>>A1..A3)");
    EXPECT_EQ(Read("C1"), 303);
    FileId n = Open();
    EXPECT_EQ(Value("C1"), 6);
    const int reads = gBoxReads;
    Close(n);
    EXPECT_GT(gBoxReads, reads);
    EXPECT_EQ(Read("C1"), 303);
}

// In a worksheet file a formula names a linked file's name with the file's
// prefix; read back, it is the link's name again, whose range comes when
// the loaded file's links' names are read.
TEST_F(LinkedNames, TheFileFormCarriesTheLinkedFilesName) {
    Enter("C1", "@SUM(<<D:\\SOURCE.CW4>>SALES)+@SUM(<<D:\\SOURCE.CW4>>B1..B2)");
    size_t length = 0;
    const uint8_t* code = FormulaCodeAt(testsupport::CellAt("C1"), &length);
    uint8_t file[512];
    size_t size = sizeof file;
    ASSERT_EQ(FormulaCodeToFile(code, length, 0, file, &size, testsupport::CellAt("C1"), 0x24), kErrOk);
    EXPECT_NE(std::string(reinterpret_cast<const char*>(file), size).find("SOURCE.CW4>>SALES"), std::string::npos);

    // A fresh session: the names and the cache are gone.
    RangeNamesReset();
    LinkCacheFreeAll();
    const int reads = gNameReads;
    uint8_t back[kFormulaCodeBuffer];
    size_t backLength = 0;
    uint8_t flags = 0;
    ASSERT_EQ(FormulaCodeConvert(file, size, back, &backLength, &flags, testsupport::CellAt("C1"), 0x22), kErrOk);
    // Loading reads no other file; the name waits, undefined.
    EXPECT_EQ(gNameReads, reads);
    EXPECT_EQ(KindOf("SALES"), kNodeUndefinedName);
    ASSERT_EQ(FormulaCellStore(testsupport::CellAt("C2"), back, backLength, flags), kErrOk);
    const int boxReads = gBoxReads;
    RangeNamesLinkedRead();
    EXPECT_EQ(gNameReads, reads + 1);
    EXPECT_GT(gBoxReads, boxReads);
    EXPECT_EQ(KindOf("SALES"), kNodeLinkedName);
    EXPECT_EQ(Text("C2"), "@SUM(<<D:\\SOURCE.CW4>>SALES)+@SUM(<<D:\\SOURCE.CW4>>A:B1..A:B2)");
    EXPECT_EQ(Read("C2"), 303);
    EXPECT_EQ(Read("C2", 2), 200 + 201);
}

// A range of a linked file that the file names is shown by that name,
// whether it was typed as the name or as the range, and compiles back to
// the same text; a range the name does not cover exactly stays a range.
TEST_F(LinkedNames, ARangeTheLinkedFileNamesIsShownByTheName) {
    // The file's names are read with the first name a formula gives.
    Enter("C1", "@SUM(<<D:\\SOURCE.CW4>>SALES)");
    struct Case {
        const char* typed;
        const char* shown;
        long double read;
    } cases[] = {
        {"@SUM(<<D:\\SOURCE.CW4>>A1..A3)", "@SUM(<<D:\\SOURCE.CW4>>SALES)", 303},
        {"@SUM(<<D:\\SOURCE.CW4>>A3..A1)", "@SUM(<<D:\\SOURCE.CW4>>SALES)", 303},
        {"@SUM(<<D:\\SOURCE.CW4>>B2..B2)", "@SUM(<<D:\\SOURCE.CW4>>RATE)", 201},
        // An absolute range is the name with "$"; a mixed one has no name form.
        {"@SUM(<<D:\\SOURCE.CW4>>$A$1..$A$3)", "@SUM(<<D:\\SOURCE.CW4>>$SALES)", 303},
        {"@SUM(<<D:\\SOURCE.CW4>>$A1..A3)", "@SUM(<<D:\\SOURCE.CW4>>A:$A1..A:A3)", 303},
        {"@SUM(<<D:\\SOURCE.CW4>>A1..A2)", "@SUM(<<D:\\SOURCE.CW4>>A:A1..A:A2)", 201},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Enter("C2", c.typed);
        EXPECT_EQ(Text("C2"), c.shown);
        EXPECT_EQ(Read("C2"), c.read);
        // Without names asked for, the range as it is.
        char plain[512];
        CellFormulaDecompile(testsupport::CellAt("C2"), plain, sizeof plain, 0);
        EXPECT_EQ(std::string(plain).find("SALES"), std::string::npos) << plain;
        // What is shown compiles to what reads the same cells and shows the
        // same text.
        Enter("E1", Text("C2").c_str());
        EXPECT_EQ(Text("E1"), c.shown);
        EXPECT_EQ(Read("E1"), c.read);
    }
}

TEST_F(LinkedNames, AnOpenLinkedFileNamesTheRangeByItsOwnNameUntilTheNameGoes) {
    // On disk SALES is A1..A2; the open file's SALES is A1..A3.
    gDiskNames[0] = {"SALES", AddrMake(0, 0, 0), AddrMake(0, 1, 0)};
    Enter("C1", "@SUM(<<D:\\SOURCE.CW4>>A1..A3)");
    EXPECT_EQ(Text("C1"), "@SUM(<<D:\\SOURCE.CW4>>A:A1..A:A3)");
    FileId n = Open();
    EXPECT_EQ(Text("C1"), "@SUM(<<D:\\SOURCE.CW4>>SALES)");
    Enter("C2", "@SUM(<<D:\\SOURCE.CW4>>A1..A2)");
    EXPECT_EQ(Text("C2"), "@SUM(<<D:\\SOURCE.CW4>>A:A1..A:A2)");
    // The open file deletes its name: the range is a range again.
    ASSERT_EQ(RangeNameDelete(RangeNameFind("SALES", n)), kErrOk);
    EXPECT_EQ(Text("C1"), "@SUM(<<D:\\SOURCE.CW4>>A:A1..A:A3)");
    EXPECT_EQ(Value("C1"), 1 + 2 + 3);
    Close(n);
}

TEST_F(LinkedNames, ARangeLosesTheClosedFilesNameWhenTheNameGoes) {
    Enter("C1", "+<<D:\\SOURCE.CW4>>RATE");
    Enter("C2", "@SUM(<<D:\\SOURCE.CW4>>A1..A3)");
    EXPECT_EQ(Text("C2"), "@SUM(<<D:\\SOURCE.CW4>>SALES)");
    ASSERT_EQ(RangeNameDelete(RangeNameFind("SALES", link)), kErrOk);
    EXPECT_EQ(Text("C2"), "@SUM(<<D:\\SOURCE.CW4>>A:A1..A:A3)");
    EXPECT_EQ(Read("C2"), 303);
}

// In a worksheet file a linked range that the file names travels as the
// name, so that read back it follows the name; other linked ranges travel
// as their text.
TEST_F(LinkedNames, TheFileFormWritesALinkedRangeAsTheNameThatCoversIt) {
    Enter("C1", "+<<D:\\SOURCE.CW4>>RATE");
    struct Case {
        const char* typed;
        const char* written;  // the text operand in the file
        uint8_t op;
    } cases[] = {
        {"@SUM(<<D:\\SOURCE.CW4>>A1..A3)", "<<D:\\SOURCE.CW4>>SALES", kOpRefName},
        {"@SUM(<<D:\\SOURCE.CW4>>$A$1..$A$3)", "<<D:\\SOURCE.CW4>>$SALES", kOpRefNameAbs},
        {"@SUM(<<D:\\SOURCE.CW4>>$A$1..$A$2)", "<<D:\\SOURCE.CW4>>$A:$A$1..$A:$A$2", kOpRefNameAbs},
        {"@SUM(<<D:\\SOURCE.CW4>>A1..A2)", "<<D:\\SOURCE.CW4>>A:A1..A:A2", kOpRefName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Enter("C2", c.typed);
        size_t length = 0;
        const uint8_t* code = FormulaCodeAt(testsupport::CellAt("C2"), &length);
        uint8_t file[512];
        size_t size = sizeof file;
        ASSERT_EQ(FormulaCodeToFile(code, length, 0, file, &size, testsupport::CellAt("C2"), 0x24), kErrOk);
        ASSERT_GT(size, 2u);
        EXPECT_EQ(file[0], c.op);
        EXPECT_STREQ(reinterpret_cast<const char*>(file + 1), c.written);

        uint8_t back[kFormulaCodeBuffer];
        size_t backLength = 0;
        uint8_t flags = 0;
        ASSERT_EQ(FormulaCodeConvert(file, size, back, &backLength, &flags, testsupport::CellAt("C3"), 0x22), kErrOk);
        ASSERT_EQ(FormulaCellStore(testsupport::CellAt("C3"), back, backLength, flags), kErrOk);
        EXPECT_EQ(Text("C3"), Text("C2"));
        EXPECT_EQ(Read("C3"), Read("C2"));
    }
}

}  // namespace
