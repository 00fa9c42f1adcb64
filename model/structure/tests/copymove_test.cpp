#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/files/links.h"
#include "model/attrs/attrs.h"
#include "model/attrs/stylepool.h"
#include "model/cells/store.h"
#include "model/formula/decompile.h"
#include "model/structure/copymove.h"
#include "model/structure/structure.h"
#include "model/structure/tests/structfixture.h"

namespace {

using structtest::StructFixture;

struct Expect {
    const char* cell;
    const char* refs;   // "-": no formula
};

// A copy from source to dest, the references it leaves in the copied
// formulas, and undo giving back the whole model.
struct CopyCase {
    const char* source;
    const char* dest;
    std::vector<Expect> after;
};

class CopyMoveTest : public StructFixture {
protected:
    static void ExpectCopies(const std::vector<CopyCase>& cases) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.source) + " -> " + c.dest);
            std::string before = Dump();
            BeginCommand();
            ASSERT_EQ(RangeCopy(Range(c.source), Range(c.dest)), kErrOk);
            for (const Expect& e : c.after) EXPECT_EQ(RefsAt(e.cell), e.refs) << e.cell;
            ASSERT_EQ(UndoCommand(), kErrOk);
            EXPECT_EQ(Dump(), before);
        }
    }
};

// Relative parts move with the copy, absolute ones stay; a single source
// row or column repeats along a larger destination.
TEST_F(CopyMoveTest, CopiedFormulasAreRebasedOnTheirNewPlace) {
    Enter("A:C3", "+A1+$A$1+A$1+$A1+@SUM(A1..B2)+@SUM($A$1..$B$2)");
    ExpectCopies({
        {"A:C3", "A:E7",
         {{"A:E7", "A:C5 A:$A$1 A:C$1 A:$A5 A:C5..A:D6 A:$A$1..A:$B$2"}}},
        {"A:C3", "B:C4",
         {{"B:C4", "B:A2 A:$A$1 B:A$1 B:$A2 B:A2..B:B3 A:$A$1..A:$B$2"}}},
        {"A:C3", "A:D3..A:F3",
         {{"A:D3", "A:B1 A:$A$1 A:B$1 A:$A1 A:B1..A:C2 A:$A$1..A:$B$2"},
          {"A:F3", "A:D1 A:$A$1 A:D$1 A:$A1 A:D1..A:E2 A:$A$1..A:$B$2"}}},
        // One row up from row 1 wraps to the last row.
        {"A:C3", "A:C1", {{"A:C1", "A:A8191 A:$A$1 A:A$1 A:$A8191 A:A8191..A:B8192 A:$A$1..A:$B$2"}}},
    });
}

// A relative sheet moved past the file's last sheet stays on that last
// sheet: the sheets after it belong to no file or to another one.
TEST_F(CopyMoveTest, ASheetMovedPastTheLastSheetStaysInTheFile) {
    Enter("A:B2", "+C:A1");
    Enter("A:B3", "@SUM(B:A1..C:B2)");
    Enter("B:B2", "+B:A1");
    ExpectCopies({
        {"A:B2", "B:D5", {{"B:D5", "C:C4"}}},
        {"A:B2", "C:D5", {{"C:D5", "C:C4"}}},
        {"A:B3", "B:B3", {{"B:B3", "C:A1..C:B2"}}},
        {"B:B2", "C:B2", {{"C:B2", "C:A1"}}},
        {"B:B2", "A:B2", {{"A:B2", "A:A1"}}},
    });
}

TEST_F(CopyMoveTest, TheSourceRepeatsOnlyAlongAnAxisWhereItIsOneDeep) {
    Enter("A1", "1");
    Enter("A2", "2");
    Enter("A3", "3");
    ASSERT_EQ(RangeCopy(Range("A1"), Range("B1..B10")), kErrOk);
    for (int row = 1; row <= 10; ++row) EXPECT_EQ(Num(("B" + std::to_string(row)).c_str()), 1) << row;
    ASSERT_EQ(RangeCopy(Range("A1..A3"), Range("C1..C10")), kErrOk);
    EXPECT_EQ(Num("C3"), 3);
    EXPECT_TRUE(CellRefIsEmpty(CellRefGet(At("C4"))));
    // One row across several sheets.
    ASSERT_EQ(RangeCopy(Range("A1..A3"), Range("B:D1..C:D1")), kErrOk);
    EXPECT_EQ(Num("B:D2"), 2);
    EXPECT_EQ(Num("C:D3"), 3);
}

