// Drawing through the device vector on a 1280 x 1024 memory DC against the
// same drawing done with plain cairo on an image surface of that size:
// 10,000 separate 20-pixel segments, and 1,000 fills of a 499-point path.
// And 1,000,000 points through the general (kind 4) transform.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <vector>

#include "display/device/device.h"
#include "display/paint/paintctx.h"
#include "platform/gdi/gdi.h"

namespace {

constexpr int kW = 1280, kH = 1024;

struct Segment {
    int x1, y1, x2, y2;
};

// Both segment benchmarks draw this same list, which has no random part, so their times can be
// compared.
std::vector<Segment> Segments() {
    std::vector<Segment> s;
    for (int i = 0; i < 10000; ++i) {
        // Starts lie in 20 to 1259 across and 20 to 1003 down. A segment of 20 pixels in any
        // direction thus stays within 0 to 1279 and 0 to 1023, and nothing is clipped. For i = 1
        // the start is (57, 73) and the end (73, 84).
        int x = (i * 37) % (kW - 40) + 20, y = (i * 53) % (kH - 40) + 20;
        double a = i * 0.61;
        s.push_back(Segment{x, y, x + static_cast<int>(std::lround(20 * std::cos(a))),
                            y + static_cast<int>(std::lround(20 * std::sin(a)))});
    }
    return s;
}

// A star-like polygon of 499 points around the middle of the page.
std::vector<POINT> Polygon499() {
    std::vector<POINT> p;
    for (int i = 0; i < 499; ++i) {
        double a = i * 2 * M_PI / 499;
        // Even points lie 450 from the middle and odd ones 300. As 499 is odd, the last point and
        // the first are both outer ones. The largest reach, 512 + 450 = 962, stays inside the page
        // height of 1024.
        double r = (i & 1) ? 300 : 450;
        p.push_back(POINT{static_cast<LONG>(kW / 2 + r * std::cos(a)), static_cast<LONG>(kH / 2 + r * std::sin(a))});
    }
    return p;
}

// Sets up the memory DC and the device state that the device benchmarks share. There is no
// destructor, so the handles last until the process ends.
struct Device {
    HDC screen = 0, dc = 0;
    HBITMAP bmp = 0;
    Device() {
        screen = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
        dc = CreateCompatibleDC(0);
        // The bitmap is made to match the screen and not dc, because in GDI a new memory DC holds
        // a monochrome bitmap of one pixel, and a bitmap made to match that would be monochrome
        // too.
        bmp = CreateCompatibleBitmap(screen, kW, kH);
        SelectObject(dc, bmp);
        PaintContextBind(dc, 0);
        Paint().pageWidth = kW;
        Paint().pageHeight = kH;
        DeviceStartup();
        // Black lines and solid red fills are the same colours that the cairo versions set.
        GfxDevice().lineColour(kPaletteBlack);
        GfxDevice().fillBackground(kPaletteRed);
        GfxDevice().fillColour(kPaletteRed);
        GfxDevice().fillPattern(kPatternSolid);
    }
};
// The device is built on the first call and kept. The benchmarks call this before their loops, so
// the setup is not timed.
Device& Dc() {
    static Device d;
    return d;
}

void BM_DeviceSegments(benchmark::State& state) {
    Device& d = Dc();
    std::vector<Segment> segs = Segments();
    for (auto _ : state) {
        for (const Segment& s : segs) {
            GfxDevice().moveTo(DevPt(s.x1, s.y1));
            GfxDevice().lineTo(DevPt(s.x2, s.y2));
        }
    }
    // One pixel is read back after the loop, so the drawing has a result that is used.
    benchmark::DoNotOptimize(GetPixel(d.dc, 1, 1));
}
BENCHMARK(BM_DeviceSegments)->Unit(benchmark::kMillisecond);

void BM_CairoSegments(benchmark::State& state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kW, kH);
    cairo_t* cr = cairo_create(surface);
    // Without antialiasing cairo sets whole pixels only, which keeps the comparison with the
    // device fair.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgb(cr, 0, 0, 0);
    std::vector<Segment> segs = Segments();
    for (auto _ : state) {
        for (const Segment& s : segs) {
            // Whole numbers are the borders between pixels in cairo. Adding a half puts the line
            // of width 1 on the pixel centres.
            cairo_move_to(cr, s.x1 + 0.5, s.y1 + 0.5);
            cairo_line_to(cr, s.x2 + 0.5, s.y2 + 0.5);
            // Each segment gets its own stroke, which also clears the path, to match the 10,000
            // separate lines on the device side.
            cairo_stroke(cr);
        }
        cairo_surface_flush(surface);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoSegments)->Unit(benchmark::kMillisecond);

void BM_DevicePathFills(benchmark::State& state) {
    Device& d = Dc();
    std::vector<POINT> poly = Polygon499();
    for (auto _ : state) {
        for (int n = 0; n < 1000; ++n) {
            // Between pathBegin and pathEnd the points are gathered into one path, a moveTo and
            // 498 lineTo calls for the 499 points. The line back to the first point is not drawn
            // here, whereas the cairo version closes its path by name.
            GfxDevice().pathBegin();
            GfxDevice().moveTo(DevPt(poly[0].x, poly[0].y));
            for (size_t i = 1; i < poly.size(); ++i) GfxDevice().lineTo(DevPt(poly[i].x, poly[i].y));
            GfxDevice().pathEnd(0, 0);
        }
    }
    benchmark::DoNotOptimize(GetPixel(d.dc, kW / 2, kH / 2));
}
BENCHMARK(BM_DevicePathFills)->Unit(benchmark::kMillisecond);

void BM_CairoPathFills(benchmark::State& state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kW, kH);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_source_rgb(cr, 1, 0, 0);
    std::vector<POINT> poly = Polygon499();
    for (auto _ : state) {
        for (int n = 0; n < 1000; ++n) {
            cairo_move_to(cr, poly[0].x + 0.5, poly[0].y + 0.5);
            for (size_t i = 1; i < poly.size(); ++i) cairo_line_to(cr, poly[i].x + 0.5, poly[i].y + 0.5);
            cairo_close_path(cr);
            cairo_fill(cr);
        }
        cairo_surface_flush(surface);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoPathFills)->Unit(benchmark::kMillisecond);

void BM_GeneralTransform(benchmark::State& state) {
    // Called only for its setup, as the transform needs the device but no DC.
    Dc();
    GfxDevice().identity(0);
    // Counted in 65536ths, 56756 is about 0.866 and 32768 is 0.5, the cosine and sine of 30
    // degrees, and the last two entries are 12 and 34. The matrix is not taken away afterwards, so
    // a drawing benchmark registered after this one would run with it in place.
    DevMatrixRecord turn{{56756, -32768, 32768, 56756, 12 << 16, 34 << 16}};
    GfxDevice().matrix(&turn, 4);
    int64_t sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000000; ++i) {
            // The low ten bits give x and the next ten give y, so each of the million points
            // differs. The last, i = 999999, is (575, 976). DevPointMap changes both in place, and
            // the sum keeps the calls from being dropped.
            int x = i & 1023, y = (i >> 10) & 1023;
            DevPointMap(&x, &y);
            sum += x + y;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_GeneralTransform)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
