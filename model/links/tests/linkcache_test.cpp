/*
 * Tests of the link cache against a fake reader, which plays a closed file and serves its cells
 * out of gFileCells. The fixture enters one link to SOURCE.CW4, installs ReadBox and ReadNames and
 * fills two columns with known values. The tests ask the cache for ranges and read cells back, and
 * the counters tell a new read from an answer out of the copy. Once the file is in the list of
 * open files, the same link id reads the cell store instead. Cache, link table and store outlive a
 * test, so the fixture resets them on both sides of it.
 */
#include <map>
#include <string>
#include <vector>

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
        // Sheet, column and row are compared one by one, since a box is not one unbroken run of
        // addresses in the map.
        if (AddrSheet(a) == sheet && AddrColumn(a) >= AddrColumn(start) && AddrColumn(a) <= AddrColumn(end) &&
            AddrRow(a) >= AddrRow(start) && AddrRow(a) <= AddrRow(end)) {
            // The cell goes in under the file's own address. The first error ends the read, with
            // the cells before it already entered.
            ErrCode e = LinkCellEnter(a, entry, ref);
            if (e) return e;
        }
    }
    return kErrOk;
}

ErrCode ReadNames(FileHandle*, FileId link) {
    ++gNameReads;
    // Sheet 0 alone gets a name, so a lookup of another name has to fail even after a reload.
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
        // The file has to exist on disk for a load to reach the reader, but its text supplies no
        // cells; those come from gFileCells.
        MakeFile("SOURCE.CW4", "worksheet");
        FileSpec s = Spec("D:\\SOURCE.CW4");
        ASSERT_EQ(LinkFindOrAdd(&link, &s), 0);
        // Row r holds 100 + r in column 0 and 200 + r in column 1, so a value tells which cell it
        // came from: 205 can only be column 1, row 5.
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
    // The second range lies outside the first, so the shared entry's box grows to cover both:
    // columns 0 to 0 and 1 to 1 with rows 0 to 9 and 4 to 5 become columns 0 to 1, rows 0 to 9.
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
    // A finished load clears its request flags; one left set would make the next LinkCacheLoad
    // read again.
    EXPECT_EQ(LinkEntryFlags(LinkIndexOf(link)) & (kLinkLoadCells | kLinkLoadNames | kLinkLoadNamesGrown), 0);
}

TEST_F(LinkCacheTest, OpenFileCellsComeFromTheStore) {
    LinkCacheEntry* e = nullptr;
    ASSERT_EQ(LinkCacheMake(link, AddrMake(0, 0, 0), AddrMake(0, 3, 0), &e), 0);
    FileId n = -1;
    // The path is the link's own, which is how LinkUpdateOpenState ties the link to the open file.
    // The file gets two sheets.
    ASSERT_EQ(FileListAppend(2, "D:\\SOURCE.CW4", &n), 0);
    ASSERT_EQ(LinkUpdateOpenState(), 0);
    ASSERT_TRUE(LinkIdValid(link));
    int first = FileFirstSheet(n);
    // The reader's copy has 102 in this cell, so reading 7 below proves that the store answered.
    ASSERT_EQ(CellRefSet(AddrMake(0, 2, static_cast<uint32_t>(first)), CellRefMakeImmediate(7)), 0);
    EXPECT_EQ(LinkCellRead(link, AddrMake(0, 2, 0)), CellRefMakeImmediate(7));
    int last = 0;
    EXPECT_EQ(LinkSheetRange(link, &last), first);
    EXPECT_EQ(last, first + 1);
    CellAddr s = AddrMake(0, 0, 1), t = AddrMake(2, 2, 1);
    // Rebasing turns the link's sheet 1 into the open file's second sheet. Sheet 2 is past its two
    // sheets, and the answer there is 0.
    EXPECT_EQ(LinkRangeRebase(&s, &t, link), 1);
    EXPECT_EQ(AddrSheet(s), first + 1);
    CellAddr beyond = AddrMake(0, 0, 2), beyondEnd = AddrMake(0, 0, 2);
    EXPECT_EQ(LinkRangeRebase(&beyond, &beyondEnd, link), 0);

    // The link is detached before the file leaves the list. After that the id still reads, but
    // from the copy again: 102, not the store's 7.
    ASSERT_EQ(LinkDetachFile(n), 0);
    ASSERT_EQ(FileListRemove(n), 0);
    EXPECT_FALSE(LinkIdValid(link));
    EXPECT_EQ(LinkCellRead(link, AddrMake(0, 2, 0)), CellRefMakeImmediate(102));
}