// Overlapping source and destination: every value arrives as it was before
// the command, in each direction.
TEST_F(CopyMoveTest, OverlappingCopiesAndMovesReadEverySourceCellFirst) {
    struct Case {
        const char* name;
        std::function<ErrCode()> op;
        std::vector<std::pair<const char*, long double>> values;
    } cases[] = {
        {"copy down", [] { return RangeCopy(Range("A1..B3"), Range("A2")); }, {{"A1", 1}, {"A2", 1}, {"A4", 3}, {"B4", 30}}},
        {"copy up", [] { return RangeCopy(Range("A2..B4"), Range("A1")); }, {{"A1", 2}, {"A3", 4}, {"A4", 4}, {"B1", 20}}},
        {"copy right", [] { return RangeCopy(Range("A1..B4"), Range("B1")); }, {{"B1", 1}, {"C1", 10}, {"C4", 40}}},
        {"move down", [] { return RangeMove(Range("A1..B4"), Range("A2")); }, {{"A2", 1}, {"A5", 4}, {"B5", 40}}},
        {"move up and left", [] { return RangeMove(Range("B2..B4"), Range("A1")); }, {{"A1", 20}, {"A3", 40}, {"B4", -999}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelReset();
        FileSheetsInsert(0, 2);
        for (int row = 1; row <= 4; ++row) {
            Enter(("A" + std::to_string(row)).c_str(), std::to_string(row).c_str());
            Enter(("B" + std::to_string(row)).c_str(), std::to_string(10 * row).c_str());
        }
        std::string before = Dump();
        BeginCommand();
        ASSERT_EQ(c.op(), kErrOk);
        for (const auto& v : c.values) EXPECT_EQ(Num(v.first), v.second) << v.first;
        ASSERT_EQ(UndoCommand(), kErrOk);
        EXPECT_EQ(Dump(), before);
    }
}

// A move is a structure change: references to the moved cells follow
// them, references to the cells it overwrites become error references.
TEST_F(CopyMoveTest, AMoveTakesReferencesAlong) {
    Enter("A1", "1");
    Enter("A2", "2");
    Enter("C1", "5");
    Enter("B:A1", "+A:A1+A:A2+A:C1");
    Enter("B:A2", "@SUM(A:A1..A:A2)");
    Enter("B:A3", "@SUM($A:$A$1..$A:$A$2)");
    Enter("B:A4", "@SUM(A:A2..A:C2)");
    Enter("A4", "+A1*10");
    std::string before = Dump();
    BeginCommand();
    ASSERT_EQ(RangeMove(Range("A1..A4"), Range("C1")), kErrOk);
    EXPECT_EQ(RefsAt("B:A1"), "A:C1 A:C2 !A:C1");
    EXPECT_EQ(RefsAt("B:A2"), "A:C1..A:C2");
    EXPECT_EQ(RefsAt("B:A3"), "A:$C$1..A:$C$2");
    EXPECT_EQ(RefsAt("B:A4"), "!range");   // its end corner was overwritten
    EXPECT_EQ(RefsAt("C4"), "A:C1");
    EXPECT_EQ(Num("C4"), 10);
    EXPECT_EQ(Num("B:A3"), 3);
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(Dump(), before);

    // No distance: nothing changes.
    BeginCommand();
    EXPECT_EQ(RangeMove(Range("A1..A4"), Range("A1")), kErrOk);
    EXPECT_EQ(Dump(), before);
}

TEST_F(CopyMoveTest, CopyAsValuesAndTransposeStoreValues) {
    Enter("A1", "4");
    Enter("A2", "+A1*2");
    Enter("A3", "+\"abc\"");
    Enter("A4", "@ERR");
    ASSERT_EQ(RangeCopyValues(Range("A1..A4"), Range("B1")), kErrOk);
    EXPECT_EQ(CellKind(CellRefGet(At("B2"))), kCellNumber);
    EXPECT_EQ(Num("B2"), 8);
    EXPECT_STREQ(TextCellAt(At("B3")), "abc");
    EXPECT_EQ(LabelPrefixAt(At("B3")), '\'');
    EXPECT_EQ(CellKind(CellRefGet(At("B4"))), kCellErr);

    // A column onto a row, overlapping its own first cell.
    std::string before = Dump();
    BeginCommand();
    ASSERT_EQ(RangeTranspose(Range("A1..A3"), Range("A1"), kTransposeRowsColumns), kErrOk);
    EXPECT_EQ(Num("A1"), 4);
    EXPECT_EQ(Num("B1"), 8);
    EXPECT_STREQ(TextCellAt(At("C1")), "abc");
    EXPECT_EQ(CellKind(CellRefGet(At("A2"))), kCellFormula);   // outside the destination row
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(Dump(), before);

    ASSERT_EQ(RangeTranspose(Range("A1..A2"), Range("D1"), kTransposeRowsSheets), kErrOk);
    EXPECT_EQ(Num("A:D1"), 4);
    EXPECT_EQ(Num("B:D1"), 8);
}

TEST_F(CopyMoveTest, LimitsAreCheckedBeforeAnythingChanges) {
    Enter("A1", "1");
    Enter("B1", "2");
    FileId other = -1;
    ASSERT_EQ(FileListAppend(1, "", &other), kErrOk);   // sheet D is another file's
    struct Case {
        const char* name;
        std::function<ErrCode()> op;
        ErrCode result;
    } cases[] = {
        {"copy past column IV", [] { return RangeCopy(Range("A1..B1"), Range("IV1")); }, kErrStylePoolFull},
        {"copy past row 8192", [] { return RangeCopy(Range("A1..A2"), Range("A8192")); }, kErrStylePoolFull},
        {"copy past the file's last sheet", [] { return RangeCopy(Range("A:A1..B:A1"), Range("C:A1")); },
         kErrCombineTooManySheets},
        {"move past row 8192", [] { return RangeMove(Range("A1..A2"), Range("C8192")); }, kErrCombineTooManySheets},
        {"move past column IV", [] { return RangeMove(Range("A1..B1"), Range("IV1")); }, kErrStylePoolFull},
        {"move into another file", [] { return RangeMove(Range("A1"), RangeMake(AddrMake(0, 0, 3), AddrMake(0, 0, 3))); },
         kErrMoveOtherFile},
        {"transpose past the file's sheets", [] { return RangeTranspose(Range("A1..B1"), Range("C:A1"), kTransposeColumnsSheets); },
         kErrSheetBeyondFile},
        {"transpose past row 8192", [] { return RangeTranspose(Range("A1..B1"), Range("A8192"), kTransposeRowsColumns); },
         kErrStylePoolFull},
        {"copy from no range", [] { return RangeCopy(RangeRecord{}, Range("A5")); }, kErrNotARange},
    };
    std::string before = Dump();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.op(), c.result);
        EXPECT_EQ(Dump(), before);
    }
}

}  // namespace

