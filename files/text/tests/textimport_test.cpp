// Text files read into cells on the running program: the delimited types,
// quoted fields, the automatic choice of the separator, line ends of every
// kind, both character sets, long lines, form feeds, the classic imports,
// the columns found in a report, and a range written as text and read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "files/tests/workbook_fixture.h"
#include "files/text/textcols.h"
#include "files/text/textexport.h"
#include "files/text/textimport.h"
#include "files/text/textopts.h"
#include "model/numbers/intl.h"

namespace {

using Cells = std::map<std::string, std::string>;

class TextImport : public wstest::WorkbookTest {
protected:
    void SetUp() override {
        WorkbookTest::SetUp();
        TextOptionsForget();
    }
    void TearDown() override {
        TextOptionsForget();
        IntlReset();   // the punctuation a test set
        WorkbookTest::TearDown();
    }
    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream out(root / name, std::ios::binary);
        out << bytes;
    }
    // Reads the file into the current file from A1 with the type given.
    ErrCode Import(const std::string& name, uint16_t type, const char* own = nullptr) {
        TextOptionsSetType(own, type, false);
        return TextImportFile(("D:\\" + name).c_str(), FirstCell(), true);
    }
    static CellAddr FirstCell() { return AddrMake(0, 0, static_cast<uint32_t>(FileFirstSheet(FileCurrent()))); }
    static Cells Current() { return wstest::Cells(FileCurrent()); }
};

struct DelimitedCase {
    const char* what;
    uint16_t type;
    const char* text;
    Cells cells;
};

TEST_F(TextImport, DelimitedLinesGiveOneFieldPerColumn) {
    const DelimitedCase cases[] = {
        {"comma", kTextComma, "1,2.5,abc\r\n-3,x y,4\r\n",
         {{"0:0:0", "N1"}, {"0:1:0", "N2.5"}, {"0:2:0", "L'abc"}, {"0:0:1", "N-3"}, {"0:1:1", "L'x y"}, {"0:2:1", "N4"}}},
        {"semicolon", kTextSemicolon, "a;b\r\n7;8\r\n", {{"0:0:0", "L'a"}, {"0:1:0", "L'b"}, {"0:0:1", "N7"}, {"0:1:1", "N8"}}},
        {"tab keeps blanks inside a field", kTextTab, "a b\t12\r\n", {{"0:0:0", "L'a b"}, {"0:1:0", "N12"}}},
        {"own delimiter", kTextOwnDelimiter, "1::2::drei\r\n", {{"0:0:0", "N1"}, {"0:1:0", "N2"}, {"0:2:0", "L'drei"}}},
        {"quoted text keeps its comma", kTextComma, "5,\"Oslo, Norge\",6\r\n",
         {{"0:0:0", "N5"}, {"0:1:0", "L'Oslo, Norge"}, {"0:2:0", "N6"}}},
        {"doubled quotes stay", kTextComma, "\"si \"\"ja\"\"\",1\r\n", {{"0:0:0", "L'si \"\"ja\"\""}, {"0:1:0", "N1"}}},
        {"text after the closing quote keeps the quotes", kTextComma, "\"ab\"cd,1\r\n",
         {{"0:0:0", "L'\"ab\"cd"}, {"0:1:0", "N1"}}},
        {"a quote without its end runs to the line's end", kTextComma, "1,\"ab,cd\r\n", {{"0:0:0", "N1"}, {"0:1:0", "L'ab,cd"}}},
        {"two separators leave a column empty", kTextComma, "1,,3\r\n", {{"0:0:0", "N1"}, {"0:2:0", "N3"}}},
        {"ragged rows and an empty line that takes its row", kTextComma, "1,2,3\r\n\r\n4\r\n",
         {{"0:0:0", "N1"}, {"0:1:0", "N2"}, {"0:2:0", "N3"}, {"0:0:2", "N4"}}},
        {"a number followed by letters is a label", kTextComma, "12abc,  7  \r\n", {{"0:0:0", "L'12abc"}, {"0:1:0", "N7"}}},
        {"blank separated fields keep leading blanks", kTextSpace, "a  b\r\n", {{"0:0:0", "L'a"}, {"0:2:0", "L'b"}}},
        {"whole lines are kept whole", kTextWholeLine, "  1,2 \r\n42\r\n", {{"0:0:0", "L'  1,2 "}, {"0:0:1", "N42"}}},
        {"the last line needs no line end", kTextComma, "1\r\n2", {{"0:0:0", "N1"}, {"0:0:1", "N2"}}},
    };
    for (const DelimitedCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(WorksheetEraseAll(), 0);
        Write("in.txt", c.text);
        ASSERT_EQ(Import("in.txt", c.type, c.type == kTextOwnDelimiter ? "::" : nullptr), 0);
        EXPECT_EQ(Current(), c.cells);
    }
}

