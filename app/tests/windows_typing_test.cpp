// Typing and the mouse agree: a click elsewhere in the sheet stores the
// entry being typed where it was typed, as Enter would, and then moves the
// pointer; while a formula waits for a reference the click points instead.
// F4 steps the '$' markers of a reference typed by hand as it does for one
// pointed at.
#include "app/tests/session_steps.h"

#include "frame/editline/editline.h"

namespace {

struct TypingAndMouse : SessionSteps {
    static std::string Line() { return EditLineRecord().text; }
};

TEST_F(TypingAndMouse, AClickElsewhereStoresTheEntryWhereItWasTyped) {
    GoTo("B2");
    Type("123");
    ASSERT_TRUE(EditLineActive());
    ClickCell("D4");
    EXPECT_EQ(At("B2"), "N123");
    EXPECT_EQ(At("D4"), "");
    EXPECT_FALSE(EditLineActive());
    EXPECT_TRUE(Pointer("D4"));

    // A label goes the same way.
    Type("abc");
    ClickCell("C3");
    EXPECT_EQ(At("D4"), "L'abc");
    EXPECT_TRUE(Pointer("C3"));
}

TEST_F(TypingAndMouse, AFormulaTheCompilerRefusesKeepsThePointerWhereItIs) {
    GoTo("B2");
    Type("+A1+");
    Press(VK_F2);   // editing: the cursor moves in the text, no reference may be pointed
    Press(VK_LEFT);
    Type(")");
    ASSERT_TRUE(EditLineActive());
    ClickCell("D4");
    EXPECT_TRUE(EditLineActive()) << "the refused text stays for correction";
    EXPECT_TRUE(Pointer("B2"));
    EXPECT_EQ(At("B2"), "");
    Press(VK_ESCAPE);
}

TEST_F(TypingAndMouse, WhereAReferenceMayFollowTheClickPointsAtTheCell) {
    GoTo("B2");
    Type("+");
    ClickCell("D4");
    ASSERT_TRUE(EditLineActive());
    EXPECT_EQ(Line(), "+D4");
    Type("*2");
    Press(VK_RETURN);
    EXPECT_FALSE(EditLineActive());
    EXPECT_EQ(At("B2").substr(0, At("B2").find('=')), "F+D4*2");
    EXPECT_TRUE(Pointer("B2"));
}

TEST_F(TypingAndMouse, F4StepsAReferenceTypedByHandAsItStepsAPointedOne) {
    // The pointed reference's forms, F4 after F4, are the forms expected.
    GoTo("A1");
    Type("+");
    Press(VK_DOWN);
    ASSERT_EQ(Line(), "+A2");
    std::vector<std::string> pointed;
    for (int i = 0; i < 8; ++i) {
        Press(VK_F4);
        pointed.push_back(Line());
    }
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
    ASSERT_FALSE(EditLineActive());
    EXPECT_NE(pointed[0].find('$'), std::string::npos) << pointed[0];
    EXPECT_EQ(pointed[7], "+A2") << "eight presses come back round";

    GoTo("A1");
    Type("+A2");
    for (int i = 0; i < 8; ++i) {
        Press(VK_F4);
        EXPECT_EQ(Line(), pointed[static_cast<size_t>(i)]) << "press " << i + 1;
    }

    // A range typed by hand steps both corners; Enter keeps the form.
    Press(VK_ESCAPE);
    GoTo("C1");
    Type("@SUM(A1..B2");
    Press(VK_F4);
    EXPECT_NE(Line().find('$'), std::string::npos) << Line();
    Type(")");
    Press(VK_RETURN);
    EXPECT_FALSE(EditLineActive());
    EXPECT_NE(At("C1").find('$'), std::string::npos) << At("C1");
}

TEST_F(TypingAndMouse, F4TurnsAReferenceOneNameCoversIntoTheNameAndTogglesAName) {
    NameRange("SALG", "A1..B2");
    GoTo("D1");
    Type("@SUM(A1..B2");
    Press(VK_F4);
    EXPECT_EQ(Line(), "@SUM(SALG");
    Press(VK_F4);
    EXPECT_EQ(Line(), "@SUM($SALG");
    Press(VK_F4);
    EXPECT_EQ(Line(), "@SUM(SALG");
    Type(")");
    Press(VK_RETURN);
    EXPECT_FALSE(EditLineActive());
    EXPECT_EQ(At("D1").substr(0, At("D1").find('=')), "F@SUM(SALG)");
}

TEST_F(TypingAndMouse, F4OnWhatIsNoReferenceChangesNothing) {
    GoTo("A1");
    Type("12");
    Press(VK_F4);
    EXPECT_EQ(Line(), "12");
    Press(VK_RETURN);
    EXPECT_EQ(At("A1"), "N12");
}

}  // namespace
