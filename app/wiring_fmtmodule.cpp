// The wiring of the formatting module: what the display asks of it, and
// what the display's replay of the module's undo records calls.
#include "app/wiring_parts.h"

#include "display/classic/glue.h"
#include "display/host/calls.h"
#include "display/layer/celldesc.h"
#include "display/layer/layerlink.h"
#include "display/objects/objects.h"
#include "display/undo/fmtundo.h"
#include "print/fmtmodule.h"

namespace wiring {

namespace {

FmtUndoReplayHooks ReplayHooks() {
    FmtUndoReplayHooks h;
    h.fontRefresh = LayerFontRefresh;
    h.layerReset = FmtLayerReset;
    h.zoomApply = [](uint16_t request) { ZoomApply(request); };
    h.coloursUpdate = [] { DisplayColoursUpdate(); };
    h.blockChainFree = [] {
        FmtBlockChainFree();
        FmtLayerResetAllSheets();
    };
    h.objectRemove = [](void* header, void* object) {
        auto* list = static_cast<SheetObjectHeader*>(header);
        if (DrawObjDelete(list, object) == 0) SheetObjectsChanged(list, 1);
    };
    // The drawing layer refreshes through the host's table.
    h.drawRefresh = [] {
        if (FmtHostCallsGet().drawLayerRefreshCurrent != nullptr) FmtHostCallsGet().drawLayerRefreshCurrent(1);
    };
    return h;
}

}  // namespace

void WireFormatModule() {
    g_fmtModule = PrintFmtServices();
    FmtModuleServicesSet(g_fmtModule);
    // The display replays the module's undo records.
    FmtUndoReplayRegister();
    FmtUndoReplayHooksSet(ReplayHooks());
}

}  // namespace wiring
