// How the mouse code reads an object's place on the layer: its layer box,
// a shape's points through its own transform, and the pane's cell area in
// client pixels, where the layer takes the mouse.
#pragma once

#include <cstdint>

#include "display/objects/objects.h"
#include "platform/types.h"

// The object's layer box (least x, least y, greatest x, greatest y).
bool ObjBoxOnLayer(const DrawObject* object, int16_t box[4]);
// A shape's points in layer coordinates (at most max pairs); the count.
int ObjPointsOnLayer(const DrawObject* object, int16_t* xy, int max);
// The translation of a new object: whole pixels, the transform marked as
// moved.
void ObjSetTranslation(DrawObject* object, int x, int y);
// Subtracts the least corner of the layer box from the translation: an
// anchored object is placed from its cells.
void ObjTranslationToBox(DrawObject* object);
// The layer box of a shape or box object from its points or box and its
// transform.
void ObjBoxFromGeometry(DrawObject* object);
// The active pane's cell area in client pixels of the sheet area (empty
// when there is no worksheet window).
RECT LayerPaneCells();
