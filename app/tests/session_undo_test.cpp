// A user's chain of changes taken back with Ctrl+Z: numbers and a formula
// typed, a number format picked, a row inserted, a range copied and a column
// deleted. Undo takes back the last command whole, and the model is then
// exactly what it was before that command: cells, names, attribute words,
// sheets and their column layout. Only the last command is kept for undo.
#include <functional>
#include <vector>

#include "app/tests/session_steps.h"

namespace {

using Model = ModelText;

struct UndoChain : SessionSteps {
    static Model Snapshot() { return ModelText::Now(); }
};

TEST_F(UndoChain, EachCommandTakenBackLeavesTheModelAsItWasBeforeIt) {
    std::vector<Model> states{Snapshot()};
    std::vector<const char*> steps;
    auto done = [&](const char* step) {
        steps.push_back(step);
        states.push_back(Snapshot());
        EXPECT_NE(states.back(), states[states.size() - 2]) << step << " changed nothing";
    };

    Entry("5", VK_DOWN);
    Entry("7", VK_DOWN);
    Entry("+A1+A2");
    done("typing");
    EXPECT_EQ(At("A3"), "F+A1+A2=12");

    PercentFormat("a3");
    done("format");

    GoTo("A2");
    Pick('R', 'S');
    ASSERT_NE(Page(), 0);
    Press(VK_RETURN);   // a row at the pointer
    done("insert row");
    EXPECT_EQ(At("A4"), "F+A1+A3=12");

    GoTo("A1");
    Shift(VK_DOWN);
    Shift(VK_DOWN);
    Shift(VK_DOWN);
    Ctrl('C');
    GoTo("C1");
    Ctrl('V');
    done("copy");
    EXPECT_EQ(At("C4"), "F+C1+C3=12");

    GoTo("A1");
    PickById('R', 561);   // Slett
    ASSERT_NE(Page(), 0);
    Choose('K');          // columns
    Press(VK_RETURN);
    done("delete column");
    EXPECT_EQ(At("B4"), "F+B1+B3=12");
    Shot("session_undo_chain.png");

    // The last command goes back whole; the model is as it was before it,
    // and the one before stays.
    Ctrl('Z');
    EXPECT_EQ(Snapshot(), states[states.size() - 2]) << "undo of " << steps.back();
    EXPECT_EQ(At("C4"), "F+C1+C3=12");
    Shot("session_undo_back.png");
    // One command is kept to take back: a second Ctrl+Z neither goes
    // further back nor brings the deleted column again.
    Ctrl('Z');
    EXPECT_EQ(Snapshot(), states[states.size() - 2]) << "a second undo";
}

// Each command of the chain, alone, is taken back to the state before it.
TEST_F(UndoChain, UndoRightAfterEachKindOfCommand) {
    struct Step {
        const char* name;
        std::function<void(UndoChain&)> act;
    };
    const Step steps[] = {
        {"typing", [](UndoChain& s) { s.Entry("+A1*3"); }},
        {"format", [](UndoChain& s) { s.PercentFormat("a1..a2"); }},
        {"insert row",
         [](UndoChain& s) {
             s.GoTo("A1");
             s.Pick('R', 'S');
             s.Press(VK_RETURN);
         }},
        {"copy",
         [](UndoChain& s) {
             s.GoTo("A1");
             s.Shift(VK_DOWN);
             s.Ctrl('C');
             s.GoTo("D3");
             s.Ctrl('V');
         }},
        {"delete column",
         [](UndoChain& s) {
             s.GoTo("A1");
             s.PickById('R', 561);
             s.Choose('K');
             s.Press(VK_RETURN);
         }},
    };
    Entry("4", VK_DOWN);
    for (const Step& step : steps) {
        Model before = Snapshot();
        step.act(*this);
        Model after = Snapshot();
        EXPECT_NE(after, before) << step.name << " changed nothing";
        Ctrl('Z');
        EXPECT_EQ(Snapshot(), before) << "undo of " << step.name;
        // Redo the step by hand so the next one has something to act on.
        step.act(*this);
        EXPECT_EQ(Snapshot(), after) << step.name << " again";
    }
}

}  // namespace