TEST_F(LinkCacheTest, ReadErrorsAreKeptUntilReloaded) {
    // With the file gone the load fails before the reader is called, yet an entry is still handed
    // out to keep the error.
    std::filesystem::remove(root / "SOURCE.CW4");
    LinkCacheEntry* e = nullptr;
    EXPECT_EQ(LinkCacheMake(link, AddrMake(0, 0, 0), AddrMake(0, 0, 0), &e), kErrBadRef);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(LinkCacheLoad(e), kErrBadRef);   // nothing flagged: the kept result
    EXPECT_EQ(gBoxReads, 0);
    MakeFile("SOURCE.CW4", "back again");
    // Putting the file back is not enough by itself; the flag is what makes the next load try
    // again.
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
    // Three lookups, one of them for a name that does not exist, may cost two name reads at most,
    // so a missing name cannot cause a read at every call.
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
    // The test means something only if the new file gets the same id as the freed one.
    ASSERT_EQ(again, link) << "the freed slot is taken again";
    EXPECT_EQ(LinkCacheGet(again, false), nullptr);
    // The old copy held 100 here, so a stale answer would show at once.
    gFileCells[AddrMake(0, 0, 0)] = CellRefMakeImmediate(7);
    const int reads = gBoxReads;
    ASSERT_EQ(LinkCacheMake(again, AddrMake(0, 0, 0), AddrMake(0, 3, 0), &e), 0);
    EXPECT_GT(gBoxReads, reads);
    EXPECT_EQ(LinkCellRead(again, AddrMake(0, 0, 0)), CellRefMakeImmediate(7));
    EXPECT_EQ(LinkCacheEntryCount(), 1);
}

}  // namespace

