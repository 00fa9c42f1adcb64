// The dialog-equivalent commands without a body of their own: the macro
// runs the menu command through its dialog. The macro's arguments are kept
// for the dialog to read as its field values, the macro pauses until the
// toolkit is back at its key map, and the dialog's own handlers carry the
// command out. Most of these dialogs are filled and confirmed without being
// seen; the few that leave the choice to the user (find and replace, print,
// open, save as ...) are shown, filled with the macro's values.
#include <algorithm>
#include <iterator>

#include "commands/commands.h"
#include "commands/glue/menucmds.h"
#include "commands/macro/interp.h"
#include "commands/macro/pausedargs.h"
#include "commands/macrocmds/common.h"
#include "dialogs/logic/logic.h"
#include "dialogs/runtime/runtime.h"
#include "dialogs/windows/windows.h"
#include "display/display.h"
#include "platform/win.h"

namespace macrocmds {
namespace {

constexpr uint16_t kDialogCommandFirst = 3952;
constexpr uint16_t kDialogCommandLast = 4024;
constexpr uint16_t kCursorDialog = 1;
constexpr uint16_t kMenuCommandBit = 0x8000;

constexpr uint16_t kLeftToUser[] = {3987, 3995, 4005, 4014, 4015, 4022, 4023, 4024};

bool LeftToUser(uint16_t id) {
    return std::find(std::begin(kLeftToUser), std::end(kLeftToUser), id) != std::end(kLeftToUser);
}

// What the pause set, for taking it back.
struct PauseTaken {
    bool leftToUser = false;
    uint16_t cursor = 0;
    uint16_t pagesBefore = 0;
};
PauseTaken g_pause;
UINT g_waitCheck = 0;

// Takes back the pause when there is no dialog to wait on.
void PauseUndo() {
    if (g_pause.leftToUser) {
        CursorSetKind(g_pause.cursor);
        g_macroState.modeB &= static_cast<uint16_t>(~kMacroDialogSequence);
    }
    if ((g_macroState.modeB & kMacroPaused) != 0) MacroResume();
    g_macroState.pauseObject = nullptr;
}

// Once the message loop has run, a menu command that opened no dialog (or
// a dialog that was confirmed at once) has left nothing to wait for: the
// macro plays on.
void WaitCheck(HWND, UINT, UINT, DWORD) {
    KillTimer(0, g_waitCheck);
    g_waitCheck = 0;
    bool stillWaiting = (g_macroState.modeB & kMacroPaused) != 0 && g_macroState.pauseObject != nullptr &&
                        g_macroState.pauseObject == MacroDialogArgsObject();
    if (!stillWaiting || DlgModelessCount() > g_pause.pagesBefore) return;
    // The toolkit's next step at its key map resumes the macro and gives the
    // cursor back, as after a dialog. A macro started by a key plays on its
    // own turns, outside the engine's step: the engine hands the next step
    // to the toolkit only from its ready state.
    ReadyStateSet(1);
    DlgRequestContinue();
}

ErrCode CmdDialogEquivalent() {
    uint16_t id = CmdState().commandId;
    if (ErrCode err = MacroDialogArgsSave(id)) return err;
    int16_t menu = 0;
    if (ErrCode err = CommandMenuId(id, &menu)) return err;
    if (menu == -1) return kErrOk;
    uint16_t command = static_cast<uint16_t>(menu) & static_cast<uint16_t>(~kMenuCommandBit);
    bool isMenuCommand = (static_cast<uint16_t>(menu) & kMenuCommandBit) != 0;
    DlgWindowRecord* top = DlgTopWindow();
    bool bound = top != nullptr && MenuCommandBound(top, command);
    // A menu command that neither the toolkit nor the frame runs belongs to
    // a part of the program that is not there.
    if (isMenuCommand && !bound && !MenuCommandIsOurs(command)) return kErrMacroUnknownCommand;

    g_pause = PauseTaken{};
    g_pause.leftToUser = LeftToUser(id);
    g_pause.pagesBefore = DlgModelessCount();
    if (g_pause.leftToUser) {
        g_pause.cursor = CursorSetKind(kCursorDialog);
        g_macroState.savedCursor = g_pause.cursor;
        g_macroState.modeB |= kMacroDialogSequence;
    }
    if (MacroPause(kMacroPaused) != 0) g_macroState.pauseObject = MacroDialogArgsObject();

    bool started = false;
    if (isMenuCommand && !bound) {
        started = MenuCommandRun(command) != 0;
    } else if (top != nullptr) {
        started = MenuCommandRun(top, command, 0, 0) == 0;
    }
    if (!started) {
        PauseUndo();
        return kErrMemFull;
    }
    if ((g_macroState.modeB & kMacroPaused) != 0 && g_waitCheck == 0) g_waitCheck = SetTimer(0, 0, 0, WaitCheck);
    return kErrOk;
}

}  // namespace

void DialogCommandsInstall() {
    for (uint16_t id = kDialogCommandFirst; id <= kDialogCommandLast; ++id) {
        if (CmdBodyFor(id) == nullptr) CmdBodySet(id, CmdDialogEquivalent);
    }
}

}  // namespace macrocmds
