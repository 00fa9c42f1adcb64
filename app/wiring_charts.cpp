// The wiring of the chart model: the undo log's chart records and the
// current chart after an undo, and what the setters announce.
#include "app/wiring_parts.h"
#include "charts/model/assign.h"
#include "charts/model/journal.h"
#include "commands/glue/framemethod.h"
#include "charts/model/setters.h"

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

// The Tools menu's Diagram makes charts from the selection or the pointer.
void WireChartRanges() { FrameChartMakeSet(ChartMakeFromSelection); }

}  // namespace wiring