namespace {

// A worksheet here starts with "WS" and its version word, low byte first.
bool IdentifyFake(const uint8_t* bytes, uint32_t size, uint16_t* version, uint16_t* sheets) {
    // Four bytes are needed for the two letters and the version word. Shorter content is refused
    // before its bytes are looked at.
    if (size < 4 || bytes[0] != 'W' || bytes[1] != 'S') return false;
    *version = static_cast<uint16_t>(bytes[2] | bytes[3] << 8);
    *sheets = 1;
    return true;
}

// A file that reading the link's header found to be no worksheet is not
// read: its cache gives the header's message, not an empty copy claiming
// success.
TEST_F(LinkCacheTest, AFileTheLinkFoundNoWorksheetGivesItsMessage) {
    LinkHooks hooks;
    hooks.identify = IdentifyFake;
    LinkSetHooks(hooks);
    struct Case {
        const char* name;
        std::string content;
        ErrCode want;
    };
    // The length 4 is given because a zero byte would otherwise end the string early. The bytes 06
    // 04 make version 0x0406, and 00 10 make 0x1000.
    const Case cases[] = {
        {"TEKST.TXT", "Navn;Pris\r\nMel;21,4\r\n", kErrLinkNotWorksheet},
        {"UKJENT.CW4", std::string("WS\x00\x03", 4), kErrLinkNotWorksheet},   // a version of no family
        {"ELDRE.CW1", std::string("WS\x06\x04", 4), kErrOk},                  // the older family
        {"NYERE.CW4", std::string("WS\x00\x10", 4), kErrOk},                  // the current family
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeFile(c.name, c.content);
        FileSpec s = Spec((std::string("D:\\") + c.name).c_str());
        FileId id = -1;
        ASSERT_EQ(LinkFindOrAdd(&id, &s), 0);
        // The refresh itself answers 0 even for a file that is no worksheet; the verdict is kept
        // as the entry's status.
        ASSERT_EQ(LinkRefreshEntry(LinkIndexOf(id)), 0);
        ASSERT_EQ(LinkEntryStatus(LinkIndexOf(id)), c.want);
        const int reads = gBoxReads;
        LinkCacheEntry* e = nullptr;
        EXPECT_EQ(LinkCacheMake(id, AddrMake(0, 0, 0), AddrMake(0, 3, 0), &e), c.want);
        EXPECT_EQ(gBoxReads > reads, c.want == kErrOk) << "read only when it is a worksheet";
        // Asked again, the answer is the same.
        EXPECT_EQ(LinkCacheMake(id, AddrMake(0, 0, 0), AddrMake(0, 3, 0), &e), c.want);
    }
    // The hooks outlive the test, so the default ones are put back for the tests that follow.
    LinkSetHooks(LinkHooks{});
}

struct Counted {
    int cells = 0;
    long double sum = 0;
    std::vector<CellAddr> order;
};

// Adds up the packed values, which for these immediate cells are the numbers they were made from,
// and keeps the order of the calls. It answers 0 so that the walk goes on.
int CountCell(void* ctx, CellAddr a, CellRef ref) {
    auto& c = *static_cast<Counted*>(ctx);
    ++c.cells;
    c.order.push_back(a);
    c.sum += static_cast<long double>(CellRefPacked(ref));
    return 0;
}

// A range of a closed linked file is walked over the cells its copy holds,
// in range order, whatever the size of the range; an open file's over the
// store's cells of its own sheets.
TEST_F(LinkCacheTest, ARangeWalksOnlyTheStoredCellsOfTheLink) {
    // Two lone cells join the fixture's 40, one of them in the last column and row, so the widest
    // range holds 42 cells.
    gFileCells[AddrMake(255, 8191, 2)] = CellRefMakeImmediate(9);
    gFileCells[AddrMake(3, 0, 1)] = CellRefMakeImmediate(5);
    LinkCacheEntry* e = nullptr;
    ASSERT_EQ(LinkCacheMake(link, AddrMake(0, 0, 0), AddrMake(255, 8191, 2), &e), 0);
    struct Case {
        CellAddr start;
        CellAddr end;
        int cells;
        long double sum;
    };
    // Column 0 adds up to 2190 (100 to 119) and column 1 to 4190 (200 to 219). The widest range
    // adds the lone 5 and 9 to these.
    const Case cases[] = {
        {AddrMake(0, 0, 0), AddrMake(255, 8191, 2), 42, 2190 + 4190 + 5 + 9},
        {AddrMake(0, 0, 0), AddrMake(0, 19, 0), 20, 2190},
        {AddrMake(0, 5, 0), AddrMake(1, 6, 0), 4, 105 + 106 + 205 + 206},   // inside the columns
        {AddrMake(3, 0, 0), AddrMake(3, 0, 1), 1, 5},
        {AddrMake(0, 20, 0), AddrMake(2, 8191, 0), 0, 0},                  // below the cells
        {AddrMake(255, 8191, 2), AddrMake(255, 8191, 2), 1, 9},           // the very last cell
        {AddrMake(0, 0, 3), AddrMake(255, 8191, 7), 0, 0},                 // sheets the copy lacks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.start << ".." << c.end);
        Counted got;
        EXPECT_EQ(LinkForEachStored(link, c.start, c.end, CountCell, &got), 0);
        EXPECT_EQ(got.cells, c.cells);
        EXPECT_EQ(got.sum, c.sum);
        for (size_t i = 1; i < got.order.size(); ++i) {
            const CellAddr p = got.order[i - 1], q = got.order[i];
            // Range order is by sheet, then column, then row. Columns stay below 256 and rows
            // below 65536, so the shifted parts do not overlap. The strict comparison also catches
            // a cell given twice.
            const auto key = [](CellAddr a) { return (AddrSheet(a) << 24) | (AddrColumn(a) << 16) | AddrRow(a); };
            EXPECT_LT(key(p), key(q)) << "in range order";
        }
    }
    // A walk stops at the first nonzero answer.
    int seen = 0;
    // The callback answers 7 on its third call. That answer must come back, and the count of 3
    // shows that no cell was visited after it.
    EXPECT_EQ(LinkForEachStored(link, AddrMake(0, 0, 0), AddrMake(255, 8191, 2),
                                [](void* ctx, CellAddr, CellRef) { return ++*static_cast<int*>(ctx) == 3 ? 7 : 0; },
                                &seen),
              7);
    EXPECT_EQ(seen, 3);

    // Open, the link's sheets are the open file's, read from the store.
    FileId n = -1;
    ASSERT_EQ(FileListAppend(2, "D:\\SOURCE.CW4", &n), 0);
    ASSERT_EQ(LinkUpdateOpenState(), 0);
    const uint32_t first = static_cast<uint32_t>(FileFirstSheet(n));
    ASSERT_EQ(CellRefSet(AddrMake(4, 4, first + 1), CellRefMakeImmediate(11)), 0);
    ASSERT_EQ(CellRefSet(AddrMake(4, 5, first + 1), CellRefMakeImmediate(12)), 0);
    Counted open;
    // The range names sheets up to 5 although the open file has two. The 42 cells of the copy must
    // not be counted now, only the store's 11 and 12.
    EXPECT_EQ(LinkForEachStored(link, AddrMake(0, 0, 0), AddrMake(255, 8191, 5), CountCell, &open), 0);
    EXPECT_EQ(open.cells, 2);
    EXPECT_EQ(open.sum, 23);
    ASSERT_EQ(open.order.size(), 2u);
    EXPECT_EQ(open.order[0], AddrMake(4, 4, 1)) << "addresses in the link's own numbering";
}

}  // namespace
