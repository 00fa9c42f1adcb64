// The least of the layer context, the update bracket and an object's
// geometry that the mouse code needs until the object record and the layer
// bracket of the drawing layer's core are here. Layer coordinates are
// pixels of the active pane measured from a point before its first cell.
#pragma once

#include <cstdint>

#include "display/objects/objects.h"

struct LayerContext {
    SheetObjectHeader* objectList = nullptr;
    int16_t limitX = 32000, limitY = 32000;
    int16_t originX = 0, originY = 0;
    int16_t extentX = 32000, extentY = 32000;
    int16_t offsetX = 2000, offsetY = 2000;
    int16_t scaleXNum = 32000, scaleYNum = 32000, scaleAux1 = 32000, scaleAux2 = 32000, scaleDen = 32000;
    // Not of the layer's own record: the pane's client rectangle.
    int16_t clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
    int16_t firstColumn = 0, firstRow = 0;
};
LayerContext& LayerContextCurrent();
uint8_t& LayerFlagsByte();
constexpr uint8_t kLayerIterateLocked = 0x02;
constexpr uint8_t kLayerClickTakenFlag = 0x10;
constexpr uint8_t kLayerTracking = 0x40;

uint32_t DrawLayerBeginUpdate(SheetObjectHeader* list, uint16_t flags, uint16_t ctxFlags);
uint32_t DrawLayerEndUpdate(uint32_t result, uint16_t ctxFlags);
// The context's geometry from the active pane (its first row and column
// kept while a bracket is open).
void LayerViewGeometry();
DrawObject* LayerNextObject(DrawObject* object);
DrawObject* LayerNextSelected(DrawObject* object);
int LayerAnySelected(uint8_t extraFlags);
// 0, or 1 when the command may not run (posted with flags bit 3).
int DrawLayerCommandBegin(uint16_t flags);
void DrawLayerCommandEnd(int result, uint16_t flags);

// An object's layer box (least x, least y, greatest x, greatest y); false
// for an object without one.
bool ObjLayerBox(const DrawObject* object, int16_t box[4]);
// A shape's points in layer coordinates (at most max), its count.
int ObjLayerPoints(const DrawObject* object, int16_t* xy, int max);
uint8_t ObjShapeFlags(const DrawObject* object);
// The selection mark last drawn for the object.
uint8_t& ObjMarkByte(DrawObject* object);
// A new shape (kind 2) of the points (layer coordinates), or a box object
// (kinds 10 and others: x, y, width, height), not yet in any list.
DrawObject* ObjShapeNew(const int16_t* xy, int count, uint8_t shapeFlags, uint8_t curve);
DrawObject* ObjBoxNew(uint8_t kind, int16_t x, int16_t y, int16_t width, int16_t height);
// Puts a new object at the end of the current layer's list, selected, and
// gives it its subtype and number.
void LayerLinkNew(DrawObject* object, uint8_t subtype);
