// The wiring of the chart model: the undo log's chart records, the
// current chart after an undo, what the setters announce, what the layers
// below tell the charts, the chart records of both file families, and
// the Tools menu's chart maker.
#include "app/wiring_parts.h"
#include "charts/drawlayer/mouse/commands.h"
#include "charts/drawlayer/mouse/tools.h"
#include "charts/model/assign.h"
#include "charts/model/filerec.h"
#include "charts/model/graphrec.h"
#include "charts/model/journal.h"
#include "charts/model/rangenames.h"
#include "charts/model/setters.h"
#include "commands/glue/framemethod.h"
#include "files/records/charthooks.h"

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

namespace {

ErrCode ChartFileRead(FileId n, const WsFileCharSet& set, uint16_t type, const uint8_t* data, uint16_t length) {
    if (type == kChartRecDefinition) return ChartRecordRead(n, set, data, length);
    if (type == kChartRecText) return ChartTextRecordRead(n, set, data, length);
    return ChartExtRecordRead(n, set, data, length);
}

struct PutContext {
    ChartRecordPutFn put;
    void* context;
};

ErrCode ChartFileWrite(FileId n, ChartRecordPutFn put, void* context) {
    PutContext pc{put, context};
    return ChartRecordsWrite(n, &pc, [](uint16_t type, void* ctx, uint16_t length, const uint8_t* body) {
        auto* p = static_cast<PutContext*>(ctx);
        return p->put(p->context, type, body, length);
    });
}

ErrCode ChartOlderRead(FileId n, int sheet, uint16_t type, const uint8_t* data, uint16_t length,
                       ChartOlderTextFn convert) {
    if (type == kGraphRecCurrent) return GraphRecordReadCurrent(n, sheet, data, length, convert);
    return GraphRecordReadNamed(n, sheet, data, length, convert);
}

bool ChartOwnsName(const char* text) {
    int key = 0, slot = 0, id = 0;
    return text != nullptr && ChartRangeNameDecode(text, &key, &slot, &id) == 1;
}

}  // namespace

void WireChartFiles() {
    ChartFileHooks hooks;
    hooks.read = ChartFileRead;
    hooks.write = ChartFileWrite;
    hooks.olderRead = ChartOlderRead;
    hooks.olderWrite = GraphRecordsWrite;
    hooks.ownsName = ChartOwnsName;
    ChartFileHooksSet(hooks);
}

namespace {

// The Tools menu's Diagram: the chart's ranges come from the selection (or
// the table around the pointer), and the user then drags the chart's frame
// on the sheet. A layer that refuses the tool has said why.
ErrCode ChartFromMenu() {
    if (ErrCode e = ChartMakeFromSelection()) return e;
    DrawToolSelect(kToolChartFrame, 0);
    return kErrOk;
}

}  // namespace

void WireChartRanges() { FrameChartMakeSet(ChartFromMenu); }

}  // namespace wiring
