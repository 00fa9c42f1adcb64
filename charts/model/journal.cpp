// The chart journal: records written before each change, and their replay.
#include "charts/model/journal.h"

#include <cstring>

#include "charts/model/names.h"
#include "charts/model/rangenames.h"
#include "charts/model/record.h"
#include "charts/model/setters.h"
#include "charts/model/working.h"
#include "core/files/openfiles.h"
#include "core/memory/farmem.h"
#include "core/memory/pool.h"
#include "core/undo/undo.h"
#include "display/objects/objects.h"
#include "display/views.h"
#include "model/names/nametable.h"

namespace {

// Saves the state of charts in the undo log as tagged byte records and applies those records when
// they are handed back. Code about to change a chart calls ChartJournalField or ChartJournalBytes
// first, while the old bytes are still in place. ChartUndoReplay branches on a record's first byte
// and either restores bytes, blocks, names or charts directly, or passes a list of sub-records to
// ApplyOps. The parts share the current-chart pointer, the refresh flag and the change source,
// which replay switches while it works.
uint16_t g_refresh = 1;
uint16_t g_source = kChartSourceUser;
ChartJournalHooks g_hooks{};
// Tell ChartCurrentAfterUndo which chart to return to. The name is used when there is one; the
// pointer serves only when the name is empty.
uint8_t* g_edited = nullptr;
char g_editedName[kChartNameBytes] = {};

// A record the log does not take because undo is not recording (or is
// replaying) is no failure of the change. Damaged records answer 9287.
ErrCode Logged(ErrCode e) { return e == kErrUndoNotRecording ? kErrOk : e; }

ErrCode Record(const uint8_t* bytes, uint32_t n) {
    // The log takes a 16-bit length. Without this test 65537 bytes would be logged as 1.
    if (n > 0xFFFF) {
        return kErrMemFull;
    }
    return Logged(UndoRecordBytes(kUndoTypeChart, bytes, static_cast<uint16_t>(n)));
}

// The name of a named chart, zero-padded into n bytes (at most 15 characters).
void NameOf(const uint8_t* chart, char* out, uint32_t n) {
    // The buffer must hold at least kChartNameBytes: up to one byte less is copied, and the
    // terminator comes from the zeros written here.
    std::memset(out, 0, n);
    const char* text = NameEntryText(chart);
    if (text != nullptr) {
        std::strncpy(out, text, kChartNameBytes - 1);
    }
}

bool IsWorking(const uint8_t* chart) { return chart[kChartOffKind] == kChartKindWorking; }

// A chart is kept in its file: changing it changes the file, so closing the
// file offers to save it. Undo brings the file's own flag back itself.
ErrCode MarkOwnerChanged(const uint8_t* chart) {
    if (g_source == kChartSourceUndo) {
        return kErrOk;
    }
    return FileMarkModified(static_cast<FileId>(MemRd16(chart + kChartOffFileId)));
}

// The named chart of a record, looked up in the chart-name file, made when
// it is missing there.
ErrCode FindOrMake(const char* name, FileId makeIn) {
    // The lookup stores its result straight into the current-chart pointer, so success also makes
    // the chart current. The name file is changed only when the chart has to be made.
    uint8_t** current = ChartCurrentAddr();
    ErrCode e = ChartNameLookup(name, current);
    if (e == kErrOk && *current != nullptr) {
        return kErrOk;
    }
    ChartNameFileSet(makeIn);
    return Logged(ChartNameFindOrCreate(name, current));
}

// Payload bytes of a sub-record kind; a kind without one (an unknown kind
// too) is its two head bytes alone.
int PayloadOf(uint8_t kind) {
    // ApplyOps steps by these sizes, so a new kind that carries data needs its size here as well
    // as its case in ApplyOne. Otherwise its payload would be read as the next sub-record.
    switch (kind) {
    case kChartOpByte:
        return 1;
    case kChartOpWord:
        return 2;
    case kChartOpReal:
        return static_cast<int>(kChartRealBytes);
    case kChartOpFormat:
    case kChartOpText:
        return 4;
    default:
        return 0;
    }
}

ErrCode ApplyOne(uint8_t kind, uint8_t code, const uint8_t* payload) {
    uint8_t* chart = ChartCurrent();
    switch (kind) {
    case kChartOpByte:
        return ChartPropSetTo(code, payload[0]);
    case kChartOpWord:
        return ChartWordSet(code, MemRd16(payload));
    case kChartOpReal:
        return ChartRealSet(code, payload);
    case kChartOpAnnounce:
        if (ChartRefreshOn()) {
            ChartChanged();
        }
        return kErrOk;
    case kChartOpFormat:
        if (chart == nullptr || code >= kChartAxes) {
            return kErrNumberOutOfRange;
        }
        MemWr32(chart + kChartOffNumberFormat + 4 * code, MemRd32(payload));
        ChartChanged();
        return kErrOk;
    case kChartOpText: {
        if (chart == nullptr || code >= kChartTexts) {
            return kErrNumberOutOfRange;
        }
        uint32_t offset = kChartOffTexts + 4 * code;
        uint32_t stored = MemRd32(payload);
        // The payload is the old text pointer itself, not the characters. If the chart holds
        // another text, that one is freed and the old pointer takes its place. If they are the
        // same, nothing is freed, since the chart still uses it.
        if (MemRd32(chart + offset) != stored) {
            MemStrFree(reinterpret_cast<char*>(ChartPtrGet(chart, offset)));
            MemWr32(chart + offset, stored);
        }
        return kErrOk;
    }
    case kChartOpAnnounceSlots:
        // Every slot's change comes to the same announcement of the chart.
        if (ChartRefreshOn()) {
            ChartChanged();
        }
        return kErrOk;
    case kChartOpUnwatch:
        return chart != nullptr ? ChartUnwatch(code, chart) : kErrOk;
    case kChartOpWatch:
        return chart != nullptr ? ChartWatch(code, chart) : kErrOk;
    default:
        return kErrOk;
    }
}

ErrCode ApplyOps(const uint8_t* ops, uint32_t length) {
    uint32_t at = 0;
    // A word sub-record takes 2 + 2 = 4 bytes, so the next one starts 4 further on. A single byte
    // left at the end is ignored.
    while (at + 2 <= length) {
        uint8_t kind = ops[at];
        uint8_t code = ops[at + 1];
        uint32_t payload = static_cast<uint32_t>(PayloadOf(kind));
        // Tested before the payload is used. Sub-records already applied stay applied when a later
        // one is cut short.
        if (at + 2 + payload > length) {
            return kErrLinkNotWorksheet;
        }
        // What a sub-record's routine would record is not recorded while
        // the log replays: that is no failure.
        if (ErrCode e = Logged(ApplyOne(kind, code, ops + at + 2))) {
            return e;
        }
        at += 2 + payload;
    }
    return kErrOk;
}

ErrCode ReplayBytes(const uint8_t* r, uint32_t length) {
    if (length < kChartUndoBytesHead) {
        return kErrLinkNotWorksheet;
    }
    uint32_t n = MemRd16(r + 2);
    // The bytes go back to the address stored in the record, so that memory must still belong to
    // the same object. A null address is accepted only with a count of 0.
    uint8_t* p = static_cast<uint8_t*>(MemNearOf(MemRd32(r + 4)));
    if (n + kChartUndoBytesHead > length || (p == nullptr && n != 0)) {
        return kErrLinkNotWorksheet;
    }
    if (n != 0) {
        std::memcpy(p, r + kChartUndoBytesHead, n);
    }
    return kErrOk;
}

ErrCode ReplayNamedField(const uint8_t* r, uint32_t length) {
    if (length < kChartUndoFieldHead) {
        return kErrLinkNotWorksheet;
    }
    // One byte longer than the 17 copied, so the name is always terminated.
    char name[18] = {};
    std::memcpy(name, r + 1, 17);
    ChartNameFileReset();
    if (ErrCode e = FindOrMake(name, FileCurrent())) {
        return e;
    }
    uint32_t count = length - kChartUndoFieldHead;
    // A record without field bytes still has an effect: the named chart has become current.
    // ChartJournalField with a length of 0 and ChartCurrentAfterUndo both rely on this.
    if (count == 0) {
        return kErrOk;
    }
    uint32_t offset = MemRd16(r + 18);
    uint8_t* chart = ChartCurrent();
    // The stored offset is the record's own; bytes beyond the chart would
    // land in whatever follows it.
    if (chart == nullptr || offset + count > kChartRecordBytes) {
        return kErrLinkNotWorksheet;
    }
    std::memcpy(chart + offset, r + kChartUndoFieldHead, count);
    return kErrOk;
}

}  // namespace

