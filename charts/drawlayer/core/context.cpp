/*
 * Keeps the drawing layer's current context, its shared state and the installed hooks, and runs
 * the brackets under which the layer is updated. DrawLayerCommandBegin checks the sheet and opens
 * an update, which saves the context and sets the object list and the pane's geometry; the
 * matching end restores the context and sends out a repaint left pending. Iteration and geometry
 * read the current context and state, so a bracket or LayerRedraw has to set them first. The 0x100
 * flag must be the same at both ends, or pushes and pops no longer pair.
 */
#include "charts/drawlayer/core/context.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "charts/drawlayer/core/anchor.h"
#include "charts/drawlayer/core/kinds.h"
#include "core/files/openfiles.h"
#include "display/layer/fmtmodule.h"
#include "display/paint/geometry.h"
#include "display/services/paneview.h"
#include "display/state/panelerr.h"
#include "display/windows/sheetwin.h"
#include "model/attrs/fonttable.h"
#include "platform/user/user.h"

namespace {

LayerContext g_ctx;
LayerState g_layer;
LayerHooks g_hooks;
ErrCode g_commandError = kErrOk;

// The saved contexts: as many as the brackets nest. `g_depth` counts every
// push; `g_stored` says how many of them hold a saved context (a push that
// found no memory is counted but its pop restores nothing).
LayerContext* g_stack = nullptr;
int g_capacity = 0;
int g_depth = 0;
int g_stored = 0;

bool StackReserve(int n) {
    if (n <= g_capacity) return true;
    // Doubling from 8 keeps reallocations rare: with 8 slots full, a ninth push makes 16. The
    // contexts move as raw bytes, so LayerContext must stay trivially copyable.
    int capacity = std::max(8, g_capacity * 2);
    while (capacity < n) capacity *= 2;
    auto* grown = static_cast<LayerContext*>(std::realloc(static_cast<void*>(g_stack), sizeof(LayerContext) * static_cast<size_t>(capacity)));
    // A failed realloc leaves the old block valid, so the contexts already saved can still be
    // popped.
    if (grown == nullptr) return false;
    g_stack = grown;
    g_capacity = capacity;
    return true;
}

// The active pane's cell area in client pixels.
RECT PaneCells(const PaneGeometry& g) {
    PaneLayout l;
    PaneLayoutCompute(g, &l);
    return RECT{static_cast<LONG>(l.scrollLeft), static_cast<LONG>(l.scrollTop), l.cells.right, l.cells.bottom};
}

}  // namespace

LayerContext& LayerCurrent() { return g_ctx; }
LayerState& Layer() { return g_layer; }

void LayerStateReset() {
    g_layer = LayerState{};
    g_ctx = LayerContext{};
    g_ctx.offsetX = g_ctx.offsetY = 0;
    // The stack's block and capacity are kept for reuse, and so are the installed hooks; only the
    // counts go back to zero, which drops any saved contexts.
    g_depth = g_stored = 0;
    g_commandError = kErrOk;
}

HWND LayerAreaWindow() {
    SheetWindowRecord* r = WindowCurrent();
    return r != nullptr && r->children != nullptr ? r->children->area : 0;
}

void LayerAreaInvalidate(const RECT* rect) {
    HWND area = LayerAreaWindow();
    // A null rectangle invalidates the whole client area; FALSE leaves the background unerased.
    if (area != 0) InvalidateRect(area, rect, FALSE);
}

// ---- the context stack ----

void LayerContextPush() {
    // Each push owns the slot of its depth; a deeper bracket never takes
    // the place of a shallower one.
    if (g_stored == g_depth && StackReserve(g_depth + 1)) {
        g_stack[g_depth] = g_ctx;
        ++g_stored;
    }
    ++g_depth;
}

void LayerContextPop() {
    if (g_depth == 0) return;
    --g_depth;
    // With two pushes of which the second found no memory, depth is 2 and stored 1. The first pop
    // makes depth 1 and restores nothing, the second makes it 0 and takes back slot 0.
    if (g_stored > g_depth) {
        g_ctx = g_stack[g_depth];
        g_stored = g_depth;
    }
}

int LayerContextDepth() { return g_depth; }

void LayerContextSave(LayerContext* dst) {
    if (dst != nullptr) *dst = g_ctx;
}

