// @DSUM, @DAVG and @DCOUNT against SQLite on the same records: each
// criteria range is also written as a WHERE clause, and Python's sqlite3
// answers SUM, AVG and COUNT over a table of the same rows. Text equality
// and the wildcards are GLOB's (letters as they are, * and ?).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "database/query/ops.h"
#include "database/tests/query_fixture.h"

namespace {

using dbtest::QueryTest;

// One record as typed into the sheet; the same values are written into the script that fills the
// SQLite table.
struct Row {
    std::string region;
    int amount;
    int qty;
};

// A criteria range and the clause that must select the same records. The clause is pasted into a
// Python string in double quotes, so its own texts use single quotes.
struct CaseSql {
    const char* name;
    std::vector<std::vector<std::string>> criteria;  // from G1: headings, rows
    const char* where;
};

// Types 300 records into A1..C301 and keeps them in rows, from which Python builds a script that
// loads the same records into an in-memory database. The tests send all their clauses in one run
// and then compare the printed lines, in order, with what the sheet gives.
struct AgainstSqlite : QueryTest {
    std::vector<Row> rows;

    void SetUp() override {
        QueryTest::SetUp();
        if (IsSkipped()) return;
        // The import is tried in a shell first, so a machine without Python or its sqlite3 module
        // skips these tests instead of failing them.
        if (std::system("python3 -c 'import sqlite3' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3 sqlite3";
        const char* regions[] = {"Nord", "Vest", "Sor", "Ost", "nord", "Midt"};
        // The seed is fixed, and mt19937 yields the same sequence with any standard library, so
        // the records are the same on each run.
        std::mt19937 rng(4711);
        PutAt(0, 0, "Region");
        PutAt(1, 0, "Amount");
        PutAt(2, 0, "Qty");
        for (int r = 0; r < 300; ++r) {
            // Amounts run from -100 to 899 and quantities from 0 to 19. Values in a braced list
            // are evaluated from left to right, which keeps the three draws in order.
            Row x{regions[rng() % 6], static_cast<int>(rng() % 1000) - 100, static_cast<int>(rng() % 20)};
            rows.push_back(x);
            PutAt(0, r + 1, x.region);
            PutAt(1, r + 1, std::to_string(x.amount));
            PutAt(2, r + 1, std::to_string(x.qty));
        }
    }

    // SUM, AVG and COUNT of amount for each WHERE clause, one line each.
    std::vector<std::string> Sqlite(const std::vector<std::string>& wheres) {
        // Over no rows SQL gives NULL for the sum and the average. The script prints 0 and ERR
        // instead, which are the answers expected of @DSUM and @DAVG.
        return Python(wheres,
                      "  s, a, c = db.execute('select sum(amount), avg(amount), count(amount) from t where ' + w).fetchone()\n"
                      "  print(s if s is not None else 0, repr(a) if a is not None else 'ERR', c)\n");
    }
    // The records of each query as lines "region|number", sorted, then "--".
    std::vector<std::string> SqliteRows(const std::vector<std::string>& queries) {
        // Sorting frees the comparison from the order in which either side returns its records.
        // The "--" line is printed even after an empty result, so each query keeps its block.
        return Python(queries,
                      "  for l in sorted('%s|%d' % r for r in db.execute(w).fetchall()): print(l)\n"
                      "  print('--')\n");
    }
    // The text in each becomes the body of the script's loop over w, so its lines must be
    // indented.
    std::vector<std::string> Python(const std::vector<std::string>& wheres, const char* each) {
        const std::string dir = std::getenv("CALCORA_HOME") ? std::getenv("CALCORA_HOME") : "/tmp";
        const std::string script = dir + "/sqlite_compare.py";
        std::ofstream py(script);
        py << "import sqlite3\n"
              "db = sqlite3.connect(':memory:')\n"
              "db.execute('create table t(region text, amount integer, qty integer)')\n"
              "rows = [\n";
        // The region goes between single quotes without escaping, which holds as long as no region
        // name contains a quote or backslash.
        for (const Row& x : rows) py << "  ('" << x.region << "', " << x.amount << ", " << x.qty << "),\n";
        py << "]\n"
              "db.executemany('insert into t values (?, ?, ?)', rows)\n"
              "for w in [\n";
        for (const std::string& w : wheres) py << "  \"" << w << "\",\n";
        py << "]:\n" << each;
        // The script has to be written out in full before python3 reads it.
        py.close();
        std::vector<std::string> out;
        FILE* p = popen(("python3 " + script).c_str(), "r");
        // An empty result fails the size check in the first test, so it isn't taken for answers.
        if (!p) return out;
        // A longer output line would be split in two and shift the lines after it; the lines
        // printed here are far shorter.
        char line[256];
        while (std::fgets(line, sizeof line, p)) {
            std::string s = line;
            if (!s.empty() && s.back() == '\n') s.pop_back();
            out.push_back(s);
        }
        pclose(p);
        std::remove(script.c_str());
        return out;
    }
};

TEST_F(AgainstSqlite, SumAverageAndCountEqualTheWhereClausesOfTheirCriteria) {
    const CaseSql cases[] = {
        {"one region", {{"Region"}, {"Vest"}}, "region glob 'Vest'"},
        {"letters as they are", {{"Region"}, {"nord"}}, "region glob 'nord'"},
        {"a pattern", {{"Region"}, {"?or*"}}, "region glob '?or*'"},
        {"a lowest amount", {{"Amount"}, {">=500"}}, "amount >= 500"},
        {"below zero", {{"Amount"}, {"<0"}}, "amount < 0"},
        {"not a quantity", {{"Qty"}, {"<>7"}}, "qty <> 7"},
        {"AND across a row", {{"Region", "Qty"}, {"Sor", ">10"}}, "region glob 'Sor' and qty > 10"},
        {"OR down the rows", {{"Region", "Amount"}, {"Ost", ""}, {"", "<=0"}}, "region glob 'Ost' or amount <= 0"},
        {"both", {{"Region", "Amount"}, {"Nord", ">100"}, {"Midt", "<100"}},
         "(region glob 'Nord' and amount > 100) or (region glob 'Midt' and amount < 100)"},
        {"nothing matches", {{"Region"}, {"Syd"}}, "region glob 'Syd'"},
        {"a formula", {{"x"}, {"+B2>C2*40"}}, "amount > qty * 40"},
    };
    std::vector<std::string> wheres;
    for (const CaseSql& c : cases) wheres.push_back(c.where);
    const std::vector<std::string> sql = Sqlite(wheres);
    // The answers are matched to the cases by position, so one missing line would compare wrong
    // pairs.
    ASSERT_EQ(sql.size(), wheres.size());
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const CaseSql& c = cases[i];
        SCOPED_TRACE(c.name);
        Erase("G1..H3");
        for (size_t r = 0; r < c.criteria.size(); ++r)
            for (size_t col = 0; col < c.criteria[r].size(); ++col)
                PutAt(6 + static_cast<int>(col), static_cast<int>(r), c.criteria[r][col]);
        // The range ends at the case's last row, because a blank criteria row would match every
        // record. A blank column H is harmless, so the width can stay fixed.
        const std::string range = "G1..H" + std::to_string(c.criteria.size());
        std::istringstream in(sql[i]);
        std::string sum, avg, count;
        in >> sum >> avg >> count;
        EXPECT_EQ(Eval("@DSUM(A1..C301,\"Amount\"," + range + ")"), Num(std::strtold(sum.c_str(), nullptr)));
        EXPECT_EQ(Eval("@DCOUNT(A1..C301,\"Amount\"," + range + ")"), Num(std::strtold(count.c_str(), nullptr)));
        // Sums and counts are whole numbers and are compared exactly, but an average may differ in
        // its last digits, so it gets a tolerance.
        std::string got = Eval("@DAVG(A1..C301,\"Amount\"," + range + ")");
        if (avg == "ERR") {
            EXPECT_EQ(got, "ERR");
        } else {
            // The result must start with "n:", since the comparison below skips those two
            // characters.
            ASSERT_EQ(got.rfind("n:", 0), 0u) << got;
            EXPECT_NEAR(std::strtod(got.c_str() + 2, nullptr), std::strtod(avg.c_str(), nullptr), 1e-9);
        }
    }
}

TEST_F(AgainstSqlite, ExtractAndUniqueEqualSelectAndSelectDistinct) {
    const CaseSql cases[] = {
        {"one region", {{"Region"}, {"Vest"}}, "region glob 'Vest'"},
        {"AND across a row", {{"Region", "Qty"}, {"Sor", ">10"}}, "region glob 'Sor' and qty > 10"},
        {"OR down the rows", {{"Region", "Amount"}, {"Ost", ""}, {"", "<=0"}}, "region glob 'Ost' or amount <= 0"},
        {"a pattern", {{"Region"}, {"?or*"}}, "region glob '?or*'"},
        {"nothing matches", {{"Region"}, {"Syd"}}, "region glob 'Syd'"},
        {"every record", {{"Region"}, {""}}, "1"},
    };
    std::vector<std::string> queries;
    for (const CaseSql& c : cases) {
        // Each case sends two queries, first for the extract and then for the unique records; the
        // loop below takes the answers in that order.
        queries.push_back(std::string("select region, amount from t where ") + c.where);
        queries.push_back(std::string("select distinct region, qty from t where ") + c.where);
    }
    const std::vector<std::string> sql = SqliteRows(queries);
    size_t at = 0;
    // Each call takes the block at the current position and steps over its "--". It must therefore
    // be called once per query, in order, or the later cases read the wrong block.
    auto expected = [&] {
        std::vector<std::string> rows;
        while (at < sql.size() && sql[at] != "--") rows.push_back(sql[at++]);
        ++at;
        return rows;
    };
    // The sheet's output rows as the same lines, sorted.
    auto output = [&](int rows) {
        std::vector<std::string> v;
        for (int r = 1; r <= rows; ++r) {
            std::string region = ValueAt(AddrMake(9, r, 0));
            // The records stand without gaps, so the first empty region ends the list.
            if (region.empty()) break;
            std::string n = ValueAt(AddrMake(10, r, 0));
            // substr(2) drops the type prefix: "s:Nord" and "n:12" become "Nord|12".
            v.push_back(region.substr(2) + "|" + n.substr(2));
        }
        std::sort(v.begin(), v.end());
        return v;
    };
    std::vector<RangeRecord> inputs = {Range("A1..C301")};
    for (const CaseSql& c : cases) {
        SCOPED_TRACE(c.name);
        Erase("G1..H3");
        for (size_t r = 0; r < c.criteria.size(); ++r)
            for (size_t col = 0; col < c.criteria[r].size(); ++col)
                PutAt(6 + static_cast<int>(col), static_cast<int>(r), c.criteria[r][col]);
        RangeRecord criteria = Range(("G1..H" + std::to_string(c.criteria.size())).c_str());
        // 399 rows below the header hold all 300 records with room to spare.
        RangeRecord out = Range("J1..K400");
        ASSERT_EQ(QueryRangesSet(&inputs, &criteria, &out), kErrOk);
        PutAt(9, 0, "Region");
        PutAt(10, 0, "Amount");
        ASSERT_EQ(QueryExtract(), kErrOk);
        EXPECT_EQ(output(399), expected());
        // The new heading makes the second query fill column K with quantities. It runs over the
        // rows of the extract, so any left behind would show up as extra lines.
        PutAt(10, 0, "Qty");
        ASSERT_EQ(QueryUnique(), kErrOk);
        EXPECT_EQ(output(399), expected());
    }
}

}  // namespace