namespace {

class CopyAttributesTest : public StructFixture {};

// Formats travel with a copy, transpose or move inside one file, and undo
// takes them back.
TEST_F(CopyAttributesTest, AttributesArriveWithTheCopiedCells) {
    Enter("A1", "1");
    Enter("B1", "2");
    const AttrWord first = CellAttrRawGet(At("A1")) ^ 0x0Fu;   // another number format
    const AttrWord second = CellAttrRawGet(At("B1")) ^ 0x0Au;
    ASSERT_EQ(CellAttrSet(At("A1"), first), kErrOk);
    ASSERT_EQ(CellAttrSet(At("B1"), second), kErrOk);
    const std::string before = Dump();
    BeginCommand();
    ASSERT_EQ(RangeCopy(Range("A1..B1"), Range("C3..D5")), kErrOk);
    EXPECT_EQ(CellAttrRawGet(At("C3")), first);
    EXPECT_EQ(CellAttrRawGet(At("D5")), second);
    ASSERT_EQ(RangeTranspose(Range("A1..B1"), Range("F1"), kTransposeRowsColumns), kErrOk);
    EXPECT_EQ(CellAttrRawGet(At("F2")), second);
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(Dump(), before);

    // A move takes them along and leaves the initial word behind.
    BeginCommand();
    ASSERT_EQ(RangeMove(Range("A1..B1"), Range("B2")), kErrOk);
    EXPECT_EQ(CellAttrRawGet(At("B2")), first);
    EXPECT_EQ(CellAttrRawGet(At("C2")), second);
    EXPECT_EQ(CellAttrRawGet(At("A1")), kAttrInitial);
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(Dump(), before);
}

}  // namespace

