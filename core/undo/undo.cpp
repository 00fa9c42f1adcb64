// The undo log.
//
// Deferred release node (payload of a type 29 record): +0 far address of the
// next node, +4 far address of the tail before this node was added (its
// predecessor), +8 i16 kind, +10 the kind's data.
#include "core/undo/undo.h"

#include <cstring>

#include "core/app/hooks.h"
#include "core/memory/farmem.h"
#include "core/memory/pool.h"
#include "core/memory/scratch.h"

namespace {

constexpr uint32_t kNodeNext = 0;
constexpr uint32_t kNodePrev = 4;
constexpr uint32_t kNodeKind = 8;
constexpr uint32_t kNodeData = 10;
constexpr int kReleaseKinds = 128;  // kinds -1 .. -128 may have routines

// Slots for a saved view: Start is taken at each UndoBeginCommand, Step at UndoMarkStep, and
// Return is the view a full undo goes back to. Rollback restores from Step, so UndoCommand copies
// Return there first.
enum View { kViewStart = 0, kViewStep = 1, kViewReturn = 2 };

// Holds two lists over the same memory. Records form a chain from the newest (head) to older ones,
// and the payloads of deferred records form a second, doubly linked list of pending releases. Both
// must shrink together when a record leaves the log.
struct UndoLog {
    int16_t state = kUndoOff;
    // Nonzero makes new records extend the existing unit instead of discarding it.
    uint16_t join = 0;
    uint16_t replaying = 0;
    // Set from an apply routine to end the replay after the current record.
    uint16_t stopMark = 0;
    uint8_t* head = nullptr;
    uint8_t* stepMark = nullptr;
    uint16_t scratch = kScratchNone;
    // Set while releases run. It blocks a nested discard and makes deferred releases take effect
    // at once.
    uint8_t discarding = 0;
    uint8_t* deferHead = nullptr;
    uint8_t* deferTail = nullptr;
    uint8_t panes[3][kUndoPaneRecord] = {};
    uint16_t cursor[3] = {};
    UndoApplyProc apply[kUndoTypeCount] = {};
    // Indexed by the negated kind, so kind -128 needs index 128 and the table one extra element.
    UndoReleaseProc release[kReleaseKinds + 1] = {};
    UndoHooks hooks{};
};

UndoLog g_undo;

inline uint8_t* Near(FARADDR f) { return static_cast<uint8_t*>(MemNearOf(f)); }
inline FARADDR Far(const void* p) { return p == nullptr ? 0 : MemFarOf(p); }
inline uint8_t* RecNext(const uint8_t* rec) { return Near(MemRd32(rec + UndoRecord::kLink)); }
inline uint16_t RecSize(const uint8_t* rec) { return MemRd16(rec + UndoRecord::kSize); }
inline uint16_t RecType(const uint8_t* rec) { return MemRd16(rec + UndoRecord::kType); }
inline uint8_t* Payload(uint8_t* rec) { return rec + kUndoRecordHeader; }

// Large records live in pool 0; every other record in the log's scratch pool.
inline bool IsLarge(const uint8_t* rec) { return PoolOfPointer(rec) == kPoolZero; }

// If a hook is not set, the slot keeps its previous contents for that part.
void SaveView(View v) {
    if (g_undo.hooks.panesSave) {
        g_undo.hooks.panesSave(g_undo.panes[v]);
    }
    if (g_undo.hooks.cursorGet) {
        g_undo.cursor[v] = g_undo.hooks.cursorGet();
    }
}

void CopyView(View to, View from) {
    std::memcpy(g_undo.panes[to], g_undo.panes[from], kUndoPaneRecord);
    g_undo.cursor[to] = g_undo.cursor[from];
}

// Decides by kind how to read the data. A positive kind is itself the block size: kind 100 frees
// 100 bytes at the far address in data. A sized release has just the address, and a block release
// has a 16-bit size followed by the address. Other negative kinds go to their registered routine;
// without one, nothing happens.
void PerformRelease(int16_t kind, uint8_t* data, uint16_t size) {
    if (kind >= 1) {
        PoolFree(Near(MemRd32(data)), static_cast<uint16_t>(kind));
    } else if (kind == kUndoReleaseSized) {
        PoolFreeSized(Near(MemRd32(data)));
    } else if (kind == kUndoReleaseBlock) {
        PoolFree(Near(MemRd32(data + 2)), MemRd16(data));
    } else if (kind < 0 && -kind <= kReleaseKinds && g_undo.release[-kind] != nullptr) {
        g_undo.release[-kind](data, size);
    }
}

// Cuts the deferred list back to the given tail (null: empty).
void CutDeferred(uint8_t* tail) {
    g_undo.deferTail = tail;
    if (tail != nullptr) {
        MemWr32(tail + kNodeNext, 0);
    } else {
        g_undo.deferHead = nullptr;
    }
}

// The kind -2 node that releases a large record, or null.
uint8_t* FindLargeNode(const uint8_t* rec) {
    FARADDR far = Far(rec);
    for (uint8_t* n = g_undo.deferTail; n != nullptr; n = Near(MemRd32(n + kNodePrev))) {
        if (static_cast<int16_t>(MemRd16(n + kNodeKind)) == kUndoReleaseSized && MemRd32(n + kNodeData) == far) {
            return n;
        }
    }
    return nullptr;
}

// Takes a node out of the middle of the deferred list.
void UnlinkDeferred(uint8_t* n) {
    uint8_t* prev = Near(MemRd32(n + kNodePrev));
    uint8_t* next = Near(MemRd32(n + kNodeNext));
    if (prev != nullptr) {
        MemWr32(prev + kNodeNext, Far(next));
    } else {
        g_undo.deferHead = next;
    }
    if (next != nullptr) {
        // A later node uses this link when it is undone, to know where to cut the list, so it must
        // no longer lead to the removed node.
        MemWr32(next + kNodePrev, Far(prev));
    } else {
        g_undo.deferTail = prev;
    }
}

// Gives back the memory of a record that has left the log.
void GiveBack(uint8_t* rec) {
    if (IsLarge(rec)) {
        // Its release node must go too, or a later discard frees it again.
        if (uint8_t* n = FindLargeNode(rec)) {
            UnlinkDeferred(n);
        }
        PoolFreeSized(rec);
    } else {
        // Scratch memory is given back by size alone, with no address, so records must leave
        // newest first and the amount must equal what AppendRecord asked for.
        ScratchRelease(static_cast<uint32_t>(RecSize(rec)) + kUndoRecordHeader, g_undo.scratch);
    }
}

// Pops and applies records until the mark is the head, the log is empty or a stop is asked for.
// The marked record is not applied. Both callers switch the state to off first, so that apply
// routines cannot record.
void ReplayTo(const uint8_t* mark) {
    g_undo.replaying = 1;
    while (g_undo.head != mark && g_undo.head != nullptr && g_undo.stopMark == 0) {
        uint8_t* rec = g_undo.head;
        // The link is read and the head moved before the routine runs, so the routine sees a log
        // without this record.
        g_undo.head = RecNext(rec);
        // A step mark on a record that is about to be released moves to the next older one.
        if (rec == g_undo.stepMark) {
            g_undo.stepMark = g_undo.head;
        }
        MemSlotSet(kMemSlotUndo, rec);
        uint16_t type = RecType(rec);
        // A type without a routine is skipped, but its record still leaves the log.
        if (type < kUndoTypeCount && g_undo.apply[type] != nullptr) {
            g_undo.apply[type](Payload(rec), RecSize(rec));
        }
        // Comes after the routine, which works directly on the payload inside this record.
        GiveBack(rec);
    }
    g_undo.replaying = 0;
}

// The unit checks of a record request: 9491 when nothing is to be recorded;
// the first record of a new command discards the previous unit.
ErrCode RecordingCheck() {
    int16_t s = g_undo.state;
    if (s == kUndoOff || s == kUndoNotRecording) {
        return kErrUndoNotRecording;
    }
    // Negative states skip both the join test and the discard and simply record.
    if (s > 0) {
        if (g_undo.join != 0) {
            if (g_undo.head == nullptr) {
                return kErrUndoNotRecording;
            }
        } else if (s == kUndoNewCommand) {
            // Also sets the state to recording, so the command's second record is appended without
            // another discard.
            UndoDiscard(kUndoRecording);
        }
    }
    return kErrOk;
}

ErrCode AppendRecord(uint16_t size, uint16_t type, uint8_t** out) {
    // Must come before the allocation and the link: the check may discard the old unit, which
    // replaces the scratch pool and clears the head that are used below.
    if (ErrCode e = RecordingCheck()) {
        return e;
    }
    auto* rec = static_cast<uint8_t*>(
        ScratchAlloc(static_cast<uint32_t>(size) + kUndoRecordHeader, -1, g_undo.scratch));
    if (rec == nullptr) {
        return kErrMemFull;
    }
    MemWr32(rec + UndoRecord::kLink, Far(g_undo.head));
    MemWr16(rec + UndoRecord::kSize, size);
    MemWr16(rec + UndoRecord::kType, type);
    g_undo.head = rec;
    MemSlotSet(kMemSlotUndo, rec);
    *out = rec;
    return kErrOk;
}

// The payload is the variable's address followed by its old bytes. Anything shorter than a pointer
// is ignored, since the subtraction below would wrap round.
void ApplyGlobal(void* payload, uint16_t size) {
    if (size < sizeof(void*)) {
        return;
    }
    auto* p = static_cast<uint8_t*>(payload);
    void* var = MemRdPtr(p);
    if (var != nullptr) {
        std::memcpy(var, p + sizeof(void*), size - sizeof(void*));
    }
}

// Like ApplyGlobal, but with a 4-byte far address that is resolved at replay time.
void ApplyFar(void* payload, uint16_t size) {
    if (size < 4) {
        return;
    }
    auto* p = static_cast<uint8_t*>(payload);
    void* dest = MemNearOf(MemRd32(p));
    if (dest != nullptr) {
        std::memcpy(dest, p + 4, size - 4u);
    }
}

// Undoing a deferred release means forgetting it: the list is cut back to the predecessor and the
// resource stays with its owner.
void ApplyDeferred(void* payload, uint16_t) {
    CutDeferred(Near(MemRd32(static_cast<uint8_t*>(payload) + kNodePrev)));
}

ErrCode AddDeferredNode(uint16_t size, int16_t kind, const void* data) {
    // Leaves room for the node's 10 bytes and the record header within a 16-bit size.
    if (size > 0xFFFF - kNodeData - kUndoRecordHeader) {
        return kErrMemFull;
    }
    uint8_t* rec = nullptr;
    ErrCode e = AppendRecord(static_cast<uint16_t>(size + kNodeData), kUndoTypeDeferred, &rec);
    if (e != kErrOk) {
        return e;
    }
    uint8_t* node = Payload(rec);
    MemWr32(node + kNodeNext, 0);
    // The tail is read after AppendRecord, because a discard in there may have emptied the list.
    MemWr32(node + kNodePrev, Far(g_undo.deferTail));
    MemWr16(node + kNodeKind, static_cast<uint16_t>(kind));
    if (size != 0) {
        std::memcpy(node + kNodeData, data, size);
    }
    if (g_undo.deferTail != nullptr) {
        MemWr32(g_undo.deferTail + kNodeNext, Far(node));
    } else {
        g_undo.deferHead = node;
    }
    g_undo.deferTail = node;
    return kErrOk;
}

// Runs the pending releases oldest first. The nodes lie in the scratch pool, so callers must do
// this before closing it.
void RunDeferredReleases() {
    uint8_t* n = g_undo.deferHead;
    while (n != nullptr) {
        uint8_t* next = Near(MemRd32(n + kNodeNext));
        uint8_t* rec = n - kUndoRecordHeader;
        // The record's size includes the node fields, so a node holding "abc" has size 13 and
        // passes 13 - 10 = 3 to the routine.
        uint16_t size = static_cast<uint16_t>(RecSize(rec) - kNodeData);
        PerformRelease(static_cast<int16_t>(MemRd16(n + kNodeKind)), n + kNodeData, size);
        n = next;
    }
    g_undo.deferHead = nullptr;
    g_undo.deferTail = nullptr;
}

}  // namespace