void LayerContextLoad(const LayerContext* src) {
    if (src != nullptr) g_ctx = *src;
}

int LayerContextAllocFor(DrawObject* chart) {
    if (chart == nullptr) return -1;
    auto* c = static_cast<LayerContext*>(std::malloc(sizeof(LayerContext)));
    if (c == nullptr) {
        PanelErrorPost(kErrMemFull);
        return -1;
    }
    *c = g_ctx;
    // The copy must not share the chart file pointer with the current context it was taken from.
    c->chartFile = nullptr;
    std::free(chart->layerContext);
    chart->layerContext = c;
    return 0;
}

void LayerContextFreeFor(DrawObject* chart) {
    if (chart == nullptr) return;
    // The active chart is deactivated while its context still exists, since the hook may need it;
    // the pointer is cleared before the memory goes.
    if (chart == g_layer.activeChart) {
        if (g_hooks.chartDeactivate != nullptr) g_hooks.chartDeactivate(chart);
        g_layer.activeChart = nullptr;
    }
    std::free(chart->layerContext);
    chart->layerContext = nullptr;
}

// ---- the bracket ----

int32_t DrawLayerBeginUpdate(SheetObjectHeader* list, uint16_t flags, uint16_t ctxFlags) {
    // The push has to come before the list and geometry change, so that the pop brings back the
    // caller's values.
    if (ctxFlags & 0x100) LayerContextPush();
    if (flags & 1) {
        PaneGeometrySelectActive();
        g_layer.clip = PaneCells(PaneGeometryCurrent());
    }
    g_ctx.objectList = list;
    g_layer.updateList = list;
    int top = 0, left = 0;
    if (flags & 2) {
        const PaneGeometry& g = PaneGeometryCurrent();
        top = g.topRow;
        left = g.leftColumn;
    }
    // Only the outermost bracket saves the view mode and sets the layer's first cell. A nested one
    // keeps both, so its geometry is still measured from the outer first cell even if it passes
    // flag 2. View mode 2 is left in force.
    if (g_layer.updateDepth++ == 0) {
        g_layer.savedViewMode = g_hooks.viewModeGet != nullptr ? g_hooks.viewModeGet() : 0;
        if (g_layer.savedViewMode != 2 && g_hooks.viewModeSet != nullptr) g_hooks.viewModeSet(0);
        g_layer.viewQuiet = true;
        g_layer.firstRow = static_cast<int16_t>(top);
        g_layer.firstColumn = static_cast<int16_t>(left);
    }
    if (!(flags & 2)) return flags & 0xFF02;
    LayerViewGeometry();
    // Adding 0x20 makes the request run at once instead of only being marked as pending.
    return LayerPaintRequest(static_cast<uint16_t>(ctxFlags | 0x20));
}

int32_t DrawLayerEndUpdate(int32_t result, uint16_t ctxFlags) {
    // The view mode returns when the outermost bracket closes; the depth test keeps an unmatched
    // end from driving the count below zero.
    if (g_layer.updateDepth > 0 && --g_layer.updateDepth == 0) {
        if (g_hooks.viewModeSet != nullptr) g_hooks.viewModeSet(g_layer.savedViewMode);
        g_layer.viewQuiet = false;
    }
    if (ctxFlags & 0x100) LayerContextPop();
    return result;
}

// ---- iteration ----

DrawObject* LayerNextObject(DrawObject* o) {
    SheetObjectHeader* list = g_ctx.objectList;
    if (list == nullptr) return nullptr;
    // Null starts at the head of the list. Otherwise the next pointer is read from the object
    // passed in, so a caller must not free that object before asking for the following one.
    o = o == nullptr ? list->first : o->next;
    if (g_layer.flags & LayerFlag::kIterateVisible)
        while (o != nullptr && !DrawObjVisible(o)) o = o->next;
    return o;
}

DrawObject* LayerNextSelected(DrawObject* o) {
    if (g_ctx.objectList == nullptr) return nullptr;
    for (o = LayerNextObject(o); o != nullptr; o = LayerNextObject(o)) {
        if (!(o->state & DrawState::kSelected)) continue;
        // Locked objects are passed over unless kIterateLocked is set; LayerAnySelected can set it
        // for the length of one query.
        if ((o->state & DrawState::kLocked) && !(g_layer.flags & LayerFlag::kIterateLocked)) continue;
        return o;
    }
    return nullptr;
}

