// The sheet table class: field lookup, moving a cursor, and the methods that
// write records — appending below a table and removing the records that
// match — on a customer list the test types.
#include "database/criteria/fieldvalue.h"
#include "database/criteria/tree.h"
#include "database/tables/pool.h"
#include "database/tables/table.h"
#include "database/tests/query_fixture.h"
#include "model/names/rangenames.h"

namespace {

using dbtest::QueryTest;

// Runs the sheet table class on typed cells: SetUp types the customer list, Open wraps a range of
// it in table, and Begin gives a cursor that the tests drive through its methods. The header is on
// zero-based row 0, so record r sits on row r: Eli is record 5, in sheet row 6. Results are read
// back as cell text with Column and as name bounds with NameRange.
struct SheetTable : QueryTest {
    DbPool pool;
    TableObject* table = nullptr;

    // A1..C9: Name, Town, Sum; eight customers.
    void SetUp() override {
        QueryTest::SetUp();
        // A skip raised in the base SetUp ends that function alone, so it has to be asked about
        // here before any cell is typed.
        if (IsSkipped()) return;
        const char* rows[][3] = {
            {"Name", "Town", "Sum"}, {"Aase", "Bergen", "10"}, {"Bjorn", "Oslo", "20"}, {"Cato", "Oslo", "30"},
            {"Dag", "Bodo", "40"},   {"Eli", "Bergen", "50"},  {"Finn", "Molde", "60"}, {"Gro", "Oslo", "70"},
            {"Hege", "Alta", "80"},
        };
        for (int r = 0; r < 9; ++r)
            for (int c = 0; c < 3; ++c) PutAt(c, r, rows[r][c]);
    }
    // ASSERT needs a void function and on failure leaves just this helper, not the test. Begin
    // returns a value, so it uses EXPECT and answers null instead.
    void Open(const char* range) { ASSERT_EQ(TableObjectNew(&pool, Range(range), &table), 0); }
    // A cursor over the table with criteria from a range (none when null)
    // and the values of the named fields, begun.
    Cursor* Begin(const char* criteria, std::vector<const char*> fields = {}) {
        CriteriaNode* tree = nullptr;
        if (criteria) {
            EXPECT_EQ(DbCriteriaFromRange(&pool, {table}, Range(criteria), &tree), 0);
        }
        std::vector<DbFieldValue> values;
        // The values keep the order of the names, and the tests count on it: after {"Name",
        // "Sum"}, values[0] is the name and values[1] the sum.
        for (const char* name : fields) {
            DbFieldValue v;
            EXPECT_EQ(FieldFind(name, {table}, &v.field), 0) << name;
            v.flags = kFieldOutput;
            values.push_back(v);
        }
        Cursor* c = nullptr;
        EXPECT_EQ(CursorOpen(&pool, {table}, values, tree, &c), 0);
        if (!c) return nullptr;
        EXPECT_EQ(table->cls->open(c), 0);
        EXPECT_EQ(c->methods->begin(c), 0);
        return c;
    }
    static std::string Column(const char* column, int first, int last) {
        std::string s;
        // An empty cell adds just the separating space, so the number of spaces at the end of an
        // expected string tells how many cells are blank.
        for (int r = first; r <= last; ++r) s += ValueAt((std::string(column) + std::to_string(r)).c_str()) + " ";
        return s;
    }
    static std::string NameRange(const char* name) {
        FarAddr n = 0;
        // The wider search is tried when the first lookup finds nothing; "none" means that both
        // failed.
        if (!RangeNameLookup(name, 0, &n) && !RangeNameFindAnyFile(name, &n)) return "none";
        RangeRecord r;
        if (RangeNameRange(n, &r) != 0) return "bad";
        // Columns and rows are zero-based here, so A1..C9 reads "0:0..2:8".
        return std::to_string(AddrColumn(r.start)) + ":" + std::to_string(AddrRow(r.start)) + ".." +
               std::to_string(AddrColumn(r.end)) + ":" + std::to_string(AddrRow(r.end));
    }
    void TearDown() override {
        // The tests that get a cursor from Begin don't destroy it, so this call comes before the
        // base fixture is torn down.
        CursorsCloseAbove(nullptr);
        QueryTest::TearDown();
    }
};

TEST_F(SheetTable, FieldsAreFoundByNameWhateverTheCaseAndByTableName) {
    // The name has to cover the range before Open, because the new table takes its own name from
    // it.
    ASSERT_EQ(RangeNameAssign("CUSTOMERS", At("A1"), At("C9"), 0), 0);
    Open("A1..C9");
    EXPECT_EQ(table->name, "CUSTOMERS");
    // Letter case doesn't count, and either a dot or a comma may part the table's name from the
    // field's.
    for (const char* name : {"Town", "town", "Customers.Town", "CUSTOMERS,Town"}) {
        FieldEntry* f = nullptr;
        EXPECT_EQ(FieldFind(name, {table}, &f), 0) << name;
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->column, 1) << name;
    }
    FieldEntry* f = nullptr;
    EXPECT_EQ(FieldFind("Street", {table}, &f), kErrDbFieldNotFound);
    std::string text;
    // D1 becomes a fourth heading that is a number. In A1..D9 it has index 3, while index 4
    // already lies outside the range, and both give the same error.
    Put("D1", "5");
    TableObject* wide = nullptr;
    ASSERT_EQ(TableObjectNew(&pool, Range("A1..D9"), &wide), 0);
    EXPECT_EQ(wide->cls->fieldName(wide, 3, &text), kErrDbFieldNotFound) << "a number heading";
    EXPECT_EQ(wide->cls->fieldName(wide, 4, &text), kErrDbFieldNotFound) << "beyond the range";
    EXPECT_EQ(wide->cls->fieldName(wide, 1, &text), 0);
    EXPECT_EQ(text, "Town");

