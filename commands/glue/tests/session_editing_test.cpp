// Sessions that reshape what was typed: formulas copied down by the
// clipboard keys and by Rediger > Kopier ned, rows inserted into a summed
// range and deleted again, undo, range names used in formulas and by Go To.
#include "commands/glue/tests/session_fixture.h"

#include "core/files/openfiles.h"
#include "model/names/rangenames.h"

namespace {

struct Editing : Session {
    // 1, 2, 3 down column A from A1; the pointer back on A1.
    void TypeColumn() {
        Entry("1", VK_DOWN);
        Entry("2", VK_DOWN);
        Entry("3", VK_DOWN);
        Press(VK_HOME);
    }
    HWND Page() {
        HWND w = GetActiveWindow();
        return w != frame ? w : 0;
    }
};

TEST_F(Editing, AFormulaCopiedDownRebasesItsReferences) {
    TypeColumn();
    Press(VK_RIGHT);
    Entry("+A1*2");
    Ctrl('C');
    Press(VK_DOWN);
    Shift(VK_DOWN);
    Ctrl('V');
    EXPECT_EQ(At("B2"), "F+A2*2=4");
    EXPECT_EQ(At("B3"), "F+A3*2=6");

    // Kopier ned fills the selection from its top row.
    GoTo("C1");
    Entry("+$A$1+B1");
    Shift(VK_DOWN);
    Shift(VK_DOWN);
    Pick('R', 'N');
    EXPECT_EQ(At("C2"), "F+$A$1+B2=5");
    EXPECT_EQ(At("C3"), "F+$A$1+B3=7");
    Shot("session_copydown.png");
}

TEST_F(Editing, ARowInsertedIntoASummedRangeWidensTheSumAndUndoTakesItBack) {
    TypeColumn();
    GoTo("A4");
    Entry("@SUM(A1..A3)");
    GoTo("A2");
    Pick('R', 'S');   // Sett inn: rows at the pointer
    HWND page = Page();
    ASSERT_NE(page, 0);
    EXPECT_EQ(Text(page), "Sett inn");
    Press(VK_RETURN);
    EXPECT_EQ(Page(), 0);
    EXPECT_EQ(At("A3"), "N2");
    EXPECT_EQ(At("A5"), "F@SUM(A1..A4)=6");
    Entry("10");   // into the new, empty A2
    EXPECT_EQ(At("A5"), "F@SUM(A1..A4)=16");
    Shot("session_insert_row.png");

    GoTo("A2");
    PickById('R', 561);   // Slett
    page = Page();
    ASSERT_NE(page, 0);
    EXPECT_EQ(Text(page), "Slett");
    Press(VK_RETURN);
    EXPECT_EQ(At("A2"), "N2");
    EXPECT_EQ(At("A4"), "F@SUM(A1..A3)=6");

    Ctrl('Z');
    EXPECT_EQ(At("A2"), "N10");
    EXPECT_EQ(At("A5"), "F@SUM(A1..A4)=16");
}

TEST_F(Editing, ANamedRangeServesFormulasAndGoTo) {
    TypeColumn();
    Pick('O', 'N');   // Område > Navn
    HWND page = Page();
    ASSERT_NE(page, 0);
    Type("tall");
    Press(VK_TAB);
    Type("a1..a3");
    Press(VK_RETURN);
    EXPECT_NE(RangeNameFind("TALL", FileCurrent()), 0u);

    GoTo("C5");
    Entry("@SUM(tall)");
    EXPECT_EQ(At("C5"), "F@SUM(TALL)=6");
    GoTo("tall");
    EXPECT_TRUE(Pointer("A1"));
    Shot("session_names.png");
}

}  // namespace
