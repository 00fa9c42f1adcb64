// A join of an external SQLite table with a sheet table: the external
// table is read through its driver with the conditions on it alone, the
// sheet table through its cursor, and the equality merges them; the
// sqlite3 shell judges the same join over a copy of the sheet's records.
#include <algorithm>

#include "base/bytecode.h"
#include "database/criteria/tree.h"
#include "database/exec/join.h"
#include "database/external/tests/ext_fixture.h"

namespace {

using dbtest::ExternalTest;

TEST_F(ExternalTest, AnExternalTableJoinsASheetTableAsSqlJoinsThem) {
    const std::string file = File("regions.db");
    ASSERT_EQ(dbtest::SqliteShell(file,
                                  "create table r(navn text, sone integer);\n"
                                  "insert into r values ('Nord', 1);\ninsert into r values ('Vest', 2);\n"
                                  "insert into r values ('Sor', 3);\ninsert into r values ('nord', 2);\n"
                                  "create table t(region text, amount integer);\n"),
              "");
    // The sheet's records, and the same records in the shell's copy.
    const char* regions[] = {"Nord", "Vest", "Sor", "Ost", "nord"};
    std::string copy;
    PutAt(0, 0, "Region");
    PutAt(1, 0, "Amount");
    for (int r = 1; r <= 60; ++r) {
        const char* region = regions[(r * 7) % 5];
        const int amount = (r * 37) % 100;
        PutAt(0, r, region);
        PutAt(1, r, std::to_string(amount));
        copy += "insert into t values ('" + std::string(region) + "', " + std::to_string(amount) + ");\n";
    }
    ASSERT_EQ(dbtest::SqliteShell(file, copy), "");
    ASSERT_EQ(Connect("SQLite", file), 0);

    TableObject* ext = Table("R", "r");
    TableObject* sheet = nullptr;
    ASSERT_EQ(TableObjectNew(&pool, Range("A1..B61"), &sheet), kErrOk);
    std::vector<TableObject*> tables = {ext, sheet};
    // Criteria: the zone below 3 (a condition the driver takes), and the
    // equality of the two tables' region fields.
    PutAt(6, 0, "Sone");
    PutAt(6, 1, "<3");
    CriteriaNode* tree = nullptr;
    ASSERT_EQ(DbCriteriaFromRange(&pool, tables, Range("G1..G2"), &tree), kErrOk);
    FieldEntry *navn = nullptr, *region = nullptr, *amount = nullptr, *sone = nullptr;
    ASSERT_EQ(FieldFind("Navn", tables, &navn), kErrOk);
    ASSERT_EQ(FieldFind("Region", tables, &region), kErrOk);
    ASSERT_EQ(FieldFind("Amount", tables, &amount), kErrOk);
    ASSERT_EQ(FieldFind("Sone", tables, &sone), kErrOk);
    CriteriaNode* eq = pool.NewNode();
    eq->kind = kNodeJoin;
    eq->code = {kOpDbField, 0, 0, 0, 0, kOpDbField, 0, 0, 0, 0, kOpEq, kOpEnd};
    CodePutU32(&eq->code[1], navn->id);
    CodePutU32(&eq->code[6], region->id);
    tree = DbCriteriaJoin(&pool, tree, eq, kNodeAnd);

    std::vector<DbFieldValue> values(3);
    values[0].field = region;
    values[1].field = amount;
    values[2].field = sone;
    for (auto& v : values) v.flags = kFieldOutput;
    std::vector<std::string> got;
    {
        DbCleanupList cleanup;
        Cursor* c = nullptr;
        ASSERT_EQ(DbJoinPlan(&pool, &cleanup, tables, values, tree, &c), kErrOk);
        while (c->methods->nextMatch(c) == kErrOk)
            got.push_back(std::string(c->values[0].text) + "|" +
                          std::to_string(static_cast<int>(c->values[1].number)) + "|" +
                          std::to_string(static_cast<int>(c->values[2].number)));
        CursorsCloseAbove(nullptr);
    }
    std::sort(got.begin(), got.end());
    std::vector<std::string> expected =
        Lines(dbtest::SqliteShell(file, "select t.region, t.amount, r.sone from t join r on t.region = r.navn "
                                        "where r.sone < 3;\n"));
    std::sort(expected.begin(), expected.end());
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(DbTempFilesAlive(), 0);
}

}  // namespace
