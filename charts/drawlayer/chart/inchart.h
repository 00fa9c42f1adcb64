// The objects drawn inside a graphic: its own picture (a chart's display
// list with the shapes captured from it) and the lines, arrows and texts a
// user adds to a chart, each kept in the graphic's 4,096 by 4,096 chart
// space so that they scale with the frame. While a chart object on the
// sheet is edited in place, the objects under the pointer are found,
// selected, moved, resized and deleted here; once its picture object is
// the current one, the chart's own elements are (elements.h).
#pragma once

#include <cstdint>

#include "charts/render/play.h"
#include "core/errcode.h"
#include "platform/types.h"

struct FmtGraphic;
struct GraphicFields;
struct DrawObject;

constexpr uint16_t kChartObjLine = 2;
constexpr uint16_t kChartObjPicture = 5;
constexpr uint16_t kChartObjText = 7;

constexpr uint8_t kChartObjSelected = 0x01;
constexpr uint8_t kChartObjDeleted = 0x04;
constexpr uint8_t kChartObjLocked = 0x08;

constexpr int kChartSpace = 4096;
constexpr int kChartHitLimit = 32;
constexpr int kChartHitNone = 32000;

struct ChartLayerObject {
    ChartLayerObject* next = nullptr;
    int16_t box[4] = {};        // least x, least y, greatest x, greatest y (chart space)
    uint16_t type = kChartObjLine;
    uint16_t transformClass = 0;
    uint8_t state = 0;
    uint8_t handleShown = 0;
    uint8_t lineColour = 0, fillBack = 15, thirdColour = 0;
    uint16_t drawFlags = 1;     // bit 0 a line, bit 1 its text, bit 2 a fill
    uint8_t lineStyle = 1, lineWidth = 1;
    uint8_t shapeFlags = 0;     // bits 0-1 arrowheads, bit 2 closed
    uint8_t align = 0;
    POINT* points = nullptr;    // a line's points (chart space)
    uint16_t pointCount = 0;
    int16_t textBox[4] = {};
    char* text = nullptr;
    ChartPicture picture;       // the picture object's list and shapes
};

// The graphic's objects; the first is made for its picture when missing.
ChartLayerObject* ChartLayerObjectsOf(const FmtGraphic* graphic);
// A new object of the type at the end of the graphic's list (null: no memory).
ChartLayerObject* ChartLayerObjectAdd(const FmtGraphic* graphic, uint16_t type);
void ChartLayerObjectsFree(GraphicFields* fields);
// The same after the program's memory is gone: the nodes go, the shapes
// they captured (pool memory) are not touched.
void ChartLayerObjectsForget(GraphicFields* fields);

// ---- chart space ----
// The chart box in device pixels while a chart object is edited: origin,
// and width and height (absolute extents + 1).
struct ChartSpaceBox {
    int x = 0, y = 0, width = 1, height = 1;
};
void ChartSpaceSet(const ChartSpaceBox& box);
const ChartSpaceBox& ChartSpaceGet();
// A device point in chart space, rounded and kept within 0..4095.
POINT ChartSpaceFromDevice(POINT device);
POINT ChartSpaceToDevice(POINT chart);

// Brackets every operation in chart space: the graphic of the object
// becomes current and, with flags bit 1, the chart space is its box.
void ChartSpaceEnter(DrawObject* chartObject, int flags, int deviceFlags);
void ChartSpaceLeave(int result, int flags, int deviceFlags);

// ---- editing state ----
struct ChartEditState {
    DrawObject* object = nullptr;           // the chart object being edited
    const FmtGraphic* graphic = nullptr;    // the current graphic
    ChartLayerObject* current = nullptr;    // the current object inside it
    int handle = 0;
    ChartLayerObject* handleObject = nullptr;
    int transformKind = 0;
    bool pressHitNothing = false;
    bool includeDeleted = false, includeLocked = false;
};
ChartEditState& ChartEdit();
void ChartEditReset();

ChartLayerObject* ChartObjNext(ChartLayerObject* object);
ChartLayerObject* ChartObjNextSelected(ChartLayerObject* object);

// The distance from a chart-space point to an object; best is the best
// distance found so far (a later object wins a tie).
int ChartObjHit(POINT point, const ChartLayerObject* object, int best);
// Selects the object nearest the chart-space point (at most 32 away);
// flags bit 5 only asks the element cursor of that object. The object
// found (null: none, selection cleared) or, with bit 5, a cursor code.
int ChartObjSelectAt(POINT point, int flags, ChartLayerObject** found);
int ChartObjDeselectAll();
int ChartObjHandleAt(POINT device);
// Recomputes an object's box from its points or text box.
void ChartObjBoundingBox(ChartLayerObject* object);
// Moves (kind 0) or resizes (kind 1) the selected objects from the press
// point to the end point (chart space); a resize scales about the fixed
// point by the ratio of the two vectors; texts and pictures are never
// mirrored: their boxes flip instead.
void ChartObjsTransform(int kind, POINT press, POINT end, POINT fixed);
void ChartObjDeleteSelected();
// The box of the selected objects (false when none is selected).
bool ChartObjsBoundingBox(int16_t out[4]);
// State bits for the layer's commands: high word 1 when the current object
// is locked, 0x2001 otherwise.
uint32_t ChartObjState(int flags);
// Releases the display lists and captured shapes of the graphic's picture
// objects, so that the next drawing builds them again.
void ChartElementPicturesRelease(const FmtGraphic* graphic);
// Selects (flags bit 0 clear) or looks for the element named item in the
// chart object's picture; 1 when found.
int ChartPictureSelectElement(DrawObject* chartObject, const char* item, int flags);

// Draws the graphic's objects in chart space on the current device (the
// caller has mapped the 4,096 square onto the frame): the picture object
// plays the chart's display list, built first when it has none.
void ChartLayerObjectsDraw(const FmtGraphic* graphic, DrawObject* companion, int flags);
// The frame is drawn larger or smaller than on the screen the chart was
// laid out for (a page, a preview): its texts scale with it, by the
// frame's device pixels over its screen pixels. 0, 0 is the screen's size.
void ChartLayerTextScaleSet(int devicePixels, int screenPixels);
