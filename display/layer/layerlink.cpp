/*
 * Routes document, edit and file-operation events to the records a display layer keeps for sheets
 * and files, and keeps the 256-slot sheet table in step as sheets come and go. A document event is
 * packed into a request block, dispatched by kind, and ends in a handler that attaches, opens up,
 * removes or clears records. g_link carries the pending ranges, load name, load range and busy
 * bits from one step to the next, so a first phase has to run before the phase that uses its
 * result. Work on companion files goes through a set of hooks, and a null hook selects a plain
 * fallback. Changes to a pointer table follow one order: snapshot for undo, release what drops
 * out, then move the pointers.
 */
#include "display/layer/layerlink.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/files/filename.h"
#include "core/undo/undo.h"
#include "display/display.h"
#include "display/layer/fmtmodule.h"
#include "display/objects/objects.h"
#include "display/select/selection.h"
#include "display/undo/fmtundo.h"
#include "display/views.h"
#include "model/attrs/fonttable.h"

namespace {

FmtLinkState g_link;
void* g_chainHead = nullptr;
bool g_editEventsSuspended = false;
// Working copy of the current layer's page numbers. FmtLayerDefaultsLoad fills it from the layer,
// and FmtPrintSettingsReset puts these same five values back and copies them to the layer.
uint16_t g_pageNumbers[kFmtPageNumberWords] = {1, 9999, 1, 1, 0};
uint8_t g_printJobState[26] = {};

// ---- the tables of pointers the layer owns, and their undo ----

// An undo record of one of the layer's pointer tables: which table, its
// address and the 256 pointers it held. Replaying it frees what the table
// gained since (nothing else holds those) and puts the old pointers back;
// what the table lost since is alive still, its release having waited for
// the log.
constexpr uint16_t kUndoFmtTable = 95;
constexpr int16_t kReleaseSheetLayer = -50;
constexpr int16_t kReleasePrintRange = -51;
constexpr uint8_t kTableSheets = 0;
constexpr uint8_t kTablePrintRanges = 1;
// With 8-byte pointers this is 1 + 8 + 2048 = 2057 bytes, which fits the 16-bit size that the undo
// calls take.
constexpr uint16_t kTableRecordBytes = 1 + sizeof(void*) + 256 * sizeof(void*);

// The record owns its object header, so the header goes first, while r can still be read. Null is
// accepted because empty table slots are passed in too.
void DeleteSheetLayer(SheetLayerRecord* r) {
    if (r == nullptr) return;
    SheetObjectHeaderFree(r->objects);
    delete r;
}

// The tables are handled as void pointers, so the tag has to choose the real type; deleting
// through the wrong one would skip the object header or corrupt the heap.
void DeleteEntry(uint8_t which, void* p) {
    if (which == kTableSheets) DeleteSheetLayer(static_cast<SheetLayerRecord*>(p));
    else delete static_cast<RangeRecord*>(p);
}

void ReplayTable(void* payload, uint16_t size) {
    // A short payload is dropped whole, since restoring part of a table would mix old and new
    // pointers.
    if (size < kTableRecordBytes) return;
    auto* p = static_cast<uint8_t*>(payload);
    uint8_t which = p[0];
    void** table = nullptr;
    // The address starts at byte 1 and so is not aligned for a pointer; memcpy reads it without an
    // unaligned access.
    std::memcpy(&table, p + 1, sizeof table);
    void* old[256];
    std::memcpy(old, p + 1 + sizeof(void*), sizeof old);
    if (table == nullptr) return;
    for (int i = 0; i < 256; ++i) {
        void* now = table[i];
        // Membership counts, not position, because a shift moves live records to other slots. If
        // the table held A, B and now holds A, C, B, only C is freed, and the copy below puts A, B
        // back.
        if (now == nullptr || std::find(old, old + 256, now) != old + 256) continue;
        DeleteEntry(which, now);
    }
    std::memcpy(table, old, sizeof old);
}

// The payload is the pointer itself, as ReleaseLater handed it over, not a copy of the record.
void ReleaseSheetLayer(void* data, uint16_t size) {
    if (size < sizeof(void*)) return;
    SheetLayerRecord* r = nullptr;
    std::memcpy(&r, data, sizeof r);
    DeleteSheetLayer(r);
}

void ReleasePrintRange(void* data, uint16_t size) {
    if (size < sizeof(void*)) return;
    RangeRecord* r = nullptr;
    std::memcpy(&r, data, sizeof r);
    delete r;
}

// A replay counts as not recording, so table changes made during one add no snapshot and drop
// their records at once.
bool Recording() { return UndoIsRecording() && !UndoIsReplaying(); }

// With no recording there is nothing to take back, so that code counts as success. Other errors
// pass through, and callers that test them stop before they touch the table.
ErrCode Recorded(ErrCode e) { return e == kErrUndoNotRecording ? kErrOk : e; }

// Records a table as it is before a change.
ErrCode TableSnapshot(uint8_t which, void** table) {
    if (!Recording()) return kErrOk;
    uint8_t record[kTableRecordBytes];
    record[0] = which;
    // This stores the table's own address, not its contents, so the table must stay at that
    // address for as long as the log can replay the record.
    std::memcpy(record + 1, &table, sizeof table);
    // Exactly 256 pointers are read whichever table it is, so a table passed here must have at
    // least that many slots.
    std::memcpy(record + 1 + sizeof(void*), table, 256 * sizeof(void*));
    return Recorded(UndoRecordBytes(kUndoFmtTable, record, kTableRecordBytes));
}

// A record taken out of its table goes when the undo log lets go of it (at
// once when nothing is recorded).
void ReleaseLater(uint8_t which, void* p) {
    if (p == nullptr) return;
    // The kind selects the release callback that FmtLayerLinkRegister tied to it, and so the type
    // that is finally deleted.
    int16_t kind = which == kTableSheets ? kReleaseSheetLayer : kReleasePrintRange;
    if (!Recording() || UndoDeferRelease(sizeof p, kind, &p) != kErrOk) {
        // Nothing keeps it for an undo (or the log is full): the record can
        // go only when no undo record points at it, which with the log not
        // recording is now.
        if (!Recording()) DeleteEntry(which, p);
    }
}

void** SheetTable() { return reinterpret_cast<void**>(SheetLayerTable()); }

// ---- ranges ----

bool RectEmpty(const RangeRect& r) { return r.startRow == 0xFFFF || (r.startColumn == 0xFF && r.startSheet == 0xFF); }

// Both sheet numbers are inclusive, and the cells run from column 0, row 0 to the last column and
// row.
RangeRect WholeSheets(int s0, int s1) {
    RangeRect r;
    r.startColumn = 0;
    r.startRow = 0;
    r.endColumn = kMaxColumn;
    r.endRow = kMaxRow;
    r.startSheet = static_cast<uint8_t>(s0);
    r.endSheet = static_cast<uint8_t>(s1);
    return r;
}

// The sheets of a file in group mode change together.
void WidenToGroup(int* s0, int* s1) {
    // The pair is left as it came when the sheet has no file or the file is not in group mode. In
    // a grouped file holding sheets 2 to 5, a start of 3 becomes 2 to 5.
    FileId f = FileOfSheet(*s0);
    int fs = 0;
    int fl = -1;
    if (f >= 0 && FileGetWord8(f) && FileSheetRange(f, &fs, &fl)) {
        *s0 = fs;
        *s1 = fl;
    }
}

// Opens room for count sheet records at first: the later records move up
// (those pushed past the last sheet go).
ErrCode SheetTableOpen(int first, int count) {
    if (first < 0 || first > 255 || count <= 0) return kErrOk;
    void** t = SheetTable();
    if (ErrCode e = TableSnapshot(kTableSheets, t)) return e;
    // Keeps the block inside the table: first 250 with count 10 becomes count 6, so the loops
    // below never index past 255.
    count = std::min(count, 256 - first);
    // The top count slots are the ones the shift overwrites, so their records have to be released
    // before it.
    for (int s = 256 - count; s <= 255; ++s) ReleaseLater(kTableSheets, t[s]);
    // Runs from the top down so that each slot is read before it is overwritten. With first 3 and
    // count 2, slot 255 takes 253 and so on until slot 5 takes 3.
    for (int s = 255; s >= first + count; --s) t[s] = t[s - count];
    // The moved pointers still stand here as well. Left in place, CreateRecords would take them
    // for old records and release ones that are live higher up.
    for (int s = first; s < first + count; ++s) t[s] = nullptr;
    return kErrOk;
}

// A failed allocation leaves that slot's old record in place and the loop goes on, so later sheets
// still get theirs; the failure is reported once at the end.
ErrCode CreateRecords(int first, int count) {
    void** t = SheetTable();
    if (ErrCode e = TableSnapshot(kTableSheets, t)) return e;
    bool failed = false;
    for (int s = first; s < first + count && s <= 255; ++s) {
        auto* r = new (std::nothrow) SheetLayerRecord;
        // The header is made before the record enters the table, so a record stored here has one
        // from the start.
        SheetObjectHeader* h = r != nullptr ? SheetObjectHeaderNew(s) : nullptr;
        if (h == nullptr) {
            delete r;
            failed = true;
            continue;
        }
        r->objects = h;
        void* old = t[s];
        t[s] = r;
        // The old record is released only after its slot has been overwritten, so the table does
        // not point at it if it is deleted at once. An empty slot gives null, which ReleaseLater
        // ignores.
        ReleaseLater(kTableSheets, old);
    }
    return failed ? kErrMemFull : kErrOk;
}

int FormatsLoad(int flag, int mode) {
    // The formatting module reads the default layout file and the library
    // files; what is kept here without it is the reset.
    if (mode == 0 && flag == 0) {
        // Only the page layout of the current layer is reset, as one undoable copy; with no
        // current layer the call still returns 0.
        if (FmtLayerRecord* layer = FmtLayerCurrent()) {
            FmtPageLayout def;
            FmtPageLayoutDefault(&def);
            FmtCopyUndo(layer->page.bytes, def.bytes, kFmtPageLayoutBytes);
        }
        return 0;
    }
    return mode == 1 ? -2 : 0;
}

void CopyBreaks(int sheet, const uint8_t* bits) {
    SheetLayerRecord* r = SheetLayerGet(sheet);
    if (r == nullptr || bits == nullptr) return;
    // Equal bits are skipped, so a sheet that already has these breaks adds nothing to the undo
    // log.
    if (std::memcmp(r->pageBreaks, bits, sizeof r->pageBreaks) != 0) FmtCopyUndo(r->pageBreaks, bits, sizeof r->pageBreaks);
}

}  // namespace