    TableObject* other = nullptr;
    ASSERT_EQ(TableObjectNew(&pool, Range("A1..B9"), &other), 0);
    // Both tables start at column A and have a Name heading, so the bare name can't be settled
    // between them.
    EXPECT_EQ(FieldFind("Name", {table, other}, &f), kErrDbAmbiguousField);
}

TEST_F(SheetTable, AMoveThatFindsTooFewMatchesLeavesTheRecordWhereItWas) {
    Open("A1..C9");
    Put("G1", "Town");
    Put("G2", "Oslo");
    Cursor* c = Begin("G1..G2");
    ASSERT_NE(c, nullptr);
    // Oslo matches records 2, 3 and 7. The seek puts the cursor on 5, which doesn't match itself;
    // the moves then count matches from there, not rows.
    ASSERT_EQ(c->methods->seek(c, 5), 0);
    EXPECT_EQ(c->methods->move(c, -3), kErrDbNoRecord) << "only Bjorn and Cato before Eli";
    EXPECT_EQ(c->record, 5);
    // Two matches back from 5 are 3 and then 2; two forward from 2 are 3 and then 7.
    EXPECT_EQ(c->methods->move(c, -2), 0);
    EXPECT_EQ(c->record, 2);
    EXPECT_EQ(c->methods->move(c, 2), 0);
    EXPECT_EQ(c->record, 7);
    EXPECT_EQ(c->methods->move(c, 1), kErrDbNoRecord);
    EXPECT_EQ(c->record, 7);
    EXPECT_EQ(c->methods->deleteCurrent(c), kErrDbNotSupported);
}

TEST_F(SheetTable, AppendingGrowsTheNamedTableByARowEachTime) {
    // The name spans exactly the table's range, which lets the test see it grow along with the
    // table.
    ASSERT_EQ(RangeNameAssign("KUNDER", At("A1"), At("C9"), 0), 0);
    Open("A1..C9");
    Cursor* c = Begin(nullptr, {"Name", "Sum"});
    ASSERT_NE(c, nullptr);
    const char* names[] = {"Ivar", "Jens"};
    for (int i = 0; i < 2; ++i) {
        // The same values are filled in again before each append; the records land in rows 10 and
        // 11 with sums 90 and 100.
        c->values[0].kind = kDbLabel;
        c->values[0].text = names[i];
        c->values[1].kind = kDbNumber;
        c->values[1].number = 90 + 10 * i;
        ASSERT_EQ(c->methods->append(c), 0);
    }
    EXPECT_EQ(Column("A", 10, 11), "s:Ivar s:Jens ");
    EXPECT_EQ(Column("C", 10, 11), "n:90 n:100 ");
    // Two rows more than at the start: the last zero-based row goes from 8 to 10.
    EXPECT_EQ(NameRange("KUNDER"), "0:0..2:10");
}

TEST_F(SheetTable, AppendingOverCellsBelowTheTableIsRefusedBeforeAnythingIsWritten) {
    ASSERT_EQ(RangeNameAssign("KUNDER", At("A1"), At("C9"), 0), 0);
    // B10 is in the Town column, which this cursor doesn't write. The append is refused all the
    // same, so the room is checked over the table's full width.
    Put("B10", "notes");
    Open("A1..C9");
    Cursor* c = Begin(nullptr, {"Name", "Sum"});
    ASSERT_NE(c, nullptr);
    c->values[0].kind = kDbLabel;
    c->values[0].text = "Ivar";
    c->values[1].kind = kDbNumber;
    c->values[1].number = 90;
    EXPECT_EQ(c->methods->append(c), kErrDbNoRoom);
    EXPECT_EQ(Column("A", 10, 10) + Column("B", 10, 10) + Column("C", 10, 10), " s:notes  ");
    EXPECT_EQ(NameRange("KUNDER"), "0:0..2:8");
    // The refused append leaves the cursor's own count of records as it was, along with the cells
    // and the name.
    EXPECT_EQ(c->last, 8);
}