void UndoSetHooks(const UndoHooks& hooks) { g_undo.hooks = hooks; }

ErrCode UndoInit() {
    if (g_undo.scratch != kScratchNone && ScratchPoolWord(g_undo.scratch) == 0) {
        // The memory manager was shut down and started again: the records
        // went with their pool.
        UndoHooks hooks = g_undo.hooks;
        // The fresh log has no head, marks or pending releases, and its state is off. Only the
        // registered routines and the hooks carry over.
        UndoLog fresh;
        std::memcpy(fresh.apply, g_undo.apply, sizeof fresh.apply);
        std::memcpy(fresh.release, g_undo.release, sizeof fresh.release);
        g_undo = fresh;
        g_undo.hooks = hooks;
    }
    // Opens a pool on the first start or after the reset above. Calling UndoInit again with a live
    // pool leaves the records in place.
    if (g_undo.scratch == kScratchNone) {
        g_undo.scratch = ScratchPoolOpen();
        if (g_undo.scratch == kScratchNone) {
            return kErrMemFull;
        }
    }
    g_undo.apply[kUndoTypeGlobal] = ApplyGlobal;
    g_undo.apply[kUndoTypeDeferred] = ApplyDeferred;
    g_undo.apply[kUndoTypeFar] = ApplyFar;
    return kErrOk;
}

