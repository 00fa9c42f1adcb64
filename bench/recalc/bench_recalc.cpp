// Speed and memory of the worksheet engine: full natural-order recalculation
// (also at four sizes), a long dependency chain, column sums of whole
// numbers and of reals, bytes per stored cell, and a count over a closed
// linked file.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/files/access.h"
#include "core/files/filename.h"
#include "core/files/links.h"
#include "core/files/openfiles.h"
#include "core/memory/pool.h"
#include "model/links/linkcache.h"
#include "platform/dos/dos.h"
#include "platform/dos/testapi.h"
#include "model/cells/cellheap.h"
#include "model/cells/entry.h"
#include "model/cells/modelhooks.h"
#include "model/cells/store.h"
#include "base/bytecode.h"
#include "model/formula/compiler.h"
#include "model/recalc/depindex.h"
#include "model/recalc/recalc.h"
#include "testsupport/model_fixture.h"

namespace {

void EngineUp() {
    testsupport::StartModel();  // the processor engine, an empty model
    RecalcSetAutomatic(true);
    RecalcSetOrder(kRecalcNatural);
    RecalcSetIterations(1);
}

// "+<ref>*2+1" with the reference patched in: the code the compiler makes.
void StoreSimpleFormula(CellAddr at, CellAddr ref, bool increment = false) {
    static uint8_t code[2][kFormulaCodeBuffer];
    static size_t lens[2] = {0, 0};
    int k = increment ? 1 : 0;
    if (!lens[k]) {
        CompileResult res;
        FormulaCompile(increment ? "+A1+1" : "+A1*2+1", AddrMake(1, 0, 0), code[k], &res);
        lens[k] = res.codeLength;
    }
    size_t len = lens[k];
    CodePutU32(code[k] + 1, AddrWithRelFlags(ref, 7));  // the cell operand comes first
    FormulaCellStore(at, code[k], len, 0);
}

// Milliseconds of processor time this thread has used: on a busy machine
// the bounds measured beside a benchmark compare with its CPU column.
double ThreadCpuMs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

constexpr int kPairs = 128;
constexpr int kRows = 7813;  // 128 x 7813 = 1,000,064 formulas

// Times full recalculations of every formula the sheet holds, reporting
// their count and the rate of evaluations, and clears the model.
void MeasureFullRecalc(benchmark::State& state) {
    uint64_t evals = 0;
    for (auto _ : state) {
        FormulaMarkAllDirty();
        uint64_t before = RecalcEvaluationCount();
        RecalcIfNeeded(true);
        evals += RecalcEvaluationCount() - before;
    }
    state.counters["formulas"] = static_cast<double>(RecalcFormulaCount());
    state.counters["evals_per_s"] = benchmark::Counter(static_cast<double>(evals), benchmark::Counter::kIsRate);
    ModelReset();
}

void BM_FullNaturalRecalc(benchmark::State& state) {
    EngineUp();
    for (int p = 0; p < kPairs; ++p) {
        for (int r = 0; r < kRows; ++r) {
            CellAddr num = AddrMake(static_cast<uint32_t>(2 * p), static_cast<uint32_t>(r), 0);
            CellStoreNumberValue(num, r % 1000);
            StoreSimpleFormula(num + 0x1000000, num);
        }
    }
    RecalcIfNeeded(true);  // builds the natural order once
    MeasureFullRecalc(state);
}
BENCHMARK(BM_FullNaturalRecalc)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same formulas at four sizes, filling each sheet's column pairs to
// their 8,192 rows before the next sheet: the rate of a full recalculation
// should not fall as the book outgrows the processor's caches.
void BM_FullRecalcScale(benchmark::State& state) {
    EngineUp();
    const int64_t count = state.range(0);
    constexpr int64_t kPerSheet = 128 * 8192;
    FileSheetsInsert(0, static_cast<int>((count - 1) / kPerSheet));
    for (int64_t i = 0; i < count; ++i) {
        int64_t inSheet = i % kPerSheet;
        CellAddr num = AddrMake(static_cast<uint32_t>(2 * (inSheet / 8192)), static_cast<uint32_t>(inSheet % 8192),
                                static_cast<uint32_t>(i / kPerSheet));
        CellStoreNumberValue(num, static_cast<long double>(i % 1000));
        StoreSimpleFormula(num + 0x1000000, num);
    }
    RecalcIfNeeded(true);
    MeasureFullRecalc(state);
}
BENCHMARK(BM_FullRecalcScale)
    ->Arg(250000)
    ->Arg(500000)
    ->Arg(1000064)
    ->Arg(2000128)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_Chain100k(benchmark::State& state) {
    EngineUp();
    constexpr int kCount = 100000;
    auto cell = [](int i) { return AddrMake(static_cast<uint32_t>(i / 8192), static_cast<uint32_t>(i % 8192), 0); };
    CellStoreNumberValue(cell(0), 1);
    for (int i = 1; i <= kCount; ++i) StoreSimpleFormula(cell(i), cell(i - 1), true);
    RecalcIfNeeded(true);
    CellStoreNumberValue(cell(0), 1);  // the first change builds the readers index
    RecalcIfNeeded(false);
    // Full recalculations of the chain, the bound for one change at its
    // start, medians of five: with every value as it was, and after a
    // change at the start (every value changes, as with the one change).
    for (bool change : {false, true}) {
        std::vector<double> full, cpu;
        for (int k = 0; k < 5; ++k) {
            if (change) CellStoreNumberValue(cell(0), 100 + k);
            auto t0 = std::chrono::steady_clock::now();
            double c0 = ThreadCpuMs();
            FormulaMarkAllDirty();
            RecalcIfNeeded(true);
            cpu.push_back(ThreadCpuMs() - c0);
            full.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        std::sort(full.begin(), full.end());
        std::sort(cpu.begin(), cpu.end());
        state.counters[change ? "full_changed_ms" : "full_same_ms"] = full[2];
        state.counters[change ? "full_changed_cpu_ms" : "full_same_cpu_ms"] = cpu[2];
    }
    uint64_t evals = 0;
    int v = 1;
    for (auto _ : state) {
        CellStoreNumberValue(cell(0), ++v);  // the whole chain changes
        uint64_t before = RecalcEvaluationCount();
        RecalcIfNeeded(false);
        evals += RecalcEvaluationCount() - before;
    }
    state.counters["evals_per_s"] = benchmark::Counter(static_cast<double>(evals), benchmark::Counter::kIsRate);
    ModelReset();
}
BENCHMARK(BM_Chain100k)->Unit(benchmark::kMillisecond)->Iterations(5);

// 256 @SUMs, each over a column of 8,192 numbers: whole numbers (the
// packed cells) or general reals (10-byte cells), entered column by column
// or row by row.
void ColumnSums(benchmark::State& state, bool reals, bool byRows = false) {
    EngineUp();
    FileSheetsInsert(0, 1);  // sheet B holds the sums
    for (uint32_t i = 0; i < 256 * 8192; ++i) {
        const uint32_t c = byRows ? i % 256 : i / 8192, r = byRows ? i / 256 : i % 8192;
        long double v = (r + c) % 100;
        CellStoreNumberValue(AddrMake(c, r, 0), reals ? v / 7.0L + 0.001L : v);
    }
    uint8_t code[kFormulaCodeBuffer];
    for (uint32_t c = 0; c < 256; ++c) {
        char text[64];
        char col[3] = {0, 0, 0};
        ColumnLettersPut(col, c);
        snprintf(text, sizeof text, "@SUM(A:%s1..A:%s8192)", col, col);
        CompileResult res;
        if (FormulaCompile(text, AddrMake(c, 0, 1), code, &res) == 0)
            FormulaCellStore(AddrMake(c, 0, 1), code, res.codeLength, res.formulaFlags);
    }
    RecalcIfNeeded(true);
    for (auto _ : state) {
        FormulaMarkAllDirty();
        RecalcIfNeeded(true);
    }
    long double first = 0;
    CellNumberAt(AddrMake(0, 0, 1), &first);
    state.counters["sum_A"] = static_cast<double>(first);
    state.counters["cells_per_s"] =
        benchmark::Counter(256.0 * 8192.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    ModelReset();
}
void BM_ColumnSums(benchmark::State& state) { ColumnSums(state, false); }
void BM_ColumnSumsReals(benchmark::State& state) { ColumnSums(state, true); }
BENCHMARK(BM_ColumnSums)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ColumnSumsReals)->Unit(benchmark::kMillisecond)->Iterations(5);
// The reals entered row by row: a column's numbers lie apart in the heap.
void BM_ColumnSumsRealsByRows(benchmark::State& state) { ColumnSums(state, true, true); }
BENCHMARK(BM_ColumnSumsRealsByRows)->Unit(benchmark::kMillisecond)->Iterations(5);

// The million-formula sheet, one input changed, then recalculation: only the
// formula that reads it is evaluated.
void BM_OneChange(benchmark::State& state) {
    EngineUp();
    for (int p = 0; p < kPairs; ++p) {
        for (int r = 0; r < kRows; ++r) {
            CellAddr num = AddrMake(static_cast<uint32_t>(2 * p), static_cast<uint32_t>(r), 0);
            CellStoreNumberValue(num, r % 1000);
            StoreSimpleFormula(num + 0x1000000, num);
        }
    }
    RecalcIfNeeded(true);
    // The first small change after the order was built builds the readers
    // index; its time and size are reported apart.
    auto t0 = std::chrono::steady_clock::now();
    double c0 = ThreadCpuMs();
    CellStoreNumberValue(AddrMake(64, 4000, 0), -1);
    RecalcIfNeeded(false);
    state.counters["first_change_cpu_ms"] = ThreadCpuMs() - c0;
    double firstMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    state.counters["first_change_ms"] = firstMs;
    state.counters["index_bytes_per_formula"] =
        static_cast<double>(ReadersIndexBytes()) / static_cast<double>(RecalcFormulaCount());
    uint64_t evals = 0;
    int v = 0;
    for (auto _ : state) {
        CellStoreNumberValue(AddrMake(64, 4000, 0), ++v);
        uint64_t before = RecalcEvaluationCount();
        RecalcIfNeeded(false);
        evals += RecalcEvaluationCount() - before;
    }
    state.counters["evals_per_change"] = static_cast<double>(evals) / static_cast<double>(state.iterations());
    ModelReset();
}
BENCHMARK(BM_OneChange)->Unit(benchmark::kMicrosecond)->Iterations(200);

double BytesPerCell(int which) {
    EngineUp();
    constexpr int kCells = 1000000;
    for (int i = 0; i < kCells; ++i) {
        CellAddr a = AddrMake(static_cast<uint32_t>(i / 8000), static_cast<uint32_t>(i % 8000), 0);
        switch (which) {
        case 0: CellStoreNumberValue(a, i % 10000); break;
        case 1: CellStoreNumberValue(a, i + 0.123456789L); break;
        case 2: CellStoreNumberValue(a, i + 128.5L); break;  // beyond the packed form, kept in the word
        default: StoreSimpleFormula(a, a - 1); break;  // on the neighbour above
        }
    }
    RecalcIfNeeded(true);  // the store at rest: values computed, change records dropped
    double bytes = static_cast<double>(CellHeapBytesInUse() + CellStoreDirectoryBytes());
    ModelReset();
    return bytes / kCells;
}

void BM_BytesPerCell(benchmark::State& state) {
    double smallInts = 0, reals = 0, halves = 0, formulas = 0;
    for (auto _ : state) {
        smallInts = BytesPerCell(0);
        reals = BytesPerCell(1);
        halves = BytesPerCell(2);
        formulas = BytesPerCell(3);
    }
    state.counters["small_int_bytes"] = smallInts;
    state.counters["real_bytes"] = reals;
    state.counters["half_bytes"] = halves;
    state.counters["formula_bytes"] = formulas;
}
BENCHMARK(BM_BytesPerCell)->Unit(benchmark::kMillisecond)->Iterations(1);

// A closed linked file of 29 cells, read through a range that spans three
// whole sheets: @COUNT walks the cells its cached copy holds, not every
// position of the range.
ErrCode LinkedBox(FileHandle*, LinkCacheEntry* entry, uint8_t sheet, CellAddr start, CellAddr end) {
    for (uint32_t i = 0; i < 29; ++i) {
        const CellAddr a = AddrMake(i % 4, i / 4, i % 3);
        if (AddrSheet(a) != sheet || AddrColumn(a) < AddrColumn(start) || AddrColumn(a) > AddrColumn(end) ||
            AddrRow(a) < AddrRow(start) || AddrRow(a) > AddrRow(end))
            continue;
        if (ErrCode e = LinkCellEnter(a, entry, CellRefMakeImmediate(static_cast<uint16_t>(i + 1)))) return e;
    }
    return kErrOk;
}

void BM_LinkedRangeCount(benchmark::State& state) {
    if (!MemIsInitialised() && MemInit() != kErrOk) {
        state.SkipWithError("no memory");
        return;
    }
    const char* home = std::getenv("CALCORA_HOME");
    const std::filesystem::path root = std::filesystem::path(home ? home : "/tmp") /
                                       ("bench-links-" + std::to_string(getpid()));
    std::filesystem::create_directories(root);
    std::ofstream(root / "LNK.CW4") << "worksheet";
    DosCloseAll();
    DosResetState();
    if (DosMapDrive(3, root.c_str()) != 0 || DosSetCurrentDrive(3) != 0) {
        state.SkipWithError("no drive D:");
        return;
    }
    FileNameMode = kFileNameModeDos;
    FileSetLayerHooks(FileLayerHooks{});
    EngineUp();
    FileNamesInit();
    FileSetDefaultDir("D:\\", 78);
    LinkTableReset();
    LinkCacheFreeAll();
    LinkCacheReader reader;
    reader.readBox = LinkedBox;
    LinkCacheSetReader(reader);
    const CellAddr at = AddrMake(0, 0, 0);
    if (CellEnterTyped(at, "@COUNT(<<LNK.CW4>>A:A1..C:IV8192)") != 0) {
        state.SkipWithError("the formula does not compile");
        return;
    }
    RecalcIfNeeded(true);
    for (auto _ : state) {
        FormulaMarkAllDirty();
        RecalcIfNeeded(true);
    }
    long double counted = 0;
    CellNumberAt(at, &counted);
    state.counters["counted"] = static_cast<double>(counted);   // 29
    LinkCacheFreeAll();
    LinkTableReset();
    LinkCacheSetReader(LinkCacheReader{});
    ModelReset();
    DosCloseAll();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}
BENCHMARK(BM_LinkedRangeCount)->Unit(benchmark::kMicrosecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
