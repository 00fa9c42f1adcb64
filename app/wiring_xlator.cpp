// The host services the workbook translator calls while it reads: the file
// it was handed (by its 32-bit handle), named pools of memory, the value
// stack's number forms, text conversion and the character walk, the load's
// sheets and their names, and the record dispatcher of the program's own
// worksheet records, which the translator feeds as if the program were
// reading one of its own files.
//
// Pool blocks are global blocks of their own, listed by pool; destroying a
// pool frees every block still in it. Sizes are 32 bits.
#include "app/wiring_parts.h"

#include <algorithm>
#include <vector>

#include "calc/engine/fndispatch.h"
#include "calc/engine/numeric.h"
#include "core/files/access.h"
#include "core/app/errors.h"
#include "core/app/restext.h"
#include "core/files/filename.h"
#include "core/files/openfiles.h"
#include "core/text/tmbcs.h"
#include "files/records/current.h"
#include "model/attrs/rowheights.h"
#include "model/formula/compiler.h"
#include "model/formula/filecode.h"
#include "files/stream/charset.h"
#include "files/stream/load.h"
#include "files/stream/translator.h"
#include "files/identify.h"

namespace wiring {

namespace {

constexpr uint16_t kErrFileSeek = 9;
constexpr int kPoolsMax = 32;

struct HostPool {
    bool used = false;
    std::vector<HGLOBAL> blocks;
};

HostPool g_pools[kPoolsMax + 1];   // pool words 1 to kPoolsMax

// Files the translator made (its logs), by handle 2 and up; handle 1 is
// the workbook it was handed.
constexpr uint32_t kMadeFirst = 2;
constexpr int kMadeMax = 4;
FileHandle g_made[kMadeMax];
bool g_madeOpen[kMadeMax] = {};

FileHandle* Handed(uint32_t handle) {
    if (handle >= kMadeFirst && handle < kMadeFirst + kMadeMax) {
        int i = static_cast<int>(handle - kMadeFirst);
        return g_madeOpen[i] ? &g_made[i] : nullptr;
    }
    return XlatorHostFile(handle);
}

// Text files of add-ins, by handle 1 and up, and the ring of far buffers
// their texts are handed out in.
constexpr int kTextFilesMax = 4;
ResTextFile* g_textFiles[kTextFilesMax] = {};
constexpr int kRingSlots = 8;
constexpr uint32_t kRingSlotBytes = 600;
HGLOBAL g_ring = 0;
AddinFar g_ringFar = 0;
int g_ringNext = 0;

AddinFar RingText(const char* text) {
    if (g_ring == 0) {
        g_ring = GlobalAlloc(GHND, kRingSlots * kRingSlotBytes);
        if (g_ring == 0) return 0;
        g_ringFar = GlobalLockFar(g_ring);
    }
    AddinFar far = g_ringFar + static_cast<uint32_t>(g_ringNext) * kRingSlotBytes;
    g_ringNext = (g_ringNext + 1) % kRingSlots;
    auto* into = static_cast<char*>(FarPtr(far));
    if (!into) return 0;
    std::strncpy(into, text, kRingSlotBytes - 1);
    into[kRingSlotBytes - 1] = 0;
    return far;
}

// Whether the file there begins with the line the translator writes first
// in its logs: only such a file may be written over.
bool IsEarlierLog(const FileSpec* spec, const char* mark) {
    FileHandle h;
    if (FileOpenRead(spec, &h, false)) return false;
    char line[256] = {};
    uint32_t done = 0;
    FileRead(&h, line, sizeof line - 1, &done);
    FileClose(&h);
    char windows[256] = {};
    TmbcsToHost(mark, windows, sizeof windows);
    size_t n = std::strlen(windows);
    return n > 0 && done >= n && std::memcmp(line, windows, n) == 0;
}

HGLOBAL BlockOf(AddinFar far, int* pool) {
    for (int p = 1; p <= kPoolsMax; ++p) {
        for (HGLOBAL h : g_pools[p].blocks) {
            if (GlobalLockFar(h) == far) {
                GlobalUnlock(h);
                *pool = p;
                return h;
            }
            GlobalUnlock(h);
        }
    }
    return 0;
}

AddinFar PoolAlloc(uint16_t pool, uint32_t size) {
    if (pool == 0 || pool > kPoolsMax || !g_pools[pool].used || size == 0) return 0;
    HGLOBAL h = GlobalAlloc(GHND, size);
    if (h == 0) return 0;
    g_pools[pool].blocks.push_back(h);
    return GlobalLockFar(h);
}

void PoolDrop(uint16_t pool) {
    if (pool == 0 || pool > kPoolsMax) return;
    for (HGLOBAL h : g_pools[pool].blocks) {
        GlobalUnlock(h);
        GlobalFree(h);
    }
    g_pools[pool] = HostPool{};
}

uint32_t U32(const uint16_t* w) { return static_cast<uint32_t>(w[0]) | (static_cast<uint32_t>(w[1]) << 16); }

template <typename T>
T* At(const uint16_t* w) {
    return static_cast<T*>(FarPtr(AbiFarFromWords(w)));
}

void XlatorServicesInstall() {
    // 23: a file-layer error as the message the user reads.
    HostServiceInstall(23, [](const uint16_t* w) -> uint32_t { return FileErrorToMessage(w[0]); }, 1);
    // 45: pops the top number as a 10-byte real.
    HostServiceInstall(45, [](const uint16_t* w) -> uint32_t {
        void* p = At<void>(w);
        return p ? ValPopReal(p) : 0;
    }, 2);
    // 213: rounds the top number to n significant digits.
    HostServiceInstall(213, [](const uint16_t* w) -> uint32_t {
        ValRoundSignificant(w[0]);
        return 0;
    }, 1);
    // 379: a Windows-set text into the program's set (far source, far
    // destination, limit); 1 when all of it fitted.
    HostServiceInstall(379, [](const uint16_t* w) -> uint32_t {
        const char* from = At<const char>(w);
        char* into = At<char>(w + 2);
        if (!from || !into || w[4] == 0) return 0;
        return static_cast<uint32_t>(TmbcsFromHost(from, into, w[4]));
    }, 5);
    // 475, 476, 477: position, seek and counted read on the handed file.
    HostServiceInstall(475, [](const uint16_t* w) -> uint32_t {
        FileHandle* f = Handed(U32(w));
        auto* out = At<uint8_t>(w + 2);
        uint32_t at = 0;
        if (!f || !out) return kErrFileSeek;
        if (uint16_t e = FileTell(f, &at)) return e;
        AbiPutU32(out, at);
        return 0;
    }, 4);
    HostServiceInstall(476, [](const uint16_t* w) -> uint32_t {
        FileHandle* f = Handed(U32(w));
        if (!f || w[4] > 2) return kErrFileSeek;
        return FileSeek(f, static_cast<int32_t>(U32(w + 2)), w[4]) ? kErrFileSeek : 0;
    }, 5);
    HostServiceInstall(477, [](const uint16_t* w) -> uint32_t {
        FileHandle* f = Handed(U32(w));
        auto* buffer = At<uint8_t>(w + 2);
        auto* out = At<uint8_t>(w + 5);
        if (!f || !buffer || !out) return 8;
        uint32_t done = 0;
        uint16_t e = FileRead(f, buffer, w[4], &done);
        if (e && e != kFileErrShortRead) return 8;
        AbiPutU16(out, static_cast<uint16_t>(done));
        return done < w[4] ? 1 : 0;
    }, 7);
    // 378: a text in the program's set into the Windows set (far source,
    // far destination, limit); 1 when all of it fitted.
    HostServiceInstall(378, [](const uint16_t* w) -> uint32_t {
        const char* from = At<const char>(w);
        char* into = At<char>(w + 2);
        if (!from || !into || w[4] == 0) return 0;
        std::vector<char> copy(from, from + strnlen(from, w[4]) );
        copy.push_back(0);
        return static_cast<uint32_t>(TmbcsToHost(copy.data(), into, w[4]));
    }, 5);
    // 478: closes a file the translator made; 480: writes to it.
    HostServiceInstall(478, [](const uint16_t* w) -> uint32_t {
        uint32_t handle = U32(w);
        if (handle < kMadeFirst || handle >= kMadeFirst + kMadeMax) return 0;
        int i = static_cast<int>(handle - kMadeFirst);
        if (!g_madeOpen[i]) return 0;
        g_madeOpen[i] = false;
        return FileClose(&g_made[i]);
    }, 2);
    HostServiceInstall(480, [](const uint16_t* w) -> uint32_t {
        uint32_t handle = U32(w);
        FileHandle* f = handle >= kMadeFirst ? Handed(handle) : nullptr;
        const auto* bytes = At<const uint8_t>(w + 2);
        auto* out = At<uint8_t>(w + 5);
        if (!f || !bytes || !out) return 27;
        uint16_t e = FileWrite(f, bytes, w[4]);
        AbiPutU16(out, e ? 0 : w[4]);
        return e ? 27 : 0;
    }, 7);
    // 488, 489, 490: an add-in's text file, by its handle.
    HostServiceInstall(488, [](const uint16_t* w) -> uint32_t {
        uint32_t handle = U32(w);
        if (handle == 0 || handle > kTextFilesMax || !g_textFiles[handle - 1]) return 0;
        const char* text = ResTextByIdIn(w[2], g_textFiles[handle - 1]);
        return text ? RingText(text) : 0;
    }, 3);
    HostServiceInstall(489, [](const uint16_t* w) -> uint32_t {
        auto* out = At<uint8_t>(w);
        const char* name = At<const char>(w + 2);
        if (!out || !name) return 1;
        for (int i = 0; i < kTextFilesMax; ++i) {
            if (g_textFiles[i]) continue;
            if (ResTextLoadOther(name, &g_textFiles[i]) != kErrOk) return 1;
            AbiPutU32(out, static_cast<uint32_t>(i + 1));
            return 0;
        }
        return 1;
    }, 4);
    HostServiceInstall(490, [](const uint16_t* w) -> uint32_t {
        uint32_t handle = U32(w);
        if (handle == 0 || handle > kTextFilesMax || !g_textFiles[handle - 1]) return 0;
        ResTextFreeOther(g_textFiles[handle - 1]);
        g_textFiles[handle - 1] = nullptr;
        return 0;
    }, 2);
    // 520: deletes a file the translator made, by its path.
    HostServiceInstall(520, [](const uint16_t* w) -> uint32_t {
        const char* path = At<const char>(w);
        FileSpec spec;
        if (!path || FileSpecFromText(&spec, path)) return kFileErrBadName;
        return FileDelete(&spec);
    }, 2);
    // 523: makes the translator's log (far path, in and out; far handle
    // out; far first line of the translator's logs). At the path only where
    // no file is or an earlier log is; with an empty path, a new file in
    // the folder for temporary files, made only where none was. The path
    // of the file made is written back.
    HostServiceInstall(523, [](const uint16_t* w) -> uint32_t {
        char* path = At<char>(w);
        auto* out = At<uint8_t>(w + 2);
        const char* mark = At<const char>(w + 4);
        if (!path || !out || !mark) return kFileErrBadName;
        int slot = -1;
        for (int i = 0; i < kMadeMax && slot < 0; ++i) if (!g_madeOpen[i]) slot = i;
        if (slot < 0) return kFileErrBadName;
        FileSpec spec;
        FileHandle& h = g_made[slot];
        h = FileHandle{};
        if (path[0] == 0) {
            if (FileMakeTemp(&spec, &h, 1)) return kFileErrBadName;
        } else {
            if (FileSpecFromText(&spec, path)) return kFileErrBadName;
            uint16_t exists = FileExists(&spec);
            if (exists == 0 && !IsEarlierLog(&spec, mark)) return kFileErrBadName;
            if (exists != 0 && exists != kFileErrNotFound) return exists;
            if (uint16_t e = FileOpenReplace(&spec, &h, false)) return e;
        }
        g_madeOpen[slot] = true;
        std::strncpy(path, spec.text, kFileSpecTextMax);
        path[kFileSpecTextMax] = 0;
        AbiPutU32(out, kMadeFirst + static_cast<uint32_t>(slot));
        return 0;
    }, 6);
    // 271: whether a macro runs.
    HostServiceInstall(271, [](const uint16_t*) -> uint32_t { return MacroIsRunning() ? 1 : 0; }, 0);
    // 691: an add-in's message as the current error, shown in the error
    // box (far text, length, message number).
    HostServiceInstall(691, [](const uint16_t* w) -> uint32_t {
        const char* text = At<const char>(w);
        if (!text) return 0;
        return static_cast<uint32_t>(ErrReportText(w[3] ? w[3] : 7990, text, static_cast<uint16_t>(strnlen(text, w[2]))));
    }, 5);
    // 363: flag bits and the height of a row of the file being read
    // (packed cell with the sheet counted from the file's first, the height
    // word), under the mask 0x80FF: bit 15 an explicit height, the low
    // byte the height in points (0 hides the row). Rows are at most 8191.
    HostServiceInstall(363, [](const uint16_t* w) -> uint32_t {
        WsLoad* load = XlatorLoadGet();
        CellAddr a = U32(w);
        if (!load || AddrRow(a) > kMaxRow) return 1;
        int sheet = load->firstSheet + static_cast<int>(AddrSheet(a));
        uint16_t old = RowHeightGet(sheet, static_cast<int>(AddrRow(a)));
        uint16_t word = static_cast<uint16_t>((old & ~0x80FFu) | (w[2] & 0x80FFu));
        return RowHeightSet(sheet, static_cast<int>(AddrRow(a)), word, RowHeightSecond());
    }, 3);
    // 718: a range name on one cell of the file being read, with a note
    // (far name, packed cell with the sheet counted from the file's first,
    // far note text).
    HostServiceInstall(718, [](const uint16_t* w) -> uint32_t {
        const char* name = At<const char>(w);
        const char* note = At<const char>(w + 4);
        WsLoad* load = XlatorLoadGet();
        if (!name || !load) return kErrContainerRead;
        CellAddr a = U32(w + 2);
        CellAddr at = AddrMake(AddrColumn(a), AddrRow(a), static_cast<uint32_t>(load->firstSheet) + AddrSheet(a));
        FarAddr node = 0;
        if (ErrCode e = RangeNameAssign(name, at, at, 0, &node)) return e;
        return note && *note ? RangeNameSetNote(node, note) : 0;
    }, 6);
    // 383: the program's own function attribute table, which the
    // translator judges every call's argument count by (far out count):
    // stores the number of named functions and answers the far address of
    // their attribute bytes, one per function number from 31 on. The bytes
    // are the live table, reached through a selector of their own.
    HostServiceInstall(383, [](const uint16_t* w) -> uint32_t {
        static WORD selector = 0;
        uint16_t count = 0;
        const uint8_t* table = FnArgSpecTable(&count);
        if (selector == 0) selector = AllocSelectorFor(const_cast<uint8_t*>(table), count);
        if (selector == 0) count = 0;
        if (auto* out = At<uint8_t>(w)) {
            out[0] = static_cast<uint8_t>(count);
            out[1] = static_cast<uint8_t>(count >> 8);
        }
        return selector == 0 ? 0 : MakeFar(selector, 0);
    }, 2);
    // 1088: whether the program's worksheet reader takes a formula's code
    // of the file form at a cell (far code, length, sheet counted from the
    // file's first, column, row): 0, or the reader's refusal.
    HostServiceInstall(1088, [](const uint16_t* w) -> uint32_t {
        const auto* code = At<const uint8_t>(w);
        WsLoad* load = XlatorLoadGet();
        if (!code || w[2] == 0 || w[2] > kFormulaFileMax) return kErrLinkNotWorksheet;
        int first = load ? load->firstSheet : 0;
        CellAddr at = AddrMake(w[4], w[5], static_cast<uint32_t>(first + w[3]));
        uint8_t out[kFormulaCodeBuffer];
        size_t outLength = 0;
        uint8_t flags = 0;
        ErrCode e = FormulaCodeConvert(code, w[2], out, &outLength, &flags, at, 0x08);
        if (!e) FormulaCodeRelease(out, outLength);
        return e;
    }, 6);
    // 499: the first sheet of file n; 503: the file being read by the
    // translator, else the one of the active view.
    HostServiceInstall(499, [](const uint16_t* w) -> uint32_t {
        return static_cast<uint16_t>(FileFirstSheet(static_cast<int16_t>(w[0])));
    }, 1);
    HostServiceInstall(503, [](const uint16_t*) -> uint32_t {
        WsLoad* load = XlatorLoadGet();
        return static_cast<uint16_t>(load ? load->file : FileCurrent());
    }, 0);
    // 559: one record of the program's own form, for the load in progress.
    HostServiceInstall(559, [](const uint16_t* w) -> uint32_t {
        const auto* r = At<const uint8_t>(w);
        WsLoad* load = XlatorLoadGet();
        if (!r || !load) return kErrContainerRead;
        uint16_t type = AbiGetU16(r);
        uint16_t length = AbiGetU16(r + 2);
        if (type == 0) {
            // The extent of what follows; the texts come in our own set.
            WsFileBofVersion(r, 4u + length, &load->id.bof, nullptr);
            load->charSet = WsFileCharSet{};
            return 0;
        }
        return WsRecDispatchCur(*load, type, r + 4, length);
    }, 2);
    // 662 to 670: named pools.
    HostServiceInstall(662, [](const uint16_t*) -> uint32_t {
        for (uint16_t p = 1; p <= kPoolsMax; ++p) {
            if (!g_pools[p].used) {
                g_pools[p].used = true;
                return p;
            }
        }
        return 0;
    }, 4);
    HostServiceInstall(663, [](const uint16_t* w) -> uint32_t {
        PoolDrop(w[0]);
        return 0;
    }, 1);
    HostServiceInstall(664, [](const uint16_t* w) -> uint32_t { return PoolAlloc(w[0], U32(w + 1)); }, 4);
    HostServiceInstall(665, [](const uint16_t* w) -> uint32_t {
        int pool = 0;
        HGLOBAL h = BlockOf(U32(w), &pool);
        if (h == 0) return 0;
        auto& list = g_pools[pool].blocks;
        list.erase(std::find(list.begin(), list.end(), h));
        GlobalUnlock(h);
        GlobalFree(h);
        return 0;
    }, 2);
    HostServiceInstall(669, [](const uint16_t* w) -> uint32_t {
        int pool = 0;
        HGLOBAL h = BlockOf(U32(w), &pool);
        uint32_t size = U32(w + 2);
        if (h == 0 || size == 0) return 0;
        AddinFar moved = PoolAlloc(static_cast<uint16_t>(pool), size);
        if (moved == 0) return 0;
        uint32_t old = GlobalSize(h);
        std::memcpy(FarPtr(moved), FarPtr(U32(w)), std::min(old, size));
        auto& list = g_pools[pool].blocks;
        list.erase(std::find(list.begin(), list.end(), h));
        GlobalUnlock(h);
        GlobalFree(h);
        return moved;
    }, 4);
    HostServiceInstall(670, [](const uint16_t* w) -> uint32_t {
        int pool = 0;
        HGLOBAL h = BlockOf(U32(w), &pool);
        return h ? GlobalSize(h) : 0;
    }, 2);
    // 1091: the first byte of the character a position falls in (far
    // text start, far position); answers its far address.
    HostServiceInstall(1091, [](const uint16_t* w) -> uint32_t {
        const char* start = At<const char>(w);
        AddinFar s = U32(w);
        AddinFar p = U32(w + 2);
        if (!start || p < s || (p >> 16) != (s >> 16)) return p;
        const char* c = TmbcsCharStart(start, start + (p - s));
        return s + static_cast<uint32_t>(c - start);
    }, 4);
    // 1099: names a sheet (absolute sheet, far name).
    HostServiceInstall(1099, [](const uint16_t* w) -> uint32_t {
        const char* name = At<const char>(w + 1);
        if (!name) return kErrMemFull;
        return SheetNameSet(w[0], name);
    }, 3);
    // 1116: n more sheets for the file being read, before its cells.
    HostServiceInstall(1116, [](const uint16_t* w) -> uint32_t {
        WsLoad* load = XlatorLoadGet();
        if (!load || w[0] == 0) return 0;
        if (SheetLastInUse() + 1 + w[0] > kMaxSheetsInAll) return kErrTooManySheets;
        if (ErrCode e = FileShiftSheetsUp(FileFirstSheet(load->file), w[0])) return e;
        load->sheets += w[0];
        return 0;
    }, 4);
}

}  // namespace

void WireTranslator() {
    static void (*servicesBefore)() = nullptr;
    servicesBefore = g_addinHooks.installServices;
    g_addinHooks.installServices = [] {
        if (servicesBefore != nullptr) servicesBefore();
        XlatorServicesInstall();
    };
    XlatorServicesInstall();
}

}  // namespace wiring