void UndoTerm() {
    // A release routine may itself defer a release. With this flag set, that release runs at once
    // instead of adding a node to a log that is closing.
    g_undo.discarding = 1;
    RunDeferredReleases();
    if (g_undo.scratch != kScratchNone) {
        ScratchPoolClose(g_undo.scratch);
    }
    UndoHooks hooks = g_undo.hooks;
    // Clears the apply and release tables too, so types and kinds must be registered again after
    // the next UndoInit. The hooks survive.
    g_undo = UndoLog{};
    g_undo.hooks = hooks;
}

void UndoRegisterType(uint16_t type, UndoApplyProc routine) {
    if (type < kUndoTypeCount) {
        g_undo.apply[type] = routine;
    }
}

// A kind outside -1 to -128 is ignored. Routines for the sized and block kinds have no effect,
// because PerformRelease handles those two itself before it looks at the table.
void UndoRegisterRelease(int16_t kind, UndoReleaseProc routine) {
    if (kind < 0 && -kind <= kReleaseKinds) {
        g_undo.release[-kind] = routine;
    }
}

// --- recording ---------------------------------------------------------------------

ErrCode UndoAppend(uint16_t size, uint16_t type) {
    // The payload is not filled in here; the new record is reachable through UndoHead.
    uint8_t* rec = nullptr;
    return AppendRecord(size, type, &rec);
}

