/*
 * Shows the current chart in its own window through a single build request. Opening settles the
 * data ranges, lets a listener stop it, begins the view and hands the request to the builder; a
 * later task plays the finished display list into the window. The request, the target it points
 * to, the flags and the hooks share one static state. The request owns its list, so each path that
 * rebuilds or drops the request releases the list first.
 */
#include "charts/window/window.h"

#include <algorithm>
#include <new>

#include "charts/builder/build.h"
#include "charts/builder/elements.h"
#include "charts/builder/view.h"
#include "charts/model/assign.h"
#include "charts/model/findranges.h"
#include "charts/model/rangenames.h"
#include "charts/model/record.h"
#include "charts/render/dlist.h"
#include "charts/render/play.h"
#include "charts/window/binding.h"
#include "core/app/hooks.h"
#include "core/app/mainloop.h"
#include "display/device/device.h"
#include "display/paint/paintctx.h"
#include "frame/keys/dispatch.h"
#include "frame/modes/status.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

namespace {

constexpr uint16_t kEventChartWindow = 48;
constexpr ErrCode kErrChartNoMemory = 9334;

struct WindowState {
    ChartBuildRequest* request = nullptr;
    ChartOutputTarget target;
    uint16_t open = 0;
    // Set only once ChartWindowStart has passed its request to the builder, so it stays 0 when the
    // allocation there fails.
    uint16_t active = 0;
    ChartWindowHooks hooks;
};

WindowState g;

void ListRelease(ChartBuildRequest* r) {
    if (r == nullptr || r->list == 0) return;
    ChartDlFreeAll(ChartDlNearOf(r->list));
    r->list = 0;
}

// The target the window's builds draw for: the graph view's client area.
void TargetOfView() {
    g.target = ChartOutputTarget{};
    uint16_t w = 0, h = 0;
    if (ChartViewWindowSize(&w, &h)) {
        // The highest coordinate, not the size: a client area 640 pixels wide gives 639. When the
        // view reports no size, the target keeps its defaults.
        g.target.ext1High = static_cast<uint16_t>(w - 1);
        g.target.ext2High = static_cast<uint16_t>(h - 1);
    }
}

// A chart shown without any data range (and no group range) gets the
// ranges the analysis finds around the cell pointer.
ErrCode DefaultRangesIfNone() {
    uint8_t* chart = ChartCurrent();
    if (chart == nullptr || chart[kChartOffGroupRange] != 0) return kErrOk;
    const FileId file = ChartFileOf(chart);
    for (int slot = ChartSlotOf(0, 0); slot <= kChartSlotX; ++slot) {
        if (ChartRangeNode(slot, file, chart) != 0) return kErrOk;
    }
    ChartSelReset();
    ChartSelRun();
    RangeRecord data{};
    if (ChartSelRange(&data, 1) == 0) return kErrOk;
    RangeRecord labels{};
    bool haveLabels = false;
    // The orientation decides where labels come from: result 2 if it is 0 and X labels were found,
    // result 3 if it is not and there is a legend row. Otherwise the data range goes in alone.
    if (ChartRangeOrientation() == 0) {
        haveLabels = ChartSelHasXLabels() != 0 && ChartSelResultGet(2, &labels) != 0;
    } else {
        haveLabels = ChartSelHasLegendRow() != 0 && ChartSelResultGet(3, &labels) != 0;
    }
    return ChartDefaultRanges(&data, haveLabels ? &labels : nullptr);
}

// Binds the view's window to the drawing device with the list's 4,096
// square over its client area; false when there is no window.
bool BindView(ViewWindowBinding* device) {
    if (!device->Bind(ChartViewWindow())) return false;
    device->ScaleToList();
    return true;
}

}  // namespace

void ChartWindowHooksSet(const ChartWindowHooks& hooks) { g.hooks = hooks; }

ErrCode ChartWindowOpen() {
    if (ErrCode e = DefaultRangesIfNone()) return e;
    if (EventBeforeBit(kEventChartWindow)) {
        uint16_t answer = EventNotify(kEventChartWindow);
        // An answer of 1 stops the opening without an error, so the caller gets kErrOk although no
        // window opened; other nonzero answers go back as the error code.
        if (answer == 1) return kErrOk;
        if (answer != 0) return answer;
    }
    if (g.hooks.inputReset != nullptr) g.hooks.inputReset();
    g.open = 1;
    ChartViewWindowRoutinesSet(ChartWindowRedraw, ChartWindowRepaint);
    if (ChartViewBegin(1) != 0) {
        // Without a view there is nothing to show the chart in.
        ChartViewEnd(1);
        g.open = 0;
        return kErrChartNoMemory;
    }
    ChartWindowStart();
    return kErrOk;
}

