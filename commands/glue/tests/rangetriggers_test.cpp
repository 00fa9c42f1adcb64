// The edit and range dialogs' actions, driven through a trigger's controls
// as the toolkit hands them over, on the fully started program: what they
// change in the worksheet and which errors they show.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "commands/glue/rangeglue.h"
#include "commands/glue/tests/fake_controls.h"
#include "commands/glue/tests/trigger_fixture.h"
#include "commands/glue/triggers.h"
#include "core/app/errors.h"
#include "core/files/openfiles.h"
#include "display/select/selection.h"
#include "files/tests/workbook_fixture.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "model/find/find.h"
#include "model/names/rangenames.h"
#include "model/structure/structure.h"
#include "model/views/collayout.h"
#include "platform/user/testapi.h"
#include "testsupport/full_start.h"
#include "testsupport/model_fixture.h"

namespace {

using testsupport::CellAt;
using wstest::CellText;

using gluetest::FakeControls;

using gluetest::g_boxes;

// Each test fills a FakeControls with what the dialog's controls hold, hands it with an action
// number to FrameDialogAction, then reads back cells, widths, names or errors. The helpers work on
// the current file.
struct RangeTriggers : gluetest::TriggerTest {
    void SetUp() override {
        TriggerTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be asked about here before the program is touched.
        if (IsSkipped() || HasFatalFailure()) return;
        // A search remembers its last match, so one left over from an earlier test would make the
        // first find go on instead of starting afresh.
        FindReset();
    }