// Hands out the payload for the caller to fill, or null on failure. The room belongs to the log
// and is valid while the record stays in it.
ErrCode UndoRecordRoom(void** payload, uint16_t size, uint16_t type) {
    uint8_t* rec = nullptr;
    ErrCode e = AppendRecord(size, type, &rec);
    if (payload != nullptr) {
        *payload = e == kErrOk ? Payload(rec) : nullptr;
    }
    return e;
}

// The bytes are copied after AppendRecord, which may discard the previous unit, so data must not
// point into that unit.
ErrCode UndoRecordBytes(uint16_t type, const void* data, uint16_t n) {
    uint8_t* rec = nullptr;
    ErrCode e = AppendRecord(n, type, &rec);
    if (e == kErrOk && n != 0) {
        std::memcpy(Payload(rec), data, n);
    }
    return e;
}

// Call this before changing the variable, since it saves the bytes found there now. With 8-byte
// pointers n may be at most 65,535 - 8 = 65,527.
ErrCode UndoRecordGlobal(void* variable, uint16_t n) {
    if (n > 0xFFFF - sizeof(void*)) {
        return kErrMemFull;
    }
    uint8_t* rec = nullptr;
    ErrCode e = AppendRecord(static_cast<uint16_t>(n + sizeof(void*)), kUndoTypeGlobal, &rec);
    if (e == kErrOk) {
        MemWrPtr(Payload(rec), variable);
        std::memcpy(Payload(rec) + sizeof(void*), variable, n);
    }
    return e;
}

