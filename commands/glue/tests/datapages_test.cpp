// The data, analysis and clipboard pages on the running program: opened
// from their menus, filled with keys and the mouse, ended with Enter or
// Escape, and what their commands did to the worksheet; the pages of the
// commands that keep their ranges show them again when opened.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/glue/datapages.h"
#include "commands/macro/recorder.h"
#include "core/app/errors.h"
#include "dialogs/defs/defs.h"
#include "dialogs/dialogs.h"
#include "dialogs/logic/logic.h"
#include "dialogs/menus/menus.h"
#include "commands/glue/tests/page_fixture.h"
#include "dialogs/menus/tests/running_program.h"
#include "dialogs/object/object.h"
#include "dialogs/startup/startup.h"
#include "dialogs/windows/windows.h"
#include "display/views.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "model/cells/formularec.h"
#include "files/tests/workbook_fixture.h"
#include "testsupport/model_fixture.h"

namespace {

using testsupport::CellAt;

// Each test fills cells of the running worksheet, opens a page, moves between its fields by
// letter, Tab or click, ends the page and then reads the cells back. Cell text carries its kind in
// front: N for a number, L for a label with its prefix, and nothing for an empty cell, so "N1" and
// "L'tre" can be compared as strings. Typing goes to whichever field has the focus, so the order
// of Alt letters and Type calls decides where a range lands. The ranges and choices some pages
// keep between openings are part of what the later steps of a test rely on.
struct DataPages : pagetest::PageTest {
    static bool Checked(HWND dialog, int id) { return SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0) != 0; }
    // Opens a page from its menu letters, or without letters runs the menu
    // command as its item would (the item shares its letter with another
    // that the worksheet shows in its place).
    HWND Open(uint16_t page, const std::string& letters, uint16_t command = 0) {
        // Letters take precedence over the command; with neither, the call still goes to the
        // fixture's own Open.
        if (!letters.empty() || command == 0) return PageTest::Open(page, letters);
        // The expectations here do not stop the test, so a page that fails to appear is reported
        // by its number and a null window is returned to the caller.
        EXPECT_EQ(MenuCommandRun(DlgTopWindow(), command, 0, 0), 0);
        Continue();
        HWND dialog = PageWindow(page);
        EXPECT_NE(dialog, 0) << page;
        EXPECT_EQ(DlgModelessCount(), 1) << page;
        return dialog;
    }
    void Tabs(int n) { Press(VK_TAB, n); }
    void Undo() {
        // Ctrl must be down before Z arrives and released after it, or the letter would count as
        // typed text and later keys would be taken as Ctrl combinations.
        main.KeyDown(VK_CONTROL);
        Letter('Z');
        main.KeyUp(VK_CONTROL);
        Continue();
    }
    static void Enter(const char* cell, const char* typed) { testsupport::Enter(cell, typed); }
    // Joins a run of cells downwards with a bar between neighbours, so the number of bars is fixed
    // by rows: three empty cells give "||", not an empty string.
    static std::string Column(const char* first, int rows) {
        std::string out;
        CellAddr a = CellAt(first);
        for (int i = 0; i < rows; ++i) {
            if (i > 0) out += "|";
            out += wstest::CellText(AddrMake(AddrColumn(a), AddrRow(a) + static_cast<uint32_t>(i), AddrSheet(a)));
        }
        return out;
    }
    static double Number(const char* cell) {
        // Starting at zero gives a defined return value if the cell holds no number; the failure
        // is recorded under the cell's address and the test goes on.
        long double v = 0;
        EXPECT_TRUE(CellNumberAt(CellAt(cell), &v)) << cell;
        return static_cast<double>(v);
    }
    // Two decimals, a format of the cell's own.
    static void Formatted(const char* cell) {
        CellAddr a = CellAt(cell);
        // An ASSERT in a helper leaves only the helper, so a test that depends on the format
        // carries on even when setting it failed.
        ASSERT_EQ(RangeSetAttrEx(RangeMake(a, a), kAttrFormatMask, 0x02, 1), kErrOk);
    }
    static std::string Field(HWND dialog, int id) { return Text(GetDlgItem(dialog, id)); }
};

