// Page breaks of the print areas in the running program: where pages begin
// for print areas, scales and compression modes, forced breaks, the marks
// the screen and the print job read, and the dashed lines the sheet shows.
//
// Every row is 12 points high and every column 9 characters (60/80 inch)
// wide. The paper leaves 10 inches down (720 points, 60 rows) and 7.5 inches
// across (600/80 inch, 10 columns) at actual size.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/files/openfiles.h"
#include "display/layer/fmtmodule.h"
#include "display/layer/layerlink.h"
#include "display/views/windowview.h"
#include "model/attrs/attrs.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/layer.h"
#include "model/attrs/rowheights.h"
#include "model/cells/entry.h"
#include "model/structure/structure.h"
#include "print/breaks.h"
#include "testsupport/sheet_fixture.h"

namespace {

// Takes the column before the row, both counted from zero, so At(3, 80) is D81; the sheet is 0
// unless given.
CellAddr At(int column, int row, int sheet = 0) {
    return AddrMake(static_cast<uint32_t>(column), static_cast<uint32_t>(row), static_cast<uint32_t>(sheet));
}

// Corners as column and row from zero, both inclusive: {0, 0, 9, 99} is ten columns by a hundred
// rows.
struct Area {
    int c0, r0, c1, r1;
};

// Gives each test one file with uniform rows and known paper, so that the expected breaks can be
// worked out by hand. Tests change the layer's page words, flags and print ranges directly and
// then ask for a pagination, whose results they read from the two shared break lists and from the
// layer.
class PageBreaks : public testsupport::SheetWindowTest {
protected:
    void SetUp() override {
        SheetWindowTest::SetUp();
        // A skip or fatal failure in the base set-up does not stop this function by itself.
        // Returning here leaves layer_ null, which TearDown checks.
        if (IsSkipped() || HasFatalFailure()) return;
        file_ = FileOfSheet(0);
        ASSERT_GE(file_, 0);
        layer_ = FmtLayerOfFile(file_);
        ASSERT_NE(layer_, nullptr);
        ASSERT_EQ(RowsHeightSet(RangeMake(At(0, 0), At(kMaxColumn, kMaxRow)), 12), kErrOk);
        // 8500 - 475 - 475 leaves 7550 thousandths across and 11000 - 500 - 450 leaves 10050 down.
        // Each is 50 more than the 7.5 and 10 inches that the expected breaks count on.
        Paper(8500, 11000, 475, 475, 500, 450);
        FmtSheetSelect(0);
    }
    // The ranges and the break lists are released before the base class takes down the sheets. The
    // lists are shared by the whole program, so entries left in them would still be there for the
    // next test.
    void TearDown() override {
        if (layer_ != nullptr) FmtLayerPrintRangesFree(layer_);
        FmtPageBreakListsFree();
        SheetWindowTest::TearDown();
    }
    // All sizes are thousandths of an inch and are stored as 16-bit words, so a value must lie in
    // 0..65535. Nothing is paginated here; the old breaks stand until a test asks for new ones.
    void Paper(int width, int height, int left, int right, int top, int bottom) {
        FmtPageLayout& p = layer_->page;
        FmtPageWordPut(&p, FmtPage::kPageWidth, static_cast<uint16_t>(width));
        FmtPageWordPut(&p, FmtPage::kPageHeight, static_cast<uint16_t>(height));
        FmtPageWordPut(&p, FmtPage::kMarginLeft, static_cast<uint16_t>(left));
        FmtPageWordPut(&p, FmtPage::kMarginRight, static_cast<uint16_t>(right));
        FmtPageWordPut(&p, FmtPage::kMarginTop, static_cast<uint16_t>(top));
        FmtPageWordPut(&p, FmtPage::kMarginBottom, static_cast<uint16_t>(bottom));
    }
    void Areas(const std::vector<Area>& areas) {
        // Every old range goes first, so a case with one area does not inherit the second area of
        // the case before it.
        FmtLayerPrintRangesFree(layer_);
        for (size_t i = 0; i < areas.size(); ++i) {
            const Area& a = areas[i];
            // The layer holds the raw pointer, and FmtLayerPrintRangesFree releases it. The index
            // is not checked against the size of printRanges.
            layer_->printRanges[i] = new RangeRecord(RangeMake(At(a.c0, a.r0), At(a.c1, a.r1)));
        }
    }
    // The entries of sheet 0 in a list: "position:kind:page" each.
    static std::string Entries(const FmtBreakList* list, int sheet = 0) {
        std::string out;
        for (const FmtPageBreak* e = list->head; e != nullptr; e = e->next) {
            // A list holds the breaks of all sheets together, so the entries of other sheets are
            // passed over and the rest keep their list order.
            if (e->sheet != sheet) continue;
            if (!out.empty()) out += " ";
            out += std::to_string(e->position) + ":" + std::to_string(e->kind) + ":" + std::to_string(e->page);
        }
        return out;
    }
    // Pagination writes the scale it settled on back into the page word, so this reads a result as
    // well as a setting.
    int StoredScale() const { return FmtPageWord(layer_->page, FmtPage::kScale); }

