// The Query popup: its items follow the query options the query library
// keeps for the current query table, and opening it ends update mode
// unless a modify of records is pending; the commands without a dialog
// and the options dialog talk to the library and record what they did.
#include <climits>

#include "commands/glue/triggers.h"
#include "commands/commands.h"
#include "commands/macro/interp.h"
#include "commands/macro/recorder.h"
#include "core/app/errors.h"
#include "core/memory/farmem.h"
#include "core/memory/pool.h"
#include "core/undo/undo.h"
#include "database/find/find.h"
#include "database/menu/menu.h"
#include "database/query/querylib.h"
#include "platform/win.h"

namespace {

constexpr uint16_t kOrdOptionsGet = 16;
constexpr uint16_t kOrdOptionsSet = 17;
constexpr uint16_t kOrdTableRemove = 31;
constexpr uint16_t kOrdRefresh = 41;
constexpr uint16_t kOrdRefreshPrepare = 42;
constexpr uint16_t kOrdDiscard = 44;
constexpr uint16_t kOrdCapability = 110;

constexpr uint16_t kOptUpdate = 0x0001;
// The options dialog shows bits 0 to 3; the record limit (bit 5) is the
// criteria dialog's.
constexpr uint16_t kOptionsDialogMask = 0xFFDF;

constexpr ErrCode kErrModifyPendingUpdate = 11270;
constexpr ErrCode kErrQueryOptions = 11306;
constexpr ErrCode kErrShown = 11354;

constexpr int kCmdQueryOption = 3860;
constexpr int kTextOff = 7172;
constexpr int kTextOn = 7173;
constexpr int kTextOptionUpdate = 7508;
constexpr int kTextOptionUnique = 7509;
constexpr int kTextOptionSamples = 7511;
constexpr int kTextOptionRefresh = 7512;

// Set while a command started from the menu runs.
uint16_t g_menuAction = 0;

ErrCode OptionsRead(uint16_t* out) {
    auto* cell = static_cast<uint8_t*>(PoolAlloc(kPoolZero, 2, 2));
    if (!cell) return kErrMemFull;
    const uint32_t args[2] = {MemFarOf(cell), 0xFFFF};
    const uint16_t status = QueryLibCall(kOrdOptionsGet, args, 2);
    *out = MemRd16(cell);
    PoolFree(cell, 2);
    return QueryLibStatus(status) == kErrOk ? kErrOk : kErrQueryOptions;
}

ErrCode OptionsWrite(uint16_t options, uint16_t mask) {
    const uint32_t args[2] = {options, mask};
    return QueryLibStatus(QueryLibCall(kOrdOptionsSet, args, 2)) == kErrOk ? kErrOk : kErrQueryOptions;
}

ErrCode Call(uint16_t ordinal, uint32_t argument, bool withArgument) {
    const uint32_t args[1] = {argument};
    return QueryLibStatus(QueryLibCall(ordinal, args, withArgument ? 1 : 0));
}

bool Enable(HMENU menu, UINT id, bool on) {
    return EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)) != static_cast<UINT>(-1);
}

}  // namespace

ErrCode QueryLeaveUpdateMode() {
    uint16_t options = 0;
    if (ErrCode rc = OptionsRead(&options)) return rc;
    if (!(options & kOptUpdate)) return kErrOk;
    if (ModifyPending()) return kErrModifyPendingUpdate;
    return OptionsWrite(0, kOptUpdate);
}

ErrCode QueryPopupEnable(uint16_t popup) {
    const HMENU menu = static_cast<HMENU>(popup);
    uint16_t options = 0;
    if (ErrCode rc = OptionsRead(&options)) return rc;
    // Opening the popup ends update mode unless a modify is pending.
    if ((options & kOptUpdate) && !ModifyPending()) {
        if (ErrCode rc = OptionsWrite(0, kOptUpdate)) return rc;
        options = 0;
    }
    const bool update = (options & kOptUpdate) != 0;
    bool ok = Enable(menu, 673, update);
    for (UINT id : {663u, 664u, 665u}) ok = Enable(menu, id, !update) && ok;
    if (update) ok = Enable(menu, 666, false) && Enable(menu, 667, false) && ok;
    for (UINT id : {668u, 669u, 671u, 672u, 674u}) ok = Enable(menu, id, !update) && ok;
    // A query whose fields cannot be summarised offers no aggregate.
    auto* answer = static_cast<uint8_t*>(PoolAlloc(kPoolZero, 4, 2));
    if (answer) {
        const uint32_t args[4] = {0, 0, 2, MemFarOf(answer)};
        if (QueryLibCall(kOrdCapability, args, 4) == 0 && MemRd32(answer) != 0) ok = Enable(menu, 666, false) && ok;
        PoolFree(answer, 4);
    }
    return ok ? kErrOk : kErrQueryOptions;
}

