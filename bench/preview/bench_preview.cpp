// The print preview on the headless screen: one whole page, and a screen of
// nine, from the first slot-21 call to the command that follows the screen.
// Each page is the page renderer's: 50 rows of 8 numbered cells with grid
// lines, through the drawing device in the job's units. The goals: a whole page under 30 ms,
// nine pages under 150 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "display/classic/glue.h"
#include "display/device/device.h"
#include "display/views.h"
#include "model/cells/entry.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/layer.h"
#include "print/preview.h"
#include "print/printjob.h"
#include "print/render.h"
#include "print/scale.h"
#include "testsupport/bench_main.h"
#include "testsupport/full_start.h"
#include "testsupport/temp_home.h"

namespace {

constexpr int16_t kAvailWidth = 600;
constexpr int16_t kAvailHeight = 572;
constexpr int kRows = 50;
constexpr int kColumns = 8;
constexpr int kPages = 9;   // the sheet holds nine pages of rows

// The sheet's 50 rows of each page: 8 numbered cells a row, every other
// row filled, drawn by the page renderer with grid lines.
bool FillSheet() {
    for (int r = 0; r < kPages * kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            if (CellStoreNumberValue(AddrMake(c, r, 0), (r + 1) * 1000.25L + c * 25) != 0) return false;
        }
    }
    testsupport::SettleMainLoop();
    return true;
}

void RenderedPage(int page) {
    PrintJobState& j = PrintJob();
    j.currentPage = page;
    const int first = ((page - 1) % kPages) * kRows;
    PrintBlockRender(0x7F, 1, 0, first, 0, first + kRows, kColumns);
}

bool Open(int mode) {
    PrintJobState& j = PrintJob();
    FmtPageLayoutDefault(&j.page);
    j.page.bytes[FmtPage::kFlags] |= FmtPage::kFlagGrid;
    j.destination = kPrintToPreview;
    j.zoom = static_cast<int16_t>(ScaleMulDiv(5120, 12, 120));
    j.availWidth = kAvailWidth;
    j.availHeight = kAvailHeight;
    j.firstOutput = 1;
    j.pagesToOutput = 20;
    j.lastRender = 20;
    FmtSheetSelect(0);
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
        RenderedPage(PreviewPageShown());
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
    return testsupport::BenchProgramMain(argc, argv, [] {
        if (!testsupport::BenchFullStart() || !FillSheet()) return false;
        testsupport::SettleMainLoop();
        return true;
    });
}