TEST_F(DataPages, TransposeTurnsARowIntoAColumn) {
    Enter("A1", "1");
    Enter("B1", "2");
    // The leading apostrophe enters a label, and it is still there when the cell is read back as
    // L'tre.
    Enter("C1", "'tre");
    HWND dialog = Open(640, "OT");
    EXPECT_EQ(Text(dialog), "Transponer");
    EXPECT_TRUE(Checked(dialog, 110)) << "rows and columns to start with";
    Type("a1..c1");
    Alt('T');
    Type("e2");
    Screenshot("data_transpose_page.png");
    Click(dialog, IDOK);
    EXPECT_TRUE(Closed());
    EXPECT_EQ(Column("E2", 3), "N1|N2|L'tre");
    // One undo takes back the whole transposed column, leaving three empty cells.
    Undo();
    EXPECT_EQ(Column("E2", 3), "||");
}

TEST_F(DataPages, WhatIfTablesOfOneAndTwoInputsRecalculateTheFormula) {
    // Input cells A1 and A2; the formula 10 * A1 + A2.
    Enter("A1", "0");
    Enter("A2", "0");
    Enter("D2", "1");
    Enter("D3", "2");
    Enter("D4", "3");
    Enter("E1", "+A1*10+A2");
    HWND dialog = Open(642, "OYH");
    EXPECT_EQ(Text(dialog), "Hva om-tabell");
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 101)) << "the table range first";
    // D1 is the empty corner, D2..D4 hold the values put into A1 and E1 the formula. With A2 at 0
    // the rows give 1*10, 2*10 and 3*10.
    Type("d1..e4");
    Alt('I');
    Type("a1");
    Screenshot("data_whatif_page.png");
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
    EXPECT_EQ(Column("E2", 3), "N10|N20|N30");
    EXPECT_EQ(At("A1"), "N0") << "the input cell keeps its own value";

    // Two inputs: the formula at the corner, A1 down the column, A2 across.
    Enter("G1", "+A1*10+A2");
    Enter("G2", "1");
    Enter("G3", "2");
    Enter("H1", "5");
    Enter("I1", "7");
    dialog = Open(642, "OYH");
    EXPECT_EQ(Field(dialog, 101), "D1..E4") << "the last table's ranges";
    EXPECT_EQ(Field(dialog, 105), "A1");
    // Switching to two inputs leaves the first input cell as kept from the last run, so A1 is not
    // typed again; just the table range and the second input are.
    Click(dialog, 111);
    Alt('T');
    Type("g1..i3");
    Alt('N');
    Type("a2");
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
    // Row G2 puts 1 into A1 and column H1 puts 5 into A2: 1*10 + 5 = 15. At I3 it is 2*10 + 7 =
    // 27.
    EXPECT_EQ(At("H2"), "N15");
    EXPECT_EQ(At("I3"), "N27");

    dialog = Open(642, "OYH");
    EXPECT_TRUE(Checked(dialog, 111)) << "the last kind is chosen";
    EXPECT_EQ(Field(dialog, 107), "A2");
    Press(VK_ESCAPE);
}

