// Workbooks saved in the other vendor's format as a user saves them: typed
// in the running program, saved through Fil > Lagre som with the type
// picked from its list, and judged by the records read back
// (read_records.py), by the file reopened in the program and, where they
// are installed, by LibreOffice and Gnumeric (judge.py).
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/tests/session21_steps.h"
#include "files/tests/workbook_fixture.h"
#include "app/tests/session31_steps.h"
#include "display/layer/layerlink.h"
#include "display/props/setter.h"
#include "model/attrs/fontattrs.h"
#include "model/attrs/fonttable.h"

namespace {

constexpr int kJudgeMissing = 3;

struct Saved : DressedFileSteps {
    std::string Run(const std::string& command, int* status = nullptr) {
        std::string out = (root / "run.txt").string();
        int rc = std::system(("PYTHONIOENCODING=utf-8 " + command + " > " + out).c_str());
        if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
        else EXPECT_EQ(rc, 0) << command;
        std::ifstream in(out);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The records of a file of the session's drive, one line each.
    std::string Records(const std::string& name, const std::string& options = "") {
        return Run(std::string("python3 ") + XLT_RECORD_READER + " " + options + " " + (root / name).string());
    }
    // What a peer shows of the file; empty (and the test skipped) when the
    // peer is not installed.
    std::string Judge(const std::string& peer, const std::string& name) {
        int status = 0;
        std::string out = Run(std::string("python3 ") + XLT_JUDGE + " " + peer + " " + (root / name).string() + " " +
                                  root.string(),
                              &status);
        if (status == kJudgeMissing) return "";
        EXPECT_EQ(status, 0) << peer << " could not read " << name;
        return out;
    }
    // Fil > Lagre som with the type whose list entry names the extension.
    void SaveAsTyped(const std::string& name, const std::string& pattern) {
        FileMenuPick('M');
        HWND dlg = Dialog();
        ASSERT_NE(dlg, 0);
        std::vector<std::string> types = ComboItems(dlg, 1136);
        int at = -1;
        for (size_t i = 0; i < types.size(); ++i)
            if (types[i].find(pattern) != std::string::npos) at = static_cast<int>(i);
        ASSERT_GE(at, 0) << testing::PrintToString(types);
        Alt('T');
        Press(VK_HOME);
        Press(VK_DOWN, at);
        Alt('N');
        Type(name);
        Press(VK_RETURN);
    }
    static void Property(int sheet, uint16_t code, uint16_t category, const void* value) {
        FmtSheetSelect(sheet);
        ASSERT_EQ(FmtPropertySet((static_cast<uint32_t>(code) << 16) | category, value), 0) << code;
    }
    static bool Contains(const std::string& text, const std::string& line) {
        return text.find(line + "\n") != std::string::npos;
    }
};

// Lines of a text that begin with a prefix.
[[maybe_unused]] std::vector<std::string> LinesOf(const std::string& text, const std::string& prefix = "") {
    std::vector<std::string> out;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);)
        if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
    return out;
}

