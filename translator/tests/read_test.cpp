// Workbooks of the other vendor's format opened as a user opens them, in
// the running program with the translator loaded on demand: the cells of
// every version, sheets of a workbook and their names, the sheets that
// more than 8,192 rows take, hidden and chart sheets, and the files the
// translator refuses with their messages and nothing left half-loaded.
// The files come from the tests' own writer (write_fixtures.py).
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/text/tmbcs.h"
#include "display/paint/celltext.h"
#include "display/views.h"
#include "files/tests/workbook_fixture.h"
#include "model/attrs/attrs.h"
#include "model/attrs/fontattrs.h"
#include "display/props/setter.h"
#include "model/attrs/layer.h"
#include "model/attrs/rowheights.h"
#include "model/recalc/recalc.h"

namespace {

using wstest::Cells;

class Translated : public wstest::WorkbookTest {
protected:
    void SetUp() override {
        wstest::WorkbookTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        std::string command = std::string("python3 ") + XLT_FIXTURE_WRITER + " " + root.string();
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    FileId Open(const char* name, ErrCode* result = nullptr) {
        FileId n = -1;
        std::string path = std::string("D:\\") + name;
        ErrCode e = DocOpenFile(path.c_str(), nullptr, &n);
        if (result) *result = e;
        else EXPECT_EQ(e, 0) << name;
        return n;
    }
    // A label as the program keeps it, from a text in the Windows set.
    static std::string Label(const char* windows) {
        char internal[256] = {};
        TmbcsFromHost(windows, internal, sizeof internal);
        return std::string("L'") + internal;
    }
    static std::string SheetName(FileId n, int sheet) {
        const char* name = SheetNameGet(FileFirstSheet(n) + sheet);
        return name ? name : "";
    }
};

// The cells every version's fixture holds on its first sheet.
void ExpectCommonCells(const std::map<std::string, std::string>& cells, const std::string& hei) {
    EXPECT_EQ(cells.at("0:0:0"), "N42");
    EXPECT_EQ(cells.at("0:1:0"), "N3.25");
    EXPECT_EQ(cells.at("0:2:0"), hei);
    EXPECT_EQ(cells.at("0:3:0"), "N1") << "TRUE";
    EXPECT_EQ(cells.at("0:4:0"), "ERR");
    EXPECT_EQ(cells.at("0:5:0"), "NA");
    EXPECT_EQ(cells.count("0:6:0"), 0u) << "a blank stays empty";
    // Formulas arrive as the program's own, with the values they had.
    EXPECT_EQ(cells.at("0:0:1"), "F+1=7.5");
    EXPECT_EQ(cells.at("0:1:1"), "F+1='tekst");
    EXPECT_EQ(cells.at("0:2:1"), "F+1=0");
    EXPECT_EQ(cells.at("0:3:1"), "F+1=ERR");
}

TEST_F(Translated, EverySingleSheetVersionArrivesInTheCells) {
    const char* const files[] = {"V2.XLS", "V3.XLS", "V4.XLS"};
    for (const char* name : files) {
        SCOPED_TRACE(name);
        ASSERT_EQ(WorksheetEraseAll(), 0);
        FileId n = Open(name);
        ASSERT_GE(n, 0);
        EXPECT_EQ(FileSheetSpan(n), 1);
        auto cells = Cells(n);
        ExpectCommonCells(cells, Label("Hei p\xE5 deg"));
        if (std::string(name) != "V2.XLS") {
            EXPECT_EQ(cells.at("0:0:2"), "N12345") << "RK integer";
            EXPECT_EQ(cells.at("0:1:2"), "N1.5") << "RK real";
            EXPECT_EQ(cells.at("0:2:2"), "N-0.01") << "RK hundredths";
        }
    }
}

TEST_F(Translated, ASheetOfMoreThan8192RowsTakesTwoHostSheets) {
    FileId n = Open("V4BIG.XLS");
    ASSERT_GE(n, 0);
    EXPECT_EQ(FileSheetSpan(n), 2);
    auto cells = Cells(n);
    EXPECT_EQ(cells.at("0:0:8191"), "N1");
    EXPECT_EQ(cells.at("1:0:0"), "N2") << "row 8192 is the second sheet's first";
    EXPECT_EQ(cells.at("1:1:8191"), "N3");
}

TEST_F(Translated, ABundleGivesASheetPerBundledSheetByItsName) {
    FileId n = Open("BUNDLE.XLW");
    ASSERT_GE(n, 0);
    ASSERT_EQ(FileSheetSpan(n), 2);
    char first[32] = {};
    TmbcsFromHost("F\xF8rste", first, sizeof first);
    EXPECT_EQ(SheetName(n, 0), first);
    EXPECT_EQ(SheetName(n, 1), "Andre");
    auto cells = Cells(n);
    ExpectCommonCells(cells, Label("Hei p\xE5 deg"));
    EXPECT_EQ(cells.at("0:0:2"), "N12345");
    EXPECT_EQ(cells.at("1:0:0"), "N2");
}

// The version-5 workbook, plain and as the stream "Book" of a compound file.
TEST_F(Translated, AVersion5WorkbookArrivesSheetBySheet) {
    for (const char* name : {"V5.XLS", "BOOK.XLS"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(WorksheetEraseAll(), 0);
        FileId n = Open(name);
        ASSERT_GE(n, 0);
        // Salg, Skjult, [Stor]A, [Stor]B, the long name; the chart sheet
        // has no host sheet.
        ASSERT_EQ(FileSheetSpan(n), 5);
        EXPECT_EQ(SheetName(n, 0), "Salg");
        EXPECT_EQ(SheetName(n, 1), "Skjult");
        EXPECT_EQ(SheetName(n, 2), "[Stor]A");
        EXPECT_EQ(SheetName(n, 3), "[Stor]B");
        EXPECT_EQ(SheetName(n, 4), "Et navn som er ") << "cut to 15 characters";
        auto cells = Cells(n);
        ExpectCommonCells(cells, Label("Hei p\xE5 deg"));
        EXPECT_EQ(cells.at("0:0:3"), "N1") << "MULRK";
        EXPECT_EQ(cells.at("0:1:3"), "N2.5");
        EXPECT_EQ(cells.at("0:2:3"), "N300000");
        EXPECT_EQ(cells.count("0:3:3"), 0u) << "MULBLANK";
        EXPECT_EQ(cells.at("0:0:4"), "L'rik tekst") << "RSTRING";
        EXPECT_EQ(cells.at("0:7:0"), "N99") << "read on after the embedded chart";
        EXPECT_EQ(cells.at("0:4:1"), "N12") << "a formula that cannot be translated keeps its value";
        EXPECT_EQ(cells.at("1:0:0"), "N5");
        EXPECT_EQ(cells.at("2:0:8191"), "N8192");
        EXPECT_EQ(cells.at("3:0:0"), "N8193");
        EXPECT_EQ(cells.at("3:1:8191"), "N16384");
        EXPECT_EQ(cells.at("4:0:0"), "L'x");
        auto names = wstest::Names(n);
        EXPECT_EQ(names.size(), 1u) << "a continued comment makes no name";
        EXPECT_EQ(names["MERKNAD0"], "0:1:0..0:1:0 / Sjekk prisen") << "the comment on B1";
        EXPECT_FALSE(SheetLockedInView(FileFirstSheet(n) + 0));
        EXPECT_TRUE(SheetLockedInView(FileFirstSheet(n) + 1)) << "the hidden sheet";
    }
}

TEST_F(Translated, RecordsShorterOrLongerThanTheirFieldsArePassedOverOrRead) {
    FileId n = Open("SHORT.XLS");
    ASSERT_GE(n, 0);
    auto cells = Cells(n);
    EXPECT_EQ(cells.count("0:0:0"), 0u) << "a NUMBER too short for its value";
    EXPECT_EQ(cells.at("0:0:1"), "N2");
    ASSERT_EQ(WorksheetEraseAll(), 0);
    n = Open("LONG.XLS");
    ASSERT_GE(n, 0);
    cells = Cells(n);
    EXPECT_EQ(cells.at("0:0:0"), "N6.5");
    EXPECT_EQ(cells.at("0:0:1"), "N2");
}

TEST_F(Translated, ALabelLongerThanACellHoldsIsCutAtACharacter) {
    FileId n = Open("LONGTEXT.XLS");
    ASSERT_GE(n, 0);
    auto cells = Cells(n);
    // A cell holds 512 bytes with its prefix.
    EXPECT_EQ(cells.at("0:0:0"), "L'" + std::string(511, 'a'));
    // Whatever the cut, the text ends on a whole character: converted back
    // it gives only a's and whole å's.
    const std::string& got = cells.at("0:0:1");
    char windows[1200] = {};
    TmbcsToHost(got.c_str() + 2, windows, sizeof windows);
    std::string back = windows;
    EXPECT_EQ(back.find_first_not_of("a\xE5"), std::string::npos) << back;
    EXPECT_EQ(back.substr(0, 510), std::string(510, 'a'));
}

TEST_F(Translated, LabelsKeepTheirAlignment) {
    for (const char* name : {"ALIGN2.XLS", "ALIGN4.XLS", "ALIGN5.XLS"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(WorksheetEraseAll(), 0);
        FileId n = Open(name);
        ASSERT_GE(n, 0);
        auto cells = Cells(n);
        EXPECT_EQ(cells.at("0:0:0"), "L'venstre");
        EXPECT_EQ(cells.at("0:0:1"), "L^midt");
        EXPECT_EQ(cells.at("0:0:2"), "L\"" + Label("h\xF8yre").substr(2));
        EXPECT_EQ(cells.at("0:0:3"), "L\\fyll");
        EXPECT_EQ(cells.at("0:0:4"), "L'vanlig") << "general alignment puts a text left";
    }
}

TEST_F(Translated, TheSheetsRecalculationCarriesOver) {
    ASSERT_GE(Open("MANUAL.XLS"), 0);
    EXPECT_FALSE(RecalcIsAutomatic());
    EXPECT_EQ(RecalcGetIterations(), 50) << "more than 50 iterations are 50";
}

TEST_F(Translated, RowsKeepTheirHeightsAndHiddenRowsStayHidden) {
    for (const char* name : {"ROWS2.XLS", "ROWS5.XLS"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(WorksheetEraseAll(), 0);
        FileId n = Open(name);
        ASSERT_GE(n, 0);
        int sheet = FileFirstSheet(n);
        uint16_t standard = RowHeightGet(sheet, 0);
        EXPECT_EQ(RowHeightGet(sheet, 1) & 0xFF, 0) << "hidden";
        EXPECT_EQ(RowHeightGet(sheet, 2) & 0xFF, 30) << "600 twips";
        if (std::string(name) == "ROWS5.XLS") {
            EXPECT_EQ(RowHeightGet(sheet, 3) & 0xFF, 12) << "249 twips round up";
        }
        EXPECT_EQ(RowHeightGet(sheet, 4), standard) << "a row of the default height keeps the program's";
    }
}

TEST_F(Translated, AFormulaThatNamesARangeGetsItsDefinition) {
    FileId n = Open("NAMED.XLS");
    ASSERT_GE(n, 0);
    auto cells = Cells(n);
    EXPECT_EQ(cells.at("0:0:1").substr(0, 1), "F") << cells.at("0:0:1");
    EXPECT_NE(cells.at("0:0:1").find("A$1"), std::string::npos) << cells.at("0:0:1");
    EXPECT_NE(cells.at("0:0:1").find("=8"), std::string::npos) << cells.at("0:0:1");
}

TEST_F(Translated, TheCellsOfAnArrayFormulaKeepTheValuesTheirRecordsHold) {
    FileId n = Open("ARRAY.XLS");
    ASSERT_GE(n, 0);
    auto cells = Cells(n);
    // B2's record comes after the ARRAY record: its value is looked up in
    // the sheet.
    EXPECT_NE(cells.at("0:1:0").find("=4"), std::string::npos) << cells.at("0:1:0");
    EXPECT_NE(cells.at("0:1:1").find("=6"), std::string::npos) << cells.at("0:1:1");
}

TEST_F(Translated, ASharedFormulaGivesEachOfItsCellsItsOwnFormula) {
    FileId n = Open("SHARED.XLS");
    ASSERT_GE(n, 0);
    auto cells = Cells(n);
    EXPECT_EQ(cells.at("0:1:0"), "F+A1*2=4");
    EXPECT_EQ(cells.at("0:1:1"), "F+A2*2=6");
}

TEST_F(Translated, AReferenceToAnotherSheetFindsItsHostSheet) {
    FileId n = Open("CROSS.XLS");
    ASSERT_GE(n, 0);
    ASSERT_EQ(FileSheetSpan(n), 4);
    auto cells = Cells(n);
    EXPECT_EQ(cells.at("3:0:0"), "N7");
    // The third foreign sheet is the fourth host sheet: the second took two.
    EXPECT_EQ(cells.at("0:0:0"), "F+$Andre:$A$1*2=14");
}

TEST_F(Translated, FunctionCallsBecomeTheProgramsOwnAndCalculate) {
    // Each call is the program's function with the argument list it takes;
    // the cached values are stale, so the values come from recalculation.
    struct Case {
        const char* cell;
        const char* formula;
        const char* value;
    };
    const Case cases[] = {
        {"0:1:0", "@SUM(A1..A3)", "6.14159"},
        {"0:1:1", "@ROUND(A3,2)", "3.14"},
        {"0:1:2", "@IF(A1>1,10,20)", "20"},
        // The other program's average and maximum pass texts over, as the
        // program's counting-numbers-only functions do.
        {"0:1:3", "@NAVG(A1..A3)", "2.04719666666666667"},
        {"0:1:4", "@NMAX(A1,A2,A3,7)", "7"},
        // Positions count from 0 here, and the index takes its column first.
        {"0:1:5", "@MID(\"Kalkyle\",1,3)", "'alk"},
        {"0:1:6", "@INDEX(A1..A3,0,1)", "2"},
    };
    for (const char* file : {"CALLS5.XLS", "CALLS4.XLS"}) {
        FileId n = Open(file);
        ASSERT_GE(n, 0) << file;
        RecalcIfNeeded(true);
        auto cells = Cells(n);
        for (const Case& c : cases) {
            ASSERT_EQ(cells.count(c.cell), 1u) << file << " " << c.cell;
            EXPECT_EQ(cells.at(c.cell), std::string("F") + c.formula + "=" + c.value) << file << " " << c.cell;
        }
    }
}

TEST_F(Translated, ReferencesThroughTheExternalSheetTableReachTheirSheets) {
    // An entry for the sheet itself, and one naming another sheet of the
    // workbook; the cached values are stale.
    struct Case {
        const char* file;
        const char* other;
        const char* own;
    };
    const Case cases[] = {
        {"EXTERN5.XLS", "F+$Andre:$A$1*2=14", "F+$A$2+1=6"},
        // The prefixed references are relative, their sheet with them.
        {"EXTERN4.XLW", "F+Andre:A1*2=14", "F+A2+1=6"},
    };
    for (const Case& c : cases) {
        FileId n = Open(c.file);
        ASSERT_GE(n, 0) << c.file;
        RecalcIfNeeded(true);
        auto cells = Cells(n);
        ASSERT_EQ(cells.count("0:0:0"), 1u) << c.file;
        ASSERT_EQ(cells.count("0:1:0"), 1u) << c.file;
        EXPECT_EQ(cells.at("0:0:0"), c.other) << c.file;
        EXPECT_EQ(cells.at("0:1:0"), c.own) << c.file;
    }
}

TEST_F(Translated, ColumnsKeepTheirWidthsAndHiddenColumnsStayHidden) {
    FileId n = Open("WIDTHS.XLS");
    ASSERT_GE(n, 0);
    // 1/256 characters become whole characters (at least 1, at most 240);
    // columns past the sheet's 256 are passed over.
    EXPECT_EQ(wstest::Sheets(n).at(0), "Bredder colour 0 width 9 0:10 1:10 2:10 3:11 4:1 5:240 6h 7h");
    ASSERT_EQ(WorksheetEraseAll(), 0);
    n = Open("WIDTHS2.XLS");
    ASSERT_GE(n, 0);
    EXPECT_EQ(wstest::Sheets(n).at(0).substr(wstest::Sheets(n).at(0).find("width")), "width 12 1:15 2:15") << "the default width too";
}

// Every cut of a workbook is refused with a message (each loses a record
// that the workbook says it has), and nothing is left half loaded. Only a
// cut inside the macro sheet at the end of V5.XLS (its 22 bytes after the
// BOF, never read) leaves the workbook whole.
// The program's own print set-up of an opened file.
struct PageSetup {
    std::string header;
    std::string footer;
    uint16_t margins[4];
    uint8_t flags;
    uint16_t firstPage;
};

PageSetup PageOf(FileId n) {
    PageSetup p{};
    const FmtLayerRecord* layer = FmtLayerOfFile(n);
    if (layer == nullptr) return p;
    p.header = layer->header;
    p.footer = layer->footer;
    for (int i = 0; i < 4; ++i) p.margins[i] = FmtPageWord(layer->page, FmtMarginOffset(i + 1));
    p.flags = layer->page.bytes[FmtPage::kFlags];
    p.firstPage = layer->pageNumbers[2];
    return p;
}

std::string Internal(const char* windows) {
    char internal[600] = {};
    TmbcsFromHost(windows, internal, sizeof internal);
    return internal;
}

TEST_F(Translated, ASheetsPrintSetUpArrivesInEveryVersion) {
    for (const char* name : {"PAGE4.XLS", "PAGE5.XLS"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(WorksheetEraseAll(), 0);
        FmtMetricModeSet(false);
        FileId n = Open(name);
        ASSERT_GE(n, 0);
        PageSetup p = PageOf(n);
        EXPECT_EQ(p.header, Internal("Venstre|Side #|H\xF8yre"));
        EXPECT_EQ(p.footer, "|Side # av ") << "a code the program has no field for goes";
        EXPECT_EQ(p.margins[0], 500);
        EXPECT_EQ(p.margins[1], 250);
        EXPECT_EQ(p.margins[2], 1500);
        EXPECT_EQ(p.margins[3], 2000);
        EXPECT_TRUE(p.flags & FmtPage::kFlagLandscape);
        EXPECT_TRUE(p.flags & FmtPage::kFlagGrid);
        EXPECT_TRUE(p.flags & FmtPage::kFlagFrame);
        EXPECT_EQ(p.firstPage, 3);
        int sheet = FileFirstSheet(n);
        EXPECT_TRUE(RowHeightGet(sheet, 10) & 0x4000) << "the row break";
        EXPECT_FALSE(RowHeightGet(sheet, 9) & 0x4000);
        RangeRect rows = FmtPageRangeGet(FmtLayerOfFile(n)->page, FmtPage::kBorderRows);
        EXPECT_EQ(rows.startSheet, rows.endSheet);
        EXPECT_EQ(rows.startSheet, sheet) << "the sheet the titles were read on";
        EXPECT_EQ(rows.startRow, 0);
        EXPECT_EQ(rows.endRow, 1) << "title rows 1-2";
        RangeRect columns = FmtPageRangeGet(FmtLayerOfFile(n)->page, FmtPage::kBorderColumns);
        EXPECT_EQ(columns.startRow, 0);
        EXPECT_EQ(columns.endRow, kMaxRow) << "whole columns end on the host sheet";
        EXPECT_EQ(columns.startColumn, 0);
        EXPECT_EQ(columns.endColumn, 0) << "title column A";
        const FmtLayerRecord* layer = FmtLayerOfFile(n);
        ASSERT_NE(layer->printRanges[0], nullptr) << "the print area";
        RangeRect area = RangeRectFromRecord(*layer->printRanges[0]);
        EXPECT_EQ(area.startSheet, sheet);
        EXPECT_EQ(area.endSheet, sheet);
        EXPECT_EQ(area.startRow, 0);
        EXPECT_EQ(area.endRow, 29);
        EXPECT_EQ(area.startColumn, 0);
        EXPECT_EQ(area.endColumn, 4) << "A1..E30";
        EXPECT_EQ(layer->printRanges[1], nullptr) << "one print range";
        RangeRect page = FmtPageRangeGet(layer->page, FmtPage::kPrintRange);
        EXPECT_EQ(page.endRow, 29);
        EXPECT_EQ(page.endColumn, 4);
        EXPECT_EQ(Cells(n).at("0:0:0"), "N1");
    }
}

TEST_F(Translated, RowBreaksPastTheFirstHostSheetFallOnTheSecond) {
    FileId n = Open("BREAKS.XLS");
    ASSERT_GE(n, 0);
    ASSERT_EQ(FileSheetSpan(n), 2);
    int a = FileFirstSheet(n);
    EXPECT_TRUE(RowHeightGet(a, 10) & 0x4000);
    EXPECT_TRUE(RowHeightGet(a + 1, 9000 - 8192) & 0x4000);
    EXPECT_TRUE(RowHeightGet(a + 1, 8191) & 0x4000);
    EXPECT_FALSE(RowHeightGet(a, 9000 - 8192) & 0x4000);
}

TEST_F(Translated, WithoutPageRecordsTheMarginsAreTheOtherProgramsDefaults) {
    FmtMetricModeSet(false);
    FileId n = Open("V4.XLS");
    ASSERT_GE(n, 0);
    PageSetup p = PageOf(n);
    EXPECT_EQ(p.margins[0], 750);
    EXPECT_EQ(p.margins[1], 750);
    EXPECT_EQ(p.margins[2], 1000);
    EXPECT_EQ(p.margins[3], 1000);
    EXPECT_FALSE(p.flags & FmtPage::kFlagLandscape);
    EXPECT_FALSE(RowHeightGet(FileFirstSheet(n), 10) & 0x4000);
}

TEST_F(Translated, MarginsInInchesStayTheSameWhenTheProgramShowsMillimetres) {
    for (const char* name : {"PAGE4.XLS", "V4.XLS"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(WorksheetEraseAll(), 0);
        FmtMetricModeSet(true);
        FileId n = Open(name);
        FmtMetricModeSet(false);
        ASSERT_GE(n, 0);
        PageSetup p = PageOf(n);
        bool page = std::string(name) == "PAGE4.XLS";
        EXPECT_NEAR(p.margins[0], page ? 500 : 750, 1);
        EXPECT_NEAR(p.margins[3], page ? 2000 : 1000, 1);
    }
}

TEST_F(Translated, PortraitOrInvalidPrinterSettingsAreNotLandscape) {
    for (const char* name : {"SETUP0.XLS", "SETUP1.XLS"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(WorksheetEraseAll(), 0);
        FileId n = Open(name);
        ASSERT_GE(n, 0);
        EXPECT_FALSE(PageOf(n).flags & FmtPage::kFlagLandscape);
    }
}

TEST_F(Translated, HeaderCodesBecomeTheProgramsOwn) {
    const struct {
        const char* file;
        const char* header;
    } cases[] = {
        {"HEAD0.XLS", "|Side #"},
        {"HEAD1.XLS", "En||To"},
        {"HEAD2.XLS", "|Tittel"},
        {"HEAD3.XLS", "|100 & mer @ + ^"},
        {"HEAD4.XLS", "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(WorksheetEraseAll(), 0);
        FileId n = Open(c.file);
        ASSERT_GE(n, 0);
        EXPECT_EQ(PageOf(n).header, c.header);
    }
}

TEST_F(Translated, AHeaderLongerThanTheProgramHoldsIsCutAtACharacter) {
    FileId n = Open("LONGHEAD.XLS");
    ASSERT_GE(n, 0) << "the workbook opens";
    std::string header = PageOf(n).header;
    std::string a = Internal("\xE5");
    ASSERT_FALSE(header.empty());
    EXPECT_EQ(header[0], '|');
    std::string rest = header.substr(1);
    EXPECT_EQ(rest.size() % a.size(), 0u) << "no character split";
    EXPECT_GT(header.size() + a.size(), static_cast<size_t>(kFmtTextBytes - 1));
    for (size_t i = 0; i + a.size() <= rest.size(); i += a.size()) EXPECT_EQ(rest.substr(i, a.size()), a);
}

TEST_F(Translated, AWorkbookCutAnywhereIsRefusedWhole) {
    struct Case {
        const char* file;
        size_t step;
        size_t unreadTail;
    };
    const Case files[] = {{"V5.XLS", 1, 22}, {"BOOK.XLS", 37, 0}};
    for (const auto& [file, step, unreadTail] : files) {
        std::vector<uint8_t> whole = Bytes(file);
        ASSERT_GT(whole.size(), 100u);
        for (size_t cut = 1; cut < whole.size(); cut += step) {
            SCOPED_TRACE(std::string(file) + " cut at " + std::to_string(cut));
            ASSERT_EQ(WorksheetEraseAll(), 0);
            Write("CUT.XLS", std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(cut)));
            ErrCode e = 0;
            Open("CUT.XLS", &e);
            if (e == 0) {
                EXPECT_GE(cut, whole.size() - unreadTail) << "opened, though cut";
                continue;
            }
            EXPECT_TRUE(e == 9236 || e == 9385 || e == 9287) << e;
            EXPECT_EQ(FileCount(), 1);
            EXPECT_EQ(FileSheetSpan(OnlyFile()), 1);
            EXPECT_TRUE(Cells(OnlyFile()).empty());
        }
    }
}

TEST_F(Translated, RefusedFilesGiveTheirMessageAndLeaveNothingBehind) {
    struct Case {
        const char* file;
        ErrCode code;
    };
    const Case cases[] = {
        {"CUTBODY.XLS", 9236},      // the last record's body runs past the end
        {"CUTHEAD.XLS", 9236},      // the stream ends inside a record header
        {"JOINED.XLS", 9236},       // a record and its CONTINUE records past 65,535 bytes
        {"INDEX1ST.XLW", 9236},   // an INDEX before any BUNDLEHEADER
        {"NOBOOK.XLS", 9385},       // a compound file without "Book"
        {"CHART.XLS", 9385},    // a chart is no worksheet
        {"FILEPASS.XLS", 9381},     // protected with a password
        {"WRITEPRO.XLS", 9381},    // reserved for writing
        {"MANY.XLS", 9499},         // more sheets than the program holds
        {"NONAME.XLS", 9236},       // a formula names a name the file does not have
        {"NOSHARED.XLS", 9236},     // a shared formula without its SHRFMLA
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(WorksheetEraseAll(), 0);
        ErrCode e = 0;
        Open(c.file, &e);
        EXPECT_EQ(e, c.code);
        EXPECT_EQ(FileCount(), 1);
        EXPECT_EQ(FileSheetSpan(OnlyFile()), 1) << "no stray sheets";
        EXPECT_TRUE(Cells(OnlyFile()).empty());
        EXPECT_STREQ(FileGetPath(OnlyFile()), "");
    }
}

}  // namespace

namespace {

// The log beside a workbook: what was not carried over, counted.
class TranslationLog : public Translated {
protected:
    std::string Text(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Logs the translator had to make in the folder for temporary files.
    std::vector<std::filesystem::path> TempLogs() {
        std::vector<std::filesystem::path> out;
        std::vector<std::filesystem::path> places = {std::getenv("CALCORA_HOME")};
        for (const char* v : {"TEMP", "TMP"})
            if (const char* t = std::getenv(v)) places.push_back(t);
        for (const auto& place : places) {
            std::error_code ec;
            for (auto it = std::filesystem::recursive_directory_iterator(place, ec);
                 it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
                std::string name = it->path().filename().string();
                if (name.rfind("~DBF", 0) == 0 && Text(it->path()).rfind("Logg over innlesing", 0) == 0)
                    out.push_back(it->path());
            }
        }
        return out;
    }
};

TEST_F(TranslationLog, NamesEachLossAndCountsEveryItem) {
    ASSERT_GE(Open("V5.XLS"), 0);
    ASSERT_TRUE(Exists("V5.LOG"));
    std::string log = Text(root / "V5.LOG");
    EXPECT_EQ(log.rfind("Logg over innlesing av arbeidsbok\r\n", 0), 0u) << log;
    EXPECT_NE(log.find("Fil: D:\\V5.XLS"), std::string::npos) << log;
    EXPECT_NE(log.find("Diagramarket Diagram1 er ikke lest inn."), std::string::npos) << log;
    EXPECT_NE(log.find("Et innebygd diagram er ikke lest inn."), std::string::npos) << log;
    EXPECT_NE(log.find("datosystemet 1904"), std::string::npos) << "a warning with no flags counts too";
    EXPECT_NE(log.find("Formelen kan ikke oversettes"), std::string::npos) << log;
    EXPECT_EQ(log.find("A2"), std::string::npos) << "a formula that translates is no loss";
    EXPECT_NE(log.find("Ark: Salg"), std::string::npos) << log;
    EXPECT_NE(log.find("Makroarket Makro1 er ikke lest inn."), std::string::npos) << log;
    // Chart sheet, macro sheet, 1904, embedded chart, the formula: five
    // items, in the field kept for the count.
    EXPECT_NE(log.find("Merknader i alt: 5         \r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Slutt p\xE5 loggen."), std::string::npos) << "written in the Windows set";
}

TEST_F(TranslationLog, NoLossLeavesNoLog) {
    ASSERT_GE(Open("V4BIG.XLS"), 0);
    EXPECT_FALSE(Exists("V4BIG.LOG"));
}

TEST_F(TranslationLog, AFileOfTheLogsNameThatIsNoLogIsLeftAlone) {
    for (const auto& p : TempLogs()) std::filesystem::remove(p);
    Write("V5.LOG", {'m', 'i', 'n', 'e'});
    ASSERT_GE(Open("V5.XLS"), 0);
    EXPECT_EQ(Text(root / "V5.LOG"), "mine");
    auto made = TempLogs();
    ASSERT_EQ(made.size(), 1u) << "the log went to a new file of its own";
    EXPECT_NE(Text(made[0]).find("Diagramarket Diagram1"), std::string::npos);
    std::filesystem::remove(made[0]);

    // An earlier log is the translator's own: it is written over.
    std::string earlier = "Logg over innlesing av arbeidsbok\r\n";
    Write("V5.LOG", std::vector<uint8_t>(earlier.begin(), earlier.end()));
    ASSERT_EQ(WorksheetEraseAll(), 0);
    ASSERT_GE(Open("V5.XLS"), 0);
    EXPECT_NE(Text(root / "V5.LOG").find("Diagramarket Diagram1"), std::string::npos);
    EXPECT_TRUE(TempLogs().empty());
}

}  // namespace

namespace {

// Cells in the other program's number formats show the program's formats.
class Formatted : public TranslationLog {
protected:
    static std::string Shown(FileId n, int column, int row, bool* red = nullptr) {
        CellText t;
        if (!CellTextGet(AddrMake(column, row, FileFirstSheet(n)), 14, 0, &t)) return "";
        if (red) *red = t.redAsked;
        std::string s(t.text, t.length);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s.substr(s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
    }
};

// The same values in the same foreign formats, written in versions 2, 3
// and 5 (write_fixtures.py, NUMBER_FORMATS), row by row in column A.
TEST_F(Formatted, EachFormatShowsItsValueAsTheProgramsFormat) {
    struct Row {
        const char* format;
        const char* shown;
        bool red;
    };
    const Row rows[] = {
        {"0.00", "1234.57", false},
        {"#,##0", "1,234,567", false},
        {"0%", "25%", false},
        {"0.00E+00", "1.23E+04", false},
        {"d-mmm-yy", "01-Jan-2000", false},
        {"h:mm", "18:00", false},
        {"\"kr\" #,##0.00", "$1,234.50", false},   // a currency: the program's own
        {"0.00;[Red]-0.00", "-2.00", true},         // a colour in the second section
        {"0.000... (20 places)", "**************", false},   // 15 places do not fit
        {";;", "", false},                          // hidden
        {"@\" stk\"", "5", false},                  // nothing like it: the default
        {"[Blue]0.00;0.00", "-3.00", true},         // any colour, once there are two sections
        {"[Red]0.00", "-3.00", false},              // one section: no negatives of their own
    };
    for (const char* name : {"FORMATS2.XLS", "FORMATS3.XLS", "FORMATS5.XLS"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(WorksheetEraseAll(), 0);
        FileId n = Open(name);
        ASSERT_GE(n, 0);
        int sheet = FileFirstSheet(n);
        for (int row = 0; row < static_cast<int>(std::size(rows)); ++row) {
            SCOPED_TRACE(rows[row].format);
            bool red = false;
            EXPECT_EQ(Shown(n, 0, row, &red), rows[row].shown);
            EXPECT_EQ(red, rows[row].red);
            EXPECT_TRUE(CellAttrRawGet(AddrMake(0, row, sheet)) & kAttrProtected) << "a locked format";
        }
        EXPECT_EQ(CellAttrRawGet(AddrMake(0, 8, sheet)) & kAttrFormatMask, 0x0Fu) << "at most 15 places";
        EXPECT_EQ(Shown(n, 1, 0), "1234.57");
        EXPECT_FALSE(CellAttrRawGet(AddrMake(1, 0, sheet)) & kAttrProtected) << "an unlocked format";
        if (std::string(name) == "FORMATS5.XLS") {
            EXPECT_EQ(Shown(n, 0, static_cast<int>(std::size(rows))), "1,234,567") << "built-in format 3 needs no FORMAT record";
        }
        // Column C: the plain, the bold, the italic and the red font of the
        // file (version 2 fonts have no colour).
        const uint8_t styles[] = {0, kFontBold, kFontItalic, 0};
        const int fonts = std::string(name) == "FORMATS2.XLS" ? 3 : 4;
        for (int row = 0; row < fonts; ++row) {
            SCOPED_TRACE(row);
            CellAddr a = AddrMake(2, row, sheet);
            EXPECT_EQ(Cells(n).at("0:2:" + std::to_string(row)), "L'skrift");
            uint8_t record[14] = {};
            FmtFontDesc font;
            int sizes[2] = {};
            CellStyleAccess(a, CellAttrRawGet(a), true, record, &font, sizes);
            EXPECT_EQ(font.styleFlags & (kFontBold | kFontItalic), styles[row]);
            EXPECT_EQ(font.size, 10) << "200 twips";
            EXPECT_STREQ(font.face, "Arial");
            EXPECT_EQ(font.textColour, row == 3 ? 0x81 : 0xFF) << "automatic: the sheet's colour";
            EXPECT_EQ(font.colourFlags & 1, row == 3 ? 1 : 0);
        }
        if (std::string(name) != "FORMATS2.XLS") {
            // A column format covers the sheet's rows in its columns, a row
            // format the row's 256 columns.
            const int last = static_cast<int>(std::size(rows)) + 1;
            auto format = [&](int column, int row) { return CellAttrRawGet(AddrMake(column, row, sheet)) & kAttrFormatMask; };
            EXPECT_EQ(format(3, 0), 0x30u);
            EXPECT_EQ(format(3, last - 1), 0x30u);
            EXPECT_EQ(format(4, 0), kAttrInitial & kAttrFormatMask) << "past the sheet's columns";
            EXPECT_EQ(format(3, last + 1), kAttrInitial & kAttrFormatMask) << "past the sheet's rows";
            EXPECT_EQ(format(200, last), 0x02u);
        }
        std::string base = std::string(name).substr(0, std::string(name).size() - 4);
        std::string log = Text(root / (base + ".LOG"));
        EXPECT_NE(log.find("Tallformatet @\" stk\" finnes ikke her"), std::string::npos) << log;
        EXPECT_NE(log.find("Merknader i alt: 1 "), std::string::npos) << "only the format that has no like";
    }
}

}  // namespace
