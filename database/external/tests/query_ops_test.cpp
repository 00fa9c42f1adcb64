// The data-query operations over outside tables: Extract, Unique and
// Delete over an SQLite table and a PostgreSQL table select, leave and
// remove the rows that the sqlite3 shell and psql select with the
// equivalent SQL, with and without pushdown; a Delete that fails part way
// leaves every row in the database. Modify Extract, Replace and Insert
// change the rows the shell and psql then read, and a Replace or Insert
// that fails part way changes none.
#include <algorithm>
#include <cstring>
#include <random>

#include "core/files/openfiles.h"
#include "database/connect/registry.h"
#include "database/external/tests/ext_fixture.h"
#include "database/find/find.h"
#include "database/query/ops.h"
#include "model/names/rangenames.h"
#include "testsupport/pg_server.h"

namespace {

using dbtest::ExternalTest;

// One database holding the same rows under both drivers.
const char* kRegions[] = {"Nord", "Vest", "Sor", "Ost", "nord", "Midt"};

// Builds the value list for both Fill methods, closing semicolon included: 200 generated rows and
// 6 fixed ones. The seed is set anew on each call, so every refill and both databases get the same
// rows.
std::string Rows() {
    std::string sql;
    std::mt19937 rng(4711);
    for (int r = 0; r < 200; ++r)
        sql += "('" + std::string(kRegions[rng() % 6]) + "', " + std::to_string(static_cast<int>(rng() % 1000) - 100) +
               ", " + std::to_string(rng() % 20) + "),\n";
    sql += "('50%', 5, 1), ('5000', 6, 1), ('a_b', 7, 2), ('axb', 8, 2), ('a''b;--', 9, 3), (NULL, 10, 3);\n";
    return sql;
}

// The where text must be valid in SQLite and PostgreSQL alike, and must also work inside
// coalesce(...) and CASE WHEN, where the Delete and Replace tests put it. The criteria may take at
// most three rows and two columns, the area that Criteria clears.
struct Case {
    const char* name;
    std::vector<std::vector<std::string>> criteria;
    const char* where;
};

// The literal percent and underscore are asked for with substr because SQLite's LIKE has no escape
// character unless one is named, while PostgreSQL's has. SQLite's LIKE also ignores the case of
// ASCII letters, which does not matter for '_or%' with these regions. The last case puts a formula
// under Qty that also reads Amount.
const Case kCases[] = {
    {"one region", {{"Region"}, {"Vest"}}, "region = 'Vest'"},
    {"letters as they are", {{"Region"}, {"nord"}}, "region = 'nord'"},
    {"a pattern", {{"Region"}, {"?or*"}}, "region LIKE '_or%'"},
    {"a literal percent", {{"Region"}, {"50%*"}}, "substr(region, 1, 3) = '50%'"},
    {"a literal underscore", {{"Region"}, {"a_*"}}, "substr(region, 1, 2) = 'a_'"},
    {"quotes, a semicolon and comment marks", {{"Region"}, {"a'b;--"}}, "region = 'a''b;--'"},
    {"a range of amounts", {{"Amount", "Amount"}, {">=100", "<300"}}, "amount >= 100 AND amount < 300"},
    {"AND across a row", {{"Region", "Qty"}, {"Sor", ">10"}}, "region = 'Sor' AND qty > 10"},
    {"OR down the rows", {{"Region", "Amount"}, {"Ost", ""}, {"", "<=0"}}, "region = 'Ost' OR amount <= 0"},
    {"a formula over the fields", {{"Qty"}, {"+Qty>15#OR#Amount=5"}}, "qty > 15 OR amount = 5"},
};

// What the tests share over either driver: the table named SALG under a
// range name, the criteria typed at G1, the output at J1.
class OutsideQuery : public ExternalTest {
protected:
    // Set by Register and read unchecked by Db and Request, so a fixture must register its table
    // before a test uses them.
    TableEntry* entry = nullptr;

    // Registers the connected table as the connection layer does, under
    // the range name SALG of the current file.
    void Register(const char* driverName, const std::string& dbName, const char* table, const char* owner = "") {
        DriverEntry* d = ConnDriverAdd(driverName, "");
        d->connection = driver.connection;
        DatabaseEntry* b = ConnDatabaseAdd(d, dbName.c_str(), "");
        b->connection = database.connection;
        // The entry gets its own copy of the info. BothWays changes this copy, not the one in the
        // fixture's database.
        std::memcpy(b->info, database.info, kDbInfoSize);
        entry = ConnTableAdd(b, "SALG", nullptr);
        entry->table = table;
        entry->owner = owner;
        // An empty owner means that none was named, which is kept apart from an owner whose name
        // is known.
        entry->hasOwner = owner[0] != 0;
        ASSERT_EQ(RangeNameExternalNew("SALG", (std::string(driverName) + " " + dbName + " " + table).c_str(),
                                       FileCurrent(), &entry->node),
                  0);
    }
    void TearDown() override {
        // The order matters: a Modify left pending by a failed test is dropped while its table is
        // still registered, then the registry is emptied, and the base class finishes last.
        ModifyCancel();
        ConnRegistryReset();
        ExternalTest::TearDown();
    }
    DatabaseEntry* Db() const { return static_cast<DatabaseEntry*>(entry->parent); }