    FileId file_ = -1;
    FmtLayerRecord* layer_ = nullptr;
};

// Moves a mode number to its place in the flags byte, where it can stand beside the frame bit.
constexpr uint8_t Compression(int mode) { return static_cast<uint8_t>(mode << FmtPage::kFlagCompressionShift); }

// One row of the table: the set-up first, then the entries, page counts and scale expected after
// one pagination.
struct PaginationCase {
    const char* what;
    std::vector<Area> areas;
    int scale;
    uint8_t flags;         // frame and compression bits
    int sideMargins;       // left and right, thousandths of an inch
    int forcedRow, forcedColumn, firstRowHeight;   // -1 / 0: none
    const char* labels[2];                          // typed into column A: "row=text"
    // Kind 0 starts a page or closes the last one, kind 1 is a forced break, and kind 2 is an
    // area's edge that starts no page. Pages count from 0, so the closing entry carries the number
    // of pages: "0:0:0 60:0:1 100:0:2" is two pages, rows 0-59 and 60-99.
    const char* rows;
    const char* columns;
    int down, across, storedScale;
};

TEST_F(PageBreaks, PagesOfPrintAreasAtTheirScaleAndCompression) {
    // Three cases worked through. With the frame, a page of 90 characters keeps 85, which is nine
    // columns of 9, so bands begin at 0, 9 and 18. With '|' rows, row 30 starts a page but takes
    // no room, so rows 31-90 fill it and the next begins at 91. At 400 per cent a page holds 720 /
    // 4 = 180 points: the 200-point first row stands alone, then 15 rows fit, giving 1 and 16.
    const PaginationCase cases[] = {
        {"ten columns and a hundred rows: two pages down", {{0, 0, 9, 99}}, 100, 0, 475, -1, -1, 0, {},
         "0:0:0 60:0:1 100:0:2", "0:0:0 10:0:1", 2, 1, 100},
        {"twenty columns: two pages across", {{0, 0, 19, 99}}, 100, 0, 475, -1, -1, 0, {},
         "0:0:0 60:0:1 100:0:2", "0:0:0 10:0:1 20:0:2", 2, 2, 100},
        {"scale 50 doubles the page both ways", {{0, 0, 19, 299}}, 50, 0, 475, -1, -1, 0, {},
         "0:0:0 120:0:1 240:0:2 300:0:3", "0:0:0 20:0:1", 3, 1, 50},
        {"compression by width: twice as wide as the page gives 50", {{0, 0, 19, 29}}, 100, Compression(4), 475, -1,
         -1, 0, {}, "0:0:0 30:0:1", "0:0:0 20:0:1", 1, 1, 50},
        {"compression by height breaks again at the scale found", {{0, 0, 9, 239}}, 100, Compression(2), 475, -1, -1,
         0, {}, "0:0:0 240:0:1", "0:0:0 10:0:1", 1, 1, 25},
        {"a scale above 100 is stored as 100", {{0, 0, 0, 9}}, 100, Compression(4), 475, -1, -1, 0, {},
         "0:0:0 10:0:1", "0:0:0 1:0:1", 1, 1, 100},
        {"a scale below 15 is stored as 15", {{0, 0, 0, 4}}, 100, Compression(4), 4175, -1, -1, 0, {},
         "0:0:0 5:0:1", "0:0:0 1:0:1", 1, 1, 15},
        {"an odd mode keeps the breaks found at 15", {{0, 0, 9, 299}}, 100, Compression(1), 475, -1, -1, 0, {},
         "0:0:0 300:0:1", "0:0:0 10:0:1", 1, 1, 20},
        {"mode 3 keeps the smallest scale and its breaks", {{0, 0, 9, 299}}, 100, Compression(3), 475, -1, -1, 0, {},
         "0:0:0 300:0:1", "0:0:0 10:0:1", 1, 1, 15},
        {"mode 6 takes the tighter of height and width", {{0, 0, 19, 29}}, 100, Compression(6), 475, -1, -1, 0, {},
         "0:0:0 30:0:1", "0:0:0 20:0:1", 1, 1, 50},
        {"a forced row break starts a page although the row fits", {{0, 0, 9, 29}}, 100, 0, 475, 10, -1, 0, {},
         "0:0:0 10:1:0 10:0:1 30:0:2", "0:0:0 10:0:1", 2, 1, 100},
        {"a forced column break starts a band", {{0, 0, 9, 29}}, 100, 0, 475, -1, 3, 0, {}, "0:0:0 30:0:1",
         "0:0:0 3:1:0 3:0:1 10:0:2", 1, 2, 100},
        {"two areas that fit share one page", {{0, 0, 9, 19}, {0, 30, 9, 49}}, 100, 0, 475, -1, -1, 0, {},
         "0:0:0 20:2:0 30:2:0 50:0:1", "0:0:0 0:0:0 10:0:1 10:0:1", 1, 1, 100},
        {"a later area that does not fit starts the next page", {{0, 0, 9, 59}, {0, 70, 9, 79}}, 100, 0, 475, -1, -1,
         0, {}, "0:0:0 60:2:0 70:0:1 80:0:2", "0:0:0 0:0:0 10:0:1 10:0:1", 2, 1, 100},
        {"'|' rows: hidden ones take no room, '|::' starts a page", {{0, 0, 9, 99}}, 100, 0, 475, -1, -1, 0,
         {"5=|hidden", "30=|::"}, "0:0:0 30:0:1 91:0:2 100:0:3", "0:0:0 10:0:1", 3, 1, 100},
        {"the frame takes five characters across", {{0, 0, 19, 39}}, 100, FmtPage::kFlagFrame, 475, -1, -1, 0, {},
         "0:0:0 40:0:1", "0:0:0 9:0:1 18:0:2 20:0:3", 1, 3, 100},
        {"the first row never starts a page, even when taller than the page", {{0, 0, 0, 19}}, 400, 0, 475, -1, -1,
         200, {}, "0:0:0 1:0:1 16:0:2 20:0:3", "0:0:0 1:0:1", 3, 1, 400},
    };
    for (const PaginationCase& c : cases) {
        SCOPED_TRACE(c.what);
        Areas(c.areas);
        Paper(8500, 11000, c.sideMargins, c.sideMargins, 500, 450);
        // Set again for every case, because a compression case leaves the scale it found here:
        // twenty columns on a ten-column page turn 100 into 50.
        FmtPageWordPut(&layer_->page, FmtPage::kScale, static_cast<uint16_t>(c.scale));
        layer_->page.bytes[FmtPage::kFlags] = c.flags;
        // Writing the whole word also removes a forced break left by an earlier case, so this must
        // come before the forced row is set.
        RowsHeightWordSet(RangeMake(At(0, 0), At(kMaxColumn, 99)), 12);
        if (c.forcedRow >= 0) {
            // 0x400C is the height 12 with bit 0x4000 added, which forces a break before the row.
            ASSERT_EQ(RowsHeightWordSet(RangeMake(At(0, c.forcedRow), At(kMaxColumn, c.forcedRow)), 0x400C), kErrOk);
        }
        if (c.firstRowHeight > 0) {
            const auto h = static_cast<uint16_t>(c.firstRowHeight);
            ASSERT_EQ(RowsHeightSet(RangeMake(At(0, 0), At(kMaxColumn, 0)), h), kErrOk);
        }
        // Visits every column, so the forced column of an earlier case is cleared in the same pass
        // that sets the new one. With -1 no column matches and all are cleared.
        for (int c2 = 0; c2 <= kMaxColumn; ++c2) FmtPageBreakSet(0, c2, c2 == c.forcedColumn);
        for (const char* label : c.labels) {
            // Cases with fewer than two labels leave null pointers, from which a std::string must
            // not be built.
            if (label == nullptr) continue;
            std::string l(label);
            size_t eq = l.find('=');
            ASSERT_EQ(CellEnterTyped(At(0, std::stoi(l.substr(0, eq))), l.substr(eq + 1).c_str()), 0);
        }
        FmtRepaginateAll();
        EXPECT_EQ(Entries(FmtRowBreaks()), c.rows);
        EXPECT_EQ(Entries(FmtColumnBreaks()), c.columns);
        EXPECT_EQ(layer_->pagesDown, c.down);
        EXPECT_EQ(layer_->pagesAcross, c.across);
        EXPECT_EQ(StoredScale(), c.storedScale);
        for (const char* label : c.labels)
            if (label != nullptr) CellErase(At(0, std::stoi(label)));
    }
}

// Each case paginates successfully first, so the empty lists and zero counts afterwards show that
// a failed pagination removes the old breaks.
TEST_F(PageBreaks, MarginsThatLeaveNoRoomGiveNoBreaks) {
    const struct {
        const char* what;
        int left, right, top, bottom;
    } cases[] = {
        {"left and right margins past the paper", 5000, 5000, 500, 450},
        {"top and bottom margins past the paper by more than 100", 475, 475, 6000, 5200},
        {"margins that leave exactly nothing", 4000, 4450, 500, 450},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Areas({{0, 0, 9, 99}});
        FmtRepaginateAll();
        ASSERT_EQ(layer_->pagesDown, 2);
        Paper(8500, 11000, c.left, c.right, c.top, c.bottom);
        EXPECT_EQ(FmtRepaginateSheet(file_), kErrNothingPrintable);
        EXPECT_EQ(Entries(FmtRowBreaks()), "");
        EXPECT_EQ(Entries(FmtColumnBreaks()), "");
        EXPECT_EQ(layer_->pagesDown, 0);
        EXPECT_EQ(layer_->pagesAcross, 0);
        EXPECT_EQ(FmtPaginateAll(), kErrNothingPrintable);
        // The next case begins by expecting two pages, so the usable margins have to be back
        // before then.
        Paper(8500, 11000, 475, 475, 500, 450);
    }
}

TEST_F(PageBreaks, WithoutAPrintAreaOnlyForcedBreaksAreKept) {
    ASSERT_EQ(FmtColumnBreakSet(4), kErrOk);
    EXPECT_EQ(Entries(FmtColumnBreaks()), "") << "a set break waits for the next pagination";
    // Column -1 sets no further break but brings the lists up to date, so the break at column 4
    // now shows as a forced entry on page 0.
    ASSERT_EQ(FmtColumnBreakSet(-1), kErrOk);
    EXPECT_EQ(Entries(FmtColumnBreaks()), "4:1:0");
    EXPECT_EQ(Entries(FmtRowBreaks()), "");
    EXPECT_EQ(layer_->pagesDown, 0);
    EXPECT_EQ(FmtPageTotal(file_), 0);
}

TEST_F(PageBreaks, AHeaderAndAFooterEachKeepThreeDefaultRowsOfThePage) {
    // The low byte of the row height word is the height in points. If it were 12, the reserve
    // would be 36: one text would leave 684 points or 57 rows, and both texts 54.
    const int reserve = 3 * (SheetDefaultRowHeight(0) & 0xFF);
    Areas({{0, 0, 9, 199}});
    const struct {
        const char* header;
        const char* footer;
        int firstBreak;
    } cases[] = {
        {"", "", 60},
        {"Side #", "", (720 - reserve) / 12},
        {"", "@", (720 - reserve) / 12},
        {"Side #", "@", (720 - 2 * reserve) / 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.header) + "|" + c.footer);
        std::snprintf(layer_->header, sizeof layer_->header, "%s", c.header);
        std::snprintf(layer_->footer, sizeof layer_->footer, "%s", c.footer);
        FmtRepaginateAll();
        // The first entry is the start of the area, so the one after it is where the first page
        // ends. The area's 200 rows are far more than a page, so this is not the area's end.
        const FmtPageBreak* second = FmtRowBreaks()->head != nullptr ? FmtRowBreaks()->head->next : nullptr;
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->position, c.firstBreak);
    }
}

