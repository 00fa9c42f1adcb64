// What a suspension keeps: the mode to come back to (the successor of the
// mode the step interrupted, so a half-settled mode returns settled), the
// cursor kind, and which of the display's switches it turned itself.
#include "commands/macro/modestep.h"

#include <cstdint>

#include "display/display.h"
#include "display/nav/pointer.h"
#include "display/state/state.h"
#include "display/state/updates.h"

namespace {

// Successor of each interaction mode: 0 ready, 1 menu, 3 panel line with
// a caret, 7 cell entry; the others are their passing states.
constexpr uint16_t kModeSuccessor[13] = {0, 1, 1, 3, 3, 1, 0, 7, 7, 7, 3, 7, 7};
constexpr uint16_t kModeReady = 0;
constexpr uint16_t kModeReadyIdle = 6;
constexpr uint16_t kModeLine = 3;
constexpr uint16_t kModeEntry = 7;
constexpr uint16_t kCursorModalWait = 7;

// Pointer-key state: the suspension installed the pointer handler (high
// bit), and the panel's freeze (which refuses a handler push).
constexpr uint16_t kPksHandlerExchanged = 0x8000;
constexpr uint16_t kPksPanelFrozen = 0x0800;

struct Suspended {
    uint16_t mode = kModeReady;
    uint16_t cursor = 0;
    bool caretDrawn = false;
    bool caretTurnedOn = false;
};
Suspended g_step;
// A step that runs another macro's step inside it leaves the outer
// suspension to act.
int g_depth = 0;
bool g_kept = false;

uint16_t Successor(uint16_t mode) { return mode < 13 ? kModeSuccessor[mode] : mode; }

}  // namespace

void InteractionModeSuspend() {
    if (g_depth++ > 0) return;
    // A resume skipped in a modal wait left the state to come back to.
    if (g_kept) {
        g_kept = false;
        return;
    }
    g_step = Suspended{};
    g_step.mode = Successor(ViewMode());
    g_step.cursor = MouseCursorKind();
    if (ViewUpdateHandlerGet(kHandlerPointer) == nullptr) {
        // A frozen panel emptied the slot; the step's moves still show.
        // The empty slot is saved under the handler, so the freeze holds
        // again once the step is over.
        PointerKeyStateSet(kPksHandlerExchanged, true);
        bool frozen = (PointerKeyState() & kPksPanelFrozen) != 0;
        PointerKeyStateSet(kPksPanelFrozen, false);
        if (ViewUpdateHandlerPush(kHandlerPointer, ViewPointerUpdate) != kErrOk) {
            PointerKeyStateSet(kPksHandlerExchanged, false);
        }
        PointerKeyStateSet(kPksPanelFrozen, frozen);
    }
    WindowDisplayState& s = DisplayStateLive();
    if ((s.viewFlags & kVfCursorKindCaret) == 0) {
        s.viewFlags |= kVfCursorKindCaret;
        g_step.caretTurnedOn = true;
    }
    if (g_step.mode == kModeEntry || g_step.mode == kModeLine) g_step.caretDrawn = (s.viewFlags & kVfCaretDrawn) != 0;
    ViewModeReset();
}

void InteractionModeResume() {
    if (g_depth == 0 || --g_depth > 0) return;
    if (MouseCursorKind() == kCursorModalWait) {
        g_kept = true;
        return;
    }
    ViewModeSet(g_step.mode);
    if (MouseCursorKind() != g_step.cursor) CursorSetKind(g_step.cursor);
    WindowDisplayState& s = DisplayStateLive();
    if (g_step.mode == kModeReady || g_step.mode == kModeReadyIdle) {
        ViewModeReset();
    } else if ((g_step.mode == kModeEntry || g_step.mode == kModeLine) && g_step.caretDrawn) {
        s.viewFlags |= kVfCaretDrawn;
    }
    ViewModeAdvance();
    if ((PointerKeyState() & kPksHandlerExchanged) != 0) {
        bool frozen = (PointerKeyState() & kPksPanelFrozen) != 0;
        ViewPointerUpdate();
        ViewUpdateHandlersPop(kHandlerPointer);
        PointerKeyStateSet(kPksPanelFrozen, frozen);
        PointerKeyStateSet(kPksHandlerExchanged, false);
    }
    if (g_step.caretTurnedOn) {
        // The live state may be another window's by now.
        DisplayStateLive().viewFlags &= ~kVfCursorKindCaret;
    }
    g_step = Suspended{};
}

void InteractionModeStateReset() {
    g_step = Suspended{};
    g_depth = 0;
    g_kept = false;
}