TEST_F(TextImport, NumbersFollowTheNorwegianPunctuation) {
    ASSERT_EQ(IntlPunctuationSet(3), 0);   // decimal comma, thousands point, semicolon between arguments
    Write("nok.csv", "Pris;1.234,50;12,5\r\n");
    ASSERT_EQ(Import("nok.csv", kTextSemicolon), 0);
    EXPECT_EQ(Current(), (Cells{{"0:0:0", "L'Pris"}, {"0:1:0", "N1234.5"}, {"0:2:0", "N12.5"}}));
}

TEST_F(TextImport, TheAutomaticTypeLooksAtTheFile) {
    struct Case {
        const char* what;
        std::string text;
        uint16_t type;
    };
    const Case cases[] = {
        {"comma-separated numbers", "1,2,3\r\n4,5,6\r\n", kTextComma},
        {"as many tabs as commas: the comma wins", "1,2,3,4\t5\t6\t7\r\n1,2,3,4\t5\t6\t7\r\n", kTextComma},
        {"tabs", "a\tb\tc\r\n", kTextTab},
        {"semicolons", "a;b;c\r\nd;e;f\r\n", kTextSemicolon},
        {"prose", "Det var en gang en konge som hadde tre sønner.\r\n", kTextColumns},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextOptionsForget();
        Write("auto.txt", c.text);
        EXPECT_EQ(TextDelimiterDetect("D:\\auto.txt"), c.type);
        EXPECT_EQ(TextOptionsType(false), c.type);
    }
    // A type chosen by the user is left as it is.
    TextOptionsSetType(nullptr, kTextSemicolon, true);
    EXPECT_EQ(TextDelimiterDetect("D:\\auto.txt"), kTextSemicolon);
    // After an automatic import the type is automatic again.
    TextOptionsForget();
    Write("auto.txt", "1,2,3\r\n");
    ASSERT_EQ(TextImportFile("D:\\auto.txt", FirstCell(), true), 0);
    EXPECT_EQ(Current(), (Cells{{"0:0:0", "N1"}, {"0:1:0", "N2"}, {"0:2:0", "N3"}}));
    EXPECT_EQ(TextOptionsType(false), kTextAutomatic);
}

