// Evaluations per second of a sheet of 100,000 formulas that mix the
// financial, date, text and statistical @functions, each family reading the
// inputs of its own row. The mix is the table of templates below: a new
// family is one more line there. Then the cash-flow functions over a whole
// sheet beside @SUM over the same range: both must cost what the filled
// cells cost, not what the range holds.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/addr.h"
#include "calc/engine/numeric.h"
#include "calc/engine/valstack.h"
#include "model/cells/entry.h"
#include "model/cells/modelhooks.h"
#include "model/recalc/recalc.h"
#include "testsupport/model_fixture.h"

namespace {

// Formula templates; %d is the row of the inputs (1-based). Column A holds
// a number, column B a small number, column C a label, column D a date.
const char* const kMix[] = {
    // financial
    "@PMT(A%d,0.01,120)",
    "@PV(B%d,0.05,10)",
    "@FV(B%d,0.05,10)",
    "@DDB(A%d,10,10,3)",
    "@VDB(A%d,10,10,0,3)",
    "@NPV(0.1,$B$1..$B$12)",
    "@IRR(0.1,$E$1..$E$5)",
    // date
    "@YEAR(D%d)",
    "@DATE(2000,1,B%d)",
    "@DAY(D%d+B%d)",
    // text
    "@UPPER(C%d)",
    "@MID(C%d,1,3)",
    "@LENGTH(C%d)",
    "@REPLACE(C%d,0,1,\"x\")",
    "@TRIM(C%d)",
    // statistical
    "@SUM($A$1..$A$10)",
    "@AVG($B$1..$B$10)",
    "@STD($A$1..$A$10)",
    "@MAX(A%d,B%d)",
};
constexpr int kMixCount = sizeof kMix / sizeof kMix[0];
constexpr int kFormulas = 100000;
constexpr int kRows = 8192;
constexpr int kFirstColumn = 6;

void Inputs() {
    char text[64];
    for (int r = 0; r < kRows; ++r) {
        std::snprintf(text, sizeof text, "%d", 1000 + r);
        CellEnterTyped(AddrMake(0, r, 0), text);
        std::snprintf(text, sizeof text, "%d", 1 + r % 27);
        CellEnterTyped(AddrMake(1, r, 0), text);
        std::snprintf(text, sizeof text, "'  Konto %d  nord ", r);
        CellEnterTyped(AddrMake(2, r, 0), text);
        std::snprintf(text, sizeof text, "%d", 36000 + r);
        CellEnterTyped(AddrMake(3, r, 0), text);
    }
    const char* flows[] = {"-1000", "300", "400", "400", "300"};
    for (int r = 0; r < 5; ++r) CellEnterTyped(AddrMake(4, r, 0), flows[r]);
}

void BM_FunctionMix(benchmark::State& state) {
    testsupport::StartModel();
    RecalcSetAutomatic(false);
    RecalcSetOrder(kRecalcNatural);
    RecalcSetIterations(1);
    Inputs();
    char text[128];
    int failed = 0;
    for (int i = 0; i < kFormulas; ++i) {
        int row = i % kRows, column = kFirstColumn + i / kRows;
        std::snprintf(text, sizeof text, kMix[i % kMixCount], row + 1, row + 1);
        if (CellEnterTyped(AddrMake(static_cast<uint32_t>(column), static_cast<uint32_t>(row), 0), text) != 0)
            ++failed;
    }
    if (failed) {
        state.SkipWithError("some formulas of the mix do not compile");
        ModelReset();
        return;
    }
    RecalcIfNeeded(true);
    uint64_t evals = 0;
    for (auto _ : state) {
        FormulaMarkAllDirty();
        uint64_t before = RecalcEvaluationCount();
        RecalcIfNeeded(true);
        evals += RecalcEvaluationCount() - before;
    }
    // A mix that mostly answers ERR would measure the wrong thing: count them.
    int errors = 0;
    for (int i = 0; i < kFormulas; ++i) {
        ValPushCellAt(AddrMake(static_cast<uint32_t>(kFirstColumn + i / kRows), static_cast<uint32_t>(i % kRows), 0));
        if (ValTopTag() & kTagErrNaMask) ++errors;
        ValDrop();
    }
    state.counters["err_or_na"] = errors;
    state.counters["formulas"] = static_cast<double>(RecalcFormulaCount());
    state.counters["evals_per_s"] = benchmark::Counter(static_cast<double>(evals), benchmark::Counter::kIsRate);
    ModelReset();
}
BENCHMARK(BM_FunctionMix)->Unit(benchmark::kMillisecond)->Iterations(5);

// A whole sheet, A1..IV8192, read by one formula on the next sheet. The
// sheet holds a few values, or a full column of them among blanks.
const char* const kWholeSheet[] = {
    "@SUM(A:A1..A:IV8192)",
    "@NPV(0.1,A:A1..A:IV8192)",
    "@IRR(0.1,A:A1..A:IV8192)",
    "@MIRR(A:A1..A:IV8192,0.1,0.12)",
    // a list function that reads each cell by the general step, as these do
    "@STD(A:A1..A:IV8192)",
};

void BM_WholeSheetRange(benchmark::State& state) {
    testsupport::StartModel();
    RecalcSetAutomatic(false);
    RecalcSetOrder(kRecalcNatural);
    RecalcSetIterations(1);
    bool fullColumn = state.range(1) != 0;
    if (fullColumn) {
        for (uint32_t r = 0; r < 8192; ++r) CellStoreNumberValue(AddrMake(3, r, 0), r % 2 ? 150 : -100);
    } else {
        const long double few[] = {-1000, 300, 400, 400, 300};
        for (uint32_t r = 0; r < 5; ++r) CellStoreNumberValue(AddrMake(0, r, 0), few[r]);
        CellStoreNumberValue(AddrMake(255, 8191, 0), 10);
    }
    const char* formula = kWholeSheet[state.range(0)];
    state.SetLabel(std::string(formula) + (fullColumn ? ", a full column" : ", a few values"));
    if (CellEnterTyped(AddrMake(0, 0, 1), formula) != 0) {
        state.SkipWithError("the formula does not compile");
        ModelReset();
        return;
    }
    RecalcIfNeeded(true);
    for (auto _ : state) {
        FormulaMarkAllDirty();
        RecalcIfNeeded(true);
    }
    ModelReset();
}
BENCHMARK(BM_WholeSheetRange)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})
    ->ArgNames({"function", "full_column"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
