// Clipboard speed of the running program on the headless screen: a copy of
// 100,000 cells from the request to an idle main loop (the formats put
// for delayed rendering are not rendered), the clipboard text of 1,000,000
// numbers, and a paste of a text of 1,000,000 fields as typed entries.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/app/mainloop.h"
#include "display/views.h"
#include "exchange/clip/clip.h"
#include "exchange/clip/cliptext.h"
#include "exchange/clip/paste.h"
#include "model/cells/entry.h"
#include "platform/user/user.h"
#include "testsupport/bench_main.h"
#include "testsupport/full_start.h"
#include "testsupport/temp_home.h"

namespace {

// The copy, the clipboard text and the paste all take their ranges from these two, so a change
// here also changes the amounts that the benchmark names state.
constexpr int kColumns = 250;
constexpr int kRows = 4000;   // 250 x 4,000 = 1,000,000 numbers

void Settle() { testsupport::SettleMainLoop(); }

// Cell (c, r) gets (r + 1) * 1000.25 + c, so the first holds 1000.25 and the last, in column 249
// and row 3999, holds 4001249. BM_Paste1000000TextFields computes the same formula again to check
// its result, so the two must change together.
bool StartFilled() {
    if (!testsupport::BenchFullStart()) return false;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            if (CellStoreNumberValue(AddrMake(c, r, 0), (r + 1) * 1000.25L + c) != 0) return false;
    Settle();
    return true;
}

// Rows 0 to 399 of 250 columns make the 100,000 cells. A refusal shows at once in the answer of
// ClipTransferQueue, but how the copy itself went is only known after Settle, which is why Settle
// is inside the timed loop.
void BM_Copy100000CellsUntilIdle(benchmark::State& state) {
    RangeRecord range = RangeMake(AddrMake(0, 0, 0), AddrMake(kColumns - 1, 399, 0));
    for (auto _ : state) {
        if (ClipTransferQueue(range, kClipModeCopy, 0x0007, 0, 1, nullptr, 1) != kErrOk) {
            state.SkipWithError("the copy was refused");
            break;
        }
        Settle();
    }
    // This looks at the last run only, after the timing has ended.
    if (ClipLastRunError() != kErrOk || !ClipOwnCopyLive()) state.SkipWithError("the copy did not run");
}
BENCHMARK(BM_Copy100000CellsUntilIdle)->Unit(benchmark::kMillisecond);

void BM_TextOf1000000Numbers(benchmark::State& state) {
    RangeRecord range = RangeMake(AddrMake(0, 0, 0), AddrMake(kColumns - 1, kRows - 1, 0));
    std::string text;
    for (auto _ : state) {
        if (ClipRangeText(range, &text) != kErrOk) state.SkipWithError("no text");
        benchmark::DoNotOptimize(text.data());
    }
    // The string is declared outside the loop so that its size can still be read here.
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_TextOf1000000Numbers)->Unit(benchmark::kMillisecond);

void BM_Paste1000000TextFields(benchmark::State& state) {
    std::string text;
    ClipRangeText(RangeMake(AddrMake(0, 0, 0), AddrMake(kColumns - 1, kRows - 1, 0)), &text);
    // The target is the single cell in column 0 of row 4000, just below the source. The pasted
    // block fills rows 4000 to 7999 and leaves the numbers that the other benchmarks read as they
    // were.
    RangeRecord target = RangeMake(AddrMake(0, kRows, 0), AddrMake(0, kRows, 0));
    for (auto _ : state) {
        if (ClipPasteText(text, target, 0x0007, false) != kErrOk) state.SkipWithError("the paste failed");
    }
    long double v = 0;
    // The last field must arrive in column 249 of row 7999 as 4001249. Comparing for equality
    // works because 1000.25 and its multiples here are exact in binary.
    if (!CellNumberAt(AddrMake(kColumns - 1, 2 * kRows - 1, 0), &v) || v != kRows * 1000.25L + kColumns - 1) {
        state.SkipWithError("the last field did not arrive");
    }
}
BENCHMARK(BM_Paste1000000TextFields)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return testsupport::BenchProgramMain(argc, argv, StartFilled); }
