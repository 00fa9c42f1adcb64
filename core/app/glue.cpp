// Frame glue and run-state queries.
#include "core/app/glue.h"

#include <cstring>

#include "charts/charts.h"
#include "commands/commands.h"
#include "core/app/config.h"
#include "core/app/hooks.h"
#include "core/app/restext.h"
#include "core/files/openfiles.h"
#include "core/memory/pool.h"
#include "core/undo/undo.h"
#include "display/display.h"
#include "exchange/exchange.h"
#include "files/files.h"
#include "frame/frame.h"
#include "dialogs/dialogs.h"
#include "model/recalc/recalc.h"
#include "platform/user/user.h"

// When set, the next AutoexecRun clears it and does nothing else, even if the automatic macro is
// switched off.
uint16_t AutoexecSkipOnce = 0;

namespace {

// Suspension does not nest. Repeated UndoSuspend calls keep the first saved state, and one
// UndoResume restores it.
bool g_suspended = false;
// Meaningful only while g_suspended is true.
int16_t g_savedUndoState = 0;
// Set from outside and not freed here; null means that no chart is displayed. Rebuilding and
// drawing can change it, so it is read again after such calls.
ChartDisplayRecord* g_chartDisplay = nullptr;
bool g_chartHold = false;
bool g_chartDrawing = true;
// Stops ChartDeferredRebuild from entering itself through the work it starts.
uint16_t g_rebuildGuard = 0;
uint8_t g_chartDefaults[64] = {};
uint16_t g_promptFlags = 0;
uint16_t g_promptWord = 0;
uint32_t g_promptValue = 0;
uint16_t g_queryContext = 0;

// Location 0 stands for no location and belongs to no file, though CellInFile would read it as
// sheet 0.
bool LocationInFile(int file, uint32_t location) { return location != 0 && CellInFile(file, location); }

}  // namespace

// ---- Undo suspension -----------------------------------------------------------

void UndoSuspend() {
    if (!g_suspended) {
        // The state must be read before it is switched off, or UndoResume would restore the off
        // state.
        g_savedUndoState = UndoState();
        UndoSetState(kUndoOff);
        g_suspended = true;
    }
}

void UndoResume() {
    if (g_suspended) {
        UndoSetState(g_savedUndoState);
        g_suspended = false;
    }
}

// ---- Refresh and the current chart ---------------------------------------------

void AppUpdateAfterChange() {
    if (EventBeforeBit(kEventUpdateAfterChange)) {
        EventNotify(kEventUpdateAfterChange);
    }
    ViewNotifyActive();
    // With a display record set, a current item marks the chart for rebuilding; item 0 means there
    // is nothing left to show, so the display is emptied.
    if (g_chartDisplay != nullptr) {
        int item = ChartCurrentItem();
        if (item != 0) {
            ChartMarkDirty(item);
        } else {
            ChartDropDisplay();
        }
    }
}

void ChartSetDisplayRecord(ChartDisplayRecord* record) { g_chartDisplay = record; }
ChartDisplayRecord* ChartGetDisplayRecord() { return g_chartDisplay; }
void ChartHoldUpdates(bool hold) { g_chartHold = hold; }
void ChartDrawingEnable(bool enable) { g_chartDrawing = enable; }

// Ignores the item number and flags the one display record. While updates are held the change is
// not noted at all, so releasing the hold does not by itself cause a rebuild.
void ChartMarkDirty(int) {
    if (g_chartHold || g_chartDisplay == nullptr) {
        return;
    }
    g_chartDisplay->flags |= kChartNeedsRebuild;
    // During a macro the flag is still set but no task is requested, which avoids a rebuild after
    // each macro step.
    if (!MacroIsRunning()) {
        TaskRequest(kTaskChartRebuild);
    }
}

