// Workbooks saved in the other vendor's format as a user saves them: typed
// in the running program, saved through Fil > Lagre som with the type
// picked from its list, and judged by the records read back
// (read_records.py), by the file reopened in the program and, where they
// are installed, by LibreOffice and Gnumeric (judge.py).
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/tests/session21_steps.h"
#include "files/tests/workbook_fixture.h"
#include "app/tests/session31_steps.h"
#include "core/text/tmbcs.h"
#include "display/layer/layerlink.h"
#include "files/documents/docprops.h"
#include "display/props/namedstyles.h"
#include "display/props/setter.h"
#include "model/attrs/fontattrs.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/services.h"
#include "model/numbers/intl.h"

namespace {

constexpr int kJudgeMissing = 3;

struct Saved : FreshRecalc<DressedFileSteps> {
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
    // Fil > Lagre som with the type whose list entry names the extension;
    // with a range typed into Bare merket område, that range alone.
    void SaveAsTyped(const std::string& name, const std::string& pattern, const std::string& range = "") {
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
        if (!range.empty()) {
            Alt('O');
            ASSERT_EQ(SendDlgItemMessage(dlg, 119, BM_GETCHECK, 0, 0), 1);
            Type(range);
        }
        Press(VK_RETURN);
    }
    static void Property(int sheet, uint16_t code, uint16_t category, const void* value) {
        FmtSheetSelect(sheet);
        ASSERT_EQ(FmtPropertySet((static_cast<uint32_t>(code) << 16) | category, value), 0) << code;
    }
    // Whether the current file has changes not saved: its flag, or a
    // sheet the cell store marked.
    static bool Changed() {
        int first = 0;
        int last = -1;
        FileSheetRange(FileCurrent(), &first, &last);
        return FileIsModified(FileCurrent()) || SheetBitsAny(first, last - first + 1);
    }
    static bool Contains(const std::string& text, const std::string& line) {
        return text.find(line + "\n") != std::string::npos;
    }
};

// The horizontal alignment of the XF a cell record of the first sheet
// names (the record found by its start: name, row and column).
int Horizontal(const std::string& records, const std::string& cell) {
    std::stringstream s(records);
    std::vector<std::string> xfs;
    for (std::string line; std::getline(s, line);) {
        if (line.compare(0, 3, "XF ") == 0) xfs.push_back(line.substr(3));
        if (line.compare(0, cell.size(), cell) == 0) {
            int xf = std::stoi(line.substr(cell.size()));
            if (xf < 0 || static_cast<size_t>(xf) >= xfs.size()) return -1;
            return std::stoi(xfs[static_cast<size_t>(xf)].substr(8, 2), nullptr, 16) & 7;
        }
    }
    return -1;
}

// Lines of a text that begin with a prefix.
[[maybe_unused]] std::vector<std::string> LinesOf(const std::string& text, const std::string& prefix = "") {
    std::vector<std::string> out;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);)
        if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
    return out;
}

// What a peer shows, by the program's key of a cell ("sheet:column:row",
// the sheet counted by its place): from the "sheet" lines and the lines
// of a cell ("cell A2 TEXT" or "value A2 TEXT").
std::map<std::string, std::string> PeerCells(const std::string& out, const std::string& prefix) {
    std::map<std::string, std::string> cells;
    int sheet = -1;
    std::stringstream s(out);
    for (std::string line; std::getline(s, line);) {
        if (line.compare(0, 6, "sheet ") == 0) ++sheet;
        if (line.compare(0, prefix.size(), prefix) != 0) continue;
        size_t at = prefix.size();
        int column = 0;
        while (at < line.size() && std::isupper(static_cast<unsigned char>(line[at]))) column = column * 26 + (line[at++] - 'A' + 1);
        const size_t space = line.find(' ', at);
        if (column == 0 || space == std::string::npos) continue;
        const int row = std::atoi(line.substr(at, space - at).c_str());
        cells[std::to_string(sheet) + ":" + std::to_string(column - 1) + ":" + std::to_string(row - 1)] = line.substr(space + 1);
    }
    return cells;
}

