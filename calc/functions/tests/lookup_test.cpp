// Table lookups, offsets, range measures, reference text, heading lookups,
// positions and the conversions, over a small sheet (and a second sheet
// for the lookups that cross sheets).
#include <gtest/gtest.h>

#include <string>

#include "calc/functions/lookup_hooks.h"
#include "calc/functions/tests/finance_engines.h"

namespace {

// Builds one small workbook of tables, headings, number columns and special cells, then evaluates
// coded formulas over it and compares each outcome with a wanted number, text, ERR or NA. The
// fixture writes the cells before each test and keeps range nodes, which the test tables push as
// arguments in front of a function code. Columns, rows and sheets count from zero, so column 2,
// row 1 on sheet 0 is C2. Range names resolve through a global hook set up together with the cells
// and taken away after the test. A changed cell value can therefore shift expectations in several
// tables at once.
CellAddr At(int col, int row, int sheet = 0) {
    return AddrMake(static_cast<uint32_t>(col), static_cast<uint32_t>(row), static_cast<uint32_t>(sheet));
}

// The name hook is a free function and cannot see the fixture's members, so the node of the named
// range reaches it through this variable. SetUp must fill it before a formula uses the name.
uint32_t g_totalNode = 0;
// Answers the stored node for the exact spelling TOTAL and 0 for other text. The INDIRECT case
// with "no such" relies on that 0 to end in ERR.
uint32_t NameNode(const char* text, CellAddr) { return std::string(text) == "TOTAL" ? g_totalNode : 0; }

// Rewrites the sheet for each test and holds the nodes of its ranges. The test tables copy those
// nodes into code while they are being built, so the nodes must exist before the test body starts.
class LookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        FakeCells::Get().Install();
        // A failed ASSERT leaves SetUp at once, and the test body is then skipped, so no formula
        // runs with nodes that are still 0.
        ASSERT_EQ(CalcEngineInit(false), kErrOk);
        // The formula's own cell is U21, which lies outside all the ranges filled below, so no
        // table contains the cell being calculated.
        EvalSetCurrentCell(At(20, 20));
        // A1..C3: keys 10, 20, 30; names; small numbers
        const char* names[] = {"'ten", "'twenty", "'thirty"};
        for (int r = 0; r < 3; ++r) {
            cells.SetNumber(At(0, r), 10 * (r + 1));
            cells.SetLabel(At(1, r), names[r]);
            cells.SetNumber(At(2, r), r + 1);
        }
        // Three columns wide, so offsets 0 to 2 are valid and offset 3 is the first one that must
        // answer ERR. The keys ascend, which the approximate numeric lookups need: 25 falls
        // between 20 and 30 and takes the row of 20.
        numbers = cells.Node(At(0, 0), At(2, 2));
        // D1..E3: string keys apple, pear, plum with 1, 2, 3
        const char* fruit[] = {"'apple", "'pear", "'plum"};
        for (int r = 0; r < 3; ++r) {
            cells.SetLabel(At(3, r), fruit[r]);
            cells.SetNumber(At(4, r), r + 1);
        }
        // Text keys match exactly, unlike numbers: "fig" would sort between apple and pear, yet
        // its lookup expects ERR.
        fruits = cells.Node(At(3, 0), At(4, 2));
        // A6..C7: a row table 1, 2, 3 over a, b, c
        const char* letters[] = {"'a", "'b", "'c"};
        for (int c = 0; c < 3; ++c) {
            cells.SetNumber(At(c, 5), c + 1);
            cells.SetLabel(At(c, 6), letters[c]);
        }
        // The keys run across row 6 and the answers lie in row 7. With two rows, offset 1 is the
        // last valid one and offset 2 gives ERR.
        rowTable = cells.Node(At(0, 5), At(2, 6));
        // G1..I3 on sheets A and B: headings Q1, Q2 across, regions down
        auto headings = [&](int sheet, const char* second, int base) {
            cells.SetLabel(At(7, 0, sheet), "'Q1");
            cells.SetLabel(At(8, 0, sheet), "'Q2");
            cells.SetLabel(At(6, 1, sheet), "'north");
            cells.SetLabel(At(6, 2, sheet), second);
            // Values run down each column first: base 1 gives 1 and 2 under Q1, then 3 and 4 under
            // Q2. Base 11 gives 11 to 14, so a result shows at once which sheet and which cell it
            // came from.
            for (int c = 0; c < 2; ++c)
                for (int r = 0; r < 2; ++r) cells.SetNumber(At(7 + c, 1 + r, sheet), base + c * 2 + r);
        };
        headings(0, "'south", 1);
        headings(1, "'east", 11);
        // The corner cell of the second sheet acts as its sheet heading; the lookup by "B" needs
        // it to reach 11 rather than 1. The first sheet's corner gets no label.
        cells.SetLabel(At(6, 0, 1), "'B");
        cross = cells.Node(At(6, 0), At(8, 2));
        // Covers the same rectangle on both sheets. South appears on the first sheet and east on
        // the second, so finding east means going on past the first sheet.
        crossTwo = cells.Node(At(6, 0, 0), At(8, 2, 1));
        // J1..J4 ascending, K1..K3 descending, L1..L2 labels, M1..M2 40 and 5
        for (int r = 0; r < 4; ++r) cells.SetNumber(At(9, r), 10 * (r + 1));
        for (int r = 0; r < 3; ++r) cells.SetNumber(At(10, r), 30 - 10 * r);
        cells.SetLabel(At(11, 0), "'a");
        cells.SetLabel(At(11, 1), "'b");
        // M1 repeats the 40 of J4 to create a tie for the largest value, and the 5 in M2 is below
        // all of J1..J4. MAXCELL must name J4 from the first range, and MINCELL must name M2.
        cells.SetNumber(At(12, 0), 40);
        cells.SetNumber(At(12, 1), 5);
        // ERR and NA sit in separate cells with a node each, so a case can bring in one without
        // the other.
        cells.SetSpecial(At(13, 0), kSpecialErr);
        cells.SetSpecial(At(13, 1), kSpecialNa);
        ascending = cells.Node(At(9, 0), At(9, 3));
        descending = cells.Node(At(10, 0), At(10, 2));
        labels = cells.Node(At(11, 0), At(11, 1));
        pair = cells.Node(At(12, 0), At(12, 1));
        errCell = cells.Node(At(13, 0), At(13, 0));
        naCell = cells.Node(At(13, 1), At(13, 1));
        // TOTAL stands for A1..A3, whose sum 10 + 20 + 30 gives the 60 expected of INDIRECT by
        // name.
        g_totalNode = cells.Node(At(0, 0), At(0, 2));
        // Start from default hooks and set just the name lookup. The add-in and data exchange
        // cases count on the other hooks being at their defaults.
        g_fnLookupHooks = FnLookupHooks{};
        g_fnLookupHooks.nameNode = NameNode;
    }
    void TearDown() override {
        // The hooks are global and outlive the fixture. Left in place, NameNode would hand later
        // tests a node from a sheet they did not build.
        g_fnLookupHooks = FnLookupHooks{};
        ValStackReset(0);
    }
    FakeCells& cells = FakeCells::Get();
    uint32_t numbers = 0, fruits = 0, rowTable = 0, cross = 0, crossTwo = 0, ascending = 0, descending = 0,
             labels = 0, pair = 0, errCell = 0, naCell = 0;
};