    static void Enter(const char* cell, const char* typed) { testsupport::Enter(cell, typed); }
    // The text begins with the kind of entry: N for a number, L and the prefix for a label, F for
    // a formula with its value after an equals sign. An empty cell gives an empty string.
    static std::string At(const char* cell) { return CellText(CellAt(cell)); }
    static int Sheets() {
        int first = 0, last = 0;
        FileSheetRange(FileCurrent(), &first, &last);
        // Both ends are inclusive, so a file with one sheet has first equal to last and counts 1.
        return last - first + 1;
    }
    // Back to one sheet with nothing on it.
    static void Reset() {
        int first = 0, last = 0;
        FileSheetRange(FileCurrent(), &first, &last);
        // Everything behind the first sheet goes: with sheets 0 to 3, three are deleted from sheet
        // 1 on. With a single sheet there is nothing to delete, and the call is left out.
        if (last > first) {
            ASSERT_EQ(SheetsDelete(first + 1, last - first), kErrOk);
        }
        // A1..H20 on the remaining sheet covers every place where the insert and delete cases
        // leave their entry. A case that moves it further out needs a larger block.
        for (uint32_t column = 0; column < 8; ++column) {
            for (uint32_t row = 0; row < 20; ++row) CellErase(AddrMake(column, row, static_cast<uint32_t>(first)));
        }
    }
    // Appends to the selection, so two calls give two separate ranges; the protection test depends
    // on this.
    static void Select(const char* from, const char* to) { SelListAppend(RangeMake(CellAt(from), CellAt(to))); }
};

// Insert and delete: the column, row and sheet choices, the count, the
// range and "&Etter", in the trigger's order.
FakeControls InsertDelete(int kind, const char* count, const char* range, bool after) {
    FakeControls c(6);
    // The kind is itself the index of its choice control, so kRows switches on control 1 and the
    // other two stay off.
    c.values[kind] = 1;
    c.texts[3] = count;
    c.texts[4] = range;
    c.values[5] = after ? 1 : 0;
    return c;
}
// These are positions among the trigger's controls, not free numbers; changing one would switch on
// another choice.
constexpr int kColumns = 0, kRows = 1, kSheets = 2;

TEST_F(RangeTriggers, InsertAndDeleteMoveTheCellsAsChosen) {
    struct Case {
        const char* what;
        uint16_t action;
        int kind;
        const char* count;
        const char* range;
        bool after;
        // Where the entry typed in B2 stands afterwards, and the sheets.
        const char* b2;
        int sheets;
    };
    // Action 1737 inserts and 1738 deletes. Rows and columns take their number from the range:
    // A1..A2 is two rows, so B2 moves to B4. Sheets take it from the count field, where empty
    // means one and blanks around the number are accepted: " 3 " behind the only sheet makes four.
    // Two sheets put before it turn B2 into C:B2.
    const Case cases[] = {
        {"two rows above", 1737, kRows, "", "A1..A2", false, "B4", 1},
        {"rows below stay", 1737, kRows, "", "A3", false, "B2", 1},
        {"a column before", 1737, kColumns, "", "B7", false, "C2", 1},
        {"a row deleted above", 1738, kRows, "", "C1", false, "B1", 1},
        {"columns deleted before", 1738, kColumns, "", "A1", false, "A2", 1},
        {"sheets before", 1737, kSheets, "2", "A1", false, "C:B2", 3},
        {"a sheet behind", 1737, kSheets, "", "A1", true, "B2", 2},
        {"behind with a count", 1737, kSheets, " 3 ", "B5", true, "B2", 4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Enter("B2", "'maal");
        FakeControls c = InsertDelete(k.kind, k.count, k.range, k.after);
        EXPECT_EQ(FrameDialogAction(k.action, c), 0);
        EXPECT_EQ(At(k.b2), "L'maal");
        EXPECT_EQ(Sheets(), k.sheets);
        // The message is evaluated only when the check fails, so front() is never called on an
        // empty list.
        EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
        // The next case expects its entry to start in B2 of a single sheet, and some cases leave
        // up to four sheets.
        Reset();
    }
}

TEST_F(RangeTriggers, AnEmptyRangeFieldWorksOnTheSelection) {
    Enter("B3", "7");
    // Two selected rows mean two inserted rows above, so the 7 goes from B3 to B5.
    Select("A1", "A2");
    FakeControls c = InsertDelete(kRows, "", "", false);
    EXPECT_EQ(FrameDialogAction(1737, c), 0);
    EXPECT_EQ(At("B5"), "N7");
}

TEST_F(RangeTriggers, RefusalsAreShownAndLeaveTheSheetAsItWas) {
    struct Case {
        const char* what;
        uint16_t action;
        int kind;
        const char* count;
        const char* range;
    };
    // The sheet case deletes the only sheet there is; the last one would insert 8192 rows above an
    // entry that already stands in row 8192.
    const Case cases[] = {
        {"no reference", 1737, kRows, "", "ikke et område"},
        {"a count of none", 1737, kSheets, "0", "A1"},
        {"a count that is no number", 1737, kSheets, "to", "A1"},
        {"the last sheet", 1738, kSheets, "", "A1"},
        {"rows pushed past the edge", 1737, kRows, "", "A1..A8192"},
    };
    Enter("A8192", "1");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Cleared for each case, so that the size checked below counts this refusal's box alone.
        g_boxes.clear();
        FakeControls c = InsertDelete(k.kind, k.count, k.range, false);
        EXPECT_EQ(FrameDialogAction(k.action, c), 0) << "the answer is the dialog's, the error was shown";
        EXPECT_EQ(g_boxes.size(), 1u);
        EXPECT_EQ(At("A8192"), "N1");
        EXPECT_EQ(Sheets(), 1);
    }
}

TEST_F(RangeTriggers, ColumnWidthsAreSetResetAndFittedOverTheRangeOrTheSelection) {
    // A lambda that returns a value cannot use ASSERT, so a missing layout gives -1, which matches
    // no expected width.
    auto width = [](const char* cell) {
        ColumnLayout v;
        CellAddr a = CellAt(cell);
        EXPECT_TRUE(ColumnLayoutOf(0, AddrSheet(a), &v));
        return v.widths != nullptr ? v.widths[AddrColumn(a)] : -1;
    };
    // Read from the program before anything is changed, so the test does not depend on what the
    // standard width is.
    int standard = width("A1");
    FakeControls set(2);
    set.texts = {"14", "B1..C1"};
    EXPECT_EQ(FrameDialogAction(1735, set), 0);
    EXPECT_EQ(width("B1"), 14);
    EXPECT_EQ(width("C1"), 14);
    EXPECT_EQ(width("D1"), standard);

    // Only the columns of the selection matter: C5..D5 sets all of C and D, overwriting the 14 in
    // C and leaving it in B.
    Select("C5", "D5");
    FakeControls selection(2);
    selection.texts = {"20", ""};
    EXPECT_EQ(FrameDialogAction(1735, selection), 0);
    EXPECT_EQ(width("B1"), 14);
    EXPECT_EQ(width("C1"), 20);
    EXPECT_EQ(width("D1"), 20);

    FakeControls reset(2);
    // The range stays the second control here too, although resetting needs no width in the first.
    reset.texts = {"", "B1..D1"};
    EXPECT_EQ(FrameDialogAction(1736, reset), 0);
    EXPECT_EQ(width("B1"), standard);
    EXPECT_EQ(width("D1"), standard);

    // The widest entry of each column and one character more; a column
    // with nothing in the range keeps its width.
    Enter("E1", "'en lang overskrift");
    Enter("E2", "12345");
    Enter("F3", "1");
    FakeControls fit(1);
    fit.texts = {"E1..G3"};
    EXPECT_EQ(FrameDialogAction(1695, fit), 0);
    // The heading has 18 characters without its label prefix, and one more gives 19; the shorter
    // 12345 below it does not count. The single digit in F gives 2.
    EXPECT_EQ(width("E1"), 19);
    EXPECT_EQ(width("F1"), 2);
    EXPECT_EQ(width("G1"), standard);

    // Two numbers out of bounds and one text that is no number: each shows one box and leaves B1
    // at its standard width.
    for (const char* typed : {"0", "241", "bred"}) {
        g_boxes.clear();
        FakeControls bad(2);
        bad.texts = {typed, "B1"};
        EXPECT_EQ(FrameDialogAction(1735, bad), 0);
        EXPECT_EQ(g_boxes.size(), 1u) << typed;
        EXPECT_EQ(width("B1"), standard) << typed;
    }
}

TEST_F(RangeTriggers, ProtectionIsSetAndTakenOffOverEveryRangeOfTheSelection) {
    auto protectedAt = [](const char* cell) { return (CellAttrWordGet(CellAt(cell)) & kAttrProtected) != 0; };
    FakeControls off(1);
    off.texts = {"B2..C3"};
    EXPECT_EQ(FrameDialogAction(1734, off), 0);
    EXPECT_FALSE(protectedAt("B2"));
    EXPECT_FALSE(protectedAt("C3"));
    // Nothing has set D3, so this also shows that cells start out protected, which is why the test
    // takes protection off before setting it.
    EXPECT_TRUE(protectedAt("D3"));

    Select("B2", "B2");
    Select("C3", "C3");
    // The range text is left empty, so the action works on both selected ranges.
    FakeControls on(1);
    EXPECT_EQ(FrameDialogAction(1733, on), 0);
    EXPECT_TRUE(protectedAt("B2"));
    EXPECT_TRUE(protectedAt("C3"));
    EXPECT_FALSE(protectedAt("C2")) << "between the two selected ranges";
}

TEST_F(RangeTriggers, NamesAreMadeForTheRangeAndDeleted) {
    FakeControls make(2);
    make.texts = {"INNTEKT", "B2..B5"};
    EXPECT_EQ(FrameDialogAction(kActionNameCreate, make), 0);
    FarAddr name = RangeNameFind("INNTEKT", FileCurrent());
    // Zero means no such name. The test must stop here, since the address is used for the next
    // lookup.
    ASSERT_NE(name, 0u);
    RangeRecord r;
    ASSERT_EQ(RangeNameRange(name, &r), kErrOk);
    EXPECT_EQ(r.start, CellAt("B2"));
    EXPECT_EQ(r.end, CellAt("B5"));

    // The selection when the range is left empty; a formula can use it.
    Select("C1", "C2");
    FakeControls second(2);
    second.texts = {"UTGIFT", ""};
    EXPECT_EQ(FrameDialogAction(kActionNameCreate, second), 0);
    Enter("C1", "4");
    Enter("D1", "@SUM(UTGIFT)");
    // The first 13 characters are the formula itself; the cut leaves out the equals sign and value
    // that follow.
    EXPECT_EQ(At("D1").substr(0, 13), "F@SUM(UTGIFT)");
    // No box so far, so the two counted at the end belong to the long name and the repeated
    // delete.
    EXPECT_TRUE(g_boxes.empty());

    FakeControls drop(1);
    drop.texts = {"INNTEKT"};
    EXPECT_EQ(FrameDialogAction(kActionNameDelete, drop), 0);
    EXPECT_EQ(RangeNameFind("INNTEKT", FileCurrent()), 0u);

    // A name longer than fifteen characters, and one that is not there.
    FakeControls longName(2);
    longName.texts = {"ENSVAERTLANGTNAVNPAOMRADET", "A1"};
    EXPECT_EQ(FrameDialogAction(kActionNameCreate, longName), 0);
    // INNTEKT was deleted above, so the same controls now name something that does not exist.
    EXPECT_EQ(FrameDialogAction(kActionNameDelete, drop), 0);
    EXPECT_EQ(g_boxes.size(), 2u);
}

// Find: all sheets, range, text, formulas, labels; replace adds the
// replacement and "all".
FakeControls Find(const char* range, const char* text, bool formulas, bool labels) {
    // Seven controls serve both find and replace. Control 0 chooses all sheets, 5 holds the
    // replacement and 6 means all; they stay empty or off unless a test sets them.
    FakeControls c(7);
    c.texts[1] = range;
    c.texts[2] = text;
    c.values[3] = formulas ? 1 : 0;
    c.values[4] = labels ? 1 : 0;
    return c;
}

TEST_F(RangeTriggers, FindLooksInTheScopesChosenAndBothWhenNoneIs) {
    Enter("A1", "'budsjett");
    Enter("A2", "+A5+1");
    Enter("A3", "'A5 er tom");
    struct Case {
        bool formulas, labels;
        const char* found;   // the first match of "a5", "" none
    };
    // A2 has A5 in a formula and A3 has it in a label, so only a search limited to labels passes
    // over A2. The lower-case a5 matches both.
    const Case cases[] = {
        {false, false, "A2"},
        {false, true, "A3"},
        {true, true, "A2"},
        {true, false, "A2"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.formulas ? "formulas " : "") + (k.labels ? "labels" : ""));
        // Nothing resets the search between cases, yet each expects its own first match: a change
        // of scopes has to start the search over.
        FakeControls c = Find("A1..A4", "a5", k.formulas, k.labels);
        EXPECT_EQ(FrameDialogAction(1618, c), 0);
        EXPECT_EQ(FindCurrentMatch().cell, CellAt(k.found));
    }
}

