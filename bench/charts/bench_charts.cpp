// Redrawing a 1024 x 768 chart window from the display list of a line
// chart of one 10,000-value series with markers: the series' line as one
// segment record per value, its markers as one marker record per value, a
// plot frame and a title. Also reports the list's size in bytes.
//
// Rebuilding that chart from its cells: one cell of the series changes and
// the build loop makes the whole list again (reported with its size).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

#include "base/addr.h"
#include "calc/engine/fndispatch.h"
#include "calc/engine/numeric.h"
#include "calc/engine/valstack.h"
#include "charts/builder/build.h"
#include "charts/builder/elements.h"
#include "charts/builder/series.h"
#include "charts/model/record.h"
#include "core/files/openfiles.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "model/cells/modelhooks.h"
#include "model/cells/refnode.h"
#include "model/recalc/recalc.h"
#include "charts/render/dlist.h"
#include "charts/render/geometry.h"
#include "charts/render/play.h"
#include "core/memory/farmem.h"
#include "core/memory/pool.h"
#include "display/device/device.h"
#include "display/paint/paintctx.h"
#include "platform/gdi/gdi.h"

namespace {

constexpr int kW = 1024, kH = 768;
constexpr int kValues = 10000;

struct Window {
    HDC screen = 0, dc = 0;
    HBITMAP bmp = 0;
    uint8_t* head = nullptr;
    ChartPicture picture;
    uint32_t listBytes = 0;

    Window() {
        MemInit();
        screen = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
        dc = CreateCompatibleDC(0);
        bmp = CreateCompatibleBitmap(screen, kW, kH);
        SelectObject(dc, bmp);
        PaintContextBind(dc, 0);
        Paint().pageWidth = kW;
        Paint().pageHeight = kH;
        DeviceStartup();
        GfxDeviceAux();
        ChartDeviceRoutinesInstall();
        GfxDevice().scale(DevPt(kW, kH), 4096, 4096);
        Build();
    }

