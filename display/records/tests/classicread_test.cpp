// Classic format streams read into the format layer: each kind of record,
// the edge cases of their fields, and damaged streams. The streams are
// written by classic_streams.py at the start of the run.
#include "display/records/classicread.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "display/layer/fmtmodule.h"
#include "display/layer/layerlink.h"
#include "display/paint/cellattrs.h"
#include "display/classic/glue.h"
#include "display/layer/layerlink.h"
#include "display/windows/sheetwin.h"
#include "display/views/windowview.h"
#include "display/props/setter.h"
#include "model/attrs/layer.h"
#include "model/attrs/rowheights.h"
#include "model/views/collayout.h"
#include "testsupport/font_fixture.h"
#include "testsupport/temp_home.h"

namespace {

// ---- the stream: a memory image behind the module's reading slots ----
struct MemoryStream {
    std::vector<uint8_t> bytes;
    // Position of the next byte. StreamSkip stops it at the end, so it never passes the size.
    size_t at = 0;
};
// The reading slots take no stream argument, so the image is a global that each read refills and
// rewinds.
MemoryStream g_stream;
int g_repaginations = 0;
// Holds copies as strings because GraphicRecord passes pointers into its own local path buffer,
// which is gone once the record is done.
struct GraphicMade {
    std::string name, path;
    RangeRect range;
};
std::vector<GraphicMade> g_graphics;

int StreamByte() { return g_stream.at < g_stream.bytes.size() ? g_stream.bytes[g_stream.at++] : -1; }
// A single byte left at the end answers -1 and stays unread.
int StreamWord() {
    if (g_stream.at + 2 > g_stream.bytes.size()) return -1;
    int w = g_stream.bytes[g_stream.at] | (g_stream.bytes[g_stream.at + 1] << 8);
    g_stream.at += 2;
    return w;
}
int StreamRead(uint8_t* out, int n) {
    int k = 0;
    for (; k < n && g_stream.at < g_stream.bytes.size(); ++k) out[k] = g_stream.bytes[g_stream.at++];
    return k;
}
// Skipping past the end stops at the end, so the next header read finds a proper end of stream. A
// negative count moves nothing.
void StreamSkip(int n) {
    g_stream.at = n < 0 ? g_stream.at : std::min(g_stream.bytes.size(), g_stream.at + static_cast<size_t>(n));
}
void Repaginate() { ++g_repaginations; }
int GraphicAdd(const char* name, const char* path, const RangeRect& range) {
    g_graphics.push_back({name, path, range});
    return 0;
}

// Column widths as a window keeps them, for sheet 0 and 1 of table 0.
uint8_t g_widths[2][256];
uint8_t g_saved[2][256];
uint16_t g_explicit[2][16];
uint8_t g_hidden[2], g_default[2], g_flags[2];
// Answers for table 0 and its two sheets, handing out pointers into the arrays above so that a
// test sees a width change directly.
bool LayoutOf(int table, int sheet, ColumnLayout* out) {
    if (table != 0 || sheet < 0 || sheet > 1) return false;
    *out = ColumnLayout{g_widths[sheet], g_saved[sheet], g_explicit[sheet], &g_hidden[sheet], &g_default[sheet],
                        &g_flags[sheet]};
    return true;
}

// The streams are written once per run into a temporary folder, which
// goes with the run.
struct StreamFiles {
    std::filesystem::path root, folder;
    // folder stays empty when no temporary home could be made or the writer returned an error;
    // SetUp turns that into a failure.
    StreamFiles() {
        root = testsupport::TempHomeMake("classic");
        if (root.empty()) return;
        std::filesystem::path streams = root / "streams";
        std::string command = std::string("python3 '") + CLASSIC_STREAMS_SCRIPT + "' '" + streams.string() + "'";
        if (std::system(command.c_str()) == 0) folder = streams;
    }
    ~StreamFiles() {
        // The error_code form of remove_all reports a failed removal without throwing, which
        // matters in a destructor.
        std::error_code ignored;
        if (!root.empty()) std::filesystem::remove_all(root, ignored);
    }
};

const std::filesystem::path& StreamFolder() {
    // A function-local static runs the writer at the first request and removes the folder when the
    // program ends.
    static StreamFiles files;
    return files.folder;
}

std::vector<uint8_t> StreamBytes(const std::string& name) {
    // A missing file gives an empty vector here, which Read then reports by name.
    std::ifstream in(StreamFolder() / (name + ".fmc"), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class ClassicReadTest : public testsupport::FontTableFixture {
protected:
    void SetUp() override {
        // A fatal failure in the base SetUp returns from that function alone, so this macro is
        // needed to stop here too.
        ASSERT_NO_FATAL_FAILURE(FontTableFixture::SetUp());
        ASSERT_FALSE(StreamFolder().empty()) << "the stream writer did not run";
        // The layer's print ranges, given back when the undo log lets go.
        FmtLayerLinkRegister();
        FmtModuleServices s;
        s.fileReadByte = StreamByte;
        s.fileReadWord = StreamWord;
        s.fileRead = StreamRead;
        s.fileSkip = StreamSkip;
        s.repaginateAll = Repaginate;
        s.classicGraphicAdd = GraphicAdd;
        FmtModuleServicesSet(s);
        g_repaginations = 0;
        g_graphics.clear();
        // Width 9 marks a column no record has touched; later checks compare against it.
        std::memset(g_widths, 9, sizeof g_widths);
        std::memset(g_explicit, 0, sizeof g_explicit);
        ColumnLayoutHooks hooks;
        hooks.layoutOf = LayoutOf;
        ColumnLayoutHooksSet(hooks);
        SheetLayerSet(0, &sheetLayer_);
        // The layer's layout and the working one start out equal. Print options build on the
        // working one, so a leftover from an earlier test would show in the flags.
        FmtPageLayoutDefault(&layer_->page);
        *FmtPageLayoutWorking() = layer_->page;
    }
    void TearDown() override {
        // The sheet record is a member of the fixture, so its registration has to go before the
        // fixture does.
        SheetLayerSet(0, nullptr);
        ColumnLayoutHooksSet(ColumnLayoutHooks{});
        FmtModuleServicesSet(FmtModuleServices{});
        FontTableFixture::TearDown();
    }
    int Read(const std::string& name, int selection) {
        g_stream.bytes = StreamBytes(name);
        g_stream.at = 0;
        // An empty stream would also answer 1 and could pass for an expected refusal, so it is
        // reported separately.
        EXPECT_FALSE(g_stream.bytes.empty()) << name;
        return FmtClassicRead(selection);
    }
    FmtFontDesc* Font(int n) { return FmtFontEntryOf(layer_, n); }
    // The style record a display attribute word gives a cell.
    static std::vector<uint8_t> StyleOf(uint32_t word) {
        std::vector<uint8_t> style(kStyleRecordSize), second(kStyleRecordSize);
        FmtAttrsForCell(style.data(), second.data(), word);
        return style;
    }
    static std::vector<uint8_t> CellStyle(int column, int row) {
        std::vector<uint8_t> style(kStyleRecordSize);
        // The order here is sheet, row, column, while the helper takes column before row.
        CellStyleGet(0, row, column, style.data());
        return style;
    }
    uint16_t Page(uint32_t offset) const { return FmtPageWord(layer_->page, offset); }

    SheetLayerRecord sheetLayer_;
};

// Attribute words of the format words the writer uses.
constexpr uint32_t kWordA = 1 | 0x08 | (2u << 8);            // font 1 bold, colour code 2 (2)
// Format word 0x812 gives this: 0x10 moves to bit 5 and 0x800 to bit 30.
constexpr uint32_t kWordB = 2 | (1u << 5) | (1u << 30);      // font 2 underlined, bottom border
// Format word 0x9003 gives this: 0x1000 sets bits 30 and 31, and the top two bits, value 2, move
// to bit 19.
constexpr uint32_t kWordC = 3 | (3u << 30) | (2u << 19);     // font 3, double bottom, shade 2

// ---- the stream as a whole ----

TEST_F(ClassicReadTest, AStreamThatDoesNotStartWithAFontOrLayoutRecordIsRefusedUntouched) {
    EXPECT_EQ(Read("first_is_cells", kClassicAll), 1);
    // Row 5 still has the same height as its neighbour, so the refused record set nothing.
    EXPECT_EQ(RowHeightGet(0, 5) & 0xFF, RowHeightGet(0, 6) & 0xFF);
    FmtSheetSelect(9);
    EXPECT_EQ(Read("font_serif_line40", kClassicFonts), 1) << "no current layer";
}

TEST_F(ClassicReadTest, ThePrintRangeRepaginatesOnlyWhenTheEndRecordCloses) {
    EXPECT_EQ(Read("print_range_end", kClassicPage), 0);
    // Record 6 just marks that a print range was read; the call comes from record 0.
    EXPECT_EQ(g_repaginations, 1);
    RangeRect r = FmtPageRangeGet(layer_->page, FmtPage::kPrintRange);
    EXPECT_EQ(r.startColumn, 1);
    EXPECT_EQ(r.startRow, 2);
    EXPECT_EQ(r.endColumn, 4);
    EXPECT_EQ(r.endRow, 9);
    ASSERT_NE(layer_->printRanges[0], nullptr);
    EXPECT_EQ(layer_->printRanges[0]->start, AddrMake(1, 2, 0));
    EXPECT_EQ(layer_->printRanges[1], nullptr);
    EXPECT_EQ(FmtLink().busy & 0x40, 0) << "the reading bit is cleared on return";

    // The stream stops between two records, which is a proper end, so the answer is 0 but the
    // count stays at 1.
    EXPECT_EQ(Read("print_range_no_end", kClassicPage), 0);
    EXPECT_EQ(g_repaginations, 1);
}

TEST_F(ClassicReadTest, APrintRangePastTheLastRowIsNoneAndReversedCornersArePutInOrder) {
    EXPECT_EQ(Read("print_range_rows_past", kClassicPage), 0);
    EXPECT_TRUE(RangeRectIsNone(FmtPageRangeGet(layer_->page, FmtPage::kPrintRange)));
    // An emptied range may leave no record in the list; if there is one, its end must still be a
    // valid row.
    if (layer_->printRanges[0] != nullptr) {
        EXPECT_LE(AddrRow(layer_->printRanges[0]->end), kMaxRow);
    }

    EXPECT_EQ(Read("print_range_reversed", kClassicPage), 0);
    RangeRect r = FmtPageRangeGet(layer_->page, FmtPage::kPrintRange);
    EXPECT_EQ(r.startColumn, 1);
    EXPECT_EQ(r.startRow, 2);
    EXPECT_EQ(r.endColumn, 4);
    EXPECT_EQ(r.endRow, 9);
}

TEST_F(ClassicReadTest, ACompanionFileSetsTheViewZoomAndALibraryDoesNot) {
    WindowView view;
    // The view is a local, so the pointer is taken back at the end of the test before it dangles.
    WindowViewCurrentSet(&view);
    EXPECT_EQ(Read("font_serif_line40", kClassicFonts), 0);
    // A font load leaves the view's initial zoom of 100.
    EXPECT_EQ(view.zoom, 100);
    EXPECT_EQ(Read("font_serif_line40", kClassicAll), 0);
    EXPECT_EQ(view.zoom, kClassicZoom);
    EXPECT_EQ(ClassicFormatVersion(), kClassicFormatVersion);
    WindowViewCurrentSet(nullptr);
}

TEST_F(ClassicReadTest, RecordsOfKindsNotSelectedAreSkippedByTheirLength) {
    // This stream holds records of many kinds. With the font bit alone, fonts 1 to 3 change while
    // cells, widths, header and print ranges keep their starting values.
    EXPECT_EQ(Read("full", kClassicFonts), 0);
    EXPECT_EQ(Font(1)->size, 12);
    EXPECT_EQ(std::string(Font(2)->face), "Garamond");
    EXPECT_EQ(Font(3)->size, 18) << "record 28 belongs to a font load";
    // A cell that no run reached compares equal to the style of word 0.
    EXPECT_EQ(CellStyle(0, 5), StyleOf(0));
    EXPECT_EQ(g_widths[0][0], 9);
    EXPECT_EQ(std::string(layer_->header), "");
    EXPECT_EQ(layer_->printRanges[0], nullptr);

    EXPECT_EQ(Read("skipped_types", kClassicFonts), 0);
    EXPECT_EQ(Font(4)->familyCode, 1) << "the record after the skipped ones is read";
}

// ---- fonts ----

TEST_F(ClassicReadTest, AFontRecordSetsFamilySizeAndLineSize) {
    struct Case {
        const char* stream;
        int selection;
        int lineSize;
    } cases[] = {
        {"font_serif_line40", kClassicAll, 12},
        {"font_serif_line40", kClassicFonts, 12},
        {"font_serif_line48", kClassicFonts, 10},
        {"font_line0", kClassicFonts, 12},   // no line code: the line is the size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stream);
        // 99 is none of the expected values, so a line size left unset would fail.
        Font(1)->lineSize = 99;
        EXPECT_EQ(Read(c.stream, c.selection), 0);
        EXPECT_EQ(Font(1)->familyCode, 1);
        EXPECT_EQ(Font(1)->size, 12);
        EXPECT_EQ(Font(1)->lineSize, c.lineSize);
    }
}

TEST_F(ClassicReadTest, AFontBeyondTheEighthIsConsumedAndTheNextRecordRead) {
    EXPECT_EQ(Read("font_nine_then_zero", kClassicFonts), 0);
    // Font 0 comes after a record whose number has no entry; its values show that the earlier body
    // was consumed in full.
    EXPECT_EQ(Font(0)->familyCode, 3);
    EXPECT_EQ(Font(0)->size, 10);
    EXPECT_EQ(Read("font_short", kClassicFonts), 1);
}

TEST_F(ClassicReadTest, FaceNamesAreReadWithinTheirRecordAndCut) {
    EXPECT_EQ(Read("face_name", kClassicFonts), 0);
    EXPECT_EQ(Font(3)->familyCode, 255);
    EXPECT_EQ(std::string(Font(3)->face), "Garamond");

    // Cleared first, so that the 1 below must come from the font record behind the cut name.
    Font(2)->familyCode = 0;
    EXPECT_EQ(Read("face_name_cut", kClassicFonts), 0);
    EXPECT_EQ(std::string(Font(3)->face), "Gara");
    EXPECT_EQ(Font(2)->familyCode, 1) << "the font record after the cut name is its own";

    EXPECT_EQ(Read("face_name_long", kClassicFonts), 0);
    // The face array has 32 bytes: 31 characters are kept and the last byte is the terminator.
    EXPECT_EQ(std::string(Font(3)->face), std::string(31, 'Z'));
    // A font number without an entry is no error; the name is skipped with its record.
    EXPECT_EQ(Read("face_name_nine", kClassicFonts), 0);
}

TEST_F(ClassicReadTest, FontSizesAreTakenOnlyByAFontLoad) {
    EXPECT_EQ(Read("font_sizes", kClassicFonts), 0);
    EXPECT_EQ(Font(3)->size, 18);
    EXPECT_EQ(Font(3)->lineSize, 24);

    // 7 survives the page load because the font bit is not in kClassicPage, so the record is
    // skipped.
    Font(3)->size = 7;
    EXPECT_EQ(Read("font_sizes_page_library", kClassicPage), 0);
    EXPECT_EQ(Font(3)->size, 7);
    EXPECT_EQ(Read("font_sizes_bad_length", kClassicFonts), 1);
}

// ---- cells, rows and columns ----

TEST_F(ClassicReadTest, CellFormatRunsReachTheColumnBeforeTheNextEntryOrTheLastColumn) {
    EXPECT_EQ(Read("cells_runs", kClassicAll), 0);
    EXPECT_EQ(RowHeightGet(0, 5) & 0xFF, 20);
    for (int c : {0, 2}) EXPECT_EQ(CellStyle(c, 5), StyleOf(kWordA)) << c;
    // The second run starts at column 3 and has no entry after it, so it reaches the last column.
    for (int c : {3, 100, 255}) EXPECT_EQ(CellStyle(c, 5), StyleOf(kWordB)) << c;
    EXPECT_EQ(CellStyle(0, 4), StyleOf(0));

    EXPECT_EQ(Read("cells_zero_run", kClassicAll), 0);
    EXPECT_EQ(RowHeightGet(0, 6) & 0xFF, 1) << "height 0 is read as 1";
    // The run up to column 3 has word 0 and is not applied; the next one starts at column 4.
    EXPECT_EQ(CellStyle(0, 6), StyleOf(0));
    EXPECT_EQ(CellStyle(3, 6), StyleOf(0));
    EXPECT_EQ(CellStyle(4, 6), StyleOf(kWordC));
}

TEST_F(ClassicReadTest, ARunStillOpenAtARowEntryIsClosedOnTheNewRow) {
    EXPECT_EQ(Read("cells_row_keeps_run", kClassicAll), 0);
    // Row 2 opened the run but got no cells: the column entry that closed it came after the entry
    // for row 7, so columns 0 to 3 were set there.
    EXPECT_EQ(CellStyle(0, 2), StyleOf(0));
    for (int c : {0, 3}) EXPECT_EQ(CellStyle(c, 7), StyleOf(kWordA)) << c;
    EXPECT_EQ(CellStyle(4, 7), StyleOf(kWordB));
    uint16_t h = RowHeightGet(0, 7);
    EXPECT_EQ(h & 0xFF, 30);
}

TEST_F(ClassicReadTest, ColourCodesAndBordersMapOntoTheDisplayWord) {
    // Cleared so that the 255 checked at the end must come from this read.
    FmtDisplayOptionByte(2) = 0;
    EXPECT_EQ(Read("cells_colours", kClassicAll), 0);
    // Indexed by column: columns 0 to 7 use the colour code of the same number, and column 8 has
    // three border bits and no colour.
    const uint32_t want[9] = {0, 4u << 8, 2u << 8, 1u << 8, 3u << 8, 5u << 8, 6u << 8, 1u << 15,
                              (1u << 24) | (1u << 26) | (1u << 28)};
    // Colour code 0 on font 0 makes a word of 0, which is never applied.
    for (int c = 1; c < 9; ++c) {
        EXPECT_EQ(CellStyle(c, 8), StyleOf(want[c])) << c;
        // Guards against a conversion that ignores the bits, where the comparison above would pass
        // with plain styles.
        EXPECT_NE(CellStyle(c, 8), StyleOf(0)) << c;
    }
    EXPECT_EQ(FmtDisplayOptionByte(2), 255) << "colour code 7";
}

TEST_F(ClassicReadTest, MalformedCellRecordsAnswerOneAndAColumnLeftOfTheRunAppliesNothing) {
    EXPECT_EQ(Read("cells_column_left", kClassicAll), 0);
    // The entry at column 2 lies left of the run already open, so that run is dropped without
    // being applied and the new one covers columns 2 to 255.
    for (int c : {5, 6}) EXPECT_EQ(CellStyle(c, 3), StyleOf(kWordB)) << "B runs on from column 2";
    EXPECT_EQ(CellStyle(1, 3), StyleOf(0));

    // Column 300 is past the last column, 255, and a length of 6 is not a whole number of 4-byte
    // entries.
    EXPECT_EQ(Read("cells_column_300", kClassicAll), 1);
    EXPECT_EQ(Read("cells_length_6", kClassicAll), 1);
}

TEST_F(ClassicReadTest, ItalicCellsFollowTheFontRecordsOfTheSameStream) {
    EXPECT_EQ(Read("cells_italic_font1", kClassicAll), 0);
    // Bit 4 is not in the format word: it is added because the font 1 record earlier in this
    // stream has bit 0 of its attribute byte set.
    EXPECT_EQ(CellStyle(0, 4), StyleOf(1 | (1u << 4)));
    // A later stream without that font record has no italic font 1.
    EXPECT_EQ(Read("cells_font1_only", kClassicAll), 0);
    EXPECT_EQ(CellStyle(0, 4), StyleOf(1));
}

TEST_F(ClassicReadTest, ColumnWidthsRoundHundredthsOfACharacter) {
    // 5 differs from the 9 set for the other columns, so a skipped column can be told from one
    // written with the default.
    g_widths[0][4] = 5;
    EXPECT_EQ(Read("widths", kClassicCells), 0);
    EXPECT_EQ(g_widths[0][0], 1);
    EXPECT_EQ(g_widths[0][1], 2);
    EXPECT_EQ(g_widths[0][2], 10);
    EXPECT_EQ(g_widths[0][3], 11);
    EXPECT_EQ(g_widths[0][4], 5) << "a word without bit 15 leaves the column";
    // 300 is over the limit and would not fit the byte either, so the column keeps its 9.
    EXPECT_EQ(g_widths[0][5], 9) << "300 characters are refused";
    EXPECT_EQ(Read("widths_short", kClassicCells), 1);
}

TEST_F(ClassicReadTest, PageBreaksSetTheColumnsWhoseUpperBitIsSet) {
    // Set beforehand to show that the record adds breaks to those present and does not replace
    // them.
    sheetLayer_.pageBreaks[2] = 0x01;   // column 16, kept
    EXPECT_EQ(Read("page_breaks", kClassicPage), 0);
    // Column 1 is bit 1 of byte 0.
    EXPECT_EQ(sheetLayer_.pageBreaks[0], 0x02);
    EXPECT_EQ(sheetLayer_.pageBreaks[2], 0x01);
    // Column 255 is bit 7 of byte 31, the last bit of the map.
    EXPECT_EQ(sheetLayer_.pageBreaks[31], 0x80);
}

// ---- the page layout ----

TEST_F(ClassicReadTest, APageLayoutLibraryTakesTheFlagsWholeAndACompanionOnlyBitZero) {
    EXPECT_EQ(Read("page_layout", kClassicPage), 0);
    EXPECT_EQ(Page(FmtPage::kPageWidth), 8500);
    EXPECT_EQ(Page(FmtPage::kPageHeight), 11000);
    // Measures are in hundredths in the record and thousandths in the layout, so 500 was read as
    // 50.
    EXPECT_EQ(Page(FmtPage::kMarginLeft), 500);
    EXPECT_EQ(Page(FmtPage::kMarginBottom), 800);
    EXPECT_EQ(layer_->page.bytes[FmtPage::kFlags], 0x05) << "bits 5-7 are cleared";
    EXPECT_EQ(layer_->page.bytes[FmtPage::kOptions], 7);
    // The second option byte comes from the last of the eight extra bytes, which is taken because
    // the seven before it are zero.
    EXPECT_EQ(layer_->page.bytes[FmtPage::kOptions + 1], 3);
    EXPECT_EQ(Page(FmtPage::kScale), 100);
    EXPECT_EQ(std::string(layer_->header), "Head");
    EXPECT_EQ(std::string(layer_->footer), "Foot");
    EXPECT_EQ(FmtPageRangeGet(layer_->page, FmtPage::kBorderRows).endColumn, 255);
    // Both layouts are written from one finished copy, so they match byte for byte.
    EXPECT_EQ(std::memcmp(FmtPageLayoutWorking()->bytes, layer_->page.bytes, kFmtPageLayoutBytes), 0);

    FmtPageLayoutDefault(&layer_->page);
    EXPECT_EQ(Read("page_layout", kClassicAll), 0);
    // The same record under kClassicAll: its flag bit 0 arrives as bit 1, and the option byte is
    // not taken.
    EXPECT_EQ(layer_->page.bytes[FmtPage::kFlags], 0x02);
    EXPECT_EQ(layer_->page.bytes[FmtPage::kOptions], 0);
}

TEST_F(ClassicReadTest, APaperIndexChoosesThePaperSize) {
    EXPECT_EQ(Read("page_layout_a4", kClassicPage), 0);
    // Code 6 belongs to paper index 4 alone; width and height then come from the table, whatever
    // measures the record held.
    EXPECT_EQ(layer_->page.bytes[FmtPage::kPaperCode], 6);
    EXPECT_EQ(Page(FmtPage::kPageWidth), 6929);
    EXPECT_EQ(Page(FmtPage::kPageHeight), 9843);
}

TEST_F(ClassicReadTest, PageLayoutTextsAndMeasuresStayInsideTheirFields) {
    EXPECT_EQ(Read("page_layout_long_header", kClassicPage), 0);
    EXPECT_EQ(std::string(layer_->header), std::string(240, 'H'));
    // The footer is right although the header was cut, because the surplus header bytes were read
    // up to their terminator.
    EXPECT_EQ(std::string(layer_->footer), "F");

    struct Case {
        const char* stream;
        int result;
    } cases[] = {{"page_layout_too_wide", 1}, {"page_layout_margin_too_wide", 1}, {"page_layout_short", 1}};
    for (const Case& c : cases) {
        // Reset for each case, so the width checked below can only be the default if the failed
        // read stored nothing.
        FmtPageLayoutDefault(&layer_->page);
        EXPECT_EQ(Read(c.stream, kClassicPage), c.result) << c.stream;
        EXPECT_EQ(Page(FmtPage::kPageWidth), 8500) << c.stream << ": the layer keeps its layout";
    }
}

TEST_F(ClassicReadTest, APageLayoutRecordIsReadWithinItsLength) {
    Font(2)->familyCode = 0;
    EXPECT_EQ(Read("page_layout_cut", kClassicAll), 0);
    // The record ends inside the header, which keeps the two characters it got; the footer has no
    // bytes left and is cleared.
    EXPECT_EQ(std::string(layer_->header), "He");
    EXPECT_EQ(std::string(layer_->footer), "");
    EXPECT_EQ(Font(2)->familyCode, 1);

    Font(2)->familyCode = 0;
    EXPECT_EQ(Read("page_layout_padded", kClassicAll), 0);
    EXPECT_EQ(std::string(layer_->footer), "Foot");
    EXPECT_EQ(Font(2)->familyCode, 1) << "the bytes after the footer are the record's";
}

TEST_F(ClassicReadTest, PrintOptionsAddFlagsAndScaleWithinTheirLength) {
    EXPECT_EQ(Read("print_options", kClassicPage), 0);
    // Bit 0 of the option byte permits the flags but is not stored itself: 0xA1 would leave 0xA0.
    EXPECT_EQ(layer_->page.bytes[FmtPage::kFlags], 0xA0);
    EXPECT_EQ(Page(FmtPage::kScale), 75);

    Font(2)->familyCode = 0;
    EXPECT_EQ(Read("print_options_padded", kClassicAll), 0);
    EXPECT_EQ(Page(FmtPage::kScale), 60);
    EXPECT_EQ(Font(2)->familyCode, 1);
}

TEST_F(ClassicReadTest, RecordsOfAFixedLengthAreMalformedWithAnyOther) {
    struct Case {
        const char* stream;
        int selection, result;
    } cases[] = {
        {"print_range_7", kClassicPage, 1},
        {"print_range_7", kClassicFonts, 0},   // not selected: skipped by its length
        {"page_breaks_63", kClassicPage, 1},
        {"widths_short", kClassicCells, 1},
        {"font_short", kClassicFonts, 1},
        {"font_sizes_bad_length", kClassicFonts, 1},
        {"page_odd_bytes", kClassicPage, 0},   // record 27 of one byte read, of two skipped
    };
    // Cases run in table order on one layer, and the scale check after the loop relies on
    // page_odd_bytes being the last.
    for (const Case& c : cases) EXPECT_EQ(Read(c.stream, c.selection), c.result) << c.stream << " " << c.selection;
    EXPECT_EQ(Page(FmtPage::kScale), 90) << "the record after both record 27s";
}

// ---- graphics ----

TEST_F(ClassicReadTest, GraphicsAreNamedByTheirFileAndKeepTheWholePath) {
    EXPECT_EQ(Read("graphic", kClassicGraphics), 0);
    EXPECT_EQ(Read("graphic_no_range", kClassicGraphics), 0);
    // Exactly two, so neither read added a graphic twice or dropped the one without a range.
    ASSERT_EQ(g_graphics.size(), 2u);
    EXPECT_EQ(g_graphics[0].name, "LOGO.PIC");
    EXPECT_EQ(g_graphics[0].path, "C:\\PICS\\LOGO.PIC");
    EXPECT_EQ(g_graphics[0].range.endRow, 4);
    EXPECT_EQ(g_graphics[1].name, "PLAIN.PIC");
    EXPECT_TRUE(RangeRectIsNone(g_graphics[1].range));
    EXPECT_EQ(Read("graphic_short", kClassicGraphics), 1);
    // The short record is refused before the service is called, so the list has not grown.
    EXPECT_EQ(g_graphics.size(), 2u);
}

// ---- damaged streams ----

TEST_F(ClassicReadTest, DamagedStreamsEndWithAClearAnswer) {
    struct Case {
        const char* stream;
        int result;
    } cases[] = {
        {"full", 0},
        {"full_no_end", 0},
        {"length_past_end", 1},   // a selected record cut short by the end
        {"unknown_past_end", 0},  // skipping past the end is the end
        {"header_cut", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(Read(c.stream, kClassicAll), c.result) << c.stream;

    // Every cut of a whole stream, and random and flipped bytes: 0 or 1,
    // the fonts' texts terminated, and the busy bit cleared.
    std::vector<uint8_t> full = StreamBytes("full");
    std::vector<std::vector<uint8_t>> streams;
    // Starts at one byte: an empty stream has no first header and is covered by neither answer
    // being special. The full length is left out because the table above reads it.
    for (size_t n = 1; n < full.size(); ++n) streams.emplace_back(full.begin(), full.begin() + n);
    for (const auto& entry : std::filesystem::directory_iterator(StreamFolder())) {
        std::string name = entry.path().stem().string();
        if (name.rfind("random_", 0) == 0 || name.rfind("flipped_", 0) == 0) streams.push_back(StreamBytes(name));
    }
    // The layer is not reset between streams, so what they leave adds up; the checks are therefore
    // rules that hold after any input, not exact values.
    for (const auto& bytes : streams) {
        g_stream.bytes = bytes;
        g_stream.at = 0;
        int r = FmtClassicRead(kClassicAll);
        EXPECT_TRUE(r == 0 || r == 1);
        for (int n = 0; n < 8; ++n) EXPECT_EQ(Font(n)->face[31], 0);
        EXPECT_EQ(layer_->header[kFmtTextBytes - 1], 0);
        EXPECT_EQ(FmtLink().busy & 0x40, 0);
    }
    // A stream cut inside a selected record's body is malformed.
    size_t cut = 3 + 8 + 3 + 2;   // inside the face name record's text
    g_stream.bytes.assign(full.begin(), full.begin() + static_cast<long>(cut));
    g_stream.at = 0;
    EXPECT_EQ(FmtClassicRead(kClassicAll), 0) << "the end of the stream ends a text";
    // Six bytes are a header and three of the font record's eight, so its fields are short and the
    // record is malformed.
    g_stream.bytes.assign(full.begin(), full.begin() + 6);
    g_stream.at = 0;
    EXPECT_EQ(FmtClassicRead(kClassicAll), 1);
}

}  // namespace
