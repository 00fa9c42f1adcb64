// Ctrl+Break pressed on the keyboard while a macro waits at {?} for the
// user's entry: the macro ends with its message, naming the pause and its
// cell, and what followed the pause never runs.
#include <gtest/gtest.h>

#include "commands/macro/interp.h"
#include "commands/tests/macro_fixture.h"
#include "platform/screen/testapi.h"

namespace {

using macrotest::MacroTest;

TEST_F(MacroTest, CtrlBreakPressedDuringAPauseEndsTheMacroWithItsMessage) {
    Macro(7, 0, {"{?}{LA F1;1}"});
    Name("ASK", 7, 0);
    Run("ASK");
    ASSERT_EQ(g_macroState.running, 1);
    HeadlessPostKey(VK_CONTROL, true);
    HeadlessPostKey(VK_CANCEL, true);
    HeadlessPostKey(VK_CANCEL, false);
    HeadlessPostKey(VK_CONTROL, false);
    for (int i = 0; i < 20 && g_macroState.running; ++i) {
        HeadlessAdvanceTime(10);
        Settle();
    }
    EXPECT_EQ(g_macroState.running, 0);
    EXPECT_EQ(CmdResult(), kErrLockBreak);
    EXPECT_TRUE(Empty(5, 0));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "Avbrutt. {?} (A:H1)");
    KeyFlushPending();
}

}  // namespace