    void Build() {
        ChartElementsReset();
        head = ChartDlBlockAlloc(kDlHeadBytes, kDlKindHead);
        ChartElements().head = head;
        ChartEstimateInput one;
        ChartElementBegin(3, 6, one);
        ChartDlStyle frame;
        frame.fillBack = kPaletteWhite;
        frame.fillFore = kPaletteWhite;
        ChartDlPutStyle(kDlFlagsVisible, frame);
        ChartDlPutBox(kDlRect5, 4000, 4000, 61535, 61535, kDlFlagsVisible);
        ChartElementBegin(244, 6, one);
        ChartDlTextAttrs attrs{0, 0x15, 0};
        ChartDlPutText(&attrs, kDlFlagsVisible, 32768, 63000, "Sales by day", 12);
        ChartEstimateInput series;
        series.count = kValues;
        series.oneStyle = true;
        ChartElementBegin(93, 0, series);
        ChartDlPutByte(kDlLineColour, kDlFlagsVisible, kPaletteBlack);
        auto at = [](int i, uint16_t* x, uint16_t* y) {
            *x = static_cast<uint16_t>(4000 + static_cast<int64_t>(i) * 57535 / kValues);
            *y = static_cast<uint16_t>(32768 + 20000 * std::sin(i * 0.01) + 3000 * std::sin(i * 0.37));
        };
        for (int i = 1; i < kValues; ++i) {
            uint16_t x0, y0, x1, y1;
            at(i - 1, &x0, &y0);
            at(i, &x1, &y1);
            ChartDlPutBox(kDlLine, x0, y0, x1, y1, kDlFlagsVisible);
        }
        ChartElementBegin(138, 2, series);
        ChartDlPutByte(kDlLineColour, kDlFlagsVisible, kPaletteRed);
        ChartDlPutImmediate(kDlSymbol, kDlFlagsVisible, 10);
        for (int i = 0; i < kValues; ++i) {
            uint16_t x, y;
            at(i, &x, &y);
            ChartDlPutWordPair(kDlMarkAt, x, y, kDlFlagsVisible);
        }
        picture.list = ChartDlFarOf(head);
        // Markers of 3 x 3 pixels: a half-size of one pixel each way.
        picture.markerRefX = static_cast<uint16_t>(3 * kW);
        picture.markerRefY = static_cast<uint16_t>(3 * kH);
        listBytes = ChartDlBlockData(head, nullptr) + kDlBlockExtra;
        for (uint16_t code : {uint16_t{3}, uint16_t{93}, uint16_t{138}, uint16_t{244}}) {
            uint8_t* chunk = ChartElementFind(code);
            if (chunk != nullptr) listBytes += ChartDlBlockData(chunk, nullptr) + kDlBlockExtra;
        }
    }
};

Window& Win() {
    static Window w;
    return w;
}

void BM_ChartWindowRedraw(benchmark::State& state) {
    Window& w = Win();
    for (auto _ : state) ChartDlPlay(w.picture, 0);
    benchmark::DoNotOptimize(GetPixel(w.dc, 1, 1));
    state.counters["list_bytes"] = w.listBytes;
}
BENCHMARK(BM_ChartWindowRedraw)->Unit(benchmark::kMillisecond);

void BM_ChartListWalkOnly(benchmark::State& state) {
    // The same list captured: the walk and the shape records, no pixels.
    Window& w = Win();
    for (auto _ : state) {
        ChartDlPlay(w.picture, kPlayCapture);
        ChartShapesFree(w.picture);
    }
}
BENCHMARK(BM_ChartListWalkOnly)->Unit(benchmark::kMillisecond);

// The list's bytes: the head and every chunk it links.
uint32_t ListBytes(uint8_t* head) {
    if (head == nullptr) return 0;
    uint32_t bytes = ChartDlBlockData(head, nullptr) + kDlBlockExtra;
    for (uint32_t e = 0; e < kDlHeadEntries; ++e) {
        const uint8_t* link = head + e * kDlLinkBytes;
        if (link[0] != kDlLink || !(link[1] & kDlFlagTaken)) continue;
        if (uint8_t* chunk = ChartDlNearOf(MemRd32(link + 2))) bytes += ChartDlBlockData(chunk, nullptr) + kDlBlockExtra;
    }
    return bytes;
}

FarAddr g_seriesNode = 0;
FarAddr SeriesNode(int slot, const uint8_t*) { return slot == ChartSlotOf(0, 0) ? g_seriesNode : 0; }

// 10,000 values in two columns of 5,000 rows (a sheet has 8,192), a line
// chart with markers over them, built for a 1024 x 768 target.
struct Rebuilt {
    uint8_t chart[kChartRecordBytes] = {};
    ChartOutputTarget target;
    ChartBuildRequest request;

    Rebuilt() {
        Win();
        NumEngineChoose(false);
        ValStackInit();
        FnDispatchInit();
        g_calcModel = ModelCalcServices();
        ModelReset();
        AttrInit(false);
        FileSheetsInsert(0, 1);
        char text[32];
        for (int i = 0; i < kValues; ++i) {
            std::snprintf(text, sizeof text, "%d", static_cast<int>(500 + 400 * std::sin(i * 0.01)));
            CellEnterTyped(AddrMake(static_cast<uint32_t>(i / 5000), static_cast<uint32_t>(i % 5000), 0), text);
        }
        RecalcIfNeeded(true);
        g_seriesNode = RefNodeForRange(RangeMake(AddrMake(0, 0, 0), AddrMake(1, 4999, 0)), 0);
        ChartSlotNodeSourceSet(SeriesNode);
        ChartRecordInit(chart);
        chart[kChartOffType] = kChartLine;
        target.kind = 1;
        target.ext1High = kW;
        target.ext2High = kH;
        request.chart = chart;
        request.target = &target;
    }
};

void BM_ChartRebuildAfterCellChange(benchmark::State& state) {
    static Rebuilt r;
    int flip = 0;
    for (auto _ : state) {
        CellEnterTyped(AddrMake(0, 17, 0), (flip ^= 1) ? "123" : "124");
        RecalcIfNeeded(true);
        ChartBuildStart(&r.request);
        ChartBuildTask();
    }
    state.counters["list_bytes"] = ListBytes(ChartDlNearOf(r.request.list));
}
BENCHMARK(BM_ChartRebuildAfterCellChange)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
