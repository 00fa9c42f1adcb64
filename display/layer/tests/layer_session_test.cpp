// The format layer following a user's work in the whole program: the
// first file's sheet has its layer record, inserted sheets get theirs,
// inserted and deleted columns move the page breaks and the print range,
// deleted sheets and a closed file give theirs up, and Ctrl+Z puts each
// back.
#include <string>

#include "app/tests/session_steps.h"
#include "core/files/openfiles.h"
#include "display/layer/fmtmodule.h"
#include "display/layer/layerlink.h"
#include "display/layer/tests/layer_fixture.h"
#include "files/documents/document.h"
#include "model/views/groups.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/layer.h"

namespace {

// Drives the whole program by menu keys and dialog answers, then reads the layer's tables directly
// to see whether they followed. Each test notes record pointers or breaks, performs a command,
// compares, and in most places presses Ctrl+Z and compares again. The recording module is
// installed once the session is up, so the layer's own changes enter the same undo log as the
// commands. Comparing pointers rather than contents shows that undo restores the record itself and
// not a copy.
struct LayerSession : SessionSteps {
    void SetUp() override {
        SessionSteps::SetUp();
        // A skip or fatal failure in the base SetUp returns here like any other call, so it has to
        // be tested before going on.
        if (IsSkipped() || HasFatalFailure()) return;
        // The formatting module's undo records, as they will be: copies
        // saved in the program's undo log.
        saved_ = FmtModuleServicesGet();
        FmtModuleServicesSet(layertest::RecordingModule());
    }
    void TearDown() override {
        FmtModuleServicesSet(saved_);
        SessionSteps::TearDown();
    }
    // Lists the columns with a break, counted from 0 and each followed by a space, so a single
    // break before E reads "4 ".
    static std::string Breaks(int sheet) {
        std::string out;
        for (int c = 0; c <= 255; ++c)
            if (FmtPageBreakAt(sheet, c)) out += std::to_string(c) + " ";
        return out;
    }
    // Reads the print range in the file's page layout, which is separate from the layer's list of
    // print ranges.
    static std::string PrintColumns(int file) {
        FmtLayerRecord* layer = FmtLayerOfFile(file);
        if (layer == nullptr) return "no layer";
        RangeRect r = FmtPageRangeGet(layer->page, FmtPage::kPrintRange);
        return std::to_string(r.startColumn) + ".." + std::to_string(r.endColumn);
    }
    // Rediger > Sett inn or Slett: columns (K) of a range.
    void Columns(bool insert, const char* range) {
        if (insert) Pick('R', 'S');
        else PickById('R', 561);
        // A failed assertion leaves only this helper; the calling test runs on, so its later
        // checks may fail as well.
        ASSERT_NE(Page(), 0);
        Choose('K');
        Alt('O');
        Type(range);
        Press(VK_RETURN);
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
    }
    // The services table found at set-up, which TearDown puts back.
    FmtModuleServices saved_;
};

TEST_F(LayerSession, SheetsGetTheirLayerRecordsAndGiveThemBack) {
    ASSERT_NE(SheetLayerGet(0), nullptr) << "the first file's sheet";
    FmtLayerRecord* layer = FmtLayerOfFile(FileCurrent());
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(FmtPageWord(layer->page, FmtPage::kPageWidth), 8500);

    ASSERT_EQ(FmtPageBreakSet(0, 4, true), kErrOk);
    InsertSheetsAfter(2);
    ASSERT_EQ(FileSheetSpan(FileCurrent()), 3);
    ASSERT_NE(SheetLayerGet(1), nullptr);
    ASSERT_NE(SheetLayerGet(2), nullptr);
    EXPECT_NE(SheetLayerGet(1), SheetLayerGet(2));
    EXPECT_EQ(Breaks(1), "") << "not in group mode";
    // Kept only to be compared with what the table holds later, never read through.
    SheetLayerRecord* b = SheetLayerGet(1);
    SheetLayerRecord* c = SheetLayerGet(2);

    // Rediger > Slett > Ark on B.
    GoTo("B:A1");
    PickById('R', 561);
    ASSERT_NE(Page(), 0);
    Choose('A');
    Alt('O');
    Type("B:A1");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    ASSERT_EQ(FileSheetSpan(FileCurrent()), 2);
    EXPECT_EQ(SheetLayerGet(1), c) << "C's record moved down with C";
    EXPECT_EQ(SheetLayerGet(2), nullptr);
    Ctrl('Z');
    ASSERT_EQ(FileSheetSpan(FileCurrent()), 3);
    EXPECT_EQ(SheetLayerGet(1), b) << "undo brings B's own record back";
    EXPECT_EQ(SheetLayerGet(2), c);
    // Sheet A lies before the deleted sheet, so its break stays through both the deletion and the
    // undo.
    EXPECT_EQ(Breaks(0), "4 ");
}

TEST_F(LayerSession, AGroupSharesThePointersSheetsBreaksAndGivesThemToNewSheets) {
    InsertSheetsAfter(1);
    GoTo("A:A1");
    // The break has to be there before the grouping, which copies the breaks of the sheet the
    // pointer is in.
    ASSERT_EQ(FmtPageBreakSet(0, 3, true), kErrOk);
    ASSERT_EQ(SheetsGroup(), kErrOk);
    EXPECT_EQ(Breaks(1), "3 ") << "grouping spreads the pointer's sheet's breaks";
    InsertSheetsAfter(1);
    ASSERT_EQ(FileSheetSpan(FileCurrent()), 3);
    EXPECT_EQ(Breaks(1), "3 ") << "the new sheet takes its neighbour's";
    EXPECT_EQ(Breaks(2), "3 ");
    Ctrl('Z');
    EXPECT_EQ(FileSheetSpan(FileCurrent()), 2);
    // Ctrl+Z takes back the insertion alone; the break that grouping gave to the second sheet
    // belongs to an earlier step and stays.
    EXPECT_EQ(Breaks(1), "3 ");
}

TEST_F(LayerSession, ColumnsMoveThePageBreaksAndThePrintRange) {
    GoTo("A:A1");
    ASSERT_EQ(FmtPageBreakSet(0, 4, true), kErrOk);
    FmtLayerRecord* layer = FmtLayerOfFile(FileCurrent());
    ASSERT_NE(layer, nullptr);
    RangeRect pr;
    // Columns 1 to 6 are B to G, so the columns C and D inserted below fall inside the range: the
    // start stays and the end goes from 6 to 8.
    pr.startColumn = 1;
    pr.endColumn = 6;
    pr.startRow = 0;
    pr.endRow = 20;
    pr.startSheet = pr.endSheet = 0;
    FmtPageRangePut(&layer->page, FmtPage::kPrintRange, pr);

    Columns(true, "A:C1..A:D1");
    EXPECT_EQ(Breaks(0), "6 ") << "two columns before E";
    EXPECT_EQ(PrintColumns(FileCurrent()), "1..8");
    Ctrl('Z');
    EXPECT_EQ(Breaks(0), "4 ");
    EXPECT_EQ(PrintColumns(FileCurrent()), "1..6");

    Columns(false, "A:B1..A:B1");
    // Deleting column B (1) moves the break from 4 to 3. The print range starts at that very
    // column, so its start stays at 1 and its end closes up from 6 to 5.
    EXPECT_EQ(Breaks(0), "3 ");
    EXPECT_EQ(PrintColumns(FileCurrent()), "1..5");
    Ctrl('Z');
    EXPECT_EQ(Breaks(0), "4 ");
}

TEST_F(LayerSession, ANewFileGetsItsLayerAndClosingItGivesItsSheetsUp) {
    const int before = FileCount();
    // Fil > Ny: Enter makes a plain worksheet.
    FileMenuPick('N');
    ASSERT_NE(Dialog(), 0);
    Press(VK_RETURN);
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    ASSERT_EQ(FileCount(), before + 1);
    // The new file is expected last in the list, with its sheets after those of the files already
    // open.
    FileId added = FileNumberAt(FileCount() - 1);
    const int sheet = FileFirstSheet(added);
    ASSERT_GT(sheet, 0);
    SheetLayerRecord* record = SheetLayerGet(sheet);
    EXPECT_NE(record, nullptr);
    FmtLayerRecord* layer = FmtLayerOfFile(added);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(FmtPageWord(layer->page, FmtPage::kMarginLeft), 500);
    // FmtStyleBareName counts styles from 1, while the layer's arrays count from 0.
    for (int i = 0; i < kFmtStyleCount; ++i) {
        EXPECT_EQ(std::string(FmtStyleBareName(layer, i + 1)), "Stil") << "style " << i + 1;
        EXPECT_EQ(layer->styleWords[i], 255u);
    }

    // Fil > Lukk on the new file.
    ASSERT_EQ(FileCurrent(), added);
    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    ASSERT_EQ(FileCount(), before);
    EXPECT_EQ(SheetLayerGet(sheet), nullptr) << "the closed file's sheet record goes";
    EXPECT_NE(SheetLayerGet(0), nullptr);
    Ctrl('Z');
    ASSERT_EQ(FileCount(), before + 1) << "the close is taken back";
    // The same address can come back only because the undo log held the record instead of letting
    // it be freed.
    EXPECT_EQ(SheetLayerGet(sheet), record) << "with the very record its sheet had";
}

}  // namespace
