// A range copied as a picture: 4,000 rows of 8 numbered columns recorded
// into the graphics journal through the print job, then played into a
// packed bitmap, as a paste of the copy in another program asks for it.
// The goal: record and play under 250 ms. Recording and playing alone are
// timed beside it.
#include <benchmark/benchmark.h>

#include <vector>

#include "base/addr.h"
#include "model/cells/entry.h"
#include "platform/kernel/memory.h"
#include "platform/user/user.h"
#include "print/pictures.h"
#include "testsupport/bench_main.h"
#include "testsupport/full_start.h"

namespace {

constexpr int kRows = 4000;
constexpr int kColumns = 8;

RangeRecord Range() {
    RangeRecord r;
    r.start = AddrMake(0, 0, 0);
    r.end = AddrMake(kColumns - 1, kRows - 1, 0);
    return r;
}

bool FillSheet() {
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            if (CellStoreNumberValue(AddrMake(c, r, 0), (r + 1) * 100.25L + c) != 0) return false;
        }
    }
    testsupport::SettleMainLoop();
    return true;
}

void BM_RangeRecordedAndPlayedIntoAPackedBitmap(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<uint8_t> data;
        if (PictureChunkWrite(0x2800, Range(), &data, 0, 0, 0) != kErrOk) {
            state.SkipWithError("the range was not recorded");
            break;
        }
        PictureRenderBlock render;
        if (PicturePlayBitmap(data.data(), static_cast<uint32_t>(data.size()), &render, CF_DIB) != kErrOk) {
            state.SkipWithError("the picture was not played");
            break;
        }
        GlobalFree(render.dib);
    }
}
BENCHMARK(BM_RangeRecordedAndPlayedIntoAPackedBitmap)->Unit(benchmark::kMillisecond);

void BM_RangeRecorded(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<uint8_t> data;
        if (PictureChunkWrite(0x2800, Range(), &data, 0, 0, 0) != kErrOk) {
            state.SkipWithError("the range was not recorded");
            break;
        }
        benchmark::DoNotOptimize(data.data());
    }
}
BENCHMARK(BM_RangeRecorded)->Unit(benchmark::kMillisecond);

void BM_PicturePlayedIntoAPackedBitmap(benchmark::State& state) {
    std::vector<uint8_t> data;
    if (PictureChunkWrite(0x2800, Range(), &data, 0, 0, 0) != kErrOk) {
        state.SkipWithError("the range was not recorded");
        return;
    }
    for (auto _ : state) {
        PictureRenderBlock render;
        if (PicturePlayBitmap(data.data(), static_cast<uint32_t>(data.size()), &render, CF_DIB) != kErrOk) {
            state.SkipWithError("the picture was not played");
            break;
        }
        GlobalFree(render.dib);
    }
}
BENCHMARK(BM_PicturePlayedIntoAPackedBitmap)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return testsupport::BenchProgramMain(argc, argv, [] {
        if (!testsupport::BenchFullStart() || !FillSheet()) return false;
        testsupport::SettleMainLoop();
        return true;
    });
}
