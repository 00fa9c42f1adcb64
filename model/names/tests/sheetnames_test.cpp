#include <gtest/gtest.h>

#include <string>

#include "core/files/openfiles.h"
#include "core/undo/undo.h"
#include "model/cells/modelhooks.h"
#include "model/formula/compiler.h"
#include "model/formula/decompile.h"
#include "model/names/sheetnames.h"
#include "testsupport/memory_fixture.h"
#include "testsupport/model_fixture.h"

namespace {

class SheetNames : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure inside a helper ends only the helper; the macro makes it end SetUp too.
        ASSERT_NO_FATAL_FAILURE(testsupport::StartUndo(SheetNamesUndoRegister));
        testsupport::StartModel();
        SheetNamesReset();
        SheetNamesInstall();
        ASSERT_EQ(FileSheetsInsert(0, 3), kErrOk);  // sheets A to D
    }
    // The address code reaches the sheet names through two hooks. They are set to null here so
    // that they do not stay in place for tests that run afterwards.
    void TearDown() override {
        UndoDiscard(kUndoNotRecording);
        SheetNamesReset();
        AddrSetSheetNameLookup(nullptr);
        AddrSetSheetNameText(nullptr);
        ModelReset();
        testsupport::EndUndo();
    }
};

TEST_F(SheetNames, NamesThatReadAsSomethingElseAreRefused) {
    // AB12 is refused because it reads as a cell address, while 2024 has no letters and passes.
    // All cases name the same sheet, one after the other.
    struct Case {
        const char* text;
        ErrCode result;
    } cases[] = {
        {"Budget", kErrOk},
        {"  Padded", kErrOk},
        {"2024", kErrOk},
        {"!Bang", kErrSheetNameBad},
        {"@At", kErrSheetNameBad},
        {"$Cash", kErrSheetNameBad},
        {"Plus+Minus", kErrSheetNameBad},
        {"Col:on", kErrSheetNameBad},
        {"AB12", kErrSheetNameBad},
        {"Q", kErrSheetNameBad},       // would read as sheet letters
        {"FifteenLetters_", kErrOk},
        {"SixteenLetters__", kErrFileTooLong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SheetNameSet(1, c.text), c.result);
    }
    // The sixteen-letter name was refused last, so the fifteen-letter one before it must still be
    // there.
    EXPECT_STREQ(SheetNameGet(1), "FifteenLetters_");
}

TEST_F(SheetNames, FoundWithoutRegardToCaseAndByLetters) {
    ASSERT_EQ(SheetNameSet(2, "Sales"), kErrOk);
    EXPECT_EQ(SheetFindByName("SALES", 0), 2);
    EXPECT_EQ(SheetFindByName(" sales", -1), 2);
    // Sheet 1 has no name, so B is read as sheet letters.
    EXPECT_EQ(SheetFindByName("B", 0), 1);
    EXPECT_EQ(SheetFindByName("Z", 0), -1);  // beyond the file's sheets
    EXPECT_EQ(SheetFindByName("Costs", 0), -1);
    // References read the name in place of the letters.
    const char* p = "sales:B2";
    RangeRecord r;
    EXPECT_EQ(RangeParseText(&p, 0, &r, 0), kParseCell);
    // The last argument of AddrMake is the sheet: 2, the one named Sales.
    EXPECT_EQ(r.start, AddrMake(1, 1, 2));
    uint8_t code[kFormulaCodeBuffer];
    CompileResult res;
    EXPECT_EQ(FormulaCompile("+SALES:B2*2", AddrMake(0, 0, 0), code, &res), 0);
}

