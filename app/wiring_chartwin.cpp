// The wiring of the chart window: the frame's graph view it is shown in,
// the view key that shows the current chart until the next key, task 7
// that plays its picture, and the chart menu's host services.
#include "app/wiring_parts.h"

#include <algorithm>

#include "charts/builder/view.h"
#include "charts/model/assign.h"
#include "charts/model/names.h"
#include "charts/model/setters.h"
#include "charts/model/styles.h"
#include "charts/window/menusvc.h"
#include "charts/window/window.h"
#include "core/text/tmbcs.h"
#include "platform/kernel/memory.h"

namespace wiring {

namespace {

LayerViewRecord g_viewRecord{};
char g_viewTitle[80] = {};

// The view takes the place of the sheets' window while it is shown.
int ViewOpen(const ChartGraphViewRecord* record) {
    FrameState* fs = FrameStateGet();
    if (fs == nullptr || fs->client == 0 || fs->frame == 0 || record == nullptr) return -1;
    // The title is the program's text; the frame's caption is in the
    // Windows set.
    g_viewTitle[0] = 0;
    if (record->title != nullptr) TmbcsToHost(record->title, g_viewTitle, sizeof g_viewTitle);
    g_viewRecord = LayerViewRecord{record->title != nullptr ? g_viewTitle : nullptr, record->repaint,
                                   record->redraw, record->close, {}};
    std::copy(record->flags, record->flags + 4, g_viewRecord.flags);
    ShellService(5, kLayerViewRecord, reinterpret_cast<intptr_t>(&g_viewRecord));
    return fs->layer.active != 0 ? 0 : -1;
}

void ViewClose() { ShellService(6, 0, 0); }

HWND ViewWindow() {
    FrameState* fs = FrameStateGet();
    return fs != nullptr && fs->layer.active != 0 ? fs->client : 0;
}

// The view key shows the current chart until the next key, as the
// classic graph view does.
void ChartViewKeyPressed() {
    if (ChartWindowMayOpen() == 0) return;
    ErrCode e = ChartWindowOpen();
    if (e != kErrOk) {
        StatusMessageShowCode(e);
        return;
    }
    if (!ChartWindowIsOpen()) return;
    ChartTrackKey();
    ChartWindowClose();
}

// A change of the current chart is announced as before, and the chart
// window shows it after its next build.
void ChartChangedShown() {
    AppUpdateAfterChange();
    if (ChartWindowIsOpen() && ChartWindowRequest() != nullptr && ChartWindowRequest()->chart == ChartCurrent()) {
        ChartWindowRedraw();
    }
}

}  // namespace

void WireChartWindow() {
    ChartSetterHooks setters{};
    setters.changed = ChartChangedShown;
    ChartSetterSetHooks(setters);
    ChartViewFrameHooks frame;
    frame.open = ViewOpen;
    frame.close = ViewClose;
    frame.window = ViewWindow;
    ChartViewFrameHooksSet(frame);
    ChartWindowHooks hooks;
    hooks.inputReset = KeyFlushPending;
    ChartWindowHooksSet(hooks);
    KeyHooks keys = KeyHooksGet();
    keys.chartViewKey = ChartViewKeyPressed;
    KeyHooksSet(keys);
    static void (*servicesBefore)() = nullptr;
    servicesBefore = g_addinHooks.installServices;
    g_addinHooks.installServices = [] {
        if (servicesBefore != nullptr) servicesBefore();
        ChartMenuServicesInstall();
    };
    ChartMenuServicesInstall();
}

}  // namespace wiring
