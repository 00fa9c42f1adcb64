// Current-family files made from the format's layouts alone, opened as a
// user opens them: every stored form of a number, labels with each prefix
// and letters of the file's own character set, formulas with every operand
// form, names, the column layout, several sheets, records the program does
// not know and records the file may leave out.
#include <gtest/gtest.h>

#include "files/stream/open.h"
#include "files/tests/fileqa_records.h"
#include "files/tests/workbook_fixture.h"
#include "model/names/rangenames.h"
#include "model/recalc/recalc.h"

namespace {

using fileqa::Data;
using wstest::At;

// The DOS set of the file (code byte 102): æ 0x91 and å 0x86, the same in
// every DOS page a country may choose. The program keeps them as two-byte
// characters.
constexpr uint8_t kDosSet = 102;
const std::string kFileBlaa = "Bl\x86";
const std::string kBlaa = "Bl\x01\x86";
const std::string kAe = "\x01\x91";

// Formula tokens of the file form.
Data Cell(uint8_t flags, int column, int row, int sheet = 0) { return Data().U8(1).U8(flags).Addr(column, row, sheet); }
Data Range(uint8_t flags, int c1, int r1, int s1, int c2, int r2, int s2) {
    return Data().U8(2).U8(flags).Addr(c1, r1, s1).Addr(c2, r2, s2);
}
Data Packed(uint16_t w) { return Data().U8(5).U16(w); }
Data Str(const std::string& s) { return Data().U8(6).Text(s); }

// A formula record: the cell, the value it had when saved, the code.
Data Formula(int column, int row, int sheet, long double value, const std::vector<Data>& tokens) {
    Data d;
    d.Addr(column, row, sheet).Real10(value);
    for (const Data& t : tokens) d.Bytes(t.b);
    return d.U8(3);
}
// A formula whose value is text: its value bytes hold the text tag.
Data TextFormula(int column, int row, int sheet, const std::vector<Data>& tokens) {
    Data d;
    d.Addr(column, row, sheet).Bytes({0, 0, 0, 0, 0, 0, 0, 224, 0xFF, 0xFF});
    for (const Data& t : tokens) d.Bytes(t.b);
    return d.U8(3);
}
Data Label(int column, int row, int sheet, const std::string& prefixed) {
    return Data().Addr(column, row, sheet).Text(prefixed);
}
Data PackedCell(int column, int row, int sheet, uint16_t w) { return Data().Addr(column, row, sheet).U16(w); }
Data RealCell(int column, int row, int sheet, long double v) { return Data().Addr(column, row, sheet).Real10(v); }

// Three sheets of 8 columns by 20 rows in the DOS set: numbers in every
// form, labels, formulas, two names, the first sheet's column layout.
std::vector<uint8_t> Book() {
    fileqa::File f;
    f.Rec(0, fileqa::CurrentBof(0x1000, 8, 20, 3, kDosSet));
    f.Rec(3, Data().U16(1).U16(0).U16(1));
    // Column layout of sheet 0: default width 12, column B 20 wide, C hidden.
    f.Rec(6, Data().U8(0).U8(0).U16(0).U8(12));
    f.Rec(7, Data().U8(0).U8(0).U16(0).U8(1).U8(20));
    f.Rec(8, Data().U8(0).U8(0).U16(0).U8(2));
    // A name over A1..A4 with a memo, and one declared but undefined.
    f.Rec(9, Data().U16(0).Field("TOTAL", 16).Addr(0, 0, 0).Addr(0, 3, 0).Text("sum"));
    f.Rec(9, Data().U16(1).Field("LATER", 16).Zeros(8));
    // Records the program does not know are passed over.
    f.Rec(35, Data().U16(7));
    f.Rec(99, Data().Zeros(40));
    f.Rec(150, Data());

    f.Rec(24, PackedCell(0, 0, 0, 0x0002));   // 1
    f.Rec(24, PackedCell(0, 1, 0, 0x200F));   // 8, scaled by 1/64
    f.Rec(24, PackedCell(0, 2, 0, 0x040D));   // 4, scaled by 1/16
    f.Rec(24, PackedCell(0, 3, 0, 0xFFFE));   // -1
    f.Rec(24, PackedCell(0, 4, 0, 0x0015));   // 0.05, scaled by 1/20
    f.Rec(23, RealCell(0, 5, 0, 3.25L));
    f.Rec(23, RealCell(0, 6, 0, -1234567.875L));
    f.Rec(20, Data().Addr(0, 7, 0));
    f.Rec(21, Data().Addr(0, 8, 0));
    f.Rec(22, Label(1, 0, 0, "'" + kFileBlaa));
    f.Rec(22, Label(1, 1, 0, "\"right"));
    f.Rec(22, Label(1, 2, 0, "^mid"));
    f.Rec(22, Label(1, 3, 0, "\\-"));

    const uint8_t rel = 7;          // column, row and sheet relative
    const uint8_t rangeRel = 0xBF;  // both corners relative, in order
    f.Rec(25, Formula(3, 0, 0, 2, {Cell(rel, 0, 0), Packed(4), Data().U8(17)}));
    f.Rec(25, Formula(3, 1, 0, 12, {Range(rangeRel, 0, 0, 0, 0, 3, 0), Data().U8(80).U8(1)}));
    f.Rec(25, Formula(3, 2, 0, 13.25L, {Cell(0, 0, 5, 0), Cell(0, 0, 0, 1), Data().U8(15)}));
    f.Rec(25, TextFormula(3, 3, 0, {Cell(rel, 0, 0), Packed(0x000D), Data().U8(25), Str("ja"), Str("nei"),
                                    Data().U8(59)}));
    f.Rec(26, Data().Addr(3, 3, 0).Text("ja"));
    f.Rec(25, Formula(3, 4, 0, -9, {Cell(rel, 0, 0), Cell(rel, 0, 1), Data().U8(15), Data().U8(4),
                                    Data().U8(14)}));
    f.Rec(25, TextFormula(3, 5, 0, {Packed(2), Str("x"), Str("\x91"), Data().U8(48).U8(3)}));
    f.Rec(26, Data().Addr(3, 5, 0).Text("\x91"));
    f.Rec(25, TextFormula(3, 6, 0, {Str("Bl"), Str("\x86"), Data().U8(30)}));
    f.Rec(26, Data().Addr(3, 6, 0).Text(kFileBlaa));
    f.Rec(25, Formula(3, 7, 0, 3.14159265358979323846L, {Data().U8(38)}));
    f.Rec(25, Formula(3, 8, 0, 1.1L, {Data().U8(0).Real10(0.1L), Cell(rel, 0, 0), Data().U8(15)}));
    f.Rec(25, Formula(3, 9, 0, 12, {Data().U8(7).Text("TOTAL"), Data().U8(80).U8(1)}));
    f.Rec(25, Formula(3, 10, 0, 15, {Range(0x80, 0, 0, 1, 0, 0, 2), Data().U8(80).U8(1)}));

    f.Rec(23, RealCell(0, 0, 1, 10));
    f.Rec(25, Formula(1, 0, 1, 11, {Cell(0, 0, 0, 0), Cell(rel, 0, 0, 1), Data().U8(15)}));
    f.Rec(24, PackedCell(0, 0, 2, 0x000A));   // 5
    f.Rec(1);
    return f.bytes;
}

class CurrentFamilyFiles : public wstest::WorkbookTest {};

TEST_F(CurrentFamilyFiles, EveryStoredFormOpensWithItsValue) {
    Write("MADE.CW3", Book());
    FileId n = -1;
    ASSERT_EQ(DocOpenFile("D:\\MADE.CW3", nullptr, &n), 0);
    auto cells = wstest::Cells(n, 15);
    struct Case {
        const char* at;
        std::string shown;
    };
    const Case stored[] = {
        {"0:0:0", "N1"},
        {"0:0:1", "N8"},
        {"0:0:2", "N4"},
        {"0:0:3", "N-1"},
        {"0:0:4", "N0.05"},
        {"0:0:5", "N3.25"},
        {"0:0:6", "N-1234567.875"},
        {"0:0:7", "ERR"},
        {"0:0:8", "NA"},
        {"0:1:0", "L'" + kBlaa},
        {"0:1:1", "L\"right"},
        {"0:1:2", "L^mid"},
        {"0:1:3", "L\\-"},
        {"1:0:0", "N10"},
        {"2:0:0", "N5"},
    };
    for (const Case& c : stored) EXPECT_EQ(cells[c.at], c.shown) << c.at;

    // The formulas, as the program shows them and with their saved values;
    // then recalculated from the cells they read, the same values.
    const Case formulas[] = {
        {"0:3:0", "F+A1*2=2"},
        {"0:3:1", "F@SUM(TOTAL)=12"},  // a range a name covers shows as the name
        {"0:3:2", "F+$A$6+$B:$A$1=13.25"},
        {"0:3:3", "F@IF(A1>0,\"ja\",\"nei\")='ja"},
        {"0:3:4", "F-(A1+A2)=-9"},
        {"0:3:5", "F@CHOOSE(1,\"x\",\"" + kAe + "\")='" + kAe},
        {"0:3:6", "F+\"Bl\"&\"\x01\x86\"='" + kBlaa},
        {"0:3:7", "F@PI=3.14159265358979"},
        {"0:3:8", "F0.1+A1=1.1"},
        {"0:3:9", "F@SUM(TOTAL)=12"},
        {"0:3:10", "F@SUM($B:$A$1..$C:$A$1)=15"},
        {"1:1:0", "F+$A:$A$1+A1=11"},
    };
    for (const Case& c : formulas) EXPECT_EQ(cells[c.at], c.shown) << c.at;
    RecalcIfNeeded(true);
    cells = wstest::Cells(n, 15);
    for (const Case& c : formulas) EXPECT_EQ(cells[c.at], c.shown) << c.at << " after recalculation";

    auto names = wstest::Names(n);
    EXPECT_EQ(names["TOTAL"], "0:0:0..0:0:3 / sum");
    EXPECT_EQ(names["LATER"], "undefined");
    auto sheets = wstest::Sheets(n);
    ASSERT_EQ(sheets.size(), 3u);
    EXPECT_NE(sheets[0].find("width 12 1:20"), std::string::npos) << sheets[0];
    EXPECT_NE(sheets[0].find(" 2h"), std::string::npos) << sheets[0];
}

// The least a file may be: its first record, a cell and the end record. The
// sheet takes the program's defaults for everything the file leaves out.
TEST_F(CurrentFamilyFiles, AFileWithoutItsOptionalRecordsOpensWithTheDefaults) {
    fileqa::File f;
    f.Rec(0, fileqa::CurrentBof(0x1000, 1, 1, 1, kDosSet, 0));
    f.Rec(24, PackedCell(0, 0, 0, 0x0006));
    f.Rec(1);
    Write("LEAST.CW3", f.bytes);
    std::string fresh = wstest::Sheets(OnlyFile()).at(0);
    FileId n = -1;
    ASSERT_EQ(DocOpenFile("D:\\LEAST.CW3", nullptr, &n), 0);
    EXPECT_EQ(wstest::Cells(n), (std::map<std::string, std::string>{{"0:0:0", "N3"}}));
    EXPECT_TRUE(wstest::Names(n).empty());
    auto sheets = wstest::Sheets(n);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].substr(sheets[0].find(" width")), fresh.substr(fresh.find(" width")))
        << "the column layout of a new sheet";
}

