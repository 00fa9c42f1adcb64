// The cell attributes a companion keeps: rows of runs in the current form,
// a code table and blocks of rows in the sheet form, and the checks that
// turn a damaged body into a damaged companion.
#include <gtest/gtest.h>

#include "files/companion/tests/companion_records.h"
#include "model/attrs/layer.h"
#include "model/attrs/rowheights.h"

namespace companiontest {
namespace {

using RecordList = std::vector<std::pair<int, Bytes>>;

// The records after the header, the end record left out.
RecordList RecordsOf(const Bytes& file) {
    RecordList out;
    size_t at = 0;
    // The first record is dropped whatever its type. In the sheet form the fixed records that
    // follow it stay in the list, so tests pick theirs out with OfType.
    bool header = true;
    // Four bytes are the type and length words that start a record; fewer than that left over ends
    // the walk.
    while (at + 4 <= file.size()) {
        int type = file[at] | file[at + 1] << 8;
        size_t length = static_cast<size_t>(file[at + 2] | file[at + 3] << 8);
        Bytes body(file.begin() + static_cast<long>(at + 4), file.begin() + static_cast<long>(at + 4 + length));
        at += 4 + length;
        if (!header && type == 1) break;
        if (!header) out.emplace_back(type, body);
        header = false;
    }
    return out;
}

// Keeps file order, which lets the tests index the result by the order of writing.
RecordList OfType(const RecordList& all, int type) {
    RecordList out;
    for (const auto& r : all) {
        if (r.first == type) out.push_back(r);
    }
    return out;
}

uint32_t Get32(const Bytes& b, size_t at) {
    // The top byte is widened to unsigned before its shift, since a byte of 128 or more shifted by
    // 24 would not fit a signed int.
    return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16) | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Background colours 1-6 and border codes make codes that come back as
// themselves.
constexpr uint32_t kRed = 4u << 16;
// Comes to 0x55010000: colour 1 from bit 16 and the value 1 at bits 24, 26, 28 and 30.
constexpr uint32_t kBlueBoxed = 1u << 16 | 1u << 24 | 1u << 26 | 1u << 28 | 1u << 30;
constexpr uint32_t kGreenTop = 2u << 16 | 3u << 28;
constexpr uint32_t kYellow = 6u << 16;

// One entry is enough for the current form: the writer bound to 195 also puts out the 196 and 197
// records that the tests look for.
const std::vector<std::pair<int, int (*)(int, int)>> kCurrentWriters = {{195, FmtWriteSheetAttrs}};
// The table goes before the blocks because these refer to its codes by index; a block met without
// a table counts as damage.
const std::vector<std::pair<int, int (*)(int, int)>> kSheetWriters = {{178, FmtWriteAttrTable},
                                                                       {181, FmtWriteAttrBlocks}};

TEST_F(CompanionRecordsTest, ARowOfOneStyleOverAll256ColumnsIsOneRunOf255ExtraColumns) {
    Style(0, 5, 0, 255, kRed);
    ASSERT_EQ(Write("BUDGET.FC3", kFmtKindCurrent, kCurrentWriters), 0);
    RecordList rows = OfType(RecordsOf(ReadBytes("BUDGET.FC3")), 197);
    ASSERT_EQ(rows.size(), 1u);
    const Bytes& body = rows[0].second;
    // Four bytes hold the row and its height, then a run takes five: a four-byte code and one byte
    // of extra columns.
    ASSERT_EQ(body.size(), 4u + 5u);
    EXPECT_EQ(body[0] | body[1] << 8, 5);
    EXPECT_EQ((body[2] | body[3] << 8), RowHeightGet(0, 5));
    EXPECT_EQ(Get32(body, 4), kRed);
    // A run counts the columns after its first, so 255 stands for all 256 and fits in a byte.
    EXPECT_EQ(body[8], 255);
    EXPECT_EQ(CompanionReaderVerdict(HostPath("BUDGET.FC3")), "");

    // Clears the worksheet first, so that the codes checked below can only come from the
    // companion.
    ForgetStyles();
    ASSERT_EQ(Read("BUDGET.FC3", kFmtKindCurrent), 0);
    for (int c : {0, 128, 255}) EXPECT_EQ(CodeAt(0, 5, c), kRed) << c;
    // Two unstyled cells are compared with each other, so the test assumes no particular code for
    // a plain cell.
    EXPECT_EQ(CodeAt(0, 4, 0), CodeAt(1, 5, 0));
}

TEST_F(CompanionRecordsTest, TwoSheetsOfRunsAndPageBreaksComeBackCellForCell) {
    // Four runs in rows of three blocks of sheet 0, one row on sheet 1.
    for (int row : {0, 15, 16, 40, 8191}) {
        Style(0, row, 0, 9, kRed);
        Style(0, row, 10, 10, kBlueBoxed);
        // Stops at column 254 so that column 255 stays plain and forms the fourth run: 0-9, 10,
        // 11-254 and 255.
        Style(0, row, 11, 254, kGreenTop);
    }
    Style(1, 100, 3, 3, kYellow);
    SheetLayerRecord* breaks = SheetLayerGet(1);
    ASSERT_NE(breaks, nullptr);
    // Byte 2 covers columns 16 to 23, lowest bit first: 0x11 sets bits 0 and 4, hence 16 and 20.
    breaks->pageBreaks[2] = 0x11;   // before columns 16 and 20
    ASSERT_EQ(Write("BUDGET.FC3", kFmtKindCurrent, kCurrentWriters), 0);
    EXPECT_EQ(CompanionReaderVerdict(HostPath("BUDGET.FC3")), "");

    RecordList all = RecordsOf(ReadBytes("BUDGET.FC3"));
    RecordList starts = OfType(all, 195);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].second.size(), 2u);
    // Two bytes plus a 32-byte map with a bit for each of 256 columns. Sheet 0 has no breaks, so
    // its record stops after the two bytes.
    EXPECT_EQ(starts[1].second.size(), 34u);
    // A block is 16 rows, so rows 0 and 15 share block 0, row 40 falls in block 2, row 8191 in 511
    // and row 100 in 6.
    EXPECT_EQ(OfType(all, 196).size(), 5u);   // blocks 0, 1, 2 and 511 of sheet 0, block 6 of sheet 1
    EXPECT_EQ(OfType(all, 197).size(), 6u);