// VLOOKUP and HLOOKUP offsets count from the key column or row. With a text key, offset 0 answers
// the position of the match, so plum gives 2. INDEX takes column, row and then sheet, all from
// zero and truncated: 2.9 and 0.5 become column 2, row 0, which is C1 with 1. Row 8192 is one past
// the last zero-based row.
TEST_F(LookupTest, TablesOffsetsAndMeasures) {
    const WantCase cases[] = {
        {"VLOOKUP 25 takes the row of 20", Code().Int(25).Range(numbers).Int(1).Fn(85, 3).End(), WantText("twenty")},
        {"VLOOKUP 20 takes the row of 20", Code().Int(20).Range(numbers).Int(2).Fn(85, 3).End(), WantNumber(2)},
        {"VLOOKUP 40 takes the last row", Code().Int(40).Range(numbers).Int(1).Fn(85, 3).End(), WantText("thirty")},
        {"VLOOKUP 5 is below the first key", Code().Int(5).Range(numbers).Int(1).Fn(85, 3).End(), kWantErr},
        {"VLOOKUP offset equal to the columns", Code().Int(20).Range(numbers).Int(3).Fn(85, 3).End(), kWantErr},
        {"VLOOKUP text key with offset 0", Code().Str("plum").Range(fruits).Int(0).Fn(85, 3).End(), WantNumber(2)},
        {"VLOOKUP text key", Code().Str("pear").Range(fruits).Int(1).Fn(85, 3).End(), WantNumber(2)},
        {"VLOOKUP missing text key", Code().Str("fig").Range(fruits).Int(1).Fn(85, 3).End(), kWantErr},
        {"VLOOKUP number among texts takes the last", Code().Int(3).Range(fruits).Int(1).Fn(85, 3).End(),
         WantNumber(3)},
        {"VLOOKUP of a value table", Code().Int(3).Int(4).Int(1).Fn(85, 3).End(), kWantErr},
        {"VLOOKUP with an NA key", Code().Range(naCell).Range(numbers).Int(1).Fn(85, 3).End(), kWantNa},
        {"VLOOKUP over an ERR cell", Code().Int(25).Range(cells.Node(At(13, 0), At(14, 1))).Int(1).Fn(85, 3).End(),
         kWantErr},
        {"HLOOKUP 2.5", Code().Num(2.5L).Range(rowTable).Int(1).Fn(90, 3).End(), WantText("b")},
        {"HLOOKUP offset 2", Code().Int(2).Range(rowTable).Int(2).Fn(90, 3).End(), kWantErr},
        {"INDEX", Code().Range(numbers).Int(1).Int(2).Fn(98, 3).End(), WantText("thirty")},
        {"INDEX truncates", Code().Range(numbers).Num(2.9L).Num(0.5L).Fn(98, 3).End(), WantNumber(1)},
        {"INDEX outside the range", Code().Range(numbers).Int(3).Int(0).Fn(98, 3).End(), kWantErr},
        {"INDEX sheet offset", Code().Range(crossTwo).Int(2).Int(2).Int(1).Fn(98, 4).End(), WantNumber(14)},
        {"INDEX row 8192", Code().Range(numbers).Int(0).Num(8192).Fn(98, 3).End(), kWantErr},
        {"COLS", Code().Range(numbers).Fn(99, 1).End(), WantNumber(3)},
        {"ROWS", Code().Range(rowTable).Fn(100, 1).End(), WantNumber(2)},
        {"SHEETS", Code().Range(crossTwo).Fn(123, 1).End(), WantNumber(2)},
        {"COLS of a number", Code().Int(3).Fn(99, 1).End(), kWantErr},
        {"ROWS of a range that does not resolve", Code().Range(cells.BadNode()).Fn(100, 1).End(), kWantErr},
        {"ISRANGE of a range", Code().Range(numbers).Fn(126, 1).End(), WantNumber(1)},
        {"ISRANGE of a number", Code().Int(3).Fn(126, 1).End(), WantNumber(0)},
        {"ISRANGE of a range that does not resolve", Code().Range(cells.BadNode()).Fn(126, 1).End(), WantNumber(0)},
    };
    RunWantCases(cases, std::size(cases));
}

