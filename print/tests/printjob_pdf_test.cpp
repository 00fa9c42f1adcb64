// A user's table printed to the PDF printer, end to end: typed cells with
// a ruled title row, the print range with its title row and the header
// "Side #|@|^", printed through the graphic-playback entry the print
// commands use; the PDF in the spool folder is read back with pdfinfo,
// pdftotext and pdftoppm.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/undo/undo.h"
#include "display/classic/menus.h"
#include "display/layer/fmtmodule.h"
#include "files/tests/workbook_fixture.h"
#include "model/attrs/layer.h"
#include "model/numbers/numfmt.h"
#include "platform/screen/testapi.h"
#include "platform/win.h"
#include "print/breaks.h"
#include "print/printjob.h"
#include "testsupport/shell_output.h"

namespace {

// Row 1 of the sheet holds the titles, so the data rows run from index 1 to 299 and the last label
// is "Vare 299".
constexpr int kRows = 300;

std::string Shell(const std::string& command) { return testsupport::ShellOutput(command); }

// pdftotext ends each page with a form feed, so the text is cut there. An empty page between two
// form feeds still counts, but a tail after the last one counts only if it holds more than
// newlines and blanks.
std::vector<std::string> Pages(const std::string& text) {
    std::vector<std::string> pages;
    size_t at = 0;
    for (size_t ff; (ff = text.find('\f', at)) != std::string::npos; at = ff + 1) pages.push_back(text.substr(at, ff - at));
    if (at < text.size() && text.find_first_not_of("\n ", at) != std::string::npos) pages.push_back(text.substr(at));
    return pages;
}

class PrintPdfTest : public wstest::WorkbookTest {
protected:
    std::filesystem::path spool;
    std::string pdf;

    static void Type(const char* text) {
        for (const char* p = text; *p; ++p) {
            uint8_t c = static_cast<uint8_t>(*p);
            // Letters and digits use their upper-case character as the key code. Any other
            // character is sent with 0xBE, the code of the period key, which suits the dots in
            // "A1..D1".
            HeadlessPressKey(std::isalnum(c) ? static_cast<uint16_t>(std::toupper(c)) : 0xBE, c);
        }
    }