TEST_F(RangeTriggers, FindingAgainGoesOnToTheNextMatchUntilThereIsNone) {
    Enter("B1", "'rod");
    Enter("B3", "'ROD bil");
    FakeControls c = Find("B1..B5", "rod", false, false);
    EXPECT_EQ(FrameDialogAction(1618, c), 0);
    EXPECT_EQ(FindCurrentMatch().cell, CellAt("B1"));
    EXPECT_EQ(FrameDialogAction(1618, c), 0);
    EXPECT_EQ(FindCurrentMatch().cell, CellAt("B3"));
    // Running out of matches is reported through the answer and g_errCurrent, unlike the refused
    // inserts, which answer 0 and show a box.
    EXPECT_EQ(FrameDialogAction(1618, c), kFrameMethodErrorCurrent);
    EXPECT_EQ(g_errCurrent.code, kErrFindNoMore);
    // The state cleared, the same search starts afresh.
    FakeControls none(0);
    EXPECT_EQ(FrameDialogAction(1634, none), 0);
    EXPECT_EQ(FrameDialogAction(1618, c), 0);
    EXPECT_EQ(FindCurrentMatch().cell, CellAt("B1"));

    FakeControls missing = Find("B1..B5", "gronn", false, false);
    EXPECT_EQ(FrameDialogAction(1618, missing), kFrameMethodErrorCurrent);
    // A text that was never found has its own code, apart from the one for no further matches.
    EXPECT_EQ(g_errCurrent.code, kErrFindNone);
}