FmtLinkState& FmtLink() { return g_link; }

// Restores the link state and frees the block chain. The sheet table, the hooks and the working
// page numbers are left alone.
void FmtLinkReset() {
    g_link = FmtLinkState{};
    g_editEventsSuspended = false;
    FmtBlockChainFree();
}

namespace {
FmtCompanionHooks g_companionHooks;
}  // namespace

// Replaces the whole set at once, so a hook left null in the new set returns its operation to the
// fallback.
void FmtCompanionHooksSet(const FmtCompanionHooks& hooks) { g_companionHooks = hooks; }
const FmtCompanionHooks& FmtCompanionHooksGet() { return g_companionHooks; }

// Ties the table records and both deferred releases to their handlers. It has to run before the
// undo log replays or lets go of one of them.
void FmtLayerLinkRegister() {
    UndoRegisterType(kUndoFmtTable, ReplayTable);
    UndoRegisterRelease(kReleaseSheetLayer, ReleaseSheetLayer);
    UndoRegisterRelease(kReleasePrintRange, ReleasePrintRange);
}

// ---- request dispatchers ----

int FmtLayerRequest(const FmtRequestBlock& b) {
    switch (b.kind) {
    case 1:
        // The two words form one 32-bit name, low half first: w1 0x1234 and w2 0x0001 give
        // 0x00011234.
        return FmtCompanionLoad(static_cast<uint32_t>(b.w1) | (static_cast<uint32_t>(b.w2) << 16), b.w3);
    case 3: {
        int sheet = FmtCurrentSheet();
        int first = 0;
        int last = -1;
        if (sheet >= 0 && FileSheetRange(FileOfSheet(sheet), &first, &last)) {
            // The range starts at the current sheet, not at the file's first: in a file holding
            // sheets 2 to 5 with sheet 3 current, it is 3 to 5. Without a current sheet the
            // earlier range stands.
            g_link.loadFirst = sheet;
            g_link.loadLast = last;
        }
        return FormatsLoad(b.w1, b.w2);
    }
    case 4: {
        // FmtLayerEvents takes a reference, so an empty set of arguments is passed when the block
        // has none.
        FmtDocArgs none;
        return FmtLayerEvents(b.w1, b.args != nullptr ? *b.args : none);
    }
    case 5:
        return FmtLayerRowsColsChanged(b.w1, b.w2);
    default:
        return 0;
    }
}