// A plain address yields the cell's value, while a leading ! keeps the reference, which is why
// COLS can measure it as 1. ADDRESS takes type, sheet, column and row, counted from one: 2, 2, 27,
// 8192 gives sheet B, column AA and the last row. Row 8192 is valid here although INDEX refuses
// it, because INDEX counts from zero.
TEST_F(LookupTest, ReferenceAndAddressText) {
    const WantCase cases[] = {
        {"INDIRECT of a range sums it", Code().Str("A1..A3").Fn(115, 1).Fn(80, 1).End(), WantNumber(60)},
        {"INDIRECT of an address is the cell's value", Code().Str("A2").Fn(115, 1).End(), WantNumber(20)},
        {"INDIRECT with ! is a reference", Code().Str("!A2").Fn(115, 1).Fn(99, 1).End(), WantNumber(1)},
        {"INDIRECT of a range name", Code().Str("TOTAL").Fn(115, 1).Fn(80, 1).End(), WantNumber(60)},
        {"INDIRECT of nonsense", Code().Str("no such").Fn(115, 1).End(), kWantErr},
        {"INDIRECT of a number", Code().Int(3).Fn(115, 1).End(), kWantErr},
        {"ADDRESS type 1", Code().Int(1).Int(1).Int(3).Int(5).Fn(129, 4).End(), WantText("$A:$C$5")},
        {"ADDRESS type 8", Code().Int(8).Int(1).Int(3).Int(5).Fn(129, 4).End(), WantText("A:C5")},
        {"ADDRESS type 2", Code().Int(2).Int(2).Int(27).Int(8192).Fn(129, 4).End(), WantText("$B:AA$8192")},
        {"ADDRESS row 0", Code().Int(1).Int(1).Int(3).Int(0).Fn(129, 4).End(), kWantErr},
        {"ADDRESS column 257", Code().Int(1).Int(1).Int(257).Int(1).Fn(129, 4).End(), kWantErr},
        {"ADDRESS type 0", Code().Int(0).Int(1).Int(1).Int(1).Fn(129, 4).End(), kWantErr},
    };
    RunWantCases(cases, std::size(cases));
}

