// Every read or change of a sheet's drawn objects runs inside an update
// bracket. The outermost begin quiets the view and takes the pane's first
// row and column, from which the layer's coordinates are measured; nested
// brackets only count. Because a chart carries its own layer of drawn
// annotations, the current layer is a record (`LayerContext`) that can be
// saved on a stack, restored and kept per chart. The stack grows as deep
// as the brackets nest: code at any depth gets back the layer it left.
//
// Layer coordinates are pixels measured from a point offsetX/offsetY
// before the first layer cell: from column A and row 1 near the top-left of
// a sheet, else 2000 pixels before the visible cells, which keeps every
// coordinate within 16 bits.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "display/objects/objects.h"
#include "platform/types.h"

struct LayerContext {
    void* chartData = nullptr;          // the chart whose layer this is (while one is active)
    void* chartFile = nullptr;          // the chart file's own current chart, saved on activation
    SheetObjectHeader* objectList = nullptr;
    void* chartGraphic = nullptr;       // graphic whose annotation layer is current
    void* chartGraphicData = nullptr;
    int16_t limitX = 32000, limitY = 32000;
    int16_t originX = 0, originY = 0;   // client point of layer coordinate 0
    int16_t extentX = 32000, extentY = 32000;
    int16_t offsetX = 0, offsetY = 0;
    int16_t scaleXNum = 32000, scaleYNum = 32000;
    int16_t scaleAux1 = 32000, scaleAux2 = 32000;
    int16_t scaleDen = 32000;
};

// The current context (one, process-wide).
LayerContext& LayerCurrent();
// The sheet area window the layer paints in (the current sheet window's);
// 0 when there is none.
HWND LayerAreaWindow();
// Asks for a repaint of the layer area's rectangle (null: all of it) in
// client pixels.
void LayerAreaInvalidate(const RECT* rect);

// LayerFlags bits.
namespace LayerFlag {
constexpr uint8_t kIterateLocked = 0x02;
constexpr uint8_t kIterateVisible = 0x04;
constexpr uint8_t kRedrawPending = 0x08;
constexpr uint8_t kClickTaken = 0x10;
constexpr uint8_t kGroupBuilding = 0x20;
constexpr uint8_t kTracking = 0x40;
constexpr uint8_t kRepaintArea = 0x80;
}  // namespace LayerFlag

// The layer state besides the context.
struct LayerState {
    uint16_t updateDepth = 0;
    uint16_t savedViewMode = 0;
    int16_t firstRow = 0, firstColumn = 0;
    RECT clip{0, 0, 0, 0};                     // the active pane's client area
    SheetObjectHeader* updateList = nullptr;
    uint8_t flags = 0;                         // LayerFlag
    uint16_t repaintPending = 0;               // bit 0
    SheetObjectHeader* commandList = nullptr;
    bool viewQuiet = false;                    // the view flag 0x10 of an open bracket
    DrawObject* activeChart = nullptr;         // ActiveChartObject
    DrawObject* activeAddin = nullptr;         // ActiveAddinObject
    DrawObject* editingText = nullptr;         // EditingTextObject
};
LayerState& Layer();
// Back to the state of a program just started (the tests' fixtures).
void LayerStateReset();

// ---- the context stack ----
void LayerContextPush();
void LayerContextPop();
int LayerContextDepth();
void LayerContextSave(LayerContext* dst);
void LayerContextLoad(const LayerContext* src);
// A chart object's own context: allocated (filled from the current one,
// chartFile cleared) and hung at its +93; -1 (9218 posted) when memory is
// exhausted. The free deactivates the object first when it is active.
int LayerContextAllocFor(DrawObject* chartObject);
void LayerContextFreeFor(DrawObject* chartObject);

// ---- the bracket ----
// flags bit 0: recompute the active pane and take its client rectangle;
// bit 1: take the pane's top row and left column, compute the geometry and
// prepare the objects of the visible region. ctxFlags 0x100 pushes the
// context first; 0x10 and 0x40 go to LayerPrepareRegion.
int32_t DrawLayerBeginUpdate(SheetObjectHeader* list, uint16_t flags, uint16_t ctxFlags);
int32_t DrawLayerEndUpdate(int32_t result, uint16_t ctxFlags);

// ---- iteration over the current layer ----
DrawObject* LayerNextObject(DrawObject* object);
DrawObject* LayerNextSelected(DrawObject* object);
int LayerAnySelected(uint8_t extraFlags);
DrawObject* LayerActiveObject();
int LayerChartActive();

// ---- geometry, paint and redraw ----
void LayerViewGeometry();
int32_t LayerPrepareRegion(uint16_t flags);
int32_t LayerPaintRequest(uint16_t flags);
void LayerRedraw();
void LayerRepaintIfMarked(SheetObjectHeader* list);
void LayerRepaintSheet();
void LayerPlaceAll(int argument);
int WindowObjectHideCheck(int a);

// ---- commands ----
// 0 when the command may run, 1 when it must not (with flags bit 3 the
// error is posted for the panel): bit 0 the sheet's objects unavailable
// (9361), bit 1 no list (9218), bit 2 drawings hidden (9604), bit 4 no
// screen drawing.
int DrawLayerCommandBegin(uint16_t flags);
void DrawLayerCommandEnd(int result, uint16_t flags);
// The error the last refused DrawLayerCommandBegin found (0 none).
ErrCode DrawLayerCommandError();
int32_t DrawLayerRefreshCurrent(int redraw);
void LayerUndoSnapshot();
void LayerAfterEdit();
void LayerLinkNew(DrawObject* object, uint8_t subtype);
// Adds the state bits (1 selected), with computeBox recomputes the layer
// box, and links the object into the current format-layer sheet's list
// where its kind belongs; 9218 when the sheet has no list.
ErrCode DrawObjRegister(DrawObject* object, uint8_t state, bool computeBox);

// What the bracket calls in the other areas of the drawing layer and the
// display (installed at start-up; empty slots are skipped).
struct LayerHooks {
    void (*selectionChanged)(int redraw) = nullptr;     // the selection's change was shown
    void (*selectionRefresh)(int flags) = nullptr;
    void (*promptClear)() = nullptr;                     // the drawing prompt
    void (*selectionRect)(int which) = nullptr;          // the selected objects' rectangle for redraw
    // Folds the current placement of the object into its own transform by
    // a null move about (cx, cy) and marks its anchors stale.
    void (*nullMove)(DrawObject* object, int cx, int cy) = nullptr;
    void (*chartDeactivate)(DrawObject* chartObject) = nullptr;
    void (*activeAnnotationsPaint)(DrawObject* chartObject) = nullptr;
    // The view mode word: read (23) and set (4); the display's.
    uint16_t (*viewModeGet)() = nullptr;
    uint16_t (*viewModeSet)(uint16_t mode) = nullptr;
    // Re-places one object on its cells (the display's DrawObjPlaceOne).
    void (*placeOne)(int sheet, DrawObject* object, int argument) = nullptr;
};
void LayerHooksSet(const LayerHooks& hooks);
LayerHooks& LayerHooksGet();
