// Find and replace over a price list on two sheets, from Rediger > Finn og
// bytt ut: a search typed in lower case finds labels written in upper and
// mixed case and the @function names of formulas; every match of a cell is
// replaced at once, a centred label keeps its centring, a label whose new
// text looks like a number stays a label; Alle ark reaches the second
// sheet. Each Bytt ut alle is one command that Ctrl+Z takes back whole.
#include <string>

#include "app/tests/session_steps.h"

namespace {

struct ReplaceOverSheets : SessionSteps {
    bool Checked(int id) { return SendDlgItemMessage(Page(), id, BM_GETCHECK, 0, 0) != 0; }
    void SetCheck(int id, bool on, char letter) {
        if (Checked(id) != on) Alt(letter);
        EXPECT_EQ(Checked(id), on) << id;
    }
    // Bytt ut alle with the texts, the range and the boxes as asked.
    void ReplaceAll(const std::string& find, const std::string& replacement, const std::string& range, bool formulas,
                    bool labels, bool allSheets) {
        PickById('R', 562);
        ASSERT_NE(Page(), 0);
        ASSERT_EQ(Text(Page()), "Finn og bytt ut");
        Type(find);
        Press(VK_TAB);
        Type(replacement);
        Alt('O');
        Type(range);
        SetCheck(110, allSheets, 'K');
        SetCheck(111, formulas, 'R');
        SetCheck(112, labels, 'T');
        SetCheck(113, true, 'L');
        Alt('B');
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
    }
};

TEST_F(ReplaceOverSheets, CaseIsIgnoredEveryMatchIsReplacedAndUndoTakesTheWholeCommand) {
    InsertSheetsAfter(1);
    GoTo("A:A1");
    Entry("^OST og ost", VK_DOWN);
    Entry("Gulost", VK_DOWN);
    Entry("'Ost 12", VK_DOWN);
    Entry("Melk");
    GoTo("A:B1");
    Entry("40", VK_DOWN);
    Entry("55", VK_DOWN);
    Entry("12", VK_DOWN);
    Entry("18", VK_DOWN);
    Entry("@SUM(B1..B4)", VK_DOWN);
    Entry("@sum(B1..B2)*2");
    GoTo("B:A1");
    Entry("Ost fra fjellet", VK_DOWN);
    Entry("@SUM(A:B1..A:B4)");
    const double sum = 40 + 55 + 12 + 18;
    EXPECT_EQ(Number("A:B5"), sum);
    EXPECT_EQ(Number("A:B6"), (40 + 55) * 2);

    // Labels only, on the first sheet: every "ost" in any case.
    const ModelText before = ModelText::Now();
    ReplaceAll("ost", "brie", "a:a1..a:b6", false, true, false);
    EXPECT_EQ(At("A:A1"), "L^brie og brie") << "both matches, the centring kept";
    EXPECT_EQ(At("A:A2"), "L'Gulbrie");
    EXPECT_EQ(At("A:A3"), "L'brie 12");
    EXPECT_EQ(At("A:A4"), "L'Melk");
    EXPECT_EQ(At("B:A1"), "L'Ost fra fjellet") << "the second sheet was not asked for";
    EXPECT_EQ(At("A:B5").rfind("F@SUM(B1..B4)=", 0), 0u) << "formulas were not searched";
    Ctrl('Z');
    EXPECT_EQ(ModelText::Now(), before) << "one undo takes back every replacement";

    // A label whose new text reads as a number stays a label.
    ReplaceAll("ost ", "", "a:a3", false, true, false);
    EXPECT_EQ(At("A:A3"), "L'12");
    EXPECT_EQ(Number("A:B5"), sum) << "the label counts for nothing in the sum";
    Ctrl('Z');
    EXPECT_EQ(At("A:A3"), "L'Ost 12");

    // Formulas on both sheets: the function name in either case becomes
    // another, and the values follow.
    ReplaceAll("sum(", "AVG(", "a:a1..a:b6", true, false, true);
    EXPECT_EQ(At("A:B5").rfind("F@AVG(B1..B4)=", 0), 0u) << At("A:B5");
    EXPECT_EQ(Number("A:B5"), sum / 4);
    EXPECT_EQ(Number("A:B6"), (40 + 55) / 2.0 * 2);
    EXPECT_EQ(Number("B:A2"), sum / 4) << "Alle ark reached the second sheet: " << At("B:A2");
    EXPECT_EQ(At("A:A1"), "L^OST og ost") << "labels were left alone";
    GoTo("A:A1");
    Shot("session9_replace.png");
    Ctrl('Z');
    EXPECT_EQ(Number("A:B5"), sum);
    EXPECT_EQ(Number("A:B6"), (40 + 55) * 2);
    EXPECT_EQ(Number("B:A2"), sum);
    EXPECT_EQ(ModelText::Now(), before);
}

}  // namespace