    std::string Criteria(const Case& c) {
        // The cases share these cells, so a returned range holds good only until the next call. A
        // heading with two condition rows gives G1..H3.
        Erase("G1..H3");
        for (size_t r = 0; r < c.criteria.size(); ++r)
            for (size_t col = 0; col < c.criteria[r].size(); ++col)
                PutAt(6 + static_cast<int>(col), static_cast<int>(r), c.criteria[r][col]);
        return "G1..H" + std::to_string(c.criteria.size());
    }

    QueryRequest Request(const std::string& criteria, bool output) {
        QueryRequest q;
        q.hasInputs = true;
        // The empty range fills the input's place in the list; the table at the same index in
        // external is the real input.
        q.inputs = {RangeRecord{}};
        q.external = {QueryOutsideTableOfNode(entry->node)};
        q.criteriaForm = kCriteriaRange;
        q.criteria = Range(criteria.c_str());
        // Asking for output wipes J1..K400 and writes the headings anew. A request made without it
        // leaves those cells alone, and ModifyReplace depends on that, since the edited records
        // lie there.
        if (output) {
            Erase("J1..K400");
            PutAt(9, 0, "Region");
            PutAt(10, 0, "Amount");
            q.hasOutput = true;
            q.output = Range("J1..K400");
        }
        return q;
    }
    // The output's records as "region|amount" lines, sorted.
    std::vector<std::string> Output() {
        std::vector<std::string> out;
        // Row 0 holds the headings. ValueAt puts a two-character type mark such as "n:" before the
        // value, which is cut off to match the shells' lines. The loop stops where both cells are
        // blank; the row with no region still has its amount and comes out as "|10".
        for (int row = 1; row < 400; ++row) {
            std::string region = ValueAt(AddrMake(9, row, 0)), amount = ValueAt(AddrMake(10, row, 0));
            if (region.empty() && amount.empty()) break;
            out.push_back((region.size() > 2 ? region.substr(2) : "") + "|" + (amount.size() > 2 ? amount.substr(2) : ""));
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // Runs an operation with pushdown on and off (the driver's filter bit
    // cleared), giving each the same starting rows through `reset`.
    template <typename Check>
    void BothWays(Check check) {
        // An ASSERT that fails inside check returns from check alone, so the saved info is put
        // back in that case too. A check that changes the table must refill it itself, or the
        // second pass would start from the first one's result.
        for (bool push : {true, false}) {
            SCOPED_TRACE(push ? "pushed down" : "tested by the program");
            uint8_t saved[kDbInfoSize];
            std::memcpy(saved, Db()->info, kDbInfoSize);
            if (!push) DbInfoPut(Db()->info, 34, 0);
            check();
            std::memcpy(Db()->info, saved, kDbInfoSize);
        }
    }
    // Each extracted record edited as a user would: a quote, a semicolon
    // and comment marks put after its region, 1000 added to its amount.
    void EditExtracted(uint32_t count) {
        // The first apostrophe typed is the sheet's label prefix and not part of the text: Vest
        // becomes Vest'; -- and a missing region becomes '; -- alone. An amount of 5 becomes 1005.
        // Every extracted row must have an amount, as the conversion needs digits after the type
        // mark.
        for (uint32_t row = 1; row <= count; ++row) {
            const std::string region = ValueAt(AddrMake(9, row, 0));
            const std::string amount = ValueAt(AddrMake(10, row, 0));
            PutAt(9, static_cast<int>(row), "'" + (region.size() > 2 ? region.substr(2) : "") + "'; --");
            PutAt(10, static_cast<int>(row), std::to_string(std::stoi(amount.substr(2)) + 1000));
        }
    }
    // What the table holds after EditExtracted over the rows `where`
    // selects, in the database's own SQL.
    static std::string EditedSql(const char* where) {
        // Must run before the Replace, since it works out the result from the unedited rows. Where
        // the condition is null, CASE takes the ELSE branch and the row stays as it was, just as
        // the criteria leave it unselected. The coalesce matches the blank cell that a null region
        // gives.
        return std::string("SELECT CASE WHEN ") + where + " THEN coalesce(region, '') || '''; --' ELSE region END, " +
               "CASE WHEN " + where + " THEN amount + 1000 ELSE amount END FROM salg;\n";
    }
    // Modify Extract, the records edited, Modify Replace.
    ErrCode ExtractEditReplace(const std::string& criteria, uint32_t* count = nullptr) {
        // Two requests are needed: the first lays out the output area, and the second is made
        // without output so that the edited records are not erased before ModifyReplace reads
        // them. The count is handed back only when the extract succeeds.
        QueryRequest q = Request(criteria, true);
        ErrCode rc = ModifyExtract(&q);
        if (rc != 0) return rc;
        EditExtracted(q.count);
        if (count) *count = q.count;
        QueryRequest r = Request(criteria, false);
        return ModifyReplace(&r);
    }
    // Two new records below a header at J1, appended by Modify Insert.
    ErrCode InsertTwo() {
        // The amounts lie above the highest generated one, 899, so a query for amounts over 1000
        // finds these records in a fresh table. A trigger that refuses 1078 stops the second
        // record after the first has been sent.
        Erase("J1..K400");
        PutAt(9, 0, "Region");
        PutAt(10, 0, "Amount");
        PutAt(9, 1, "'Ny'; DROP TABLE salg; --");
        PutAt(10, 1, "1077");
        PutAt(9, 2, "Nord");
        PutAt(10, 2, "1078");
        QueryRequest q = Request("G1..G2", false);
        q.hasOutput = true;
        // Here the output range is what ModifyInsert reads: the headings in row 1 and the two
        // records below them.
        q.output = Range("J1..K3");
        return ModifyInsert(&q);
    }
    static std::vector<std::string> Sorted(std::vector<std::string> v) {
        // A final line end can leave an empty last element. It is removed before sorting, which
        // would otherwise move it to the front.
        if (!v.empty() && v.back().empty()) v.pop_back();
        std::sort(v.begin(), v.end());
        return v;
    }
};

// The sqlite3 shell and the program's driver open the same file through separate connections, so
// what the shell reads after an operation is what was really committed.
class SqliteQuery : public OutsideQuery {
protected:
    std::string file;
    void SetUp() override {
        OutsideQuery::SetUp();
        if (IsSkipped()) return;
        file = File("query.db");
        // The table must exist before Register ties the range name to it, so the file is filled
        // first.
        Fill();
        ASSERT_EQ(Connect("SQLite", file), 0);
        Register("SQLite", file, "salg");
    }
    // Dropping a table in SQLite also drops its triggers and indexes, so a refill removes what a
    // test has added to salg. An empty answer from the shell means that the script ran without a
    // message.
    void Fill() {
        ASSERT_EQ(dbtest::SqliteShell(file, "drop table if exists salg;\n"
                                            "create table salg(region text, amount integer, qty integer);\n"
                                            "insert into salg values\n" + Rows()),
                  "");
    }
    std::vector<std::string> Shell(const std::string& sql) {
        return Sorted(Lines(dbtest::SqliteShell(file, sql)));
    }
};

TEST_F(SqliteQuery, ExtractSelectsWhatTheShellSelects) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string criteria = Criteria(c);
        const auto expected = Shell(std::string("select region, amount from salg where ") + c.where + ";\n");
        // A case that selects nothing would pass with an Extract that does nothing, so each must
        // select at least one row.
        ASSERT_FALSE(expected.empty());
        BothWays([&] {
            // A new request for each pass clears the output, so records from the first pass cannot
            // stand in for the second's.
            QueryRequest q = Request(criteria, true);
            ASSERT_EQ(QueryOperation(QueryOpWord(kQueryExtract, kLastQueryExtract), &q), 0);
            EXPECT_EQ(q.count, expected.size());
            EXPECT_EQ(Output(), expected);
        });
    }
}

TEST_F(SqliteQuery, UniqueWritesEachCombinationOnce) {
    const std::string criteria = Criteria({"", {{"Amount"}, {"<0"}}, ""});
    BothWays([&] {
        QueryRequest q = Request(criteria, true);
        // Request has just written Region and Amount as headings; they give way to the single
        // field Qty, and the output narrows to column J.
        Erase("J1..K1");
        PutAt(9, 0, "Qty");
        q.output = Range("J1..J400");
        ASSERT_EQ(QueryOperation(QueryOpWord(kQueryUnique, kLastQueryUnique), &q), 0);
        std::vector<std::string> got;
        // A blank cell ends the reading. That works because the rows with a negative amount are
        // generated ones, and those have a quantity. The values are then sorted as text, as
        // Shell's are, with "10" before "2".
        for (int row = 1; row < 400 && !ValueAt(AddrMake(9, row, 0)).empty(); ++row)
            got.push_back(ValueAt(AddrMake(9, row, 0)).substr(2));
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, Shell("select distinct qty from salg where amount < 0;\n"));
    });
}

