// Dialog toolkit entry points used by start-up and the frame.
#include "dialogs/dialogs.h"

#include <cstring>
#include <string>

#include "core/app/mainloop.h"
#include "dialogs/defs/defs.h"
#include "dialogs/hooks.h"
#include "dialogs/menus/menus.h"
#include "dialogs/runtime/runtime.h"
#include "dialogs/titles/titles.h"
#include "dialogs/startup/startup.h"
#include "frame/editline/editline.h"
#include "frame/frame.h"
#include "frame/keys/dispatch.h"
#include "frame/keys/translate.h"
#include "frame/panel/panel.h"
#include "platform/kernel/module.h"
#include "platform/kernel/resource.h"
#include "platform/user/user.h"

namespace {

HWND g_frame = 0;
HACCEL g_accel = 0;
uint16_t g_lastPage = 0;
bool g_paintPending = false;
bool g_titleSaved = false;
bool g_started = false;
std::string g_savedTitle;

}  // namespace

bool DialogsStarted() { return g_started; }

void DlgContinue() {
    if (!g_started) {
        return;
    }
    DlgRun();
    DlgIdlePass();
}

uint16_t DlgReadyInputLoop() {
    const DlgHooks& h = DlgHooksGet();
    bool macro = h.macroActive != nullptr && h.macroActive() != 0;
    if (g_started && !macro && EditLevelIsBase() != 0) {
        DlgContinue();
        // A key handed on to the classic handler, an interaction that left
        // its base level, or a macro a Ctrl+letter key started (it plays its
        // keys into the classic interaction) is the engine's to take.
        // Otherwise the task asks to run again only while keys wait in the
        // ring (the loop may have left for a yield before it read them).
        if (EditLevelIsBase() == 0 || KeyPendingSlot() != 0 || (h.macroActive != nullptr && h.macroActive() != 0)) {
            return 0;
        }
        KeyAvailableSet(KeyPendingTest() != 0 ? 1 : 0);
        return 1;
    }
    // Before the toolkit has started, and while a macro plays (its keys type
    // into the classic interaction), the engine's own ready mode takes the
    // keys: a waiting key wakes it, and so does a mode away from ready.
    if (EditLevelIsBase() == 0) {
        return 0;
    }
    return KeyReadRaw(nullptr) != 0 ? 0 : 1;
}

int DialogSystemStart() {
    HINSTANCE resLib = GetModuleHandle("QZWHEAP");
    if (resLib == 0 || FindResource(resLib, MAKEINTRESOURCE(kDlgContextId), RT_RCDATA) == 0) {
        DlgMenuFilterInstall();  // the frame's menus still pick and help
        return 0;   // no context: the frame stays the one toolkit window
    }
    int16_t r = DlgStartup(0, resLib);
    g_started = r == 0;
    return r;
}

ErrCode DialogLibLoad(HINSTANCE instance) {
    char path[260] = {};
    int n = GetModuleFileName(instance, path, sizeof path);
    while (n > 0 && path[n - 1] != '\\' && path[n - 1] != '/') {
        --n;
    }
    path[n] = 0;
    DlgClassInstancesSet(instance, DlgResourceLibrary());
    DialogLibLoadAt(instance, path);
    return kErrOk;
}

ErrCode DlgFrameBind(HWND frame, HWND mdiClient) {
    g_frame = frame;
    if (frame == 0) {
        return kErrOk;
    }
    return DlgContextInit(frame, mdiClient) == 0 ? kErrOk : kErrMemFull;
}

ErrCode DlgMenuInstall(HMENU menu, HACCEL accel) {
    g_accel = accel;
    DlgCtx().frameAccel = accel;
    AccelSet(accel);
    // The bindings decide which items of the bar and its popups show.
    TitleBarAttach(g_frame);
    if (menu != 0) {
        MenuFrameSetup(g_frame, DlgCtx().mdiClient, menu, GetModuleHandle("QZWHEAP"));
    }
    if (g_started && DlgCtx().worksheetKind == nullptr) {
        if (DlgMainSetup(menu, accel) != 0) {
            return kErrCannotLoad;
        }
        DlgWindowRecord* sheet = DlgWindowRecordCreate(DlgCtx().worksheetKind);
        if (sheet != nullptr) {
            sheet->window = DlgCtx().frame;
            DlgWindowActivateNow(sheet);
        }
    }
    return kErrOk;
}

