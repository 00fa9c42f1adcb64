// Dialog commands whose pages take the macro's arguments through their
// control bindings: the page is filled from the arguments, confirmed
// unseen, and does what the macro line says; a wrong argument is refused
// with one message and leaves the sheet as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/macro/pausedargs.h"
#include "commands/tests/macro_fixture.h"
#include "dialogs/windows/windows.h"
#include "display/display.h"
#include "platform/screen/testapi.h"

namespace {

using macrotest::MacroTest;

class DialogBindingsTest : public MacroTest {
protected:
    void TearDown() override {
        MacroDialogArgsFree();
        CursorSetKind(1);
        MacroTest::TearDown();
    }
    // Runs the macro at H1 to its end, the pauses of its dialogs included.
    void RunToEnd(std::initializer_list<const char*> lines) {
        Macro(7, 0, lines);
        Name("m", 7, 0);
        Run("m");
        for (int i = 0; i < 30; ++i) {
            HeadlessAdvanceTime(10);
            Settle();
        }
    }
    static std::vector<long double> Column(int column, int rows) {
        std::vector<long double> values;
        for (int r = 0; r < rows; ++r) values.push_back(Empty(column, r) ? -1 : Number(column, r));
        return values;
    }
};

struct FillCase {
    const char* line;
    std::vector<long double> column;   // A1..A6, -1 for an empty cell
};

TEST_F(DialogBindingsTest, TheFillCommandFillsItsRangeFromItsArguments) {
    const FillCase cases[] = {
        {"{FYLL-UT A1..A5;1;2;9}", {1, 3, 5, 7, 9, -1}},
        {"{FYLL-UT A2..A6;10;-1;8}", {-1, 10, 9, 8, -1, -1}},   // stops at the stop
        {"{FYLL-UT A1..A3;\"5\";\"5\";\"100\"}", {5, 10, 15, -1, -1, -1}},
        {"{FYLL-UT A1..A4;3;3}", {3, 6, 9, 12, -1, -1}},   // the stop the page keeps
    };
    for (const FillCase& c : cases) {
        SheetClear(0);
        Boxes().clear();
        RunToEnd({c.line, "{LA C1;7}"});
        EXPECT_TRUE(Boxes().empty()) << c.line << ": " << LastBoxText();
        EXPECT_EQ(Column(0, 6), c.column) << c.line;
        EXPECT_EQ(Number(2, 0), 7) << c.line << ": the macro went on";
        EXPECT_EQ(DlgModelessCount(), 0) << c.line << ": the page was confirmed unseen";
    }
}

TEST_F(DialogBindingsTest, AWrongArgumentIsRefusedWithOneMessageAndChangesNothing) {
    const char* lines[] = {
        "{FYLL-UT A1..A3;abc;1;3}",
        "{FYLL-UT A1..A3;1;x;3}",
        "{FYLL-UT A1..A3;1;1;stopp}",
        "{FYLL-UT xyz;1;1;3}",
        "{SLETT-RADER xyz}",
        "{SLETT-RADER A1;A2}",
    };
    for (const char* line : lines) {
        SheetClear(0);
        Enter(0, 1, "42");
        Boxes().clear();
        RunToEnd({line, "{LA C1;7}"});
        EXPECT_EQ(Boxes().size(), 1u) << line << ": one message";
        EXPECT_TRUE(Empty(0, 0)) << line;
        EXPECT_EQ(Number(0, 1), 42) << line;
        EXPECT_TRUE(Empty(0, 2)) << line;
        EXPECT_EQ(DlgModelessCount(), 0) << line;
        EXPECT_TRUE(Empty(2, 0)) << line << ": the macro ended at the refused command";
        EXPECT_EQ(MacroPausedCommand(), 0) << line;
    }
}

struct DeleteCase {
    const char* line;
    std::vector<long double> rowOne;   // A1..E1, -1 for an empty cell
    std::vector<long double> columnA;  // A1..A5
};

// Each delete command takes its own kind on the page: rows, columns.
TEST_F(DialogBindingsTest, TheDeleteCommandsTakeTheirRangeAndTheirKind) {
    const DeleteCase cases[] = {
        {"{SLETT-RADER A2..A3}", {1, 2, 3, 4, 5}, {1, 40, 50, -1, -1}},
        {"{SLETT-KOLONNER B1..C1}", {1, 4, 5, -1, -1}, {1, 20, 30, 40, 50}},
        {"{SLETT-RADER D4}", {1, 2, 3, 4, 5}, {1, 20, 30, 50, -1}},
    };
    for (const DeleteCase& c : cases) {
        SheetClear(0);
        for (int i = 0; i < 5; ++i) {
            Enter(i, 0, std::to_string(i + 1).c_str());
            if (i > 0) Enter(0, i, std::to_string(10 * (i + 1)).c_str());
        }
        Boxes().clear();
        RunToEnd({c.line, "{LA H20;7}"});
        EXPECT_TRUE(Boxes().empty()) << c.line << ": " << LastBoxText();
        std::vector<long double> row;
        for (int i = 0; i < 5; ++i) row.push_back(Empty(i, 0) ? -1 : Number(i, 0));
        EXPECT_EQ(row, c.rowOne) << c.line;
        EXPECT_EQ(Column(0, 5), c.columnA) << c.line;
        EXPECT_EQ(DlgModelessCount(), 0) << c.line;
    }
}

}  // namespace