TEST_F(SqliteQuery, DeleteRemovesTheSelectedRowsFromTheDatabase) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string criteria = Criteria(c);
        BothWays([&] {
            Fill();
            // For the row without a region, region = 'Vest' is null, and NOT null is null too, so
            // the row would be missing from the expected rest although Delete leaves it. The
            // coalesce turns null into 0 and keeps the row.
            const auto left = Shell(std::string("select region, amount from salg where not coalesce(") + c.where +
                                    ", 0);\n");
            QueryRequest q = Request(criteria, false);
            ASSERT_EQ(QueryOperation(QueryOpWord(kQueryDelete, kLastQueryDelete), &q), 0);
            EXPECT_EQ(Shell("select region, amount from salg;\n"), left);
        });
    }
}

TEST_F(SqliteQuery, ADeleteThatFailsPartWayLeavesEveryRow) {
    // The database refuses to lose one of the rows the criteria select.
    ASSERT_EQ(dbtest::SqliteShell(file, "create trigger keep before delete on salg when old.amount = 9 "
                                        "begin select raise(abort, 'kept'); end;\n"),
              "");
    const auto before = Shell("select region, amount from salg;\n");
    // Besides the guarded row, the criteria select at least the fixed rows with amounts 5 to 8, so
    // the refusal falls within a delete of several rows.
    const std::string criteria = Criteria({"", {{"Amount"}, {"<=9"}}, ""});
    QueryRequest q = Request(criteria, false);
    EXPECT_NE(QueryOperation(QueryOpWord(kQueryDelete, kLastQueryDelete), &q), 0);
    EXPECT_EQ(Shell("select region, amount from salg;\n"), before);
}

