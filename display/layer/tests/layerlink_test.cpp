// The format layer following its files and sheets: the defaults of a new
// file, the records sheets get and lose as they come and go, and undo
// putting back the very records a change took away. (The ranges, breaks
// and drawn objects that follow the cells are the worksheet files' and are
// tested with them.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/files/filename.h"
#include "core/files/openfiles.h"
#include "core/undo/undo.h"
#include "display/layer/tests/layer_fixture.h"
#include "display/layer/layerlink.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/layer.h"

namespace {

using layertest::LayerTest;

// Sends document events straight to the display's entry and calls the layer's resets and helpers,
// without menus or dialogs. The fixture has file 0 with sheets 0 and 1 and a second file with
// sheet 2, and no worksheet-file hooks, so the layer works on its own here. Undo tests first set
// up a state, then call Command, make the change and take it back with UndoCommand; what was set
// before Command is what undo must return to. Record pointers are compared to show that records
// move and come back rather than being copied.
FmtDocArgs Words(uint32_t a, uint32_t b = 0, uint32_t c = 0) {
    FmtDocArgs args;
    args.words[0] = a;
    args.words[1] = b;
    args.words[2] = c;
    return args;
}

// Takes the column before the row for each corner, and a single sheet for both ends; a test that
// needs a range over several sheets changes endSheet afterwards.
RangeRect Rect(int c0, int r0, int c1, int r1, int sheet) {
    RangeRect r;
    r.startColumn = static_cast<uint8_t>(c0);
    r.startRow = static_cast<uint16_t>(r0);
    r.endColumn = static_cast<uint8_t>(c1);
    r.endRow = static_cast<uint16_t>(r1);
    r.startSheet = r.endSheet = static_cast<uint8_t>(sheet);
    return r;
}

// Writes column,row..column,row@sheet-sheet, so columns 0 to 4 and rows 0 to 9 on sheet 0 give
// "0,0..4,9@0-0".
std::string RectText(const RangeRect& r) {
    return std::to_string(r.startColumn) + "," + std::to_string(r.startRow) + ".." + std::to_string(r.endColumn) + "," +
           std::to_string(r.endRow) + "@" + std::to_string(r.startSheet) + "-" + std::to_string(r.endSheet);
}

// Columns count from 0 and each is followed by a space; no breaks give an empty string.
std::string Breaks(int sheet) {
    std::string out;
    for (int c = 0; c <= 255; ++c)
        if (FmtPageBreakAt(sheet, c)) out += std::to_string(c) + " ";
    return out;
}

TEST_F(LayerTest, ANewFilesLayerHasTheDefaultPageLayoutAndSixteenResetStyles) {
    FmtLayerRecord* layer = FmtLayerOfFile(second_);
    ASSERT_NE(layer, nullptr);
    const FmtPageLayout& p = layer->page;
    EXPECT_EQ(FmtPageWord(p, FmtPage::kPageWidth), 8500);
    EXPECT_EQ(FmtPageWord(p, FmtPage::kPageHeight), 11000);
    EXPECT_EQ(FmtPageWord(p, FmtPage::kMarginBottom), 550);
    EXPECT_EQ(FmtPageWord(p, FmtPage::kScale), 100);
    EXPECT_EQ(p.bytes[FmtPage::kOptions + 4], 1);
    // A first byte of 0xFF is enough to mark the stored range as empty.
    EXPECT_EQ(p.bytes[FmtPage::kPrintRange], 0xFF) << "the print range is empty";
    for (int i = 0; i < kFmtStyleCount; ++i) {
        // The prefix is one character counted up from '1', not a decimal number: style 9 has '9',
        // style 10 the next character ':', and style 16 '@'. The bare name is what follows the
        // prefix and its colon.
        std::string expected = std::string(1, static_cast<char>('1' + i)) + ":Stil";
        EXPECT_EQ(std::string(layer->styleNames[i]), expected) << "style " << i + 1;
        EXPECT_STREQ(FmtStyleBareName(layer, i + 1), "Stil") << "style " << i + 1;
        EXPECT_STREQ(layer->styleDescriptions[i], "Uten beskrivelse");
        EXPECT_EQ(layer->styleWords[i], 255u);
    }
    EXPECT_EQ(layer->styleNames[9][0], ':') << "style 10 follows '9'";
    // The graphics list is a ring, so an empty one points back to its own head instead of ending
    // in a null.
    EXPECT_EQ(layer->graphics.next, &layer->graphics);
    EXPECT_NE(SheetLayerGet(2), nullptr) << "its sheet has a layer record";
}

TEST(CompanionNameTest, IsDerivedInACopyOfTheName) {
    // The extension is matched without regard to case, so ".cw1" stays. In the last row the only
    // dot belongs to the directory, so the name has no extension and is left as it is.
    const struct {
        const char* name;
        uint16_t type;
        bool plain;
        const char* companion;
    } cases[] = {
        {"C:\\DATA\\BUDGET.CW4", 0, false, "C:\\DATA\\BUDGET.CW3"},
        {"C:\\DATA\\BUDGET.cw1", 0, false, "C:\\DATA\\BUDGET.cw1"},
        {"C:\\DATA\\BUDGET.CS1", 0, false, "C:\\DATA\\BUDGET.CS1"},
        {"C:\\DATA\\BUDGET.WK9", 4096, false, "C:\\DATA\\BUDGET.WK9"},
        {"C:\\DATA\\BUDGET.WK9", 4098, false, "C:\\DATA\\BUDGET.WK9"},
        {"C:\\DATA\\BUDGET.CW4", 0, true, "C:\\DATA\\BUDGET.CW4"},
        {"C:\\DATA.D\\BUDGET", 0, false, "C:\\DATA.D\\BUDGET"},
    };
    for (const auto& c : cases) {
        // A writable copy, so that a change made to the name handed in would show in the
        // comparison below.
        char name[80];
        std::strcpy(name, c.name);
        char out[80];
        FmtCompanionNameOf(name, c.type, c.plain, out, sizeof out);
        EXPECT_STREQ(out, c.companion) << c.name;
        EXPECT_STREQ(name, c.name) << "the name handed in stays";
    }
}

TEST_F(LayerTest, OpeningAFileAttachesThatFileByItsOwnNameNotTheCurrentOne) {
    ASSERT_EQ(FileSetPath(second_, "/tmp/BUDGET.CW4"), kErrOk);
    // Makes the first file current, so that an attach working on the current file instead of the
    // named one would replace sheet 0's record and be noticed.
    FmtSheetSelect(0);
    SheetLayerRecord* first = SheetLayerGet(0);
    SheetLayerRecord* before = SheetLayerGet(2);
    FileSpec spec{};
    ASSERT_EQ(FileSpecFromText(&spec, "/tmp/BUDGET.CW4"), kErrOk);
    FmtDocArgs args;
    args.spec = &spec;
    // The words stay zero; the file is found through the spec, whose path matches the one given to
    // the second file.
    EXPECT_EQ(DisplayDocEvent(kFmtEventAttachLoad, 1, 0, args), 0);
    EXPECT_STREQ(spec.text, "/tmp/BUDGET.CW4") << "the open file's name is not changed";
    // The companion name is derived in the link's own buffer, which leaves the spec's text as it
    // was.
    EXPECT_STREQ(FmtLink().loadName, "/tmp/BUDGET.CW3");
    EXPECT_EQ(SheetLayerGet(0), first) << "the current file is left alone";
    EXPECT_NE(SheetLayerGet(2), before) << "the opened file's sheet is attached afresh";
    EXPECT_NE(SheetLayerGet(2), nullptr);
}

TEST_F(LayerTest, InsertedSheetsGetRecordsAndAGroupCopiesTheNeighboursBreaks) {
    // Sheet 1 is the last sheet of the first file and so the neighbour of the sheets inserted
    // after it.
    ASSERT_EQ(FmtPageBreakSet(1, 5, true), kErrOk);
    // Set here but not in the next test, where the new sheet gets no breaks.
    ASSERT_EQ(FileSetWord8(0, 1), kErrOk);
    SheetLayerRecord* secondFiles = SheetLayerGet(2);
    Command();
    // Two sheets after sheet 1: the second file's sheet moves to 4.
    ASSERT_EQ(FileSheetsAppend(0, 2), kErrOk);
    // The file list has grown already; the event then makes the records. The first two words are
    // the first new sheet and the count, so the record at sheet 2 moves to 2 + 2 = 4.
    EXPECT_EQ(DisplayDocEvent(kFmtEventSheetsInserted, 1, 0, Words(2, 2, 1)), 0);
    ASSERT_NE(SheetLayerGet(2), nullptr);
    ASSERT_NE(SheetLayerGet(3), nullptr);
    EXPECT_NE(SheetLayerGet(2), secondFiles);
    EXPECT_EQ(SheetLayerGet(4), secondFiles) << "the later file's record moves with its sheet";
    EXPECT_EQ(Breaks(2), "5 ");
    EXPECT_EQ(Breaks(3), "5 ");

    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(SheetLayerGet(2), secondFiles);
    EXPECT_EQ(SheetLayerGet(4), nullptr);
    // The break was set before Command, so it is not part of what was undone.
    EXPECT_EQ(Breaks(1), "5 ");
}

TEST_F(LayerTest, InsertedSheetsOutsideAGroupStartWithoutBreaks) {
    ASSERT_EQ(FmtPageBreakSet(0, 7, true), kErrOk);
    ASSERT_EQ(FileShiftSheetsUp(0, 1), kErrOk);
    // One sheet at position 0: the old sheet 0 becomes sheet 1 and takes its record, with the
    // break at column 7, along.
    EXPECT_EQ(DisplayDocEvent(kFmtEventSheetsInserted, 1, 0, Words(0, 1, 0)), 0);
    EXPECT_EQ(Breaks(0), "");
    EXPECT_EQ(Breaks(1), "7 ") << "the old first sheet moved up";
}

TEST_F(LayerTest, DeletedSheetsLoseTheirRecordsAndUndoBringsTheSameOnesBack) {
    ASSERT_EQ(FmtPageBreakSet(1, 3, true), kErrOk);
    SheetLayerRecord* deleted = SheetLayerGet(1);
    SheetLayerRecord* later = SheetLayerGet(2);
    Command();
    // One sheet from sheet 1. The file list is not touched, so the test sees the record table
    // alone: sheet 2's record closes up into place 1.
    EXPECT_EQ(DisplayDocEvent(kFmtEventSheetsDeleted, 1, 0, Words(1, 1)), 0);
    EXPECT_EQ(SheetLayerGet(1), later);
    EXPECT_EQ(SheetLayerGet(2), nullptr);
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(SheetLayerGet(1), deleted);
    EXPECT_EQ(SheetLayerGet(2), later);
    EXPECT_EQ(Breaks(1), "3 ") << "the record kept its breaks while the log held it";
}

TEST_F(LayerTest, ClosingFilesFreesTheirSheetsRecords) {
    // The first word is the closed file's first sheet and the third its sheet count, or 256 for
    // the only file. With (0, 0, 2) the sheets 0 and 1 go and sheet 2's record moves to 0; with
    // 256 no record is left to move down, so sheet 0 gets a fresh one.
    const struct {
        const char* what;
        FmtDocArgs args;
        bool sheet0Kept;
        bool sheet1;
    } cases[] = {
        {"a later file", Words(2, 0, 1), true, true},
        {"the first file, others following", Words(0, 0, 2), false, false},
        {"the only file", Words(0, 0, 256), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before has closed a file, so all records are freed and both files' layers made
        // again; every case then starts with three sheets.
        FmtSheetLayersFreeAll();
        ASSERT_EQ(FmtFileDataInit(0), kErrOk);
        ASSERT_EQ(FmtFileDataInit(second_), kErrOk);
        SheetLayerRecord* sheet0 = SheetLayerGet(0);
        SheetLayerRecord* sheet2 = SheetLayerGet(2);
        EXPECT_EQ(DisplayDocEvent(kFmtEventFileClosed, 1, 0, c.args), 0);
        EXPECT_EQ(SheetLayerGet(0) == sheet0, c.sheet0Kept);
        EXPECT_NE(SheetLayerGet(0), nullptr) << "sheet 0 always has a record";
        EXPECT_EQ(SheetLayerGet(1) != nullptr, c.sheet1);
        EXPECT_EQ(SheetLayerGet(2), nullptr);
        if (c.args.words[2] == 2) {
            EXPECT_EQ(SheetLayerGet(0), sheet2) << "the later file's record moves down";
        }
    }
}

TEST_F(LayerTest, ClearingTheRangesFreesThePrintRangeListAndUndoBringsItBack) {
    FmtSheetSelect(0);
    FmtLayerRecord* layer = FmtLayerCurrent();
    ASSERT_EQ(FmtPrintRangeAdd(Rect(0, 0, 2, 2, 0)), 1);
    ASSERT_EQ(FmtPrintRangeAdd(Rect(3, 3, 4, 4, 0)), 1);
    EXPECT_EQ(FmtPrintRangeAdd(RangeRect{}), 0) << "an empty range is refused";
    // The list holds pointers to its ranges, so undo can be checked for bringing back this same
    // entry and not just an equal one.
    RangeRecord* kept = layer->printRanges[1];
    ASSERT_EQ(FmtPageBreakSet(0, 9, true), kErrOk);
    // Called after the ranges and the break are in place, so that undo takes back the clearing and
    // not the adding.
    Command();
    FmtLayerRangesClear();
    EXPECT_EQ(FmtPrintRangeCount(layer), 0);
    EXPECT_EQ(Breaks(0), "");
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(FmtPrintRangeCount(layer), 2);
    EXPECT_EQ(layer->printRanges[1], kept);
    EXPECT_EQ(Breaks(0), "9 ");
}

TEST_F(LayerTest, ThePrintRangeListHoldsAtMost255) {
    FmtSheetSelect(0);
    FmtLayerRecord* layer = FmtLayerCurrent();
    // A different row for each entry keeps the 255 ranges distinct.
    for (int i = 0; i < 255; ++i) ASSERT_EQ(FmtPrintRangeAdd(Rect(0, i, 0, i, 0)), 1) << i;
    EXPECT_EQ(FmtPrintRangeAdd(Rect(1, 1, 1, 1, 0)), 0);
    // Entry 255 is reserved for the null that ends the list, which is why the 256th range is
    // refused.
    EXPECT_EQ(layer->printRanges[255], nullptr) << "the list stays ended by a null";
}

TEST_F(LayerTest, PrintSettingsResetKeepsThePrintRangeAndUndoRestoresTheRest) {
    FmtSheetSelect(0);
    FmtLayerRecord* layer = FmtLayerCurrent();
    // These direct writes are not recorded; they form the state that the undo at the end has to
    // restore.
    std::strcpy(layer->header, "Budsjett");
    FmtPageWordPut(&layer->page, FmtPage::kScale, 50);
    FmtPageRangePut(&layer->page, FmtPage::kPrintRange, Rect(0, 0, 4, 9, 0));
    layer->pageNumbers[0] = 7;
    Command();
    FmtPrintSettingsReset(false);
    EXPECT_STREQ(layer->header, "");
    EXPECT_EQ(FmtPageWord(layer->page, FmtPage::kScale), 100);
    // The print range lies in the same page layout as the scale, yet the reset has to carry it
    // over while the scale returns to 100.
    EXPECT_EQ(RectText(FmtPageRangeGet(layer->page, FmtPage::kPrintRange)), "0,0..4,9@0-0");
    // The reset page numbers run from 1 to 9999.
    EXPECT_EQ(layer->pageNumbers[0], 1);
    EXPECT_EQ(layer->pageNumbers[1], 9999);
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_STREQ(layer->header, "Budsjett");
    EXPECT_EQ(FmtPageWord(layer->page, FmtPage::kScale), 50);
    EXPECT_EQ(layer->pageNumbers[0], 7);
}

TEST_F(LayerTest, NamedStylesResetIsUndoable) {
    FmtSheetSelect(0);
    FmtLayerRecord* layer = FmtLayerCurrent();
    // Index 2 is style 3, so its prefix is '3'; the reset changes only the name behind it.
    std::strcpy(layer->styleNames[2], "3:Sum");
    layer->styleWords[2] = 0x4000C000u;
    Command();
    FmtNamedStylesReset();
    EXPECT_STREQ(layer->styleNames[2], "3:Stil");
    EXPECT_EQ(layer->styleWords[2], 255u);
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_STREQ(layer->styleNames[2], "3:Sum");
    EXPECT_EQ(layer->styleWords[2], 0x4000C000u);
}

TEST_F(LayerTest, RangeHelpersRebaseClampAndEmpty) {
    // The link's state is program-wide; the fixture resets it before and after each test, so this
    // span does not reach other tests.
    FmtLink().loadFirst = 2;
    FmtLink().loadLast = 4;
    RangeRect r = Rect(1, 1, 2, 2, 1);
    r.endSheet = 7;
    EXPECT_EQ(FmtRangeValidate(&r), 0);
    // The sheets are taken as relative to the first loaded one: 1 becomes 1 + 2 = 3, and 7 becomes
    // 9, which is then cut to the last loaded sheet, 4.
    EXPECT_EQ(r.startSheet, 3);
    EXPECT_EQ(r.endSheet, 4) << "clamped to the span";
    RangeRect none;
    FmtLink().companionVersion = 0x8006;
    // A result of 1 reports an empty range, which has 0xFFFF as its start row and is left empty.
    EXPECT_EQ(FmtRangeValidate(&none), 1);
    EXPECT_EQ(none.startRow, 0xFFFF);
    RangeRect classic = none;
    // Only the version differs from the call before, so the change of result from 1 to 0 comes
    // from it alone.
    FmtLink().companionVersion = kFmtCompanionCurrent;
    EXPECT_EQ(FmtRangeValidate(&classic), 0) << "the current format rebases instead";

    RangeRect c = Rect(0, 0, 1, 1, 1);
    c.endSheet = 9;
    FmtRangeClampToFile(&c);
    // Only the end is cut, from 9 to 2. A start beyond the limit, as with sheet 5 below, has
    // nothing left to keep and empties the range.
    EXPECT_EQ(c.endSheet, 2);
    RangeRect past = Rect(0, 0, 1, 1, 5);
    FmtRangeClampToFile(&past);
    EXPECT_EQ(past.startRow, 0xFFFF) << "a start past the file empties it";
}

TEST(LayerRangeDescribeTest, AFramedPlacementEndsBeforeAnEdgeItDoesNotReach) {
    // For kind 1 an offset of 10 keeps the last row or column, while 0 or -1 leaves it out: column
    // 4 becomes 3, row 9 becomes 8. Kind 2 describes the first cell alone, whatever the last row
    // and column say.
    const struct {
        uint8_t kind;
        int16_t columnOffset;
        int16_t rowOffset;
        const char* expected;
    } cases[] = {
        {1, 10, 10, "2,5..4,9@3-3"},
        {1, 0, 10, "2,5..3,9@3-3"},
        {1, 10, -1, "2,5..4,8@3-3"},
        {2, 10, 10, "2,5..2,5@3-3"},
    };
    for (const auto& c : cases) {
        uint8_t p[24] = {};
        // The fields written here are counted from the fifth byte of the placement.
        uint8_t* q = p + 4;
        q[0] = 5;   // first row
        q[2] = 2;   // first column
        q[7] = 9;   // last row
        q[9] = 4;   // last column
        // The offsets are stored low byte first, so -1 becomes 0xFF twice and has to be read back
        // as a signed 16-bit value.
        q[10] = static_cast<uint8_t>(c.columnOffset);
        q[11] = static_cast<uint8_t>(c.columnOffset >> 8);
        q[12] = static_cast<uint8_t>(c.rowOffset);
        q[13] = static_cast<uint8_t>(c.rowOffset >> 8);
        q[18] = c.kind;
        q[19] = 3;
        RangeRect out;
        FmtLayerRangeDescribe(p, &out);
        EXPECT_EQ(RectText(out), c.expected);
    }
}

TEST(BlockChainTest, FreesEveryBlockAndClearsTheHead) {
    // The chain writes its link into the start of each block, so a block must have room for a
    // pointer. It also takes the blocks over: the test keeps no pointer and frees none itself.
    for (int i = 0; i < 3; ++i) FmtBlockChainPush(std::malloc(32));
    EXPECT_NE(*FmtBlockChainHead(), nullptr);
    FmtBlockChainFree();
    EXPECT_EQ(*FmtBlockChainHead(), nullptr);
}

}  // namespace
