// The wiring of the formatting module: what the display asks of it.
#include "app/wiring_parts.h"

#include "display/undo/fmtundo.h"
#include "print/fmtmodule.h"

namespace wiring {

void WireFormatModule() {
    g_fmtModule = PrintFmtServices();
    FmtModuleServicesSet(g_fmtModule);
    // The display replays the module's undo records.
    FmtUndoReplayRegister();
}

}  // namespace wiring