TEST_F(PageBreaks, AnAreaOverTwoSheetsGoesOnOnThePageWhereTheFirstSheetEnds) {
    ASSERT_EQ(SheetsInsert(0, 1, true), kErrOk);
    Settle();
    ASSERT_EQ(FileOfSheet(1), file_);
    ASSERT_NE(SheetLayerGet(1), nullptr);
    ASSERT_EQ(RowsHeightSet(RangeMake(At(0, 0, 1), At(kMaxColumn, 99, 1)), 12), kErrOk);
    // Set directly because Areas makes ranges on sheet 0 only. Forty rows of the first sheet and
    // twenty of the second fill the 60-row page, so the next page starts at row 20 of sheet 1.
    layer_->printRanges[0] = new RangeRecord(RangeMake(At(0, 0, 0), At(9, 39, 1)));
    FmtRepaginateAll();
    EXPECT_EQ(Entries(FmtRowBreaks(), 0), "0:0:0 40:2:0");
    EXPECT_EQ(Entries(FmtRowBreaks(), 1), "0:2:0 20:0:1 40:0:2");
    EXPECT_EQ(Entries(FmtColumnBreaks(), 1), "0:0:0 10:0:1");
    EXPECT_EQ(layer_->pagesDown, 2);
    EXPECT_FALSE(PrintRowBreakBefore(1, 0, 0)) << "the second sheet starts no page of its own";
    EXPECT_TRUE(PrintRowBreakBefore(1, 20, 0));
}