ErrCode UndoRecordFar(uint16_t size, FARADDR address) {
    const void* src = MemNearOf(address);
    if (src == nullptr || size > 0xFFFF - 4) {
        return kErrMemFull;   // nothing to save from: the change must not go on unrecorded
    }
    uint8_t* rec = nullptr;
    ErrCode e = AppendRecord(static_cast<uint16_t>(size + 4), kUndoTypeFar, &rec);
    if (e == kErrOk) {
        MemWr32(Payload(rec), address);
        std::memcpy(Payload(rec) + 4, src, size);
    }
    return e;
}

ErrCode UndoRecordTriple(uint32_t value, uint32_t pointer, const void* source, uint16_t type) {
    uint8_t* rec = nullptr;
    ErrCode e = AppendRecord(12, type, &rec);
    if (e == kErrOk) {
        MemWr32(Payload(rec), value);
        MemWr32(Payload(rec) + 4, pointer);
        // Stores the 32-bit value found at source, or 0 when source is null.
        MemWr32(Payload(rec) + 8, source != nullptr ? MemRd32(source) : 0);
    }
    return e;
}

ErrCode UndoRecordText(uint16_t size, const void* data, const char* text, uint16_t type) {
    // The length counts the terminating zero, and a null text is stored as that zero alone.
    size_t len = text != nullptr ? std::strlen(text) + 1 : 1;
    if (size + len > 0xFFFF - kUndoRecordHeader) {
        return kErrMemFull;
    }
    uint8_t* rec = nullptr;
    ErrCode e = AppendRecord(static_cast<uint16_t>(size + len), type, &rec);
    if (e == kErrOk) {
        if (size != 0) {
            std::memcpy(Payload(rec), data, size);
        }
        if (text != nullptr) {
            std::memcpy(Payload(rec) + size, text, len);
        } else {
            Payload(rec)[size] = 0;
        }
    }
    return e;
}

// Large records take two steps. This one allocates the record and logs a release node for it;
// UndoLargeLink then fills it and makes it the head. In between, a discard still frees the record
// through its node.
ErrCode UndoLargeAlloc(void** record, uint16_t size, uint16_t type) {
    if (record != nullptr) {
        *record = nullptr;
    }
    // Checked before allocating, so a log that is not recording costs no memory. Any discard of
    // the old unit also happens here, ahead of the new record.
    if (ErrCode e = RecordingCheck()) {
        return e;
    }
    auto* rec = static_cast<uint8_t*>(
        PoolAllocSized(kPoolZero, static_cast<uint32_t>(size) + kUndoRecordHeader, kTagUndoLarge));
    if (rec == nullptr) {
        return kErrMemFull;
    }
    MemWr32(rec + UndoRecord::kLink, 0);
    MemWr16(rec + UndoRecord::kSize, size);
    MemWr16(rec + UndoRecord::kType, type);
    uint8_t data[4];
    MemWr32(data, Far(rec));
    if (ErrCode e = AddDeferredNode(4, kUndoReleaseSized, data)) {
        PoolFreeSized(rec);   // without its release node the record would outlive the log
        return e;
    }
    if (record != nullptr) {
        *record = rec;
    }
    return kErrOk;
}

