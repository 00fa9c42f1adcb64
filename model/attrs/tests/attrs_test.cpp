// Attribute words: shared row records with their reference counts, runs
// split and merged by range changes, named styles, resolution through the
// sheet default, protection and undo.
#include <cstring>
#include <string>

#include "model/attrs/layer.h"
#include "model/attrs/tests/attrtest.h"

namespace {

using AttrsTest = AttrTest;

// Reading needs no stored data: the addresses take in the last column and row of a sheet and sheet
// 200, which the fixture never inserted. All of them lead to the one empty row record, so "no
// attributes" can be tested by comparing record pointers.
TEST_F(AttrsTest, ANewSheetHasTheInitialWordEverywhere) {
    for (CellAddr a : {AddrMake(0, 0, 0), AddrMake(255, 8191, 3), AddrMake(17, 4000, 200)}) {
        EXPECT_EQ(CellAttrRawGet(a), kAttrInitial);
        EXPECT_EQ(AttrRowRecord(AddrSheet(a), AddrRow(a)), AttrEmptyRowRecord());
    }
    EXPECT_EQ(SheetAttrDefault(0), 0x71u);
    // Both queries answer -1 when no sheet or row has attributes, because 0 is a real index.
    EXPECT_EQ(SheetAttrLastUsed(), -1);
    EXPECT_EQ(SheetLastAttrRow(0, 255), -1);
}

TEST_F(AttrsTest, SelectingASheetRecordAndItsRows) {
    const SheetAttrRecord* shared = SheetAttrRecordGet(1);
    EXPECT_EQ(SheetAttrRecordGet(2), shared) << "unchanged sheets share the default record";
    // Sheets are numbered 0..255, so 256 is one past the table and gives null instead of the
    // shared default record.
    EXPECT_EQ(SheetAttrRecordGet(256), nullptr);
    // The first write to a sheet gives it a record of its own; the default record is shared and
    // must stay unchanged for the other sheets. The pointer taken before the write therefore no
    // longer describes sheet 2.
    ASSERT_EQ(CellAttrSet(AddrMake(4, 70, 2), 0x02), kErrOk);
    const SheetAttrRecord* own = SheetAttrRecordGet(2);
    EXPECT_NE(own, shared);
    // Selecting a row through the sheet also makes that sheet the current one. AttrRowSelect takes
    // just a row, so its answer depends on the sheet selected last.
    EXPECT_EQ(SheetAttrSelectRow(2, 70), AttrRowRecord(2, 70));
    EXPECT_EQ(AttrRowSelect(70), AttrRowRecord(2, 70));
    EXPECT_NE(AttrRowSelect(70), AttrEmptyRowRecord());
    // Selecting another sheet moves the row selection with it; a sheet
    // outside the table leaves the current one.
    EXPECT_EQ(SheetAttrSelect(1), shared);
    EXPECT_EQ(AttrRowSelect(70), AttrEmptyRowRecord());
    EXPECT_EQ(SheetAttrSelect(300), nullptr);
    EXPECT_EQ(AttrRowSelect(70), AttrEmptyRowRecord());
    SheetAttrSelect(2);
    // Row 8192 is one past the last row, 8191, and yields the empty record even though sheet 2,
    // now current, has rows of its own.
    EXPECT_EQ(AttrRowSelect(8192), AttrEmptyRowRecord());
}

TEST_F(AttrsTest, TheEmptyRowLivesInChainEighteen) {
    AttrWord w[kColumns];
    for (AttrWord& x : w) x = kAttrInitial;
    // The hash is taken over all 256 words. A full row of initial words must hash to the chain the
    // empty record is filed in, or a row that becomes empty would not find that record again.
    EXPECT_EQ(AttrRowHash(w, kColumns), 18);
    EXPECT_EQ(AttrChainOf(AttrEmptyRowRecord()), 18);
    // A row set back to all 0xFF shares the empty record again.
    ASSERT_EQ(CellAttrSet(AddrMake(3, 10, 0), 0x02), kErrOk);
    EXPECT_NE(AttrRowRecord(0, 10), AttrEmptyRowRecord());
    ASSERT_EQ(CellAttrSet(AddrMake(3, 10, 0), kAttrInitial), kErrOk);
    EXPECT_EQ(AttrRowRecord(0, 10), AttrEmptyRowRecord());
    // Emptying the last row does not give up the sheet's own record at once. The sheet holds it
    // until AttrMemoryCompact runs, so a false answer here does not mean that the sheet has
    // attributes.
    EXPECT_FALSE(SheetUsesDefaultRecord(0));
    AttrMemoryCompact();
    EXPECT_TRUE(SheetUsesDefaultRecord(0)) << "compaction returns the sheet to the shared default";
}

TEST_F(AttrsTest, RunListsOfWholeRows) {
    struct Case {
        AttrWord word;
        int runBytes;
    };
    // A count byte of 0 announces a long run, so a count reaches 255 at most and a row of 256
    // equal words needs two runs. Short runs take 2 bytes each, 2 * 2 = 4; long runs take 6 bytes
    // each, 2 * 6 = 12. Initial words at the end of a row are not stored, which leaves 0 bytes.
    const Case cases[] = {{0x02, 4}, {0x12345, 12}, {kAttrInitial, 0}};
    for (const Case& c : cases) {
        AttrWord w[kColumns];
        for (AttrWord& x : w) x = c.word;
        ASSERT_EQ(RowAttrWordsSet(1, 7, w, RowHeader{}), kErrOk);
        EXPECT_EQ(AttrRowRunBytes(AttrRowRecord(1, 7)), c.runBytes) << std::hex << c.word;
        // Columns 254 and 255 lie on the two sides of the split when the first run takes 255
        // columns, so an error in the count would show here.
        EXPECT_EQ(CellAttrRawGet(AddrMake(255, 7, 1)), c.word);
        EXPECT_EQ(CellAttrRawGet(AddrMake(254, 7, 1)), c.word);
    }
    // Short and long runs mixed.
    ASSERT_EQ(CellAttrSet(AddrMake(0, 8, 1), 0x22), kErrOk);
    ASSERT_EQ(CellAttrSet(AddrMake(1, 8, 1), 0x40000123), kErrOk);
    // The short run is a count and a one-byte word: 1, 0x22. The long run is 0, a count, then the
    // word with its low byte first: 0x40000123 becomes 23 01 00 40. Together they take 2 + 6 = 8
    // bytes, and columns 2..255 take none.
    const uint8_t expected[] = {1, 0x22, 0, 1, 0x23, 0x01, 0x00, 0x40};
    ASSERT_EQ(AttrRowRunBytes(AttrRowRecord(1, 8)), 8);
    EXPECT_EQ(std::memcmp(AttrRowRuns(AttrRowRecord(1, 8)), expected, 8), 0);
    AttrWord got[3];
    CellAttrRunGet(AddrMake(0, 8, 1), 3, got);
    EXPECT_EQ(got[0], 0x22u);
    EXPECT_EQ(got[1], 0x40000123u);
    EXPECT_EQ(got[2], kAttrInitial);
}

// Equal rows are found by content, wherever they are. With 64 rows to a block, row 5 is in block 0
// and row 700 in block 10, yet both point at one record. The reference count is the number of rows
// that use it.
TEST_F(AttrsTest, EqualRowsShareOneRecordAcrossBlocks) {
    ASSERT_EQ(CellAttrSet(AddrMake(2, 5, 0), 0x31), kErrOk);
    ASSERT_EQ(CellAttrSet(AddrMake(2, 700, 0), 0x31), kErrOk);
    const RowAttrRecord* r = AttrRowRecord(0, 5);
    EXPECT_EQ(r, AttrRowRecord(0, 700));
    EXPECT_EQ(AttrRowRefCount(r), 2u);
    // The same row on another sheet shares it too.
    ASSERT_EQ(CellAttrSet(AddrMake(2, 5, 2), 0x31), kErrOk);
    EXPECT_EQ(AttrRowRefCount(r), 3u);
}

TEST_F(AttrsTest, RangeChangesSplitAndMergeRuns) {
    // The mask selects the bits to replace: 0xFF with the bits of 0x7F cleared is 0x80, and adding
    // 0x02 gives 0x82. Rows 0..9 all come out alike, hence one record with ten references.
    ASSERT_EQ(RangeSetAttr(Range(0, 0, 3, 9), 0x7F, 0x02), kErrOk);
    const RowAttrRecord* shared = AttrRowRecord(0, 0);
    EXPECT_EQ(AttrRowRefCount(shared), 10u);
    for (int row = 0; row < 10; ++row) EXPECT_EQ(AttrRowRecord(0, row), shared);
    EXPECT_EQ(CellAttrRawGet(AddrMake(3, 9, 0)), 0x82u) << "the mask keeps the protection bit";
    EXPECT_EQ(CellAttrRawGet(AddrMake(4, 9, 0)), kAttrInitial);
    // One cell changed: the run splits.
    ASSERT_EQ(CellAttrSet(AddrMake(1, 5, 0), 0x92), kErrOk);
    EXPECT_EQ(AttrRowRefCount(shared), 9u);
    const RowAttrRecord* split = AttrRowRecord(0, 5);
    EXPECT_NE(split, shared);
    EXPECT_EQ(AttrRowRefCount(split), 1u);
    // Set back: merged into the shared record again.
    ASSERT_EQ(CellAttrSet(AddrMake(1, 5, 0), 0x82), kErrOk);
    EXPECT_EQ(AttrRowRecord(0, 5), shared);
    EXPECT_EQ(AttrRowRefCount(shared), 10u);
    // A range over several sheets.
    ASSERT_EQ(RangeSetAttr(Range(0, 0, 0, 0, 1, 3), 0x200, 0x200), kErrOk);
    EXPECT_EQ(CellAttrRawGet(AddrMake(0, 0, 3)), 0x2FFu);
    EXPECT_EQ(SheetAttrLastUsed(), 3);
    EXPECT_EQ(SheetLastAttrRow(0, 0), 9);
    // Sheet 0 has attributes up to column 3, the other sheets just in column 0; the result for the
    // group of sheets is the highest column, counted from 0.
    EXPECT_EQ(SheetsWidestRun(0, 3), 3);
}

TEST_F(AttrsTest, WalksOverRunsOfRows) {
    ASSERT_EQ(RangeSetAttr(Range(0, 2, 3, 4), 0x7F, 0x02), kErrOk);
    ASSERT_EQ(CellAttrSet(AddrMake(0, 7, 0), 0x05), kErrOk);
    // The callbacks are passed as plain function pointers and cannot capture, so their results go
    // into static variables. Those outlive the test body and are cleared before each use.
    static std::string seen;
    seen.clear();
    auto note = [](void*, int sheet, int first, int columns, uint32_t rows) {
        // The row argument packs two numbers: the first row in the low 16 bits, the last row in
        // the high 16 bits.
        seen += std::to_string(sheet) + ":" + std::to_string(first) + "+" + std::to_string(columns) + ":" +
                std::to_string(rows & 0xFFFF) + "-" + std::to_string(rows >> 16) + " ";
        return 0;
    };
    // With the last argument false, rows without attributes are left out. The column part is the
    // width asked for, 0+10, not the four columns that were set.
    EXPECT_EQ(RangeForEachAttrRun(Range(0, 0, 9, 9), note, nullptr, false), 0);
    EXPECT_EQ(seen, "0:0+10:2-4 0:0+10:7-7 ");
    seen.clear();
    // With true, empty rows are reported as well, and the rows are cut to 3..8. Row 7 forms a run
    // of its own although its column 1 is initial: runs follow the row records, not the words
    // inside the requested columns.
    EXPECT_EQ(RangeForEachAttrRun(Range(1, 3, 1, 8), note, nullptr, true), 0);
    EXPECT_EQ(seen, "0:1+1:3-4 0:1+1:5-6 0:1+1:7-7 0:1+1:8-8 ");
    EXPECT_EQ(RangeForEachAttrRun(RangeEmpty(), note, nullptr, true), kErrNotARange);
    // Row runs of a sheet and item runs of a row.
    static int runs;
    runs = 0;
    SheetAttrForEachRowRun(0, [](void*, int, int, int) { return ++runs, 0; }, nullptr);
    EXPECT_EQ(runs, 2);
    static std::string items;
    items.clear();
    // The runs of a row cover all its columns, the unstored end included: 130 (0x82) in columns
    // 0..3 and 255 in the other 252, 4 + 252 = 256.
    RowForEachRun(0, 2, [](void*, AttrWord w, int first, int n) {
        items += std::to_string(w) + "@" + std::to_string(first) + "x" + std::to_string(n) + " ";
    }, nullptr);
    EXPECT_EQ(items, "130@0x4 255@4x252 ");
}

TEST_F(AttrsTest, UndoTakesBackARangeChange) {
    // Set before UndoBeginCommand, this cell belongs to no undone command, so undo must bring back
    // 0x12 and not the initial word.
    ASSERT_EQ(CellAttrSet(AddrMake(0, 0, 0), 0x12), kErrOk);
    UndoBeginCommand();
    ASSERT_EQ(RangeSetAttr(Range(0, 0, 5, 200), 0x7F, 0x40), kErrOk);
    ASSERT_EQ(CellAttrSet(AddrMake(7, 3000, 1), 0x33), kErrOk);
    EXPECT_EQ(CellAttrRawGet(AddrMake(5, 200, 0)), 0xC0u);
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(CellAttrRawGet(AddrMake(0, 0, 0)), 0x12u);
    EXPECT_EQ(CellAttrRawGet(AddrMake(5, 200, 0)), kAttrInitial);
    EXPECT_EQ(CellAttrRawGet(AddrMake(7, 3000, 1)), kAttrInitial);
    // Sheet 1 got its own record inside the command, so undo has to hand back the record too, not
    // just the cell's word.
    EXPECT_TRUE(SheetUsesDefaultRecord(1));
    EXPECT_EQ(AttrRowRefCount(AttrRowRecord(0, 0)), 1u);
    // The redo-free state is consistent: changing again works.
    ASSERT_EQ(RangeSetAttr(Range(0, 0, 5, 200), 0x7F, 0x40), kErrOk);
    // The range has 201 rows, but row 0 stays apart. Its first cell held 0x12 without the
    // protection bit and becomes 0x40, while the initial cells become 0xC0. Rows 1..200 share one
    // record, which gives 200 references.
    EXPECT_EQ(AttrRowRefCount(AttrRowRecord(0, 100)), 200u);
}

TEST_F(AttrsTest, AWholeColumnChangesBlockByBlock) {
    UndoBeginCommand();
    ASSERT_EQ(RangeSetAttr(Range(4, 0, 4, 8191, 0, 1), 0x7F, 0x31), kErrOk);
    const RowAttrRecord* r = AttrRowRecord(0, 0);
    EXPECT_EQ(AttrRowRefCount(r), 2u * 8192u) << "every row of both sheets shares one record";
    int records = 0;
    for (void* u = UndoHead(); u; u = UndoRecordNext(u)) ++records;
    // A sheet has 8192 / 64 = 128 blocks. The limit allows one undo record for each sheet and two
    // for each block: 2 * (1 + 256) = 514, against the 16384 rows that change.
    EXPECT_LE(records, 2 * (1 + 128 * 2)) << "one row record per block, not per row";
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(CellAttrRawGet(AddrMake(4, 8191, 1)), kAttrInitial);
    EXPECT_TRUE(SheetUsesDefaultRecord(0));
}

TEST_F(AttrsTest, NamedStylesAndTheSheetDefaultResolve) {
    // Named style n is kept at styleWords[n - 1], so entry 4 belongs to style 5. Its low bits,
    // 0x244, replace the cell's own format 0x03 in the merged word.
    FmtLayerOfFile(0)->styleWords[4] = 0x80000044u | 0x200;
    AttrWord cell = AttrWithStyle(0x03, 5) | 0x80;
    ASSERT_EQ(CellAttrSet(AddrMake(0, 0, 0), cell), kErrOk);
    AttrWord merged = CellAttrWordGet(AddrMake(0, 0, 0));
    EXPECT_EQ(merged & 0x3FFF, 0x244u) << "format part from the named style";
    EXPECT_TRUE(merged & kAttrMarker);
    EXPECT_EQ(AttrStyleIndex(merged), 5) << "style index from the cell";
    // Code 0x7F takes the default's format; a currency default its currency.
    ASSERT_EQ(SheetDefaultSet(1, 0x7F, 0x22), kErrOk);
    EXPECT_EQ(SheetDefaultCurrency(1), kCurrencyUs);
    AttrWord w = 0;
    int currency = -1;
    // The cell was never written, so its low seven bits are 0x7F and the sheet default supplies
    // 0x22. The return value carries the type, 0x20 for that format. The variable starts at -1 to
    // show that the call fills it in.
    uint32_t r = CellAttrResolve(AddrMake(9, 9, 1), &w, &currency);
    EXPECT_EQ(w & 0x7F, 0x22u);
    EXPECT_EQ(r & 0xFF, 0x20u);
    EXPECT_EQ(currency, kCurrencyUs);
    ASSERT_EQ(SheetDefaultSet(1, 0x7F, 0x02), kErrOk);
    EXPECT_EQ(SheetDefaultCurrency(1), 0) << "another type drops the currency";
}

TEST_F(AttrsTest, ProtectionTakesEffectWithTheSheetsProtection) {
    CellAddr a = AddrMake(1, 1, 0);
    // The initial word already has the protection bit, but it has no effect until the sheet's
    // protection is switched on. The same cell answers differently after the next call.
    EXPECT_EQ(CellCheckProtected(a), kErrOk);
    ASSERT_EQ(SheetProtectSet(0, true), kErrOk);
    EXPECT_EQ(CellCheckProtected(a), kErrProtectedCell);
    ASSERT_EQ(RangeSetAttr(Range(1, 1, 2, 2), kAttrProtected, 0), kErrOk);
    EXPECT_EQ(CellCheckProtected(a), kErrOk);
    EXPECT_EQ(RangeCheckProtected(Range(1, 1, 2, 2)), kErrOk);
    // Column 3 was not cleared above; one protected cell is enough to refuse the whole range.
    EXPECT_EQ(RangeCheckProtected(Range(1, 1, 3, 2)), kErrProtectedCell);
    EXPECT_EQ(RangeCheckProtected(RangeEmpty()), kErrNotARange);
    // A file under protection refuses changes of ranges with protected cells.
    FileProtectionSet(0, true);
    EXPECT_EQ(RangeSetAttr(Range(1, 1, 3, 2), 0x7F, 0x01), kErrProtectedCell);
    EXPECT_EQ(RangeSetAttr(Range(1, 1, 2, 2), 0x7F, 0x01), kErrOk);
    FileProtectionSet(0, false);
    FileSetLocked(0, true);
    // A locked file is refused with an error of its own, even for cells that are not protected.
    EXPECT_EQ(RangeSetAttrEx(Range(1, 1, 2, 2), 0x7F, 0x01, 1), kErrFileSealed);
    FileSetLocked(0, false);
}

TEST_F(AttrsTest, StyleChangesGoThroughThePool) {
    uint8_t rec[kStyleRecordSize] = {};
    uint8_t keep[kStyleRecordSize];
    // Set bits in keep preserve what the cell has. Only byte 12, the currency, is open to change,
    // so the call alters nothing but that byte of the style.
    std::memset(keep, 0xFF, sizeof keep);
    keep[12] = 0;
    rec[12] = 28;
    ASSERT_EQ(RangeSetStyle(Range(0, 0, 1, 1), rec, keep), kErrOk);
    ASSERT_EQ(RangeSetStyle(Range(5, 5, 5, 5, 2), rec, keep), kErrOk);
    AttrWord a = CellAttrRawGet(AddrMake(0, 0, 0));
    AttrWord b = CellAttrRawGet(AddrMake(5, 5, 2));
    EXPECT_TRUE(a & kAttrStyleSet);
    EXPECT_EQ(AttrStyleIndex(a), AttrStyleIndex(b)) << "one record in the file's pool";
    // Slots 1..16 are reserved for the named styles, so 17 is the first index an added record can
    // get.
    EXPECT_EQ(AttrStyleIndex(a), 17);
    uint8_t got[kStyleRecordSize];
    CellStyleGet(0, 1, 1, got);
    EXPECT_EQ(got[12], 28);
    CellStyleGet(0, 9000, 1, got);
    EXPECT_EQ(got[12], 0) << "rows past the sheet give the record of index 0";
    // A style change back to the zero record clears the index.
    uint8_t zero[kStyleRecordSize] = {};
    // An all-zero keep mask replaces the full record. A zero record needs no pool entry, so the
    // word loses its style bits and equals the initial word again.
    ASSERT_EQ(RangeSetStyle(Range(0, 0, 0, 0), zero, zero), kErrOk);
    EXPECT_EQ(CellAttrRawGet(AddrMake(0, 0, 0)), kAttrInitial);
}

TEST_F(AttrsTest, SheetSettings) {
    EXPECT_EQ(SheetLabelPrefix(2), '\'');
    UndoBeginCommand();
    ASSERT_EQ(SheetLabelPrefixSet(2, '^'), kErrOk);
    ASSERT_EQ(SheetAttrTextSet(2, "\"nil"), kErrOk);
    char buf[16];
    EXPECT_TRUE(SheetAttrTextGet(2, buf, sizeof buf));
    EXPECT_STREQ(buf, "\"nil");
    // The refused text belongs to the same command as the two accepted settings; undo afterwards
    // must still restore both of those.
    EXPECT_EQ(SheetAttrTextSet(2, std::string(513, 'x').c_str()), kErrTextTooLong);
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(SheetLabelPrefix(2), '\'');
    EXPECT_FALSE(SheetAttrTextGet(2, buf, sizeof buf));
    EXPECT_TRUE(SheetUsesDefaultRecord(2));
}

TEST_F(AttrsTest, RowsColumnsAndSheetsInsertedAndDeleted) {
    ASSERT_EQ(CellAttrSet(AddrMake(2, 0, 0), 0x01), kErrOk);
    ASSERT_EQ(CellAttrSet(AddrMake(2, 4, 0), 0x04), kErrOk);
    ASSERT_EQ(CellAttrSet(AddrMake(2, 8191, 0), 0x09), kErrOk);
    UndoBeginCommand();
    // Two rows go in at row 4, so old row 4 moves to 6. The new rows copy row 3, which is empty.
    // Old row 8191 would land on 8193 and drops out, so its word must be saved for undo.
    ASSERT_EQ(AttrRowsInsert(0, 4, 2), kErrOk);
    EXPECT_EQ(CellAttrRawGet(AddrMake(2, 6, 0)), 0x04u);
    EXPECT_EQ(CellAttrRawGet(AddrMake(2, 4, 0)), kAttrInitial) << "the row above row 4 has no attributes";
    EXPECT_EQ(CellAttrRawGet(AddrMake(2, 8191, 0)), kAttrInitial) << "pushed past the last row";
    ASSERT_EQ(AttrRowsInsert(0, 1, 1), kErrOk);
    EXPECT_EQ(CellAttrRawGet(AddrMake(2, 1, 0)), 0x01u) << "a new row repeats the row above";
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(CellAttrRawGet(AddrMake(2, 4, 0)), 0x04u);
    EXPECT_EQ(CellAttrRawGet(AddrMake(2, 8191, 0)), 0x09u);
    // Rows 0..3 go and the rest move up by four: row 4 becomes 0, and row 8191 becomes 8187. The
    // rows left free at the bottom are empty.
    ASSERT_EQ(AttrRowsDelete(0, 0, 4), kErrOk);
    EXPECT_EQ(CellAttrRawGet(AddrMake(2, 0, 0)), 0x04u);
    EXPECT_EQ(CellAttrRawGet(AddrMake(2, 8187, 0)), 0x09u);
    EXPECT_EQ(CellAttrRawGet(AddrMake(2, 8191, 0)), kAttrInitial);
    // Columns.
    ASSERT_EQ(AttrColumnsInsert(0, 3, 2), kErrOk);
    EXPECT_EQ(CellAttrRawGet(AddrMake(3, 0, 0)), 0x04u) << "inserted columns repeat the column to their left";
    EXPECT_EQ(CellAttrRawGet(AddrMake(5, 0, 0)), kAttrInitial);
    // Column 0 has no left neighbour to copy, so the new column is initial. The 0x04 words now
    // fill columns 3..5, and deleting three columns brings them to 0..2.
    ASSERT_EQ(AttrColumnsInsert(0, 0, 1), kErrOk);
    EXPECT_EQ(CellAttrRawGet(AddrMake(0, 0, 0)), kAttrInitial);
    EXPECT_EQ(CellAttrRawGet(AddrMake(3, 0, 0)), 0x04u);
    ASSERT_EQ(AttrColumnsDelete(0, 0, 3), kErrOk);
    EXPECT_EQ(CellAttrRawGet(AddrMake(0, 0, 0)), 0x04u);
    EXPECT_EQ(CellAttrRawGet(AddrMake(3, 0, 0)), kAttrInitial);
    // Sheets, with undo.
    ASSERT_EQ(CellAttrSet(AddrMake(0, 0, 255), 0x55), kErrOk);
    UndoBeginCommand();
    ASSERT_EQ(AttrSheetsInsert(0, 1), kErrOk);
    EXPECT_EQ(CellAttrRawGet(AddrMake(0, 0, 1)), 0x04u);
    EXPECT_TRUE(SheetUsesDefaultRecord(0));
    EXPECT_EQ(CellAttrRawGet(AddrMake(0, 0, 255)), kAttrInitial);
    // This removes the inserted sheet and the old sheet 0 behind it, all within the command begun
    // above. Undo has to reverse both steps, the later one first.
    ASSERT_EQ(AttrSheetsDelete(0, 2), kErrOk);
    EXPECT_TRUE(SheetUsesDefaultRecord(0));
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(CellAttrRawGet(AddrMake(0, 0, 0)), 0x04u);
    EXPECT_EQ(CellAttrRawGet(AddrMake(0, 0, 255)), 0x55u);
}

TEST_F(AttrsTest, GroupedSheetsShareOneRecord) {
    ASSERT_EQ(CellAttrSet(AddrMake(0, 0, 1), 0x01), kErrOk);
    ASSERT_EQ(CellAttrSet(AddrMake(0, 0, 2), 0x02), kErrOk);
    ASSERT_EQ(CellAttrSet(AddrMake(0, 0, 3), 0x03), kErrOk);
    UndoBeginCommand();
    // The third argument names the sheet whose attributes the group takes, here sheet 2. The
    // records that sheets 1 and 3 had before must be kept for undo, which returns 0x01 and 0x03 to
    // them.
    ASSERT_EQ(SheetAttrsGroup(1, 3, 2), kErrOk);
    for (int s = 1; s <= 3; ++s) {
        EXPECT_EQ(CellAttrRawGet(AddrMake(0, 0, s)), 0x02u) << s;
        EXPECT_TRUE(SheetAttrsGrouped(s));
    }
    ASSERT_EQ(CellAttrSet(AddrMake(5, 5, 3), 0x44), kErrOk);
    EXPECT_EQ(CellAttrRawGet(AddrMake(5, 5, 1)), 0x44u) << "a change shows on every sheet of the group";
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(CellAttrRawGet(AddrMake(0, 0, 1)), 0x01u);
    EXPECT_EQ(CellAttrRawGet(AddrMake(0, 0, 3)), 0x03u);
    EXPECT_FALSE(SheetAttrsGrouped(2));
    // Ungrouped, every sheet keeps the group's attributes as its own.
    ASSERT_EQ(SheetAttrsGroup(1, 3, 2), kErrOk);
    UndoBeginCommand();
    ASSERT_EQ(SheetAttrsUngroup(1, 3), kErrOk);
    ASSERT_EQ(CellAttrSet(AddrMake(0, 0, 3), 0x33), kErrOk);
    EXPECT_EQ(CellAttrRawGet(AddrMake(0, 0, 1)), 0x02u);
    EXPECT_EQ(CellAttrRawGet(AddrMake(0, 0, 2)), 0x02u);
    // Ungrouping gives each sheet its own sheet record, but equal rows are still shared. Sheet 3
    // has just changed its row 0, so the row record is left with sheets 1 and 2.
    EXPECT_EQ(AttrRowRefCount(AttrRowRecord(1, 0)), 2u);
    EXPECT_FALSE(SheetAttrsGrouped(1));
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_TRUE(SheetAttrsGrouped(3));
    EXPECT_EQ(CellAttrRawGet(AddrMake(0, 0, 3)), 0x02u);
}

TEST_F(AttrsTest, TheEventCanStopASetting) {
    // Phase 0 is the call before the setting, and answering 1 there stops it. The setter still
    // returns kErrOk, so a caller learns from the word, not from the error code, that nothing was
    // stored.
    EventHookSet([](EventHookCall* call) -> uint16_t { return call->record->phase == 0 ? 1 : 0; });
    EventBitsOn(kEventCellAttrSet, kEventBitBefore);
    EXPECT_EQ(CellAttrSet(AddrMake(0, 0, 0), 0x02), kErrOk);
    EXPECT_EQ(CellAttrRawGet(AddrMake(0, 0, 0)), kAttrInitial);
    // The fixture's TearDown does not reset hooks itself; left in place, this one would go on
    // stopping settings in later tests.
    EventHooksReset();
}

// Currency through a named style, grouped sheets (notification, sheets
// inserted into a group) and undo of a record stored at an index.

TEST_F(AttrsTest, ANamedStyleWithTheDefaultFormatTakesTheSheetsCurrency) {
    ASSERT_EQ(SheetDefaultSet(1, 0x7F, 0x22), kErrOk);
    ASSERT_EQ(SheetDefaultCurrency(1), kCurrencyUs);
    FmtLayerOfFile(0)->styleWords[2] = 0x7F;   // named style 3: "use the sheet default"
    // The cell's own format bits are not 0x7F: the named style's decide.
    CellAddr a = AddrMake(4, 4, 1);
    ASSERT_EQ(CellAttrSet(a, AttrWithStyle(0x05, 3)), kErrOk);
    AttrWord w = 0;
    int currency = -1;
    // The format is looked up in steps: the cell names style 3, that style's 0x7F points on to the
    // sheet default, and the default gives 0x22 with its currency.
    uint32_t type = CellAttrResolve(a, &w, &currency);
    EXPECT_EQ(w & 0x7F, 0x22u);
    EXPECT_EQ(type & 0xFF, 0x20u);
    EXPECT_EQ(currency, kCurrencyUs);
    // A named style with a format of its own keeps the cell without one.
    FmtLayerOfFile(0)->styleWords[2] = 0x21;
    // Set back to -1 so that the 0 expected below must come from this call and not from the
    // earlier result.
    currency = -1;
    CellAttrResolve(a, &w, &currency);
    EXPECT_EQ(w & 0x7F, 0x21u);
    EXPECT_EQ(currency, 0);
}

TEST_F(AttrsTest, ASettingInAGroupMarksTheCellOnEverySheetOfTheGroup) {
    ASSERT_EQ(SheetAttrsGroup(1, 3, 2), kErrOk);
    // Grouping may itself have marked cells, so the map is emptied first and the checks see the
    // marks of this one setting.
    ChangedMapClear();
    ASSERT_EQ(CellAttrSet(AddrMake(5, 5, 2), 0x44), kErrOk);
    for (int s = 1; s <= 3; ++s) EXPECT_TRUE(ChangedMapTest(AddrMake(5, 5, s))) << s;
    EXPECT_FALSE(ChangedMapTest(AddrMake(5, 5, 0)));
    EXPECT_FALSE(ChangedMapTest(AddrMake(5, 5, 4)));
    // Outside a group only the cell itself.
    ChangedMapClear();
    ASSERT_EQ(CellAttrSet(AddrMake(5, 5, 0), 0x44), kErrOk);
    EXPECT_TRUE(ChangedMapTest(AddrMake(5, 5, 0)));
    EXPECT_FALSE(ChangedMapTest(AddrMake(5, 5, 1)));
}

TEST_F(AttrsTest, SheetsInsertedIntoAGroupJoinIt) {
    ASSERT_EQ(CellAttrSet(AddrMake(0, 0, 2), 0x02), kErrOk);
    ASSERT_EQ(SheetAttrsGroup(1, 3, 2), kErrOk);
    struct Case {
        int at;
        bool joins;
    } cases[] = {
        {2, true},    // between two sheets of the group
        {1, false},   // before its first sheet
        {4, false},   // after its last sheet
    };
    // Each case is undone before the next, so all three start from the group 1..3. Inserting at 2
    // widens it to 1..4, inserting at 1 moves it to 2..4, and inserting at 4 leaves it alone.
    for (const Case& c : cases) {
        UndoBeginCommand();
        ASSERT_EQ(AttrSheetsInsert(c.at, 1), kErrOk);
        EXPECT_EQ(SheetAttrsGrouped(c.at), c.joins) << c.at;
        EXPECT_EQ(CellAttrRawGet(AddrMake(0, 0, c.at)), c.joins ? 0x02u : kAttrInitial) << c.at;
        if (c.joins) {
            ASSERT_EQ(CellAttrSet(AddrMake(7, 7, c.at), 0x07), kErrOk);
            EXPECT_EQ(CellAttrRawGet(AddrMake(7, 7, 1)), 0x07u) << "the new sheet shares the group's record";
        }
        ASSERT_EQ(UndoCommand(), kErrOk);
        for (int s = 1; s <= 3; ++s) EXPECT_TRUE(SheetAttrsGrouped(s)) << c.at << " " << s;
        // After the insertions at 2 and 1 the group reached sheet 4; undo must take that mark away
        // as well.
        EXPECT_FALSE(SheetAttrsGrouped(4)) << c.at;
        EXPECT_EQ(CellAttrRawGet(AddrMake(7, 7, 2)), kAttrInitial) << c.at;
    }
}

TEST_F(AttrsTest, UndoOfAStoredRecordLeavesTheSlotAsItWas) {
    // This pool is not attached to a file. The test owns it and frees it at the end.
    StylePool* pool = StylePoolNew();
    ASSERT_NE(pool, nullptr);
    StyleRecord used{};
    used.b[0] = 3;
    used.b[12] = 4;
    uint16_t at = 0;
    ASSERT_EQ(StylePoolAdd(pool, used.b, &at), kErrOk);
    ASSERT_EQ(at, 17);
    StyleRecord other{};
    other.b[3] = 9;
    struct Case {
        uint16_t index;
        bool usedBefore;
    } cases[] = {{17, true}, {18, false}, {0x0312, false}};
    for (const Case& c : cases) {
        UndoBeginCommand();
        ASSERT_EQ(StyleRecordStore(pool, c.index, other.b), kErrOk);
        EXPECT_TRUE(StyleSlotInUse(pool, c.index));
        ASSERT_EQ(UndoCommand(), kErrOk);
        EXPECT_EQ(StyleSlotInUse(pool, c.index), c.usedBefore) << c.index;
    }
    EXPECT_EQ(std::memcmp(StyleRecordPtr(pool, 17), used.b, kStyleRecordSize), 0);
    uint16_t found = 0;
    // Undo must restore the hash byte along with the 14 bytes; with a wrong hash the record would
    // be there but the search would miss it.
    EXPECT_TRUE(StylePoolFind(pool, used.b, &found));
    EXPECT_EQ(found, 17);
    // The slot freed again is the next one taken.
    ASSERT_EQ(StylePoolAdd(pool, other.b, &at), kErrOk);
    EXPECT_EQ(at, 18);
    StylePoolFree(pool);
}

}  // namespace
