// Aggregate and computed output columns, Unique over more records than one
// record block holds, and joins of sheet tables, each judged by SQLite on
// the same records (GROUP BY, DISTINCT, JOIN), as sets of rows.
#include <algorithm>
#include <random>

#include "database/exec/temptable.h"
#include "database/query/ops.h"
#include "database/query/tests/sqlite_judge.h"
#include "database/tests/query_fixture.h"

namespace {

using dbtest::QueryTest;

// Runs Extract, Unique and the database function pass over sheet tables and checks the results,
// with SQLite as judge where a SQL statement can say the same. Random sales are typed into cells
// and also kept in memory, so one list feeds both the sheet and SQLite's setup text. A test types
// its tables, lays out headings and criteria, sets the ranges, runs the query and reads the output
// back as sorted lines. The join fixture adds a regions table beside the sales.
struct Sale {
    std::string region;
    int amount;
    int qty;
};

struct Groups : QueryTest {
    std::vector<Sale> sales;

    void SetUp() override {
        QueryTest::SetUp();
        // GTEST_SKIP leaves only the function it stands in, so a skip in the base fixture has to
        // be asked for here.
        if (IsSkipped()) return;
        if (!dbtest::HaveSqlite()) GTEST_SKIP() << "no python3 sqlite3";
    }

    // The sales table at A1, `n` records.
    void TypeSales(int n, unsigned seed) {
        // Nord and nord differ in case alone, so a query that folded case would merge groups
        // SQLite keeps apart.
        const char* regions[] = {"Nord", "Vest", "Sor", "Ost", "nord", "Midt", "Innland"};
        std::mt19937 rng(seed);
        PutAt(0, 0, "Region");
        PutAt(1, 0, "Amount");
        PutAt(2, 0, "Qty");
        for (int r = 0; r < n; ++r) {
            // Braces evaluate their parts from left to right, so the three draws fall in a fixed
            // order and a seed gives the same records each time. Amounts run from -100 to 899 and
            // quantities from 0 to 19.
            Sale s{regions[rng() % 7], static_cast<int>(rng() % 1000) - 100, static_cast<int>(rng() % 20)};
            sales.push_back(s);
            PutAt(0, r + 1, s.region);
            PutAt(1, r + 1, std::to_string(s.amount));
            PutAt(2, r + 1, std::to_string(s.qty));
        }
    }
    // Builds the Python text that makes table t and inserts the remembered records. The names are
    // pasted between quotes unescaped, which works because none of them holds a quote or
    // backslash.
    std::string SalesSetup() const {
        std::string py = "db.execute('create table t(region text, amount integer, qty integer)')\nrows = [\n";
        for (const Sale& s : sales)
            py += "  ('" + s.region + "', " + std::to_string(s.amount) + ", " + std::to_string(s.qty) + "),\n";
        return py + "]\ndb.executemany('insert into t values (?, ?, ?)', rows)\n";
    }

