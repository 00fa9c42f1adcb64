// Classic text printing in the running program: the print range of the
// classic settings goes to a text file page by page, as a small model of
// the page layout says it must (textprint_model.py), and to a printer port
// through the generic text driver with its set-up strings and fallback
// table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/addin/host.h"
#include "core/app/config.h"
#include "core/text/tmbcs.h"
#include "files/tests/workbook_fixture.h"
#include "model/cells/entry.h"
#include "platform/kernel/profile.h"
#include "print/print.h"
#include "print/printers.h"
#include "print/settings.h"
#include "print/textout.h"
#include "testsupport/shell_output.h"

namespace {

using wstest::At;

// The case tables fill this by position, so the order of the fields matters: {4, 76, 2, 2, 66,
// "Side #", "", 0, 1, true} is the four margins, the page length, header, footer, keep, formatted
// and finish. Apply passes the values to the program and Model passes the same ones to the script,
// which is what makes the two outputs comparable.
struct Layout {
    int left = 4, right = 76, top = 2, bottom = 2, length = 66;
    std::string header, footer;
    // Nonzero reserves the header and footer lines even when both texts are empty.
    int keep = 0;
    int formatted = 1;
    // Whether the last page is advanced to its end before the job is closed. It isn't a print
    // setting, so Apply doesn't use it; PrintToFile and the model do.
    bool finish = true;
};

// Escapes quotes and backslashes only, so the texts given to it must hold no control characters,
// which JSON doesn't allow unescaped.
std::string Json(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Writes the job as JSON to a file under CALCORA_HOME, which must be set, and returns what the
// script prints with that file as its input. An empty result means failure, which the caller has
// to test for. The paths stand in single quotes in the command, so they can't contain one.
std::string Model(const Layout& l, const std::vector<std::string>& rows) {
    std::string job = "{\"left\":" + std::to_string(l.left) + ",\"right\":" + std::to_string(l.right) +
                      ",\"top\":" + std::to_string(l.top) + ",\"bottom\":" + std::to_string(l.bottom) +
                      ",\"length\":" + std::to_string(l.length) + ",\"header\":" + Json(l.header) +
                      ",\"footer\":" + Json(l.footer) + ",\"keep\":" + std::to_string(l.keep) +
                      ",\"formatted\":" + std::to_string(l.formatted) + ",\"finish\":" +
                      (l.finish ? "true" : "false") + ",\"rows\":[";
    for (size_t i = 0; i < rows.size(); ++i) job += (i ? "," : "") + Json(rows[i]);
    job += "]}";
    std::string input = std::string(std::getenv("CALCORA_HOME")) + "/model-job.json";
    FILE* f = std::fopen(input.c_str(), "wb");
    if (!f) return "";
    std::fwrite(job.data(), 1, job.size(), f);
    // The file is closed before the script starts, so that the buffered text is on disk when it is
    // read.
    std::fclose(f);
    std::string command = std::string("python3 '") + TEXTPRINT_MODEL_SCRIPT + "' < '" + input + "'";
    return testsupport::ShellOutput(command);
}

// Counts complete lines: a lone line feed doesn't count, nor does text after the last "\r\n".
int Lines(const std::string& text) {
    int n = 0;
    for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++n;
    return n;
}

// The first byte and the length of each device write. It is global because the observer that fills
// it is a lambda without captures.
std::vector<std::pair<uint8_t, int>> g_writes;

// A test fills cells and sets print slot 0, with Rows or by hand, changes settings, with Apply
// where it needs several, then chooses a destination, runs and closes. The output is read back
// after the close.
class TextPrintTest : public wstest::WorkbookTest {
protected:
    void SetUp() override {
        WorkbookTest::SetUp();
        // The base set-up may have stopped early, in which case there is no workbook file to
        // select. Selecting it makes its settings the current ones, which the other helpers
        // change.
        if (HasFatalFailure() || IsSkipped()) return;
        ASSERT_EQ(PrintSelectFile(OnlyFile()), kErrOk);
    }
    // The job is closed while the workbook still exists, and the observer is taken away so that it
    // doesn't record writes of a later test. Both are done here so that they also happen when an
    // assertion ends a test early.
    void TearDown() override {
        TextPrintClose();
        TextDeviceWriteObserve(nullptr);
        WorkbookTest::TearDown();
    }
    int Sheet() { return FileFirstSheet(OnlyFile()); }
    // The rows as labels of column A, made the print range.
    void Rows(const std::vector<std::string>& rows) {
        // A row beginning with a bar is typed as it is: the bar is its prefix.
        for (size_t i = 0; i < rows.size(); ++i)
            Enter(At(0, static_cast<int>(i), Sheet()), (rows[i][0] == '|' ? rows[i] : "'" + rows[i]).c_str());
        // The range ends on the last row filled: three rows give rows 0 to 2. An empty list would
        // give row -1, so at least one row is needed, and none may be an empty string.
        ASSERT_EQ(PrintSlotFromRect(0, RangeMake(At(0, 0, Sheet()), At(0, static_cast<int>(rows.size()) - 1, Sheet()))),
                  kErrOk);
    }
    // Some settings travel through the pending block: its word or choice has to be filled in just
    // before the call that uses it. For the texts, choice 0 is the header and 1 the footer.
    void Apply(const Layout& l) {
        PrintSettings& b = *PrintCurrent();
        const uint16_t m[4] = {static_cast<uint16_t>(l.left), static_cast<uint16_t>(l.right),
                               static_cast<uint16_t>(l.top), static_cast<uint16_t>(l.bottom)};
        ASSERT_EQ(PrintSetMarginsAll(m), kErrOk);
        PrintPending().word = static_cast<uint16_t>(l.length);
        ASSERT_EQ(PrintSetPageWord(), kErrOk);
        ASSERT_EQ(PrintSetFlag(kPfKeepHeader, static_cast<uint8_t>(l.keep)), kErrOk);
        ASSERT_EQ(PrintSetFlag(kPfFormatted, static_cast<uint8_t>(l.formatted)), kErrOk);
        PrintPending().choice = 0;
        ASSERT_EQ(PrintSetText(l.header.c_str()), kErrOk);
        PrintPending().choice = 1;
        ASSERT_EQ(PrintSetText(l.footer.c_str()), kErrOk);
        // Reads the settings through the reference taken at the start, which shows that the calls
        // changed the current settings themselves.
        EXPECT_EQ(b.words[kPwLeft], l.left);
    }
    // Uses EXPECT throughout because ASSERT can't be used in a function that returns a value. A
    // failure is therefore recorded and the remaining steps still run.
    std::string PrintToFile(const Layout& l, const char* name = "UT.PRN") {
        TextPrintChoose(kTextToFile, ("D:\\" + std::string(name)).c_str());
        EXPECT_EQ(TextPrintCheck(), kErrOk);
        EXPECT_EQ(TextPrintRun(), kErrOk);
        if (l.finish) {
            // The advance has to come before the close, since it fills up the page of the job that
            // is still open.
            EXPECT_EQ(TextPageAdvance(), kErrOk);
        }
        EXPECT_EQ(TextPrintClose(), kErrOk);
        std::vector<uint8_t> b = Bytes(name);
        return std::string(b.begin(), b.end());
    }
    // A printer of the generic driver whose port is a file of the test.
    std::string TextPrinter() {
        // A short name: a printer's device and port together are at most 80 bytes.
        WriteProfileString("devices", "Tekstskriver", "WINGEN,D:\\PORT.PRN");
        // The device entry must be in the profile before the printer can be found by name. Its
        // port is a file, so what the driver sends can be read back like a printed file.
        EXPECT_EQ(PrinterSelectByName("Tekstskriver"), 1);
        TextPrintChoose(kTextToPrinter, "");
        return "PORT.PRN";
    }
};

// Counts from 1 and gives distinct texts, so a line of output matches one row at most.
std::vector<std::string> Labels(int n) {
    std::vector<std::string> rows;
    for (int i = 1; i <= n; ++i) rows.push_back("L" + std::to_string(i));
    return rows;
}

TEST_F(TextPrintTest, PagesToAFileFollowTheLayoutModel) {
    const struct {
        const char* what;
        Layout layout;
        std::vector<std::string> rows;
        // The page length less the margins, and less 6 more lines when there is a header or footer
        // or the areas are kept: 66 - 2 - 2 - 6 = 56, and 30 - 1 - 3 - 6 = 20. Unformatted output
        // takes off nothing, so 20 lines hold 20 cells. In the page-break case A and B are on the
        // first page: the break at the top adds no empty page before them, and the one after B
        // sends C onwards.
        int firstPageCells;
    } cases[] = {
        {"a header: 56 lines of cells a page", {4, 76, 2, 2, 66, "Side #", "", 0, 1, true}, Labels(130), 56},
        {"neither header nor footer: 62", {4, 76, 2, 2, 66, "", "", 0, 1, true}, Labels(130), 62},
        {"the areas kept without texts", {4, 76, 2, 2, 66, "", "", 1, 1, true}, Labels(70), 56},
        {"three parts and numbering from 5", {2, 40, 1, 3, 30, "Venstre|Midt|Side ##5", "|Bunn|", 0, 1, true},
         Labels(60), 20},
        {"a page number past 16 bits", {2, 40, 1, 3, 30, "Side ##99999", "", 0, 1, true}, Labels(45), 20},
        {"unformatted", {0, 76, 2, 2, 20, "Ingen", "", 0, 0, true}, Labels(30), 20},
        {"page-break labels at the top and inside a page", {4, 76, 2, 2, 30, "Side #", "", 0, 1, true},
         {"|::", "A", "B", "|::", "|::", "C"}, 2},
        {"a run that leaves its page open", {4, 76, 2, 2, 30, "Side #", "", 0, 1, false}, Labels(5), 5},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cells of the case before must not remain, as the lists differ in length. The file is
        // selected again after the erasing, before Rows and Apply work on its settings.
        ASSERT_EQ(WorksheetEraseAll(), 0);
        ASSERT_EQ(PrintSelectFile(OnlyFile()), kErrOk);
        Rows(c.rows);
        Apply(c.layout);
        // A name of its own for each case, so that output left by an earlier one can't be taken
        // for this one's.
        std::string name = "T" + std::to_string(++n) + ".PRN";
        std::string got = PrintToFile(c.layout, name.c_str());
        std::string want = Model(c.layout, c.rows);
        // Without this check a script that didn't run would show up only as a puzzling difference
        // in the texts.
        ASSERT_FALSE(want.empty()) << "the model ran";
        EXPECT_EQ(got, want);
        if (c.layout.finish) {
            // 130 labels at 56 a page fill three pages, the last one partly; after the advance
            // that is 3 * 66 = 198 lines. A run that leaves its page open has no such total and is
            // left out.
            EXPECT_EQ(Lines(got) % c.layout.length, 0) << "whole pages";
        }
        // The first page's cells: the lines that begin with the margin and a cell's text.
        int cells = 0;
        size_t pageEnd = 0;
        // Reads at most one page length of lines. In spite of its name, pageEnd is the start of
        // the line being read.
        for (int i = 0; i < c.layout.length && pageEnd != std::string::npos; ++i) {
            size_t next = got.find("\r\n", pageEnd);
            if (next == std::string::npos) break;
            std::string line = got.substr(pageEnd, next - pageEnd);
            // A line shorter than the margin, such as an empty one, gives an empty body; without
            // the minimum, substr would throw.
            std::string body = line.substr(std::min(line.size(), static_cast<size_t>(c.layout.left)));
            // The whole rest of the line has to equal a row's text, so L1 isn't found in L10 and
            // header lines don't count.
            for (const std::string& r : c.rows)
                if (body == r) ++cells;
            pageEnd = next + 2;
        }
        EXPECT_EQ(cells, c.firstPageCells);
    }
}

// With the margins at 4 and 76 the 20 columns need three passes: 0 to 7, 8 to 15 and 16 to 19.
// Both ranges finish one pass before either starts the next, so each page carries the same columns
// of both.
TEST_F(TextPrintTest, WideRangesPrintEveryFirstPassThenTheSecondPassesOnANewPage) {
    // Two ranges of 20 columns of 9 characters: 8 columns fill a line of 72.
    for (int row : {0, 1, 9})
        for (int c = 0; c < 20; ++c)
            Enter(At(c, row, Sheet()), ("'c" + std::to_string(c) + "r" + std::to_string(row)).c_str());
    ASSERT_EQ(PrintSlotFromRect(0, RangeMake(At(0, 0, Sheet()), At(19, 1, Sheet()))), kErrOk);
    ASSERT_EQ(PrintSlotFromRect(1, RangeMake(At(0, 9, Sheet()), At(19, 9, Sheet()))), kErrOk);
    TextPrintChoose(kTextToFile, "D:\\WIDE.PRN");
    ASSERT_EQ(TextPrintRun(), kErrOk);
    ASSERT_EQ(TextPrintClose(), kErrOk);
    std::vector<uint8_t> b = Bytes("WIDE.PRN");
    std::string got(b.begin(), b.end());
    std::vector<std::string> lines;
    // Splits at "\r\n" and drops what follows the last one, so an index in the vector is a line
    // number counted from 0.
    for (size_t at = 0, next; (next = got.find("\r\n", at)) != std::string::npos; at = next + 2)
        lines.push_back(got.substr(at, next - at));
    // The blanks put round the line and the name make this a match on whole words, including at
    // either end of a line. It gives the first such line, or -1.
    auto lineOf = [&](const std::string& cell) {
        for (size_t i = 0; i < lines.size(); ++i)
            if ((" " + lines[i] + " ").find(" " + cell + " ") != std::string::npos) return static_cast<int>(i);
        return -1;
    };
    // 2 margin lines, the kept header area's 3, then the cells.
    EXPECT_EQ(lineOf("c0r0"), 5);
    EXPECT_EQ(lineOf("c7r0"), 5) << "eight columns on a line";
    EXPECT_EQ(lineOf("c0r9"), 7) << "the second range's first pass follows on the page";
    EXPECT_EQ(lineOf("c8r0"), 66 + 5) << "the second passes begin a new page";
    EXPECT_EQ(lineOf("c8r9"), 66 + 7);
    EXPECT_EQ(lineOf("c16r1"), 2 * 66 + 6);
    EXPECT_EQ(lineOf("c19r9"), 2 * 66 + 7);
    EXPECT_EQ(lines[5], "    c0r0     c1r0     c2r0     c3r0     c4r0     c5r0     c6r0     c7r0");
}

TEST_F(TextPrintTest, TheWorksheetFrameAndBorderRowsHeadEveryPage) {
    Enter(At(0, 0, Sheet()), "'Navn");
    Enter(At(1, 0, Sheet()), "'Sum");
    for (int row = 1; row <= 30; ++row) {
        Enter(At(0, row, Sheet()), ("'n" + std::to_string(row)).c_str());
        Enter(At(1, row, Sheet()), std::to_string(row * 10).c_str());
    }
    // The data range starts below the heading row, which is given as a border instead; otherwise
    // the headings would be printed a second time among the data.
    ASSERT_EQ(PrintSlotFromRect(0, RangeMake(At(0, 1, Sheet()), At(1, 30, Sheet()))), kErrOk);
    // The border names the full row of 256 columns, but only columns A and B of the print range
    // are expected in the output.
    ASSERT_EQ(PrintSlotFromRect(kPsBorderRows, RangeMake(At(0, 0, Sheet()), At(255, 0, Sheet()))), kErrOk);
    PrintPending().choice = 2;
    ASSERT_EQ(PrintChoiceOption(kPfFrame, 2), kErrOk);
    PrintPending().word = 20;
    ASSERT_EQ(PrintSetPageWord(), kErrOk);
    TextPrintChoose(kTextToFile, "D:\\FRAME.PRN");
    ASSERT_EQ(TextPrintRun(), kErrOk);
    ASSERT_EQ(TextPrintClose(), kErrOk);
    std::vector<uint8_t> b = Bytes("FRAME.PRN");
    std::string got(b.begin(), b.end());
    std::vector<std::string> lines;
    for (size_t at = 0, next; (next = got.find("\r\n", at)) != std::string::npos; at = next + 2)
        lines.push_back(got.substr(at, next - at));
    // Stops before the fixed indexes below, the highest of which is 27, could reach past the end
    // of the vector.
    ASSERT_GT(lines.size(), 30u);
    // Page length 20: 2 + 3 margin and header lines, 10 lines of cells.
    const char* frame = "    A        A        B";
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE(page);
        // Of the 10 lines between the header and footer areas the frame and the border row take
        // two, which leaves 8 rows of data. The first page thus ends with n8, and the second
        // begins with n9, which stands in row 10.
        EXPECT_EQ(lines[20 * page + 5], frame);
        EXPECT_EQ(lines[20 * page + 6], "    1    Navn     Sum");
    }
    EXPECT_EQ(lines[7], "    2    n1              10");
    EXPECT_EQ(lines[20 + 7], "    10   n9              90") << "the second page goes on with the rows";
}

TEST_F(TextPrintTest, CellContentsPrintEachNonEmptyCellOnALineOfItsOwn) {
    Enter(At(0, 0, Sheet()), "'Pris");
    Enter(At(2, 0, Sheet()), "12.5");
    // B2 is filled to tell the two possible orders apart: row by row it comes after C1, column by
    // column it would come before it.
    Enter(At(1, 1, Sheet()), "+C1*2");
    ASSERT_EQ(PrintSlotFromRect(0, RangeMake(At(0, 0, Sheet()), At(2, 1, Sheet()))), kErrOk);
    // Switches the output from the cells as displayed to their contents, so the formula is printed
    // and not its value.
    ASSERT_EQ(PrintChoiceFourWay(1), kErrOk);
    TextPrintChoose(kTextToFile, "D:\\CONT.PRN");
    ASSERT_EQ(TextPrintRun(), kErrOk);
    ASSERT_EQ(TextPrintClose(), kErrOk);
    std::vector<uint8_t> b = Bytes("CONT.PRN");
    std::string got(b.begin(), b.end());
    size_t a = got.find("A:A1: 'Pris\r\n");
    size_t c = got.find("A:C1: 12.5\r\n");
    size_t f = got.find("A:B2: +C1*2\r\n");
    EXPECT_NE(a, std::string::npos) << got;
    EXPECT_LT(a, c);
    EXPECT_LT(c, f);
}

// One job holds four runs. The first two share page 1, the third goes on page 2 after the advance,
// and the fourth starts at page 1 again after the align mark.
TEST_F(TextPrintTest, ARunGoesOnOnTheOpenPageAndTheAlignMarkStartsAgain) {
    Rows(Labels(3));
    Layout l{4, 76, 2, 2, 20, "Side #", "", 0, 1, true};
    Apply(l);
    TextPrintChoose(kTextToFile, "D:\\RUNS.PRN");
    ASSERT_EQ(TextPrintRun(), kErrOk);
    EXPECT_EQ(TextPrintPage(), 1);
    int line = TextPrintLine();
    EXPECT_EQ(line, 8) << "2 margin lines, the header's 3 and 3 rows";
    ASSERT_EQ(TextPrintRun(), kErrOk);
    EXPECT_EQ(TextPrintPage(), 1) << "the second run goes on on the same page";
    // The second run adds just its 3 rows, 8 + 3 = 11, because the page's margin and header have
    // already been printed.
    EXPECT_EQ(TextPrintLine(), line + 3);
    ASSERT_EQ(TextPageAdvance(), kErrOk);
    EXPECT_EQ(TextPrintPage(), 2);
    ASSERT_EQ(TextPrintRun(), kErrOk);
    ASSERT_EQ(TextPrintAlign(), kErrOk);
    ASSERT_EQ(TextPrintRun(), kErrOk);
    ASSERT_EQ(TextPrintClose(), kErrOk);
    EXPECT_EQ(TextPrintPage(), 1);
    std::vector<uint8_t> b = Bytes("RUNS.PRN");
    std::string got(b.begin(), b.end());
    EXPECT_NE(got.find("Side 2"), std::string::npos);
    EXPECT_EQ(got.find("Side 3"), std::string::npos) << "the align mark starts again at page 1";
    // The first and the last place found differ, so the header of page 1 was printed at least
    // twice: once at the start and once after the align mark.
    EXPECT_NE(got.find("Side 1"), got.rfind("Side 1"));
}

// Each step clears the cause of the refusal before it and leaves one new cause, so the error codes
// show which condition was met.
TEST_F(TextPrintTest, TheSettingsCheckRefusesWhatCannotPrint) {
    EXPECT_EQ(TextPrintCheck(), kErrTextNothing) << "nothing chosen";
    ASSERT_EQ(PrintSetWhat(1), kErrOk);
    EXPECT_EQ(TextPrintCheck(), kErrTextNothing) << "no print range";
    Rows(Labels(2));
    // Left and right margins are equal, which leaves no room for a character between them.
    const uint16_t bad[4] = {50, 50, 2, 2};
    ASSERT_EQ(PrintSetMarginsAll(bad), kErrOk);
    EXPECT_EQ(TextPrintCheck(), kErrTextMargins);
    // 30 + 33 = 63 lines of margin. The header's 3 bring that to the page length of 66, so no line
    // is left for cells.
    const uint16_t tall[4] = {4, 76, 30, 33};
    ASSERT_EQ(PrintSetMarginsAll(tall), kErrOk);
    PrintPending().choice = 0;
    ASSERT_EQ(PrintSetText("Topp"), kErrOk);
    ASSERT_EQ(PrintSetFlag(kPfKeepHeader, 0), kErrOk);
    EXPECT_EQ(TextPrintCheck(), kErrTextNoLines) << "63 margin lines and 3 for the header reach 66";
    ASSERT_EQ(PrintSetFlag(kPfKeepHeader, 1), kErrOk);
    EXPECT_EQ(TextPrintCheck(), kErrOk) << "with the areas kept the check counts no header lines";
}

TEST_F(TextPrintTest, BlanksAndLineFeedsGoOutInRunsOf64And66) {
    TextPrintChoose(kTextToFile, "D:\\RUNS.PRN");
    ASSERT_EQ(PrintOutSelect(), kErrOk);
    g_writes.clear();
    // Set after the output has been selected and the list emptied, so the list holds only the
    // writes of the two calls below.
    TextDeviceWriteObserve([](uint8_t first, int length) { g_writes.emplace_back(first, length); });
    ASSERT_EQ(PrintOut().blanks(130), kErrOk);
    ASSERT_EQ(PrintOut().verticalMove(140), kErrOk);
    // 130 blanks go out as 64 + 64 + 2 and 140 line feeds as 66 + 66 + 8. The order of the writes
    // is compared too.
    std::vector<std::pair<uint8_t, int>> want = {{' ', 64}, {' ', 64}, {' ', 2}, {'\n', 66}, {'\n', 66}, {'\n', 8}};
    EXPECT_EQ(g_writes, want);
    PrintOut().release();
}

// Global so that the replacement function below can count without capturing anything.
int g_endOfLineCalls = 0;

TEST_F(TextPrintTest, ADeviceThatKeepsRefusingTheEndOfALineIsGivenUpOn) {
    Rows(Labels(2));
    TextPrintChoose(kTextToFile, "D:\\STUCK.PRN");
    ASSERT_EQ(TextPrintOpen(), kErrOk);
    g_endOfLineCalls = 0;
    // Puts a function that fails each time in the place of the device's own end of line. It
    // reports a full disk, yet the caller must get kErrTextDevice, the code for giving up after
    // repeated tries.
    PrintOut().endOfLine = [] {
        ++g_endOfLineCalls;
        return kErrTextDiskFull;
    };
    EXPECT_EQ(TextLineAdvance(), kErrTextDevice);
    EXPECT_GT(g_endOfLineCalls, 1) << "it is tried again";
    EXPECT_LT(g_endOfLineCalls, 10) << "but not for ever";
}

TEST_F(TextPrintTest, SetupStringsReachThePrinterAsBytes) {
    std::string port = TextPrinter();
    Rows({"Tekst"});
    PrintPending().choice = 2;
    ASSERT_EQ(PrintSetText("\\027E\\\\"), kErrOk);
    ASSERT_EQ(TextPrintRun(), kErrOk);
    ASSERT_EQ(TextPrintClose(), kErrOk);
    std::vector<uint8_t> b = Bytes(port);
    std::string got(b.begin(), b.end());
    // The literal is split after \x1b because E is a hexadecimal digit and would otherwise be read
    // as part of the escape.
    EXPECT_EQ(got.substr(0, 4), std::string("\x1b" "E\\\r")) << "the set-up string and an end of line first";
    EXPECT_NE(got.find("    Tekst\n\r"), std::string::npos) << "printer lines end in a line feed and a return";

    // A file gets no set-up string; a value above 255 stops the run.
    TextPrintChoose(kTextToFile, "D:\\NOSETUP.PRN");
    ASSERT_EQ(TextPrintRun(), kErrOk);
    ASSERT_EQ(TextPrintClose(), kErrOk);
    EXPECT_EQ(Bytes("NOSETUP.PRN").size() > 0 && Bytes("NOSETUP.PRN")[0] != 0x1b, true);
    // Written straight into the settings, past PrintSetText, so that the run itself has to find
    // the bad value: 300 doesn't fit in a byte.
    PrintCurrent()->texts[kPtSetup] = "\\300";   // as an older file may bring it
    // The destination was a file, which gets no set-up string, so the printer has to be chosen
    // again for the value to matter.
    TextPrinter();
    EXPECT_EQ(TextPrintRun(), kErrTextSetup);
}

TEST_F(TextPrintTest, TheFallbackTableTranslatesTwoByteCharactersForThePrinter) {
    std::string port = TextPrinter();
    // Stored as raw bytes: two characters of two bytes each, between plain letters. The literals
    // are split because B and C are hexadecimal digits and would run into the escapes before them.
    ASSERT_EQ(CellStoreText(At(0, 0, Sheet()), "A\x01\x84" "B\x01\x85" "C", '\''), kErrOk);
    ASSERT_EQ(PrintSlotFromRect(0, RangeMake(At(0, 0, Sheet()), At(0, 0, Sheet()))), kErrOk);
    ASSERT_EQ(TextPrintRun(), kErrOk);
    ASSERT_EQ(TextPrintClose(), kErrOk);
    std::vector<uint8_t> b = Bytes(port);
    EXPECT_NE(std::string(b.begin(), b.end()).find("AaBaC"), std::string::npos) << "the built-in table";

    // A table file: 0x84 through an entry of two bytes, 0x85 directly.
    auto table = [](uint16_t count, std::vector<uint8_t> entries, int lengthDelta) {
        // The file is a two-byte length, low byte first, then 256 bytes looked up by a character's
        // second byte, a two-byte count, and the entries. A 0 in the 256 sends the lookup to the
        // entries, where {0x84, 2, 'a', 'e'} gives the code, the number of bytes and the bytes.
        std::vector<uint8_t> t(256, '*');
        t[0x84] = 0;
        t[0x85] = 'Z';
        t.push_back(static_cast<uint8_t>(count));
        t.push_back(static_cast<uint8_t>(count >> 8));
        t.insert(t.end(), entries.begin(), entries.end());
        std::vector<uint8_t> f;
        // The length leaves out its own two bytes: 256 + 2 + 4 = 262, written as 6 and 1. A delta
        // of 1 claims one byte more than the file has.
        size_t length = t.size() + static_cast<size_t>(lengthDelta);
        f.push_back(static_cast<uint8_t>(length));
        f.push_back(static_cast<uint8_t>(length >> 8));
        f.insert(f.end(), t.begin(), t.end());
        return f;
    };
    const struct {
        const char* what;
        std::vector<uint8_t> file;
        ErrCode want;
    } cases[] = {
        {"a good table", table(1, {0x84, 2, 'a', 'e'}, 0), kErrOk},
        {"a length beyond the file", table(1, {0x84, 2, 'a', 'e'}, 1), kErrTextFallback},
        {"more entries than the table holds", table(2, {0x84, 2, 'a', 'e'}, 0), kErrTextFallback},
        {"an entry past the table's end", table(1, {0x84, 9, 'a', 'e'}, 0), kErrTextFallback},
        {"a table too short", {4, 0, 1, 2, 3, 4}, kErrTextFallback},
    };
    IniPutString("PRINTER", "fallbacktable", "D:\\FB.TBL");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write("FB.TBL", c.file);
        // Emptied before each run, so that a match can't come from output of the case before.
        Write("PORT.PRN", {});
        EXPECT_EQ(TextPrintRun(), c.want);
        // Closing must succeed even after a run that was refused, so that the next case can start
        // a new job.
        EXPECT_EQ(TextPrintClose(), kErrOk);
        if (c.want == kErrOk) {
            std::vector<uint8_t> got = Bytes(port);
            EXPECT_NE(std::string(got.begin(), got.end()).find("AaeBZC"), std::string::npos);
        }
    }
    std::remove((root / "FB.TBL").c_str());
    EXPECT_EQ(TextPrintRun(), kErrTextFallback) << "a table that is not there";
    IniPutString("PRINTER", "fallbacktable", "");
}