HACCEL DlgCurrentAccel() { return AccelCurrent(); }

LRESULT DlgMenuState(UINT message, WPARAM wParam, LPARAM lParam) {
    return MenuMessageHook(message, wParam, lParam);
}

uint16_t DlgModalActive() {
    // An unbound frame takes no input, whatever window the toolkit runs.
    if (g_frame == 0) {
        return 0;
    }
    if (DlgCtx().current != nullptr) {
        return DlgAtRest();
    }
    return DlgModelessCount() == 0 ? 0x02 : 0;
}

HWND DlgModalStackEntry(int n) {
    DlgFar page = DlgModelessAt(static_cast<uint16_t>(n + 1));
    return static_cast<HWND>(DlgRd16(page, kPageWindow));
}

int DlgPaintPending() { return g_paintPending ? 1 : 0; }

void DlgPaintFinish() { g_paintPending = false; }

void DlgPaintRequest() { g_paintPending = true; }

int DlgInputFilterCheck(int answer, UINT message, WPARAM wParam, LPARAM lParam) {
    return DlgInputFilterHit(answer, g_frame, message, wParam, lParam);
}

int DlgInputFilterCheck(HWND window, int answer, UINT message, WPARAM wParam, LPARAM lParam) {
    return DlgInputFilterHit(answer, window != 0 ? window : g_frame, message, wParam, lParam);
}

void DlgEntryFilterFollow() {
    HWND panel = ControlPanelWindow();
    uint16_t mode = DlgInputFilterMode();
    if (EditLineActive()) {
        if (mode == kFilterOff && panel != 0) DlgInputFilterSetMode(kFilterEditLine, panel);
    } else if (mode == kFilterEditLine) {
        DlgInputFilterSetMode(kFilterOff, 0);
    }
}

int DlgInputFilterSet(int mode, HWND window) {
    return DlgInputFilterSetMode(static_cast<uint16_t>(mode), window);
}

LRESULT DlgSend(DlgWindowRecord* record, uint16_t id, UINT message, LPARAM argument) {
    if (record == nullptr || record->kind == nullptr || record->kind->counter == 0) {
        return 0;
    }
    return DlgSend(record->kind->counter, record->window, static_cast<uint16_t>(message), 0, id,
                   static_cast<uint32_t>(argument));
}

LRESULT DlgDefaultProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DialogDefProc(hwnd, message, wParam, lParam);
}

ErrCode DlgShowPage(uint16_t page) {
    g_lastPage = page;
    if (DlgCtx().current == nullptr) {
        return kErrOk;
    }
    // A page the resource library does not hold yet is only noted, as
    // before the toolkit started: asking for it is no error of the user's.
    if (FindResource(DlgPageModule(DlgTopWindow(), page), MAKEINTRESOURCE(page), RT_RCDATA) == 0) {
        return kErrOk;
    }
    int16_t r = DlgShowPageById(page);
    return r == 0 ? kErrOk : kErrCannotLoad;
}

uint16_t DlgLastPageShown() { return g_lastPage; }

void TitleBarShowText(const char* text) {
    if (g_frame == 0) {
        return;
    }
    if (text != nullptr) {
        if (!g_titleSaved) {
            char buffer[128] = {};
            GetWindowText(g_frame, buffer, sizeof buffer);
            g_savedTitle = buffer;
            g_titleSaved = true;
        }
        SetWindowText(g_frame, text);
    } else if (g_titleSaved) {
        SetWindowText(g_frame, g_savedTitle.c_str());
        g_titleSaved = false;
    }
}

int EditLevelIsBaseFwd() { return EditLevelIsBase(); }

void DialogsReset() {
    if (g_started) {
        DlgShutdown();
        g_started = false;
    } else {
        DialogLibFree(0);
        DlgContextClear();
        DlgInputFilterReset();
    }
    MenuFrameReset();
    TitleBarAttach(0);
    g_frame = 0;
    g_accel = 0;
    g_lastPage = 0;
    g_paintPending = false;
    g_titleSaved = false;
    AccelSet(0);
}