// Three sheets with references between them, typed and dressed as a
// user does, saved as a workbook bundle.
struct Dressed : Saved {
    void TypeWorkbook() {
        InsertSheetsAfter(2);
        TypeTabName(0, "Salg");
        TypeTabName(1, "Satser");
        GoTo("B:A1");
        TypeRows({{"'Moms", "0.25"}, {"'Rabatt", "0.1"}}, "B:A1");
        GoTo("C:A1");
        TypeRows({{"'Sum"}, {"+A:D2+A:D3"}, {"+B:B1*100"}}, "C:A1");
        GoTo("A:A1");
        // Labels with each prefix and Norwegian letters; numbers; formulas.
        TypeRows({{"'Vare", "^Antall", "\"Pris", "'Sum", "'skjult"},
                  {"'S\xF8r", "3", "12.5", "+B2*C2", "1"},
                  {"'\xC6rlig \xE5l", "4", "0.25", "+B3*C3*(1+B:B1)", "2"},
                  {"\\-", "", "", "@SUM(D2..D3)"}},
                 "A:A1");
        GoTo("A:A6");
        Entry("'" + std::string(300, 'x'));
        NameRange("PRISER", "A:C2..A:C3");
        SelectFrom("A:A1", 4, 0);
        Font("Arial", "10", true, false);
        SelectFrom("A:A2", 0, 1);
        Font("Arial", "10", false, true);
        NumberFormat(formlist::kFixed, -1, "2", "a:c2..a:c3");
        NumberFormat(formlist::kComma, -1, "0", "a:d2..a:d4");
        ColumnWidth(14, "A:A1");
        Hide("A:E1", false);
        // The page: heights, breaks, margins, header and footer, print
        // area and titles, zoom.
        int first = FileFirstSheet(FileCurrent());
        ASSERT_EQ(RowHeightSet(first, 1, 0x8000 | 20, RowHeightSecond()), 0);
        RowHeaderMasks masks;
        masks.flags = 0x10;
        RowHeader values;
        values.flags = 0x10;
        CellAddr row4 = AddrMake(0, 3, static_cast<uint32_t>(first));
        ASSERT_EQ(RowsHeaderApply(RangeMake(row4, row4), masks, values), 0);
        ASSERT_EQ(FmtPageBreakSet(first, 2, true), 0);
        Property(first, 0x81, 0x2800, "Salg|#|@");
        Property(first, 0x82, 0x2800, "|Side #");
        FmtSheetSelect(first);
        RangeRect area;
        area.startColumn = 0;
        area.startRow = 0;
        area.startSheet = static_cast<uint8_t>(first);
        area.endColumn = 3;
        area.endRow = 3;
        area.endSheet = static_cast<uint8_t>(first);
        ASSERT_EQ(FmtPrintRangeAdd(area), 1);
        RangeRecord titles = RangeMake(AddrMake(0, 0, static_cast<uint32_t>(first)), AddrMake(255, 0, static_cast<uint32_t>(first)));
        Property(first, 0x1C2, 0x3800, &titles);
        GoTo("A:A1");
        Shot("xwrite_dressed.png");
    }
};

// A formula the foreign form cannot hold comes back as the label of its
// text and value.
std::string AsLabel(const std::string& typed) {
    if (typed.empty() || typed[0] != 'F') return typed;
    size_t eq = typed.rfind('=');
    return "L'" + typed.substr(1, eq - 1) + " = " + typed.substr(eq + 1);
}