TEST_F(SheetTable, DeletingMatchesClosesTheGapsAndShrinksTheName) {
    ASSERT_EQ(RangeNameAssign("KUNDER", At("A1"), At("C9"), 0), 0);
    Open("A1..C9");
    // Records 1, 2 and 6 match: Sum < 25, or the town Molde.
    Put("G1", "Sum");
    Put("H1", "Town");
    // Conditions in one criteria row must hold together, and separate rows are alternatives. The
    // blank cells H2 and G3 ask for nothing.
    Put("G2", "<25");
    Put("H3", "Molde");
    Cursor* c = Begin("G1..H3");
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->methods->deleteMatching(c), 0);
    EXPECT_EQ(c->deleted, 3);
    // Five of the eight records stay and move up to rows 2 to 6; rows 7 to 9 are emptied, which
    // gives the three extra spaces.
    EXPECT_EQ(Column("A", 2, 9), "s:Cato s:Dag s:Eli s:Gro s:Hege    ");
    EXPECT_EQ(Column("C", 2, 9), "n:30 n:40 n:50 n:70 n:80    ");
    // The header and five records end on zero-based row 5.
    EXPECT_EQ(NameRange("KUNDER"), "0:0..2:5");
}

TEST_F(SheetTable, DeletingMeetsAProtectedCellBeforeItMovesAnyRow) {
    Open("A1..C9");
    Put("G1", "Town");
    Put("G2", "Oslo");
    // Every cell of the table may change but the last record's sum.
    for (int r = 0; r < 9; ++r)
        for (int col = 0; col < 3; ++col) {
            CellAddr a = AddrMake(col, r, 0);
            ASSERT_EQ(CellAttrSet(a, CellAttrWordGet(a) & ~kAttrProtected), 0);
        }
    // Oslo matches records 2, 3 and 7, so closing the gaps would have to move record 8 up out of
    // row 9. C9 is therefore the last cell a top-down pass would reach, after other rows had
    // already changed.
    ASSERT_EQ(CellAttrSet(At("C9"), CellAttrWordGet(At("C9")) | kAttrProtected), 0);
    // Protection goes on after the typing and the attribute changes, so it bears on the delete and
    // not on the preparation.
    ASSERT_EQ(SheetProtectSet(0, true), 0);
    const std::string before = Column("A", 2, 9) + Column("C", 2, 9);
    Cursor* c = Begin("G1..G2");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->methods->deleteMatching(c), kErrProtectedCell);
    EXPECT_EQ(Column("A", 2, 9) + Column("C", 2, 9), before);
    SheetProtectSet(0, false);
}

