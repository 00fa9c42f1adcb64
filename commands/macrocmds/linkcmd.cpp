// The link command: the macro commands' way to make a link, which data
// exchange carries out.
#include "commands/macrocmds/macrocmds.h"

ErrCode LinkCommandRun(uint16_t flags, const RangeRecord& target, const char* application, const char* topic,
                       const char* item, const char* format, bool picture) {
    const MacroCmdHooks& hooks = MacroCmdHooksGet();
    if (flags != kLinkCommandFlags || hooks.linkCreate == nullptr) return kErrMacroUnknownCommand;
    return hooks.linkCreate(target, application, topic, item, format, picture);
}
