// A table of 100,000 rows of five fields (region, amount, qty, day, note)
// in an SQLite file and on a private PostgreSQL server, read through the
// external table class. Criteria on two fields select 5,024 rows. Goals:
// pushed down to the driver 25 ms (SQLite) and 40 ms (PostgreSQL); not
// pushable, every row fetched and tested, 120 ms and 200 ms; the sum of
// amount by region over every row 250 ms; memory taken by a fetch below
// 30 MB (the "fetch_MB" counter).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/bytecode.h"
#include "database/criteria/fieldvalue.h"
#include "database/criteria/tree.h"
#include "database/external/driver.h"
#include "database/tables/pool.h"
#include "testsupport/bench_main.h"
#include "testsupport/pg_server.h"

namespace {

constexpr int kRows = 100000;
// The number of rows that meet both criteria. Amount builds the data to give exactly this count,
// and Run checks it.
constexpr int kMatching = 5024;
// The order matters, since Amount treats i % 5 == 1 as "Vest" and Pass asks for that name.
const char* const kRegions[] = {"Nord", "Vest", "Sor", "Ost", "Midt"};

// Row i: its region by i % 5; of the Vest rows, the first 5,024 have an
// amount of 500 or more, the others below.
int Amount(int i) {
    // k counts the rows within one region. Row 25116 has k = 5023 and the amount 523, the last
    // match, and row 25121 has k = 5024 and only 24. Other regions may pass 500 as well, as row 2
    // does with 838, so neither criterion alone gives the right count.
    const int k = i / 5;
    if (i % 5 == 1) return k < kMatching ? 500 + k % 500 : k % 500;
    return (i * 7919) % 1000;
}

std::string Home() {
    const char* h = std::getenv("CALCORA_HOME");
    return h ? h : "/tmp";
}

// Writes an SQL script and lets the sqlite3 program run it. One transaction holds all the inserts,
// as a commit for each of the 100,000 would be slow. Months run from 1 to 9 and days from 10 to
// 19, so the dates are valid: row 12 gets 2024-04-12.
bool MakeSqlite(const std::string& file) {
    std::string script = file + ".sql";
    std::ofstream f(script);
    f << "create table sales(region text, amount integer, qty integer, day date, note text);\nbegin;\n";
    for (int i = 0; i < kRows; ++i)
        f << "insert into sales values('" << kRegions[i % 5] << "'," << Amount(i) << "," << i % 17 << ",'2024-0"
          << 1 + i % 9 << "-1" << i % 10 << "','n" << i << "');\n";
    f << "commit;\n";
    // Closing flushes the script to disk before the shell reads it.
    f.close();
    return std::system(("sqlite3 -batch '" + file + "' < '" + script + "'").c_str()) == 0;
}

bool MakePostgres(testsupport::PgServer* pg) {
    std::string csv = Home() + "/sales.csv";
    std::ofstream f(csv);
    for (int i = 0; i < kRows; ++i)
        f << kRegions[i % 5] << "," << Amount(i) << "," << i % 17 << ",2024-0" << 1 + i % 9 << "-1" << i % 10 << ",n"
          << i << "\n";
    f.close();
    // The table is given to the user that the benchmark later connects as. With \copy it is psql
    // itself that reads the CSV file, and ANALYZE gives the planner its statistics.
    std::string out = pg->Psql("CREATE TABLE sales(region text, amount integer, qty integer, day date, note text);\n"
                               "ALTER TABLE sales OWNER TO " + pg->user() + ";\n\\copy sales FROM '" + csv +
                               "' WITH (FORMAT csv)\nANALYZE sales;\n");
    // Success means that psql printed nothing.
    return out.empty();
}

// One connected database with its driver above it and its table below. The parent pointers point
// into the same object, so a Db must not be copied or moved once Connect has run.
struct Db {
    DriverEntry driver;
    DatabaseEntry database;
    TableEntry entry;
    bool ready = false;

