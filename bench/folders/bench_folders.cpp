// A folder of 5,000 long names on a drive of its own: a whole listing, and
// opening one file by its short name (the lookup that falls back to the
// folder's short names). Goal: each well under the 100 ms a user notices.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos/dos.h"

namespace {

constexpr int kFiles = 5000;

struct Folder {
    std::filesystem::path dir;
    std::string someShortName;
    Folder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/calcora-bench-XXXXXX";
        dir = mkdtemp(pattern.data());
        for (int i = 0; i < kFiles; ++i) {
            std::ofstream(dir / ("Budsjett for avdeling " + std::to_string(i) + ".wk4")) << "x";
        }
        DosMapDrive('D' - 'A', dir.c_str());
        DosFindData f;
        if (DosFindFirst("D:\\*.*", 0, &f) == 0) someShortName = f.name;
        DosFindClose(&f);
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Folder& TheFolder() {
    static Folder folder;
    return folder;
}

void BM_ListFolder(benchmark::State& state) {
    TheFolder();
    for (auto _ : state) {
        int n = 0;
        DosFindData f;
        for (DosErr err = DosFindFirst("D:\\*.*", 0, &f); err == 0; err = DosFindNext(&f)) ++n;
        DosFindClose(&f);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_ListFolder)->Unit(benchmark::kMillisecond);

void BM_OpenByShortName(benchmark::State& state) {
    const std::string path = "D:\\" + TheFolder().someShortName;
    for (auto _ : state) {
        DosHandle h = DOS_NO_HANDLE;
        if (DosOpen(path.c_str(), DOS_ACCESS_READ | DOS_SHARE_DENY_NONE, &h) != 0) {
            state.SkipWithError("cannot open");
            break;
        }
        DosClose(h);
    }
}
BENCHMARK(BM_OpenByShortName)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
