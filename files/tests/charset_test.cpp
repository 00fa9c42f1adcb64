// Files whose texts are in another character set than the program's: the
// labels, names and sheet names of a file arrive in the program's set, and
// a file of the older family is written in its DOS set again.
#include <gtest/gtest.h>

#include <algorithm>

#include "files/tests/workbook_fixture.h"
#include "model/names/sheetnames.h"

namespace {

using wstest::At;
using wstest::Put16;
using wstest::Put32;
using wstest::Record;

// "Blåbær", and the name "SÆR", as the program keeps them: the Windows
// characters å, æ and Æ are two-byte characters. The three have the same
// bytes in every DOS page a country may choose.
const std::string kBerry = "Bl\x01\xE5" "b\x01\xE6r";
const std::string kName = "S\x01\xC6R";

std::vector<uint8_t> Text(const std::string& s) {
    std::vector<uint8_t> b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

// A one-sheet current-family file in set `set` with a label at A1, the
// name over A1..B2 and the sheet's name, each in the file's bytes.
std::vector<uint8_t> CurrentBook(uint8_t set, const std::string& label, const std::string& name,
                                 const std::string& sheet) {
    std::vector<uint8_t> bof = wstest::Bof(0x1000, 2, 2, 1);
    bof[16] = set;
    std::vector<uint8_t> f;
    Record(f, 0, bof);
    std::vector<uint8_t> n = {0, 0};
    std::vector<uint8_t> field(16, 0);
    std::copy(name.begin(), name.end(), field.begin());
    n.insert(n.end(), field.begin(), field.end());
    Put32(n, AddrMake(0, 0, 0));
    Put32(n, AddrMake(1, 1, 0));
    Record(f, 9, n);
    std::vector<uint8_t> s;
    Put16(s, 14000);
    Put16(s, 0);
    auto t = Text(sheet);
    s.insert(s.end(), t.begin(), t.end());
    Record(f, 27, s);
    std::vector<uint8_t> cell;
    Put32(cell, AddrMake(0, 0, 0));
    t = Text("'" + label);
    cell.insert(cell.end(), t.begin(), t.end());
    Record(f, 22, cell);
    // B1: a formula whose text constant is the label.
    std::vector<uint8_t> formula;
    Put32(formula, AddrMake(1, 0, 0));
    formula.resize(14, 0);
    formula.push_back(6);
    t = Text(label);
    formula.insert(formula.end(), t.begin(), t.end());
    formula.push_back(3);
    Record(f, 25, formula);
    Record(f, 1, {});
    return f;
}

// The same as an older-family file of a version: the label at A1 and the
// name over A1..B2.
std::vector<uint8_t> OlderBook(uint16_t version, const std::string& label, const std::string& name) {
    std::vector<uint8_t> f;
    std::vector<uint8_t> v;
    Put16(v, version);
    Record(f, 0, v);
    std::vector<uint8_t> n(16, 0);
    std::copy(name.begin(), name.end(), n.begin());
    for (uint16_t w : {0, 0, 1, 1}) Put16(n, w);
    Record(f, 11, n);
    std::vector<uint8_t> cell = {0xFF};
    Put16(cell, 0);
    Put16(cell, 0);
    auto t = Text("'" + label);
    cell.insert(cell.end(), t.begin(), t.end());
    Record(f, 15, cell);
    Record(f, 1, {});
    return f;
}

class CharSets : public wstest::WorkbookTest {};

TEST_F(CharSets, TextsOfAFileInAnotherSetArriveInTheProgramsSet) {
    struct Case {
        const char* what;
        const char* file;
        std::vector<uint8_t> bytes;
        bool sheetName;
    };
    const Case cases[] = {
        {"the current family in the Windows set", "WIN.CW3",
         CurrentBook(200, "Bl\xE5" "b\xE6r", "S\xC6R", "Bl\xE5"), true},
        {"the current family in the DOS set", "DOS.CW3", CurrentBook(102, "Bl\x86" "b\x91r", "S\x92R", "Bl\x86"),
         true},
        {"the older family, version 0x406", "LATER.CW1", OlderBook(0x406, "Bl\x86" "b\x91r", "S\x92R"),
         false},
        {"the older family, version 0x404", "FIRST.CW1", OlderBook(0x404, "Bl\x86" "b\x91r", "S\x92R"),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(WorksheetEraseAll(), 0);
        Write(c.file, c.bytes);
        FileId n = -1;
        ASSERT_EQ(DocOpenFile((std::string("D:\\") + c.file).c_str(), nullptr, &n), 0);
        EXPECT_EQ(wstest::CellText(At(0, 0, FileFirstSheet(n))), "L'" + kBerry);
        auto names = wstest::Names(n);
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(names.begin()->first, kName);
        // A closed file's name is found by the program's text of it.
        CellAddr start = kAddrNone;
        CellAddr end = kAddrNone;
        EXPECT_EQ(DocFindNamedRange((std::string("D:\\") + c.file).c_str(), kName.c_str(), &start, &end), 0);
        EXPECT_EQ(end, AddrMake(1, 1, 0));
        if (c.sheetName) {
            EXPECT_EQ(wstest::CellText(At(1, 0, FileFirstSheet(n))).substr(0, kBerry.size() + 4), "F+\"" + kBerry + "\"");
            const char* sheet = SheetNameGet(FileFirstSheet(n));
            EXPECT_EQ(std::string(sheet ? sheet : ""), "Bl\x01\xE5");
        }
    }
}

// A name that refers to another file goes into the model with its texts
// converted, and is written back in the program's set.
TEST_F(CharSets, AnExternalNameIsWrittenBackInTheProgramsSet) {
    std::vector<uint8_t> f;
    std::vector<uint8_t> bof = wstest::Bof(0x1000, 1, 1, 1);
    bof[16] = 200;
    Record(f, 0, bof);
    std::vector<uint8_t> external(18, 0);
    external[0] = 1;
    for (int i = 0; i < 3; ++i) external[2 + i] = static_cast<uint8_t>("S\xC6R"[i]);
    auto t = Text("<<R\xC6" "D.CW4>>A1");
    external.insert(external.end(), t.begin(), t.end());
    Record(f, 10, external);
    Record(f, 1, {});
    Write("LINKED.CW3", f);
    FileId n = -1;
    ASSERT_EQ(DocOpenFile("D:\\LINKED.CW3", nullptr, &n), 0);
    ASSERT_EQ(DocSaveFile(n, "D:\\LINKED2.CW3", {}), 0);
    std::vector<uint8_t> want(18, 0);
    want[0] = 1;
    std::copy(kName.begin(), kName.end(), want.begin() + 2);
    t = Text("<<R\x01\xC6" "D.CW4>>A1");
    want.insert(want.end(), t.begin(), t.end());
    std::vector<uint8_t> rec;
    Record(rec, 10, want);
    auto bytes = Bytes("LINKED2.CW3");
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), rec.begin(), rec.end()), bytes.end());
}

TEST_F(CharSets, TheOlderFamilyIsWrittenInItsDosSet) {
    ASSERT_EQ(CellStoreText(At(0, 0), kBerry.c_str(), '\''), 0);
    FileId n = SaveAndReopen("D:\\BERRY.CW1");
    ASSERT_GE(n, 0);
    auto bytes = Bytes("BERRY.CW1");
    const std::vector<uint8_t> inFile = {'B', 'l', 0x86, 'b', 0x91, 'r', 0};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), inFile.begin(), inFile.end()), bytes.end());
    EXPECT_EQ(wstest::CellText(At(0, 0, FileFirstSheet(n))), "L'" + kBerry);

    // The current family keeps the program's own set: the same bytes back.
    n = SaveAndReopen("D:\\BERRY.CW3");
    ASSERT_GE(n, 0);
    EXPECT_EQ(wstest::CellText(At(0, 0, FileFirstSheet(n))), "L'" + kBerry);
    bytes = Bytes("BERRY.CW3");
    std::vector<uint8_t> own(kBerry.begin(), kBerry.end());
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), own.begin(), own.end()), bytes.end());
}

}  // namespace