TEST_F(SqliteQuery, TheInputSettingTakesTheRangeNameOfATable) {
    std::vector<RangeRecord> inputs = {RangeRecord{}};
    const RangeRecord criteria = Range(Criteria(kCases[0]).c_str());
    Erase("J1..K400");
    PutAt(9, 0, "Region");
    PutAt(10, 0, "Amount");
    const RangeRecord output = Range("J1..K400");
    ASSERT_EQ(QueryRangesSet(&inputs, &criteria, &output), 0);
    // The input setting gets the table's node for the place that the empty range holds in inputs;
    // QueryExtract then runs with no request of its own.
    QueryInputTablesSet({entry->node});
    ASSERT_EQ(QueryExtract(), 0);
    EXPECT_EQ(Output(), Shell("select region, amount from salg where region = 'Vest';\n"));
    // Once the table is disconnected the setting names no input.
    ConnRegistryReset();
    EXPECT_EQ(QueryExtract(), kErrDbInput);
}

TEST_F(SqliteQuery, OneTableSpeltTwoWaysOverlapsItselfAndNoOther) {
    // Two registry entries now lead to the table salg under different range names, so the overlap
    // has to be judged by the table and not by the entry. The result is 1 for the same table and 0
    // for another or for none.
    TableEntry* again = ConnTableAdd(Db(), "SALG2", nullptr);
    again->table = "salg";
    TableEntry* other = ConnTableAdd(Db(), "ANNEN", nullptr);
    other->table = "annen";
    EXPECT_EQ(QueryTablesOverlap(entry, again), 1);
    EXPECT_EQ(QueryTablesOverlap(entry, other), 0);
    EXPECT_EQ(QueryTablesOverlap(entry, nullptr), 0);
    // An Extract from the table into itself is refused.
    QueryRequest q = Request(Criteria(kCases[0]), true);
    q.outputExternal = again;
    EXPECT_EQ(QueryOperation(QueryOpWord(kQueryExtract, kLastQueryExtract), &q), kErrDbInputOutput);
}

TEST_F(SqliteQuery, ModifyReplaceWritesTheEditedRecordsOverTheRowsTheyCameFrom) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string criteria = Criteria(c);
        BothWays([&] {
            Fill();
            // The expected rows are worked out by the shell after the refill and before the edit,
            // while the old values are still there.
            const auto expected = Shell(EditedSql(c.where));
            uint32_t count = 0;
            ASSERT_EQ(ExtractEditReplace(criteria, &count), 0);
            EXPECT_GT(count, 0u);
            EXPECT_EQ(QueryResultCount(), static_cast<int32_t>(count));
            EXPECT_EQ(Shell("select region, amount from salg;\n"), expected);
            // A Replace that succeeds must also end the Modify that the extract began.
            EXPECT_FALSE(ModifyPending());
        });
    }
}

