// Frame glue and run-state queries.
#include "app/glue.h"

#include <cstring>

#include "charts/builder/build.h"
#include "charts/charts.h"
#include "charts/window/window.h"
#include "commands/commands.h"
#include "core/app/config.h"
#include "core/app/hooks.h"
#include "app/mainwin.h"
#include "core/app/restext.h"
#include "core/files/openfiles.h"
#include "core/memory/pool.h"
#include "core/undo/undo.h"
#include "display/display.h"
#include "exchange/exchange.h"
#include "files/files.h"
#include "frame/frame.h"
#include "dialogs/dialogs.h"
#include "dialogs/object/object.h"
#include "core/text/tmbcs.h"
#include "display/state/updates.h"
#include "frame/keys/dispatch.h"
#include "frame/keys/translate.h"
#include "frame/modes/engine.h"
#include "frame/modes/table.h"
#include "model/attrs/stylepool.h"
#include "model/cells/store.h"
#include "model/recalc/recalc.h"
#include "platform/user/user.h"

// Non-zero makes the next AutoexecRun return without starting the macro; that call also clears it.
uint16_t AutoexecSkipOnce = 0;

namespace {

bool g_suspended = false;
// Means something only while g_suspended is set.
int16_t g_savedUndoState = 0;
bool g_chartHold = false;
uint16_t g_promptFlags = 0;
uint16_t g_promptWord = 0;
uint32_t g_promptValue = 0;
uint16_t g_queryContext = 0;
FileId g_currentFile = -1;
uint32_t g_currentPrintSettings = 0;

// A colour, a line style and the end of the list.
const uint8_t kSampleList[] = {0x83, 0x21, 0x01, 0x04, 0x20, 0x7F, 0xA0};

// 0 stands for no location. Without the test it would read as a cell of sheet 0 and match the file
// that holds that sheet.
bool LocationInFile(int file, uint32_t location) { return location != 0 && CellInFile(file, location); }

}  // namespace

// ---- Undo suspension -----------------------------------------------------------

