// Files of the older family made from its record layouts alone: its own
// record numbers, integers and doubles, labels in the DOS set, formulas in
// the family's code with relative offsets written either way, names, column
// widths; opened as a user opens them, then written back by the program
// with the bytes the family gives each cell.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <set>

#include "files/tests/fileqa_records.h"
#include "files/tests/workbook_fixture.h"
#include "model/names/rangenames.h"
#include "model/recalc/recalc.h"

namespace {

using fileqa::Data;
using wstest::At;

constexpr uint8_t kPlain = 0xFF;   // the format byte of a cell left at the sheet's format
// The saved value of a formula whose result is text: exponent bits all set,
// sign clear.
const double kTextValue = std::bit_cast<double>(uint64_t{0x7FF8000000000000});

Data Head(uint8_t format, int column, int row) { return Data().U8(format).U16(static_cast<uint16_t>(column)).U16(static_cast<uint16_t>(row)); }
// A reference operand: column word, row word.
Data Ref(uint16_t column, uint16_t row) { return Data().U8(1).U16(column).U16(row); }
Data Range(uint16_t c1, uint16_t r1, uint16_t c2, uint16_t r2) { return Data().U8(2).U16(c1).U16(r1).U16(c2).U16(r2); }
Data Op(uint8_t op) { return Data().U8(op); }

Data Formula(uint8_t format, int column, int row, double value, const std::vector<Data>& tokens) {
    Data code;
    for (const Data& t : tokens) code.Bytes(t.b);
    code.U8(3);
    Data d = Head(format, column, row);
    d.Double(value).U16(static_cast<uint16_t>(code.b.size())).Bytes(code.b);
    return d;
}

std::vector<uint8_t> OlderBook(uint16_t version) {
    fileqa::File f;
    f.Rec(0, Data().U16(version));
    f.Rec(6, Data().U16(0).U16(0).U16(2).U16(6));    // active range A1..C7
    f.Rec(2, Data().U8(1));                          // automatic recalculation
    f.Rec(8, Data().U16(1).U8(20));                  // column B 20 wide
    f.Rec(11, Data().Field("FIRST", 16).U16(0).U16(0).U16(0).U16(2));
    f.Rec(71, Data().Field("FLAG", 16).U16(1).U16(0).U16(1).U16(1).U8(1));
    f.Rec(57, Data().Zeros(6));                      // a record the program does not know
    f.Rec(13, Head(kPlain, 0, 0).U16(5));
    f.Rec(14, Head(0x02, 0, 1).Double(0.1));        // fixed, 2 decimals
    f.Rec(14, Head(kPlain, 0, 2).Double(-2.5));
    f.Rec(14, Head(kPlain, 0, 3).Double(1e15));
    f.Rec(15, Head(kPlain, 0, 4).Text("'Bl\x86"));
    f.Rec(15, Head(kPlain, 0, 5).Text("\"r"));
    f.Rec(15, Head(kPlain, 0, 6).Text("^c"));
    f.Rec(12, Head(0x12, 1, 0));                     // a blank cell with a currency format
    f.Rec(13, Head(kPlain, 1, 1).U16(0xFFF9));       // -7

    // C1: +A1*2, the column offset -2 written sign-extended.
    f.Rec(16, Formula(kPlain, 2, 0, 10, {Ref(0xFFFE, 0x8000), Data().U8(5).U16(2), Op(11)}));
    // C2: @SUM(A1..A3), offsets in 8 and 13 bits.
    f.Rec(16, Formula(kPlain, 2, 1, 2.6, {Range(0x80FE, 0x9FFF, 0x80FE, 0x8001), Op(80).U8(1)}));
    // C3: +$A$4/1000.
    f.Rec(16, Formula(kPlain, 2, 2, 1e12, {Ref(0, 3), Data().U8(0).Double(1000), Op(12)}));
    // C4: @IF(A1>4,"ja","nei"), whose string result follows.
    f.Rec(16, Formula(kPlain, 2, 3, kTextValue, {Ref(0x80FE, 0xFFFD), Data().U8(5).U16(4), Op(19), Data().U8(6).Text("ja"),
                                        Data().U8(6).Text("nei"), Op(59)}));
    f.Rec(51, Head(kPlain, 2, 3).Text("ja"));
    // C5: -(A1+A2).
    f.Rec(16, Formula(kPlain, 2, 4, -5.1, {Ref(0x80FE, 0x9FFC), Ref(0x80FE, 0x9FFD), Op(9), Op(4), Op(8)}));
    // C6: +"Bl"&"å".
    f.Rec(16, Formula(kPlain, 2, 5, kTextValue, {Data().U8(6).Text("Bl"), Data().U8(6).Text("\x86"), Op(24)}));
    f.Rec(51, Head(kPlain, 2, 5).Text("Bl\x86"));
    f.Rec(1);
    return f.bytes;
}

class OlderFamilyFiles : public wstest::WorkbookTest {};

TEST_F(OlderFamilyFiles, EveryVersionOpensWithItsValuesFormulasAndNames) {
    const std::string blaa = "Bl\x01\x86";
    struct Case {
        const char* at;
        std::string shown;
    };
    const Case expected[] = {
        {"0:0:0", "N5"},
        {"0:0:1", "N0.1"},
        {"0:0:2", "N-2.5"},   // negative numbers stay numbers
        {"0:0:3", "N1e+15"},
        {"0:0:4", "L'" + blaa},
        {"0:0:5", "L\"r"},
        {"0:0:6", "L^c"},
        {"0:1:1", "N-7"},
        {"0:2:0", "F+A1*2=10"},
        {"0:2:1", "F@SUM(FIRST)=2.6"},
        {"0:2:2", "F+$A$4/1000=1000000000000"},
        {"0:2:3", "F@IF(A1>4,\"ja\",\"nei\")='ja"},
        {"0:2:4", "F-(A1+A2)=-5.1"},
        {"0:2:5", "F+\"Bl\"&\"\x01\x86\"='" + blaa},
    };
    for (uint16_t version : {0x404, 0x405, 0x406}) {
        SCOPED_TRACE(version);
        ASSERT_EQ(WorksheetEraseAll(), 0);
        Write("OLD.CW1", OlderBook(version));
        FileId n = -1;
        ASSERT_EQ(DocOpenFile("D:\\OLD.CW1", nullptr, &n), 0);
        for (int pass = 0; pass < 2; ++pass) {
            auto cells = wstest::Cells(n, 15);
            for (const Case& c : expected) EXPECT_EQ(cells[c.at], c.shown) << c.at << (pass ? " recalculated" : "");
            RecalcIfNeeded(true);
        }
        auto names = wstest::Names(n);
        EXPECT_EQ(names["FIRST"], "0:0:0..0:0:2");
        EXPECT_EQ(names["FLAG"], "0:1:0..0:1:1");
        auto sheets = wstest::Sheets(n);
        ASSERT_EQ(sheets.size(), 1u);
        EXPECT_NE(sheets[0].find(" 1:20"), std::string::npos) << sheets[0];
    }
}

// A relative row offset counts around the sheet of the file's version: 2,048
// rows in 0x404 files, 8,192 in the later ones.
TEST_F(OlderFamilyFiles, ARelativeRowWrapsAroundTheSheetOfItsVersion) {
    const struct {
        uint16_t version;
        const char* shown;
    } cases[] = {{0x404, "F+A2048=0"}, {0x406, "F+A8192=0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        ASSERT_EQ(WorksheetEraseAll(), 0);
        fileqa::File f;
        f.Rec(0, Data().U16(c.version));
        f.Rec(16, Formula(kPlain, 1, 0, 0, {Ref(0x80FF, 0xFFFF)}));
        f.Rec(1);
        Write("WRAP.CW1", f.bytes);
        FileId n = -1;
        ASSERT_EQ(DocOpenFile("D:\\WRAP.CW1", nullptr, &n), 0);
        EXPECT_EQ(wstest::CellText(At(1, 0, FileFirstSheet(n))), c.shown);
    }
}

// A string result is read behind its cell head; one that earlier builds of
// the program wrote without the head still gives its text.
TEST_F(OlderFamilyFiles, AStringResultIsReadBehindItsCellHead) {
    const struct {
        const char* what;
        Data result;
    } cases[] = {{"with the head", Head(kPlain, 0, 0).Text("abc")},
                 {"text alone", Data().Text("abc")},
                 {"two letters alone", Data().Text("ab")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(WorksheetEraseAll(), 0);
        fileqa::File f;
        f.Rec(0, Data().U16(0x406));
        f.Rec(16, Formula(kPlain, 0, 0, 0, {Data().U8(6).Text("abc")}));
        f.Rec(51, c.result);
        f.Rec(1);
        Write("TEXT.CW1", f.bytes);
        FileId n = -1;
        ASSERT_EQ(DocOpenFile("D:\\TEXT.CW1", nullptr, &n), 0);
        std::string shown = wstest::CellText(At(0, 0, FileFirstSheet(n)));
        EXPECT_EQ(shown.substr(shown.find('=')), c.result.b.size() == 3 ? "='ab" : "='abc");
    }
}

// Written back in the family, every cell keeps its record type, format byte
// and value bytes, and formulas their code.
TEST_F(OlderFamilyFiles, WrittenBackEachCellHasTheBytesItCameWith) {
    Write("OLD.CW1", OlderBook(0x406));
    FileId n = -1;
    ASSERT_EQ(DocOpenFile("D:\\OLD.CW1", nullptr, &n), 0);
    ASSERT_EQ(DocSaveFile(n, "D:\\BACK.CW1", {}), 0);
    auto in = fileqa::Split(OlderBook(0x406));
    auto out = fileqa::Split(Bytes("BACK.CW1"));
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front().type, 0);
    EXPECT_EQ(out.front().data, (std::vector<uint8_t>{0x06, 0x04}));
    EXPECT_EQ(out.back().type, 1);
    // Cells by their address; the value of a formula may be recomputed.
    auto cellsOf = [](const std::vector<fileqa::Record>& recs) {
        std::map<std::pair<int, int>, fileqa::Record> m;
        for (const auto& r : recs) {
            if (r.type >= 12 && r.type <= 16 && r.data.size() >= 5) {
                m[{r.data[1] | r.data[2] << 8, r.data[3] | r.data[4] << 8}] = r;
            }
        }
        return m;
    };
    auto want = cellsOf(in);
    auto got = cellsOf(out);
    for (const auto& [at, r] : want) {
        SCOPED_TRACE(std::to_string(at.first) + ":" + std::to_string(at.second));
        ASSERT_TRUE(got.count(at));
        const auto& w = got[at];
        EXPECT_EQ(w.type, r.type);
        ASSERT_FALSE(w.data.empty());
        EXPECT_EQ(w.data[0], r.data[0]) << "format byte";
        if (r.type == 16) {
            ASSERT_GE(w.data.size(), 15u);
            // Offsets written sign-extended come back in the family's 8-bit
            // column and 13-bit row form.
            std::vector<uint8_t> code(r.data.begin() + 15, r.data.end());
            if (at == std::make_pair(2, 0)) code[2] = 0x80;
            if (at == std::make_pair(2, 3)) code[4] = 0x9F;
            // A whole constant is written in the family's integer form.
            if (at == std::make_pair(2, 2)) code = {1, 0, 0, 3, 0, 5, 0xE8, 0x03, 12, 3};
            EXPECT_EQ(std::vector<uint8_t>(w.data.begin() + 15, w.data.end()), code);
        } else {
            EXPECT_EQ(w.data, r.data);
        }
    }
    // A string result follows its formula with the formula's cell head.
    std::vector<std::vector<uint8_t>> results, wanted;
    for (const auto& r : out)
        if (r.type == 51) results.push_back(r.data);
    for (const auto& r : in)
        if (r.type == 51) wanted.push_back(r.data);
    EXPECT_EQ(results, wanted);
    // The names, each in a name record of either type, and the column
    // width of window 1.
    auto of = [&out](uint16_t type) {
        std::vector<std::vector<uint8_t>> v;
        for (const auto& r : out)
            if (r.type == type) v.push_back(r.data);
        return v;
    };
    std::set<std::string> names;
    for (uint16_t type : {11, 71})
        for (const auto& d : of(type))
            if (d.size() >= 24) names.insert(std::string(reinterpret_cast<const char*>(d.data()), strnlen(reinterpret_cast<const char*>(d.data()), 16)));
    EXPECT_EQ(names, (std::set<std::string>{"FIRST", "FLAG"}));
    bool width = false;
    for (const auto& d : of(8)) width |= d.size() >= 3 && d[0] == 1 && d[1] == 0 && d[2] == 20;
    EXPECT_TRUE(width);
}

// Damaged files of the family: each is refused with its file error, nothing
// of it stays loaded, and the program goes on working.
TEST_F(OlderFamilyFiles, ADamagedFileIsRefusedWhole) {
    auto book = [](const std::vector<std::pair<uint16_t, Data>>& body, bool end = true) {
        fileqa::File f;
        f.Rec(0, Data().U16(0x406));
        f.Rec(11, Data().Field("GOOD", 16).U16(0).U16(0).U16(0).U16(0));
        f.Rec(8, Data().U16(1).U8(30));
        f.Rec(13, Head(kPlain, 0, 0).U16(7));      // a good cell first
        for (const auto& [type, d] : body) f.Rec(type, d);
        if (end) f.Rec(1);
        return f.bytes;
    };
    auto formula = [](std::vector<uint8_t> code, int declared = -1) {
        Data d = Head(kPlain, 1, 0);
        d.Double(0).U16(static_cast<uint16_t>(declared < 0 ? code.size() : static_cast<size_t>(declared))).Bytes(code);
        return d;
    };
    // 120 doubles added one to the next: 1,200 bytes in the file, more than
    // 1,100 once each constant takes its 10-byte form.
    std::vector<uint8_t> longCode;
    for (int i = 0; i < 120; ++i) {
        Data c;
        c.U8(0).Double(1.0 / 3 + i);   // no packed form
        longCode.insert(longCode.end(), c.b.begin(), c.b.end());
        if (i) longCode.push_back(9);
    }
    longCode.push_back(3);
    std::vector<uint8_t> truncated = book({{15, Head(kPlain, 0, 1).Text("'abc")}}, false);
    truncated.resize(truncated.size() - 3);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        ErrCode error;
    } cases[] = {
        {"a file cut inside a record", truncated, kErrContainerRead},
        {"no end record", book({}, false), kErrContainerRead},
        {"an integer cell cut short", book({{13, Head(kPlain, 0, 1).U8(1)}}), kErrLinkNotWorksheet},
        {"a number cell cut short", book({{14, Head(kPlain, 0, 1).U32(0)}}), kErrLinkNotWorksheet},
        {"a label without its end", book({{15, Head(kPlain, 0, 1).U8('\'').U8('a')}}), kErrLinkNotWorksheet},
        {"a cell past the last row", book({{13, Head(kPlain, 0, 8192).U16(1)}}), kErrLinkNotWorksheet},
        {"a cell past the last column", book({{13, Head(kPlain, 256, 0).U16(1)}}), kErrLinkNotWorksheet},
        {"a name cut short", book({{11, Data().Field("N", 16).U16(0)}}), kErrLinkNotWorksheet},
        {"a formula longer than its record", book({{16, formula({5, 1, 0, 3}, 40)}}), kErrLinkNotWorksheet},
        {"a formula without its end", book({{16, formula({5, 1, 0})}}), kErrLinkNotWorksheet},
        {"a formula with an opcode past the family's functions", book({{16, formula({5, 1, 0, 130, 3})}}), kErrLinkNotWorksheet},
        {"a formula with an opcode past the add-ins", book({{16, formula({5, 1, 0, 255, 3})}}), kErrLinkNotWorksheet},
        {"a formula calling an add-in never declared", book({{16, formula({5, 1, 0, 160, 1, 3})}}), kErrLinkNotWorksheet},
        {"a formula whose text has no end", book({{16, formula({6, 'a', 'b'})}}), kErrLinkNotWorksheet},
        {"a formula over 1,100 bytes in the program's form", book({{16, formula(longCode)}}), kErrLinkNotWorksheet},
        {"a reference past the last column", book({{16, formula({1, 0x00, 0x01, 0, 0, 3})}}), kErrLinkNotWorksheet},
        {"a label prefix the family does not have", book({{41, Data().U8('x')}}), kErrContainerRead},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write("BAD.CW1", c.bytes);
        auto before = Bytes("BAD.CW1");
        FileId n = -1;
        EXPECT_EQ(DocOpenFile("D:\\BAD.CW1", nullptr, &n), c.error);
        EXPECT_EQ(FileCount(), 1) << "nothing half-loaded";
        EXPECT_TRUE(wstest::Cells(OnlyFile()).empty());
        EXPECT_EQ(RangeNameCount(OnlyFile()), 0) << "no name of the file stays";
        EXPECT_EQ(wstest::Sheets(OnlyFile()).at(0).find(" 1:30"), std::string::npos) << "no width of the file stays";
        EXPECT_EQ(Bytes("BAD.CW1"), before) << "opening never changes a file";
        Enter(At(0, 0), "42");
        EXPECT_EQ(wstest::CellText(At(0, 0)), "N42");
        ASSERT_EQ(WorksheetEraseAll(), 0);
    }
}

// Doubles of the family carry more digits than its numbers had: each is
// read rounded to 14 significant digits, in a number cell and as a
// formula's saved value alike.
TEST_F(OlderFamilyFiles, DoublesAreReadRoundedToFourteenDigits) {
    const struct {
        double stored;
        const char* shown;
    } cases[] = {
        {0.1 + 0.2, "N0.3"},
        {1.0 / 3, "N0.33333333333333"},
        {2.0 / 3 * 1e6, "N666666.66666667"},
        {-1234.56789012345678, "N-1234.5678901235"},
        {1e50 / 7, "N1.4285714285714e+49"},
        {1e-20 / 3, "N3.3333333333333e-21"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        ASSERT_EQ(WorksheetEraseAll(), 0);
        fileqa::File f;
        f.Rec(0, Data().U16(0x406));
        f.Rec(14, Head(kPlain, 0, 0).Double(c.stored));
        f.Rec(16, Formula(kPlain, 1, 0, c.stored, {Ref(0x80FF, 0x8000)}));
        f.Rec(1);
        Write("DIGITS.CW1", f.bytes);
        FileId n = -1;
        ASSERT_EQ(DocOpenFile("D:\\DIGITS.CW1", nullptr, &n), 0);
        const int first = FileFirstSheet(n);
        EXPECT_EQ(wstest::CellText(At(0, 0, first)), c.shown);
        EXPECT_EQ(wstest::CellText(At(1, 0, first)), std::string("F+A1=") + (c.shown + 1));
    }
}

// A protected sheet: the format byte's top bit protects a cell, and the
// file's protection record turns protection on.
TEST_F(OlderFamilyFiles, ProtectionComesFromTheFormatByteAndTheProtectionRecord) {
    fileqa::File f;
    f.Rec(0, Data().U16(0x406));
    f.Rec(36, Data().U8(1));
    f.Rec(13, Head(0xFF, 0, 0).U16(1));   // protected, the sheet's format
    f.Rec(13, Head(0x7F, 0, 1).U16(2));   // open to changes
    f.Rec(1);
    Write("LOCKED.CW1", f.bytes);
    FileId n = -1;
    ASSERT_EQ(DocOpenFile("D:\\LOCKED.CW1", nullptr, &n), 0);
    const int first = FileFirstSheet(n);
    EXPECT_EQ(CellCheckProtected(At(0, 0, first)), kErrProtectedCell);
    EXPECT_EQ(CellCheckProtected(At(0, 1, first)), kErrOk);
}

// Combining the file into a sheet at E1: copy brings formulas that read the
// copied cells (absolute references move with the block); add brings
// numbers and the saved values of formulas, never labels or text results.
TEST_F(OlderFamilyFiles, CombiningCopiesAndAddsAtTheTarget) {
    Write("OLD.CW1", OlderBook(0x406));
    ASSERT_EQ(DocCombineFile("D:\\OLD.CW1", kCombineCopy, nullptr, At(4, 0)), 0);
    RecalcIfNeeded(true);
    auto cells = wstest::Cells(OnlyFile(), 15);
    EXPECT_EQ(cells["0:4:0"], "N5");
    EXPECT_EQ(cells["0:4:4"], "L'Bl\x01\x86");
    EXPECT_EQ(cells["0:6:0"], "F+E1*2=10");
    EXPECT_EQ(cells["0:6:1"], "F@SUM(E1..E3)=2.6");
    EXPECT_EQ(cells["0:6:2"], "F+$E$4/1000=1000000000000");
    EXPECT_EQ(cells["0:6:5"], "F+\"Bl\"&\"\x01\x86\"='Bl\x01\x86");

    ASSERT_EQ(WorksheetEraseAll(), 0);
    Enter(At(4, 0), "100");
    ASSERT_EQ(DocCombineFile("D:\\OLD.CW1", kCombineAdd, nullptr, At(4, 0)), 0);
    cells = wstest::Cells(OnlyFile(), 15);
    EXPECT_EQ(cells["0:4:0"], "N105");
    EXPECT_EQ(cells["0:4:2"], "N-2.5");
    EXPECT_EQ(cells["0:6:0"], "N10") << "a formula adds its saved value";
    EXPECT_EQ(cells.count("0:4:4"), 0u) << "labels are not added";
    EXPECT_EQ(cells.count("0:6:3"), 0u) << "nor text results";
}

// A function the family numbers as an add-in is declared by name: a name
// that is one of the program's functions calls that function, another name
// stays a call of that add-in.
TEST_F(OlderFamilyFiles, DeclaredAddinOpcodesCallTheirFunctionsByName) {
    fileqa::File f;
    f.Rec(0, Data().U16(0x406));
    f.Rec(104, Data().U8(160).U8(0).Text("@ROUND"));
    f.Rec(104, Data().U8(161).U8(0).Text("@NOSUCH"));
    f.Rec(16, Formula(kPlain, 0, 0, 1.3, {Data().U8(0).Double(1.25), Data().U8(5).U16(1), Op(160).U8(2)}));
    f.Rec(16, Formula(kPlain, 0, 1, 0, {Data().U8(5).U16(1), Op(161).U8(1)}));
    f.Rec(1);
    Write("ADDIN.CW1", f.bytes);
    FileId n = -1;
    ASSERT_EQ(DocOpenFile("D:\\ADDIN.CW1", nullptr, &n), 0);
    RecalcIfNeeded(true);
    const int first = FileFirstSheet(n);
    EXPECT_EQ(wstest::CellText(At(0, 0, first)), "F@ROUND(1.25,1)=1.3");
    std::string other = wstest::CellText(At(0, 1, first));
    EXPECT_EQ(other.substr(0, other.find('=')), "F@NOSUCH(1)");
}

}  // namespace
