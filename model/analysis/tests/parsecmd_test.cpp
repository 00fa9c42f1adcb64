/*
 * Tests the splitting of long labels in column A into separate cells, guided by format lines
 * standing among them. The fixture types the lines into the sheet, hands an input and an output
 * range to ParseSetRanges, and reads the result row back as text joined by bars. Run both stores
 * the ranges and parses, so the lines must be in their cells before it is called. Further tests
 * cover refused input, a format line built from sample data, undo and number formats.
 */
#include <gtest/gtest.h>

#include <string>

#include "calc/analysis/parseline.h"
#include "model/analysis/parsecmd.h"
#include "model/numbers/parse.h"
#include "model/analysis/tests/analysis_fixture.h"

namespace analysis_test {
namespace {

class ParseTest : public AnalysisTest {
protected:
    // A format line written with v l d t s, as the label the user types.
    static std::string FormatLine(const char* generic) {
        std::string s = "|";
        for (const char* p = generic; *p; ++p) {
            switch (*p) {
                // Only v, l and s are mapped to the program's own field letters; marks such as >
                // and * go through unchanged.
                case 'v': s += ParseFieldLetter(kParseValue); break;
                case 'l': s += ParseFieldLetter(kParseLabel); break;
                case 's': s += ParseFieldLetter(kParseSkip); break;
                default: s += *p;
            }
        }
        return s;
    }
    static void Lines(std::initializer_list<std::string> lines) {
        int row = 0;
        for (const std::string& l : lines) {
            // An empty string leaves its cell blank but still uses up a row, so later lines keep
            // their places.
            if (!l.empty()) {
                ASSERT_EQ(CellEnterTyped(AddrMake(0, row, 0), l.c_str()), 0) << l;
            }
            ++row;
        }
    }
    static ErrCode Run(const char* input, const char* output) {
        RangeRecord in = R(input), out = R(output);
        // The third argument asks for a format line to be built first, the fourth for the parse to
        // run at once.
        return ParseSetRanges(&in, &out, false, true);
    }
    static std::string Row(const char* first, int columns) {
        std::string s;
        CellAddr a = CellAt(first);
        // The column sits in the top byte of a cell address, so adding c << 24 steps c columns to
        // the right.
        for (int c = 0; c < columns; ++c) s += (c ? "|" : "") + Show(a + (static_cast<CellAddr>(c) << 24));
        return s;
    }
};

TEST_F(ParseTest, LinesAreSplitByTheFormatLineAboveThem) {
    // The first format line puts a value field at offsets 0 to 3 and a label field at 7.
    // "abcdefgh" is no number, so it is stored as a label and cut at offset 7, where the next
    // field begins.
    Lines({FormatLine("v>>>***l>>>"), "'5678   hello world", "'abcdefgh xyz", "", "'::12   x",
           FormatLine("l>>s>>v>>"), "'ab cd 42"});
    ASSERT_EQ(Run("A1..A7", "C1"), 0);
    EXPECT_EQ(Row("C1", 2), "5678|'hello world");
    EXPECT_EQ(Row("C2", 2), "'abcdefg|'h xyz");
    // "::" starts a data line like any other label.
    EXPECT_EQ(Row("C3", 2), "'::12|'x");
    // The skip field takes no column.
    EXPECT_EQ(Row("C4", 3), "'ab|42|");
    // Seven input rows give four output rows: the two format lines and the blank cell take none.
    EXPECT_EQ(Show("C5"), "");
}

TEST_F(ParseTest, AWordStartingInsideTheFieldIsTakenWhole) {
    // The field covers offsets 0 to 3. "xx" begins at 3 and ends at 4, so it is kept whole, and
    // the remaining " yy" goes to the next column with its space.
    Lines({FormatLine("v>>>"), "'56 xx yy", "'12.5"});
    ASSERT_EQ(Run("A1..A3", "C1"), 0);
    EXPECT_EQ(Row("C1", 2), "'56 xx|' yy");
    EXPECT_EQ(Row("C2", 2), "12.5|");
}

TEST_F(ParseTest, Refusals) {
    struct Case {
        const char* name;
        std::initializer_list<std::string> lines;
        const char* input;
        const char* output;
        ErrCode expected;
    };
    // In the last case three fields need three columns, but from IU only IU and IV are left.
    const Case cases[] = {
        {"a line before the format line", {"'12 ab", FormatLine("v>>")}, "A1..A2", "C1", kErrParseNoFormatLine},
        {"a number before the format line", {"12", FormatLine("v>>")}, "A1..A2", "C1", kErrParseNoFormatLine},
        {"a bad symbol", {FormatLine("v>>?"), "'1"}, "A1..A2", "C1", kErrParseBadFormatLine},
        {"input over two sheets", {FormatLine("v>>"), "'1"}, "A:A1..B:A2", "C1", kErrParseInputSheets},
        {"past the last column", {FormatLine("v*v*v"), "'1 2 3"}, "A1..A2", "IU1", kErrOutputNoFit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        Lines(c.lines);
        EXPECT_EQ(Run(c.input, c.output), c.expected);
    }
    ParseSettingsClear();
    EXPECT_EQ(ParseRun(), kErrParseNoInput);
    RangeRecord in = R("A1..A2");
    // With both flags false the range is merely stored, so ParseRun now finds an input and stops
    // at the absent output.
    ASSERT_EQ(ParseSetRanges(&in, nullptr, false, false), 0);
    EXPECT_EQ(ParseRun(), kErrParseNoOutput);
    Lines({FormatLine("v>>"), "'1"});
    ASSERT_EQ(SheetProtectSet(0, true), 0);
    EXPECT_EQ(Run("A1..A2", "C1"), kErrProtectedCell);
    ASSERT_EQ(SheetProtectSet(0, false), 0);
}

TEST_F(ParseTest, FormatLineBuiltFromTheFirstLine) {
    Lines({"'Smith  1200 x", "'Jones  900  y"});
    RangeRecord in = R("A1..A2"), out = R("C1");
    ASSERT_EQ(ParseSetRanges(&in, &out, true, true), 0);
    // "Smith" gives l>>>>, the two spaces **, "1200" v>>>, then * and l for "x".
    EXPECT_EQ(Show("A1"), FormatLine("l>>>>**v>>>*l"));
    EXPECT_EQ(Show("A2"), "'Smith  1200 x");
    RangeRecord gotIn, gotOut;
    ASSERT_TRUE(ParseGetRanges(&gotIn, &gotOut));
    EXPECT_EQ(AddrRow(gotIn.start), 0);
    EXPECT_EQ(AddrRow(gotIn.end), 2);
    // The output went down with the row the format line was inserted in.
    EXPECT_EQ(AddrRow(gotOut.start), 1);
    EXPECT_EQ(Row("C2", 3), "'Smith|1200|'x");
    EXPECT_EQ(Row("C3", 3), "'Jones|900|'y");
    // A second time the format line is there already.
    ASSERT_EQ(ParseCreateFormatLine(CellAt("A1")), 0);
    EXPECT_EQ(Show("A2"), "'Smith  1200 x");
    // A number cannot serve as the sample line.
    ASSERT_EQ(CellStoreNumberValue(CellAt("E1"), 5), 0);
    EXPECT_EQ(ParseCreateFormatLine(CellAt("E1")), kErrParseSampleNotLabel);
}

}  // namespace
}  // namespace analysis_test

namespace analysis_test {
namespace {

TEST_F(ParseTest, UndoTakesTheParsedCellsAway) {
    Lines({FormatLine("v>>*l>>"), "'12 ab"});
    ASSERT_EQ(Command([] { return Run("A1..A2", "C1"); }), 0);
    EXPECT_EQ(Row("C1", 2), "12|'ab");
    ASSERT_EQ(UndoCommand(), 0);
    EXPECT_EQ(Row("C1", 2), "|");
}

}  // namespace
}  // namespace analysis_test

namespace analysis_test {
namespace {

TEST_F(ParseTest, ValueKeepsTheFormatItWasWrittenIn) {
    Lines({FormatLine("v>>>*v>>>"), "'12%  7"});
    ASSERT_EQ(Run("A1..A2", "C1"), 0);
    EXPECT_EQ(Row("C1", 2), "0.12|7");
    uint32_t percent = 0;
    // TextToNumber returns the count of characters it used and reports the format through its last
    // argument. The number itself is not needed and is dropped.
    ASSERT_EQ(TextToNumber("12%", 3, &percent), 3);
    ValDrop();
    EXPECT_EQ(CellAttrWordGet(CellAt("C1")) & 0x7F, percent & 0x7F);
    // E1 lies beyond the two output columns, so it still has the default format to compare with.
    EXPECT_EQ(CellAttrWordGet(CellAt("D1")) & 0x7F, CellAttrWordGet(CellAt("E1")) & 0x7F) << "a plain number keeps the default";
}

}  // namespace
}  // namespace analysis_test
