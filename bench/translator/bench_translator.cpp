// A version-5 workbook of two sheets of 16,384 rows, each row 31 numbers
// and 31 formulas like =A1*2+1 (1,015,808 formulas) with their values,
// written here record by record as the "Book" stream's records are, then
// opened in the running program as a user opens it: the time of the open
// and the peak memory of the process. The second benchmark saves the
// opened workbook (4 sheets of 8,192 rows) as a workbook bundle of the
// same format: the time of the save and the peak memory.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/files/filename.h"
#include "core/files/openfiles.h"
#include "files/documents/document.h"
#include "platform/dos/dos.h"
#include "testsupport/bench_main.h"

namespace {

constexpr int kSheets = 2;
constexpr int kRows = 16384;
constexpr int kPairs = 31;
constexpr const char* kBook = "D:\\BIG.XLS";

std::filesystem::path g_drive;

// Low byte first, so 0x0809 goes out as 09 08. Put32 and PutDouble build on this and must likewise
// write their low half first.
void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, static_cast<uint16_t>(v));
    Put16(b, static_cast<uint16_t>(v >> 16));
}
void PutDouble(std::vector<uint8_t>& b, double d) {
    uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    Put32(b, static_cast<uint32_t>(bits));
    Put32(b, static_cast<uint32_t>(bits >> 32));
}
// `length` counts the body only, not these four bytes. A reader steps from record to record by it,
// so a field added to or taken from a body needs the length passed here changed too.
void Header(std::vector<uint8_t>& b, uint16_t number, uint16_t length) {
    Put16(b, number);
    Put16(b, length);
}
void Bof(std::vector<uint8_t>& b, uint16_t kind) {
    Header(b, 0x0809, 8);
    Put16(b, 0x0500);
    Put16(b, kind);
    Put16(b, 0);
    Put16(b, 1993);
}
void Eof(std::vector<uint8_t>& b) { Header(b, 0x000A, 0); }

// Pair p takes two columns, the number in 2p and its formula in 2p + 1, so a row fills columns 0
// to 61. At r = 1500 each number is 500.5 and the value stored with its formula 1002.
std::vector<uint8_t> Sheet() {
    std::vector<uint8_t> b;
    Bof(b, 0x0010);
    Header(b, 0x0200, 10);
    Put16(b, 0);
    Put16(b, kRows);
    Put16(b, 0);
    Put16(b, 2 * kPairs);
    Put16(b, 0);
    for (int r = 0; r < kRows; ++r) {
        for (int p = 0; p < kPairs; ++p) {
            double v = r % 1000 + 0.5;
            Header(b, 0x0203, 14);
            Put16(b, static_cast<uint16_t>(r));
            Put16(b, static_cast<uint16_t>(2 * p));
            Put16(b, 15);
            PutDouble(b, v);
            // =A1*2+1 on the number before it: a reference, 2, *, 1, +.
            const uint8_t tokens[] = {0x44, 0, 0, 0, 0, 0x1E, 2, 0, 0x05, 0x1E, 1, 0, 0x03};
            // The fixed 22 bytes are row, column and format index (6), value (8), flags (2), a
            // reserved field (4) and the token length (2); with 13 token bytes the body is 35.
            Header(b, 0x0006, static_cast<uint16_t>(22 + sizeof tokens));
            Put16(b, static_cast<uint16_t>(r));
            Put16(b, static_cast<uint16_t>(2 * p + 1));
            Put16(b, 15);
            PutDouble(b, v * 2 + 1);
            Put16(b, 0);
            Put32(b, 0);
            Put16(b, sizeof tokens);
            // The token bytes are a template with an empty reference; `at` marks where this copy
            // starts, so that its row and column can be patched in.
            size_t at = b.size();
            b.insert(b.end(), tokens, tokens + sizeof tokens);
            b[at + 1] = static_cast<uint8_t>(r);
            // The top two bits mark row and column as relative, which leaves 14 bits for the row:
            // 16383 is the highest that fits, so kRows cannot grow. Row 300 (0x012C) gives the
            // bytes 2C and C1.
            b[at + 2] = static_cast<uint8_t>((r >> 8) | 0xC0);
            b[at + 3] = static_cast<uint8_t>(2 * p);
        }
    }
    Eof(b);
    return b;
}

