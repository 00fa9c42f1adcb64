// The sort command on 1,000,000 records of four columns (a number key with
// many repeats, a label key, two numbers), by the number ascending and the
// label descending. A sheet holds at most 8,192 rows and the command sorts
// sheet by sheet, so the records fill 125 sheets of 8,000 rows each.
//
// With BENCH_SORT_CSV set to a path, the same records are also written
// there as CSV, for a comparison with a text sort of the same data
// (sort -t, -k1,1n -k2,2r).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <random>

#include "core/files/openfiles.h"
#include "model/analysis/sortcmd.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "model/cells/modelhooks.h"
#include "model/cells/store.h"
#include "testsupport/model_fixture.h"

namespace {

constexpr int kSheets = 125;
constexpr int kRows = 8000;   // 125 x 8000 = 1,000,000 records

void FillRecords(FILE* csv) {
    std::mt19937 rng(20261217);
    char label[16];
    for (int s = 0; s < kSheets; ++s) {
        for (int r = 0; r < kRows; ++r) {
            int key = static_cast<int>(rng() % 1000);
            std::snprintf(label, sizeof label, "n%06u", static_cast<unsigned>(rng() % 1000000));
            int c = static_cast<int>(rng() % 100000);
            double d = (rng() % 100000) / 100.0;
            CellStoreNumberValue(AddrMake(0, r, s), key);
            CellStoreText(AddrMake(1, r, s), label, '\'');
            CellStoreNumberValue(AddrMake(2, r, s), c);
            CellStoreNumberValue(AddrMake(3, r, s), d);
            if (csv) std::fprintf(csv, "%d,%s,%d,%.2f\n", key, label, c, d);
        }
    }
}

void BM_SortMillionRecordsTwoKeys(benchmark::State& state) {
    testsupport::StartModel();
    FileSheetsInsert(0, kSheets - 1);
    AttrInit(false);
    RangeRecord data = RangeMake(AddrMake(0, 0, 0), AddrMake(3, kRows - 1, kSheets - 1));
    SortSetDataRange(&data, false);
    SortSetKey(1, RangeMake(AddrMake(0, 0, 0), AddrMake(0, 0, 0)), SortAscendingLetter());
    SortSetKey(2, RangeMake(AddrMake(1, 0, 0), AddrMake(1, 0, 0)), SortDescendingLetter());
    const char* csvPath = std::getenv("BENCH_SORT_CSV");
    bool first = true;
    int64_t records = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FILE* csv = first && csvPath ? std::fopen(csvPath, "w") : nullptr;
        FillRecords(csv);
        if (csv) std::fclose(csv);
        first = false;
        state.ResumeTiming();
        if (SortRun() != 0) state.SkipWithError("the sort failed");
        records += static_cast<int64_t>(kSheets) * kRows;
    }
    state.counters["records_per_second"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
    AttrTerm();
    ModelReset();
}
BENCHMARK(BM_SortMillionRecordsTwoKeys)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