    // The output's rows from its second on, `columns` wide from `first`,
    // as sorted lines; the first blank row ends them.
    std::vector<std::string> Rows(int first, int columns, int rows = 9000) {
        std::vector<std::string> v;
        for (int r = 1; r <= rows; ++r) {
            std::string line;
            bool blank = true;
            for (int c = 0; c < columns; ++c) {
                std::string x = ValueAt(AddrMake(first + c, r, 0));
                if (!x.empty()) blank = false;
                if (x.rfind("n:", 0) == 0) {
                    char buf[64];
                    // Both sides are compared as text, so numbers take one form of ten significant
                    // digits: an average of 10/3 becomes 3.333333333 and 300 stays 300.
                    std::snprintf(buf, sizeof buf, "%.10g", std::strtod(x.c_str() + 2, nullptr));
                    x = buf;
                } else if (x.rfind("s:", 0) == 0) {
                    x = x.substr(2);
                }
                line += (c ? "|" : "") + x;
            }
            if (blank) break;
            v.push_back(line);
        }
        // Sorting takes the row order out of the comparison but keeps duplicates, so a record
        // written twice or lost still shows.
        std::sort(v.begin(), v.end());
        return v;
    }
    // Lays the criteria out from E1, the first inner list as headings. The old cells are erased
    // first, since a one-column case after a two-column one would otherwise still be filtered by
    // column F.
    void Criteria(const std::vector<std::vector<std::string>>& cells) {
        Erase("E1..F4");
        for (size_t r = 0; r < cells.size(); ++r)
            for (size_t c = 0; c < cells[r].size(); ++c)
                PutAt(4 + static_cast<int>(c), static_cast<int>(r), cells[r][c]);
    }
};

TEST_F(Groups, AggregateColumnsEqualGroupBy) {
    TypeSales(300, 99);
    // The output: a plain column groups, the formula headings sum up.
    Put("J1", "Region");
    // B2 is the Amount cell of the first record and stands for that field in every record of a
    // group.
    Put("K1", "@SUM(B2)");
    Put("L1", "@COUNT(C2)");
    Put("M1", "@MIN(B2)");
    Put("N1", "@MAX(B2)");
    Put("O1", "@AVG(C2)");
    // Each case pairs a criteria block with the SQL condition that means the same. Conditions in
    // one row are joined by and, rows by or; a blank row below the heading selects every record.
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> criteria;
        const char* where;
    } cases[] = {
        {"every record", {{"Region"}, {""}}, "1"},
        {"a quantity", {{"Qty"}, {">10"}}, "qty > 10"},
        {"two rows", {{"Region", "Amount"}, {"Nord", ""}, {"", "<0"}}, "region = 'Nord' or amount < 0"},
        {"nothing", {{"Region"}, {"Syd"}}, "region = 'Syd'"},
    };
    std::vector<std::string> queries;
    for (const Case& c : cases)
        queries.push_back(std::string("select region, sum(amount), count(qty), min(amount), max(amount), "
                                      "avg(qty) from t where ") +
                          c.where + " group by region");
    const auto sql = dbtest::SqliteAnswers(SalesSetup(), queries);
    ASSERT_EQ(sql.size(), queries.size());
    std::vector<RangeRecord> inputs = {Range("A1..C301")};
    RangeRecord output = Range("J1..O40");
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        SCOPED_TRACE(cases[i].name);
        Criteria(cases[i].criteria);
        // The range must end with the last criteria row, because a blank row inside it would
        // select every record: two rows give E1..F2, three give E1..F3.
        RangeRecord criteria = Range(("E1..F" + std::to_string(cases[i].criteria.size())).c_str());
        ASSERT_EQ(QueryRangesSet(&inputs, &criteria, &output), kErrOk);
        ASSERT_EQ(QueryExtract(), kErrOk);
        EXPECT_EQ(Rows(9, 6, 39), sql[i]);
        // The count is of groups written, not of records read. For the region Syd it is 0, as
        // GROUP BY over no records gives no row.
        EXPECT_EQ(QueryResultCount(), static_cast<int32_t>(sql[i].size()));
    }
}

TEST_F(Groups, AComputedColumnIsReadFromEachRecordWritten) {
    TypeSales(60, 7);
    Put("J1", "Region");
    // Cells of row 2 stand for each record's own: an amount of 100 with a quantity of 3 gives 299.
    Put("K1", "+B2*C2-1");
    Criteria({{"Qty"}, {"<5"}});
    std::vector<RangeRecord> inputs = {Range("A1..C61")};
    RangeRecord criteria = Range("E1..E2"), output = Range("J1..K80");
    ASSERT_EQ(QueryRangesSet(&inputs, &criteria, &output), kErrOk);
    ASSERT_EQ(QueryExtract(), kErrOk);
    const auto sql = dbtest::SqliteAnswers(SalesSetup(), {"select region, amount * qty - 1 from t where qty < 5"});
    ASSERT_EQ(sql.size(), 1u);
    EXPECT_EQ(Rows(9, 2, 79), sql[0]);
    // Unique has no value of a computed column to tell records apart by.
    EXPECT_EQ(QueryUnique(), kErrDbNotAllowed);
}

