// Resizing the running program's desktop on the headless screen, as the
// window manager does when the user drags the Linux window's edge or
// maximises it: from the new size until the main loop is idle again and
// the frame, its menu bar, the sheet window filled with cells across all
// of its visible area and the status bar are laid out and painted anew.
// Every timed resize goes to 1920 x 1080 from 1280 x 720.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/app/mainloop.h"
#include "display/views.h"
#include "model/cells/entry.h"
#include "platform/screen/testapi.h"
#include "platform/user/user.h"
#include "testsupport/bench_main.h"
#include "testsupport/full_start.h"
#include "testsupport/temp_home.h"

namespace {

constexpr int kColumns = 60;  // more than 1920 pixels of columns
constexpr int kRows = 120;    // more than 1080 pixels of rows

void Settle() { testsupport::SettleMainLoop(); }

// A full start with the frame filling the desktop and every cell of the
// sheet's visible area holding a number.
bool StartFilled() {
    if (!testsupport::BenchFullStart()) return false;
    HWND frame = AppFrameWindow();
    if (frame == 0) return false;
    ShowWindow(frame, SW_SHOWMAXIMIZED);
    HWND sheet = ViewActiveSheetWindow();
    if (sheet == 0) return false;
    ShowWindow(sheet, SW_SHOWMAXIMIZED);  // the sheet fills the frame
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            if (CellStoreNumberValue(AddrMake(c, r, 0), (r + 1) * 1000.25L + c) != 0) return false;
    HeadlessResize(1280, 720);
    Settle();
    return true;
}

// The frame and the sheet window reach the desktop's right and bottom
// edges (the status bar is below the sheet).
bool Fills(int width, int height) {
    RECT frame{};
    RECT sheet{};
    GetWindowRect(AppFrameWindow(), &frame);
    GetWindowRect(ViewActiveSheetWindow(), &sheet);
    return frame.right >= width && frame.bottom >= height && sheet.right >= width - 4 && sheet.bottom >= height - 60;
}

void BM_ResizeTo1920x1080(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        HeadlessResize(1280, 720);
        Settle();
        state.ResumeTiming();
        HeadlessResize(1920, 1080);
        Settle();
    }
    if (!Fills(1920, 1080)) state.SkipWithError("the frame did not follow the desktop");
}
BENCHMARK(BM_ResizeTo1920x1080)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    unsetenv("CALCORA_SCREEN_SIZE");
    return testsupport::BenchProgramMain(argc, argv, StartFilled, [] {
        if (const char* shot = std::getenv("CALCORA_BENCH_SHOT")) HeadlessWritePng(shot);
    });
}
