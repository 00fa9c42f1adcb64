// Fill by example over 10 x 8,192 cells (goal: each under 100 ms).
//
// Month dates: every row holds a month end and the next month's end in
// its first two columns (a different year on each row); the block's
// corner is dragged eight columns to the right, so that each row goes on
// by months, keeping the month ends, into 10 columns.
//
// Month names: the same drag over rows of two month names.
//
// Text numbers: "Item 1" in the first cell of 10 columns of 8,192 rows,
// filled by example down the columns and on across them.
#include <benchmark/benchmark.h>

#include "calc/functions/date_serial.h"
#include "charts/fill/fill.h"
#include "core/app/restext.h"
#include "core/files/openfiles.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "model/cells/modelhooks.h"
#include "model/numbers/numfmt.h"
#include "testsupport/model_fixture.h"

namespace {

constexpr int kRows = 8192;
constexpr int kColumns = 10;

void Start() {
    testsupport::StartModel();
    AttrInit(false);
    ResTextLoadMain("QZWTXT1.RI");
}

// An empty sheet before each fill, so that every run writes the same cells.
void EmptySheet() {
    ModelReset();
    AttrTerm();
    AttrInit(false);
}

void Dated(CellAddr a, int year, int month) {
    CellStoreNumberValue(a, DateSerialFrom(year, month, DateMonthLength(year, month)));
    CellAttrSet(a, (CellAttrRawGet(a) & ~kAttrFormatMask) | kFmtDayMonthYear);
}

void BM_FillMonthDatesAlongRows(benchmark::State& state) {
    Start();
    const RangeRecord source = RangeMake(AddrMake(0, 0, 0), AddrMake(1, kRows - 1, 0));
    const CellAddr corner = AddrMake(kColumns - 1, kRows - 1, 0);
    for (auto _ : state) {
        state.PauseTiming();
        EmptySheet();
        for (int r = 0; r < kRows; ++r) {
            int year = r % 190;   // 1900..2089: ten months on fit before 2100
            Dated(AddrMake(0, r, 0), year, 1 + r % 12);
            Dated(AddrMake(1, r, 0), year + (r % 12 == 11 ? 1 : 0), 1 + (r + 1) % 12);
        }
        state.ResumeTiming();
        if (FillDragExtend(source, corner) != kErrOk) state.SkipWithError("the fill failed");
    }
    state.SetItemsProcessed(state.iterations() * kRows * (kColumns - 2));
}
BENCHMARK(BM_FillMonthDatesAlongRows)->Unit(benchmark::kMillisecond);

// The same drag over month names: each row's line is a label, read
// against the custom lists and the name lists.
void BM_FillMonthNamesAlongRows(benchmark::State& state) {
    Start();
    const RangeRecord source = RangeMake(AddrMake(0, 0, 0), AddrMake(1, kRows - 1, 0));
    const CellAddr corner = AddrMake(kColumns - 1, kRows - 1, 0);
    for (auto _ : state) {
        state.PauseTiming();
        EmptySheet();
        for (int r = 0; r < kRows; ++r) {
            CellStoreText(AddrMake(0, r, 0), ResTextById(static_cast<ResTextId>(1792 + r % 12)), '\'');
            CellStoreText(AddrMake(1, r, 0), ResTextById(static_cast<ResTextId>(1792 + (r + 1) % 12)), '\'');
        }
        state.ResumeTiming();
        if (FillDragExtend(source, corner) != kErrOk) state.SkipWithError("the fill failed");
    }
    state.SetItemsProcessed(state.iterations() * kRows * (kColumns - 2));
}
BENCHMARK(BM_FillMonthNamesAlongRows)->Unit(benchmark::kMillisecond);

void BM_FillTextNumbersDownColumns(benchmark::State& state) {
    Start();
    const RangeRecord range = RangeMake(AddrMake(0, 0, 0), AddrMake(kColumns - 1, kRows - 1, 0));
    for (auto _ : state) {
        state.PauseTiming();
        EmptySheet();
        CellStoreText(AddrMake(0, 0, 0), "Item 1", '\'');
        state.ResumeTiming();
        if (FillCommand(&range) != kErrOk) state.SkipWithError("the fill failed");
    }
    state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}
BENCHMARK(BM_FillTextNumbersDownColumns)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
