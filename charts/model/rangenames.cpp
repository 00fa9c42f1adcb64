// Chart range names and range watches.
#include "charts/model/rangenames.h"

#include <cstring>

#include "charts/charts.h"
#include "charts/drawlayer/chart/place.h"
#include "charts/model/journal.h"
#include "charts/model/names.h"
#include "charts/model/record.h"
#include "charts/model/setters.h"
#include "charts/model/working.h"
#include "core/memory/farmem.h"
#include "core/memory/pool.h"
#include "core/undo/undo.h"
#include "model/cells/refnode.h"
#include "model/names/rangenames.h"
#include "model/recalc/watch.h"

namespace {

// Ties a chart's range slots to hidden range names, and to watches that redraw the chart when the
// cells behind them change. A slot and the chart's key or id are coded into a name, the name model
// finds the node for it, and a watch on that node calls back into ChartRefresh. The record holds
// the watch list; ChartWatch and ChartUnwatch keep it, the handles and the undo log in step.
// Define and clear drop the watch before they touch the name. The walks over files and charts use
// the same two routines to rebuild or remove watches in bulk.
constexpr int kChartMaxSlot = kChartRangeSlots - 1;  // 181

// The shared name buffer: 0x19, two or three characters, four hex digits
// at most, and the terminator.
char g_name[kChartNameBytes];

// A watch handle: the pooled block the watch list points at, holding the
// range watch of the recalculation. Pooled blocks are aligned to 4 bytes
// only, so the handle is packed.
#pragma pack(push, 1)
struct WatchHandle {
    // Owned by the handle: ChartUnwatch frees the watch first and then the handle that the watch's
    // callback argument points at.
    RangeWatch* watch;
    // The callback receives only the handle, so this leads it back to the record. The record must
    // stay at this address for as long as the watch lives.
    uint8_t* chart;
    uint32_t walk;      // the walk in which this watch last announced
};
#pragma pack(pop)

// ChartWatch answers kErrOk for these slots without making a watch, so loops over the slots need
// not sort them out.
bool NeverWatched(int slot) { return slot == 54 || slot == 55 || slot == 56 || slot == 59 || slot > kChartMaxSlot; }

uint16_t WatchCount(const uint8_t* chart) { return MemRd16(chart + kChartOffWatchCount); }

uint8_t* WatchList(const uint8_t* chart) { return ChartPtrGet(chart, kChartOffWatchList); }

// Entries stand in the order the watches were made, not by slot, so the search is linear.
// ChartWatch asks here first, which keeps a slot from being listed twice.
int WatchIndex(const uint8_t* chart, int slot) {
    const uint8_t* list = WatchList(chart);
    if (list == nullptr) {
        return -1;
    }
    for (int i = 0; i < WatchCount(chart); ++i) {
        if (MemRd16(list + kChartRangeWatchBytes * i + 4) == slot) {
            return i;
        }
    }
    return -1;
}

// Replaces the list by one of count entries (the first count of the old
// list, plus a new last entry when count grew); null when memory ran out.
bool WatchListResize(uint8_t* chart, uint16_t count, int keep) {
    uint8_t* old = WatchList(chart);
    uint16_t oldCount = WatchCount(chart);
    uint8_t* list = nullptr;
    // A count of zero needs no block: the old list is freed and the record's list field becomes
    // null.
    if (count != 0) {
        list = static_cast<uint8_t*>(PoolAlloc(kPoolGeneral, kChartRangeWatchBytes * count, kTagChart));
        if (list == nullptr) {
            // Nothing has been changed yet, so the old list and its count still stand for the
            // caller.
            return false;
        }
        // Growing from 3 to 4 entries with keep 3 copies 3 and leaves the last one for the caller
        // to fill; shrinking from 3 to 2 copies 2.
        int copied = keep < count ? keep : count;
        if (old != nullptr && copied > 0) {
            std::memcpy(list, old, static_cast<size_t>(kChartRangeWatchBytes) * copied);
        }
    }
    if (old != nullptr) {
        PoolFree(old, kChartRangeWatchBytes * oldCount);
    }
    ChartPtrSet(chart, kChartOffWatchList, list);
    MemWr16(chart + kChartOffWatchCount, count);
    return true;
}

// Names that reach into another file are drawn from their names alone.
bool ReachesOtherFile(uint32_t node) {
    // Follows a name that stands for another name, looking at three nodes at most, so a chain of
    // names cannot hold the loop. A node that is not a name node ends it early.
    for (int i = 0; i < 3 && node != 0; ++i) {
        uint8_t kind = RefNodeKind(node);
        if (kind == kNodeLinkedName || kind == kNodeLinkedNameOfFile || kind == kNodeDoubleRef) {
            return true;
        }
        if (!RefNodeIsNameNode(node)) {
            break;
        }
        node = RefNodeTarget(node);
    }
    return false;
}

// The index must be below the chart's watch count, as neither it nor a null list is tested here.
WatchHandle* HandleAt(const uint8_t* chart, int i) {
    return static_cast<WatchHandle*>(MemNearOf(MemRd32(WatchList(chart) + kChartRangeWatchBytes * i)));
}

// Several slots of a chart may hold the cell that changed: the chart is
// announced once in a walk, by the first of them.
int RangeWatchCallback(void* arg, uint16_t) {
    auto* handle = static_cast<WatchHandle*>(arg);
    uint32_t walk = RangeWatchWalkNumber();
    for (int i = 0; i < WatchCount(handle->chart); ++i) {
        const WatchHandle* other = HandleAt(handle->chart, i);
        if (other != nullptr && other != handle && other->walk == walk) {
            return 0;
        }
    }
    // The walk number is stored before the refresh, so the chart's other handles called later in
    // this walk find it and stay silent.
    handle->walk = walk;
    ChartRefresh(handle->chart);
    return 0;
}

// Only capital letters count, matching the digits ChartRangeName writes; a lower-case digit makes
// the whole name no chart's.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The sub-record that undoes a watch change, marked as the chart's. The
// log answers 9491 while it does not record (during a replay too): there
// is nothing to keep then.
ErrCode Journal(uint8_t* chart, const uint8_t op[2]) {
    // The two operation bytes go in first, then an empty field record that names the chart they
    // apply to.
    ErrCode e = UndoRecordBytes(kUndoTypeChart, op, 2);
    if (e == kErrOk) {
        e = ChartJournalField(chart, 0, 0);
    }
    return e == kErrUndoNotRecording ? kErrOk : e;
}

}  // namespace

