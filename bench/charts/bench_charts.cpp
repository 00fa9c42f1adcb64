// Redrawing a 1024 x 768 chart window from the display list of a line
// chart of one 10,000-value series with markers: the series' line as one
// segment record per value, its markers as one marker record per value, a
// plot frame and a title. Also reports the list's size in bytes.
#include <benchmark/benchmark.h>

#include <cmath>

#include "charts/builder/elements.h"
#include "charts/render/dlist.h"
#include "charts/render/geometry.h"
#include "charts/render/play.h"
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

}  // namespace

BENCHMARK_MAIN();