int FmtFileRequest(const FmtFileRequestBlock& b) {
    switch (b.kind) {
    case 1:
        return g_companionHooks.save != nullptr ? g_companionHooks.save(b.spec, nullptr) : 0;
    case 4:
        // The companion written under the name the request was given.
        return g_companionHooks.save != nullptr ? g_companionHooks.save(b.spec, g_link.loadName) : 0;
    case 5: {
        FmtDocArgs a;
        a.spec = b.spec;
        a.fileType = b.fileType;
        // FmtCompanionEvent reads the flag from words[0], and phase 2 is the one phase that
        // reaches the check hook.
        a.words[0] = b.flag;
        return FmtCompanionEvent(2, a);
    }
    default:
        // Saving and writing companions and libraries, and the module's
        // shut-down, are the worksheet files' and the module's.
        return 0;
    }
}

// ---- document events ----

int DisplayDocEvent(uint16_t event, uint16_t phase, uint16_t skip, const FmtDocArgs& args) {
    if (skip != 0) return 0;
    // In phase 0 a clear-all drops only the selection list. The layer records go when the event
    // comes again with another phase.
    if (phase == 0 && event == kFmtEventClearAll) {
        SelListClear();
        return 0;
    }
    g_link.scanBound = kFmtSheetScanBound;
    // Companion events leave here, so they neither reload the device metrics nor ask for a window
    // update.
    if (event == kFmtEventCompanion) return FmtCompanionEvent(phase, args);
    FmtRequestBlock b;
    b.kind = 4;
    b.w1 = event;
    // The block only borrows the caller's arguments, which is enough because the request finishes
    // within this call.
    b.args = &args;
    int result = FmtLayerRequest(b);
    DeviceMetricsLoad();
    g_link.scanBound = kFmtSheetScanBound;
    g_link.windowUpdateDue = true;
    return result;
}

int FmtCompanionEvent(uint16_t phase, const FmtDocArgs& args) {
    // Deleting and checking companion files is the worksheet files' work;
    // without them nothing stands in the way.
    if (phase != 2 || g_companionHooks.check == nullptr) return 0;
    return g_companionHooks.check(args.spec, args.fileType, static_cast<uint16_t>(args.words[0] & 0xFFFF));
}

void FmtCompanionNameOf(const char* name, uint16_t type, bool plain, char* out, int size) {
    if (out == nullptr || size <= 0) return;
    out[0] = 0;
    if (name == nullptr) return;
    // A name that is too long is cut to size - 1 characters, which leaves room for the terminator.
    size_t n = std::min(std::strlen(name), static_cast<size_t>(size - 1));
    std::memcpy(out, name, n);
    out[n] = 0;
    if (plain || type == 4096 || type == 4098) return;
    char* dot = std::strrchr(out, '.');
    char* sep = std::max(std::strrchr(out, '\\'), std::strrchr(out, '/'));
    // A dot before the last separator belongs to a directory: "a.b/sheet" has no extension and
    // stays as it is.
    if (dot == nullptr || (sep != nullptr && dot < sep)) return;
    // These two extensions are kept in upper or lower case, so such a name is passed on as given.
    if (strcasecmp(dot, ".CW1") == 0 || strcasecmp(dot, ".CS1") == 0) return;
    // The new extension needs four characters after the stem plus a terminator. With the dot at
    // offset 5, size 10 is just enough, and with size 9 the name stays unchanged.
    if (static_cast<int>(dot - out) + 4 > size - 1) return;
    // The fifth byte is the terminator, which cuts off a longer extension: "A.JSON" becomes
    // "A.CW3".
    std::memcpy(dot, ".CW3", 5);
}

namespace {
// The page breaks are kept by sheet number: when sheets come or go they
// are computed again, so that the screen never shows a closed file's breaks
// on the sheet that now holds another.
int Repaginated(int result) {
    // Runs for a failed result too, because the argument's work is already done by then and may
    // have changed part of the table.
    FmtRepaginateAll();
    return result;
}
}  // namespace

