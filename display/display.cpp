// Sheet display entry points used by start-up and the scheduler.
#include "display/display.h"

#include "core/app/mainloop.h"
#include "dialogs/dialogs.h"
#include "display/services/paneview.h"
#include "display/state/state.h"
#include "display/state/updates.h"
#include "display/views.h"
#include "display/windows/records.h"
#include "platform/user/user.h"

namespace {

uint16_t g_cursorKind = kCursorNormal;
uint32_t g_updates = 0;
SheetServiceCall g_lastService{};
int g_chartList = 0;

}  // namespace

// The state before the first window: sheet 0 in one pane, the default
// update handlers.
ErrCode ViewInit() {
    ViewWindowsReset();
    ViewUpdatesReset();
    WindowDisplayState& s = DisplayStateLive();
    s.paneCount = 1;
    s.panes[0].sheet = 0;
    s.panes[0].flags = kPaneInUse;
    s.activePane = 0;
    s.viewFlags |= kVfFirstWindow;
    return SheetViewSelectIn(0, 0) ? kErrOk : kErrMemFull;
}

// The first worksheet window, once the frame and its MDI client exist.
ErrCode ViewInitWindows() {
    if (AppMdiClientWindow() == 0) return kErrOk;
    return FirstWindowOpen();
}

void ViewFirstUpdate() { ViewUpdateRun(); }

void ViewUpdateNow() {
    if (DlgPaintPending()) {
        DlgPaintFinish();
    }
    IdleDisplayUpdate();
    ViewUpdateRun();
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

intptr_t SheetMouseService(int n, intptr_t a, intptr_t b) {
    g_lastService = SheetServiceCall{n, a, b};
    return 0;
}

intptr_t SheetWindowService(int n, intptr_t a, intptr_t b) {
    g_lastService = SheetServiceCall{n, a, b};
    return SheetWindowServiceRun(n, a, b);
}

SheetServiceCall SheetServiceLastCall() { return g_lastService; }

int ChartSelect(int n) {
    if (n < 0) {
        return -1;
    }
    int previous = g_chartList;
    g_chartList = n;
    return previous;
}

int ChartsInUse() { return 0; }

void ChartNotify(int, int) {}

HWND ViewActiveWindow() {
    HWND mdi = AppMdiClientWindow();
    if (mdi == 0 || !IsWindow(mdi)) {
        return 0;
    }
    return static_cast<HWND>(LOWORD(static_cast<uintptr_t>(SendMessage(mdi, WM_MDIGETACTIVE, 0, 0))));
}

void DisplayReset() {
    g_lastService = SheetServiceCall{};
    g_chartList = 0;
    g_cursorKind = kCursorNormal;
    g_updates = 0;
}
