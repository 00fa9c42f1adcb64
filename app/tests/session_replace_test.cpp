// Find and replace over formulas and labels, as a user runs it from
// Rediger > Finn og bytt ut: one match at a time and then all, labels
// left alone while formulas are searched, a replacement that would break a
// formula refused with a message, a search that finds nothing told so, and
// the last replacement taken back with Ctrl+Z.
#include "app/tests/session_steps.h"

namespace {

struct ReplaceSession : SessionSteps {
    bool Checked(int id) { return SendDlgItemMessage(Page(), id, BM_GETCHECK, 0, 0) != 0; }
    void SetCheck(int id, bool on, char letter) {
        if (Checked(id) != on) Alt(letter);
        EXPECT_EQ(Checked(id), on) << id;
    }
    // Opens the page with the texts typed; formulas and labels as asked.
    void Open(const std::string& find, const std::string& replacement, bool formulas, bool labels) {
        PickById('R', 562);
        ASSERT_NE(Page(), 0);
        ASSERT_EQ(Text(Page()), "Finn og bytt ut");
        Type(find);
        Press(VK_TAB);
        Type(replacement);
        SetCheck(111, formulas, 'R');
        SetCheck(112, labels, 'T');
    }
    // Bytt ut, pressed by its letter; one match or all.
    void Replace(bool all) {
        SetCheck(113, all, 'L');
        Alt('B');
    }
    void TypeSheet() {
        Entry("10", VK_DOWN);
        Entry("20", VK_RIGHT);
        Entry("+A2*2", VK_UP);
        Entry("+A1*2", VK_RIGHT);
        Entry("'ganger 2");
        Press(VK_HOME);
    }
};

TEST_F(ReplaceSession, FormulasOneAtATimeThenAllAndEachUndone) {
    TypeSheet();
    // One match: the first formula in the order the search takes.
    Open("*2", "*3", true, false);
    Replace(false);
    EXPECT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(At("B1"), "F+A1*3=30");
    EXPECT_EQ(At("B2"), "F+A2*2=40") << "only one replaced";
    EXPECT_EQ(At("C1"), "L'ganger 2");

    // All the rest; the label is not searched.
    Open("*2", "*3", true, false);
    Replace(true);
    EXPECT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(At("B2"), "F+A2*3=60");
    EXPECT_EQ(At("C1"), "L'ganger 2") << "labels were left out";

    // Labels only.
    Open("2", "to", false, true);
    Replace(true);
    EXPECT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(At("C1"), "L'ganger to");
    EXPECT_EQ(At("A2"), "N20") << "a number is neither formula nor label";
    Shot("session_replace_done.png");

    // Undo takes the last replacement back.
    Ctrl('Z');
    EXPECT_EQ(At("C1"), "L'ganger 2");
    EXPECT_EQ(At("B2"), "F+A2*3=60");
}

TEST_F(ReplaceSession, ASearchThatFindsNothingSaysSo) {
    TypeSheet();
    PickById('R', 562);
    ASSERT_NE(Page(), 0);
    Type("finnes ikke");
    Press(VK_RETURN);
    std::string error = ErrorBoxText();
    Shot("session_find_nothing.png");
    EXPECT_NE(error, "") << "one message, not silence";
    EXPECT_EQ(error.find('%'), std::string::npos) << error;
    while (Page() != 0) Press(VK_ESCAPE);
    EXPECT_EQ(At("C1"), "L'ganger 2");
}

TEST_F(ReplaceSession, AReplacementThatBreaksAFormulaLeavesItAsItWas) {
    TypeSheet();
    Open("*", "*/", true, false);
    Replace(true);
    std::string error = ErrorBoxText();
    Shot("session_replace_broken.png");
    while (Page() != 0) Press(VK_ESCAPE);
    EXPECT_EQ(At("B1"), "F+A1*2=20") << error;
    EXPECT_EQ(At("B2"), "F+A2*2=40");
    EXPECT_NE(error.find("Syntaksfeil"), std::string::npos) << "the user is told why nothing was replaced: " << error;
}

}  // namespace