int FmtLayerEvents(uint16_t event, const FmtDocArgs& args) {
    switch (event) {
    case kFmtEventReattach: {
        // Holds for the whole loop, so attaching the open files again leaves nothing in the undo
        // log.
        FmtUndoSuppression quiet;
        for (int i = 0; i < FileCount(); ++i) {
            FileId f = FileNumberAt(i);
            int first = 0;
            int last = -1;
            if (!FileSheetRange(f, &first, &last)) continue;
            int len = FileNameText(f, g_link.loadName, 0, false, sizeof g_link.loadName);
            g_link.hasLoadName = len > 0 && g_link.loadName[0] != 0;
            g_link.loadType = 0;
            // Has to be cleared on each pass, because FmtLayerAttach sets it on its way out;
            // otherwise the second file would be reported to the sheetsInserted hook as new
            // sheets.
            g_link.attachFix = false;
            FmtLayerAttach(g_link.hasLoadName ? kFmtEventAttachLoad : kFmtEventAttachPlain, first, last - first + 1);
        }
        return 0;
    }
    case kFmtEventAttachLoadFix:
    case kFmtEventAttachPlainFix:
        // Makes FmtSheetLayersCreate report the new sheets to the sheetsInserted hook.
        g_link.attachFix = true;
        [[fallthrough]];
    case kFmtEventOpenLoad:
    case kFmtEventAttachLoad:
    case kFmtEventAttachPlain: {
        const char* name = args.spec != nullptr ? args.spec->text : "";
        bool plain = event == kFmtEventAttachPlain || event == kFmtEventAttachPlainFix;
        // The companion name is derived in a copy: the FileSpec handed in is the open
        // file's own name, by which it is found below.
        FmtCompanionNameOf(name, args.fileType, plain, g_link.loadName, sizeof g_link.loadName);
        g_link.hasLoadName = g_link.loadName[0] != 0;
        g_link.loadType = args.fileType;
        FileId f = -1;
        // Tries the path first, then the FileSpec, and takes the current file when neither finds
        // an open one or no FileSpec was given.
        if (args.spec == nullptr || (!FileFindOpenPath(args.spec->text, &f) && !FileFindOpen(args.spec, &f))) f = FileCurrent();
        int first = 0;
        int last = -1;
        if (!FileSheetRange(f, &first, &last)) return 0;
        return FmtLayerAttach(event, first, last - first + 1);
    }
    case kFmtEventSheetsDeleted:
        return Repaginated(
            FmtSheetsRemove(static_cast<int>(args.words[0] & 0xFFFF), static_cast<int>(args.words[1] & 0xFFFF), false));
    case kFmtEventFileClosed: {
        int first = static_cast<int>(args.words[0] & 0xFFFF);
        int count = static_cast<int>(args.words[2] & 0xFFFF);
        if (first > 0) return Repaginated(FmtSheetsRemove(first, count, true));
        // Slot count is the first sheet behind a file that started at sheet 0. If count is 3 and
        // slot 3 is empty, no other file follows and the layer is cleared whole; otherwise the
        // later records move down by 3.
        if (count >= 256 || count < 0 || SheetLayerGet(count) == nullptr) return Repaginated(FmtLayerEventClearAll());
        return Repaginated(FmtSheetsRemove(0, count, true));
    }
    case kFmtEventClearAll:
        return Repaginated(FmtLayerEventClearAll());
    case kFmtEventSheetsInserted: {
        int first = static_cast<int>(args.words[0] & 0xFFFF);
        int count = static_cast<int>(args.words[1] & 0xFFFF);
        bool after = (args.words[2] & 0xFFFF) != 0;
        if (count <= 0 || first < 0 || first > 255) return 0;
        int previous = FmtCurrentSheet();
        // The number holds after the shift. With first 4 and count 2, inserting after gives sheet
        // 3, and inserting before gives sheet 6, which is the old sheet 4.
        int neighbour = after ? first - 1 : first + count;
        // Selected before the table moves, while the sheet next to the gap still has its old
        // number; the current layer below depends on this selection.
        FmtSheetSelect(after ? first - 1 : first);
        ErrCode e = SheetTableOpen(first, count);
        if (!e) e = FmtSheetLayersCreate(first, count, FmtLayerCurrent());
        // A sheet at or above the gap has moved: with first 4 and count 2, sheet 5 is now 7, while
        // sheet 3 keeps its number.
        FmtSheetSelect(previous >= first ? previous + count : previous);
        // Only a file in group mode shares its breaks, so elsewhere the new sheets start without
        // any.
        if (!e && neighbour >= 0 && neighbour <= 255 && FileOfSheet(neighbour) >= 0 &&
            FileGetWord8(FileOfSheet(neighbour)))
            FmtPageBreaksSpread(first, count, neighbour);
        return Repaginated(e);
    }
    default:
        return 0;
    }
}

int DisplayEditEvent(uint16_t event, uint16_t phase, uint16_t skip, const FmtEditArgs& args) {
    // While suspended, both phases are dropped, and the pending range stays what it was.
    if (skip != 0 || g_editEventsSuspended) return 0;
    return FmtEditEvent(event, phase, args);
}

void FmtEditEventsSuspend(bool on) { g_editEventsSuspended = on; }

int FmtEditEvent(uint16_t event, uint16_t phase, const FmtEditArgs& args) {
    switch (event) {
    case kFmtEventColumnsInserted:
    case kFmtEventRowsInserted:
    case kFmtEventColumnsDeleted:
    case kFmtEventRowsDeleted: {
        // Phase 0 only notes the range, put in order. The later phase reads its sheets from
        // g_link.pending, so the two calls must come as a pair.
        if (phase == 0) {
            RangeRecord r = args.range;
            RangeRecordNormalize(&r);
            g_link.pending = RangeRectFromRecord(r);
            return 0;
        }
        g_link.target = WholeSheets(g_link.pending.startSheet, g_link.pending.endSheet);
        static const uint16_t kCodes[] = {8, 4, 128, 64};
        FmtRequestBlock b;
        b.kind = 5;
        // The event's distance from the first one is the index, so the four event numbers must be
        // consecutive; a distance of 2 gives 128.
        b.w1 = kCodes[event - kFmtEventColumnsInserted];
        b.w2 = args.word;
        return FmtLayerRequest(b);
    }
    case kFmtEventBreaksSpread: {
        int sheet = PaneCurrentSheet();
        if (sheet < 0 || sheet > 255) return 0;
        // Here pending serves as the destination and target as the source. Target keeps the single
        // current sheet while pending is widened to the group.
        g_link.pending = WholeSheets(sheet, sheet);
        g_link.target = g_link.pending;
        int s0 = sheet;
        int s1 = sheet;
        WidenToGroup(&s0, &s1);
        g_link.pending.startSheet = static_cast<uint8_t>(s0);
        g_link.pending.endSheet = static_cast<uint8_t>(s1);
        // A group of one sheet has nothing to copy to; in a larger one FmtPageBreaksCopy passes
        // over the source sheet.
        if (s1 > s0) FmtPageBreaksCopy(g_link.pending, g_link.target);
        return 0;
    }
    default:
        return 0;
    }
}

