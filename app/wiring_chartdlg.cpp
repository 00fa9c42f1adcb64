// The wiring of the chart dialogs and the chart macro commands: the
// commands' bodies go into the command table, and the property layer and
// the series dialogs read the current chart through their tables.
#include "app/wiring_parts.h"
#include "charts/model/chartcmds.h"
#include "charts/model/dlglists.h"
#include "commands/props/props.h"

namespace wiring {

PropChartHooks g_propChart{};

void WireChartDialogs() {
    ChartMacroCommandsInstall();
    g_propChart = PropChartHooks{};
    g_propChart.scaleValue = ChartScaleValue;
    g_propChart.listFill = ChartListOfKind;
    g_propChart.chartType = ChartCurrentType;
    g_propChart.rangeItemApply = ChartListRangeApply;
    g_propChart.legendItemApply = ChartListLegendApply;
    g_propChart.labelRangesSplit = ChartListLabelRangeApply;
    PropSetChartHooks(g_propChart);
}

}  // namespace wiring
