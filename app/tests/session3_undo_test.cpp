// Each step of a short session taken back with Ctrl+Z and looked at on the
// screen as well as in the model: a formula typed, a cell cleared with Del,
// a row inserted, a block given a percent format and a range sorted. After
// each undo the pixels of the block are those from before the step, not
// only the cells, so a stale paint of the undone step would show.
#include <functional>
#include <vector>

#include "app/tests/session_steps.h"
#include "platform/user/testapi.h"

namespace {

struct UndoOnScreen : SessionSteps {
    // The screen is compared with the pointer parked outside the block, so
    // its highlight does not count; the arrows move it without scrolling
    // (F5 would bring the cell to the pane's corner).
    void Park() {
        Press(VK_HOME);
        Press(VK_DOWN, 8);
        Press(VK_RIGHT, 4);
    }
};

TEST_F(UndoOnScreen, EveryStepTakenBackShowsTheBlockAsBefore) {
    const char* typed[][2] = {{"30", "+A1*2"}, {"10", "+A2*2"}, {"40", "+A3*2"}, {"20", "+A4*2"}};
    for (int r = 0; r < 4; ++r) {
        GoTo("A" + std::to_string(r + 1));
        Entry(typed[r][0], VK_RIGHT);
        Entry(typed[r][1]);
    }

    struct Step {
        const char* name;
        std::function<void(UndoOnScreen&)> act;
    };
    const Step steps[] = {
        {"typing", [](UndoOnScreen& s) {
             s.GoTo("A5");
             s.Entry("@SUM(A1..A4)");
         }},
        {"Del", [](UndoOnScreen& s) {
             s.GoTo("A2");
             s.Press(VK_DELETE);
         }},
        {"insert row", [](UndoOnScreen& s) {
             s.GoTo("A3");
             s.Pick('R', 'S');
             s.Press(VK_RETURN);
         }},
        {"percent", [](UndoOnScreen& s) { s.PercentFormat("b1..b5"); }},
        {"sort", [](UndoOnScreen& s) {
             s.Pick('O', 'O');
             ASSERT_NE(s.Page(), 0);
             s.Type("a1..b5");
             s.Alt('O');
             s.Type("a1");
             s.Press(VK_RETURN);
             ASSERT_EQ(s.Page(), 0) << s.ErrorBoxText();
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        Park();
        const ModelText before = ModelText::Now();
        const std::vector<uint32_t> pixels = BlockPixels(2, 6);
        step.act(*this);
        if (HasFatalFailure()) return;
        Park();
        const ModelText after = ModelText::Now();
        EXPECT_NE(after, before) << "the step changed nothing";
        EXPECT_NE(BlockPixels(2, 6), pixels) << "the step showed nothing";
        Shot(std::string("session3_undo_") + step.name + ".png");

        Ctrl('Z');
        Park();
        EXPECT_EQ(ModelText::Now(), before) << "the model after the undo";
        std::vector<uint32_t> back = BlockPixels(2, 6);
        ASSERT_EQ(back.size(), pixels.size());
        size_t differ = 0;
        for (size_t i = 0; i < back.size(); ++i) differ += back[i] != pixels[i] ? 1 : 0;
        EXPECT_EQ(differ, 0u) << "the screen after the undo";
        Shot(std::string("session3_undo_") + step.name + "_back.png");

        // The step done again by hand, so that the next acts on it.
        step.act(*this);
        Park();
        EXPECT_EQ(ModelText::Now(), after) << "the step done again";
    }
}

}  // namespace
