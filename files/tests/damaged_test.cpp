// Damaged and foreign files: each gives its message, nothing of it stays
// loaded, and the program goes on working.
#include <gtest/gtest.h>

#include "core/app/restext.h"
#include "files/tests/workbook_fixture.h"
#include "model/names/rangenames.h"
#include "model/names/sheetnames.h"

namespace {

using wstest::At;
using wstest::Bof;
using wstest::Put16;
using wstest::Put32;
using wstest::Record;

// Builds damaged and foreign files byte by byte, opens them and checks both the error and the
// state left behind. Cell, Formula and Book make records and wrap them in a small file, and a
// table pairs the bytes of each file with the error expected. One loop writes, opens and inspects
// them in turn, then enters a cell to see that work goes on. The cases share one running program,
// so each ends by erasing the worksheet for the next. Shorter tests cover saving after a failed
// look into a container, the message texts and a missing file.
std::vector<uint8_t> Cell(CellAddr a, uint16_t packed) {
    std::vector<uint8_t> d;
    Put32(d, a);
    Put16(d, packed);
    return d;
}

// A one-sheet file of 4 columns by 10 rows with the records given between
// its first and end records.
std::vector<uint8_t> Book(const std::vector<std::pair<uint16_t, std::vector<uint8_t>>>& body, bool end = true) {
    std::vector<uint8_t> f;
    // Columns 0 to 3, rows 0 to 9 and sheet 0 are declared, so the cells at AddrMake(4, 0, 0),
    // AddrMake(0, 10, 0) and AddrMake(0, 0, 1) in the cases each lie one step outside.
    Record(f, 0, Bof(0x1000, 4, 10, 1));
    // It stands before the damaged record so that the open has something to take back; without it
    // the loop's check for no cells would prove little.
    Record(f, 24, Cell(AddrMake(0, 0, 0), 2));   // a good cell first
    for (const auto& [type, data] : body) Record(f, type, data);
    if (end) Record(f, 1, {});
    return f;
}

// Puts the code behind a 14-byte head: four bytes of address, for B2, and ten zero bytes. The
// caller brings the end byte, 3, itself, which lets a case leave it out.
std::vector<uint8_t> Formula(std::vector<uint8_t> code) {
    std::vector<uint8_t> d;
    Put32(d, AddrMake(1, 1, 0));
    for (int i = 0; i < 10; ++i) d.push_back(0);
    d.insert(d.end(), code.begin(), code.end());
    return d;
}

class DamagedFiles : public wstest::WorkbookTest {};

TEST_F(DamagedFiles, EachGivesItsErrorAndLeavesTheProgramUsable) {
    // The label record's head says 8 bytes; with two taken off, 6 are left. The end record is left
    // out so that the cut falls inside the label.
    std::vector<uint8_t> truncated = Book({{22, {0, 0, 0, 0, 'a', 'b', 'c', 0}}}, false);
    truncated.pop_back();
    truncated.pop_back();
    std::vector<uint8_t> tooLong;
    Record(tooLong, 0, Bof(0x1000, 4, 10, 1));
    // Only a record's head is written: type 7 and length 2049, one over the limit. No body
    // follows, yet the error expected is not that of a truncated record, so the length must be
    // judged before the body is read.
    Put16(tooLong, 7);
    Put16(tooLong, 2049);
    std::vector<uint8_t> compound(512, 0);
    // The bytes that open an OLE compound file. The rest stays zero, so the start alone has to
    // lead to the error expected.
    const uint8_t signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(std::begin(signature), std::end(signature), compound.begin());
    std::vector<uint8_t> later;
    Record(later, 0, Bof(0x1003, 1, 1, 1));
    Record(later, 1, {});
    std::vector<uint8_t> otherKind;
    Record(otherKind, 0, {0x02, 0x14, 0, 0});
    Record(otherKind, 1, {});
    std::vector<uint8_t> label;
    Put32(label, AddrMake(1, 1, 0));
    label.push_back('\'');
    label.push_back('x');   // no terminator
    // A name record is a 2-byte kind word, a 16-byte name field and two 4-byte corners, 26 bytes
    // in all. The name therefore starts at offset 2, and the Put32 calls append the corners from
    // offset 18.
    std::vector<uint8_t> longName(18, 0);
    longName[2] = 'N';
    Put32(longName, AddrMake(0, 9000, 0));
    Put32(longName, AddrMake(0, 9001, 0));
    std::vector<uint8_t> otherSheetName(18, 0);
    otherSheetName[2] = 'N';
    Put32(otherSheetName, AddrMake(0, 0, 0));
    Put32(otherSheetName, AddrMake(0, 0, 1));
    std::vector<uint8_t> goodName(18, 0);
    goodName[2] = 'N';
    Put32(goodName, AddrMake(0, 0, 0));
    Put32(goodName, AddrMake(1, 1, 0));
    std::vector<uint8_t> sheetName;
    // 14000 is 0x36B0, stored low byte first, which is why the table spells the same head as 0xB0,
    // 0x36. The sheet number and the text with its zero byte follow.
    Put16(sheetName, 14000);
    Put16(sheetName, 0);
    for (char ch : {'S', 'a', 'l', 'g', '\0'}) sheetName.push_back(static_cast<uint8_t>(ch));
    std::vector<uint8_t> hiddenPast(4 + 257, 1);
    hiddenPast[1] = 0;
    hiddenPast[2] = hiddenPast[3] = 0;
    std::vector<uint8_t> external(18, 0);
    external[0] = 1;   // a name that refers to another file by a text
    external[2] = 'X';
    // A whole reference has the form <<FILE>>A1 and a zero byte after it; this one stops after the
    // opening marks.
    external.push_back('<');
    external.push_back('<');
    // Collections: a name over ranges written as text (kind word 11).
    auto collection = [](const char* list) {
        // Kind word and name field take 18 bytes as in other names, but the list of ranges stands
        // as text where the corners would be.
        std::vector<uint8_t> r(18, 0);
        r[0] = 11;
        r[2] = 'G';
        for (const char* p = list; *p; ++p) r.push_back(static_cast<uint8_t>(*p));
        r.push_back(0);
        return r;
    };
    std::vector<uint8_t> hiddenPastRows = longName;
    std::vector<uint8_t> hiddenCut = goodName;
    // 22 is 18 plus one 4-byte corner, so the second corner is gone.
    hiddenCut.resize(22);
    std::vector<uint8_t> shownName = goodName;
    shownName[3] = 'X';   // "NX", also hidden below
    // The same bytes go into a type 9 and a type 10 record, so the file holds NX once as a shown
    // name and once as a hidden one.
    std::vector<uint8_t> hiddenOverShown = shownName;
    std::vector<uint8_t> view(16, 0);
    std::vector<uint8_t> viewPast = view;
    // The length stays at 16 bytes and only the sheet number changes, to 1 where the file has
    // sheet 0 alone.
    viewPast[0] = 1;
    // Code 12 has its four bytes and the end byte 3 follows, so this formula is complete and is
    // refused for what it holds. noEnd is the reverse: no 3 anywhere.
    std::vector<uint8_t> typedRef = Formula({12, 0, 0, 0, 0x40, 3});
    std::vector<uint8_t> noEnd = Formula({1, 0, 0, 0, 0, 0, 15});

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        ErrCode error;
    };
    // The first hint case announces 3 pairs but has room for one; the second holds one pair whose
    // last word is 0x2000, row 8192, just past row 8191. The last two cases put good widths or
    // names before the bad cell, so that the loop can see them taken back.
    const Case cases[] = {
        {"an empty file", {}, kErrContainerRead},
        {"a text file", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, kErrLinkNotWorksheet},
        {"a truncated record", truncated, kErrContainerRead},
        {"no end record", Book({}, false), kErrContainerRead},
        {"a record longer than 2048 bytes", tooLong, kErrLinkNotWorksheet},
        {"a compound document without a translator", compound, kErrNotTranslatable},
        {"a later version of the format", later, kErrFileLaterVersion},
        {"a native file that is no worksheet", otherKind, kErrLinkNotWorksheet},
        {"a cell on a sheet the file does not declare", Book({{24, Cell(AddrMake(0, 0, 1), 2)}}), kErrContainerRead},
        {"a cell beyond the declared rows", Book({{24, Cell(AddrMake(0, 10, 0), 2)}}), kErrContainerRead},
        {"a cell beyond the declared columns", Book({{24, Cell(AddrMake(4, 0, 0), 2)}}), kErrContainerRead},
        {"a cell record too short", Book({{23, {0, 0, 0, 0, 1, 2}}}), kErrLinkNotWorksheet},
        {"a label without its end", Book({{22, label}}), kErrLinkNotWorksheet},
        {"hint pairs that do not fit their record", Book({{31, {0, 0, 3, 0, 1, 0, 2, 0}}}), kErrLinkNotWorksheet},
        {"hint rows beyond the sheet", Book({{31, {0, 0, 1, 0, 1, 0, 0, 0x20}}}), kErrLinkNotWorksheet},
        {"column widths of an odd length", Book({{7, {0, 0, 0, 0, 1}}}), kErrLinkNotWorksheet},
        {"column widths of a sheet not declared", Book({{7, {1, 0, 0, 0, 1, 12}}}), kErrLinkNotWorksheet},
        {"column widths of a view table that does not exist", Book({{7, {0, 2, 0, 0, 1, 12}}}), kErrLinkNotWorksheet},
        {"a column record without its head", Book({{8, {0, 0}}}), kErrLinkNotWorksheet},
        {"a default width of the wrong length", Book({{6, {0, 0, 0, 0, 9, 9}}}), kErrLinkNotWorksheet},
        {"more hidden columns than a sheet has", Book({{8, hiddenPast}}), kErrLinkNotWorksheet},
        {"a name record without a name", Book({{9, std::vector<uint8_t>(26, 0)}}), kErrLinkNotWorksheet},
        {"a sheet name of a sheet not declared", Book({{27, {0xB0, 0x36, 1, 0, 'S', 0}}}), kErrLinkNotWorksheet},
        {"a sheet name without its end", Book({{27, {0xB0, 0x36, 0, 0, 'S', 'a'}}}), kErrLinkNotWorksheet},
        {"a tab colour without its colour", Book({{27, {0xB1, 0x36, 0, 0}}}), kErrLinkNotWorksheet},
        {"a name record cut short", Book({{9, {0, 0, 'N', 0}}}), kErrLinkNotWorksheet},
        {"a name beyond the last row", Book({{9, longName}}), kErrContainerRead},
        {"a name on a sheet the file does not have", Book({{9, otherSheetName}}), kErrContainerRead},
        {"an external name whose text has no end", Book({{10, external}}), kErrContainerRead},
        {"a hidden name beyond the last row", Book({{10, hiddenPastRows}}), kErrContainerRead},
        {"a collection of something that is no range", Book({{10, collection("A1,??")}}), kErrContainerRead},
        {"a collection on a sheet the file does not have", Book({{10, collection("A1,C:A1..C:B2")}}),
         kErrContainerRead},
        {"a collection beyond the last row", Book({{10, collection("A1..A9000")}}), kErrContainerRead},
        {"a display option longer than its word", Book({{30, {1, 0, 0}}}), kErrLinkNotWorksheet},
        {"a hidden name without its end corner", Book({{10, hiddenCut}}), kErrLinkNotWorksheet},
        {"a hidden name over a range name of the file", Book({{9, shownName}, {10, hiddenOverShown}}),
         kErrContainerRead},
        {"a sheet view of the wrong size", Book({{5, {0, 0, 0, 0}}}), kErrLinkNotWorksheet},
        {"a sheet view of a sheet not declared", Book({{5, viewPast}}), kErrLinkNotWorksheet},
        {"a hidden sheet the file does not have", Book({{34, {0, 1}}}), kErrLinkNotWorksheet},
        {"a formula holding an address of the program's memory", Book({{25, typedRef}}), kErrLinkNotWorksheet},
        {"a formula without its end", Book({{25, noEnd}}), kErrLinkNotWorksheet},
        {"a view record of the wrong size", Book({{4, {1, 2, 3}}}), kErrLinkNotWorksheet},
        {"a hidden-name count of an unknown kind", Book({{29, {5, 0, 1, 0}}}), kErrLinkNotWorksheet},
        {"a damaged cell after widths were read", Book({{7, {0, 0, 0, 0, 1, 30}}, {24, Cell(AddrMake(9, 0, 0), 2)}}),
         kErrContainerRead},
        {"a damaged cell after names were read",
         Book({{9, goodName}, {27, sheetName}, {24, Cell(AddrMake(9, 0, 0), 2)}}), kErrContainerRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write("BAD.CW3", c.bytes);
        auto before = Bytes("BAD.CW3");
        FileId n = -1;
        // Not an ASSERT: after a wrong error code the checks for leftovers, and the remaining
        // cases, still run.
        EXPECT_EQ(DocOpenFile("D:\\BAD.CW3", nullptr, &n), c.error);
        EXPECT_EQ(FileCount(), 1) << "nothing half-loaded";
        EXPECT_TRUE(wstest::Cells(OnlyFile()).empty());
        // Column 1 is the one the widths case sets, to 30. Having no view at all also counts as no
        // width.
        const SheetView* view = SheetViewOf(0, FileFirstSheet(OnlyFile()));
        EXPECT_FALSE(view && BitSet256Test(view->explicitWidths, 1)) << "no width of the file stays";
        EXPECT_EQ(RangeNameCount(OnlyFile()), 0) << "no name of the file stays";
        EXPECT_EQ(SheetNameGet(FileFirstSheet(OnlyFile())), nullptr);
        EXPECT_EQ(Bytes("BAD.CW3"), before) << "identifying never changes a file";
        // Still usable.
        Enter(At(0, 0), "42");
        EXPECT_EQ(wstest::CellText(At(0, 0)), "N42");
        // Removes the 42 just entered, which would otherwise fail the next case's check for no
        // cells. If the erase fails the test stops, as later results would mean nothing.
        ASSERT_EQ(WorksheetEraseAll(), 0);
    }
}

// A worksheet of plain records under the container family's extension
// opens (its presentation has no container to come from); that failed look
// into a container must not make the next saves fail.
TEST_F(DamagedFiles, APlainFileUnderTheContainerExtensionLeavesLaterSavesUnharmed) {
    Write("PLAIN.CW4", Book({}));
    FileId n = -1;
    ASSERT_EQ(DocOpenFile("D:\\PLAIN.CW4", nullptr, &n), kErrOk);
    // The saves follow the open directly, with no erase between, so whatever the look into the
    // container left behind would still be there.
    for (const char* name : {"D:\\AFTER.CW1", "D:\\AFTER.CW3", "D:\\AFTER.CW4"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(DocSaveFile(n, name, {}), kErrOk);
    }
}

TEST_F(DamagedFiles, EveryFileErrorHasAMessageForTheUser) {
    for (ErrCode e : {kErrContainerRead, kErrLinkNotWorksheet, kErrNotTranslatable, kErrFileLaterVersion,
                      kErrOlderFormatCannotHold, kErrCombineOffSheet, kErrSaveDropped, kErrNamedRangeMissing}) {
        // Both a missing text and an empty one fail, and the code is printed to tell which error
        // lacks its message.
        const char* text = ResTextById(e);
        EXPECT_TRUE(text && *text) << e;
    }
}

TEST_F(DamagedFiles, AFileNotFoundIsSaidSo) {
    FileId n = -1;
    // A file that exists but is empty gives kErrContainerRead in the table above; a missing one
    // must be told apart from it.
    EXPECT_EQ(DocOpenFile("D:\\NOWHERE.CW4", nullptr, &n), kErrFileNoFile);
}

}  // namespace
