// External tables over an SQLite file: the same criteria select the same
// records as the sqlite3 shell running the equivalent SQL, whether the
// driver takes the criteria or the program tests every row.
#include <algorithm>
#include <filesystem>
#include <cstring>
#include <random>

#include "base/bytecode.h"
#include "platform/dos/dos.h"
#include "core/addin/host.h"
#include "core/files/openfiles.h"
#include "database/connect/registry.h"
#include "model/cells/refnode.h"
#include "model/names/rangenames.h"
#include "database/criteria/fieldvalue.h"
#include "database/external/pushdown.h"
#include "database/external/tests/ext_fixture.h"

namespace {

using dbtest::ExternalTest;

// With no driver there are no words to fetch, so this tests the table alone. 103, 7 and 65535 have
// no row and give 10252; 3 and 11354 are returned unchanged because they say the message was
// already shown.
TEST(DriverStatus, EachStatusBecomesTheProgramsMessage) {
    const struct {
        uint16_t status;
        ErrCode error;
    } cases[] = {
        {0, 0},        {25, 0},       {71, 0},       {1, 9373},     {10, 9218},    {19, 9218},
        {12, 9222},    {14, 10265},   {36, 9259},    {43, 9260},    {44, 10243},   {94, 10259},
        {102, 10283},  {103, 10252},  {7, 10252},    {65535, 10252}, {3, 3},       {11354, 11354},
    };
    for (const auto& c : cases) EXPECT_EQ(DbStatusToError(c.status, nullptr, nullptr), c.error) << c.status;
}

// The third column is the answer, which tells whether a * or ? was found, not whether the text
// changed: "50%" is escaped and still answers false.
TEST(Wildcards, BecomeTheDriversAndLiteralMarksAreEscaped) {
    const struct {
        const char* in;
        const char* out;
        bool any;
    } cases[] = {
        {"A*", "A%", true},        {"?or*", "_or%", true},    {"50%", "50\\%", false},
        {"a_b?", "a\\_b_", true},  {"c:\\x*", "c:\\\\x%", true}, {"plain", "plain", false},
    };
    for (const auto& c : cases) {
        std::string s = c.in;
        EXPECT_EQ(DbWildcardsToDriver(&s), c.any) << c.in;
        EXPECT_EQ(s, c.out) << c.in;
    }
}

// Condition code of one field, one constant and the comparison.
std::vector<uint8_t> Leaf(uint32_t field, const char* text, std::vector<uint8_t> ops) {
    // The four zero bytes behind the field opcode make room for the id, which CodePutU32 then
    // writes in place.
    std::vector<uint8_t> code = {kOpDbField, 0, 0, 0, 0};
    CodePutU32(&code[1], field);
    code.push_back(kOpString);
    // The 1 takes the terminator along, since the text of a string token is read up to its zero
    // byte.
    code.insert(code.end(), text, text + std::strlen(text) + 1);
    code.insert(code.end(), ops.begin(), ops.end());
    code.push_back(kOpEnd);
    return code;
}

// The info buffer is made by hand so that single capabilities can be taken away; no driver is
// involved.
TEST(Pushdown, OnlyTreesTheDriverEvaluatesWhollyArePushable) {
    uint8_t info[kDbInfoSize] = {};
    DbInfoPut(info, 2, 0x80 | 0x40);
    DbInfoPut(info, 34, 0x8000 | 0x4000 | 0x2000);
    // AND, OR, equal, not equal, patterns and negated patterns. The bits for <, >, <= and >= are
    // left out.
    DbInfoPut(info, 38, 0x8000 | 0x4000 | 0x1000 | 0x0800 | 0x0010 | 0x2000);
    DbPool pool;
    auto leaf = [&](std::vector<uint8_t> code, uint8_t kind = kNodeLeaf) {
        CriteriaNode* n = pool.NewNode();
        n->kind = kind;
        n->code = std::move(code);
        return n;
    };
    auto join = [&](CriteriaNode* l, CriteriaNode* r, uint8_t kind) {
        CriteriaNode* n = pool.NewNode();
        n->kind = kind;
        n->left = l;
        n->right = r;
        return n;
    };
    CriteriaNode* eq = leaf(Leaf(1, "Nord", {kCondEqual}));
    CriteriaNode* pattern = leaf(Leaf(1, "N*", {kCondEqual}));
    // kCondNot has no row in the operator table, so the leaf is refused at its last operator
    // although the equality before it would pass.
    CriteriaNode* negatedInside = leaf(Leaf(1, "Nord", {kCondEqual, kCondNot}));
    CriteriaNode* negated = leaf(Leaf(1, "Nord", {kCondEqual}), kNodeNegated);
    CriteriaNode* notNode = join(eq, nullptr, kNodeNot);
    // kOpConcat has no row either, so it is refused whatever the capability words say.
    CriteriaNode* concat = leaf(Leaf(1, "x", {kOpConcat}));
    const struct {
        const char* name;
        CriteriaNode* tree;
        bool pushable;
    } cases[] = {
        {"no criteria", nullptr, true},
        {"an equality", eq, true},
        {"a pattern", pattern, true},
        {"AND of two", join(eq, pattern, kNodeAnd), true},
        {"OR of two", join(eq, pattern, kNodeOr), true},
        {"a negation inside the leaf", negatedInside, false},
        {"a negated leaf", negated, false},
        {"a NOT node", notNode, false},
        {"a NOT node under AND", join(eq, notNode, kNodeAnd), false},
        {"an operator the driver lacks", concat, false},
    };
    for (const auto& c : cases) EXPECT_EQ(DbCanPushTree(c.tree, info), c.pushable) << c.name;

    // Without the two pattern bits the plain equality still goes to the driver and only the
    // pattern is held back.
    uint8_t noPattern[kDbInfoSize];
    std::memcpy(noPattern, info, sizeof info);
    DbInfoPut(noPattern, 38, 0x8000 | 0x4000 | 0x1000 | 0x0800);
    EXPECT_TRUE(DbCanPushTree(eq, noPattern));
    EXPECT_FALSE(DbCanPushTree(pattern, noPattern));
    uint8_t noAnd[kDbInfoSize];
    std::memcpy(noAnd, info, sizeof info);
    // Bit 0x8000 is gone, so an AND is refused although each of its leaves could be pushed alone.
    DbInfoPut(noAnd, 38, 0x4000 | 0x1000);
    EXPECT_FALSE(DbCanPushTree(join(eq, eq, kNodeAnd), noAnd));
    // With word 34 at 0 the driver takes no expressions at all, and the leaf is not even looked
    // at.
    uint8_t nothing[kDbInfoSize] = {};
    EXPECT_FALSE(DbCanPushTree(eq, nothing));
}

// Builds directly, without asking DbCanPushTree, because the builder takes no capability words.
// Field, text and operator give nodes 0, 1 and 2, with the operator last as the root.
TEST(Pushdown, APatternBecomesALikeNodeAndAnUnselectedFieldIsAppended) {
    DbPool pool;
    CriteriaNode* n = pool.NewNode();
    n->kind = kNodeLeaf;
    n->code = Leaf(7, "5%*", {kCondEqual});
    DbPushdown p;
    ASSERT_EQ(DbPushdownBuild(n, {3, 4}, &p), 0);
    ASSERT_EQ(p.nodes.size(), 3u);
    EXPECT_EQ(p.nodes[0].cls, kExprField);
    EXPECT_EQ(p.nodes[0].code, 2);  // behind the two selected fields
    EXPECT_EQ(p.extra, std::vector<uint32_t>{7});
    // The literal % is escaped and the * becomes the driver's %, so "5%*" is sent as 5, \%, %.
    EXPECT_STREQ(p.nodes[1].text, "5\\%%");
    EXPECT_EQ(p.nodes[2].code, kExprLike);
}

// One set of criteria and the SQL condition that must select the same rows. The first inner vector
// holds the headings, and `dateCells` gives the cells below them in column G a date format.
struct Case {
    const char* name;
    std::vector<std::vector<std::string>> criteria;  // from G1: headings, rows
    const char* where;
    bool pushable;
    bool dateCells = false;
};

// A table of 300 generated rows and a few chosen ones. The expected rows come from the shell
// reading the same file, so the tests need not know the generated values.
class SqliteTable : public ExternalTest {
protected:
    std::string file;
    void SetUp() override {
        ExternalTest::SetUp();
        if (IsSkipped()) return;
        file = File("sales.db");
        std::string sql = "create table t(region text, amount integer, qty integer, day date);\nbegin;\n";
        const char* regions[] = {"Nord", "Vest", "Sor", "Ost", "nord", "Midt"};
        // The fixed seed makes the generator give the same numbers on each run.
        std::mt19937 rng(4711);
        // The amounts run from -100 to 899, so the cases below zero and from 500 up both have rows
        // to find. "Nord" and "nord" are both present to show that case matters.
        for (int r = 0; r < 300; ++r)
            sql += "insert into t values ('" + std::string(regions[rng() % 6]) + "', " +
                   std::to_string(static_cast<int>(rng() % 1000) - 100) + ", " + std::to_string(rng() % 20) +
                   ", '2024-01-" + std::to_string(10 + rng() % 20) + "');\n";
        // Each of these rows catches one mistake. '5000' would match if the % of "50%*" were a
        // wildcard, and 'axb' if the _ of "a_*" were one. The dates lie around the end of February
        // 1900, where the two calendars part. The rest bring quotes, NULLs and a sum that is not
        // exactly 0.3.
        sql += "insert into t values ('50%', 5, 1, '1900-02-28');\n"
               "insert into t values ('5000', 6, 1, '1900-03-01');\n"
               "insert into t values ('a_b', 7, 2, '1900-02-27');\n"
               "insert into t values ('axb', 8, 2, '1900-03-02');\n"
               "insert into t values ('a''b;--', 9, 3, NULL);\n"
               "insert into t values (NULL, 10, 3, NULL);\n"
               "insert into t values ('Real', 0.1 + 0.2, 4, NULL);\n"
               "commit;\n";
        // The shell's errors are part of its output, so an empty answer means that the whole
        // script ran.
        ASSERT_EQ(dbtest::SqliteShell(file, sql), "");
        ASSERT_EQ(Connect("SQLite", file), 0);
    }
    // The query has no ORDER BY, so the rows are sorted here and the cursor's rows are sorted by
    // the test before the two are compared.
    std::vector<std::string> Shell(const std::string& where) {
        std::vector<std::string> rows =
            Lines(dbtest::SqliteShell(file, "select region, amount from t where " + where + ";\n"));
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    void PutCriteria(const Case& c) {
        // Clears the largest block a case uses, so that a shorter case does not inherit cells from
        // the one before it.
        Erase("G1..H3");
        for (size_t r = 0; r < c.criteria.size(); ++r)
            for (size_t col = 0; col < c.criteria[r].size(); ++col) {
                // Column 6 is G and row 0 is the first row, so criteria[1][0] lands in G2.
                PutAt(6 + static_cast<int>(col), static_cast<int>(r), c.criteria[r][col]);
                if (c.dateCells && r > 0) DateFormat(("G" + std::to_string(r + 1)).c_str());
            }
    }
};

// Runs each case twice, once with the criteria offered to the driver and once with the program
// testing each row, and both runs must give the shell's rows. The SQL uses GLOB for patterns
// because it has the same * and ? and tells upper case from lower.
TEST_F(SqliteTable, CriteriaSelectWhatTheShellSelectsWithAndWithoutPushdown) {
    const Case cases[] = {
        {"one region", {{"Region"}, {"Vest"}}, "region = 'Vest'", true},
        {"letters as they are", {{"Region"}, {"nord"}}, "region = 'nord'", true},
        {"a pattern", {{"Region"}, {"?or*"}}, "region glob '?or*'", true},
        {"a literal percent", {{"Region"}, {"50%*"}}, "region glob '50%*'", true},
        {"a literal underscore", {{"Region"}, {"a_b"}}, "region = 'a_b'", true},
        {"an underscore in a pattern", {{"Region"}, {"a_*"}}, "region glob 'a_*'", true},
        {"quotes and comment marks", {{"Region"}, {"a'b;--"}}, "region = 'a''b;--'", true},
        {"a lowest amount", {{"Amount"}, {">=500"}}, "amount >= 500", true},
        {"below zero", {{"Amount"}, {"<0"}}, "amount < 0", true},
        {"not a quantity", {{"Qty"}, {"<>7"}}, "qty <> 7", true},
        {"AND across a row", {{"Region", "Qty"}, {"Sor", ">10"}}, "region = 'Sor' and qty > 10", true},
        {"OR down the rows", {{"Region", "Amount"}, {"Ost", ""}, {"", "<=0"}}, "region = 'Ost' or amount <= 0",
         true},
        {"nothing matches", {{"Region"}, {"Syd"}}, "region = 'Syd'", true},
        {"the day before the false leap day", {{"Day"}, {"59"}}, "day = '1900-02-28'", true, true},
        {"the day after it", {{"Day"}, {"61"}}, "day = '1900-03-01'", true, true},
        {"from the day after it", {{"Day"}, {">=61"}}, "day >= '1900-03-01'", true, true},
        {"a row without a region", {{"Amount"}, {"10"}}, "amount = 10", true},
        {"a real at the digits a cell shows", {{"Amount"}, {"0.3"}}, "abs(amount - 0.3) < 1e-12", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PutCriteria(c);
        // The range ends at the last row the case fills: G1..H2 for one row of conditions, G1..H3
        // for two.
        const std::string range = "G1..H" + std::to_string(c.criteria.size());
        const std::vector<std::string> expected = Shell(c.where);
        TableObject* t = Table("SALES", "t");
        ASSERT_NE(t, nullptr);
        CriteriaNode* tree = nullptr;
        ASSERT_EQ(DbCriteriaFromRange(&pool, {t}, Range(range.c_str()), &tree), 0);
        // Checked apart from the rows, because rows tested by the program would be right even if
        // nothing had been pushed down.
        EXPECT_EQ(DbCanPushCriteria(t, tree), c.pushable);
        for (bool push : {true, false}) {
            SCOPED_TRACE(push ? "pushed down" : "tested by the program");
            uint8_t saved[kDbInfoSize];
            std::memcpy(saved, database.info, kDbInfoSize);
            // Word 34 at 0 makes DbCanPushTree refuse any tree, which leaves the testing to the
            // program.
            if (!push) DbInfoPut(database.info, 34, 0);
            std::vector<std::string> got = Select(t, range.c_str(), {"Region", "Amount"});
            // Put back before the comparison, so that the next run and the next case see the
            // driver's real words.
            std::memcpy(database.info, saved, kDbInfoSize);
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, expected);
        }
    }
}

}  // namespace

namespace {

// Reads the file in binary mode, so that two states of it can be compared byte for byte.
std::string Bytes(const std::string& path) {
    std::string out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        std::fclose(f);
    }
    return out;
}

// The table's name holds double quotes, a semicolon and a comment mark, so each statement made for
// it must quote the name properly to work at all. The table "other" is there to show damage if
// text from the tests were run as SQL.
class SqliteWrites : public ExternalTest {
protected:
    std::string file;
    void SetUp() override {
        ExternalTest::SetUp();
        if (IsSkipped()) return;
        file = File("crm.db");
        // Two rows are called Bjorn, so a change that found its row by the name would touch both.
        ASSERT_EQ(dbtest::SqliteShell(file,
                                      "create table \"kunde \"\"x\"\"; --\"(name text, sum real, since date);\n"
                                      "insert into \"kunde \"\"x\"\"; --\" values ('Aase', 10, '2020-05-01'), "
                                      "('Bjorn', 20, '2021-06-02'), ('Cato', 30, NULL), ('Bjorn', 40, NULL);\n"
                                      "create table other(x);\ninsert into other values (1);\n"),
                  "");
        ASSERT_EQ(Connect("SQLite", file), 0);
        table = Table("KUNDER", "kunde \"x\"; --");
        ASSERT_NE(table, nullptr);
    }
    // Read by a separate shell process, so it shows what has reached the file and not what the
    // open connection sees. The order of rowid keeps the rows as they were inserted.
    std::string Rows() {
        return dbtest::SqliteShell(file, "select name, sum, since from \"kunde \"\"x\"\"; --\" order by rowid;\n");
    }
    // A cursor over the table with every field as an output value, begun.
    Cursor* Begin(const char* criteria, bool output = false) {
        CriteriaNode* tree = nullptr;
        if (criteria) {
            EXPECT_EQ(DbCriteriaFromRange(&pool, {table}, Range(criteria), &tree), 0);
        }
        // The order of these names fixes the positions used by the tests: values[0] is the name,
        // values[1] the sum and values[2] the date.
        std::vector<DbFieldValue> values;
        for (const char* name : {"name", "sum", "since"}) {
            DbFieldValue v;
            EXPECT_EQ(FieldFind(name, {table}, &v.field), 0) << name;
            v.flags = kFieldOutput;
            values.push_back(v);
        }
        Cursor* c = nullptr;
        EXPECT_EQ(CursorOpen(&pool, {table}, values, tree, &c), 0);
        if (c == nullptr) return nullptr;
        // Has to be set before begin, because begin decides by it whether a query is opened at the
        // driver.
        c->isOutput = output;
        EXPECT_EQ(c->methods->begin(c), 0);
        return c;
    }
    TableObject* table = nullptr;
};

// Walks the two rows called Bjorn with one cursor, changing the first and deleting the second, and
// then checks the file after the commit.
TEST_F(SqliteWrites, ACurrentRowIsChangedAndDeletedByItsIdentityAlone) {
    PutAt(6, 0, "Name");
    PutAt(6, 1, "Bjorn");
    Cursor* c = Begin("G1..G2");
    ASSERT_NE(c, nullptr);
    // The first Bjorn is changed, the second deleted: rows with the same
    // old values are not touched by either.
    ASSERT_EQ(c->methods->nextMatch(c), 0);
    c->values[1].number = 25;
    c->values[2].number = 59;  // the program's 28 February 1900
    ASSERT_EQ(c->methods->writeCurrent(c), 0);
    ASSERT_EQ(c->methods->nextMatch(c), 0);
    ASSERT_EQ(c->methods->deleteCurrent(c), 0);
    // A row deleted is not deleted or written a second time.
    EXPECT_EQ(c->methods->deleteCurrent(c), 10261);
    EXPECT_EQ(c->methods->writeCurrent(c), 10261);
    EXPECT_EQ(c->methods->nextMatch(c), kErrDbNoRecord);
    c->methods->end(c);
    c->methods->destroy(c);
    // A code of 0 says that the change succeeded, so the work is committed; the shell can then see
    // it.
    ASSERT_EQ(DbExtAfterChange(0, &database), 0);
    // The first Bjorn went from 20 to 25 and the one with 40 is gone. Day 59 was written as
    // 1900-02-28, so the calendar is converted for writing as well as for criteria.
    EXPECT_EQ(Rows(), "Aase|10.0|2020-05-01\nBjorn|25.0|1900-02-28\nCato|30.0|\n");
    EXPECT_EQ(database.pendingWork, 0);
}

// The first half adds a good row and then a bad one, and the failure must take the good row back
// too. The second half adds the same good row alone and commits it.
TEST_F(SqliteWrites, RowsAreAddedAndAFailedWriteLeavesTheFileAsItWas) {
    const std::string before = Bytes(file);
    Cursor* c = Begin(nullptr, true);
    ASSERT_NE(c, nullptr);
    c->values[0].kind = kDbLabel;
    // If this text were pasted into a statement, its quote would end the string and the rest would
    // run. The last check of the test shows that "other" still has its row.
    c->values[0].text = "Dag'; drop table other; --";
    c->values[1].kind = kDbNumber;
    c->values[1].number = 50;
    c->values[2].kind = kDbBlank;
    ASSERT_EQ(c->methods->append(c), 0);
    // An error value has no form the database could store, so the append is refused with 9328.
    c->values[1].kind = kDbErr;
    EXPECT_EQ(c->methods->append(c), 9328);
    // The failure is passed in, the work is rolled back and the same code comes back, so the
    // caller can return it directly.
    EXPECT_EQ(DbExtAfterChange(9328, &database), 9328);
    c->methods->end(c);
    c->methods->destroy(c);
    // Compares bytes and not rows, so any trace that the rollback left in the file would show.
    EXPECT_EQ(Bytes(file), before);

    c = Begin(nullptr, true);
    c->values[0].kind = kDbLabel;
    c->values[0].text = "Dag'; drop table other; --";
    c->values[1].kind = kDbNumber;
    c->values[1].number = 50;
    c->values[2].kind = kDbBlank;
    ASSERT_EQ(c->methods->append(c), 0);
    c->methods->end(c);
    c->methods->destroy(c);
    ASSERT_EQ(DbExtAfterChange(0, &database), 0);
    EXPECT_EQ(Rows(), "Aase|10.0|2020-05-01\nBjorn|20.0|2021-06-02\nCato|30.0|\nBjorn|40.0|\n"
                      "Dag'; drop table other; --|50.0|\n");
    EXPECT_EQ(dbtest::SqliteShell(file, "select count(*) from other;\n"), "1\n");
}

// A search by name ignores case, but the name kept is the one in the catalogue.
TEST_F(SqliteWrites, TheFieldListComesFromTheCatalogueAsItSpellsTheNames) {
    ASSERT_EQ(DbExtNameList(table), 0);
    std::string name;
    // Fields count from 0, so 1 is the second column; 3 lies one past the last and is not found.
    ASSERT_EQ(table->cls->fieldName(table, 1, &name), 0);
    EXPECT_EQ(name, "sum");
    EXPECT_EQ(table->cls->fieldName(table, 3, &name), kErrDbFieldNotFound);
    FieldEntry* f = nullptr;
    // Asked for in capitals and found, with the entry still spelled "since".
    EXPECT_EQ(FieldFind("SINCE", {table}, &f), 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->name, "since");
    EXPECT_EQ(FieldFind("street", {table}, &f), kErrDbFieldNotFound);
}

// A native condition holds the text of a statement in the driver's own SQL in place of criteria
// code, so the cursor runs the statement as it is.
TEST_F(SqliteWrites, ANativeConditionRunsTheDriversOwnStatement) {
    auto native = [&](const char* text) {
        CriteriaNode* n = pool.NewNode();
        n->kind = 5;
        // The terminator is copied as well, so the code bytes can be read as a C string.
        n->code.assign(text, text + std::strlen(text) + 1);
        return n;
    };
    // A statement without rows runs when the cursor opens.
    Cursor* c = nullptr;
    // No output values are given, since the statement decides which columns there are.
    ASSERT_EQ(CursorOpen(&pool, {table}, {}, native("update other set x = 2"), &c), 0);
    ASSERT_EQ(c->methods->begin(c), 0);
    EXPECT_EQ(c->methods->nextMatch(c), kErrDbNoRecord);
    c->methods->end(c);
    c->methods->destroy(c);
    // An update run this way counts as pending work like a change made through a cursor, so it
    // needs the same commit before the shell sees the 2.
    EXPECT_EQ(database.pendingWork, 1);
    ASSERT_EQ(DbExtAfterChange(0, &database), 0);
    EXPECT_EQ(dbtest::SqliteShell(file, "select x from other;\n"), "2\n");
    // One that yields rows is read through the cursor, its own columns in
    // order.
    ASSERT_EQ(CursorOpen(&pool, {table}, {}, native("select x, 'y' from other"), &c), 0);
    ASSERT_EQ(c->methods->begin(c), 0);
    ASSERT_EQ(c->methods->nextMatch(c), 0);
    // The 2 comes from the update above and the y is a constant of the statement, so the columns
    // are the statement's own and not those of the table the cursor was opened on.
    EXPECT_EQ(Line(c, 2), "2|y");
    EXPECT_EQ(c->methods->nextMatch(c), kErrDbNoRecord);
    c->methods->end(c);
    c->methods->destroy(c);
}

TEST_F(SqliteWrites, ATableIsCreatedFromDefinitionsListedAndDropped) {
    // The first description tries to end a string and drop a table.
    const DbFieldDefinition fields[] = {
        {"navn", nullptr, nullptr, "a description'); drop table other; --", 20, 0, kDbmString},
        {"sum", nullptr, nullptr, nullptr, 0, 0, kDbmReal},
        {"dato", nullptr, nullptr, nullptr, 0, 0, kDbmDate},
    };
    DbNameBlock name{nullptr, "ny \"tabell\"", nullptr};
    ASSERT_EQ(DbTableCreateCall(database.connection, &name, fields, 3, ""), 0);
    // Creating the same table a second time is refused, and the first one is kept for the commit
    // that follows.
    EXPECT_EQ(DbTableCreateCall(database.connection, &name, fields, 3, ""), kDrvTableExists);
    ASSERT_EQ(DbExtCommit(&database, 0), 0);
    // The double quotes in the name are doubled, and neither the description nor the length of 20
    // appears in the schema.
    EXPECT_EQ(dbtest::SqliteShell(file, ".schema ny%\n"),
              "CREATE TABLE IF NOT EXISTS \"ny \"\"tabell\"\"\" (\"navn\" TEXT, \"sum\" REAL, \"dato\" DATE);\n");
    // The catalogue lists the tables by name.
    uint32_t cursor = 0;
    ASSERT_EQ(DbCatalogueOpen(database.connection, &cursor), 0);
    std::vector<std::string> tables;
    // Each successful select moves to the next table, and the loop ends at the first status other
    // than 0.
    while (DbCatalogueSelect(database.connection, cursor, nullptr) == 0) {
        DbCatalogueColumn col;
        // Column 1 of the catalogue row holds the name of the table.
        ASSERT_EQ(DbCatalogueColumnRead(database.connection, cursor, 1, &col), 0);
        tables.push_back(col.text ? col.text : "?");
    }
    DbCatalogueClose(database.connection, cursor);
    EXPECT_EQ(tables, (std::vector<std::string>{"kunde \"x\"; --", "ny \"tabell\"", "other"}));
    ASSERT_EQ(DbTableDropTable(database.connection, &name), 0);
    ASSERT_EQ(DbExtCommit(&database, 0), 0);
    // Two tables are left, the one with the odd name and "other", so the drop hit its own table
    // alone.
    EXPECT_EQ(dbtest::SqliteShell(file, "select count(*) from sqlite_schema;\n"), "2\n");
}

// A copy made while work is pending could hold rows that are later taken back, so the driver has
// to refuse it until the work has ended.
TEST_F(SqliteWrites, TheNumberedCopyIsTakenThroughTheDriverOnceNoWorkIsPending) {
    Cursor* c = Begin(nullptr, true);
    ASSERT_NE(c, nullptr);
    c->values[0].kind = kDbLabel;
    c->values[0].text = "Uncommitted";
    c->values[1].kind = kDbNumber;
    c->values[1].number = 1;
    c->values[2].kind = kDbBlank;
    ASSERT_EQ(c->methods->append(c), 0);
    c->methods->end(c);
    c->methods->destroy(c);
    const std::string copy = File("crm.001");
    // The appended row is still pending here, so the backup fails.
    EXPECT_EQ(DbDatabaseBackup(database.connection, copy.c_str()), kDrvFailed);
    // The 1 asks for a rollback where 0 asks for a commit. That is why "Uncommitted" is missing
    // from the copy below.
    ASSERT_EQ(DbExtCommit(&database, 1), 0);
    ASSERT_EQ(DbDatabaseBackup(database.connection, copy.c_str()), 0);
    EXPECT_EQ(dbtest::SqliteShell(copy, "select name from \"kunde \"\"x\"\"; --\" order by rowid;\n"),
              "Aase\nBjorn\nCato\nBjorn\n");
}

// The description joins the driver, the database, the table and the remark with blanks.
TEST_F(SqliteWrites, ATableIsDescribedByItsDriverDatabaseAndName) {
    TableEntry* e = entries.back().get();
    e->description = "kunder i nord";
    // The description is cut at 79 characters, which a long temporary
    // folder in the path can reach.
    EXPECT_EQ(DbExtDescribe(e), ("SQLite " + file + " kunde \"x\"; -- kunder i nord").substr(0, 79));
    // A remark of 100 characters is longer than the limit by itself, so the cut is reached however
    // short the path is.
    e->description = std::string(100, 'x');
    EXPECT_EQ(DbExtDescribe(e).size(), 79u);
}

TEST_F(SqliteWrites, TheDriverListsTheDatabaseFilesOfTheCurrentFolderByTheirShortNames) {
    ASSERT_EQ(dbtest::SqliteShell(File("a long database name.db"), "create table t(x);\n"), "");
    // Has the right extension but not the contents of a database, which shows that the list does
    // not go by names alone.
    std::FILE* f = std::fopen(File("notsql.db").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("not a database", f);
    std::fclose(f);
    const std::string cwd = std::filesystem::current_path();
    // The listing takes no folder as an argument, so the test moves into the folder and goes back
    // once the list is closed.
    std::filesystem::current_path(folder);
    const DriverManagerApi* dm = DriverManagerGet();
    void* list = nullptr;
    ASSERT_EQ(dm->databaseListOpen(driver.connection, 0, nullptr, &list), 0);
    std::vector<std::string> names;
    DmListEntry e;
    while (dm->listNext(list, &e) == 0) names.push_back(e.name);
    dm->listClose(list);
    std::filesystem::current_path(cwd);
    // The tests share a folder and may leave files behind, so single names are looked up and the
    // whole list is not compared.
    auto has = [&](const std::string& n) { return std::find(names.begin(), names.end(), n) != names.end(); };
    EXPECT_TRUE(has("crm.db"));
    EXPECT_FALSE(has("notsql.db"));
    const std::string shortName = DosShortName("a long database name.db");
    // Eight characters, a dot and three for the extension make 12, the longest short name.
    EXPECT_LE(shortName.size(), 12u);
    EXPECT_TRUE(has(shortName)) << shortName;
}

TEST_F(SqliteWrites, ANativeStatementIsOneStatement) {
    uint32_t prepared = 0, rows = 0;
    // The first statement alone would be valid, but a second one behind the semicolon makes the
    // driver refuse both. The select that follows shows that "other" still exists.
    EXPECT_EQ(DbNativePrepare(database.connection, "delete from other; drop table other", &prepared, &rows),
              kDrvStatementFailed);
    ASSERT_EQ(DbNativePrepare(database.connection, "select x from other", &prepared, &rows), 0);
    EXPECT_NE(prepared >> 16, 0u);
    // Tells the caller that the statement yields rows, so a cursor knows whether it has anything
    // to fetch.
    EXPECT_EQ(rows, 1u);
    EXPECT_EQ(DbNativeRelease(database.connection, prepared), 0);
    // The statement failure reaches the user as the driver's own words,
    // shown by the dialog when one is open.
    EXPECT_EQ(DbStatusToError(kDrvStatementFailed, &driver, &database), 3);
    EXPECT_NE(DbDriverErrorMessage(), "");
    // Stands in for an open dialog: the message is reported as before, and only the answer changes
    // to 11354.
    DbSetModalQuery([] { return true; });
    EXPECT_EQ(DbStatusToError(kDrvStatementFailed, &driver, &database), 11354);
    // The query is kept for the whole process, so leaving it set would change the answers in later
    // tests.
    DbSetModalQuery(nullptr);
    // A status the driver has no words for is looked up.
    EXPECT_EQ(DbStatusToError(kDrvNoSuchTable, nullptr, nullptr), 9260);
}

}  // namespace

namespace {

TEST_F(SqliteWrites, TheFieldNamesOfATableAreReadAnewOnlyForAnExternalTableReference) {
    ASSERT_EQ(DbExtNameList(table), 0);
    EXPECT_EQ(entries.back()->fieldNames.size(), 3u);
    // A reference that stands for no external table is refused.
    const uint16_t words[2] = {0, 0};
    // Two zero words form a reference that stands for no table, so the service answers its own
    // error and frees nothing.
    EXPECT_EQ(HostDispatch(773, 2, words), 9323u);
    // This is the function service 773 calls once it has found a table. Both the names and the
    // list handle must be gone, so that the next use reads them anew.
    DbExtNameListFree(entries.back().get());
    EXPECT_TRUE(entries.back()->fieldNames.empty());
    EXPECT_EQ(entries.back()->fieldList, 0u);
}

}  // namespace

namespace {

// A database connection that counts the slots called and answers each.
struct CountingConnection : DbDriverObject {
    // The counters belong to the type and not to one connection, so each test sets those it checks
    // back to 0 first.
    static inline int queryOpens = 0, commits = 0, rollbacks = 0;
    static uint16_t QueryOpen(DbDriverObject*, const DbmParamBlock*, uint32_t, uint32_t, const uint16_t*,
                              uint32_t* out) {
        ++queryOpens;
        *out = 0x00010001;
        return 0;
    }
    static uint16_t Describe(DbDriverObject*, uint32_t, const DbmSelect*, const uint16_t*, DbmRowDescriptor* rows,
                             const DbNameBlock*, const uint8_t*) {
        // No columns are described, which fits a cursor opened without output values.
        rows->count = 0;
        return 0;
    }
    static uint16_t Fetch(DbDriverObject*, uint32_t, DbmRowDescriptor*) { return kDrvNoMoreRows; }
    static uint16_t Ok(DbDriverObject*, uint32_t) { return 0; }
    static uint16_t Commit(DbDriverObject*) { return ++commits, 0; }
    static uint16_t Rollback(DbDriverObject*) { return ++rollbacks, 0; }
    // Slots that are not filled stay null, so a call to a slot the cursor code is not expected to
    // use would crash the test instead of passing unseen.
    void* table[kDbSlots] = {};
    CountingConnection() {
        // The casts drop the function types, so each signature has to fit the slot it is put in;
        // the compiler cannot check it.
        table[kDbSlotQueryOpen] = reinterpret_cast<void*>(QueryOpen);
        table[kDbSlotDescribe] = reinterpret_cast<void*>(Describe);
        table[kDbSlotFetch] = reinterpret_cast<void*>(Fetch);
        for (int s : {kDbSlotPassBegin, kDbSlotPassEnd, kDbSlotQueryRelease}) table[s] = reinterpret_cast<void*>(Ok);
        table[kDbSlotQueryClose] = reinterpret_cast<void*>(Fetch);
        table[kDbSlotCommit] = reinterpret_cast<void*>(Commit);
        table[kDbSlotRollback] = reinterpret_cast<void*>(Rollback);
        methods = table;
    }
};

// Whether a query is opened depends on the operation kind together with the output flag: kind 1
// opens one for reading and none for output, while kind 5 opens one for output. The rows end at
// once in each case, so the loop counts opens and nothing else.
TEST(ExternalCursor, OpensAQueryAtTheDriverOnlyForOperationsThatReadRows) {
    CountingConnection conn;
    DriverEntry driver;
    DatabaseEntry database;
    database.parent = &driver;
    database.connection = &conn;
    TableEntry entry;
    entry.table = "t";
    entry.parent = &database;
    const struct {
        int kind;
        bool output;
        int opens;
    } cases[] = {
        {0, false, 1}, {1, false, 1}, {6, false, 0}, {15, false, 0}, {1, true, 0}, {5, true, 1},
    };
    for (const auto& c : cases) {
        DbPool pool;
        TableObject* t = DbExtTableObjectNew(&pool, &entry);
        ASSERT_NE(t, nullptr);
        // The kind is kept outside the cursor, so it is set before the cursor begins and put back
        // to 0 after the loop.
        DbExtSetOperationKind(c.kind);
        CountingConnection::queryOpens = 0;
        Cursor* cur = nullptr;
        ASSERT_EQ(CursorOpen(&pool, {t}, {}, nullptr, &cur), 0);
        cur->isOutput = c.output;
        EXPECT_EQ(cur->methods->begin(cur), 0);
        // A cursor that opened no query answers the same as one whose query is empty, so the
        // caller need not tell them apart.
        EXPECT_EQ(cur->methods->nextMatch(cur), kErrDbNoRecord);
        cur->methods->end(cur);
        cur->methods->destroy(cur);
        EXPECT_EQ(CountingConnection::queryOpens, c.opens) << "kind " << c.kind << (c.output ? " output" : "");
    }
    DbExtSetOperationKind(0);
}

// Follows pendingWork through a driver with one transaction bit, one with both, a failure and a
// running macro. The commit count stays at 1 from the second step to the end.
TEST(ExternalCursor, WorkIsCommittedOnlyAtADriverWithTransactions) {
    CountingConnection conn;
    DriverEntry driver;
    DatabaseEntry database;
    database.parent = &driver;
    database.connection = &conn;
    CountingConnection::commits = CountingConnection::rollbacks = 0;
    // Without both transaction bits no slot is called, and the work counts
    // as ended.
    DbInfoPut(database.info, 82, 0x8000);
    database.pendingWork = 1;
    EXPECT_EQ(DbExtCommit(&database, 0), 0);
    EXPECT_EQ(CountingConnection::commits, 0);
    EXPECT_EQ(database.pendingWork, 0);
    // 0xC000 has the second bit as well, so the commit slot is now called.
    DbInfoPut(database.info, 82, 0xC000);
    database.pendingWork = 1;
    EXPECT_EQ(DbExtAfterChange(0, &database), 0);
    EXPECT_EQ(CountingConnection::commits, 1);
    EXPECT_EQ(database.pendingWork, 0);
    // A failed change rolls back and is returned as it was.
    EXPECT_EQ(DbExtAfterChange(9328, &database), 9328);
    EXPECT_EQ(CountingConnection::rollbacks, 1);
    // While a macro runs the work waits for its end.
    DbExtSetMacroRunning(true);
    // The change succeeded but nothing is sent to the driver, and the work stays counted as
    // pending.
    EXPECT_EQ(DbExtAfterChange(0, &database), 0);
    DbExtSetMacroRunning(false);
    EXPECT_EQ(CountingConnection::commits, 1);
    EXPECT_EQ(database.pendingWork, 1);
}

}  // namespace


namespace {

// Goes the whole way from a formula in a cell to the driver. The fixture's own entries are not in
// the registry, so entries are added there that share its connections.
TEST_F(SqliteTable, ADatabaseFunctionOverARangeNameOfTheTableAnswersWhatTheShellSums) {
    DriverEntry* d = ConnDriverAdd("SQLite", "");
    ASSERT_NE(d, nullptr);
    d->connection = driver.connection;
    DatabaseEntry* b = ConnDatabaseAdd(d, file.c_str(), "");
    ASSERT_NE(b, nullptr);
    b->connection = database.connection;
    // The capability words are copied along because the new entry has not been connected itself
    // and would otherwise show a driver that can do nothing.
    std::memcpy(b->info, database.info, kDbInfoSize);
    TableEntry* t = ConnTableAdd(b, "SALG", nullptr);
    ASSERT_NE(t, nullptr);
    // The range name SALG and the table t differ on purpose, so a query that used the range name
    // as the table would fail.
    t->table = "t";
    // Ties the range name to the entry through `node`, which is how a formula that names SALG
    // finds the table.
    ASSERT_EQ(RangeNameExternalNew("SALG", ("SQLite " + file + " t").c_str(), FileCurrent(), &t->node), 0);
    const struct {
        const char* name;
        std::vector<std::vector<std::string>> criteria;
        const char* where;
    } cases[] = {
        {"one region", {{"Region"}, {"Vest"}}, "region = 'Vest'"},
        {"AND across a row", {{"Region", "Qty"}, {"Sor", ">10"}}, "region = 'Sor' and qty > 10"},
        {"a pattern", {{"Region"}, {"?or*"}}, "region glob '?or*'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Erase("G1..H3");
        for (size_t r = 0; r < c.criteria.size(); ++r)
            for (size_t col = 0; col < c.criteria[r].size(); ++col)
                PutAt(6 + static_cast<int>(col), static_cast<int>(r), c.criteria[r][col]);
        const std::string range = "G1..H" + std::to_string(c.criteria.size());
        const std::string sum = dbtest::SqliteShell(file, std::string("select sum(amount) from t where ") + c.where +
                                                              ";\n");
        // The shell's sum is read as text and turned into a number, so the formula is checked
        // against SQL and not against a figure written here.
        EXPECT_EQ(Eval("@DSUM(SALG,\"Amount\"," + range + ")"), Num(std::strtold(sum.c_str(), nullptr)));
        const std::string count = dbtest::SqliteShell(
            file, std::string("select count(amount) from t where ") + c.where + ";\n");
        EXPECT_EQ(Eval("@DCOUNT(SALG,\"Amount\"," + range + ")"), Num(std::strtold(count.c_str(), nullptr)));
    }
    // The registry outlasts the test, and its entries point at connections that TearDown is about
    // to close.
    ConnRegistryReset();
}

}  // namespace
