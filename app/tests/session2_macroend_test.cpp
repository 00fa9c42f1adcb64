// A macro whose last step is a command, not a key: once it has ended, the
// menus open their pages as before.
#include "app/tests/session_steps.h"

#include "commands/macro/interp.h"

namespace {

using MacroEnd = SessionSteps;

TEST_F(MacroEnd, AMenuPageOpensAfterAMacroWhoseLastStepIsACommand) {
    GoTo("H1");
    Entry("{LA B1;5}");
    NameRange("\\d", "h1");
    GoTo("A1");
    Ctrl('D');
    Settle();
    ASSERT_EQ(At("B1"), "N5");
    Pick('O', 'N');
    EXPECT_NE(Page(), 0) << "Område > Navn opens its page";
    if (Page() != 0) Press(VK_ESCAPE);
}

}  // namespace
