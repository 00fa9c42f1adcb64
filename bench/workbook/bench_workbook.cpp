// A worksheet file of 1,000,064 numbers and 1,000,064 formulas like
// +A1*2+1: the times to open it, to recalculate every formula and to save
// it, each reported on its own, and the peak memory of the process.
// model_MB is what the book itself holds (cell heap segments, directories
// and block arrays); the rest of the peak is the process before the book
// (start_MB) and allocator slack.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/bytecode.h"
#include "core/files/access.h"
#include "core/files/filename.h"
#include "core/files/openfiles.h"
#include "core/memory/pool.h"
#include "files/documents/document.h"
#include "model/cells/cellheap.h"
#include "model/cells/entry.h"
#include "model/cells/store.h"
#include "model/formula/compiler.h"
#include "model/recalc/recalc.h"
#include "platform/dos/dos.h"
#include "testsupport/model_fixture.h"
#include "testsupport/temp_home.h"

namespace {

constexpr int kPairs = 128;
constexpr int kRows = 7813;   // 128 x 7813 = 1,000,064 of each
constexpr const char* kBook = "D:\\BIG.CW3";

// "+A1*2+1" with the reference patched in: the code the compiler makes.
void StoreSimpleFormula(CellAddr at, CellAddr ref) {
    static uint8_t code[kFormulaCodeBuffer];
    static size_t length = 0;
    if (!length) {
        CompileResult res;
        FormulaCompile("+A1*2+1", AddrMake(1, 0, 0), code, &res);
        length = res.codeLength;
    }
    CodePutU32(code + 1, AddrWithRelFlags(ref, 7));   // the cell operand comes first
    FormulaCellStore(at, code, length, 0);
}

double PeakMegabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The engine, an empty model and drive D: in a temporary folder; then the
// book is made and saved once (not timed) and everything erased. `modelMb`
// gets what the book held.
bool MakeBook(std::string* folder, double* modelMb) {
    *folder = testsupport::TempHomeMake("bench-workbook");
    if (folder->empty() || MemInit() != kErrOk) return false;
    testsupport::StartModel();
    RecalcSetAutomatic(true);
    RecalcSetOrder(kRecalcNatural);
    RecalcSetIterations(1);
    std::filesystem::path drive = std::filesystem::path(*folder) / "d";
    std::filesystem::create_directories(drive);
    if (DosMapDrive(3, drive.c_str()) != 0) return false;
    FileNamesInit();
    if (FileSetDefaultDir("D:\\", 78) != kErrOk) return false;
    for (int p = 0; p < kPairs; ++p) {
        for (int r = 0; r < kRows; ++r) {
            CellAddr number = AddrMake(static_cast<uint32_t>(2 * p), static_cast<uint32_t>(r), 0);
            CellStoreNumberValue(number, r % 1000 + 0.5L);
            StoreSimpleFormula(number + 0x1000000, number);
        }
    }
    RecalcIfNeeded(true);
    *modelMb = static_cast<double>(CellHeapBytesHeld() + CellStoreDirectoryBytes()) / (1024.0 * 1024.0);
    if (DocSaveFile(FileNumberAt(0), kBook, {}) != kErrOk) return false;
    return WorksheetEraseAll() == kErrOk;
}

void BM_OpenRecalcSave(benchmark::State& state) {
    state.counters["start_MB"] = PeakMegabytes();
    std::string folder;
    double modelMb = 0;
    if (!MakeBook(&folder, &modelMb)) {
        state.SkipWithError("the book could not be made");
        return;
    }
    // The peak while the book was made in memory: what the model alone needs.
    state.counters["made_peak_MB"] = PeakMegabytes();
    state.counters["model_MB"] = modelMb;
    double open = 0;
    double recalc = 0;
    double save = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        FileId n = -1;
        if (DocOpenFile(kBook, nullptr, &n) != kErrOk) {
            state.SkipWithError("open failed");
            break;
        }
        open += Seconds(t0);

        auto t1 = std::chrono::steady_clock::now();
        FormulaMarkAllDirty();
        RecalcIfNeeded(true);
        recalc += Seconds(t1);

        auto t2 = std::chrono::steady_clock::now();
        if (DocSaveFile(n, kBook, {}) != kErrOk) {
            state.SkipWithError("save failed");
            break;
        }
        save += Seconds(t2);

        state.PauseTiming();
        WorksheetEraseAll();
        state.ResumeTiming();
    }
    double runs = static_cast<double>(state.iterations());
    state.counters["open_s"] = open / runs;
    state.counters["recalc_s"] = recalc / runs;
    state.counters["save_s"] = save / runs;
    state.counters["total_s"] = (open + recalc + save) / runs;
    state.counters["peak_MB"] = PeakMegabytes();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_OpenRecalcSave)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
