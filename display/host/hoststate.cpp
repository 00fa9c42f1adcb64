/*
 * Holds the one host state that the module's menus, prompts, key filters and mouse pump share, and
 * answers the small questions the module and panel ask of it. FmtDisplayStart fills it, starts the
 * display and then the format layer, and enables the classic menus once both have succeeded. Other
 * layers plug in through function slots in that state or in FmtHostCallsGet(), and an empty slot
 * is skipped or answers a default. The remaining functions run the prompt-area routine, set busy
 * and notice flags, and turn the selection or a range into a record or text.
 */
#include "display/host/hoststate.h"

#include "core/app/mainloop.h"
#include "core/files/openfiles.h"
#include "display/display.h"
#include "display/host/calls.h"
#include "display/layer/fmtmodule.h"
#include "display/paint/geometry.h"
#include "display/classic/glue.h"
#include "display/layer/layerlink.h"
#include "display/services/paneview.h"
#include "display/select/selection.h"
#include "display/props/setter.h"
#include "platform/user/user.h"

#include <cstring>

namespace {

FmtHostState g_state;
char g_startupMessage[256] = "";

// The formatting module's texts of a failed display start.
constexpr int kTextDisplayFailed = 4356;
constexpr int kTextDisplayFailed2 = 4401;
constexpr int kTextDisplayFailed3 = 4413;

}  // namespace

FmtHostState& FmtHost() { return g_state; }
void FmtHostReset() {
    g_state = FmtHostState{};
    g_startupMessage[0] = 0;
}

int FmtInputMode() {
    if (g_state.inputMode != nullptr) return g_state.inputMode();
    // Just the low byte of the cursor kind counts; a kind of 14 or more is no input mode.
    int kind = MouseCursorKind() & 0xFF;
    return kind < 14 ? kind : -1;
}

const char* FmtStartupMessage() { return g_startupMessage; }

// The answer is 0 whether or not the start worked, so a caller learns the outcome from
// menusEnabled and FmtStartupMessage. A width or height of 0 keeps the size already held, 80 by 25
// at first.
int FmtDisplayStart(HostServiceVector* host, uint16_t screenWidth, uint16_t screenHeight) {
    g_state.host = host;
    if (screenWidth != 0) g_state.screenWidth = screenWidth;
    if (screenHeight != 0) g_state.screenHeight = screenHeight;
    g_state.promptAreaRoutine = IdleDisplayUpdate;
    g_startupMessage[0] = 0;
    const FmtHostCalls& calls = FmtHostCallsGet();
    int text = 0;
    // An empty slot counts as a display that started. The codes 1 to 3 choose the failure text,
    // and the format layer is requested only after a 0.
    int started = calls.displayStartup != nullptr ? calls.displayStartup() : 0;
    if (started == 1) text = kTextDisplayFailed;
    if (started == 2) text = kTextDisplayFailed2;
    if (started == 3) text = kTextDisplayFailed3;
    if (started == 0) {
        if (calls.drawLayerPrepare != nullptr) calls.drawLayerPrepare();
        int layer = calls.layerRequest != nullptr ? calls.layerRequest(4, 0) : 0;
        if (layer != 0) {
            text = kTextDisplayFailed;
        } else {
            g_state.menusEnabled = 1;
            PaneGeometrySelectActive();
            if (calls.displayStartStep != nullptr) calls.displayStartStep();
        }
    }
    if (calls.viewUpdatesCatchUp != nullptr) calls.viewUpdatesCatchUp();
    if (text != 0) {
        std::strncpy(g_startupMessage, FmtText(text), sizeof g_startupMessage - 1);
        // strncpy writes no terminator when the text fills the space it is given, so the last byte
        // is set here.
        g_startupMessage[sizeof g_startupMessage - 1] = 0;
    }
    return 0;
}

int PendingPromptRun() {
    const FmtHostCalls& calls = FmtHostCallsGet();
    if (calls.classicMenuNesting != nullptr && calls.classicMenuNesting() > 0 && calls.menuLinesDraw != nullptr) {
        calls.menuLinesDraw();
    }
    int (*routine)() = g_state.promptAreaRoutine;
    // The idle display update is what the display start installs, so finding it here means that no
    // prompt is waiting.
    if (routine != nullptr && routine != IdleDisplayUpdate) {
        uint8_t& mark = PromptRefreshMarkByte();
        uint8_t before = mark;
        // mark is a reference to the shared byte: the routine sees 255, and whatever it leaves
        // there is overwritten by the earlier value.
        mark = 255;
        routine();
        mark = before;
    }
    return 0;
}

// The bit is read before the routine runs, so the answer is the state on entry. An option byte of
// 0x06 gives 1, and then even the idle display update runs.
int PendingRoutineRun() {
    int bit = (FmtDisplayOptionByte(1) >> 1) & 1;
    if (!(bit == 0 && g_state.promptAreaRoutine == IdleDisplayUpdate) && g_state.promptAreaRoutine != nullptr) {
        g_state.promptAreaRoutine();
    }
    return bit;
}