// What the value field of a formula with a text result holds is the writer's
// affair: whatever the bytes, the text comes from the record that follows.
TEST_F(CurrentFamilyFiles, ATextResultComesFromItsRecordWhateverTheValueBytes) {
    const struct {
        const char* what;
        std::vector<uint8_t> value;
    } cases[] = {
        {"the text tag", {0, 0, 0, 0, 0, 0, 0, 224, 0xFF, 0xFF}},
        {"an address of the writer's memory", {0x10, 0x00, 0x37, 0x1F, 0x05, 0, 0, 0, 0, 0}},
        {"zeros", std::vector<uint8_t>(10, 0)},
        {"all ones", std::vector<uint8_t>(10, 0xFF)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(WorksheetEraseAll(), 0);
        fileqa::File f;
        f.Rec(0, fileqa::CurrentBof(0x1000, 1, 1, 1, kDosSet));
        f.Rec(25, Data().Addr(0, 0, 0).Bytes(c.value).Bytes({6, 'a', 0, 6, 'b', 0, 30, 3}));
        f.Rec(26, Data().Addr(0, 0, 0).Text("ab"));
        f.Rec(1);
        Write("TEXT.CW3", f.bytes);
        FileId n = -1;
        ASSERT_EQ(DocOpenFile("D:\\TEXT.CW3", nullptr, &n), 0);
        EXPECT_EQ(wstest::CellText(At(0, 0, FileFirstSheet(n))), "F+\"a\"&\"b\"='ab");
    }
}

// A formula of an opened file reads only the file's own sheets: a reference
// past them becomes an error reference, never one to a sheet of another file.
TEST_F(CurrentFamilyFiles, AFormulaReferencePastTheFilesSheetsBecomesAnError) {
    const struct {
        const char* what;
        std::vector<uint8_t> code;
        const char* shown;
    } cases[] = {
        {"a cell on a sheet past the file's", Data().U8(1).U8(0).Addr(0, 0, 3).U8(3).b, "F+ERR=ERR"},
        {"a range ending on a sheet past the file's", Data().U8(2).U8(0x80).Addr(0, 0, 0).Addr(0, 0, 2).U8(3).b,
         "F+ERR=ERR"},
        {"a cell of the file's own sheet beside one past them",
         Data().U8(1).U8(0).Addr(0, 0, 0).U8(1).U8(0).Addr(0, 0, 3).U8(15).U8(3).b, "F+$A$1+ERR=ERR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(WorksheetEraseAll(), 0);
        // Another file's sheets follow the file's own.
        wstest::Enter(At(0, 0), "5");
        ASSERT_EQ(FileSheetsInsert(OnlyFile(), 3), 0);
        fileqa::File f;
        f.Rec(0, fileqa::CurrentBof(0x1000, 2, 2, 2, kDosSet));
        f.Rec(25, Data().Addr(1, 1, 0).Real10(7).Bytes(c.code));
        f.Rec(1);
        Write("FAR.CW3", f.bytes);
        FileId n = -1;
        ASSERT_EQ(DocOpenFile("D:\\FAR.CW3", nullptr, &n), 0);
        RecalcIfNeeded(true);
        EXPECT_EQ(wstest::CellText(At(1, 1, FileFirstSheet(n))), c.shown);
    }
}

// A row is 13 bits: a reference with a row word past 8191 is a damaged
// record, not a row folded onto another one. The file gives one message and
// leaves nothing behind.
TEST_F(CurrentFamilyFiles, AFormulaReferencePastTheLastRowIsADamagedFile) {
    const struct {
        const char* what;
        std::vector<uint8_t> code;
    } cases[] = {
        {"a cell past the last row", Data().U8(1).U8(0).Addr(0, 8192, 0).U8(3).b},
        {"a range ending past the last row", Data().U8(2).U8(0).Addr(0, 0, 0).Addr(0, 0xA000, 0).U8(3).b},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(WorksheetEraseAll(), 0);
        fileqa::File f;
        f.Rec(0, fileqa::CurrentBof(0x1000, 2, 2, 1, kDosSet));
        f.Rec(23, Data().Addr(0, 0, 0).Real10(5));
        f.Rec(25, Data().Addr(1, 1, 0).Real10(7).Bytes(c.code));
        f.Rec(1);
        Write("ROWS.CW3", f.bytes);
        FileId n = -1;
        EXPECT_EQ(DocOpenFile("D:\\ROWS.CW3", nullptr, &n), kErrLinkNotWorksheet);
        EXPECT_EQ(FileCount(), 1) << "nothing half-loaded";
        EXPECT_TRUE(wstest::Cells(OnlyFile()).empty());
    }
}

// A range extract keeps the references that leave its sheets; opened, they
// are error references.
TEST_F(CurrentFamilyFiles, AnExtractWhoseFormulaReadsAnotherSheetOpensWithAnError) {
    ASSERT_EQ(FileSheetsInsert(OnlyFile(), 1), 0);
    wstest::Enter(At(0, 0, 0), "5");
    wstest::Enter(At(0, 0, 1), "+A:A1*2");
    RecalcIfNeeded(true);
    ASSERT_EQ(DocExtractRange(At(0, 0, 1), At(0, 0, 1), "D:\\PART.CW3", {}), 0);
    ASSERT_EQ(WorksheetEraseAll(), 0);
    FileId n = -1;
    ASSERT_EQ(DocOpenFile("D:\\PART.CW3", nullptr, &n), 0);
    RecalcIfNeeded(true);
    EXPECT_EQ(wstest::CellText(At(0, 0, FileFirstSheet(n))), "F+ERR*2=ERR");
}

// A 10-byte number whose bits are no number (an infinity, a NaN) opens as
// ERR, in a number record and as a formula's saved value alike.
TEST_F(CurrentFamilyFiles, ANumberRecordThatIsNoNumberOpensAsErr) {
    const struct {
        const char* what;
        std::vector<uint8_t> bits;
    } cases[] = {
        {"plus infinity", {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F}},
        {"minus infinity", {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xFF}},
        {"a NaN", {1, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x7F}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(WorksheetEraseAll(), 0);
        fileqa::File f;
        f.Rec(0, fileqa::CurrentBof(0x1000, 2, 1, 1, kDosSet));
        f.Rec(23, Data().Addr(0, 0, 0).Bytes(c.bits));
        // A formula whose saved value has the same bits.
        f.Rec(25, Data().Addr(1, 0, 0).Bytes(c.bits).Bytes(Cell(7, 0, 0).b).Bytes(Packed(2).b).U8(15).U8(3));
        f.Rec(1);
        Write("NAN.CW3", f.bytes);
        FileId n = -1;
        ASSERT_EQ(DocOpenFile("D:\\NAN.CW3", nullptr, &n), 0);
        EXPECT_EQ(wstest::CellText(At(0, 0, FileFirstSheet(n))), "ERR");
        // Bits of the tagged form (sign and exponent all ones) with a tag
        // that is no value leave the formula to be computed.
        if (c.bits[9] != 0xFF) {
            EXPECT_EQ(wstest::CellText(At(1, 0, FileFirstSheet(n))), "F+A1+1=ERR");
        }
        RecalcIfNeeded(true);
        EXPECT_EQ(wstest::CellText(At(1, 0, FileFirstSheet(n))), "F+A1+1=ERR");
    }
}

// A workbook of all 256 sheets opens where the fresh untitled file stands
// (it gives way, and its sheet with it); beside a file that is kept it
// cannot, and says so.
TEST_F(CurrentFamilyFiles, AWorkbookOfEverySheetTakesThePlaceOfTheFreshFile) {
    fileqa::File f;
    f.Rec(0, fileqa::CurrentBof(0x1000, 1, 1, 256, kDosSet));
    f.Rec(24, PackedCell(0, 0, 0, 0x0002));
    f.Rec(24, PackedCell(0, 0, 255, 0x0004));
    f.Rec(1);
    Write("ALL.CW3", f.bytes);
    FileId n = -1;
    ASSERT_EQ(DocOpenFile("D:\\ALL.CW3", nullptr, &n), 0);
    EXPECT_EQ(FileCount(), 1);
    EXPECT_EQ(FileSheetSpan(n), 256);
    EXPECT_EQ(wstest::CellText(At(0, 0, FileFirstSheet(n) + 255)), "N2");

    ASSERT_EQ(WorksheetEraseAll(), 0);
    Enter(At(0, 0), "7");
    EXPECT_EQ(DocOpenFile("D:\\ALL.CW3", nullptr, &n), kErrTooManySheets);
    EXPECT_EQ(FileCount(), 1);
    EXPECT_EQ(wstest::CellText(At(0, 0)), "N7");
}

// A writer may put its names after the cells: a formula that reads a name
// the file defines only further on reads it all the same.
TEST_F(CurrentFamilyFiles, AFormulaMayReadANameTheFileDefinesLater) {
    fileqa::File f;
    f.Rec(0, fileqa::CurrentBof(0x1000, 2, 3, 1, kDosSet));
    f.Rec(24, PackedCell(0, 0, 0, 0x0004));   // 2
    f.Rec(24, PackedCell(0, 1, 0, 0x0006));   // 3
    f.Rec(25, Formula(1, 0, 0, 5, {Data().U8(8).Text("PAR"), Data().U8(80).U8(1)}));
    f.Rec(25, Formula(1, 1, 0, 2, {Data().U8(8).Text("FORSTE"), Packed(0x0002), Data().U8(17)}));
    f.Rec(9, Data().U16(0).Field("PAR", 16).Addr(0, 0, 0).Addr(0, 1, 0));
    f.Rec(9, Data().U16(0).Field("FORSTE", 16).Addr(0, 0, 0).Addr(0, 0, 0));
    f.Rec(1);
    Write("LATE.CW3", f.bytes);
    FileId n = -1;
    ASSERT_EQ(DocOpenFile("D:\\LATE.CW3", nullptr, &n), 0);
    RecalcIfNeeded(true);
    const int first = FileFirstSheet(n);
    EXPECT_EQ(wstest::CellText(At(1, 0, first)), "F@SUM(PAR)=5");
    EXPECT_EQ(wstest::CellText(At(1, 1, first)), "F+FORSTE*1=2");
    // A new value inside the named range reaches the formula.
    Enter(At(0, 0, first), "10");
    RecalcIfNeeded(true);
    EXPECT_EQ(wstest::CellText(At(1, 0, first)), "F@SUM(PAR)=13");
}

// The password record right behind the first record holds the check word
// in its data bytes 7 and 13: a record too short for them is damaged, not
// a file to ask a password for.
TEST(CurrentFamilyIdentity, APasswordRecordTooShortForItsCheckWordIsDamaged) {
    const struct {
        uint16_t length;
        ErrCode result;
    } cases[] = {{1, kErrLinkNotWorksheet}, {13, kErrLinkNotWorksheet}, {14, kErrNeedsPassword},
                 {16, kErrNeedsPassword}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        fileqa::File f;
        f.Rec(0, fileqa::CurrentBof(0x1000, 1, 1, 1, kDosSet));
        f.Rec(2, Data().Zeros(c.length));
        f.Rec(1);
        WsIdentity id;
        EXPECT_EQ(WsImageIdentify(f.bytes.data(), static_cast<uint32_t>(f.bytes.size()), kWsKindWorksheet, &id),
                  c.result);
    }
}

}  // namespace