// CROSSLOOKUP takes the column heading before the row heading, then an optional sheet heading.
// MATCH answers a zero-based position: 25 in 10, 20, 30, 40 gives 1 for the 20, and in the
// descending 30, 20, 10 with type 2 it gives 0 for the 30. Leaving out the type works like type 1.
TEST_F(LookupTest, HeadingsPositionsAndExtremes) {
    const WantCase cases[] = {
        {"CROSSLOOKUP", Code().Range(cross).Str("Q2").Str("south").Ext(255, 3).End(), WantNumber(4)},
        {"CROSSLOOKUP first column and row", Code().Range(cross).Str("Q1").Str("north").Ext(255, 3).End(),
         WantNumber(1)},
        {"CROSSLOOKUP heading of the wrong kind", Code().Range(cross).Int(0).Str("north").Ext(255, 3).End(), kWantErr},
        {"CROSSLOOKUP missing heading", Code().Range(cross).Str("Q3").Str("south").Ext(255, 3).End(), kWantErr},
        {"CROSSLOOKUP finds the row in the second sheet",
         Code().Range(crossTwo).Str("Q2").Str("east").Ext(255, 3).End(), WantNumber(14)},
        {"CROSSLOOKUP by sheet heading", Code().Range(crossTwo).Str("Q1").Str("north").Str("B").Ext(255, 4).End(),
         WantNumber(11)},
        {"CROSSLOOKUP over one row", Code().Range(cells.Node(At(6, 0), At(8, 0))).Str("Q1").Str("x").Ext(255, 3).End(),
         kWantErr},
        {"MATCH ascending", Code().Int(25).Range(ascending).Ext(246, 2).End(), WantNumber(1)},
        {"MATCH past the end", Code().Int(45).Range(ascending).Int(1).Ext(246, 3).End(), WantNumber(3)},
        {"MATCH below the first", Code().Int(5).Range(ascending).Ext(246, 2).End(), kWantErr},
        {"MATCH exact", Code().Int(30).Range(ascending).Int(0).Ext(246, 3).End(), WantNumber(2)},
        {"MATCH exact missing", Code().Int(35).Range(ascending).Int(0).Ext(246, 3).End(), kWantErr},
        {"MATCH descending", Code().Int(25).Range(descending).Int(2).Ext(246, 3).End(), WantNumber(0)},
        {"MATCH a number among labels", Code().Int(1).Range(labels).Int(0).Ext(246, 3).End(), kWantErr},
        {"MATCH a label", Code().Str("b").Range(labels).Int(0).Ext(246, 3).End(), WantNumber(1)},
        {"MATCH of a range", Code().Range(pair).Range(ascending).Ext(246, 2).End(), kWantErr},
        {"MATCH type 3", Code().Int(1).Range(ascending).Int(3).Ext(246, 3).End(), kWantErr},
        {"MAXCELL prefers the first range", Code().Range(ascending).Range(pair).Ext(282, 2).End(), WantText("$A:$J$4")},
        {"MINCELL", Code().Range(ascending).Range(pair).Ext(284, 2).End(), WantText("$A:$M$2")},
        {"MAXCELL over an NA cell", Code().Range(pair).Range(naCell).Ext(282, 2).End(), kWantNa},
        {"MAXCELL over an ERR cell", Code().Range(pair).Range(errCell).Ext(282, 2).End(), kWantErr},
        {"MAXCELL over labels", Code().Range(labels).Ext(282, 1).End(), kWantNa},
        {"MAXCELL of a value", Code().Int(3).Ext(282, 1).End(), kWantErr},
    };
    RunWantCases(cases, std::size(cases));
}

