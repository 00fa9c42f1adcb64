#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/bytecode.h"
#include "core/app/hooks.h"
#include "model/cells/refnode.h"
#include "model/names/rangenames.h"
#include "model/names/sheetnames.h"
#include "model/structure/blockcells.h"
#include "model/structure/structure.h"
#include "model/structure/tests/structfixture.h"

namespace {

using structtest::StructFixture;

class StructureTest : public StructFixture {
protected:
    // Sheet A holds numbers in A1..A6 and one formula that moves with its
    // rows; sheet B holds formulas that look at sheet A from outside.
    void SetUp() override {
        StructFixture::SetUp();
        ASSERT_EQ(SheetNameSet(1, "Costs"), kErrOk);
        ASSERT_EQ(SheetTabColorSet(2, 5), kErrOk);
        const char* numbers[] = {"A1", "A2", "A3", "A4", "A5", "A6"};
        for (int i = 0; i < 6; ++i) Enter(numbers[i], std::to_string(i + 1).c_str());
        Enter("C3", "100");
        Enter("A10", "+A5");
        Enter("B:A1", "+A:A3");
        Enter("B:A2", "@SUM(A:A2..A:A5)");
        Enter("B:A3", "@SUM($A:$A$2..$A:$A$5)");
        Enter("B:A4", "+A:A6");
        Enter("B:A5", "+A:C3");
    }
};

struct Expect {
    const char* cell;
    const char* refs;
};

struct ChangeCase {
    const char* name;
    std::function<ErrCode()> change;
    std::vector<Expect> after;
    int costsAt = -2;   // where the sheet named Costs is afterwards (-1 gone, -2 not checked)
};

// Every reference follows its cell, stretches with its range, or becomes an
// error reference when its cell is gone; undo gives back the model exactly.
TEST_F(StructureTest, ReferencesFollowAndUndoRestoresTheModel) {
    const ChangeCase cases[] = {
        {"insert rows 3-4",
         [] { return RowsInsert(Range("A:A3..A:A4")); },
         {{"B:A1", "A:A5"}, {"B:A2", "A:A2..A:A7"}, {"B:A3", "A:$A$2..A:$A$7"}, {"B:A4", "A:A8"},
          {"B:A5", "A:C5"}, {"A12", "A:A7"}, {"A10", "-"}}},
        {"insert rows below every reference",
         [] { return RowsInsert(Range("A:A20..A:A22")); },
         {{"B:A1", "A:A3"}, {"B:A2", "A:A2..A:A5"}, {"A10", "A:A5"}}},
        {"insert rows at the top of a range",
         [] { return RowsInsert(Range("A:A2")); },
         {{"B:A2", "A:A3..A:A6"}, {"B:A4", "A:A7"}}},
        {"delete rows 3-4",
         [] { return RowsDelete(Range("A:A3..A:A4")); },
         {{"B:A1", "!A:A3"}, {"B:A2", "A:A2..A:A3"}, {"B:A3", "A:$A$2..A:$A$3"}, {"B:A4", "A:A4"},
          {"B:A5", "!A:C3"}, {"A8", "A:A3"}}},
        {"delete rows holding the start of a range",
         [] { return RowsDelete(Range("A:A1..A:A3")); },
         {{"B:A2", "A:A1..A:A2"}, {"B:A4", "A:A3"}}},
        {"delete every row of a range",
         [] { return RowsDelete(Range("A:A2..A:A5")); },
         {{"B:A2", "!range"}, {"B:A3", "!range"}, {"B:A4", "A:A2"}, {"A6", "!A:A5"}}},
        {"delete rows down to the last one",
         [] { return RowsDelete(Range("A:A4..A:A8192")); },
         {{"B:A1", "A:A3"}, {"B:A2", "A:A2..A:A3"}, {"B:A4", "!A:A6"}}},
        {"insert rows within column A only",
         [] { return RowsInsert(Range("A:A3"), true); },
         {{"B:A1", "A:A4"}, {"B:A2", "A:A2..A:A6"}, {"B:A5", "A:C3"}, {"A11", "A:A6"}}},
        {"insert a column",
         [] { return ColumnsInsert(Range("A:B1")); },
         {{"B:A1", "A:A3"}, {"B:A5", "A:D3"}, {"A10", "A:A5"}}},
        {"delete column A",
         [] { return ColumnsDelete(Range("A:A1")); },
         {{"B:A1", "!A:A3"}, {"B:A2", "!range"}, {"B:A5", "A:B3"}, {"A10", "-"}}},
        {"delete columns within rows 1-5",
         [] { return ColumnsDelete(Range("A:A1..A:A5"), true); },
         {{"B:A1", "!A:A3"}, {"B:A4", "A:A6"}, {"B:A5", "A:B3"}, {"A10", "!A:A5"}}},
        {"insert two sheets before B",
         [] { return SheetsInsert(1, 2, false); },
         {{"D:A1", "A:A3"}, {"D:A5", "A:C3"}, {"B:A1", "-"}},
         3},
        {"insert a sheet after A",
         [] { return SheetsInsert(0, 1, true); },
         {{"C:A2", "A:A2..A:A5"}, {"B:A2", "-"}},
         2},
        {"delete sheet A",
         [] { return SheetsDelete(0, 1); },
         {{"A:A1", "!A:A3"}, {"A:A2", "!range"}, {"A:A3", "!range"}, {"A:A5", "!A:C3"}},
         0},
        {"delete the named sheet",
         [] { return SheetsDelete(1, 1); },
         {{"A10", "A:A5"}, {"B:A1", "-"}},
         -1},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string before = Dump();
        BeginCommand();
        ASSERT_EQ(c.change(), kErrOk);
        for (const Expect& e : c.after) EXPECT_EQ(RefsAt(e.cell), e.refs) << e.cell;
        if (c.costsAt >= -1) {
            EXPECT_EQ(SheetFindByName("COSTS", -1), c.costsAt);
        }
        ASSERT_EQ(UndoCommand(), kErrOk);
        EXPECT_EQ(Dump(), before);
    }
}

TEST_F(StructureTest, ValuesFollowTheirCells) {
    BeginCommand();
    ASSERT_EQ(RowsInsert(Range("A:A1")), kErrOk);
    EXPECT_EQ(Num("B:A2"), 2 + 3 + 4 + 5);
    EXPECT_EQ(Num("A:A11"), 5);
    EXPECT_EQ(Num("A:A7"), 6);
    BeginCommand();
    ASSERT_EQ(RowsDelete(Range("A:A2..A:A4")), kErrOk);  // the old A1..A3
    EXPECT_EQ(RefsAt("B:A2"), "A:A2..A:A3");
    EXPECT_EQ(Num("B:A2"), 4 + 5);
    EXPECT_EQ(Num("A:A8"), 5);
    // A reference whose cell went keeps its address and evaluates to ERR.
    long double v = 0;
    EXPECT_EQ(RefsAt("B:A1"), "!A:A4");
    EXPECT_FALSE(CellNumberAt(At("B:A1"), &v));
}

// Nothing may be pushed past the sheet's edge; the refusal comes before
// anything moves, so the model stays as it was.
TEST_F(StructureTest, ChangesThatWouldPushDataPastTheEdgeAreRefused) {
    struct Case {
        const char* name;
        const char* cell;   // a cell at the edge that holds data
        std::function<ErrCode()> change;
        ErrCode result;
    } cases[] = {
        {"a column when IV holds data", "A:IV5", [] { return ColumnsInsert(Range("A:C1")); }, kErrStylePoolFull},
        {"a row when row 8192 holds data", "A:B8192", [] { return RowsInsert(Range("A:A100")); },
         kErrCombineTooManySheets},
        {"rows within columns whose edge holds data", "A:A8191",
         [] { return RowsInsert(Range("A:A3..A:A4"), true); }, kErrCombineTooManySheets},
        {"columns within rows whose edge holds data", "A:IU3",
         [] { return ColumnsInsert(Range("A:B1..A:C5"), true); }, kErrStylePoolFull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter(c.cell, "7");
        std::string before = Dump();
        BeginCommand();
        EXPECT_EQ(c.change(), c.result);
        EXPECT_EQ(Dump(), before);
        CellErase(At(c.cell));
    }
    // Data at the edge outside the moved strip does not stop it.
    Enter("A:IV9", "1");
    EXPECT_EQ(ColumnsInsert(Range("A:B1..A:C5"), true), kErrOk);
    EXPECT_EQ(RefsAt("B:A5"), "A:E3");
}

TEST_F(StructureTest, SheetLimitsAndProtectionAreChecked) {
    EXPECT_EQ(SheetsDelete(0, 3), kErrSheetLastOfFile);
    EXPECT_EQ(SheetsInsert(0, 256 - 2, false), kErrTooManySheets);
    EXPECT_EQ(SheetsInsert(0, 256 - 3, false), kErrOk);
    EXPECT_EQ(SheetLastInUse(), 255);
    EXPECT_EQ(SheetsInsert(0, 1, true), kErrTooManySheets);

    ModelReset();
    FileSheetsInsert(0, 2);
    Enter("B:A1", "5");
    ASSERT_EQ(SheetProtectSet(1, true), kErrOk);
    FileProtectionSet(0, true);
    EXPECT_EQ(RowsInsert(Range("B:A1")), kErrProtectedCell);
    EXPECT_EQ(SheetsDelete(1, 1), kErrProtectedCell);
    EXPECT_EQ(RowsInsert(Range("A:A1")), kErrOk);

    // Deleting every visible sheet would leave the file without one.
    StructViewHooks hooks;
    hooks.sheetHidden = [](int sheet) { return sheet == 2; };
    StructViewHooksSet(hooks);
    EXPECT_EQ(SheetsDelete(0, 2), kErrSheetLastVisible);
    EXPECT_EQ(SheetsDelete(0, 1), kErrOk);
}

uint16_t AnswerOne(EventHookCall*) { return 1; }

TEST_F(StructureTest, AListenerThatTakesTheCommandLeavesTheSheetsAlone) {
    std::string before = Dump();
    EventHookSet(AnswerOne);
    EventBitsOn(kEventSheetsInsert, kEventBitBefore);
    EventBitsOn(kEventRowsDelete, kEventBitBefore);
    EXPECT_EQ(SheetsInsert(0, 2, false), kErrOk);
    EXPECT_EQ(RowsDelete(Range("A:A1")), kErrOk);
    EXPECT_EQ(Dump(), before);
}

TEST_F(StructureTest, TheColumnLayoutIsToldWhenWholeColumnsMove) {
    static std::vector<std::string> told;
    told.clear();
    StructViewHooks hooks;
    hooks.columnsShift = [](int first, int last, int column, int count) {
        told.push_back("columns " + std::to_string(first) + "-" + std::to_string(last) + " at " +
                       std::to_string(column) + " by " + std::to_string(count));
    };
    StructViewHooksSet(hooks);
    BeginCommand();
    ASSERT_EQ(ColumnsDelete(Range("A:B1..A:C1")), kErrOk);
    ASSERT_EQ(ColumnsInsert(Range("A:B1..B:B1")), kErrOk);
    BeginCommand();
    EXPECT_EQ(ColumnsInsert(Range("A:B1..A:B5"), true), kErrOk);  // within rows: widths stay
    EXPECT_EQ(RowsInsert(Range("A:A1")), kErrOk);
    const std::vector<std::string> expected = {"columns 0-0 at 1 by -2", "columns 0-1 at 1 by 1"};
    EXPECT_EQ(told, expected);
}

}  // namespace

namespace {

class StructureNamesTest : public StructFixture {};

// What a name node stands for: its kind and, when defined, its range.
std::string NameShows(FarAddr name) {
    if (RefNodeKind(name) == kNodeUndefinedName) return "undefined";
    RangeRecord r;
    if (RefNodeToRange(name, &r)) return "?";
    return structtest::AddrText(r.start, 0) + ".." + structtest::AddrText(r.end, 0);
}

TEST_F(StructureNamesTest, NamedRangesFollowShrinkOrBecomeUndefined) {
    struct Case {
        const char* range;
        const char* afterDelete;   // column C deleted
        const char* afterInsert;   // two columns inserted before C
    } cases[] = {
        {"A:C1..A:C9", "undefined", "A:$E$1..A:$E$9"},
        {"A:B1..A:D9", "A:$B$1..A:$C$9", "A:$B$1..A:$F$9"},
        {"A:D1..A:D9", "A:$C$1..A:$C$9", "A:$F$1..A:$F$9"},
        {"A:A1..A:B9", "A:$A$1..A:$B$9", "A:$A$1..A:$B$9"},
    };
    std::vector<FarAddr> names;
    const char* texts[] = {"ONLY_C", "B_TO_D", "ONLY_D", "A_TO_B"};
    int i = 0;
    for (const auto& c : cases) {
        FarAddr name = 0;
        RangeRecord r = Range(c.range);
        ASSERT_EQ(RangeNameAssign(texts[i++], r.start, r.end, 0, &name), kErrOk) << c.range;
        names.push_back(name);
    }
    // A formula names the range too: its operand and the name move alike.
    Enter("B:A9", "@SUM(B_TO_D)");
    Enter("A:D5", "1");
    const std::string before = Dump();
    std::vector<std::string> shown;
    for (FarAddr n : names) shown.push_back(NameShows(n));

    BeginCommand();
    ASSERT_EQ(ColumnsDelete(Range("A:C1")), kErrOk);
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(NameShows(names[i]), cases[i].afterDelete) << cases[i].range;
    EXPECT_EQ(RefsAt("B:A9"), "A:B1..A:C9");
    ASSERT_EQ(UndoCommand(), kErrOk);
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(NameShows(names[i]), shown[i]) << cases[i].range;

    BeginCommand();
    ASSERT_EQ(ColumnsInsert(Range("A:C1..A:D1")), kErrOk);
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(NameShows(names[i]), cases[i].afterInsert) << cases[i].range;
    ASSERT_EQ(UndoCommand(), kErrOk);
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(NameShows(names[i]), shown[i]) << cases[i].range;
    EXPECT_EQ(Dump(), before);
}

// The sheets of all open files share one numbering: a change in the first
// file moves the second file's sheets, and references across files follow.
TEST_F(StructFixture, SheetChangesMoveTheSheetsOfLaterFiles) {
    FileId second = -1;
    ASSERT_EQ(FileListAppend(1, "", &second), kErrOk);   // sheet D
    Enter("B:A3", "6");
    // A formula of the second file that looks at the first file's sheet B.
    uint8_t code[6] = {kOpCell, 0, 0, 0, 0, kOpEnd};
    CodePutU32(code + 1, AddrWithRelFlags(AddrMake(0, 2, 1), 0));
    ASSERT_EQ(FormulaCellStore(AddrMake(0, 0, 3), code, sizeof code, 0), kErrOk);
    const std::string before = Dump();

    BeginCommand();
    ASSERT_EQ(SheetsInsert(1, 2, false), kErrOk);
    int first = -1, last = -1;
    ASSERT_TRUE(FileSheetRange(second, &first, &last));
    EXPECT_EQ(first, 5);
    EXPECT_EQ(structtest::Refs(AddrMake(0, 0, 5)), "D:$A$3");
    EXPECT_EQ(Num("D:A3"), 6);
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(Dump(), before);

    // After the first file's last sheet: the new sheet is still the first file's.
    BeginCommand();
    ASSERT_EQ(SheetsInsert(2, 1, true), kErrOk);
    ASSERT_TRUE(FileSheetRange(0, &first, &last));
    EXPECT_EQ(last, 3);
    ASSERT_TRUE(FileSheetRange(second, &first, &last));
    EXPECT_EQ(first, 4);
    EXPECT_EQ(structtest::Refs(AddrMake(0, 0, 4)), "B:$A$3");
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(Dump(), before);

    BeginCommand();
    ASSERT_EQ(SheetsDelete(1, 1), kErrOk);
    ASSERT_TRUE(FileSheetRange(second, &first, &last));
    EXPECT_EQ(first, 2);
    EXPECT_EQ(structtest::Refs(AddrMake(0, 0, 2)), "!B:$A$3");
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(Dump(), before);
}

}  // namespace

namespace {

class ReferenceToolsTest : public StructFixture {};

TEST_F(ReferenceToolsTest, RetargetedReferencesKeepTheirRelativePartsAndComeBackOnUndo) {
    Enter("A1", "4");
    Enter("B1", "9");
    Enter("C1", "+A1*2+$A$1");
    Enter("C2", "+A2");
    const std::string before = Dump();
    BeginCommand();
    ASSERT_EQ(CellRefRetarget(At("A1"), At("B1")), kErrOk);
    EXPECT_EQ(RefsAt("C1"), "A:B1 A:$B$1");
    EXPECT_EQ(RefsAt("C2"), "A:A2");
    EXPECT_EQ(Num("C1"), 27);
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(Dump(), before);
}

TEST_F(ReferenceToolsTest, AnEqualLabelIsNotStoredAgain) {
    Enter("A1", "'same");
    BeginCommand();
    void* head = UndoHead();
    ASSERT_EQ(CellLabelSetIfChanged(At("A1"), "same", '\''), kErrOk);
    EXPECT_EQ(UndoHead(), head);
    ASSERT_EQ(CellLabelSetIfChanged(At("A1"), "same", '^'), kErrOk);
    EXPECT_EQ(LabelPrefixAt(At("A1")), '^');
    ASSERT_EQ(CellLabelSetIfChanged(At("A1"), "other", 0), kErrOk);
    EXPECT_STREQ(TextCellAt(At("A1")), "other");
}

TEST_F(ReferenceToolsTest, RangesIntersectWhenTheyShareACell) {
    struct Case {
        const char* a;
        const char* b;
        bool meet;
    } cases[] = {
        {"A1..B2", "B2..C3", true}, {"A1..B2", "C1..D2", false}, {"A:A1..C:A1", "B:A1", true}, {"A1..A9", "A10", false},
    };
    for (const auto& c : cases) {
        FarAddr a = RefNodeForRange(Range(c.a), 0), b = RefNodeForRange(Range(c.b), 0);
        EXPECT_EQ(RangeIntersect(a, b), c.meet) << c.a << " " << c.b;
        RefNodeFree(a);
        RefNodeFree(b);
    }
}

}  // namespace

namespace {

class StretchTest : public StructFixture {};

// Ranges that end where a range ends grow with it; others stay.
TEST_F(StretchTest, RangesEndingOnTheLastRowStretch) {
    Enter("C1", "@SUM(A1..A5)");
    Enter("C2", "@SUM(A2..B5)");
    Enter("C3", "@SUM(A1..A4)");
    Enter("C4", "@SUM(B5..B9)");
    const std::string before = Dump();
    BeginCommand();
    ASSERT_EQ(StretchRanges(Range("A1..B5"), 3, true), kErrOk);
    EXPECT_EQ(RefsAt("C1"), "A:A1..A:A8");
    EXPECT_EQ(RefsAt("C2"), "A:A2..A:B8");
    EXPECT_EQ(RefsAt("C3"), "A:A1..A:A4");
    EXPECT_EQ(RefsAt("C4"), "A:B5..A:B9");   // its end lies elsewhere
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(Dump(), before);
}

}  // namespace

namespace {

class LiveInsertTest : public StructFixture {};

TEST_F(LiveInsertTest, TheCountGrowsAndShrinksTheNewRun) {
    Enter("B:A1", "5");
    Enter("A:A1", "+B:A1");
    ASSERT_EQ(SheetsInsertLiveBegin(0, true), kErrOk);   // after A
    ASSERT_EQ(SheetsInsertLiveCount(4), kErrOk);
    EXPECT_EQ(SheetLastInUse(), 6);
    EXPECT_EQ(RefsAt("A:A1"), "F:A1");
    ASSERT_EQ(SheetsInsertLiveCount(2), kErrOk);
    EXPECT_EQ(SheetLastInUse(), 4);
    EXPECT_EQ(RefsAt("A:A1"), "D:A1");
    EXPECT_EQ(SheetsInsertLiveFinish(), 1);
    ASSERT_EQ(SheetsInsertLiveBegin(1, false), kErrOk);
    ASSERT_EQ(SheetsInsertLiveCancel(), kErrOk);
    EXPECT_EQ(SheetLastInUse(), 4);
    EXPECT_EQ(SheetsInsertLiveFinish(), -1);
    EXPECT_EQ(Num("A:A1"), 5);
}

}  // namespace