void QueryPopupOpened(uint16_t popup) {
    const HMENU menu = static_cast<HMENU>(popup);
    if (GetMenuItemID(menu, 0) != 663) return;
    const ErrCode rc = QueryPopupEnable(popup);
    if (rc != kErrOk && rc != kErrShown) ErrSetCurrent(rc, nullptr);
}

ErrCode QueryMenuGray(uint16_t popup) {
    const HMENU menu = static_cast<HMENU>(popup);
    // A pending modify keeps update mode; the menu then shows it.
    ErrCode rc = QueryLeaveUpdateMode();
    if (rc != kErrOk && rc != kErrModifyPendingUpdate) return rc;
    uint16_t options = 0;
    if ((rc = OptionsRead(&options)) != kErrOk) return rc;
    if (!(options & kOptUpdate)) return kErrOk;
    bool ok = true;
    for (UINT id : {663u, 664u, 665u, 667u, 674u}) ok = Enable(menu, id, false) && ok;
    return ok ? kErrOk : kErrQueryOptions;
}

int32_t QueryMenuPlain(uint16_t, uint16_t menuId) {
    ErrCode rc;
    UndoDiscardKeepState();
    g_menuAction = 1;
    switch (menuId) {
        case 673: rc = Call(kOrdTableRemove, 0, false); break;
        case 674: rc = Call(kOrdRefresh, 1, true); break;
        case 546: rc = Call(kOrdDiscard, 1, true); break;
        case 734:
            rc = Call(kOrdRefreshPrepare, 0, false);
            if (rc == kErrOk) rc = Call(kOrdRefresh, 1, true);
            break;
        default:
            g_menuAction = 0;
            return INT32_MIN;
    }
    g_menuAction = 0;
    return rc == 3 || rc == kErrShown ? kErrOk : rc;
}

bool QueryMenuActionRunning() { return g_menuAction != 0; }

namespace {
bool g_joinAtStart = false;
}  // namespace

ErrCode QueryCommandStarting(uint16_t menuId) {
    constexpr uint16_t kOrdChange = 69, kOrdHasJoin = 109, kOrdUndoPending = 115;
    const bool paused = (g_macroState.modeB & kMacroPaused) != 0;
    if (!paused) {
        UndoDiscardKeepState();
        if ((menuId >= 663 && menuId <= 667) || menuId == 672) {
            const uint32_t none[4] = {0, 0, 0, 0};
            if (ErrCode rc = QueryLibStatus(QueryLibCall(kOrdChange, none, 4))) return rc;
        }
    } else {
        const uint32_t none[1] = {0};
        if (QueryLibCall(kOrdUndoPending, none, 0) != 0) UndoDiscardKeepState();
    }
    if (menuId == 672) {
        auto* cell = static_cast<uint8_t*>(PoolAlloc(kPoolZero, 2, 2));
        if (!cell) return kErrMemFull;
        const uint32_t args[3] = {0, MemFarOf(cell), 1};
        g_joinAtStart = QueryLibCall(kOrdHasJoin, args, 3) == 0 && MemRd16(cell) != 0;
        PoolFree(cell, 2);
    }
    return kErrOk;
}

bool QueryJoinAtStart() { return g_joinAtStart; }

// Controls: the check boxes of update mode, unique records, samples and
// automatic refresh.
ErrCode QueryOptionsFromDialog(TriggerControls& c) {
    UndoStopRecording(0);
    uint16_t wanted = 0;
    for (int i = 0; i < 4; ++i)
        if (c.GetValue(i)) wanted |= static_cast<uint16_t>(1u << i);
    uint16_t old = 0;
    ErrCode rc = OptionsRead(&old);
    if (rc == kErrOk) rc = OptionsWrite(wanted, kOptionsDialogMask);
    if (rc != kErrOk) {
        OptionsWrite(old, 0xFFFF);
        return rc;
    }
    static const int kKeywords[4] = {kTextOptionUpdate, kTextOptionUnique, kTextOptionSamples, kTextOptionRefresh};
    for (int i = 0; i < 4; ++i)
        MacroRecordLine("{%m \"%i\";\"%i\"}", 0, kCmdQueryOption, kKeywords[i], (wanted >> i) & 1 ? kTextOn : kTextOff);
    // Update mode writes edits back to the database table: the user is told.
    if ((wanted & kOptUpdate) && !(old & kOptUpdate)) return kErrModifyPendingUpdate;
    return kErrOk;
}

// The dialog shows the options as it opens.
ErrCode QueryOptionsShow(TriggerControls& c) {
    uint16_t options = 0;
    if (ErrCode rc = OptionsRead(&options)) return rc;
    for (int i = 0; i < 4 && i < c.Count(); ++i) c.SetValue(i, (options >> i) & 1);
    return 0;
}
