// The print job's walk in the running program: which blocks of which
// ranges and bands go to the renderer in what order, which pages reach the
// printer under the page numbers, copies and cancelling, and the failures
// that end a job before a document starts. The printer is a PDF printer DC
// behind a recording device table; the renderer is a recorder.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "core/app/errors.h"
#include "display/layer/layerlink.h"
#include "files/tests/workbook_fixture.h"
#include "model/attrs/layer.h"
#include "platform/gdi/printer.h"
#include "platform/screen/testapi.h"
#include "platform/win.h"
#include "print/breaks.h"
#include "display/device/device.h"
#include "display/paint/geometry.h"
#include "display/views.h"
#include "print/journal.h"
#include "print/printjob.h"

namespace {

// Rows and columns are half-open and counted from 0: A1..D5 cut before column C gives rows 0-5,
// columns 0-2 for band 0 and columns 2-4 for band 1. The tests fill the members by position, so
// their order matters.
struct Block {
    int range, band, sheet, firstRow, endRow, firstColumn, nextBand;
    int32_t page;
    bool operator==(const Block&) const = default;
};
// Lets a failed comparison print the blocks readably instead of as raw bytes.
std::ostream& operator<<(std::ostream& o, const Block& b) {
    return o << "{range " << b.range << " band " << b.band << " sheet " << b.sheet << " rows " << b.firstRow << "-"
             << b.endRow << " columns " << b.firstColumn << "-" << b.nextBand << " page " << b.page << "}";
}

struct Recorder {
    std::vector<Block> blocks;
    std::vector<int32_t> framesSent;   // the page number of each page ended
    int startDocs = 0, endDocs = 0, abortDocs = 0;
    // With -1 no cancel happens. Both 0 and 1 cancel at the first page, since the test is made
    // after that page has been counted.
    int cancelAfter = -1;              // frames after which the user cancels
    bool cancelled = false;
    int startResult = 1;
    std::string port;
    HDC dc = 0;
};
// The device entries and RecordBlock capture nothing, so they reach the recorder through this
// global.
Recorder g_rec;
std::vector<int> g_shown;   // the codes of the error boxes shown

// A marker on top of the error stack means the code itself is held in g_errCurrent, so it is read
// from there. An empty stack gives 0.
int TopCode() {
    if (g_errStack.count == 0) return 0;
    uint16_t top = g_errStack.codes[g_errStack.count - 1];
    return top == kErrMarker ? g_errCurrent.code : top;
}

// Stands in for the renderer. The rows and columns come from the arguments, while range, band and
// page are read from the job's state at the moment of the call. Handing pageState back unchanged
// tells the walk that the block moved nothing on the page.
int RecordBlock(int, int, int pageState, int firstRow, int firstColumn, int endRow, int nextBand) {
    const PrintJobState& j = PrintJob();
    g_rec.blocks.push_back(
        Block{j.rangeIndex, j.band, FmtCurrentSheet(), firstRow, endRow, firstColumn, nextBand, j.currentPage});
    return pageState;
}

// Starts from the real printer's table and replaces entries one by one, so an entry not set here
// keeps the printer's behaviour.
PrintJobDevice RecordingDevice() {
    PrintJobDevice d = PrintJobDevicePrinter();
    d.createDC = [](const FmtPageLayout*, const char* port) -> HDC {
        // A port given by the job wins over the recorder's. That is how a print to a named file
        // reaches its own file while the other tests use g_rec.port. The DC is kept because
        // newFrame is passed none.
        g_rec.dc = GdiCreatePrinterDC("PDF", "Opptak", port != nullptr ? port : g_rec.port.c_str(), nullptr, false);
        return g_rec.dc;
    };
    d.dcDelete = [](HDC dc) {
        if (dc != 0) DeleteDC(dc);
        return 1;
    };
    // Reports the layout as unchanged, so the margins and page size a test sets are the ones the
    // job works with.
    d.metrics = [](HDC, FmtPageLayout*, bool* changed) {
        *changed = false;
        return 0;
    };
    // With no copies from the driver the job has to repeat the pages itself, which makes each copy
    // visible in framesSent.
    d.copiesByDriver = [] { return false; };
    d.abortOpen = [](HDC) { return 0; };
    d.cancelled = [] { return g_rec.cancelled; };
    d.startDoc = [](HDC dc) {
        // Counted before the result is looked at, so a start that fails still shows as one
        // attempt.
        ++g_rec.startDocs;
        if (g_rec.startResult < 0) return g_rec.startResult;
        return Escape(dc, STARTDOC, 4, "walk", nullptr);
    };
    d.newFrame = [] {
        // The page is noted before any cancel below, so the page at which the user cancels is
        // itself among those sent: cancelAfter 3 leaves 1, 2, 3.
        g_rec.framesSent.push_back(PrintJob().currentPage);
        Escape(g_rec.dc, NEWFRAME, 0, nullptr, nullptr);
        if (g_rec.cancelAfter >= 0 && static_cast<int>(g_rec.framesSent.size()) >= g_rec.cancelAfter) {
            // Cancelling shows in two ways, through the flag that the cancelled entry reports and
            // through the negative result of this frame.
            g_rec.cancelled = true;
            return -1;
        }
        return 1;
    };
    d.endDoc = [](HDC dc) {
        ++g_rec.endDocs;
        return Escape(dc, ENDDOC, 0, nullptr, nullptr);
    };
    d.abortDoc = [](HDC dc) {
        ++g_rec.abortDocs;
        return AbortDoc(dc);
    };
    d.jobClose = [](HDC dc) { DeleteDC(dc); };
    d.pageFrameSetup = [](HDC) {};
    return d;
}

// Swaps in the recording device, the recording renderer and an error hook around each test, on a
// sheet with known contents. The device table, the job and the hooks are global, so whatever a
// test changes there has to be put back for the next one.
class PrintWalkTest : public wstest::WorkbookTest {
protected:
    PrintJobDevice saved_{};
    ErrHooks savedHooks_{};
    FmtLayerRecord* layer = nullptr;

