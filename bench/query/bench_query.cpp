// @DSUM over a sheet's largest table: 8,191 records of eight fields (a
// header row and every other row of the sheet), with criteria on two
// fields: a region label and a lowest amount. Goals: one @DSUM in 2 ms;
// an Extract of the matching records in 5 ms; Unique on two fields in
// 15 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>
#include <random>

#include "base/addr.h"
#include "calc/engine/eval.h"
#include "calc/engine/valstack.h"
#include "database/dbfn/dbfn.h"
#include "database/exec/temptable.h"
#include "database/tables/pool.h"
#include "database/query/ops.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "testsupport/model_fixture.h"

namespace {

// Times the database paths of the engine on one synthetic table that starts at A1 of the first
// sheet. The table benchmarks start a fresh model, fill it from a fixed seed and only then enter
// the timed loop, so set-up stays out of the figures and each call works on the same data. The
// @DSUM benchmark evaluates compiled formula code directly, while the two query benchmarks
// register input, criteria and output ranges first and then run the query on them. The temporary
// table sort uses no sheet cells and builds, fills and sorts its table inside the timed loop.
constexpr int kRecords = 8191;
constexpr int kFields = 8;

// Addresses count from zero, so row 0 holds the headings F0 to F7 and rows 1 to 8191 the records.
// F0 is one of five regions and F1 to F7 are whole numbers from 0 to 999.
void FillTable() {
    const char* regions[] = {"Nord", "Vest", "Sor", "Ost", "Midt"};
    std::mt19937 rng(20261220);
    char head[16];
    for (int c = 0; c < kFields; ++c) {
        std::snprintf(head, sizeof head, "F%d", c);
        CellStoreText(AddrMake(c, 0, 0), head, '\'');
    }
    for (int r = 1; r <= kRecords; ++r) {
        CellStoreText(AddrMake(0, r, 0), regions[rng() % 5], '\'');
        for (int c = 1; c < kFields; ++c) CellStoreNumberValue(AddrMake(c, r, 0), static_cast<long double>(rng() % 1000));
    }
    // The criteria block K1..L2 lies clear of the table's columns A to H. Its headings must match
    // the table's, and with both conditions in one row about 8191 / 5 / 2 = 819 records pass.
    CellStoreText(AddrMake(10, 0, 0), "F0", '\'');
    CellStoreText(AddrMake(11, 0, 0), "F1", '\'');
    CellStoreText(AddrMake(10, 1, 0), "Vest", '\'');
    CellStoreText(AddrMake(11, 1, 0), ">=500", '\'');
}

void BM_DsumFullTableTwoFieldCriteria(benchmark::State& state) {
    testsupport::StartModel();
    AttrInit(false);
    // The evaluator reaches the database functions through these hooks, so they are set before the
    // formula is entered and evaluated.
    g_evalHooks.dbArgsCheck = DbFnArgsCheck;
    g_evalHooks.dbDeliver = DbFnDeliver;
    g_evalHooks.dbFieldCell = DbFnFieldCell;
    g_evalHooks.dbRange = DbFnRange;
    FillTable();
    const CellAddr cell = AddrMake(20, 0, 0);
    // The ranges are typed out here: A1..H8192 has to follow kFields and kRecords, and K1..L2 the
    // block FillTable writes. The formula sits in U1, outside both.
    if (CellEnterTyped(cell, "@DSUM(A1..H8192,\"F7\",K1..L2)") != 0) {
        state.SkipWithError("the formula was refused");
        return;
    }
    size_t length = 0;
    // The code is fetched once and reused by every pass; the loop stores no cells.
    const uint8_t* code = FormulaCodeAt(cell, &length);
    long double sum = 0;
    for (auto _ : state) {
        FormulaEval(code, length);
        sum = ValNumberAt(0);
        // Drops the result just read, so that each pass finds its own result at position 0 again.
        ValStackReset(0);
    }
    state.counters["records"] = kRecords;
    state.counters["sum"] = static_cast<double>(sum);
}
BENCHMARK(BM_DsumFullTableTwoFieldCriteria)->Unit(benchmark::kMillisecond);

RangeRecord Range(int c1, int r1, int c2, int r2) {
    RangeRecord r;
    r.start = AddrMake(c1, r1, 0);
    r.end = AddrMake(c2, r2, 0);
    return r;
}

// The table, its criteria and an output of two fields beside them.
bool QuerySetUp(benchmark::State& state, const char* first, const char* second) {
    testsupport::StartModel();
    AttrInit(false);
    FillTable();
    // The headings in N1 and O1 name the two fields to be written.
    CellStoreText(AddrMake(13, 0, 0), first, '\'');
    CellStoreText(AddrMake(14, 0, 0), second, '\'');
    std::vector<RangeRecord> inputs = {Range(0, 0, kFields - 1, kRecords)};
    // The output is as tall as the input, so there is room even if every record matches.
    RangeRecord criteria = Range(10, 0, 11, 1), output = Range(13, 0, 14, kRecords);
    if (QueryRangesSet(&inputs, &criteria, &output) != kErrOk) {
        state.SkipWithError("the query ranges were refused");
        return false;
    }
    return true;
}

void BM_ExtractFullTableTwoFieldCriteria(benchmark::State& state) {
    if (!QuerySetUp(state, "F0", "F7")) return;
    for (auto _ : state) {
        if (QueryExtract() != kErrOk) {
            state.SkipWithError("the extract failed");
            return;
        }
    }
    state.counters["records"] = kRecords;
    state.counters["written"] = QueryResultCount();
}
BENCHMARK(BM_ExtractFullTableTwoFieldCriteria)->Unit(benchmark::kMillisecond);

void BM_UniqueTwoFields(benchmark::State& state) {
    if (!QuerySetUp(state, "F0", "F1")) return;
    // Every record: a blank criteria row.
    CellErase(AddrMake(10, 1, 0));
    // The headings in K1 and L1 stay, as do the ranges already set. With 5 regions and 1,000
    // values of F1, at most 5,000 distinct pairs can come out.
    CellErase(AddrMake(11, 1, 0));
    for (auto _ : state) {
        if (QueryUnique() != kErrOk) {
            state.SkipWithError("the unique query failed");
            return;
        }
    }
    state.counters["records"] = kRecords;
    state.counters["written"] = QueryResultCount();
}
BENCHMARK(BM_UniqueTwoFields)->Unit(benchmark::kMillisecond);

// 100,000 records of a text and a number appended to a temporary table
// (they spill to its disk file) and sorted by both. Goal: 120 ms.
void BM_TempSortHundredThousand(benchmark::State& state) {
    testsupport::StartModel();
    const char* words[] = {"alfa", "bravo", "charlie", "delta", "echo", "foxtrot", "golf"};
    std::mt19937 rng(7);
    std::vector<std::pair<int, int>> records(100000);
    // Drawn once, before the timing, so every pass sorts the same records in the same order. Only
    // 7 x 1,000 = 7,000 pairs exist, so keys repeat about 14 times on average.
    for (auto& r : records) r = {static_cast<int>(rng() % 7), static_cast<int>(rng() % 1000)};
    std::vector<DbFieldValue> layout(2);
    for (auto& f : layout) f.flags = 1;
    for (auto _ : state) {
        DbPool pool;
        DbCleanupList cleanup;
        DbTempTable* t = DbTempTableNew(layout, &cleanup);
        std::vector<DbFieldValue> values(2);
        for (size_t i = 0; i < 2; ++i) {
            // Each value slot is tied to its field of the new table, so the slots are built again
            // on every pass.
            values[i].field = t->fields[i].get();
            values[i].flags = 1;
        }
        Cursor* c = nullptr;
        if (DbTempCursorOpen(&pool, t, values, nullptr, &c) != kErrOk || c->methods->begin(c) != kErrOk) {
            state.SkipWithError("no temporary table");
            return;
        }
        // The cursor's two value slots are refilled for each record, and append takes the record
        // from them.
        for (const auto& [w, n] : records) {
            c->values[0].kind = kDbLabel;
            c->values[0].text = words[w];
            c->values[1].kind = kDbNumber;
            c->values[1].number = n;
            c->methods->append(c);
        }
        // The keys are field positions, the text first and then the number, and must be in place
        // before the sort.
        t->keys = {{0, false}, {1, false}};
        if (DbTempSort(c) != kErrOk) {
            state.SkipWithError("the sort failed");
            return;
        }
        // Released while the pool the cursor was opened with still exists; the pool and the
        // clean-up list end with the pass.
        CursorRelease(c);
    }
    state.counters["records"] = 100000;
}
BENCHMARK(BM_TempSortHundredThousand)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