TEST_F(TextPrintTest, AFileNeverGetsHalfACharacter) {
    // 200 two-byte characters: more than one piece of 126 bytes.
    // After one plain byte, no piece boundary falls between two characters.
    std::string text = "y";
    // The text is 1 + 400 = 401 bytes. A cut after 126 bytes falls after the y and 62 and a half
    // characters, and cuts after 252 and 378 bytes split a character as well.
    for (int i = 0; i < 200; ++i) text += "\x01\x84";
    ASSERT_EQ(CellStoreText(At(0, 0, Sheet()), text.c_str(), '\''), kErrOk);
    // The label runs on over the empty columns of the range.
    ASSERT_EQ(PrintSlotFromRect(0, RangeMake(At(0, 0, Sheet()), At(25, 0, Sheet()))), kErrOk);
    // The right margin of 250 leaves room for the 26 columns of 9 characters, 234 in all, and the
    // label's 201 characters fit in those, so it stays on one line.
    const uint16_t m[4] = {0, 250, 0, 0};
    ASSERT_EQ(PrintSetMarginsAll(m), kErrOk);
    ASSERT_EQ(PrintSetFlag(kPfFormatted, 0), kErrOk);
    TextPrintChoose(kTextToFile, "D:\\HALF.PRN");
    ASSERT_EQ(TextPrintRun(), kErrOk);
    ASSERT_EQ(TextPrintClose(), kErrOk);
    std::vector<uint8_t> b = Bytes("HALF.PRN");
    std::string line(b.begin(), b.end());
    line = line.substr(0, line.find('\r'));
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line[0], 'y');
    // The empty columns after the label's run are blanks.
    while (!line.empty() && line.back() == ' ') line.pop_back();
    line = line.substr(1);
    char one[8] = {};
    // The expected bytes come from the program's own conversion, so the test doesn't depend on how
    // long the character is in the host's character set.
    TmbcsToHost("\x01\x84", one, sizeof one);
    ASSERT_GT(std::strlen(one), 0u);
    ASSERT_EQ(line.size() % std::strlen(one), 0u);
    // Compares piece by piece at the character's length: one broken character would change its own
    // piece or shift those after it.
    for (size_t i = 0; i < line.size(); i += std::strlen(one)) EXPECT_EQ(line.substr(i, std::strlen(one)), one) << i;
}