TEST_F(SqliteQuery, AReplaceThatFailsPartWayOrMeetsOtherRecordsChangesNoRow) {
    const std::string criteria = Criteria({"", {{"Amount"}, {"<=9"}}, ""});
    {
        SCOPED_TRACE("the database refuses one of the edited rows");
        // The edit turns the amount 9 into 1009, so the trigger refuses that one row among the
        // several that are written.
        ASSERT_EQ(dbtest::SqliteShell(file, "create trigger keep before update on salg when new.amount = 1009 "
                                            "begin select raise(abort, 'kept'); end;\n"),
                  "");
        const auto before = Shell("select region, amount from salg;\n");
        EXPECT_NE(ExtractEditReplace(criteria), 0);
        EXPECT_EQ(Shell("select region, amount from salg;\n"), before);
        // With the trigger gone, a failure in the next part can come only from the changed set of
        // records.
        ASSERT_EQ(dbtest::SqliteShell(file, "drop trigger keep;\n"), "");
    }
    {
        SCOPED_TRACE("a row the criteria select came in after the extract");
        QueryRequest q = Request(criteria, true);
        ASSERT_EQ(ModifyExtract(&q), 0);
        EditExtracted(q.count);
        // The new row's amount of 1 meets <=9, so the criteria now select one row more than was
        // extracted. The copy of the table is taken after this insert, so the new row must survive
        // the refused Replace as well.
        ASSERT_EQ(dbtest::SqliteShell(file, "insert into salg values ('Ny', 1, 1);\n"), "");
        const auto before = Shell("select region, amount from salg;\n");
        QueryRequest r = Request(criteria, false);
        EXPECT_EQ(ModifyReplace(&r), 9327);
        EXPECT_EQ(Shell("select region, amount from salg;\n"), before);
    }
}

TEST_F(SqliteQuery, ModifyInsertAppendsTheRecordsOrNoneOfThem) {
    ASSERT_EQ(InsertTwo(), 0);
    // No heading names qty, so the inserted rows have null there. The region comes back with its
    // quote, semicolon and comment marks as plain text.
    EXPECT_EQ(Shell("select region, amount, coalesce(qty, 'null') from salg where amount > 1000;\n"),
              (std::vector<std::string>{"Nord|1078|null", "Ny'; DROP TABLE salg; --|1077|null"}));
    // The trigger is made after the first insert has succeeded, so the same two records now fail
    // on the second of them.
    ASSERT_EQ(dbtest::SqliteShell(file, "create trigger keep before insert on salg when new.amount = 1078 "
                                        "begin select raise(abort, 'kept'); end;\n"),
              "");
    const auto before = Shell("select region, amount from salg;\n");
    EXPECT_NE(InsertTwo(), 0);
    EXPECT_EQ(Shell("select region, amount from salg;\n"), before) << "the first record was taken back";
}

TEST_F(SqliteQuery, ADateOfTheDayNoDriverCalendarHoldsIsRefusedAndNothingWritten) {
    ASSERT_EQ(dbtest::SqliteShell(file, "create table dager(dag date, n integer);\n"), "");
    TableEntry* dager = ConnTableAdd(Db(), "DAGER", nullptr);
    dager->table = "dager";
    ASSERT_EQ(RangeNameExternalNew("DAGER", ("SQLite " + file + " dager").c_str(), FileCurrent(), &dager->node), 0);
    Erase("J1..K400");
    PutAt(9, 0, "dag");
    PutAt(10, 0, "n");
    // Day 59 as a date, 60 the day that never was, 61 the first of March.
    for (int row = 1; row <= 3; ++row) {
        PutAt(9, row, std::to_string(58 + row));
        PutAt(10, row, std::to_string(row));
        const CellAddr a = AddrMake(9, static_cast<uint32_t>(row), 0);
        // Only the low seven bits of the cell's attribute word are replaced; the others are kept
        // as they were.
        CellAttrSet(a, (CellAttrWordGet(a) & ~0x7Fu) | 0x79);
    }
    QueryRequest q;
    q.hasInputs = true;
    q.inputs = {RangeRecord{}};
    q.external = {dager};
    q.hasOutput = true;
    q.output = Range("J1..K4");
    // The first record, day 59, is good in itself, but day 60 behind it refuses the whole insert,
    // so the table must still count 0 rows.
    EXPECT_EQ(ModifyInsert(&q), kErrDbDay60);
    EXPECT_EQ(Shell("select count(*) from dager;\n"), (std::vector<std::string>{"0"}));
    // With its date blanked, the second record goes in with a null date. Days 59 and 61 become 28
    // February and 1 March, next to each other in the real calendar.
    PutAt(9, 2, "");
    ASSERT_EQ(ModifyInsert(&q), 0);
    EXPECT_EQ(Shell("select coalesce(dag, 'null'), n from dager;\n"),
              (std::vector<std::string>{"1900-02-28|1", "1900-03-01|3", "null|2"}));
}

