// A user's print range, column page break and drawn object following the
// cells as rows, columns and sheets are inserted and deleted through the
// menus, and Ctrl+Z putting each back, in the whole program.
#include <string>

#include "app/tests/session_steps.h"
#include "core/files/openfiles.h"
#include "display/layer/layerlink.h"
#include "display/objects/objects.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/layer.h"

namespace {

// Drives the menus by keystroke and compares the format layer before and after a change as text.
// The tests plant ranges, breaks and shapes through the layer's own calls, change the structure
// with Change, and read the outcome back through Ranges, Breaks and Objects, which turn the state
// into strings. The helpers count columns, rows and sheets from 0, while typed ranges use the
// program's addresses, so A:A10 is row 9. Ctrl+Z has to restore the strings taken before a change,
// which lets the next step start from the same state.
struct ShiftSession : SessionSteps {
    static RangeRect Rect(int c0, int r0, int c1, int r1, int sheet) {
        RangeRect r;
        r.startColumn = static_cast<uint8_t>(c0);
        r.startRow = static_cast<uint16_t>(r0);
        r.endColumn = static_cast<uint8_t>(c1);
        r.endRow = static_cast<uint16_t>(r1);
        r.startSheet = r.endSheet = static_cast<uint8_t>(sheet);
        return r;
    }
    static std::string Text(const RangeRect& r) {
        // A start row of 0xFFFF marks an empty range; its other fields are not looked at.
        if (r.startRow == 0xFFFF) return "none";
        return std::to_string(r.startColumn) + "," + std::to_string(r.startRow) + ".." +
               std::to_string(r.endColumn) + "," + std::to_string(r.endRow) + "@" + std::to_string(r.startSheet);
    }
    // The file's print range list and its page layout's print range.
    static std::string Ranges() {
        FmtLayerRecord* layer = FmtLayerOfFile(FileCurrent());
        if (layer == nullptr) return "no layer";
        std::string out;
        for (RangeRecord* e : layer->printRanges) {
            // A null entry ends the list, so whatever lies behind it is not shown.
            if (e == nullptr) break;
            out += Text(RangeRectFromRecord(*e)) + " ";
        }
        return out + "| " + Text(FmtPageRangeGet(layer->page, FmtPage::kPrintRange));
    }
    static std::string Breaks(int sheet) {
        std::string out;
        for (int c = 0; c <= 255; ++c)
            if (FmtPageBreakAt(sheet, c)) out += std::to_string(c) + " ";
        return out;
    }
    static std::string Objects(int sheet) {
        std::string out;
        SheetObjectHeader* h = SheetObjectList(sheet);
        if (h == nullptr) return "no list";
        for (const DrawObject* o = h->first; o != nullptr; o = o->next) out += Text(DrawObjectCellRange(o)) + " ";
        return out;
    }
    // A shape drawn over a range, both corners following the cells.
    static void Shape(const RangeRect& r) {
        // The sheet is selected first because DrawObjectNew is not told which sheet the shape is
        // for.
        FmtSheetSelect(r.startSheet);
        DrawObject* o = DrawObjectNew(85);
        ASSERT_NE(o, nullptr);
        o->kind = kDrawKindShape;
        DrawObjectLink(o, 1, 0);
        // Only the low byte of the row is written here, so the helper suits rows below 255.
        o->anchor[DrawAnchor::kFirstRow] = static_cast<uint8_t>(r.startRow);
        o->anchor[DrawAnchor::kFirstColumn] = r.startColumn;
        // The second corner lies at the start of the next cell: a range ending in row 29 stores
        // 30, and reads back as ending in 29.
        o->anchor[DrawAnchor::kSecondRow] = static_cast<uint8_t>(r.endRow + 1);
        o->anchor[DrawAnchor::kSecondColumn] = static_cast<uint8_t>(r.endColumn + 1);
        o->anchor[DrawAnchor::kMode] = kDrawAnchorBoth;
        ASSERT_EQ(DrawObjectInsert(o, 0), kErrOk);
    }
    // Rediger > Sett inn or Slett: columns (K), rows (R) or sheets (A) of a
    // range.
    void Change(bool insert, char what, const char* range) {
        if (insert) Pick('R', 'S');
        else PickById('R', 561);
        // A page has to be open before the keys are sent, or they would go to the sheet instead.
        ASSERT_NE(Page(), 0);
        Choose(what);
        Alt('O');
        Type(range);
        Press(VK_RETURN);
        // A page still open after Enter means the command was refused; the error box's text then
        // explains the failure.
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
    }
};

TEST_F(ShiftSession, RowsAndColumnsMoveThePrintRangesBreaksAndObjectsAndCtrlZPutsThemBack) {
    GoTo("A:A1");
    Entry("sum");
    FmtSheetSelect(0);
    ASSERT_EQ(FmtPrintRangeAdd(Rect(0, 19, 3, 29, 0)), 1);
    ASSERT_EQ(FmtPrintRangeAdd(Rect(0, 11, 3, 14, 0)), 1);
    // The page layout's range starts above the changed rows and ends at row 14, so it grows or
    // shrinks where the ranges in the list move or vanish.
    FmtPageRangePut(&FmtLayerOfFile(FileCurrent())->page, FmtPage::kPrintRange, Rect(0, 4, 3, 14, 0));
    ASSERT_EQ(FmtPageBreakSet(0, 4, true), kErrOk);
    Shape(Rect(1, 24, 2, 29, 0));
    Shape(Rect(1, 12, 2, 13, 0));
    const std::string ranges = Ranges();
    const std::string objects = Objects(0);
    ASSERT_EQ(ranges, "0,19..3,29@0 0,11..3,14@0 | 0,4..3,14@0");

    // Three rows at row 10.
    Change(true, 'R', "A:A10..A:A12");
    // Rows 9 to 11 are new, so 19..29 becomes 22..32, while 4..14 starts above them and only its
    // end moves, to 17.
    EXPECT_EQ(Ranges(), "0,22..3,32@0 0,14..3,17@0 | 0,4..3,17@0");
    EXPECT_EQ(Objects(0), "1,27..2,32@0 1,15..2,16@0 ");
    Ctrl('Z');
    EXPECT_EQ(Ranges(), ranges);
    EXPECT_EQ(Objects(0), objects);

    // Rows 10 to 19: the second range and the second shape lay inside them.
    Change(false, 'R', "A:A10..A:A19");
    // Rows 9 to 18 go: 19..29 moves up ten to 9..19, 11..14 disappears, and 4..14 keeps the rows
    // before the cut, 4..8.
    EXPECT_EQ(Ranges(), "0,9..3,19@0 | 0,4..3,8@0");
    EXPECT_EQ(Objects(0), "1,14..2,19@0 ");
    EXPECT_EQ(At("A:A1"), "L'sum") << "the cells above stay";
    Ctrl('Z');
    EXPECT_EQ(Ranges(), ranges);
    EXPECT_EQ(Objects(0), objects);

    // Two columns before C: the break before E moves to G.
    Change(true, 'K', "A:C1..A:D1");
    EXPECT_EQ(Breaks(0), "6 ");
    EXPECT_EQ(Ranges(), "0,19..5,29@0 0,11..5,14@0 | 0,4..5,14@0");
    // The shapes span columns 1 to 2 and the new columns come in at 2, so the left edge stays and
    // the right one moves to 4.
    EXPECT_EQ(Objects(0), "1,24..4,29@0 1,12..4,13@0 ");
    Shot("shift_columns_inserted.png");
    Ctrl('Z');
    EXPECT_EQ(Breaks(0), "4 ");
    EXPECT_EQ(Ranges(), ranges);
    EXPECT_EQ(Objects(0), objects);

    Change(false, 'K', "A:B1..A:B1");
    EXPECT_EQ(Breaks(0), "3 ");
    // Column 1 goes, so a shape over columns 1 to 2 keeps one column, now numbered 1.
    EXPECT_EQ(Objects(0), "1,24..1,29@0 1,12..1,13@0 ");
    Ctrl('Z');
    EXPECT_EQ(Breaks(0), "4 ");
    EXPECT_EQ(Objects(0), objects);
}

TEST_F(ShiftSession, ADeletedSheetTakesItsObjectAndTheLaterSheetsRangesMoveDown) {
    InsertSheetsAfter(2);
    ASSERT_EQ(FileSheetSpan(FileCurrent()), 3);
    FmtSheetSelect(0);
    ASSERT_EQ(FmtPrintRangeAdd(Rect(0, 0, 3, 9, 2)), 1);
    ASSERT_EQ(FmtPageBreakSet(2, 5, true), kErrOk);
    // One shape on the sheet to be deleted and one on the sheet behind it tell removal apart from
    // renumbering.
    Shape(Rect(0, 0, 1, 1, 1));
    Shape(Rect(2, 2, 3, 3, 2));

    // Rediger > Slett > Ark on B.
    Change(false, 'A', "B:A1");
    ASSERT_EQ(FileSheetSpan(FileCurrent()), 2);
    EXPECT_EQ(Objects(1), "2,2..3,3@1 ") << "C's shape came down with C, B's went with B";
    // The range was on sheet 2 and follows its sheet to 1; the page layout never had a range and
    // stays empty.
    EXPECT_EQ(Ranges(), "0,0..3,9@1 | none");
    EXPECT_EQ(Breaks(1), "5 ");
    Ctrl('Z');
    ASSERT_EQ(FileSheetSpan(FileCurrent()), 3);
    EXPECT_EQ(Objects(1), "0,0..1,1@1 ");
    EXPECT_EQ(Objects(2), "2,2..3,3@2 ");
    EXPECT_EQ(Ranges(), "0,0..3,9@2 | none");

    // A sheet before A moves everything up.
    GoTo("A:A1");
    Pick('R', 'S');
    ASSERT_NE(Page(), 0);
    Choose('A');
    Alt('N');
    Type("1");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    ASSERT_EQ(FileSheetSpan(FileCurrent()), 4);
    // The file now has four sheets, and what was on sheet 2 is found on sheet 3.
    EXPECT_EQ(Objects(3), "2,2..3,3@3 ");
    EXPECT_EQ(Ranges(), "0,0..3,9@3 | none");
    Ctrl('Z');
    EXPECT_EQ(Objects(2), "2,2..3,3@2 ");
    EXPECT_EQ(Ranges(), "0,0..3,9@2 | none");
}

}  // namespace
