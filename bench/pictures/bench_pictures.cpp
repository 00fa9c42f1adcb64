// A range copied as a picture: 4,000 rows of 8 numbered columns recorded
// into the graphics journal through the print job, then played into a
// packed bitmap, as a paste of the copy in another program asks for it.
// The goal: record and play under 250 ms. Recording and playing alone are
// timed beside it. A CGM of 20,000 long polylines played onto a screen
// bitmap through the drawing device has its own goal: under 50 ms.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/addr.h"
#include "display/device/device.h"
#include "display/paint/paintctx.h"
#include "platform/gdi/gdi.h"
#include "print/cgm.h"
#include "model/cells/entry.h"
#include "platform/kernel/memory.h"
#include "platform/user/user.h"
#include "print/pictures.h"
#include "testsupport/bench_main.h"
#include "testsupport/full_start.h"

namespace {

constexpr int kRows = 4000;
constexpr int kColumns = 8;

RangeRecord Range() {
    RangeRecord r;
    r.start = AddrMake(0, 0, 0);
    r.end = AddrMake(kColumns - 1, kRows - 1, 0);
    return r;
}

bool FillSheet() {
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            if (CellStoreNumberValue(AddrMake(c, r, 0), (r + 1) * 100.25L + c) != 0) return false;
        }
    }
    testsupport::SettleMainLoop();
    return true;
}

void BM_RangeRecordedAndPlayedIntoAPackedBitmap(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<uint8_t> data;
        if (PictureChunkWrite(0x2800, Range(), &data, 0, 0, 0) != kErrOk) {
            state.SkipWithError("the range was not recorded");
            break;
        }
        PictureRenderBlock render;
        if (PicturePlayBitmap(data.data(), static_cast<uint32_t>(data.size()), &render, CF_DIB) != kErrOk) {
            state.SkipWithError("the picture was not played");
            break;
        }
        GlobalFree(render.dib);
    }
}
BENCHMARK(BM_RangeRecordedAndPlayedIntoAPackedBitmap)->Unit(benchmark::kMillisecond);

void BM_RangeRecorded(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<uint8_t> data;
        if (PictureChunkWrite(0x2800, Range(), &data, 0, 0, 0) != kErrOk) {
            state.SkipWithError("the range was not recorded");
            break;
        }
        benchmark::DoNotOptimize(data.data());
    }
}
BENCHMARK(BM_RangeRecorded)->Unit(benchmark::kMillisecond);

void BM_PicturePlayedIntoAPackedBitmap(benchmark::State& state) {
    std::vector<uint8_t> data;
    if (PictureChunkWrite(0x2800, Range(), &data, 0, 0, 0) != kErrOk) {
        state.SkipWithError("the range was not recorded");
        return;
    }
    for (auto _ : state) {
        PictureRenderBlock render;
        if (PicturePlayBitmap(data.data(), static_cast<uint32_t>(data.size()), &render, CF_DIB) != kErrOk) {
            state.SkipWithError("the picture was not played");
            break;
        }
        GlobalFree(render.dib);
    }
}
BENCHMARK(BM_PicturePlayedIntoAPackedBitmap)->Unit(benchmark::kMillisecond);

// A metafile in the binary encoding: header words are big-endian (class,
// id, length), parameters padded to an even length; the default
// precisions (16-bit integer VDC) hold the points.
struct CgmBytes {
    std::string out;
    void Word(int v) {
        out += static_cast<char>((v >> 8) & 0xFF);
        out += static_cast<char>(v & 0xFF);
    }
    void Element(int cls, int id, const std::string& params) {
        Word((cls << 12) | (id << 5) | static_cast<int>(params.size()));
        out += params;
        if (params.size() & 1) out += '\0';
    }
    static std::string Words(std::initializer_list<int> words) {
        CgmBytes b;
        for (int w : words) b.Word(w);
        return b.out;
    }
};

constexpr int kLines = 20000;
constexpr int kScreenW = 1024, kScreenH = 768;

std::string LinesFile() {
    CgmBytes c;
    c.Element(0, 1, std::string("\x01" "B", 2));        // BEGIN METAFILE
    c.Element(0, 3, std::string("\x01" "P", 2));        // BEGIN PICTURE
    c.Element(2, 6, CgmBytes::Words({0, 0, 1000, 1000}));   // VDC EXTENT
    c.Element(0, 4, "");                               // BEGIN PICTURE BODY
    // Long lines across the whole picture, each its own POLYLINE.
    for (int i = 0; i < kLines; ++i) {
        const int y = (i * 7) % 1001;
        c.Element(4, 1, CgmBytes::Words({0, y, 1000, 1000 - y}));
    }
    c.Element(0, 5, "");   // END PICTURE
    c.Element(0, 2, "");   // END METAFILE
    const char* home = std::getenv("CALCORA_HOME");
    const std::string host = std::string(home != nullptr ? home : "/tmp") + "/LINES.CGM";
    std::ofstream(host, std::ios::binary).write(c.out.data(), static_cast<std::streamsize>(c.out.size()));
    // The file by its DOS name on the drive that is the Linux root.
    std::string dos = "Z:" + host;
    for (char& ch : dos)
        if (ch == '/') ch = '\\';
    return dos;
}

void BM_CgmOfLongLinesPlayedOntoTheScreen(benchmark::State& state) {
    const std::string file = LinesFile();
    HDC screen = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    HDC dc = CreateCompatibleDC(0);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, kScreenW, kScreenH);
    HGDIOBJ old = SelectObject(dc, bitmap);
    if (PaintContextBind(dc, 0) != kErrOk || DevicePathBufferAlloc() != kErrOk) {
        state.SkipWithError("no paint context");
    } else {
        Paint().pageWidth = kScreenW;
        Paint().pageHeight = kScreenH;
        GfxDeviceScreen();
        GfxDeviceAux();
        for (auto _ : state) {
            GfxDevice().reset();
            if (CgmPlay(file.c_str(), kScreenW, kScreenH) != 0 || CgmLastEnd() != 0) {
                state.SkipWithError("the metafile was not played");
                break;
            }
        }
        state.counters["lines_per_second"] =
            benchmark::Counter(static_cast<double>(kLines) * static_cast<double>(state.iterations()),
                               benchmark::Counter::kIsRate);
    }
    PaintContextRelease();
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    DeleteDC(screen);
}
BENCHMARK(BM_CgmOfLongLinesPlayedOntoTheScreen)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return testsupport::BenchProgramMain(argc, argv, [] {
        if (!testsupport::BenchFullStart() || !FillSheet()) return false;
        testsupport::SettleMainLoop();
        return true;
    });
}
