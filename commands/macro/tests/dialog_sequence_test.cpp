// Macros that run dialog commands one after another: each command waits in
// its page, the page is filled from the command's arguments and confirmed,
// and the next command starts from where the last one left the macro.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/macro/pausedargs.h"
#include "commands/tests/dialog_macro_fixture.h"
#include "core/files/openfiles.h"
#include "dialogs/windows/windows.h"
#include "display/display.h"
#include "core/app/restext.h"
#include "model/names/rangenames.h"

namespace {

using macrotest::NameRangeText;

using DialogSequenceTest = macrotest::DialogMacroTest;

// Every command of the macro runs, in one cell or in cells of their own.
TEST_F(DialogSequenceTest, AMacroRunsItsDialogCommandsOneAfterAnother) {
    const std::vector<std::vector<const char*>> macros = {
        {"{FYLL-UT A1..A3;1;1;9}{FYLL-UT B1..B3;5;5;99}{LA C1;7}"},
        {"{FYLL-UT A1..A3;1;1;9}", "{FYLL-UT B1..B3;5;5;99}", "{LA C1;7}"},
        {"{NAVN-LAG \"pris\";D4}{FYLL-UT B1..B3;5;5;99}{FYLL-UT A1..A3;1;1;9}{LA C1;7}"},
    };
    for (const auto& lines : macros) {
        RangeNamesReset();
        SheetClear(0);
        Boxes().clear();
        RunToEnd(lines);
        SCOPED_TRACE(lines[0]);
        EXPECT_TRUE(Boxes().empty()) << LastBoxText();
        EXPECT_EQ(Number(0, 2), 3);
        EXPECT_EQ(Number(1, 2), 15);
        EXPECT_EQ(Number(2, 0), 7) << "the macro went on to its end";
        EXPECT_EQ(DlgModelessCount(), 0);
    }
}

// The name page's variants a macro asks for: names from the labels of a
// range, in each of the four directions, and every name deleted. A1 and A2
// hold the labels; "sum" names B5 before each line.
struct NameVariantCase {
    std::string line;
    std::vector<std::pair<const char*, const char*>> names;   // name, range ("" none)
};

TEST_F(DialogSequenceTest, TheNamePageNamesFromLabelsAndDeletesEveryName) {
    // The reset command's keyword, as the program spells it.
    const std::string reset = std::string("{") + ResTextById(3969) + "}";
    const NameVariantCase cases[] = {
        {"{NAVN-ETIKETTER HOYRE;A1..A2}", {{"pris", "B1"}, {"mva", "B2"}, {"sum", "B5"}}},
        {"{NAVN-ETIKETTER NED;A1}", {{"pris", "A2"}, {"mva", ""}}},
        {"{NAVN-ETIKETTER VENSTRE;A1..A2}", {{"pris", ""}, {"mva", ""}}},   // no column left of A
        {"{NAVN-ETIKETTER OPP;A2}", {{"mva", "A1"}}},
        {reset, {{"sum", ""}, {"pris", ""}}},
        {reset + "{NAVN-LAG \"pris\";C3}", {{"sum", ""}, {"pris", "C3"}}},
    };
    for (const NameVariantCase& c : cases) {
        SCOPED_TRACE(c.line);
        RangeNamesReset();
        SheetClear(0);
        Enter(0, 0, "'pris");
        Enter(0, 1, "'mva");
        ASSERT_EQ(RangeNameAssign("sum", At(1, 4), At(1, 4), kAssignRedefine), 0);
        Boxes().clear();
        RunToEnd({c.line.c_str(), "{LA C1;7}"});
        EXPECT_TRUE(Boxes().empty()) << LastBoxText();
        for (const auto& [name, range] : c.names) EXPECT_EQ(NameRangeText(name), range) << name;
        EXPECT_EQ(Number(2, 0), 7) << "the macro went on";
        EXPECT_EQ(DlgModelessCount(), 0) << "the page was confirmed unseen";
    }
}

}  // namespace
