// Macro commands carried out through the name page and the find page: the
// page is filled from the command's arguments through its bindings,
// confirmed unseen, and does what the line says. The name page's hidden
// check boxes tell create from delete; the find page's two check boxes
// take the scope word, so a search limited to labels leaves formulas alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/macro/pausedargs.h"
#include "commands/tests/dialog_macro_fixture.h"
#include "core/files/openfiles.h"
#include "dialogs/windows/windows.h"
#include "display/display.h"
#include "model/formula/decompile.h"
#include "model/names/rangenames.h"

namespace {

using PageCommandsTest = macrotest::DialogMacroTest;
using macrotest::NameRangeText;

// Before each line the file has one name, "sum" for B2.
struct NameCase {
    const char* line;
    const char* name;
    const char* range;   // "" for no such name
};

TEST_F(PageCommandsTest, TheNameCommandsMakeAndDeleteNamesAsTheirArgumentsSay) {
    const NameCase cases[] = {
        {"{NAVN-LAG \"pris\";B2..C4}", "pris", "B2..C4"},
        {"{NAVN-LAG \"sum\";D1}", "sum", "D1"},   // made again elsewhere
        {"{NAVN-SLETT \"sum\"}", "sum", ""},
    };
    for (const NameCase& c : cases) {
        RangeNamesReset();
        SheetClear(0);
        ASSERT_EQ(RangeNameAssign("sum", At(1, 1), At(1, 1), kAssignRedefine), 0);
        Boxes().clear();
        RunToEnd({c.line, "{LA C1;7}"});
        EXPECT_TRUE(Boxes().empty()) << c.line << ": " << LastBoxText();
        EXPECT_EQ(NameRangeText(c.name), c.range) << c.line << ": " << c.name;
        EXPECT_EQ(Number(2, 0), 7) << c.line << ": the macro went on";
        EXPECT_EQ(DlgModelessCount(), 0) << c.line << ": the page was confirmed unseen";
    }
}

// A name the file does not have cannot be deleted: the command is refused
// and the macro ends there.
TEST_F(PageCommandsTest, NameCommandsThePageCannotCarryOutAreRefusedAndChangeNothing) {
    for (const char* line : {"{NAVN-SLETT \"finnes-ikke\"}"}) {
        RangeNamesReset();
        SheetClear(0);
        Enter(0, 0, "'pris");
        ASSERT_EQ(RangeNameAssign("sum", At(1, 1), At(1, 1), kAssignRedefine), 0);
        Boxes().clear();
        RunToEnd({line, "{LA C1;7}"});
        EXPECT_EQ(Boxes().size(), 1u) << line << ": one message";
        EXPECT_EQ(NameRangeText("sum"), "B2") << line;
        EXPECT_EQ(NameRangeText("pris"), "") << line;
        EXPECT_TRUE(Empty(2, 0)) << line << ": the macro ended at the refused command";
        EXPECT_EQ(DlgModelessCount(), 0) << line;
    }
}

// A1 and A2 hold a label and a formula that both read "b"; C1 is where
// the macro says it went on.
struct ScopeCase {
    const char* line;
    std::vector<std::string> cells;   // A1, A2 as the fixtures spell them
};

TEST_F(PageCommandsTest, TheScopeWordOfFindAndReplaceChoosesLabelsFormulasOrBoth) {
    const ScopeCase cases[] = {
        {"{BYTT-UT-ALLE \"b\";ETIKETTER;\"c\";A1..A2}", {"acc", "+B1"}},
        {"{BYTT-UT-ALLE \"b\";FORMLER;\"c\";A1..A2}", {"abc", "+C1"}},
        {"{BYTT-UT-ALLE \"b\";BEGGE;\"c\";A1..A2}", {"acc", "+C1"}},
        {"{BYTT-UT-ALLE \"b\";;\"c\";A1..A2}", {"acc", "+C1"}},   // no word: both
    };
    for (const ScopeCase& c : cases) {
        SheetClear(0);
        Enter(0, 0, "'abc");
        Enter(0, 1, "+B1");
        Boxes().clear();
        RunToEnd({c.line, "{LA C1;7}"});
        EXPECT_TRUE(Boxes().empty()) << c.line << ": " << LastBoxText();
        char formula[64] = {};
        CellFormulaText(At(0, 1), formula, sizeof formula);
        EXPECT_EQ((std::vector<std::string>{Label(0, 0), formula}), c.cells) << c.line;
        EXPECT_EQ(Number(2, 0), 7) << c.line;
        EXPECT_EQ(DlgModelessCount(), 0) << c.line;
    }
}

TEST_F(PageCommandsTest, FindingInLabelsPassesOverAFormulaThatMatches) {
    struct Find {
        const char* line;
        CellAddr found;
    };
    const Find finds[] = {
        {"{FINN \"b\";ETIKETTER;A1..A3}", At(0, 2)},
        {"{FINN \"b\";FORMLER;A1..A3}", At(0, 1)},
    };
    for (const Find& f : finds) {
        SheetClear(0);
        Enter(0, 0, "'x");
        Enter(0, 1, "+B1");
        Enter(0, 2, "'b");
        ASSERT_EQ(GotoCell(At(4, 4)), 0);
        Boxes().clear();
        RunToEnd({f.line});
        EXPECT_TRUE(Boxes().empty()) << f.line << ": " << LastBoxText();
        EXPECT_EQ(CellPointerGet(), f.found) << f.line;
    }
}

}  // namespace