// Names that hold quotes are the database's names, never SQL.
TEST_F(SqliteQuery, TablesAndFieldsWithQuotesInTheirNamesAreModifiedAsAnyOther) {
    // In the shell script the double quote inside the field name is written twice. The cells below
    // hold the bare names, an"tall and va're, since the sheet knows nothing of SQL quoting.
    ASSERT_EQ(dbtest::SqliteShell(file, "create table \"lag'er\"(\"va're\" text, \"an\"\"tall\" integer);\n"
                                        "insert into \"lag'er\" values ('epler', 1), ('pærer', 2);\n"),
              "");
    TableEntry* lager = ConnTableAdd(Db(), "LAGER", nullptr);
    lager->table = "lag'er";
    ASSERT_EQ(RangeNameExternalNew("LAGER", ("SQLite " + file + " lag'er").c_str(), FileCurrent(), &lager->node), 0);
    Erase("G1..K400");
    PutAt(6, 0, "an\"tall");
    PutAt(6, 1, ">1");
    PutAt(9, 0, "va're");
    PutAt(10, 0, "an\"tall");
    QueryRequest q;
    q.hasInputs = true;
    q.inputs = {RangeRecord{}};
    q.external = {lager};
    q.criteriaForm = kCriteriaRange;
    q.criteria = Range("G1..G2");
    q.hasOutput = true;
    q.output = Range("J1..K400");
    ASSERT_EQ(ModifyExtract(&q), 0);
    ASSERT_EQ(q.count, 1u);
    // The fetched name in the program's own characters, with a quote, a
    // semicolon and comment marks after it.
    PutAt(9, 1, "'" + ValueAt(AddrMake(9, 1, 0)).substr(2) + "'; --");
    PutAt(10, 1, "20");
    // The copy keeps the input and the criteria but has no output, as the request for a Replace
    // does elsewhere in these tests.
    QueryRequest r = q;
    r.hasOutput = false;
    ASSERT_EQ(ModifyReplace(&r), 0);
    // Erasing from J2 keeps the headings, which the insert needs to match its columns to fields;
    // the range then shrinks to one record.
    Erase("J2..K400");
    PutAt(9, 1, "plommer");
    PutAt(10, 1, "3");
    q.output = Range("J1..K2");
    ASSERT_EQ(ModifyInsert(&q), 0);
    // The expected order is by bytes: in UTF-8 the second letter of pærer starts with a byte above
    // those of ASCII, so it sorts after plommer.
    EXPECT_EQ(Shell("select * from \"lag'er\";\n"),
              (std::vector<std::string>{"epler|1", "plommer|3", "pærer'; --|20"}));
}

// The rows a Replace changes move in the index the driver reads them by;
// each is still written once, and no row is taken for another.
TEST_F(SqliteQuery, AReplaceChangesAnIndexedFieldOfEachRowOnce) {
    const std::string criteria = Criteria({"", {{"Amount"}, {">=100"}}, ""});
    BothWays([&] {
        Fill();
        // The index is made after Fill in each pass, because the refill drops it along with the
        // table.
        ASSERT_EQ(dbtest::SqliteShell(file, "create index salg_amount on salg(amount);\n"), "");
        // An amount of 150 becomes 1150, which still meets >=100 and lies further on in the index,
        // where a scan still under way could come upon the row again.
        const auto expected = Shell(EditedSql("amount >= 100"));
        ASSERT_EQ(ExtractEditReplace(criteria), 0);
        EXPECT_EQ(Shell("select region, amount from salg;\n"), expected);
    });
}

