/*
 * Checks range names from the user's view: a test defines names through the assign calls, lets
 * formulas, parsers or commands use them, and reads the outcome back as text with RangeOf and
 * Formula. Names live per file and are found by text or by range, and formulas entered in cells
 * follow a name when its range changes. Undo tests open a command with UndoBeginCommand, make the
 * change, and take it back with UndoCommand, so whatever was set up before that call must survive.
 * The second half covers hidden and external names, which share the text space and the count with
 * user names but stay out of the user's list.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/files/openfiles.h"
#include "core/undo/undo.h"
#include "model/cells/entry.h"
#include "model/cells/modelhooks.h"
#include "model/cells/rangeiter.h"
#include "model/cells/refnode.h"
#include "model/formula/decompile.h"
#include "model/names/namecmds.h"
#include "model/names/nametable.h"
#include "model/names/rangenames.h"
#include "model/recalc/recalc.h"
#include "model/names/tests/names_fixture.h"
#include "testsupport/model_fixture.h"

namespace {

using testsupport::CellAt;
using testsupport::Enter;
using testsupport::Num;

class RangeNames : public names_test::NamesTest {
protected:
    static std::string Formula(const char* cell, uint8_t options = kDecompileNames) {
        char buf[600];
        CellFormulaDecompile(CellAt(cell), buf, sizeof buf, options);
        return buf;
    }
    // Flags of 0 define a name; a test that gives an existing, defined name another range passes
    // kAssignRedefine. Names may be typed in any case but are stored and shown in capitals.
    static ErrCode Assign(const char* name, const char* start, const char* end, uint8_t flags = 0) {
        return RangeNameAssign(name, CellAt(start), CellAt(end), flags);
    }
};

TEST_F(RangeNames, FormulasUseNamesAndFollowRedefinition) {
    Enter("A1", "10");
    Enter("A2", "20");
    Enter("B1", "5");
    ASSERT_EQ(Assign("pair", "A1", "A2"), kErrOk);
    Enter("C1", "@SUM(PAIR)");
    RecalcIfNeeded(true);
    // The values are read after a recalculation: A1 + A2 = 10 + 20 = 30. After the redefinition to
    // A1..B1 the same formula must give 10 + 5 = 15, so a formula still tied to the old range
    // would show.
    EXPECT_EQ(Num("C1"), 30);
    EXPECT_EQ(Formula("C1"), "@SUM(PAIR)");
    EXPECT_EQ(Formula("C1", 0), "@SUM(A1..A2)");
    // A redefinition takes the references to the old range along.
    ASSERT_EQ(Assign("PAIR", "A1", "B1", kAssignRedefine), kErrOk);
    EXPECT_EQ(RangeOf("PAIR"), "A1..B1");
    EXPECT_EQ(Formula("C1"), "@SUM(PAIR)");
    EXPECT_EQ(Formula("C1", 0), "@SUM(A1..B1)");
    RecalcIfNeeded(true);
    EXPECT_EQ(Num("C1"), 15);
}

TEST_F(RangeNames, UndefinedNamesWaitForTheirDefinition) {
    Enter("A1", "7");
    Enter("B1", "+later*2");
    // Entering the formula already made a node for the unknown name. RangeNameFind therefore
    // returns it, while RangeNameLookup answers false until the name has a range.
    FarAddr n = RangeNameFind("LATER", FileOfSheet(0));
    ASSERT_NE(n, 0u);
    EXPECT_EQ(RangeNameKind(n), kNodeUndefinedName);
    EXPECT_FALSE(RangeNameLookup("LATER", FileOfSheet(0), nullptr));
    EXPECT_EQ(Formula("B1"), "+LATER*2");
    ASSERT_EQ(Assign("later", "A1", "A1"), kErrOk);
    EXPECT_TRUE(RangeNameLookup("LATER", FileOfSheet(0), nullptr));
    // The waiting formula was not entered again: the definition itself turned its reference to the
    // name into one to the range. In a formula a one-cell range keeps both corners, A1..A1,
    // whereas RangeOf writes a single cell as A1.
    EXPECT_EQ(Formula("B1", 0), "+A1..A1*2");
    EXPECT_EQ(Formula("B1"), "+LATER*2");
    // Undefining turns the references back into references to the name.
    ASSERT_EQ(RangeNameUndefine(RangeNameFind("LATER", FileOfSheet(0))), kErrOk);
    EXPECT_EQ(Formula("B1", 0), "+LATER*2");
    // An undefined name still exists, so RangeOf says "undefined"; for a name that is not in the
    // table it says "none".
    EXPECT_EQ(RangeOf("LATER"), "undefined");
}

TEST_F(RangeNames, TwoNamesOnOneRangeTheFirstByNameIsShown) {
    // ZETA is defined before ALPHA on the same range, so finding ALPHA proves that the order of
    // the texts decides and not the order of definition.
    ASSERT_EQ(Assign("zeta", "B2", "C3"), kErrOk);
    ASSERT_EQ(Assign("alpha", "B2", "C3"), kErrOk);
    ASSERT_EQ(Assign("one", "D4", "D4"), kErrOk);
    RangeRecord r = RangeMake(CellAt("B2"), CellAt("C3"));
    EXPECT_STREQ(RangeNameText(RangeFindName(r)), "ALPHA");
    RangeRecord single = RangeMake(CellAt("D4"), CellAt("D4"));
    EXPECT_STREQ(RangeNameText(RangeFindName(single)), "ONE");
    // Shares the start B2 with the two names but ends a row lower. A name stands for a range only
    // if both corners match.
    RangeRecord none = RangeMake(CellAt("B2"), CellAt("C4"));
    EXPECT_EQ(RangeFindName(none), 0u);
    // A deleted name no longer stands for its range.
    ASSERT_EQ(RangeNameDelete(RangeNameFind("ALPHA", FileOfSheet(0))), kErrOk);
    EXPECT_STREQ(RangeNameText(RangeFindName(r)), "ZETA");
    // Three names were defined and one deleted, which leaves ZETA and ONE.
    EXPECT_EQ(RangeNameCount(FileOfSheet(0)), 2);
}

// A structure change moves a name's range in place; the names are still
// found by their ranges afterwards.
TEST_F(RangeNames, RangesMovedInPlaceAreStillFound) {
    ASSERT_EQ(Assign("early", "A1", "A2"), kErrOk);
    ASSERT_EQ(Assign("late", "A5", "A6"), kErrOk);
    // This search runs before the move, so that the later ones also cover a table already searched
    // with EARLY in front of LATE.
    EXPECT_STREQ(RangeNameText(RangeFindName(RangeMake(CellAt("A1"), CellAt("A2")))), "EARLY");
    // Rows inserted above: EARLY moves below LATE, as the structure layer
    // writes it into the name's target.
    uint8_t* t = CellFarPtr(RefNodeTarget(RangeNameFind("EARLY", FileOfSheet(0))));
    RangeRecord moved = RangeMake(CellAt("A9"), CellAt("A10"));
    // The target node holds the start address at byte 2 and the end at byte 6, four bytes each.
    // Writing them directly bypasses RangeNameAssign, so no name call is made that could announce
    // the change. EARLY goes from A1 to A9 and so passes LATE at A5, which reverses their order by
    // range.
    std::memcpy(t + 2, &moved.start, 4);
    std::memcpy(t + 6, &moved.end, 4);
    EXPECT_STREQ(RangeNameText(RangeFindName(moved)), "EARLY");
    EXPECT_STREQ(RangeNameText(RangeFindName(RangeMake(CellAt("A5"), CellAt("A6")))), "LATE");
}

TEST_F(RangeNames, AClosedFilesNamesGoAndAnUndoneCloseBringsThemBack) {
    ASSERT_EQ(Assign("one", "A1", "A1"), kErrOk);
    ASSERT_EQ(Assign("two", "B1", "B2"), kErrOk);
    // Both names are defined before the command begins, so the undo takes back the close and not
    // the definitions.
    UndoBeginCommand();
    ASSERT_EQ(RangeNamesFileClosed(FileOfSheet(0)), kErrOk);
    EXPECT_EQ(RangeNameCount(FileOfSheet(0)), 0);
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(RangeOf("ONE"), "A1");
    EXPECT_EQ(RangeOf("TWO"), "B1..B2");
}

TEST_F(RangeNames, AResizedNameTakesItsReferencesAlong) {
    ASSERT_EQ(Assign("out", "B2", "C3"), kErrOk);
    Enter("E1", "@SUM(OUT)");
    // The same node address serves for all the resizes: a resize changes the range of the name and
    // does not replace its node.
    FarAddr n = RangeNameFind("OUT", File());
    struct Case {
        // Amounts added to the end corner, while the start stays put. The cases build on each
        // other: B2..C3 plus 2 rows and 1 column gives B2..D5, and the last case takes 3 rows and
        // 2 columns from that, leaving B2 alone.
        int rows, columns;
        ErrCode result;
        const char* range;
    } cases[] = {
        {2, 1, kErrOk, "B2..D5"},
        {-4, 0, kErrNotIterable, "B2..D5"},  // before the start
        {8190, 0, kErrNotIterable, "B2..D5"},
        {0, 300, kErrNotIterable, "B2..D5"},
        {-3, -2, kErrOk, "B2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        // A refused resize must leave the range as it was. With the end in row 5, -4 would put it
        // in row 1, above the start in row 2, and the next case still begins from B2..D5.
        EXPECT_EQ(RangeNameResize(n, c.rows, c.columns), c.result);
        EXPECT_EQ(RangeOf("OUT"), c.range);
    }
    EXPECT_EQ(Formula("E1", 0), "@SUM(B2..B2)");
}

// Names longer than a key holds would fall together with every name that
// begins alike: they are refused where they are defined.
TEST_F(RangeNames, NamesLongerThanTheKeyAreRefused) {
    // The longest name allowed. The two refused ones differ from each other in their last letter
    // alone, which lies beyond what the key holds.
    std::string base(kRangeNameMax, 'N');
    EXPECT_EQ(Assign(base.c_str(), "A1", "A1"), kErrOk);
    EXPECT_EQ(Assign((base + "X").c_str(), "B1", "B1"), kErrFileTooLong);
    EXPECT_EQ(Assign((base + "Y").c_str(), "C1", "C1"), kErrFileTooLong);
    EXPECT_EQ(RangeOf(base.c_str()), "A1");
    // The refused definitions left no entry behind.
    EXPECT_EQ(RangeNameCount(FileOfSheet(0)), 1);
}

TEST_F(RangeNames, UndoRestoresEveryNameChange) {
    ASSERT_EQ(Assign("keep", "A1", "B2"), kErrOk);
    // This formula shows whether undo also restores the references that a redefinition,
    // undefinition or deletion changes, and not just the name itself.
    Enter("D1", "@SUM(KEEP)");
    struct Step {
        const char* what;
        ErrCode (*change)();
    } steps[] = {
        {"create", [] { return RangeNameAssign("fresh", AddrMake(0, 5, 0), AddrMake(0, 6, 0), 0); }},
        {"redefine",
         [] { return RangeNameAssign("keep", AddrMake(2, 0, 0), AddrMake(2, 9, 0), kAssignRedefine); }},
        {"undefine", [] { return RangeNameUndefine(RangeNameFind("KEEP", FileOfSheet(0))); }},
        {"delete", [] { return RangeNameDelete(RangeNameFind("KEEP", FileOfSheet(0))); }},
        {"note", [] { return RangeNameSetNote(RangeNameFind("KEEP", FileOfSheet(0)), "a note"); }},
    };
    // Each change is undone before the next is made, so every step starts with KEEP on A1..B2 and
    // the steps do not depend on each other.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        std::string keepBefore = RangeOf("KEEP");
        std::string formulaBefore = Formula("D1", 0);
        int countBefore = RangeNameCount(FileOfSheet(0));
        const char* note = RangeNameNoteText(RangeNameFind("KEEP", FileOfSheet(0)));
        // Copied into a string so that the comparison does not rely on the pointer outliving the
        // change. A name without a note gives null, which becomes an empty text here.
        std::string noteBefore = note ? note : "";
        UndoBeginCommand();
        ASSERT_EQ(s.change(), kErrOk);
        ASSERT_EQ(UndoCommand(), kErrOk);
        EXPECT_EQ(RangeOf("KEEP"), keepBefore);
        EXPECT_EQ(RangeOf("FRESH"), "none");
        EXPECT_EQ(Formula("D1", 0), formulaBefore);
        // The range in the formula could be right while its tie to the name is lost; the text with
        // names shows that undo restored both.
        EXPECT_EQ(Formula("D1"), "@SUM(KEEP)");
        EXPECT_EQ(RangeNameCount(FileOfSheet(0)), countBefore);
        note = RangeNameNoteText(RangeNameFind("KEEP", FileOfSheet(0)));
        EXPECT_EQ(std::string(note ? note : ""), noteBefore);
    }
}

TEST_F(RangeNames, ParsingReadsNamesDollarsAndDeclares) {
    ASSERT_EQ(Assign("cell", "C3", "C3"), kErrOk);
    ASSERT_EQ(Assign("block", "A1", "B2"), kErrOk);
    // The result is 0 for no name, 1 for a name of a single cell, 2 for one of a larger range and
    // 3 for an undefined name. Consumed counts the characters read, including a leading $ or !:
    // "$CELL" gives 5 and "!block" 6. "unknown" is tried without declare before a later case
    // declares it, as it would otherwise be found.
    struct Case {
        const char* text;
        bool declare;
        int result;
        uint8_t flags;
        size_t consumed;
    } cases[] = {
        {"cell+1", false, 1, 0xFF, 4},
        {"$CELL", false, 1, 0xC0, 5},
        {"block)", false, 2, 0xFF, 5},
        {"!block", false, 2, 0xFF, 6},
        {"unknown", false, 0, 0, 0},
        {"unknown*2", true, 3, 0, 7},
        {"A1", true, 0, 0, 0},           // a cell is no name
        {"1abc", true, 0, 0, 0},
        {"a.b", true, 0, 0, 0},
        {"sixteen_letters_", true, 0, 0, 0},  // no name is declared longer than 15
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const char* p = c.text;
        RangeRecord r;
        FarAddr name = 0;
        EXPECT_EQ(RangeNameParse(&p, FileOfSheet(0), c.declare, &r, &name), c.result);
        // On a result of 0 the text pointer must not move, so that the caller can try to read the
        // same text as something else.
        EXPECT_EQ(static_cast<size_t>(p - c.text), c.consumed);
        // The range is filled in for these two results, so the flags are not looked at for the
        // others.
        if (c.result == 1 || c.result == 2) {
            EXPECT_EQ(r.flags, c.flags);
        }
        if (c.result == 3) {
            EXPECT_EQ(RangeNameKind(name), kNodeUndefinedName);
        }
    }
}

// Commands and dialogs that take a range read a name as its range.
TEST_F(RangeNames, RangeTextsInCommandsMayBeNames) {
    ASSERT_EQ(Assign("block", "A1", "B2"), kErrOk);
    struct Case {
        const char* text;
        ErrCode result;
        const char* range;
    } cases[] = {
        {"block", kErrOk, "A1"},
        {"BLOCK", kErrOk, "A1"},
        {"C3..D4", kErrOk, "C3"},
        {"nosuchname", kErrBadRef, ""},
        {"block+", kErrBadRef, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        RangeRecord r;
        // The whole text has to be a reference: "block+" is refused here, although RangeNameParse
        // reads "cell+1" as far as the plus sign.
        EXPECT_EQ(RefParseAndResolve(c.text, FileOfSheet(0), &r, 0), c.result);
        if (c.result == kErrOk) {
            EXPECT_EQ(r.start, CellAt(c.range));
        }
    }
    // The loop compares start corners only; the end corner of a named range is checked here.
    RangeRecord r;
    ASSERT_EQ(RefParseAndResolve("block", FileOfSheet(0), &r, 0), kErrOk);
    EXPECT_EQ(r.end, CellAt("B2"));
}

// The model may be reset under the names (a new session): the names go
// with it rather than point at nodes that are gone.
TEST_F(RangeNames, AModelResetTakesTheNamesAlong) {
    ASSERT_EQ(Assign("gone", "A1", "A1"), kErrOk);
    ModelReset();
    EXPECT_EQ(RangeNameFind("GONE", FileOfSheet(0)), 0u);
    // The names must be usable again right after the reset, without any further set-up.
    ASSERT_EQ(Assign("again", "A1", "A1"), kErrOk);
    EXPECT_EQ(RangeOf("AGAIN"), "A1");
}

}  // namespace

namespace {

using testsupport::CellAt;

class HiddenAndExternalNames : public names_test::NamesTest {};

// Hidden and external names are kept for the file's own use: the walk that
// saves a file sees them, the lists the user chooses from do not.
TEST_F(HiddenAndExternalNames, TheWalkSeesThemAndTheNameListDoesNot) {
    ASSERT_EQ(RangeNameAssign("SHOWN", CellAt("A1"), CellAt("A1"), 0), kErrOk);
    FarAddr hidden = 0;
    // The corners are given the wrong way round, C3 before B2, and must be stored in order as
    // B2..C3.
    ASSERT_EQ(RangeNameHiddenAssign("SECRET", CellAt("C3"), CellAt("B2"), File(), &hidden), kErrOk);
    FarAddr external = 0;
    ASSERT_EQ(RangeNameExternalNew("FAR", "<<OTHER.CW4>>A1..B2", File(), &external), kErrOk);
    EXPECT_EQ(RangeNameKind(hidden), kNodeNameOther);
    EXPECT_EQ(RangeOf("SECRET"), "B2..C3");
    EXPECT_EQ(RangeNameKind(external), kNodeDoubleRef);
    EXPECT_STREQ(RangeNameExternalText(external), "<<OTHER.CW4>>A1..B2");
    EXPECT_EQ(RangeNameExternalText(hidden), nullptr);
    EXPECT_EQ(RangeOf("FAR"), "undefined") << "an external name has no range of its own";
    // The count takes in all three kinds, unlike the list built below, which holds one item.
    EXPECT_EQ(RangeNameCount(File()), 3);

    std::vector<RangeNameItem> list;
    ASSERT_EQ(RangeNameListBuild(&list, 0), kErrOk);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].text, "SHOWN");
}

TEST_F(HiddenAndExternalNames, ATextTakenByAnotherKindIsRefused) {
    ASSERT_EQ(RangeNameAssign("USER", CellAt("A1"), CellAt("A1"), 0), kErrOk);
    ASSERT_EQ(RangeNameHiddenAssign("HID", CellAt("A1"), CellAt("A1"), File()), kErrOk);
    ASSERT_EQ(RangeNameExternalNew("EXT", "<<X>>A1", File()), kErrOk);
    std::string tooLong(kRangeNameMax + 1, 'N');
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas capture nothing and one loop can drive both the
        // hidden and the external calls.
        ErrCode (*make)(const char* text);
        const char* text;
        ErrCode result;
    } cases[] = {
        {"hidden over a user name", [](const char* t) { return RangeNameHiddenAssign(t, CellAt("B1"), CellAt("B1"), File()); },
         "USER", kErrBadRef},
        {"hidden over an external name",
         [](const char* t) { return RangeNameHiddenAssign(t, CellAt("B1"), CellAt("B1"), File()); }, "EXT", kErrBadRef},
        {"external over a hidden name", [](const char* t) { return RangeNameExternalNew(t, "<<Y>>A1", File()); }, "HID",
         kErrBadRef},
        {"external without a text", [](const char* t) { return RangeNameExternalNew(t, "", File()); }, "NEW", kErrBadRef},
        {"hidden longer than a key", [](const char* t) { return RangeNameHiddenAssign(t, CellAt("B1"), CellAt("B1"), File()); },
         tooLong.c_str(), kErrFileTooLong},
        {"hidden again takes the new range",
         [](const char* t) { return RangeNameHiddenAssign(t, CellAt("D4"), CellAt("D5"), File()); }, "HID", kErrOk},
        {"external again takes the new text", [](const char* t) { return RangeNameExternalNew(t, "<<Z>>B2", File()); },
         "EXT", kErrOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.make(c.text), c.result);
    }
    // Checked after all the cases: the refused ones must not have touched the name already there,
    // and a repeat of the same kind replaces its content. The count therefore stays at 3, with
    // neither NEW nor the long name added.
    EXPECT_EQ(RangeOf("USER"), "A1");
    EXPECT_EQ(RangeOf("HID"), "D4..D5");
    EXPECT_STREQ(RangeNameExternalText(RangeNameFind("EXT", File())), "<<Z>>B2");
    EXPECT_EQ(RangeNameCount(File()), 3);
}

// A closed file's hidden and external names come back with an undone close,
// the external one with its text.
TEST_F(HiddenAndExternalNames, UndoBringsThemBackWhole) {
    ASSERT_EQ(RangeNameHiddenAssign("HID", CellAt("B2"), CellAt("C3"), File()), kErrOk);
    ASSERT_EQ(RangeNameExternalNew("EXT", "<<OTHER>>A1", File()), kErrOk);
    UndoBeginCommand();
    ASSERT_EQ(RangeNamesFileClosed(File()), kErrOk);
    EXPECT_EQ(RangeNameCount(File()), 0);
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(RangeOf("HID"), "B2..C3");
    FarAddr ext = RangeNameFind("EXT", File());
    EXPECT_EQ(RangeNameKind(ext), kNodeDoubleRef);
    EXPECT_STREQ(RangeNameExternalText(ext), "<<OTHER>>A1");

    // A command of its own, so that the undo concerns the creation of NEW alone. The name must
    // vanish altogether, not stay behind as an undefined one.
    UndoBeginCommand();
    ASSERT_EQ(RangeNameExternalNew("NEW", "<<N>>A1", File()), kErrOk);
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(RangeNameFind("NEW", File()), 0u);
}

}  // namespace
