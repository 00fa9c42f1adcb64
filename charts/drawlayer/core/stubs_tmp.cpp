// Least bodies, replaced part by part.
#include "charts/drawlayer/core/anchor.h"
#include "charts/drawlayer/core/context.h"
#include "charts/drawlayer/core/draw.h"
#include "charts/drawlayer/core/find.h"
#include "charts/drawlayer/core/rangeframe.h"

#include <cstring>

namespace {
// One shared copy of each state. DrawCurrentRegion, LayerCurrent, Layer and the hook getters
// return references to these, so a write through one is seen by every later caller; code that
// needs the old value must copy it first.
DrawRegion g_region;
DrawOutputGeometry g_output;
LayerContext g_ctx;
LayerState g_layer;
LayerHooks g_hooks;
DrawHooks g_drawHooks;
int g_depth = 0;
}  // namespace

DrawObjPosition DrawObjPositionGet(const DrawObject*) { return {}; }
void DrawObjPositionPut(DrawObject*, const DrawObjPosition&) {}
DrawRegion& DrawCurrentRegion() { return g_region; }
void DrawOutputGeometrySet(const DrawOutputGeometry& g) { g_output = g; }
// A zero divisor answers 0x7FFF instead of dividing. Otherwise the product is formed before the
// division, which cuts towards zero: 5 x 1 / 2 gives 2 and -5 x 1 / 2 gives -2.
int DrawMulDivRound(int a, int b, int c) { return c == 0 ? 0x7FFF : a * b / c; }
int DrawFmtMulDivRound(int a, int b, int c) { return c == 0 ? 0x7FFF : a * b / c; }
int DrawColumnWidth(int) { return 72; }
int DrawRowHeight(int) { return 17; }
int DrawUnitH() { return 8; }
int DrawUnitV() { return 133; }
// The spans agree with the fixed sizes above and leave out the end index: columns 2 to 4 give 2 x
// 72 = 144, and rows 0 to 3 give 3 x 17 = 51.
int DrawColumnSpan(int a, int b) { return (b - a) * 72; }
int DrawRowSpan(int a, int b) { return (b - a) * 17; }
void DrawPointToCell(int, int, DrawCorner* c) { *c = DrawCorner{}; }
// Both outputs are written, so callers may pass variables they have not set.
void DrawCellToPoint(const DrawCorner&, int* x, int* y) { *x = *y = 0; }
int DrawOriginSet(int, int, int) { return 0; }
void DrawObjAnchorToRange(const RangeRect&, DrawObject*, int) {}
void DrawObjCellExtent(RangeRect* out, DrawObject*) { *out = RangeRect{}; }
void DrawObjReanchor(DrawObject*) {}
void DrawObjAnchorTransform(DrawObject*, int) {}
void DrawObjSetAnchorMode(DrawObject*, int) {}
void DrawObjShiftAnchors(DrawObject*, int) {}
bool DrawObjVisible(DrawObject*) { return true; }
int DrawCornerOutcode(const DrawCorner&) { return 0; }
bool DrawObjColumnsHidden(const DrawObject*) { return false; }
bool DrawObjHiddenInView(const SheetObjectHeader*, const DrawObject*) { return false; }
void DrawApplyingMoveSet(bool) {}
void DrawObjLayerBox(SheetObjectHeader*, DrawObject*) {}
void DrawObjOutline(DrawObject*, int) {}
void DrawObjBoxCorners(const DrawObject*, int* x0, int* y0, int* x1, int* y1) { *x0 = *y0 = *x1 = *y1 = 0; }

LayerContext& LayerCurrent() { return g_ctx; }
LayerState& Layer() { return g_layer; }
// Puts back the layer, its context and the depth count together. The region, output geometry and
// both sets of hooks are left as they are, so a caller that changed those must restore them
// itself.
void LayerStateReset() { g_layer = LayerState{}; g_ctx = LayerContext{}; g_depth = 0; }
void LayerContextPush() { ++g_depth; }
// The count stops at 0, so a pop without a push cannot make it negative.
void LayerContextPop() { if (g_depth > 0) --g_depth; }
int LayerContextDepth() { return g_depth; }
// Save and load copy the whole context by value and do nothing for a null pointer.
void LayerContextSave(LayerContext* dst) { if (dst) *dst = g_ctx; }
void LayerContextLoad(const LayerContext* src) { if (src) g_ctx = *src; }
int LayerContextAllocFor(DrawObject*) { return 0; }
void LayerContextFreeFor(DrawObject*) {}
// Makes the list the current one, so LayerNextObject walks it from then on, and raises the depth
// that the pane paint tests before it moves the layer's first row and column. The returned value
// is what the caller hands to the matching end.
int32_t DrawLayerBeginUpdate(SheetObjectHeader* list, uint16_t, uint16_t) { g_ctx.objectList = list; ++g_layer.updateDepth; return 0; }
// The test keeps an unmatched end from taking the depth below 0. The result passes through
// unchanged, so a caller can close the bracket and return its result in one step.
int32_t DrawLayerEndUpdate(int32_t result, uint16_t) { if (g_layer.updateDepth) --g_layer.updateDepth; return result; }
// Null as argument means the head of the current list, and null as result means its end. A loop
// must stop on null, or the next call starts the list again.
DrawObject* LayerNextObject(DrawObject* o) { return o ? o->next : (g_ctx.objectList ? g_ctx.objectList->first : nullptr); }
// Steps before it tests, so a selected object passed in yields the next selected one and not
// itself. With objects A, B and C and only A and C selected, null gives A, A gives C and C gives
// null.
DrawObject* LayerNextSelected(DrawObject* o) { do o = LayerNextObject(o); while (o && !(o->state & 1)); return o; }
int LayerAnySelected(uint8_t) { return LayerNextSelected(nullptr) != nullptr; }
// A chart goes before an add-in, and an add-in before text being edited; with none of them active
// the result is editingText's null.
DrawObject* LayerActiveObject() { return g_layer.activeChart ? g_layer.activeChart : g_layer.activeAddin ? g_layer.activeAddin : g_layer.editingText; }
int LayerChartActive() { return g_layer.activeChart != nullptr; }
void LayerViewGeometry() {}
int32_t LayerPrepareRegion(uint16_t) { return 0; }
int32_t LayerPaintRequest(uint16_t) { return 0; }
void LayerRedraw() {}
void LayerRepaintIfMarked(SheetObjectHeader*) {}
void LayerRepaintSheet() {}
void LayerPlaceAll(int) {}
int WindowObjectHideCheck(int a) { return a; }
int DrawLayerCommandBegin(uint16_t) { return 0; }
void DrawLayerCommandEnd(int, uint16_t) {}
ErrCode DrawLayerCommandError() { return 0; }
int32_t DrawLayerRefreshCurrent(int) { return 0; }
void LayerUndoSnapshot() {}
void LayerAfterEdit() {}
// Links first and registers second, the same order FrameNew in rangeframe.cpp uses.
void LayerLinkNew(DrawObject* o, uint8_t subtype) { DrawObjectLink(o, subtype, 0); DrawObjectInsert(o, 0); }
void LayerHooksSet(const LayerHooks& h) { g_hooks = h; }
LayerHooks& LayerHooksGet() { return g_hooks; }

