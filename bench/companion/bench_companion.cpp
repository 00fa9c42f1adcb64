// The cell attributes of a worksheet of 8 sheets x 8,192 rows, each row four
// runs of styles whose bounds move from row to row (64 layouts, so rows
// next to each other never share their record): the time to write them as
// a companion's rows and the time to read them back into a worksheet
// without styles, each on its own, and once more into cells that kept them.
// Goals: writing under 50 ms, reading under 100 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "calc/engine/numeric.h"
#include "calc/engine/valstack.h"
#include "core/app/hooks.h"
#include "core/files/openfiles.h"
#include "core/memory/pool.h"
#include "core/undo/undo.h"
#include "display/layer/layerlink.h"
#include "display/paint/cellattrs.h"
#include "files/companion/records.h"
#include "model/attrs/attrs.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/stylepool.h"
#include "model/cells/store.h"
#include "platform/dos/dos.h"
#include "print/fmtfile.h"
#include "testsupport/temp_home.h"

namespace {

constexpr int kSheets = 8;
constexpr int kRows = 8192;
// Start maps drive number 3, which is D when A is 0, to the "d" folder of the temporary home. The
// benchmark therefore finds the same file there by its host path when it asks for the size.
constexpr const char* kCompanion = "D:\\BIG.FC3";
constexpr uint32_t kCodes[4] = {4u << 16, 1u << 16 | 1u << 24, 2u << 16 | 3u << 28, 6u << 16 | 1u << 21};

// The steady clock never goes backwards, so a change of the system time cannot spoil a
// measurement.
double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Brings up only the parts that the attribute code works on, without the whole program, and stops
// at the first one that fails. The folder's path goes back to the caller, who removes the folder
// at the end.
bool Start(std::string* folder) {
    *folder = testsupport::TempHomeMake("bench-companion");
    if (folder->empty() || MemInit() != kErrOk) return false;
    EventHooksReset();
    UndoSetHooks(UndoHooks{});
    if (UndoInit() != kErrOk || NumEngineSelect(kNumEngineProcessor) != 0 || ValStackInit() != kErrOk) return false;
    FileListReset();
    if (FileSheetsInsert(0, kSheets - 1) != kErrOk) return false;
    CellStoreReset();
    StylePoolsReset();
    if (AttrInit(false) != kErrOk) return false;
    FmtSheetSelect(0);
    if (FmtSheetLayersCreate(0, kSheets, FmtLayerOfFile(0)) != kErrOk) return false;
    std::filesystem::path drive = std::filesystem::path(*folder) / "d";
    std::filesystem::create_directories(drive);
    return DosMapDrive(3, drive.c_str()) == 0;
}

// Adds the four styles to sheet 0's pool once and then uses their indexes in the rows of all eight
// sheets.
bool StyleRows() {
    uint16_t index[4];
    for (int i = 0; i < 4; ++i) {
        uint8_t style[kStyleRecordSize];
        FmtAttrsForCell(style, nullptr, kCodes[i]);
        if (StylePoolAdd(SheetStylePool(0), style, &index[i]) != kErrOk) return false;
    }
    for (int sheet = 0; sheet < kSheets; ++sheet) {
        for (int row = 0; row < kRows; ++row) {
            AttrWord words[kColumns];
            RowHeader header;
            // The words and the header are read first and the same header is handed back to
            // RowAttrWordsSet, so that only the style part of each word changes.
            RowAttrExpand(sheet, row, words, &header);
            int shift = row % 64;
            // Row 0 changes style at columns 10, 100 and 180, row 63 at 73, 163 and 243, and row
            // 64 is like row 0 again. The bounds must rise from left to right, because run only
            // moves forward. The last one is kColumns, which no c reaches, so run stops at 3.
            int bounds[4] = {10 + shift, 100 + shift, 180 + shift, kColumns};
            int run = 0;
            for (int c = 0; c < kColumns; ++c) {
                while (c >= bounds[run]) ++run;
                words[c] = AttrWithStyle(words[c], index[run]);
            }
            if (RowAttrWordsSet(sheet, row, words, header) != kErrOk) return false;
        }
    }
    return true;
}

// Fills the one shared io record that the companion routines work from, for file 0 and sheets 0 to
// 7, both ends included. FmtRecordsBegin comes last, after the new record is in place. Writing and
// reading each call this first, since they differ in the writing flag.
void IoFor(bool writing) {
    FmtCompanionIo io;
    io.file = 0;
    io.kind = kFmtKindCurrent;
    io.version = 0x8007;
    io.writing = writing;
    io.first = 0;
    io.last = kSheets - 1;
    FmtIo() = io;
    FmtRecordsBegin();
}

bool WriteCompanion() {
    IoFor(true);
    FmtFileUse(FmtFileSink::kFile);
    if (FmtFileOpen(kCompanion, kFmtOpenCreate) != 0) return false;
    // The values listed are fewer than 30, and the language sets the rest to zero. ReadCompanion
    // skips exactly 30 bytes, so the two sizes must stay equal.
    static const uint8_t kHeader[30] = {0, 0, 26, 0, 0x07, 0x80, 1, 0, 0, 0, 0, 0, 255, kSheets - 1, 0xFF, 0x1F, 0, 0, 0, 0, 1};
    FmtFileWrite(kHeader, sizeof kHeader);
    FmtWriteSheetAttrs(0, 195);
    // An end record, type 1 with length 0, closes the file. The reading loop stops when it meets
    // this type.
    FmtFileWriteWord(1);
    FmtFileWriteWord(0);
    // The single writes are not tested one by one, so the answer rests on the close alone.
    return FmtFileClose() == 0;
}

// Walks the records, each of them a type word, a length word and then a body of that length. A
// handler that answers other than 0 ends the loop and makes the whole read fail.
bool ReadCompanion() {
    IoFor(false);
    FmtFileUse(FmtFileSink::kFile);
    if (FmtFileOpen(kCompanion, kFmtOpenRead) != 0) return false;
    FmtFileSkip(30);
    int answer = 0;
    while (answer == 0) {
        int type = FmtFileReadWord();
        int length = FmtFileReadWord();
        if (type == 1 || type < 0 || length < 0) break;
        if (type == 195) answer = FmtReadSheetStart(length, type);
        else if (type == 196) answer = FmtReadRowHint(length, type);
        else if (type == 197) answer = FmtReadAttrRow(length, type);
        else FmtFileSkip(length);
    }
    FmtFileClose();
    return answer == 0;
}

// Each iteration writes the file, empties the attributes, reads the file back, and reads it a
// second time over the result. Google Benchmark's own time covers the three timed steps together,
// so separate sums are kept to tell them apart.
void BM_CompanionCells(benchmark::State& state) {
    std::string folder;
    if (!Start(&folder) || !StyleRows()) {
        state.SkipWithError("the worksheet could not be made");
        return;
    }
    double write = 0;
    double read = 0;
    double reread = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        if (!WriteCompanion()) {
            state.SkipWithError("write failed");
            break;
        }
        write += Seconds(t0);

        state.PauseTiming();
        // Drops the attributes, so that the first read has to build every run anew. This happens
        // between t0's reading and the start of t1, and thus counts in neither sum.
        AttrTerm();
        AttrInit(false);
        state.ResumeTiming();

        auto t1 = std::chrono::steady_clock::now();
        if (!ReadCompanion()) {
            state.SkipWithError("read failed");
            break;
        }
        read += Seconds(t1);

        // Reopening a worksheet whose cells kept their styles: every run
        // is found to be there already.
        auto t2 = std::chrono::steady_clock::now();
        if (!ReadCompanion()) {
            state.SkipWithError("read failed");
            break;
        }
        reread += Seconds(t2);
    }
    double runs = static_cast<double>(state.iterations());
    // The sums are in seconds over all iterations, so this gives the mean in milliseconds. A write
    // total of 0.2 seconds over 5 iterations becomes 40.
    state.counters["write_ms"] = 1000.0 * write / runs;
    state.counters["read_ms"] = 1000.0 * read / runs;
    state.counters["reread_ms"] = 1000.0 * reread / runs;
    std::error_code ec;
    // With an error code passed in, a file that cannot be measured does not throw. The size must
    // be taken before the folder is removed.
    state.counters["file_KB"] = static_cast<double>(std::filesystem::file_size(std::filesystem::path(folder) / "d" / "BIG.FC3", ec)) / 1024.0;
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_CompanionCells)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