TEST_F(TextImport, EveryKindOfLineEndGivesTheSameLines) {
    const Cells expected = {{"0:0:0", "L'one"}, {"0:0:1", "L'two"}, {"0:0:3", "L'four"}};
    for (const char* end : {"\r\n", "\n\r", "\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(end)));
        std::string e = end;
        for (size_t pad : {size_t{0}, size_t{4096 - 4 - 1}}) {
            // With the padding the first line end straddles the read buffer's edge.
            std::string first = pad == 0 ? "one" : std::string(pad, ' ') + "one";
            ASSERT_EQ(WorksheetEraseAll(), 0);
            Write("ends.txt", first + e + "two" + e + e + "four" + e);
            ASSERT_EQ(Import("ends.txt", kTextComma), 0);
            EXPECT_EQ(Current(), expected);
        }
    }
}

TEST_F(TextImport, NorwegianLettersAreReadInEitherCharacterSet) {
    Write("win.txt", "bl\xE5" "b\xE6r;\xC6\xC5\r\n");
    Write("dos.txt", "bl\x86" "b\x91r;\x92\x8F\r\n");
    ASSERT_EQ(Import("win.txt", kTextSemicolon), 0);
    Cells windows = Current();
    ASSERT_EQ(windows.size(), 2u);
    ASSERT_EQ(WorksheetEraseAll(), 0);
    TextOptionsSetCharSet(kTextSetDos);
    ASSERT_EQ(Import("dos.txt", kTextSemicolon), 0);
    EXPECT_EQ(Current(), windows);
    // The label holds the letters in the program's set, which turns them
    // back into the Windows letters.
    char host[64] = {};
    ASSERT_TRUE(TextConvFromInternal(kTextSetWindows, TextCellAt(FirstCell()), host, sizeof host));
    EXPECT_STREQ(host, "bl\xE5" "b\xE6r");
}

TEST_F(TextImport, AFormFeedStartsTheNextSheetAndTabsExpand) {
    Write("ff.txt", "a\r\n\fb\r\nc\fd\r\nab\tx\r\n");
    ASSERT_EQ(Import("ff.txt", kTextWholeLine), 0);
    EXPECT_EQ(Current(), (Cells{{"0:0:0", "L'a"}, {"1:0:0", "L'b"}, {"1:0:1", "L'c"}, {"2:0:0", "L'd"},
                                {"2:0:1", "L'ab      x"}}));
}

TEST_F(TextImport, AVeryLongLineGoesOnInTheNextRow) {
    // The classic text import cuts its lines at 516 characters and carries
    // on in the next row; a tab becomes blanks up to the next multiple of 8.
    Write("long.txt", std::string(516, 'x') + std::string(84, 'y') + "\r\nabc\tz\r\n");
    ASSERT_EQ(ClassicImportFile("D:\\long.txt", kClassicText, FirstCell(), true), 0);
    Cells cells = Current();
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells["0:0:0"].substr(0, 6), "L'xxxx");
    EXPECT_EQ(cells["0:0:1"], "L'" + std::string(84, 'y'));
    EXPECT_EQ(cells["0:0:2"], "L'abc     z");
    // The other readers take lines of up to 32,766 bytes.
    ASSERT_EQ(WorksheetEraseAll(), 0);
    Write("long.csv", "1," + std::string(40000, 'a') + ",2\r\n3\r\n");
    ASSERT_EQ(Import("long.csv", kTextComma), 0);
    cells = Current();
    EXPECT_EQ(cells["0:0:0"], "N1");
    EXPECT_EQ(cells["0:0:2"], "N3");
    EXPECT_EQ(cells.count("0:0:1"), 1u);   // the rest of the long line
}

TEST_F(TextImport, TheClassicNumbersImportTakesQuotedTextsAndNumbers) {
    Write("classic.prn", "ab 12 \"x y\" 3.5\r\n\"open 7\r\n");
    ASSERT_EQ(ClassicImportFile("D:\\classic", kClassicNumbers, FirstCell(), true), 0);
    EXPECT_EQ(Current(), (Cells{{"0:0:0", "N12"}, {"0:1:0", "L'x y"}, {"0:2:0", "N3.5"}, {"0:0:1", "L'open 7"}}));
    // The numbers type of the options runs the same import.
    ASSERT_EQ(WorksheetEraseAll(), 0);
    ASSERT_EQ(Import("classic.prn", kTextNumbers), 0);
    EXPECT_EQ(Current().size(), 4u);
}

TEST_F(TextImport, ErrorsOfTheImport) {
    EXPECT_EQ(Import("missing.txt", kTextComma), kErrFileNoFile);
    // More fields than columns from the start column to IV.
    std::string wide;
    for (int i = 0; i < 257; ++i) wide += "1,";
    Write("wide.csv", wide + "\r\n");
    EXPECT_EQ(Import("wide.csv", kTextComma), kErrStylePoolFull);
    // A protected cell stops the import there.
    ASSERT_EQ(WorksheetEraseAll(), 0);
    ASSERT_EQ(SheetProtectSet(FileFirstSheet(FileCurrent()), true), 0);
    Write("p.csv", "1,2\r\n");
    EXPECT_EQ(Import("p.csv", kTextComma), kErrProtectedCell);
    EXPECT_TRUE(Current().empty());
}

TEST_F(TextImport, ColumnModeFindsTheColumnsOfAReport) {
    Write("report.txt",
          "Vare        Antall      Pris\r\n"
          "Epler           12      3.50\r\n"
          "Pærer            7     12.25\r\n"
          "Plommer        140      0.75\r\n");
    ASSERT_EQ(Import("report.txt", kTextColumns), 0);
    Cells cells = Current();
    EXPECT_EQ(cells["0:0:0"], "L'Vare");
    EXPECT_EQ(cells["0:0:1"], "L'Epler");
    EXPECT_EQ(cells["0:1:1"], "N12");
    EXPECT_EQ(cells["0:2:1"], "N3.5");
    EXPECT_EQ(cells["0:1:3"], "N140");
    EXPECT_EQ(cells["0:2:2"], "N12.25");
    EXPECT_EQ(cells.size(), 12u);
}

