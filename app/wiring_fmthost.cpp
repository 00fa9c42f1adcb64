// The wiring of the formatting module's host services: the answers of its
// prompts are released by the prompt layer that gave them, and the host
// service table carries the entry that the module's shutdown calls.
#include "app/wiring_parts.h"

#include "display/host/fmtkeys.h"
#include "display/host/hoststate.h"
#include "frame/keys/hooks.h"
#include "frame/modes/addinprompt.h"

namespace wiring {

namespace {

void FmtHostServicesInstall() {
    // 1151: nothing to do at the module's shutdown; 0.
    HostServiceInstall(1151, [](const uint16_t*) -> uint32_t { return 0; }, 0);
}

}  // namespace

void WireFormatHost() {
    g_fmtModule.answerRelease = PromptAnswerRelease;
    FmtModuleServicesSet(g_fmtModule);
    static void (*servicesBefore)() = nullptr;
    servicesBefore = g_addinHooks.installServices;
    g_addinHooks.installServices = [] {
        if (servicesBefore != nullptr) servicesBefore();
        FmtHostServicesInstall();
    };
    FmtHostServicesInstall();
    // The module's keys come before the keyboard's, and the keys read are
    // passed through its filters once its display has started.
    KeyHooks keys = KeyHooksGet();
    keys.hostKeyRead = FmtKeyPathRead;
    keys.hostKeyFilter = FmtKeyPathFilter;
    KeyHooksSet(keys);
    // A mouse event waits while a macro runs outside a command sequence.
    FmtHost().macroRunning = MacroIsRunning;
}

}  // namespace wiring
