// The wiring of the chart model: what the layers below it tell the charts.
#include "app/wiring_parts.h"
#include "charts/model/rangenames.h"

namespace wiring {

// A linked file that opens or closes changes what the charts' external
// ranges reach: their watches follow.
void WireChartNames() {
    g_link.chartLink = ChartLinkChanged;
    LinkSetHooks(g_link);
}

}  // namespace wiring
