// The element list's side of the plotting fixture: elements.h and series.h
// each keep a series-slot count of their own, so the list is set up here.
#include "charts/builder/elements.h"

#include <cstdint>

namespace chart_tests {

struct PlotListFacts {
    const uint8_t* slotKind;
    bool threeD;
    bool valueTable;
};

void PlotElementsHead(uint8_t* head) {
    ChartElementsReset();
    ChartElements().head = head;
}

void PlotElementsSetup(const PlotListFacts& f) {
    ChartElementList& l = ChartElements();
    for (int s = 0; s < kChartMaxSeries; ++s) l.slotKind[s] = f.slotKind[s];
    l.threeD = f.threeD;
    l.valueTable = f.valueTable;
}

}  // namespace chart_tests
