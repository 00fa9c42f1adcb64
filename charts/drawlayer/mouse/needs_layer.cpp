// Least bodies of the layer bracket and of object geometry until the
// drawing layer's core lands: the context follows the active pane, and the
// geometry of the objects made here is kept beside them.
#include "charts/drawlayer/mouse/needs_layer.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "display/paint/geometry.h"
#include "display/services/paneview.h"
#include "display/state/panelerr.h"
#include "display/state/state.h"
#include "display/windows/sheetwin.h"
#include "model/attrs/fonttable.h"

namespace {

// Keeps the current layer context, the brackets around its use and the geometry of objects created
// here. DrawLayerBeginUpdate points the context at an object list and derives its origin from the
// active pane; the iterators then walk that list, and DrawLayerEndUpdate can put the previous
// context back. Points and boxes live in a map keyed by object address, filled by the two creating
// functions and read by the box and point queries. The iterators and the coordinates therefore
// mean something only while the right list and pane are current.
LayerContext g_context;
LayerContext g_saved[64];
int g_depth = 0;
// Counts open brackets whether or not they saved the context; g_depth counts only those that asked
// for a save.
int g_updates = 0;
uint8_t g_flags = 0;

struct Geometry {
    std::vector<int16_t> xy;   // shapes: the points; others: one box
    uint8_t shapeFlags = 0;
    uint8_t curve = 0;
    uint8_t mark = 0;
    // Tells how xy is read: true means x, y, width, height; false means a list of point pairs.
    bool box = false;
};
std::unordered_map<const DrawObject*, Geometry>& Geometries() {
    static std::unordered_map<const DrawObject*, Geometry> g;
    return g;
}

// Without a window or pane geometry the context keeps its earlier values. takeFirst is false
// inside an open bracket, so the first column and row stay fixed there and a scroll shifts the
// origin instead of changing the layer coordinates of objects.
void ViewGeometry(bool takeFirst) {
    LayerContext& c = g_context;
    SheetWindowRecord* r = WindowCurrent();
    PaneGeometry g;
    if (r == nullptr || !PaneGeometryFor(r, DisplayStateLive().activePane, &g)) return;
    PaneLayout l;
    PaneLayoutCompute(g, &l);
    if (takeFirst) {
        c.firstColumn = static_cast<int16_t>(g.leftColumn);
        c.firstRow = static_cast<int16_t>(g.topRow);
    }
    // The offset is the layer coordinate of the first cell. It is 2000 unless the sheet's edge is
    // near, where the real width or height before that cell is used; likewise the limits shrink
    // from 32000 near the last column and row.
    c.offsetX = c.offsetY = 2000;
    c.limitX = c.limitY = c.extentX = c.extentY = 32000;
    if (c.firstColumn < 32) c.offsetX = static_cast<int16_t>(ColSpanPixels(g, 0, c.firstColumn));
    if (c.firstColumn > 224)
        c.limitX = c.extentX = static_cast<int16_t>(ColSpanPixels(g, c.firstColumn, 256) + c.offsetX);
    if (c.firstRow < 256) c.offsetY = static_cast<int16_t>(RowSpanPixels(g, 0, c.firstRow));
    if (c.firstRow > 7936) c.limitY = c.extentY = static_cast<int16_t>(RowSpanPixels(g, c.firstRow, 8192) + c.offsetY);
    // If the first column is 3, also the leftmost, and columns 0-2 are 64 pixels each, offsetX is
    // 192; with scrollLeft at 30 the origin is -162, so layer x 192 falls on client x 30.
    c.originX = static_cast<int16_t>(l.scrollLeft - c.offsetX - ColSpanPixels(g, c.firstColumn, g.leftColumn));
    c.originY = static_cast<int16_t>(l.scrollTop - c.offsetY - RowSpanPixels(g, c.firstRow, g.topRow));
    c.clipLeft = static_cast<int16_t>(l.cells.left);
    c.clipTop = static_cast<int16_t>(l.cells.top);
    c.clipRight = static_cast<int16_t>(l.cells.right);
    c.clipBottom = static_cast<int16_t>(l.cells.bottom);
}

}  // namespace

LayerContext& LayerContextCurrent() { return g_context; }
void LayerViewGeometry() { ViewGeometry(g_updates == 0); }
uint8_t& LayerFlagsByte() { return g_flags; }

uint32_t DrawLayerBeginUpdate(SheetObjectHeader* list, uint16_t flags, uint16_t ctxFlags) {
    // Bit 0x100 saves the context for the matching end, which must pass the same bit. Levels
    // beyond 64 are counted but not stored, so the nesting count still pairs up.
    if (ctxFlags & 0x100) {
        if (g_depth < 64) g_saved[g_depth] = g_context;
        ++g_depth;
    }
    // The list is replaced even without 0x100, and then the end does not bring the former one
    // back.
    g_context.objectList = list;
    // This runs before the count goes up, so that the outermost bracket takes the pane's present
    // first column and row.
    if (flags & 3) ViewGeometry(g_updates == 0);
    ++g_updates;
    return flags & 0xFF02;
}

uint32_t DrawLayerEndUpdate(uint32_t result, uint16_t ctxFlags) {
    if (g_updates > 0) --g_updates;
    if ((ctxFlags & 0x100) && g_depth > 0) {
        --g_depth;
        if (g_depth < 64) g_context = g_saved[g_depth];
    }
    return result;
}

