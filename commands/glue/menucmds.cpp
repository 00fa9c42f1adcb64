// The File menu's commands.
#include "commands/glue/menucmds.h"

#include <cstring>

#include "commands/glue/filecmds.h"
#include "commands/glue/kindmethod.h"
#include "commands/glue/menubar.h"
#include "commands/macro/transcriptwin.h"
#include "core/app/errors.h"
#include "core/app/mainloop.h"
#include "dialogs/menus/menus.h"
#include "frame/menus/recent.h"
#include "platform/win.h"

namespace {

enum : uint16_t {
    kCmdCloseA = kFileCloseCommand,
    kCmdSave = 525,
    kCmdSaveHeld = 465,
    kCmdExit = 535,
};

// The transcript window's own commands (cut, copy, paste, clear, clear
// all, play back, make a button, minimise while playing).
bool TranscriptCommand(uint16_t id) {
    switch (id) {
        case 539: case 542: case 544: case 547: case 549: case 675: case 676: case 760:
            return true;
        default:
            return false;
    }
}

HHOOK g_hook = 0;
HMENU g_recentMenu = 0;

void RecentEnsure() {
    HWND frame = MenuFrameWindow();
    if (frame == 0) return;
    HMENU bar = GetMenu(frame);
    if (bar == 0 || bar == g_recentMenu) return;
    HMENU popup = MenuBarPopupHolding(bar, kMenuCmdOpen);
    if (popup == 0) return;
    g_recentMenu = bar;
    RecentFilesLoad(popup);
}

LRESULT CALLBACK_GetMessage(int code, WPARAM wParam, LPARAM lParam) {
    auto* msg = reinterpret_cast<MSG*>(lParam);
    if (code >= 0 && msg != nullptr) {
        RecentEnsure();
    }
    return CallNextHookEx(g_hook, code, wParam, lParam);
}

}  // namespace

bool MenuCommandIsOurs(uint16_t id) {
    // Only while the program's File commands are installed.
    if (g_hook == 0) return false;
    switch (id) {
        case kCmdCloseA:
        case kCmdSave:
        case kCmdSaveHeld:
        case kCmdExit:
            return true;
        default:
            if (TranscriptCommand(id)) return TranscriptControlWindow() != 0;
            return RecentFileOfCommand(id) != nullptr;
    }
}

int MenuCommandRun(uint16_t id) {
    switch (id) {
        case kCmdCloseA:
            FileCloseCurrent();
            TaskRequest(kTaskScreenUpdate);   // the title follows the file now shown
            return 1;
        case kCmdSave:
        case kCmdSaveHeld:
            FileSaveCurrent();
            // A file that had no name of its own yet took one in the save
            // dialog: the title follows it.
            TaskRequest(kTaskScreenUpdate);
            return 1;
        case kCmdExit:
            // Closing the frame asks about changed files.
            if (HWND frame = MenuFrameWindow()) PostMessage(frame, WM_SYSCOMMAND, SC_CLOSE, 0);
            return 1;
        default:
            if (TranscriptCommand(id) && TranscriptControlWindow() != 0) {
                if (int e = TranscriptMenuCommand(id)) ErrReport(e);
                return 1;
            }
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

ErrCode MenuExitAsk() {
    if (ErrCode e = FileExitAsk()) return e;
    // The list goes back to the configuration file before the end.
    RecentFilesMenuRemove(1);
    g_recentMenu = 0;
    return kErrOk;
}

void MenuCommandsRemove() {
    // By the procedure, not the handle: a handle of an ended run may since
    // name another hook.
    UnhookWindowsHook(WH_GETMESSAGE, CALLBACK_GetMessage);
    g_hook = 0;
    g_recentMenu = 0;
    KindMethodReset();
    MenuBarReset();
    RecentFilesMenuRemove(0);
    RecentFilesForget();
}
