// The cell, selection and format commands as a macro runs them on the
// started program: what each leaves in the cells, the selection list, the
// cell pointer, the pane and the cells' formats; the argument errors with
// their messages; and that undo takes each change back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "calc/functions/date_serial.h"
#include "commands/glue/textmacro.h"
#include "commands/runner/runner.h"
#include "commands/tests/macro_fixture.h"
#include "core/app/mainloop.h"
#include "core/files/openfiles.h"
#include "core/undo/undo.h"
#include "display/display.h"
#include "display/nav/moves.h"
#include "frame/keys/translate.h"
#include "platform/screen/testapi.h"
#include "display/paint/cellattrs.h"
#include "display/select/selection.h"
#include "model/attrs/attrs.h"
#include "model/attrs/layer.h"
#include "model/attrs/fontattrs.h"
#include "model/cells/entry.h"
#include "model/names/sheetnames.h"
#include "model/recalc/recalc.h"

namespace {

using macrotest::MacroTest;

// Adds the selection list, sheet name, clock and recalculation mode to the state that the base
// fixture looks after. Helpers take the column first and then the row, both from zero and on sheet
// 0, so B2 is (1, 1) and C1 is (2, 0).
class MacroCommandTest : public MacroTest {
protected:
    void SetUp() override {
        MacroTest::SetUp();
        // A skip or fatal failure inside the base SetUp only returns from that function, so it has
        // to be asked for here before the selection list is touched.
        if (IsSkipped() || HasFatalFailure()) return;
        SelListClear();
    }
    void TearDown() override {
        // These settings belong to the program, not to the fixture, and would carry over into the
        // next test. They are put back here rather than at the end of a test body, because a
        // failed ASSERT leaves the body early.
        RecalcSetAutomatic(true);
        // Drops the clock source that the wait test installs; without this later tests would go on
        // reading its fixed time.
        ClockSetSource(nullptr, nullptr);
        SelListClear();
        SheetNameSet(0, "");
        MacroTest::TearDown();
    }

