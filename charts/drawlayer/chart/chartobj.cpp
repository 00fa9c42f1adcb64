/*
 * Keeps a side table of fields for chart objects, builds their charts into display lists the
 * fields own, and tracks which object is active. ChartObjectFieldsMake has to come first: without
 * fields, building, painting, framing and activating do nothing. The active object is recorded
 * both in the layer and in g_active, and activation changes the two together. A build borrows the
 * shared builder, so it saves the builder's request, target and current chart and puts them back
 * when it is done.
 */
#include "charts/drawlayer/chart/chartobj.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>

#include "charts/builder/build.h"
#include "charts/builder/elements.h"
#include "charts/builder/view.h"
#include "charts/drawlayer/chart/graphic.h"
#include "charts/drawlayer/chart/inchart.h"
#include "charts/drawlayer/core/anchor.h"
#include "charts/drawlayer/core/context.h"
#include "charts/model/record.h"
#include "charts/render/dlist.h"
#include "display/device/device.h"
#include "display/objects/objects.h"
#include "display/state/panelerr.h"
#include "print/graphics.h"

namespace {

constexpr ErrCode kErrNoMemory = 9218;

// The activation beyond what the layer context keeps: whether the file's
// current chart was saved, and whether the chart's layer is open for
// editing.
struct ActiveState {
    DrawObject* object = nullptr;
    // True from the first activation until a deactivation or reset. While it is set the saved
    // chart is not overwritten, so activating the same object again does not record its own chart
    // as the one to go back to.
    bool chartFileSet = false;
    bool editing = false;
};

// Keyed by the object's address, so fields have to be dropped before the object is freed; a new
// object at the same address would otherwise find the old ones. The map is made on first use and
// does not depend on the order of static initialisation.
std::unordered_map<const DrawObject*, ChartObjectFields*>& Table() {
    static std::unordered_map<const DrawObject*, ChartObjectFields*> table;
    return table;
}

ActiveState g_active;
bool g_refreshSuppressed = false;
char g_activeName[40] = {};

void ListFree(ChartObjectFields* f) {
    // Zero means no list, and the handle is zeroed after freeing, so a second call does nothing.
    if (f->list == 0) return;
    ChartDlFreeAll(ChartDlNearOf(f->list));
    f->list = 0;
}

}  // namespace

bool& GraphicRefreshSuppressed() { return g_refreshSuppressed; }

ChartObjectFields* ChartObjectFieldsOf(const DrawObject* object) {
    if (object == nullptr || object->kind != kDrawKindChart) return nullptr;
    auto it = Table().find(object);
    return it != Table().end() ? it->second : nullptr;
}

// For an object that already has fields only the graphic is exchanged; its list and frame stay.
ErrCode ChartObjectFieldsMake(DrawObject* object, FmtGraphic* graphic) {
    if (object == nullptr) return kErrNoMemory;
    ChartObjectFields* f = ChartObjectFieldsOf(object);
    if (f == nullptr) {
        f = new (std::nothrow) ChartObjectFields;
        if (f == nullptr) return kErrNoMemory;
        // The context is made before the fields enter the table, so a failure leaves no entry
        // behind and the object's graphic untouched.
        if (object->layerContext == nullptr && LayerContextAllocFor(object) != 0) {
            delete f;
            return kErrNoMemory;
        }
        Table().emplace(object, f);
    }
    f->graphic = graphic;
    object->graphic = graphic;
    return kErrOk;
}

void ChartObjectFieldsDrop(DrawObject* object) {
    auto it = Table().find(object);
    if (it == Table().end()) return;
    if (Layer().activeChart == object) {
        // Deactivation looks the fields up, so it must run before they are erased. The iterator
        // found above is used again afterwards, so nothing on this path may add table entries: a
        // rehash would invalidate it.
        if (object->kind == kDrawKindChart) ChartObjectActivate(object, 2);
        Layer().activeChart = nullptr;
        g_active = ActiveState{};
    }
    ChartObjectFields* f = it->second;
    ListFree(f);
    delete f;
    Table().erase(it);
}

void ChartObjectFieldsForget() {
    for (auto& [o, f] : Table()) delete f;
    Table().clear();
    g_active = ActiveState{};
    g_refreshSuppressed = false;
}

void ChartObjectFieldsReset() {
    for (auto& [o, f] : Table()) {
        ListFree(f);
        delete f;
    }
    Table().clear();
    // The layer's pointer is cleared only when it is the object activated here.
    if (g_active.object != nullptr && Layer().activeChart == g_active.object) Layer().activeChart = nullptr;
    g_active = ActiveState{};
    g_refreshSuppressed = false;
}