int LayerAnySelected(uint8_t extraFlags) {
    const uint8_t saved = g_layer.flags;
    g_layer.flags |= extraFlags;
    const int any = LayerNextSelected(nullptr) != nullptr ? 1 : 0;
    g_layer.flags = saved;
    return any;
}

DrawObject* LayerActiveObject() {
    if (g_layer.activeChart != nullptr) return g_layer.activeChart;
    if (g_layer.activeAddin != nullptr) return g_layer.activeAddin;
    return g_layer.editingText;
}

int LayerChartActive() { return g_layer.activeChart != nullptr ? 1 : 0; }

// ---- geometry ----

void LayerViewGeometry() {
    const PaneGeometry& g = DrawScreenPane();
    const int firstColumn = g_layer.firstColumn, firstRow = g_layer.firstRow;
    // Exact pixel sums are used only near the sheet's edges: the first 32 columns or 256 rows for
    // the offset, the last ones for the limit. Elsewhere a fixed 2000 stands for what lies before
    // the first cell, so starting at column 40 puts that column's left edge at layer x 2000. This
    // keeps coordinates small enough for 16 bits.
    g_ctx.offsetX = g_ctx.offsetY = 2000;
    g_ctx.limitX = g_ctx.limitY = g_ctx.extentX = g_ctx.extentY = 32000;
    if (firstColumn < 32) g_ctx.offsetX = static_cast<int16_t>(ColSpanPixels(g, 0, firstColumn));
    if (firstColumn > 224)
        g_ctx.limitX = g_ctx.extentX = static_cast<int16_t>(ColSpanPixels(g, firstColumn, 256) + g_ctx.offsetX);
    if (firstRow < 256) g_ctx.offsetY = static_cast<int16_t>(RowSpanPixels(g, 0, firstRow));
    if (firstRow > 7936)
        g_ctx.limitY = g_ctx.extentY = static_cast<int16_t>(std::min(32000, RowSpanPixels(g, firstRow, 8192) + g_ctx.offsetY));
    // Client point of layer 0: the pane's first visible cell sits at the
    // client edge of its cell area, offsetX plus the columns between the
    // layer's first column and the pane's into the layer.
    const RECT cells = PaneCells(g);
    // If the layer starts at column 40 and the pane shows from 40 too, the span is 0 and the
    // origin is the cells' left edge minus 2000. A pane scrolled further right moves it left by
    // the columns between.
    g_ctx.originX = static_cast<int16_t>(cells.left - g_ctx.offsetX - ColSpanPixels(g, firstColumn, g.leftColumn));
    g_ctx.originY = static_cast<int16_t>(cells.top - g_ctx.offsetY - RowSpanPixels(g, firstRow, g.topRow));
    g_ctx.scaleXNum = g_ctx.scaleYNum = g_ctx.scaleAux1 = g_ctx.scaleAux2 = g_ctx.scaleDen = 32000;
    // The anchoring routines read the region, not the context, so its origin and sheet must follow
    // here and output geometry must be switched off.
    DrawRegion& r = DrawCurrentRegion();
    r.output = false;
    r.pixelX = g_ctx.originX;
    r.pixelY = g_ctx.originY;
    r.sheet = g.sheet;
}

int32_t LayerPrepareRegion(uint16_t flags) {
    SheetObjectHeader* list = g_ctx.objectList;
    if (list != nullptr) {
        // The region the pane shows: the objects there get their layer
        // boxes again (0x40) and the layer area is painted anew (0x10).
        if (flags & 0x40) {
            for (DrawObject* o = list->first; o != nullptr; o = o->next) DrawObjLayerBox(list, o);
        }
        if (flags & 0x10) {
            bool any = false;
            for (DrawObject* o = list->first; o != nullptr && !any; o = o->next) any = (o->state & DrawState::kSelected) != 0;
            if (any) {
                for (DrawObject* o = list->first; o != nullptr; o = o->next) {
                    o->state &= static_cast<uint8_t>(~DrawState::kHandlesStale);
                }
                // Ending tracking here also lets the test below reset the track and drop a pending
                // repaint.
                g_layer.flags &= static_cast<uint8_t>(~LayerFlag::kTracking);
                if (g_hooks.selectionRefresh != nullptr) g_hooks.selectionRefresh(0);
            }
            LayerAreaInvalidate(nullptr);
        }
    }
    if (!(g_layer.flags & LayerFlag::kTracking)) {
        DrawTrackReset();
        g_layer.repaintPending = 0;
    }
    return 0;
}

