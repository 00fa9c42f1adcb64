// The wiring of data exchange's links: their undo replays and the file
// records they keep, and the macro commands' link command.
#include "app/wiring_parts.h"
#include "exchange/links/links.h"

namespace wiring {

void WireExchangeLinks() {
    // --- links ---
    LinksInit();
    g_macroCmds.linkCreate = LinkCommandCreate;
    MacroCmdHooksSet(g_macroCmds);
    // --- end links ---
}

}  // namespace wiring