// The result lies in the shared buffer and lasts until the next call. A null chart or a slot
// outside 0-181 gives an empty text.
const char* ChartRangeName(int slot, const uint8_t* chart) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::memset(g_name, 0, sizeof g_name);
    if (chart == nullptr || slot < 0 || slot > kChartMaxSlot) {
        return g_name;
    }
    uint8_t key = chart[kChartOffKind];
    g_name[0] = static_cast<char>(kChartNameLead);
    // A zero key byte would end the text after its first character, so a chart with key 0 is named
    // by its id in the longer form below.
    if (key != 0) {
        g_name[1] = static_cast<char>(key);
        g_name[2] = static_cast<char>(kChartNameLetter);
        // Adding 32 keeps slot 0 from writing a terminator. One character serves slots 0-63.
        if (slot < 64) {
            g_name[3] = static_cast<char>(slot + 32);
        } else {
            // Slot 100 is 1 * 64 + 36, which gives 'G' and then character 68; the decoder takes
            // (71 - 70) * 64 + (68 - 32) and is back at 100.
            g_name[3] = static_cast<char>(kChartNameLetter + slot / 64 - 1);
            g_name[4] = static_cast<char>(slot % 64 + 32);
        }
        return g_name;
    }
    uint16_t id = MemRd16(chart + kChartOffId);
    // Here the slot always fits one byte: slot 181 becomes 213. The id follows as four digits,
    // high digit first, so 0x01AB is written 01AB.
    g_name[1] = static_cast<char>(slot + 32);
    g_name[2] = static_cast<char>(kChartNameLetter);
    for (int i = 0; i < 4; ++i) {
        g_name[3 + i] = kDigits[(id >> (12 - 4 * i)) & 0xF];
    }
    return g_name;
}

const char* ChartSlotName(int slot) { return ChartRangeName(slot, ChartCurrent()); }