void UndoSuspend() {
    // Suspensions are not counted. A second call is ignored, since it would save kUndoOff as the
    // state to return to, and the first UndoResume ends the suspension however many calls came
    // before.
    if (!g_suspended) {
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
    // With a current item the request is built again as it stands; without one, ChartDropDisplay
    // first points it at the current chart.
    if (ChartWindowRequest() != nullptr) {
        int item = ChartCurrentItem();
        if (item != 0) {
            ChartMarkDirty(item);
        } else {
            ChartDropDisplay();
        }
    }
}

// Holds back only ChartMarkDirty; ChartDropDisplay does not look at this flag.
void ChartHoldUpdates(bool hold) { g_chartHold = hold; }

// The item number is ignored: whichever item changed, the whole request of the chart window is
// built again.
void ChartMarkDirty(int) {
    ChartBuildRequest* r = ChartWindowRequest();
    if (g_chartHold || r == nullptr) {
        return;
    }
    ChartBuildStart(r);
}

// Starts a build with ChartCurrent() as the request's chart, so the current chart must be set
// beforehand. While the builder is busy nothing happens and the request keeps the chart it had.
void ChartDropDisplay() {
    ChartBuildRequest* r = ChartWindowRequest();
    if (r == nullptr || ChartBuilderBusy()) {
        return;
    }
    r->chart = ChartCurrent();
    ChartBuildStart(r);
}

// ---- Chart records of files -------------------------------------------------------

ErrCode ChartRecordNew(FileId file) {
    // If the record cannot be made, the current file and chart stay as they were.
    ErrCode e = ChartWorkingNew(file);
    if (e == kErrOk) {
        AppSetCurrentFileView(file);
    }
    return e;
}

void AppSetCurrentFileView(FileId file, bool refresh) {
    // The chart is set first because ChartDropDisplay reads it back through ChartCurrent().
    // g_currentFile changes last, so code called from the refresh still gets the earlier file from
    // AppCurrentFile.
    ChartCurrentSet(ChartWorkingOf(file));
    ChartDropDisplay();
    if (refresh) {
        AppUpdateAfterChange();
    }
    g_currentPrintSettings = FileGetLong116(file);
    g_currentFile = file;
}

FileId AppCurrentFile() { return g_currentFile; }
uint32_t AppCurrentPrintSettings() { return g_currentPrintSettings; }

void ChartNameOfCurrent(char name[kChartNameBytes]) {
    const uint8_t* current = ChartCurrent();
    // A working chart is treated as nameless, like no chart at all: the buffer is filled with
    // zeros.
    if (current == nullptr || current[kChartOffKind] == kChartKindWorking) {
        std::memset(name, 0, kChartNameBytes);
        return;
    }
    ChartNameOf(current, name);
}

// Marks the style of each styled part as used in the file's pool and returns the number of parts
// marked, not of different styles: two parts sharing one style count as 2. Without a pool nothing
// is marked or counted.
int ChartStylesReport(FileId file, const uint8_t* record) {
    if (record == nullptr) {
        return 0;
    }
    // The file's pool is only asked for (and made) when a part has a style.
    StylePool* pool = nullptr;
    int reported = 0;
    for (int part = 0; part < kChartStyledSeries + kChartStyledParts; ++part) {
        uint16_t style = ChartPartStyle(record, part);
        if (style == 0) {
            continue;
        }
        if (pool == nullptr) {
            pool = FileStylePool(file);
        }
        if (pool != nullptr) {
            StylePoolMarkUsed(pool, style);
            ++reported;
        }
    }
    return reported;
}

namespace {

// Carries the file into ReportNamed and the running total out of it, as the callback's own result
// is not the count.
struct StyleWalk {
    FileId file;
    int reported;
};

int ReportNamed(uint8_t* record, void* ctx) {
    StyleWalk* walk = static_cast<StyleWalk*>(ctx);
    walk->reported += ChartStylesReport(walk->file, record);
    return 1;
}

int NotifyFile(FileId n, void*) {
    ChartFileGraphicsRefresh(n);
    return 1;
}

}  // namespace

// The named charts are walked only when the working chart reports no styled part, so the result
// counts one source or the other, never their sum. A working chart with two styled parts returns 2
// and leaves the named ones unvisited.
int ChartStyleRefresh(FileId file) {
    int reported = ChartStylesReport(file, ChartWorkingOf(file));
    if (reported == 0) {
        StyleWalk walk{file, 0};
        ChartNamedForEach(file, ReportNamed, &walk);
        reported = walk.reported;
    }
    return reported;
}

void ChartForEachRefresh(int n) {
    // ChartSelect gives back the earlier selection, which is put back after the loop; a negative
    // result ends the call with nothing to undo.
    int previous = ChartSelect(n);
    if (previous < 0) {
        return;
    }
    int count = ChartsInUse();
    for (int i = 0; i < count; ++i) {
        ChartNotify(i, kChartMsgRefresh);
    }
    ChartSelect(previous);
}

// 0 comes back when no descriptor can be made for the item, or when the lookup itself answers 0.
// The value the lookup writes to found is dropped.
int ChartItemFind(int a, int b, const uint8_t* record) {
    uint8_t descriptor[kChartItemDescriptorBytes] = {};
    if (ChartItemDescriptor(a, record, descriptor) == 0) {
        return 0;
    }
    int32_t found = 0;
    return ChartItemLookup(descriptor, b, &found);
}

void FileForEachNotify() { FileForEachArg(NotifyFile, nullptr); }

void ChartSampleDraw() {
    // The builder runs to its end here, so the list can live on the stack.
    uint8_t list[sizeof kSampleList];
    std::memcpy(list, kSampleList, sizeof list);
    ChartBuilderStart(list);
    while (ChartBuilderStep() != 0) {
    }
}

FrameState* FrameStatePtr() { return FrameStateGet(); }
void** SlotTableAddr() { return MemSlotTableAddr(); }
uint8_t* GfxDeviceBlockAddr(int which) { return GfxDeviceBlock(which); }

// ---- The automatic macro ---------------------------------------------------------

void AutoexecRun() {
    // Tested before the configuration, so the skip is used up by the next call even when the
    // automatic macro is switched off.
    if (AutoexecSkipOnce) {
        AutoexecSkipOnce = 0;
        return;
    }
    if (CfgAutoexec == 0) {
        return;
    }
    uint32_t location = 0;
    // A result other than 0 means there is no such macro. The name is a backslash and the digit 0,
    // two characters.
    if (MacroFindByName("\\0", &location) != 0) {
        return;
    }
    // A macro still running is ended before the state is taken over for the new one.
    if (g_macroState.running) {
        MacroEnd(8, 0);
    }
    g_macroState.running = 1;
    if (MouseCursorKind() == kCursorNormal) {
        CursorSetKind(kCursorBusy);
    }
    DeviceMetricsLoad();
    MacroStart(location, 0);
}

// ---- Macro run state -------------------------------------------------------------

int MacroIsRunning() {
    // Stricter than MacroIsActive: a suspended macro with its running flag set gives 0 here, but
    // counts as active there while kMacroB40 is clear.
    return g_macroState.running && !(g_macroState.modeA & (kMacroSuspended | kMacroSpecial)) ? 1 : 0;
}

// A suspended macro counts as active only while mode word B's 0x40 is
// clear, whether or not its running flag is still set.
int MacroIsActive() {
    if (g_macroState.modeA & kMacroSuspended) {
        return (g_macroState.modeB & kMacroB40) ? 0 : 1;
    }
    return g_macroState.running ? 1 : 0;
}

int MacroPausedPlain() {
    return (g_macroState.modeB & kMacroPaused) && !(g_macroState.modeB & kMacroPausedCursor) ? 1 : 0;
}

// The pause object is handed out only while kMacroPaused is set; MacroPauseObjectAny also accepts
// kMacroPausedOther.
void* MacroPauseObject() { return (g_macroState.modeB & kMacroPaused) ? g_macroState.pauseObject : nullptr; }

void* MacroPauseObjectAny() {
    return (g_macroState.modeB & (kMacroPaused | kMacroPausedOther)) ? g_macroState.pauseObject : nullptr;
}

// Returns the first frame from the head of the list whose resume flag is set, or null.
// MacroResumeAfterPause casts the result back to a MacroFrame.
void* MacroFindFlaggedFrame() {
    for (MacroFrame* f = g_macroState.frames; f != nullptr; f = f->next) {
        if (f->resumeFlag != 0) {
            return f;
        }
    }
    return nullptr;
}

// Steps the shared frame cursor and returns 1 while it rests on a frame. Past the last frame the
// cursor is null, and further calls keep returning 0.
int MacroFrameNext() {
    if (g_macroState.frameCursor == nullptr) {
        return 0;
    }
    g_macroState.frameCursor = g_macroState.frameCursor->next;
    return g_macroState.frameCursor != nullptr ? 1 : 0;
}

void MacroFileInUse(int file) {
    if (!g_macroState.running) {
        return;
    }
    // It is enough that the current location or any frame waiting in the list lies in the file;
    // the macro is then ended, since it would come back to cells there.
    bool inFile = LocationInFile(file, g_macroState.location);
    for (MacroFrame* f = g_macroState.frames; f != nullptr && !inFile; f = f->next) {
        inFile = LocationInFile(file, f->location);
    }
    if (inFile) {
        MacroEnd(0, 0);
    }
}

void MacroLocationsValidate() {
    if (!g_macroState.running && !(g_macroState.modeB & (kMacroPaused | kMacroPausedOther))) {
        return;
    }
    // 0 marks a location that is not set and is passed over. The first invalid one aborts the
    // macro and ends the check, so there is one abort at most.
    const uint32_t kept[] = {g_macroState.location, g_macroState.returnLocation, g_macroState.errorLocation};
    for (uint32_t loc : kept) {
        if (loc != 0 && !MacroLocationValid(loc)) {
            MacroAbort(9323);
            return;
        }
    }
}

void AppFlushDeferredCell(uint32_t cell) {
    // Works once per deferred entry: the flag is cleared below, and later calls return here until
    // it is set again.
    if (!(g_macroState.modeB & kMacroDeferredEntry)) {
        return;
    }
    FormulaMarkDirtyAt(cell);
    g_macroState.modeB &= static_cast<uint16_t>(~kMacroDeferredEntry);
    TaskRequest(kTaskPrompt);
}

void MacroResumeAfterPause() {
    // A flagged frame is resumed first, and only if no macro is running. The pause bits are
    // handled afterwards, whether or not there was such a frame.
    MacroFrame* f = static_cast<MacroFrame*>(MacroFindFlaggedFrame());
    if (f != nullptr && !g_macroState.running) {
        MacroResumeFrame(f);
    }
    if (g_macroState.modeB & (kMacroPaused | kMacroPausedOther)) {
        // The saved cursor is valid only with kMacroPausedCursor, so this is tested before the
        // bits are cleared below.
        if (g_macroState.modeB & kMacroPausedCursor) {
            CursorSetKind(g_macroState.savedCursor);
        }
        g_macroState.running = 1;
        g_macroState.modeB &= static_cast<uint16_t>(~(kMacroPaused | kMacroPausedCursor | kMacroPausedOther));
        g_macroState.pauseObject = nullptr;
    }
}

int CellInFile(int file, uint32_t cell) {
    // All bits set is no cell; it would otherwise pass for one on sheet 255.
    if (cell == 0xFFFFFFFFu) {
        return 0;
    }
    int first = 0;
    int last = 0;
    if (!FileSheetRange(static_cast<FileId>(file), &first, &last)) {
        return 0;
    }
    // Bits 16 to 23 hold the sheet: cell 0x00030005 is on sheet 3, which lies in a file with
    // sheets 2 to 4. Both ends of the range belong to the file.
    int sheet = static_cast<int>((cell >> 16) & 0xFF);
    return sheet >= first && sheet <= last ? 1 : 0;
}

// ---- Prompt answer -----------------------------------------------------------------

void PromptAnswerSet(uint16_t word, uint32_t value, uint16_t flags) {
    g_promptFlags = flags;
    // Only one of the two answers is replaced; the other keeps what an earlier call left, so the
    // caller must know which getter to ask.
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
    // The table holds offsets from base, not text ids. Texts "C", "A", "B" at base, base + 1 and
    // base + 2 give 1, 2, 0.
    for (uint16_t i = 0; i < count; ++i) {
        table[i] = i;
    }
    // Insertion sort: stable, and the lists are short (menus, lists).
    for (uint16_t i = 1; i < count; ++i) {
        uint16_t v = table[i];
        // This pointer is used across the further ResTextById calls of the inner loop, so the text
        // must stay in place while others are fetched. The order is strcmp's byte order, with no
        // language rules.
        const char* vt = ResTextById(static_cast<ResTextId>(base + v));
        uint16_t j = i;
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
    // Both records must have room for 49 bytes; the lengths are not checked.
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
    // The top five bits of the id, less one, choose the mask bit: 0x0800 clears bit 0 and 0x1000
    // bit 1. Ids below 0x0800 give -1, and those from 0x8800 up give 16 or more; both are ignored.
    int bit = (id >> 11) - 1;
    if (bit >= 0 && bit < 16) {
        *FormatIdMask() = static_cast<uint16_t>(*FormatIdMask() & ~(1u << bit));
    }
}

// ---- What the scheduler asks ---------------------------------------------------------------

namespace {

int HookMacroRunning() { return MacroIsRunning(); }
// A sliced recalculation asks for its next slice before the current one
// ends, so between slices its task is ready rather than running: the
// recalculation is still in progress then, and a save would write values
// half recalculated.
int HookRecalcInProgress() {
    const TaskTable* t = TaskGetControlBlock();
    constexpr uint16_t kBusy = kTaskPending | kTaskRunning | kTaskReady;
    return (t->flags[kTaskRecalcSlice] & kBusy) || (t->flags[kTaskRecalcMacro] & kBusy) ? 1 : 0;
}
void HookDateChanged() { FormulasMarkFlagged(); }
// The same condition as FrameProgramReady, as an int for the hook table.
int HookReady() { return DlgModalActive() && EditLevelIsBase() ? 1 : 0; }
int HookBusy() { return MouseCursorKind() != kCursorNormal ? 1 : 0; }
// An open file that holds no data (the empty untitled file of a fresh
// start) gives the auto-save nothing to do. The sheets are asked directly:
// FileHasSheetData would mark an unchanged file that was read from disk as
// modified.
int HookAnyFileData() {
    for (int i = 0; i < FileCount(); ++i) {
        int first = 0;
        int last = -1;
        if (!FileSheetRange(FileNumberAt(i), &first, &last)) {
            continue;
        }
        for (int sheet = first; sheet <= last; ++sheet) {
            // A negative highest column means an empty sheet, so the first sheet with a column in
            // use settles the answer.
            if (SheetHighestColumn(sheet) >= 0) {
                return 1;
            }
        }
    }
    return 0;
}
// The active window belongs to this program instance: the frame itself, or
// any window (a dialog, a palette) made with the frame's instance.
int HookActiveOurs() {
    HWND active = GetActiveWindow();
    HWND frame = AppFrameWindow();
    if (active == 0 || frame == 0) {
        return 0;
    }
    return active == frame || GetWindowWord(active, GWW_HINSTANCE) == GetWindowWord(frame, GWW_HINSTANCE) ? 1 : 0;
}
// Returns the result of CursorSetKind, which the scheduler hands back to HookCursorRestore as the
// kind to set again.
uint16_t HookCursorBusy() { return CursorSetKind(kCursorBusy); }
void HookCursorRestore(uint16_t saved) { CursorSetKind(saved); }

}  // namespace

MainLoopHooks AppMainLoopHooks() {
    // Starts with all slots null, so a hook not assigned below stays null.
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
    ChartCurrentSet(nullptr);
    g_currentFile = -1;
    g_currentPrintSettings = 0;
    // Only the flag is dropped: UndoSetState is not called, so the saved undo state is not put
    // back here and a later UndoResume does nothing.
    g_suspended = false;
    g_chartHold = false;
    g_promptFlags = 0;
    g_promptWord = 0;
    g_promptValue = 0;
    AutoexecSkipOnce = 0;
}

// ---- The toolkit's keyboard ------------------------------------------------------

// While a macro plays, its keys type into the classic interaction (the
// toolkit's own collectors of typed macro text wait for the edit line's
// entry services): the toolkit then reads no key and its loop lets go.
uint32_t ToolkitKeyNext() { return MacroIsActive() != 0 ? 0 : KeyTranslateEvent(nullptr, 0); }

void ToolkitKeyQueue(uint16_t key, uint16_t notify) { KeyQueuePut(key, 1, notify); }

uint32_t ToolkitKeyMsgTranslate(UINT message, WPARAM wParam, LPARAM lParam) {
    // The message and wParam are cut to 16 bits, lParam to 32, as KeyMsgTranslate takes them.
    return KeyMsgTranslate(static_cast<uint16_t>(message), static_cast<uint16_t>(wParam),
                           static_cast<uint32_t>(lParam), 0);
}

void ToolkitKeyToPending(uint32_t key) { KeyToPending(key); }
