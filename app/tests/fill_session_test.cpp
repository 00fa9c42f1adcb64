// Fill by example as a user works it: months typed into two cells and the
// column selected and filled from the Område menu, then taken back; a
// block's corner handle dragged down with the mouse and back; sheets
// inserted after a sheet named for a month.
#include "app/tests/session_steps.h"

#include "display/select/selection.h"

namespace {

struct FillSession : SessionSteps {
    static RangeRecord Selection() {
        RangeRecord r{};
        if (SelListCount() != 1 || !SelListCurrent(&r, true)) return RangeRecord{};
        return r;
    }
    // The cells of a column from a cell down, as the fixtures spell them.
    static std::string Column(const char* top, int rows) {
        std::string s;
        CellAddr a = testsupport::CellAt(top);
        for (int i = 0; i < rows; ++i) s += (i ? "|" : "") + wstest::CellText(a + static_cast<CellAddr>(i));
        return s;
    }
    // The bottom-right corner of a cell, just inside its grid lines: the
    // selection's corner handle when the cell is the last of it.
    static POINT Corner(const char* cell) {
        const RECT r = CellOnScreen(cell);
        return POINT{r.right - 2, r.bottom - 2};
    }
    // The left button pressed on one point and let go on another, the
    // mouse moved between them in steps.
    void Drag(POINT from, POINT to) {
        main.AdvanceTime(1000, 250);
        Move(from);
        Button(from, true);
        for (int i = 1; i <= 4; ++i) Move(POINT{from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4});
        Button(to, false);
    }
};

TEST_F(FillSession, MonthsTypedInTwoCellsFillTheSelectedColumnFromTheMenu) {
    Entry("Jan", VK_DOWN);
    Entry("Mar", VK_DOWN);
    GoTo("A1");
    for (int i = 0; i < 5; ++i) Shift(VK_DOWN);
    ASSERT_EQ(Selection().end, testsupport::CellAt("A6"));
    PickById('O', 637);   // Område > Fyll ut etter eksempel
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(Column("A1", 7), "L'Jan|L'Mar|L'Mai|L'Jul|L'Sep|L'Nov|");
    Shot("fill_example_menu.png");
    Ctrl('Z');
    EXPECT_EQ(Column("A1", 3), "L'Jan|L'Mar|") << "one undo takes the fill back";
}

TEST_F(FillSession, TheCornerHandleDraggedDownContinuesTheBlockAndDraggedBackErases) {
    Entry("Q3", VK_RIGHT);
    Entry("1");
    GoTo("A1");
    Shift(VK_RIGHT);
    ASSERT_EQ(Selection().end, testsupport::CellAt("B1"));
    ASSERT_NO_FATAL_FAILURE(Drag(Corner("B1"), CellMiddle("B4")));
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(Column("A1", 5), "L'Q3|L'Q4|L'Q1|L'Q2|");
    EXPECT_EQ(Column("B1", 5), "N1|N2|N3|N4|");
    EXPECT_EQ(Selection().start, testsupport::CellAt("A1"));
    EXPECT_EQ(Selection().end, testsupport::CellAt("B4")) << "the block filled is the selection";
    Shot("fill_example_dragged.png");
    // Pressed and let go without a move, the handle changes nothing.
    main.AdvanceTime(1000, 250);
    Move(Corner("B4"));
    Button(Corner("B4"), true);
    Button(Corner("B4"), false);
    EXPECT_EQ(Column("A1", 5), "L'Q3|L'Q4|L'Q1|L'Q2|");
    EXPECT_EQ(Selection().end, testsupport::CellAt("B4"));
    ASSERT_NO_FATAL_FAILURE(Drag(Corner("B4"), CellMiddle("B2")));
    EXPECT_EQ(Column("A1", 4), "L'Q3|L'Q4||");
    EXPECT_EQ(Column("B1", 4), "N1|N2||");
    EXPECT_EQ(Selection().end, testsupport::CellAt("B2"));
}

TEST_F(FillSession, SheetsInsertedAfterAMonthAreNamedForTheMonthsAfterIt) {
    ASSERT_NO_FATAL_FAILURE(TypeTabName(0, "Okt"));
    ASSERT_NO_FATAL_FAILURE(InsertSheetsAfter(3));
    const std::vector<std::string> sheets = wstest::Sheets(FileCurrent());
    ASSERT_GE(sheets.size(), 4u);
    std::string names;
    for (int s = 0; s < 4; ++s) names += std::string(s ? "|" : "") + (SheetNameGet(s) ? SheetNameGet(s) : "-");
    EXPECT_EQ(names, "Okt|Nov|Des|Jan");
}

}  // namespace
