/*
 * Rebreaks labels in a column to the width of a range and compares the column before and after.
 * Words flow from cell to cell until a blank cell, a number or a line with the | prefix ends the
 * paragraph, and the cells below move to suit the new number of lines. Refusals, undo and the
 * insertion of a page break line are tested as well.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/analysis/justify.h"
#include "model/analysis/tests/analysis_fixture.h"

namespace analysis_test {
namespace {

class JustifyTest : public AnalysisTest {
protected:
    // Without a window every column is 9 characters wide.
    void SetUp() override {
        AnalysisTest::SetUp();
        // The expected texts depend on this width, so another width stops each test before its
        // body runs.
        ASSERT_EQ(JustifyColumnWidth(0, 0), 9);
    }
};

TEST_F(JustifyTest, ParagraphsAreRebrokenToTheWidth) {
    struct Case {
        const char* name;
        std::initializer_list<std::initializer_list<const char*>> cells;  // column A, B
        const char* range;
        const char* column;   // A1..A7 afterwards
    };
    // With 9 characters, "aaa bbb" takes 7 and "ccc" would make it 11, so the line breaks there.
    // "w1 w2 w3" takes 8 and fits, while "three four" would take 10 and stays on two lines.
    const Case cases[] = {
        {"three labels become two lines; the cells below move up",
         {{"'aaa"}, {"'bbb ccc"}, {"'dd"}, {""}, {"'after"}, {"7"}},
         "A1..A7",
         "'aaa bbb|'ccc dd||'after|7||"},
        {"a long line is split and the rest goes in front of the next label",
         {{"'one two three"}, {"'four"}, {""}},
         "A1..A5",
         "'one two|'three|'four||||"},
        {"a word wider than the range is not cut",
         {{"'abcdefghijklmn op"}, {"'x"}},
         "A1..A4",
         "'abcdefghijklmn op|'x|||||"},
        {"a number ends the paragraph",
         {{"'a"}, {"'b"}, {"5"}, {"'c"}, {"'d"}},
         "A1..A5",
         "'a b|5|'c|'d|||"},
        {"a | line ends it too",
         {{"'a"}, {"|skip"}, {"'c"}},
         "A1..A5",
         "'a||skip|'c||||"},
        {"a one-row range runs down as far as the paragraph does",
         {{"'w1"}, {"'w2"}, {"'w3"}, {"'w4"}, {"'w5"}},
         "A1",
         "'w1 w2 w3|'w4 w5|||||"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        int row = 0;
        for (auto& line : c.cells) {
            for (const char* t : line)
                if (*t) {
                    ASSERT_EQ(CellEnterTyped(AddrMake(0, row, 0), t), 0);
                }
            ++row;
        }
        ASSERT_EQ(JustifyRange(R(c.range)), 0);
        EXPECT_EQ(Column("A1", 7), c.column);
    }
}

TEST_F(JustifyTest, NoRoomAndProtection) {
    Fill("A1", {{"'one two three"}, {"7"}});
    // The label needs two lines, which would push the 7 from A2 to A3, outside the range.
    EXPECT_EQ(JustifyRange(R("A1..A2")), kErrJustifyNoRoom);
    Reset();
    Fill("A1", {{"'x"}});
    ASSERT_EQ(SheetProtectSet(0, true), 0);
    // The label is short enough to stay as it is, yet the protected sheet is refused all the same.
    EXPECT_EQ(JustifyRange(R("A1..A3")), kErrSheetProtected);
    ASSERT_EQ(SheetProtectSet(0, false), 0);
}

TEST_F(JustifyTest, UndoBringsTheLinesBack) {
    Fill("A1", {{"'aaa"}, {"'bbb ccc"}, {"'dd"}, {""}, {"'after"}});
    ASSERT_EQ(Command([] { return JustifyRange(R("A1..A6")); }), 0);
    EXPECT_EQ(Column("A1", 5), "'aaa bbb|'ccc dd||'after|");
    ASSERT_EQ(UndoCommand(), 0);
    // Undo must also move 'after from A4 back to A5, not just restore the three labels above it.
    EXPECT_EQ(Column("A1", 5), "'aaa|'bbb ccc|'dd||'after");
}

TEST_F(JustifyTest, PageBreakLineIsInsertedAtThePointer) {
    Fill("B1", {{"'first"}, {"'second"}});
    CellAddr next = 0;
    ASSERT_EQ(PageBreakInsert(CellAt("B2"), false, &next), 0);
    // The second bar of the pair is the prefix of the label in B2, the first only joins the cells.
    // 'second has moved down to B3, the cell that next reports.
    EXPECT_EQ(Column("B1", 3), "'first||::|'second");
    EXPECT_EQ(next, CellAt("B3"));
}

}  // namespace
}  // namespace analysis_test