void ChartObjectBuild(FmtGraphic* graphic, DrawObject* object) {
    ChartObjectFields* f = ChartObjectFieldsOf(object);
    uint8_t* chart = ChartOfGraphic(graphic);
    if (f == nullptr || chart == nullptr) return;
    ChartOutputTarget target;
    target.kind = 1;
    // A frame read from a file knows its size from its box.
    if (f->width <= 0) f->width = object->box[2];
    if (f->height <= 0) f->height = object->box[3];
    // The target takes the last coordinate, not the size: a width of 200 gives 199. The lower
    // limit of 1 gives 0 for an empty frame, where 0 - 1 would wrap to 65535 in 16 bits.
    target.ext1High = static_cast<uint16_t>(std::max<int>(1, f->width) - 1);
    target.ext2High = static_cast<uint16_t>(std::max<int>(1, f->height) - 1);
    ChartBuildRequest request{};
    request.chart = chart;
    request.target = &target;
    // The request and target of this build are locals, so the builder must not keep pointing at
    // them after the return.
    ChartBuildRequest* previous = ChartB().request;
    ChartOutputTarget* previousTarget = ChartB().target;
    uint8_t* current = ChartCurrent();
    g_refreshSuppressed = true;
    // Texts are measured against the frame they are drawn in: against any
    // other area (the chart window's, or none) their boxes and the room
    // for the axis labels come out too small or too large for the frame.
    ChartViewAreaSet(&request);
    ChartBuildStart(&request);
    ChartBuildTask();
    // The old list is freed only once the new build has run. Ownership of the new one then passes
    // from the request to the object, and the request's handle is zeroed so that the list has one
    // owner.
    ListFree(f);
    f->list = request.list;
    request.list = 0;
    g_refreshSuppressed = false;
    ChartB().request = previous;
    ChartB().target = previousTarget;
    ChartCurrentSet(current);
}

void ChartObjectPaint(DrawObject* object, int x, int y, int width, int height) {
    ChartObjectFields* f = ChartObjectFieldsOf(object);
    if (f == nullptr || f->graphic == nullptr || width <= 0 || height <= 0) return;
    GfxDeviceVector& d = GfxDevice();
    d.save();
    // Moving comes before scaling so that x and y count in device pixels. The scale then fits the
    // kChartSpace square to the frame: half of kChartSpace lands at half the width. The save and
    // restore keep this mapping from later drawing.
    d.translate(x, y);
    d.scale(DevPt(width, height), kChartSpace, kChartSpace);
    ChartLayerObjectsDraw(f->graphic, object, 0);
    d.restore();
}

void ChartObjectFrameSet(DrawObject* object, int x, int y, int width, int height) {
    ChartObjectFields* f = ChartObjectFieldsOf(object);
    if (f == nullptr) return;
    f->x = x;
    f->y = y;
    f->width = width;
    f->height = height;
    // The layer box holds the position and the object's box only the size. A frame at 30, 40 of
    // 200 by 100 gives 30, 40, 230, 140 here and 0, 0, 200, 100 below.
    object->layerBox[0] = static_cast<int16_t>(x);
    object->layerBox[1] = static_cast<int16_t>(y);
    object->layerBox[2] = static_cast<int16_t>(x + width);
    object->layerBox[3] = static_cast<int16_t>(y + height);
    object->box[0] = object->box[1] = 0;
    object->box[2] = static_cast<int16_t>(width);
    object->box[3] = static_cast<int16_t>(height);
    // The mask keeps bits 2 to 6 of the mode and clears bits 0, 1 and 7 before the new mode goes
    // in. Anchoring follows last, when both boxes hold the new frame.
    object->anchor[DrawAnchor::kMode] = static_cast<uint8_t>((object->anchor[DrawAnchor::kMode] & 0x7C) | kAnchorBoth);
    DrawObjReanchor(object);
}

void ChartObjectFrameOverRange(DrawObject* object, const RangeRect& range, int margin) {
    ChartObjectFields* f = ChartObjectFieldsOf(object);
    if (f == nullptr) return;
    // Works the other way round from ChartObjectFrameSet: the anchor is set from the cells first,
    // and the frame in pixels is then read back from it.
    DrawObjAnchorToRange(range, object, margin);
    const DrawObjPosition p = DrawObjPositionGet(object);
    DrawCellToPoint(p.first, &f->x, &f->y);
    f->width = p.width;
    f->height = p.height;
    object->layerBox[0] = static_cast<int16_t>(f->x);
    object->layerBox[1] = static_cast<int16_t>(f->y);
    object->layerBox[2] = static_cast<int16_t>(f->x + f->width);
    object->layerBox[3] = static_cast<int16_t>(f->y + f->height);
}