    // Wiped before reading, or the last check would pass on the value set above.
    std::fill(std::begin(breaks->pageBreaks), std::end(breaks->pageBreaks), 0);
    ForgetStyles();
    ASSERT_EQ(Read("BUDGET.FC3", kFmtKindCurrent), 0);
    for (int row : {0, 15, 16, 40, 8191}) {
        EXPECT_EQ(CodeAt(0, row, 0), kRed) << row;
        EXPECT_EQ(CodeAt(0, row, 9), kRed) << row;
        EXPECT_EQ(CodeAt(0, row, 10), kBlueBoxed) << row;
        EXPECT_EQ(CodeAt(0, row, 254), kGreenTop) << row;
        // Row 1 was never styled, so its code stands for a plain cell here and in the checks
        // below.
        EXPECT_EQ(CodeAt(0, row, 255), CodeAt(0, 1, 0)) << row;
    }
    EXPECT_EQ(CodeAt(1, 100, 3), kYellow);
    EXPECT_EQ(CodeAt(0, 100, 3), CodeAt(0, 1, 0));
    EXPECT_EQ(breaks->pageBreaks[2], 0x11);
}

TEST_F(CompanionRecordsTest, TheHintOfARowBlockGrowsWithItsRuns) {
    // 16 rows of 2 runs: 32 runs give 108 + 16 x ((32 - 21) / 8) = 124.
    for (int row = 16; row < 32; ++row) Style(0, row, 0, 0, kRed);
    Style(0, 40, 0, 0, kRed);   // block 2: 2 runs, below 21
    ASSERT_EQ(Write("HINTS.FC3", kFmtKindCurrent, kCurrentWriters), 0);
    RecordList hints = OfType(RecordsOf(ReadBytes("HINTS.FC3")), 196);
    ASSERT_EQ(hints.size(), 2u);
    // Two words, the block number and the hint. The division drops its remainder: 32 - 21 is 11,
    // 11 / 8 gives 1, and 108 + 16 is 124.
    EXPECT_EQ(hints[0].second, (Bytes{1, 0, 124, 0}));
    EXPECT_EQ(hints[1].second, (Bytes{2, 0, 92, 0}));
    EXPECT_EQ(CompanionReaderVerdict(HostPath("HINTS.FC3")), "");
}

