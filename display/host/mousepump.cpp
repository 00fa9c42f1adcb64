#include "display/host/mousepump.h"

#include "core/app/mainloop.h"
#include "display/host/fmtkeys.h"
#include "display/host/hoststate.h"
#include "display/classic/glue.h"
#include "display/layer/layerlink.h"
#include "display/services/paneview.h"
#include "display/views.h"

namespace {

MouseTracking g_tracking;
FmtMouseRoutine g_routine = nullptr;

// Classic code of the Enter a selection answer leaves for the next read.
constexpr uint8_t kPendingEnter = 11;

bool TrackingPointInPane() {
    PaneGeometrySelectActive();
    PaneLayout l;
    PaneLayoutCompute(PaneGeometryCurrent(), &l);
    return PanePointInPane(l, POINT{g_tracking.x, g_tracking.y});
}

}  // namespace

MouseTracking& MouseTrackingGet() { return g_tracking; }

void FmtMouseRoutineSet(FmtMouseRoutine routine) { g_routine = routine; }
FmtMouseRoutine FmtMouseRoutineGet() { return g_routine; }

uint16_t PendingInputTake(int force) {
    FmtHostState& s = FmtHost();
    bool macroOutsideSequence =
        s.macroRunning != nullptr && s.macroRunning() != 0 &&
        !(s.commandSequenceRunning != nullptr && s.commandSequenceRunning() != 0);
    if (macroOutsideSequence) return kInputEventNone;
    uint16_t event = g_tracking.pendingEvent;
    if (event == kInputEventNone && force == 0) return kInputEventNone;
    g_tracking.pendingEvent = kInputEventNone;
    return event;
}

int MouseEventPump() {
    // The mouse moves the user's attention: the keys typed ahead are no
    // longer ahead, and the program's own queued keys are past.
    KeyTypeAheadCount() = 0;
    KeyProgramQueued() = 0;
    if (g_tracking.flags & kTrackPanelPoll) {
        FmtKeyQueueAppend(kKeyMousePolled);
        return 0;
    }
    if (FmtHost().pendingKey == kPendingEnter) return 0;
    g_tracking.dragSteps = 0;
    int mode = FmtInputMode();
    if (FmtHost().modalActive != nullptr && FmtHost().modalActive() != 0) return 0;
    if (g_tracking.deferredRepaint != 0) {
        g_tracking.deferredRepaint = 0;
        TaskRequest(kTaskScreenUpdate);
    }
    uint16_t event = PendingInputTake(0);
    uint32_t pointer = CellPointerGet();
    // The first pump only notes where the pointer stands.
    bool moved = g_tracking.pointerSeen != kPointerUnseen && pointer != g_tracking.pointerSeen;
    g_tracking.pointerSeen = pointer;
    if (g_routine == nullptr) return 0;
    if (event == kInputEventNone) {
        // Nothing new: a pointer the keys moved under a resting mouse is
        // followed as if the mouse had moved.
        if (mode == 1 && g_tracking.displayMode == 3 && moved && TrackingPointInPane()) {
            g_routine(g_tracking.lastEvent, g_tracking.word, mode, g_tracking.x, g_tracking.y);
        }
        return 0;
    }
    g_tracking.lastEvent = event;
    g_routine(event, g_tracking.word, mode, g_tracking.x, g_tracking.y);
    return 0;
}

int FmtMousePumpIfEnabled() {
    if (FmtHost().menusEnabled != 0) MouseEventPump();
    return 0;
}

int MousePumpEntry() { return MouseEventPump(); }
