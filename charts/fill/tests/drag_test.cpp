// The selection's corner handle dragged over new cells: each line of the
// block goes on into them, down, right, up or left; dragged back, the
// cells given up are erased. Sheets inserted beside a sheet whose name is
// a sequence are named as its continuation.
#include "charts/fill/tests/fill_fixture.h"

#include "model/structure/structure.h"

namespace fill_test {
namespace {

TEST_F(FillTest, EachLineOfADraggedBlockGoesOnInTheDirectionOfTheDrag) {
    const struct {
        const char* what;
        std::vector<std::pair<const char*, const char*>> typed;
        const char* source;
        const char* corner;
        const char* shown;      // a range in fill order
        const char* expected;
    } cases[] = {
        {"one number down", {{"A1", "1"}}, "A1", "A4", "A1..A4", "1|2|3|4"},
        {"a step down", {{"A1", "2"}, {"A2", "4"}}, "A1..A2", "A5", "A1..A5", "2|4|6|8|10"},
        {"months right, each row", {{"A1", "Jan"}, {"B1", "Feb"}, {"A2", "Q1"}, {"B2", "Q2"}}, "A1..B2", "E2",
         "C1..E2", "'Mar|'Q3|'Apr|'Q4|'Mai|'Q1"},
        {"months up", {{"A3", "Mar"}, {"A4", "Apr"}}, "A3..A4", "A1", "A1..A4", "'Jan|'Feb|'Mar|'Apr"},
        {"text numbers left", {{"C1", "Item 3"}}, "C1", "A1", "A1..C1", "'Item 1|'Item 2|'Item 3"},
        {"numbers up past 0", {{"A3", "1"}}, "A3", "A1", "A1..A3", "-1|0|1"},
        {"a line that breaks its pattern is repeated", {{"A1", "1"}, {"A2", "2"}, {"A3", "4"}}, "A1..A3", "A7",
         "A1..A7", "1|2|4|1|2|4|1"},
        {"a plain label is repeated", {{"A1", "Hei"}}, "A1", "C1", "A1..C1", "'Hei|'Hei|'Hei"},
        {"quarters past 4 count on", {{"A1", "Q3"}, {"A2", "Q5"}}, "A1..A2", "A4", "A1..A4", "'Q3|'Q5|'Q7|'Q9"},
        // Down and right: the columns first, then the rows (here a number
        // and a month, no sequence, so repeated).
        {"down and right", {{"A1", "1"}, {"B1", "Jan"}}, "A1..B1", "C3",
         "A1..C3", "1|2|3|'Jan|'Feb|'Mar|1|2|3"},
        {"right and back in", {{"A1", "1"}, {"A2", "2"}, {"B1", "x"}, {"B2", "y"}}, "A1..B2", "C1",
         "A1..C2", "1||'x||1|"},
        {"dragged back", {{"A1", "1"}, {"A2", "2"}, {"A3", "3"}, {"B1", "x"}, {"B3", "y"}}, "A1..B3", "A2",
         "A1..B3", "1|2||||"},
    };
    for (const auto& c : cases) {
        ModelReset();
        FileSheetsInsert(0, 3);
        for (const auto& [cell, text] : c.typed) Enter(cell, text);
        EXPECT_EQ(FillDragExtend(R(c.source), CellAt(c.corner)), kErrOk) << c.what;
        EXPECT_EQ(Cells(c.shown), c.expected) << c.what;
    }
}

TEST_F(FillTest, MonthEndsDraggedRightGoOnByMonthsAndStopAt2099) {
    Date("A1", 2020, 1, 31);
    Date("B1", 2020, 2, 29);
    Date("A2", 2099, 10, 31);
    Date("B2", 2099, 11, 30);
    ASSERT_EQ(FillDragExtend(R("A1..B2"), CellAt("E2")), kErrOk);
    EXPECT_EQ(Cells("C1..E1"), "31.3.2020|30.4.2020|31.5.2020");
    EXPECT_EQ(Cells("C2..E2"), "31.12.2099||") << "the calendar ends with 2099";
}

TEST_F(FillTest, ADragOverProtectedCellsChangesNothing) {
    Enter("A1", "Jan");
    ASSERT_EQ(SheetProtectSet(0, true), kErrOk);
    EXPECT_EQ(FillDragExtend(R("A1"), CellAt("A3")), kErrProtectedCell);
    EXPECT_EQ(Cells("A1..A3"), "'Jan||");
}

TEST_F(FillTest, OneUndoTakesADragBack) {
    Enter("A1", "Jan");
    ASSERT_EQ(Command([] { return FillDragExtend(R("A1"), CellAt("A3")); }), kErrOk);
    EXPECT_EQ(Cells("A1..A3"), "'Jan|'Feb|'Mar");
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(Cells("A1..A3"), "'Jan||");
}

// The names of the sheets of the file, from the second on, with "-" for
// one without a name.
std::string NamesFrom(int first, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) {
        const char* name = SheetNameGet(first + i);
        s += (i ? "|" : "") + (name && *name ? U(name) : std::string("-"));
    }
    return s;
}

TEST_F(FillTest, InsertedSheetsContinueTheNameOfTheSheetBesideThem) {
    StructSheetNameHooksSet(StructSheetNameHooks{FillSheetNames});
    // Names move with their sheets, as the program's file list has them.
    FileListSetSheetShiftHook(SheetExtrasShift);
    const struct {
        const char* name;
        bool after;
        const char* expected;   // sheets B..E after the insertion
    } cases[] = {
        {"Kv 4", true, "Kv 4|Kv 1|Kv 2|Kv 3"},
        {"Kv 2", false, "Kv 3|Kv 4|Kv 1|Kv 2"},
        {"Jan", true, "Jan|Feb|Mar|Apr"},
        {"Mar", false, "Des|Jan|Feb|Mar"},
        {"Avdeling 9", true, "Avdeling 9|Avdeling 10|Avdeling 11|Avdeling 12"},
        // Cut to what a sheet name holds (the å takes two of its fifteen).
        {"Regnskapsår 98", true, "Regnskapsår 98|Regnskapsår 99|Regnskapsår 10|Regnskapsår 10"},
        {"Avdeling 1", false, "-|-|Avdeling 0|Avdeling 1"},
        {"Budsjett", true, "Budsjett|-|-|-"},
    };
    for (const auto& c : cases) {
        ModelReset();
        SheetNamesReset();
        FileSheetsInsert(0, 1);   // sheets A and B
        ASSERT_EQ(SheetNameSet(1, T(c.name).c_str()), kErrOk) << c.name;
        ASSERT_EQ(SheetsInsert(1, 3, c.after), kErrOk) << c.name;
        EXPECT_EQ(NamesFrom(1, 4), c.expected) << c.name;
    }
    StructSheetNameHooksSet(StructSheetNameHooks{});
    FileListSetSheetShiftHook(nullptr);
}

}  // namespace
}  // namespace fill_test