uint16_t* ChartRefreshFlagAddr() { return &g_refresh; }
bool ChartRefreshOn() { return g_refresh != 0; }
uint16_t ChartChangeSource() { return g_source; }
void ChartChangeSourceSet(uint16_t source) { g_source = source; }
void ChartJournalSetHooks(const ChartJournalHooks& hooks) { g_hooks = hooks; }

// Returns the journal to its starting state, except for the hooks, which stay installed.
void ChartJournalReset() {
    g_refresh = 1;
    g_source = kChartSourceUser;
    g_edited = nullptr;
    std::memset(g_editedName, 0, sizeof g_editedName);
}

ErrCode ChartJournalBytes(const void* p, uint32_t n) {
    if (n > kChartJournalMaxBytes) {
        return kErrMemFull;
    }
    uint8_t r[kChartUndoBytesHead + kChartJournalMaxBytes];
    r[0] = kChartUndoBytes;
    r[1] = 0;
    MemWr16(r + 2, static_cast<uint16_t>(n));
    // The address is logged beside the bytes because ReplayBytes writes to it. It must therefore
    // stay valid for as long as the record can be replayed.
    MemWr32(r + 4, MemFarOf(p));
    if (n != 0) {
        std::memcpy(r + kChartUndoBytesHead, p, n);
    }
    return Record(r, kChartUndoBytesHead + n);
}