// Whether a peer shows the program's value of a cell: a number as the
// same number (to seven places: the peers print fifteen digits, and some
// functions of the program are that close to theirs), a label or a text
// result as its text without the prefix, an error as an error.
bool SameValue(const std::string& program, const std::string& peer) {
    std::string v = program.substr(1);
    if (program[0] == 'F') v = v.substr(v.rfind('=') + 1);
    // An error is an error, whichever the peer names.
    if (program[0] == 'F' && (v == "ERR" || v == "NA"))
        return peer.compare(0, 4, "Err:") == 0 || (!peer.empty() && peer[0] == '#');
    if (program[0] == 'L' || (program[0] == 'F' && !v.empty() && v[0] == '\'')) {
        // The program's letters above 127 (those of code page 1252 from
        // 0xA0 on) as the peers print them, in UTF-8.
        char windows[600] = {};
        TmbcsToHost(v.substr(1).c_str(), windows, sizeof windows - 1);
        std::string utf8;
        for (unsigned char c : std::string(windows)) {
            if (c < 0x80) {
                utf8 += static_cast<char>(c);
            } else {
                utf8 += static_cast<char>(0xC0 | (c >> 6));
                utf8 += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        return peer == utf8;
    }
    char* end = nullptr;
    const double a = std::strtod(v.c_str(), &end);
    if (end == v.c_str()) return peer == v;
    const double b = std::strtod(peer.c_str(), &end);
    return end != peer.c_str() && std::fabs(a - b) <= 1e-7 * std::max(1.0, std::fabs(a));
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
        TypeRows({{"'Sum"}, {"+A:D2+A:D3"}, {"+B:B1*100"}, {"@SUM(A:B2..B:B2)"}}, "C:A1");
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
        SelectFrom("A:D4", 0, 0);
        LinesAllRound();
        SelectFrom("A:B2", 0, 1);
        Align("M");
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

TEST_F(Dressed, AWorkbookOfThreeSheetsIsSavedAsABundle) {
    ASSERT_NO_FATAL_FAILURE(TypeWorkbook());
    const auto typed = Current();
    const auto sheets = wstest::Sheets(FileCurrent());
    SaveAsTyped("bok", "xlw");
    ASSERT_TRUE(std::filesystem::exists(root / "BOK.XLW")) << Listing();
    EXPECT_EQ(Title(), "BOK.XLW");
    EXPECT_FALSE(Changed());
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
    EXPECT_NE(log.find("A6: "), std::string::npos) << "the long label" << log;
    EXPECT_EQ(log.find("D2: "), std::string::npos) << "the formulas went as formulas" << log;

    // The records: a bundle of the three sheets, every offset right.
    std::string r = Records("BOK.XLW", "--check");
    EXPECT_TRUE(Contains(r, "check ok")) << r;
    EXPECT_EQ(LinesOf(r, "BOUNDSHEET"),
              (std::vector<std::string>{"BOUNDSHEET 'Salg'", "BOUNDSHEET 'Satser'", "BOUNDSHEET 'C'"}));
    EXPECT_EQ(LinesOf(r, "BUNDLEHEADER").size(), 3u);
    EXPECT_TRUE(Contains(r, "LABEL 1 0 19 'S\xC3\xB8r'")) << "ø in code page 1252";
    EXPECT_TRUE(Contains(r, "LABEL 2 0 19 '\xC3\x86rlig \xC3\xA5l'"));
    EXPECT_EQ(Horizontal(r, "LABEL 0 1 "), 2) << "^ centres the label";
    EXPECT_EQ(Horizontal(r, "LABEL 0 2 "), 3) << "\" puts it to the right";
    EXPECT_EQ(Horizontal(r, "NUMBER 1 1 "), 2) << "B2 centred";
    EXPECT_EQ(Horizontal(r, "LABEL 1 0 "), 0);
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

    // Reopened in the program: the model that was saved, formulas and
    // their references to the other sheets with them, except what the log
    // names (the long label cut).
    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    OpenTyped("bok.xlw");
    ASSERT_EQ(ErrorBoxText(), "");
    main.AdvanceTime(200);
    if (Dialog() != 0) Press(VK_ESCAPE);   // what the read's log holds
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    auto back = Current();
    const std::string readLog = Bytes("BOK.LOG");
    // The formulas that refer to other sheets, by the cell's place
    // (sheet:column:row) and as the log names the cell.
    const std::map<std::string, std::string> crossSheet = {
        {"0:3:2", "A:$D$3"}, {"2:0:1", "C:$A$2"}, {"2:0:2", "C:$A$3"}, {"2:0:3", "C:$A$4"}};
    for (const auto& [cell, value] : typed) {
        SCOPED_TRACE(cell);
        if (cell == "0:0:5") {
            EXPECT_EQ(back[cell], "L'" + std::string(255, 'x')) << "cut to 255 characters";
        } else if (crossSheet.count(cell) && back[cell] != value) {
            // A 3-D range comes back as the writer puts it, one argument
            // per sheet: a formula of the same value.
            EXPECT_EQ(back[cell].substr(0, 5), "F@SUM") << back[cell];
            EXPECT_EQ(back[cell].substr(back[cell].rfind('=')), value.substr(value.rfind('='))) << back[cell];
            EXPECT_EQ(readLog.find(crossSheet.at(cell) + " "), std::string::npos) << readLog;
        } else {
            EXPECT_EQ(back[cell], value);
        }
    }
    EXPECT_EQ(back.size(), typed.size());
    EXPECT_EQ(wstest::Sheets(FileCurrent()), sheets) << "names, the width of A and the hidden E";

    // The peers: the same values, the names, formats and look as written.
    // LibreOffice recalculates on load and follows the references to the
    // other sheets by their place; Gnumeric shows the values written and
    // keeps the references by the sheets' names.
    std::string lo = Judge("libreoffice", "BOK.XLW");
    std::string values = Judge("gnumeric-values", "BOK.XLW");
    // Every cell the program has, with the value the program shows.
    for (const auto& [peer, shown] : {std::pair{"LibreOffice", PeerCells(lo, "cell ")},
                                      std::pair{"Gnumeric", PeerCells(values, "value ")}}) {
        if (shown.empty()) continue;
        for (const auto& [cell, value] : typed) {
            const std::string expected = cell == "0:0:5" ? "L'" + std::string(255, 'x') : value;
            auto at = shown.find(cell);
            ASSERT_NE(at, shown.end()) << peer << " " << cell;
            EXPECT_TRUE(SameValue(expected, at->second)) << peer << " " << cell << ": " << at->second << " for " << value;
        }
        EXPECT_EQ(shown.size(), typed.size()) << peer;
    }
    // LibreOffice names the sheets of a bundle by their place.
    if (!lo.empty()) {
        EXPECT_TRUE(Contains(lo, "sheet Sheet3")) << lo;
    }
    std::string gn = Judge("gnumeric", "BOK.XLW");
    if (!gn.empty()) {
        for (const char* line : {"name Print_Area $A$1:$D$4", "name Print_Titles $A$1:$IV$1", "name PRISER $C$2:$C$3",
                                 "sheet Salg", "cell A2 S\xC3\xB8r", "cell C2 12.5", "cell D2 =B2*C2",
                                 "cell D3 =B3*C3*(1+Satser!B1)", "cell D4 =sum(D2:D3)", "sheet C",
                                 "cell A2 =Salg!D2+Salg!D3", "cell A3 =Satser!B1*100",
                                 "cell A4 =sum(Salg!B2,Satser!B2)", "format C2 0.00", "format D4 #,##0", "border D4",
                                 "align B2 GNM_HALIGN_CENTER", "bold A1", "bold E1", "italic A2", "italic A3",
                                 "hidden E", "sheet Satser", "cell B1 0.25", "sheet C", "cell A1 Sum"})
            EXPECT_TRUE(Contains(gn, line)) << line << "\n" << gn;
        EXPECT_NE(gn.find("width A "), std::string::npos) << gn;
    }
    if (lo.empty() || gn.empty()) GTEST_SKIP() << "LibreOffice or Gnumeric is not installed: the peers did not judge";
}

// The records of a one-sheet file in the order of the format, for an
// empty sheet and for a sheet of two cells, as the reader of the tests
// shows them.
std::vector<std::string> SheetRecords(const std::vector<std::string>& dimensionsAndCells, const std::string& index,
                                      const std::string& window2, const std::string& selection) {
    std::vector<std::string> v = {
        "BOF 1024 16 0",
        "WRITEACCESS 'Kari S\xC3\xB8rli" + std::string(21, ' ') + "'",
        index,
        "CODEPAGE 1252", "CALCCOUNT 1", "CALCMODE 65535", "DELTA 0.0", "ITERATION 1", "PRINTHEADERS 0",
        "PRINTGRIDLINES 0", "GRIDSET 1", "DEFAULTROWHEIGHT 0 280",
        "FONT 240 0000 7FFF 'Arial'",
        "HCENTER 0", "VCENTER 0", "LEFTMARGIN 0.5", "RIGHTMARGIN 0.5", "TOPMARGIN 0.75", "BOTTOMMARGIN 0.75",
        "SETUP 010064000100010001000200",
        "BUILTINFMTCOUNT 0", "FORMAT 'General'",
        "PROTECT 0",
        // XF 0 the Normal style, XFs 1-14 the fixed style formats, XF 15
        // the cells' format.
        "XF 0000f5ff200000ce00000000"};
    for (int i = 1; i < 15; ++i) v.push_back("XF 0000f5ff20f400ce00000000");
    v.push_back("XF 00000100200000ce00000000");
    v.push_back("STYLE 32768 65280");
    v.push_back("PALETTE");
    v.push_back("DEFCOLWIDTH 8");
    v.insert(v.end(), dimensionsAndCells.begin(), dimensionsAndCells.end());
    v.insert(v.end(), {"WINDOW1 120 90 9435 5475 0", window2, "SCL 87 100", selection,
                       "GCW 2000" + std::string(64, 'f'), "STANDARDWIDTH 2230", "EOF "});
    return v;
}

TEST_F(Saved, TheRecordsOfOneSheetFollowTheFormatsOrder) {
    // The palette's colours are the screen's; only its place is compared.
    auto records = [&](const std::string& name) {
        std::vector<std::string> lines = LinesOf(Records(name, "--mask"));
        for (std::string& l : lines)
            if (l.compare(0, 8, "PALETTE ") == 0) l = "PALETTE";
        return lines;
    };
    // The saving user's name, in the Windows set.
    const DocPropsHooks before = DocPropsHooksGet();
    DocPropsHooks user = before;
    user.userName = [](char* buffer, size_t size) -> ErrCode {
        TmbcsFromHost("Kari S\xF8rli", buffer, static_cast<uint16_t>(size));
        return kErrOk;
    };
    DocPropsSetHooks(user);
    struct Restore {
        DocPropsHooks hooks;
        ~Restore() { DocPropsSetHooks(hooks); }
    } restore{before};
    // The first XF: BOF 10, WRITEACCESS 36, INDEX 16 (and 4 a slot), six
    // settings of 6 and DELTA of 12, DEFAULTROWHEIGHT 8, FONT 16, HCENTER
    // and VCENTER 12, the margins 48, SETUP 16, BUILTINFMTCOUNT 6, FORMAT
    // 14 and PROTECT 6 bytes: 242. The first ROW: 16 XFs of 16 bytes,
    // STYLE 8, PALETTE 70, DEFCOLWIDTH 6 and DIMENSIONS 14 later.
    SaveAsTyped("leer", "xls");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_EQ(records("LEER.XLS"), SheetRecords({"DIMENSIONS 0 0 0 256 0"}, "INDEX 0 0 0 242 []",
                                                "WINDOW2 54 0 0 0 0", "SELECTION 030000000000000100000000000000"));

    TypeRows({{"1.5", "'To"}});
    GoTo("A1");
    SaveAsTyped("to", "xls");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_EQ(records("TO.XLS"),
              SheetRecords({"DIMENSIONS 0 1 0 2 0", "ROW 0 0 2 8118 0 0100 15", "NUMBER 0 0 15 1.5",
                            "LABEL 0 1 15 'To'"},
                           "INDEX 0 0 1 246 [600]", "WINDOW2 54 0 0 0 0", "SELECTION 030000000000000100000000000000"));
    std::string r = Records("TO.XLS", "--check");
    EXPECT_TRUE(Contains(r, "check ok")) << r;

    // The one sheet reopened in the program.
    const auto typed = Current();
    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    OpenTyped("to.xls");
    main.AdvanceTime(200);
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_EQ(Current(), typed);
    EXPECT_EQ(Title(), "TO.XLS");
}

// A save that cannot be made leaves the old file as it was, no new file
// beside it, and the document changed and under its name: several sheets
// as one worksheet, a read-only target, a disk that fills up.
TEST_F(Saved, ASaveThatFailsLeavesTheOldFileAndTheDocumentAsTheyWere) {
    TypeRows({{"1", "'gammel"}});
    SaveAsTyped("tre", "xls");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    const std::string old = Bytes("TRE.XLS");
    ASSERT_FALSE(old.empty());
    struct Case {
        const char* what;
        std::string message;      // the start of the error box's text
    };
    // The save over the old file: Bytt ut in the question that follows.
    auto saveOver = [&] {
        SaveAsTyped("tre", "xls");
        HWND ask = Dialog();
        if (ask != 0 && Caption(ask) == "Fillagringsvalg") ClickControl(140);
    };
    auto expectUntouched = [&](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(Bytes("TRE.XLS"), old);
        EXPECT_TRUE(Changed());
        EXPECT_EQ(Title(), "TRE.XLS");
        for (const auto& entry : std::filesystem::directory_iterator(root))
            EXPECT_EQ(entry.path().extension().string().find("$"), std::string::npos) << entry.path();
    };

    // Three sheets as one worksheet: 9488.
    InsertSheetsAfter(2);
    GoTo("B:A1");
    Entry("2");
    GoTo("A:A1");
    ASSERT_TRUE(Changed());
    saveOver();
    EXPECT_NE(ErrorBoxText().find("flere ark"), std::string::npos) << ErrorBoxText();
    Press(VK_RETURN);
    ASSERT_EQ(Dialog(), 0);
    expectUntouched("three sheets");
    // Back to one sheet: Rediger > Slett of the two.
    ASSERT_NO_FATAL_FAILURE(Structure(561, 'A', "B:A1..C:A1"));
    ASSERT_EQ(SheetCount(), 1);
    Entry("3");

    // A read-only file.
    std::filesystem::permissions(root / "TRE.XLS", std::filesystem::perms::owner_read);
    saveOver();
    EXPECT_NE(ErrorBoxText(), "");
    Press(VK_RETURN);
    ASSERT_EQ(Dialog(), 0);
    std::filesystem::permissions(root / "TRE.XLS", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    expectUntouched("read-only");

    // A full disk: files may not grow past 2,000 bytes while the new one
    // is written, far less than its cells take.
    std::vector<std::vector<std::string>> many(40, std::vector<std::string>(10, "'fyll"));
    TypeRows(many);
    struct rlimit before {};
    getrlimit(RLIMIT_FSIZE, &before);
    auto* handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    small.rlim_cur = 2000;
    setrlimit(RLIMIT_FSIZE, &small);
    saveOver();
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, handler);
    EXPECT_NE(ErrorBoxText().find("TRE.XLS"), std::string::npos) << "the user hears of the failed write";
    EXPECT_NE(ErrorBoxText().find("full"), std::string::npos) << ErrorBoxText();
    Press(VK_RETURN);
    ASSERT_EQ(Dialog(), 0);
    expectUntouched("full disk");
    // With room again the same save goes through.
    saveOver();
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_FALSE(Changed());
    EXPECT_NE(Bytes("TRE.XLS"), old);
}

// Each sheet of a bundle has the default row height of its own default
// font, not the first sheet's.
TEST_F(Saved, EachSheetOfABundleKeepsItsOwnDefaultRowHeight) {
    InsertSheetsAfter(1);
    int first = FileFirstSheet(FileCurrent());
    FmtSheetSelect(first + 1);
    FmtFontDesc big;
    big.size = 24;
    std::strcpy(big.face, "Arial");
    int id = FmtFontFind(&big, 0);
    ASSERT_GE(id, 0);
    ASSERT_EQ(SheetDefaultStyleSet(first + 1, 16, id), 0);
    uint16_t own = SheetDefaultRowHeight(first + 1) & 0xFF;
    ASSERT_NE(own, SheetDefaultRowHeight(first) & 0xFF) << "the second sheet's default font is larger";
    SaveAsTyped("hoyde", "xlw");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    std::vector<std::string> heights = LinesOf(Records("HOYDE.XLW"), "DEFAULTROWHEIGHT");
    ASSERT_EQ(heights.size(), 2u);
    EXPECT_EQ(heights[0], "DEFAULTROWHEIGHT 0 " + std::to_string((SheetDefaultRowHeight(first) & 0xFF) * 20));
    EXPECT_EQ(heights[1], "DEFAULTROWHEIGHT 0 " + std::to_string(own * 20));
}

// A column formatted outside the cells' range names the cell format of
// its own number format, like every column.
TEST_F(Saved, AFormattedColumnOutsideTheCellsNamesItsOwnFormat) {
    TypeRows({{"1", "2"}});
    NumberFormat(formlist::kFixed, -1, "2", "h1..h8192");
    // Fixed with no decimals is format word 0: it has its text too.
    NumberFormat(formlist::kFixed, -1, "0", "a1");
    // An empty cell with a format of its own keeps it.
    NumberFormat(formlist::kFixed, -1, "2", "c3");
    SaveAsTyped("kolonne", "xls");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    std::string r = Records("KOLONNE.XLS");
    std::vector<std::string> formats = LinesOf(r, "FORMAT ");
    std::vector<std::string> xfs = LinesOf(r, "XF ");
    std::vector<std::string> columns = LinesOf(r, "COLINFO ");
    ASSERT_EQ(columns.size(), 1u) << r;
    int xf = 0;
    ASSERT_EQ(std::sscanf(columns[0].c_str(), "COLINFO 7 7 09B6 %d 0", &xf), 1) << columns[0];
    ASSERT_GE(xf, 15) << "a cell format";
    ASSERT_LT(static_cast<size_t>(xf), xfs.size());
    int format = std::stoi(xfs[static_cast<size_t>(xf)].substr(5, 2), nullptr, 16);
    ASSERT_LT(static_cast<size_t>(format), formats.size());
    EXPECT_EQ(formats[static_cast<size_t>(format)], "FORMAT '0.00'");
    EXPECT_TRUE(Contains(r, "FORMAT '0'")) << r;
    std::vector<std::string> blanks = LinesOf(r, "BLANK ");
    ASSERT_EQ(blanks.size(), 1u) << r;
    ASSERT_EQ(blanks[0], "BLANK 2 2 " + std::to_string(xf)) << "C3 has the format of column H";
}

// A range of another sheet a formula refers to goes with its values, a
// row of them split over as many CRN records as keep each within the
// format's 2,080 bytes, and XCT counts them all.
// A range of another sheet goes as one 3-D area of that sheet: the sheet
// named by its external sheet entry and by its place, with no external
// name or cached values however wide the range, and both peers sum it.
TEST_F(Saved, AWideRangeOfAnotherSheetGoesAsOneAreaOfThatSheet) {
    InsertSheetsAfter(1);
    int first = FileFirstSheet(FileCurrent());
    for (int c = 0; c < 256; ++c) {
        wstest::Enter(AddrMake(static_cast<uint32_t>(c), 0, static_cast<uint32_t>(first + 1)), std::to_string(c + 1).c_str());
        wstest::Enter(AddrMake(static_cast<uint32_t>(c), 1, static_cast<uint32_t>(first + 1)),
                      ("'" + std::string(255, 'y')).c_str());
    }
    GoTo("A:A1");
    Entry("@SUM(B:A1..B:IV2)");
    SaveAsTyped("bred", "xlw");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    std::string r = Records("BRED.XLW", "--check");
    EXPECT_TRUE(Contains(r, "check ok")) << "no record over 2,080 bytes\n" << r;
    EXPECT_EQ(LinesOf(r, "EXTERNSHEET"), std::vector<std::string>{"EXTERNSHEET '\\x03B'"});
    EXPECT_TRUE(LinesOf(r, "EXTERNNAME").empty() && LinesOf(r, "XCT").empty() && LinesOf(r, "CRN").empty()) << r;
    // The area of sheet 1 through external sheet -1, rows 1 and 2 (both
    // relative), columns A to IV; then SUM of one argument.
    EXPECT_TRUE(Contains(r, "FORMULA 0 0 15 000000000010e040 0002 "
                            "3bffff00000000000000000100010000c001c000ff42010400")) << r;
    std::string lo = Judge("libreoffice", "BRED.XLW");
    if (!lo.empty()) {
        EXPECT_TRUE(Contains(lo, "cell A1 32896")) << lo;
    }
    std::string gn = Judge("gnumeric", "BRED.XLW");
    if (!gn.empty()) {
        EXPECT_TRUE(Contains(gn, "cell A1 =sum(B!A1:IV2)")) << gn;
    }
}

// Formulas the other format cannot hold go as their text and value, each
// with its line in the log (the refusal naming the function, then the cell
// with the value written), and the message follows the save.
TEST_F(Saved, EachRefusedFormulaGoesAsItsTextAndValueWithItsLine) {
    const struct {
        const char* typed;
        const char* refusal;
    } cases[] = {
        {"@DSUM(A5..C7,1,5)", "DSUM: argument 3 m\xE5 v\xE6re en konstant"},
        {"@CHIDIST(3,2,0,1)", "CHIDIST: for mange argumenter"},
        {"@CHIDIST(3,2)", "CHIDIST: for f\xE5 argumenter"},
        {"@TTEST(A5..A7,B5..B7,5)", "TTEST: verdien av argument 3 kan ikke uttrykkes"},
        {"@ROUNDUP(2.345,2,0)", "ROUNDUP: argument 3 faller bort"},
        {"@CUMIPMT(0.1,10,1000,E1,E2,0)", "CUMIPMT: argumentene 4 og 5 passer ikke sammen"},
        {"@EQUAL(1,1)", "EQUAL: funksjonen finnes ikke i det andre formatet"},
    };
    TypeRows({{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}}, "A5");
    int row = 0;
    for (const auto& c : cases) {
        GoTo("A" + std::to_string(++row));
        Entry(c.typed);
    }
    const auto typed = Current();
    SaveAsTyped("nekt", "xls");
    ASSERT_TRUE(std::filesystem::exists(root / "NEKT.XLS")) << Listing();
    main.AdvanceTime(200);
    HWND dlg = Dialog();
    ASSERT_NE(dlg, 0) << "dialog 2400 after the save";
    main.PressKey(VK_ESCAPE);
    ASSERT_EQ(Dialog(), 0);
    std::string log = Bytes("NEKT.LOG");
    std::string r = Records("NEKT.XLS");
    row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string cell = "A" + std::to_string(++row);
        // The refusal's line, as far as its text is plain ASCII (the
        // formula library's texts are not in the log's set yet).
        std::string refusal = c.refusal;
        refusal = refusal.substr(0, std::find_if(refusal.begin(), refusal.end(), [](char ch) { return ch & 0x80; }) -
                                        refusal.begin());
        EXPECT_NE(log.find("A:$A$" + std::to_string(row) + " " + refusal), std::string::npos) << log;
        EXPECT_NE(log.find(cell + ": "), std::string::npos) << log;
        // The label: the formula's text, then its value.
        const std::string& f = typed.at("0:0:" + std::to_string(row - 1));
        std::string value = f.substr(f.rfind('=') + 1);
        std::string label = "LABEL " + std::to_string(row - 1) + " 0 ";
        size_t at = r.find(label);
        ASSERT_NE(at, std::string::npos) << r;
        std::string line = r.substr(at, r.find('\n', at) - at);
        EXPECT_NE(line.find(std::string(c.typed) + " = "), std::string::npos) << line;
    }

    // Saved again, the new log takes the place of the earlier one.
    SaveAsTyped("nekt", "xls");
    if (Caption(Dialog()) == "Fillagringsvalg") ClickControl(140);
    main.AdvanceTime(200);
    dlg = Dialog();
    ASSERT_NE(dlg, 0);
    char text[600] = {};
    GetDlgItemText(dlg, 102, text, sizeof text);
    EXPECT_NE(std::string(text).find("D:\\NEKT.LOG"), std::string::npos) << text;
    main.PressKey(VK_ESCAPE);
    ASSERT_EQ(Dialog(), 0);
}

// Formulas of the functions the two formats share, a few of each way of
// converting their arguments, saved as a worksheet and reopened: the same
// formulas with the same values.
TEST_F(Saved, FormulasOfSharedFunctionsComeBackAsTheyWereTyped) {
    TypeRows({{"10", "20", "30"}, {"40", "50", "60"}, {"70", "80", "90"}}, "A5");
    GoTo("D1");
    Entry("@DATE(94,3,15)");
    GoTo("B1");
    Entry("2");
    const char* const formulas[] = {
        "@ROUND(2.345,2)", "@YEAR(D1)", "@CHOOSE(B1-1,7,8)", "@MID(\"abcdef\",2,3)", "@VLOOKUP(40,A5..C7,1)",
        "@HLOOKUP(41,A5..C7,B1)", "@WEEKDAY(D1)", "@FIND(\"c\",\"abcabc\",3)", "@STRING(2.5,2)", "@CHAR(65)",
        "@IRR(0.1,A5..A7)", "@INDEX(A5..C7,B1,0)", "@PERCENTILE(0.5,A5..A7)", "@CHIDIST(3,2,0)",
        "@NORMAL(0.5,0,1,1)", "@MATCH(30,A5..A7,1)", "@NPV(0.1,A5..A7)", "-(-A5)",
        "@IF(A5>2,3,4)", "@SUM(A5..C7)",
        // An argument that must be a constant, computed by the program.
        "@MROUND(12,5,-1)", "@MROUND(12,5,1)"};
    int row = 9;
    for (const char* f : formulas) {
        GoTo("A" + std::to_string(++row));
        Entry(f);
    }
    const auto typed = Current();
    SaveAsTyped("funk", "xls");
    ASSERT_TRUE(std::filesystem::exists(root / "FUNK.XLS")) << Listing();
    main.AdvanceTime(200);
    ASSERT_EQ(Dialog(), 0) << "nothing refused\n" << Bytes("FUNK.LOG");
    // LibreOffice computes each of them to the program's value.
    const auto shown = PeerCells(Judge("libreoffice", "FUNK.XLS"), "cell ");
    for (const auto& [cell, value] : shown.empty() ? decltype(typed){} : typed) {
        auto at = shown.find(cell);
        ASSERT_NE(at, shown.end()) << cell;
        EXPECT_TRUE(SameValue(value, at->second)) << cell << ": " << at->second << " for " << value;
    }
    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    OpenTyped("funk.xls");
    main.AdvanceTime(200);
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    const auto back = Current();
    for (const auto& [cell, value] : typed) {
        SCOPED_TRACE(cell);
        EXPECT_EQ(back.count(cell) ? back.at(cell) : "", value);
    }
}

// The other format keeps no password: a file saved with one goes without
// it, and the save says something was left out.
TEST_F(Saved, APasswordDoesNotGoIntoTheOtherFormatAndTheSaveSaysSo) {
    TypeRows({{"1"}});
    char password[] = "hemmelig";
    DocSaveOptions options;
    options.newPassword = password;
    uint16_t warning = 0;
    options.warning = &warning;
    ASSERT_EQ(DocSaveFile(FileCurrent(), "D:\\PASS.XLS", options), 0);
    EXPECT_EQ(warning, kErrSaveDropped);
    std::string r = Records("PASS.XLS", "--check");
    EXPECT_TRUE(Contains(r, "check ok")) << r;
    EXPECT_EQ(r.find("002F"), std::string::npos) << "no password record";
}

// References into another file go as that file's external names: a range
// of it through the EXTERNSHEET of its encoded path and a generated name,
// a range name of it through its EXTERNSHEET of names. The peers, which
// cannot open the other file, show an error for them, never a cell of the
// sheet itself.
TEST_F(Saved, ReferencesIntoAnotherFileGoAsThatFilesExternalNames) {
    Entry("0.25");
    GoTo("A2");
    Entry("0.5");
    NameRange("MOMS", "A:A1..A:A1");
    SaveAsTyped("priser", "Calcora");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    GoTo("A1");
    Entry("+<<PRISER.CW4>>MOMS*2");
    GoTo("A2");
    Entry("+<<PRISER.CW4>>A1*2");
    GoTo("A3");
    Entry("@SUM(<<PRISER.CW4>>A1..A2)");
    SaveAsTyped("andre", "xls");
    ASSERT_EQ(ErrorBoxText(), "");
    main.AdvanceTime(200);
    if (Dialog() != 0) Press(VK_ESCAPE);
    EXPECT_EQ(Bytes("ANDRE.LOG").find("A1: "), std::string::npos) << "written as formulas";
    std::string r = Records("ANDRE.XLS", "--mask --check");
    EXPECT_TRUE(Contains(r, "check ok")) << r;
    EXPECT_EQ(LinesOf(r, "EXTERN"), (std::vector<std::string>{
                                         "EXTERNCOUNT 2",
                                         "EXTERNSHEET '\\x01\\x01D[PRISER.CW4]A'",
                                         "EXTERNNAME '\\x01?C???????" "' 2400c000",
                                         "EXTERNNAME '\\x01?C???????" "' 2500c001c00000",
                                         "EXTERNSHEET '\\x01\\x08PRISER.CW4'",
                                         "EXTERNNAME 'MOMS' ",
                                     }));
    // Sheet prefix (external sheet 2 or 1), the name, end of prefix.
    for (const char* line :
         {"FORMULA 0 0 15 02000f000000ffff 0002 1a0000000000000200000043010000000000000000001b000000001e020005",
          "FORMULA 1 0 15 0000000000000000 0002 1a0000000000000100000043010000000000000000001b000000001e020005",
          "FORMULA 2 0 15 0000000000000000 0002 1a0000000000000100000023020000000000000000001b0000000042010400"})
        EXPECT_TRUE(Contains(r, line)) << line << "\n" << r;
    std::string lo = Judge("libreoffice", "ANDRE.XLS");
    if (!lo.empty()) {
        for (const char* line : {"cell A1 #NAME?", "cell A2 #NAME?", "cell A3 #NAME?"})
            EXPECT_TRUE(Contains(lo, line)) << line << "\n" << lo;
    }
    std::string values = Judge("gnumeric-values", "ANDRE.XLS");
    if (!values.empty()) {
        for (const char* line : {"value A1 #REF!", "value A2 #REF!", "value A3 #REF!"})
            EXPECT_TRUE(Contains(values, line)) << line << "\n" << values;
    }
}


// A named style goes as a user style of its name with a style XF of its
// own, which the XF of each cell of that style names as its parent; the
// peers show the style's look on the cell.
TEST_F(Saved, ANamedStyleGoesAsAUserStyleItsCellsNameAsParent) {
    GoTo("A1");
    Entry("'Overskrift");
    SelectFrom("A:A1", 0, 0);
    Font("Arial", "10", true, false);
    GoTo("A2");
    Entry("12");
    FmtSheetSelect(FileFirstSheet(FileCurrent()));
    const CellAddr a1 = AddrMake(0, 0, static_cast<uint32_t>(FileFirstSheet(FileCurrent())));
    ASSERT_EQ(NamedStyleDefine("Tittel", "", 2, RangeMake(a1, a1), false), 0);
    // The name the format's own currency style has here.
    const CellAddr b1 = AddrMake(1, 0, static_cast<uint32_t>(FileFirstSheet(FileCurrent())));
    ASSERT_EQ(NamedStyleDefine("Valuta", "", 5, RangeMake(b1, b1), true), 0);
    SaveAsTyped("stil", "xls");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    std::string r = Records("STIL.XLS", "--check");
    EXPECT_TRUE(Contains(r, "check ok")) << r;
    // Normal; Tittel a user style of XF 16; Valuta the built-in currency
    // style (4) of XF 17.
    EXPECT_EQ(LinesOf(r, "STYLE"),
              (std::vector<std::string>{"STYLE 32768 65280", "STYLE 16 'Tittel'", "STYLE 32785 65284"})) << r;
    const std::vector<std::string> xfs = LinesOf(r, "XF ");
    ASSERT_EQ(xfs.size(), 19u) << r;
    // XF 15 the sheet's default cells (A2), XF 16 Tittel's own (a locked
    // style XF without parent, in the style's bold font), XF 18 A1's with
    // XF 16 as its parent.
    EXPECT_EQ(xfs[16].substr(3, 8), "0100f5ff") << xfs[16];
    EXPECT_EQ(xfs[18].substr(3, 8), "01000101") << xfs[18];
    EXPECT_TRUE(Contains(r, "LABEL 0 0 18 'Overskrift'")) << r;
    EXPECT_TRUE(Contains(r, "NUMBER 1 0 15 12.0")) << r;
    std::string gn = Judge("gnumeric", "STIL.XLS");
    if (!gn.empty()) {
        EXPECT_TRUE(Contains(gn, "bold A1")) << gn;
        EXPECT_FALSE(Contains(gn, "bold A2")) << gn;
    }
    // Reopened, the cell has its style and its look again.
    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    OpenTyped("stil.xls");
    ASSERT_EQ(ErrorBoxText(), "");
    main.AdvanceTime(200);
    if (Dialog() != 0) Press(VK_ESCAPE);
    char description[64] = {};
    const CellAddr back = AddrMake(0, 0, static_cast<uint32_t>(FileFirstSheet(FileCurrent())));
    EXPECT_GE(CellNamedStyleGet(back, description, sizeof description), 0) << "A1 has a named style";
}

// The format text of the XF a cell record names, from the records of a
// one-sheet file (the record found by its start: name, row and column).
std::string CellFormat(const std::string& records, const std::string& cell) {
    std::vector<std::string> formats, xfs;
    std::stringstream s(records);
    for (std::string line; std::getline(s, line);) {
        if (line.compare(0, 7, "FORMAT ") == 0) formats.push_back(line.substr(8, line.size() - 9));
        if (line.compare(0, 3, "XF ") == 0) xfs.push_back(line.substr(3));
        if (line.compare(0, cell.size(), cell) != 0) continue;
        const size_t xf = std::stoul(line.substr(cell.size()));
        if (xf >= xfs.size()) return "?";
        const size_t format = std::stoul(xfs[xf].substr(2, 2), nullptr, 16);
        return format < formats.size() ? formats[format] : "?";
    }
    return "?";
}

// Dates and times keep the format they are shown in: each of the program's
// date and time formats goes as the other program's text of what the
// program shows, so that both peers show the cells as dates and times; a
// date before March 1900 and one after 2038 with them.
TEST_F(Saved, DatesAndTimesGoInTheFormatsTheyAreShownIn) {
    struct Case {
        uint8_t code;
        const char* format;     // the FORMAT text written
        const char* shown;      // what LibreOffice shows of 31 December 1993 at 18:00
    };
    const Case cases[] = {
        {0x72, "dd-mmm-yy", "31-Dec-93"},       {0x73, "dd-mmm", "31-Dec"},
        {0x74, "mmm-yy", "Dec-93"},             {0x79, "mm/dd/yy", "12/31/93"},
        {0x7A, "mm/dd", "12/31"},               {0x77, "hh:mm:ss AM/PM", "06:00:00 PM"},
        {0x78, "hh:mm AM/PM", "06:00 PM"},      {0x7B, "hh:mm:ss", "18:00:00"},
        {0x7C, "hh:mm", "18:00"},
    };
    const int first = FileFirstSheet(FileCurrent());
    std::vector<std::vector<std::string>> rows;
    for (size_t i = 0; i < std::size(cases); ++i) rows.push_back({"34334.75"});
    // 31 January 1900 and 15 June 2040; a date in parentheses.
    rows[0].push_back("31");
    rows[1].push_back("51302");
    rows[0].push_back("34334.75");
    TypeRows(rows);
    const CellAddr c1 = AddrMake(2, 0, static_cast<uint32_t>(first));
    ASSERT_EQ(RangeSetAttr(RangeMake(c1, c1), 0x37F, 0x272), 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const CellAddr a = AddrMake(0, static_cast<uint32_t>(i), static_cast<uint32_t>(first));
        const CellAddr b = AddrMake(1, static_cast<uint32_t>(i), static_cast<uint32_t>(first));
        ASSERT_EQ(RangeSetAttr(RangeMake(a, a), 0x7F, cases[i].code), 0);
        if (i < 2) {
            ASSERT_EQ(RangeSetAttr(RangeMake(b, b), 0x7F, 0x72), 0);
        }
    }
    GoTo("A1");
    const auto typed = Current();
    SaveAsTyped("datoer", "xls");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    const std::string r = Records("DATOER.XLS");
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(testing::Message() << "format " << std::hex << int(cases[i].code));
        EXPECT_EQ(CellFormat(r, "NUMBER " + std::to_string(i) + " 0 "), cases[i].format) << r;
    }
    EXPECT_EQ(CellFormat(r, "NUMBER 0 1 "), "dd-mmm-yy");
    EXPECT_EQ(CellFormat(r, "NUMBER 0 2 "), "(dd-mmm-yy)");

    // LibreOffice shows each as a date or a time in English; the days
    // before March 1900 one day earlier, as its calendar counts them.
    const std::string lo = Judge("libreoffice-shown", "DATOER.XLS");
    if (!lo.empty()) {
        for (size_t i = 0; i < std::size(cases); ++i)
            EXPECT_TRUE(Contains(lo, "cell A" + std::to_string(i + 1) + " " + cases[i].shown)) << i << "\n" << lo;
        EXPECT_TRUE(Contains(lo, "cell B1 30-Jan-00")) << lo;
        EXPECT_TRUE(Contains(lo, "cell B2 15-Jun-40")) << lo;
        EXPECT_TRUE(Contains(lo, "cell C1 (31-Dec-93)")) << lo;
    }
    // Gnumeric has the texts as written and the days as the program has
    // them, before March 1900 too.
    const std::string gn = Judge("gnumeric", "DATOER.XLS");
    const std::string values = Judge("gnumeric-values", "DATOER.XLS");
    if (!gn.empty()) {
        for (size_t i = 0; i < std::size(cases); ++i)
            EXPECT_TRUE(Contains(gn, "format A" + std::to_string(i + 1) + " " + cases[i].format)) << i << "\n" << gn;
        EXPECT_TRUE(Contains(values, "value A1 1993/12/31 18:00:00")) << values;
        EXPECT_TRUE(Contains(values, "value B1 1900/01/31")) << values;
        EXPECT_TRUE(Contains(values, "value B2 2040/06/15")) << values;
    }

    // Reopened, every cell has its number and its format again.
    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    OpenTyped("datoer.xls");
    main.AdvanceTime(200);
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_EQ(Current(), typed);
    const int back = FileFirstSheet(FileCurrent());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const AttrWord word = CellAttrWordGet(AddrMake(0, static_cast<uint32_t>(i), static_cast<uint32_t>(back)));
        EXPECT_EQ(word & 0x7F, cases[i].code) << i;
    }
    if (lo.empty() || gn.empty()) GTEST_SKIP() << "LibreOffice or Gnumeric is not installed: the peers did not judge";
}

