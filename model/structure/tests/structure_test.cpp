/*
 * Checks inserts, deletes and moves of rows, columns and sheets on a small live model, by reading
 * back reference texts, values, attribute words and the sheet ranges of files. The undo tests
 * share one path: take a Dump, open a command, make the change, compare, undo, and compare a
 * second Dump with the first. BeginCommand has to come after the set-up entries and before the
 * change, because it drops the log so far and UndoCommand then takes back just the change. Tables
 * of cases run on one model, so each case must leave it as it found it. Hook tests install
 * callbacks that record or answer, and the fixture's TearDown clears the view and link hooks.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/bytecode.h"
#include "core/app/hooks.h"
#include "core/files/filename.h"
#include "core/files/links.h"
#include "model/cells/refnode.h"
#include "model/names/rangenames.h"
#include "model/names/sheetnames.h"
#include "model/structure/blockcells.h"
#include "model/structure/copymove.h"
#include "model/structure/structure.h"
#include "model/structure/tests/structfixture.h"

namespace {

using structtest::StructFixture;

// Model for the tests that need data to move. References come in pairs on purpose: B:A2 and B:A3
// name the same range, once relative and once with "$", so a change that loses or flips the flags
// shows up in the reference text.
class StructureTest : public StructFixture {
protected:
    // Sheet A holds numbers in A1..A6 and one formula that moves with its
    // rows; sheet B holds formulas that look at sheet A from outside.
    void SetUp() override {
        // The base must run first: it creates sheets A, B and C, which the name, the tab colour
        // and the entries below need.
        StructFixture::SetUp();
        // Sheet numbers count from 0, so 1 is sheet B and 2 is sheet C. The dump prints names and
        // colours, so an undo that moves the sheets back without them fails the comparison.
        ASSERT_EQ(SheetNameSet(1, "Costs"), kErrOk);
        ASSERT_EQ(SheetTabColorSet(2, 5), kErrOk);
        const char* numbers[] = {"A1", "A2", "A3", "A4", "A5", "A6"};
        // Each number equals its row, so a sum tells which cells it covered: A2..A5 gives 14, and
        // a range shifted by one row gives another total.
        for (int i = 0; i < 6; ++i) Enter(numbers[i], std::to_string(i + 1).c_str());
        Enter("C3", "100");
        // This formula sits below the rows most cases change, so both its own address and its
        // operand move: after two rows are inserted at row 3 it is in A12 and reads A7.
        Enter("A10", "+A5");
        Enter("B:A1", "+A:A3");
        Enter("B:A2", "@SUM(A:A2..A:A5)");
        Enter("B:A3", "@SUM($A:$A$2..$A:$A$5)");
        Enter("B:A4", "+A:A6");
        Enter("B:A5", "+A:C3");
    }
};

// One cell to look at after the change and the text Refs must give for it: "!" marks a reference
// whose cell is gone, "!range" a dead range, and "-" a cell without a formula.
struct Expect {
    const char* cell;
    const char* refs;
};

// The change is held as a callable so that it runs after the dump is taken and the command opened,
// not while the table is built.
struct ChangeCase {
    const char* name;
    std::function<ErrCode()> change;
    std::vector<Expect> after;
    int costsAt = -2;   // where the sheet named Costs is afterwards (-1 gone, -2 not checked)
};

// Every reference follows its cell, stretches with its range, or becomes an
// error reference when its cell is gone; undo gives back the model exactly.
TEST_F(StructureTest, ReferencesFollowAndUndoRestoresTheModel) {
    // Cells are named by where they are after the change. Deleting rows 3-4 moves A5 to A3 and A6
    // to A4, so A2..A5 shrinks to A2..A3, the formula of A10 is looked up in A8, and +A3 becomes
    // "!A:A3", which keeps the address it had before the delete.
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
    // The cases build on one model. The ASSERTs end the test at the first failed change or undo,
    // since later cases would start from the wrong state.
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Dump recalculates first, so the two texts differ only by what the change and its undo
        // left behind, not by values still waiting for a recalculation.
        std::string before = Dump();
        BeginCommand();
        ASSERT_EQ(c.change(), kErrOk);
        for (const Expect& e : c.after) EXPECT_EQ(RefsAt(e.cell), e.refs) << e.cell;
        // -1 is an expectation of its own, that the name is no longer found, so the test is for -1
        // and above; only the default -2 skips the lookup.
        if (c.costsAt >= -1) {
            // The name was stored as "Costs" and is looked up in capitals, so this also needs a
            // search that ignores case.
            EXPECT_EQ(SheetFindByName("COSTS", -1), c.costsAt);
        }
        ASSERT_EQ(UndoCommand(), kErrOk);
        EXPECT_EQ(Dump(), before);
    }
}

// Rows inserted at the last rows push nothing anywhere: a range down to
// the last row keeps ending there, a reference into them dies.
TEST_F(StructureTest, RowsInsertedAtTheEdgeCutRangesBackToIt) {
    // The range ends on the last row, 8192, and the single reference lies one row above it.
    // Neither cell holds data, so there is nothing at the edge for the insert to be refused over.
    Enter("B:B1", "@SUM(A:A6..A:A8192)");
    Enter("B:B2", "+A:A8191");
    const std::string before = Dump();
    BeginCommand();
    // Three rows go in at 8190. A8191 would become row 8194, past the end, so its reference dies
    // with its old address, while the range end is held at 8192.
    ASSERT_EQ(RowsInsert(Range("A:A8190..A:A8192")), kErrOk);
    EXPECT_EQ(RefsAt("B:B1"), "A:A6..A:A8192");
    EXPECT_EQ(RefsAt("B:B2"), "!A:A8191");
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(Dump(), before);
}

// Follows values through two changes in a row with no undo between them, so the second starts from
// the addresses the first one left.
TEST_F(StructureTest, ValuesFollowTheirCells) {
    BeginCommand();
    ASSERT_EQ(RowsInsert(Range("A:A1")), kErrOk);
    // The new row 1 pushes the numbers to A2..A7, so the sum now covers A3..A6, still 2, 3, 4 and
    // 5. The formula of A10 is in A11 and still shows 5.
    EXPECT_EQ(Num("B:A2"), 2 + 3 + 4 + 5);
    EXPECT_EQ(Num("A:A11"), 5);
    EXPECT_EQ(Num("A:A7"), 6);
    BeginCommand();
    ASSERT_EQ(RowsDelete(Range("A:A2..A:A4")), kErrOk);  // the old A1..A3
    EXPECT_EQ(RefsAt("B:A2"), "A:A2..A:A3");
    // Rows 2-4 held 1, 2 and 3. What is left is 4, 5 and 6 in A2..A4, and the sum has shrunk to
    // A2..A3, which is 9.
    EXPECT_EQ(Num("B:A2"), 4 + 5);
    EXPECT_EQ(Num("A:A8"), 5);
    // A reference whose cell went keeps its address and evaluates to ERR.
    long double v = 0;
    // B:A1 read A3 at first and A4 after the insert, so A4 is the address the dead reference
    // keeps. The Num calls above have already recalculated, so CellNumberAt sees the final state.
    EXPECT_EQ(RefsAt("B:A1"), "!A:A4");
    EXPECT_FALSE(CellNumberAt(At("B:A1"), &v));
}

// Nothing may be pushed past the sheet's edge; the refusal comes before
// anything moves, so the model stays as it was.
TEST_F(StructureTest, ChangesThatWouldPushDataPastTheEdgeAreRefused) {
    // Each cell lies within the inserted count of the edge. In the last two cases two rows or
    // columns go in: A8191 would land on row 8193 and IU, column 255, on column 257, while the
    // sheet ends at 8192 and 256.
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
        // The dump is compared without an undo, since a refused change must not have altered
        // anything by itself.
        EXPECT_EQ(Dump(), before);
        // The edge cell is emptied so that the next case is refused for its own data alone. A 7
        // left in IV5 would be enough to refuse the last case, which shifts rows 1-5.
        CellErase(At(c.cell));
    }
    // Data at the edge outside the moved strip does not stop it.
    Enter("A:IV9", "1");
    // Only rows 1-5 shift, so the data in row 9 is not in the way. Two columns go in at B, and C3
    // becomes E3.
    EXPECT_EQ(ColumnsInsert(Range("A:B1..A:C5"), true), kErrOk);
    EXPECT_EQ(RefsAt("B:A5"), "A:E3");
}

TEST_F(StructureTest, SheetLimitsAndProtectionAreChecked) {
    // The file has exactly three sheets, so this would delete all of them.
    EXPECT_EQ(SheetsDelete(0, 3), kErrSheetLastOfFile);
    // Three sheets and 254 more make 257, one over the limit of 256. The next call adds 253 and
    // fills it exactly, so the last sheet number is 255 and even one more is refused.
    EXPECT_EQ(SheetsInsert(0, 256 - 2, false), kErrTooManySheets);
    EXPECT_EQ(SheetsInsert(0, 256 - 3, false), kErrOk);
    EXPECT_EQ(SheetLastInUse(), 255);
    EXPECT_EQ(SheetsInsert(0, 1, true), kErrTooManySheets);

    // All 256 sheets are taken now, so the protection checks begin again with a new model of three
    // sheets.
    ModelReset();
    FileSheetsInsert(0, 2);
    Enter("B:A1", "5");
    // Both settings are made here: the file's protection is on and sheet B is marked. Sheet A is
    // not marked, and the row insert there still succeeds.
    ASSERT_EQ(SheetProtectSet(1, true), kErrOk);
    FileProtectionSet(0, true);
    EXPECT_EQ(RowsInsert(Range("B:A1")), kErrProtectedCell);
    EXPECT_EQ(SheetsDelete(1, 1), kErrProtectedCell);
    EXPECT_EQ(RowsInsert(Range("A:A1")), kErrOk);

    // Deleting every visible sheet would leave the file without one.
    StructViewHooks hooks;
    // Sheet C counts as hidden, so deleting A and B would leave nothing visible, while deleting A
    // alone leaves B.
    hooks.sheetHidden = [](int sheet) { return sheet == 2; };
    StructViewHooksSet(hooks);
    // B is still protected here, so the expected code also fixes which answer wins when both
    // reasons apply.
    EXPECT_EQ(SheetsDelete(0, 2), kErrSheetLastVisible);
    EXPECT_EQ(SheetsDelete(0, 1), kErrOk);
}

// Within a range only the strip's cells move, and their formats with them;
// the cells the change empties get the initial format.
TEST_F(StructureTest, FormatsInsideTheStripMoveWithTheirCells) {
    // Read from a cell that no case touches, so the test does not depend on what the initial word
    // is.
    const AttrWord initial = CellAttrRawGet(At("A:Z100"));
    // Three different words, so that a format that lands in the wrong cell can be told from the
    // right one.
    const AttrWord b = 0x12, c = 0x13, outside = 0x14;
    struct Case {
        const char* name;
        std::function<ErrCode()> change;
        std::vector<std::pair<const char*, AttrWord>> words;
    } cases[] = {
        {"rows inserted in B..C", [] { return RowsInsert(Range("A:B2..A:C2"), true); },
         {{"A:B4", b}, {"A:C4", c}, {"A:B3", initial}, {"A:B2", initial}, {"A:A3", outside}}},
        {"a row deleted in B..C", [] { return RowsDelete(Range("A:B2..A:C2"), true); },
         {{"A:B2", b}, {"A:C2", c}, {"A:B3", initial}, {"A:A3", outside}}},
        {"a column inserted in row 3", [] { return ColumnsInsert(Range("A:B3"), true); },
         {{"A:C3", b}, {"A:D3", c}, {"A:B3", initial}, {"A:A3", outside}, {"A:B4", initial}}},
        {"a column deleted in row 3", [] { return ColumnsDelete(Range("A:A3"), true); },
         {{"A:A3", b}, {"A:B3", c}, {"A:C3", initial}}},
    };
    // All three formats lie in row 3. With one row inserted at row 2 of B..C, b goes from B3 to B4
    // while A3, beside the strip, keeps its word. In the last case A3 itself is deleted, so b
    // moves into it.
    ASSERT_EQ(CellAttrSet(At("A:B3"), b), kErrOk);
    ASSERT_EQ(CellAttrSet(At("A:C3"), c), kErrOk);
    ASSERT_EQ(CellAttrSet(At("A:A3"), outside), kErrOk);
    const std::string before = Dump();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        BeginCommand();
        ASSERT_EQ(k.change(), kErrOk);
        for (const auto& w : k.words) EXPECT_EQ(CellAttrRawGet(At(w.first)), w.second) << w.first;
        ASSERT_EQ(UndoCommand(), kErrOk);
        EXPECT_EQ(Dump(), before);
    }
}

// A link of another program onto A:B2..A:C4, as the data-exchange layer
// answers for its link records.
int CutsLinkOnB2C4(const RangeRecord* range, int) {
    // Works on a copy, because the caller's range is const and normalizing puts the corners in
    // order; the comparisons below need start at or before end.
    RangeRecord r = *range;
    RangeRecordNormalize(&r);
    // Columns, rows and sheets count from 0: (1, 1, 0) is A:B2 and (2, 3, 0) is A:C4.
    const CellAddr ls = AddrMake(1, 1, 0), le = AddrMake(2, 3, 0);
    auto in = [](uint32_t v, uint32_t lo, uint32_t hi) { return v >= lo && v <= hi; };
    // True when the range shares a cell with the link. The case that deletes row 3 names only
    // A:A3, which is column 0 and misses B..C, so it is refused only if the caller passes the
    // whole row.
    bool meets = AddrSheet(r.start) == 0 && AddrColumn(r.start) <= AddrColumn(le) && AddrColumn(r.end) >= AddrColumn(ls) &&
                 AddrRow(r.start) <= AddrRow(le) && AddrRow(r.end) >= AddrRow(ls);
    // True when the link's two corners both lie within the range, so that the link goes or moves
    // as a whole.
    bool inside = in(AddrColumn(ls), AddrColumn(r.start), AddrColumn(r.end)) &&
                  in(AddrColumn(le), AddrColumn(r.start), AddrColumn(r.end)) &&
                  in(AddrRow(ls), AddrRow(r.start), AddrRow(r.end)) && in(AddrRow(le), AddrRow(r.start), AddrRow(r.end));
    // A cut is an overlap that does not cover the link: A:B2..A:B3 meets it but leaves out column
    // C, while A:A1..A:D5 covers it and may move.
    return meets && !inside;
}

TEST_F(StructureTest, AChangeThatWouldCutALinkedRangeIsRefused) {
    StructLinkHooks hooks;
    hooks.cutCheck = CutsLinkOnB2C4;
    StructLinkHooksSet(hooks);
    struct Case {
        const char* name;
        std::function<ErrCode()> change;
        ErrCode result;
    } cases[] = {
        {"deleting a row through it", [] { return RowsDelete(Range("A:A3")); }, kErrLinkRangeCut},
        {"inserting a column inside it", [] { return ColumnsInsert(Range("A:C1")); }, kErrLinkRangeCut},
        {"moving part of it away", [] { return RangeMove(Range("A:B2..A:B3"), Range("A:F1")); }, kErrLinkRangeCut},
        {"moving cells onto part of it", [] { return RangeMove(Range("A:F1..A:F2"), Range("A:C4")); },
         kErrLinkRangeCut},
        {"deleting rows below it", [] { return RowsDelete(Range("A:A9")); }, kErrOk},
        {"moving all of it", [] { return RangeMove(Range("A:A1..A:D5"), Range("A:F1")); }, kErrOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = Dump();
        BeginCommand();
        EXPECT_EQ(c.change(), c.result);
        // Only an accepted change has something to take back; a refused one must match the dump as
        // it is.
        if (!c.result) {
            ASSERT_EQ(UndoCommand(), kErrOk);
        }
        EXPECT_EQ(Dump(), before);
    }
    // The links are told of sheets that go.
    static std::string told;
    // The hook gets the first and last sheet, not a count: deleting 2 sheets from sheet 1 reports
    // 1..2. The string is static so that a lambda without captures can write to it.
    hooks.sheetsDeleted = [](int first, int last) { told = std::to_string(first) + ".." + std::to_string(last); };
    StructLinkHooksSet(hooks);
    ASSERT_EQ(SheetsDelete(1, 2), kErrOk);
    EXPECT_EQ(told, "1..2");
}

// A nonzero answer tells the caller that the listener has dealt with the command itself.
uint16_t AnswerOne(EventHookCall*) { return 1; }

// The calls still return kErrOk: a command taken over by a listener is no error, and only the
// unchanged dump shows that nothing was done.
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
    // The static list outlives the test body, so it is emptied in case the test runs more than
    // once in one process.
    told.clear();
    StructViewHooks hooks;
    // The first two numbers are sheets, then come the column counted from 0 and a signed count.
    // Deleting B..C on sheet A gives "0-0 at 1 by -2"; inserting one column on sheets A and B
    // gives "0-1 at 1 by 1".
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
    // Neither this nor the insert within rows 1-5 may add a line, so the expected list holds two
    // entries for four changes.
    EXPECT_EQ(RowsInsert(Range("A:A1")), kErrOk);
    const std::vector<std::string> expected = {"columns 0-0 at 1 by -2", "columns 0-1 at 1 by 1"};
    EXPECT_EQ(told, expected);
}

}  // namespace

namespace {

// Starts from three empty sheets, so the only names and formulas are those a test makes.
class StructureNamesTest : public StructFixture {};

// What a name node stands for: its kind and, when defined, its range.
std::string NameShows(FarAddr name) {
    // The kind is asked first, because an undefined name has no range to read. The flags passed
    // below are 0, so each column and row is written with "$".
    if (RefNodeKind(name) == kNodeUndefinedName) return "undefined";
    RangeRecord r;
    if (RefNodeToRange(name, &r)) return "?";
    return structtest::AddrText(r.start, 0) + ".." + structtest::AddrText(r.end, 0);
}

// Deleting column C moves D to C, so B..D becomes B..C and D alone becomes C. Inserting two
// columns before C moves C to E and stretches B..D to B..F; A..B ends just before the change and
// stays.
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
    // The texts before the change are kept per name. After the undo the same node addresses are
    // read again, so the undo must bring each name back in its own node.
    for (FarAddr n : names) shown.push_back(NameShows(n));

    BeginCommand();
    ASSERT_EQ(ColumnsDelete(Range("A:C1")), kErrOk);
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(NameShows(names[i]), cases[i].afterDelete) << cases[i].range;
    // The operand shows no "$" although the name does, so the formula keeps flags of its own for
    // the same range.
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

// A range through several sheets that loses the rows (columns) of one
// corner on that corner's sheet only keeps what is left of it: the corner
// steps one sheet toward the other when the two corners share the row
// (column) or the change begins at the sheet's edge; otherwise it is cut
// back to the change as on one sheet.
TEST_F(StructureNamesTest, ARangeThroughSheetsLosesOnlyTheSheetOfItsDeletedCorner) {
    // Both corners are in column C but in rows 1 and 5. Deleting column C on sheet C therefore
    // moves the end back to B:C5, while deleting rows 2-5 there, away from the edge and with the
    // rows unlike, cuts the end to C:C1.
    struct Case {
        const char* name;
        std::function<ErrCode()> change;
        const char* relative;   // @SUM of the range typed relative
        const char* absolute;   // the same range typed absolute
        const char* named;      // a name on the range
    } cases[] = {
        {"column C of the start's sheet", [] { return ColumnsDelete(Range("A:C1")); }, "B:C1..C:C5",
         "B:$C$1..C:$C$5", "B:$C$1..C:$C$5"},
        {"column C of the end's sheet", [] { return ColumnsDelete(Range("C:C1")); }, "A:C1..B:C5",
         "A:$C$1..B:$C$5", "A:$C$1..B:$C$5"},
        {"row 1 of the start's sheet", [] { return RowsDelete(Range("A:A1")); }, "B:C1..C:C5", "B:$C$1..C:$C$5",
         "B:$C$1..C:$C$5"},
        {"rows 1-3 of the start's sheet within column C", [] { return RowsDelete(Range("A:C1..A:C3"), true); },
         "B:C1..C:C5", "B:$C$1..C:$C$5", "B:$C$1..C:$C$5"},
        {"rows 2-5 of the end's sheet", [] { return RowsDelete(Range("C:A2..C:A5")); }, "A:C1..C:C1",
         "A:$C$1..C:$C$1", "A:$C$1..C:$C$1"},
        {"rows within column C of the end's sheet", [] { return RowsDelete(Range("C:C5..C:C9"), true); },
         "A:C1..C:C4", "A:$C$1..C:$C$4", "A:$C$1..C:$C$4"},
        {"columns A-C of the end's sheet", [] { return ColumnsDelete(Range("C:A1..C:C1")); }, "A:C1..B:C5",
         "A:$C$1..B:$C$5", "A:$C$1..B:$C$5"},
    };
    // The formulas sit on sheet B and the cases change only A or C, so they can be read at the
    // same address each time.
    Enter("B:A20", "@SUM(A:C1..C:C5)");
    Enter("B:A21", "@SUM($A:$C$1..$C:$C$5)");
    FarAddr name = 0;
    ASSERT_EQ(RangeNameAssign("THROUGH", At("A:C1"), At("C:C5"), 0, &name), kErrOk);
    // One number on each sheet, inside the range, gives the undo a cell to restore when a case
    // deletes it.
    for (int s = 0; s < 3; ++s) Enter(s == 0 ? "A:C3" : s == 1 ? "B:C3" : "C:C3", "1");
    const std::string before = Dump();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BeginCommand();
        ASSERT_EQ(c.change(), kErrOk);
        EXPECT_EQ(RefsAt("B:A20"), c.relative);
        EXPECT_EQ(RefsAt("B:A21"), c.absolute);
        EXPECT_EQ(NameShows(name), c.named);
        ASSERT_EQ(UndoCommand(), kErrOk);
        EXPECT_EQ(Dump(), before);
        EXPECT_EQ(NameShows(name), "A:$C$1..C:$C$5");
    }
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
    // Two sheets go in before sheet 1, so B becomes D and the second file moves from sheet 3 to 5,
    // taking its formula along.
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
    // Inserting after sheet 2 puts the new sheet at 3. The first file then ends at 3 and the
    // second begins at 4, and the reference to B, before the change, stays.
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
    // The dead reference keeps sheet B in its address, although another sheet has that number now.
    EXPECT_EQ(structtest::Refs(AddrMake(0, 0, 2)), "!B:$A$3");
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(Dump(), before);
}

// A file read from disk reaches an open file through its link: the range
// keeps the linked file's own sheet numbers and follows that file's
// changes all the same.
TEST_F(StructFixture, RangesThroughALinkFollowTheLinkedFile) {
    FileId second = -1;
    ASSERT_EQ(FileListAppend(1, "", &second), kErrOk);   // sheet D
    FileSpec spec;
    ASSERT_EQ(FileSpecFromText(&spec, "C:\\FIRST.CW4"), 0);
    FileId link = 0;
    ASSERT_EQ(LinkFindOrAdd(&link, &spec), 0);
    // Ties the link to the open first file, so that a range held through it can follow that file's
    // changes.
    ASSERT_EQ(LinkSetOpen(LinkIndexOf(link), 0, 0, false), 0);
    // Sheets A and B of the first file, counted from its first sheet.
    FarAddr node = RefNodeForRange(RangeMake(AddrMake(0, 1, 0), AddrMake(0, 4, 1)), link);
    // A node address of 0 means that no node was made, and it must not be stored in the formula.
    ASSERT_NE(node, 0u);
    uint8_t code[6] = {kOpRange, 0, 0, 0, 0, kOpEnd};
    // For a range the operand is the address of the node, not of a cell; the range and its link
    // are found through it.
    CodePutU32(code + 1, node);
    ASSERT_EQ(FormulaCellStore(AddrMake(0, 0, 3), code, sizeof code, 0), kErrOk);
    // The range is A:A2..B:A5. A row inserted on sheet A moves only the start, to A3. Deleting
    // sheet A or its column A takes the start's cell away, so the start steps to the sheet that
    // was B.
    struct Case {
        const char* name;
        std::function<ErrCode()> change;
        const char* cell;   // where the formula is afterwards
        const char* refs;
    } cases[] = {
        {"a row inserted on the start's sheet", [] { return RowsInsert(Range("A:A1")); }, "D:A1", "A:A3..B:A5"},
        {"a sheet inserted before the file", [] { return SheetsInsert(0, 1, false); }, "E:A1", "B:A2..C:A5"},
        {"the start's sheet deleted", [] { return SheetsDelete(0, 1); }, "C:A1", "A:A2..A:A5"},
        {"the start's column deleted", [] { return ColumnsDelete(Range("A:A1")); }, "D:A1", "B:A2..B:A5"},
        {"a row inserted in the file that holds the link", [] { return RowsInsert(Range("D:A1")); }, "D:A2",
         "A:A2..B:A5"},
    };
    const std::string before = Dump();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BeginCommand();
        ASSERT_EQ(c.change(), kErrOk);
        EXPECT_EQ(RefsAt(c.cell), c.refs);
        ASSERT_EQ(UndoCommand(), kErrOk);
        EXPECT_EQ(Dump(), before);
    }
    // Drops the link so that it does not carry over into later tests.
    LinkTableReset();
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
    // Only references to exactly A1 are turned to B1, and each keeps its own "$" parts. C1 goes
    // from 4*2+4, which is 12, to 9*2+9, which is 27, while C2 still reads A2.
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
    // An unchanged head shows that nothing was recorded, so an equal label costs no undo entry.
    // Text and prefix must both match: the next call changes only the prefix and is stored.
    EXPECT_EQ(UndoHead(), head);
    ASSERT_EQ(CellLabelSetIfChanged(At("A1"), "same", '^'), kErrOk);
    EXPECT_EQ(LabelPrefixAt(At("A1")), '^');
    ASSERT_EQ(CellLabelSetIfChanged(At("A1"), "other", 0), kErrOk);
    EXPECT_STREQ(TextCellAt(At("A1")), "other");
}

// Ranges include their corners, so A1..B2 and B2..C3 meet in B2. A range from sheet A to C also
// takes in sheet B.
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
        // The nodes were made for this comparison and no formula holds them, so the test frees
        // them itself.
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
    // Ranges whose end lies in row 5 of A..B grow by 3 rows, to row 8. Where they start does not
    // matter, as A2..B5 shows, and A1..A4 stops one row short and stays.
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
    // The count is the total of new sheets, not an addition: with 4 there are 7 sheets and the old
    // B is F, and going down to 2 leaves 5 sheets and makes it D.
    ASSERT_EQ(SheetsInsertLiveCount(4), kErrOk);
    EXPECT_EQ(SheetLastInUse(), 6);
    EXPECT_EQ(RefsAt("A:A1"), "F:A1");
    ASSERT_EQ(SheetsInsertLiveCount(2), kErrOk);
    EXPECT_EQ(SheetLastInUse(), 4);
    EXPECT_EQ(RefsAt("A:A1"), "D:A1");
    // The result 1 is the number of the first new sheet, the one right after A.
    EXPECT_EQ(SheetsInsertLiveFinish(), 1);
    ASSERT_EQ(SheetsInsertLiveBegin(1, false), kErrOk);
    ASSERT_EQ(SheetsInsertLiveCancel(), kErrOk);
    EXPECT_EQ(SheetLastInUse(), 4);
    // After a cancel no insert is open, so there is no new sheet to report and the answer is -1.
    // The two sheets finished earlier stay, and the formula still finds its 5.
    EXPECT_EQ(SheetsInsertLiveFinish(), -1);
    EXPECT_EQ(Num("A:A1"), 5);
}

}  // namespace
