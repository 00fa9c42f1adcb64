// Collections (one name over several ranges) and the cell layer's copy of
// formulas that hold names and dead ranges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/cells/entry.h"
#include "model/formula/decompile.h"
#include "model/names/namecmds.h"
#include "model/names/rangenames.h"
#include "model/structure/structure.h"
#include "model/structure/tests/structfixture.h"

namespace {

// Both helpers work in the file that owns sheet 0. Collection names are looked up per file, so a
// lookup with another file's id would not see the ones made here.
class Collections : public structtest::StructFixture {
protected:
    static int16_t File() { return FileOfSheet(0); }
    // Looks the name up afresh on each call, so it shows the current state after a change or an
    // undo. A name that is gone is found as 0 and its list reads as "", which the deletion case
    // below relies on.
    static std::string ListOf(const char* name) { return RangeNameCollectionText(RangeNameFind(name, File())); }
};

TEST_F(Collections, ANameOverSeveralRangesIsNoRangeForTheCommands) {
    // The name is typed in lower case and the list with a blank after the comma. The lookup by
    // "PARTS" and the list "A1..B2,D4" show that neither survives in what is stored.
    ASSERT_EQ(RangeNameCollectionCreate("parts", "A1..B2, D4", File()), kErrOk);
    FarAddr n = RangeNameFind("PARTS", File());
    ASSERT_NE(n, 0u);
    EXPECT_EQ(RangeNameKind(n), kNodeCollection);
    EXPECT_EQ(ListOf("PARTS"), "A1..B2,D4");
    RangeRecord r;
    EXPECT_EQ(RangeNameRange(n, &r), kErrCollection);
    EXPECT_EQ(RangeNameCreateCmdText("OTHER", "PARTS"), kErrCollection);
    // The lists show it among the collections, with its ranges.
    std::vector<RangeNameItem> list;
    ASSERT_EQ(RangeNameListBuild(&list, kListCollectionsOnly), kErrOk);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].text, "PARTS");
    EXPECT_EQ(RangeNameItemText(list[0]), "A1..B2,D4");
    // The same vector is passed again while it still holds PARTS, so the builder must replace its
    // contents, not append, for the list to come out empty.
    ASSERT_EQ(RangeNameListBuild(&list, kListRangesOnly), kErrOk);
    EXPECT_TRUE(list.empty());
    // A label of its text names no neighbour.
    Enter("G1", "'PARTS");
    // The command would name the cell below G1 after the label. PARTS is already a collection, so
    // it fails and the next check shows the name was not turned into a range name.
    EXPECT_EQ(RangeNameLabelsCmd(Range("G1"), kEventLabelsDown), kErrCollection);
    EXPECT_EQ(RangeNameKind(RangeNameFind("PARTS", File())), kNodeCollection);
    // A formula names it and keeps its text.
    Enter("F1", "@SUM(PARTS)");
    char text[100];
    CellFormulaText(At("F1"), text, sizeof text);
    EXPECT_STREQ(text, "@SUM(PARTS)");
}

TEST_F(Collections, WhatIsNoCollectionIsRefusedAndLeavesNothing) {
    ASSERT_EQ(RangeNameAssign("TAKEN", At("A1"), At("A1"), 0), kErrOk);
    // One character over the limit. The string must outlive the table, which keeps only its
    // c_str() pointer.
    const std::string tooLong(kRangeNameMax + 1, 'N');
    struct Case {
        const char* name;
        const char* list;
        ErrCode error;
    } cases[] = {
        {"LOOSE", "A1..B2,", kErrBadRef},
        {"EMPTY", "", kErrBadRef},
        {"WORDS", "A1,HELLO", kErrBadRef},
        {"TAKEN", "A1,B2", kErrBadRef},  // a range name keeps its text
        {tooLong.c_str(), "A1", kErrFileTooLong},
    };
    // Taken after TAKEN is assigned, so each refusal is compared with a state that already holds
    // that name.
    const std::string before = Dump();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(RangeNameCollectionCreate(c.name, c.list, File()), c.error);
        EXPECT_EQ(Dump(), before);
    }
    EXPECT_EQ(RangeNameKind(RangeNameFind("TAKEN", File())), kNodeName);
    EXPECT_EQ(RangeNameFind("LOOSE", File()), 0u);
}