TEST_F(PageBreaks, PagesAcrossTimesDownAreCountedIn32Bits) {
    // A whole sheet at 400 per cent: 15 rows and 2 columns a page.
    Areas({{0, 0, kMaxColumn, kMaxRow}});
    FmtPageWordPut(&layer_->page, FmtPage::kScale, 400);
    FmtRepaginateAll();
    // 546 pages of 15 rows hold 8190 rows, and what remains needs one more. The product, 70016, is
    // over 65535 and would not fit in 16 bits.
    EXPECT_EQ(layer_->pagesDown, 547);
    EXPECT_EQ(layer_->pagesAcross, 128);
    EXPECT_EQ(FmtPageTotal(file_), 547 * 128);
}

TEST_F(PageBreaks, TheScreenAndThePrintJobReadTheMarksOfTheirSpan) {
    // Column L (11) belongs to neither area. The forced break at row 20 restarts the count, so the
    // next page begins at 20 + 60 = 80.
    Areas({{0, 0, 9, 99}, {12, 0, 13, 99}});
    ASSERT_EQ(RowsHeightWordSet(RangeMake(At(0, 20), At(kMaxColumn, 20)), 0x400C), kErrOk);
    FmtRepaginateAll();
    // A page start of the area's rows, a forced break of every column.
    EXPECT_EQ(FmtPrintBreakKind(At(3, 80)), 1);
    // Only bit 2, the forced break, is tested, since a row inside an area may carry the page-start
    // bit 1 as well.
    EXPECT_EQ(FmtPrintBreakKind(At(3, 20)) & 2, 2);
    EXPECT_EQ(FmtPrintBreakKind(At(11, 20)), 2);
    EXPECT_EQ(FmtPrintBreakKind(At(11, 80)), 0) << "column L lies between the areas";
    EXPECT_EQ(FmtPrintBreakKind(At(3, 79)), 0);
    EXPECT_TRUE(PrintRowBreakBefore(0, 80, 3));
    EXPECT_FALSE(PrintRowBreakBefore(0, 80, 11));
    EXPECT_FALSE(PrintRowBreakBefore(0, 100, 3)) << "the row after an area starts no page";
    // The column just after the first area does count as a break beside the area's rows, unlike
    // row 100 below them.
    EXPECT_TRUE(PrintColumnBreakBefore(0, 10, 50));
    EXPECT_TRUE(PrintColumnBreakBefore(0, 12, 50));
    EXPECT_FALSE(PrintColumnBreakBefore(0, 10, 100)) << "below the area's rows";
}