int FmtBusyClear() {
    FmtLink().busy &= static_cast<uint8_t>(~kFmtBusyFileOp);
    return 0;
}

// Only bit 0 changes: busy 0x06 with flag 5 becomes 0x07 and answers 0. Passing the answer back in
// later restores the earlier state.
int FmtBusyBitSet(int flag) {
    uint8_t& busy = FmtLink().busy;
    int previous = busy & 1;
    busy = static_cast<uint8_t>((busy & ~1) | (flag != 0 ? 1 : 0));
    return previous;
}

void FmtNoticeSet() { g_state.notice = 1; }
void FmtNoticeClear() { g_state.notice = 0; }

// Without a running menu *out is left untouched and the answer is still 0, so the caller sets a
// value beforehand.
int FmtHelpTopicQuery(int16_t* out) {
    if (g_state.menuActive && out != nullptr) *out = g_state.helpTopic;
    return 0;
}

// The value 0x00050000 has a low word of 0, so the callback gets 5. The callback's own answer is
// dropped.
int FmtHostCallback(uint16_t, uint16_t, uint32_t value) {
    g_state.callbackHigh = static_cast<uint16_t>(value >> 16);
    if ((value & 0xFFFF) == 0 && g_state.callback != nullptr) {
        g_state.callback(g_state.callbackHigh);
        return 1;
    }
    return 0;
}

int PointerColumn() {
    PaneGeometrySelectActive();
    return PaneGeometryCurrent().pointerColumn;
}

int PointerRow() {
    PaneGeometrySelectActive();
    return PaneGeometryCurrent().pointerRow;
}

int PointerSheet() {
    PaneGeometrySelectActive();
    return PaneGeometryCurrent().sheet;
}

void HostWaitLoop() {
    // The job ends in the messages and tasks of the loop (its pages are
    // spooled there), so the wait runs the loop rather than spinning, and
    // sleeps until the next message when there is nothing to do.
    while (FmtJobRunning() != 0) {
        if (AppLoopExit == 1) return;
        AppYield(0, 1);
        // Tested again because the yield may have finished the job; WaitMessage would then sleep
        // with nothing left to wait for.
        if (FmtJobRunning() == 0 || AppLoopExit == 1) return;
        WaitMessage();
    }
}

int SelectionAsAnswer(RangeRect* out, int b, int a) {
    if (b != 0 || out == nullptr) return 0;
    uint8_t corners[8];
    // Two corners of four bytes: column, sheet, row low byte, row high byte. Row bytes 0x34 and
    // 0x12 make row 0x1234.
    SelCurrentCorners(corners);
    RangeRect r;
    r.startColumn = corners[0];
    r.startSheet = corners[1];
    r.startRow = static_cast<uint16_t>(corners[2] | (corners[3] << 8));
    r.endColumn = corners[4];
    r.endSheet = corners[5];
    r.endRow = static_cast<uint16_t>(corners[6] | (corners[7] << 8));
    if (r.startRow == 0xFFFF || RangeRectIsNone(r)) return 0;
    *out = r;
    // A classic code: FmtKeyFilterPending later translates 11 into kFmtKeyEnter, which confirms
    // the answer.
    if (g_state.glueWord == 0 && a != 0) g_state.pendingKey = 11;
    return 1;
}

void SelectionClearHook() { SelListClear(); }

// A missing end and a failure of FmtRangeApply give the same error, so callers cannot tell them
// apart.
ErrCode RangeFormatReset(const RangeRecord& range) {
    if (range.start == kAddrNone || range.end == kAddrNone) return kErrMemFull;
    return FmtRangeApply(0xFFFF, RangeRectFromRecord(range)) == kErrOk ? kErrOk : kErrMemFull;
}

size_t PanelRangeTextFormat(const RangeRect& range, char* out, size_t size) {
    if (out == nullptr || size == 0) return 0;
    // Built here in full and cut only when copied, so the buffer must hold two corners and the
    // dots between them.
    char text[64];
    char* p = text;
    auto corner = [&p](uint8_t column, uint8_t sheet, uint16_t row) {
        // Sheets are lettered within their file.
        int first = FileFirstSheetOfSheet(sheet);
        // Sheet 5 of a file that starts at sheet 3 is written as number 2; without a usable first
        // sheet the number is taken as it is.
        p = SheetLettersPut(p, static_cast<uint32_t>(first >= 0 && first <= sheet ? sheet - first : sheet), true);
        p = ColumnLettersPut(p, column);
        p = TextPutUnsigned(p, static_cast<uint32_t>(row) + 1);
    };
    corner(range.startColumn, range.startSheet, range.startRow);
    if (range.endColumn != range.startColumn || range.endSheet != range.startSheet || range.endRow != range.startRow) {
        *p++ = '.';
        *p++ = '.';
        corner(range.endColumn, range.endSheet, range.endRow);
    }
    size_t n = static_cast<size_t>(p - text);
    // A text of 10 characters with size 4 is cut to 3 plus the terminator, and 3 is answered.
    if (n >= size) n = size - 1;
    std::memcpy(out, text, n);
    out[n] = 0;
    return n;
}