TEST_F(CompanionRecordsTest, InsideAContainerOnlySheetsWithPageBreaksAreWrittenAndNoRows) {
    Style(0, 5, 0, 255, kRed);
    // Byte 31 covers columns 248 to 255, and its top bit is the last of them.
    SheetLayerGet(0)->pageBreaks[31] = 0x80;   // column 255 alone
    SheetLayerGet(1)->pageBreaks[0] = 0x02;
    ASSERT_EQ(Write("INSIDE.FC3", kFmtKindCurrent, kCurrentWriters, true), 0);
    RecordList all = RecordsOf(ReadBytes("INSIDE.FC3"));
    // The styled row 5 would add 196 and 197 records outside a container; here the two sheet
    // records are all there is.
    ASSERT_EQ(all.size(), 2u);
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].first, 195);
        EXPECT_EQ(all[i].second[0], i);
        EXPECT_EQ(all[i].second.size(), 34u);
    }
    // The map starts after two bytes, so this is byte 33, the last of the 34.
    EXPECT_EQ(all[0].second[2 + 31], 0x80) << "a break among the last eight columns is kept";
}

TEST_F(CompanionRecordsTest, AStyledCellWhoseStylePacksToItsCodeKeepsItsStyle) {
    // A fill pattern that the classic code keeps only as its shade level:
    // the worksheet's own style pool has it, the companion only the shade.
    uint8_t rich[kStyleRecordSize] = {};
    // Set by hand rather than through Style, which starts from a classic code and so could not
    // produce a pattern that the code loses.
    rich[4] = static_cast<uint8_t>(5 << 2);
    StyleRecordSet(0, 7, 2, 6, rich);
    // AddrMake takes column, row, sheet, the reverse of the order the helpers use.
    uint16_t before = AttrStyleIndex(CellAttrRawGet(AddrMake(2, 7, 0)));
    uint32_t code = CodeAt(0, 7, 2);
    // The packed code must not be empty, or the companion would have nothing for these cells that
    // could replace their style.
    ASSERT_NE(code, 0u);
    // A second style in the same row makes sure the row is written and read, with the rich cells
    // among its runs.
    Style(0, 7, 7, 7, kRed);
    ASSERT_EQ(Write("STYLED.FC3", kFmtKindCurrent, kCurrentWriters), 0);

    // Reopened: the worksheet's styles are back before the companion's rows.
    ASSERT_EQ(Read("STYLED.FC3", kFmtKindCurrent), 0);
    // The same pool index as before shows that reading left the cells alone, instead of giving
    // them a new style made from the shade.
    for (int c = 2; c <= 6; ++c) EXPECT_EQ(AttrStyleIndex(CellAttrRawGet(AddrMake(c, 7, 0))), before) << c;
    uint8_t style[kStyleRecordSize];
    CellStyleGet(0, 7, 4, style);
    EXPECT_EQ(style[4], rich[4]);
    EXPECT_EQ(CodeAt(0, 7, 7), kRed);
}