TEST_F(DataPages, TheLabelledTableMatchesFormulasAndVariablesByTheirLabels) {
    // Formulas "Sum" (A1 + B1) and "Product" (A1 * B1); the table D5..D7
    // names one in each row; A1 takes 10 and 20 across from E3..F3, B1 its
    // values down from C5..C7 (row 6 has none: it takes row 5's).
    const char* cells[][2] = {{"H1", "'Sum"}, {"I1", "'Product"}, {"H2", "+A1+B1"}, {"I2", "+A1*B1"},
                              {"E3", "10"},   {"F3", "20"},       {"D5", "'Sum"},   {"D6", "'Product"},
                              {"D7", "'Sum"}, {"C5", "1"},        {"C7", "3"},      {"A1", "0"}};
    for (const auto& c : cells) Enter(c[0], c[1]);
    HWND dialog = Open(642, "OYH");
    Alt('K');   // the letter checks the box
    EXPECT_TRUE(Checked(dialog, 113));
    Alt('T');
    Type("d5..d7");
    Alt('F');
    Type("h1..i2");
    Alt('V');
    Type("c5..c7");
    Alt('B');
    Type("e3..f3");
    Alt('C');
    Type("b1,a1");
    Screenshot("data_whatif_labelled_page.png");
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
    // Column E uses A1 = 10: Sum 10 + 1 = 11, Product 10 * 1 = 10 with the 1 carried down from row
    // 5, Sum 10 + 3 = 13. Column F does the same with 20.
    EXPECT_EQ(Column("E5", 3), "N11|N10|N13");
    EXPECT_EQ(Column("F5", 3), "N21|N20|N23");
    EXPECT_EQ(At("A1"), "N0");

    // Opened again it shows the labelled table; its input cells stay kept
    // while the variables are the same, so OK runs it again.
    Enter("E3", "100");
    dialog = Open(642, "OYH");
    EXPECT_TRUE(Checked(dialog, 113));
    EXPECT_EQ(Field(dialog, 101), "D5..D7");
    EXPECT_EQ(Field(dialog, 103), "H1..I2");
    EXPECT_EQ(Field(dialog, 123), "E3..F3");
    Press(VK_RETURN);
    EXPECT_EQ(At("E5"), "N101");
    Undo();
    EXPECT_EQ(At("E5"), "N11");
}

TEST_F(DataPages, FrequencyCountsTheValuesIntoTheBins) {
    const char* values[] = {"1", "3", "5", "7", "9"};
    for (int i = 0; i < 5; ++i) Enter(("A" + std::to_string(i + 1)).c_str(), values[i]);
    Enter("C1", "4");
    Enter("C2", "8");
    HWND dialog = Open(645, "OYF");
    EXPECT_EQ(Text(dialog), "Fordeling");
    Type("a1..a5");
    Press(VK_TAB);
    Type("c1..c2");
    Screenshot("data_frequency_page.png");
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
    // A value belongs to the first bin it does not exceed: 1 and 3 go to bin 4, 5 and 7 to bin 8,
    // and 9 is above both. The counts stand in the column right of the bins and run one row past
    // them.
    EXPECT_EQ(Column("D1", 3), "N2|N2|N1") << "the last count is of the values above the last bin";
}

TEST_F(DataPages, MatrixPageMultipliesAndInverts) {
    // [4 7; 2 6] and its inverse [0.6 -0.7; -0.2 0.4].
    Enter("A1", "4");
    Enter("B1", "7");
    Enter("A2", "2");
    Enter("B2", "6");
    HWND dialog = Open(646, "OYM");
    EXPECT_EQ(Text(dialog), "Matrise");
    // The page starts on multiply, so inversion has to be chosen before the ranges are given.
    Click(dialog, 111);
    Alt('F');
    Type("a1..b2");
    Alt('U');
    Type("d1");
    Screenshot("data_matrix_page.png");
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
    // The determinant is 4*6 - 7*2 = 10, so D1 is 6/10 and E1 is -7/10. These fractions have no
    // exact binary form, hence the tolerance.
    EXPECT_NEAR(Number("D1"), 0.6, 1e-12);
    EXPECT_NEAR(Number("E1"), -0.7, 1e-12);
    EXPECT_NEAR(Number("D2"), -0.2, 1e-12);
    EXPECT_NEAR(Number("E2"), 0.4, 1e-12);

    // The matrix times its inverse is the identity.
    dialog = Open(646, "OYM");
    // Unlike the what-if page, this one does not come back with the last kind chosen: the run
    // before was an inversion.
    EXPECT_TRUE(Checked(dialog, 110)) << "multiply to start with";
    Alt('F');
    Type("a1..b2");
    Alt('A');
    Type("d1..e2");
    Alt('U');
    Type("g1");
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
    // G1 is 4*0.6 + 7*(-0.2) = 1 and H1 is 4*(-0.7) + 7*0.4 = 0, within rounding.
    EXPECT_NEAR(Number("G1"), 1, 1e-12);
    EXPECT_NEAR(Number("H1"), 0, 1e-12);
    EXPECT_NEAR(Number("G2"), 0, 1e-12);
    EXPECT_NEAR(Number("H2"), 1, 1e-12);
}

