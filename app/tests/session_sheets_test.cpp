// A workbook of three sheets made by a user: sheets inserted from the
// Rediger menu, the pointer moved between them with Ctrl+PgUp and Ctrl+PgDn,
// a sum through the sheets, and a range copied from one sheet to another.
#include "app/tests/session_steps.h"

namespace {

using Sheets = SessionSteps;

TEST_F(Sheets, ThreeSheetsASumThroughThemAndACopyAcross) {
    Entry("10");
    InsertSheetsAfter(2);
    ASSERT_EQ(SheetCount(), 3);
    EXPECT_EQ(At("A:A1"), "N10") << "the first sheet keeps its cell";

    // Ctrl+PgUp goes on to the next sheet, keeping the cell.
    Press(VK_HOME);
    Ctrl(VK_PRIOR);
    EXPECT_TRUE(Pointer("B:A1"));
    Entry("20");
    Ctrl(VK_PRIOR);
    EXPECT_TRUE(Pointer("C:A1"));
    Entry("30");
    Ctrl(VK_PRIOR);
    EXPECT_TRUE(Pointer("C:A1")) << "no sheet after the last";
    Ctrl(VK_NEXT);
    Ctrl(VK_NEXT);
    EXPECT_TRUE(Pointer("A:A1"));
    Ctrl(VK_NEXT);
    EXPECT_TRUE(Pointer("A:A1")) << "none before the first";

    Press(VK_DOWN);
    Entry("+A1*2", VK_DOWN);
    Entry("@SUM(A:A1..C:A1)");
    // Written back, the corner on the formula's own sheet has no sheet part.
    EXPECT_EQ(At("A:A3"), "F@SUM(A1..C:A1)=60");
    Shot("session_sheets_sum.png");

    // The two cells above the sum copied to sheet B, two columns right: the
    // formula's relative reference follows it.
    GoTo("A:A1");
    Shift(VK_DOWN);
    Ctrl('C');
    Ctrl(VK_PRIOR);
    GoTo("B:C1");
    EXPECT_TRUE(Pointer("B:C1"));
    Ctrl('V');
    EXPECT_EQ(At("B:C1"), "N10");
    EXPECT_EQ(At("B:C2"), "F+C1*2=20");
    EXPECT_EQ(At("A:A2"), "F+A1*2=20") << "the source stays";

    // A change on the middle sheet reaches the sum on the first.
    GoTo("B:A1");
    Entry("25");
    EXPECT_EQ(At("A:A3"), "F@SUM(A1..C:A1)=65");
    Shot("session_sheets_copy.png");
}

}  // namespace
