// The add-in commands of the macro language: attaching an add-in by name,
// detaching one or all, and the commands that add-ins register themselves.
// A registered command is no keyword of the command table: its arguments
// are parsed by the runner's parser, every one of them left on the value
// stack, and the add-in takes them from there.
#include <string>

#include "calc/engine/valstack.h"
#include "commands/macrocmds/common.h"
#include "commands/macrocmds/macrocmds.h"
#include "commands/runner/runner.h"
#include "core/addin/host.h"

namespace macrocmds {
namespace {

constexpr uint16_t kCmdAddinAttach = 3818;
constexpr uint16_t kCmdAddinDetachAll = 3819;
constexpr uint16_t kCmdAddinDetach = 3820;
constexpr uint16_t kCmdAddinRemove = 3821;

std::string Text(int i) { return Given(i) && Arg(i).text != nullptr ? Arg(i).text : ""; }

// The add-in's own results below 256 (0, 1, 2 and its quiet codes) count
// as success.
ErrCode Outcome(ErrCode e) { return e >= 256 ? e : kErrOk; }

ErrCode AddinAttachCommand() { return Outcome(AddinAttachNamed(Text(0).c_str())); }

ErrCode AddinDetachAllCommand() { return Outcome(AddinDetachAll(kScopeProgram)); }

ErrCode AddinDetachCommand() { return Outcome(AddinDetachNamed(Text(0).c_str())); }

// Only a name given asks for a removal; an empty one does nothing.
ErrCode AddinRemoveCommand() {
    std::string name = Text(0);
    return name.empty() ? kErrOk : Outcome(AddinDetachNamed(name.c_str()));
}

}  // namespace

void AddinCommandsInstall() {
    CmdBodySet(kCmdAddinAttach, AddinAttachCommand);
    CmdBodySet(kCmdAddinDetachAll, AddinDetachAllCommand);
    CmdBodySet(kCmdAddinDetach, AddinDetachCommand);
    CmdBodySet(kCmdAddinRemove, AddinRemoveCommand);
}

}  // namespace macrocmds

int AddinMacroCommandRun(const char* keyword, char mode) {
    AddinNameEntry* e = AddinCommandFind(keyword);
    if (e == nullptr) return 0;
    CommandArgBlock& b = CmdArgs();
    b.capacity = kArgSlotsWide;
    b.count = 0;
    CmdState().commandId = 0;
    int required = e->args;
    int maximum = e->maxArgs > kArgSlotsWide ? kArgSlotsWide : e->maxArgs;
    if (maximum < required) maximum = required;
    // Whatever the add-in leaves of its arguments goes with the command.
    int depth = ValDepth();
    ErrCode result = kErrOk;
    if (mode == ' ') {
        result = CmdArgsParse(required, maximum, CmdAddinDescriptor());
    } else if (required > 0) {
        result = kErrMacroArgsMissing;
    }
    if (result == kErrOk) result = AddinCommandRun(b.count, e);
    if (int left = ValDepth() - depth; left > 0) ValDropN(left);
    b.count = 0;
    CmdResult() = result;
    return 1;
}