TEST_F(DataPages, RegressionWritesTheFitAndTheRangesStayForTheNextTime) {
    // y = 2x + 1 exactly.
    for (int x = 1; x <= 4; ++x) {
        Enter(("A" + std::to_string(x)).c_str(), std::to_string(x).c_str());
        Enter(("B" + std::to_string(x)).c_str(), std::to_string(2 * x + 1).c_str());
    }
    HWND dialog = Open(647, "OYR");
    EXPECT_EQ(Text(dialog), "Regresjon");
    Type("a1..a4");
    Alt('Y');
    Type("b1..b4");
    Alt('U');
    Type("d1");
    Screenshot("data_regression_page.png");
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
    // The output block starts at D1, and its figures sit at fixed offsets from there: the constant
    // in G2, the observations in G5 and the coefficient in F8.
    EXPECT_NEAR(Number("G2"), 1, 1e-12) << "the constant";
    EXPECT_NEAR(Number("F8"), 2, 1e-12) << "the X coefficient";
    EXPECT_EQ(Number("G5"), 4) << "observations";

    // Through the origin this time: the ranges are there already.
    dialog = Open(647, "OYR");
    EXPECT_EQ(Field(dialog, 101), "A1..A4");
    EXPECT_EQ(Field(dialog, 103), "B1..B4");
    EXPECT_EQ(Field(dialog, 105), "D1");
    EXPECT_FALSE(Checked(dialog, 110));
    // Only the choice of a zero constant is changed; the kept ranges send the second result over
    // the first one.
    Alt('K');
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
    EXPECT_EQ(Number("G2"), 0) << "the constant forced to zero";
    // Without a constant the slope is the sum of x*y over the sum of x*x, 70/30 or about 2.33,
    // steeper than the 2 of the free fit.
    EXPECT_GT(Number("F8"), 2);
    Undo();
    EXPECT_NEAR(Number("G2"), 1, 1e-12);
}

TEST_F(DataPages, ParseSplitsTheLabelsByTheFormatLineItMakes) {
    Enter("A1", "'Smith  1200 x");
    Enter("A2", "'Jones  900  y");
    HWND dialog = Open(639, "OA");
    EXPECT_EQ(Text(dialog), "Analyser syntaks");
    Type("a1..a2");
    Press(VK_TAB);
    Type("c1");
    // The letter checks the box that has the page make the format line; without a format line in
    // A1..A2 the parse depends on it.
    Alt('F');
    EXPECT_TRUE(Checked(dialog, 110));
    Screenshot("data_parse_page.png");
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
    // The format line went in above the first label, and the output with it.
    EXPECT_EQ(At("C2"), "L'Smith");
    EXPECT_EQ(At("D2"), "N1200");
    EXPECT_EQ(At("D3"), "N900");

    dialog = Open(639, "OA");
    // The kept ranges follow the inserted row: two labels and the format line make A1..A3, and the
    // output typed as C1 is now C2.
    EXPECT_EQ(Field(dialog, 101), "A1..A3");
    EXPECT_EQ(Field(dialog, 103), "C2");
    Press(VK_ESCAPE);
}