namespace {

// Two open files: the fixture's (sheets A to C) and a second one of two
// sheets (D and E).
class CopyAcrossFilesTest : public CopyMoveTest {
protected:
    FileId second = -1;
    void SetUp() override {
        CopyMoveTest::SetUp();
        ASSERT_EQ(FileListAppend(2, "", &second), kErrOk);
        ASSERT_EQ(FileFirstSheet(second), 3);
    }
};

// An absolute sheet moves by the distance between the two files, and no
// copied reference leaves the target file; an absolute reference to a
// named cell or range stays on the source file's cells.
TEST_F(CopyAcrossFilesTest, ReferencesAreRebasedIntoTheTargetFile) {
    Enter("A:B9", "21");
    ASSERT_EQ(RangeNameAssign("RATE", At("A:B9"), At("A:B9"), 0), kErrOk);
    ASSERT_EQ(RangeNameAssign("BOX", At("A:A5"), At("A:B6"), 0), kErrOk);
    Enter("A:C3", "+A1+$A$1+$C:$A$1+C:A1");
    Enter("A:C4", "@SUM(A1..B2)+@SUM($A$1..$B$2)+@SUM($A$5..$B$6)");
    Enter("A:C5", "+$B$9*2+B9");
    Enter("E:C3", "+$A$1+A1");
    ExpectCopies({
        {"A:C3..A:C5", "D:C3",
         {{"D:C3", "D:A1 D:$A$1 E:$A$1 E:A1"},
          {"D:C4", "D:A1..D:B2 D:$A$1..D:$B$2 A:$A$5..A:$B$6"},
          {"D:C5", "A:$B$9..A:$B$9 D:B9"}}},
        {"A:C3", "E:C4", {{"E:C4", "E:A2 D:$A$1 E:$A$1 E:A2"}}},
        {"E:C3", "A:C7", {{"A:C7", "B:$A$1 A:A5"}}},
    });
    // The named cell is still read where it lives.
    ASSERT_EQ(RangeCopy(Range("A:C5"), Range("D:C5")), kErrOk);
    EXPECT_EQ(Num("D:C5"), 42);
    Enter("A:B9", "5");
    EXPECT_EQ(Num("D:C5"), 10);
}

// A reference to a name not defined yet goes on naming it, and one that
// died stays dead: neither stops the copy.
TEST_F(CopyAcrossFilesTest, UndefinedNamesAndDeadRangesAreCopiedAsTheyAre) {
    Enter("A:A1", "+LATER*2");
    Enter("A:C1", "@SUM(B1..B3)");
    ASSERT_EQ(ColumnsDelete(Range("A:B1")), kErrOk);   // the sum's range dies
    ASSERT_EQ(RefsAt("A:B1"), "!range");
    for (const char* dest : {"A:A5", "D:A5"}) {
        SCOPED_TRACE(dest);
        const std::string before = Dump();
        BeginCommand();
        ASSERT_EQ(RangeCopy(Range("A:A1..A:B1"), Range(dest)), kErrOk);
        const CellAddr to = At(dest);
        EXPECT_EQ(structtest::Refs(to + (1u << 24)), "!range");
        EXPECT_NE(RangeNameFind("LATER", FileOfSheet(static_cast<int>(AddrSheet(to)))), 0u);
        ASSERT_EQ(UndoCommand(), kErrOk);
        EXPECT_EQ(Dump(), before);
    }
    // Defined in the copy's file, the name gives the copy its value.
    ASSERT_EQ(RangeCopy(Range("A:A1"), Range("D:A5")), kErrOk);
    Enter("D:H9", "21");
    ASSERT_EQ(RangeNameAssign("LATER", At("D:H9"), At("D:H9"), 0), kErrOk);
    EXPECT_EQ(Num("D:A5"), 42);
    EXPECT_EQ(RangeNameKind(RangeNameFind("LATER", 0)), kNodeUndefinedName);
}

// A word's number format and flags mean the same in every file; its style
// is found or added in the target file's own pool, whose indexes differ.
TEST_F(CopyAcrossFilesTest, FormatsAndStylesGoIntoTheTargetFile) {
    struct Case {
        const char* name;
        ErrCode (*copy)(const RangeRecord&, const RangeRecord&);
    };
    const Case cases[] = {{"copy", RangeCopy}, {"copy as values", RangeCopyValues}};
    const uint8_t shaded[kStyleRecordSize] = {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const uint8_t boxed[kStyleRecordSize] = {0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const uint8_t keepNothing[kStyleRecordSize] = {};
    ASSERT_EQ(RangeSetStyle(Range("E:H9"), boxed, keepNothing), kErrOk);   // the target's pool differs
    Enter("A:A1", "46053");
    Enter("A:A2", "+A1");
    ASSERT_EQ(RangeSetAttr(Range("A:A1..A:A2"), kAttrFormatMask, 0x25), kErrOk);
    ASSERT_EQ(RangeSetStyle(Range("A:A1..A:A2"), shaded, keepNothing), kErrOk);
    const AttrWord word = CellAttrRawGet(At("A:A1"));
    ASSERT_NE(AttrStyleIndex(word), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = Dump();
        BeginCommand();
        ASSERT_EQ(c.copy(Range("A:A1..A:A2"), Range("D:B1..D:C1")), kErrOk);
        for (const char* cell : {"D:B1", "D:B2", "D:C1", "D:C2"}) {
            const AttrWord got = CellAttrRawGet(At(cell));
            EXPECT_EQ(got & kAttrFormatPart, word & kAttrFormatPart) << cell;
            uint8_t style[kStyleRecordSize];
            AttrWordStyleGet(static_cast<int>(AddrSheet(At(cell))), got, style);
            EXPECT_EQ(std::string(style, style + kStyleRecordSize), std::string(shaded, shaded + kStyleRecordSize))
                << cell;
        }
        ASSERT_EQ(UndoCommand(), kErrOk);
        EXPECT_EQ(Dump(), before);
    }
}

TEST_F(CopyAcrossFilesTest, AMoveStaysInItsFile) {
    Enter("A:A1", "1");
    const std::string before = Dump();
    EXPECT_EQ(RangeMove(Range("A:A1"), Range("D:A1")), kErrMoveOtherFile);
    EXPECT_EQ(Dump(), before);
}

// Moved into another file the cells arrive as a copy (a formula re-based
// into that file, a reference from outside left on the emptied cell) and
// the source is left empty, formats and all; one undo brings both back.
TEST_F(CopyAcrossFilesTest, AMoveIntoAnotherFileCopiesAndEmptiesTheSource) {
    Enter("A:A1", "10");
    Enter("A:A2", "+A1*2");
    Enter("A:B1", "+A2+1");
    ASSERT_EQ(RangeSetAttr(Range("A:A1..A:A2"), kAttrFormatMask, 0x25), kErrOk);
    const AttrWord formatted = CellAttrRawGet(At("A:A1"));
    const AttrWord initial = CellAttrRawGet(At("A:Z100"));
    const std::string before = Dump();
    BeginCommand();
    ASSERT_EQ(RangeMoveBetweenFiles(Range("A:A1..A:A2"), Range("E:C3")), kErrOk);
    EXPECT_EQ(Num("E:C3"), 10);
    EXPECT_EQ(RefsAt("E:C4"), "E:C3");
    EXPECT_EQ(Num("E:C4"), 20);
    EXPECT_EQ(RefsAt("A:A1"), "-");
    EXPECT_EQ(RefsAt("A:A2"), "-");
    EXPECT_EQ(Num("A:A2"), -999) << "the source cell is empty";
    EXPECT_EQ(RefsAt("A:B1"), "A:A2") << "a reference from outside stays in its own file";
    EXPECT_EQ(Num("A:B1"), 1);
    EXPECT_EQ(CellAttrRawGet(At("E:C4")) & kAttrFormatPart, formatted & kAttrFormatPart);
    EXPECT_EQ(CellAttrRawGet(At("A:A2")), initial);
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(Dump(), before);

    // Within one file it is the move itself: the reference follows.
    ASSERT_EQ(RangeMoveBetweenFiles(Range("A:A1..A:A2"), Range("B:C3")), kErrOk);
    EXPECT_EQ(RefsAt("A:B1"), "B:C4");
}

// What would leave the source half emptied, or the copy nowhere, is
// refused before anything changes.
TEST_F(CopyAcrossFilesTest, AMoveIntoAnotherFileIsRefusedWholeOrNotAtAll) {
    Enter("A:A1", "1");
    Enter("A:B1", "2");
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* source;
        const char* dest;
        ErrCode err;
    } cases[] = {
        {"a protected source", [] { SheetProtectSet(0, true); FileProtectionSet(0, true); }, "A:A1..A:B1", "D:A1",
         kErrProtectedCell},
        {"a sealed source file", [] { FileSetLocked(0, true); }, "A:A1..A:B1", "D:A1", kErrFileSealed},
        {"a protected destination", [this] { SheetProtectSet(3, true); FileProtectionSet(second, true); },
         "A:A1..A:B1", "D:A1", kErrProtectedCell},
        {"past the sheet's last column", [] {}, "A:A1..A:B1", "D:IV1", kErrStylePoolFull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const std::string before = Dump();
        EXPECT_EQ(RangeMoveBetweenFiles(Range(c.source), Range(c.dest)), c.err);
        EXPECT_EQ(Dump(), before);
        SheetProtectSet(0, false);
        SheetProtectSet(3, false);
        FileProtectionSet(0, false);
        FileProtectionSet(second, false);
        FileSetLocked(0, false);
    }
}

}  // namespace

namespace {

// A named range copied into another file keeps reading the source's cells,
// and its text says so with the source's file name: typed back, it means the
// same range, not a name of the target file. A source never saved has no
// name to give, and its empty prefix still keeps the text from naming a
// name of the target.
TEST_F(CopyAcrossFilesTest, ANamedRangeOfTheSourceIsWrittenWithItsFile) {
    for (const char* path : {"", "D:\\KVARTAL.CW4"}) {
        SCOPED_TRACE(path);
        ASSERT_EQ(FileSetPath(0, path), kErrOk);
        Enter("A:A5", "20");
        Enter("A:B6", "22");
        ASSERT_EQ(RangeNameAssign("BOX", At("A:A5"), At("A:B6"), 0), kErrOk);
        Enter("A:C4", "@SUM($BOX)");
        ASSERT_EQ(RangeCopy(Range("A:C4"), Range("D:C4")), kErrOk);
        EXPECT_EQ(Num("D:C4"), 42);
        char text[200] = {};
        CellFormulaDecompile(At("D:C4"), text, sizeof text, kDecompileNames);
        EXPECT_EQ(std::string(text), std::string("@SUM(<<") + path + ">>$BOX)");
    }
    // The link the second copy made must not outlive the test.
    LinkTableReset();
    StructChangeUndoRegister();
    ASSERT_EQ(FileSetPath(0, ""), kErrOk);
}

}  // namespace
