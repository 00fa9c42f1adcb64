// A link that changes its file (the linked file opens, or closes and is read
// from disk again) takes its names and the values its formulas read along;
// undone, the link reads the file it read before, with the names and values
// it had. Linked ranges that a name of the linked file covers are found by
// that name, open or closed.
#include <gtest/gtest.h>

#include <string>

#include "model/names/tests/linked_fixture.h"

namespace {

class LinkedRelink : public linked_test::LinkedFixture {};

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
