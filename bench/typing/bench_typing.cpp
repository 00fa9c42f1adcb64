// Typing speed of the running program on the headless screen, in a sheet
// of 100,000 filled cells: from a key posted to the worksheet window until
// the main loop is idle again and the screen shows the result. A typed
// character shows in the entry drawn in the pointer's cell; Enter stores
// the entry and repaints the cell with its new value.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/app/mainloop.h"
#include "display/views.h"
#include "frame/editline/editline.h"
#include "model/cells/entry.h"
#include "platform/screen/testapi.h"
#include "platform/user/user.h"
#include "testsupport/bench_main.h"
#include "testsupport/full_start.h"
#include "testsupport/temp_home.h"

namespace {

constexpr int kColumns = 250;
constexpr int kRows = 400;   // 250 x 400 = 100,000 cells

void Settle() { testsupport::SettleMainLoop(); }

void Type(uint16_t vk, uint8_t ch = 0) {
    HeadlessPressKey(vk, ch);
    Settle();
}

// A full start with every cell of A1..IP400 holding a number, the pointer
// on B2.
bool StartFilled() {
    if (!testsupport::BenchFullStart()) return false;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            if (CellStoreNumberValue(AddrMake(c, r, 0), (r + 1) * 1000.25L + c) != 0) return false;
    if (GotoCell(AddrMake(1, 1, 0)) != 0) return false;
    Settle();
    return true;
}

// One character into an entry under way; an Escape (not timed) every 40
// keys keeps the entry short, as typed entries are.
void BM_KeyToEntryShown(benchmark::State& state) {
    int typed = 0;
    for (auto _ : state) {
        Type('1', '1');
        if (++typed == 40) {
            state.PauseTiming();
            Type(VK_ESCAPE);
            typed = 0;
            state.ResumeTiming();
        }
    }
    Type(VK_ESCAPE);
    if (EditLineActive()) state.SkipWithError("the entry did not end");
}
BENCHMARK(BM_KeyToEntryShown)->Unit(benchmark::kMicrosecond);

// Enter on an entry of four digits: stored in the filled sheet and the
// cell repainted with its value.
void BM_EnterToRepaintedCell(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        for (const char* p = "4321"; *p; ++p) Type(static_cast<uint16_t>(*p), static_cast<uint8_t>(*p));
        state.ResumeTiming();
        Type(VK_RETURN);
    }
    long double v = 0;
    if (!CellNumberAt(AddrMake(1, 1, 0), &v) || v != 4321) state.SkipWithError("the entry was not stored");
}
BENCHMARK(BM_EnterToRepaintedCell)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return testsupport::BenchProgramMain(argc, argv, StartFilled); }