TEST_F(SheetNames, FormulasShowTheNamesOfNamedSheetsAndCompileBack) {
    // Sheets B and D get names and C stays without one, so the cases can mix names and letters.
    // The name 2024 is all digits and must still be read as a sheet in front of the colon.
    ASSERT_EQ(SheetNameSet(1, "Salg"), kErrOk);
    ASSERT_EQ(SheetNameSet(3, "2024"), kErrOk);
    struct Case {
        const char* typed;
        const char* shown;
    } cases[] = {
        {"+B:A1", "+Salg:A1"},
        {"+$B:$A$1*2", "+$Salg:$A$1*2"},
        {"@SUM(B:A1..B:C3)", "@SUM(Salg:A1..Salg:C3)"},
        {"@SUM(A:A1..C:B2)", "@SUM(A1..C:B2)"},      // a range across it names only its corners
        {"+C:A1+B:A1", "+C:A1+Salg:A1"},             // only the named sheet is written by name
        {"+D:A1", "+2024:A1"},
        {"@SUM(D:A1..D:B2)*2", "@SUM(2024:A1..2024:B2)*2"},
        {"2*D:B7", "2*2024:B7"},
    };
    // The formula stands on sheet A, which is why references to A lose their sheet part in the
    // shown text: A:A1 becomes A1.
    const CellAddr at = AddrMake(0, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        uint8_t code[kFormulaCodeBuffer];
        CompileResult res;
        ASSERT_EQ(FormulaCompile(c.typed, at, code, &res), 0);
        char text[200];
        FormulaDecompileText(code, res.codeLength, at, text, sizeof text);
        EXPECT_STREQ(text, c.shown);
        // The text shown compiles to the same code.
        uint8_t again[kFormulaCodeBuffer];
        CompileResult res2;
        ASSERT_EQ(FormulaCompile(text, at, again, &res2), 0);
        char text2[200];
        FormulaDecompileText(again, res2.codeLength, at, text2, sizeof text2);
        // The second compilation is judged by its text, which must equal the first.
        EXPECT_STREQ(text2, c.shown);
    }
}

TEST_F(SheetNames, TheHighestNamedSheetFollowsNamesAndColours) {
    EXPECT_EQ(SheetExtrasHighest(), -1);
    ASSERT_EQ(SheetNameSet(1, "One"), kErrOk);
    ASSERT_EQ(SheetTabColorSet(3, 5), kErrOk);
    // A colour counts as much as a name, and setting colour 0 removes it: the highest sheet drops
    // from 3 back to 1. With neither left the answer is -1.
    EXPECT_EQ(SheetExtrasHighest(), 3);
    ASSERT_EQ(SheetTabColorSet(3, 0), kErrOk);
    EXPECT_EQ(SheetExtrasHighest(), 1);
    SheetExtrasClear(1);
    EXPECT_EQ(SheetExtrasHighest(), -1);
    EXPECT_EQ(SheetNameGet(1), nullptr);
}

TEST_F(SheetNames, NamesMoveWithTheirSheets) {
    ASSERT_EQ(SheetNameSet(1, "Keep"), kErrOk);
    ASSERT_EQ(SheetNameSet(2, "Gone"), kErrOk);
    ASSERT_EQ(SheetTabColorSet(3, 4), kErrOk);
    // Entries from sheet 1 on move up by two: Keep from 1 to 3, Gone from 2 to 4 and the colour
    // from 3 to 5. The call moves names and colours alone; no sheets are inserted here.
    SheetExtrasShift(1, 2);  // two sheets in front of B
    EXPECT_EQ(SheetNameGet(1), nullptr);
    EXPECT_STREQ(SheetNameGet(3), "Keep");
    EXPECT_STREQ(SheetNameGet(4), "Gone");
    EXPECT_EQ(SheetTabColor(5), 4);
    EXPECT_EQ(SheetExtrasHighest(), 5);
    // A negative count drops the entries of sheets 3 and 4 and moves the rest down, so the colour
    // goes from 5 to 3.
    SheetExtrasShift(3, -2);  // Keep and Gone go
    EXPECT_EQ(SheetNameGet(3), nullptr);
    EXPECT_EQ(SheetTabColor(3), 4);
    EXPECT_EQ(SheetExtrasHighest(), 3);
}

TEST_F(SheetNames, UndoSetsTheOldNameAndColourBack) {
    ASSERT_EQ(SheetNameSet(0, "First"), kErrOk);
    ASSERT_EQ(SheetTabColorSet(0, 3), kErrOk);
    // First and colour 3 were set before the command, so one undo must bring both back rather than
    // clear them.
    UndoBeginCommand();
    ASSERT_EQ(SheetNameSet(0, "Second"), kErrOk);
    ASSERT_EQ(SheetTabColorSet(0, 7), kErrOk);
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_STREQ(SheetNameGet(0), "First");
    EXPECT_EQ(SheetTabColor(0), 3);
    // Suppressed (a file being read): nothing to take back.
    SheetNameUndoSuppress(true);
    UndoBeginCommand();
    ASSERT_EQ(SheetNameSet(0, "Third"), kErrOk);
    ASSERT_EQ(UndoCommand(), kErrOk);
    // The switch is not tied to a command and has to be turned off again, or later changes would
    // go unrecorded.
    SheetNameUndoSuppress(false);
    EXPECT_STREQ(SheetNameGet(0), "Third");
}

}  // namespace
