// Printing speed of the running program on the headless screen: 10,000
// rows of 8 numbered columns with grid lines, 8,192 rows on the first
// sheet and 1,808 on the second, each sheet's rows a print range, printed
// to the PDF printer through the print job. The figure is pages per
// second: the pages the job ended over the time of the whole job (the
// document started, drawn, ended and written). The second figure is the
// same table with drawn objects on its pages: a filled rectangle and an
// ellipse every 40 rows of each sheet.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "charts/drawlayer/core/anchor.h"
#include "charts/drawlayer/core/kinds.h"
#include "core/app/mainloop.h"
#include "display/objects/objects.h"
#include "display/paint/paintctx.h"
#include "display/views.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/layer.h"
#include "model/cells/entry.h"
#include "model/structure/structure.h"
#include "platform/screen/testapi.h"
#include "print/breaks.h"
#include "print/printjob.h"
#include "testsupport/bench_main.h"
#include "testsupport/full_start.h"
#include "testsupport/temp_home.h"

namespace {

constexpr int kColumns = 8;
constexpr int kFirstSheetRows = 8192;
constexpr int kSecondSheetRows = 1808;

int g_pages = 0;
PrintJobDevice g_real{};

bool Fill(int sheet, int rows) {
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < kColumns; ++c)
            if (CellStoreNumberValue(AddrMake(c, r, sheet), (r + 1) * 100.25L + c) != 0) return false;
    return true;
}

RangeRecord* Rows(int sheet, int rows) {
    auto* r = new RangeRecord;
    r->start = AddrMake(0, 0, sheet);
    r->end = AddrMake(kColumns - 1, rows - 1, sheet);
    return r;
}

bool StartFilled() {
    if (!testsupport::BenchFullStart()) return false;
    if (SheetsInsert(0, 1, true) != 0) return false;
    if (!Fill(0, kFirstSheetRows) || !Fill(1, kSecondSheetRows)) return false;
    FmtSheetSelect(0);
    FmtLayerRecord* layer = FmtLayerCurrent();
    if (layer == nullptr) return false;
    layer->printRanges[0] = Rows(0, kFirstSheetRows);
    layer->printRanges[1] = Rows(1, kSecondSheetRows);
    layer->page.bytes[FmtPage::kFlags] |= FmtPage::kFlagGrid;
    PrintRepaginateAll();
    if (layer->pagesDown == 0) {
        layer->pagesDown = 1;
        layer->pagesAcross = 1;
    }
    // The printer's own routines, counting the pages they end.
    g_real = PrintJobDeviceGet();
    PrintJobDevice counting = g_real;
    counting.newFrame = [] {
        ++g_pages;
        return g_real.newFrame();
    };
    PrintJobDeviceSet(counting);
    testsupport::SettleMainLoop();
    return true;
}

void BM_TableToPdf(benchmark::State& state) {
    const std::filesystem::path spool = std::filesystem::path(std::getenv("CALCORA_HOME")) / "SPOOL";
    int64_t pages = 0;
    for (auto _ : state) {
        g_pages = 0;
        if (PrintJobRun(kPrintToPrinter, 0x7F, 1, 0, 0) != kPrintJobPrinted) {
            state.SkipWithError("the job did not print");
            break;
        }
        pages += g_pages;
        state.PauseTiming();
        std::error_code ec;
        std::filesystem::remove_all(spool, ec);
        state.ResumeTiming();
    }
    state.counters["pages"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kAvgIterations);
    state.counters["pages_per_second"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TableToPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

// A shape over the cells of a sheet, object space 0..100 each way.
bool ShapeOver(int sheet, uint8_t subtype, int column, int row, int colour) {
    DrawObject* o = DrawShapeCreateBox(subtype, 0, 0, 100, 100);
    if (o == nullptr) return false;
    FmtSheetSelect(sheet);
    DrawObjectLink(o, subtype, 0);
    if (DrawObjectInsert(o, 0) != kErrOk) return false;
    RangeRect cells;
    cells.startColumn = static_cast<uint8_t>(column);
    cells.endColumn = static_cast<uint8_t>(column + 1);
    cells.startRow = static_cast<uint16_t>(row);
    cells.endRow = static_cast<uint16_t>(row + 2);
    cells.startSheet = cells.endSheet = static_cast<uint8_t>(sheet);
    DrawObjAnchorToRange(cells, o, 0);
    DrawObjPosition p = DrawObjPositionGet(o);
    p.width = p.height = 100;
    DrawObjPositionPut(o, p);
    o->fillPattern = kPatternSolid;
    o->fillColour = static_cast<uint8_t>(colour);
    return true;
}

bool ObjectsOnThePages() {
    static bool made = false;
    if (made) return true;
    const int rows[2] = {kFirstSheetRows, kSecondSheetRows};
    for (int sheet = 0; sheet < 2; ++sheet) {
        if (SheetObjectList(sheet) == nullptr && SheetObjectHeaderNew(sheet) == nullptr) return false;
        for (int r = 0; r + 3 < rows[sheet]; r += 40) {
            if (!ShapeOver(sheet, DrawSubtype::kRectangle, 1, r, kPaletteRed)) return false;
            if (!ShapeOver(sheet, DrawSubtype::kEllipse, 5, r + 10, 4)) return false;
        }
    }
    FmtSheetSelect(0);
    testsupport::SettleMainLoop();
    made = true;
    return true;
}

void BM_TableWithObjectsToPdf(benchmark::State& state) {
    if (!ObjectsOnThePages()) {
        state.SkipWithError("the objects were not made");
        return;
    }
    BM_TableToPdf(state);
}
BENCHMARK(BM_TableWithObjectsToPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return testsupport::BenchProgramMain(argc, argv, StartFilled); }
