// Files whose texts are in another character set than the program's: the
// labels, names and sheet names of a file arrive in the program's set, and
// a file of the older family is written in its DOS set again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "files/tests/workbook_fixture.h"
#include "core/text/tmbcs.h"
#include "model/names/sheetnames.h"

namespace {

using wstest::At;
using wstest::Put16;
using wstest::Put32;
using wstest::Record;

// "Blåbær", and the name "SÆR", as the program keeps them: the Windows
// characters å, æ and Æ are two-byte characters. The three have the same
// bytes in every DOS page a country may choose.
const std::string kBerry = "Bl\x01\x86" "b\x01\x91r";
const std::string kName = "S\x01\x92R";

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
            EXPECT_EQ(std::string(sheet ? sheet : ""), "Bl\x01\x86");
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
    t = Text("<<R\x01\x92" "D.CW4>>A1");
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

// A cell's label as the desktop shows it: in the Windows set.
std::string Shown(CellAddr a) {
    std::string text = wstest::CellText(a);
    if (text.rfind("L'", 0) != 0) return "(not a label: " + text + ")";
    char host[256];
    EXPECT_EQ(TmbcsToHost(text.c_str() + 2, host, sizeof host), 1);
    return host;
}

// Reads a saved file's label records as another program does: the byte
// after each 0x01 is a character of code page 850. One label a line, in
// UTF-8, each with its prefix.
std::string LabelsReadElsewhere(const std::filesystem::path& file) {
    const std::string script =
        "import struct,sys\n"
        "d=open(sys.argv[1],\"rb\").read()\n"
        "i=0\n"
        "while i+4<=len(d):\n"
        "  t,n=struct.unpack_from(\"<HH\",d,i)\n"
        "  b=d[i+4:i+4+n]\n"
        "  i+=4+n\n"
        "  if t==22:\n"
        "    s=b[4:b.index(0,4)]\n"
        "    o=\"\"\n"
        "    k=0\n"
        "    while k<len(s):\n"
        "      if s[k]==1:\n"
        "        o+=bytes([s[k+1]]).decode(\"cp850\")\n"
        "        k+=2\n"
        "      else:\n"
        "        o+=bytes([s[k]]).decode(\"ascii\")\n"
        "        k+=1\n"
        "    print(o)\n";
    const std::string command = "python3 -c '" + script + "' '" + file.string() + "' 2>&1";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        pclose(p);
    }
    return out;
}

TEST_F(CharSets, SavedLettersReadAsCodePage850Elsewhere) {
    // Typed in the Windows set, as the keyboard gives them.
    const char* typed[] = {"'P\xE6rer", "'Bel\xF8p", "'Bl\xE5" "b\xE6r"};
    for (int row = 0; row < 3; ++row) {
        char internal[64];
        ASSERT_EQ(TmbcsFromHost(typed[row], internal, sizeof internal), 1);
        Enter(At(0, row), internal);
    }
    ASSERT_EQ(DocSaveFile(OnlyFile(), "D:\\NORSK.CW3", {}), 0);
    EXPECT_EQ(LabelsReadElsewhere(root / "NORSK.CW3"), "'Pærer\n'Beløp\n'Blåbær\n");

    FileId n = SaveAndReopen("D:\\NORSK.CW3");
    ASSERT_GE(n, 0);
    for (int row = 0; row < 3; ++row) EXPECT_EQ("'" + Shown(At(0, row, FileFirstSheet(n))), typed[row]);
}

// Files of other programs in character set 1 keep the letters of code
// page 850 after 0x01, or as lone bytes; both open as those letters.
TEST_F(CharSets, AFileInCharacterSet1OpensWithItsLetters) {
    struct Case {
        const char* what;
        std::string label;
        std::string name;
    };
    const Case cases[] = {
        {"after 0x01", "P\x01\x91rer Bl\x01\x86" "b\x01\x91r", "S\x01\x92R"},
        {"as lone bytes", "P\x91rer Bl\x86" "b\x91r", "S\x92R"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(WorksheetEraseAll(), 0);
        Write("SET1.CW3", CurrentBook(1, c.label, c.name, "Bel\x01\x9Bp"));
        FileId n = -1;
        ASSERT_EQ(DocOpenFile("D:\\SET1.CW3", nullptr, &n), 0);
        EXPECT_EQ(Shown(At(0, 0, FileFirstSheet(n))), "P\xE6rer Bl\xE5" "b\xE6r");
        auto names = wstest::Names(n);
        ASSERT_EQ(names.size(), 1u);
        char host[16];
        ASSERT_EQ(TmbcsToHost(names.begin()->first.c_str(), host, sizeof host), 1);
        EXPECT_STREQ(host, "S\xC6R");
        const char* sheet = SheetNameGet(FileFirstSheet(n));
        ASSERT_NE(sheet, nullptr);
        ASSERT_EQ(TmbcsToHost(sheet, host, sizeof host), 1);
        EXPECT_STREQ(host, "Bel\xF8p");
    }
}

// A label that grows past a cell's room on its way into the program's set
// is kept as far as it fits, in whole letters, and the open tells so.
TEST_F(CharSets, ALabelTooLongOnceConvertedIsKeptCutAndTold) {
    std::vector<uint8_t> bof = wstest::Bof(0x1000, 1, 2, 1);
    bof[16] = 200;
    std::vector<uint8_t> f;
    Record(f, 0, bof);
    for (int row = 0; row < 2; ++row) {
        std::vector<uint8_t> cell;
        Put32(cell, AddrMake(0, static_cast<uint32_t>(row), 0));
        // Each æ takes two bytes in the program: 300 of them do not fit.
        const std::string label = row == 0 ? "'" + std::string(300, '\xE6') : "'kort";
        auto t = Text(label);
        cell.insert(cell.end(), t.begin(), t.end());
        Record(f, 22, cell);
    }
    Record(f, 1, {});
    Write("LONG.CW3", f);
    FileId n = -1;
    ASSERT_EQ(DocOpenFile("D:\\LONG.CW3", nullptr, &n), 0);
    EXPECT_EQ(DocOpenWarning(), kErrTextTooLong);
    const std::string kept = wstest::CellText(At(0, 0, FileFirstSheet(n)));
    std::string letters;
    for (int i = 0; i < 255; ++i) letters += "\x01\x91";
    EXPECT_EQ(kept, "L'" + letters);
    EXPECT_EQ(wstest::CellText(At(0, 1, FileFirstSheet(n))), "L'kort");

    // A file whose labels fit opens without a word.
    ASSERT_EQ(WorksheetEraseAll(), 0);
    Write("SHORT.CW3", CurrentBook(200, "Bl\xE5" "b\xE6r", "S\xC6R", "Bl\xE5"));
    ASSERT_EQ(DocOpenFile("D:\\SHORT.CW3", nullptr, &n), 0);
    EXPECT_EQ(DocOpenWarning(), kErrOk);
}

}  // namespace
