// The custom mode indicator's text at its limit: a text longer than the
// kept 256 bytes is cut there, and Undo of the next change brings back
// exactly what was kept.
#include <gtest/gtest.h>

#include <string>

#include "commands/tests/macro_fixture.h"
#include "core/undo/undo.h"
#include "frame/modes/modetext.h"

namespace {

using macrotest::MacroTest;

TEST_F(MacroTest, ALongIndicatorIsCutAtItsLimitAndUndoBringsBackWhatWasKept) {
    const std::string longText(300, 'x');
    const std::string line = "{INDIKATOR \"" + longText + "\"}";
    Macro(7, 0, {line.c_str()});
    Macro(7, 2, {"{INDIKATOR \"KORT\"}"});
    Name("LANG", 7, 0);
    Name("KORT", 7, 2);
    Run("LANG");
    ASSERT_NE(ModeCustomText(), nullptr);
    EXPECT_EQ(std::string(ModeCustomText()), longText.substr(0, kModeCustomTextMax));

    UndoBeginCommand();
    Run("KORT");
    EXPECT_STREQ(ModeCustomText(), "KORT");
    ASSERT_EQ(UndoCommand(), 0);
    ASSERT_NE(ModeCustomText(), nullptr);
    EXPECT_EQ(std::string(ModeCustomText()), longText.substr(0, kModeCustomTextMax));

    ModeCustomTextKeep(nullptr);
}

}  // namespace
