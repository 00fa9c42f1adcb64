// Frozen title columns beside the scrolled part of the sheet: a label in a
// title column stops where its sheet neighbour holds something, and never
// runs on into the scrolled columns that only stand beside it on the
// screen; a label just left of the scrolled part runs on into it as it
// would without titles.
#include "app/tests/session33_steps.h"

namespace {

struct TitlesSession : ScreenSteps {};

TEST_F(TitlesSession, LabelsRunOnOnlyOverTheirOwnNeighbours) {
    Entry("Kundenavn og adresse");   // A1, B1 holds a figure
    GoTo("B1");
    Entry("12");
    GoTo("C1");
    Entry("Etikett i C og D");
    GoTo("A2");
    Entry("Rad to uten nabo");        // nothing right of it on row 2
    Ctrl(VK_HOME);
    Press(VK_RIGHT);
    Press(VK_DOWN, 4);
    FreezeTitles('K');
    ASSERT_EQ(Pane().titleColumns, 1);
    // The scrolled part begins at D: C1's label runs on into it; A1's
    // and A2's labels end at the title column's edge.
    ScrollToColumn(3);
    Shot("s33_titles_runon.png");
    EXPECT_EQ(StalePixels(), 0) << "scrolled by the arrow";
    EXPECT_GT(Ink("D1"), 5) << "C1's label runs on into D1";
    EXPECT_EQ(Ink("D2"), 0) << "A2's label stops at the titles' edge";
    ScrollToColumn(5);
    EXPECT_EQ(StalePixels(), 0) << "scrolled on";
    EXPECT_EQ(Ink("F1"), 0) << "A1's label does not run on into the scrolled part";
    EXPECT_EQ(Ink("F2"), 0);
    // Back beside the titles: A2's label runs on over B2 again.
    ScrollToColumn(1);
    EXPECT_EQ(StalePixels(), 0) << "scrolled back";
    EXPECT_GT(Ink("B2"), 5);
    PickById('V', 581);
    // Without titles the same labels show as ever.
    Ctrl(VK_HOME);
    EXPECT_GT(Ink("B2"), 5) << "A2's label runs on over B2";
    EXPECT_GT(Ink("D1"), 5);
}

}  // namespace