    // Connects the driver first, then the database on the driver's connection, and then loads the
    // info buffer. ready is set last, so a failure at any step leaves it false and Run skips the
    // benchmarks of this database.
    bool Connect(const char* driverName, const std::string& name, const char* user, const char* password) {
        const DriverManagerApi* dm = DriverManagerGet();
        char message[256] = {};
        if (dm == nullptr || dm->driverConnect(0, driverName, user, password, 1, &driver.connection, message, 256,
                                               DriverManagerEnvironment()) != 0)
            return false;
        driver.name = driverName;
        if (dm->databaseConnect(driver.connection, 0, name.c_str(), user, password, 1, &database.connection) != 0)
            return false;
        database.name = name;
        database.parent = &driver;
        if (DbInfoBufferSet(database.connection, database.info) != 0) return false;
        entry.name = "SALES";
        entry.table = "sales";
        entry.parent = &database;
        ready = true;
        return true;
    }
};

Db g_sqlite, g_postgres;

// Builds the code of one comparison in postfix order: the field with its four-byte id, the
// constant, the operator and the end mark. Text is stored with its closing zero, so the leaf for
// "Vest" takes 5 + 6 + 2 = 13 bytes.
std::vector<uint8_t> Leaf(uint32_t field, bool text, const char* s, long double n, uint8_t op) {
    std::vector<uint8_t> code = {kOpDbField, 0, 0, 0, 0};
    CodePutU32(&code[1], field);
    if (text) {
        code.push_back(kOpString);
        code.insert(code.end(), s, s + std::strlen(s) + 1);
    } else {
        code.push_back(kOpNumber);
        uint8_t b[10] = {};
        // Takes the ten bytes that an x86 long double really uses, without the padding after them.
        // The leaf for 500 thus takes 5 + 11 + 2 = 18 bytes.
        std::memcpy(b, &n, 10);
        code.insert(code.end(), b, b + 10);
    }
    code.push_back(op);
    code.push_back(kOpEnd);
    return code;
}

// Heap bytes in use; the fetch's figure is the most it grows during a pass.
size_t HeapInUse() { return mallinfo2().uordblks; }
size_t g_heapPeak = 0;

// One pass over the table: the rows the criteria select (every row when
// `criteria` is false), their amounts summed by region.
size_t Pass(Db& db, bool criteria, std::map<std::string, long double>* sums) {
    // The table object and the criteria nodes come from this pool, which is declared first and so
    // outlives the cursor that works on them.
    DbPool pool;
    TableObject* t = DbExtTableObjectNew(&pool, &db.entry);
    std::vector<DbFieldValue> values(2);
    // Each field is looked up by name, and its id goes into the criteria code below. A failure
    // answers 0 rows, which Run reports when criteria are in use.
    if (FieldFind("region", {t}, &values[0].field) != 0 || FieldFind("amount", {t}, &values[1].field) != 0) return 0;
    // Both fields are marked as output, so their values are there for the sums in each row.
    values[0].flags = values[1].flags = kFieldOutput;
    CriteriaNode* tree = nullptr;
    if (criteria) {
        CriteriaNode* a = pool.NewNode();
        a->kind = kNodeLeaf;
        a->code = Leaf(values[0].field->id, true, "Vest", 0, kCondEqual);
        CriteriaNode* b = pool.NewNode();
        b->kind = kNodeLeaf;
        b->code = Leaf(values[1].field->id, false, nullptr, 500, kOpGe);
        tree = DbCriteriaJoin(&pool, a, b, kNodeAnd);
    }
    Cursor* c = nullptr;
    // The cursor is opened, begun, stepped until nextMatch answers other than 0, ended and
    // destroyed, in that order. The commit follows when the cursor is gone.
    if (CursorOpen(&pool, {t}, values, tree, &c) != 0 || c->methods->begin(c) != 0) return 0;
    size_t n = 0;
    while (c->methods->nextMatch(c) == 0) {
        // The heap is looked at after every 512th row, because asking each time would slow the
        // pass. That is 9 samples for 5,024 rows and 195 for all 100,000, and a peak between two
        // samples is not seen.
        if (++n % 512 == 0) g_heapPeak = std::max(g_heapPeak, HeapInUse());
        // A row without a region text is summed under the empty name.
        if (sums) (*sums)[c->values[0].text ? c->values[0].text : ""] += c->values[1].number;
    }
    c->methods->end(c);
    c->methods->destroy(c);
    DbExtCommit(&db.database, 0);
    return n;
}

void Run(benchmark::State& state, Db& db, bool pushed, bool criteria, bool sum) {
    if (!db.ready) {
        state.SkipWithError("the database is not there");
        return;
    }
    uint8_t saved[kDbInfoSize];
    std::memcpy(saved, db.database.info, kDbInfoSize);
    // Changes the driver's info so that the criteria are not pushed down and each row is fetched
    // and tested here. The copy in saved is put back after the loop, since the benchmarks of one
    // database share the same Db.
    if (!pushed) DbInfoPut(db.database.info, 34, 0);
    const size_t before = HeapInUse();
    // The peak starts at the present use and can only grow, so the subtraction for fetch_MB cannot
    // fall below zero.
    g_heapPeak = before;
    size_t rows = 0;
    for (auto _ : state) {
        std::map<std::string, long double> sums;
        rows = Pass(db, criteria, sum ? &sums : nullptr);
        benchmark::DoNotOptimize(sums);
    }
    std::memcpy(db.database.info, saved, kDbInfoSize);
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["fetch_MB"] = static_cast<double>(g_heapPeak - before) / (1024.0 * 1024.0);
    // Only the last pass is checked. Without criteria the number of rows is just reported in the
    // counter.
    if (criteria && rows != kMatching) state.SkipWithError("the criteria selected another number of rows");
}

// The three flags are pushed, criteria and sum. The sum by region runs without criteria, so it
// reads all the rows.
void BM_SqlitePushedDown(benchmark::State& s) { Run(s, g_sqlite, true, true, false); }
void BM_SqliteNotPushable(benchmark::State& s) { Run(s, g_sqlite, false, true, false); }
void BM_SqliteSumByRegion(benchmark::State& s) { Run(s, g_sqlite, true, false, true); }
void BM_PostgresPushedDown(benchmark::State& s) { Run(s, g_postgres, true, true, false); }
void BM_PostgresNotPushable(benchmark::State& s) { Run(s, g_postgres, false, true, false); }
void BM_PostgresSumByRegion(benchmark::State& s) { Run(s, g_postgres, true, false, true); }
BENCHMARK(BM_SqlitePushedDown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteNotPushable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteSumByRegion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostgresPushedDown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostgresNotPushable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostgresSumByRegion)->Unit(benchmark::kMillisecond);

// A database that cannot be made or reached does not stop the program. Its Db stays not ready and
// its three benchmarks are skipped, while those of the other still run.
bool Start() {
    if (!testsupport::BenchFullStart()) return false;
    if (DriverManagerEnsure() != 0) return false;
    const std::string file = Home() + "/sales.db";
    if (MakeSqlite(file)) g_sqlite.Connect("SQLite", file, "", "");
    if (testsupport::PgServer* pg = testsupport::PgServer::Get()) {
        // The service file is written under the name "sales", the same name that Connect then uses
        // for the database.
        pg->WriteServiceFile("sales");
        if (MakePostgres(pg)) g_postgres.Connect("PostgreSQL", "sales", pg->user().c_str(), pg->password().c_str());
    } else {
        std::fprintf(stderr, "PostgreSQL: %s\n", testsupport::PgServer::Why().c_str());
    }
    return true;
}

// Each database is disconnected before the driver whose connection it was opened on. The tests
// pass over connections that were never made.
void Stop() {
    const DriverManagerApi* dm = DriverManagerGet();
    for (Db* db : {&g_sqlite, &g_postgres}) {
        if (dm && db->database.connection) dm->databaseDisconnect(db->database.connection);
        if (dm && db->driver.connection) dm->driverDisconnect(db->driver.connection);
    }
}

}  // namespace

int main(int argc, char** argv) { return testsupport::BenchProgramMain(argc, argv, Start, Stop); }
