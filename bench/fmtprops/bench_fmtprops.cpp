// The point size of a whole-sheet selection (code 529), as the Font dialog
// and the size box ask it: every one of the sheet's 8192 rows differs from
// the row above (three styles shifted along each row), all in one size, so
// the scan meets no cell that ends it early.
#include <benchmark/benchmark.h>

#include <cstring>

#include "calc/engine/numeric.h"
#include "calc/engine/valstack.h"
#include "core/app/hooks.h"
#include "core/files/openfiles.h"
#include "core/memory/pool.h"
#include "core/undo/undo.h"
#include "display/props/props.h"
#include "display/select/selection.h"
#include "display/views/windowview.h"
#include "model/attrs/attrs.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/stylepool.h"
#include "model/cells/store.h"

namespace {

struct Sheet {
    WindowView view;
    Sheet() {
        MemInit();
        EventHooksReset();
        UndoSetHooks(UndoHooks{});
        UndoInit();
        UndoDiscard(kUndoNotRecording);
        NumEngineSelect(kNumEngineProcessor);
        ValStackInit();
        FileListReset();
        FileSheetsInsert(0, 1);
        CellStoreReset();
        StylePoolsReset();
        AttrInit(false);
        FmtSheetSelect(0);
        int slots[3];
        for (int i = 0; i < 3; ++i) {
            FmtFontDesc d;
            d.size = 12;
            d.styleFlags = static_cast<uint8_t>(i);
            std::strcpy(d.face, "Arial");
            slots[i] = FmtFontFind(&d, 0);
        }
        AttrWord styled[3];
        for (int i = 0; i < 3; ++i) {
            uint8_t record[kStyleRecordSize] = {};
            record[0] = static_cast<uint8_t>(slots[i]);
            record[3] = static_cast<uint8_t>(i + 1);
            uint8_t keepNone[kStyleRecordSize] = {};
            CellAddr at = AddrMake(static_cast<uint32_t>(i), 0, 0);
            RangeSetStyle(RangeMake(at, at), record, keepNone);
            styled[i] = CellAttrRawGet(at);
        }
        AttrWord words[256];
        for (int row = 0; row < 8192; ++row) {
            for (int c = 0; c < 256; ++c) words[c] = styled[(c + row) % 3];
            CellAttrWordsSet(AddrMake(0, static_cast<uint32_t>(row), 0), 256, words, 0);
        }
        WindowViewCurrentSet(&view);
        SelListAppend(RangeMake(AddrMake(0, 0, 0), AddrMake(255, 8191, 0)));
    }
};

void BM_PointSizeOfAWholeSheet(benchmark::State& state) {
    static Sheet sheet;
    for (auto _ : state) {
        uint8_t out[2] = {};
        FmtPropertyAccess(FmtCellRequest(529), out, sizeof out, kFmtTargetCells);
        if ((out[0] | out[1] << 8) != 12) state.SkipWithError("the size is not 12");
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_PointSizeOfAWholeSheet)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