// ---- attaching sheets ----

ErrCode FmtLayerAttach(uint16_t event, int first, int count) {
    FmtSheetSelect(first);
    g_link.loadFirst = first;
    g_link.loadLast = first + count - 1;
    // Saved and put back whole, because FileOpBegin may have set the file-operation bit already,
    // and clearing it here would end that operation early.
    uint8_t busy = g_link.busy;
    g_link.busy |= kFmtBusyFileOp | kFmtBusyAttach;
    ErrCode result = kErrOk;
    if (event == kFmtEventOpenLoad || event == kFmtEventAttachLoad || event == kFmtEventAttachLoadFix) {
        result = FmtSheetLayersCreate(first, count, FmtLayerCurrent());
        // The companion is loaded into the records just made, so it is not tried when creating
        // them failed.
        if (result == kErrOk) result = static_cast<ErrCode>(FmtCompanionLoad(0, 0xFFFF));
    } else if (event == kFmtEventAttachPlain || event == kFmtEventAttachPlainFix) {
        result = FmtSheetLayersCreate(first, count, nullptr);
        if (FmtLayerRecord* layer = FmtLayerCurrent()) {
            FmtPageWordPut(&layer->page, FmtPage::kPageWidth, 0xFFFF);
            FmtPageWordPut(&layer->page, FmtPage::kPageHeight, 0xFFFF);
        }
    }
    g_link.busy = busy;
    // Later record creation reports its sheets to the hook unless a caller clears this first, as
    // the reattach loop does.
    g_link.attachFix = true;
    return result;
}

ErrCode FmtSheetLayersCreate(int first, int count, FmtLayerRecord* layer) {
    if (count <= 0) return kErrOk;
    if (first < 0 || first > 255) return kErrOk;
    ErrCode e = CreateRecords(first, count);
    // The hook is told even when some records could not be made; the creation error is still what
    // the caller gets.
    if (g_link.attachFix) FmtSheetsShiftFix(first, count);
    // A null layer would also give each new sheet the views' style
    // defaults and clear it in the evaluator's sheet set; the views give a
    // new sheet its defaults themselves here.
    (void)layer;
    return e;
}

// ---- page breaks ----

void FmtPageBreaksCopy(const RangeRect& destination, const RangeRect& source) {
    SheetLayerRecord* from = SheetLayerGet(source.startSheet);
    if (from == nullptr) return;
    uint8_t bits[32];
    std::memcpy(bits, from->pageBreaks, sizeof bits);
    // The counter is an int because endSheet may be 255, where an 8-bit counter would wrap to 0
    // and never end. Only the source range's startSheet is read.
    for (int s = destination.startSheet; s <= destination.endSheet && s <= 255; ++s)
        if (s != source.startSheet) CopyBreaks(s, bits);
}

void FmtPageBreaksSpread(int first, int count, int sourceSheet) {
    if (count <= 0) return;
    RangeRect to;
    to.startSheet = static_cast<uint8_t>(first);
    // Clamped before it is narrowed: first 254 with count 4 ends at 257, which would otherwise
    // turn into sheet 1.
    to.endSheet = static_cast<uint8_t>(std::min(first + count - 1, 255));
    RangeRect from;
    from.startSheet = static_cast<uint8_t>(sourceSheet);
    if (sourceSheet < 0 || sourceSheet > 255) return;
    FmtPageBreaksCopy(to, from);
}

bool FmtPageBreakAt(int sheet, int column) {
    SheetLayerRecord* r = SheetLayerGet(sheet);
    if (r == nullptr || column < 0 || column > 255) return false;
    // One bit a column, lowest bit first: column 10 is bit 2 of byte 1. The 32 bytes cover columns
    // 0 to 255.
    return (r->pageBreaks[column >> 3] >> (column & 7)) & 1;
}

ErrCode FmtPageBreakSet(int sheet, int column, bool on) {
    SheetLayerRecord* r = SheetLayerGet(sheet);
    if (r == nullptr || column < 0 || column > 255) return kErrOk;
    uint8_t b = r->pageBreaks[column >> 3];
    uint8_t nb = on ? static_cast<uint8_t>(b | (1 << (column & 7))) : static_cast<uint8_t>(b & ~(1 << (column & 7)));
    // Setting a break that is already there, or clearing one that is not, writes nothing and
    // leaves the undo log alone. Otherwise just the one byte is recorded.
    if (nb == b) return kErrOk;
    return FmtCopyUndo(&r->pageBreaks[column >> 3], &nb, 1);
}

// ---- resets ----

ErrCode FmtLayerInit(FmtLayerRecord* layer) {
    if (layer == nullptr) return kErrOk;
    if (layer->file >= 0) {
        int first = FileFirstSheet(static_cast<FileId>(layer->file));
        // The resets below work on the current layer, so a sheet of this layer's file is selected
        // first. The selection is not put back here; FmtFileDataInit does that for its own call.
        if (first >= 0) FmtSheetSelect(first);
    }
    // When the selection did not make this layer current, nothing is reset, since the steps below
    // would hit another file's layer.
    if (FmtLayerCurrent() != layer) return kErrOk;
    FormatsLoad(0, 0);
    FmtLayerRangesClear();
    // An empty ring points at itself in both directions, so this drops the links to whatever was
    // in it without freeing anything.
    layer->graphics.next = &layer->graphics;
    layer->graphics.prev = &layer->graphics;
    FmtNamedStylesReset();
    return kErrOk;
}