// The Query popup's Modify commands take the file's settings: an outside
// table in the input setting is modified as a request's is. Find mode,
// which moves the cell pointer over records, keeps to sheet tables.
TEST_F(SqliteQuery, ModifyByTheSettingsChangesTheTableTheInputSettingNames) {
    std::vector<RangeRecord> inputs = {RangeRecord{}};
    const RangeRecord criteria = Range(Criteria(kCases[0]).c_str());
    Erase("J1..K400");
    PutAt(9, 0, "Region");
    PutAt(10, 0, "Amount");
    const RangeRecord output = Range("J1..K400");
    ASSERT_EQ(QueryRangesSet(&inputs, &criteria, &output), 0);
    QueryInputTablesSet({entry->node});
    // Taken before the Replace, as the statement works from the unedited amounts.
    const auto expected = Shell(EditedSql(kCases[0].where));
    // A null request means that the input, criteria and output settings are used. The number of
    // records then comes from QueryResultCount, as there is no request to hold it.
    ASSERT_EQ(ModifyExtract(nullptr), 0);
    EditExtracted(static_cast<uint32_t>(QueryResultCount()));
    ASSERT_EQ(ModifyReplace(nullptr), 0);
    EXPECT_EQ(Shell("select region, amount from salg;\n"), expected);
    EXPECT_EQ(QueryFindMode(nullptr), kErrDbNotSupported);
    EXPECT_FALSE(FindModeActive());
}

// An Extract from the sheet into an outside table: a date cell goes in as
// the date it shows, and 29 February 1900 is refused with nothing written.
TEST_F(SqliteQuery, AnExtractIntoTheTableWritesDatesAsTheCellsShowThem) {
    ASSERT_EQ(dbtest::SqliteShell(file, "create table dager(dag date, n integer);\n"), "");
    TableEntry* dager = ConnTableAdd(Db(), "DAGER", nullptr);
    dager->table = "dager";
    Erase("A1..B4");
    PutAt(0, 0, "dag");
    PutAt(1, 0, "n");
    for (int row = 1; row <= 3; ++row) {
        PutAt(0, row, std::to_string(58 + row));
        PutAt(1, row, std::to_string(row));
        const CellAddr a = AddrMake(0, static_cast<uint32_t>(row), 0);
        CellAttrSet(a, (CellAttrWordGet(a) & ~0x7Fu) | 0x79);
    }
    Erase("G1..G2");
    // With nothing under the heading, the criteria select all three records, day 60 among them.
    PutAt(6, 0, "n");
    QueryRequest q;
    q.hasInputs = true;
    q.inputs = {Range("A1..B4")};
    q.criteriaForm = kCriteriaRange;
    q.criteria = Range("G1..G2");
    q.hasOutput = true;
    // The output range is left empty because outputExternal names the place the records go to.
    q.output = RangeRecord{};
    q.outputExternal = dager;
    EXPECT_EQ(QueryOperation(QueryOpWord(kQueryExtract, kLastQueryExtract), &q), kErrDbDay60);
    EXPECT_EQ(Shell("select count(*) from dager;\n"), (std::vector<std::string>{"0"}));
    // The criteria cells are read again at each run, so the same request now passes over record 2
    // with its day 60, and the other two are written.
    PutAt(6, 1, "<>2");
    ASSERT_EQ(QueryOperation(QueryOpWord(kQueryExtract, kLastQueryExtract), &q), 0);
    EXPECT_EQ(Shell("select dag, n from dager;\n"), (std::vector<std::string>{"1900-02-28|1", "1900-03-01|3"}));
}

// Runs the shared operations against the PostgreSQL server under the service butikk. The server is
// one object handed out by Get, so SetUp rebuilds salg rather than trusting what an earlier test
// left.
class PostgresQuery : public OutsideQuery {
protected:
    testsupport::PgServer* pg = nullptr;
    void SetUp() override {
        OutsideQuery::SetUp();
        if (IsSkipped()) return;
        pg = testsupport::PgServer::Get();
        if (pg == nullptr) GTEST_SKIP() << testsupport::PgServer::Why();
        pg->WriteServiceFile("butikk");
        Fill();
        ASSERT_EQ(Connect("PostgreSQL", "butikk", pg->user().c_str(), pg->password().c_str()), 0);
        Register("PostgreSQL", "butikk", "salg");
    }
    // Dropping the table takes its triggers with it but not the function keep, which is why the
    // tests create that with OR REPLACE. Ownership goes to the login the program uses, so that it
    // may change the rows.
    void Fill() {
        ASSERT_EQ(pg->Psql("SET client_min_messages = warning; DROP TABLE IF EXISTS salg CASCADE;\n"
                           "CREATE TABLE salg(region text, amount integer, qty integer);\n"
                           "ALTER TABLE salg OWNER TO " + pg->user() + ";\nINSERT INTO salg VALUES\n" + Rows()),
                  "");
    }
    std::vector<std::string> Psql(const std::string& sql) { return Sorted(Lines(pg->Psql(sql))); }
};

