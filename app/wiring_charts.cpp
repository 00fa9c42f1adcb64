// The wiring of the chart model: the undo log's chart records, the
// current chart after an undo, what the setters announce, and what the
// layers below tell the charts.
#include "app/wiring_parts.h"
#include "charts/model/assign.h"
#include "charts/model/journal.h"
#include "charts/model/rangenames.h"
#include "charts/model/setters.h"
#include "commands/glue/framemethod.h"

namespace wiring {

namespace {

void ChartUndoApply(void* payload, uint16_t size) { ChartUndoReplay(static_cast<const uint8_t*>(payload), size); }

}  // namespace

void WireChartModel() {
    UndoRegisterType(kUndoTypeChart, ChartUndoApply);
    g_undo.chartNotify = ChartCurrentAfterUndo;
    UndoSetHooks(g_undo);
    ChartSetterHooks setters{};
    setters.changed = AppUpdateAfterChange;
    ChartSetterSetHooks(setters);
    ChartJournalHooks journal{};
    journal.viewRebuild = ChartDropDisplay;
    ChartJournalSetHooks(journal);
}

// A linked file that opens or closes changes what the charts' external
// ranges reach: their watches follow.
void WireChartNames() {
    g_link.chartLink = ChartLinkChanged;
    LinkSetHooks(g_link);
}

// The Tools menu's Diagram makes charts from the selection or the pointer.
void WireChartRanges() { FrameChartMakeSet(ChartMakeFromSelection); }

}  // namespace wiring