TEST_F(CompanionRecordsTest, TheSheetFormKeepsATableAndBlocksOfRows) {
    Style(0, 0, 0, 99, kRed);
    Style(0, 0, 100, 100, kBlueBoxed);
    Style(0, 3, 5, 5, kRed);
    Style(0, 8000, 0, 255, kYellow);
    ASSERT_EQ(Write("BUDGET.FMT", kFmtKindSheet, kSheetWriters), 0);
    EXPECT_EQ(CompanionReaderVerdict(HostPath("BUDGET.FMT")), "");

    RecordList all = RecordsOf(ReadBytes("BUDGET.FMT"));
    RecordList tables = OfType(all, 178);
    ASSERT_EQ(tables.size(), 1u);
    // Three codes of four bytes: red is used in rows 0 and 3 but is listed once, and the codes
    // stand in the order the rows first use them.
    ASSERT_EQ(tables[0].second.size(), 12u);
    EXPECT_EQ(Get32(tables[0].second, 0), kRed);
    EXPECT_EQ(Get32(tables[0].second, 4), kBlueBoxed);
    EXPECT_EQ(Get32(tables[0].second, 8), kYellow);
    RecordList blocks = OfType(all, 181);
    // Rows 0 and 3 share block 0 and row 8000 is in block 500; blocks without a styled row are not
    // written.
    ASSERT_EQ(blocks.size(), 2u);
    const Bytes& first = blocks[0].second;
    EXPECT_EQ(first[0] | first[1] << 8, 0);
    // Row 0: {99, 1} {0, 2} {154, 0}; row 1, without attributes, {255, 0}.
    EXPECT_EQ(first[36], 3);
    EXPECT_EQ(first[37], 1);
    // A pair is extra columns, then a table index counted from 1, with 0 for no attributes. Row 0
    // adds up to 100 + 1 + 155 = 256 columns.
    EXPECT_EQ(Bytes(first.begin() + 52, first.begin() + 60), (Bytes{99, 1, 0, 2, 154, 0, 255, 0}));
    EXPECT_EQ(blocks[1].second[0] | blocks[1].second[1] << 8, 500);

    ForgetStyles();
    ASSERT_EQ(Read("BUDGET.FMT", kFmtKindSheet), 0);
    EXPECT_EQ(CodeAt(0, 0, 99), kRed);
    EXPECT_EQ(CodeAt(0, 0, 100), kBlueBoxed);
    EXPECT_EQ(CodeAt(0, 0, 101), CodeAt(0, 1, 0));
    EXPECT_EQ(CodeAt(0, 3, 5), kRed);
    EXPECT_EQ(CodeAt(0, 3, 4), CodeAt(0, 1, 0));
    EXPECT_EQ(CodeAt(0, 8000, 255), kYellow);
}

TEST_F(CompanionRecordsTest, WithStylesAloneAskedForOnlyTheFirst16CodesOfTheTableAreUsed) {
    Bytes table;
    // Colours repeat after six, so the 17th code equals the fifth. What matters below is its place
    // in the table, not its value.
    for (uint32_t i = 0; i < 17; ++i) Put32(&table, (i % 6 + 1) << 16);
    Bytes block;
    Put16(&block, 0);
    Put16(&block, 0);
    for (int r = 0; r < 16; ++r) Put16(&block, 0);
    for (int r = 0; r < 16; ++r) block.push_back(1);
    // Row 0 points at index 17 across its whole width; the other rows have no attributes.
    for (int r = 0; r < 16; ++r) block.insert(block.end(), {255, static_cast<uint8_t>(r == 0 ? 17 : 0)});
    WriteBytes("WIDE.FMT", Cat({Header(kFmtKindSheet, 0), Record(178, table), Record(181, block), EndRecord()}));
    // With the cells group among those asked for, the whole table is kept and index 17 is valid.
    EXPECT_EQ(Read("WIDE.FMT", kFmtKindSheet, 0xFFFF), 0);
    EXPECT_EQ(Read("WIDE.FMT", kFmtKindSheet, kFmtGroupStyles | kFmtGroupCells), 0);
    // The 17th code is beyond a table cut to 16.
    Start(kFmtKindSheet, false, kFmtGroupStyles);
    FmtFileUse(FmtFileSink::kFile);
    ASSERT_EQ(FmtFileOpen("D:\\WIDE.FMT", kFmtOpenRead), 0);
    Bytes head = Header(kFmtKindSheet, 0);
    // Read would skip record 181 here, as it is bound to the cells group alone, so the readers are
    // called by hand. They expect the file to stand at the body: past the header and the four
    // bytes of type and length.
    FmtFileSkip(static_cast<int>(head.size()) + 4);
    EXPECT_EQ(FmtReadAttrTable(static_cast<int>(table.size()), 178), 0);
    // Steps over the type and length words of record 181.
    FmtFileSkip(4);
    EXPECT_EQ(FmtReadAttrBlock(static_cast<int>(block.size()), 181), kFmtDamaged);
    FmtFileClose();
}