TEST_F(PostgresQuery, ExtractSelectsWhatPsqlSelects) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string criteria = Criteria(c);
        const auto expected = Psql(std::string("SELECT region, amount FROM salg WHERE ") + c.where + ";\n");
        // Guards against a case in which both sides are empty and the comparison proves nothing.
        ASSERT_FALSE(expected.empty());
        BothWays([&] {
            QueryRequest q = Request(criteria, true);
            ASSERT_EQ(QueryOperation(QueryOpWord(kQueryExtract, kLastQueryExtract), &q), 0);
            EXPECT_EQ(Output(), expected);
        });
    }
}

TEST_F(PostgresQuery, DeleteRemovesTheSelectedRowsFromTheDatabase) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string criteria = Criteria(c);
        BothWays([&] {
            Fill();
            // PostgreSQL wants the arguments of coalesce to be of one type, so the fallback is
            // false here, where the SQLite test has 0.
            const auto left = Psql(std::string("SELECT region, amount FROM salg WHERE NOT coalesce(") + c.where +
                                   ", false);\n");
            QueryRequest q = Request(criteria, false);
            ASSERT_EQ(QueryOperation(QueryOpWord(kQueryDelete, kLastQueryDelete), &q), 0);
            EXPECT_EQ(Psql("SELECT region, amount FROM salg;\n"), left);
        });
    }
}

TEST_F(PostgresQuery, ADeleteThatFailsPartWayLeavesEveryRow) {
    // RETURN OLD lets the other deletes go ahead; a BEFORE trigger that returned null would skip
    // the row without an error. The exception thus comes from the row with amount 9 alone.
    ASSERT_EQ(pg->Psql("CREATE OR REPLACE FUNCTION keep() RETURNS trigger AS $$ BEGIN IF OLD.amount = 9 THEN "
                       "RAISE EXCEPTION 'kept'; END IF; RETURN OLD; END $$ LANGUAGE plpgsql;\n"
                       "CREATE TRIGGER keep BEFORE DELETE ON salg FOR EACH ROW EXECUTE FUNCTION keep();\n"),
              "");
    const auto before = Psql("SELECT region, amount FROM salg;\n");
    const std::string criteria = Criteria({"", {{"Amount"}, {"<=9"}}, ""});
    QueryRequest q = Request(criteria, false);
    EXPECT_NE(QueryOperation(QueryOpWord(kQueryDelete, kLastQueryDelete), &q), 0);
    EXPECT_EQ(Psql("SELECT region, amount FROM salg;\n"), before);
}

TEST_F(PostgresQuery, ModifyReplaceWritesTheEditedRecordsOverTheRowsTheyCameFrom) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string criteria = Criteria(c);
        BothWays([&] {
            Fill();
            // Worked out after the refill and before the Replace, from the rows as they still
            // stand.
            const auto expected = Psql(EditedSql(c.where));
            ASSERT_EQ(ExtractEditReplace(criteria), 0);
            EXPECT_EQ(Psql("SELECT region, amount FROM salg;\n"), expected);
        });
    }
}

TEST_F(PostgresQuery, AReplaceOrInsertThatFailsPartWayChangesNoRow) {
    // One trigger serves both halves: 1009 is the edited form of amount 9, and 1078 is the second
    // of the inserted records.
    ASSERT_EQ(pg->Psql("CREATE OR REPLACE FUNCTION keep() RETURNS trigger AS $$ BEGIN IF NEW.amount IN (1009, 1078) "
                       "THEN RAISE EXCEPTION 'kept'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql;\n"
                       "CREATE TRIGGER keep BEFORE INSERT OR UPDATE ON salg FOR EACH ROW EXECUTE FUNCTION keep();\n"),
              "");
    const auto before = Psql("SELECT region, amount FROM salg;\n");
    EXPECT_NE(ExtractEditReplace(Criteria({"", {{"Amount"}, {"<=9"}}, ""})), 0);
    EXPECT_EQ(Psql("SELECT region, amount FROM salg;\n"), before);
    EXPECT_NE(InsertTwo(), 0);
    EXPECT_EQ(Psql("SELECT region, amount FROM salg;\n"), before);
    ASSERT_EQ(pg->Psql("DROP TRIGGER keep ON salg;\n"), "");
    // Once the trigger is gone, the same insert must succeed on the same connection, so the
    // earlier failures may not leave it unusable. Finding exactly two rows over 1000 also shows
    // that no edited or inserted row stayed behind from them.
    ASSERT_EQ(InsertTwo(), 0);
    EXPECT_EQ(Psql("SELECT region, amount FROM salg WHERE amount > 1000;\n"),
              (std::vector<std::string>{"Nord|1078", "Ny'; DROP TABLE salg; --|1077"}));
}

}  // namespace