TEST_F(Dressed, AWorkbookOfThreeSheetsIsSavedAsABundle) {
    ASSERT_NO_FATAL_FAILURE(TypeWorkbook());
    const auto typed = Current();
    const auto sheets = wstest::Sheets(FileCurrent());
    SaveAsTyped("bok", "xlw");
    ASSERT_TRUE(std::filesystem::exists(root / "BOK.XLW")) << Listing();
    EXPECT_EQ(Title(), "BOK.XLW");
    EXPECT_FALSE(FileIsModified(FileCurrent()));
    // After the save, the message names the log, which names what was not
    // carried over.
    main.AdvanceTime(200);
    HWND dlg = Dialog();
    ASSERT_NE(dlg, 0) << "dialog 2400";
    char text[600] = {};
    GetDlgItemText(dlg, 102, text, sizeof text);
    EXPECT_NE(std::string(text).find("D:\\BOK.LOG"), std::string::npos) << text;
    Shot("xwrite_message.png");
    main.PressKey(VK_ESCAPE);
    ASSERT_EQ(Dialog(), 0);
    std::string log = Bytes("BOK.LOG");
    EXPECT_NE(log.find("D2: +B2*C2: "), std::string::npos) << log;
    EXPECT_NE(log.find("A6: "), std::string::npos) << "the long label" << log;

    // The records: a bundle of the three sheets, every offset right.
    std::string r = Records("BOK.XLW", "--check");
    EXPECT_TRUE(Contains(r, "check ok")) << r;
    EXPECT_EQ(LinesOf(r, "BOUNDSHEET"),
              (std::vector<std::string>{"BOUNDSHEET 'Salg'", "BOUNDSHEET 'Satser'", "BOUNDSHEET 'C'"}));
    EXPECT_EQ(LinesOf(r, "BUNDLEHEADER").size(), 3u);
    EXPECT_TRUE(Contains(r, "LABEL 1 0 19 'S\xC3\xB8r'")) << "ø in code page 1252";
    EXPECT_TRUE(Contains(r, "LABEL 2 0 19 '\xC3\x86rlig \xC3\xA5l'"));
    EXPECT_TRUE(Contains(r, "LABEL 0 1 22 'Antall'")) << "a centred label has a format of its own";
    EXPECT_TRUE(Contains(r, "FORMAT '0.00'"));
    EXPECT_TRUE(Contains(r, "FORMAT '#,##0'"));
    EXPECT_TRUE(Contains(r, "COLINFO 0 0 0EB6 15 0")) << "column A 14 wide";
    EXPECT_TRUE(Contains(r, "COLINFO 4 4 0000 15 1")) << "column E hidden";
    EXPECT_TRUE(Contains(r, "ROW 1 0 5 0190 83 0140 15")) << "row 2 of its own height, 20 points";
    EXPECT_TRUE(Contains(r, "HORIZONTALPAGEBREAKS 1 3")) << r;
    EXPECT_TRUE(Contains(r, "VERTICALPAGEBREAKS 1 2")) << r;
    EXPECT_TRUE(Contains(r, "HEADER '&LSalg&C&P&R&D'"));
    EXPECT_TRUE(Contains(r, "FOOTER '&CSide &P'"));
    EXPECT_TRUE(Contains(r, "NAME 0020 12 '\\x06' 25000003000003")) << "the print area A1..D4";
    EXPECT_TRUE(Contains(r, "NAME 0020 12 '\\x07' 250000000000ff")) << "the title row";
    EXPECT_TRUE(Contains(r, "NAME 0000 0 'PRISER' 25010002000202"));

    // Reopened in the program: the model that was saved, except what the
    // log names (formulas written as their text and value, the long label
    // cut).
    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    OpenTyped("bok.xlw");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    auto back = Current();
    for (const auto& [cell, value] : typed) {
        SCOPED_TRACE(cell);
        if (cell == "0:0:5") {
            EXPECT_EQ(back[cell], "L'" + std::string(255, 'x')) << "cut to 255 characters";
        } else {
            EXPECT_EQ(back[cell], AsLabel(value));
        }
    }
    EXPECT_EQ(back.size(), typed.size());
    EXPECT_EQ(wstest::Sheets(FileCurrent()), sheets) << "names, the width of A and the hidden E";

    // The peers: the same values, the names, formats and look as written.
    std::string lo = Judge("libreoffice", "BOK.XLW");
    if (!lo.empty()) {
        // LibreOffice names the sheets of a bundle by their place.
        for (const char* line : {"sheet Sheet1", "cell A2 S\xC3\xB8r", "cell B2 3", "cell C2 12.5", "cell C3 0.25",
                                 "cell B1 Antall", "sheet Sheet2", "cell B1 0.25", "sheet Sheet3", "cell A1 Sum"})
            EXPECT_TRUE(Contains(lo, line)) << line << "\n" << lo;
    }
    std::string gn = Judge("gnumeric", "BOK.XLW");
    if (!gn.empty()) {
        for (const char* line : {"name Print_Area $A$1:$D$4", "name Print_Titles $A$1:$IV$1", "name PRISER $C$2:$C$3",
                                 "sheet Salg", "cell A2 S\xC3\xB8r", "cell C2 12.5", "format C2 0.00",
                                 "format D4 #,##0", "bold A1", "bold E1", "italic A2", "italic A3", "hidden E",
                                 "sheet Satser", "cell B1 0.25", "sheet C", "cell A1 Sum"})
            EXPECT_TRUE(Contains(gn, line)) << line << "\n" << gn;
        EXPECT_NE(gn.find("width A "), std::string::npos) << gn;
    }
    if (lo.empty() || gn.empty()) GTEST_SKIP() << "LibreOffice or Gnumeric is not installed: the peers did not judge";
}

}  // namespace