TEST_F(DataPages, ClearTakesTheContentsOrTheFormatsOfTheRange) {
    Enter("A1", "5");
    Enter("A2", "6");
    Formatted("A1");
    uint32_t formatted = CellAttrWordGet(CellAt("A1"));
    uint32_t plain = CellAttrWordGet(CellAt("B1"));
    // Were the two attribute words equal, the later checks that a format stayed or went would
    // prove nothing, so the test stops here.
    ASSERT_NE(formatted, plain);

    HWND dialog = Open(545, "", 545);
    EXPECT_EQ(Text(dialog), "Fjern");
    EXPECT_TRUE(Checked(dialog, 110)) << "contents to start with";
    Type("a1");
    Screenshot("data_clear_page.png");
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
    EXPECT_EQ(At("A1"), "");
    EXPECT_EQ(CellAttrWordGet(CellAt("A1")), formatted) << "its format stays";

    // The first clear emptied A1 but left its format, so entering the value again restores both
    // for the formats-only run.
    Enter("A1", "5");
    dialog = Open(545, "", 545);
    Type("a1");
    Alt('F');
    // Alt+F moves to the formats choice and the space bar selects it.
    Press(VK_SPACE);
    Press(VK_RETURN);
    EXPECT_EQ(At("A1"), "N5");
    EXPECT_EQ(CellAttrWordGet(CellAt("A1")), plain);

    dialog = Open(545, "", 545);
    Type("a1..a2");
    Click(dialog, 112);
    Press(VK_ESCAPE);
    EXPECT_EQ(Column("A1", 2), "N5|N6") << "Cancel clears nothing";
}

TEST_F(DataPages, ClearIsRecordedAsItsMacroLine) {
    Enter("A1", "5");
    // Dropping the transcript first means the text read below holds what this test recorded.
    TranscriptDestroy();
    RecorderSwitchOn();
    HWND dialog = Open(545, "", 545);
    Type("a1");
    Click(dialog, 112);
    Press(VK_RETURN);
    // The text is copied out while the transcript still exists; the copy outlives the
    // TranscriptDestroy call below.
    const std::string text = Transcript().text;
    RecorderSwitchOff();
    TranscriptDestroy();
    EXPECT_EQ(At("A1"), "");
    EXPECT_NE(text.find("{FJERN A1;ALT}"), std::string::npos) << text;
}

TEST_F(DataPages, PasteSpecialBringsValuesOnlyOrFormatsOnly) {
    Enter("A1", "4");
    Enter("A2", "+A1*3");
    Formatted("A2");
    uint32_t formatted = CellAttrWordGet(CellAt("A2"));
    Press(VK_DOWN);
    // Copy takes the cell under the pointer, so the test stops if the pointer is not on the
    // formatted formula.
    ASSERT_EQ(CellPointerGet(), CellAt("A2"));
    main.KeyDown(VK_CONTROL);
    Letter('C');
    main.KeyUp(VK_CONTROL);
    Continue();

    // Each of the three items opens the one page.
    HWND dialog = Open(550, "", 551);
    EXPECT_EQ(Text(dialog), "Lim inn utvalg");
    EXPECT_TRUE(Checked(dialog, 110)) << "all to start with";
    Type("c2");
    Click(dialog, 113);
    Screenshot("data_paste_special_page.png");
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
    // A1*3 with A1 at 4 is 12, pasted as a plain number.
    EXPECT_EQ(Number("C2"), 12);
    EXPECT_EQ(FormulaRecordAt(CellAt("C2")), 0u) << "a value, not the formula";

    // A label already in the target shows that a formats-only paste leaves contents alone. The
    // copy from A2 is still on the clipboard after the first paste and is used again.
    Enter("E2", "'her");
    dialog = Open(550, "", 550);
    Type("e2");
    Alt('F');
    Press(VK_SPACE);
    Press(VK_RETURN);
    EXPECT_EQ(At("E2"), "L'her") << "the contents stay";
    EXPECT_EQ(CellAttrWordGet(CellAt("E2")), formatted);
}

}  // namespace
