// Sheet display entry points used by start-up and the scheduler.
#include "display/display.h"

#include "dialogs/dialogs.h"

namespace {

uint16_t g_cursorKind = kCursorNormal;
uint32_t g_updates = 0;

}  // namespace

ErrCode ViewInit() { return kErrOk; }
ErrCode ViewInitWindows() { return kErrOk; }
void ViewFirstUpdate() {}

void ViewUpdateNow() {
    if (DlgPaintPending()) {
        DlgPaintFinish();
    }
    ++g_updates;
}

void ViewClockUpdate() {}
void ViewColoursReload() {}
void ViewNotifyActive() {}
void DeviceMetricsLoad() {}
void SheetDragEnd() {}

uint16_t CursorSetKind(uint16_t kind) {
    uint16_t previous = g_cursorKind;
    g_cursorKind = kind;
    return previous;
}

void CursorRefresh(uint16_t) {}

uint16_t MouseCursorKind() { return g_cursorKind & 0xFF; }

uint32_t ViewUpdateCount() { return g_updates; }

void DisplayReset() {
    g_cursorKind = kCursorNormal;
    g_updates = 0;
}