void FmtLayerRangesClear() {
    SheetLayerRecord* r = SheetLayerGet(FmtCurrentSheet());
    FmtLayerRecord* layer = FmtLayerCurrent();
    if (r == nullptr || layer == nullptr) return;
    const uint8_t none[32] = {};
    CopyBreaks(FmtCurrentSheet(), none);
    FmtPageLayout* working = FmtPageLayoutWorking();
    std::memset(working->bytes + FmtPage::kPrintRange, 0xFF, 8);
    FmtCopyUndo(layer->page.bytes + FmtPage::kPrintRange, working->bytes + FmtPage::kPrintRange, 4);
    FmtPrintRangesClear();
}

void FmtPrintRangesClear() {
    FmtLayerRecord* layer = FmtLayerCurrent();
    if (layer == nullptr) return;
    void** table = reinterpret_cast<void**>(layer->printRanges);
    // The list is kept without gaps, so an empty first slot means an empty list, and no snapshot
    // is spent on it.
    if (table[0] != nullptr) {
        TableSnapshot(kTablePrintRanges, table);
        for (int i = 0; i < kFmtPrintRangeSlots; ++i) {
            ReleaseLater(kTablePrintRanges, table[i]);
            table[i] = nullptr;
        }
    }
}

void FmtNamedStylesReset() {
    FmtLayerRecord* layer = FmtLayerCurrent();
    if (layer == nullptr) return;
    const char* name = FmtText(3380);
    const char* description = FmtText(3379);
    for (int i = 0; i < kFmtStyleCount; ++i) {
        char field[kFmtStyleNameBytes + 64];
        // Gives "1:", "2:" and so on before the name. One character holds the number, so this
        // works for at most nine styles.
        field[0] = static_cast<char>('1' + i);
        field[1] = ':';
        std::strncpy(field + 2, name, sizeof field - 3);
        // strncpy leaves out the terminator when the name fills its space; it can write up to the
        // last byte but one, and this closes the text.
        field[sizeof field - 1] = 0;
        FmtStrCopyIfDiffers(layer->styleNames[i], kFmtStyleNameBytes, field);
        FmtStrCopyIfDiffers(layer->styleDescriptions[i], kFmtStyleDescriptionBytes, description);
        AttrWord w = 255;
        if (layer->styleWords[i] != w) FmtCopyUndo(&layer->styleWords[i], &w, sizeof w);
    }
}

void FmtPrintSettingsReset(bool apply) {
    FmtLayerRecord* layer = FmtLayerCurrent();
    if (layer == nullptr) return;
    // Header and footer are cleared by plain writes below, so their old bytes have to be saved
    // first for undo.
    FmtUndoSaveBytes(layer->header, sizeof layer->header);
    FmtUndoSaveBytes(layer->footer, sizeof layer->footer);
    layer->header[0] = 0;
    layer->footer[0] = 0;
    const uint16_t numbers[kFmtPageNumberWords] = {1, 9999, 1, 1, 0};
    std::memcpy(g_pageNumbers, numbers, sizeof numbers);
    FmtPageLayout* working = FmtPageLayoutWorking();
    FmtPageLayoutDefault(working);
    // The module adjusts a reset layout to the print defaults when asked;
    // without it the defaults stand.
    (void)apply;
    // The print range outlives the reset: it is taken from the layer into the working layout
    // before that layout overwrites the layer. In the other order the default range would replace
    // it.
    std::memcpy(working->bytes + FmtPage::kPrintRange, layer->page.bytes + FmtPage::kPrintRange, 8);
    FmtCopyUndo(layer->pageNumbers, g_pageNumbers, sizeof layer->pageNumbers);
    FmtCopyUndo(layer->page.bytes, working->bytes, kFmtPageLayoutBytes);
    const uint8_t cleared[sizeof g_printJobState] = {};
    FmtCopyUndo(g_printJobState, cleared, sizeof cleared);
}

void FmtLayerFontsReset() {
    // The blocks are freed before the reload; a flag of 1 keeps FormatsLoad from resetting the
    // page layout.
    FmtBlockChainFree();
    FormatsLoad(1, 0);
}

void FmtBlockChainPush(void* block) {
    if (block == nullptr) return;
    // The link is written over the block's first bytes, so a block must be at least one pointer
    // long and must not keep data there. It must also come from malloc, because the chain ends in
    // std::free.
    std::memcpy(block, &g_chainHead, sizeof g_chainHead);
    g_chainHead = block;
}

void FmtBlockChainFree() {
    void* p = g_chainHead;
    while (p != nullptr) {
        void* next = nullptr;
        // The link lies inside the block, so it has to be read before the block is freed.
        std::memcpy(&next, p, sizeof next);
        std::free(p);
        p = next;
    }
    g_chainHead = nullptr;
}

void** FmtBlockChainHead() { return &g_chainHead; }

uint16_t* FmtPageNumbersWorking() { return g_pageNumbers; }

void FmtLayerDefaultsLoad() {
    FmtLayerRecord* layer = FmtLayerCurrent();
    if (layer == nullptr) return;
    *FmtPageLayoutWorking() = layer->page;
    // Takes the layer's values into the working copies without an undo record; edits made there
    // and not yet copied to the layer are lost.
    std::memcpy(g_pageNumbers, layer->pageNumbers, sizeof g_pageNumbers);
}

// ---- range helpers ----

void FmtRangeEmpty(RangeRect* range) {
    if (range == nullptr) return;
    *range = RangeRect{};
}

