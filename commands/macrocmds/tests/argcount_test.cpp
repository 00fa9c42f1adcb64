// Arguments beyond what a command takes are read and dropped (a malformed
// rest still stops the macro); a subroutine called with more arguments than
// its definition declares stops at the call.
#include <gtest/gtest.h>

#include <string>

#include "commands/tests/macro_fixture.h"

namespace {

using macrotest::MacroTest;

TEST_F(MacroTest, ArgumentsBeyondWhatACommandTakesAreDropped) {
    Macro(7, 0, {"{LA A1;5}", "{LA A2;6;7}", "{LA A3;8}"});
    Name("\\A", 7, 0);
    Run("\\A");
    EXPECT_EQ(Number(0, 0), 5);
    EXPECT_EQ(Number(0, 1), 6) << "the extra argument is read and dropped";
    EXPECT_EQ(Number(0, 2), 8) << "and the macro goes on";
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(MacroTest, AMalformedRestAfterTheLastArgumentStillStopsTheMacro) {
    Macro(7, 0, {"{LA A1;5;7", "{LA A3;8}"});
    Name("\\A", 7, 0);
    Run("\\A");
    EXPECT_TRUE(Empty(0, 0));
    EXPECT_TRUE(Empty(0, 2));
    EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(MacroTest, ASubroutineCalledWithMoreArgumentsThanItDefinesStoresNone) {
    Macro(7, 0, {"{SUB 1;2;3}{LA A5;9}"});
    Macro(7, 9, {"{DEFINER E1:V;E2:V}"});
    Name("MAIN", 7, 0);
    Name("SUB", 7, 9);
    Run("MAIN");
    EXPECT_EQ(CmdResult(), kErrMacroArgsMissing);
    EXPECT_TRUE(Empty(4, 0));
    EXPECT_TRUE(Empty(4, 1));
    EXPECT_TRUE(Empty(0, 4)) << "the caller goes no further";
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("(A:H10)"), std::string::npos) << Boxes()[0];
}

}  // namespace