void ChartDeferredRebuild() {
    if (g_rebuildGuard) {
        return;
    }
    g_rebuildGuard = 1;
    ChartDisplayRecord* r = g_chartDisplay;
    // When the builder is busy the flag stays set, and no new turn is requested here.
    if (r != nullptr && (r->flags & kChartNeedsRebuild) && !ChartBuilderBusy()) {
        // The bit is taken before the rebuild, so a rebuild that needs
        // another turn sets it again and a finished one ends the chain.
        r->flags &= static_cast<uint16_t>(~kChartNeedsRebuild);
        ChartDisplayRebuild(0, 1);
        // The record is fetched again because the rebuild may have replaced or removed it.
        r = g_chartDisplay;
        if (r != nullptr && (r->flags & kChartNeedsRebuild)) {
            TaskRequest(kTaskChartRebuild);
        }
    }
    g_rebuildGuard = 0;
}

// Does nothing while the builder is busy, since it may still be using the lists. Both pointers are
// cleared before the draw task is requested.
void ChartDropDisplay() {
    if (g_chartDisplay == nullptr || ChartBuilderBusy()) {
        return;
    }
    ChartListRelease(g_chartDisplay->list1);
    g_chartDisplay->list1 = nullptr;
    g_chartDisplay->list2 = nullptr;
    TaskRequest(kTaskChartDraw);
}

void ChartDeferredDraw() {
    if (!g_chartDrawing || g_chartDisplay == nullptr) {
        return;
    }
    g_chartDisplay->flags |= kChartDrawing;
    ChartBuilderStart(g_chartDisplay->builderArg);
    // Runs the builder to completion in this one turn; the drawing flag marks the record for that
    // time.
    while (ChartBuilderStep() != 0) {
    }
    // Tested again because the steps may have dropped the record.
    if (g_chartDisplay != nullptr) {
        g_chartDisplay->flags &= static_cast<uint16_t>(~kChartDrawing);
    }
}

uint8_t* ChartDefaultsPtr() { return g_chartDefaults; }

// ---- The automatic macro ---------------------------------------------------------

void AutoexecRun() {
    if (AutoexecSkipOnce) {
        AutoexecSkipOnce = 0;
        return;
    }
    if (CfgAutoexec == 0) {
        return;
    }
    uint32_t location = 0;
    // A nonzero result means that no macro of this name was found, and the function leaves without
    // touching the run state.
    if (MacroFindByName("\\0", &location) != 0) {
        return;
    }
    // A macro already under way is ended first, so its state is not mixed with the new one.
    if (g_macroState.running) {
        MacroEnd(8, 0);
    }
    g_macroState.running = 1;
    // Only the normal cursor is replaced; any other shape is left as it is.
    if (MouseCursorKind() == kCursorNormal) {
        CursorSetKind(kCursorBusy);
    }
    DeviceMetricsLoad();
    MacroStart(location, 0);
}

// ---- Macro run state -------------------------------------------------------------

int MacroIsRunning() {
    return g_macroState.running && !(g_macroState.modeA & (kMacroSuspended | kMacroSpecial)) ? 1 : 0;
}

// Wider than MacroIsRunning: the running field is enough in any mode, and a suspended macro also
// counts unless kMacroB40 is set.
int MacroIsActive() {
    if (g_macroState.running) {
        return 1;
    }
    return (g_macroState.modeA & kMacroSuspended) && !(g_macroState.modeB & kMacroB40) ? 1 : 0;
}

int MacroPausedPlain() {
    return (g_macroState.modeB & kMacroPaused) && !(g_macroState.modeB & kMacroPausedCursor) ? 1 : 0;
}

void* MacroPauseObject() { return (g_macroState.modeB & kMacroPaused) ? g_macroState.pauseObject : nullptr; }

// Unlike MacroPauseObject, this also answers for the other kind of pause.
void* MacroPauseObjectAny() {
    return (g_macroState.modeB & (kMacroPaused | kMacroPausedOther)) ? g_macroState.pauseObject : nullptr;
}

void* MacroFindFlaggedFrame() {
    for (MacroFrame* f = g_macroState.frames; f != nullptr; f = f->next) {
        if (f->resumeFlag != 0) {
            return f;
        }
    }
    return nullptr;
}

// Advances the cursor and reports whether it still points at a frame. Starting on the first of
// three frames, the calls give 1, 1, 0, and then 0 again because the cursor stays null.
int MacroFrameNext() {
    if (g_macroState.frameCursor == nullptr) {
        return 0;
    }
    g_macroState.frameCursor = g_macroState.frameCursor->next;
    return g_macroState.frameCursor != nullptr ? 1 : 0;
}

