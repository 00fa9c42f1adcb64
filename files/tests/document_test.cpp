// The document steps: a save that cannot harm the file it replaces,
// backups, the older family chosen by the extension, combining, finding a
// named range, closing, erasing and automatic names, and the linked-file
// cache reading a closed file.
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

#include "core/app/hooks.h"
#include "core/files/links.h"
#include "files/tests/workbook_fixture.h"
#include "model/links/linkcache.h"
#include "calc/engine/valstack.h"
#include "model/recalc/recalc.h"

namespace {

using wstest::At;

class Documents : public wstest::WorkbookTest {};

// The save is made to fail at two points, each time by a directory that occupies a name the save
// needs: first the new file's own name, KEEP.$$$, then KEEP.$$~, which is needed only once the new
// file is complete.
TEST_F(Documents, AFailedSaveLeavesTheOldFileAsItWas) {
    Enter(At(0, 0), "1");
    ASSERT_EQ(DocSaveFile(OnlyFile(), "D:\\KEEP.CW4", {}), 0);
    auto saved = Bytes("KEEP.CW4");
    Enter(At(0, 0), "2");
    // Set by hand, so that the check after the failed save rests on what the save does to the mark
    // and not on whether Enter sets it.
    FileSetModified(OnlyFile(), true);
    // The new file cannot be made beside the old one.
    std::filesystem::create_directory(root / "KEEP.$$$");
    EXPECT_NE(DocSaveFile(OnlyFile(), "D:\\KEEP.CW4", {}), 0);
    EXPECT_EQ(Bytes("KEEP.CW4"), saved);
    EXPECT_TRUE(FileIsModified(OnlyFile())) << "only a whole save clears the mark";
    // Once it can, the save goes through.
    std::filesystem::remove(root / "KEEP.$$$");
    EXPECT_EQ(DocSaveFile(OnlyFile(), "D:\\KEEP.CW4", {}), 0);
    EXPECT_FALSE(FileIsModified(OnlyFile()));
    // A1 now holds 2 where the first save wrote 1, so equal bytes would mean the save reported
    // success without replacing the file.
    EXPECT_NE(Bytes("KEEP.CW4"), saved);
    EXPECT_FALSE(Exists("KEEP.$$$"));

    // Written whole but not put in place: the old file stays, and so do the
    // file's properties (the save counted no revision).
    saved = Bytes("KEEP.CW4");
    uint16_t revisions = FileGetDocProps(OnlyFile())->revisionsCount;
    // The inner directory matters: a directory that is not empty cannot be removed or replaced by
    // a plain remove or rename, so the name KEEP.$$~ stays blocked.
    std::filesystem::create_directories(root / "KEEP.$$~" / "in");
    FileSetModified(OnlyFile(), true);
    EXPECT_NE(DocSaveFile(OnlyFile(), "D:\\KEEP.CW4", {}), 0);
    EXPECT_EQ(Bytes("KEEP.CW4"), saved);
    EXPECT_EQ(FileGetDocProps(OnlyFile())->revisionsCount, revisions);
    // A failure at the late step must also clear away the finished temporary file.
    EXPECT_FALSE(Exists("KEEP.$$$"));
}

TEST_F(Documents, ABackupKeepsThePreviousVersion) {
    Enter(At(0, 0), "1");
    ASSERT_EQ(DocSaveFile(OnlyFile(), "D:\\B.CW4", {}), 0);
    auto first = Bytes("B.CW4");
    Enter(At(0, 0), "2");
    DocSaveOptions backup;
    backup.backup = true;
    ASSERT_EQ(DocSaveFile(OnlyFile(), "D:\\B.CW4", backup), 0);
    // The backup takes the base name with the extension BAK and must be the earlier file byte for
    // byte, with A1 still 1, not a fresh save of the old contents.
    EXPECT_EQ(Bytes("B.BAK"), first);
    EXPECT_NE(Bytes("B.CW4"), first);
}

// A file marked read-only on disk is not written over by any kind of
// save: the save answers what writing to it would, the file keeps its
// bytes and its mark, and nothing is left beside it.
TEST_F(Documents, AReadOnlyFileIsNeitherReplacedNorMovedAside) {
    struct Case {
        const char* what;
        const char* name;
        bool backup;
        bool extract;
        const char* companion;   // what the first save wrote beside the file
    };
    // Each case starts from an empty directory, because the end of the loop removes what the case
    // made. Only the older family writes a companion, so only RO.CW1 expects two names on disk.
    const Case cases[] = {
        {"a save", "RO.CW4", false, false, nullptr},
        {"a save keeping a backup", "RO.CW4", true, false, nullptr},
        {"a save in the older family", "RO.CW1", false, false, "RO.FMT"},
        {"an extract", "RO.CW4", false, true, nullptr},
    };
    Enter(At(0, 0), "1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = std::string("D:\\") + c.name;
        // The first save goes out with default options while no such file exists, so it succeeds
        // in all four cases; only the second attempt meets the read-only mark.
        ASSERT_EQ(DocSaveFile(OnlyFile(), path.c_str(), {}), 0);
        const auto before = Bytes(c.name);
        std::filesystem::permissions(root / c.name, std::filesystem::perms::owner_read);
        Enter(At(0, 0), "2");
        FileSetModified(OnlyFile(), true);
        DocSaveOptions options;
        options.backup = c.backup;
        const ErrCode e = c.extract ? DocExtractRange(At(0, 0), At(0, 0), path.c_str(), options)
                                    : DocSaveFile(OnlyFile(), path.c_str(), options);
        EXPECT_EQ(e, 9267) << "no access to the file";
        EXPECT_EQ(Bytes(c.name), before);
        // Masking with owner_write leaves just that bit, so this fails if the save gave the file
        // write permission and did not take it away again.
        EXPECT_EQ(std::filesystem::status(root / c.name).permissions() & std::filesystem::perms::owner_write,
                  std::filesystem::perms::none);
        std::vector<std::string> left;
        // Listing the whole directory catches any leftover, be it a temporary file or a backup.
        // The iterator gives names in no fixed order, hence the sort; the expected list is already
        // in order, as RO.CW1 sorts before RO.FMT.
        for (auto& entry : std::filesystem::directory_iterator(root)) left.push_back(entry.path().filename().string());
        std::sort(left.begin(), left.end());
        std::vector<std::string> expected{c.name};
        if (c.companion) expected.push_back(c.companion);
        EXPECT_EQ(left, expected);
        // An extract does not save the open file, so the modified mark is checked only for the
        // real saves.
        if (!c.extract) {
            EXPECT_TRUE(FileIsModified(OnlyFile()));
        }
        // Write permission has to come back before the removal, which some platforms refuse for a
        // read-only file. A leftover RO.CW4 would also make the next case's first save fail.
        std::filesystem::permissions(root / c.name, std::filesystem::perms::owner_all);
        std::filesystem::remove(root / c.name);
        if (c.companion) std::filesystem::remove(root / c.companion);
    }
}

TEST_F(Documents, TheOlderFamilyHoldsOneSheetOnly) {
    // One sheet inserted into a new file makes two, one more than the older family can hold. The
    // refusal must leave neither the target nor a temporary file.
    ASSERT_EQ(FileSheetsInsert(OnlyFile(), 1), 0);
    Enter(At(0, 0), "1");
    EXPECT_EQ(DocSaveFile(OnlyFile(), "D:\\OLD.CW1", {}), kErrOlderFormatCannotHold);
    EXPECT_FALSE(Exists("OLD.CW1"));
    EXPECT_FALSE(Exists("OLD.$$$"));

    // Erasing everything also brings the file back to a single sheet, which lets the next save to
    // the same name succeed.
    ASSERT_EQ(WorksheetEraseAll(), 0);
    Enter(At(0, 0), "7");
    ASSERT_EQ(CellStoreText(At(0, 1), "seven", '"'), 0);
    Enter(At(1, 0), "+A1*2+1");
    RecalcIfNeeded(true);
    auto before = wstest::Cells(OnlyFile());
    FileId n = SaveAndReopen("D:\\OLD.CW1");
    ASSERT_GE(n, 0);
    EXPECT_EQ(wstest::Cells(n), before);
    auto bytes = Bytes("OLD.CW1");
    ASSERT_GE(bytes.size(), 6u);
    // The first record has a four-byte header, type and length, so bytes 4 and 5 are the start of
    // its data. They are read low byte first: 06 then 04 gives 0x406. The size check above keeps
    // both indexes in range.
    EXPECT_EQ(bytes[4] | bytes[5] << 8, 0x406);
}

TEST_F(Documents, CombineCopiesAddsAndSubtracts) {
    // The source: A1 10, A2 a label, A3 +A1*2 (20), B1 5.
    Enter(At(0, 0), "10");
    ASSERT_EQ(CellStoreText(At(0, 1), "src", '\''), 0);
    Enter(At(0, 2), "+A1*2");
    Enter(At(1, 0), "5");
    RecalcIfNeeded(true);
    ASSERT_EQ(DocSaveFile(OnlyFile(), "D:\\SRC.CW4", {}), 0);
    ASSERT_EQ(WorksheetEraseAll(), 0);

    // The target at C3: a number, a label and a blank under the source.
    Enter(At(2, 2), "100");             // under A1
    ASSERT_EQ(CellStoreText(At(3, 2), "keep", '\''), 0);   // under B1
    // Without a range the source's A1 falls on the target cell and the rest keeps its distance
    // from it: A1 goes to C3, A2 to C4, A3 to C5 and B1 to D3. So C3 becomes 100 + 10, and the
    // blank C5 takes 20.
    ASSERT_EQ(DocCombineFile("D:\\SRC.CW4", kCombineAdd, nullptr, At(2, 2)), 0);
    EXPECT_EQ(wstest::CellText(At(2, 2)), "N110");
    EXPECT_EQ(wstest::CellText(At(3, 2)), "L'keep") << "adding leaves a label";
    EXPECT_EQ(wstest::CellText(At(2, 4)), "N20") << "a formula adds its value";
    EXPECT_EQ(wstest::CellText(At(2, 3)), "") << "labels are not added";

    ASSERT_EQ(DocCombineFile("D:\\SRC.CW4", kCombineSubtract, nullptr, At(2, 2)), 0);
    EXPECT_EQ(wstest::CellText(At(2, 2)), "N100");

    // The copy starts at F1, so the label lands in F2 and the formula in F3. CellText begins with
    // the kind of cell: N for a number, L for a label, F for a formula.
    ASSERT_EQ(DocCombineFile("D:\\SRC.CW4", kCombineCopy, nullptr, At(5, 0)), 0);
    EXPECT_EQ(wstest::CellText(At(5, 1)), "L'src");
    EXPECT_EQ(wstest::CellText(At(5, 2)).substr(0, 1), "F");
    RecalcIfNeeded(true);
    long double v = 0;
    ASSERT_TRUE(CellNumberAt(At(5, 2), &v));
    // The reference moves from A1 to F1, which holds 10, and 10 * 2 is 20. The target's own A1 is
    // blank, so a reference left unmoved would give 0.
    EXPECT_EQ(v, 20) << "the copied formula refers to the copied cell";

    // A range of the source only.
    ASSERT_EQ(DocCombineFile("D:\\SRC.CW4", kCombineCopy, "B1..B1", At(9, 9)), 0);
    EXPECT_EQ(wstest::CellText(At(9, 9)), "N5");
    EXPECT_EQ(wstest::CellText(At(9, 10)), "");
    EXPECT_TRUE(FileIsModified(OnlyFile()));
}

TEST_F(Documents, CombineChecksTheRoomAtTheTarget) {
    ASSERT_EQ(FileSheetsInsert(OnlyFile(), 2), 0);
    for (int s = 0; s < 3; ++s) Enter(At(1, 0, s), "1");
    ASSERT_EQ(DocSaveFile(OnlyFile(), "D:\\THREE.CW4", {}), 0);
    ASSERT_EQ(WorksheetEraseAll(), 0);
    ASSERT_EQ(FileSheetsInsert(OnlyFile(), 3), 0);   // four sheets
    // Three source sheets placed from sheet 2 would need sheets 2 to 4, but the file has only 0 to
    // 3. The check comes before any cell is copied, so the target stays blank.
    EXPECT_EQ(DocCombineFile("D:\\THREE.CW4", kCombineCopy, nullptr, At(0, 0, 2)), kErrCombineTooManySheets);
    EXPECT_EQ(wstest::CellText(At(1, 0, 2)), "");
    // The source's cells are in column 1, so from column 255 they would land in column 256. This
    // is answered with kErrStylePoolFull.
    EXPECT_EQ(DocCombineFile("D:\\THREE.CW4", kCombineCopy, nullptr, At(255, 0, 0)), kErrStylePoolFull);
    EXPECT_EQ(DocCombineFile("D:\\THREE.CW4", kCombineCopy, "NOSUCH", At(0, 0, 0)), kErrNamedRangeMissing);
    // From sheet 1 the three sheets take 1 to 3, which just fits in a file of four.
    EXPECT_EQ(DocCombineFile("D:\\THREE.CW4", kCombineCopy, nullptr, At(0, 0, 1)), 0);
}

TEST_F(Documents, ANamedRangeIsFoundWithoutLoadingTheFile) {
    std::vector<uint8_t> f;
    wstest::Record(f, 0, wstest::Bof(0x1000, 3, 5, 1));
    // The name record starts with two zero bytes, then 16 bytes of name padded with zeros, which
    // makes 18; the two corners, B1 and C5, follow.
    std::vector<uint8_t> name(18, 0);
    std::memcpy(name.data() + 2, "PRICES", 6);
    wstest::Put32(name, AddrMake(1, 0, 0));
    wstest::Put32(name, AddrMake(2, 4, 0));
    wstest::Record(f, 9, name);
    std::vector<uint8_t> cell;
    wstest::Put32(cell, AddrMake(2, 4, 0));
    // A small whole number is packed as twice its value, so the word 6 is the 3 that the combine
    // below finds.
    wstest::Put16(cell, 6);
    wstest::Record(f, 24, cell);
    wstest::Record(f, 1, {});
    Write("NAMES.CW3", f);
    CellAddr s = 0;
    CellAddr e = 0;
    // The lookup ignores case: the file stores PRICES and the caller asks for prices. The file
    // count checked afterwards shows that the search opened nothing.
    ASSERT_EQ(DocFindNamedRange("D:\\NAMES.CW3", "prices", &s, &e), 0);
    EXPECT_EQ(s, AddrMake(1, 0, 0));
    EXPECT_EQ(e, AddrMake(2, 4, 0));
    EXPECT_EQ(DocFindNamedRange("D:\\NAMES.CW3", "COSTS", &s, &e), kErrNamedRangeMissing);
    EXPECT_EQ(FileCount(), 1);
    // Combining by the name copies just that range.
    ASSERT_EQ(DocCombineFile("D:\\NAMES.CW3", kCombineCopy, "PRICES", At(0, 0)), 0);
    // The range B1..C5 is placed with B1 on A1, so its last cell, C5, moves one column left to B5.
    EXPECT_EQ(wstest::CellText(At(1, 4)), "N3");

    // The name goes with the file into the older family and is found there.
    ASSERT_EQ(WorksheetEraseAll(), 0);
    FileId n = -1;
    ASSERT_EQ(DocOpenFile("D:\\NAMES.CW3", nullptr, &n), 0);
    ASSERT_EQ(DocSaveFile(n, "D:\\NAMES.CW1", {}), 0);
    ASSERT_EQ(DocFindNamedRange("D:\\NAMES.CW1", "PRICES", &s, &e), 0);
    EXPECT_EQ(s, AddrMake(1, 0, 0));
    EXPECT_EQ(e, AddrMake(2, 4, 0));
}

TEST_F(Documents, ClosingAndErasing) {
    Enter(At(0, 0), "1");
    ASSERT_EQ(DocSaveFile(OnlyFile(), "D:\\ONE.CW4", {}), 0);
    ASSERT_EQ(WorksheetEraseAll(), 0);
    Enter(At(0, 0), "2");
    ASSERT_EQ(DocSaveFile(OnlyFile(), "D:\\TWO.CW4", {}), 0);
    ASSERT_EQ(WorksheetEraseAll(), 0);

    FileId one = -1;
    FileId two = -1;
    ASSERT_EQ(DocOpenFile("D:\\ONE.CW4", nullptr, &one), 0);
    EXPECT_EQ(FileCount(), 1) << "the untitled empty file gave way";
    ASSERT_EQ(DocOpenFile("D:\\TWO.CW4", nullptr, &two), 0);
    EXPECT_EQ(FileCount(), 2);
    // The refused open gets the same variable that holds the first file's number, and the search
    // by path below still compares against it, so a refusal must not spoil it.
    EXPECT_EQ(DocOpenFile("D:\\ONE.CW4", nullptr, &one), kErrFileIsOpen);
    FileId found = -1;
    // A bare name is matched without directory and extension; a full path works as well. Zero
    // means found here.
    EXPECT_EQ(FileFindOpenByName("TWO", &found), 0);
    EXPECT_EQ(found, two);
    EXPECT_EQ(FileFindOpenByName("D:\\ONE.CW4", &found), 0);
    EXPECT_EQ(found, one);
    EXPECT_EQ(FileFindOpenByName("", &found), kErrFileNoFile);
    EXPECT_EQ(FileFindOpenByName("THREE", &found), kErrFileNoFile);
    // Closing the first moves the second into its place, with its cells.
    ASSERT_EQ(DocCloseFile(one), 0);
    EXPECT_EQ(FileCount(), 1);
    // A file keeps its FileId when another closes, but its sheets are renumbered: TWO.CW4 began at
    // sheet 1 behind the one sheet of ONE.CW4 and now begins at 0. Sheet numbers held across a
    // close must be fetched again.
    EXPECT_EQ(FileFirstSheet(two), 0);
    EXPECT_EQ(wstest::CellText(At(0, 0)), "N2");
    // Closing the only file leaves one new empty file.
    ASSERT_EQ(DocCloseFile(two), 0);
    EXPECT_EQ(FileCount(), 1);
    EXPECT_TRUE(wstest::Cells(OnlyFile()).empty());
    EXPECT_STREQ(FileGetPath(OnlyFile()), "");
}

// However its name is spelled, a file opens under its path as the disk
// spells it, and another spelling finds it open.
TEST_F(Documents, AFileOpenedByAnySpellingIsKnownByItsOwnPath) {
    Enter(At(0, 0), "1");
    ASSERT_EQ(DocSaveFile(OnlyFile(), "D:\\SPELT.CW4", {}), 0);
    ASSERT_EQ(WorksheetEraseAll(), 0);
    FileId n = -1;
    ASSERT_EQ(DocOpenFile("d:\\spelt.cw4", nullptr, &n), 0);
    EXPECT_STREQ(FileGetPath(n), "D:\\SPELT.CW4");
    FileId again = -1;
    EXPECT_EQ(DocOpenFile("D:\\Spelt.Cw4", nullptr, &again), kErrFileIsOpen);
    FileId found = -1;
    // This function answers 1 for found and 0 for not found, the reverse of FileFindOpenByName,
    // where 0 is success.
    EXPECT_EQ(FileFindOpenPath("d:\\spelt.cw4", &found), 1);
    EXPECT_EQ(found, n);
    EXPECT_EQ(FileFindOpenPath("d:\\other.cw4", &found), 0);
    EXPECT_EQ(FileCount(), 1);
}

TEST_F(Documents, AutomaticNamesTakeTheFirstFreeNumber) {
    char name[kFileSpecBytes];
    ASSERT_EQ(MakeUniqueNameWithExt(name, sizeof name, nullptr), 0);
    EXPECT_EQ(std::string(name), "D:\\FILE0001.CW4");
    Write("FILE0001.CW4", {});
    Write("FILE0002.CW4", {});
    ASSERT_EQ(MakeUniqueNameWithExt(name, sizeof name, nullptr), 0);
    EXPECT_EQ(std::string(name), "D:\\FILE0003.CW4");
    // Numbers are counted separately for each extension, so 0001 is still free for CW1 although
    // two CW4 files exist. A null extension gave CW4.
    ASSERT_EQ(MakeUniqueNameWithExt(name, sizeof name, "CW1"), 0);
    EXPECT_EQ(std::string(name), "D:\\FILE0001.CW1");
}

TEST_F(Documents, TheLinkCacheReadsAClosedFileThroughTheWorksheetReader) {
    Enter(At(0, 0), "10");
    Enter(At(0, 1), "32.5");
    ASSERT_EQ(CellStoreText(At(1, 0), "words", '\''), 0);
    Enter(At(1, 1), "+A1*2");
    ASSERT_EQ(FileSheetsInsert(OnlyFile(), 1), 0);
    Enter(At(0, 0, 1), "99");
    RecalcIfNeeded(true);
    ASSERT_EQ(DocSaveFile(OnlyFile(), "D:\\LINKED.CW4", {}), 0);
    ASSERT_EQ(WorksheetEraseAll(), 0);

    // Turns a path into the number of its link. It uses EXPECT because the ASSERT macros return
    // without a value and cannot stand in a function that returns one.
    auto linkTo = [](const char* path) {
        FileSpec spec;
        EXPECT_EQ(FileSpecFromText(&spec, path), 0);
        FileId link = -1;
        EXPECT_EQ(LinkFindOrAdd(&link, &spec), 0);
        return link;
    };
    FileId link = linkTo("D:\\LINKED.CW4");
    LinkCacheEntry* entry = nullptr;
    // The corners span both sheets, counted within the linked file and not among the open sheets.
    ASSERT_EQ(LinkCacheMake(link, AddrMake(0, 0, 0), AddrMake(1, 1, 1), &entry), 0);
    // A number comes back in one of two forms. An immediate one is packed in the reference itself
    // and is unpacked by a push and a pop on the value stack, which leaves the stack level; a full
    // one is ten bytes behind the data pointer. Any other type yields -1, which no check expects.
    auto number = [&](CellAddr a) {
        CellRef ref = LinkCellRead(link, a);
        uint8_t* data = nullptr;
        uint8_t type = CellRefTypeData(ref, &data);
        if (type == kCellTypeImmediate) {
            ValPushPacked(CellRefPacked(ref));
            return ValPopLongDouble();
        }
        long double v = -1;
        if (type == kCellTypeNumber) std::memcpy(&v, data, 10);
        return v;
    };
    EXPECT_EQ(number(AddrMake(0, 0, 0)), 10);
    EXPECT_EQ(number(AddrMake(0, 1, 0)), 32.5L);
    EXPECT_EQ(number(AddrMake(1, 1, 0)), 20) << "a formula gives its value";
    EXPECT_EQ(number(AddrMake(0, 0, 1)), 99) << "the second sheet of the link";
    uint8_t* data = nullptr;
    ASSERT_EQ(CellRefTypeData(LinkCellRead(link, AddrMake(1, 0, 0)), &data), kCellTypeLabel);
    EXPECT_STREQ(reinterpret_cast<const char*>(data), "'words");

    // A linked file that is not a worksheet gives its error, not an empty
    // cache that claims success.
    Write("JUNK.CW4", {'n', 'o', 't', ' ', 'a', ' ', 'b', 'o', 'o', 'k'});
    FileId junk = linkTo("D:\\JUNK.CW4");
    EXPECT_EQ(LinkCacheMake(junk, AddrMake(0, 0, 0), AddrMake(0, 1, 0), &entry), kErrLinkNotWorksheet);
}

TEST_F(Documents, ARangeIsExtractedFromItsFirstCell) {
    Enter(At(1, 1), "7");
    Enter(At(2, 2), "+B2*2");
    ASSERT_EQ(CellStoreText(At(2, 1), "in", '\''), 0);
    Enter(At(5, 5), "99");   // outside the range
    RecalcIfNeeded(true);
    FileSetModified(OnlyFile(), true);
    // The corners are given in reverse, C3 before B2; the extract must order them and make B2 the
    // first cell.
    ASSERT_EQ(DocExtractRange(At(2, 2), At(1, 1), "D:\\PART.CW3", {}), 0);
    EXPECT_TRUE(FileIsModified(OnlyFile())) << "the open file is not saved by an extract";
    EXPECT_STREQ(FileGetPath(OnlyFile()), "");
    EXPECT_EQ(DocExtractRange(At(0, 0, 0), At(0, 0, 1), "D:\\PART.CW1", {}), kErrNotARange);

    ASSERT_EQ(WorksheetEraseAll(), 0);
    FileId n = -1;
    ASSERT_EQ(DocOpenFile("D:\\PART.CW3", nullptr, &n), 0);
    auto cells = wstest::Cells(n);
    // The keys read sheet:column:row. Everything moves up and left by one, so B2, C2 and C3 become
    // A1, B1 and B2, and +B2*2 becomes +A1*2 with the value 14. F6 lay outside and is absent.
    EXPECT_EQ(cells, (std::map<std::string, std::string>{
                         {"0:0:0", "N7"}, {"0:1:0", "L'in"}, {"0:1:1", "F+A1*2=14"}}));

    // The older family holds one sheet only.
    ASSERT_EQ(FileSheetsInsert(n, 1), 0);
    EXPECT_EQ(DocExtractRange(At(0, 0, 0), At(1, 1, 1), "D:\\TWO.CW1", {}), kErrOlderFormatCannotHold);
    EXPECT_FALSE(Exists("TWO.CW1"));
    // What counts is the sheets in the range, not in the file: the file still has two, but this
    // range stays on one.
    EXPECT_EQ(DocExtractRange(At(0, 0, 0), At(1, 1, 0), "D:\\ONE.CW1", {}), 0);
    EXPECT_TRUE(Exists("ONE.CW1"));
}

TEST_F(Documents, SaveAllSavesChangedFilesAndNamesTheUntitled) {
    Enter(At(0, 0), "1");
    ASSERT_EQ(DocSaveFile(OnlyFile(), "D:\\NAMED.CW4", {}), 0);
    FileId named = OnlyFile();
    Enter(At(0, 0), "2");
    FileSetModified(named, true);
    // The timer's save skips a file without a name.
    ASSERT_EQ(DocSaveAll(true), 0);
    EXPECT_FALSE(FileIsModified(named));
    EXPECT_FALSE(Exists("FILE0001.CW4"));

    ASSERT_EQ(WorksheetEraseAll(), 0);
    Enter(At(0, 0), "3");
    FileSetModified(OnlyFile(), true);
    // Without the timer's flag an untitled file is given the first free automatic name, and that
    // name becomes its path.
    ASSERT_EQ(DocSaveAll(false), 0);
    EXPECT_TRUE(Exists("FILE0001.CW4"));
    EXPECT_STREQ(FileGetPath(OnlyFile()), "D:\\FILE0001.CW4");
    EXPECT_FALSE(FileIsModified(OnlyFile()));
}

TEST_F(Documents, AListenerMayTakeOverASave) {
    // Static, because a lambda has to be free of captures to serve as a plain hook function. It
    // outlives the test, so it is cleared before use.
    static std::vector<uint16_t> heard;
    heard.clear();
    EventHookProc previous = EventHookSet([](EventHookCall* call) -> uint16_t {
        // Event and phase are folded into one number: an even value is the call before, the odd
        // one after it is the call that follows the work.
        heard.push_back(static_cast<uint16_t>(call->record->event * 2 + call->record->phase));
        auto* args = static_cast<const DocEventArgs*>(call->args);
        // The listener saves this one itself.
        return call->record->phase == 0 && args && args->name && std::strstr(args->name, "MINE") ? 1 : 0;
    });
    EventBitsOn(kEventFileSave, kEventBitBefore | kEventBitAfter);
    Enter(At(0, 0), "1");
    // A nonzero answer in the before phase takes the save over: the caller is told 0 although no
    // file was written, and no after call follows.
    EXPECT_EQ(DocSaveFile(OnlyFile(), "D:\\MINE.CW4", {}), 0);
    EXPECT_FALSE(Exists("MINE.CW4")) << "nothing written";
    EXPECT_EQ(DocSaveFile(OnlyFile(), "D:\\YOURS.CW4", {}), 0);
    EXPECT_TRUE(Exists("YOURS.CW4"));
    EventBitsOff(kEventFileSave, kEventBitBefore | kEventBitAfter);
    // The hook is shared by the whole program, so the previous one is put back for the tests that
    // come later.
    EventHookSet(previous);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), kEventFileSave * 2), 2) << "both saves were announced";
    EXPECT_EQ(heard.back(), kEventFileSave * 2 + 1) << "the save that ran told its end";
}