TEST_F(Groups, UniqueOverMoreRecordsThanABlockHoldsEqualsSelectDistinct) {
    // About 4,000 records of three fields fill several record blocks, so
    // the sort spills to disk and merges its runs.
    TypeSales(4000, 5);
    Put("J1", "Region");
    Put("K1", "Qty");
    Criteria({{"Amount"}, {">0"}});
    std::vector<RangeRecord> inputs = {Range("A1..C4001")};
    // Seven regions and twenty quantities make at most 140 distinct pairs, well within the 399
    // rows below the headings.
    RangeRecord criteria = Range("E1..E2"), output = Range("J1..K400");
    ASSERT_EQ(QueryRangesSet(&inputs, &criteria, &output), kErrOk);
    ASSERT_EQ(QueryUnique(), kErrOk);
    const auto sql = dbtest::SqliteAnswers(SalesSetup(), {"select distinct region, qty from t where amount > 0"});
    ASSERT_EQ(sql.size(), 1u);
    EXPECT_EQ(Rows(9, 2, 399), sql[0]);
    EXPECT_EQ(DbTempFilesAlive(), 0);
}

TEST_F(Groups, UniqueTellsLettersAsTheyAreApartOnce) {
    // a, A, a: the sort and the duplicates go by one comparison, so each
    // spelling is written once.
    const char* names[] = {"Navn", "a", "A", "a", "b", "A"};
    for (int r = 0; r < 6; ++r) PutAt(0, r, names[r]);
    Put("C1", "Navn");
    // E2 stays empty, so the criteria E1..E2 select all five records.
    Put("E1", "Navn");
    std::vector<RangeRecord> inputs = {Range("A1..A6")};
    RangeRecord criteria = Range("E1..E2"), output = Range("C1..C10");
    ASSERT_EQ(QueryRangesSet(&inputs, &criteria, &output), kErrOk);
    ASSERT_EQ(QueryUnique(), kErrOk);
    EXPECT_EQ(Rows(2, 1, 9), (std::vector<std::string>{"A", "a", "b"}));
}

// The regions table at Q1: a name, its manager and a zone. "Vest" has two
// managers when `twice` (no side of the join has distinct keys then).
struct Joins : Groups {
    // Fjell has no sales, and Innland among the sales has no region here, so the join on names
    // must drop unmatched records on both sides. Nord and nord are two separate keys.
    std::vector<std::tuple<std::string, std::string, int>> regions = {
        {"Nord", "Kari", 1}, {"Vest", "Ola", 2}, {"Sor", "Nils", 3}, {"Ost", "Siri", 1},
        {"nord", "Per", 4},  {"Midt", "Liv", 2}, {"Fjell", "Ask", 5},
    };
    void TypeRegions(bool twice) {
        if (twice) regions.emplace_back("Vest", "Eva", 6);
        PutAt(16, 0, "Navn");
        PutAt(17, 0, "Leder");
        PutAt(18, 0, "Sone");
        for (size_t r = 0; r < regions.size(); ++r) {
            PutAt(16, static_cast<int>(r) + 1, std::get<0>(regions[r]));
            PutAt(17, static_cast<int>(r) + 1, std::get<1>(regions[r]));
            PutAt(18, static_cast<int>(r) + 1, std::to_string(std::get<2>(regions[r])));
        }
    }
    std::string Setup() const {
        std::string py = SalesSetup() + "db.execute('create table r(navn text, leder text, sone integer)')\n";
        for (const auto& [n, l, z] : regions)
            py += "db.execute(\"insert into r values ('" + n + "', '" + l + "', " + std::to_string(z) + ")\")\n";
        return py;
    }
    // The heading row is added to the records: seven regions give Q1..S8, eight give Q1..S9.
    std::string RegionsRange() const { return "Q1..S" + std::to_string(regions.size() + 1); }
};