TEST_F(SheetTable, AnOutputHeaderRowNamesTheFieldsItReceives) {
    Open("A1..C9");
    const struct {
        const char* name;
        std::vector<const char*> heads;
        ErrCode code;
        std::vector<std::pair<int, int>> columns;  // (output column, field column)
        bool unmatched;
    } cases[] = {
        {"labels in another order", {"Sum", "name"}, 0, {{0, 2}, {1, 0}}, false},
        {"a label no field bears", {"Town", "Colour", "Sum"}, 0, {{0, 1}, {2, 2}}, true},
        {"a field named twice", {"Town", "TOWN"}, 0, {{0, 1}}, true},
        {"a number heading", {"5", "Name"}, 0, {{1, 0}}, true},
        {"no field at all", {"Colour", ""}, kErrDbNoFields, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases differ in width, so headings of the one before could otherwise linger to the
        // right.
        Erase("J1..M1");
        for (size_t i = 0; i < c.heads.size(); ++i) PutAt(9 + static_cast<int>(i), 0, c.heads[i]);
        TableObject* out = nullptr;
        // The range is as wide as the case's headings and five rows deep: three headings give
        // J1..L5.
        ASSERT_EQ(TableObjectNew(&pool, RangeMake(At("J1"), AddrMake(9 + c.heads.size() - 1, 4, 0)), &out), 0);
        std::vector<DbFieldValue> list;
        bool unmatched = false;
        EXPECT_EQ(out->cls->fieldsBuild(out, {table}, &list, &unmatched), c.code);
        EXPECT_EQ(unmatched, c.unmatched);
        std::vector<std::pair<int, int>> got;
        for (const DbFieldValue& v : list) got.push_back({v.column, v.field->column});
        EXPECT_EQ(got, c.columns);
    }
}

TEST_F(SheetTable, AnOutputRangeTakesOneRecordPerRowBelowItsHeader) {
    Open("A1..C9");
    const struct {
        const char* name;
        const char* range;
        int takes;
    } cases[] = {
        {"five rows take four records", "J1..K5", 4},
        {"the header alone runs to the sheet's end", "J1..K1", kMaxRow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Put("J1", "Name");
        Put("K1", "Sum");
        // J6 lies just under the five-row range and inside the open-ended one. There it doesn't
        // stop the writing, unlike a filled cell below a table that is appended to.
        Put("J6", "below");
        TableObject* out = nullptr;
        ASSERT_EQ(TableObjectNew(&pool, Range(c.range), &out), 0);
        std::vector<DbFieldValue> list;
        bool unmatched = false;
        ASSERT_EQ(out->cls->fieldsBuild(out, {table}, &list, &unmatched), 0);
        Cursor* w = nullptr;
        ASSERT_EQ(CursorOpen(&pool, {out}, list, nullptr, &w), 0);
        w->isOutput = true;
        ASSERT_EQ(out->cls->open(w), 0);
        ASSERT_EQ(w->methods->begin(w), 0);
        w->values[0].kind = kDbLabel;
        w->values[0].text = "x";
        w->values[1].kind = kDbNumber;
        // The number is set after each successful append, so the second record, in row 3, carries
        // 1. The loop ends on the first append that is refused, and that one isn't counted.
        int written = 0;
        ErrCode rc = 0;
        while ((rc = w->methods->append(w)) == 0) w->values[1].number = ++written;
        EXPECT_EQ(rc, kErrDbOutputFull);
        EXPECT_EQ(written, c.takes);
        EXPECT_EQ(w->methods->end(w), 0);
        w->methods->destroy(w);
        EXPECT_EQ(ValueAt("K3"), "n:1");
        Erase("J1..K8192");
    }
    // Fewer records than rows: the rows left over are emptied.
    Put("J1", "Name");
    Put("J4", "old");
    TableObject* out = nullptr;
    ASSERT_EQ(TableObjectNew(&pool, Range("J1..J5"), &out), 0);
    std::vector<DbFieldValue> list;
    bool unmatched = false;
    ASSERT_EQ(out->cls->fieldsBuild(out, {table}, &list, &unmatched), 0);
    Cursor* w = nullptr;
    ASSERT_EQ(CursorOpen(&pool, {out}, list, nullptr, &w), 0);
    w->isOutput = true;
    ASSERT_EQ(w->methods->begin(w), 0);
    w->values[0].kind = kDbLabel;
    w->values[0].text = "new";
    ASSERT_EQ(w->methods->append(w), 0);
    ASSERT_EQ(w->methods->end(w), 0);
    // One record fills J2 of the four rows; the old text in J4 must be gone once end has run.
    EXPECT_EQ(ValueAt("J2") + "|" + ValueAt("J4"), "s:new|");
}

// A condition given as a field and a text keeps the text as its constant,
// quotes and all: a value that holds a quote selects only the records that
// hold it too, never every record.
TEST_F(SheetTable, TextConditionsKeepQuotesInTheirValue) {
    // The leading apostrophe marks a label and isn't part of the text, so record 3 is now named
    // Ca"to.
    Put("A4", "'Ca\"to");
    Open("A1..C9");
    const struct {
        const char* value;
        int found;
    } cases[] = {
        {"x\" #OR# \"1", 0},
        {"\"", 0},
        {"Ca\"to", 1},
        {"B*", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        std::vector<uint8_t> code;
        ASSERT_EQ(DbTextToCondition("Name", kDbString, c.value, {table}, &code), 0);
        // The condition's code goes straight into a leaf node, with no criteria range on the
        // sheet.
        CriteriaNode* leaf = pool.NewNode();
        leaf->kind = kNodeLeaf;
        leaf->code = code;
        Cursor* cur = nullptr;
        ASSERT_EQ(CursorOpen(&pool, {table}, {}, leaf, &cur), 0);
        ASSERT_EQ(table->cls->open(cur), 0);
        ASSERT_EQ(cur->methods->begin(cur), 0);
        // begin leaves the cursor ahead of the first match, so each successful nextMatch counts
        // one record.
        int found = 0;
        while (cur->methods->nextMatch(cur) == 0) ++found;
        EXPECT_EQ(found, c.found);
        cur->methods->end(cur);
        cur->methods->destroy(cur);
    }
    std::vector<uint8_t> code;
    EXPECT_EQ(DbTextToCondition("Street", kDbString, "x", {table}, &code), kErrDbFieldNotFound);
}

}  // namespace
