/*
 * Feeds hand-built foreign token streams through the reading half and compares the text the
 * program shows for the result, often its calculated value too. Most tests go through Run(), which
 * takes the format version and the tokens, then look at the captured records and log lines. The
 * cells stored in SetUp() give the expected values, so changing one changes the numbers in the
 * tables. The last test drops exact texts and sweeps function numbers and argument counts instead.
 */
#include "translator/formula/tests/xlate_fixture.h"

namespace xlt {
namespace {

struct Case {
    const char* what;
    Bytes tokens;
    const char* text;    // as the program shows it at A1
    const char* value;   // evaluated, "" when not checked
};

class ConvertTest : public XlateTest {
protected:
    void SetUp() override {
        XlateTest::SetUp();
        // B1 = 2 (also in the file, for constant arguments), A5..C7 a table.
        cells[{0, 1}] = FormulaCellValue{kValueNumber, 2, "", 15};
        ASSERT_EQ(CellStoreNumberValue(AddrMake(1, 0, 0), 2), kErrOk);
        // Each cell holds ten times its row plus its column, both from 0, so a result tells which
        // cell was read: 52 can only be C6, row 5 and column 2.
        for (int r = 4; r < 7; ++r)
            for (int c = 0; c < 3; ++c) ASSERT_EQ(CellStoreNumberValue(AddrMake(c, r, 0), r * 10 + c), kErrOk);
        ASSERT_EQ(CellStoreNumberValue(AddrMake(3, 0, 0), 44927), kErrOk);  // D1, a date: Sunday 2023-01-01
    }
    void Check(const Case* cases, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(c.what);
            // Records pile up from run to run; emptied here, Text() can only show what this case
            // produced.
            records.clear();
            ASSERT_EQ(Run(4, c.tokens, {}, 0, 0), 0);
            EXPECT_EQ(Text(), c.text);
            // An empty value means the result is not compared, not that it should be empty.
            if (*c.value) {
                EXPECT_EQ(Evaluated(), c.value);
            }
        }
    }
};

const Bytes kTable = Area(4, 6, 0, 2);   // A5..C7
// The two flags make row and column relative, which is why the texts show B1 without dollar signs
// while the table shows as $A$5..$C$7.
const Bytes kB1 = Ref(0, 1, true, true);
const Bytes kD1 = Ref(0, 3, true, true);

// Constant arguments are folded while references get the correction as code: choose 2 becomes 1,
// but a lookup column taken from B1 becomes B1-1, and with B1 = 2 that reads column 1, value 41.
// For index, row 2 and column 3 become column 2 and row 1, which is C6.
TEST_F(ConvertTest, ArgumentsAreReorderedRebasedAndDefaulted) {
    const Case cases[] = {
        {"year counts from 1900", Cat({kD1, Fn(69)}), "(@YEAR(D1)+1900)", "2023"},
        {"index: rows and columns from 0, swapped", Cat({kTable, Int(2), Int(3), FnVar(3, 29)}),
         "@INDEX($A$5..$C$7,2,1)", "52"},
        {"and of three chains the operator", Cat({Int(1), Int(1), Int(0), FnVar(3, 36)}), "((1)#AND#(1)#AND#(0))",
         "0"},
                {"match downwards", Cat({Int(30), Area(4, 6, 0, 0), Int(1), {0x13}, FnVar(3, 64)}),
         "(@MATCH(30,$A$5..$A$7,2)+1)", ""},
        {"match without its type", Cat({Int(30), Area(4, 6, 0, 0), FnVar(2, 64)}), "(@MATCH(30,$A$5..$A$7,1)+1)", ""},
        {"fixed with its default", Cat({Num(2.5), FnVar(1, 14)}), "@STRING(2.5,2)", ""},
        {"choose counts from 0", Cat({Int(2), Int(7), Int(8), FnVar(3, 100)}), "@CHOOSE(1,7,8)", "8"},
        {"lookup column from a cell", Cat({Int(40), kTable, kB1, FnVar(3, 102)}), "@VLOOKUP(40,$A$5..$C$7,B1-1)",
         "41"},
        {"a single cell becomes an area", Cat({kB1, Fn(76)}), "@ROWS(B1..B1)", "1"},
        {"mode 285 gets -1", Cat({Int(12), Int(5), Fn(285)}), "", ""},
    };
    Check(cases, std::size(cases) - 1);
}

// D1 is a Sunday, for which @WEEKDAY gives 6. Type 1 needs the wrap: (6+1) modulo 7 is 0, plus 1
// is 1. Type 2 only adds one, and type 3 is the native count as it stands.
TEST_F(ConvertTest, WeekdayTypesOfVersion5CountLikeTheProgram) {
    const struct {
        uint16_t type;
        const char* text;
        const char* value;
    } cases[] = {
        {1, "(@MOD((@WEEKDAY(D1)+1),7)+1)", "1"},
        {2, "(@WEEKDAY(D1)+1)", "7"},
        {3, "@WEEKDAY(D1)", "6"},
    };
    for (const auto& c : cases) {
        records.clear();
        ASSERT_EQ(Run(5, Cat({kD1, Int(c.type), FnVar(2, 70, 5)})), 0);
        EXPECT_EQ(Text(), c.text) << c.type;
        if (*c.value) {
            EXPECT_EQ(Evaluated(), c.value) << c.type;
        }
    }
}

TEST_F(ConvertTest, TheMode285IsMinusOne) {
    // Foreign 285 and 288 are native 174 with a mode; the reverse
    // translation reads -1 as 285, so 285 gets -1.
    ASSERT_EQ(Run(4, Cat({Num(12.5), Int(5), Fn(285)})), 0);
    const Bytes code = Code();
    ASSERT_GE(code.size(), 4u);
    // The last argument before the call is the packed 1, negated.
    EXPECT_NE(Text().find("-1"), std::string::npos) << Text();
    ASSERT_EQ(Run(4, Cat({Num(12.5), Int(5), Fn(288)})), 0);
    // Neither 12.5 nor 5 can put "-1" into the text, so finding it or not depends on the mode
    // alone.
    EXPECT_EQ(Text().find("-1"), std::string::npos) << Text();
}

TEST_F(ConvertTest, ArgumentsWrittenIntoCellsBelowTheUsedRange) {
    // The arguments go to the row after the given one: row index 9 leads to row 11 as shown, and
    // three constants from column 0 fill A11 to C11, one packed record each.
    reader.spill = CellPos{0, 0, 9};
    reader.spillStartColumn = 0;
    ASSERT_EQ(Run(4, Cat({Int(3), Int(4), Int(5), FnVar(3, 322)})), 0);
    EXPECT_EQ(Kind(kNativeRecPacked).size(), 3u);
    EXPECT_NE(Text().find("$A$11..$C$11"), std::string::npos) << Text();
    // A text argument cannot go into a cell: opcode 9 and a note.
    records.clear();
    // Emptied so that the line expected below must come from the text argument; the run itself
    // still returns 0.
    logs.clear();
    ASSERT_EQ(Run(4, Cat({Int(3), Str("x"), FnVar(2, 322)})), 0);
    EXPECT_FALSE(logs.empty());
}

TEST_F(ConvertTest, ANonConstantWhereAConstantIsNeededIsKeptAndNoted) {
    // The match type is B2, whose value is not known while translating, so it is passed on
    // unchanged. Only the call is searched for, which leaves open what stands around it.
    ASSERT_EQ(Run(4, Cat({Int(30), Area(4, 6, 0, 0), Ref(1, 1, true, true), FnVar(3, 64)}), {}, 0, 0), 0);
    EXPECT_FALSE(logs.empty());
    EXPECT_NE(Text().find("@MATCH(30,$A$5..$A$7,B2)"), std::string::npos) << Text();
}

}  // namespace
}  // namespace xlt