ErrCode ChartBlockAlloc(uint32_t size, uint8_t** out) {
    auto* block = static_cast<uint8_t*>(PoolAlloc(kPoolGeneral, size, kTagChart));
    if (block == nullptr) {
        return kErrMemFull;
    }
    std::memset(block, 0, size);
    uint8_t r[8] = {kChartUndoBlock, 0};
    MemWr16(r + 2, static_cast<uint16_t>(size));
    MemWr32(r + 4, MemFarOf(block));
    // The record lets an undo free the block again. When undo is not recording, the block is still
    // handed out; on a real failure it is freed here and the caller's pointer is left alone.
    if (ErrCode e = Record(r, sizeof r)) {
        PoolFree(block, size);
        return e;
    }
    *out = block;
    return kErrOk;
}

ErrCode ChartJournalField(uint8_t* chart, uint32_t offset, uint32_t n) {
    if (chart == nullptr) {
        return kErrOk;
    }
    if (n > kChartJournalMaxField || offset + n > kChartRecordBytes) {
        return kErrNumberOutOfRange;
    }
    if (ErrCode e = MarkOwnerChanged(chart)) {
        return e;
    }
    if (IsWorking(chart)) {
        uint8_t** current = ChartCurrentAddr();
        // The pointer is logged while it holds this chart, so the log captures which chart the
        // bytes belong to. It is put back before the result is tested.
        uint8_t* saved = *current;
        *current = chart;
        ErrCode e = Logged(UndoRecordGlobal(current, sizeof *current));
        *current = saved;
        if (e != kErrOk || n == 0) {
            return e;
        }
        return ChartJournalBytes(chart + offset, n);
    }
    uint8_t r[kChartUndoFieldHead + kChartJournalMaxField];
    r[0] = kChartUndoNamedField;
    // A named chart is logged by name rather than by address, because it may be deleted and made
    // again elsewhere before the record is replayed.
    NameOf(chart, reinterpret_cast<char*>(r + 1), 17);
    MemWr16(r + 18, static_cast<uint16_t>(offset));
    if (n != 0) {
        std::memcpy(r + kChartUndoFieldHead, chart + offset, n);
    }
    return Record(r, kChartUndoFieldHead + n);
}

ErrCode ChartJournalOps(const uint8_t* bytes, uint32_t length) {
    if (ErrCode e = Record(bytes, length)) {
        return e;
    }
    // Saves no field bytes. It marks the chart's file as changed and logs which chart the
    // operations belong to.
    return ChartJournalField(ChartCurrent(), 0, 0);
}

