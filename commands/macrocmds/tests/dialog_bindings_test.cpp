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
#include "commands/tests/dialog_macro_fixture.h"
#include "core/files/openfiles.h"
#include "dialogs/windows/windows.h"
#include "display/display.h"
#include "model/structure/structure.h"
#include "platform/screen/testapi.h"

namespace {


class DialogBindingsTest : public macrotest::DialogMacroTest {
protected:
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

// The insert command's page: sheets before or after the range's sheet, as
// many as the count says. A1 of the first sheet holds "a" as each case
// starts; each sheet reads as its A1 label, "" when new.
class InsertSheetsTest : public DialogBindingsTest {
protected:
    void SetUp() override {
        DialogBindingsTest::SetUp();
        Fresh();
    }
    static void Fresh() {
        int first = 0, last = 0;
        FileSheetRange(FileCurrent(), &first, &last);
        if (last > first) {
            ASSERT_EQ(SheetsDelete(first + 1, last - first), 0);
        }
        SheetClear(first);
        Enter(0, 0, "'a");
        Boxes().clear();
    }
    static std::vector<std::string> Sheets() {
        int first = 0, last = 0;
        FileSheetRange(FileCurrent(), &first, &last);
        std::vector<std::string> labels;
        for (int sheet = first; sheet <= last; ++sheet) {
            const char* text = TextCellAt(AddrMake(0, 0, sheet));
            labels.push_back(text != nullptr ? text : "");
        }
        return labels;
    }
};

struct InsertCase {
    const char* line;
    std::vector<std::string> sheets;
};

TEST_F(InsertSheetsTest, TheInsertCommandPutsItsCountOfSheetsBeforeOrAfter) {
    const InsertCase cases[] = {
        {"{SETT-INN \"Nytt ark\";2;A1}", {"a", "", ""}},
        {"{SETT-INN \"Ny fil\";1;A1}", {"", "a"}},
        {"{SETT-INN ;1;A1..B2}", {"a", ""}},      // after, as the page starts for a macro
        {"{SETT-INN \"nytt ark\";;A1}", {"a", ""}},   // one sheet
        {"{SETT-INN \"Ny fil\";1}", {"", "a"}},      // at the cell pointer's sheet
    };
    for (const InsertCase& c : cases) {
        Fresh();
        RunToEnd({c.line, "{LA C1;7}"});
        EXPECT_TRUE(Boxes().empty()) << c.line << ": " << LastBoxText();
        EXPECT_EQ(Sheets(), c.sheets) << c.line;
        EXPECT_EQ(Number(2, 0), 7) << c.line << ": the macro went on";
        EXPECT_EQ(DlgModelessCount(), 0) << c.line;
    }
}

TEST_F(InsertSheetsTest, AWrongInsertArgumentIsRefusedWithOneMessageAndChangesNothing) {
    for (const char* line : {"{SETT-INN \"feil\";1;A1}", "{SETT-INN \"Nytt ark\";0;A1}",
                             "{SETT-INN \"Nytt ark\";1;xyz}", "{SETT-INN \"Nytt ark\";x;A1}"}) {
        Fresh();
        RunToEnd({line, "{LA C1;7}"});
        EXPECT_EQ(Boxes().size(), 1u) << line << ": one message";
        EXPECT_EQ(Sheets(), std::vector<std::string>{"a"}) << line;
        EXPECT_TRUE(Empty(2, 0)) << line << ": the macro ended at the refused command";
        EXPECT_EQ(DlgModelessCount(), 0) << line;
        EXPECT_EQ(MacroPausedCommand(), 0) << line;
    }
}

// The find and replace commands' page: the text, the replacement and the
// range from the arguments; the scope word left out searches both labels
// and formulas.
struct ReplaceCase {
    const char* line;
    std::vector<std::string> cells;   // A1, A2, A3, B1
};

class FindReplaceTest : public DialogBindingsTest {
protected:
    static void Fresh() {
        SheetClear(0);
        Enter(0, 0, "'abc");
        Enter(0, 1, "'xbx");
        Enter(0, 2, "'b");
        Enter(1, 0, "'b");
        Boxes().clear();
    }
    static std::vector<std::string> Cells() { return {Label(0, 0), Label(0, 1), Label(0, 2), Label(1, 0)}; }
};

TEST_F(FindReplaceTest, TheFindAndReplaceCommandsTakeTheirTextReplacementAndRange) {
    const ReplaceCase cases[] = {
        {"{BYTT-UT-ALLE \"b\";;\"Q\";A1..A3}", {"aQc", "xQx", "Q", "b"}},
        {"{BYTT-UT \"b\";;\"Z\";A2..A3}", {"abc", "xZx", "b", "b"}},   // the first match only
        {"{BYTT-UT-ALLE \"B\";;\"yy\";A3..B3}", {"abc", "xbx", "yy", "b"}},
        {"{FINN \"x\";;A1..A3}", {"abc", "xbx", "b", "b"}},
        // A scope word is taken (both labels and formulas are searched).
        {"{BYTT-UT-ALLE \"b\";BEGGE;\"Q\";A1..A3}", {"aQc", "xQx", "Q", "b"}},
    };
    for (const ReplaceCase& c : cases) {
        Fresh();
        RunToEnd({c.line, "{LA C1;7}"});
        EXPECT_TRUE(Boxes().empty()) << c.line << ": " << LastBoxText();
        EXPECT_EQ(Cells(), c.cells) << c.line;
        EXPECT_EQ(Number(2, 0), 7) << c.line << ": the macro went on";
        EXPECT_EQ(DlgModelessCount(), 0) << c.line;
    }
}

TEST_F(FindReplaceTest, AWrongReplaceArgumentIsRefusedWithOneMessageAndChangesNothing) {
    for (const char* line : {"{BYTT-UT-ALLE \"b\";;\"Q\";xyz}", "{BYTT-UT \"b\";feil;\"Q\";A1..A3}",
                             "{FINN \"b\";;xyz}"}) {
        Fresh();
        RunToEnd({line, "{LA C1;7}"});
        EXPECT_EQ(Boxes().size(), 1u) << line << ": one message";
        EXPECT_EQ(Cells(), (std::vector<std::string>{"abc", "xbx", "b", "b"})) << line;
        EXPECT_TRUE(Empty(2, 0)) << line << ": the macro ended at the refused command";
        EXPECT_EQ(DlgModelessCount(), 0) << line;
        EXPECT_EQ(MacroPausedCommand(), 0) << line;
    }
}

}  // namespace