int32_t LayerPaintRequest(uint16_t flags) {
    if (!(flags & 0x20)) {
        // Without 0x20 the request is only noted; DrawLayerCommandEnd turns the mark into one
        // invalidation, however many edits asked for it.
        g_layer.repaintPending |= 1;
        return 0;
    }
    return LayerPrepareRegion(flags);
}

void LayerRedraw() {
    if (g_layer.flags & LayerFlag::kRedrawPending) {
        g_layer.flags &= static_cast<uint8_t>(~LayerFlag::kRedrawPending);
        LayerAreaInvalidate(nullptr);
    }
    const PaneGeometry& g = PaneGeometryCurrent();
    SheetObjectHeader* list = SheetObjectList(g.sheet);
    if (list == nullptr) return;
    const bool tracking = (g_layer.flags & LayerFlag::kTracking) != 0;
    // While tracking, the list and geometry set below stay in the current context after the
    // redraw; otherwise the pop puts the earlier ones back.
    if (!tracking) LayerContextPush();
    if (g_layer.updateDepth == 0) {
        g_layer.firstRow = static_cast<int16_t>(g.topRow);
        g_layer.firstColumn = static_cast<int16_t>(g.leftColumn);
    }
    g_ctx.objectList = list;
    LayerViewGeometry();
    if (g_layer.activeChart != nullptr && g_hooks.activeAnnotationsPaint != nullptr)
        g_hooks.activeAnnotationsPaint(g_layer.activeChart);
    if (!tracking) LayerContextPop();
}

void LayerRepaintIfMarked(SheetObjectHeader* list) {
    if (list == nullptr) return;
    // An empty list is repainted only while tracking or when kRepaintArea asks for it. The changed
    // mark is cleared either way. In 0x150, 0x100 saves the context, 0x40 recomputes the layer
    // boxes and 0x10 invalidates the area.
    if ((list->flags & kObjHeaderChanged) &&
        (list->first != nullptr || (g_layer.flags & (LayerFlag::kTracking | LayerFlag::kRepaintArea)))) {
        DrawLayerEndUpdate(DrawLayerBeginUpdate(list, 2, 0x150), 0x150);
        g_layer.flags &= static_cast<uint8_t>(~LayerFlag::kRepaintArea);
    }
    list->flags &= static_cast<uint8_t>(~kObjHeaderChanged);
}

void LayerRepaintSheet() {
    SheetObjectHeader* list = SheetObjectList(PaneGeometryCurrent().sheet);
    if (list == nullptr || list->first == nullptr) return;
    DrawLayerEndUpdate(DrawLayerBeginUpdate(list, 3, 0x140), 0x140);
}

void LayerPlaceAll(int argument) {
    const int sheet = FmtCurrentSheet();
    SheetObjectHeader* list = SheetObjectList(sheet);
    if (list == nullptr || list->first == nullptr || (list->flags & kObjHeaderHidden)) return;
    // No 0x100 here, so the context is not saved and this sheet's list stays current after the
    // bracket.
    const int32_t r = DrawLayerBeginUpdate(list, 2, 0);
    for (DrawObject* o = list->first; o != nullptr; o = o->next)
        if (g_hooks.placeOne != nullptr) g_hooks.placeOne(sheet, o, argument);
    DrawLayerEndUpdate(r, 0);
}

int WindowObjectHideCheck(int a) {
    // The window object shown over the sheet, when there is one.
    SheetObjectHeader* list = SheetObjectList(PaneGeometryCurrent().sheet);
    DrawObject* shown = nullptr;
    for (DrawObject* o = list != nullptr ? list->first : nullptr; o != nullptr && shown == nullptr; o = o->next)
        if (o->kind == kDrawKindTextObject && o->subtype == DrawSubtype::kWindow && o->relayout && o->window != 0) shown = o;
    if (shown == nullptr) return a;
    return a;
}

// ---- commands ----