TEST_F(Joins, AJoinOfTwoSheetTablesEqualsSqlJoin) {
    TypeSales(200, 3);
    // The second pass types the same table again with one more record, which gives each Vest sale
    // two matches.
    for (bool twice : {false, true}) {
        SCOPED_TRACE(twice ? "duplicate keys on both sides" : "distinct region names");
        TypeRegions(twice);
        Put("J1", "Region");
        Put("K1", "Amount");
        Put("L1", "Leder");
        // x and y are no field names, so the cells below them are formulas over the first record
        // of each table: A2 is a sale's region, Q2 the name in the regions table. A heading such
        // as Qty or Sone filters that field alone.
        struct Case {
            const char* name;
            std::vector<std::vector<std::string>> criteria;
            const char* sql;
        } cases[] = {
            {"an equality and a filter", {{"x", "Qty"}, {"+A2=Q2", ">10"}},
             "select t.region, t.amount, r.leder from t join r on t.region = r.navn where t.qty > 10"},
            {"the equality written the other way", {{"x"}, {"+Q2=A2"}},
             "select t.region, t.amount, r.leder from t join r on t.region = r.navn"},
            {"an equality and a condition over both", {{"x", "y"}, {"+A2=Q2", "+S2*100<B2"}},
             "select t.region, t.amount, r.leder from t join r on t.region = r.navn where r.sone * 100 < t.amount"},
            {"a condition over both alone", {{"y", "Qty"}, {"+S2>C2", "<2"}},
             "select t.region, t.amount, r.leder from t join r on r.sone > t.qty where t.qty < 2"},
            {"two fields of one table", {{"x", "y"}, {"+A2=Q2", "+B2>C2*40"}},
             "select t.region, t.amount, r.leder from t join r on t.region = r.navn where t.amount > t.qty * 40"},
            {"no condition between them", {{"Qty", "Sone"}, {"0", "<3"}},
             "select t.region, t.amount, r.leder from t, r where t.qty = 0 and r.sone < 3"},
        };
        std::vector<std::string> queries;
        for (const Case& c : cases) queries.push_back(c.sql);
        const auto sql = dbtest::SqliteAnswers(Setup(), queries);
        ASSERT_EQ(sql.size(), queries.size());
        std::vector<RangeRecord> inputs = {Range("A1..C201"), Range(RegionsRange().c_str())};
        // Even every sale paired with every region gives 200 * 8 = 1,600 rows, so the 1,999 result
        // rows cannot run out.
        RangeRecord output = Range("J1..L2000");
        for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
            SCOPED_TRACE(cases[i].name);
            Criteria(cases[i].criteria);
            RangeRecord criteria = Range("E1..F2");
            ASSERT_EQ(QueryRangesSet(&inputs, &criteria, &output), kErrOk);
            ASSERT_EQ(QueryExtract(), kErrOk);
            EXPECT_EQ(Rows(9, 3, 1999), sql[i]);
        }
    }
    EXPECT_EQ(DbTempFilesAlive(), 0);
}

