// The wiring of data exchange's links: their undo replays and the file
// records they keep, the link @function, and the macro commands' link
// command.
#include "app/wiring_parts.h"
#include "calc/functions/lookup_hooks.h"
#include "exchange/links/links.h"

namespace wiring {

void WireExchangeLinks() {
    // --- links ---
    LinksInit();
    g_fnLinkHooks.linkData = LinkDataFunction;
    g_macroCmds.linkCreate = LinkCommandCreate;
    MacroCmdHooksSet(g_macroCmds);
    // --- end links ---
}

}  // namespace wiring
