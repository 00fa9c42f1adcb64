/*
 * Checks the sort command on small sheets: the order of unlike kinds, several keys, ranges over
 * more than one sheet, and what happens to formulas and cell formats when records move. Tests
 * enter data, store a data range and numbered keys, call SortRun and compare whole columns as text
 * joined by bars. The range and keys stay set between runs, so a test can change one of them and
 * sort again. Where undo is tested, the sort goes through Command so that UndoCommand can take it
 * back as one step.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/analysis/common.h"
#include "model/analysis/sortcmd.h"
#include "model/analysis/tests/analysis_fixture.h"
#include "model/formula/decompile.h"

namespace analysis_test {
namespace {

class SortCommandTest : public AnalysisTest {
protected:
    static std::string Text(CellAddr a) {
        // The buffer starts as an empty string, so there is valid text to return even if nothing
        // is written to it.
        char out[600] = "";
        CellFormulaText(a, out, sizeof out);
        return out;
    }
    static char Asc() { return SortAscendingLetter(); }
    static char Desc() { return SortDescendingLetter(); }
    static void Key(int n, const char* cell, char order) { ASSERT_EQ(SortSetKey(n, R(cell), order), 0); }
    static void Data(const char* range) {
        RangeRecord r = R(range);
        ASSERT_EQ(SortSetDataRange(&r, false), 0);
    }
};

// Unlike kinds order blank < label < NA < number < ERR; a descending key
// turns that round.
TEST_F(SortCommandTest, OneKeyOrdersMixedKinds) {
    struct Case {
        bool descending;
        const char* values;
        const char* tags;
    };
    // The tags are the original row numbers. Ascending, the blank of row 3 comes first, then
    // 'apple from row 6 and 'pear from row 1, so the tags begin 3|6|1.
    const Case cases[] = {
        {false, "|'apple|'pear|NA|-1|2|10|ERR", "3|6|1|5|4|7|0|2"},
        {true, "ERR|10|2|-1|NA|'pear|'apple|", "2|0|7|4|5|1|6|3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.descending ? "descending" : "ascending");
        Reset();
        const char* values[] = {"10", "'pear", "@ERR", "", "-1", "@NA", "'apple", "2"};
        // Column B carries a tag of the row so that whole rows are seen to move.
        for (int i = 0; i < 8; ++i) {
            // The empty entry is not typed at all, so that the cell is truly blank.
            if (*values[i]) {
                ASSERT_EQ(CellEnterTyped(AddrMake(0, i, 0), values[i]), 0);
            }
            ASSERT_EQ(CellStoreNumberValue(AddrMake(1, i, 0), i), 0);
        }
        Data("A1..B8");
        Key(1, "A1", c.descending ? Desc() : Asc());
        ASSERT_EQ(SortRun(), 0);
        EXPECT_EQ(Column("A1", 8), c.values);
        EXPECT_EQ(Column("B1", 8), c.tags);
    }
}

TEST_F(SortCommandTest, SecondKeyDecidesBetweenEqualPrimaries) {
    Fill("A1", {{"'b", "3", "'r1"},
                {"'a", "2", "'r2"},
                {"'b", "1", "'r3"},
                {"'a", "5", "'r4"},
                {"'c", "0", "'r5"},
                {"'a", "4", "'r6"}});
    Data("A1..C6");
    Key(1, "A1", Asc());
    Key(2, "B1", Desc());
    ASSERT_EQ(SortRun(), 0);
    // The three 'a records have 2, 5 and 4 in column B; descending that is 5, 4, 2, hence r4, r6,
    // r2. The 'b records follow with 3 before 1.
    EXPECT_EQ(Column("C1", 6), "'r4|'r6|'r2|'r1|'r3|'r5");
}

// Ten records and more go through the partition; equal keys end up side by
// side whatever order they take.
TEST_F(SortCommandTest, LongRangeWithRepeatedKeysGroupsThem) {
    const int n = 300;
    for (int i = 0; i < n; ++i) {
        // The key can be worked out again from the tag in column B, so each record can be checked
        // after the sort without knowing how equal keys were arranged.
        ASSERT_EQ(CellStoreNumberValue(AddrMake(0, i, 0), (i * 37) % 11), 0);
        ASSERT_EQ(CellStoreNumberValue(AddrMake(1, i, 0), i), 0);
    }
    Data("A1..B300");
    Key(1, "A1", Asc());
    ASSERT_EQ(SortRun(), 0);
    // Keys run from 0 to 10, so -1 is below the first one whatever it is.
    long double prev = -1;
    long double tagSum = 0;
    for (int i = 0; i < n; ++i) {
        long double v, t;
        ASSERT_TRUE(CellNumberAt(AddrMake(0, i, 0), &v));
        ASSERT_TRUE(CellNumberAt(AddrMake(1, i, 0), &t));
        EXPECT_LE(prev, v) << i;
        EXPECT_EQ(static_cast<int>(t) * 37 % 11, static_cast<int>(v)) << "row " << i << " lost its partner";
        prev = v;
        tagSum += t;
    }
    // The tags 0 to 299 add up to 44850; a record lost or written twice would normally change the
    // sum.
    EXPECT_EQ(tagSum, n * (n - 1) / 2);
}

TEST_F(SortCommandTest, EverySheetOfTheRangeIsSortedOnItsOwn) {
    Fill("A:A1", {{"3"}, {"1"}, {"2"}});
    Fill("B:A1", {{"'z"}, {"'x"}, {"'y"}});
    Fill("C:A1", {{"9"}, {"8"}, {"7"}});
    Data("A:A1..C:A3");
    // The key is given on the first sheet, yet its column serves for the other sheets too.
    Key(1, "A:A1", Asc());
    ASSERT_EQ(SortRun(), 0);
    EXPECT_EQ(Column("A:A1", 3), "1|2|3");
    EXPECT_EQ(Column("B:A1", 3), "'x|'y|'z");
    EXPECT_EQ(Column("C:A1", 3), "7|8|9");
}

// A record's formula moves as a copy of it would: relative references
// shift with the record, absolute ones stay; a formula outside the range
// keeps naming the rows it named.
TEST_F(SortCommandTest, FormulasAreReBasedByTheirRecordsShift) {
    struct Case {
        const char* name;
        const char* formulas[3];   // column B of the records 3, 1, 2
        const char* sorted;        // column B after the sort, as text
    };
    // The records 1 and 2 each move up one row and 3 moves down two. So +A2*10 becomes +A1*10 in
    // the record 1, and +D1 becomes +D3 in the record 3. In +A$3 the row is fixed and the column
    // does not shift, so it stays as it is.
    const Case cases[] = {
        {"own record", {"+A1*10", "+A2*10", "+A3*10"}, "+A1*10|+A2*10|+A3*10"},
        {"outside the range", {"+D1", "+D2", "+D3"}, "+D1|+D2|+D3"},
        {"absolute", {"+$D$1", "+$D$2", "+A$3"}, "+$D$2|+A$3|+$D$1"},
        {"the next record", {"+A2", "+A3", "+A4"}, "+A2|+A3|+A4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        Fill("A1", {{"3", c.formulas[0]}, {"1", c.formulas[1]}, {"2", c.formulas[2]}});
        Enter("E1", "+B1");   // outside the range, on the first row
        Data("A1..B3");
        Key(1, "A1", Asc());
        ASSERT_EQ(Command([] { return SortRun(); }), 0);
        EXPECT_EQ(Column("A1", 3), "1|2|3");
        std::string texts;
        for (int i = 0; i < 3; ++i) texts += (i ? "|" : "") + Text(AddrMake(1, i, 0));
        EXPECT_EQ(texts, c.sorted);
        // B1 now holds another record, but this formula did not move and must still name B1.
        EXPECT_EQ(Text(CellAt("E1")), "+B1");
        ASSERT_EQ(UndoCommand(), 0);
        texts.clear();
        for (int i = 0; i < 3; ++i) texts += (i ? "|" : "") + Text(AddrMake(1, i, 0));
        EXPECT_EQ(texts, std::string(c.formulas[0]) + "|" + c.formulas[1] + "|" + c.formulas[2]);
    }
}

TEST_F(SortCommandTest, ReBasedFormulasShowTheirOwnRecordsValues) {
    Fill("A1", {{"3", "+A1*10"}, {"1", "+A2*10"}, {"2", "+A3*10"}});
    // Calculating before the sort gives the formulas values for their old places; the second pass
    // must replace them with values for the new ones.
    RecalcIfNeeded(true);
    Data("A1..B3");
    Key(1, "A1", Asc());
    ASSERT_EQ(SortRun(), 0);
    RecalcIfNeeded(true);
    EXPECT_EQ(Column("B1", 3), "10|20|30");
}

TEST_F(SortCommandTest, SettingsThatDoNotMakeASort) {
    Fill("A1", {{"2"}, {"1"}});
    // Nothing set yet.
    EXPECT_EQ(SortRun(), kAnalysisNothing);
    Data("A1..B2");
    EXPECT_EQ(SortRun(), kAnalysisNothing);
    // C1 lies outside A1..B2. Storing such a key is accepted, and the error comes from SortRun.
    Key(1, "C1", Asc());
    EXPECT_EQ(SortRun(), kErrSortKeyOutside);
    Key(1, "A1", Asc());
    Key(3, "B1", Asc());
    // Keys 1 and 3 are set without key 2, which is refused. The data must be left in its old
    // order.
    EXPECT_EQ(SortRun(), kErrSortKeysGap);
    EXPECT_EQ(Column("A1", 2), "2|1");
    // A bad order letter or a key number of 0 is refused when the key is set, before any sort.
    EXPECT_EQ(SortSetKey(1, R("A1"), 'x'), kErrMacroArgValue);
    EXPECT_EQ(SortSetKey(0, R("A1"), Asc()), kErrSortNotRange);
}

TEST_F(SortCommandTest, LowerCaseOrderLetterAndOneRowRange) {
    Fill("A1", {{"2", "'b"}, {"1", "'a"}});
    Data("A1..B1");
    // The arithmetic turns the descending letter into lower case; it must be accepted and read
    // back in upper case.
    ASSERT_EQ(SortSetKey(1, R("A1"), static_cast<char>(Desc() - 'A' + 'a')), 0);
    ASSERT_EQ(SortRun(), 0);
    EXPECT_EQ(Column("A1", 2), "2|1");
    RangeRecord key;
    char order = 0;
    ASSERT_TRUE(SortGetKey(1, &key, &order));
    EXPECT_EQ(order, Desc());
    // Changing the data range keeps the key, so this sort still runs descending and 2 stays ahead
    // of 1.
    Data("A1..B2");
    ASSERT_EQ(SortRun(), 0);
    EXPECT_EQ(Column("B1", 2), "'b|'a");
}

TEST_F(SortCommandTest, UndoPutsTheRowsBack) {
    Fill("A1", {{"3", "'c"}, {"1", "'a"}, {"2", "'b"}});
    Data("A1..B3");
    Key(1, "A1", Asc());
    ASSERT_EQ(Command([] { return SortRun(); }), 0);
    EXPECT_EQ(Column("B1", 3), "'a|'b|'c");
    ASSERT_EQ(UndoCommand(), 0);
    EXPECT_EQ(Column("A1", 3), "3|1|2");
    EXPECT_EQ(Column("B1", 3), "'c|'a|'b");
}

TEST_F(SortCommandTest, ResetIsUndoneWithItsKeys) {
    Fill("A1", {{"3"}, {"1"}, {"2"}});
    Data("A1..A3");
    Key(1, "A1", Desc());
    ASSERT_EQ(Command([] { return SortReset(); }), 0);
    // The reset has removed both the data range and the key, so there is nothing to sort.
    EXPECT_EQ(SortRun(), kAnalysisNothing);
    RangeRecord key;
    char order;
    EXPECT_FALSE(SortGetKey(1, &key, &order));
    ASSERT_EQ(UndoCommand(), 0);
    ASSERT_TRUE(SortGetKey(1, &key, &order));
    EXPECT_EQ(order, Desc());
    // Running the sort after the undo shows that the data range has come back too, as the key
    // alone would not be enough.
    ASSERT_EQ(SortRun(), 0);
    EXPECT_EQ(Column("A1", 3), "3|2|1");
}

}  // namespace
}  // namespace analysis_test

namespace analysis_test {
namespace {

TEST_F(SortCommandTest, CellFormatsMoveWithTheirRows) {
    Fill("A1", {{"3"}, {"1"}, {"2"}});
    ASSERT_EQ(RangeSetAttr(R("A2"), 0x7F, 0x01), 0);   // the 1 has a format of its own
    // The mask 0x7F limits the comparison to the same bits that RangeSetAttr was told to change.
    AttrWord before = CellAttrWordGet(CellAt("A2")) & 0x7F;
    Data("A1..A3");
    Key(1, "A1", Asc());
    ASSERT_EQ(SortRun(), 0);
    EXPECT_EQ(Column("A1", 3), "1|2|3");
    EXPECT_EQ(CellAttrWordGet(CellAt("A1")) & 0x7F, before);
    // A2 now holds the record that came from A3, which had no format of its own, so the format
    // must have left with the 1.
    EXPECT_NE(CellAttrWordGet(CellAt("A2")) & 0x7F, before);
}

}  // namespace
}  // namespace analysis_test

namespace analysis_test {
namespace {

// Setting names are kept upper-cased; every key number must still keep its
// own range and order, lower-case letters and the letters of the Windows
// set among them.
TEST_F(SortCommandTest, EveryKeyNumberKeepsItsOwnSetting) {
    for (int key = 1; key <= kSortKeysMax; ++key) {
        RangeRecord r = R("A1");
        // The row equals the key number, so no two keys share a range, and the remainder keeps the
        // column below 200.
        r.start = r.end = AddrMake(key % 200, key, 0);
        ASSERT_EQ(SortSetKey(key, r, key % 2 ? Asc() : Desc()), 0) << key;
    }
    // Reading starts after all keys are stored. If two key numbers shared one name, the earlier
    // key would now show the later one's range.
    for (int key = 1; key <= kSortKeysMax; ++key) {
        RangeRecord r;
        char order = 0;
        ASSERT_TRUE(SortGetKey(key, &r, &order)) << key;
        EXPECT_EQ(r.start, AddrMake(key % 200, key, 0)) << key;
        EXPECT_EQ(order, key % 2 ? Asc() : Desc()) << key;
    }
}

}  // namespace
}  // namespace analysis_test