TEST_F(Joins, AggregatesAndUniqueOverAJoinEqualGroupByAndDistinct) {
    TypeSales(300, 11);
    TypeRegions(false);
    Criteria({{"x"}, {"+A2=Q2"}});
    std::vector<RangeRecord> inputs = {Range("A1..C301"), Range(RegionsRange().c_str())};
    RangeRecord criteria = Range("E1..E2"), output = Range("J1..L200");
    // The headings are typed after the ranges are set and change between the queries; each query
    // goes by the headings that stand there when it runs.
    ASSERT_EQ(QueryRangesSet(&inputs, &criteria, &output), kErrOk);
    Put("J1", "Leder");
    Put("K1", "@SUM(B2)");
    Put("L1", "@COUNT(S2)");
    ASSERT_EQ(QueryExtract(), kErrOk);
    Put("J1", "Sone");
    Put("K1", "Qty");
    // A formula left in L1 would make Unique fail with kErrDbNotAllowed, so the third heading
    // goes.
    Erase("L1..L1");
    ASSERT_EQ(QueryUnique(), kErrOk);
    // Read now, because the next Extract writes over the same cells.
    const std::vector<std::string> unique = Rows(9, 2, 199);
    const auto sql = dbtest::SqliteAnswers(
        Setup(), {"select r.leder, sum(t.amount), count(r.sone) from t join r on t.region = r.navn group by r.leder",
                  "select distinct r.sone, t.qty from t join r on t.region = r.navn"});
    ASSERT_EQ(sql.size(), 2u);
    EXPECT_EQ(unique, sql[1]);
    Put("J1", "Leder");
    Put("K1", "@SUM(B2)");
    Put("L1", "@COUNT(S2)");
    ASSERT_EQ(QueryExtract(), kErrOk);
    EXPECT_EQ(Rows(9, 3, 199), sql[0]);
    // An output too small for the groups stops the query; its temporary
    // files go all the same.
    RangeRecord small = Range("J1..L3");
    // Only the output is replaced; the inputs and criteria stay as set. Its two result rows are
    // too few for the managers, of whom up to six have sales.
    ASSERT_EQ(QueryRangesSet(nullptr, nullptr, &small), kErrOk);
    EXPECT_EQ(QueryExtract(), kErrDbOutputFull);
    EXPECT_EQ(DbTempFilesAlive(), 0);
}

TEST_F(Joins, ADatabaseFunctionsPassOverTwoTablesEqualsSqlOverTheJoin) {
    TypeSales(200, 17);
    TypeRegions(false);
    Criteria({{"x", "Sone"}, {"+A2=Q2", "<3"}});
    const auto sql = dbtest::SqliteAnswers(
        Setup(), {"select t.amount from t join r on t.region = r.navn where r.sone < 3"});
    ASSERT_EQ(sql.size(), 1u);
    // The pass the @functions run, over both tables.
    DbFnQuery q;
    q.inputs = {Range("A1..C201"), Range(RegionsRange().c_str())};
    q.hasCriteria = true;
    q.criteria = Range("E1..F2");
    std::vector<std::string> values;
    ASSERT_EQ(DbFnSelect(q, "Amount", &values), kErrOk);
    std::vector<std::string> got;
    // The first two characters of each value are cut off, since SQLite's lines hold the bare
    // number.
    for (const std::string& v : values) got.push_back(v.substr(2));
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, sql[0]);
    EXPECT_EQ(DbTempFilesAlive(), 0);
}

TEST_F(Joins, CriteriaNestedDeeperThanAProgramMayRunAreRefused) {
    TypeSales(5, 1);
    TypeRegions(false);
    // 1,400 rows of a condition over both tables: an OR that deep.
    PutAt(4, 0, "x");
    for (int r = 1; r <= 1400; ++r) PutAt(4, r, "+A2=Q2");
    std::vector<RangeRecord> inputs = {Range("A1..C6"), Range(RegionsRange().c_str())};
    RangeRecord criteria = Range("E1..E1401"), output = Range("J1..L40");
    Put("J1", "Region");
    ASSERT_EQ(QueryRangesSet(&inputs, &criteria, &output), kErrOk);
    // The tables are tiny, five sales and seven regions, so it is the criteria and not the data
    // that make the query too big.
    EXPECT_EQ(QueryExtract(), kErrDbCriteriaTooBig);
    EXPECT_EQ(DbTempFilesAlive(), 0);
}

}  // namespace