void FmtRangeRebase(RangeRect* range) {
    if (range == nullptr) return;
    int first = std::max(g_link.loadFirst, 0);
    // Keeps last from falling below first, because std::clamp needs its bounds in order.
    int last = std::max(g_link.loadLast, first);
    // Turns sheet numbers counted from the start of the file into table numbers. With sheets 3 to
    // 5 loaded, 1 becomes 4, and 7 would be 10 and is held at 5.
    range->startSheet = static_cast<uint8_t>(std::clamp(range->startSheet + first, first, last));
    range->endSheet = static_cast<uint8_t>(std::clamp(range->endSheet + first, first, last));
}

// Returns 0 when the range has been rebased and can be used, and 1 when it is null or has been
// emptied.
int FmtRangeValidate(RangeRect* range) {
    if (range == nullptr) return 1;
    bool none = range->startColumn == 0xFF && range->startSheet == 0xFF;
    if (g_link.companionVersion == kFmtCompanionCurrent || !none) {
        FmtRangeRebase(range);
        return 0;
    }
    FmtRangeEmpty(range);
    return 1;
}

void FmtRangeClampToFile(RangeRect* range) {
    if (range == nullptr) return;
    bool none = range->startColumn == 0xFF && range->startSheet == 0xFF;
    // The range still counts sheets from the file's start. With three sheets loaded, an end of 4
    // is cut to 2, and a start of 3 empties the range.
    int span = g_link.loadLast - g_link.loadFirst + 1;
    if (!none && range->startRow != 0xFFFF && range->startSheet <= span - 1) {
        if (range->endSheet > span - 1) range->endSheet = static_cast<uint8_t>(span - 1);
        return;
    }
    FmtRangeEmpty(range);
}

void FmtLayerRangeDescribe(const uint8_t* placement, RangeRect* out) {
    if (placement == nullptr || out == nullptr) return;
    const uint8_t* p = placement + 4;
    // Two-byte values have their low byte first and are put together by hand, so neither alignment
    // nor the machine's byte order matters: 0x10, 0x01 gives 272.
    uint16_t firstRow = static_cast<uint16_t>(p[0] | (p[1] << 8));
    uint8_t firstColumn = p[2];
    uint16_t lastRow = static_cast<uint16_t>(p[7] | (p[8] << 8));
    uint8_t lastColumn = p[9];
    int16_t columnOffset = static_cast<int16_t>(p[10] | (p[11] << 8));
    int16_t rowOffset = static_cast<int16_t>(p[12] | (p[13] << 8));
    uint8_t kind = p[18];
    uint8_t sheet = p[19];
    out->startColumn = firstColumn;
    out->startSheet = sheet;
    out->startRow = firstRow;
    out->endSheet = sheet;
    out->endColumn = firstColumn;
    out->endRow = firstRow;
    // Other kinds are described by their first cell alone, which the assignments above have
    // already filled in.
    if (kind != 1) return;
    // An offset of zero or less means the object ends at the near edge of its last row and does
    // not cover it. Last row 9 with offset 0 ends at 8, and with offset 5 at 9.
    int endRow = rowOffset <= 0 ? lastRow - 1 : lastRow;
    int endColumn = columnOffset <= 0 ? lastColumn - 1 : lastColumn;
    // An object within one row and with no offset would end above its start: first and last row 4
    // give 3, which is raised to 4.
    out->endRow = static_cast<uint16_t>(std::max<int>(endRow, firstRow));
    out->endColumn = static_cast<uint8_t>(std::max<int>(endColumn, firstColumn));
}

void FmtFileSheetRange(int* first, int* last) {
    // Without a current sheet the result is 0 to -1, an empty range whose count comes out as 0.
    int f = 0;
    int l = -1;
    int sheet = FmtCurrentSheet();
    if (sheet >= 0) FileSheetRange(FileOfSheet(sheet), &f, &l);
    if (first != nullptr) *first = f;
    if (last != nullptr) *last = l;
}

// ---- file operations ----

void FileOpBegin(uint16_t event) {
    (void)event;
    // Remembered so that FileOpEnd can tell whether the operation changed the current file.
    g_link.opFile = FileCurrent();
    g_link.busy |= kFmtBusyFileOp;
}

int FileOpEnd(uint16_t event, bool sameFileCheck, const FmtDocArgs& args, int result) {
    // Cleared before the early return below, so the bit set by FileOpBegin goes on both paths.
    g_link.busy &= static_cast<uint8_t>(~kFmtBusyFileOp);
    // When the caller asks for the check and the same file is still current, no event is sent and
    // the passed result is dropped in favour of 0.
    if (sameFileCheck && FileCurrent() == g_link.opFile) return 0;
    int r = FmtLayerEvents(event, args);
    DeviceMetricsLoad();
    g_link.containerStream = false;
    g_link.scanBound = kFmtSheetScanBound;
    g_link.windowUpdateDue = true;
    // An error from the event handlers outranks the result of the file operation itself.
    return r != 0 ? r : result;
}

int FileSaveFormats(const FileSpec* spec, int first, int last, bool skip) {
    if (skip) return 0;
    g_link.loadFirst = first;
    g_link.loadLast = last;
    // The plain flag keeps the extension as given, and a null FileSpec leaves the name empty.
    FmtCompanionNameOf(spec != nullptr ? spec->text : "", 0, true, g_link.loadName, sizeof g_link.loadName);
    g_link.hasLoadName = g_link.loadName[0] != 0;
    FmtFileRequestBlock b;
    b.kind = 1;
    b.spec = spec;
    int r = FmtFileRequest(b);
    g_link.containerStream = false;
    g_link.scanBound = kFmtSheetScanBound;
    return r;
}

// ---- the least of the worksheet files' services ----

int FmtCompanionLoad(uint32_t name, uint16_t selection) {
    // The companion readers belong to the worksheet files; without them a
    // file keeps the defaults its layer was given.
    if (g_companionHooks.load == nullptr) return 0;
    return g_companionHooks.load(name, selection);
}

