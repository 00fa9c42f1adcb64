// External tables over the private PostgreSQL server: logins are typed,
// never kept; criteria select what psql selects with the equivalent SQL,
// with and without pushdown; rows are changed by their identity.
#include <algorithm>
#include <cstring>
#include <random>

#include "database/external/tests/ext_fixture.h"
#include "core/files/openfiles.h"
#include "database/connect/registry.h"
#include "model/names/rangenames.h"
#include "testsupport/pg_server.h"

namespace {

using dbtest::ExternalTest;

// Each test starts from a freshly built table salg of 306 rows and makes its own connection.
// Expected answers come from psql, a client separate from the driver under test, so a change in
// the generated rows needs no new expectations beyond the count of 306.
class PostgresTable : public ExternalTest {
protected:
    testsupport::PgServer* pg = nullptr;
    void SetUp() override {
        ExternalTest::SetUp();
        // GTEST_SKIP in the base SetUp leaves that function alone, so the skip has to be asked for
        // here before going on.
        if (IsSkipped()) return;
        pg = testsupport::PgServer::Get();
        // GTEST_SKIP also returns from SetUp, so below this line pg is not null, and the test
        // bodies use it unchecked.
        if (pg == nullptr) GTEST_SKIP() << testsupport::PgServer::Why();
        pg->WriteServiceFile("butikk");
        // The raised message level keeps out the notice that DROP TABLE IF EXISTS gives for a
        // missing table; the script must print nothing. The table is handed to the user the tests
        // log in as.
        std::string sql = "SET client_min_messages = warning; DROP TABLE IF EXISTS salg; CREATE TABLE salg(region text, amount integer, qty integer, "
                          "day date);\nALTER TABLE salg OWNER TO " + pg->user() + ";\nINSERT INTO salg VALUES\n";
        const char* regions[] = {"Nord", "Vest", "Sor", "Ost", "nord", "Midt"};
        // A fixed seed gives the same sequence of numbers in each run, so a failure can be
        // repeated.
        std::mt19937 rng(4711);
        // Amounts run from -100 to 899, quantities from 0 to 19 and days from 10 to 29 January.
        // Each row ends in a comma, since the six fixed rows below close the list.
        for (int r = 0; r < 300; ++r)
            sql += "('" + std::string(regions[rng() % 6]) + "', " + std::to_string(static_cast<int>(rng() % 1000) - 100) +
                   ", " + std::to_string(rng() % 20) + ", '2024-01-" + std::to_string(10 + rng() % 20) + "'),\n";
        // The fixed rows come in pairs that tell a literal from a wildcard: '50%' against '5000',
        // 'a_b' against 'axb'. The last two have no day, and the very last has no region either.
        // The dates stand on both sides of the end of February 1900.
        sql += "('50%', 5, 1, '1900-02-28'), ('5000', 6, 1, '1900-03-01'), ('a_b', 7, 2, '1900-02-27'), "
               "('axb', 8, 2, '1900-03-02'), ('a''b;--', 9, 3, NULL), (NULL, 10, 3, NULL);\n";
        ASSERT_EQ(pg->Psql(sql), "");
    }
    // Gives "region|amount" lines. SQL promises no order without ORDER BY, so the lines are sorted
    // here and the caller must sort its own before comparing. The condition goes into the
    // statement as it stands, so quotes in it must already be doubled.
    std::vector<std::string> Psql(const std::string& where) {
        std::vector<std::string> rows = Lines(pg->Psql("SELECT region, amount FROM salg WHERE " + where + ";\n"));
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};

TEST_F(PostgresTable, AServiceConnectsOnlyWithTheRightLoginAndNoLoginIsKept) {
    // SetUp's script itself names the user in ALTER TABLE, so the search of the log further down
    // begins after this point.
    const size_t logBefore = pg->Log().size();
    // A missing login and a wrong password must end in the same error, 9371.
    EXPECT_EQ(DbStatusToError(Connect("PostgreSQL", "butikk"), nullptr, nullptr), 9371);
    Disconnect();
    EXPECT_EQ(DbStatusToError(Connect("PostgreSQL", "butikk", pg->user().c_str(), "wrong"), nullptr, nullptr), 9371);
    Disconnect();
    // A database name is a name, never settings: it cannot bring in
    // another user or server.
    EXPECT_NE(Connect("PostgreSQL", "shop user=calcora_admin host=" + pg->socketDir()), 0);
    Disconnect();
    ASSERT_EQ(Connect("PostgreSQL", "butikk", pg->user().c_str(), pg->password().c_str()), 0);
    // The driver's databases are the services of the file.
    const DriverManagerApi* dm = DriverManagerGet();
    // The list is a handle from the driver: opened, read with listNext until kDrvNoMoreRows, then
    // closed. One entry followed by the end shows that the service file's single service is the
    // whole list.
    void* list = nullptr;
    ASSERT_EQ(dm->databaseListOpen(driver.connection, 0, nullptr, &list), 0);
    DmListEntry entry;
    ASSERT_EQ(dm->listNext(list, &entry), 0);
    EXPECT_STREQ(entry.name, "butikk");
    // Masking with both bits and comparing with both demands that the two are set together; a
    // plain test for nonzero would pass with one of them.
    EXPECT_EQ(entry.flags & (kDbmNeedsUserId | kDbmNeedsPassword), kDbmNeedsUserId | kDbmNeedsPassword);
    EXPECT_EQ(dm->listNext(list, &entry), kDrvNoMoreRows);
    dm->listClose(list);
    TableObject* t = Table("SALG", "SALG");
    // No criteria range is given, so the 300 generated rows and the 6 fixed ones must come back.
    EXPECT_EQ(Select(t, nullptr, {"Region"}).size(), 306u);
    Disconnect();
    // What the server logged of the program's work names neither.
    const std::string log = pg->Log().substr(logBefore);
    // The password may stand nowhere in the new log text. The user name is looked for in statement
    // lines alone, because PostgreSQL's own messages, such as the one for a failed login, name the
    // user.
    EXPECT_EQ(log.find(pg->password()), std::string::npos);
    for (const std::string& line : Lines(log))
        if (line.find("statement:") != std::string::npos) {
            EXPECT_EQ(line.find(pg->user()), std::string::npos) << line;
        }
}

TEST_F(PostgresTable, CriteriaSelectWhatPsqlSelectsWithAndWithoutPushdown) {
    ASSERT_EQ(Connect("PostgreSQL", "butikk", pg->user().c_str(), pg->password().c_str()), 0);
    // In each case the first criteria row holds field names and the rows below hold conditions; an
    // empty cell sets no condition for its field. The where text is the same question in SQL, with
    // % and _ escaped where the criteria mean them literally. Day 59 is 28 February 1900 and day
    // 61 is 1 March, as day 60 is the false leap day.
    const struct {
        const char* name;
        std::vector<std::vector<std::string>> criteria;
        const char* where;
        bool dateCells;
    } cases[] = {
        {"one region", {{"Region"}, {"Vest"}}, "region = 'Vest'", false},
        {"letters as they are", {{"Region"}, {"nord"}}, "region = 'nord'", false},
        {"a pattern", {{"Region"}, {"?or*"}}, "region LIKE '_or%'", false},
        {"a literal percent", {{"Region"}, {"50%*"}}, "region LIKE '50\\%%'", false},
        {"an underscore in a pattern", {{"Region"}, {"a_*"}}, "region LIKE 'a\\_%'", false},
        {"quotes and comment marks", {{"Region"}, {"a'b;--"}}, "region = 'a''b;--'", false},
        {"a lowest amount", {{"Amount"}, {">=500"}}, "amount >= 500", false},
        {"AND across a row", {{"Region", "Qty"}, {"Sor", ">10"}}, "region = 'Sor' AND qty > 10", false},
        {"OR down the rows", {{"Region", "Amount"}, {"Ost", ""}, {"", "<=0"}}, "region = 'Ost' OR amount <= 0", false},
        {"the day before the false leap day", {{"Day"}, {"59"}}, "day = '1900-02-28'", true},
        {"the day after it", {{"Day"}, {"61"}}, "day = '1900-03-01'", true},
        {"a row without a region", {{"Amount"}, {"10"}}, "amount = 10", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The longest case fills three rows, so clearing G1..H3 keeps its cells out of a shorter
        // case that follows.
        Erase("G1..H3");
        for (size_t r = 0; r < c.criteria.size(); ++r)
            for (size_t col = 0; col < c.criteria[r].size(); ++col) {
                // Columns and rows count from 0: column 6 with row 0 is G1. Under a date case the
                // cells below the heading get a date format, so that 59 is compared as a day.
                PutAt(6 + static_cast<int>(col), static_cast<int>(r), c.criteria[r][col]);
                if (c.dateCells && r > 0) DateFormat(("G" + std::to_string(r + 1)).c_str());
            }
        const std::string range = "G1..H" + std::to_string(c.criteria.size());
        std::vector<std::string> expected = Psql(c.where);
        TableObject* t = Table("SALG", "salg");
        for (bool push : {true, false}) {
            SCOPED_TRACE(push ? "pushed down" : "tested by the program");
            uint8_t saved[kDbInfoSize];
            // The second pass clears the word at 34 in the database's info, which makes the
            // program test the rows itself. The saved bytes go back before the comparison, so the
            // next pass and the next case start with the driver's own settings.
            std::memcpy(saved, database.info, kDbInfoSize);
            if (!push) DbInfoPut(database.info, 34, 0);
            std::vector<std::string> got = Select(t, range.c_str(), {"Region", "Amount"});
            std::memcpy(database.info, saved, kDbInfoSize);
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, expected);
        }
    }
}

TEST_F(PostgresTable, ACurrentRowIsChangedByItsIdentityAndTheChangeIsCommitted) {
    // Two rows are exactly alike, so an update that looked for the old values would change both.
    // Only the identity of the row can tell them apart.
    ASSERT_EQ(pg->Psql("SET client_min_messages = warning; DROP TABLE IF EXISTS kunde;\nCREATE TABLE kunde(name text, sum double precision);\nALTER TABLE kunde OWNER TO " +
                       pg->user() + ";\nINSERT INTO kunde VALUES ('Bjorn', 20), ('Bjorn', 20), ('Cato', 30);\n"),
              "");
    ASSERT_EQ(Connect("PostgreSQL", "butikk", pg->user().c_str(), pg->password().c_str()), 0);
    TableObject* t = Table("KUNDE", "kunde", "public");
    PutAt(6, 0, "name");
    PutAt(6, 1, "Bjorn");
    CriteriaNode* tree = nullptr;
    ASSERT_EQ(DbCriteriaFromRange(&pool, {t}, Range("G1..G2"), &tree), 0);
    // The order here fixes the indexes used below: values[0] is name and values[1] is sum.
    std::vector<DbFieldValue> values(2);
    ASSERT_EQ(FieldFind("name", {t}, &values[0].field), 0);
    ASSERT_EQ(FieldFind("sum", {t}, &values[1].field), 0);
    values[0].flags = values[1].flags = kFieldOutput;
    Cursor* c = nullptr;
    ASSERT_EQ(CursorOpen(&pool, {t}, values, tree, &c), 0);
    // writeCurrent works on the row that nextMatch stopped at, so begin and a successful nextMatch
    // must come first.
    ASSERT_EQ(c->methods->begin(c), 0);
    ASSERT_EQ(c->methods->nextMatch(c), 0);
    c->values[1].number = 24;
    ASSERT_EQ(c->methods->writeCurrent(c), 0);
    // Written again, the row is found under its new identity.
    c->values[1].number = 25;
    ASSERT_EQ(c->methods->writeCurrent(c), 0);
    c->methods->end(c);
    c->methods->destroy(c);
    // psql reads in a session of its own and sees the new sum only once it is committed, so this
    // call must come before the checks.
    ASSERT_EQ(DbExtAfterChange(0, &database), 0);
    // One row with 25 and one untouched Bjorn with 20 show that the second write replaced 24 in
    // the same row.
    EXPECT_EQ(pg->Psql("DELETE FROM kunde WHERE sum = 25 RETURNING name;\n"), "Bjorn\n");
    EXPECT_EQ(pg->Psql("SELECT name, sum FROM kunde ORDER BY sum;\n"), "Bjorn|20\nCato|30\n");
}

TEST_F(PostgresTable, ANameHoldingQuotesAndCommentMarksNamesOnlyItsTable) {
    // Within a quoted SQL name a double quote is written twice, so the table's real name is kunde
    // "x"; -- and that plain form is what Table is given below.
    ASSERT_EQ(pg->Psql("SET client_min_messages = warning;\nCREATE TABLE \"kunde \"\"x\"\"; --\"(name text);\n"
                       "ALTER TABLE \"kunde \"\"x\"\"; --\" OWNER TO " + pg->user() + ";\n"
                       "INSERT INTO \"kunde \"\"x\"\"; --\" VALUES ('inside');\n"),
              "");
    ASSERT_EQ(Connect("PostgreSQL", "butikk", pg->user().c_str(), pg->password().c_str()), 0);
    TableObject* t = Table("KUNDE", "kunde \"x\"; --");
    EXPECT_EQ(Select(t, nullptr, {"name"}), std::vector<std::string>{"inside"});
    Disconnect();
    // The full count shows that the text after the semicolon in the name did nothing to the other
    // table.
    EXPECT_EQ(pg->Psql("SELECT count(*) FROM salg;\n"), "306\n");
}

TEST_F(PostgresTable, ATableIsCreatedWithItsDescriptionsKeptAsData) {
    ASSERT_EQ(Connect("PostgreSQL", "butikk", pg->user().c_str(), pg->password().c_str()), 0);
    // The description would end a string literal and drop salg if it were pasted into SQL
    // unquoted. Its return unchanged, together with the 306 rows still counted, shows that it was
    // stored as text.
    const DbFieldDefinition fields[] = {
        {"navn", nullptr, nullptr, "a description'); DROP TABLE salg; --", 20, 0, kDbmString},
        {"sum", nullptr, nullptr, nullptr, 0, 0, kDbmReal},
        {"dato", nullptr, nullptr, nullptr, 0, 0, kDbmDate},
    };
    DbNameBlock name{"public", "ny tabell", nullptr};
    ASSERT_EQ(DbTableCreateCall(database.connection, &name, fields, 3, ""), 0);
    ASSERT_EQ(DbExtCommit(&database, 0), 0);
    // The name holds a space, so it needs its double quotes even inside the regclass literal. A
    // column without a description reads as empty through coalesce.
    EXPECT_EQ(pg->Psql("SELECT column_name, data_type, coalesce(col_description('public.\"ny tabell\"'::regclass, "
                       "ordinal_position), '') FROM information_schema.columns WHERE table_name = 'ny tabell' "
                       "ORDER BY ordinal_position;\nSELECT count(*) FROM salg;\n"),
              "navn|text|a description'); DROP TABLE salg; --\nsum|double precision|\ndato|date|\n306\n");
    // Listed with its owner, the schema.
    uint32_t cursor = 0;
    ASSERT_EQ(DbCatalogueOpen(database.connection, &cursor), 0);
    std::vector<std::string> tables;
    // The loop ends at the first status other than 0. Column 7 gives the owner and column 1 the
    // table; a null text is taken as empty.
    while (DbCatalogueSelect(database.connection, cursor, nullptr) == 0) {
        DbCatalogueColumn owner, table;
        DbCatalogueColumnRead(database.connection, cursor, 7, &owner);
        std::string o = owner.text ? owner.text : "";
        DbCatalogueColumnRead(database.connection, cursor, 1, &table);
        tables.push_back(o + " " + (table.text ? table.text : ""));
    }
    DbCatalogueClose(database.connection, cursor);
    EXPECT_NE(std::find(tables.begin(), tables.end(), "public ny tabell"), tables.end());
    EXPECT_NE(std::find(tables.begin(), tables.end(), "public salg"), tables.end());
}

}  // namespace


namespace {

TEST_F(PostgresTable, ADatabaseFunctionOverARangeNameOfTheTableAnswersWhatPsqlSums) {
    ASSERT_EQ(Connect("PostgreSQL", "butikk", pg->user().c_str(), pg->password().c_str()), 0);
    // The entries are built by hand from driver to database to table and use the connections the
    // fixture has already opened. The range name is then tied to the table's node, which is how
    // the formula finds it.
    DriverEntry* d = ConnDriverAdd("PostgreSQL", "");
    d->connection = driver.connection;
    DatabaseEntry* b = ConnDatabaseAdd(d, "butikk", "");
    b->connection = database.connection;
    std::memcpy(b->info, database.info, kDbInfoSize);
    TableEntry* t = ConnTableAdd(b, "SALG", nullptr);
    t->table = "salg";
    ASSERT_EQ(RangeNameExternalNew("SALG", "PostgreSQL butikk salg", FileCurrent(), &t->node), 0);
    PutAt(6, 0, "Region");
    PutAt(7, 0, "Qty");
    PutAt(6, 1, "Sor");
    PutAt(7, 1, ">10");
    EXPECT_EQ(Eval("@DSUM(SALG,\"Amount\",G1..H2)"),
              "n:" + Lines(pg->Psql("SELECT sum(amount) FROM salg WHERE region = 'Sor' AND qty > 10;\n")).front());
    // The entries are cleared here because this fixture has no TearDown of its own to do it.
    ConnRegistryReset();
}

}  // namespace