// Every read from and write to a worksheet file is announced before and
// after; a listener that answers an error stops the transfer with it, and
// the file on disk or the model stays as it was.
TEST_F(Documents, ReadsAndWritesOfAFileAreAnnounced) {
    struct Heard {
        std::vector<uint16_t> calls;   // event * 2 + phase
        uint16_t refuse = 0;           // the event whose before phase fails
    };
    static Heard heard;
    heard = Heard{};
    EventHookProc previous = EventHookSet([](EventHookCall* call) -> uint16_t {
        const EventRecord& r = *call->record;
        heard.calls.push_back(static_cast<uint16_t>(r.event * 2 + r.phase));
        auto* args = static_cast<const WsFileIoEventArgs*>(call->args);
        // An announcement lacking any of these pointers is answered with an error, so the save or
        // open that made it fails and the test notices.
        if (!args || !args->file || !args->data || !args->done || !args->count) return kErrContainerWrite;
        if (r.phase == 0 && r.event == heard.refuse) return kErrSaveTargetUnwritable;
        // After the transfer the listener hands back the transfer's own result, so that merely
        // listening does not change the outcome.
        return r.phase == 0 ? 0 : r.result;
    });
    for (uint16_t e : {kEventWsFileWrite, kEventWsFileRead}) EventBitsOn(e, kEventBitBefore | kEventBitAfter);

    Enter(At(0, 0), "7");
    ASSERT_EQ(DocSaveFile(OnlyFile(), "D:\\HEARD.CW3", {}), 0);
    auto count = [](uint16_t call) { return std::count(heard.calls.begin(), heard.calls.end(), call); };
    EXPECT_GE(count(kEventWsFileWrite * 2), 1);
    // How many transfers a save needs is left open, but each before must be matched by an after.
    EXPECT_EQ(count(kEventWsFileWrite * 2), count(kEventWsFileWrite * 2 + 1));
    EXPECT_EQ(count(kEventWsFileRead * 2), 0);
    auto saved = Bytes("HEARD.CW3");

    heard.calls.clear();
    ASSERT_EQ(WorksheetEraseAll(), 0);
    FileId n = -1;
    ASSERT_EQ(DocOpenFile("D:\\HEARD.CW3", nullptr, &n), 0);
    EXPECT_GE(count(kEventWsFileRead * 2), 1);
    EXPECT_EQ(count(kEventWsFileRead * 2), count(kEventWsFileRead * 2 + 1));
    EXPECT_EQ(wstest::CellText(At(0, 0, FileFirstSheet(n))), "N7");

    heard.refuse = kEventWsFileWrite;
    Enter(At(0, 0, FileFirstSheet(n)), "8");
    // A null path saves the file under the path it was opened from.
    EXPECT_EQ(DocSaveFile(n, nullptr, {}), kErrSaveTargetUnwritable);
    EXPECT_EQ(Bytes("HEARD.CW3"), saved);

    heard.refuse = kEventWsFileRead;
    ASSERT_EQ(WorksheetEraseAll(), 0);
    // The listener's code must come through the open unchanged, and the untitled empty file must
    // still be there, since nothing was loaded to replace it.
    EXPECT_EQ(DocOpenFile("D:\\HEARD.CW3", nullptr, &n), kErrSaveTargetUnwritable);
    EXPECT_EQ(FileCount(), 1);
    EXPECT_TRUE(wstest::Cells(OnlyFile()).empty());

    for (uint16_t e : {kEventWsFileWrite, kEventWsFileRead}) EventBitsOff(e, kEventBitBefore | kEventBitAfter);
    EventHookSet(previous);
}

}  // namespace