void ChartWindowStart() {
    if (g.request == nullptr) {
        g.request = new (std::nothrow) ChartBuildRequest;
        if (g.request == nullptr) {
            StatusMessageClear(2);
            StatusMessageShowCode(kErrChartNoMemory);
            return;
        }
    } else {
        // A request from an earlier start is reused. Its list must go before the handle is set to
        // 0 below, or the list would leak.
        ListRelease(g.request);
    }
    TargetOfView();
    g.request->flags = kRequestWindow | kRequestPending;
    g.request->chart = ChartCurrent();
    g.request->list = 0;
    g.request->target = &g.target;
    ChartBuildStart(g.request);
    g.active = 1;
    TaskRequest(kTaskChartDraw);
}

void ChartWindowClose() {
    if (g.open == 0 && g.request == nullptr) {
        ChartViewEnd(1);
        return;
    }
    ChartViewEnd(1);
    KeyHoldOff();
    g.open = 0;
    g.active = 0;
    if (g.request != nullptr) {
        ListRelease(g.request);
        // The builder may still point to this request, so its pointer is dropped before the
        // delete; a different request there is left in place.
        if (ChartB().request == g.request) ChartB().request = nullptr;
        delete g.request;
        g.request = nullptr;
    }
    if (ChartB().target == &g.target) ChartB().target = nullptr;
    if (EventAfterBit(kEventChartWindow)) EventNotifyPost(kEventChartWindow, 0);
}

int ChartWindowMayOpen() {
    if (g.open != 0) return 0;
    if (g.hooks.layerChartActive != nullptr && g.hooks.layerChartActive() != 0) return 0;
    return 1;
}

bool ChartWindowIsOpen() { return g.open != 0; }
bool ChartWindowIsActive() { return g.active != 0; }

void ChartWindowRedraw() {
    if (g.request == nullptr) return;
    // Tested before the list is released, so a held redraw keeps the old list for repaints.
    if (g.hooks.redrawHeld != nullptr && g.hooks.redrawHeld() != 0) return;
    TargetOfView();
    ListRelease(g.request);
    g.request->chart = ChartCurrent();
    ChartBuildStart(g.request);
}

void ChartWindowRepaint() {
    if (g.request == nullptr) return;
    if ((g.request->state & kRequestStateFailed) == 0) ChartDlClear();
    g.request->state |= kRequestStateUnplayed;
    TaskRequest(kTaskChartDraw);
}

ChartBuildRequest* ChartWindowRequest() { return g.request; }

void ChartWindowPlayTask() {
    if (g.open == 0 || g.request == nullptr) return;
    ViewWindowBinding device;
    if (!BindView(&device)) return;
    device.Clear();
    // While the build is pending, or when there is no list, the window is only cleared; the
    // unplayed bit goes either way.
    if (g.request->list != 0 && (g.request->flags & kRequestPending) == 0) {
        ChartPicture picture;
        picture.list = g.request->list;
        // Markers of three pixels a side, whatever the window's size.
        picture.markerRefX = static_cast<uint16_t>(std::min(3 * device.width(), 65535));
        // Capped so the cast cannot wrap: 3 * 640 is 1920, while a side above 21845 pixels would
        // pass 65535.
        picture.markerRefY = static_cast<uint16_t>(std::min(3 * device.height(), 65535));
        ChartDlPlay(picture, 0);
        ChartShapesFree(picture);
    }
    g.request->state &= static_cast<uint8_t>(~kRequestStateUnplayed);
}

void ChartDlClear() {
    if (g.open == 0) return;
    ViewWindowBinding device;
    if (BindView(&device)) device.Clear();
}

void ChartWindowReset() {
    // The hooks survive the reset while all other state returns to its defaults. Unlike
    // ChartWindowClose, this neither ends the view nor notifies listeners.
    ChartWindowHooks hooks = g.hooks;
    if (g.request != nullptr) {
        ListRelease(g.request);
        if (ChartB().request == g.request) ChartB().request = nullptr;
        delete g.request;
    }
    g = WindowState{};
    g.hooks = hooks;
}
