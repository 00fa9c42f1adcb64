// The undo log: every change a user may take back is accompanied by a record
// written first by the changing code. The records of the last command form
// one unit; Undo replays them newest first through the apply routine that
// the owner of each record type registered, then restores the view.
//
// Record (in the log's scratch pool, so the newest record is also the newest
// allocation), kept as bytes: +0 far link to the next older record, +4 u16
// payload size, +6 u16 type (0..105), +8 payload. Type 64 records are built in
// pool 0 instead and linked later (UndoLargeAlloc / UndoLargeLink).
//
// Records are packed byte after byte, so payloads have no alignment: apply
// and release routines read them with MemRd16/MemRd32 (farmem.h) or memcpy.
//
// Recording routines answer 0, kErrUndoNotRecording (9491: callers treat it as
// success) or kErrMemFull (9218: the caller aborts its change and rolls back
// to the command's mark).
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "platform/types.h"


constexpr uint16_t kUndoTypeCount = 106;
constexpr uint16_t kUndoTypeGlobal = 0;     // restore a program variable: native address, old bytes
constexpr uint16_t kUndoTypeDeferred = 29;  // deferred release node
constexpr uint16_t kUndoTypeLarge = 64;     // large record of the cell store
constexpr uint16_t kUndoTypeFar = 83;       // restore bytes at a far address
constexpr uint16_t kUndoRecordHeader = 8;
// Field offsets of a record (records are kept as bytes).
struct UndoRecord {
    static constexpr uint32_t kLink = 0;   // far address of the next older record
    static constexpr uint32_t kSize = 4;   // u16 payload size
    static constexpr uint32_t kType = 6;   // u16 type
    static constexpr uint32_t kPayload = kUndoRecordHeader;
};
constexpr uint8_t kTagUndoLarge = 18;

// UndoLogState values (a negative state records without the unit checks).
constexpr int16_t kUndoOff = 0;
constexpr int16_t kUndoNotRecording = 1;
constexpr int16_t kUndoRecording = 2;
constexpr int16_t kUndoNewCommand = 3;

// Release kinds of deferred releases (a kind of 1 or more is a byte size:
// the data is the far address of a short-header block of that size).
constexpr int16_t kUndoReleaseSized = -2;     // far address, PoolFreeSized
constexpr int16_t kUndoReleaseHandle = -13;   // 6-byte handle value
constexpr int16_t kUndoReleaseBlock = -16;    // u16 size, far address: PoolFree

using UndoApplyProc = void (*)(void* payload, uint16_t size);
using UndoReleaseProc = void (*)(void* data, uint16_t size);

// What the log needs of the display, recalculation and other layers; each
// entry may be null (then that step is skipped). A pane-position record is
// 26 bytes.
constexpr uint16_t kUndoPaneRecord = 26;
struct UndoHooks {
    void (*panesSave)(uint8_t* record);
    void (*panesRestore)(const uint8_t* record);
    uint16_t (*cursorGet)();
    void (*cursorSet)(uint16_t word);
    void (*recalcIfNeeded)();
    void (*formulasMarkFlagged)();
    void (*windowRelayout)();
    void (*columnLayoutRefresh)();
    void (*chartNotify)();
    void (*displayNotify)();
    int (*oleChangePending)();       // nonzero: announce the change (and clear it)
    void (*oleAnnounceChange)();
    uint16_t (*busyCursorOn)();      // answers what busyCursorOff restores
    void (*busyCursorOff)(uint16_t saved);
    int (*dbBusy)();                 // nonzero while an external-database request is pending
};
void UndoSetHooks(const UndoHooks& hooks);

// Start-up: opens the log's scratch pool and registers the log's own types.
ErrCode UndoInit();
// Performs the deferred releases, closes the scratch pool and clears every
// state (tests, and a shut-down that does not go through UndoDiscard).
void UndoTerm();
void UndoRegisterType(uint16_t type, UndoApplyProc routine);
void UndoRegisterRelease(int16_t kind, UndoReleaseProc routine);

// Recording.
ErrCode UndoAppend(uint16_t size, uint16_t type);
ErrCode UndoRecordBytes(uint16_t type, const void* data, uint16_t n);
ErrCode UndoRecordRoom(void** payload, uint16_t size, uint16_t type);
ErrCode UndoRecordGlobal(void* variable, uint16_t n);
ErrCode UndoRecordFar(uint16_t size, FARADDR address);
ErrCode UndoRecordTriple(uint32_t value, uint32_t pointer, const void* source, uint16_t type);
ErrCode UndoRecordText(uint16_t size, const void* data, const char* text, uint16_t type);
ErrCode UndoLargeAlloc(void** record, uint16_t size, uint16_t type);
ErrCode UndoLargeLink(void* record, const void* data, uint16_t n);
void* UndoRecordPayload(void* record);     // payload of a record (large or not)
ErrCode UndoDeferFree(void* block, uint32_t size);
ErrCode UndoDeferRelease(uint16_t size, int16_t kind, const void* data);
ErrCode UndoDeferReleaseSized(void* block);                  // kind -2
ErrCode UndoDeferReleaseBlock(uint16_t size, void* block);   // kind -16
ErrCode UndoDeferReleaseHandle(const uint8_t* handle6);      // kind -13

// Units and replay. A mark is a record pointer (null: the empty log).
void UndoBeginCommand();
void UndoMarkStep();
void* UndoFlushPending();
ErrCode UndoCommand();
uint16_t UndoRollBackCommand();
void UndoRollBackTo(void* mark);
void UndoDropNewest();
void UndoDiscard(int16_t state, bool busyCursor = false);
void UndoDiscardKeepState();
void UndoStopRecording(int busyCursor);
ErrCode UndoEnable();

// One change made whole or not at all: it begins once the pending records
// are flushed, and Finish with an error takes back what the change recorded
// since (while the log records; otherwise nothing was written to take back).
struct UndoUnit {
    void* mark;
    bool recording;
    UndoUnit();
    ErrCode Finish(ErrCode err) const;
};

// Queries.
bool UndoIsEnabled();
int16_t UndoState();
void UndoSetState(int16_t state);
bool UndoIsRecording();
bool UndoIsReplaying();
void UndoSetStopMark(uint16_t value);
uint16_t* UndoJoinFlagAddress();
void* UndoHead();
void* UndoStepMark();
uint16_t UndoScratchIndex();
uint16_t UndoRecordType(const void* record);
uint16_t UndoRecordSize(const void* record);
void* UndoRecordNext(const void* record);
