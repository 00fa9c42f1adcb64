// Names and structure through the menus: a range name made with Område >
// Navn and used in a formula; a column inserted before it and a row deleted
// inside it, each taken back with Ctrl+Z; the name deleted, which leaves the
// formula reading the range; then sheets inserted under a sum through them
// and deleted again from the Rediger menu. Each undo gives back the model
// exactly as it was before the command.
#include "app/tests/session_steps.h"

namespace {

constexpr UINT kInsert = 560;   // Rediger > Sett inn
constexpr UINT kDelete = 561;   // Rediger > Slett

struct NamesSession : SessionSteps {
    // Ctrl+Z, and the model must be what it was.
    void UndoTo(const ModelText& before, const char* step) {
        Ctrl('Z');
        EXPECT_EQ(ModelText::Now(), before) << "undo of " << step;
    }
};

TEST_F(NamesSession, ANamedRangeFollowsColumnsAndRowsAndEachChangeIsUndone) {
    Entry("10", VK_DOWN);
    Entry("20", VK_DOWN);
    Entry("30");
    GoTo("B1");
    Entry("2");
    NameRange("data", "a1..a3");
    GoTo("C1");
    Entry("@SUM(DATA)*B1");
    ASSERT_EQ(At("C1"), "F@SUM(DATA)*B1=120");
    const ModelText start = ModelText::Now();
    EXPECT_EQ(start.names.size(), 1u) << start;

    Structure(kInsert, 'K', "A1");   // a column before the named range
    EXPECT_EQ(At("B3"), "N30");
    EXPECT_EQ(At("D1"), "F@SUM(DATA)*C1=120");
    EXPECT_NE(ModelText::Now().names, start.names) << "the name moved with its cells";
    Shot("s2_names_column.png");
    UndoTo(start, "the column insert");

    Structure(kDelete, 'R', "A2");   // a row inside it
    EXPECT_EQ(At("A2"), "N30");
    EXPECT_EQ(At("C1"), "F@SUM(DATA)*B1=80") << "the name lost the row";
    UndoTo(start, "the row delete");

    // Område > Navn: the name picked from the list and deleted.
    Pick('O', 'N');
    HWND page = Page();
    ASSERT_NE(page, 0);
    EXPECT_EQ(SendDlgItemMessage(page, 106, LB_GETCOUNT, 0, 0), 1);
    Type("data");
    ClickControl(104);   // Slett
    Shot("s2_names_deleted.png");
    if (Page() != 0) Press(VK_ESCAPE);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_TRUE(ModelText::Now().names.empty());
    EXPECT_EQ(At("C1"), "F@SUM(A1..A3)*B1=120") << "the formula keeps the range the name stood for";
    UndoTo(start, "the name delete");
    EXPECT_EQ(At("C1"), "F@SUM(DATA)*B1=120");
}

TEST_F(NamesSession, ASumThroughSheetsFollowsSheetDeletesAndTheirUndo) {
    Entry("10");
    InsertSheetsAfter(2);
    ASSERT_EQ(SheetCount(), 3);
    GoTo("B:A1");
    Entry("5");
    GoTo("C:A1");
    Entry("7");
    GoTo("A:B1");
    Entry("@SUM(A:A1..C:A1)");
    ASSERT_EQ(At("A:B1"), "F@SUM(A1..C:A1)=22");
    const ModelText start = ModelText::Now();

    Structure(kDelete, 'A', "B:A1");   // the middle sheet
    EXPECT_EQ(SheetCount(), 2);
    EXPECT_EQ(At("A:B1"), "F@SUM(A1..B:A1)=17") << "the last sheet moved up and the sum lost the middle";
    Shot("s2_sheets_deleted_middle.png");
    UndoTo(start, "the middle sheet's delete");
    EXPECT_EQ(At("A:B1"), "F@SUM(A1..C:A1)=22");

    Structure(kDelete, 'A', "C:A1");   // the sum's last sheet
    EXPECT_EQ(SheetCount(), 2);
    EXPECT_EQ(At("A:B1"), "F@SUM(A1..B:A1)=15");
    UndoTo(start, "the last sheet's delete");

    // A sheet inserted inside the range widens the sum.
    GoTo("A:A1");
    InsertSheetsAfter(1);
    EXPECT_EQ(SheetCount(), 4);
    EXPECT_EQ(At("A:B1"), "F@SUM(A1..D:A1)=22");
    UndoTo(start, "the sheet insert");
}

}  // namespace