// Goes through the numbered services and not the functions themselves. With nothing chosen, 157
// gives the same refusal as the settings check; 158 leaves a job open and 169 leaves none.
TEST_F(TextPrintTest, AddInsCheckRunAndEndTheJobThroughHostServices) {
    EXPECT_EQ(HostDispatch(157, 0, nullptr), kErrTextNothing);
    Rows(Labels(2));
    TextPrintChoose(kTextToFile, "D:\\HOST.PRN");
    EXPECT_EQ(HostDispatch(157, 0, nullptr), 0u);
    EXPECT_EQ(HostDispatch(158, 0, nullptr), 0u);
    EXPECT_TRUE(TextPrintIsOpen());
    // A destination check after another destination was chosen ends the job.
    TextPrintChoose(kTextToPrinter, "");
    EXPECT_EQ(HostDispatch(159, 0, nullptr), 0u);
    EXPECT_EQ(TextPrintDestinationCheck(), 2);
    EXPECT_FALSE(TextPrintIsOpen());
    // The pointer and the size come from two separate reads of the file. Both temporaries live to
    // the end of the full expression, so the string is built before they go.
    EXPECT_NE(std::string(reinterpret_cast<const char*>(Bytes("HOST.PRN").data()), Bytes("HOST.PRN").size()).find("L2"),
              std::string::npos);
    TextPrintChoose(kTextToFile, "D:\\HOST.PRN");
    EXPECT_EQ(HostDispatch(158, 0, nullptr), 0u);
    EXPECT_EQ(HostDispatch(169, 0, nullptr), 0u);
    EXPECT_FALSE(TextPrintIsOpen());
}

TEST_F(TextPrintTest, AJobStillOpenWhenTheProgramEndsReachesItsFile) {
    Rows(Labels(2));
    TextPrintChoose(kTextToFile, "D:\\LEFT.PRN");
    ASSERT_EQ(TextPrintRun(), kErrOk);
    ASSERT_TRUE(TextPrintIsOpen());
    // Calls the module's own shutdown in place of TextPrintClose, so the rows can reach the file
    // only if that shutdown ends the job.
    FormatModuleEnd();
    EXPECT_FALSE(TextPrintIsOpen());
    std::vector<uint8_t> b = Bytes("LEFT.PRN");
    EXPECT_NE(std::string(b.begin(), b.end()).find("    L2\r\n"), std::string::npos);
}

}  // namespace