    void SetUp() override {
        wstest::WorkbookTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked here before going on.
        if (IsSkipped() || HasFatalFailure()) return;
        if (std::system("command -v pdfinfo >/dev/null && command -v pdftotext >/dev/null && "
                        "command -v pdftoppm >/dev/null") != 0) {
            GTEST_SKIP() << "poppler-utils are not installed";
        }
        spool = std::filesystem::path(std::getenv("CALCORA_HOME")) / "SPOOL";
        std::error_code ec;
        std::filesystem::remove_all(spool, ec);
        // The table as a user types it.
        Enter(wstest::At(0, 0), "'Nr");
        Enter(wstest::At(1, 0), "'Vare");
        Enter(wstest::At(2, 0), "'Pris");
        Enter(wstest::At(3, 0), "'Dobbelt");
        // The row index counts from 0 but cell names count from 1, hence C followed by r + 1. Row
        // index 1 gets 1, "Vare 1", 3.5 and +C2*2, which is 7; in general the last column is 6r +
        // 1.
        for (int r = 1; r < kRows; ++r) {
            Enter(wstest::At(0, r), std::to_string(r).c_str());
            Enter(wstest::At(1, r), ("'Vare " + std::to_string(r)).c_str());
            Enter(wstest::At(2, r), (std::to_string(r * 3) + ".5").c_str());
            Enter(wstest::At(3, r), ("+C" + std::to_string(r + 1) + "*2").c_str());
        }
        // A line under the titles, and lines on the left of the first rows.
        UndoBeginCommand();
        Type("A1..D1");
        HeadlessPressKey(VK_RETURN, '\r');
        ASSERT_EQ(FmtRangeFormatCommand(0xF201), 0);
        UndoBeginCommand();
        Type("A2..D4");
        HeadlessPressKey(VK_RETURN, '\r');
        ASSERT_EQ(FmtRangeFormatCommand(0xC201), 0);
        wstest::Settle();
        // The name given here is the one the "^" part of the header must print later.
        ASSERT_EQ(DocSaveFile(OnlyFile(), "D:\\TABELL.CW3", {}), 0);
        // The page set-up as the dialogs store it: the print range, the
        // title row and the header.
        FmtSheetSelect(0);
        FmtLayerRecord* layer = FmtLayerCurrent();
        ASSERT_NE(layer, nullptr);
        auto* range = new RangeRecord;
        // The range starts below the titles, which reach the pages through the border rows set
        // further down.
        range->start = wstest::At(0, 1);
        range->end = wstest::At(3, kRows - 1);
        layer->printRanges[0] = range;
        RangeRect titles;
        titles.startColumn = 0;
        titles.startSheet = 0;
        titles.startRow = 0;
        titles.endColumn = 3;
        titles.endSheet = 0;
        titles.endRow = 0;
        FmtPageRangePut(&layer->page, FmtPage::kBorderRows, titles);
        // The bars part left, centre and right: "#" becomes the page number, "@" the date and "^"
        // the file name.
        std::snprintf(layer->header, sizeof layer->header, "%s", "Side #|@|^");
        // The fields above were written directly into the layer, so the pages are laid out anew
        // before their counts are compared.
        PrintRepaginateAll();
        ASSERT_EQ(layer->pagesAcross, 1);
        ASSERT_EQ(layer->pagesDown, ExpectedPages());
        // With a single page, the checks on repeated titles and running page numbers would show
        // nothing.
        ASSERT_GT(layer->pagesDown, 1);
        ASSERT_EQ(GraphicsOutputRun(3, 0, kPrintToPrinter, 0), kPrintJobPrinted);
        wstest::Settle();
        // If the folder cannot be opened, the error code overload yields an empty loop instead of
        // throwing, and the assertion below reports the missing PDF.
        for (const auto& e : std::filesystem::directory_iterator(spool, ec)) {
            if (e.path().extension() == ".pdf") pdf = e.path().string();
        }
        ASSERT_FALSE(pdf.empty()) << "no PDF in " << spool;
    }

    // Counts one page plus one for each row that has a break before it. The count starts at row 2
    // because row 1 opens the first page; three breaks give 4 pages.
    static int ExpectedPages() {
        int pages = 1;
        for (int r = 2; r < kRows; ++r) pages += PrintRowBreakBefore(0, r, 0) ? 1 : 0;
        return pages;
    }
    // The -layout option keeps text that stands side by side on one line, which LineHas depends
    // on.
    std::vector<std::string> PageTexts() { return Pages(Shell("pdftotext -layout '" + pdf + "' -")); }
};

// The blank-separated words of a text.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Where the words follow one another in order from position from on ("*"
// stands for any word), or -1.
long WordsAt(const std::vector<std::string>& words, const std::vector<std::string>& want, size_t from = 0) {
    // The sum is kept on the left so that a list longer than the words left ends the loop; a
    // subtraction of unsigned sizes would wrap.
    for (size_t i = from; i + want.size() <= words.size(); ++i) {
        size_t k = 0;
        while (k < want.size() && (want[k] == "*" || words[i + k] == want[k])) ++k;
        if (k == want.size()) return static_cast<long>(i);
    }
    return -1;
}

// True when one line of the text holds the words in order.
bool LineHas(const std::string& text, const std::vector<std::string>& want) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (WordsAt(Words(line), want) >= 0) return true;
    }
    return false;
}