    // What a cell holds, as a short text for comparing: a number, 'label,
    // or "" when empty.
    static std::string Show(int column, int row) {
        // Emptiness is asked first, then text, then number. A filled cell that yields neither text
        // nor number gives "?", so it can't pass for an empty one in a comparison.
        if (Empty(column, row)) return "";
        if (const char* t = TextCellAt(At(column, row))) return std::string("'") + t;
        long double v = 0;
        if (!CellNumberAt(At(column, row), &v)) return "?";
        char buffer[64];
        // Ten significant digits without trailing zeros: a computed 30 reads "30", and rounding
        // noise beyond the tenth digit does not spoil the comparison.
        std::snprintf(buffer, sizeof buffer, "%.10Lg", v);
        return buffer;
    }
    // Gives a default record when the list has no current range, so callers check the count before
    // they compare its ends.
    static RangeRecord Current() {
        RangeRecord r;
        return SelListCurrent(&r, true) == 1 ? r : RangeRecord{};
    }
    static RangeRecord Range(int c0, int r0, int c1, int r1) { return RangeMake(At(c0, r0), At(c1, r1)); }
    // CellStyleGet wants the row before the column, the reverse of this helper and of At. The
    // caller supplies a buffer of kStyleRecordSize bytes.
    static void Style(int column, int row, uint8_t out[kStyleRecordSize]) { CellStyleGet(0, row, column, out); }
    // Size, face, bold, italic, text colour and rotation are read from here; underline is not, the
    // tests find it in the top three bits of style byte 1.
    static FmtFontDesc Font(int column, int row) {
        FmtFontDesc font;
        CellStyleAccess(At(column, row), 0, true, nullptr, &font, nullptr);
        return font;
    }
};

// ---- cell and range data ----

TEST_F(MacroCommandTest, CellCommandsLeaveTheCellsAsTheySay) {
    // The expected content is written in the form Show returns, so a label carries a leading
    // apostrophe and "" means the cell must be empty.
    struct Cell {
        int column, row;
        const char* shows;
    };
    struct Case {
        const char* line;
        std::initializer_list<Cell> expect;
    };
    // A label holds 511 characters after its prefix: the 512 of the widest
    // form lose their last blank.
    const std::string widest = "'" + std::string(509, ' ') + "10";
    // Every case starts from A1=1, A2=2, C1=10 and C2=20. Two rows inserted at A2 therefore carry
    // the 2 down to A4 and the 20 to C4, while one column inserted at B1 carries the 10 to D1. The
    // widest label is 509 blanks plus the two digits, 511 characters after its prefix; its string
    // must outlive the table, which keeps only the pointer.
    const Case cases[] = {
        // Source placed below and beside the target, and gone from where it was.
        {"{LEGG-UNDER A1..A2;C1..C2}", {{0, 2, "10"}, {0, 3, "20"}, {2, 0, ""}, {2, 1, ""}}},
        {"{LEGG-TIL-HOYRE A1..A2;C1..C2}", {{1, 0, "10"}, {1, 1, "20"}, {2, 0, ""}}},
        // Typed entries: a formula is computed, text becomes a label.
        {"{SKRIV-INN \"+C1*3\";E1}", {{4, 0, "30"}}},
        {"{SKRIV-INN \"pris\";E2}", {{4, 1, "'pris"}}},
        {"{FLYTT E5;A1..A2}", {{4, 4, "1"}, {4, 5, "2"}, {0, 0, ""}}},
        {"{TRANSPONER E1;;A1..A2}", {{4, 0, "1"}, {5, 0, "2"}, {0, 0, "1"}}},
        {"{SETT-INN-RADER A2;2}", {{0, 1, ""}, {0, 3, "2"}, {2, 3, "20"}}},
        {"{SETT-INN-KOLONNER B1;1}", {{1, 0, ""}, {3, 0, "10"}}},
        // The displayed form: right-aligned in its width, or cut to none.
        {"{INNHOLD E1;C1;6}", {{4, 0, "'   10 "}}},
        {"{INNHOLD E1;A1;0}", {{4, 0, "'"}}},
        {"{INNHOLD E1;C1;600}", {{4, 0, widest.c_str()}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CommandsReset();
        // Clears A1..H8, which holds every cell the cases write. A leftover would do more than
        // confuse the comparison: placing cells under a target is refused with
        // kErrDestinationNotBlank when something already stands there.
        for (int column = 0; column < 8; ++column) {
            for (int row = 0; row < 8; ++row) ASSERT_EQ(CellErase(At(column, row)), 0);
        }
        Enter(0, 0, "1");
        Enter(0, 1, "2");
        Enter(2, 0, "10");
        Enter(2, 1, "20");
        Settle();
        ASSERT_EQ(Do(c.line), kErrOk) << LastBoxText();
        for (const Cell& e : c.expect) {
            EXPECT_EQ(Show(e.column, e.row), e.shows) << "column " << e.column << " row " << e.row;
        }
    }
}

// LISTE starts as A1 alone. C1..C2 is placed in A2..A3, so the name must end at A3 afterwards,
// where the 6 from C2 now stands.
TEST_F(MacroCommandTest, ANameThatATargetWasGivenByGrowsOverThePlacedRows) {
    Enter(0, 0, "1");
    Enter(2, 0, "5");
    Enter(2, 1, "6");
    ASSERT_EQ(RangeNameAssign("LISTE", At(0, 0), At(0, 0), kAssignRedefine), 0);
    ASSERT_EQ(Do("{LEGG-UNDER LISTE;C1..C2}"), kErrOk) << LastBoxText();
    // The name is looked up again after the command, so the range read is the one the file holds
    // now and not the one assigned above.
    FarAddr name = RangeNameFind("LISTE", FileOfSheet(0));
    RangeRecord r;
    ASSERT_EQ(RangeNameRange(name, &r), kErrOk);
    EXPECT_EQ(r.end, At(0, 2));
    EXPECT_EQ(Show(0, 2), "6");
}

// A formula that adds one to itself counts the passes.
TEST_F(MacroCommandTest, RecalculatingARangeMakesItsPassesUntilTheConditionHolds) {
    // The passes are read from the cell itself: B1 holds +B1+1, so each pass raises it by one and
    // the increase is the count.
    struct Case {
        const char* line;
        int passes;
    };
    // The condition is tested after a pass, not before the first. With B1>=4 the value goes 1, 2,
    // 3, 4 and stops after three passes; with the condition 1 a single pass is still made,
    // although the limit allows ten.
    const Case cases[] = {
        {"{BEREGN-RADER B1}", 1},
        {"{BEREGN-RADER B1;;3}", 3},
        {"{BEREGN-KOLONNER B1;;3}", 3},
        {"{BEREGN-RADER B1;B1>=4}", 3},   // B1 stands at 1 before
        {"{BEREGN-RADER B1;1;10}", 1},   // true at once
    };
    // With automatic recalculation on, entering the formula or settling could add passes of their
    // own and upset the count. TearDown switches it on again.
    RecalcSetAutomatic(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CommandsReset();
        // Erased before the formula is entered again, so that the count starts afresh; the B1>=4
        // case only gives three passes when B1 starts at 1.
        ASSERT_EQ(CellErase(At(1, 0)), 0);
        Enter(1, 0, "+B1+1");
        Settle();
        // The difference is compared, not the final value, so the cases without a condition on B1
        // do not depend on where it starts.
        long double before = Number(1, 0);
        ASSERT_EQ(Do(c.line), kErrOk) << LastBoxText();
        EXPECT_EQ(Number(1, 0) - before, c.passes);
    }
}

// The steps build on each other. Without a second argument the current sheet is named; with one,
// the sheet is found by its present name, so "Salg" must have been set first. Removal leaves no
// name at all: SheetNameGet gives null, not an empty string.
TEST_F(MacroCommandTest, SheetsAreNamedAndTheirNamesRemoved) {
    ASSERT_EQ(Do("{ARK-NAVN \"Salg\"}"), kErrOk) << LastBoxText();
    ASSERT_NE(SheetNameGet(0), nullptr);
    EXPECT_STREQ(SheetNameGet(0), "Salg");
    ASSERT_EQ(Do("{ARK-NAVN \"Budsjett\";\"Salg\"}"), kErrOk) << LastBoxText();
    EXPECT_STREQ(SheetNameGet(0), "Budsjett");
    ASSERT_EQ(Do("{ARK-NAVN-FJERN}"), kErrOk) << LastBoxText();
    EXPECT_EQ(SheetNameGet(0), nullptr);
}

// The table grows from F1: the name stands in column F as a label and what it refers to beside it
// in G. Only the presence of the second column is checked, not its wording.
TEST_F(MacroCommandTest, TheNameTableListsTheNamesOfTheFile) {
    ASSERT_EQ(RangeNameAssign("PRIS", At(0, 0), At(0, 3), kAssignRedefine), 0);
    ASSERT_EQ(Do("{NAVNETABELL F1}"), kErrOk) << LastBoxText();
    EXPECT_EQ(Show(5, 0), "'PRIS");
    EXPECT_FALSE(Empty(6, 0));
}

// ---- selection and scrolling ----

TEST_F(MacroCommandTest, SelectionCommandsSetThePointerAndTheSelectionList) {
    // A pointer of kAddrNone leaves the cell pointer unchecked, used where a range is removed or
    // replaced in the list. The current range is compared only when the count is above zero.
    struct Case {
        const char* lines;
        CellAddr pointer;
        int count;            // ranges in the selection list
        RangeRecord current;  // its current range when count > 0
    };
    // The list may hold more than the command names: VELG-TILLEGG E5..E6 from a bare pointer at A1
    // gives two entries, A1 and the new range, with the new one current. In the relative case the
    // start goes to B2 and the end to D5, that is 1+2 columns and 1+3 rows. The whole sheet runs
    // to column 255 and row 8191, counted from zero.
    const Case cases[] = {
        {"{VELG B2..C3}", At(1, 1), 1, Range(1, 1, 2, 2)},
        {"{VELG B2..C3;C3}", At(2, 2), 1, Range(1, 1, 2, 2)},
        // A single cell that replaces the selection is only the pointer.
        {"{VELG B2}", At(1, 1), 0, {}},
        {"{VELG-OMRADE B2..C3}", At(1, 1), 1, Range(1, 1, 2, 2)},
        {"{VELG-STILLE B2..C3}", At(1, 1), 1, Range(1, 1, 2, 2)},
        {"{VELG-TEKST \"B2..C3\"}", At(1, 1), 1, Range(1, 1, 2, 2)},
        {"{VELG B2..C3}{VELG-TILLEGG E5..E6}", At(4, 4), 2, Range(4, 4, 4, 5)},
        {"{VELG B2..C3}{SAMLING-LEGG-TIL E5..E6;E6}", At(4, 5), 2, Range(4, 4, 4, 5)},
        // Adding to a selection that is only the pointer keeps the pointer's cell.
        {"{VELG-TILLEGG E5..E6}", At(4, 4), 2, Range(4, 4, 4, 5)},
        {"{VELG B2..C3}{VELG-TILLEGG E5..E6}{SAMLING-FJERN E5..E6}", kAddrNone, 1, Range(1, 1, 2, 2)},
        {"{VELG B2..C3}{SAMLING-BYTT B2..C3;D4..D9}", kAddrNone, 1, Range(3, 3, 3, 8)},
        // From A1: the start moves one column and one row, the range reaches
        // two columns and three rows on.
        {"{VELG-RELATIVT 2;3;0;1;1;0}", At(1, 1), 1, Range(1, 1, 3, 4)},
        {"{VELG-ALLE}", At(0, 0), 1, Range(0, 0, 3, 5)},
        {"{VELG-ALLE AKTIVT-OMRADE}", At(0, 0), 1, Range(0, 0, 3, 5)},
        {"{VELG-ARK}", At(0, 0), 1, Range(0, 0, 255, 8191)},
        {"{VELG-ALLE ALLE-ARK}", At(0, 0), 1, Range(0, 0, 255, 8191)},
    };
    Enter(3, 5, "1");   // the active area ends at D6
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        CommandsReset();
        // Both the list and the pointer are set back for each case, since the relative and
        // additive commands start from them and the count would otherwise include earlier ranges.
        SelListClear();
        ASSERT_EQ(GotoCell(At(0, 0)), 0);
        ASSERT_EQ(Do(c.lines), kErrOk) << LastBoxText();
        if (c.pointer != kAddrNone) {
            EXPECT_EQ(CellPointerGet(), c.pointer);
        }
        EXPECT_EQ(SelListCount(), c.count);
        if (c.count > 0 && c.current.start != kAddrNone) {
            EXPECT_EQ(Current().start, c.current.start);
            EXPECT_EQ(Current().end, c.current.end);
        }
    }
}

TEST_F(MacroCommandTest, ScrollingMovesThePaneAndLeavesThePointer) {
    // Both corners are the pane's top-left cell; the pointer is expected at A1 in every case, so
    // it has no field.
    struct Case {
        CellAddr from;        // top-left before
        const char* line;
        CellAddr topLeft;     // after
    };
    // Scrolling stops at the sheet's edges instead of failing: column 10 plus 300 ends at 255, and
    // 5 minus 20 ends at 0. The last two take just one half of F30: the column form goes to column
    // 5 and keeps row 1, the row form goes to row 29 and keeps column 1.
    const Case cases[] = {
        {At(10, 0), "{RULL-KOLONNER 300}", At(255, 0)},
        {At(5, 0), "{RULL-KOLONNER -20}", At(0, 0)},
        {At(0, 10), "{RULL-RADER 5}", At(0, 15)},
        {At(0, 10), "{RULL-RADER -50}", At(0, 0)},
        {At(0, 0), "{RULL-TIL C20}", At(2, 19)},
        {At(1, 1), "{RULL-TIL-KOLONNE F30}", At(5, 1)},
        {At(1, 1), "{RULL-TIL-RAD F30}", At(1, 29)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CommandsReset();
        // The pointer is placed before the pane is scrolled. In the other order, moving to A1
        // could bring the pane back with it and lose the starting corner.
        ASSERT_EQ(GotoCell(At(0, 0)), 0);
        ASSERT_EQ(WindowScrollToCell(c.from), kErrOk);
        // Makes sure the pane really starts where the case says; otherwise a command that did
        // nothing might seem to have scrolled.
        ASSERT_EQ(TopLeftCell(), c.from);
        ASSERT_EQ(Do(c.line), kErrOk) << LastBoxText();
        EXPECT_EQ(TopLeftCell(), c.topLeft);
        EXPECT_EQ(CellPointerGet(), At(0, 0));
    }
}

// ---- styles and formats ----

TEST_F(MacroCommandTest, FormatCommandsSetTheFieldsOfTheCellsStyle) {
    // One field of the style record: the byte it lies in, the mask of its bits and the expected
    // value already shifted into place.
    struct Case {
        const char* line;
        int byte;
        uint8_t bits;
        uint8_t value;
    };
    // Byte 5 holds the vertical alignment in its two lowest bits and the horizontal in the next
    // three, so centred is 3 << 2, or 0x0C under the mask 0x1C. Byte 4 holds the pattern in its
    // upper six bits above two flag bits: pattern 12 with both colours given becomes 48 + 3 =
    // 0x33. One command can set several bytes, which is why some lines appear more than once.
    const Case cases[] = {
        {"{JUSTER-VANNRETT MIDTSTILT;B2}", 5, 0x1C, 3 << 2},
        {"{JUSTER HOYRE;B2}", 5, 0x1C, 2 << 2},
        {"{JUSTER-VANNRETT BLOKKJUSTERT;B2}", 5, 0x1C, 5 << 2},
        {"{JUSTER-VANNRETT VENSTRE;B2;JA;JA}", 6, 0x09, 0x09},
        {"{JUSTER-LODDRETT TOPP;B2}", 5, 0x03, 2},
        {"{JUSTER-LODDRETT MIDTEN;B2}", 5, 0x03, 1},
        {"{FARGE-BAKGRUNN 5;B2}", 3, 0xFF, 5},
        {"{FARGE-BAKGRUNN 5;B2}", 4, 0x01, 0x01},
        {"{FARGE-MONSTER 7;B2}", 2, 0xFF, 7},
        {"{MONSTER 10;B2}", 4, 0xFC, 10 << 2},
        // Underline style 6 is stored as 7, in the cell's style.
        {"{SKRIFT-EGENSKAP UNDERSTREKET;JA;B2;6}", 1, 0xE0, 7 << 5},
        {"{SKRIFT-STIL UNDERSTREKET;PA;B2}", 1, 0xE0, 1 << 5},
        // Several fields at once; those not given stay.
        {"{FARGER 4;12;6;;;B2}", 3, 0xFF, 4},
        {"{FARGER 4;12;6;;;B2}", 2, 0xFF, 6},
        {"{FARGER 4;12;6;;;B2}", 4, 0xFF, (12 << 2) | 0x03},
        {"{FARGER ;;;;;B2}", 4, 0xFF, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CommandsReset();
        // Starts B2 from a cleared style, because several cases share a byte. The last one depends
        // on it outright: a colour command with all its values left out must leave byte 4 at zero.
        ASSERT_EQ(RangeStyleFontClear(Range(1, 1, 1, 1)), kErrOk);
        ASSERT_EQ(Do(c.line), kErrOk) << LastBoxText();
        uint8_t style[kStyleRecordSize];
        Style(1, 1, style);
        EXPECT_EQ(style[c.byte] & c.bits, c.value);
        // The neighbour keeps its style.
        Style(2, 1, style);
        // C2 is never formatted in this test, so the same masked bits must be zero there; this
        // catches a command that reaches past its range.
        EXPECT_EQ(style[c.byte] & c.bits, 0);
    }
}

// The steps run on the same cell without a reset in between, so each one also shows that a command
// changes its own part of the font and keeps what the earlier ones set.
TEST_F(MacroCommandTest, FontCommandsChangeTheCellsFont) {
    ASSERT_EQ(Do("{SKRIFT-STORRELSE 14;B2}"), kErrOk) << LastBoxText();
    EXPECT_EQ(Font(1, 1).size, 14);
    ASSERT_EQ(Do("{SKRIFT-EGENSKAP FET;JA;B2}"), kErrOk) << LastBoxText();
    EXPECT_TRUE(Font(1, 1).styleFlags & kFontBold);
    EXPECT_EQ(Font(1, 1).size, 14);   // kept
    ASSERT_EQ(Do("{SKRIFT-EGENSKAP KURSIV;JA;B2}"), kErrOk) << LastBoxText();
    ASSERT_EQ(Do("{SKRIFT-EGENSKAP FET;NEI;B2}"), kErrOk) << LastBoxText();
    // Taking bold off must leave the italic set just before it, as the two are separate flags in
    // one field.
    EXPECT_FALSE(Font(1, 1).styleFlags & kFontBold);
    EXPECT_TRUE(Font(1, 1).styleFlags & kFontItalic);
    ASSERT_EQ(Do("{SKRIFT-NAVN \"Courier New\";B2}"), kErrOk) << LastBoxText();
    EXPECT_STREQ(Font(1, 1).face, "Courier New");
    ASSERT_EQ(Do("{FARGE-TEKST 4;B2}"), kErrOk) << LastBoxText();
    EXPECT_EQ(Font(1, 1).textColour, 4);
    ASSERT_EQ(Do("{FARGER ;;;9;;B2}"), kErrOk) << LastBoxText();
    EXPECT_EQ(Font(1, 1).textColour, 9);
    // Rotated by an angle: 45 degrees when none is given.
    ASSERT_EQ(Do("{RETNING 4;;B2}"), kErrOk) << LastBoxText();
    // The angle is kept in tenths of a degree, so 45 degrees reads 450. The direction itself sits
    // in the top three bits of the orientation code, hence the shift by five.
    EXPECT_EQ(Font(1, 1).escapement, 450);
    EXPECT_EQ(Font(1, 1).orientationCode >> 5, 4);
    ASSERT_EQ(Do("{RETNING 2;;B2}"), kErrOk) << LastBoxText();
    EXPECT_EQ(Font(1, 1).orientationCode >> 5, 2);
    // Choosing a direction without an angle must also clear the angle of the former one; otherwise
    // 450 would remain from the step above.
    EXPECT_EQ(Font(1, 1).escapement, 0);
}

TEST_F(MacroCommandTest, TheFontCommandSetsEveryGivenPartAndTheResetTakesThemBack) {
    ASSERT_EQ(Do("{SKRIFT \"Times New Roman\";16;JA;JA;JA;B2;2}"), kErrOk) << LastBoxText();
    FmtFontDesc font = Font(1, 1);
    EXPECT_STREQ(font.face, "Times New Roman");
    EXPECT_EQ(font.size, 16);
    EXPECT_EQ(font.styleFlags & (kFontBold | kFontItalic), kFontBold | kFontItalic);
    uint8_t style[kStyleRecordSize];
    Style(1, 1, style);
    // The last argument, underline style 2, is stored one higher, as 3, just as style 6 is stored
    // as 7. Zero is left to mean no underline.
    EXPECT_EQ(style[1] >> 5, 3);
    // Only the size given: the rest stays.
    ASSERT_EQ(Do("{SKRIFT ;10;;;;B2}"), kErrOk) << LastBoxText();
    EXPECT_EQ(Font(1, 1).size, 10);
    EXPECT_STREQ(Font(1, 1).face, "Times New Roman");
    ASSERT_EQ(Do("{SKRIFT-NULLSTILL B2}"), kErrOk) << LastBoxText();
    // D4 has not been formatted, so it shows what a plain cell's font is. Comparing with it avoids
    // writing the default face and size into the test.
    EXPECT_EQ(Font(1, 1).size, Font(3, 3).size);
    EXPECT_STREQ(Font(1, 1).face, Font(3, 3).face);
    EXPECT_EQ(Font(1, 1).styleFlags, Font(3, 3).styleFlags);
}

TEST_F(MacroCommandTest, BordersGoOnTheEdgesTheirKeywordNames) {
    struct Edges {
        int left, right, top, bottom;
    };
    // The column and row say which cell to inspect; for the outline it is one corner of the range
    // at a time.
    struct Case {
        const char* line;
        int column, row;
        Edges styles;
        Edges colours;
    };
    // A border style is stored one higher than it is given, leaving 0 for no border: 2 becomes 3
    // and 0 becomes 1. Colours are stored as given. For the outline of B2..C3, B2 gets just its
    // left and top edges and C3 its right and bottom ones. Switching the top edge off in the last
    // case clears its colour as well as its style.
    const Case cases[] = {
        // Display on with neither colour nor style: style 1, colour 0.
        {"{KANTLINJE RUTENETT;JA;B2}", 1, 1, {1, 1, 1, 1}, {0, 0, 0, 0}},
        {"{KANTLINJE TOPPKANT;JA;B2;5;2}", 1, 1, {0, 0, 3, 0}, {0, 0, 5, 0}},
        {"{KANTLINJE HOYREKANT;JA;B2;7}", 1, 1, {0, 0, 0, 0}, {0, 7, 0, 0}},
        {"{KANTLINJE BUNNKANT;JA;B2;;6}", 1, 1, {0, 0, 0, 7}, {0, 0, 0, 0}},
        {"{KANTLINJE SIDEKANT;JA;B2;;0}", 1, 1, {1, 0, 0, 0}, {0, 0, 0, 0}},
        // The outline: the range's own edges only.
        {"{KANTLINJE OMRISS;JA;B2..C3;;3}", 1, 1, {4, 0, 4, 0}, {0, 0, 0, 0}},
        {"{KANTLINJE OMRISS;JA;B2..C3;;3}", 2, 2, {0, 4, 0, 4}, {0, 0, 0, 0}},
        {"{KANTLINJE RUTENETT;JA;B2;3;2}{KANTLINJE TOPPKANT;NEI;B2}", 1, 1, {3, 3, 0, 3}, {3, 3, 0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CommandsReset();
        // Clears A1..E5, the formatted cells and a ring around them, so no edge from an earlier
        // case is left on a neighbour.
        ASSERT_EQ(RangeStyleFontClear(Range(0, 0, 4, 4)), kErrOk);
        ASSERT_EQ(Do(c.line), kErrOk) << LastBoxText();
        uint8_t style[kStyleRecordSize];
        Style(c.column, c.row, style);
        CellDisplay d;
        // The packed bytes are unfolded into one style and one colour per edge, so the test does
        // not depend on how borders are packed in the record.
        CellDisplayFromStyle(style, &d);
        EXPECT_EQ(d.border[kEdgeLeft], c.styles.left);
        EXPECT_EQ(d.border[kEdgeRight], c.styles.right);
        EXPECT_EQ(d.border[kEdgeTop], c.styles.top);
        EXPECT_EQ(d.border[kEdgeBottom], c.styles.bottom);
        EXPECT_EQ(d.borderColour[kEdgeLeft], c.colours.left);
        EXPECT_EQ(d.borderColour[kEdgeRight], c.colours.right);
        EXPECT_EQ(d.borderColour[kEdgeTop], c.colours.top);
        EXPECT_EQ(d.borderColour[kEdgeBottom], c.colours.bottom);
    }
}

// The table of styles counts from zero while the cell's word counts from one: the name is put in
// entry 2, and a cell given that style reads index 3. Index 0 means no named style, which is what
// B4, just below the range, must still have.
TEST_F(MacroCommandTest, ANamedStyleGoesIntoTheCellsWordByName) {
    FmtLayerRecord* layer = FmtLayerOfFile(FileOfSheet(0));
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(FmtStyleNameCompose(3, "Sum", layer->styleNames[2]), kErrOk);
    layer->styleWords[2] = kAttrInitial;
    EXPECT_EQ(Do("{STIL \"Sum\";B2..B3}"), kErrOk) << LastBoxText();
    EXPECT_EQ(AttrStyleIndex(CellAttrRawGet(At(1, 2))), 3);
    EXPECT_EQ(AttrStyleIndex(CellAttrRawGet(At(1, 3))), 0);
    // Names are told apart by case.
    EXPECT_EQ(Do("{STIL \"sum\";B5}"), kErrFontNotSet);
}

TEST_F(MacroCommandTest, NumberFormatsAndProtectionGoToTheAttributeWord) {
    // The mask picks out the part of the attribute word that the case is about; the other bits are
    // left unchecked.
    struct Case {
        const char* line;
        AttrWord mask;
        AttrWord value;
    };
    // The low seven bits hold the number format with its decimals: fixed with three is 0x03, and
    // with none given two are used, 0x02. The bit 0x200 comes from the JA argument, so percent
    // with one decimal is 0x200 + 0x31 = 0x231. Unprotecting first in the last case makes sure
    // that the bit found was set by the command after it.
    const Case cases[] = {
        {"{TALLFORMAT \"Fast antall desimaler\";3;;B2}", 0x7F, 0x03},
        {"{TALLFORMAT \"Fast antall desimaler\";;;B2}", 0x7F, 0x02},
        {"{TALLFORMAT \"Eksponentiell notasjon\";0;;B2}", 0x7F, 0x10},
        {"{TALLFORMAT \"Verdien ganget med 100 og fulgt av %\";1;JA;B2}", 0x27F, 0x231},
        {"{TALLFORMAT \"Klokkeslett\";;;B2}", 0x7F, 0x78},
        {"{TALLFORMAT-NULLSTILL B2}", 0x7F, 0x7F},
        {"{TALLFORMAT-ALLE \"Fast antall desimaler\";4;;JA;;;B2}", 0x27F, 0x204},
        {"{FARGER ;;;;JA;B2}", kAttrNegative, kAttrNegative},
        {"{BESKYTT-AV B2}", kAttrProtected, 0},
        {"{LAS-OPP B2}{BESKYTT B2}", kAttrProtected, kAttrProtected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CommandsReset();
        // Each case starts from the initial word, so a format or flag set by the one before can't
        // make the next pass.
        ASSERT_EQ(CellAttrSet(At(1, 1), kAttrInitial), kErrOk);
        ASSERT_EQ(Do(c.line), kErrOk) << LastBoxText();
        EXPECT_EQ(CellAttrRawGet(At(1, 1)) & c.mask, c.value);
        EXPECT_EQ(CellAttrRawGet(At(1, 2)), kAttrInitial);
    }
}

// The selection consists of two separate ranges, B2..B3 and D5, and the format command names none.
// All three cells must take one decimal, while C3, which lies between the ranges, keeps its
// initial format.
TEST_F(MacroCommandTest, FormatsWithoutARangeGoToEveryRangeOfTheSelection) {
    ASSERT_EQ(Do("{VELG B2..B3}{VELG-TILLEGG D5}{TALLFORMAT \"Fast antall desimaler\";1}"), kErrOk) << LastBoxText();
    for (CellAddr a : {At(1, 1), At(1, 2), At(3, 4)}) EXPECT_EQ(CellAttrRawGet(a) & 0x7F, 0x01u);
    EXPECT_EQ(CellAttrRawGet(At(2, 2)) & 0x7F, kAttrInitial & 0x7F);
}

// ColWidthSum is asked for one column at a time, so each check reads a single width; the default
// it returns to is 9.
TEST_F(MacroCommandTest, ColumnWidthsAreSetAndReset) {
    ASSERT_EQ(Do("{KOLONNEBREDDE 20;B1..C1}"), kErrOk) << LastBoxText();
    EXPECT_EQ(ColWidthSum(0, 1, 1), 20);
    EXPECT_EQ(ColWidthSum(0, 2, 1), 20);
    // Width 0 does not hide the column but gives it back the default width, the same result as the
    // reset command has on column C.
    ASSERT_EQ(Do("{KOLONNEBREDDE 0;B1}"), kErrOk) << LastBoxText();
    EXPECT_EQ(ColWidthSum(0, 1, 1), 9);
    ASSERT_EQ(Do("{KOLONNEBREDDE-NULLSTILL C1}"), kErrOk) << LastBoxText();
    EXPECT_EQ(ColWidthSum(0, 2, 1), 9);
}

// ---- errors ----

TEST_F(MacroCommandTest, ArgumentsOutOfRangeAreRefusedWithTheirMessage) {
    struct Case {
        const char* line;
        ErrCode error;
    };
    // Several cases lie at the sheet's edges. IQ is column 250 from zero, so ten columns there
    // would pass 255; five rows from A8190 would pass row 8192; below A8192 and right of IV1 there
    // is no place at all. Others do not fit their field: pattern 64 needs more than six bits and
    // colour 256 more than a byte.
    const Case cases[] = {
        {"{INNHOLD}", kErrMacroArgsMissing},
        {"{SETT-INN-KOLONNER A1;0}", kErrFontNotSet},
        {"{SETT-INN-KOLONNER IQ1;10}", kErrValueAboveMaximum},
        {"{SETT-INN-RADER A8190;5}", kErrValueAboveMaximum},
        {"{LEGG-UNDER A8192;C1}", kErrStylePoolFull},
        {"{LEGG-TIL-HOYRE IV1;C1}", kErrStylePoolFull},
        {"{LEGG-UNDER A1;C1}", kErrDestinationNotBlank},
        {"{BEREGN-RADER A1;\"+\"}", kErrMacroArgValue},
        {"{ARK-NAVN \"X\";\"Ukjent\"}", kErrFontNotSet},
        {"{VELG B2;D9}", kErrFontNotSet},                // part outside the range
        {"{VELG B2..C3;B2..B3}", kErrFontNotSet},        // part of more than one cell
        {"{VELG B2;;DIAGRAM}", kErrFontNotSet},
        {"{SAMLING-FJERN C3..C4}", kErrInputNotShown},   // not in the list
        {"{SAMLING-BYTT C3..C4;D4}", kErrInputNotShown},
        {"{SKRIFT-STORRELSE 1000;A1}", kErrFontNotSet},
        {"{SKRIFT-EGENSKAP UNDERSTREKET;JA;A1;7}", kErrFontNotSet},
        {"{SKRIFT-EGENSKAP HALVFET;JA;A1}", kErrFontNotSet},   // no such keyword
        {"{RETNING 4;0;A1}", kErrFontNotSet},
        {"{RETNING 5;;A1}", kErrFontNotSet},
        {"{JUSTER-VANNRETT BLOKKJUSTERT;A1;NEI;JA}", kErrFontNotSet},
        {"{FARGE-TEKST 256;A1}", kErrFontNotSet},
        {"{MONSTER 64;A1}", kErrFontNotSet},
        {"{TALLFORMAT \"Fast antall desimaler\";16;;A1}", kErrValueAboveMaximum},
        {"{TALLFORMAT \"Fast antall desimaler\";-1;;A1}", kErrValueBelowMinimum},
        {"{TALLFORMAT \"Ingen slik\";2;;A1}", kErrFontNotSet},
        {"{KOLONNEBREDDE 241;A1}", kErrValueAboveMaximum},
        {"{KANTLINJE TOPPKANT;JA;A1;16}", kErrFontNotSet},
        {"{KANTLINJE TOPPKANT;JA;A1;;8}", kErrFontNotSet},
        {"{SKRIFT ;1000;;;;A1}", kErrFontNotSet},
        {"{FARGER 1;64;;;;A1}", kErrFontNotSet},
        {"{FARGER 256;;;;;A1}", kErrFontNotSet},
    };
    // Fills A2, so that placing a cell under A1 meets an occupied target. The cell stays for all
    // the cases.
    Enter(0, 1, "1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CommandsReset();
        // Emptied for each case, so that the message found afterwards belongs to this line and not
        // to the one before.
        Boxes().clear();
        ASSERT_EQ(GotoCell(At(0, 0)), 0);
        ASSERT_EQ(CellAttrSet(At(0, 0), kAttrInitial), kErrOk);
        EXPECT_EQ(Do(c.line), c.error);
        // The message stood, naming the command.
        EXPECT_FALSE(Boxes().empty());
        // Nothing was applied.
        EXPECT_EQ(CellAttrRawGet(At(0, 0)), kAttrInitial);
    }
}

TEST_F(MacroCommandTest, ASealedFileRefusesFormatsAndSheetNames) {
    const FileId file = FileOfSheet(0);
    // Only EXPECT is used until the file is unlocked again: an ASSERT that failed would return at
    // once and leave the file sealed while TearDown clears the sheet name.
    FileSetLocked(file, true);
    EXPECT_EQ(Do("{TALLFORMAT \"Fast antall desimaler\";1;;A1}"), kErrFileSealed);
    EXPECT_EQ(Do("{KOLONNEBREDDE 12;A1}"), kErrFileSealed);
    EXPECT_EQ(Do("{ARK-NAVN \"Salg\"}"), kErrFileSealed);
    FileSetLocked(file, false);
    // Read after all three attempts: a returned error alone would not show that format and width
    // stayed as they were.
    EXPECT_EQ(CellAttrRawGet(At(0, 0)) & 0x7F, kAttrInitial & 0x7F);
    EXPECT_EQ(ColWidthSum(0, 0, 1), 9);
}

// ---- steering the macro ----

TEST_F(MacroCommandTest, ALineGoesOnOnlyForAKeyCommandThatMayBeTyped) {
    // The argument is put into the macro text as it stands, so a string brings its own quotation
    // marks; the flag says whether the rest of that line runs.
    struct Case {
        const char* argument;
        bool goesOn;
    };
    // The keyword is matched without regard to case. A number or an error value such as 1/0 counts
    // as no and does not stop the macro.
    const Case cases[] = {
        {"\"ESC\"", true},  {"\"esc\"", true},     {"\"N\"", true},
        {"\"LA\"", false},  {"\"PROG1\"", false},  // no keystroke; a switch that is off
        {"\"UKJENT\"", false}, {"5", false},       {"1/0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        CommandsReset();
        ASSERT_EQ(CellErase(At(1, 0)), 0);
        ASSERT_EQ(CellErase(At(1, 1)), 0);
        const std::string line = std::string("{HVISTAST ") + c.argument + "}{LA B1;1}";
        // B1 is written only if the line goes on, B2 by the next line in either case. That tells
        // ending the line apart from ending the macro.
        Macro(7, 0, {line.c_str(), "{LA B2;1}"});
        Name("K", 7, 0);
        Run("K");
        EXPECT_EQ(!Empty(1, 0), c.goesOn);
        EXPECT_FALSE(Empty(1, 1));
    }
}

TEST_F(MacroCommandTest, AWaitHoldsTheMacroUntilItsMomentHasCome) {
    // Static because the clock source is given as plain function pointers: a lambda that converts
    // to one can't capture a local, but can read a static, and the test moves time on by assigning
    // to it.
    static DosTimeRecord now{10, 0, 0};
    ClockSetSource([](DosDateRecord* d) { *d = DosDateRecord{126, 12, 17}; }, [](DosTimeRecord* t) { *t = now; });
    // A moment is a day serial plus a fraction of the day: 10:00:05 is 36005 seconds, divided by
    // 86400. The date is the same one the clock source returns, so only the time of day decides.
    const long double moment = DateSerialFrom(126, 12, 17) + (10 * 3600 + 5) / 86400.0L;
    ASSERT_EQ(CellStoreNumberValue(At(1, 4), moment), 0);
    Macro(7, 0, {"{VENT B5}{LA B1;1}"});
    Name("W", 7, 0);
    Run("W");
    Settle();
    EXPECT_TRUE(Empty(1, 0));
    EXPECT_NE(g_macroState.running, 0);
    EXPECT_TRUE(CursorBusy());
    // Keys typed while it waits do not reach the sheet.
    HeadlessPressKey('7', '7');
    // One second short of the moment. The program's timers get their chance to run, yet the macro
    // must go on waiting because the clock has not reached B5.
    now = DosTimeRecord{10, 0, 4};
    HeadlessAdvanceTime(500);
    Settle();
    EXPECT_TRUE(Empty(1, 0));
    now = DosTimeRecord{10, 0, 5};
    // The wait ends on some later turn of the program, not at the assignment above, so time is
    // moved in small steps. The limit of 20 turns makes a stuck macro fail the checks instead of
    // hanging the test.
    for (int i = 0; i < 20 && g_macroState.running; ++i) {
        HeadlessAdvanceTime(200);
        Settle();
    }
    EXPECT_EQ(Show(1, 0), "1");
    EXPECT_EQ(g_macroState.running, 0);
    // The 7 pressed during the wait would have ended up in A1, where the pointer stands.
    EXPECT_TRUE(Empty(0, 0));
    EXPECT_FALSE(CursorBusy());
}

// The moment lies far ahead, so nothing but the break can end the wait. The macro must stop with
// kErrLockBreak as its result, leave the rest of the line undone, so B1 stays empty, and give the
// cursor back.
TEST_F(MacroCommandTest, CtrlBreakEndsAWait) {
    ASSERT_EQ(CellStoreNumberValue(At(1, 4), 90000), 0);   // a day in 2146
    Macro(7, 0, {"{VENT B5}{LA B1;1}"});
    Name("W", 7, 0);
    Run("W");
    EXPECT_NE(g_macroState.running, 0);
    // The key goes straight into the queue; it is acted on in the turns below, which is why the
    // macro is not expected to have stopped here.
    KeyQueuePut(kKeyBreak, 1, 0);
    for (int i = 0; i < 20 && g_macroState.running; ++i) {
        HeadlessAdvanceTime(200);
        Settle();
    }
    EXPECT_EQ(g_macroState.running, 0);
    EXPECT_EQ(CmdResult(), kErrLockBreak);
    EXPECT_TRUE(Empty(1, 0));
    EXPECT_FALSE(CursorBusy());
}

// ---- undo ----

TEST_F(MacroCommandTest, UndoTakesEachChangeBack) {
    // Undo may already be on when the test starts; it is switched on just when it is not, and the
    // test ends here if that fails.
    if (!UndoIsEnabled()) {
        ASSERT_EQ(UndoEnable(), kErrOk);
    }
    // Every line has to alter something that the snapshot reads, so the targets lie within A1..E4
    // or concern the format of A1, the width of column A or the sheet's name.
    const char* lines[] = {
        "{SKRIV-INN \"7\";D1}",
        "{FLYTT D1;A1..A2}",
        "{LEGG-UNDER A1..A2;C1..C2}",
        "{TRANSPONER D1;;A1..A2}",
        "{SETT-INN-RADER A1;1}",
        "{SETT-INN-KOLONNER A1;1}",
        "{INNHOLD D1;A1}",
        "{ARK-NAVN \"Salg\"}",
        "{TALLFORMAT \"Fast antall desimaler\";1;;A1}",
        "{BESKYTT-AV A1}",
        "{SKRIFT-STORRELSE 14;A1}",
        "{JUSTER-VANNRETT MIDTSTILT;A1}",
        "{KANTLINJE RUTENETT;JA;A1}",
        "{KOLONNEBREDDE 20;A1}",
    };
    Enter(0, 0, "1");
    Enter(0, 1, "2");
    Enter(2, 0, "10");
    Enter(2, 1, "20");
    Settle();
    // Puts the contents of A1..E4, the attribute word, style byte 5, font size and column width of
    // A1 and the sheet's name into one string, so that a single comparison covers them. A change
    // outside these would go unnoticed.
    auto snapshot = [] {
        std::string s;
        for (int column = 0; column < 5; ++column) {
            for (int row = 0; row < 4; ++row) s += Show(column, row) + "|";
        }
        uint8_t style[kStyleRecordSize];
        Style(0, 0, style);
        s += std::to_string(CellAttrRawGet(At(0, 0))) + "|" + std::to_string(style[5]) + "|" +
             std::to_string(Font(0, 0).size) + "|" + std::to_string(ColWidthSum(0, 0, 1)) + "|" +
             (SheetNameGet(0) != nullptr ? SheetNameGet(0) : "");
        return s;
    };
    const std::string before = snapshot();
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        CommandsReset();
        // Opens a new undo step for the line, so that the undo below takes back this command and
        // not the entries made before the loop.
        UndoBeginCommand();
        ASSERT_EQ(Do(line), kErrOk) << LastBoxText();
        // Without this check a command that did nothing would pass, since undoing it would also
        // give the same snapshot.
        EXPECT_NE(snapshot(), before);
        ASSERT_EQ(UndoCommand(), kErrOk);
        Settle();
        // As each undo must lead back to the first snapshot, every line starts from the same cells
        // and none builds on the one before.
        EXPECT_EQ(snapshot(), before);
    }
}

}  // namespace
