// What the drawing layer shows while objects are selected or tracked: the
// eight handles of a selected object (in exclusive-or, so drawing them
// again takes them away), the rubber bands of the shape being drawn, the
// outlines of objects being moved, and the outline of a cell range being
// dragged. Everything is drawn on the active sheet area in layer
// coordinates.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "display/objects/objects.h"

// Handle styles: selected and unlocked 21, selected and locked 23.
constexpr uint8_t kHandleStyleSelected = 21;
constexpr uint8_t kHandleStyleLocked = 23;
// The style the state byte asks for (0 none).
uint8_t HandleStyleFor(uint8_t state);

// The positions of a box's handles, 1-8 clockwise from the top-left
// corner; a box of zero width or height has only the two corners and the
// middle of its non-zero side. The count written.
int BoxHandles(const int16_t box[4], int16_t xy[16], uint8_t numbers[8]);
// The handles an object offers (layer coordinates) and their numbers.
int DrawObjHandlePoints(const DrawObject* object, int16_t xy[16], uint8_t numbers[8]);
// Draws (or, drawn again, erases) the handles of one object in a style.
void DrawObjHandles(const DrawObject* object, uint8_t style);
// Brings the handles on the screen in line with the object's state.
void DrawHandlesDraw(DrawObject* object, uint8_t state);
// After a paint of the sheet area. A paint of part of the area takes away
// the handles inside it and leaves those outside drawn, and which were
// inside is not known here: the first paint has every handle on the screen
// painted over whole (repair begun, true), the paint that follows leaves
// none drawn (repair done, false), and the handles are then drawn anew
// from the selection. Until then handles that change are painted over as
// well, never inverted.
bool DrawHandlesRepairBegin();
void DrawHandlesRepairEnd();
bool DrawHandlesRepairPending();

// Transform kinds of a tracked transform.
constexpr uint8_t kTransformMove = 0, kTransformResize = 1, kTransformRotate = 4, kTransformIdle = 8;
// The outline of one object under the transform being tracked: a shape of
// at most 50 points as its own outline, anything else (a longer shape, a
// group, a box) as its box.
void DrawObjMoveOutline(const DrawObject* object);
// The feedback of a move, resize or rotation: the transform for the point,
// then the outline of every selected object that follows it (mode bit 4:
// a mark at the mouse first).
void DrawTransformTrack(int x, int y, uint16_t keys, uint16_t mode);

// Rubber bands: a line from a point (arrowhead bits of the tool), a box
// of a kind (4 arc, 6 rectangle, 7 rounded, 8 ellipse) from a point.
void DrawRubberLineInit(uint8_t flags, int x, int y);
void DrawRubberBoxInit(int kind, int x, int y);
void DrawRubberLineTrack(int x, int y, uint16_t keys, uint16_t mode);
void DrawRubberBoxTrack(int x, int y, uint16_t keys, uint16_t mode);
void DrawRubberSegmentTrack(int x, int y, uint16_t keys, uint16_t mode);
void DrawRubberRectTrack(int x, int y, uint16_t keys, uint16_t mode);
// 1 when the arc being drawn began vertically (its middle point is then
// the first x and the second y).
int DrawRubberArcVertical();
// The polyline points collected so far (layer coordinates), redrawn.
void DrawPolylineSet(const int16_t* xy, int count);
void DrawPolylineRedraw();
// An outline of the rectangle between two layer corners.
void DrawRectOutline(int x1, int y1, int x2, int y2);
// An outline of a line between two layer points.
void DrawLineOutline(int x1, int y1, int x2, int y2);
// Asks the sheet area to paint the object's box (with its handles' room)
// again.
void DrawObjInvalidate(const DrawObject* object);
// Flushes the feedback drawn so far to the screen.
void DrawFeedbackFlush();

// The selection rectangles: which 0 previous, 1 current; left -1 when not
// computed.
struct SelectionRect {
    int16_t left = -1, top = 0, right = 0, bottom = 0;
};
SelectionRect& DrawSelectionRectGet(int which);
int DrawObjSelectionMargin(const DrawObject* object, int margin);
void DrawSelectionRect(int which);

// One scroll step of the active pane while tracking: 1 left, 2 right,
// 3 up, 4 down.
int TrackScroll(int direction);

// A layer point held to 0 .. width - 1, 0 .. height - 1 of the layer.
void DrawPointClamp(int* x, int* y);