TEST_F(RangeTriggers, ReplaceChangesOneMatchOrAllOfThemOnEverySheet) {
    Enter("A1", "'eple");
    Enter("A2", "'eple og eple");
    FakeControls one = Find("A1..A2", "eple", false, false);
    one.texts[5] = "paere";
    EXPECT_EQ(FrameDialogAction(1619, one), 0);
    EXPECT_EQ(At("A1"), "L'paere");
    // Without "all", one call changes the first match and stops.
    EXPECT_EQ(At("A2"), "L'eple og eple");

    FakeControls all = Find("", "eple", false, false);
    all.values[0] = 1;     // every sheet of the file
    all.texts[5] = "plomme";
    all.values[6] = 1;
    EXPECT_EQ(FrameDialogAction(1619, all), 0);
    // "All" covers repeated matches within one cell as well.
    EXPECT_EQ(At("A2"), "L'plomme og plomme");
}

TEST_F(RangeTriggers, NamePickHandsTheChosenNameOrTheTypedRangeToTheAskingField) {
    FakeControls listed(5);
    // Control 2 switches to list mode, where the name comes from list 3; otherwise the typed text
    // of control 1 is taken. Control 4 is the asking field. The chosen index counts from zero, so
    // 1 is UTGIFT.
    listed.values[2] = 1;
    listed.lists[3] = {"INNTEKT", "UTGIFT"};
    listed.chosen[3] = 1;
    EXPECT_EQ(FrameDialogAction(1607, listed), 1);
    EXPECT_EQ(listed.texts[4], "UTGIFT");

    FakeControls typed(5);
    typed.texts[1] = "B2..C4";
    EXPECT_EQ(FrameDialogAction(1607, typed), 1);
    EXPECT_EQ(typed.texts[4], "B2..C4");

    // OK in list mode with no name chosen leaves the asking field alone.
    FakeControls none(5);
    none.values[2] = 1;
    none.lists[3] = {"INNTEKT", "UTGIFT"};
    none.texts[4] = "D1..D3";
    EXPECT_EQ(FrameDialogAction(1607, none), 1);
    EXPECT_EQ(none.texts[4], "D1..D3");
}