TEST_F(PageBreaks, TheSheetShowsTheBreaksAsDashedLines) {
    // At 400 per cent a page holds 15 rows and 2 columns.
    Areas({{0, 0, 3, 19}});
    FmtPageWordPut(&layer_->page, FmtPage::kScale, 400);
    FmtRepaginateAll();
    InvalidateRect(area_, nullptr, TRUE);
    Settle();
    const char* tmp = std::getenv("TMPDIR");
    // The picture is for looking at; no check depends on it.
    HeadlessWritePng((std::string(tmp != nullptr ? tmp : "/tmp") + "/print_breaks_dashed.png").c_str());
    PaneLayout l = Layout();
    RECT b15{0, 0, 0, 0}, d15{0, 0, 0, 0}, e15{0, 0, 0, 0}, c5{0, 0, 0, 0};
    ASSERT_TRUE(PaneCellRect(l, 1, 15, &b15));
    ASSERT_TRUE(PaneCellRect(l, 3, 15, &d15));
    ASSERT_TRUE(PaneCellRect(l, 4, 15, &e15));
    ASSERT_TRUE(PaneCellRect(l, 2, 5, &c5));
    // Dark and light pixels alternate along the top of row 16 within the
    // area's columns, and nothing is drawn right of them.
    auto along = [&](RECT cell, bool vertical) {
        RECT s = ToScreen(cell);
        int dark = 0, light = 0;
        for (int p = (vertical ? s.top : s.left) + 1; p < (vertical ? s.bottom : s.right) - 1; ++p) {
            bool d = IsDark(vertical ? HeadlessPixel(s.left, p) : HeadlessPixel(p, s.top));
            (d ? dark : light)++;
        }
        return std::make_pair(dark, light);
    };
    auto [dark, light] = along(b15, false);
    EXPECT_GT(dark, 4);
    EXPECT_GT(light, 4);
    EXPECT_GT(along(d15, false).first, 4);
    EXPECT_EQ(along(e15, false).first, 0) << "column E lies outside the area";
    auto [vdark, vlight] = along(c5, true);
    EXPECT_GT(vdark, 2) << "the band of columns C and D begins at C";
    EXPECT_GT(vlight, 2);

    // A view that does not show page breaks draws none.
    WindowView* view = WindowViewCurrent();
    ASSERT_NE(view, nullptr);
    // Clears just the page-break bit and keeps the view's other settings. The breaks stay in the
    // lists; the sheet must be redrawn before the pixels are read again.
    view->viewBits = static_cast<uint8_t>(view->viewBits & ~kViewPageBreaks);
    InvalidateRect(area_, nullptr, TRUE);
    Settle();
    EXPECT_EQ(along(b15, false).first, 0);
    EXPECT_EQ(along(c5, true).first, 0);
}

}  // namespace
