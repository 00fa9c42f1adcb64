// The print preview on the headless screen: one whole page, and a screen of
// nine, from the first slot-21 call to the command that follows the screen.
// Each page is drawn as the page renderer draws a dense one: 50 rows of 8
// cells, each with its fill, its grid lines and its text, through the
// drawing device in the job's units. The goals: a whole page under 30 ms,
// nine pages under 150 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "display/classic/glue.h"
#include "display/device/device.h"
#include "display/views.h"
#include "model/attrs/layer.h"
#include "print/preview.h"
#include "print/printjob.h"
#include "testsupport/full_start.h"
#include "testsupport/temp_home.h"

namespace {

constexpr int16_t kAvailWidth = 600;
constexpr int16_t kAvailHeight = 572;
constexpr int kRows = 50;
constexpr int kColumns = 8;

void DensePage(int page) {
    GfxDeviceVector& d = GfxDevice();
    const int cw = kAvailWidth / kColumns, rh = kAvailHeight / (kRows + 2);
    d.textHeight(9);
    DevTextAttrs a;
    a.colour = 255;
    char text[32];
    for (int r = 0; r < kRows; ++r) {
        const int y = (r + 1) * rh;
        if (r % 2 == 0) {
            d.fillColour(31);
            d.fillPattern(1);
            d.rectangle(DevPt(0, y), DevPt(kAvailWidth, y + rh), 0);
        }
        d.lineColour(95);
        d.moveTo(DevPt(0, y));
        d.lineTo(DevPt(kAvailWidth, y));
        for (int c = 0; c < kColumns; ++c) {
            std::snprintf(text, sizeof text, "%d.%d", page * 1000 + r, c * 25);
            d.text(DevPt(c * cw + 2, y + rh - 2), &a, text);
        }
    }
    for (int c = 0; c <= kColumns; ++c) {
        d.moveTo(DevPt(c * cw, rh));
        d.lineTo(DevPt(c * cw, (kRows + 1) * rh));
    }
}

bool Open(int mode) {
    PrintJobState& j = PrintJob();
    FmtPageLayoutDefault(&j.page);
    j.firstOutput = 1;
    j.pagesToOutput = 20;
    j.lastRender = 20;
    j.preview = PreviewStateNew();
    if (j.preview == nullptr || PreviewOpen() == 0) return false;
    j.preview->mode = static_cast<int16_t>(mode);
    return true;
}

void Close() {
    PreviewClose();
    PreviewStateFree(PrintJob().preview);
    PrintJob().preview = nullptr;
}

// One screen: a pass per page as the job runs them, until slot 22 waits;
// the redraw it then reads ends the screen.
int Screen() {
    const int16_t metrics[2] = {kAvailWidth, kAvailHeight};
    int drawn = 0;
    for (;;) {
        GfxDevice().pageBegin(metrics);
        DensePage(PreviewPageShown());
        ++drawn;
        if (GfxDevice().pageNext() != kPreviewNextOnScreen) break;
    }
    GfxDevice().pageEnd();
    return drawn;
}

void RunScreens(benchmark::State& state, int mode, int pages) {
    if (!Open(mode)) {
        state.SkipWithError("the preview did not open");
        return;
    }
    for (auto _ : state) {
        // The command the screen is left with: drawn anew.
        KeyQueuePush(kPreviewRedraw);
        if (Screen() != pages) {
            state.SkipWithError("the screen did not hold its pages");
            break;
        }
    }
    Close();
}

void BM_PreviewWholePage(benchmark::State& state) { RunScreens(state, kPreviewWhole, 1); }
BENCHMARK(BM_PreviewWholePage)->Unit(benchmark::kMillisecond);

void BM_PreviewNinePages(benchmark::State& state) { RunScreens(state, kPreviewNine, 9); }
BENCHMARK(BM_PreviewNinePages)->Unit(benchmark::kMillisecond);

void BM_PreviewZoomedPage(benchmark::State& state) { RunScreens(state, kPreviewZoomMost, 1); }
BENCHMARK(BM_PreviewZoomedPage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    std::string dir = testsupport::TempHomeMake("calcora-bench");
    if (dir.empty()) return 2;
    setenv("CALCORA_SCREEN", "headless", 1);
    benchmark::Initialize(&argc, argv);
    int rc = 1;
    if (testsupport::BenchFullStart()) {
        testsupport::SettleMainLoop();
        benchmark::RunSpecifiedBenchmarks();
        rc = 0;
    }
    ViewWindowsReset();
    testsupport::FullStartEnd();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return rc;
}
