// Painting speed of a sheet pane: a full repaint of a 1280 x 1024 pane of
// numbers at 100 % zoom, and a scroll by one row (the pixels move, one new
// row is painted).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "calc/engine/fndispatch.h"
#include "calc/engine/numeric.h"
#include "calc/engine/valstack.h"
#include "core/files/openfiles.h"
#include "core/app/hooks.h"
#include "core/memory/pool.h"
#include "core/undo/undo.h"
#include "display/paint/geometry.h"
#include "display/paint/panepaint.h"
#include "model/attrs/attrs.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/stylepool.h"
#include "model/cells/entry.h"
#include "model/cells/modelhooks.h"
#include "model/cells/store.h"
#include "platform/gdi/gdi.h"
#include "platform/screen/screen.h"

namespace {

constexpr int kW = 1280, kH = 1024;

// The constructor brings up the model, stores the numbers, then opens the screen whose surface the
// device context draws on, so its steps must keep that order.
struct Sheet {
    HDC dc = 0;
    uint8_t widths[256];
    PaneGeometry g;
    Sheet() {
        MemInit();
        EventHooksReset();
        UndoSetHooks(UndoHooks{});
        UndoInit();
        NumEngineSelect(kNumEngineProcessor);
        ValStackInit();
        FnDispatchInit();
        g_calcModel = ModelCalcServices();
        FileListReset();
        FileSheetsInsert(0, 1);
        CellStoreReset();
        StylePoolsReset();
        AttrInit(false);
        FmtSheetSelect(0);
        // Row 0 starts at 1000.25 and the last cell, row 199 and column 29, holds 200 * 1000.25 +
        // 29 = 200079.
        for (int r = 0; r < 200; ++r)
            for (int c = 0; c < 30; ++c) CellStoreNumberValue(AddrMake(c, r, 0), (r + 1) * 1000.25L + c);
        ScreenOpen(kW, kH);
        dc = GdiCreateSurfaceDC(ScreenSurface(), POINT{0, 0}, RECT{0, 0, kW, kH});
        std::memset(widths, 9, sizeof widths);
        g.pane = RECT{0, 0, kW, kH};
        // This points into the same object, so a copied Sheet would still read the widths of the
        // one it came from.
        g.widths = widths;
        g.pointerColumn = 0;
        g.pointerRow = 0;
    }
};

// Built on the first call and shared by both benchmarks, so the setup runs once and a scrolled top
// row stays in it.
Sheet& TheSheet() {
    static Sheet s;
    return s;
}

void BM_FullRepaint(benchmark::State& state) {
    Sheet& s = TheSheet();
    for (auto _ : state) PanePaint(s.dc, s.g, RECT{0, 0, kW, kH});
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

void BM_ScrollOneRow(benchmark::State& state) {
    Sheet& s = TheSheet();
    // Gives the first scroll painted pixels to move.
    PanePaint(s.dc, s.g, RECT{0, 0, kW, kH});
    int top = 0;
    for (auto _ : state) {
        PaneGeometry after = s.g;
        // The top row stays within 0..99, so at least 101 filled rows lie from it downwards.
        after.topRow = top = (top + 1) % 100;
        PaneScrollPaint(s.dc, s.g, after, nullptr);
        // The next pass must start from the geometry that the pixels now show.
        s.g = after;
    }
}
BENCHMARK(BM_ScrollOneRow)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