DrawObject* LayerNextObject(DrawObject* object) {
    if (object != nullptr) return object->next;
    return g_context.objectList != nullptr ? g_context.objectList->first : nullptr;
}

DrawObject* LayerNextSelected(DrawObject* object) {
    if (g_context.objectList == nullptr) return nullptr;
    for (DrawObject* o = LayerNextObject(object); o != nullptr; o = o->next) {
        if (!(o->state & 0x01)) continue;
        // Locked objects are passed over unless the caller has set the iterate flag, which it must
        // restore afterwards.
        if ((o->state & 0x08) && !(g_flags & kLayerIterateLocked)) continue;
        return o;
    }
    return nullptr;
}

int LayerAnySelected(uint8_t extraFlags) {
    uint8_t saved = g_flags;
    g_flags |= extraFlags;
    int any = LayerNextSelected(nullptr) != nullptr ? 1 : 0;
    g_flags = saved;
    return any;
}

int DrawLayerCommandBegin(uint16_t flags) {
    int sheet = DisplayPaneSheet();
    SheetObjectHeader* list = SheetObjectList(sheet);
    ErrCode refused = 0;
    // Bit 2 demands an object list, bit 4 refuses a hidden layer and bit 8 posts the error. A call
    // with 7 is thus refused silently.
    if ((flags & 2) && list == nullptr) refused = kErrMemFull;
    if ((flags & 4) && list != nullptr && (list->flags & kObjHeaderHidden)) refused = 9604;
    if (refused != 0) {
        if (flags & 8) PanelErrorPost(refused);
        // No bracket has been opened at this point, so a caller that gets 1 must not call
        // DrawLayerCommandEnd.
        return 1;
    }
    FmtSheetSelect(sheet);
    DrawLayerBeginUpdate(list, 3, 0x100);
    return 0;
}

void DrawLayerCommandEnd(int result, uint16_t) { DrawLayerEndUpdate(static_cast<uint32_t>(result), 0x100); }

bool ObjLayerBox(const DrawObject* object, int16_t box[4]) {
    auto it = Geometries().find(object);
    if (it == Geometries().end() || it->second.xy.empty()) return false;
    const Geometry& g = it->second;
    if (g.box) {
        box[0] = g.xy[0];
        box[1] = g.xy[1];
        // The stored values 10, 20, 30, 40 give the box 10, 20, 40, 60.
        box[2] = static_cast<int16_t>(g.xy[0] + g.xy[2]);
        box[3] = static_cast<int16_t>(g.xy[1] + g.xy[3]);
        return true;
    }
    box[0] = box[2] = g.xy[0];
    box[1] = box[3] = g.xy[1];
    for (size_t i = 0; i + 1 < g.xy.size(); i += 2) {
        box[0] = std::min(box[0], g.xy[i]);
        box[2] = std::max(box[2], g.xy[i]);
        box[1] = std::min(box[1], g.xy[i + 1]);
        box[3] = std::max(box[3], g.xy[i + 1]);
    }
    return true;
}

int ObjLayerPoints(const DrawObject* object, int16_t* xy, int max) {
    auto it = Geometries().find(object);
    if (it == Geometries().end() || it->second.box) return 0;
    int n = static_cast<int>(it->second.xy.size() / 2);
    for (int i = 0; i < n && i < max; ++i) {
        xy[2 * i] = it->second.xy[2 * i];
        xy[2 * i + 1] = it->second.xy[2 * i + 1];
    }
    // The full count is returned even when max cut the copy short, so a caller must not read past
    // its own max.
    return n;
}

uint8_t ObjShapeFlags(const DrawObject* object) {
    auto it = Geometries().find(object);
    // A lookup with find leaves the map alone, while ObjMarkByte creates an entry for an unknown
    // object; such an entry has no points, so ObjLayerBox still answers false.
    return it == Geometries().end() ? 0 : it->second.shapeFlags;
}

uint8_t& ObjMarkByte(DrawObject* object) { return Geometries()[object].mark; }

DrawObject* ObjShapeNew(const int16_t* xy, int count, uint8_t shapeFlags, uint8_t curve) {
    // The argument grows by 4 for each point, the size of one pair of 16-bit coordinates: two
    // points give 93.
    DrawObject* o = DrawObjectNew(static_cast<uint16_t>(85 + 4 * count));
    if (o == nullptr) return nullptr;
    o->kind = kDrawKindShape;
    Geometry& g = Geometries()[o];
    g.xy.assign(xy, xy + 2 * count);
    g.shapeFlags = shapeFlags;
    g.curve = curve;
    return o;
}

DrawObject* ObjBoxNew(uint8_t kind, int16_t x, int16_t y, int16_t width, int16_t height) {
    DrawObject* o = DrawObjectNew(106);
    if (o == nullptr) return nullptr;
    o->kind = kind;
    Geometry& g = Geometries()[o];
    g.xy = {x, y, width, height};
    g.box = true;
    return o;
}

void LayerLinkNew(DrawObject* object, uint8_t subtype) {
    DrawObjectLink(object, subtype, 0);
    DrawObjectInsert(object, 0x01);
}
