// The fill and delete pages with the recorder on: each page's OK records
// the macro line that a paused macro fills the page from, and that line
// played back on an empty sheet gives the same cells.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/glue/tests/page_fixture.h"
#include "commands/glue/textmacro.h"
#include "commands/macro/play.h"
#include "commands/macro/recorder.h"
#include "core/files/openfiles.h"
#include "display/views.h"
#include "model/cells/entry.h"
#include "model/cells/store.h"
#include "model/structure/structure.h"

namespace {

// Drives four dialog pages by keystrokes, checks the cells or sheets they change, then proves that
// the recorded macro lines do the same work alone. Each test switches the recorder on before
// opening its page, takes its lines out of the shared transcript with LineOf, switches the
// recorder off, rebuilds the starting sheet and hands the lines to Play. The same expected results
// are checked after both passes, so the sheet must be reset in between, or the first pass's cells
// would satisfy the second.
struct PageRecording : pagetest::PageTest {
    using PageTest::Open;
    void TearDown() override {
        // Needed when a failed ASSERT leaves a test before its own switch-off; otherwise recording
        // would still be on while the base fixture tears down.
        RecorderSwitchOff();
        PageTest::TearDown();
    }
    // The recorded line that starts with `head`, up to its closing brace.
    static std::string LineOf(const std::string& head) {
        const std::string& text = Transcript().text;
        size_t at = text.find(head);
        if (at == std::string::npos) return std::string();
        return text.substr(at, text.find('}', at) + 1 - at);
    }
    static void Play(const std::string& line) {
        // The appended NULs count in size(), so the copy below includes them: "{SETT-INN-RADER
        // A2}" is 19 characters and makes a block of 21 bytes.
        std::string all = line + '\0' + '\0';
        char* block = static_cast<char*>(std::malloc(all.size()));
        std::memcpy(block, all.data(), all.size());
        MacroRunText(block, 1, nullptr, nullptr);
        MacroPlay();
    }
};

TEST_F(PageRecording, TheFillPageRecordsALineThatPlaysBackToTheSameCells) {
    RecorderSwitchOn();
    HWND dialog = Open(636, "OF");
    EXPECT_EQ(Text(GetDlgItem(dialog, 101)), "A1") << "the cell pointer's cell is proposed";
    EXPECT_EQ(Text(GetDlgItem(dialog, 103)), "0") << "the file's start";
    EXPECT_EQ(Text(GetDlgItem(dialog, 107)), "8191") << "the file's stop";
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 103)) << "on from the proposed range";
    // Focus starts on the start value, so the range field has to be reached by its letter before
    // Tab can walk through range, start, step and stop.
    Alt('O');
    Type("b2..b5");
    Press(VK_TAB);
    Type("5");
    Press(VK_TAB);
    Type("20");
    Press(VK_TAB);
    Type("50");
    Screenshot("bindings_fill_page.png");
    Press(VK_RETURN);
    ASSERT_TRUE(Closed());
    // Start 5, step 20 and stop 50 give 5, 25 and 45; the next value, 65, is past the stop, so B5
    // stays empty. The N marks a number, as L marks a label in the tests below.
    const char* filled[] = {"N5", "N25", "N45", ""};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(At(("B" + std::to_string(i + 2)).c_str()), filled[i]) << i;

    std::string line = LineOf("{FYLL-UT");
    EXPECT_EQ(line, "{FYLL-UT B2..B5;\"5\";\"20\";\"50\"}") << Transcript().text;
    RecorderSwitchOff();

    // The same line on an empty sheet, from another place.
    SheetClear(0);
    // Away from A1, where the page was first opened, so the filled cells must come from the line's
    // range and not from the cell pointer.
    ASSERT_EQ(GotoCell(testsupport::CellAt("D7")), 0);
    Play(line);
    Continue();
    Continue();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(At(("B" + std::to_string(i + 2)).c_str()), filled[i]) << "played back " << i;
    EXPECT_EQ(DlgModelessCount(), 0);
}

TEST_F(PageRecording, TheDeletePageRecordsTheDeleteCommandOfItsKind) {
    // The 7s are the cells to be deleted, apart from A1; the 4 and the 5 lie just beyond them and
    // show by their new places that the rest moved up or left.
    for (const char* cell : {"A1", "B1", "C1", "A2", "A3"}) testsupport::Enter(cell, "7");
    testsupport::Enter("D1", "4");
    testsupport::Enter("A4", "5");
    RecorderSwitchOn();
    HWND dialog = Open(561, "");
    EXPECT_EQ(SendDlgItemMessage(dialog, 111, BM_GETCHECK, 0, 0), 1) << "rows, as the page starts";
    Type("b1..c1");
    Alt('K');
    Type(" ");
    Press(VK_RETURN);
    ASSERT_TRUE(Closed());
    // No kind is chosen this time: the page starts on rows, as checked above.
    Open(561, "");
    Type("a2..a3");
    Press(VK_RETURN);
    ASSERT_TRUE(Closed());
    // Removing columns B and C brings D1 to B1, and removing rows 2 and 3 brings A4 to A2.
    EXPECT_EQ(At("B1"), "N4");
    EXPECT_EQ(At("A2"), "N5");
    std::string columns = LineOf("{SLETT-KOLONNER"), rows = LineOf("{SLETT-RADER");
    EXPECT_EQ(columns, "{SLETT-KOLONNER B1..C1}") << Transcript().text;
    EXPECT_EQ(rows, "{SLETT-RADER A2..A3}") << Transcript().text;
    RecorderSwitchOff();

    SheetClear(0);
    for (const char* cell : {"A1", "B1", "C1", "A2", "A3"}) testsupport::Enter(cell, "7");
    testsupport::Enter("D1", "4");
    testsupport::Enter("A4", "5");
    Play(columns);
    Continue();
    Play(rows);
    Continue();
    EXPECT_EQ(At("B1"), "N4") << "played back";
    EXPECT_EQ(At("A2"), "N5") << "played back";
    EXPECT_EQ(At("A3"), "");
    EXPECT_EQ(DlgModelessCount(), 0);
}