void DrawObjDraw(DrawObject*, int) {}
// 0 means not outside, so a paint loop that tests it goes on to draw.
int DrawObjOutsidePaint(DrawObject*) { return 0; }
void DrawPaintRectSet(const RECT*) {}
void DrawShapePath(const DrawObject*) {}
void DrawShapeArrows(const DrawObject*) {}
// Codes other than 1 and 2 give 0.
int DrawCurveFactor(uint8_t c) { return c == 1 ? 10000 : c == 2 ? 5523 : 0; }
void DrawTextBlock(DrawObject*, int) {}
void DrawButton(DrawObject*) {}
void DrawWindowObject(DrawObject*) {}
// A null text gets a static one-byte buffer, which starts as zero and so reads as an empty string.
// It is shared by all calls and has room for the terminator only. Any other text comes back as the
// same pointer, not a copy.
char* DrawTextStripCodes(char* t) { static char empty[1]; return t ? t : empty; }
void DrawTextLayout(DrawObject*) {}
RECT DrawTextEditRect(DrawObject*) { return RECT{0, 0, 0, 0}; }
void DrawGraphicInBox(void*, POINT, SIZE, int) {}
void DrawHooksSet(const DrawHooks& h) { g_drawHooks = h; }
DrawHooks& DrawHooksGet() { return g_drawHooks; }
// The signature is that of the definition in panepaint.cpp, so one program can link only one of
// the two. The same holds for the range frame functions below and rangeframe.cpp.
void DrawLayerPaneObjectsPaint(HDC, const PaneGeometry&, const RECT&) {}

DrawObject* DrawObjTopLevel(DrawObject* o) { return o; }
int DrawObjGroupDepth(SheetObjectHeader*, const DrawObject*) { return 0; }
DrawObject* DrawObjFindById(SheetObjectHeader*, uint16_t) { return nullptr; }
uint16_t DrawGroupNewId(SheetObjectHeader*) { return 1; }
void DrawObjNameRoutineSet(DrawObjNameFn) {}
// The size is tested first because even the terminator needs one byte.
void DrawObjName(const DrawObject*, char* out, int size) { if (size > 0) out[0] = 0; }
// out may be null; otherwise it is reset even though the result is 0, so the caller reads no
// leftover range.
int DrawObjFindByName(const char*, int, RangeRect* out) { if (out) *out = RangeRect{}; return 0; }
int DrawObjFindByNameEx(const char*, int, RangeRect* out, uint8_t*) { if (out) *out = RangeRect{}; return 0; }
int DrawObjNameStatus(int, const char*) { return 0; }
int DrawObjSetLink(const char*, int, uint16_t, uint8_t) { return 0; }
int DrawObjDefaultName(DrawObject*, SheetObjectHeader*, int) { return 0; }
DrawObject* DrawObjFindBySubtypeId(uint16_t, uint8_t) { return nullptr; }
int DrawObjSelectedCount(int, int) { return 0; }
bool DrawObjFirstSelectedName(char*, int) { return false; }
int DrawObjAnyOnSheets(int, int) { return 0; }
void DrawObjDeleteTop(SheetObjectHeader* l, DrawObject* o) { DrawObjDelete(l, o); }
void DrawObjDeleteChain(SheetObjectHeader*, DrawObject**) {}
void DrawObjDeleteMarked(SheetObjectHeader*, uint8_t) {}

int RangeFrameSet(RangeFrameBlock*) { return 0; }
int RangeFrameClear(RangeFrameBlock*) { return 0; }
int RangeFrameQuery(RangeFrameBlock*, int) { return 0; }
int RangeFrameSetAttribute(RangeFrameBlock*, int) { return 0; }
// Gives the same style 0 that rangeframe.cpp gives when nothing lies within the range.
void RangeFrameStyleWithin(RangeFrameBlock* b) { b->style = 0; }
ErrCode RangeFrameCopySheets(int, int, int) { return 0; }
