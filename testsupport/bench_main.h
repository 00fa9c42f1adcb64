// The main of a benchmark that runs the whole program: a home and runtime
// folder of the run's own, the headless screen, the start (which brings the
// program up and fills what the benchmarks read), the benchmarks, then the
// program shut down and the folder removed.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "display/views.h"
#include "testsupport/full_start.h"
#include "testsupport/temp_home.h"

namespace testsupport {

// 2 when no folder could be made, 1 when the start failed, else 0; `after`
// runs once the benchmarks are done, before the shut-down.
inline int BenchProgramMain(int argc, char** argv, bool (*start)(), void (*after)() = nullptr) {
    std::string dir = TempHomeMake("calcora-bench");
    if (dir.empty()) return 2;
    setenv("CALCORA_SCREEN", "headless", 1);

    benchmark::Initialize(&argc, argv);
    int rc = 1;
    if (start()) {
        benchmark::RunSpecifiedBenchmarks();
        if (after) after();
        rc = 0;
    }
    ViewWindowsReset();
    FullStartEnd();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return rc;
}

}  // namespace testsupport
