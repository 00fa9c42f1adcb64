// The wiring of the chart model: the chart records of both file families.
#include "app/wiring_parts.h"
#include "charts/model/filerec.h"
#include "charts/model/graphrec.h"
#include "files/records/charthooks.h"

namespace wiring {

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

}  // namespace

void WireChartFiles() {
    ChartFileHooks hooks;
    hooks.read = ChartFileRead;
    hooks.write = ChartFileWrite;
    hooks.olderRead = ChartOlderRead;
    hooks.olderWrite = GraphRecordsWrite;
    ChartFileHooksSet(hooks);
}

}  // namespace wiring