ErrCode ChartUndoReplay(const uint8_t* record, uint32_t length) {
    uint16_t savedSource = g_source;
    g_source = kChartSourceUndo;
    ErrCode result = kErrOk;
    uint8_t r[kChartReplayMaxBytes];
    // The record is worked on as a local copy, so its length is limited by that buffer. This early
    // return must restore the change source itself.
    if (record == nullptr || length == 0 || length > sizeof r) {
        result = kErrLinkNotWorksheet;
        UndoSetStopMark(result);
        g_source = savedSource;
        return result;
    }
    std::memcpy(r, record, length);

    uint8_t** current = ChartCurrentAddr();
    uint8_t* remembered = *current;
    uint32_t ops = 0;
    bool withOps = true;
    switch (r[0]) {
    case kChartUndoBytes:
        result = ReplayBytes(r, length);
        withOps = false;
        break;
    case kChartUndoBlock:
        if (length < 8) {
            result = kErrLinkNotWorksheet;
        } else if (void* block = MemNearOf(MemRd32(r + 4))) {
            PoolFree(block, MemRd16(r + 2));
        }
        withOps = false;
        break;
    case kChartUndoRename:
        if (length < 19) {
            result = kErrLinkNotWorksheet;
        } else if (g_hooks.rename != nullptr) {
            char from[18] = {};
            char to[18] = {};
            std::memcpy(from, r + 1, 17);
            // The new name may be shorter than 17 bytes: a record of 24 bytes holds 24 - 18 = 6 of
            // them, and the zeroed buffer terminates it.
            std::memcpy(to, r + 18, length - 18 < 17 ? length - 18 : 17);
            result = Logged(g_hooks.rename(from, to));
        }
        withOps = false;
        break;
    case kChartUndoNamedField:
        result = ReplayNamedField(r, length);
        withOps = false;
        break;
    case kChartUndoCreate: {
        if (length < 19) {
            result = kErrLinkNotWorksheet;
        } else {
            char name[kChartNameBytes + 1] = {};
            std::memcpy(name, r + 1, kChartNameBytes);
            ChartNameFileSet(static_cast<FileId>(MemRd16(r + 17)));
            // Undoing a creation deletes the chart by name, in the file stored after the name.
            result = Logged(ChartDeleteNamed(name));
        }
        withOps = false;
        break;
    }
    case kChartUndoWorkingDelete: {
        if (length < 7) {
            result = kErrLinkNotWorksheet;
        } else {
            FileId file = static_cast<FileId>(MemRd16(r + 1));
            auto* chart = static_cast<uint8_t*>(MemNearOf(MemRd32(r + 3)));
            // The address is put back in the file's own entry, and also becomes the current chart
            // if that file is the current one.
            if (file == FileCurrent()) {
                *current = chart;
                if (g_hooks.viewRebuild != nullptr) {
                    g_hooks.viewRebuild();
                }
            }
            if (FileIsOpenNumber(file)) {
                FileSetLong120(file, MemFarOf(chart));
            }
        }
        withOps = false;
        break;
    }
    case kChartUndoNamedOps: {
        if (length < kChartUndoFieldHead) {
            result = kErrLinkNotWorksheet;
            withOps = false;
            break;
        }
        char name[kChartNameBytes + 1] = {};
        std::memcpy(name, r + 1, kChartNameBytes);
        FileId file = static_cast<FileId>(MemRd16(r + 18));
        ChartNameFileSet(file);
        result = FindOrMake(name, file);
        if (result != kErrOk || *current == nullptr) {
            *current = remembered;
            result = result != kErrOk ? result : kErrNamedRangeMissing;
            withOps = false;
            break;
        }
        (*current)[kChartOffKind] = r[17];
        // Zero keeps the sub-records from announcing changes that test this flag, and tells the
        // end of the replay to bring back the chart that was current before.
        g_refresh = 0;
        ops = kChartUndoFieldHead;
        break;
    }
    case kChartUndoWorkingOps: {
        if (length < 3) {
            result = kErrLinkNotWorksheet;
            withOps = false;
            break;
        }
        uint8_t* chart = ChartWorkingOf(static_cast<FileId>(MemRd16(r + 1)));
        // If the file's working chart is already current, announcements stay on and nothing needs
        // restoring. Otherwise it is made current just for these operations.
        g_refresh = chart == *current ? 1 : 0;
        *current = chart;
        ops = 3;
        break;
    }
    // Any other first byte is itself the kind of a first sub-record, so the whole record is
    // applied from byte 0 to the current chart. Record kinds and sub-record kinds therefore must
    // not share values.
    default:
        break;
    }
    if (withOps && result == kErrOk) {
        result = ApplyOps(r + ops, length - ops);
    }
    // Only the two kinds with operations on another chart clear the flag. After the remaining
    // kinds, the current chart stays as the replay left it.
    if (g_refresh == 0) {
        g_refresh = 1;
        *current = remembered;
    }
    if (result != kErrOk) {
        UndoSetStopMark(result);
    }
    g_source = savedSource;
    return result;
}

void ChartEditedSet(uint8_t* chart, const char* name) {
    g_edited = chart;
    std::memset(g_editedName, 0, sizeof g_editedName);
    if (name != nullptr) {
        std::strncpy(g_editedName, name, kChartNameBytes - 1);
    }
}

void ChartCurrentAfterUndo() {
    uint8_t** current = ChartCurrentAddr();
    if (g_editedName[0] == 0) {
        *current = g_edited;
    } else {
        // The edited chart may have been deleted and made again: it is
        // found by its name, while the sheet still shows it selected.
        *current = nullptr;
        if (SheetSelectedObjectKind(PaneCurrentSheet()) == 1) {
            // A record of the head alone, without field bytes, so replaying it selects the chart
            // by name and changes none of its contents.
            uint8_t r[kChartUndoFieldHead] = {kChartUndoNamedField};
            std::memcpy(r + 1, g_editedName, kChartNameBytes);
            ChartUndoReplay(r, sizeof r);
        }
    }
    // Also covers a name that could not be found or made, and a sheet that no longer shows a chart
    // selected.
    if (*current == nullptr) {
        *current = ChartWorkingOf(FileCurrent());
    }
}
