#include <map>

#include "core/files/links.h"
#include "core/files/tests/access_fixture.h"
#include "model/cells/store.h"
#include "model/links/linkcache.h"

namespace {

// The "file" the fake reader reads: cells by address in the file's own
// sheet numbering, and how many boxes were read.
std::map<CellAddr, CellRef> gFileCells;
int gBoxReads = 0;
int gNameReads = 0;

ErrCode ReadBox(FileHandle*, LinkCacheEntry* entry, uint8_t sheet, CellAddr start, CellAddr end) {
    ++gBoxReads;
    for (const auto& [a, ref] : gFileCells) {
        if (AddrSheet(a) == sheet && AddrColumn(a) >= AddrColumn(start) && AddrColumn(a) <= AddrColumn(end) &&
            AddrRow(a) >= AddrRow(start) && AddrRow(a) <= AddrRow(end)) {
            ErrCode e = LinkCellEnter(a, entry, ref);
            if (e) return e;
        }
    }
    return kErrOk;
}

ErrCode ReadNames(FileHandle*, FileId link) {
    ++gNameReads;
    LinkSheetNameSet(LinkCacheGet(link, false), 0, "Budsjett");
    return kErrOk;
}

class LinkCacheTest : public FilesTest {
protected:
    FileId link = -1;
    void SetUp() override {
        FilesTest::SetUp();
        LinkTableReset();
        LinkCacheFreeAll();
        CellStoreReset();
        gFileCells.clear();
        gBoxReads = 0;
        gNameReads = 0;
        LinkCacheReader reader;
        reader.readBox = ReadBox;
        reader.readNames = ReadNames;
        LinkCacheSetReader(reader);
        MakeFile("SOURCE.CW4", "worksheet");
        FileSpec s = Spec("D:\\SOURCE.CW4");
        ASSERT_EQ(LinkFindOrAdd(&link, &s), 0);
        for (uint16_t row = 0; row < 20; ++row) {
            gFileCells[AddrMake(0, row, 0)] = CellRefMakeImmediate(static_cast<uint16_t>(100 + row));
            gFileCells[AddrMake(1, row, 0)] = CellRefMakeImmediate(static_cast<uint16_t>(200 + row));
        }
    }
    void TearDown() override {
        LinkCacheFreeAll();
        LinkTableReset();
        CellStoreReset();
        FilesTest::TearDown();
    }
};

TEST_F(LinkCacheTest, RangesOfOneFileShareOneEntryAndLoadOnce) {
    LinkCacheEntry* e = nullptr;
    ASSERT_EQ(LinkCacheMake(link, AddrMake(0, 0, 0), AddrMake(0, 9, 0), &e), 0);
    LinkCacheEntry* e2 = nullptr;
    ASSERT_EQ(LinkCacheMake(link, AddrMake(1, 4, 0), AddrMake(1, 5, 0), &e2), 0);
    EXPECT_EQ(e, e2);
    EXPECT_EQ(LinkCacheEntryCount(), 1);
    CellAddr start, end;
    LinkCacheBox(e, &start, &end);
    EXPECT_EQ(start, AddrMake(0, 0, 0));
    EXPECT_EQ(end, AddrMake(1, 9, 0));
    int reads = gBoxReads;
    ASSERT_EQ(LinkCacheMake(link, AddrMake(0, 1, 0), AddrMake(0, 2, 0), &e2), 0);
    EXPECT_EQ(gBoxReads, reads);   // inside what is loaded: no new read
    struct Case {
        CellAddr a;
        CellRef ref;
    };
    const Case cells[] = {
        {AddrMake(0, 0, 0), CellRefMakeImmediate(100)},
        {AddrMake(0, 9, 0), CellRefMakeImmediate(109)},
        {AddrMake(1, 5, 0), CellRefMakeImmediate(205)},
        {AddrMake(0, 15, 0), kCellRefEmpty},   // never asked for
        {AddrMake(0, 0, 3), kCellRefEmpty},    // no such sheet cached
    };
    for (const auto& c : cells) {
        EXPECT_EQ(LinkCellRead(link, c.a), c.ref) << std::hex << c.a;
    }
    EXPECT_EQ(LinkEntryFlags(LinkIndexOf(link)) & (kLinkLoadCells | kLinkLoadNames | kLinkLoadNamesGrown), 0);
}

TEST_F(LinkCacheTest, OpenFileCellsComeFromTheStore) {
    LinkCacheEntry* e = nullptr;
    ASSERT_EQ(LinkCacheMake(link, AddrMake(0, 0, 0), AddrMake(0, 3, 0), &e), 0);
    FileId n = -1;
    ASSERT_EQ(FileListAppend(2, "D:\\SOURCE.CW4", &n), 0);
    ASSERT_EQ(LinkUpdateOpenState(), 0);
    ASSERT_TRUE(LinkIdValid(link));
    int first = FileFirstSheet(n);
    ASSERT_EQ(CellRefSet(AddrMake(0, 2, static_cast<uint32_t>(first)), CellRefMakeImmediate(7)), 0);
    EXPECT_EQ(LinkCellRead(link, AddrMake(0, 2, 0)), CellRefMakeImmediate(7));
    int last = 0;
    EXPECT_EQ(LinkSheetRange(link, &last), first);
    EXPECT_EQ(last, first + 1);
    CellAddr s = AddrMake(0, 0, 1), t = AddrMake(2, 2, 1);
    EXPECT_EQ(LinkRangeRebase(&s, &t, link), 1);
    EXPECT_EQ(AddrSheet(s), first + 1);
    CellAddr beyond = AddrMake(0, 0, 2), beyondEnd = AddrMake(0, 0, 2);
    EXPECT_EQ(LinkRangeRebase(&beyond, &beyondEnd, link), 0);

    ASSERT_EQ(LinkDetachFile(n), 0);
    ASSERT_EQ(FileListRemove(n), 0);
    EXPECT_FALSE(LinkIdValid(link));
    EXPECT_EQ(LinkCellRead(link, AddrMake(0, 2, 0)), CellRefMakeImmediate(102));
}

TEST_F(LinkCacheTest, ReadErrorsAreKeptUntilReloaded) {
    std::filesystem::remove(root / "SOURCE.CW4");
    LinkCacheEntry* e = nullptr;
    EXPECT_EQ(LinkCacheMake(link, AddrMake(0, 0, 0), AddrMake(0, 0, 0), &e), kErrBadRef);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(LinkCacheLoad(e), kErrBadRef);   // nothing flagged: the kept result
    EXPECT_EQ(gBoxReads, 0);
    MakeFile("SOURCE.CW4", "back again");
    LinkSetFlags(LinkIndexOf(link), kLinkLoadCells);
    EXPECT_EQ(LinkCacheLoad(e), 0);
    EXPECT_EQ(LinkCellRead(link, AddrMake(0, 0, 0)), CellRefMakeImmediate(100));
}

TEST_F(LinkCacheTest, SheetNamesReloadOnceWhenMissing) {
    LinkCacheEntry* e = nullptr;
    ASSERT_EQ(LinkCacheMake(link, AddrMake(0, 0, 0), AddrMake(0, 0, 0), &e), 0);
    int names = gNameReads;
    EXPECT_EQ(LinkSheetByName("Budsjett", link), 0);
    EXPECT_STREQ(LinkSheetName(0, link), "Budsjett");
    EXPECT_EQ(LinkSheetByName("Ukjent", link), -1);
    EXPECT_LE(gNameReads, names + 2);
    LinkCacheRelease(link, true);
    EXPECT_EQ(LinkCacheEntryCount(), 0);
}

}  // namespace