// Column letters count in base 26 without a zero: IV is 9 * 26 + 22 = 256, the last column, so IW
// fails. Hex text is a signed 32-bit value of at most eight digits, so FFFFFFFF is -1, and nine
// characters fail even when the value is 1. In the other direction 255.9 is cut to 255, and 2^31
// is one above the largest value accepted.
TEST_F(LookupTest, Conversions) {
    const WantCase cases[] = {
        {"COLLETTER 256", Code().Int(256).Ext(261, 1).End(), WantText("IV")},
        {"COLLETTER 27", Code().Int(27).Ext(261, 1).End(), WantText("AA")},
        {"COLLETTER 26", Code().Int(26).Ext(261, 1).End(), WantText("Z")},
        {"COLLETTER 257", Code().Int(257).Ext(261, 1).End(), kWantErr},
        {"COLLETTER 0", Code().Int(0).Ext(261, 1).End(), kWantErr},
        {"COLLETTER of IV", Code().Str("IV").Ext(261, 1).End(), WantNumber(256)},
        {"COLLETTER of iv", Code().Str("iv").Ext(261, 1).End(), WantNumber(256)},
        {"COLLETTER of Z", Code().Str("Z").Ext(261, 1).End(), WantNumber(26)},
        {"COLLETTER of AZ", Code().Str("AZ").Ext(261, 1).End(), WantNumber(52)},
        {"COLLETTER of IW", Code().Str("IW").Ext(261, 1).End(), kWantErr},
        {"COLLETTER of A1", Code().Str("A1").Ext(261, 1).End(), kWantErr},
        {"HEXTONUM FFFFFFFF", Code().Str("FFFFFFFF").Fn(146, 1).End(), WantNumber(-1)},
        {"HEXTONUM ff", Code().Str("ff").Fn(146, 1).End(), WantNumber(255)},
        {"HEXTONUM 7FFFFFFF", Code().Str("7FFFFFFF").Fn(146, 1).End(), WantNumber(2147483647)},
        {"HEXTONUM nine characters", Code().Str("000000001").Fn(146, 1).End(), kWantErr},
        {"HEXTONUM 1G", Code().Str("1G").Fn(146, 1).End(), kWantErr},
        {"NUMTOHEX -1", Code().Int(-1).Fn(147, 1).End(), WantText("FFFFFFFF")},
        {"NUMTOHEX 255.9", Code().Num(255.9L).Fn(147, 1).End(), WantText("FF")},
        {"NUMTOHEX 0", Code().Int(0).Fn(147, 1).End(), WantText("0")},
        {"NUMTOHEX 2^31", Code().Num(2147483648.0L).Fn(147, 1).End(), kWantErr},
        {"NATTEXT keeps ASCII", Code().Str("Abc 1").Fn(151, 1).End(), WantText("Abc 1")},
        {"NATTEXT of a number", Code().Int(1).Fn(152, 1).End(), kWantErr},
        {"ISFILE of a file that is not open", Code().Str("NOSUCH").Ext(244, 1).End(), WantNumber(0)},
        {"ISFILE on disk", Code().Str("NOSUCH").Int(1).Ext(244, 2).End(), WantNumber(0)},
        {"ISFILE type 2", Code().Str("NOSUCH").Int(2).Ext(244, 2).End(), kWantErr},
        {"ADDINKNOWN without add-ins", Code().Str("X").Ext(266, 1).End(), WantNumber(0)},
        {"ADDINCALL without add-ins", Code().Str("X").Int(1).Ext(279, 2).End(), kWantErr},
        {"LINKDATA without data exchange", Code().Str("A").Str("B").Str("C").Ext(267, 3).End(), kWantNa},
    };
    RunWantCases(cases, std::size(cases));
}

}  // namespace