// ---- damaged bodies ----

Bytes Row(int row, std::initializer_list<std::pair<uint32_t, int>> runs, int height = 0) {
    Bytes b;
    Put16(&b, static_cast<uint32_t>(row));
    Put16(&b, static_cast<uint32_t>(height));
    // Row(3, {{kRed, 9}}) gives 3, 0, 0, 0, then 0, 0, 4, 0 for the code and 9 for ten columns.
    // The runs need not reach column 255.
    for (const auto& [code, extra] : runs) {
        Put32(&b, code);
        b.push_back(static_cast<uint8_t>(extra));
    }
    return b;
}

// A block of 16 rows: the first row's pairs as given, the others {255, 0}.
Bytes Block(int block, const Bytes& firstRowPairs, int firstRowCount, int trailing = 0) {
    Bytes b;
    Put16(&b, static_cast<uint32_t>(block));
    Put16(&b, 0);
    for (int r = 0; r < 16; ++r) Put16(&b, 0);
    // Given apart from the pairs, so that a test can make the count and the pairs disagree.
    b.push_back(static_cast<uint8_t>(firstRowCount));
    for (int r = 1; r < 16; ++r) b.push_back(1);
    b.insert(b.end(), firstRowPairs.begin(), firstRowPairs.end());
    // Every count byte still says 1, so trailing = 1 leaves out the last row's pair and the body
    // ends two bytes before its counts do.
    for (int r = 1; r < 16 - trailing; ++r) b.insert(b.end(), {255, 0});
    return b;
}

// Index 1 is red and index 2 yellow, which makes 3 the first index beyond this table.
Bytes TwoCodes() {
    Bytes t;
    Put32(&t, kRed);
    Put32(&t, kYellow);
    return t;
}

TEST_F(CompanionRecordsTest, RowsGivenEqualRunsShareOneRecordAndARowReadTwiceKeepsTheLast) {
    Bytes rows = Cat({Record(195, {0, 0}), Record(197, Row(3, {{kRed, 9}})), Record(197, Row(4, {{kRed, 9}})),
                      Record(197, Row(3, {{kYellow, 9}})), Record(197, Row(5, {{kRed, 9}})),
                      Record(197, Row(6, {{kYellow, 9}}))});
    WriteBytes("TWICE.FC3", Cat({Header(kFmtKindCurrent, 1), rows, EndRecord()}));
    ASSERT_EQ(Read("TWICE.FC3", kFmtKindCurrent), 0);
    // Row 3 came first as red and then as yellow. Row 4, read in between with the red runs, must
    // not change along with it.
    EXPECT_EQ(CodeAt(0, 3, 9), kYellow);
    EXPECT_EQ(CodeAt(0, 4, 9), kRed);
    EXPECT_EQ(CodeAt(0, 5, 0), kRed);
    EXPECT_EQ(CodeAt(0, 6, 0), kYellow);
    // An extra count of 9 covers columns 0 to 9, so column 10 is already plain.
    EXPECT_EQ(CodeAt(0, 6, 10), CodeAt(0, 1, 0));
    // Sharing is checked on the row records themselves, as equal codes alone would not show it.
    EXPECT_EQ(AttrRowRecord(0, 4), AttrRowRecord(0, 5));
    EXPECT_EQ(AttrRowRecord(0, 3), AttrRowRecord(0, 6));
}