namespace {

// A link id that was freed and given to another file never reads the copy
// of the file it named before: the other file's cells are read afresh.
TEST_F(LinkCacheTest, ALinkIdGivenToAnotherFileReadsThatFile) {
    LinkCacheEntry* e = nullptr;
    ASSERT_EQ(LinkCacheMake(link, AddrMake(0, 0, 0), AddrMake(0, 3, 0), &e), 0);
    ASSERT_EQ(LinkCellRead(link, AddrMake(0, 0, 0)), CellRefMakeImmediate(100));

    ASSERT_EQ(LinkFree(LinkIndexOf(link), false), 0);
    MakeFile("OTHER.CW4", "worksheet");
    FileSpec other = Spec("D:\\OTHER.CW4");
    FileId again = -1;
    ASSERT_EQ(LinkFindOrAdd(&again, &other), 0);
    ASSERT_EQ(again, link) << "the freed slot is taken again";
    EXPECT_EQ(LinkCacheGet(again, false), nullptr);
    gFileCells[AddrMake(0, 0, 0)] = CellRefMakeImmediate(7);
    const int reads = gBoxReads;
    ASSERT_EQ(LinkCacheMake(again, AddrMake(0, 0, 0), AddrMake(0, 3, 0), &e), 0);
    EXPECT_GT(gBoxReads, reads);
    EXPECT_EQ(LinkCellRead(again, AddrMake(0, 0, 0)), CellRefMakeImmediate(7));
    EXPECT_EQ(LinkCacheEntryCount(), 1);
}

}  // namespace
