// The File menu's commands.
#include "commands/glue/menucmds.h"

#include <cstring>

#include "commands/glue/filecmds.h"
#include "dialogs/menus/menus.h"
#include "files/dialogs/filedlg.h"
#include "frame/menus/recent.h"
#include "platform/win.h"

namespace {

enum : uint16_t {
    kCmdNew = 520,
    kCmdOpen = 521,
    kCmdCloseA = 522,
    kCmdClose = 524,
    kCmdSave = 525,
    kCmdSaveHeld = 465,
    kCmdSaveAs = 527,
    kCmdSaveCopy = 528,
    kCmdExit = 535,
};

constexpr const char* kClass = "CalcoraFileCommands";
HWND g_window = 0;
HHOOK g_hook = 0;
HMENU g_recentMenu = 0;
bool g_exitAsked = false;

LRESULT CALLBACK_Window(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND) {
        MenuCommandRun(static_cast<uint16_t>(wParam));
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Handles are reused once a program run ends: the window is ours only
// while it is of our class.
bool WindowIsOurs(HWND w) {
    char name[40] = {};
    return w != 0 && IsWindow(w) && GetClassName(w, name, sizeof name) > 0 && std::strcmp(name, kClass) == 0;
}

bool WindowEnsure() {
    if (WindowIsOurs(g_window)) return true;
    WNDCLASS probe{};
    if (!GetClassInfo(0, kClass, &probe)) {
        WNDCLASS wc{};
        wc.lpfnWndProc = CALLBACK_Window;
        wc.lpszClassName = kClass;
        if (RegisterClass(&wc) == 0) return false;
    }
    g_window = CreateWindow(kClass, "", WS_POPUP, 0, 0, 0, 0, 0, 0, 0, nullptr);
    return g_window != 0;
}

// The File popup of the frame's menu: the one holding Open.
HMENU FilePopup(HMENU bar) {
    int n = GetMenuItemCount(bar);
    for (int i = 0; i < n; ++i) {
        HMENU sub = GetSubMenu(bar, i);
        if (sub != 0 && GetMenuState(sub, kCmdOpen, MF_BYCOMMAND) != static_cast<UINT>(-1)) return sub;
    }
    return 0;
}

void RecentEnsure() {
    HWND frame = MenuFrameWindow();
    if (frame == 0) return;
    HMENU bar = GetMenu(frame);
    if (bar == 0 || bar == g_recentMenu) return;
    HMENU popup = FilePopup(bar);
    if (popup == 0) return;
    g_recentMenu = bar;
    RecentFilesLoad(popup);
}

LRESULT CALLBACK_GetMessage(int code, WPARAM wParam, LPARAM lParam) {
    auto* msg = reinterpret_cast<MSG*>(lParam);
    if (code >= 0 && msg != nullptr) {
        RecentEnsure();
        HWND frame = MenuFrameWindow();
        if (msg->message == WM_COMMAND && frame != 0 && msg->hwnd == frame && LOWORD(msg->lParam) == 0 &&
            MenuCommandIsOurs(static_cast<uint16_t>(msg->wParam)) && WindowEnsure()) {
            msg->hwnd = g_window;
        }
    }
    return CallNextHookEx(g_hook, code, wParam, lParam);
}

}  // namespace

bool MenuCommandIsOurs(uint16_t id) {
    switch (id) {
        case kCmdNew:
        case kCmdOpen:
        case kCmdCloseA:
        case kCmdClose:
        case kCmdSave:
        case kCmdSaveHeld:
        case kCmdSaveAs:
        case kCmdSaveCopy:
        case kCmdExit:
            return true;
        default:
            return RecentFileOfCommand(id) != nullptr;
    }
}

int MenuCommandRun(uint16_t id) {
    switch (id) {
        case kCmdNew:
            FileNewPlain(nullptr);
            return 1;
        case kCmdOpen:
            FileOpenByDialog(kFileDlgOpen);
            return 1;
        case kCmdCloseA:
        case kCmdClose:
            FileCloseCurrent();
            return 1;
        case kCmdSave:
        case kCmdSaveHeld:
            FileSaveCurrent();
            return 1;
        case kCmdSaveAs:
            FileSaveByDialog(kFileDlgSaveAs);
            return 1;
        case kCmdSaveCopy:
            FileSaveByDialog(kFileDlgSaveCopy);
            return 1;
        case kCmdExit:
            if (g_exitAsked || FileExitAsk() != kErrOk) return 1;
            // The list goes back to the configuration file before the end.
            RecentFilesMenuRemove(1);
            g_recentMenu = 0;
            g_exitAsked = true;
            if (HWND frame = MenuFrameWindow()) PostMessage(frame, WM_SYSCOMMAND, SC_CLOSE, 0);
            return 1;
        default:
            if (RecentFileOfCommand(id) != nullptr) {
                FileOpenRecent(id);
                return 1;
            }
            return 0;
    }
}

void MenuCommandsInstall() {
    MenuCommandsRemove();
    g_hook = SetWindowsHookEx(WH_GETMESSAGE, CALLBACK_GetMessage, 0, 0);
}

void MenuCommandsRemove() {
    // By the procedure, not the handle: a handle of an ended run may since
    // name another hook.
    UnhookWindowsHook(WH_GETMESSAGE, CALLBACK_GetMessage);
    g_hook = 0;
    if (WindowIsOurs(g_window)) DestroyWindow(g_window);
    g_window = 0;
    g_recentMenu = 0;
    g_exitAsked = false;
    RecentFilesMenuRemove(0);
    RecentFilesForget();
}