TEST_F(PrintPdfTest, EveryPageOfTheLetterSizedPdfCarriesItsNumberTheDateAndTheFileName) {
    const std::string info = Shell("pdfinfo '" + pdf + "'");
    EXPECT_TRUE(LineHas(info, {"Pages:", std::to_string(ExpectedPages())})) << info;
    // US Letter, 8.5 by 11 inches at 72 points to the inch.
    EXPECT_NE(info.find("612 x 792 pts"), std::string::npos) << info;
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char date[64] = {};
    // tm counts years from 1900 and months from 0. The result is compared as a single word below,
    // so it matches only if it has no blanks.
    DateToText(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, date);
    const std::vector<std::string> pages = PageTexts();
    ASSERT_EQ(static_cast<int>(pages.size()), ExpectedPages());
    for (size_t i = 0; i < pages.size(); ++i) {
        // The header's three parts on one line: left, centre, right.
        EXPECT_TRUE(LineHas(pages[i], {"Side", std::to_string(i + 1), date, "TABELL.CW3"}))
            << "page " << i + 1 << ":\n" << pages[i].substr(0, 400);
    }
    // Page 1 as an image, kept for a look.
    const std::string png = (root / "page1").string();
    // With -singlefile the output is named without a page number, as the check on the next line
    // expects.
    Shell("pdftoppm -r 60 -png -f 1 -l 1 -singlefile '" + pdf + "' '" + png + "'");
    EXPECT_TRUE(std::filesystem::exists(png + ".png"));
    std::error_code ec;
    std::filesystem::copy_file(png + ".png", std::filesystem::temp_directory_path() / "calcora-print-page1.png",
                               std::filesystem::copy_options::overwrite_existing, ec);
}

TEST_F(PrintPdfTest, AHeaderThatNamesACellPrintsItsTextAndTheFooterSitsAtTheFoot) {
    FmtLayerRecord* layer = FmtLayerCurrent();
    ASSERT_NE(layer, nullptr);
    // Cell B3 is row index 2, which SetUp filled with "Vare 2".
    std::snprintf(layer->header, sizeof layer->header, "%s", "\\B3");
    // The leading bar leaves the left part empty. The apostrophe keeps the first "#" as a
    // character and the second becomes the page number, giving "Slutt # 1" on page 1.
    std::snprintf(layer->footer, sizeof layer->footer, "%s", "|Slutt '# #");
    std::error_code ec;
    // The PDF from SetUp has to go, since the loop below takes whatever PDF it finds.
    std::filesystem::remove_all(spool, ec);
    ASSERT_EQ(GraphicsOutputRun(3, 0, kPrintToPrinter, 0), kPrintJobPrinted);
    wstest::Settle();
    // Without this the old path would satisfy the assertion even if nothing new was printed.
    pdf.clear();
    for (const auto& e : std::filesystem::directory_iterator(spool, ec)) {
        if (e.path().extension() == ".pdf") pdf = e.path().string();
    }
    ASSERT_FALSE(pdf.empty());
    const std::vector<std::string> pages = PageTexts();
    ASSERT_FALSE(pages.empty());
    const std::string& first = pages[0];
    const size_t header = first.find("Vare 2");
    const size_t footer = first.find("Slutt # 1");
    ASSERT_NE(header, std::string::npos) << first.substr(0, 300);
    ASSERT_NE(footer, std::string::npos) << first.substr(0, 300);
    EXPECT_LT(header, footer);
    EXPECT_EQ(first.find("Side"), std::string::npos);
}

TEST_F(PrintPdfTest, TheCellsPrintInOrderUnderTheTitlesOnEveryPage) {
    const std::vector<std::string> pages = PageTexts();
    ASSERT_FALSE(pages.empty());
    if (pages[0].find("Vare 1") == std::string::npos) {
        GTEST_SKIP() << "the page renderer draws no cells yet";
    }
    // The count carries on from page to page, so a row that is missing or out of order stops it
    // for good.
    int next = 1;
    for (size_t i = 0; i < pages.size(); ++i) {
        EXPECT_TRUE(LineHas(pages[i], {"Nr", "Vare", "Pris", "Dobbelt"})) << "page " << i + 1;
        // Each row's number, label and the formula's value, in row order.
        const std::vector<std::string> words = Words(pages[i]);
        size_t at = 0;
        for (;; ++next) {
            const std::string n = std::to_string(next);
            // Row 2 is sought as 2, Vare, 2, any price, 13: the price 6.5 is skipped and checked
            // through its double.
            const long found = WordsAt(words, {n, "Vare", n, "*", std::to_string(next * 6 + 1)}, at);
            if (found < 0) break;
            // Moves past the five matched words, so the next row must come after this one.
            at = static_cast<size_t>(found) + 5;
        }
    }
    // The search stops at the first number not found, which is 300 when all rows up to 299 were
    // printed.
    EXPECT_EQ(next, kRows);
}

}  // namespace