int DrawLayerCommandBegin(uint16_t flags) {
    // The low bits choose the checks: 1 a locked file, 2 a missing list, 4 hidden drawings; 8
    // posts the error. The first failure wins and is kept for DrawLayerCommandError. An answer of
    // 1 means no bracket was opened, so DrawLayerCommandEnd must not follow.
    g_commandError = kErrOk;
    const int sheet = PaneGeometryCurrent().sheet;
    FmtSheetSelect(sheet);
    ErrCode e = kErrOk;
    if (flags & 1) {
        const FileId f = FileOfSheet(sheet);
        if (f >= 0 && FileIsLocked(f)) e = kErrFileSealed;
    }
    SheetObjectHeader* list = SheetObjectList(sheet);
    g_layer.commandList = list;
    if (e == kErrOk && (flags & 2) && list == nullptr) e = kErrMemFull;
    if (e == kErrOk && (flags & 4) && list != nullptr && (list->flags & kObjHeaderHidden)) e = kErrDrawingsHidden;
    if (e != kErrOk) {
        g_commandError = e;
        if (flags & 8) PanelErrorPost(e);
        return 1;
    }
    DrawLayerBeginUpdate(list, 3, 0x100);
    if (flags & 0x10) {
        DrawTrackReset();
        g_layer.repaintPending = 0;
    }
    return 0;
}

void DrawLayerCommandEnd(int result, uint16_t) {
    DrawLayerEndUpdate(result, 0x100);
    if (g_layer.repaintPending & 1) {
        g_layer.repaintPending = 0;
        LayerAreaInvalidate(nullptr);
    }
}

ErrCode DrawLayerCommandError() { return g_commandError; }

int32_t DrawLayerRefreshCurrent(int redraw) {
    SheetObjectHeader* list = SheetObjectList(PaneGeometryCurrent().sheet);
    const uint16_t flags = list != nullptr && redraw ? 2 : 0;
    int32_t r = DrawLayerBeginUpdate(list, flags, 0);
    // The hook runs inside the bracket, so it finds this sheet's list current and the view quiet.
    if (g_hooks.selectionChanged != nullptr) g_hooks.selectionChanged(redraw);
    return DrawLayerEndUpdate(r, 0);
}

void LayerUndoSnapshot() {
    SheetObjectHeader* list = g_ctx.objectList;
    if (list == nullptr) return;
    // The head pointer is saved as well as the objects, because inserting or removing at the front
    // changes it. Group members hang on their own chains and are journalled recursively. The
    // snapshot has to precede the edit.
    FmtUndoSaveBytes(&list->first, sizeof list->first);
    struct Walk {
        static void Run(DrawObject* o) {
            for (; o != nullptr; o = o->next) {
                DrawObjJournal(o);
                if (o->kind == kDrawKindGroup) Run(o->members);
            }
        }
    };
    Walk::Run(list->first);
}

void LayerAfterEdit() {
    if (g_hooks.promptClear != nullptr) g_hooks.promptClear();
    if (g_hooks.selectionRect != nullptr) g_hooks.selectionRect(1);
    // Without 0x20 this only marks the repaint, which then waits for the end of the command.
    LayerPaintRequest(0x10);
}

void LayerLinkNew(DrawObject* o, uint8_t subtype) {
    if (o == nullptr) return;
    DrawObjectLink(o, subtype, 0);
    // The anchors are worked out from the layer box before insertion, so the object enters the
    // list with its cells already set.
    DrawObjReanchor(o);
    DrawObjectInsert(o, 0);
    LayerAfterEdit();
}

ErrCode DrawObjRegister(DrawObject* o, uint8_t state, bool computeBox) {
    if (o == nullptr) return kErrOk;
    // The list is that of the formatting layer's current sheet, not the pane's, so the right sheet
    // must be selected beforehand.
    SheetObjectHeader* list = SheetObjectList(FmtCurrentSheet());
    if (list == nullptr) return kErrMemFull;
    if (computeBox) DrawObjLayerBox(list, o);
    return DrawObjectInsert(o, state);
}

// The whole table is replaced, so a slot left null switches that hook off; the calls here test the
// slot first.
void LayerHooksSet(const LayerHooks& hooks) { g_hooks = hooks; }
LayerHooks& LayerHooksGet() { return g_hooks; }