// A range extracted to the other vendor's worksheet goes through the
// translator: Fil > Lagre som with its type and Bare merket område writes
// the block alone, counted from its first cell, its formulas in the
// other program's tokens; the macro's extract with values only writes
// the formulas' values. The open file keeps its name and its changes.
TEST_F(Saved, ARangeExtractedAsAWorksheetHoldsTheRangeAlone) {
    TypeRows({{"'Utenfor"},
              {"", "'Kaffe", "49.5", "+C2*2"},
              {"", "'Te", "20", "+C3*2"},
              {"", "", "", "@SUM(D2..D3)"}});
    GoTo("A8");
    Entry("'{FIL-TREKK-UT \"D:\\VERDI.XLS\";;;;B2..D4;\"VERDIER\"}");
    NameRange("UT", "A8");
    GoTo("A1");
    ASSERT_TRUE(Changed());
    SaveAsTyped("kaffe", "xls", "b2..d4");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    ASSERT_TRUE(std::filesystem::exists(root / "KAFFE.XLS")) << Listing();
    EXPECT_EQ(Title(), "Uten navn") << "the open file keeps its name";
    EXPECT_TRUE(Changed()) << "and its changes";
    // The values alone, by the macro from Verktøy > Makro > Utfør.
    PickNested('E', 'M', 'U');
    ASSERT_NE(Page(), 0);
    Type("ut");
    Press(VK_RETURN);
    Settle();
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_TRUE(Changed());

    using M = std::map<std::string, std::string>;
    const M formulas{{"0:0:0", "L'Kaffe"}, {"0:1:0", "N49.5"}, {"0:2:0", "F+B1*2=99"},
                     {"0:0:1", "L'Te"},    {"0:1:1", "N20"},   {"0:2:1", "F+B2*2=40"},
                     {"0:2:2", "F@SUM(C1..C2)=139"}};
    M values = formulas;
    values["0:2:0"] = "N99";
    values["0:2:1"] = "N40";
    values["0:2:2"] = "N139";
    for (const auto& [file, expected, hasFormulas] :
         {std::tuple{"KAFFE.XLS", formulas, true}, std::tuple{"VERDI.XLS", values, false}}) {
        SCOPED_TRACE(file);
        const std::string r = Records(file, "--check");
        EXPECT_TRUE(Contains(r, "check ok")) << r;
        EXPECT_TRUE(Contains(r, "DIMENSIONS 0 3 0 3 0")) << r;
        EXPECT_TRUE(Contains(r, "LABEL 0 0 15 'Kaffe'")) << r;
        EXPECT_EQ(LinesOf(r, "FORMULA").size(), hasFormulas ? 3u : 0u) << r;
        EXPECT_EQ(LinesOf(r, "NUMBER").size(), hasFormulas ? 2u : 5u) << r;
        EXPECT_EQ(r.find("Utenfor"), std::string::npos) << r;
        // LibreOffice computes the formulas it reads; Gnumeric shows them.
        const std::string lo = Judge("libreoffice", file);
        if (!lo.empty()) {
            for (const char* line : {"cell A1 Kaffe", "cell B1 49.5", "cell C1 99", "cell C2 40", "cell C3 139"})
                EXPECT_TRUE(Contains(lo, line)) << line << "\n" << lo;
        }
        const std::string gn = Judge("gnumeric", file);
        if (!gn.empty()) {
            EXPECT_EQ(Contains(gn, "cell C3 =sum(C1:C2)"), hasFormulas) << gn;
            EXPECT_EQ(Contains(gn, "cell C1 =B1*2"), hasFormulas) << gn;
            EXPECT_TRUE(Contains(gn, "cell C3 139")|| hasFormulas) << gn;
        }
    }
    // A range over two sheets does not go into one worksheet: the user
    // hears so, and no file is left.
    InsertSheetsAfter(1);
    GoTo("A:A1");
    SaveAsTyped("to", "xls", "a:b2..b:d4");
    EXPECT_NE(ErrorBoxText().find("flere ark"), std::string::npos) << ErrorBoxText();
    Press(VK_RETURN);
    ASSERT_EQ(Dialog(), 0);
    EXPECT_FALSE(std::filesystem::exists(root / "TO.XLS")) << Listing();
    for (const auto& entry : std::filesystem::directory_iterator(root))
        EXPECT_EQ(entry.path().extension().string().find("$"), std::string::npos) << entry.path();
    // As a workbook the range goes as a bundle of its two sheets.
    SaveAsTyped("to", "xlw", "a:b2..b:d4");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    const std::string bundle = Records("TO.XLW", "--check");
    EXPECT_TRUE(Contains(bundle, "check ok")) << bundle;
    EXPECT_EQ(LinesOf(bundle, "BOUNDSHEET").size(), 2u) << bundle;
    EXPECT_EQ(LinesOf(bundle, "DIMENSIONS"), (std::vector<std::string>{"DIMENSIONS 0 3 0 3 0", "DIMENSIONS 0 0 0 256 0"}))
        << bundle;

    // Reopened in the program: the block from A1, its formulas following
    // it, or their values.
    UserClearMessageBoxes();
    UserAnswerMessageBoxes({'N'});
    FileMenuPick('K');
    EXPECT_EQ(UserMessageBoxes().size(), 1u) << "the open file's changes are not saved by the extracts";
    OpenTyped("kaffe.xls");
    main.AdvanceTime(200);
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_EQ(Current(), formulas);
    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    OpenTyped("verdi.xls");
    main.AdvanceTime(200);
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_EQ(Current(), values);
}