TEST_F(TextImport, ColumnModeScoresAndMergesLayouts) {
    ImportWeights w;
    LineGroup a;
    a.words = TextLineTokenise("aaa   12   x");
    ASSERT_EQ(a.words.size(), 3u);
    EXPECT_EQ(a.words[1].start, 6);
    EXPECT_EQ(a.words[1].width, 2);
    EXPECT_EQ(a.words[0].flags & kWordLabel, kWordLabel);
    EXPECT_EQ(a.words[1].flags & kWordLabel, 0);
    EXPECT_EQ(a.words[2].flags & kWordOneColumn, 0);   // the last word: no blank follows
    LineGroup same = a;
    LineGroup other;
    other.words = TextLineTokenise("a b c d e f g");
    EXPECT_GT(LineGroupScore(a, same, w), LineGroupScore(a, other, w));
    LineGroup none;
    EXPECT_EQ(LineGroupScore(none, none, w), 999);
    a.lineCount = 1;
    same.lineCount = 2;
    LineGroupMerge(a, same);
    EXPECT_FALSE(same.active);
    EXPECT_EQ(a.lineCount, 3);
    ASSERT_EQ(a.words.size(), 3u);
    EXPECT_EQ(a.words[1].count, 2);
}

// A number whose thousands are set apart by a blank, as the country
// settings may write it, is one word of a column, not two.
TEST_F(TextImport, ColumnModeKeepsANumberWithBlanksBetweenItsThousandsWhole) {
    ASSERT_EQ(IntlPunctuationSet(7), 0);   // decimal comma, a blank between thousands
    const struct {
        const char* line;
        std::vector<std::pair<int, int>> words;   // start and width
    } cases[] = {
        {"1500   12 500,00", {{0, 4}, {7, 9}}},
        {"Bank  -3 250,50 x", {{0, 4}, {6, 9}, {16, 1}}},
        {"12 5", {{0, 2}, {3, 1}}},   // not a thousands group: two numbers
        {"1 234x", {{0, 1}, {2, 4}}},  // a number must end at a blank
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<TextWord> words = TextLineTokenise(c.line);
        std::vector<std::pair<int, int>> got;
        for (const TextWord& w : words) got.push_back({w.start, w.width});
        EXPECT_EQ(got, c.words);
    }
}

TEST_F(TextImport, WeightsComeFromTheSettings) {
    ASSERT_NE(IniPutInt("Text Import", "BandBreak", 500), 0);
    ASSERT_NE(IniPutInt("Text Import", "Island", -7), 0);
    ImportWeights w = TextImportWeightsLoad();
    EXPECT_EQ(w.bandBreak, 500);
    EXPECT_EQ(w.island, -7);
    EXPECT_EQ(w.river, 12);   // missing keys keep their defaults
}

TEST_F(TextImport, ARangeWrittenAsTextReadsBackTheSame) {
    CellAddr a1 = FirstCell();
    int sheet = static_cast<int>(AddrSheet(a1));
    Enter(AddrMake(0, 0, sheet), "'Navn");
    Enter(AddrMake(1, 0, sheet), "'Sum");
    Enter(AddrMake(0, 1, sheet), "'bl\x01\x86");
    Enter(AddrMake(1, 1, sheet), "12.5");
    Enter(AddrMake(2, 1, sheet), "+B2*2");
    Enter(AddrMake(1, 3, sheet), "-7");
    wstest::Settle();   // the formula computed
    ASSERT_EQ(TextExportRange(a1, AddrMake(2, 3, sheet), "D:\\out.txt", kTextSetWindows), 0);
    std::ifstream in(root / "out.txt", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, "Navn\tSum\r\nbl\xE5\t12.5\t25\r\n\r\n\t-7\r\n");
    ASSERT_EQ(WorksheetEraseAll(), 0);
    ASSERT_EQ(TextImportFile("D:\\out.txt", FirstCell(), true), 0);
    EXPECT_EQ(Current(), (Cells{{"0:0:0", "L'Navn"}, {"0:1:0", "L'Sum"}, {"0:0:1", "L'bl\x01\x86"}, {"0:1:1", "N12.5"},
                                {"0:2:1", "N25"}, {"0:1:3", "N-7"}}));
}

}  // namespace
