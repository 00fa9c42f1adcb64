// A macro a user types into cells and starts with its Ctrl key runs its
// dialog commands one after the other: each command's page is filled and
// confirmed, and the macro goes on to the next line and ends.
#include "app/tests/session_steps.h"

#include "commands/macro/interp.h"
#include "platform/screen/testapi.h"

namespace {

struct DialogCommandsByKey : SessionSteps {
    // The macro plays on timers: time passes and the program runs.
    void Settle() {
        for (int i = 0; i < 30; ++i) {
            HeadlessAdvanceTime(10);
            main.RunUntilIdle();
        }
    }
};

TEST_F(DialogCommandsByKey, TwoFillsInARowRunAndTheMacroEnds) {
    GoTo("H1");
    Entry("{FYLL-UT A1..A3;1;1;3}{FYLL-UT B1..B2;5;1;9}", VK_DOWN);
    Entry("{LA C1;7}");
    NameRange("\\d", "h1");
    GoTo("E1");
    Ctrl('D');
    Settle();
    EXPECT_EQ(ErrorBoxText(), "");
    EXPECT_EQ(At("A1"), "N1");
    EXPECT_EQ(At("A3"), "N3");
    EXPECT_EQ(At("B1"), "N5");
    EXPECT_EQ(At("B2"), "N6");
    EXPECT_EQ(At("C1"), "N7") << "the macro went on after its dialog commands";
    EXPECT_EQ(g_macroState.running, 0);
    EXPECT_EQ(Page(), HWND{0}) << "the pages were confirmed unseen";
}

}  // namespace
