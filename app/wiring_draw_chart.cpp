// The wiring of the charts and graphics placed on sheets: the dialog
// templates' name of the active chart object.
#include "app/wiring_parts.h"

#include "charts/drawlayer/chart/chartobj.h"

namespace wiring {

void WireDrawChart() {
    g_dialogs.chartActiveName = ChartActiveName;
    DlgHooksSet(g_dialogs);
}

}  // namespace wiring
