// Sheet switching speed of the running program on the headless screen: a
// file of 256 sheets, each with a few numbers, the pointer on the last
// sheet; one Ctrl+PgDn is timed from the key posted until the main loop is
// idle again with the pane and the tabs repainted for the sheet before.
// Goal: under 8 ms a switch.
#include <benchmark/benchmark.h>

#include "core/files/openfiles.h"
#include "display/views.h"
#include "model/cells/entry.h"
#include "platform/screen/testapi.h"
#include "platform/user/user.h"
#include "testsupport/bench_main.h"
#include "testsupport/full_start.h"
#include "testsupport/temp_home.h"

namespace {

void Settle() { testsupport::SettleMainLoop(); }

void CtrlKey(uint16_t vk) {
    HeadlessPostKey(VK_CONTROL, true);
    HeadlessPressKey(vk);
    HeadlessPostKey(VK_CONTROL, false);
    Settle();
}

bool StartWithSheets() {
    if (!testsupport::BenchFullStart()) return false;
    if (FileSheetsInsert(0, 255) != kErrOk) return false;
    for (int s = 0; s < 256; ++s)
        for (int r = 0; r < 20; ++r)
            if (CellStoreNumberValue(AddrMake(0, static_cast<uint32_t>(r), static_cast<uint32_t>(s)), s * 100 + r) != 0)
                return false;
    if (GotoCell(AddrMake(0, 0, 255)) != 0) return false;
    Settle();
    return true;
}

// One Ctrl+PgDn; at the first sheet the pointer goes back (untimed) to the
// last one.
void BM_CtrlPgDnShown(benchmark::State& state) {
    for (auto _ : state) {
        if (PaneCurrentSheet() == 0) {
            state.PauseTiming();
            GotoCell(AddrMake(0, 0, 255));
            Settle();
            state.ResumeTiming();
        }
        CtrlKey(VK_NEXT);
    }
    if (PaneCurrentSheet() > 255) state.SkipWithError("no sheet shown");
}
BENCHMARK(BM_CtrlPgDnShown)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return testsupport::BenchProgramMain(argc, argv, StartWithSheets); }
