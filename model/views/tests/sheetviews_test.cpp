/*
 * Checks frozen titles and hidden sheets against one fake pane. The hooks hand out pointers into
 * g_pane and read or set its hidden flags, so commands and undo work on that one object and the
 * tests look at its fields directly. SetUp also builds a file of three sheets, because hiding
 * depends on which sheets belong to a file.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/files/openfiles.h"
#include "core/undo/undo.h"
#include "model/views/sheetviews.h"
#include "testsupport/memory_fixture.h"

namespace {

// The active pane's view and a hidden-sheet set, as the display keeps them.
struct FakePane {
    uint16_t pointerRow = 0, topRow = 0, firstTitleRow = 0, titleRows = 0;
    uint8_t pointerColumn = 0, leftColumn = 0, firstTitleColumn = 0, titleColumns = 0;
    uint8_t widths[256];
    bool hidden[256] = {};
    FakePane() { std::memset(widths, 9, sizeof widths); }
};
FakePane g_pane;

bool FakeTitles(ViewTitles* v) {
    // The pointers lead into g_pane itself; SetUp assigns a new value to it in place, so they stay
    // good.
    FakePane& p = g_pane;
    *v = ViewTitles{&p.pointerRow, &p.pointerColumn, &p.topRow,    &p.leftColumn, &p.firstTitleRow,
                    &p.titleRows,  &p.firstTitleColumn, &p.titleColumns, p.widths};
    return true;
}

class SheetViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(testsupport::StartUndo(SheetViewsUndoRegister));
        g_pane = FakePane{};
        SheetViewHooks hooks;
        hooks.activeTitles = FakeTitles;
        hooks.sheetHidden = [](int sheet) { return g_pane.hidden[sheet]; };
        hooks.sheetHiddenSet = [](int sheet, bool hidden) { g_pane.hidden[sheet] = hidden; };
        SheetViewHooksSet(hooks);
        FileListReset();
        ASSERT_EQ(FileSheetsInsert(0, 2), kErrOk);   // sheets 0..2
    }
    void TearDown() override {
        SheetViewHooksSet(SheetViewHooks{});
        UndoDiscard(kUndoNotRecording);
        FileListReset();
        testsupport::EndUndo();
    }
    static void Command() {
        UndoDiscard(kUndoRecording);
        UndoBeginCommand();
    }
    // Column comes before row in both pairs, and all four count from 0: D6 is column 3, row 5.
    static void Pointer(int column, int row, int left, int top) {
        g_pane.pointerColumn = static_cast<uint8_t>(column);
        g_pane.pointerRow = static_cast<uint16_t>(row);
        g_pane.leftColumn = static_cast<uint8_t>(left);
        g_pane.topRow = static_cast<uint16_t>(top);
    }
};

TEST_F(SheetViewsTest, TitlesFreezeWhatLiesAboveAndLeftOfThePointer) {
    int columns = -1, rows = -1;
    ASSERT_EQ(TitlesSetBoth(), kErrOk);   // pointer in A1: nothing to freeze
    TitlesGet(&columns, &rows);
    EXPECT_EQ(columns, 0);
    EXPECT_EQ(rows, 0);

    Pointer(3, 5, 1, 2);   // D6, with B3 at the top left
    Command();
    ASSERT_EQ(TitlesSetBoth(), kErrOk);
    // The titles run from the top left cell up to the pointer: 3 - 1 = 2 columns and 5 - 2 = 3
    // rows. The scrolling part then starts behind them, at row 2 + 3 = 5 and column 1 + 2 = 3.
    TitlesGet(&columns, &rows);
    EXPECT_EQ(columns, 2);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(g_pane.firstTitleRow, 2);
    EXPECT_EQ(g_pane.topRow, 5);
    EXPECT_EQ(g_pane.leftColumn, 3);
    // Clearing scrolls back by the size of the titles, so the rows and columns that were frozen
    // are in view again.
    ASSERT_EQ(TitlesClear(), kErrOk);
    EXPECT_EQ(g_pane.topRow, 2);
    EXPECT_EQ(g_pane.leftColumn, 1);
    // Setting and clearing were one command, so undo goes back to the state before both.
    ASSERT_EQ(UndoCommand(), kErrOk);
    TitlesGet(&columns, &rows);
    EXPECT_EQ(columns, 0);
    EXPECT_EQ(g_pane.topRow, 2);

    // The pointer is still in D6, so the title columns would be 1 and 2. Width 0 hides column 2,
    // which refuses the columns but not the rows.
    g_pane.widths[2] = 0;
    EXPECT_EQ(TitlesSetColumns(), kErrTitleColumnHidden);
    EXPECT_EQ(TitlesSetRows(), kErrOk);
    TitlesGet(&columns, &rows);
    EXPECT_EQ(columns, 0);
    EXPECT_EQ(rows, 3);
}

TEST_F(SheetViewsTest, AFileKeepsAVisibleSheetAndUndoShowsHiddenSheetsAgain) {
    EXPECT_EQ(SheetHide(0, 2), kErrNoVisibleSheet);
    Command();
    ASSERT_EQ(SheetHide(0, 1), kErrOk);
    EXPECT_TRUE(g_pane.hidden[0] && g_pane.hidden[1]);
    // Sheet 2 is the last one visible here, so even a single sheet can be refused.
    EXPECT_EQ(SheetHide(2, 2), kErrNoVisibleSheet);
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_FALSE(g_pane.hidden[0] || g_pane.hidden[1]);
    ASSERT_EQ(SheetHide(1, 1), kErrOk);
    // The range may take in sheets that are visible already; only sheet 1 was hidden.
    ASSERT_EQ(SheetUnhide(0, 2), kErrOk);
    EXPECT_FALSE(g_pane.hidden[1]);
    EXPECT_EQ(SheetHide(2, 3), kErrNotARange);   // sheet 3 is no file's
}

}  // namespace