    void SetUp() override {
        wstest::WorkbookTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        g_rec = Recorder{};
        g_rec.port = "D:\\WALK.PDF";
        saved_ = PrintJobDeviceGet();
        PrintJobDeviceSet(RecordingDevice());
        PrintJob().render = RecordBlock;
        savedHooks_ = ErrGetHooks();
        ErrHooks boxes = savedHooks_;
        // Notes the code and answers 1 at once, so no box waits for a user. The code is taken from
        // the error stack, not from the arguments.
        boxes.showDialog = [](uint16_t, HWND, const char*, bool) {
            g_shown.push_back(TopCode());
            return 1;
        };
        ErrSetHooks(boxes);
        g_shown.clear();
        // Fills A1..F14 with row * 10 + column, so D3 holds 23. The used-area test relies on
        // exactly this extent: 14 rows and 6 columns.
        for (int r = 0; r < 14; ++r) {
            for (int c = 0; c < 6; ++c) Enter(wstest::At(c, r), std::to_string(r * 10 + c).c_str());
        }
        // The current layer follows the selected sheet, so the sheet is selected before the layer
        // is fetched.
        FmtSheetSelect(0);
        layer = FmtLayerCurrent();
        ASSERT_NE(layer, nullptr);
        // Drops errors left over from filling the cells, so that TopCode sees the job's own.
        ErrClear();
    }
    void TearDown() override {
        // Also clears the renderers that some tests install in place of RecordBlock.
        PrintJob().render = nullptr;
        PrintJobDeviceSet(saved_);
        ErrSetHooks(savedHooks_);
        ErrClear();
        wstest::WorkbookTest::TearDown();
    }
    // Takes both corners inclusive and from 0, column before row: (0, 0, 3, 4) is A1..D5. The slot
    // owns its record, so the old one is deleted before the new one takes its place.
    void Range(int slot, int c0, int r0, int c1, int r1) {
        auto* r = new RangeRecord;
        r->start = wstest::At(c0, r0);
        r->end = wstest::At(c1, r1);
        delete layer->printRanges[slot];
        layer->printRanges[slot] = r;
    }
    // Forced breaks before the columns, and the pages counted as the
    // pagination counts them (the pages across are the bands of the widest
    // range while pagination computes no more).
    void Breaks(std::initializer_list<int> columns, int bands) {
        for (int c : columns) ASSERT_EQ(FmtPageBreakSet(0, c, true), kErrOk);
        PrintRepaginateAll();
        // A count that pagination did compute is kept; the caller's number of bands is used only
        // when pagesDown is still 0.
        if (layer->pagesDown == 0) {
            layer->pagesDown = 1;
            layer->pagesAcross = static_cast<uint16_t>(bands);
        }
    }
    static int LastError() { return g_shown.empty() ? 0 : g_shown.back(); }
};

// The order is the point: both ranges are walked for band 0 before either is walked for band 1.
TEST_F(PrintWalkTest, TwoRangesTwoBandsWidePrintBandZeroOfBothThenBandOne) {
    Range(0, 0, 0, 3, 4);     // A1..D5
    Range(1, 0, 8, 3, 10);    // A9..D11
    Breaks({2}, 2);           // before C
    EXPECT_EQ(PrintJobRun(kPrintToPrinter, 0x7F, 1, 0, 0), kPrintJobPrinted);
    // The page numbers are copied from what was recorded, so this comparison checks ranges, bands
    // and cells but not pages. The size checks keep a short recording from being read past its
    // end; it then fails the comparison.
    const std::vector<Block> expected = {
        {0, 0, 0, 0, 5, 0, 2, g_rec.blocks.size() > 0 ? g_rec.blocks[0].page : 0},
        {1, 0, 0, 8, 11, 0, 2, g_rec.blocks.size() > 1 ? g_rec.blocks[1].page : 0},
        {0, 1, 0, 0, 5, 2, 4, g_rec.blocks.size() > 2 ? g_rec.blocks[2].page : 0},
        {1, 1, 0, 8, 11, 2, 4, g_rec.blocks.size() > 3 ? g_rec.blocks[3].page : 0},
    };
    EXPECT_EQ(g_rec.blocks, expected);
    // Band 1 is never on the page of band 0: pages run down before across.
    ASSERT_EQ(g_rec.blocks.size(), 4u);
    EXPECT_LT(g_rec.blocks[1].page, g_rec.blocks[2].page);
    EXPECT_EQ(g_rec.startDocs, 1);
    EXPECT_EQ(g_rec.endDocs, 1);
    // Pages are numbered from 1 and sent once each here, so the last block's page equals the
    // number of frames.
    EXPECT_EQ(static_cast<int32_t>(g_rec.framesSent.size()), g_rec.blocks.back().page);
    EXPECT_TRUE(Exists("WALK.PDF"));
}

TEST_F(PrintWalkTest, PageNumbersDecideWhichPagesAreLaidOutAndWhichAreSent) {
    Range(0, 0, 0, 4, 2);        // A1..E3, one page per column
    Breaks({1, 2, 3, 4}, 5);
    // Pages before the first wanted one are still laid out, because the walk has to pass them to
    // reach the later ones. With first 5 and numbering from 3, the five pages are 3 to 7: all five
    // are laid out and 5, 6, 7 are sent. When no page can qualify, nothing is laid out at all.
    const struct {
        uint16_t first, last, firstNumber;
        int options;
        int16_t status;
        std::vector<int32_t> sent;
        int laidOut;             // blocks handed to the renderer
    } cases[] = {
        {1, 9999, 1, 0x7F, kPrintJobPrinted, {1, 2, 3, 4, 5}, 5},
        {2, 4, 1, 0x7F, kPrintJobPrinted, {2, 3, 4}, 4},     // page 1 laid out, not sent; stops after 4
        {1, 9999, 3, 0x7F, kPrintJobPrinted, {3, 4, 5, 6, 7}, 5},
        {5, 9999, 3, 0x7F, kPrintJobPrinted, {5, 6, 7}, 5},
        {1, 9999, 3, 0x10, kPrintJobPrinted, {3}, 1},        // only the page with the first number
        {1, 9999, 3, 0x30, kPrintJobPrinted, {3, 4, 5, 6, 7}, 5},
        {4, 2, 1, 0x7F, kPrintJobFailed, {}, 0},             // nothing to print
        {9, 9999, 1, 0x7F, kPrintJobFailed, {}, 0},          // every page before the first to print
    };
    for (const auto& c : cases) {
        // The recorder is replaced whole, so the port has to be set again in each round.
        g_rec = Recorder{};
        g_rec.port = "D:\\PAGES.PDF";
        layer->pageNumbers[0] = c.first;
        layer->pageNumbers[1] = c.last;
        layer->pageNumbers[2] = c.firstNumber;
        EXPECT_EQ(PrintJobRun(kPrintToPrinter, c.options, 1, 0, 0), c.status) << c.first << "-" << c.last;
        EXPECT_EQ(g_rec.framesSent, c.sent) << c.first << "-" << c.last << " from " << c.firstNumber;
        EXPECT_EQ(static_cast<int>(g_rec.blocks.size()), c.laidOut) << c.first << "-" << c.last;
        // A document is started only if some page is to be sent, so an empty selection never opens
        // one.
        EXPECT_EQ(g_rec.startDocs, c.sent.empty() ? 0 : 1);
        // The layer's numbers are the user's: the job works on copies.
        EXPECT_EQ(layer->pageNumbers[0], c.first);
        EXPECT_EQ(layer->pageNumbers[1], c.last);
    }
}

TEST_F(PrintWalkTest, ThreeCopiesRepeatTheWholeSequenceInOneDocument) {
    Range(0, 0, 0, 3, 4);
    Breaks({2}, 2);
    // Slot 3 holds the number of copies. The pages come out as 1, 2 three times over, not as 1, 1,
    // 1, 2, 2, 2.
    layer->pageNumbers[3] = 3;
    EXPECT_EQ(PrintJobRun(kPrintToPrinter, 0x7F, 1, 0, 0), kPrintJobPrinted);
    EXPECT_EQ(g_rec.framesSent, (std::vector<int32_t>{1, 2, 1, 2, 1, 2}));
    EXPECT_EQ(g_rec.startDocs, 1);
    EXPECT_EQ(g_rec.endDocs, 1);
}

// A cancelled printer job is closed with endDoc, not abortDoc, and still returns kPrintJobPrinted.
// The file test below expects an abort instead.
TEST_F(PrintWalkTest, CancellingEndsTheDocumentAfterTheCurrentPage) {
    Range(0, 0, 0, 4, 2);
    Breaks({1, 2, 3, 4}, 5);
    g_rec.cancelAfter = 3;
    EXPECT_EQ(PrintJobRun(kPrintToPrinter, 0x7F, 1, 0, 0), kPrintJobPrinted);
    EXPECT_EQ(g_rec.framesSent, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(g_rec.endDocs, 1);
    EXPECT_EQ(g_rec.abortDocs, 0);
    EXPECT_FALSE(PrintJobRunning());
}

TEST_F(PrintWalkTest, FailuresBeforeTheDocumentStartsAreReportedAndLeaveNoJob) {
    // With the right margin at 500, the two margin rows add up to 8600 and 8500, and both are
    // refused, so margins that leave no width at all fail like those that overlap. A document that
    // cannot start still returns kPrintJobPrinted, so there the error box is the sign of failure.
    const struct {
        const char* what;
        int leftMargin;
        bool range;
        int startResult;
        int16_t status;
        int error;
        int startDocs;
    } cases[] = {
        {"no print range", 500, false, 1, kPrintJobCancelled, 4361, 0},
        {"margins past the paper", 8100, true, 1, kPrintJobCancelled, 9620, 0},
        {"margins meeting the paper", 8000, true, 1, kPrintJobCancelled, 9620, 0},
        {"the document cannot start", 500, true, -1, kPrintJobPrinted, 9622, 1},
    };
    Breaks({}, 1);
    for (const auto& c : cases) {
        g_rec = Recorder{};
        g_rec.port = "D:\\FAIL.PDF";
        g_rec.startResult = c.startResult;
        if (c.range) {
            Range(0, 0, 0, 2, 2);
        } else {
            delete layer->printRanges[0];
            // The slot must be null after the delete: Range deletes whatever it finds there in the
            // next round.
            layer->printRanges[0] = nullptr;
        }
        // The layer lives through all the cases, so both margins are written anew each time.
        FmtPageWordPut(&layer->page, FmtPage::kMarginLeft, static_cast<uint16_t>(c.leftMargin));
        FmtPageWordPut(&layer->page, FmtPage::kMarginRight, 500);
        // The shown codes are not part of the recorder and need their own clearing; each case
        // expects exactly one box.
        g_shown.clear();
        EXPECT_EQ(PrintJobRun(kPrintToPrinter, 0x7F, 1, 0, 0), c.status) << c.what;
        EXPECT_EQ(LastError(), c.error) << c.what;
        EXPECT_EQ(g_shown.size(), 1u) << c.what;
        EXPECT_EQ(g_rec.startDocs, c.startDocs) << c.what;
        EXPECT_TRUE(g_rec.framesSent.empty()) << c.what;
        EXPECT_FALSE(PrintJobRunning()) << c.what;
        EXPECT_EQ(FmtPageWord(layer->page, FmtPage::kMarginLeft), c.leftMargin) << c.what;
    }
}

TEST_F(PrintWalkTest, AJobIsNotStartedWhileAnotherRuns) {
    Range(0, 0, 0, 2, 2);
    Breaks({}, 1);
    // Sets the flag by hand to pose as a running job. It must be cleared again below, as the job's
    // state is global and outlives the test.
    PrintJob().running = true;
    EXPECT_EQ(PrintJobRun(kPrintToPrinter, 0x7F, 1, 0, 0), kPrintJobCancelled);
    EXPECT_EQ(g_rec.startDocs, 0);
    PrintJob().running = false;
}

}  // namespace

namespace {

// Answers the prompts of a print to file. The keys are pressed before PrintJobRun is called and
// wait until its prompts read them, so they must be given in the order the prompts come.
class PrintFileTest : public PrintWalkTest {
protected:
    static void Type(const char* text) {
        for (const char* p = text; *p; ++p) {
            uint8_t c = static_cast<uint8_t>(*p);
            // Letters and digits use their upper-case character as the virtual key. Anything else
            // is sent as the period key, so names here should hold letters, digits and periods
            // only.
            HeadlessPressKey(std::isalnum(c) ? static_cast<uint16_t>(std::toupper(c)) : 0xBE, c);
        }
    }
    static void Key(uint16_t vk, char c = 0) { HeadlessPressKey(vk, static_cast<uint8_t>(c)); }
    std::string Text(const std::string& rel) {
        std::vector<uint8_t> b = Bytes(rel);
        return std::string(b.begin(), b.end());
    }
};

TEST_F(PrintFileTest, TheNamedFileIsWrittenAndAnExistingOneOnlyWhenTheUserReplacesIt) {
    Range(0, 0, 0, 4, 2);
    Breaks({1, 2, 3, 4}, 5);
    enum Choice { kNone, kLeave, kReplace };
    // Enter alone takes the menu's first choice, which leaves the file as it is; Right and then
    // Enter replaces it. A replacing job cancelled after two pages is aborted and must leave the
    // old contents whole, though its status is still kPrintJobFiled.
    const struct {
        const char* what;
        bool there;
        Choice choice;
        int cancelAfter;
        int16_t status;
        bool written;       // the file holds the new document
        int abortDocs;
    } cases[] = {
        {"a new file", false, kNone, -1, kPrintJobFiled, true, 0},
        {"an existing file left alone", true, kLeave, -1, kPrintJobCancelled, false, 0},
        {"an existing file replaced", true, kReplace, -1, kPrintJobFiled, true, 0},
        {"a replacing job cancelled", true, kReplace, 2, kPrintJobFiled, false, 1},
    };
    for (const auto& c : cases) {
        // Each case starts without the file, so what an earlier case wrote cannot pass for this
        // one's result.
        std::filesystem::remove(root / "UT.PDF");
        if (c.there) Write("UT.PDF", {'g', 'a', 'm', 'm', 'e', 'l'});
        g_rec = Recorder{};
        g_rec.cancelAfter = c.cancelAfter;
        Type("UT.PDF");
        Key(VK_RETURN, '\r');
        if (c.choice == kLeave) Key(VK_RETURN, '\r');
        if (c.choice == kReplace) {
            Key(VK_RIGHT);
            Key(VK_RETURN, '\r');
        }
        EXPECT_EQ(PrintJobRun(kPrintToFile, 0x7F, 1, 0, 0), c.status) << c.what;
        wstest::Settle();
        ASSERT_TRUE(Exists("UT.PDF")) << c.what;
        const std::string text = Text("UT.PDF");
        if (c.written) {
            EXPECT_EQ(text.substr(0, 5), "%PDF-") << c.what;
        } else {
            EXPECT_EQ(text, "gammel") << c.what;
        }
        EXPECT_EQ(g_rec.abortDocs, c.abortDocs) << c.what;
        // No partial file may stay beside the target, whether the job was completed, declined or
        // cancelled.
        EXPECT_FALSE(Exists("UT.PDF.~part")) << c.what;
    }
}

// Enter without a name counts as giving up: no document is started and no error box is shown.
TEST_F(PrintFileTest, AnEmptyNameEndsTheJobQuietly) {
    Range(0, 0, 0, 2, 2);
    Breaks({}, 1);
    Key(VK_RETURN, '\r');
    EXPECT_EQ(PrintJobRun(kPrintToFile, 0x7F, 1, 0, 0), kPrintJobCancelled);
    wstest::Settle();
    EXPECT_EQ(g_rec.startDocs, 0);
    EXPECT_TRUE(g_shown.empty());
}

}  // namespace

namespace {

TEST_F(PrintWalkTest, TheUsedAreaModePrintsOnlyTheFilledPartAndPutsTheRangeBack) {
    Range(0, 0, 0, 7, 29);    // A1..H30 around A1..F14
    Breaks({}, 1);
    layer->page.bytes[FmtPage::kPrintWhatByte] = 1;
    EXPECT_EQ(PrintJobRun(kPrintToPrinter, 0x7F, 1, 0, 0), kPrintJobPrinted);
    ASSERT_EQ(g_rec.blocks.size(), 1u);
    EXPECT_EQ(g_rec.blocks[0].firstRow, 0);
    // The range reaches row 30 and column H, but the filled cells end at F14, so the block stops
    // at row 14 and column 6, both exclusive.
    EXPECT_EQ(g_rec.blocks[0].endRow, 14);
    EXPECT_EQ(g_rec.blocks[0].firstColumn, 0);
    EXPECT_EQ(g_rec.blocks[0].nextBand, 6);
    ASSERT_NE(layer->printRanges[0], nullptr);
    EXPECT_EQ(layer->printRanges[0]->end, wstest::At(7, 29));
    // The second slot stays empty, so nothing the job used for its reduced area is left behind in
    // the layer.
    EXPECT_EQ(layer->printRanges[1], nullptr);
}

// The fourth argument, 15 here and 0 in the other tests, makes this run print with the neutral
// set-up. The layer is given titles and a scale of 50, and the renderer looks at what the job's
// own page holds instead.
TEST_F(PrintWalkTest, TheNeutralSetUpPrintsWithoutTitlesAndFrameAndLeavesTheLayersSetUpAsItWas) {
    Range(0, 0, 2, 3, 6);
    Breaks({}, 1);
    RangeRect titles;
    titles.startColumn = 0;
    titles.startSheet = 0;
    titles.startRow = 0;
    titles.endColumn = 3;
    titles.endSheet = 0;
    titles.endRow = 0;
    FmtPageRangePut(&layer->page, FmtPage::kBorderRows, titles);
    layer->page.bytes[FmtPage::kFlags] |= FmtPage::kFlagFrame;
    FmtPageWordPut(&layer->page, FmtPage::kScale, 50);
    const FmtPageLayout before = layer->page;
    static bool titlesSeen;
    static int scaleSeen;
    // Both start at the values that fail the checks below, so a renderer that is never called
    // cannot pass.
    titlesSeen = true;
    scaleSeen = 0;
    PrintJob().render = [](int, int, int pageState, int, int, int, int) {
        const RangeRect t = FmtPageRangeGet(PrintJob().page, FmtPage::kBorderRows);
        // A start row of 0xFFFF means that no title rows are set.
        titlesSeen = t.startRow != 0xFFFF;
        scaleSeen = FmtPageWord(PrintJob().page, FmtPage::kScale);
        return pageState;
    };
    EXPECT_EQ(PrintJobRun(kPrintToPrinter, 0x7F, 1, 15, 0), kPrintJobPrinted);
    EXPECT_FALSE(titlesSeen);
    EXPECT_EQ(scaleSeen, 100);
    EXPECT_EQ(std::memcmp(layer->page.bytes, before.bytes, kFmtPageLayoutBytes), 0);
    // The working layout is compared as well as the layer's, since the job must leave both as they
    // were.
    EXPECT_EQ(std::memcmp(FmtPageLayoutWorking()->bytes, before.bytes, kFmtPageLayoutBytes), 0);
}

TEST_F(PrintWalkTest, APictureOfARangeWalksThatRangeAlone) {
    Range(0, 0, 0, 5, 13);
    Range(1, 0, 0, 5, 13);
    Breaks({}, 1);
    // B4..C6, inclusive: it comes out below as rows 3-6 and columns 1-3, on page 1.
    RangeRect p;
    p.startColumn = 1;
    p.startSheet = 0;
    p.startRow = 3;
    p.endColumn = 2;
    p.endSheet = 0;
    p.endRow = 5;
    PrintJob().pictureRange = p;
    static int pagesEnded;
    pagesEnded = 0;
    GfxDeviceVector saved = GfxDevice();
    // Counts the pages ended on the graphics device, since a picture does not go through the
    // printer's table. The comma expression counts and then returns 0.
    GfxDevice().pageNext = [] { return ++pagesEnded, 0; };
    // Recorded into memory, as the range-picture service does.
    PictureStateSet(kPictureRecording);
    EXPECT_EQ(PrintJobRun(kPrintToPicture, 0x7F, 1, 0, 0), kPrintJobPicture);
    PictureStateSet(kPictureIdle);
    GfxDevice() = saved;
    // The picture range belongs to the global job and is emptied so that it does not reach later
    // tests.
    PrintJob().pictureRange = RangeRect{};
    ASSERT_EQ(g_rec.blocks.size(), 1u);
    EXPECT_EQ(g_rec.blocks[0], (Block{0, 0, 0, 3, 6, 1, 3, 1}));
    EXPECT_EQ(pagesEnded, 1);
    EXPECT_EQ(g_rec.startDocs, 0);
    EXPECT_NE(layer->printRanges[1], nullptr);
    EXPECT_EQ(layer->printRanges[0]->start, wstest::At(0, 0));
}

}  // namespace

namespace {

TEST_F(PrintWalkTest, CentringPlacesTheRowsInTheMiddleOfThePageAndTheBandAcrossIt) {
    Range(0, 0, 0, 3, 4);     // A1..D5
    Breaks({}, 1);
    layer->page.bytes[FmtPage::kPrintWhatByte] |= FmtPage::kPrintCentreAcross | FmtPage::kPrintCentreDown;
    static int firstState;
    static int offset;
    // -99 shows up as a failure if the renderer is never called.
    firstState = offset = -99;
    PrintJob().render = [](int, int, int pageState, int, int, int, int) {
        firstState = pageState;
        offset = PrintJob().hOffset;
        return pageState;
    };
    EXPECT_EQ(PrintJobRun(kPrintToPrinter, 0x7F, 1, 0, 0), kPrintJobPrinted);
    int rows = 0;
    for (int r = 0; r < 5; ++r) rows += RowHeight(0, r);
    int across = 0, down = 0;
    ASSERT_EQ(PrintAvailableSize(layer->page, &across, &down), kErrOk);
    // The page state handed to the renderer is the position down the page where the rows begin:
    // half of the height that the five rows leave free. The offset across is likewise half of the
    // width left by columns A to D.
    EXPECT_EQ(firstState, (down - rows) / 2);
    EXPECT_EQ(offset, (across - ScaleByZoom(ColWidthSum(0, 0, 4))) >> 1);
    EXPECT_GT(offset, 0);
}

}  // namespace

namespace {

// Escape in the overwrite menu leads back to the name prompt, not out of the job. The second name
// takes the place of the first, and the first file keeps its contents.
TEST_F(PrintFileTest, LeavingTheOverwriteMenuAsksForTheNameAgain) {
    Range(0, 0, 0, 2, 2);
    Breaks({}, 1);
    Write("UT.PDF", {'g', 'a', 'm', 'm', 'e', 'l'});
    std::filesystem::remove(root / "NY.PDF");
    Type("UT.PDF");
    Key(VK_RETURN, '\r');
    Key(VK_ESCAPE, 27);
    Type("NY.PDF");
    Key(VK_RETURN, '\r');
    EXPECT_EQ(PrintJobRun(kPrintToFile, 0x7F, 1, 0, 0), kPrintJobFiled);
    wstest::Settle();
    EXPECT_EQ(Text("UT.PDF"), "gammel");
    ASSERT_TRUE(Exists("NY.PDF"));
    EXPECT_EQ(Text("NY.PDF").substr(0, 5), "%PDF-");
    EXPECT_EQ(std::string(PrintJob().outputName), "D:\\NY.PDF");
}

}  // namespace