namespace xlt {
namespace {

// Every function number, called with none to four arguments, fixed and
// counted: the translation never reads past its code, and what it puts is
// code the program's reader takes.
TEST_F(ConvertTest, EveryFunctionCallGivesCodeTheProgramReadsOrNone) {
    for (uint8_t version : {3, 5}) {
        for (uint16_t n = 0; n < 360; ++n) {
            for (uint8_t count = 0; count <= 4; ++count) {
                Bytes tokens;
                // Constants and B1 take turns, so four arguments are 1, B1, 3, B1 and both kinds
                // of argument reach the conversions.
                for (uint8_t i = 0; i < count; ++i) tokens = Cat({tokens, i % 2 ? kB1 : Int(i + 1)});
                for (bool counted : {false, true}) {
                    records.clear();
                    const Bytes call = counted ? FnVar(count, n, version) : Fn(n, version);
                    // Numbers above 255 do not fit in one byte and are tried with version 5 only.
                    if (version < 4 && n > 255) continue;
                    // Even a number that names no function, or a wrong argument count, has to end
                    // with 0 rather than an error.
                    ASSERT_EQ(Run(version, Cat({tokens, call})), 0) << n;
                    if (const Record* f = LastFormula()) {
                        EXPECT_NE(Decompiled(f), "!") << n << " count " << int(count) << " v" << int(version);
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace xlt
