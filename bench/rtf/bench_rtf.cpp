// The rich-text document of 100,000 styled cells (5,000 rows of twenty
// columns, numbers and labels, every cell in a bold face on a coloured
// background with a border), as a word processor asks for it.
#include <benchmark/benchmark.h>

#include <string>

#include "calc/engine/fndispatch.h"
#include "calc/engine/numeric.h"
#include "calc/engine/valstack.h"
#include "core/app/hooks.h"
#include "core/files/openfiles.h"
#include "core/memory/pool.h"
#include "core/undo/undo.h"
#include "exchange/rtf/rtf.h"
#include "model/attrs/attrs.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/stylepool.h"
#include "model/cells/entry.h"
#include "model/cells/modelhooks.h"
#include "model/cells/store.h"

namespace {

constexpr int kRows = 5000, kColumns = 20;

struct Sheet {
    Sheet() {
        MemInit();
        EventHooksReset();
        UndoSetHooks(UndoHooks{});
        UndoInit();
        UndoDiscard(kUndoNotRecording);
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
            for (int c = 0; c < kColumns; ++c) {
                if (c % 2 == 0) CellStoreNumberValue(AddrMake(c, r, 0), (r + 1) * 1000.25L + c);
                else CellStoreText(AddrMake(c, r, 0), "Post", '\'');
            }
        uint8_t style[kStyleRecordSize] = {};
        style[0] = 8;        // the first numbered face, bold
        style[3] = 50;       // a yellow background
        style[4] = 1 | (25 << 2);
        style[10] = 1;       // a thin line above
        uint8_t keep[kStyleRecordSize] = {};
        RangeSetStyle(RangeMake(AddrMake(0, 0, 0), AddrMake(kColumns - 1, kRows - 1, 0)), style, keep);
    }
};

void BM_RichTextOf100000StyledCells(benchmark::State& state) {
    static Sheet sheet;
    std::string out;
    RangeRecord r = RangeMake(AddrMake(0, 0, 0), AddrMake(kColumns - 1, kRows - 1, 0));
    for (auto _ : state) {
        RtfRangeWrite(r, &out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_RichTextOf100000StyledCells)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
