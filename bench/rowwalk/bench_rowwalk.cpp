// Speed of the row text walk: every row of a sheet filled with numbers in
// all 256 columns (8,192 x 256 cells) walked row by row, each cell handed
// to a receiver that only counts; the figure is cells handed over a second
// (the goal is 20 million).
#include <benchmark/benchmark.h>

#include "calc/engine/fndispatch.h"
#include "calc/engine/numeric.h"
#include "calc/engine/valstack.h"
#include "core/app/hooks.h"
#include "core/files/openfiles.h"
#include "core/memory/pool.h"
#include "core/undo/undo.h"
#include "display/services/rowwalk.h"
#include "model/attrs/attrs.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/stylepool.h"
#include "model/cells/entry.h"
#include "model/cells/modelhooks.h"
#include "model/cells/store.h"

namespace {

constexpr int kRows = 8192;
constexpr int kColumns = 256;

struct Sheet {
    Sheet() {
        MemInit();
        EventHooksReset();
        UndoSetHooks(UndoHooks{});
        UndoInit();
        NumEngineSelect(kNumEngineProcessor);
        ValStackInit();
        FnDispatchInit();
        g_calcModel = ModelCalcServices();
        FileListReset();
        FileSheetsInsert(0, 1);
        CellStoreReset();
        StylePoolsReset();
        AttrInit(false);
        FmtSheetSelect(0);
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) CellStoreNumberValue(AddrMake(c, r, 0), r * 0.5L + c);
    }
};

void BM_RowWalkWholeSheet(benchmark::State& state) {
    static Sheet sheet;
    int64_t cells = 0;
    for (auto _ : state) {
        for (int r = 0; r < kRows; ++r) {
            RowTextWalk(0, r, kColumns, RowNextCellStandard,
                        [](const RowCellSpan&, void* count) -> int32_t {
                            ++*static_cast<int64_t*>(count);
                            return 1;
                        },
                        &cells);
        }
    }
    benchmark::DoNotOptimize(cells);
    state.counters["cells_per_second"] = benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RowWalkWholeSheet)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
