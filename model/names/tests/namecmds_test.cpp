/*
 * Runs the range name commands on a live model and reads back what they leave in names, cells,
 * notes and the value stack. Each test starts without names, since the fixture's SetUp resets
 * them, and makes its own by command, by formula or from label cells. RangeOf then gives a name's
 * state as text: its range, "undefined" when the name exists without one, or "none" when it is
 * absent. The note commands take no name, so a RangeNameCmdContext call has to come first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "calc/engine/valstack.h"
#include "core/files/openfiles.h"
#include "core/undo/undo.h"
#include "model/cells/entry.h"
#include "model/cells/modelhooks.h"
#include "model/names/namecmds.h"
#include "model/names/rangenames.h"
#include "model/recalc/recalc.h"
#include "model/names/tests/names_fixture.h"
#include "testsupport/model_fixture.h"

namespace {

using testsupport::CellAt;
using testsupport::Enter;

class NameCommands : public names_test::NamesTest {
protected:
    // A null from TextCellAt becomes "", so a cell without text and one holding empty text read
    // the same here.
    static std::string Label(const char* cell) {
        const char* t = TextCellAt(CellAt(cell));
        return t ? t : "";
    }
};

TEST_F(NameCommands, CreateChecksTheNameAndTheReference) {
    struct Case {
        const char* name;
        const char* reference;
        ErrCode result;
    } cases[] = {
        {"TOTAL", "A1..B4", kErrOk},
        {"TOTAL", "C1", kErrOk},  // a redefinition
        {"FIFTEEN_LETTERS", "A1", kErrOk},
        {"SIXTEEN_LETTERS_", "A1", kErrFileTooLong},
        {"<<OTHER.CW4>>X", "A1", kErrNameWithPrefix},
        {"BAD", "A1..", kErrNotARange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RangeNameCreateCmdText(c.name, c.reference), c.result);
    }
    EXPECT_EQ(RangeOf("TOTAL"), "C1");
    // Six calls leave two names, TOTAL and FIFTEEN_LETTERS: the second TOTAL replaces the first
    // one's range, and the refused calls add nothing.
    EXPECT_EQ(RangeNameCount(File()), 2);
}

TEST_F(NameCommands, DeleteUndefineAndReset) {
    ASSERT_EQ(RangeNameCreateCmdText("ONE", "A1"), kErrOk);
    ASSERT_EQ(RangeNameCreateCmdText("TWO", "B1..B3"), kErrOk);
    ASSERT_EQ(RangeNameCreateCmdText("THREE", "C1"), kErrOk);
    // The formula has to exist before the names go: its use of ONE is what keeps that name through
    // the reset below.
    Enter("D1", "+one+@SUM(two)");
    EXPECT_EQ(RangeNameUndefineCmd("one"), kErrOk);
    EXPECT_EQ(RangeOf("ONE"), "undefined");
    EXPECT_EQ(RangeNameDeleteCmd("$TWO"), kErrOk);
    EXPECT_EQ(RangeOf("TWO"), "none");
    EXPECT_EQ(RangeNameDeleteCmd("NOSUCH"), kErrBadRef);
    EXPECT_EQ(RangeNameResetCmd(), kErrOk);
    EXPECT_EQ(RangeOf("THREE"), "none");
    // The undefined name stays: a formula still refers to it.
    EXPECT_EQ(RangeOf("ONE"), "undefined");
}

TEST_F(NameCommands, NotesBelongToTheRememberedName) {
    ASSERT_EQ(RangeNameCreateCmdText("RATE", "A1"), kErrOk);
    RangeNameCmdContext("RATE", File());
    ASSERT_EQ(RangeNameNoteCreateCmd("yearly"), kErrOk);
    EXPECT_STREQ(RangeNameNoteText(RangeNameFind("RATE", File())), "yearly");
    ASSERT_EQ(RangeNameNoteDeleteCmd(), kErrOk);
    EXPECT_EQ(RangeNameNoteText(RangeNameFind("RATE", File())), nullptr);
    ASSERT_EQ(RangeNameNoteCreateCmd("again"), kErrOk);
    ASSERT_EQ(RangeNameNoteResetCmd(), kErrOk);
    EXPECT_EQ(RangeNameNoteText(RangeNameFind("RATE", File())), nullptr);
    // Setting the context reports nothing about a name that does not exist; the error comes from
    // the note command that follows.
    RangeNameCmdContext("GONE", File());
    EXPECT_EQ(RangeNameNoteCreateCmd("x"), kErrBadRef);
}

// A label longer than a name may be is cut, not refused: the 20 characters in A2 give the 15 of "A
// LABEL OF TWEN", whereas the create command rejects 16.
TEST_F(NameCommands, LabelsNameTheirNeighbours) {
    Enter("A1", "north");
    Enter("A2", "a label of twenty ch");
    Enter("A3", "123");  // no label
    Enter("IV1", "edge");
    struct Case {
        uint16_t event;
        const char* name;
        const char* range;
    } cases[] = {
        {kEventLabelsRight, "NORTH", "B1"},
        {kEventLabelsDown, "NORTH", "A2"},
        {kEventLabelsLeft, "A LABEL OF TWEN", "none"},  // column A has no left neighbour
        {kEventLabelsUp, "A LABEL OF TWEN", "A1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        // Names left by the previous direction would otherwise answer for this one.
        RangeNamesReset();
        ASSERT_EQ(RangeNameLabelsCmd(RangeMake(CellAt("A1"), CellAt("A3")), c.event), kErrOk);
        EXPECT_EQ(RangeOf(c.name), c.range);
    }
    // Beyond column IV: passed over without error.
    EXPECT_EQ(RangeNameLabelsCmd(RangeMake(CellAt("IV1"), CellAt("IV1")), kEventLabelsRight), kErrOk);
    EXPECT_EQ(RangeOf("EDGE"), "none");
}

// No UndoCommand follows the failure, so the labels command itself has to remove FIRST, made from
// A1, before it returns the error for A2.
TEST_F(NameCommands, AFailingLabelTakesBackTheNamesBeforeIt) {
    Enter("A1", "first");
    Enter("A2", "<<X>>bad");
    UndoBeginCommand();
    EXPECT_EQ(RangeNameLabelsCmd(RangeMake(CellAt("A1"), CellAt("A2")), kEventLabelsRight), kErrNameWithPrefix);
    EXPECT_EQ(RangeOf("FIRST"), "none");
}

TEST_F(NameCommands, TheTableOfNamesAndItsLastRow) {
    ASSERT_EQ(RangeNameCreateCmdText("BETA", "B1..B2"), kErrOk);
    ASSERT_EQ(RangeNameCreateCmdText("ALPHA", "A1"), kErrOk);
    RangeNameCmdContext("ALPHA", File());
    ASSERT_EQ(RangeNameNoteCreateCmd("first"), kErrOk);
    // Without old text in E3 the blank check below would pass even if the table wrote nothing
    // there.
    Enter("E3", "old");
    ASSERT_EQ(RangeNameTableWrite(CellAt("C1"), 3), kErrOk);
    EXPECT_EQ(Label("C1"), "ALPHA");
    EXPECT_EQ(Label("D1"), "A1");
    EXPECT_EQ(Label("E1"), "first");
    EXPECT_EQ(Label("C2"), "BETA");
    EXPECT_EQ(Label("D2"), "B1..B2");
    EXPECT_EQ(Label("E3"), "");  // the row of blanks after the last name
    // Rows count from 0 here: two names and the row of blanks would need rows 8190, 8191 and 8192.
    EXPECT_EQ(RangeNameTableWrite(AddrMake(5, 8190, 0), 2), kErrBadRef);
}

// The hook lambdas capture nothing and report through these globals, which the test clears before
// it installs them.
int g_drops = 0;
FarAddr g_linked = 0;

TEST_F(NameCommands, TextTypedWhereANameIsExpected) {
    ASSERT_EQ(RangeNameCreateCmdText("INPUT", "A1..A4"), kErrOk);
    g_drops = 0;
    g_linked = 0;
    RangeNameSettingHooks hooks;
    hooks.drop = []() -> ErrCode {
        ++g_drops;
        return kErrOk;
    };
    hooks.link = [](FarAddr n) -> ErrCode {
        g_linked = n;
        return kErrOk;
    };
    RangeNameSetSettingHooks(hooks);
    FarAddr found = 0;
    // With an out pointer the name comes back through it, the answer is -1 and the link hook stays
    // uncalled.
    EXPECT_EQ(RangeNameTextCheckFor("input", true, true, &found), -1);
    EXPECT_EQ(found, RangeNameFind("INPUT", File()));
    EXPECT_EQ(g_linked, 0u);
    EXPECT_EQ(RangeNameTextCheckFor("input", false, true), 0);
    EXPECT_EQ(g_linked, RangeNameFind("INPUT", File()));
    EXPECT_EQ(RangeNameTextCheckFor("missing", true, true), kErrRangeBeyondSheets);
    EXPECT_EQ(RangeNameTextCheckFor("missing", false, false), 0);
    // This is the total over the four calls above, not the last one alone.
    EXPECT_EQ(g_drops, 1);
    EXPECT_EQ(RangeNameTextCheckFor("SIXTEEN_LETTERS_", true, false), kErrFileTooLong);
    EXPECT_EQ(RangeNameTextCheckFor("<<*>>X", true, false), kErrFileBadPath);
    // TearDown does not put the hooks back itself. The checks since they were set are EXPECTs, so
    // a failing one still reaches this line.
    RangeNameSetSettingHooks(RangeNameSettingHooks{});
}

TEST_F(NameCommands, ListsAndValues) {
    ASSERT_EQ(RangeNameCreateCmdText("SALES", "A1..C3"), kErrOk);
    // Using an unknown name in a formula does not put it in the list, which holds SALES alone.
    Enter("A9", "+UNDEFINED");
    std::vector<RangeNameItem> items;
    ASSERT_EQ(RangeNameListBuild(&items, 0), kErrOk);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].text, "SALES");
    EXPECT_EQ(RangeNameItemText(items[0]), "A1..C3");
    // Pushes name, range and note in that order, so the pops below meet them in reverse.
    ASSERT_EQ(RangeNameValuePush(true, items[0].node), kErrOk);
    EXPECT_EQ(ValDepth(), 3);
    EXPECT_EQ(testsupport::PopResultText(), "n:0");  // no note: a blank
    EXPECT_EQ(testsupport::PopResultText(), "s:A1..C3");
    EXPECT_EQ(testsupport::PopResultText(), "s:SALES");
}

}  // namespace