// Ends the running macro if its current location or any calling frame lies in the given file,
// because returning to such a frame would need that file.
void MacroFileInUse(int file) {
    if (!g_macroState.running) {
        return;
    }
    bool inFile = LocationInFile(file, g_macroState.location);
    for (MacroFrame* f = g_macroState.frames; f != nullptr && !inFile; f = f->next) {
        inFile = LocationInFile(file, f->location);
    }
    if (inFile) {
        MacroEnd(0, 0);
    }
}

void MacroLocationsValidate() {
    // Paused macros are checked too, since they will go on from the kept locations.
    if (!g_macroState.running && !(g_macroState.modeB & (kMacroPaused | kMacroPausedOther))) {
        return;
    }
    const uint32_t kept[] = {g_macroState.location, g_macroState.returnLocation, g_macroState.errorLocation};
    for (uint32_t loc : kept) {
        if (loc != 0 && !MacroLocationValid(loc)) {
            // One invalid location is enough; the return keeps the abort from being repeated for
            // the others.
            MacroAbort(9323);
            return;
        }
    }
}

void AppFlushDeferredCell(uint32_t cell) {
    if (!(g_macroState.modeB & kMacroDeferredEntry)) {
        return;
    }
    FormulaMarkDirtyAt(cell);
    // Clearing the bit makes this a single action: later calls return at once until another entry
    // is deferred.
    g_macroState.modeB &= static_cast<uint16_t>(~kMacroDeferredEntry);
    TaskRequest(kTaskPrompt);
}

void MacroResumeAfterPause() {
    // A flagged frame is resumed before the pause is undone, and only if no macro is running. The
    // order matters because the code below sets the running field.
    MacroFrame* f = static_cast<MacroFrame*>(MacroFindFlaggedFrame());
    if (f != nullptr && !g_macroState.running) {
        MacroResumeFrame(f);
    }
    if (g_macroState.modeB & (kMacroPaused | kMacroPausedOther)) {
        // The saved cursor must be restored before the pause bits are cleared, as one of them
        // tells that it was changed.
        if (g_macroState.modeB & kMacroPausedCursor) {
            CursorSetKind(g_macroState.savedCursor);
        }
        g_macroState.running = 1;
        g_macroState.modeB &= static_cast<uint16_t>(~(kMacroPaused | kMacroPausedCursor | kMacroPausedOther));
        g_macroState.pauseObject = nullptr;
    }
}

int CellInFile(int file, uint32_t cell) {
    // All bits set marks an invalid cell. Without this test it would pass as sheet 255.
    if (cell == 0xFFFFFFFFu) {
        return 0;
    }
    int first = 0;
    int last = 0;
    if (!FileSheetRange(static_cast<FileId>(file), &first, &last)) {
        return 0;
    }
    // The sheet number is in bits 16 to 23. Cell 0x00030005 is on sheet 3, so a file covering
    // sheets 2 to 4 gives 1.
    int sheet = static_cast<int>((cell >> 16) & 0xFF);
    return sheet >= first && sheet <= last ? 1 : 0;
}

// ---- Prompt answer -----------------------------------------------------------------

void PromptAnswerSet(uint16_t word, uint32_t value, uint16_t flags) {
    g_promptFlags = flags;
    // One call replaces either the word or the value; the other keeps its earlier answer.
    if (flags & kPromptAnswerWord) {
        g_promptWord = word;
    } else {
        g_promptValue = value;
    }
}

uint16_t PromptAnswerGet() { return g_promptWord; }
uint32_t PromptAnswerValue() { return g_promptValue; }

// ---- Index sort of texts ------------------------------------------------------------

