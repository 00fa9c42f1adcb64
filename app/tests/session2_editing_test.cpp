// Editing in place: a long formula opened with F2 and changed in its
// middle by word moves, overwrite (Ins) and the keys at both ends of the
// line; a cell of another sheet edited; then Ctrl+Z takes the edit back
// and the formula that reads it follows.
#include "app/tests/session_steps.h"
#include "frame/editline/editline.h"

namespace {

struct Editing2 : SessionSteps {
    static std::string Line() { return EditLineActive() ? EditLineRecord().text : ""; }
    static int Cursor() { return EditLineActive() ? EditLineRecord().cursor : -1; }
};

TEST_F(Editing2, ALongFormulaIsChangedInItsMiddleByWordMovesAndOverwrite) {
    Entry("1", VK_DOWN);
    Entry("2", VK_DOWN);
    Entry("3", VK_DOWN);
    const std::string formula = "@SUM(A1..A3)+@AVG(A1..A3)*100-@MAX(A1..A3)/4+@MIN(A1..A3)";
    Entry(formula);
    ASSERT_EQ(At("A4"), "F" + formula + "=206.25");

    Press(VK_F2);
    EXPECT_EQ(Line(), formula);
    EXPECT_EQ(Cursor(), static_cast<int>(formula.size())) << "F2 puts the cursor at the end";
    main.AdvanceTime(1500);
    Shot("s2_edit_long_formula.png");

    Press(VK_DELETE);
    EXPECT_EQ(Line(), formula) << "Delete at the end takes nothing";
    Press(VK_HOME);
    EXPECT_EQ(Cursor(), 0);
    Press(VK_BACK);
    EXPECT_EQ(Line(), formula) << "Backspace at the start takes nothing";

    // The factor 100 is overwritten with 010 (Ins), then 1 inserted again
    // after Ins goes back to inserting.
    const size_t at = formula.find("100");
    for (size_t i = 0; i < at; ++i) Press(VK_RIGHT);
    EXPECT_EQ(Cursor(), static_cast<int>(at));
    Press(VK_INSERT);
    Type("010");
    EXPECT_EQ(Line(), "@SUM(A1..A3)+@AVG(A1..A3)*010-@MAX(A1..A3)/4+@MIN(A1..A3)");
    Press(VK_INSERT);
    Type("1");
    EXPECT_EQ(Line(), "@SUM(A1..A3)+@AVG(A1..A3)*0101-@MAX(A1..A3)/4+@MIN(A1..A3)");

    // Ctrl+Left and Ctrl+Right move by words and stay inside the line.
    for (int i = 0; i < 60; ++i) Ctrl(VK_RIGHT);
    EXPECT_EQ(Cursor(), static_cast<int>(Line().size())) << "word moves end at the end";
    for (int i = 0; i < 60; ++i) Ctrl(VK_LEFT);
    EXPECT_EQ(Cursor(), 0) << "and at the start";
    Press(VK_RETURN);
    EXPECT_EQ(At("A4"), "F@SUM(A1..A3)+@AVG(A1..A3)*101-@MAX(A1..A3)/4+@MIN(A1..A3)=208.25");

    // Escape once empties the line, twice leaves the cell as it was.
    Press(VK_F2);
    Type("*2");
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
    EXPECT_FALSE(EditLineActive());
    EXPECT_EQ(At("A4"), "F@SUM(A1..A3)+@AVG(A1..A3)*101-@MAX(A1..A3)/4+@MIN(A1..A3)=208.25");
}

TEST_F(Editing2, ACellOfAnotherSheetIsEditedAndTheEditUndone) {
    InsertSheetsAfter(1);
    ASSERT_EQ(SheetCount(), 2);
    GoTo("B:B2");
    ASSERT_TRUE(Pointer("B:B2"));
    Entry("40");
    GoTo("A:A1");
    Entry("+B:B2*2");
    EXPECT_EQ(At("A:A1"), "F+B:B2*2=80");

    GoTo("B:B2");
    Press(VK_F2);
    Press(VK_HOME);
    Type("1");
    Press(VK_RETURN);
    EXPECT_EQ(At("B:B2"), "N140");
    EXPECT_EQ(At("A:A1"), "F+B:B2*2=280");
    Shot("s2_edit_other_sheet.png");

    Ctrl('Z');
    EXPECT_EQ(At("B:B2"), "N40") << "undo takes the edit back";
    EXPECT_EQ(At("A:A1"), "F+B:B2*2=80") << "and the formula that reads it follows";
    // Undo keeps one step: a second Ctrl+Z may bring the edit back or
    // leave it, but the formula that reads the cell always agrees with it.
    Ctrl('Z');
    const std::string b2 = At("B:B2");
    ASSERT_TRUE(b2 == "N40" || b2 == "N140") << b2;
    EXPECT_EQ(At("A:A1"), b2 == "N40" ? "F+B:B2*2=80" : "F+B:B2*2=280");
}

// While a formula is typed, Ctrl+PgUp points into the next sheet and the
// reference names that sheet: the formula reads the other sheet's cell, not
// its own.
TEST_F(Editing2, ACellPointedOnAnotherSheetIsWrittenWithItsSheet) {
    InsertSheetsAfter(1);
    Ctrl(VK_PRIOR);
    Entry("7");
    Ctrl(VK_NEXT);
    Type("+");
    Ctrl(VK_PRIOR);
    Press(VK_RETURN);
    EXPECT_EQ(At("A:A1"), "F+B:A1=7");
}

}  // namespace