ErrCode FmtSheetLayersRemove(int first, int count) {
    if (first < 0 || first > 255 || count <= 0) return kErrOk;
    count = std::min(count, 256 - first);
    void** t = SheetTable();
    if (ErrCode e = TableSnapshot(kTableSheets, t)) return e;
    // Released before the shift, which overwrites these slots and would lose the pointers.
    for (int s = first; s < first + count; ++s) ReleaseLater(kTableSheets, t[s]);
    // Goes upward because each source lies above its target. With first 2 and count 3, slot 2
    // takes 5, slot 252 takes 255, and 253 to 255 become empty.
    for (int s = first; s <= 255; ++s) t[s] = s + count <= 255 ? t[s + count] : nullptr;
    return kErrOk;
}

ErrCode FmtSheetLayersClear() {
    void** t = SheetTable();
    if (ErrCode e = TableSnapshot(kTableSheets, t)) return e;
    for (int s = 0; s <= 255; ++s) {
        ReleaseLater(kTableSheets, t[s]);
        t[s] = nullptr;
    }
    // Sheet 0 gets a fresh record straight away, and the result of making it is what the caller
    // sees.
    return CreateRecords(0, 1);
}

// The layer's ranges, page breaks and drawn objects follow the cells
// through the worksheet files; without them only the records follow.
ErrCode FmtSheetsRemove(int first, int count, bool file) {
    // The hook replaces the removal below rather than adding to it, so it has to take the records
    // out of the table itself.
    if (g_companionHooks.sheetsRemoved != nullptr) return g_companionHooks.sheetsRemoved(first, count, file ? 1 : 0);
    return FmtSheetLayersRemove(first, count);
}

ErrCode FmtSheetsShiftFix(int first, int count) {
    // The sign of count picks the hook, and the deletion hook gets the size without it: -2 is
    // passed on as 2. Zero does nothing.
    if (count > 0 && g_companionHooks.sheetsInserted != nullptr) return g_companionHooks.sheetsInserted(first, count);
    if (count < 0 && g_companionHooks.sheetsDeleted != nullptr) return g_companionHooks.sheetsDeleted(first, -count);
    return kErrOk;
}

ErrCode FmtLayerRowsColsChanged(uint16_t code, uint16_t within) {
    if (g_companionHooks.rowsColsChanged == nullptr) return kErrOk;
    // The hook takes these two in the opposite order to this function.
    return g_companionHooks.rowsColsChanged(within, code);
}

ErrCode FmtLayerEventClearAll() {
    if (g_companionHooks.clearAll != nullptr) return g_companionHooks.clearAll();
    return FmtSheetLayersClear();
}

int FmtPrintRangeAdd(const RangeRect& range) {
    FmtLayerRecord* layer = FmtLayerCurrent();
    if (layer == nullptr || RectEmpty(range)) return 0;
    int n = FmtPrintRangeCount(layer);
    // The last slot is kept empty, so a full list still ends in a null pointer.
    if (n >= kFmtPrintRangeSlots - 1) return 0;
    auto* r = new (std::nothrow) RangeRecord(RangeRecordFromRect(range));
    if (r == nullptr) return 0;
    void** table = reinterpret_cast<void**>(layer->printRanges);
    // The snapshot comes before the new pointer is stored, so a replay sees the record as gained
    // since and frees it. If it fails, the record is in no table yet and is deleted here.
    if (TableSnapshot(kTablePrintRanges, table) != kErrOk) {
        delete r;
        return 0;
    }
    layer->printRanges[n] = r;
    return 1;
}

ErrCode FmtPrintRangeRemove(FmtLayerRecord* layer, int index) {
    if (layer == nullptr || index < 0 || index >= kFmtPrintRangeSlots || layer->printRanges[index] == nullptr)
        return kErrOk;
    void** table = reinterpret_cast<void**>(layer->printRanges);
    if (ErrCode e = TableSnapshot(kTablePrintRanges, table)) return e;
    ReleaseLater(kTablePrintRanges, table[index]);
    // Closes the gap, because FmtPrintRangeCount stops at the first null slot: A, B, C without
    // index 1 becomes A, C, where a hole would hide C.
    for (int i = index; i < kFmtPrintRangeSlots - 1; ++i) table[i] = table[i + 1];
    table[kFmtPrintRangeSlots - 1] = nullptr;
    return kErrOk;
}

int FmtPrintRangeCount(const FmtLayerRecord* layer) {
    if (layer == nullptr) return 0;
    int n = 0;
    while (n < kFmtPrintRangeSlots && layer->printRanges[n] != nullptr) ++n;
    return n;
}

ErrCode FmtFileDataInit(FileId n) {
    FmtLayerRecord* layer = FmtLayerOfFile(n);
    if (layer == nullptr) return kErrMemFull;
    int first = 0;
    int last = -1;
    if (!FileSheetRange(n, &first, &last)) return kErrOk;
    int previous = FmtCurrentSheet();
    ErrCode e = CreateRecords(first, last - first + 1);
    // The style names set by FmtLayerInit come from FmtText, so the defaults wait for the text
    // file. The records above are made either way, outside the suppression, and so can still be
    // undone.
    if (e == kErrOk && FmtTextFileLoaded()) {
        // A new layer has nothing to take back: its defaults are not
        // recorded for undo.
        FmtUndoSuppression quiet;
        e = FmtLayerInit(layer);
    }
    // FmtLayerInit may have selected the file's first sheet, so the caller's selection is put back
    // after a failure too.
    FmtSheetSelect(previous);
    g_link.attachFix = true;
    return e;
}

// Takes no snapshot and defers nothing, so no undo record of this table may be replayed
// afterwards: it would bring back pointers to freed records.
void FmtSheetLayersFreeAll() {
    void** t = SheetTable();
    for (int s = 0; s <= 255; ++s) {
        DeleteSheetLayer(static_cast<SheetLayerRecord*>(t[s]));
        t[s] = nullptr;
    }
}