ErrCode UndoLargeLink(void* record, const void* data, uint16_t n) {
    auto* rec = static_cast<uint8_t*>(record);
    if (rec == nullptr || FindLargeNode(rec) == nullptr) {
        return kErrUndoNotRecording;   // the log was discarded in between: the record is gone
    }
    uint16_t size = RecSize(rec);
    // Input longer than the record's payload is cut to fit.
    if (n > size) {
        n = size;
    }
    if (n != 0 && data != nullptr) {
        std::memcpy(Payload(rec), data, n);
    }
    MemWr32(rec + UndoRecord::kLink, Far(g_undo.head));
    g_undo.head = rec;
    MemSlotSet(kMemSlotUndo, rec);
    return kErrOk;
}

void* UndoRecordPayload(void* record) {
    return record == nullptr ? nullptr : Payload(static_cast<uint8_t*>(record));
}

// Queues a release until the unit is discarded, copying the data into the log. On success the
// resource is no longer the caller's to free, unless an undo hands it back. If the log has no
// memory, the error is returned and nothing has been queued or released.
ErrCode UndoDeferRelease(uint16_t size, int16_t kind, const void* data) {
    auto* bytes = static_cast<uint8_t*>(const_cast<void*>(data));
    if (g_undo.discarding) {
        PerformRelease(kind, bytes, size);
        return kErrOk;
    }
    ErrCode e = AddDeferredNode(size, kind, data);
    if (e == kErrUndoNotRecording) {
        // Nothing will be undone, so the release need not wait and the caller sees success.
        PerformRelease(kind, bytes, size);
        return kErrOk;
    }
    return e;
}

ErrCode UndoDeferFree(void* block, uint32_t size) {
    if (block == nullptr) {
        return kErrOk;
    }
    if (size > 0x7FFF) {
        // The kind word holds sizes up to 32,767 only; larger blocks go with
        // their size in the data.
        return UndoDeferReleaseBlock(static_cast<uint16_t>(size), block);
    }
    // The size travels in the kind word, so only the far address is stored: a 100-byte block
    // becomes kind 100 with 4 bytes of data.
    uint8_t data[4];
    MemWr32(data, Far(block));
    return UndoDeferRelease(4, static_cast<int16_t>(size), data);
}

ErrCode UndoDeferReleaseSized(void* block) {
    uint8_t data[4];
    MemWr32(data, Far(block));
    return UndoDeferRelease(4, kUndoReleaseSized, data);
}

ErrCode UndoDeferReleaseBlock(uint16_t size, void* block) {
    uint8_t data[6];
    MemWr16(data, size);
    MemWr32(data + 2, Far(block));
    return UndoDeferRelease(6, kUndoReleaseBlock, data);
}

ErrCode UndoDeferReleaseHandle(const uint8_t* handle6) {
    // The six bytes are copied into the node, so the caller's handle buffer may be reused
    // afterwards.
    return UndoDeferRelease(6, kUndoReleaseHandle, handle6);
}

// --- units and replay ------------------------------------------------------------------

void UndoBeginCommand() {
    // Marks the next record as the first of a new unit; the old unit stays undoable until then. A
    // log that was set to not recording starts again here, but one that is off stays off.
    if (g_undo.state != kUndoOff) {
        g_undo.state = kUndoNewCommand;
    }
    SaveView(kViewStart);
    // With records still in the log, the return view must remain that of the older unit. It is
    // replaced when that unit is discarded.
    if (g_undo.head == nullptr) {
        CopyView(kViewReturn, kViewStart);
    }
}

