// The builder's shared state.
#include "charts/builder/builder.h"

namespace {

ChartBuilder g_builder;

}  // namespace

ChartBuilder& ChartB() { return g_builder; }

// Request and target are dropped too; ChartBuildRun puts its request back.
void ChartBuilderReset() { g_builder = ChartBuilder{}; }

// With the default edges width is 61439, height 61438 and both centres 32767.
void ChartPlotAreaDerive() {
    ChartPlotArea& p = g_builder.plot;
    p.width = static_cast<uint16_t>(p.right - p.left);
    p.height = static_cast<uint16_t>(p.top - p.bottom);
    p.centreX = static_cast<uint16_t>(p.left + p.width / 2);
    p.centreY = static_cast<uint16_t>(p.bottom + p.height / 2);
}