// The length alone tells the forms apart: 4 and 5 characters carry a key, 7 a slot and an id. The
// outputs may be null and are written only when the answer is 1.
int ChartRangeNameDecode(const char* text, int* key, int* slot, int* id) {
    if (text == nullptr) {
        return 0;
    }
    // Read as unsigned bytes, because keys and slot characters above 127 would turn negative in a
    // signed char.
    const uint8_t* t = reinterpret_cast<const uint8_t*>(text);
    size_t n = std::strlen(text);
    if (n < 4 || t[0] != kChartNameLead || t[2] != kChartNameLetter) {
        return 0;
    }
    int k = 0;
    int s = -1;
    int v = 0;
    if (n == 4) {
        k = t[1];
        s = t[3] - 32;
    } else if (n == 5) {
        k = t[1];
        s = (t[3] - 70) * 64 + (t[4] - 32);
    } else if (n == 7) {
        // The key stays 0 in this form, which tells the caller to go by the id.
        s = t[1] - 32;
        for (int i = 3; i < 7; ++i) {
            int h = HexValue(text[i]);
            if (h < 0) {
                return 0;
            }
            v = v * 16 + h;
        }
    } else {
        return 0;
    }
    // A name whose slot characters fall outside the slots (a byte below
    // the first slot character) belongs to no chart.
    if (s < 0 || s > kChartMaxSlot) {
        return 0;
    }
    if (key != nullptr) {
        *key = k;
    }
    if (slot != nullptr) {
        *slot = s;
    }
    if (id != nullptr) {
        *id = v;
    }
    return 1;
}

FileId ChartFileOf(const uint8_t* chart) {
    return chart != nullptr ? static_cast<FileId>(MemRd16(chart + kChartOffFileId)) : FileId{-1};
}

uint32_t ChartRangeNode(int slot, FileId file, const uint8_t* chart) {
    if (chart == nullptr || slot < 0 || slot > kChartMaxSlot) {
        return 0;
    }
    return RangeNameFind(ChartRangeName(slot, chart), file);
}

// Without a current chart the file is -1 and the answer 0, so callers need not test for a chart
// first.
uint32_t ChartSlotNode(int slot) {
    const uint8_t* chart = ChartCurrent();
    return ChartRangeNode(slot, ChartFileOf(chart), chart);
}

uint32_t ChartSeriesSlotNode(int series, int attribute) { return ChartSlotNode(ChartSlotOf(series, attribute)); }

ErrCode ChartSlotDefine(int slot, uint8_t* chart, uint32_t start, uint32_t end) {
    if (chart == nullptr || slot < 0 || slot > kChartMaxSlot) {
        return kErrBadRef;
    }
    // The old watch sits on what the name reached before; were it kept, ChartWatch below would
    // find the slot watched and never look at the new range.
    if (ErrCode e = ChartUnwatch(slot, chart)) {
        return e;
    }
    FileId file = ChartFileOf(chart);
    if (ErrCode e = RangeNameHiddenAssign(ChartRangeName(slot, chart), start, end, file)) {
        return e;
    }
    // Also succeeds without a watch, for a slot that is never watched or a name that reaches
    // another file.
    return ChartWatch(slot, chart);
}

ErrCode ChartSlotClear(int slot) {
    uint8_t* chart = ChartCurrent();
    if (chart == nullptr) {
        return kErrOk;
    }
    // The watch was made on the name's node, so it goes while that node still exists.
    if (ErrCode e = ChartUnwatch(slot, chart)) {
        return e;
    }
    uint32_t node = ChartRangeNode(slot, ChartFileOf(chart), chart);
    return node != 0 ? RangeNameDelete(node) : kErrOk;
}

int ChartSeriesHasRange(int series) {
    uint32_t node = ChartSeriesSlotNode(series, 0);
    if (node == 0) {
        return 0;
    }
    // A name that reaches into another file counts as a range even when its node does not answer
    // as one.
    return RefNodeNotRange(node) == 0 || ReachesOtherFile(node) ? 1 : 0;
}

int ChartAnySeriesRange() {
    for (int s = 0; s < kChartMaxSeries; ++s) {
        if (ChartSeriesHasRange(s)) {
            return 1;
        }
    }
    return 0;
}

int ChartWatched(int slot, const uint8_t* chart) { return chart != nullptr && WatchIndex(chart, slot) >= 0 ? 1 : 0; }

