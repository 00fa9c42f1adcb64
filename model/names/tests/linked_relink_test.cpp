// A link that changes its file (the linked file opens, or closes and is read
// from disk again) takes its names and the values its formulas read along;
// undone, the link reads the file it read before, with the names and values
// it had. Linked ranges that a name of the linked file covers are found by
// that name, open or closed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/engine/valstack.h"
#include "core/files/links.h"
#include "core/files/tests/access_fixture.h"
#include "core/undo/undo.h"
#include "model/cells/entry.h"
#include "model/cells/modelhooks.h"
#include "model/cells/refnode.h"
#include "model/cells/store.h"
#include "model/links/linkcache.h"
#include "model/names/rangenames.h"
#include "model/names/tests/names_fixture.h"
#include "model/recalc/recalc.h"
#include "model/structure/tests/modeldump.h"
#include "testsupport/model_fixture.h"

namespace {

uint16_t Packed(int v) {
    ValPushLongDouble(v);
    return ValPopPacked();
}

// The file on disk: column A of its first sheet holds 100, 101, ...; SALES
// names A1..A3 and RATE B2 there.
ErrCode ReadBox(FileHandle*, LinkCacheEntry* entry, uint8_t sheet, CellAddr start, CellAddr end) {
    for (uint32_t c = AddrColumn(start); c <= AddrColumn(end) && c < 2; ++c) {
        for (uint32_t row = AddrRow(start); row <= AddrRow(end) && row < 20; ++row) {
            if (sheet != 0) continue;
            int v = static_cast<int>(100 * (c + 1) + row);
            if (ErrCode e = LinkCellEnter(AddrMake(c, row, 0), entry, CellRefMakeImmediate(Packed(v)))) return e;
        }
    }
    return kErrOk;
}

// OTHER.CW4 gives SALES another range: B1..B2.
ErrCode ReadNames(FileHandle*, FileId link) {
    char path[kFileSpecBytes] = {};
    LinkPathText(LinkIndexOf(link), path, sizeof path);
    if (std::string(path).find("OTHER") != std::string::npos)
        return RangeNameLinkedUpdate(link, "SALES", AddrMake(1, 0, 0), AddrMake(1, 1, 0));
    if (ErrCode e = RangeNameLinkedUpdate(link, "SALES", AddrMake(0, 0, 0), AddrMake(0, 2, 0))) return e;
    return RangeNameLinkedUpdate(link, "RATE", AddrMake(1, 1, 0), AddrMake(1, 1, 0));
}

void RegisterUndo() {
    names_test::RegisterUndo();
    LinkTableInit();
    FileListUndoRegister();
}

class LinkedRelink : public FilesTest {
protected:
    static constexpr const char* kPath = "D:\\SOURCE.CW4";
    FileId link = -1;
    void SetUp() override {
        FilesTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(testsupport::StartUndo(RegisterUndo));
        testsupport::StartModel();
        RangeNamesReset();
        LinkTableReset();
        LinkCacheFreeAll();
        ArgSeparatorSet(',');
        LinkCacheReader reader;
        reader.readBox = ReadBox;
        reader.readNames = ReadNames;
        LinkCacheSetReader(reader);
        // As start-up wires them.
        LinkHooks hooks;
        hooks.refState = [](FileId id, int state) { RangeNamesLinkState(id, state); };
        hooks.refChanged = [](FileId id) { RangeNamesLinkReplayed(id); };
        LinkSetHooks(hooks);
        FileListSetTearDownHook([](FileId n) { RangeNamesFileClosed(n); });
        MakeFile("SOURCE.CW4", "worksheet");
        FileSpec s = Spec(kPath);
        ASSERT_EQ(LinkFindOrAdd(&link, &s), 0);
    }
    void TearDown() override {
        UndoDiscard(kUndoNotRecording);
        FileListSetTearDownHook(nullptr);
        LinkSetHooks(LinkHooks{});
        LinkCacheSetReader(LinkCacheReader{});
        ValDropN(ValDepth());
        RangeNamesReset();
        LinkCacheFreeAll();
        LinkTableReset();
        ModelReset();
        testsupport::EndUndo();
        FilesTest::TearDown();
    }
    // The file opened: its first sheet holds 1, 2, 3, ... in column A, and
    // SALES names A1..A3 there, RATE A5.
    FileId Open(const char* path) {
        FileId n = -1;
        EXPECT_EQ(FileListAppend(1, path, &n), kErrOk);
        const uint32_t first = static_cast<uint32_t>(FileFirstSheet(n));
        for (uint32_t row = 0; row < 10; ++row) {
            EXPECT_EQ(CellStoreNumberValue(AddrMake(0, row, first), row + 1), kErrOk);
        }
        EXPECT_EQ(RangeNameAssign("SALES", AddrMake(0, 0, first), AddrMake(0, 2, first), 0), kErrOk);
        EXPECT_EQ(RangeNameAssign("RATE", AddrMake(0, 4, first), AddrMake(0, 4, first), 0), kErrOk);
        EXPECT_EQ(LinkUpdateOpenState(), kErrOk);
        return n;
    }
    static void Enter(const char* cell, const char* text) { testsupport::Enter(cell, text); }
    // The whole model, then what the link holds: which open file it reads,
    // and its names with their kinds and ranges (a name standing for the
    // open file's name says whose).
    std::string Dump() const {
        RecalcIfNeeded(true);
        std::string out = structtest::ModelDump();
        const uint16_t i = LinkIndexOf(link);
        out += "link open " + std::to_string(LinkEntryOpenFile(i)) + " status " +
               std::to_string(LinkEntryStatus(i)) + "\n";
        RangeNameWalk(link, [](FarAddr n, void* ctx) {
            std::string& o = *static_cast<std::string*>(ctx);
            o += std::string("link name ") + RangeNameText(n) + " kind " + std::to_string(RangeNameKind(n));
            RangeRecord r;
            if (RangeNameRange(n, &r) == kErrOk) {
                char buf[100];
                RangeFormatText(r, kAddrNone, 0, buf, sizeof buf, kFmtSheet);
                o += std::string(" ") + buf;
            }
            if (RangeNameKind(n) == kNodeDoubleRef) o += " of file " + std::to_string(RangeNameOwner(RefNodeTarget(n)));
            o += "\n";
            return 0;
        }, &out);
        return out;
    }
    static long double Value(const char* cell) {
        RecalcIfNeeded(true);
        long double v = -999;
        if (!CellNumberAt(testsupport::CellAt(cell), &v)) return -1;
        return v;
    }
};

// The file the link names comes to be open (another file saved under its
// name): the link reads it, its names stand for that file's names. Undone,
// the link reads the file on disk again, with the names and values it had.
TEST_F(LinkedRelink, AnUndoneRelinkToAnOpenFileReadsTheFileOnDiskAgain) {
    Enter("C1", "@SUM(<<D:\\SOURCE.CW4>>SALES)");
    Enter("C2", "+<<D:\\SOURCE.CW4>>RATE");
    Enter("C3", "@SUM(<<D:\\SOURCE.CW4>>A1..A3)");
    FileId n = Open("D:\\ELSE.CW4");
    ASSERT_FALSE(LinkIdIsOpen(link));
    ASSERT_EQ(Value("C1"), 100 + 101 + 102);
    const std::string closed = Dump();

    UndoBeginCommand();
    ASSERT_EQ(FileSetPath(n, kPath), kErrOk);
    ASSERT_EQ(LinkUpdateOpenState(), kErrOk);
    ASSERT_TRUE(LinkIdIsOpen(link));
    EXPECT_EQ(Value("C1"), 1 + 2 + 3);
    EXPECT_EQ(Value("C2"), 5);
    EXPECT_EQ(Value("C3"), 1 + 2 + 3);
    EXPECT_EQ(RangeNameKind(RangeNameFind("SALES", link)), kNodeDoubleRef);
    ASSERT_EQ(UndoCommand(), kErrOk);

    EXPECT_FALSE(LinkIdIsOpen(link));
    EXPECT_EQ(Dump(), closed);
    EXPECT_EQ(Value("C1"), 303);
    EXPECT_EQ(Value("C2"), 201);
    // The names read the cached cells of the file on disk again.
    ASSERT_EQ(RangeNameLinkedUpdate(link, "RATE", AddrMake(1, 2, 0), AddrMake(1, 2, 0)), kErrOk);
    ASSERT_EQ(LinkCacheLoad(LinkCacheGet(link, false)), kErrOk);
    EXPECT_EQ(Value("C2"), 202);
}

// The open file the link reads is closed: the link reads the file on disk.
// Undone, it reads the open file's cells and names again and follows them.
TEST_F(LinkedRelink, AnUndoneCloseGivesTheLinkItsOpenFileBack) {
    Enter("C1", "@SUM(<<D:\\SOURCE.CW4>>SALES)");
    Enter("C2", "+<<D:\\SOURCE.CW4>>RATE");
    FileId n = Open(kPath);
    ASSERT_TRUE(LinkIdIsOpen(link));
    ASSERT_EQ(Value("C1"), 6);
    const std::string open = Dump();

    UndoBeginCommand();
    ASSERT_EQ(LinkDetachFile(n), kErrOk);
    ASSERT_EQ(FileRemove(n), kErrOk);
    EXPECT_FALSE(LinkIdIsOpen(link));
    // The names keep the ranges the file gave them, read from the disk copy.
    EXPECT_EQ(Value("C1"), 303);
    EXPECT_EQ(Value("C2"), 104);
    EXPECT_EQ(RangeNameKind(RangeNameFind("RATE", link)), kNodeLinkedName);
    ASSERT_EQ(UndoCommand(), kErrOk);

    EXPECT_TRUE(LinkIdIsOpen(link));
    EXPECT_EQ(Dump(), open);
    EXPECT_EQ(Value("C1"), 6);
    EXPECT_EQ(Value("C2"), 5);
    // The names follow the open file's names again.
    const uint32_t first = static_cast<uint32_t>(FileFirstSheet(n));
    ASSERT_EQ(RangeNameAssign("RATE", AddrMake(0, 6, first), AddrMake(0, 6, first), kAssignRedefine), kErrOk);
    EXPECT_EQ(Value("C2"), 7);
}

// A linked range that one of the file's names covers exactly is that name:
// among the link's own names while the file is closed (another link's name
// of the same range is not this link's), among the open file's names while
// it is open.
TEST_F(LinkedRelink, ALinkedRangeIsFoundByItsFilesName) {
    Enter("C1", "@SUM(<<D:\\SOURCE.CW4>>SALES)");
    FileSpec other = Spec("D:\\OTHER.CW4");
    FileId second = -1;
    ASSERT_EQ(LinkFindOrAdd(&second, &other), 0);
    ASSERT_EQ(RangeNameLinkedUpdate(second, "ELSEWHERE", AddrMake(0, 0, 0), AddrMake(0, 2, 0)), kErrOk);
    ASSERT_EQ(RangeNameLinkedUpdate(second, "AARDVARK", AddrMake(0, 0, 0), AddrMake(0, 2, 0)), kErrOk);

    struct Case {
        const char* what;
        FileId link;
        CellAddr start, end;
        const char* name;  // null: none
    };
    const Case closedCases[] = {
        {"the link's name", link, AddrMake(0, 0, 0), AddrMake(0, 2, 0), "SALES"},
        {"corners given the other way round", link, AddrMake(0, 2, 0), AddrMake(0, 0, 0), "SALES"},
        {"a single cell", link, AddrMake(1, 1, 0), AddrMake(1, 1, 0), "RATE"},
        {"a range no name covers", link, AddrMake(0, 0, 0), AddrMake(0, 3, 0), nullptr},
        {"two names of another link: the first by name", second, AddrMake(0, 0, 0), AddrMake(0, 2, 0), "AARDVARK"},
        {"a file name of another link is not this link's", second, AddrMake(1, 1, 0), AddrMake(1, 1, 0), nullptr},
    };
    // RATE is read with the file's names.
    Enter("C2", "+<<D:\\SOURCE.CW4>>RATE");
    for (const Case& c : closedCases) {
        SCOPED_TRACE(c.what);
        FarAddr name = RangeFindLinkedName(c.link, RangeMake(c.start, c.end));
        if (!c.name) {
            EXPECT_EQ(name, 0u);
            continue;
        }
        ASSERT_NE(name, 0u);
        EXPECT_STREQ(RangeNameText(name), c.name);
        EXPECT_EQ(RangeNameOwner(name), c.link);
    }

    // The file gives SALES another range: the index follows.
    ASSERT_EQ(RangeNameLinkedUpdate(link, "SALES", AddrMake(0, 1, 0), AddrMake(0, 3, 0)), kErrOk);
    EXPECT_EQ(RangeFindLinkedName(link, RangeMake(AddrMake(0, 0, 0), AddrMake(0, 2, 0))), 0u);
    EXPECT_STREQ(RangeNameText(RangeFindLinkedName(link, RangeMake(AddrMake(0, 1, 0), AddrMake(0, 3, 0)))), "SALES");

    // Open, the open file's names answer, in its own sheets' numbering.
    FileId n = Open(kPath);
    FarAddr open = RangeFindLinkedName(link, RangeMake(AddrMake(0, 0, 0), AddrMake(0, 2, 0)));
    ASSERT_NE(open, 0u);
    EXPECT_STREQ(RangeNameText(open), "SALES");
    EXPECT_EQ(RangeNameOwner(open), n);
    EXPECT_EQ(RangeFindLinkedName(link, RangeMake(AddrMake(0, 1, 0), AddrMake(0, 3, 0))), 0u);
}

// A link id that no formula used any more is given to another file: its
// names are that file's, read afresh, not the ones the id had before.
TEST_F(LinkedRelink, ALinkIdGivenToAnotherFileHasThatFilesNames) {
    Enter("C1", "@SUM(<<D:\\SOURCE.CW4>>SALES)");
    ASSERT_EQ(Value("C1"), 303);
    ASSERT_EQ(CellErase(testsupport::CellAt("C1")), kErrOk);
    ASSERT_EQ(LinkFree(LinkIndexOf(link), false), kErrOk);
    MakeFile("OTHER.CW4", "worksheet");
    FileSpec other = Spec("D:\\OTHER.CW4");
    FileId again = -1;
    ASSERT_EQ(LinkFindOrAdd(&again, &other), 0);
    ASSERT_EQ(again, link) << "the freed slot is taken again";

    Enter("C2", "@SUM(<<D:\\OTHER.CW4>>SALES)");
    EXPECT_EQ(Value("C2"), 200 + 201);
    EXPECT_EQ(RangeNameFind("RATE", again), 0u) << "no name of the file the id named before";
}

}  // namespace
