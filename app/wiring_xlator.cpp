// The host services the workbook translator calls while it reads: the file
// it was handed (by its 32-bit handle), named pools of memory, the value
// stack's number forms, text conversion and the character walk, the load's
// sheets and their names, and the record dispatcher of the program's own
// worksheet records, which the translator feeds as if the program were
// reading one of its own files. While it writes, it reads the file being
// saved through the services of the second group: sheets and their used
// ranges, cells with their values and attribute words, row heights, page
// breaks, column layouts and views, range names and the recalculation
// settings. Sheets are given as absolute sheet numbers there.
//
// Pool blocks are global blocks of their own, listed by pool; destroying a
// pool frees every block still in it. Sizes are 32 bits.
#include "app/wiring_parts.h"

#include <algorithm>
#include <vector>

#include "calc/engine/eval.h"
#include "calc/engine/fndispatch.h"
#include "calc/engine/numeric.h"
#include "core/files/access.h"
#include "core/app/errors.h"
#include "core/app/restext.h"
#include "core/files/filename.h"
#include "core/files/openfiles.h"
#include "core/text/tmbcs.h"
#include "files/records/current.h"
#include "model/attrs/attrs.h"
#include "model/numbers/parse.h"
#include "frame/panel/panel.h"
#include "frame/statusbar/statusbar.h"
#include "model/attrs/fontattrs.h"
#include "model/attrs/rowheights.h"
#include "display/layer/layerlink.h"
#include "print/breaks.h"
#include "print/settings.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/layer.h"
#include "model/cells/refnode.h"
#include "model/cells/rangeiter.h"
#include "display/props/props.h"
#include "display/props/namedstyles.h"
#include "model/attrs/stylepool.h"
#include "model/formula/compiler.h"
#include "model/formula/decompile.h"
#include "model/formula/keywords.h"
#include "base/bytecode.h"
#include "model/formula/filecode.h"
#include "model/cells/entry.h"
#include "model/cells/formularec.h"
#include "model/cells/store.h"
#include "model/cells/cellheap.h"
#include "model/names/rangenames.h"
#include "model/names/sheetnames.h"
#include "model/recalc/recalc.h"
#include "model/views/collayout.h"
#include "files/records/views.h"
#include "calc/engine/real80.h"
#include "files/stream/charset.h"
#include "files/stream/load.h"
#include "files/stream/translator.h"
#include "files/identify.h"
#include "model/numbers/intl.h"
#include "files/documents/document.h"
#include "files/documents/docprops.h"
#include "display/views/windowview.h"
#include "display/props/setter.h"
#include "display/windows/sheetwin.h"
#include "display/windows/records.h"
#include "model/views/fileviews.h"
#include "core/addin/host.h"