ErrCode ChartWatch(int slot, uint8_t* chart) {
    // Having nothing to do is success, which lets callers repeat the call freely.
    if (chart == nullptr || slot < 0 || NeverWatched(slot) || WatchIndex(chart, slot) >= 0) {
        return kErrOk;
    }
    uint32_t node = ChartRangeNode(slot, ChartFileOf(chart), chart);
    // A slot without a name, or one whose name leads to another file, gets no watch and no error.
    if (node == 0 || ReachesOtherFile(node)) {
        return kErrOk;
    }
    auto* handle = static_cast<WatchHandle*>(PoolAlloc(kPoolGeneral, sizeof(WatchHandle), kTagChart));
    if (handle == nullptr) {
        return kErrMemFull;
    }
    handle->chart = chart;
    handle->walk = 0;
    // The change code is the slot plus 91, so slot 25 reports 116.
    handle->watch = RangeWatchAdd(RangeWatchCallback, static_cast<uint16_t>(slot + kChartWatchCodeBase), handle, node,
                                  false);
    uint16_t count = WatchCount(chart);
    // The watch comes before the list grows, so the list never holds an entry without one. If
    // either step fails, both are undone and the record is as before.
    if (handle->watch == nullptr || !WatchListResize(chart, static_cast<uint16_t>(count + 1), count)) {
        RangeWatchFree(handle->watch);
        PoolFree(handle, sizeof(WatchHandle));
        return kErrMemFull;
    }
    // The resize copied only the old entries; the new last one holds no valid data until these two
    // writes.
    uint8_t* entry = WatchList(chart) + kChartRangeWatchBytes * count;
    MemWr32(entry, MemFarOf(handle));
    MemWr16(entry + 4, static_cast<uint16_t>(slot));
    // The log gets the opposite operation, since undoing a new watch means removing it.
    // ChartUnwatch records the reverse.
    const uint8_t op[2] = {kChartOpUnwatch, static_cast<uint8_t>(slot)};
    return Journal(chart, op);
}

// A slot without a watch is success and leaves nothing in the undo log.
ErrCode ChartUnwatch(int slot, uint8_t* chart) {
    int i = chart != nullptr ? WatchIndex(chart, slot) : -1;
    if (i < 0) {
        return kErrOk;
    }
    uint8_t* list = WatchList(chart);
    auto* handle = static_cast<WatchHandle*>(MemNearOf(MemRd32(list + kChartRangeWatchBytes * i)));
    if (handle != nullptr) {
        RangeWatchFree(handle->watch);
        PoolFree(handle, sizeof(WatchHandle));
    }
    // Close the gap, then let the list shrink to its exact size.
    uint16_t count = WatchCount(chart);
    // With 4 entries and i at 1, the 4 - 1 - 1 = 2 entries behind it move down one place.
    std::memmove(list + kChartRangeWatchBytes * i, list + kChartRangeWatchBytes * (i + 1),
                 static_cast<size_t>(kChartRangeWatchBytes) * (count - i - 1));
    if (!WatchListResize(chart, static_cast<uint16_t>(count - 1), count - 1)) {
        // The old list stays, one entry too long; forget the last one.
        MemWr16(chart + kChartOffWatchCount, static_cast<uint16_t>(count - 1));
    }
    const uint8_t op[2] = {kChartOpWatch, static_cast<uint8_t>(slot)};
    return Journal(chart, op);
}

// Slots already watched are passed over, so this can complete a partly watched chart. The first
// error ends the loop and is not reported.
void ChartWatchAll(uint8_t* chart) {
    for (int slot = 0; slot < kChartWatchedSlots; ++slot) {
        if (ChartWatch(slot, chart) != kErrOk) {
            return;
        }
    }
}

void ChartUnwatchAll(uint8_t* chart) {
    for (int slot = 0; slot < kChartWatchedSlots; ++slot) {
        if (ChartUnwatch(slot, chart) != kErrOk) {
            return;
        }
    }
}

void ChartRefresh(uint8_t* chart) {
    if (chart == nullptr) {
        return;
    }
    // A named chart only has the graphics of its file refreshed; the working chart must also be
    // announced as changed.
    if (chart[kChartOffKind] != kChartKindWorking) {
        ChartFileGraphicsRefresh(ChartFileOf(chart));
        return;
    }
    // The frames on the sheets that show the working chart follow it too.
    DrawFileGraphicsRefresh(ChartFileOf(chart));
    ChartChanged();
}