int TextIdSort(uint16_t count, uint16_t* table, ResTextId base) {
    if (table == nullptr) {
        return 0;
    }
    for (uint16_t i = 0; i < count; ++i) {
        // The table holds offsets from base, not text ids. For the texts "Fil", "Avbryt" and
        // "Hjelp" the result is 1, 0, 2.
        table[i] = i;
    }
    // Insertion sort: stable, and the lists are short (menus, lists).
    for (uint16_t i = 1; i < count; ++i) {
        uint16_t v = table[i];
        // This pointer is held while other texts are looked up, so ResTextById must keep earlier
        // results valid.
        const char* vt = ResTextById(static_cast<ResTextId>(base + v));
        uint16_t j = i;
        // Comparing strictly greater leaves equal texts in their first order. The comparison is by
        // byte value, so capitals sort before small letters.
        while (j > 0 && std::strcmp(ResTextById(static_cast<ResTextId>(base + table[j - 1])), vt) > 0) {
            table[j] = table[j - 1];
            --j;
        }
        table[j] = v;
    }
    return 1;
}

// ---- Helpers ---------------------------------------------------------------------------

void RangeRecordPairReset(uint8_t* a, uint8_t* b) {
    // Both buffers must have room for 49 bytes; the first becomes all zeros and the second all
    // ones.
    std::memset(a, 0, 49);
    std::memset(b, 0xFF, 49);
}

void RangeRecordFillInvalid(uint8_t* a, uint8_t* b) {
    std::memset(a, 0, 14);
    std::memset(b, 0xFF, 14);
}

void* MemAllocZeroed(uint32_t n) {
    void* p = MemAlloc(n);
    if (p != nullptr) {
        std::memset(p, 0, n);
    }
    return p;
}

void MemFreeIfAny(void* block, uint32_t n) { MemFreeIfSet(block, n); }

uint16_t* QueryContextPtr() { return &g_queryContext; }

void FormatIdFree(uint16_t id) {
    // The top five bits hold the bit number plus one. Id 0x1000 gives 2 - 1 = 1 and frees bit 1;
    // ids below 0x0800 give -1, and those from 0x8800 give 16 or more, so both are ignored.
    int bit = (id >> 11) - 1;
    if (bit >= 0 && bit < 16) {
        *FormatIdMask() = static_cast<uint16_t>(*FormatIdMask() & ~(1u << bit));
    }
}

// ---- What the scheduler asks ---------------------------------------------------------------

namespace {

int HookMacroRunning() { return MacroIsRunning(); }
int HookRecalcInProgress() { return TaskGetControlBlock()->flags[kTaskRecalcSlice] & kTaskRunning ? 1 : 0; }
void HookDateChanged() { FormulasMarkFlagged(); }
int HookReady() { return DlgModalActive() && EditLevelIsBase() ? 1 : 0; }
int HookBusy() { return MouseCursorKind() != kCursorNormal ? 1 : 0; }
int HookAnyFileData() { return FileCount() > 0 ? 1 : 0; }
int HookActiveOurs() {
    HWND active = GetActiveWindow();
    // The test for 0 keeps a missing active window from matching a frame that does not exist yet.
    return active != 0 && active == AppFrameWindow() ? 1 : 0;
}
uint16_t HookCursorBusy() { return CursorSetKind(kCursorBusy); }
void HookCursorRestore(uint16_t saved) { CursorSetKind(saved); }

}  // namespace

MainLoopHooks AppMainLoopHooks() {
    // Starts with all members null, so a hook not assigned below stays empty.
    MainLoopHooks h{};
    h.macroRunning = HookMacroRunning;
    h.recalcInProgress = HookRecalcInProgress;
    h.dateChanged = HookDateChanged;
    h.clockDisplay = ViewClockUpdate;
    h.programReady = HookReady;
    h.deferredNotifyPending = DeferredNotifyPending;
    h.deferredNotifyDeliver = DeferredNotifyDeliver;
    h.busy = HookBusy;
    h.anyFileData = HookAnyFileData;
    h.activeWindowOurs = HookActiveOurs;
    h.titleShow = TitleBarShowText;
    h.cursorBusy = HookCursorBusy;
    h.cursorRestore = HookCursorRestore;
    h.saveAll = WsSaveAllAuto;
    return h;
}

void GlueReset() {
    // Forgets a suspension without calling UndoSetState, so the undo state itself is not changed
    // by a reset.
    g_suspended = false;
    g_chartDisplay = nullptr;
    g_chartHold = false;
    g_chartDrawing = true;
    g_rebuildGuard = 0;
    g_promptFlags = 0;
    g_promptWord = 0;
    g_promptValue = 0;
    AutoexecSkipOnce = 0;
}