// The number formats go as texts of the other program built from the
// country's settings: a body per kind and number of decimals, the symbol
// the program shows with a currency, negative numbers in parentheses where
// the country shows them so, red negatives and parentheses around every
// number. LibreOffice shows each cell as the program does.
TEST_F(Saved, NumberFormatsGoAsTextsThePeersShowAsTheProgramDoes) {
    struct Case {
        uint16_t word;
        const char* minus;         // the FORMAT text with negative numbers shown with a minus
        const char* parentheses;   // with them in parentheses
    };
    const Case cases[] = {
        {0x00, "0", "0"},
        {0x03, "0.000", "0.000"},
        {0x10, "0E+00", "0E+00"},
        {0x11, "0.0E+00", "0.0E+00"},
        {0x12, "0.00E+00", "0.00E+00"},
        {0x30, "0%", "0%"},
        {0x31, "0.0%", "0.0%"},
        {0x33, "0.000%", "0.000%"},
        {0x22, "\"$\"#,##0.00", "\"$\"#,##0.00_);(\"$\"#,##0.00)"},
        {0x40, "#,##0", "#,##0_);(#,##0)"},
        {0x141, "#,##0.0;[Red]-#,##0.0", "#,##0.0_);[Red](#,##0.0)"},
        {0x202, "(0.00);(-0.00)", "(0.00);(-0.00)"},
        {0x171, "General;[Red]-General", "General;[Red]-General"},
        {0x76, ";;", ";;"},
    };
    const int first = FileFirstSheet(FileCurrent());
    std::vector<std::vector<std::string>> rows;
    for (size_t i = 0; i < std::size(cases); ++i) rows.push_back({"-1234.5", "0.25"});
    TypeRows(rows);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const CellAddr a = AddrMake(0, static_cast<uint32_t>(i), static_cast<uint32_t>(first));
        const CellAddr b = AddrMake(1, static_cast<uint32_t>(i), static_cast<uint32_t>(first));
        ASSERT_EQ(RangeSetAttr(RangeMake(a, b), 0x37F, cases[i].word), 0);
    }
    GoTo("A1");
    struct Restore {
        uint8_t negative = IntlBlockCur.negative;
        ~Restore() { IntlBlockCur.negative = negative; }
    } restore;
    for (const bool parentheses : {false, true}) {
        SCOPED_TRACE(parentheses ? "in parentheses" : "with a minus");
        ASSERT_EQ(IntlNegativeStyleSet(parentheses ? 1 : 0), 0);
        const std::string name = parentheses ? "parentes" : "minus";
        SaveAsTyped(name, "xls");
        if (HWND ask = Dialog(); ask != 0 && Caption(ask) == "Fillagringsvalg") ClickControl(140);
        ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
        const std::string file = name == "minus" ? "MINUS.XLS" : "PARENTES.XLS";
        const std::string r = Records(file);
        const std::string lo = Judge("libreoffice-shown", file);
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(testing::Message() << "format word " << std::hex << cases[i].word);
            EXPECT_EQ(CellFormat(r, "NUMBER " + std::to_string(i) + " 0 "),
                      parentheses ? cases[i].parentheses : cases[i].minus);
            for (const char column : {'A', 'B'}) {
                const std::string cell = std::string(1, column) + std::to_string(i + 1);
                // A hidden cell shows nothing.
                CellText t;
                const std::string shown = CellTextGet(testsupport::CellAt(cell.c_str()), 20, 0, &t)
                                              ? std::string(t.text, static_cast<size_t>(t.length))
                                              : std::string();
                if (lo.empty()) continue;
                // LibreOffice keeps the room of a closing parenthesis.
                std::string peer;
                for (const std::string& line : LinesOf(lo, "cell " + cell + " ")) peer = line.substr(6 + cell.size());
                while (!peer.empty() && peer.back() == ' ') peer.pop_back();
                EXPECT_EQ(peer, shown) << cell;
            }
        }
    }
}

}  // namespace