TEST_F(Collections, ItsRangesFollowStructureChangesAndUndoBringsEveryStateBack) {
    ASSERT_EQ(RangeNameCollectionCreate("PARTS", "A1..B2,D4", File()), kErrOk);
    struct Case {
        const char* what;
        std::function<ErrCode()> change;
        const char* after;  // "" when the name is gone
    } cases[] = {
        {"a row inserted above", [] { return RowsInsert(Range("A1")); }, "A2..B3,D5"},
        {"column C deleted", [] { return ColumnsDelete(Range("C1")); }, "A1..B2,C4"},
        {"redefined", [] { return RangeNameCollectionCreate("PARTS", "C1,E5..F6", File()); }, "C1,E5..F6"},
        {"deleted", [] { return RangeNameDelete(RangeNameFind("PARTS", File())); }, ""},
        {"another made", [] { return RangeNameCollectionCreate("MORE", "B:A1", File()); }, "A1..B2,D4"},
        // A name on one of its ranges, undefined: the range stays a range.
        {"a name of a range undefined",
         [] {
             FarAddr n = 0;
             ErrCode e = RangeNameAssign("FIRST", At("A1"), At("B2"), 0, &n);
             return e ? e : RangeNameUndefine(n);
         },
         "A1..B2,D4"},
    };
    const std::string before = Dump();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Everything after this call is undone as one command. The last case needs that: it
        // assigns FIRST and undefines it again, and a single UndoCommand must take back both
        // steps.
        BeginCommand();
        ASSERT_EQ(c.change(), kErrOk);
        // Each range shifts on its own. Deleting column C turns D4 into C4 but leaves A1..B2,
        // which lies to its left, alone.
        EXPECT_EQ(ListOf("PARTS"), c.after);
        ASSERT_EQ(UndoCommand(), kErrOk);
        EXPECT_EQ(ListOf("PARTS"), "A1..B2,D4");
        EXPECT_EQ(RangeNameFind("MORE", File()), 0u);
        EXPECT_EQ(Dump(), before);
    }
}

// The copy of the cell layer (the clipboard's paste and the copy commands
// call it) carries what the copy commands carry.
class CellLayerCopy : public structtest::StructFixture {
protected:
    static std::string Text(const char* cell) {
        char text[200];
        CellFormulaText(At(cell), text, sizeof text);
        return text;
    }
};

TEST_F(CellLayerCopy, FormulasWithUndefinedNamesAndDeadRangesAreCopiedAsTheyAre) {
    Enter("A1", "+COSTS+B1");
    Enter("A2", "@SUM(D1..D3)+B2");
    // Deletes the whole range summed in A2, while B2 in the same formula lies left of the column
    // and stays valid.
    ASSERT_EQ(ColumnsDelete(Range("D1")), kErrOk);
    const std::string dead = Text("A2");
    ASSERT_EQ(dead.find("D1"), std::string::npos) << dead;
    struct Case {
        const char* from;
        const char* to;
        const char* text;
    } cases[] = {
        {"A1", "E5", "+COSTS+F5"},
        {"A1", "B:A1", "+COSTS+B1"},
        {"A2", "E6", ""},  // the dead range stays dead
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        ASSERT_EQ(CellCopyTo(At(c.from), At(c.to)), kErrOk);
        // An empty text means the expected one is built from the source: everything before the
        // last '+' is kept as the dead part, and B2, moved four columns and four rows from A2 to
        // E6, becomes F6.
        std::string expected = *c.text ? c.text : dead.substr(0, dead.rfind('+')) + "+F6";
        EXPECT_EQ(Text(c.to), expected);
    }
    // Defined at last, every copy reads the name's range.
    ASSERT_EQ(RangeNameAssign("COSTS", At("C1"), At("C1"), 0), kErrOk);
    Enter("C1", "5");
    Enter("F5", "2");
    // E5 holds +COSTS+F5, so 5 from C1 plus 2 gives 7.
    EXPECT_EQ(Num("E5"), 7);
}

TEST_F(CellLayerCopy, AnUndefinedNameCopiedIntoAnotherFileIsThatFilesName) {
    FileId second = -1;
    ASSERT_EQ(FileListAppend(1, "", &second), kErrOk);  // sheet D
    Enter("A1", "+COSTS*2");
    ASSERT_EQ(CellCopyTo(At("A1"), At("D:A1")), kErrOk);
    // The copy alone must have entered the name in the second file, since nothing else there
    // mentions COSTS.
    FarAddr there = RangeNameFind("COSTS", second);
    ASSERT_NE(there, 0u);
    EXPECT_EQ(RangeNameKind(there), kNodeUndefinedName);
    const uint32_t sheet = static_cast<uint32_t>(FileFirstSheet(second));
    // Defines the name in the second file only. The copied formula then reads 21 and doubles it to
    // 42, which it could not do if it still referred to the first file's COSTS.
    ASSERT_EQ(RangeNameAssign("COSTS", AddrMake(1, 0, sheet), AddrMake(1, 0, sheet), 0), kErrOk);
    ASSERT_EQ(CellStoreNumberValue(AddrMake(1, 0, sheet), 21), kErrOk);
    EXPECT_EQ(Num("D:A1"), 42);
}

}  // namespace
