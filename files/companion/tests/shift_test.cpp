// The format layer's own ranges following inserted and deleted rows,
// columns and sheets: print ranges, page-layout ranges, column page breaks
// and drawn objects, each change taken back by undo. The layer link's
// events drive them as the structure commands raise them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/files/openfiles.h"
#include "core/undo/undo.h"
#include "display/layer/layerlink.h"
#include "display/objects/objects.h"
#include "files/companion/shift.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/layer.h"
#include "testsupport/font_fixture.h"

namespace {

// Raises structure events straight at the layer link and checks what the shift does to the ranges,
// breaks and objects of two open files. A test plants its data, opens an undo command, raises the
// event in its two phases, compares the state as text and then undoes it. The link, the hooks, the
// undo record and the shift model are shared program state, so the fixture sets them up and clears
// them around each test. Rows, columns and sheets count from 0, and a range without a second sheet
// lies on one sheet.
RangeRect Rect(int c0, int r0, int c1, int r1, int s0, int s1 = -1) {
    RangeRect r;
    r.startColumn = static_cast<uint8_t>(c0);
    r.startRow = static_cast<uint16_t>(r0);
    r.endColumn = static_cast<uint8_t>(c1);
    r.endRow = static_cast<uint16_t>(r1);
    r.startSheet = static_cast<uint8_t>(s0);
    r.endSheet = static_cast<uint8_t>(s1 < 0 ? s0 : s1);
    return r;
}

std::string Text(const RangeRect& r) {
    // A start row of 0xFFFF marks an empty range. Both sheets are shown otherwise, because a range
    // may span several and lose only some of them.
    if (r.startRow == 0xFFFF) return "none";
    return std::to_string(r.startColumn) + "," + std::to_string(r.startRow) + ".." + std::to_string(r.endColumn) +
           "," + std::to_string(r.endRow) + "@" + std::to_string(r.startSheet) + "-" + std::to_string(r.endSheet);
}

// Whole rows, from column 0 to the last one, the form in which the tests hand a row event its
// change.
RangeRecord Rows(int sheet, int first, int last) {
    return RangeMake(AddrMake(0, static_cast<uint32_t>(first), static_cast<uint32_t>(sheet)),
                     AddrMake(kMaxColumn, static_cast<uint32_t>(last), static_cast<uint32_t>(sheet)));
}

// Whole columns, from row 0 to the last row, as a column event's change.
RangeRecord Columns(int sheet, int first, int last) {
    return RangeMake(AddrMake(static_cast<uint32_t>(first), 0, static_cast<uint32_t>(sheet)),
                     AddrMake(static_cast<uint32_t>(last), kMaxRow, static_cast<uint32_t>(sheet)));
}

// The words of a document event. For deleted sheets the tests fill the first two, for inserted
// sheets all three.
FmtDocArgs Words(uint32_t a, uint32_t b = 0, uint32_t c = 0) {
    FmtDocArgs args;
    args.words[0] = a;
    args.words[1] = b;
    args.words[2] = c;
    return args;
}

// File 0 with sheets 0-1 and file 1 with sheet 2, their layers made as a
// new file's are, the shift behind the layer link as the program wires it.
class ShiftTest : public testsupport::FontTableFixture {
protected:
    void SetUp() override {
        FontTableFixture::SetUp();
        // A fatal assertion in the base only leaves the base's own SetUp, so it has to be asked
        // for here before anything is built on it.
        if (HasFatalFailure()) return;
        // The link is cleared before the registrations, so that nothing an earlier test left
        // pending reaches this one.
        FmtLinkReset();
        FmtLayerLinkRegister();
        FmtShiftUndoRegister();
        ASSERT_EQ(FmtFileDataInit(0), kErrOk);
        ASSERT_EQ(FmtFileDataInit(second_), kErrOk);
        // Without these hooks the link would have nothing to call and no event would move a range.
        FmtCompanionHooks h;
        h.rowsColsChanged = FmtRowsColsChanged;
        h.sheetsRemoved = FmtSheetsRemoved;
        h.sheetsDeleted = FmtSheetsDeleted;
        h.sheetsInserted = FmtSheetsInserted;
        h.clearAll = FmtLayerClearAll;
        FmtCompanionHooksSet(h);
    }
    void TearDown() override {
        // The undo record goes first, while the layers and objects it may refer to still exist;
        // the layers are freed after it, and the base is torn down last.
        UndoDiscard(kUndoNotRecording);
        FmtCompanionHooksSet(FmtCompanionHooks{});
        FmtSheetLayersFreeAll();
        FmtLinkReset();
        FontTableFixture::TearDown();
    }
    // Opens an undo command. Events raised after it are recorded together, so one UndoCommand
    // takes them back.
    static void Command() {
        UndoEnable();
        UndoBeginCommand();
    }
    // Both phases of a row or column event, as the structure commands raise
    // them around the change.
    static void EditEvent(uint16_t event, const RangeRecord& range, uint16_t within = 0) {
        FmtEditArgs args;
        args.range = range;
        // The word tells whether the change is confined to a range. With 1 the tests expect
        // nothing to move, since the rest of the sheet stays where it is.
        args.word = within;
        // Phase 0 comes before the change and phase 1 after it; the test with a lone phase 0 shows
        // that it leaves a change pending in the link.
        ASSERT_EQ(DisplayEditEvent(event, 0, 0, args), 0);
        ASSERT_EQ(DisplayEditEvent(event, 1, 0, args), 0);
    }
    static std::string List(int file) {
        std::string out;
        for (RangeRecord* e : FmtLayerOfFile(file)->printRanges) {
            // The list ends at the first null entry.
            if (e == nullptr) break;
            out += Text(RangeRectFromRecord(*e)) + " ";
        }
        return out;
    }
    static void ListSet(int file, const std::vector<RangeRect>& ranges) {
        // The print range calls name no file, so a sheet of the wanted file is selected to direct
        // them to its list.
        FmtSheetSelect(FileFirstSheet(static_cast<FileId>(file)));
        FmtPrintRangesClear();
        for (const RangeRect& r : ranges) ASSERT_EQ(FmtPrintRangeAdd(r), 1);
    }
    // One range of the file's page layout, by its offset in the page record; the print range
    // unless another is asked for.
    static std::string Page(int file, uint32_t offset = FmtPage::kPrintRange) {
        return Text(FmtPageRangeGet(FmtLayerOfFile(file)->page, offset));
    }
    static std::string Breaks(int sheet) {
        std::string out;
        // All 256 columns are asked, so a break that moved to a wrong place shows up as well as a
        // missing one.
        for (int c = 0; c <= 255; ++c)
            if (FmtPageBreakAt(sheet, c)) out += std::to_string(c) + " ";
        return out;
    }
    // A drawn object whose corners both follow the cells, over the range.
    static DrawObject* Object(const RangeRect& r, uint8_t kind = kDrawKindShape) {
        // DrawObjectNew is not given a sheet, so the sheet is selected before it.
        FmtSheetSelect(r.startSheet);
        DrawObject* o = DrawObjectNew(81);
        EXPECT_NE(o, nullptr);
        o->kind = kind;
        DrawObjectLink(o, 1, 0);
        uint8_t* a = o->anchor;
        // Rows take two bytes, the low one first: row 300 is stored as 44 and 1.
        a[DrawAnchor::kFirstRow] = static_cast<uint8_t>(r.startRow);
        a[DrawAnchor::kFirstRow + 1] = static_cast<uint8_t>(r.startRow >> 8);
        a[DrawAnchor::kFirstColumn] = r.startColumn;
        // The second corner at the next cell's edge: the object covers
        // exactly its range.
        a[DrawAnchor::kSecondRow] = static_cast<uint8_t>(r.endRow + 1);
        a[DrawAnchor::kSecondRow + 1] = static_cast<uint8_t>((r.endRow + 1) >> 8);
        a[DrawAnchor::kSecondColumn] = static_cast<uint8_t>(r.endColumn + 1);
        a[DrawAnchor::kMode] = kDrawAnchorBoth;
        EXPECT_EQ(DrawObjectInsert(o, 0), kErrOk);
        return o;
    }
    static std::string Objects(int sheet) {
        std::string out;
        SheetObjectHeader* h = SheetObjectList(sheet);
        // "no list" means the sheet has no object header, which differs from the empty string of a
        // header without objects.
        if (h == nullptr) return "no list";
        for (const DrawObject* o = h->first; o != nullptr; o = o->next) out += Text(DrawObjectCellRange(o)) + " ";
        return out;
    }
};

TEST_F(ShiftTest, RowsAndColumnsMoveTheLayersRangesAndUndoPutsThemBack) {
    // The first case shows the limit at the last row: 8000..8190 moved by 3 would end at 8193 and
    // is cut to 8191. Deleting 10..19 turns 5..15 into 5..9, and 12..25 into 10..15, as its start
    // falls back to the cut. With ten columns inserted at 0, 250..255 is pushed off the sheet and
    // dropped; the 250..255 in the result is the former 240..250 with its end cut.
    const struct {
        const char* what;
        uint16_t event;
        RangeRecord change;
        std::vector<RangeRect> ranges;
        const char* after;
        uint16_t within = 0;
    } cases[] = {
        {"three rows inserted at row 10", kFmtEventRowsInserted, Rows(0, 10, 12),
         {Rect(0, 20, 3, 30, 0), Rect(0, 1, 3, 5, 0), Rect(2, 8000, 2, 8190, 0), Rect(0, 9, 0, 10, 0)},
         "0,23..3,33@0-0 0,1..3,5@0-0 2,8003..2,8191@0-0 0,9..0,13@0-0 "},
        {"rows 10 to 19 deleted", kFmtEventRowsDeleted, Rows(0, 10, 19),
         {Rect(0, 5, 3, 15, 0), Rect(0, 12, 3, 15, 0), Rect(0, 25, 3, 30, 0), Rect(0, 12, 1, 25, 0)},
         "0,5..3,9@0-0 0,15..3,20@0-0 0,10..1,15@0-0 "},
        {"rows inserted on the other sheet of the file", kFmtEventRowsInserted, Rows(1, 0, 4),
         {Rect(0, 20, 3, 30, 0), Rect(0, 20, 3, 30, 1)}, "0,20..3,30@0-0 0,25..3,35@1-1 "},
        {"columns inserted past the last column", kFmtEventColumnsInserted, Columns(0, 0, 9),
         {Rect(250, 0, 255, 9, 0), Rect(240, 0, 250, 9, 0), Rect(1, 0, 2, 9, 0)}, "250,0..255,9@0-0 11,0..12,9@0-0 "},
        {"columns C and D deleted", kFmtEventColumnsDeleted, Columns(0, 2, 3),
         {Rect(1, 1, 5, 10, 0), Rect(2, 1, 3, 10, 0)}, "1,1..3,10@0-0 "},
        {"rows inserted within a range", kFmtEventRowsInserted, Rows(0, 10, 12), {Rect(0, 20, 3, 30, 0)},
         "0,20..3,30@0-0 ", 1},
    };
    FmtLayerRecord* layer = FmtLayerOfFile(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // What the previous case recorded is thrown away, so that the undo below takes back this
        // case's event alone.
        UndoDiscard(kUndoNotRecording);
        ListSet(0, c.ranges);
        std::string before = List(0);
        // The record itself is remembered, not just its text: undo has to put the same record back
        // in the first place, even where the event dropped it from the list.
        RangeRecord* kept = layer->printRanges[0];
        Command();
        EditEvent(c.event, c.change, c.within);
        EXPECT_EQ(List(0), c.after);
        ASSERT_EQ(UndoCommand(), kErrOk);
        EXPECT_EQ(List(0), before) << "undo puts every range back";
        EXPECT_EQ(layer->printRanges[0], kept);
    }
}

TEST_F(ShiftTest, ThePageLayoutsRangesFollowAndAnEmptiedOneStaysEmpty) {
    FmtLayerRecord* layer = FmtLayerOfFile(0);
    // Three outcomes of one deletion: the print range lies below the rows and moves, the border
    // rows lie inside them and vanish, and the border columns span the whole sheet and shrink.
    FmtPageRangePut(&layer->page, FmtPage::kPrintRange, Rect(0, 20, 3, 30, 0));
    FmtPageRangePut(&layer->page, FmtPage::kBorderRows, Rect(0, 12, 255, 15, 0));
    FmtPageRangePut(&layer->page, FmtPage::kBorderColumns, Rect(0, 0, 1, 8191, 0));
    Command();
    EditEvent(kFmtEventRowsDeleted, Rows(0, 10, 19));
    EXPECT_EQ(Page(0), "0,10..3,20@0-0");
    EXPECT_EQ(Page(0, FmtPage::kBorderRows), "none");
    // The range covered all 8192 rows and ten are gone, so it ends at 8181; it is not stretched
    // back to the last row.
    EXPECT_EQ(Page(0, FmtPage::kBorderColumns), "0,0..1,8181@0-0");
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(Page(0), "0,20..3,30@0-0");
    EXPECT_EQ(Page(0, FmtPage::kBorderRows), "0,12..255,15@0-0");
    EXPECT_EQ(Page(0, FmtPage::kBorderColumns), "0,0..1,8191@0-0");
}

TEST_F(ShiftTest, ColumnPageBreaksMoveWithTheirColumnsAndUndoPutsThemBack) {
    // The breaks stand at 1, 2, 5 and 252. With C and D deleted the break at 2 goes with its
    // column, while 5 becomes 3 and 252 becomes 250. With B deleted the break at 1 goes and the
    // one at 2 takes its place. Five columns at A would push 252 to 257, past the last column, so
    // it is dropped.
    const struct {
        const char* what;
        uint16_t event;
        RangeRecord change;
        uint16_t within;
        const char* breaks;
    } cases[] = {
        {"two columns inserted at C", kFmtEventColumnsInserted, Columns(0, 2, 3), 0, "1 4 7 254 "},
        {"columns C and D deleted", kFmtEventColumnsDeleted, Columns(0, 2, 3), 0, "1 3 250 "},
        {"column B deleted", kFmtEventColumnsDeleted, Columns(0, 1, 1), 0, "1 4 251 "},
        {"five columns inserted at A", kFmtEventColumnsInserted, Columns(0, 0, 4), 0, "6 7 10 "},
        {"rows inserted", kFmtEventRowsInserted, Rows(0, 4, 6), 0, "1 2 5 252 "},
        {"columns of another file", kFmtEventColumnsInserted, Columns(2, 0, 0), 0, "1 2 5 252 "},
        {"columns within a range", kFmtEventColumnsInserted, Columns(0, 0, 0), 1, "1 2 5 252 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UndoDiscard(kUndoNotRecording);
        // Every column is written, set or cleared, so breaks from the previous case cannot stay
        // behind.
        for (int col = 0; col <= 255; ++col)
            ASSERT_EQ(FmtPageBreakSet(0, col, col == 1 || col == 2 || col == 5 || col == 252), kErrOk);
        Command();
        EditEvent(c.event, c.change, c.within);
        EXPECT_EQ(Breaks(0), c.breaks);
        ASSERT_EQ(UndoCommand(), kErrOk);
        EXPECT_EQ(Breaks(0), "1 2 5 252 ");
    }
}

TEST_F(ShiftTest, AGroupedFilesSheetsAllFollow) {
    // This word makes the file's sheets follow each other. Without it, a change on one sheet
    // leaves the other sheet's ranges alone, as a case of the first test shows.
    ASSERT_EQ(FileSetWord8(0, 1), kErrOk);
    ASSERT_EQ(FmtPageBreakSet(1, 4, true), kErrOk);
    ListSet(0, {Rect(0, 20, 3, 30, 1)});
    Command();
    // The event names sheet 0 only, yet the break and the range on sheet 1 both move by two
    // columns.
    EditEvent(kFmtEventColumnsInserted, Columns(0, 0, 1));
    EXPECT_EQ(Breaks(1), "6 ");
    EXPECT_EQ(List(0), "2,20..5,30@1-1 ");
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(Breaks(1), "4 ");
    EXPECT_EQ(List(0), "0,20..3,30@1-1 ");
}

TEST_F(ShiftTest, SkippedAndSuspendedEventsMoveNothing) {
    ASSERT_EQ(FmtPageBreakSet(0, 4, true), kErrOk);
    FmtEditArgs args;
    args.range = Columns(0, 1, 1);
    // A column inserted at 1 would move the break at 4 to 5 if the event were carried out.
    DisplayEditEvent(kFmtEventColumnsInserted, 0, 0, args);
    // The third argument marks the change as skipped, so phase 1 leaves the layer alone although
    // phase 0 was raised.
    EXPECT_EQ(DisplayEditEvent(kFmtEventColumnsInserted, 1, 1, args), 0);
    EXPECT_EQ(Breaks(0), "4 ") << "skipped";
    FmtEditEventsSuspend(true);
    DisplayEditEvent(kFmtEventColumnsInserted, 1, 0, args);
    // The suspension outlives the call, so it is lifted before the check and before other tests
    // run.
    FmtEditEventsSuspend(false);
    EXPECT_EQ(Breaks(0), "4 ") << "suspended";
}

TEST_F(ShiftTest, DrawnObjectsFollowTheirCellsAndUndoBringsTheDeletedOneBack) {
    // The four objects cover the possible positions to rows 10..19: after them, inside them,
    // reaching into them from above, and wholly before them.
    DrawObject* below = Object(Rect(1, 25, 2, 30, 0));
    DrawObject* inside = Object(Rect(1, 12, 2, 15, 0));
    DrawObject* across = Object(Rect(0, 5, 0, 15, 0));
    DrawObject* above = Object(Rect(3, 1, 3, 2, 0));
    const std::string before = Objects(0);
    ASSERT_EQ(before, "1,25..2,30@0-0 1,12..2,15@0-0 0,5..0,15@0-0 3,1..3,2@0-0 ");
    Command();
    EditEvent(kFmtEventRowsDeleted, Rows(0, 10, 19));
    // 25..30 moves up by ten, 5..15 keeps the rows before the cut and ends at 9, and 1..2 is not
    // touched.
    EXPECT_EQ(Objects(0), "1,15..2,20@0-0 0,5..0,9@0-0 3,1..3,2@0-0 ") << "the one inside the rows is gone";
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(Objects(0), before);
    SheetObjectHeader* h = SheetObjectList(0);
    ASSERT_NE(h, nullptr);
    // The pointers are compared because equal text could also come from copies; the deleted object
    // has to return between its old neighbours.
    EXPECT_EQ(h->first, below);
    EXPECT_EQ(h->first->next, inside) << "the very object, in its place";
    EXPECT_EQ(inside->next, across);
    EXPECT_EQ(across->next, above);

    Command();
    EditEvent(kFmtEventRowsInserted, Rows(0, 10, 12));
    // The object over 5..15 has row 10 inside it, so its end moves to 18 while its start stays.
    EXPECT_EQ(Objects(0), "1,28..2,33@0-0 1,15..2,18@0-0 0,5..0,18@0-0 3,1..3,2@0-0 ");
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(Objects(0), before);
}

TEST_F(ShiftTest, AnObjectDrawnOverItsCellsGrowsOnlySoFar) {
    Object(Rect(0, 10, 0, 10, 0), kDrawKindShape);
    Object(Rect(0, 10, 0, 10, 0), kDrawKindChart);
    // The objects cover row 10 alone and their second corner is the top edge of row 11. Rows
    // inserted at 11 therefore come after them and must not stretch them.
    EditEvent(kFmtEventRowsInserted, Rows(0, 11, 1010));
    EditEvent(kFmtEventColumnsInserted, Columns(0, 0, 0));
    EXPECT_EQ(Objects(0), "1,10..1,10@0-0 1,10..1,10@0-0 ") << "rows after an object leave it";
    // With the second corner at 12 the objects cover rows 10 and 11, so the same insertion at 11
    // now falls inside them. Writing the low byte is enough, as the corner was at row 11 and its
    // high byte is 0.
    SheetObjectList(0)->first->anchor[DrawAnchor::kSecondRow] = 12;
    SheetObjectList(0)->first->next->anchor[DrawAnchor::kSecondRow] = 12;
    EditEvent(kFmtEventRowsInserted, Rows(0, 11, 1010));
    // The thousand rows would bring both ends to 1011. The shape stops at 509, which makes 500
    // rows counted from 10; the chart goes the whole way.
    EXPECT_EQ(Objects(0), "1,10..1,509@0-0 1,10..1,1011@0-0 ") << "a shape at most 500 rows, a chart as its cells";
}

TEST_F(ShiftTest, DeletedSheetsTakeTheirObjectsAndTheLaterOnesMoveDown) {
    Object(Rect(0, 0, 1, 1, 1));
    DrawObject* later = Object(Rect(2, 2, 3, 3, 2));
    ListSet(second_, {Rect(0, 0, 3, 3, 2)});
    FmtPageRangePut(&FmtLayerOfFile(second_)->page, FmtPage::kPrintRange, Rect(0, 0, 5, 5, 2));
    // One range spans both sheets of the first file and one lies on the doomed sheet alone, so the
    // first shrinks and the second is dropped.
    ListSet(0, {Rect(0, 0, 1, 1, 0, 1), Rect(0, 0, 1, 1, 1)});
    // The sheet's record is remembered so that undo can be shown to bring back the same one.
    SheetLayerRecord* deleted = SheetLayerGet(1);
    Command();
    // The file table changes first and the event follows in phase 1, since the layer is told of a
    // deletion that has taken place.
    ASSERT_EQ(FileShiftSheetsDown(1, 1), kErrOk);
    EXPECT_EQ(DisplayDocEvent(kFmtEventSheetsDeleted, 1, 0, Words(1, 1)), 0);
    EXPECT_EQ(Objects(1), "2,2..3,3@1-1 ") << "the later file's object moved down";
    // An object carries its own sheet number, and so does the header of the list; both have to
    // agree with the sheet's new place.
    EXPECT_EQ(later->sheet, 1);
    EXPECT_EQ(SheetObjectList(1)->sheet, 1);
    // Nothing may stay behind at the old last number, or sheet 2 would seem to exist still.
    EXPECT_EQ(SheetObjectList(2), nullptr);
    EXPECT_EQ(List(second_), "0,0..3,3@1-1 ");
    EXPECT_EQ(Page(second_), "0,0..5,5@1-1");
    EXPECT_EQ(List(0), "0,0..1,1@0-0 ") << "a range on the deleted sheet goes, one over it shrinks";
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(SheetLayerGet(1), deleted);
    EXPECT_EQ(Objects(1), "0,0..1,1@1-1 ");
    EXPECT_EQ(Objects(2), "2,2..3,3@2-2 ");
    EXPECT_EQ(SheetObjectList(2)->sheet, 2);
    EXPECT_EQ(List(second_), "0,0..3,3@2-2 ");
    EXPECT_EQ(Page(second_), "0,0..5,5@2-2");
    EXPECT_EQ(List(0), "0,0..1,1@0-1 0,0..1,1@1-1 ");
}

TEST_F(ShiftTest, InsertedSheetsMoveTheLaterOnesUpAndStartEmpty) {
    DrawObject* later = Object(Rect(2, 2, 3, 3, 2));
    ListSet(second_, {Rect(0, 0, 3, 3, 2)});
    ListSet(0, {Rect(0, 0, 1, 1, 0, 1)});
    Command();
    // Two sheets join the first file as 2 and 3, which pushes the second file's sheet from 2 to 4.
    ASSERT_EQ(FileSheetsAppend(0, 2), kErrOk);
    EXPECT_EQ(DisplayDocEvent(kFmtEventSheetsInserted, 1, 0, Words(2, 2, 1)), 0);
    // The new sheets have a header with no objects, hence an empty string and not "no list".
    EXPECT_EQ(Objects(2), "");
    EXPECT_EQ(Objects(3), "");
    EXPECT_EQ(Objects(4), "2,2..3,3@4-4 ");
    EXPECT_EQ(later->sheet, 4);
    EXPECT_EQ(List(second_), "0,0..3,3@4-4 ");
    EXPECT_EQ(List(0), "0,0..1,1@0-1 ") << "sheets after the range leave it";
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(Objects(2), "2,2..3,3@2-2 ");
    EXPECT_EQ(List(second_), "0,0..3,3@2-2 ");
}

TEST_F(ShiftTest, AGroupsMembersTakeItsNewSheet) {
    DrawObject* group = Object(Rect(0, 0, 4, 4, 2), kDrawKindGroup);
    DrawObject* member = DrawObjectNew(81);
    ASSERT_NE(member, nullptr);
    // The member hangs on the group and is not linked into the sheet's list, so its sheet is set
    // by hand. The renumbering reaches it only by going down through the group.
    member->sheet = 2;
    group->members = member;
    Command();
    ASSERT_EQ(FileShiftSheetsDown(1, 1), kErrOk);
    EXPECT_EQ(DisplayDocEvent(kFmtEventSheetsDeleted, 1, 0, Words(1, 1)), 0);
    EXPECT_EQ(group->sheet, 1);
    EXPECT_EQ(member->sheet, 1);
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(group->sheet, 2);
    // Undo has to go down into the group as well, or member and group would name different sheets.
    EXPECT_EQ(member->sheet, 2);
}

TEST_F(ShiftTest, ClearingAllGivesEveryOpenFilesSheetsFreshRecordsAndForgetsThePendingChange) {
    Object(Rect(0, 0, 1, 1, 1));
    FmtEditArgs args;
    args.range = Rows(0, 1, 1);
    // Phase 0 alone leaves a pending change in the link, as when a command breaks off before its
    // second phase.
    DisplayEditEvent(kFmtEventRowsInserted, 0, 0, args);
    EXPECT_EQ(DisplayDocEvent(kFmtEventClearAll, 1, 0, FmtDocArgs{}), 0);
    for (int s = 0; s <= 2; ++s) EXPECT_NE(SheetLayerGet(s), nullptr) << s;
    EXPECT_EQ(Objects(1), "") << "a fresh record";
    // 0xFFFF marks an empty range here too. A pending change kept past the clearing would be
    // applied to sheets that now hold other records.
    EXPECT_EQ(FmtLink().pending.startRow, 0xFFFF);
}

TEST(ShiftRangeTest, SheetRangesLoseDeletedSheetsAndKeepTheRest) {
    const struct {
        int first;
        int count;
        int s0;
        int s1;
        const char* after;
    } cases[] = {
        {0, 1, 0, 2, "0,0..0,0@0-1"},
        {0, 2, 1, 3, "0,0..0,0@0-1"},
        {1, 1, 1, 1, "none"},
        {1, 2, 0, 4, "0,0..0,0@0-2"},
        {3, 1, 0, 2, "0,0..0,0@0-2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + "+" + std::to_string(c.count) + " of " + std::to_string(c.s0) + ".." +
                     std::to_string(c.s1));
        // The model is shared state, so it is reset whole for each case before the two fields that
        // matter are filled.
        FmtShift() = FmtShiftModel{};
        FmtShift().base = c.first;
        // A negative delta means a deletion, counted from base.
        FmtShift().delta = -c.count;
        RangeRect r = Rect(0, 0, 0, 0, c.s0, c.s1);
        // The result is 1 when nothing of the range is left, and the range is then marked empty.
        EXPECT_EQ(FmtShiftRange(&r), std::string(c.after) == "none" ? 1 : 0);
        EXPECT_EQ(Text(r), c.after);
    }
}

}  // namespace
