// Workbooks the peer programs make: Gnumeric writes a version-5 workbook
// (the stream "Book" of a compound file) from a source of its own made
// here, the program opens it as a user does, and what arrives is held
// against what Gnumeric and LibreOffice read from the same file: the
// values, the formulas' results, the number formats, the look of the
// cells and the sheets' settings. The peer files are made at test time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "commands/glue/filecmds.h"
#include "display/paint/celltext.h"
#include "display/paint/paintctx.h"
#include "display/views/windowview.h"
#include "display/windows/records.h"
#include "display/windows/sheetwin.h"
#include "files/tests/workbook_fixture.h"
#include "model/attrs/attrs.h"
#include "model/attrs/fontattrs.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/layer.h"
#include "model/recalc/recalc.h"
#include "model/views/collayout.h"
#include "platform/screen/testapi.h"

namespace {

// Two sheets: Salg with a number in a format of two places, bold, centred
// at the top, wrapped, on a red solid fill with a thin line above and a
// thick one below; a percentage in italic Times, right-aligned and
// unlocked; a text; three formulas, one on the other sheet. Its window
// is zoomed to 75% without grid lines; column C is twice as wide.
const char kSource[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<gnm:Workbook xmlns:gnm="http://www.gnumeric.org/v10.dtd">
  <gnm:SheetNameIndex><gnm:SheetName>Salg</gnm:SheetName><gnm:SheetName>Andre</gnm:SheetName></gnm:SheetNameIndex>
  <gnm:Sheets>
    <gnm:Sheet DisplayFormulas="0" HideZero="0" HideGrid="1" HideColHeader="0" HideRowHeader="0">
      <gnm:Name>Salg</gnm:Name>
      <gnm:MaxCol>3</gnm:MaxCol><gnm:MaxRow>4</gnm:MaxRow>
      <gnm:Zoom>0.75</gnm:Zoom>
      <gnm:Styles>
        <gnm:StyleRegion startCol="0" startRow="0" endCol="0" endRow="0">
          <gnm:Style HAlign="GNM_HALIGN_CENTER" VAlign="GNM_VALIGN_TOP" WrapText="1" ShrinkToFit="0" Rotation="0" Shade="1" Indent="0" Locked="1" Hidden="0" Fore="0:0:0" Back="FFFF:0:0" PatternColor="0:0:0" Format="0.00">
            <gnm:Font Unit="12" Bold="1" Italic="0" Underline="0" StrikeThrough="0" Script="0">Arial</gnm:Font>
            <gnm:StyleBorder><gnm:Top Style="1" Color="0:0:0"/><gnm:Bottom Style="5" Color="0:0:0"/></gnm:StyleBorder>
          </gnm:Style>
        </gnm:StyleRegion>
        <gnm:StyleRegion startCol="1" startRow="0" endCol="1" endRow="0">
          <gnm:Style HAlign="GNM_HALIGN_RIGHT" VAlign="GNM_VALIGN_BOTTOM" WrapText="0" ShrinkToFit="0" Rotation="0" Shade="0" Indent="0" Locked="0" Hidden="0" Fore="0:0:0" Back="FFFF:FFFF:FFFF" PatternColor="0:0:0" Format="0%">
            <gnm:Font Unit="10" Bold="0" Italic="1" Underline="0" StrikeThrough="0" Script="0">Times New Roman</gnm:Font>
          </gnm:Style>
        </gnm:StyleRegion>
      </gnm:Styles>
      <gnm:Cols DefaultSizePts="48"><gnm:ColInfo No="2" Unit="96" Count="1"/></gnm:Cols>
      <gnm:Cells>
        <gnm:Cell Row="0" Col="0" ValueType="40">1234.5</gnm:Cell>
        <gnm:Cell Row="0" Col="1" ValueType="40">0.25</gnm:Cell>
        <gnm:Cell Row="0" Col="2" ValueType="60">Hei</gnm:Cell>
        <gnm:Cell Row="1" Col="0">=A1*2</gnm:Cell>
        <gnm:Cell Row="2" Col="0">=SUM(A1:A2)</gnm:Cell>
        <gnm:Cell Row="3" Col="0">=Andre!A1+1</gnm:Cell>
      </gnm:Cells>
    </gnm:Sheet>
    <gnm:Sheet>
      <gnm:Name>Andre</gnm:Name>
      <gnm:MaxCol>1</gnm:MaxCol><gnm:MaxRow>1</gnm:MaxRow>
      <gnm:Cells><gnm:Cell Row="0" Col="0" ValueType="40">7</gnm:Cell></gnm:Cells>
    </gnm:Sheet>
  </gnm:Sheets>
</gnm:Workbook>
)";

bool Have(const char* program) {
    std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

std::string Text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The rows of a CSV file, each a list of fields (no quoted commas here).
std::vector<std::vector<std::string>> Csv(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> fields;
        std::string field;
        std::istringstream l(line);
        while (std::getline(l, field, ',')) fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

class PeerWorkbook : public wstest::WorkbookTest {
protected:
    void SetUp() override {
        wstest::WorkbookTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        if (!Have("ssconvert")) GTEST_SKIP() << "Gnumeric's ssconvert is not installed";
        std::ofstream(root / "src.gnumeric") << kSource;
        // The version-5 writer, found by its identifier's ending.
        ASSERT_EQ(Run("ssconvert --export-type=\"$(ssconvert --list-exporters 2>&1 | awk '$1 ~ /_biff7$/ "
                      "{print $1; exit}')\" src.gnumeric PEER.XLS"),
                  0);
    }
    int Run(const std::string& command) {
        std::string line = "cd '" + root.string() + "' && timeout 120 " + command + " >/dev/null 2>&1";
        return std::system(line.c_str());
    }
    FileId Open() {
        FileId n = -1;
        EXPECT_EQ(FileOpenDriver("D:\\PEER.XLS", nullptr, kFileCallQuiet, &n), 0);
        wstest::Settle();
        return n;
    }
};

// A cell's value as a number (a formula's result, a label as NaN-free 0
// with its text kept apart).
struct Value {
    bool number = false;
    double v = 0;
    std::string text;
};

Value ValueOf(CellAddr a) {
    Value out;
    std::string t = wstest::CellText(a, 15);
    if (t.empty()) return out;
    if (t[0] == 'L') {
        out.text = t.substr(2);
        return out;
    }
    size_t at = t[0] == 'F' ? t.rfind('=') + 1 : 1;
    out.number = true;
    out.v = std::strtod(t.c_str() + at, nullptr);
    return out;
}

// A peer's field as a number: a percentage is a hundredth.
bool PeerNumber(std::string f, double* v) {
    if (f.empty()) return false;
    double scale = 1;
    if (f.back() == '%') {
        f.pop_back();
        scale = 0.01;
    }
    char* end = nullptr;
    *v = std::strtod(f.c_str(), &end) * scale;
    return end && *end == 0;
}

// Each field of a peer's CSV of a sheet against the program's cell.
void ExpectSameValues(const char* peer, FileId n, int sheet, const std::string& csv) {
    auto rows = Csv(csv);
    ASSERT_FALSE(rows.empty()) << peer;
    int cells = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const std::string& field = rows[r][c];
            if (field.empty()) continue;
            SCOPED_TRACE(std::string(peer) + " row " + std::to_string(r) + " column " + std::to_string(c));
            Value ours = ValueOf(AddrMake(static_cast<uint32_t>(c), static_cast<uint32_t>(r),
                                          static_cast<uint32_t>(FileFirstSheet(n) + sheet)));
            double v = 0;
            if (PeerNumber(field, &v)) {
                EXPECT_TRUE(ours.number);
                EXPECT_NEAR(ours.v, v, 1e-9);
            } else {
                EXPECT_EQ(ours.text, field);
            }
            ++cells;
        }
    }
    EXPECT_GT(cells, 0) << peer;
}

TEST_F(PeerWorkbook, ValuesArriveAsGnumericAndLibreOfficeReadThem) {
    FileId n = Open();
    ASSERT_GE(n, 0);
    ASSERT_EQ(FileSheetSpan(n), 2);
    RecalcIfNeeded(true);
    ASSERT_EQ(Run("ssconvert -S PEER.XLS gnumeric_%s.csv"), 0);
    ExpectSameValues("Gnumeric", n, 0, Text(root / "gnumeric_Salg.csv"));
    ExpectSameValues("Gnumeric", n, 1, Text(root / "gnumeric_Andre.csv"));
    auto cells = wstest::Cells(n);
    EXPECT_EQ(cells.at("0:0:3"), "F+Andre:A1+1=8") << "a reference to the other sheet";
    if (!Have("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
    std::string profile = "-env:UserInstallation=file://" + (root / "lo-profile").string();
    ASSERT_EQ(Run("soffice " + profile + " --headless --convert-to csv --outdir lo PEER.XLS"), 0);
    ExpectSameValues("LibreOffice", n, 0, Text(root / "lo" / "PEER.csv"));
}

TEST_F(PeerWorkbook, FormatsLookAndWindowArrive) {
    FileId n = Open();
    ASSERT_GE(n, 0);
    int sheet = FileFirstSheet(n);
    auto style = [&](int column, uint8_t* record, FmtFontDesc* font) {
        CellAddr a = AddrMake(column, 0, sheet);
        int sizes[2] = {};
        std::memset(record, 0, 14);
        CellStyleAccess(a, CellAttrRawGet(a), true, record, font, sizes);
    };
    uint8_t s[14];
    FmtFontDesc font;
    style(0, s, &font);
    EXPECT_EQ(CellAttrRawGet(AddrMake(0, 0, sheet)) & kAttrFormatMask, 0x02u) << "two places";
    EXPECT_STREQ(font.face, "Arial");
    EXPECT_EQ(font.size, 12);
    EXPECT_EQ(font.styleFlags & (kFontBold | kFontItalic), kFontBold);
    EXPECT_EQ((s[5] >> 2) & 7, 3) << "centred";
    EXPECT_EQ(s[5] & 3, 2) << "at the top";
    EXPECT_EQ(s[6] & 1, 1) << "wrapped";
    EXPECT_EQ(s[4] & 1, 1) << "a solid fill";
    EXPECT_EQ(s[3], PaletteNearestRgb(RGB(0xFF, 0, 0))) << "in red";
    EXPECT_EQ(s[10] & 0x0F, 1) << "a thin line above";
    EXPECT_EQ((s[9] >> 2) & 0x0F, 3) << "a thick line below";
    style(1, s, &font);
    EXPECT_EQ(CellAttrRawGet(AddrMake(1, 0, sheet)) & kAttrFormatMask, 0x30u) << "a percentage";
    EXPECT_STREQ(font.face, "Times New Roman");
    EXPECT_EQ(font.styleFlags & (kFontBold | kFontItalic), kFontItalic);
    EXPECT_EQ((s[5] >> 2) & 7, 2) << "right";
    HWND window = WindowFindByFile(n);
    ASSERT_NE(window, 0);
    const SheetWindowRecord* record = SheetWindowRecordOf(window);
    ASSERT_TRUE(record && record->view);
    EXPECT_EQ(record->view->requestedZoom, 75);
    EXPECT_EQ(record->view->viewBits & kViewGrid, 0) << "no grid lines";
    ColumnLayout v;
    ASSERT_TRUE(ColumnLayoutOf(0, sheet, &v));
    EXPECT_EQ(v.widths[2], 2 * v.widths[0]) << "column C twice as wide";
    // Cells without records of their own show the file's default font:
    // the writer's own default.
    style(3, s, &font);
    EXPECT_STREQ(font.face, "Sans") << "an empty cell";
    EXPECT_EQ(font.size, 10);
    EXPECT_FALSE(Exists("PEER.LOG")) << Text(root / "PEER.LOG");
    EXPECT_EQ(record->view->zoom, 75) << "drawn at that zoom";
    // A look at the opened workbook in its window, the cell pointer off
    // the dressed cells.
    for (int i = 0; i < 5; ++i) HeadlessPressKey(VK_DOWN);
    HeadlessPressKey(VK_RIGHT);
    wstest::Settle();
    EXPECT_TRUE(HeadlessWritePng((::testing::TempDir() + "peer_workbook.png").c_str()));
}

}  // namespace