// The globals hold each sheet's offset in the stream, which depends on their own length. They are
// therefore built twice, first with offset 0 to learn the length, then with the true start. The
// offset is a fixed four-byte field, so both builds are equally long: 12 + 2 x 15 + 4 = 46 bytes,
// which is where the first sheet begins.
std::vector<uint8_t> Workbook() {
    std::vector<uint8_t> sheet = Sheet();
    auto globals = [&](uint32_t first) {
        std::vector<uint8_t> g;
        Bof(g, 0x0005);
        for (int s = 0; s < kSheets; ++s) {
            char name[8];
            std::snprintf(name, sizeof name, "Ark%c", 'A' + s);
            Header(g, 0x0085, static_cast<uint16_t>(7 + std::strlen(name)));
            Put32(g, first + static_cast<uint32_t>(s * sheet.size()));
            g.push_back(0);
            g.push_back(0);
            g.push_back(static_cast<uint8_t>(std::strlen(name)));
            g.insert(g.end(), name, name + std::strlen(name));
        }
        Eof(g);
        return g;
    };
    std::vector<uint8_t> book = globals(0);
    book = globals(static_cast<uint32_t>(book.size()));
    for (int s = 0; s < kSheets; ++s) book.insert(book.end(), sheet.begin(), sheet.end());
    return book;
}

// ru_maxrss is in kilobytes on Linux and is a high-water mark for the life of the process: it
// includes building the workbook in Start and does not fall between benchmarks.
double PeakMegabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

bool Start() {
    if (!testsupport::BenchFullStart()) return false;
    testsupport::SettleMainLoop();
    g_drive = std::filesystem::path(std::getenv("CALCORA_HOME")) / "d";
    std::filesystem::create_directories(g_drive);
    // Drive 3 is D: (A: is 0), so kBook and BIG.XLS in g_drive name the same file.
    if (DosMapDrive(3, g_drive.c_str()) != 0) return false;
    if (FileSetDefaultDir("D:\\", 78) != kErrOk) return false;
    std::vector<uint8_t> book = Workbook();
    // The stream is a temporary that ends with this statement, so the file is flushed and closed
    // before a benchmark opens it.
    std::ofstream(g_drive / "BIG.XLS", std::ios::binary)
        .write(reinterpret_cast<const char*>(book.data()), static_cast<std::streamsize>(book.size()));
    return true;
}

void BM_OpenTranslatedWorkbook(benchmark::State& state) {
    double seconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        FileId n = -1;
        ErrCode e = DocOpenFile(kBook, nullptr, &n);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (e) {
            state.SkipWithError("the workbook did not open");
            return;
        }
        state.PauseTiming();
        WorksheetEraseAll();
        std::error_code ec;
        std::filesystem::remove(g_drive / "BIG.LOG", ec);
        state.ResumeTiming();
    }
    state.counters["open_s"] = seconds;
    state.counters["peak_MB"] = PeakMegabytes();
    state.counters["book_MB"] = static_cast<double>(std::filesystem::file_size(g_drive / "BIG.XLS")) / 1e6;
}
BENCHMARK(BM_OpenTranslatedWorkbook)->Iterations(1)->Unit(benchmark::kSecond);

void BM_SaveWorkbookAsBundle(benchmark::State& state) {
    double seconds = 0;
    for (auto _ : state) {
        // Opening is only preparation here and stays out of the time; it supplies the file number
        // the save needs.
        state.PauseTiming();
        FileId n = -1;
        if (DocOpenFile(kBook, nullptr, &n)) {
            state.SkipWithError("the workbook did not open");
            return;
        }
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        ErrCode e = DocSaveFile(n, "D:\\BIG.XLW", {});
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (e) {
            state.SkipWithError("the bundle was not written");
            return;
        }
        state.PauseTiming();
        WorksheetEraseAll();
        state.ResumeTiming();
    }
    state.counters["save_s"] = seconds;
    state.counters["peak_MB"] = PeakMegabytes();
    state.counters["bundle_MB"] = static_cast<double>(std::filesystem::file_size(g_drive / "BIG.XLW")) / 1e6;
}
BENCHMARK(BM_SaveWorkbookAsBundle)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) { return testsupport::BenchProgramMain(argc, argv, Start); }