void ChartObjectActivate(DrawObject* object, int action) {
    if (action < 0 || action > 2 || object == nullptr) return;
    ChartObjectFields* f = ChartObjectFieldsOf(object);
    if (f == nullptr) return;
    // Deactivating an object that is not the active one must not disturb the one that is.
    if (action == 2 && Layer().activeChart != object) return;
    // The chart's own layer runs in the context the object keeps.
    LayerContextPush();
    auto* saved = static_cast<LayerContext*>(object->layerContext);
    // The load has to come before any change to ctx, which it would overwrite. The changes are
    // saved into the object's context at the end, and the pop gives the caller its own context
    // back.
    if (saved != nullptr) LayerContextLoad(saved);
    LayerContext& ctx = LayerCurrent();
    if (action == 2) {
        // The selection is dropped while the chart's own context is still loaded; only then does
        // the chart saved at activation become current again.
        ChartObjDeselectAll();
        ChartEditReset();
        if (g_active.chartFileSet) ChartCurrentSet(static_cast<uint8_t*>(ctx.chartFile));
        ctx.chartFile = nullptr;
        ctx.chartData = nullptr;
        Layer().activeChart = nullptr;
        g_active = ActiveState{};
    } else {
        Layer().activeChart = object;
        g_active.object = object;
        ctx.chartData = ChartOfGraphic(f->graphic);
        ctx.chartGraphic = f->graphic;
        if (!g_active.chartFileSet) {
            ctx.chartFile = ChartCurrent();
            g_active.chartFileSet = true;
        }
        // A foreign graphic's chart is put into the context but does not become the builder's
        // current chart.
        if (ctx.chartData != nullptr && !ChartGraphicForeign(f->graphic))
            ChartCurrentSet(static_cast<uint8_t*>(ctx.chartData));
        const GraphicFields* gf = GraphicFieldsOf(f->graphic);
        const bool locked = (object->state & 0x08) != 0;
        const uint16_t cls = object->transform.classWord;
        // Needs a low byte under 3 and a high byte other than 6: 0x0102 passes, 0x0601 and 0x0003
        // do not.
        const bool plain = (cls & 0xFF) < 3 && (cls >> 8) != 6;
        // Both limits must be passed: 1200 by 80 is not large, 1200 by 400 is and does not open
        // for editing.
        const bool large = f->width > 1000 && f->height > 100;
        g_active.editing = action == 1 && !locked && plain && gf != nullptr && (gf->state & 0x80) == 0 &&
                           !ChartGraphicForeign(f->graphic) && !large;
        ChartEdit().object = object;
        ChartEdit().graphic = f->graphic;
    }
    if (saved != nullptr) LayerContextSave(saved);
    LayerContextPop();
}

DrawObject* ActiveChartObject() { return Layer().activeChart; }

void ActiveChartRelease(DrawObject* object) {
    if (object != nullptr && object->subtype == 13) return;
    DrawObject* active = Layer().activeChart;
    // Passing null releases whatever object is active.
    if (active != nullptr && active != object) ChartObjectActivate(active, 2);
}

int ChartObjectEditing() { return Layer().activeChart != nullptr && g_active.editing ? 1 : 0; }

int DrawEditedChartFile() {
    ChartObjectFields* f = ChartObjectFieldsOf(Layer().activeChart);
    return f != nullptr && f->graphic != nullptr && f->graphic->file > 0 ? f->graphic->file : 0;
}

void DrawEditedChartName(char* out, int size) {
    if (out == nullptr || size <= 0) return;
    out[0] = 0;
    ChartObjectFields* f = ChartObjectFieldsOf(Layer().activeChart);
    if (f == nullptr || f->graphic == nullptr) return;
    std::strncpy(out, GraphicSource(f->graphic), static_cast<size_t>(size - 1));
    // strncpy writes no terminator when the name fills the space, so the last byte is set by hand:
    // a size of 8 holds 7 characters.
    out[size - 1] = 0;
}

const char* ChartActiveName() {
    ChartObjectFields* f = ChartObjectFieldsOf(Layer().activeChart);
    if (f == nullptr || f->graphic == nullptr) return nullptr;
    // The copy stops one byte short, so the buffer's last byte stays the zero it began with. The
    // buffer is shared: the next call overwrites the name returned before.
    std::strncpy(g_activeName, f->graphic->name, sizeof g_activeName - 1);
    return g_activeName;
}
