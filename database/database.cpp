// The timed refresh and the query engine's entry points for the scheduler
// and the shut-down ladder.
#include "database/database.h"

#include "core/app/config.h"
#include "core/app/mainloop.h"
#include "core/files/openfiles.h"
#include "core/undo/undo.h"
#include "database/connect/connect.h"
#include "database/query/ops.h"

namespace {

// A reload is the count times this step: a count of 5 gives 90. The largest count, 3640, gives
// 65520, so a reload fits the undo record's 16-bit word and stays clear of the stopped mark
// 0xFFFF.
constexpr int32_t kClockStep = 18;
constexpr int32_t kStopped = -1;
constexpr uint16_t kStoppedWord = 0xFFFF;

uint32_t g_refreshes = 0;
bool g_refreshDone = false;
uint16_t g_count = 1;
RefreshHooks g_hooks;

void Show(ErrCode rc) {
    if (g_hooks.statusShow) g_hooks.statusShow(rc);
}

// Folds any negative countdown into the one stopped word, since the record has no sign.
uint16_t CountdownWord() {
    return QueryRefreshCountdown < 0 ? kStoppedWord : static_cast<uint16_t>(QueryRefreshCountdown);
}

ErrCode RecordCountdown() {
    const uint16_t word = CountdownWord();
    // Low byte first whatever the machine's own order; ReplayCountdown puts the word together the
    // same way.
    const uint8_t bytes[2] = {static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>(word >> 8)};
    return UndoRecordBytes(kUndoTypeRefresh, bytes, sizeof bytes);
}

// Undoing a start gives the countdown back: a stopped one stops again
// (putting the running value in the log, so that redo starts it).
void ReplayCountdown(void* payload, uint16_t size) {
    if (size < 2) return;
    const auto* p = static_cast<const uint8_t*>(payload);
    const uint16_t word = static_cast<uint16_t>(p[0] | p[1] << 8);
    if (word == kStoppedWord) {
        // RefreshStop logs the running countdown before it stops it, which is the record a redo
        // needs.
        RefreshStop();
        return;
    }
    // The old word tells running from stopped and no more: a countdown logged at 40 starts again
    // from the full reload.
    RecordCountdown();
    QueryRefreshCountdown = QueryRefreshReload;
}

struct UndoTypes {
    UndoTypes() {
        UndoRegisterType(kUndoTypeRefresh, ReplayCountdown);
    }
};

// The static registers the type on the first call alone. Start and stop both come through here
// before they log a record.
void RegisterUndo() { static UndoTypes once; }

}  // namespace

void RefreshHooksSet(const RefreshHooks& hooks) { g_hooks = hooks; }

void QueryRefreshSettingInstall() {
    // A count the setting file gives outside the range leaves the count as
    // it was.
    CfgSetHandler(CfgRowFind("INTERVAL"), [](int action, intptr_t value) -> intptr_t {
        if (action == 1) {
            // A negative value becomes 0, which lies under the minimum, so the range check refuses
            // it instead of seeing a huge unsigned number.
            QueryRefreshCountSet(static_cast<uint32_t>(value < 0 ? 0 : value));
            return 0;
        }
        return QueryRefreshCountGet();
    });
}

void QueryRefreshTask() {
    QueryRefreshCountdown = QueryRefreshReload;
    ++g_refreshes;
    // Each step runs whatever the one before it answered; a failure shows
    // in the status line.
    const int code = g_hooks.lastQueryCode ? g_hooks.lastQueryCode() : FileGetWord78(FileCurrent());
    // Stays kErrOk when the code names neither query, so nothing is run or shown for it.
    ErrCode rc = kErrOk;
    if (code == kLastQueryExtract) rc = QueryExtract();
    if (code == kLastQueryUnique) rc = QueryUnique();
    if (rc != kErrOk) Show(rc);
    if (g_hooks.whatIfRecalc) {
        int r = g_hooks.whatIfRecalc();
        // An answer of -1 is passed over in silence like 0; other values reach the status line.
        if (r != 0 && r != -1) Show(static_cast<ErrCode>(r));
    }
    if (g_hooks.containerRefresh) {
        if (int r = g_hooks.containerRefresh()) Show(static_cast<ErrCode>(r));
    }
    g_refreshDone = true;
}

ErrCode QueryRefreshArm() {
    QueryRefreshCountdown = QueryRefreshReload;
    return kErrOk;
}

// Leaves no undo record, unlike RefreshStop.
void QueryRefreshDisarm() { QueryRefreshCountdown = kStopped; }

ErrCode QueryRefreshCountSet(uint32_t count) {
    if (count < kRefreshCountMin || count > kRefreshCountMax) return kErrNumberOutOfRange;
    g_count = static_cast<uint16_t>(count);
    // Changes the reload alone; a countdown already running keeps its value until it is next
    // armed.
    QueryRefreshReload = static_cast<int32_t>(count) * kClockStep;
    return kErrOk;
}

uint16_t QueryRefreshCountGet() { return g_count; }

ErrCode QueryRefreshIntervalSetUndoable() {
    // Must come before the assignment, or the log would hold the new value.
    UndoRecordGlobal(&QueryRefreshReload, sizeof QueryRefreshReload);
    QueryRefreshReload = static_cast<int32_t>(g_count) * kClockStep;
    return kErrOk;
}

ErrCode QueryRefreshStart() {
    RegisterUndo();
    if (UndoIsEnabled()) return kErrUndoDbBusy;
    // A failed record blocks the start only while the log is recording; otherwise the countdown
    // starts without one.
    if (ErrCode rc = RecordCountdown(); rc != kErrOk && UndoIsRecording()) return rc;
    QueryRefreshCountdown = QueryRefreshReload;
    return kErrOk;
}

void RefreshStop() {
    RegisterUndo();
    RecordCountdown();
    QueryRefreshCountdown = kStopped;
}

void QueryTablesRefresh(int, int) {}

void DatabaseRefresh(int) {}

void DbConnectionsCloseAll() { ExtConnectionsCloseAll(); }

uint32_t QueryRefreshCount() { return g_refreshes; }

bool QueryRefreshDone() { return g_refreshDone; }