// Each sheet of the current file as its A1 label, "" when it has none.
std::vector<std::string> SheetLabels() {
    int first = 0, last = 0;
    FileSheetRange(FileCurrent(), &first, &last);
    std::vector<std::string> labels;
    for (int sheet = first; sheet <= last; ++sheet) {
        const char* text = TextCellAt(AddrMake(0, 0, sheet));
        // A sheet without a label still gets an entry, so the list shows both the number of sheets
        // and their order.
        labels.push_back(text != nullptr ? text : "");
    }
    return labels;
}

void FreshSheets() {
    int first = 0, last = 0;
    FileSheetRange(FileCurrent(), &first, &last);
    // Clearing empties one sheet but leaves the others in place, so the extra ones go first: with
    // sheets 0 to 2, two are deleted from sheet 1 on. A single sheet skips this.
    if (last > first) SheetsDelete(first + 1, last - first);
    SheetClear(first);
    testsupport::Enter("A1", "'a");
    testsupport::Enter("A2", "'b");
}

TEST_F(PageRecording, TheInsertPageRecordsRowsAndSheetsAsTheirCommands) {
    FreshSheets();
    RecorderSwitchOn();
    Open(560, "");
    Alt('O');
    Type("a2");
    Press(VK_RETURN);
    ASSERT_TRUE(Closed());
    HWND dialog = Open(560, "");
    Alt('O');
    Type("a1");
    Alt('A');
    Type(" ");
    Alt('N');
    Type("2");
    Alt('E');
    EXPECT_EQ(SendDlgItemMessage(dialog, 113, BM_GETCHECK, 0, 0), 1) << "after";
    Press(VK_RETURN);
    ASSERT_TRUE(Closed());
    const std::vector<std::string> made = SheetLabels();
    // The labelled sheet staying first proves the new ones went in after it; the recorded line is
    // held to this same order when played back.
    EXPECT_EQ(made, (std::vector<std::string>{"a", "", ""}));
    EXPECT_EQ(At("A3"), "L'b") << "a row went in above";
    // The second head includes the space and quote, since "{SETT-INN" alone would match the row
    // command recorded earlier.
    std::string rows = LineOf("{SETT-INN-RADER"), sheets = LineOf("{SETT-INN \"");
    EXPECT_EQ(rows, "{SETT-INN-RADER A2}") << Transcript().text;
    EXPECT_EQ(sheets, "{SETT-INN \"Nytt ark\";2;A1}") << Transcript().text;
    RecorderSwitchOff();

    FreshSheets();
    Play(rows);
    Continue();
    Play(sheets);
    Continue();
    Continue();
    EXPECT_EQ(SheetLabels(), made) << "played back";
    EXPECT_EQ(At("A3"), "L'b") << "played back";
    EXPECT_EQ(DlgModelessCount(), 0);
}

TEST_F(PageRecording, TheReplacePageRecordsALineThatPlaysBackToTheSameCells) {
    const auto fresh = [] {
        SheetClear(0);
        testsupport::Enter("A1", "'abc");
        testsupport::Enter("A2", "'b");
        // Holds the searched text but lies outside A1..A2, so it shows that the replacement keeps
        // to its range.
        testsupport::Enter("B1", "'b");
    };
    fresh();
    RecorderSwitchOn();
    HWND dialog = Open(562, "");
    Type("b");
    Alt('M');
    Type("Q");
    Alt('O');
    Type("a1..a2");
    Alt('L');
    EXPECT_EQ(SendDlgItemMessage(dialog, 113, BM_GETCHECK, 0, 0), 1) << "all";
    Click(dialog, 106);
    // The page may still be open after replacing; Escape then closes it before the cells are read.
    if (!Closed()) Press(VK_ESCAPE);
    EXPECT_EQ(At("A1"), "L'aQc");
    EXPECT_EQ(At("A2"), "L'Q");
    EXPECT_EQ(At("B1"), "L'b");
    std::string line = LineOf("{BYTT-UT");
    EXPECT_EQ(line, "{BYTT-UT-ALLE \"b\";;\"Q\";A1..A2}") << Transcript().text;
    RecorderSwitchOff();

    fresh();
    Play(line);
    Continue();
    Continue();
    EXPECT_EQ(At("A1"), "L'aQc") << "played back";
    EXPECT_EQ(At("A2"), "L'Q") << "played back";
    EXPECT_EQ(At("B1"), "L'b") << "played back";
    EXPECT_EQ(DlgModelessCount(), 0);
}

}  // namespace
