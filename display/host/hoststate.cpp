#include "display/host/hoststate.h"

#include "core/app/mainloop.h"
#include "display/layer/fmtmodule.h"
#include "display/paint/geometry.h"
#include "display/records/standins.h"
#include "display/services/paneview.h"
#include "platform/user/user.h"

namespace {

FmtHostState g_state;

}  // namespace

FmtHostState& FmtHost() { return g_state; }
void FmtHostReset() { g_state = FmtHostState{}; }

int FmtDisplayStart(HostServiceVector* host, uint16_t screenWidth, uint16_t screenHeight) {
    g_state.host = host;
    if (screenWidth != 0) g_state.screenWidth = screenWidth;
    if (screenHeight != 0) g_state.screenHeight = screenHeight;
    g_state.menusEnabled = 1;
    return 0;
}

int FmtBusyClear() {
    StandinLayerBusyFlags() &= static_cast<uint8_t>(~1);
    return 0;
}

int FmtBusyBitSet(int flag) {
    uint8_t& busy = StandinLayerBusyFlags();
    int previous = busy & 1;
    busy = static_cast<uint8_t>((busy & ~1) | (flag != 0 ? 1 : 0));
    return previous;
}

void FmtNoticeSet() { g_state.notice = 1; }
void FmtNoticeClear() { g_state.notice = 0; }

int FmtHelpTopicQuery(int16_t* out) {
    if (g_state.menuActive && out != nullptr) *out = g_state.helpTopic;
    return 0;
}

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
        if (FmtJobRunning() == 0 || AppLoopExit == 1) return;
        WaitMessage();
    }
}
