// Copy, cut and paste from the Rediger menu over formulas whose references
// are relative, absolute and mixed: a block pasted beside itself and onto a
// second sheet (a relative sheet moves with the paste, an absolute one
// stays), its values alone pasted with Lim inn utvalg > Verdier, a number
// format alone with Formater, a cut across sheets that the formulas
// reading the cut cells follow, and Område > Transponer of a block of
// formulas. Every value is worked out by the test from the numbers typed.
#include <string>

#include "app/tests/session23_steps.h"
#include "display/paint/celltext.h"
#include "exchange/clip/clip.h"

namespace {

struct PasteSession : EditingSession {
    // A block dragged over with the left button, from one cell to another
    // of the sheet the window shows.
    void Drag(const char* from, const char* to) {
        POINT a = CellMiddle(from);
        POINT b = CellMiddle(to);
        Move(a);
        Button(a, true);
        Move(b);
        Button(b, false);
    }
};

TEST_F(PasteSession, FormulasCopiedCutAndTransposedKeepWhatTheirReferencesMean) {
    // Sheet A: numbers in columns A, C and E, formulas in B.
    const double a[5] = {2, 3, 5, 7, 9};
    const double c[4] = {11, 13, 17, 19};
    const double e1 = 23;
    for (int r = 0; r < 5; ++r) {
        GoTo("A" + std::to_string(r + 1));
        Entry(std::to_string(static_cast<int>(a[r])));
    }
    for (int r = 0; r < 4; ++r) {
        GoTo("C" + std::to_string(r + 1));
        Entry(std::to_string(static_cast<int>(c[r])));
    }
    GoTo("E1");
    Entry("23");
    GoTo("B1");
    Entry("+A1*10", VK_DOWN);
    Entry("+$A$1+A2", VK_DOWN);
    Entry("+$A3*C$1", VK_DOWN);
    Entry("@SUM($A$1..A4)");
    const double b[4] = {a[0] * 10, a[0] + a[1], a[2] * c[0], a[0] + a[1] + a[2] + a[3]};
    for (int r = 0; r < 4; ++r) EXPECT_EQ(Num("A:B" + std::to_string(r + 1)), b[r]) << r;

    // Sheet B: other numbers in the same places.
    InsertSheetsAfter(1);
    const double a2[4] = {100, 200, 300, 400};
    const double c2[4] = {1000, 2000, 3000, 4000};
    for (int r = 0; r < 4; ++r) {
        GoTo("B:A" + std::to_string(r + 1));
        Entry(std::to_string(static_cast<int>(a2[r])));
        GoTo("B:C" + std::to_string(r + 1));
        Entry(std::to_string(static_cast<int>(c2[r])));
    }

    // The formulas copied with Rediger > Kopier and pasted two columns
    // right and a row down with Rediger > Lim inn.
    Select("A:B1", 0, 3);
    Pick('R', 'K');
    GoTo("A:D2");
    Pick('R', 'L');
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(Num("A:D2"), c[1] * 10) << At("A:D2");
    EXPECT_EQ(Num("A:D3"), a[0] + c[2]) << At("A:D3");
    EXPECT_EQ(Num("A:D4"), a[3] * e1) << At("A:D4");
    // $A$1..C5: columns A to C, rows 1 to 5 of sheet A, the formulas of B
    // among them.
    double block = c[0] + c[1] + c[2] + c[3];
    for (double v : a) block += v;
    for (double v : b) block += v;
    EXPECT_EQ(Num("A:D5"), block) << At("A:D5");
    EXPECT_EQ(At("A:D3").rfind("F+$A$1+C3=", 0), 0u) << At("A:D3");
    EXPECT_EQ(At("A:D4").rfind("F+$A4*E$1=", 0), 0u) << At("A:D4");

    // The same block pasted onto sheet B at the same place: the relative
    // sheet moves to B, the absolute $A$1 still reads sheet A.
    GoTo("B:B1");
    Pick('R', 'L');
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(Num("B:B1"), a2[0] * 10) << At("B:B1");
    EXPECT_EQ(Num("B:B2"), a[0] + a2[1]) << At("B:B2");
    EXPECT_EQ(Num("B:B3"), a2[2] * c2[0]) << At("B:B3");
    // From A:A1 to B:A4: both sheets' first four numbers.
    EXPECT_EQ(Num("B:B4"), a[0] + a[1] + a[2] + a[3] + a2[0] + a2[1] + a2[2] + a2[3]) << At("B:B4");

    // Only the values: numbers that stay when the source changes. The
    // block is picked with the mouse.
    GoTo("A:A1");
    Drag("B1", "B4");
    Ctrl('C');
    GoTo("A:G1");
    PasteOnly('V');
    for (int r = 0; r < 4; ++r) {
        const std::string at = "A:G" + std::to_string(r + 1);
        EXPECT_EQ(At(at.c_str()).substr(0, 1), "N") << at << " " << At(at.c_str());
        EXPECT_EQ(Num(at), b[r]) << at;
    }
    GoTo("A:A1");
    Entry("4");
    EXPECT_EQ(Num("A:B1"), 40);
    EXPECT_EQ(Num("A:G1"), b[0]) << "a value does not follow its source";
    GoTo("A:A1");
    Entry("2");

    // Only the format: two decimals given to sheet A's numbers, then to
    // sheet B's column C, whose numbers stay.
    NumberFormat(2, -1, "2", "a:a1..a:a4");
    EXPECT_EQ(Shown("A:A2", 9), "3.00");
    Select("A:A1", 0, 3);
    Ctrl('C');
    GoTo("B:C1");
    PasteOnly('F');
    for (int r = 0; r < 4; ++r) {
        const std::string at = "B:C" + std::to_string(r + 1);
        EXPECT_EQ(At(at.c_str()), "N" + std::to_string(static_cast<int>(c2[r]))) << "the number stays";
        EXPECT_EQ(Shown(at, 9), std::to_string(static_cast<int>(c2[r])) + ".00") << at;
    }
    EXPECT_EQ(Num("B:B3"), a2[2] * c2[0]) << "formulas reading the cells still read the numbers";

    // A cut from sheet A to sheet B: the formulas that read the cut cells
    // follow them there, and Ctrl+Z puts everything back.
    const ModelText beforeCut = ModelText::Now();
    Select("A:C1", 0, 1);
    Pick('R', 'U');
    GoTo("B:E5");
    Pick('R', 'L');
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(At("A:C1"), "");
    EXPECT_EQ(Num("B:E5"), c[0]);
    EXPECT_EQ(Num("A:B3"), a[2] * c[0]) << At("A:B3");
    EXPECT_NE(At("A:B3").find("B:E$5"), std::string::npos) << At("A:B3");
    EXPECT_EQ(Num("A:D2"), c[1] * 10) << At("A:D2");
    EXPECT_EQ(Num("A:D5"), block - c[0] - c[1]) << "the sum lost the cells cut out of it";
    Ctrl('Z');
    EXPECT_EQ(ModelText::Now(), beforeCut) << "the cut taken back";

    // Sheet A's block of numbers and formulas transposed below it: rows
    // become columns, and the formulas arrive as their values.
    PickById('O', 640);
    ASSERT_NE(Page(), 0);
    ASSERT_EQ(Text(Page()), "Transponer");
    Alt('F');
    Type("a:a1..a:b4");
    Alt('T');
    Type("a:a10");
    Choose('R');
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    const std::string columns = "ABCD";
    for (int r = 0; r < 4; ++r) {
        const std::string top = std::string("A:") + columns[r] + "10";
        const std::string below = std::string("A:") + columns[r] + "11";
        EXPECT_EQ(Num(top), a[r]) << top;
        EXPECT_EQ(Num(below), b[r]) << below;
        EXPECT_EQ(At(below.c_str()).substr(0, 1), "N") << below << " " << At(below.c_str());
    }
    EXPECT_EQ(Shown("A:B10", 9), "3.00") << "the format goes with the value";
    GoTo("A:A1");
    Shot("session9_paste.png");
}

// Cut in one file and pasted into another: the cells go there, their
// formula re-based on its new place, and the cut cells are emptied; one
// Ctrl+Z gives both files back as they were.
TEST_F(PasteSession, ACutPastedIntoAnotherFileMovesTheCellsThere) {
    Entry("12", VK_DOWN);
    Entry("+A1*2");
    const FileId first = FileCurrent();
    const std::map<std::string, std::string> before = wstest::Cells(first);
    Select("A1", 0, 1);
    Pick('R', 'U');
    NewFile();
    const FileId second = FileCurrent();
    ASSERT_NE(second, first);
    GoTo("B2");
    Pick('R', 'L');
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(wstest::Cells(second), (std::map<std::string, std::string>{{"0:1:1", "N12"}, {"0:1:2", "F+B2*2=24"}}));
    EXPECT_TRUE(wstest::Cells(first).empty()) << "the cut cells are emptied";
    Ctrl('Z');
    EXPECT_TRUE(wstest::Cells(second).empty());
    EXPECT_EQ(wstest::Cells(first), before);
}

}  // namespace
