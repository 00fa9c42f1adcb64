// The wiring of the macro commands and the property layer's paused
// macro arguments, and the text import command.
#include "app/wiring_parts.h"

namespace wiring {

void WireMacroCommands() {
    // --- macros ---
    // The macro's operating-system command goes through the program's own
    // command service; a dialog a paused macro waits on reads the macro's
    // arguments through the property layer.
    g_macroCmds = MacroCmdHooks{};
    g_macroCmds.osCommand = AppShellCommand;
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
