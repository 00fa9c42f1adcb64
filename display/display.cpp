// Sheet display entry points used by start-up and the scheduler.
#include "display/display.h"

#include "core/app/mainloop.h"
#include "dialogs/dialogs.h"
#include "display/device/device.h"
#include "display/services/paneview.h"
#include "display/state/state.h"
#include "display/state/updates.h"
#include "display/views.h"
#include "display/windows/records.h"
#include "platform/kernel/module.h"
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
    // The drawing device draws on the screen from start-up on.
    if (DeviceStartup() != kErrOk) return kErrMemFull;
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
    // Entries begun or ended by a macro, a click into the panel or a task
    // move the input filter here, after the step that changed them.
    DlgEntryFilterFollow();
    IdleDisplayUpdate();
    ViewUpdateRun();
    ++g_updates;
}

void ViewClockUpdate() {}
void ViewColoursReload() {}
void ViewNotifyActive() {}
void DeviceMetricsLoad() {}
void SheetDragEnd() {}

namespace {

// The busy state: nested busy phases (flag 0x80 begins one, 0x40 ends
// one), the kind last applied to the mouse cursor and whether the cursor
// must be applied again.
struct CursorState {
    uint16_t nesting = 0;
    bool dirty = false;
    uint16_t applied = 0xFF;
};
CursorState g_cursor;

constexpr uint16_t kBusyBegin = 0x80;
constexpr uint16_t kBusyEnd = 0x40;
constexpr uint16_t kKindWaiting = 0;
constexpr uint16_t kKindPointing = 5;
constexpr uint16_t kKindRefreshNow = 15;
constexpr WORD kPointingCursorId = 5;

HCURSOR CursorOfKind(uint16_t kind) {
    if (g_cursor.nesting > 0 || kind == kKindWaiting || kind == kCursorBusy) {
        return LoadCursor(0, MAKEINTRESOURCE(IDC_WAIT));
    }
    if (kind == kKindPointing) {
        if (HMODULE lib = GetModuleHandle("QZWHEAP.DLL")) {
            if (HCURSOR c = LoadCursor(lib, MAKEINTRESOURCE(kPointingCursorId))) return c;
        }
    }
    return LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW));
}

}  // namespace

uint16_t CursorSetKind(uint16_t kind) {
    uint16_t previous = g_cursorKind;
    bool refresh = false;
    if (kind & kBusyBegin) {
        ++g_cursor.nesting;
        g_cursor.dirty = true;
        refresh = true;
    }
    if (kind & kBusyEnd) {
        if (g_cursor.nesting > 0) --g_cursor.nesting;
        if (g_cursor.nesting == 0) {
            g_cursor.dirty = true;
            refresh = true;
        }
    }
    uint16_t wanted = kind & 0x0F;
    if (wanted == kKindRefreshNow) {
        wanted = kKindWaiting;
        refresh = true;
    }
    if (wanted != (g_cursorKind & 0xFF)) {
        g_cursorKind = wanted;
        g_cursor.dirty = true;
        // The kinds that type into the panel keep its caret.
        WindowDisplayState& s = DisplayStateLive();
        bool caret = wanted == 1 || wanted == 5 || wanted == 6 || wanted == 8;
        s.viewFlags = caret ? (s.viewFlags | kVfCursorKindCaret) : (s.viewFlags & ~kVfCursorKindCaret);
        // Waiting shows at once; other kinds with the next update.
        if (wanted == kKindWaiting || wanted == kCursorBusy) refresh = true;
    }
    if (refresh) CursorRefresh(g_cursorKind);
    return previous;
}

void CursorRefresh(uint16_t) {
    if (!g_cursor.dirty && g_cursor.applied == g_cursorKind) return;
    SetCursor(CursorOfKind(g_cursorKind));
    g_cursor.applied = g_cursorKind;
    g_cursor.dirty = false;
}

HCURSOR CursorShape() { return CursorOfKind(g_cursorKind); }

bool CursorBusy() { return g_cursor.nesting > 0 || g_cursorKind == kKindWaiting || g_cursorKind == kCursorBusy; }

uint16_t CursorBusyNesting() { return g_cursor.nesting; }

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
    g_cursor = CursorState{};
    g_updates = 0;
}