void UndoMarkStep() {
    SaveView(kViewStep);
    g_undo.stepMark = g_undo.head;
}

// Carries out a discard that UndoBeginCommand left pending. A head taken as a mark before that
// discard would name a record that the first new record throws away.
void* UndoFlushPending() {
    if (g_undo.state == kUndoNewCommand && g_undo.join == 0) {
        UndoDiscard(kUndoRecording);
    }
    return g_undo.head;
}

uint16_t UndoRollBackCommand() {
    int16_t saved = g_undo.state;
    // With the state off, a record request from an apply routine is refused instead of growing the
    // log during the replay.
    g_undo.state = kUndoOff;
    ReplayTo(g_undo.stepMark);
    g_undo.state = saved;
    const UndoHooks& h = g_undo.hooks;
    if (h.panesRestore) {
        h.panesRestore(g_undo.panes[kViewStep]);
    }
    CopyView(kViewStart, kViewStep);
    if (h.cursorSet) {
        h.cursorSet(g_undo.cursor[kViewStep]);
    }
    if (h.formulasMarkFlagged) {
        h.formulasMarkFlagged();
    }
    if (h.windowRelayout) {
        h.windowRelayout();
    }
    if (h.columnLayoutRefresh) {
        h.columnLayoutRefresh();
    }
    // Nonzero when an apply routine stopped the replay early. The stop mark is not cleared on
    // entry, so one left set beforehand keeps everything from being replayed; UndoCommand clears
    // it first.
    return g_undo.stopMark;
}

// Restores data only. Unlike UndoRollBackCommand, it does not touch panes, cursor or layout.
void UndoRollBackTo(void* mark) {
    g_undo.stopMark = 0;
    int16_t saved = g_undo.state;
    g_undo.state = kUndoOff;
    ReplayTo(static_cast<uint8_t*>(mark));
    g_undo.state = saved;
}

ErrCode UndoCommand() {
    if (g_undo.state == kUndoOff || g_undo.state == kUndoNotRecording) {
        return kErrUndoNotRecording;
    }
    const UndoHooks& h = g_undo.hooks;
    if (h.recalcIfNeeded) {
        h.recalcIfNeeded();
    }
    uint16_t cursor = h.busyCursorOn ? h.busyCursorOn() : 0;
    uint16_t answer = EventNotify(kEventUndo);
    if (answer != 0) {
        // A refused undo throws the log away but keeps the state. The busy cursor must be put back
        // on this path as well.
        UndoDiscardKeepState();
        if (h.busyCursorOff) {
            h.busyCursorOff(cursor);
        }
        return answer == 1 ? kErrUndoRefused : answer;
    }
    // Turns the step rollback into a full undo: the return view becomes the step view, and a null
    // step mark means replaying to the end of the log.
    CopyView(kViewStep, kViewReturn);
    g_undo.stepMark = nullptr;
    g_undo.stopMark = 0;
    UndoRollBackCommand();
    if (h.chartNotify) {
        h.chartNotify();
    }
    if (h.displayNotify) {
        h.displayNotify();
    }
    g_undo.state = kUndoRecording;
    ErrCode result = EventNotifyPost(kEventUndo, kErrOk);
    if (h.oleChangePending && h.oleChangePending() && h.oleAnnounceChange) {
        h.oleAnnounceChange();
    }
    if (h.busyCursorOff) {
        h.busyCursorOff(cursor);
    }
    return result;
}

void UndoDropNewest() {
    uint8_t* rec = g_undo.head;
    if (rec == nullptr) {
        return;
    }
    g_undo.head = RecNext(rec);
    if (rec == g_undo.stepMark) {
        g_undo.stepMark = g_undo.head;
    }
    if (RecType(rec) == kUndoTypeDeferred && !IsLarge(rec)) {
        // The data is not restored, but the release list must still be cut back, or its tail would
        // point into scratch memory that is given back below.
        ApplyDeferred(Payload(rec), RecSize(rec));
    }
    GiveBack(rec);
}