namespace wiring {

namespace {

constexpr uint16_t kErrFileSeek = 9;
constexpr size_t kPropertyAnswerBytes = 64;
// The page-break bit of a height word, and the row flag it stands for.
constexpr uint16_t kRowPageBreak = 0x4000;
constexpr uint8_t kRowFlagPageBreak = 0x10;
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
    // Only the text: the writer hands over a cell's label this way.
    size_t n = strnlen(text, kRingSlotBytes - 1);
    std::memcpy(into, text, n);
    into[n] = 0;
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

// A range's two corners as six words: first sheet, column and row, then
// the last ones.
void PutCorners(uint8_t* out, CellAddr start, CellAddr end) {
    const CellAddr corners[2] = {start, end};
    for (int i = 0; i < 2; ++i) {
        AbiPutU16(out + 6 * i, static_cast<uint16_t>(AddrSheet(corners[i])));
        AbiPutU16(out + 2 + 6 * i, static_cast<uint16_t>(AddrColumn(corners[i])));
        AbiPutU16(out + 4 + 6 * i, static_cast<uint16_t>(AddrRow(corners[i]) & kMaxRow));
    }
}

// What a workbook being read sets for the window that will show it and
// for its sheets' layer records: the file has no window yet, and the
// layer records of its sheets are made afresh once the open is done. Both
// wait with the file until its window appears.
constexpr uint16_t kPropZoom = 622;
constexpr uint16_t kPropZoomShown = 619;
constexpr uint16_t kZoomShownMin = 25;
constexpr uint16_t kPropGridColour = 625;
constexpr uint16_t kPropGridShown = 1161;
struct KeptForWindow {
    FileId file = -1;
    std::string path;
    std::vector<std::pair<int, int>> breaks;   // sheet, column
    bool zoomSet = false, gridSet = false, gridColourSet = false;
    uint16_t zoom = 100;
    uint8_t grid = 1;
    uint8_t gridColour = 0;
};
KeptForWindow g_kept;
HostHandler g_propertySetBefore = nullptr;

void KeptApply(FileId file);

// The open ends before the message loop runs again: what was kept is set
// then, when the window that shows the file is there (a first file of a
// session takes the window of the empty one it replaces, which opens no
// new window).
UINT g_keptTimer = 0;
void KeptTimer(HWND, UINT, UINT, DWORD) {
    if (XlatorLoadGet() != nullptr) return;   // another read: later
    KillTimer(0, g_keptTimer);
    g_keptTimer = 0;
    KeptApply(g_kept.file);
}

KeptForWindow& KeptFor(FileId file) {
    if (g_kept.file != file) {
        // A timer of an earlier read may have gone with its program (a
        // test's): each read arms its own.
        if (g_keptTimer != 0) KillTimer(0, g_keptTimer);
        g_keptTimer = SetTimer(0, 0, 0, KeptTimer);
        g_kept = KeptForWindow{};
        g_kept.file = file;
        // The path the file is known by marks what was kept for it, so
        // that a later file of the same number takes nothing of it.
        const char* path = FileGetPath(file);
        g_kept.path = path ? path : "";
    }
    return g_kept;
}

void KeptApply(FileId file) {
    if (g_kept.file != file || file < 0) return;
    KeptForWindow kept = g_kept;
    g_kept = KeptForWindow{};
    const char* path = FileGetPath(file);
    if (!path || kept.path != path) return;
    for (const auto& [sheet, column] : kept.breaks) FmtPageBreakSet(sheet, column, true);
    if (!kept.breaks.empty()) FmtColumnBreakSet(-1);
    HWND window = WindowFindByFile(file);
    SheetWindowRecord* record = window ? SheetWindowRecordOf(window) : nullptr;
    if (!record || !record->view) return;
    WindowView* before = WindowViewCurrent();
    WindowViewCurrentSet(record->view);
    if (kept.zoomSet) {
        uint8_t v[2] = {static_cast<uint8_t>(kept.zoom), static_cast<uint8_t>(kept.zoom >> 8)};
        FmtPropertySet(FmtLayerRequest(kPropZoom), v);
        // The window is drawn at its zoom, which shows 25% to 400%.
        uint16_t shown = kept.zoom < kZoomShownMin ? kZoomShownMin : kept.zoom;
        FmtPropertySet(FmtLayerRequest(kPropZoomShown), reinterpret_cast<const void*>(static_cast<uintptr_t>(shown)));
    }
    if (kept.gridSet) FmtPropertySet(FmtLayerRequest(kPropGridShown), &kept.grid);
    if (kept.gridColourSet) FmtPropertySet(FmtLayerRequest(kPropGridColour), &kept.gridColour);
    WindowViewCurrentSet(before);
}

uint32_t PropertySetDuringRead(const uint16_t* w) {
    WsLoad* load = XlatorLoadGet();
    uint16_t code = FmtRequestCode(U32(w));
    const auto* value = At<const uint8_t>(w + 2);
    if (!load || XlatorWriting() || (code != kPropZoom && code != kPropGridColour && code != kPropGridShown))
        return g_propertySetBefore ? g_propertySetBefore(w) : kErrMemFull;
    if (!value) return kErrMemFull;
    KeptForWindow& kept = KeptFor(load->file);
    if (code == kPropZoom) {
        kept.zoomSet = true;
        kept.zoom = static_cast<uint16_t>(value[0] | (value[1] << 8));
    } else if (code == kPropGridShown) {
        kept.gridSet = true;
        kept.grid = value[0] != 0 ? 1 : 0;
    } else {
        kept.gridColourSet = true;
        kept.gridColour = value[0];
    }
    return 0;
}

void XlatorServicesInstall() {
    // 627 while a workbook is read: its window's zoom and grid wait for
    // the window; everything else is set as always. (Installed again, the
    // service keeps the one it stands before.)
    HostHandler before = HostServiceGet(627);
    if (before != PropertySetDuringRead) g_propertySetBefore = before;
    if (g_propertySetBefore != nullptr) HostServiceInstall(627, PropertySetDuringRead, 4);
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
        // Bytes written before the seek may only reach the disk now: a full
        // disk says so rather than passing for a failed seek.
        uint16_t e = FileSeek(f, static_cast<int32_t>(U32(w + 2)), w[4]);
        return e == kFileErrDiskFull ? e : e ? kErrFileSeek : 0;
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
        // Handle 1 is the output file while the translator writes a workbook.
        FileHandle* f = handle >= kMadeFirst || XlatorWriting() ? Handed(handle) : nullptr;
        const auto* bytes = At<const uint8_t>(w + 2);
        auto* out = At<uint8_t>(w + 5);
        if (!f || !bytes || !out) return 27;
        uint16_t e = FileWrite(f, bytes, w[4]);
        AbiPutU16(out, e ? 0 : w[4]);
        return e;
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
    // byte the height in points (0 hides the row). The word 0x4000 alone
    // sets the row's page-break flag and leaves its height as it is. Rows
    // are at most 8191.
    HostServiceInstall(363, [](const uint16_t* w) -> uint32_t {
        WsLoad* load = XlatorLoadGet();
        CellAddr a = U32(w);
        if (!load || AddrRow(a) > kMaxRow) return 1;
        int sheet = load->firstSheet + static_cast<int>(AddrSheet(a));
        if (w[2] == kRowPageBreak) {
            CellAddr at = AddrMake(0, AddrRow(a), static_cast<uint32_t>(sheet));
            RowHeaderMasks masks;
            masks.flags = kRowFlagPageBreak;
            RowHeader values;
            values.flags = kRowFlagPageBreak;
            return RowsHeaderApply(RangeMake(at, at), masks, values);
        }
        uint16_t old = RowHeightGet(sheet, static_cast<int>(AddrRow(a)));
        uint16_t word = static_cast<uint16_t>((old & ~0x80FFu) | (w[2] & 0x80FFu));
        return RowHeightSet(sheet, static_cast<int>(AddrRow(a)), word, RowHeightSecond());
    }, 3);
    // 409: an attribute word under a mask over a range of the file being
    // read (far pair of packed cells, sheets counted from the file's first).
    HostServiceInstall(409, [](const uint16_t* w) -> uint32_t {
        const auto* pair = At<const uint8_t>(w);
        WsLoad* load = XlatorLoadGet();
        if (!pair || !load) return kErrMemFull;
        auto cell = [&](CellAddr a) {
            return AddrMake(AddrColumn(a), AddrRow(a), static_cast<uint32_t>(load->firstSheet) + AddrSheet(a));
        };
        return RangeSetAttr(RangeMake(cell(AbiGetU32(pair)), cell(AbiGetU32(pair + 4))), U32(w + 2), U32(w + 4));
    }, 6);
    // 435: the font table's entry equal to a font description (far 49
    // bytes, flag), added when absent, in the file being read; -1 when the
    // table is full.
    HostServiceInstall(435, [](const uint16_t* w) -> uint32_t {
        const auto* font = At<const FmtFontDesc>(w);
        WsLoad* load = XlatorLoadGet();
        if (!font || !load || !FileFontLayerSelect(load->file)) return 0xFFFF;
        return static_cast<uint16_t>(FmtFontFind(font, w[2]));
    }, 3);
    // 442: the style pool's index of a 14-byte style record of the file
    // being read (pool, far record, far out index).
    HostServiceInstall(442, [](const uint16_t* w) -> uint32_t {
        const auto* record = At<const uint8_t>(w + 2);
        auto* out = At<uint8_t>(w + 4);
        WsLoad* load = XlatorLoadGet();
        if (!record || !out || !load) return kErrMemFull;
        uint16_t index = 0;
        if (ErrCode e = StylePoolAdd(FileStylePool(load->file), record, &index)) return e;
        AbiPutU16(out, index);
        return 0;
    }, 6);
    // 410: the default attribute word of a sheet of the file being read
    // under a mask (sheet counted from the file's first, mask, value).
    HostServiceInstall(410, [](const uint16_t* w) -> uint32_t {
        WsLoad* load = XlatorLoadGet();
        if (!load || w[0] >= load->sheets) return kErrMemFull;
        return SheetDefaultSet(load->firstSheet + w[0], U32(w + 1), U32(w + 3));
    }, 5);
    // 1180: the default label prefix of a sheet of the file being read
    // (sheet counted from the file's first, prefix).
    HostServiceInstall(1180, [](const uint16_t* w) -> uint32_t {
        WsLoad* load = XlatorLoadGet();
        if (!load || w[0] >= load->sheets || !IsLabelPrefix(static_cast<char>(w[1]))) return kErrMemFull;
        return SheetLabelPrefixSet(load->firstSheet + w[0], static_cast<char>(w[1]));
    }, 2);
    // 1183: the default font of the file being read: the face and size of
    // a font description (far 49 bytes).
    HostServiceInstall(1183, [](const uint16_t* w) -> uint32_t {
        const auto* font = At<const FmtFontDesc>(w);
        WsLoad* load = XlatorLoadGet();
        if (!font || !load || !FileFontLayerSelect(load->file)) return kErrMemFull;
        char face[sizeof font->face + 1] = {};
        std::memcpy(face, font->face, sizeof font->face);
        uint8_t size[2] = {static_cast<uint8_t>(font->size), static_cast<uint8_t>(font->size >> 8)};
        if (face[0] != 0) {
            if (ErrCode e = FmtPropertySet(FmtLayerRequest(161), face)) return e;
        }
        return font->size > 0 ? FmtPropertySet(FmtLayerRequest(626), size) : 0;
    }, 2);
    // 1123: the status bar off (0, 0), as a workspace being read left it.
    HostServiceInstall(1123, [](const uint16_t* w) -> uint32_t {
        StatusBarShow(w[0] != 0, w[1] != 0);
        return 0;
    }, 2);
    // 1126: the frame's child window 1, the control panel with the edit
    // line, hidden (0) as a workspace being read left the formula bar.
    HostServiceInstall(1126, [](const uint16_t* w) -> uint32_t {
        if (w[1] != 1) return 0;
        ControlPanelSetVisible(w[0] != 0, false);
        return 0;
    }, 2);
    // 438: named style n (1-16) of the file being read from a cell format's
    // look (n, attribute word with its style-pool index, far name then
    // description, each terminated). The look's record goes to the style's
    // reserved slot; the name takes the "n:" prefix.
    HostServiceInstall(438, [](const uint16_t* w) -> uint32_t {
        const char* name = At<const char>(w + 3);
        WsLoad* load = XlatorLoadGet();
        int n = w[0];
        if (!name || !load || n < 1 || n > kFmtStyleCount) return kErrMemFull;
        FmtLayerRecord* layer = FmtLayerOfFile(load->file);
        StylePool* pool = FileStylePool(load->file);
        AttrWord look = U32(w + 1);
        if (!layer || !pool) return kErrMemFull;
        // Both texts lie in the add-in's buffer of 600 bytes.
        constexpr size_t kTextsMax = 600;
        size_t nameBytes = strnlen(name, kTextsMax - 1);
        std::string bare(name, std::min<size_t>(nameBytes, kFmtStyleNameLength));
        const char* described = name + nameBytes + 1;
        std::string description(described, strnlen(described, std::min<size_t>(kFmtStyleDescriptionLength,
                                                                                  kTextsMax - nameBytes - 1)));
        char field[kFmtStyleNameBytes];
        if (ErrCode e = FmtStyleNameCompose(n, bare.c_str(), field)) return e;
        if (look & kAttrStyleSet) {
            const uint8_t* record = StyleRecordPtr(pool, AttrStyleIndex(look));
            if (record) {
                uint8_t copy[kStyleRecordSize];
                std::memcpy(copy, record, sizeof copy);
                if (ErrCode e = StyleRecordStore(pool, static_cast<uint16_t>(n), copy)) return e;
            }
        }
        std::memcpy(layer->styleNames[n - 1], field, sizeof field);
        std::memset(layer->styleDescriptions[n - 1], 0, kFmtStyleDescriptionBytes);
        std::memcpy(layer->styleDescriptions[n - 1], description.data(), description.size());
        layer->styleWords[n - 1] = look;
        return 0;
    }, 5);
    // 626: a format property of the current format-layer sheet into the
    // add-in's buffer (key, far buffer, 0), at most 64 bytes of it.
    HostServiceInstall(626, [](const uint16_t* w) -> uint32_t {
        void* buffer = At<void>(w + 2);
        if (!buffer) return kErrMemFull;
        return FmtPropertyAccess(U32(w), buffer, kPropertyAnswerBytes, w[4]);
    }, 5);
    // 441: a page break before a column of the current format-layer
    // sheet; -1 ends a series and recounts the pages.
    HostServiceInstall(441, [](const uint16_t* w) -> uint32_t {
        int column = static_cast<int16_t>(w[0]);
        if (column < -1 || column > kMaxColumn) return 0;
        WsLoad* load = XlatorLoadGet();
        if (load && !XlatorWriting()) {
            // The sheets' layer records of a file being opened are made
            // afresh after the load: the breaks wait for its window.
            int sheet = FmtCurrentSheet();
            if (column >= 0 && sheet >= 0) KeptFor(load->file).breaks.emplace_back(sheet, column);
            return 0;
        }
        return FmtColumnBreakSet(column);
    }, 1);
    // 718: a range name of the file being read, with a note (far name,
    // first and last packed cell with the sheet counted from the file's
    // first, far note text or 0, a word of flags, 0).
    HostServiceInstall(718, [](const uint16_t* w) -> uint32_t {
        const char* name = At<const char>(w);
        const char* note = At<const char>(w + 6);
        WsLoad* load = XlatorLoadGet();
        if (!name || !load) return kErrContainerRead;
        auto cell = [&](CellAddr a) {
            return AddrMake(AddrColumn(a), AddrRow(a), static_cast<uint32_t>(load->firstSheet) + AddrSheet(a));
        };
        CellAddr first = cell(U32(w + 2));
        CellAddr last = cell(U32(w + 4));
        if (AddrSheet(last) >= static_cast<uint32_t>(load->firstSheet + load->sheets) || AddrRow(last) > kMaxRow ||
            AddrRow(first) > kMaxRow)
            return kErrBadRef;
        FarAddr node = 0;
        if (ErrCode e = RangeNameAssign(name, first, last, 0, &node)) return e;
        return note && *note ? RangeNameSetNote(node, note) : 0;
    }, 9);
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
    // 1089: the number of the function a file-form call names when the
    // program reads it as one of its numbered functions (far code, length,
    // sheet, column, row of the cell); 0 when it stays a call by name.
    HostServiceInstall(1089, [](const uint16_t* w) -> uint32_t {
        const auto* code = At<const uint8_t>(w);
        if (!code || w[2] == 0 || w[2] > kFormulaFileMax || w[3] > kMaxSheet) return 0;
        uint8_t out[kFormulaCodeBuffer];
        size_t outLength = 0;
        uint8_t flags = 0;
        CellAddr at = AddrMake(w[4], w[5], w[3]);
        if (FormulaCodeConvert(code, w[2], out, &outLength, &flags, at, 0x08)) return 0;
        uint32_t number = 0;
        // The last call: its number packed before the extended opcode.
        for (size_t i = 3; i < outLength; ++i) {
            if (out[i] == kOpExtended && out[i - 3] == kOpPacked)
                number = static_cast<uint16_t>(out[i - 2] | (out[i - 1] << 8)) >> 1;
        }
        FormulaCodeRelease(out, outLength);
        return number;
    }, 6);
    // 947: file-form code evaluated at a cell (far code, length, sheet,
    // column, row): its value left on the value stack, 0; an error code,
    // and nothing on the stack, when the code is not the program's.
    HostServiceInstall(947, [](const uint16_t* w) -> uint32_t {
        const auto* code = At<const uint8_t>(w);
        if (!code || w[2] == 0 || w[2] > kFormulaFileMax || w[3] > kMaxSheet) return kErrLinkNotWorksheet;
        uint8_t out[kFormulaCodeBuffer];
        size_t outLength = 0;
        uint8_t flags = 0;
        CellAddr at = AddrMake(w[4], w[5], w[3]);
        if (ErrCode e = FormulaCodeConvert(code, w[2], out, &outLength, &flags, at, 0x08)) return e;
        FormulaEval(out, outLength);
        FormulaCodeRelease(out, outLength);
        return 0;
    }, 6);
    // 499: the first sheet of file n; 503: the file being read by the
    // translator, else the one of the active view.
    HostServiceInstall(499, [](const uint16_t* w) -> uint32_t {
        return static_cast<uint16_t>(FileFirstSheet(static_cast<int16_t>(w[0])));
    }, 1);
    HostServiceInstall(503, [](const uint16_t*) -> uint32_t {
        WsLoad* load = XlatorLoadGet();
        if (XlatorWriting()) return static_cast<uint16_t>(XlatorWriteFile());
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
            // A read starts: nothing of an earlier one waits for the file.
            if (g_kept.file == load->file) g_kept = KeptForWindow{};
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

// ---- what the writer reads ---------------------------------------------------

// The value block of service 880.
constexpr uint32_t kCellBlockKind = 0;      // u16: 0 blank, 1 label, 2 number, 3 formula, 4 error, 5 n/a
constexpr uint32_t kCellBlockWord = 2;      // u32 attribute word
constexpr uint32_t kCellBlockPrefix = 6;    // u8 label prefix
constexpr uint32_t kCellBlockFlags = 7;     // u8 formula flags
constexpr uint32_t kCellBlockValue = 8;     // f64: the number or the formula's numeric result
constexpr uint32_t kCellBlockResult = 16;   // u8: 1 number, 224 text, 208 n/a, 192 error, 0 none
constexpr uint32_t kCellBlockText = 20;     // far text (label, formula text result)
constexpr uint32_t kCellBlockBytes = 24;

void PutF64(uint8_t* p, double v) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(bits >> (8 * i));
}

uint32_t CellBlock(uint16_t sheet, uint16_t column, uint16_t row, uint8_t* out) {
    std::memset(out, 0, kCellBlockBytes);
    if (sheet > kMaxSheet || column > kMaxColumn || row > kMaxRow) return 0;
    CellAddr a = AddrMake(column, row, sheet);
    CellRef ref = CellRefGet(a);
    uint16_t kind = 0;
    AbiPutU32(out + kCellBlockWord, CellAttrWordGet(a));
    switch (CellKind(ref)) {
    case kCellLabel: {
        kind = 1;
        out[kCellBlockPrefix] = static_cast<uint8_t>(LabelPrefixAt(a));
        const char* text = TextCellAt(a);
        AbiPutU32(out + kCellBlockText, RingText(text ? text : ""));
        break;
    }
    case kCellNumber: {
        kind = 2;
        long double v = 0;
        CellNumberAt(a, &v);
        PutF64(out + kCellBlockValue, static_cast<double>(v));
        break;
    }
    case kCellFormula: {
        kind = 3;
        FarAddr far = FormulaRecordAt(a);
        const auto* rec = far ? reinterpret_cast<const FormulaRecord*>(CellFarPtr(far)) : nullptr;
        if (!rec) break;
        const char* text = nullptr;
        uint8_t tag = FormulaValueKind(rec, &text);
        out[kCellBlockFlags] = rec->flags;
        out[kCellBlockResult] = tag;
        if (tag == 1) PutF64(out + kCellBlockValue, static_cast<double>(X80ToLd(X80FromBytes(rec->value))));
        if (tag == kFormulaValueText) AbiPutU32(out + kCellBlockText, RingText(text ? text : ""));
        break;
    }
    case kCellErr: kind = 4; break;
    case kCellNa: kind = 5; break;
    default: kind = 0; break;
    }
    AbiPutU16(out + kCellBlockKind, kind);
    return kind;
}

void XlatorWriterServicesInstall() {
    // 498: the number of sheets of file n.
    HostServiceInstall(498, [](const uint16_t* w) -> uint32_t {
        return static_cast<uint32_t>(FileSheetSpan(static_cast<int16_t>(w[0])));
    }, 1);
    // 1177: the used range of a sheet (sheet, far out: first column,
    // first row, last column, last row); 1 when the sheet holds nothing.
    HostServiceInstall(1177, [](const uint16_t* w) -> uint32_t {
        auto* out = At<uint8_t>(w + 1);
        int sheet = w[0];
        if (!out || sheet > kMaxSheet) return 1;
        std::memset(out, 0, 8);
        int column = -1;
        bool empty = SheetUsedExtent(sheet, &column) < 0 && SheetLastAttrRow(sheet, sheet) < 0;
        if (empty) return 1;
        CellAddr end = ActiveAreaEnd(AddrMake(0, 0, static_cast<uint32_t>(sheet)), 0, true);
        AbiPutU16(out + 4, static_cast<uint16_t>(AddrColumn(end)));
        AbiPutU16(out + 6, static_cast<uint16_t>(AddrRow(end)));
        return 0;
    }, 3);
    // 1176: the next column of a row that holds a stored cell (sheet, row,
    // first column, last column); 0xFFFF when none.
    HostServiceInstall(1176, [](const uint16_t* w) -> uint32_t {
        if (w[0] > kMaxSheet || w[1] > kMaxRow) return 0xFFFF;
        for (uint32_t c = w[2]; c <= w[3] && c <= kMaxColumn; ++c) {
            if (!CellRefIsEmpty(CellRefGet(AddrMake(c, w[1], w[0])))) return c;
        }
        return 0xFFFF;
    }, 4);
    // 880: a cell's value block (sheet, column, row, far out); answers its kind.
    HostServiceInstall(880, [](const uint16_t* w) -> uint32_t {
        auto* out = At<uint8_t>(w + 3);
        return out ? CellBlock(w[0], w[1], w[2], out) : 0;
    }, 5);
    // 870: a formula's text (sheet, column, row, far buffer, size): its length.
    HostServiceInstall(870, [](const uint16_t* w) -> uint32_t {
        char* out = At<char>(w + 3);
        if (!out || w[5] == 0 || w[0] > kMaxSheet || w[1] > kMaxColumn || w[2] > kMaxRow) return 0;
        out[0] = 0;
        CellFormulaText(AddrMake(w[1], w[2], w[0]), out, w[5]);
        out[w[5] - 1u] = 0;
        return static_cast<uint32_t>(std::strlen(out));
    }, 6);
    // 1087: a cell's formula in its file form (sheet, column, row, far
    // buffer, far in/out size); 0, or 7 when it cannot be had.
    HostServiceInstall(1087, [](const uint16_t* w) -> uint32_t {
        auto* out = At<uint8_t>(w + 3);
        auto* size = At<uint8_t>(w + 5);
        if (!out || !size || w[0] > kMaxSheet || w[1] > kMaxColumn || w[2] > kMaxRow) return 7;
        CellAddr a = AddrMake(w[1], w[2], w[0]);
        FarAddr far = FormulaRecordAt(a);
        const auto* rec = far ? reinterpret_cast<const FormulaRecord*>(CellFarPtr(far)) : nullptr;
        if (!rec) {
            AbiPutU16(size, 0);
            return 0;
        }
        // References as a save keeps them: sheets counted within the file.
        int first = FileFirstSheetOfSheet(w[0]);
        size_t room = AbiGetU16(size);
        if (FormulaCodeToFile(rec->code, rec->CodeLength(), rec->flags, out, &room,
                              AddrMake(0, 0, static_cast<uint32_t>(first < 0 ? 0 : first)), 0x22))
            return 7;
        AbiPutU16(size, static_cast<uint16_t>(room));
        return 0;
    }, 7);
    // 1153: a row's height word (row, sheet); row -1 gives the sheet's default.
    HostServiceInstall(1153, [](const uint16_t* w) -> uint32_t {
        int row = static_cast<int16_t>(w[0]);
        if (w[1] > kMaxSheet) return 0;
        if (row < 0) return SheetDefaultRowHeight(w[1]);
        return row > kMaxRow ? 0 : RowHeightGet(w[1], row);
    }, 2);
    // 683: a sheet's name (sheet, far buffer, size); its sheet letters
    // when it has none. Answers the length.
    HostServiceInstall(683, [](const uint16_t* w) -> uint32_t {
        char* out = At<char>(w + 1);
        if (!out || w[3] == 0 || w[0] > kMaxSheet) return 0;
        const char* name = SheetNameGet(w[0]);
        std::string letters;
        if (!name || !*name) {
            int first = FileFirstSheetOfSheet(w[0]);
            int n = w[0] - (first < 0 ? 0 : first);
            letters = n < 26 ? std::string(1, static_cast<char>('A' + n))
                             : std::string(1, static_cast<char>('A' + n / 26 - 1)) + static_cast<char>('A' + n % 26);
            name = letters.c_str();
        }
        std::strncpy(out, name, w[3] - 1u);
        out[w[3] - 1u] = 0;
        return static_cast<uint32_t>(std::strlen(out));
    }, 4);
    // 1179: a sheet's attribute settings (sheet, far out 8 bytes): the
    // default attribute word, the default label prefix, whether it has a
    // text setting.
    HostServiceInstall(1179, [](const uint16_t* w) -> uint32_t {
        auto* out = At<uint8_t>(w + 1);
        if (!out || w[0] > kMaxSheet) return kErrMemFull;
        std::memset(out, 0, 8);
        AbiPutU32(out, SheetAttrDefault(w[0]));
        out[4] = static_cast<uint8_t>(SheetLabelPrefix(w[0]));
        out[5] = SheetAttrTextGet(w[0], nullptr, 0) ? 1 : 0;
        return 0;
    }, 3);
    // 423: the attribute words of a row's 256 cells (sheet, row, far out).
    HostServiceInstall(423, [](const uint16_t* w) -> uint32_t {
        auto* out = At<uint8_t>(w + 2);
        if (!out || w[0] > kMaxSheet || w[1] > kMaxRow) return kErrMemFull;
        AttrWord words[kMaxColumn + 1];
        CellAttrRunGet(AddrMake(0, w[1], w[0]), kMaxColumn + 1, words);
        for (int c = 0; c <= kMaxColumn; ++c) AbiPutU32(out + 4 * c, words[c]);
        return 0;
    }, 4);
    // 924: a sheet's column layout and view (sheet, far out): the default
    // width, 256 widths (0 hidden), 256 widths hidden columns get back,
    // the cell pointer's row and column, the top row and the left column.
    HostServiceInstall(924, [](const uint16_t* w) -> uint32_t {
        auto* out = At<uint8_t>(w + 1);
        if (!out || w[0] > kMaxSheet) return kErrMemFull;
        std::memset(out, 0, 520);
        out[0] = 9;
        ColumnLayout v;
        if (ColumnLayoutOf(0, w[0], &v)) {
            out[0] = *v.defaultWidth;
            for (int c = 0; c < 256; ++c) {
                bool own = ColExplicit(v, c) || v.widths[c] == 0;
                out[1 + c] = own ? v.widths[c] : *v.defaultWidth;
                out[257 + c] = v.widths[c] == 0 ? v.savedWidths[c] : 0;
            }
        } else {
            std::memset(out + 1, 9, 256);
        }
        ViewRecordFields view;
        if (WsSheetViewFieldsGet(0, w[0], &view)) {
            AbiPutU16(out + 513, view.pointerRow);
            out[515] = view.pointerColumn;
            AbiPutU16(out + 516, view.topRow);
            out[518] = view.leftColumn;
        }
        return 0;
    }, 3);
    // 1154: the page breaks the user set on a sheet, from a position on
    // (sheet, 0 rows or 1 columns, first position): the next one's
    // position, or 0xFFFF at the end. A row's break is its page-break
    // flag, a column's its bit in the sheet's layer record.
    HostServiceInstall(1154, [](const uint16_t* w) -> uint32_t {
        if (w[0] > kMaxSheet) return 0xFFFF;
        if (w[1]) {
            for (int c = w[2]; c <= kMaxColumn; ++c)
                if (FmtPageBreakAt(w[0], c)) return static_cast<uint32_t>(c);
            return 0xFFFF;
        }
        for (int r = w[2]; r <= kMaxRow; ++r)
            if (RowHeightGet(w[0], r) & kRowPageBreak) return static_cast<uint32_t>(r);
        return 0xFFFF;
    }, 3);
    // 443: the style record and the font of an attribute word on a sheet
    // (sheet, word, far out: 14 bytes of style record, 49 of font).
    HostServiceInstall(443, [](const uint16_t* w) -> uint32_t {
        auto* out = At<uint8_t>(w + 3);
        if (!out || w[0] > kMaxSheet) return 0xFFFF;
        FmtFontDesc font;
        int sizes[2] = {};
        std::memset(out, 0, 14);
        int number = CellStyleAccess(AddrMake(0, 0, w[0]), U32(w + 1), false, out, &font, sizes);
        std::memcpy(out + 14, &font, sizeof font);
        return static_cast<uint16_t>(number);
    }, 5);
    // 625: a program setting (property, category, far buffer, size); the
    // writer asks for the user's name (property 18 of category 0x2000).
    HostServiceInstall(625, [](const uint16_t* w) -> uint32_t {
        char* out = At<char>(w + 2);
        if (!out || w[4] == 0) return kErrMemFull;
        out[0] = 0;
        if (w[0] != 18 || w[1] != 0x2000) return 0;
        const DocPropsHooks& hooks = DocPropsHooksGet();
        if (hooks.userName && hooks.userName(out, w[4]) != kErrOk) out[0] = 0;
        out[w[4] - 1u] = 0;
        return 0;
    }, 5);
    // 943: a text of the program by its number (the file-name texts
    // first).
    HostServiceInstall(943, [](const uint16_t* w) -> uint32_t {
        // From 5345 on: the program's name of a function by its number.
        constexpr uint16_t kFunctionNames = 5345;
        constexpr uint16_t kFunctionNumbers = 512;
        if (w[0] >= kFunctionNames && w[0] < kFunctionNames + kFunctionNumbers) {
            const char* name = FunctionName(static_cast<uint16_t>(w[0] - kFunctionNames));
            return name && *name ? RingText(name) : 0;
        }
        const char* text = FileText(w[0]);
        if (!text || !*text) text = ResTextById(w[0]);
        return text ? RingText(text) : 0;
    }, 1);
    // 810: the range name whose range is exactly the one given (sheet,
    // column and row of both corners, far buffer of 16 bytes): the length
    // of its text, 0 when none has that range or the text is longer than 15.
    HostServiceInstall(810, [](const uint16_t* w) -> uint32_t {
        char* out = At<char>(w + 6);
        if (!out || w[0] > kMaxSheet || w[3] > kMaxSheet || w[1] > kMaxColumn || w[4] > kMaxColumn ||
            w[2] > kMaxRow || w[5] > kMaxRow)
            return 0;
        FarAddr name = RangeFindName(RangeMake(AddrMake(w[1], w[2], w[0]), AddrMake(w[4], w[5], w[3])));
        const char* text = name ? RangeNameText(name) : nullptr;
        size_t n = text ? std::strlen(text) : 0;
        if (n == 0 || n > 15) return 0;
        std::memcpy(out, text, n + 1);
        return static_cast<uint32_t>(n);
    }, 8);
    // 723, 724: the first and the last corner of a range name's range
    // (far name), kAddrNone when it has none; 725: its text; 726: its kind.
    HostServiceInstall(723, [](const uint16_t* w) -> uint32_t {
        RangeRecord r;
        FarAddr name = U32(w);
        return name && RangeNameRange(name, &r) == kErrOk ? r.start : kAddrNone;
    }, 2);
    HostServiceInstall(724, [](const uint16_t* w) -> uint32_t {
        RangeRecord r;
        FarAddr name = U32(w);
        return name && RangeNameRange(name, &r) == kErrOk ? r.end : kAddrNone;
    }, 2);
    HostServiceInstall(725, [](const uint16_t* w) -> uint32_t {
        FarAddr name = U32(w);
        const char* text = name ? RangeNameText(name) : nullptr;
        return text ? RingText(text) : 0;
    }, 2);
    HostServiceInstall(726, [](const uint16_t* w) -> uint32_t {
        FarAddr name = U32(w);
        return name ? RangeNameKind(name) : 0;
    }, 2);
    // 1155: the print area (0), the title columns (1) or the title rows
    // (2) of the current format-layer sheet (which, far out: sheet,
    // column and row of both corners as words); 1 when it is set.
    HostServiceInstall(1155, [](const uint16_t* w) -> uint32_t {
        auto* out = At<uint8_t>(w + 1);
        FmtLayerRecord* layer = FmtLayerCurrent();
        if (!out || !layer || w[0] > 2) return 0;
        RangeRecord r;
        if (w[0] == 0) {
            if (!layer->printRanges[0]) return 0;
            r = *layer->printRanges[0];
        } else {
            // Titles are set when both rows are (as the print job reads them).
            RangeRect t = FmtPageRangeGet(layer->page, w[0] == 1 ? FmtPage::kBorderColumns : FmtPage::kBorderRows);
            if (t.startRow == 0xFFFF || t.endRow == 0xFFFF) return 0;
            r = RangeRecordFromRect(t);
        }
        if (r.start == kAddrNone || r.end == kAddrNone) return 0;
        PutCorners(out, r.start, r.end);
        return 1;
    }, 3);
    // 1186: what the write saves (far out: first sheet, column and row,
    // last sheet, column and row, 1 for formulas or 0 for their values, as
    // words): 1 for an extract's range, 0 for the whole file.
    HostServiceInstall(1186, [](const uint16_t* w) -> uint32_t {
        auto* out = At<uint8_t>(w);
        if (!out) return 0;
        const DocTranslatorArea area = DocTranslatorAreaGet();
        std::memset(out, 0, 14);
        AbiPutU16(out + 12, area.formulas ? 1 : 0);
        if (!area.range) return 0;
        PutCorners(out, area.start, area.end);
        return 1;
    }, 2);
    // 1187: a cell's formula in its file form as an extract writes it,
    // every reference counted from the extract's first cell (sheet,
    // column, row, far buffer, far in/out size, the first cell's sheet,
    // column and row); 0, or 7 when it cannot be had.
    HostServiceInstall(1187, [](const uint16_t* w) -> uint32_t {
        auto* out = At<uint8_t>(w + 3);
        auto* size = At<uint8_t>(w + 5);
        if (!out || !size || w[0] > kMaxSheet || w[1] > kMaxColumn || w[2] > kMaxRow || w[7] > kMaxSheet ||
            w[8] > kMaxColumn || w[9] > kMaxRow)
            return 7;
        FarAddr far = FormulaRecordAt(AddrMake(w[1], w[2], w[0]));
        const auto* rec = far ? reinterpret_cast<const FormulaRecord*>(CellFarPtr(far)) : nullptr;
        if (!rec) {
            AbiPutU16(size, 0);
            return 0;
        }
        size_t room = AbiGetU16(size);
        if (FormulaCodeToFile(rec->code, rec->CodeLength(), rec->flags, out, &room, AddrMake(w[8], w[9], w[7]), 0x24))
            return 7;
        AbiPutU16(size, static_cast<uint16_t>(room));
        return 0;
    }, 10);
    // 408: the country settings (far out, 38 bytes, as the program keeps
    // them): punctuation, separators, negative style, the currency string,
    // its length and place, the time and date forms and the two flags.
    HostServiceInstall(408, [](const uint16_t* w) -> uint32_t {
        auto* out = At<uint8_t>(w);
        if (!out) return kErrMemFull;
        const IntlBlock& c = IntlBlockCur;
        std::memset(out, 0, 38);
        out[0] = c.punctuation;
        out[1] = static_cast<uint8_t>(c.decimal);
        out[2] = static_cast<uint8_t>(c.thousands);
        out[3] = static_cast<uint8_t>(c.argument);
        out[4] = c.negative;
        std::memcpy(out + 5, c.currency, 16);
        AbiPutU16(out + 21, c.currencyLength);
        AbiPutU16(out + 23, c.currencyPrefix);
        AbiPutU16(out + 25, c.timePattern);
        AbiPutU16(out + 27, c.dateFlags);
        AbiPutU16(out + 29, c.international);
        out[31] = static_cast<uint8_t>(c.dateSeparator);
        out[32] = c.dateForm;
        out[33] = c.timeForm;
        AbiPutU16(out + 34, c.flagA);
        AbiPutU16(out + 36, c.flagB);
        return 0;
    }, 2);
    // 504: the recalculation settings (far out: automatic, order, iterations).
    HostServiceInstall(504, [](const uint16_t* w) -> uint32_t {
        auto* out = At<uint8_t>(w);
        if (!out) return kErrMemFull;
        AbiPutU16(out, RecalcIsAutomatic() ? 1 : 0);
        AbiPutU16(out + 2, RecalcGetOrder());
        AbiPutU16(out + 4, RecalcGetIterations());
        return 0;
    }, 3);
}

}  // namespace

void WireTranslator() {
    // A window that starts to show a file takes what its read kept for it.
    static void (*windowOpenedBefore)(FileId) = nullptr;
    FileViewHooks views = FileViewHooksGet();
    windowOpenedBefore = views.windowOpened;
    views.windowOpened = [](FileId n) {
        if (windowOpenedBefore != nullptr) windowOpenedBefore(n);
        KeptApply(n);
    };
    FileViewHooksSet(views);
    static void (*servicesBefore)() = nullptr;
    servicesBefore = g_addinHooks.installServices;
    g_addinHooks.installServices = [] {
        if (servicesBefore != nullptr) servicesBefore();
        XlatorServicesInstall();
        XlatorWriterServicesInstall();
    };
    XlatorServicesInstall();
    XlatorWriterServicesInstall();
}

}  // namespace wiring