int ChartForEachInFile(FileId file, ChartRoutine routine, void* ctx) {
    if (!FileIsOpenNumber(file) || routine == nullptr) {
        return 0;
    }
    // Routines may look up charts by name or key, which depends on the name file, so it is
    // switched for the walk and put back afterwards.
    FileId saved = ChartNameFile();
    ChartNameFileSet(file);
    int answer = 0;
    if (uint8_t* working = ChartWorkingOf(file)) {
        answer = routine(working, ctx);
    }
    // The working chart comes first, and a nonzero answer from it keeps the named charts from
    // being visited.
    if (answer == 0) {
        answer = ChartNamedWalk(file, routine, ctx);
    }
    ChartNameFileSet(saved);
    return answer;
}

int ChartForEach(ChartRoutine routine, void* ctx) {
    for (int i = 0; i < FileCount(); ++i) {
        FileId file = FileNumberAt(i);
        if (int answer = ChartForEachInFile(file, routine, ctx)) {
            return answer;
        }
    }
    return 0;
}

namespace {

struct RewatchMode {
    bool full;
    bool refreshAll;
};

// The answer is always 0, so the walk reaches every chart even if one of them ran into an error.
int Rewatch(uint8_t* chart, void* ctx) {
    const auto* mode = static_cast<const RewatchMode*>(ctx);
    uint16_t before = WatchCount(chart);
    if (mode->full) {
        FileId file = ChartFileOf(chart);
        for (int slot = 0; slot < kChartWatchedSlots; ++slot) {
            uint32_t node = ChartRangeNode(slot, file, chart);
            // Both calls do nothing when the slot is already as wanted, so only real differences
            // touch the list and the undo log.
            ErrCode e = node != 0 && !ReachesOtherFile(node) ? ChartWatch(slot, chart) : ChartUnwatch(slot, chart);
            if (e != kErrOk) {
                break;
            }
        }
    }
    // Unless all are to be refreshed, a chart is redrawn only if its number of watches changed.
    if (mode->refreshAll || WatchCount(chart) != before) {
        ChartRefresh(chart);
    }
    return 0;
}

int Unwatch(uint8_t* chart, void*) {
    ChartUnwatchAll(chart);
    return 0;
}

}  // namespace

void ChartRewatchAll(int full) {
    // A nonzero argument rebuilds the watches and redraws the charts whose count changed; zero
    // leaves the watches alone and redraws all.
    RewatchMode mode{full != 0, full == 0};
    ChartForEach(Rewatch, &mode);
}

void ChartUnwatchEverything() { ChartForEach(Unwatch, nullptr); }

// Must run while the node still has its old text and owner, as both are read here to find the
// chart. The outputs are set to no chart first, so each early return leaves them valid.
ErrCode ChartRangeNameDropped(uint32_t node, int* slot, uint8_t** chart) {
    if (slot != nullptr) {
        *slot = -1;
    }
    if (chart != nullptr) {
        *chart = nullptr;
    }
    int key = 0;
    int s = -1;
    int id = 0;
    if (node == 0 || !ChartRangeNameDecode(RangeNameText(node), &key, &s, &id)) {
        return kErrOk;
    }
    FileId file = RangeNameOwner(node);
    if (!FileIsOpenNumber(file)) {
        return kErrOk;
    }
    uint8_t* found = nullptr;
    // The working chart hangs off its file rather than standing in the name table, so its key is
    // tested apart from the others.
    if (key == kChartKindWorking) {
        found = ChartWorkingOf(file);
    } else {
        ChartNameFileSet(file);
        found = ChartFindByKey(key, id);
    }
    if (found == nullptr) {
        return kErrOk;
    }
    if (slot != nullptr) {
        *slot = s;
    }
    if (chart != nullptr) {
        *chart = found;
    }
    return ChartUnwatch(s, found);
}

// What another file's ranges show may differ now: every chart is redrawn,
// with the watches its names allow.
void ChartLinkChanged(FileId, bool) {
    RewatchMode mode{true, true};
    ChartForEach(Rewatch, &mode);
}