struct DamagedCase {
    const char* what;
    int kind;
    // What goes between the header and the end record, including any sheet start or table the case
    // needs.
    Bytes records;
};

TEST_F(CompanionRecordsTest, DamagedCellRecordsMakeADamagedCompanionAndChangeNoCell) {
    // 256 codes, one more than the indices 1 to 255 of a one-byte field can name.
    Bytes hugeTable(1024, 0);
    Bytes start = Record(195, {0, 0});
    // Most sizes sit just past a limit. A full row is 4 + 256 x 5 = 1,284 bytes, so 1,285 is one
    // over; the runs 199 and 56 cover 200 + 57 = 257 columns; a block's fixed part is 52 bytes, so
    // 51 is one short. Row 8192 and block 512 are the first beyond the sheet.
    const DamagedCase cases[] = {
        {"row 8192", kFmtKindCurrent, Cat({start, Record(197, Row(8192, {{kRed, 0}}))})},
        {"row record of 3 bytes", kFmtKindCurrent, Cat({start, Record(197, Bytes{1, 0, 0})})},
        {"row record of 1,285 bytes", kFmtKindCurrent, Cat({start, Record(197, Bytes(1285, 0))})},
        {"a run cut short", kFmtKindCurrent, Cat({start, Record(197, Bytes{1, 0, 0, 0, 1, 2, 3})})},
        {"runs past column 255", kFmtKindCurrent, Cat({start, Record(197, Row(1, {{kRed, 199}, {kYellow, 56}}))})},
        {"a hint of 2 bytes", kFmtKindCurrent, Cat({start, Record(196, Bytes{0, 0})})},
        {"a table of 1,024 bytes", kFmtKindSheet, Record(178, hugeTable)},
        {"a table of 6 bytes", kFmtKindSheet, Record(178, Bytes(6, 0))},
        {"block 512", kFmtKindSheet, Cat({Record(178, TwoCodes()), Record(181, Block(512, {255, 1}, 1))})},
        {"pairs past their record", kFmtKindSheet,
         Cat({Record(178, TwoCodes()), Record(181, Block(0, {255, 1}, 1, 1))})},
        {"pairs past 256 columns", kFmtKindSheet,
         Cat({Record(178, TwoCodes()), Record(179, Block(0, {200, 1, 55, 2, 0, 0}, 3))})},
        {"an index beyond the table", kFmtKindSheet,
         Cat({Record(178, TwoCodes()), Record(181, Block(0, {255, 3}, 1))})},
        {"a block without a table", kFmtKindSheet, Record(181, Block(0, {255, 1}, 1))},
        {"a block of 51 bytes", kFmtKindSheet, Record(181, Bytes(51, 0))},
    };
    for (const DamagedCase& c : cases) {
        // Names the case in a failure message, since the same checks run for all of them.
        SCOPED_TRACE(c.what);
        // A row of the sheet that a damaged record would have changed.
        Style(0, 0, 0, 255, kGreenTop);
        // The damaged row records with a valid row number aim at row 1 or row 0, and the blocks
        // carry their bad pairs in row 0, so both rows are filled before each case.
        Style(0, 1, 0, 255, kGreenTop);
        // The file name stays the same for both forms; the header and the kind passed to Read
        // decide how it is taken.
        WriteBytes("DAMAGED.FC3", Cat({Header(c.kind, c.kind == kFmtKindCurrent ? 1 : 0), c.records, EndRecord()}));
        EXPECT_EQ(Read("DAMAGED.FC3", c.kind), kFmtDamaged);
        EXPECT_TRUE(FmtIo().damaged);
        for (int row : {0, 1}) {
            EXPECT_EQ(CodeAt(0, row, 0), kGreenTop);
            // Both ends of the row are checked, so a run applied before the damage was noticed
            // would show at column 0.
            EXPECT_EQ(CodeAt(0, row, 255), kGreenTop);
        }
        EXPECT_NE(CompanionReaderVerdict(HostPath("DAMAGED.FC3")), "");
    }
}

}  // namespace
}  // namespace companiontest
