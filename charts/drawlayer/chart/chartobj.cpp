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
#include "charts/model/record.h"
#include "charts/render/dlist.h"
#include "display/device/device.h"
#include "display/objects/objects.h"
#include "display/state/panelerr.h"
#include "print/graphics.h"

namespace {

constexpr ErrCode kErrNoMemory = 9218;
// The layer context a chart object keeps for its in-place editing.
constexpr size_t kSavedContextBytes = 46;

struct ActiveState {
    DrawObject* object = nullptr;
    uint8_t* chartData = nullptr;
    uint8_t* chartFile = nullptr;   // the builder's current chart before
    bool chartFileSet = false;
    bool editing = false;
};

std::unordered_map<const DrawObject*, ChartObjectFields*>& Table() {
    static std::unordered_map<const DrawObject*, ChartObjectFields*> table;
    return table;
}

ActiveState g_active;
bool g_refreshSuppressed = false;
char g_activeName[40] = {};

void ListFree(ChartObjectFields* f) {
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

ErrCode ChartObjectFieldsMake(DrawObject* object, FmtGraphic* graphic) {
    if (object == nullptr) return kErrNoMemory;
    ChartObjectFields* f = ChartObjectFieldsOf(object);
    if (f == nullptr) {
        f = new (std::nothrow) ChartObjectFields;
        if (f == nullptr) return kErrNoMemory;
        f->context = std::calloc(1, kSavedContextBytes);
        if (f->context == nullptr) {
            delete f;
            PanelErrorPost(kErrNoMemory);
            return kErrNoMemory;
        }
        Table().emplace(object, f);
    }
    f->graphic = graphic;
    return kErrOk;
}

void ChartObjectFieldsDrop(DrawObject* object) {
    auto it = Table().find(object);
    if (it == Table().end()) return;
    if (g_active.object == object) {
        if (object->kind == kDrawKindChart) ChartObjectActivate(object, 2);
        g_active = ActiveState{};
    }
    ChartObjectFields* f = it->second;
    ListFree(f);
    std::free(f->context);
    delete f;
    Table().erase(it);
}

void ChartObjectFieldsReset() {
    for (auto& [o, f] : Table()) {
        ListFree(f);
        std::free(f->context);
        delete f;
    }
    Table().clear();
    g_active = ActiveState{};
    g_refreshSuppressed = false;
}

void ChartObjectBuild(FmtGraphic* graphic, DrawObject* object) {
    ChartObjectFields* f = ChartObjectFieldsOf(object);
    uint8_t* chart = ChartOfGraphic(graphic);
    if (f == nullptr || chart == nullptr) return;
    ChartOutputTarget target;
    target.kind = 1;
    target.ext1High = static_cast<uint16_t>(std::max<int>(1, f->width) - 1);
    target.ext2High = static_cast<uint16_t>(std::max<int>(1, f->height) - 1);
    ChartBuildRequest request{};
    request.chart = chart;
    request.target = &target;
    ChartBuildRequest* previous = ChartB().request;
    ChartOutputTarget* previousTarget = ChartB().target;
    uint8_t* current = ChartCurrent();
    g_refreshSuppressed = true;
    ChartBuildStart(&request);
    ChartBuildTask();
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
    d.translate(x, y);
    d.scale(DevPt(width, height), kChartSpace, kChartSpace);
    // The list's texts take the screen's font scale, the one the build
    // measured them with.
    d.fontSelect(ChartViewScreenScaleH(), ChartViewScreenScaleV());
    ChartLayerObjectsDraw(f->graphic, object, 0);
    d.restore();
}

void ChartObjectActivate(DrawObject* object, int action) {
    if (action < 0 || action > 2 || object == nullptr) return;
    ChartObjectFields* f = ChartObjectFieldsOf(object);
    if (f == nullptr) return;
    if (action == 2) {
        if (g_active.object != object) return;
        ChartObjDeselectAll();
        ChartEditReset();
        if (g_active.chartFileSet) ChartCurrentSet(g_active.chartFile);
        g_active = ActiveState{};
        return;
    }
    g_active.object = object;
    g_active.chartData = ChartOfGraphic(f->graphic);
    if (!g_active.chartFileSet) {
        g_active.chartFile = ChartCurrent();
        g_active.chartFileSet = true;
    }
    if (g_active.chartData != nullptr && !ChartGraphicForeign(f->graphic)) ChartCurrentSet(g_active.chartData);
    const GraphicFields* gf = GraphicFieldsOf(f->graphic);
    const bool locked = (object->state & 0x08) != 0;
    const bool large = f->width > 1000 && f->height > 100;
    g_active.editing = action == 1 && !locked && gf != nullptr && (gf->state & 0x80) == 0 &&
                       !ChartGraphicForeign(f->graphic) && !large;
    ChartEdit().object = object;
    ChartEdit().graphic = f->graphic;
}

DrawObject* ActiveChartObject() { return g_active.object; }

void ActiveChartRelease(DrawObject* object) {
    if (object != nullptr && object->subtype == 13) return;
    if (g_active.object != nullptr && g_active.object != object) ChartObjectActivate(g_active.object, 2);
}

int ChartObjectEditing() { return g_active.object != nullptr && g_active.editing ? 1 : 0; }

int DrawEditedChartFile() {
    ChartObjectFields* f = ChartObjectFieldsOf(g_active.object);
    return f != nullptr && f->graphic != nullptr && f->graphic->file > 0 ? f->graphic->file : 0;
}

void DrawEditedChartName(char* out, int size) {
    if (out == nullptr || size <= 0) return;
    out[0] = 0;
    ChartObjectFields* f = ChartObjectFieldsOf(g_active.object);
    if (f == nullptr || f->graphic == nullptr) return;
    std::strncpy(out, GraphicSource(f->graphic), static_cast<size_t>(size - 1));
    out[size - 1] = 0;
}

const char* ChartActiveName() {
    ChartObjectFields* f = ChartObjectFieldsOf(g_active.object);
    if (f == nullptr || f->graphic == nullptr) return nullptr;
    std::strncpy(g_activeName, f->graphic->name, sizeof g_activeName - 1);
    return g_activeName;
}
