// The wiring of fill by example: the menu command, the selection's corner
// handle and the names of inserted sheets are answered by charts/fill.
#include "app/wiring_parts.h"

#include "charts/fill/fill.h"
#include "model/structure/structchange.h"

namespace wiring {

void WireFillByExample() {
    g_macroCmds.fillByExample = FillCommand;
    MacroCmdHooksSet(g_macroCmds);
    DisplayHooks display = DisplayHooksGet();
    display.fillDragExtend = FillDragExtend;
    DisplayHooksSet(display);
    g_sheetNames = StructSheetNameHooks{};
    g_sheetNames.seriesFill = FillSheetNames;
    StructSheetNameHooksSet(g_sheetNames);
}

}  // namespace wiring
