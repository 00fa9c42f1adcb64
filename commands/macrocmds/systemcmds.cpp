// The operating-system command: the macro's text goes to the program's
// own command service, which sets the keyboard aside, lets listeners of
// the shell event take or refuse it and runs the command interpreter.
// The sound command plays a file through the multimedia library.
#include "commands/macrocmds/common.h"
#include "commands/macrocmds/macrocmds.h"

namespace {

MacroCmdHooks g_hooks;

}  // namespace

void MacroCmdHooksSet(const MacroCmdHooks& hooks) { g_hooks = hooks; }
const MacroCmdHooks& MacroCmdHooksGet() { return g_hooks; }

namespace macrocmds {
namespace {

constexpr uint16_t kCmdSystem = 3714;
constexpr uint16_t kCmdSound = 3847;

ErrCode CmdSystem() {
    if (g_hooks.osCommand == nullptr) return kErrMacroUnknownCommand;
    const char* text = Given(0) && Arg(0).text != nullptr ? Arg(0).text : "";
    return g_hooks.osCommand(text);
}

ErrCode CmdSound() {
    if (g_hooks.soundPlay == nullptr) return kErrMacroUnknownCommand;
    const char* name = Given(0) && Arg(0).text != nullptr ? Arg(0).text : "";
    return g_hooks.soundPlay(name) != 0 ? kErrOk : kErrSoundNotPlayed;
}

}  // namespace

void SystemCommandsInstall() {
    CmdBodySet(kCmdSystem, CmdSystem);
    CmdBodySet(kCmdSound, CmdSound);
}

}  // namespace macrocmds