void UndoDiscard(int16_t state, bool busyCursor) {
    // Release routines and listeners may call back into the log; a nested discard during the
    // releases returns here and does nothing.
    if (g_undo.discarding) {
        return;
    }
    MemSlotSave slots;
    MemSlotsSave(&slots, 8);
    const UndoHooks& h = g_undo.hooks;
    EventNotify(kEventUndoDiscard);
    uint16_t cursor = 0;
    if (busyCursor && h.busyCursorOn) {
        cursor = h.busyCursorOn();
    }
    g_undo.discarding = 1;
    g_undo.state = kUndoNotRecording;
    // Must run before the pool is closed, because the release nodes are stored in its records.
    RunDeferredReleases();
    if (g_undo.scratch != kScratchNone) {
        ScratchPoolClose(g_undo.scratch);
    }
    g_undo.scratch = ScratchPoolOpen();
    g_undo.head = nullptr;
    g_undo.stepMark = nullptr;
    CopyView(kViewStep, kViewStart);
    // The next unit begins with the current command, so undoing it should lead to the view saved
    // at this command's start.
    CopyView(kViewReturn, kViewStart);
    if (busyCursor && h.busyCursorOff) {
        h.busyCursorOff(cursor);
    }
    g_undo.discarding = 0;
    // Set before the closing notification, so its listeners find an empty log in its final state.
    g_undo.state = state;
    EventNotifyPost(kEventUndoDiscard, kErrOk);
    MemSlotsRestore(&slots);
}

void UndoDiscardKeepState() { UndoDiscard(g_undo.state, false); }

void UndoStopRecording(int busyCursor) {
    if (UndoIsRecording()) {
        UndoDiscard(kUndoNotRecording, busyCursor != 0);
    }
}

ErrCode UndoEnable() {
    if (g_undo.hooks.dbBusy && g_undo.hooks.dbBusy()) {
        return kErrUndoDbBusy;
    }
    // Raises lower states only; a state at or above kUndoRecording keeps its value.
    if (g_undo.state < kUndoRecording) {
        g_undo.state = kUndoRecording;
    }
    return kErrOk;
}

// --- queries ---------------------------------------------------------------------------

bool UndoIsEnabled() { return g_undo.state != kUndoOff; }
int16_t UndoState() { return g_undo.state; }
void UndoSetState(int16_t state) { g_undo.state = state; }
bool UndoIsRecording() { return g_undo.state >= kUndoRecording; }
bool UndoIsReplaying() { return g_undo.replaying != 0; }
void UndoSetStopMark(uint16_t value) { g_undo.stopMark = value; }
uint16_t* UndoJoinFlagAddress() { return &g_undo.join; }
void* UndoHead() { return g_undo.head; }

UndoUnit::UndoUnit() {
    // Flushing first makes the mark belong to this command, so a later rollback has a record that
    // is still in the log, or null for an empty one, to stop at.
    UndoFlushPending();
    mark = UndoHead();
    recording = UndoIsRecording();
}

ErrCode UndoUnit::Finish(ErrCode err) const {
    // Rolls back just on an error, and only if the log was recording when the unit was opened. The
    // error is passed through unchanged, so a caller can return the result directly.
    if (err && recording) UndoRollBackTo(mark);
    return err;
}
void* UndoStepMark() { return g_undo.stepMark; }
uint16_t UndoScratchIndex() { return g_undo.scratch; }
uint16_t UndoRecordType(const void* record) {
    return record == nullptr ? 0 : RecType(static_cast<const uint8_t*>(record));
}
uint16_t UndoRecordSize(const void* record) {
    return record == nullptr ? 0 : RecSize(static_cast<const uint8_t*>(record));
}
void* UndoRecordNext(const void* record) {
    return record == nullptr ? nullptr : RecNext(static_cast<const uint8_t*>(record));
}