TEST_F(RangeTriggers, GoToChecksTheTargetBeforeThePageCloses) {
    FakeControls typed(4);
    typed.texts[1] = "C7";
    typed.chosen[2] = 0;
    // The answer is 1 when the target is accepted and handed on in control 3, and 0 when it is
    // refused.
    EXPECT_EQ(FrameDialogAction(1610, typed), 1);
    EXPECT_EQ(typed.texts[3], "C7");

    FakeControls wrong(4);
    wrong.texts[1] = "ikke her";
    EXPECT_EQ(FrameDialogAction(1610, wrong), 0);
    EXPECT_EQ(g_errCurrent.code, kErrBadRef);

    // An object kind needs an item picked from the list.
    FakeControls object(4);
    object.chosen[2] = 1;
    // A typed name does not stand in for a picked item.
    object.texts[1] = "Diagram1";
    EXPECT_EQ(FrameDialogAction(1610, object), 0);
}

TEST_F(RangeTriggers, FillWritesTheSeriesIntoTheRange) {
    FakeControls c(4);
    // The order is range, start, step and stop. An empty stop sets no limit, so the fourth cell
    // gets 10 + 3 * 5 = 25.
    c.texts = {"A1..A4", "10", "5", ""};
    EXPECT_EQ(FrameDialogAction(kActionFill, c), 0);
    EXPECT_EQ(At("A1"), "N10");
    EXPECT_EQ(At("A4"), "N25");

    FakeControls stop(4);
    // The series runs 1, 3, 5; a value equal to the stop is still written, and the 7 for B4 is
    // past it.
    stop.texts = {"B1..B9", "1", "2", "5"};
    EXPECT_EQ(FrameDialogAction(kActionFill, stop), 0);
    EXPECT_EQ(At("B3"), "N5");
    EXPECT_EQ(At("B4"), "") << "the stop ends the series";

    FakeControls bad(4);
    bad.texts = {"C1..C3", "start", "1", ""};
    EXPECT_EQ(FrameDialogAction(kActionFill, bad), 0);
    EXPECT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(At("C1"), "");
}

TEST_F(RangeTriggers, ATriggerWithFewerControlsIsReadNoFurther) {
    Enter("B2", "1");
    // The loop needs a list of one element type, hence int{} around the named constants. The
    // answers are not compared; what counts is that no action reads a control that is not there.
    for (int action : {1737, 1738, 1735, 1736, 1695, 1696, 1733, 1734, 1607, 1618, 1619, 1610, 1727,
                            int{kActionNameCreate}, int{kActionNameDelete}, int{kActionFill}}) {
        FakeControls none(0);
        FrameRangeDialogAction(static_cast<uint16_t>(action), none);
    }
    FakeControls none(0);
    EXPECT_EQ(FrameRangeDialogAction(1500, none), 0) << "not an action of these dialogs";
}

}  // namespace
