// A small budget typed by a user: labels, numbers, a sum, an average and a
// share, the share then shown as a percentage picked from the Stil menu.
#include "commands/glue/tests/session_fixture.h"

#include "model/attrs/attrs.h"

namespace {

struct Budget : Session {
    // Labels in A, amounts in B, the total and average below them.
    void TypeBudget() {
        Entry("Husleie", VK_RIGHT);
        Entry("8500", VK_DOWN);
        Press(VK_LEFT);
        Entry("Mat", VK_RIGHT);
        Entry("4200", VK_DOWN);
        Press(VK_LEFT);
        Entry("Reise", VK_RIGHT);
        Entry("1300", VK_DOWN);
        Press(VK_LEFT);
        Entry("Sum", VK_RIGHT);
        Entry("@SUM(B1..B3)", VK_DOWN);
        Press(VK_LEFT);
        Entry("Snitt", VK_RIGHT);
        Entry("@AVG(B1..B3)", VK_DOWN);
        Press(VK_LEFT);
        Entry("Mat andel", VK_RIGHT);
        Entry("+B2/B4");
    }
};

TEST_F(Budget, LabelsNumbersAndFormulasAreKeptAsTyped) {
    TypeBudget();
    Shot("session_budget.png");
    struct Case {
        const char* cell;
        const char* kept;
    };
    const Case cases[] = {
        {"A1", "L'Husleie"},
        {"B1", "N8500"},
        {"A3", "L'Reise"},
        {"A4", "L'Sum"},
        {"B4", "F@SUM(B1..B3)=14000"},
        {"B5", "F@AVG(B1..B3)=4666.66666666666667"},
        {"A6", "L'Mat andel"},
        {"B6", "F+B2/B4=0.3"},
    };
    for (const Case& c : cases) EXPECT_EQ(At(c.cell), c.kept) << c.cell;
    EXPECT_TRUE(Pointer("B6"));
}

// The share shown as a percentage with one decimal, picked in Stil >
// Numerisk format with the keys.
TEST_F(Budget, AShareIsShownAsAPercentageFromTheStyleMenu) {
    TypeBudget();
    PercentFormat("b6", "session_numfmt.png");
    EXPECT_EQ(CellAttrWordGet(testsupport::CellAt("B6")) & 0x7F, 0x31u);
    Shot("session_percent.png");
}

}  // namespace
