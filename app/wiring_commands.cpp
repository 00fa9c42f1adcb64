// The wiring of the macro commands and the property layer's paused
// macro arguments, and the text import command.
#include "app/wiring_parts.h"
#include "exchange/shell/sound.h"
#include "exchange/shell/windows.h"

namespace wiring {

void WireMacroCommands() {
    // --- macros ---
    // The macro's operating-system command goes through the program's own
    // command service; a dialog a paused macro waits on reads the macro's
    // arguments through the property layer.
    g_macroCmds = MacroCmdHooks{};
    g_macroCmds.osCommand = AppShellCommand;
    // Starting and switching programs and windows is data exchange's.
    g_macroCmds.appLaunch = AppLaunch;
    g_macroCmds.windowSetState = WindowSetState;
    g_macroCmds.windowMoveSize = WindowMoveSize;
    g_macroCmds.windowActivate = WindowActivate;
    g_macroCmds.soundPlay = SoundPlayFile;
    MacroCmdHooksSet(g_macroCmds);
    g_propPause = PropHooks{};
    g_propPause.pausedCommand = MacroPausedCommand;
    g_propPause.pausedArgText = [](int n, char* buffer, size_t size) {
        return MacroPausedArgText(n, buffer, size) != 0 ? 0 : 1;
    };
    PropSetHooks(g_propPause);
    // --- end macros ---
}

void WireTextImport() {
    // --- text import ---
    // The macro command that reads a text file into the current file.
    FileImportCommandsInstall();
    // --- end text import ---
}

}  // namespace wiring
